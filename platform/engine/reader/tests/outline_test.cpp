// The document's outline and its internal links: the outline's entries
// become the delivered contents' bookmarks, each set at the paragraph its
// destination names, and a link inside the document names the bookmark
// of the place it goes to; the word-processing package then holds
// bookmarks and hyperlinks to them, checked in its document part and by
// python-docx. The contents' records are delivered only when asked for.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "builder/cofif_builder.h"
#include "hostile_pdf.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// Three pages of 300 x 300 points. The outline: "Introduction" (page 1),
// "Results" (page 3, at its heading) with the child "Numbers" (page 3,
// lower down). Page 1 links to the top of page 2 and to the heading of
// page 3.
std::string outlined_pdf() {
    auto text = [](int size, int y, const char* s) {
        return "BT /F1 " + std::to_string(size) + " Tf 20 " + std::to_string(y) + " Td (" + s + ") Tj ET\n";
    };
    const std::string page =
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Resources<</Font<</F1 6 0 R>>>>";
    return hostile::pdf({
        "<</Type/Catalog/Pages 2 0 R/Outlines 7 0 R>>",
        "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>",
        page + "/Contents 8 0 R/Annots[12 0 R 13 0 R]>>",
        page + "/Contents 9 0 R>>",
        page + "/Contents 10 0 R>>",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        "<</Type/Outlines/First 11 0 R/Last 14 0 R/Count 3>>",
        hostile::stream("", text(14, 260, "Introduction") + text(10, 200, "See the methods") +
                                text(10, 150, "See the results")),
        hostile::stream("", text(10, 260, "Methods are described here")),
        hostile::stream("", text(10, 260, "Some words before") + text(14, 140, "Results") +
                                text(10, 100, "Numbers follow")),
        "<</Title(Introduction)/Parent 7 0 R/Next 14 0 R/Dest[3 0 R/XYZ 0 300 0]>>",
        "<</Type/Annot/Subtype/Link/Rect[18 196 110 212]/Border[0 0 0]/Dest[4 0 R/XYZ 0 300 0]>>",
        "<</Type/Annot/Subtype/Link/Rect[18 146 110 162]/Border[0 0 0]/Dest[5 0 R/XYZ 0 160 0]>>",
        "<</Title(Results)/Parent 7 0 R/Prev 11 0 R/First 15 0 R/Last 15 0 R/Count 1"
        "/Dest[5 0 R/XYZ 0 160 0]>>",
        "<</Title(Numbers)/Parent 14 0 R/Dest[5 0 R/XYZ 0 116 0]>>",
    });
}

// The word-processing package's document part.
std::string convert(const fs::path& pdf, const fs::path& docx) {
    const fs::path cli = testkit::bin_dir() / "tessivarox-cli";
    const testkit::CommandResult r =
        testkit::run(testkit::quote(cli.string()) + " " + testkit::quote(pdf.string()) + " " +
                         testkit::quote(docx.string()) + " --format docx",
                     true);
    EXPECT_EQ(r.status, 0) << r.output;
    if (access("/usr/bin/python3", X_OK) == 0) {
        const testkit::CommandResult opened =
            testkit::run("/usr/bin/python3 -c 'import sys, docx; docx.Document(sys.argv[1])' " +
                             testkit::quote(docx.string()),
                         true);
        EXPECT_EQ(opened.status, 0) << opened.output;
    }
    return testkit::run("unzip -p " + testkit::quote(docx.string()) + " word/document.xml").output;
}

// The text that follows each bookmark in its paragraph (the first 20
// characters).
std::map<std::string, std::string> bookmarks(const std::string& xml) {
    std::map<std::string, std::string> out;
    const std::regex start("<w:bookmarkStart w:id=\"[0-9]+\" w:name=\"([^\"]+)\"/>");
    for (std::sregex_iterator it(xml.begin(), xml.end(), start), end; it != end; ++it) {
        std::string text, rest = xml.substr(size_t(it->position() + it->length()));
        rest = rest.substr(0, rest.find("</w:p>"));
        const std::regex t("<w:t[^>]*>([^<]*)</w:t>");
        for (std::sregex_iterator k(rest.begin(), rest.end(), t); k != end && text.size() < 20; ++k)
            text += (*k)[1].str();
        out[(*it)[1].str()] = text.substr(0, 20);
    }
    return out;
}

// Each hyperlink to a bookmark: (its text, the bookmark's name).
std::vector<std::pair<std::string, std::string>> anchors(const std::string& xml) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::regex link("<w:hyperlink w:anchor=\"([^\"]+)\">(.*?)</w:hyperlink>");
    const std::regex t("<w:t[^>]*>([^<]*)</w:t>");
    for (std::sregex_iterator it(xml.begin(), xml.end(), link), end; it != end; ++it) {
        const std::string inner = (*it)[2].str();
        std::string text;
        for (std::sregex_iterator k(inner.begin(), inner.end(), t); k != end; ++k) text += (*k)[1].str();
        out.push_back({text, (*it)[1].str()});
    }
    return out;
}

TEST(OutlineTest, OutlineEntriesAndLinkTargetsAreRead) {
    const std::string bytes = outlined_pdf();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                           "pdf", {}, doc),
              0);
    ASSERT_EQ(doc.outline.size(), 3u);
    const struct {
        const char* title;
        int level, page;
        float y;
    } want[] = {{"Introduction", 0, 0, 0}, {"Results", 0, 2, 140}, {"Numbers", 1, 2, 184}};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(doc.outline[i].title, want[i].title);
        EXPECT_EQ(doc.outline[i].level, want[i].level) << want[i].title;
        EXPECT_EQ(doc.outline[i].page, want[i].page) << want[i].title;
        EXPECT_NEAR(doc.outline[i].y, want[i].y, 0.5) << want[i].title;
    }
    ASSERT_EQ(doc.pages[0].links.size(), 2u);
    EXPECT_EQ(doc.pages[0].links[0].target_page, 1);
    EXPECT_EQ(doc.pages[0].links[1].target_page, 2);
    EXPECT_NEAR(doc.pages[0].links[1].target_y, 140, 0.5);

    // Asked for, the entries are the delivered contents' records too, with
    // their levels and pages.
    for (bool contents : {false, true}) {
        reader::feed_options opt;
        opt.contents = contents;
        char** built = nullptr;
        ASSERT_EQ(reader::build_cofif(doc, opt, &built), 0);
        const std::string dump = cofif_dump_document(built);
        cofif_dispose_document(built);
        EXPECT_EQ(dump.find("contents entry 0 level 0 page 1: Introduction") != std::string::npos, contents);
        EXPECT_EQ(dump.find("contents entry 2 level 1 page 3: Numbers") != std::string::npos, contents);
        EXPECT_NE(dump.find("face 0x200000 rgb 000000 back 80FFFFFF mark 3"), std::string::npos) << dump;
    }
}

TEST(OutlineTest, BookmarksAndInternalLinksReachTheWordPackage) {
    const testkit::TempDir dir("outline");
    const std::string xml = convert(dir.write("outlined.pdf", outlined_pdf()), dir / "outlined.docx");
    const std::map<std::string, std::string> marks = bookmarks(xml);
    // The outline's entries, numbered in outline order, at their paragraphs;
    // the top of page 2, which only a link names, after them.
    EXPECT_EQ(marks.size(), 4u) << xml;
    EXPECT_EQ(marks.count("_R1") ? marks.at("_R1") : "", "Introduction");
    EXPECT_EQ(marks.count("_R2") ? marks.at("_R2") : "", "Results");
    EXPECT_EQ(marks.count("_R3") ? marks.at("_R3") : "", "Numbers follow");
    EXPECT_EQ(marks.count("_R4") ? marks.at("_R4").substr(0, 7) : "", "Methods");
    // The body's links go to those places.
    std::map<std::string, std::string> body;
    for (const auto& a : anchors(xml)) {
        EXPECT_TRUE(marks.count(a.second)) << "no bookmark " << a.second;
        body[a.first.substr(0, 15)] = a.second;
    }
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(body["See the methods"], "_R4");
    EXPECT_EQ(body["See the results"], "_R2");
    EXPECT_EQ(xml.find("#page="), std::string::npos);
}

// A browser's print of a reference page: a dark sidebar of short labels
// at the left, read first, the article beside it. A mark names only a
// height, and the first paragraph in reading order to reach the article's
// title there is a sidebar's label. The label stays in its box with the
// others and the bookmark goes to the title beside it. A mark on a label
// with no text of the flow at its height keeps the label in the flow.
TEST(OutlineTest, AMarkAtASidebarsLabelGoesToTheTextBesideIt) {
    auto text = [](const char* gray, int size, float x, float top, const char* s) {
        return std::string(gray) + " g BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " +
               std::to_string(792 - top) + " Td (" + s + ") Tj ET\n";
    };
    std::string side = "0.1 g 28 28 222 736 re f\n";
    const char* labels[] = {"SECRET",        "API Version: 1", "Library Version: 0.20.5",
                            "Type",          "Item",           "Constructors",
                            "new_for_path",  "Functions",      "create",
                            "create_finish", "get_label",      "get_locked",
                            "get_modified",  "get_secret",     "get_service",
                            "load_secret",   "set_label",      "set_secret",
                            "refresh",       "delete"};
    float top = 96;
    for (const char* l : labels) {
        side += text("1", 10, 57, top, l);
        top += 26;
    }
    std::string article = text("0", 14, 290, 100, "Class") + text("0", 21, 290, 130, "Secret Item");
    for (int k = 0; k < 12; k++)
        article += text("0", 11, 290, 170 + 15 * float(k), "Each item has a value which can be read");
    for (const auto& [dest, named] : {std::pair<int, const char*>{792 - 115, "Secret Item"},
                                      std::pair<int, const char*>{792 - 580, "delete"}}) {
        SCOPED_TRACE(named);
        const std::string pdf = hostile::pdf({
            "<</Type/Catalog/Pages 2 0 R/Outlines 6 0 R>>",
            "<</Type/Pages/Kids[3 0 R]/Count 1>>",
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 "
            "R>>",
            hostile::stream("", side + article),
            "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
            "<</Type/Outlines/First 7 0 R/Last 7 0 R/Count 1>>",
            "<</Title(Description)/Parent 6 0 R/Dest[3 0 R/XYZ 0 " + std::to_string(dest) + " 0]>>",
        });
        const testkit::TempDir dir("sidebar");
        const std::string xml = convert(dir.write("sidebar.pdf", pdf), dir / "sidebar.docx");
        const std::map<std::string, std::string> marks = bookmarks(xml);
        // (The text after the mark runs on into the boxes its paragraph anchors.)
        EXPECT_EQ(marks.count("_R1") ? marks.at("_R1").substr(0, std::string(named).size()) : "", named)
            << xml;
        // The label in a box, as the rest of the sidebar: its text stands
        // after a box's opening and no closing.
        const size_t at = xml.find(">API Version: 1<");
        ASSERT_NE(at, std::string::npos) << xml;
        EXPECT_LT(xml.rfind("</w:txbxContent>", at) + 1, xml.rfind("<w:txbxContent>", at) + 1) << xml;
    }
}

TEST(OutlineTest, EveryLinkOfARealOutlinedDocumentFindsItsBookmark) {
    const fs::path pdf = testkit::corpus("samples") / "006-pdflatex-outline_pdflatex-outline.pdf";
    if (!fs::exists(pdf)) GTEST_SKIP() << pdf;
    const testkit::TempDir dir("outline");
    const std::string xml = convert(pdf, dir / "outline.docx");
    const std::map<std::string, std::string> marks = bookmarks(xml);
    // Nine outline entries, each at its section's heading.
    for (int i = 0; i < 9; i++) {
        const std::string name = "_R" + std::to_string(i + 1);
        ASSERT_TRUE(marks.count(name)) << name;
        EXPECT_NE(marks.at(name).find(i % 3 == 0   ? "Foo"
                                      : i % 3 == 1 ? "Bar"
                                                   : "Baz"),
                  std::string::npos)
            << name << ": " << marks.at(name);
    }
    size_t links = 0;
    for (const auto& a : anchors(xml)) {
        EXPECT_TRUE(marks.count(a.second)) << "no bookmark " << a.second;
        links++;
    }
    EXPECT_EQ(links, 9u);  // the document's own contents page
}

}  // namespace
