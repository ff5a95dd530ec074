// One UTF-8 encoder and one decoder for every layer.
//
// The encoder appends a code point to a byte string. Callers handle
// surrogates first; a value above U+10FFFF is the caller's fault and is
// written as U+FFFD.
//
// The decoder takes only well-formed sequences: a stray continuation byte, a
// lead byte C0, C1 or F5..FF, a lead byte whose continuation bytes are
// missing or broken, an overlong form, a surrogate (U+D800..U+DFFF) or a
// value above U+10FFFF is malformed. What stands for a malformed byte is the
// caller's choice; next_utf8 gives U+FFFD and moves on by one byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

inline void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

enum class utf8_status { ok, malformed, truncated };

struct utf8_step {
    utf8_status status = utf8_status::malformed;
    std::size_t length = 0;  // bytes of the sequence (ok only)
    char32_t code = 0;       // its code point (ok only)
};

// Decodes the sequence at text[0] of `length` bytes (length > 0). truncated:
// the bytes there begin a well-formed sequence that the end cuts short.
inline utf8_step decode_utf8(const unsigned char* text, std::size_t length) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return {utf8_status::ok, 1, lead};
    std::size_t need;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4, minimum = 0x10000;
    } else {
        return {};
    }
    char32_t value = lead & (0x7Fu >> need);
    for (std::size_t k = 1; k < need; ++k) {
        if (k >= length) return {utf8_status::truncated, 0, 0};
        if ((text[k] & 0xC0) != 0x80) return {};
        value = (value << 6) | (text[k] & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {utf8_status::ok, need, value};
}

// The length of the well-formed sequence at text[i], its code point in *code;
// 0 when the bytes there are malformed or cut short.
inline std::size_t utf8_sequence(const unsigned char* text, std::size_t length, std::size_t i,
                                 char32_t* code) {
    const utf8_step step = decode_utf8(text + i, length - i);
    if (step.status != utf8_status::ok) return 0;
    *code = step.code;
    return step.length;
}

// The code point at text[i], moving i past it; a malformed byte gives U+FFFD
// and moves i by one.
inline char32_t next_utf8(std::string_view text, std::size_t& i) {
    char32_t code = 0;
    const std::size_t n =
        utf8_sequence(reinterpret_cast<const unsigned char*>(text.data()), text.size(), i, &code);
    i += n ? n : 1;
    return n ? code : 0xFFFD;
}

// UTF-16 code units of a UTF-8 text (surrogate pairs above U+FFFF); a
// malformed byte gives U+FFFD.
inline std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = next_utf8(text, i);
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

// UTF-8 of UTF-16 code units; a lone surrogate gives U+FFFD.
inline std::string utf8_from_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        append_utf8(out, code);
    }
    return out;
}

}  // namespace tv
