// Checked building of part names in fixed buffers (the 255- and 260-byte
// name buffers of the format writers): a name that does not fit is an error
// code, never an overflow, and the buffer then holds the empty text.
#pragma once

#include <cstdint>

namespace ooxml_names {

// The error of a name that does not fit (bdNamErr).
constexpr long kNameTooLong = -37;

// Appends the NUL-terminated piece to the NUL-terminated text in buffer.
// 0, or kNameTooLong when the result and its NUL need more than capacity
// bytes (or the buffer holds no NUL within capacity).
long Append(char* buffer, long capacity, const char* piece);
// Writes head, the number in decimal and tail into buffer ("image" 3
// ".png" gives "image3.png"). 0 or kNameTooLong.
long Numbered(char* buffer, long capacity, const char* head, int64_t number, const char* tail);

}  // namespace ooxml_names
