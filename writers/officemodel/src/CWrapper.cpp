#include "officemodel/CWrapper.h"

#include <cstring>

// Each call follows the host contract: the first argument is the variable
// holding (or receiving) the block, the second a 64-bit slot. A missing
// callback or a null block is refused with 8192 without asking the host.

long CWrapper::NewHandle(char*** out, long size) const {
    if (m_callback == nullptr || out == nullptr || size < 0) return tv_err::kBadBlock;
    int64_t slot = size;
    return m_callback(host_sel::kNewHandle, out, &slot);
}

long CWrapper::SetHandleSize(char** handle, long* size) const {
    if (m_callback == nullptr || handle == nullptr || size == nullptr || *size < 0) return tv_err::kBadBlock;
    char** local = handle;
    int64_t slot = *size;
    return m_callback(host_sel::kResizeHandle, &local, &slot);
}

long CWrapper::DisposeHandle(char*** handle) const {
    if (handle == nullptr || *handle == nullptr) return 0;
    char** local = *handle;
    int64_t slot = 0;
    if (m_callback != nullptr) m_callback(host_sel::kDisposeHandle, &local, &slot);
    *handle = nullptr;
    return 0;
}

long CWrapper::NewPointer(char** out, long size) const {
    if (m_callback == nullptr || out == nullptr || size < 0) return tv_err::kBadBlock;
    int64_t slot = size;
    return m_callback(host_sel::kNewPointer, out, &slot);
}

long CWrapper::DisposePointer(char* block) const {
    if (m_callback == nullptr || block == nullptr) return tv_err::kBadBlock;
    int64_t slot = 0;
    return m_callback(host_sel::kDisposePointer, block, &slot);
}

long CWrapper::GetHandleSize(char** handle) const {
    if (m_callback == nullptr || handle == nullptr) return 0;
    char** local = handle;
    int64_t slot = 0;
    if (m_callback(host_sel::kHandleSize, &local, &slot) != 0) return 0;
    return slot < 0 ? 0 : static_cast<long>(slot);
}

long CWrapper::GetPtrSize(char* block) const {
    if (m_callback == nullptr || block == nullptr) return 0;
    char* local = block;
    int64_t slot = 0;
    if (m_callback(host_sel::kPointerSize, &local, &slot) != 0) return 0;
    return slot < 0 ? 0 : static_cast<long>(slot);
}

void CWrapper::HLock(char** handle) const {
    if (m_callback == nullptr || handle == nullptr) return;
    char** local = handle;
    int64_t slot = 0;
    m_callback(host_sel::kLockHandle, &local, &slot);
}

void CWrapper::HUnlock(char** handle) const {
    if (m_callback == nullptr) return;
    char** local = handle;
    int64_t slot = 0;
    m_callback(host_sel::kUnlockHandle, &local, &slot);
}

void CWrapper::MemFill(void* block, long count, char value) {
    if (block == nullptr || count <= 0) return;
    std::memset(block, value, static_cast<size_t>(count));
}
