// Forks: reference numbers mapped to file descriptors, each with its own mark.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "internal.h"
#include "mac/files.h"

namespace {

// Serves classic fork calls on ordinary files, with one table from reference number to open file.
// FSOpenFork publishes an entry, later calls find it through find_fork and lock that entry, and
// FSCloseFork removes it. Calls that take a positioning mode turn it into an absolute offset with
// resolve and use pread, pwrite or ftruncate, so the descriptor's own offset plays no part and the
// mark is kept here. An optional watch hears of opens, writes, resizes and closes of writable
// forks.
struct Fork {
    std::mutex mutex;  // guards the mark and orders calls on one fork
    int fd = -1;
    uint64_t id = 0;
    // Fixed, like id, before the fork enters the table, so both are read without the fork's mutex.
    bool writable = false;
    SInt64 mark = 0;
    // The watch in force when the fork was opened, kept until close even if another is installed;
    // null when nobody follows this fork.
    const tvmac_fork_watch* watch = nullptr;
    void* token = nullptr;  // the watch's
};

std::atomic<const tvmac_fork_watch*> g_watch{nullptr};

struct ForkTable {
    std::shared_mutex mutex;  // shared for look-ups: every read and write looks its fork up
    std::map<FSIORefNum, std::shared_ptr<Fork>> forks;
    FSIORefNum next = 1;
};

// Allocated once and never destroyed, so fork calls made from static destructors at exit still
// find a table.
ForkTable& forks() {
    static ForkTable* t = new ForkTable;
    return *t;
}

// The returned shared_ptr keeps the Fork alive if another thread closes it meanwhile. The table
// lock ends here, before the caller takes the fork's own mutex, so slow I/O on one fork does not
// hold up the table.
std::shared_ptr<Fork> find_fork(FSIORefNum ref) {
    ForkTable& t = forks();
    std::shared_lock<std::shared_mutex> lock(t.mutex);
    auto it = t.forks.find(ref);
    return it == t.forks.end() ? nullptr : it->second;
}

bool fork_size(const Fork& f, SInt64* size) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return false;
    *size = st.st_size;
    return true;
}

// Start position of a call from its positioning mode; false on overflow.
bool resolve(const Fork& f, UInt16 mode, SInt64 offset, SInt64* pos, OSErr* err) {
    SInt64 base = 0;
    // Only the low two bits choose the base; higher bits of the mode are ignored.
    switch (mode & 3) {
        case fsAtMark:
            *pos = f.mark;
            return true;
        case fsFromStart:
            base = 0;
            break;
        case fsFromMark:
            base = f.mark;
            break;
        case fsFromLEOF:
            if (!fork_size(f, &base)) return *err = ioErr, false;
            break;
    }
    // Only overflow is refused here. A negative sum passes, as with mark 10 and offset -30 giving
    // -20, and each caller must reject it.
    if (__builtin_add_overflow(base, offset, pos)) return *err = posErr, false;
    return true;
}

// A zero length or a null name alone is enough to mean the data fork, the only one supported.
bool data_fork_name(UniCharCount length, const UniChar* name) { return length == 0 || !name; }

}  // namespace

extern "C" {

// Creates nothing: the data fork exists whenever the file does, so success means the path is a
// regular file.
OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName) {
    std::string path;
    if (!tvmac::ref_path(ref, &path)) return paramErr;
    if (!data_fork_name(forkNameLength, forkName)) return errFSBadForkName;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return tvmac::errno_to_oserr(errno);
    return S_ISREG(st.st_mode) ? noErr : notAFileErr;
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
                 FSIORefNum* forkRefNum) {
    uint64_t id = 0;
    std::string path;
    if (!forkRefNum || !tvmac::ref_id(ref, &id) || !tvmac::id_path(id, &path)) return paramErr;
    if (!data_fork_name(forkNameLength, forkName)) return errFSForkNotFound;
    // fsCurPerm gives a read-only fork; every value other than these two asks for read and write.
    bool writable = permissions != fsCurPerm && permissions != fsRdPerm;
    int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return tvmac::errno_to_oserr(errno);
    struct stat st;
    // Tests the opened descriptor, not the path, so the answer holds for the very file that will
    // be used.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return notAFileErr;
    }
    auto f = std::make_shared<Fork>();
    f->fd = fd;
    f->id = id;
    f->writable = writable;
    if (const tvmac_fork_watch* w = g_watch.load(std::memory_order_acquire); w && writable) {
        f->token = w->opened(path.c_str(), fd);
        // A null token means the watch declined this file, and it gets no further calls about it.
        if (f->token) f->watch = w;
    }
    ForkTable& t = forks();
    std::lock_guard<std::shared_mutex> lock(t.mutex);
    // Reference numbers stay positive and are not reused while open.
    for (int tries = 0; t.forks.count(t.next) != 0; ++tries) {
        if (tries > 1 << 20) {
            if (f->watch) f->watch->closed(f->token);
            close(fd);
            return tmfoErr;
        }
        t.next = t.next == INT32_MAX ? 1 : t.next + 1;
    }
    FSIORefNum num = t.next;
    // Moves past the number just given, so a closed number does not return until the counter has
    // wrapped from INT32_MAX to 1.
    t.next = t.next == INT32_MAX ? 1 : t.next + 1;
    t.forks[num] = f;
    *forkRefNum = num;
    return noErr;
}

OSErr FSCloseFork(FSIORefNum forkRefNum) {
    std::shared_ptr<Fork> f;
    {
        ForkTable& t = forks();
        std::lock_guard<std::shared_mutex> lock(t.mutex);
        auto it = t.forks.find(forkRefNum);
        if (it == t.forks.end()) return rfNumErr;
        f = it->second;
        // Erasing under the exclusive lock lets only one of two racing closes succeed; the other
        // gets rfNumErr.
        t.forks.erase(it);
    }
    // Waits for a call already running on this fork, so its descriptor is not closed in the middle
    // of a transfer.
    std::lock_guard<std::mutex> lock(f->mutex);
    if (f->watch) f->watch->closed(f->token);
    f->watch = nullptr;
    int rc = close(f->fd);
    // A call that found the fork before the erase may lock it after this. With -1 its system calls
    // fail instead of reaching an unrelated file that was given the same descriptor number.
    f->fd = -1;
    return rc == 0 ? noErr : ioErr;
}

OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount) {
    if (actualCount) *actualCount = 0;
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    if (!buffer && requestCount > 0) return paramErr;
    std::lock_guard<std::mutex> lock(f->mutex);
    SInt64 pos = 0;
    OSErr err = noErr;
    if (!resolve(*f, positionMode, positionOffset, &pos, &err)) return err;
    if (pos < 0) return posErr;
    SInt64 size = 0;
    if (!fork_size(*f, &size)) return ioErr;
    if (pos > size) {  // as positioning past the end does: the mark stops there
        f->mark = size;
        return eofErr;
    }
    ByteCount done = 0;
    while (done < requestCount) {
        ssize_t n =
            pread(f->fd, static_cast<char*>(buffer) + done, requestCount - done, off_t(pos + SInt64(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = ioErr;
            break;
        }
        // With size 100, position 90 and a request of 20, the first pread gives 10 and the next 0:
        // the result is eofErr, 10 bytes and mark 100.
        if (n == 0) {
            err = eofErr;
            break;
        }
        done += ByteCount(n);
    }
    f->mark = pos + SInt64(done);
    if (actualCount) *actualCount = done;
    return err;
}

OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount) {
    if (actualCount) *actualCount = 0;
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    if (!buffer && requestCount > 0) return paramErr;
    if (!f->writable) return wrPermErr;
    std::lock_guard<std::mutex> lock(f->mutex);
    SInt64 pos = 0;
    OSErr err = noErr;
    if (!resolve(*f, positionMode, positionOffset, &pos, &err)) return err;
    if (pos < 0) return posErr;
    // No check against the size: writing past the end extends the file, and the gap reads as
    // zeros.
    ByteCount done = 0;
    while (done < requestCount) {
        ssize_t n = pwrite(f->fd, static_cast<const char*>(buffer) + done, requestCount - done,
                           off_t(pos + SInt64(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno == ENOSPC || errno == EDQUOT ? dskFulErr : ioErr;
            break;
        }
        done += ByteCount(n);
    }
    f->mark = pos + SInt64(done);
    // Runs after a failed write too, with the count that did land. The fork's mutex is held, so
    // the callback must not call back into this fork.
    if (f->watch) f->watch->wrote(f->token, pos, done);
    if (actualCount) *actualCount = done;
    return err;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize) {
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    if (!forkSize) return paramErr;
    std::lock_guard<std::mutex> lock(f->mutex);
    return fork_size(*f, forkSize) ? noErr : ioErr;
}

OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    if (!f->writable) return wrPermErr;
    std::lock_guard<std::mutex> lock(f->mutex);
    SInt64 size = 0;
    OSErr err = noErr;
    if (!resolve(*f, positionMode, positionOffset, &size, &err)) return err;
    if (size < 0) return posErr;
    const int rc = ftruncate(f->fd, off_t(size));
    // Saved before the watch runs, since the callback may change errno.
    const int e = errno;
    // Even a failed truncation may have changed the file.
    if (f->watch) f->watch->resized(f->token, size);
    if (rc != 0) return e == EFBIG ? OSErr(posErr) : tvmac::errno_to_oserr(e);
    // Shrinking pulls the mark back to the new end; growing leaves it alone.
    if (f->mark > size) f->mark = size;
    return noErr;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position) {
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    if (!position) return paramErr;
    std::lock_guard<std::mutex> lock(f->mutex);
    *position = f->mark;
    return noErr;
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    std::lock_guard<std::mutex> lock(f->mutex);
    SInt64 pos = 0, size = 0;
    OSErr err = noErr;
    if (!resolve(*f, positionMode, positionOffset, &pos, &err)) return err;
    if (pos < 0) return posErr;
    if (!fork_size(*f, &size)) return ioErr;
    // With size 100 and mark 80, moving 30 from the mark gives 110: the mark stops at 100 with
    // eofErr. Exactly 100 is allowed.
    if (pos > size) {
        f->mark = size;
        return eofErr;
    }
    f->mark = pos;
    return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum) {
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    std::lock_guard<std::mutex> lock(f->mutex);
    // EINVAL means the file does not support syncing, which counts as success.
    return fsync(f->fd) == 0 || errno == EINVAL ? noErr : ioErr;
}

OSErr tvmac_ForkGetRef(FSIORefNum forkRefNum, FSRef* ref) {
    auto f = find_fork(forkRefNum);
    if (!f) return rfNumErr;
    if (!ref) return paramErr;
    tvmac::make_ref(f->id, ref);
    return noErr;
}

// Affects later opens only. The release store pairs with the acquire load in FSOpenFork, so the
// watch's fields must be filled in first, and it must outlive the forks opened under it.
void tvmac_watch_forks(const tvmac_fork_watch* watch) { g_watch.store(watch, std::memory_order_release); }

long tvmac_open_fork_count(void) {
    ForkTable& t = forks();
    std::shared_lock<std::shared_mutex> lock(t.mutex);
    return long(t.forks.size());
}

}  // extern "C"
