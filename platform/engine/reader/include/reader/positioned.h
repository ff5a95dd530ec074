// The positioned document: the page's text as text boxes at their places,
// for the writers that set a page as placed blocks (slides, positioned web
// pages, diagram sheets) rather than as flowing text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/page_model.h"

namespace reader {

#pragma pack(push, 1)
// The text-box record a text-box shape carries (128 bytes, little-endian).
struct cofif_textbox_data {
    uint32_t line_colour;  // 0: 0x00RRGGBB; 0x00FFFFFF no line
    uint32_t fill_colour;  // 4: 0x00RRGGBB; 0 no fill
    int64_t line_dash;     // 8
    int64_t line_width;    // 16: whole points in the high half, hundredths below
    int64_t direction;     // 24: 0 horizontal
    int64_t layering;      // 32
    int64_t page;          // 40: from 1
    uint8_t bytes48[32];
    int16_t insets[4];  // 80: top, left, bottom, right, points
    int16_t bounds[4];  // 88: top, left, bottom, right, points
    int16_t wrap;       // 96: a wrap code
    uint8_t bytes98[6];
    int64_t link;      // 104: the box's own link id, 0 when not chained
    int64_t next;      // 112: the next box of its chain, 0 none
    int64_t previous;  // 120: the box before it, 0 none
};
static_assert(sizeof(cofif_textbox_data) == 128);
#pragma pack(pop)

constexpr uint32_t kNoBoxFill = 0;
constexpr uint32_t kNoBoxLine = 0x00FFFFFF;

// One text box of a page: where it stands (page points, top-left origin)
// and the paragraphs it holds, their indents counted from the box's edge.
struct text_box_plan {
    rect box;
    std::vector<paragraph> paragraphs;
    // Chain of boxes a text runs on through (column to column): ids unique
    // in the document, 0 when there is none.
    int64_t link = 0, next = 0, previous = 0;
    // The text's direction as the text-box record has it: 0 across, 1 down
    // the page (turned clockwise), 2 up the page.
    int64_t direction = 0;
    // Behind the text and the pictures placed before it (text a picture
    // hides), rather than in front of the page.
    bool behind = false;
    // A turn of the whole box about its centre, whole degrees clockwise: a
    // half turn shows text upside down, which no direction gives.
    int16_t rotation = 0;
    // Its paragraphs stand one under another as the page set them (a
    // slide's block of items): each keeps the room above it.
    bool stacked = false;
};

// How far a paragraph's lines are turned, degrees clockwise: 90 (reading
// down the page), 180 (upside down) or 270 (reading up), when every line
// is turned that way; else 0.
int turn_of(const paragraph& p);

// The page's text blocks as boxes, in reading order: every paragraph of
// the flow and every footnote in a box of its own, every table cell in a
// box at the cell (unless `cells_as_boxes` is false: the tables then stay
// tables, for a reading that asks for them, or only those `drawn` when
// `drawn_only`). A paragraph that ends without closing its sentence at
// the foot of a column and goes on at the head of the next column is
// chained to its continuation. `link_ids` counts the chain ids handed out
// so far in the document. The `running` paragraphs (the running header and
// footer the page shows) come first, each in a box of its own. Boxes are
// a little wider than their text, so that a wider face does not wrap it
// again, unless `lines_kept` (each line ends where the page ended it).
std::vector<text_box_plan> plan_text_boxes(const page_model& page, int64_t& link_ids,
                                           const std::vector<const paragraph*>& running = {},
                                           bool cells_as_boxes = true, bool lines_kept = false,
                                           bool drawn_only = false);

// The paragraphs of a flowing page set apart from its flow: a label inside
// a figure the page draws, a few words over a picture that is not the
// page's ground. Each is short (a few lines) and narrower than what it
// stands in; the flow would push the text about with them, so they stand
// in text boxes at their places instead. A page of nothing but such text
// keeps it all in its flow. Answers their indices in `page.paragraphs`, in
// the flow's order.
std::vector<int> set_apart(const page_model& page);

// Of those, the labels of a drawing standing in one column of a zone of
// columns (a chart in one of two columns side by side), with the turned
// lines beside it there (turned_apart; its axis title up its side). A
// reading without text boxes keeps the rest in its flow; in a column each
// label took a line of its own under the drawing's room, and the column
// ran longer than the page's. In the flow's order.
std::vector<int> set_apart_in_columns(const page_model& page);

// The labels a paragraph set apart on `holder` ran together across it (a
// chart's value axis and its legend read as one row, or one line under
// the other): each line, and each piece of a line its tabs part, a
// paragraph of its own at its place. Empty where the paragraph is no such
// run: narrow as a label is, or any piece of it as wide.
std::vector<paragraph> spread_labels(const paragraph& p, const rect& holder);

// The turn of a paragraph of one line set at a slant (a chart's axis
// label at 45 degrees), whole degrees clockwise; 0 for any other (a
// quarter or half turn is turn_of's).
int slant_of(const paragraph& p);

// The paragraphs of a flowing page whose lines are turned (turn_of), and
// those set at a slant (slant_of) by a figure the page draws: a label up a
// table's head, a stamp up the page's margin, a page number set on its
// side, a chart's slanted axis labels.
// The flow would set them across the page, where they take the room of
// many lines; they stand in text boxes at their places that carry their
// turn instead, even where the page has nothing else. Answers their
// indices in `page.paragraphs`, in the flow's order.
std::vector<int> turned_apart(const page_model& page);

// The page without the paragraphs `apart` in its flow. A paragraph that
// followed one of them keeps the room down from the block above it that
// stays (a paragraph, a table, a picture in the flow), so that it stands
// where it stood.
page_model without_apart(const page_model& page, const std::vector<int>& apart);

// A box paragraph's glyphs with a line end (U+000A) wherever the page
// ended one of its lines and the next begins a row of its own, so the
// box keeps the source's lines whatever its output fonts measure. Pieces
// of one row join with a space; a hyphen at a line's end stays.
std::vector<glyph> lined_glyphs(const paragraph& p);

// A paragraph's lines cut where the text goes on in another column: a
// line that starts above the one before it, or right of its end.
std::vector<paragraph> split_at_columns(const paragraph& p);

// The text box a paragraph stands in at its place, a little larger than
// its text (longer along its lines, and with room on the side its lines
// follow one another), turned as its lines are.
text_box_plan box_of(const paragraph& p);

// As box_of, for a paragraph standing on `holder` (a card, a figure's
// frame): lines the page ended with room left there for the next word
// were broken by hand, and each run of them is a paragraph of its own, in
// a box as wide as the holder's room.
text_box_plan held_box(const paragraph& p, const rect& holder);

// What a table draws when its cells stand as text boxes: the cells'
// backgrounds, then its ruling lines.
drawing table_drawing(const table& t);

// Whether the page draws the table: a rule along each side of every cell,
// or grounds in half its cells or more (a form's bands over columns of
// text, or its partly ruled fields, do not make one).
bool drawn(const table& t);

// The picture container of one text box: a single text-box shape (kind 17)
// at the box's place whose text is the `area_number`-th text-box area of
// the document (from 1), with its text-box record and its size record, and
// a transform record when the box is turned.
std::string text_box_container(const text_box_plan& box, int64_t area_number, int64_t page_number);

}  // namespace reader
