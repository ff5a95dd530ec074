// Paragraph properties, runs and run properties of CWordText.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "WordMarkup.h"
#include "WordTextInternal.h"
#include "docx/WordCommonData.h"
#include "docx/WordSection.h"
#include "docx/WordText.h"
#include "frame/text_direction.h"
#include "frame/text_records.h"
#include "mac/textencoding.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "ooxml/RunText.h"

using wml::Attr;

namespace {

// Lengths in twentieths of a point: single-precision product, truncated.
int64_t Twips(float points) { return wml::Whole(points * 20.0f); }

int16_t JustificationKeyword(uint8_t justification) {
    switch (justification) {
        case 1:
            return -1;  // left: nothing written
        case 2:
            return wattr::center;
        case 3:
            return wattr::right;
        default:
            return wattr::both;
    }
}

int16_t TabAlignmentKeyword(uint16_t kind) {
    switch (kind) {
        case 7:
            return wattr::center;
        case 8:
            return wattr::right;
        case 9:
            return wattr::decimal;
        default:
            return wattr::left;  // 6, and kinds without a keyword of their own
    }
}

int16_t TabLeaderKeyword(uint16_t kind) {
    switch (kind) {
        case 1:
            return wattr::hyphen;
        case 2:
            return wattr::dot;
        case 3:
            return wattr::heavy;
        default:
            return wattr::none;
    }
}

bool IsEastAsianFont(int16_t fontId) {
    return (fontId >= 0x4000 && fontId <= 0x45FF) || (fontId >= 0x7000 && fontId <= 0x71FF);
}

// One 8-byte border entry of a paragraph.
struct BorderEntry {
    uint32_t colour;
    uint16_t side;
    uint8_t space;
    uint8_t width;
};

BorderEntry ReadBorderEntry(const char* entry) {
    BorderEntry e{};
    std::memcpy(&e.colour, entry, 4);
    std::memcpy(&e.side, entry + 4, 2);
    e.space = static_cast<uint8_t>(entry[6]);
    e.width = static_cast<uint8_t>(entry[7]);
    return e;
}

// The underline value of a dotted, dashed or wavy underline's kind; null
// for a solid one.
const char* UnderlineValue(uint32_t line) {
    switch (line) {
        case c_style::kUnderlineDotted:
            return "dotted";
        case c_style::kUnderlineDashed:
            return "dash";
        case c_style::kUnderlineLongDashed:
            return "dashLong";
        case c_style::kUnderlineDotDash:
            return "dotDash";
        case c_style::kUnderlineDotDotDash:
            return "dotDotDash";
        case c_style::kUnderlineWavy:
            return "wave";
        default:
            return nullptr;
    }
}

}  // namespace

long CWordText::CountSectionBreaks(CParagraph* p) const {
    if (m_text == nullptr || m_section == nullptr) return 0;
    long blocks = 0;
    long remaining = static_cast<long>(p->m_length);
    for (long index = p->m_firstStyle; remaining > 0 && index >= 0; ++index) {
        const CStyle* run = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(index));
        if (run == nullptr) break;
        remaining -= static_cast<long>(run->m_length);
        const word_text::RunScript script = word_text::ScriptOfRun(m_document, run);
        long n = 0;
        const char* bytes = word_text::RunBytes(m_text, run, &n);
        for (long k = 0; bytes != nullptr && k < n; ++k) {
            const auto ch = static_cast<unsigned char>(bytes[k]);
            if (script.twoByte && tvmac_IsLeadByte(ch, script.script)) break;
            if (ch == word_placeholder::kSectionBreak) {
                ++blocks;  // at most one block per style run
                break;
            }
        }
    }
    return blocks;
}

bool CWordText::StartsWithSectionBreak(CParagraph* p) const {
    if (m_text == nullptr || m_text->m_text == nullptr || *m_text->m_text == nullptr || p->m_length == 0)
        return false;
    const long size = m_text->m_wrapper.GetHandleSize(m_text->m_text);
    return static_cast<long>(p->m_textOffset) < size &&
           static_cast<unsigned char>((*m_text->m_text)[p->m_textOffset]) == word_placeholder::kSectionBreak;
}

namespace {

// The justification code of a paragraph set flush left.
constexpr uint8_t kJustifyLeft = 1;

bool RightToLeftScript(short script) { return script == smArabic || script == smHebrew; }

// Whether a Mac Roman byte above ASCII is a letter; the rest (a bullet,
// dashes, quotes, signs) take no side, as a list item's label.
bool MacRomanLetter(unsigned char ch) {
    return ch < 0xA0 || ch == 0xA7 || ch == 0xAE || ch == 0xAF || ch == 0xB5 || ch == 0xB9 ||
           (ch >= 0xBB && ch <= 0xBF) || ch == 0xC4 || (ch >= 0xCB && ch <= 0xCF) || ch == 0xD8 ||
           ch == 0xD9 || ch == 0xDE || ch == 0xDF || (ch >= 0xE5 && ch <= 0xEF) || (ch >= 0xF1 && ch <= 0xF5);
}

}  // namespace

int CWordText::RunDirection(const CStyle* run) const {
    if (m_text == nullptr || run == nullptr) return 0;
    const word_text::RunScript script = word_text::ScriptOfRun(m_document, run);
    long n = 0;
    const char* bytes = word_text::RunBytes(m_text, run, &n);
    for (long k = 0; bytes != nullptr && k < n; ++k) {
        const auto ch = static_cast<unsigned char>(bytes[k]);
        if (script.twoByte && tvmac_IsLeadByte(ch, script.script)) return -1;
        // A "__" pair may stand for a character of the Unicode entries.
        const UnicodeEntry* entry = ch == '_' && k + 1 < n && bytes[k + 1] == '_'
                                        ? m_text->GetUnicodeChar(static_cast<long>(run->m_start) + k)
                                        : nullptr;
        if (entry != nullptr) {
            const uint32_t u = (static_cast<uint32_t>(entry->m_unit[0]) << 8) | entry->m_unit[1];
            if (tv::right_to_left_char(u)) return 1;
            if (tv::left_to_right_char(u)) return -1;
            ++k;
            continue;
        }
        // Any other byte of a right-to-left script above ASCII is its
        // letter; of another script, a letter written left to right.
        if (ch >= 0x80 && script.script == smRoman && !MacRomanLetter(ch)) continue;
        if (ch >= 0x80 || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
            return ch >= 0x80 && RightToLeftScript(script.script) ? 1 : -1;
    }
    return 0;
}

int CWordText::LeadingDirection() const {
    if (m_text == nullptr) return 0;
    const unsigned runs = m_text->m_styles.GetStyleCount();
    for (unsigned index = 0; index < runs; ++index)
        if (const int direction = RunDirection(m_text->m_styles.GetIndexStyle(index)); direction != 0)
            return direction;
    return 0;
}

bool CWordText::RightToLeftParagraph(CParagraph* p) const {
    if (m_text == nullptr) return false;
    long remaining = static_cast<long>(p->m_length);
    for (long index = p->m_firstStyle; remaining > 0 && index >= 0; ++index) {
        const CStyle* run = m_text->m_styles.GetIndexStyle(static_cast<unsigned>(index));
        if (run == nullptr) break;
        remaining -= static_cast<long>(run->m_length);
        if (const int direction = RunDirection(run); direction != 0) return direction > 0;
    }
    return false;
}

long CWordText::WriteParagraphProperties(CParagraph* p, unsigned char withSectionBreaks) {
    long blocks = 0;
    if (withSectionBreaks != 0) {
        const long total = CountSectionBreaks(p);
        blocks = total > 0 ? 1 : 0;
        m_sectionBreaksDue = total - blocks;
    }
    return WriteParagraphPropertiesBlocks(p, blocks);
}

long CWordText::WriteParagraphMarkProperties() {
    if (m_text == nullptr) return 0;
    const CStyleList& styles = m_text->m_styles;
    CStyle* mark = nullptr;
    const CParagraph* next =
        m_text->m_paragraphs.GetIndexParagraph(static_cast<unsigned>(m_currentParagraph + 1));
    if (next != nullptr) {
        if (next->m_firstStyle > 0)
            mark = styles.GetIndexStyle(static_cast<unsigned>(next->m_firstStyle - 1));
    } else if (styles.GetStyleCount() > 0) {
        mark = styles.GetIndexStyle(styles.GetStyleCount() - 1);
    }
    if (mark == nullptr) return 0;
    CStyle copy = *mark;
    return WriteRunProperties(&copy);
}

// The children of w:pPr in the order the schema requires: framePr, pBdr,
// tabs, spacing, ind, jc, textAlignment, rPr, sectPr.
long CWordText::WriteParagraphPropertiesBlocks(CParagraph* p, long sectionBlocks) {
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::pPr);
    if (err != 0) return err;

    // A paragraph that opens with its section's break ends the section
    // before it with an empty paragraph that holds nothing but the break:
    // it takes a point of height, not a line of the paragraph's own.
    if (sectionBlocks > 0 && m_section != nullptr && StartsWithSectionBreak(p)) {
        err = wml::Element(w, wtag::spacing,
                           {Attr::Num(wattr::before, 0), Attr::Num(wattr::after, 0),
                            Attr::Num(wattr::line, 20), Attr::Key(wattr::lineRule, wattr::exact)});
        if (err == 0) err = wml::Open(w, wtag::rPr);
        if (err == 0) err = wml::Element(w, wtag::sz, {Attr::Num(wattr::val, 2)});
        if (err == 0) err = wml::Close(w, wtag::rPr);
        if (err == 0) err = m_section->WriteSectionProperties(static_cast<short>(0));
        return err != 0 ? err : wml::Close(w, wtag::pPr);
    }

    if (p->m_dropCapLines > 0) {
        err =
            wml::Element(w, wtag::framePr,
                         {Attr::Key(wattr::dropCap, wattr::drop), Attr::Key(wattr::hAnchor, wattr::text),
                          Attr::Key(wattr::vAnchor, wattr::text), Attr::Num(wattr::lines, p->m_dropCapLines),
                          Attr::Key(wattr::wrap, wattr::around)});
        if (err != 0) return err;
    }

    // Borders: one element per side, in the schema's side order.
    const char* border = p->m_border;
    const long borderCount =
        border ? static_cast<uint16_t>(m_wrapper.GetPtrSize(const_cast<char*>(border)) / 8) : 0;
    if (borderCount > 0) {
        static constexpr struct {
            uint16_t side;
            int16_t tag;
        } kSides[] = {{1, wtag::top}, {2, wtag::left}, {4, wtag::bottom}, {8, wtag::right}};
        if ((err = wml::Open(w, wtag::pBdr)) != 0) return err;
        for (const auto& s : kSides) {
            for (long k = 0; k < borderCount; ++k) {
                const BorderEntry e = ReadBorderEntry(border + k * 8);
                if (e.side != s.side) continue;
                char colour[7];
                wml::HexColour(e.colour, colour);
                err = wml::Element(
                    w, s.tag,
                    {Attr::Key(wattr::val, wattr::single), Attr::Num(wattr::sz, wml::BorderEighths(e.width)),
                     Attr::Num(wattr::space, e.space), Attr::Txt(wattr::color, colour, 6)});
                if (err != 0) return err;
                break;  // one element per side
            }
        }
        if ((err = wml::Close(w, wtag::pBdr)) != 0) return err;
    }

    // At most 32 stops, and only those the paragraph can give: an empty
    // w:tabs is not allowed.
    long tabCount = 0;
    while (tabCount < 32 && tabCount < p->m_numTabs && p->GetIndexTabInformation(tabCount) != nullptr)
        ++tabCount;
    if (tabCount > 0) {
        if ((err = wml::Open(w, wtag::tabs)) != 0) return err;
        for (long k = 0; k < tabCount; ++k) {
            const TabInformation* tab = p->GetIndexTabInformation(k);
            err = wml::Element(w, wtag::tab,
                               {Attr::Key(wattr::val, TabAlignmentKeyword(tab->m_alignment)),
                                Attr::Key(wattr::leader, TabLeaderKeyword(tab->m_leader)),
                                Attr::Num(wattr::pos, Twips(tab->m_position))});
            if (err != 0) return err;
        }
        if ((err = wml::Close(w, wtag::tabs)) != 0) return err;
    }

    // A right-to-left paragraph: its indents and alignment are read from
    // its start, the right, so the page's left and right swap. One set
    // flush left is taken as left to right (a line of a left-to-right page
    // that opens with a word of another script), as the page shows it.
    const bool rightToLeft = p->m_justification != kJustifyLeft && RightToLeftParagraph(p);
    if (rightToLeft && (err = w.AppendString("<w:bidi/>")) != 0) return err;
    if (m_section != nullptr) m_section->NoteParagraphDirection(rightToLeft);

    Attr spacing[4];
    long used = 0;
    // Space before and after cannot be negative in the output.
    if (Twips(p->m_spaceBefore) > 0) spacing[used++] = Attr::Num(wattr::before, Twips(p->m_spaceBefore));
    if (Twips(p->m_spaceAfter) > 0) spacing[used++] = Attr::Num(wattr::after, Twips(p->m_spaceAfter));
    if (p->m_lineSpacingMode == 0) {
        if (p->m_lineSpacingInLines != 1.0f && p->m_lineSpacingInLines > 0) {
            spacing[used++] = Attr::Num(wattr::line, wml::Whole(p->m_lineSpacingInLines * 240.0f));
            spacing[used++] = Attr::Key(wattr::lineRule, wattr::autoValue);
        }
    } else if (Twips(p->m_lineSpacing) != 0) {
        // A drop cap's frame is as tall as the lines it sinks through: at
        // one line's height its letter would be cut off.
        const float lines = p->m_dropCapLines > 0 ? float(p->m_dropCapLines) : 1.0f;
        spacing[used++] = Attr::Num(wattr::line, Twips(p->m_lineSpacing * lines));
        spacing[used++] = Attr::Key(wattr::lineRule, wattr::exact);
    }
    if (used > 0 && (err = wml::Element(w, wtag::spacing, spacing, used)) != 0) return err;

    Attr indents[3];
    used = 0;
    const int64_t l = Twips(p->m_leftMargin);
    const int64_t d = Twips(p->m_indent) - l;
    const int64_t r = Twips(p->m_rightMargin);
    // The first line's indent is measured at the left; a right-to-left
    // paragraph's first line starts at the right, where none is measured.
    if (!rightToLeft && d < 0)
        indents[used++] = Attr::Num(wattr::hanging, -d);
    else if (!rightToLeft && d > 0)
        indents[used++] = Attr::Num(wattr::firstLine, d);
    const int64_t start = rightToLeft ? r : l, end = rightToLeft ? l : r;
    if (start != 0) indents[used++] = Attr::Num(wattr::left, start);
    if (end != 0) indents[used++] = Attr::Num(wattr::right, end);
    if (used > 0 && (err = wml::Element(w, wtag::ind, indents, used)) != 0) return err;

    int16_t jc = JustificationKeyword(p->m_justification);
    // Flush with the right is a right-to-left paragraph's start, where it
    // sits unless told.
    if (rightToLeft && jc == wattr::right) jc = -1;
    if (jc >= 0 && (err = wml::KeyVal(w, wtag::jc, jc)) != 0) return err;

    if (p->m_dropCapLines > 0 && (err = wml::KeyVal(w, wtag::textAlignment, wattr::baseline)) != 0)
        return err;

    if ((err = WriteParagraphMarkProperties()) != 0) return err;

    if (sectionBlocks > 0 && m_section != nullptr) {
        if ((err = m_section->WriteSectionProperties(static_cast<short>(0))) != 0) return err;
    }
    return wml::Close(w, wtag::pPr);
}

long CWordText::WriteColor(uint32_t rgb) {
    if ((rgb & 0xFFFFFFu) == 0) return 0;  // black is the default
    char colour[7];
    wml::HexColour(rgb, colour);
    return wml::Element(*m_writer, wtag::color, {Attr::Txt(wattr::val, colour, 6)});
}

long CWordText::WriteRunProperties(CStyle* style, bool shownSize) {
    const CFont* font = nullptr;
    if (m_document != nullptr && style->m_fontIndex >= 0)
        font = m_document->m_fonts.GetIndexFont(static_cast<unsigned>(style->m_fontIndex));
    // The direction is read from the run's text: once, for the key and the markup.
    const bool rightToLeft = RunDirection(style) > 0;
    if (m_common == nullptr) return WriteRunPropertiesMarkup(style, font, shownSize, rightToLeft);

    // Every field the markup is made of, as it is (a float by its bits).
    const std::array<uint64_t, 6> key = {
        reinterpret_cast<uintptr_t>(font),
        (static_cast<uint64_t>(style->m_faceStyle) << 32) | style->m_rgbForeground,
        (static_cast<uint64_t>(std::bit_cast<uint32_t>(style->m_fontSize)) << 32) |
            std::bit_cast<uint32_t>(style->m_charSpacing),
        (static_cast<uint64_t>(static_cast<uint16_t>(style->m_fontIndex)) << 48) |
            (static_cast<uint64_t>(static_cast<uint16_t>(style->m_fontId)) << 32) |
            (static_cast<uint64_t>(style->m_hScaling) << 16) | (rightToLeft ? 2u : 0u) |
            (shownSize ? 1u : 0u),
        reinterpret_cast<uintptr_t>(m_document),
        (static_cast<uint64_t>(style->m_extStyle) << 32) | style->m_rgbBackground};
    WordRunPropertiesCache& cache = m_common->runProperties;
    if (const auto found = cache.entries.find(key); found != cache.entries.end())
        return m_writer->AppendBytes(found->second.data(), static_cast<long>(found->second.size()));
    const int64_t from = m_writer->Length();
    long err = WriteRunPropertiesMarkup(style, font, shownSize, rightToLeft);
    if (err != 0) return err;
    if (cache.entries.size() >= WordRunPropertiesCache::kMostEntries) cache.entries.clear();
    cache.entries.emplace(
        key, std::string(*m_writer->GetTextHandle() + from, static_cast<size_t>(m_writer->Length() - from)));
    return 0;
}

// The children of w:rPr in the schema's order.
long CWordText::WriteRunPropertiesMarkup(CStyle* style, const CFont* font, bool shownSize, bool rightToLeft) {
    CXMLWriter& w = *m_writer;
    long err = wml::Open(w, wtag::rPr);
    if (err != 0) return err;

    const long nameLength = font ? font->GetNameLength() : 0;
    if (font != nullptr && font->m_name != nullptr && nameLength > 0) {
        const char* name = font->m_name;
        if (IsEastAsianFont(style->m_fontId)) {
            err = wml::Element(
                w, wtag::rFonts,
                {Attr::Txt(wattr::ascii, name, nameLength), Attr::Txt(wattr::cs, name, nameLength),
                 Attr::Txt(wattr::eastAsia, name, nameLength), Attr::Key(wattr::hint, wattr::eastAsia)});
        } else {
            err = wml::Element(
                w, wtag::rFonts,
                {Attr::Txt(wattr::ascii, name, nameLength), Attr::Txt(wattr::cs, name, nameLength),
                 Attr::Txt(wattr::hAnsi, name, nameLength)});
        }
        if (err != 0) return err;
    }

    const uint32_t face = style->m_faceStyle;
    struct Flag {
        uint32_t bit;
        int16_t tag;
    };
    static constexpr Flag kFlags[] = {{0x2, wtag::b},        {0x2, wtag::bCs},      {0x4, wtag::i},
                                      {0x4, wtag::iCs},      {0x4000, wtag::caps},  {0x8000, wtag::smallCaps},
                                      {0x800, wtag::strike}, {0x10, wtag::outline}, {0x20, wtag::shadow}};
    for (const Flag& f : kFlags) {
        if ((face & f.bit) != 0 && (err = wml::Empty(w, f.tag)) != 0) return err;
    }

    if ((err = WriteColor(style->m_rgbForeground)) != 0) return err;

    // Character spacing. A failure is reported like every other: a
    // half-written element cannot be followed by more markup.
    const int64_t spacing = Twips(style->m_charSpacing);
    if (spacing != 0 && (err = wml::NumVal(w, wtag::rSpacing, spacing)) != 0) return err;

    const long scale = style->m_hScaling / 100;
    if (scale != 0 && scale != 100) {
        if ((err = wml::NumVal(w, wtag::w, scale > 600 ? 600 : scale)) != 0) return err;
    }

    const float size = run_text::StatedSize(style->m_fontSize, shownSize && (face & 0x600) != 0);
    // Kerning from 1 point up: every size the run comes in, whatever a
    // style or a raised run's share makes of it.
    if ((style->m_extStyle & c_style::kExtKerned) != 0 && (err = wml::NumVal(w, wtag::kern, 2)) != 0)
        return err;

    if (size != 10.0f) {
        const int64_t halfPoints = wml::Whole(size + size);
        if (halfPoints > 0) {
            if ((err = wml::NumVal(w, wtag::sz, halfPoints)) != 0) return err;
            if ((err = wml::NumVal(w, wtag::szCs, halfPoints)) != 0) return err;
        }
    }

    if ((face & 0x8) != 0) {
        const char* line = UnderlineValue(c_style::underline_line(style->m_extStyle));
        err = line != nullptr
                  ? wml::Element(w, wtag::u,
                                 {Attr::Txt(wattr::val, line, static_cast<long>(std::strlen(line)))})
                  : wml::KeyVal(w, wtag::u, wattr::single);
    } else if ((face & 0x100) != 0)
        err = wml::KeyVal(w, wtag::u, wattr::doubleValue);
    if (err != 0) return err;

    // A run's shading (a highlight's colour, an inline code word's ground):
    // it flows with its words, where a box drawn behind them would stay.
    // None: no ground, or white (the page's own). Black is a ground: white
    // words on it are read only so.
    const uint32_t back = style->BackgroundColour();
    if (style->HasBackground() && back != 0xFFFFFFu) {
        char colour[7];
        wml::HexColour(back, colour);
        err = wml::Element(w, wtag::shd,
                           {Attr::Key(wattr::val, wattr::clear), Attr::Key(wattr::color, wattr::autoValue),
                            Attr::Txt(wattr::fill, colour, 6)});
        if (err != 0) return err;
    }

    if ((face & 0x400) != 0)
        err = wml::KeyVal(w, wtag::vertAlign, wattr::subscript);
    else if ((face & 0x200) != 0)
        err = wml::KeyVal(w, wtag::vertAlign, wattr::superscript);
    if (err != 0) return err;

    // Right-to-left text is set as such.
    if (rightToLeft && (err = w.AppendString("<w:rtl/>")) != 0) return err;

    return wml::Close(w, wtag::rPr);
}

long CWordText::WriteRun(CStyle* style, short kind) {
    if (kind == word_run::kPageNumber || kind == word_run::kPageCount) {
        CXMLWriter& w = *m_writer;
        const bool count = kind == word_run::kPageCount;
        // The result shown until the field is updated: the first page, or
        // the document's page count.
        char shown[16] = "1";
        if (count && m_document != nullptr)
            std::snprintf(shown, sizeof shown, "%u", m_document->m_totalPages);
        long err = w.AppendString(count ? "<w:fldSimple w:instr=\" NUMPAGES \">"
                                        : "<w:fldSimple w:instr=\" PAGE \">");
        if (err == 0) err = wml::Open(w, wtag::r);
        if (err == 0) err = WriteRunProperties(style, true);
        if (err == 0) err = w.AppendString("<w:t>");
        if (err == 0) err = w.AppendString(shown);
        if (err == 0) err = w.AppendString("</w:t>");
        if (err == 0) err = wml::Close(w, wtag::r);
        if (err == 0) err = w.AppendString("</w:fldSimple>");
        return err;
    }
    // The run's text, valid already (the conversion's last step made it so):
    // mostly the model's own bytes, else converted into a string of the
    // writer's own, not a host block.
    std::string converted;
    std::string_view text;
    long err = ConvertToXMLText(converted, style, text);
    if (err != 0) return err;
    if (kind == word_run::kText && text.empty()) return 0;

    CXMLWriter& w = *m_writer;
    if ((err = wml::Open(w, wtag::r)) != 0) return err;
    // Text runs carry the size of their page's marks; a note's reference
    // carries its text's size.
    if ((err = WriteRunProperties(style, kind == word_run::kText)) != 0) return err;
    if (kind == word_run::kNoteReference)
        err = WriteFootnote(style);
    else if (kind == word_run::kCommentReference)
        err = ProcessReference(style);
    if (err != 0) return err;
    // The text as a w:t element that keeps its spaces.
    auto writeText = [&](size_t from, size_t count) {
        long e = wml::OpenText(w);
        if (e == 0) e = w.AppendBytes(text.data() + from, static_cast<long>(count));
        if (e == 0) e = wml::Close(w, wtag::t);
        return e;
    };
    // A line the source ended inside its paragraph (a line feed) ends with
    // a line break here too.
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        if (end > from && (err = writeText(from, end - from)) != 0) return err;
        if (end == text.size()) break;
        if ((err = wml::Empty(w, wtag::br)) != 0) return err;
        from = end + 1;
    }
    return wml::Close(w, wtag::r);
}
