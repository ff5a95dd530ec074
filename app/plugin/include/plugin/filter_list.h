// Filter lists: one entry per (translator, file type) of the engine's answer
// to the translator query, kept in a relocatable handle and ordered the same
// way by every client and the conversion server, so that a writer index
// names the same writer on both sides of a connection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/records.h"

#pragma pack(push, 1)
struct fa_filters_record {
    unsigned char name[64];  // 0: length-prefixed, at most 63 characters
    uint32_t file_type;      // 64
    uint32_t creator;        // 68
    uint8_t further[8];      // 72: the file type's further bytes
    char extension[4];       // 80: padded with '0'
    uint8_t pad84[4];        // 84
    uint8_t piece[20];       // 88: the answer block's piece; words 88 and 92 go to the engine
    int16_t translator;      // 108
    uint8_t pad110[2];       // 110
};
#pragma pack(pop)
static_assert(sizeof(fa_filters_record) == 112);
static_assert(offsetof(fa_filters_record, file_type) == 64);
static_assert(offsetof(fa_filters_record, creator) == 68);
static_assert(offsetof(fa_filters_record, further) == 72);
static_assert(offsetof(fa_filters_record, extension) == 80);
static_assert(offsetof(fa_filters_record, piece) == 88);
static_assert(offsetof(fa_filters_record, translator) == 108);

// List types.
enum : short {
    k_filters_graphics_readers = 0,
    k_filters_image_writers = 1,
    k_filters_document_readers = 2,
    k_filters_document_writers = 3,
};

// Appends one entry per file type of every translator of the answer (the
// engine's record after the translator query) to *list, making the handle
// when *list is null. An entry whose memory cannot be had is skipped; a
// malformed answer (null block, absurd counts) adds nothing. Returns 0.
// The caller owns the handle (DisposeHandle).
long fa_build_filter_list(fa_filters_record*** list, const nuvik_query_rec* answer, short kind);

// Orders the list in place: for document writers the "Microsoft Excel",
// "HTML", "Microsoft PPT" and "OmniGraffle" groups go to the end in that
// order; the front part is sorted by name without regard to case. Returns 0.
long fa_sort_filter_lists(fa_filters_record*** list, short kind);

// Number of entries (0 for a null or invalid handle).
long fa_filter_count(fa_filters_record** list);

// Index of the last entry whose name begins with prefix, 0 when none does.
long fa_last_filter_with_prefix(fa_filters_record** list, const char* prefix);

// The entry at index, or null outside the list. Borrowed until the list changes.
const fa_filters_record* fa_filter_at(fa_filters_record** list, long index);

// True when the length-prefixed name begins with prefix (bytes compared
// exactly; a shorter name never matches).
bool fa_name_has_prefix(const unsigned char* name, const char* prefix);
