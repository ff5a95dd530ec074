/* The one layer that talks to MuPDF. Every fz_try/fz_catch of the reader
 * lives in the adapter's files (fz_*.c); callers see plain C records and long codes only.
 * Nothing here throws or longjmps into the caller. */
#ifndef TV_READER_FZ_ADAPTER_H
#define TV_READER_FZ_ADAPTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Codes the adapter answers; the reader maps them onto the engine's codes. */
enum {
    RD_OK = 0,
    RD_ERR_MEMORY = 1,
    RD_ERR_OPEN = 2,     /* not a readable PDF or XPS, damaged beyond repair */
    RD_ERR_PASSWORD = 3, /* the document needs a password we were not given */
    RD_ERR_BAD_PASSWORD = 4,
    RD_ERR_PAGE = 5, /* one page could not be interpreted */
    RD_ERR_CANCELLED = 6,
    RD_ERR_ARGUMENT = 7,
    RD_ERR_LIMIT = 8, /* the document needed more memory than it may take */
    RD_ERR_NOT_FOUND = 9,
    RD_ERR_ACCESS = 10,   /* the file may not be read */
    RD_ERR_NOT_FILE = 11, /* a folder, device or pipe */
    RD_ERR_NO_PAGES = 12
};

typedef struct rd_doc rd_doc;

typedef struct {
    float x0, y0, x1, y1;
} rd_rect;

typedef struct {
    int32_t c;    /* Unicode scalar */
    rd_rect box;  /* glyph box, page space (y down) */
    float ox, oy; /* origin on the baseline */
    float size;
    int32_t font; /* index into rd_page.fonts */
    uint32_t rgb; /* 0xRRGGBB */
    float hscale; /* horizontal scaling of its glyph, 1 as designed */
    /* room after it to the next character's start (a comb field's letters
     * one to a cell), points; its box then runs to that start */
    float spacing;
    /* how far its box's top edge stands right of its foot: a face slanted
     * by its text matrix (a browser's oblique code comments) widens the box
     * by that much beyond the glyph's advance; 0 upright */
    float lean;
    /* 1 when it is hidden: set invisible over a picture, or painted
     * under an opaque one (a scan's words for search) or under an opaque
     * fill; 2 when it shows nowhere: wholly outside its clip */
    uint8_t hidden;
} rd_char;

typedef struct {
    int32_t first_char, n_chars;
    rd_rect box;
    float dir_x, dir_y; /* writing direction, unit vector */
    int32_t wmode;      /* 1 = vertical writing */
    int32_t block;      /* MuPDF's block number, a hint only */
} rd_line;

typedef struct {
    char name[64]; /* PostScript-ish name with any subset tag removed */
    uint8_t bold, italic, mono, serif, substituted;
} rd_font;

enum { RD_PATH_MOVE = 0, RD_PATH_LINE = 1, RD_PATH_CURVE = 2, RD_PATH_CLOSE = 3 };

typedef struct {
    uint8_t op;
    float p[6]; /* one or three points, page space */
} rd_path_cmd;

typedef struct {
    int32_t first_cmd, n_cmds;
    uint8_t fill, stroke, even_odd;
    uint32_t fill_rgb, stroke_rgb;
    float line_width; /* in page space */
    float alpha;
    rd_rect box;
    uint8_t dash; /* a stroke's dashes: RD_DASH_* */
    /* A fill that runs from one colour to another: RD_GRADIENT_*, and its
     * colours at the start and the end. */
    uint8_t gradient;
    uint32_t gradient_rgb[2];
    /* Its clip hid parts of its lines (a legend set into a frame's edge):
     * the commands hold the parts that show. */
    uint8_t cut;
} rd_path;

/* Gradients as the drawing records' fill kinds name them: down the page,
 * across it, towards the lower left, towards the upper right, and out from
 * the centre of the shape (its colours at the centre, then at the edge). */
enum {
    RD_GRADIENT_NONE = 0,
    RD_GRADIENT_DOWN = 1,
    RD_GRADIENT_ACROSS = 2,
    RD_GRADIENT_DOWN_LEFT = 3,
    RD_GRADIENT_UP_RIGHT = 4,
    RD_GRADIENT_FROM_CENTRE = 6
};

/* The dashes of a stroke, as the drawing records' pen styles name them. */
enum {
    RD_DASH_NONE = 0,
    RD_DASH_DOT = 2,
    RD_DASH_LONG = 11,
    RD_DASH_DOT_DASH = 12,
    RD_DASH_DOT_DOT = 13,
    RD_DASH = 26
};

enum { RD_IMAGE_PNG = 1, RD_IMAGE_JPEG = 2 };

typedef struct {
    rd_rect box;           /* where the image lands on the page */
    int32_t width, height; /* pixels */
    int32_t format;        /* RD_IMAGE_* of the bytes */
    size_t offset, length; /* into rd_page.image_bytes; length 0 when not kept */
    /* A picture set turned: its frame upright (centred where the turned
     * picture is) and the turn in whole degrees clockwise; 0 upright. */
    rd_rect frame;
    int32_t rotation;
} rd_image;

typedef struct {
    rd_rect box;
    int32_t kind;        /* 0 link, 1 text note, 2 other markup */
    int32_t target_page; /* 0-based page of an internal link, -1 otherwise */
    size_t uri;          /* offsets into rd_page.strings, NUL-terminated */
    size_t contents;
    size_t author;
    float target_y; /* height on the target page (y down); negative when none */
} rd_link;

/* A form field delivered as a control (RD_WANT_FIELDS): the kinds as the
 * drawing records number form controls. */
enum {
    RD_FIELD_BUTTON = 20,
    RD_FIELD_RADIO = 21,
    RD_FIELD_CHECK = 22,
    RD_FIELD_TEXT = 23,
    RD_FIELD_TEXT_AREA = 24,
    RD_FIELD_COMBO = 25,
    RD_FIELD_LIST = 26,
    RD_FIELD_MULTI_LIST = 27,
    RD_FIELD_PASSWORD = 28
};

/* Bits of rd_field.flags. */
enum { RD_FIELD_CHECKED = 1, RD_FIELD_SUBMIT = 2, RD_FIELD_RESET = 4, RD_FIELD_READ_ONLY = 8 };

typedef struct {
    rd_rect box;
    int32_t kind; /* RD_FIELD_* */
    int32_t flags;
    /* Offsets into rd_page.strings, NUL-terminated UTF-8: the field's full
     * name, its value (never a password's; a button's export value), a push
     * button's caption. */
    size_t name, value, caption;
    /* A choice's entries: n_items strings one after another from `items`;
     * the chosen ones are rd_page.selected[first_selected ...]. */
    size_t items;
    int32_t n_items;
    int32_t first_selected, n_selected;
    float size;   /* the text's size in points, 0 when the field fits it */
    uint32_t rgb; /* the text's colour 0xRRGGBB */
    uint8_t filled, bordered;
    uint32_t fill_rgb, border_rgb;
    float border_width;
    int32_t comb; /* a text field's cells, one letter each (its most letters); 0: not combed */
    int32_t font; /* the face of a field's text, index into rd_page.fonts; -1: none */
} rd_field;

typedef struct {
    float width, height; /* points */
    int32_t rotation;
    rd_char* chars;
    size_t n_chars, cap_chars;
    rd_line* lines;
    size_t n_lines, cap_lines;
    rd_font* fonts;
    size_t n_fonts, cap_fonts;
    rd_path* paths;
    size_t n_paths, cap_paths;
    rd_path_cmd* cmds;
    size_t n_cmds, cap_cmds;
    rd_image* images;
    size_t n_images, cap_images;
    unsigned char* image_bytes;
    size_t n_image_bytes, cap_image_bytes;
    rd_link* links;
    size_t n_links, cap_links;
    char* strings;
    size_t n_strings, cap_strings;
    unsigned char* render_png;
    size_t render_len; /* the page as a PNG image */
    rd_field* fields;
    size_t n_fields, cap_fields;
    int32_t* selected; /* indices of chosen entries of choice fields */
    size_t n_selected, cap_selected;
} rd_page;

/* What a page read delivers. */
enum {
    RD_WANT_TEXT = 1,
    RD_WANT_PATHS = 2,
    RD_WANT_IMAGES = 4,     /* image placements */
    RD_WANT_IMAGE_DATA = 8, /* and their encoded bytes */
    RD_WANT_LINKS = 16,
    RD_WANT_ALL = 31,
    RD_WANT_RENDER = 32, /* the page as an image at the given resolution */
    /* Form fields as controls (rd_page.fields) instead of what their
     * appearances draw; a field's value then stands in the control only. */
    RD_WANT_FIELDS = 64,
    /* Interpreted once into a display list that every reader replays, even
     * when the page is not drawn: faster, but the list holds every path,
     * text and shading of the page until the page is read. */
    RD_WANT_LIST = 128
};

typedef struct {
    char title[512], author[512], subject[512], keywords[512];
    char creator[512], producer[512], created[64], modified[64];
    char format[64]; /* e.g. "PDF 1.4" */
    float version;   /* 1.4, 0 when unknown */
    int32_t page_count;
    float page_width, page_height; /* of the first page */
    int32_t encrypted;             /* 1 when the file is encrypted at all */
    int32_t needs_password;        /* 1 when opening needed a user password */
    uint32_t restrictions;         /* the bits that are NOT granted: 0x1 print ... (see reader.cpp) */
    int32_t is_xps;
} rd_info;

/* Opens a document from a file path: a regular file only (see fz_input.h).
 * password may be null. On failure *out stays null and msg (when given)
 * holds a short reason. Thread-safe: each document gets a context of its
 * own. */
long rd_open_file(const char* path, const char* password, rd_doc** out, char* msg, size_t msg_len);

/* The documents this thread opens from now on get 1/parts of the memory
 * limit each (1, the whole limit, is where every thread starts). */
void rd_set_limit_parts(unsigned parts);

/* Whether the documents this thread opens from now on get the small store
 * of a document read page by page, as a reading thread's (0: the usual
 * store, where every thread starts). */
void rd_set_small_store(int small);

/* Same from memory (the fuzzer); kind is "pdf" or "xps". The bytes are
 * copied. */
long rd_open_memory(const unsigned char* data, size_t len, const char* kind, const char* password,
                    rd_doc** out, char* msg, size_t msg_len);

/* Caller disposes; null is accepted. */
void rd_close(rd_doc* doc);

/* The pages the document really has (a PDF's claimed count is checked
 * against its page tree). */
int32_t rd_page_count(rd_doc* doc);

/* Fills info from the document's own information. Never fails on missing
 * metadata; answers RD_ERR_* only when the document itself is unusable. */
long rd_document_info(rd_doc* doc, rd_info* info);

/* The size of page `index` (0-based) in points, rotation applied. */
long rd_page_size(rd_doc* doc, int32_t index, float* width, float* height);

/* How much page `index` (0-based) gives to read, roughly: the bytes of its
 * content streams and of the forms and pictures its resources name, as
 * their dictionaries give them (nothing is decoded). -1 for an XPS page or
 * one that cannot be looked up. */
int64_t rd_page_weight(rd_doc* doc, int32_t index);

/* Font names used by the document's pages (PDF only), one callback per
 * distinct font with its embedded flag. Stops early when the callback
 * answers non-zero. */
typedef int (*rd_font_visitor)(void* user, const char* name, int embedded);
long rd_list_fonts(rd_doc* doc, rd_font_visitor visit, void* user);

/* The document's outline (bookmarks), depth first: one callback per entry
 * with its title (UTF-8), depth (0 for the top level), the 0-based page it
 * goes to (-1 when it goes nowhere in the document) and the height on that
 * page (page space, y down; negative when the entry names none). Deeper
 * than 32 levels or beyond 10000 entries is left out. A damaged outline
 * gives what could be read. Stops early when the callback answers
 * non-zero. */
typedef int (*rd_outline_visitor)(void* user, const char* title, int level, int page, float y);
long rd_read_outline(rd_doc* doc, rd_outline_visitor visit, void* user);

/* Interprets page `index` (0-based) once and fills `page` (which the caller
 * set up with rd_page_init) with what `want` asks for; with RD_WANT_RENDER
 * the page is also drawn at `dpi` (36 to 600) into render_png. `abort_flag`, when
 * not null, is polled by the interpreter; setting it non-zero stops the
 * page with RD_ERR_CANCELLED. On failure the page is left empty. */
long rd_read_page(rd_doc* doc, int32_t index, unsigned want, float dpi, volatile int* abort_flag,
                  rd_page* page);

/* Whether the memory limit refused anything while the last page was read,
 * even where MuPDF got over it (a font left out, an image not decoded) or
 * reported it as damage. */
int rd_page_hit_limit(rd_doc* doc);

/* Where rd_draw_page draws: called once the page's size is known, answers
 * memory for `height` rows of `row_bytes` (width × 3: R, G, B) packed one
 * after the other, or null when it has none. The memory is the caller's. */
typedef unsigned char* (*rd_pixels_fn)(void* user, int width, int height, size_t row_bytes);

/* Draws page `index` (0-based) at `dpi` (36 to 600) on white into the
 * memory `pixels` answers, band by band, so that what a band needs beside
 * the page's pixels (a transparency group's picture) stays small.
 * RD_ERR_PAGE for a page that cannot be drawn,
 * RD_ERR_LIMIT when its pixels would pass the document's memory limit,
 * RD_ERR_CANCELLED as for rd_read_page; the pixels are undefined then. */
long rd_draw_page(rd_doc* doc, int32_t index, float dpi, volatile int* abort_flag, rd_pixels_fn pixels,
                  void* user);

/* Stops the document's reading: the page being read ends within a moment
 * with RD_ERR_CANCELLED, and so does every later one. Callable from any
 * thread while another reads the document (never after rd_close). */
void rd_cancel(rd_doc* doc);

void rd_page_init(rd_page* page);
/* Releases the arrays; null is accepted; the page can be reused after. */
void rd_page_free(rd_page* page);

#ifdef __cplusplus
}
#endif

#endif
