// Text as RTF inside the property list.
#include "graffle/COmniText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/font_script.h"
#include "mac/textencoding.h"
#include "mac/utf8.h"
#include "officemodel/CFont.h"
#include "rtf/RtfEscape.h"

namespace omni {

long rtf_line_spacing(float lines) {
    if (!(lines > 0) || lines > 1000) return 0;
    return 20 * static_cast<long>(std::trunc(12.0f * lines));
}

// The first byte decides for the whole name. If it is not an ASCII letter, every byte goes out in
// hexadecimal. Otherwise only bytes outside printable ASCII and the RTF specials do, among them
// the semicolon, because it ends a font table entry.
std::string rtf_font_name(const char* name, long length) {
    std::string out;
    if (name == nullptr || length <= 0) return out;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    const bool plain = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    for (long i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(name[i]);
        if (plain && b >= 0x20 && b < 0x7F && b != '\\' && b != '{' && b != '}' && b != ';')
            out += static_cast<char>(b);
        else
            rtf::append_hex_byte(out, b);
    }
    return out;
}

}  // namespace omni

namespace {

constexpr uint32_t kPlain = 1, kBold = 2, kItalic = 4;
constexpr long kMaxTabs = 32;
constexpr unsigned char kPlaceholderSkip = 6;  // a byte the text carries for nothing

std::string num(long v) { return std::to_string(v); }
// Points to twips, cut toward zero: 1.99 gives 39.8 and so 39.
long trunc20(float v) { return static_cast<long>(std::trunc(20.0f * v)); }

}  // namespace

// Has to run before ProcessText, which uses the writer and the conversions without a null test.
// Both are kept as pointers and must outlive that call.
void COmniText::InitializeText(CWrapper wrapper, CText text, COmniWriter* writer, CFontList fonts,
                               CTextConversions* conversions) {
    m_wrapper = wrapper;
    m_text = text;
    m_writer = writer;
    m_fonts = fonts;
    m_conversions = conversions;
}

// The RTF grows in a local string and reaches the writer only after every paragraph has succeeded,
// so an error leaves no opened string element. A failed append does not show in the result: the
// writer keeps that error itself.
long COmniText::ProcessText() {
    std::string rtf = "{\\rtf1\\mac\n";
    const long runs = static_cast<long>(m_text.m_styles.GetStyleCount());
    // Font table: entry i belongs to run i. Opened at the first entry written
    // and closed after the last, so runs without a font never leave it open.
    bool opened = false;
    for (long i = 0; i < runs; ++i) {
        const CStyle* s = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(i));
        const CFont* f = s ? m_fonts.GetIndexFont(static_cast<unsigned>(s->m_fontIndex)) : nullptr;
        // The number is skipped, not reused, so later entries still match the \f that
        // WriteRunProperties takes from the run number.
        if (f == nullptr) continue;
        if (!opened) rtf += "{\\fonttbl";
        opened = true;
        rtf += "\\f" + num(i) + "\\fcharset" + num(f->m_charset) + " " +
               omni::rtf_font_name(f->m_name, f->GetNameLength()) + ";";
    }
    if (opened) rtf += "}\n";
    // One colour per run, repeats included, because \cf is the run number too. A missing style
    // still gets an entry, in black, or all later numbers would shift. 0xFF8000 becomes red 255,
    // green 128, blue 0.
    for (long i = 0; i < runs; ++i) {
        const CStyle* s = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(i));
        const uint32_t c = s ? s->m_rgbForeground : 0;
        if (i == 0) rtf += "{\\colortbl";
        rtf += "\\red" + num((c >> 16) & 0xFF) + "\\green" + num((c >> 8) & 0xFF) + "\\blue" + num(c & 0xFF) +
               ";";
        if (i == runs - 1) rtf += "}\n";
    }
    const long paragraphs = static_cast<long>(m_text.m_paragraphs.GetParagraphCount());
    for (long p = 0; p < paragraphs; ++p) {
        WriteParagraphProperties(p, rtf);
        if (long e = ProcessRunInParagraph(p, rtf)) return e;
    }
    rtf += "}";
    m_writer->AppendRaw("<string>");
    // RTF escaping leaves < and & in font names as they are, so the finished string still needs
    // escaping for XML.
    m_writer->AppendEscaped(rtf);
    m_writer->AppendRaw("</string>\n");
    return 0;
}

// \pard resets the paragraph to RTF's defaults, so only values that differ from zero or
// left-aligned need a word.
void COmniText::WriteParagraphProperties(long p, std::string& rtf) const {
    const CParagraph* para = m_text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(p));
    if (para == nullptr) return;
    // \par separates paragraphs instead of ending them, so the last one is not followed by an
    // empty one.
    if (p != 0) rtf += "\\par";
    rtf += "\\pard";
    if (para->m_justification == 2) rtf += "\\qc";
    if (para->m_justification == 3) rtf += "\\qr";
    const long li = trunc20(para->m_leftMargin);
    // RTF measures the first line from the left indent. A margin of 36 and an indent of 18 give
    // \li720 and \fi-360.
    const long fi = trunc20(para->m_indent) - li;
    if (fi != 0) rtf += "\\fi" + num(fi);
    if (li != 0) rtf += "\\li" + num(li);
    const long ri = trunc20(para->m_rightMargin);
    if (ri != 0) rtf += "\\ri" + num(ri);
    // In this mode the spacing is a height in points, and RTF takes a negative \sl as an exact
    // height: 14 points give \sl-280. The other mode counts lines and writes a positive value.
    if (para->m_lineSpacingMode != 0) {
        const long h = trunc20(para->m_lineSpacing);
        if (h != 0) rtf += "\\sl" + num(-h);
    } else {
        const long s = omni::rtf_line_spacing(para->m_lineSpacingInLines);
        if (s != 0) rtf += "\\sl" + num(s);
    }
    // Cut to whole points before scaling, unlike the margins: 6.5 gives 120, not 130.
    const long sb = 20 * static_cast<long>(std::trunc(para->m_spaceBefore));
    if (sb != 0) rtf += "\\sb" + num(sb);
    const long sa = 20 * static_cast<long>(std::trunc(para->m_spaceAfter));
    if (sa != 0) rtf += "\\sa" + num(sa);
    static const char* const kLeader[] = {"", "\\tlhyph", "\\tldot", "\\tlul"};
    static const char* const kKind[] = {"\\tb", "", "\\tqc", "\\tqr", "\\tqdec"};
    const long tabs = std::min<long>(para->m_numTabs, kMaxTabs);
    for (long t = 0; t < tabs; ++t) {
        const TabInformation* tab = para->GetIndexTabInformation(t);
        if (tab == nullptr) break;
        // Leader and kind must come before \tx, since RTF applies them to the next tab position.
        // Alignments 6 to 10 pick slots 0 to 4: 8 gives \tqc, while 7 adds nothing because a left
        // tab is the default.
        if (tab->m_leader >= 1 && tab->m_leader <= 3) rtf += kLeader[tab->m_leader];
        if (tab->m_alignment >= 6 && tab->m_alignment <= 10) rtf += kKind[tab->m_alignment - 6];
        // Positions are written relative to the left margin: a tab at 100 with a margin of 36
        // gives 64 points, \tx1280.
        const long pos = static_cast<long>(std::trunc(20.0f * (tab->m_position - para->m_leftMargin)));
        if (pos != 0) rtf += "\\tx" + num(pos);
    }
}

bool COmniText::IsIgnorableRun(long r) const {
    const CStyle* s = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
    if (s == nullptr || m_text.m_text == nullptr || s->m_length == 0) return false;
    const long size = m_wrapper.GetHandleSize(m_text.m_text);
    const long end = static_cast<long>(s->m_start) + static_cast<long>(s->m_length);
    // Checked before the text is read at end - 1. A run reaching past the handle counts as not
    // ignorable, and WriteTextInRun then clips it.
    if (end > size || end < 1) return false;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(*m_text.m_text);
    const unsigned char b = t[end - 1];
    if (s->m_length == 2) {
        const unsigned char a = t[end - 2];
        return (b == 13 && (a == ' ' || a == kPlaceholderSkip)) || (b != 13 && b == kPlaceholderSkip);
    }
    if (s->m_length == 1) return b == 13 || b == kPlaceholderSkip;
    return b == kPlaceholderSkip;
}

// Walks the runs from the paragraph's first style until their lengths use up the paragraph: 10
// bytes end after runs of 4 and 6. A run is written whole even when it is longer than what
// remains, so runs are expected to break where paragraphs do.
long COmniText::ProcessRunInParagraph(long p, std::string& rtf) {
    const CParagraph* para = m_text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(p));
    if (para == nullptr) return 0;
    long remaining = para->m_length;
    long r = para->m_firstStyle;
    const long runs = static_cast<long>(m_text.m_styles.GetStyleCount());
    while (remaining > 0 && r >= 0 && r < runs) {
        if (!IsIgnorableRun(r)) {
            WriteRunProperties(r, rtf);
            if (long e = WriteTextInRun(r, rtf)) return e;
        }
        const CStyle* s = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
        if (s == nullptr) break;
        // Skipped runs count as well, or the walk would go on into the next paragraph's runs.
        remaining -= static_cast<long>(s->m_length);
        ++r;
    }
    return 0;
}

void COmniText::WriteRunProperties(long r, std::string& rtf) const {
    const CStyle* s = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
    if (s == nullptr) return;
    rtf += "\\f" + num(r);
    // \fs counts half points, so 10.5 becomes 21. A size below one point writes no \fs.
    if (static_cast<long>(s->m_fontSize) != 0) rtf += "\\fs" + num(static_cast<long>(2.0f * s->m_fontSize));
    const uint32_t face = s->m_faceStyle;
    // Runs are not enclosed in groups, so bold and italic carry over from the run before until
    // they are switched off.
    if (face & kPlain) rtf += "\\b0\\i0";
    if (face & kBold)
        rtf += (face & kItalic) ? "\\b\\i" : "\\b\\i0";
    else if (face & kItalic)
        rtf += "\\i";
    rtf += "\\cf" + num(r);
}

// Font bytes and stored Unicode characters meet in one UTF-8 string, in text order, which is then
// written as UTF-16 units. A conversion error returns before any of the run's characters are
// added.
long COmniText::WriteTextInRun(long r, std::string& rtf) {
    const CStyle* s = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
    if (s == nullptr || m_text.m_text == nullptr) return 0;
    const long size = m_wrapper.GetHandleSize(m_text.m_text);
    const long start = static_cast<long>(s->m_start);
    long n = static_cast<long>(s->m_length);
    if (start < 0 || start > size) return 0;
    n = std::min(n, size - start);
    unsigned char* t = reinterpret_cast<unsigned char*>(*m_text.m_text) + start;
    // The closing return is dropped, with one space before it, because \par already separates the
    // paragraphs. A run that is only a return never gets here: IsIgnorableRun holds it back.
    if (n >= 2 && t[n - 1] == 13) {
        --n;
        if (t[n - 1] == ' ') --n;
    }
    const short font = s->m_fontId;
    const short script = Emulated_FontToScript(font);
    const CFont* f = m_fonts.GetIndexFont(static_cast<unsigned>(s->m_fontIndex));
    const bool two_byte_ok = f == nullptr || f->m_charset != 2;
    std::string utf8, pending;
    // Converts the bytes collected so far. It must run before a stored Unicode character is
    // appended, or that character would overtake the text in front of it.
    auto flush = [&]() -> long {
        long e = CTextConversions::AppendUTF8(m_wrapper, *m_conversions, pending, false, font, utf8);
        pending.clear();
        return e;
    };
    for (long i = 0; i < n;) {
        const unsigned char ch = t[i];
        // Both bytes are taken together, so the second is never mistaken for a placeholder, an
        // underscore or a control byte.
        if (two_byte_ok && i < n - 1 && tvmac_IsLeadByte(ch, script)) {
            pending.append(reinterpret_cast<const char*>(t + i), 2);
            i += 2;
            continue;
        }
        if (ch == kPlaceholderSkip) {
            ++i;
            continue;
        }
        // Two underscores stand for a stored character only if there is an entry at this offset,
        // counted from the start of the whole text. Real underscores fall through as plain text.
        if (ch == '_' && i < n - 1 && t[i + 1] == '_' && m_text.GetUnicodeChar(start + i) != nullptr) {
            if (long e = flush()) return e;
            std::u16string units;
            // Neighbouring entries are gathered first because the two halves of a surrogate pair
            // lie in separate entries.
            while (i < n - 1 && t[i] == '_' && t[i + 1] == '_') {
                const UnicodeEntry* u = m_text.GetUnicodeChar(start + i);
                if (u == nullptr) break;
                // The high byte comes first: 0x20 and 0xAC give U+20AC.
                units += char16_t((u->m_unit[0] << 8) | u->m_unit[1]);
                i += 2;
            }
            // Surrogate pairs become one character; a lone half becomes U+FFFD.
            for (size_t k = 0; k < units.size(); ++k) {
                // D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600. The increment of
                // k uses up the low half.
                char32_t c = units[k];
                if (c >= 0xD800 && c < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
                    units[k + 1] < 0xE000)
                    c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
                else if (c >= 0xD800 && c < 0xE000)
                    c = 0xFFFD;
                tv::append_utf8(utf8, c);
            }
            continue;
        }
        // The space is written into the text handle itself, so the symbol branch below reads it as
        // well.
        if (ch < 32 && ch != 9 && ch != 10 && ch != 13) t[i] = ' ';
        pending += static_cast<char>(t[i]);
        ++i;
    }
    if (long e = flush()) return e;
    if (font == 8) {
        // The symbol font's bytes stand as they are, in hexadecimal.
        for (long i = 0; i < n; ++i)
            if (t[i] != kPlaceholderSkip) rtf::append_hex_byte(rtf, t[i]);
        return 0;
    }
    for (char16_t u : tv::utf16_from_utf8(utf8)) rtf::append_unicode(rtf, u);
    return 0;
}
