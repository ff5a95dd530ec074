// Blocks of a page set side by side: found by the white space that runs
// down the page between them, before lines are read, so each block can be
// read and placed as a unit.
#pragma once

#include <vector>

#include "reader/page_model.h"

namespace reader {

// A stretch of the page, top to bottom, cut into blocks left to right by
// white gutters that run through all of it. `rows` are its bands of boxes
// that share a height, top to bottom; a stretch without a gutter has one
// block. Items are indices into the input boxes.
struct block_group {
    rect box;
    std::vector<std::vector<int>> blocks;  // left to right
    std::vector<float> gutters;            // the middle of each gap between blocks
    std::vector<std::vector<int>> rows;    // the bands, top to bottom
};

// Cuts the page at its white space: boxes fall into bands (rows) wherever
// a horizontal white gap runs across; runs of at least `min_rows` bands
// that a vertical white gap at least `min_gap` wide runs down (the same x
// in every band) make a group of blocks, any number and width. The rest
// stands in groups of one block. A white stretch across the page taller
// than `max_lead` (when above 0) ends a run. Groups are in page order, top
// to bottom. Boxes in [pieces_from, pieces_to) are the rows of tables:
// lines beside them chain with them into few bands, so a run that holds
// them lasts when each of its blocks holds `min_rows` boxes, or, however
// short, when its bands hold nothing but them (tables side by side). `fixed` tells
// the boxes that are lines set in a fixed-pitch face (by index; past its
// end, none): such lines overlapping by a sliver still stand in bands apart.
std::vector<block_group> find_blocks(const std::vector<rect>& boxes, float min_gap, size_t min_rows = 3,
                                     float max_lead = 0, size_t pieces_from = 0, size_t pieces_to = 0,
                                     const std::vector<char>& fixed = {});

// Blocks side by side that are not the page's columns (a sidebar beside
// its text, an index in narrow columns, a form's halves, a grid of
// formulas) as tables without borders, so each block keeps its place
// beside the others: lines in a block's cell leave `lines`. Blocks whose
// rows line up across them make a row per band; blocks each of their own
// rhythm one row. Two or three blocks of one width across most of the
// text, tall or of running text, are the page's columns and stay; so does
// a stretch over anything in `others` (pictures, drawings). `rules` (thin
// drawings: an overline, a rule under a heading) may stand in a block;
// they stay where they are drawn, but for a rule over each block with the
// block's text under it (signature lines over their labels): those are the
// cells' top borders, and the table opens at them; so is a lone long line
// off the text's left edge with a label of words right under it. A ruled table of `ruled` in a block (a
// form's amounts beside its address) joins the table of the blocks: its
// cells keep their rules, the block's text above and under it takes a
// cell each and the other blocks span its rows; it leaves `ruled`.
// Inside each block of a stretch that stays (the page's columns, or a
// stretch over a figure) blocks side by side are sought again, once, and
// set so whatever their widths (two columns of bullets under a chart
// in one of the page's columns).
// `cards` are frames drawn round text side by side, level with one
// another (a flyer's grid of boxed notes): they stand in no block's way,
// and blocks whose text stands in them are no page columns but blocks
// side by side, whatever their text.
// `fills` are the page's filled shapes: an outer block on a fill of its
// own, beside blocks that run down most of the text with it (a printed web
// page's navigation list on its panel, the article on the page's ground
// beside it), is the page's sidebar, a column of the page whatever its
// width: the column layout sets it apart.
std::vector<table> tables_from_blocks(std::vector<text_line>& lines, const std::vector<rect>& others,
                                      const std::vector<rect>& rules = {},
                                      std::vector<table>* ruled = nullptr,
                                      const std::vector<rect>& cards = {},
                                      const std::vector<rect>& fills = {});

// Of `frames` (boxes of drawings that are only a rectangle's outline), the
// cards: each holds some of `lines`, and stands level with another card
// side by side with it, apart from it, about as high.
std::vector<rect> card_frames(const std::vector<rect>& frames, const std::vector<text_line>& lines);

// A box drawn at one side of the text (an article's fact box or framed
// picture floated right) with running text beside it on its rows: a table
// without borders of two cells, the text beside and the box, so that the
// two keep standing side by side rather than being read across each
// other row by row. Its cells are filled later, as a ruled table's are. A
// table of `found` drawn inside the box joins the grid where `joined` is
// given, which then names it (it is the new table's now); else such a box
// makes none, nor does a box holding drawings of its own (a chart).
std::vector<table> tables_beside_panels(const std::vector<shape>& shapes, const std::vector<text_line>& lines,
                                        const std::vector<table>& found,
                                        std::vector<size_t>* joined = nullptr);

// Whether a table without rules stands across a panel's edge: a filled
// shape beside most of the table's height that runs on well above or
// under it (a web page's sidebar on its dark ground) holds the text of
// some of its columns and not of the others. Text on the panel and text beside it may line up
// row by row; they are two blocks side by side, not a table's columns.
bool across_panel(const table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines);

// Whether a picture stands beside text on its rows (a seal beside a
// letterhead, an arrow by a title): a line and the picture share half
// the height of the lower of the two and none of their width. Such a
// picture floats at its place rather than taking rows of its own in the
// flow.
bool beside_text(const rect& box, const std::vector<text_line>& lines);

// Whether a picture stands in a column of text of its own: lines close
// over and under it, each within its width (a leaflet's panel: heading,
// photo, text). Text beside it across a gutter, or a panel's ground under
// it, leaves such a picture in its column's flow.
bool in_text_column(const rect& box, const std::vector<text_line>& lines);

// Whether a picture is a mark too small to be a figure of its own (a
// corner arrow, a star in the margin): it floats at its place too, where
// rows of its own would push the text after it down the page.
bool small_mark(const rect& box);

// Tables side by side that share most of their height and whose row
// bounds stand level, with no line of `lines` nor picture or drawing of
// `others` beside, over or under them in the box they make together, join
// into one table, left to right: written apart, they would stand one under
// the other.
void join_tables_side_by_side(std::vector<table>& tables, const std::vector<text_line>& lines,
                              const std::vector<rect>& others);

}  // namespace reader
