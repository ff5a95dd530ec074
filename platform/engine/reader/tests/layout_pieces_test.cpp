// Pieces of one row that run into one another become one line.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixtures.h"
#include "reader/layout.h"

using namespace reader;
using namespace reader::testing;

namespace {

// A piece of `text` whose glyphs stand at the given x places.
text_line piece_at(const std::u32string& text, const std::vector<float>& xs, float baseline, float size) {
    text_line l = make_line(text, xs.front(), baseline, size);
    for (size_t i = 0; i < l.glyphs.size(); i++) {
        float w = l.glyphs[i].box.width();
        l.glyphs[i].box.x0 = xs[i];
        l.glyphs[i].box.x1 = xs[i] + w;
    }
    l.box.x0 = xs.front();
    l.box.x1 = l.glyphs.back().box.x1;
    return l;
}

// `l` with boxes as tall as the font's, as extractors give them: a
// fraction's parts then share the height of the row beside them.
text_line tall(text_line l) {
    for (glyph& g : l.glyphs) {
        g.box.y0 = l.baseline - 11;
        g.box.y1 = l.baseline + 4;
    }
    l.box.y0 = l.baseline - 11;
    l.box.y1 = l.baseline + 4;
    return l;
}

std::vector<std::string> texts(const std::vector<text_line>& lines) {
    std::vector<std::string> out;
    for (const text_line& l : lines) out.push_back(ascii(l.text()));
    return out;
}

// A formula inside running text: the operator and the raised mark come as
// lines of their own, inside the text's line; they join it in their places.
TEST(MergeInterleavedPieces, FormulaPiecesJoinTheirRow) {
    text_line text = make_line(U"sum a b end", 0, 100, 10);  // a at 20, b at 30
    text_line plus = piece_at(U"+", {25.5f}, 100, 8);
    text_line mark = piece_at(U"^", {20.5f}, 96, 6);  // over the a
    std::vector<text_line> lines = {text, plus, mark};
    merge_interleaved_pieces(lines);
    ASSERT_EQ(lines.size(), 1u);
    std::string joined;
    for (const glyph& g : lines[0].glyphs)
        if (g.c != U' ') joined.push_back(char(g.c));
    EXPECT_EQ(joined, "suma^+bend");
    EXPECT_FLOAT_EQ(lines[0].baseline, 100);
    EXPECT_EQ(lines[0].glyphs[5].shift, 1);         // the mark stands raised
    EXPECT_FLOAT_EQ(lines[0].box.y0, text.box.y0);  // the row keeps its height
}

// A fraction set small in a row (a numerator over its denominator, right
// of the row's text or left of it) joins the row: the numerator raised,
// then the denominator lowered, whichever starts further left. A stack of
// the row's own size (a display formula's rows) stays as its rows.
TEST(MergeInterleavedPieces, SmallFractionsJoinTheirRowNumeratorFirst) {
    const text_line row = make_line(U"b) x =", 0, 100, 11);  // ends at 33
    const text_line num = piece_at(U"1", {45}, 96, 8);       // centred over the denominator
    const text_line den = make_line(U"DV(z)", 37, 104, 8);   // 37 to 57
    const text_line after = make_line(U"= y", 61, 100, 11);  // a row that begins after it
    struct {
        const char* what;
        std::vector<text_line> lines;
        std::vector<std::string> want;
    } cases[] = {
        {"row before", {row, den, num}, {"b) x = 1 DV(z)"}},
        {"row after", {num, after, den}, {"1 DV(z) = y"}},
        {"row of its size", {make_line(U"b) x =", 0, 100, 8), num, den}, {"b) x =", "1", "DV(z)"}},
    };
    for (auto& c : cases) {
        merge_interleaved_pieces(c.lines);
        EXPECT_EQ(texts(c.lines), c.want) << c.what;
        if (c.lines.size() != 1) continue;
        EXPECT_FLOAT_EQ(c.lines[0].baseline, 100) << c.what;
        for (const glyph& g : c.lines[0].glyphs) {
            const int want = g.c == U'1' ? 1 : g.size == 8 && g.c != U' ' ? -1 : 0;
            EXPECT_EQ(g.shift, want) << c.what << " " << char(g.c);
        }
    }
}

// A fraction's numerator and denominator that the extractor gave as
// pieces of the row beside them (boxes as tall as the font's, so each
// shares the row) stand raised and lowered, in the order they start.
TEST(MergeInterleavedPieces, StackedPiecesStandRaisedAndLowered) {
    std::vector<text_line> lines = {tall(make_line(U"ik", 26, 100)), tall(make_line(U"8", 20, 104)),
                                    tall(make_line(U"1", 20.5f, 96))};
    merge_interleaved_pieces(lines);
    ASSERT_EQ(texts(lines), std::vector<std::string>{"81ik"});
    EXPECT_EQ(lines[0].glyphs[0].shift, -1);
    EXPECT_EQ(lines[0].glyphs[1].shift, 1);
    EXPECT_EQ(lines[0].glyphs[2].shift, 0);
}

// A fraction at its row's size set tighter than lines of text (boxes as
// tall as the font's sharing a third of their height) with its bar drawn
// between its parts joins the row it stands in as one word, its parts in
// the order they start, as text extractors read them: the denominator
// lowered, the numerator raised. A radical drawn before the numerator
// pushes it off the denominator's centre; a browser pads the bar past
// both. Without a bar, or under one that runs on past them (a larger
// fraction's, these its pieces), they stay as they are.
TEST(MergeInterleavedPieces, TightFractionsUnderTheirBarJoinTheirRow) {
    const text_line row = tall(make_line(U"z +", 0, 100));        // ends at 15
    const text_line after = tall(make_line(U"= y", 31.7f, 100));  // starts 4.9 after the fraction
    const rect bar{18.5f, 97.8f, 27.5f, 98.2f};
    const std::vector<std::string> joined = {"z + 23", "= y"}, apart = {"z +", "3", "2", "= y"};
    struct {
        const char* what;
        float num_x;
        std::vector<rect> bars;
        std::vector<std::string> want;
    } cases[] = {
        {"centred under its bar", 20.1f, {bar}, joined},
        {"off centre under its bar", 21.8f, {bar}, joined},
        {"under a bar padded on both sides", 20.1f, {{16.0f, 97.8f, 28.6f, 98.2f}}, joined},
        {"no bar", 20.1f, {}, apart},
        {"a longer bar", 20.1f, {{10, 97.8f, 40, 98.2f}}, apart},
        {"a bar under the denominator", 20.1f, {{18.5f, 107, 27.5f, 107.4f}}, apart},
    };
    for (auto& c : cases) {
        std::vector<text_line> lines = {row, tall(make_line(U"3", c.num_x, 96)),
                                        tall(make_line(U"2", 19.6f, 105.6f)), after};
        merge_interleaved_pieces(lines, c.bars);
        EXPECT_EQ(texts(lines), c.want) << c.what;
        if (lines.size() != 2) continue;
        std::string shifts;
        for (const glyph& g : lines[0].glyphs) shifts.push_back(g.shift > 0 ? '+' : g.shift < 0 ? '-' : '.');
        EXPECT_EQ(shifts, "....-+") << c.what;
        EXPECT_FLOAT_EQ(lines[0].baseline, 100) << c.what;
    }
}

// A displayed fraction at its row's size, its parts as far apart as lines
// of text, joins the row it stands in where its own bar is drawn between
// them, as a tight one does; with no bar they are the formula's rows.
TEST(MergeInterleavedPieces, DisplayedFractionsUnderTheirBarJoinTheirRow) {
    const rect bar{19.5f, 96.3f, 35.5f, 96.7f};
    struct {
        const char* what;
        std::vector<rect> bars;
        std::vector<std::string> want;
        std::string shifts;
    } cases[] = {
        {"under its bar", {bar}, {"i = n+12"}, "....+++-"},
        {"no bar", {}, {"n+1", "i =", "2"}, ""},
    };
    for (auto& c : cases) {
        std::vector<text_line> lines = {make_line(U"n+1", 20, 93), make_line(U"i =", 0, 100),
                                        make_line(U"2", 25, 106)};
        merge_interleaved_pieces(lines, c.bars);
        EXPECT_EQ(texts(lines), c.want) << c.what;
        if (lines.size() != 1) continue;
        std::string shifts;
        for (const glyph& g : lines[0].glyphs) shifts.push_back(g.shift > 0 ? '+' : g.shift < 0 ? '-' : '.');
        EXPECT_EQ(shifts, c.shifts) << c.what;
        EXPECT_FLOAT_EQ(lines[0].baseline, 100) << c.what;
    }
}

// A sum's limits, small lines of their own over and under its sign (the
// lower one in two pieces, the row under the formula reaching up to it),
// join the sign's line after it: the lower one lowered, the upper raised.
// Small lines beside the sign, or off its centre, are no limits.
TEST(MergeInterleavedPieces, LimitsStayWithTheirSign) {
    const text_line row = make_line(U"16. ab", 0, 100, 13);  // ends at 39
    const text_line sign = piece_at(U"\u2211", {41}, 101, 11);
    const text_line upper = piece_at(U"8", {42.5f}, 91, 5.6f);
    const text_line lower = piece_at(U"k 1", {40.2f, 43, 45}, 108, 5.6f);
    const text_line equals = piece_at(U"=", {42.9f}, 108, 5.6f);
    const text_line under = make_line(U"1. 6", 20, 114, 13);  // reaches up to the lower limit
    std::vector<text_line> lines = {row, lower, sign, under, equals, upper};
    merge_interleaved_pieces(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text(), U"16. ab \u2211k=18");
    EXPECT_EQ(lines[1].text(), U"1. 6");
    std::string shifts;
    for (const glyph& g : lines[0].glyphs) shifts.push_back(g.shift > 0 ? '+' : g.shift < 0 ? '-' : '.');
    EXPECT_EQ(shifts, "........---+");
    EXPECT_FLOAT_EQ(lines[0].box.y0, row.box.y0);  // the limits do not make the row taller

    std::vector<text_line> aside = {sign, piece_at(U"8", {49}, 91, 5.6f), piece_at(U"n", {36}, 108, 5.6f)};
    merge_interleaved_pieces(aside);
    EXPECT_EQ(aside.size(), 3u);
}

// Lines that only touch, stand on other rows, are turned or read right to
// left stay as they are; so do two rows that a tall piece reaches into.
TEST(MergeInterleavedPieces, OtherLinesStay) {
    struct {
        const char* what;
        std::vector<text_line> lines;
    } cases[] = {
        {"a word space apart", {make_line(U"left", 0, 100), make_line(U"right", 23, 100)}},
        {"brace beside rows", {make_line(U"row one", 20, 100), piece_at(U"{", {10}, 130, 60)}},
        {"next row", {make_line(U"upper row", 0, 100), make_line(U"lower row", 0, 110)}},
        {"stamp over a word", {make_line(U"feedback or approvals", 0, 100), make_line(U"A3", 45, 100.5f)}},
        {"two texts through each other", {make_line(U"1111111111", 0, 100), make_line(U"0301 2017", 2, 103)}},
        {"right to left", {make_line(U"abc", 0, 100), make_line(U"\u05d0\u05d1", 5, 100)}},
    };
    for (auto& c : cases) {
        std::vector<std::string> before = texts(c.lines);
        merge_interleaved_pieces(c.lines);
        EXPECT_EQ(texts(c.lines), before) << c.what;
    }
    // A bracket as tall as both rows may join either, never both into one.
    std::vector<text_line> rows = {make_line(U"upper row", 0, 100), make_line(U"lower row", 0, 112),
                                   piece_at(U"[", {10}, 116, 30)};
    merge_interleaved_pieces(rows);
    for (const std::string& t : texts(rows))
        EXPECT_FALSE(t.find("upper") != std::string::npos && t.find("lower") != std::string::npos) << t;
    std::vector<text_line> turned = {make_line(U"abc", 0, 100), make_line(U"de", 5, 100)};
    turned[1].horizontal = false;
    turned[1].rotation = 90;
    merge_interleaved_pieces(turned);
    EXPECT_EQ(turned.size(), 2u);
}

// Text drawn out of order: a later piece fills a gap an earlier one left.
TEST(MergeInterleavedPieces, OutOfOrderTextReadsAcross) {
    text_line outer = piece_at(U"ab  ef", {0, 5, 10, 15, 20, 25}, 100, 10);
    text_line inner = piece_at(U"cd", {10, 15}, 100, 10);
    outer.glyphs.erase(outer.glyphs.begin() + 2, outer.glyphs.begin() + 4);
    std::vector<text_line> lines = {outer, inner};
    merge_interleaved_pieces(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ascii(lines[0].text()), "abcdef");
}

// A kerned pair drawn in two pieces (an apostrophe tucked over the
// capital after it, the word's rest drawn apart): the boxes overlap at
// their edges only, which is no text printed over text.
TEST(MergeInterleavedPieces, KernedPairJoinsItsWord) {
    std::vector<text_line> lines = {piece_at(U"L'", {0, 4.3f}, 100, 10),
                                    piece_at(U"ASS", {7.6f, 12.6f, 17.6f}, 100, 10),
                                    piece_at(U"URE", {22.6f, 27.6f, 32.6f}, 100, 10)};
    merge_interleaved_pieces(lines);
    EXPECT_EQ(texts(lines), std::vector<std::string>{"L'ASSURE"});
}

// Small capitals as a setter draws them, a capital and then capitals a
// size smaller, read as the word's small letters in the capital's size,
// set in small capitals; so do the line's words of those smaller capitals
// alone. Capitals of one size, a much larger initial, small letters after
// a capital, smaller capitals of another font and smaller capitals set low
// or high (a symbol's subscript, "V" and "S") stay as they are.
TEST(MergeInterleavedPieces, SmallCapitalsReadAsSmallLetters) {
    // Pieces of text in one font (or `font`) at their sizes, set one after
    // the other on one line; a space between words is a glyph of its own.
    struct piece {
        std::u32string text;
        float size;
        int font = 0;
        float drop = 0;  // under the line's baseline
    };
    auto line_of = [](const std::vector<piece>& pieces) {
        text_line l = make_line(U"", 0, 100);
        float x = 0;
        for (const piece& p : pieces) {
            text_line t = make_line(p.text, x, 100 + p.drop, p.size);
            for (glyph& g : t.glyphs) g.font = p.font;
            l.glyphs.insert(l.glyphs.end(), t.glyphs.begin(), t.glyphs.end());
            l.box.add(t.box);
            x = t.box.x1;
        }
        l.box.x0 = 0;
        return l;
    };
    struct {
        const char* name;
        std::vector<piece> pieces;
        const char* text;
        bool small_caps;
    } cases[] = {
        {"a word in small capitals", {{U"S", 12}, {U"UMMARY", 8.5f}}, "Summary", true},
        {"a heading's words, one all small",
         {{U"L", 12}, {U"ICENSES", 8.5f}, {U" AND ", 8.5f}, {U"M", 12}, {U"EMBERSHIPS", 8.5f}},
         "Licenses and Memberships",
         true},
        {"capitals of one size", {{U"NASA", 12}}, "NASA", false},
        {"a large initial", {{U"O", 30}, {U"NCE", 12}}, "ONCE", false},
        {"small letters after a capital", {{U"S", 12}, {U"ummary", 8.5f}}, "Summary", false},
        {"smaller capitals of another font", {{U"S", 12}, {U"UMMARY", 8.5f, 1}}, "SUMMARY", false},
        {"a subscript capital", {{U"V", 8}, {U"OH", 6.5f, 0, 1.5f}}, "VOH", false},
        {"a raised capital", {{U"X", 12}, {U"AB", 8.5f, 0, -4}}, "XAB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {line_of(c.pieces)};
        merge_interleaved_pieces(lines);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ascii(lines[0].text()), c.text);
        for (const glyph& g : lines[0].glyphs) {
            if (g.c == U' ') continue;
            EXPECT_EQ(g.small_caps, c.small_caps) << char(g.c);
            if (c.small_caps) EXPECT_EQ(g.size, 12) << char(g.c);
        }
    }
}

// A drop cap joins the first of the lines it sinks beside, where its word
// goes on, instead of reading as a row of its own with the lines beside
// it a fraction's parts. The line it joins says how many lines the
// letter's ink sinks through, and the lines beside it start at the
// column's edge again: the letter moved them in, not an indent, and a
// line under its ink that its frame still moves in stays in the paragraph.
// Its word goes on in small capitals too (a chapter's first words), not in
// capitals at the text's size. The lines may start a little inside the
// letter's advance (set close to its ink, within its side bearing), not
// deep inside it. A chapter's number sunk so (a scripture's, at its first
// verse) is one too, its figures together, the verse's words after it.
// Lines of sizes far apart beside a large number are no paragraph's.
TEST(MergeInterleavedPieces, DropCapJoinsItsWord) {
    struct {
        const char* name;
        float cap_baseline;                  // a 36-point cap at x 0, 18 wide a letter
        std::vector<std::u32string> beside;  // from the top, at x 20 (or beside_x)
        std::vector<std::string> want;
        int sunk;  // the drop cap's lines, on the first line
        float beside_x = 20;
        std::u32string cap = U"W";
        float first_size = 10;  // of the first line beside it
    } cases[] = {
        {"a chapter's number",
         130,
         {U"In the beginning", U"appeared in the", U"mud below the"},
         {"3 In the beginning", "appeared in the", "mud below the", "weir, nobody"},
         3,
         20,
         U"3"},
        {"a chapter's number of two figures",
         130,
         {U"In the beginning", U"appeared in the", U"mud below the"},
         {"12 In the beginning", "appeared in the", "mud below the", "weir, nobody"},
         3,
         38,
         U"12"},
        {"word goes on",
         130,
         {U"hen the first", U"appeared in the", U"mud below the"},
         {"When the first", "appeared in the", "mud below the", "weir, nobody"},
         3},
        {"word of its own",
         130,
         {U"ILD SWANS", U"appeared in the", U"mud below the"},
         {"W ILD SWANS", "appeared in the", "mud below the", "weir, nobody"},
         3},
        {"word goes on in small capitals",
         130,
         {U"ILD SWANS", U"appeared in the", U"mud below the"},
         {"WILD SWANS", "appeared in the", "mud below the", "weir, nobody"},
         3,
         20,
         U"W",
         7},
        {"frame past its ink",
         126,
         {U"hen the first", U"appeared in the", U"mud below the"},
         {"When the first", "appeared in the", "mud below the", "weir, nobody"},
         2},
        // A large letter beside one line only is no drop cap.
        {"one line beside", 130, {U"hen the first"}, {"W", "hen the first", "weir, nobody"}, 0},
        // Nor is a chapter's number beside its title and a line in the
        // text's size: they are no one paragraph's lines.
        {"a title beside",
         130,
         {U"Equilibrium", U"at a glance"},
         {"5", "Equilibrium", "at a glance", "weir, nobody"},
         0,
         20,
         U"5",
         17},
        {"lines inside its side bearing",
         130,
         {U"hen the first", U"appeared in the", U"mud below the"},
         {"When the first", "appeared in the", "mud below the", "weir, nobody"},
         3,
         16},
        {"lines deep inside its advance",
         130,
         {U"hen the first", U"appeared in the", U"mud below the"},
         {"W", "hen the first", "appeared in the", "mud below the", "weir, nobody"},
         0,
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {make_line(c.cap, 0, c.cap_baseline, 36)};
        for (size_t k = 0; k < c.beside.size(); k++)
            lines.push_back(make_line(c.beside[k], c.beside_x, 110 + 12 * float(k), k ? 10 : c.first_size));
        lines.push_back(make_line(U"weir, nobody", 0, 146));
        merge_interleaved_pieces(lines);
        EXPECT_EQ(texts(lines), c.want);
        EXPECT_EQ(lines.front().drop_cap, c.sunk);
        if (c.sunk > 0)
            for (const text_line& l : lines) EXPECT_FLOAT_EQ(l.box.x0, 0) << ascii(l.text());
    }
}

// The words of a justified line set from x0 to x1 on baseline y, their
// spaces stretched alike; `cuts` names the words that start a new piece.
// A piece's spaces are space glyphs as wide as the stretch.
std::vector<text_line> justified(const std::vector<std::u32string>& words, float x0, float x1, float y,
                                 const std::vector<size_t>& cuts) {
    float ink = 0;
    for (const std::u32string& w : words) ink += 5.0f * float(w.size());
    const float gap = (x1 - x0 - ink) / float(words.size() - 1);
    std::vector<text_line> out;
    float at = x0;
    for (size_t k = 0; k < words.size(); k++) {
        text_line w = make_line(words[k], at, y);
        if (k == 0 || std::find(cuts.begin(), cuts.end(), k) != cuts.end()) {
            out.push_back(w);
        } else {
            glyph space = w.glyphs.front();
            space.c = U' ';
            append_piece(out.back(), w, space);
        }
        at = w.box.x1 + gap;
    }
    return out;
}

// A narrow column's justified line that the extractor cut at its
// stretched spaces is one line again where the column's lines over or
// under it end where it does; a table's row, whose gutter is far wider
// than its cells' spaces, and a row that nothing beside it ends with stay
// in pieces.
TEST(JoinStretchedRows, JustifiedLinesCutAtTheirSpacesJoin) {
    const std::vector<std::u32string> row = {U"authority", U"had", U"been", U"removing"};
    const std::vector<std::u32string> next = {U"concrete", U"banks,", U"replanting"};
    struct {
        const char* name;
        float over_x1;  // the right end of the whole line over the rows
        std::vector<size_t> row_cuts, next_cuts;
        std::vector<std::string> want;
        bool column_beside = false;
    } cases[] = {
        {"one row cut",
         150,
         {1},
         {},
         {"chance for twenty years", "authority had been removing", "concrete banks, replanting"}},
        {"each row joined from the one over it",
         150,
         {1, 3},
         {1, 2},
         {"chance for twenty years", "authority had been removing", "concrete banks, replanting"}},
        {"no line ends where they do",
         120,
         {1},
         {1},
         {"chance for twenty years", "authority", "had been removing", "concrete", "banks, replanting"}},
        // The next column's line, a gutter away on the row, stays apart.
        {"the next column beside",
         150,
         {1},
         {},
         {"chance for twenty years", "authority had been removing", "concrete banks, replanting",
          "catchment last spring"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {
            justified({U"chance", U"for", U"twenty", U"years"}, 0, c.over_x1, 100, {})};
        for (text_line& l : justified(row, 0, 150, 112, c.row_cuts)) lines.push_back(l);
        for (text_line& l : justified(next, 0, 150, 124, c.next_cuts)) lines.push_back(l);
        if (c.column_beside) lines.push_back(make_line(U"catchment last spring", 170, 113));
        join_stretched_rows(lines);
        EXPECT_EQ(texts(lines), c.want);
    }
}

// A producer that sets each word of a justified line apart leaves no line
// of the column whole: lines of words cut at every space that end
// together over one another join all the same. Rows of figures cut as
// evenly (a table's, each reaching as far as the next) stay in pieces.
TEST(JoinStretchedRows, ColumnCutAtEverySpaceJoins) {
    struct {
        const char* name;
        std::vector<std::vector<std::u32string>> rows;
        std::vector<std::string> want;
    } cases[] = {
        {"words",
         {{U"chance", U"for", U"twenty", U"years"}, {U"authority", U"had", U"been", U"removing"}},
         {"chance for twenty years", "authority had been removing"}},
        {"figures",
         {{U"0540", U"0610", U"0655", U"0720"}, {U"0546", U"0616", U"0701", U"0726"}},
         {"0540", "0610", "0655", "0720", "0546", "0616", "0701", "0726"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        for (size_t r = 0; r < c.rows.size(); r++)
            for (text_line& l : justified(c.rows[r], 0, 150, 100 + 12 * float(r), {1, 2, 3}))
                lines.push_back(l);
        join_stretched_rows(lines);
        EXPECT_EQ(texts(lines), c.want);
    }
}

// Two justified columns whose gutter is no wider than their stretched
// spaces: a row cut at every space on both sides runs on over the gutter
// at one stretch. Each column's part joins where a line of words over it
// ends; the parts stay apart. A table's row of lone cells set as evenly
// does not join up to where a lone cell over it ends.
TEST(JoinStretchedRows, ARowRunningOnOverTheGutterJoinsPerColumn) {
    {
        SCOPED_TRACE("two columns");
        std::vector<text_line> lines = justified({U"chance", U"for", U"twenty", U"years"}, 0, 150, 100, {});
        for (text_line& l : justified({U"across", U"the", U"valley", U"floor"}, 160, 300, 100, {}))
            lines.push_back(l);
        // Spaces 10 points wide on both sides, and the gutter as wide.
        for (text_line& l : justified({U"authority", U"had", U"been", U"removing"}, 0, 150, 112, {1, 2, 3}))
            lines.push_back(l);
        for (text_line& l : justified({U"concrete", U"banks,", U"replanting"}, 160, 300, 112, {1, 2}))
            lines.push_back(l);
        join_stretched_rows(lines);
        EXPECT_EQ(texts(lines),
                  (std::vector<std::string>{"chance for twenty years", "across the valley floor",
                                            "authority had been removing", "concrete banks, replanting"}));
    }
    {
        SCOPED_TRACE("a table's cells");
        std::vector<text_line> lines = {make_line(U"0540", 0, 100), make_line(U"0610", 30, 100)};
        for (float x : {0.0f, 30.0f, 60.0f, 90.0f}) lines.push_back(make_line(U"0546", x, 112));
        join_stretched_rows(lines);
        EXPECT_EQ(lines.size(), 6u);
    }
}

text_line word_space_taken_off(text_line l) {
    l.word_space_after = true;
    return l;
}

// A justified line of two words, stretched wide, that the extractor cut at
// its one space: the producer drew that space at the first word's end or
// alone in the gap, and the line joins however wide the gap stands, where
// a line of the column over or under it ends where it does. A gap with no
// drawn space, or with two, stays.
TEST(JoinStretchedRows, TwoWordsPartedByOneDrawnSpaceJoin) {
    struct {
        const char* name;
        std::vector<text_line> row;
        float over_x1;  // the right end of the whole line over the row
        std::vector<std::string> want;
    } cases[] = {
        {"a space at the first word's end",
         {make_line(U"Weightiest ", 0, 112), make_line(U"matters!!", 75, 112)},
         120,
         {"the lines over the table", "Weightiest  matters!!"}},
        {"a space taken off the first word's end",
         {word_space_taken_off(make_line(U"Weightiest", 0, 112)), make_line(U"matters!!", 75, 112)},
         120,
         {"the lines over the table", "Weightiest matters!!"}},
        {"a space alone in the gap",
         {make_line(U"Weightiest", 0, 112), make_line(U" ", 62, 112), make_line(U"matters!!", 75, 112)},
         120,
         {"the lines over the table", "Weightiest matters!!", " "}},
        {"a gap of many spaces' width",
         {make_line(U"Weightiest ", 0, 112), make_line(U"ok", 110, 112)},
         120,
         {"the lines over the table", "Weightiest  ok"}},
        {"two spaces",
         {make_line(U"Weightiest  ", 0, 112), make_line(U"matters!!", 75, 112)},
         120,
         {"the lines over the table", "Weightiest  ", "matters!!"}},
        {"nothing ends where it does",
         {make_line(U"Weightiest ", 0, 112), make_line(U"matters!!", 75, 112)},
         140,
         {"the lines over the table", "Weightiest ", "matters!!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text_line over = make_line(U"the lines over the table", 0, 100);  // ends at 120
        const float stretch = c.over_x1 - over.box.x1;
        over.box.x1 += stretch;
        over.glyphs.back().box.x0 += stretch;
        over.glyphs.back().box.x1 += stretch;
        std::vector<text_line> lines = {over};
        lines.insert(lines.end(), c.row.begin(), c.row.end());
        join_stretched_rows(lines);
        EXPECT_EQ(texts(lines), c.want);
    }
    // A column of such lines joins line by line from the whole one under it.
    std::vector<text_line> column;
    for (float y : {100.0f, 112.0f, 124.0f})
        for (text_line& l :
             std::vector<text_line>{make_line(U"Weightiest ", 0, y), make_line(U"matters!!", 75, y)})
            column.push_back(l);
    column.push_back(make_line(U"the lines under the table", 0, 136));
    column.back().box.x1 = 120;
    join_stretched_rows(column);
    EXPECT_EQ(column.size(), 4u);
}

// A right-to-left piece as the reader has it after logical_order: its words
// in logical order, set leftwards from x1 with `space` between them.
text_line right_to_left_piece(const std::vector<std::u32string>& words, float x1, float y, float space) {
    text_line l;
    l.baseline = y;
    float at = x1;
    auto put = [&](char32_t c, float width) {
        glyph g;
        g.c = c;
        g.size = 10;
        g.box = {at - width, y - 8, at, y + 2};
        l.glyphs.push_back(g);
        at -= width;
    };
    for (size_t k = 0; k < words.size(); k++) {
        if (k > 0) put(U' ', space);
        for (char32_t c : words[k]) put(c, 5);
    }
    l.box = {at, y - 8, x1, y + 2};
    return l;
}

// A right-to-left line that its producer drew run by run is cut where its
// direction turns, at a plain word space (not stretched): it is one line
// again, its right piece first, where the line over it (itself in touching
// pieces) ends where it does. A gutter on such a row, and the same plain
// gap between left-to-right pieces, keep the pieces apart.
TEST(JoinStretchedRows, RightToLeftLineCutWhereItsDirectionTurnsJoins) {
    const std::u32string shalom = U"\u05E9\u05DC\u05D5\u05DD", tov = U"\u05D8\u05D5\u05D1",
                         yom = U"\u05D9\u05D5\u05DD";
    struct {
        const char* name;
        float gap;  // between the row's pieces
        bool right_to_left;
        size_t lines_left;
    } cases[] = {
        {"parted at a word space", 3.5f, true, 3},
        {"parted by a gutter", 25, true, 4},
        {"left-to-right pieces as close", 3.5f, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines;
        // The line over it, ending at 200, in two pieces that touch.
        const text_line over_right = right_to_left_piece({shalom, tov, yom, shalom}, 200, 100, 4);
        lines.push_back(over_right);
        lines.push_back(right_to_left_piece({tov, yom, shalom, tov, yom}, over_right.box.x0, 100, 4));
        if (!c.right_to_left)
            for (text_line& l : lines)
                for (glyph& g : l.glyphs) g.c = g.c == U' ' ? U' ' : U'a';
        const float left_x0 = lines.back().box.x0;
        // The row's spaces, 0.35 em, fill it from left_x0 to 200 where it
        // is parted at one of them.
        text_line right = right_to_left_piece({yom, shalom, tov, yom}, 200, 112, 3.5f);
        text_line left =
            right_to_left_piece({shalom, tov, yom, shalom, tov}, right.box.x0 - c.gap, 112, 3.5f);
        if (!c.right_to_left)
            for (text_line* l : {&right, &left})
                for (glyph& g : l->glyphs) g.c = g.c == U' ' ? U' ' : U'a';
        std::u32string joined = right.text() + U" " + left.text();
        lines.push_back(left);
        lines.push_back(right);
        join_stretched_rows(lines);
        ASSERT_EQ(lines.size(), c.lines_left);
        if (c.lines_left == 3) {
            const auto row = std::find_if(lines.begin(), lines.end(),
                                          [](const text_line& l) { return l.baseline == 112; });
            ASSERT_NE(row, lines.end());
            EXPECT_EQ(row->text(), joined);
            EXPECT_FLOAT_EQ(row->box.x0, left_x0);
            EXPECT_FLOAT_EQ(row->box.x1, 200);
        }
    }
}

TEST(JoinStretchedRows, UnevenOrSingleGapsStay) {
    const text_line over = make_line(U"the lines over the table", 0, 100);  // ends at 120
    struct {
        const char* name;
        std::vector<text_line> row;
    } cases[] = {
        // A label and its value: the gutter is five spaces wide.
        {"table row", {make_line(U"Weight:", 0, 112), make_line(U"17 to 120 kg", 60, 112)}},
        // Two words alone: nothing to weigh the gap against.
        {"one gap", {make_line(U"Weightiest", 0, 112), make_line(U"matters!!", 75, 112)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<text_line> lines = {over};
        lines.insert(lines.end(), c.row.begin(), c.row.end());
        join_stretched_rows(lines);
        EXPECT_EQ(lines.size(), 3u);
    }
}

}  // namespace

// A column of running text beside the next column, which opens with a
// larger pull quote (its first line's baseline between two of the
// column's): no line of the column joins the quote's as a fraction beside
// it; the column reads on and the quote stands apart. A fraction of a
// few letters' words set small beside its row still joins it.
TEST(InlineFractions, AColumnsLinesBesideALargerQuoteAreNoFraction) {
    static const char* rows[] = {
        "the council voted on a plan for the new ferry", "and the harbour will have a terminal by then",
        "after a long debate that ran past midnight",    "the members agreed to start work in spring",
        "with room for two vessels and a waiting hall",  "though some feared the cost might rise",
        "and the fishermen asked for new berths",        "while the traders of the quay were in favour",
    };
    std::string ink;
    for (int r = 0; r < 8; r++) {
        ink += "BT /F1 10 Tf 50 " + std::to_string(700 - 12 * r) + " Td (" + rows[r] + ") Tj ET\n";
        // The next column's text, under the quote's two lines.
        if (r >= 3)
            ink += "BT /F1 10 Tf 258 " + std::to_string(700 - 12 * r) + " Td (" + rows[7 - r] + ") Tj ET\n";
    }
    // The quote 10 points right of the column, its first baseline between
    // the column's first two.
    ink +=
        "BT /F1 15 Tf 254 694 Td (Our island has waited) Tj ET BT /F1 15 Tf 254 677 Td (long enough) Tj ET\n";
    document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_one_page(ink, "612 792", doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    for (const paragraph& p : doc.pages[0].paragraphs)
        for (const text_line& l : p.lines) {
            const std::string text = ascii(l.glyphs);
            if (text.find("island") != std::string::npos) EXPECT_EQ(text, "Our island has waited");
        }
    // The same steps on lines as the extractor gives them: a fraction of
    // a few letters' words, or of terms between signs, joins its row; two
    // lines of text do not.
    struct {
        const char* what;
        std::u32string upper, lower;
        size_t lines;
    } cases[] = {
        {"a fraction", U"d sin x", U"dt", 1},
        {"a fraction of many terms", U"axcx + axd + bcx + bd", U"(cx + d) + icy", 1},
        {"two lines of text", U"the vote clears the way for", U"it in March and the council", 3},
    };
    for (const auto& c : cases) {
        std::vector<text_line> lines = {
            make_line(U"y =", 0, 100, 11), make_line(c.upper, 20, 96, 8),
            make_line(c.lower, 20 + 2 * float(c.upper.size() - c.lower.size()), 104, 8)};
        merge_interleaved_pieces(lines);
        EXPECT_EQ(lines.size(), c.lines) << c.what;
    }
}
