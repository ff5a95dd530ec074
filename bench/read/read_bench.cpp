// Reads each file given on the command line through the page model (and,
// with --cofif, on into the cofif document as a conversion reads and feeds;
// --retain-layout builds it with the text in text boxes; --pipeline=N reads
// documents of N pages or more twice, 0 never) and prints one line per file:
// pages, seconds, pages per second. Peak memory is measured from outside
// (see run_read_bench.sh).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "builder/cofif_builder.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"

int main(int argc, char** argv) {
    bool cofif = false, positioned = false;
    int repeat = 1;
    int pipeline = -1;  // pages from which the feed reads twice; -1 as a conversion does
    int pages_total = 0;
    double seconds_total = 0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--cofif")) {
            cofif = true;
            continue;
        }
        if (!std::strcmp(argv[i], "--retain-layout")) {
            cofif = positioned = true;
            continue;
        }
        if (!std::strncmp(argv[i], "--pipeline=", 11)) {
            pipeline = std::atoi(argv[i] + 11);
            continue;
        }
        if (!std::strncmp(argv[i], "--repeat=", 9)) {
            repeat = std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        int pages = 0;
        auto start = std::chrono::steady_clock::now();
        long rc = 0;
        for (int r = 0; r < repeat && rc == 0; r++) {
            reader::read_request req;
            req.picture_data = cofif;
            if (pipeline >= 0) req.pipeline_pages = pipeline;
            reader::document_model doc;
            if (cofif) {
                // As a conversion reads and feeds: each page's model held
                // from its reading until it is fed.
                reader::feed_options feed;
                feed.pictures = false;
                feed.positioned = positioned;
                char** built = nullptr;
                rc = reader::read_and_build(argv[i], req, feed, doc, &built);
                if (rc == 0) cofif_dispose_document(built);
            } else
                rc = reader::read_document(argv[i], req, doc);
            pages = int(doc.pages.size());
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeat;
        if (rc != 0) {
            std::printf("%s: error %ld\n", argv[i], rc);
            continue;
        }
        pages_total += pages;
        seconds_total += s;
        std::printf("%-60s %5d pages %8.4f s %8.1f pages/s\n", argv[i], pages, s, s > 0 ? pages / s : 0.0);
    }
    std::printf("total: %d pages in %.3f s, %.1f pages/s\n", pages_total, seconds_total,
                seconds_total > 0 ? pages_total / seconds_total : 0.0);
    return 0;
}
