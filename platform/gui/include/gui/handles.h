// Tokens for objects that the application carries in 32-bit integer fields
// (the plug-in's core record, window and control references). A token is
// never a truncated address: it is a key into this table, checked on every
// use, typed, and never reused within the process.
//
// Thread-safe: the plug-in's workers may look tokens up.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace gui {

class HandleTable {
  public:
    static HandleTable& Global();

    // The object's token, made on first call; 0 when the table is exhausted
    // or the pointer is null. The type is the one lookups must ask for.
    template <class T>
    int32_t Register(T* p) {
        return RegisterRaw(p, typeid(T));
    }
    // The object, or null for 0, an unknown or released token, or a token of
    // another type.
    template <class T>
    T* Get(int32_t token) const {
        return static_cast<T*>(GetRaw(token, typeid(T)));
    }
    // Forgets the token; later lookups answer null.
    void Release(int32_t token);
    // Forgets every token of the object (its destructor calls this).
    void ReleaseObject(const void* p);
    size_t Size() const;

  private:
    struct Entry {
        void* object;
        std::type_index type;
    };
    int32_t RegisterRaw(void* p, const std::type_info& type);
    void* GetRaw(int32_t token, const std::type_info& type) const;
    mutable std::mutex mutex_;
    std::unordered_map<int32_t, Entry> by_token_;
    std::unordered_map<const void*, int32_t> by_object_;
    int32_t next_ = 1;
};

}  // namespace gui
