// Builds a delivered cofif document (the c_cofifdata handle and every record
// handle it holds, all made as platform host blocks) from a plain
// description, keeping the conventions the writers rely on:
//
// - One main-text area (type 2, section 1) holds the text of every page; each
//   paragraph ends with a carriage return (13). Every page ends with a
//   page-break placeholder (code 6), put just before the carriage return of
//   the page's last paragraph, so a document of N pages carries N page
//   breaks and the textdocument's page count is N.
// - Every area's style runs and paragraph starts end with a closing record
//   at the text length; an empty area holds exactly one of each.
// - Placeholders: the character at an object's position is its code; its
//   c_object names the position, the area type and section of its area and,
//   inside a table cell, the cell's rectangle and table number.
// - Tables: the k-th table placeholder of the main text is the k-th c_table
//   record and carries table number k + 1; tables of other areas follow.
//   Each cell has its c_cellinfo record and a cell area (type 7) with the
//   cell's rectangle and table number. Border records are 100 bytes.
// - Notes: the reference mark is a placeholder 14 in the main text; the
//   notes' texts follow the last page's text in the main-text area, one
//   after the other, and the reference object's data holds the note record
//   (start, length, kind).
// - Annotations: the anchor records live in the annotation handle of the
//   area that holds the anchor; their texts form the annotation area
//   (type 8), one record per annotation with its start there.
// - Text boxes are areas of type 9 after the headers and footers; the
//   annotation area, when there is one, comes last.
// - Lists: a paragraph in a list starts with its label in a run of its
//   own; the area's list data holds every list of the document and the
//   area's label records (start, length, list id, level) in text order.
// - Characters outside ASCII given as UTF-8 stand in the text as the two
//   bytes "__" with a Unicode replacement record (unit stored high byte
//   first).
// - Fonts are 20-byte records (name bytes, font id); a run names its font by
//   its index in that list and carries the font's id.
// - A drawing's picture container on a sealed page (see seal_pages) that
//   deflates well comes deflated in its handle (nuvik::pci_packed_header);
//   the host's picture calls inflate it there when a writer first gives it
//   them, so a writer reads the container as given.
//
// The builder owns nothing after build(): the caller owns the document and
// releases it with cofif_dispose_document.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/cofif.h"

namespace cofif_build {

constexpr uint32_t kNoBackground = 0x80FFFFFF;

struct RunStyle {
    int font = 0;        // index into the document's fonts
    double size = 12.0;  // points
    uint32_t face = 0;   // c_style face bits (c_style::kBold, ...)
    uint32_t rgb = 0;    // foreground 0x00RRGGBB
    uint32_t background = kNoBackground;
    float char_spacing = 0;  // points
    uint16_t scaling = 0;    // 0: none
    uint32_t ext_face = 0;   // extended style bits
    uint32_t colour_type = 0;
    long annot_type = 0;
    long annot_index = 0;
};

// A line along one side of a paragraph (c_para's border entries).
struct ParagraphBorder {
    int16_t side = 1;     // 1 top, 2 left, 4 bottom, 8 right
    uint8_t width = 1;    // points
    uint8_t spacing = 0;  // points between the line and the text
    uint32_t rgb = 0;     // 0x00RRGGBB
};

struct ParagraphStyle {
    double left = 0, right = 0, indent = 0;  // points
    double space_before = 0, space_after = 0;
    double line_spacing = 0;  // points; 0 for automatic
    bool exact_line_spacing = false;
    uint8_t justification = c_para::kLeft;
    std::vector<int32_t> tabs;  // tab entries as the record holds them
    long list_id = -1;
    long level = 0;
    // A drop cap: the paragraph's first characters set large, sunk
    // through its first lines; 0 for none.
    long drop_cap_chars = 0, drop_cap_lines = 0;
    std::vector<ParagraphBorder> borders;
};

// Any object placeholder. The data bytes (when any) become the object's
// data handle.
struct ObjectSpec {
    short code = c_object::kGraphic;
    short hsize = 0, vsize = 0;  // points
    short top = 0, left = 0;     // points
    bool floating = false;
    std::string data;
    uint64_t packed_size = 0;     // not 0: data is deflated (zlib), and this is its size inflated
    unsigned char file_flag = 0;  // 1: data begins with image-file information
    long dest_image_type = 0;     // four-character code
    long date_time_flags = 0;     // section breaks: the break kind
    int h_resolution = 72 << 16, v_resolution = 72 << 16;
    unsigned char pict_bit = 0;
    short pict_height = 0, pict_width = 0;
};

struct AnnotationSpec {
    std::string text;  // Mac Roman bytes of the annotation's text
    std::u16string author;
    std::string initials;
    uint32_t kind = 0;    // 13: a link
    std::u16string link;  // a link's target
    Rect rect{0, 0, 0, 0};
    int font = 0;
    int64_t range = 0;  // the characters a comment covers from its place
};

// One level of a list.
struct ListLevel {
    uint16_t format = 23;  // number format (low byte used); 23 a bullet
    int64_t start = 1;
    std::string text;     // level text bytes
    uint16_t follow = 0;  // what follows the label (low byte used)
    uint16_t justification = 0;
};

struct Column {
    double width = 0, gap_before = 0, gap_after = 0;  // points
};

struct Summary {
    // Mac Roman bytes; empty texts have no runs.
    std::string title, subject, author, keywords, comments;
    short font_id = 0;
    short font_index = 0;
    // created, last saved: year, month (1-12), day, hour, minute, second;
    // a month of 0 leaves the date out.
    int created[6] = {0, 0, 0, 0, 0, 0};
    int saved[6] = {0, 0, 0, 0, 0, 0};
    std::string category, manager, company;  // document summary
};

class Table;
class Area;

class Paragraph {
  public:
    // Script bytes (the font's encoding) in one run.
    Paragraph& add_run(std::string_view bytes, const RunStyle& style);
    Paragraph& add_run(std::string_view bytes, int font, double size, uint32_t face = 0, uint32_t rgb = 0);
    // UTF-8 text: ASCII as it is, other characters as Unicode replacements.
    Paragraph& add_text(std::string_view utf8, const RunStyle& style);
    // A placeholder of any kind at the current position.
    Paragraph& add_object(ObjectSpec spec, const RunStyle& style = {});
    // A table placeholder (code 4); the table is filled through the result.
    Table& add_table(short left = 0, short top = 0, const RunStyle& style = {});
    // An inline picture (code 29) kept in a file.
    Paragraph& add_picture(const FSRef& file, short width, short height, long type_code,
                           uint32_t share_count = 1, const RunStyle& style = {});
    // A vector graphic (code 2) whose data is the host's picture container
    // (deflated with zlib when packed_size, its size inflated, is not 0).
    Paragraph& add_graphic(std::string container, short width, short height, short top, short left,
                           bool floating = true, const RunStyle& style = {}, uint64_t packed_size = 0);
    // A note reference (code 14); the note's text is filled through the
    // result. kind 0 or 1 footnote, 2 endnote.
    Area& add_note(int kind = 0, const RunStyle& style = {});
    // An annotation anchored at the current position.
    Paragraph& add_annotation(const AnnotationSpec& spec);
    Paragraph& set_style(const ParagraphStyle& style);
    // Puts the paragraph in a list: its label bytes (with their own run)
    // start the paragraph and are recorded as the area's label record.
    Paragraph& set_list(long list_id, long level, std::string_view label, const RunStyle& label_style);

    struct Piece;
    const std::vector<Piece>& pieces() const { return pieces_; }
    const ParagraphStyle& style() const { return style_; }

    explicit Paragraph(Area* owner);

  private:
    Area* owner_;
    ParagraphStyle style_;
    std::vector<Piece> pieces_;
};

// A run of paragraphs: a page, a header or footer, a table cell, a note.
class Area {
  public:
    Paragraph& add_paragraph(const ParagraphStyle& style = {});
    const std::deque<Paragraph>& paragraphs() const { return paragraphs_; }

  private:
    friend class Paragraph;
    friend class CofifBuilder;
    std::deque<Paragraph> paragraphs_;
};

// A cell's text reads across (level), down it (each line's letters
// facing right, the first line at the right) or up it (facing left, the
// first line at the left).
constexpr unsigned char kLevel = 0, kTopToBottom = 1, kBottomToTop = 2;

struct Cell : Area {
    Rect rect{0, 0, 0, 0};
    uint32_t background_rgb = 0x00FFFFFF;
    unsigned char placement = 0;      // 0 top, 1 middle, 2 bottom
    unsigned char vertical = kLevel;  // the direction its text reads in
    short flags = 0;
    int64_t header_footer_hint = 0;  // bit 0: a page-header cell, bit 1: a page-footer cell
};

struct Border {
    short x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    unsigned char type = 1;   // line type; 6 none
    unsigned char width = 1;  // points
    uint32_t rgb = 0;
    unsigned char hundredths = 0;  // of a point, beyond the whole points
};

class Table {
  public:
    // A cell with its rectangle (points, top-left origin).
    Cell& add_cell(short top, short left, short bottom, short right);
    Table& add_border(short x1, short y1, short x2, short y2, unsigned char type = 1, unsigned char width = 1,
                      uint32_t rgb = 0, unsigned char hundredths = 0);
    // The four sides of every cell as border lines of the given kind.
    Table& add_cell_borders(unsigned char type = 1, unsigned char width = 1, uint32_t rgb = 0);
    Table& set_floating(bool floating) {
        floating_ = floating;
        return *this;
    }

    const std::deque<Cell>& cells() const { return cells_; }
    const std::vector<Border>& borders() const { return borders_; }
    short left() const { return left_; }
    short top() const { return top_; }
    bool floating() const { return floating_; }

  private:
    friend class Paragraph;
    std::deque<Cell> cells_;
    std::vector<Border> borders_;
    short left_ = 0, top_ = 0;
    bool floating_ = false;
};

struct Page : Area {};

class CofifBuilder {
  public:
    // The callback is stored where the engine stores it (document and
    // iterator headers); it may be null.
    explicit CofifBuilder(host_sel::callback_t callback = nullptr);
    ~CofifBuilder();
    CofifBuilder(const CofifBuilder&) = delete;
    CofifBuilder& operator=(const CofifBuilder&) = delete;

    // Adds a font (name bytes in its script's encoding) and returns its index.
    int add_font(std::string_view name, short font_id);
    Page& add_page();
    // A header or footer area of a section (area types 0, 1, 3, 4), with
    // its frame on the page (points from the page's top left corner; the
    // area's cell rectangle): the writers set a header at the frame's top,
    // a footer at its bottom. An empty frame leaves their own distance.
    Area& add_header_footer(uint32_t section, uint32_t area_type, const Rect& frame = {});
    // A section starting at a page (1-based) with its columns; without any,
    // the document has one section of one column over the text width.
    void add_section(uint32_t first_page, std::vector<Column> columns);
    void set_page_size(double width, double height);                         // points
    void set_margins(double top, double left, double bottom, double right);  // points
    void add_print_info(const cofif_print_info& info);
    // A text-box area (type 9). The k-th call makes the k-th text-box area,
    // the number a picture-container shape's text reference names.
    Area& add_text_box(uint32_t section = 1);
    // A slide transition for a page (1-based); the document then carries
    // its presentation record.
    void add_page_transition(int64_t page, const cofif_transition_info& info);
    // A contents entry (bookmark); the document then carries a table of
    // contents with the bookmarks in call order and its own text document.
    void add_bookmark(std::u16string heading, int64_t level, int64_t page);
    void set_summary(const Summary& summary);
    // A list with its levels; returns its id (counting from 1).
    long add_list(std::vector<ListLevel> levels, bool simple = false);
    void set_filter_type(uint32_t type) { filter_type_ = type; }
    // Threads that may deflate a sealed page's large drawing container in
    // chunks (see seal_pages): 1 while pages are still being read.
    void set_packing_threads(unsigned threads) { packing_threads_ = threads; }
    void set_filter_return_flags(long flags) { return_flags_ = flags; }

    // Lays out every page but the last into the document's text, and every
    // text box made so far that holds only text into its own, and lets
    // their descriptions go, so that a long document is not held in both
    // forms at once. The pages and boxes laid out may not be changed
    // afterwards; the document built is the same as without the call.
    void seal_pages();

    // Makes the document. On failure returns null, sets *error (when given)
    // to the platform's memory error or 8192 and leaves nothing allocated.
    char** build(long* error = nullptr);

    struct Impl;

  private:
    host_sel::callback_t callback_;
    std::vector<std::pair<std::string, short>> fonts_;
    std::deque<Page> pages_;
    struct HeaderFooter {
        uint32_t section;
        uint32_t type;
        Rect frame;
        Area area;
    };
    std::deque<HeaderFooter> headers_;
    struct Section {
        uint32_t first_page;
        std::vector<Column> columns;
    };
    std::vector<Section> sections_;
    double width_ = 612, height_ = 792;
    double margins_[4] = {72, 72, 72, 72};  // top, left, bottom, right
    std::vector<cofif_print_info> print_info_;
    std::deque<Area> text_boxes_;
    std::vector<uint32_t> box_sections_;
    std::vector<std::pair<int64_t, cofif_transition_info>> transitions_;
    struct Bookmark {
        std::u16string heading;
        int64_t level;
        int64_t page;
    };
    std::vector<Bookmark> bookmarks_;
    struct List {
        std::vector<ListLevel> levels;
        bool simple;
    };
    std::vector<List> lists_;
    std::unique_ptr<Summary> summary_;
    uint32_t filter_type_ = 0;
    unsigned packing_threads_ = 1;
    long return_flags_ = 0;
    std::unique_ptr<Impl> sealed_;  // the pages laid out so far
    size_t sealed_pages_ = 0;
};

// One placeholder, run or anchor of a paragraph, in order.
struct Paragraph::Piece {
    enum Kind { kText, kObject, kTable, kNote, kAnnotation } kind;
    std::string bytes;                                 // text bytes (the placeholder byte for objects)
    std::vector<std::pair<size_t, uint16_t>> unicode;  // offset in bytes, unit
    RunStyle style;
    ObjectSpec object;
    std::shared_ptr<Table> table;
    std::shared_ptr<Area> note;
    int note_kind = 0;
    AnnotationSpec annotation;
    bool label = false;  // a list label
};

// Defined once Piece is complete: the constructor's cleanup destroys pieces_.
inline Paragraph::Paragraph(Area* owner) : owner_(owner) {}

}  // namespace cofif_build

// Releases a built (or engine-delivered) document and every block it holds;
// null does nothing. Returns 0.
long cofif_dispose_document(char** document);

// A readable listing of a document (pages, areas, paragraphs, runs, fonts,
// tables, objects, sections, summary) made through the frame's accessors.
std::string cofif_dump_document(char** document);
