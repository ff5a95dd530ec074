// Layout analysis of one page: pure functions over lines and drawn
// segments, with no MuPDF in sight, so that each step can be tested on
// small made-up pages.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reader/page_model.h"

namespace reader {

// Splits a line wherever two neighbouring glyphs stand further apart than
// `factor` times the glyph size (columns that the text extractor joined).
std::vector<text_line> split_at_gaps(const text_line& line, float factor = 1.6f);

// Where a line the text extractor gave holds pieces of other rows: the
// indices of the glyphs that start a new piece. Neighbouring glyphs stand
// on different rows where their baselines lie most of an em apart (a
// formula's numerator or a matrix's row beside the row it stands in, a
// sum's limit under it), or where one stands over or under a sum's or an
// integral's sign. `origins` holds each glyph's baseline y.
std::vector<size_t> row_cuts(const std::vector<glyph>& glyphs, const std::vector<float>& origins);

// Signs that carry limits over and under them (a sum's, an integral's).
bool large_operator(char32_t c);

// Signs that set a formula's terms apart ("ax + b = c"): operators and
// relations, which running text and spaced-out headings do not use.
bool formula_sign(char32_t c);

// Marks the glyphs of a line set smaller than its main size and raised
// above (superscript) or lowered below (subscript) its baseline. `origins`
// holds each glyph's baseline y, in the order of line.glyphs.
void mark_shifts(text_line& line, const std::vector<float>& origins);

// Lines that run into one another on one row (a formula's operators,
// marks and smaller letters set apart from its text, text drawn out of
// order) become one line, their glyphs in order across the row, with a
// space where pieces stand apart. Right-to-left and turned lines stay.
// `bars` are the page's thin level rules (page boxes): one drawn between
// a fraction's parts, across both, marks them as its parts. A drop cap
// (one large letter sunk beside its paragraph's first lines) joins the
// first of them, where its word goes on.
void merge_interleaved_pieces(std::vector<text_line>& lines, const std::vector<rect>& bars = {});

// A justified line of a narrow column that the text extractor cut at its
// stretched spaces becomes one line again: the run of close pieces of one
// size on a row whose spaces, between and within the pieces, all stretch
// alike, where a line over or under it (whole, or joined so) ends where it
// does. Right-to-left and turned lines stay.
void join_stretched_rows(std::vector<text_line>& lines);

// Drops the items marked in `gone` (one flag an item: lines, shapes),
// keeping the others' order.
template <class T>
void drop_marked(std::vector<T>& items, const std::vector<char>& gone) {
    size_t k = 0;
    for (size_t i = 0; i < items.size(); i++)
        if (!gone[i]) {
            if (k != i) items[k] = std::move(items[i]);
            k++;
        }
    items.resize(k);
}

// A space followed by a point (or comma, colon, middle dot) of no advance
// that starts where the space ends: the point is drawn in the space's room
// (a figure's decimal point, a leader's dots), so it takes the space's
// place and box. `origins` runs beside `gs` and is kept in step.
void seat_zero_width_marks(std::vector<glyph>& gs, std::vector<float>& origins);

// A space of no advance between two letters of a left-to-right line, the
// letter after it starting where the letters before it end: a soft hyphen
// a browser sets in a word where the line did not break, which a reader
// of the text takes for a space. It goes. `origins` is kept in step.
void drop_unadvanced_spaces(std::vector<glyph>& gs, std::vector<float>& origins);

// Letter spacing: the words of a line whose letters stand apart by one
// steady extra room (a spaced-out heading) give their glyphs that room as
// their spacing, and the spaces between two such words too. Kerning moves
// a pair here and there; a word's typical gap counts, and small ones are
// no spacing. Letters spaced so wide that a space stands between every
// two of them are joined into their words first.
void mark_letter_spacing(text_line& line);

// Whether a character is a currency sign ("$", "€", "£" and the others).
bool is_currency_sign(char32_t c);

// Whether a character is Han, kana or bopomofo, CJK punctuation or a
// fullwidth form.
bool is_cjk(char32_t c);

// The ideograph a CJK radical is drawn as (a font that draws both with one
// glyph maps it back to the radical's code, so the text read the radical
// where the page shows the character); any other character as it is.
char32_t unified_ideograph(char32_t c);

// Whether a character is written right to left (Hebrew, Arabic and the
// scripts after them, and their presentation forms; not the Arabic-Indic
// digits, a number's, which read left to right).
bool is_right_to_left(char32_t c);

// The letters an Arabic presentation form stands for (a lam-alef ligature
// gives two); any other character stands for itself.
std::u32string letters_of(char32_t c);

// A font whose Arabic letters share glyphs with Persian and Urdu ones
// (yeh's initial and medial, heh) may have its glyphs mapped to the
// Persian or Urdu forms. On a page whose text is Arabic (letters only
// Arabic writes, none only Persian or Urdu write) those forms are read as
// the Arabic letters the page shows. Runs before logical_order.
void read_shared_forms_as_arabic(std::vector<text_line>& lines);

// Whether a page's letters are written right to left, most of them.
bool right_to_left_page(const std::vector<text_line>& lines);

// A displayed equation's number: "(3)", "(2.4)", "(7a)".
bool equation_number(const text_line& l);

// Which way a row of pieces reads, the pieces listed left to right and
// each in logical order already, as the row's first letter that takes a
// side says: right to left where the right piece's first such letter is
// right to left, left to right where the left piece's is left to right.
// Where both fit (an address line: Hebrew, then an e-mail address on its
// left) the text around the row (`around`: it reads right to left)
// decides. 1 right to left, -1 left to right, 0 the letters cannot tell
// (no right-to-left letter, neither fits, or both and `around` is not
// right to left): the caller weighs them.
int row_reading_side(const std::vector<const text_line*>& pieces, bool around);

// Right-to-left text of a line in logical order: presentation forms become
// their letters, and a run of right-to-left words that the page lists left
// to right (visual order) is turned round. Runs listed right to left are
// logical already and stay. On a right-to-left page (right_to_left_page)
// a line mostly of Latin letters may be of a right-to-left paragraph too.
// A page shows a right-to-left line's opening bracket with the closing
// one's glyph; a browser maps that glyph to the closing bracket, an office
// suite to the opening one it was drawn for. Brackets mapped to their
// shapes are mirrored, those mapped as written stay: as the line's own
// brackets tell (a pair), else as `page_brackets` says
// (right_to_left_brackets: 1 shapes, -1 as written, 0 unknown, taken for
// shapes).
void logical_order(text_line& line, bool right_to_left_page = false, int page_brackets = 0);

// How the right-to-left lines of a page map their brackets, as most of the
// lines whose brackets tell say: 1 to the glyphs' shapes, -1 to the
// characters as written, 0 none tells.
int right_to_left_brackets(const std::vector<text_line>& lines, bool right_to_left_page);

// A table cell's piece of a line that holds right-to-left letters: a row
// drawn as one line is put in reading order as a whole, so a cell of
// figures or Latin text takes its signs from the row's direction ("%8+"
// for "+8%"). A piece with no right-to-left letter comes back in the
// page's order, left to right; one with a bracket, which the row's order
// may have mirrored, stays.
void cell_in_page_order(text_line& piece);

// Thai text of a line as written: a font's private-use positional forms
// (shifted tone marks and vowels, letters without their descender) become
// their characters, and sara am, drawn as nikhahit and sara aa, is one
// character again after the tone marks.
void thai_letters(text_line& line);

// Indic text of a line drawn in the order its glyphs stand (Devanagari to
// Malayalam): a vowel sign drawn to the left of its consonant comes after
// the consonant or conjunct, and the halves of a vowel drawn on both sides
// are one character. A line whose signs already follow their consonants
// stays.
void indic_letters(text_line& line);

// Underlines and strike-through lines: thin horizontal rules that lie
// just under a line's baseline (or across its middle) and run no further
// than its text. The glyphs they cover are marked and the rules are taken
// out of `shapes`, so they do not come back as drawings. Past the paper's
// right edge at `page_width` (when above 0) a rule under a line that edge
// cut off runs on with the text that was cut. The shapes `held` flags (one
// flag a shape) are no decoration and stay; all that stay keep their order.
void apply_decorations(std::vector<text_line>& lines, std::vector<shape>& shapes, float page_width = 0,
                       const std::vector<char>* held = nullptr);

// Line `next` goes on at the end of `line` after `gap` (a space or a tab),
// which stands over the white between them; the line then ends where
// `next` does.
void append_piece(text_line& line, const text_line& next, glyph gap);

// The same with a tab in the face of `line`'s last glyph, neither raised
// nor decorated as that glyph may be.
void append_at_tab(text_line& line, const text_line& next);

// The white between the words of a line set in a fixed-pitch face (code,
// a usage text) as the spaces it stands for: a gap of three advances is
// three spaces, so the line keeps its columns wherever it is set. Other
// lines stay as they are.
void space_out_fixed_pitch(text_line& line);

// Leaders a page draws as a row of small dots (a dotted border from a name
// to its price or page number): the pieces of text on either side become
// one line, parted by a tab with a dot leader, and the dots leave `shapes`.
// Before tables are sought: a name and its price joined by a leader are
// one entry, not two columns.
void join_drawn_leaders(std::vector<text_line>& lines, std::vector<shape>& shapes);

// Leader dots a page types as lines of their own, or at the end of one,
// join the label just before them and the value just after them on
// their row (a price, a page number set apart from the dots by more than
// a word space): one line. Apart, the white before the values of a list's
// rows lines up down the page, and the column cut would split each row
// there.
void join_typed_leaders(std::vector<text_line>& lines);

// One run of lines read top to bottom: a column of a multi-column zone or
// a whole single-column zone. Items are indices into the input boxes.
struct column_run {
    rect box;
    std::vector<int> items;
};

// Orders boxes (lines and other flow items) into column runs in reading
// order: zones top to bottom; within a zone with gutters, columns left to
// right (right to left where `right_to_left`: a page written so starts at
// its right column); within a column, top to bottom and left to right on
// one row. `fixed` marks the boxes that are lines set in a fixed-pitch
// face (a zone of them alone may be a listing, read row by row), those
// that are displayed equations' numbers (which read with their rows, also
// on rows one under another) and those that are tables (a table counts
// as the rows it is tall, where gutters must last some rows). `text`
// (none, or one per box) gives the height each line's common glyphs take
// (text_height_box): whether two lines share a row is read from those, so
// that a tall sign hanging into the line under it does not draw the two
// into one row.
// The marks `fixed` holds for each box, as bits.
constexpr char kFixedPitchBox = 1;      // a line set in a fixed-pitch face
constexpr char kEquationNumberBox = 2;  // a displayed equation's number alone ("(4.10)")
constexpr char kTableBox = 4;           // a table's box: it holds rows of its own
// Heights in `cuts` part the page across first (the edges of a banner's
// ground across the page): what stands between two of them reads on its
// own, before what stands lower, where no box reaches over the cut.
std::vector<column_run> order_reading(const std::vector<rect>& boxes, float min_gutter = 4.0f,
                                      bool right_to_left = false, const std::vector<char>& fixed = {},
                                      const std::vector<rect>& text = {}, std::vector<float> cuts = {});

// The line's box, no taller than its letters reach over and under its
// baseline: a tall sign (a big bracket round a formula, an integral, a
// math face's glyphs drawn with boxes far taller than their size) hangs
// out of it.
rect text_height_box(const text_line& l);

// Marks the lines that end at a form control (`fields`: the controls'
// boxes): a control's box starts to the line's right, at most a few ems
// past its end, on the line's row.
void mark_field_ends(std::vector<text_line>& lines, const std::vector<rect>& fields);

// Marks each line's text_line::rule_right among `rules`: the nearest
// upright one right of it that runs over and under its row, several of its
// heights long.
void mark_rules_right(std::vector<text_line>& lines, const std::vector<segment>& rules);

// The same for coloured tiles (`tiles`: filled boxes): a line on a tile
// of its own with another line of its row on the next tile (an
// infographic's key figures, each on its block) ends at its tile's right
// edge, so that the row's pieces stand apart at tabs, not at spaces.
void mark_tiles_right(std::vector<text_line>& lines, const std::vector<rect>& tiles);

// Labels along one row, each ending at a form control with the next label
// right after that control ("First name [ ] Last name [ ]"), read as one
// line with a tab before each label after the first, so that the row
// keeps its order and places instead of falling into columns of its own.
// Runs after mark_field_ends.
void join_field_rows(std::vector<text_line>& lines, const std::vector<rect>& fields);

// Labels along one row, each over its own control ("First name" over one
// text field, "Last name" over the next, side by side), read as one line
// with a tab before each label after the first, so that the form's rows
// keep their order rather than reading as columns, the left one first,
// while the controls stand at their places.
void join_labels_over_fields(std::vector<text_line>& lines, const std::vector<rect>& fields);

// Pieces of a row with a drawn check box in the white between them
// ("Sex [ ] Female [ ] Male") read as one line with a tab before each
// piece after a box, so that each label stands where the page has it,
// beside its box, however narrow the white.
void join_across_marks(std::vector<text_line>& lines, const std::vector<rect>& marks);

// Pieces of a row each set on a chip of its own, the chips side by side a
// little apart (a form guide's W, D, L on their coloured grounds, a row of
// tags), read as one line with a word space between them: the white the
// grounds keep round their letters is no gutter between columns. The
// blanks between the chips are no-break spaces for the tables to be found;
// their boxes are returned, for them to be word spaces again after.
std::vector<rect> join_across_chips(std::vector<text_line>& lines, const std::vector<shape>& shapes);

// The white inside a line that a drawn check box or option circle stands in
// (`marks`: their boxes), taken for a word space where the box is no text,
// becomes a tab, so that the word after the box stands where the page has
// it rather than under the box, which keeps its place.
void tab_across_marks(std::vector<text_line>& lines, const std::vector<rect>& marks);

// The white before the mark inside a drawn check box (`boxes`: the boxes
// holding one), a word space to the text before it, becomes a tab: the
// mark stands in its box, which keeps its place. Set at a word space, the
// mark went on from the word before and stood beside its box. A piece
// that opens with such a mark is set at a tab on its row too.
void tab_round_ticks(std::vector<text_line>& lines, const std::vector<rect>& boxes);

// Marks each piece set apart on its row (white an em wide or more after
// the piece before it) that starts where text set apart on two rows near
// it starts (a ticket's values under their labels, set close beside each
// other): the rows share a column there, and a tab, not a space, sets the
// piece after the one before it, so that it stands under its label.
void mark_column_starts(std::vector<text_line>& lines);

// The width of a line's first word, from the line's start to its first space.
float first_word_width(const text_line& l);

// Where line `l` would end with `next`'s first word set after it, a word
// space of `gap` ems of its size (at least `min_size`) between them;
// infinity where no word follows so: `l` ends in a hyphen (a word cut there
// runs on under it) or `next` holds no word.
float end_with_next_word(const text_line& l, const text_line& next, float gap, float min_size);

// Groups the lines of one column run (already in reading order) into
// paragraphs with their alignment, indents and spacing. `column` is the
// column's extent; the space above the first paragraph counts from its top
// edge (y0), so a caller continuing a column below some other item passes
// that item's foot there. In a table cell (`in_cell`) leader dots that
// end a line stay text: a cell's text is what a sheet's cell holds.
// `free_x0` is where the white to the column's left ends (the nearest text
// on its rows, or the page's text edge): lines set flush right that break
// with room there for the next word are the page's own lines. By default
// the column's own left edge. `free_x1` is where the white to its right
// ends, the nearest item on its rows (a block beside): lines of a narrow
// column that end short of it and break with room there for the next word
// and a gutter are the page's own lines too. By default the column's own
// right edge. `body_inset` is how far in from each side of the column the
// page's body stands, where lines at the page's edges (a browser's running
// head and foot) widen the column past it: centred text of several lines
// wrapped to the body's measure, not the column's. `page_x1` is the
// page's right edge, where known (0 where not): a listing's line that
// reaches it was cut there by the page, not wrapped to a measure.
// `slide`: the page is a slide, whose text boxes reach across it, so a
// short line there with room for the next word was ended by hand.
std::vector<paragraph> build_paragraphs(const std::vector<text_line>& lines, const rect& column,
                                        bool in_cell = false,
                                        float free_x0 = std::numeric_limits<float>::infinity(),
                                        float free_x1 = -std::numeric_limits<float>::infinity(),
                                        float body_inset = 0, float page_x1 = 0, bool slide = false);

// The widths of a run of glyphs, to tell text set in a fixed-pitch face
// (a code listing) from text in a proportional one: every glyph of such a
// face is as wide as the next, relative to its size.
struct pitch_census {
    double sum = 0, sum2 = 0;
    size_t n = 0;
    void add(const glyph& g);
    void add(const text_line& l);
    // Enough glyphs (`least`), all of one width but for a small spread.
    bool fixed(size_t least = 1) const;
};

// The characters of a paragraph as one run of text: lines joined by a
// space, or without one where a line ends in a hyphen after a letter: a
// word hyphenated at the line end loses the hyphen (the next line goes on
// in lower case); a compound broken at its own hyphen keeps it. Nor is a
// space put where Chinese or Japanese ends the line or begins the next,
// nor between Thai (Lao, Myanmar, Khmer) on both sides: those scripts
// set words without spaces.
std::vector<glyph> joined_glyphs(const paragraph& p);

// Whether the document's producer hyphenates words to fit with a mark of
// its own, never a hyphen-minus (the browser engines: U+2010, a soft
// hyphen). mark_hyphens tells each of a page's paragraphs so, and marks
// the lines that end in a compound's own hyphen, the compound set whole
// elsewhere on the page.
bool producer_marks_breaks(const std::string& producer);
void mark_hyphens(page_model& page, bool breaks_marked);

// Whether fills `a` and `b` abut side to side along one edge of both: a
// band painted cell by cell.
bool abutting(const rect& a, const rect& b);

// The page's first and last band of lines, where each lies in the page's
// head (foot) zone apart from the body by a blank line's white and stands
// in no drawn box: what may be a running head, which no table built from
// the body's alignment takes in as a row (a manual's "LS(1) ... LS(1)"
// over its tag list, a chapter's name and page number over a definition
// line). Taken out of `lines` and answered; the caller gives them back
// once the tables are found, and the running heads are told later from
// all pages. With `close`, the boxes of the lines of a band that would be
// one but for standing closer to the body (a word processor's header set
// tight over it), which may still turn out a running head.
std::vector<text_line> take_page_heads(std::vector<text_line>& lines, const std::vector<shape>& shapes,
                                       float page_width, float page_height,
                                       std::vector<rect>* close = nullptr);

// Finds paragraphs that repeat unchanged at one place at the top (header)
// or bottom (footer) of at least half the pages (and at least two), apart
// from the body (clear of it by their height, over no drawing), moves one
// copy into doc.header / doc.footer, removes them from the flow of the
// pages that show them and marks those pages (page.header, page.footer).
// Texts that differ from page to page (page numbers) stay where they are,
// save a head whose text names the chapter it stands in (each text a
// heading of the body on or before its pages), which goes to the header
// as that chapter's (doc.header_chapter, page.head_chapter).
// The pages' text boxes then bound their body (flow and notes) only.
void extract_running_heads(document_model& doc);

// Footnotes of a page: paragraphs set smaller than the body at the foot of
// the flow (in the page's lower half), or at the end of a column under a
// short rule (smaller than that column's text), that begin with a mark (a
// number, or * † ‡ § ¶) which stands raised somewhere in the body text.
// Each found note leaves the flow (with the rule over it) and is listed in
// page.notes with its reference mark; a foot paragraph without a mark
// continues the note before it. Notes the paragraph step ran together are
// cut apart where a line begins with a mark as far in as the first.
// Notes stay in the flow when a drawing, a picture or one of `placed` (what
// else stands at its place on the page) reaches from their top into the
// page's foot.
void extract_footnotes(page_model& page, const std::vector<rect>& placed = {});

// A note's text without its mark of `m` characters at its head (and the
// spaces after it); its first line no longer stands out.
paragraph without_mark(const paragraph& p, size_t m);

// Whether two raised marks meet at glyph i of `text`: a number on one side
// and a small roman numeral on the other ("8" then "iv", a footnote's and
// an endnote's marks set one after the other), each a mark of its own.
bool marks_meet_at(const std::vector<glyph>& text, size_t i);

// Endnotes: the numbered paragraphs that end the document (1, 2, 3 ...,
// each perhaps going on in paragraphs of its own and across pages) whose
// numbers stand raised, in that order, in the body text before them and
// are no footnote's marks. Each becomes a note of the page its mark is
// on, marked as an endnote, and leaves the flow. A heading over them
// stays; a lone number among them (a page number) too.
void extract_endnotes(document_model& doc);

// The pen style of the strokes of a rule `width` thick that stand in a row
// along one line, each from `first` to `second`: a dashed line drawn dash
// by dash. Its dashes are short and alike, the gaps between them alike and
// open; the first and last may be cut short. 0 for any other row, cell
// sides drawn one by one among them: theirs are long, their gaps bare joins.
int16_t row_dash(const std::vector<std::pair<float, float>>& dashes, float width);

// Dotted rules a page paints dot by dot (a browser's dotted border: a fill
// for each dot, or one path of small circles; a short stroke for each dot
// or dash): each row or column of
// alike dots, evenly set, becomes one stroke with a dotted pen in their
// place in the painting order, so that it is found as a rule is. A
// column of dots each just before the start of a line of `lines` of its
// own is a list's drawn bullets, left as drawn.
void join_dotted_rules(std::vector<shape>& shapes, const std::vector<text_line>& lines = {});

// Horizontal and vertical rules from drawn shapes: stroked straight
// segments and thin filled rectangles. Collinear pieces are merged.
// With `rings`, a box filled as a ring between two rectangles gives its
// four sides too (they border a table found already; finding tables by
// them would make a grid of every framed card).
std::vector<segment> rules_from_shapes(const std::vector<shape>& shapes, bool rings = false);

// `rules` without the stubs a drawing puts out of a box's side (a chip's
// pins, a block's leads): two or more rules along one another, each with
// one end on the same crossing rule and the other free, crossed by none,
// with no text between them. Set apart by nothing but their ends, they
// would make the box and its pins a grid of empty cells. (A table whose
// outer side goes undrawn holds text between such rules.) The strip each
// run of stubs takes goes into `strips` when given: the drawing's, whose
// labels make no table either.
std::vector<segment> without_stubs(const std::vector<segment>& rules, const std::vector<text_line>& lines,
                                   std::vector<rect>* strips = nullptr);

// Whether a label stands left of `box` on its band (a form's line beside
// the box to fill in): a line of some text whose middle lies within the
// box's height, ending just before the box or a little way off, at least
// `least_share` of the box's height tall.
bool label_beside(const rect& box, const std::vector<text_line>& lines, float least_share = 0);

// `rules` without the sides of small boxes that stand on their own (a
// form's field boxes, a legend set into a frame's top edge): four rules of
// the box's own extent, no taller than a field, with no rule ending inside
// it. Touching a frame or crossed by a rule that runs through, such a box
// would cut the frame into a grid of cells; it stays a drawing.
std::vector<segment> without_field_boxes(const std::vector<segment>& rules);

// `rules` without the runs of four or more rules across, of one extent and
// evenly spaced closer than a row of text, none of whose rows holds text: a
// stave's lines, a drawing's hatching. Crossed by bar lines or stems they
// would make a grid of empty rows, and the text over and under them its cells.
std::vector<segment> without_staves(const std::vector<segment>& rules, const std::vector<text_line>& lines);

// The columns a page's body is set in: from flow item `first` up to (not
// including) `last`, the paragraphs stand side by side in n columns of
// about equal width (2 or 3), with the tables and pictures set in a column
// among them (a sidebar's figures) and what floats; what comes before them (a title block) and
// after them (a form under two columns of instructions) runs across the
// page. n is 1 when the page does not read as columns; a line or two
// across the page under the columns (a page number) goes on in the last
// column. An outer column on a fill of its own that the others stand off
// (a sidebar beside the body's columns) is one of the zone's columns too,
// of its own width: `apart` names it, and the columns keep their own
// widths then.
struct page_columns {
    int n = 1;
    size_t first = 0;
    size_t last = SIZE_MAX;
    float gap = 0;              // the mean space between two columns, points
    std::vector<float> lefts;   // each column's left edge on the page, left to right
    std::vector<float> rights;  // and its right edge
    int apart = -1;             // the sidebar's column, -1 for none
    bool unequal = false;       // columns of other widths, each set at its own
    bool blocks = false;        // a short band of level blocks: each column ends at a break
    // Read from the rightmost column on (a Hebrew newsletter's columns).
    bool right_to_left = false;
    bool holds(size_t k) const { return n > 1 && k >= first && k < last; }
    // Whether column a (counted left to right) is read after column b.
    bool later(int a, int b) const { return right_to_left ? a < b : a > b; }
};
page_columns columns_of(const page_model& page);

// The left edge on the page of the zone's column that holds x (a table or
// a picture set in it stands from there).
float column_left(const page_columns& zone, float x);

// The foot (page y) of the zone's column `column` with the footnotes that
// stand under its text, whose foot is `foot`: the output sets them at the
// foot of that column, so they take its room there.
float column_notes_foot(const page_model& page, const page_columns& zone, int column, float foot);

// Every column zone of the page, top to bottom: a page may run across,
// then in columns, across again (a figure, a heading over the page) and in
// columns once more. Each zone is found as columns_of finds the first;
// columns_of gives the first zone. Zones never share a flow item. The
// paragraphs `floating` lists (text a figure holds, kept in the flow where
// no box sets it apart) float like their figures under the columns: what
// stands under the columns may open beside them.
std::vector<page_columns> column_zones(const page_model& page, const std::vector<int>& floating = {});

// Notes in the page's margin beside its body (a remark set in the outer
// margin): runs of paragraphs of their own, narrow, standing wholly left
// or right of a run of running text (several lines) that spans most of the
// page's text, within its height, with nothing else in their strip. Their indices into
// the page's paragraphs: they stand at their places beside the body
// rather than in its flow.
std::vector<int> margin_notes(const page_model& page);

// Moves the page's margin `notes` (margin_notes) down its flow past the
// body's text that stands wholly over them, in the body's column run:
// where the notes keep to the flow (an output without text boxes), a note
// the reading order takes before the body beside it (a caption in the
// left margin) reads where its height falls. Set first, it stood at its
// height with all of the body under it, and the page ran over. Notes one
// just under the other move together, each group to its own height; a
// note that goes on from the text over it in its strip (a sidebar's list
// reaching down beside the body) stays with it. False when no note moves.
bool notes_at_height(page_model& page, const std::vector<int>& notes);

// The body beside margin notes, with no other column beside it, is set
// across the page again (between its own edges): the notes leave its flow.
void settle_margin_notes(page_model& page);

// A column's heading that stands higher than the columns left of it (a
// column's head at the page's top beside a figure a line lower) reads
// first in its column, after those columns, not before them.
void lift_column_heads(page_model& page);

// A picture set in a column zone that reaches up beside what stands over
// the zone (a sidebar's head beside a title over the body's columns)
// floats at its place: the output opens the zone's columns under that,
// where its column's flow could not set it.
void float_raised_pictures(page_model& page);

// The zone that holds flow item k, null when k runs across the page.
const page_columns* zone_holding(const std::vector<page_columns>& zones, size_t k);

// The box of a flow item of the page.
rect flow_item_box(const page_model& page, const flow_item& f);

// Where each flow item of a page stands in a flowing document that keeps
// the page's look: the space above it and the line pitch of its lines,
// points. Paragraphs take the source's baseline step as an exact pitch (one
// line: its size times `kSingleLinePitch`); the space above each item puts
// its first baseline where the page has it, counted from the foot of what
// the output set before it (the page's top margin `top` first), so a jump
// back up (text beside text) loses no room and what follows realigns. When
// the whole would not fit between `top` and `bottom` (page y of the body's
// foot), the spaces shrink alike until it does; what the tables may grow
// by in the output first takes the room `lent` that the bottom margin
// lends under the body. Items of a body set in
// columns (`columns.holds`) keep the space the paragraph step gave them;
// what follows the columns counts from their foot. Drawings and pictures
// behind text float: they take no room. A paragraph followed by a table or
// a picture holds the gap between them as its space after (the table or
// picture then has none before it); the page's last paragraph holds the
// room left down to the body's foot, in whole points.
// The box of the figure that stands just over `box`, its foot within a few
// of `pitch` over it, or null: a drawing at least two lines high (a rule,
// however long, is thinner), or a photo that floats, under its caption.
// It floats in the output and takes no room there, so the text under it
// must stand clear of it by its space.
const rect* figure_over(const page_model& page, const rect& box, float pitch);
// Whether the flowing text runs beside table `t` (a boxed panel at the
// side of a story's last lines): lines of the flow on its rows, clear of
// it across, or another table of the flow on its rows. It floats at its
// place in the output and takes no room in the flow: set in it, it parted
// those lines and stood under them.
bool table_beside_text(const page_model& page, const table& t);
// Text under such a table, in its column and close under its foot, with
// text beside it, goes on in the table as a row across it.
void join_under_side_tables(page_model& page);

struct placement {
    float space_before = 0;
    float space_after = 0;
    float line_pitch = 0;  // 0: the item has no lines (tables, pictures)
    float rise = 0;        // a drawing: how much higher than on the page the output sets it
    // A rule across a column's measure over or under a paragraph there (a
    // pull quote's, a heading's) is that paragraph's border: drawn at its
    // page place it would stay put while the column's text, wrapped in
    // the output's fonts, moves. Its drawing then is not set (`border`).
    struct edge {
        int width = 0;    // whole points; 0: none
        int spacing = 0;  // points between it and the text
        uint32_t rgb = 0;
    };
    edge rule_over, rule_under;
    // How far in from its zone column's sides those rules end: the
    // paragraph's lines, set within them on the page, keep that measure.
    float inset_left = 0, inset_right = 0;
    bool border = false;
};
constexpr float kSingleLinePitch = 1.17f;
// The pitch the output sets for a placed one: the writers hold line
// spacing in steps of a quarter point.
constexpr float kPitchStep = 0.25f;
inline float set_pitch(float pitch) { return std::round(pitch / kPitchStep) * kPitchStep; }
// The bound between two rows of a table whose text overlaps (at baselines
// `upper` and `lower`, of those sizes): the top of the lower row's line box
// as the output sets it, so that each row is as tall as the step from its
// baseline to the next and its text keeps its line (cut halfway, the lower
// row's text would start under its place and sit low). Rows whose line
// boxes would overlap (set closer than their sizes) are cut halfway.
float row_cut(float upper, float upper_size, float lower, float lower_size);
// The line of a point a table's anchor paragraph takes in the output, over
// the table and again under it.
constexpr float kTableAnchorLine = 1.0f;
// The room the output leaves past a left-aligned paragraph's longest line,
// in its glyph size: its lines break where the page broke them.
constexpr float kLineEndRoom = 0.5f;
// Whether a picture in the flow stands beside the row of pictures set just
// before it (a dashboard's charts), on their line: right of them, sharing
// most of the lower one's height.
bool beside_picture_row(const rect& row, const rect& next);
std::vector<placement> place_flow(const page_model& page, const page_columns& columns, float top,
                                  float bottom, float lent = 0);
// The same for a page of several column zones: what follows a zone counts
// from its foot, even where the next zone follows it at once.
std::vector<placement> place_flow(const page_model& page, const std::vector<page_columns>& zones, float top,
                                  float bottom, float lent = 0);

// The places of a table cell's paragraphs: each first line as far under
// the cell's top (page y `top`) as on the page, its lines at the page's
// pitch, spaces in whole points. A cell that spans rows holds its text
// where the page set it, not bunched at its head.
std::vector<placement> place_cell(const std::vector<paragraph>& paragraphs, float top);

// The paragraphs of a page that are a tall mark beside lines of text (a
// brace or a bracket drawn as one glyph as tall as the lines it gathers):
// one line of at most two glyphs, beside two lines or more of other
// paragraphs, and taller than two of them. In the flow such a mark would
// take its whole height as a line of its own; it stands at its place.
std::vector<int> tall_marks(const page_model& page);

// The paragraphs of a page's flow standing under its footnotes (a page
// number that is no running footer), the body all over the notes; none
// where the body runs on beside them. The output sets the notes at the
// foot of the body, under everything in it.
std::vector<int> under_notes(const page_model& page);

// The page's line numbers down its margin (a pleading's 1 to 28 beside
// its lines, a draft numbered every fifth line): numbers alone on their
// rows, aligned at their right edge, counting up by one step down the
// page, at least five, in a strip no other line reaches into, with a row
// of their own left blank or no row of text beside them unnumbered (a
// list's numbers have wrapped lines between them). Taken out of `lines`
// and returned top to bottom: left in, each would run into its row's text.
std::vector<text_line> take_line_numbers(std::vector<text_line>& lines);

// The line numbers taken from the page's lines, as paragraphs of their
// own at the head of its flow, marked to stand at their place beside the
// text rather than in its flow.
void add_line_numbers(page_model& page, std::vector<text_line> numbers);

// Lines turned a quarter or half turn, each a paragraph of its own in the
// flow, joined into the paragraphs they wrap in: a line at least ten of
// its sizes long goes on in the line that follows it in the turned text's
// own frame at a single line's pitch, in the same size, starting where it
// starts (or further out, under a first line set in). The joined
// paragraph keeps the first line's place in the flow and holds its lines
// in reading order; lines of labels and of a note's paragraph stay alone.
// On a page whose paragraphs are all turned one way, in one column, they
// then follow in the flow in the order the turned text reads.
void join_turned_lines(page_model& page);

// The factor that brings every page's longer side down to `largest`
// points (1 when all fit), and the document scaled by it as a whole:
// positions, sizes of glyphs, pitches, paths and pen widths alike, so the
// page keeps its look at the smaller size.
float fitting_scale(const document_model& doc, float largest);
void scale_document(document_model& doc, float factor);

// Ruled tables from rules: grids of at least two cells whose boundaries
// are drawn. Cells carry row/column spans; paragraphs are left empty.
std::vector<table> tables_from_rules(const std::vector<segment>& rules);

// The cell over rows [r0, r1) and columns [c0, c1) of a grid whose column
// and row edges are `xs` and `ys`.
table_cell grid_cell(size_t r0, size_t c0, size_t r1, size_t c1, const std::vector<float>& xs,
                     const std::vector<float>& ys);

// Whether `s` is an arrow's line: one straight stroked line with an
// arrowhead of `shapes` (a small filled shape with slanted sides) at one
// of its ends.
bool arrow_line(const shape& s, const std::vector<shape>& shapes);

// `shapes` without the arrows among them: open stroked paths, straight or
// bent, with an arrowhead of `shapes` at one end; `arrows` takes them. A
// connector of a diagram drawn across the lanes or boxes round it is no
// rule of theirs: as one it would cut their cells apart and leave the
// drawing without its line.
std::vector<shape> without_arrows(const std::vector<shape>& shapes, std::vector<shape>* arrows = nullptr);

// Whether the text of table `t`, found by its alignment alone (no borders), stands in a
// diagram's boxes: each line in a box drawn of its own (square or rounded,
// the innermost), the boxes apart, and each box joined to another by the
// connectors between them, chains of open strokes and thin bars that meet
// (an organisation chart's elbow lines). Its rows are the chart's levels,
// no table's; its labels keep their places over the drawing.
bool text_in_joined_boxes(const table& t, const std::vector<shape>& shapes,
                          const std::vector<text_line>& lines);

// Whether a rule of grid `t` ends on one of `arrows` (the pieces of
// arrows' paths): a plot's guide lines run out to its axes, a figure's
// grid stands on them; a table's rules end on its own.
bool rules_end_on_arrows(const table& t, const std::vector<segment>& arrows);

// Whether an arrow of `shapes` runs into or out of box `b`: its line ends
// on one of the box's sides from outside. A cell of a table has no
// arrows going off it; a box of a diagram has.
bool arrow_meets(const rect& b, const std::vector<shape>& shapes);

// Whether the frame of the ruled grid `t` is a diagram's box: a slanted or
// curved line of `shapes` (an edge, an arrowhead's side) ends on its
// frame from outside it. A table's frame has no lines running into it; a
// class or record box of a diagram is ruled into parts as a table is.
bool linked_box(const table& t, const std::vector<shape>& shapes);

// Whether a ruled grid is a drawing's boxes and the lines between them
// rather than a table: each cell with text is a box ruled on all four sides
// standing apart from the others, each other cell is empty and open to the
// outside, and a rule ends on slanted or curved ink of `shapes` (an
// arrowhead, a diagonal line going on, a rounded box). A line or arrow out
// of a box's side would make the box and the white beside the line cells.
bool boxes_with_connectors(const table& t, const std::vector<shape>& shapes,
                           const std::vector<text_line>& lines);

// Whether `s` is a rectangle's outline: every point of its path on its
// bounding box's edges, in few steps and no curves.
bool frame_outline(const shape& s);

// Whether a ruled grid is a diagram's boxes joined by lines: every line of
// its text stands in one of two or more boxes, each drawn as a rectangle
// of its own apart from the others, and each box is joined to another by
// a line or an open path running from the one into the other (a network's
// links, an organisation chart's elbows), drawn over or under the boxes.
bool boxes_joined_by_lines(const table& t, const std::vector<shape>& shapes,
                           const std::vector<text_line>& lines);

// Cells whose text is clearly taller than their row and reaches well into
// the empty cells of their column over or under them take those cells,
// the farthest reach first: two columns that set their lines
// each on its own pitch (a ticket's main part beside its stub, a boarding
// pass's fields beside its tear-off) part into rows at the baselines of
// both, each row thinner than the line it holds, and such rows grow to
// their lines, the table past the frame drawn round it. Not across a rule
// the page draws between the two.
void span_lines_over_rows(table& t, const std::vector<text_line>& lines);

// A row of column heads set right over a ruled grid on a band of colour
// of its own (one of `shapes`, which bounds the row) or each on a shaded
// paragraph within its cell's padding, unruled, one head inside each
// column, is the grid's first row. Heads on grounds of one colour that
// tile rows of their own over the grid, their sides on its column bounds,
// are its first rows, each ground a cell spanning as drawn. Not where the
// heads stand in one of `others`.
void take_head_row_over_grid(const std::vector<text_line>& lines, const std::vector<shape>& shapes, table& t,
                             const std::vector<table>& others);

// Rows ruled at their feet leave their first row over the top rule of `t`
// (a table drawn with rules across only): a group's heading on a band of
// colour as wide as the rows (a price list's section over its items) is
// that row, one cell across, and the column heads over it are the row
// over that. Not where the band stands in one of `others`.
void take_band_row_over_rules(const std::vector<text_line>& lines, const std::vector<shape>& shapes, table& t,
                              const std::vector<table>& others);

// Tables of coloured cells parted by narrow white gaps and no rules: plain
// filled rectangles that line up in rows and columns, most holding text,
// are added to `tables` as a grid (a shading inside a cell's fill is that
// cell's). Tables found in parts of such a grid give way to it. Tiles side
// by side a wider white gap apart, each holding two rows of text or more
// (a report's key figures over their captions), are added as a table of
// one row, a cell for each tile and each gap. The fills may round their
// corners.
void add_tables_from_fills(const std::vector<shape>& shapes, const std::vector<text_line>& lines,
                           std::vector<table>& tables);

// Whether the dot leaders that cross a table's column bounds (`crossed`,
// one flag per bound, left to right) make a price list of it: they cross
// every bound, or the bounds they leave alone part it into two columns or
// more that each hold a bound they cross (item, leader, price side by
// side, a gutter between). Its lines read whole, in their own column.
bool leaders_in_every_column(const std::vector<bool>& crossed);

// Whether the dot leaders of a table's rows (`leaders`: each row that has
// any, its leaders' spans from first to last dot, or on to a value just
// after them) make a price list of it
// (leaders_in_every_column) across the column bounds `seps`: a bound counts
// as crossed where two rows or more, and half the rows with a leader at
// least, run a leader across it.
bool leaders_make_price_list(const std::vector<float>& seps,
                             const std::vector<std::vector<std::pair<float, float>>>& leaders);

// The feet of the grounds under rows of column heads, as wide as a rule
// drawn under them (a web page's table head on its colour over rows ruled
// at their feet only): each parts the heads from the first row as a rule
// would, and stands where none of `rules` is drawn already.
std::vector<segment> head_ground_feet(const std::vector<shape>& shapes, const std::vector<text_line>& lines,
                                      const std::vector<segment>& rules);

// Tables drawn with horizontal rules only (a rule above, one below and
// perhaps some between): rules of one width stacked over a region whose
// text falls into at least two columns and two rows. Columns come from the
// gaps that run through the text from top to bottom, rows from the
// baselines; drawn check boxes and option circles (`marks`) fill cells as
// words do. Regions inside `taken` (tables found already) are skipped.
std::vector<table> tables_from_hrules(const std::vector<segment>& rules, const std::vector<text_line>& lines,
                                      const std::vector<table>& taken, float page_height,
                                      const std::vector<rect>& marks = {});

// Whether columns of short entries, each column's top to bottom, read on
// in alphabetical order from the foot of one column to the head of the
// next, as an index's columns do (its letters heading the groups among
// them): case, and the marks before an entry's first word, count for
// nothing; a few entries out of order are allowed, but an index names
// each entry once (a grid repeating one text is none). A table's columns hold
// different things side by side, which never sort on from one into the
// next. Columns without entries count for nothing; two are needed.
bool index_order(const std::vector<std::vector<std::u32string>>& columns);

// Tables without rules: runs of at least three rows whose words stand in
// two columns or more kept apart by white strips that run through every
// row. Rows are the baselines; a word or a title line over a column gap
// makes a spanning cell. Running text in columns, lists, contents pages
// and code listings are no tables. Answers `found` (the drawn tables) with
// the new tables after them; a drawn table whose rules part no columns
// takes the columns its text is aligned in (with the aligned rows right
// under it, when its rules only frame the heading), and a drawn column
// whose text stands in columns of its own is split along them. A row
// label that wraps and the lines of a heading over the figures stay one
// cell. Text turned a quarter
// turn is read in its own frame: where it holds a table, all text turned
// that way is set in `lines` as lines running left to right from the top
// left corner of the turned text (narrowed to `page_width` where it is
// longer), and the table's rows and columns follow. Text in a fixed-pitch
// face keeps its lines unless `rules` (the page's) are drawn inside it.
// Lines standing in one of `charts` (a chart's frame, holding its axes'
// labels and its legend) are sought no table in. `boxes` are the page's
// outlined and filled panels: rows under a row of them are no row of the
// table their text makes.
std::vector<table> tables_from_alignment(std::vector<text_line>& lines, std::vector<table> found,
                                         float page_width, const std::vector<segment>& rules = {},
                                         const std::vector<rect>& charts = {},
                                         const std::vector<rect>& boxes = {});

// Rules drawn over the found tables that no border stands for: a rule
// along a cell side that has none becomes that side's border (a table
// ruled only in part keeps the parts it has). `boxes` are the outlined
// rectangles among the page's shapes: a box stays a drawing unless all its
// sides are borders, so its top or bottom alone is no rule across a table
// ruled nowhere else.
void take_rules_along_cells(std::vector<table>& tables, const std::vector<segment>& rules,
                            const std::vector<rect>& boxes = {});

// Whether a thin shape over `t` (its box `line`) is one of t's borders: a
// rule that runs along no cell side stays a drawing.
bool border_of(const table& t, const rect& line);

// The figures of a column set flush right (their left edges differ) are
// aligned right, without a left indent, so that a writer's wider font does
// not wrap them. One-line entries of a column that start at one edge and
// share no axis are aligned left at that edge.
void align_cell_paragraphs(table& t);

// A one-line entry of a cell whose first white, wider than its word
// spaces, comes before text that starts where text in another cell of its
// column starts (a manual's name beside its description, in a row of its
// own) takes a tab there instead.
void tab_to_column_text(table& t);

// A one-line label in a cell that starts just right of a small box drawn
// beside it (a check box, one of `boxes`) is aligned left where it
// stands: its place follows the box, though it may stand near the cell's
// middle or its right edge.
void left_beside_boxes(table& t, const std::vector<rect>& boxes);

// Splits the rows of a ruled table whose body rows are not ruled: a grid
// row whose text stands on baselines shared by two columns or more is cut
// between those baselines. Rows with cells spanning rows stay whole. A
// line of text that runs on over a cell's side where no rule stands in its
// row joins the cells it crosses into one in that row (the neighbour's
// other rows, and the line's cell's rows apart from its text, stay cells
// of their own). A row left unruled inside, one cell across columns that
// other rows rule apart, keeps those columns where its text stands in them
// clear of the rules' places. Answers whether the table changed.
bool split_unruled_rows(table& t, const std::vector<text_line>& lines);

// Whether the middle of `box` stands in a cell of t that t's rules draw
// round on all four sides.
bool in_drawn_cell(const table& t, const rect& box);

// Rows as the page draws them: where rules, cell borders or row grounds
// run across a table found from its text, each band between two of them
// (of one extent, holding its text whole, three bands at least) is one
// row, whatever the line counts of its cells; the text's own row cuts
// inside a band go. Only tables whose cells span no rows are regridded.
// Answers whether the table changed (and marks it `drawn_rows`).
bool rows_from_drawing(table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines);

// Each cell's placement in its row from where its paragraphs stand: a
// cell whose text has more room above and below it than the row's fullest
// cell is marked centred when that room is shared evenly, at the foot when
// its text sits at the row's foot. Cells whose text fills the row stay at
// the top.
void place_cells_in_rows(table& t);

// A table without rules, or ruled across only, whose cells the page paints
// (a header band, striped rows) takes its column and row bounds from the
// grounds' sides where they stand in the white between its text, and a
// ground over several of its places with the text of one cell at most
// makes them one cell. Answers whether the table changed (and marks it `drawn_rows`).
bool fit_to_fills(table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines);

// Plain coloured rectangles under a table's cells become the cells'
// backgrounds; a rectangle its cells cover whole leaves `shapes`.
void take_cell_fills(std::vector<shape>& shapes, std::vector<table>& tables);

// A solid opaque white stroke painted over a fill's side (a border in the
// page's ground drawn round a tile, over its edge) hides the strip of the
// fill under it: the fill's side moves to the stroke's middle, under the
// stroke. What shows stays the same, and no sliver of the fill shows past
// the stroke as a thin rule where a program blends the two edges.
void trim_fills_under_strokes(std::vector<shape>& shapes);

// The parts of a stroke's straight lines that an opaque box painted later
// covers from side to side (a caption's ground over a drawing's outline)
// do not show: `shapes` with each such stroke keeping only the parts that
// do, as a clip would have cut it (`cut`); empty when none is hidden. A
// hidden outline would else rule the box over it into cells.
std::vector<shape> strokes_shown(const std::vector<shape>& shapes);

// Plain coloured rectangles behind a run of one line's text give the run
// their colour as its background (a highlight), and are marked `highlight`.
// Those hardly wider than their words are marked `tag` too.
void mark_highlights(std::vector<text_line>& lines, std::vector<shape>& shapes);

// A dark bar a line high holding one line of light letters much narrower
// than itself (a heading on its band) becomes a table of one cell shaded in
// its colour, so that it moves with its heading in the flow rather than
// staying at its place on the page. It leaves `shapes`.
void bar_cells(const std::vector<text_line>& lines, std::vector<shape>& shapes, std::vector<table>& tables);

// The dark bars bar_cells makes a table of one cell whose heading is one
// phrase (a section's heading on its band): no table found by the text's
// alignment runs on across one, parting the rows over it from those under.
std::vector<rect> heading_bars(const std::vector<shape>& shapes, const std::vector<text_line>& lines);

// Keeps `tag` only on the highlights that stand alone on their line in
// their drawing, inside the frames and grounds round them.
void settle_tags(std::vector<drawing>& drawings);

// Joins the drawings that are pieces of one figure: a line (a grid line, an
// axis) as wide as a figure and over or under it (or as tall and beside
// it), no further apart than the figure is deep, with no text but short
// labels between them (`lines`) and nothing else there (`others`:
// pictures, tables), and a drawing lying in one of those (a table's cell
// grounds) joins only drawings in it too; a frame round running text is
// no figure. The bars of
// a chart drawn without an axis (four at least, of one thickness, on one
// foot at one pitch, not all of one length) join one another first.
void join_figure_pieces(std::vector<drawing>& drawings, const std::vector<text_line>& lines,
                        const std::vector<rect>& others);

// The boxes the reading order takes for `lines`: their own, but for rows
// of short labels under one of the drawn `figures` (a chart's axis labels,
// its legend, one row close under another), where the first piece of each
// row reaches to its last, so that no white between two labels parts the
// rows into columns; and for short labels beside a figure (its legend, its
// value axis), which reach to it; labels inside one of `holders` (the
// page's drawings and pictures) are that one's, and keep their boxes, but
// in one of `charts` (drawings of many parts) that holds many short lines
// and few long ones, where each reaches to the chart's left edge.
std::vector<rect> reading_boxes(const std::vector<text_line>& lines, const std::vector<rect>& figures,
                                const std::vector<rect>& holders = {}, const std::vector<rect>& charts = {});

// Per line of `lines`, whether it is running text set beside one of the
// drawn `figures` (a slide's note in a narrow column right of its chart):
// lines right of a figure, near it, within its height and outside all
// `holders`, stacked at one left edge with no more than an em of white
// between, one of the stack opening with a small letter, going on from
// the line above (a legend's entries each open their own).
std::vector<char> running_beside(const std::vector<text_line>& lines, const std::vector<rect>& figures,
                                 const std::vector<rect>& holders);

// A path that is its own bounding rectangle, however thin.
bool box_path(const shape& s);

// A path that is its own bounding rectangle or that rectangle with rounded
// corners (a card's or a poster section's outline).
bool frame_path(const shape& s);

// A plain opaque coloured fill whose path is its own bounding rectangle.
bool plain_rectangle(const shape& s);

// A plain opaque coloured fill shaped as its bounding rectangle or as that
// rectangle with rounded corners (a card's ground): what may colour a
// table's cell.
bool panel_fill(const shape& s);

// A rectangle drawn as its outline alone, a thin stroke round it or an
// even-odd fill of the ring a pen's width inside it (a cell a web page
// draws apart from its neighbours); `pen` takes its width and colour.
bool cell_outline(const shape& s, segment* pen = nullptr);

// A fill that may stand behind a run as its background: a plain opaque
// one, in any colour but white (a pale grey too), shaped as its bounding
// rectangle or as that rectangle with slightly rounded corners.
bool highlight_shape(const shape& s);

// Whether the grid `t` is a bar chart's: among the filled rectangles of
// `shapes` inside it, several stand on one base line (an axis) and end at
// as many places (their values), where a table's fills in one column or
// row end together. A fill behind the words of one line of `lines`, about
// as wide as they are, is their ground, no bar.
bool bar_chart(const table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines = {});

// Whether the grid `t` is a line chart's: a stroked line of several
// slanted steps (a series' values joined up) runs inside it over most of
// its width or height, across its columns or rows. A table draws no such
// line over its cells; a diagonal in a head cell is one step.
bool line_chart(const table& t, const std::vector<shape>& shapes);

// The size of a line's tallest glyph.
float tallest_size(const text_line& l);

// The room the rules over and under cell `c` take out of its row in the
// output: a ruled row keeps room for its rules, a heavy rule over it as
// wide as it is.
float rules_room(const table_cell& c, const table& t);

// The drawn rule of `t` along one side of a cell: horizontal at y = pos
// from x = a to b, or vertical at x = pos from y = a to b. Answers the rule
// that covers most of the side when the rules there cover at least half
// of it, else null.
const segment* rule_along(const table& t, bool horizontal, float pos, float a, float b);

// A row bound set midway in the white between two rows moves onto the
// rule in that white (the double lines under a total, the rule under a
// heading set nearer the heading than the rows under it), through white
// only: the cells' sides meet a rule a few points off them no longer, and
// the rule drew single or not at all.
void bounds_onto_rules(table& t, const std::vector<const text_line*>& lines);

// Cuts a line into the pieces that fall into each cell of `t` (by glyph
// centre; a word stays whole in the cell it starts in unless a rule stands
// between its letters). Answers, per cell index, the pieces; glyphs
// outside every cell are dropped.
void distribute_line(const text_line& line, const table& t, std::vector<std::vector<text_line>>& per_cell);

// The family name an office program knows for a PDF font name: the style
// after the hyphen and the "MT"/"PS" tails dropped, well-known run-together
// names spaced ("TimesNewRomanPS-BoldMT" gives "Times New Roman"). Bold and
// italic travel in the run's face, so nothing is lost.
std::string font_family_name(const std::string& pdf_name);

struct font_flags {
    bool mono = false, serif = false;
    // The font sets mostly Latin, Greek or Cyrillic text (what the office
    // families stood in for others draw); false for Bengali, Thai and the
    // like, whose faces keep their own name for the office program's
    // fallback to find a face of that script.
    bool european = true;
};

// The family a user's office program has for a PDF font: an office family
// as it is; a font of another script by its own family name; a face with an office twin of the same design
// and widths as that twin (Nimbus Roman, CMR10 and Times as Times New Roman; Helvetica clones as Arial;
// typewriter faces as Courier New); a family `installed` says the system has as it is; anything else by the
// words of its name
// ("Mono", "Sans", "Serif"...) or else its flags as Courier New (fixed
// pitch), Times New Roman (serif) or Arial.
// `face_family` names the system's family of a face by the PDF's name for
// it (its PostScript name, or its family's words run together), "" when the
// system has no such face: a family met in no list, kept, then keeps the
// name the office program knows it by.
std::string office_font_family(const std::string& pdf_name, const font_flags& flags,
                               const std::function<bool(const std::string&)>& installed,
                               const std::function<std::string(const std::string&)>& face_family = {});

// Is the PDF's font a typewriter face by its name (one the office families
// have Courier New for), whatever its flags say?
bool typewriter_face(const std::string& pdf_name);

// Is this a family whose 8-bit text the word-processing formats take as
// the face's own codes (Symbol, Wingdings and their like)?
bool symbol_family(const std::string& family);

// Does the system have this font family (fontconfig's best match for the
// name is that family)? Answers are remembered; thread-safe.
bool system_has_font_family(const std::string& family);

// The system's family of the face a PDF names ("DejaVuMathTeXGyre-Regular"
// is "DejaVu Math TeX Gyre"): the family of the installed face of that
// PostScript name, or of the installed family whose words run together are
// the name's family; "" when none. Thread-safe.
std::string system_face_family(const std::string& pdf_name);

// A font name's letters and digits in lower case: names that differ only
// in case, spaces or marks ("DejaVu Sans", "DejaVuSans") squeeze alike.
std::string squeezed(const std::string& s);

// The family of the face fontconfig sets for `family` when the text holds
// `chars`, when that face has them all; "" when no face has them.
// Answers are remembered; thread-safe.
std::string system_family_for(const std::string& family, const std::u32string& chars);

// The advance widths, in ems, that the face fontconfig sets for `family`
// (bold, italic) gives each of `chars`, or for a character that face lacks
// the face the system falls back on for it: 0 where none has a glyph;
// empty when the system has no face at all.
std::vector<float> system_advances(const std::string& family, bool bold, bool italic,
                                   const std::u32string& chars);

// The height of a line of single spacing, in ems, that the face
// fontconfig sets for `family` (bold, italic) gives its text; 0 when the
// system has no readable face. Answers are remembered; thread-safe.
float system_line_height(const std::string& family, bool bold, bool italic);

// How much each font of the document must be narrowed or widened so that
// its text, set in the family it is delivered as (`families`, one per
// font), takes the width it takes on the page: the steps from glyph to
// glyph on the page (word spaces too; in a justified paragraph, each at
// the narrowest of its paragraph) against the widths `advances` gives for the same characters in that
// family. Horizontal scales in percent times 100, as the run records hold
// them, rounded down so that a line never comes out wider: 0 (none) where
// the widths agree within 1.5 percent or too little text tells nothing;
// from 70 to 125 percent. A font of another script (`european` false) is
// narrowed only, never widened.
using advances_fn = std::function<std::vector<float>(const std::string& family, bool bold, bool italic,
                                                     const std::u32string& chars)>;
std::vector<uint16_t> font_scalings(const document_model& doc, const std::vector<std::string>& families,
                                    const std::vector<bool>& european, const advances_fn& advances);

// What a font's letter pairs tell of pair kerning: the room the page leaves
// between two letters of a word beyond the first's advance (and the word's
// letter spacing), in ems, per pair of characters: its sum, its sum of
// squares, how often it stands.
struct kerning_tally {
    std::map<std::pair<char32_t, char32_t>, std::array<double, 3>> pairs;
};
using font_kerning_tallies = std::vector<kerning_tally>;

// The same from the page widths gathered beforehand (per font, per
// character: the sum of its steps in ems and how often it stands), which
// a reading that lets pages go gathers page by page: every page's
// paragraphs, table cells and notes in page order, then the running heads.
using font_width_sums = std::vector<std::map<char32_t, std::pair<double, size_t>>>;
void measure_widths(const std::vector<paragraph>& paragraphs, font_width_sums& sums);
std::vector<uint16_t> font_scalings(const font_width_sums& sums, const std::vector<font_info>& fonts,
                                    const std::vector<std::string>& families,
                                    const std::vector<bool>& european, const advances_fn& advances,
                                    // Fonts whose pairs the output kerns as the page did (kerned_fonts):
                                    // their widths are measured less their kerns.
                                    const std::vector<bool>& kerned = {},
                                    const font_kerning_tallies& kerning = {});

void tally_kerning(const std::vector<paragraph>& paragraphs, font_kerning_tallies& tallies);
// Whether each font's text is set with pair kerning: most of its pairs
// stand at their advances and some pairs, each wherever it stands, closer
// (or farther): a page's letters set each at its own rounded place differ
// from their advances at random, not pair by pair. A font with too few
// pairs to tell follows the document's other fonts.
std::vector<bool> kerned_fonts(const font_kerning_tallies& tallies, size_t fonts);

// How many lines the output sets a paragraph's glyphs in (`widths`: each
// glyph's advance in points), breaking after spaces, after hyphens
// inside words and before a Thai syllable (Thai sets no spaces between
// words), each line as far along as it holds: the first line
// `first` points wide, the others `rest`, less the little more room the
// output's own rounding takes. Spaces at a line's end take no room.
size_t wrapped_lines(const std::vector<glyph>& glyphs, const std::vector<float>& widths, float first,
                     float rest);

// The factor a paragraph's text is narrowed by so that the output sets it
// in no more than `lines` lines (the source's): 1 where it fits as it is;
// else the largest whole percent down to `narrowest` that fits, or where
// none does, the largest that takes the fewest lines. `lines_at` tells
// the lines the output takes at a factor.
float fitting_factor(size_t lines, float narrowest, const std::function<size_t(float)>& lines_at);

// The horizontal scaling of a run, as the run records hold it (percent
// times 100, 0 for none): its font's fit (`font_scaling`, from
// font_scalings) times its glyphs' own scaling on the page (1 as designed),
// rounded down, from 1 to 600 percent.
uint16_t run_scaling(uint16_t font_scaling, float glyph_scale);

}  // namespace reader
