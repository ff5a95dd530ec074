// Every sample of the corpus, read by the engine's reader, reads into the
// model and releases every host block again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "mac/memory.h"
#include "officemodel/CDocument.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {
namespace fs = std::filesystem;

// Runs while the suites are being set up, before any test body, so a missing folder must not
// throw: the error_code overload then yields an empty range and an empty list. Sorting matters
// because directory order is unspecified and the position becomes part of each test's name.
std::vector<std::string> Samples() {
    std::vector<std::string> out;
    const fs::path dir = testkit::corpus("samples");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".pdf") out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

class CorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusTest, ReadsAndReleasesEverything) {
    reader::document_model model;
    reader::read_request request;
    std::string message;
    long err = reader::read_document(GetParam(), request, model, &message);
    // A file the reader rejects is skipped, not failed; the checks below hold for samples that
    // could be read.
    if (err != 0) GTEST_SKIP() << "not readable: " << err << " " << message;

    testkit::TempDir tmp("officemodel-it");
    reader::feed_options feed;
    feed.callback = tv_host_callback;
    feed.picture_folder = tmp.path().string();
    // Counted before build_cofif allocates, so the last check covers the structure itself as well
    // as anything the modes left behind.
    long before = tvmac_live_block_count();
    char** cofif = nullptr;
    ASSERT_EQ(reader::build_cofif(model, feed, &cofif), 0);

    // Word-processing, spreadsheet and binary-workbook readings.
    struct Mode {
        uint32_t options;
        unsigned char reading;
    } modes[] = {{0, 0}, {0x40000000, 0}, {0x40000000, 1}, {0x800000, 0}};
    for (const Mode& m : modes) {
        unsigned char options[236] = {};
        std::memcpy(options, &m.options, 4);
        filter_api_interface_io_rec filter{};
        filter.callback = tv_host_callback;
        filter.options = options;
        c_cofifdata data;
        // Each mode starts from its own bitwise copy, so set_data leaves the original header as it
        // was. Pointers inside the copy still refer to the shared blocks, which the next mode
        // needs intact.
        std::memcpy(static_cast<void*>(&data), *cofif, sizeof data);
        data.set_data(&filter);
        // Baseline with the structure still alive, so a leak is pinned to the mode that caused it.
        long inside = tvmac_live_block_count();
        CDocument doc;
        EXPECT_EQ(doc.ReadFromCofifToGeneralLayer(data, &filter, m.reading), 0) << std::hex << m.options;
        EXPECT_GE(doc.m_pages.GetPageCount(), 1u);
        EXPECT_EQ(doc.m_totalPages, doc.m_pages.GetPageCount());
        EXPECT_EQ(doc.MergeLinkedTextboxesContent(), 0);
        EXPECT_EQ(doc.DisposeDocument(), 0);
        EXPECT_EQ(tvmac_live_block_count(), inside) << std::hex << m.options;
    }
    cofif_dispose_document(cofif);
    EXPECT_EQ(tvmac_live_block_count(), before);
}

INSTANTIATE_TEST_SUITE_P(Samples, CorpusTest, ::testing::ValuesIn(Samples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest wants unique names of letters, digits and underscores.
                             // Two stems may agree after the cut and the replacement, so the index
                             // is appended.
                             std::string name = fs::path(info.param).stem().string().substr(0, 40);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });
}  // namespace
