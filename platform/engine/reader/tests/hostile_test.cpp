// Hostile input the reader must survive in bounded time and memory: a page
// that takes minutes to interpret (stopped by cancel within a second), pages
// that would take gigabytes (stopped by the document's memory limit), a page
// count of billions over one page, paths that are not files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <string>
#include <vector>

#include "hostile_pdf.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// Processor time of the whole process: a bound on work done, which a loaded
// machine running other tests beside this one does not stretch as it does wall time.
double cpu_seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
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
    double start = cpu_seconds();
    reader::document_model doc;
    std::string message;
    EXPECT_EQ(reader::read_document(path, {}, doc, &message), reader_err::kMemoryLimit);
    EXPECT_EQ(message, tv_error_message(reader_err::kMemoryLimit));
    EXPECT_LT(cpu_seconds() - start, 20.0);
}

// The reader's own arrays of a page count against the limit as MuPDF's do.
TEST(HostileInput, APageOfMillionsOfCharactersStaysWithinTheMemoryLimit) {
    MemoryLimit limit("100");
    testkit::TempDir tmp("tvhostile");
    std::string path = tmp.write("text.pdf", hostile::text_page(5)).string();
    reader::document_model doc;
    EXPECT_EQ(reader::read_document(path, {}, doc), reader_err::kMemoryLimit);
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

TEST(HostileInput, AClaimedPageCountCostsOnlyThePagesThereAre) {
    testkit::TempDir tmp("tvhostile");
    // Too many, past what an int holds (wrapped, or negative), too few.
    struct {
        const char* count;
        size_t pages;
    } cases[] = {{"9999999999", 1}, {"2147483648", 1}, {"1000000", 1}, {"1", 1}};
    for (const auto& c : cases) {
        std::string path = tmp.write("count.pdf", hostile::claimed_pages(c.count)).string();
        clock_type::time_point start = clock_type::now();
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(path, {}, doc), 0) << c.count;
        EXPECT_EQ(doc.pages.size(), c.pages) << c.count;
        EXPECT_TRUE(doc.skipped_pages.empty()) << c.count;
        EXPECT_EQ(doc.info.page_count, int(c.pages)) << c.count;
        reader::document_info info;
        std::vector<reader::font_info> fonts;
        ASSERT_EQ(reader::read_document_info(path, "", info, fonts), 0) << c.count;
        EXPECT_EQ(info.page_count, int(c.pages)) << c.count;
        EXPECT_LT(seconds_since(start), 2.0) << c.count;
    }
}

TEST(HostileInput, APageTreeThatListsItsNodesManyTimesIsWalkedOnce) {
    testkit::TempDir tmp("tvhostile");
    std::string path = tmp.write("shared.pdf", hostile::shared_subtrees()).string();
    clock_type::time_point start = clock_type::now();
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(path, {}, doc), 0);
    EXPECT_GE(doc.pages.size(), 1u);
    EXPECT_LE(doc.pages.size() + doc.skipped_pages.size(), 10u);
    EXPECT_LT(seconds_since(start), 2.0);
}

TEST(HostileInput, ADocumentWithoutPagesSaysSo) {
    testkit::TempDir tmp("tvhostile");
    std::string path = tmp.write("empty.pdf", hostile::no_pages()).string();
    reader::document_model doc;
    std::string message;
    EXPECT_EQ(reader::read_document(path, {}, doc, &message), reader_err::kNoPages);
    EXPECT_EQ(message, "the document has no pages");
}

// A read that blocks on a pipe is set free by a writer that opens and
// closes it, so that a failing test ends.
long read_with_deadline(const std::string& path, double* took) {
    clock_type::time_point start = clock_type::now();
    std::future<long> done = std::async(std::launch::async, [path] {
        reader::document_model doc;
        return reader::read_document(path, {}, doc);
    });
    if (done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    long rc = done.get();
    *took = seconds_since(start);
    return rc;
}

TEST(HostileInput, OnlyRegularFilesAreOpened) {
    testkit::TempDir tmp("tvhostile");
    std::string fifo = (tmp / "pipe.pdf").string(), folder = (tmp / "folder.pdf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct {
        std::string path;
        long code;
    } cases[] = {{fifo, reader_err::kNotAFile},
                 {folder, reader_err::kNotAFile},
                 {"/dev/zero", reader_err::kNotAFile},
                 {(tmp / "missing.pdf").string(), reader_err::kFileNotFound},
                 {(tmp / "missing" / "x.pdf").string(), reader_err::kFileNotFound}};
    for (const auto& c : cases) {
        double took = 0;
        EXPECT_EQ(read_with_deadline(c.path, &took), c.code) << c.path;
        EXPECT_LT(took, 1.0) << c.path;
    }
}

}  // namespace
