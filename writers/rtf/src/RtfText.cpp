// Text output: script bytes of the document as escaped RTF text. Braces
// and backslashes become control symbols, a tab the tab word; characters
// outside 7-bit ASCII become \u escapes of their Unicode value with "_" as
// the fallback, except in symbolic fonts, whose bytes keep their code
// (\'hh) under the font's symbol character set. Other control bytes are
// never copied.
#include "RtfText.h"

#include "mac/textencoding.h"

namespace rtf {

ScriptConverters::~ScriptConverters() {
    for (auto& [script, info] : infos_)
        if (info != nullptr) DisposeTextToUnicodeInfo(&info);
}

TextToUnicodeInfo ScriptConverters::get(short script) {
    auto it = infos_.find(script);
    if (it != infos_.end()) return it->second;
    TextToUnicodeInfo info = nullptr;
    if (CreateTextToUnicodeInfoByEncoding(static_cast<TextEncoding>(script), &info) != noErr) info = nullptr;
    infos_[script] = info;
    return info;
}

size_t ScriptConverters::decode(short script, const unsigned char* bytes, size_t n, std::u16string* out) {
    out->clear();
    TextToUnicodeInfo info = get(script);
    if (info == nullptr && script != 0) info = get(0);
    if (info == nullptr) {
        out->push_back(u'_');
        return 1;
    }
    UniChar units[8];
    ByteCount read = 0, written = 0;
    OSStatus st = ConvertFromTextToUnicode(info, n, bytes, kUnicodeUseFallbacksMask, 0, nullptr, nullptr,
                                           nullptr, sizeof units, &read, &written, units);
    if ((st != noErr && written == 0) || read == 0) {
        out->push_back(u'\uFFFD');
        return 1;
    }
    out->assign(reinterpret_cast<const char16_t*>(units), written / sizeof(UniChar));
    return read;
}

void append_ascii_escaped(std::string& out, unsigned char c) {
    if (c == '{' || c == '}' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
    } else if (c == '\t') {
        out += "\\tab ";
    } else if (c >= 32 && c < 127) {
        out.push_back(static_cast<char>(c));
    }
    // Every other control byte is left out.
}

void append_script_text(std::string& out, ScriptConverters& converters, const unsigned char* bytes, size_t n,
                        short script, bool symbolic) {
    std::u16string units;
    for (size_t i = 0; i < n;) {
        unsigned char c = bytes[i];
        if (c < 128) {
            append_ascii_escaped(out, c);
            ++i;
            continue;
        }
        if (symbolic) {
            append_hex_byte(out, c);
            ++i;
            continue;
        }
        size_t width = (i + 1 < n && tvmac_IsLeadByte(c, script)) ? 2 : 1;
        size_t used = converters.decode(script, bytes + i, width, &units);
        for (char16_t u : units) append_unicode(out, u);
        i += used > 0 ? used : 1;
    }
}

void append_utf16_text(std::string& out, const std::u16string& text) {
    for (char16_t u : text) {
        if (u < 128)
            append_ascii_escaped(out, static_cast<unsigned char>(u));
        else
            append_unicode(out, u);
    }
}

}  // namespace rtf
