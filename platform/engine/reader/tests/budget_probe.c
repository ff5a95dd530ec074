/*
 * Measures one glyph in a fresh budgeted context, reading the peak after each stage and turning
 * MuPDF's exceptions into a return code.
 */
#include "budget_probe.h"

#include <mupdf/fitz.h>

#include "../src/fz_budget.h"

int probe_glyph_box(size_t limit, int c, float box[4], size_t* font_peak, size_t* glyph_peak) {
    fz_context* ctx = rd_new_context(limit, limit);
    fz_font* font = NULL;
    int rc = 0;
    if (!ctx) return 0;
    /* Both are changed inside fz_try, whose longjmp could otherwise lose their values. */
    fz_var(font);
    fz_var(rc);
    fz_try(ctx) {
        fz_rect r;
        int gid;
        font = fz_new_base14_font(ctx, "Helvetica");
        if (font_peak) *font_peak = rd_budget_peak(ctx);
        gid = fz_encode_character(ctx, font, c);
        r = fz_bound_glyph(ctx, font, gid, fz_identity);
        if (glyph_peak) *glyph_peak = rd_budget_peak(ctx);
        box[0] = r.x0;
        box[1] = r.y0;
        box[2] = r.x1;
        box[3] = r.y1;
        rc = 1;
    }
    fz_always(ctx) fz_drop_font(ctx, font);
    /* Dropping the font leaves the pointer set, so it still tells a failure after the face was
       made from one before. */
    fz_catch(ctx) rc = font && fz_caught(ctx) == FZ_ERROR_MEMORY ? -1 : 0;
    rd_drop_context(ctx);
    return rc;
}
