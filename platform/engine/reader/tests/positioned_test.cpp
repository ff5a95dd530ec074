// Retain layout: text blocks into text boxes at their places, chained where
// a text runs on into the next column, and the document the feed builds
// from them.
#include "reader/positioned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/picture_container.h"
#include "hostile_pdf.h"
#include "layout_fixtures.h"
#include "reader/cofif_feed.h"
#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/files.h"

using namespace reader;

namespace {

paragraph para(const std::u32string& text, float x, float y, rect column) {
    paragraph p;
    text_line l;
    l.baseline = y;
    for (size_t i = 0; i < text.size(); i++) {
        glyph g;
        g.c = text[i];
        g.size = 10;
        g.box = {x + 6 * float(i), y - 8, x + 6 * float(i) + 6, y + 2};
        l.glyphs.push_back(g);
    }
    l.box = {x, y - 8, x + 6 * float(text.size()), y + 2};
    p.lines.push_back(l);
    p.box = l.box;
    p.column = column;
    p.left_indent = x - column.x0;
    return p;
}

// A drawing of two stroked frames round `box`: more than one shape, so a
// figure, not a lone box round text.
drawing framed_drawing(rect box) {
    drawing d;
    d.box = box;
    shape frame;
    frame.stroke = true;
    frame.box = box;
    d.shapes = {frame, frame};
    return d;
}

// Two columns: a sentence cut at the foot of the left one goes on at the
// head of the right one; a closed sentence under it stands alone. Then a
// table of two cells (one empty) and a footnote.
page_model two_columns() {
    page_model page;
    page.width = 612;
    page.height = 792;
    page.text_box = {72, 72, 540, 720};
    const rect left{72, 72, 300, 720}, right{320, 72, 540, 720};
    auto add = [&](paragraph p, bool in_column) {
        p.in_column = in_column;
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(std::move(p));
    };
    add(para(U"Heading.", 72, 90, {72, 72, 540, 720}), false);
    add(para(U"the text runs", 82, 700, left), true);
    add(para(U"on here.", 320, 100, right), true);
    add(para(U"Next one", 320, 200, right), true);
    table t;
    t.box = {72, 730, 300, 760};
    table_cell a;
    a.box = {72, 730, 186, 760};
    a.paragraphs.push_back(para(U"cell", 74, 745, a.box));
    table_cell empty;
    empty.box = {186, 730, 300, 760};
    t.cells = {a, empty};
    page.tables.push_back(t);
    page.flow.push_back({flow_kind::table, 0, 0});
    reader::link l;
    l.box = {320, 90, 370, 104};
    l.uri = "https://example.org/";
    page.links.push_back(l);
    note n;
    n.text.push_back(para(U"note", 80, 770, {72, 72, 540, 780}));
    glyph mark = n.text[0].lines[0].glyphs[0];  // its raised mark, left of its text
    mark.c = U'1';
    mark.shift = 1;
    mark.box = {72, 762, 76, 768};
    n.mark = {mark};
    page.notes.push_back(n);
    return page;
}

std::string text_of(const text_box_plan& b) {
    std::string s;
    for (const paragraph& p : b.paragraphs)
        for (const text_line& l : p.lines)
            for (const glyph& g : l.glyphs) s += char(g.c);
    return s;
}

TEST(PositionedPlan, EveryBlockInABoxAtItsPlaceChainedWhereItRunsOn) {
    page_model page = two_columns();
    int64_t ids = 5;  // ids of earlier pages stay taken
    std::vector<text_box_plan> boxes = plan_text_boxes(page, ids);
    ASSERT_EQ(boxes.size(), 6u);  // four paragraphs, one cell with text, one note
    const char* texts[] = {"Heading.", "the text runs", "on here.", "Next one", "cell", "1 note"};
    for (size_t i = 0; i < boxes.size(); i++) EXPECT_EQ(text_of(boxes[i]), texts[i]) << i;
    // At their places: the top-left corner is the block's, the box a little
    // larger than the text so that a wider face keeps the lines.
    EXPECT_FLOAT_EQ(boxes[1].box.x0, 82);
    EXPECT_FLOAT_EQ(boxes[1].box.y0, 692);
    EXPECT_GT(boxes[1].box.x1, page.paragraphs[1].box.x1);
    EXPECT_EQ(boxes[4].box.x0, 72);  // a cell's box is the cell
    EXPECT_EQ(boxes[4].box.x1, 186);
    // A footnote's box holds its mark as the page shows it, raised.
    EXPECT_FLOAT_EQ(boxes[5].box.x0, 72);
    EXPECT_EQ(boxes[5].paragraphs[0].lines[0].glyphs[0].shift, 1);
    // Indents from the box's edge; nothing above the first line.
    EXPECT_FLOAT_EQ(boxes[1].paragraphs[0].left_indent, 0);
    EXPECT_FLOAT_EQ(boxes[1].paragraphs[0].space_before, 0);
    // The cut sentence is chained to its continuation; nothing else is.
    EXPECT_EQ(boxes[1].link, 6);
    EXPECT_EQ(boxes[1].next, 7);
    EXPECT_EQ(boxes[2].link, 7);
    EXPECT_EQ(boxes[2].previous, 6);
    EXPECT_EQ(boxes[2].next, 0);
    for (size_t i : {0u, 3u, 4u, 5u}) EXPECT_EQ(boxes[i].link, 0) << i;
    EXPECT_EQ(ids, 7);
    // No box runs off the page.
    for (const text_box_plan& b : boxes) EXPECT_LE(b.box.y1, 792);
    // Where every line ends as the page ended it, nothing wraps again: a
    // box as wide as its text keeps a centred or justified line in place.
    int64_t kept_ids = 0;
    const std::vector<text_box_plan> kept = plan_text_boxes(page, kept_ids, {}, true, true);
    ASSERT_EQ(kept.size(), boxes.size());
    EXPECT_FLOAT_EQ(kept[1].box.x1, page.paragraphs[1].box.x1);
    EXPECT_GT(kept[1].box.y1, page.paragraphs[1].box.y1);

    // The running heads the page shows come first, each in its own box.
    const paragraph head = para(U"Running head", 72, 40, {72, 30, 540, 60});
    boxes = plan_text_boxes(page, ids, {&head});
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(text_of(boxes[0]), "Running head");
    EXPECT_FLOAT_EQ(boxes[0].box.y0, 32);
}

// A slide's page: a title in larger type over a block of items (one set
// further in), then whatever each case adds under or beside them.
page_model slide_with(const std::vector<paragraph>& more) {
    page_model page;
    page.width = 720;
    page.height = 405;
    page.text_box = {0, 0, 720, 405};
    const rect body{40, 40, 680, 380};
    std::vector<paragraph> all;
    paragraph title = para(U"Title", 40, 60, body);
    for (glyph& g : title.lines[0].glyphs) g.size = 20;
    all.push_back(title);
    all.push_back(para(U"item one", 40, 90, body));
    all.push_back(para(U"item two", 40, 102, body));
    all.push_back(para(U"deeper", 60, 114, body));
    all.insert(all.end(), more.begin(), more.end());
    for (paragraph& p : all) {
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
        page.paragraphs.push_back(std::move(p));
    }
    return page;
}

// Where a slide's lines are kept as they stand, the paragraphs of one
// block (one column, one under another at the spacing of its lines) share
// a box, each at its indent from the box's edge; a title in larger type,
// text further down, text beside, and text set centred each stand in their
// own. Flowing text read for its places, and a page taller than wide (a
// document's, not a slide's), keep a box per paragraph.
TEST(PositionedPlan, ASlidesBlockOfTextIsOneBoxOfParagraphs) {
    const rect body{40, 40, 680, 380};
    paragraph centred = para(U"centred", 300, 126, body);
    centred.alignment = align::centre;
    const struct {
        const char* name;
        std::vector<paragraph> more;
        std::vector<std::string> texts;
    } cases[] = {
        {"alone", {}, {"Title", "item oneitem twodeeper"}},
        {"next item", {para(U"item three", 40, 126, body)}, {"Title", "item oneitem twodeeperitem three"}},
        {"far below", {para(U"footer", 40, 200, body)}, {"Title", "item oneitem twodeeper", "footer"}},
        {"beside", {para(U"right", 400, 90, body)}, {"Title", "item oneitem twodeeper", "right"}},
        {"left of it", {para(U"outdent", 20, 126, body)}, {"Title", "item oneitem twodeeper", "outdent"}},
        {"centred", {centred}, {"Title", "item oneitem twodeeper", "centred"}},
    };
    for (const auto& c : cases) {
        const page_model page = slide_with(c.more);
        int64_t ids = 0;
        const std::vector<text_box_plan> boxes = plan_text_boxes(page, ids, {}, true, true);
        ASSERT_EQ(boxes.size(), c.texts.size()) << c.name;
        for (size_t i = 0; i < boxes.size(); i++) EXPECT_EQ(text_of(boxes[i]), c.texts[i]) << c.name << i;
        const text_box_plan& block = boxes[1];
        EXPECT_TRUE(block.stacked) << c.name;
        EXPECT_FALSE(boxes[0].stacked) << c.name;
        EXPECT_FLOAT_EQ(block.box.x0, 40) << c.name;
        EXPECT_FLOAT_EQ(block.box.y0, 82) << c.name;
        EXPECT_GE(block.box.y1, block.paragraphs.back().box.y1) << c.name;
        EXPECT_FLOAT_EQ(block.paragraphs[0].left_indent, 0) << c.name;
        EXPECT_FLOAT_EQ(block.paragraphs[2].left_indent, 20) << c.name;
        EXPECT_EQ(ids, 0) << c.name;
        int64_t flowing_ids = 0;
        EXPECT_EQ(plan_text_boxes(page, flowing_ids).size(), page.paragraphs.size()) << c.name;
        page_model portrait = page;
        std::swap(portrait.width, portrait.height);
        EXPECT_EQ(plan_text_boxes(portrait, flowing_ids, {}, true, true).size(), page.paragraphs.size())
            << c.name;
    }
}

// A rule the page draws through a word cuts it between two cells: the
// word goes back together in the box of its head, blanks hold its place in
// the other, and a cell its neighbour's text does not touch keeps its own.
TEST(PositionedPlan, AWordCutBetweenCellsComesBackWhole) {
    page_model page;
    page.width = 612;
    page.height = 792;
    table t;
    const rect boxes_at[] = {{72, 730, 110, 760}, {110, 730, 170, 760}, {170, 730, 200, 760}};
    const std::u32string texts[] = {U"les he", U"ures, two", U"far"};
    const float starts[] = {74, 110, 172};
    for (size_t i = 0; i < 3; i++) {
        table_cell c;
        c.box = boxes_at[i];
        c.paragraphs.push_back(para(texts[i], starts[i], 745, c.box));
        t.cells.push_back(c);
        t.box.add(c.box);
    }
    page.tables.push_back(t);
    page.flow.push_back({flow_kind::table, 0, 0});
    int64_t ids = 0;
    const std::vector<text_box_plan> boxes = plan_text_boxes(page, ids, {}, true, true);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(text_of(boxes[0]), "les heures,");
    EXPECT_EQ(text_of(boxes[1]), "      two");
    EXPECT_EQ(text_of(boxes[2]), "far");
    // The head's box reaches over the letters it took.
    EXPECT_FLOAT_EQ(boxes[0].box.x1, 110 + 5 * 6);
    EXPECT_FLOAT_EQ(boxes[2].box.x1, 200);
}

TEST(PositionedPlan, KeptTablesLeaveTheirCellsOutOfTheBoxes) {
    int64_t ids = 0;
    std::vector<text_box_plan> boxes = plan_text_boxes(two_columns(), ids, {}, false);
    ASSERT_EQ(boxes.size(), 5u);
    const char* texts[] = {"Heading.", "the text runs", "on here.", "Next one", "1 note"};
    for (size_t i = 0; i < boxes.size(); i++) EXPECT_EQ(text_of(boxes[i]), texts[i]) << i;
    EXPECT_EQ(boxes[1].next, boxes[2].link);  // the chain as before
}

// One paragraph whose lines go on from the foot of the left column to the
// head of the right one: a box in each column, chained.
TEST(PositionedPlan, ParagraphGoingOnInTheNextColumnIsCutIntoChainedBoxes) {
    page_model page;
    page.width = 612;
    page.height = 792;
    paragraph p = para(U"foot of left", 72, 700, {72, 72, 300, 720});
    p.first_indent = 10;
    p.lines.push_back(para(U"middle", 72, 712, {}).lines[0]);
    p.lines.push_back(para(U"head of right", 320, 100, {}).lines[0]);
    p.lines.push_back(para(U"end.", 320, 112, {}).lines[0]);
    for (const text_line& l : p.lines) p.box.add(l.box);
    p.in_column = true;
    page.paragraphs.push_back(p);
    page.flow.push_back({flow_kind::paragraph, 0, 0});
    int64_t ids = 0;
    std::vector<text_box_plan> boxes = plan_text_boxes(page, ids);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(text_of(boxes[0]), "foot of leftmiddle");
    EXPECT_EQ(text_of(boxes[1]), "head of rightend.");
    EXPECT_FLOAT_EQ(boxes[0].box.y0, 692);
    EXPECT_FLOAT_EQ(boxes[1].box.x0, 320);
    EXPECT_FLOAT_EQ(boxes[1].box.y0, 92);
    EXPECT_LT(boxes[0].box.x1, 320);  // each box keeps to its column
    EXPECT_FLOAT_EQ(boxes[0].paragraphs[0].first_indent, 10);
    EXPECT_FLOAT_EQ(boxes[1].paragraphs[0].first_indent, 0);
    EXPECT_EQ(boxes[0].next, boxes[1].link);
    EXPECT_EQ(boxes[1].previous, boxes[0].link);
    EXPECT_NE(boxes[0].link, 0);
}

TEST(PositionedPlan, ContainerHoldsOneTextBoxShapeNamingItsArea) {
    text_box_plan b;
    b.box = {100, 200, 250, 230};
    b.link = 3;
    b.next = 4;
    b.direction = 2;
    std::string c = text_box_container(b, 12, 2);
    nuvik::pci_container_header h;
    ASSERT_GE(c.size(), sizeof h + 8 + sizeof(nuvik::afs_pci_shape_header));
    std::memcpy(&h, c.data(), sizeof h);
    EXPECT_EQ(h.magic, nuvik::kPciMagic);
    ASSERT_EQ(h.shape_count, 1u);
    uint64_t len;
    std::memcpy(&len, c.data() + sizeof h, 8);
    ASSERT_EQ(len, c.size() - sizeof h - 8);
    const char* shape = c.data() + sizeof h + 8;
    nuvik::afs_pci_shape_header sh;
    std::memcpy(&sh, shape, sizeof sh);
    EXPECT_EQ(sh.kind, nuvik::pci_kind::kTextBox);
    EXPECT_EQ(sh.top, 200);
    EXPECT_EQ(sh.left, 100);
    EXPECT_EQ(sh.bottom, 230);
    EXPECT_EQ(sh.right, 250);
    // A shape by itself, anchored where it stands.
    EXPECT_EQ(sh.nesting, 1);
    EXPECT_EQ(sh.group_link, -1);
    EXPECT_EQ(sh.lock_word, 1);
    ASSERT_EQ(sh.tag_count, 3);
    const char* data = shape + sizeof sh + 3 * sizeof(nuvik::afs_pci_property_tag);
    struct want {
        uint32_t id, length;
    } wants[] = {{0x1014, 8}, {0x1015, 128}, {0x1016, 36}};
    for (int i = 0; i < 3; i++) {
        nuvik::afs_pci_property_tag t;
        std::memcpy(&t, shape + sizeof sh + size_t(i) * sizeof t, sizeof t);
        SCOPED_TRACE(i);
        EXPECT_EQ(t.id, wants[i].id);
        ASSERT_EQ(t.length, wants[i].length);
        ASSERT_LE(data + t.offset + t.length, c.data() + c.size());
        if (t.id == 0x1014) {
            int64_t area;
            std::memcpy(&area, data + t.offset, 8);
            EXPECT_EQ(area, 12);
        } else if (t.id == 0x1015) {
            cofif_textbox_data r;
            std::memcpy(&r, data + t.offset, sizeof r);
            EXPECT_EQ(r.line_colour, kNoBoxLine);
            EXPECT_EQ(r.fill_colour, kNoBoxFill);
            EXPECT_EQ(r.page, 2);
            EXPECT_EQ(r.direction, 2);
            EXPECT_EQ(r.bounds[0], 200);
            EXPECT_EQ(r.bounds[1], 100);
            EXPECT_EQ(r.bounds[2], 230);
            EXPECT_EQ(r.bounds[3], 250);
            EXPECT_EQ(r.link, 3);
            EXPECT_EQ(r.next, 4);
            EXPECT_EQ(r.previous, 0);
        } else {
            uint16_t w, ht;
            std::memcpy(&w, data + t.offset + 8, 2);
            std::memcpy(&ht, data + t.offset + 10, 2);
            EXPECT_EQ(w, 150);
            EXPECT_EQ(ht, 30);
        }
    }
}

TEST(PositionedPlan, TableDrawsItsFillsAndLinesUnderItsCells) {
    table t;
    table_cell shaded, plain;
    shaded.box = {72, 100, 200, 120};
    shaded.background = 0xDDDDDD;
    plain.box = {200, 100, 300, 120};
    t.cells = {shaded, plain};
    t.borders = {{72, 100, 300, 100, 0.5f, 0x123456}, {300, 100, 300, 120, 1, 0}};
    drawing d = table_drawing(t);
    ASSERT_EQ(d.shapes.size(), 3u);
    EXPECT_TRUE(d.shapes[0].fill);
    EXPECT_EQ(d.shapes[0].fill_rgb, 0xDDDDDDu);
    EXPECT_TRUE(d.shapes[1].stroke);
    EXPECT_EQ(d.shapes[1].stroke_rgb, 0x123456u);
    EXPECT_FLOAT_EQ(d.shapes[1].line_width, 0.5f);
    EXPECT_FLOAT_EQ(d.box.x0, 72);
    EXPECT_FLOAT_EQ(d.box.x1, 300);
    EXPECT_FLOAT_EQ(d.box.y1, 120);
    // The container places every piece: a group, then one member each.
    std::string c = drawing_container(d);
    nuvik::pci_container_header h;
    std::memcpy(&h, c.data(), sizeof h);
    EXPECT_EQ(h.shape_count, 4u);
}

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

// The document: one text-box area (type 9) and one graphic per box, the
// page's main text left with the page break only; the flowing read is as
// before, without text boxes. A placed reading that keeps tables (and asks
// for them) has each table a table, its cell no box; others box its cells.
TEST(PositionedFeed, BoxesBecomeTextBoxAreasAndGraphicsFlowingStaysFlowing) {
    document_model doc;
    font_info f;
    f.name = "Helvetica";
    doc.fonts = {f};
    doc.pages = {two_columns(), two_columns()};
    doc.info.page_count = 2;
    doc.header.push_back(para(U"Running head", 72, 40, {72, 30, 540, 60}));
    for (page_model& p : doc.pages) p.header = true;
    struct reading {
        bool positioned, tables, keep;
        size_t boxes, kept;  // text boxes and tables in the two pages
    };
    for (reading r : {reading{true, true, false, 14, 0}, reading{true, false, true, 14, 0},
                      reading{true, true, true, 12, 2}, reading{false, true, false, 0, 2}}) {
        SCOPED_TRACE(std::to_string(r.positioned) + " tables " + std::to_string(r.tables) + " kept " +
                     std::to_string(r.keep));
        feed_options opt;
        opt.positioned = r.positioned;
        opt.tables = r.tables;
        opt.positioned_tables = r.keep;
        char** built = nullptr;
        ASSERT_EQ(build_cofif(doc, opt, &built), 0);
        std::string dump = cofif_dump_document(built);
        cofif_dispose_document(built);
        // The running head: an area of its own when flowing, a box on each
        // page when placed.
        EXPECT_EQ(count(dump, ": type 9 section"), r.boxes) << dump;
        // (Flowing, the columns end over the table across the page: a
        // section each, each with its header.)
        const size_t sections = count(dump, "\nsection ");
        EXPECT_EQ(count(dump, ": type 0 section"), r.positioned ? 0u : sections) << dump;
        EXPECT_EQ(count(dump, "\"Running head\\r\""), r.positioned ? 2u : sections) << dump;
        EXPECT_EQ(count(dump, ": type 2 area 2 "), r.boxes) << dump;  // graphic objects
        EXPECT_EQ(count(dump, "\ntable "), r.kept) << dump;
        EXPECT_EQ(count(dump, "\"cell\\r\""), 2u) << dump;
        EXPECT_NE(dump.find("\"on here.\\r\""), std::string::npos) << dump;
        // The link goes with the box it lies over, in either reading (each
        // page's link listed at its anchor and in the annotation area).
        EXPECT_EQ(count(dump, "kind 13"), 4u) << dump;
        if (r.positioned) {
            size_t box = dump.find("\"on here.\\r\"");
            EXPECT_LT(dump.find("annotation @0 page", box), dump.find("area", box)) << dump;
        }
    }
}

// A deck's reading keeps a table the page draws (every cell ruled on each
// side, or half its cells or more with their ground) as a table; one found
// from the text's columns, or only partly drawn, has its cells boxed.
TEST(PositionedFeed, OnlyTheTablesThePageDrawsStayTablesWhenSoAsked) {
    const segment top{72, 730, 300, 730}, bottom{72, 760, 300, 760};
    const segment left{72, 730, 72, 760}, middle{186, 730, 186, 760}, right{300, 730, 300, 760};
    struct reading {
        const char* what;
        std::vector<segment> rules;
        std::vector<uint32_t> grounds;
        size_t boxes, kept;
    };
    const reading readings[] = {
        {"columns of text", {}, {0xFFFFFFFF, 0xFFFFFFFF}, 6, 0},
        {"a rule under the heading", {top}, {0xFFFFFFFF, 0xFFFFFFFF}, 6, 0},
        {"cells ruled on three sides", {top, bottom, right}, {0xFFFFFFFF, 0xFFFFFFFF}, 6, 0},
        {"one cell of two with its ground", {}, {0xDDDDDD, 0xFFFFFFFF}, 5, 1},
        {"every side ruled", {top, bottom, left, middle, right}, {0xFFFFFFFF, 0xFFFFFFFF}, 5, 1},
        {"every cell's ground", {}, {0xDDDDDD, 0xFFFFFF}, 5, 1},
        {"a ground and a ruled cell", {top, bottom, middle, right}, {0xDDDDDD, 0xFFFFFFFF}, 5, 1},
        {"one cell ruled on each side", {top, bottom, left, middle}, {0xFFFFFFFF, 0xFFFFFFFF}, 6, 0},
    };
    for (const reading& r : readings) {
        SCOPED_TRACE(r.what);
        document_model doc;
        font_info f;
        f.name = "Helvetica";
        doc.fonts = {f};
        doc.pages = {two_columns()};
        doc.info.page_count = 1;
        table& t = doc.pages[0].tables[0];
        t.borders = r.rules;
        for (size_t i = 0; i < t.cells.size(); i++) t.cells[i].background = r.grounds[i];
        feed_options opt;
        opt.positioned = true;
        opt.positioned_tables = true;
        opt.drawn_tables_only = true;
        char** built = nullptr;
        ASSERT_EQ(build_cofif(doc, opt, &built), 0);
        const std::string dump = cofif_dump_document(built);
        cofif_dispose_document(built);
        EXPECT_EQ(count(dump, ": type 9 section"), r.boxes) << dump;
        EXPECT_EQ(count(dump, "\ntable "), r.kept) << dump;
        EXPECT_EQ(count(dump, "\"cell\\r\""), 1u) << dump;
    }
}

// A box paragraph ends its text where the page ended each line, and
// joins the pieces of one row as the flow does.
TEST(LinedGlyphs, ALineEndWhereTheNextLineStartsARowOfItsOwn) {
    using reader::testing::make_line;
    auto raised = [](text_line l) {
        for (glyph& g : l.glyphs) {
            g.shift = 1;
            g.size = 6;
        }
        return l;
    };
    text_line soft = make_line(U"con-", 72, 100);
    soft.glyphs.back().c = 0xAD;
    text_line marked_soft = soft;
    marked_soft.glyphs.push_back(marked_soft.glyphs.back());
    marked_soft.glyphs.back().c = 0x0B;  // a control character of the source's text
    struct row_case {
        const char* name;
        std::vector<text_line> lines;
        const char* text;
    };
    const row_case cases[] = {
        {"one row", {make_line(U"alone", 72, 100)}, "alone"},
        {"rows", {make_line(U"first line", 72, 100), make_line(U"second", 72, 112)}, "first line\nsecond"},
        {"a space at the line's end goes",
         {make_line(U"first ", 72, 100), make_line(U"second", 72, 112)},
         "first\nsecond"},
        {"a hyphen stays", {make_line(U"well-", 72, 100), make_line(U"known", 72, 112)}, "well-\nknown"},
        {"a soft hyphen shows", {soft, make_line(U"tinues", 72, 112)}, "con-\ntinues"},
        {"control characters go", {marked_soft, make_line(U"tinues", 72, 112)}, "con-\ntinues"},
        {"pieces of one row", {make_line(U"left", 72, 100), make_line(U"right", 200, 100)}, "left right"},
        {"a raised mark stays on its row",
         {make_line(U"word", 72, 100), raised(make_line(U"1", 92, 97))},
         "word 1"},
        {"empty lines add nothing",
         {make_line(U"a", 72, 100), text_line{}, make_line(U"b", 72, 112)},
         "a\nb"},
    };
    for (const row_case& c : cases) {
        paragraph p;
        p.lines = c.lines;
        const std::vector<glyph> got = lined_glyphs(p);
        std::string text;
        for (const glyph& g : got) text += g.c == 0xAD ? '~' : char(g.c);
        EXPECT_EQ(text, c.text) << c.name;
        for (const glyph& g : got)
            if (g.c == U'\n') EXPECT_EQ(g.shift, 0) << c.name;
    }
}

// The dump of the document fed from one page in one face, its line ends
// kept.
std::string fed_page(const page_model& page, bool positioned) {
    document_model doc;
    font_info f;
    f.name = "Helvetica";
    doc.fonts = {f};
    doc.pages = {page};
    doc.info.page_count = 1;
    feed_options opt;
    opt.positioned = positioned;
    opt.line_ends = true;
    char** built = nullptr;
    if (build_cofif(doc, opt, &built) != 0) return "build failed";
    std::string dump = cofif_dump_document(built);
    cofif_dispose_document(built);
    return dump;
}

// Retain layout keeps each box's line ends in its text; the flow joins
// the lines with a space as before.
TEST(PositionedFeed, BoxTextKeepsTheSourcesLineEnds) {
    page_model page;
    page.width = 612;
    page.height = 792;
    page.text_box = {72, 72, 540, 720};
    paragraph p;
    p.lines = {reader::testing::make_line(U"first line", 72, 100),
               reader::testing::make_line(U"second line", 72, 112)};
    p.box = p.lines[0].box;
    p.box.add(p.lines[1].box);
    p.column = {72, 72, 540, 720};
    page.paragraphs.push_back(p);
    page.flow.push_back({flow_kind::paragraph, 0, 0});
    for (bool positioned : {true, false}) {
        const std::string dump = fed_page(page, positioned);
        EXPECT_NE(dump.find(positioned ? "\"first line\\x0Asecond line\\r\"" : "\"first line second line"),
                  std::string::npos)
            << dump;
    }
}

// A cell's box holds its paragraphs at their heights: the room above each,
// one line or several, however tall, stays as the page had it.
TEST(PositionedFeed, ACellsParagraphsKeepTheRoomAboveThem) {
    page_model page;
    page.width = 612;
    page.height = 792;
    table t;
    table_cell c;
    c.box = {72, 72, 300, 500};
    c.paragraphs.push_back(para(U"top", 74, 90, c.box));
    paragraph lines = para(U"far", 74, 200, c.box);
    lines.lines.push_back(para(U"below", 74, 212, c.box).lines[0]);
    lines.box.add(lines.lines[1].box);
    lines.space_before = 100;
    c.paragraphs.push_back(lines);
    c.paragraphs.push_back(para(U"last", 74, 310, c.box));
    c.paragraphs.back().space_before = 90;
    t.cells = {c};
    t.box = c.box;
    page.tables.push_back(t);
    page.flow.push_back({flow_kind::table, 0, 0});
    const std::string dump = fed_page(page, true);
    EXPECT_EQ(count(dump, " before 100 "), 1u) << dump;
    EXPECT_EQ(count(dump, " before 90 "), 1u) << dump;
}

// A block's box holds each paragraph at its height under the one before:
// the room above every paragraph but the first, and the pitch of its
// lines, as the page had them.
TEST(PositionedFeed, ABlocksParagraphsKeepTheirHeightsInTheirBox) {
    page_model page = slide_with({para(U"spaced", 40, 130, {40, 40, 680, 380})});
    const std::string dump = fed_page(page, true);
    // One area for the title, one for the block of four paragraphs.
    EXPECT_NE(dump.find("5 paragraph starts"), std::string::npos) << dump;
    // Items 12 points apart keep no room above them; the last, 16 apart,
    // keeps the 4 points more.
    EXPECT_EQ(count(dump, " before 4 "), 1u) << dump;
}

}  // namespace

namespace {

// Retain layout: a picture floats at its place from the page's anchor, as
// drawings do, ahead of the text boxes (so it lies under them); a page
// with a picture and no text still gets its anchor. Flowing, the picture
// stays in the text's flow.
TEST(PositionedFeed, PicturesAndDrawingsFloatAtTheirPlaces) {
    testkit::TempDir tmp("tvpositioned");
    document_model doc;
    font_info f;
    f.name = "Helvetica";
    doc.fonts = {f};
    page_model page = two_columns();
    picture pic;
    pic.box = {100, 300, 300, 400};
    pic.format = image_format::png;
    pic.bytes = {0x89, 'P', 'N', 'G'};
    page.flow.insert(page.flow.begin() + 2, {flow_kind::picture, 0, 0});
    page.pictures.push_back(pic);
    drawing d;
    shape s;
    s.stroke = true;
    s.line_width = 1;
    path_cmd a, b;
    a.p[0] = 80;
    a.p[1] = 500;
    b.op = path_op::line;
    b.p[0] = 400;
    b.p[1] = 500;
    s.cmds = {a, b};
    d.shapes = {s};
    d.box = {80, 500, 400, 500};
    page.drawings.push_back(d);
    page.flow.push_back({flow_kind::drawing, 0, 0});
    page_model bare;
    bare.width = 612;
    bare.height = 792;
    bare.number = 1;
    bare.pictures = {pic};
    bare.flow = {{flow_kind::picture, 0, 0}};
    doc.pages = {page, bare};
    doc.info.page_count = 2;
    for (bool positioned : {true, false}) {
        SCOPED_TRACE(positioned);
        feed_options opt;
        opt.positioned = positioned;
        opt.picture_folder = tmp.path().string();
        char** built = nullptr;
        ASSERT_EQ(build_cofif(doc, opt, &built), 0);
        std::string dump = cofif_dump_document(built);
        cofif_dispose_document(built);
        EXPECT_EQ(count(dump, "type 29 "), positioned ? 0u : 2u) << dump;
        const std::string placed = "floating 1 size 200x100 at 300,100";
        EXPECT_EQ(count(dump, placed), positioned ? 2u : 0u) << dump;
        if (!positioned) continue;
        // Picture and line first on the page's one anchor, then the boxes.
        const size_t picture_at = dump.find(placed), line_at = dump.find("floating 1 size 320x0 at 500,80");
        ASSERT_NE(line_at, std::string::npos) << dump;
        EXPECT_LT(picture_at, line_at);
        auto line_of = [&](size_t at) {
            const size_t from = dump.rfind('\n', at) + 1;
            return dump.substr(from, dump.find('\n', at) - from);
        };
        EXPECT_NE(line_of(picture_at).find("area 2 section 1 at 0 "), std::string::npos)
            << line_of(picture_at);
        EXPECT_NE(line_of(line_at).find("area 2 section 1 at 1 "), std::string::npos) << line_of(line_at);
        // The second page's picture has its own anchor on that page.
        EXPECT_LT(dump.find("type 6 area 2"), dump.rfind(placed)) << dump;
    }
}

}  // namespace

namespace {

// A figure of a few parts with a label inside it, on an otherwise empty
// page: what holds the label is `holder` (a drawing of the flow, or a
// picture behind the text).
page_model figure_page(const rect& holder, bool picture_holder, const paragraph& label) {
    page_model page;
    page.width = 612;
    page.height = 792;
    auto add = [&](paragraph p) { reader::testing::add_to_flow(page, std::move(p)); };
    add(para(U"Body above.", 72, 80, {72, 72, 540, 720}));
    if (picture_holder) {
        picture pic;
        pic.box = holder;
        pic.behind = true;
        page.pictures.push_back(pic);
    } else {
        page.drawings.push_back(framed_drawing(holder));
        page.flow.push_back({flow_kind::drawing, 0, 0});
    }
    add(label);
    add(para(U"Body after.", 72, 400, {72, 72, 540, 720}));
    return page;
}

// Set apart: short labels well inside a figure (a drawing of the flow or a
// picture behind the text) that is no larger than half the page. A holder
// with running text over it is a frame around that text, and all its text
// flows; so does a label with a note's mark. A title or caption, short but
// wide, at the figure's head or foot flows without holding the labels back,
// unless it is a chart's with text of the flow beside it.
TEST(SetApart, LabelsInsideAFigureOnly) {
    const rect figure{100, 100, 400, 300};
    const paragraph label = para(U"0.5", 120, 150, {72, 72, 540, 720});
    paragraph four_lines = para(U"A long caption", 110, 160, {72, 72, 540, 720});
    const paragraph logo = para(U"NORTHWIND TRADING CO", 115, 133, {72, 72, 540, 720});
    for (int i = 1; i < 4; i++) {
        four_lines.lines.push_back(four_lines.lines[0]);
        four_lines.box.y1 += 10;
    }
    struct apart_case {
        const char* name;
        rect holder;
        bool picture;
        paragraph label;
        size_t apart;
    };
    const std::vector<apart_case> cases = {
        {"a label in a figure", figure, false, label, 1},
        {"a label over a picture behind the text", figure, true, label, 1},
        {"a label outside the figure", figure, false, para(U"0.5", 120, 350, {72, 72, 540, 720}), 0},
        {"a paragraph of four lines", figure, false, four_lines, 0},
        {"a label as wide as the figure", {100, 100, 130, 300}, false, label, 0},
        {"a band behind one line", {100, 140, 400, 155}, false, label, 0},
        // A logo's name across the middle of its box stands on it however
        // wide; off the middle, or on a band not much taller, it flows.
        {"a name centred on its logo's box", {100, 100, 250, 160}, false, logo, 1},
        {"a wide line high on its box", {100, 118, 250, 178}, false, logo, 0},
        {"a wide line on a band", {100, 118, 250, 142}, false, logo, 0},
        {"a figure larger than half the page", {0, 0, 612, 500}, false, label, 0},
    };
    for (const apart_case& c : cases) {
        SCOPED_TRACE(c.name);
        const page_model page = figure_page(c.holder, c.picture, c.label);
        const std::vector<int> apart = set_apart(page);
        ASSERT_EQ(apart.size(), c.apart);
        if (c.apart) EXPECT_EQ(apart[0], 1);
    }
    // Running text over the figure beside the label: both flow.
    page_model framed = figure_page(figure, false, label);
    framed.paragraphs.push_back(four_lines);
    framed.flow.push_back({flow_kind::paragraph, 3, 0});
    EXPECT_TRUE(set_apart(framed).empty());
    // A wide title at the figure's head (or a caption at its foot) flows
    // itself but leaves the label apart; a line as wide across the middle
    // of the figure is running text, and everything flows.
    const std::u32string wide = U"Figure 1: a title as wide as the figure";
    for (const float baseline : {115.0f, 292.0f, 200.0f}) {
        page_model titled = figure_page(figure, false, label);
        titled.paragraphs.push_back(para(wide, 105, baseline, {72, 72, 540, 720}));
        titled.flow.push_back({flow_kind::paragraph, 3, 0});
        const std::vector<int> apart = set_apart(titled);
        EXPECT_EQ(apart, baseline == 200.0f ? std::vector<int>{} : std::vector<int>{1}) << baseline;
    }
    // Two paragraphs of several lines over it, wider than labels, each in
    // its head or foot band (a leaflet's panel: text over and under its
    // photo, its heading short): the holder frames that text, and the
    // label flows with it. One such paragraph is a title and holds back
    // nothing.
    for (const size_t n : {size_t(1), size_t(2)}) {
        page_model panel = figure_page(figure, false, label);
        for (size_t k = 0; k < n; k++) {
            paragraph prose = para(U"Parking is free for members and costs three", 105, k ? 270.0f : 115.0f,
                                   {72, 72, 540, 720});
            prose.lines.push_back(prose.lines[0]);
            prose.lines.push_back(prose.lines[0]);
            prose.box.y1 += 20;
            panel.paragraphs.push_back(prose);
            panel.flow.push_back({flow_kind::paragraph, int(panel.paragraphs.size() - 1), 0});
        }
        EXPECT_EQ(set_apart(panel), n == 1 ? std::vector<int>{1} : std::vector<int>{}) << n;
        // A chart with a title of two lines over it and a note of two
        // under it: its many labels stand apart, the title and note flow.
        if (n != 2) continue;
        for (int k = 1; k < 6; k++) {
            panel.paragraphs.push_back(para(U"0.5", 120 + 40.0f * float(k), 150, {72, 72, 540, 720}));
            panel.flow.push_back({flow_kind::paragraph, int(panel.paragraphs.size() - 1), 0});
        }
        EXPECT_EQ(set_apart(panel), (std::vector<int>{1, 5, 6, 7, 8, 9}));
        // Text of the flow beside the title (the first lines of a panel
        // beside the chart's): the title stands apart too, else it would
        // follow that text down, under the figure that text goes with.
        panel.paragraphs.push_back(para(U"Start", 20, 120, {20, 72, 90, 720}));
        panel.flow.push_back({flow_kind::paragraph, int(panel.paragraphs.size() - 1), 0});
        EXPECT_EQ(set_apart(panel), (std::vector<int>{1, 3, 5, 6, 7, 8, 9}));
    }
    // A page whose only text is the label keeps it in its flow.
    page_model alone = figure_page(figure, false, label);
    alone.flow.erase(alone.flow.begin());
    alone.flow.pop_back();
    EXPECT_TRUE(set_apart(alone).empty());
    // A label with a note's mark flows.
    page_model noted = figure_page(figure, false, label);
    note n;
    n.paragraph = 1;
    noted.notes.push_back(n);
    EXPECT_TRUE(set_apart(noted).empty());
    // A table of the flow inside the holder makes it a panel (a sidebar's
    // ground): its label flows with the table.
    page_model panel = figure_page(figure, false, label);
    table t;
    t.box = {150, 200, 350, 280};
    panel.tables.push_back(t);
    panel.flow.push_back({flow_kind::table, 0, 0});
    EXPECT_TRUE(set_apart(panel).empty());
}

// A chart's labels the reading ran together across it: its value axis
// and its legend on one row parted by a tab, a legend's entry with the
// axis label under it as one paragraph. On a chart (six labels more)
// they stand apart, each piece in a box of its own at its place; on a
// figure of one label the wide row still frames it, and all flows.
TEST(SetApart, AChartsLabelsRunTogetherAcrossItStandEachAtItsPlace) {
    const rect chart{100, 100, 400, 300};
    const rect column{72, 72, 540, 720};
    auto joined = [&](float y, float x0, const std::u32string& a, float x1, const std::u32string& b) {
        paragraph p = para(a, x0, y, column);
        paragraph tail = para(U"\t" + b, x1 - 6, y, column);
        text_line& l = p.lines[0];
        l.glyphs.insert(l.glyphs.end(), tail.lines[0].glyphs.begin(), tail.lines[0].glyphs.end());
        l.box.add(tail.box);
        p.box = l.box;
        return p;
    };
    const paragraph row = joined(250, 110, U"800.0", 370, U"Q1");
    paragraph stacked = para(U"COGS", 360, 262, column);
    stacked.lines.push_back(para(U"400", 110, 274, column).lines[0]);
    stacked.box.add(stacked.lines[1].box);
    for (const bool chart_labels : {false, true}) {
        SCOPED_TRACE(chart_labels);
        page_model page = figure_page(chart, false, para(U"0.5", 120, 150, column));
        for (const paragraph& p : {row, stacked}) reader::testing::add_to_flow(page, p);
        if (chart_labels)
            for (int k = 1; k < 6; k++)
                reader::testing::add_to_flow(page, para(U"0.5", 120 + 40 * float(k), 150, column));
        EXPECT_EQ(set_apart(page),
                  chart_labels ? (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9}) : std::vector<int>{});
    }
    // A plan's rooms side by side, their names and areas read as two rows
    // across it: each piece is a label, and six of them make it a chart
    // with no label read apart; four leave it a frame round its text.
    for (const size_t rooms : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(rooms);
        page_model plan = figure_page(chart, false, para(U"Offices", 110, 150, column));
        plan.flow.erase(plan.flow.begin() + 2);
        for (const float y : {160.0f, 182.0f}) {
            paragraph p = para(y < 170 ? U"Office" : U"24 m2", 110, y, column);
            for (size_t k = 1; k < rooms; k++) {
                const float x = 110 + 220 * float(k) / float(rooms - 1);
                const paragraph tail = para(y < 170 ? U"\tKitchen" : U"\t18 m2", x, y, column);
                p.lines[0].glyphs.insert(p.lines[0].glyphs.end(), tail.lines[0].glyphs.begin(),
                                         tail.lines[0].glyphs.end());
                p.lines[0].box.add(tail.box);
            }
            p.box = p.lines[0].box;
            reader::testing::add_to_flow(plan, p);
        }
        EXPECT_EQ(set_apart(plan), rooms == 3 ? (std::vector<int>{3, 4}) : std::vector<int>{});
    }
    const std::vector<paragraph> pieces = spread_labels(row, chart);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].lines[0].text(), U"800.0");
    EXPECT_EQ(pieces[1].lines[0].text(), U"Q1");
    EXPECT_FLOAT_EQ(pieces[1].box.x0, 370);
    EXPECT_EQ(spread_labels(stacked, chart).size(), 2u);
    // A label as narrow as one, or a piece as wide as running text, is no
    // such run.
    EXPECT_TRUE(spread_labels(para(U"0.5", 120, 150, column), chart).empty());
    EXPECT_TRUE(
        spread_labels(joined(250, 102, U"Net sales by region and quarter, in thousands", 370, U"Q1"), chart)
            .empty());
}

// A chart's tick labels outside its frame, in a row under it and a column
// beside it, stand apart with its labels once there are enough of them
// to make it a chart; a side of fewer (two labels, a heading under a box)
// or labels further off flow.
TEST(SetApart, AChartsAxisLabelsOutsideItsFrameStandApart) {
    const rect chart{100, 100, 400, 300};
    const rect column{72, 72, 540, 720};
    struct axis_case {
        const char* name;
        size_t under, beside;  // labels in the row under the frame and the column left of it
        float row;             // the row's baseline
        size_t apart;
    };
    const axis_case cases[] = {
        {"ticks under and beside", 5, 3, 310, 9},
        {"ticks under only", 5, 0, 310, 6},
        {"two under, two beside", 2, 2, 310, 1},
        {"ticks well under", 5, 0, 330, 1},
    };
    for (const axis_case& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = figure_page(chart, false, para(U"0.5", 120, 150, column));
        for (size_t k = 0; k < c.under; k++)
            reader::testing::add_to_flow(page, para(U"100", 110 + 60 * float(k), c.row, column));
        for (size_t k = 0; k < c.beside; k++)
            reader::testing::add_to_flow(page, para(U"20", 80, 150 + 50 * float(k), column));
        EXPECT_EQ(set_apart(page).size(), c.apart);
    }
    // A heading and its line under a box of labels flow.
    page_model boxed = figure_page(chart, false, para(U"0.5", 120, 150, column));
    for (int k = 1; k < 6; k++)
        reader::testing::add_to_flow(boxed, para(U"0.5", 120 + 40 * float(k), 150, column));
    reader::testing::add_to_flow(boxed, para(U"Remark 39", 100, 310, column));
    reader::testing::add_to_flow(boxed, para(U"It does not hold.", 100, 322, column));
    EXPECT_EQ(set_apart(boxed), (std::vector<int>{1, 3, 4, 5, 6, 7}));
}

// A plan's marks beside it (a scale bar, a north arrow) keep their
// one-line labels, over or under them, at their places with the plan's
// labels; a mark further from the plan, a label beside its mark, or one
// by a figure of one label, flows.
TEST(SetApart, ALabelOfAChartsMarkStandsWithIt) {
    const rect column{72, 72, 540, 720};
    struct mark_case {
        const char* name;
        float mark_y, label_x;  // the bar's top, the label's left
        int labels;             // the figure's own
        bool apart;
    };
    const mark_case cases[] = {
        {"under a bar by a chart", 320, 126, 6, true},
        {"beside the bar", 320, 190, 6, false},
        {"under a bar far from the chart", 400, 126, 6, false},
        {"under a bar by a figure of one label", 320, 126, 1, false},
    };
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = figure_page({100, 100, 400, 300}, false, para(U"0.5", 120, 150, column));
        for (int k = 1; k < c.labels; k++)
            reader::testing::add_to_flow(page, para(U"0.5", 120 + 40 * float(k), 150, column));
        drawing bar;
        bar.box = {120, c.mark_y, 180, c.mark_y + 3};
        shape s;
        s.fill = true;
        s.box = bar.box;
        bar.shapes = {s};
        page.drawings.push_back(bar);
        page.flow.push_back({flow_kind::drawing, 1, 0});
        reader::testing::add_to_flow(page, para(U"0 5 10 m", c.label_x, c.mark_y + 14, column));
        const std::vector<int> apart = set_apart(page);
        const int label = int(page.paragraphs.size()) - 1;
        EXPECT_EQ(std::count(apart.begin(), apart.end(), label), c.apart ? 1 : 0);
    }
}

// A picture in a frame floated beside running text (an article's
// thumbnail, the lines beside it shortened): its caption under the
// picture stands apart with it, at its place; in the flow it would come
// after the text beside it. Without the text beside it, or without a
// picture in the frame, the caption flows.
TEST(SetApart, ACaptionGoesWithAPictureBesideTheText) {
    const rect column{72, 72, 540, 720};
    for (const bool beside : {true, false})
        for (const bool pictured : {true, false}) {
            SCOPED_TRACE(std::string(beside ? "text beside" : "no text beside") +
                         (pictured ? ", a picture" : ", no picture"));
            page_model page;
            page.width = 612;
            page.height = 792;
            auto add = [&](paragraph p) { reader::testing::add_to_flow(page, std::move(p)); };
            page.drawings.push_back(framed_drawing({360, 100, 540, 300}));
            page.flow.push_back({flow_kind::drawing, 0, 0});
            if (pictured) {
                picture pic;
                pic.box = {365, 105, 535, 245};
                pic.behind = true;
                page.pictures.push_back(pic);
            }
            paragraph caption = para(U"The mill and its bridge,", 365, 262, column);
            caption.lines.push_back(para(U"drawn from the north.", 365, 274, column).lines[0]);
            caption.box.add(caption.lines[1].box);
            add(caption);
            for (int i = 0; i < 12; i++)
                add(beside
                        ? para(U"Running text beside the framed picture.", 72, 110 + 15 * float(i), column)
                        : para(U"Running text under the framed picture.", 72, 330 + 15 * float(i), column));
            EXPECT_EQ(set_apart(page), beside && pictured ? std::vector<int>{0} : std::vector<int>{});
        }
}

// The same with no frame round the picture: the caption close under a
// picture floated beside running text or a table's rows (a data sheet's
// photo beside its figures), within its sides and with the text going on
// beside it, stands apart with it. Further down, wider than the picture,
// or under a picture with no text beside it, it flows.
TEST(SetApart, ACaptionGoesWithAnUnframedPictureBesideTheText) {
    const rect column{72, 72, 540, 720};
    struct caption_case {
        const char* name;
        float x, y;  // the caption's first baseline
        const char32_t* first;
        bool beside;  // running text beside the picture
        bool apart;
        bool table = false;  // a table's rows beside the picture, not running text
    };
    const std::vector<caption_case> cases = {
        {"under the picture", 365, 262, U"The mill and its bridge,", true, true},
        {"far under it", 365, 300, U"The mill and its bridge,", true, false},
        {"wider than it", 300, 262, U"The mill and its bridge, drawn from the north.", true, false},
        {"no text beside it", 365, 262, U"The mill and its bridge,", false, false},
        {"a table beside it", 365, 262, U"The mill and its bridge,", false, true, true},
    };
    for (const caption_case& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page;
        page.width = 612;
        page.height = 792;
        auto add = [&](paragraph p) { reader::testing::add_to_flow(page, std::move(p)); };
        picture pic;
        pic.box = {365, 105, 535, 245};
        pic.behind = true;
        page.pictures.push_back(pic);
        paragraph caption = para(c.first, c.x, c.y, column);
        caption.lines.push_back(para(U"drawn from the north.", c.x, c.y + 12, column).lines[0]);
        caption.box.add(caption.lines[1].box);
        add(caption);
        for (int i = 0; i < 14; i++)
            add(para(U"Running text beside the picture.", 72, (c.beside ? 110 : 340) + 15 * float(i),
                     column));
        if (c.table) {
            table t;
            for (int i = 0; i < 14; i++) {
                table_cell cell;
                cell.row = i;
                cell.paragraphs.push_back(para(U"Rated power 18 V", 72, 110 + 15 * float(i), column));
                cell.box = cell.paragraphs.back().box;
                t.box.add(cell.box);
                t.cells.push_back(cell);
            }
            page.tables.push_back(t);
            page.flow.push_back({flow_kind::table, 0, 0});
        }
        EXPECT_EQ(set_apart(page), c.apart ? std::vector<int>{0} : std::vector<int>{});
    }
}

// Code on a shaded panel: its lines are short and well inside the panel,
// like a figure's labels, but rows of them one under another in a
// fixed-pitch face are a listing, and they flow. The same rows in a
// proportional face (a legend's entries), or rows in pieces, stay labels.
TEST(SetApart, AListingOnAPanelFlows) {
    const rect column{72, 72, 540, 720};
    const std::u32string code[] = {U"fn main() {", U"let x = 5;", U"println!(x);", U"}"};
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed pitch" : "proportional");
        page_model page = figure_page({100, 100, 400, 300}, false, para(code[0], 120, 130, column));
        for (size_t i = 1; i < std::size(code); i++) {
            page.paragraphs.push_back(para(code[i], i == 3 ? 120 : 144, 130 + 14 * float(i), column));
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()) - 1, 0});
        }
        if (!fixed)
            for (paragraph& p : page.paragraphs)
                for (text_line& l : p.lines)
                    for (glyph& g : l.glyphs)
                        if (g.c == U'i' || g.c == U'l' || g.c == U't' || g.c == U'(' || g.c == U';')
                            g.box.x1 = g.box.x0 + 2;
        EXPECT_EQ(set_apart(page).size(), fixed ? 0u : 4u);
    }
    // Code with its comments in a column of their own: rows in pieces,
    // which stand at their places.
    page_model pieces = figure_page({100, 100, 400, 300}, false, para(code[0], 120, 130, column));
    for (size_t i = 1; i < std::size(code); i++) {
        pieces.paragraphs.push_back(para(code[i], 144, 130 + 14 * float(i), column));
        pieces.flow.push_back({flow_kind::paragraph, int(pieces.paragraphs.size()) - 1, 0});
    }
    pieces.paragraphs.push_back(para(U"// five", 260, 144, column));
    pieces.flow.push_back({flow_kind::paragraph, int(pieces.paragraphs.size()) - 1, 0});
    EXPECT_EQ(set_apart(pieces).size(), 5u);
}

// Narrows the page's thin letters, so its lines read as set in a
// proportional face: in a fixed-pitch one, rows are a listing.
void proportional_glyphs(page_model& page) {
    for (paragraph& p : page.paragraphs)
        for (text_line& l : p.lines)
            for (glyph& g : l.glyphs)
                if (g.c == U'i' || g.c == U'l' || g.c == U't' || g.c == U'1' || g.c == U' ')
                    g.box.x1 = g.box.x0 + 2;
}

// A press release's media contact on a shaded box: a few lines, one under
// another and flush left, on a box that draws nothing but itself, flow as
// the panel's text. On a figure that draws more (a chart's marks), set
// about the box, or beside running text, they stay labels at their places.
TEST(SetApart, LinesOfTextOnAPlainBoxFlow) {
    const rect column{72, 72, 540, 720}, box{100, 500, 400, 580};
    const std::u32string contact[] = {U"Media contact", U"Alasdair Grant", U"Tel 01224 555 019",
                                      U"press@example.com"};
    struct case_t {
        const char* name;
        bool marks, staggered, beside;
        size_t apart;
    };
    const std::vector<case_t> cases = {
        {"on a plain box", false, false, false, 0},
        {"on a figure with marks", true, false, false, 4},
        {"set about the box", false, true, false, 4},
        {"with running text beside the box", false, false, true, 4},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page = figure_page(box, false, para(contact[0], 110, 515, column));
        // A shaded box with its frame.
        page.drawings[0].shapes[0].fill = true;
        page.drawings[0].shapes[1].fill = true;
        page.drawings[0].shapes[1].stroke = false;
        if (c.marks) {
            shape bar;
            bar.fill = true;
            bar.box = {300, 520, 320, 575};
            page.drawings[0].shapes.push_back(bar);
        }
        for (size_t i = 1; i < std::size(contact); i++) {
            page.paragraphs.push_back(
                para(contact[i], c.staggered ? 110 + 30 * float(i) : 110, 515 + 14 * float(i), column));
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()) - 1, 0});
        }
        if (c.beside)
            for (int k = 0; k < 5; k++) {
                page.paragraphs.push_back(
                    para(U"Running text beside it", 420, 510 + 14 * float(k), {420, 72, 540, 720}));
                page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()) - 1, 0});
            }
        proportional_glyphs(page);
        EXPECT_EQ(set_apart(page).size(), c.apart);
    }
}

// A pricing page's plan cards side by side: each a framed box of lines,
// its heading, its price, a list whose bullets stand in from the heading
// and a button framed round its line, centred, the list and the button
// set off by more white than a line's. Their text flows, each
// card's lines together: the cards beside one another are no running
// text. A frame round more than a line is a figure's, and running text
// beside the cards keeps them labels at their places.
TEST(SetApart, ARowOfCardsFlows) {
    const std::u32string lines[] = {U"Basic",         U"$9/month",         U"For starters",
                                    U"\u2022 1 user", U"\u2022 5 GB disk", U"\u2022 Email help"};
    const float tops[] = {220, 236, 250, 275, 289, 303};
    struct case_t {
        const char* name;
        bool tall_frame, beside;
        size_t apart;
    };
    const std::vector<case_t> cases = {
        {"a row of cards", false, false, 0},
        {"a frame round more than its button", true, false, 21},
        {"with running text beside the cards", false, true, 21},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page;
        page.width = 612;
        page.height = 792;
        const rect column{72, 72, 540, 720};
        reader::testing::add_to_flow(page, para(U"Simple pricing", 72, 100, column));
        for (int k = 0; k < 3; k++) {
            const float x0 = 72 + 130 * float(k), cx = x0 + 60;
            drawing card;
            card.box = {x0, 200, x0 + 120, 340};
            shape frame;
            frame.stroke = true;
            frame.box = card.box;
            shape button = frame;
            button.box = c.tall_frame ? rect{x0 + 10, 262, x0 + 110, 336} : rect{x0 + 10, 311, x0 + 110, 329};
            card.shapes = {frame, button};
            page.drawings.push_back(card);
            page.flow.push_back({flow_kind::drawing, int(page.drawings.size()) - 1, 0});
            for (size_t i = 0; i < std::size(lines); i++)
                reader::testing::add_to_flow(page, para(lines[i], x0 + (i < 3 ? 10 : 13), tops[i], column));
            reader::testing::add_to_flow(page, para(U"Choose", cx - 18, 325, column));
        }
        if (c.beside)
            for (int k = 0; k < 5; k++)
                reader::testing::add_to_flow(page, para(U"Running text", 470, 220 + 14 * float(k), column));
        proportional_glyphs(page);
        EXPECT_EQ(set_apart(page).size(), c.apart);
    }
}

// The page's flow without the label: the figure stays, and the paragraph
// after the label keeps its room down from the paragraph above it.
TEST(SetApart, TheFlowWithoutTheLabelsKeepsTheRoomAbove) {
    page_model page = figure_page({100, 100, 400, 300}, false, para(U"0.5", 120, 150, {72, 72, 540, 720}));
    page.paragraphs[2].space_before = 3;  // counted from the label
    const page_model lean = without_apart(page, {1});
    ASSERT_EQ(lean.flow.size(), 3u);
    EXPECT_EQ(lean.flow[1].kind, flow_kind::drawing);
    EXPECT_EQ(lean.flow[2].index, 2);
    EXPECT_EQ(lean.paragraphs.size(), page.paragraphs.size());
    EXPECT_FLOAT_EQ(lean.paragraphs[2].space_before, page.paragraphs[2].box.y0 - page.paragraphs[0].box.y1);
    EXPECT_FLOAT_EQ(lean.paragraphs[0].space_before, page.paragraphs[0].space_before);
}

// A heading set apart under a table: the paragraph after it counts its
// room from the table's foot, not from the paragraph above the table.
TEST(SetApart, TheRoomUnderAHeadingSetApartCountsFromATableAbove) {
    page_model page;
    const rect column{72, 72, 540, 720};
    auto add = [&](paragraph p) { reader::testing::add_to_flow(page, std::move(p)); };
    add(para(U"Body above.", 72, 80, column));
    table t;
    t.box = {72, 100, 300, 250};
    page.tables.push_back(t);
    page.flow.push_back({flow_kind::table, 0, 0});
    add(para(U"Guidance", 72, 330, column));  // set apart
    add(para(U"Body after.", 72, 352, column));
    page.paragraphs[2].space_before = 12;  // counted from the heading
    const page_model lean = without_apart(page, {1});
    ASSERT_EQ(lean.flow.size(), 3u);
    EXPECT_EQ(lean.flow[1].kind, flow_kind::table);
    EXPECT_FLOAT_EQ(lean.paragraphs[2].space_before, page.paragraphs[2].box.y0 - t.box.y1);
}

// A poster's band over its columns, the institution's lines set apart at
// its right end, read at the head of the last column's run: that column's
// heading counted its room from them, and would stand lower than the
// columns beside it. It opens its column at the columns' top, as the
// column before it does; a heading under a kept block in its own column
// still counts from that block.
TEST(SetApart, AColumnHeadedByLinesSetApartStartsAtTheColumnsTop) {
    struct case_t {
        const char* name;
        float before_x, before_y;  // the kept paragraph before the heading in the flow
        float expected;            // the heading's room above, after
    };
    const case_t cases[] = {
        {"a column beside, running lower", 72, 300, 0},
        {"a block above in its own column", 320, 90, 48},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        page_model page;
        page.width = 612;
        page.height = 792;
        auto add = [&](paragraph p) {
            p.in_column = true;
            reader::testing::add_to_flow(page, std::move(p));
        };
        const float x1 = c.before_x < 300 ? 290 : 540;
        add(para(U"Text of the column before.", c.before_x, c.before_y, {c.before_x, 72, x1, 720}));
        add(para(U"Institute of Water Studies", 400, 60, {320, 50, 540, 70}));  // set apart
        add(para(U"Results", 320, 120, {320, 110, 540, 720}));
        page.paragraphs[2].space_before = 48;  // counted from the institute's line
        const page_model lean = without_apart(page, {1});
        ASSERT_EQ(lean.flow.size(), 2u);
        EXPECT_FLOAT_EQ(lean.paragraphs[2].space_before, c.expected);
    }
}

// A label's box leaves half a line of room below its text: an office
// program sets the line lower in the box than the page did, and a box cut
// to the text hides the lower half of its letters.
TEST(SetApart, LabelBoxesHaveRoomBelowTheirText) {
    const paragraph label = para(U"2024 2025e 2026e 2027e", 120, 150, {72, 72, 540, 720});
    const text_box_plan tb = box_of(label);
    EXPECT_GE(tb.box.y1 - label.box.y1, 5.0f);  // half of its 10-point size, at the least
    EXPECT_FLOAT_EQ(tb.box.y0, label.box.y0);
    EXPECT_GE(tb.box.x1, label.box.x1);
}

// A label's box has room to spare along its line where its text leaves
// white: after text set flush left, before text set flush right (a
// pleading's line numbers against the rule beside them), on both sides of
// centred text, so that the text stands where the page set it.
TEST(SetApart, LabelBoxesSpareRoomWhereTheTextLeavesWhite) {
    for (const align a : {align::left, align::right, align::centre}) {
        SCOPED_TRACE(int(a));
        paragraph label = para(U"28", 78, 300, {72, 72, 540, 720});
        label.alignment = a;
        const text_box_plan tb = box_of(label);
        EXPECT_GT(tb.box.width(), label.box.width());
        if (a == align::left) EXPECT_FLOAT_EQ(tb.box.x0, label.box.x0);
        if (a == align::right) EXPECT_FLOAT_EQ(tb.box.x1, label.box.x1);
        if (a == align::centre) EXPECT_FLOAT_EQ(tb.box.cx(), label.box.cx());
    }
}

// A document of one page set in Helvetica.
document_model one_page_document(const page_model& page) {
    document_model doc;
    font_info f;
    f.name = "Helvetica";
    doc.fonts = {f};
    doc.pages = {page};
    doc.info.page_count = 1;
    return doc;
}

// Where in the text the first text box of a dump hangs; -1 without one.
int first_box_anchor(const std::string& dump) {
    const size_t box = dump.find("kind 17 text box");
    if (box == std::string::npos) return -1;
    const size_t object = dump.rfind("\nobject ", box);
    const size_t at = dump.find(" at ", object == std::string::npos ? 0 : object);
    return at == std::string::npos || at > box ? -1 : std::stoi(dump.substr(at + 4));
}

// Flowing, the label stands in a text box (an area of type 9 of its own,
// with the link over it) floating from the paragraph that follows it, as
// the figure does; the main text goes on without it. Retain layout boxes
// every paragraph as before. (A closing line under the text: what floats
// before the page's last paragraph goes with its first.)
TEST(SetApart, FlowingLabelsBecomeTextBoxesAfterTheFigure) {
    page_model page = figure_page({100, 100, 400, 300}, false, para(U"0.5", 120, 150, {72, 72, 540, 720}));
    reader::link l;
    l.box = {118, 140, 140, 154};
    l.uri = "https://example.org/";
    page.links.push_back(l);
    reader::testing::add_to_flow(page, para(U"Closing.", 72, 600, {72, 72, 540, 720}));
    const document_model doc = one_page_document(page);
    for (bool positioned : {false, true}) {
        SCOPED_TRACE(positioned);
        feed_options opt;
        opt.positioned = positioned;
        const std::string dump = reader::testing::dump_of(doc, opt);
        EXPECT_EQ(count(dump, ": type 9 section"), positioned ? 4u : 1u) << dump;
        EXPECT_EQ(count(dump, "\"0.5\\r\""), 1u) << dump;
        EXPECT_EQ(count(dump, "kind 17 text box"), positioned ? 4u : 1u) << dump;
        EXPECT_EQ(count(dump, "kind 13"), 2u) << dump;  // the link, at its text and in the annotations
        if (positioned) continue;
        // The box and the figure hang from the paragraph after them (its
        // text from byte 12 of the main text).
        EXPECT_NE(dump.find("[12,26) "), std::string::npos) << dump;
        EXPECT_GE(first_box_anchor(dump), 12) << dump;
    }
}

// A label read after running text (a sidebar's label after the main
// column) still hangs from the paragraph after its figure: were it to hang
// from the paragraph after itself, a long flow would carry it to the next
// page, away from the figure it labels.
TEST(SetApart, LabelsHangWhereTheirFigureHangs) {
    page_model page = figure_page({100, 100, 400, 300}, false, para(U"0.5", 120, 150, {72, 72, 540, 720}));
    // "Running on." between the figure and the label in the flow.
    page.paragraphs.push_back(para(U"Running on.", 72, 360, {72, 72, 540, 720}));
    page.flow.insert(page.flow.begin() + 2, {flow_kind::paragraph, 3, 0});
    char** built = nullptr;
    ASSERT_EQ(build_cofif(one_page_document(page), feed_options{}, &built), 0);
    const std::string dump = cofif_dump_document(built);
    cofif_dispose_document(built);
    // "Body above.\r" is [0,12), "Running on.\r" [12,24), "Body after.\r" [24,36).
    const int where = first_box_anchor(dump);
    EXPECT_GE(where, 12) << dump;
    EXPECT_LT(where, 24) << dump;
}

// A line of `text` turned by `turn` degrees (90 reading down, 180 upside
// down, 270 reading up) whose first glyph stands at (x, y), 10-point type
// advancing 6 points a glyph.
text_line turned_line(const std::u32string& text, int turn, float x, float y) {
    text_line l;
    l.horizontal = false;
    l.rotation = int16_t(turn);
    for (size_t i = 0; i < text.size(); i++) {
        const float a = 6 * float(i);
        glyph g;
        g.c = text[i];
        g.size = 10;
        g.box = turn == 90    ? rect{x - 10, y + a, x, y + a + 6}
                : turn == 180 ? rect{x - a - 6, y - 10, x - a, y}
                              : rect{x, y - a - 6, x + 10, y - a};
        l.glyphs.push_back(g);
        l.box.add(g.box);
    }
    l.baseline = l.box.cy();
    return l;
}

// A turned line `across` on across a page's turned lines and `along` on
// along them, from the corner its turn reads from.
text_line turned_on_page(const std::u32string& text, int turn, float across, float along) {
    return turn == 90    ? turned_line(text, 90, 400 - across, 100 + along)
           : turn == 180 ? turned_line(text, 180, 500 - along, 500 - across)
                         : turned_line(text, 270, 100 + across, 700 - along);
}

paragraph turned_paragraph(const std::vector<text_line>& lines) {
    paragraph p;
    p.lines = lines;
    for (const text_line& l : lines) p.box.add(l.box);
    p.column = {72, 72, 540, 720};
    p.left_indent = p.box.x0 - 72;
    p.first_indent = 12;
    p.alignment = align::right;
    return p;
}

// A turned paragraph's box carries its turn (a direction for a quarter
// turn, a half turn of the box upside down), keeps the head of its text
// where the page has it, grows where its lines end and on the side they
// follow one another, and sets the lines in their reading order.
TEST(TurnedText, BoxesCarryTheirTurnAndKeepTheirHead) {
    struct turn_case {
        int turn;
        int64_t direction;
        int16_t rotation;
        text_line first, second;  // in reading order
    };
    const std::vector<turn_case> cases = {
        {90, 1, 0, turned_line(U"down", 90, 300, 100), turned_line(U"more", 90, 288, 100)},
        {180, 0, 180, turned_line(U"over", 180, 300, 400), turned_line(U"more", 180, 300, 388)},
        {270, 2, 0, turned_line(U"up", 270, 50, 600), turned_line(U"more", 270, 62, 600)},
    };
    for (const turn_case& c : cases) {
        SCOPED_TRACE(c.turn);
        // The page lists the lines top to bottom, left to right.
        const bool swapped = c.turn == 90 || c.turn == 180;
        const paragraph p = turned_paragraph(swapped ? std::vector<text_line>{c.second, c.first}
                                                     : std::vector<text_line>{c.first, c.second});
        ASSERT_EQ(turn_of(p), c.turn);
        const text_box_plan tb = box_of(p);
        EXPECT_EQ(tb.direction, c.direction);
        EXPECT_EQ(tb.rotation, c.rotation);
        const rect& b = tb.box;
        EXPECT_TRUE(b.x0 <= p.box.x0 && b.y0 <= p.box.y0 && b.x1 >= p.box.x1 && b.y1 >= p.box.y1);
        switch (c.turn) {
            case 90:  // the head at the top right, lines following leftwards
                EXPECT_FLOAT_EQ(b.x1, p.box.x1);
                EXPECT_FLOAT_EQ(b.y0, p.box.y0);
                EXPECT_GE(b.y1 - p.box.y1, 4);
                EXPECT_GE(p.box.x0 - b.x0, 5);
                break;
            case 180:  // at the bottom right, lines following upwards
                EXPECT_FLOAT_EQ(b.x1, p.box.x1);
                EXPECT_FLOAT_EQ(b.y1, p.box.y1);
                EXPECT_GE(p.box.x0 - b.x0, 4);
                EXPECT_GE(p.box.y0 - b.y0, 5);
                break;
            default:  // at the bottom left, lines following rightwards
                EXPECT_FLOAT_EQ(b.x0, p.box.x0);
                EXPECT_FLOAT_EQ(b.y1, p.box.y1);
                EXPECT_GE(p.box.y0 - b.y0, 4);
                EXPECT_GE(b.x1 - p.box.x1, 5);
        }
        ASSERT_EQ(tb.paragraphs.size(), 1u);
        const paragraph& q = tb.paragraphs[0];
        ASSERT_EQ(q.lines.size(), 2u);
        EXPECT_EQ(q.lines[0].text(), c.first.text());
        EXPECT_EQ(q.lines[1].text(), c.second.text());
        EXPECT_FLOAT_EQ(q.left_indent, 0);
        EXPECT_FLOAT_EQ(q.first_indent, 0);
        EXPECT_EQ(q.alignment, align::left);
    }
    // A box turned half round carries the turn in a transform record.
    text_box_plan upside_down = box_of(turned_paragraph({turned_line(U"over", 180, 300, 400)}));
    const std::string c = text_box_container(upside_down, 1, 1);
    nuvik::afs_pci_shape_header sh;
    ASSERT_GE(c.size(), sizeof(nuvik::pci_container_header) + 8 + sizeof sh);
    const char* shape = c.data() + sizeof(nuvik::pci_container_header) + 8;
    std::memcpy(&sh, shape, sizeof sh);
    ASSERT_EQ(sh.tag_count, 4);
    nuvik::afs_pci_property_tag t;
    std::memcpy(&t, shape + sizeof sh + 3 * sizeof t, sizeof t);
    EXPECT_EQ(t.id, nuvik::pci_tag::kTransform);
    ASSERT_EQ(t.length, 28u);
    int16_t degrees = 0;
    const char* data = shape + sizeof sh + 4 * sizeof t;
    ASSERT_LE(data + t.offset + t.length, c.data() + c.size());
    std::memcpy(&degrees, data + t.offset + 8, 2);
    EXPECT_EQ(degrees, 180);
    // A single upside-down line's box is centred on it, its text centred:
    // shown upright by a program that cannot turn it, it stays in place.
    const paragraph one = turned_paragraph({turned_line(U"over", 180, 300, 400)});
    ASSERT_EQ(upside_down.paragraphs.size(), 1u);
    EXPECT_NEAR(upside_down.box.cx(), one.box.cx(), 0.01f);
    EXPECT_GE(upside_down.box.width(), 2 * one.box.width());
    EXPECT_EQ(upside_down.paragraphs[0].alignment, align::centre);
    EXPECT_FLOAT_EQ(upside_down.paragraphs[0].left_indent, 0);
}

// A page's turned lines, each a paragraph of its own listed across the
// page, are joined into the paragraphs they wrap in, their lines in
// reading order: a gap ends a paragraph, and short labels at a single
// line's pitch stay alone. Without the labels the page's text is one
// column, and its paragraphs follow in the flow as they read.
TEST(TurnedText, TurnedLinesJoinIntoTheirParagraphs) {
    // In reading order; `step` is how far on from the line before, across
    // the lines, and `along` how far along them the line starts.
    const struct {
        const char32_t* text;
        float step, along;
    } lines[] = {
        {U"A turned paragraph of running text", 0, 0},
        {U"goes on in its next line here and", 12, 0},
        {U"ends.", 12, 0},
        {U"A second paragraph set apart by a gap", 26, 0},
        {U"ends here too.", 12, 0},
        {U"Cost", 0, 300},  // labels at a line's pitch, far along
        {U"Year", 12, 300},
    };
    const std::u32string first =
                             U"A turned paragraph of running text|goes on in its next line here and|ends.|",
                         second = U"A second paragraph set apart by a gap|ends here too.|";
    auto texts_of = [](const page_model& page) {
        std::vector<std::u32string> texts;
        for (const flow_item& f : page.flow) {
            std::u32string t;
            for (const text_line& l : page.paragraphs[size_t(f.index)].lines) t += l.text() + U"|";
            texts.push_back(t);
        }
        return texts;
    };
    for (int turn : {90, 180, 270}) {
        SCOPED_TRACE(turn);
        page_model page;
        page.width = 612;
        page.height = 792;
        float across = 0;
        for (const auto& l : lines) {
            across = l.along > 0 && l.step == 0 ? 0 : across + l.step;
            const float a = l.along;
            const text_line t = turned_on_page(l.text, turn, across, a);
            page.paragraphs.push_back(turned_paragraph({t}));
        }
        // The reading listed them across the page, the last line first.
        for (int i = int(std::size(lines)) - 1; i >= 0; i--)
            page.flow.push_back({flow_kind::paragraph, i, 0});
        page_model column = page;
        join_turned_lines(page);
        ASSERT_EQ(page.paragraphs.size(), 4u);
        std::vector<std::u32string> texts = texts_of(page);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::u32string>{second, first, U"Cost|", U"Year|"}));
        for (const paragraph& p : page.paragraphs) EXPECT_EQ(turn_of(p), turn);

        column.flow.erase(column.flow.begin(), column.flow.begin() + 2);  // the labels
        join_turned_lines(column);
        EXPECT_EQ(texts_of(column), (std::vector<std::u32string>{first, second}));
    }
}

// A centred message turned on the page (a folded card's inside, upside
// down) at a wider pitch than single spacing, seen between two pairs of
// its lines only: its wrapped lines join into one paragraph, centred in
// its box; centred lines broken short of the widest line (a place's
// address lines) stay apart.
TEST(TurnedText, CentredTurnedLinesJoinWhereTheyWrap) {
    const struct {
        const char32_t* text;
        float step;  // how far on from the line before, across the lines
    } lines[] = {
        {U"Wishing you a happy year filled with the", 0},
        {U"same joy and kindness you always bring to", 14.5f},
        {U"everyone around you.", 14.5f},
        {U"St. Columba's Chapel by the Sea", 30},
        {U"118 Harbour Road", 12},
    };
    for (int turn : {90, 180, 270}) {
        SCOPED_TRACE(turn);
        page_model page;
        page.width = 612;
        page.height = 792;
        float across = 0;
        for (const auto& l : lines) {
            across += l.step;
            const float a = 150 - 3 * float(std::u32string_view(l.text).size());  // centred on 150
            const text_line t = turned_on_page(l.text, turn, across, a);
            page.paragraphs.push_back(turned_paragraph({t}));
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()) - 1, 0});
        }
        join_turned_lines(page);
        std::vector<std::u32string> texts;
        for (const flow_item& f : page.flow) {
            std::u32string t;
            for (const text_line& l : page.paragraphs[size_t(f.index)].lines) t += l.text() + U"|";
            texts.push_back(t);
        }
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts,
                  (std::vector<std::u32string>{U"118 Harbour Road|", U"St. Columba's Chapel by the Sea|",
                                               U"Wishing you a happy year filled with the|same joy and "
                                               U"kindness you always bring to|everyone around you.|"}));
        for (const paragraph& p : page.paragraphs)
            if (p.lines.size() == 3) {
                const text_box_plan tb = box_of(p);
                ASSERT_EQ(tb.paragraphs.size(), 1u);
                EXPECT_EQ(tb.paragraphs[0].alignment, align::centre);
                EXPECT_EQ(tb.paragraphs[0].lines.front().text(), U"Wishing you a happy year filled with the");
            }
    }
}

// A chart with its labels and its axis title turned up its side, on a page
// of two columns or of one: of the text set apart or turned, the labels and
// the title stand apart (a reading without text boxes sets them apart all
// the same) where the chart stands in the left column, or beside notes of
// the flow on a page of one column (a slide's chart with its notes to its
// right); not where it reaches over both columns, nor alone across a page
// of one.
TEST(SetApart, InTheFlowOnlyTheLabelsOfAChartInOneColumnOrBesideNotes) {
    const struct {
        bool columns;
        float chart_right;
        bool notes;  // on a page of one column, notes to the chart's right
        bool in_column;
    } cases[] = {{true, 290, false, true},
                 {true, 530, false, false},
                 {false, 290, false, false},
                 {false, 290, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " " << c.chart_right << " " << c.notes);
        const float right = c.columns ? 300 : 540;
        std::vector<std::pair<paragraph, int>> runs;
        for (int k = 0; k < 2; k++)
            runs.push_back({reader::testing::para_at(72, right, 100 + 50 * float(k), 3), 0});
        page_model page = reader::testing::page_of_runs(runs);
        page.drawings.push_back(framed_drawing({80, 200, c.chart_right, 330}));
        page.flow.push_back({flow_kind::drawing, 0, 0});
        std::vector<int> labels;
        for (int k = 0; k < 6; k++) {
            labels.push_back(int(page.paragraphs.size()));
            page.flow.push_back({flow_kind::paragraph, labels.back(), 0});
            paragraph label = para(U"0.5", 100 + 30 * float(k), 260, {72, 72, right, 720});
            label.in_column = true;
            page.paragraphs.push_back(label);
        }
        auto add = [&](paragraph p, int run) {
            page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), run});
            page.text_box.add(p.box);
            page.paragraphs.push_back(std::move(p));
        };
        const int title = int(page.paragraphs.size());
        add(turned_paragraph({turned_line(U"Gain (dB)", 270, 70, 300)}), 0);
        for (int k = 0; k < 2; k++) add(reader::testing::para_at(72, right, 350 + 50 * float(k), 3), 0);
        // The right column beside the chart, or above and under it where the chart reaches over.
        if (c.columns)
            for (const float y : {100.0f, 150.0f, 200.0f, 250.0f, 300.0f, 350.0f, 400.0f})
                if (c.chart_right < 312 || y + 36 < 200 || y > 330)
                    add(reader::testing::para_at(312, 540, y, 3), 1);
        if (c.notes) add(reader::testing::para_at(312, 540, 220, 2), 0);
        ASSERT_EQ(set_apart(page), labels);
        std::vector<int> taken = labels;
        taken.push_back(title);
        EXPECT_EQ(set_apart_in_columns(page), c.in_column ? taken : std::vector<int>{});
    }
}

// Only paragraphs whose every line has one quarter or half turn stand
// apart, and they do on a page with nothing else.
TEST(TurnedText, TurnedParagraphsStandApartEvenAlone) {
    text_line slanted = turned_line(U"slant", 90, 300, 100);
    slanted.rotation = 45;
    paragraph mixed = turned_paragraph({turned_line(U"up", 270, 50, 600)});
    mixed.lines.push_back(para(U"across", 80, 620, {72, 72, 540, 720}).lines[0]);
    page_model page;
    page.width = 612;
    page.height = 792;
    const std::vector<paragraph> paragraphs = {
        turned_paragraph({turned_line(U"arXiv stamp", 270, 30, 700)}),  // 0: apart
        para(U"Across the page.", 72, 100, {72, 72, 540, 720}),         // 1
        turned_paragraph({turned_line(U"12", 180, 300, 780)}),          // 2: apart
        turned_paragraph({slanted}),                                    // 3
        mixed,                                                          // 4
        turned_paragraph({turned_line(U"Heading", 90, 400, 300)}),      // 5: apart
    };
    for (size_t i = 0; i < paragraphs.size(); i++) {
        page.paragraphs.push_back(paragraphs[i]);
        page.flow.push_back({flow_kind::paragraph, int(i), 0});
    }
    EXPECT_EQ(turned_apart(page), (std::vector<int>{0, 2, 5}));
    page_model alone;
    alone.paragraphs = {paragraphs[0]};
    alone.flow = {{flow_kind::paragraph, 0, 0}};
    EXPECT_EQ(turned_apart(alone), std::vector<int>{0});
}

// A chart's axis labels set at a slant, right under the chart, stand
// apart in boxes turned to their slant, centred on them and as long as
// their bounds are across; a slanted line far from any figure keeps its
// place in the flow.
TEST(TurnedText, SlantedLabelsByAFigureStandApartAtTheirSlant) {
    auto slanted_paragraph = [](const std::u32string& text, float x, float y) {
        text_line l;
        l.horizontal = false;
        l.rotation = 315;  // reading up to the right
        for (size_t i = 0; i < text.size(); i++) {
            const float a = 4 * float(i);
            glyph g;
            g.c = text[i];
            g.size = 10;
            g.box = {x + a, y - a - 8, x + a + 8, y - a};
            l.glyphs.push_back(g);
            l.box.add(g.box);
        }
        l.baseline = l.box.cy();
        return turned_paragraph({l});
    };
    page_model page;
    page.width = 612;
    page.height = 792;
    page.paragraphs = {para(U"Across the page.", 72, 80, {72, 72, 540, 720}),
                       slanted_paragraph(U"200 m2", 140, 290), slanted_paragraph(U"400 m2", 200, 290),
                       slanted_paragraph(U"far off", 300, 600)};
    const shape plot = reader::testing::cornered_box({100, 100, 400, 260}, 0xDDDDDD);
    page.drawings.push_back({plot.box, {plot}});
    page.flow = {{flow_kind::paragraph, 0, 0},
                 {flow_kind::drawing, 0, 0},
                 {flow_kind::paragraph, 1, 0},
                 {flow_kind::paragraph, 2, 0},
                 {flow_kind::paragraph, 3, 0}};
    EXPECT_EQ(turned_apart(page), (std::vector<int>{1, 2}));
    const paragraph& label = page.paragraphs[1];
    const text_box_plan tb = box_of(label);
    EXPECT_EQ(tb.rotation, 315);
    EXPECT_NEAR(tb.box.cx(), label.box.cx(), 0.01);
    EXPECT_NEAR(tb.box.cy(), label.box.cy(), 0.01);
    EXPECT_GE(tb.box.width(), std::hypot(label.box.width(), label.box.height()));
    ASSERT_EQ(tb.paragraphs.size(), 1u);
    EXPECT_EQ(tb.paragraphs[0].alignment, align::centre);
}

// A page turned on its side by /Rotate reads its wrapped lines as the
// paragraphs they make, however far apart its lines are set (single
// spacing, a little more, one and a half lines); a blank line's gap still
// parts two paragraphs.
TEST(TurnedText, TurnedLinesSetWideApartJoinIntoTheirParagraphs) {
    for (const float pitch : {13.0f, 15.0f, 18.0f}) {
        SCOPED_TRACE(pitch);
        std::string content;
        float y = 720;
        for (int i = 0; i < 8; i++) {
            content += "BT /F 11 Tf 72 " + std::to_string(y) + " Td (Line " + std::to_string(i) +
                       " of the minutes of the meeting held in the hall" + (i % 4 == 3 ? ")" : " and)") +
                       " Tj ET\n";
            y -= pitch + (i == 3 ? 11 : 0);
        }
        const std::vector<std::string> objects = {
            "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Rotate 90/Contents 4 0 R/Resources<</Font<</F 5 "
            "0 "
            "R>>>>>>",
            hostile::stream("", content),
            "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"};
        testkit::TempDir tmp("tvturnedpitch");
        const std::string path = tmp.write("turned.pdf", hostile::pdf(objects)).string();
        document_model doc;
        ASSERT_EQ(read_document(path, {}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        std::vector<size_t> lines;
        for (const paragraph& p : doc.pages[0].paragraphs)
            if (!p.lines.empty()) lines.push_back(p.lines.size());
        EXPECT_EQ(lines, (std::vector<size_t>{4, 4}));
    }
}

// A watermark set diagonally across a page's text stands apart from the
// flow at its slant, whether painted under the text or over it: in the
// flow it read level among the lines it crosses, parting them. Its box
// stands behind the text where the page painted it before every line it
// crosses, else (over them, or amid them) in front, where its grey letters
// would hide black ones the page shows over it. A slanted stamp clear of
// the text keeps its place in the flow.
TEST(TurnedText, ADiagonalWatermarkOverTheTextStandsApart) {
    auto lines = [](int from, int to) {
        std::string body = "BT /F 11 Tf 14 TL 72 " + std::to_string(700 - 14 * from) + " Td";
        for (int i = from; i < to; i++)
            body += " (Line " + std::to_string(i) + " of the minutes of the meeting held) '";
        return body + " ET\n";
    };
    const std::string mark =
        "q 0.85 g 0.7071 0.7071 -0.7071 0.7071 150 560 cm BT /F 40 Tf 0 0 Td (CONFIDENTIAL) Tj ET Q\n";
    const std::string stamp = "q 0.866 0.5 -0.5 0.866 450 120 cm BT /F 12 Tf 0 0 Td (Seen) Tj ET Q\n";
    enum class painted { under, over, amid };
    for (const painted when : {painted::under, painted::over, painted::amid}) {
        SCOPED_TRACE(when == painted::under  ? "under the text"
                     : when == painted::over ? "over the text"
                                             : "amid it");
        const std::string content = when == painted::under  ? mark + lines(0, 10) + stamp
                                    : when == painted::over ? lines(0, 10) + mark + stamp
                                                            : lines(0, 5) + mark + lines(5, 10) + stamp;
        const std::vector<std::string> objects = {
            "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F 5 0 R>>>>>>",
            hostile::stream("", content),
            "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"};
        testkit::TempDir tmp("tvwatermark");
        const std::string path = tmp.write("watermark.pdf", hostile::pdf(objects)).string();
        document_model doc;
        ASSERT_EQ(read_document(path, {}, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        const page_model& page = doc.pages[0];
        int watermark = -1, seen = -1;
        for (size_t i = 0; i < page.paragraphs.size(); i++) {
            std::string text;
            for (const text_line& l : page.paragraphs[i].lines)
                text += reader::testing::ascii(l.glyphs) + " ";
            if (text.find("CONFIDENTIAL") != std::string::npos) watermark = int(i);
            if (text.find("Seen") != std::string::npos) seen = int(i);
        }
        ASSERT_GE(watermark, 0);
        ASSERT_GE(seen, 0);
        const std::vector<int> apart = turned_apart(page);
        EXPECT_TRUE(std::count(apart.begin(), apart.end(), watermark));
        EXPECT_FALSE(std::count(apart.begin(), apart.end(), seen));
        const text_box_plan box = box_of(page.paragraphs[size_t(watermark)]);
        EXPECT_EQ(box.rotation, 315);
        EXPECT_EQ(box.behind, when == painted::under);
        // Crossing no text, the stamp is under none.
        EXPECT_FALSE(page.paragraphs[size_t(seen)].lines[0].under_text);
    }
}

// Flowing, a page's turned line stands in a text box of its own (with a
// transform when upside down) and the flow goes on without it; a page of
// nothing but a turned line still gets its box, and so does a line an
// outline entry goes to (a bookmark would hold it in the flow, across).
TEST(TurnedText, FlowingTurnedLinesBecomeTurnedTextBoxes) {
    for (int turn : {90, 180, 270}) {
        SCOPED_TRACE(turn);
        page_model page;
        page.width = 612;
        page.height = 792;
        page.text_box = {30, 72, 540, 720};
        page.paragraphs = {para(U"Body text.", 72, 100, {72, 72, 540, 720}),
                           turned_paragraph({turned_line(U"a turned line", turn, 40, 600)})};
        page.flow = {{flow_kind::paragraph, 0, 0}, {flow_kind::paragraph, 1, 0}};
        for (int variant = 0; variant < 4; variant++) {
            const bool alone = variant & 1, bookmarked = variant & 2;
            SCOPED_TRACE(variant);
            page_model p = page;
            if (alone) p.flow.erase(p.flow.begin());
            document_model doc = one_page_document(p);
            if (bookmarked) doc.outline.push_back({"Turned", 0, 0, 600});
            char** built = nullptr;
            ASSERT_EQ(build_cofif(doc, feed_options{}, &built), 0);
            const std::string dump = cofif_dump_document(built);
            cofif_dispose_document(built);
            EXPECT_EQ(count(dump, ": type 9 section"), 1u) << dump;
            EXPECT_EQ(count(dump, "\"a turned line\\r\""), 1u) << dump;
            EXPECT_EQ(count(dump, "kind 17 text box"), 1u) << dump;
            EXPECT_EQ(count(dump, "0x1008"), turn == 180 ? 1u : 0u) << dump;
        }
    }
}

}  // namespace
