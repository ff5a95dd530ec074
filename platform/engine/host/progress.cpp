// Selector 78 (page written, with cancellation) and selector 21 (colour to
// the palette index the Word binary writers decode into a Word colour).
#include "host_internal.h"

namespace {
thread_local tv_conversion* t_current = nullptr;
}

tv_conversion_scope::tv_conversion_scope(tv_conversion* conv) : previous_(t_current) { t_current = conv; }
tv_conversion_scope::~tv_conversion_scope() { t_current = previous_; }

namespace host {

tv_conversion* current_conversion() { return t_current; }

namespace {

// The Word colour indices a writer can decode from the answer, as 0x00RRGGBB:
// the index is 13 x (Word colour - 1) + shade, 0 standing for black. Shade 1
// is the pure colour; in the black and white columns shades 2 to 6 are read
// as light grey and the others as dark grey, so white itself cannot be said
// and its nearest colour, light grey, answers for it.
struct word_colour {
    uint32_t rgb;
    int index;
};
constexpr word_colour kWordColours[] = {
    {0x000000, 0},            // black
    {0x0000FF, 13 * 1 + 1},   // blue
    {0x00FFFF, 13 * 2 + 1},   // cyan
    {0x00FF00, 13 * 3 + 1},   // green
    {0xFF00FF, 13 * 4 + 1},   // magenta
    {0xFF0000, 13 * 5 + 1},   // red
    {0xFFFF00, 13 * 6 + 1},   // yellow
    {0x000080, 13 * 8 + 1},   // dark blue
    {0x008080, 13 * 9 + 1},   // teal
    {0x008000, 13 * 10 + 1},  // dark green
    {0x800080, 13 * 11 + 1},  // violet
    {0x800000, 13 * 12 + 1},  // dark red
    {0x808000, 13 * 13 + 1},  // dark yellow
    {0x808080, 1},            // dark grey: black column, shade 1
    {0xC0C0C0, 2},            // light grey: black column, shade 2
};

int nearest_index(uint32_t colour) {
    int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, bl = colour & 0xFF;
    int best = 0;
    long best_d = -1;
    for (const word_colour& e : kWordColours) {
        int er = (e.rgb >> 16) & 0xFF, eg = (e.rgb >> 8) & 0xFF, eb = e.rgb & 0xFF;
        long d = long(er - r) * (er - r) + long(eg - g) * (eg - g) + long(eb - bl) * (eb - bl);
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = e.index;
        }
    }
    return best;
}

}  // namespace

long progress_selector(long selector, void* a, void* b) {
    if (selector == 21) {
        int64_t v = 0;
        if (!read_slot(a, &v)) return engine_err::kParam;
        write_slot(a, nearest_index(static_cast<uint32_t>(v) & 0xFFFFFF));
        return 0;
    }
    // 78: a page has been written.
    tv_conversion* conv = t_current;
    if (!conv) return 0;
    if (conv->cancel.load()) return engine_err::kCancelled;
    ++conv->pages_written;
    if (conv->progress) {
        long r = conv->progress(nuvik_stage::kPageWritten, conv->pages_written, conv->progress_ref);
        if (r != 0) {
            conv->cancel.store(true);
            return engine_err::kCancelled;
        }
    }
    return 0;
}

}  // namespace host
