// The one object through which every model class reaches the host's memory
// services. Copied by value into every list and record: copying copies the
// callback, nothing else.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/host_selectors.h"

class CWrapper {
  public:
    using Callback = long (*)(long, void*, void*);

    CWrapper() = default;
    explicit CWrapper(Callback callback) : m_callback(callback) {}

    // Binds the host callback (0 forgets it).
    void SetCallback(Callback callback) { m_callback = callback; }
    Callback GetCallback() const { return m_callback; }

    // New handle of `size` zero-filled bytes into *out; 0, 8192 or the host's code.
    long NewHandle(char*** out, long size) const;
    // Resizes `handle` to *size bytes; 8192 for a null or unknown handle.
    long SetHandleSize(char** handle, long* size) const;
    // Frees the handle in *handle when there is one; always 0, *handle becomes null.
    long DisposeHandle(char*** handle) const;
    // New pointer block into *out; 0, 8192 or the host's code.
    long NewPointer(char** out, long size) const;
    // Frees a pointer block; 0 or the host's code (8192 for null/unknown).
    long DisposePointer(char* block) const;
    // Size in bytes, 0 when the handle/pointer is not valid.
    long GetHandleSize(char** handle) const;
    long GetPtrSize(char* block) const;
    // Size of an open fork, 0 when it cannot be had.
    long GetFileSize(int fork) const;
    // Lock and unlock: locked blocks do not move.
    void HLock(char** handle) const;
    void HUnlock(char** handle) const;
    static void MemFill(void* block, long count, char value);
    void DisposeWrapper() { m_callback = nullptr; }

  private:
    Callback m_callback = nullptr;
};
static_assert(sizeof(CWrapper) == 8);
static_assert(std::is_trivially_copyable_v<CWrapper>);
