// Hostile input the reader must survive in bounded time and memory: a page
// that takes minutes to interpret (stopped by cancel within a second), pages
// that would take gigabytes (stopped by the document's memory limit).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "hostile_pdf.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// Sets the reader's memory limit for one test.
class MemoryLimit {
  public:
    explicit MemoryLimit(const char* mb) { setenv("TV_READER_MEMORY_MB", mb, 1); }
    ~MemoryLimit() { unsetenv("TV_READER_MEMORY_MB"); }
};

TEST(HostileInput, CancelStopsAReadInsideItsPageWithinASecond) {
    testkit::TempDir tmp("tvhostile");
    std::string path = tmp.write("slow.pdf", hostile::slow_page(1000)).string();  // a minute of reading
    reader::read_request req;
    clock_type::time_point start = clock_type::now();
    req.cancelled = [&] { return seconds_since(start) > 0.3; };
    reader::document_model doc;
    long rc = reader::read_document(path, req, doc);
    EXPECT_EQ(rc, reader_err::kCancelled);
    EXPECT_LT(seconds_since(start), 1.3);
    EXPECT_TRUE(doc.pages.empty());
}

TEST(HostileInput, APageThatWouldTakeGigabytesStopsAtTheMemoryLimit) {
    MemoryLimit limit("64");
    testkit::TempDir tmp("tvhostile");
    std::string path = tmp.write("fanout.pdf", hostile::form_fanout()).string();
    clock_type::time_point start = clock_type::now();
    reader::document_model doc;
    std::string message;
    EXPECT_EQ(reader::read_document(path, {}, doc, &message), reader_err::kMemoryLimit);
    EXPECT_EQ(message, reader_error_message(reader_err::kMemoryLimit));
    EXPECT_LT(seconds_since(start), 20.0);
}

TEST(HostileInput, AnImageThatWouldDecodeToGigabytesIsLeftOut) {
    MemoryLimit limit("256");
    testkit::TempDir tmp("tvhostile");
    // 40000 x 40000 RGB: 4.8 GB decoded, from a few hundred bytes.
    std::string path = tmp.write("image.pdf", hostile::image_bomb(40000, 40000)).string();
    clock_type::time_point start = clock_type::now();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    ASSERT_EQ(doc.pages.size(), 1u);
    for (const reader::picture& p : doc.pages[0].pictures) EXPECT_LT(p.bytes.size(), size_t(256) << 20);
    EXPECT_LT(seconds_since(start), 10.0);
}

}  // namespace
