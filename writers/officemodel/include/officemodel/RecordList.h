// The record-list pattern every model list follows: a host handle of
// fixed-size records held by value, an unsigned 32-bit count and a CWrapper.
// The handle holds exactly `count` records; each add grows it by one record.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "officemodel/CWrapper.h"

//
// Holding a list needs only a declaration of T: the members that need T's
// size are instantiated where they are called, beside T's definition.
template <class T>
class TRecordList {
  public:
    // Binds the wrapper and empties the list without freeing anything.
    void Initialize(CWrapper wrapper) {
        m_records = nullptr;
        m_count = 0;
        m_wrapper = wrapper;
    }

    // Binds the wrapper only; handle and count stay as they are.
    void BindOnly(CWrapper wrapper) { m_wrapper = wrapper; }

    // Appends a byte copy of *record. On a host error the list is unchanged.
    long Append(const T* record) { return InsertAt(record, m_count); }

    // Grows by one record and stores *record at `position` (moving the
    // records from there up by one), or at the end when position >= count.
    long InsertAt(const T* record, uint32_t position) {
        static_assert(std::is_trivially_copyable_v<T>, "records are moved as bytes");
        if (m_count == UINT32_MAX) return tv_err::kBadBlock;
        T saved;
        std::memcpy(static_cast<void*>(&saved), record, sizeof(T));  // record may point into the handle
        long err;
        if (m_records == nullptr) {
            char** h = nullptr;
            err = m_wrapper.NewHandle(&h, static_cast<long>(sizeof(T)));
            if (err != 0) return err;
            m_records = reinterpret_cast<T**>(h);
        } else {
            long size = static_cast<long>(sizeof(T)) * (static_cast<long>(m_count) + 1);
            err = m_wrapper.SetHandleSize(reinterpret_cast<char**>(m_records), &size);
            if (err != 0) return err;
        }
        char* base = *reinterpret_cast<char**>(m_records);
        if (position < m_count) {
            std::memmove(base + (static_cast<size_t>(position) + 1) * sizeof(T),
                         base + static_cast<size_t>(position) * sizeof(T),
                         (static_cast<size_t>(m_count) - position) * sizeof(T));
        } else {
            position = m_count;
        }
        std::memcpy(base + static_cast<size_t>(position) * sizeof(T), &saved, sizeof(T));
        ++m_count;
        return 0;
    }

    // Record i inside the handle, or null when out of range or empty. Valid
    // until the next add on this list.
    T* At(uint32_t i) const {
        if (m_records == nullptr || *m_records == nullptr || i >= m_count) return nullptr;
        return reinterpret_cast<T*>(*reinterpret_cast<char**>(m_records) +
                                    static_cast<size_t>(i) * sizeof(T));
    }

    T** Handle() const { return m_records; }

    // Adopts a non-null handle; the count is its size in whole records.
    void Adopt(T** handle) {
        if (handle == nullptr) return;
        m_records = handle;
        m_count = static_cast<uint32_t>(m_wrapper.GetHandleSize(reinterpret_cast<char**>(handle)) /
                                        static_cast<long>(sizeof(T)));
    }

    bool IsNil() const { return m_records == nullptr; }
    uint32_t Count() const { return m_count; }
    const CWrapper& Wrapper() const { return m_wrapper; }

    // Frees the records handle (not what the records own); handle null, count 0.
    long FreeHandle() {
        long err = 0;
        if (m_records != nullptr) {
            char** h = reinterpret_cast<char**>(m_records);
            err = m_wrapper.DisposeHandle(&h);
        }
        m_records = nullptr;
        m_count = 0;
        return err;
    }

    // Forgets the handle without freeing it (a copy now owns it).
    void Forget() {
        m_records = nullptr;
        m_count = 0;
    }

    // Shrinks by one record at the end; frees the handle when it was the last.
    long RemoveLast() { return m_count == 0 ? 0 : RemoveFrom(m_count - 1); }

    // Shrinks to the records before `first` (not freeing what the others
    // own); frees the handle when none is left.
    long RemoveFrom(uint32_t first) {
        if (first >= m_count) return 0;
        if (first == 0) return FreeHandle();
        long size = static_cast<long>(sizeof(T)) * static_cast<long>(first);
        long err = m_wrapper.SetHandleSize(reinterpret_cast<char**>(m_records), &size);
        if (err != 0) return err;
        m_count = first;
        return 0;
    }

  private:
    T** m_records = nullptr;
    uint32_t m_count = 0;
    CWrapper m_wrapper;
};
