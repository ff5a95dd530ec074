// The list and area pre-processing that the Word binary and RTF writers run
// on a delivered cofif document before they write it, and the putting back
// afterwards.
//
// The engine delivers each list label (number, letter, bullet) as text at
// the start of its paragraph; both writers let the output generate labels
// from list levels instead. So, in this order, a writer:
//   1. gives every list a document-wide id (the engine numbers lists per
//      area): assign_unique_listid_for_each_list_in_cofif;
//   2. saves a deep copy of what the cutting changes (areas, table cell
//      areas, objects): duplicate_cofif_data, or duplicate_c_area per handle;
//   3. cuts the labels out of the text, shifting everything that points
//      behind them, and collects one list_paragraph_record per (list, level)
//      with the label's character format and the first paragraph's indents:
//      butcher_cofif_data, or butcher_c_area per handle;
//   4. writes, then puts the saved copy back: restore_original_cofif_data,
//      or duplicate_c_area and dispose_cofif_areas per handle.
//
// Memory: every block comes from the host callback. Copies own their blocks
// outright (no block is shared between a copy and its source), so freeing
// both never frees a block twice. Every call answers 0 or the code of the
// first refused host request; a refused request leaves what it was working
// on as it was (a label is cut entirely or not at all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/cofif.h"

#pragma pack(push, 1)
// A 72-byte style run as the cofif holds it (c_style's offsets).
struct cofif_style_record {
    uint32_t text_index;
    uint32_t face;
    uint32_t ext_face;
    int64_t colour;
    int16_t font_id;
    uint8_t pad22[2];
    int32_t font_size;
    uint32_t rgb_fore;
    uint32_t rgb_back;
    uint8_t reserved36[8];
    int16_t font_index;
    uint16_t scaling;
    uint32_t colour_type;
    int64_t annot_type;
    int64_t annot_index;
    float char_spacing;
};
static_assert(sizeof(cofif_style_record) == c_style::kRecordSize);
static_assert(offsetof(cofif_style_record, face) == c_style::kStyleOff);
static_assert(offsetof(cofif_style_record, ext_face) == c_style::kExtStyleOff);
static_assert(offsetof(cofif_style_record, colour) == c_style::kColorOff);
static_assert(offsetof(cofif_style_record, font_id) == c_style::kFontIdOff);
static_assert(offsetof(cofif_style_record, font_size) == c_style::kFontSizeOff);
static_assert(offsetof(cofif_style_record, rgb_fore) == c_style::kRgbForeOff);
static_assert(offsetof(cofif_style_record, rgb_back) == c_style::kRgbBackOff);
static_assert(offsetof(cofif_style_record, font_index) == c_style::kFontIndexOff);
static_assert(offsetof(cofif_style_record, scaling) == c_style::kScalingOff);
static_assert(offsetof(cofif_style_record, colour_type) == c_style::kColorTypeOff);
static_assert(offsetof(cofif_style_record, annot_type) == c_style::kAnnotTypeOff);
static_assert(offsetof(cofif_style_record, annot_index) == c_style::kAnnotIndexOff);
static_assert(offsetof(cofif_style_record, char_spacing) == c_style::kCharSpacingOff);

// A 100-byte paragraph-properties record as the cofif holds it (c_para's
// offsets). Measures are 16.16 fixed-point points.
struct cofif_para_record {
    int32_t left;
    int32_t right;
    int32_t indent;  // first-line position
    int32_t line_spacing;
    int32_t space_after;
    int32_t space_before;
    int32_t** tabs;  // handle of 32-bit tab entries, or null
    paraborderinfo* border;
    int64_t list_id;
    int64_t level_no;
    uint16_t char_spacing;
    uint16_t tab_count;
    uint8_t justification;
    uint8_t line_spacing_flag;
    uint8_t pad62[2];
    int32_t lines;
    DropCap drop_cap;
    uint8_t rest84[16];
};
static_assert(sizeof(cofif_para_record) == c_para::kRecordSize);
static_assert(offsetof(cofif_para_record, tabs) == c_para::kTabsOff);
static_assert(offsetof(cofif_para_record, border) == c_para::kBorderOff);
static_assert(offsetof(cofif_para_record, list_id) == c_para::kListIdOff);
static_assert(offsetof(cofif_para_record, level_no) == c_para::kLevelOff);
static_assert(offsetof(cofif_para_record, char_spacing) == c_para::kCharSpaceOff);
static_assert(offsetof(cofif_para_record, tab_count) == c_para::kTabCountOff);
static_assert(offsetof(cofif_para_record, justification) == c_para::kJustOff);
static_assert(offsetof(cofif_para_record, line_spacing_flag) == c_para::kLineSpaceFlagOff);
static_assert(offsetof(cofif_para_record, lines) == c_para::kLinesOff);
static_assert(offsetof(cofif_para_record, drop_cap) == c_para::kDropCapOff);

// One record per (list id, level) met at a label, in the order met: the
// label's character format (text index, face, extended face, colour, font
// id, size, foreground, background and font index set; the rest 0) and the
// indents of the first paragraph of that level (left margin, first-line
// position, tab count and its own copy of the tab table; the rest 0).
struct list_paragraph_record {
    int64_t list_id;
    int64_t level_no;
    cofif_style_record label_style;
    cofif_para_record level_para;
    uint8_t para_taken;  // 1 once a paragraph's indents were taken
    uint8_t spare;
};
static_assert(sizeof(list_paragraph_record) == 190);
static_assert(offsetof(list_paragraph_record, label_style) == 16);
static_assert(offsetof(list_paragraph_record, level_para) == 88);
static_assert(offsetof(list_paragraph_record, para_taken) == 188);
#pragma pack(pop)

// Whether a list paragraph hands its indents over to its level (the Word
// binary writer: its level definitions carry them) or keeps them as well
// (the RTF writer). Its tab stops it keeps either way, the level taking a
// copy.
enum : unsigned char { kParagraphKeepsIndents = 0, kParagraphGivesIndents = 1 };

// Gives every list of the document's areas (when lists_in_areas) and table
// cell areas (when lists_in_cells) an id that no other list uses; the first
// occurrence of an id keeps it, later ones take the smallest free id >= 1,
// carried into their own area's list entry, label records and paragraphs.
// Ids are compared as whole 64-bit values. 0, or the host's code when the
// working block is refused (nothing is renumbered then).
long assign_unique_listid_for_each_list_in_cofif(host_sel::callback_t callback, c_cofifdata* document,
                                                 long lists_in_areas, long lists_in_cells);

// Deep-copies `count` area records of `source` into `destination`, which the
// caller made with the source's size (zero-filled). The whole 200-byte
// record is carried over, and every block it holds gets a copy of its own.
// A count of 0 or less does nothing. On a refused request the destination
// holds what was copied so far, each record consistent; the caller disposes
// of it with dispose_cofif_areas.
long duplicate_c_area(host_sel::callback_t callback, c_area** source, c_area** destination, long count);
// The same for the cell areas of `count` table records: a new cell-area
// handle (empty when the source has none) in each target record; the other
// fields of the target records are not set.
long duplicate_c_table(host_sel::callback_t callback, c_table** source, c_table** destination, long count);
// The same for `count` 140-byte object records, each object's data block
// copied into one of its own.
long duplicate_c_object(host_sel::callback_t callback, c_object** source, c_object** destination, long count);
// Fills `backup` (a c_cofifdata the caller cleared) with copies of the
// document's areas, table cell areas and objects. A part is set into the
// backup only when it was copied completely; a part that failed is freed.
long duplicate_cofif_data(host_sel::callback_t callback, c_cofifdata* document, c_cofifdata* backup);

// Cuts the list labels out of the first `count` areas (only areas whose list
// data has a list count above 0) and shifts everything behind each label by
// its length: style runs, paragraph starts, furigana, the objects of those
// areas (`objects` may be null; table mode 0 matches objects by area type,
// table mode 1 by cell rectangle and table number), later labels, Unicode
// records, annotations and the notes whose text lies in the area. Appends a
// list_paragraph_record to `labels` (a host handle, may start empty) for
// every new (list id, level). A label with nothing to cut (empty, or outside
// the text) is passed over.
long butcher_c_area(host_sel::callback_t callback, c_area** areas, long count, c_object** objects,
                    char** labels, long table_no, unsigned char in_table,
                    unsigned char indents = kParagraphKeepsIndents);
// butcher_c_area over the document areas (when do_areas) and then over the
// cell areas of every table (when do_tables); stops at the first failure.
long butcher_cofif_data(host_sel::callback_t callback, c_cofifdata* document, char** labels,
                        unsigned char do_areas, unsigned char do_tables,
                        unsigned char indents = kParagraphGivesIndents);
// The note step of butcher_c_area for area `index`, the main text: the start
// and length of every note (object type 14, its mark in the main text or in
// a cell) whose text lies there after its labels are cut, computed from the
// labels' places before the cut. Other areas hold no note's text.
long adjust_start_of_footnotetext(host_sel::callback_t callback, c_area** areas, long index, c_list** list,
                                  c_object** objects);

// Frees the records of `labels` that own blocks (the level paragraphs' tab
// tables) and then the handle; the variable becomes null. Null does nothing.
void dispose_list_paragraph_records(host_sel::callback_t callback, char*** labels);

// Frees an area's text (its runs, paragraph starts, paragraphs with their
// tab tables and borders, characters and replacements) and empties those
// slots, so that disposing of the area later skips them.
void dispose_area_text(c_area* area, host_sel::callback_t callback);

// Frees the area handle in *handle with every block its records hold, and
// sets *handle to null; a null handle (or variable) does nothing.
void dispose_cofif_areas(c_area*** handle, host_sel::callback_t callback);

// Puts the parts saved in `backup` back into the document in place of what
// the cutting and the writing left there (the saved blocks themselves move
// into the document, so putting back needs no memory and cannot fail); a
// part the backup does not hold stays as the document has it. The backup's
// references are cleared. Answers 0.
long restore_original_cofif_data(host_sel::callback_t callback, c_cofifdata* backup, c_cofifdata* document);
// Frees whatever `backup` still holds (after a failure before the restore)
// and clears its references.
void dispose_saved_cofif_object(host_sel::callback_t callback, c_cofifdata* backup);

// Whether any area of the handle carries list data with a list count above 0.
bool cofif_areas_have_lists(host_sel::callback_t callback, c_area** areas);
// Whether the cell areas of any table carry lists.
bool cofif_tables_have_lists(host_sel::callback_t callback, c_table** tables);
// A numbered level's text that carries its number as literal text ("1.",
// "a)") stands for every item of the level: its number becomes the level's
// placeholder byte. A bullet's text, or one that has a placeholder, stays.
std::string with_placeholder(const std::string& text, uint8_t format, int level);

// A shape's edges `start` and `end` along a page `page` long, in twips:
// when the shape takes more than half the page, an edge up to 2 points past
// the page's edge is fitted to it. A page-filling picture is often a
// fraction of a point larger than its page (sizes rounded), and
// LibreOffice moved all that followed a continuous section break in its
// section to a new page when a shape stood past the page's width, by
// however little.
inline void fit_to_page_edges(long* start, long* end, long page) {
    constexpr long kSlack = 40;
    if (page <= 0 || *end - *start <= page / 2) return;
    if (*start < 0 && *start >= -kSlack) *start = 0;
    if (*end > page && *end <= page + kSlack) *end = page;
}

// A section column's width and the gap after it.
struct column_span {
    long width, gap;
};

// Where the column that holds a table whose left edge is `left` starts,
// both counted from the section's first column in one unit: the last
// column starting at or before it, with `leeway` for rounding. Counted
// from the margin, a table in a later column stood a column further right,
// off the page. A table whose cells reach out over its column's edge by
// their padding starts in the gap before it: in that gap's nearer half it
// is that column's.
inline long column_holding(const std::vector<column_span>& columns, long left, long leeway) {
    long start = 0, at = 0, before = 0;
    for (const column_span& c : columns) {
        if (at - before / 2 <= left + leeway) start = at;
        at += c.width + c.gap;
        before = c.gap;
    }
    return start;
}

// A table cell's ground colour (0xRRGGBB) where it stands over a box, in
// points on the page.
struct cell_ground {
    double top, left, bottom, right;
    uint32_t rgb;
};

// The grounds of the cells of the main text's tables on the page of the
// main-text place `location` that the box top, left, bottom, right (points
// on that page) covers at least half of, each cut to the box. Some readers
// of RTF and Word binary files paint a filled shape laid behind the text
// over the grounds of the cells above it, hiding them; a writer draws these
// grounds over such a shape as well (before what the drawing lays over
// it), where they match the cells' own in other readers.
std::vector<cell_ground> cell_grounds_over(host_sel::callback_t callback, c_cofifdata* document,
                                           uint32_t location, double top, double left, double bottom,
                                           double right);
