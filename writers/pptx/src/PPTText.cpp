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
constexpr long kMaxTabs = 32;
constexpr uint32_t kShadowGrey = 0xDDDDDD;
// A run's horizontal scaling for its whole width.
constexpr float kWholeScaling = 10000;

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
    std::string xml = table ? "<a:txBody>" : "<p:txBody>";
    xml += BodyProperties(box);
    const unsigned count = m_text.m_paragraphs.GetParagraphCount();
    long written = 0;
    for (unsigned i = 0; i < count; ++i) {
        long err = WriteParagraph(static_cast<long>(i), xml);
        if (err != 0) return err;
        ++written;
    }
    // The schema wants at least one paragraph in every text body.
    if (written == 0) xml += "<a:p/>";
    xml += table ? "</a:txBody>" : "</p:txBody>";
    return pptx::Put(*m_writer, xml);
}

std::string CPPTText::BodyProperties(const PPTTextBoxRecord& box) {
    std::string xml = "<a:bodyPr";
    xml += pptx::Attr("lIns", pptx::Emu(box.Inset(1) * m_scale));
    xml += pptx::Attr("tIns", pptx::Emu(box.Inset(0) * m_scale));
    xml += pptx::Attr("rIns", pptx::Emu(box.Inset(3) * m_scale));
    xml += pptx::Attr("bIns", pptx::Emu(box.Inset(2) * m_scale));
    const int64_t direction = box.Direction();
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
    if (left != 0) xml += pptx::Attr("marL", left);
    if (right != 0) xml += pptx::Attr("marR", right);
    if (indent != 0) xml += pptx::Attr("indent", pptx::Clamp32(static_cast<double>(indent)));
    if (p->m_justification != 1) xml += pptx::Attr("algn", ParagraphAlignment(p->m_justification));
    xml += ">";
    const int64_t exact = Scaled(p->m_lineSpacing, 100.0f * m_scale);
    if (p->m_lineSpacingMode != 0 && exact > 0)
        xml += "<a:lnSpc><a:spcPts" + pptx::Attr("val", std::min<int64_t>(exact, 158400)) + "/></a:lnSpc>";
    else if (p->m_lineSpacingMode == 0 && p->m_lineSpacingInLines > 0 && p->m_lineSpacingInLines != 1.0f)
        xml += "<a:lnSpc><a:spcPct" + pptx::Attr("val", Scaled(p->m_lineSpacingInLines, 100000.0f)) +
               "/></a:lnSpc>";
    const int64_t before = static_cast<int64_t>(std::trunc(p->m_spaceBefore * m_scale)) * 100;
    const int64_t after = static_cast<int64_t>(std::trunc(p->m_spaceAfter * m_scale)) * 100;
    if (before > 0)
        xml += "<a:spcBef><a:spcPts" + pptx::Attr("val", std::min<int64_t>(before, 158400)) + "/></a:spcBef>";
    if (after > 0)
        xml += "<a:spcAft><a:spcPts" + pptx::Attr("val", std::min<int64_t>(after, 158400)) + "/></a:spcAft>";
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
        float size = run_text::StatedSize(style->m_fontSize, shifted);
        // A face the system lacks comes as one whose letters are wider:
        // where the page's lines are narrower, the run is set that much
        // smaller (a slide has no narrowing of its own), or its lines run
        // into the next box or wrap again.
        if (style->m_hScaling > 0 && style->m_hScaling < kWholeScaling)
            size = size * style->m_hScaling / kWholeScaling;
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

long CPPTText::WriteParagraph(long index, std::string& out) {
    CParagraph* p = m_text.m_paragraphs.GetIndexParagraph(static_cast<unsigned>(index));
    if (p == nullptr) return 0;
    std::string xml = "<a:p>" + ParagraphProperties(index);
    const unsigned runCount = m_text.m_styles.GetStyleCount();
    long remaining = static_cast<long>(p->m_length);
    long run = p->m_firstStyle;
    long last = -1;
    // A paragraph whose first run index is out of the list writes no runs.
    if (run < 0 || static_cast<unsigned>(run) >= runCount) remaining = 0;
    // Neighbouring runs that look the same on the slide are written as one:
    // the model splits text where a slide shows no difference.
    std::string openProperties, openText;
    bool open = false;
    while (remaining > 0 && run >= 0 && static_cast<unsigned>(run) < runCount) {
        CStyle* style = m_text.m_styles.GetIndexStyle(static_cast<unsigned>(run));
        if (style == nullptr) break;
        if (!IsIgnorableRun(run)) {
            std::string text;
            long err = RunText(run, text);
            long link = 0;
            if (err == 0) err = LinkOf(style, &link);
            if (err != 0) return err;
            std::string properties = RunProperties(style, 1, link);
            if (open && properties != openProperties) {
                run_text::AppendDrawingRuns(openText, openProperties, xml);
                openText.clear();
            }
            openProperties = std::move(properties);
            openText += text;
            open = true;
        }
        last = run;
        // A run longer than what is left ends the paragraph.
        remaining -= std::max<long>(1, static_cast<long>(style->m_length));
        ++run;
    }
    if (open) run_text::AppendDrawingRuns(openText, openProperties, xml);
    if (last < 0 && p->m_firstStyle > 0) last = p->m_firstStyle - 1;
    if (last >= 0) xml += RunProperties(m_text.m_styles.GetIndexStyle(static_cast<unsigned>(last)), 0);
    xml += "</a:p>";
    out += xml;
    return 0;
}
