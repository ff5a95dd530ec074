/* A page read for its text and its drawings without a display list: the
 * list would hold every path, text and shading of the page until its last
 * replay (a page of hundreds of shadings holds megabytes). The page is run
 * twice instead. The first run (the plan) notes only what a list would
 * keep of each call: the call's area as the list takes it. The second run
 * hands each call on to two devices as a replay of that list would, so
 * that both read the page as they read its list. A replay leaves out a
 * path or text whose area is no rectangle at all (one of no area, a
 * hairline or a run of spaces, goes on), anything else of no area, and
 * whatever lies inside a clip, group or mask it leaves out; a clip's area
 * is narrowed to what the clip holds, and a replay hands that on as the
 * clip's scissor. That is why the plan must come first: a clip's area is
 * known only once the clip ends (a clipping text over nothing drawn, a
 * clip around a lone space, hold nothing and are left out). Each target's
 * call is its own step, as in a replay: a target's error is counted and
 * passed over, and the other target still gets the call; only a stopped
 * read goes on to the interpreter. */
#include <mupdf/fitz.h>
#include <stdlib.h>
#include <string.h>

#include "fz_internal.h"

/* The calls, as the list names its nodes. */
enum {
    C_FILL_PATH,
    C_STROKE_PATH,
    C_CLIP_PATH,
    C_CLIP_STROKE_PATH,
    C_FILL_TEXT,
    C_STROKE_TEXT,
    C_CLIP_TEXT,
    C_CLIP_STROKE_TEXT,
    C_IGNORE_TEXT,
    C_FILL_SHADE,
    C_FILL_IMAGE,
    C_FILL_IMAGE_MASK,
    C_CLIP_IMAGE_MASK,
    C_POP_CLIP,
    C_BEGIN_MASK,
    C_END_MASK,
    C_BEGIN_GROUP,
    C_END_GROUP,
    C_BEGIN_TILE,
    C_END_TILE,
    C_RENDER_FLAGS,
    C_DEFAULT_COLORSPACES
};

/* The depth of clips whose areas the list narrows. */
enum { STACK_SIZE = 96 };

typedef struct {
    int cmd;
    fz_rect rect;
} step;

struct rd_page_plan {
    step* steps;
    int n, cap;
    /* While planning: the clips open, as the list keeps them. */
    struct {
        int update; /* the clip's step, -1 for a mask's */
        fz_rect rect;
    } stack[STACK_SIZE];
    int top, tiled;
};

/* ---- the plan ---- */

typedef struct {
    fz_device super;
    rd_page_plan* plan;
} plan_device;

static step* add(fz_context* ctx, rd_page_plan* p, int cmd, fz_rect rect) {
    if (p->n == p->cap) {
        int cap = p->cap ? 2 * p->cap : 256;
        p->steps = (step*)fz_realloc(ctx, p->steps, (size_t)cap * sizeof *p->steps);
        p->cap = cap;
    }
    p->steps[p->n].cmd = cmd;
    p->steps[p->n].rect = rect;
    return &p->steps[p->n++];
}

/* What a call of some area adds to the clip it lies in. */
static void grow(rd_page_plan* p, fz_rect rect) {
    if (p->top > 0 && p->tiled == 0 && p->top <= STACK_SIZE)
        p->stack[p->top - 1].rect = fz_union_rect(p->stack[p->top - 1].rect, rect);
}

static void item(fz_context* ctx, fz_device* d, int cmd, fz_rect rect) {
    rd_page_plan* p = ((plan_device*)d)->plan;
    add(ctx, p, cmd, rect);
    grow(p, rect);
}

static void clip(fz_context* ctx, fz_device* d, int cmd, fz_rect rect) {
    rd_page_plan* p = ((plan_device*)d)->plan;
    add(ctx, p, cmd, rect);
    if (p->top < STACK_SIZE) {
        p->stack[p->top].update = p->n - 1;
        p->stack[p->top].rect = fz_empty_rect;
    }
    p->top++;
}

static void p_fill_path(fz_context* ctx, fz_device* d, const fz_path* path, int eo, fz_matrix ctm,
                        fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    item(ctx, d, C_FILL_PATH, fz_bound_path(ctx, path, NULL, ctm));
}
static void p_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* st,
                          fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                          fz_color_params params) {
    item(ctx, d, C_STROKE_PATH, fz_bound_path(ctx, path, st, ctm));
}
static void p_clip_path(fz_context* ctx, fz_device* d, const fz_path* path, int eo, fz_matrix ctm,
                        fz_rect sc) {
    clip(ctx, d, C_CLIP_PATH, fz_intersect_rect(fz_bound_path(ctx, path, NULL, ctm), sc));
}
static void p_clip_stroke_path(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* st,
                               fz_matrix ctm, fz_rect sc) {
    clip(ctx, d, C_CLIP_STROKE_PATH, fz_intersect_rect(fz_bound_path(ctx, path, st, ctm), sc));
}
static void p_fill_text(fz_context* ctx, fz_device* d, const fz_text* t, fz_matrix ctm, fz_colorspace* cs,
                        const float* color, float alpha, fz_color_params params) {
    item(ctx, d, C_FILL_TEXT, fz_bound_text(ctx, t, NULL, ctm));
}
static void p_stroke_text(fz_context* ctx, fz_device* d, const fz_text* t, const fz_stroke_state* st,
                          fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                          fz_color_params params) {
    item(ctx, d, C_STROKE_TEXT, fz_bound_text(ctx, t, st, ctm));
}
static void p_clip_text(fz_context* ctx, fz_device* d, const fz_text* t, fz_matrix ctm, fz_rect sc) {
    clip(ctx, d, C_CLIP_TEXT, fz_intersect_rect(fz_bound_text(ctx, t, NULL, ctm), sc));
}
static void p_clip_stroke_text(fz_context* ctx, fz_device* d, const fz_text* t, const fz_stroke_state* st,
                               fz_matrix ctm, fz_rect sc) {
    clip(ctx, d, C_CLIP_STROKE_TEXT, fz_intersect_rect(fz_bound_text(ctx, t, st, ctm), sc));
}
static void p_ignore_text(fz_context* ctx, fz_device* d, const fz_text* t, fz_matrix ctm) {
    item(ctx, d, C_IGNORE_TEXT, fz_bound_text(ctx, t, NULL, ctm));
}
static void p_fill_shade(fz_context* ctx, fz_device* d, fz_shade* sh, fz_matrix ctm, float alpha,
                         fz_color_params params) {
    item(ctx, d, C_FILL_SHADE, fz_bound_shade(ctx, sh, ctm));
}
static void p_fill_image(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, float alpha,
                         fz_color_params params) {
    item(ctx, d, C_FILL_IMAGE, fz_transform_rect(fz_unit_rect, ctm));
}
static void p_fill_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_colorspace* cs,
                              const float* color, float alpha, fz_color_params params) {
    item(ctx, d, C_FILL_IMAGE_MASK, fz_transform_rect(fz_unit_rect, ctm));
}
static void p_clip_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_rect sc) {
    clip(ctx, d, C_CLIP_IMAGE_MASK, fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), sc));
}
/* The clip ends: its area narrows to what it held, and that is what it
 * adds to the clip around it. */
static void p_pop_clip(fz_context* ctx, fz_device* d) {
    rd_page_plan* p = ((plan_device*)d)->plan;
    fz_rect rect = fz_infinite_rect;
    int has = 1;
    add(ctx, p, C_POP_CLIP, fz_empty_rect);
    if (p->top > STACK_SIZE)
        p->top--;
    else if (p->top > 0) {
        int update;
        p->top--;
        update = p->stack[p->top].update;
        if (p->tiled == 0) {
            if (update >= 0) {
                p->steps[update].rect = fz_intersect_rect(p->steps[update].rect, p->stack[p->top].rect);
                rect = p->steps[update].rect;
            } else
                rect = p->stack[p->top].rect;
        }
    } else
        has = 0;
    if (has) grow(p, rect);
}
static void p_begin_mask(fz_context* ctx, fz_device* d, fz_rect area, int lum, fz_colorspace* cs,
                         const float* bc, fz_color_params params) {
    item(ctx, d, C_BEGIN_MASK, area);
}
static void p_end_mask(fz_context* ctx, fz_device* d) {
    rd_page_plan* p = ((plan_device*)d)->plan;
    add(ctx, p, C_END_MASK, fz_empty_rect);
    if (p->top < STACK_SIZE) {
        p->stack[p->top].update = -1;
        p->stack[p->top].rect = fz_empty_rect;
    }
    p->top++;
}
static void p_begin_group(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                          int knockout, int blend, float alpha) {
    item(ctx, d, C_BEGIN_GROUP, area);
}
static void p_end_group(fz_context* ctx, fz_device* d) {
    add(ctx, ((plan_device*)d)->plan, C_END_GROUP, fz_empty_rect);
}
static int p_begin_tile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
                        fz_matrix ctm, int id) {
    rd_page_plan* p = ((plan_device*)d)->plan;
    add(ctx, p, C_BEGIN_TILE, area);
    p->tiled++;
    if (p->top > 0 && p->top <= STACK_SIZE) p->stack[p->top - 1].rect = fz_infinite_rect;
    return 0;
}
static void p_end_tile(fz_context* ctx, fz_device* d) {
    rd_page_plan* p = ((plan_device*)d)->plan;
    add(ctx, p, C_END_TILE, fz_empty_rect);
    p->tiled--;
}
static void p_render_flags(fz_context* ctx, fz_device* d, int set, int clear) {
    add(ctx, ((plan_device*)d)->plan, C_RENDER_FLAGS, fz_empty_rect);
}
static void p_set_default_colorspaces(fz_context* ctx, fz_device* d, fz_default_colorspaces* cs) {
    add(ctx, ((plan_device*)d)->plan, C_DEFAULT_COLORSPACES, fz_empty_rect);
}

rd_page_plan* rd_new_page_plan(fz_context* ctx) {
    rd_page_plan* p = (rd_page_plan*)fz_calloc(ctx, 1, sizeof *p);
    return p;
}

void rd_drop_page_plan(fz_context* ctx, rd_page_plan* p) {
    if (!p) return;
    fz_free(ctx, p->steps);
    fz_free(ctx, p);
}

fz_device* rd_new_plan_device(fz_context* ctx, rd_page_plan* plan) {
    plan_device* dev = fz_new_derived_device(ctx, plan_device);
    dev->super.fill_path = p_fill_path;
    dev->super.stroke_path = p_stroke_path;
    dev->super.clip_path = p_clip_path;
    dev->super.clip_stroke_path = p_clip_stroke_path;
    dev->super.fill_text = p_fill_text;
    dev->super.stroke_text = p_stroke_text;
    dev->super.clip_text = p_clip_text;
    dev->super.clip_stroke_text = p_clip_stroke_text;
    dev->super.ignore_text = p_ignore_text;
    dev->super.fill_shade = p_fill_shade;
    dev->super.fill_image = p_fill_image;
    dev->super.fill_image_mask = p_fill_image_mask;
    dev->super.clip_image_mask = p_clip_image_mask;
    dev->super.pop_clip = p_pop_clip;
    dev->super.begin_mask = p_begin_mask;
    dev->super.end_mask = p_end_mask;
    dev->super.begin_group = p_begin_group;
    dev->super.end_group = p_end_group;
    dev->super.begin_tile = p_begin_tile;
    dev->super.end_tile = p_end_tile;
    dev->super.render_flags = p_render_flags;
    dev->super.set_default_colorspaces = p_set_default_colorspaces;
    dev->plan = plan;
    return &dev->super;
}

/* ---- the second run ---- */

typedef struct {
    fz_device super;
    fz_device* a;
    fz_device* b;
    fz_cookie* cookie;
    const rd_page_plan* plan;
    int next;    /* the plan's step of the next call */
    int lost;    /* the run called otherwise than planned: nothing goes on */
    int clipped; /* depth inside what is left out */
    int tiled;
} tee_device;

#define A(d) (((tee_device*)(d))->a)
#define B(d) (((tee_device*)(d))->b)

/* Runs `call` for one target; a failure other than a stop ends that step
 * only, as the replay of a list treats it. */
#define STEP(ctx, d, call)                                                        \
    do {                                                                          \
        fz_try(ctx) { call; }                                                     \
        fz_catch(ctx) {                                                           \
            if (fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);                \
            if (((tee_device*)(d))->cookie) ((tee_device*)(d))->cookie->errors++; \
        }                                                                         \
    } while (0)
#define BOTH(ctx, d, f, ...)                     \
    do {                                         \
        STEP(ctx, d, f(ctx, A(d), __VA_ARGS__)); \
        STEP(ctx, d, f(ctx, B(d), __VA_ARGS__)); \
    } while (0)

/* A list keeps an opacity of 1 or more as 1, of 0 or less as 0; its
 * replay hands on each matrix concatenated with the replay's own (the
 * identity), which turns a -0 into 0. */
#define LIST_ALPHA(a) ((a) >= 1.0f ? 1.0f : (a) <= 0.0f ? 0.0f : (a))
#define LIST_CTM(m) fz_concat((m), fz_identity)

/* Whether the call goes on, as a replay of the list decides; `area` is
 * what a clip gets as its scissor. */
static int visible(fz_device* d, int cmd, fz_rect* area) {
    tee_device* t = (tee_device*)d;
    const step* s;
    int empty;
    if (t->lost) return 0;
    if (t->next >= t->plan->n || t->plan->steps[t->next].cmd != cmd) {
        t->lost = 1;
        return 0;
    }
    s = &t->plan->steps[t->next++];
    if (area) *area = cmd == C_BEGIN_TILE ? s->rect : fz_transform_rect(s->rect, fz_identity);
    if (t->tiled || cmd == C_BEGIN_TILE || cmd == C_END_TILE || cmd == C_RENDER_FLAGS ||
        cmd == C_DEFAULT_COLORSPACES)
        empty = 0;
    else if (cmd == C_POP_CLIP || cmd == C_END_GROUP || cmd == C_END_MASK)
        empty = 0; /* these end what they end unless it was left out */
    else {
        fz_rect r = fz_intersect_rect(fz_transform_rect(s->rect, fz_identity), fz_infinite_rect);
        if (cmd == C_FILL_PATH || cmd == C_STROKE_PATH || cmd == C_FILL_TEXT || cmd == C_STROKE_TEXT ||
            cmd == C_CLIP_TEXT || cmd == C_CLIP_STROKE_TEXT)
            empty = !fz_is_valid_rect(r);
        else
            empty = fz_is_empty_rect(r);
    }
    if (t->clipped || empty) {
        switch (cmd) {
            case C_CLIP_PATH:
            case C_CLIP_STROKE_PATH:
            case C_CLIP_TEXT:
            case C_CLIP_STROKE_TEXT:
            case C_CLIP_IMAGE_MASK:
            case C_BEGIN_MASK:
            case C_BEGIN_GROUP:
                t->clipped++;
                return 0;
            case C_POP_CLIP:
            case C_END_GROUP:
                if (!t->clipped) break;
                t->clipped--;
                return 0;
            case C_END_MASK:
                if (!t->clipped) break;
                return 0;
            default:
                return 0;
        }
    }
    if (cmd == C_BEGIN_TILE) t->tiled++;
    if (cmd == C_END_TILE && t->tiled > 0) t->tiled--;
    return 1;
}

static void t_fill_path(fz_context* ctx, fz_device* d, const fz_path* p, int eo, fz_matrix ctm,
                        fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    if (visible(d, C_FILL_PATH, NULL))
        BOTH(ctx, d, fz_fill_path, p, eo, LIST_CTM(ctm), cs, color, LIST_ALPHA(alpha), params);
}
static void t_stroke_path(fz_context* ctx, fz_device* d, const fz_path* p, const fz_stroke_state* st,
                          fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                          fz_color_params params) {
    if (visible(d, C_STROKE_PATH, NULL))
        BOTH(ctx, d, fz_stroke_path, p, st, LIST_CTM(ctm), cs, color, LIST_ALPHA(alpha), params);
}
static void t_clip_path(fz_context* ctx, fz_device* d, const fz_path* p, int eo, fz_matrix ctm, fz_rect sc) {
    if (visible(d, C_CLIP_PATH, &sc)) BOTH(ctx, d, fz_clip_path, p, eo, LIST_CTM(ctm), sc);
}
static void t_clip_stroke_path(fz_context* ctx, fz_device* d, const fz_path* p, const fz_stroke_state* st,
                               fz_matrix ctm, fz_rect sc) {
    if (visible(d, C_CLIP_STROKE_PATH, &sc)) BOTH(ctx, d, fz_clip_stroke_path, p, st, LIST_CTM(ctm), sc);
}
static void t_fill_text(fz_context* ctx, fz_device* d, const fz_text* t, fz_matrix ctm, fz_colorspace* cs,
                        const float* color, float alpha, fz_color_params params) {
    if (visible(d, C_FILL_TEXT, NULL))
        BOTH(ctx, d, fz_fill_text, t, LIST_CTM(ctm), cs, color, LIST_ALPHA(alpha), params);
}
static void t_stroke_text(fz_context* ctx, fz_device* d, const fz_text* t, const fz_stroke_state* st,
                          fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                          fz_color_params params) {
    if (visible(d, C_STROKE_TEXT, NULL))
        BOTH(ctx, d, fz_stroke_text, t, st, LIST_CTM(ctm), cs, color, LIST_ALPHA(alpha), params);
}
static void t_clip_text(fz_context* ctx, fz_device* d, const fz_text* t, fz_matrix ctm, fz_rect sc) {
    if (visible(d, C_CLIP_TEXT, &sc)) BOTH(ctx, d, fz_clip_text, t, LIST_CTM(ctm), sc);
}
static void t_clip_stroke_text(fz_context* ctx, fz_device* d, const fz_text* t, const fz_stroke_state* st,
                               fz_matrix ctm, fz_rect sc) {
    if (visible(d, C_CLIP_STROKE_TEXT, &sc)) BOTH(ctx, d, fz_clip_stroke_text, t, st, LIST_CTM(ctm), sc);
}
static void t_ignore_text(fz_context* ctx, fz_device* d, const fz_text* t, fz_matrix ctm) {
    if (visible(d, C_IGNORE_TEXT, NULL)) BOTH(ctx, d, fz_ignore_text, t, LIST_CTM(ctm));
}
static void t_fill_shade(fz_context* ctx, fz_device* d, fz_shade* sh, fz_matrix ctm, float alpha,
                         fz_color_params params) {
    if (visible(d, C_FILL_SHADE, NULL))
        BOTH(ctx, d, fz_fill_shade, sh, LIST_CTM(ctm), LIST_ALPHA(alpha), params);
}
static void t_fill_image(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, float alpha,
                         fz_color_params params) {
    if (visible(d, C_FILL_IMAGE, NULL))
        BOTH(ctx, d, fz_fill_image, img, LIST_CTM(ctm), LIST_ALPHA(alpha), params);
}
static void t_fill_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_colorspace* cs,
                              const float* color, float alpha, fz_color_params params) {
    if (visible(d, C_FILL_IMAGE_MASK, NULL))
        BOTH(ctx, d, fz_fill_image_mask, img, LIST_CTM(ctm), cs, color, LIST_ALPHA(alpha), params);
}
static void t_clip_image_mask(fz_context* ctx, fz_device* d, fz_image* img, fz_matrix ctm, fz_rect sc) {
    if (visible(d, C_CLIP_IMAGE_MASK, &sc)) BOTH(ctx, d, fz_clip_image_mask, img, LIST_CTM(ctm), sc);
}
static void t_pop_clip(fz_context* ctx, fz_device* d) {
    if (!visible(d, C_POP_CLIP, NULL)) return;
    STEP(ctx, d, fz_pop_clip(ctx, A(d)));
    STEP(ctx, d, fz_pop_clip(ctx, B(d)));
}
static void t_begin_mask(fz_context* ctx, fz_device* d, fz_rect area, int lum, fz_colorspace* cs,
                         const float* bc, fz_color_params params) {
    if (visible(d, C_BEGIN_MASK, &area)) BOTH(ctx, d, fz_begin_mask, area, lum, cs, bc, params);
}
static void t_end_mask(fz_context* ctx, fz_device* d) {
    if (!visible(d, C_END_MASK, NULL)) return;
    STEP(ctx, d, fz_end_mask(ctx, A(d)));
    STEP(ctx, d, fz_end_mask(ctx, B(d)));
}
static void t_begin_group(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                          int knockout, int blend, float alpha) {
    if (visible(d, C_BEGIN_GROUP, &area))
        BOTH(ctx, d, fz_begin_group, area, cs, isolated, knockout, blend, LIST_ALPHA(alpha));
}
static void t_end_group(fz_context* ctx, fz_device* d) {
    if (!visible(d, C_END_GROUP, NULL)) return;
    STEP(ctx, d, fz_end_group(ctx, A(d)));
    STEP(ctx, d, fz_end_group(ctx, B(d)));
}
/* The tile's contents come again for every target unless both have
 * them already. */
static int t_begin_tile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
                        fz_matrix ctm, int id) {
    int a = 0, b = 0;
    fz_var(a);
    fz_var(b);
    if (!visible(d, C_BEGIN_TILE, &area)) return 0;
    STEP(ctx, d, a = fz_begin_tile_id(ctx, A(d), area, view, xstep, ystep, LIST_CTM(ctm), id));
    STEP(ctx, d, b = fz_begin_tile_id(ctx, B(d), area, view, xstep, ystep, LIST_CTM(ctm), id));
    return a && b;
}
static void t_end_tile(fz_context* ctx, fz_device* d) {
    if (!visible(d, C_END_TILE, NULL)) return;
    STEP(ctx, d, fz_end_tile(ctx, A(d)));
    STEP(ctx, d, fz_end_tile(ctx, B(d)));
}
static void t_render_flags(fz_context* ctx, fz_device* d, int set, int clear) {
    if (visible(d, C_RENDER_FLAGS, NULL)) BOTH(ctx, d, fz_render_flags, set, clear);
}
static void t_set_default_colorspaces(fz_context* ctx, fz_device* d, fz_default_colorspaces* cs) {
    if (visible(d, C_DEFAULT_COLORSPACES, NULL)) BOTH(ctx, d, fz_set_default_colorspaces, cs);
}

fz_device* rd_new_tee_device(fz_context* ctx, fz_device* a, fz_device* b, const rd_page_plan* plan,
                             fz_cookie* cookie) {
    tee_device* dev = fz_new_derived_device(ctx, tee_device);
    dev->super.fill_path = t_fill_path;
    dev->super.stroke_path = t_stroke_path;
    dev->super.clip_path = t_clip_path;
    dev->super.clip_stroke_path = t_clip_stroke_path;
    dev->super.fill_text = t_fill_text;
    dev->super.stroke_text = t_stroke_text;
    dev->super.clip_text = t_clip_text;
    dev->super.clip_stroke_text = t_clip_stroke_text;
    dev->super.ignore_text = t_ignore_text;
    dev->super.fill_shade = t_fill_shade;
    dev->super.fill_image = t_fill_image;
    dev->super.fill_image_mask = t_fill_image_mask;
    dev->super.clip_image_mask = t_clip_image_mask;
    dev->super.pop_clip = t_pop_clip;
    dev->super.begin_mask = t_begin_mask;
    dev->super.end_mask = t_end_mask;
    dev->super.begin_group = t_begin_group;
    dev->super.end_group = t_end_group;
    dev->super.begin_tile = t_begin_tile;
    dev->super.end_tile = t_end_tile;
    dev->super.render_flags = t_render_flags;
    dev->super.set_default_colorspaces = t_set_default_colorspaces;
    dev->a = a;
    dev->b = b;
    dev->plan = plan;
    dev->cookie = cookie;
    return &dev->super;
}

int rd_tee_followed_plan(fz_device* d) {
    const tee_device* t = (const tee_device*)d;
    return !t->lost && t->next == t->plan->n;
}
