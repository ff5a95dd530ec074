// The Word binary writer on builder-made documents: the file as outside
// readers see it (olefile, antiword), the FIB's fields, the disk pages, and
// no leaks on any refused request.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "builder/cofif_builder.h"
#include "compound/OfficeArt.h"
#include "doc/WordDocument.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "mac/mac.h"
#include "testkit/testkit.h"
#include "word_internal.h"

namespace {

using namespace cofif_build;

long ResourceFile() {
    static long file = tvmac_OpenResFilePath(TVDOC_TEST_RESOURCES, fsRdPerm);
    return file;
}

// The Word 97 writer's templates from the resource file.
const wordbin::Templates& Word97Templates() {
    static const wordbin::Templates templates = [] {
        wordbin::Templates t;
        EXPECT_EQ(wordbin::load_templates(testkit::host::callback, wordbin::kWord97,
                                          static_cast<int>(ResourceFile()), &t),
                  0);
        return t;
    }();
    return templates;
}

// A section break object; `flags` says where the next section starts
// (1 continuous, 2 on a new page).
ObjectSpec SectionBreak(long flags = 0) {
    ObjectSpec spec;
    spec.code = c_object::kSectionBreak;
    spec.date_time_flags = flags;
    return spec;
}

// An output file with its fork open; the writer's filter record.
class Writer : public testkit::LeakCheck {
  protected:
    void SetUp() override {
        testkit::LeakCheck::SetUp();
        FSRef folder;
        ASSERT_EQ(tvmac_PathMakeRefAny(dir_.path().c_str(), &folder), noErr);
        ASSERT_EQ(tvmac_CreateFile(&folder, "out.doc", &file_), noErr);
        ASSERT_EQ(FSOpenFork(&file_, 0, nullptr, fsRdWrPerm, &fork_), noErr);
    }
    void TearDown() override {
        FSCloseFork(fork_);
        testkit::LeakCheck::TearDown();
    }
    long write(char** document, uint32_t filter_id = wordbin::kWord97) {
        filter_api_interface_io_rec filter{};
        filter.callback = testkit::host::callback;
        filter.filter_id = static_cast<int32_t>(filter_id);
        filter.res_file = static_cast<int32_t>(ResourceFile());
        filter.output_fork = fork_;
        // The first option word: its processing type.
        unsigned char options[12] = {};
        tv::store_le<uint32_t>(options, options_);
        filter.options = options;
        auto* doc = reinterpret_cast<c_cofifdata*>(*document);
        doc->set_data(&filter);
        return wordbin::write_word_document(doc);
    }
    std::string path() const { return (dir_.path() / "out.doc").string(); }
    // Builds the document, writes it with the filter id and answers what
    // check_doc.py reads of the output ("" when building or writing failed).
    std::string written(CofifBuilder& builder, uint32_t filter_id = wordbin::kWord97) {
        long error = 0;
        char** doc = builder.build(&error);
        EXPECT_EQ(error, 0);
        if (doc == nullptr) return "";
        const long rc = write(doc, filter_id);
        cofif_dispose_document(doc);
        EXPECT_EQ(rc, 0);
        return rc == 0 ? check() : "";
    }
    // LibreOffice's conversion of the output to `format` ("txt:Text", "pdf"),
    // in a folder of its own; answers the converted file's path.
    std::string convert(const std::string& format) {
        const std::filesystem::path folder = dir_.path() / "converted";
        // An earlier conversion's file must not stand in for a failed one.
        const std::filesystem::path target = folder / ("out." + format.substr(0, format.find(':')));
        std::filesystem::remove(target);
        testkit::run("timeout -k 10 120 soffice -env:UserInstallation=file://" +
                         (folder / "profile").string() + " --headless --convert-to " +
                         testkit::quote(format) + " --outdir " + testkit::quote(folder.string()) + " " +
                         testkit::quote(path()),
                     true);
        return target.string();
    }
    // Every word of LibreOffice's PDF of the output with its box.
    std::string word_boxes() {
        return testkit::run("pdftotext -bbox " + testkit::quote(convert("pdf")) + " -", true).output;
    }
    // Where `word` starts in LibreOffice's PDF of the output, or -1.
    double word_x(const std::string& word) {
        const std::string boxes = word_boxes();
        const size_t at = boxes.find(">" + word + "<");
        const size_t x = at == std::string::npos ? at : boxes.rfind("xMin=\"", at);
        EXPECT_NE(x, std::string::npos) << boxes;
        return x == std::string::npos ? -1 : std::atof(boxes.c_str() + x + 6);
    }
    std::string check() {
        return testkit::run("/usr/bin/python3 " +
                                testkit::quote(testkit::source_root() / "writers/doc/tests/check_doc.py") +
                                " " + testkit::quote(path()),
                            true)
            .output;
    }

    uint32_t options_ = 0;

  private:
    testkit::TempDir dir_{"doc_writer"};
    FSRef file_{};
    FSIORefNum fork_ = 0;
};

// A PNG of one red pixel.
const char kRedPixel[] =
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08"
    "\x02\x00\x00\x00\x90\x77\x53\xDE\x00\x00\x00\x0C\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\xC0\x00\x00\x03"
    "\x01\x01\x00\xC9\xFE\x92\xEF\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82";

// Where the first `word` of pdftotext's -bbox output stands (points from
// the page's top left); -1 when it is missing.
std::pair<double, double> WordPlace(const std::string& boxes, const std::string& word) {
    const size_t end = boxes.find(">" + word + "</word>");
    const size_t start = end == std::string::npos ? end : boxes.rfind("<word", end);
    double x = -1, y = -1;
    if (start != std::string::npos)
        std::sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\"", &x, &y);
    return {x, y};
}

// Expects the first `word` of pdftotext's -bbox output within `slack`
// points of (left, top).
void ExpectWordAt(const std::string& boxes, const std::string& word, double left, double top, double slack) {
    const auto [x, y] = WordPlace(boxes, word);
    EXPECT_NEAR(x, left, slack) << word << boxes;
    EXPECT_NEAR(y, top, slack) << word << boxes;
}

// Two paragraphs (one bold, one centred), a table of two rows of two
// cells with borders, a closing paragraph and a bulleted one.
void Sample(CofifBuilder& b) {
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    page.add_paragraph().add_run("Plain and ", f, 12).add_run("bold", f, 12, c_style::kBold);
    ParagraphStyle centred;
    centred.justification = c_para::kCentre;
    page.add_paragraph(centred).add_run("Centred", f, 14);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(100, 72, 120, 200).add_paragraph().add_run("north west", f, 10);
    t.add_cell(100, 200, 120, 300).add_paragraph().add_run("north east", f, 10);
    t.add_cell(120, 72, 140, 200).add_paragraph().add_run("south west", f, 10);
    t.add_cell(120, 200, 140, 300).add_paragraph().add_run("south east", f, 10);
    t.add_cell_borders();
    page.add_paragraph().add_run("After the table", f, 12);
    long bullets = b.add_list({ListLevel{}});
    RunStyle label;
    label.font = f;
    page.add_paragraph().set_list(bullets, 0, "\xA5\t", label).add_run("bullet", f, 12);
    Summary summary;
    summary.title = "A sample";
    summary.author = "Jos\x8E";  // Mac Roman
    summary.company = "Corp";
    const int created[6] = {2024, 3, 5, 10, 20, 30}, saved[6] = {2025, 12, 31, 23, 59, 59};
    std::copy(created, created + 6, summary.created);
    std::copy(saved, saved + 6, summary.saved);
    b.set_summary(summary);
}

TEST_F(Writer, OutsideReadersFindTheTextAndTheTable) {
    CofifBuilder b(testkit::host::callback);
    Sample(b);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("streams ['\\x05DocumentSummaryInformation', '\\x05SummaryInformation', '1Table', "
                        "'WordDocument']"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("fib A5EC 00C1 table 1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("text 'Plain and bold\\rCentred\\r\\rnorth west\\x07north east\\x07\\x07"
                        "south west\\x07south east\\x07\\x07\\rAfter the table\\rbullet\\r'"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("styles 11"), std::string::npos) << seen;
    EXPECT_NE(seen.find("title 'A sample' author 'Jos\xC3\xA9' company 'Corp'"), std::string::npos) << seen;
    // The dates as given; the counts the record leaves at 0 taken from the text.
    EXPECT_NE(
        seen.find("created 2024-03-05 10:20:30 saved 2025-12-31 23:59:59 pages 1 words 16 characters 82 "
                  "paragraphs 6"),
        std::string::npos)
        << seen;

    const std::string text = testkit::run("antiword " + testkit::quote(path()), true).output;
    for (const char* words : {"Plain and bold", "Centred", "north west", "south east", "After the table"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

// A paragraph right before a table keeps its look in LibreOffice: its mark
// is a run of its own, so the run's properties end before the table starts.
TEST_F(Writer, AParagraphBeforeATableKeepsItsLook) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    page.add_paragraph().add_run("Budget", f, 18, c_style::kBold);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(100, 72, 120, 200).add_paragraph().add_run("north", f, 10);
    t.add_cell(100, 200, 120, 300).add_paragraph().add_run("south", f, 10);
    page.add_paragraph().add_run("After", f, 10);
    ASSERT_FALSE(written(b).empty());
    const std::string fonts = testkit::run("pdffonts " + testkit::quote(convert("pdf")), true).output;
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
}

// A comment is a mark in the text and a story of its own with its author;
// a link is no comment but a hyperlink field around its run.
TEST_F(Writer, CommentsKeepTheirTextAndAuthor) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    AnnotationSpec comment;
    comment.text = "a remark";
    comment.author = u"Ada";
    comment.initials = "AL";
    AnnotationSpec link;
    link.kind = annotation_layout::kKindLink;
    link.link = u"https://example.org";
    b.add_page()
        .add_paragraph()
        .add_run("Said ", f, 12)
        .add_annotation(comment)
        .add_annotation(link)
        .add_run("this", f, 12);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("text 'Said \\x05\\x13 HYPERLINK \"https://example.org\" \\x14this\\x15\\r\\x05a "
                        "remark\\r\\r\\r'"),
              std::string::npos)
        << seen;
    const std::string odt =
        testkit::run("unzip -p " + testkit::quote(convert("odt")) + " content.xml", true).output;
    EXPECT_NE(odt.find("<dc:creator>Ada</dc:creator>"), std::string::npos) << odt;
    EXPECT_NE(odt.find("a remark"), std::string::npos) << odt;
    EXPECT_NE(odt.find("xlink:href=\"https://example.org"), std::string::npos) << odt;
    // The link's text keeps its run's look: no underline of the reader's.
    EXPECT_NE(odt.find("style:text-underline-style=\"none\""), std::string::npos) << odt;
}

// A tab's leader keeps its kind: the reader's dots (2) and hyphens (1) are
// the file's dots (1) and dashes (2).
TEST_F(Writer, ATabsLeaderKeepsItsKind) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    const struct {
        int32_t leader, pos;
        const char* text;
    } cases[] = {{2, 300, "Dots\t12"}, {1, 320, "Dashes\t14"}};
    for (const auto& c : cases) {
        ParagraphStyle ps;
        ps.tabs = {int32_t(uint32_t(c.pos) << 16 | uint32_t(c_para::kTabRight | c.leader << 4))};
        page.add_paragraph(ps).add_run(c.text, f, 12);
    }
    written(b);
    const std::string odt =
        testkit::run("unzip -p " + testkit::quote(convert("odt")) + " content.xml", true).output;
    // The stop at 300 points (4.17 inches) has the dots, the one at 320
    // (4.44 inches) the dashes.
    auto leader_at = [&](const std::string& inches) {
        const size_t at = odt.find("style:position=\"" + inches);
        const size_t end = at == std::string::npos ? at : odt.find("/>", at);
        const size_t text = end == std::string::npos ? end : odt.find("style:leader-text=\"", at);
        return text < end ? odt.substr(text + 19, 1) : std::string();
    };
    EXPECT_EQ(leader_at("4.16"), ".") << odt;
    EXPECT_EQ(leader_at("4.44"), "-") << odt;
}

TEST_F(Writer, CommentsMarkTheTextTheyCover) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    AnnotationSpec covering, wide, bare;
    covering.text = "on this";
    covering.author = u"Ada";
    covering.range = 4;
    wide.text = "on all the rest";
    wide.author = u"Bo";
    wide.range = 1000;  // ends with its paragraph
    bare.text = "no highlight";
    bare.author = u"Ada";
    Page& page = b.add_page();
    page.add_paragraph()
        .add_run("Said ", f, 12)
        .add_annotation(covering)
        .add_run("this ", f, 12)
        .add_annotation(wide)
        .add_annotation(bare)
        .add_run("and more", f, 12);
    page.add_paragraph().add_run("Next", f, 12);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("text 'Said this\\x05 \\x05and more\\x05\\rNext\\r\\x05on this\\r\\x05no "
                        "highlight\\r\\x05on all the rest\\r"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("comment bookmarks [(5, 9), (11, 11), (11, 20)] tags [0, 1, 2] comments [0, 1, 2] "
                        "names 0xffff 10"),
              std::string::npos)
        << seen;
    // LibreOffice sees the highlights.
    const std::string odt =
        testkit::run("unzip -p " + testkit::quote(convert("odt")) + " content.xml", true).output;
    const size_t first = odt.find("<office:annotation "), end = odt.find("<office:annotation-end ");
    EXPECT_LT(first, odt.find(">this<"));
    EXPECT_LT(odt.find(">this<"), end) << odt;
    EXPECT_NE(odt.find("no highlight"), std::string::npos) << odt;
}

// The reader's column break (object code 8) is Word's column break
// character in the body, and nothing in a table cell.
TEST_F(Writer, ColumnBreakIsWordsColumnBreak) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    testkit::add_column_break_page(b, f, "one", "two");
    const std::string seen = written(b);
    EXPECT_NE(seen.find("one\\r\\x0etwo\\r"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("\\x0ecell"), std::string::npos) << seen;
}

// Each section has its own header stories, after the first section's.
TEST_F(Writer, EverySectionHasItsHeaders) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    const ObjectSpec section_break = SectionBreak(2);  // the next section starts a page
    page.add_paragraph().add_run("first", f, 12).add_object(section_break);
    page.add_paragraph().add_run("second", f, 12);
    b.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("head one", f, 9);
    b.add_header_footer(2, c_area::kHeader).add_paragraph().add_run("head two", f, 9);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("text 'first\\x0csecond\\rhead one\\r\\rhead two\\r\\r\\r\\r'"), std::string::npos)
        << seen;
    const std::string text = testkit::run("pdftotext " + testkit::quote(convert("pdf")) + " -", true).output;
    EXPECT_LT(text.find("head one"), text.find("head two")) << text;
}

// A section on other paper keeps its paper and margins, and starts a page
// though its break is continuous.
TEST_F(Writer, EachSectionKeepsItsOwnPaper) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    const ObjectSpec section_break = SectionBreak(1);  // continuous
    page.add_paragraph().add_run("letter", f, 12).add_object(section_break);
    b.add_page().add_paragraph().add_run("card", f, 12);
    b.add_section(1, {{468, 0, 0}});
    b.add_section(2, {{300, 0, 0}});
    b.add_print_info({72, 72, 72, 72, 492, 612, 1, 1});
    b.add_print_info({20, 20, 20, 20, 310, 361, 2, 2});
    written(b);
    const std::string info = testkit::run("pdfinfo -f 1 -l 2 " + testkit::quote(convert("pdf")), true).output;
    for (auto [number, width, height] : {std::tuple{1, 612.0, 492.0}, std::tuple{2, 361.0, 310.0}}) {
        const size_t at = info.find("Page    " + std::to_string(number) + " size:");
        double w = 0, h = 0;
        ASSERT_NE(at, std::string::npos) << info;
        ASSERT_EQ(std::sscanf(info.c_str() + at + 15, "%lf x %lf", &w, &h), 2) << info;
        EXPECT_NEAR(w, width, 0.1) << info;
        EXPECT_NEAR(h, height, 0.1) << info;
    }
    // Both pages are wide and say they are landscape: read without the
    // word, each was portrait paper, printed turned.
    const std::string styles =
        testkit::run("unzip -p " + testkit::quote(convert("odt")) + " styles.xml", true).output;
    EXPECT_NE(styles.find("style:print-orientation=\"landscape\""), std::string::npos) << styles;
    EXPECT_EQ(styles.find("style:print-orientation=\"portrait\""), std::string::npos) << styles;
}

// A section that starts with a paragraph ends the paragraph before it
// with its mark (an empty paragraph of its own would take the next one's
// spacing); the paragraph goes on in the new section, even when it holds
// nothing but the break (its line opens the section, as in the other
// writers); columns are as far apart as the gap between them.
TEST_F(Writer, ASectionStartingAParagraphEndsTheOneBefore) {
    for (const bool alone : {false, true}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        const ObjectSpec section_break = SectionBreak(1);  // continuous
        page.add_paragraph().add_run("Title", f, 12);
        ParagraphStyle spaced;
        spaced.space_before = 48;
        Paragraph& opening = page.add_paragraph(spaced).add_object(section_break);
        if (alone)
            page.add_paragraph().add_run("Left", f, 12);
        else
            opening.add_run("Left", f, 12);
        b.add_section(1, {{468, 0, 0}});
        b.add_section(1, {{222, 0, 24}, {222, 24, 0}});
        const std::string seen = written(b);
        EXPECT_NE(seen.find(alone ? "text 'Title\\x0c\\rLeft\\r'" : "text 'Title\\x0cLeft\\r'"),
                  std::string::npos)
            << seen;
        EXPECT_NE(seen.find("sections [(1, None), (2, 480)]"), std::string::npos) << seen;
    }
}

// An empty line that holds the room over a section's first paragraph (a
// listing's body under its photo grid) keeps its own mark: LibreOffice
// drops an empty paragraph that ends its section, and the section's text
// rose by the line's height. The section's mark then ends a paragraph
// of its own, which holds nothing.
TEST_F(Writer, AnEmptyLineBeforeASectionKeepsItsRoom) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    page.add_paragraph().add_run("Title", f, 12);
    ParagraphStyle room;
    room.line_spacing = 60;
    room.exact_line_spacing = true;
    page.add_paragraph(room);
    page.add_paragraph().add_object(SectionBreak(1)).add_run("Below", f, 12);
    b.add_section(1, {{468, 0, 0}});
    b.add_section(1, {{222, 0, 24}, {222, 24, 0}});
    const std::string seen = written(b);
    EXPECT_NE(seen.find("text 'Title\\r\\r\\x0cBelow\\r'"), std::string::npos) << seen;
    const std::string boxes = word_boxes();
    EXPECT_GE(WordPlace(boxes, "Below").second - WordPlace(boxes, "Title").second, 60.0) << boxes;
}

// The text properties LibreOffice's flat document gives the first `word`
// of its body: those of the span around it, then those of its paragraph's
// style.
std::string LookOf(const std::string& flat, const std::string& word) {
    const size_t at = flat.find(word, flat.find("<office:body"));
    std::string look;
    if (at == std::string::npos) return look;
    for (const std::string tag : {"<text:span ", "<text:p "}) {
        const size_t open = flat.rfind(tag, at), closed = flat.rfind("</text:span>", at);
        if (open == std::string::npos ||
            (tag == "<text:span " && closed != std::string::npos && closed > open))
            continue;
        const size_t name = flat.find("text:style-name=\"", open) + 17;
        const size_t style =
            flat.find("style:name=\"" + flat.substr(name, flat.find('"', name) - name) + "\"");
        const size_t end = flat.find("</style:style>", style);
        const size_t props = flat.find("<style:text-properties", style);
        if (style != std::string::npos && props < end)
            look += flat.substr(props, flat.find("/>", props) - props);
    }
    return look;
}

// The last paragraph of a section of columns keeps its look where an empty
// paragraph alone follows in the last section: LibreOffice lost the look
// of the run that went on to the section's mark (a last column opened by
// a column break came out in the default font), and a mark's run of its
// own may lay no look under the whole paragraph that its text leaves off
// (a bold last word set it all bold).
TEST_F(Writer, TheLastParagraphOfAColumnSectionKeepsItsLook) {
    for (const bool bold_end : {false, true}) {
        CofifBuilder b(testkit::host::callback);
        const int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        ObjectSpec column_break;
        column_break.code = c_object::kColumnBreak;
        page.add_paragraph().add_run("Left words", f, 8);
        Paragraph& right = page.add_paragraph();
        if (!bold_end) right.add_object(column_break);
        right.add_run("Right words ", f, 8).add_run("end", f, 8, bold_end ? c_style::kBold : 0);
        page.add_paragraph().add_object(SectionBreak(1));
        b.add_section(1, {{222, 0, 24}, {222, 24, 0}});
        b.add_section(1, {{468, 0, 0}});
        written(b);
        const std::string flat = testkit::read_file(convert("fodt"));
        for (const char* word : {"Right", "end"}) {
            const std::string look = LookOf(flat, word);
            EXPECT_NE(look.find("fo:font-size=\"8pt\""), std::string::npos) << word << " " << look;
            const bool bold = look.find("fo:font-weight=\"bold\"") != std::string::npos;
            EXPECT_EQ(bold, bold_end && word == std::string("end")) << word << " " << look;
        }
    }
}

// A continuous section that follows a table stays on the page: its mark
// stands in a paragraph of its own under the paragraph that closes the
// table, and the section still starts continuously (LibreOffice began a
// new page at the mark when it closed the paragraph under the table, here
// a one-column band between sections of two columns).
TEST_F(Writer, AContinuousSectionAfterATableStaysOnThePage) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    const ObjectSpec section_break = SectionBreak(1);  // continuous
    page.add_paragraph().add_run("Title", f, 12);
    page.add_paragraph().add_object(section_break).add_run("Left", f, 12);
    ParagraphStyle thin;
    thin.line_spacing = 1;
    thin.exact_line_spacing = true;
    Table& t = page.add_paragraph(thin).add_object(section_break).add_table();
    t.add_cell(100, 72, 120, 540).add_paragraph().add_run("Band", f, 10);
    page.add_paragraph().add_object(section_break).add_run("Right", f, 12);
    const std::vector<Column> one = {{468, 0, 0}}, two = {{222, 0, 24}, {222, 24, 0}};
    for (const auto& columns : {one, two, one, two}) b.add_section(1, columns);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("text 'Title\\x0cLeft\\x0c\\rBand\\x07\\x07\\r\\x0cRight\\r'"), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("section starts [2, 0, 0, 0]"), std::string::npos) << seen;
    // All of it on one page, as LibreOffice sets it.
    const std::string boxes = word_boxes();
    EXPECT_GT(WordPlace(boxes, "Right").second, 0.0) << boxes;
    EXPECT_EQ(boxes.find("<page", boxes.find("<page") + 1), std::string::npos) << boxes;
}

// Columns that end at a page break end their section on their page: the
// next section starts continuously and its first paragraph breaks before
// itself, so that LibreOffice balances the columns as the page has them (a
// slide's two short columns). Started on a new page, the section before
// filled its first column and left the second empty. On other paper the
// next section still starts a page.
TEST_F(Writer, ColumnsEndingAtAPageBreakStayOnTheirPage) {
    for (const bool resized : {false, true}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        ObjectSpec page_break;
        page_break.code = c_object::kPageBreak;
        Page& page = b.add_page();
        for (const char* word : {"Alpha", "Beta", "Gamma"}) page.add_paragraph().add_run(word, f, 12);
        page.add_paragraph().add_run("Delta", f, 12).add_object(page_break);
        page.add_paragraph().add_object(SectionBreak(1)).add_run("Next", f, 12);
        b.add_section(1, {{222, 0, 24}, {222, 24, 0}});
        b.add_section(2, {{468, 0, 0}});
        b.add_print_info(cofif_print_info{72, 72, 72, 72, 612, 792, 1, 1});
        b.add_print_info(
            cofif_print_info{72, 72, 72, 72, resized ? 792.0f : 612, resized ? 612.0f : 792, 2, 2});
        const std::string seen = written(b);
        EXPECT_NE(seen.find(resized ? "section starts [2, 2]" : "section starts [2, 0]"), std::string::npos)
            << seen;
        if (resized) continue;
        const std::string boxes = word_boxes();
        EXPECT_GT(WordPlace(boxes, "Gamma").first, 300.0) << boxes;
        // "Next" on a page of its own, at its top.
        const size_t second = boxes.find("<page", boxes.find("<page") + 1);
        EXPECT_GT(boxes.find(">Next<"), second) << boxes;
        EXPECT_EQ(boxes.find("<page", second + 1), std::string::npos) << boxes;
    }
}

// The text a paragraph holds before its table, and the empty paragraph a
// section break at its start leaves before the table, take the
// paragraph's look: the text its alignment, the empty one its exact line
// of a point (a line of the default font would set the table lower).
TEST_F(Writer, WhatStandsBeforeATableInItsParagraphKeepsTheParagraphsLook) {
    for (const bool opened_by_section : {true, false}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        page.add_paragraph().add_run("Title", f, 12);
        ParagraphStyle look;
        look.line_spacing = 1;
        look.exact_line_spacing = opened_by_section;
        look.justification = c_para::kRight;
        Paragraph& holder = page.add_paragraph(look);
        if (opened_by_section)
            holder.add_object(SectionBreak(1));
        else
            holder.add_run("Lead", f, 12);
        Table& t = holder.add_table();
        t.add_cell(100, 72, 120, 200).add_paragraph().add_run("north", f, 10);
        t.add_cell(100, 200, 120, 300).add_paragraph().add_run("south", f, 10);
        page.add_paragraph().add_run("After", f, 12);
        b.add_section(1, {{468, 0, 0}});
        if (opened_by_section) b.add_section(1, {{468, 0, 0}});
        ASSERT_FALSE(written(b).empty());
        const std::string boxes = word_boxes();
        if (opened_by_section) {
            // The table's first line right under the title's: the title's
            // line and two points, not a further line of twelve.
            const double gap = WordPlace(boxes, "north").second - WordPlace(boxes, "Title").second;
            EXPECT_GT(gap, 8.0) << boxes;
            EXPECT_LT(gap, 18.0) << boxes;
        } else {
            // Set flush right, far from the title at the left margin.
            EXPECT_GT(WordPlace(boxes, "Lead").first, WordPlace(boxes, "Title").first + 300.0) << boxes;
        }
    }
}

// A table at the start of a paragraph with space before keeps the space in
// an empty paragraph of that look ahead of it (a row takes no space
// before): a table opening a page stood up at its top margin. The mark
// after the table does without the space, so what follows stands under the
// table as it would without it. Without space before the empty paragraph
// is still there: the anchor's line over the table, as the other writers
// set it and the reader counts it (without it the table stood a point high).
TEST_F(Writer, ATableAtAParagraphsStartKeepsItsSpaceBefore) {
    std::vector<double> under;  // from the table's first line to the text after it
    for (const double before : {40.0, 0.0}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        page.add_paragraph().add_run("Title", f, 12);
        ParagraphStyle look;
        look.line_spacing = 1;
        look.exact_line_spacing = true;
        look.space_before = before;
        Table& t = page.add_paragraph(look).add_table();
        t.add_cell(100, 72, 120, 200).add_paragraph().add_run("north", f, 10);
        t.add_cell(100, 200, 120, 300).add_paragraph().add_run("south", f, 10);
        page.add_paragraph().add_run("After", f, 12);
        const std::string seen = written(b);
        EXPECT_NE(seen.find("text 'Title\\r\\rnorth"), std::string::npos) << before << "\n" << seen;
        const std::string boxes = word_boxes();
        const double gap = WordPlace(boxes, "north").second - WordPlace(boxes, "Title").second;
        EXPECT_GT(gap, before + 8.0) << before << "\n" << boxes;
        EXPECT_LT(gap, before + 18.0) << before << "\n" << boxes;
        under.push_back(WordPlace(boxes, "After").second - WordPlace(boxes, "north").second);
    }
    ASSERT_EQ(under.size(), 2u);
    EXPECT_NEAR(under[0], under[1], 3.0);
}

// Columns of unequal width keep each width and the space after each but
// the last (twips); a reader sets the second column where they put it.
// A single column names no widths.
TEST_F(Writer, UnevenColumnsKeepTheirWidths) {
    struct Case {
        std::vector<Column> columns;
        const char* measures;
        double second_x;  // where the second column's text starts (points)
    };
    const Case cases[] = {
        {{{300, 0, 24}, {144, 24, 0}},
         "column measures [[('even', 0), ('width', 0, 6000), ('after', 0, 480), ('width', 1, 2880)]]",
         396},
        {{{222, 0, 24}, {222, 24, 0}},
         "column measures [[('even', 0), ('width', 0, 4440), ('after', 0, 480), ('width', 1, 4440)]]",
         318},
        {{{468, 0, 0}}, "column measures [[]]", -1},
    };
    for (const Case& c : cases) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        // More lines than one column holds: the last stands in the second.
        for (int line = 0; line < 70; ++line) page.add_paragraph().add_run("w" + std::to_string(line), f, 12);
        b.add_section(1, c.columns);
        const std::string seen = written(b);
        EXPECT_NE(seen.find(c.measures), std::string::npos) << seen;
        if (c.second_x < 0) continue;
        // Word 6 keeps the same measures in its own sprms.
        for (uint32_t filter : {wordbin::kWord97, wordbin::kWord6}) {
            if (filter == wordbin::kWord6) written(b, filter);
            const auto [x, y] = WordPlace(word_boxes(), "w69");
            EXPECT_NEAR(x, c.second_x, 6.0) << c.measures << (filter == wordbin::kWord6 ? " (Word 6)" : "");
        }
    }
}

// A section of columns whose paragraphs open right to left, most of them,
// fills its right column first, as its page reads, each column keeping
// its width. Left to right the first column stands on the left.
TEST_F(Writer, RightToLeftColumnsFillFromTheRight) {
    struct Case {
        const char* opening;          // the paragraphs' first word
        double first_from, first_to;  // where the first paragraph's line stands (points)
    };
    const Case cases[] = {{"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 396, 540}, {"plain", 72, 372}};
    for (const Case& c : cases) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("DejaVu Sans", 20);
        Page& page = b.add_page();
        // More lines than one column holds: the last stands in the second.
        for (int line = 0; line < 70; ++line)
            page.add_paragraph().add_text(std::string(c.opening) + " w" + std::to_string(line), {f, 12});
        b.add_section(1, {{300, 0, 24}, {144, 24, 0}});
        written(b);
        const std::string boxes = word_boxes();
        const double first = WordPlace(boxes, "w0").first, last = WordPlace(boxes, "w69").first;
        EXPECT_GE(first, c.first_from) << c.opening << boxes;
        EXPECT_LE(first, c.first_to) << c.opening;
        EXPECT_TRUE(last < c.first_from || last > c.first_to) << c.opening << " " << last;
    }
}

// A paragraph whose first letter with a direction is Hebrew reads right
// to left, its first number at its right; one that opens with a Latin
// word, or is set flush left, reads left to right. Laid out left to right,
// a Hebrew table's "3 days" stood as "days 3".
TEST_F(Writer, HebrewParagraphsReadFromTheRight) {
    struct Case {
        const char *first, *middle, *last;
        uint8_t justification;
        bool right_to_left;
    };
    const char* const shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    const Case cases[] = {{"11", "", "22", c_para::kRight, true},
                          {"33", " Go", "44", c_para::kRight, false},
                          {"55", "", "66", c_para::kLeft, false}};
    CofifBuilder b(testkit::host::callback);
    const int f = b.add_font("DejaVu Sans", 20);
    Page& page = b.add_page();
    for (const Case& c : cases) {
        ParagraphStyle look;
        look.justification = c.justification;
        page.add_paragraph(look).add_text(std::string(c.first) + c.middle + " " + shalom + " " + c.last,
                                          {f, 12});
    }
    written(b);
    const std::string boxes = word_boxes();
    for (const Case& c : cases)
        EXPECT_EQ(WordPlace(boxes, c.first).first > WordPlace(boxes, c.last).first, c.right_to_left)
            << c.first << boxes;
}

// A table's cells are counted from its own section's margin: in the
// second section, whose margin is 20 points, a cell 100 points from the
// paper's edge stands there (the first section's 72-point margin would
// move it 52 points right).
TEST_F(Writer, ATableStandsOnItsOwnSectionsMargin) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    const ObjectSpec section_break = SectionBreak(2);
    b.add_page().add_paragraph().add_run("letter", f, 12).add_object(section_break);
    Page& second = b.add_page();
    Table& t = second.add_paragraph().add_table();
    t.add_cell(100, 100, 120, 200).add_paragraph().add_run("inside", f, 10);
    b.add_section(1, {{468, 0, 0}});
    b.add_section(2, {{321, 0, 0}});

    b.add_print_info({72, 72, 72, 72, 492, 612, 1, 1});
    b.add_print_info({20, 20, 20, 20, 310, 361, 2, 2});
    written(b);
    EXPECT_NEAR(word_x("inside"), 100.0, 12.0);
}

// In a section of two columns, a table in the second column stands at its
// cells: its edges are counted from that column's edge (from the margin,
// it stood a column further right). So does one whose cells reach out over
// the column's edge by their padding, into the gap before it.
TEST_F(Writer, ATableInAColumnStandsAtItsCells) {
    for (const int left : {300, 286}) {
        SCOPED_TRACE(left);
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        ObjectSpec column_break;
        column_break.code = c_object::kColumnBreak;
        page.add_paragraph().add_run("left", f, 10).add_object(column_break);
        Table& t = page.add_paragraph().add_table();
        t.add_cell(100, left, 120, left + 100).add_paragraph().add_run("inside", f, 10);
        b.add_section(1, {{200, 0, 18}, {210, 0, 0}});
        b.add_print_info({72, 72, 72, 72, 492, 612, 1, 1});
        written(b);
        const std::string boxes =
            testkit::run("pdftotext -bbox " + testkit::quote(convert("pdf")) + " -", true).output;
        const size_t word = boxes.find(">inside<");
        ASSERT_NE(word, std::string::npos) << boxes;
        const size_t at = boxes.rfind("xMin=\"", word);
        ASSERT_NE(at, std::string::npos) << boxes;
        EXPECT_NEAR(std::atof(boxes.c_str() + at + 6), left, 12.0) << boxes;
    }
}

// A bold italic run keeps its weight, slant and size in complex scripts
// too (Bengali text takes those, not the others).
TEST_F(Writer, ComplexScriptTextKeepsItsLook) {
    CofifBuilder b(testkit::host::callback);
    RunStyle look;
    look.font = b.add_font("Times New Roman", 20);
    look.size = 8;
    look.face = c_style::kBold | c_style::kItalic;
    b.add_page().add_paragraph().add_run("weighty", look);
    written(b);
    const std::string flat = testkit::read_file(convert("fodt"));
    for (const char* property : {"style:font-weight-complex=\"bold\"", "style:font-style-complex=\"italic\"",
                                 "style:font-size-complex=\"8pt\""})
        EXPECT_NE(flat.find(property), std::string::npos)
            << property << flat.substr(flat.find("<office:automatic-styles"), 3000);
}

// A raised run states the size that shows as large as the page's mark
// once the reader shrinks it (8 points shown, 14 stated).
TEST_F(Writer, ARaisedRunStatesTheSizeItShowsAt) {
    CofifBuilder b(testkit::host::callback);
    RunStyle body, mark;
    body.font = mark.font = b.add_font("Times New Roman", 20);
    body.size = 12;
    mark.size = 8;
    mark.face = c_style::kSuperscript;
    b.add_page().add_paragraph().add_run("E = mc", body).add_run("2", mark);
    written(b);
    const std::string flat = testkit::read_file(convert("fodt"));
    const size_t raised = flat.find("style:text-position=\"super");
    ASSERT_NE(raised, std::string::npos) << flat.substr(flat.find("<office:automatic-styles"), 3000);
    const size_t props = flat.rfind("<style:text-properties", raised);
    EXPECT_NE(flat.substr(props, flat.find("/>", raised) - props).find("fo:font-size=\"14pt\""),
              std::string::npos)
        << flat.substr(props, 400);
}

// A run's colour reaches LibreOffice in either variant, its background as
// shading in Word 97 (Word 6 has no run shading).
TEST_F(Writer, TextColoursAndHighlightsReachTheReader) {
    for (uint32_t filter : {wordbin::kWord97, wordbin::kWord6}) {
        CofifBuilder b(testkit::host::callback);
        RunStyle red, marked;
        red.font = marked.font = b.add_font("Times New Roman", 20);
        red.rgb = 0xFF0000;
        marked.background = 0xFFFF00;
        b.add_page().add_paragraph().add_run("reddish ", red).add_run("marked", marked);
        written(b, filter);
        const std::string flat = testkit::read_file(convert("fodt"));
        EXPECT_NE(flat.find("fo:color=\"#ff0000\""), std::string::npos) << filter;
        if (filter == wordbin::kWord97)
            EXPECT_NE(flat.find("fo:background-color=\"#ffff00\""), std::string::npos)
                << flat.substr(flat.find("<office:automatic-styles"), 3000);
    }
}

// A dotted, dashed or wavy underline keeps its kind; a plain one is solid.
TEST_F(Writer, AnUnderlineKeepsItsKind) {
    CofifBuilder b(testkit::host::callback);
    const int font = b.add_font("Times New Roman", 20);
    const struct {
        uint32_t line;
        const char* style;  // as LibreOffice reads it
    } cases[] = {
        {0, "solid"},
        {c_style::kUnderlineDotted, "dotted"},
        {c_style::kUnderlineDashed, "dash"},
        {c_style::kUnderlineLongDashed, "long-dash"},
        {c_style::kUnderlineDotDash, "dot-dash"},
        {c_style::kUnderlineDotDotDash, "dot-dot-dash"},
        {c_style::kUnderlineWavy, "wave"},
    };
    Page& page = b.add_page();
    for (const auto& c : cases) {
        RunStyle st;
        st.font = font;
        st.face = c_style::kUnderline;
        st.ext_face = c.line << c_style::kExtUnderlineShift;
        page.add_paragraph().add_run("underlined words", st);
    }
    written(b);
    const std::string flat = testkit::read_file(convert("fodt"));
    for (const auto& c : cases)
        EXPECT_NE(flat.find("style:text-underline-style=\"" + std::string(c.style) + "\""), std::string::npos)
            << c.style << "\n"
            << flat.substr(flat.find("<office:automatic-styles"), 3000);
}

// A run's background is shading in its exact colour, not the nearest
// highlight (white for the pale grey behind inline code): the fixed
// colours for older readers first, then the exact ones, which LibreOffice
// paints.
TEST_F(Writer, ARunsBackgroundIsShadedInItsExactColour) {
    CofifBuilder b(testkit::host::callback);
    RunStyle plain, code;
    plain.font = code.font = b.add_font("Courier New", 22);
    code.background = 0xF2F2F2;
    b.add_page().add_paragraph().add_run("call ", plain).add_run("os.cpus()", code).add_run(" now", plain);
    const std::string seen = written(b);
    // Background 8 (white) of the fixed colours; foreground auto, the
    // background F2F2F2 and a clear pattern.
    EXPECT_NE(seen.find("run shading ['4866:0001', 'CA71:0a000000fff2f2f2000000']"), std::string::npos)
        << seen;
    const std::string drawn = testkit::run("mutool trace " + testkit::quote(convert("pdf")), true).output;
    EXPECT_NE(drawn.find("color=\".9490196 .9490196 .9490196\""), std::string::npos) << drawn;
}

// A cell two rows high stands in the second row as a merged continuation,
// so that the second row's other cell keeps its column.
TEST_F(Writer, ACellSpanningRowsContinuesInTheRowsBelow) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    Table& t = page.add_paragraph().add_table();
    t.add_cell(100, 72, 140, 200).add_paragraph().add_run("tall", f, 10);
    t.add_cell(100, 200, 120, 300).add_paragraph().add_run("upper", f, 10);
    t.add_cell(120, 200, 140, 300).add_paragraph().add_run("lower", f, 10);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("tall\\x07upper\\x07\\x07\\x07lower\\x07\\x07"), std::string::npos) << seen;
    const std::string text = testkit::read_file(convert("txt:Text"));
    EXPECT_LT(text.find("tall"), text.find("lower")) << text;
}

// Text turned up or down its cell (a timetable's column heads) keeps its
// direction: set across, it wrapped a few letters a line and grew its row.
// Its place in the row (across the cell, turned) is kept too: the cells
// stood at their tops.
TEST_F(Writer, TurnedCellTextKeepsItsDirectionAndPlace) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Table& t = b.add_page().add_paragraph().add_table();
    Cell& up = t.add_cell(100, 72, 200, 92);
    up.vertical = cofif_build::kBottomToTop;
    up.placement = 1;
    up.add_paragraph().add_run("Market Square", f, 8);
    Cell& down = t.add_cell(100, 92, 200, 112);
    down.vertical = cofif_build::kTopToBottom;
    down.add_paragraph().add_run("Harbour", f, 8);
    t.add_cell(100, 112, 200, 200).add_paragraph().add_run("level", f, 8);
    written(b);
    const std::string flat = testkit::read_file(convert("fodt"));
    EXPECT_NE(flat.find("writing-mode=\"bt-lr\""), std::string::npos) << flat;
    EXPECT_NE(flat.find("writing-mode=\"tb-rl\""), std::string::npos) << flat;
    EXPECT_NE(flat.find("style:vertical-align=\"middle\""), std::string::npos) << flat;
}

// A table in a cell is nested in it: its cells end with paragraph marks
// that say so, and LibreOffice reads a table inside the cell. Word 6, which
// nests none, keeps each inner row as a paragraph of the outer cell, its
// cells set apart by tabs.
TEST_F(Writer, ATableInACellIsNested) {
    for (uint32_t filter : {wordbin::kWord97, wordbin::kWord6}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Table& outer = b.add_page().add_paragraph().add_table();
        Cell& holder = outer.add_cell(100, 72, 200, 300);
        holder.add_paragraph().add_run("outer left", f, 10);
        Table& inner = holder.add_paragraph().add_table();
        inner.add_cell(130, 80, 150, 180).add_paragraph().add_run("inner one", f, 10);
        inner.add_cell(130, 180, 150, 290).add_paragraph().add_run("inner two", f, 10);
        outer.add_cell(100, 300, 200, 500).add_paragraph().add_run("outer right", f, 10);
        const std::string seen = written(b, filter);
        EXPECT_NE(seen.find(filter == wordbin::kWord97
                                ? "outer left\\rinner one\\rinner two\\r\\r\\x07outer right"
                                : "outer left\\rinner one\\tinner two\\t\\r\\x07outer right"),
                  std::string::npos)
            << seen;
        const std::string flat = testkit::read_file(convert("fodt"));
        const size_t first = flat.find("<table:table ");
        const size_t nested = flat.find("<table:table ", first + 1);
        if (filter == wordbin::kWord97) {
            ASSERT_NE(nested, std::string::npos) << flat.substr(flat.find("<office:text"), 3000);
            EXPECT_LT(nested, flat.find("inner one"));
            EXPECT_LT(flat.find("inner two"), flat.find("</table:table>"));
            EXPECT_LT(flat.find("</table:table>"), flat.find("outer right"));
        } else {
            EXPECT_EQ(nested, std::string::npos);
        }
        for (const char* words : {"outer left", "inner one", "inner two", "outer right"})
            EXPECT_NE(flat.find(words), std::string::npos) << words;
    }
}

// A floating table stands where the page has it, whatever text comes
// before it; in Word 6 its paragraphs stand in a frame there.
TEST_F(Writer, AFloatingTableKeepsItsPlace) {
    for (uint32_t filter : {wordbin::kWord97, wordbin::kWord6}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        page.add_paragraph().add_run("before", f, 12);
        Table& t = page.add_paragraph().add_table(300, 400).set_floating(true);
        t.add_cell(400, 300, 420, 400).add_paragraph().add_run("west", f, 10);
        t.add_cell(400, 400, 420, 500).add_paragraph().add_run("east", f, 10);
        page.add_paragraph().add_run("after", f, 12);
        const std::string seen = written(b, filter);
        EXPECT_NE(seen.find("west\\x07east\\x07\\x07"), std::string::npos) << seen;
        const std::string boxes = word_boxes();
        EXPECT_NEAR(WordPlace(boxes, "west").first, 300, 6) << filter << boxes;
        EXPECT_NEAR(WordPlace(boxes, "west").second, 400, 6) << filter << boxes;
        EXPECT_NEAR(WordPlace(boxes, "east").first, 400, 6) << filter << boxes;
        EXPECT_LT(WordPlace(boxes, "after").second, 300) << filter << boxes;  // the text does not move down
    }
}

// A cell's background and the colour and width of each ruling line reach
// LibreOffice; a side without a line has none.
TEST_F(Writer, CellsKeepTheirShadingAndRulingLines) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Table& t = b.add_page().add_paragraph().add_table();
    Cell& shaded = t.add_cell(100, 72, 120, 200);
    shaded.background_rgb = 0xFFCC00;
    shaded.add_paragraph().add_run("shaded", f, 10);
    t.add_cell(100, 200, 120, 300).add_paragraph().add_run("plain", f, 10);
    t.add_border(72, 100, 300, 100, 1, 2, 0xFF0000);  // the top of both cells: red, 2 pt
    const std::string seen = written(b);
    EXPECT_NE(seen.find("shaded\\x07plain\\x07\\x07"), std::string::npos) << seen;
    const std::string flat = testkit::read_file(convert("fodt"));
    EXPECT_NE(flat.find("fo:background-color=\"#ffcc00\""), std::string::npos);
    EXPECT_NE(flat.find("solid #ff0000"), std::string::npos) << flat.substr(flat.find("fo:border"), 600);
    EXPECT_EQ(flat.find("fo:border-bottom=\"0"), std::string::npos);  // no bottom lines
}

// A double rule under a total row reaches LibreOffice as a double border
// of the cells above it; a single rule stays single.
TEST_F(Writer, ADoubleRuleIsADoubleBorder) {
    constexpr unsigned char kSingle = 1, kDouble = 3;
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Table& t = b.add_page().add_paragraph().add_table();
    t.add_cell(100, 72, 120, 200).add_paragraph().add_run("Total", f, 10);
    t.add_cell(100, 200, 120, 300).add_paragraph().add_run("12", f, 10);
    t.add_border(72, 120, 200, 120, kDouble, 1, 0xFF0000);
    t.add_border(200, 120, 300, 120, kSingle, 1, 0x0000FF);
    written(b);
    const std::string flat = testkit::read_file(convert("fodt"));
    EXPECT_NE(flat.find("double #ff0000"), std::string::npos) << flat.substr(flat.find("fo:border"), 600);
    EXPECT_NE(flat.find("solid #0000ff"), std::string::npos) << flat.substr(flat.find("fo:border"), 600);
}

// A paragraph's top and bottom borders (a pull quote's rules in a
// column) reach the reader in their colour, width and room from the
// text; they were left out, and the quote stood between no rules.
TEST_F(Writer, AParagraphsBordersKeepTheirColourAndWidth) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    ParagraphStyle quote;
    quote.borders = {{1, 2, 4, 0xAA3333}, {4, 1, 3, 0x2E5E4E}};
    b.add_page().add_paragraph(quote).add_run("You cannot keep patching it.", f, 12);
    written(b);
    const std::string flat = testkit::read_file(convert("fodt"));
    const size_t border = flat.find("fo:border-top=");
    ASSERT_NE(border, std::string::npos) << flat;
    const size_t style = flat.rfind("<style:paragraph-properties", border);
    ASSERT_NE(style, std::string::npos) << flat;
    const std::string props = flat.substr(style, flat.find(">", border) - style);
    EXPECT_NE(props.find("fo:border-top=\"2.01pt solid #aa3333\""), std::string::npos) << props;
    EXPECT_NE(props.find("fo:border-bottom=\"0.99pt solid #2e5e4e\""), std::string::npos) << props;
    EXPECT_NE(props.find("fo:padding-top=\"0.0555in\""), std::string::npos) << props;
    EXPECT_EQ(props.find("fo:border-left=\"0"), std::string::npos) << props;
}

// A drop cap stands in a framed paragraph of its own sunk through the
// paragraph's first lines: inline, the large letter raised the first line
// over the rest and the lines under it started at the margin.
TEST_F(Writer, ADropCapSinksBesideItsParagraphsFirstLines) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Page& page = b.add_page();
    page.add_paragraph().add_run("Heading", f, 13);
    ParagraphStyle look;
    look.line_spacing = 12.5;
    look.exact_line_spacing = true;
    look.drop_cap_chars = 1;
    look.drop_cap_lines = 3;
    std::string words;
    for (int i = 0; i < 60; ++i) words += " harvest";
    page.add_paragraph(look).add_run("T", f, 40).add_run("he" + words, f, 9.5);
    written(b);
    const std::string boxes = word_boxes();
    // Where each line of the paragraph starts, top down.
    std::map<int, double> starts;
    for (size_t at = boxes.find("<word "); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
        double x = 0, y = 0;
        if (boxes.compare(boxes.find('>', at) + 1, 7, "harvest") == 0 &&
            std::sscanf(boxes.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\"", &x, &y) == 2) {
            auto [it, fresh] = starts.emplace(static_cast<int>(std::lround(y)), x);
            if (!fresh) it->second = std::min(it->second, x);
        }
    }
    ASSERT_GE(starts.size(), 4u) << boxes;
    const double margin = WordPlace(boxes, "Heading").first;
    auto line = starts.begin();
    for (int i = 0; i < 3; ++i, ++line) EXPECT_GT(line->second, margin + 15.0) << i << boxes;
    EXPECT_NEAR(line->second, margin, 2.0) << boxes;
}

// A row of 50 cells has more properties than a page holds: Word 97 keeps
// them in the data stream; Word 6, which has none, drops the borders of its
// last cells. Either way LibreOffice reads every cell.
TEST_F(Writer, AWideRowKeepsEveryCell) {
    for (uint32_t filter : {wordbin::kWord97, wordbin::kWord6}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Table& t = b.add_page().add_paragraph().add_table();
        for (short k = 0; k < 50; ++k)
            t.add_cell(100, 20 + 10 * k, 120, 30 + 10 * k)
                .add_paragraph()
                .add_run("c" + std::to_string(k), f, 6);
        t.add_cell_borders();
        const std::string seen = written(b, filter);
        EXPECT_EQ(seen.find("'Data'") != std::string::npos, filter == wordbin::kWord97) << seen;
        const std::string text = testkit::read_file(convert("txt:Text"));
        for (const char* cell : {"c0", "c21", "c49"})
            EXPECT_NE(text.find(cell), std::string::npos) << cell << text;
        EXPECT_LT(text.find("c0"), text.find("c49")) << text;
        // Every cell keeps its borders: all cells share one style, bordered.
        const std::string flat = testkit::read_file(convert("fodt"));
        std::set<std::string> styles;
        for (size_t at = flat.find("<table:table-cell table:style-name=\""); at != std::string::npos;
             at = flat.find("<table:table-cell table:style-name=\"", at + 1))
            styles.insert(flat.substr(at, flat.find('"', at + 36) - at));
        EXPECT_EQ(styles.size(), 1u) << filter;
        EXPECT_NE(flat.find(" solid #000000\""), std::string::npos) << filter;
        // (antiword takes no more than 31 columns.)
        const std::string words = testkit::run("catdoc " + testkit::quote(path()), true).output;
        EXPECT_NE(words.find("c49"), std::string::npos) << words;
    }
}

// The Word 6/95 entry writes a Word 6 file: 8-bit text right behind the
// FIB, the tables in the main stream, the labels kept as text.
TEST_F(Writer, TheWord6EntryWritesAWord6File) {
    CofifBuilder b(testkit::host::callback);
    Sample(b);
    const std::string seen = written(b, wordbin::kWord6);
    EXPECT_NE(seen.find("streams ['WordDocument']"), std::string::npos) << seen;
    EXPECT_NE(seen.find("fib A5DC 0065"), std::string::npos) << seen;
    EXPECT_NE(seen.find("text 'Plain and bold\\rCentred\\r\\rnorth west\\x07north east\\x07\\x07"
                        "south west\\x07south east\\x07\\x07\\rAfter the table\\r\xE2\x80\xA2\\tbullet\\r'"),
              std::string::npos)
        << seen;
    const std::string text = testkit::read_file(convert("txt:Text"));
    for (const char* words : {"Plain and bold", "Centred", "north west", "south east", "After the table"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    // wvWare reads the file information block's later tables as part of it:
    // the text must come after them for it to read the file at all.
    const testkit::CommandResult wv =
        testkit::run("timeout 60 wvText " + testkit::quote(path()) + " /dev/stdout", true);
    EXPECT_EQ(wv.status, 0) << wv.output;
    EXPECT_NE(wv.output.find("After the table"), std::string::npos) << wv.output;
}

// Word 6 text is 8-bit in its font's code page: Polish, Cyrillic and Greek
// keep their letters (their runs' fonts copied under each script's
// character set), where Latin-1 alone turned them into "?".
TEST_F(Writer, Word6TextKeepsLettersOutsideLatin1) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    auto& page = b.add_page();
    const char* lines[] = {"Zażółć gęślą jaźń", "Привет, мир", "Καλημέρα κόσμε", "café ☃"};
    for (const char* line : lines) page.add_paragraph().add_text(line, {f, 12});
    written(b, wordbin::kWord6);
    const std::string text = testkit::read_file(convert("txt:Text (encoded):UTF8"));
    for (const char* line : {lines[0], lines[1], lines[2], "café ?"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The host hears of every four pages; an answer other than 0 stops the
// conversion with that answer, before anything reaches the output.
TEST_F(Writer, TheHostCanStopTheConversion) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    for (int i = 0; i < 8; ++i) b.add_page().add_paragraph().add_run("page", f, 12);
    long error = 0;
    char** doc = b.build(&error);
    ASSERT_EQ(error, 0);
    testkit::host::refuse(host_sel::kPageWritten, -128);
    EXPECT_EQ(write(doc), -128);
    testkit::host::refuse(host_sel::kPageWritten, 0);
    EXPECT_EQ(testkit::host::calls(host_sel::kPageWritten), 1);
    EXPECT_EQ(write(doc), 0);
    EXPECT_EQ(testkit::host::calls(host_sel::kPageWritten), 1 + 3 * 2);  // two units at three milestones
    cofif_dispose_document(doc);
}

TEST_F(Writer, EveryRefusedRequestIsReportedAndLeavesNothing) {
    CofifBuilder b(testkit::host::callback);
    Sample(b);
    long error = 0;
    char** doc = b.build(&error);
    ASSERT_EQ(error, 0);
    testkit::sweep_failed_allocations([&] { return write(doc); });
    cofif_dispose_document(doc);
}

// Furigana: the reading over its base text is an EQ field whose begin
// names its type, in either variant; LibreOffice shows the reading as ruby
// text over the base text.
TEST_F(Writer, FuriganaAreRubyFields) {
    for (uint32_t filter : {wordbin::kWord97, wordbin::kWord6}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        b.add_page().add_paragraph().add_run("Kanji rest", f, 12);
        long error = 0;
        char** doc = b.build(&error);
        ASSERT_EQ(error, 0);
        host_sel::callback_t cb = testkit::host::callback;
        c_area** areas = nullptr;
        reinterpret_cast<c_cofifdata*>(*doc)->get_area(&areas);
        char** iterator = nullptr;
        char** reading = nullptr;
        ASSERT_EQ(cofif_ournewhandle(cb, &iterator, c_iterator_object::kObjectSize), 0);
        ASSERT_EQ(cofif_ournewhandle(cb, &reading, 4), 0);
        std::memcpy(*reading, "\3kan", 4);  // its length, then the reading
        auto* record = reinterpret_cast<c_furigana*>(*iterator);
        record->setinterfacecallback(cb);
        ASSERT_EQ(record->init(c_furigana::kRecordSize, 1), 0);
        record->get_nth_record(1);
        record->set_furi_text(reading);
        record->set_text_index(0);
        record->set_furigana_applied_length(5);
        record->set_furigana_length(3);
        record->set_furi_valid(1);
        auto* handle = reinterpret_cast<c_furigana**>(iterator);
        (*areas)[0].set_furigana(&handle);
        ASSERT_EQ(write(doc, filter), 0);
        cofif_dispose_document(doc);
        const std::string seen = check();
        EXPECT_NE(seen.find("text '\\x13 EQ "), std::string::npos) << seen;
        EXPECT_NE(seen.find("(kan),Kanji)\\x15 rest\\r"), std::string::npos) << seen;
        EXPECT_NE(seen.find("fields main [(0, '0x3113'), (73, '0x15')]"), std::string::npos) << seen;
        const std::string flat = testkit::read_file(convert("fodt"));
        const size_t ruby = flat.find("<text:ruby");
        ASSERT_NE(ruby, std::string::npos) << filter << flat.substr(flat.find("<office:text"), 2000);
        EXPECT_LT(flat.find("kan", ruby), flat.find("</text:ruby>", ruby)) << filter;
        EXPECT_LT(flat.find("Kanji", ruby), flat.find("</text:ruby>", ruby)) << filter;
    }
}

// Items of a numbered list ("1.", "2." ... and `after`) in a document of
// one page, each at the left indent of 36 points and its first-line indent.
void add_numbered_items(CofifBuilder& b, const std::vector<std::pair<const char*, double>>& items,
                        const std::string& after) {
    int f = b.add_font("Times New Roman", 20);
    long numbers = b.add_list({ListLevel{0, 1, "1."}});
    Page& page = b.add_page();
    RunStyle label;
    label.font = f;
    for (const auto& [item, first] : items) {
        const std::string n = std::to_string(page.paragraphs().size() + 1) + ".";
        ParagraphStyle p;
        p.left = 36;
        p.indent = first;
        page.add_paragraph(p).set_list(numbers, 0, n + after, label).add_run(item, f, 12);
    }
}

// The labels leave the text and come back from the list tables: a reader
// numbers the items itself.
TEST_F(Writer, ListItemsAreNumberedByTheirList) {
    CofifBuilder b(testkit::host::callback);
    add_numbered_items(b, {{"first", 18}, {"second", 18}, {"third", 18}}, "");
    long error = 0;
    char** doc = b.build(&error);
    ASSERT_EQ(error, 0);
    const std::string delivered = cofif_dump_document(doc);
    ASSERT_EQ(write(doc), 0);
    EXPECT_EQ(cofif_dump_document(doc), delivered);  // the document is given back as it came
    cofif_dispose_document(doc);

    EXPECT_NE(check().find("text 'first\\rsecond\\rthird\\r'"), std::string::npos) << check();
    const std::string seen = testkit::read_file(convert("txt:Text"));
    for (const char* line : {"1. first", "2. second", "3. third"})
        EXPECT_NE(seen.find(line), std::string::npos) << line << "\n" << seen;
}

// A clause that ends in struck red text (a redline's deletion) keeps its
// number plain in Word 97's lists: the paragraph mark takes the last run's look, and readers
// lay it under the label's, so the level's look sets all that the label
// leaves off as off, and its black as black.
TEST_F(Writer, AListLabelTakesNoLookOfItsParagraphsLastRun) {
    for (uint32_t filter : {wordbin::kWord97}) {
        CofifBuilder b(testkit::host::callback);
        const int f = b.add_font("Times New Roman", 20);
        const long numbers = b.add_list({ListLevel{0, 1, "1."}});
        RunStyle label, struck;
        label.font = struck.font = f;
        struck.rgb = 0xC00000;
        struck.face = c_style::kStrikeThrough | c_style::kUnderline;
        ParagraphStyle p;
        p.left = 36;
        p.indent = 18;
        b.add_page()
            .add_paragraph(p)
            .set_list(numbers, 0, "1.", label)
            .add_run("Fees ", f, 12)
            .add_run("thirty days", struck);
        written(b, filter);
        const std::string flat = testkit::read_file(convert("fodt"));
        const size_t level = flat.find("<text:list-level-style-number text:level=\"1\" text:style-name=\"");
        ASSERT_NE(level, std::string::npos) << filter;
        const size_t name = flat.find("text:style-name=\"", level) + 17;
        const std::string style = flat.substr(name, flat.find('"', name) - name);
        const size_t props = flat.find("<style:text-properties", flat.find("style:name=\"" + style + "\""));
        ASSERT_NE(props, std::string::npos) << filter << style;
        const std::string look = flat.substr(props, flat.find("/>", props) - props);
        for (const char* off : {"fo:color=\"#000000\"", "style:text-line-through-style=\"none\"",
                                "style:text-underline-style=\"none\""})
            EXPECT_NE(look.find(off), std::string::npos) << filter << " " << off << "\n" << look;
    }
}

// A list item's own indents stand over its level's, even a first line of
// none: where the first item hangs its label and the next is set flush at
// the text's edge (the two on either side of a page's break), the next
// keeps its label at that edge.
TEST_F(Writer, ListItemsKeepTheirOwnIndentsOverTheLevels) {
    CofifBuilder b(testkit::host::callback);
    add_numbered_items(b, {{"one", 18}, {"two", 36}}, "\t");
    long error = 0;
    char** doc = b.build(&error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(write(doc), 0);
    cofif_dispose_document(doc);
    const std::string boxes = word_boxes();
    auto x_of = [&](const std::string& word) {
        const size_t at = boxes.find(">" + word + "<");
        return at == std::string::npos ? -1.0 : std::stod(boxes.substr(boxes.rfind("xMin=\"", at) + 6));
    };
    // The first item's text stands at the left indent, its label 18 points
    // out; the second item's label stands at that indent.
    ASSERT_GT(x_of("1."), 0) << boxes;
    EXPECT_NEAR(x_of("one") - x_of("1."), 18, 1) << boxes;
    EXPECT_NEAR(x_of("2."), x_of("one"), 1) << boxes;
}

// A true symbol font keeps its codes under the symbol character set; the
// office suite's own symbol font holds its bullet at its Unicode place, and
// a reader draws the label's bullet from it.
TEST_F(Writer, OnlyTrueSymbolFontsTakeTheSymbolCharacterSet) {
    struct Case {
        const char* font;
        const char* bullet;  // Mac Roman, or the symbol font's own code
        uint8_t charset;
        const char* drawn;  // the label as LibreOffice's PDF reads
    };
    for (const Case& c :
         {Case{"OpenSymbol", "\xA5", 0, "\xE2\x80\xA2"}, Case{"Symbol", "\xB7", 2, nullptr}}) {
        CofifBuilder b(testkit::host::callback);
        const int text = b.add_font("Times New Roman", 20);
        RunStyle label;
        label.font = b.add_font(c.font, 21);
        const long bullets = b.add_list({ListLevel{23, 1, c.bullet}});
        b.add_page()
            .add_paragraph()
            .set_list(bullets, 0, std::string(c.bullet) + "\t", label)
            .add_run("item", text, 12);
        long error = 0;
        char** doc = b.build(&error);
        ASSERT_EQ(error, 0);
        const std::vector<wordbin::FontEntry> fonts =
            wordbin::read_fonts(testkit::host::callback, reinterpret_cast<c_cofifdata*>(*doc));
        ASSERT_EQ(fonts.size(), 2u);
        EXPECT_EQ(fonts[1].charset, c.charset) << c.font;
        ASSERT_EQ(write(doc), 0);
        cofif_dispose_document(doc);
        const std::string seen =
            testkit::run("pdftotext " + testkit::quote(convert("pdf")) + " -", true).output;
        if (c.drawn) EXPECT_EQ(seen.find(c.drawn), 0u) << c.font << seen;
    }
}

// Every paragraph has a run on the list pages; a list paragraph's entry
// tells its list, its level, how many of its level came before and (below
// the top level) how far back its level's run began. Readers still number
// the items from the list tables.
TEST_F(Writer, ListPagesKeepEachListParagraphsPlace) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    long numbers = b.add_list({ListLevel{0, 1, "1."}, ListLevel{4, 1, "a)"}});
    long bullets = b.add_list({ListLevel{}, ListLevel{}});
    Page& page = b.add_page();
    RunStyle label;
    label.font = f;
    const std::tuple<long, long, const char*, const char*> items[] = {
        {numbers, 0, "1.", "one"}, {numbers, 1, "a)", "one a"}, {numbers, 1, "b)", "one b"},
        {numbers, 0, "2.", "two"}, {bullets, 0, "\xA5", "dot"}, {bullets, 1, "\xA5", "dot dot"}};
    for (const auto& [list, level, text, item] : items) {
        ParagraphStyle p;
        p.left = 36 + 18 * static_cast<double>(level);
        p.indent = 18;
        page.add_paragraph(p).set_list(list, level, std::string(text) + "\t", label).add_run(item, f, 12);
    }
    page.add_paragraph().add_run("plain", f, 12);
    const std::string seen = written(b);
    // The text starts at 900; the entries as codes and values: 7 the level,
    // 8 the list, 9 present, 10 the count before, 11 the distance back.
    EXPECT_NE(seen.find("lvc pages 1 of 1 runs [(900, '050801000901'), (908, '0c070108010009010bfcffffff'), "
                        "(920, '11070108010009010a010000000bf6ffffff'), (932, '0a08010009010a01000000'), "
                        "(940, '050802000901'), (948, '0c070108020009010bfcffffff'), (964, '-')]"),
              std::string::npos)
        << seen;
    const std::string converted = testkit::read_file(convert("txt:Text"));
    for (const char* line : {"1. one", "a) one a", "b) one b", "2. two", "dot dot", "plain"})
        EXPECT_NE(converted.find(line), std::string::npos) << line << "\n" << converted;
    for (const char* reader : {"antiword", "catdoc"}) {
        const std::string text =
            testkit::run(std::string(reader) + " " + testkit::quote(path()), true).output;
        EXPECT_NE(text.find("one b"), std::string::npos) << reader << "\n" << text;
    }
}

// Word 6 keeps no list pages; a Word 97 document without lists has a run
// without entry for each paragraph.
TEST_F(Writer, ListPagesAreWord97sAndEmptyWithoutLists) {
    for (const uint32_t filter_id : {wordbin::kWord97, wordbin::kWord6}) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        page.add_paragraph().add_run("first", f, 12);
        page.add_paragraph().add_run("second", f, 12);
        const std::string seen = written(b, filter_id);
        const bool word97 = filter_id == wordbin::kWord97;
        EXPECT_EQ(seen.find("lvc pages 1 of 1 runs [(900, '-'), (912, '-')]") != std::string::npos, word97)
            << seen;
        EXPECT_EQ(seen.find("lvc") != std::string::npos, word97) << seen;
    }
}

// Notes and headers are stories of their own, behind the main text; the
// main text keeps the notes' marks.
TEST_F(Writer, NotesAndHeadersGoToTheirStories) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Paragraph& body = b.add_page().add_paragraph().add_run("Body", f, 12);
    body.add_note(0).add_paragraph().add_run("foot text", f, 9);
    body.add_run(" and", f, 12);
    body.add_note(2).add_paragraph().add_run("end text", f, 9);
    b.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("running head", f, 9);
    b.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("running foot", f, 9);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("text 'Body\\x02 and\\x02\\r"              // main
                        "\\x02 foot text\\r\\r"                    // footnotes
                        "running head\\r\\rrunning foot\\r\\r\\r"  // headers
                        "\\x02 end text\\r\\r"                     // endnotes
                        "\\r'"),
              std::string::npos)
        << seen;
    const std::string text = testkit::run("antiword " + testkit::quote(path()), true).output;
    for (const char* words : {"Body", "foot text", "end text"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

// A note marked in a table's cell keeps its mark there; its text goes to
// the notes' story, not the body.
TEST_F(Writer, ANoteMarkedInACellGoesToTheNotesStory) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Table& t = b.add_page().add_paragraph().add_table();
    t.add_cell(100, 72, 120, 172)
        .add_paragraph()
        .add_run("Cell", f, 12)
        .add_note(0)
        .add_paragraph()
        .add_run("cell note", f, 9);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("Cell\\x02\\x07"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\\x02 cell note\\r"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("cell note"), seen.rfind("cell note")) << seen;
}

// A note opens with its number and a space, as a page sets it: without
// the space LibreOffice ran the number into the note's first word.
TEST_F(Writer, ANotesNumberStandsApartFromItsText) {
    for (uint32_t filter_id : {wordbin::kWord97, wordbin::kWord6}) {
        SCOPED_TRACE(filter_id);
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Paragraph& body = b.add_page().add_paragraph().add_run("Body", f, 12);
        body.add_note(0).add_paragraph().add_run("Topics", f, 9);
        body.add_run(" on.", f, 12);
        ASSERT_NE(written(b, filter_id), "");
        const std::string text =
            testkit::run("pdftotext " + testkit::quote(convert("pdf")) + " -", true).output;
        EXPECT_NE(text.find("\n1 Topics"), std::string::npos) << text;
    }
}

// The space after a note's number is set in the note's size: at the
// default size the number and its space made a note of other sizes taller
// (and wider) than the source's.
TEST_F(Writer, ANotesNumberTakesItsTextsSize) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Paragraph& body = b.add_page().add_paragraph().add_run("Body", f, 12);
    body.add_note(0).add_paragraph().add_run("Topics", f, 24);
    body.add_run(" on.", f, 12);
    ASSERT_NE(written(b), "");
    const std::string boxes = word_boxes();
    const size_t number = boxes.rfind(">1</word>");  // the note's, under the reference
    ASSERT_NE(number, std::string::npos) << boxes;
    double x0 = 0, y0 = 0, x1 = 0;
    std::sscanf(boxes.c_str() + boxes.rfind("<word", number), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"",
                &x0, &y0, &x1);
    // A space of 24 points is 6 points wide; one of 10 points, 2.5.
    EXPECT_GT(WordPlace(boxes, "Topics").first - x1, 4.5) << boxes;
}

// A page break that ends the body's last page starts no page in the
// notes: their first paragraph does not take it.
TEST_F(Writer, APageBreakEndingTheBodyStartsNoNote) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    Paragraph& body = b.add_page().add_paragraph().add_run("Body", f, 12);
    body.add_note(0).add_paragraph().add_run("foot text", f, 9);
    b.add_page().add_paragraph().add_run("Last page", f, 12);
    ASSERT_NE(written(b), "");
    std::ifstream in(convert("fodt"));
    const std::string fodt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(fodt.find("foot text"), std::string::npos);
    size_t breaks = 0;
    for (size_t at = fodt.find("fo:break-before=\"page\""); at != std::string::npos;
         at = fodt.find("fo:break-before=\"page\"", at + 1))
        breaks++;
    EXPECT_EQ(breaks, 1u) << fodt;
}

// Headers and footers bring the header and footer styles (15 and 16, both
// or neither); their first paragraphs take them. A document without them
// keeps the template's styles only.
TEST_F(Writer, HeadersAndFootersTakeTheirStyles) {
    const struct {
        uint32_t filter_id;
        bool header, footer;
        const char* styles;
    } cases[] = {
        {wordbin::kWord97, false, false, "styles 11\n"},
        {wordbin::kWord97, true, true, "styles 17\n"},
        {wordbin::kWord97, false, true, "styles 17\n"},
        {wordbin::kWord6, true, false, "styles 17\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.filter_id << " header " << c.header << " footer " << c.footer);
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        b.add_page().add_paragraph().add_run("Body", f, 12);
        if (c.header) b.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("running head", f, 9);
        if (c.footer) b.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("running foot", f, 9);
        const std::string seen = written(b, c.filter_id);
        EXPECT_NE(seen.find(c.styles), std::string::npos) << seen;
        if (c.filter_id != wordbin::kWord97 || (!c.header && !c.footer)) continue;
        // LibreOffice finds the styles by their built-in identities and
        // gives them to the paragraphs (it shows no Word 6 headers).
        const std::string styles =
            testkit::run("unzip -p " + testkit::quote(convert("odt")) + " styles.xml content.xml", true)
                .output;
        if (c.header)
            EXPECT_NE(styles.find("style:parent-style-name=\"Header\""), std::string::npos) << styles;
        if (c.footer)
            EXPECT_NE(styles.find("style:parent-style-name=\"Footer\""), std::string::npos) << styles;
        const std::string text = testkit::run("antiword " + testkit::quote(path()), true).output;
        EXPECT_NE(text.find("Body"), std::string::npos) << text;
    }
}

// An inline picture is a picture mark in the text whose descriptor, in
// the data stream, holds the picture; LibreOffice shows it.
TEST_F(Writer, InlinePicturesGoToTheDataStream) {
    const testkit::TempDir pictures("doc_picture");
    const std::string file = pictures.write("red.png", std::string(kRedPixel, sizeof kRedPixel - 1)).string();
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_page()
        .add_paragraph()
        .add_run("Before ", f, 12)
        .add_picture(ref, 72, 36, tvmac_fcc("PNGf"), 2)
        .add_run(" after", f, 12);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("streams ['1Table', 'Data', 'WordDocument']"), std::string::npos) << seen;
    EXPECT_NE(seen.find("text 'Before \\x01 after\\r'"), std::string::npos) << seen;
    const std::string listed = testkit::run("pdfimages -list " + testkit::quote(convert("pdf")), true).output;
    EXPECT_NE(listed.find("image"), std::string::npos) << listed;
}

// Appends a text box shape whose text is text-box area `area` (from 1),
// without line or fill, to a picture container.
// A box of a chain has its own id `link` and the ids of its neighbours;
// `wrap` is the record's wrap code (3 behind the text).
void AppendTextBox(std::vector<uint8_t>& out, int64_t area, double top, double left, double bottom,
                   double right, int64_t link = 0, int64_t next = 0, int64_t previous = 0, int16_t wrap = 0) {
    nuvik::afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kTextBox;
    h.SetEdges(top, left, bottom, right);
    std::vector<uint8_t> record(textbox_layout::kSize, 0);
    tv::store_le<uint32_t>(record.data() + textbox_layout::kLineColorOff, 0xFFFFFF);
    tv::store_le<int64_t>(record.data() + textbox_layout::kChainOff, link);
    tv::store_le<int64_t>(record.data() + textbox_layout::kNextOff, next);
    tv::store_le<int64_t>(record.data() + textbox_layout::kPreviousOff, previous);
    tv::store_le<int16_t>(record.data() + textbox_layout::kWrapOff, wrap);
    nuvik::pci_append_shape(
        out, h, {testkit::text_link(static_cast<uint64_t>(area)), {pci_layout::kTextBox, 1, record}});
}

// The picture container of one such text box.
std::string TextBoxContainer(int64_t area, double top, double left, double bottom, double right,
                             int64_t link = 0, int64_t next = 0, int64_t previous = 0) {
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    AppendTextBox(out, area, top, left, bottom, right, link, next, previous);
    return std::string(out.begin(), out.end());
}

// Placed text: each text box is a shape floating on its page whose text is
// a story of the text-box document; the box of the second page stays on
// the second page, behind a page break and a section break.
TEST_F(Writer, TextBoxesKeepTheirWordsAtTheirPlace) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_text_box().add_paragraph().add_run("first box", f, 12);
    b.add_text_box().add_paragraph().add_run("second box", f, 12);
    ObjectSpec page_break;
    page_break.code = c_object::kPageBreak;
    const ObjectSpec section_break = SectionBreak();
    Page& page = b.add_page();
    page.add_paragraph()
        .add_graphic(TextBoxContainer(1, 100, 72, 130, 300), 228, 30, 100, 72)
        .add_object(page_break);
    page.add_paragraph()
        .add_object(section_break)
        .add_graphic(TextBoxContainer(2, 600, 300, 630, 500), 200, 30, 600, 300);
    options_ = 0x8000;  // retain layout
    const std::string seen = written(b);
    // The section's mark ends the first paragraph.
    EXPECT_NE(seen.find("txbx 22 [0, 10, 21, 27]"), std::string::npos) << seen;
    EXPECT_NE(seen.find("text '\\x08\\x0c\\x08\\rfirst box\\rsecond box\\r\\r\\r'"), std::string::npos)
        << seen;
    const std::string pdf = convert("pdf");
    const std::string first = testkit::run("pdftotext -f 1 -l 1 " + testkit::quote(pdf) + " -", true).output;
    const std::string second = testkit::run("pdftotext -f 2 -l 2 " + testkit::quote(pdf) + " -", true).output;
    EXPECT_NE(first.find("first box"), std::string::npos) << first;
    EXPECT_NE(second.find("second box"), std::string::npos) << second;
}

// A header and a text box, each with annotation `head` or `boxed` on
// its run, and a main text paragraph holding the box (and `body`).
void HeaderBoxAndBody(CofifBuilder& b, int f, const AnnotationSpec& head, const AnnotationSpec& boxed,
                      const AnnotationSpec* body) {
    b.add_header_footer(1, c_area::kHeader).add_paragraph().add_annotation(head).add_run("headed", f, 9);
    b.add_text_box().add_paragraph().add_annotation(boxed).add_run("boxed", f, 12);
    Paragraph& p = b.add_page().add_paragraph().add_run("body", f, 12);
    if (body != nullptr) p.add_annotation(*body);
    p.add_graphic(TextBoxContainer(1, 300, 72, 330, 280), 208, 30, 300, 72);
}

// Pages of a word each, parted by page breaks, under a footer "Page "
// and the page number's placeholder (1); answers the footer's paragraph.
Paragraph& PagesUnderANumberedFooter(CofifBuilder& b, int f, std::initializer_list<const char*> words) {
    ObjectSpec page_break;
    page_break.code = c_object::kPageBreak;
    Page& page = b.add_page();
    size_t left = words.size();
    for (const char* w : words) {
        Paragraph& p = page.add_paragraph().add_run(w, f, 12);
        if (--left > 0) p.add_object(page_break);
    }
    ObjectSpec number;
    number.code = 1;
    return b.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("Page ", f, 9).add_object(number);
}

// A footer's page number (placeholder 1) is the page-number field, which a
// reader fills in with each page's own number.
TEST_F(Writer, FooterPageNumberIsTheField) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    PagesUnderANumberedFooter(b, f, {"first", "second"}).add_run(" of 2", f, 9);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("Page \\x13 PAGE \\x141\\x15 of 2"), std::string::npos) << seen;
    const std::string text = testkit::run("pdftotext " + testkit::quote(convert("pdf")) + " -", true).output;
    EXPECT_NE(text.find("Page 1 of 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2 of 2"), std::string::npos) << text;
}

// A footer's page count (placeholder 3) is the page-count field beside the
// page number's: a reader counts the pages the document has.
TEST_F(Writer, FooterPageCountIsTheField) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    ObjectSpec count;
    count.code = c_object::kPageCount;
    PagesUnderANumberedFooter(b, f, {"first", "second", "third"}).add_run(" of ", f, 9).add_object(count);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("Page \\x13 PAGE \\x141\\x15 of \\x13 NUMPAGES \\x14"), std::string::npos) << seen;
    const std::string text = testkit::run("pdftotext " + testkit::quote(convert("pdf")) + " -", true).output;
    for (const char* foot : {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"})
        EXPECT_NE(text.find(foot), std::string::npos) << foot << text;
}

// Links outside the main text (a header, a text box) are hyperlink fields
// of their own stories, in those stories' field tables.
TEST_F(Writer, LinksOutsideTheMainTextAreFieldsToo) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    AnnotationSpec head, boxed;
    head.kind = boxed.kind = annotation_layout::kKindLink;
    head.link = u"https://example.org/head";
    boxed.link = u"https://example.org/box";
    HeaderBoxAndBody(b, f, head, boxed, nullptr);
    options_ = 0x8000;  // retain layout
    const std::string seen = written(b);
    EXPECT_NE(seen.find("\\x13 HYPERLINK \"https://example.org/head\" \\x14headed\\x15"), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("\\x13 HYPERLINK \"https://example.org/box\" \\x14boxed\\x15"), std::string::npos)
        << seen;
    const std::string odt =
        testkit::run("unzip -p " + testkit::quote(convert("odt")) + " content.xml styles.xml", true).output;
    EXPECT_NE(odt.find("xlink:href=\"https://example.org/head"), std::string::npos) << odt;
    EXPECT_NE(odt.find("xlink:href=\"https://example.org/box"), std::string::npos) << odt;
}

// Comment marks stand in the main text only: a comment in a header is
// marked where its section begins, one in a text box beside the box's
// anchor, each keeping its text and author; one in the main text keeps its
// own place.
TEST_F(Writer, CommentsOutsideTheMainTextAreMarkedInIt) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    AnnotationSpec head, boxed, body;
    head.text = "on the head";
    head.author = u"Hedda";
    boxed.text = "on the box";
    boxed.author = u"Boris";
    body.text = "on the body";
    body.author = u"Ada";
    HeaderBoxAndBody(b, f, head, boxed, &body);
    options_ = 0x8000;  // retain layout
    const std::string seen = written(b);
    EXPECT_NE(seen.find("text '\\x05body\\x05\\x08\\x05\\r"), std::string::npos) << seen;
    for (const char* words : {"\\x05on the head\\r", "\\x05on the box\\r", "\\x05on the body\\r"})
        EXPECT_NE(seen.find(words), std::string::npos) << words << "\n" << seen;
    const std::string odt =
        testkit::run("unzip -p " + testkit::quote(convert("odt")) + " content.xml", true).output;
    for (const char* words : {"<dc:creator>Hedda</dc:creator>", "<dc:creator>Boris</dc:creator>",
                              "<dc:creator>Ada</dc:creator>", "on the head", "on the box", "on the body"})
        EXPECT_NE(odt.find(words), std::string::npos) << words << "\n" << odt;
}

// Comments in table cells stay in their cells; those in a note's text are
// marked beside its reference; a second section's header comment at the
// section's start. Each keeps its own text.
TEST_F(Writer, CommentsInCellsNotesAndLaterSectionsKeepTheirText) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    AnnotationSpec celled, noted, headed;
    celled.text = "on the cell";
    noted.text = "on the note";
    headed.text = "on the second head";
    celled.author = noted.author = headed.author = u"Ada";
    Page& page = b.add_page();
    Paragraph& body = page.add_paragraph().add_run("Body", f, 12);
    body.add_note(0).add_paragraph().add_run("foot ", f, 9).add_annotation(noted).add_run("text", f, 9);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(100, 72, 120, 200)
        .add_paragraph()
        .add_run("west ", f, 10)
        .add_annotation(celled)
        .add_run("cell", f, 10);
    t.add_cell(100, 200, 120, 300).add_paragraph().add_run("east", f, 10);
    const ObjectSpec section_break = SectionBreak(2);  // the next section starts a page
    page.add_paragraph().add_run("first", f, 12).add_object(section_break);
    page.add_paragraph().add_run("second", f, 12);
    b.add_header_footer(2, c_area::kHeader)
        .add_paragraph()
        .add_annotation(headed)
        .add_run("later head", f, 9);
    const std::string seen = written(b);
    for (const char* words : {"text 'Body\\x02\\x05\\r", "west \\x05cell\\x07", "\\x0c\\x05second",
                              "\\x05on the note\\r", "\\x05on the cell\\r", "\\x05on the second head\\r"})
        EXPECT_NE(seen.find(words), std::string::npos) << words << "\n" << seen;
    const std::string odt =
        testkit::run("unzip -p " + testkit::quote(convert("odt")) + " content.xml", true).output;
    for (const char* words : {"on the cell", "on the note", "on the second head"})
        EXPECT_NE(odt.find(words), std::string::npos) << words << "\n" << odt;
}

// A picture container opening with a group of two members at (100, 72)
// to (200, 300), the first a rectangle down to `bottom` filled with `rgb`,
// drawn with a 1-point pen or none.
std::vector<uint8_t> GroupWithRectangle(double bottom, uint32_t rgb, bool pen) {
    std::vector<nuvik::pci_property> tags{testkit::fill(rgb)};
    if (pen) tags.push_back(testkit::pen(1, 0x000000));
    return testkit::Container()
        .group(100, 72, 200, 300, 2)
        .add(nuvik::pci_kind::kRect, 100, 72, bottom, 300, tags)
        .bytes();
}

// That group filled with `rgb`, its second member a text box of text-box
// area 1 at (120, 90) to (150, 280).
std::string GroupedTextBox(uint32_t rgb) {
    std::vector<uint8_t> container = GroupWithRectangle(200, rgb, false);
    AppendTextBox(container, 1, 120, 90, 150, 280);
    return std::string(container.begin(), container.end());
}

// A drawing that holds a text box among its shapes is a group whose text
// box member shows its story; a text box and a drawing in a table cell
// float like those of the text, on the page where the cell stands.
// A page with a text box anchored behind the words of its paragraph (a
// drawing's member) and one anchored in a table's cell.
void BoxesInTextAndCell(CofifBuilder& b) {
    int f = b.add_font("Times New Roman", 20);
    b.add_text_box().add_paragraph().add_run("grouped words", f, 12);
    b.add_text_box().add_paragraph().add_run("celled words", f, 12);
    Page& page = b.add_page();
    page.add_paragraph().add_run("drawn", f, 12).add_graphic(GroupedTextBox(0xFFEE88), 228, 100, 100, 72);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(300, 72, 400, 300)
        .add_paragraph()
        .add_run("in the cell", f, 10)
        .add_graphic(TextBoxContainer(2, 320, 320, 350, 500), 180, 30, 320, 320);
    page.add_paragraph().add_run("under the table", f, 12);
}

TEST_F(Writer, TextBoxesInDrawingsAndCellsKeepTheirWords) {
    CofifBuilder b(testkit::host::callback);
    BoxesInTextAndCell(b);
    options_ = 0x8000;  // retain layout
    const std::string seen = written(b);
    EXPECT_NE(seen.find("shapes [0, 1, 202, 202]"), std::string::npos) << seen;
    EXPECT_NE(seen.find("grouped words\\rcelled words\\r"), std::string::npos) << seen;
    const std::string boxes = word_boxes();
    auto at = [&](const char* word) { return WordPlace(boxes, word); };
    // The group's box inside its rectangle; the cell's box where the page
    // has it from the cell: 248 points right of its left edge, 20 below its
    // top, wherever the cell comes to stand.
    EXPECT_NEAR(at("grouped").first, 90, 2) << boxes;
    EXPECT_NEAR(at("grouped").second, 120, 4) << boxes;
    EXPECT_NEAR(at("celled").first - at("in").first, 248, 3) << boxes;
    EXPECT_NEAR(at("celled").second - at("in").second, 20, 3) << boxes;
}

// Word 6 has no drawings: the text of a text box, alone or a drawing's
// member, stands in a frame where the page has the box, on the box's page
// behind a page break; the rest of the anchor's paragraph stays out of the
// frame.
TEST_F(Writer, Word6TextBoxesStandInFramesAtTheirPlace) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_text_box().add_paragraph().add_run("grouped words", f, 12);
    b.add_text_box().add_paragraph().add_run("first box", f, 12);
    b.add_text_box().add_paragraph().add_run("second box", f, 12);
    ObjectSpec page_break;
    page_break.code = c_object::kPageBreak;
    Page& page = b.add_page();
    page.add_paragraph().add_graphic(GroupedTextBox(0xFFEE88), 228, 100, 100, 72).add_run("drawn", f, 12);
    page.add_paragraph()
        .add_graphic(TextBoxContainer(2, 300, 300, 330, 500), 200, 30, 300, 300)
        .add_object(page_break);
    page.add_paragraph().add_graphic(TextBoxContainer(3, 500, 72, 530, 300), 228, 30, 500, 72);
    options_ = 0x8000;  // retain layout
    const std::string seen = written(b, wordbin::kWord6);
    EXPECT_NE(seen.find("text 'grouped words\\rdrawn\\rfirst box\\r\\rsecond box\\r"), std::string::npos)
        << seen;
    const std::string boxes = word_boxes();
    const std::string pdf = convert("pdf");
    const struct {
        const char* word;
        double left, top;
        int page;
    } cases[] = {
        {"grouped", 90, 120, 1}, {"first", 300, 300, 1}, {"second", 72, 500, 2}, {"drawn", 72, -1, 1}};
    for (const auto& c : cases) {
        const std::string text = testkit::run("pdftotext -f " + std::to_string(c.page) + " -l " +
                                                  std::to_string(c.page) + " " + testkit::quote(pdf) + " -",
                                              true)
                                     .output;
        EXPECT_NE(text.find(c.word), std::string::npos) << c.word << "\n" << text;
        if (c.top >= 0) ExpectWordAt(boxes, c.word, c.left, c.top, 4);
    }
}

// Word 6: a frame is a paragraph of its own, so a text box anchored behind
// the words of its paragraph stands in a frame ahead of that paragraph, and
// one anchored in a table's cell behind the table (in the cell the frame
// would stand off its row); both were left out, and their words lost.
TEST_F(Writer, Word6TextBoxesInTextAndCellsKeepTheirWords) {
    CofifBuilder b(testkit::host::callback);
    BoxesInTextAndCell(b);
    const std::string seen = written(b, wordbin::kWord6);
    EXPECT_NE(seen.find("grouped words\\rdrawn\\r"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\\x07\\rcelled words\\runder the table"), std::string::npos) << seen;
    const std::string boxes = word_boxes();
    for (const auto& [word, left, top] :
         {std::tuple{"grouped", 90.0, 120.0}, std::tuple{"celled", 320.0, 320.0}}) {
        ExpectWordAt(boxes, word, left, top, 4);
    }
}

// Two chained boxes (a text running on from one column to the next) share
// one story, which LibreOffice runs from the first box (one line high) on
// into the second; each shows its own part, where the page has it.
TEST_F(Writer, ChainedTextBoxesShareAStory) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_text_box().add_paragraph().add_run("upstream", f, 12);
    b.add_text_box().add_paragraph().add_run("downstream", f, 12);
    b.add_text_box().add_paragraph().add_run("alone", f, 12);
    b.add_page()
        .add_paragraph()
        .add_graphic(TextBoxContainer(1, 600, 72, 616, 280, 7, 8, 0), 208, 16, 600, 72)
        .add_graphic(TextBoxContainer(2, 100, 320, 130, 530, 8, 0, 7), 210, 30, 100, 320)
        .add_graphic(TextBoxContainer(3, 300, 72, 330, 280), 208, 30, 300, 72);
    options_ = 0x8000;  // retain layout
    const std::string seen = written(b);
    // Two stories: the chain's (two parts) and the lone box's.
    EXPECT_NE(seen.find("txbx 27 [0, 20, 26, 32]"), std::string::npos) << seen;
    EXPECT_NE(seen.find("upstream\\rdownstream\\ralone\\r"), std::string::npos) << seen;
    const std::string boxes = word_boxes();
    for (const auto& [word, left, top] :
         {std::tuple{"upstream", 72.0, 600.0}, std::tuple{"downstream", 320.0, 100.0},
          std::tuple{"alone", 72.0, 300.0}}) {
        ExpectWordAt(boxes, word, left, top, 12);
    }
}

// A shape turned by about a quarter is anchored by its box turned with it.
// A free form's segments: every command of its path in order, a move
// inside the path starting a new outline (a titled box's border broken
// where its title stands showed only its first stroke), until the vertices
// run out.
TEST(WordShapes, PathSegmentsFollowEveryCommand) {
    const struct {
        const char* what;
        std::vector<uint16_t> codes;
        size_t points;
        std::vector<uint16_t> want;
    } cases[] = {
        {"open line", {0, 1}, 2, {0x4000, 0xAC00, 0x0001, 0x8000}},
        {"strokes apart",
         {0, 1, 0, 1, 0, 1},
         6,
         {0x4000, 0xAC00, 0x0001, 0x4000, 0xAC00, 0x0001, 0x4000, 0xAC00, 0x0001, 0x8000}},
        {"closed triangle", {0, 1, 1, 3}, 3, {0x4000, 0xAC00, 0x0001, 0xAC00, 0x0001, 0x6001, 0x8000}},
        {"curve", {0, 2}, 4, {0x4000, 0xAD00, 0x2001, 0x8000}},
        {"a closing move past the vertices", {0, 1, 0}, 2, {0x4000, 0xAC00, 0x0001, 0x8000}},
        {"a curve short of its points ends the path", {0, 1, 2}, 3, {0x4000, 0xAC00, 0x0001, 0x8000}},
        {"no move first: one to the first vertex",
         {1, 1},
         3,
         {0x4000, 0xAC00, 0x0001, 0xAC00, 0x0001, 0x8000}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> a =
            compound::art::BuildpSegmentInfoEveryCommand(c.codes.data(), c.codes.size(), c.points);
        ASSERT_EQ(a.size(), 6 + 2 * c.want.size()) << c.what;
        EXPECT_EQ(tv::read_u16_le(a.data()), c.want.size()) << c.what;
        EXPECT_EQ(tv::read_u16_le(a.data() + 4), 2) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(tv::read_u16_le(a.data() + 6 + 2 * i), c.want[i]) << c.what << " " << i;
    }
}

TEST(WordShapes, AQuarterTurnTurnsTheAnchor) {
    struct Case {
        int32_t degrees;
        bool turned;
    };
    for (const Case c :
         {Case{0, false}, Case{30, false}, Case{45, true}, Case{90, true}, Case{134, true}, Case{135, false},
          Case{180, false}, Case{270, true}, Case{-90, true}, Case{315, false}}) {
        double top = 100, left = 50, bottom = 120, right = 150;  // 100 wide, 20 high about (100, 110)
        wordbin::turn_anchor(c.degrees, &top, &left, &bottom, &right);
        if (c.turned) {
            EXPECT_DOUBLE_EQ(left, 90) << c.degrees;
            EXPECT_DOUBLE_EQ(right, 110) << c.degrees;
            EXPECT_DOUBLE_EQ(top, 60) << c.degrees;
            EXPECT_DOUBLE_EQ(bottom, 160) << c.degrees;
        } else {
            EXPECT_DOUBLE_EQ(left, 50) << c.degrees;
            EXPECT_DOUBLE_EQ(top, 100) << c.degrees;
        }
    }
}

// Text that ends in a drawing's anchor keeps its size with a table behind
// it: its mark took the look of the anchor's placeholder, and LibreOffice
// set a form's 9-point heading before each table at the mark's 12 points.
TEST_F(Writer, TextBeforeADrawingsAnchorKeepsItsSizeBeforeATable) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Arial", 20);
    Page& page = b.add_page();
    const std::vector<uint8_t> shade = GroupWithRectangle(150, 0xDDDDDD, false);
    page.add_paragraph()
        .add_run("Heading", f, 9, 0, 0x666666)
        .add_graphic(std::string(shade.begin(), shade.end()), 228, 10, 100, 72);
    Table& t = page.add_paragraph().add_table();
    t.add_cell(200, 72, 220, 200).add_paragraph().add_run("cell", f, 9);
    t.add_cell_borders();
    ASSERT_NE(written(b), "");
    const std::string boxes = word_boxes();
    auto height = [&](const std::string& word) {
        const size_t at = boxes.find(">" + word + "<");
        const size_t box = at == std::string::npos ? at : boxes.rfind("<word", at);
        double x0 = 0, y0 = 0, x1 = 0, y1 = -100;
        if (box != std::string::npos)
            std::sscanf(boxes.c_str() + box, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0,
                        &y0, &x1, &y1);
        return y1 - y0;
    };
    EXPECT_NEAR(height("Heading"), height("cell"), 0.5) << boxes;  // both 9 points
}

// A scan's words, which the page sets invisibly for search, come in text
// boxes behind the text (wrap 3) over the page's picture: they lie under
// the picture, as in the DOCX, where LibreOffice hid a second, garbled
// copy of the page's text beneath the scan; they are still there to find.
// A box in front of the text stays over the picture.
TEST_F(Writer, TextBoxesBehindTheTextLieUnderThePicture) {
    const testkit::TempDir pictures("doc_scan");
    const std::string file = pictures.write("red.png", std::string(kRedPixel, sizeof kRedPixel - 1)).string();
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
    std::vector<uint8_t> scan;
    nuvik::pci_begin(scan);
    nuvik::afs_pci_shape_header picture{};
    picture.kind = nuvik::pci_kind::kPicture;
    picture.subtype = tvmac_fcc("PNGf");
    picture.SetEdges(72, 72, 372, 372);
    std::vector<uint8_t> place(reinterpret_cast<const uint8_t*>(&ref),
                               reinterpret_cast<const uint8_t*>(&ref) + 80);
    place.insert(place.end(), {1, 0, 0, 0});
    nuvik::pci_append_shape(scan, picture, {{nuvik::pci_tag::kPictureFile, 1, place}});
    std::vector<uint8_t> hidden, shown;
    nuvik::pci_begin(hidden);
    AppendTextBox(hidden, 1, 100, 100, 130, 300, 0, 0, 0, 3);
    nuvik::pci_begin(shown);
    AppendTextBox(shown, 2, 200, 100, 230, 300);

    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_text_box().add_paragraph().add_run("searchable", f, 12);
    b.add_text_box().add_paragraph().add_run("printed", f, 12);
    b.add_page()
        .add_paragraph()
        .add_run("body", f, 12)
        .add_graphic(std::string(scan.begin(), scan.end()), 300, 300, 72, 72)
        .add_graphic(std::string(hidden.begin(), hidden.end()), 200, 30, 100, 100)
        .add_graphic(std::string(shown.begin(), shown.end()), 200, 30, 200, 100);
    const std::string seen = written(b);
    // The box behind the text first in the drawing, under the picture.
    EXPECT_NE(seen.find("shapes [202, 75, 202]"), std::string::npos) << seen;
    const std::string flat = testkit::read_file(convert("fodt"));
    const auto frame = [&](const char* word) {
        const size_t at = flat.rfind("<draw:frame", flat.find(word));
        return at == std::string::npos ? std::string() : flat.substr(at, flat.find('>', at) - at);
    };
    const auto style_of = [&](const std::string& tag) {
        const size_t name = tag.find("draw:style-name=\"");
        if (name == std::string::npos) return std::string();
        const std::string id = tag.substr(name + 17, tag.find('"', name + 17) - name - 17);
        const size_t at = flat.find("style:name=\"" + id + "\"");
        return at == std::string::npos ? std::string()
                                       : flat.substr(at, flat.find("</style:style>", at) - at);
    };
    const auto z_of = [](const std::string& tag) {
        const size_t at = tag.find("draw:z-index=\"");
        return at == std::string::npos ? -1 : std::stoi(tag.substr(at + 14));
    };
    const std::string hidden_box = frame("searchable"), shown_box = frame("printed");
    const size_t image = flat.find("<draw:image");
    ASSERT_NE(image, std::string::npos) << flat.substr(0, 2000);
    const size_t picture_at = flat.rfind("<draw:frame", image);
    const std::string picture_frame = flat.substr(picture_at, flat.find('>', picture_at) - picture_at);
    EXPECT_NE(style_of(hidden_box).find("run-through=\"background\""), std::string::npos) << hidden_box;
    EXPECT_LT(z_of(hidden_box), z_of(picture_frame)) << hidden_box << "\n" << picture_frame;
    EXPECT_EQ(style_of(shown_box).find("run-through=\"background\""), std::string::npos) << shown_box;
    EXPECT_GT(z_of(shown_box), z_of(picture_frame)) << shown_box << "\n" << picture_frame;
    const std::string text = testkit::run("pdftotext " + testkit::quote(convert("pdf")) + " -", true).output;
    EXPECT_NE(text.find("searchable"), std::string::npos) << text;
}

// A picture lies behind the text only when its wrap says so, as in the
// other writers: laid there always, an infobox's photo was hidden under the
// fill of the box drawn round it.
TEST_F(Writer, APictureLiesBehindTheTextOnlyWhenItsWrapSaysSo) {
    const testkit::TempDir pictures("doc_picture_layer");
    const std::string file = pictures.write("red.png", std::string(kRedPixel, sizeof kRedPixel - 1)).string();
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
    for (const bool behind : {false, true}) {
        std::vector<uint8_t> photo;
        nuvik::pci_begin(photo);
        nuvik::afs_pci_shape_header picture{};
        picture.kind = nuvik::pci_kind::kPicture;
        picture.subtype = tvmac_fcc("PNGf");
        picture.SetEdges(72, 72, 172, 172);
        std::vector<uint8_t> place(reinterpret_cast<const uint8_t*>(&ref),
                                   reinterpret_cast<const uint8_t*>(&ref) + 80);
        place.insert(place.end(), {1, 0, 0, 0});
        std::vector<nuvik::pci_property> properties = {{nuvik::pci_tag::kPictureFile, 1, place}};
        if (behind) properties.push_back({nuvik::pci_tag::kWrap, 1, {0, 0, nuvik::pci_wrap::kBehindText, 0}});
        nuvik::pci_append_shape(photo, picture, properties);
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        b.add_page()
            .add_paragraph()
            .add_run("body", f, 12)
            .add_graphic(std::string(photo.begin(), photo.end()), 100, 100, 72, 72);
        ASSERT_NE(written(b), "");
        const std::string flat = testkit::read_file(convert("fodt"));
        const size_t image = flat.find("<draw:image");
        ASSERT_NE(image, std::string::npos) << flat.substr(0, 2000);
        const size_t frame = flat.rfind("<draw:frame", image);
        const size_t name = flat.find("draw:style-name=\"", frame) + 17;
        const std::string style = flat.substr(name, flat.find('"', name) - name);
        const size_t at = flat.find("style:name=\"" + style + "\"");
        ASSERT_NE(at, std::string::npos) << style;
        EXPECT_EQ(flat.substr(at, flat.find("</style:style>", at) - at).find("run-through=\"background\"") !=
                      std::string::npos,
                  behind)
            << flat.substr(at, 600);
    }
}

// A floating drawing of a filled rectangle and a picture is a group of two
// OfficeArt shapes that LibreOffice draws itself; the picture is in the
// store, nothing is left unreleased.
TEST_F(Writer, DrawingsAreVectorShapes) {
    const testkit::TempDir pictures("doc_drawing");
    const std::string file = pictures.write("red.png", std::string(kRedPixel, sizeof kRedPixel - 1)).string();
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
    std::vector<uint8_t> container = GroupWithRectangle(150, 0x3366CC, true);
    nuvik::afs_pci_shape_header picture{};
    picture.kind = nuvik::pci_kind::kPicture;
    picture.subtype = tvmac_fcc("PNGf");
    picture.SetEdges(160, 72, 200, 112);
    std::vector<uint8_t> place(reinterpret_cast<const uint8_t*>(&ref),
                               reinterpret_cast<const uint8_t*>(&ref) + 80);
    place.insert(place.end(), {1, 0, 0, 0});
    nuvik::pci_append_shape(container, picture, {{nuvik::pci_tag::kPictureFile, 1, place}});

    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_page()
        .add_paragraph()
        .add_run("drawn", f, 12)
        .add_graphic(std::string(container.begin(), container.end()), 228, 100, 100, 72);
    const std::string seen = written(b);
    EXPECT_NE(seen.find("shapes [0, 1, 75] blips 1"), std::string::npos) << seen;
    const std::string flat = testkit::read_file(convert("fodt"));
    EXPECT_NE(flat.find("<draw:g"), std::string::npos) << flat.substr(0, 2000);
    EXPECT_NE(flat.find("<draw:frame"), std::string::npos);  // the picture
    EXPECT_NE(flat.find("#3366cc"), std::string::npos);      // the rectangle's fill
}

// A shaded cell over a drawing: LibreOffice paints the drawing over the
// cell's own ground, so the ground joins the drawing as a filled rectangle
// over its shapes, one for the row's two cells, cut to the drawing. A white
// cell, or a drawing of another page, gets none.
TEST_F(Writer, ShadedCellsAreDrawnOverTheDrawingBehindThem) {
    const struct {
        uint32_t background;
        bool next_page;
        const char* shapes;
    } cases[] = {{0x1F3A5F, false, "shapes [0, 1, 1]"},
                 {0xFFFFFF, false, "shapes [1]"},
                 {0x1F3A5F, true, "shapes [1]"}};
    for (const auto& c : cases) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        Page& page = b.add_page();
        Paragraph& p = c.next_page ? b.add_page().add_paragraph() : page.add_paragraph();
        p.add_run("drawn", f, 12)
            .add_graphic(testkit::Container()
                             .add(nuvik::pci_kind::kRect, 100, 72, 300, 300, {testkit::fill(0xF4F1E6)})
                             .str(),
                         228, 200, 100, 72);
        Table& t = page.add_paragraph().add_table();
        for (short left : {72, 200}) {
            Cell& cell = t.add_cell(120, left, 140, left + 128);
            cell.background_rgb = c.background;
            cell.add_paragraph().add_run("cell", f, 10);
        }
        const std::string seen = written(b);
        EXPECT_NE(seen.find(c.shapes), std::string::npos) << c.shapes << " " << seen;
        if (c.next_page) continue;
        const std::string flat = testkit::read_file(convert("fodt"));
        EXPECT_EQ(flat.find("draw:fill-color=\"#1f3a5f\"") != std::string::npos, c.background != 0xFFFFFF);
    }
}

// A drawing of one shape is anchored by the shape's own box, not by the
// drawing's in whole points: a rule half a point off the grid, its drawing
// a point tall, ran from corner to corner of that, a point downhill.
TEST_F(Writer, ALoneShapeIsAnchoredByItsOwnBox) {
    const std::vector<uint8_t> rule =
        testkit::Container()
            .group(100.5, 72, 100.5, 298.5, 1)
            .add(nuvik::pci_kind::kLine, 100.5, 72, 100.5, 298.5, {testkit::pen(1, 0x000000)})
            .bytes();
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_page()
        .add_paragraph()
        .add_run("ruled", f, 12)
        .add_graphic(std::string(rule.begin(), rule.end()), 227, 1, 100, 72);
    ASSERT_NE(written(b), "");
    const std::string flat = testkit::read_file(convert("fodt"));
    const size_t line = flat.find("<draw:line");
    ASSERT_NE(line, std::string::npos) << flat.substr(0, 2000);
    const std::string element = flat.substr(line, flat.find('>', line) - line);
    auto inches = [&](const char* name) {
        const size_t at = element.find(std::string(name) + "=\"");
        return at == std::string::npos ? -1.0 : std::stod(element.substr(at + std::strlen(name) + 2));
    };
    EXPECT_NEAR(inches("svg:y1"), inches("svg:y2"), 0.001) << element;
    EXPECT_NEAR((inches("svg:x2") - inches("svg:x1")) * 72, 226.5, 0.2) << element;
}

// A shape that takes most of the page and stands a hair past its edges (a
// page-filling picture's size rounded up) is anchored on the page: for it
// LibreOffice moved all that followed a continuous section break to a new
// page. A shape well past an edge, or a small one, keeps its box.
TEST_F(Writer, AShapeAHairPastThePageIsFittedToIt) {
    const struct {
        double top, left, bottom, right;  // points on a page of 600 by 400
        const char* box;
    } cases[] = {{-0.3, -0.3, 400.3, 600.3, "[0, 0, 12000, 8000]"},
                 {-9, -9, 409, 609, "[-180, -180, 12180, 8180]"},
                 {380, 580, 400.3, 600.3, "[11600, 7600, 12006, 8006]"}};
    for (const auto& c : cases) {
        CofifBuilder b(testkit::host::callback);
        int f = b.add_font("Times New Roman", 20);
        b.add_section(1, {{528, 0, 0}});
        b.add_print_info({36, 36, 36, 36, 400, 600, 1, 1});
        b.add_page()
            .add_paragraph()
            .add_run("drawn", f, 12)
            .add_graphic(
                testkit::Container()
                    .add(nuvik::pci_kind::kRect, c.top, c.left, c.bottom, c.right, {testkit::fill(0x336699)})
                    .str(),
                static_cast<short>(c.right - c.left), static_cast<short>(c.bottom - c.top),
                static_cast<short>(c.top), static_cast<short>(c.left));
        const std::string seen = written(b);
        EXPECT_NE(seen.find(std::string("anchor boxes [") + c.box + "]"), std::string::npos)
            << c.box << " " << seen;
    }
}

// Shapes of a header belong to the header drawing: a group of a filled
// rectangle and a text box, and a text box of its own, anchored in the
// header document, the boxes' texts stories of the header text-box
// document, beside a text box of the main text. LibreOffice shows the
// header's boxes at their places on every page, the rectangle's fill, and
// the main text's box.
TEST_F(Writer, HeadersKeepTheirDrawingsAndTextBoxes) {
    CofifBuilder b(testkit::host::callback);
    int f = b.add_font("Times New Roman", 20);
    b.add_text_box().add_paragraph().add_run("grouped head", f, 12);
    b.add_text_box().add_paragraph().add_run("lone head", f, 12);
    b.add_text_box().add_paragraph().add_run("body box", f, 12);
    b.add_header_footer(1, c_area::kHeader)
        .add_paragraph()
        .add_run("running head", f, 9)
        .add_graphic(GroupedTextBox(0x3366CC), 228, 100, 100, 72)
        .add_graphic(TextBoxContainer(2, 30, 300, 50, 500), 200, 20, 30, 300);
    ObjectSpec page_break;
    page_break.code = c_object::kPageBreak;
    b.add_page()
        .add_paragraph()
        .add_run("body", f, 12)
        .add_graphic(TextBoxContainer(3, 300, 72, 330, 280), 208, 30, 300, 72)
        .add_object(page_break);
    b.add_page().add_paragraph().add_run("second", f, 12);
    options_ = 0x8000;  // retain layout
    const std::string seen = written(b);
    // Header document: six separators, then "running head", two marks and
    // the guard; each text-box document: its stories and its closing mark.
    EXPECT_NE(seen.find("running head\\x08\\x08\\r\\r"), std::string::npos) << seen;
    EXPECT_NE(seen.find("txbx 10 [0, 9, "), std::string::npos) << seen;
    EXPECT_NE(seen.find("hdrtxbx 24 [0, 13, 23, "), std::string::npos) << seen;
    EXPECT_NE(seen.find("header anchors [12, 13, "), std::string::npos) << seen;
    EXPECT_NE(seen.find("['0x801', '0x804']"), std::string::npos) << seen;
    EXPECT_NE(seen.find("shapes [202] header shapes [0, 1, 202, 202] blips 0"), std::string::npos) << seen;
    EXPECT_NE(seen.find("body box\\r\\rgrouped head\\rlone head\\r"), std::string::npos) << seen;
    const std::string boxes = word_boxes();
    for (const auto& [word, left, top] :
         {std::tuple{"lone", 300.0, 30.0}, std::tuple{"grouped", 90.0, 120.0}}) {
        ExpectWordAt(boxes, word, left, top, 12);
        // On both pages.
        const std::string tag = std::string(">") + word + "</word>";
        EXPECT_NE(boxes.find(tag, boxes.find(tag) + 1), std::string::npos) << word << boxes;
    }
    EXPECT_NE(boxes.find(">body</word>"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find(">box</word>"), std::string::npos) << boxes;
    const std::string flat = testkit::read_file(convert("fodt"));
    EXPECT_NE(flat.find("#3366cc"), std::string::npos) << flat.substr(0, 2000);
}

// The piece table is its template's one piece, ending where the text
// ends; a template of any other layout gives none. Word 6 font entries
// take the 'FonT' fixed part, with each font's family and character set.
TEST(WordTemplates, PieceTableAndWord6FontEntries) {
    wordbin::Bytes clx = {2, 16, 0, 0, 0};
    clx.resize(21, 0);
    wordbin::set32(clx, 15, 900);
    const wordbin::Bytes written = wordbin::piece_table(clx, 42);
    ASSERT_EQ(written.size(), 21u);
    EXPECT_EQ(tv::read_u32_le(written.data() + 9), 42u);
    EXPECT_EQ(tv::read_u32_le(written.data() + 15), 900u);
    EXPECT_TRUE(wordbin::piece_table(wordbin::Bytes(clx.begin(), clx.end() - 1), 42).empty());
    EXPECT_TRUE(wordbin::piece_table({}, 42).empty());
    // 8-bit text: the piece's fc says so (doubled, bit 30 set).
    EXPECT_EQ(tv::read_u32_le(wordbin::piece_table(clx, 42, true).data() + 15), 0x40000000u | 1800u);

    const wordbin::Bytes fixed = {0, 6, 0x06, 0x2C, 0x01, 0xEE, 0, 0x55};  // weight 300, a spare byte
    const wordbin::Bytes table = wordbin::font_table({{u"Symbol", 2, 5, 0}}, true, {}, fixed);
    // The table's size, then the entry: its size less one, the fixed part,
    // the name.
    EXPECT_EQ(table,
              (wordbin::Bytes{16, 0, 13, 0x56, 0x2C, 0x01, 2, 0, 0x55, 'S', 'y', 'm', 'b', 'o', 'l', 0}));
}

// A sprm template's entries give their opcode with the stored operand or
// with a value of the operand's size; a template whose frame or entries
// run past its bytes, or that holds too few entries, is refused. The
// shipped templates hold the sprms the writer names.
TEST(WordTemplates, SprmTemplatesGiveTheirEntries) {
    // Two entries: 0x0835 with the operand 01, 0x6412 with F0 00 01 00.
    const wordbin::Bytes good = {0, 0,    0,    2, 0, 9, 2,    0,    13, 0,    0, 0, 5,
                                 0, 0x35, 0x08, 1, 1, 0, 0x12, 0x64, 4,  0xF0, 0, 1, 0};
    wordbin::SprmTemplate t;
    ASSERT_TRUE(t.load(good, 2));
    wordbin::Bytes out;
    t.put_stored(out, 0);
    t.put_value(out, 1, 0x12345678);
    t.put_opcode(out, 1);
    EXPECT_EQ(out, (wordbin::Bytes{0x35, 0x08, 1, 0x12, 0x64, 0x78, 0x56, 0x34, 0x12, 0x12, 0x64}));

    struct Bad {
        const char* what;
        wordbin::Bytes bytes;
        size_t needed;
    };
    wordbin::Bytes past_operand = good, past_index = good, wide = good;
    past_operand.pop_back();
    past_index[5] = 30;
    wide[6] = 3;
    const Bad bad[] = {{"too few entries", good, 3},
                       {"an operand past the end", past_operand, 2},
                       {"an index past the end", past_index, 2},
                       {"a three-byte opcode", wide, 2},
                       {"a frame cut short", wordbin::Bytes(good.begin(), good.begin() + 8), 0},
                       {"nothing", {}, 0}};
    for (const Bad& b : bad) EXPECT_FALSE(t.load(b.bytes, b.needed)) << b.what;

    const wordbin::Templates& shipped = Word97Templates();
    struct Shipped {
        const wordbin::SprmTemplate& tmpl;
        size_t entry;
        wordbin::Bytes opcode;
    };
    const Shipped sprms[] = {{shipped.paragraph, wordbin::para_entry::kTabs, {0x0D, 0xC6}},
                             {shipped.paragraph, wordbin::para_entry::kFrameWidth, {0x1A, 0x84}},
                             {shipped.character, wordbin::char_entry::kBold, {0x35, 0x08}},
                             {shipped.character, wordbin::char_entry::kScaling, {0x52, 0x48}},
                             {shipped.section, wordbin::section_entry::kBottom, {0x24, 0x90}},
                             {shipped.row, wordbin::row_entry::kBorder, {0x2F, 0xD6}}};
    for (const Shipped& s : sprms) {
        wordbin::Bytes code;
        s.tmpl.put_opcode(code, s.entry);
        EXPECT_EQ(code, s.opcode) << s.entry;
    }
    EXPECT_EQ(shipped.most_cells, 63);
    EXPECT_EQ(shipped.marks.size(), 11u);
    // The picture descriptor: a drawing follows it, at scale 1000; the
    // store entry and the drawing's patriarch are OfficeArt records.
    ASSERT_EQ(shipped.picture_head.size(), 68u);
    EXPECT_EQ(tv::read_u16_le(shipped.picture_head.data() + 6), 100u);
    EXPECT_EQ(tv::read_u16_le(shipped.picture_head.data() + 32), 1000u);
    ASSERT_EQ(shipped.picture_entry.size(), 44u);
    EXPECT_EQ(tv::read_u16_le(shipped.picture_entry.data() + 2), 0xF007u);
    ASSERT_EQ(shipped.drawing_frame.size(), 48u);
    EXPECT_EQ(tv::read_u16_le(shipped.drawing_frame.data() + 2), 0xF004u);
    EXPECT_EQ(shipped.script, 0);
    EXPECT_TRUE(shipped.unicode);

    // Word 6/95: 8-bit text, no drawings.
    wordbin::Templates word6;
    ASSERT_EQ(wordbin::load_templates(testkit::host::callback, wordbin::kWord6,
                                      static_cast<int>(ResourceFile()), &word6),
              0);
    EXPECT_FALSE(word6.unicode);
    EXPECT_TRUE(word6.picture_entry.empty());
    EXPECT_EQ(word6.picture_head.size(), 68u);
}

// A font table entry takes the character set and signature of its
// script's slot; a symbol font keeps its own set; a script without a slot
// reads the bytes from offset 10.
TEST(WordFonts, EntriesTakeTheirScriptsSignature) {
    wordbin::Bytes t = {0, 2, 0, 41, 0, 0};
    for (uint8_t slot : {1, 2}) {
        t.insert(t.end(), {0, 0, 0x16, 0x90, 0x01, static_cast<uint8_t>(slot == 1 ? 0 : 128), 0});
        for (int k = 0; k < 34; ++k) t.push_back(static_cast<uint8_t>(slot * 16 + k % 16));
    }
    const std::vector<wordbin::FontEntry> fonts = {
        {u"Gothic", 0, 2, 1}, {u"Symbol", 2, 5, 0}, {u"Times", 0, 1, 0}};
    const wordbin::Bytes table = wordbin::font_table(fonts, false, t);
    // Count, spare word, then the entries: size byte, ff, weight, set,
    // alternate index, PANOSE and signature, name.
    size_t at = 4;
    const uint8_t sets[3] = {128, 2, 0};
    for (size_t f = 0; f < fonts.size(); ++f) {
        ASSERT_LT(at + 6, table.size());
        EXPECT_EQ(table[at + 4], sets[f]) << f;
        const uint8_t first = f == 0 ? 32 : f == 1 ? 0 : 16;  // the slot's signature bytes start at +5
        EXPECT_EQ(table[at + 6], first) << f;
        at += 1 + table[at];
    }
    EXPECT_EQ(at, table.size());
}

// The FIB's slots: what the template gives and what a writer may change.
TEST(WordFib, SlotsKeepTheirWidthsAndTheTemplatesFields) {
    wordbin::Bytes t(16, 0);
    t[3] = 16;  // the slots follow the header
    t[5] = 14;  // 14 fields
    t[9] = 64;  // a 64-byte FIB
    t.resize(16 + 8 * 15, 0);
    auto slot = [&](int id, int offset, int width, uint32_t value) {
        uint8_t* s = t.data() + 16 + 8 * id;
        s[1] = static_cast<uint8_t>(offset);
        s[2] = static_cast<uint8_t>(width);
        tv::store_le<uint32_t>(s + 4, value);
    };
    slot(1, 0, 2, 0xA5EC0000);
    slot(3, 4, 2, 0x12340000);
    slot(12, 24, 4, 0);
    slot(13, 28, 4, 0);
    slot(14, 62, 4, 7);  // runs past the FIB's end: never written
    wordbin::Fib fib;
    ASSERT_EQ(fib.init(t), 0);
    EXPECT_EQ(fib.get_value(12), 64);  // the text follows the FIB
    fib.set_value(3, 1);
    fib.set_value(13, 0x01020304);
    const wordbin::Bytes image = fib.image();
    ASSERT_EQ(image.size(), 64u);
    EXPECT_EQ(image[0], 0xEC);
    EXPECT_EQ(image[1], 0xA5);
    EXPECT_EQ(image[4], 0x34);  // identifiers 1 to 4 stay the template's
    EXPECT_EQ(image[28], 0x04);
    EXPECT_EQ(image[31], 0x01);
    EXPECT_EQ(image[62], 0);
}

// Many runs fill several disk pages; the bin table names each page and its
// first fc, and every page's fcs run on from the last.
TEST(WordDiskPages, RunsSpreadOverPagesInOrder) {
    wordbin::Story story;
    for (uint32_t i = 0; i < 400; ++i) {
        story.text += u"ab\r";
        wordbin::Bytes chars{0x35, 0x08, static_cast<uint8_t>(i % 2)};
        story.chars.push_back({3 * i + 2, chars});
        story.chars.push_back({3 * i + 3, {}});
        story.paras.push_back({3 * i + 3, 0, {0x03, 0x24, static_cast<uint8_t>(i % 3)}});
    }
    // UTF-16 text, and 8-bit text of a Word 97 document.
    for (const uint32_t width : {2u, 1u}) {
        wordbin::Bytes main(1000, 0);
        const wordbin::DiskPages d = wordbin::write_disk_pages(story, 1000, false, main, nullptr, width == 1);
        EXPECT_GT(d.chp_pages, 1u);
        EXPECT_GT(d.pap_pages, 1u);
        EXPECT_EQ(main.size() % 512, 0u);
        for (const auto* table : {&d.plcf_bte_chpx, &d.plcf_bte_papx}) {
            const size_t n = (table->size() - 4) / 8;
            uint32_t fc = 1000;
            for (size_t k = 0; k < n; ++k) {
                const uint32_t first = tv::read_u32_le(table->data() + 4 * k);
                const uint32_t page = tv::read_u32_le(table->data() + 4 * (n + 1) + 4 * k);
                ASSERT_LT((page + 1) * 512, main.size() + 1);
                const uint8_t* p = main.data() + page * 512;
                const uint8_t runs = p[511];
                EXPECT_EQ(first, fc);
                EXPECT_EQ(tv::read_u32_le(p), fc);
                for (uint8_t r = 0; r < runs; ++r)
                    EXPECT_LT(tv::read_u32_le(p + 4 * r), tv::read_u32_le(p + 4 * r + 4));
                fc = tv::read_u32_le(p + 4 * runs);
            }
            EXPECT_EQ(fc, 1000u + width * story.text.size());
            EXPECT_EQ(tv::read_u32_le(table->data() + 4 * n), fc);
        }
    }
}

// The context entries of list paragraphs: a first top-level paragraph has
// no count; later ones count those before; a deeper level tells how far
// back its run began and grows that distance with each paragraph.
TEST(WordListPages, EntriesCountAndReachBack) {
    wordbin::ListContext context;
    using B = wordbin::Bytes;
    EXPECT_EQ(context.entry(1000, 3, 0), (B{5, 8, 3, 0, 9, 1}));
    EXPECT_EQ(context.entry(1010, 3, 0), (B{10, 8, 3, 0, 9, 1, 10, 1, 0, 0, 0}));
    // 20 characters (40 bytes) after the last.
    EXPECT_EQ(context.entry(1050, 3, 1), (B{12, 7, 1, 8, 3, 0, 9, 1, 11, 0xEC, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(context.entry(1060, 3, 2), (B{12, 7, 2, 8, 3, 0, 9, 1, 11, 0xFB, 0xFF, 0xFF, 0xFF}));
    // Back at level 1: level 2's span joins level 1's.
    EXPECT_EQ(context.entry(1070, 3, 1),
              (B{17, 7, 1, 8, 3, 0, 9, 1, 10, 1, 0, 0, 0, 11, 0xE2, 0xFF, 0xFF, 0xFF}));
    // Another list keeps its own counts.
    EXPECT_EQ(context.entry(1080, 4, 0), (B{5, 8, 4, 0, 9, 1}));
    EXPECT_EQ(context.entry(1090, 3, 0), (B{10, 8, 3, 0, 9, 1, 10, 2, 0, 0, 0}));
}

// A cell's diagonals are borders of the cell each way they are drawn, in
// their colour; a cell without any writes nothing.
TEST(WordCells, DiagonalsAreBordersOfTheirCell) {
    struct Case {
        uint8_t type;
        std::vector<uint8_t> masks;
    };
    for (const Case& c : {Case{0, {}}, Case{1, {0x10}}, Case{2, {0x20}}, Case{3, {0x10, 0x20}}}) {
        wordbin::CellSides plain, crossed;
        crossed.diagonal = c.type;
        crossed.diagonal_width = 1;
        crossed.diagonal_rgb = 0x123456;
        const wordbin::Bytes b =
            wordbin::cell_colour_sprms(Word97Templates().row, {0xFFFFFF, 0xFFFFFF}, {plain, crossed});
        ASSERT_EQ(b.size(), 14 * c.masks.size()) << int(c.type);
        for (size_t k = 0; k < c.masks.size(); ++k) {
            const uint8_t* sprm = b.data() + 14 * k;
            EXPECT_EQ(tv::read_u16_le(sprm), 0xD62Fu);
            EXPECT_EQ(sprm[3], 1);  // the second cell alone
            EXPECT_EQ(sprm[4], 2);
            EXPECT_EQ(sprm[5], c.masks[k]);
            EXPECT_EQ(wordbin::Bytes(sprm + 6, sprm + 9), (wordbin::Bytes{0x12, 0x34, 0x56}));
            EXPECT_EQ(sprm[10], 8);  // one point in eighths
            EXPECT_EQ(sprm[11], 1);  // a single line
        }
    }
}

// Each shading sprm reaches 22 cells: a row's later cells are shaded by the
// second (from cell 22) and the third (from cell 44), each written only when
// one of its cells has a ground. A tracker's days past the 22nd lost their
// ground, white day numbers on white.
TEST(WordCells, ShadingReachesEveryCellOfAWideRow) {
    struct Case {
        size_t cells;
        std::vector<size_t> shaded;
        // Each sprm written: opcode, its first cell and how many it reaches.
        std::vector<std::array<size_t, 3>> sprms;
    };
    for (const Case& c : {Case{31, {0, 30}, {{0xD612, 0, 22}, {0xD616, 22, 9}}},
                          Case{50, {45}, {{0xD60C, 44, 6}}}, Case{22, {21}, {{0xD612, 0, 22}}}}) {
        std::vector<uint32_t> grounds(c.cells, 0x80FFFFFF);
        for (size_t k : c.shaded) grounds[k] = 0x2F6B3A;
        const wordbin::Bytes b = wordbin::cell_colour_sprms(Word97Templates().row, grounds,
                                                            std::vector<wordbin::CellSides>(c.cells));
        size_t at = 0;
        for (const auto& [opcode, first, reach] : c.sprms) {
            ASSERT_LE(at + 3, b.size()) << c.cells;
            EXPECT_EQ(tv::read_u16_le(b.data() + at), opcode) << c.cells;
            ASSERT_EQ(b[at + 2], 10 * reach) << c.cells;
            for (size_t k = 0; k < reach; ++k) {
                const uint8_t* shd = b.data() + at + 3 + 10 * k;
                const bool shaded = std::find(c.shaded.begin(), c.shaded.end(), first + k) != c.shaded.end();
                EXPECT_EQ(wordbin::Bytes(shd + 4, shd + 8),
                          shaded ? (wordbin::Bytes{0x2F, 0x6B, 0x3A, 0}) : (wordbin::Bytes{0, 0, 0, 0xFF}))
                    << c.cells << " cell " << first + k;
            }
            at += 3 + 10 * reach;
        }
        EXPECT_EQ(at, b.size()) << c.cells;
    }
}

// A ruling line's width reaches its cell's border at the nearest eighth of
// a point, never under a quarter point: a 0.96 point rule cut down to 7/8
// left every ruled row shorter than the other writers make it, and a form of
// many rows stood points higher by its foot.
TEST(WordCells, ARulesWidthIsTheNearestEighth) {
    struct Case {
        uint8_t type, width, hundredths;
        uint32_t brc;
    };
    for (const Case& c : {Case{1, 0, 96, 0x108}, Case{1, 0, 90, 0x107}, Case{1, 1, 0, 0x108},
                          Case{1, 3, 99, 0x120}, Case{1, 0, 5, 0x102}, Case{3, 0, 97, 0x308}}) {
        const std::vector<wordbin::RuleLine> lines = {
            {10, 20, 110, 20, c.type, c.width, c.hundredths, 0x0000FF}};
        const wordbin::CellSides s = wordbin::cell_sides(lines, 20, 10, 40, 110);
        EXPECT_EQ(s.brc[0], c.brc) << int(c.width) << "." << int(c.hundredths);
        EXPECT_TRUE(s.lined[0]);
        EXPECT_EQ(s.rgb[0], 0x0000FFu);
        for (int side = 1; side < 4; ++side) EXPECT_FALSE(s.lined[side]) << side;
    }
}

// A dashed or dotted rule keeps its dashes in its cell's border: its type
// is its pen style's code, and each has a line type of its own (dots were
// drawn solid).
TEST(WordCells, DashedAndDottedRulesKeepTheirLineType) {
    const std::pair<uint8_t, uint32_t> cases[] = {{1, 1},  {3, 3},  {2, 6},  {11, 7},
                                                  {12, 8}, {13, 9}, {26, 22}};
    for (const auto& [type, brc_type] : cases) {
        const std::vector<wordbin::RuleLine> lines = {{10, 20, 110, 20, type, 1, 0, 0}};
        EXPECT_EQ(wordbin::cell_sides(lines, 20, 10, 40, 110).brc[0], 0x08 | brc_type << 8) << int(type);
    }
}

// Word 6 has no data stream: a row's properties that would not fit a
// page give up their last cells' descriptors for border sprms, then other
// properties, each sprm whole; the row's cell edges and its place in the
// table stay.
TEST(WordSixRows, PropertiesOverAPageGoWholeTheLeastNeededFirst) {
    struct Case {
        int cells;
        int extra;  // paragraph sprms of 3 bytes before the row's
        bool all_borders;
    };
    for (const Case c : {Case{10, 0, true}, Case{63, 0, false}, Case{63, 200, false}}) {
        wordbin::Bytes g{0x16, 0x24, 1, 0x17, 0x24, 1, 0x02, 0x96, 0, 0, 0x07, 0x94, 0x40, 0x01};
        for (int k = 0; k < c.extra; ++k) g.insert(g.end(), {0x03, 0x24, 1});  // justification
        wordbin::Bytes def;
        def.push_back(static_cast<uint8_t>(c.cells));
        for (int k = 0; k <= c.cells; ++k) wordbin::put16(def, 100 * k);
        for (int k = 0; k < c.cells; ++k) {
            wordbin::put32(def, 0);
            for (int side = 0; side < 4; ++side) wordbin::put32(def, 0x01000008);
        }
        wordbin::put16(g, 0xD608);
        wordbin::put16(g, static_cast<uint32_t>(def.size() + 1));
        g.insert(g.end(), def.begin(), def.end());
        const wordbin::Bytes out = wordbin::to_word6(g, wordbin::kLargestParagraphSprms);
        ASSERT_LE(out.size(), wordbin::kLargestParagraphSprms);
        // Every sprm whole: in-table, row end, gap, height, definition,
        // justification.
        bool in_table = false, row_end = false;
        size_t at = 0, descriptors = 0, edges = 0;
        std::vector<int> bordered;  // cells a border sprm reaches
        while (at < out.size()) {
            const uint8_t code = out[at];
            size_t length = 0;
            if (code == 24 || code == 25 || code == 5) {
                length = 1;
            } else if (code == 184 || code == 189) {
                length = 2;
            } else if (code == 193) {  // borders of cells [first, last)
                length = 5;
                ASSERT_LE(at + 6, out.size());
                for (int cell = out[at + 1]; cell < out[at + 2]; ++cell) bordered.push_back(cell);
            } else if (code == 190) {
                ASSERT_LE(at + 4, out.size());
                length = 2 + tv::read_u16_le(out.data() + at + 1) - 1;
                edges = out[at + 3];
                descriptors = (length - 3 - 2 * (edges + 1)) / 10;
            } else {
                FAIL() << "code " << int(code) << " at " << at;
            }
            in_table = in_table || code == 24;
            row_end = row_end || code == 25;
            at += 1 + length;
        }
        EXPECT_EQ(at, out.size());
        EXPECT_TRUE(in_table && row_end);
        EXPECT_EQ(edges, static_cast<size_t>(c.cells));
        if (c.all_borders) {
            EXPECT_EQ(descriptors, static_cast<size_t>(c.cells));
        } else {
            EXPECT_LT(descriptors, static_cast<size_t>(c.cells));
        }
        // The cells without descriptors keep their borders through border
        // sprms when there is room (alike neighbours share one).
        if (c.extra == 0)
            for (int cell = static_cast<int>(descriptors); cell < c.cells; ++cell)
                EXPECT_EQ(std::count(bordered.begin(), bordered.end(), cell), 1) << cell;
    }
    // Word 97's last resort (no data stream to take them) keeps whole sprms.
    const wordbin::Bytes g{0x16, 0x24, 1, 0x02, 0x96, 0, 0, 0x03, 0x24, 1};
    EXPECT_EQ(wordbin::whole_sprms(g, 8).size(), 7u);
    EXPECT_EQ(wordbin::whole_sprms(g, 10).size(), 10u);
}

}  // namespace
