// Script text to Unicode: an area's 8-bit script text, run by run in the
// encoding of each run's font script, with the area's Unicode replacement
// records merged in, converted through the host's converters into UTF-16 or
// UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/cofif.h"

#pragma pack(push, 1)
// Converter record of the UTF-16 sub-formats, shared with the host
// (selectors 41, 42, 43).
struct unicode_iorec {
    int64_t mode;          // 0: 1
    int64_t script;        // 8
    int64_t input_length;  // 16
    int64_t host24;        // 24
    char** input;          // 32
    char** output;         // 40: UTF-16 little-endian, the host's block
    int64_t host48[3];     // 48
    int64_t consumed;      // 72: input bytes the last conversion took
};
static_assert(sizeof(unicode_iorec) == 80);
static_assert(offsetof(unicode_iorec, input) == 32);
static_assert(offsetof(unicode_iorec, output) == 40);
static_assert(offsetof(unicode_iorec, consumed) == 72);

// Converter record of the UTF-8 sub-formats (selectors 60, 73, 62).
struct utf_iorec {
    void* converter;        // 0: the host's
    int64_t kind;           // 8: 2
    int64_t script;         // 16
    int64_t input_length;   // 24
    int64_t output_length;  // 32: set by the host
    char** input;           // 40
    char** output;          // 48: the writer's block, filled by the host
};
static_assert(sizeof(utf_iorec) == 56);
static_assert(offsetof(utf_iorec, input) == 40);
static_assert(offsetof(utf_iorec, output) == 48);
#pragma pack(pop)

constexpr int kConverterCount = 11;

// Converter number of a script code: the table's order, 0 for any other.
short select_converter(short script);
// Script code of a run's font id by the classic font-number ranges.
short font_to_script(short font_id);
// The script handed to the byte classification: the code itself for 1 to
// 7, 25 and 29, else 0.
short getscript(long script);

// Make all ten converters in table order; stop at the first failure and
// return its code.
long create_unicode_converters(host_sel::callback_t callback, unicode_iorec* converters);
long create_macutf8_converters(host_sel::callback_t callback, utf_iorec* converters);
// Release all ten (also those never made).
void dispose_unicode_converters(host_sel::callback_t callback, unicode_iorec* converters);
void dispose_macutf8_converters(host_sel::callback_t callback, utf_iorec* converters);

// Converts one piece with one UTF-16 converter (the unicode_iorec named by
// `converter`) and appends the little-endian output to `result`. Bytes the
// host reports as malformed or cut become "_" (two for a double-byte
// character) and the conversion goes on after them. Returns 0; the host's
// code when it answers something else (the rest of the piece is then
// dropped); or the code of a failed growth.
long script_to_unicode(host_sel::callback_t callback, long* converter, char** result, char** piece,
                       unsigned int file_type);

// Replaces the contents of `text` by its conversion for `file_type` (one of
// the four Unicode sub-formats). `styles` are the runs of that text and
// `area` its area (for the Unicode data). 0 or an error code; on a failure
// to make the converters the text is left empty. A piece that could not be
// converted or kept is reported (the first such code) after the rest of the
// text has been converted into `text`.
long convert_to_unicode(host_sel::callback_t callback, char** text, unsigned int file_type, c_style** styles,
                        c_area* area);
