/*
 * Gives the office model its memory blocks through one stored host callback. Requests that make,
 * resize or free a block return an error code, while size queries have no way to report one and
 * answer 0. Without a callback nothing can be allocated, and locking does nothing.
 */
#include "officemodel/CWrapper.h"

#include <cstring>

#include "frame/host_memory.h"

// Every call goes through the frame's host wrappers, which check the block
// before they ask the host.

long CWrapper::NewHandle(char*** out, long size) const {
    if (m_callback == nullptr || out == nullptr || size < 0) return tv_err::kBadBlock;
    return cofif_ournewhandle(m_callback, out, size);
}

long CWrapper::SetHandleSize(char** handle, long* size) const {
    // Only the callback and the size are checked here; the handle itself is left to the host
    // wrapper.
    if (m_callback == nullptr || size == nullptr || *size < 0) return tv_err::kBadBlock;
    return cofif_oursethandlesize(m_callback, handle, size);
}

long CWrapper::DisposeHandle(char*** handle) const {
    if (handle == nullptr) return 0;
    // With no host to ask, the caller's handle is just cleared and the call counts as a success.
    if (m_callback == nullptr) {
        *handle = nullptr;
        return 0;
    }
    return cofif_ourdisposehandle(m_callback, handle);
}

long CWrapper::NewPointer(char** out, long size) const {
    if (m_callback == nullptr || out == nullptr || size < 0) return tv_err::kBadBlock;
    return cofif_ournewpointer(m_callback, out, size);
}

long CWrapper::DisposePointer(char* block) const {
    // A null pointer is an error here, unlike the null argument that DisposeHandle accepts.
    if (m_callback == nullptr || block == nullptr) return tv_err::kBadBlock;
    return cofif_ourdisposepointer(m_callback, block);
}

long CWrapper::GetHandleSize(char** handle) const {
    // A failed query and an empty block both read as 0, and a negative size is raised to 0, so
    // callers can use the result as a loop bound or copy length.
    long size = 0;
    if (m_callback != nullptr && handle != nullptr) cofif_ourgethandlesize(m_callback, handle, &size);
    return size < 0 ? 0 : size;
}

long CWrapper::GetPtrSize(char* block) const {
    long size = 0;
    if (m_callback != nullptr && block != nullptr) cofif_ourgetpointersize(m_callback, block, &size);
    return size < 0 ? 0 : size;
}

long CWrapper::GetFileSize(int fork) const {
    long long size = 0;
    if (cofif_ourgeteof(fork, &size) != 0) return 0;
    return static_cast<long>(size);
}

void CWrapper::HLock(char** handle) const {
    if (m_callback != nullptr) cofif_ourhlock(m_callback, handle);
}

void CWrapper::HUnlock(char** handle) const {
    if (m_callback != nullptr) cofif_ourhunlock(m_callback, handle);
}

void CWrapper::MemFill(void* block, long count, char value) {
    // A negative count must stop here, since the cast to size_t would turn it into an enormous
    // length.
    if (block == nullptr || count <= 0) return;
    std::memset(block, value, static_cast<size_t>(count));
}
