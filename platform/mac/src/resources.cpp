// Resource files in our own format (described in mac/resources.h).
#include "mac/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "mac/memory.h"

namespace {

// Keeps open resource files in memory as lists of entries and hands their data out as handles.
// open_path reads and parses a file into the shared State, get_locked builds a handle from an
// entry on first use, and flush_locked copies changed handles back and rewrites the whole file.
// One mutex guards the State, while the chain of opened files and the last error belong to each
// thread. The functions named _locked expect the caller to hold that mutex, which is not
// recursive, so the exported calls must not call one another while holding it.
constexpr UInt8 kMagic[4] = {'T', 'V', 'R', 'S'};
constexpr UInt32 kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 16;
// Header offsets.
constexpr size_t kOffCount = 8;
constexpr size_t kOffFileSize = 12;
// Entry offsets.
constexpr size_t kEntType = 0;
constexpr size_t kEntId = 4;
constexpr size_t kEntAttrs = 6;
constexpr size_t kEntOffset = 8;
constexpr size_t kEntLength = 12;
// Largest resource file we read.
constexpr size_t kMaxFileSize = size_t(1) << 30;

// Works byte by byte, so neither the host's byte order nor the alignment of p matters: 00 00 01 02
// reads as 258. The casts come before the shifts so that a first byte of 0x80 or more does not
// shift into the sign bit of an int.
UInt32 read_u32_be(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}
UInt16 read_u16_be(const UInt8* p) { return UInt16((UInt16(p[0]) << 8) | p[1]); }
void write_u32_be(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 24), p[1] = UInt8(v >> 16), p[2] = UInt8(v >> 8), p[3] = UInt8(v);
}
void write_u16_be(UInt8* p, UInt16 v) { p[0] = UInt8(v >> 8), p[1] = UInt8(v); }

// One resource. `data` is the copy that goes to the file, and `loaded` is the handle callers may
// edit; the two can differ until sync() copies the handle back. The list holding the entries is a
// vector, so an Entry pointer is good only until an entry is added or removed.
struct Entry {
    ResType type = 0;
    ResID id = 0;
    UInt16 attrs = 0;
    std::string name;
    std::vector<UInt8> data;
    Handle loaded = nullptr;  // the live handle while loaded
    uint64_t serial = 0;      // its serial, to tell it from a later handle
    // The threads that got the loaded handle and have not released it: a
    // file's resource is one handle for every thread that opened the file,
    // and one thread's release must not free it under another's reading.
    std::vector<std::thread::id> holders;
    bool changed = false;  // the handle's bytes are newer than `data`
};

// One open file, shared by every thread that opened the same path. `opens` counts those openings,
// and the file stays in the State until the count falls to zero. `dirty` covers changes that no
// entry's `changed` flag shows any more, such as a removed entry or one already synced.
struct File {
    uint64_t generation = 0;  // tells this opening from a later file given the same number
    std::string path;
    bool writable = false;
    bool dirty = false;
    int opens = 0;
    std::vector<Entry> entries;
};

struct State {
    std::mutex mutex;
    std::map<ResFileRefNum, File> files;
    ResFileRefNum next = 1;
    uint64_t next_generation = 1;
};

State& state() {
    // Left allocated on purpose of lifetime: threads still running at exit can go on using the
    // mutex and the map.
    static State* s = new State;
    return *s;
}

// A file as a thread's chain names it; a file closed by another thread, or
// a later file given the same number, no longer matches.
struct Link {
    ResFileRefNum num = 0;
    uint64_t generation = 0;
};

struct Chain {
    std::vector<Link> opened;  // in the order this thread opened them
    Link current;              // chosen by this thread; 0: none
};

thread_local Chain t_chain;
thread_local std::vector<Chain> t_saved;  // chains set aside by tvmac_BeginResChain
thread_local OSErr t_error = noErr;

void set_error(OSErr e) { t_error = e; }

bool is_loaded(const Entry& e) { return e.loaded && tvmac::handle_serial(e.loaded) == e.serial; }

// Called with the state locked.
bool alive(State& s, Link l) {
    auto it = s.files.find(l.num);
    return l.num && it != s.files.end() && it->second.generation == l.generation;
}

Link link_of(State& s, ResFileRefNum num) {
    auto it = s.files.find(num);
    return it == s.files.end() ? Link{} : Link{num, it->second.generation};
}

// Current file of this thread: its choice while that file is open, else the
// file it opened last. Called with the state locked.
ResFileRefNum current_locked(State& s) {
    // With 3 and then 5 opened and 3 chosen, the answer is 3; once 3 is closed by another thread,
    // the search from the end finds 5.
    if (alive(s, t_chain.current)) return t_chain.current.num;
    for (auto it = t_chain.opened.rbegin(); it != t_chain.opened.rend(); ++it)
        if (alive(s, *it)) return it->num;
    return 0;
}

// Puts a file at the top of this thread's chain and makes it current.
void push_locked(State& s, ResFileRefNum num) {
    Link l = link_of(s, num);
    auto& opened = t_chain.opened;
    // Removing the old link to the same file keeps each number in the chain once, so opening a
    // file again moves it to the top. Stale links are dropped on the same pass.
    opened.erase(std::remove_if(opened.begin(), opened.end(),
                                [&](const Link& x) { return !alive(s, x) || x.num == num; }),
                 opened.end());
    opened.push_back(l);
    t_chain.current = l;
}

Entry* find_entry(File& f, ResType type, ResID id) {
    for (Entry& e : f.entries)
        if (e.type == type && e.id == id) return &e;
    return nullptr;
}

// The file and entry that hold a loaded handle.
bool find_handle(State& s, Handle h, File** file, Entry** entry, ResFileRefNum* ref = nullptr) {
    if (!h) return false;
    uint64_t serial = tvmac::handle_serial(h);
    if (!serial) return false;
    for (auto& [num, f] : s.files)
        for (Entry& e : f.entries)
            if (e.loaded == h && e.serial == serial) {
                *file = &f;
                *entry = &e;
                if (ref) *ref = num;
                return true;
            }
    return false;
}

// Copies a changed handle's bytes back into its entry.
void sync(Entry& e) {
    // If the handle has been disposed of elsewhere its serial no longer matches, and the entry
    // keeps the bytes it had.
    if (!e.changed || !is_loaded(e)) return;
    // The size is asked for afresh because the caller may have resized the handle since it was
    // loaded.
    Size n = GetHandleSize(e.loaded);
    e.data.assign(*e.loaded, *e.loaded + n);
    e.changed = false;
}

// Checks every count and offset against the size of the buffer before using it, and fills *out
// only when the whole file is good. A failure leaves *out as it was.
OSErr parse(const std::vector<UInt8>& bytes, std::vector<Entry>* out) {
    size_t size = bytes.size();
    if (size < kHeaderSize || memcmp(bytes.data(), kMagic, 4) != 0) return mapReadErr;
    if (read_u32_be(&bytes[4]) != kVersion) return mapReadErr;
    uint64_t count = read_u32_be(&bytes[kOffCount]);
    if (read_u32_be(&bytes[kOffFileSize]) != size) return mapReadErr;
    // Computed in 64 bits, where the largest 32-bit count cannot overflow. Two entries give 16 + 2
    // * 16 = 48, the lowest offset an entry's data may have.
    uint64_t table_end = kHeaderSize + count * kEntrySize;
    // Must come before reserve(), since it limits the count to what the file has room for.
    if (table_end > size) return mapReadErr;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const UInt8* p = &bytes[kHeaderSize + i * kEntrySize];
        Entry e;
        e.type = read_u32_be(p + kEntType);
        e.id = ResID(read_u16_be(p + kEntId));
        e.attrs = read_u16_be(p + kEntAttrs);
        uint64_t off = read_u32_be(p + kEntOffset);
        uint64_t len = read_u32_be(p + kEntLength);
        // The bound on `off` has to hold before the name length is read from that byte.
        if (off < table_end || off >= size) return mapReadErr;
        uint64_t name_len = bytes[off];
        // A block is a length byte, the name and then the data. At offset 48 with a 3-byte name
        // and 10 bytes of data it ends at 48 + 1 + 3 + 10 = 62, so the file needs at least 62
        // bytes.
        if (off + 1 + name_len + len > size) return mapReadErr;
        e.name.assign(reinterpret_cast<const char*>(&bytes[off + 1]), name_len);
        e.data.assign(bytes.begin() + long(off + 1 + name_len),
                      bytes.begin() + long(off + 1 + name_len + len));
        // find_entry() returns the first match, so a second entry with the same type and id could
        // never be reached; such a file is refused.
        for (const Entry& other : entries)
            if (other.type == e.type && other.id == e.id) return mapReadErr;
        entries.push_back(std::move(e));
    }
    *out = std::move(entries);
    return noErr;
}

// Builds the layout parse() reads: header, entry table, then one block of name and data per entry
// in table order. The total is added up first so the buffer is allocated once. Sizes are cut to 32
// bits here, and write_atomically() refuses a buffer too large for them.
std::vector<UInt8> serialize(const std::vector<Entry>& entries) {
    size_t total = kHeaderSize + entries.size() * kEntrySize;
    for (const Entry& e : entries) total += 1 + e.name.size() + e.data.size();
    std::vector<UInt8> out(total, 0);
    memcpy(out.data(), kMagic, 4);
    write_u32_be(&out[4], kVersion);
    write_u32_be(&out[kOffCount], UInt32(entries.size()));
    write_u32_be(&out[kOffFileSize], UInt32(total));
    size_t pos = kHeaderSize + entries.size() * kEntrySize;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        UInt8* p = &out[kHeaderSize + i * kEntrySize];
        write_u32_be(p + kEntType, e.type);
        write_u16_be(p + kEntId, UInt16(e.id));
        // resChanged describes the state in memory, so it is never stored.
        write_u16_be(p + kEntAttrs, UInt16(e.attrs & ~resChanged));
        write_u32_be(p + kEntOffset, UInt32(pos));
        write_u32_be(p + kEntLength, UInt32(e.data.size()));
        // The length fits one byte: names come from parse() or from a Pascal string, both with a
        // one-byte length.
        out[pos] = UInt8(e.name.size());
        memcpy(&out[pos + 1], e.name.data(), e.name.size());
        if (!e.data.empty()) memcpy(&out[pos + 1 + e.name.size()], e.data.data(), e.data.size());
        pos += 1 + e.name.size() + e.data.size();
    }
    return out;
}

// Writes a whole file through a temporary beside it, renamed into place.
OSErr write_atomically(const std::string& path, const std::vector<UInt8>& bytes) {
    if (bytes.size() > UINT32_MAX) return dskFulErr;
    // The temporary sits in the same folder because rename() cannot cross volumes. Until the
    // rename, readers of `path` see the old file whole.
    std::string tmp = path + ".tvrs-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return tvmac::errno_to_oserr(errno);
    struct stat st;
    // mkstemp() creates the file for its owner alone, so the mode of the file being replaced is
    // copied over, or 0644 is used for a new one.
    if (stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else
        fchmod(fd, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved first because close() and unlink() may overwrite it.
            int err = errno;
            close(fd);
            unlink(name.data());
            return err == ENOSPC ? dskFulErr : ioErr;
        }
        done += size_t(n);
    }
    if (close(fd) != 0 || rename(name.data(), path.c_str()) != 0) {
        int err = errno;
        unlink(name.data());
        return tvmac::errno_to_oserr(err);
    }
    return noErr;
}

OSErr read_file(const std::string& path, std::vector<UInt8>* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return tvmac::errno_to_oserr(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxFileSize) {
        close(fd);
        return mapReadErr;
    }
    bytes->resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Reaching the end early means the file shrank after fstat(); the length check below turns
        // that into ioErr.
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    if (done != bytes->size()) return ioErr;
    return noErr;
}

// Brings the entries up to date and writes the file if anything changed; a clean file costs no
// write and gives noErr even when it is read-only. The whole file is rewritten, whichever entry
// changed.
OSErr flush_locked(File& f) {
    for (Entry& e : f.entries)
        if (e.changed) {
            sync(e);
            // sync() clears the entry's flag, so from here the file's flag alone records that a
            // write is due.
            f.dirty = true;
        }
    if (!f.dirty) return noErr;
    if (!f.writable) return wrPermErr;
    OSErr err = write_atomically(f.path, serialize(f.entries));
    // After a failed write the file stays dirty, and the next flush tries again.
    if (err == noErr) f.dirty = false;
    return err;
}

// Opens a file, or joins an opening that already exists, and makes it current for this thread.
// Returns -1 on failure with the reason in the thread's error. Reading and parsing happen before
// the State or the chain is touched, so a file that cannot be read leaves both as they were.
ResFileRefNum open_path(const std::string& raw_path, SInt8 permission) {
    FSRef ref;
    std::string path;
    OSErr err = tvmac_PathMakeRefAny(raw_path.c_str(), &ref);
    // The path is taken back from the registry, and it is this string, not the caller's, that is
    // compared with the files already open.
    if (err != noErr || !tvmac::ref_path(&ref, &path)) {
        set_error(err != noErr ? err : OSErr(paramErr));
        return -1;
    }
    bool can_write = access(path.c_str(), W_OK) == 0;
    bool writable = false;
    // fsCurPerm takes write access if it can be had and otherwise opens read-only. Any value
    // besides fsCurPerm and fsRdPerm demands write access and fails without it.
    if (permission == fsCurPerm)
        writable = can_write;
    else if (permission != fsRdPerm) {
        if (!can_write) {
            set_error(access(path.c_str(), F_OK) == 0 ? permErr : fnfErr);
            return -1;
        }
        writable = true;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& [num, f] : s.files)
        if (f.path == path) {
            ++f.opens;
            // Write access is only ever added: a read-only opening joining a writable one does not
            // take it away, and a writable one extends it to every thread sharing the file.
            f.writable = f.writable || writable;
            push_locked(s, num);
            set_error(noErr);
            return num;
        }
    std::vector<UInt8> bytes;
    File f;
    err = read_file(path, &bytes);
    if (err == noErr) err = parse(bytes, &f.entries);
    if (err != noErr) {
        set_error(err);
        return -1;
    }
    // There are 0x7FFF usable numbers, so at this limit at least one is still free and the search
    // below must end.
    if (s.files.size() >= 0x7FFE) {
        set_error(tmfoErr);
        return -1;
    }
    // Numbers run from 1 to 0x7FFF and then wrap to 1, skipping those in use. Zero and negative
    // values are kept out, as 0 means no file and -1 a failed open.
    while (s.files.count(s.next) || s.next <= 0)
        s.next = s.next >= 0x7FFF || s.next <= 0 ? 1 : ResFileRefNum(s.next + 1);
    ResFileRefNum num = s.next;
    s.next = s.next >= 0x7FFF ? 1 : ResFileRefNum(s.next + 1);
    f.generation = s.next_generation++;
    f.path = path;
    f.writable = writable;
    f.opens = 1;
    s.files.emplace(num, std::move(f));
    push_locked(s, num);
    set_error(noErr);
    return num;
}

// Looks in the current file, then (when `chain`) in the files opened before.
Handle get_locked(State& s, ResType type, ResID id, bool chain) {
    ResFileRefNum cur = current_locked(s);
    if (!cur) {
        set_error(resFNotFound);
        return nullptr;
    }
    // The current file, then (when `chain`) the files this thread opened
    // before it; a current file this thread did not open stands alone.
    std::vector<ResFileRefNum> order{cur};
    const auto& opened = t_chain.opened;
    auto pos = std::find_if(opened.rbegin(), opened.rend(), [&](const Link& l) { return l.num == cur; });
    if (chain && pos != opened.rend())
        for (auto it = pos + 1; it != opened.rend(); ++it)
            if (alive(s, *it)) order.push_back(it->num);
    for (ResFileRefNum num : order) {
        // Each number was found alive under this same lock, so operator[] finds the file and does
        // not insert an empty one.
        File& f = s.files[num];
        if (Entry* e = find_entry(f, type, id)) {
            // An entry already loaded gives its existing handle, so callers in different threads
            // share the same bytes.
            if (!is_loaded(*e)) {
                Handle h = NewHandle(Size(e->data.size()));
                if (!h) {
                    set_error(MemError());
                    return nullptr;
                }
                if (!e->data.empty()) memcpy(*h, e->data.data(), e->data.size());
                tvmac::set_resource_flag(h, true);
                e->loaded = h;
                e->serial = tvmac::handle_serial(h);
                e->changed = false;
                // Anyone listed here held an earlier handle that is gone, so the list starts again
                // with the new one.
                e->holders.clear();
            }
            // A thread is listed once however often it gets the resource, so a single
            // ReleaseResource undoes several gets.
            if (std::find(e->holders.begin(), e->holders.end(), std::this_thread::get_id()) ==
                e->holders.end())
                e->holders.push_back(std::this_thread::get_id());
            set_error(noErr);
            return e->loaded;
        }
    }
    set_error(resNotFound);
    return nullptr;
}

}  // namespace

extern "C" {

ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission) {
    std::string path;
    if (!tvmac::ref_path(ref, &path)) {
        set_error(paramErr);
        return -1;
    }
    return open_path(path, permission);
}

ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
    FSRef ref;
    OSErr err = FSpMakeFSRef(spec, &ref);
    if (err != noErr) {
        set_error(err);
        return -1;
    }
    return FSOpenResFile(&ref, permission);
}

ResFileRefNum tvmac_OpenResFilePath(const char* path, SInt8 permission) {
    if (!path || !*path) {
        set_error(paramErr);
        return -1;
    }
    return open_path(path, permission);
}

// Writes a file with no resources: a bare 16-byte header with a count of 0 and a file size of 16.
// An existing empty regular file is replaced, while anything else at the path gives dupFNErr.
OSErr tvmac_CreateResFilePath(const char* path) {
    if (!path || !*path) return set_error(paramErr), paramErr;
    struct stat st;
    if (stat(path, &st) == 0 && !(S_ISREG(st.st_mode) && st.st_size == 0))
        return set_error(dupFNErr), dupFNErr;
    OSErr err = write_atomically(path, serialize({}));
    set_error(err);
    return err;
}

// The two OSType values and the script code are ignored. The outcome is reported through
// ResError() alone.
void FSpCreateResFile(const FSSpec* spec, OSType, OSType, ScriptCode) {
    std::string folder_path, leaf;
    // Going through UInt32 keeps a negative parID from being sign-extended into a 64-bit id.
    if (!spec || !tvmac::id_path(uint64_t(UInt32(spec->parID)), &folder_path)) {
        set_error(dirNFErr);
        return;
    }
    // The leaf must name something directly in the folder, so a slash, "." and ".." are refused.
    // The length byte is capped at 63 before the conversion.
    if (!tvmac::macroman_to_utf8(spec->name + 1, std::min<size_t>(spec->name[0], 63), &leaf) ||
        leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") {
        set_error(bdNamErr);
        return;
    }
    // The root already ends in a slash, so joining it like other folders would give "//leaf".
    tvmac_CreateResFilePath((folder_path == "/" ? "/" + leaf : folder_path + "/" + leaf).c_str());
}

// Writes pending changes at every close, not just the last, and takes the file out of this
// thread's chain. The file itself goes when its last opening is closed. An error from the write is
// reported, but the close goes ahead.
void CloseResFile(ResFileRefNum refNum) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(refNum);
    if (it == s.files.end()) {
        set_error(resFNotFound);
        return;
    }
    File& f = it->second;
    OSErr err = flush_locked(f);
    // The file leaves this thread's chain; the file below it becomes current.
    auto& opened = t_chain.opened;
    auto pos = std::find_if(opened.begin(), opened.end(), [&](const Link& l) { return l.num == refNum; });
    // With 3, 5 and 7 opened, closing 5 while it is current makes 3 current, not 7. Closing the
    // lowest one leaves an empty link, and current_locked() then falls back to the file opened
    // last.
    Link below = pos != opened.begin() && pos != opened.end() ? *(pos - 1) : Link{};
    if (pos != opened.end()) opened.erase(pos);
    if (t_chain.current.num == refNum) t_chain.current = below;
    if (--f.opens > 0) {
        set_error(err);
        return;
    }
    // The last close frees the handles still loaded, whichever thread got them; a caller that
    // wants to keep one must detach it first.
    for (Entry& e : f.entries)
        if (is_loaded(e)) DisposeHandle(e.loaded);
    s.files.erase(it);
    set_error(err);
}

ResFileRefNum CurResFile(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    set_error(noErr);
    return current_locked(s);
}

// Changes the choice and not the order of opening. A file that another thread opened can be chosen
// too, but a search from it goes no further. Passing 0 fails with resFNotFound.
void UseResFile(ResFileRefNum refNum) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.files.count(refNum)) {
        set_error(resFNotFound);
        return;
    }
    t_chain.current = link_of(s, refNum);
    set_error(noErr);
}

// Sets this thread's chain aside and starts a new one, holding just `file` if that is open and
// empty otherwise. The result is the mark to give to tvmac_EndResChain() on the same thread, since
// the saved chains are per thread.
SInt32 tvmac_BeginResChain(ResFileRefNum file) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    t_saved.push_back(std::move(t_chain));
    // A move leaves the old vector in an unspecified state and only copies `current`, so the chain
    // is reset explicitly.
    t_chain = Chain{};
    if (file > 0 && s.files.count(file)) push_locked(s, file);
    return SInt32(t_saved.size() - 1);
}

void tvmac_EndResChain(SInt32 mark) {
    if (mark < 0 || size_t(mark) >= t_saved.size()) return;
    // Restores the chain saved at the mark and drops those saved after it: with three saved and
    // mark 1, the second comes back and one remains. Files opened in between stay open. A mark out
    // of range does nothing.
    t_chain = std::move(t_saved[size_t(mark)]);
    t_saved.resize(size_t(mark));
}

OSErr ResError(void) { return t_error; }

Handle GetResource(ResType theType, ResID theID) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return get_locked(s, theType, theID, true);
}

Handle Get1Resource(ResType theType, ResID theID) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return get_locked(s, theType, theID, false);
}

// Indexes count from 1 among the resources of one type, in entry order, so 0 and negative values
// find nothing. Removing a resource moves the later ones down by one.
Handle Get1IndResource(ResType theType, SInt16 index) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResFileRefNum cur = current_locked(s);
    if (!cur) {
        set_error(resFNotFound);
        return nullptr;
    }
    SInt16 n = 0;
    for (const Entry& e : s.files[cur].entries)
        if (e.type == theType && ++n == index) return get_locked(s, theType, e.id, false);
    set_error(resNotFound);
    return nullptr;
}

SInt16 Count1Resources(ResType theType) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResFileRefNum cur = current_locked(s);
    set_error(cur ? noErr : resFNotFound);
    if (!cur) return 0;
    long n = 0;
    for (const Entry& e : s.files[cur].entries) n += e.type == theType;
    // The count is capped at 32767 so that it cannot turn negative in an SInt16.
    return SInt16(std::min(n, 0x7FFFL));
}

// Gives up this thread's hold, and frees the handle once no thread holds it. The entry keeps its
// data, so a later GetResource() builds a new handle from it.
void ReleaseResource(Handle theResource) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    File* f;
    Entry* e;
    if (!find_handle(s, theResource, &f, &e)) {
        set_error(resNotFound);
        return;
    }
    // A change not yet written stays in the file's copy.
    if (e->changed) {
        // The bytes must be copied before the handle can be freed below, or the change would be
        // lost.
        sync(*e);
        f->dirty = true;
    }
    // Another thread still holding it keeps it loaded until it lets go.
    e->holders.erase(std::remove(e->holders.begin(), e->holders.end(), std::this_thread::get_id()),
                     e->holders.end());
    if (!e->holders.empty()) {
        set_error(noErr);
        return;
    }
    DisposeHandle(e->loaded);
    e->loaded = nullptr;
    e->serial = 0;
    set_error(noErr);
}

// Hands the handle over to the caller, who must dispose of it from then on. The resource stays in
// the file, and the next get makes a separate handle from its data.
void DetachResource(Handle theResource) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    File* f;
    Entry* e;
    if (!find_handle(s, theResource, &f, &e)) {
        set_error(resNotFound);
        return;
    }
    if (e->changed) {
        sync(*e);
        f->dirty = true;
    }
    // Without this the handle would still count as a resource, and AddResource() would refuse it.
    tvmac::set_resource_flag(e->loaded, false);
    e->loaded = nullptr;
    e->holders.clear();
    e->serial = 0;
    set_error(noErr);
}

// Each output may be null and is then skipped. The name is written as a Pascal string, and its
// length of at most 255 fits a Str255.
void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    File* f;
    Entry* e;
    if (!find_handle(s, theResource, &f, &e)) {
        set_error(resNotFound);
        return;
    }
    if (theID) *theID = e->id;
    if (theType) *theType = e->type;
    if (name) {
        name[0] = UInt8(e->name.size());
        memcpy(name + 1, e->name.data(), e->name.size());
    }
    set_error(noErr);
}

SInt16 GetResAttrs(Handle theResource) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    File* f;
    Entry* e;
    if (!find_handle(s, theResource, &f, &e)) {
        set_error(resNotFound);
        return 0;
    }
    set_error(noErr);
    // The changed bit is worked out from the entry's flag, as `attrs` is not updated when a
    // resource changes.
    return SInt16(e->attrs | (e->changed ? resChanged : 0));
}

// Puts the caller's handle into the current file, which then owns it. The call fails if there is
// no writable current file or if the handle already belongs to a resource; a detached handle is
// accepted.
void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResFileRefNum cur = current_locked(s);
    File* of;
    Entry* oe;
    if (!cur || !IsHandleValid(theData) || tvmac::has_resource_flag(theData) ||
        find_handle(s, theData, &of, &oe)) {
        set_error(addResFailed);
        return;
    }
    File& f = s.files[cur];
    if (!f.writable) {
        set_error(addResFailed);
        return;
    }
    // Ids are unique per type: a new resource replaces an old one.
    Entry* e = find_entry(f, theType, theID);
    if (!e) {
        f.entries.emplace_back();
        e = &f.entries.back();
        e->type = theType;
        e->id = theID;
    } else if (is_loaded(*e)) {
        DisposeHandle(e->loaded);
    }
    e->name = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
    e->attrs = 0;
    e->loaded = theData;
    e->holders.clear();
    e->serial = tvmac::handle_serial(theData);
    e->changed = true;
    tvmac::set_resource_flag(theData, true);
    // Takes the bytes now, so the entry has data to write even if the handle is disposed of before
    // the next flush.
    sync(*e);
    e->changed = true;  // written again at the next update, in case it changes
    f.dirty = true;
    set_error(noErr);
}

// Only marks the entry. The bytes are copied when the file is flushed or the resource is released
// or detached, so edits made after this call and before then are included.
void ChangedResource(Handle theResource) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    File* f;
    Entry* e;
    if (!find_handle(s, theResource, &f, &e)) {
        set_error(resNotFound);
        return;
    }
    if (!f->writable) {
        set_error(wrPermErr);
        return;
    }
    e->changed = true;
    f->dirty = true;
    set_error(noErr);
}

// Takes the entry out of the file but does not free the handle, which passes to the caller as an
// ordinary one.
void RemoveResource(Handle theResource) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    File* f;
    Entry* e;
    if (!find_handle(s, theResource, &f, &e)) {
        set_error(rmvResFailed);
        return;
    }
    if (!f->writable) {
        set_error(rmvResFailed);
        return;
    }
    tvmac::set_resource_flag(theResource, false);
    // Erasing shifts the later entries down, so `e` no longer points to this resource afterwards.
    f->entries.erase(f->entries.begin() + (e - f->entries.data()));
    f->dirty = true;
    set_error(noErr);
}

// Flushes the whole file the resource belongs to, so other pending changes in it are written as
// well.
void WriteResource(Handle theResource) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    File* f;
    Entry* e;
    if (!find_handle(s, theResource, &f, &e)) {
        set_error(resNotFound);
        return;
    }
    set_error(flush_locked(*f));
}

// Writes pending changes without closing the file, so its handles stay loaded and its place in the
// chain is kept.
void UpdateResFile(ResFileRefNum refNum) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(refNum);
    if (it == s.files.end()) {
        set_error(resFNotFound);
        return;
    }
    set_error(flush_locked(it->second));
}

}  // extern "C"
