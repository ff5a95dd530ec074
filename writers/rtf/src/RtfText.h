// Escaped RTF text from the document's script bytes and UTF-16 texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "mac/textencoding.h"
#include "rtf/RtfEscape.h"

namespace rtf {

// Script-to-Unicode converters, made on first use per script and kept for
// the conversion.
class ScriptConverters {
  public:
    ScriptConverters() = default;
    ~ScriptConverters();
    ScriptConverters(const ScriptConverters&) = delete;
    ScriptConverters& operator=(const ScriptConverters&) = delete;

    // Decodes the character at `bytes` (one or two bytes, `n` readable)
    // into UTF-16 units; answers the bytes used (at least 1). A byte the
    // script cannot map gives U+FFFD.
    size_t decode(short script, const unsigned char* bytes, size_t n, std::u16string* out);

  private:
    TextToUnicodeInfo get(short script);
    std::map<short, TextToUnicodeInfo> infos_;
};

// One ASCII byte: braces and backslash as control symbols, a tab as the tab
// word and a space, other control bytes left out.
void append_ascii_escaped(std::string& out, unsigned char c);
// Script bytes as escaped text (see the file's comment).
void append_script_text(std::string& out, ScriptConverters& converters, const unsigned char* bytes, size_t n,
                        short script, bool symbolic);
// UTF-16 text as escaped text.
void append_utf16_text(std::string& out, const std::u16string& text);

}  // namespace rtf
