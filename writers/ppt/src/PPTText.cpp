// Text boxes: the UTF-16 characters, the paragraph and character runs and
// the StyleTextPropAtom body.
#include "PPTText.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "frame/text_records.h"
#include "mac/utf8.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "officemodel/CellValue.h"
#include "officemodel/TextWidths.h"

namespace ppt {
namespace {

// Face bits of the model's style runs.
namespace face {
constexpr uint32_t kBold = 0x2, kItalic = 0x4, kUnderline = 0x8, kShadow = 0x20, kSuperscript = 0x200,
                   kSubscript = 0x400, kAllCaps = 0x4000, kSmallCaps = 0x8000;
}
constexpr int16_t kSuperscriptOffset = 30, kSubscriptOffset = -25;
constexpr char16_t kParagraphEnd = u'\r', kLineBreak = 0x0B;
// The model's page-number placeholder, and the character a slide-number
// field stands on in a presentation's text.
constexpr char16_t kPageNumber = 0x01, kFieldMark = u'*';
constexpr size_t kMaxTabs = 32;
// A run's horizontal scaling for its whole width.

int16_t Units(double points, double scale) {
    const double v = std::trunc(points * scale) * kUnitsPerPoint;
    return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

// The run's characters as a presentation holds them: paragraph ends as
// carriage returns, a line the source ended inside its paragraph as a line
// break, the page number kept for its field, other control characters (the
// model's placeholders) left out.
std::u16string Clean(const std::u16string& s, bool capitals) {
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (c == u'\n') c = kLineBreak;
        if (c < 0x20 && c != u'\t' && c != kParagraphEnd && c != kLineBreak && c != kPageNumber) continue;
        if (capitals && c < 0xD800) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
        out.push_back(c);
    }
    return out;
}

// A slide's tab stops have no leader of their own: where a paragraph's stop
// has one, its leader's characters go into the runs' text (`texts`, the
// UTF-8 of each style run), laid by the reader's estimated widths.
void LayLeaders(const CDocument& document, const CText& text, double scale, std::vector<std::string>& texts) {
    struct Segment {
        size_t run;
        text_widths::Span span;
        bool ended;  // a paragraph's end follows it
    };
    std::vector<Segment> segments;
    std::vector<size_t> firstOfParagraph{0};
    for (size_t r = 0; r < texts.size(); ++r) {
        const CStyle* style = text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
        text_widths::Face face;
        if (style != nullptr) {
            const CFont* font = style->m_fontIndex >= 0
                                    ? document.m_fonts.GetIndexFont(static_cast<unsigned>(style->m_fontIndex))
                                    : nullptr;
            std::string_view name;
            if (font != nullptr && font->m_name != nullptr && font->GetNameLength() > 0)
                name = std::string_view(font->m_name, static_cast<size_t>(font->GetNameLength()));
            face = text_widths::FaceOf(name, (style->m_faceStyle & face::kBold) != 0);
        }
        // The size the slide shows, in whole points, back on the page's scale.
        const double size = style != nullptr && scale > 0
                                ? std::max(1.0, std::trunc(double(style->ShownSize()) * scale)) / scale
                                : 0;
        const std::string& run = texts[r];
        for (size_t at = 0; at <= run.size();) {
            size_t end = run.find('\r', at);
            const bool ended = end != std::string::npos;
            if (!ended) end = run.size();
            if (end > at || ended) segments.push_back({r, {run.substr(at, end - at), face, size}, ended});
            if (ended) firstOfParagraph.push_back(segments.size());
            at = end + 1;
        }
    }
    firstOfParagraph.push_back(segments.size());
    bool laid = false;
    const unsigned paragraphs = text.m_paragraphs.GetParagraphCount();
    for (size_t i = 0; i + 1 < firstOfParagraph.size() && i < paragraphs; ++i) {
        const CParagraph* p = text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(i));
        if (p == nullptr || !text_widths::HasLeader(*p)) continue;
        std::vector<text_widths::Span*> spans;
        for (size_t k = firstOfParagraph[i]; k < firstOfParagraph[i + 1]; ++k)
            spans.push_back(&segments[k].span);
        text_widths::LayLine(*p, spans.data(), spans.size(), false, 1, true);
        laid = true;
    }
    if (!laid) return;
    for (std::string& run : texts) run.clear();
    for (const Segment& segment : segments) {
        texts[segment.run] += segment.span.text;
        if (segment.ended) texts[segment.run] += '\r';
    }
}

}  // namespace

CharRun CharRunOf(const CStyle& s, double scale) {
    CharRun r;
    const uint32_t f = s.m_faceStyle;
    if (f & face::kBold) r.masks |= cf::kBold;
    if (f & face::kItalic) r.masks |= cf::kItalic;
    if (f & face::kUnderline) r.masks |= cf::kUnderline;
    if (f & face::kShadow) r.masks |= cf::kShadow;
    // Every bit named in the style word is written, set or clear.
    r.style = static_cast<uint16_t>(r.masks & cf::kStyleBits);
    r.masks |= cf::kBold | cf::kItalic | cf::kUnderline;
    if (f & (face::kSuperscript | face::kSubscript)) {
        r.masks |= cf::kPosition;
        r.position = (f & face::kSuperscript) ? kSuperscriptOffset : kSubscriptOffset;
    }
    if ((s.m_rgbForeground & 0xFFFFFFu) != 0) {
        r.masks |= cf::kColor;
        r.rgb = s.m_rgbForeground & 0xFFFFFFu;
    }
    if (s.m_fontIndex >= 0) {
        r.masks |= cf::kTypeface | cf::kEATypeface | cf::kAnsiTypeface;
        r.font = static_cast<uint16_t>(s.m_fontIndex);
    }
    // A run under a point keeps the smallest size a slide takes rather than
    // none, which a reader would show at the master's size.
    // A face the system lacks comes as one whose letters are wider: where
    // the page's lines are narrower, the run is set that much smaller (a
    // slide has no narrowing of its own), or its lines run into the next
    // box or wrap again.
    // A raised or lowered run states the size that shows as large as the
    // page's mark once the slide program shrinks it.
    const double size = std::trunc(
        c_style::stated_size(double(s.ShownSize()), (f & (face::kSuperscript | face::kSubscript)) != 0) *
        scale);
    if (s.m_fontSize > 0) {
        r.masks |= cf::kSize;
        r.size = static_cast<uint16_t>(std::clamp(size, 1.0, 4000.0));
    }
    return r;
}

ParaRun ParaRunOf(const CParagraph& p, double scale) {
    ParaRun r;
    // The model numbers justification from 1 (left); 4 and 5 both justify.
    r.masks |= pf::kAlign;
    r.alignment = static_cast<uint16_t>(std::clamp<int>(p.m_justification, 1, 4) - 1);
    if (p.m_leftMargin != 0 || p.m_indent != 0) {
        r.masks |= pf::kLeftMargin | pf::kIndent;
        r.leftMargin = std::max<int16_t>(0, Units(p.m_leftMargin, scale));
        r.indent = std::max<int16_t>(0, Units(p.m_indent, scale));
    }
    if (p.m_lineSpacingMode != 0 && p.m_lineSpacing > 0) {
        r.masks |= pf::kLineSpacing;
        r.lineSpacing = static_cast<int16_t>(-Units(p.m_lineSpacing, scale));
    } else if (p.m_lineSpacingMode == 0 && p.m_lineSpacingInLines > 0 && p.m_lineSpacingInLines != 1.0f) {
        r.masks |= pf::kLineSpacing;
        r.lineSpacing = static_cast<int16_t>(std::min(1000.0f, p.m_lineSpacingInLines * 100.0f));
    }
    if (p.m_spaceBefore > 0) {
        r.masks |= pf::kSpaceBefore;
        r.spaceBefore = static_cast<int16_t>(-Units(p.m_spaceBefore, scale));
    }
    if (p.m_spaceAfter > 0) {
        r.masks |= pf::kSpaceAfter;
        r.spaceAfter = static_cast<int16_t>(-Units(p.m_spaceAfter, scale));
    }
    const size_t tabs = std::min<size_t>(p.m_numTabs, kMaxTabs);
    for (size_t t = 0; t < tabs; ++t) {
        const TabInformation* tab = p.GetIndexTabInformation(static_cast<long>(t));
        if (tab == nullptr) continue;
        uint16_t type = 0;
        switch (tab->m_alignment) {
            case 7:
                type = 1;
                break;
            case 8:
                type = 2;
                break;
            case 9:
                type = 3;
                break;
            default:
                break;
        }
        r.tabs.push_back({static_cast<uint16_t>(std::max<int16_t>(0, Units(tab->m_position, scale))), type});
    }
    if (!r.tabs.empty()) r.masks |= pf::kTabStops;
    return r;
}

long BuildTextBody(const CDocument& document, const CText& text, double scale, TextBody* out) {
    TextBody body;
    std::vector<size_t> starts;
    long err = 0;
    const std::string utf8 = cell_value::PlainText(&document, text, &starts, &err, '\r');
    if (err != 0) return err;
    const unsigned runs = text.m_styles.GetStyleCount();
    std::vector<std::string> texts(std::min<size_t>(runs, starts.size()));
    for (unsigned r = 0; r < texts.size(); ++r) {
        const size_t from = std::min(starts[r], utf8.size());
        const size_t to = r + 1 < starts.size() ? std::min(starts[r + 1], utf8.size()) : utf8.size();
        if (to > from) texts[r] = utf8.substr(from, to - from);
    }
    LayLeaders(document, text, scale, texts);
    for (unsigned r = 0; r < texts.size(); ++r) {
        const CStyle* style = text.m_styles.GetIndexStyle(r);
        if (style == nullptr || texts[r].empty()) continue;
        const bool capitals = (style->m_faceStyle & (face::kAllCaps | face::kSmallCaps)) != 0;
        const std::u16string units = Clean(tv::utf16_from_utf8(texts[r]), capitals);
        if (units.empty()) continue;
        CharRun run = CharRunOf(*style, scale);
        run.count = static_cast<uint32_t>(units.size());
        // Runs of the same look are one run.
        if (!body.runs.empty()) {
            CharRun& last = body.runs.back();
            if (last.masks == run.masks && last.style == run.style && last.font == run.font &&
                last.size == run.size && last.rgb == run.rgb && last.position == run.position) {
                last.count += run.count;
                body.chars += units;
                continue;
            }
        }
        body.runs.push_back(run);
        body.chars += units;
    }
    // A running foot's page number is the slide's number: the field's mark
    // stands in the text where the number shows.
    for (size_t k = 0; k < body.chars.size(); ++k) {
        if (body.chars[k] != kPageNumber) continue;
        body.chars[k] = kFieldMark;
        body.slideNumbers.push_back(static_cast<uint32_t>(k));
    }
    // One paragraph run per paragraph of the text, in the model's order.
    size_t at = 0;
    unsigned index = 0;
    const unsigned paragraphs = text.m_paragraphs.GetParagraphCount();
    while (at < body.chars.size() || body.paragraphs.empty()) {
        size_t end = body.chars.find(kParagraphEnd, at);
        end = end == std::u16string::npos ? body.chars.size() : end + 1;
        const CParagraph* p = index < paragraphs ? text.m_paragraphs.GetIndexParagraph(index) : nullptr;
        if (p == nullptr && paragraphs > 0) p = text.m_paragraphs.GetIndexParagraph(paragraphs - 1);
        ParaRun run = p != nullptr ? ParaRunOf(*p, scale) : ParaRun{};
        run.count = static_cast<uint32_t>(end - at);
        body.paragraphs.push_back(std::move(run));
        at = end;
        ++index;
        if (end == body.chars.size()) break;
    }
    for (const ParaRun& p : body.paragraphs)
        if (!p.tabs.empty()) {
            body.rulerTabs = p.tabs;
            break;
        }
    if (body.runs.empty()) {
        CharRun run;
        run.count = static_cast<uint32_t>(body.chars.size());
        body.runs.push_back(run);
    }
    *out = std::move(body);
    return 0;
}

void WriteStyleTextProp(compound::art::RecordWriter& out, const TextBody& body) {
    for (size_t i = 0; i < body.paragraphs.size(); ++i) {
        const ParaRun& p = body.paragraphs[i];
        out.U32(p.count + (i + 1 == body.paragraphs.size() ? 1 : 0));
        out.U16(0);  // indent level
        out.U32(p.masks);
        if (p.masks & pf::kAlign) out.U16(p.alignment);
        if (p.masks & pf::kLineSpacing) out.U16(static_cast<uint16_t>(p.lineSpacing));
        if (p.masks & pf::kSpaceBefore) out.U16(static_cast<uint16_t>(p.spaceBefore));
        if (p.masks & pf::kSpaceAfter) out.U16(static_cast<uint16_t>(p.spaceAfter));
        if (p.masks & pf::kLeftMargin) out.U16(static_cast<uint16_t>(p.leftMargin));
        if (p.masks & pf::kIndent) out.U16(static_cast<uint16_t>(p.indent));
        if (p.masks & pf::kTabStops) {
            out.U16(static_cast<uint16_t>(p.tabs.size()));
            for (const TabStop& t : p.tabs) {
                out.U16(t.position);
                out.U16(t.type);
            }
        }
    }
    for (size_t i = 0; i < body.runs.size(); ++i) {
        const CharRun& r = body.runs[i];
        out.U32(r.count + (i + 1 == body.runs.size() ? 1 : 0));
        out.U32(r.masks);
        if (r.masks & cf::kStyleBits) out.U16(r.style);
        if (r.masks & cf::kTypeface) out.U16(r.font);
        if (r.masks & cf::kEATypeface) out.U16(r.font);
        if (r.masks & cf::kAnsiTypeface) out.U16(r.font);
        if (r.masks & cf::kSize) out.U16(r.size);
        if (r.masks & cf::kColor) {
            out.U8(static_cast<uint8_t>(r.rgb >> 16));
            out.U8(static_cast<uint8_t>(r.rgb >> 8));
            out.U8(static_cast<uint8_t>(r.rgb));
            out.U8(0xFE);
        }
        if (r.masks & cf::kPosition) out.U16(static_cast<uint16_t>(r.position));
    }
}

void WriteTextRuler(compound::art::RecordWriter& out, const TextBody& body) {
    if (body.rulerTabs.empty()) return;
    constexpr uint32_t kRulerTabStops = 0x4;
    out.U32(kRulerTabStops);
    out.U16(static_cast<uint16_t>(body.rulerTabs.size()));
    for (const TabStop& t : body.rulerTabs) {
        out.U16(t.position);
        out.U16(t.type);
    }
}

}  // namespace ppt
