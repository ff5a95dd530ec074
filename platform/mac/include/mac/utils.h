// Small helpers: block moves, number formatting, four-character codes,
// clocks and the system-version query.
#pragma once

#include "mac/types.h"

extern "C" {

// Copies `count` bytes from source to target; the ranges may overlap (the
// copy behaves as if made through a temporary). Null with count 0 is fine.
TVMAC_EXPORT void BlockMove(const void* source, void* target, Size count);
TVMAC_EXPORT void BlockMoveData(const void* source, void* target, Size count);

// Writes `value` (all 64 bits) as signed decimal into a length-prefixed
// string; the buffer holds 24 bytes. Answers whether it fitted (always, for
// a 64-bit value).
TVMAC_EXPORT Boolean NumToString(long value, unsigned char* text);
// Writes the low 32 bits of `value` as signed decimal into a NUL-terminated
// string of at most 24 bytes; answers whether it fitted.
TVMAC_EXPORT Boolean NumToCString(long value, char* text);
// Reads a length-prefixed signed decimal (leading '+' or '-'); stops at the
// first byte that is not a digit.
TVMAC_EXPORT void StringToNum(ConstStr255Param text, long* value);

// Bit strings numbered from the most significant bit of the first byte:
// bit n is bit 7 - (n mod 8) of byte n / 8. Negative numbers reach before
// the pointer, as they did on the old platform; callers pass n >= 0.
TVMAC_EXPORT Boolean BitTst(const void* bytePtr, long bitNum);
TVMAC_EXPORT void BitSet(void* bytePtr, long bitNum);
TVMAC_EXPORT void BitClr(void* bytePtr, long bitNum);

// True when the four fields of both rectangles are equal.
TVMAC_EXPORT Boolean EqualRect(const Rect* rect1, const Rect* rect2);

// Four-character codes: 'KVPD' is 0x4B565044.
// The first four bytes of a NUL-terminated text, padded with spaces.
TVMAC_EXPORT OSType tvmac_fourcc(const char* text);
// Writes the four characters and a NUL into text[5].
TVMAC_EXPORT void tvmac_fourcc_string(OSType code, char* text);

// Ticks (1/60 s) since the process started, from a monotonic clock.
TVMAC_EXPORT UInt32 TickCount(void);
struct UnsignedWide {
    UInt32 lo;
    UInt32 hi;
};
// Microseconds since the process started, from a monotonic clock.
TVMAC_EXPORT void Microseconds(UnsignedWide* microTickCount);

// Answers 'sysv' with the system version in BCD (0x1068); any other
// selector gives gestaltUndefSelectorErr (-5551) and *response 0.
TVMAC_EXPORT OSErr Gestalt(OSType selector, SInt32* response);

}  // extern "C"

#ifdef __cplusplus
// Four-character code of a literal: tvmac_fcc("STYL").
constexpr OSType tvmac_fcc(const char (&s)[5]) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}
#endif
