// The document's memory budget: under a limit reached in the middle of a
// glyph's load, the glyph's box comes out right or the bound is refused;
// never wrong, never a crash.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "budget_probe.h"

namespace {

TEST(MemoryBudget, GlyphBoxIsRightOrRefusedUnderEveryLimit) {
    // 'H' is lines only, 'o' curves only: the glyph loader's points grow
    // through either.
    const int glyphs[] = {'H', 'o'};
    for (int c : glyphs) {
        SCOPED_TRACE(std::string(1, char(c)));
        float want[4];
        size_t font_peak = 0, glyph_peak = 0;
        ASSERT_EQ(probe_glyph_box(size_t(256) << 20, c, want, &font_peak, &glyph_peak), 1);
        ASSERT_GT(glyph_peak, font_peak);
        int right = 0, refused = 0;
        // From before the face is made to past the load's last request, in
        // steps smaller than the loader's first array of points.
        for (size_t limit = font_peak - 8192; limit <= glyph_peak; limit += 16) {
            float box[4];
            const int rc = probe_glyph_box(limit, c, box, nullptr, nullptr);
            refused += rc == -1;
            if (rc != 1) continue;
            right++;
            for (int k = 0; k < 4; k++) ASSERT_EQ(box[k], want[k]) << "limit " << limit << ", side " << k;
        }
        EXPECT_GT(right, 0);
        EXPECT_GT(refused, 0);
    }
}

}  // namespace
