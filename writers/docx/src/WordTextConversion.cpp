// Model text of one style run to the UTF-8 text of a w:t element.
#include <cstring>
#include <string>

#include "WordTextInternal.h"
#include "docx/WordText.h"
#include "frame/font_script.h"
#include "mac/textencoding.h"
#include "mac/utf8.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "ooxml/XMLEscape.h"

namespace word_text {

bool IsMarkup(uint32_t c) { return c == '&' || c == '<' || c == '>'; }

void AddXMLEntity(std::string& out, uint32_t codePoint) {
    char reference[16];
    std::size_t n = xmlescape::CharacterReference(codePoint, reference);
    out.append(reference, n);
}

long HandleFromString(CWrapper wrapper, const std::string& text, char** handle) {
    long size = static_cast<long>(text.size());
    long err = wrapper.SetHandleSize(handle, &size);
    if (err != 0) return err;
    if (size > 0) std::memcpy(*handle, text.data(), text.size());
    return 0;
}

// Script bytes (or UTF-16 units) converted to UTF-8 through a copy of the
// document's conversions.
long ConvertBytes(CWrapper wrapper, CTextConversions conversions, const std::string& source, bool unicode,
                  short fontId, std::string& out) {
    if (source.empty()) return 0;
    char** in = nullptr;
    char** converted = nullptr;
    long err = wrapper.NewHandle(&in, static_cast<long>(source.size()));
    if (err == 0) err = wrapper.NewHandle(&converted, 0);
    if (err == 0) {
        std::memcpy(*in, source.data(), source.size());
        err = unicode ? conversions.ConvertUnicodeToUTF8(in, converted)
                      : conversions.ConvertToUTF8(in, converted, fontId == 8 ? 20 : fontId, true);
    }
    if (err == 0) {
        long size = wrapper.GetHandleSize(converted);
        if (size > 0) out.append(*converted, static_cast<std::size_t>(size));
    }
    wrapper.DisposeHandle(&in);
    wrapper.DisposeHandle(&converted);
    return err;
}

std::string ValidateXMLData(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c < 32 && c != 9 && c != 10 && c != 13 ? ' ' : static_cast<char>(c));
            ++i;
            continue;
        }
        // A multi-byte sequence is kept only when it is well-formed and names
        // a character XML allows; anything else becomes U+FFFD.
        char32_t cp = 0;
        const std::size_t len = tv::utf8_sequence(s, n, i, &cp);
        if (len != 0 && xmlescape::IsXmlChar(cp)) {
            out.append(text, i, len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

}  // namespace word_text

using word_text::AddXMLEntity;
using word_text::ConvertBytes;
using word_text::IsMarkup;

long CWordText::ConvertToXMLText(char** output, CStyle* style) {
    if (output == nullptr || style == nullptr) return tv_err::kBadBlock;
    std::string out;
    long n = 0;
    char* bytes = word_text::RunBytes(m_text, style, &n);
    if (bytes != nullptr && n > 0) {
        auto* b = reinterpret_cast<unsigned char*>(bytes);
        // The paragraph end (with the blank before it) is no text of the
        // run, also after a page break.
        if (n >= 2 && b[n - 2] == word_placeholder::kBlank && b[n - 1] == word_placeholder::kReturn)
            n -= 2;
        else if (b[n - 1] == word_placeholder::kReturn)
            n -= 1;
    }
    if (bytes == nullptr || n < 1) return word_text::HandleFromString(m_wrapper, out, output);

    auto* b = reinterpret_cast<unsigned char*>(bytes);
    const word_text::RunScript script = word_text::ScriptOfRun(m_document, style);
    const bool symbol = style->m_fontId == 8;
    CEncoding encoding;
    if (symbol) encoding.InitializeSymbolMapping();

    std::string work;  // bytes still in the font's script
    long segment = 0;  // first byte not yet copied into work
    auto copySegment = [&](long end) {
        if (end > segment)
            work.append(reinterpret_cast<char*>(b) + segment, static_cast<std::size_t>(end - segment));
    };
    auto convertWork = [&]() -> long {
        long err = ConvertBytes(m_wrapper, m_document->m_conversions, work, false, style->m_fontId, out);
        work.clear();
        return err;
    };

    for (long i = 0; i < n; ++i) {
        unsigned char ch = b[i];
        if (script.twoByte && tvmac_IsLeadByte(ch, script.script) && i < n - 1) {
            ++i;  // both bytes stay in the segment
            continue;
        }
        if (IsMarkup(ch)) {
            copySegment(i);
            AddXMLEntity(work, ch);
            segment = i + 1;
            continue;
        }
        if (ch == word_placeholder::kPageBreak || ch == word_placeholder::kSectionBreak) {
            copySegment(i);
            segment = i + 1;
            continue;
        }
        const long position = static_cast<long>(style->m_start) + i;
        const UnicodeEntry* entry = nullptr;
        if (ch == '_' && i < n - 1 && b[i + 1] == '_') entry = m_text->GetUnicodeChar(position);
        if (entry != nullptr) {
            copySegment(i);
            long err = convertWork();
            if (err != 0) return err;
            uint32_t u = (static_cast<uint32_t>(entry->m_unit[0]) << 8) | entry->m_unit[1];
            if (IsMarkup(u)) {
                AddXMLEntity(work, u);
                ++i;
                segment = i + 1;
                continue;
            }
            // Consecutive replacements are converted together, so that a
            // surrogate pair kept in two of them becomes one character.
            std::string units;
            long k = i;
            while (k < n - 1 && b[k] == '_' && b[k + 1] == '_') {
                const UnicodeEntry* e = m_text->GetUnicodeChar(static_cast<long>(style->m_start) + k);
                if (e == nullptr) break;
                uint32_t v = (static_cast<uint32_t>(e->m_unit[0]) << 8) | e->m_unit[1];
                if (IsMarkup(v)) break;
                units.push_back(static_cast<char>(v & 0xFF));  // native order
                units.push_back(static_cast<char>(v >> 8));
                k += 2;
            }
            std::string piece;
            if (ConvertBytes(m_wrapper, m_document->m_conversions, units, true, 0, piece) == 0) out += piece;
            i = k - 1;
            segment = k;
            continue;
        }
        // The model's bytes stay as they are: texts are compared later
        // (headers of successive sections).
        if (ch < 32 && ch != 9 && ch != 10 && ch != 13) ch = 32;
        if (symbol || ch != b[i]) {
            copySegment(i);
            if (!symbol) {
                work.push_back(static_cast<char>(ch));
                segment = i + 1;
                continue;
            }
            AddXMLEntity(work, encoding.MapSymbolToUnicode(ch));
            segment = i + 1;
        }
    }
    copySegment(n);
    long err = convertWork();
    if (err != 0) return err;
    return word_text::HandleFromString(m_wrapper, out, output);
}

long ConvertToUTF8String(CTextConversions conversions, CWrapper wrapper, char* text, long byteLength,
                         char** output, long& outputLength, unsigned char /*option*/) {
    outputLength = 0;
    if (output == nullptr || byteLength < 0 || (text == nullptr && byteLength > 0)) return tv_err::kBadBlock;
    std::string utf8;
    long err =
        ConvertBytes(wrapper, conversions,
                     std::string(text ? text : "", static_cast<std::size_t>(byteLength)), true, 0, utf8);
    if (err != 0) return err;
    std::string escaped;
    escaped.reserve(utf8.size());
    for (char c : utf8) {
        if (IsMarkup(static_cast<unsigned char>(c)))
            AddXMLEntity(escaped, static_cast<unsigned char>(c));
        else
            escaped.push_back(c);
    }
    escaped = word_text::ValidateXMLData(escaped);
    err = word_text::HandleFromString(wrapper, escaped, output);
    if (err == 0) outputLength = static_cast<long>(escaped.size());
    return err;
}
