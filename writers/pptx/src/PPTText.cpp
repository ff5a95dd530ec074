// Text bodies: body properties, paragraphs with their properties, runs and
// their properties, and the run text.
#include "pptx/PPTText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PPTMarkup.h"
#include "frame/engine_records.h"
#include "mac/utf8.h"
#include "officemodel/CAnnotation.h"
#include "ooxml/DrawingShapes.h"
#include "ooxml/LinkTargets.h"
#include "ooxml/RunText.h"
#include "ooxml/XMLEscape.h"

namespace {
constexpr unsigned char kReturn = 13;
constexpr unsigned char kPlaceholder6 = 6;
constexpr unsigned char kPageNumber = 1;
// The slide-number field's id: fixed, so that the same input makes the same
// package.
constexpr const char* kSlideNumberFieldId = "{6D1A35C2-9E4B-4F7A-8C3D-2B5E7A91F064}";
constexpr long kMaxTabs = 32;
constexpr uint32_t kShadowGrey = 0xDDDDDD;
// A run's horizontal scaling for its whole width.

namespace face {
constexpr uint32_t kBold = 0x2, kItalic = 0x4, kUnderline = 0x8, kShadow = 0x20, kDoubleUnderline = 0x100,
                   kSuperscript = 0x200, kSubscript = 0x400, kStrike = 0x800, kAllCaps = 0x4000,
                   kSmallCaps = 0x8000;
}

// trunc(value × factor) in single precision, as the model's floats carry it.
int64_t Scaled(float value, float factor) { return pptx::Clamp32(static_cast<double>(value * factor)); }

}  // namespace

void CPPTText::InitializeText(CWrapper wrapper, CText text, CXMLWriter* writer, CFontList fonts,
                              CTextConversions conversions) {
    m_wrapper = wrapper;
    m_text = text;
    m_writer = writer;
    m_fonts = fonts;
    m_conversions = conversions;
    m_vertical = 0;
}

long CPPTText::ProcessText(const PPTTextBoxRecord& box) { return ProcessBody(box, false); }

long CPPTText::ProcessTableText(const PPTTextBoxRecord& box) { return ProcessBody(box, true); }

long CPPTText::ProcessBody(const PPTTextBoxRecord& box, bool table) {
    if (m_writer == nullptr) return paramErr;
    const unsigned count = m_text.m_paragraphs.GetParagraphCount();
    std::vector<std::vector<Piece>> paragraphs(count);
    for (unsigned i = 0; i < count; ++i)
        if (long err = ParagraphPieces(static_cast<long>(i), paragraphs[i]); err != 0) return err;
    m_fit = 1;
    if (!table) m_fit = FitShare(box, paragraphs);
    m_stated = 0;
    m_leadBefore = 0;
    if (const CParagraph* first = m_text.m_paragraphs.GetIndexParagraph(0); first != nullptr && count > 0)
        m_leadBefore = std::max(0.0f, first->m_spaceBefore);
    std::string xml = table ? "<a:txBody>" : "<p:txBody>";
    xml += BodyProperties(box);
    long written = 0;
    for (unsigned i = 0; i < count; ++i) {
        long err = WriteParagraph(static_cast<long>(i), paragraphs[i], xml);
        if (err != 0) return err;
        ++written;
    }
    // The schema wants at least one paragraph in every text body.
    if (written == 0) xml += "<a:p/>";
    xml += table ? "</a:txBody>" : "</p:txBody>";
    return pptx::Put(*m_writer, xml);
}

double CPPTText::FitShare(const PPTTextBoxRecord& box, std::vector<std::vector<Piece>>& paragraphs) const {
    // Only lines the box does not wrap again can run past it; a turned box
    // sets its lines along its height.
    if (m_boxWidth <= 0 || box.Direction() != 0 || !(IsSingleLine() || run_text::HasLineFeed(&m_text)))
        return 1;
    // A line is taken to run past its box only beyond what the estimate
    // may miss by, and never shrinks below this share.
    constexpr double kTolerance = 1.02, kLeast = 0.6;
    for (const std::vector<Piece>& pieces : paragraphs)
        for (const Piece& piece : pieces)
            for (size_t at = 0; at < piece.text.size();)
                if (!text_widths::Measurable(text_widths::NextCharacter(piece.text, at))) return 1;
    const double inner = m_boxWidth - std::max<int16_t>(0, box.Inset(1)) - std::max<int16_t>(0, box.Inset(3));
    double share = 1;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const CParagraph* p = m_text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(i));
        if (p == nullptr || paragraphs[i].empty()) continue;
        const double room = inner - std::max(0.0f, p->m_leftMargin) - std::max(0.0f, p->m_rightMargin);
        const double widest = LayLine(*p, paragraphs[i], false);
        if (room > 0 && widest > room * kTolerance) share = std::min(share, room / widest);
    }
    return std::max(share, kLeast);
}

std::string CPPTText::BodyProperties(const PPTTextBoxRecord& box) {
    std::string xml = "<a:bodyPr";
    xml += pptx::Attr("lIns", pptx::Emu(box.Inset(1) * m_scale));
    const int64_t direction = box.Direction();
    // A slide program sets a body's first line at its top inset whatever
    // space its paragraph asks before it; a turned box keeps the space in
    // its paragraph, its top inset being a side of its lines.
    const double lead = direction == 0 ? m_leadBefore : 0;
    xml += pptx::Attr("tIns", pptx::Emu((box.Inset(0) + lead) * m_scale));
    xml += pptx::Attr("rIns", pptx::Emu(box.Inset(3) * m_scale));
    xml += pptx::Attr("bIns", pptx::Emu(box.Inset(2) * m_scale));
    if (direction != 0) {
        xml += pptx::Attr("vert", direction == 1 ? "vert" : "vert270");
        m_vertical = 1;
    }
    const int16_t wrap = box.Wrap();
    // Lines the source set end where it ended them: the box does not wrap
    // them again where the reader's faces are wider or narrower.
    if (IsSingleLine() || run_text::HasLineFeed(&m_text))
        xml += pptx::Attr("wrap", "none");
    else if (wrap >= 0 && wrap <= 6)
        xml += pptx::Attr("wrap", "square");
    if (m_boxHeight > 0 && !IsSingleLine()) return xml + "><a:normAutofit/></a:bodyPr>";
    xml += "/>";
    return xml;
}

bool CPPTText::IsSingleLine() const {
    if (m_boxHeight <= 0 || m_text.m_paragraphs.GetParagraphCount() != 1) return false;
    // A second line would need the box to be about twice the size of its
    // largest letters, beyond the couple of points of room a box gets (on
    // a line of tiny print that room alone is more than a line).
    constexpr double kSecondLine = 1.8, kRoom = 2;
    float largest = 0;
    const unsigned runs = m_text.m_styles.GetStyleCount();
    for (unsigned i = 0; i < runs; ++i)
        if (const CStyle* run = m_text.m_styles.GetIndexStyle(i))
            largest = std::max(largest, run->m_fontSize);
    return largest > 0 && m_boxHeight < kSecondLine * largest + kRoom;
}

const char* CPPTText::ParagraphAlignment(uint8_t justification) {
    const char* align = drawing_shapes::ParagraphAlignment(justification);
    return align != nullptr ? align : "l";
}

const char* CPPTText::TabAlignment(uint16_t code) {
    switch (code) {
        case 7:
            return "ctr";
        case 8:
            return "r";
        case 9:
            return "dec";
        default:
            return "l";  // 6, and codes the model does not name
    }
}

std::string CPPTText::ParagraphProperties(long index) {
    CParagraph* p = m_text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(index));
    if (p == nullptr) return {};
    std::string xml = "<a:pPr";
    const int64_t left = Scaled(p->m_leftMargin, 12700.0f * m_scale);
    const int64_t right = Scaled(p->m_rightMargin, 12700.0f * m_scale);
    const int64_t indent = Scaled(p->m_indent, 12700.0f * m_scale) - left;
    // A reader carries what one paragraph states on to the next of the
    // body that leaves it out: after a paragraph that stated an indent, a
    // spacing or an alignment, the next states its own, if only the
    // default.
    const uint32_t carried = m_stated;
    m_stated = 0;
    const auto state = [&](uint32_t what, bool differs) {
        m_stated |= differs ? what : 0;
        return differs || (carried & what) != 0;
    };
    if (state(kStatedLeft, left != 0)) xml += pptx::Attr("marL", left);
    if (state(kStatedRight, right != 0)) xml += pptx::Attr("marR", right);
    if (state(kStatedIndent, indent != 0))
        xml += pptx::Attr("indent", pptx::Clamp32(static_cast<double>(indent)));
    if (state(kStatedAlignment, p->m_justification != 1))
        xml += pptx::Attr("algn", ParagraphAlignment(p->m_justification));
    xml += ">";
    const int64_t exact = Scaled(p->m_lineSpacing, 100.0f * m_scale);
    const bool inLines =
        p->m_lineSpacingMode == 0 && p->m_lineSpacingInLines > 0 && p->m_lineSpacingInLines != 1.0f;
    if (p->m_lineSpacingMode != 0 && exact > 0 && state(kStatedSpacing, true))
        xml += "<a:lnSpc><a:spcPts" + pptx::Attr("val", std::min<int64_t>(exact, 158400)) + "/></a:lnSpc>";
    else if (state(kStatedSpacing, inLines))
        xml += "<a:lnSpc><a:spcPct" +
               pptx::Attr("val", inLines ? Scaled(p->m_lineSpacingInLines, 100000.0f) : 100000) +
               "/></a:lnSpc>";
    // The first paragraph's space stands in the body's top inset.
    const float spaceBefore = index == 0 && m_vertical == 0 ? 0.0f : p->m_spaceBefore;
    const int64_t before = static_cast<int64_t>(std::trunc(spaceBefore * m_scale)) * 100;
    const int64_t after = static_cast<int64_t>(std::trunc(p->m_spaceAfter * m_scale)) * 100;
    if (state(kStatedBefore, before > 0))
        xml += "<a:spcBef><a:spcPts" + pptx::Attr("val", std::clamp<int64_t>(before, 0, 158400)) +
               "/></a:spcBef>";
    if (state(kStatedAfter, after > 0))
        xml += "<a:spcAft><a:spcPts" + pptx::Attr("val", std::clamp<int64_t>(after, 0, 158400)) +
               "/></a:spcAft>";
    if (p->m_numTabs > 0) {
        std::string tabs;
        const long n = std::min<long>(p->m_numTabs, kMaxTabs);
        for (long t = 0; t < n; ++t) {
            TabInformation* tab = p->GetIndexTabInformation(t);
            if (tab == nullptr) continue;
            tabs += "<a:tab" + pptx::Attr("pos", pptx::Emu((tab->m_position - p->m_leftMargin) * m_scale)) +
                    pptx::Attr("algn", TabAlignment(tab->m_alignment)) + "/>";
        }
        if (!tabs.empty()) xml += "<a:tabLst>" + tabs + "</a:tabLst>";
    }
    CStyle cleared;
    cleared.InitializeStyle();
    xml += RunProperties(&cleared, 2);
    xml += "</a:pPr>";
    return xml;
}

long CPPTText::LinkOf(const CStyle* run, long* number) {
    *number = 0;
    if (m_links == nullptr || !m_relate || run == nullptr) return 0;
    const long count = m_links->GetAnnotationCount();
    for (long i = 0; i < count; ++i) {
        const CAnnotation* a = m_links->GetIndexAnnotation(i);
        if (a == nullptr || a->m_kind != static_cast<int32_t>(annotation_layout::kKindLink) ||
            a->m_anchor != static_cast<int64_t>(run->m_start) || a->m_linkData == nullptr)
            continue;
        const long size = m_wrapper.GetPtrSize(a->m_linkData);
        if (size < 2) continue;
        std::u16string units(static_cast<size_t>(size) / 2, u'\0');
        std::memcpy(units.data(), a->m_linkData, units.size() * 2);
        // A target of another scheme (a script, a file) stays plain text.
        const std::string target = link_targets::SafeExternal(tv::utf8_from_utf16(units));
        if (target.empty()) continue;
        return m_relate(target, number);
    }
    return 0;
}

std::string CPPTText::RunProperties(const CStyle* style, short kind, long link) {
    if (style == nullptr) return {};
    static const char* const kNames[] = {"a:endParaRPr", "a:rPr", "a:defRPr"};
    const char* name = kNames[kind < 0 || kind > 2 ? 1 : kind];
    std::string xml = std::string("<") + name;
    const uint32_t f = style->m_faceStyle;
    if (kind == 2 && m_vertical) xml += pptx::Attr("kumimoji", "1");
    xml += pptx::Attr("lang", "en-US");
    // A run under a point keeps the smallest size the schema takes (one
    // point) rather than none, which a reader shows at its default size.
    const bool sized = style->m_fontSize * m_scale > 0 && kind != 2;
    const bool shifted = (f & (face::kSuperscript | face::kSubscript)) != 0;
    const CFont* font =
        style->m_fontIndex >= 0 ? m_fonts.GetIndexFont(static_cast<unsigned>(style->m_fontIndex)) : nullptr;
    if (sized) {
        float size = run_text::StatedSize(style->ShownSize(), shifted);
        if (m_fit < 1) size = static_cast<float>(size * m_fit);
        // The schema takes sizes from 1 to 4000 points.
        xml += pptx::Attr("sz", std::clamp<int64_t>(Scaled(size, 100.0f * m_scale), 100, 400000));
    }
    if (f & face::kBold) xml += pptx::Attr("b", "1");
    if (f & face::kItalic) xml += pptx::Attr("i", "1");
    if (f & face::kUnderline)
        xml += pptx::Attr("u", "sng");
    else if (f & face::kDoubleUnderline)
        xml += pptx::Attr("u", "dbl");
    if (f & face::kStrike) xml += pptx::Attr("strike", "sngStrike");
    if (std::trunc(style->m_charSpacing * m_scale) != 0)
        xml += pptx::Attr(
            "spc", std::clamp<int64_t>(Scaled(style->m_charSpacing, 100.0f * m_scale), -400000, 400000));
    if (f & face::kSubscript)
        xml += pptx::Attr("baseline", "-25000");
    else if (f & face::kSuperscript)
        xml += pptx::Attr("baseline", "30000");
    if (f & face::kAllCaps)
        xml += pptx::Attr("cap", "all");
    else if (f & face::kSmallCaps)
        xml += pptx::Attr("cap", "small");
    std::string children;
    if (kind != 2) {
        if ((style->m_rgbForeground & 0xFFFFFFu) != 0)
            children += "<a:solidFill>" + pptx::ColorElement(style->m_rgbForeground) + "</a:solidFill>";
        if (f & face::kShadow)
            children +=
                "<a:effectLst><a:outerShdw blurRad=\"38100\" dist=\"38100\" dir=\"2700000\" algn=\"tl\">" +
                pptx::ColorElement(kShadowGrey) + "</a:outerShdw></a:effectLst>";
        if (sized && font != nullptr && font->m_name != nullptr && font->GetNameLength() > 0) {
            const std::string face = xmlescape::Escape(
                font->m_name, static_cast<std::size_t>(font->GetNameLength()), xmlescape::Context::Attribute);
            const std::string tail =
                pptx::Attr("typeface", face.c_str()) +
                pptx::Attr("charset", static_cast<int64_t>(static_cast<int8_t>(font->m_charset))) + "/>";
            children += "<a:latin" + tail + "<a:ea" + tail + "<a:cs" + tail;
        }
        if (link > 0) children += "<a:hlinkClick r:id=\"rId" + std::to_string(link) + "\"/>";
    }
    if (children.empty()) return xml + "/>";
    return xml + ">" + children + "</" + name + ">";
}

bool CPPTText::IsIgnorableRun(long index) const {
    CStyle* run = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(index));
    long n = 0;
    const char* bytes = run_text::RunBytes(&m_text, run, &n);
    if (bytes == nullptr) return run != nullptr && run->m_length == 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (n == 1) return b[0] == kReturn || b[0] == kPlaceholder6;
    if (n == 2) return b[1] == kReturn && (b[0] == ' ' || b[0] == kPlaceholder6);
    return false;
}

long CPPTText::RunText(long index, std::string& out) {
    CStyle* run = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(index));
    if (run == nullptr) return 0;
    long n = 0;
    const char* bytes = run_text::RunBytes(&m_text, run, &n);
    if (bytes == nullptr) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // The paragraph's end (and a blank before it) is no text of the run.
    if (n > 1 && b[n - 1] == kReturn) {
        --n;
        if (n > 0 && b[n - 1] == ' ') --n;
    }
    return run_text::ToXML(m_wrapper, m_conversions, &m_fonts, &m_text, run, n, out);
}

long CPPTText::ParagraphPieces(long index, std::vector<Piece>& pieces) {
    CParagraph* p = m_text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(index));
    if (p == nullptr) return 0;
    const unsigned runCount = m_text.m_styles.GetStyleCount();
    long remaining = static_cast<long>(p->m_length);
    long run = p->m_firstStyle;
    // A paragraph whose first run index is out of the list writes no runs.
    if (run < 0 || static_cast<unsigned>(run) >= runCount) remaining = 0;
    while (remaining > 0 && run >= 0 && static_cast<unsigned>(run) < runCount) {
        CStyle* style = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(run));
        if (style == nullptr) break;
        if (!IsIgnorableRun(run)) {
            Piece piece;
            piece.style = style;
            long err = RunText(run, piece.text);
            if (err == 0) err = LinkOf(style, &piece.link);
            if (err != 0) return err;
            const CFont* font = style->m_fontIndex >= 0
                                    ? m_fonts.GetIndexFont(static_cast<unsigned>(style->m_fontIndex))
                                    : nullptr;
            std::string_view name;
            if (font != nullptr && font->m_name != nullptr && font->GetNameLength() > 0)
                name = std::string_view(font->m_name, static_cast<size_t>(font->GetNameLength()));
            piece.face = text_widths::FaceOf(name, (style->m_faceStyle & face::kBold) != 0);
            piece.size = style->ShownSize();
            // A running foot's page number is the slide's number; the run's
            // text drops the placeholder, so the field stands before the
            // text where the run begins with it, after it otherwise.
            long n = 0;
            const char* bytes = run_text::RunBytes(&m_text, style, &n);
            const void* mark = bytes != nullptr && n > 0 && m_slideNumber > 0
                                   ? std::memchr(bytes, kPageNumber, static_cast<size_t>(n))
                                   : nullptr;
            if (mark != nullptr) {
                Piece number = piece;
                number.text = std::to_string(m_slideNumber);
                number.slideNumber = true;
                number.link = 0;
                const bool leads = mark == bytes;
                if (!leads && !piece.text.empty()) pieces.push_back(piece);
                pieces.push_back(std::move(number));
                if (leads && !piece.text.empty()) pieces.push_back(std::move(piece));
            } else {
                pieces.push_back(std::move(piece));
            }
        }
        // A run longer than what is left ends the paragraph.
        remaining -= std::max<long>(1, static_cast<long>(style->m_length));
        ++run;
    }
    return 0;
}

double CPPTText::LayLine(const CParagraph& p, std::vector<Piece>& pieces, bool leaders) const {
    std::vector<text_widths::Span*> spans;
    spans.reserve(pieces.size());
    for (Piece& piece : pieces) spans.push_back(&piece);
    return text_widths::LayLine(p, spans.data(), spans.size(), true, m_fit, leaders);
}

long CPPTText::WriteParagraph(long index, std::vector<Piece>& pieces, std::string& out) {
    CParagraph* p = m_text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(index));
    if (p == nullptr) return 0;
    if (text_widths::HasLeader(*p)) LayLine(*p, pieces, true);
    std::string xml = "<a:p>" + ParagraphProperties(index);
    // Neighbouring runs that look the same on the slide are written as one:
    // the model splits text where a slide shows no difference.
    std::string openProperties, openText;
    bool open = false;
    for (const Piece& piece : pieces) {
        std::string properties = RunProperties(piece.style, 1, piece.link);
        if (piece.slideNumber) {
            if (open) run_text::AppendDrawingRuns(openText, openProperties, xml);
            openText.clear();
            open = false;
            xml += std::string("<a:fld id=\"") + kSlideNumberFieldId + "\" type=\"slidenum\">" + properties +
                   "<a:t>" + piece.text + "</a:t></a:fld>";
            continue;
        }
        if (open && properties != openProperties) {
            run_text::AppendDrawingRuns(openText, openProperties, xml);
            openText.clear();
        }
        openProperties = std::move(properties);
        openText += piece.text;
        open = true;
    }
    if (open) run_text::AppendDrawingRuns(openText, openProperties, xml);
    // The paragraph's end takes the properties of its last run.
    const unsigned runCount = m_text.m_styles.GetStyleCount();
    long last = -1;
    if (p->m_firstStyle >= 0 && static_cast<unsigned>(p->m_firstStyle) < runCount && p->m_length > 0) {
        long remaining = static_cast<long>(p->m_length);
        for (long run = p->m_firstStyle; remaining > 0 && static_cast<unsigned>(run) < runCount; ++run) {
            const CStyle* style = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(run));
            if (style == nullptr) break;
            last = run;
            remaining -= std::max<long>(1, static_cast<long>(style->m_length));
        }
    }
    if (last < 0 && p->m_firstStyle > 0) last = p->m_firstStyle - 1;
    if (last >= 0) xml += RunProperties(m_text.m_styles.GetIndexStyle(static_cast<unsigned>(last)), 0);
    xml += "</a:p>";
    out += xml;
    return 0;
}
