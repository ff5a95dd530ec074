// The writer's own helpers: templates, the FIB, the stories and the
// structures of the streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compound/OfficeArt.h"
#include "compound/PictureStore.h"
#include "doc/WordDocument.h"
#include "frame/cofif.h"

namespace wordbin {

using Bytes = std::vector<uint8_t>;
using callback_t = host_sel::callback_t;

// Little-endian appends.
inline void put8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
inline void put16(Bytes& b, uint32_t v) {
    put8(b, v);
    put8(b, v >> 8);
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v);
    put16(b, v >> 16);
}
inline void set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void set32(Bytes& b, size_t at, uint32_t v) {
    set16(b, at, v);
    set16(b, at + 2, v >> 16);
}

// ---- templates -----------------------------------------------------------

// Copies the template of `kind` for the filter id into *out through the
// directory 'Res#' 128. 0 also when the directory lists no such template
// (*out is then unchanged); the host's code otherwise.
long get_resource(Bytes* out, uint32_t kind, uint32_t filter_id, callback_t callback, int resource_file);
// A resource fetched by type and id.
long get_direct_resource(Bytes* out, uint32_t type, long id, callback_t callback, int resource_file);

// A sprm template ('SpRp', 'SpRs', 'SepX', 'SprT'): numbered entries, each
// the opcode of one sprm and its default operand. Frame (big-endian): u16
// spare, u16 entry count, u16 offset of the entry index, u8 opcode width,
// u16 base; entry i at base + index[i]: a spare byte, the opcode, the
// operand's size in one byte, the default operand.
class SprmTemplate {
  public:
    // False when the bytes are not such a template or hold fewer than
    // `needed` entries.
    bool load(const Bytes& tmpl, size_t needed);
    size_t size() const { return entries_.size(); }
    // Entry i with its default operand.
    void put_stored(Bytes& out, size_t i) const;
    // Entry i with the low-order bytes of `value`, least significant
    // first, as its operand (the operand's size is the entry's).
    void put_value(Bytes& out, size_t i, uint32_t value) const;
    // Entry i's opcode alone: the caller writes the operand.
    void put_opcode(Bytes& out, size_t i) const;

  private:
    struct Entry {
        Bytes opcode, operand;
    };
    std::vector<Entry> entries_;
};

// The entries the writer picks from each sprm template, by number (see
// the generators in resources/).
namespace para_entry {
constexpr size_t kLeftIndent = 1, kRightIndent = 2, kFirstLine = 3, kLineSpacing = 4, kSpaceBefore = 5,
                 kSpaceAfter = 6, kTabs = 7, kJustification = 9, kInTable = 10, kTableDepth = 11,
                 kInnerCell = 12, kPageBreakBefore = 13, kListLevel = 14, kList = 15, kFramePlace = 16,
                 kFrameLeft = 17, kFrameTop = 18, kFrameWidth = 19, kFrameWrap = 20, kDropCap = 21,
                 kCount = 22;
}  // namespace para_entry
namespace char_entry {
constexpr size_t kBold = 0, kItalic = 1, kStrike = 2, kOutline = 3, kShadow = 4, kUnderline = 5,
                 kDoubleUnderline = 6, kSuperscript = 7, kSubscript = 8, kSize = 10, kFont = 11,
                 kSpacing = 12, kSpecial = 13, kPicture = 14, kEastAsianFont = 15, kShadingIndex = 17,
                 kOtherFont = 21, kSmallCaps = 22, kAllCaps = 23, kBoldComplex = 24, kItalicComplex = 25,
                 kFontComplex = 26, kSizeComplex = 27, kColourIndex = 28, kColour = 29, kScaling = 31,
                 kShading = 32, kCount = 33;
}  // namespace char_entry
namespace section_entry {
constexpr size_t kStart = 0, kColumns = 3, kColumnGap = 4, kWidth = 6, kHeight = 7, kLeft = 8, kRight = 9,
                 kTop = 10, kBottom = 11, kEvenlySpaced = 12, kColumnWidth = 13, kColumnAfter = 14,
                 kOrientation = 15, kHeader = 16, kFooter = 17, kRightToLeft = 18, kCount = 19;
}  // namespace section_entry
namespace row_entry {
constexpr size_t kRowEnd = 0, kInnerRowEnd = 1, kGapHalf = 2, kPlace = 3, kLeft = 4, kTop = 5, kHeight = 6,
                 kCells = 7, kShading = 8, kBorder = 9, kShading2 = 10, kShading3 = 11, kCount = 12;
}  // namespace row_entry

// The templates the stories and their properties are written with.
struct Templates {
    SprmTemplate paragraph, character, section, row;
    // The most cells a table row keeps ('TbCl').
    int64_t most_cells = 0;
    // The 'MaPc' template: the character that stands for each kind of
    // object in the text.
    Bytes marks;
    // The picture descriptor that heads a picture in the data stream
    // ('mpct', 68 bytes), the picture store entry ('Blip', 44 bytes) and a
    // drawing's patriarch ('BIF#', 48 bytes); Word 97 only but the first.
    Bytes picture_head, picture_entry, drawing_frame;
    // The script of text whose run names none ('Lang' 128), and whether
    // Word 97 text is written as UTF-16 ('Lang' 129).
    int16_t script = 0;
    bool unicode = true;
};
// Fetches and reads the templates for the filter id; the host's code, or
// kResourceNotFound for a template that is missing or not laid out as the
// writer reads it.
long load_templates(callback_t callback, uint32_t filter_id, int resource_file, Templates* out);

// ---- the FIB -------------------------------------------------------------

// Stream ids of the stream-set template.
constexpr int kMainStream = 1, kSummaryStream = 2, kDataStream = 3, kTableStream = 4, kDocSummaryStream = 6;

// The FIB as numbered fields (the 'Fib#' template's slots).
class Fib {
  public:
    long init(const Bytes& tmpl);
    int32_t get_value(int id) const;
    // Identifiers 1 to 4 are the template's and stay.
    void set_value(int id, int32_t value);
    int get_stream_id(int id) const;
    // Stores a number so that the field holds it, whatever its width.
    void set_number(int id, uint32_t value);
    size_t size() const { return size_; }
    // Every fc no structure set points at the end of an earlier one.
    void fill_unused_fcs_in_fib();
    // The image of the FIB's bytes.
    Bytes image() const;

  private:
    struct Slot {
        uint16_t offset = 0;
        uint8_t width = 0;
        int8_t stream = 0;
        int32_t value = 0;
    };
    std::vector<Slot> slots_;
    size_t size_ = 0;
};

// Field identifiers the writer sets.
namespace fib_id {
constexpr int kPlcfFldHdr = 62, kPlcfFldFtn = 64, kPlcfFldAtn = 66, kPlcfFldEdn = 129, kPlcfFldTxbx = 147,
              kPlcfFldHdrTxbx = 151;
constexpr int kFlags = 6, kFcMin = 12, kFcMac = 13, kCbMac = 14, kCcpText = 19, kCcpFtn = 20, kCcpHdd = 21,
              kCcpAtn = 23, kCcpEdn = 24, kPlcfandRef = 36, kPlcfandTxt = 38, kGrpXstAtnOwners = 100,
              kPlcffndRef = 32, kPlcffndTxt = 34, kPlcfHdd = 50, kPlcfendRef = 125, kPlcfendTxt = 127,
              kStshfOrig = 28, kStshf = 30, kPlcfSed = 40, kPlcfBteChpx = 52, kPlcfBtePapx = 54,
              kSttbfFfn = 58, kDop = 90, kClx = 94, kPnChpFirst = 105, kCpnBteChp = 106, kPnPapFirst = 107,
              kCpnBtePap = 108, kPlfLst = 219, kPlfLfo = 221, kSttbListNames = 255, kPlcSpaMom = 209,
              kDggInfo = 213, kCcpTxbx = 25, kPlcftxbxTxt = 145, kPlcfTxbxBkd = 223, kPlcfFldMom = 60,
              kCcpHdrTxbx = 26, kPlcfHdrtxbxTxt = 149, kPlcfTxbxHdrBkd = 225, kPlcSpaHdr = 211,
              kCpnBteLvc = 202, kPlcfBteLvc = 245, kSttbfAtnBkmk = 102, kPlcfAtnBkf = 117, kPlcfAtnBkl = 119;
}  // namespace fib_id

// ---- stories ---------------------------------------------------------------

// A run of text with one set of properties: [previous end, end) in CPs.
struct CharRun {
    uint32_t end;
    Bytes grpprl;
};
struct ParaRun {
    uint32_t end;  // the CP after its paragraph mark
    uint16_t istd;
    Bytes grpprl;
    // A list paragraph's list (its number, from 1; 0 outside lists) and
    // level.
    uint16_t list = 0;
    uint8_t level = 0;
};
struct SectionRun {
    uint32_t end;  // the CP after its section mark (or the story's end)
    Bytes grpprl;
};
struct Story {
    std::u16string text;
    std::vector<CharRun> chars;
    std::vector<ParaRun> paras;
    std::vector<SectionRun> sections;
    // Its field marks: CP and the 2-byte field descriptor.
    std::vector<std::pair<uint32_t, uint16_t>> fields;
};

// A text box: the text-box area that holds its text (from 1, in the order
// of the document's text-box areas) and its 128-byte text-box record.
// Boxes chained so that one text runs on from one to the next share their
// story: `sequence` is the box's place in its chain (from 0), `link` its
// own id in the document, `previous` the id of the box before it (0 for
// none).
struct TextBox {
    int64_t area = 0;
    std::array<uint8_t, 128> record{};
    bool has_record = false;
    int64_t link = 0, previous = 0;
    uint16_t sequence = 0;
};

// One shape of a vector drawing: its OfficeArt type (0 a free-form
// outline), whether it is flipped top to bottom, its properties and its box
// on the page in points. A text box among the drawing's shapes has its
// text-box record and, once the stories are numbered, the story of the
// text-box document that holds its text (from 1).
struct DrawnShape {
    uint16_t type = 0;
    bool flip_v = false;
    compound::art::ShapeProperties properties;
    double top = 0, left = 0, bottom = 0, right = 0;
    uint32_t story = 0;
    TextBox box;
    bool behind = true;  // laid behind the text
};

// The box an anchor gives a shape turned by `degrees`: a shape turned by
// about a quarter (45 to 135 degrees, or 225 to 315) is anchored by its box
// turned with it, width and height swapped about its centre.
void turn_anchor(int32_t degrees, double* top, double* left, double* bottom, double* right);

// A shape floating on its page: the CP of its mark, its box on the page in
// points, and either a drawn picture, a text box whose text is story
// `story` (from 1) of the text-box document, or the shapes of a vector
// drawing (`parts`, a group when there are several).
struct FloatingShape {
    uint32_t cp;
    Bytes png;
    int left, top, width, height;
    uint32_t story = 0;
    TextBox box;
    std::vector<DrawnShape> parts;
    // What its anchor counts from: the page, or in a table cell the cell's
    // top left corner on the page (left, top), where readers place what a
    // cell anchors.
    std::pair<int, int> origin{0, 0};
    // The paper of its section in twips (0 not known): an anchor a hair
    // past its edges is fitted to them.
    int32_t page_width = 0, page_height = 0;
};

// Page and section settings read from the document.
struct PageSetup {
    int32_t width = 12240, height = 15840;  // twips
    int32_t top = 1440, bottom = 1440, left = 1800, right = 1800;
    // The header's distance from the top edge, the footer's from the
    // bottom edge; 0 leaves a reader's own.
    int32_t header = 0, footer = 0;
};

// One column of a section: its width and the space after it (twips).
struct SectionColumn {
    int32_t width = 0, after = 0;
};

// The columns of section `index` (0-based): each column's width and the
// space after it, and the gap between the first two, in twips.
void section_columns(callback_t cb, c_cofifdata* document, size_t index, std::vector<SectionColumn>* columns,
                     int32_t* gap);

// The fonts of the document as the font table writes them (UTF-16 names).
struct FontEntry {
    std::u16string name;
    uint8_t charset = 0;  // 0, or the symbol set
    uint8_t family = 0;   // ff: 1 roman, 2 swiss, 3 modern, 5 decorative
    short script = 0;     // the script its text is in
};

// A comment on the main text: its author and initials (UTF-16).
struct Comment {
    std::u16string author, initials;
};

// The shapes floating on the pages of the main text, or of the headers and
// footers, with the text-box document that holds their boxes' texts.
struct ShapeDocument {
    std::vector<FloatingShape> floating;
    Story textboxes;
    std::vector<uint32_t> textbox_starts;  // each story's start in the text-box document
    // Each box's part of its story in the text-box document, and the story
    // (from 0), in story order: a chain's boxes one after the other.
    std::vector<uint32_t> textbox_box_starts, textbox_box_stories;
};

// Every story of the document: the main text (with tables), the footnote
// and endnote texts (each starting with its automatic number mark) and the
// header document (six empty separator stories, then for each section its
// even header, odd header, even footer, odd footer, first-page header and
// footer; a story that is not empty ends with a guard mark).
struct Stories {
    Story main, footnotes, headers, comments, endnotes;
    // The main text's shapes and those of the headers and footers (their
    // anchors' CPs in the header document).
    ShapeDocument shapes, header_shapes;
    std::vector<uint32_t> comment_refs, comment_starts;  // mark CPs; starts in the comment story
    // Each comment's highlight: the main text it covers before its mark
    // (first CP, and the mark's; none when they are equal).
    std::vector<std::pair<uint32_t, uint32_t>> comment_ranges;
    std::vector<Comment> comment_owners;
    std::vector<uint32_t> footnote_refs, endnote_refs;      // CPs of the marks in the main text
    std::vector<uint32_t> footnote_starts, endnote_starts;  // CPs of each note in its story
    std::vector<uint32_t> header_starts;                    // the stories' starts
    bool even_headers = false;
    // The main text's section marks: the CP behind each, and the kind of
    // break that starts the section after it (0 or 1 continuous, 2 new
    // page, 3 odd page, 4 even page).
    std::vector<uint32_t> section_ends;
    std::vector<int> section_breaks;
    Bytes data;                  // the data stream: the pictures' descriptors
    bool retain_layout = false;  // the conversion places every block at its place
    // The floating shapes\' pictures (made with the host\'s callback).
    std::optional<compound::art::PictureStore> pictures;
};

// Builds the stories from the document. The converters of the host turn
// each run's script bytes into UTF-16. With `lists`, list paragraphs name
// their list (see ListTables).
// For Word 6/95 (`word6`) endnotes are written as footnotes and pictures
// and text boxes are left out. Furigana are fields made from the 'furi'
// template of the resource file `resources`.
// The stories' properties come from the sprm templates of `templates`.
long build_stories(callback_t callback, c_cofifdata* document, bool lists, bool word6, int resources,
                   const Templates& templates, Stories* stories);
// The stories one after the other in document order, with the closing
// paragraph mark that follows them when there is more than the main text.
Story combine_stories(const Stories& stories);
// The paper and margins of the page numbered `page` (the print record
// whose pages hold it), or of the first print record for a negative page.
PageSetup read_page_setup(callback_t callback, c_cofifdata* document, int64_t page = -1);
// The page section `index` (from 0) starts on (its column block's), or -1.
int64_t section_page(callback_t callback, c_cofifdata* document, size_t index);
std::vector<FontEntry> read_fonts(callback_t callback, c_cofifdata* document);

// ---- document properties ------------------------------------------------------

// The summary information and document summary information streams of the
// document's summary records (both empty when it has none).
// Counts the record leaves at 0 are taken from the main text `text`.
long summary_streams(callback_t callback, c_cofifdata* document, const std::u16string& text, Bytes* summary,
                     Bytes* doc_summary);

// ---- pictures ---------------------------------------------------------------

// The picture file of an inline-picture object: its bytes, and whether it
// is a PNG (else a JPEG). False for any other kind or an unreadable file.
bool read_picture(const uint8_t* object, Bytes* bytes, bool* png);
// A 16-byte identifier of a picture's bytes (two running hashes).
void identify(const Bytes& data, uint8_t out[16]);
// The picture store's record of a PNG (or JPEG) with its identifier.
Bytes picture_record(const Bytes& image, bool png, const uint8_t uid[16]);
// The picture store's entry of a picture record of `size` bytes, from the
// 'Blip' template `entry`: at `delay` in the main stream, or (`followed`)
// right behind the entry.
Bytes picture_store_entry(const Bytes& entry, bool png, const uint8_t uid[16], uint32_t size, uint32_t delay,
                          bool followed);
// The picture as the data stream keeps it: descriptor (from the 'mpct'
// template), drawing, picture.
Bytes inline_picture(const Templates& templates, const Bytes& image, bool png, int width_pt, int height_pt);

// The host's drawing of a picture container as PNG bytes (empty when it
// drew nothing).
long draw_container(callback_t callback, char** container, Bytes* png);

// The drawing layer of the document: the drawing group with the main
// document's drawing and, when the headers have shapes, the header
// drawing (DggInfo); for each the shape anchors (PlcSpaMom, PlcSpaHdr) and
// the shape id of the (first) box of each text-box story, in story order.
// The pictures go to the end of `main`, where the picture store names
// them. `retain_layout` draws text boxes without fill and line; both
// anchor tables end with `end_cp`. Each drawing's patriarch is the 'BIF#'
// template `frame`.
struct DrawingLayer {
    Bytes drawing, anchors, header_anchors;
    std::vector<uint32_t> text_box_ids, header_text_box_ids;
};
// 0 or the host's code of a picture the store could not take.
long build_drawing_layer(const std::vector<FloatingShape>& shapes,
                         const std::vector<FloatingShape>& header_shapes, uint32_t end_cp, bool retain_layout,
                         const Bytes& frame, compound::art::PictureStore& pictures, Bytes& main,
                         DrawingLayer* layer);

// Readers that paint a filled shape laid behind the text over the grounds
// of the table cells above it (LibreOffice, for Word binary files) would
// hide those grounds: the grounds of the main text's cells over each such
// shape of the drawing of the main-text place `location` follow it among
// the shapes as filled rectangles, under what the drawing lays on it;
// readers that lay the cells' own grounds over the drawing cover them.
void add_cell_grounds(callback_t callback, c_cofifdata* document, uint32_t location,
                      std::vector<DrawnShape>* shapes);

// Reads the shapes of a picture container as OfficeArt shapes, their
// pictures entered in `pictures`. *drawable is false when one of its
// shapes has no OfficeArt form here (a text box among other shapes, a form
// control): the caller then shows a picture of the container. 0 or the
// host's code.
long read_vector_shapes(callback_t callback, char** container, compound::art::PictureStore& pictures,
                        std::vector<DrawnShape>* shapes, bool* drawable);

// ---- text boxes ---------------------------------------------------------------

// Reads a picture container; true when it holds one text box whose text an
// area holds (*box then tells which, with its record).
bool read_text_box(callback_t callback, char** container, TextBox* box);
// The same for one delivered shape (header, tags, data) of `size` bytes.
bool text_box_of(const uint8_t* shape, long size, TextBox* box);
// Whether a text box stands behind the text: a box whose record says so
// holds a scan's words, which the page sets invisibly for search, and lies
// under all that the page draws.
bool text_box_behind_text(const TextBox& box);
// The shape properties of a text box whose text is the story with text id
// `text_id` (story number × 65536 + the box's place in its chain).
void text_box_properties(const TextBox& box, uint32_t text_id, bool retain_layout,
                         compound::art::ShapeProperties& table);
// The text-box story table (PlcftxbxTxt): each story's start in the
// text-box document with the shape that shows it first and the number of
// boxes it runs through (the boxes of `box_stories`, each naming its story
// from 0), then a closing entry; `total` is the CP after every story of
// the document. Empty without text boxes.
Bytes text_box_story_table(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& shape_ids,
                           const std::vector<uint32_t>& box_stories, uint32_t ccp_txbx, uint32_t total);
// The text-box break table (PlcfTxbxBkd): each box's part of its story.
Bytes text_box_break_table(const std::vector<uint32_t>& box_starts, const std::vector<uint32_t>& box_stories,
                           uint32_t ccp_txbx);

// ---- lists ------------------------------------------------------------------

// The list tables of a document whose labels were cut: one list and one
// override per list id, numbered from 1 in the order the lists are met
// (document areas, then the cells of each table); `collect` also rewrites
// every list paragraph's id into its list's number (-1 when the id names no
// list).
class ListTables {
  public:
    long collect(callback_t callback, c_cofifdata* document, char** labels,
                 const std::vector<FontEntry>& fonts, const Templates& templates);
    bool empty() const { return ids_.empty(); }
    // The LSTFs after their count; the LVLs follow them in the stream.
    Bytes plcf_lst() const;
    const Bytes& levels() const { return lvl_; }
    Bytes plf_lfo() const;
    Bytes list_names() const;

  private:
    std::vector<int64_t> ids_;
    Bytes lstf_, lvl_, lfo_;
};

// ---- properties ------------------------------------------------------------

// Character sprms of one cofif style run (72-byte record).
Bytes character_sprms(const SprmTemplate& sprms, const unsigned char* run);
// The list and level a paragraph record names (list 0: none), when the
// document's lists were numbered (`lists`).
struct ParagraphList {
    uint16_t list = 0;
    uint8_t level = 0;
};
ParagraphList paragraph_list(const unsigned char* para, bool lists);
// Paragraph sprms of one cofif paragraph record (100-byte record); with
// `lists`, a paragraph whose list id names a list (from 1) also gets its
// list and level; `right_to_left`, one that reads right to left, its
// first line from the right.
Bytes paragraph_sprms(callback_t callback, const SprmTemplate& sprms, const unsigned char* para, bool lists,
                      bool right_to_left = false);
// Section sprms of a page setup and its columns: with two or more
// columns that differ in width or spacing, each column's width and the
// space after it. A section right to left says so.
Bytes section_sprms(const SprmTemplate& sprms, const PageSetup& page,
                    const std::vector<SectionColumn>& columns, int32_t column_gap, int break_kind,
                    bool right_to_left = false);

// ---- table cells ---------------------------------------------------------------

// A ruling line of a table: its ends in points, its type (6 no line), its
// width in whole points and hundredths, its colour 0x00RRGGBB.
struct RuleLine {
    int16_t x0, y0, x1, y1;
    uint8_t type, width, hundredths;
    uint32_t rgb;
};
// The borders of a cell's sides (top, left, bottom, right): the 4-byte
// border of each and its colour; `lined` tells which have a line.
struct CellSides {
    uint32_t brc[4] = {};
    uint32_t rgb[4] = {};
    bool lined[4] = {};
    // The cell's diagonals: 1 top left to bottom right, 2 top right to
    // bottom left, 3 both (0 none); their width in points and colour.
    uint8_t diagonal = 0, diagonal_width = 0;
    uint32_t diagonal_rgb = 0;
};
// Each side takes the first ruling line that lies on it and covers at
// least half of it.
CellSides cell_sides(const std::vector<RuleLine>& lines, int top, int left, int bottom, int right);
// The sprms of a row's cell backgrounds (0x00RRGGBB; a set top byte or
// white is none), side colours and diagonals; nothing when no cell has
// any.
// The sprms are the 'SprT' template's (`row`).
Bytes cell_colour_sprms(const SprmTemplate& row, const std::vector<uint32_t>& backgrounds,
                        const std::vector<CellSides>& sides);

// ---- the Word 6/95 variant ---------------------------------------------------

// The largest paragraph sprms a disk page holds beside their style index,
// their record's count and their run's entry, in either variant.
constexpr size_t kLargestParagraphSprms = 484;

// The same properties in Word 6's sprms (those it lacks are left out),
// within `limit` bytes: what does not fit goes whole, the least needed
// first (see word6.cpp), never part of one sprm.
Bytes to_word6(const Bytes& grpprl, size_t limit = SIZE_MAX);
// The first sprms of a Word 97 group that fit `limit` bytes, each whole.
Bytes whole_sprms(const Bytes& grpprl, size_t limit);
// Whether a Word 97 group holds the sprm.
bool has_sprm(const Bytes& grpprl, uint16_t sprm);
// The sprms of a Word 97 group whose opcodes are among `opcodes`, in order.
Bytes sprms_among(const Bytes& grpprl, const std::vector<uint16_t>& opcodes);
// Text in the Windows Latin-1 code page ('?' for what it lacks).
std::string to_windows_latin1(const std::u16string& text);
// The story's text as Word 6 keeps it: each run in the first Windows code
// page that holds its characters ('?' for what none holds), its font
// entry copied under that page's character set where it is not Latin-1.
// Runs' sprms are still Word 97's.
std::string to_word6_text(Story* story, std::vector<FontEntry>* fonts);

// ---- structures ------------------------------------------------------------

// The list numbering context of each list paragraph, in the order the
// paragraphs are written: an entry of codes and values (its length less
// one first) for the paragraph that starts at `fc` in `list` at `level`.
class ListContext {
  public:
    Bytes entry(uint32_t fc, uint16_t list, uint8_t level);

  private:
    static constexpr size_t kLevels = 9;
    // Per level: the characters its run of paragraphs spans since its
    // first one (-1: none open), the distance of that first one from the
    // paragraph before it, and how many came before the last.
    struct Levels {
        std::array<int32_t, kLevels> offset, base, count;
    };
    Levels& levels_of(uint16_t list);
    std::vector<std::pair<uint16_t, Levels>> lists_;
    int64_t last_fc_ = 0, previous_fc_ = 0;
};

// Character and paragraph formatted disk pages of the story, whose text
// starts at `fc_text` (UTF-16) in the main stream, and for Word 97 the
// list pages: each paragraph's list numbering context. The pages are
// appended to `main` (first padded to a page boundary); the bin tables are
// answered.
struct DiskPages {
    Bytes plcf_bte_chpx, plcf_bte_papx, plcf_bte_lvc;
    uint32_t first_chp_page = 0, chp_pages = 0, first_pap_page = 0, pap_pages = 0, first_lvc_page = 0,
             lvc_pages = 0;
};
// Word 6/95 (`word6`) has 8-bit text and its own paragraph page layout.
// Paragraph properties too large for a page go to the end of the data
// stream `data` (Word 97).
// With `eight_bit` (Word 97 text whose template says so) the text is 8-bit.
DiskPages write_disk_pages(const Story& story, uint32_t fc_text, bool word6, Bytes& main, Bytes* data,
                           bool eight_bit = false);
// The style sheet from its template, with the count of styles it declares
// made to match the styles it holds.
// The style sheet: the template's styles and, when given, the header and
// footer style records (each with its byte count) at styles 15 and 16.
constexpr uint16_t kHeaderStyle = 15, kFooterStyle = 16;
Bytes style_sheet(const Bytes& tmpl, const Bytes& header_style = {}, const Bytes& footer_style = {});
// Word 97 entries take the character set, PANOSE and signature of their
// script from the 'FsGn' template `signatures` (none when it is empty);
// Word 6 entries their fixed part from the 'FonT' template `fixed`, with
// the font's family and character set.
Bytes font_table(const std::vector<FontEntry>& fonts, bool word6, const Bytes& signatures,
                 const Bytes& fixed = {});
// Section table: one SED per section run; each SEPX is appended to `main`.
Bytes section_table(const Story& story, Bytes& main);
// The piece table: the 'Ptl#' template's one piece, set to end at
// `cp_count`, and with `eight_bit` to hold 8-bit text (its fc in the form
// that says so); empty when the template is not such a piece table.
Bytes piece_table(const Bytes& tmpl, uint32_t cp_count, bool eight_bit = false);
// The fc a piece descriptor gives 8-bit text at `fc`.
constexpr uint32_t compressed_fc(uint32_t fc) { return fc * 2 | 0x40000000u; }

}  // namespace wordbin
