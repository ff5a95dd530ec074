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
#include "testkit/pdf.h"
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

// The document read on 2 and 8 threads is the one a single thread reads.
void expect_as_one_thread_reads(const std::string& path) {
    const read_result one = read_with(path, 1);
    ASSERT_EQ(one.rc, 0);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const read_result many = read_with(path, threads);
        EXPECT_EQ(many.rc, 0);
        EXPECT_TRUE(many.dump == one.dump) << "the threaded read differs";
        EXPECT_EQ(many.progress, one.progress);
    }
}

TEST(ParallelRead, ManyThreadsMakeTheDocumentOneThreadMakes) {
    const char* const files[] = {
        "bench/GeoTopo-komprimiert.pdf",
        "samples/026-latex-multicolumn_multicolumn.pdf",
        "samples/004-pdflatex-4-pages_pdflatex-4-pages.pdf",
        "tables/eu-004.pdf",
        // A scan's hidden words, in fonts of their own on every page.
        "real/issue12963.pdf",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::string path = testkit::corpus(name).string();
        if (!std::filesystem::exists(path)) continue;
        expect_as_one_thread_reads(path);
        // A page range reads the same way too.
        reader::read_request part;
        part.first_page = 2;
        part.last_page = 3;
        const read_result part_one = read_with(path, 1, part), part_many = read_with(path, 4, part);
        EXPECT_EQ(part_many.rc, part_one.rc);
        EXPECT_TRUE(part_many.dump == part_one.dump);
    }
}

// Pages of a line of text each, but for `heavy` (from 1), which carries
// many lines, and `forms`, whose form names itself and whose content is
// an array of streams: the heavy page is read before the others on several
// threads, and a page of few lines is weighed as light however its
// resources loop.
std::string pages_pdf(int pages, int heavy, int forms) {
    std::vector<std::string> objs(3);
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int p = 1; p <= pages; p++) {
        const size_t page = objs.size();
        kids += std::to_string(page) + " 0 R ";
        std::string text = "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(p) + " of the book) Tj ET\n";
        if (p == heavy)
            for (int line = 0; line < 400; line++)
                text += "BT /F1 9 Tf 72 " + std::to_string(680 - line % 60 * 10) + " Td (Line " +
                        std::to_string(line) + " of the heavy page, set again and again) Tj ET\n";
        std::string resources = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
        std::string contents = std::to_string(page + 1) + " 0 R";
        if (p == forms) {
            resources += " /XObject << /Fm " + std::to_string(page + 2) + " 0 R >>";
            contents = "[" + contents + " " + std::to_string(page + 3) + " 0 R]";
        }
        objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources +
                       " >> /Contents " + contents + " >>");
        objs.push_back(testkit::pdf_stream("", text));
        if (p == forms) {
            objs.push_back(
                testkit::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources "
                                    "<< /XObject << /Me " +
                                        std::to_string(page + 2) + " 0 R >> >>",
                                    "0 0 m 100 100 l S"));
            objs.push_back(testkit::pdf_stream("", "q /Fm Do Q"));
        }
    }
    objs[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return testkit::pdf_from_objects(objs);
}

TEST(ParallelRead, AHeavyPageReadFirstLeavesTheDocumentAsOneThreadMakesIt) {
    const testkit::TempDir dir("tvheavy");
    struct {
        const char* what;
        int pages, heavy, forms;
    } cases[] = {{"heavy page in the middle", 12, 7, 3},
                 {"heavy last page", 9, 9, 2},
                 {"heavy first page", 6, 1, 0},
                 {"no heavy page", 10, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("pages.pdf", pages_pdf(c.pages, c.heavy, c.forms)).string();
        expect_as_one_thread_reads(path);
    }
}

// Every flow item names an item its page has: a missing one is read out
// of its vector by whatever walks the flow (the running-head pass first).
std::string dangling_flow(const reader::document_model& doc) {
    for (const reader::page_model& page : doc.pages)
        for (const reader::flow_item& f : page.flow) {
            size_t have = f.kind == reader::flow_kind::paragraph ? page.paragraphs.size()
                          : f.kind == reader::flow_kind::table   ? page.tables.size()
                          : f.kind == reader::flow_kind::picture ? page.pictures.size()
                                                                 : page.drawings.size();
            if (f.index < 0 || size_t(f.index) >= have)
                return "page " + std::to_string(page.number + 1) + " names item " + std::to_string(f.index) +
                       " of kind " + std::to_string(int(f.kind)) + " of " + std::to_string(have);
        }
    return {};
}

// Where two dumps part, with the line before for its place.
std::string first_difference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) at++;
    if (at == a.size() && at == b.size()) return {};
    size_t from = a.rfind('\n', at ? at - 1 : 0);
    from = from == std::string::npos || from < 200 ? 0 : from - 200;
    return "one thread: " + a.substr(from, at - from + 200) +
           "\n----\nmany: " + b.substr(from, at - from + 200);
}

// The conversion server reads for text only (no drawings) and under a
// memory limit whose eighth refuses some pages, which are then read again
// with the whole limit: the model stays whole and as one thread makes it,
// also where MuPDF got over a refusal or called it damage.
TEST(ParallelRead, TextOnlyAndTightLimitsKeepEveryFlowItem) {
    std::string path = testkit::corpus("bench/GeoTopo-komprimiert.pdf").string();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    struct {
        const char* what;
        const char* limit_mb;  // null: the default limit
        bool drawings;
        // Under a limit too tight for a page even whole, what MuPDF leaves
        // out depends on what its caches hold: the document may differ.
        bool same;
    } cases[] = {{"text only", nullptr, false, true},
                 {"tight limit", "32", true, true},
                 {"tight limit, text only", "32", false, true},
                 {"too tight for a page", "16", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.limit_mb) setenv("TV_READER_MEMORY_MB", c.limit_mb, 1);
        reader::read_request req;
        req.drawings = c.drawings;
        req.first_page = 50;  // pages 56 and 95 need more than an eighth of 32 MB
        req.last_page = 100;
        reader::document_model one, many;
        {
            threads_env env(1);
            ASSERT_EQ(reader::read_document(path, req, one), 0);
        }
        {
            threads_env env(8);
            ASSERT_EQ(reader::read_document(path, req, many), 0);
        }
        unsetenv("TV_READER_MEMORY_MB");
        EXPECT_EQ(dangling_flow(one), "");
        EXPECT_EQ(dangling_flow(many), "");
        if (c.same) EXPECT_EQ(first_difference(reader::dump_model(one), reader::dump_model(many)), "");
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
