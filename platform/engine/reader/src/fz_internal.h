/* Shared by the MuPDF adapter's files (fz_*.c) only; nothing outside the
 * adapter includes it. Functions here may throw with fz_throw: they are
 * called inside the page read's fz_try, which turns errors into codes. */
#ifndef TV_READER_FZ_INTERNAL_H
#define TV_READER_FZ_INTERNAL_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "fz_adapter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Grows an array to hold `need` items; throws on failure so that the page
 * read ends cleanly in its fz_catch. Answers the (maybe moved) array. */
void* rd_grow(fz_context* ctx, void* arr, size_t* cap, size_t need, size_t item);

/* Appends one item to an rd_page array and answers it (uninitialised). */
#define PUSH(ctx, page, arr, count, cap)                                                              \
    ((page)->arr = rd_grow((ctx), (page)->arr, &(page)->cap, (page)->count + 1, sizeof *(page)->arr), \
     &(page)->arr[(page)->count++])

rd_rect rd_to_rect(fz_rect r);

/* A page's glyph names and lost glyphs (fz_glyphs.c). */
typedef struct rd_glyph_names rd_glyph_names;

/* zlib's compress2, the same bytes, with a state the calling thread keeps
 * (thread_deflate.cpp) rather than a fresh 256 kB one for each picture. */
int rd_compress(unsigned char* dest, unsigned long* dest_len, const unsigned char* src, unsigned long n,
                int level);

/* Appends a NUL-terminated copy of s (null: "") to the page's strings and
 * answers its offset. */
size_t rd_add_string(fz_context* ctx, rd_page* p, const char* s);

/* Copies a font name without its six-letter subset tag ("ABCDEF+"). */
void rd_strip_subset_tag(char* dst, size_t len, const char* name);

/* The device that fills the page's paths and images (as `want` asks)
 * from a replay of the page; page_box bounds what is visible. With text
 * wanted, it gives the page's characters (already extracted) the
 * horizontal scaling and size of their glyphs when it closes. The caller
 * closes and drops it. Throws on memory failure. */
fz_device* rd_new_capture_device(fz_context* ctx, rd_page* page, unsigned want, fz_rect page_box,
                                 const rd_glyph_names* lost);

/* The characters a page's marked spans give for the glyphs they cover
 * (fz_actual.c). Null for a page that has none or whose content cannot be
 * followed; throws on memory failure or abort only (the cookie's, or
 * `abort_flag` where one is given). Caller drops it. */
typedef struct rd_actual_text rd_actual_text;
rd_actual_text* rd_load_actual_text(fz_context* ctx, fz_page* page, fz_cookie* cookie,
                                    volatile int* abort_flag);
void rd_drop_actual_text(fz_context* ctx, rd_actual_text* at);
/* Starts matching glyphs from the page's first again. */
void rd_rewind_actual_text(rd_actual_text* at);
/* The span the next glyph shown is in (-1: none decides its text) and,
 * in *index, its place among the span's glyphs. Glyphs are asked about
 * once each, in the order the page shows them. */
int rd_actual_next(rd_actual_text* at, int gid, int* index);
/* A span's characters (*chars, borrowed from `at`; a right-to-left
 * span's from its last) and their count, its glyphs' count, and a verdict on it that
 * the caller keeps there (0 until it gives one). */
int rd_actual_span(rd_actual_text* at, int span, int* n_glyphs, const int** chars, int** verdict);
/* The character given to a glyph whose cluster's characters all stand on
 * another: the text collection widens the character before it instead. */
enum { RD_NO_CHAR = 0xFFFF };

/* The characters the page's simple fonts name their codes with where the
 * library reads none (Wingdings' own glyph names), for the glyphs those
 * codes draw. Null for a page that has none; a damaged font dictionary
 * costs its names only; throws on memory failure or abort only. Caller
 * drops it. */
rd_glyph_names* rd_load_glyph_names(fz_context* ctx, fz_page* page);
void rd_drop_glyph_names(fz_context* ctx, rd_glyph_names* names);
/* The glyphs that inked and that no reading gave a character (a pi font's
 * arrow named "L50582"): the text reading notes them as it meets them,
 * and the capture keeps each as a drawing where it stands, since the text
 * loses it. Throws on memory failure. */
void rd_note_lost_glyph(fz_context* ctx, rd_glyph_names* names, const fz_font* font, int gid);
int rd_glyph_lost(const rd_glyph_names* names, const fz_font* font, int gid);
/* The face a Type 3 font copies, when the page also sets that face as an
 * outline font: a web page printer's bold drawn from a face that has
 * none, each glyph's outline widened (the descriptor names the face and
 * its regular weight). Null for another font. */
const char* rd_emboldened_face(const rd_glyph_names* names, const fz_font* font);

/* An XPS page's Glyphs elements as the page gives them (fz_xps_runs.c):
 * their clusters, which MuPDF reads as one character per glyph, and the
 * advances of those whose font part is missing, which MuPDF draws in its
 * own Times. An empty table for a page whose elements need nothing (or
 * cannot be followed); throws on memory failure only. Caller drops it. */
typedef struct rd_xps_runs rd_xps_runs;
rd_xps_runs* rd_load_xps_runs(fz_context* ctx, fz_archive* arch, fz_xml* page, const char* page_part);
void rd_drop_xps_runs(fz_context* ctx, rd_xps_runs* runs);
/* Starts a run of the page again. */
void rd_rewind_xps_runs(rd_xps_runs* runs);
/* The text with its elements' clusters given their characters (a
 * cluster's first glyph takes them all, its others RD_NO_CHAR), a lost
 * face's glyphs drawn in a stand-in of the page's widths, and a glyph
 * that only adds to the letter the run before it drew (its accent) given
 * RD_NO_CHAR; null when unchanged. Texts are passed once each, in the
 * order shown. Caller drops the answer. */
fz_text* rd_xps_mended(fz_context* ctx, rd_xps_runs* runs, const fz_text* text, fz_matrix ctm);

/* A mended copy of a text where something changed; else the copy is
 * dropped and null tells the caller to keep the original. */
static inline fz_text* rd_text_if_changed(fz_context* ctx, fz_text* copy, int changed) {
    if (changed) return copy;
    fz_drop_text(ctx, copy);
    return NULL;
}

/* The part `ref` names, seen from the part `base` (fz_adapter.c). */
void rd_part_from(char* out, size_t len, const char* base, const char* ref);

/* Runs the page's display list into the text page, giving glyphs that
 * have no Unicode the character their font's glyph name or character map
 * says, and the glyphs of marked spans their span's characters (`actual`,
 * borrowed, may be null). Throws on failure (memory, abort). */
void rd_extract_text(fz_context* ctx, fz_display_list* list, fz_stext_page* text,
                     const fz_stext_options* opts, rd_actual_text* actual, rd_glyph_names* names,
                     rd_xps_runs* xps, fz_cookie* cookie);

/* The device rd_extract_text runs the list into, in front of `target` (a
 * text device): the caller closes and drops both, this one first.
 * `actual` and `xps` are borrowed until the device is dropped; may be null. */
fz_device* rd_new_recover_device(fz_context* ctx, fz_device* target, rd_actual_text* actual,
                                 rd_glyph_names* names, rd_xps_runs* xps);

/* What a display list of the page would keep of each call, noted by a
 * first run of the page into the plan's device (fz_tee.c). */
typedef struct rd_page_plan rd_page_plan;
rd_page_plan* rd_new_page_plan(fz_context* ctx);
void rd_drop_page_plan(fz_context* ctx, rd_page_plan* plan);
fz_device* rd_new_plan_device(fz_context* ctx, rd_page_plan* plan);

/* Hands every call of a second run of the page on to `a`, then to `b`, as
 * a replay of the page's list would give it them (what the plan says the
 * list leaves out stays out); a target's failure (other than a stop) is
 * counted in `cookie` and passed over. The caller closes the targets and
 * drops all three. */
fz_device* rd_new_tee_device(fz_context* ctx, fz_device* a, fz_device* b, const rd_page_plan* plan,
                             fz_cookie* cookie);

/* Whether the run through the tee made the calls the plan noted, all of
 * them; after the first that differs, the tee hands nothing on. */
int rd_tee_followed_plan(fz_device* tee);

/* The character a glyph name stands for ("Aacute", "uni0416", "u1F600",
 * "f_i" for its first part, "a.sc" without its suffix), 0 when none. */
int rd_unicode_of_glyph_name(const char* name);

/* The character of one of Wingdings' own glyph names ("onesansinv" the
 * negative circled one, U+2776), 0 when it is none of them. */
int rd_unicode_of_wingdings_name(const char* name);

/* Whether a font draws serifs: 1 or 0, -1 where it cannot tell. An OpenType
 * face's family class decides where it names one; else the shape of its
 * "I" (or "l", "i"): a serif face's foot stands well wider than its stem.
 * A Type 3 font names no face and carries no flags; many embedded faces
 * leave their class unset, which MuPDF takes for serif. Throws on memory
 * failure and abort. */
int rd_drawn_serif(fz_context* ctx, fz_font* font);

/* The PostScript name the face gives itself ("DejaVuSans-Bold") into
 * out, or "" where it gives none. An XPS page names a font by its file
 * only, and MuPDF calls it by the face's family and style ("DejaVu Sans
 * Book"), which no office program knows; a PDF names the same face by
 * this name. */
void rd_face_postscript_name(fz_context* ctx, fz_font* font, char* out, size_t len);

/* Reads the values of the page's form fields whose appearance does not
 * show them as text lines at the widgets. A damaged field costs its value
 * only; throws on memory failure and abort. */
void rd_collect_fields(fz_context* ctx, fz_page* page, fz_rect bounds, rd_page* p);

/* Whether a widget is a password field. Throws on memory failure. */
int rd_is_password_field(fz_context* ctx, pdf_annot* a);

/* Whether a widget is delivered as a control when the read wants fields:
 * a shown field of a kind the controls can be (not a signature). */
int rd_is_control_widget(fz_context* ctx, pdf_annot* a, fz_rect bounds);

/* The page's form fields as controls (rd_page.fields), those that
 * rd_is_control_widget takes. A damaged field is left out; throws on
 * memory failure and abort. */
void rd_collect_controls(fz_context* ctx, fz_page* page, fz_rect bounds, rd_page* p);

#ifdef __cplusplus
}
#endif

#endif
