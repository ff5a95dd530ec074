// Handles and pointer blocks over malloc.
//
// Handles: every master pointer lives in a slot of one reserved address
// range (the slot arena). A slot keeps the handle's size, flags and serial
// beside its master pointer, so a handle call reads them without a table or
// a lock; validity is the address lying on a slot of the arena whose live
// flag is set. Slots are handed out in increasing address order and a freed
// slot is not handed out again until the whole arena has been used once, so
// a stale handle does not become valid again when malloc reuses memory.
// Chunks of the arena whose slots are all freed give their memory back.
//
// Pointer blocks: a 16-byte header in front of the caller's bytes keeps the
// size; a table sharded by address answers only whether a block is live, so
// concurrent callers rarely meet on one lock.
#include "mac/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define TVMAC_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVMAC_LSAN 1
#endif
#endif
#ifdef TVMAC_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Largest block we hand out; anything above is refused before malloc sees it.
constexpr Size kMaxBlockSize = Size(1) << 40;

thread_local OSErr g_mem_error = noErr;

OSErr set_error(OSErr e) {
    g_mem_error = e;
    return e;
}

// Allocates a zeroed block of at least one byte, so that even a zero-size
// handle has a non-null master pointer.
char* alloc_zeroed(Size size) { return static_cast<char*>(calloc(1, size > 0 ? size_t(size) : 1)); }

Size usable(const char* block) { return block ? Size(malloc_usable_size(const_cast<char*>(block))) : 0; }

// ---- handle slots ---------------------------------------------------------

constexpr uint32_t kLive = 1u << 0;
constexpr uint32_t kLocked = 1u << 1;
constexpr uint32_t kPurgeable = 1u << 2;
constexpr uint32_t kResource = 1u << 3;
constexpr uint32_t kClaimed = 1u << 31;  // being handed out again

struct Slot {
    char* master;                 // 0: the handle points here
    std::atomic<uint32_t> flags;  // 8: 0 while free
    uint32_t spare;
    std::atomic<int64_t> size;     // 16: the caller's size of the block
    std::atomic<uint64_t> serial;  // 24: unique per handle made
};
static_assert(sizeof(Slot) == 32);

// Address space is made readable in commits of 1 MB; slots are handed to
// threads in runs of 2048 (64 KB), whose first slot counts the run's live
// handles, so threads making handles at once touch different cache lines.
constexpr size_t kCommitSlots = (size_t(1) << 20) / sizeof(Slot);
constexpr size_t kRunSlots = 2048;
constexpr uint32_t kRunOpen = 1u << 30;  // counted while a thread still hands out the run

std::atomic<uint32_t>& run_count(Slot* run) { return run->flags; }

// The run a thread hands slots out of. A thread that ends closes it, so that
// the run's memory goes back once its handles are gone (the server runs
// each client on a thread of its own).
struct ThreadRun {
    size_t next = 0, end = 0;  // slot indexes of the calling thread's run
    ~ThreadRun();
};
thread_local ThreadRun t_run;

class Arena {
  public:
    Arena() {
        // Address space only; commits become readable as slots are handed out.
        for (size_t bytes = size_t(1) << 38; bytes >= (size_t(1) << 30); bytes /= 2) {
            void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p != MAP_FAILED) {
                base_ = static_cast<Slot*>(p);
                capacity_ = bytes / sizeof(Slot);
                break;
            }
        }
    }

    // The slot a handle names, or null when it is not a live handle.
    Slot* live(const void* h) const {
        uintptr_t a = reinterpret_cast<uintptr_t>(h);
        uintptr_t b = reinterpret_cast<uintptr_t>(base_);
        if (a < b) return nullptr;
        uintptr_t off = a - b;
        if (off % sizeof(Slot) != 0) return nullptr;
        size_t i = off / sizeof(Slot);
        if (i >= committed_.load(std::memory_order_acquire) || i % kRunSlots == 0) return nullptr;
        Slot* s = base_ + i;
        return (s->flags.load(std::memory_order_acquire) & kLive) ? s : nullptr;
    }

    // A free slot, not yet published; null when the arena is full of live
    // handles.
    Slot* take() {
        ThreadRun& r = t_run;
        if (r.next == r.end && !open_run(r)) return reuse();
        size_t i = r.next++;
        Slot* run = base_ + (i - i % kRunSlots);
        run_count(run).fetch_add(1, std::memory_order_relaxed);
        if (r.next == r.end) close_run(run);
        return base_ + i;
    }

    // Closes a run that its thread leaves unfinished.
    void abandon(ThreadRun& r) {
        if (r.next >= r.end) return;
        Slot* run = base_ + (r.end - kRunSlots);
        r.next = r.end;
        close_run(run);
    }

    // Gives a slot back after its live flag was cleared.
    void give_back(Slot* s) {
        size_t i = size_t(s - base_);
        Slot* run = base_ + (i - i % kRunSlots);
        if (run_count(run).fetch_sub(1, std::memory_order_acq_rel) == 1) release_run(run);
    }

  private:
    bool open_run(ThreadRun& r) {
        if (!base_) return false;
        size_t first = next_run_.fetch_add(kRunSlots, std::memory_order_relaxed);
        if (first + kRunSlots > capacity_) return false;
        if (first + kRunSlots > committed_.load(std::memory_order_acquire) &&
            !commit_through(first + kRunSlots))
            return false;
        run_count(base_ + first).fetch_add(kRunOpen, std::memory_order_relaxed);
        r.next = first + 1;  // the first slot counts, it is no handle
        r.end = first + kRunSlots;
        return true;
    }

    void close_run(Slot* run) {
        if (run_count(run).fetch_sub(kRunOpen, std::memory_order_acq_rel) == kRunOpen) release_run(run);
    }

    bool commit_through(size_t end) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t done = committed_.load(std::memory_order_relaxed);
        while (done < end) {
            char* chunk = reinterpret_cast<char*>(base_ + done);
            const size_t bytes = kCommitSlots * sizeof(Slot);
            if (mprotect(chunk, bytes, PROT_READ | PROT_WRITE) != 0) return false;
#ifdef TVMAC_LSAN
            // Blocks reached only through master pointers here are not leaks.
            __lsan_register_root_region(chunk, bytes);
#endif
            done += kCommitSlots;
            committed_.store(done, std::memory_order_release);
        }
        return true;
    }

    // Once every run has been handed out: the next free slot after the last
    // one reused, so the oldest freed addresses come back first.
    Slot* reuse() {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t used = committed_.load(std::memory_order_relaxed);
        for (size_t n = 0; n < used; ++n) {
            size_t i = cursor_;
            cursor_ = (cursor_ + 1) % used;
            if (i % kRunSlots == 0) continue;
            uint32_t expected = 0;
            if (base_[i].flags.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) {
                run_count(base_ + (i - i % kRunSlots)).fetch_add(1, std::memory_order_relaxed);
                return base_ + i;
            }
        }
        return nullptr;
    }

    // A run whose slots were all handed out and are all free again gives its
    // memory back; it reads as zeros (free slots, count 0) afterwards. Runs
    // go back a few at a time, neighbours in one call: each call has every
    // core the process runs on flush its address cache, which on a
    // virtual machine costs far more than the pages (a writer making
    // and freeing a block or three per shape gave a run back every few
    // thousand shapes).
    void release_run(Slot* run) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (run_count(run).load(std::memory_order_acquire) != 0) return;
        released_[released_count_++] = run;
        if (released_count_ < kReleaseBatch) return;
        std::sort(released_, released_ + released_count_);
        Slot* from = nullptr;
        Slot* to = nullptr;
        for (size_t k = 0; k <= released_count_; ++k) {
            Slot* r = k < released_count_ ? released_[k] : nullptr;
            // A run handed out again since (every run taken, slots reused)
            // stays; one noted twice counts once.
            if (r && ((to && r == to - kRunSlots) || run_count(r).load(std::memory_order_acquire) != 0))
                continue;
            if (r && r == to) {
                to = r + kRunSlots;
                continue;
            }
            if (from) madvise(from, size_t(to - from) * sizeof(Slot), MADV_DONTNEED);
            from = r;
            to = r ? r + kRunSlots : nullptr;
        }
        released_count_ = 0;
    }

    Slot* base_ = nullptr;
    size_t capacity_ = 0;               // slots
    std::atomic<size_t> next_run_{0};   // first slot of the next run never handed out
    std::atomic<size_t> committed_{0};  // slots readable and writable
    std::mutex mutex_;                  // commits, reuse and releases
    size_t cursor_ = 0;
    static constexpr size_t kReleaseBatch = 8;  // under 512 kB held
    Slot* released_[kReleaseBatch] = {};
    size_t released_count_ = 0;
};

Arena& arena() {
    // Never destroyed: blocks may be disposed of by other libraries' static
    // destructors after ours have run.
    static Arena* a = new Arena;
    return *a;
}

ThreadRun::~ThreadRun() {
    if (next < end) arena().abandon(*this);
}

// Counters that many threads change at once: one padded stripe per thread
// (threads share stripes round robin), summed when read.
constexpr size_t kStripes = 32;
struct alignas(64) Stripe {
    std::atomic<long> handles{0};
    std::atomic<long> pointers{0};
};
Stripe g_stripes[kStripes];
std::atomic<unsigned> g_next_stripe{0};
Stripe& my_stripe() {
    thread_local Stripe* s = &g_stripes[g_next_stripe.fetch_add(1, std::memory_order_relaxed) % kStripes];
    return *s;
}

// Serials come to each thread in blocks, so that making a handle touches no
// shared counter.
std::atomic<uint64_t> g_next_serial{1};
uint64_t new_serial() {
    constexpr uint64_t kBlock = 1024;
    thread_local uint64_t next = 0, end = 0;
    if (next == end) {
        next = g_next_serial.fetch_add(kBlock, std::memory_order_relaxed);
        end = next + kBlock;
    }
    return next++;
}

Handle make_handle(char* block, Size size) {
    Slot* s = arena().take();
    if (!s) return nullptr;
    s->master = block;
    s->size.store(size, std::memory_order_relaxed);
    s->serial.store(new_serial(), std::memory_order_relaxed);
    s->flags.store(kLive, std::memory_order_release);
    my_stripe().handles.fetch_add(1, std::memory_order_relaxed);
    return &s->master;
}

Slot* live_slot(Handle h) { return h ? arena().live(h) : nullptr; }

// Sets or clears flag bits of a live handle; false when it is not live.
bool change_flags(Slot* s, uint32_t set, uint32_t clear) {
    uint32_t f = s->flags.load(std::memory_order_acquire);
    do {
        if (!(f & kLive)) return false;
    } while (!s->flags.compare_exchange_weak(f, (f | set) & ~clear, std::memory_order_acq_rel));
    return true;
}

// ---- pointer blocks -------------------------------------------------------

struct PtrHeader {
    int64_t room;  // bytes the block can hold in place: its size rounded up to 16
    int64_t size;
};
static_assert(sizeof(PtrHeader) == 16);  // keeps the caller's bytes 16-byte aligned
// Room of a pointer block: what it may grow to without moving, the same
// whatever the allocator (a sanitizer's gives no slack).
Size room_for(Size size) { return size <= 0 ? 16 : (size + 15) & ~Size(15); }

PtrHeader* header_of(Ptr p) { return reinterpret_cast<PtrHeader*>(p) - 1; }

constexpr size_t kShards = 64;

struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_set<const void*> live;
};

Shard* shards() {
    static Shard* s = new Shard[kShards];
    return s;
}

Shard& shard_of(const void* p) {
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ULL;
    return shards()[x >> 58];
}

bool pointer_live(Ptr p) {
    if (!p) return false;
    Shard& s = shard_of(p);
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.live.count(p) != 0;
}

}  // namespace

namespace tvmac {

uint64_t handle_serial(Handle h) {
    Slot* s = live_slot(h);
    return s ? s->serial.load(std::memory_order_relaxed) : 0;
}

void set_resource_flag(Handle h, bool on) {
    if (Slot* s = live_slot(h)) change_flags(s, on ? kResource : 0, on ? 0 : kResource);
}

bool has_resource_flag(Handle h) {
    Slot* s = live_slot(h);
    return s && (s->flags.load(std::memory_order_acquire) & kResource);
}

}  // namespace tvmac

extern "C" {

Handle NewHandle(Size size) {
    if (size < 0) return set_error(memSCErr), nullptr;
    if (size > kMaxBlockSize) return set_error(memFullErr), nullptr;
    char* block = alloc_zeroed(size);
    if (!block) return set_error(memFullErr), nullptr;
    Handle h = make_handle(block, size);
    if (!h) {
        free(block);
        return set_error(memFullErr), nullptr;
    }
    set_error(noErr);
    return h;
}

Handle NewHandleClear(Size size) { return NewHandle(size); }

Handle NewEmptyHandle(void) {
    Handle h = make_handle(nullptr, 0);
    if (!h) return set_error(memFullErr), nullptr;
    set_error(noErr);
    return h;
}

void DisposeHandle(Handle h) {
    Slot* s = live_slot(h);
    if (!s) {
        set_error(nilHandleErr);
        return;
    }
    uint32_t f = s->flags.load(std::memory_order_acquire);
    do {
        if (!(f & kLive)) {  // another thread won
            set_error(nilHandleErr);
            return;
        }
    } while (!s->flags.compare_exchange_weak(f, kClaimed, std::memory_order_acq_rel));
    char* block = s->master;
    s->master = nullptr;
    s->size.store(0, std::memory_order_relaxed);
    s->serial.store(0, std::memory_order_relaxed);
    s->flags.store(0, std::memory_order_release);
    free(block);
    my_stripe().handles.fetch_sub(1, std::memory_order_relaxed);
    arena().give_back(s);
    set_error(noErr);
}

void SetHandleSize(Handle h, Size newSize) {
    if (newSize < 0) {
        set_error(memSCErr);
        return;
    }
    if (newSize > kMaxBlockSize) {
        set_error(memFullErr);
        return;
    }
    Slot* s = live_slot(h);
    if (!s) {
        set_error(nilHandleErr);
        return;
    }
    char* block = *h;
    if (!block) {  // an emptied handle gets a fresh block
        block = alloc_zeroed(newSize);
        if (!block) {
            set_error(memFullErr);
            return;
        }
        *h = block;
        s->size.store(newSize, std::memory_order_relaxed);
        set_error(noErr);
        return;
    }
    Size old = s->size.load(std::memory_order_relaxed);
    if (newSize > usable(block)) {
        if (s->flags.load(std::memory_order_acquire) & kLocked) {  // a locked block must not move
            set_error(memFullErr);
            return;
        }
        // Grow by at least half again, so that repeated appends stay cheap.
        Size want = newSize;
        if (want < old + old / 2) want = old + old / 2;
        char* moved = static_cast<char*>(realloc(block, size_t(want)));
        if (!moved && want != newSize) moved = static_cast<char*>(realloc(block, size_t(newSize)));
        if (!moved) {
            set_error(memFullErr);
            return;
        }
        block = moved;
        *h = block;
    }
    if (newSize > old) memset(block + old, 0, size_t(newSize - old));
    s->size.store(newSize, std::memory_order_relaxed);
    set_error(noErr);
}

Size GetHandleSize(Handle h) {
    Slot* s = live_slot(h);
    if (!s) return set_error(nilHandleErr), 0;
    set_error(noErr);
    return *h ? s->size.load(std::memory_order_relaxed) : 0;
}

Size tvmac_LiveHandleSize(Handle h) {
    Slot* s = live_slot(h);
    if (!s) return -1;
    return *h ? s->size.load(std::memory_order_relaxed) : 0;
}

void HLock(Handle h) {
    Slot* s = live_slot(h);
    set_error(s && change_flags(s, kLocked, 0) ? noErr : nilHandleErr);
}

void HUnlock(Handle h) {
    Slot* s = live_slot(h);
    set_error(s && change_flags(s, 0, kLocked) ? noErr : nilHandleErr);
}

SInt8 HGetState(Handle h) {
    Slot* s = live_slot(h);
    if (!s) return set_error(nilHandleErr), 0;
    uint32_t f = s->flags.load(std::memory_order_acquire);
    unsigned state = 0;
    if (f & kLocked) state |= 1u << kHandleLockedBit;
    if (f & kPurgeable) state |= 1u << kHandlePurgeableBit;
    if (f & kResource) state |= 1u << kHandleIsResourceBit;
    set_error(noErr);
    return SInt8(state);
}

// The resource bit belongs to the resource files and is not set from here.
void HSetState(Handle h, SInt8 flags) {
    Slot* s = live_slot(h);
    unsigned bits = UInt8(flags);
    uint32_t set = 0, clear = 0;
    (bits & (1u << kHandleLockedBit) ? set : clear) |= kLocked;
    (bits & (1u << kHandlePurgeableBit) ? set : clear) |= kPurgeable;
    set_error(s && change_flags(s, set, clear) ? noErr : nilHandleErr);
}

void EmptyHandle(Handle h) {
    Slot* s = live_slot(h);
    if (!s) {
        set_error(nilHandleErr);
        return;
    }
    if (s->flags.load(std::memory_order_acquire) & kLocked) {  // its bytes may be in use
        set_error(memLockedErr);
        return;
    }
    free(*h);
    *h = nullptr;
    s->size.store(0, std::memory_order_relaxed);
    set_error(noErr);
}

void ReallocateHandle(Handle h, Size size) {
    if (size < 0 || size > kMaxBlockSize) {
        set_error(size < 0 ? memSCErr : memFullErr);
        return;
    }
    Slot* s = live_slot(h);
    if (!s) {
        set_error(nilHandleErr);
        return;
    }
    if (s->flags.load(std::memory_order_acquire) & kLocked) {
        set_error(memLockedErr);
        return;
    }
    char* block = alloc_zeroed(size);
    if (!block) {
        set_error(memFullErr);
        return;
    }
    free(*h);
    *h = block;
    s->size.store(size, std::memory_order_relaxed);
    set_error(noErr);
}

OSErr HandToHand(Handle* theHndl) {
    if (!theHndl) return set_error(paramErr);
    Handle src = *theHndl;
    Size size = GetHandleSize(src);
    if (MemError() != noErr) return MemError();
    Handle copy = NewHandle(size);
    if (!copy) return MemError();
    if (size > 0) memcpy(*copy, *src, size_t(size));
    *theHndl = copy;
    return set_error(noErr);
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size) {
    if (!dstHndl || size < 0 || (size > 0 && !srcPtr)) return set_error(paramErr);
    Handle h = NewHandle(size);
    if (!h) return MemError();
    if (size > 0) memcpy(*h, srcPtr, size_t(size));
    *dstHndl = h;
    return set_error(noErr);
}

OSErr PtrAndHand(const void* ptr1, Handle hand2, long size) {
    if (size < 0 || (size > 0 && !ptr1)) return set_error(paramErr);
    Size old = GetHandleSize(hand2);
    if (MemError() != noErr) return MemError();
    // Bytes taken from the handle's own block must be found again after the
    // block moves.
    const char* src = static_cast<const char*>(ptr1);
    bool inside = *hand2 && src >= *hand2 && src < *hand2 + old;
    Size src_offset = inside ? Size(src - *hand2) : 0;
    if (inside && size > old - src_offset) return set_error(paramErr);
    SetHandleSize(hand2, old + size);
    if (MemError() != noErr) return MemError();
    if (inside) src = *hand2 + src_offset;
    if (size > 0) memmove(*hand2 + old, src, size_t(size));
    return set_error(noErr);
}

OSErr HandAndHand(Handle hand1, Handle hand2) {
    Size size = GetHandleSize(hand1);
    if (MemError() != noErr) return MemError();
    if (size == 0) return set_error(noErr);
    Size old = GetHandleSize(hand2);
    if (MemError() != noErr) return MemError();
    SetHandleSize(hand2, old + size);
    if (MemError() != noErr) return MemError();
    memmove(*hand2 + old, *hand1, size_t(size));  // hand1 may be hand2
    return set_error(noErr);
}

Ptr NewPtr(Size size) {
    if (size < 0) return set_error(memSCErr), nullptr;
    if (size > kMaxBlockSize) return set_error(memFullErr), nullptr;
    const Size room = room_for(size);
    auto* header = static_cast<PtrHeader*>(calloc(1, sizeof(PtrHeader) + size_t(room)));
    if (!header) return set_error(memFullErr), nullptr;
    header->room = room;
    header->size = size;
    Ptr p = reinterpret_cast<Ptr>(header + 1);
    {
        Shard& s = shard_of(p);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.live.insert(p);
    }
    my_stripe().pointers.fetch_add(1, std::memory_order_relaxed);
    set_error(noErr);
    return p;
}

Ptr NewPtrClear(Size size) { return NewPtr(size); }

void DisposePtr(Ptr p) {
    if (!p) {
        set_error(paramErr);
        return;
    }
    {
        Shard& s = shard_of(p);
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.live.erase(p) == 0) {
            set_error(paramErr);
            return;
        }
    }
    free(header_of(p));
    my_stripe().pointers.fetch_sub(1, std::memory_order_relaxed);
    set_error(noErr);
}

void SetPtrSize(Ptr p, Size newSize) {
    if (newSize < 0) {
        set_error(memSCErr);
        return;
    }
    if (!pointer_live(p)) {
        set_error(paramErr);
        return;
    }
    PtrHeader* header = header_of(p);
    if (newSize > header->room) {  // a pointer block never moves
        set_error(memFullErr);
        return;
    }
    if (newSize > header->size) memset(p + header->size, 0, size_t(newSize - header->size));
    header->size = newSize;
    set_error(noErr);
}

Size GetPtrSize(Ptr p) {
    if (!pointer_live(p)) return set_error(paramErr), 0;
    set_error(noErr);
    return header_of(p)->size;
}

OSErr tvmac_ResizePtrMoving(Ptr* block, Size newSize) {
    if (!block) return set_error(paramErr);
    if (newSize < 0) return set_error(memSCErr);
    if (newSize > kMaxBlockSize) return set_error(memFullErr);
    Ptr p = *block;
    if (!pointer_live(p)) return set_error(paramErr);
    SetPtrSize(p, newSize);
    if (MemError() != memFullErr) return MemError();
    Ptr moved = NewPtr(newSize);
    if (!moved) return MemError();
    memcpy(moved, p, size_t(header_of(p)->size));
    DisposePtr(p);
    *block = moved;
    return set_error(noErr);
}

OSErr MemError(void) { return g_mem_error; }

Boolean IsHeapValid(void) { return true; }

Boolean IsHandleValid(Handle h) { return live_slot(h) != nullptr; }

Boolean IsPointerValid(Ptr p) { return pointer_live(p); }

long tvmac_live_block_count(void) {
    long n = 0;
    for (const Stripe& s : g_stripes)
        n += s.handles.load(std::memory_order_relaxed) + s.pointers.load(std::memory_order_relaxed);
    return n;
}

}  // extern "C"
