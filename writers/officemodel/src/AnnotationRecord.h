// Field readers of the engine's 204-byte annotation record.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/byte_order.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CWrapper.h"

namespace annotation_record {
constexpr long kPosition = 0;
constexpr long kCount = 8;
constexpr long kInitialsLength = 16;
constexpr long kInitials = 18;
constexpr long kInitialsMax = 20;
constexpr long kAuthorLength = 38;
constexpr long kAuthor = 40;
constexpr long kAuthorMax = 108;
constexpr long kRect = 148;
constexpr long kPage = 156;
constexpr long kKind = 172;
constexpr long kValue = 180;
constexpr long kExtraData = 196;

inline int64_t Position(const unsigned char* rec) { return tv::read_i64_le(rec + kPosition); }
inline int64_t Count(const unsigned char* rec) { return tv::read_i64_le(rec + kCount); }
inline int64_t Page(const unsigned char* rec) { return tv::read_i64_le(rec + kPage); }
inline int32_t Kind(const unsigned char* rec) { return tv::read_i32_le(rec + kKind); }
inline int64_t Value(const unsigned char* rec) { return tv::read_i64_le(rec + kValue); }
inline void ReadRect(const unsigned char* rec, int16_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = tv::read_i16_le(rec + kRect + 2 * i);
}

// Copies `length` bytes into a new pointer block; lengths outside the
// record's field are clipped to it.
inline long CopyBytes(const CWrapper& w, const unsigned char* from, long length, long max, char** out) {
    *out = nullptr;
    if (length <= 0) return 0;
    if (length > max) length = max;
    char* block = nullptr;
    long err = w.NewPointer(&block, length);
    if (err != 0) return err;
    std::memcpy(block, from, static_cast<size_t>(length));
    *out = block;
    return 0;
}

inline long CopyAuthor(const CWrapper& w, const unsigned char* rec, char** out) {
    return CopyBytes(w, rec + kAuthor, tv::read_i16_le(rec + kAuthorLength), kAuthorMax, out);
}

inline long CopyInitials(const CWrapper& w, const unsigned char* rec, char** out) {
    return CopyBytes(w, rec + kInitials, tv::read_i16_le(rec + kInitialsLength), kInitialsMax, out);
}

// Copies the extra-data handle's bytes; nothing when the record has none.
inline long CopyLinkData(const CWrapper& w, const unsigned char* rec, char** out) {
    *out = nullptr;
    char** extra = tv::load_ptr<char**>(rec + kExtraData);
    if (extra == nullptr) return 0;
    long size = w.GetHandleSize(extra);
    char* block = nullptr;
    long err = w.NewPointer(&block, size);
    if (err != 0) return err;
    if (size > 0) std::memcpy(block, *extra, static_cast<size_t>(size));
    *out = block;
    return 0;
}

// An annotation's fields from its record: its rectangle, value and kind,
// the given text length and anchor, copies of its link data, author and
// initials. What it copied before a failure goes with the annotation's
// disposal.
inline long FillFromRecord(const CWrapper& w, const unsigned char* rec, int64_t length, int64_t anchor,
                           CAnnotation& a) {
    ReadRect(rec, a.m_rect);
    a.m_length = length;
    a.m_anchor = anchor;
    a.m_anchorCount = 0;
    a.m_value = Value(rec);
    a.m_kind = Kind(rec);
    if (long err = CopyLinkData(w, rec, &a.m_linkData); err != 0) return err;
    if (long err = CopyAuthor(w, rec, &a.m_author); err != 0) return err;
    return CopyInitials(w, rec, &a.m_initials);
}
}  // namespace annotation_record
