// The same document delivered two ways must come out the same: fed while
// each page's model is let go as soon as it is fed, against fed from a
// model kept whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"
#include "reader/text_census.h"
#include "testkit/pdf.h"
#include "testkit/testkit.h"

namespace {

const char* const kFiles[] = {
    "samples/004-pdflatex-4-pages_pdflatex-4-pages.pdf",
    "samples/026-latex-multicolumn_multicolumn.pdf",
    "samples/011-google-doc-document_google-doc-document.pdf",
    "tables/eu-004.pdf",
    "bench/GeoTopo-komprimiert.pdf",
};

// Builds with `build` and answers the document's dump.
template <class Build>
std::string dump_built(Build build) {
    char** built = nullptr;
    EXPECT_EQ(build(&built), 0);
    if (!built) return {};
    std::string s = cofif_dump_document(built);
    cofif_dispose_document(built);
    return s;
}

TEST(ReadWays, FeedingThatLetsPagesGoMatchesFeedingTheWholeModel) {
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        std::string path = testkit::corpus(name).string();
        if (!std::filesystem::exists(path)) continue;
        reader::read_request req;
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, req, doc), 0);
        reader::feed_options opt;
        opt.pictures = false;
        const std::string whole = dump_built([&](char*** out) { return reader::build_cofif(doc, opt, out); });
        const std::string released =
            dump_built([&](char*** out) { return reader::build_cofif_releasing(doc, opt, out); });
        EXPECT_FALSE(whole.empty());
        EXPECT_TRUE(whole == released) << "the two feeds differ";
        for (const reader::page_model& p : doc.pages) EXPECT_TRUE(p.paragraphs.empty() && p.flow.empty());
    }
}

std::string text_line(int y, const std::string& s, int size = 11) {
    return "BT /F1 " + std::to_string(size) + " Tf 72 " + std::to_string(y) + " Td " + s + " ET\n";
}

// Forty pages under a running header and over a running footer, the
// first three referring by raised numbers to notes gathered on the last
// (without `notes`, the last page is a page of text like the others):
// what the steps over the whole document settle lies far apart.
std::string long_pdf(bool notes = true) {
    std::vector<std::string> objects = {"", "<</Type/Catalog/Pages 2 0 R>>", "",
                                        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
    std::string kids;
    const int pages = 40;
    for (int n = 1; n <= pages; n++) {
        std::string body = text_line(760, "(A Survey of River Valleys) Tj", 9) +
                           text_line(40, "(Printed for the county office) Tj", 9);
        for (int row = 0; row < 30; row++) {
            std::string words = "(Line " + std::to_string(row) + " of page " + std::to_string(n) +
                                " tells of fields, floods and the roads between them.) Tj";
            if (n <= 3 && row == 5) words += " /F1 7 Tf 4 Ts (" + std::to_string(n) + ") Tj 0 Ts /F1 11 Tf";
            body += text_line(700 - 20 * row, words);
        }
        if (n == pages && notes)
            body = text_line(760, "(A Survey of River Valleys) Tj", 9) +
                   text_line(40, "(Printed for the county office) Tj", 9) + text_line(700, "(Notes) Tj", 14) +
                   text_line(670, "(1 Records of the town council, 1921.) Tj") +
                   text_line(650, "(2 As told by the miller family in later years.) Tj") +
                   text_line(630, "(3 Rainfall tables of the county office.) Tj");
        objects.push_back(testkit::pdf_stream("", body));
        objects.push_back(
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
            std::to_string(objects.size() - 1) + " 0 R>>");
        kids += std::to_string(objects.size() - 1) + " 0 R ";
    }
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) + ">>";
    return testkit::pdf_from_objects(objects);
}

// Two pages of text, the second with a label turned to read down its
// margin under the text, nothing beside it, and a bookmark to the
// label's height: the bookmark passes the label over, which stands
// apart, turned.
std::string turned_label_pdf() {
    std::vector<std::string> objects = {"",
                                        "<</Type/Catalog/Pages 2 0 R/Outlines 4 0 R>>",
                                        "",
                                        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
                                        "<</Type/Outlines/First 5 0 R/Last 5 0 R/Count 1>>",
                                        ""};
    std::string kids;
    for (int n = 1; n <= 2; n++) {
        std::string body;
        if (n == 2) body = "BT /F1 9 Tf 0 -1 1 0 60 390 Tm (FIELD NOTES ON THE DELTA) Tj ET\n";
        for (int row = 0; row < 12; row++)
            body +=
                text_line(740 - 20 * row, "(Row " + std::to_string(row) + " of page " + std::to_string(n) +
                                              " tells of reeds, silt and the channels.) Tj");
        objects.push_back(testkit::pdf_stream("", body));
        objects.push_back(
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
            std::to_string(objects.size() - 1) + " 0 R>>");
        kids += std::to_string(objects.size() - 1) + " 0 R ";
    }
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count 2>>";
    objects[5] =
        "<</Title(Delta)/Parent 4 0 R/Dest[" + std::to_string(objects.size() - 1) + " 0 R/XYZ 0 442 0]>>";
    return testkit::pdf_from_objects(objects);
}

// Reading each page twice, first for a summary and then again as the feed
// asks for it, makes the document a whole read makes, on one thread and
// on several; so does reading and feeding at once a document short enough
// to be held whole.
TEST(ReadWays, ReadingAndFeedingInOnePipelineMatchesTheWholeRead) {
    const char* saved = std::getenv("TV_READER_THREADS");
    const std::string before = saved ? saved : "";
    const testkit::TempDir folder("read-ways");
    const std::string made = folder.write("long.pdf", long_pdf()).string();
    std::vector<std::string> paths = {made, folder.write("turned.pdf", turned_label_pdf()).string()};
    for (const char* name : kFiles) paths.push_back(testkit::corpus(name).string());
    for (const char* threads : {"1", "8"}) {
        setenv("TV_READER_THREADS", threads, 1);
        for (const std::string& path : paths) {
            SCOPED_TRACE(path + " on " + threads + " threads");
            if (!std::filesystem::exists(path)) continue;
            reader::read_request req;
            reader::feed_options opt;
            reader::document_model doc;
            ASSERT_EQ(reader::read_document(path, req, doc), 0);
            if (path == made) {
                // The made document holds what it is made to.
                size_t endnotes = 0;
                for (const reader::page_model& p : doc.pages)
                    for (const reader::note& n : p.notes) endnotes += n.endnote ? 1 : 0;
                EXPECT_EQ(doc.header.size(), 1u);
                EXPECT_EQ(doc.footer.size(), 1u);
                EXPECT_EQ(endnotes, 3u);
            }
            const std::string whole =
                dump_built([&](char*** out) { return reader::build_cofif_releasing(doc, opt, out); });
            EXPECT_FALSE(whole.empty());
            for (int pipeline_pages : {1, 0}) {
                reader::read_request piped_req;
                piped_req.pipeline_pages = pipeline_pages;
                reader::document_model kept;
                const std::string piped = dump_built(
                    [&](char*** out) { return reader::read_and_build(path, piped_req, opt, kept, out); });
                EXPECT_TRUE(whole == piped)
                    << "the document read from " << pipeline_pages << " pages differs";
                EXPECT_EQ(kept.fonts.size(), doc.fonts.size());
                EXPECT_EQ(kept.header.size(), doc.header.size());
                EXPECT_EQ(kept.footer.size(), doc.footer.size());
            }
        }
    }
    if (saved)
        setenv("TV_READER_THREADS", before.c_str(), 1);
    else
        unsetenv("TV_READER_THREADS");
}

// A document held whole is counted for the feed page by page while its
// later pages are still being read: the census it hands on must be the
// one the whole read gives, down to the order of every width's sum, on one
// thread and on several; the endnotes step, which moves the notes' text
// after the last page is read, has the pages counted again.
TEST(ReadWays, TheCensusCountedWhilePagesAreReadIsTheWholeReadsCensus) {
    const char* saved = std::getenv("TV_READER_THREADS");
    const std::string before = saved ? saved : "";
    const testkit::TempDir folder("read-ways");
    const std::string with_notes = folder.write("notes.pdf", long_pdf(true)).string();
    const std::string without = folder.write("plain.pdf", long_pdf(false)).string();
    std::vector<std::string> paths = {with_notes, without};
    for (const char* name : kFiles) paths.push_back(testkit::corpus(name).string());
    for (const char* threads : {"1", "4"}) {
        setenv("TV_READER_THREADS", threads, 1);
        for (const std::string& path : paths) {
            SCOPED_TRACE(path + " on " + threads + " threads");
            if (!std::filesystem::exists(path)) continue;
            size_t endnotes = 0;
            const reader::summary_feed feed = [&](reader::document_model& doc, const reader::text_census& got,
                                                  const reader::page_fill& fill) -> long {
                EXPECT_FALSE(fill) << "a held document has no second reading";
                reader::text_census whole;
                for (const reader::page_model& page : doc.pages) {
                    whole.add_page(page, doc.fonts.size());
                    for (const reader::note& n : page.notes) endnotes += n.endnote ? 1 : 0;
                }
                whole.add_heads(doc);
                EXPECT_EQ(got.fonts.size(), whole.fonts.size());
                for (size_t i = 0; i < got.fonts.size() && i < whole.fonts.size(); i++) {
                    const reader::text_census::scripts &a = got.fonts[i], &b = whole.fonts[i];
                    EXPECT_TRUE(a.total == b.total && a.european == b.european && a.kana == b.kana &&
                                a.hangul == b.hangul && a.han == b.han && a.thai == b.thai)
                        << "font " << i;
                }
                EXPECT_TRUE(got.widths == whole.widths) << "the widths differ";
                EXPECT_EQ(got.kerning.size(), whole.kerning.size());
                for (size_t i = 0; i < got.kerning.size() && i < whole.kerning.size(); i++)
                    EXPECT_TRUE(got.kerning[i].pairs == whole.kerning[i].pairs) << "font " << i;
                return 0;
            };
            reader::read_request req;
            req.pipeline_pages = 0;
            reader::document_model doc;
            ASSERT_EQ(reader::read_in_pipeline(path, req, doc, feed), 0);
            if (path == with_notes) {
                EXPECT_EQ(endnotes, 3u);
            }
            if (path == without) {
                EXPECT_EQ(endnotes, 0u);
            }
        }
    }
    if (saved)
        setenv("TV_READER_THREADS", before.c_str(), 1);
    else
        unsetenv("TV_READER_THREADS");
}

}  // namespace
