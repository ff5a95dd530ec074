// Block moves, number formatting, four-character codes, clocks, Gestalt.
#include "mac/utils.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
// Both clocks below count from this one moment, taken while the program's statics are initialised,
// so they give time since start-up and not time of day. A steady clock does not step back when the
// system time is changed.
const Clock::time_point g_start = Clock::now();

}  // namespace

extern "C" {

void BlockMove(const void* source, void* target, Size count) {
    if (count <= 0 || !source || !target) return;
    memmove(target, source, size_t(count));
}

void BlockMoveData(const void* source, void* target, Size count) { BlockMove(source, target, count); }

Boolean NumToString(long value, unsigned char* text) {
    if (!text) return false;
    char buf[32];
    int n = snprintf(buf, sizeof buf, "%ld", value);
    // The limit keeps the result within 24 bytes, length byte included; the longest 64-bit value,
    // -9223372036854775808, takes 20 characters.
    if (n < 0 || n > 23) {
        text[0] = 0;
        return false;
    }
    text[0] = UInt8(n);
    memcpy(text + 1, buf, size_t(n));
    return true;
}

Boolean NumToCString(long value, char* text) {
    if (!text) return false;
    char buf[32];
    // Only the low 32 bits count here, read as signed: 4294967295 comes out as "-1", while
    // NumToString prints a 64-bit long in full.
    int n = snprintf(buf, sizeof buf, "%d", int32_t(uint32_t(uint64_t(value))));
    if (n < 0 || n > 23) {
        text[0] = 0;
        return false;
    }
    memcpy(text, buf, size_t(n) + 1);
    return true;
}

void StringToNum(ConstStr255Param text, long* value) {
    if (!value) return;
    *value = 0;
    if (!text) return;
    // Byte 0 holds the length, so the characters run from 1 to len and no terminator is looked
    // for.
    size_t len = text[0], i = 1;
    bool negative = false;
    if (i <= len && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Unsigned, because overflow of a signed long would be undefined. The loop stops at the first
    // non-digit: "-12a" gives -12.
    unsigned long v = 0;
    for (; i <= len && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + (text[i] - '0');  // wraps like the old call
    *value = negative ? long(0UL - v) : long(v);
}

Boolean BitTst(const void* bytePtr, long bitNum) {
    // Bits are numbered from the top of the first byte: bit 10 is in byte 1, under the mask 0x20.
    const auto* p = static_cast<const UInt8*>(bytePtr) + (bitNum >> 3);
    return (*p >> (7 - (bitNum & 7))) & 1;
}

void BitSet(void* bytePtr, long bitNum) {
    auto* p = static_cast<UInt8*>(bytePtr) + (bitNum >> 3);
    *p = UInt8(*p | (0x80u >> (bitNum & 7)));
}

void BitClr(void* bytePtr, long bitNum) {
    auto* p = static_cast<UInt8*>(bytePtr) + (bitNum >> 3);
    *p = UInt8(*p & ~(0x80u >> (bitNum & 7)));
}

Boolean EqualRect(const Rect* rect1, const Rect* rect2) {
    if (!rect1 || !rect2) return false;
    return rect1->top == rect2->top && rect1->left == rect2->left && rect1->bottom == rect2->bottom &&
           rect1->right == rect2->right;
}

OSType tvmac_fourcc(const char* text) {
    if (!text) return 0;
    OSType code = 0;
    bool ended = false;  // a shorter text is padded with spaces
    for (int i = 0; i < 4; ++i) {
        // Once the end is seen, text is not read again: "ab" gives 0x61622020.
        if (!ended && text[i] == '\0') ended = true;
        code = (code << 8) | (ended ? UInt8(' ') : UInt8(text[i]));
    }
    return code;
}

void tvmac_fourcc_string(OSType code, char* text) {
    if (!text) return;
    for (int i = 0; i < 4; ++i) text[i] = char(UInt8(code >> (24 - 8 * i)));
    // The caller's buffer must hold five bytes.
    text[4] = '\0';
}

UInt32 TickCount(void) {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_start).count();
    // Multiplying before dividing keeps part seconds: 1500000 microseconds give 90 ticks. The cast
    // wraps the count at 2^32.
    return UInt32(uint64_t(elapsed) * 60 / 1000000);
}

void Microseconds(UnsignedWide* microTickCount) {
    if (!microTickCount) return;
    uint64_t us =
        uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_start).count());
    microTickCount->lo = UInt32(us);
    microTickCount->hi = UInt32(us >> 32);
}

OSErr Gestalt(OSType selector, SInt32* response) {
    if (!response) return paramErr;
    *response = 0;
    if (selector == tvmac_fcc("sysv")) {
        *response = 0x1068;
        return noErr;
    }
    return gestaltUndefSelectorErr;
}

}  // extern "C"
