// Lists: bulleted and numbered paragraphs found by their first line's
// label, grouped into lists by runs of neighbouring items, and nested by
// how far each item is indented.
#pragma once

#include <string>
#include <vector>

#include "reader/page_model.h"

namespace reader {

enum class list_kind : uint8_t {
    bullet = 1,
    decimal = 2,
    lower_letter = 3,
    upper_letter = 4,
    lower_roman = 5,
    upper_roman = 6
};

// One paragraph's place in a list.
struct list_item {
    int list = -1;  // the list it belongs to (counting from 0); -1: not in a list
    int level = 0;  // 0 for the outermost items
    list_kind kind = list_kind::bullet;
    size_t label_glyphs = 0;  // glyphs of the first line that make the label (spaces after it included)
    std::u32string label;     // the label as it stands, without the space after it
};

// Points between a bullet sign and its text, at least, where no space
// parts them.
constexpr float kBulletGap = 1.0f;

// Whether `c` is a bullet sign: the usual bullets, squares, arrows and
// ticks, and the symbol fonts' ones, which come through in the private-use
// block. A hyphen, which labels list items too, is not one: a line that
// starts with a dash does not by that start a new paragraph.
bool bullet_sign(char32_t c);

// Whether a line starts with an en dash set as a list's label: its text
// stands clear of it, further than any word space of the line. Running
// text wrapped to a dash at a line's head follows it with a plain space,
// as wide as the line's others however justified; a slide's second level
// sets its dash a label's distance before the text.
bool dash_label(const text_line& l);

// Where the text starts on a line led by an en dash or a hyphen and a
// plain space before a word ("\u2013 Twenty electric"); negative for any
// other line. Such a dash is a label only where the lines around it tell:
// set in deeper under a list's item, as a slide sets its second level
// (see find_lists), it is; at a line's head in running text it is a dash.
float spaced_dash_text_x(const text_line& l);

// The value of a roman number written in one case ("iv", "XII"), 0 when
// its letters are none or misspelt ("iiii", "il"); up to 100.
long roman_value(const std::u32string& s);

// Whether `g` is a label of a word and a number after a space, a note's
// or a step's ("NOTE 2", "Step 10"), short as such labels are.
bool numbered_tag(const std::vector<glyph>& g);

// The label a line starts with, when it is one: a bullet sign set apart
// from the text, or a number, a single letter or a roman number ("iv"; a
// lone "i" too, other lone letters are letters) ending in "." or ")", or
// in brackets ("(a)"), and followed by a space. Section numbers ("1.2")
// are no list labels: one level of a list cannot count them. Answers
// false for anything else.
bool list_label(const text_line& l, list_item& out);

// For each line, where its text starts after the label it starts with
// (list_label) where that label hangs out left of the item's text into
// the white after text on its row (a list's right column beside its left):
// a line near under it starts where its text does (the item's next line),
// or another item's label and text start where its own do. -1 for the
// rest, a heading numbered over text set flush with its number among them
// and items with nothing on their left.
std::vector<float> hanging_text_xs(const std::vector<text_line>& lines);

// The value a numbered label counts (its number, a letter's place in the
// alphabet, a roman number's value); 0 for a bullet.
long label_value(const list_item& item);

// Whether label `next` counts on by one from `prev`, both numbered: of one
// kind, or a lone "i" read as the letter it is after "h" (or a lone "i"
// before "j"), which list_label takes for a roman one.
bool label_follows(const list_item& prev, const list_item& next);

// Each paragraph's place in a list, in the paragraphs' order. Neighbouring
// labelled paragraphs make one list; an item indented further than the one
// it follows opens a deeper level, and returning to an earlier indent goes
// back to its level. A level holds one kind of label: an item of another
// kind opens a list of its own. Plain paragraphs end a list, but a
// numbered item at one of its levels' indents that counts on from it goes
// on with it, unless text set out left of its labels came between; so does
// any item back at its indent after a list of another kind nested in it.
// A line led by a spaced dash (spaced_dash_text_x) set in deeper than the
// list's first level, right under its items, is an item of the list.
std::vector<list_item> find_lists(const std::vector<paragraph>& paragraphs);

// Bullets drawn as shapes (a browser draws a list's discs, circles and
// squares as paths): a small round or square mark just before a line's
// first glyph, at its x-height, becomes that line's bullet sign "\u2022"
// in the mark's colour (a ring or a square too: labels are written in the
// text's own character set, which has no other sign), and leaves `shapes`.
// The line then reads as a list item, as if the sign had been text; left a
// drawing, the mark stayed at its page place however the output set the
// text. A table found from the words alone (no drawn lines) whose first
// column starts at such a line's text widens to the bullet hanging left of
// it (a list set in two columns of a page's column): left outside the
// cell, the item lost its hanging indent there.
void take_drawn_bullets(std::vector<text_line>& lines, std::vector<shape>& shapes,
                        std::vector<table>* tables = nullptr);

// Rows of numbered choices set at tab stops across the page ("1. ...
// 2. ... 3. ..." on one row, "4. ... 5. ..." on the next): the pieces of
// a row that start with labels counting on one by one, left to right,
// with what follows each label up to the next, become one line with a tab
// before each label after the first. Read as pieces, the rows' tab columns
// would make page columns, and each column's items would run together.
void join_choice_rows(std::vector<text_line>& lines);

// A list's label set alone on its row ("\u2022", "2.", "b)"), its item's
// text a tab further right (a word processor sets the label and the text
// as pieces apart), joins the piece that starts its row's text, a space
// between them. Apart, the labels made a column of their own beside the
// items (read as a table, or all before the text where a nested item's
// label stood in the text's column).
void join_lone_labels(std::vector<text_line>& lines);

// A question's marks set apart at the right of its line ("[3 marks]",
// "(2 marks)", "[4]", "[Total: 10 marks]") join the text left of them on
// their row, a tab between. Apart, they made a column of their own that
// reads after what stands under the question (its figure, its options).
void join_margin_marks(std::vector<text_line>& lines);

// Whether text is a marks note: a number of marks in brackets ("[3]",
// "[3 marks]", "(2 marks)", "[Total: 10 marks]") or named as marks
// ("3 marks"). A number alone in parentheses is an equation's.
bool marks_text(const std::u32string& text);

}  // namespace reader
