// Scripts, text encodings and language codes of fonts, and font names of a
// script turned into UTF-8.
#include <cstring>

#include "mac/memory.h"
#include "mac/textencoding.h"
#include "plugin/fonts.h"

// Turns font numbers into script codes, script codes into language masks and back, and rewrites
// length-prefixed font names as UTF-8. The language lookup by font number and the name conversion
// both build on the number-to-script mapping. Between 16384 and 32255 a script spans 512 numbers,
// so 16384 gives 1 and 28672 gives 25, apart from the exceptions tested first; numbers outside
// that range give 0.
long FontIDToEncoding(uint32_t n) {
    if (n < 16384 || n == k_font_symb || n >= 32256) return 0;
    if (n >= 19968 && n <= 20479) return 0;
    if (n == 30976) return 35;
    return long((n - 16384) / 512) + 1;
}

uint32_t GetLanguageCodeFromEncoding(long encoding) {
    switch (encoding) {
        case 0:
            return k_lang_english;
        case 1:
            return k_lang_japanese;
        case 2:
            return k_lang_trad_chinese;
        case 3:
            return k_lang_korean;
        case 6:
            return k_lang_greek;
        case 7:
            return k_lang_russian;
        case 25:
            return k_lang_simp_chinese;
        case 33:
            return k_lang_symbol;
        default:
            return k_lang_english;
    }
}

// The code is a bit mask, so the order of the tests decides when several bits are set: 2 and 128
// together give 7, not 1.
long GetEndodingFromLanguageCode(uint32_t code) {
    if (code & 1) return 0;
    if (code & 128) return 7;
    if (code & 64) return 6;
    if (code & 2) return 1;
    if (code & 32) return 2;
    if (code & 8) return 25;
    if (code & 4) return 3;
    return 0;
}

int32_t fa_language_of_font_number(uint32_t font_number, int32_t current) {
    if (font_number == k_font_symb || font_number == 8) return 6;
    switch (FontIDToEncoding(font_number)) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 5;
        case 6:
            return 7;
        case 7:
            return 8;
        case 25:
            return 3;
        default:
            // A script without a case, such as 35 from font 30976, keeps the caller's language.
            return current;
    }
}

// Byte 0 holds the length and the result is written in place, so the buffer needs 256 bytes. On
// failure the name stays as it was.
void convert_font_name_in_unicode(unsigned char* name, long code, bool is_encoding) {
    if (!name) return;
    fa_text_convert_rec rec{};
    rec.format = kUnicodeUTF8Format;
    rec.encoding = uint32_t(is_encoding ? code : FontIDToEncoding(uint32_t(code)));
    if (init_script_to_utf8(&rec) != 0) return;
    rec.in_length = name[0];
    rec.input = NewHandle(rec.in_length > 0 ? rec.in_length : 1);
    rec.output = NewHandle(1);
    if (rec.input && rec.output) {
        std::memcpy(*rec.input, name + 1, size_t(rec.in_length));
        if (convert_script_to_UTF8(&rec) == 0) {
            // A name longer than its field is cut at a character boundary.
            long n = rec.out_length > 255 ? 255 : rec.out_length;
            while (n > 0 && n < rec.out_length && ((*rec.output)[n] & 0xC0) == 0x80) --n;
            // With 257 bytes out and a three-byte character at 254, the cut moves from 255 back to
            // 254.
            name[0] = uint8_t(n);
            std::memcpy(name + 1, *rec.output, size_t(n));
        }
    }
    if (rec.input) DisposeHandle(rec.input);
    if (rec.output) DisposeHandle(rec.output);
    dispose_script_to_utf8(&rec);
}
