// Selector 78 (page written, with cancellation) and selector 21 (colour to
// an index of the standard 256-colour palette).
#include "host_internal.h"

namespace {
thread_local tv_conversion* t_current = nullptr;
}

tv_conversion_scope::tv_conversion_scope(tv_conversion* conv) : previous_(t_current) { t_current = conv; }
tv_conversion_scope::~tv_conversion_scope() { t_current = previous_; }

namespace host {

tv_conversion* current_conversion() { return t_current; }

namespace {

struct rgb {
    int r, g, b;
};

// Entry i of the standard 8-bit palette: a 6x6x6 cube from white down,
// then ramps of red, green, blue and grey, and black last.
rgb palette_entry(int i) {
    if (i < 215) return {(5 - i / 36) * 0x33, (5 - (i / 6) % 6) * 0x33, (5 - i % 6) * 0x33};
    if (i == 255) return {0, 0, 0};
    static const int ramp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    int k = (i - 215) % 10, which = (i - 215) / 10;
    int v = ramp[k];
    switch (which) {
        case 0:
            return {v, 0, 0};
        case 1:
            return {0, v, 0};
        case 2:
            return {0, 0, v};
        default:
            return {v, v, v};
    }
}

int nearest_index(uint32_t colour) {
    int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, bl = colour & 0xFF;
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
        rgb e = palette_entry(i);
        long d = long(e.r - r) * (e.r - r) + long(e.g - g) * (e.g - g) + long(e.b - bl) * (e.b - bl);
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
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
