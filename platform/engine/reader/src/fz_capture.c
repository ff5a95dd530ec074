/* The capture device: the page's painted paths and pictures as records.
 * Part of the MuPDF adapter (its fz_try rules hold here too).
 *
 * Plain fills and strokes become path records and plain pictures keep
 * their own bytes. What those records cannot carry (shadings, pictures
 * with a soft mask, a stencil or a clip that cuts them, stencil masks,
 * soft masks, tiling patterns) is drawn by MuPDF
 * into a transparent picture of its own area, so that it still shows
 * where the page has it instead of turning into a black box. Text never
 * goes into those pictures: the text extraction delivers it. The device
 * also finds the text that a picture hides (a scan's words for search)
 * and flags those characters. */
#include <math.h>
#include <mupdf/fitz.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "fz_adapter.h"
#include "fz_internal.h"

/* Pictures drawn from vector content or shadings: 144 dots per inch. */
static const float kDrawnScale = 2.0f;
/* A picture drawn from an image keeps its own resolution, within limits. */
static const float kMaxScale = 600.0f / 72.0f;
/* No drawn picture gets more pixels than this (16 MB of RGBA). */
static const double kMaxPixels = 4.0e6;
/* Drawn pictures closer than this (points) become one. */
static const float kMergeGap = 4.0f;
/* How far a clip may cut into a plain picture before it must be drawn. */
static const float kClipSlack = 1.0f;
/* Points wide a stroke of width zero is taken to be: the thinnest line a
 * device draws, which an office suite writes for a chart's gridlines and
 * axes. Of no width, a level rule's box is empty and it would be lost. */
static const float kHairline = 0.25f;

enum { CLIP_RECT, CLIP_PATH, CLIP_STROKE, CLIP_TEXT, CLIP_STROKE_TEXT, CLIP_IMAGE, CLIP_SOFT };

/* A clip path read as rectangles, one cut out of another (strokes a clip
 * cuts, below). */
enum { kMaxClipRects = 8, kMaxCutLines = 64 };

typedef struct {
    fz_rect r[kMaxClipRects];
    int sign[kMaxClipRects]; /* +1 or -1 by the way round it runs */
    int n, even_odd, ok;
} rect_set;

typedef struct {
    int kind;
    fz_rect rect; /* page space; the clip's bounds within the clip below */
    fz_path* path;
    fz_text* text;
    fz_image* image;
    fz_stroke_state* stroke;
    int even_odd;
    fz_matrix ctm;
    rect_set rects; /* a path clip's rectangles, once read */
    int rects_read;
} clip_entry;

typedef struct {
    fz_device super;
    rd_page* page;
    unsigned want;
    const rd_glyph_names* lost; /* borrowed, may be null */
    fz_rect page_box;
    clip_entry* clips;
    size_t n_clips, cap_clips;
    /* The drawing being rendered into a picture: every call goes to draw
     * (null when the drawing is not visible) until depth falls to 0. */
    int drawing;
    int depth;
    fz_device* draw;
    fz_pixmap* pix;
    float scale;
    int replayed; /* clips repeated into draw */
    float alpha;  /* the opacity of the groups around, outside drawings */
    float* groups;
    size_t n_groups, cap_groups;
    size_t blend_from; /* the depth of the outermost group with a blend mode, 0 if none */
    fz_pixmap* held;   /* the last drawn picture, not yet emitted */
    float held_scale;
    fz_irect held_ink; /* its inked area (absolute), kept so that it is not scanned again */
    /* Where glyphs set with a stretched (or narrowed) text matrix stand,
     * to be matched with the extracted characters when the replay ends. */
    struct text_mark* marks;
    size_t n_marks, cap_marks;
    /* The text calls and pictures in page order, to find the text that
     * pictures hide when the replay ends. */
    struct text_call* calls;
    size_t n_calls, cap_calls;
    struct picture_spot* spots;
    size_t n_spots, cap_spots;
    /* The glyphs shown and the opaque fills painted, in page order, to
     * find the text that a fill painted later covers; the origins of the
     * glyphs that show nowhere. */
    struct shown_glyph* shown;
    size_t n_shown, cap_shown;
    fz_rect* covers;
    size_t n_covers, cap_covers;
    struct unseen_glyph* unseen;
    size_t n_unseen, cap_unseen;
} capture_device;

static uint32_t to_rgb(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params) {
    float rgb[3] = {0, 0, 0};
    if (!cs || !color) return 0;
    fz_try(ctx) fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, NULL, params);
    fz_catch(ctx) rgb[0] = rgb[1] = rgb[2] = 0;
    {
        int r = (int)(rgb[0] * 255 + 0.5f), g = (int)(rgb[1] * 255 + 0.5f), b = (int)(rgb[2] * 255 + 0.5f);
        r = r < 0 ? 0 : r > 255 ? 255 : r;
        g = g < 0 ? 0 : g > 255 ? 255 : g;
        b = b < 0 ? 0 : b > 255 ? 255 : b;
        return (uint32_t)((r << 16) | (g << 8) | b);
    }
}

/* ---- horizontal scaling of text ----
 * The text extraction gives each character one size, the square root of
 * its matrix's area, and a box as wide as its advance on the page: text
 * set at 50% horizontal scaling comes out 0.71 times its size and still
 * half as wide. The text calls' matrices tell both apart: the height of a
 * glyph's em across its baseline is its size, and the em's length along
 * the baseline over that height its horizontal scale. */

/* Scales this close to 1 are left alone: rounding, not design. */
static const float kPlainScale = 0.02f;
/* How far (points) an extracted character's origin may lie from a glyph's. */
static const float kMarkSlack = 0.05f;

typedef struct text_mark {
    float x, y;  /* the glyph's origin, page space */
    float scale; /* horizontal scale, 1 as the font was designed */
    float size;  /* the em's height across the baseline */
} text_mark;

static void note_text(fz_context* ctx, capture_device* dev, const fz_text* text, fz_matrix ctm) {
    const fz_text_span* span;
    if (!(dev->want & RD_WANT_TEXT)) return;
    for (span = text->head; span; span = span->next) {
        fz_matrix m = fz_concat(span->trm, ctm);
        float along = sqrtf(m.a * m.a + m.b * m.b), area = fabsf(m.a * m.d - m.b * m.c), size, scale;
        int i;
        if (span->wmode || along <= 0 || area <= 0) continue;
        size = area / along;
        scale = along / size;
        if (fabsf(scale - 1) <= kPlainScale || !isfinite(scale)) continue;
        for (i = 0; i < span->len; i++) {
            fz_point o = fz_transform_point(fz_make_point(span->items[i].x, span->items[i].y), ctm);
            text_mark* k;
            dev->marks = rd_grow(ctx, dev->marks, &dev->cap_marks, dev->n_marks + 1, sizeof *dev->marks);
            k = &dev->marks[dev->n_marks++];
            k->x = o.x;
            k->y = o.y;
            k->scale = scale;
            k->size = size;
        }
    }
}

static int mark_order(const void* a, const void* b) {
    const text_mark *p = a, *q = b;
    if (p->y != q->y) return p->y < q->y ? -1 : 1;
    return p->x < q->x ? -1 : p->x > q->x;
}

/* Gives the page's extracted characters the scale and size of the glyph
 * at their origin. Characters of one glyph (a ligature's letters) share
 * its origin's line and stand after it, within the glyph's advance. */
static void apply_marks(capture_device* dev) {
    rd_page* p = dev->page;
    size_t i;
    if (!dev->n_marks) return;
    qsort(dev->marks, dev->n_marks, sizeof *dev->marks, mark_order);
    for (i = 0; i < p->n_chars; i++) {
        rd_char* c = &p->chars[i];
        size_t lo = 0, hi = dev->n_marks;
        const text_mark* best = NULL;
        /* The first mark at or below the line above the character's. */
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (dev->marks[mid].y < c->oy - kMarkSlack)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (; lo < dev->n_marks && dev->marks[lo].y <= c->oy + kMarkSlack; lo++) {
            const text_mark* k = &dev->marks[lo];
            if (k->x > c->ox + kMarkSlack) continue;
            if (c->ox - k->x > k->size * k->scale * 2) continue;
            if (!best || k->x > best->x) best = k;
        }
        if (!best) continue;
        c->hscale = best->scale;
        c->size = best->size;
    }
}

/* ---- clips ---- */

static fz_rect clip_top(const capture_device* dev) {
    return dev->n_clips ? dev->clips[dev->n_clips - 1].rect : dev->page_box;
}

static clip_entry* push_clip(fz_context* ctx, capture_device* dev, int kind, fz_rect bounds) {
    clip_entry* e;
    dev->clips = rd_grow(ctx, dev->clips, &dev->cap_clips, dev->n_clips + 1, sizeof *dev->clips);
    e = &dev->clips[dev->n_clips++];
    memset(e, 0, sizeof *e);
    e->kind = kind;
    e->ctm = fz_identity;
    e->rect = fz_intersect_rect(bounds, dev->n_clips > 1 ? dev->clips[dev->n_clips - 2].rect : dev->page_box);
    return e;
}

static void drop_clip(fz_context* ctx, clip_entry* e) {
    fz_drop_path(ctx, e->path);
    fz_drop_text(ctx, e->text);
    fz_drop_image(ctx, e->image);
    fz_drop_stroke_state(ctx, e->stroke);
    memset(e, 0, sizeof *e);
}

typedef struct {
    int n;
    int axis; /* every segment so far runs along an axis */
    fz_point pts[6];
} rect_walk;

static void rw_point(rect_walk* w, float x, float y) {
    if (w->n > 0) {
        fz_point q = w->pts[w->n < 6 ? w->n - 1 : 5];
        if (fabsf(q.x - x) > 0.01f && fabsf(q.y - y) > 0.01f) w->axis = 0;
    }
    if (w->n < 6) w->pts[w->n] = fz_make_point(x, y);
    w->n++;
}
static void rw_move(fz_context* ctx, void* arg, float x, float y) {
    rect_walk* w = (rect_walk*)arg;
    (void)ctx;
    if (w->n) w->axis = 0; /* a second subpath */
    rw_point(w, x, y);
}
static void rw_line(fz_context* ctx, void* arg, float x, float y) {
    (void)ctx;
    rw_point((rect_walk*)arg, x, y);
}
static void rw_curve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    (void)ctx;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    (void)x3;
    (void)y3;
    ((rect_walk*)arg)->axis = 0;
}
static void rw_close(fz_context* ctx, void* arg) { (void)ctx, (void)arg; }
static void rw_rect(fz_context* ctx, void* arg, float x0, float y0, float x1, float y1) {
    rect_walk* w = (rect_walk*)arg;
    (void)ctx;
    if (w->n) w->axis = 0;
    rw_point(w, x0, y0);
    rw_point(w, x1, y0);
    rw_point(w, x1, y1);
    rw_point(w, x0, y1);
}

static const fz_path_walker g_rect_walker = {rw_move, rw_line, rw_curve, rw_close, NULL, NULL, NULL, rw_rect};

/* Is the path, under ctm, one rectangle along the page's axes? */
static int is_axis_rect(fz_context* ctx, const fz_path* path, fz_matrix ctm) {
    rect_walk w;
    memset(&w, 0, sizeof w);
    w.axis = 1;
    if (!((fabsf(ctm.b) < 1e-4f && fabsf(ctm.c) < 1e-4f) || (fabsf(ctm.a) < 1e-4f && fabsf(ctm.d) < 1e-4f)))
        return 0;
    fz_walk_path(ctx, path, &g_rect_walker, &w);
    return w.axis && w.n >= 4 && w.n <= 5;
}

/* A path of our own: the display list's paths are packed and cannot be
 * kept beyond the call. */
static void cp_move(fz_context* ctx, void* arg, float x, float y) { fz_moveto(ctx, (fz_path*)arg, x, y); }
static void cp_line(fz_context* ctx, void* arg, float x, float y) { fz_lineto(ctx, (fz_path*)arg, x, y); }
static void cp_curve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    fz_curveto(ctx, (fz_path*)arg, x1, y1, x2, y2, x3, y3);
}
static void cp_close(fz_context* ctx, void* arg) { fz_closepath(ctx, (fz_path*)arg); }
static void cp_rect(fz_context* ctx, void* arg, float x0, float y0, float x1, float y1) {
    fz_rectto(ctx, (fz_path*)arg, x0, y0, x1, y1);
}

static const fz_path_walker g_copy_walker = {cp_move, cp_line, cp_curve, cp_close, NULL, NULL, NULL, cp_rect};

static fz_path* copy_path(fz_context* ctx, const fz_path* path) {
    fz_path* out = fz_new_path(ctx);
    fz_try(ctx) fz_walk_path(ctx, path, &g_copy_walker, out);
    fz_catch(ctx) {
        fz_drop_path(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

/* ---- text that pictures hide ----
 * A scanned page that keeps its words for search sets them over the scan
 * without showing them: invisible (render mode 3, or in an optional
 * content group that is off, which MuPDF passes on as invisible text), or
 * painted first and covered by the opaque scan painted over them. The
 * page shows the picture, not those words: their characters are flagged
 * hidden, so that the reader keeps them as text without showing them a
 * second time beside the picture. Invisible text over no picture (and
 * text a clip or a white fill hides) is not flagged. */

/* At most this many glyph-in-picture checks a page: a page of thousands
 * of pictures and glyphs keeps the rest of its text as it is. */
static const size_t kMaxHiddenChecks = (size_t)1 << 24;
/* How far (points) a glyph's origin may stand outside the picture. */
static const float kHiddenSlack = 0.5f;

typedef struct text_call {
    fz_text* text; /* kept */
    fz_matrix ctm;
    int invisible;   /* set not to show */
    size_t pictures; /* pictures painted before it */
} text_call;

typedef struct picture_spot {
    fz_rect box;
    int opaque; /* hides what was painted under it */
} picture_spot;

static void note_call(fz_context* ctx, capture_device* dev, const fz_text* text, fz_matrix ctm,
                      int invisible) {
    text_call* c;
    if ((dev->want & (RD_WANT_TEXT | RD_WANT_IMAGES)) != (RD_WANT_TEXT | RD_WANT_IMAGES)) return;
    dev->calls = rd_grow(ctx, dev->calls, &dev->cap_calls, dev->n_calls + 1, sizeof *dev->calls);
    c = &dev->calls[dev->n_calls];
    c->text = fz_keep_text(ctx, text);
    c->ctm = ctm;
    c->invisible = invisible;
    c->pictures = dev->n_spots;
    dev->n_calls++;
}

/* A picture painted at `box` (page space, within its clip). */
static void note_picture(fz_context* ctx, capture_device* dev, fz_rect box, int opaque) {
    picture_spot* s;
    if ((dev->want & (RD_WANT_TEXT | RD_WANT_IMAGES)) != (RD_WANT_TEXT | RD_WANT_IMAGES)) return;
    box = fz_intersect_rect(box, clip_top(dev));
    if (fz_is_empty_rect(box)) return;
    dev->spots = rd_grow(ctx, dev->spots, &dev->cap_spots, dev->n_spots + 1, sizeof *dev->spots);
    s = &dev->spots[dev->n_spots++];
    s->box = box;
    s->opaque = opaque;
}

static int point_order(const void* a, const void* b) {
    const fz_point *p = a, *q = b;
    if (p->y != q->y) return p->y < q->y ? -1 : 1;
    return p->x < q->x ? -1 : p->x > q->x;
}

/* Where a glyph stands, and its character. */
typedef struct unseen_glyph {
    fz_point o;
    int c;
} unseen_glyph;

static int unseen_order(const void* a, const void* b) {
    return point_order(&((const unseen_glyph*)a)->o, &((const unseen_glyph*)b)->o);
}

/* The first of pts[lo, hi) (sorted by unseen_order within the range)
 * whose y, or with `by_x` its x, is at least `v`, or with `past` more. */
static size_t first_from(const unseen_glyph* pts, size_t lo, size_t hi, float v, int by_x, int past) {
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        float k = by_x ? pts[mid].o.x : pts[mid].o.y;
        if (past ? k <= v : k < v)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

/* Whether a glyph of `pts` (sorted by unseen_order, none of them above
 * the slack over it) stands where `ch` stands; with `same`, one of its
 * character. */
static int spot_of(const unseen_glyph* pts, size_t n, const rd_char* ch, int same) {
    size_t lo = 0;
    int rows = 0;
    /* Row by row (glyphs of one y, sorted by x) within the slack. */
    while (lo < n && pts[lo].o.y <= ch->oy + kMarkSlack && rows++ < 8) {
        size_t end = first_from(pts, lo, n, pts[lo].o.y, 0, 1);
        size_t a = first_from(pts, lo, end, ch->ox - kMarkSlack, 1, 0);
        /* (Glyphs of two characters may stand on one spot.) */
        for (; a < end && pts[a].o.x <= ch->ox + kMarkSlack; a++)
            if (!same || pts[a].c == (int)ch->c) return 1;
        lo = end;
    }
    return 0;
}

/* Where in `pts` (sorted by unseen_order) the points begin that stand at
 * most the slack over `ch`. */
static size_t first_near(const unseen_glyph* pts, size_t n, const rd_char* ch) {
    return first_from(pts, 0, n, ch->oy - kMarkSlack, 0, 0);
}

/* Flags the page's characters that stand where a glyph of `pts` (sorted
 * in place) stands, but for those that a glyph of `kept` (sorted, or
 * none) shown at the same spot reads as. */
static void flag_chars(rd_page* p, unseen_glyph* pts, size_t n, const unseen_glyph* kept, size_t n_kept,
                       uint8_t flag) {
    size_t i;
    if (!n) return;
    qsort(pts, n, sizeof *pts, unseen_order);
    for (i = 0; i < p->n_chars; i++) {
        rd_char* ch = &p->chars[i];
        size_t lo;
        if (ch->hidden) continue;
        lo = first_near(pts, n, ch);
        if (!spot_of(pts + lo, n - lo, ch, 0)) continue;
        if (kept) {
            lo = first_near(kept, n_kept, ch);
            if (spot_of(kept + lo, n_kept - lo, ch, 1)) continue;
        }
        ch->hidden = flag;
    }
}

/* The origins of the glyphs of one text call that a picture hides, added
 * to `pts`; `checks` counts down the page's allowance. */
static void hidden_glyphs(fz_context* ctx, const capture_device* dev, const text_call* call,
                          unseen_glyph** pts, size_t* n, size_t* cap, size_t* checks) {
    const fz_text_span* span;
    size_t first = call->invisible ? 0 : call->pictures, j;
    for (span = call->text->head; span; span = span->next) {
        int i;
        for (i = 0; i < span->len; i++) {
            fz_point o = fz_transform_point(fz_make_point(span->items[i].x, span->items[i].y), call->ctm);
            for (j = first; j < dev->n_spots; j++) {
                const picture_spot* s = &dev->spots[j];
                if (*checks == 0) return;
                (*checks)--;
                if (!call->invisible && !s->opaque) continue;
                if (o.x < s->box.x0 - kHiddenSlack || o.x > s->box.x1 + kHiddenSlack ||
                    o.y < s->box.y0 - kHiddenSlack || o.y > s->box.y1 + kHiddenSlack)
                    continue;
                *pts = rd_grow(ctx, *pts, cap, *n + 1, sizeof **pts);
                (*pts)[*n].o = o;
                (*pts)[(*n)++].c = span->items[i].ucs;
                break;
            }
        }
    }
    (void)ctx;
}

/* Flags the page's characters that stand where a picture hides a glyph. */
static void mark_hidden(fz_context* ctx, capture_device* dev) {
    unseen_glyph* pts = NULL;
    if (!dev->n_spots || !dev->n_calls) return;
    fz_var(pts);
    fz_try(ctx) {
        size_t n = 0, cap = 0, checks = kMaxHiddenChecks, i;
        for (i = 0; i < dev->n_calls && checks; i++)
            hidden_glyphs(ctx, dev, &dev->calls[i], &pts, &n, &cap, &checks);
        flag_chars(dev->page, pts, n, NULL, 0, 1);
    }
    fz_always(ctx) free(pts);
    fz_catch(ctx) fz_rethrow(ctx);
}

/* ---- text that shows nowhere ----
 * A page may set text where it never shows: a text call wholly outside
 * its clip (a web page's element scrolled or cut away), or words of one
 * well past it (a cell's text cut at the cell's edge), whose characters
 * are flagged to show nowhere and left out, or under an opaque fill painted after it
 * (a browser's "skip to content" link under the page's banner), whose
 * characters are flagged hidden like the words a picture covers: out of
 * the page's flow, kept behind it. A fill counts only where it surely
 * hides: an upright rectangle, opaque, in no group with a blend mode (one
 * may let what is under it show), cut by rectangles only. */

static int rect_clips_only(const capture_device* dev);

typedef struct shown_glyph {
    fz_rect box;   /* its em box, page space */
    fz_point o;    /* its origin */
    int c;         /* its character */
    size_t covers; /* opaque fills painted before it */
} shown_glyph;

/* At most this many glyph-under-fill checks a page. */
static const size_t kMaxCoverChecks = (size_t)1 << 22;
/* How far (points) a glyph's box may reach past a fill that covers it. */
static const float kCoverSlack = 0.5f;

static void note_unseen(fz_context* ctx, capture_device* dev, fz_point o, int c) {
    dev->unseen = rd_grow(ctx, dev->unseen, &dev->cap_unseen, dev->n_unseen + 1, sizeof *dev->unseen);
    dev->unseen[dev->n_unseen].o = o;
    dev->unseen[dev->n_unseen++].c = c;
}

/* A glyph's em box, page space. */
static fz_rect glyph_em(fz_context* ctx, const fz_text_span* span, const fz_text_item* it, fz_matrix ctm) {
    float adv = 0.5f;
    fz_matrix trm = span->trm;
    fz_rect em;
    if (it->gid >= 0 && span->font) adv = fz_advance_glyph(ctx, span->font, it->gid, span->wmode);
    em = span->wmode ? fz_make_rect(-0.5f, 0, 0.5f, adv) : fz_make_rect(0, -0.2f, adv, 0.8f);
    trm.e = it->x;
    trm.f = it->y;
    return fz_transform_rect(fz_transform_rect(em, trm), ctm);
}

/* The glyphs of a shown text call: a call wholly outside its clip shows
 * nowhere, and so do its words that stand more than an em past it (a
 * spreadsheet's cell text run on past the cell's edge, under the next
 * cell's); a word the clip cuts keeps its letters, as does one just past
 * its edge. The others are kept to be checked against later fills. */
static void note_shown(fz_context* ctx, capture_device* dev, const fz_text* text, fz_matrix ctm) {
    const fz_text_span* span;
    fz_rect clip;
    int inside = 0;
    if (!(dev->want & RD_WANT_TEXT) || dev->drawing) return;
    clip = fz_expand_rect(clip_top(dev), kClipSlack);
    for (span = text->head; span && !inside; span = span->next) {
        int i;
        for (i = 0; i < span->len && !inside; i++) {
            fz_rect em = glyph_em(ctx, span, &span->items[i], ctm);
            /* (A mark of no advance has a box of no width: apart only
             * where it lies wholly past an edge.) */
            inside = !(em.x1 < clip.x0 || em.x0 > clip.x1 || em.y1 < clip.y0 || em.y0 > clip.y1);
        }
    }
    for (span = text->head; span; span = span->next) {
        int i, word_end = 0, near = 0;
        for (i = 0; i < span->len; i++) {
            const fz_text_item* it = &span->items[i];
            fz_point o = fz_transform_point(fz_make_point(it->x, it->y), ctm);
            shown_glyph* g;
            if (inside && i >= word_end) {
                /* The word from here: its letters, each where the one
                 * before it ends (not on the next line), or one blank. */
                fz_rect em = glyph_em(ctx, span, it, ctm), next;
                word_end = i + 1;
                near = 0;
                for (;;) {
                    float e = fz_max(em.x1 - em.x0, em.y1 - em.y0);
                    fz_rect reach = fz_expand_rect(em, e);
                    near = near || !(reach.x1 < clip.x0 || reach.x0 > clip.x1 || reach.y1 < clip.y0 ||
                                     reach.y0 > clip.y1);
                    if (it->ucs == ' ' || word_end >= span->len || span->items[word_end].ucs == ' ') break;
                    next = glyph_em(ctx, span, &span->items[word_end], ctm);
                    if (fz_is_empty_rect(fz_intersect_rect(fz_expand_rect(em, 0.25f * e), next))) break;
                    em = next;
                    word_end++;
                }
            }
            if (!inside || !near) {
                note_unseen(ctx, dev, o, it->ucs);
                continue;
            }
            dev->shown = rd_grow(ctx, dev->shown, &dev->cap_shown, dev->n_shown + 1, sizeof *dev->shown);
            g = &dev->shown[dev->n_shown++];
            g->box = glyph_em(ctx, span, it, ctm);
            g->o = o;
            g->c = it->ucs;
            g->covers = dev->n_covers;
        }
    }
}

/* An opaque fill that hides what was painted under it. */
static void note_cover(fz_context* ctx, capture_device* dev, const fz_path* path, fz_matrix ctm,
                       float alpha) {
    fz_rect box;
    if (!(dev->want & RD_WANT_TEXT) || dev->drawing || !dev->n_shown || dev->blend_from || alpha < 0.999f ||
        !rect_clips_only(dev) || !is_axis_rect(ctx, path, ctm))
        return;
    box = fz_intersect_rect(fz_bound_path(ctx, path, NULL, ctm), clip_top(dev));
    if (fz_is_empty_rect(box)) return;
    dev->covers = rd_grow(ctx, dev->covers, &dev->cap_covers, dev->n_covers + 1, sizeof *dev->covers);
    dev->covers[dev->n_covers++] = box;
}

/* Flags the page's characters outside their clips to show nowhere (but
 * for a character shown at the same spot: the next cell's own text under
 * the text run on from the cell before), then those that a fill covers as
 * hidden, as a picture's. */
static void mark_unseen(fz_context* ctx, capture_device* dev) {
    size_t i, j, checks = kMaxCoverChecks;
    unseen_glyph* kept = NULL;
    if (dev->n_unseen && dev->n_shown) {
        kept = fz_malloc_array(ctx, dev->n_shown, unseen_glyph);
        for (i = 0; i < dev->n_shown; i++) {
            kept[i].o = dev->shown[i].o;
            kept[i].c = dev->shown[i].c;
        }
        qsort(kept, dev->n_shown, sizeof *kept, unseen_order);
    }
    flag_chars(dev->page, dev->unseen, dev->n_unseen, kept, dev->n_shown, 2);
    fz_free(ctx, kept);
    dev->n_unseen = 0;
    for (i = 0; i < dev->n_shown && checks; i++) {
        const shown_glyph* g = &dev->shown[i];
        for (j = g->covers; j < dev->n_covers && checks; j++, checks--) {
            const fz_rect* c = &dev->covers[j];
            if (g->box.x0 >= c->x0 - kCoverSlack && g->box.x1 <= c->x1 + kCoverSlack &&
                g->box.y0 >= c->y0 - kCoverSlack && g->box.y1 <= c->y1 + kCoverSlack) {
                note_unseen(ctx, dev, g->o, g->c);
                break;
            }
        }
    }
    flag_chars(dev->page, dev->unseen, dev->n_unseen, NULL, 0, 1);
}

/* ---- drawings rendered into pictures ---- */

static void replay_clips(fz_context* ctx, capture_device* dev) {
    size_t i;
    for (i = 0; i < dev->n_clips; i++) {
        const clip_entry* e = &dev->clips[i];
        switch (e->kind) {
            case CLIP_PATH:
                fz_clip_path(ctx, dev->draw, e->path, e->even_odd, e->ctm, fz_infinite_rect);
                break;
            case CLIP_STROKE:
                fz_clip_stroke_path(ctx, dev->draw, e->path, e->stroke, e->ctm, fz_infinite_rect);
                break;
            case CLIP_TEXT:
                fz_clip_text(ctx, dev->draw, e->text, e->ctm, fz_infinite_rect);
                break;
            case CLIP_STROKE_TEXT:
                fz_clip_stroke_text(ctx, dev->draw, e->text, e->stroke, e->ctm, fz_infinite_rect);
                break;
            case CLIP_IMAGE:
                fz_clip_image_mask(ctx, dev->draw, e->image, e->ctm, fz_infinite_rect);
                break;
            default:
                continue; /* rectangles and soft masks: the picture's area holds them */
        }
        dev->replayed++;
    }
}

/* Starts a drawing that goes into a picture of `area` (page space) at
 * `scale` pixels a point; the calls that follow go into it until as many
 * ends as starts have come (depth). An invisible drawing is followed to
 * its end all the same, drawn nowhere. */
static void begin_drawing(fz_context* ctx, capture_device* dev, fz_rect area, float scale) {
    fz_irect box;
    double pixels;

    dev->drawing = 1;
    dev->depth = 0;
    dev->replayed = 0;
    if (!(dev->want & RD_WANT_IMAGES)) return;
    area = fz_intersect_rect(area, clip_top(dev));
    if (fz_is_empty_rect(area) || area.x1 - area.x0 < 0.5f || area.y1 - area.y0 < 0.5f) return;
    if (scale > kMaxScale) scale = kMaxScale;
    if (scale < 1) scale = 1;
    pixels = (double)(area.x1 - area.x0) * (area.y1 - area.y0) * scale * scale;
    if (pixels > kMaxPixels) scale *= (float)sqrt(kMaxPixels / pixels);
    dev->scale = scale;
    box = fz_round_rect(fz_transform_rect(area, fz_scale(scale, scale)));
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    fz_try(ctx) {
        dev->pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, NULL, 1);
        fz_clear_pixmap(ctx, dev->pix);
        dev->draw = fz_new_draw_device(ctx, fz_scale(scale, scale), dev->pix);
        replay_clips(ctx, dev);
    }
    fz_catch(ctx) {
        /* A drawing too large for the memory left is lost, not the page. */
        fz_drop_device(ctx, dev->draw);
        fz_drop_pixmap(ctx, dev->pix);
        dev->draw = NULL;
        dev->pix = NULL;
        dev->replayed = 0;
        if (fz_caught(ctx) != FZ_ERROR_MEMORY) fz_rethrow(ctx);
    }
}

/* The pixels of the picture that show anything (relative to its top
 * left); empty when none does. */
static fz_irect inked(const fz_pixmap* pix) {
    fz_irect r = {pix->w, pix->h, 0, 0};
    int x, y;
    for (y = 0; y < pix->h; y++) {
        const unsigned char* px = pix->samples + (size_t)y * pix->stride;
        for (x = 0; x < pix->w; x++, px += pix->n)
            if (px[pix->n - 1]) {
                if (x < r.x0) r.x0 = x;
                if (y < r.y0) r.y0 = y;
                if (x + 1 > r.x1) r.x1 = x + 1;
                if (y + 1 > r.y1) r.y1 = y + 1;
            }
    }
    return r;
}

static void png_chunk(fz_context* ctx, fz_buffer* out, const char* type, const unsigned char* data,
                      size_t len) {
    uLong crc = crc32(0, (const Bytef*)type, 4);
    if (len) crc = crc32(crc, data, (uInt)len);
    fz_append_int32_be(ctx, out, (int)len);
    fz_append_data(ctx, out, type, 4);
    if (len) fz_append_data(ctx, out, data, len);
    fz_append_int32_be(ctx, out, (int)(uint32_t)crc);
}

/* The part `r` of the drawn picture (RGB with premultiplied alpha) as an
 * RGBA PNG with straight alpha. Fully transparent pixels are written white: their
 * colour means nothing, and a reader that drops the alpha then shows the
 * picture on paper white instead of black. Caller drops the buffer. */
static fz_buffer* rgba_png(fz_context* ctx, const fz_pixmap* pix, fz_irect r) {
    int w = r.x1 - r.x0, h = r.y1 - r.y0;
    size_t row = 1 + (size_t)w * 4, raw_len = row * (size_t)h;
    unsigned char* raw = NULL;
    unsigned char* packed = NULL;
    fz_buffer* out = NULL;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    fz_var(raw);
    fz_var(packed);
    fz_var(out);
    fz_try(ctx) {
        unsigned char ihdr[13];
        uLongf packed_len = compressBound((uLong)raw_len);
        int x, y;
        raw = fz_malloc(ctx, raw_len);
        for (y = 0; y < h; y++) {
            const unsigned char* px = pix->samples + (size_t)(y + r.y0) * pix->stride + (size_t)r.x0 * pix->n;
            unsigned char* dst = raw + (size_t)y * row;
            *dst++ = 0;
            for (x = 0; x < w; x++, px += pix->n, dst += 4) {
                int a = px[3], k;
                for (k = 0; k < 3; k++) dst[k] = a ? (unsigned char)((px[k] * 255 + a / 2) / a) : 255;
                dst[3] = (unsigned char)a;
            }
        }
        /* Each row but the first as its difference from the row above (the
         * "up" filter), last row first so that each still has its row above
         * whole: a drawing's flat areas become runs of zeros, which deflate
         * packs smaller at level 3 than the rows themselves at level 6, in
         * about half the time. */
        for (y = h - 1; y > 0; y--) {
            unsigned char* cur = raw + (size_t)y * row;
            const unsigned char* up = cur - row;
            size_t i;
            cur[0] = 2;
            for (i = 1; i < row; i++) cur[i] = (unsigned char)(cur[i] - up[i]);
        }
        packed = fz_malloc(ctx, packed_len);
        if (rd_compress(packed, &packed_len, raw, (uLong)raw_len, 3) != Z_OK)
            fz_throw(ctx, FZ_ERROR_GENERIC, "picture compression failed");
        ihdr[0] = (unsigned char)(w >> 24);
        ihdr[1] = (unsigned char)(w >> 16);
        ihdr[2] = (unsigned char)(w >> 8);
        ihdr[3] = (unsigned char)w;
        ihdr[4] = (unsigned char)(h >> 24);
        ihdr[5] = (unsigned char)(h >> 16);
        ihdr[6] = (unsigned char)(h >> 8);
        ihdr[7] = (unsigned char)h;
        ihdr[8] = 8;  /* bits per sample */
        ihdr[9] = 6;  /* RGBA */
        ihdr[10] = 0; /* deflate */
        ihdr[11] = 0; /* adaptive filtering */
        ihdr[12] = 0; /* not interlaced */
        out = fz_new_buffer(ctx, packed_len + 64);
        fz_append_data(ctx, out, sig, sizeof sig);
        png_chunk(ctx, out, "IHDR", ihdr, sizeof ihdr);
        png_chunk(ctx, out, "IDAT", packed, packed_len);
        png_chunk(ctx, out, "IEND", NULL, 0);
    }
    fz_always(ctx) {
        fz_free(ctx, raw);
        fz_free(ctx, packed);
    }
    fz_catch(ctx) {
        fz_drop_buffer(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

static void keep_picture(fz_context* ctx, capture_device* dev, fz_pixmap* pix, fz_irect r, float scale) {
    rd_page* p = dev->page;
    fz_buffer* png = NULL;
    size_t kept = (size_t)-1;
    fz_var(png);
    fz_var(kept);
    fz_try(ctx) {
        rd_image* ri = PUSH(ctx, p, images, n_images, cap_images);
        memset(ri, 0, sizeof *ri);
        kept = p->n_images - 1;
        ri->box.x0 = (pix->x + r.x0) / scale;
        ri->box.y0 = (pix->y + r.y0) / scale;
        ri->box.x1 = (pix->x + r.x1) / scale;
        ri->box.y1 = (pix->y + r.y1) / scale;
        ri->width = r.x1 - r.x0;
        ri->height = r.y1 - r.y0;
        if (dev->want & RD_WANT_IMAGE_DATA) {
            unsigned char* data;
            size_t len;
            png = rgba_png(ctx, pix, r);
            len = fz_buffer_storage(ctx, png, &data);
            p->image_bytes = rd_grow(ctx, p->image_bytes, &p->cap_image_bytes, p->n_image_bytes + len, 1);
            memcpy(p->image_bytes + p->n_image_bytes, data, len);
            ri->format = RD_IMAGE_PNG;
            ri->offset = p->n_image_bytes;
            ri->length = len;
            p->n_image_bytes += len;
        }
    }
    fz_always(ctx) fz_drop_buffer(ctx, png);
    fz_catch(ctx) {
        /* A picture that cannot be encoded keeps its place without bytes. */
        if (fz_caught(ctx) != FZ_ERROR_MEMORY || kept == (size_t)-1) fz_rethrow(ctx);
        p->images[kept].format = 0;
        p->images[kept].length = 0;
    }
}

/* Emits the held picture, if any. */
static void flush_held(fz_context* ctx, capture_device* dev) {
    fz_pixmap* pix = dev->held;
    dev->held = NULL;
    if (!pix) return;
    fz_irect r = dev->held_ink;
    r.x0 -= pix->x;
    r.x1 -= pix->x;
    r.y0 -= pix->y;
    r.y1 -= pix->y;
    fz_try(ctx) keep_picture(ctx, dev, pix, r, dev->held_scale);
    fz_always(ctx) fz_drop_pixmap(ctx, pix);
    fz_catch(ctx) fz_rethrow(ctx);
}

/* Paints the part `ink` (absolute) of src, where all of its ink lies, over
 * dst (both premultiplied RGBA, on one pixel grid; dst holds `ink`). */
static void paint_over(fz_pixmap* dst, const fz_pixmap* src, fz_irect ink) {
    fz_irect r = {ink.x0 - src->x, ink.y0 - src->y, ink.x1 - src->x, ink.y1 - src->y};
    int x, y, k;
    for (y = r.y0; y < r.y1; y++) {
        const unsigned char* s = src->samples + (size_t)y * src->stride + (size_t)r.x0 * 4;
        unsigned char* d =
            dst->samples + (size_t)(src->y + y - dst->y) * dst->stride + (size_t)(src->x + r.x0 - dst->x) * 4;
        for (x = r.x0; x < r.x1; x++, s += 4, d += 4) {
            int keep = 255 - s[3];
            for (k = 0; k < 4; k++) d[k] = (unsigned char)(s[k] + (d[k] * keep + 127) / 255);
        }
    }
}

/* The picture's inked area in its pixel grid (absolute). */
static fz_irect inked_area(const fz_pixmap* pix) {
    fz_irect r = inked(pix);
    r.x0 += pix->x;
    r.x1 += pix->x;
    r.y0 += pix->y;
    r.y1 += pix->y;
    return r;
}

/* Whether the pixmap's grid holds the area. */
static int holds_area(const fz_pixmap* pix, fz_irect r) {
    return r.x0 >= pix->x && r.y0 >= pix->y && r.x1 <= pix->x + pix->w && r.y1 <= pix->y + pix->h;
}

/* The grid for a held picture grown to `u` (absolute pixels): u with room
 * of half its size on each side, where it grew past the held grid or where
 * the held grid had that room, within the page, so that a drawing that
 * grows piece by piece (a map's shaded areas side by side) is painted into
 * one grid a few times over instead of a fresh grid, cleared, for every
 * piece. Without that room (more than the most pixels a picture gets) the
 * grid is u. What lies outside the inked area is never written, so the
 * room changes no picture. */
static fz_irect union_grid(const capture_device* dev, fz_irect u) {
    const fz_pixmap* held = dev->held;
    const int dx = (u.x1 - u.x0) / 2, dy = (u.y1 - u.y0) / 2;
    const int hx0 = held->x, hy0 = held->y, hx1 = held->x + held->w, hy1 = held->y + held->h;
    fz_irect g, page = fz_round_rect(fz_transform_rect(dev->page_box, fz_scale(dev->scale, dev->scale)));
    /* Grown past the held grid: the whole room; else what the grid had. */
    g.x0 = u.x0 < hx0 ? u.x0 - dx : fz_maxi(hx0, u.x0 - dx);
    g.y0 = u.y0 < hy0 ? u.y0 - dy : fz_maxi(hy0, u.y0 - dy);
    g.x1 = u.x1 > hx1 ? u.x1 + dx : fz_mini(hx1, u.x1 + dx);
    g.y1 = u.y1 > hy1 ? u.y1 + dy : fz_mini(hy1, u.y1 + dy);
    g = fz_intersect_irect(g, page);
    if (g.x0 > u.x0 || g.y0 > u.y0 || g.x1 < u.x1 || g.y1 < u.y1) return u;
    if ((double)(g.x1 - g.x0) * (g.y1 - g.y0) > kMaxPixels) return u;
    return g;
}

/* A drawn picture waits for the next one: drawings made of many small
 * pieces (a logo's gradient strokes, a chart's shaded bars) become one
 * picture where the pieces touch, not a pile of slivers. The held
 * picture's inked area is kept beside it, and a piece that falls inside
 * the held picture's grid is painted into it where it is, so that a
 * drawing of many pieces costs the pixels of its pieces, not those of the
 * whole picture again for every piece. */
static void hold_picture(fz_context* ctx, capture_device* dev, fz_pixmap* pix) {
    fz_irect a, b, u;
    fz_pixmap* both = NULL;
    int gap = (int)(kMergeGap * dev->scale);

    b = inked_area(pix);
    if (b.x1 <= b.x0 || b.y1 <= b.y0) {
        fz_drop_pixmap(ctx, pix);
        return;
    }
    if (dev->held && dev->held_scale == dev->scale) {
        a = dev->held_ink;
        u.x0 = a.x0 < b.x0 ? a.x0 : b.x0;
        u.y0 = a.y0 < b.y0 ? a.y0 : b.y0;
        u.x1 = a.x1 > b.x1 ? a.x1 : b.x1;
        u.y1 = a.y1 > b.y1 ? a.y1 : b.y1;
        if (a.x0 <= b.x1 + gap && b.x0 <= a.x1 + gap && a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap &&
            (double)(u.x1 - u.x0) * (u.y1 - u.y0) <= kMaxPixels) {
            if (holds_area(dev->held, u)) {
                paint_over(dev->held, pix, b);
                fz_drop_pixmap(ctx, pix);
                dev->held_ink = u;
                return;
            }
            fz_var(both);
            fz_try(ctx) {
                both = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), union_grid(dev, u), NULL, 1);
                fz_clear_pixmap(ctx, both);
                paint_over(both, dev->held, a);
                paint_over(both, pix, b);
            }
            fz_catch(ctx) {
                /* Without memory for the union the two stay apart. */
                fz_drop_pixmap(ctx, both);
                both = NULL;
                if (fz_caught(ctx) != FZ_ERROR_MEMORY) {
                    fz_drop_pixmap(ctx, pix);
                    fz_rethrow(ctx);
                }
            }
            if (both) {
                fz_drop_pixmap(ctx, pix);
                fz_drop_pixmap(ctx, dev->held);
                dev->held = both;
                dev->held_ink = u;
                return;
            }
        }
    }
    fz_try(ctx) flush_held(ctx, dev);
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, pix);
        fz_rethrow(ctx);
    }
    dev->held = pix;
    dev->held_scale = dev->scale;
    dev->held_ink = b;
}

static void end_drawing(fz_context* ctx, capture_device* dev) {
    fz_pixmap* pix = dev->pix;
    fz_device* draw = dev->draw;

    dev->drawing = 0;
    dev->pix = NULL;
    dev->draw = NULL;
    if (!draw) return;
    fz_try(ctx) {
        while (dev->replayed > 0) {
            fz_pop_clip(ctx, draw);
            dev->replayed--;
        }
        fz_close_device(ctx, draw);
    }
    fz_always(ctx) fz_drop_device(ctx, draw);
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, pix);
        fz_rethrow(ctx);
    }
    hold_picture(ctx, dev, pix);
}

/* One call that opens (+1), closes (-1) or stays (0) within a drawing. */
static void step_drawing(fz_context* ctx, capture_device* dev, int delta) {
    dev->depth += delta;
    if (dev->depth <= 0) end_drawing(ctx, dev);
}

/* ---- paths ---- */

static int rect_clips_only(const capture_device* dev) {
    size_t i;
    for (i = 0; i < dev->n_clips; i++)
        if (dev->clips[i].kind != CLIP_RECT) return 0;
    return 1;
}

typedef struct {
    rd_page* page;
    fz_matrix ctm;
} walk_arg;

static void add_cmd(fz_context* ctx, walk_arg* w, int op, const float* pts, int npts) {
    rd_path_cmd* c = PUSH(ctx, w->page, cmds, n_cmds, cap_cmds);
    int i;
    memset(c, 0, sizeof *c);
    c->op = (uint8_t)op;
    for (i = 0; i < npts; i++) {
        fz_point pt = fz_transform_point_xy(pts[2 * i], pts[2 * i + 1], w->ctm);
        c->p[2 * i] = pt.x;
        c->p[2 * i + 1] = pt.y;
    }
}

static void w_move(fz_context* ctx, void* arg, float x, float y) {
    float p[2] = {x, y};
    add_cmd(ctx, (walk_arg*)arg, RD_PATH_MOVE, p, 1);
}
static void w_line(fz_context* ctx, void* arg, float x, float y) {
    float p[2] = {x, y};
    add_cmd(ctx, (walk_arg*)arg, RD_PATH_LINE, p, 1);
}
static void w_curve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    float p[6] = {x1, y1, x2, y2, x3, y3};
    add_cmd(ctx, (walk_arg*)arg, RD_PATH_CURVE, p, 3);
}
static void w_close(fz_context* ctx, void* arg) { add_cmd(ctx, (walk_arg*)arg, RD_PATH_CLOSE, NULL, 0); }

static const fz_path_walker g_walker = {w_move, w_line, w_curve, w_close, NULL, NULL, NULL, NULL};

/* What a stroke's dash pattern looks like: dashes no longer than about
 * the line is wide are dots; a dash of six widths or more is long. */
static uint8_t dash_style(const fz_stroke_state* s) {
    float w, longest = 0;
    int i, dots = 0, dashes = 0, n;
    if (!s || s->dash_len <= 0) return RD_DASH_NONE;
    n = s->dash_len > 32 ? 32 : s->dash_len;
    w = s->linewidth > 0 ? s->linewidth : 1.0f;
    /* An odd list repeats with on and off swapped: its ons are every entry. */
    for (i = 0; i < n; i += (n % 2 ? 1 : 2)) {
        float on = s->dash_list[i];
        if (on <= 1.5f * w)
            dots++;
        else
            dashes++;
        if (on > longest) longest = on;
    }
    if (longest <= 0) return RD_DASH_DOT; /* dashes of no length: the caps' dots */
    if (!dashes) return RD_DASH_DOT;
    if (!dots) return longest >= 6 * w && longest >= 6 ? RD_DASH_LONG : RD_DASH;
    return dots == 1 ? RD_DASH_DOT_DASH : RD_DASH_DOT_DOT;
}

/* ---- strokes a clip cuts ----
 * A browser sets a fieldset's legend into its frame by clipping the
 * frame's stroke to the page less the legend's box: the frame shows with a
 * gap there, and the legend's text stands in the gap. A stroke of lines
 * along the axes under clips of rectangles (one cut out of another) keeps
 * the pieces that show; any other clip leaves it whole, as before. */

/* The rectangles along the axes a path is made of, one a closed piece of
 * four corners: read into r (room for cap), each with the way round it
 * runs in sign when sign is kept; ok falls to 0 for any other path. */
typedef struct {
    fz_rect* r;
    int* sign;
    int cap, n, ok;
    fz_matrix ctm;
    fz_point pts[6];
    int n_pts;
} rect_pieces;

static void rp_end(rect_pieces* rp) {
    fz_rect b;
    float area = 0;
    int i, n = rp->n_pts;
    if (n == 0) return;
    rp->n_pts = 0;
    if (n == 5 && fabsf(rp->pts[4].x - rp->pts[0].x) < 0.01f && fabsf(rp->pts[4].y - rp->pts[0].y) < 0.01f)
        n = 4;
    if (n != 4 || rp->n >= rp->cap) {
        rp->ok = 0;
        return;
    }
    b = fz_make_rect(rp->pts[0].x, rp->pts[0].y, rp->pts[0].x, rp->pts[0].y);
    for (i = 0; i < 4; i++) {
        const fz_point a = rp->pts[i], c = rp->pts[(i + 1) % 4];
        if (fabsf(a.x - c.x) > 0.01f && fabsf(a.y - c.y) > 0.01f) rp->ok = 0;
        b = fz_include_point_in_rect(b, a);
        area += a.x * c.y - c.x * a.y;
    }
    rp->r[rp->n] = b;
    if (rp->sign) rp->sign[rp->n] = area < 0 ? -1 : 1;
    rp->n++;
}
static void rp_point(rect_pieces* rp, float x, float y) {
    if (rp->n_pts >= 6) {
        rp->ok = 0;
        return;
    }
    rp->pts[rp->n_pts++] = fz_transform_point_xy(x, y, rp->ctm);
}
static void rp_move(fz_context* ctx, void* arg, float x, float y) {
    (void)ctx;
    rp_end((rect_pieces*)arg);
    rp_point((rect_pieces*)arg, x, y);
}
static void rp_line(fz_context* ctx, void* arg, float x, float y) {
    (void)ctx;
    rp_point((rect_pieces*)arg, x, y);
}
static void rp_curve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    (void)ctx, (void)x1, (void)y1, (void)x2, (void)y2, (void)x3, (void)y3;
    ((rect_pieces*)arg)->ok = 0;
}
static void rp_close(fz_context* ctx, void* arg) {
    (void)ctx;
    rp_end((rect_pieces*)arg);
}
static void rp_rect(fz_context* ctx, void* arg, float x0, float y0, float x1, float y1) {
    rect_pieces* rp = (rect_pieces*)arg;
    (void)ctx;
    rp_end(rp);
    rp_point(rp, x0, y0);
    rp_point(rp, x1, y0);
    rp_point(rp, x1, y1);
    rp_point(rp, x0, y1);
    rp_end(rp);
}

static const fz_path_walker g_rect_pieces_walker = {rp_move, rp_line, rp_curve, rp_close,
                                                    NULL,    NULL,    NULL,     rp_rect};

/* Reads the rectangles of path under ctm into r (room for cap) and, with
 * sign, the way round each runs. Answers how many, or -1 when the path is
 * not all rectangles along the axes or has more. */
static int read_rects(fz_context* ctx, const fz_path* path, fz_matrix ctm, fz_rect* r, int* sign, int cap) {
    rect_pieces rp;
    memset(&rp, 0, sizeof rp);
    rp.r = r;
    rp.sign = sign;
    rp.cap = cap;
    rp.ok = 1;
    rp.ctm = ctm;
    fz_walk_path(ctx, path, &g_rect_pieces_walker, &rp);
    rp_end(&rp);
    return rp.ok ? rp.n : -1;
}

static int inside_set(const rect_set* rs, fz_point p) {
    int i, count = 0, winding = 0;
    for (i = 0; i < rs->n; i++) {
        const fz_rect r = rs->r[i];
        if (p.x > r.x0 && p.x < r.x1 && p.y > r.y0 && p.y < r.y1) {
            count++;
            winding += rs->sign[i];
        }
    }
    return rs->even_odd ? (count & 1) : winding != 0;
}

typedef struct {
    fz_point a[kMaxCutLines], b[kMaxCutLines];
    fz_point c1[kMaxCutLines], c2[kMaxCutLines]; /* a curve's control points */
    char curve[kMaxCutLines];
    int n, ok;
    fz_matrix ctm;
    fz_point start, at;
    int open;
} line_list;

static void ll_add(line_list* ll, fz_point to) {
    if (!ll->open) {
        ll->ok = 0;
        return;
    }
    if (fabsf(to.x - ll->at.x) > 0.01f && fabsf(to.y - ll->at.y) > 0.01f) ll->ok = 0;
    if (ll->n >= kMaxCutLines) {
        ll->ok = 0;
        return;
    }
    ll->a[ll->n] = ll->at;
    ll->b[ll->n] = to;
    ll->curve[ll->n] = 0;
    ll->n++;
    ll->at = to;
}
static void ll_move(fz_context* ctx, void* arg, float x, float y) {
    line_list* ll = (line_list*)arg;
    (void)ctx;
    ll->start = ll->at = fz_transform_point_xy(x, y, ll->ctm);
    ll->open = 1;
}
static void ll_line(fz_context* ctx, void* arg, float x, float y) {
    line_list* ll = (line_list*)arg;
    (void)ctx;
    ll_add(ll, fz_transform_point_xy(x, y, ll->ctm));
}
static void ll_curve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    line_list* ll = (line_list*)arg;
    (void)ctx;
    if (!ll->open || ll->n >= kMaxCutLines) {
        ll->ok = 0;
        return;
    }
    ll->a[ll->n] = ll->at;
    ll->c1[ll->n] = fz_transform_point_xy(x1, y1, ll->ctm);
    ll->c2[ll->n] = fz_transform_point_xy(x2, y2, ll->ctm);
    ll->b[ll->n] = ll->at = fz_transform_point_xy(x3, y3, ll->ctm);
    ll->curve[ll->n] = 1;
    ll->n++;
}
static void ll_close(fz_context* ctx, void* arg) {
    line_list* ll = (line_list*)arg;
    (void)ctx;
    if (ll->open && (ll->at.x != ll->start.x || ll->at.y != ll->start.y)) ll_add(ll, ll->start);
}

static const fz_path_walker g_line_walker = {ll_move, ll_line, ll_curve, ll_close, NULL, NULL, NULL, NULL};

/* Does the stroke show at p under every clip of sets? A stroke along a
 * clip's edge shows half its width: a point a little to either side that
 * shows will do. */
static int shows_at(rect_set* const* sets, int n_sets, fz_point p, int horizontal) {
    int side, i;
    for (side = 0; side < 3; side++) {
        const float d = side == 0 ? 0 : side == 1 ? kClipSlack : -kClipSlack;
        const fz_point q = horizontal ? fz_make_point(p.x, p.y + d) : fz_make_point(p.x + d, p.y);
        int all = 1;
        for (i = 0; i < n_sets && all; i++) all = inside_set(sets[i], q);
        if (all) return 1;
    }
    return 0;
}

static int cmp_float(const void* a, const void* b) {
    const float x = *(const float*)a, y = *(const float*)b;
    return x < y ? -1 : x > y;
}

/* The edges of sets' rectangles strictly inside [lo, hi] along x (or y),
 * with lo and hi, ascending, into at. Answers how many. */
static int edges_within(rect_set* const* sets, int n_sets, int along_x, float lo, float hi, float* at) {
    int n = 0, s, i;
    at[n++] = lo;
    for (s = 0; s < n_sets; s++)
        for (i = 0; i < sets[s]->n; i++) {
            const fz_rect r = sets[s]->r[i];
            const float e0 = along_x ? r.x0 : r.y0, e1 = along_x ? r.x1 : r.y1;
            if (e0 > lo + 0.01f && e0 < hi - 0.01f) at[n++] = e0;
            if (e1 > lo + 0.01f && e1 < hi - 0.01f) at[n++] = e1;
        }
    at[n++] = hi;
    qsort(at, (size_t)n, sizeof at[0], cmp_float);
    return n;
}

/* The line from a to b cut where the clips' edges cross it, from a on:
 * the points at its cuts (n + 1 of them, a first, b last) and whether each
 * of the n pieces shows (as its middle does). Answers n. */
static int cut_line(rect_set* const* sets, int n_sets, fz_point a, fz_point b, float* at, char* shows) {
    const int horizontal = fabsf(a.y - b.y) <= 0.01f;
    const float from = horizontal ? a.x : a.y, to = horizontal ? b.x : b.y;
    const float lo = fminf(from, to), hi = fmaxf(from, to);
    int n = edges_within(sets, n_sets, horizontal, lo, hi, at), i, k;
    if (from > to)
        for (i = 0, k = n - 1; i < k; i++, k--) {
            const float t = at[i];
            at[i] = at[k];
            at[k] = t;
        }
    for (i = 0; i + 1 < n; i++) {
        const float m = (at[i] + at[i + 1]) / 2;
        shows[i] = (char)shows_at(sets, n_sets, horizontal ? fz_make_point(m, a.y) : fz_make_point(a.x, m),
                                  horizontal);
    }
    return n - 1;
}

/* The page's clips as sets of rectangles, into sets (four at most); plain
 * rectangles are left to the clip's bounds. Answers how many, or 0 when a
 * clip of another shape is among them. */
static int clip_rect_sets(fz_context* ctx, capture_device* dev, rect_set** sets) {
    int n_sets = 0;
    size_t c;
    for (c = 0; c < dev->n_clips; c++) {
        clip_entry* e = &dev->clips[c];
        if (e->kind == CLIP_RECT) continue;
        if (e->kind != CLIP_PATH || !e->path || n_sets == 4) return 0;
        /* Read once: every path under the clip asks again. */
        if (!e->rects_read) {
            int n;
            memset(&e->rects, 0, sizeof e->rects);
            n = read_rects(ctx, e->path, e->ctm, e->rects.r, e->rects.sign, kMaxClipRects);
            e->rects.ok = n >= 0;
            e->rects.n = n > 0 ? n : 0;
            e->rects.even_odd = e->even_odd;
            e->rects_read = 1;
        }
        if (!e->rects.ok || e->rects.n == 0) return 0;
        sets[n_sets++] = &e->rects;
    }
    return n_sets;
}

/* A fill of rectangles along the axes (a dashed border's dashes), at most. */
enum { kMaxFillRects = 256 };

static int shows_in_all(rect_set* const* sets, int n_sets, fz_point p) {
    int s;
    for (s = 0; s < n_sets; s++)
        if (!inside_set(sets[s], p)) return 0;
    return 1;
}

/* Writes the parts of a fill of rectangles that its clips show into the
 * page's commands, as rectangles, and their bounds into box. Answers 0,
 * having written nothing, when the fill shows whole or cannot be cut so. */
static int cut_fill(fz_context* ctx, capture_device* dev, walk_arg* w, const fz_path* path, fz_matrix ctm,
                    int even_odd, fz_rect* box) {
    rect_set* sets[4];
    rect_set own, page_clip;
    fz_rect rects[kMaxFillRects];
    int n_rects, n_sets, cut = 0, any = 0, k, i, j, nx, ny, pass;
    float xs[2 + 2 * 4 * kMaxClipRects], ys[2 + 2 * 4 * kMaxClipRects];
    fz_rect bounds = fz_empty_rect;

    n_sets = clip_rect_sets(ctx, dev, sets);
    if (n_sets == 0 && dev->n_clips > 0 && rect_clips_only(dev) &&
        !fz_contains_rect(clip_top(dev), fz_intersect_rect(*box, dev->page_box))) {
        /* A few rectangles under rectangles alone that cut them: a browser
         * draws a box's border as the box less its inside, filled even-odd
         * and clipped to one edge's strip. What shows is the fill's own
         * shape within the clip, read over the part the clip holds. One
         * only the page's edge cuts stays whole: a table's rules run off
         * the page still span its cells. */
        memset(&own, 0, sizeof own);
        own.n = read_rects(ctx, path, ctm, own.r, own.sign, kMaxClipRects);
        if (own.n <= 0) return 0;
        own.even_odd = even_odd;
        memset(&page_clip, 0, sizeof page_clip);
        page_clip.r[0] = clip_top(dev);
        page_clip.sign[0] = 1;
        page_clip.n = 1;
        sets[0] = &own;
        sets[1] = &page_clip;
        n_sets = 2;
        rects[0] = fz_intersect_rect(*box, clip_top(dev));
        n_rects = fz_is_empty_rect(rects[0]) ? 0 : 1;
        cut = 1;
    } else {
        if (n_sets == 0 || even_odd) return 0;
        n_rects = read_rects(ctx, path, ctm, rects, NULL, kMaxFillRects);
    }
    /* First whether any part is hidden, then the parts that show. */
    for (pass = 0; pass < 2 && n_rects > 0; pass++) {
        if (pass == 1 && !cut) break;
        if (pass == 1) w->ctm = fz_identity;
        for (k = 0; k < n_rects; k++) {
            const fz_rect r = rects[k];
            nx = edges_within(sets, n_sets, 1, r.x0, r.x1, xs);
            ny = edges_within(sets, n_sets, 0, r.y0, r.y1, ys);
            for (j = 0; j + 1 < ny; j++)
                for (i = 0; i + 1 < nx; i++) {
                    int e = i;
                    float pts[8];
                    if (shows_in_all(sets, n_sets,
                                     fz_make_point((xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2))) {
                        if (pass == 0) continue;
                    } else {
                        cut = 1;
                        continue;
                    }
                    /* A run of parts that show across the band, as one. */
                    while (e + 2 < nx &&
                           shows_in_all(sets, n_sets,
                                        fz_make_point((xs[e + 1] + xs[e + 2]) / 2, (ys[j] + ys[j + 1]) / 2)))
                        e++;
                    pts[0] = xs[i], pts[1] = ys[j], pts[2] = xs[e + 1], pts[3] = ys[j];
                    pts[4] = xs[e + 1], pts[5] = ys[j + 1], pts[6] = xs[i], pts[7] = ys[j + 1];
                    add_cmd(ctx, w, RD_PATH_MOVE, pts, 1);
                    add_cmd(ctx, w, RD_PATH_LINE, pts + 2, 1);
                    add_cmd(ctx, w, RD_PATH_LINE, pts + 4, 1);
                    add_cmd(ctx, w, RD_PATH_LINE, pts + 6, 1);
                    add_cmd(ctx, w, RD_PATH_CLOSE, NULL, 0);
                    if (!any) bounds = fz_make_rect(pts[0], pts[1], pts[4], pts[5]);
                    any = 1;
                    bounds = fz_union_rect(bounds, fz_make_rect(pts[0], pts[1], pts[4], pts[5]));
                    i = e;
                }
        }
    }
    if (!cut) return 0;
    *box = bounds;
    return 1;
}

/* ---- fills a row of dashes clips ----
 * A browser may draw a dashed or dotted border as the border's fill under
 * a clip of one rectangle a dash, all in a row along the border. What
 * shows is the dashes: the fill is written as them, so that the rule is
 * found dashed (layout_dots.cpp), where it would else be drawn solid. */
enum { kLeastClipDashes = 6, kMostClipDashes = 256 };
static const float kClipDashThickest = 4.0f; /* points a row of dashes is thick, at most */

static int cmp_rect_x(const void* a, const void* b) {
    const float d = ((const fz_rect*)a)->x0 - ((const fz_rect*)b)->x0;
    return d < 0 ? -1 : d > 0;
}
static int cmp_rect_y(const void* a, const void* b) {
    const float d = ((const fz_rect*)a)->y0 - ((const fz_rect*)b)->y0;
    return d < 0 ? -1 : d > 0;
}

/* Whether the rectangles r (n of them) stand in one row (or, across, one
 * column) of one thickness, apart: sorted along it when they do. */
static int dash_row(fz_rect* r, int n, int across) {
    int i, gaps = 0;
    qsort(r, (size_t)n, sizeof *r, across ? cmp_rect_y : cmp_rect_x);
    for (i = 0; i < n; i++) {
        const float lo = across ? r[i].x0 : r[i].y0, hi = across ? r[i].x1 : r[i].y1;
        const float lo0 = across ? r[0].x0 : r[0].y0, hi0 = across ? r[0].x1 : r[0].y1;
        if (fabsf(lo - lo0) > 0.1f || fabsf(hi - hi0) > 0.1f || hi - lo > kClipDashThickest) return 0;
        if (i > 0) {
            const float gap = across ? r[i].y0 - r[i - 1].y1 : r[i].x0 - r[i - 1].x1;
            if (gap < -0.01f) return 0;
            gaps += gap > 0.1f;
        }
    }
    return gaps * 2 >= n - 1;
}

/* Writes the dashes of a fill the innermost clip, a row of dashes, shows
 * into the page's commands, and their bounds into box. Answers 0, having
 * written nothing, for any other fill or clip. */
static int dash_clipped_fill(fz_context* ctx, capture_device* dev, walk_arg* w, const fz_path* path,
                             fz_matrix ctm, int even_odd, fz_rect* box) {
    fz_rect dashes[kMostClipDashes], shown, bounds = fz_empty_rect;
    rect_set own;
    const clip_entry* e;
    int n, k, any = 0;
    if (dev->n_clips == 0) return 0;
    e = &dev->clips[dev->n_clips - 1];
    if (e->kind != CLIP_PATH || !e->path || fz_is_empty_rect(e->rect) ||
        fminf(e->rect.x1 - e->rect.x0, e->rect.y1 - e->rect.y0) > kClipDashThickest)
        return 0;
    n = read_rects(ctx, e->path, e->ctm, dashes, NULL, kMostClipDashes);
    if (n < kLeastClipDashes || !(dash_row(dashes, n, 0) || dash_row(dashes, n, 1))) return 0;
    /* The fill's own shape, to tell which dashes it covers. */
    memset(&own, 0, sizeof own);
    own.n = read_rects(ctx, path, ctm, own.r, own.sign, kMaxClipRects);
    if (own.n <= 0) return 0;
    own.even_odd = even_odd;
    shown = fz_intersect_rect(*box, clip_top(dev));
    w->ctm = fz_identity;
    for (k = 0; k < n; k++) {
        const fz_rect c = fz_intersect_rect(dashes[k], shown);
        float pts[8];
        if (fz_is_empty_rect(c) || !inside_set(&own, fz_make_point((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2)))
            continue;
        pts[0] = c.x0, pts[1] = c.y0, pts[2] = c.x1, pts[3] = c.y0;
        pts[4] = c.x1, pts[5] = c.y1, pts[6] = c.x0, pts[7] = c.y1;
        add_cmd(ctx, w, RD_PATH_MOVE, pts, 1);
        add_cmd(ctx, w, RD_PATH_LINE, pts + 2, 1);
        add_cmd(ctx, w, RD_PATH_LINE, pts + 4, 1);
        add_cmd(ctx, w, RD_PATH_LINE, pts + 6, 1);
        add_cmd(ctx, w, RD_PATH_CLOSE, NULL, 0);
        bounds = any ? fz_union_rect(bounds, c) : c;
        any = 1;
    }
    if (!any) return 0;
    *box = bounds;
    return 1;
}

/* Whether curve k (a rounded corner) shows: 1 wholly, 0 not at all, -1 in
 * part (no clip's edge may run through its bounds). */
static int curve_shows(rect_set* const* sets, int n_sets, const line_list* ll, int k) {
    fz_rect b = fz_make_rect(ll->a[k].x, ll->a[k].y, ll->a[k].x, ll->a[k].y);
    int s, i, all = 1;
    b = fz_include_point_in_rect(b, ll->c1[k]);
    b = fz_include_point_in_rect(b, ll->c2[k]);
    b = fz_include_point_in_rect(b, ll->b[k]);
    for (s = 0; s < n_sets; s++)
        for (i = 0; i < sets[s]->n; i++) {
            const fz_rect r = sets[s]->r[i];
            const int meets = r.x0 < b.x1 && r.x1 > b.x0 && r.y0 < b.y1 && r.y1 > b.y0;
            const int holds = r.x0 <= b.x0 && r.x1 >= b.x1 && r.y0 <= b.y0 && r.y1 >= b.y1;
            if (meets && !holds) return -1;
        }
    for (s = 0; s < n_sets && all; s++)
        all = inside_set(sets[s], fz_make_point((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2));
    return all;
}

/* Writes the parts of the stroke that its clips show into the page's
 * commands, each line's runs as lines of their own (an office program may
 * close every part of a path, and a part that turned a corner would come
 * back over the hidden gap), and their bounds into box. Answers 0, having
 * written nothing, when the stroke shows whole or cannot be cut so. */
static int cut_stroke(fz_context* ctx, capture_device* dev, walk_arg* w, const fz_path* path, fz_matrix ctm,
                      fz_rect* box) {
    rect_set* sets[4];
    rect_set page_clip;
    int n_sets, cut = 0, any = 0, k, i, n;
    line_list lines;
    fz_rect bounds = fz_empty_rect;
    float at[2 + 2 * 4 * kMaxClipRects];
    char shows[1 + 2 * 4 * kMaxClipRects];

    n_sets = clip_rect_sets(ctx, dev, sets);
    if (n_sets == 0 && dev->n_clips > 0 && rect_clips_only(dev) && !fz_contains_rect(clip_top(dev), *box)) {
        /* Under rectangles alone, their meet: a browser's frame round a box
         * split across pages runs past the page's content to the box's top,
         * over the head line it prints above. */
        memset(&page_clip, 0, sizeof page_clip);
        page_clip.r[0] = clip_top(dev);
        page_clip.sign[0] = 1;
        page_clip.n = page_clip.ok = 1;
        sets[n_sets++] = &page_clip;
    }
    if (n_sets == 0) return 0;
    memset(&lines, 0, sizeof lines);
    lines.ok = 1;
    lines.ctm = ctm;
    fz_walk_path(ctx, path, &g_line_walker, &lines);
    if (!lines.ok || lines.n == 0) return 0;
    for (k = 0; k < lines.n; k++) {
        if (lines.curve[k]) {
            const int whole = curve_shows(sets, n_sets, &lines, k);
            if (whole < 0) return 0;
            cut = cut || !whole;
            continue;
        }
        n = cut_line(sets, n_sets, lines.a[k], lines.b[k], at, shows);
        for (i = 0; i < n; i++) cut = cut || !shows[i];
    }
    if (!cut) return 0;
    w->ctm = fz_identity;
    for (k = 0; k < lines.n; k++) {
        const fz_point a = lines.a[k];
        const int horizontal = fabsf(a.y - lines.b[k].y) <= 0.01f;
        if (lines.curve[k]) {
            /* There and back: a part that an office program closes then
             * comes back along itself, not across the corner. */
            float pts[6] = {a.x, a.y};
            if (!curve_shows(sets, n_sets, &lines, k)) continue;
            add_cmd(ctx, w, RD_PATH_MOVE, pts, 1);
            pts[0] = lines.c1[k].x, pts[1] = lines.c1[k].y, pts[2] = lines.c2[k].x, pts[3] = lines.c2[k].y;
            pts[4] = lines.b[k].x, pts[5] = lines.b[k].y;
            add_cmd(ctx, w, RD_PATH_CURVE, pts, 3);
            pts[0] = lines.c2[k].x, pts[1] = lines.c2[k].y, pts[2] = lines.c1[k].x, pts[3] = lines.c1[k].y;
            pts[4] = a.x, pts[5] = a.y;
            add_cmd(ctx, w, RD_PATH_CURVE, pts, 3);
            if (!any) bounds = fz_make_rect(a.x, a.y, a.x, a.y);
            any = 1;
            bounds = fz_include_point_in_rect(bounds, lines.c1[k]);
            bounds = fz_include_point_in_rect(bounds, lines.c2[k]);
            bounds = fz_include_point_in_rect(bounds, lines.b[k]);
            continue;
        }
        n = cut_line(sets, n_sets, a, lines.b[k], at, shows);
        for (i = 0; i < n; i++) {
            int j = i;
            float pts[4];
            if (!shows[i]) continue;
            while (j + 1 < n && shows[j + 1]) j++;
            pts[0] = horizontal ? at[i] : a.x;
            pts[1] = horizontal ? a.y : at[i];
            pts[2] = horizontal ? at[j + 1] : a.x;
            pts[3] = horizontal ? a.y : at[j + 1];
            add_cmd(ctx, w, RD_PATH_MOVE, pts, 1);
            add_cmd(ctx, w, RD_PATH_LINE, pts + 2, 1);
            if (!any) bounds = fz_make_rect(pts[0], pts[1], pts[0], pts[1]);
            any = 1;
            bounds = fz_include_point_in_rect(bounds, fz_make_point(pts[0], pts[1]));
            bounds = fz_include_point_in_rect(bounds, fz_make_point(pts[2], pts[3]));
            i = j;
        }
    }
    *box = bounds;
    return 1;
}

/* The one clip of a path's shape among clips of rectangles that `fill`
 * covers whole and no other clip cuts into; null when there is none. */
static const clip_entry* clip_outline(fz_context* ctx, const capture_device* dev, fz_rect fill) {
    const clip_entry* found = NULL;
    fz_rect bounds;
    size_t i;
    for (i = 0; i < dev->n_clips; i++) {
        const clip_entry* e = &dev->clips[i];
        if (e->kind == CLIP_RECT) continue;
        if (e->kind != CLIP_PATH || !e->path || found) return NULL;
        found = e;
    }
    if (!found) return NULL;
    bounds = fz_bound_path(ctx, found->path, NULL, found->ctm);
    if (fz_is_empty_rect(bounds) || !fz_contains_rect(fill, bounds) ||
        !fz_contains_rect(fz_expand_rect(clip_top(dev), kClipSlack), bounds))
        return NULL;
    return found;
}

/* Points wide a stroke shows. */
static float stroke_width(const fz_stroke_state* stroke, fz_matrix ctm) {
    float w = (stroke ? stroke->linewidth : 1.0f) * fz_matrix_expansion(ctm);
    return w > 0 ? w : kHairline;
}

static void capture_path(fz_context* ctx, capture_device* dev, const fz_path* path, fz_matrix ctm, int fill,
                         int even_odd, const fz_stroke_state* stroke, fz_colorspace* cs, const float* color,
                         float alpha, fz_color_params params) {
    rd_page* p = dev->page;
    walk_arg w;
    rd_path* rp;
    size_t first = p->n_cmds;
    fz_rect box;
    const clip_entry* outline;
    int cut = 0;

    if (!(dev->want & RD_WANT_PATHS)) return;
    /* The path's own bounds plus half the line: the stroke-aware bounds
     * allow for mitres and come out far larger for plain rules. */
    box = fz_bound_path(ctx, path, NULL, ctm);
    if (!fill) box = fz_expand_rect(box, 0.5f * stroke_width(stroke, ctm));
    /* A path wholly outside its clip shows nothing. */
    if (fz_is_empty_rect(fz_intersect_rect(box, fz_expand_rect(clip_top(dev), kClipSlack)))) return;
    w.page = p;
    w.ctm = ctm;
    if (fill && dash_clipped_fill(ctx, dev, &w, path, ctm, even_odd, &box)) {
        /* Its dashes, written whole. */
    } else if (fill && !fz_contains_rect(clip_top(dev), box) && is_axis_rect(ctx, path, ctm) &&
               (outline = clip_outline(ctx, dev, box)) != NULL) {
        /* A filled rectangle over the whole of a clip's outline, which no
         * other clip cuts into, is that outline filled (a browser fills a
         * box with rounded corners, a badge's circle, so). */
        w.ctm = outline->ctm;
        fz_walk_path(ctx, outline->path, &g_walker, &w);
        box = fz_intersect_rect(fz_bound_path(ctx, outline->path, NULL, outline->ctm), clip_top(dev));
        even_odd = outline->even_odd;
    } else if (fill && !fz_contains_rect(clip_top(dev), box) && is_axis_rect(ctx, path, ctm)) {
        /* A filled rectangle its clip cuts (a bleed past the page, a
         * shading box past its cell) is the part that shows. Under a clip
         * of another shape it shows no more than within the clip's bounds:
         * a box filled whole and clipped to a strip is that strip (a
         * browser draws a border so). */
        fz_rect c = fz_intersect_rect(box, clip_top(dev));
        float pts[8] = {c.x0, c.y0, c.x1, c.y0, c.x1, c.y1, c.x0, c.y1};
        w.ctm = fz_identity;
        add_cmd(ctx, &w, RD_PATH_MOVE, pts, 1);
        add_cmd(ctx, &w, RD_PATH_LINE, pts + 2, 1);
        add_cmd(ctx, &w, RD_PATH_LINE, pts + 4, 1);
        add_cmd(ctx, &w, RD_PATH_LINE, pts + 6, 1);
        add_cmd(ctx, &w, RD_PATH_CLOSE, NULL, 0);
        box = c;
    } else if (!fill && cut_stroke(ctx, dev, &w, path, ctm, &box)) {
        if (p->n_cmds == first) return; /* no piece shows */
        cut = 1;
        box = fz_expand_rect(box, 0.5f * stroke_width(stroke, ctm));
    } else if (fill && cut_fill(ctx, dev, &w, path, ctm, even_odd, &box)) {
        if (p->n_cmds == first) return; /* no part shows */
        cut = 1;
    } else
        fz_walk_path(ctx, path, &g_walker, &w);
    if (p->n_cmds == first) return;
    rp = PUSH(ctx, p, paths, n_paths, cap_paths);
    memset(rp, 0, sizeof *rp);
    rp->first_cmd = (int32_t)first;
    rp->n_cmds = (int32_t)(p->n_cmds - first);
    rp->alpha = alpha;
    rp->cut = (uint8_t)cut;
    rp->box = rd_to_rect(box);
    if (fill) {
        rp->fill = 1;
        rp->even_odd = (uint8_t)even_odd;
        rp->fill_rgb = to_rgb(ctx, cs, color, params);
    } else {
        rp->stroke = 1;
        rp->stroke_rgb = to_rgb(ctx, cs, color, params);
        rp->line_width = stroke_width(stroke, ctm);
        rp->dash = dash_style(stroke);
    }
}

static void dev_fill_path(fz_context* ctx, fz_device* d, const fz_path* path, int even_odd, fz_matrix ctm,
                          fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    if (dev->drawing) {
        if (dev->draw) fz_fill_path(ctx, dev->draw, path, even_odd, ctm, cs, color, alpha, params);
        return;
    }
    note_cover(ctx, dev, path, ctm, alpha * dev->alpha);
    capture_path(ctx, dev, path, ctm, 1, even_odd, NULL, cs, color, alpha * dev->alpha, params);
}

static void dev_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* stroke,
                            fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                            fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    if (dev->drawing) {
        if (dev->draw) fz_stroke_path(ctx, dev->draw, path, stroke, ctm, cs, color, alpha, params);
        return;
    }
    capture_path(ctx, dev, path, ctm, 0, 0, stroke, cs, color, alpha * dev->alpha, params);
}

/* ---- pictures ---- */

static void keep_image_bytes(fz_context* ctx, rd_page* p, rd_image* ri, fz_image* img) {
    fz_compressed_buffer* cb = fz_compressed_image_buffer(ctx, img);
    fz_buffer* png = NULL;
    unsigned char* data;
    size_t len;

    fz_var(png);
    fz_try(ctx) {
        int n = img->colorspace ? fz_colorspace_n(ctx, img->colorspace) : 0;
        if (cb && cb->buffer && cb->params.type == FZ_IMAGE_JPEG && (n == 1 || n == 3) && !img->mask) {
            len = fz_buffer_storage(ctx, cb->buffer, &data);
            ri->format = RD_IMAGE_JPEG;
        } else {
            png = fz_new_buffer_from_image_as_png(ctx, img, fz_default_color_params);
            len = fz_buffer_storage(ctx, png, &data);
            ri->format = RD_IMAGE_PNG;
        }
        p->image_bytes = rd_grow(ctx, p->image_bytes, &p->cap_image_bytes, p->n_image_bytes + len, 1);
        memcpy(p->image_bytes + p->n_image_bytes, data, len);
        ri->offset = p->n_image_bytes;
        ri->length = len;
        p->n_image_bytes += len;
    }
    fz_always(ctx) fz_drop_buffer(ctx, png);
    fz_catch(ctx) {
        /* An image that cannot be decoded keeps its place without bytes. */
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        ri->length = 0;
        ri->format = 0;
    }
}

/* The turn of a picture that is only turned (not skewed, not mirrored):
 * whole degrees clockwise, 0 to 359; -1 for any other placement. */
static int image_turn(fz_matrix ctm) {
    float w = sqrtf(ctm.a * ctm.a + ctm.b * ctm.b), h = sqrtf(ctm.c * ctm.c + ctm.d * ctm.d);
    double degrees;
    int turn;
    if (w <= 0 || h <= 0) return -1;
    if (ctm.a > 0 && ctm.d > 0 && fabsf(ctm.b) < 1e-4f && fabsf(ctm.c) < 1e-4f) return 0;
    /* Its sides at right angles, and not mirrored. */
    if (fabsf(ctm.a * ctm.c + ctm.b * ctm.d) > 1e-3f * w * h || ctm.a * ctm.d - ctm.b * ctm.c <= 0) return -1;
    degrees = atan2(ctm.b, ctm.a) * 57.29577951308232;
    turn = (int)lround(degrees);
    /* A turn that whole degrees do not say closely enough is drawn. */
    if (fabs(degrees - turn) > 0.05) return -1;
    return ((turn % 360) + 360) % 360;
}

/* Can the picture go out as its own bytes? Only when it stands upright or
 * only turned, has no mask of any kind, is opaque and no clip cuts into
 * it. */
static int plain_image(const capture_device* dev, const fz_image* img, fz_matrix ctm, float alpha,
                       fz_rect box) {
    size_t i;
    if (img->mask || img->use_colorkey || img->imagemask || alpha < 0.999f) return 0;
    if (image_turn(ctm) < 0) return 0;
    for (i = 0; i < dev->n_clips; i++)
        if (dev->clips[i].kind != CLIP_RECT) return 0;
    box = fz_expand_rect(box, -kClipSlack);
    return fz_contains_rect(clip_top(dev), box);
}

/* Does the picture cover all of its box (within its clip) with opaque
 * pixels: upright, without a mask of any kind, opaque, cut by rectangles
 * only, outside any group that may make it show through? */
static int opaque_image(const capture_device* dev, const fz_image* img, fz_matrix ctm, float alpha) {
    if (dev->drawing || img->mask || img->use_colorkey || img->imagemask || alpha * dev->alpha < 0.999f)
        return 0;
    return image_turn(ctm) == 0 && rect_clips_only(dev);
}

static float image_scale(const fz_image* img, fz_rect box) {
    float w = box.x1 - box.x0, h = box.y1 - box.y0;
    float sx = w > 0 ? img->w / w : 1, sy = h > 0 ? img->h / h : 1;
    return sx > sy ? sx : sy;
}

static void dev_fill_image(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, float alpha,
                           fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    rd_page* p = dev->page;
    rd_image* ri;
    fz_rect box;

    box = fz_transform_rect(fz_unit_rect, ctm);
    note_picture(ctx, dev, box, opaque_image(dev, img, ctm, alpha));
    if (dev->drawing) {
        if (dev->draw) fz_fill_image(ctx, dev->draw, img, ctm, alpha, params);
        return;
    }
    if (!(dev->want & RD_WANT_IMAGES)) return;
    if (box.x1 - box.x0 < 0.5f || box.y1 - box.y0 < 0.5f) return;
    if (fz_is_empty_rect(fz_intersect_rect(box, clip_top(dev)))) return;
    if (!plain_image(dev, img, ctm, alpha, box)) {
        begin_drawing(ctx, dev, box, image_scale(img, box));
        if (dev->draw) fz_fill_image(ctx, dev->draw, img, ctm, alpha, params);
        step_drawing(ctx, dev, 0);
        return;
    }
    ri = PUSH(ctx, p, images, n_images, cap_images);
    memset(ri, 0, sizeof *ri);
    ri->box = rd_to_rect(box);
    ri->width = img->w;
    ri->height = img->h;
    ri->rotation = image_turn(ctm);
    ri->frame = ri->box;
    if (ri->rotation != 0) {
        fz_point centre = fz_transform_point_xy(0.5f, 0.5f, ctm);
        float w = sqrtf(ctm.a * ctm.a + ctm.b * ctm.b) / 2, h = sqrtf(ctm.c * ctm.c + ctm.d * ctm.d) / 2;
        ri->frame.x0 = centre.x - w;
        ri->frame.x1 = centre.x + w;
        ri->frame.y0 = centre.y - h;
        ri->frame.y1 = centre.y + h;
    }
    if (dev->want & RD_WANT_IMAGE_DATA) keep_image_bytes(ctx, p, ri, img);
}

static void dev_fill_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm,
                                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
    /* A stencil shows only its ink: it hides nothing painted under it. */
    note_picture(ctx, dev, box, 0);
    if (!dev->drawing) begin_drawing(ctx, dev, box, image_scale(img, box));
    if (dev->draw) fz_fill_image_mask(ctx, dev->draw, img, ctm, cs, color, alpha, params);
    step_drawing(ctx, dev, 0);
}

/* Whether the shading's colour runs evenly (in a straight line through
 * its colour space) from its first sample to sample `last` (at most 255). */
static int even_run(fz_context* ctx, const fz_shade* shade, int last) {
    int n = shade->colorspace ? fz_colorspace_n(ctx, shade->colorspace) : 0, i, k;
    if (n < 1 || n > FZ_MAX_COLORS || last < 4 || last > 255) return 0;
    for (i = 1; i < 4; i++) {
        int at = (last * i + 2) / 4;
        float t = (float)at / (float)last;
        for (k = 0; k < n; k++) {
            float want = shade->function[0][k] + t * (shade->function[last][k] - shade->function[0][k]);
            if (fabsf(shade->function[at][k] - want) > 0.02f) return 0;
        }
    }
    return 1;
}

/* The page's commands from `first` on as one path filled with a gradient:
 * the shading's colours at samples `start` and `end` (0 to 255), its plain
 * colour the one half-way. */
static void push_gradient_path(fz_context* ctx, capture_device* dev, size_t first, fz_rect box, float alpha,
                               fz_shade* shade, fz_color_params params, uint8_t kind, int start, int end) {
    rd_page* p = dev->page;
    rd_path* rp = PUSH(ctx, p, paths, n_paths, cap_paths);
    memset(rp, 0, sizeof *rp);
    rp->first_cmd = (int32_t)first;
    rp->n_cmds = (int32_t)(p->n_cmds - first);
    rp->alpha = alpha * dev->alpha;
    rp->box = rd_to_rect(box);
    rp->fill = 1;
    rp->fill_rgb = to_rgb(ctx, shade->colorspace, shade->function[(start + end + 1) / 2], params);
    rp->gradient = kind;
    rp->gradient_rgb[0] = to_rgb(ctx, shade->colorspace, shade->function[start], params);
    rp->gradient_rgb[1] = to_rgb(ctx, shade->colorspace, shade->function[end], params);
}

/* A shading whose colour runs evenly from one colour to another over a
 * rectangle that only rectangles clip: a rectangle with a gradient fill,
 * which the drawing records carry. The run must go along one of the ways
 * the records name (or the opposite way, the colours swapped), extended
 * past both its ends. A radial run over a rectangle stays a picture: the
 * records' fill out from the centre follows the shape's outline, which
 * there is the rectangle's, not circles (see capture_radial). Answers 0,
 * having added nothing, for any other shading. */
static int capture_gradient(fz_context* ctx, capture_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                            fz_color_params params) {
    static const struct {
        float degrees;
        uint8_t kind, swap;
    } ways[] = {{0, RD_GRADIENT_ACROSS, 0},     {90, RD_GRADIENT_DOWN, 0},    {135, RD_GRADIENT_DOWN_LEFT, 0},
                {315, RD_GRADIENT_UP_RIGHT, 0}, {180, RD_GRADIENT_ACROSS, 1}, {270, RD_GRADIENT_DOWN, 1},
                {360, RD_GRADIENT_ACROSS, 0}};
    rd_page* p = dev->page;
    fz_rect box;
    fz_matrix m;
    uint8_t kind = RD_GRADIENT_NONE, swap = 0;
    int i;
    walk_arg w;
    size_t first;
    if (shade->type != FZ_LINEAR) return 0;
    if (!shade->use_function || shade->use_background || alpha < 0.999f || !dev->n_clips ||
        !rect_clips_only(dev))
        return 0;
    if (!even_run(ctx, shade, 255)) return 0;
    box = fz_intersect_rect(clip_top(dev), fz_bound_shade(ctx, shade, ctm));
    if (fz_is_empty_rect(box) || box.x1 - box.x0 < 0.5f || box.y1 - box.y0 < 0.5f) return 0;
    m = fz_concat(shade->matrix, ctm);
    {
        fz_point a = fz_transform_point_xy(shade->u.l_or_r.coords[0][0], shade->u.l_or_r.coords[0][1], m);
        fz_point b = fz_transform_point_xy(shade->u.l_or_r.coords[1][0], shade->u.l_or_r.coords[1][1], m);
        float degrees;
        if (!shade->u.l_or_r.extend[0] || !shade->u.l_or_r.extend[1]) return 0;
        if (fabsf(b.x - a.x) + fabsf(b.y - a.y) < 0.01f) return 0;
        degrees = atan2f(b.y - a.y, b.x - a.x) * 180.0f / 3.14159265f;
        if (degrees < 0) degrees += 360;
        for (i = 0; i < (int)(sizeof ways / sizeof ways[0]) && !kind; i++)
            if (fabsf(degrees - ways[i].degrees) <= 10) {
                kind = ways[i].kind;
                swap = ways[i].swap;
            }
    }
    if (!kind) return 0;
    first = p->n_cmds;
    memset(&w, 0, sizeof w);
    w.page = p;
    w.ctm = fz_identity;
    {
        float pts[8] = {box.x0, box.y0, box.x1, box.y0, box.x1, box.y1, box.x0, box.y1};
        add_cmd(ctx, &w, RD_PATH_MOVE, pts, 1);
        add_cmd(ctx, &w, RD_PATH_LINE, pts + 2, 1);
        add_cmd(ctx, &w, RD_PATH_LINE, pts + 4, 1);
        add_cmd(ctx, &w, RD_PATH_LINE, pts + 6, 1);
        add_cmd(ctx, &w, RD_PATH_CLOSE, NULL, 0);
    }
    push_gradient_path(ctx, dev, first, box, alpha, shade, params, kind, swap ? 255 : 0, swap ? 0 : 255);
    return 1;
}

/* The ends and middles of an outline of curves only, page space: an
 * ellipse as drawing programs make one. */
typedef struct {
    int n, curves, other; /* other: straight strokes or a second outline */
    fz_point pts[34];
    fz_point at;
    fz_matrix ctm;
} oval_walk;

static void ow_point(oval_walk* w, fz_point p) {
    if (w->n < (int)(sizeof w->pts / sizeof w->pts[0]))
        w->pts[w->n++] = p;
    else
        w->other++;
}
static void ow_move(fz_context* ctx, void* arg, float x, float y) {
    oval_walk* w = (oval_walk*)arg;
    (void)ctx;
    if (w->n) w->other++;
    w->at = fz_make_point(x, y);
    ow_point(w, fz_transform_point(w->at, w->ctm));
}
static void ow_line(fz_context* ctx, void* arg, float x, float y) {
    oval_walk* w = (oval_walk*)arg;
    (void)ctx;
    /* Only a stroke of no length (a close drawn out) keeps it an oval. */
    if (fabsf(x - w->at.x) > 0.01f || fabsf(y - w->at.y) > 0.01f) w->other++;
    w->at = fz_make_point(x, y);
}
static void ow_curve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    oval_walk* w = (oval_walk*)arg;
    fz_point mid = fz_make_point((w->at.x + 3 * x1 + 3 * x2 + x3) / 8, (w->at.y + 3 * y1 + 3 * y2 + y3) / 8);
    (void)ctx;
    ow_point(w, fz_transform_point(mid, w->ctm));
    w->at = fz_make_point(x3, y3);
    ow_point(w, fz_transform_point(w->at, w->ctm));
    w->curves++;
}
static void ow_rect(fz_context* ctx, void* arg, float x0, float y0, float x1, float y1) {
    (void)ctx, (void)x0, (void)y0, (void)x1, (void)y1;
    ((oval_walk*)arg)->other++;
}

static const fz_path_walker g_oval_walker = {ow_move, ow_line, ow_curve, rw_close, NULL, NULL, NULL, ow_rect};

/* Is the path, under ctm, one ellipse along the page's axes (four to
 * sixteen curves whose ends and middles lie on it)? Its bounds in `box`. */
static int is_oval(fz_context* ctx, const fz_path* path, fz_matrix ctm, fz_rect* box) {
    oval_walk w;
    float rx, ry;
    int i;
    memset(&w, 0, sizeof w);
    w.ctm = ctm;
    fz_walk_path(ctx, path, &g_oval_walker, &w);
    if (w.other || w.curves < 4 || w.curves > 16) return 0;
    *box = fz_make_rect(w.pts[0].x, w.pts[0].y, w.pts[0].x, w.pts[0].y);
    for (i = 1; i < w.n; i++) *box = fz_include_point_in_rect(*box, w.pts[i]);
    rx = (box->x1 - box->x0) / 2;
    ry = (box->y1 - box->y0) / 2;
    if (rx < 0.5f || ry < 0.5f) return 0;
    for (i = 0; i < w.n; i++) {
        float dx = (w.pts[i].x - (box->x0 + rx)) / rx, dy = (w.pts[i].y - (box->y0 + ry)) / ry;
        if (fabsf(dx * dx + dy * dy - 1) > 0.04f) return 0;
    }
    return 1;
}

/* A radial shading whose colour runs evenly out from one centre, seen
 * through an ellipse about that centre whose outline follows its rings:
 * the ellipse with a fill from its centre, which the drawing records
 * carry (the fill follows the shape's outline, here the rings). Its
 * colours are those at the centre and where the ellipse cuts the rings.
 * Answers 0, having added nothing, for any other shading. */
static int capture_radial(fz_context* ctx, capture_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                          fz_color_params params) {
    rd_page* p = dev->page;
    const clip_entry* clip;
    fz_matrix m;
    fz_point c0, c1;
    fz_rect oval, below;
    float r0, r1, sx, sy, ox, oy, reach, at;
    int last;
    size_t i, first;
    walk_arg w;
    if (shade->type != FZ_RADIAL || !shade->use_function || shade->use_background || alpha < 0.999f ||
        !dev->n_clips)
        return 0;
    clip = &dev->clips[dev->n_clips - 1];
    if (clip->kind != CLIP_PATH || !clip->path) return 0;
    for (i = 0; i + 1 < dev->n_clips; i++)
        if (dev->clips[i].kind != CLIP_RECT) return 0;
    if (!is_oval(ctx, clip->path, clip->ctm, &oval)) return 0;
    /* No clip below cuts into the ellipse. */
    below = dev->n_clips > 1 ? dev->clips[dev->n_clips - 2].rect : dev->page_box;
    if (!fz_contains_rect(below, fz_expand_rect(oval, -kClipSlack))) return 0;
    /* The rings: circles about one centre, growing from (nearly) nothing,
     * drawn as circles or as ellipses along the page's axes. */
    m = fz_concat(shade->matrix, ctm);
    r0 = shade->u.l_or_r.coords[0][2];
    r1 = shade->u.l_or_r.coords[1][2];
    if (!(r1 > 0) || r0 < 0 || r0 > 0.05f * r1 || (r0 > 0.01f * r1 && !shade->u.l_or_r.extend[0])) return 0;
    c0 = fz_transform_point_xy(shade->u.l_or_r.coords[0][0], shade->u.l_or_r.coords[0][1], m);
    c1 = fz_transform_point_xy(shade->u.l_or_r.coords[1][0], shade->u.l_or_r.coords[1][1], m);
    sx = sqrtf(m.a * m.a + m.b * m.b);
    sy = sqrtf(m.c * m.c + m.d * m.d);
    if (fabsf(m.b) < 1e-4f * sx && fabsf(m.c) < 1e-4f * sy) {
        sx = fabsf(m.a);
        sy = fabsf(m.d);
    } else if (fabsf(m.a * m.c + m.b * m.d) > 1e-3f * sx * sy || fabsf(sx - sy) > 0.01f * sx) {
        return 0;
    }
    ox = (oval.x1 - oval.x0) / 2;
    oy = (oval.y1 - oval.y0) / 2;
    reach = 0.02f * (ox > oy ? ox : oy) + 0.5f;
    if (fabsf(c1.x - c0.x) > reach || fabsf(c1.y - c0.y) > reach) return 0;
    if (fabsf(oval.x0 + ox - c1.x) > reach || fabsf(oval.y0 + oy - c1.y) > reach) return 0;
    /* The ellipse's outline is one ring: as far out along both axes. */
    if (fabsf(ox / (r1 * sx) - oy / (r1 * sy)) > 0.03f) return 0;
    /* How far out its outline lies, on the shading's scale from 0 to 1;
     * past the last ring the colour stops changing, which the fill does not
     * say. */
    at = (ox / sx - r0) / (r1 - r0);
    if (at > 1.02f || at < 0.05f) return 0;
    last = (int)lroundf((at > 1 ? 1 : at) * 255);
    if (!even_run(ctx, shade, last)) return 0;
    first = p->n_cmds;
    memset(&w, 0, sizeof w);
    w.page = p;
    w.ctm = clip->ctm;
    fz_walk_path(ctx, clip->path, &g_walker, &w);
    push_gradient_path(ctx, dev, first, oval, alpha, shade, params, RD_GRADIENT_FROM_CENTRE, 0, last);
    return 1;
}

static void dev_fill_shade(fz_context* ctx, fz_device* d, fz_shade* shade, fz_matrix ctm, float alpha,
                           fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    if (!dev->drawing && (dev->want & RD_WANT_PATHS) &&
        (capture_gradient(ctx, dev, shade, ctm, alpha, params) ||
         capture_radial(ctx, dev, shade, ctm, alpha, params)))
        return;
    if (!dev->drawing) begin_drawing(ctx, dev, fz_bound_shade(ctx, shade, ctm), kDrawnScale);
    if (dev->draw) fz_fill_shade(ctx, dev->draw, shade, ctm, alpha, params);
    step_drawing(ctx, dev, 0);
}

/* ---- clips, masks, groups and tiles ---- */

static void dev_clip_path(fz_context* ctx, fz_device* d, const fz_path* path, int even_odd, fz_matrix ctm,
                          fz_rect scissor) {
    capture_device* dev = (capture_device*)d;
    clip_entry* e;
    if (dev->drawing) {
        if (dev->draw) fz_clip_path(ctx, dev->draw, path, even_odd, ctm, scissor);
        step_drawing(ctx, dev, 1);
        return;
    }
    e = push_clip(ctx, dev, CLIP_RECT, fz_bound_path(ctx, path, NULL, ctm));
    if (!is_axis_rect(ctx, path, ctm)) {
        e->kind = CLIP_PATH;
        e->path = copy_path(ctx, path);
        e->even_odd = even_odd;
        e->ctm = ctm;
    }
}

static void dev_clip_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path,
                                 const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    capture_device* dev = (capture_device*)d;
    clip_entry* e;
    if (dev->drawing) {
        if (dev->draw) fz_clip_stroke_path(ctx, dev->draw, path, stroke, ctm, scissor);
        step_drawing(ctx, dev, 1);
        return;
    }
    e = push_clip(ctx, dev, CLIP_STROKE, fz_bound_path(ctx, path, stroke, ctm));
    e->path = copy_path(ctx, path);
    e->stroke = fz_keep_stroke_state(ctx, stroke);
    e->ctm = ctm;
}

static void dev_clip_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm,
                          fz_rect scissor) {
    capture_device* dev = (capture_device*)d;
    clip_entry* e;
    note_text(ctx, dev, text, ctm);
    if (dev->drawing) {
        if (dev->draw) fz_clip_text(ctx, dev->draw, text, ctm, scissor);
        step_drawing(ctx, dev, 1);
        return;
    }
    e = push_clip(ctx, dev, CLIP_TEXT, fz_bound_text(ctx, text, NULL, ctm));
    e->text = fz_keep_text(ctx, text);
    e->ctm = ctm;
}

static void dev_clip_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text,
                                 const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    capture_device* dev = (capture_device*)d;
    clip_entry* e;
    note_text(ctx, dev, text, ctm);
    if (dev->drawing) {
        if (dev->draw) fz_clip_stroke_text(ctx, dev->draw, text, stroke, ctm, scissor);
        step_drawing(ctx, dev, 1);
        return;
    }
    e = push_clip(ctx, dev, CLIP_STROKE_TEXT, fz_bound_text(ctx, text, stroke, ctm));
    e->text = fz_keep_text(ctx, text);
    e->stroke = fz_keep_stroke_state(ctx, stroke);
    e->ctm = ctm;
}

static void dev_clip_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm,
                                fz_rect scissor) {
    capture_device* dev = (capture_device*)d;
    clip_entry* e;
    if (dev->drawing) {
        if (dev->draw) fz_clip_image_mask(ctx, dev->draw, img, ctm, scissor);
        step_drawing(ctx, dev, 1);
        return;
    }
    e = push_clip(ctx, dev, CLIP_IMAGE, fz_transform_rect(fz_unit_rect, ctm));
    e->image = fz_keep_image(ctx, img);
    e->ctm = ctm;
}

static void dev_pop_clip(fz_context* ctx, fz_device* d) {
    capture_device* dev = (capture_device*)d;
    if (dev->drawing) {
        if (dev->draw) fz_pop_clip(ctx, dev->draw);
        step_drawing(ctx, dev, -1);
        return;
    }
    if (dev->n_clips) drop_clip(ctx, &dev->clips[--dev->n_clips]);
}

/* A soft mask and what it masks, up to the clip's end, become one picture. */
static void dev_begin_mask(fz_context* ctx, fz_device* d, fz_rect area, int luminosity, fz_colorspace* cs,
                           const float* bc, fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    if (!dev->drawing) begin_drawing(ctx, dev, area, kDrawnScale);
    if (dev->draw) fz_begin_mask(ctx, dev->draw, area, luminosity, cs, bc, params);
    dev->depth++;
}

static void dev_end_mask(fz_context* ctx, fz_device* d) {
    capture_device* dev = (capture_device*)d;
    if (dev->draw) fz_end_mask(ctx, dev->draw);
}

/* Outside a drawing a group is a bracket whose opacity its paths take
 * on; its blend mode is dropped (a highlighter's multiply over white
 * paper shows as the same colour). */
static void dev_begin_group(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                            int knockout, int blendmode, float alpha) {
    capture_device* dev = (capture_device*)d;
    if (dev->drawing) {
        if (dev->draw) fz_begin_group(ctx, dev->draw, area, cs, isolated, knockout, blendmode, alpha);
        dev->depth++;
        return;
    }
    dev->groups = rd_grow(ctx, dev->groups, &dev->cap_groups, dev->n_groups + 1, sizeof *dev->groups);
    dev->groups[dev->n_groups++] = dev->alpha;
    dev->alpha *= alpha;
    if (!dev->blend_from && (blendmode != FZ_BLEND_NORMAL || knockout)) dev->blend_from = dev->n_groups;
}

static void dev_end_group(fz_context* ctx, fz_device* d) {
    capture_device* dev = (capture_device*)d;
    if (dev->drawing) {
        if (dev->draw) fz_end_group(ctx, dev->draw);
        step_drawing(ctx, dev, -1);
        return;
    }
    if (dev->n_groups) dev->alpha = dev->groups[--dev->n_groups];
    if (dev->n_groups < dev->blend_from) dev->blend_from = 0;
}

/* A tiling pattern's cells become one picture of the area they fill. */
static int dev_begin_tile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
                          fz_matrix ctm, int id) {
    capture_device* dev = (capture_device*)d;
    (void)id;
    if (!dev->drawing) begin_drawing(ctx, dev, area, kDrawnScale);
    if (dev->draw) fz_begin_tile_id(ctx, dev->draw, area, view, xstep, ystep, ctm, 0);
    dev->depth++;
    return 0;
}

static void dev_end_tile(fz_context* ctx, fz_device* d) {
    capture_device* dev = (capture_device*)d;
    if (!dev->drawing) return;
    if (dev->draw) fz_end_tile(ctx, dev->draw);
    step_drawing(ctx, dev, -1);
}

/* Text painted with no opacity shows as little as invisible text. */
static const float kClearText = 0.01f;

/* The glyphs of a text that the text reading lost, filled as drawings
 * where they stand: a symbol the page shows is not dropped. */
static void draw_lost_glyphs(fz_context* ctx, capture_device* dev, const fz_text* text, fz_matrix ctm,
                             fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    const fz_text_span* span;
    fz_path* path = NULL;
    if (!dev->lost) return;
    fz_var(path);
    fz_try(ctx) {
        for (span = text->head; span; span = span->next) {
            int i;
            for (i = 0; i < span->len; i++) {
                const fz_text_item* it = &span->items[i];
                fz_matrix trm = span->trm;
                if (it->ucs != 0xFFFD || !rd_glyph_lost(dev->lost, span->font, it->gid)) continue;
                trm.e = it->x;
                trm.f = it->y;
                path = fz_outline_glyph(ctx, span->font, it->gid, fz_concat(trm, ctm));
                if (path) capture_path(ctx, dev, path, fz_identity, 1, 0, NULL, cs, color, alpha, params);
                fz_drop_path(ctx, path);
                path = NULL;
            }
        }
    }
    fz_catch(ctx) {
        fz_drop_path(ctx, path);
        fz_rethrow(ctx);
    }
}

static void dev_fill_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm,
                          fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    note_text(ctx, dev, text, ctm);
    note_call(ctx, dev, text, ctm, alpha * dev->alpha < kClearText);
    note_shown(ctx, dev, text, ctm);
    draw_lost_glyphs(ctx, dev, text, ctm, cs, color, alpha, params);
}

static void dev_stroke_text(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke,
                            fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                            fz_color_params params) {
    capture_device* dev = (capture_device*)d;
    (void)stroke, (void)cs, (void)color, (void)params;
    note_text(ctx, dev, text, ctm);
    note_call(ctx, dev, text, ctm, alpha * dev->alpha < kClearText);
    note_shown(ctx, dev, text, ctm);
}

static void dev_ignore_text(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
    note_text(ctx, (capture_device*)d, text, ctm);
    note_call(ctx, (capture_device*)d, text, ctm, 1);
}

static void dev_close(fz_context* ctx, fz_device* d) {
    capture_device* dev = (capture_device*)d;
    flush_held(ctx, dev);
    apply_marks(dev);
    mark_hidden(ctx, dev);
    mark_unseen(ctx, dev);
}

static void dev_drop(fz_context* ctx, fz_device* d) {
    capture_device* dev = (capture_device*)d;
    while (dev->n_clips) drop_clip(ctx, &dev->clips[--dev->n_clips]);
    while (dev->n_calls) fz_drop_text(ctx, dev->calls[--dev->n_calls].text);
    free(dev->calls);
    free(dev->spots);
    free(dev->shown);
    free(dev->covers);
    free(dev->unseen);
    dev->calls = NULL;
    dev->spots = NULL;
    dev->shown = NULL;
    dev->covers = NULL;
    dev->unseen = NULL;
    free(dev->clips);
    free(dev->groups);
    free(dev->marks);
    dev->clips = NULL;
    dev->groups = NULL;
    dev->marks = NULL;
    fz_drop_device(ctx, dev->draw);
    fz_drop_pixmap(ctx, dev->pix);
    fz_drop_pixmap(ctx, dev->held);
    dev->draw = NULL;
    dev->pix = NULL;
    dev->held = NULL;
}

fz_device* rd_new_capture_device(fz_context* ctx, rd_page* page, unsigned want, fz_rect page_box,
                                 const rd_glyph_names* lost) {
    capture_device* dev = fz_new_derived_device(ctx, capture_device);
    dev->lost = lost;
    dev->super.close_device = dev_close;
    dev->super.drop_device = dev_drop;
    dev->super.fill_path = dev_fill_path;
    dev->super.stroke_path = dev_stroke_path;
    dev->super.clip_path = dev_clip_path;
    dev->super.clip_stroke_path = dev_clip_stroke_path;
    dev->super.fill_text = dev_fill_text;
    dev->super.stroke_text = dev_stroke_text;
    dev->super.ignore_text = dev_ignore_text;
    dev->super.clip_text = dev_clip_text;
    dev->super.clip_stroke_text = dev_clip_stroke_text;
    dev->super.fill_shade = dev_fill_shade;
    dev->super.fill_image = dev_fill_image;
    dev->super.fill_image_mask = dev_fill_image_mask;
    dev->super.clip_image_mask = dev_clip_image_mask;
    dev->super.pop_clip = dev_pop_clip;
    dev->super.begin_mask = dev_begin_mask;
    dev->super.end_mask = dev_end_mask;
    dev->super.begin_group = dev_begin_group;
    dev->super.end_group = dev_end_group;
    dev->super.begin_tile = dev_begin_tile;
    dev->super.end_tile = dev_end_tile;
    dev->page = page;
    dev->want = want;
    dev->page_box = page_box;
    dev->alpha = 1;
    return &dev->super;
}
