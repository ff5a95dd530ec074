// Text into the records' encodings: script bytes through the platform's
// converters, Mac Roman record strings, UTF-16 strings.
#include <cstring>

#include "feed_internal.h"
#include "mac/utf8.h"

namespace reader {
namespace feed {

script_encoder::~script_encoder() {
    for (auto& [script, conv] : convs_) TECDisposeConverter(conv);
}

// Yields one or two bytes, or an empty string when the character has no such encoding in the
// script. ASCII bypasses both the converter and the cache.
std::string script_encoder::bytes(int script, char32_t c) {
    if (c < 0x80) return std::string(1, char(c));
    // Script fills the high 32 bits and the code point the low: script 1 with U+3042 gives
    // 0x0000000100003042, so scripts never share an entry.
    uint64_t key = (uint64_t(uint32_t(script)) << 32) | c;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    std::string out;
    if (TECObjectRef conv = converter(script)) {
        std::string in;
        tv::append_utf8(in, c);
        UInt8 buf[8];
        ByteCount used = 0, made = 0;
        OSStatus st = TECConvertText(conv, reinterpret_cast<const UInt8*>(in.data()), in.size(), &used, buf,
                                     sizeof buf, &made);
        if (st == noErr && used == in.size() && made >= 1 && made <= 2)
            out.assign(reinterpret_cast<const char*>(buf), made);
    }
    // Failures are cached as empty strings too, so an unencodable character is converted only
    // once.
    cache_[key] = out;
    return out;
}

// Emits exactly one byte per code point: controls become spaces, and anything without a
// single-byte form becomes "?".
std::string script_encoder::roman(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // Advances i past the sequence it decodes; the loop has no other increment.
        const char32_t cp = tv::next_utf8(utf8, i);
        std::string b = cp < 0x20 ? std::string(" ") : bytes(0, cp);
        out += b.size() == 1 ? b : std::string("?");
    }
    return out;
}

TECObjectRef script_encoder::converter(int script) {
    auto it = convs_.find(script);
    if (it != convs_.end()) return it->second;
    TECObjectRef conv = nullptr;
    TextEncoding utf8 = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format);
    if (TECCreateConverter(&conv, utf8, TextEncoding(script)) != noErr) conv = nullptr;
    // A failed creation is stored as null, so it isn't retried and bytes() keeps returning empty
    // for that script.
    convs_[script] = conv;
    return conv;
}

int script_of_font(const std::string& name, const script_counts& n) {
    // Without this, zero counts would pass the ratio test below and be decided by the font's name.
    if (n.total == 0) return smRoman;
    // With 100 characters, 19 East Asian ones fall short (95 < 100) and 20 do not; Thai then needs
    // 34, since 33 * 3 is 99.
    if ((n.kana + n.hangul + n.han) * 5 < n.total) return n.thai * 3 >= n.total ? smThai : smRoman;
    // Kana outranks hangul, and either outranks the name, which is consulted only when han stands
    // alone.
    if (n.kana > 0) return smJapanese;
    if (n.hangul > 0) return smKorean;
    auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
    if (has("Mincho") || has("Gothic") || has("JP") || has("Meiryo")) return smJapanese;
    if (has("Batang") || has("Gulim") || has("Dotum") || has("KR") || has("Malgun")) return smKorean;
    if (has("Ming") || has("TW") || has("HK") || has("Big5") || has("TC")) return smTradChinese;
    return smSimpChinese;
}

std::string script_family(const std::string& family, int script, const font_flags& flags) {
    if (system_has_font_family(family)) return family;
    std::u32string letters;
    if (script == smThai)
        letters = U"\u0E01\u0E32\u0E19\u0E17\u0E35\u0E48";  // a few consonants, vowels, a tone mark
    // Only Thai has sample letters to search with; other scripts keep the requested family even
    // when it isn't installed.
    if (letters.empty()) return family;
    const std::string generic = flags.mono ? "monospace" : flags.serif ? "serif" : "sans-serif";
    const std::string face = system_family_for(generic, letters);
    return face.empty() ? family : face;
}

std::u16string utf16(const std::string& utf8) { return tv::utf16_from_utf8(utf8); }

}  // namespace feed
}  // namespace reader
