// The reader's own model of a read document: what MuPDF gave us, grouped
// into lines, paragraphs in reading order, tables, pictures, shapes and
// links. The cofif document is built from this model; tests and the
// benchmark read it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reader {

struct rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    float cx() const { return (x0 + x1) / 2; }
    float cy() const { return (y0 + y1) / 2; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(const rect& r);
};

// A glyph of a running head or foot that stands for the page's number:
// the output writes the page-number field there. It lies beyond Unicode,
// so no page's text holds it.
constexpr char32_t kPageNumberGlyph = 0x110000;
// Likewise the document's page count, after the page's number ("of 9").
constexpr char32_t kPageCountGlyph = 0x110001;

// A decoration drawn as a wave rather than a straight line
// (glyph::decoration_line).
constexpr uint8_t kWavyLine = 1;

// Every glyph of every page is held until the page is fed (GeoTopo's 117
// pages hold about 130,000): the character, the font's index and the colour
// each leave their top byte to one of the small fields, so that a glyph
// takes 48 bytes rather than 56.
struct glyph {
    char32_t c : 24 = 0;          // up to kPageCountGlyph
    uint8_t decoration_line = 0;  // drawn solid (0), in dashes as shape::dash names
                                  // them, or as a wave (kWavyLine)
    rect box;
    float size = 0;
    int font : 24 = 0;                 // index into document_model::fonts
    int8_t shift = 0;                  // +1 raised (superscript), -1 lowered (subscript),
                                       // +2 raised though barely smaller than its line: a
                                       // superscript by its place alone, never a note's mark
    uint32_t rgb : 24 = 0;             // 0xRRGGBB
    uint8_t decoration : 3 = 0;        // 1 underlined, 2 struck through, 3 double underlined
    bool small_caps : 1 = false;       // a small letter the page draws as a smaller capital
    uint8_t leader : 3 = 0;            // a tab to a right-aligned number: 1 stands for leader dots
    bool hidden : 1 = false;           // a picture hides it (a scan's words, there for search)
    uint32_t background = 0xFFFFFFFF;  // 0xRRGGBB painted behind it; 0xFFFFFFFF: none
    float spacing = 0;                 // room added after it (letter spacing), points
    float scale = 1;                   // horizontal scaling of its font, 1 as designed
    float lean = 0;                    // its box's top stands this far right of its foot (a slanted face)
};
static_assert(sizeof(glyph) == 48, "a glyph's small fields fill the top bytes of its wide ones");

// One visual line (or a piece of one, where a wide gap splits it).
struct text_line {
    rect box;
    float baseline = 0;
    bool horizontal = true;
    // A form control's box stands to its right on its row: a label, which
    // ends its line there and runs into no text under it.
    bool ends_at_field = false;
    // Where a rule drawn upright past its row's height (a ticket's tear
    // line, a column rule) stands next to its right: what stands past it on
    // the row is set apart from it.
    float rule_right = 1e30f;
    // One word space the producer drew ended it and was taken off: a
    // browser's justified line cut at a stretched space.
    bool word_space_after = false;
    // Several spaces the producer drew ended it and were taken off: white
    // typed out in spaces (a form's fields set apart along one row).
    bool spaces_after = false;
    // Every glyph is set in a face its font calls fixed-pitch (code, a
    // usage text): the white between its words stands for spaces.
    bool fixed_pitch = false;
    // Its first letter is a drop cap sunk through this many lines (its own
    // and those under it beside the letter); 0 for none.
    uint8_t drop_cap = 0;
    // Its writing direction on the page, degrees clockwise from left to
    // right: 90 reads top to bottom, 270 bottom to top.
    int16_t rotation = 0;
    // Set at a slant and painted before the level lines it crosses (a
    // watermark under the page's text): it stands behind that text.
    bool under_text = false;
    // Stands over a diagram (a box's label, the words on an arrow): it
    // keeps its height, joining on its row only text on its own baseline.
    bool over_diagram = false;
    // It ends in a compound's own hyphen, broken there: its page sets the
    // compound whole elsewhere ("first-" over "professional").
    bool own_hyphen = false;
    // Running text set beside a figure (a slide's note right of its
    // chart): it shares no row with the figure's labels.
    bool beside_figure = false;
    // It starts a column that rows near it share, set apart from the
    // piece before it on its row: a tab, not a space, parts it from that.
    bool starts_column = false;
    // It opens with the mark in a drawn check box: a tab, not a space,
    // parts it from the piece before on its row, so that the mark stands
    // in its box.
    bool by_box = false;
    std::vector<glyph> glyphs;
    float size() const;  // the most common glyph size
    std::u32string text() const;
};

enum class align : uint8_t { left = 1, centre = 2, right = 3, justified = 4 };

struct paragraph {
    rect box;
    std::vector<text_line> lines;  // top to bottom; a line break between them
    align alignment = align::left;
    float left_indent = 0;   // from the column's left edge, points
    float right_indent = 0;  // from the column's right edge
    float first_indent = 0;  // first line relative to the others
    float space_before = 0;  // gap above the first line, points
    float line_spacing = 0;  // baseline to baseline, 0 for one line
    rect column;             // the column the paragraph was set in
    bool in_column = false;  // set in one of several columns side by side
    // The page's line numbers down its margin: set apart, at their place.
    bool line_numbers = false;
    // Its producer hyphenates words to fit with a mark of its own (a
    // browser draws U+2010 or a soft hyphen there): a hyphen-minus at a
    // line's end is the text's own.
    bool breaks_marked = false;
};

struct segment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // horizontal: y0 == y1; vertical: x0 == x1
    float width = 1;
    uint32_t rgb = 0;
    bool doubled = false;  // two lines `width` wide a little apart: a double rule
    int16_t dash = 0;      // its stroke's dashes, as shape::dash names them
    bool horizontal() const { return y0 == y1; }
};

struct table_cell {
    int row = 0, col = 0, row_span = 1, col_span = 1;
    rect box;
    std::vector<paragraph> paragraphs;
    uint32_t background = 0xFFFFFFFF;  // 0xFFFFFFFF: none
    // Where its text stands in its row as the page shows it: 0 at the top,
    // 1 in the middle, 2 at the foot.
    unsigned char placement = 0;
    // Its text is aligned against its own lines, not the cell: the white
    // between them and the cell's side is room kept to what stands beside
    // (the running text beside a box floated in it, the box's own text
    // where no ground draws the box's far side), not the text's indent.
    bool own_measure = false;
};

struct table {
    rect box;
    std::vector<float> col_x;       // column boundaries, left to right (cols + 1)
    std::vector<float> row_y;       // row boundaries, top to bottom (rows + 1)
    std::vector<table_cell> cells;  // row by row, left to right
    std::vector<segment> borders;   // the drawn lines that made the table
    bool drawn_rows = false;        // its rows taken from the rules and grounds the page draws
    int rows() const { return row_y.empty() ? 0 : int(row_y.size()) - 1; }
    int cols() const { return col_x.empty() ? 0 : int(col_x.size()) - 1; }
};

enum class image_format : uint8_t { none = 0, png = 1, jpeg = 2 };

struct picture {
    rect box;
    int pixel_width = 0, pixel_height = 0;
    image_format format = image_format::none;
    std::vector<unsigned char> bytes;  // the encoded image, empty when not kept
    // Text stands over it (a printed form's ground, a frame with its
    // logo): it floats behind that text and takes no room in the flow.
    bool behind = false;
    // It lies over a larger drawing (a slide's ground, a card's frame): it
    // floats in front of the text, since an office program draws what
    // floats behind the text with every picture under every drawing.
    bool front = false;
    // A picture set turned: `box` is what it covers on the page, `frame`
    // its upright frame centred there, `rotation` the turn in whole degrees
    // clockwise (0 upright, where `frame` is `box`).
    rect frame;
    int16_t rotation = 0;
};

enum class path_op : uint8_t { move = 0, line = 1, curve = 2, close = 3 };

struct path_cmd {
    path_op op = path_op::move;
    float p[6] = {0, 0, 0, 0, 0, 0};
};

// One painted path: a fill or a stroke.
struct shape {
    rect box;
    bool fill = false, stroke = false, even_odd = false;
    // Painted behind a run of text as its background (mark_highlights): the
    // run carries its colour too.
    bool highlight = false;
    // A highlight hardly wider than its words and alone on its line in its
    // drawing (a tag, a badge): where the text flows, its run's shading
    // stands in for it and the drawing is drawn without it, else it would
    // stay at its page place over whatever the text moved there.
    bool tag = false;
    uint32_t fill_rgb = 0, stroke_rgb = 0;
    float line_width = 0;
    float alpha = 1;
    // A stroke's dashes, as the drawing records' pen style codes name them:
    // 0 solid, 2 dots, 26 dashes, 11 long dashes, 12 dash-dot, 13
    // dash-dot-dot.
    int16_t dash = 0;
    // A fill that runs from one colour to another, as the drawing records'
    // fill kinds name them (1 down the page, 2 across, 3 towards the lower
    // left, 4 towards the upper right, 6 out from the centre; 0 a plain
    // fill), and its colours at the start and the end.
    uint8_t gradient = 0;
    uint32_t gradient_from = 0, gradient_to = 0;
    // Its clip hid parts of its lines (a legend set into a frame's edge):
    // `cmds` hold the parts that show, a line going on past a hidden part
    // from a move in its own line and way.
    bool cut = false;
    std::vector<path_cmd> cmds;
};

// A group of shapes drawn close together, kept as one picture container.
struct drawing {
    rect box;
    std::vector<shape> shapes;
    // One ground with text over it (a shaded box, a sidebar's panel): it
    // floats behind that text and takes no room in the flow.
    bool behind = false;
    // Only highlights: flowing text shades their runs instead, so that the
    // colour goes with its words; drawn where the text keeps its place.
    bool highlight = false;
    // Its picture container (drawing_container), made on the thread that
    // read the page so that the feed does not make it; deflated (zlib) when
    // `container_size`, its size inflated, is not 0. Empty when not made:
    // whatever changes the drawing after its reading empties it.
    std::string container;
    uint64_t container_size = 0;
};

struct link {
    rect box;
    int kind = 0;                       // 0 link, 1 text note, 2 other markup annotation
    int target_page = -1;               // 0-based page of an internal link
    float target_y = -1;                // its height there (y down); negative: the page's top
    std::string uri, contents, author;  // UTF-8
};

// A form field delivered as a control: its kind as the drawing records
// number form controls (20 push button, 21 radio button, 22 check box, 23
// text field, 24 multi-line text, 25 combo box, 26 list, 27 list of several
// choices, 28 password field), where it stands and what it holds.
struct form_field {
    rect box;
    int kind = 0;
    bool checked = false, read_only = false;
    int button = 0;  // a push button's action: 1 submit, 2 reset, 0 none
    // UTF-8. The value of a text or choice field, a button's export value;
    // never a password's.
    std::string name, value, caption;
    std::vector<std::string> items;                   // a choice field's entries
    std::vector<int> selected;                        // the chosen ones, from 0
    float size = 0;                                   // of its text, points; 0 fits the box
    uint32_t rgb = 0;                                 // of its text, 0xRRGGBB
    uint32_t fill = 0xFFFFFFFF, border = 0xFFFFFFFF;  // 0xFFFFFFFF: none
    float border_width = 0;
    int comb = 0;   // a text field's cells, one letter each; 0: not combed
    int font = -1;  // the face of its text: index into the document's fonts; -1 none
};

// A footnote or endnote: its reference mark in a paragraph of the page (the glyphs
// [mark_begin, mark_end) of that paragraph's joined text), or of a table's
// cell, and the note's own text, without its mark.
struct note {
    int paragraph = 0;  // into the page's paragraphs, or the cell's
    int table = -1;     // the page's table whose cell holds the mark; -1: none
    int cell = 0;       // that table's cell
    size_t mark_begin = 0, mark_end = 0;
    std::vector<struct paragraph> text;
    // The note's own mark at the head of its text, where the page shows it
    // (for a reading that sets the note at its place).
    std::vector<glyph> mark;
    bool endnote = false;  // its text stands at the document's end

    // Whether the mark stands in the page's paragraph `index`.
    bool marks(int index) const { return table < 0 && paragraph == index; }
};

enum class flow_kind : uint8_t { paragraph, table, picture, drawing };

struct flow_item {
    flow_kind kind = flow_kind::paragraph;
    int index = 0;   // into the page's list of that kind
    int column = 0;  // the column run it belongs to, in reading order
};

struct page_model {
    int number = 0;  // 0-based page in the document
    float width = 0, height = 0;
    std::vector<paragraph> paragraphs;
    std::vector<table> tables;
    std::vector<picture> pictures;
    std::vector<drawing> drawings;
    std::vector<link> links;
    std::vector<form_field> fields;  // form fields as controls, when asked for
    std::vector<note> notes;         // footnotes, their paragraphs out of the flow
    // Text a picture hides (a scan's words, there for search and copying):
    // out of the flow, to stand behind that picture at its place.
    std::vector<paragraph> hidden;
    std::vector<flow_item> flow;          // reading order
    bool header = false, footer = false;  // the running header (footer) shows here
    // The chapter whose own header the page shows (see
    // document_model::header_chapter); -1 none.
    int head_chapter = -1;
    // Bounds of the page's text and of what flows with it; a ground drawn
    // or pictured under the text counts only on a page with nothing else
    // (a scan whose words it hides).
    rect text_box;
    std::vector<unsigned char> rendering;  // the page as a PNG image, when asked for
    float rendering_dpi = 0;
};

struct font_info {
    std::string name;  // without subset tag
    bool bold = false, italic = false, mono = false, serif = false;
    bool missing = false;  // not embedded: the reader substituted a face
};

struct document_info {
    std::string title, author, subject, keywords, creator, producer, created, modified, format;
    float version = 0;
    int page_count = 0;
    float page_width = 0, page_height = 0;
    bool encrypted = false, needs_password = false, is_xps = false;
    uint32_t restrictions = 0;
    // Orientation: set when most pages are landscape; the pages (1-based)
    // whose orientation differs from most are listed.
    bool landscape = false;
    std::vector<uint32_t> other_orientation;
};

// An entry of the document's outline (bookmarks): where it goes.
struct outline_entry {
    std::string title;  // UTF-8
    int level = 0;      // 0 for the top level
    int page = -1;      // 0-based page in the document; -1 nowhere in it
    float y = -1;       // height on that page (y down); negative: its top
};

// Pages a running head stands on: all, the odd (1, 3, ...) or the even ones.
enum class head_pages : uint8_t { all, odd, even };

struct document_model {
    document_info info;
    std::vector<font_info> fonts;
    std::vector<page_model> pages;   // pages read, in order
    std::vector<int> skipped_pages;  // 1-based numbers of pages that failed
    std::vector<outline_entry> outline;
    // Running header and footer: paragraphs repeated unchanged at the top
    // or bottom of most pages, taken out of the pages' flow.
    std::vector<paragraph> header, footer;
    // The pages each running paragraph stands on, beside header and footer
    // (empty: all pages): a book's even and odd pages carry heads of their
    // own.
    std::vector<head_pages> header_pages, footer_pages;
    // The chapter each header paragraph belongs to, beside header (empty or
    // -1: every page's): a book's chapter title over its own chapter's
    // pages, shown where page_model::head_chapter names it.
    std::vector<int> header_chapter;
};

// All text of a page in reading order, paragraphs separated by blank
// lines and table cells by tabs (for tests and the debug dump).
std::string page_text(const page_model& page);

// A colour that prints as white or nearly so (each channel 0xF0 or more):
// rules and fills in it draw nothing a reader sees.
inline bool near_white(uint32_t rgb) { return (rgb & 0xF0F0F0) == 0xF0F0F0; }

}  // namespace reader
