// Pages read on several threads must make the document a read on one
// thread makes, byte for byte, with progress reported in page order; a
// cancel stops every thread. A unit test, so that the sanitizer build runs
// it too (it skips where the corpus is missing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

// Sets the reading threads for the test's span.
class threads_env {
  public:
    explicit threads_env(int n) {
        const char* old = std::getenv("TV_READER_THREADS");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TV_READER_THREADS", std::to_string(n).c_str(), 1);
    }
    ~threads_env() {
        if (had_)
            setenv("TV_READER_THREADS", old_.c_str(), 1);
        else
            unsetenv("TV_READER_THREADS");
    }

  private:
    bool had_ = false;
    std::string old_;
};

struct read_result {
    long rc = -1;
    std::string dump;
    std::vector<int> progress;
};

read_result read_with(const std::string& path, int threads, reader::read_request req = {}) {
    threads_env env(threads);
    read_result r;
    req.progress = [&](int page) {
        r.progress.push_back(page);
        return true;
    };
    reader::document_model doc;
    r.rc = reader::read_document(path, req, doc);
    r.dump = reader::dump_model(doc);
    return r;
}

TEST(ParallelRead, ManyThreadsMakeTheDocumentOneThreadMakes) {
    const char* const files[] = {
        "bench/GeoTopo-komprimiert.pdf",
        "samples/026-latex-multicolumn_multicolumn.pdf",
        "samples/004-pdflatex-4-pages_pdflatex-4-pages.pdf",
        "tables/eu-004.pdf",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::string path = testkit::corpus(name).string();
        if (!std::filesystem::exists(path)) continue;
        const read_result one = read_with(path, 1);
        ASSERT_EQ(one.rc, 0);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const read_result many = read_with(path, threads);
            EXPECT_EQ(many.rc, 0);
            EXPECT_TRUE(many.dump == one.dump) << "the threaded read differs";
            EXPECT_EQ(many.progress, one.progress);
        }
        // A page range reads the same way too.
        reader::read_request part;
        part.first_page = 2;
        part.last_page = 3;
        const read_result part_one = read_with(path, 1, part), part_many = read_with(path, 4, part);
        EXPECT_EQ(part_many.rc, part_one.rc);
        EXPECT_TRUE(part_many.dump == part_one.dump);
    }
}

TEST(ParallelRead, CancelStopsEveryThread) {
    std::string path = testkit::corpus("bench/GeoTopo-komprimiert.pdf").string();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    struct {
        const char* what;
        bool by_watch;  // through the cancel question, else through progress
    } cases[] = {{"cancel question", true}, {"progress answers no", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        threads_env env(8);
        reader::read_request req;
        if (c.by_watch)
            req.cancelled = [] { return true; };
        else
            req.progress = [](int page) { return page < 5; };
        reader::document_model doc;
        EXPECT_EQ(reader::read_document(path, req, doc), reader_err::kCancelled);
        EXPECT_TRUE(doc.pages.empty());
    }
}

}  // namespace
