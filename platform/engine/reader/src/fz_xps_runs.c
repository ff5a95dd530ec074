/* An XPS page's lines of glyphs as the page gives them, for what MuPDF's
 * reading of them loses. One of the MuPDF adapter's files (its fz_try
 * rules hold here too).
 *
 * A Glyphs element maps its text onto its glyphs by clusters ("(1:2)"
 * before a glyph: one character drawn by two glyphs, an accent set on its
 * letter; "(2:1)": a ligature). MuPDF gives every glyph of a cluster the
 * cluster's last character: "café" drawn with a combining accent read
 * "cafée", and a ligature lost its first letters. And where a line's font
 * part is missing, MuPDF draws the glyph numbers in its own Times, whose
 * glyphs there are other letters of other widths: the text stays, but
 * its words fall apart ("Sum m ary"). The page is read once more here for
 * its elements' clusters and advances; the recovery device finds each
 * element in the text it passes on by its glyphs and characters. */
#include <math.h>
#include <mupdf/fitz.h>
#include <stdlib.h>
#include <string.h>

#include "fz_internal.h"

enum { kPartName = 512, kMostGlyphs = 1 << 20, kMostFaces = 64, kMostFitPairs = 4000 };

typedef struct {
    int gid; /* as MuPDF shows it; -1 where the element gives none (the face's own) */
    int ucs; /* as MuPDF gives it */
    int first_char;
    int n_chars;   /* its characters: a cluster's on its first glyph, 0 on its others; -1 as MuPDF reads it */
    float advance; /* ems, from the element; -1 none */
} run_glyph;

typedef struct {
    int first, n; /* its glyphs */
    int face;     /* its lost face, -1: the face is there */
    int clusters; /* it has a cluster MuPDF misreads */
    /* Its first glyph's origin and how far the element moves it (the
     * glyphs of two faces may be the same numbers). */
    float x, y, slack, slack_x;
} glyph_run;

typedef struct {
    char part[kPartName];
    int lost;
    fz_font* font; /* the stand-in (kept), null until made */
} run_face;

struct rd_xps_runs {
    run_glyph* glyphs;
    int n_glyphs, cap_glyphs;
    glyph_run* runs;
    int n_runs, cap_runs;
    int* chars;
    int n_chars, cap_chars;
    run_face faces[kMostFaces];
    int n_faces;
    /* The last glyph shown, page space, for a letter drawn by two runs. */
    int has_last, last_gid, last_ucs;
    fz_font* last_font; /* borrowed: only compared */
    fz_point last_o, last_adv;
    float last_size;
};

static void* grow(fz_context* ctx, void* arr, int* cap, int need, size_t item) {
    int n;
    if (need <= *cap) return arr;
    if (need > kMostGlyphs) fz_throw(ctx, FZ_ERROR_GENERIC, "too many glyphs");
    n = *cap ? *cap * 2 : 64;
    while (n < need) n *= 2;
    arr = fz_realloc(ctx, arr, (size_t)n * item);
    *cap = n;
    return arr;
}

void rd_drop_xps_runs(fz_context* ctx, rd_xps_runs* r) {
    int i;
    if (!r) return;
    for (i = 0; i < r->n_faces; i++) fz_drop_font(ctx, r->faces[i].font);
    fz_free(ctx, r->glyphs);
    fz_free(ctx, r->runs);
    fz_free(ctx, r->chars);
    fz_free(ctx, r);
}

/* ---- an element's glyphs, as MuPDF's reading of them goes ---- */

static const char* digits(const char* s, int* n) {
    *n = 0;
    while (*s >= '0' && *s <= '9' && *n < 100000000) *n = *n * 10 + (*s++ - '0');
    while (*s >= '0' && *s <= '9') s++;
    return s;
}

static const char* real_number(const char* s, float* f) {
    char buf[64];
    size_t n = 0;
    while (((*s >= '0' && *s <= '9') || *s == '.' || *s == '-' || *s == '+' || *s == 'e' || *s == 'E') &&
           n + 1 < sizeof buf)
        buf[n++] = *s++;
    buf[n] = 0;
    if (n) *f = fz_atof(buf);
    return s;
}

static void note_glyph(fz_context* ctx, rd_xps_runs* r, int gid, int ucs, int first_char, int n_chars,
                       float advance) {
    run_glyph* g;
    r->glyphs = grow(ctx, r->glyphs, &r->cap_glyphs, r->n_glyphs + 1, sizeof *r->glyphs);
    g = &r->glyphs[r->n_glyphs++];
    g->gid = gid;
    g->ucs = ucs;
    g->first_char = first_char;
    g->n_chars = n_chars;
    g->advance = advance;
}

/* Notes the element's glyphs as MuPDF shows them, each with the
 * characters its cluster gives; answers whether a cluster of several
 * glyphs or characters is among them. An element whose map cannot be
 * followed notes none. */
static int note_glyphs(fz_context* ctx, rd_xps_runs* r, const char* indices, const char* text, float* moved) {
    const char* us = text;
    const char* is = indices;
    size_t un = 0;
    int clusters = 0;
    const int first = r->n_glyphs;
    if (us) {
        if (us[0] == '{' && us[1] == '}') us += 2;
        un = strlen(us);
    }
    while ((us && un > 0) || (is && *is)) {
        const char* was_is = is;
        const size_t was_un = un;
        int ucs = FZ_REPLACEMENT_CHARACTER, codes = 1, glyphs = 1, first_char = r->n_chars, n_chars = 0;
        if (is && *is) {
            if (*is == '(') is = digits(is + 1, &codes);
            if (*is == ':') is = digits(is + 1, &glyphs);
            if (*is == ')') is++;
        }
        if (codes < 1) codes = 1;
        if (glyphs < 1) glyphs = 1;
        while (codes--)
            if (us && un > 0) {
                const int t = fz_chartorune(&ucs, us);
                us += t;
                un = un > (size_t)t ? un - (size_t)t : 0;
                r->chars = grow(ctx, r->chars, &r->cap_chars, r->n_chars + 1, sizeof *r->chars);
                r->chars[r->n_chars++] = ucs;
                n_chars++;
            }
        /* One character on one glyph, or none left: MuPDF's reading. */
        if (n_chars == 0 || (n_chars == 1 && glyphs == 1))
            n_chars = -1;
        else
            clusters = 1;
        while (glyphs--) {
            int gid = -1;
            float advance = -1, u = 0, v = 0;
            if (is && *is >= '0' && *is <= '9') is = digits(is, &gid);
            if (is && *is) {
                if (*is == ',') is = real_number(is + 1, &advance);
                if (*is == ',') is = real_number(is + 1, &u);
                if (*is == ',') is = real_number(is + 1, &v);
                if (*is == ';') is++;
            }
            if (r->n_glyphs == first) *moved = fabsf(u) + fabsf(v);
            note_glyph(ctx, r, gid, ucs, first_char, n_chars, advance >= 0 ? advance / 100 : -1);
            if (n_chars > 0) n_chars = 0;
        }
        if (is == was_is && un == was_un) {
            /* A map MuPDF's reading would not get past. */
            r->n_glyphs = first;
            return 0;
        }
    }
    return clusters;
}

/* ---- lost faces ---- */

static int face_of(fz_context* ctx, rd_xps_runs* r, fz_archive* arch, const char* page_part,
                   const char* uri) {
    char part[kPartName];
    int i;
    rd_part_from(part, sizeof part, page_part, uri);
    for (i = 0; i < r->n_faces; i++)
        if (!strcmp(r->faces[i].part, part)) return i;
    if (r->n_faces >= kMostFaces) return -1;
    fz_strlcpy(r->faces[r->n_faces].part, part, kPartName);
    r->faces[r->n_faces].lost = part[0] && !fz_has_archive_entry(ctx, arch, part);
    r->faces[r->n_faces].font = NULL;
    return r->n_faces++;
}

/* The faces MuPDF carries that may stand in for a lost one. */
static const char* const kStandIns[] = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
};

/* The stand-in for a lost face: of MuPDF's faces the one whose advances
 * come nearest the element's for the same characters (a lost Arial's
 * are Helvetica's), its glyphs' widths those the page gives them, so
 * that its words keep their width. */
static fz_font* stand_in(fz_context* ctx, rd_xps_runs* r, int face) {
    int pairs[kMostFitPairs];
    float advances[kMostFitPairs];
    int n = 0, k, i, best = 0;
    float best_err = 0;
    fz_font* font = NULL;
    fz_font* model = NULL;
    const unsigned char* data;
    int len;
    for (k = 0; k < r->n_runs && n < kMostFitPairs; k++) {
        const glyph_run* run = &r->runs[k];
        if (run->face != face) continue;
        for (i = 0; i < run->n && n < kMostFitPairs; i++) {
            const run_glyph* g = &r->glyphs[run->first + i];
            if (g->advance <= 0 || g->n_chars == 0 || g->ucs == ' ' || g->ucs == FZ_REPLACEMENT_CHARACTER)
                continue;
            if (g->n_chars > 1) continue;
            pairs[n] = g->ucs;
            advances[n++] = g->advance;
        }
    }
    for (k = 0; k < (int)(sizeof kStandIns / sizeof *kStandIns) && n > 0; k++) {
        fz_font* f = fz_new_base14_font(ctx, kStandIns[k]);
        float err = 0;
        int missed = 0;
        for (i = 0; i < n; i++) {
            const int gid = fz_encode_character(ctx, f, pairs[i]);
            if (gid <= 0)
                missed++;
            else
                err += fabsf(fz_advance_glyph(ctx, f, gid, 0) - advances[i]);
        }
        fz_drop_font(ctx, f);
        /* A face that lacks the characters stands in badly however it fits. */
        err = missed * 2 > n ? 1e9f : (err + missed) / (float)n;
        if (k == 0 || err < best_err) best = k, best_err = err;
    }
    data = fz_lookup_base14_font(ctx, kStandIns[best], &len);
    if (!data) return NULL;
    fz_var(font);
    fz_var(model);
    fz_try(ctx) {
        /* A face of its own, not the library's shared one: its widths
         * become the page's. */
        font = fz_new_font_from_memory(ctx, kStandIns[best], data, len, 0, 0);
        model = fz_new_base14_font(ctx, kStandIns[best]);
        if (font->glyph_count > 0) {
            font->width_table = fz_malloc(ctx, sizeof *font->width_table * (size_t)font->glyph_count);
            font->width_count = font->glyph_count;
            for (i = 0; i < font->glyph_count; i++)
                font->width_table[i] = (short)lroundf(1000 * fz_advance_glyph(ctx, model, i, 0));
            font->width_default = font->width_table[0];
            for (i = 0; i < n; i++) {
                const int gid = fz_encode_character(ctx, font, pairs[i]);
                if (gid > 0 && gid < font->width_count && advances[i] < 30)
                    font->width_table[gid] = (short)lroundf(1000 * advances[i]);
            }
            font->flags.ft_stretch = 1;
        }
    }
    fz_always(ctx) fz_drop_font(ctx, model);
    fz_catch(ctx) {
        fz_drop_font(ctx, font);
        fz_rethrow(ctx);
    }
    return font;
}

rd_xps_runs* rd_load_xps_runs(fz_context* ctx, fz_archive* arch, fz_xml* page, const char* page_part) {
    rd_xps_runs* r = NULL;
    fz_var(r);
    fz_try(ctx) {
        fz_xml* g;
        int k;
        r = fz_malloc_struct(ctx, rd_xps_runs);
        for (g = fz_xml_find_dfs(page, "Glyphs", NULL, NULL); g;
             g = fz_xml_find_next_dfs(g, "Glyphs", NULL, NULL)) {
            const char* uri = fz_xml_att(g, "FontUri");
            const char* sideways = fz_xml_att(g, "IsSideways");
            const char* ox = fz_xml_att(g, "OriginX");
            const char* oy = fz_xml_att(g, "OriginY");
            const char* em = fz_xml_att(g, "FontRenderingEmSize");
            const char* bidi = fz_xml_att(g, "BidiLevel");
            const int first = r->n_glyphs, chars = r->n_chars;
            const float size = em ? fabsf(fz_atof(em)) : 0;
            int face = uri ? face_of(ctx, r, arch, page_part, uri) : -1, clusters;
            float moved = 0;
            glyph_run* run;
            if (face >= 0 && !r->faces[face].lost) face = -1;
            /* Text set on its side keeps MuPDF's reading. */
            if (sideways && !strcmp(sideways, "true")) continue;
            clusters = note_glyphs(ctx, r, fz_xml_att(g, "Indices"), fz_xml_att(g, "UnicodeString"), &moved);
            if ((!clusters && face < 0) || r->n_glyphs == first) {
                r->n_glyphs = first;
                r->n_chars = chars;
                continue;
            }
            r->runs = grow(ctx, r->runs, &r->cap_runs, r->n_runs + 1, sizeof *r->runs);
            run = &r->runs[r->n_runs++];
            run->first = first;
            run->n = r->n_glyphs - first;
            run->face = face;
            run->clusters = clusters;
            run->x = ox ? fz_atof(ox) : 0;
            run->y = oy ? fz_atof(oy) : 0;
            run->slack = 0.01f + moved * size / 100;
            run->slack_x = run->slack;
            /* Right to left, MuPDF sets the first glyph its advance left
             * of the origin. */
            if (bidi && atoi(bidi) % 2) {
                if (r->glyphs[first].advance >= 0)
                    run->x -= r->glyphs[first].advance * size;
                else
                    run->slack_x = 1e9f;
            }
        }
        for (k = 0; k < r->n_faces; k++)
            if (r->faces[k].lost) r->faces[k].font = stand_in(ctx, r, k);
    }
    fz_catch(ctx) {
        rd_drop_xps_runs(ctx, r);
        r = NULL;
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        /* A page this reading cannot follow keeps MuPDF's. */
        r = fz_malloc_struct(ctx, rd_xps_runs);
    }
    return r;
}

void rd_rewind_xps_runs(rd_xps_runs* r) {
    if (r) r->has_last = 0;
}

/* ---- the text mended ---- */

/* Whether the font is the Times MuPDF draws a lost face's glyphs in. */
static int is_lost_face(fz_context* ctx, fz_font* font) {
    int len;
    const unsigned char* data = fz_lookup_base14_font(ctx, "Times-Roman", &len);
    return font && data && font->buffer && font->buffer->data == data;
}

static const glyph_run* run_of(fz_context* ctx, const rd_xps_runs* r, const fz_text_span* span) {
    int k, i;
    for (k = 0; k < r->n_runs; k++) {
        const glyph_run* run = &r->runs[k];
        if (run->n != span->len || fabsf(span->items[0].x - run->x) > run->slack_x ||
            fabsf(span->items[0].y - run->y) > run->slack)
            continue;
        for (i = 0; i < run->n; i++) {
            const run_glyph* g = &r->glyphs[run->first + i];
            if (g->ucs != span->items[i].ucs || (g->gid >= 0 && g->gid != span->items[i].gid)) break;
        }
        if (i < run->n) continue;
        if (!run->clusters && !(r->faces[run->face].font && is_lost_face(ctx, span->font))) continue;
        return run;
    }
    return NULL;
}

static void show(fz_context* ctx, fz_text* out, const fz_text_span* span, fz_font* font,
                 const fz_text_item* it, int gid, int ucs) {
    fz_matrix trm = span->trm;
    trm.e = it->x;
    trm.f = it->y;
    fz_show_glyph(ctx, out, font, trm, gid, ucs, span->wmode, span->bidi_level,
                  (fz_bidi_direction)span->markup_dir, (fz_text_language)span->language);
}

/* A glyph's origin and advance on the page. */
static void placed(fz_context* ctx, const fz_text_span* span, const fz_text_item* it, fz_matrix ctm,
                   fz_point* o, fz_point* adv, float* size) {
    const fz_matrix m = fz_concat(span->trm, ctm);
    const float a = it->gid >= 0 ? fz_advance_glyph(ctx, span->font, it->gid, 0) : 0;
    *o = fz_transform_point(fz_make_point(it->x, it->y), ctm);
    *adv = fz_transform_vector(fz_make_point(a, 0), m);
    *size = fz_matrix_expansion(m);
}

/* Whether a text's first glyph is a part of the letter the glyph before
 * it (another run's) draws: the same character, another glyph, one of
 * them standing within the other's advance on its line (an accent drawn
 * by a run of its own over its letter). */
static int part_of_last(fz_context* ctx, const rd_xps_runs* r, const fz_text_span* span, fz_matrix ctm) {
    const fz_text_item* it = &span->items[0];
    fz_point o, adv;
    float size, len_last, len, along, across, end;
    if (!r->has_last || span->wmode || it->gid < 0 || it->ucs != r->last_ucs || it->ucs <= ' ' ||
        it->ucs == FZ_REPLACEMENT_CHARACTER || (it->gid == r->last_gid && span->font == r->last_font))
        return 0;
    len_last = sqrtf(r->last_adv.x * r->last_adv.x + r->last_adv.y * r->last_adv.y);
    if (len_last <= 0) return 0;
    placed(ctx, span, it, ctm, &o, &adv, &size);
    len = sqrtf(adv.x * adv.x + adv.y * adv.y);
    along = ((o.x - r->last_o.x) * r->last_adv.x + (o.y - r->last_o.y) * r->last_adv.y) / len_last;
    across = ((o.y - r->last_o.y) * r->last_adv.x - (o.x - r->last_o.x) * r->last_adv.y) / len_last;
    end = along + len;
    if (fabsf(across) > 0.6f * r->last_size || fabsf(size - r->last_size) > 0.2f * r->last_size) return 0;
    /* Within the last glyph, or holding it. */
    return (along >= -0.1f * len_last && end <= 1.1f * len_last) ||
           (along <= 0.1f * len && end >= len_last - 0.1f * len);
}

static void note_last(fz_context* ctx, rd_xps_runs* r, const fz_text* text, fz_matrix ctm) {
    const fz_text_span* span;
    for (span = text->head; span; span = span->next) {
        int i;
        for (i = span->len - 1; i >= 0 && span->items[i].gid < 0; i--) continue;
        if (i < 0 || span->wmode) continue;
        placed(ctx, span, &span->items[i], ctm, &r->last_o, &r->last_adv, &r->last_size);
        r->has_last = 1;
        r->last_gid = span->items[i].gid;
        r->last_ucs = span->items[i].ucs;
        r->last_font = span->font;
    }
}

fz_text* rd_xps_mended(fz_context* ctx, rd_xps_runs* r, const fz_text* text, fz_matrix ctm) {
    const fz_text_span* span;
    fz_text* out = NULL;
    int changed = 0, joined = 0;
    if (!r || !text->head) return NULL;
    joined = part_of_last(ctx, r, text->head, ctm);
    note_last(ctx, r, text, ctm);
    fz_var(out);
    fz_var(changed);
    fz_var(joined);
    fz_try(ctx) {
        out = fz_new_text(ctx);
        for (span = text->head; span; span = span->next) {
            const glyph_run* run = run_of(ctx, r, span);
            fz_font* face =
                run && run->face >= 0 && is_lost_face(ctx, span->font) ? r->faces[run->face].font : NULL;
            int i;
            for (i = 0; i < span->len; i++) {
                const fz_text_item* it = &span->items[i];
                const run_glyph* g = run ? &r->glyphs[run->first + i] : NULL;
                int gid = it->gid, k;
                if (face) {
                    /* The stand-in's own glyph for the character. */
                    const int c = g->n_chars > 0 ? r->chars[g->first_char] : it->ucs;
                    gid = fz_encode_character(ctx, face, c);
                    if (gid <= 0) gid = it->gid;
                    changed = 1;
                }
                if (span == text->head && i == 0 && joined) {
                    show(ctx, out, span, face ? face : span->font, it, gid, RD_NO_CHAR);
                    changed = 1;
                } else if (!g || g->n_chars < 0)
                    show(ctx, out, span, face ? face : span->font, it, gid, it->ucs);
                else if (g->n_chars == 0) {
                    show(ctx, out, span, face ? face : span->font, it, gid, RD_NO_CHAR);
                    changed = 1;
                } else {
                    show(ctx, out, span, face ? face : span->font, it, gid, r->chars[g->first_char]);
                    for (k = 1; k < g->n_chars; k++)
                        show(ctx, out, span, face ? face : span->font, it, -1, r->chars[g->first_char + k]);
                    changed = 1;
                }
            }
        }
    }
    fz_catch(ctx) {
        fz_drop_text(ctx, out);
        fz_rethrow(ctx);
    }
    return rd_text_if_changed(ctx, out, changed);
}
