// Script of a classic font id, and a default font name per script.
#include "frame/font_script.h"

#include <cstring>

// Ids below 0x4000, negative ones included, belong to script 0. Above that each script spans 512
// ids: 0x4000 to 0x41FF give 1, 0x4200 gives 2, and 0x7000 gives 12288 / 512 + 1 = 25.
short Emulated_FontToScript(short font_id) {
    if (font_id < 0x4000) return 0;
    return static_cast<short>((font_id - 0x4000) / 512 + 1);
}

void Emulated_GetFontName(short font_id, unsigned char* name) {
    if (name == nullptr) return;
    const char* text;
    switch (Emulated_FontToScript(font_id)) {
        case 1:
            text = "MS Mincho";
            break;
        case 2:
            text = "New MingLiU";
            break;
        case 3:
            text = "Batang";
            break;
        case 25:
            text = "MS Song";
            break;
        default:
            text = "Times New Roman";
            break;
    }
    size_t n = std::strlen(text);
    // Pascal string: length byte first, no terminator. The longest name has 15 characters, so the
    // buffer needs 16 bytes.
    name[0] = static_cast<unsigned char>(n);
    std::memcpy(name + 1, text, n);
}
