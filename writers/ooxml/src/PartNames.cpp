/*
 * Builds part names in fixed buffers; an overflow empties the buffer, so a truncated name is not
 * left behind.
 */
#include "ooxml/PartNames.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace ooxml_names {

long Append(char* buffer, long capacity, const char* piece) {
    if (!buffer || capacity <= 0) return kNameTooLong;
    const size_t used = strnlen(buffer, static_cast<size_t>(capacity));
    // No terminator within capacity means the buffer holds no valid string to extend.
    if (used == static_cast<size_t>(capacity)) {
        buffer[0] = '\0';
        return kNameTooLong;
    }
    if (!piece) return 0;
    const size_t add = std::strlen(piece);
    // The 1 is the terminator: "ab" plus "cde" needs capacity 6.
    if (used + add + 1 > static_cast<size_t>(capacity)) {
        buffer[0] = '\0';
        return kNameTooLong;
    }
    std::memcpy(buffer + used, piece, add + 1);
    return 0;
}

long Numbered(char* buffer, long capacity, const char* head, int64_t number, const char* tail) {
    if (!buffer || capacity <= 0) return kNameTooLong;
    buffer[0] = '\0';
    // The longest int64_t takes 20 characters with its sign.
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%" PRId64, number);
    long err = Append(buffer, capacity, head);
    if (err == 0) err = Append(buffer, capacity, digits);
    if (err == 0) err = Append(buffer, capacity, tail);
    return err;
}

}  // namespace ooxml_names
