// The layout framework: opening, placeholders, prompts and fields, list
// styles, closing; the eleven layouts' placeholders and places; the master.
#include "pptx/SlideLayout.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "PPTMarkup.h"

namespace {
// One row of the table that WritePlaceHolder turns into a p:ph element. fixedIndex has three
// cases: a positive value is written as idx unchanged, 0 takes the next value of m_indexCounter,
// and a negative value leaves idx out.
struct KindInfo {
    const char* baseName;
    const char* type;    // null: no type attribute
    int16_t fixedIndex;  // 0: counted
    const char* size;    // sz of p:ph, or null
    // True when GetShapeDimension is to be asked for a place. Kinds with false always get an empty
    // p:spPr and do not advance m_placeholderCounter.
    bool askPlace;
    bool vertical;
};
// Indexed directly by ShapeTypes, so the rows must stay in the order of that enum's values. A new
// kind needs its row at the matching position, as nothing checks the index.
const KindInfo kKinds[] = {
    {"Title", "ctrTitle", -1, nullptr, true, false},
    {"Subtitle", "subTitle", 0, nullptr, true, false},
    {"Date Placeholder", "dt", 10, "half", false, false},
    {"Footer Placeholder", "ftr", 11, "quarter", false, false},
    {"Slide Number Placeholder", "sldNum", 12, "quarter", false, false},
    {"Title", "title", -1, nullptr, true, false},
    {"Content Placeholder", nullptr, 0, nullptr, true, false},
    {"Text Placeholder", "body", 0, nullptr, true, false},
    {"Picture Placeholder", "pic", 0, nullptr, true, false},
    {"Vertical Text Placeholder", "body", 0, nullptr, true, true},
    {"Vertical Title", "title", -1, nullptr, true, true},
};
const char kTitlePrompt[] = "Click to edit Master title style";
const char kSubtitlePrompt[] = "Click to edit Master subtitle style";
// One prompt per list level, five in all. Content and vertical text placeholders write all of
// them, a text placeholder just the first.
const char* const kLevelPrompts[] = {"Click to edit Master text style", "Second Level", "Third Level",
                                     "Fourth Level", "Fifth Level"};
// Bits of LevelStyle::face, tested one by one in ListLevels, so they can be combined: the section
// header title uses both.
constexpr uint32_t kBold = 0x2, kAllCaps = 0x4000;

// What ListLevels gathers for one placeholder before writing any XML. The switch there fills it
// in, and the loop after it applies the same settings to each level.
struct LevelStyle {
    const char* align = nullptr;
    bool indent = false;
    bool margin = false;
    // Like margin, but level 1 gets no marL attribute at all instead of marL="0".
    bool marginFromLevel2 = false;
    bool noBullet = false;
    bool tint = false;
    uint32_t face = 0;
    // Writes lvl1pPr alone instead of nine levels; the title styles set it.
    bool onlyLevel1 = false;
};

// The level's left margin, points: 0 for level 1, W / d for the others.
float LevelMargin(float width, int level) {
    // Eight divisors serve levels 2 to 9, hence the offset of 2. For a width of 720, level 2 gets
    // 720 / 20 = 36 points and level 3 gets 72.
    static const float kDivisors[] = {20, 10, 6.67f, 5, 4, 3.33f, 2.86f, 2.5f};
    return level <= 1 ? 0.0f : width / kDivisors[level - 2];
}
}  // namespace

// Restarts shape numbering and counted idx values, so it has to run before each new layout or the
// numbers carry on from the last one. m_type is not set here, yet GenerateLayout switches on it
// and needs it to hold the wanted layout by then.
void CSlideLayout::InitializeLayout(CWrapper wrapper, int fork, CTextConversions conversions,
                                    CPageSetup setup) {
    m_wrapper = wrapper;
    m_writer.Initialize(wrapper);
    m_fork = fork;
    m_conversions = conversions;
    m_setup = setup;
    m_shapeCounter = 1;
    m_indexCounter = 1;
}

long CSlideLayout::Flush() { return pptx::Flush(m_writer, m_fork); }

// The types count from 1, so entry type - 1 belongs to each. Both this table and the one in
// GetSlideLayoutName follow the enum's order, and any value outside 1 to 11 is treated as blank.
const char* CSlideLayout::GetSlideLayoutType(SlideLayoutTypes type) {
    static const char* const kTypes[] = {"title", "obj",   "secHead", "twoObj", "twoTxTwoObj",   "titleOnly",
                                         "blank", "objTx", "picTx",   "vertTx", "vertTitleAndTx"};
    return type >= 1 && type <= 11 ? kTypes[type - 1] : "blank";
}

const char* CSlideLayout::GetSlideLayoutName(SlideLayoutTypes type) {
    static const char* const kNames[] = {"Title Slide",
                                         "Title and Content",
                                         "Section Header",
                                         "Two Content",
                                         "Comparision",
                                         "Title Only",
                                         "Blank",
                                         "Content with Caption",
                                         "Picture with Caption",
                                         "Title and Vertical Text",
                                         "Vertical Title and Text"};
    return type >= 1 && type <= 11 ? kNames[type - 1] : "Blank";
}

// Builds a braced GUID-shaped text of 32 hex digits in groups of 8, 4, 4, 4 and 12, used as the id
// of the date and slide number fields. The digits come from std::rand, so the sequence depends on
// the program's seed.
std::string CSlideLayout::GenerateUniqueId() {
    static const int kGroups[] = {8, 4, 4, 4, 12};
    std::string id = "{";
    for (int g = 0; g < 5; ++g) {
        if (g > 0) id += '-';
        for (int k = 0; k < kGroups[g]; ++k) {
            const double r = static_cast<double>(std::rand());
            const int v = static_cast<int>(r / 2147483647.0 * 15.0);
            // The clamp keeps the index within the 16 digits whatever the scaling yields.
            id += "0123456789ABCDEF"[v < 0 ? 0 : v > 15 ? 15 : v];
        }
    }
    return id + "}";
}

// Gives the current UTC date as month/day/year without padding, for example 3/5/2024 for 5 March.
// It becomes the text stored inside the date field.
std::string CSlideLayout::TodayText() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r returns null when the time cannot be expressed as a calendar date; a fixed date
    // then keeps the field from being empty.
    if (gmtime_r(&now, &utc) == nullptr) return "1/1/2000";
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900);
    return text;
}

// Opens p:sldLayout, p:cSld and p:spTree, which WriteEndDefaultData closes, so the two must be
// paired with the shapes written between them. The shape tree's own group takes id 1, which is why
// WritePlaceHolder starts its ids at 2.
long CSlideLayout::WriteStartDefaultData(SlideLayoutTypes type) {
    m_type = type;
    std::string xml =
        std::string(pptx::kDeclaration) + "<p:sldLayout" + pptx::kNamespaces +
        pptx::Attr("type", GetSlideLayoutType(type)) + " preserve=\"1\"><p:cSld" +
        pptx::Attr("name", GetSlideLayoutName(type)) +
        "><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
        "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" "
        "y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";
    long err = pptx::Put(m_writer, xml);
    return err != 0 ? err : Flush();
}

long CSlideLayout::WriteEndDefaultData() {
    long err = pptx::Put(
        m_writer, "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>");
    return err != 0 ? err : Flush();
}

// Takes edges, not a size. Both edges are converted to EMU first and then subtracted, so x + cx is
// exactly the converted right edge, and two shapes sharing an edge in points also share it in the
// output.
std::string CSlideLayout::Transformation(double left, double top, double right, double bottom) const {
    const int64_t x = pptx::Emu(left), y = pptx::Emu(top);
    return "<a:xfrm><a:off" + pptx::Attr("x", x) + pptx::Attr("y", y) + "/><a:ext" +
           pptx::Attr("cx", pptx::Emu(right) - x) + pptx::Attr("cy", pptx::Emu(bottom) - y) + "/></a:xfrm>";
}

// Gives the placeholder's edges in the page's units, or sets use to 0, in which case the caller
// writes an empty p:spPr and the place is inherited from the master. Some layouts pick the place
// by kind, others by how many calls came before, through m_placeholderCounter. Those need the
// counter at 0 when the layout starts and the placeholders written in the order GenerateLayout
// lists them.
void CSlideLayout::GetShapeDimension(ShapeTypes kind, double& l, double& t, double& r, double& b,
                                     unsigned char& use) {
    const double W = m_setup.m_width, H = m_setup.m_height;
    auto set = [&](double a, double c, double d, double e) {
        l = a;
        t = c;
        r = d;
        b = e;
    };
    use = 1;
    switch (m_type) {
        // Divisors stand for fractions of the page: with a width of 960 the title's left edge is
        // 960 / 13.33, about 72.
        case SlideLayoutTitle:
            if (kind == ShapeCenterTitle)
                set(W / 13.33, H / 3.23, W / 1.1, H / 1.91);
            else if (kind == ShapeSubTitle)
                set(W / 6.68, H / 1.76, W / 1.18, H / 1.22);
            else
                use = 0;
            return;
        case SlideLayoutSectionHeader:
            if (kind == ShapeTitle)
                set(W / 12.66, H / 1.56, W / 1.076, H / 1.18);
            else if (kind == ShapeText)
                set(W / 12.66, 0.42 * H, W / 1.076, 0.64 * H);
            else
                use = 0;
            return;
        case SlideLayoutTwoContent:
            // The title returns here before the counter is touched, so the first content
            // placeholder sees 0 and takes the left half, and the next one takes the right.
            if (kind != ShapeContent) {
                use = 0;
            } else if (m_placeholderCounter++ == 0) {
                set(0.05 * W, 0.23 * H, 0.491 * W, 0.89 * H);
            } else {
                set(0.5 * W, 0.23 * H, 0.95 * W, 0.89 * H);
            }
            return;
        case SlideLayoutComparision: {
            // Rows follow the order of the calls after the title: left and right heading text,
            // then left and right content. Each heading's bottom, 0.3171, is the top of the
            // content below it.
            static const double kRects[][4] = {{0.05, 0.2038, 0.4918, 0.3171},
                                               {0.5079, 0.2038, 0.95, 0.3171},
                                               {0.05, 0.3171, 0.4918, 0.8932},
                                               {0.5079, 0.3171, 0.95, 0.8932}};
            const int n = m_placeholderCounter++;
            // The title is call 0. It gets no place of its own but still advances the counter, so
            // calls 1 to 4 map to rows 0 to 3.
            if (n < 1 || n > 4) {
                use = 0;
                return;
            }
            const double* q = kRects[n - 1];
            set(q[0] * W, q[1] * H, q[2] * W, q[3] * H);
            return;
        }
        case SlideLayoutContentwithCaption:
        case SlideLayoutPicturewithCaption: {
            // Here the title does have a place, so rows are used from call 0: title, then content
            // or picture, then caption text. Changing the order in GenerateLayout means reordering
            // these rows too.
            static const double kCaption[][4] = {
                {0.05, 0.03981, 0.379, 0.209}, {0.3909, 0.03981, 0.95, 0.89}, {0.05, 0.209, 0.3789, 0.89}};
            static const double kPicture[][4] = {
                {0.196, 0.7, 0.796, 0.78}, {0.196, 0.089, 0.796, 0.6893}, {0.196, 0.78, 0.796, 0.89}};
            const int n = m_placeholderCounter++;
            if (n > 2) {
                use = 0;
                return;
            }
            const double* q = m_type == SlideLayoutContentwithCaption ? kCaption[n] : kPicture[n];
            set(q[0] * W, q[1] * H, q[2] * W, q[3] * H);
            return;
        }
        case SlideLayoutVerticalTitleandText: {
            // Call 0 is the vertical title, a narrow column on the right; call 1 is the vertical
            // text filling the space to its left.
            const int n = m_placeholderCounter++;
            if (n == 0)
                set(0.725 * W, 0.04 * H, 0.95 * W, 0.89 * H);
            else if (n == 1)
                set(0.05 * W, 0.04 * H, 0.708 * W, 0.89 * H);
            else
                use = 0;
            return;
        }
        default:
            use = 0;
            return;
    }
}

// Returns the a:lstStyle for a placeholder in the current layout. There are three outcomes: a
// filled list, an empty element for kinds the layout does not style, and an empty string for
// layouts that have no styles here. Sizes scale with the page width.
std::string CSlideLayout::ListLevels(ShapeTypes kind) {
    const float W = m_setup.m_width;
    LevelStyle style;
    // Sizes per level, points (0: none).
    float sizes[9] = {};
    bool full = true;
    switch (m_type) {
        case SlideLayoutTitle:
            if (kind != ShapeSubTitle) return "<a:lstStyle/>";
            // No sizes are set for the subtitle, so its levels carry the tint but no sz attribute.
            style.align = "ctr";
            style.indent = style.margin = style.noBullet = style.tint = true;
            break;
        case SlideLayoutSectionHeader:
            if (kind == ShapeTitle) {
                style.align = "l";
                style.noBullet = true;
                style.onlyLevel1 = true;
                style.face = kBold | kAllCaps;
                sizes[0] = W / 18;
            } else if (kind == ShapeText) {
                style.indent = style.margin = style.noBullet = style.tint = true;
                // The first five levels shrink by a tenth of the base each: for a width of 720 the
                // base is 40 points, level 2 gets 36 and level 5 gets 24.
                for (int n = 1; n <= 9; ++n) sizes[n - 1] = n <= 5 ? (W / 18) * (1 - 0.1f * (n - 1)) : W / 18;
            } else {
                return "<a:lstStyle/>";
            }
            break;
        case SlideLayoutComparision: {
            static const float f[] = {0.038f, 0.03f, 0.027f};
            if (kind != ShapeContent && kind != ShapeText) return "<a:lstStyle/>";
            for (int n = 1; n <= 9; ++n) sizes[n - 1] = (n <= 3 ? f[n - 1] : 0.025f) * W;
            // Headings and content share the sizes above; headings are also bold, without bullets,
            // and indented from level 2 on.
            if (kind == ShapeText) {
                style.marginFromLevel2 = style.noBullet = true;
                style.face = kBold;
            }
            break;
        }
        case SlideLayoutContentwithCaption:
        case SlideLayoutPicturewithCaption: {
            static const float g[] = {0.044f, 0.038f, 0.033f};
            static const float h[] = {0.019f, 0.016f, 0.0138f};
            if (kind == ShapeTitle) {
                style.align = "l";
                style.onlyLevel1 = true;
                style.face = kBold;
                sizes[0] = 0.027f * W;
            } else if (kind == ShapeContent || kind == ShapePicture) {
                for (int n = 1; n <= 9; ++n) sizes[n - 1] = (n <= 3 ? g[n - 1] : 0.027f) * W;
            } else if (kind == ShapeText) {
                style.indent = style.margin = style.noBullet = true;
                for (int n = 1; n <= 9; ++n) sizes[n - 1] = (n <= 3 ? h[n - 1] : 0.0125f) * W;
            } else {
                return "<a:lstStyle/>";
            }
            break;
        }
        default:
            full = false;
            break;
    }
    // An empty string, unlike the "<a:lstStyle/>" returned above, leaves the element out of the
    // text body altogether.
    if (!full) return {};
    std::string xml = "<a:lstStyle>";
    const int levels = style.onlyLevel1 ? 1 : 9;
    for (int n = 1; n <= levels; ++n) {
        const std::string tag = "a:lvl" + std::to_string(n) + "pPr";
        xml += "<" + tag;
        if (style.align) xml += pptx::Attr("algn", style.align);
        if (style.indent) xml += pptx::Attr("indent", int64_t{0});
        // marL is in EMU, 12700 to the point: a width of 720 puts level 3 at 72 points, written as
        // 914400.
        if (style.margin || (style.marginFromLevel2 && n >= 2))
            xml += pptx::Attr("marL", pptx::Clamp32(static_cast<double>(LevelMargin(W, n) * 12700.0f)));
        xml += ">";
        // The schema fixes the order of child elements, so the bullet setting must come before
        // defRPr.
        if (style.noBullet) xml += "<a:buNone/>";
        const float size = sizes[n - 1];
        // The run properties are written when there is something to put in them: a size of at
        // least one point, a tint or a face bit.
        if (size >= 1.0f || style.tint || style.face != 0) {
            xml += "<a:defRPr";
            // sz is in hundredths of a point, so 36 points become 3600. A size below one point is
            // left out even when the tint or face caused defRPr to be written.
            if (std::trunc(size) != 0)
                xml += pptx::Attr("sz", pptx::Clamp32(static_cast<double>(size * 100.0f)));
            if (style.face & kAllCaps) xml += pptx::Attr("cap", "all");
            if (style.face & kBold) xml += pptx::Attr("b", "1");
            xml += ">";
            if (style.tint)
                xml +=
                    "<a:solidFill><a:schemeClr val=\"tx1\"><a:tint "
                    "val=\"75000\"></a:tint></a:schemeClr></a:solidFill>";
            xml += "</a:defRPr>";
        }
        xml += "</" + tag + ">";
    }
    return xml + "</a:lstStyle>";
}

// Writes one complete p:sp and flushes it. Each call uses up a shape number, and depending on the
// kind also an idx and a place, so the order of calls decides names, ids and positions. kind must
// be a valid row of kKinds.
long CSlideLayout::WritePlaceHolder(ShapeTypes kind, int16_t anchor) {
    const KindInfo& info = kKinds[kind];
    // The number k goes into the name and k + 1 into the id. In Title and Content this gives
    // "Title 1" with id 2, "Content Placeholder 2" with id 3 and "Date Placeholder 3" with id 4.
    const int16_t k = m_shapeCounter++;
    std::string xml = "<p:sp><p:nvSpPr><p:cNvPr" + pptx::Attr("id", static_cast<int64_t>(k + 1)) +
                      " name=\"" + info.baseName + " " + std::to_string(k) +
                      "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph";
    if (info.type) xml += pptx::Attr("type", info.type);
    if (info.vertical) xml += pptx::Attr("orient", "vert");
    if (info.size) xml += pptx::Attr("sz", info.size);
    int64_t index = info.fixedIndex;
    // Counted values start at 1 and reach 4 in the fullest layout, which keeps them clear of the
    // fixed 10, 11 and 12 used by the date, footer and slide number.
    if (index == 0) index = m_indexCounter++;
    if (index > 0) xml += pptx::Attr("idx", index);
    xml += "/></p:nvPr></p:nvSpPr>";
    double l = 0, t = 0, r = 0, b = 0;
    unsigned char use = 0;
    if (info.askPlace) GetShapeDimension(kind, l, t, r, b, use);
    xml += use ? "<p:spPr>" + Transformation(l, t, r, b) + "</p:spPr>" : "<p:spPr/>";
    xml += "<p:txBody><a:bodyPr";
    // Without an anchor, bodyPr gets no attributes, and that includes vert. Vertical kinds
    // therefore have to be listed with an anchor in GenerateLayout, or their text would not be
    // marked as vertical.
    if (anchor != kNoAnchor) {
        xml += pptx::Attr("anchor", anchor == kAnchorTop ? "t" : "b");
        if (info.vertical) xml += pptx::Attr("vert", "eaVert");
    }
    xml += "/>" + ListLevels(kind);
    switch (kind) {
        case ShapeCenterTitle:
        case ShapeTitle:
        case ShapeVerticalTitle:
            xml += std::string("<a:p><a:r><a:t>") + kTitlePrompt + "</a:t></a:r></a:p>";
            break;
        case ShapeSubTitle:
            xml += std::string("<a:p><a:r><a:t>") + kSubtitlePrompt + "</a:t></a:r></a:p>";
            break;
        case ShapeDate:
            xml += "<a:p><a:fld" + pptx::Attr("id", GenerateUniqueId().c_str()) +
                   " type=\"datetimeFigureOut\"><a:t>" + TodayText() + "</a:t></a:fld></a:p>";
            break;
        case ShapeSlideNumber:
            xml += "<a:p><a:fld" + pptx::Attr("id", GenerateUniqueId().c_str()) +
                   " type=\"slidenum\"><a:t>\xE2\x80\xB9#\xE2\x80\xBA</a:t></a:fld></a:p>";
            break;
        case ShapeContent:
        case ShapeVerticalText:
            for (int n = 0; n < 5; ++n)
                xml += "<a:p><a:pPr" + pptx::Attr("lvl", static_cast<int64_t>(n)) + "/><a:r><a:t>" +
                       kLevelPrompts[n] + "</a:t></a:r></a:p>";
            break;
        case ShapeText:
            xml += std::string("<a:p><a:pPr lvl=\"0\"/><a:r><a:t>") + kLevelPrompts[0] + "</a:t></a:r></a:p>";
            break;
        // Pictures and footers have no prompt, but a text body must hold at least one paragraph.
        default:
            xml += "<a:p></a:p>";
            break;
    }
    xml += "</p:txBody></p:sp>";
    long err = pptx::Put(m_writer, xml);
    return err != 0 ? err : Flush();
}

// Writes a whole layout from its list of placeholders, stopping at the first non-zero result and
// returning it. After such a stop the closing tags are not written, so the output is incomplete
// and must not be used. A null list is fine with a count of 0.
long CSlideLayout::WriteLayout(const Placeholder* placeholders, int count) {
    long err = WriteStartDefaultData(m_type);
    for (int i = 0; i < count && err == 0; ++i)
        err = WritePlaceHolder(placeholders[i].kind, placeholders[i].anchor);
    // Every layout ends with the date, footer and slide number.
    if (err == 0) err = WritePlaceHolder(ShapeDate, kNoAnchor);
    if (err == 0) err = WritePlaceHolder(ShapeFooter, kNoAnchor);
    if (err == 0) err = WritePlaceHolder(ShapeSlideNumber, kNoAnchor);
    if (err == 0) err = WriteEndDefaultData();
    return err;
}

// Chooses the placeholders for m_type. The order in each list is part of the contract with
// GetShapeDimension, which hands out places by position in several layouts, and each count passed
// on must match its array.
long CSlideLayout::GenerateLayout() {
    const int16_t N = kNoAnchor, T = kAnchorTop, B = kAnchorBottom;
    switch (m_type) {
        case SlideLayoutTitle: {
            const Placeholder p[] = {{ShapeCenterTitle, N}, {ShapeSubTitle, N}};
            return WriteLayout(p, 2);
        }
        case SlideLayoutTitleandContent: {
            const Placeholder p[] = {{ShapeTitle, N}, {ShapeContent, N}};
            return WriteLayout(p, 2);
        }
        case SlideLayoutSectionHeader: {
            const Placeholder p[] = {{ShapeTitle, T}, {ShapeText, T}};
            return WriteLayout(p, 2);
        }
        case SlideLayoutTwoContent: {
            const Placeholder p[] = {{ShapeTitle, N}, {ShapeContent, N}, {ShapeContent, N}};
            return WriteLayout(p, 3);
        }
        case SlideLayoutComparision: {
            // Both headings come before both contents, matching the rows of kRects. They are
            // anchored at the bottom, so their text sits next to the content beneath.
            const Placeholder p[] = {
                {ShapeTitle, N}, {ShapeText, B}, {ShapeText, B}, {ShapeContent, N}, {ShapeContent, N}};
            return WriteLayout(p, 5);
        }
        case SlideLayoutTitleOnly: {
            const Placeholder p[] = {{ShapeTitle, B}};
            return WriteLayout(p, 1);
        }
        case SlideLayoutContentwithCaption: {
            const Placeholder p[] = {{ShapeTitle, B}, {ShapeContent, N}, {ShapeText, N}};
            return WriteLayout(p, 3);
        }
        case SlideLayoutPicturewithCaption: {
            const Placeholder p[] = {{ShapeTitle, B}, {ShapePicture, N}, {ShapeText, N}};
            return WriteLayout(p, 3);
        }
        case SlideLayoutTitleandVerticalText: {
            const Placeholder p[] = {{ShapeTitle, N}, {ShapeVerticalText, T}};
            return WriteLayout(p, 2);
        }
        case SlideLayoutVerticalTitleandText: {
            const Placeholder p[] = {{ShapeVerticalTitle, T}, {ShapeVerticalText, T}};
            return WriteLayout(p, 2);
        }
        default:
            // The blank layout, and any unknown type, gets just the date, footer and slide number.
            return WriteLayout(nullptr, 0);
    }
}

// Copies a prepared master body to the writer, replacing the first five occurrences of kMarker
// with a transformation computed for the current page size. A null or empty body writes nothing
// and returns 0, the same as success.
long CMasterSlide::GenerateLayout(char** masterBody) {
    if (masterBody == nullptr) return 0;
    const long size = m_wrapper.GetHandleSize(masterBody);
    if (size <= 0) return 0;
    // The length comes from the handle, so the text needs no terminating zero.
    const std::string body(*masterBody, static_cast<size_t>(size));
    const double W = m_setup.m_width, H = m_setup.m_height;
    // Fractions of the page, one row per marker in the order the markers appear in the body. On a
    // 720 by 540 page the first row runs from 36 to 684 across and starts 21.6 from the top.
    static const double kPlaces[][4] = {{0.05, 0.04, 0.95, 0.20671},
                                        {0.05, 0.233, 0.95, 0.89},
                                        {0.05, 0.92, 0.283, 0.98},
                                        {0.341, 0.92, 0.658, 0.98},
                                        {0.716, 0.92, 0.95, 0.98}};
    const size_t markerLength = std::strlen(kMarker);
    size_t from = 0;
    long err = 0;
    // Five markers split the body into six pieces, hence six passes. The last pass does not
    // search, so it copies the rest as it is, including any further marker.
    for (int i = 0; i <= 5 && err == 0; ++i) {
        size_t cut = i < 5 ? body.find(kMarker, from) : std::string::npos;
        const size_t end = cut == std::string::npos ? body.size() : cut;
        err = pptx::Put(m_writer, body.substr(from, end - from));
        if (err == 0 && cut != std::string::npos) {
            const double* q = kPlaces[i];
            err = pptx::Put(m_writer, Transformation(q[0] * W, q[1] * H, q[2] * W, q[3] * H));
            from = cut + markerLength;
        } else {
            // With fewer than five markers the remainder has now been written. Moving to the end
            // makes the later passes find nothing and put empty strings, instead of repeating the
            // tail.
            from = end;
        }
        if (err == 0) err = Flush();
    }
    return err;
}
