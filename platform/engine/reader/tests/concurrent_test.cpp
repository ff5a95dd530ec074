// Several documents read at once, as the conversion server reads them: each
// read must come out as it does alone. Under the sanitizer build too (the
// unit label), since what it guards against is one read touching another's
// memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

TEST(ConcurrentReads, EightReadsOfTheBenchFileAtOnceMatchAReadAlone) {
    // 117 pages with shadings, fonts and images that every page shares:
    // the resources a shared store would hand from one read to another.
    std::string path = testkit::corpus("bench/GeoTopo-komprimiert.pdf").string();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    reader::read_request req;
    reader::document_model alone;
    ASSERT_EQ(reader::read_document(path, req, alone), 0);
    const std::string expected = reader::dump_model(alone);
    ASSERT_GT(alone.pages.size(), 100u);

    // Fewer rounds under the sanitizer, which makes each read several
    // times slower, to stay within about a minute.
#if defined(__SANITIZE_ADDRESS__)
    const int kThreads = 8, kRounds = 2;
#else
    const int kThreads = 8, kRounds = 3;
#endif
    for (int round = 0; round < kRounds; round++) {
        std::vector<long> codes(kThreads, -1);
        std::vector<std::string> dumps(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++)
            threads.emplace_back([&, t] {
                reader::document_model doc;
                codes[size_t(t)] = reader::read_document(path, req, doc);
                dumps[size_t(t)] = reader::dump_model(doc);
            });
        for (std::thread& th : threads) th.join();
        for (int t = 0; t < kThreads; t++) {
            EXPECT_EQ(codes[size_t(t)], 0) << "round " << round << ", read " << t;
            EXPECT_TRUE(dumps[size_t(t)] == expected) << "round " << round << ", read " << t << " differs";
        }
    }
}

// An 8 by 8 red picture as a JPEG 2000 file.
const unsigned char kRedJp2[] = {
    0x00, 0x00, 0x00, 0x0c, 0x6a, 0x50, 0x20, 0x20, 0x0d, 0x0a, 0x87, 0x0a, 0x00, 0x00, 0x00, 0x14, 0x66,
    0x74, 0x79, 0x70, 0x6a, 0x70, 0x32, 0x20, 0x00, 0x00, 0x00, 0x00, 0x6a, 0x70, 0x32, 0x20, 0x00, 0x00,
    0x00, 0x2d, 0x6a, 0x70, 0x32, 0x68, 0x00, 0x00, 0x00, 0x16, 0x69, 0x68, 0x64, 0x72, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x03, 0x0f, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0f, 0x63, 0x6f,
    0x6c, 0x72, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xa0, 0x6a, 0x70, 0x32, 0x63,
    0xff, 0x4f, 0xff, 0x51, 0x00, 0x2f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x0f, 0x01, 0x01, 0x0f, 0x01, 0x01, 0x0f, 0x01, 0x01,
    0xff, 0x52, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x04, 0x04, 0x00, 0x01, 0xff, 0x5c, 0x00,
    0x0d, 0x40, 0x80, 0x88, 0x88, 0x90, 0x88, 0x88, 0x90, 0x88, 0x88, 0x90, 0xff, 0x64, 0x00, 0x25, 0x00,
    0x01, 0x43, 0x72, 0x65, 0x61, 0x74, 0x65, 0x64, 0x20, 0x62, 0x79, 0x20, 0x4f, 0x70, 0x65, 0x6e, 0x4a,
    0x50, 0x45, 0x47, 0x20, 0x76, 0x65, 0x72, 0x73, 0x69, 0x6f, 0x6e, 0x20, 0x32, 0x2e, 0x35, 0x2e, 0x30,
    0xff, 0x90, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1f, 0x00, 0x01, 0xff, 0x93, 0x80, 0x80, 0xdf,
    0xf8, 0x50, 0x10, 0x01, 0x3f, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xff, 0xd9};

// A one-page PDF that shows a JPEG 2000 picture.
std::string jpx_page(const std::string& jpx) {
    std::vector<std::string> objs(6);
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objs[3] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im 5 0 R >> >> "
        "/Contents 4 0 R >>";
    objs[4] = testkit::pdf_stream("", "q 100 0 0 100 50 50 cm /Im Do Q");
    objs[5] =
        testkit::pdf_stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /Filter /JPXDecode", jpx);
    return testkit::pdf_from_objects(objs);
}

TEST(ConcurrentReads, JpegTwoThousandPicturesDecodeInReadsAtOnce) {
    // Reads take turns decoding JPEG 2000, which MuPDF does through one
    // process-wide pointer; a damaged picture gives its turn back too, or
    // every read after it would wait for ever.
    const testkit::TempDir dir("tvjpx");
    const std::string jp2(reinterpret_cast<const char*>(kRedJp2), sizeof kRedJp2);
    const std::string good = dir.write("red.pdf", jpx_page(jp2)).string();
    const std::string bad = dir.write("cut.pdf", jpx_page(jp2.substr(0, 60))).string();
    reader::read_request req;
    reader::document_model alone;
    ASSERT_EQ(reader::read_document(good, req, alone), 0);
    ASSERT_EQ(alone.pages.size(), 1u);
    ASSERT_EQ(alone.pages[0].pictures.size(), 1u);
    EXPECT_EQ(alone.pages[0].pictures[0].pixel_width, 8);
    const std::string expected = reader::dump_model(alone);

    const int kThreads = 8, kRounds = 4;
    std::vector<std::string> dumps(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; round++) {
                reader::document_model damaged, doc;
                reader::read_document(bad, req, damaged);
                if (reader::read_document(good, req, doc) == 0) dumps[size_t(t)] = reader::dump_model(doc);
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_TRUE(dumps[size_t(t)] == expected) << "read " << t << " differs";
}

}  // namespace
