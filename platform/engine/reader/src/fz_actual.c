/* The text a page's marked spans give for their glyphs (/ActualText).
 * Part of the MuPDF adapter (its fz_try rules hold here too).
 *
 * A shaper's cluster (a Bengali consonant with its vowel sign drawn before
 * it, a conjunct drawn as one glyph, Thai letters with their marks) has no
 * one character per glyph: the character map gives its glyphs in the
 * page's order, or nothing, and the producer states the cluster's
 * characters in a span around it. MuPDF's text extraction does not read
 * those spans, so the page's content is read once more for them here, and
 * the glyphs each covers are noted by their glyph ids in the order they are
 * shown; the recovery device then finds them in the text it passes on. */
#include <limits.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <string.h>

#include "fz_internal.h"

/* Deepest q nesting and marked-content nesting followed; a page deeper
 * than this gives no spans (its state can no longer be followed). */
enum { kMaxFontStack = 64, kMaxMarkDepth = 64 };

typedef struct {
    int first_glyph, n_glyphs;
    int first_char, n_chars;
    int verdict; /* the recovery device's, 0 until it gives one */
} actual_span;

typedef struct {
    int gid;
    int span; /* the span covering it, -1 none */
} shown_glyph;

struct rd_actual_text {
    shown_glyph* glyphs; /* in the order shown */
    int n_glyphs, cap_glyphs;
    actual_span* spans;
    int n_spans, cap_spans;
    int* chars; /* the spans' characters, each span's in the order they are drawn */
    int n_chars, cap_chars;
    int cursor; /* the next glyph the recovery device expects */
};

typedef struct {
    pdf_processor super;
    rd_actual_text* at;
    pdf_font_desc* font;                 /* kept */
    pdf_font_desc* saved[kMaxFontStack]; /* kept */
    int n_saved;
    int depth;     /* marked-content nesting */
    int open_at;   /* depth of the open span's mark, -1 none */
    int open_span; /* index of the open span */
    int lost;      /* nesting too deep: the state is no longer known */
} actual_processor;

/* Grows an array of the table (fz_malloc'd, as the table is) to hold
 * `need` items; throws on failure. */
static void* grow(fz_context* ctx, void* arr, int* cap, int need, size_t item) {
    int n;
    if (need <= *cap) return arr;
    if (need > INT_MAX / 2) fz_throw(ctx, FZ_ERROR_MEMORY, "too many marked glyphs");
    n = *cap ? *cap * 2 : 64;
    while (n < need) n *= 2;
    arr = fz_realloc(ctx, arr, (size_t)n * item);
    *cap = n;
    return arr;
}

static void note_glyph(fz_context* ctx, actual_processor* pr, int gid) {
    rd_actual_text* at = pr->at;
    at->glyphs = grow(ctx, at->glyphs, &at->cap_glyphs, at->n_glyphs + 1, sizeof *at->glyphs);
    at->glyphs[at->n_glyphs].gid = gid;
    at->glyphs[at->n_glyphs].span = pr->open_at >= 0 ? pr->open_span : -1;
    if (pr->open_at >= 0) at->spans[pr->open_span].n_glyphs++;
    at->n_glyphs++;
}

/* The glyphs a string shows, as the interpreter decodes it. */
static void show_string(fz_context* ctx, actual_processor* pr, unsigned char* s, size_t len) {
    unsigned char* end = s + len;
    pdf_font_desc* f = pr->font;
    if (!f || !f->encoding) return;
    while (s < end) {
        unsigned int cpt;
        int cid;
        s += pdf_decode_cmap(f->encoding, s, end, &cpt);
        cid = pdf_lookup_cmap(f->encoding, cpt);
        if (cid >= 0) note_glyph(ctx, pr, pdf_font_cid_to_gid(ctx, f, cid));
    }
}

static void op_Tj(fz_context* ctx, pdf_processor* p, char* str, size_t len) {
    show_string(ctx, (actual_processor*)p, (unsigned char*)str, len);
}
static void op_squote(fz_context* ctx, pdf_processor* p, char* str, size_t len) { op_Tj(ctx, p, str, len); }
static void op_dquote(fz_context* ctx, pdf_processor* p, float aw, float ac, char* str, size_t len) {
    (void)aw;
    (void)ac;
    op_Tj(ctx, p, str, len);
}
static void op_TJ(fz_context* ctx, pdf_processor* p, pdf_obj* array) {
    int i, n = pdf_array_len(ctx, array);
    for (i = 0; i < n; i++) {
        pdf_obj* o = pdf_array_get(ctx, array, i);
        if (pdf_is_string(ctx, o))
            show_string(ctx, (actual_processor*)p, (unsigned char*)pdf_to_str_buf(ctx, o),
                        pdf_to_str_len(ctx, o));
    }
}

static void op_Tf(fz_context* ctx, pdf_processor* p, const char* name, pdf_font_desc* font, float size) {
    actual_processor* pr = (actual_processor*)p;
    (void)name;
    (void)size;
    pdf_drop_font(ctx, pr->font);
    pr->font = pdf_keep_font(ctx, font);
}

static void op_q(fz_context* ctx, pdf_processor* p) {
    actual_processor* pr = (actual_processor*)p;
    if (pr->n_saved == kMaxFontStack) {
        pr->lost = 1;
        return;
    }
    pr->saved[pr->n_saved++] = pr->font ? pdf_keep_font(ctx, pr->font) : NULL;
}
static void op_Q(fz_context* ctx, pdf_processor* p) {
    actual_processor* pr = (actual_processor*)p;
    if (pr->n_saved == 0) return;
    pdf_drop_font(ctx, pr->font);
    pr->font = pr->saved[--pr->n_saved];
}

static void open_mark(fz_context* ctx, actual_processor* pr, pdf_obj* props) {
    pdf_obj* text = props ? pdf_dict_get(ctx, props, PDF_NAME(ActualText)) : NULL;
    pr->depth++;
    if (pr->depth > kMaxMarkDepth) pr->lost = 1;
    if (pr->open_at < 0 && pdf_is_string(ctx, text)) {
        rd_actual_text* at = pr->at;
        const char* s = pdf_to_text_string(ctx, text);
        actual_span* sp;
        at->spans = grow(ctx, at->spans, &at->cap_spans, at->n_spans + 1, sizeof *at->spans);
        sp = &at->spans[at->n_spans];
        sp->first_glyph = at->n_glyphs;
        sp->n_glyphs = 0;
        sp->first_char = at->n_chars;
        sp->n_chars = 0;
        sp->verdict = 0;
        while (*s) {
            int c;
            s += fz_chartorune(&c, s);
            at->chars = grow(ctx, at->chars, &at->cap_chars, at->n_chars + 1, sizeof *at->chars);
            at->chars[at->n_chars++] = c;
            sp->n_chars++;
        }
        pr->open_span = at->n_spans++;
        pr->open_at = pr->depth;
    }
}
static void op_BDC(fz_context* ctx, pdf_processor* p, const char* tag, pdf_obj* raw, pdf_obj* cooked) {
    (void)tag;
    (void)raw;
    open_mark(ctx, (actual_processor*)p, cooked);
}
static void op_BMC(fz_context* ctx, pdf_processor* p, const char* tag) {
    (void)tag;
    open_mark(ctx, (actual_processor*)p, NULL);
}
static void op_EMC(fz_context* ctx, pdf_processor* p) {
    actual_processor* pr = (actual_processor*)p;
    (void)ctx;
    if (pr->depth == pr->open_at) pr->open_at = -1;
    if (pr->depth > 0) pr->depth--;
}

static void drop_processor(fz_context* ctx, pdf_processor* p) {
    actual_processor* pr = (actual_processor*)p;
    pdf_drop_font(ctx, pr->font);
    pr->font = NULL;
    while (pr->n_saved > 0) pdf_drop_font(ctx, pr->saved[--pr->n_saved]);
}

/* Whether the page's content streams name a marked span's text at all:
 * most pages do not, and this costs less than reading them. The streams
 * are scanned as they decode, never held whole: a page of a gigabyte of
 * operators (which the library's whole-stream load refuses as a bomb) is
 * still interpreted as the page, and a cancel stops the scan. A stream
 * that cannot be decoded names nothing; the interpretation meets it again. */
static int names_actual_text(fz_context* ctx, pdf_obj* contents, volatile int* stop, volatile int* stop_too) {
    static const char kKey[] = "ActualText";
    enum { kKeyLen = sizeof kKey - 1, kChunk = 64 * 1024 };
    unsigned char buf[kKeyLen - 1 + kChunk];
    int i, n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1, found = 0;
    fz_stream* stm = NULL;
    fz_var(stm);
    fz_var(found);
    for (i = 0; i < n && !found; i++) {
        if (!pdf_is_stream(ctx, pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents))
            continue;
        fz_try(ctx) {
            size_t kept = 0;
            stm = pdf_open_stream(ctx,
                                  pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents);
            for (;;) {
                size_t got, k;
                if (*stop || (stop_too && *stop_too)) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
                got = fz_read(ctx, stm, buf + kept, kChunk);
                if (got == 0) break;
                got += kept;
                for (k = 0; k + kKeyLen <= got && !found; k++)
                    found = buf[k] == 'A' && memcmp(buf + k, kKey, kKeyLen) == 0;
                if (found) break;
                /* The key may straddle two reads. */
                kept = got < kKeyLen - 1 ? got : kKeyLen - 1;
                memmove(buf, buf + got - kept, kept);
            }
        }
        fz_always(ctx) {
            fz_drop_stream(ctx, stm);
            stm = NULL;
        }
        fz_catch(ctx) {
            fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
            fz_rethrow_if(ctx, FZ_ERROR_ABORT);
        }
    }
    return found;
}

void rd_drop_actual_text(fz_context* ctx, rd_actual_text* at) {
    if (!at) return;
    fz_free(ctx, at->glyphs);
    fz_free(ctx, at->spans);
    fz_free(ctx, at->chars);
    fz_free(ctx, at);
}

/* A right-to-left span's glyphs are drawn from the left, and its line is
 * turned round later: its characters are given from its last. */
static void draw_order(rd_actual_text* at) {
    int s;
    for (s = 0; s < at->n_spans; s++) {
        const actual_span* sp = &at->spans[s];
        int* c = at->chars + sp->first_char;
        int i, rtl = 0;
        for (i = 0; i < sp->n_chars && !rtl; i++)
            rtl = (c[i] >= 0x0590 && c[i] <= 0x08FF) || (c[i] >= 0xFB1D && c[i] <= 0xFDFF) ||
                  (c[i] >= 0xFE70 && c[i] <= 0xFEFF);
        if (!rtl) continue;
        for (i = 0; i < sp->n_chars / 2; i++) {
            const int t = c[i];
            c[i] = c[sp->n_chars - 1 - i];
            c[sp->n_chars - 1 - i] = t;
        }
    }
}

rd_actual_text* rd_load_actual_text(fz_context* ctx, fz_page* page, fz_cookie* cookie,
                                    volatile int* abort_flag) {
    pdf_page* pp = pdf_page_from_fz_page(ctx, page);
    actual_processor* pr = NULL;
    rd_actual_text* at = NULL;
    pdf_obj* contents;
    if (!pp) return NULL;
    contents = pdf_page_contents(ctx, pp);
    if (!contents || !names_actual_text(ctx, contents, &cookie->abort, abort_flag)) return NULL;
    fz_var(pr);
    fz_var(at);
    fz_try(ctx) {
        at = fz_malloc_struct(ctx, rd_actual_text);
        pr = pdf_new_processor(ctx, sizeof *pr);
        pr->super.drop_processor = drop_processor;
        pr->super.op_Tf = op_Tf;
        pr->super.op_Tj = op_Tj;
        pr->super.op_TJ = op_TJ;
        pr->super.op_squote = op_squote;
        pr->super.op_dquote = op_dquote;
        pr->super.op_q = op_q;
        pr->super.op_Q = op_Q;
        pr->super.op_BDC = op_BDC;
        pr->super.op_BMC = op_BMC;
        pr->super.op_EMC = op_EMC;
        pr->at = at;
        pr->open_at = -1;
        pdf_process_contents(ctx, &pr->super, pp->doc, pdf_page_resources(ctx, pp), contents, cookie);
        pdf_close_processor(ctx, &pr->super);
        if (pr->lost || at->n_spans == 0) {
            rd_drop_actual_text(ctx, at);
            at = NULL;
        } else
            draw_order(at);
    }
    fz_always(ctx) pdf_drop_processor(ctx, &pr->super);
    fz_catch(ctx) {
        rd_drop_actual_text(ctx, at);
        at = NULL;
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
        /* A content stream the second reading cannot follow keeps the
         * character map's text. */
    }
    return at;
}

/* The glyph the recovery device shows next, if it is the next one noted
 * (or one of the next few: text the interpreter did not draw, a hidden
 * layer's, is skipped); -1 for a glyph the noting did not see (a form's,
 * an annotation's). */
static int match_glyph(rd_actual_text* at, int gid) {
    enum { kLookAhead = 8 };
    int k;
    for (k = at->cursor; k < at->n_glyphs && k < at->cursor + kLookAhead; k++)
        if (at->glyphs[k].gid == gid) {
            at->cursor = k + 1;
            return k;
        }
    return -1;
}

void rd_rewind_actual_text(rd_actual_text* at) {
    int s;
    if (!at) return;
    at->cursor = 0;
    for (s = 0; s < at->n_spans; s++) at->spans[s].verdict = 0;
}

int rd_actual_next(rd_actual_text* at, int gid, int* index) {
    int g;
    if (!at || gid < 0 || (g = match_glyph(at, gid)) < 0 || at->glyphs[g].span < 0) return -1;
    *index = g - at->spans[at->glyphs[g].span].first_glyph;
    return at->glyphs[g].span;
}

int rd_actual_span(rd_actual_text* at, int span, int* n_glyphs, const int** chars, int** verdict) {
    actual_span* sp = &at->spans[span];
    *n_glyphs = sp->n_glyphs;
    *chars = at->chars + sp->first_char;
    *verdict = &sp->verdict;
    return sp->n_chars;
}
