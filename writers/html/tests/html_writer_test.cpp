// The web-page writer on documents from the cofif builder: text mapping,
// the style sheet, links, tables, pages with frame set and navigation,
// pictures, positioned text boxes, annotation pop-ups, and the clean-up
// after a failure. Every page is also read by xmllint.
#include <array>
#include <cstring>
#include <regex>
#include <set>

#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "html_fixture.h"

namespace html_test {
namespace {

using cofif_build::CofifBuilder;
using cofif_build::RunStyle;

// Builds small documents in memory, writes each as a web page and compares the files made with the
// text, markup and style rules expected. A test fills a CofifBuilder, sets the fixture's options
// (utf8, kind, write_options, callback, page_background) where the defaults do not serve, and then
// calls write, whose result is 0 on success. The options have to be set before write, and the
// output can be read only after it. The checks then go through file, values, exists and listing,
// which look at one shared output folder. A second write in the same test meets the files of the
// first there, so tests that look for a missing file clear the folder in between.
class HtmlWriter : public WriterTest {};

TEST_F(HtmlWriter, TextIsEscapedBlanksKeptAndOtherCharactersReferencedOrUtf8) {
    // The same text is written in both encodings: what is a character of several bytes in UTF-8
    // has to be a numeric reference in ASCII, while the markup escapes are the same in both.
    for (bool utf8_output : {false, true}) {
        SCOPED_TRACE(utf8_output ? "UTF-8" : "ASCII");
        CofifBuilder b(tv_host_callback);
        b.add_font("Times", 20);
        b.add_font("Symbol", 8);
        auto& p = b.add_page().add_paragraph();
        // A browser folds two blanks into one, so the second of the pair has to come out as a
        // no-break space. The first stays plain, so that the line can still break there.
        p.add_run("a  b & <c> \"q\" ", 0, 12);
        p.add_run("\x8E", 0, 12);                 // Mac Roman e acute
        p.add_text(" \xE2\x82\xAC", RunStyle{});  // a Unicode replacement: the euro sign
        // Through the symbol font 0xB7 is U+2022 (8226) and 0x61, a Latin "a" in other fonts, is
        // U+03B1 (945). The "a" is written as an escape because a plain one would be read as a
        // further hex digit of \xB7.
        p.add_run("\xB7\x61", 1, 12);             // the symbol font's bullet and alpha
        utf8 = utf8_output;
        ASSERT_EQ(write(b), 0);
        const std::string page = file("out.html");
        if (utf8_output) {
            // The expected literal is split after \xA0 because a hex escape takes every hex digit
            // that follows, and the "b" is one. Quotes stay plain here: in text, unlike in an
            // attribute, they need no escape.
            EXPECT_TRUE(contains(page,
                                 "a \xC2\xA0"
                                 "b &amp; &lt;c&gt; \"q\" "))
                << page;
            EXPECT_TRUE(contains(page, "\xC3\xA9")) << page;
            EXPECT_TRUE(contains(page, "\xE2\x82\xAC")) << page;
            EXPECT_TRUE(contains(page, "\xE2\x80\xA2\xCE\xB1")) << page;
        } else {
            EXPECT_TRUE(contains(page, "a &#160;b &amp; &lt;c&gt; \"q\" ")) << page;
            EXPECT_TRUE(contains(page, "&#233;")) << page;
            EXPECT_TRUE(contains(page, "&#8364;")) << page;
            EXPECT_TRUE(contains(page, "&#8226;&#945;")) << page;
            // The loop variable has to be unsigned: where plain char is signed, a byte of 0x80 or
            // more would be negative and pass the comparison.
            for (unsigned char c : page) EXPECT_LT(c, 0x80);
        }
        check("xmllint --html --noout", "out.html");
    }
}

// A paragraph's top and bottom borders (a pull quote's rules in a column)
// are its class's, their room from the text its padding; a paragraph
// without them keeps a class of its own.
TEST_F(HtmlWriter, AParagraphsBordersGoWithItsClass) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Arial", 20);
    auto& page = b.add_page();
    cofif_build::ParagraphStyle quote;
    // Each border gives its side (1 top, 4 bottom), line width, distance from the text and colour.
    // So {1, 2, 4, 0xAA3333} becomes border-top:2pt in #AA3333 with padding-top:4pt.
    quote.borders = {{1, 2, 4, 0xAA3333}, {4, 1, 3, 0x2E5E4E}};
    page.add_paragraph(quote).add_run("You cannot keep patching it.", RunStyle{0, 12});
    page.add_paragraph().add_run("Replacement would mean closing it.", RunStyle{0, 12});
    ASSERT_EQ(write(b), 0);
    const std::string css = file("out.css");
    EXPECT_TRUE(contains(css,
                         "{text-align:left; margin-top:0pt; margin-bottom:0pt; border-top:2pt solid #AA3333; "
                         "padding-top:4pt; border-bottom:1pt solid #2E5E4E; padding-bottom:3pt}"))
        << css;
    // The closing brace is part of the match: the bordered rule begins with the same words but
    // goes on with a semicolon, so this text can come only from a rule without borders.
    EXPECT_TRUE(contains(css, "{text-align:left; margin-top:0pt; margin-bottom:0pt}")) << css;
}

TEST_F(HtmlWriter, StyleSheetHoldsOneRuleForEachFormatAndFontNamesCannotBreakIt) {
    CofifBuilder b(tv_host_callback);
    // Written as it is, the quote would end the CSS string and the brace the rule, and the rest
    // would be read as a new rule for body. Hex escapes keep them inside the name: the quote
    // becomes \22 and the braces \7D and \7B, each with a blank that ends the escape and is not
    // part of the name.
    b.add_font("Evil\"}body{x Serif", 20);
    b.add_font("Symbol", 8);  // the symbol font's id: its name is still Roman
    auto& page = b.add_page();
    cofif_build::ParagraphStyle centred;
    centred.justification = c_para::kCentre;
    centred.left = 36;
    centred.indent = 36;  // the first line's start, as a position
    page.add_paragraph(centred).add_run("one", RunStyle{0, 10.5, c_style::kBold, 0xFF0000});
    // Same paragraph and run format as "one", other text: the two have to share their classes.
    page.add_paragraph(centred).add_run("two", RunStyle{0, 10.5, c_style::kBold, 0xFF0000});
    page.add_paragraph().add_run("three", RunStyle{1, 12});
    // Letters spaced as the page set them (a comb field's text, a heading
    // set wide): the run's spacing is the class's letter spacing.
    page.add_paragraph().add_run("wide", RunStyle{1, 12, 0, 0, cofif_build::kNoBackground, 2.5f});
    ASSERT_EQ(write(b), 0);
    const std::string css = file("out.css");
    // The third rule for a run differs from that of "three" by its letter spacing alone, so
    // spacing has to count when formats are compared.
    EXPECT_TRUE(contains(css, "{font-family:sans-serif; font-size:12pt; letter-spacing:2.5pt}")) << css;
    EXPECT_TRUE(contains(css, "{text-align:center; margin-top:0pt; margin-bottom:0pt; margin-left:36pt}"))
        << css;
    EXPECT_TRUE(contains(css,
                         "{font-family:\"Evil\\22 \\7D body\\7B x Serif\", serif; color:#FF0000; "
                         "font-weight:bold; font-size:10.5pt}"))
        << css;
    // A symbol font is not named.
    EXPECT_TRUE(contains(css, "{font-family:sans-serif; font-size:12pt}")) << css;
    // Every class of the page has its rule, and equal formats share one.
    const std::string html = file("out.html");
    // The five are two paragraph classes (centred and default) and three run classes (bold red,
    // symbol font, symbol font with spacing).
    const std::vector<std::string> classes = values(html, "class");
    EXPECT_EQ(std::set<std::string>(classes.begin(), classes.end()).size(), 5u) << html;
    // The brace after the name makes the match exact, so that a class ending in 1 is not satisfied
    // by the rule of one ending in 10.
    for (const std::string& c : classes) EXPECT_TRUE(contains(css, "." + c + "{")) << c;
}

TEST_F(HtmlWriter, LinksKeepTheirTargetsEscapedAndScriptLinksAreLeftOut) {
    struct Case {
        std::u16string target;
        std::string href;  // "" when no link may be written
    };
    // Browsers skip blanks before a scheme and ignore its case, so " JavaScript:" has to be
    // refused as "javascript:" is. In the first target both the ampersand and the quotes are
    // escaped, since a bare quote would end the attribute.
    const Case cases[] = {{u"http://example.com/?a=1&b=\"2\"", "http://example.com/?a=1&amp;b=&quot;2&quot;"},
                          {u"javascript:alert(1)", ""},
                          {u" JavaScript:alert(1)", ""},
                          {u"data:text/html,x", ""},
                          {u"mailto:a@b.c", "mailto:a@b.c"}};
    for (const Case& c : cases) {
        CofifBuilder b(tv_host_callback);
        b.add_font("Times", 20);
        cofif_build::AnnotationSpec link;
        link.kind = 13;
        link.link = c.target;
        RunStyle linked;
        // The run is tied to the link by number, 1 being the one annotation of this document. The
        // run after it has no number and stays outside the link.
        linked.annot_index = 1;
        b.add_page()
            .add_paragraph()
            .add_annotation(link)
            .add_run("here", linked)
            .add_run(" after", RunStyle{});
        ASSERT_EQ(write(b), 0);
        const std::vector<std::string> hrefs = values(file("out.html"), "href");
        // The style sheet's link is the first.
        ASSERT_FALSE(hrefs.empty());
        // The style sheet accounts for one href, so a refused target leaves the count at 1 and an
        // accepted one makes it 2.
        if (c.href.empty())
            EXPECT_EQ(hrefs.size(), 1u) << file("out.html");
        else
            EXPECT_TRUE(hrefs.size() == 2 && hrefs[1] == c.href) << file("out.html");
        check("xmllint --html --noout", "out.html");
    }
}

TEST_F(HtmlWriter, TabsGoToTheirStopsAndTextAfterALastRightStopStandsAtTheRight) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    cofif_build::ParagraphStyle contents, plain, indented;
    // A tab stop is packed into one integer: the position in points in the upper 16 bits, the kind
    // of stop in the lower ones.
    contents.tabs = {(100 << 16) | c_para::kTabLeft, (400 << 16) | c_para::kTabRight};
    plain.tabs = {(100 << 16) | c_para::kTabLeft};
    indented.left = 20;
    indented.indent = 10;
    indented.tabs = {(80 << 16) | c_para::kTabLeft, (200 << 16) | c_para::kTabLeft};
    auto& page = b.add_page();
    page.add_paragraph(contents).add_run("1\tFoo\t2", 0, 12);
    page.add_paragraph(plain).add_run("a\tb", 0, 12);
    page.add_paragraph(indented).add_run("x\ty\tz\tw", 0, 12);  // the third tab has no stop
    ASSERT_EQ(write(b), 0);
    const std::string html = file("out.html");
    // The text before a left stop is put in a block as wide as the way to that stop, so "1" in
    // tab100 makes "Foo" start at 100. The text after the last, right-aligned stop goes into a
    // floating span instead, and the position 400 is not used for a width.
    EXPECT_TRUE(
        contains(html,
                 "<span class=\"tab100\"><span class=\"fstyle_1\">1</span></span><span "
                 "class=\"fstyle_1\">Foo</span><span class=\"tabright\"><span class=\"fstyle_1\">2</span>"))
        << html;
    // This paragraph's stop gives the same width as the first one's, so it uses the same class,
    // tab100.
    EXPECT_TRUE(contains(html,
                         "<span class=\"tab100\"><span class=\"fstyle_1\">a</span></span><span "
                         "class=\"fstyle_1\">b</span>"))
        << html;
    // Stops count from the first line's start: 80 - 30, then 200 - 80.
    EXPECT_TRUE(contains(html,
                         "<span class=\"tab50\"><span class=\"fstyle_1\">x</span></span><span "
                         "class=\"tab120\"><span class=\"fstyle_1\">y</span></span><span "
                         "class=\"fstyle_1\">z&#160;&#160;&#160;&#160;&#160;&#160;&#160;&#160;w"))
        << html;
    const std::string css = file("out.css");
    EXPECT_TRUE(contains(css, "span.tabright{float:right}"));
    // The class name carries the width, here 200 - 80 = 120. A minimum width is set, not a fixed
    // one, so text longer than the gap pushes what follows along instead of running into it.
    EXPECT_TRUE(contains(css, "span.tab120{display:inline-block; min-width:120pt}")) << css;
    check("xmllint --html --noout", "out.html");
}

TEST_F(HtmlWriter, TableCellsLieOnTheGridOfTheirEdges) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    cofif_build::ParagraphStyle indented;
    indented.left = indented.indent = 36;
    auto& table = b.add_page().add_paragraph(indented).add_table();
    // Cells are given as top, left, bottom, right. The left and right edges of all three are 72,
    // 172 and 272, which makes two columns. This cell runs from 72 to 272 and so spans both, while
    // the next two take one each.
    table.add_cell(100, 72, 120, 272).add_paragraph().add_run("wide", 0, 12);
    table.add_cell(120, 72, 140, 172).add_paragraph().add_run("left", 0, 12);
    table.add_cell(120, 172, 140, 272).add_paragraph().add_run("right & more", 0, 12);
    table.add_cell_borders();
    ASSERT_EQ(write(b), 0);
    const std::string html = file("out.html");
    // The pattern uses [\s\S] because a dot does not match a line break in this regex grammar, and
    // the cell's text may stand on a later line than its tag.
    EXPECT_TRUE(std::regex_search(html, std::regex("<td colspan=\"2\"[^>]*>[\\s\\S]*wide")));
    EXPECT_TRUE(
        std::regex_search(html, std::regex("<tr>\\s*<td[^>]*>\\s*<p[^>]*><span[^>]*>left</span></"
                                           "td>\\s*<td[^>]*>\\s*<p[^>]*><span[^>]*>right &amp; more")))
        << html;
    // Cells of a single column have to carry no colspan at all, not one of 1.
    EXPECT_EQ(values(html, "colspan").size(), 1u);
    // The table keeps its paragraph's indent.
    EXPECT_TRUE(contains(html, "<table class=\"ruled indent36\"")) << html;
    EXPECT_TRUE(contains(file("out.css"), "table.indent36{margin-left:36pt}"));
    check("xmllint --html --noout", "out.html");
}

TEST_F(HtmlWriter, PageFilesFrameSetAndNavigationNameFilesThatExist) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    for (int i = 1; i <= 3; ++i) b.add_page().add_paragraph().add_run("page " + std::to_string(i), 0, 12);
    write_options = 0x10 | 0x2 | 0x4 | 0x8;  // one file per page, frame set, navigation top and bottom
    ASSERT_EQ(write(b), 0);
    const std::vector<std::string> made = listing();
    for (const char* name : {"out_Page_1.html", "out_Page_2.html", "out_Page_3.html", "out_Master.html",
                             "out_doc.html", "out.css"})
        EXPECT_TRUE(exists(name)) << name;
    EXPECT_TRUE(contains(file("out_Page_2.html"), "page 2"));
    for (const std::string& name : made) {
        // The size test comes first because size() - 5 would wrap around for a shorter name, and
        // substr would then throw.
        if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
        const std::string page = file(name);
        for (const char* attribute : {"href", "src"})
            for (std::string target : values(page, attribute)) {
                // Only the file part is looked up: "x.html#p" becomes "x.html", a name without #
                // stays whole since find then returns npos, and a bare "#p" becomes empty and is
                // skipped, as it points into the same page.
                target = target.substr(0, target.find('#'));
                if (!target.empty()) {
                    EXPECT_TRUE(exists(target)) << name << " names " << target;
                }
            }
        const std::vector<std::string> ids = values(page, "id");
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << name;
        // The file out.html is left out of the xmllint check alone; its targets and ids have been
        // tested above like those of the other pages.
        if (name != "out.html") check("xmllint --html --noout", name);
    }
    // Page 2 links back and on.
    const std::vector<std::string> links = values(file("out_Page_2.html"), "href");
    // The middle page is the one to test, having a neighbour on both sides.
    EXPECT_TRUE(std::find(links.begin(), links.end(), "out_Page_1.html") != links.end());
    EXPECT_TRUE(std::find(links.begin(), links.end(), "out_Page_3.html") != links.end());
}

TEST_F(HtmlWriter, PicturesAreCopiedOnceAndAFailedCopyLeavesNothingBeside) {
    const testkit::TempDir sources("html_pictures");
    const FSRef picture = png_file(sources, "p.png");
    // Puts the same picture twice into one paragraph. Both writes use it, so that they differ in
    // the host callback and not in the document.
    auto build = [&](CofifBuilder& b) {
        b.add_font("Times", 20);
        auto& p = b.add_page().add_paragraph();
        p.add_run("before ", 0, 12).add_picture(picture, 30, 20, tvmac_fcc("PNGf"));
        p.add_run(" and ", 0, 12).add_picture(picture, 30, 20, tvmac_fcc("PNGf"), 2);
    };
    CofifBuilder first(tv_host_callback);
    build(first);
    ASSERT_EQ(write(first), 0);
    // The copy gets a numbered name of the writer's own, not the source's p.png. The second use
    // has to point to that copy, so no image_2 may appear.
    EXPECT_TRUE(exists("out_images/image_1.PNG"));
    EXPECT_FALSE(exists("out_images/image_2.PNG"));
    const std::vector<std::string> sources_named = values(file("out.html"), "src");
    ASSERT_EQ(sources_named.size(), 2u);
    EXPECT_EQ(sources_named[0], "out_images/image_1.PNG");
    EXPECT_EQ(sources_named[1], sources_named[0]);
    // At 96 pixels to 72 points, 30 points are 40 pixels and 20 points are 26.67, which is cut to
    // 26, not rounded.
    EXPECT_TRUE(contains(file("out.html"), "width=\"40\" height=\"26\""));  // points as pixels

    // The first write's pictures and style sheet are removed so that any found later come from the
    // failed write. Its out.html stays, which is why the last check expects that name.
    std::filesystem::remove_all(folder / "out_images");
    std::filesystem::remove(folder / "out.css");
    testkit::HostScope scope;
    // The host now answers each request to copy a file with -36, and write has to hand back that
    // same code. The refusing callback has to be in place before the second write.
    testkit::host::refuse(host_sel::kCopyFile, -36);
    callback = testkit::host::callback;
    CofifBuilder second(tv_host_callback);
    build(second);
    EXPECT_EQ(write(second), -36);
    EXPECT_EQ(listing(), std::vector<std::string>{"out.html"});
}

// A line the source ended inside the box's paragraph (a line feed) ends
// with a line break, never a control character.
TEST_F(HtmlWriter, RetainedLayoutPlacesTextBoxesByRulesOfTheStyleSheet) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    b.add_text_box().add_paragraph().add_run("boxed <text>\nnext", 0, 12);
    // The container names text box 1 and its edges (top 100, left 50, bottom 130, right 250); the
    // numbers after it give the same area as width, height, top and left.
    b.add_page().add_paragraph().add_graphic(text_box_container(1, 100, 50, 130, 250), 200, 30, 100, 50);
    // With 0x8004 the layout is kept and objects are placed by position; 0x4004, used further
    // down, lets them flow with the text.
    kind = 0x8004;
    ASSERT_EQ(write(b), 0);
    const std::string html = file("out.html"), css = file("out.css");
    EXPECT_TRUE(std::regex_search(
        html, std::regex("<div id=\"div_([0-9]+)\">\\s*<p[^>]*><span[^>]*>boxed &lt;text&gt;<br>next")))
        << html;
    // The number in the div's id is the writer's choice, so it is read from the page and then used
    // to find the matching rule in the style sheet.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex("<div id=\"div_([0-9]+)\">\\s*<p")));
    // Points become pixels by 4/3 and are cut to whole numbers: top 100 gives 133, left 50 gives
    // 66 and width 200 gives 266.
    EXPECT_TRUE(contains(css, "#div_" + m[1].str() + "{position:absolute; top:133px; left:66px; width:266px"))
        << css;
    check("xmllint --html --noout", "out.html");
}

// A container of one group holding straight paths (pairs of points) drawn
// with a 1-point red pen.
std::string rules_container(const std::vector<std::array<double, 4>>& lines) {
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    afs_pci_shape_header group{};
    group.kind = nuvik::pci_kind::kGroup;
    // The group's header is written before its children, so their number has to be known here and
    // match the shapes appended in the loop.
    group.child_count = static_cast<int64_t>(lines.size());
    nuvik::pci_append_shape(out, group, {});
    afs_pci_pen pen{};
    pen.width = nuvik::pci_pen_width(1);
    pen.colour = nuvik::pci_rgb(0xFF0000);
    for (const auto& l : lines) {
        afs_pci_shape_header h{};
        h.kind = nuvik::pci_kind::kFreeForm;
        // A line is x1, y1, x2, y2, but the edges go in as top, left, bottom, right. Minimum and
        // maximum are needed because a line may run backwards, as the frame's {172, 450, 72, 450}
        // does.
        h.SetEdges(std::min(l[1], l[3]), std::min(l[0], l[2]), std::max(l[1], l[3]), std::max(l[0], l[2]));
        std::vector<uint8_t> points(32), commands = {0, 0, 1, 0};
        // The 32 bytes are the line's four doubles of 8 bytes each, that is, two points in the
        // machine's own byte order.
        std::memcpy(points.data(), l.data(), 32);
        nuvik::pci_append_shape(
            out, h, {{0x1001, 2, points}, {0x1017, 2, commands}, {0x1002, 1, nuvik::pci_record_bytes(pen)}});
    }
    // Built from iterators, the string keeps the zero bytes of the binary data; built from a C
    // string it would end at the first one.
    return std::string(out.begin(), out.end());
}

TEST_F(HtmlWriter, RulesAndFramesAreBoxesOfTheStyleSheetNotPictures) {
    for (bool positioned : {false, true}) {
        SCOPED_TRACE(positioned ? "positioned" : "flowing");
        CofifBuilder b(tv_host_callback);
        b.add_font("Times", 20);
        auto& p = b.add_page().add_paragraph();
        // The rule runs from (72, 300) to (372, 300). Its path has no height, so the graphic's
        // height of 1 is the width of the pen.
        p.add_run("text", 0, 12).add_graphic(rules_container({{72, 300, 372, 300}}), 300, 1, 300, 72);
        // A frame of four lines.
        p.add_graphic(
            rules_container(
                {{72, 400, 172, 400}, {172, 400, 172, 450}, {172, 450, 72, 450}, {72, 450, 72, 400}}),
            100, 50, 400, 72);
        kind = positioned ? 0x8004 : 0x4004;
        ASSERT_EQ(write(b), 0);
        const std::string css = file("out.css");
        if (positioned) {
            // In pixels the rule's 300 points of top and width are 400 each, its left of 72 is 96,
            // and its height of 1.33 is cut to 1.
            EXPECT_TRUE(contains(css,
                                 "{position:absolute; top:400px; left:96px; width:400px; height:1px; "
                                 "background-color:#FF0000"))
                << css;
            EXPECT_EQ(values(file("out.html"), "id").size(), 6u);  // the page's anchor block, five rules
        } else {
            EXPECT_TRUE(contains(css,
                                 "{display:inline-block; vertical-align:middle; width:400px; height:1px; "
                                 "background-color:#FF0000"))
                << css;
        }
        // Only the flowing frame of four lines is a picture.
        EXPECT_EQ(exists("out_images/image_1.PNG"), !positioned);
        // The flowing round makes a picture and the positioned round, which comes next, has to
        // make none. Left in the folder, the first round's file would fail that check.
        std::filesystem::remove_all(folder / "out_images");
        check("xmllint --html --noout", "out.html");
    }
}

TEST_F(HtmlWriter, ATextBoxThatHoldsItselfEndsAtADepth) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    // The box's paragraph holds a graphic that names box 1 again, so following it without a limit
    // would never end.
    b.add_text_box()
        .add_paragraph()
        .add_run("inside ", 0, 12)
        .add_graphic(text_box_container(1, 10, 10, 20, 20), 10, 10, 10, 10);
    b.add_page().add_paragraph().add_graphic(text_box_container(1, 100, 50, 130, 250), 200, 30, 100, 50);
    kind = 0x8004;
    ASSERT_EQ(write(b), 0);
    const std::string html = file("out.html");
    // More than two ids show that the box is still written inside itself for some levels, fewer
    // than 40 that the nesting stops. Both bounds are loose, so the depth can change without
    // breaking the test.
    EXPECT_GT(values(html, "id").size(), 2u);
    EXPECT_LT(values(html, "id").size(), 40u);
    check("xmllint --html --noout", "out.html");
}

TEST_F(HtmlWriter, AnnotationsBecomePopUpsWithIdsOfTheirOwn) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    cofif_build::AnnotationSpec note;
    note.text = "first & note";
    auto& p = b.add_page().add_paragraph();
    p.add_run("one ", 0, 12).add_annotation(note);
    note.text = "second";
    p.add_run("two", 0, 12).add_annotation(note);
    ASSERT_EQ(write(b), 0);
    const std::string html = file("out.html");
    const std::vector<std::string> ids = values(html, "id");
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << html;
    EXPECT_TRUE(contains(html, "first &amp; note")) << html;
    // The number in the id tells the two notes apart, so the script or style that shows one does
    // not touch the other.
    EXPECT_TRUE(contains(html, "id=\"note_2\"")) << html;
    // The document has no picture of its own: this image comes with the annotations.
    EXPECT_TRUE(exists("out_images/annot.jpg"));
    EXPECT_TRUE(contains(file("out.css"), "span.note{visibility:hidden"));
    check("xmllint --html --noout", "out.html");
}

TEST_F(HtmlWriter, FormFieldsBecomeControlsWithTheirValuesButNoPassword) {
    std::vector<char**> blocks;
    const std::string container =
        form_container({{23, 100, 50, 120, 250, u"name&1", u"value <1>", 0, 0, {}, {}},
                        {28, 130, 50, 150, 250, u"pin", u"secret", 0, 0, {}, {}},
                        {22, 160, 50, 170, 60, u"agree", u"", 0, 1, {}, {}},
                        {25, 180, 50, 200, 250, u"choice", u"", 0, 0, {u"a", u"b & c"}, {1}},
                        {20, 210, 50, 230, 120, u"go", u"Send", 1, 0, {}, {}},
                        // A comb field: its letters a cell apart.
                        {23, 240, 50, 260, 250, u"code", u"AB12", 0, 0, {}, {}, 10, 14}},
                       &blocks);
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    b.add_page().add_paragraph().add_graphic(container, 200, 130, 100, 50);
    kind = 0x8004;
    // The result is kept and asserted only after the clean-up, since a failing ASSERT leaves the
    // test at once and the blocks would not be released.
    const long result = write(b);
    // The form's blocks belong to the test. They may be handles or plain pointers, which are
    // released by different calls, so each is asked which it is.
    for (char** h : blocks) {
        if (IsHandleValid(h))
            DisposeHandle(h);
        else
            DisposePtr(reinterpret_cast<Ptr>(h));
    }
    ASSERT_EQ(result, 0);
    const std::string html = file("out.html");
    EXPECT_TRUE(contains(
        html, "<input type=\"text\" name=\"name&amp;1\" class=\"control\" value=\"value &lt;1&gt;\">"))
        << html;
    // The field keeps its name and type, but the tag closes without a value attribute. The next
    // check looks for the password in the whole page, not just in this tag.
    EXPECT_TRUE(contains(html, "<input type=\"password\" name=\"pin\" class=\"control\">")) << html;
    EXPECT_FALSE(contains(html, "secret"));
    EXPECT_TRUE(contains(html, "type=\"checkbox\" name=\"agree\" class=\"control\" value=\"\" checked>"))
        << html;
    // The selection {1} counts from zero and so marks the second option.
    EXPECT_TRUE(contains(html, "<option>a</option><option selected>b &amp; c</option>")) << html;
    EXPECT_TRUE(contains(html, "<input type=\"submit\" name=\"go\" class=\"control\" value=\"Send\">"))
        << html;
    EXPECT_TRUE(contains(html, "name=\"code\" class=\"control comb1000_1400\" value=\"AB12\">")) << html;
    // The class name holds the font size and letter spacing in hundredths of a point: 10 and 14
    // give comb1000_1400. Half the spacing, 7 points, is put before the first letter, so that each
    // letter stands in the middle of its cell.
    EXPECT_TRUE(contains(file("out.css"),
                         "input.comb1000_1400{font-family:monospace; font-size:10pt; letter-spacing:14pt; "
                         "padding:0 0 0 7pt}"))
        << file("out.css");
    check("xmllint --html --noout", "out.html");
}

TEST_F(HtmlWriter, SectionsKeepTheirColumnsAndEachPageItsBackground) {
    const testkit::TempDir sources("html_background");
    const FSRef picture = png_file(sources, "p.png");
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    // Both columns give 20 points on the side where they meet. The gap is those 20 points once,
    // not their sum: 26.67 pixels, cut to 26.
    b.add_section(1, {{200, 0, 20}, {200, 20, 0}});
    for (int i = 0; i < 2; ++i) {
        auto& p = b.add_page().add_paragraph();
        p.add_picture(picture, 100, 100, tvmac_fcc("PNGf")).add_run(" text", 0, 12);
    }
    page_background = 1;
    ASSERT_EQ(write(b), 0);
    const std::string html = file("out.html"), css = file("out.css");
    EXPECT_TRUE(contains(css, "div.columns2_26{column-count:2; column-gap:26px}")) << css;
    // The pattern needs a name: the iterators below keep a pointer to it, so a temporary would be
    // gone while they still use it.
    const std::regex background("<span class=\"pagebackground\"><img ");
    const auto found =
        std::distance(std::sregex_iterator(html.begin(), html.end(), background), std::sregex_iterator());
    // Each of the two pages has to show its own background, although both use the same picture
    // file.
    EXPECT_EQ(found, 2) << html;
    EXPECT_TRUE(contains(html, "<div class=\"columns2_26\">")) << html;
    check("xmllint --html --noout", "out.html");
}

}  // namespace
}  // namespace html_test
