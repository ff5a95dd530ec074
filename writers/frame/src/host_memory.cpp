// Host memory, handle and file wrappers over the host callback and the
// platform's heap checks and fork calls.
#include "frame/host_memory.h"

#include <cstring>

#include "mac/mac.h"

namespace {

// Wrappers that test this refuse to run without a host callback; they do not fall back to the
// platform's own allocator.
bool heap_ok(host_sel::callback_t callback) { return callback != nullptr && IsHeapValid(); }

bool handle_ok(char** handle) { return handle != nullptr && IsHandleValid(handle); }

bool pointer_ok(char* block) { return block != nullptr && IsPointerValid(block); }

}  // namespace

long cofif_ournewpointer(host_sel::callback_t callback, char** out, long size) {
    if (!heap_ok(callback) || out == nullptr) return tv_err::kBadBlock;
    // The host gets the address of a local copy, so whatever it writes there does not reach the
    // caller's size.
    long slot = size;
    return callback(host_sel::kNewPointer, out, &slot);
}

long cofif_ournewhandle(host_sel::callback_t callback, char*** out, long size) {
    if (!heap_ok(callback) || out == nullptr) return tv_err::kBadBlock;
    long slot = size;
    return callback(host_sel::kNewHandle, out, &slot);
}

// Both arguments are passed on by address, so the host can store a moved block's new address in
// *block. Copies of the old pointer held elsewhere must be refreshed by the caller.
long cofif_oursetpointersize(host_sel::callback_t callback, char** block, long* size) {
    if (!heap_ok(callback) || block == nullptr || !pointer_ok(*block) || size == nullptr)
        return tv_err::kBadBlock;
    return callback(host_sel::kResizePointer, block, size);
}

long cofif_oursethandlesize(host_sel::callback_t callback, char** handle, long* size) {
    if (!heap_ok(callback) || !handle_ok(handle) || size == nullptr) return tv_err::kBadBlock;
    // The host is given the address of a local copy, so the caller's handle variable is not
    // changed by a resize.
    char** local = handle;
    return callback(host_sel::kResizeHandle, &local, size);
}

// Frees the handle and nulls the caller's variable, which makes a second call on the same variable
// harmless. Other copies of the handle are not touched. The result is 0 in all cases, so it cannot
// be used to learn whether the host agreed.
long cofif_ourdisposehandle(host_sel::callback_t callback, char*** handle) {
    if (handle == nullptr || *handle == nullptr) return 0;
    if (callback != nullptr) {
        (void)IsHeapValid();
        char** local = *handle;
        long slot = 0;
        callback(host_sel::kDisposeHandle, &local, &slot);
    } else if (IsHandleValid(*handle)) {
        DisposeHandle(*handle);
    }
    *handle = nullptr;
    return 0;
}

// A null callback is an error here, unlike in cofif_ourdisposehandle, so callers that may have
// none must free the block another way, as delete_block does.
long cofif_ourdisposepointer(host_sel::callback_t callback, char* block) {
    if (!heap_ok(callback)) return tv_err::kBadBlock;
    long slot = 0;
    return callback(host_sel::kDisposePointer, block, &slot);
}

void cofif_ourhlock(host_sel::callback_t callback, char** handle) {
    if (callback == nullptr || !handle_ok(handle)) return;
    char** local = handle;
    long slot = 0;
    callback(host_sel::kLockHandle, &local, &slot);
}

void cofif_ourhunlock(host_sel::callback_t callback, char** handle) {
    if (callback == nullptr) return;
    (void)IsHeapValid();
    char** local = handle;
    long slot = 0;
    callback(host_sel::kUnlockHandle, &local, &slot);
}

// A result of 0 can mean an empty handle, a bad one, a missing callback or a host error; callers
// cannot tell these apart.
void cofif_ourgethandlesize(host_sel::callback_t callback, char** handle, long* size) {
    if (size == nullptr) return;
    *size = 0;
    if (callback == nullptr || !handle_ok(handle)) return;
    char** local = handle;
    long slot = 0;
    if (callback(host_sel::kHandleSize, &local, &slot) == 0) *size = slot;
}

void cofif_ourgetpointersize(host_sel::callback_t callback, char* block, long* size) {
    if (size == nullptr) return;
    *size = 0;
    if (callback == nullptr || !pointer_ok(block)) return;
    char* local = block;
    long slot = 0;
    if (callback(host_sel::kPointerSize, &local, &slot) == 0) *size = slot;
}

// The _scalable forms ignore their last argument and behave exactly like the plain wrappers.
long cofif_ournewhandle_scalable(host_sel::callback_t callback, char*** out, long size, unsigned char) {
    return cofif_ournewhandle(callback, out, size);
}
long cofif_oursethandlesize_scalable(host_sel::callback_t callback, char** handle, long* size,
                                     unsigned char) {
    return cofif_oursethandlesize(callback, handle, size);
}
void cofif_ourgethandlesize_scalable(host_sel::callback_t callback, char** handle, long* size,
                                     unsigned char) {
    cofif_ourgethandlesize(callback, handle, size);
}
long cofif_ourdisposehandle_scalable(host_sel::callback_t callback, char*** handle, unsigned char) {
    return cofif_ourdisposehandle(callback, handle);
}
void cofif_ourhlock_scalable(host_sel::callback_t callback, char** handle, unsigned char) {
    cofif_ourhlock(callback, handle);
}
void cofif_ourhunlock_scalable(host_sel::callback_t callback, char** handle, unsigned char) {
    cofif_ourhunlock(callback, handle);
}

// Allocates a handle and delivers it through out, not through the return value. Returning null
// from a noexcept operator new makes the new expression skip the constructor, so the block holds
// no constructed object.
void* operator new(std::size_t size, host_sel::callback_t callback, char*** out) noexcept {
    if (heap_ok(callback) && out != nullptr) {
        long slot = static_cast<long>(size);
        // The host's result is dropped, so a caller should set *out to null beforehand and test it
        // afterwards.
        callback(host_sel::kNewHandle, out, &slot);
    }
    return nullptr;
}

void* operator new[](std::size_t size, host_sel::callback_t callback, char*** out) noexcept {
    return operator new(size, callback, out);
}

// Platform errors are folded into kForkFailed, and on failure the caller's variable keeps its old
// value. A null size just tests the call.
long cofif_ourgeteof(int fork, long long* size) {
    SInt64 value = 0;
    if (FSGetForkSize(fork, &value) != noErr) return tv_err::kForkFailed;
    if (size) *size = value;
    return 0;
}

long cofif_ourgetfpos(int fork, long long* position) {
    SInt64 value = 0;
    if (FSGetForkPosition(fork, &value) != noErr) return tv_err::kForkFailed;
    if (position) *position = value;
    return 0;
}

long cofif_ourseteof(int fork, long size) {
    return FSSetForkSize(fork, fsFromStart, size) == noErr ? 0 : tv_err::kForkFailed;
}

// The meaning of offset depends on mode, which is handed to the platform as its positioning mode,
// for example from the start of the fork or from the current mark.
long cofif_oursetfileptr(long offset, short mode, int fork) {
    return FSSetForkPosition(fork, static_cast<UInt16>(mode), offset) == noErr ? 0 : tv_err::kForkFailed;
}

// Moves relative to the current mark, so a negative count goes back.
long cofif_skipbytes(long count, int fork) {
    return FSSetForkPosition(fork, fsFromMark, count) == noErr ? 0 : tv_err::kForkFailed;
}

// On entry length holds the bytes to write, on return the bytes written, also after an error. If
// 100 are asked for and the volume fills after 60, length becomes 60 and the platform's error is
// returned, not kForkFailed.
long cofif_ourwrite(const void* data, long* length, int fork) {
    if (length == nullptr) return paramErr;
    if (*length < 0 || (data == nullptr && *length > 0)) {
        *length = 0;
        return paramErr;
    }
    ByteCount done = 0;
    OSErr err = FSWriteFork(fork, fsAtMark, 0, static_cast<ByteCount>(*length), data, &done);
    *length = static_cast<long>(done);
    return static_cast<long>(err);
}

long cofif_ourread(char* data, long* length, int fork) {
    (void)IsHeapValid();
    if (length == nullptr) return paramErr;
    // A negative length would become a huge unsigned count in the cast below, so it is refused and
    // reported as 0 bytes.
    if (*length < 0 || (data == nullptr && *length > 0)) {
        *length = 0;
        return paramErr;
    }
    ByteCount done = 0;
    // A read that meets the end of the fork returns the platform's end-of-file error together with
    // the bytes it did get, so callers should look at length as well as the result.
    OSErr err = FSReadFork(fork, fsAtMark, 0, static_cast<ByteCount>(*length), data, &done);
    *length = static_cast<long>(done);
    return static_cast<long>(err);
}

void ourmem_clear(void* block, long count) {
    // Negative counts must stop here, because the cast to size_t would turn them into enormous
    // sizes.
    if (block == nullptr || count <= 0) return;
    std::memset(block, 0, static_cast<size_t>(count));
}
