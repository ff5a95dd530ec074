// Which way a character's script writes: the writers mark paragraphs and
// sections of columns by the direction their text reads.
#pragma once

#include <cstdint>

namespace tv {

// Letters of Hebrew, Arabic and the scripts between them, with their
// presentation forms.
inline bool right_to_left_char(uint32_t u) {
    return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

// Letters written left to right: Latin, Greek, Cyrillic, Armenian and the
// scripts of Asia from Devanagari on; digits and punctuation take no side.
inline bool left_to_right_char(uint32_t u) {
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
           (u >= 0xC0 && u < 0x0590 && u != 0xD7 && u != 0xF7) || (u >= 0x0900 && u < 0x2000) ||
           (u >= 0x3040 && u < 0xFB1D);
}

}  // namespace tv
