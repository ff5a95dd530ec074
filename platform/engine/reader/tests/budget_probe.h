/* What the memory budget's tests ask of MuPDF, in C: MuPDF's error frames
 * stay out of the C++ test. */
#ifndef TV_READER_TESTS_BUDGET_PROBE_H
#define TV_READER_TESTS_BUDGET_PROBE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bounds the glyph of character `c` of the built-in sans face on a fresh
 * document context whose memory limit is `limit` bytes. Answers 1 with the
 * glyph's box in ems in `box` (x0, y0, x1, y1); 0 when the limit leaves no
 * room for the context or the face; -1 when the bound was refused for
 * memory. `font_peak` and `glyph_peak` (either may be null) get the most the
 * context held once the face was made and once the glyph was bound. */
int probe_glyph_box(size_t limit, int c, float box[4], size_t* font_peak, size_t* glyph_peak);

#ifdef __cplusplus
}
#endif

#endif
