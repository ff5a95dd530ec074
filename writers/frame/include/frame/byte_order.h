// Width-and-order helpers for the packed little-endian records that cross
// the engine/writer boundary. Every read and write of a record field goes
// through these, so no record is ever accessed through a misaligned pointer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tv {

// Reads a T stored little-endian at p. The caller has checked that
// sizeof(T) bytes are readable at p.
template <class T>
inline T load_le(const void* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::is_integral_v<T> && std::endian::native == std::endian::little) {
        // One load: the compiler leaves the byte loop below a loop, and
        // every field of every record is read through here.
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<T>;
        const auto* b = static_cast<const unsigned char*>(p);
        U v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
        return static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        U bits = load_le<U>(p);
        T v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    } else {
        // Pointers and other 8-byte slots: the build is 64-bit little-endian.
        static_assert(sizeof(T) == 8);
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

// Writes v little-endian at p. The caller has checked that sizeof(T) bytes
// are writable at p.
template <class T>
inline void store_le(void* p, T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::is_integral_v<T> && std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<T>;
        auto* b = static_cast<unsigned char*>(p);
        U u = static_cast<U>(v);
        for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    } else if constexpr (std::is_floating_point_v<T>) {
        using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        U bits;
        std::memcpy(&bits, &v, sizeof bits);
        store_le<U>(p, bits);
    } else {
        static_assert(sizeof(T) == 8);
        std::memcpy(p, &v, sizeof v);
    }
}

inline uint8_t read_u8(const void* p) { return *static_cast<const unsigned char*>(p); }
inline int8_t read_i8(const void* p) { return static_cast<int8_t>(read_u8(p)); }
inline uint16_t read_u16_le(const void* p) { return load_le<uint16_t>(p); }
inline int16_t read_i16_le(const void* p) { return load_le<int16_t>(p); }
inline uint32_t read_u32_le(const void* p) { return load_le<uint32_t>(p); }
inline int32_t read_i32_le(const void* p) { return load_le<int32_t>(p); }
inline uint64_t read_u64_le(const void* p) { return load_le<uint64_t>(p); }
inline int64_t read_i64_le(const void* p) { return load_le<int64_t>(p); }
inline void write_u8(void* p, uint8_t v) { *static_cast<unsigned char*>(p) = v; }
inline void write_u16_le(void* p, uint16_t v) { store_le(p, v); }
inline void write_u32_le(void* p, uint32_t v) { store_le(p, v); }
inline void write_u64_le(void* p, uint64_t v) { store_le(p, v); }

// Big-endian 16-bit values (the print record's rectangles, the Unicode unit
// of a replacement record).
inline int16_t read_i16_be(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}
inline void write_u16_be(void* p, uint16_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}

// A pointer-sized slot (handles, callbacks, pointers) at p.
template <class P>
inline P load_ptr(const void* p) {
    static_assert(sizeof(P) == 8);
    P v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class P>
inline void store_ptr(void* p, P v) {
    static_assert(sizeof(P) == 8);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace tv
