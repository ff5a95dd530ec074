// The drawing writer: shapes, groups, text boxes, pictures and tables in
// shapes, checked on the markup they put into the part.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "docx/WordGraphics.h"
#include "frame/picture_records.h"
#include "officemodel/CCell.h"
#include "officemodel/CFont.h"
#include "officemodel/CImages.h"
#include "officemodel/CTable.h"
#include "testkit/testkit.h"
#include "word_fixture.h"

namespace {
using namespace word_test;

// Count of non-overlapping occurrences.
int Count(const std::string& text, const std::string& piece) {
    // Hits are counted without overlap, so "aa" occurs twice in "aaaa". The piece must not be
    // empty: the search would then start again at the same place and never end.
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// Writes one shape as a graphics object on a bench of its own; the
// object's result.
long DrawOn(Bench& b, CShape shape) {
    // The shape comes by value and the list is given the address of this copy, so a case's shape
    // can be handed over as a temporary. The group is a list of one shape. Tests that need several
    // shapes, or page tables, in one drawing build the group themselves or use Draw.
    CGroup group;
    group.InitializeGroup(Wrapper());
    group.shapes.AddShapeToList(&shape);
    CWordGraphics g;
    g.InitializeGraphics(&b.images, &b.files, &b.document, b.rels.fork, b.types.fork, b.body.fork, &b.counter,
                         &b.common);
    // The result is kept until both the writer and the group are disposed, so a drawing that fails
    // still releases what it took, and the next case starts with nothing left over.
    long err = g.ProcessGraphics(&group);
    g.DisposeGraphics();
    group.DisposeGroup();
    return err;
}

// Holds one bench for a whole test, so that several drawings of a test share its counter, its
// files and its common data, as the drawings of one document do. Tests that go through a table of
// cases make a local bench for each case instead, because the ids and stacking numbers they expect
// start from the beginning.
class GraphicsTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps googletest from running the test's body, so no test draws on a
    // bench that was not set up.
    void SetUp() override { ASSERT_EQ(bench.error, 0); }

    // A relationships fork of 0 stands for the bench's own. Call it once on each writer before it
    // processes anything, and dispose the writer afterwards.
    void Init(CWordGraphics& g, int relationshipsFork = 0) {
        g.InitializeGraphics(&bench.images, &bench.files, &bench.document,
                             relationshipsFork != 0 ? relationshipsFork : bench.rels.fork, bench.types.fork,
                             bench.body.fork, &bench.counter, &bench.common);
    }
    // Writes the shapes as one graphics object; the object's result.
    long Draw(std::vector<CShape> shapes) {
        // The shapes form one flat list in drawing order: the members of a group follow the
        // group's own shape. Each call has a new writer, but the bench carries on, so ids go on
        // counting from one call to the next.
        CGroup group;
        group.InitializeGroup(Wrapper());
        for (CShape& s : shapes) group.shapes.AddShapeToList(&s);
        CWordGraphics g;
        Init(g);
        long err = g.ProcessGraphics(&group);
        g.DisposeGraphics();
        group.DisposeGroup();
        return err;
    }
    // Googletest makes a new fixture object for each test, so what one test draws is not seen by
    // another.
    Bench bench;
};

// One row of the markup table. The texts are compared as plain substrings of the body, so
// attribute order, spaces and number formats in them all count.
struct ShapeCase {
    const char* name;
    // A function and not a ready shape: the table is built once and read by two tests, and each
    // run gets a shape and records of its own.
    std::function<CShape()> make;
    std::vector<std::string> present;
    // Texts that must not appear. They catch an attribute written beside its alternative, such as
    // a fill colour on a shape that says it is not filled.
    std::vector<std::string> absent;
};

// The four numbers are top, left, bottom and right in points. 10, 20, 40, 120 is therefore
// expected as margin-left 20, margin-top 10, width 100 (120 - 20) and height 30 (40 - 10).
CShape Rect(std::vector<Property> p = {}) { return MakeShape(shape_kind::kRectangle, 10, 20, 40, 120, p); }

// A fill record with the given transparency word.
std::string Translucent(std::string fill, uint16_t transparency) {
    // The record is a string of raw bytes, so the word is copied in at its field's offset and not
    // through a typed pointer. The fill is a copy, and the caller's stays as it was. A larger word
    // is clearer: 32768 is expected as an opacity of 0.5, 49151 as 0.25.
    std::memcpy(&fill[offsetof(afs_pci_fill, transparency)], &transparency, 2);
    return fill;
}

const std::vector<ShapeCase>& ShapeCases() {
    // Built at the first call and handed out by reference afterwards. No shape exists until a
    // case's function is called.
    static const std::vector<ShapeCase> cases = {
        {"rectangle with pen and fill",
         [] {
             // The pen's width has whole points in its high word and hundredths in its low one:
             // 0x00010032 is 1 and 0x32 = 50 hundredths, thus 1.5pt. With a plain pen and an
             // opaque plain fill, attributes say it all and no stroke or fill child is written.
             return Rect({{word_shape::kPen, PenRecord(0x00010032, 255, 0, 0, 0)},
                          {word_shape::kFill, FillRecord(0, 255, 0)}});
         },
         {"<v:rect id=\"_x0000_s0\" style=\"position:absolute;margin-left:20pt;margin-top:10pt;width:100pt;"
          "height:30pt;mso-position-horizontal-relative:margin;mso-position-vertical-relative:margin;"
          "z-index:1;\" strokeweight=\"1.5pt\" strokecolor=\"#FF0000\" fillcolor=\"#00FF00\">"
          "<o:lock v:ext=\"edit\" aspectratio=\"f\"/><w10:wrap type=\"none\" anchorx=\"margin\" "
          "anchory=\"margin\"/></v:rect>"},
         {"<v:stroke", "<v:fill"}},
        {"oval without pen or fill",
         [] { return MakeShape(shape_kind::kEllipse, 0, 0, 10, 10); },
         {"<v:oval ", " stroked=\"f\" filled=\"f\">"},
         {"strokecolor", "fillcolor"}},
        {"mirrored line",
         [] {
             // Top and left are given larger than bottom and right on purpose. A line is written
             // by its end points as they stand, from (left, top) = 120,40 to (right, bottom) =
             // 20,10, and has no margins or width in its style.
             CShape s = MakeShape(shape_kind::kLine, 40, 120, 10, 20);
             s.header.kind_parameter = 1;
             return s;
         },
         {"<v:line id=\"_x0000_s0\" from=\"120pt,40pt\" to=\"20pt,10pt\" style=\"position:absolute;",
          "flip:x;z-index:1;\""},
         {"margin-left", "width:"}},
        {"single-precision pen width",
         [] {
             // The low word is 10 hundredths. As a single-precision number 0.1 is
             // 0.100000001490116, and adding it to 1 in double precision gives the expected
             // digits. Done wholly in single precision, the sum would come out as
             // 1.10000002384186.
             return Rect({{word_shape::kPen, PenRecord(0x0001000A, 0, 0, 0, 0)}});
         },
         {"strokeweight=\"1.10000000149012pt\""},
         {}},
        {"dashed pen",
         [] {
             // The last number of the pen record picks the look of the stroke: 1 must come out as
             // a dash style, 4 in the next case as a line style. Each case also checks that the
             // other attribute stays away.
             return Rect({{word_shape::kPen, PenRecord(0x10000, 0, 0, 0, 1)}});
         },
         {"<v:stroke dashstyle=\"solid\"/>"},
         {"linestyle"}},
        {"compound pen",
         [] {
             return Rect({{word_shape::kPen, PenRecord(0x10000, 0, 0, 0, 4)}});
         },
         {"<v:stroke linestyle=\"thickThin\"/>"},
         {"dashstyle"}},
        {"free-form path skips unknown commands",
         [] {
             // Command 0 moves, 1 draws a line, 2 a curve and 3 closes; 7 is known to none and is
             // passed over without taking a point. The six points are thus used up as one for the
             // move, one for each of the two lines and three for the curve.
             std::string commands;
             for (int16_t c : {0, 1, 7, 1, 2, 3}) commands += Bytes(c);
             std::string points;
             // Points are pairs of x and y in page points. The path counts twips from the shape's
             // own corner at 20,10: the point 30,20 becomes (30 - 20) * 20 = 200 and (20 - 10) *
             // 20 = 200. The coordinate size follows the same scale, 100 by 30 points giving
             // 2000,600.
             for (double v : {20.0, 10.0, 30.0, 10.0, 30.0, 20.0, 21.0, 11.0, 22.0, 12.0, 23.0, 13.0})
                 points += Bytes(v);
             return MakeShape(shape_kind::kFreeForm, 10, 20, 40, 120,
                              {{word_shape::kCommands, commands, 6}, {word_shape::kPoints, points}});
         },
         {"<v:shape id=\"_x0000_s0\"",
          " coordsize=\"2000,600\" path=\"m0,0l200,0l200,200c20,20,40,40,60,60xe\""},
         {}},
        {"free-form path whose points run out",
         [] {
             // Four commands but only two points: the path stops before the third command, which
             // has no point left to take, and is still ended with its "e".
             std::string commands;
             for (int16_t c : {0, 1, 1, 1}) commands += Bytes(c);
             std::string points;
             for (double v : {20.0, 10.0, 30.0, 10.0}) points += Bytes(v);
             return MakeShape(shape_kind::kFreeForm, 10, 20, 40, 120,
                              {{word_shape::kCommands, commands, 4}, {word_shape::kPoints, points}});
         },
         {" path=\"m0,0l200,0e\""},
         {}},
        {"behind the text",
         [] {
             // The length is given because the bytes contain zeros: made from the bare literal,
             // the string would end before the first byte. The expected number is 1 - 251658240,
             // where the first shape in front of the text has 1, and a shape behind the text has
             // no wrap element.
             return Rect({{word_shape::kPlacement, std::string("\0\0\3\0", 4)}});
         },
         {"z-index:-251658239;"},
         {"<w10:wrap"}},
        {"column and margin placement",
         [] {
             CShape s = Rect();
             // 15 is expected as left in the text column and 16 as centred in the margin. The
             // column must be written as "text", in the style and in the wrap element alike, so
             // the word "column" may not turn up at all.
             s.header.horizontal = 15;
             s.header.vertical = 16;
             return s;
         },
         {"mso-position-horizontal:left;mso-position-vertical:center;mso-position-horizontal-relative:text;"
          "mso-position-vertical-relative:margin;",
          "anchorx=\"text\" anchory=\"margin\""},
         {"column"}},
        {"radial gradient from the centre",
         [] {
             // 0x00FF0000 lies in memory as 00 00 FF 00 on a little-endian machine: the unused
             // byte, no red, full green, no blue. 0xFF000000 gives full blue in the same way. The
             // fill colour is the gradient's first colour, and the record's plain colour 1, 2, 3
             // is not what is written.
             return Rect({{word_shape::kFill, FillRecord(1, 2, 3, 6, 0x00FF0000, 0xFF000000)}});
         },
         // Colours are one unused byte, then red, green, blue in memory.
         {"fillcolor=\"#00FF00\"",
          "<v:fill color2=\"#0000FF\" rotate=\"t\" focus=\"100%\" type=\"gradientRadial\" "
          "focusposition=\"0.5,0.5\"></v:fill>"},
         {"angle="}},
        {"linear gradient at 45 degrees",
         [] {
             // Kind 3 is the linear gradient at 45 degrees, where kind 6 above is the radial one,
             // which has a focus position and no angle.
             return Rect({{word_shape::kFill, FillRecord(1, 2, 3, 3, 0x00FF0000, 0x00000000)}});
         },
         {"type=\"gradient\" angle=\"45\""},
         {}},
        {"half-clear plain fill",
         [] {
             // A plain fill gets a fill child only for its opacity, so nothing of a gradient (a
             // second colour, a second opacity) may come with it.
             return Rect({{word_shape::kFill, Translucent(FillRecord(0, 255, 0), 32768)}});
         },
         {"fillcolor=\"#00FF00\"", "<v:fill opacity=\"0.5\"></v:fill>"},
         {"color2", "opacity2"}},
        {"translucent gradient keeps its opacity on both colours",
         [] {
             // About three quarters of the word's range is clear, which leaves 0.25. Both ends of
             // the gradient need it: with only the first opacity set, the second colour would be
             // drawn opaque.
             return Rect({{word_shape::kFill, Translucent(FillRecord(1, 2, 3, 3, 0x00FF0000, 0), 49151)}});
         },
         {"<v:fill opacity=\"0.25\" o:opacity2=\"0.25\" color2=\"#000000\"",
          "type=\"gradient\" angle=\"45\""},
         {}},
        {"picture frame ignores the fill's transparency",
         [] {
             return MakeShape(shape_kind::kPicture, 0, 0, 10, 10,
                              {{word_shape::kFill, Translucent(FillRecord(9, 9, 9), 40000)}});
         },
         {" filled=\"f\""},
         {"opacity", "<v:fill"}},
        {"picture frame takes no fill colour",
         [] {
             // The shape has no picture file, so the frame is written without image data, and the
             // fill record it does have must not colour it.
             return MakeShape(shape_kind::kPicture, 0, 0, 10, 10, {{word_shape::kFill, FillRecord(9, 9, 9)}});
         },
         {" filled=\"f\""},
         {"fillcolor", "<v:imagedata"}},
        {"shadow",
         [] {
             CShape s = Rect();
             s.header.shadow = 1;
             return s;
         },
         {"<v:shadow on=\"t\"/>"},
         {}},
        {"text-box colours keep six digits",
         [] {
             // A text box's colours are plain numbers with red, green and blue from the high byte
             // down, unlike the fill records above. 0x00000A0B has to keep its leading zeros as
             // #000A0B. The width is in points in the high word: 0x20000 is 2pt.
             BoxSpec box;
             box.border = 0x000000FF;
             box.fill = 0x00000A0B;
             box.width = 0x20000;
             return MakeShape(shape_kind::kTextBox2, 0, 0, 50, 50,
                              {{word_shape::kTextBoxData, BoxRecord(box)}});
         },
         {"strokeweight=\"2pt\" strokecolor=\"#0000FF\" fillcolor=\"#000A0B\""},
         {}},
        {"first box of a chain",
         [] {
             // The box is number 1 of its chain and points to number 2, which gives the ids tx1
             // and tx2. The four insets are kept as top, left, bottom, right, while the attribute
             // wants left, top, right, bottom: 1, 2, 3, 4 becomes 2, 1, 4, 3. A box without text
             // still holds one empty paragraph.
             BoxSpec box;
             box.link = 1;
             box.next = 2;
             box.insets[0] = 1;
             box.insets[1] = 2;
             box.insets[2] = 3;
             box.insets[3] = 4;
             return MakeShape(shape_kind::kTextBox2, 0, 0, 50, 50,
                              {{word_shape::kTextBoxData, BoxRecord(box)}});
         },
         {"<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\"",
          "<v:shape id=\"_x0000_tx1\" ", " type=\"#_x0000_t202\" o:spt=\"202\"",
          "<v:textbox inset=\"2pt,1pt,4pt,3pt\" "
          "style=\"mso-fit-textto-shape:t;mso-next-textbox:#_x0000_tx2\">"
          "<w:txbxContent><w:p/></w:txbxContent></v:textbox>",
          "anchorx=\"margin\" anchory=\"margin\"", "z-index:0;"},
         {}},
        {"line with arrowheads at both ends and dashes",
         [] {
             // Subtype 3 asks for a head at both ends. Dash style and arrows come from different
             // records, the pen and the header, but must end up in a single stroke element.
             CShape s = MakeShape(shape_kind::kLine, 10, 20, 40, 120,
                                  {{word_shape::kPen, PenRecord(0x00010000, 0, 0, 0, 26)}});
             s.header.subtype = 3;
             return s;
         },
         {"<v:stroke dashstyle=\"dash\" startarrow=\"block\" endarrow=\"block\"/>"},
         {}},
        {"line with long dashes",
         [] {
             return MakeShape(shape_kind::kLine, 10, 20, 40, 120,
                              {{word_shape::kPen, PenRecord(0x00010000, 0, 0, 0, 11)}});
         },
         {"<v:stroke dashstyle=\"longdash\"/>"},
         {}},
        {"flipped line keeps its head at its top-right end",
         [] {
             // The line is written from its top-left corner (20,10) and mirrored by flip:x, which
             // takes that starting point to the top right (120,10). The head at the line's end,
             // the top right, therefore has to be written as the start arrow.
             CShape s = MakeShape(shape_kind::kLine, 10, 20, 40, 120,
                                  {{word_shape::kPen, PenRecord(0x00010000, 0, 0, 0, 0)}});
             s.header.kind_parameter = 1;  // from the bottom-left to the top-right
             s.header.subtype = 2;         // a head at its end
             return s;
         },
         {"flip:x;", "<v:stroke startarrow=\"block\"/>"},
         {"endarrow"}},
        {"vertical text box from the bottom",
         [] {
             // Direction 2 sets the text from bottom to top. The box has no next one, so the style
             // must not name any.
             BoxSpec box;
             box.direction = 2;
             return MakeShape(shape_kind::kTextBox2, 0, 0, 50, 50,
                              {{word_shape::kTextBoxData, BoxRecord(box)}});
         },
         {"style=\"layout-flow:vertical;mso-layout-flow-alt:bottom-to-top;mso-fit-textto-shape:t\""},
         {"mso-next-textbox"}},
    };
    return cases;
}

// Each case is drawn on a bench of its own, since the expected texts hold the first shape id and
// the first stacking number. A case that fails does not stop the others, and its name and whole
// body are printed.
TEST_F(GraphicsTest, ShapeMarkup) {
    for (const ShapeCase& c : ShapeCases()) {
        Bench local;
        ASSERT_EQ(local.error, 0);
        EXPECT_EQ(DrawOn(local, c.make()), 0) << c.name;
        const std::string body = local.Body();
        for (const std::string& p : c.present)
            EXPECT_NE(body.find(p), std::string::npos) << c.name << "\n" << body;
        for (const std::string& a : c.absent)
            EXPECT_EQ(body.find(a), std::string::npos) << c.name << "\n" << body;
    }
}

// Every case's markup, inside a group, against the VML schema.
// Shapes stack as the page draws them, a later one in front, whether they
// stand in front of the text or behind it; a text box behind the text (a
// scan's words set invisibly for search) stands under every shape.
TEST_F(GraphicsTest, LaterShapesStandInFrontOfEarlierOnes) {
    // The four bytes put a rectangle behind the text. They need their length, as they hold zeros.
    const std::string behind("\0\0\3\0", 4);
    BoxSpec words;
    // A text box gets behind the text through the wrap value of its own record, not through a
    // placement property as the rectangles do.
    words.wrap = 3;
    ASSERT_EQ(
        Draw({Rect({{word_shape::kPlacement, behind}}), Rect({{word_shape::kPlacement, behind}}),
              MakeShape(shape_kind::kTextBox2, 0, 0, 50, 50, {{word_shape::kTextBoxData, BoxRecord(words)}}),
              Rect(), Rect()}),
        0);
    const std::string body = bench.Body();
    // Collects the stacking numbers in the order the shapes were drawn, so order[2] is the box of
    // words and order[3] the first shape in front.
    std::vector<long> order;
    for (size_t at = body.find("z-index:"); at != std::string::npos; at = body.find("z-index:", at + 1))
        order.push_back(std::strtol(body.c_str() + at + 8, nullptr, 10));
    // A fatal check, because the lines after it index the five numbers.
    ASSERT_EQ(order.size(), 5u) << body;
    EXPECT_LT(order[0], order[1]);  // both behind the text, the later in front
    EXPECT_LT(order[1], 0);
    EXPECT_LT(order[2], order[0]);  // the words under both
    EXPECT_GT(order[3], 0);         // in front of the text
    EXPECT_LT(order[3], order[4]);
}

// Readers paint a table cell's ground over what lies behind the text: a
// picture laid behind the text stands in front of it when most of it lies
// on a shaded cell of its page (an avatar in a forum post's shaded column),
// and stays behind it elsewhere.
TEST_F(GraphicsTest, PictureOnAShadedCellStandsInFrontOfTheText) {
    struct Case {
        const char* name;
        uint32_t ground;
        // The cell reaches from this left edge to 300, and the picture from 20 to 120. At 100 they
        // share only 20 of the picture's 100 points, which is not most of it, so the picture stays
        // behind.
        int16_t cellLeft;
        uint16_t kind;
        bool inFront;
    };
    const Case cases[] = {
        {"picture on a shaded cell", 0x00EEF1F5, 0, shape_kind::kPicture, true},
        {"turned picture on a shaded cell", 0x00EEF1F5, 0, shape_kind::kPicture2, true},
        {"picture on a white cell", 0x00FFFFFF, 0, shape_kind::kPicture, false},
        {"picture on a cell without ground", 0x80FFFFFF, 0, shape_kind::kPicture, false},
        {"picture touching a shaded cell", 0x00EEF1F5, 100, shape_kind::kPicture, false},
        {"rectangle on a shaded cell", 0x00EEF1F5, 0, shape_kind::kRectangle, false},
    };
    for (const Case& c : cases) {
        Bench local;
        ASSERT_EQ(local.error, 0);
        CWrapper w = Wrapper();
        // The table reaches the writer as part of a page's list: the cell goes into the table, the
        // table into the list. The list is what is disposed at the end, not the table or the cell
        // one by one.
        CTable table{};
        ASSERT_EQ(table.InitializeTable(w), 0);
        CCell cell{};
        cell.InitializeCell(w);
        cell.info.SetCellRect(0, c.cellLeft, 200, 300);
        cell.info.background = c.ground;
        table.cells.AddCellToList(&cell);
        CTableList tables;
        tables.InitializeTableList(w);
        ASSERT_EQ(tables.AddTableToList(&table), 0);

        CGroup group;
        group.InitializeGroup(w);
        CShape picture =
            MakeShape(c.kind, 10, 20, 60, 120, {{word_shape::kPlacement, std::string("\0\0\3\0", 4)}});
        group.shapes.AddShapeToList(&picture);
        CWordGraphics g;
        g.InitializeGraphics(&local.images, &local.files, &local.document, local.rels.fork, local.types.fork,
                             local.body.fork, &local.counter, &local.common);
        // The page's tables are given apart from the other inputs, after the writer is initialised
        // and before it processes the group. The writer holds only a pointer, so the list is
        // disposed after the writer.
        g.pageTables = &tables;
        EXPECT_EQ(g.ProcessGraphics(&group), 0) << c.name;
        g.DisposeGraphics();
        group.DisposeGroup();
        tables.DisposeTableList();
        const std::string body = local.Body();
        // There is one shape in the drawing, so the first number found is the picture's. Its sign
        // tells the side: above zero is in front of the text.
        const size_t at = body.find("z-index:");
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << body;
        EXPECT_EQ(std::strtol(body.c_str() + at + 8, nullptr, 10) > 0, c.inFront) << c.name << "\n" << body;
    }
}

// Runs the same table as ShapeMarkup, but checks that the markup is valid as a whole and not that
// certain texts are in it.
TEST_F(GraphicsTest, ShapeMarkupValidatesAgainstTheVmlSchema) {
    const std::string schema = (testkit::shared_dir() / "schemas/ooxml/vml-main.xsd").string();
    // Without the schema file there is nothing to check against, and the test is skipped and not
    // failed.
    if (!std::ifstream(schema).good()) GTEST_SKIP() << "no schema";
    for (const ShapeCase& c : ShapeCases()) {
        Bench local;
        ASSERT_EQ(local.error, 0);
        EXPECT_EQ(DrawOn(local, c.make()), 0) << c.name;
        const std::string path = local.folderPath + "/shape.xml";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before the checker opens it. The group around the body gives the fragment a
        // single root and declares the prefixes it uses.
        std::ofstream(path)
            << "<v:group xmlns:v=\"urn:schemas-microsoft-com:vml\" "
               "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
               "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            << local.Body() << "</v:group>";
        const testkit::CommandResult lint = testkit::run(
            "xmllint --noout --nonet --schema " + testkit::quote(schema) + " " + testkit::quote(path), true);
        EXPECT_EQ(lint.status, 0) << c.name << "\n" << lint.output;
    }
}

// A form-field record whose texts are host blocks, as the engine hands it
// out; the writer releases them.
std::string FormRecord(const std::u16string& name, const std::u16string& value,
                       const std::vector<std::u16string>& items = {}, std::vector<int64_t> selected = {},
                       bool checked = false) {
    // Makes a handle holding the UTF-16 units, two bytes each, with no terminator: the block's
    // size is the text's length. An empty text gives a block of no bytes, not a null handle.
    auto block = [](const std::u16string& s) {
        char** h = NewHandle(static_cast<Size>(s.size() * 2));
        if (!s.empty()) std::memcpy(*h, s.data(), s.size() * 2);
        return h;
    };
    // Zeroed first, so a field without items or without a selection has null there.
    afs_pci_intractiveform_info info{};
    char** n = block(name);
    char** v = block(value);
    // What goes into the record is the handle itself, not the text it leads to.
    std::memcpy(&info.name, &n, sizeof n);
    std::memcpy(&info.value, &v, sizeof v);
    info.checked = checked ? 1 : 0;
    if (!items.empty()) {
        // The items are a block of 8-byte slots, each holding the handle of one item's text. To
        // release them, the writer has to free each text as well as the block.
        info.items = NewHandle(static_cast<Size>(items.size() * 8));
        for (size_t i = 0; i < items.size(); ++i) {
            char** item = block(items[i]);
            std::memcpy(*info.items + i * 8, &item, sizeof item);
        }
    }
    if (!selected.empty()) {
        // The selection is a plain pointer block of 64-bit indexes, where the items are a handle.
        // The two are released in different ways.
        info.selection = NewPtr(static_cast<Size>(selected.size() * 8));
        std::memcpy(info.selection, selected.data(), selected.size() * 8);
    }
    // The bytes returned carry the only references to the blocks. A record must therefore go to
    // one drawing only: a second drawing of the same bytes would meet blocks already released.
    return std::string(reinterpret_cast<const char*>(&info), sizeof info);
}

// Form controls stand as text boxes at their places, each holding its
// legacy form field with its value; a password shows none, and every
// block of the form-field records is released.
TEST_F(GraphicsTest, FormControlsBecomeLegacyFormFields) {
    struct Case {
        const char* name;
        uint16_t kind;
        // The record is made when the case is drawn, after the live blocks are counted. Made
        // together with the table, its blocks would be in the first count already, and their
        // release would upset the comparison.
        std::function<std::string()> record;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"text field",
         23,
         [] { return FormRecord(u"First Name", u"Alice & Bob"); },
         {"<w:name w:val=\"First_Name\"/>", "<w:default w:val=\"Alice &amp; Bob\"/>", " FORMTEXT ",
          "<w:t xml:space=\"preserve\">Alice &amp; Bob</w:t>", "type=\"#_x0000_t202\""},
         {}},
        {"password field", 28, [] { return FormRecord(u"pw", u"secret"); }, {" FORMTEXT "}, {"secret"}},
        {"check box",
         22,
         [] { return FormRecord(u"agree", u"Yes", {}, {}, true); },
         {" FORMCHECKBOX ", "<w:default w:val=\"1\"/>"},
         {}},
        {"radio button off", 21, [] { return FormRecord(u"r", u"On"); }, {"<w:default w:val=\"0\"/>"}, {}},
        {"name the document holds already",
         23,
         [] { return FormRecord(u"pick", u""); },
         {"<w:name w:val=\"pick_2\"/>"},
         {}},
        {"combo box",
         25,
         [] {
             // Selected items are counted from 0, so 1 is "Dos" and goes out unchanged as the
             // result. The third item checks that entries are escaped.
             return FormRecord(u"pick", u"Dos", {u"Uno", u"Dos", u"<3"}, {1});
         },
         {" FORMDROPDOWN ", "<w:result w:val=\"1\"/>", "<w:listEntry w:val=\"Uno\"/>",
          "<w:listEntry w:val=\"&lt;3\"/>"},
         {}},
        // With nothing chosen it shows what it holds, from an entry put first.
        {"combo box with nothing chosen",
         25,
         [] {
             return FormRecord(u"pick", u"", {u"Uno", u"Dos"});
         },
         {"<w:result w:val=\"0\"/><w:listEntry "
          "w:val=\"\xE2\x80\x82\xE2\x80\x82\xE2\x80\x82\xE2\x80\x82\xE2\x80\x82\"/>"
          "<w:listEntry w:val=\"Uno\"/>"},
         {}},
        {"combo box with a value typed in",
         25,
         [] {
             // The value is not one of the items, so it is put before them as an entry of its own
             // and chosen as number 0. The items follow in their order.
             return FormRecord(u"pick", u"Tres", {u"Uno", u"Dos"});
         },
         {"<w:result w:val=\"0\"/><w:listEntry w:val=\"Tres\"/><w:listEntry w:val=\"Uno\"/>"},
         {}},
        {"push button", 20, [] { return FormRecord(u"go", u"Send"); }, {">Send</w:t>"}, {"ffData"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench local;
        ASSERT_EQ(local.error, 0);
        // A name already taken gets a number: the fields called "pick" come out as "pick_2". The
        // fields with other names keep theirs.
        local.common.formFieldNames = {"pick"};  // as if a field of that name came before
        const long before = testkit::live_blocks();
        // The widget is only 4 points high (100 to 104), too low for a line of text, which is what
        // the last check of this loop is about.
        EXPECT_EQ(DrawOn(local, MakeShape(c.kind, 100, 50, 104, 150, {{0x1026, c.record()}})), 0);
        // Equal counts mean that each block of the record was released, on the paths that do not
        // write its text too, such as the password's.
        EXPECT_EQ(testkit::live_blocks(), before) << "form-field blocks left alive";
        const std::string body = local.Body();
        for (const std::string& p : c.present)
            EXPECT_NE(body.find(p), std::string::npos) << p << "\n" << body;
        for (const std::string& a : c.absent) EXPECT_EQ(body.find(a), std::string::npos) << a << "\n" << body;
        // A box lower than its line grows to hold it.
        EXPECT_EQ(body.find("height:4pt"), std::string::npos) << body;
    }
}

// A control's text is set in its run's face and size, a field of one line
// in the middle of its box, a multi-line one from its top; a check box or
// a radio button is drawn as large as its text, so its text is as large as
// its widget whatever its run says, and no inset pushes it off its place.
TEST_F(GraphicsTest, FormControlTextTakesItsFaceAndABoxItsWidgetsSize) {
    struct Case {
        const char* name;
        uint16_t kind;
        double bottom;  // the widget's foot, its top at 100
        std::vector<std::string> present, absent;
    };
    const std::string arial = "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>";
    // Sizes are in half-points and spacing in twentieths of a point. The run's 10 points give 20;
    // the check box is 11 points high and gets 22, the radio button 8 and gets 16. For the text
    // field, (14 - 11.5) / 2 = 1.25 points above the line gives 25.
    const std::vector<Case> cases = {
        // 14 points high, a line of 11.5: 1.25 points over it.
        {"text field",
         23,
         114,
         {arial, "<w:sz w:val=\"20\"/>", "inset=\"1pt,0,1pt,0\"", "w:before=\"25\""},
         {}},
        {"combo box", 25, 114, {arial, " FORMDROPDOWN ", "w:before=\"25\""}, {}},
        {"text area", 24, 140, {arial, "w:before=\"0\""}, {}},
        {"check box",
         22,
         111,
         {"<w:sz w:val=\"22\"/>", "<w:size w:val=\"22\"/>", "inset=\"0,0,0,0\""},
         {arial, "<w:sz w:val=\"20\"/>"}},
        {"radio button", 21, 108, {"<w:sz w:val=\"16\"/>", "<w:size w:val=\"16\"/>"}, {arial}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench local;
        ASSERT_EQ(local.error, 0);
        CFont font;
        font.InitializeFont(Wrapper());
        // The name is stored as five bytes without a terminator, so its length has to come from
        // elsewhere than a closing zero.
        font.m_name = NewPtr(5);
        std::memcpy(font.m_name, "Arial", 5);
        local.document.m_fonts.AddFontToList(&font);
        afs_pci_shape_text_prop run{};
        run.size = 10;
        // Leads to the font added just above. The check box and the radio button have the same run
        // and must still not use the face.
        run.font_index = 1;
        EXPECT_EQ(
            DrawOn(local, MakeShape(c.kind, 100, 50, c.bottom, 150,
                                    {{0x1012, std::string(reinterpret_cast<const char*>(&run), sizeof run)},
                                     {0x1026, FormRecord(u"f", u"Yes", {u"Yes", u"No"}, {0})}})),
            0);
        const std::string body = local.Body();
        for (const std::string& p : c.present)
            EXPECT_NE(body.find(p), std::string::npos) << p << "\n" << body;
        for (const std::string& a : c.absent) EXPECT_EQ(body.find(a), std::string::npos) << a << "\n" << body;
    }
}

// A comb field (its run carries the spacing that takes each letter to the
// next cell) sets its letters in a fixed-pitch face, every one but the last
// spaced (the last one's spacing would wrap the box), the first in the
// middle of its cell; a field without spacing is set as ever.
TEST_F(GraphicsTest, CombFieldSpacesItsLettersOverItsCells) {
    // The same field with and without spacing: the comb markup has to be there in the first round
    // and gone in the second.
    for (float spacing : {14.0f, 0.0f}) {
        SCOPED_TRACE(spacing);
        Bench local;
        ASSERT_EQ(local.error, 0);
        afs_pci_shape_text_prop run{};
        run.size = 10;
        run.spacing = spacing;
        EXPECT_EQ(
            DrawOn(local, MakeShape(23, 100, 50, 130, 250,
                                    {{0x1012, std::string(reinterpret_cast<const char*>(&run), sizeof run)},
                                     {0x1026, FormRecord(u"code", u"AB12")}})),
            0);
        const std::string body = local.Body();
        // A fixed-pitch letter of 10 points is 6 wide, and 6 + 14 makes a cell of 20, so the first
        // letter starts (20 - 6) / 2 = 7 points in. The spacing of 14 points is 280 twentieths.
        // The text is split as "AB1" and "2" so that the last letter can go without it.
        const std::vector<std::string> comb = {
            "<w:ind w:left=\"120\"/>",  // 7 points less the box's inset of 1
            "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/><w:color "
            "w:val=\"000000\"/><w:spacing "
            "w:val=\"280\"/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">AB1</w:t>",
            "<w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">2</w:t>"};
        for (const std::string& p : comb)
            EXPECT_EQ(body.find(p) != std::string::npos, spacing > 0) << p << "\n" << body;
        // Without spacing the value stays in one run, not split before its last letter.
        if (spacing == 0) {
            EXPECT_NE(body.find(">AB12</w:t>"), std::string::npos) << body;
        }
    }
}

// Measured in its own face (a run for each letter after the first), a
// comb field keeps that face: each letter but the last its own spacing,
// the first in the middle of its cell. Without the face's name it is set
// in the fixed-pitch face as ever.
TEST_F(GraphicsTest, CombFieldMeasuredInItsOwnFaceKeepsIt) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        Bench local;
        ASSERT_EQ(local.error, 0);
        CFont font;
        font.InitializeFont(Wrapper());
        const std::string face = "Arial";
        // In the second round the font is in the list but has no name, which is the case that has
        // to fall back to the fixed-pitch face.
        if (named) {
            font.m_name = NewPtr(static_cast<Size>(face.size()));
            std::memcpy(font.m_name, face.data(), face.size());
        }
        local.document.m_fonts.AddFontToList(&font);
        // Cells of 20 points; letters 5, 6, 4 and 4 points wide at 10 points.
        std::string runs;
        afs_pci_shape_text_prop run{};
        run.size = 10;
        run.spacing = 14;
        run.font_index = 1;
        // The first run stands for the field as a whole; one run for each of the four letters
        // follows, which makes five.
        runs.append(reinterpret_cast<const char*>(&run), sizeof run);
        // Each letter sits in the middle of its 20-point cell, and the spacing is the gap to the
        // next. A takes 7.5 to 12.5 and B starts at 27, a gap of 14.5. B ends at 33 and the third
        // letter starts at 48: 15. That one ends at 52 and the last starts at 68: 16. The final 8
        // is the rest of the last cell and is not written.
        const float spacings[] = {14.5f, 15, 16, 8};
        for (uint32_t k = 0; k < 4; ++k) {
            afs_pci_shape_text_prop letter = run;
            // Offset and length count bytes of UTF-16 text, two for each letter, so the third
            // letter is at 4.
            letter.text_offset = 2 * k;
            letter.text_length = 2;
            letter.spacing = spacings[k];
            runs.append(reinterpret_cast<const char*>(&letter), sizeof letter);
        }
        CGroup group;
        group.InitializeGroup(Wrapper());
        CShape shape =
            MakeShape(23, 100, 50, 130, 250, {{0x1012, runs}, {0x1026, FormRecord(u"code", u"AB12")}});
        group.shapes.AddShapeToList(&shape);
        CWordGraphics g;
        g.InitializeGraphics(&local.images, &local.files, &local.document, local.rels.fork, local.types.fork,
                             local.body.fork, &local.counter, &local.common);
        EXPECT_EQ(g.ProcessGraphics(&group), 0);
        g.DisposeGraphics();
        group.DisposeGroup();
        const std::string body = local.Body();
        const std::string rpr = "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:color w:val=\"000000\"/>";
        const std::vector<std::string> own = {
            "<w:ind w:left=\"130\"/>",  // 7.5 points less the inset of 1
            rpr + "<w:spacing w:val=\"290\"/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">A</w:t>",
            rpr + "<w:spacing w:val=\"300\"/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">B</w:t>",
            rpr + "<w:spacing w:val=\"320\"/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">1</w:t>",
            rpr + "<w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">2</w:t>"};
        for (const std::string& p : own)
            EXPECT_EQ(body.find(p) != std::string::npos, named) << p << "\n" << body;
        // The fixed-pitch face may appear only when the font has no name. Checking it apart from
        // the list above also catches a field that mixes the two faces.
        EXPECT_EQ(body.find("Courier New") == std::string::npos, named) << body;
    }
}

TEST_F(GraphicsTest, NestedGroupsUseTwipsInsideAndWrapOutside) {
    // The list is flat and in depth-first order: outer, inner, rectangle, oval. The member count
    // takes direct members only (inner and oval, 2), the descendant count everything below (3).
    // The inner group's own count of 1 is what ends it before the oval.
    CShape outer = MakeShape(shape_kind::kGroup, 0, 0, 100, 200);
    outer.header.SetMemberCount(2);
    outer.descendantCount = 3;
    CShape inner = MakeShape(shape_kind::kGroup, 10, 10, 50, 60);
    inner.header.SetMemberCount(1);
    inner.descendantCount = 1;
    CShape rect = MakeShape(shape_kind::kRectangle, 10, 10, 20, 30);
    CShape oval = MakeShape(shape_kind::kEllipse, 60, 60, 70, 70);
    ASSERT_EQ(Draw({outer, inner, rect, oval}), 0);
    // The next drawing of the document goes on counting.
    ASSERT_EQ(Draw({MakeShape(shape_kind::kRectangle, 0, 0, 5, 5)}), 0);
    const std::string body = bench.Body();

    EXPECT_NE(body.find("<v:group id=\"_x0000_s0\" style=\"position:absolute;margin-left:0pt;margin-top:0pt;"
                        "width:200pt;height:100pt;"),
              std::string::npos)
        << body;
    // Inside a group the units are twips: 200 by 100 points become 4000,2000. The outer group
    // itself is still placed in points.
    EXPECT_NE(body.find(" coordorigin=\"0,0\" coordsize=\"4000,2000\""), std::string::npos);
    // The inner group is at 10,10 and 50 wide by 40 high, in twips 200, 200, 1000 and 800. Its
    // coordinate origin repeats its position, so its members keep the page's numbers and are not
    // shifted again.
    EXPECT_NE(body.find("<v:group id=\"_x0000_s1\" style=\"position:absolute;left:200;top:200;width:1000;"
                        "height:800;z-index:2;\" coordorigin=\"200,200\" coordsize=\"1000,800\""),
              std::string::npos)
        << body;
    // Every shape, group or not, has an id of its own.
    std::vector<std::string> ids;
    // Takes each id up to its closing quote; the text searched for is 5 characters long. The space
    // in front of it keeps relationship ids such as r:id out of the list.
    for (size_t at = body.find(" id=\""); at != std::string::npos; at = body.find(" id=\"", at + 1))
        ids.push_back(body.substr(at, body.find('"', at + 5) - at));
    EXPECT_EQ(ids, (std::vector<std::string>{" id=\"_x0000_s0", " id=\"_x0000_s1", " id=\"_x0000_s2",
                                             " id=\"_x0000_s3", " id=\"_x0000_s4"}))
        << body;
    // The inner group closes before the outer group's second member; only
    // the outermost group wraps.
    EXPECT_LT(body.find("</v:group>"), body.find("<v:oval"));
    // One for the outer group and one for the rectangle of the second drawing.
    EXPECT_EQ(Count(body, "<w10:wrap"), 2);
    EXPECT_GT(body.find("<w10:wrap"), body.find("</v:oval>"));
}

// Cells of a head row drawn side by side at edges between twips: each
// member ends on the twip where the next begins (no seam between fills),
// and a free form's path reaches its own box's far corner.
TEST_F(GraphicsTest, GroupMembersSharingAnEdgeMeetOnIt) {
    // The last member shows why edges are rounded and not widths. 566.929 and 737.008 points are
    // 11339 and 14740 twips, 3401 apart, but the width of 170.079 points rounds to 3402 by itself
    // and would reach one twip past the group's edge.
    const double top = 107.7176, bottom = 152.2496;
    const double edges[] = {56.693, 396.85, 566.929, 737.008};
    CShape group = MakeShape(shape_kind::kGroup, top, edges[0], bottom, edges[3]);
    group.header.SetMemberCount(3);
    group.descendantCount = 3;
    std::string commands, points;
    // A move, three lines and a close: the four corners of the first cell, drawn as a free form.
    for (int16_t c : {0, 1, 1, 1, 3}) commands += Bytes(c);
    for (double v : {edges[0], top, edges[1], top, edges[1], bottom, edges[0], bottom}) points += Bytes(v);
    CShape path = MakeShape(shape_kind::kFreeForm, top, edges[0], bottom, edges[1],
                            {{word_shape::kCommands, commands, 5}, {word_shape::kPoints, points}});
    ASSERT_EQ(Draw({group, path, MakeShape(shape_kind::kRectangle, top, edges[1], bottom, edges[2]),
                    MakeShape(shape_kind::kRectangle, top, edges[2], bottom, edges[3])}),
              0);
    const std::string body = bench.Body();
    EXPECT_NE(body.find(" coordorigin=\"1134,2154\" coordsize=\"13606,891\""), std::string::npos) << body;
    std::vector<long> left, width;
    // Finds the members only: the outermost group is placed with margin-left, which this text does
    // not match.
    for (size_t at = body.find("absolute;left:"); at != std::string::npos;
         at = body.find("absolute;left:", at + 1)) {
        // The end of the left number is where the search for the width goes on, so both come from
        // the same member.
        char* end = nullptr;
        left.push_back(std::strtol(body.c_str() + at + 14, &end, 10));
        width.push_back(std::strtol(std::strstr(end, "width:") + 6, nullptr, 10));
    }
    ASSERT_EQ(left.size(), 3u) << body;
    EXPECT_EQ(left[0], 1134);
    for (size_t k = 1; k < left.size(); ++k) EXPECT_EQ(left[k - 1] + width[k - 1], left[k]) << body;
    // 1134 + 13606 = 14740, the group's right edge: the last member ends exactly on it.
    EXPECT_EQ(left[2] + width[2], 1134 + 13606);
    EXPECT_NE(body.find(" coordsize=\"6803,891\" path=\"m0,0l6803,0l6803,891l0,891xe\""), std::string::npos)
        << body;
}

// With no members to follow, the group is opened, gets its lock and its wrap, and is closed at
// once.
TEST_F(GraphicsTest, EmptyGroupHoldsOnlyItsLock) {
    CShape group = MakeShape(shape_kind::kGroup, 0, 0, 10, 10);
    ASSERT_EQ(Draw({group}), 0);
    const std::string body = bench.Body();
    EXPECT_NE(
        body.find("><o:lock v:ext=\"edit\" aspectratio=\"f\"/><w10:wrap type=\"none\" anchorx=\"margin\" "
                  "anchory=\"margin\"/></v:group>"),
        std::string::npos)
        << body;
}

// Draws a group whose first member fills it exactly, once as usual and once with the layout option
// set. With the option, the group and that rectangle go and the oval is written as a shape of its
// own.
TEST_F(GraphicsTest, RetainLayoutDropsTheFrameGroupAndItsBackground) {
    for (bool retain : {false, true}) {
        Bench local;
        ASSERT_EQ(local.error, 0);
        uint32_t options = retain ? 0x8000 : 0;
        // The options are raw bytes on the bench, so the flag is copied in, and this has to be
        // done before the writer is started.
        std::memcpy(local.options, &options, sizeof options);
        CShape group = MakeShape(shape_kind::kGroup, 0, 0, 100, 100);
        group.header.SetMemberCount(2);
        CShape background = MakeShape(shape_kind::kRectangle, 0, 0, 100, 100);
        CShape oval = MakeShape(shape_kind::kEllipse, 10, 10, 20, 20);
        CGroup g;
        g.InitializeGroup(Wrapper());
        for (CShape* s : {&group, &background, &oval}) g.shapes.AddShapeToList(s);
        CWordGraphics graphics;
        graphics.InitializeGraphics(&local.images, &local.files, &local.document, local.rels.fork,
                                    local.types.fork, local.body.fork, &local.counter, &local.common);
        EXPECT_EQ(graphics.ProcessGraphics(&g), 0);
        graphics.DisposeGraphics();
        g.DisposeGroup();
        const std::string body = local.Body();
        EXPECT_EQ(Count(body, "<v:group"), retain ? 0 : 1) << body;
        EXPECT_EQ(Count(body, "<v:rect"), retain ? 0 : 1) << body;
        EXPECT_EQ(Count(body, "<v:oval"), 1);
        // Independent shapes wrap each on its own.
        EXPECT_EQ(Count(body, "<w10:wrap"), 1);
    }
}

TEST_F(GraphicsTest, EveryGraphicsObjectWritesTheTextBoxShapeTypeAgain) {
    for (int round = 0; round < 2; ++round) {
        BoxSpec box;
        CShape a =
            MakeShape(shape_kind::kTextBox2, 0, 0, 10, 10, {{word_shape::kTextBoxData, BoxRecord(box)}});
        CShape b =
            MakeShape(shape_kind::kTextBox2, 0, 0, 10, 10, {{word_shape::kTextBoxData, BoxRecord(box)}});
        ASSERT_EQ(Draw({a, b}), 0);
    }
    // Two drawings of two boxes each give two shape types: boxes of the same drawing share one,
    // and the next drawing writes it anew.
    EXPECT_EQ(Count(bench.Body(), "<v:shapetype id=\"_x0000_t202\""), 2);
}

// ---- pictures

struct Picture {
    FSRef file;
    // How often the document uses the picture. Above 1 the writer keeps the file it has written
    // and refers to it again; at 1 it does not look for an earlier use.
    uint32_t count;
};

CShape PictureShape(const Picture& p, long type, uint16_t kind = shape_kind::kPicture) {
    CWrapper w = Wrapper();
    // The shape's property holds the handle of the file record, not the record, hence the bytes of
    // the pointer below.
    char** record = nullptr;
    w.NewHandle(&record, sizeof(cofif_image_object_file_information));
    cofif_image_object_file_information info{};
    info.file = p.file;
    info.count = p.count;
    std::memcpy(*record, &info, sizeof info);
    CShape s = MakeShape(kind, 0, 0, 10, 10, {{word_shape::kPictureFile, Bytes(record)}});
    // For a picture the subtype is the four-character file type, from which the media file's
    // extension follows.
    s.header.subtype = type;
    return s;
}

constexpr long kPng = 0x504E4766;   // 'PNGf'
constexpr long kPict = 0x50494354;  // 'PICT'

TEST_F(GraphicsTest, SharedPictureWrittenOnceAndReferredToAgain) {
    // Only the second file is marked as used twice. It is drawn twice in a row, so the last
    // picture must still be number 3 in file and relationship.
    Picture a{MakeFile("a.png", "AAAA"), 1}, b{MakeFile("b.png", "BBBB"), 2}, c{MakeFile("c.png", "CCCC"), 1};
    ASSERT_EQ(
        Draw({PictureShape(a, kPng), PictureShape(b, kPng), PictureShape(b, kPng), PictureShape(c, kPng)}),
        0);
    const std::string body = bench.Body();
    EXPECT_EQ(Count(body, "<v:imagedata"), 4);
    EXPECT_EQ(Count(body, "<v:imagedata r:id=\"rId2\"/>"), 2) << body;
    EXPECT_EQ(bench.FileAt("word/media/image1.png"), "AAAA");
    EXPECT_EQ(bench.FileAt("word/media/image2.png"), "BBBB");
    EXPECT_EQ(bench.FileAt("word/media/image3.png"), "CCCC");
    EXPECT_FALSE(bench.Exists("word/media/image4.png"));
    const std::string rels = bench.Relationships();
    EXPECT_EQ(Count(rels, "<Relationship "), 3);
    EXPECT_NE(rels.find("Id=\"rId3\""), std::string::npos);
    EXPECT_NE(rels.find("Target=\"media/image3.png\""), std::string::npos);
}

TEST_F(GraphicsTest, UnsharedPictureUsedTwiceGetsTwoFiles) {
    // The count says one use, but the picture is drawn twice: each drawing then copies the file
    // and adds a relationship of its own.
    Picture a{MakeFile("same.png", "SAME"), 1};
    ASSERT_EQ(Draw({PictureShape(a, kPng), PictureShape(a, kPng)}), 0);
    EXPECT_EQ(bench.FileAt("word/media/image2.png"), "SAME");
    EXPECT_EQ(Count(bench.Relationships(), "<Relationship "), 2);
}

TEST_F(GraphicsTest, PictFilesGetTheirZeroHeaderAndUnknownTypesTheirOwnContentType) {
    Picture pict{MakeFile("p.pict", "PICTDATA"), 1}, odd{MakeFile("odd", "????"), 1};
    ASSERT_EQ(Draw({PictureShape(pict, kPict), PictureShape(odd, 0x3F3F3F3F)}), 0);
    // A PICT file starts with a 512-byte header before its data. The source here has none, so the
    // writer puts 512 zeros in front.
    EXPECT_EQ(bench.FileAt("word/media/image1.pict"), std::string(512, '\0') + "PICTDATA");
    EXPECT_EQ(bench.FileAt("word/media/image2"), "????");
    EXPECT_NE(bench.Relationships().find("Target=\"media/image2\""), std::string::npos);
    // The file has no extension, so its content type cannot be declared by extension and has to be
    // declared for the part by name.
    EXPECT_NE(bench.ContentTypes().find("PartName=\"/word/media/image2\""), std::string::npos);
}

TEST_F(GraphicsTest, SharedPictureOfAHeaderGetsARelationshipInTheBodyToo) {
    // Tells the writer which relationships belong to the body, so it can tell a drawing in the
    // header from one in the body.
    bench.common.bodyRelationshipsFork = bench.rels.fork;
    FSRefInfo headerRels{};
    ASSERT_EQ(bench.files.CreateFile(&headerRels, 1, ":header_rels.xml"), 0);
    // Relationship ids are counted for each part by itself, so the header has a counter beside the
    // bench's.
    long headerCounter = 0;
    Picture logo{MakeFile("logo.png", "LOGO"), 3};

    // The first round is the header, the other two are the body. All three write their markup into
    // the same body file, which is why three uses are counted there at the end.
    for (int part = 0; part < 3; ++part) {
        const bool header = part == 0;
        CGroup group;
        group.InitializeGroup(Wrapper());
        CShape s = PictureShape(logo, kPng);
        group.shapes.AddShapeToList(&s);
        CWordGraphics g;
        g.InitializeGraphics(&bench.images, &bench.files, &bench.document,
                             header ? headerRels.fork : bench.rels.fork, bench.types.fork, bench.body.fork,
                             header ? &headerCounter : &bench.counter, &bench.common);
        EXPECT_EQ(g.ProcessGraphics(&group), 0);
        g.DisposeGraphics();
        group.DisposeGroup();
    }
    bench.files.CloseFileHandle(headerRels.fork);
    EXPECT_FALSE(bench.Exists("word/media/image2.png"));
    EXPECT_EQ(Count(bench.FileAt("header_rels.xml"), "Target=\"media/image1.png\""), 1);
    // The body's two uses share one relationship of its own.
    EXPECT_EQ(Count(bench.Relationships(), "Target=\"media/image1.png\""), 1);
    // The header's id and the body's are both rId1, as each part starts its own count. The two
    // relationship files above are what shows that they are different entries.
    EXPECT_EQ(Count(bench.Body(), "<v:imagedata r:id=\"rId1\"/>"), 3);
}

TEST_F(GraphicsTest, InlinePicturesShareOneShapeType) {
    Picture a{MakeFile("inline.jpeg", "JPG"), 1};
    for (int i = 0; i < 2; ++i) {
        CImages image{};
        image.InitialiseImages(Wrapper());
        std::memcpy(image.m_info.m_fileRef, &a.file, sizeof a.file);
        // Used once as far as the record says, so the second image gets a file of its own,
        // image2.jpeg, checked at the end.
        image.m_info.m_value = 1;
        image.m_width = 100;
        image.m_height = 50;
        image.m_imageType = 0x4A504547;  // 'JPEG'
        CWordGraphics g;
        Init(g);
        EXPECT_EQ(g.ProcessInlineImages(&image), 0);
        g.DisposeGraphics();
    }
    const std::string body = bench.Body();
    // Unlike the text box's shape type, this one is written once although each image has a new
    // writer: that it has been written is remembered outside the writer.
    EXPECT_EQ(Count(body, "<v:shapetype id=\"_x0000_t75\""), 1);
    EXPECT_NE(
        body.find(
            "<v:shape id=\"_x0000_s0\" type=\"#_x0000_t75\" o:spt=\"75\" "
            "style=\"position:static;width:100pt;height:50pt;\"><v:imagedata r:id=\"rId1\"/></v:shape>"),
        std::string::npos)
        << body;
    EXPECT_EQ(bench.FileAt("word/media/image2.jpeg"), "JPG");
}

// ---- tables in shapes

TEST_F(GraphicsTest, TableTextBoxCarriesLineAndFillOnlyWhenColoured) {
    struct Case {
        uint32_t border, fill;
        int16_t properties;
        bool pen, filled;
    } cases[] = {
        {0xFFFFFF, 0xFFFFFF, 2, false, false}, {0x80FFFFFF, 0x80FFFFFF, 2, false, false},
        {0x112233, 0xFFFFFF, 3, true, false},  {0xFFFFFF, 0x445566, 3, false, true},
        {0x112233, 0x445566, 4, true, true},
    };
    for (const Case& c : cases) {
        CWrapper w = Wrapper();
        CTable table{};
        ASSERT_EQ(table.InitializeTable(w), 0);
        CCell cell{};
        cell.InitializeCell(w);
        // The cell's raw block has the border colour at byte 0, the fill colour at 4 and the box's
        // rectangle at 88, as four 16-bit numbers: top, left, bottom, right.
        std::memcpy(cell.info.floatingData + 0, &c.border, 4);
        std::memcpy(cell.info.floatingData + 4, &c.fill, 4);
        int16_t rect[4] = {5, 6, 7, 8};
        std::memcpy(cell.info.floatingData + 88, rect, sizeof rect);
        table.cells.AddCellToList(&cell);

        CWordGraphics g;
        Init(g);
        CShape shape{};
        ASSERT_EQ(g.ConvertTableToTextbox(&table, &shape), 0);
        EXPECT_EQ(shape.header.PropertyCount(), c.properties);
        EXPECT_EQ(shape.GetKind(), shape_kind::kTextBox2);
        EXPECT_EQ(shape.header.Top(), 5);
        EXPECT_EQ(shape.header.Right(), 8);
        EXPECT_EQ(g.tableTextboxMode, 1);
        long length = 0;
        EXPECT_EQ(shape.GetPropertyData(word_shape::kPen, &length) != nullptr, c.pen);
        const char* fill = shape.GetPropertyData(word_shape::kFill, &length);
        EXPECT_EQ(fill != nullptr, c.filled);
        if (fill != nullptr) {
            // The record's colour starts with its unused byte, so red, green and blue are read
            // from byte 1.
            EXPECT_EQ(std::string(fill + 1, 3), std::string("\x44\x55\x66", 3));
        }
        if (c.pen) {
            const char* pen = shape.GetPropertyData(word_shape::kPen, &length);
            // In the pen record the colour comes after 4 other bytes and has an unused byte in
            // front too, so red is at byte 5.
            EXPECT_EQ(std::string(pen + 5, 3), std::string("\x11\x22\x33", 3));
        }
        // The text property holds a pointer to the box's content. It is read out and disposed by
        // the test before the shape goes, since the property's bytes go with the shape.
        char* slot = shape.GetPropertyData(word_shape::kText, &length);
        ASSERT_NE(slot, nullptr);
        char* content = nullptr;
        std::memcpy(&content, slot, sizeof content);
        w.DisposePointer(content);
        shape.DisposeShape();
        g.DisposeGraphics();
        table.DisposeTable();
    }
}

// A text of one paragraph and one run (the bytes end with a carriage
// return); the caller owns its handles.
CText MakeText(const std::string& bytes) {
    CWrapper w = Wrapper();
    CText text;
    text.InitializeText(w);
    w.NewHandle(&text.m_text, static_cast<long>(bytes.size()));
    std::memcpy(*text.m_text, bytes.data(), bytes.size());
    CStyle run;
    run.InitializeStyle();
    // The run and the paragraph both span all bytes, the closing carriage return included. A
    // shorter run would leave the end of the paragraph without a style.
    run.m_length = static_cast<uint32_t>(bytes.size());
    run.m_fontSize = 12;
    text.m_styles.AddStyleToList(&run);
    CParagraph paragraph;
    paragraph.InitializeParagraph(w);
    paragraph.m_length = static_cast<uint32_t>(bytes.size());
    // One line of spacing and justification 1 (left) are the values for which the paragraph writer
    // puts out neither spacing nor alignment.
    paragraph.m_lineSpacingInLines = 1;
    paragraph.m_justification = 1;
    text.m_paragraphs.AddParagraphToList(&paragraph);
    // Returned by value, but the copy leads to the same handles: dispose them once only, through
    // whatever takes the text over.
    return text;
}

// A line the source ended inside the box's paragraph (a line feed) ends
// with a line break between the run's texts.
TEST_F(GraphicsTest, TextBoxWritesItsTextOnce) {
    CText text = MakeText("Boxed & done\nnext\r");
    BoxSpec box;
    CShape shape = MakeShape(shape_kind::kTextBox2, 0, 0, 50, 50,
                             {{word_shape::kTextBoxData, BoxRecord(box)},
                              {word_shape::kText, Bytes(text.m_text)},
                              {word_shape::kStyleRuns, Bytes(text.m_styles.GetCStyleHandle())},
                              {word_shape::kParagraphs, Bytes(text.m_paragraphs.GetCParagraphHandle())}});
    // Hands the text's handles to the shape, so the test does not dispose the text itself.
    shape.ownsTextBox = 1;
    ASSERT_EQ(Draw({shape}), 0);
    const std::string body = bench.Body();
    const size_t content = body.find("<w:txbxContent><w:p>");
    ASSERT_NE(content, std::string::npos) << body;
    ASSERT_NE(body.find("Boxed &#38; done"), std::string::npos) << body;
    EXPECT_LT(content, body.find("Boxed &#38; done"));
    EXPECT_LT(body.find("Boxed &#38; done"), body.find("</w:txbxContent></v:textbox>"));
    EXPECT_NE(body.find("done</w:t><w:br/><w:t xml:space=\"preserve\">next</w:t></w:r>"), std::string::npos)
        << body;
    // The line feed itself must not reach the markup: there it would be read as a space beside the
    // break.
    EXPECT_EQ(body.find("done\n"), std::string::npos) << body;
}

TEST_F(GraphicsTest, TableInAShapeShowsEveryCell) {
    CWrapper w = Wrapper();
    CTable table{};
    ASSERT_EQ(table.InitializeTable(w), 0);
    int16_t left = 0;
    for (const char* words : {"First cell\r", "Second cell\r"}) {
        CCell cell{};
        cell.InitializeCell(w);
        // Two cells of 72 points side by side, 0 to 72 and 72 to 144, so that they make one row.
        cell.info.SetCellRect(0, left, 20, static_cast<int16_t>(left + 72));
        left = static_cast<int16_t>(left + 72);
        cell.content.text = MakeText(words);
        // The border is coloured and the fill white, so the box around the table is expected with
        // a stroke and unfilled.
        uint32_t border = 0x00336699, fill = 0x00FFFFFF;
        std::memcpy(cell.info.floatingData + 0, &border, 4);
        std::memcpy(cell.info.floatingData + 4, &fill, 4);
        table.cells.AddCellToList(&cell);
    }
    CWordGraphics g;
    Init(g);
    EXPECT_EQ(g.WriteTable(&table), 0);
    g.DisposeGraphics();
    table.DisposeTable();
    const std::string body = bench.Body();
    EXPECT_NE(body.find(" type=\"#_x0000_t202\" o:spt=\"202\""), std::string::npos) << body;
    EXPECT_NE(body.find("strokecolor=\"#336699\" filled=\"f\""), std::string::npos) << body;
    // The box holds the table with both cells, then a paragraph.
    const size_t content = body.find("<w:txbxContent><w:tbl>");
    ASSERT_NE(content, std::string::npos) << body;
    EXPECT_LT(content, body.find("First cell"));
    EXPECT_LT(body.find("First cell"), body.find("</w:tc><w:tc>"));
    EXPECT_LT(body.find("</w:tc><w:tc>"), body.find("Second cell"));
    // Word wants a paragraph after a table that ends its container, so an empty one has to follow
    // inside the box.
    EXPECT_NE(body.find("</w:tbl><w:p/></w:txbxContent>"), std::string::npos) << body;
    // The box already puts the table in its place, so the table must not have floating properties
    // of its own.
    EXPECT_EQ(body.find("<w:tblpPr"), std::string::npos);
}

TEST_F(GraphicsTest, TableWithoutCellsIsRefused) {
    CTable table{};
    ASSERT_EQ(table.InitializeTable(Wrapper()), 0);
    CWordGraphics g;
    Init(g);
    // The box is built from a cell's data, and with no cell there is none: the result must be an
    // error. Writer and table are still disposed as usual afterwards.
    EXPECT_NE(g.WriteTable(&table), 0);
    g.DisposeGraphics();
    table.DisposeTable();
}

}  // namespace
