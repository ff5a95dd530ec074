// Handles and pointer blocks over malloc, with one table of live blocks.
#include "mac/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "internal.h"

namespace {

// Largest block we hand out; anything above is refused before malloc sees it.
constexpr Size kMaxBlockSize = Size(1) << 40;

struct HandleInfo {
    Size size = 0;
    bool locked = false;
    bool purgeable = false;
    bool resource = false;
    uint64_t serial = 0;
};

struct PtrInfo {
    Size size = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<const void*, HandleInfo> handles;  // key: master pointer
    std::unordered_map<const void*, PtrInfo> pointers;    // key: block address
    uint64_t next_serial = 1;
};

Table& table() {
    // Never destroyed: blocks may be disposed of by other libraries' static
    // destructors after ours have run.
    static Table* t = new Table;
    return *t;
}

thread_local OSErr g_mem_error = noErr;

OSErr set_error(OSErr e) {
    g_mem_error = e;
    return e;
}

Size usable(const char* block) { return block ? Size(malloc_usable_size(const_cast<char*>(block))) : 0; }

// Allocates a zeroed block of at least one byte, so that even a zero-size
// handle has a non-null master pointer.
char* alloc_zeroed(Size size) { return static_cast<char*>(calloc(1, size > 0 ? size_t(size) : 1)); }

}  // namespace

namespace tvmac {

uint64_t handle_serial(Handle h) {
    if (!h) return 0;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(h);
    return it == t.handles.end() ? 0 : it->second.serial;
}

void set_resource_flag(Handle h, bool on) {
    if (!h) return;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(h);
    if (it != t.handles.end()) it->second.resource = on;
}

bool has_resource_flag(Handle h) {
    if (!h) return false;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(h);
    return it != t.handles.end() && it->second.resource;
}

}  // namespace tvmac

extern "C" {

Handle NewHandle(Size size) {
    if (size < 0) return set_error(memSCErr), nullptr;
    if (size > kMaxBlockSize) return set_error(memFullErr), nullptr;
    char* block = alloc_zeroed(size);
    if (!block) return set_error(memFullErr), nullptr;
    Handle h = static_cast<Handle>(malloc(sizeof(char*)));
    if (!h) {
        free(block);
        return set_error(memFullErr), nullptr;
    }
    *h = block;
    Table& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        HandleInfo info;
        info.size = size;
        info.serial = t.next_serial++;
        t.handles[h] = info;
    }
    set_error(noErr);
    return h;
}

Handle NewHandleClear(Size size) { return NewHandle(size); }

Handle NewEmptyHandle(void) {
    Handle h = static_cast<Handle>(malloc(sizeof(char*)));
    if (!h) return set_error(memFullErr), nullptr;
    *h = nullptr;
    Table& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        HandleInfo info;
        info.serial = t.next_serial++;
        t.handles[h] = info;
    }
    set_error(noErr);
    return h;
}

void DisposeHandle(Handle h) {
    if (!h) {
        set_error(nilHandleErr);
        return;
    }
    Table& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (t.handles.erase(h) == 0) {
            set_error(nilHandleErr);
            return;
        }
    }
    free(*h);
    free(h);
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
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = h ? t.handles.find(h) : t.handles.end();
    if (it == t.handles.end()) {
        set_error(nilHandleErr);
        return;
    }
    HandleInfo& info = it->second;
    char* block = *h;
    if (!block) {  // an emptied handle gets a fresh block
        block = alloc_zeroed(newSize);
        if (!block) {
            set_error(memFullErr);
            return;
        }
        *h = block;
        info.size = newSize;
        set_error(noErr);
        return;
    }
    Size old = info.size;
    if (newSize > usable(block)) {
        if (info.locked) {  // a locked block must not move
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
    info.size = newSize;
    set_error(noErr);
}

Size GetHandleSize(Handle h) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = h ? t.handles.find(h) : t.handles.end();
    if (it == t.handles.end()) return set_error(nilHandleErr), 0;
    set_error(noErr);
    return *h ? it->second.size : 0;
}

static void set_flags(Handle h, int which, bool on) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = h ? t.handles.find(h) : t.handles.end();
    if (it == t.handles.end()) {
        set_error(nilHandleErr);
        return;
    }
    if (which == kHandleLockedBit) it->second.locked = on;
    if (which == kHandlePurgeableBit) it->second.purgeable = on;
    set_error(noErr);
}

void HLock(Handle h) { set_flags(h, kHandleLockedBit, true); }
void HUnlock(Handle h) { set_flags(h, kHandleLockedBit, false); }

SInt8 HGetState(Handle h) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = h ? t.handles.find(h) : t.handles.end();
    if (it == t.handles.end()) return set_error(nilHandleErr), 0;
    unsigned state = 0;
    if (it->second.locked) state |= 1u << kHandleLockedBit;
    if (it->second.purgeable) state |= 1u << kHandlePurgeableBit;
    if (it->second.resource) state |= 1u << kHandleIsResourceBit;
    set_error(noErr);
    return SInt8(state);
}

// The resource bit belongs to the resource files and is not set from here.
void HSetState(Handle h, SInt8 flags) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = h ? t.handles.find(h) : t.handles.end();
    if (it == t.handles.end()) {
        set_error(nilHandleErr);
        return;
    }
    unsigned bits = UInt8(flags);
    it->second.locked = bits & (1u << kHandleLockedBit);
    it->second.purgeable = bits & (1u << kHandlePurgeableBit);
    set_error(noErr);
}

void EmptyHandle(Handle h) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = h ? t.handles.find(h) : t.handles.end();
    if (it == t.handles.end()) {
        set_error(nilHandleErr);
        return;
    }
    if (it->second.locked) {  // its bytes may be in use
        set_error(memLockedErr);
        return;
    }
    free(*h);
    *h = nullptr;
    it->second.size = 0;
    set_error(noErr);
}

void ReallocateHandle(Handle h, Size size) {
    if (size < 0 || size > kMaxBlockSize) {
        set_error(size < 0 ? memSCErr : memFullErr);
        return;
    }
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = h ? t.handles.find(h) : t.handles.end();
    if (it == t.handles.end()) {
        set_error(nilHandleErr);
        return;
    }
    if (it->second.locked) {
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
    it->second.size = size;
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
    char* block = alloc_zeroed(size);
    if (!block) return set_error(memFullErr), nullptr;
    Table& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.pointers[block] = PtrInfo{size};
    }
    set_error(noErr);
    return block;
}

Ptr NewPtrClear(Size size) { return NewPtr(size); }

void DisposePtr(Ptr p) {
    if (!p) {
        set_error(paramErr);
        return;
    }
    Table& t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (t.pointers.erase(p) == 0) {
            set_error(paramErr);
            return;
        }
    }
    free(p);
    set_error(noErr);
}

void SetPtrSize(Ptr p, Size newSize) {
    if (newSize < 0) {
        set_error(memSCErr);
        return;
    }
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = p ? t.pointers.find(p) : t.pointers.end();
    if (it == t.pointers.end()) {
        set_error(paramErr);
        return;
    }
    if (newSize > usable(p)) {  // a pointer block never moves
        set_error(memFullErr);
        return;
    }
    Size old = it->second.size;
    if (newSize > old) memset(p + old, 0, size_t(newSize - old));
    it->second.size = newSize;
    set_error(noErr);
}

Size GetPtrSize(Ptr p) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = p ? t.pointers.find(p) : t.pointers.end();
    if (it == t.pointers.end()) return set_error(paramErr), 0;
    set_error(noErr);
    return it->second.size;
}

OSErr tvmac_ResizePtrMoving(Ptr* block, Size newSize) {
    if (!block) return set_error(paramErr);
    if (newSize < 0) return set_error(memSCErr);
    if (newSize > kMaxBlockSize) return set_error(memFullErr);
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Ptr p = *block;
    auto it = p ? t.pointers.find(p) : t.pointers.end();
    if (it == t.pointers.end()) return set_error(paramErr);
    Size old = it->second.size;
    if (newSize > usable(p)) {
        char* moved = static_cast<char*>(realloc(p, size_t(newSize)));
        if (!moved) return set_error(memFullErr);
        t.pointers.erase(it);
        p = moved;
        it = t.pointers.emplace(p, PtrInfo{old}).first;
        *block = p;
    }
    if (newSize > old) memset(p + old, 0, size_t(newSize - old));
    it->second.size = newSize;
    return set_error(noErr);
}

OSErr MemError(void) { return g_mem_error; }

Boolean IsHeapValid(void) { return true; }

Boolean IsHandleValid(Handle h) {
    if (!h) return false;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.handles.count(h) != 0;
}

Boolean IsPointerValid(Ptr p) {
    if (!p) return false;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.pointers.count(p) != 0;
}

long tvmac_live_block_count(void) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return long(t.handles.size() + t.pointers.size());
}

}  // extern "C"
