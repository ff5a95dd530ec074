/* Form-field values as page text: the fields whose appearance does not
 * show the value they hold. Part of the MuPDF adapter: its fz_try frames
 * keep the adapter's rules (no return inside fz_try, cleanup in fz_always,
 * errors turned into codes by the page read that calls in here). */
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fz_adapter.h"
#include "fz_internal.h"

/* ---- form field values ---- */

/* A form may keep its fields' values without appearances that show them
 * (the filling program leaves that to the viewer). Such values are read as
 * text at the widget, set the way a viewer would draw them; a widget whose
 * appearance already drew its text is left to the page's text. */

enum { FIELD_MAX_CHARS = 1 << 16, FIELD_MAX_DEPTH = 32 };

/* ---- the field dictionaries ---- */

/* A field inherits what it lacks from its parent. Some writers give a
 * field a parent that is no field at all (the page tree, an appearance
 * stream, another field's widget) or the field itself; MuPDF follows such
 * a link, inherits from it and throws at a loop, which would lose the
 * field. Here a parent counts when it lists the node among its kids, or,
 * listing no kids, is a plain dictionary (no stream, no annotation); a
 * walk ends at the first node it has seen before. */
static pdf_obj* field_parent(fz_context* ctx, pdf_obj* node) {
    pdf_obj* link = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    pdf_obj* parent = pdf_resolve_indirect(ctx, link);
    pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
    int i, n = pdf_array_len(ctx, kids);
    if (!pdf_is_dict(ctx, parent) || parent == node) return NULL;
    if (!kids)
        return pdf_is_stream(ctx, link) || pdf_dict_get(ctx, parent, PDF_NAME(Subtype)) ? NULL : parent;
    for (i = 0; i < n; i++)
        if (pdf_resolve_indirect(ctx, pdf_array_get(ctx, kids, i)) == node) return parent;
    return NULL;
}

/* The field's chain from itself up to its root: fills `chain` and answers
 * its length (at least 1 for a dictionary). */
static int field_chain(fz_context* ctx, pdf_obj* field, pdf_obj** chain) {
    pdf_obj* node = pdf_resolve_indirect(ctx, field);
    int n = 0, k;
    while (pdf_is_dict(ctx, node) && n < FIELD_MAX_DEPTH) {
        for (k = 0; k < n && chain[k] != node; k++) {
        }
        if (k < n) break;
        chain[n++] = node;
        node = field_parent(ctx, node);
    }
    return n;
}

static pdf_obj* field_inherited(fz_context* ctx, pdf_obj* field, pdf_obj* key) {
    pdf_obj* chain[FIELD_MAX_DEPTH];
    int n = field_chain(ctx, field, chain), i;
    for (i = 0; i < n; i++) {
        pdf_obj* v = pdf_dict_get(ctx, chain[i], key);
        if (v) return v;
    }
    return NULL;
}

static int field_flags(fz_context* ctx, pdf_obj* field) {
    return pdf_to_int(ctx, field_inherited(ctx, field, PDF_NAME(Ff)));
}

/* A one-line text field's cells, one letter each (its most letters); 0
 * for a field that is not combed. */
static int field_comb_cells(fz_context* ctx, pdf_obj* field) {
    const int flags = field_flags(ctx, field);
    const int cells = pdf_to_int(ctx, field_inherited(ctx, field, PDF_NAME(MaxLen)));
    if (!(flags & PDF_TX_FIELD_IS_COMB) || (flags & (PDF_TX_FIELD_IS_MULTILINE | PDF_TX_FIELD_IS_PASSWORD)))
        return 0;
    return cells > 0 && cells <= FIELD_MAX_CHARS ? cells : 0;
}

/* The widget's field type; unknown for a widget that names none (no
 * field, only its appearance). */
static enum pdf_widget_type field_type(fz_context* ctx, pdf_obj* field) {
    pdf_obj* type = field_inherited(ctx, field, PDF_NAME(FT));
    int flags = field_flags(ctx, field);
    if (pdf_name_eq(ctx, type, PDF_NAME(Btn)))
        return (flags & PDF_BTN_FIELD_IS_PUSHBUTTON) ? PDF_WIDGET_TYPE_BUTTON
               : (flags & PDF_BTN_FIELD_IS_RADIO)    ? PDF_WIDGET_TYPE_RADIOBUTTON
                                                     : PDF_WIDGET_TYPE_CHECKBOX;
    if (pdf_name_eq(ctx, type, PDF_NAME(Tx))) return PDF_WIDGET_TYPE_TEXT;
    if (pdf_name_eq(ctx, type, PDF_NAME(Ch)))
        return (flags & PDF_CH_FIELD_IS_COMBO) ? PDF_WIDGET_TYPE_COMBOBOX : PDF_WIDGET_TYPE_LISTBOX;
    if (pdf_name_eq(ctx, type, PDF_NAME(Sig))) return PDF_WIDGET_TYPE_SIGNATURE;
    return PDF_WIDGET_TYPE_UNKNOWN;
}

/* The default appearance's font, size and colour: the field's own or
 * inherited, else the form's. */
static void field_default_appearance(fz_context* ctx, pdf_annot* a, const char** font, float* size, int* n,
                                     float color[4]) {
    pdf_obj* da = field_inherited(ctx, pdf_annot_obj(ctx, a), PDF_NAME(DA));
    if (!pdf_is_string(ctx, da))
        da = pdf_dict_getl(ctx, pdf_trailer(ctx, pdf_annot_page(ctx, a)->doc), PDF_NAME(Root),
                           PDF_NAME(AcroForm), PDF_NAME(DA), NULL);
    pdf_parse_default_appearance(ctx, pdf_to_str_buf(ctx, da), font, size, n, color);
}

/* A text field's value; null when it has none. The answer is allocated. */
static char* field_text_value(fz_context* ctx, pdf_obj* field) {
    pdf_obj* v = field_inherited(ctx, field, PDF_NAME(V));
    if (pdf_is_string(ctx, v)) return fz_strdup(ctx, pdf_to_text_string(ctx, v));
    if (pdf_is_name(ctx, v)) return fz_strdup(ctx, pdf_to_name(ctx, v));
    if (pdf_is_stream(ctx, v)) return pdf_new_utf8_from_pdf_stream_obj(ctx, v);
    return NULL;
}

/* A choice field's entries, the shown texts or the export values, into
 * `out` when given; answers how many. The texts live in the document. */
static int field_options(fz_context* ctx, pdf_obj* field, int exported, const char** out) {
    pdf_obj* opt = field_inherited(ctx, field, PDF_NAME(Opt));
    int n = pdf_array_len(ctx, opt), i;
    if (n > FIELD_MAX_CHARS) n = FIELD_MAX_CHARS;
    if (out)
        for (i = 0; i < n; i++) {
            pdf_obj* e = pdf_array_get(ctx, opt, i);
            out[i] = pdf_is_array(ctx, e) ? pdf_array_get_text_string(ctx, e, exported ? 0 : 1)
                                          : pdf_to_text_string(ctx, e);
        }
    return n;
}

/* A choice field's chosen values, into `out` when given; answers how many. */
static int field_chosen(fz_context* ctx, pdf_obj* field, const char** out) {
    pdf_obj* v = field_inherited(ctx, field, PDF_NAME(V));
    int n, i;
    if (pdf_is_string(ctx, v) || pdf_is_name(ctx, v)) {
        if (out) out[0] = pdf_is_name(ctx, v) ? pdf_to_name(ctx, v) : pdf_to_text_string(ctx, v);
        return 1;
    }
    n = pdf_array_len(ctx, v);
    if (n > FIELD_MAX_CHARS) n = FIELD_MAX_CHARS;
    if (out)
        for (i = 0; i < n; i++) out[i] = pdf_array_get_text_string(ctx, v, i);
    return n;
}

/* The field's full name, its own and its ancestors' partial names joined
 * by dots. The answer is allocated. */
static char* field_full_name(fz_context* ctx, pdf_obj* field) {
    pdf_obj* chain[FIELD_MAX_DEPTH];
    const char* parts[FIELD_MAX_DEPTH];
    int n = field_chain(ctx, field, chain), i;
    size_t len = 1;
    char* out;

    for (i = 0; i < n; i++) {
        parts[i] = pdf_to_text_string(ctx, pdf_dict_get(ctx, chain[i], PDF_NAME(T)));
        len += strlen(parts[i]) + 1;
    }
    out = fz_malloc(ctx, len);
    out[0] = 0;
    for (i = n - 1; i >= 0; i--) {
        if (!parts[i][0]) continue;
        if (out[0]) strcat(out, ".");
        strcat(out, parts[i]);
    }
    return out;
}

int rd_is_password_field(fz_context* ctx, pdf_annot* a) {
    pdf_obj* obj = pdf_annot_obj(ctx, a);
    return field_type(ctx, obj) == PDF_WIDGET_TYPE_TEXT && (field_flags(ctx, obj) & PDF_TX_FIELD_IS_PASSWORD);
}

typedef struct {
    fz_point corner; /* the widget's top-left in its writing direction */
    fz_point dir, down;
    float width, height;
    float size, ascent, descent;
    int32_t font;
    uint32_t rgb;
    fz_font* metrics; /* widths of the standard sans face; null: estimates */
} field_frame;

/* Did the widget's appearance put any visible character on the page? */
static int appearance_has_text(fz_context* ctx, pdf_annot* a) {
    fz_stext_page* tp = NULL;
    fz_device* dev = NULL;
    int found = 0;

    fz_var(tp);
    fz_var(dev);
    fz_try(ctx) {
        fz_stext_block* b;
        tp = fz_new_stext_page(ctx, fz_infinite_rect);
        dev = fz_new_stext_device(ctx, tp, NULL);
        pdf_run_annot(ctx, a, dev, fz_identity, NULL);
        fz_close_device(ctx, dev);
        for (b = tp->first_block; b && !found; b = b->next) {
            fz_stext_line* l;
            if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
            for (l = b->u.t.first_line; l && !found; l = l->next) {
                fz_stext_char* ch;
                for (ch = l->first_char; ch && !found; ch = ch->next) found = ch->c > 0x20 && ch->c != 0xA0;
            }
        }
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_stext_page(ctx, tp);
    }
    fz_catch(ctx) {
        /* An appearance that cannot be run drew nothing. */
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
        found = 0;
    }
    return found;
}

/* The font the field's default appearance names: the base font of its
 * resource when the form lists it, else the standard face MuPDF maps the
 * name to. */
static void field_font_name(fz_context* ctx, pdf_annot* a, const char* standard, char* out, size_t len) {
    pdf_obj* obj = pdf_annot_obj(ctx, a);
    pdf_obj* form = pdf_dict_getl(ctx, pdf_trailer(ctx, pdf_annot_page(ctx, a)->doc), PDF_NAME(Root),
                                  PDF_NAME(AcroForm), NULL);
    pdf_obj* da = field_inherited(ctx, obj, PDF_NAME(DA));
    const char* s;
    size_t n, i;
    char res[64] = "", tok[64];
    const char* base = NULL;

    if (!pdf_is_string(ctx, da)) da = pdf_dict_get(ctx, form, PDF_NAME(DA));
    s = pdf_to_str_buf(ctx, da);
    n = pdf_to_str_len(ctx, da);
    /* The last "/Name size Tf" wins. */
    for (i = 0; i < n;) {
        size_t k = 0;
        while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) i++;
        while (i < n && !(s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) {
            if (k + 1 < sizeof tok) tok[k++] = s[i];
            i++;
        }
        tok[k] = 0;
        if (tok[0] == '/' && tok[1])
            snprintf(res, sizeof res, "%s", tok + 1);
        else if (!strcmp(tok, "Tf") && res[0]) {
            pdf_obj* f = pdf_dict_gets(
                ctx, pdf_dict_get(ctx, field_inherited(ctx, obj, PDF_NAME(DR)), PDF_NAME(Font)), res);
            if (!f)
                f = pdf_dict_gets(
                    ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, form, PDF_NAME(DR)), PDF_NAME(Font)), res);
            base = f ? pdf_to_name(ctx, pdf_dict_get(ctx, f, PDF_NAME(BaseFont))) : NULL;
        }
    }
    if (base && *base)
        rd_strip_subset_tag(out, len, base);
    else
        snprintf(out, len, "%s",
                 !strcmp(standard, "TiRo")   ? "Times-Roman"
                 : !strcmp(standard, "Cour") ? "Courier"
                                             : "Helvetica");
}

static int32_t field_font(fz_context* ctx, pdf_annot* a, const char* standard, rd_page* p) {
    char name[64];
    size_t i;
    rd_font* f;
    field_font_name(ctx, a, standard, name, sizeof name);
    for (i = 0; i < p->n_fonts; i++)
        if (!strcmp(p->fonts[i].name, name)) return (int32_t)i;
    f = PUSH(ctx, p, fonts, n_fonts, cap_fonts);
    memset(f, 0, sizeof *f);
    snprintf(f->name, sizeof f->name, "%s", name);
    f->bold = strstr(name, "Bold") != NULL;
    f->italic = strstr(name, "Italic") != NULL || strstr(name, "Oblique") != NULL;
    f->mono = strstr(name, "Courier") != NULL || strstr(name, "Mono") != NULL;
    f->serif = strstr(name, "Times") != NULL || strstr(name, "Serif") != NULL;
    return (int32_t)(p->n_fonts - 1);
}

static float field_advance(fz_context* ctx, const field_frame* fr, int c) {
    float em = 0;
    if (fr->metrics) {
        int gid = fz_encode_character(ctx, fr->metrics, c);
        if (gid > 0) em = fz_advance_glyph(ctx, fr->metrics, gid, 0);
    }
    if (em <= 0) em = c >= 0x2E80 ? 1.0f : c == ' ' ? 0.28f : 0.55f;
    return em * fr->size;
}

static fz_point frame_point(const field_frame* fr, float u, float v) {
    return fz_make_point(fr->corner.x + fr->dir.x * u + fr->down.x * v,
                         fr->corner.y + fr->dir.y * u + fr->down.y * v);
}

/* Where a comb field's letter starts: in the middle of cell `i` of `cell`. */
static float comb_start(float cell, int i, float w) { return cell * ((float)i + 0.5f) - w / 2; }

/* One line of value text, [s, e) of UTF-8, with its baseline at v from the
 * widget's top; quad: 0 left, 1 centred, 2 right. A comb field (`cells`
 * above 0) sets its first `cells` letters one in the middle of each cell,
 * whatever its quad; each letter's spacing takes it to the next one's
 * start. */
static void field_line(fz_context* ctx, const field_frame* fr, const char* s, const char* e, float v,
                       int quad, int cells, rd_page* p) {
    const float pad = 2;
    const float cell = cells > 0 ? fr->width / (float)cells : 0;
    float widths = 0, scale = 1, u;
    const char* q;
    rd_line* rl;
    int c, letter = 0;

    for (q = s; q < e;) {
        q += fz_chartorune(&c, q);
        widths += field_advance(ctx, fr, c);
    }
    if (widths <= 0) return;
    /* A value longer than its box scrolls in a viewer; here it is pressed
     * into the box so that it does not run into its neighbours. */
    if (!cells && widths > fr->width - 2 * pad && fr->width > 2 * pad) scale = (fr->width - 2 * pad) / widths;
    u = quad == 1 ? (fr->width - widths * scale) / 2 : quad == 2 ? fr->width - pad - widths * scale : pad;
    if (u < 0) u = 0;
    rl = PUSH(ctx, p, lines, n_lines, cap_lines);
    memset(rl, 0, sizeof *rl);
    rl->first_char = (int32_t)p->n_chars;
    rl->dir_x = fr->dir.x;
    rl->dir_y = fr->dir.y;
    rl->block = -1;
    {
        fz_rect line_box = fz_empty_rect;
        for (q = s; q < e && (!cells || letter < cells); letter++) {
            float w, spacing = 0;
            rd_char* rc;
            fz_point pts[4];
            fz_rect box = fz_empty_rect;
            int k;
            q += fz_chartorune(&c, q);
            w = field_advance(ctx, fr, c) * scale;
            if (cells) {
                u = comb_start(cell, letter, w);
                if (q < e && letter + 1 < cells) {
                    int next;
                    fz_chartorune(&next, q);
                    spacing = comb_start(cell, letter + 1, field_advance(ctx, fr, next)) - u - w;
                }
            }
            if (c < 0x20 || c == 0x7F) c = ' ';
            /* A spaced letter's box runs to the next one, as though its
             * advance were that long: the letters read as one word. */
            pts[0] = frame_point(fr, u, v - fr->ascent);
            pts[1] = frame_point(fr, u + w + spacing, v - fr->ascent);
            pts[2] = frame_point(fr, u, v + fr->descent);
            pts[3] = frame_point(fr, u + w + spacing, v + fr->descent);
            for (k = 0; k < 4; k++) box = fz_include_point_in_rect(box, pts[k]);
            rc = PUSH(ctx, p, chars, n_chars, cap_chars);
            memset(rc, 0, sizeof *rc);
            rc->c = c;
            rc->box = rd_to_rect(box);
            {
                fz_point o = frame_point(fr, u, v);
                rc->ox = o.x;
                rc->oy = o.y;
            }
            rc->size = fr->size;
            rc->font = fr->font;
            rc->rgb = fr->rgb;
            rc->spacing = spacing;
            line_box = fz_union_rect(line_box, box);
            u += w;
            /* PUSH may have moved the line array; index it again. */
            p->lines[p->n_lines - 1].n_chars++;
        }
        p->lines[p->n_lines - 1].box = rd_to_rect(line_box);
    }
}

/* Lays the value out in the widget: one line, or for multi-line fields and
 * list boxes lines from the top, broken at line ends and wrapped at
 * spaces. */
static void field_text(fz_context* ctx, const field_frame* fr, const char* value, int multi, int quad,
                       int cells, rd_page* p) {
    const float pad = 2, leading = 1.15f * fr->size;
    float v;
    const char* s = value;
    size_t len = strlen(value);

    if (len > FIELD_MAX_CHARS) len = FIELD_MAX_CHARS;
    if (!multi) {
        /* One line, centred on the box's height. */
        field_line(ctx, fr, value, value + len, fr->height / 2 + (fr->ascent - fr->descent) / 2, quad, cells,
                   p);
        return;
    }
    v = pad + fr->ascent;
    while (s < value + len) {
        const char* end = s;
        const char* fit = NULL;
        float w = 0;
        int c;
        while (end < value + len && *end != '\n' && *end != '\r') {
            int n = fz_chartorune(&c, end);
            w += field_advance(ctx, fr, c);
            if (c == ' ') fit = end;
            if (w > fr->width - 2 * pad && fit) {
                end = fit;
                break;
            }
            end += n;
        }
        field_line(ctx, fr, s, end, v, quad, 0, p);
        v += leading;
        if (end < value + len && *end == '\r' && end + 1 < value + len && end[1] == '\n') end++;
        s = end < value + len ? end + 1 : end;
    }
}

static uint32_t da_rgb(int n, const float* color) {
    float r = 0, g = 0, b = 0;
    if (n == 1)
        r = g = b = color[0];
    else if (n == 3) {
        r = color[0];
        g = color[1];
        b = color[2];
    } else if (n == 4) {
        r = (1 - color[0]) * (1 - color[3]);
        g = (1 - color[1]) * (1 - color[3]);
        b = (1 - color[2]) * (1 - color[3]);
    }
    {
        float c[3] = {r, g, b};
        uint32_t out = 0;
        int i;
        for (i = 0; i < 3; i++) {
            float x = c[i] < 0 ? 0 : c[i] > 1 ? 1 : c[i];
            out = (out << 8) | (uint32_t)(x * 255 + 0.5f);
        }
        return out;
    }
}

/* The text one widget shows, or null: a text field's value (never a
 * password's), a choice field's chosen entries one per line. The answer
 * is allocated. */
static char* widget_value(fz_context* ctx, pdf_annot* a, int* multi) {
    pdf_obj* obj = pdf_annot_obj(ctx, a);
    enum pdf_widget_type t = field_type(ctx, obj);
    int flags = field_flags(ctx, obj);
    const char** opts = NULL;
    char* out = NULL;

    *multi = 0;
    if (t == PDF_WIDGET_TYPE_TEXT) {
        if (flags & PDF_TX_FIELD_IS_PASSWORD) return NULL;
        out = field_text_value(ctx, obj);
        if (out && !*out) {
            fz_free(ctx, out);
            out = NULL;
        }
        *multi = (flags & PDF_TX_FIELD_IS_MULTILINE) != 0;
        return out;
    }
    if (t != PDF_WIDGET_TYPE_COMBOBOX && t != PDF_WIDGET_TYPE_LISTBOX) return NULL;
    *multi = t == PDF_WIDGET_TYPE_LISTBOX;
    fz_var(opts);
    fz_var(out);
    fz_try(ctx) {
        int n = field_chosen(ctx, obj, NULL), i;
        size_t len = 1;
        if (n > 0) {
            opts = fz_malloc_array(ctx, n, const char*);
            n = field_chosen(ctx, obj, opts);
            for (i = 0; i < n; i++) len += (opts[i] ? strlen(opts[i]) : 0) + 1;
            out = fz_malloc(ctx, len);
            out[0] = 0;
            for (i = 0; i < n; i++)
                if (opts[i] && *opts[i]) {
                    if (out[0]) strcat(out, "\n");
                    strcat(out, opts[i]);
                }
        }
    }
    fz_always(ctx) fz_free(ctx, opts);
    fz_catch(ctx) {
        fz_free(ctx, out);
        fz_rethrow(ctx);
    }
    if (out && !out[0]) {
        fz_free(ctx, out);
        out = NULL;
    }
    return out;
}

/* Sets the frame of a widget's text: its box turned to the page's writing
 * direction, the font, size and colour of its default appearance. */
static void field_frame_of(fz_context* ctx, pdf_annot* a, fz_rect box, fz_matrix page_ctm, int multi,
                           fz_font* metrics, rd_page* p, field_frame* fr) {
    const char* standard = "Helv";
    float color[4] = {0, 0, 0, 0};
    int n = 0;
    fz_point dir = fz_transform_vector(fz_make_point(1, 0), page_ctm);
    float len = sqrtf(dir.x * dir.x + dir.y * dir.y);

    memset(fr, 0, sizeof *fr);
    field_default_appearance(ctx, a, &standard, &fr->size, &n, color);
    fr->dir = len > 0 ? fz_make_point(dir.x / len, dir.y / len) : fz_make_point(1, 0);
    fr->down = fz_make_point(-fr->dir.y, fr->dir.x);
    if (fabsf(fr->dir.x) >= fabsf(fr->dir.y)) {
        fr->width = box.x1 - box.x0;
        fr->height = box.y1 - box.y0;
    } else {
        fr->width = box.y1 - box.y0;
        fr->height = box.x1 - box.x0;
    }
    fr->corner.x = fr->dir.x < -0.5f || fr->down.x < -0.5f ? box.x1 : box.x0;
    fr->corner.y = fr->dir.y < -0.5f || fr->down.y < -0.5f ? box.y1 : box.y0;
    /* Size 0 asks for text that fits the box; a viewer keeps it modest. */
    if (!(fr->size > 0)) {
        fr->size = multi ? 12 : (fr->height - 4) / 1.15f;
        if (fr->size > 12) fr->size = 12;
    }
    if (fr->size < 4) fr->size = 4;
    if (fr->size > 300) fr->size = 300;
    fr->ascent = 0.8f * fr->size;
    fr->descent = 0.2f * fr->size;
    fr->rgb = da_rgb(n, color);
    fr->metrics = metrics;
    fr->font = field_font(ctx, a, standard ? standard : "Helv", p);
}

/* A comb field's letters as its appearance drew them, one to a cell: the
 * page's text gives each its own line, or one line with blanks made up
 * between them. They become one line of the letters alone, each spaced to
 * the next one's start (its box running there), so that they read as the
 * word they are and keep their cells. Lines that run out of the box are
 * left as they are. */
static void respace_comb(fz_context* ctx, fz_rect box, rd_page* p) {
    const float slack = 1;
    const size_t lines = p->n_lines;
    size_t i, first = p->n_chars, n = 0;
    rd_line* rl;
    rd_rect within;
    within.x0 = box.x0 - slack;
    within.y0 = box.y0 - slack;
    within.x1 = box.x1 + slack;
    within.y1 = box.y1 + slack;
    for (i = 0; i < lines; i++) {
        const rd_line* l = &p->lines[i];
        int k, inside = l->n_chars > 0 && !l->wmode && l->dir_x > 0.99f && l->first_char >= 0 &&
                        (size_t)l->first_char + (size_t)l->n_chars <= first;
        for (k = 0; k < l->n_chars && inside; k++) {
            const rd_rect* b = &p->chars[(size_t)l->first_char + (size_t)k].box;
            const float cx = (b->x0 + b->x1) / 2, cy = (b->y0 + b->y1) / 2;
            inside = cx >= within.x0 && cx <= within.x1 && cy >= within.y0 && cy <= within.y1;
        }
        if (!inside) continue;
        for (k = 0; k < p->lines[i].n_chars; k++) {
            rd_char c = p->chars[(size_t)p->lines[i].first_char + (size_t)k];
            size_t at;
            if (c.c <= 0x20 || c.c == 0xA0) continue;
            /* In order across the box: the lines need not come so. */
            at = p->n_chars;
            *PUSH(ctx, p, chars, n_chars, cap_chars) = c;
            while (at > first && p->chars[at - 1].box.x0 > c.box.x0) {
                p->chars[at] = p->chars[at - 1];
                at--;
            }
            p->chars[at] = c;
            n++;
        }
        p->lines[i].n_chars = 0;
    }
    if (n == 0) return;
    for (i = first; i + 1 < p->n_chars; i++) {
        rd_char* c = &p->chars[i];
        const float next = p->chars[i + 1].box.x0;
        c->spacing = next - c->box.x1;
        c->box.x1 = next;
    }
    rl = PUSH(ctx, p, lines, n_lines, cap_lines);
    memset(rl, 0, sizeof *rl);
    rl->first_char = (int32_t)first;
    rl->n_chars = (int32_t)n;
    rl->dir_x = 1;
    rl->block = -1;
    rl->box = p->chars[first].box;
    for (i = first; i < p->n_chars; i++) {
        const rd_rect* b = &p->chars[i].box;
        if (b->x0 < rl->box.x0) rl->box.x0 = b->x0;
        if (b->y0 < rl->box.y0) rl->box.y0 = b->y0;
        if (b->x1 > rl->box.x1) rl->box.x1 = b->x1;
        if (b->y1 > rl->box.y1) rl->box.y1 = b->y1;
    }
}

static void collect_field(fz_context* ctx, pdf_annot* a, fz_rect bounds, fz_matrix page_ctm, fz_font* metrics,
                          rd_page* p) {
    char* value = NULL;

    fz_var(value);
    fz_try(ctx) {
        int multi = 0;
        fz_rect box = pdf_bound_widget(ctx, a);
        int shown = !(pdf_annot_flags(ctx, a) & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) &&
                    !fz_is_empty_rect(fz_intersect_rect(box, bounds));
        if (shown) value = widget_value(ctx, a, &multi);
        if (value) {
            pdf_obj* obj = pdf_annot_obj(ctx, a);
            const int cells = field_type(ctx, obj) == PDF_WIDGET_TYPE_TEXT ? field_comb_cells(ctx, obj) : 0;
            if (!appearance_has_text(ctx, a)) {
                field_frame fr;
                field_frame_of(ctx, a, box, page_ctm, multi, metrics, p, &fr);
                field_text(ctx, &fr, value, multi, pdf_to_int(ctx, field_inherited(ctx, obj, PDF_NAME(Q))),
                           cells, p);
            } else if (cells > 0)
                respace_comb(ctx, box, p);
        }
    }
    fz_always(ctx) fz_free(ctx, value);
    fz_catch(ctx) {
        /* A damaged field costs its value, not the page. */
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
    }
}

void rd_collect_fields(fz_context* ctx, fz_page* page, fz_rect bounds, rd_page* p) {
    pdf_page* pp = pdf_page_from_fz_page(ctx, page);
    fz_font* metrics = NULL;
    pdf_annot* a;

    if (!pp) return;
    fz_var(metrics);
    fz_try(ctx) {
        fz_matrix ctm;
        pdf_page_transform(ctx, pp, NULL, &ctm);
        for (a = pdf_first_widget(ctx, pp); a; a = pdf_next_widget(ctx, a)) {
            if (!metrics) {
                fz_try(ctx) metrics = fz_new_base14_font(ctx, "Helvetica");
                fz_catch(ctx) {
                    if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
                    metrics = NULL;
                }
            }
            collect_field(ctx, a, bounds, ctm, metrics, p);
        }
    }
    fz_always(ctx) fz_drop_font(ctx, metrics);
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
    }
}

/* ---- form fields as controls ---- */

/* The control a widget becomes; 0 for one that stays drawn (a signature). */
static int control_kind(fz_context* ctx, pdf_annot* a) {
    pdf_obj* obj = pdf_annot_obj(ctx, a);
    int flags = field_flags(ctx, obj);
    switch (field_type(ctx, obj)) {
        case PDF_WIDGET_TYPE_BUTTON:
            return RD_FIELD_BUTTON;
        case PDF_WIDGET_TYPE_CHECKBOX:
            return RD_FIELD_CHECK;
        case PDF_WIDGET_TYPE_RADIOBUTTON:
            return RD_FIELD_RADIO;
        case PDF_WIDGET_TYPE_TEXT:
            return (flags & PDF_TX_FIELD_IS_PASSWORD)    ? RD_FIELD_PASSWORD
                   : (flags & PDF_TX_FIELD_IS_MULTILINE) ? RD_FIELD_TEXT_AREA
                                                         : RD_FIELD_TEXT;
        case PDF_WIDGET_TYPE_COMBOBOX:
            return RD_FIELD_COMBO;
        case PDF_WIDGET_TYPE_LISTBOX:
            return (flags & PDF_CH_FIELD_IS_MULTI_SELECT) ? RD_FIELD_MULTI_LIST : RD_FIELD_LIST;
        default:
            return 0;
    }
}

int rd_is_control_widget(fz_context* ctx, pdf_annot* a, fz_rect bounds) {
    int yes = 0;
    fz_var(yes);
    fz_try(ctx) {
        fz_rect box = pdf_bound_widget(ctx, a);
        yes = control_kind(ctx, a) != 0 &&
              !(pdf_annot_flags(ctx, a) & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) &&
              !fz_is_empty_rect(fz_intersect_rect(box, bounds));
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
        yes = 0; /* a damaged widget stays what its appearance draws */
    }
    return yes;
}

/* The entries of a choice field with the chosen ones marked: the shown
 * texts, chosen by their export values (or, failing those, their texts). */
static void choice_items(fz_context* ctx, pdf_annot* a, rd_field* f, rd_page* p) {
    const char** shown = NULL;
    const char** exported = NULL;
    const char** chosen = NULL;

    fz_var(shown);
    fz_var(exported);
    fz_var(chosen);
    fz_try(ctx) {
        pdf_obj* obj = pdf_annot_obj(ctx, a);
        int n = field_options(ctx, obj, 0, NULL), m, i, k;
        if (n > 0) {
            shown = fz_malloc_array(ctx, n, const char*);
            exported = fz_malloc_array(ctx, n, const char*);
            field_options(ctx, obj, 0, shown);
            field_options(ctx, obj, 1, exported);
            f->items = rd_add_string(ctx, p, n > 0 ? shown[0] : "");
            for (i = 1; i < n; i++) rd_add_string(ctx, p, shown[i]);
            f->n_items = n;
        }
        m = field_chosen(ctx, obj, NULL);
        if (m > 0 && n > 0) {
            chosen = fz_malloc_array(ctx, m, const char*);
            field_chosen(ctx, obj, chosen);
            f->first_selected = (int32_t)p->n_selected;
            for (k = 0; k < m; k++) {
                int at = -1;
                for (i = 0; i < n && at < 0; i++)
                    if (chosen[k] && exported[i] && !strcmp(chosen[k], exported[i])) at = i;
                for (i = 0; i < n && at < 0; i++)
                    if (chosen[k] && shown[i] && !strcmp(chosen[k], shown[i])) at = i;
                if (at < 0) continue;
                *PUSH(ctx, p, selected, n_selected, cap_selected) = at;
                f->n_selected++;
                if (f->n_selected == 1) f->value = rd_add_string(ctx, p, shown[at]);
            }
        }
    }
    fz_always(ctx) {
        fz_free(ctx, shown);
        fz_free(ctx, exported);
        fz_free(ctx, chosen);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

static void collect_control(fz_context* ctx, pdf_annot* a, fz_rect bounds, rd_page* p) {
    char* name = NULL;
    char* value = NULL;
    size_t fields_before = p->n_fields, selected_before = p->n_selected;

    fz_var(name);
    fz_var(value);
    fz_try(ctx) {
        pdf_obj* obj = pdf_annot_obj(ctx, a);
        const char* standard = NULL;
        float colour[4] = {0, 0, 0, 0}, rgb[3];
        int n = 0;
        rd_field* f;
        if (rd_is_control_widget(ctx, a, bounds)) {
            f = PUSH(ctx, p, fields, n_fields, cap_fields);
            memset(f, 0, sizeof *f);
            f->font = -1;
            f->kind = control_kind(ctx, a);
            f->box = rd_to_rect(pdf_bound_widget(ctx, a));
            name = field_full_name(ctx, obj);
            f->name = rd_add_string(ctx, p, name);
            /* PUSH may move the array; f is taken again after each string. */
            f = &p->fields[p->n_fields - 1];
            f->value = f->caption = f->items = rd_add_string(ctx, p, "");
            f = &p->fields[p->n_fields - 1];
            field_default_appearance(ctx, a, &standard, &f->size, &n, colour);
            f->rgb = da_rgb(n, colour);
            if (pdf_annot_MK_BG_rgb(ctx, a, rgb)) {
                f->filled = 1;
                f->fill_rgb = da_rgb(3, rgb);
            }
            if (pdf_annot_MK_BC_rgb(ctx, a, rgb)) {
                f->bordered = 1;
                f->border_rgb = da_rgb(3, rgb);
                f->border_width = pdf_annot_border(ctx, a);
            }
            if (field_flags(ctx, obj) & PDF_FIELD_IS_READ_ONLY) f->flags |= RD_FIELD_READ_ONLY;
            switch (f->kind) {
                case RD_FIELD_BUTTON: {
                    const char* action =
                        pdf_to_name(ctx, pdf_dict_getl(ctx, obj, PDF_NAME(A), PDF_NAME(S), NULL));
                    const char* caption =
                        pdf_to_text_string(ctx, pdf_dict_getl(ctx, obj, PDF_NAME(MK), PDF_NAME(CA), NULL));
                    if (!strcmp(action, "SubmitForm"))
                        f->flags |= RD_FIELD_SUBMIT;
                    else if (!strcmp(action, "ResetForm"))
                        f->flags |= RD_FIELD_RESET;
                    if (caption && *caption) {
                        size_t at = rd_add_string(ctx, p, caption);
                        p->fields[p->n_fields - 1].caption = at;
                    }
                    break;
                }
                case RD_FIELD_CHECK:
                case RD_FIELD_RADIO: {
                    pdf_obj* state = pdf_dict_get(ctx, obj, PDF_NAME(AS));
                    const char* on = pdf_to_name(ctx, pdf_button_field_on_state(ctx, obj));
                    size_t at;
                    if (pdf_is_name(ctx, state) && !pdf_name_eq(ctx, state, PDF_NAME(Off)))
                        f->flags |= RD_FIELD_CHECKED;
                    at = rd_add_string(ctx, p, on);
                    p->fields[p->n_fields - 1].value = at;
                    break;
                }
                case RD_FIELD_TEXT:
                case RD_FIELD_TEXT_AREA: {
                    size_t at;
                    value = field_text_value(ctx, obj);
                    at = rd_add_string(ctx, p, value ? value : "");
                    f = &p->fields[p->n_fields - 1];
                    f->value = at;
                    if (f->kind == RD_FIELD_TEXT) f->comb = field_comb_cells(ctx, obj);
                    break;
                }
                case RD_FIELD_COMBO:
                case RD_FIELD_LIST:
                case RD_FIELD_MULTI_LIST:
                    choice_items(ctx, a, &p->fields[p->n_fields - 1], p);
                    break;
                default: /* a password's value never leaves the document */
                    break;
            }
            /* The face its text is set in (a comb field's letters are
             * spaced by its widths); a box shows a mark, no text. */
            if (p->fields[p->n_fields - 1].kind != RD_FIELD_CHECK &&
                p->fields[p->n_fields - 1].kind != RD_FIELD_RADIO) {
                const int32_t face = field_font(ctx, a, standard ? standard : "Helv", p);
                p->fields[p->n_fields - 1].font = face;
            }
        }
    }
    fz_always(ctx) {
        fz_free(ctx, name);
        fz_free(ctx, value);
    }
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
        /* A damaged field is left out whole. */
        p->n_fields = fields_before;
        p->n_selected = selected_before;
    }
}

void rd_collect_controls(fz_context* ctx, fz_page* page, fz_rect bounds, rd_page* p) {
    pdf_page* pp = pdf_page_from_fz_page(ctx, page);
    pdf_annot* a;
    if (!pp) return;
    for (a = pdf_first_widget(ctx, pp); a; a = pdf_next_widget(ctx, a)) collect_control(ctx, a, bounds, p);
}
