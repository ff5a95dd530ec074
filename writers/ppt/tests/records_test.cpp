// The presentation's records as byte tables: text runs, font entities, the
// Current User stream, the document stream of an empty and a one-slide
// presentation, and the writer's resources as their generators make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PPTDocument.h"
#include "PPTPresentation.h"
#include "PPTStreams.h"
#include "PPTText.h"
#include "frame/byte_order.h"
#include "officemodel/CText.h"
#include "testkit/testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;
using compound::art::RecordWriter;

// The script's standard output, byte for byte, is the resource. The generators are run on each
// call, so the tests compare against what the scripts make now rather than against stored copies.
Bytes Resource(const char* name) {
    const testkit::CommandResult r = testkit::run(
        "/usr/bin/python3 " + testkit::quote(std::string(TVPPT_SOURCE_DIR) + "/resources/" + name));
    return Bytes(r.output.begin(), r.output.end());
}

// The three are given by position, so their order here must follow that of ppt::Resources.
ppt::Resources Resources() {
    return {Resource("PMST_128.py"), Resource("TXTS_138.py"), Resource("COLS_139.py")};
}

// Here and in Length, at is the offset of a record's 8-byte header: version and instance share the
// first two bytes, the type is at 2 and the length at 4. The length leaves out the header, so the
// next record starts at at + 8 + length. Neither helper checks bounds; the caller must have 8
// bytes left.
uint16_t Type(const Bytes& b, size_t at) { return tv::read_u16_le(b.data() + at + 2); }
uint32_t Length(const Bytes& b, size_t at) { return tv::read_u32_le(b.data() + at + 4); }

// Fields follow the masks in a fixed order and a field whose bit is clear takes no bytes, so the
// table has to match in length as well as in values. The paragraph sets no bit and ends after its
// mask word.
TEST(PptText, RunsAreWrittenWithTheFieldsTheirMasksName) {
    ppt::TextBody body;
    body.chars = u"Hi";
    body.paragraphs.push_back({});
    body.paragraphs[0].count = 2;
    ppt::CharRun run;
    run.count = 2;
    run.masks = ppt::cf::kBold | ppt::cf::kTypeface | ppt::cf::kSize | ppt::cf::kColor | ppt::cf::kPosition;
    run.style = 1;
    run.font = 3;
    run.size = 12;
    // Red is the high byte here but is written first: 0xFF8000 becomes FF 80 00, followed by a
    // fixed FE.
    run.rgb = 0xFF8000;
    // A negative position is stored as a 16-bit two's complement: -25 is 0xFFE7, written E7 FF.
    run.position = -25;
    body.runs.push_back(run);
    RecordWriter w;
    ppt::WriteStyleTextProp(w, body);
    const Bytes expected = {3,    0,    0,    0,    0,    0, 0,    0,
                            0,    0,  // paragraph: count + 1, level, no masks
                            3,    0,    0,    0,    0x01, 0, 0x0F, 0,  // character: count + 1, masks
                            1,    0,    3,    0,    12,   0,           // style, typeface, size
                            0xFF, 0x80, 0x00, 0xFE,                    // colour
                            0xE7, 0xFF};                               // position
    EXPECT_EQ(w.bytes(), expected);
}

// Lengths become eight units a point: a margin of 36 gives 288. In spacing the sign tells the
// unit: negative is a distance (6 points give -48, 14 give -112), positive a percentage of a line
// (1.5 lines give 150). Single spacing and zero measures leave their mask bits clear, so the
// master's values hold.
TEST(PptText, ParagraphsMapTheModelsMeasures) {
    struct {
        const char* what;
        float left, indent, before, after, exact, lines;
        uint8_t justification, exactMode;
        uint32_t masks;
        int16_t leftUnits, beforeUnits, spacing;
        uint16_t alignment;
    } cases[] = {
        {"left margin and space before", 36, 36, 6, 0, 0, 1, 1, 0,
         ppt::pf::kAlign | ppt::pf::kLeftMargin | ppt::pf::kIndent | ppt::pf::kSpaceBefore, 288, -48, 0, 0},
        {"one and a half lines, centred", 0, 0, 0, 0, 0, 1.5f, 2, 0, ppt::pf::kAlign | ppt::pf::kLineSpacing,
         0, 0, 150, 1},
        {"exactly 14 points, justified", 0, 0, 0, 0, 14, 1, 4, 1, ppt::pf::kAlign | ppt::pf::kLineSpacing, 0,
         0, -112, 3},
    };
    for (const auto& c : cases) {
        // The value-initialization matters: a field not set below must be zero, or it could add a
        // mask bit that the exact comparison of masks rejects.
        CParagraph p{};
        p.m_leftMargin = c.left;
        p.m_indent = c.indent;
        p.m_spaceBefore = c.before;
        p.m_spaceAfter = c.after;
        p.m_lineSpacing = c.exact;
        p.m_lineSpacingInLines = c.lines;
        p.m_justification = c.justification;
        p.m_lineSpacingMode = c.exactMode;
        const ppt::ParaRun r = ppt::ParaRunOf(p, 1.0);
        EXPECT_EQ(r.masks, c.masks) << c.what;
        EXPECT_EQ(r.leftMargin, c.leftUnits) << c.what;
        EXPECT_EQ(r.spaceBefore, c.beforeUnits) << c.what;
        EXPECT_EQ(r.lineSpacing, c.spacing) << c.what;
        EXPECT_EQ(r.alignment, c.alignment) << c.what;
    }
}

TEST(PptText, CharacterRunsTakeFaceColourAndPosition) {
    CStyle s{};
    s.m_faceStyle = 0x2 | 0x200;  // bold, superscript
    s.m_rgbForeground = 0;        // black inherits the master's text colour
    s.m_fontIndex = 2;
    s.m_fontSize = 10.5f;
    // The scale of 2 applies after the enlargement for the raised style: 18.1 doubled is 36.2,
    // stored as 36.
    const ppt::CharRun r = ppt::CharRunOf(s, 2.0);
    // Superscript does not appear among the style bits; it comes out as the position of 30 checked
    // below.
    EXPECT_EQ(r.style, ppt::cf::kBold);
    EXPECT_EQ(r.masks & ppt::cf::kColor, 0u);
    EXPECT_EQ(r.position, 30);
    // Raised, it states the size that shows at 10.5 once shrunk: 18.1.
    EXPECT_EQ(r.size, 36);
    EXPECT_EQ(r.font, 2);
    // A run under a point keeps the smallest size, not the master's.
    s.m_fontSize = 0.6f;
    // The style is still bold and superscript here; the superscript bit goes with the next
    // assignment of m_faceStyle.
    const ppt::CharRun tiny = ppt::CharRunOf(s, 1.0);
    EXPECT_NE(tiny.masks & ppt::cf::kSize, 0u);
    EXPECT_EQ(tiny.size, 1);
    // A face narrowed to the page's lines, Thai or Latin, is set that much
    // smaller; one widened keeps its size.
    s.m_faceStyle = 0x2;
    s.m_fontSize = 10;
    // Full width is 10000, so 8000 turns 10 points into 8. The 12000 below would give 12, but the
    // size stays 10.
    s.m_hScaling = 8000;
    EXPECT_EQ(ppt::CharRunOf(s, 1.0).size, 8);
    s.m_fontId = 0x6800;
    EXPECT_EQ(ppt::CharRunOf(s, 1.0).size, 8);
    s.m_hScaling = 12000;
    EXPECT_EQ(ppt::CharRunOf(s, 1.0).size, 10);
}

TEST(PptRecords, FontEntityHoldsTheFaceNameAndCharacterSet) {
    RecordWriter w;
    ppt::WriteFontEntity(w, {u"Arial", 2}, 3);
    const Bytes& b = w.bytes();
    ASSERT_EQ(b.size(), 8u + 68u);
    // The instance fills the upper twelve bits of the first word and the version the lower four,
    // so instance 3 with version 0 reads 0x30.
    EXPECT_EQ(tv::read_u16_le(b.data()), 0x30);  // instance 3
    EXPECT_EQ(Type(b, 0), 4023);
    EXPECT_EQ(tv::read_u16_le(b.data() + 8), 'A');
    // Five letters of two bytes end at 10, where the terminating zero stands. The name's field
    // runs on to 64 whatever the name's length, which keeps the character set at a fixed offset.
    EXPECT_EQ(tv::read_u16_le(b.data() + 8 + 10), 0);
    EXPECT_EQ(b[8 + 64], 2);
    EXPECT_EQ(b[8 + 66], 4);
}

TEST(PptRecords, CurrentUserNamesTheUserAndTheEdit) {
    const Bytes b = ppt::CurrentUserStream("Dorsan", 0x1234);
    ASSERT_EQ(b.size(), 50u);
    EXPECT_EQ(Type(b, 0), 0x0FF6);
    // The record ends before the stream does: 20 fixed bytes, 6 for the single-byte name and 4 for
    // the value after it make 30. With the header that is 38, and the name's UTF-16 copy, 12
    // bytes, follows outside the stated length to make 50.
    EXPECT_EQ(Length(b, 0), 30u);
    EXPECT_EQ(tv::read_u32_le(b.data() + 12), 0xE391C05Fu);
    EXPECT_EQ(tv::read_u32_le(b.data() + 16), 0x1234u);
    EXPECT_EQ(tv::read_u16_le(b.data() + 20), 6);
    EXPECT_EQ(tv::read_u16_le(b.data() + 22), 1012);
    EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 34), "Dorsan");
    EXPECT_EQ(tv::read_u32_le(b.data() + 34), 8u);
    EXPECT_EQ(tv::read_u16_le(b.data() + 38), 'D');
}

// The persist directory names every top-level container, the user edit
// points at the directory, and the current user at the edit.
TEST(PptRecords, DocumentStreamLeadsFromTheEditToEveryContainer) {
    // The empty deck shows that the document and master containers stand without slides; two
    // slides show that the directory grows by one entry for each.
    for (size_t slides : {0u, 2u}) {
        ppt::Presentation p(nullptr);
        p.slideWidth = 4896;
        p.slideHeight = 6336;
        for (size_t i = 0; i < slides; ++i) {
            ppt::Slide s;
            // Each slide's shape ids start on a boundary of 1024, so no two slides share a cluster
            // of ids.
            s.firstShape = s.nextShape = ppt::kFirstSlideShape + 1024 * static_cast<uint32_t>(i);
            ppt::Shape patriarch;
            patriarch.id = s.nextShape++;
            patriarch.flags = ppt::sp::kGroup | ppt::sp::kPatriarch;
            s.shapes.push_back(std::move(patriarch));
            ppt::Shape box;
            box.id = s.nextShape++;
            box.flags = ppt::sp::kHaveAnchor | ppt::sp::kHaveSpt;
            box.type = ppt::spt::kTextBox;
            box.hasText = true;
            box.text.chars = u"x";
            box.text.paragraphs.push_back({});
            box.text.paragraphs[0].count = 1;
            box.text.runs.push_back({});
            box.text.runs[0].count = 1;
            s.shapes.push_back(std::move(box));
            // The patriarch takes an id but is not counted, so two shapes give a count of 1.
            s.counted = 1;
            p.slides.push_back(std::move(s));
        }
        ppt::Streams out;
        ppt::BuildStreams(p, {{u"Arial", 0}}, Resources(), out);
        const Bytes& d = out.document;
        ASSERT_EQ(Type(d, out.currentUserOffset), 4085) << slides;
        // The document and the master come before the slides, which makes two entries even for an
        // empty deck.
        const uint32_t n = static_cast<uint32_t>(slides + 2);
        EXPECT_EQ(tv::read_u32_le(d.data() + out.currentUserOffset + 8 + 20), n + 1);
        const uint32_t dir = tv::read_u32_le(d.data() + out.currentUserOffset + 8 + 12);
        ASSERT_EQ(Type(d, dir), 6002);
        EXPECT_EQ(out.currentUserOffset, dir + 8 + 4 * (n + 1));
        // One word holds the number of entries above bit 20 and the first id below it. With two
        // slides n is 4, and the word is 0x00400001: four entries, numbered from 1.
        EXPECT_EQ(tv::read_u32_le(d.data() + dir + 8), (n << 20) | 1);
        const uint16_t expected[] = {1000, 1016, 1006, 1006};
        for (uint32_t k = 0; k < n; ++k)
            EXPECT_EQ(Type(d, tv::read_u32_le(d.data() + dir + 12 + 4 * k)), expected[k])
                << slides << " " << k;
        // Every top-level record ends where the next begins.
        size_t at = 0;
        while (at < d.size()) at += 8 + Length(d, at);
        EXPECT_EQ(at, d.size());
        EXPECT_TRUE(out.pictures.empty());
        // Each text stands in its shape and again in the slide list.
        const Bytes chars = {0, 0, 0xA0, 0x0F, 2, 0, 0, 0, 'x', 0};
        size_t found = 0;
        for (auto it = d.begin(); (it = std::search(it, d.end(), chars.begin(), chars.end())) != d.end();
             ++it)
            ++found;
        // For the empty deck this also shows that no text of this form is left over from
        // elsewhere.
        EXPECT_EQ(found, 2 * slides);
    }
}

// The resources hold what the writer reads of them, and the master's
// drawing is drawing 1 with shape ids 1024 to 1030, six counted.
TEST(PptResources, GeneratorsMakeWhatTheWriterExpects) {
    const ppt::Resources r = Resources();
    ASSERT_TRUE(ppt::ResourcesComplete(r));
    EXPECT_EQ(r.textStyles.size(), 296u);
    EXPECT_EQ(r.textStyles[186 + 22], 0);
    EXPECT_EQ(r.textStyles[186 + 54], 24);
    EXPECT_GE(r.colorSchemes.size(), 7u * 32u);
    // The scheme of the slides is black text on white.
    EXPECT_EQ(tv::read_u32_le(r.colorSchemes.data() + 32), 0x00FFFFFFu);
    EXPECT_EQ(tv::read_u32_le(r.colorSchemes.data() + 36), 0u);
    const Bytes& m = r.master;
    size_t at = 0, drawing = 0;
    // The master resource is a run of sibling records with no container around them, so a plain
    // walk by length finds its drawing. Offset 0 doubles as not found, which the check after the
    // loop relies on.
    while (at + 8 <= m.size()) {
        if (Type(m, at) == 1036) drawing = at;
        at += 8 + Length(m, at);
    }
    ASSERT_EQ(at, m.size());
    ASSERT_NE(drawing, 0u);
    // Two headers of 8 bytes are stepped over, the drawing's and that of the container within it,
    // to reach the first record inside.
    const size_t fdg = drawing + 16;
    ASSERT_EQ(Type(m, fdg), 0xF008);
    EXPECT_EQ(tv::read_u16_le(m.data() + fdg) >> 4, 1);
    EXPECT_EQ(tv::read_u32_le(m.data() + fdg + 8), ppt::kMasterCountedShapes);
    EXPECT_EQ(tv::read_u32_le(m.data() + fdg + 12), ppt::kMasterNextShape - 1);
    std::vector<uint32_t> ids;
    // Shape records lie nested at varying depths, so every byte offset is tried instead of walking
    // the tree. Type, length and version must all match, which keeps chance matches out, and the
    // bound of 16 leaves room for the header and the 8 bytes after it.
    for (size_t k = fdg; k + 16 <= m.size(); ++k)
        if (Type(m, k) == 0xF00A && Length(m, k) == 8 && (m[k] & 0xF) == 2)
            ids.push_back(tv::read_u32_le(m.data() + k + 8));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1024, 1025, 1026, 1027, 1028, 1029, 1030}));
}

// Seconds become milliseconds with the fraction dropped toward zero: 2.9 gives 2000 and -1.5 gives
// -1000. A direction is not always passed on: 5 is kept for kind 8, while 9 for kind 3 comes out
// as 0.
TEST(PptSlides, TransitionsBecomeSlideShowInformation) {
    struct {
        uint32_t kind, a, b, direction;
        float seconds;
        uint8_t type, dir;
        int32_t ms;
    } cases[] = {
        {0, 1, 0, 0, 2.9f, 13, 3, 2000}, {0, 0, 1, 0, 1, 13, 0, 1000}, {2, 0, 0, 0, 0, 11, 1, 0},
        {3, 0, 0, 9, 0, 10, 0, 0},       {8, 0, 0, 5, 0, 14, 5, 0},    {6, 1, 1, 3, -1.5f, 0, 0, -1000},
        {12, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t v[6] = {c.kind, c.a, c.b, c.direction, 0, 0};
        // The fifth word carries the float's bit pattern, so it is copied; an assignment would
        // convert 2.9 to the integer 2.
        std::memcpy(&v[4], &c.seconds, sizeof c.seconds);
        const std::array<uint8_t, 16> info = ppt::SlideShowInfo(v);
        EXPECT_EQ(static_cast<int32_t>(tv::read_u32_le(info.data())), c.ms) << c.kind;
        EXPECT_EQ(info[8], c.dir) << c.kind;
        EXPECT_EQ(info[9], c.type) << c.kind;
        EXPECT_EQ(tv::read_u16_le(info.data() + 10), 0x0400) << c.kind;
    }
}

// A drawing of more shapes than a cluster holds takes as many clusters as
// it needs, all named by its drawing id.
TEST(PptRecords, LargeDrawingsTakeSeveralClusters) {
    // The slides hold no shapes: the drawing group is built from their id ranges and counts alone.
    ppt::Presentation p(nullptr);
    ppt::Slide big;
    big.firstShape = ppt::kFirstSlideShape;
    // 1500 ids need two clusters, 1024 in the first and 476 in the second, so the next slide
    // starts 2048 ids on rather than 1500.
    big.nextShape = big.firstShape + 1500;
    big.counted = 1498;
    ppt::Slide next;
    next.firstShape = big.firstShape + 2 * 1024;
    next.nextShape = next.firstShape + 3;
    next.counted = 1;
    p.slides.push_back(std::move(big));
    p.slides.push_back(std::move(next));
    RecordWriter w;
    ppt::WriteDrawingGroup(w, p);
    const Bytes& b = w.bytes();
    ASSERT_EQ(Type(b, 0), 0xF006);
    // Four clusters, one for the master, two for the large slide and one for the last, are stated
    // as 5, one more than there are. Saved shapes are 6 + 1498 + 1 = 1505. Then come pairs of
    // drawing id and ids used, where a slide's figure is one above its use: 1024 gives 1025, 476
    // gives 477 and 3 gives 4.
    const uint32_t expected[] = {ppt::kFirstSlideShape + 2048 + 3,
                                 5,
                                 6 + 1498 + 1,
                                 3,  // spidMax, cidcl, saved, drawings
                                 1,
                                 7,
                                 2,
                                 1025,
                                 2,
                                 477,
                                 3,
                                 4};  // clusters
    ASSERT_EQ(Length(b, 0), sizeof expected);
    for (size_t k = 0; k < std::size(expected); ++k)
        EXPECT_EQ(tv::read_u32_le(b.data() + 8 + 4 * k), expected[k]) << k;
}

}  // namespace
