// Several documents read at once, as the conversion server reads them: each
// read must come out as it does alone. Under the sanitizer build too (the
// unit label), since what it guards against is one read touching another's
// memory.
#include <gtest/gtest.h>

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

}  // namespace
