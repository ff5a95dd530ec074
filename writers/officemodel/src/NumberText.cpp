/*
 * Turns integers and floating-point values into text, either in a caller's buffer or in a handle
 * that is resized to fit. The integer routines build their characters in a local array first; Put
 * then copies them with a closing NUL, or ToHandle sets the handle's size and fills it. Put
 * answers -1 and writes nothing when text and NUL do not fit, and ToHandle passes on the error of
 * the resize.
 */
#include "officemodel/NumberText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Digits of `magnitude` in `radix`, most significant first, into out (no
// NUL); returns their count. Zero gives no digit.
int Digits(unsigned long magnitude, long radix, char* out) {
    // Large enough for the 64 binary digits of a 64-bit value. Digits come out lowest first and
    // are turned round below: 26 in radix 16 gives A, then 1, and ends as 1A.
    char scratch[72];
    int n = 0;
    while (magnitude != 0) {
        unsigned d = static_cast<unsigned>(magnitude % static_cast<unsigned long>(radix));
        scratch[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
        magnitude /= static_cast<unsigned long>(radix);
    }
    for (int i = 0; i < n; ++i) out[i] = scratch[n - 1 - i];
    return n;
}

// Writes text[0..n) and a NUL when it fits in size bytes.
long Put(const char* text, long n, char* buffer, long size) {
    if (n + 1 > size) return -1;
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
    return 0;
}

// Decimal text of a signed value; "0" for zero.
int Decimal(long value, char* out) {
    int n = 0;
    unsigned long magnitude = static_cast<unsigned long>(value);
    if (value < 0) {
        out[n++] = '-';
        // Negating in unsigned arithmetic also works for the most negative long, whose magnitude
        // does not fit a long.
        magnitude = 0UL - magnitude;
    }
    if (magnitude == 0) {
        out[n++] = '0';
        return n;
    }
    return n + Digits(magnitude, 10, out + n);
}

long ToHandle(const char* text, long n, char** handle, const CWrapper& wrapper, unsigned char digitsOnly) {
    // With digitsOnly the handle's size is the exact character count, 3 for "123"; otherwise it is
    // 4, with the NUL.
    long size = digitsOnly ? n : n + 1;
    long err = wrapper.SetHandleSize(handle, &size);
    if (err != 0) return err;
    std::memcpy(*handle, text, static_cast<size_t>(n));
    if (!digitsOnly) (*handle)[n] = '\0';
    return 0;
}
}  // namespace

long _ltoa_s(long value, char* buffer, long size, long radix) {
    if (buffer == nullptr || radix < 2 || radix > 36) return -1;
    char text[72];
    int n;
    if (radix == 10) {
        n = Decimal(value, text);
    } else {
        // Other radixes show the value's two's-complement bits.
        n = Digits(static_cast<unsigned long>(value), radix, text);
        if (n == 0) text[n++] = '0';
    }
    return Put(text, n, buffer, size);
}

long _ultoa_s(unsigned int value, char* buffer, long size, long radix) {
    if (buffer == nullptr || radix < 2 || radix > 36) return -1;
    char text[40];
    // Digits is called directly here, so 0 gives an empty text, whereas _ltoa_s adds a "0" itself.
    int n = Digits(value, radix, text);
    return Put(text, n, buffer, size);
}

long IntegerToString(long value, char* buffer, long size) {
    if (buffer == nullptr) return -1;
    char text[24];
    int n = Decimal(value, text);
    return Put(text, n, buffer, size);
}

long HexToString(unsigned int value, char* buffer, long size) {
    if (buffer == nullptr) return 0;
    char text[16];
    int n = Digits(value, 16, text);
    return Put(text, n, buffer, size);
}

long HexToString(unsigned int value, char** handle, long size) {
    // Writes into the handle's present block without resizing it, so size must be the room that
    // block has.
    if (handle == nullptr || *handle == nullptr) return 0;
    return HexToString(value, *handle, size);
}

long IntegerToString(long value, char** handle, CWrapper wrapper, unsigned char digitsOnly) {
    if (handle == nullptr) return 0;
    char text[24];
    // Only the low 32 bits count: 4294967297 is written as 1.
    int n = Decimal(static_cast<int32_t>(value), text);
    return ToHandle(text, n, handle, wrapper, digitsOnly);
}

long ULongToString(unsigned int value, char** handle, CWrapper wrapper, unsigned char digitsOnly) {
    if (handle == nullptr) return 0;
    char text[16];
    int n = Digits(value, 10, text);
    return ToHandle(text, n, handle, wrapper, digitsOnly);
}

long DoubleToString(double value, char** handle, CWrapper wrapper) {
    if (handle == nullptr) return 0;
    // %.15G is what gcvt(value, 15) produces: the shorter notation, trailing
    // zeros dropped; gcvt keeps a trailing point, which is dropped below.
    char text[100];
    int n = std::snprintf(text, sizeof text, "%.15g", value);
    if (n < 0) n = 0;
    // snprintf returns the length the whole text would need, which may exceed what it stored.
    if (n >= static_cast<int>(sizeof text)) n = sizeof text - 1;
    if (n > 0 && text[n - 1] == '.') --n;
    return ToHandle(text, n, handle, wrapper, 1);
}

long FloatToString(float value, char** handle, CWrapper wrapper) {
    return DoubleToString(static_cast<double>(value), handle, wrapper);
}
