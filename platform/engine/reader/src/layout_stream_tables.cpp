// Tables without rules: runs of lines whose words stand in columns kept
// apart by white space alone. Rows are the text's baselines, columns the
// white strips that run through the whole run of lines. Two columns of
// prose, lists with hanging indents, contents pages and code listings are
// aligned too and are told apart by what their columns hold.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "reader/layout.h"
#include "reader/layout_lists.h"

namespace reader {

namespace {

constexpr float k_row_tol = 0.4f;          // baselines closer than this many sizes are one row
constexpr float k_word_gap = 0.2f;         // a gap of this many sizes between glyphs parts words
constexpr float k_cell_gap = 1.0f;         // a gap of this many sizes parts the cells of a row
constexpr float k_row_gap = 3.0f;          // more space than this many sizes between rows ends a table
constexpr int k_max_plain_run = 3;         // more single-cell rows than this in a row end a table
constexpr size_t k_min_rows = 3;           // a table has at least this many rows of several cells
constexpr float k_min_col_gap = 2.0f;      // a column gap is at least this wide (points)
constexpr int k_crossing_share = 10;       // one row in this many may cross a column gap
constexpr size_t k_max_cols = 30;          // more columns than this is no table
constexpr float k_wordy = 4.5f;            // cells of this many words on average are prose
constexpr size_t k_speaker_words = 3;      // words of a speaker's name, at most
constexpr size_t k_phrase_words = 3;       // words of a phrase, at least, that no heading over its column is
constexpr float k_stretched_space = 3.0f;  // sizes a justified line's spaces stretch to, at most
constexpr float k_gutter = 2.0f;           // sizes of white, at least, between a page's columns
constexpr float k_leader_value = 2.0f;     // sizes, at most, between a leader's last dot and its value
constexpr size_t k_least_swaps = 3;        // rows of one side after rows of the other: blocks side by side
constexpr size_t k_swap_share = 6;         // or one such row in this many
constexpr size_t k_least_swaps_alike = 2;  // as many where both sides hold alike columns
constexpr float k_alike_widths = 0.15f;    // share of their width two alike sides differ by, at most
constexpr size_t k_title_cols = 3;         // a phrase over this many columns is one spanning cell
constexpr size_t k_max_lines = 20000;      // pages of more lines are not searched
constexpr float k_edge_tol = 1.5f;         // edges this close (points) are one
constexpr float k_side_reach = 2.0f;       // points from a cell's side its rule lies, at most (rule_along's)
constexpr float k_sign_reach = 10.0f;      // sizes, at most, between a currency sign and its figure
constexpr size_t k_min_fill_tenths = 5;    // a table fills at least this many tenths of its grid
constexpr float k_wrap_gap = 0.6f;         // lines of one cell stand at most this many sizes apart
constexpr float k_rule_under_cap = 0.6f;   // sizes over its baseline a rule over a line stands, at least
constexpr float k_heading_sizes = 0.25f;   // points the lines of one heading differ in size by, at most
constexpr float k_stack_gap = 0.25f;       // lines set at single spacing stand at most this many sizes apart
constexpr float k_band_white = 1.0f;       // sizes of white, at least, between the bands of a sheet of labels
constexpr float k_label_pad = 0.5f;        // sizes a label's cell keeps clear before the next label's text
constexpr float k_alike_labels =
    1.5f;  // times the narrowest the widest column of a sheet of labels is, at most
constexpr float k_wide_space = 0.5f;     // gaps this many sizes wide in every row part columns,
constexpr float k_wide_spaces = 1.6f;    // when they are this many word spaces wide too
constexpr size_t k_prose_rows = 2;       // rows a strip parts at a line's word space: no column
constexpr float k_stagger_size = 1.25f;  // rows of sizes this near may stand staggered
constexpr float k_turn_overlap = 0.25f;  // share of its height a row taking turns shares with the one over it
constexpr float k_tall = 1.5f;           // text this many times taller than its row's reaches over others
constexpr float k_break_white =
    1.5f;  // white this many times the widest between a table's rows parts blocks over it
constexpr size_t k_max_under_tries = 8;   // whites under a table tried as the foot of its block
constexpr float k_divider_reach = 0.75f;  // a rule down this share of the text's height may part its sides
constexpr size_t k_block_lines = 8;       // lines a block beside another at its own pitch holds, at most
constexpr float k_block_gutter = 3.0f;    // sizes of white, at least, between two such blocks
constexpr float k_level_base = 0.05f;     // sizes apart, at most, the baselines of lines on one level
constexpr float k_same_size = 0.1f;       // share of their size, at most, by which lines of one size differ
constexpr float k_same_base = 0.1f;       // sizes between baselines a line shares with one across the rule
constexpr float k_title_centring = 0.1f;  // of a table's width: a title under it stands this far off centre
constexpr float k_group_centring =
    0.2f;  // a group's heading stands this share of its width off its centre at most

struct word {
    rect box;
    int line = 0;         // index into the selected lines
    int first = 0;        // first glyph in that line
    int last = 0;         // one past the last glyph
    int phrase = 0;       // words of one phrase stand a word space apart
    bool number = true;   // digits and number punctuation only
    bool rule = false;    // a rule set in text: it crosses no column gap
    bool label = false;   // an option's or an item's label: "(b)", "c)", "D."
    bool bullet = false;  // a list's bullet standing alone
};

struct row {
    float base = 0, size = 0;
    rect box;
    std::vector<word> words;  // left to right
    int cells = 0;            // runs of words parted by wide gaps
    bool leaders = false;     // a dot leader runs between two of them
    // Each leader's reach: from its first dot's right side to its last's
    // left, or on to the value just after it.
    std::vector<std::pair<float, float>> leader_reach;
};

bool is_leader(char32_t c) { return c == U'.' || c == 0x2026 || c == 0x00B7; }

// Whether glyphs [first, last) are a label of one or two letters or
// digits in parentheses, or closed by a parenthesis or a full stop.
bool label_word(const std::vector<glyph>& g, size_t first, size_t last) {
    if (last <= first + 1 || last - first > 4) return false;
    const bool open = g[first].c == U'(';
    const char32_t close = g[last - 1].c;
    if (open ? close != U')' : close != U')' && close != U'.') return false;
    const size_t body = last - first - (open ? 2 : 1);
    if (body < 1 || body > 2) return false;
    for (size_t k = first + (open ? 1 : 0); k + 1 < last; k++) {
        const char32_t c = g[k].c;
        if (!((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))) return false;
    }
    return true;
}

bool is_number_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U',' || c == U'.' || c == U'-' || c == U'%' || c == U'(' ||
           c == U')' || c == U'+' || c == 0x2212;
}

// A rule set in text (a receipt's or a listing's line between its parts):
// four or more of one dash, equals sign, underscore, star or tilde.
bool text_rule(const std::vector<glyph>& g, size_t first, size_t last) {
    if (last < first + 4) return false;
    const char32_t c = g[first].c;
    if (c != U'-' && c != U'=' && c != U'_' && c != U'*' && c != U'~' && c != 0x2500) return false;
    return std::all_of(g.begin() + std::ptrdiff_t(first), g.begin() + std::ptrdiff_t(last),
                       [c](const glyph& x) { return x.c == c; });
}

// The words of line `li`: runs of glyphs parted by spaces, by gaps wider
// than a word space, and by dot leaders (three dots or more), whose reach
// goes to `reach` where they are four dots or more.
void words_of(const text_line& l, int li, std::vector<word>& out, bool& leaders,
              std::vector<std::pair<float, float>>& reach) {
    const std::vector<glyph>& g = l.glyphs;
    size_t i = 0;
    while (i < g.size()) {
        if (g[i].c == U' ') {
            i++;
            continue;
        }
        size_t dots = i;
        while (dots < g.size() && (is_leader(g[dots].c) || (g[dots].c == U' ' && dots > i))) dots++;
        size_t n_dots = 0;
        for (size_t k = i; k < dots; k++) n_dots += is_leader(g[k].c) ? 1 : 0;
        // Three dots set close against a mark after them ("...'", "...)")
        // are an ellipsis, ink of the word they open: the white beside them
        // is no column gap, or a bound through them leaves the word wider
        // than its cell.
        const bool ellipsis =
            n_dots == 3 && dots == i + 3 && dots < g.size() && g[dots].c != U' ' &&
            !(g[dots].c >= U'0' && g[dots].c <= U'9') &&
            g[dots].box.x0 - g[dots - 1].box.x1 <= k_word_gap * std::max(g[dots].size, 1.0f);
        if (n_dots >= 3 && !ellipsis) {
            // Three spaced dots may be an ellipsis in a row of a matrix:
            // only a longer leader reaches across a column's white.
            leaders = true;
            size_t last_dot = dots - 1;
            while (!is_leader(g[last_dot].c)) last_dot--;
            if (n_dots >= 4) reach.emplace_back(g[i].box.x1, g[last_dot].box.x0);
            i = dots;
            continue;
        }
        word w;
        w.line = li;
        w.first = int(i);
        w.box = g[i].box;
        size_t k = i;
        for (; k < g.size(); k++) {
            if (g[k].c == U' ') break;
            if (k > i && g[k].box.x0 - g[k - 1].box.x1 > k_word_gap * std::max(g[k].size, 1.0f)) break;
            w.box.add(g[k].box);
            w.number = w.number && is_number_char(g[k].c);
        }
        w.last = int(k);
        w.rule = text_rule(g, i, k);
        w.number = w.number && !w.rule;
        w.label = label_word(g, i, k);
        w.bullet = k == i + 1 && bullet_sign(g[i].c);
        out.push_back(w);
        i = k;
    }
}

// Whether the single phrases of rows a and b (b the lower) stand side by
// side: of much the same size, over half the height of the shorter one
// and a cell gap apart.
bool staggered(const row& a, const row& b) {
    const float size = std::max(a.size, b.size);
    if (size > k_stagger_size * std::min(a.size, b.size)) return false;
    const float overlap = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
    if (overlap < 0.5f * std::min(a.box.height(), b.box.height())) return false;
    const float gap = std::max(b.words.front().box.x0 - a.words.back().box.x1,
                               a.words.front().box.x0 - b.words.back().box.x1);
    return gap > k_cell_gap * size;
}

// Whether every word of row b stands a cell gap clear of every word of a.
bool clear_of(const row& a, const row& b) {
    const float size = std::max(a.size, b.size);
    for (const word& p : a.words)
        for (const word& q : b.words)
            if (std::max(q.box.x0 - p.box.x1, p.box.x0 - q.box.x1) <= k_cell_gap * size) return false;
    return true;
}

// A currency sign set apart from its figure (flush left in a money column,
// the figures flush right) is one word with it: the white between them
// parts no columns. A sign nearer the figure before it ("12.50 \u20ac", the
// figures of the next column flush right beyond) is that one's. `words`
// run left to right.
void join_currency_signs(const std::vector<const text_line*>& lines, std::vector<word>& words) {
    auto first = [&](const word& w) { return lines[size_t(w.line)]->glyphs[size_t(w.first)]; };
    size_t out = 0;
    for (size_t k = 0; k < words.size(); k++) {
        const word& w = words[k];
        if (out > 0) {
            word& sign = words[out - 1];
            const glyph& figure = first(w);
            const bool after_figure = out > 1 && words[out - 2].number &&
                                      sign.box.x0 - words[out - 2].box.x1 < w.box.x0 - sign.box.x1;
            if (sign.last == sign.first + 1 && is_currency_sign(first(sign).c) && !after_figure && w.number &&
                figure.c >= U'0' && figure.c <= U'9' && w.box.x0 > sign.box.x1 &&
                w.box.x0 - sign.box.x1 <= k_sign_reach * std::max(figure.size, 1.0f)) {
                sign.box.add(w.box);
                sign.number = true;
                if (sign.line == w.line) sign.last = w.last;
                continue;
            }
        }
        words[out++] = w;
    }
    words.resize(out);
}

// Leader dots set apart with no spaces among them (". . . .", each dot
// placed on its own) come as words of a dot each: four or more in a row
// (three may mark a missing figure), each within a cell gap of the next,
// are the row's leader, no words. Kept, their dots line up from row to row
// as the columns of a contents page.
void drop_spaced_leaders(const std::vector<const text_line*>& lines, row& r) {
    auto dot = [&](const word& w) {
        return w.last == w.first + 1 && is_leader(lines[size_t(w.line)]->glyphs[size_t(w.first)].c);
    };
    std::vector<word> kept;
    for (size_t k = 0; k < r.words.size();) {
        size_t end = k;
        while (end < r.words.size() && dot(r.words[end]) &&
               (end == k || r.words[end].box.x0 - r.words[end - 1].box.x1 <= k_cell_gap * r.size))
            end++;
        if (end - k >= 4) {
            r.leaders = true;
            r.leader_reach.emplace_back(r.words[k].box.x1, r.words[end - 1].box.x0);
            k = end;
            continue;
        }
        kept.push_back(r.words[k++]);
    }
    r.words = std::move(kept);
}

// Each leader of `r` reaches on to the word after it, where that word
// stands close: the white before a short price is the leader's, and a
// bound there parts no columns of a list.
void reach_to_values(row& r) {
    for (auto& reach : r.leader_reach)
        for (const word& w : r.words)
            if (w.box.x0 >= reach.second) {
                if (w.box.x0 - reach.second <= k_leader_value * r.size)
                    reach.second = std::max(reach.second, w.box.x0);
                break;
            }
}

// Whether the words of r are one line of justified prose whose spaces the
// setting stretched past a cell gap: words, not figures, of several
// widths, every space between them of one width (no table's cells stand
// evenly apart whatever their words' widths), and that no wider than a
// stretched space gets. The line is one phrase, no row of cells.
bool stretched_line(const row& r) {
    const std::vector<word>& ws = r.words;
    if (float(ws.size()) < k_wordy) return false;
    float g_lo = 1e9f, g_hi = -1e9f, w_lo = 1e9f, w_hi = -1e9f;
    size_t numbers = 0;
    for (size_t k = 0; k < ws.size(); k++) {
        if (ws[k].line != ws[0].line || ws[k].rule) return false;
        numbers += ws[k].number ? 1 : 0;
        w_lo = std::min(w_lo, ws[k].box.width());
        w_hi = std::max(w_hi, ws[k].box.width());
        if (k == 0) continue;
        const float gap = ws[k].box.x0 - ws[k - 1].box.x1;
        g_lo = std::min(g_lo, gap);
        g_hi = std::max(g_hi, gap);
    }
    return 2 * numbers < ws.size() && g_hi > k_cell_gap * r.size && g_hi <= k_stretched_space * r.size &&
           g_hi - g_lo <= k_edge_tol && w_hi - w_lo > r.size;
}

// Rows of the selected lines, top to bottom, each with its words.
std::vector<row> rows_of(const std::vector<const text_line*>& lines) {
    std::vector<int> order(lines.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return lines[size_t(a)]->baseline < lines[size_t(b)]->baseline; });
    std::vector<row> rows;
    for (int li : order) {
        const text_line& l = *lines[size_t(li)];
        float size = std::max(l.size(), 1.0f);
        if (rows.empty() || l.baseline - rows.back().base > k_row_tol * std::min(size, rows.back().size)) {
            rows.push_back(row());
            rows.back().base = l.baseline;
            rows.back().size = size;
            rows.back().box = l.box;
        }
        row& r = rows.back();
        r.box.add(l.box);
        r.size = std::max(r.size, size);
        bool leaders = false;
        words_of(l, li, r.words, leaders, r.leader_reach);
        r.leaders = r.leaders || leaders;
    }
    auto settle = [&](row& r) {
        std::sort(r.words.begin(), r.words.end(),
                  [](const word& a, const word& b) { return a.box.x0 < b.box.x0; });
        join_currency_signs(lines, r.words);
        drop_spaced_leaders(lines, r);
        reach_to_values(r);
        r.cells = r.words.empty() ? 0 : 1;
        int phrase = 0;
        const bool stretched = stretched_line(r);
        for (size_t k = 0; k < r.words.size(); k++) {
            if (k > 0 && !stretched) {
                float gap = r.words[k].box.x0 - r.words[k - 1].box.x1;
                if (gap > k_cell_gap * r.size) {
                    r.cells++;
                    phrase++;
                }
            }
            r.words[k].phrase = phrase;
        }
    };
    for (row& r : rows) settle(r);
    // Blocks side by side centred in boxes of one height (a sheet of
    // labels), one a line longer than the next, set their lines at one
    // pitch half a pitch off each other's: rows of the two blocks' lines
    // take turns, each clear of and over part of the height of the row
    // over it (no rows of one grid stand so close), the rows of each block
    // a pitch apart. Each row of the upper lines shares the row under it.
    std::vector<row> paired;
    for (size_t i = 0; i < rows.size();) {
        const float size = rows[i].size;
        size_t end = i + 1;
        while (end < rows.size()) {
            const row &p = rows[end - 1], &q = rows[end];
            const float overlap = std::min(p.box.y1, q.box.y1) - std::max(p.box.y0, q.box.y0);
            if (std::fabs(q.size - size) > k_same_size * size || !clear_of(p, q) ||
                overlap < k_turn_overlap * std::min(p.box.height(), q.box.height()))
                break;
            if (end >= i + 2) {
                const float pitch = rows[i + 2].base - rows[i].base;
                if (clear_of(rows[end - 2], q) ||
                    std::fabs(q.base - rows[end - 2].base - pitch) > k_level_base * size ||
                    rows[i + 1].base - rows[i].base > pitch / 2 + k_level_base * size)
                    break;
            }
            end++;
        }
        if (end - i < 4) {
            paired.push_back(std::move(rows[i++]));
            continue;
        }
        for (; i < end; i += 2) {
            paired.push_back(std::move(rows[i]));
            if (i + 1 == end) break;
            row& m = paired.back();
            row& r = rows[i + 1];
            m.box.add(r.box);
            m.leaders = m.leaders || r.leaders;
            m.leader_reach.insert(m.leader_reach.end(), r.leader_reach.begin(), r.leader_reach.end());
            m.words.insert(m.words.end(), r.words.begin(), r.words.end());
            settle(m);
        }
        i = end;
    }
    rows = std::move(paired);
    // Two columns set at their own pitches (labels beside an address)
    // drift apart: a phrase alone on its baseline that stands beside
    // another's, a cell gap away and over most of its height, shares its
    // row.
    std::vector<row> out;
    for (row& r : rows) {
        if (!out.empty() && out.back().cells == 1 && r.cells == 1 && staggered(out.back(), r)) {
            row& m = out.back();
            m.box.add(r.box);
            m.size = std::max(m.size, r.size);
            m.leaders = m.leaders || r.leaders;
            m.leader_reach.insert(m.leader_reach.end(), r.leader_reach.begin(), r.leader_reach.end());
            m.words.insert(m.words.end(), r.words.begin(), r.words.end());
            settle(m);
            continue;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Runs of rows that may hold a table: rows of several cells close under
// one another, with at most a few single-cell rows between them (wrapped
// text, a group's heading). A line set much larger than every row above
// it is the heading of what follows (the next table's title), not a row.
std::vector<std::pair<size_t, size_t>> candidate_runs(const std::vector<row>& rows) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t i = 0;
    while (i < rows.size()) {
        if (rows[i].cells < 2) {
            i++;
            continue;
        }
        size_t end = i + 1, last_multi = i, multi = 1;
        float largest = rows[i].size;  // of the rows of several cells
        int plain = 0;
        while (end < rows.size()) {
            float gap = rows[end].box.y0 - rows[end - 1].box.y1;
            if (gap > k_row_gap * std::max(rows[end].size, rows[end - 1].size)) break;
            if (rows[end].cells < 2 && rows[end].size >= k_tall * largest) break;
            if (rows[end].cells >= 2) {
                plain = 0;
                last_multi = end;
                largest = std::max(largest, rows[end].size);
                multi++;
            } else if (++plain > k_max_plain_run)
                break;
            end++;
        }
        if (multi >= k_min_rows) out.push_back({i, last_multi + 1});
        i = last_multi + 1;
    }
    return out;
}

struct strip {
    float x = 0, width = 0;
    float mid = 0;  // the middle of the whole strip (x may stand off it)
};

// The white strips that run through the words of a run of rows (at most
// `allowed` words may cross one), between its first and last ink. Rules set
// in text run across every column and cross none.
std::vector<strip> white_strips(const std::vector<row>& rows, size_t a, size_t b, float x0, float x1,
                                int allowed) {
    int bins = int(x1 - x0) + 2;
    std::vector<int> cover(size_t(std::max(bins, 1)), 0);
    for (size_t r = a; r < b; r++)
        for (const word& w : rows[r].words) {
            if (w.rule) continue;
            for (int x = std::max(0, int(w.box.x0 - x0 + 0.5f));
                 x <= std::min(bins - 1, int(w.box.x1 - x0 - 0.5f)); x++)
                cover[size_t(x)]++;
        }
    // The narrowest white, in any row that no word crosses there, around
    // bins [s, e).
    auto narrowest_white = [&](int s, int e) {
        float narrowest = 1e9f;
        for (size_t r = a; r < b; r++) {
            float left = -1e9f, right = 1e9f;
            bool crossed = false;
            for (const word& w : rows[r].words) {
                if (w.rule) continue;
                if (int(w.box.x1 - x0 - 0.5f) < s)
                    left = std::max(left, w.box.x1);
                else if (int(w.box.x0 - x0 + 0.5f) >= e)
                    right = std::min(right, w.box.x0);
                else
                    crossed = true;
            }
            if (!crossed) narrowest = std::min(narrowest, right - left);
        }
        return narrowest;
    };
    // Figures inside the strip [lo, e), each a cell gap clear of the words
    // either side in its row, with white of a column gap left and right of
    // them (past the heads over them, and short of the words that reach in
    // from the columns beside): a column of its own that holds few entries
    // (a statement's note numbers). Answers the white left of them, [w0,
    // c0), and right of them, [c1, w1), or false.
    auto lone_column = [&](int lo, int e, int& w0, int& c0, int& c1, int& w1) {
        struct span {
            int x0, x1;  // bins, x1 one past
            bool lone;
        };
        std::vector<span> crossing;
        for (size_t r = a; r < b; r++) {
            const std::vector<word>& ws = rows[r].words;
            for (size_t k = 0; k < ws.size(); k++) {
                const word& w = ws[k];
                if (w.rule) continue;
                const int s0 = int(w.box.x0 - x0 + 0.5f), s1 = int(w.box.x1 - x0 - 0.5f) + 1;
                if (s1 <= lo || s0 >= e) continue;
                const float gap = k_cell_gap * rows[r].size;
                const bool lone = w.number && s0 >= lo && s1 <= e && k > 0 && k + 1 < ws.size() &&
                                  w.box.x0 - ws[k - 1].box.x1 > gap && ws[k + 1].box.x0 - w.box.x1 > gap;
                crossing.push_back({s0, s1, lone});
            }
        }
        c0 = e, c1 = lo;
        for (const span& c : crossing)
            if (c.lone) c0 = std::min(c0, c.x0), c1 = std::max(c1, c.x1);
        if (c0 >= c1) return false;
        for (const span& c : crossing)
            if (!c.lone && c.x0 < c1 && c.x1 > c0) c0 = std::min(c0, c.x0), c1 = std::max(c1, c.x1);
        w0 = lo, w1 = e;
        for (const span& c : crossing) {
            if (c.x1 <= c0)
                w0 = std::max(w0, c.x1);
            else if (c.x0 >= c1)
                w1 = std::min(w1, c.x0);
        }
        return c0 >= lo && c1 <= e && float(c0 - w0) >= k_min_col_gap && float(w1 - c1) >= k_min_col_gap;
    };
    std::vector<strip> seps;
    int run = 0, first = -1;
    for (int x = 0; x < bins; x++) {
        if (cover[size_t(x)] <= allowed) {
            run++;
            continue;
        }
        int w0 = 0, c0 = 0, c1 = 0, w1 = 0;
        if (first >= 0 && float(run) >= k_min_col_gap && lone_column(x - run, x, w0, c0, c1, w1)) {
            seps.push_back({x0 + float(w0 + c0) / 2, float(c0 - w0), x0 + float(w0 + c0) / 2});
            seps.push_back({x0 + float(c1 + w1) / 2, float(w1 - c1), x0 + float(c1 + w1) / 2});
        } else if (first >= 0 && float(run) >= k_min_col_gap) {
            // Where the strip lets a few words cross it (a heading over two
            // columns), the boundary goes where the fewest cross, so that it
            // parts the words it can; of such places, the one whose white is
            // widest in every row: headings set flush left over figures set
            // flush right (a printed sheet's) part at the white before the
            // heading, not at the space inside it ("Unit price").
            int lo = x - run, best = lo, best_len = 0;
            float best_white = -1;
            int least = *std::min_element(cover.begin() + lo, cover.begin() + x);
            for (int s = lo; s < x;) {
                int e = s;
                while (e < x && cover[size_t(e)] == least) e++;
                if (e > s) {
                    const float white = narrowest_white(s, e);
                    if (white > best_white + k_edge_tol ||
                        (white >= best_white - k_edge_tol && e - s > best_len))
                        best = s, best_len = e - s, best_white = white;
                }
                s = std::max(e, s + 1);
            }
            seps.push_back(
                {x0 + float(best) + float(best_len) / 2, float(run), x0 + float(x) - float(run) / 2});
        }
        if (first < 0) first = x;
        run = 0;
    }
    return seps;
}

// Whether strips[which] parts two columns rather than two words of one:
// in a third of the rows that have words on both sides next to it (and in
// two rows, or in all) those words stand a cell gap apart, and it runs
// through no line's word space in two rows; or in every such row (three at least) the
// gap is wider than any word space; or the words right of it start on one
// edge while the gap before them varies (figures set flush right beside a
// column set flush left), or the figures before them end on one edge too.
// The usual space between the words of a phrase in rows [a, b). Figures
// side by side are left out where words are found: columns of figures set
// a little apart are one phrase each row, and their gaps are no word space.
// So are the gaps across a white strip that such gaps, or cell gaps,
// cross in several rows: where two columns stand closer than a cell gap
// (dates beside names), every row has one, and they would pass for the
// usual space; a printed sheet's headings, a little apart over columns
// that cell gaps part, are no phrase either.
float word_space(const std::vector<row>& rows, size_t a, size_t b, const std::vector<strip>& strips) {
    // The strip a gap crosses, if any.
    auto crossed = [&](const word& left, const word& right) {
        for (size_t s = 0; s < strips.size(); s++)
            if (strips[s].x > left.box.x1 && strips[s].x < right.box.x0) return s;
        return strips.size();
    };
    std::vector<size_t> crossings(strips.size() + 1, 0), cell_crossings(strips.size() + 1, 0);
    for (size_t r = a; r < b; r++)
        for (size_t k = 1; k < rows[r].words.size(); k++)
            (rows[r].words[k].phrase == rows[r].words[k - 1].phrase
                 ? crossings
                 : cell_crossings)[crossed(rows[r].words[k - 1], rows[r].words[k])]++;
    std::vector<float> gaps, figures, across;
    for (size_t r = a; r < b; r++)
        for (size_t k = 1; k < rows[r].words.size(); k++) {
            const word& left = rows[r].words[k - 1];
            const word& right = rows[r].words[k];
            if (right.phrase != left.phrase) continue;
            const size_t s = crossed(left, right);
            const bool recurring =
                s < strips.size() && (crossings[s] >= k_min_rows || cell_crossings[s] >= k_min_rows);
            (recurring                     ? across
             : left.number && right.number ? figures
                                           : gaps)
                .push_back(right.box.x0 - left.box.x1);
        }
    if (gaps.empty()) gaps.swap(figures);
    if (gaps.empty()) gaps.swap(across);
    if (gaps.empty()) return 0;
    std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

bool parts_columns(const std::vector<row>& rows, size_t a, size_t b, const std::vector<strip>& strips,
                   size_t which, float space, size_t min_pairs = 1) {
    float x = strips[which].x;
    size_t n_adj = 0, n_cell = 0, n_prose = 0, n_label = 0;
    float size = 0;
    float r_lo = 1e9f, r_hi = -1e9f, g_lo = 1e9f, g_hi = -1e9f;
    // The ends and starts of the figures left of it (set flush right, of
    // varying widths: no list's labels).
    float e_lo = 1e9f, e_hi = -1e9f, s_lo = 1e9f, s_hi = -1e9f;
    // The widths of the words right of it: one word in every row (a
    // currency sign or a unit after its figure) is no column of its own.
    float w_lo = 1e9f, w_hi = -1e9f;
    bool figures_left = true, figures_right = true;
    for (size_t r = a; r < b; r++) {
        const std::vector<word>& ws = rows[r].words;
        for (size_t k = 1; k < ws.size(); k++) {
            if (ws[k - 1].box.x1 > x || ws[k].box.x0 < x) continue;
            // Where several strips fall into one gap, the widest parts it.
            bool widest = true;
            for (const strip& o : strips)
                if (o.x > ws[k - 1].box.x1 && o.x < ws[k].box.x0 && o.width > strips[which].width)
                    widest = false;
            if (!widest) continue;
            n_adj++;
            float gap = ws[k].box.x0 - ws[k - 1].box.x1;
            if (gap > k_cell_gap * rows[r].size || ws[k].phrase != ws[k - 1].phrase) {
                n_cell++;
                continue;
            }
            if (ws[k].line == ws[k - 1].line && gap <= k_wide_spaces * space) n_prose++;
            if (ws[k - 1].label && ws[k].line == ws[k - 1].line) n_label++;
            size = std::max(size, rows[r].size);
            r_lo = std::min(r_lo, ws[k].box.x0);
            r_hi = std::max(r_hi, ws[k].box.x0);
            g_lo = std::min(g_lo, gap);
            g_hi = std::max(g_hi, gap);
            // (The top row's heading over the figures, set flush right
            // with them, is no figure.)
            figures_left = figures_left && (ws[k - 1].number || r == a);
            figures_right = figures_right && (ws[k].number || r == a);
            e_lo = std::min(e_lo, ws[k - 1].box.x1);
            e_hi = std::max(e_hi, ws[k - 1].box.x1);
            s_lo = std::min(s_lo, ws[k - 1].box.x0);
            s_hi = std::max(s_hi, ws[k - 1].box.x0);
            w_lo = std::min(w_lo, ws[k].box.width());
            w_hi = std::max(w_hi, ws[k].box.width());
        }
    }
    if (n_adj < min_pairs) return false;
    // Cell gaps in some rows do not make a column where the strip runs
    // through a plain word space of a line in others: a paragraph's lines
    // beside the dates of entries' title rows (a CV) are no table.
    if (n_cell > 0 && n_cell * 3 >= n_adj && (n_cell >= 2 || n_cell == n_adj) && n_prose < k_prose_rows)
        return true;
    if (n_adj - n_cell < k_min_rows) return false;
    // White after options' labels ("(b)  Solar power") in half the rows
    // or more is the labels' own, set by the tab stops the options stand
    // at: no column.
    if (2 * n_label >= n_adj - n_cell) return false;
    // Figures on both sides half a size apart or more are columns whatever
    // the word space (rows of figures alone take their gaps for it).
    if (g_lo >= std::max(k_wide_space * size, figures_left && figures_right ? 0 : k_wide_spaces * space))
        return true;
    if (r_hi - r_lo > k_edge_tol) return false;
    // Figures set flush right facing words set flush left across a narrow
    // gap (a printed sheet's amounts beside a column of words), or figures
    // of one width facing figures of several (a sheet's dates beside its
    // shares): no list's labels and no group of a figure's digits.
    return g_hi - g_lo > k_edge_tol ||
           (figures_left && e_hi - e_lo <= k_edge_tol && w_hi - w_lo > k_edge_tol &&
            (s_hi - s_lo > k_edge_tol || figures_right));
}

// Fills t.cells from the words of rows [a, b): a word that crosses a
// column boundary spans those columns, and so does a phrase (words a word
// space apart) over more than k_title_cols columns (a title line). A phrase
// alone in its row spans the columns whose white strips it reaches past
// the middle of (a heading over two columns), `mids` holding those middles.
void fill_cells(table& t, const std::vector<row>& rows, size_t a, size_t b, const std::vector<float>& mids) {
    size_t ncols = t.col_x.size() - 1;
    const std::vector<float>* edges = &t.col_x;
    auto col_of = [&](float x) {
        size_t c = 0;
        while (c + 1 < ncols && x > (*edges)[c + 1]) c++;
        return c;
    };
    std::vector<float> mid_edges = t.col_x;
    for (size_t k = 0; k < mids.size() && k + 1 < mid_edges.size(); k++) mid_edges[k + 1] = mids[k];
    for (size_t r = a; r < b; r++) {
        const bool alone = !rows[r].words.empty() && rows[r].words.back().phrase == 0;
        edges = alone ? &mid_edges : &t.col_x;
        std::vector<size_t> reach(ncols);
        for (size_t c = 0; c < ncols; c++) reach[c] = c;
        const std::vector<word>& ws = rows[r].words;
        for (size_t k = 0; k < ws.size();) {
            size_t m = k;
            while (m < ws.size() && ws[m].phrase == ws[k].phrase) m++;
            size_t c0 = col_of(ws[k].box.x0 + 1), c1 = col_of(ws[m - 1].box.x1 - 1);
            // Headings of narrow columns stand closer than a cell gap: a
            // phrase beside others in its row whose words stand one to a
            // column, or part at the columns' edges by much more than their
            // spaces within a column ("Units  Unit price  Revenue"), keeps
            // to the columns.
            bool shared = false;  // two words of it stand in one column
            float within = 0, across = 1e9f;
            for (size_t q = k + 1; q < m; q++) {
                const float gap = ws[q].box.x0 - ws[q - 1].box.x1;
                if (col_of(ws[q].box.cx()) == col_of(ws[q - 1].box.cx())) {
                    within = shared ? std::max(within, gap) : gap;
                    shared = true;
                } else {
                    across = std::min(across, gap);
                }
            }
            const bool one_each = !alone && (!shared || across > k_wide_spaces * within);
            if (c1 + 1 - c0 > k_title_cols && !one_each)
                reach[c0] = std::max(reach[c0], c1);
            else
                for (size_t q = k; q < m; q++) {
                    size_t w0 = col_of(ws[q].box.x0 + 1), w1 = col_of(ws[q].box.x1 - 1);
                    reach[w0] = std::max(reach[w0], w1);
                }
            k = m;
        }
        size_t ri = r - a;
        for (size_t c = 0; c < ncols;) {
            size_t end = reach[c];
            for (size_t k = c + 1; k <= end && k < ncols; k++) end = std::max(end, reach[k]);
            table_cell cell;
            cell.row = int(ri);
            cell.col = int(c);
            cell.col_span = int(end - c + 1);
            cell.box = {t.col_x[c], t.row_y[ri], t.col_x[end + 1], t.row_y[ri + 1]};
            t.cells.push_back(std::move(cell));
            c = end + 1;
        }
    }
}

// Per column: how many rows hold words in it, and their words per row.
struct column_use {
    size_t rows = 0, words = 0, numbers = 0;
};

std::vector<column_use> column_uses(const table& t, const std::vector<row>& rows, size_t a, size_t b) {
    size_t ncols = t.col_x.size() - 1;
    std::vector<column_use> use(ncols);
    for (size_t r = a; r < b; r++) {
        std::vector<size_t> n(ncols, 0), nums(ncols, 0);
        for (const word& w : rows[r].words) {
            size_t c = 0;
            while (c + 1 < ncols && w.box.cx() > t.col_x[c + 1]) c++;
            n[c]++;
            nums[c] += w.number ? 1 : 0;
        }
        for (size_t c = 0; c < ncols; c++)
            if (n[c]) {
                use[c].rows++;
                use[c].words += n[c];
                use[c].numbers += nums[c];
            }
    }
    return use;
}

// The text of the words of column `c` in row r.
std::u32string column_text(const table& t, const row& r, size_t c,
                           const std::vector<const text_line*>& lines) {
    std::u32string s;
    size_t ncols = t.col_x.size() - 1;
    for (const word& w : r.words) {
        size_t k = 0;
        while (k + 1 < ncols && w.box.cx() > t.col_x[k + 1]) k++;
        if (k != c) continue;
        if (!s.empty()) s.push_back(U' ');
        const text_line& l = *lines[size_t(w.line)];
        for (int g = w.first; g < w.last; g++) s.push_back(l.glyphs[size_t(g)].c);
    }
    return s;
}

// A list label: a bullet sign, or a number or letter followed by ".",
// ")" or "-", or set in parentheses.
bool list_label(const std::u32string& s) {
    if (s.empty()) return false;
    if (s.size() <= 2 && (s[0] == 0x2022 || s[0] == 0x25CF || s[0] == 0x25E6 || s[0] == 0x2013 ||
                          s[0] == U'-' || s[0] == U'*' || s[0] == 0x25AA || s[0] == 0x25A0 || s[0] >= 0xF000))
        return true;
    if (s.size() > 6) return false;
    char32_t last = s.back();
    bool body_ok = true;
    size_t from = s[0] == U'(' ? 1 : 0;
    for (size_t i = from; i + 1 < s.size(); i++) {
        char32_t c = s[i];
        bool alnum = (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        if (!alnum && c != U'.') body_ok = false;
    }
    return body_ok && s.size() >= 2 && (last == U'.' || last == U')' || last == U'-');
}

// A page's number: figures, or the small roman numerals of a book's front
// matter (value 0: they come before the figures' pages).
bool page_number(const std::u32string& s, long& value) {
    if (s.empty() || s.size() > 4) return false;
    value = 0;
    if (std::all_of(s.begin(), s.end(), [](char32_t c) { return c == U'i' || c == U'v' || c == U'x'; }))
        return true;
    for (char32_t c : s) {
        if (c < U'0' || c > U'9') return false;
        value = value * 10 + long(c - U'0');
    }
    return true;
}

// The run of rows [a, b) of a table candidate, with what its columns hold.
struct run_view {
    const table& t;
    const std::vector<row>& rows;
    size_t a, b;
    const std::vector<const text_line*>& lines;
    std::vector<column_use> use;
    const std::vector<segment>* rules = nullptr;  // the page's, where known
    size_t ncols = 0, used = 0, wordy = 0, first = 0, last = 0;
    std::u32string text(size_t r, size_t c) const { return column_text(t, rows[r], c, lines); }
};

// Running text beside a caption or a label: in a table of few columns,
// lines of several words that go on in lower case right under a line of
// the same column continue sentences.
bool running_text(const run_view& v) {
    if (v.used > 3) return false;
    size_t filled = 0, continued = 0;
    for (size_t c = 0; c < v.ncols; c++) {
        std::u32string above;
        for (size_t r = v.a; r < v.b; r++) {
            std::u32string s = v.text(r, c);
            if (!s.empty()) {
                filled++;
                const size_t space = s.find(U' ');
                // A lettered item ("b) in your team") starts in lower case
                // but goes on no sentence.
                if (!above.empty() && space != std::u32string::npos && s[0] >= U'a' && s[0] <= U'z' &&
                    !list_label(s.substr(0, space)))
                    continued++;
            }
            above = s;
        }
    }
    return continued >= 2 && continued * 5 >= filled;
}

// A list: the first used column holds labels (or numbers counting up beside
// text, or short marks beside running text), or most cells begin with a
// label (choices set out in columns). Answers the filled cells in `cells`.
bool list_like(const run_view& v, size_t& cells) {
    size_t labels = 0, label_rows = 0, counting = 0, labelled_cells = 0;
    long prev = 0;
    cells = 0;
    for (size_t r = v.a; r < v.b; r++)
        for (size_t c = v.first; c < v.ncols; c++) {
            std::u32string s = v.text(r, c);
            if (s.empty()) continue;
            cells++;
            labelled_cells += list_label(s.substr(0, s.find(U' '))) ? 1 : 0;
            if (c != v.first) continue;
            label_rows++;
            labels += list_label(s) ? 1 : 0;
            long n = 0;
            if (page_number(s, n) && n == prev + 1) counting++;
            prev = n;
        }
    if (label_rows && labels * 10 >= label_rows * 8) return true;
    const column_use& first = v.use[v.first];
    if (v.used == 2 && label_rows >= 2 && counting == label_rows && first.numbers == first.words) return true;
    if (cells && labelled_cells * 10 >= cells * 6) return true;
    // Hanging indents: short marks beside running text.
    if (v.used != 2 || v.wordy != 1 || first.words > first.rows) return false;
    for (size_t r = v.a; r < v.b; r++)
        if (v.text(r, v.first).size() > 3) return false;
    return true;
}

// A script or a transcript: the names of a few speakers, each a short
// phrase of words, taking turns beside what each says, that column's
// running text. The names recur (a table's keys rarely do): speeches set
// at a hanging indent, no table.
bool speakers_beside_speeches(const run_view& v) {
    if (v.used != 2 || v.wordy != 1 || v.last == 0) return false;
    const column_use &names = v.use[v.first], &speech = v.use[v.last - 1];
    if (float(names.words) >= k_wordy * float(names.rows) ||
        float(speech.words) < k_wordy * float(speech.rows) || names.numbers > 0)
        return false;
    std::vector<std::u32string> seen;
    size_t turns = 0;
    for (size_t r = v.a; r < v.b; r++) {
        const std::u32string s = v.text(r, v.first);
        if (s.empty()) continue;
        if (std::count(s.begin(), s.end(), U' ') >= k_speaker_words || v.text(r, v.last - 1).empty())
            return false;
        turns++;
        if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    }
    return turns >= k_min_rows && seen.size() * 2 <= turns;
}

// Contents: the last used column holds page numbers that grow down the
// page (or stand after dot leaders).
bool contents_page(const run_view& v) {
    if (v.last == 0 || v.used > 3) return false;
    size_t numbers = 0, ordered = 0, filled = 0, leaders = 0;
    long prev = -1;
    for (size_t r = v.a; r < v.b; r++) {
        leaders += v.rows[r].leaders ? 1 : 0;
        std::u32string s = v.text(r, v.last - 1);
        if (s.empty()) continue;
        filled++;
        long n = 0;
        if (!page_number(s, n)) continue;
        numbers++;
        if (n >= prev) ordered++;
        prev = n;
    }
    return filled >= 3 && numbers * 10 >= filled * 9 &&
           (ordered * 10 >= numbers * 9 || leaders * 2 >= v.b - v.a);
}

// Whether the page rules the run as a table: a rule across it under its
// first row (a head row's) and one down it between two of its columns. A
// listing's frame or shading stands round it, not inside.
bool ruled_inside(const run_view& v) {
    if (!v.rules || v.b - v.a < 3) return false;
    rect box = v.rows[v.a].box;
    for (size_t r = v.a; r < v.b; r++) box.add(v.rows[r].box);
    const float size = v.rows[v.a].size;
    const row &head = v.rows[v.a], &next = v.rows[v.a + 1];
    bool under_head = false, down = false;
    for (const segment& s : *v.rules) {
        if (s.horizontal()) {
            under_head =
                under_head || (s.y0 >= head.box.y1 - k_edge_tol && s.y0 <= next.box.y0 + k_edge_tol &&
                               s.x0 <= box.x0 + size && s.x1 >= box.x1 - size);
            continue;
        }
        if (s.x0 <= box.x0 + size || s.x0 >= box.x1 - size || s.y0 > next.box.cy() ||
            s.y1 < v.rows[v.b - 1].box.cy())
            continue;
        bool apart = true;
        for (size_t r = v.a; r < v.b && apart; r++)
            for (const word& w : v.rows[r].words) apart = apart && (w.box.x1 <= s.x0 || w.box.x0 >= s.x0);
        down = down || apart;
    }
    return under_head && down;
}

// Code: glyphs of one width and code's punctuation on many rows. Text
// in a face its font calls fixed-pitch (a usage text's options, a
// declaration's fields) is laid out with spaces, which keep its columns.
// Rules drawn inside the run make it a table whatever its face.
bool code_listing(const run_view& v) {
    if (ruled_inside(v)) return false;
    pitch_census census;
    size_t code_rows = 0;
    bool fonts_fixed = true;
    for (size_t r = v.a; r < v.b; r++) {
        bool code = false;
        for (const word& w : v.rows[r].words) {
            const text_line& l = *v.lines[size_t(w.line)];
            fonts_fixed = fonts_fixed && l.fixed_pitch;
            for (int g = w.first; g < w.last; g++) {
                const glyph& gl = l.glyphs[size_t(g)];
                census.add(gl);
                char32_t c = gl.c;
                code = code || c == U'{' || c == U'}' || c == U';' || c == U'=' || c == U'(' || c == U'<';
            }
        }
        code_rows += code ? 1 : 0;
    }
    return census.fixed() && (fonts_fixed || code_rows * 4 >= v.b - v.a);
}

// Where the first word of column c of row r starts; NaN where none is.
float column_start(const table& t, const row& r, size_t c) {
    size_t ncols = t.col_x.size() - 1;
    for (const word& w : r.words) {
        size_t k = 0;
        while (k + 1 < ncols && w.box.cx() > t.col_x[k + 1]) k++;
        if (k == c) return w.box.x0;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

constexpr float k_index_flush = 0.5f;  // sizes right of its column's edge a main entry starts, at most

// An index set in columns (see index_order): the entries of each used
// column, top to bottom. Only the main entries, flush with the column's
// edge, sort: sub-entries and the turned lines of long entries stand
// indented under them.
bool index_columns(const run_view& v) {
    std::vector<std::vector<std::u32string>> columns;
    for (size_t c = v.first; c < v.last; c++) {
        float edge = std::numeric_limits<float>::max();
        for (size_t r = v.a; r < v.b; r++) {
            const float x = column_start(v.t, v.rows[r], c);
            if (!std::isnan(x)) edge = std::min(edge, x);
        }
        std::vector<std::u32string> entries;
        for (size_t r = v.a; r < v.b; r++) {
            const float x = column_start(v.t, v.rows[r], c);
            if (std::isnan(x) || x > edge + k_index_flush * v.rows[r].size) continue;
            std::u32string s = v.text(r, c);
            if (!s.empty()) entries.push_back(std::move(s));
        }
        if (!entries.empty()) columns.push_back(std::move(entries));
    }
    return index_order(columns);
}

bool is_tick(const std::u32string& s) {
    return s.size() == 1 && (s[0] == 0x2713 || s[0] == 0x2714 || s[0] == 0x2717 || s[0] == 0x2718);
}

// A grid of ticks (which of its columns' features each row's item has):
// under its heading rows, every filled cell right of the first used column
// holds a tick, in three rows at least.
bool tick_grid(const run_view& v) {
    size_t ticked = 0;
    for (size_t r = v.a; r < v.b; r++) {
        size_t ticks = 0, others = 0;
        for (size_t c = v.first + 1; c < v.last; c++) {
            const std::u32string s = v.text(r, c);
            if (!s.empty()) (is_tick(s) ? ticks : others)++;
        }
        if (others && (ticks || ticked)) return false;
        ticked += ticks ? 1 : 0;
    }
    return ticked >= k_min_rows;
}

// Columns each of which sets names beside their figures at a tab, row
// after row (a menu's dishes at their dotted leaders to their prices, in
// the page's two columns): each column is a list of its own, no table's.
// A cell holds such a tab only where a leader joined the two ends of its
// line.
bool leader_columns(const run_view& v) {
    if (v.used < 2) return false;
    for (size_t c = 0; c < v.ncols; c++) {
        if (!v.use[c].rows) continue;
        size_t filled = 0, led = 0;
        for (size_t r = v.a; r < v.b; r++) {
            const std::u32string s = v.text(r, c);
            if (s.empty()) continue;
            filled++;
            const size_t tab = s.find(U'\t');
            if (tab != std::u32string::npos && tab > 0 && tab + 1 < s.size()) led++;
        }
        if (led < k_min_rows || led * 4 < filled) return false;
    }
    return true;
}

// What is aligned but no table: two columns or more of running text; a
// list (labels beside text); scattered text that fills little of its grid;
// a contents page; a code listing.
bool aligned_but_no_table(const table& t, const std::vector<row>& rows, size_t a, size_t b,
                          const std::vector<const text_line*>& lines, const std::vector<segment>* rules) {
    run_view v{t, rows, a, b, lines, column_uses(t, rows, a, b)};
    v.rules = rules;
    v.ncols = t.col_x.size() - 1;
    for (const column_use& u : v.use) {
        if (!u.rows) continue;
        v.used++;
        if (float(u.words) >= k_wordy * float(u.rows) && u.numbers * 2 < u.words) v.wordy++;
    }
    if (v.used < 2 || v.wordy >= 2) return true;
    while (v.first < v.ncols && !v.use[v.first].rows) v.first++;
    v.last = v.ncols;
    while (v.last > 0 && !v.use[v.last - 1].rows) v.last--;
    // A question's marks at the right of its first line, beside some rows
    // only, belong to their rows: no column. (A mark scheme's marks stand
    // beside every row.)
    size_t marked = 0;
    bool all_marks = v.last > 0;
    for (size_t r = a; r < b && all_marks; r++) {
        const std::u32string s = v.text(r, v.last - 1);
        if (s.empty()) continue;
        marked++;
        all_marks = marks_text(s);
    }
    if (all_marks && marked > 0 && marked < b - a) return true;
    size_t cells = 0;
    if (running_text(v) || list_like(v, cells) || leader_columns(v) || speakers_beside_speeches(v))
        return true;
    // Scattered text: a table fills most of its grid. A grid of ticks
    // leaves most of its cells empty by nature.
    if (cells * 10 < (b - a) * v.used * k_min_fill_tenths && !tick_grid(v)) return true;
    return contents_page(v) || code_listing(v) || index_columns(v);
}

// The words of row r of t (rows[a + r]) per column: how many, and how
// many of them are figures; and whether the first starts in lower case.
// `labelled`: the row's first words end in a colon, with words in a column
// right of theirs (a label beside its value).
struct row_fill {
    std::vector<size_t> words, numbers;
    std::vector<bool> lower_start;
    bool labelled = false;
};

row_fill fill_of(const table& t, const row& r, const std::vector<const text_line*>& lines) {
    size_t ncols = t.col_x.size() - 1;
    row_fill f{std::vector<size_t>(ncols, 0), std::vector<size_t>(ncols, 0), std::vector<bool>(ncols, false)};
    size_t first = ncols;  // the first column with words
    bool colon = false;    // its last word ends in a colon
    for (const word& w : r.words) {
        size_t c = 0;
        while (c + 1 < ncols && w.box.cx() > t.col_x[c + 1]) c++;
        const std::vector<glyph>& glyphs = lines[size_t(w.line)]->glyphs;
        if (!f.words[c]) {
            char32_t ch = glyphs[size_t(w.first)].c;
            f.lower_start[c] = ch >= U'a' && ch <= U'z';
        }
        if (first == ncols) first = c;
        if (c == first) colon = glyphs[size_t(w.last) - 1].c == U':';
        f.labelled = f.labelled || (c != first && colon);
        f.words[c]++;
        f.numbers[c] += w.number ? 1 : 0;
    }
    return f;
}

// Whether a rule drawn across the words of rows `up` and `down` in
// [x0, x1] runs between their lines: a sheet's rule under its head row,
// or between two rows, parts them as rows, however close they stand (a
// group's label under the heads, a short row under a long one).
bool ruled_apart(const std::vector<segment>* rules, const row& up, const row& down, float x0, float x1) {
    if (!rules) return false;
    float lo = 1e9f, hi = -1e9f;
    for (const row* r : {&up, &down})
        for (const word& w : r->words)
            if (w.box.cx() > x0 && w.box.cx() < x1) {
                lo = std::min(lo, w.box.x0);
                hi = std::max(hi, w.box.x1);
            }
    if (lo > hi) return false;
    return std::any_of(rules->begin(), rules->end(), [&](const segment& s) {
        return s.horizontal() && s.y0 > up.base && s.y0 < down.base - k_rule_under_cap * down.size &&
               s.x0 <= lo + k_edge_tol && s.x1 >= hi - k_edge_tol;
    });
}

// The lines of one heading stacked at single spacing in the heading rows
// above the first row of figures (rows [0, body) of t), in the same
// columns, become one cell over those rows. A line in another face than
// the heading's, in the face of the figures' rows in every column it
// fills, is a row of the body (a statement's opening balance under its
// bold heads), not the heading's next line.
void stack_heading_lines(table& t, const std::vector<row>& rows, size_t a, const std::vector<row_fill>& fill,
                         size_t body, const std::vector<const text_line*>& lines,
                         const std::vector<segment>* rules) {
    auto filled = [&](const table_cell& c) {
        for (int k = c.col; k < c.col + c.col_span; k++)
            if (fill[size_t(c.row)].words[size_t(k)]) return true;
        return false;
    };
    // The font of the first word of row r in columns [c0, c1); -1 for none.
    auto face = [&](size_t r, size_t c0, size_t c1) {
        for (const word& w : rows[a + r].words)
            if (w.box.cx() > t.col_x[c0] && w.box.cx() < t.col_x[c1])
                return lines[size_t(w.line)]->glyphs[size_t(w.first)].font;
        return -1;
    };
    auto body_row = [&](size_t r, size_t heading) {
        if (body >= size_t(t.rows())) return false;
        bool any = false;
        for (size_t c = 0; c + 1 < t.col_x.size(); c++) {
            const int own = face(r, c, c + 1), head = face(heading, c, c + 1), figures = face(body, c, c + 1);
            if (own < 0) continue;
            if (head < 0 || figures < 0 || own == head || own != figures) return false;
            any = true;
        }
        return any;
    };
    auto find = [&](int r, int col, int span) -> table_cell* {
        for (table_cell& c : t.cells)
            if (c.row == r && c.col == col && c.col_span == span) return &c;
        return nullptr;
    };
    std::vector<char> gone(t.cells.size(), 0);
    for (size_t i = 0; i < t.cells.size(); i++) {
        table_cell& top = t.cells[i];
        if (gone[i] || size_t(top.row) >= body || !filled(top)) continue;
        int last = top.row;
        while (size_t(last) + 1 < body) {
            table_cell* d = find(last + 1, top.col, top.col_span);
            const row &up = rows[a + size_t(last)], &down = rows[a + size_t(last) + 1];
            // (A heading's lines are of one size.)
            if (!d || !filled(*d) || down.box.y0 - up.box.y1 > k_wrap_gap * up.size ||
                std::fabs(down.size - up.size) > k_heading_sizes ||
                body_row(size_t(last) + 1, size_t(top.row)) ||
                ruled_apart(rules, up, down, t.col_x[size_t(top.col)],
                            t.col_x[size_t(top.col + top.col_span)]))
                break;
            gone[size_t(d - t.cells.data())] = 1;
            last++;
        }
        top.row_span = last - top.row + 1;
        top.box.y1 = t.row_y[size_t(last) + 1];
    }
    std::vector<table_cell> kept;
    for (size_t i = 0; i < t.cells.size(); i++)
        if (!gone[i]) kept.push_back(std::move(t.cells[i]));
    t.cells = std::move(kept);
}

// Headings over groups of columns (a heading row over a heading row: "Male"
// over "Total", "Under 18", "18 and over"): in a heading row above the
// figures that holds two headings or more, each heading alone in its
// column spans the columns beside it that its row leaves empty, as many on
// each side, sharing the empty columns between two headings evenly, as
// long as it stays centred over them and the heading rows under it hold
// words in two of those columns or more.
void span_group_headings(table& t, const std::vector<row>& rows, size_t a, const std::vector<row_fill>& fill,
                         size_t body) {
    const int ncols = t.cols();
    for (size_t r = 0; r + 1 < body; r++) {
        std::vector<table_cell*> heads;  // the row's filled cells, left to right
        std::vector<table_cell*> at(size_t(ncols), nullptr);
        for (table_cell& c : t.cells) {
            if (size_t(c.row) != r) continue;
            for (int k = c.col; k < c.col + c.col_span && k < ncols; k++) at[size_t(k)] = &c;
            bool filled = false;
            for (int k = c.col; k < c.col + c.col_span && k < ncols; k++)
                filled = filled || fill[r].words[size_t(k)];
            if (filled) heads.push_back(&c);
        }
        if (heads.size() < 2) continue;
        std::sort(heads.begin(), heads.end(),
                  [](const table_cell* a, const table_cell* b) { return a->col < b->col; });
        // An empty plain cell of the row that a heading may take.
        auto free_at = [&](int k) {
            const table_cell* c = at[size_t(k)];
            return c && c->row_span == 1 && c->col_span == 1 && !fill[r].words[size_t(k)];
        };
        // Whether heading h may take e columns on each side: centred over
        // them, with words under two of them or more.
        auto fits = [&](size_t h, int e) {
            const table_cell& c = *heads[h];
            const int c0 = c.col, c1 = c.col + c.col_span - 1;
            float lo = 1e9f, hi = -1e9f;  // the heading's words
            for (const word& w : rows[a + r].words)
                if (w.box.cx() >= c.box.x0 && w.box.cx() <= c.box.x1) {
                    lo = std::min(lo, w.box.x0);
                    hi = std::max(hi, w.box.x1);
                }
            const float x0 = t.col_x[size_t(c0 - e)], x1 = t.col_x[size_t(c1 + e + 1)];
            if (lo > hi || std::fabs((lo + hi) / 2 - (x0 + x1) / 2) > k_group_centring * (x1 - x0))
                return false;
            size_t under = 0;
            for (int k = c0 - e; k <= c1 + e; k++) {
                bool any = false;
                for (size_t d = r + 1; d < body; d++) any = any || fill[d].words[size_t(k)];
                under += any ? 1 : 0;
            }
            return under >= 2;
        };
        auto widest = [&](size_t h, int e) {
            while (e > 0 && !fits(h, e)) e--;
            return e;
        };
        std::vector<int> ext(heads.size(), 0);
        for (size_t h = 0; h < heads.size(); h++) {
            const table_cell& c = *heads[h];
            if (c.row_span != 1) continue;
            const int c0 = c.col, c1 = c.col + c.col_span - 1;
            int left = 0, right = 0;
            while (c0 - left - 1 >= 0 && free_at(c0 - left - 1)) left++;
            while (c1 + right + 1 < ncols && free_at(c1 + right + 1)) right++;
            ext[h] = widest(h, std::min(left, right));
        }
        // Neighbours that would meet give way: the one that takes more
        // columns on each side, else the one that spans more already (a
        // heading that crosses a column edge), both when alike.
        for (size_t h = 0; h + 1 < heads.size(); h++) {
            const table_cell &p = *heads[h], &q = *heads[h + 1];
            while (p.col + p.col_span - 1 + ext[h] >= q.col - ext[h + 1] && (ext[h] > 0 || ext[h + 1] > 0)) {
                const bool shrink_p =
                    ext[h] > ext[h + 1] || (ext[h] == ext[h + 1] && p.col_span >= q.col_span);
                const bool shrink_q =
                    ext[h + 1] > ext[h] || (ext[h] == ext[h + 1] && q.col_span >= p.col_span);
                if (shrink_p || !shrink_q) ext[h] = widest(h, ext[h] - 1);
                if (shrink_q || !shrink_p) ext[h + 1] = widest(h + 1, ext[h + 1] - 1);
            }
        }
        std::vector<std::pair<int, int>> spans(heads.size());
        for (size_t h = 0; h < heads.size(); h++)
            spans[h] = {heads[h]->col - ext[h], heads[h]->col + heads[h]->col_span - 1 + ext[h]};
        std::vector<char> gone(t.cells.size(), 0);
        for (size_t h = 0; h < heads.size(); h++) {
            table_cell& c = *heads[h];
            for (int k = spans[h].first; k <= spans[h].second; k++)
                if (at[size_t(k)] != &c) gone[size_t(at[size_t(k)] - t.cells.data())] = 1;
            c.col = spans[h].first;
            c.col_span = spans[h].second - spans[h].first + 1;
            c.box.x0 = t.col_x[size_t(c.col)];
            c.box.x1 = t.col_x[size_t(c.col + c.col_span)];
        }
        std::vector<table_cell> kept;
        for (size_t i = 0; i < t.cells.size(); i++)
            if (!gone[i]) kept.push_back(std::move(t.cells[i]));
        t.cells = std::move(kept);
    }
}

// How many rows at the head of t (of rows [a, ...)) are the lines of one
// heading row: rows parted alike whose lines stack in each column at
// single spacing (a year over its unit, a column's name beside them half
// a line lower), over a body whose rows, but for the wrapped ones that
// `joins` takes, stand clearly farther apart. Where the body's rows stand
// as close as the heading's lines, those lines are rows of their own. 0
// if none.
size_t stacked_heading_rows(const table& t, const std::vector<row>& rows, size_t a,
                            const std::vector<std::vector<std::pair<int, int>>>& shape,
                            const std::vector<char>& joins) {
    const size_t nrows = size_t(t.rows()), ncols = size_t(t.cols());
    auto gap = [&](size_t r) { return rows[a + r + 1].box.y0 - rows[a + r].box.y1; };
    auto room = [&](size_t r) { return k_stack_gap * std::max(rows[a + r].size, rows[a + r + 1].size); };
    size_t head = 0;
    float widest = 0;  // the widest gap between the heading's lines
    while (head + 1 < nrows && gap(head) <= room(head) && shape[head] == shape[head + 1])
        widest = std::max(widest, gap(head++));
    if (head == 0 || nrows - head - 1 < k_min_rows) return 0;
    for (size_t r = head; r + 1 < nrows; r++)
        if (!joins[r] && gap(r) <= widest + room(r)) return 0;
    // Each column's lines, top to bottom, a line's height apart at most;
    // half the columns with words or more hold a stack of lines (units
    // under their years, not a remark under one heading of many).
    size_t with_words = 0, stacked = 0;
    for (size_t c = 0; c < ncols; c++) {
        float last_y1 = 0;
        size_t n = 0;
        for (size_t r = 0; r <= head; r++) {
            float y0 = 1e9f, y1 = -1e9f;
            for (const word& w : rows[a + r].words)
                if (w.box.cx() > t.col_x[c] && w.box.cx() < t.col_x[c + 1]) {
                    y0 = std::min(y0, w.box.y0);
                    y1 = std::max(y1, w.box.y1);
                }
            if (y0 > y1) continue;
            if (n > 0 && y0 - last_y1 > room(r > 0 ? r - 1 : 0)) return 0;
            last_y1 = std::max(last_y1, y1);
            n++;
        }
        with_words += n > 0 ? 1 : 0;
        stacked += n > 1 ? 1 : 0;
    }
    if (2 * stacked < with_words) return 0;
    return head + 1;
}

// Whether rows [a, a + n) stand one under another at one pitch, in one
// size, parted alike and unruled: the lines of blocks of text side by side.
bool block_lines(const table& t, const std::vector<row>& rows, size_t a, size_t n,
                 const std::vector<std::vector<std::pair<int, int>>>& shape,
                 const std::vector<segment>* rules) {
    if (n < 2) return false;
    const float size = rows[a].size, first_step = rows[a + 1].base - rows[a].base;
    for (size_t r = 0; r + 1 < n; r++) {
        const row &up = rows[a + r], &down = rows[a + r + 1];
        if (shape[r] != shape[r + 1] || std::fabs(down.size - size) > k_same_size * size ||
            down.box.y0 - up.box.y1 > k_wrap_gap * size ||
            std::fabs(down.base - up.base - first_step) > k_stack_gap * size ||
            ruled_apart(rules, up, down, t.col_x.front(), t.col_x.back()))
            return false;
    }
    return true;
}

// A sheet of labels (of cards, of badges): in every column a block of a few
// lines set close, block under block a wide white apart, the white running
// across all the columns at once. Each block is one cell, and the rows are
// the bands between those whites; row by row at the lines' baselines, one
// label's lines read across its neighbours' (and blocks centred in their
// boxes, a line longer than the next, fall half a line off each other's
// baselines and cut each other's cells). A table's rows read across: where
// two rows of a band hold figures in two columns or more, or the white
// between the bands is no wider than that inside them, it is no sheet.
bool blocks_in_bands(table& t, const std::vector<row>& rows, size_t a,
                     const std::vector<const text_line*>& lines) {
    const size_t nrows = size_t(t.rows()), ncols = size_t(t.cols());
    if (ncols < 2 || nrows < 4) return false;
    if (std::any_of(t.cells.begin(), t.cells.end(), [](const table_cell& c) { return c.col_span > 1; }))
        return false;
    float size = 0;
    for (size_t r = 0; r < nrows; r++) size = std::max(size, rows[a + r].size);
    // Bands: runs of rows whose lines stand within a wrapped cell's gap.
    std::vector<size_t> starts{0};
    float inside = 0, between = 1e9f;
    for (size_t r = 1; r < nrows; r++) {
        const row &up = rows[a + r - 1], &down = rows[a + r];
        const float gap = down.box.y0 - up.box.y1;
        if (gap > k_wrap_gap * std::max(up.size, down.size)) {
            starts.push_back(r);
            between = std::min(between, gap);
        } else {
            inside = std::max(inside, gap);
        }
    }
    if (starts.size() < 2 || between < k_band_white * size || between < 2 * inside) return false;
    starts.push_back(nrows);
    size_t figure_rows = 0;
    for (size_t k = 0; k + 1 < starts.size(); k++) {
        // Most columns hold a block of two lines or more.
        size_t stacks = 0;
        for (size_t c = 0; c < ncols; c++) {
            std::vector<int> held;
            for (size_t r = starts[k]; r < starts[k + 1]; r++)
                for (const word& w : rows[a + r].words)
                    if (w.box.cx() > t.col_x[c] && w.box.cx() < t.col_x[c + 1] &&
                        std::find(held.begin(), held.end(), w.line) == held.end())
                        held.push_back(w.line);
            stacks += held.size() >= 2 ? 1 : 0;
        }
        if (2 * stacks <= ncols) return false;
        size_t band_figures = 0;
        for (size_t r = starts[k]; r < starts[k + 1]; r++) {
            const row_fill f = fill_of(t, rows[a + r], lines);
            size_t figures = 0;
            for (size_t c = 0; c < ncols; c++) figures += f.words[c] && f.numbers[c] * 2 > f.words[c] ? 1 : 0;
            band_figures += figures >= 2 ? 1 : 0;
        }
        figure_rows = std::max(figure_rows, band_figures);
    }
    if (figure_rows >= 2) return false;
    // Labels side by side are alike: columns of one width, of words (a
    // list's names beside a column of their prices read across).
    const std::vector<column_use> use = column_uses(t, rows, a, a + nrows);
    float narrow = 1e9f, wide = 0;
    for (size_t c = 0; c < ncols; c++) {
        if (use[c].numbers * 2 >= use[c].words) return false;
        narrow = std::min(narrow, t.col_x[c + 1] - t.col_x[c]);
        wide = std::max(wide, t.col_x[c + 1] - t.col_x[c]);
    }
    if (wide > k_alike_labels * narrow) return false;
    // A label's box reaches to the next label, past the middle of the white
    // between them: its lines stop short of it, each a line of its own, and
    // none wraps (a street, its town under it). The last reaches as far
    // past its text as half the narrowest white between them.
    std::vector<float> ink0(ncols, 1e9f), ink1(ncols, -1e9f);
    for (size_t r = 0; r < nrows; r++)
        for (const word& w : rows[a + r].words)
            for (size_t c = 0; c < ncols; c++)
                if (w.box.cx() > t.col_x[c] && w.box.cx() < t.col_x[c + 1]) {
                    ink0[c] = std::min(ink0[c], w.box.x0);
                    ink1[c] = std::max(ink1[c], w.box.x1);
                }
    float gutter = 1e9f;
    for (size_t c = 0; c + 1 < ncols; c++) gutter = std::min(gutter, ink0[c + 1] - ink1[c]);
    if (gutter <= 0 || gutter > 1e8f) return false;
    for (size_t c = 1; c < ncols; c++) t.col_x[c] = ink0[c] - std::min(k_label_pad * size, gutter / 4);
    t.col_x.back() = std::max(t.col_x.back(), ink1[ncols - 1] + gutter / 2);
    t.box.x1 = t.col_x.back();
    std::vector<float> row_y{t.row_y.front()};
    for (size_t k = 1; k + 1 < starts.size(); k++)
        row_y.push_back((rows[a + starts[k] - 1].box.y1 + rows[a + starts[k]].box.y0) / 2);
    row_y.push_back(t.row_y.back());
    std::vector<table_cell> cells;
    for (size_t r = 0; r + 1 < row_y.size(); r++)
        for (size_t c = 0; c < ncols; c++) {
            table_cell cell;
            cell.row = int(r);
            cell.col = int(c);
            cell.box = {t.col_x[c], row_y[r], t.col_x[c + 1], row_y[r + 1]};
            cells.push_back(std::move(cell));
        }
    t.row_y = std::move(row_y);
    t.cells = std::move(cells);
    return true;
}

// Joins the rows of t that are one row whose text wraps: a label whose
// next line goes on in lower case beside the row's figures (rows whose
// cells are parted alike, at single spacing). The lines of a heading over
// the figures become one cell over their rows.
void join_wrapped_rows(table& t, const std::vector<row>& rows, size_t a,
                       const std::vector<const text_line*>& lines, const std::vector<segment>* rules) {
    size_t nrows = size_t(t.rows()), ncols = size_t(t.cols());
    std::vector<row_fill> fill;
    for (size_t r = 0; r < nrows; r++) fill.push_back(fill_of(t, rows[a + r], lines));
    std::vector<std::vector<std::pair<int, int>>> shape(nrows);
    for (const table_cell& c : t.cells) shape[size_t(c.row)].push_back({c.col, c.col_span});
    size_t body = nrows;
    for (size_t r = 0; r < nrows && body == nrows; r++) {
        size_t filled = 0, figures = 0;
        for (size_t c = 0; c < ncols; c++) {
            filled += fill[r].words[c] ? 1 : 0;
            figures += fill[r].words[c] && fill[r].numbers[c] * 2 > fill[r].words[c] ? 1 : 0;
        }
        // Labels beside their values are rows of the body, not lines of
        // a heading over it; so is a row of two figures or more beside
        // words (a result's unit and flag beside it and its range).
        if ((filled >= 2 && (figures * 2 >= filled || figures >= 2)) || fill[r].labelled) body = r;
    }
    // A row over them that holds a phrase of words in the last column, in
    // the face of the phrase the body's first row holds there, beside
    // words in another column, is a row of the body too (a manual's
    // options, each beside its text, over its exit codes beside theirs):
    // a heading names its column in a word or two. As heading lines over
    // the codes, the options' rows ran into one.
    if (body < nrows) {
        size_t last = ncols;
        while (last > 0 && !fill[body].words[last - 1]) last--;
        auto phrase_face = [&](size_t r) {
            const row_fill& f = fill[r];
            if (last < 2 || f.words[last - 1] < k_phrase_words ||
                f.numbers[last - 1] * 2 >= f.words[last - 1] ||
                std::count_if(f.words.begin(), f.words.end(), [](size_t w) { return w > 0; }) < 2)
                return -1;
            for (const word& w : rows[a + r].words)
                if (w.box.cx() > t.col_x[last - 1])
                    return lines[size_t(w.line)]->glyphs[size_t(w.first)].font;
            return -1;
        };
        const int face = phrase_face(body);
        for (size_t r = 0; r < body && face >= 0; r++)
            if (phrase_face(r) == face) {
                body = r;
                break;
            }
    }
    // Blocks of lines side by side (a letter's foot: an office's address
    // in each column, its telephone number last) read as heading lines
    // over one row of figures. A table's figures stand apart from its
    // heading; these go on at the lines' own pitch, unruled: each column
    // is one block, and the table one row. Row by row, a sentence wrapped
    // in one block was cut between two rows.
    if (body + 1 == nrows && body >= 2 && block_lines(t, rows, a, nrows, shape, rules)) {
        // (Each block one cell down the rows, as a heading's lines are: the
        // rows a cell spans are not cut again at the lines' baselines.)
        std::vector<table_cell> cells;
        for (table_cell& c : t.cells) {
            if (c.row != 0) continue;
            c.row_span = int(nrows);
            c.box.y1 = t.row_y.back();
            cells.push_back(std::move(c));
        }
        t.cells = std::move(cells);
        return;
    }
    const bool headed = body < nrows && body >= 2;
    if (headed) {
        stack_heading_lines(t, rows, a, fill, body, lines, rules);
        span_group_headings(t, rows, a, fill, body);
    }
    std::vector<char> joins(nrows, 0);  // row r + 1 joins row r
    for (size_t r = 0; r + 1 < nrows; r++) {
        const row &up = rows[a + r], &down = rows[a + r + 1];
        if (shape[r] != shape[r + 1] || down.box.y0 - up.box.y1 > k_wrap_gap * up.size) continue;
        size_t up_cols = 0, only = 0;
        for (size_t c = 0; c < ncols; c++)
            if (fill[r].words[c]) {
                up_cols++;
                only = c;
            }
        size_t down_cols = 0, down_only = 0;
        for (size_t c = 0; c < ncols; c++)
            if (fill[r + 1].words[c]) {
                down_cols++;
                down_only = c;
            }
        // The label's next line goes on in lower case, in the label's face:
        // under a label alone beside the row's figures, or alone under a
        // row's label. (A group's heading in bold over a row whose label
        // opens in lower case, "pH", is no label wrapping.)
        auto same_face = [&](size_t c) {
            int up_face = -1, down_face = -1;
            for (const word& w : up.words)
                if (w.box.cx() > t.col_x[c] && w.box.cx() < t.col_x[c + 1])
                    up_face = lines[size_t(w.line)]->glyphs[size_t(w.last - 1)].font;
            for (const word& w : down.words)
                if (w.box.cx() > t.col_x[c] && w.box.cx() < t.col_x[c + 1]) {
                    down_face = lines[size_t(w.line)]->glyphs[size_t(w.first)].font;
                    break;
                }
            return up_face == down_face;
        };
        bool goes_on =
            (up_cols == 1 && fill[r + 1].words[only] && fill[r + 1].lower_start[only] && same_face(only)) ||
            (down_cols == 1 && fill[r].words[down_only] && fill[r + 1].lower_start[down_only] &&
             same_face(down_only));
        joins[r] = goes_on && (body == nrows || r >= body);
    }
    // A label set in the middle of the row beside its text's two lines (a
    // web page's cell centred down its row) stands on a baseline of its
    // own between them: the three are one row.
    auto alone_in = [&](size_t r, size_t& col) {
        size_t n = 0;
        for (size_t c = 0; c < ncols; c++)
            if (fill[r].words[c]) n++, col = c;
        return n == 1;
    };
    for (size_t r = 0; r + 2 < nrows; r++) {
        const row &up = rows[a + r], &mid = rows[a + r + 1], &down = rows[a + r + 2];
        size_t c = 0, d = 0;
        if (shape[r] != shape[r + 1] || shape[r] != shape[r + 2] || !alone_in(r, c) || !alone_in(r + 2, d) ||
            c != d || !fill[r + 2].lower_start[c] || fill[r + 1].words[c] ||
            down.box.y0 - up.box.y1 > k_wrap_gap * up.size || mid.box.y0 < up.box.y0 ||
            mid.box.y1 > down.box.y1 || (body < nrows && r < body))
            continue;
        joins[r] = joins[r + 1] = 1;
    }
    // Heading rows over the first row of figures that stack as one row's
    // lines (heads that wrap, a short head set about the middle beside
    // them) are one row, unless a heading spans a group of columns.
    size_t head = 0;
    if (!headed)
        head = stacked_heading_rows(t, rows, a, shape, joins);
    else if (std::none_of(t.cells.begin(), t.cells.end(),
                          [&](const table_cell& c) { return size_t(c.row) < body && c.col_span > 1; }) &&
             stacked_heading_rows(t, rows, a, shape, joins) == body)
        head = body;
    for (size_t r = 0; r + 1 < head; r++) joins[r] = 1;
    std::vector<float> row_y{t.row_y[0]};
    std::vector<int> new_row(nrows, 0);
    for (size_t r = 0; r < nrows; r++) {
        if (r > 0 && !joins[r - 1]) row_y.push_back(t.row_y[r]);
        new_row[r] = int(row_y.size()) - 1;
    }
    row_y.push_back(t.row_y[nrows]);
    if (row_y.size() == t.row_y.size()) return;
    std::vector<table_cell> cells;
    for (const table_cell& c : t.cells) {
        if (c.row > 0 && joins[size_t(c.row) - 1]) continue;
        table_cell n = c;
        n.row = new_row[size_t(c.row)];
        n.row_span = new_row[size_t(c.row + c.row_span - 1)] - n.row + 1;
        n.box.y0 = row_y[size_t(n.row)];
        n.box.y1 = row_y[size_t(n.row + n.row_span)];
        cells.push_back(std::move(n));
    }
    t.row_y = std::move(row_y);
    t.cells = std::move(cells);
}

// A cell whose text stands much taller than the rest of its row (a large
// title beside rows of small print) reaches over the rows above and below it that its
// text covers more than half of, where the cells it covers there are empty.
void span_tall_cells(table& t, const std::vector<row>& rows, size_t a) {
    auto words_in = [&](const table_cell& c, float& top, float& bottom) {
        top = 1e9f;
        bottom = -1e9f;
        for (const word& w : rows[a + size_t(c.row)].words)
            if (w.box.cx() >= c.box.x0 && w.box.cx() <= c.box.x1) {
                top = std::min(top, w.box.y0);
                bottom = std::max(bottom, w.box.y1);
            }
        return top <= bottom;
    };
    // The plain empty cells of row r over exactly the columns of c.
    auto empty_under = [&](const table_cell& c, int r, std::vector<size_t>& found) {
        found.clear();
        int covered = 0;
        for (size_t i = 0; i < t.cells.size(); i++) {
            const table_cell& o = t.cells[i];
            if (o.row != r || o.col + o.col_span <= c.col || o.col >= c.col + c.col_span) continue;
            float top, bottom;
            if (o.row_span != 1 || o.col < c.col || o.col + o.col_span > c.col + c.col_span ||
                words_in(o, top, bottom))
                return false;
            covered += o.col_span;
            found.push_back(i);
        }
        return covered == c.col_span;
    };
    const int nrows = t.rows();
    std::vector<char> gone(t.cells.size(), 0);
    std::vector<size_t> found;
    for (size_t i = 0; i < t.cells.size(); i++) {
        table_cell& c = t.cells[i];
        float top, bottom;
        if (gone[i] || c.row_span != 1 || !words_in(c, top, bottom)) continue;
        // Only text set much larger than the rest of its row: headings
        // staggered over rows of small height stay in their rows.
        float others = 0;
        for (const word& w : rows[a + size_t(c.row)].words)
            if (w.box.cx() < c.box.x0 || w.box.cx() > c.box.x1) others = std::max(others, w.box.height());
        // Alone in its row (a figure's second line in a box, its unit),
        // it is told against the lower of the rows beside it.
        if (others <= 0)
            for (int d : {-1, 1}) {
                float beside = 0;
                if (c.row + d >= 0 && c.row + d < nrows)
                    for (const word& w : rows[a + size_t(c.row + d)].words)
                        beside = std::max(beside, w.box.height());
                if (beside > 0) others = others > 0 ? std::min(others, beside) : beside;
            }
        if (others <= 0 || bottom - top < k_tall * others) continue;
        int r0 = c.row, r1 = c.row;
        while (r0 > 0 && top < (t.row_y[size_t(r0) - 1] + t.row_y[size_t(r0)]) / 2 &&
               empty_under(c, r0 - 1, found)) {
            for (size_t k : found) gone[k] = 1;
            r0--;
        }
        while (r1 + 1 < nrows && bottom > (t.row_y[size_t(r1) + 1] + t.row_y[size_t(r1) + 2]) / 2 &&
               empty_under(c, r1 + 1, found)) {
            for (size_t k : found) gone[k] = 1;
            r1++;
        }
        if (r0 == r1) continue;
        c.row = r0;
        c.row_span = r1 - r0 + 1;
        c.box.y0 = t.row_y[size_t(r0)];
        c.box.y1 = t.row_y[size_t(r1) + 1];
    }
    std::vector<table_cell> kept;
    for (size_t i = 0; i < t.cells.size(); i++)
        if (!gone[i]) kept.push_back(std::move(t.cells[i]));
    std::stable_sort(kept.begin(), kept.end(), [](const table_cell& x, const table_cell& y) {
        return x.row != y.row ? x.row < y.row : x.col < y.col;
    });
    t.cells = std::move(kept);
}

// Whether the lines either side of x in rows [a, b), two lines or more a
// side, are all of one size and step down at one pitch, the same on both
// sides, about one middle: blocks centred in boxes of one height (a sheet
// of labels, of badges), one a line longer than the next, whose lines fall
// half a pitch off each other's. They are cells of one row of boxes, not
// blocks each at its own pitch (a letter's address beside its sender's
// lines starts and ends where it will). A side's lines just over or under
// the rows, at its pitch, are its block's too (the longer block's last
// line, alone in its row, ends no run of rows).
bool one_pitch(const std::vector<row>& rows, size_t a, size_t b, const std::vector<const text_line*>& lines,
               float x) {
    std::vector<float> bases[2];
    float size = 0;
    for (size_t r = a; r < b; r++)
        for (const word& w : rows[r].words) {
            const text_line& l = *lines[size_t(w.line)];
            if (size == 0) size = l.size();
            if (std::fabs(l.size() - size) > k_same_size * size) return false;
            bases[w.box.cx() < x ? 0 : 1].push_back(l.baseline);
        }
    float pitch = -1;
    for (std::vector<float>& s : bases) {
        std::sort(s.begin(), s.end());
        // Lines of one level (the cells of a side's columns) are one step.
        s.erase(
            std::unique(s.begin(), s.end(), [&](float p, float q) { return q - p <= k_level_base * size; }),
            s.end());
        if (s.size() < 2) return false;
        for (size_t i = 1; i < s.size(); i++) {
            const float step = s[i] - s[i - 1];
            if (pitch < 0) pitch = step;
            if (std::fabs(step - pitch) > k_level_base * size) return false;
        }
    }
    // The side all of row r's words stand on, or -1.
    auto side_of = [&](const row& r) {
        int side = -1;
        for (const word& w : r.words) {
            const int s = w.box.cx() < x ? 0 : 1;
            if (side >= 0 && s != side) return -1;
            side = s;
        }
        return std::fabs(r.size - size) <= k_same_size * size ? side : -1;
    };
    for (size_t r = b; r < rows.size(); r++) {
        const int s = side_of(rows[r]);
        if (s < 0 || std::fabs(rows[r].base - bases[s].back() - pitch) > k_level_base * size) break;
        bases[s].push_back(rows[r].base);
    }
    for (size_t r = a; r-- > 0;) {
        const int s = side_of(rows[r]);
        if (s < 0 || std::fabs(bases[s].front() - rows[r].base - pitch) > k_level_base * size) break;
        bases[s].insert(bases[s].begin(), rows[r].base);
    }
    return std::fabs(bases[0].front() + bases[0].back() - bases[1].front() - bases[1].back()) <=
           2 * k_level_base * size;
}

// Whether the lines either side of x never share a baseline where lines of
// one size stand side by side in a row, in a few rows: two blocks each
// set at its own pitch (an address beside an account box) whose rows fall
// together only within a row's tolerance. A table sets its cells' lines of
// one size on one baseline.
bool off_baselines(const std::vector<row>& rows, size_t a, size_t b,
                   const std::vector<const text_line*>& lines, float x) {
    if (one_pitch(rows, a, b, lines, x)) return false;
    size_t beside = 0;
    for (size_t r = a; r < b; r++) {
        bool pair = false;
        for (const word& p : rows[r].words)
            for (const word& q : rows[r].words) {
                if (p.box.cx() >= x || q.box.cx() < x) continue;
                const text_line& lp = *lines[size_t(p.line)];
                const text_line& lq = *lines[size_t(q.line)];
                const float size = std::max(lp.size(), lq.size());
                if (std::fabs(lp.size() - lq.size()) > k_same_size * size) continue;
                if (std::fabs(lp.baseline - lq.baseline) <= k_level_base * size) return false;
                pair = true;
            }
        beside += pair ? 1 : 0;
    }
    return beside >= k_least_swaps;
}

// Where the columns of t part into two blocks side by side, each with its
// own rhythm: at one of its bounds, two groups of two columns or more (or
// one, across a gutter) whose rows interleave, rows with words on one side
// only coming right under rows with words on the other side only, again
// and again (a menu's two columns of dishes and prices; an address beside
// a letter's reference lines). A table whose rows read across leaves a
// side's cells empty in a row instead. Two sides of as many columns and
// one width (the page's columns) need fewer such rows. So do two sides
// whose lines side by side never share a baseline. Answers the bound's
// index into t.col_x, or 0.
size_t blocks_side_by_side(const table& t, const std::vector<row>& rows, size_t a, size_t b,
                           const std::vector<const text_line*>& lines) {
    const size_t ncols = t.col_x.size() - 1;
    for (size_t c = 1; c < ncols; c++) {
        const float x = t.col_x[c];
        const bool own_pitch = off_baselines(rows, a, b, lines, x);
        int last = 0;  // the side of the last row with words on one side only: -1 left, 1 right
        size_t swaps = 0;
        float left_ink = -1e9f, right_ink = 1e9f, size = 0;
        for (size_t r = a; r < b; r++) {
            bool l = false, rt = false, figures = true;
            for (const word& w : rows[r].words) {
                figures = figures && w.number;
                const bool on_left = w.box.cx() < x;
                (on_left ? l : rt) = true;
                if (on_left)
                    left_ink = std::max(left_ink, w.box.x1);
                else
                    right_ink = std::min(right_ink, w.box.x0);
            }
            size = std::max(size, rows[r].size);
            // Figures alone on one side (a statement's subtotal under its
            // column of figures, the next section's heading after it) are
            // rows of one table, not the other block's turn.
            const int side = l == rt || figures ? 0 : (l ? -1 : 1);
            if (side != 0 && last != 0 && side != last) swaps++;
            last = side;
        }
        // A side of one column (dishes whose descriptions run under their
        // prices) parts from the other only at a page's gutter.
        if ((c < 2 || c + 2 > ncols) && right_ink - left_ink < k_gutter * size) continue;
        // Halves alike (a page's two columns of one kind) need fewer.
        const float left_width = x - t.col_x.front(), right_width = t.col_x.back() - x;
        const bool alike = 2 * c == ncols && std::fabs(left_width - right_width) <=
                                                 k_alike_widths * std::max(left_width, right_width);
        if (own_pitch || swaps >= std::max<size_t>(k_least_swaps, (b - a) / k_swap_share) ||
            (alike && swaps >= k_least_swaps_alike))
            return c;
    }
    return 0;
}

// Whether two columns parted at `x` are two blocks each at its own pitch
// whose heights overlap, each running on past the other (a letterhead's
// contact lines at the right starting over the recipient's address at the
// left, the address running on under them) or one over and under the
// other: with the rows of one side close over or under rows [a, b), the
// sides' first baselines stand a row's tolerance or more apart, and so do
// their last ones, and some row holds both sides' lines off one baseline
// (lines that drift past each other). Each side is a few lines, a wide
// white apart. Cells row by row would read the two blocks across each
// other.
bool staggered_blocks(const std::vector<row>& rows, size_t a, size_t b,
                      const std::vector<const text_line*>& lines, float x) {
    // Words on the left (-1), the right (1) or both sides (0) of x.
    auto side_of = [&](const row& r) {
        bool l = false, rt = false;
        for (const word& w : r.words) (w.box.cx() < x ? l : rt) = true;
        return l && rt ? 0 : l ? -1 : 1;
    };
    // The ink of side `s` in rows [lo, hi): its top and its foot.
    auto extent = [&](size_t lo, size_t hi, int s) {
        std::pair<float, float> e{1e9f, -1e9f};
        for (size_t r = lo; r < hi; r++)
            for (const word& w : rows[r].words)
                if ((w.box.cx() < x ? -1 : 1) == s) {
                    e.first = std::min(e.first, w.box.y0);
                    e.second = std::max(e.second, w.box.y1);
                }
        return e;
    };
    // Rows of one side next to the run, close over or under that side's
    // lines in it, join it.
    size_t lo = a, hi = b;
    while (lo > 0 && side_of(rows[lo - 1]) != 0 &&
           extent(lo, hi, side_of(rows[lo - 1])).first - rows[lo - 1].box.y1 <= rows[lo - 1].size)
        lo--;
    while (hi < rows.size() && side_of(rows[hi]) != 0 &&
           rows[hi].box.y0 - extent(lo, hi, side_of(rows[hi])).second <= rows[hi].size)
        hi++;
    // Each side's first and last baselines with their lines' sizes, and
    // the size of all their lines. (A monogram set large on the first row
    // widens no tolerance of the last.)
    float first[2] = {1e9f, 1e9f}, last[2] = {-1e9f, -1e9f}, size = 0;
    float first_size[2] = {0, 0}, last_size[2] = {0, 0};
    for (size_t r = lo; r < hi; r++)
        for (const word& w : rows[r].words) {
            const text_line& l = *lines[size_t(w.line)];
            const int s = w.box.cx() < x ? 0 : 1;
            if (l.baseline < first[s]) {
                first[s] = l.baseline;
                first_size[s] = l.size();
            }
            if (l.baseline > last[s]) {
                last[s] = l.baseline;
                last_size[s] = l.size();
            }
            size = std::max(size, l.size());
        }
    if (one_pitch(rows, lo, hi, lines, x)) return false;
    if (std::fabs(first[0] - first[1]) <= k_row_tol * std::max(first_size[0], first_size[1]) ||
        std::fabs(last[0] - last[1]) <= k_row_tol * std::max(last_size[0], last_size[1]))
        return false;
    // A few lines each side, a wide white apart.
    std::vector<int> held[2];
    float left_ink = -1e9f, right_ink = 1e9f;
    for (size_t r = lo; r < hi; r++)
        for (const word& w : rows[r].words) {
            const bool left = w.box.cx() < x;
            std::vector<int>& h = held[left ? 0 : 1];
            if (std::find(h.begin(), h.end(), w.line) == h.end()) h.push_back(w.line);
            if (left)
                left_ink = std::max(left_ink, w.box.x1);
            else
                right_ink = std::min(right_ink, w.box.x0);
        }
    if (held[0].size() > k_block_lines || held[1].size() > k_block_lines ||
        right_ink - left_ink < k_block_gutter * size)
        return false;
    bool drift = false;
    for (size_t r = lo; r < hi; r++) {
        if (side_of(rows[r]) != 0) continue;
        bool level = false;
        for (const word& p : rows[r].words)
            for (const word& q : rows[r].words) {
                if ((p.box.cx() < x) == (q.box.cx() < x)) continue;
                const text_line& lp = *lines[size_t(p.line)];
                const text_line& lq = *lines[size_t(q.line)];
                level = level ||
                        std::fabs(lp.baseline - lq.baseline) <= k_same_base * std::min(lp.size(), lq.size());
            }
        drift = drift || !level;
    }
    return drift;
}

// The column boundaries of rows [a, b) at their white strips (and those
// strips' middles); `x0`, `x1` the run's ink.
void column_seps(const std::vector<row>& rows, size_t a, size_t b, float x0, float x1,
                 std::vector<float>& seps, std::vector<float>& mids, std::vector<strip>* parting = nullptr) {
    std::vector<strip> strips = white_strips(rows, a, b, x0, x1, int(b - a) / k_crossing_share);
    float space = word_space(rows, a, b, strips);
    for (size_t k = 0; k < strips.size(); k++)
        if (parts_columns(rows, a, b, strips, k, space)) {
            seps.push_back(strips[k].x);
            mids.push_back(strips[k].mid);
            if (parting != nullptr) parting->push_back(strips[k]);
        }
}

// Whether some column between `seps` holds words of rows [a, h) (the
// headings) but none of rows [h, b) (the figures).
bool heading_only_column(const std::vector<row>& rows, size_t a, size_t h, size_t b,
                         const std::vector<float>& seps) {
    std::vector<char> heads(seps.size() + 1, 0), body(seps.size() + 1, 0);
    for (size_t r = a; r < b; r++)
        for (const word& w : rows[r].words) {
            const size_t c = size_t(std::upper_bound(seps.begin(), seps.end(), w.box.cx()) - seps.begin());
            (r < h ? heads : body)[c] = 1;
        }
    for (size_t c = 0; c < heads.size(); c++)
        if (heads[c] && !body[c]) return true;
    return false;
}

// Headings set flush left over figures set flush right (a sheet printed
// without its grid) may stand in the white between the figures' columns,
// nearer the column before than their own: the strips of all rows then
// part each heading from its figures. The boundaries are those of the
// figures' rows [h, b), each moved within its strip clear of the headings
// of rows [a, h) there: a heading reaching into a column goes with it; one
// wholly within the strip goes with the column flush against that side
// (figures flush right take the white before them), or the nearer one.
void seps_under_headings(const std::vector<row>& rows, size_t a, size_t h, size_t b, float x0, float x1,
                         std::vector<float>& seps, std::vector<float>& mids) {
    std::vector<strip> strips;
    column_seps(rows, h, b, x0, x1, seps, mids, &strips);
    const size_t n = seps.size() + 1;
    // Per column: whether its words of the figures' rows keep to one edge.
    std::vector<float> lo0(n, 1e9f), hi0(n, -1e9f), lo1(n, 1e9f), hi1(n, -1e9f);
    std::vector<char> figures(n, 1);
    for (size_t r = h; r < b; r++) {
        std::vector<float> first(n, 1e9f), last(n, -1e9f);
        for (const word& w : rows[r].words) {
            const size_t c = size_t(std::upper_bound(seps.begin(), seps.end(), w.box.cx()) - seps.begin());
            first[c] = std::min(first[c], w.box.x0);
            last[c] = std::max(last[c], w.box.x1);
            figures[c] = figures[c] && w.number;
        }
        for (size_t c = 0; c < n; c++)
            if (first[c] < 1e9f) {
                lo0[c] = std::min(lo0[c], first[c]), hi0[c] = std::max(hi0[c], first[c]);
                lo1[c] = std::min(lo1[c], last[c]), hi1[c] = std::max(hi1[c], last[c]);
            }
    }
    auto flush_right = [&](size_t c) { return hi1[c] >= lo1[c] && hi1[c] - lo1[c] <= k_edge_tol; };
    auto flush_left = [&](size_t c) {
        return hi0[c] >= lo0[c] && hi0[c] - lo0[c] <= k_edge_tol && !(figures[c] && flush_right(c));
    };
    for (size_t k = 0; k < seps.size(); k++) {
        const float g0 = strips[k].mid - strips[k].width / 2, g1 = strips[k].mid + strips[k].width / 2;
        float lo = g0, hi = g1;
        bool any = false;
        for (size_t r = a; r < h; r++)
            for (const word& w : rows[r].words) {
                if (w.box.x1 <= g0 || w.box.x0 >= g1) continue;
                any = true;
                bool left = w.box.x0 < g0;
                if (!left && w.box.x1 <= g1) {
                    const bool right_claims = flush_right(k + 1), left_claims = flush_left(k);
                    // Where both sides or neither claim it, the side whose
                    // column has no heading in the row yet, or the nearer.
                    const float before = k > 0 ? strips[k - 1].mid + strips[k - 1].width / 2 : x0;
                    const float after =
                        k + 1 < strips.size() ? strips[k + 1].mid - strips[k + 1].width / 2 : x1;
                    bool left_taken = false, right_taken = false;
                    for (const word& o : rows[r].words) {
                        left_taken = left_taken || (o.box.x1 <= g0 && o.box.x1 > before);
                        right_taken = right_taken || (o.box.x0 >= g1 && o.box.x0 < after);
                    }
                    if (left_claims != right_claims)
                        left = left_claims;
                    else if (left_taken != right_taken)
                        left = right_taken;
                    else
                        left = w.box.x0 - g0 < g1 - w.box.x1;
                }
                if (left)
                    lo = std::max(lo, w.box.x1);
                else
                    hi = std::min(hi, w.box.x0);
            }
        if (any && lo <= hi) seps[k] = (lo + hi) / 2;
    }
}

// Whether a word of rows [a, h) stands in another column between
// `before` than between `after` (as many boundaries each).
bool headings_move(const std::vector<row>& rows, size_t a, size_t h, const std::vector<float>& before,
                   const std::vector<float>& after) {
    for (size_t r = a; r < h; r++)
        for (const word& w : rows[r].words)
            if (std::upper_bound(before.begin(), before.end(), w.box.cx()) - before.begin() !=
                std::upper_bound(after.begin(), after.end(), w.box.cx()) - after.begin())
                return true;
    return false;
}

// Whether the words of rows [a, b) right of x (left of it, `left`) stand
// as one phrase on each row; `ends` takes where each such row's phrase
// ends, `words` counts them.
bool one_phrase_a_row(const std::vector<row>& rows, size_t a, size_t b, float x, bool left,
                      std::vector<float>& ends, size_t& words) {
    for (size_t r = a; r < b; r++) {
        int phrase = -1;
        float end = -1e9f;
        for (const word& w : rows[r].words) {
            if ((w.box.cx() < x) != left) continue;
            if (phrase >= 0 && w.phrase != phrase) return false;
            phrase = w.phrase;
            end = std::max(end, w.box.x1);
            words++;
        }
        if (phrase >= 0) ends.push_back(end);
    }
    return true;
}

// Whether dot leaders run across every one of the column bounds `seps` of
// rows [a, b), in two rows or more and in half the rows that hold a leader
// at least: the white that the dots, no words, leave left of a price
// list's prices, not a column gap. Cut there, each row's leader would
// break in two cells; its lines read whole instead. So do a price list's
// columns side by side, its rows on common baselines: the bounds no leader
// crosses are its gutters, and each column between them has its leaders.
bool leaders_across_bounds(const std::vector<row>& rows, size_t a, size_t b, const std::vector<float>& seps) {
    std::vector<std::vector<std::pair<float, float>>> leaders;
    for (size_t r = a; r < b; r++)
        if (!rows[r].leader_reach.empty()) leaders.push_back(rows[r].leader_reach);
    return leaders_make_price_list(seps, leaders);
}

// Where a run is two blocks side by side and one of them a single column:
// the bound between them, and the side of several columns (0 left of it,
// 1 right), which may hold a table of its own.
struct blocks_apart {
    float x = 0;
    int side = -1;
    bool beside = false;  // the rows part into blocks side by side
};

// Whether the columns of t over rows [a, b) start at one pitch: their
// first words' left edges stand evenly apart across the run.
bool starts_at_one_pitch(const table& t, const std::vector<row>& rows, size_t a, size_t b) {
    const size_t n = t.col_x.size() - 1;
    std::vector<float> start(n, 1e9f);
    for (size_t r = a; r < b; r++)
        for (const word& w : rows[r].words) {
            size_t c = 0;
            while (c + 1 < n && w.box.cx() > t.col_x[c + 1]) c++;
            start[c] = std::min(start[c], w.box.x0);
        }
    if (n < 2 || start.back() >= 1e9f) return false;
    const float pitch = (start.back() - start.front()) / float(n - 1);
    for (size_t c = 1; c < n; c++)
        if (std::fabs(start[c] - start[c - 1] - pitch) > k_alike_widths * pitch) return false;
    return true;
}

// The table over rows [a, b), or none (and then, in `apart`, where the
// rows part into an address beside a block of several columns). `rules`
// are the page's drawn rules, where known.
bool table_of_run(const std::vector<row>& rows, size_t a, size_t b,
                  const std::vector<const text_line*>& lines, table& t, blocks_apart* apart = nullptr,
                  const std::vector<segment>* rules = nullptr) {
    rect box = rows[a].box;
    for (size_t r = a; r < b; r++) box.add(rows[r].box);
    std::vector<float> seps, mids;
    column_seps(rows, a, b, box.x0, box.x1, seps, mids);
    // Headings that the strips of all rows leave in columns of their own,
    // above rows of figures, are set over the figures' columns instead.
    size_t h = a;
    while (h < b &&
           std::none_of(rows[h].words.begin(), rows[h].words.end(), [](const word& w) { return w.number; }))
        h++;
    // So are headings that the white before them joins to the column on
    // their left (a sheet's headings flush left, its figures flush right:
    // "Feb" just past January's figures, in the white before its own).
    if (h > a && b - h >= k_min_rows) {
        const bool alone = heading_only_column(rows, a, h, b, seps);
        std::vector<float> under, under_mids;
        if (alone || !seps.empty()) seps_under_headings(rows, a, h, b, box.x0, box.x1, under, under_mids);
        if (!under.empty() && !heading_only_column(rows, a, h, b, under) &&
            (alone || (under.size() == seps.size() && headings_move(rows, a, h, seps, under)))) {
            seps.swap(under);
            mids.swap(under_mids);
        }
    }
    if (seps.empty() || seps.size() + 1 > k_max_cols || leaders_across_bounds(rows, a, b, seps)) return false;
    t = table();
    t.box = box;
    t.col_x.push_back(box.x0);
    t.col_x.insert(t.col_x.end(), seps.begin(), seps.end());
    t.col_x.push_back(box.x1);
    t.row_y.push_back(box.y0);
    for (size_t r = a + 1; r < b; r++) {
        float y = rows[r - 1].box.y1 < rows[r].box.y0
                      ? (rows[r - 1].box.y1 + rows[r].box.y0) / 2
                      : row_cut(rows[r - 1].base, rows[r - 1].size, rows[r].base, rows[r].size);
        t.row_y.push_back(std::max(y, t.row_y.back()));
    }
    t.row_y.push_back(box.y1);
    fill_cells(t, rows, a, b, mids);
    if (aligned_but_no_table(t, rows, a, b, lines, rules)) return false;
    // (A table found already keeps the rows it grows by.)
    if (apart && t.cols() == 2 && staggered_blocks(rows, a, b, lines, t.col_x[1])) {
        apart->beside = true;
        return false;
    }
    if (const size_t c = blocks_side_by_side(t, rows, a, b, lines)) {
        if (apart) apart->beside = true;
        const size_t ncols = t.col_x.size() - 1;
        // A side of one column that holds one phrase a row (an address)
        // beside a side of several: that one may be a table of its own.
        std::vector<float> ends;
        size_t words = 0;
        // A side that runs on longer than an address, its column starting
        // as far from the next as each of the other side's from its next
        // (a section's three columns of headed lists, the second and third
        // level by chance), is one of the page's columns beside others.
        if (apart && ncols > 2 && (c == 1 || c + 1 == ncols) &&
            one_phrase_a_row(rows, a, b, t.col_x[c], c == 1, ends, words) &&
            !(ends.size() > k_block_lines && starts_at_one_pitch(t, rows, a, b)))
            *apart = {t.col_x[c], c == 1 ? 1 : 0};
        return false;
    }
    // Most rows hold words in two cells or more.
    size_t multi = 0;
    for (size_t r = a; r < b; r++) {
        size_t cells = 0;
        for (const table_cell& c : t.cells) {
            if (c.row != int(r - a)) continue;
            bool any = false;
            for (const word& w : rows[r].words)
                any = any || (w.box.cx() >= c.box.x0 && w.box.cx() <= c.box.x1);
            cells += any ? 1 : 0;
        }
        multi += cells >= 2 ? 1 : 0;
    }
    if (multi * 2 < b - a) return false;
    if (blocks_in_bands(t, rows, a, lines)) return true;
    join_wrapped_rows(t, rows, a, lines, rules);
    if (size_t(t.rows()) == b - a) span_tall_cells(t, rows, a);
    return true;
}

// The two boxes share some area.
bool meets(const rect& a, const rect& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

bool centre_inside(const rect& r, const rect& box) {
    return r.cx() >= box.x0 && r.cx() <= box.x1 && r.cy() >= box.y0 && r.cy() <= box.y1;
}

// The horizontal lines with text whose centres fall outside all `tables`
// (or inside `within` when it is given).
std::vector<const text_line*> select_lines(const std::vector<text_line>& lines,
                                           const std::vector<table>& tables, const rect* within) {
    std::vector<const text_line*> out;
    for (const text_line& l : lines) {
        if (!l.horizontal || l.glyphs.empty()) continue;
        if (std::all_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U' '; }))
            continue;
        if (within) {
            if (centre_inside(l.box, *within)) out.push_back(&l);
            continue;
        }
        bool in_table = false;
        for (const table& t : tables) in_table = in_table || centre_inside(l.box, t.box);
        if (!in_table) out.push_back(&l);
    }
    return out;
}

// A table drawn with rules that part its rows but no columns: one column,
// or horizontal rules only.
bool no_drawn_columns(const table& t) {
    if (t.cols() <= 1) return true;
    return std::none_of(t.borders.begin(), t.borders.end(), [](const segment& s) { return !s.horizontal(); });
}

// The table over `area` from the alignment of its text, inside the frame of
// the drawn table `t` (whose rules stay its borders); false where its text
// is no table or has fewer than `min_cols` columns.
bool regrid_by_alignment(const table& t, const rect& area, const std::vector<text_line>& lines, int min_cols,
                         table& n) {
    std::vector<const text_line*> inside = select_lines(lines, {}, &area);
    if (inside.size() > k_max_lines) return false;
    std::vector<row> rows = rows_of(inside);
    if (rows.size() < 2) return false;
    if (!table_of_run(rows, 0, rows.size(), inside, n, nullptr, &t.borders) || n.cols() < min_cols)
        return false;
    n.col_x.front() = std::min(n.col_x.front(), area.x0);
    n.col_x.back() = std::max(n.col_x.back(), area.x1);
    n.row_y.front() = std::min(n.row_y.front(), area.y0);
    n.row_y.back() = std::max(n.row_y.back(), area.y1);
    for (table_cell& c : n.cells) {
        c.box.x0 = n.col_x[size_t(c.col)];
        c.box.x1 = n.col_x[size_t(c.col + c.col_span)];
        c.box.y0 = n.row_y[size_t(c.row)];
        c.box.y1 = n.row_y[size_t(c.row + c.row_span)];
    }
    n.box = {n.col_x.front(), n.row_y.front(), n.col_x.back(), n.row_y.back()};
    n.borders = t.borders;
    bounds_onto_rules(n, inside);
    return true;
}

// Whether the white at x is the gap after a list's bullets (a plan's
// features listed in its drawn cell): each row with a word between lo and x
// has a bullet alone there and its item's text after x. Cut there, the
// bullets stood in a column of their own, apart from their items.
bool after_bullets(const std::vector<row>& rows, float lo, float x) {
    size_t bullets = 0;
    for (const row& r : rows) {
        size_t left = 0, right = 0;
        bool bullet = false;
        for (const word& w : r.words) {
            if (w.box.cx() <= lo) continue;
            if (w.box.cx() < x) {
                left++;
                bullet = w.bullet;
            } else {
                right++;
            }
        }
        if (left == 0) continue;
        if (left > 1 || !bullet || right == 0) return false;
        bullets++;
    }
    return bullets > 0;
}

// The x positions that part the text of grid column c of a drawn table
// into columns of its own (figures side by side under one drawn column).
std::vector<float> columns_within(const table& t, size_t c, const std::vector<row>& rows) {
    float x0 = t.col_x[c], x1 = t.col_x[c + 1];
    std::vector<row> sub;
    for (const row& r : rows) {
        row n = r;
        n.words.clear();
        for (const word& w : r.words)
            if (w.box.cx() > x0 && w.box.cx() < x1) n.words.push_back(w);
        if (!n.words.empty()) sub.push_back(std::move(n));
    }
    std::vector<float> seps;
    if (sub.size() < k_min_rows) return seps;
    std::vector<strip> strips = white_strips(sub, 0, sub.size(), x0, x1, int(sub.size()) / k_crossing_share);
    float space = word_space(sub, 0, sub.size(), strips);
    for (size_t k = 0; k < strips.size(); k++)
        if (parts_columns(sub, 0, sub.size(), strips, k, space, k_min_rows) &&
            !after_bullets(sub, seps.empty() ? x0 : seps.back(), strips[k].x))
            seps.push_back(strips[k].x);
    return seps;
}

// Sets t's column bounds to col_x, which holds all its old ones (old bound
// k at first[k]): a cell that `cut` names is cut at the bounds within it
// but those `crossed` holds for (a word of it crosses them); other cells
// span them.
template <class Cut, class Crossed>
void cut_columns(table& t, const std::vector<float>& col_x, const std::vector<size_t>& first, Cut cut,
                 Crossed crossed) {
    std::vector<table_cell> cells;
    for (const table_cell& c : t.cells) {
        size_t a = first[size_t(c.col)], b = first[size_t(c.col + c.col_span)];
        if (cut(c, a, b))
            for (size_t k = a; k < b;) {
                size_t end = k + 1;
                while (end < b && crossed(c, col_x[end])) end++;
                table_cell n = c;
                n.col = int(k);
                n.col_span = int(end - k);
                n.box.x0 = col_x[k];
                n.box.x1 = col_x[end];
                cells.push_back(std::move(n));
                k = end;
            }
        else {
            table_cell n = c;
            n.col = int(a);
            n.col_span = int(b - a);
            cells.push_back(std::move(n));
        }
    }
    t.col_x = col_x;
    t.cells = std::move(cells);
}

// Splits the drawn columns of t whose text stands in columns of its own:
// the cells of such a column are cut at the white strips, cells over
// several columns span the new ones too. Answers whether t changed.
bool split_drawn_columns(table& t, const std::vector<text_line>& lines) {
    size_t ncols = size_t(t.cols());
    if (ncols < 1 || t.rows() < 1) return false;
    std::vector<const text_line*> inside = select_lines(lines, {}, &t.box);
    if (inside.size() > k_max_lines) return false;
    std::vector<row> rows = rows_of(inside);
    std::vector<float> col_x{t.col_x[0]};
    std::vector<size_t> first(ncols + 1, 0);
    bool any = false;
    for (size_t c = 0; c < ncols; c++) {
        first[c] = col_x.size() - 1;
        std::vector<float> seps = columns_within(t, c, rows);
        any = any || !seps.empty();
        col_x.insert(col_x.end(), seps.begin(), seps.end());
        col_x.push_back(t.col_x[c + 1]);
    }
    first[ncols] = col_x.size() - 1;
    if (!any || col_x.size() > k_max_cols + 1) return false;
    // A new boundary that a word of a cell crosses does not cut that cell
    // (a heading over the figures).
    auto crossed = [&](const table_cell& c, float x) {
        for (const row& r : rows)
            for (const word& w : r.words)
                if (centre_inside(w.box, c.box) && w.box.x0 < x - 1 && w.box.x1 > x + 1) return true;
        return false;
    };
    // A heading alone in one of the new columns that stands centred over
    // its drawn cell heads the whole group (a rule under "Total" over
    // "Total", "Under 18", "18 and over"): it stays one spanning cell.
    auto group_heading = [&](const table_cell& c, size_t a, size_t b) {
        if (b - a < 2) return false;
        float lo = 1e9f, hi = -1e9f;
        size_t at = 0, n = 0;
        for (const row& r : rows)
            for (const word& w : r.words) {
                if (!centre_inside(w.box, c.box)) continue;
                if (w.number) return false;
                size_t k = a;
                while (k + 1 < b && w.box.cx() > col_x[k + 1]) k++;
                if (n++ && k != at) return false;
                at = k;
                lo = std::min(lo, w.box.x0);
                hi = std::max(hi, w.box.x1);
            }
        return n > 0 && std::fabs((lo + hi) / 2 - c.box.cx()) <= k_group_centring * c.box.width();
    };
    cut_columns(
        t, col_x, first,
        [&](const table_cell& c, size_t a, size_t b) { return c.col_span == 1 && !group_heading(c, a, b); },
        crossed);
    return true;
}

// The cells of t that stand mostly in the band of one of the drawn tables
// `drawn` and reach over it are cut at its column bounds (a row of letter
// boxes, one letter to a box; the boxes of a form's amounts); the rest of
// t spans them.
void keep_drawn_columns(table& t, const std::vector<const table*>& drawn) {
    auto near = [](const std::vector<float>& xs, float x) {
        return std::any_of(xs.begin(), xs.end(), [&](float o) { return std::fabs(o - x) <= k_edge_tol; });
    };
    std::vector<float> col_x = t.col_x;
    for (const table* d : drawn)
        for (float x : d->col_x)
            if (x > t.col_x.front() && x < t.col_x.back() && !near(col_x, x)) col_x.push_back(x);
    if (col_x.size() > k_max_cols + 1) return;
    std::sort(col_x.begin(), col_x.end());
    std::vector<size_t> first;
    for (float x : t.col_x)
        first.push_back(size_t(std::lower_bound(col_x.begin(), col_x.end(), x) - col_x.begin()));
    auto in_band = [](const table_cell& c, const table* d) {
        return 2 * (std::min(c.box.y1, d->box.y1) - std::max(c.box.y0, d->box.y0)) > c.box.y1 - c.box.y0 &&
               c.box.x1 > d->box.x0 && c.box.x0 < d->box.x1;
    };
    cut_columns(
        t, col_x, first,
        [&](const table_cell& c, size_t, size_t) {
            return std::any_of(drawn.begin(), drawn.end(), [&](const table* d) { return in_band(c, d); });
        },
        [&](const table_cell& c, float x) {
            return std::none_of(drawn.begin(), drawn.end(),
                                [&](const table* d) { return in_band(c, d) && near(d->col_x, x); });
        });
}

// The tops and feet of the drawn tables `drawn` that stand inside a row of
// t part that row there (a row of letter boxes a little white under the
// boxes of the row over it, its label beside it): the boxes keep their own
// height. Gridded from the text alone, each box reached up to the row over
// it, and the rows of boxes closed into one grid. No height that a line
// of t's text stands across is cut; the cells of the row are cut in two,
// those spanning rows more span the new row too.
void keep_drawn_rows(table& t, const std::vector<const table*>& drawn, const std::vector<text_line>& lines) {
    // A part lower than this (points) is the text's row bound a hair off
    // the box's side, no white between boxes.
    constexpr float least_part = 3.0f;
    std::vector<float> cuts;
    for (const table* d : drawn)
        for (float y : {d->box.y0, d->box.y1}) cuts.push_back(y);
    std::sort(cuts.begin(), cuts.end());
    for (float y : cuts) {
        size_t r = 0;
        while (r + 1 < t.row_y.size() && t.row_y[r + 1] <= y) r++;
        if (r + 1 >= t.row_y.size() || y - t.row_y[r] < least_part || t.row_y[r + 1] - y < least_part)
            continue;
        const bool across = std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
            return l.box.x1 > t.box.x0 && l.box.x0 < t.box.x1 && l.box.y0 < y && l.box.y1 > y &&
                   std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c != U' '; });
        });
        if (across) continue;
        t.row_y.insert(t.row_y.begin() + std::ptrdiff_t(r) + 1, y);
        std::vector<table_cell> cells;
        for (table_cell c : t.cells) {
            if (c.row > int(r)) {
                c.row++;
            } else if (c.row + c.row_span > int(r)) {
                if (c.row_span > 1) {
                    c.row_span++;
                } else {
                    table_cell upper = c;
                    upper.box.y1 = y;
                    upper.paragraphs.clear();
                    cells.push_back(std::move(upper));
                    c.row++;
                    c.box.y0 = y;
                }
            }
            cells.push_back(std::move(c));
        }
        std::stable_sort(cells.begin(), cells.end(), [](const table_cell& a, const table_cell& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        t.cells = std::move(cells);
    }
}

// A quarter turn of the page: text read downwards (turned clockwise) or
// upwards. `to` maps a page rectangle into the turned text's own frame,
// where its lines run left to right.
struct quarter_turn {
    bool down = true;
    float reach = 0;  // the largest page x (downwards) or y (upwards)
    rect to(const rect& r) const {
        return down ? rect{r.y0, reach - r.x1, r.y1, reach - r.x0}
                    : rect{reach - r.y1, r.x0, reach - r.y0, r.x1};
    }
    rect back(const rect& r) const {
        return down ? rect{reach - r.y1, r.x0, reach - r.y0, r.x1}
                    : rect{r.y0, reach - r.x1, r.y1, reach - r.x0};
    }
};

// Tables whose text is turned a quarter turn: found in the text's own
// frame, so that rows and columns read in its direction. Where one is
// found, all text turned that way is set in that frame (lines running left
// to right), placed from the top left corner of the turned text and
// narrowed to the page's width where needed.
void turned_tables(std::vector<text_line>& lines, std::vector<table>& found, float page_width) {
    for (bool down : {true, false}) {
        std::vector<size_t> turned;
        quarter_turn q;
        q.down = down;
        for (size_t i = 0; i < lines.size(); i++) {
            const text_line& l = lines[i];
            if (l.horizontal || l.glyphs.size() < 2) continue;
            float along = l.glyphs.back().box.cy() - l.glyphs.front().box.cy();
            if ((along > 0) != down || std::fabs(along) < l.box.height() / 2) continue;
            bool in_table = false;
            for (const table& t : found) in_table = in_table || centre_inside(l.box, t.box);
            if (in_table) continue;
            turned.push_back(i);
            q.reach = std::max(q.reach, down ? l.box.x1 : l.box.y1);
        }
        if (turned.size() < k_min_rows * 2) continue;
        std::vector<text_line> own;
        own.reserve(turned.size());
        rect page_area = lines[turned[0]].box, own_area;
        for (size_t i : turned) {
            text_line n = lines[i];
            page_area.add(n.box);
            n.horizontal = true;
            n.box = q.to(n.box);
            for (glyph& g : n.glyphs) g.box = q.to(g.box);
            n.baseline = n.box.y1 - 0.2f * std::max(n.size(), 1.0f);
            own_area = own.empty() ? n.box : own_area;
            own_area.add(n.box);
            own.push_back(std::move(n));
        }
        std::vector<const text_line*> ptrs;
        for (const text_line& l : own) ptrs.push_back(&l);
        std::vector<row> rows = rows_of(ptrs);
        std::vector<table> tables;
        for (auto [a, b] : candidate_runs(rows)) {
            table t;
            if (table_of_run(rows, a, b, ptrs, t)) tables.push_back(std::move(t));
        }
        if (tables.empty()) continue;
        // Placed where the turned text starts, narrowed to the page's width
        // where it is longer than the page is wide.
        float left = std::max(0.0f, std::min(page_area.x0, page_width - page_area.x1));
        float room = std::max(1.0f, page_width - 2 * left);
        float scale = std::min(1.0f, room / std::max(1.0f, own_area.width()));
        float x0 = std::min(page_area.x0, page_width - left - own_area.width() * scale);
        float dy = page_area.y0 - own_area.y0;
        auto place_x = [&](float x) { return x0 + (x - own_area.x0) * scale; };
        auto shift = [&](rect& r) { r = {place_x(r.x0), r.y0 + dy, place_x(r.x1), r.y1 + dy}; };
        for (table& t : tables) {
            shift(t.box);
            for (float& x : t.col_x) x = place_x(x);
            for (float& y : t.row_y) y += dy;
            for (table_cell& c : t.cells) shift(c.box);
            found.push_back(std::move(t));
        }
        for (size_t k = 0; k < turned.size(); k++) {
            text_line& n = own[k];
            shift(n.box);
            for (glyph& g : n.glyphs) shift(g.box);
            n.baseline += dy;
            lines[turned[k]] = std::move(n);
        }
    }
}

// Whether the words of row r read across the columns of t: two columns
// or more hold them, none crosses a bound between columns, and they stand
// wider apart across a bound than within a column (a label set closer to
// its value than a cell gap, yet clear of its column's bound; no line of
// running text whose word spaces happen to fall on the bounds).
// Row r, which t did not take, may still stand with its middle inside t's
// box (an address's small lines beside a title set large, the title a row
// of t): its line goes to the cells of the row of t it stands in. Where a
// column edge parts two of its words one phrase apart, the cells of that
// row on both sides of the edge become one, or its line would be cut in
// two between them.
void span_parted_phrases(table& t, const row& r) {
    const float cy = r.box.cy();
    if (cy <= t.box.y0 || cy >= t.box.y1 || t.cols() < 2) return;
    size_t ri = 0;
    while (ri + 2 < t.row_y.size() && cy > t.row_y[ri + 1]) ri++;
    auto col_of = [&](float x) {
        size_t c = 0;
        while (c + 2 < t.col_x.size() && x > t.col_x[c + 1]) c++;
        return c;
    };
    for (size_t k = 1; k < r.words.size(); k++) {
        if (r.words[k].phrase != r.words[k - 1].phrase) continue;
        const size_t c0 = col_of(r.words[k - 1].box.cx()), c1 = col_of(r.words[k].box.cx());
        if (c0 == c1) continue;
        // The cells of row ri over columns c0 to c1, all of that row alone.
        size_t first = t.cells.size(), lo = c0, hi = c1 + 1;
        bool one_row = true;
        for (size_t i = 0; i < t.cells.size(); i++) {
            const table_cell& c = t.cells[i];
            if (size_t(c.row) > ri || size_t(c.row + c.row_span) <= ri || size_t(c.col + c.col_span) <= c0 ||
                size_t(c.col) > c1)
                continue;
            one_row = one_row && size_t(c.row) == ri && c.row_span == 1;
            first = std::min(first, i);
            lo = std::min(lo, size_t(c.col));
            hi = std::max(hi, size_t(c.col + c.col_span));
        }
        if (!one_row || first == t.cells.size()) continue;
        table_cell merged = t.cells[first];
        merged.col = int(lo);
        merged.col_span = int(hi - lo);
        merged.box.x0 = t.col_x[lo];
        merged.box.x1 = t.col_x[hi];
        std::vector<table_cell> cells;
        for (size_t i = 0; i < t.cells.size(); i++) {
            const table_cell& c = t.cells[i];
            if (i == first)
                cells.push_back(merged);
            else if (size_t(c.row) != ri || size_t(c.col) < lo || size_t(c.col) >= hi)
                cells.push_back(c);
        }
        t.cells = std::move(cells);
    }
}

bool reads_across(const table& t, const row& r) {
    const size_t ncols = t.col_x.size() - 1;
    size_t used = 0, last = ncols;
    float inner = 0, across = 1e9f;  // the widest gap within a column, the narrowest across
    for (size_t k = 0; k < r.words.size(); k++) {
        const word& w = r.words[k];
        size_t c = 0;
        while (c + 1 < ncols && w.box.cx() > t.col_x[c + 1]) c++;
        if ((c > 0 && w.box.x0 < t.col_x[c] - k_edge_tol) ||
            (c + 1 < ncols && w.box.x1 > t.col_x[c + 1] + k_edge_tol))
            return false;
        if (k > 0) {
            const float gap = w.box.x0 - r.words[k - 1].box.x1;
            if (c == last)
                inner = std::max(inner, gap);
            else
                across = std::min(across, gap);
        }
        used += c != last ? 1 : 0;
        last = c;
    }
    return used >= 2 && across >= std::max(k_wide_spaces * inner, k_wide_space * r.size);
}

// Whether `a` stands right over or under `b`, over much the same width.
bool stacked(const rect& a, const rect& b, float gap_limit) {
    float gap = std::max(a.y0, b.y0) - std::min(a.y1, b.y1);
    float overlap = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    return gap <= gap_limit && overlap >= 0.8f * std::min(a.width(), b.width());
}

// Whether the words of rows [a, b) right of x (left of it, `left`) are
// running text of a page's column: one phrase on each row, wordy on the
// whole, three rows at least, and where `justified`, most rows ending
// together (wrapped to the column's measure).
bool running_side(const std::vector<row>& rows, size_t a, size_t b, float x, bool left, bool justified) {
    std::vector<float> ends;
    size_t words = 0;
    if (!one_phrase_a_row(rows, a, b, x, left, ends, words) || ends.size() < k_min_rows ||
        float(words) < k_wordy * float(ends.size()))
        return false;
    if (!justified) return true;
    const float edge = *std::max_element(ends.begin(), ends.end());
    const size_t at_edge =
        size_t(std::count_if(ends.begin(), ends.end(), [&](float e) { return e >= edge - k_edge_tol; }));
    return 4 * at_edge >= 3 * ends.size();
}

// Whether the columns of t, over rows [a, b), go on up the page as the
// text of the page's own columns: over its first words in each column it
// fills (two at least) stand lines of running text within that column's
// bounds, stacked close under one another, three at least, that no line
// across the column bounds nor a table found before cuts off. The ends of
// a brochure's panels, whose lines happen to share baselines below a
// panel that ended, are no table of two columns: each reads on in its
// panel.
bool columns_run_on(const table& t, const std::vector<row>& rows, size_t a, size_t b,
                    const std::vector<table>& found) {
    const size_t ncols = t.col_x.size() - 1;
    auto column_of = [&](const word& w) {
        for (size_t c = 0; c < ncols; c++)
            if (w.box.cx() >= t.col_x[c] && w.box.cx() <= t.col_x[c + 1]) return int(c);
        return -1;
    };
    auto across = [&](const word& w) {
        for (size_t c = 1; c < ncols; c++)
            if (w.box.x0 < t.col_x[c] - k_edge_tol && w.box.x1 > t.col_x[c] + k_edge_tol) return true;
        return false;
    };
    size_t used = 0;
    for (size_t c = 0; c < ncols; c++) {
        size_t r = a;
        float top = 0, size = 0;
        for (; r < b; r++) {
            bool any = false;
            for (const word& w : rows[r].words)
                if (column_of(w) == int(c)) {
                    top = any ? std::min(top, w.box.y0) : w.box.y0;
                    any = true;
                }
            if (any) break;
        }
        if (r == b) continue;
        used++;
        size = rows[r].size;
        size_t lines = 0;
        bool wordy = false;
        while (r-- > 0) {
            const row& over = rows[r];
            if (over.box.y1 < top - std::max(size, over.size)) break;
            if (std::any_of(over.words.begin(), over.words.end(), across)) break;
            rect box;
            size_t words = 0;
            for (const word& w : over.words)
                if (column_of(w) == int(c)) {
                    box.add(w.box);
                    words++;
                }
            if (!words) continue;
            if (top - box.y1 > std::max(size, over.size) ||
                std::any_of(found.begin(), found.end(),
                            [&](const table& f) { return centre_inside(box, f.box); }))
                break;
            lines++;
            wordy = wordy || float(words) >= k_wordy;
            top = box.y0;
            size = over.size;
        }
        if (lines < k_min_rows || !wordy) return false;
    }
    return used >= 2;
}

// Whether word w holds a run of three letters or more (no label of a
// figure, no piece of a formula).
bool worded(const word& w, const std::vector<const text_line*>& lines) {
    const std::vector<glyph>& g = lines[size_t(w.line)]->glyphs;
    int run = 0;
    for (int k = w.first; k < w.last; k++) {
        const char32_t c = g[size_t(k)].c;
        run = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

// Rows of several cells in [a, b).
size_t multi_cell_rows(const std::vector<row>& rows, size_t a, size_t b) {
    return size_t(std::count_if(rows.begin() + long(a), rows.begin() + long(b),
                                [](const row& r) { return r.cells >= 2; }));
}

// Where a run of rows parts into blocks set over a table that keep
// none of its columns (an invoice's sender, dates and addresses over its
// items with no rule between them): the first row of the table under
// the run's widest white, or 0. The white is clearly wider than any
// between the table's rows, and no row over it reads across the table's
// columns. Blocks set under a table part from it the same way (a
// report's annex table, then its notes' heading and numbered notes): then
// the first row under a white clearly wider than any under it and any in
// the block of rows over it, the table being that block from its first
// row of several cells.
size_t grid_break(const std::vector<row>& rows, size_t a, size_t b,
                  const std::vector<const text_line*>& lines) {
    auto gap_over = [&](size_t r) { return rows[r].box.y0 - rows[r - 1].box.y1; };
    // Whether rows [from, to) are a table that no other row of [a, b) reads
    // across, most of its rows holding a word (a figure's labels are none).
    auto stands_apart = [&](size_t from, size_t to) {
        size_t several = 0, words = 0;
        for (size_t r = from; r < to; r++) {
            if (rows[r].cells < 2) continue;
            several++;
            words += std::any_of(rows[r].words.begin(), rows[r].words.end(),
                                 [&](const word& w) { return worded(w, lines); });
        }
        if (2 * words <= several) return false;
        table t;
        if (!table_of_run(rows, from, to, lines, t)) return false;
        for (size_t r = a; r < b; r++)
            if ((r < from || r >= to) && rows[r].cells >= 2 && reads_across(t, rows[r])) return false;
        return true;
    };
    size_t h = 0;
    float widest = 0;
    for (size_t r = a + 1; r + k_min_rows <= b; r++)
        if (gap_over(r) > widest) widest = gap_over(r), h = r;
    if (h > 0 && widest >= rows[h].size) {
        bool even = true;
        for (size_t r = h + 1; r < b && even; r++) even = k_break_white * gap_over(r) < widest;
        size_t from = h;  // past the table's title
        while (from < b && rows[from].cells < 2) from++;
        if (even && multi_cell_rows(rows, from, b) >= k_min_rows && stands_apart(from, b)) return h;
    }
    std::vector<size_t> unders;
    for (size_t r = a + k_min_rows; r < b; r++)
        if (gap_over(r) >= rows[r].size) unders.push_back(r);
    std::stable_sort(unders.begin(), unders.end(),
                     [&](size_t x, size_t y) { return gap_over(x) > gap_over(y); });
    if (unders.size() > k_max_under_tries) unders.resize(k_max_under_tries);
    for (size_t u : unders) {
        bool even = true;
        for (size_t r = u + 1; r < b && even; r++) even = k_break_white * gap_over(r) < gap_over(u);
        if (!even) continue;
        size_t end = u;
        while (end > a && rows[end - 1].cells < 2) end--;
        if (end == a) continue;
        size_t from = end - 1;
        while (from > a && k_break_white * gap_over(from) < gap_over(u)) from--;
        while (from < end && rows[from].cells < 2) from++;
        if (multi_cell_rows(rows, from, end) >= k_min_rows && stands_apart(from, end)) return u;
    }
    return 0;
}

// Where a run of rows parts at a title between two tables set one under
// the other (a statement's next table, its title centred over the heads of
// its columns): a single-cell row centred over the table over it that
// reaches over words of two of its columns or more, the white over it clearly wider
// than any between the rows over it, and the row under it leaving the
// first column empty, as column heads do; else 0. A group's label stands
// in the first column, and the row under it names its item there.
size_t title_break(const std::vector<row>& rows, size_t a, size_t b,
                   const std::vector<const text_line*>& lines) {
    float widest = 0;  // the white between the rows over the one looked at
    for (size_t h = a + 1; h + k_min_rows < b; h++) {
        const float white = rows[h].box.y0 - rows[h - 1].box.y1;
        const float over = widest;
        widest = std::max(widest, white);
        if (rows[h].cells != 1 || rows[h + 1].cells < 2 || white <= k_break_white * over ||
            multi_cell_rows(rows, a, h) < k_min_rows)
            continue;
        table t;
        if (!table_of_run(rows, a, h, lines, t) || t.cols() < 2) continue;
        const float first = t.col_x[1];
        const rect& title = rows[h].box;
        if (std::fabs(title.cx() - t.box.cx()) > k_title_centring * t.box.width() ||
            rows[h + 1].box.x0 < first)
            continue;
        std::vector<char> used(size_t(t.cols()), 0);
        for (size_t r = a; r < h; r++)
            for (const word& w : rows[r].words)
                if (w.box.x1 > title.x0 && w.box.x0 < title.x1)
                    used[size_t(std::upper_bound(t.col_x.begin() + 1, t.col_x.end() - 1, w.box.cx()) -
                                (t.col_x.begin() + 1))] = 1;
        if (std::count(used.begin(), used.end(), 1) >= 2) return h;
    }
    return 0;
}

// Whether row r is a line of prose flush at both sides of [left, right]
// or reaching past them: a paragraph's line justified or filling its
// measure across a table's columns, none of its rows.
bool fills_measure(const row& r, float left, float right) {
    return r.cells == 1 && float(r.words.size()) >= k_wordy && r.box.x0 <= left + k_edge_tol &&
           r.box.x1 >= right - k_edge_tol;
}

// Whether row r, flush left a wrapped line's gap under `over`, ends the
// paragraph that line is of.
bool ends_paragraph(const row& over, const row& r) {
    return r.cells == 1 && std::fabs(r.box.x0 - over.box.x0) <= k_edge_tol &&
           r.box.y0 - over.box.y1 <= k_wrap_gap * r.size;
}

// Whether row r, a line of prose flush left at `left`, wraps into the row
// under it short of `right` only because the next line's first word would
// not fit (a ragged paragraph's line set across a table's columns: a note
// under a statement's totals).
bool wraps_short_of(const row& r, const row& next, float left, float right) {
    return r.cells == 1 && float(r.words.size()) >= k_wordy && r.box.x0 <= left + k_edge_tol &&
           !next.words.empty() && ends_paragraph(r, next) &&
           r.box.x1 + k_word_gap * r.size + next.words[0].box.width() > right + k_edge_tol;
}

// Where a run of rows holds a paragraph set across its columns (a form's
// intro between its header fields and its questions, a note between two
// tables): the first and one past the last row of the paragraph, its
// lines filling the run's measure (or wrapping short of it) and its last
// line, or {0, 0}. No
// table's columns run through it: a table of the whole run stands over
// and under it instead.
std::pair<size_t, size_t> paragraph_break(const std::vector<row>& rows, size_t a, size_t b) {
    float left = rows[a].box.x0, right = rows[a].box.x1;
    for (size_t r = a; r < b; r++) {
        left = std::min(left, rows[r].box.x0);
        right = std::max(right, rows[r].box.x1);
    }
    for (size_t p = a; p < b; p++) {
        size_t end = p;
        while (end < b && (fills_measure(rows[end], left, right) ||
                           (end + 1 < b && wraps_short_of(rows[end], rows[end + 1], left, right))))
            end++;
        if (end == p) continue;
        if (end < b && ends_paragraph(rows[end - 1], rows[end])) end++;
        return {p, end};
    }
    return {0, 0};
}

// Where a run's foot stands under a row of boxes that hold its rows
// above (a fact sheet's key figures, each in its box): the first of the
// rows wholly under the boxes' feet, set nearer the text under them than
// the boxes over them, or 0. They head what follows (the section heads of
// the columns below), no row of the boxes'.
size_t foot_under_boxes(const std::vector<row>& rows, size_t a, size_t b, const std::vector<rect>& boxes) {
    if (b >= rows.size()) return 0;
    auto in = [](const word& w, const rect& x) {
        return w.box.x0 >= x.x0 && w.box.x1 <= x.x1 && w.box.y0 >= x.y0 && w.box.y1 <= x.y1;
    };
    rect band = rows[a].box;
    for (size_t r = a; r < b; r++) band.add(rows[r].box);
    std::vector<const rect*> holding;
    for (const rect& x : boxes)
        for (size_t r = a; r < b && meets(x, band); r++)
            if (std::any_of(rows[r].words.begin(), rows[r].words.end(),
                            [&](const word& w) { return in(w, x); })) {
                holding.push_back(&x);
                break;
            }
    if (holding.size() < 2) return 0;
    float top = holding.front()->y0, foot = holding.front()->y1;
    for (const rect* x : holding) {
        top = std::min(top, x->y0);
        foot = std::max(foot, x->y1);
    }
    // Every word level with the boxes stands in one of them.
    size_t h = a;
    for (; h < b && rows[h].box.y0 < foot; h++)
        for (const word& w : rows[h].words)
            if (w.box.y1 > top &&
                std::none_of(holding.begin(), holding.end(), [&](const rect* x) { return in(w, *x); }))
                return 0;
    if (h == a || h == b) return 0;
    return rows[h].box.y0 - foot > rows[b].box.y0 - rows[b - 1].box.y1 ? h : 0;
}

// The candidate runs, each parted where blocks stand over a table that
// keep none of its columns, or where its foot heads what follows under a
// row of `boxes`; a part of too few rows of several cells for a table is
// left as text.
std::vector<std::pair<size_t, size_t>> table_runs(const std::vector<row>& rows,
                                                  const std::vector<const text_line*>& lines,
                                                  const std::vector<rect>& boxes) {
    std::vector<std::pair<size_t, size_t>> runs = candidate_runs(rows), out;
    while (!runs.empty()) {
        auto [a, b] = runs.back();
        runs.pop_back();
        if (const size_t h = foot_under_boxes(rows, a, b, boxes)) {
            if (multi_cell_rows(rows, a, h) >= k_min_rows) runs.push_back({a, h});
            continue;
        }
        table whole;
        if (const auto [p, q] = paragraph_break(rows, a, b);
            q > p && table_of_run(rows, a, b, lines, whole)) {
            if (multi_cell_rows(rows, q, b) >= k_min_rows) runs.push_back({q, b});
            size_t end = p;
            while (end > a && rows[end - 1].cells < 2) end--;
            if (multi_cell_rows(rows, a, end) >= k_min_rows) runs.push_back({a, end});
            continue;
        }
        if (const size_t h = title_break(rows, a, b, lines)) {
            if (multi_cell_rows(rows, h + 1, b) >= k_min_rows) runs.push_back({h + 1, b});
            runs.push_back({a, h});
            continue;
        }
        if (const size_t h = grid_break(rows, a, b, lines)) {
            runs.push_back({h, b});
            size_t end = h;
            while (end > a && rows[end - 1].cells < 2) end--;
            if (multi_cell_rows(rows, a, end) >= k_min_rows) runs.push_back({a, end});
            continue;
        }
        out.push_back({a, b});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The stretches of rows [a, b) that keep one set of columns (a manual's
// options over a table of three columns, its exit codes under it, each a
// tag and its text): a row of several cells under the last such row, of
// whose cells no more than half (of the fewer of the two rows') start, end
// or centre where one of that row's does, starts a stretch. Stretches of
// too few rows of several cells are left out; none come where nothing
// parts the rows.
std::vector<std::pair<size_t, size_t>> column_stretches(const std::vector<row>& rows, size_t a, size_t b,
                                                        const std::vector<const text_line*>& lines) {
    auto cells_of = [](const row& r) {
        std::vector<rect> cells;
        for (size_t k = 0; k < r.words.size(); k++) {
            if (k == 0 || r.words[k].phrase != r.words[k - 1].phrase) cells.emplace_back();
            cells.back().add(r.words[k].box);
        }
        return cells;
    };
    auto shares = [](const std::vector<rect>& p, const std::vector<rect>& q) {
        size_t kept = 0;
        for (const rect& y : q)
            kept += std::any_of(p.begin(), p.end(), [&](const rect& x) {
                return std::fabs(x.x0 - y.x0) <= k_edge_tol || std::fabs(x.x1 - y.x1) <= k_edge_tol ||
                       std::fabs(x.cx() - y.cx()) <= k_edge_tol;
            });
        return 2 * kept > std::min(p.size(), q.size());
    };
    // A stretch is read only where it is set in from the run's other rows
    // (a table under an option's tag, not entries of a list or an index
    // flush with the rest), and most of its rows of several cells hold a
    // word (a formula's pieces, a figure's labels are no table's rows).
    auto letters = [&](const word& w) { return worded(w, lines); };
    float left = rows[a].box.x0;
    for (size_t r = a; r < b; r++) left = std::min(left, rows[r].box.x0);
    auto readable = [&](size_t c, size_t d) {
        size_t several = 0, worded = 0;
        float x0 = rows[c].box.x0;
        for (size_t r = c; r < d; r++) {
            x0 = std::min(x0, rows[r].box.x0);
            if (rows[r].cells < 2) continue;
            several++;
            worded += std::any_of(rows[r].words.begin(), rows[r].words.end(), letters);
        }
        return several >= k_min_rows && 2 * worded > several && x0 > left + k_edge_tol;
    };
    std::vector<std::pair<size_t, size_t>> out;
    size_t from = a, last = b;  // the stretch's first row, its last row of several cells
    bool parted = false;
    std::vector<rect> before;
    for (size_t r = a; r < b; r++) {
        if (rows[r].cells < 2) continue;
        std::vector<rect> cells = cells_of(rows[r]);
        if (last < b && !shares(before, cells)) {
            if (readable(from, last + 1)) out.push_back({from, last + 1});
            from = r;
            parted = true;
        }
        last = r;
        before = std::move(cells);
    }
    if (!parted) return {};
    if (last < b && readable(from, last + 1)) out.push_back({from, last + 1});
    return out;
}

// The free lines parted at the rules drawn down a page between its columns
// (a browser's print of a site: its navigation list left of the rule, the
// article right of it): a rule down most of the text that no line crosses
// puts the lines beside it on either side apart, and those over or under it
// apart again. Each side's rows are searched on their own, so that the
// other side's lines, set at their own pitch, neither join a table's rows
// nor part them.
std::vector<std::vector<const text_line*>> apart_at_rules(const std::vector<const text_line*>& free,
                                                          const std::vector<segment>& rules) {
    std::vector<std::vector<const text_line*>> groups{free};
    if (free.empty()) return groups;
    float top = free.front()->box.y0, foot = free.front()->box.y1;
    for (const text_line* l : free) {
        top = std::min(top, l->box.y0);
        foot = std::max(foot, l->box.y1);
    }
    for (const segment& s : rules) {
        if (s.horizontal() || s.y1 - s.y0 < k_divider_reach * (foot - top)) continue;
        auto beside = [&](const text_line* l) { return l->box.y1 > s.y0 && l->box.y0 < s.y1; };
        // Rows that run across it on shared baselines make it a table's
        // rule, not the page's.
        std::vector<const text_line*> left, right;
        bool crossed = false;
        for (const text_line* l : free)
            if (beside(l)) {
                crossed = crossed || (l->box.x0 < s.x0 && l->box.x1 > s.x0);
                (l->box.cx() < s.x0 ? left : right).push_back(l);
            }
        if (crossed || left.empty() || right.empty()) continue;
        if (left.size() > right.size()) std::swap(left, right);
        const size_t shared = size_t(std::count_if(left.begin(), left.end(), [&](const text_line* l) {
            return std::any_of(right.begin(), right.end(), [&](const text_line* o) {
                return std::fabs(o->baseline - l->baseline) <= k_same_base * std::min(l->size(), o->size());
            });
        }));
        if (2 * shared >= left.size()) continue;
        std::vector<std::vector<const text_line*>> parted;
        for (std::vector<const text_line*>& g : groups) {
            std::vector<const text_line*> left, right, rest;
            for (const text_line* l : g) (!beside(l) ? rest : l->box.cx() < s.x0 ? left : right).push_back(l);
            if (left.empty() || right.empty()) {
                parted.push_back(std::move(g));
                continue;
            }
            parted.push_back(std::move(left));
            parted.push_back(std::move(right));
            if (!rest.empty()) parted.push_back(std::move(rest));
        }
        groups = std::move(parted);
    }
    return groups;
}

// The groups of free lines parted again at the boxes drawn round some of
// them (a till receipt's frame beside the note it is clipped to, a
// statement's shaded sidebar beside the address): the lines a box holds
// and those beside it keep their own pitches, and searched together the
// two read as one table, the box's lines cut into cells at the gaps of the
// other's. A box whose lines share most of their baselines with lines
// beside it shades a cell or a column; one a line runs out of, or into,
// frames no text of its own.
std::vector<std::vector<const text_line*>> apart_at_boxes(std::vector<std::vector<const text_line*>> groups,
                                                          const std::vector<rect>& boxes) {
    constexpr size_t kLeastHeld = 2;  // lines a box holds, at least, to stand apart
    for (const rect& b : boxes) {
        std::vector<std::vector<const text_line*>> parted;
        for (std::vector<const text_line*>& g : groups) {
            std::vector<const text_line*> held, rest, beside;
            bool crossed = false;
            for (const text_line* l : g) {
                if (l->box.x0 >= b.x0 - k_edge_tol && l->box.x1 <= b.x1 + k_edge_tol &&
                    l->box.y0 >= b.y0 - k_edge_tol && l->box.y1 <= b.y1 + k_edge_tol) {
                    held.push_back(l);
                    continue;
                }
                rest.push_back(l);
                if (l->box.y1 <= b.y0 || l->box.y0 >= b.y1) continue;
                if (l->box.x1 > b.x0 && l->box.x0 < b.x1)
                    crossed = true;
                else
                    beside.push_back(l);
            }
            const std::vector<const text_line*>& fewer = held.size() <= beside.size() ? held : beside;
            const std::vector<const text_line*>& more = held.size() <= beside.size() ? beside : held;
            const size_t shared = size_t(std::count_if(fewer.begin(), fewer.end(), [&](const text_line* l) {
                return std::any_of(more.begin(), more.end(), [&](const text_line* o) {
                    return std::fabs(o->baseline - l->baseline) <=
                           k_same_base * std::min(l->size(), o->size());
                });
            }));
            if (crossed || held.size() < kLeastHeld || beside.empty() || 2 * shared >= fewer.size()) {
                parted.push_back(std::move(g));
                continue;
            }
            parted.push_back(std::move(held));
            parted.push_back(std::move(rest));
        }
        groups = std::move(parted);
    }
    return groups;
}

}  // namespace

std::vector<table> tables_from_alignment(std::vector<text_line>& lines, std::vector<table> found,
                                         float page_width, const std::vector<segment>& rules,
                                         const std::vector<rect>& charts, const std::vector<rect>& boxes) {
    // A drawn grid that holds no text (the mesh of a figure) is a drawing,
    // not a table: set in the flow, it would push the figure off its page.
    // So is one that holds only spaces (the blanks a printed web page sets
    // between the groups of a date's letter boxes): a table stands in the
    // flow under the text beside it, a row lower than on the page. Rows of
    // a box or two each, about as tall as the label beside and with not a
    // letter in them, are a form's amounts left to fill in.
    auto labelled_rows = [&](const table& t) {
        constexpr float kLabelShare = 0.5f;  // of a row's height its label's line takes, at least
        if (t.rows() < 2 || t.cols() > 2 || t.borders.empty()) return false;
        for (const text_line& l : lines)
            for (const glyph& g : l.glyphs)
                if (g.c != U' ' && g.box.cx() > t.box.x0 && g.box.cx() < t.box.x1 && g.box.cy() > t.box.y0 &&
                    g.box.cy() < t.box.y1)
                    return false;
        for (int r = 0; r < t.rows(); r++)
            if (!label_beside({t.box.x0, t.row_y[size_t(r)], t.box.x1, t.row_y[size_t(r) + 1]}, lines,
                              kLabelShare))
                return false;
        return true;
    };
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const table& t) {
                                   return !labelled_rows(t) &&
                                          std::none_of(lines.begin(), lines.end(), [&](const text_line& l) {
                                              const float cx = l.box.cx(), cy = l.box.cy();
                                              return cx > t.box.x0 && cx < t.box.x1 && cy > t.box.y0 &&
                                                     cy < t.box.y1 &&
                                                     std::any_of(l.glyphs.begin(), l.glyphs.end(),
                                                                 [](const glyph& g) { return g.c != U' '; });
                                          });
                               }),
                found.end());
    if (lines.size() > k_max_lines) return found;
    size_t drawn = found.size();
    for (table& t : found) {
        table n;
        if (no_drawn_columns(t) && regrid_by_alignment(t, t.box, lines, t.cols() + 1, n))
            t = std::move(n);
        else
            split_drawn_columns(t, lines);
    }
    // The table over rows [a, b) of `rows` (of the lines `free`), widened
    // to the lines right over and under it that belong to it, joins the
    // found ones.
    auto take = [&](const std::vector<row>& rows, const std::vector<const text_line*>& free, size_t a,
                    size_t b, table t) {
        if (columns_run_on(t, rows, a, b, found)) return;
        // Single lines right over the table that keep to one of its columns
        // (a column's heading, a group's label), span columns but the first
        // (a heading over figures) or read across its columns belong to it;
        // a title or running text over the whole table does not (nor the
        // short last line of a paragraph whose lines fill the table's
        // width), nor a line set much larger than the table's rows (the
        // title of what follows).
        float pitch = (rows[b - 1].box.y1 - rows[a].box.y0) / float(b - a);
        for (int taken = 0; a > 0 && taken < k_max_plain_run && rows[a - 1].cells == 1; taken++) {
            const row& h = rows[a - 1];
            float gap = rows[a].box.y0 - h.box.y1;
            size_t c0 = 0, c1 = 0;
            while (c0 + 2 < t.col_x.size() && h.box.x0 + 1 > t.col_x[c0 + 1]) c0++;
            while (c1 + 2 < t.col_x.size() && h.box.x1 - 1 > t.col_x[c1 + 1]) c1++;
            bool heading = c0 == c1 || (c0 >= 1 && t.cols() >= 3);
            if (gap > std::max(pitch, h.size) || h.box.x0 < t.box.x0 - h.size ||
                h.box.x1 > t.box.x1 + h.size || h.size >= k_tall * rows[a].size ||
                (a >= 2 && fills_measure(rows[a - 2], t.box.x0, t.box.x1) && ends_paragraph(rows[a - 2], h)))
                break;
            table with;
            if (!table_of_run(rows, a - 1, b, free, with, nullptr, &rules) || with.cols() != t.cols() ||
                (!heading && !reads_across(with, h)))
                break;
            t = std::move(with);
            a--;
        }
        // Single lines right under the table, at its pitch, that keep to
        // one of its columns but the first (the last value of a column of
        // labels over values), or a figure under a column of figures (a
        // printed sheet's total under its first column), or read across
        // its columns end it; a note under the table does not.
        auto figure_under_figures = [&](const row& f, size_t c) {
            if (f.words.empty() ||
                !std::all_of(f.words.begin(), f.words.end(), [](const word& w) { return w.number; }))
                return false;
            const std::vector<column_use> use = column_uses(t, rows, a, b);
            return c < use.size() && use[c].words > 0 && use[c].numbers * 4 >= use[c].words * 3;
        };
        for (int taken = 0; b < rows.size() && taken < k_max_plain_run && rows[b].cells == 1; taken++) {
            const row& f = rows[b];
            float gap = f.box.y0 - rows[b - 1].box.y1;
            size_t c0 = 0, c1 = 0;
            while (c0 + 2 < t.col_x.size() && f.box.x0 + 1 > t.col_x[c0 + 1]) c0++;
            while (c1 + 2 < t.col_x.size() && f.box.x1 - 1 > t.col_x[c1 + 1]) c1++;
            if (gap > std::min(pitch, 2 * f.size) || f.box.x1 > t.box.x1 + f.size) break;
            table with;
            // (A line the grown table takes into its last row goes on a
            // cell's block: the last line of a label longer than those
            // beside it.)
            if (!table_of_run(rows, a, b + 1, free, with, nullptr, &rules) || with.cols() != t.cols() ||
                ((c0 != c1 || c0 == 0) && !(c0 == c1 && figure_under_figures(f, c0)) &&
                 !reads_across(with, f) && !(c0 == c1 && with.rows() == t.rows() && t.rows() >= 2)))
                break;
            t = std::move(with);
            b++;
        }
        if (a > 0) span_parted_phrases(t, rows[a - 1]);
        if (b < rows.size()) span_parted_phrases(t, rows[b]);
        // Rows right under a drawn heading whose rules part no columns are
        // that table's body. Rows that leave its first column empty are
        // not: a body's rows name their item there. They are a block of
        // their own set under the table (an invoice's totals under its
        // items), whose columns keep their own edges.
        bool joined = false;
        for (size_t d = 0; d < drawn && !joined; d++) {
            table& o = found[d];
            if (!no_drawn_columns(o) || !stacked(o.box, t.box, 2 * rows[a].size) || o.box.y1 > t.box.y0 ||
                (o.cols() >= 2 && t.box.x0 >= o.col_x[1]))
                continue;
            rect area = o.box;
            area.add(t.box);
            // The grown table would take in another one found (a form's
            // amount boxes beside its numbered lines): that one's cells
            // would stand twice, one copy set below the other.
            if (std::any_of(found.begin(), found.end(),
                            [&](const table& other) { return &other != &o && meets(other.box, area); }))
                continue;
            table n;
            if (regrid_by_alignment(o, area, lines, t.cols(), n)) {
                o = std::move(n);
                joined = true;
            }
        }
        if (joined) return;
        // Drawn tables within the rows' band that the table reaches over
        // (a date's letter boxes among a form's fields), or that stand
        // beside it with their text on its rows' baselines (the boxes a
        // form draws for the amounts at the end of its numbered lines),
        // are its columns: apart, the writer could set them only under it.
        // The whole is gridded from the text's alignment, their rules kept
        // as its borders.
        auto on_rows = [&](const table& d) {
            size_t held = 0;
            for (const text_line& l : lines) {
                if (!l.horizontal || !centre_inside(l.box, d.box)) continue;
                if (std::none_of(rows.begin() + long(a), rows.begin() + long(b), [&](const row& r) {
                        return std::fabs(r.base - l.baseline) <= k_row_tol * r.size;
                    }))
                    return false;
                held++;
            }
            return held >= k_min_rows;
        };
        std::vector<size_t> within;
        table ruled;
        rect area = t.box;
        for (size_t d = 0; d < drawn; d++) {
            const rect& db = found[d].box;
            if (db.y0 < t.box.y0 - rows[a].size || db.y1 > t.box.y1 + rows[a].size ||
                !(meets(db, t.box) || on_rows(found[d])))
                continue;
            within.push_back(d);
            area.add(db);
            ruled.borders.insert(ruled.borders.end(), found[d].borders.begin(), found[d].borders.end());
        }
        table n;
        if (!within.empty() && regrid_by_alignment(ruled, area, lines, t.cols(), n)) {
            std::vector<const table*> boxes;
            for (size_t d : within) boxes.push_back(&found[d]);
            keep_drawn_columns(n, boxes);
            keep_drawn_rows(n, boxes, lines);
            for (size_t k = within.size(); k-- > 0;) found.erase(found.begin() + long(within[k]));
            drawn -= within.size();
            t = std::move(n);
        }
        found.push_back(std::move(t));
    };
    // A run across the page's two columns of text (a table in one column,
    // its rows among the other column's lines) is no table as a whole:
    // the side of its widest white strip that is not running text is
    // searched on its own. Justified running text tells that before the
    // whole is tried; running text of other ends, only where the whole
    // makes no table.
    // Each side of a rule down the page between its columns, and the lines
    // a box holds beside others, are searched on their own.
    std::vector<const text_line*> free_lines = select_lines(lines, found, nullptr);
    free_lines.erase(std::remove_if(free_lines.begin(), free_lines.end(),
                                    [&](const text_line* l) {
                                        return std::any_of(charts.begin(), charts.end(), [&](const rect& c) {
                                            return centre_inside(l->box, c);
                                        });
                                    }),
                     free_lines.end());
    const std::vector<std::vector<const text_line*>> sides =
        apart_at_boxes(apart_at_rules(free_lines, rules), boxes);
    std::vector<std::vector<row>> side_rows;
    std::vector<std::array<size_t, 3>> runs;  // a side, its run's first row, one past its last
    for (size_t k = 0; k < sides.size(); k++) {
        side_rows.push_back(rows_of(sides[k]));
        for (const auto& run : table_runs(side_rows[k], sides[k], boxes))
            runs.push_back({k, run.first, run.second});
    }
    for (const auto& run : runs) {
        const std::vector<const text_line*>& free = sides[run[0]];
        const std::vector<row>& rows = side_rows[run[0]];
        // Named apart: a lambda below takes them, which clang allows of no
        // structured binding before C++20.
        auto a = run[1], b = run[2];
        rect box = rows[a].box;
        for (size_t r = a; r < b; r++) box.add(rows[r].box);
        float gutter_x = 0, gutter_w = 0;
        for (const strip& st : white_strips(rows, a, b, box.x0, box.x1, 0))
            if (st.width >= k_gutter * rows[a].size && st.width > gutter_w) {
                gutter_x = st.x;
                gutter_w = st.width;
            }
        // The side searched on its own: 0 left of the gutter, 1 right, or none.
        auto other_side = [&](bool justified) {
            if (gutter_w <= 0) return -1;
            if (running_side(rows, a, b, gutter_x, false, justified)) return 0;
            if (running_side(rows, a, b, gutter_x, true, justified)) return 1;
            return -1;
        };
        int side = other_side(true);
        table t;
        if (side < 0) {
            blocks_apart apart;
            if (table_of_run(rows, a, b, free, t, &apart, &rules)) {
                take(rows, free, a, b, std::move(t));
                continue;
            }
            if (apart.side >= 0) {
                gutter_x = apart.x;
                side = apart.side;
            } else {
                side = other_side(false);
            }
            if (side < 0) {
                // (Blocks side by side, a page's two columns, hold no
                // table in parts either.)
                if (!apart.beside)
                    for (auto [c, d] : column_stretches(rows, a, b, free))
                        if (table_of_run(rows, c, d, free, t)) take(rows, free, c, d, std::move(t));
                continue;
            }
        }
        std::vector<const text_line*> part;
        for (const text_line* l : free)
            if (l->box.cy() >= box.y0 && l->box.cy() <= box.y1 &&
                (side == 0 ? l->box.x1 <= gutter_x : l->box.x0 >= gutter_x))
                part.push_back(l);
        const std::vector<row> part_rows = rows_of(part);
        for (auto [c, d] : candidate_runs(part_rows))
            if (table_of_run(part_rows, c, d, part, t, nullptr, &rules))
                take(part_rows, part, c, d, std::move(t));
    }
    turned_tables(lines, found, page_width);
    return found;
}

namespace {

constexpr float k_cell_margin = 8.0f;  // a rule under a table's text reaches this far (points) past it
constexpr float k_double_gap = 4.0f;   // the lines of a double rule stand at most this far apart (points)
constexpr float k_rule_cover = 0.65f;  // a rule covers at least this share of the cell sides it borders

// Rules across a table ruled nowhere else, in the white between two of its
// rows (a rule under the heading, over a column's subtotal, a double rule
// under the total), become borders of the cells whose text they span:
// those that cover a cell's text and reach into no other text next to the
// rule, and the empty cells they cover whole. The row bound between the two
// rows moves onto the rule, so that the border stands where the page draws
// it whatever height the rows take. A rule that spans no text stays a
// drawing.
void take_rules_over_text(table& t, std::vector<segment> rules) {
    const size_t nrows = size_t(t.rows()), ncols = size_t(t.cols());
    if (nrows == 0 || ncols == 0) return;
    std::vector<rect> text(t.cells.size());
    std::vector<char> has_text(t.cells.size(), 0);
    for (size_t i = 0; i < t.cells.size(); i++)
        for (const paragraph& p : t.cells[i].paragraphs) {
            if (p.lines.empty()) continue;
            if (!has_text[i]) text[i] = p.box;
            text[i].add(p.box);
            has_text[i] = 1;
        }
    // The foot of the text over each row bound and the top of the text
    // under it.
    std::vector<float> foot(nrows + 1, -1e9f), top(nrows + 1, 1e9f);
    for (size_t i = 0; i < t.cells.size(); i++) {
        if (!has_text[i]) continue;
        const table_cell& c = t.cells[i];
        foot[size_t(c.row + c.row_span)] = std::max(foot[size_t(c.row + c.row_span)], text[i].y1);
        top[size_t(c.row)] = std::min(top[size_t(c.row)], text[i].y0);
    }
    std::sort(rules.begin(), rules.end(), [](const segment& a, const segment& b) { return a.y0 < b.y0; });
    std::vector<char> moved(nrows + 1, 0);
    for (size_t i = 0; i < rules.size(); i++) {
        segment rule = rules[i];
        float lo = rule.y0, hi = rule.y0;
        // A line right under it of the same extent makes it a double rule.
        if (i + 1 < rules.size() && rules[i + 1].y0 - rule.y0 <= k_double_gap &&
            std::fabs(rules[i + 1].x0 - rule.x0) <= k_edge_tol &&
            std::fabs(rules[i + 1].x1 - rule.x1) <= k_edge_tol) {
            hi = rules[++i].y0;
            rule.doubled = true;
        }
        const float y = (lo + hi) / 2;
        // The row bound whose white the rule lies in.
        size_t k = nrows + 1;
        for (size_t b = 0; b <= nrows; b++) {
            const float above = b > 0 ? std::max(foot[b], t.row_y[b - 1]) : t.box.y0 - k_cell_margin;
            const float below = b < nrows ? std::min(top[b], t.row_y[b + 1]) : t.box.y1 + k_cell_margin;
            if (lo >= above && hi <= below &&
                (k > nrows || std::fabs(t.row_y[b] - y) < std::fabs(t.row_y[k] - y)))
                k = b;
        }
        if (k > nrows || (moved[k] && std::fabs(t.row_y[k] - y) > k_edge_tol)) continue;
        // The columns whose cells next to the bound it spans.
        std::vector<char> spans(ncols, 0);
        bool reaches_in = false, any_text = false;
        for (size_t c = 0; c < t.cells.size() && !reaches_in; c++) {
            const table_cell& cell = t.cells[c];
            if (size_t(cell.row + cell.row_span) != k && size_t(cell.row) != k) continue;
            bool covered;
            if (has_text[c]) {
                const rect& x = text[c];
                covered = rule.x0 <= x.x0 + k_edge_tol && rule.x1 >= x.x1 - k_edge_tol;
                reaches_in = !covered && std::min(rule.x1, x.x1) - std::max(rule.x0, x.x0) > k_edge_tol;
                any_text = any_text || covered;
            } else {
                covered = rule.x0 <= cell.box.x0 + k_cell_margin && rule.x1 >= cell.box.x1 - k_cell_margin;
            }
            if (covered)
                for (int col = cell.col; col < cell.col + cell.col_span; col++) spans[size_t(col)] = 1;
        }
        if (reaches_in || !any_text) continue;
        // The runs of columns it borders, each mostly covered by it: a
        // border along a column much wider than the rule (figures far from
        // their labels) would draw far more than the page does.
        std::vector<std::pair<size_t, size_t>> runs;
        bool short_of = false;
        for (size_t c = 0; c < ncols;) {
            if (!spans[c]) {
                c++;
                continue;
            }
            size_t e = c;
            while (e < ncols && spans[e]) e++;
            const float width = t.col_x[e] - t.col_x[c];
            short_of = short_of ||
                       std::min(rule.x1, t.col_x[e]) - std::max(rule.x0, t.col_x[c]) < k_rule_cover * width;
            runs.push_back({c, e});
            c = e;
        }
        if (short_of) continue;
        if (!moved[k] && std::fabs(t.row_y[k] - y) > 0) {
            const float old = t.row_y[k];
            t.row_y[k] = y;
            for (table_cell& c : t.cells) {
                if (size_t(c.row) == k) c.box.y0 = y;
                if (size_t(c.row + c.row_span) == k) c.box.y1 = y;
            }
            if (k == 0) t.box.y0 = y;
            if (k == nrows) t.box.y1 = y;
            // The drawn borders already taken along the old bound follow.
            for (segment& s : t.borders)
                if (s.horizontal() && std::fabs(s.y0 - old) <= k_edge_tol) s.y0 = s.y1 = y;
        }
        moved[k] = 1;
        // A rule well past the table's outer columns (more than a cell's
        // margin) widens them to its ends.
        if (!runs.empty() && runs.front().first == 0 && rule.x0 < t.col_x[0] - k_cell_margin) {
            const float old = t.col_x[0];
            t.col_x[0] = t.box.x0 = rule.x0;
            for (table_cell& c : t.cells)
                if (c.col == 0) c.box.x0 = rule.x0;
            for (segment& s : t.borders)
                if (!s.horizontal() && std::fabs(s.x0 - old) <= k_edge_tol)
                    s.x0 = s.x1 = rule.x0;
                else if (s.horizontal() && std::fabs(s.x0 - old) <= k_edge_tol)
                    s.x0 = rule.x0;
        }
        if (!runs.empty() && runs.back().second == ncols && rule.x1 > t.col_x[ncols] + k_cell_margin) {
            const float old = t.col_x[ncols];
            t.col_x[ncols] = t.box.x1 = rule.x1;
            for (table_cell& c : t.cells)
                if (size_t(c.col + c.col_span) == ncols) c.box.x1 = rule.x1;
            for (segment& s : t.borders)
                if (!s.horizontal() && std::fabs(s.x0 - old) <= k_edge_tol)
                    s.x0 = s.x1 = rule.x1;
                else if (s.horizontal() && std::fabs(s.x1 - old) <= k_edge_tol)
                    s.x1 = rule.x1;
        }
        for (const auto& [c, e] : runs) {
            segment side = rule;
            side.x0 = t.col_x[c];
            side.x1 = t.col_x[e];
            side.y0 = side.y1 = y;
            t.borders.push_back(side);
        }
    }
}

// Whether most of `s` runs along the sides of those `boxes` that `open`
// holds for.
template <class Open>
bool along_boxes(const segment& s, const std::vector<rect>& boxes, Open open) {
    const bool across = s.horizontal();
    const float pos = across ? s.y0 : s.x0, a = across ? s.x0 : s.y0, b = across ? s.x1 : s.y1;
    float covered = 0;
    for (const rect& x : boxes) {
        const float lo = across ? x.y0 : x.x0, hi = across ? x.y1 : x.x1;
        if ((std::fabs(pos - lo) > k_edge_tol && std::fabs(pos - hi) > k_edge_tol) || !open(x)) continue;
        covered += std::max(0.0f, std::min(b, across ? x.x1 : x.y1) - std::max(a, across ? x.x0 : x.y0));
    }
    return b > a && covered >= 0.5f * (b - a);
}

}  // namespace

void take_rules_along_cells(std::vector<table>& tables, const std::vector<segment>& rules,
                            const std::vector<rect>& boxes) {
    constexpr float slack = 3.0f;  // a rule this far out of a table is still over it
    for (table& t : tables) {
        if (t.cells.empty()) continue;
        const bool unruled = t.borders.empty();
        const size_t had = t.borders.size();
        const rect near = {t.box.x0 - slack, t.box.y0 - slack, t.box.x1 + slack, t.box.y1 + slack};
        // The rules over the table, gathered once for all its cells' sides.
        table probe;
        for (const segment& s : rules)
            if (s.x0 >= near.x0 && s.x1 <= near.x1 && s.y0 >= near.y0 && s.y1 <= near.y1)
                probe.borders.push_back(s);
        auto on_edges = [&](const segment& r) {
            const std::vector<float>& edges = r.horizontal() ? t.col_x : t.row_y;
            auto at_edge = [&](float v) {
                return std::any_of(edges.begin(), edges.end(),
                                   [&](float e) { return std::fabs(e - v) <= slack; });
            };
            return r.horizontal() ? at_edge(r.x0) && at_edge(r.x1) : at_edge(r.y0) && at_edge(r.y1);
        };
        std::vector<segment> taken;
        for (size_t ci = 0; ci < t.cells.size() && !probe.borders.empty(); ci++) {
            const table_cell& c = t.cells[ci];
            struct side {
                bool horizontal;
                float pos, a, b;
            } sides[4] = {{true, c.box.y0, c.box.x0, c.box.x1},
                          {false, c.box.x0, c.box.y0, c.box.y1},
                          {true, c.box.y1, c.box.x0, c.box.x1},
                          {false, c.box.x1, c.box.y0, c.box.y1}};
            for (const side& sd : sides) {
                if (rule_along(t, sd.horizontal, sd.pos, sd.a, sd.b)) continue;
                const segment* r = rule_along(probe, sd.horizontal, sd.pos, sd.a, sd.b);
                // A rule that runs on into a cell, past the sides it runs
                // along (a form's line to write on, under a label in a
                // narrower column), stays a drawing whole: as a border it
                // would end at the side and lose the rest.
                if (!r || !on_edges(*r)) continue;
                bool known = false;
                for (const segment& k : taken)
                    known = known || (k.x0 == r->x0 && k.y0 == r->y0 && k.x1 == r->x1 && k.y1 == r->y1);
                if (known) continue;
                taken.push_back(*r);
                t.borders.push_back(*r);
            }
        }
        // A box the page draws round a cell's text (a form's field) stays a
        // drawing unless all its sides become borders: a side or two of it
        // as borders too would draw those lines twice, and on to the cells'
        // ends where the box ends short of them.
        auto keep_boxes_whole = [&] {
            if (boxes.empty()) return;
            auto open = [&](const rect& b) {
                return !(rule_along(t, true, b.y0, b.x0, b.x1) && rule_along(t, true, b.y1, b.x0, b.x1) &&
                         rule_along(t, false, b.x0, b.y0, b.y1) && rule_along(t, false, b.x1, b.y0, b.y1));
            };
            std::vector<char> drop(t.borders.size(), 0);
            for (size_t i = had; i < t.borders.size(); i++) drop[i] = along_boxes(t.borders[i], boxes, open);
            size_t kept = 0;
            for (size_t i = 0; i < t.borders.size(); i++)
                if (!drop[i]) t.borders[kept++] = t.borders[i];
            t.borders.resize(kept);
        };
        // A table ruled across over its body only (a drawn head whose rows
        // the text's alignment gave) takes the rules under those as one
        // ruled nowhere else does: a subtotal's, the total's double rule.
        float under = -std::numeric_limits<float>::infinity();
        if (!unruled) {
            if (!std::all_of(t.borders.begin(), t.borders.end(),
                             [](const segment& s) { return s.horizontal(); })) {
                keep_boxes_whole();
                continue;
            }
            for (const segment& s : t.borders) under = std::max(under, s.y0 + k_edge_tol);
        }
        // (A rule on another table's edge is that table's.)
        auto on_other = [&](const segment& s) {
            return std::any_of(tables.begin(), tables.end(), [&](const table& o) {
                return &o != &t && s.y0 >= o.box.y0 - k_edge_tol && s.y0 <= o.box.y1 + k_edge_tol &&
                       s.x1 > o.box.x0 && s.x0 < o.box.x1;
            });
        };
        // A table bounded by its text may stand in columns wider than their
        // text (a printed sheet's last column of words): a rule across it
        // may reach on by half that column, and its ends are the table's.
        const float reach_l = std::max(k_cell_margin, 0.5f * (t.col_x[1] - t.col_x[0]));
        const float reach_r = std::max(k_cell_margin, 0.5f * (t.col_x.back() - t.col_x[t.col_x.size() - 2]));
        // The top or the foot of a box whose sides down the table are no
        // borders stays the box's too: as a border it would also run on
        // across the white between boxes set side by side.
        auto box_side = [&](const segment& s) {
            return along_boxes(s, boxes, [&](const rect& b) {
                return !(rule_along(t, false, b.x0, b.y0, b.y1) && rule_along(t, false, b.x1, b.y0, b.y1));
            });
        };
        std::vector<segment> across;
        for (const segment& s : rules)
            if (s.horizontal() && s.x0 >= t.box.x0 - reach_l && s.x1 <= t.box.x1 + reach_r &&
                s.y0 >= t.box.y0 - k_cell_margin && s.y0 <= t.box.y1 + k_cell_margin && s.y0 > under &&
                !on_other(s) &&
                std::none_of(taken.begin(), taken.end(),
                             [&](const segment& k) {
                                 return k.x0 == s.x0 && k.y0 == s.y0 && k.x1 == s.x1 && k.y1 == s.y1;
                             }) &&
                !box_side(s))
                across.push_back(s);
        take_rules_over_text(t, std::move(across));
        keep_boxes_whole();
    }
}

bool border_of(const table& t, const rect& line) {
    const bool horizontal = line.width() >= line.height();
    const float pos = horizontal ? line.cy() : line.cx();
    const float a = horizontal ? line.x0 : line.y0, b = horizontal ? line.x1 : line.y1;
    if (b - a <= 2 * k_edge_tol) return true;  // a dot or a corner: no rule of its own
    // (One of its borders that stands on none of its rows' or columns'
    // lines, a form's line to write on inside a cell, is none the output
    // can draw: no nearer to one than a cell's side finds its rule.)
    const std::vector<float>& grid = horizontal ? t.row_y : t.col_x;
    if (!grid.empty() &&
        std::none_of(grid.begin(), grid.end(), [&](float e) { return std::fabs(e - pos) <= k_side_reach; }))
        return false;
    float covered = 0;
    for (const segment& s : t.borders) {
        if (s.horizontal() != horizontal) continue;
        if (std::fabs((horizontal ? s.y0 : s.x0) - pos) > 2 * k_edge_tol) continue;
        const float l = horizontal ? s.x0 : s.y0, h = horizontal ? s.x1 : s.y1;
        covered += std::max(0.0f, std::min(b, h) - std::max(a, l));
    }
    return covered >= 0.5f * (b - a);
}

void left_beside_boxes(table& t, const std::vector<rect>& boxes) {
    for (table_cell& cell : t.cells)
        for (paragraph& p : cell.paragraphs) {
            if (p.lines.size() != 1 || p.alignment == align::left || !p.lines[0].horizontal) continue;
            const rect& l = p.lines[0].box;
            const bool boxed = std::any_of(boxes.begin(), boxes.end(), [&](const rect& b) {
                const float beside = std::min(b.y1, l.y1) - std::max(b.y0, l.y0);
                return beside >= 0.5f * std::min(b.height(), l.height()) &&
                       b.x0 >= cell.box.x0 - k_edge_tol && b.x1 <= l.x0 + k_edge_tol &&
                       l.x0 - b.x1 <= l.height();
            });
            if (!boxed) continue;
            p.alignment = align::left;
            p.left_indent = std::max(0.0f, l.x0 - cell.box.x0);
            p.first_indent = 0;
            p.right_indent = std::max(0.0f, cell.box.x1 - l.x1);
        }
}

void align_cell_paragraphs(table& t) {
    auto figure = [](const paragraph& p) {
        size_t digits = 0;
        for (const text_line& l : p.lines)
            for (const glyph& g : l.glyphs) {
                if (g.c != U' ' && !is_number_char(g.c)) return false;
                digits += g.c >= U'0' && g.c <= U'9' ? 1 : 0;
            }
        return digits > 0;
    };
    size_t ncols = size_t(std::max(t.cols(), 0));
    for (size_t c = 0; c < ncols; c++) {
        float l_lo = 1e9f, l_hi = -1e9f, r_lo = 1e9f, r_hi = -1e9f;
        size_t n = 0;
        for (const table_cell& cell : t.cells)
            if (size_t(cell.col) == c && cell.col_span == 1)
                for (const paragraph& p : cell.paragraphs)
                    if (figure(p)) {
                        l_lo = std::min(l_lo, p.box.x0);
                        l_hi = std::max(l_hi, p.box.x0);
                        r_lo = std::min(r_lo, p.box.x1);
                        r_hi = std::max(r_hi, p.box.x1);
                        n++;
                    }
        if (n < k_min_rows || r_hi - r_lo > 2 * k_edge_tol) continue;
        // So is a line over them that ends on their edge (a unit under its
        // year). A line whose end stands past a tab (a split listing's line
        // of code before the next pane's line number) is set from its
        // start: flush right, its code lost its indent.
        auto on_edge = [&](const paragraph& p) {
            return p.lines.size() == 1 && p.box.x1 >= r_lo - k_edge_tol && p.box.x1 <= r_hi + k_edge_tol &&
                   std::none_of(p.lines[0].glyphs.begin(), p.lines[0].glyphs.end(),
                                [](const glyph& g) { return g.c == U'\t'; });
        };
        // Figures all as wide start together as well as end together: a
        // line of the column that ends on their edge and starts well
        // before them (its head, set flush right) tells that they end
        // together by their alignment.
        bool heads_right = false;
        for (const table_cell& cell : t.cells)
            if (size_t(cell.col) == c && cell.col_span == 1)
                for (const paragraph& p : cell.paragraphs)
                    heads_right =
                        heads_right || (!figure(p) && on_edge(p) && p.box.x0 < l_lo - 2 * k_edge_tol);
        if (l_hi - l_lo <= 2 * k_edge_tol && !heads_right) continue;
        for (table_cell& cell : t.cells)
            if (size_t(cell.col) == c && cell.col_span == 1)
                for (paragraph& p : cell.paragraphs)
                    if (figure(p) || on_edge(p)) {
                        p.alignment = align::right;
                        p.left_indent = 0;
                        p.first_indent = 0;
                        p.right_indent = std::max(0.0f, cell.box.x1 - p.box.x1);
                    }
    }
    // One-line entries of a column that all start at one edge and stand
    // on no common axis (an address set line by line in a column's cells)
    // are set flush left there: a short line that happens to stand near
    // its cell's middle, or one that reaches its right edge, is no centred
    // or right-aligned text.
    for (size_t c = 0; c < ncols; c++) {
        float l_lo = 1e9f, l_hi = -1e9f, m_lo = 1e9f, m_hi = -1e9f;
        size_t n = 0;
        for (const table_cell& cell : t.cells)
            if (size_t(cell.col) == c && cell.col_span == 1)
                for (const paragraph& p : cell.paragraphs) {
                    if (p.lines.size() != 1) continue;
                    l_lo = std::min(l_lo, p.box.x0);
                    l_hi = std::max(l_hi, p.box.x0);
                    m_lo = std::min(m_lo, p.box.cx());
                    m_hi = std::max(m_hi, p.box.cx());
                    n++;
                }
        if (n < k_min_rows || l_hi - l_lo > 2 * k_edge_tol || m_hi - m_lo <= 2 * k_edge_tol) continue;
        for (table_cell& cell : t.cells)
            if (size_t(cell.col) == c && cell.col_span == 1)
                for (paragraph& p : cell.paragraphs)
                    if (p.lines.size() == 1 && p.alignment != align::left) {
                        p.alignment = align::left;
                        p.left_indent = std::max(0.0f, p.box.x0 - cell.box.x0);
                        p.first_indent = 0;
                        p.right_indent = std::max(0.0f, cell.box.x1 - p.box.x1);
                    }
    }
    // A line that starts where the column's text is set flush left, rows
    // of it (a team's head and its manager's line over and under its
    // players, the column standing well right of the gutter its bound is
    // put in), is flush left there too, however the white either side of
    // it falls in its wide cell; centred or right, it would move off the
    // column's edge as its cell's width changes.
    for (size_t c = 0; c < ncols; c++) {
        std::vector<float> lefts;
        for (const table_cell& cell : t.cells)
            if (size_t(cell.col) == c && cell.col_span == 1)
                for (const paragraph& p : cell.paragraphs)
                    if (p.alignment == align::left && !p.lines.empty() && p.lines[0].horizontal)
                        lefts.push_back(p.box.x0);
        for (table_cell& cell : t.cells) {
            if (size_t(cell.col) != c || cell.col_span != 1) continue;
            for (paragraph& p : cell.paragraphs) {
                if (p.lines.size() != 1 || p.alignment == align::left || !p.lines[0].horizontal || figure(p))
                    continue;
                const size_t along = size_t(std::count_if(lefts.begin(), lefts.end(), [&](float x) {
                    return std::fabs(x - p.box.x0) <= k_edge_tol;
                }));
                if (along < k_min_rows) continue;
                p.alignment = align::left;
                p.left_indent = std::max(0.0f, p.box.x0 - cell.box.x0);
                p.first_indent = 0;
                p.right_indent = std::max(0.0f, cell.box.x1 - p.box.x1);
            }
        }
    }
    tab_to_column_text(t);
}

namespace {

constexpr size_t k_index_column_entries = 4;  // an index's column holds at least this many entries
constexpr size_t k_index_order_tenths = 9;    // of its neighbouring entries, this many tenths sort in order

// How an index's entry sorts: its letters and figures in lower case, the
// marks before its first word left out ("--bytes" files under "b").
std::u32string sort_key(const std::u32string& s) {
    std::u32string k;
    for (char32_t c : s) {
        const bool alnum =
            (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c >= 0xC0;
        if (!alnum && k.empty()) continue;
        k.push_back(c >= U'A' && c <= U'Z' ? c | 0x20 : c);
    }
    return k;
}

}  // namespace

bool index_order(const std::vector<std::vector<std::u32string>>& columns) {
    std::vector<std::u32string> keys;
    size_t used = 0;
    for (const std::vector<std::u32string>& column : columns) {
        size_t here = 0;
        for (const std::u32string& entry : column) {
            std::u32string k = sort_key(entry);
            if (k.empty()) continue;
            // (Where one column ends and the next begins, the order holds.)
            if (here == 0 && !keys.empty() && !(keys.back() < k)) return false;
            keys.push_back(std::move(k));
            here++;
        }
        if (here == 0) continue;
        if (here < k_index_column_entries) return false;
        used++;
    }
    if (used < 2) return false;
    size_t ordered = 0;
    for (size_t i = 1; i < keys.size(); i++) ordered += keys[i - 1] < keys[i] ? 1 : 0;
    return ordered * 10 >= (keys.size() - 1) * k_index_order_tenths;
}

}  // namespace reader
