/*
 * Turns the styled runs of a text from the bytes of their font's script into UTF-8 that can stand
 * inside XML. ToXML finds and clips the bytes of a run, and BytesToXML walks them, collecting
 * script bytes in one buffer and finished UTF-8 in another. Markup characters become numeric
 * references, and "__" placeholders are replaced from the text's Unicode entries. Everything
 * passes through AppendValidXMLData before it reaches the caller's string.
 */
#include "ooxml/RunText.h"

#include <cstring>

#include "frame/font_script.h"
#include "mac/textencoding.h"
#include "mac/utf8.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "ooxml/XMLEscape.h"

namespace run_text {

namespace {
constexpr unsigned char kPageBreak = 6;
constexpr unsigned char kSectionBreak = 17;
constexpr short kSymbolFontId = 8;
constexpr uint8_t kSymbolCharset = 2;
}  // namespace

// A font with the symbol charset counts as one-byte even when its id maps to a nonzero script.
// Without a font list or with a negative index, the script alone decides.
RunScript ScriptOfRun(const CFontList* fonts, const CStyle* run) {
    RunScript result;
    if (run == nullptr) return result;
    result.script = Emulated_FontToScript(run->m_fontId);
    bool symbolFont = false;
    if (fonts != nullptr && run->m_fontIndex >= 0) {
        const CFont* font = fonts->GetIndexFont(static_cast<unsigned>(run->m_fontIndex));
        symbolFont = font != nullptr && font->m_charset == kSymbolCharset;
    }
    result.twoByte = !symbolFont && result.script != 0;
    return result;
}

// The result points into the text's own block and is valid only while that block neither moves nor
// changes size. A run reaching past the end is clipped: start 10 and length 20 in a block of 25
// bytes give 15.
char* RunBytes(const CText* text, const CStyle* run, long* length) {
    *length = 0;
    if (text == nullptr || run == nullptr || text->m_text == nullptr || *text->m_text == nullptr)
        return nullptr;
    long size = text->m_wrapper.GetHandleSize(text->m_text);
    if (static_cast<long>(run->m_start) >= size) return nullptr;
    long n = static_cast<long>(run->m_length);
    if (n > size - static_cast<long>(run->m_start)) n = size - static_cast<long>(run->m_start);
    *length = n;
    return *text->m_text + run->m_start;
}

bool IsMarkup(uint32_t c) { return c == '&' || c == '<' || c == '>'; }

// '&' gives "&#38;". A code point XML cannot carry yields length 0, so nothing is added.
void AddXMLEntity(std::string& out, uint32_t codePoint) {
    char reference[16];
    std::size_t n = xmlescape::CharacterReference(codePoint, reference);
    out.append(reference, n);
}

// Markup passes unchanged, so references already in the text survive. Control characters become
// spaces, while each rejected byte becomes U+FFFD and the scan resumes at the very next byte.
void AppendValidXMLData(const char* text, std::size_t n, std::string& out) {
    out.reserve(out.size() + n);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c < 32 && c != 9 && c != 10 && c != 13 ? ' ' : static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = tv::utf8_sequence(s, n, i, &cp);
        if (len != 0 && xmlescape::IsXmlChar(cp)) {
            out.append(text + i, len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
}

std::string ValidateXMLData(const std::string& text) {
    std::string out;
    AppendValidXMLData(text.data(), text.size(), out);
    return out;
}

// True only when the run's bytes can be used as XML text without conversion. An underscore rules
// this out because two of them may stand for a Unicode entry.
bool IsOwnXML(const CTextConversions& conversions, const CFontList* fonts, const CStyle* run,
              const char* bytes, long n) {
    if (run == nullptr || run->m_fontId == kSymbolFontId || ScriptOfRun(fonts, run).twoByte) return false;
    for (long i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '_') return false;
        if (c < 32 && c != 9 && c != 10 && c != 13) return false;
    }
    return CTextConversions::KeepsASCII(conversions, run->m_fontId);
}

// The length argument can only shorten the run, and an empty run succeeds with out unchanged.
long ToXML(CWrapper wrapper, CTextConversions conversions, const CFontList* fonts, const CText* text,
           const CStyle* run, long length, std::string& out) {
    long n = 0;
    const char* bytes = RunBytes(text, run, &n);
    if (bytes == nullptr || n < 1 || length < 1) return 0;
    return BytesToXML(wrapper, conversions, fonts, text, run, bytes, length < n ? length : n, out);
}

// The bytes must begin at the run's first byte, since Unicode entries are looked up at m_start
// plus the loop index. The run must not be null.
long BytesToXML(CWrapper wrapper, const CTextConversions& conversions, const CFontList* fonts,
                const CText* text, const CStyle* run, const char* bytes, long n, std::string& out) {
    if (bytes == nullptr || n < 1) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const RunScript script = ScriptOfRun(fonts, run);
    const bool symbol = run->m_fontId == kSymbolFontId;
    CEncoding encoding;
    if (symbol) encoding.InitializeSymbolMapping();

    std::string piece;
    std::string work;  // bytes still in the font's script
    long segment = 0;  // first byte not yet copied into work
    auto copySegment = [&](long end) {
        if (end > segment) work.append(bytes + segment, static_cast<std::size_t>(end - segment));
    };
    // Clears work on failure too. It has to run before any UTF-8 is added directly to piece, or
    // the characters would change order.
    auto convertWork = [&]() -> long {
        long err = CTextConversions::AppendUTF8(wrapper, conversions, work, false, run->m_fontId, piece);
        work.clear();
        return err;
    };

    for (long i = 0; i < n; ++i) {
        unsigned char ch = b[i];
        // A trail byte can equal an ASCII code, such as '_' in Shift-JIS, so it must not be tested
        // by itself. A lead byte at the very end has no partner and is treated as a single byte.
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
        // Break bytes are left out of the output: the segment ends before them and restarts after
        // them.
        if (ch == kPageBreak || ch == kSectionBreak) {
            copySegment(i);
            segment = i + 1;
            continue;
        }
        const long position = static_cast<long>(run->m_start) + i;
        const UnicodeEntry* entry = nullptr;
        // Two underscores without an entry at this position are ordinary text.
        if (ch == '_' && i < n - 1 && b[i + 1] == '_') entry = text->GetUnicodeChar(position);
        if (entry != nullptr) {
            copySegment(i);
            long err = convertWork();
            if (err != 0) return err;
            // The entry stores the high byte first: 0x20 and 0xAC make U+20AC.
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
            // The first pass repeats the lookup that already succeeded, so k moves at least 2.
            // With i at 4 and two replacements, k ends at 8, i becomes 7 and the loop goes on at
            // 8.
            while (k < n - 1 && b[k] == '_' && b[k + 1] == '_') {
                const UnicodeEntry* e = text->GetUnicodeChar(static_cast<long>(run->m_start) + k);
                if (e == nullptr) break;
                uint32_t v = (static_cast<uint32_t>(e->m_unit[0]) << 8) | e->m_unit[1];
                if (IsMarkup(v)) break;
                units.push_back(static_cast<char>(v & 0xFF));  // native order
                units.push_back(static_cast<char>(v >> 8));
                k += 2;
            }
            std::string converted;
            if (CTextConversions::AppendUTF8(wrapper, conversions, units, true, 0, converted) == 0)
                piece += converted;
            i = k - 1;
            segment = k;
            continue;
        }
        // The model's bytes stay as they are: a text may be read again.
        if (ch < 32 && ch != 9 && ch != 10 && ch != 13) ch = 32;
        // Unchanged bytes stay in the segment and are copied in bulk; only a replaced control
        // character cuts it. In the symbol font every byte reaching this point is mapped and
        // written as a reference.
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
    // Only here is out changed, so an error above leaves it as it was.
    AppendValidXMLData(piece.data(), piece.size(), out);
    return 0;
}

bool HasLineFeed(const CText* text) {
    const unsigned runs = text->m_styles.GetStyleCount();
    for (unsigned i = 0; i < runs; ++i) {
        long n = 0;
        const char* bytes = RunBytes(text, text->m_styles.GetIndexStyle(i), &n);
        if (bytes != nullptr && std::memchr(bytes, '\n', static_cast<size_t>(n)) != nullptr) return true;
    }
    return false;
}

// The text goes in unescaped and must already be XML. "a\nb" gives a run, a break and a run; "\n"
// gives only a break; an empty text still gives one empty run.
void AppendDrawingRuns(const std::string& text, const std::string& properties, std::string& out) {
    size_t from = 0;
    for (;;) {
        const size_t end = text.find('\n', from);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > from || (from == 0 && end == std::string::npos)) {
            out += "<a:r>";
            out += properties;
            out += "<a:t>";
            out.append(text, from, stop - from);
            out += "</a:t></a:r>";
        }
        if (end == std::string::npos) return;
        // A line the source ended inside its paragraph ends here too.
        out += "<a:br>";
        out += properties;
        out += "</a:br>";
        from = end + 1;
    }
}

}  // namespace run_text
