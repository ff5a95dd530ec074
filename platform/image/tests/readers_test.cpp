// The kinds a reader outside this project knows (Pillow) open there as the
// kind they claim, with the picture they were given.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "image/encode.h"
#include "mac/utils.h"
#include "testkit/testkit.h"

namespace {

// Writes one two-coloured picture in each listed kind, has a single Python run open all the files,
// then checks the reported format, size and two colour samples per file. The cases array drives
// both loops, so the script must print one line per file in argument order. An ASSERT ends the
// whole test at once, while an EXPECT lets the remaining kinds be checked.
TEST(ImageReaders, PillowOpensEveryKindItKnows) {
    testkit::TempDir dir("tv-image-readers");
    const int w = 40, h = 30;
    std::vector<uint32_t> px(size_t(w) * h);
    // Columns 0 to 19 are red and 20 to 39 blue; rows are packed, hence the stride of 40 * 4 = 160
    // bytes below.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = x < w / 2 ? 0xFF0000 : 0x0000FF;
    struct {
        const char* type;
        const char* format;  // as Pillow names it
    } cases[] = {{"BMPf", "BMP"}, {"JPEG", "JPEG"}, {"jp2 ", "JPEG2000"}, {"8BPS", "PSD"}, {"PNGf", "PNG"},
                 {".SGI", "SGI"}, {"TPIC", "TGA"},  {"TIFF", "TIFF"},     {"GIFf", "GIF"}};
    std::string args;
    for (auto& c : cases) {
        std::string path =
            (dir.path() / (std::string("p") + tvimage::extension_of(tvmac_fourcc(c.type)))).string();
        ASSERT_EQ(tvimage::write_rgb32(px.data(), w, h, w * 4, tvmac_fourcc(c.type), {}, path), 0) << c.type;
        args += " " + testkit::quote(path);
    }
    testkit::CommandResult r = testkit::run(
        "/usr/bin/python3 " +
            testkit::quote(testkit::source_root().string() + "/platform/image/tests/read_kinds.py") + args,
        true);
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    for (auto& c : cases) {
        std::string path, format;
        int rw = 0, rh = 0;
        ASSERT_TRUE(lines >> path >> format >> rw >> rh) << r.output;
        std::string rest;
        // Takes the colours up to the line end, leaving the stream at the next file's path.
        std::getline(lines, rest);
        EXPECT_EQ(format, c.format) << path;
        EXPECT_EQ(rw, w) << path;
        EXPECT_EQ(rh, h) << path;
        // Left red, right blue, within what lossy kinds change.
        int lr, lg, lb, rr, rg, rb;
        ASSERT_EQ(std::sscanf(rest.c_str(), " (%d, %d, %d) (%d, %d, %d)", &lr, &lg, &lb, &rr, &rg, &rb), 6)
            << rest;
        EXPECT_GT(lr, 220) << path;
        EXPECT_LT(lb, 35) << path;
        EXPECT_LT(rr, 35) << path;
        EXPECT_GT(rb, 220) << path;
    }
}

}  // namespace
