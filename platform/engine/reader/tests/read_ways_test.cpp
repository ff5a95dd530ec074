// The same document delivered two ways must come out the same: fed while
// each page's model is let go as soon as it is fed, against fed from a
// model kept whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "builder/cofif_builder.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"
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

}  // namespace
