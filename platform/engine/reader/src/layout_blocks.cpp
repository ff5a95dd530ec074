// Blocks side by side: an XY-cut of the page at its white space, and the
// blocks that are not the page's columns set as tables without borders.
#include "reader/layout_blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout_intervals.h"
#include "reader/layout.h"
#include "reader/layout_lists.h"

namespace reader {

namespace {

constexpr size_t kMaxCutBoxes = 3000;    // more boxes (a map's labels) are not cut
constexpr float kGapEm = 0.75f;          // times the median line height: a gutter at least
constexpr float kMinGap = 6.0f;          // points, a gutter at least
constexpr float kTableGap = 3.0f;        // points, a gutter between two tables' rows at least
constexpr size_t kMinRows = 3;           // bands a group of blocks lasts at least
constexpr size_t kMostTableRows = 40;    // a ruled table of more rows stands in the cut whole
constexpr float kColumnWidths = 0.75f;   // narrowest over widest block: columns of one width
constexpr float kColumnsAcross = 0.6f;   // share of the text's width columns span
constexpr float kColumnLines = 10.0f;    // median line heights a column of running text is wide, at least
constexpr float kAlignedRows = 0.9f;     // share of bands with text in every block: a grid
constexpr float kSharedRows = 0.5f;      // share of such bands, at least, of blocks side by side
constexpr float kSharedHeight = 0.5f;    // share of the lower's height tables side by side share, at least
constexpr float kRowsLevel = 1.5f;       // points apart two tables' row bounds still stand level
constexpr float kEdgeSlack = 0.5f;       // points a gutter stands inside the group's extent
constexpr float kMarkSize = 36.0f;       // points a small mark is wide and high, at most
constexpr float kLeadLines = 4.0f;       // median line heights of white over a band: blocks end there
constexpr float kSameSize = 0.2f;        // share of a line's height two lines of one size differ by
constexpr float kTallColumns = 0.3f;     // share of the text's height page columns take, at least
constexpr float kFullLine = 0.8f;        // share of its block a line of running text spans, at least
constexpr size_t kRunningLines = 3;      // such lines a block of running text holds, at least
constexpr size_t kCutShortLines = 2;     // the same, at the page's foot where its text runs on
constexpr float kSnap = 1.0f;            // points two cell edges differ by and still are one
constexpr float kRuleWidth = 2.0f;       // points a rule down a gutter is wide, at most
constexpr float kRuleLines = 6.0f;       // median line heights it is tall, at least
constexpr float kPanelReach = 36.0f;     // points a panel runs on above or under a table, at least
constexpr float kPanelBeside = 0.5f;     // share of a table's height a panel stands beside, at least
constexpr float kFloatLines = 4.0f;      // median line heights a box beside text is high and wide, at least
constexpr float kFloatHeight = 0.75f;    // share of the text's height such a box takes, at most
constexpr float kFloatWidth = 0.5f;      // share of the text's width it takes, at most
constexpr size_t kFloatHolds = 2;        // lines it holds, at least
constexpr float kLineDescent = 0.22f;    // share of its size an exactly pitched line keeps under its baseline
constexpr float kBarWide = 4.0f;         // points a bar along a pull quote's side is wide, at most
constexpr float kBarReach = 2.0f;        // line heights the quote's lines start from the bar, at most
constexpr size_t kTagGlyphs = 6;         // glyphs a hanging list's tag (an option, an exit code) has, at most
constexpr size_t kOptionTagGlyphs = 40;  // glyphs such a tag that names an option has, at most
constexpr size_t kSpeakerWords = 3;      // words a speaker's name as a tag has, at most
constexpr float kTagTextWords = 2.5f;  // words a line of the text beside the tags holds on average, at least
constexpr float kColumnReach = 2.0f;   // line heights a picture's column's lines stand from it, at most
constexpr float kHeadWidth = 0.9f;     // share of a column-head picture's width the line under it spans
constexpr size_t kHeadLines = 6;       // lines under such a picture that may span it together, at most
constexpr float kPanelHeading =
    1.2f;                           // times its text's size a panel's heading under its picture is, at least
constexpr size_t kCodeGlyphs = 12;  // glyphs that tell a fixed-pitch face, at least
constexpr float kCardLevel = 0.1f;  // share of its height a card's top and foot stand off its neighbour's
constexpr size_t kMarginTagGlyphs =
    20;                                // glyphs a note in the right margin (a question's marks) has, at most
constexpr size_t kMarginTagWords = 3;  // words it has, at most
constexpr size_t kCellWords = 2;       // words a cell of a table set with spaces holds, at most
constexpr float kSliver = 0.25f;       // share of their height listing lines overlap by, under: rows apart
constexpr float kFillSlack = 2.0f;  // points a sidebar's fill may fall short of its block, or reach past it
constexpr float kSidebarTall =
    0.6f;  // share of the text's height a sidebar and its neighbours run down, at least
constexpr float kStackLead = 1.0f;     // line heights of white between two lines of a stack, at most
constexpr float kStackEdge = 2.0f;     // points a stack's lines' left or right edges differ by, at most
constexpr float kRowTolerance = 0.4f;  // sizes two baselines of one row differ by, at most
constexpr float kSameBaseline = 0.1f;  // sizes two baselines of one row differ by, at most, to be level
constexpr float kStackSizes = 2.0f;    // times one line of a stack is as high as the next, at most
constexpr size_t kStackLines = 8;      // lines a stack beside another (an address) holds, at most
constexpr float kStackGutter = 3.0f;   // line heights of white between two such stacks, at least

struct band {
    std::vector<int> items;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    bool fixed = true;  // every item a line in a fixed-pitch face
};

// Bands where white runs across between boxes. Lines of a fixed-pitch
// face whose boxes overlap by less than a quarter of their height are rows
// of their own: a listing set tighter than its face's ascent and descent
// (a manual's table set with spaces) would else chain into one band, and
// no block of it be found, so its columns read one after another.
std::vector<band> bands_of(const std::vector<rect>& boxes, const std::vector<char>& fixed) {
    std::vector<int> order(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++) order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int p, int q) { return boxes[size_t(p)].y0 < boxes[size_t(q)].y0; });
    std::vector<band> out;
    for (int i : order) {
        const rect& r = boxes[size_t(i)];
        const bool mono = size_t(i) < fixed.size() && fixed[size_t(i)];
        if (out.empty() || r.y0 >= out.back().y1 ||
            (mono && out.back().fixed && out.back().y1 - r.y0 < kSliver * r.height()))
            out.emplace_back();
        band& b = out.back();
        b.items.push_back(i);
        b.fixed = b.fixed && mono;
        b.x0 = std::min(b.x0, r.x0);
        b.x1 = std::max(b.x1, r.x1);
        b.y0 = std::min(b.y0, r.y0);
        b.y1 = std::max(b.y1, r.y1);
    }
    return out;
}

// The block of `g` that a box stands in, by its middle.
size_t block_of(const block_group& g, const rect& r) {
    size_t c = 0;
    while (c < g.gutters.size() && r.cx() > g.gutters[c]) c++;
    return c;
}

void add_group(const std::vector<rect>& boxes, const std::vector<band>& bands, size_t from, size_t to,
               const std::vector<interval>& gutters, std::vector<block_group>& out) {
    // Stretches without gutters next to each other are one block.
    if (gutters.empty() && !out.empty() && out.back().gutters.empty()) {
        block_group& g = out.back();
        for (size_t k = from; k < to; k++) {
            g.rows.push_back(bands[k].items);
            for (int i : bands[k].items) {
                g.blocks[0].push_back(i);
                g.box.add(boxes[size_t(i)]);
            }
        }
        return;
    }
    block_group g;
    g.blocks.resize(gutters.size() + 1);
    for (const interval& gu : gutters) g.gutters.push_back((gu.a + gu.b) / 2);
    for (size_t k = from; k < to; k++) {
        g.rows.push_back(bands[k].items);
        for (int i : bands[k].items) {
            const rect& r = boxes[size_t(i)];
            g.blocks[block_of(g, r)].push_back(i);
            g.box.add(r);
        }
    }
    out.push_back(std::move(g));
}

// A page number or a figure: digits, dots and roman numerals' letters.
bool number_glyph(char32_t c) {
    return c == U' ' || c == U'.' || (c >= U'0' && c <= U'9') || c == U'i' || c == U'v' || c == U'x';
}

// The words of a line: runs of glyphs between spaces.
size_t words_in(const std::vector<glyph>& gl) {
    size_t words = 0;
    for (size_t k = 0; k < gl.size(); k++)
        words += gl[k].c != U' ' && (k == 0 || gl[k - 1].c == U' ') ? 1 : 0;
    return words;
}

// The tags of a script's speeches: three or more names of a few words of
// letters, no more than half of them different (the same few speak in
// turn).
bool speaker_tags(const block_group& g, const std::vector<text_line>& lines) {
    std::vector<std::u32string> names;
    if (g.blocks[0].size() < 3) return false;
    for (int i : g.blocks[0]) {
        if (size_t(i) >= lines.size()) return false;
        const std::vector<glyph>& gl = lines[size_t(i)].glyphs;
        std::u32string s;
        for (const glyph& c : gl) s += c.c;
        if (s.empty() || words_in(gl) > kSpeakerWords ||
            std::any_of(s.begin(), s.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; }))
            return false;
        if (std::find(names.begin(), names.end(), s) == names.end()) names.push_back(std::move(s));
    }
    return names.size() * 2 <= g.blocks[0].size();
}

// A transcript's turns: beside running text, stacks of a few short lines
// (a speaker's name over the time it was said), each as many lines as the
// others, two or more lines a stack and two or more stacks, each opening
// level with a speech's first line (set off by more white than the
// speech's lines keep). The rows of `g` that open a turn, or none.
// (Names alone beside their speeches are tags of hanging paragraphs.)
std::vector<size_t> turns_of(const block_group& g, const std::vector<text_line>& lines,
                             const std::vector<rect>& boxes, float line_height) {
    size_t words = 0;
    for (const std::vector<int>& b : g.blocks)
        for (int i : b)
            if (size_t(i) >= lines.size()) return {};
    for (int i : g.blocks[1]) words += words_in(lines[size_t(i)].glyphs);
    if (float(words) < kTagTextWords * float(g.blocks[1].size())) return {};
    for (int i : g.blocks[0]) {
        const std::vector<glyph>& gl = lines[size_t(i)].glyphs;
        if (gl.empty() || gl.size() > kMarginTagGlyphs || words_in(gl) > kSpeakerWords) return {};
    }
    // The speeches' first lines: more white over them than the lines keep.
    std::vector<int> text = g.blocks[1];
    std::sort(text.begin(), text.end(),
              [&](int p, int q) { return boxes[size_t(p)].y0 < boxes[size_t(q)].y0; });
    std::vector<float> leads;
    for (size_t k = 1; k < text.size(); k++)
        leads.push_back(boxes[size_t(text[k])].y0 - boxes[size_t(text[k - 1])].y1);
    if (leads.empty()) return {};
    std::vector<float> sorted = leads;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const float lead = sorted[sorted.size() / 2];
    std::vector<char> opens(lines.size(), 0);
    opens[size_t(text[0])] = 1;
    for (size_t k = 1; k < text.size(); k++) opens[size_t(text[k])] = leads[k - 1] > lead + line_height / 2;

    std::vector<size_t> starts, stacks;  // the rows opening turns, the lines of each turn's stack
    float foot = 0;                      // of the stack's last line
    for (size_t r = 0; r < g.rows.size(); r++) {
        std::vector<int> left;
        bool open = false;
        for (int i : g.rows[r]) {
            if (block_of(g, boxes[size_t(i)]) == 0)
                left.push_back(i);
            else
                open = open || opens[size_t(i)];
        }
        if (left.empty()) continue;
        if (open) {
            starts.push_back(r);
            stacks.push_back(0);
        } else if (stacks.empty() || boxes[size_t(left.front())].y0 - foot > line_height) {
            return {};
        }
        stacks.back() += left.size();
        for (int i : left) foot = std::max(foot, boxes[size_t(i)].y1);
    }
    if (stacks.size() < 2 || stacks.front() < 2 ||
        std::any_of(stacks.begin(), stacks.end(), [&](size_t k) { return k != stacks.front(); }))
        return {};
    return starts;
}

// A list with hanging text (a manual's options, its exit codes, notes
// numbered in turn): the left block holds short tags, one word a line (or
// a word and its number, or options' names, or names in a fixed-pitch
// face, of any few words), each level with a line of the right block or
// right over one; the right block is text of
// several words a line that hangs under its tags: it wraps (holds more
// lines than they do) or starts under a tag. A column of names each
// beside one line is a table's. Its lines flow as hanging paragraphs, not
// as a table's cells. So do a script's speeches beside the names of the
// few who speak in turn, each name a few words of letters: the names
// recur, as a table's keys rarely do.
bool hanging_tags(const block_group& g, const std::vector<text_line>& lines, const std::vector<rect>& boxes,
                  float line_height) {
    size_t words = 0;
    for (int i : g.blocks[1]) {
        if (size_t(i) >= lines.size()) return false;
        words += words_in(lines[size_t(i)].glyphs);
    }
    const size_t text_lines = g.blocks[1].size();
    if (float(words) < kTagTextWords * float(text_lines)) return false;
    bool hangs = text_lines > g.blocks[0].size();
    const bool speakers = speaker_tags(g, lines);
    for (int i : g.blocks[0]) {
        if (size_t(i) >= lines.size()) return false;
        const text_line& tag = lines[size_t(i)];
        if (tag.glyphs.empty()) return false;
        // (An option's name, "--depth=N" or "-I, --ignore=PATTERN", or a
        // name in a fixed-pitch face is a tag however long.)
        const char32_t sign = tag.glyphs[0].c;
        const bool option = (sign == U'-' || sign == U'+' || sign == U'/' || tag.fixed_pitch) &&
                            tag.glyphs.size() <= kOptionTagGlyphs;
        if (!option && !speakers && !numbered_tag(tag.glyphs) &&
            (tag.glyphs.size() > kTagGlyphs ||
             std::any_of(tag.glyphs.begin(), tag.glyphs.end(), [](const glyph& c) { return c.c == U' '; })))
            return false;
        bool level = false, over = false;
        for (int k : g.blocks[1]) {
            const rect& b = boxes[size_t(k)];
            level =
                level || (std::min(b.y1, tag.box.y1) - std::max(b.y0, tag.box.y0)) * 2 >= tag.box.height();
            over = over || (b.y0 >= tag.box.y1 - kEdgeSlack && b.y0 <= tag.box.y1 + line_height);
        }
        if (!level && !over) return false;
        hangs = hangs || !level;
    }
    return hangs;
}

// Notes in the right margin (an exam's marks, "[3 marks]", beside the
// first line of each question): the last block holds short lines only,
// each level with a line of the text beside it, and that text runs on in
// rows with nothing beside them (a question's further lines, its options,
// a data table) before the next note. Each note belongs to the row beside it, as a tab's text;
// as a block of its own it would make the questions one table's cells.
bool margin_tags(const block_group& g, const std::vector<text_line>& lines) {
    const size_t last = g.blocks.size() - 1;
    if (g.blocks[last].empty()) return false;
    bool above = false;  // the row above holds a note
    for (const std::vector<int>& row : g.rows) {
        bool tag = false, text = false;
        for (int i : row) {
            const bool own = std::count(g.blocks[last].begin(), g.blocks[last].end(), i) > 0;
            tag = tag || own;
            text = text || !own;
        }
        // Notes in rows one under another are a column of their own.
        if ((tag && !text) || (tag && above)) return false;
        above = tag;
    }
    for (int i : g.blocks[last]) {
        if (size_t(i) >= lines.size()) return false;
        const std::vector<glyph>& gl = lines[size_t(i)].glyphs;
        const size_t words = words_in(gl);
        if (gl.empty() || gl.size() > kMarginTagGlyphs || words > kMarginTagWords) return false;
    }
    return true;
}

// Blocks whose lines are all set in a fixed-pitch face: a code fragment
// or a usage text's options, laid out with runs of spaces. Its lines keep
// their rows, one paragraph each, and their gaps as spaces.
bool fixed_pitch(const block_group& g, const std::vector<text_line>& lines) {
    size_t n = 0;
    for (const std::vector<int>& b : g.blocks)
        for (int i : b) {
            if (size_t(i) >= lines.size() || !lines[size_t(i)].fixed_pitch) return false;
            n += lines[size_t(i)].glyphs.size();
        }
    return n >= kCodeGlyphs;
}

// Whether rows of `g` overlap the row over them: lines set tighter than
// their face's ascent and descent, which only a fixed-pitch face's lines
// stand in bands apart as (see bands_of).
bool tight_rows(const block_group& g, const std::vector<rect>& boxes) {
    for (size_t r = 0; r + 1 < g.rows.size(); r++) {
        float foot = -1e9f, head = 1e9f;
        for (int i : g.rows[r]) foot = std::max(foot, boxes[size_t(i)].y1);
        for (int i : g.rows[r + 1]) head = std::min(head, boxes[size_t(i)].y0);
        if (head < foot) return true;
    }
    return false;
}

// Whether every line of the rows of `g` that hold more than one is a
// word or two: the cells of a table set with spaces, not running text. A
// line alone in its row is no cell beside another (a comment over the
// table, a row the page set whole), whatever it holds.
bool short_cells(const block_group& g, const std::vector<text_line>& lines) {
    for (const std::vector<int>& row : g.rows) {
        if (std::count_if(row.begin(), row.end(), [&](int i) { return size_t(i) < lines.size(); }) < 2)
            continue;
        for (int i : row) {
            if (size_t(i) >= lines.size()) continue;
            if (words_in(lines[size_t(i)].glyphs) > kCellWords) return false;
        }
    }
    return true;
}

}  // namespace

// A displayed equation's number: "(3)", "(2.4)", "(7a)".
bool equation_number(const text_line& l) {
    std::u32string s;
    for (const glyph& g : l.glyphs)
        if (g.c != U' ') s.push_back(g.c);
    if (s.size() < 3 || s.front() != U'(' || s.back() != U')' || s[1] < U'0' || s[1] > U'9') return false;
    size_t letters = 0;
    for (size_t k = 1; k + 1 < s.size(); k++) {
        if (s[k] >= U'a' && s[k] <= U'z')
            letters++;
        else if (s[k] != U'.' && (s[k] < U'0' || s[k] > U'9'))
            return false;
    }
    return letters <= 1;
}

std::vector<block_group> find_blocks(const std::vector<rect>& boxes, float min_gap, size_t min_rows,
                                     float max_lead, size_t pieces_from, size_t pieces_to,
                                     const std::vector<char>& fixed) {
    std::vector<block_group> out;
    if (boxes.empty()) return out;
    std::vector<band> bands = bands_of(boxes, fixed);
    if (boxes.size() > kMaxCutBoxes) {
        add_group(boxes, bands, 0, bands.size(), {}, out);
        return out;
    }
    float lo = 1e9f, hi = -1e9f;
    for (const rect& r : boxes) {
        lo = std::min(lo, r.x0);
        hi = std::max(hi, r.x1);
    }
    // Two tables side by side, each drawn on its own, may stand closer
    // than blocks of text: white that parts a row of each, in some band of
    // the run, is a gutter from kTableGap on. `parted` gathers that white.
    auto between_tables = [&](const band& bd, const std::vector<interval>& free,
                              std::vector<interval>& parted) {
        if (pieces_from >= pieces_to) return;
        for (const interval& f : free) {
            if (f.b - f.a >= min_gap) continue;
            bool left = false, right = false;
            for (int b : bd.items) {
                if (size_t(b) < pieces_from || size_t(b) >= pieces_to) continue;
                left = left || std::fabs(boxes[size_t(b)].x1 - f.a) <= kSnap;
                right = right || std::fabs(boxes[size_t(b)].x0 - f.b) <= kSnap;
            }
            if (left && right) parted.push_back(f);
        }
    };
    auto gutters_of = [&](const std::vector<interval>& free, float x0, float x1,
                          const std::vector<interval>& parted) {
        std::vector<interval> out =
            gutters_in(free, x0, x1, parted.empty() ? min_gap : kTableGap, kEdgeSlack);
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const interval& g) {
                                     return g.b - g.a < min_gap &&
                                            std::none_of(
                                                parted.begin(), parted.end(),
                                                [&](const interval& p) { return p.a < g.b && g.a < p.b; });
                                 }),
                  out.end());
        return out;
    };
    // From band i down, the longest run whose bands share a gutter: its
    // end and its gutters.
    struct run_t {
        size_t end;
        std::vector<interval> gutters;
    };
    auto run_from = [&](size_t i) {
        std::vector<interval> free = free_intervals(boxes, bands[i].items, lo, hi);
        std::vector<interval> parted;
        between_tables(bands[i], free, parted);
        float x0 = bands[i].x0, x1 = bands[i].x1;
        size_t j = i + 1;
        while (j < bands.size()) {
            // Blocks do not reach over a wide white stretch across the
            // page: what stands under it (a table's head under a letter's
            // address block) starts afresh.
            if (max_lead > 0 && bands[j].y0 - bands[j - 1].y1 > max_lead) break;
            const std::vector<interval> own = free_intervals(boxes, bands[j].items, lo, hi);
            const size_t had = parted.size();
            between_tables(bands[j], own, parted);
            std::vector<interval> both = intersect(free, own);
            float nx0 = std::min(x0, bands[j].x0), nx1 = std::max(x1, bands[j].x1);
            if (gutters_of(both, nx0, nx1, parted).empty()) {
                parted.resize(had);
                break;
            }
            free = std::move(both);
            x0 = nx0;
            x1 = nx1;
            j++;
        }
        return run_t{j, gutters_of(free, x0, x1, parted)};
    };
    size_t i = 0;
    while (i < bands.size()) {
        run_t run = run_from(i);
        // A row over some of the gutters that run down under it (a
        // picture's caption across two of three columns, a heading over
        // an article's two) starts no run of its own: the blocks under it
        // would join left of the gutters it bridges and be read across
        // each other row by row. It stands alone over them. A taller band
        // (a figure beside a column's lines) holds blocks of its own.
        float top = -1e9f, foot = 1e9f;
        bool piece = false;
        for (int b : bands[i].items) {
            top = std::max(top, boxes[size_t(b)].y0);
            foot = std::min(foot, boxes[size_t(b)].y1);
            piece = piece || (size_t(b) >= pieces_from && size_t(b) < pieces_to);
        }
        if (!run.gutters.empty() && !piece && top < foot && i + 1 < bands.size()) {
            run_t under = run_from(i + 1);
            if (under.end >= run.end && under.gutters.size() > run.gutters.size() &&
                under.end - (i + 1) >= std::max<size_t>(2, min_rows)) {
                add_group(boxes, bands, i, i + 1, {}, out);
                i++;
                continue;
            }
        }
        const size_t j = run.end;
        const std::vector<interval>& gutters = run.gutters;
        // Items that overlap in height chain into one band (an address
        // beside the rows of a boxed summary): blocks of as many items
        // still last long enough.
        auto items_enough = [&] {
            if (j - i < 2 || pieces_from >= pieces_to) return false;
            std::vector<size_t> held(gutters.size() + 1, 0);
            bool table = false;
            for (size_t k = i; k < j; k++)
                for (int b : bands[k].items) {
                    table = table || (size_t(b) >= pieces_from && size_t(b) < pieces_to);
                    size_t c = 0;
                    while (c < gutters.size() && boxes[size_t(b)].cx() > (gutters[c].a + gutters[c].b) / 2)
                        c++;
                    held[c]++;
                }
            return table && std::all_of(held.begin(), held.end(), [&](size_t n) { return n >= min_rows; });
        };
        // Tables alone in their bands, side by side (an order's two
        // address boxes): each is a block whole, however few its rows.
        auto tables_alone = [&] {
            if (pieces_from >= pieces_to) return false;
            std::vector<char> held(gutters.size() + 1, 0);
            for (size_t k = i; k < j; k++)
                for (int b : bands[k].items) {
                    if (size_t(b) < pieces_from || size_t(b) >= pieces_to) return false;
                    size_t c = 0;
                    while (c < gutters.size() && boxes[size_t(b)].cx() > (gutters[c].a + gutters[c].b) / 2)
                        c++;
                    held[c] = 1;
                }
            return std::all_of(held.begin(), held.end(), [](char h) { return h != 0; });
        };
        if ((j - i >= std::max<size_t>(2, min_rows) || items_enough() || tables_alone()) &&
            !gutters.empty()) {
            add_group(boxes, bands, i, j, gutters, out);
            i = j;
        } else {
            add_group(boxes, bands, i, i + 1, {}, out);
            i++;
        }
    }
    return out;
}

namespace {

// The index of the edge of `edges` (ascending) nearest to v.
int edge_at(const std::vector<float>& edges, float v) {
    size_t best = 0;
    for (size_t i = 1; i < edges.size(); i++)
        if (std::fabs(edges[i] - v) < std::fabs(edges[best] - v)) best = i;
    return int(best);
}

// Ascending, with edges closer than kSnap made one.
void settle_edges(std::vector<float>& edges) {
    std::sort(edges.begin(), edges.end());
    std::vector<float> out;
    for (float e : edges)
        if (out.empty() || e - out.back() >= kSnap) out.push_back(e);
    edges = std::move(out);
}

// Gives each cell its row, column and spans on the table's edges, and
// sorts them row by row, left to right. Answers whether they tile the
// grid: every slot held by one cell.
bool place_cells(table& t) {
    const int rows = t.rows(), cols = t.cols();
    if (rows <= 0 || cols <= 0) return false;
    std::vector<int> held(size_t(rows) * size_t(cols), 0);
    for (table_cell& c : t.cells) {
        c.row = edge_at(t.row_y, c.box.y0);
        c.col = edge_at(t.col_x, c.box.x0);
        c.row_span = edge_at(t.row_y, c.box.y1) - c.row;
        c.col_span = edge_at(t.col_x, c.box.x1) - c.col;
        if (c.row_span <= 0 || c.col_span <= 0) return false;
        c.box = {t.col_x[size_t(c.col)], t.row_y[size_t(c.row)], t.col_x[size_t(c.col + c.col_span)],
                 t.row_y[size_t(c.row + c.row_span)]};
        for (int r = c.row; r < c.row + c.row_span; r++)
            for (int k = c.col; k < c.col + c.col_span; k++) held[size_t(r) * size_t(cols) + size_t(k)]++;
    }
    std::stable_sort(t.cells.begin(), t.cells.end(), [](const table_cell& a, const table_cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return std::all_of(held.begin(), held.end(), [](int h) { return h == 1; });
}

// Stacks of lines: each line set right under the one before it, as
// high, flush with it at the left or the right or centred on it (an
// address, a letterhead's contact lines). Lines that `skip` names stand
// in none.
std::vector<std::vector<int>> stacks_of(const std::vector<text_line>& lines, const std::vector<char>& skip) {
    std::vector<int> order;
    for (size_t i = 0; i < lines.size(); i++)
        if (!skip[i] && lines[i].horizontal && !lines[i].glyphs.empty()) order.push_back(int(i));
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return lines[size_t(a)].baseline < lines[size_t(b)].baseline; });
    std::vector<std::vector<int>> out;
    for (int i : order) {
        const rect& l = lines[size_t(i)].box;
        int best = -1;
        float nearest = 1e9f;
        for (size_t s = 0; s < out.size(); s++) {
            const text_line& m = lines[size_t(out[s].back())];
            const float white = l.y0 - m.box.y1;
            if (std::max(m.box.height(), l.height()) > kStackSizes * std::min(m.box.height(), l.height()) ||
                lines[size_t(i)].baseline - m.baseline < 0.5f * l.height() || white > kStackLead * l.height())
                continue;
            if (std::fabs(m.box.x0 - l.x0) > kStackEdge && std::fabs(m.box.x1 - l.x1) > kStackEdge &&
                std::fabs(m.box.cx() - l.cx()) > kStackEdge)
                continue;
            if (white < nearest) {
                nearest = white;
                best = int(s);
            }
        }
        if (best < 0) {
            out.emplace_back();
            best = int(out.size() - 1);
        }
        out[size_t(best)].push_back(i);
    }
    return out;
}

}  // namespace

std::vector<rect> card_frames(const std::vector<rect>& frames, const std::vector<text_line>& lines) {
    std::vector<char> holds(frames.size(), 0), card(frames.size(), 0);
    for (size_t i = 0; i < frames.size(); i++)
        holds[i] = std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
            const rect& f = frames[i];
            return l.box.x0 >= f.x0 && l.box.x1 <= f.x1 && l.box.y0 >= f.y0 && l.box.y1 <= f.y1;
        });
    for (size_t i = 0; i < frames.size(); i++)
        for (size_t j = i + 1; j < frames.size(); j++) {
            const rect &a = frames[i], &b = frames[j];
            if (!holds[i] || !holds[j] || (a.x1 > b.x0 && b.x1 > a.x0)) continue;
            const float tol = kCardLevel * std::min(a.height(), b.height());
            if (std::fabs(a.y0 - b.y0) > tol || std::fabs(a.y1 - b.y1) > tol) continue;
            card[i] = card[j] = 1;
        }
    std::vector<rect> out;
    for (size_t i = 0; i < frames.size(); i++)
        if (card[i]) out.push_back(frames[i]);
    return out;
}

std::vector<table> tables_from_blocks(std::vector<text_line>& lines, const std::vector<rect>& others,
                                      const std::vector<rect>& rules, std::vector<table>* ruled,
                                      const std::vector<rect>& cards, const std::vector<rect>& fills) {
    std::vector<table> out;
    std::vector<rect> boxes;
    std::vector<float> heights;
    for (const text_line& l : lines) {
        boxes.push_back(l.box);
        if (l.horizontal) heights.push_back(l.box.height());
    }
    if (heights.empty()) return out;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    float line_height = heights[heights.size() / 2];
    float min_gap = std::max(kMinGap, kGapEm * line_height);
    size_t n_lines = boxes.size();
    // A rule down a gutter (a newspaper's column rule: thin, tall, lines
    // beside it on both sides and none across it) parts the blocks as the
    // white does. In the cut, down a gutter narrow for two strips of white
    // (a front page's columns, a rule midway between), it would leave
    // strips too narrow for a gutter on both sides of it, and the columns
    // it rules off would read as one text; beside a strip wide enough it
    // stays in the cut.
    auto gutter_rule = [&](const rect& r) {
        if (r.width() > kRuleWidth || r.height() < kRuleLines * line_height) return false;
        float left = -1e9f, right = 1e9f;
        for (const text_line& l : lines) {
            if (l.box.y1 <= r.y0 || l.box.y0 >= r.y1) continue;
            if (l.box.x0 < r.x1 && l.box.x1 > r.x0) return false;
            if (l.box.x1 <= r.x0)
                left = std::max(left, l.box.x1);
            else
                right = std::min(right, l.box.x0);
        }
        return right - left >= min_gap && r.x0 - left < min_gap && right - r.x1 < min_gap;
    };
    for (const rect& r : rules)
        if (!gutter_rule(r)) boxes.push_back(r);
    size_t n_rules = boxes.size();
    rect text;
    for (size_t i = 0; i < n_lines; i++) text.add(boxes[i]);
    // A panel drawn behind all of the text sets none of it apart: as a box
    // of the cut it would make the page one block. A panel behind part of
    // the text still groups what it holds.
    auto behind_all = [&](const rect& o) {
        return o.x0 <= text.x0 && o.y0 <= text.y0 && o.x1 >= text.x1 && o.y1 >= text.y1;
    };
    std::vector<int> table_of;  // per box past the rules: its table in `ruled`, or -1
    if (ruled)
        for (size_t k = 0; k < ruled->size(); k++)
            if (!behind_all((*ruled)[k].box)) {
                // Row by row: whole, a table would make one band of the
                // cut with every line beside it, and the text beside it (an
                // address beside a boxed summary) would be no block.
                const table& t = (*ruled)[k];
                if (t.row_y.size() < 2 || t.row_y.size() > kMostTableRows + 1) {
                    boxes.push_back(t.box);
                    table_of.push_back(int(k));
                    continue;
                }
                for (size_t r = 0; r + 1 < t.row_y.size(); r++) {
                    boxes.push_back({t.box.x0, t.row_y[r], t.box.x1, t.row_y[r + 1]});
                    table_of.push_back(int(k));
                }
            }
    const size_t n_pieces = boxes.size();
    // A drawing inside a ruled table (its striped rows) goes with it.
    auto in_ruled = [&](const rect& o) {
        return ruled && std::any_of(ruled->begin(), ruled->end(), [&](const table& t) {
                   return o.x0 >= t.box.x0 - kSnap && o.x1 <= t.box.x1 + kSnap && o.y0 >= t.box.y0 - kSnap &&
                          o.y1 <= t.box.y1 + kSnap;
               });
    };
    for (const rect& o : others)
        if (!behind_all(o) && !in_ruled(o)) {
            boxes.push_back(o);
            table_of.push_back(-1);
        }
    auto ruled_table = [&](int i) { return size_t(i) >= n_rules ? table_of[size_t(i) - n_rules] : -1; };

    std::vector<char> taken(n_lines, 0);
    std::vector<char> columned(n_lines, 0);                  // lines of the page's columns or its sidebar
    std::vector<char> joined(ruled ? ruled->size() : 0, 0);  // ruled tables taken into blocks
    // A block's paragraphs in its cell. With nothing beside it on its
    // rows, its lines had room up to the text's edge: a short line there
    // (a signature's name over its title, in the group's last block) was
    // ended, not wrapped.
    auto paragraphs_in = [&](const std::vector<text_line>& in, const rect& box) {
        float free_x1 = text.x1;
        for (size_t i = 0; i < n_lines; i++)
            if (boxes[i].x0 >= box.x1 - kSnap && boxes[i].y1 > box.y0 && boxes[i].y0 < box.y1)
                free_x1 = std::min(free_x1, boxes[i].x0);
        return build_paragraphs(in, box, true, std::numeric_limits<float>::infinity(),
                                std::max(free_x1, box.x1));
    };
    auto cell_of = [&](const rect& box, std::vector<text_line> in) {
        table_cell cell;
        cell.box = box;
        std::stable_sort(in.begin(), in.end(), [](const text_line& a, const text_line& b) {
            float h = std::min(a.box.height(), b.box.height());
            if (std::fabs(a.baseline - b.baseline) > 0.5f * h) return a.baseline < b.baseline;
            return a.box.x0 < b.box.x0;
        });
        cell.paragraphs = paragraphs_in(in, cell.box);
        return cell;
    };
    // The blocks of `g` as the cells of `t` (its columns at the blocks'
    // edges, one row), where the blocks `held` name hold a ruled table:
    // the table's cells join, the block's text above and under it takes a
    // cell each, white beside it an empty one. Text beside the table, or
    // cells that do not tile, leave the blocks as they are.
    auto join_ruled = [&](table& t, const block_group& g, const std::vector<int>& held) {
        const size_t n = g.blocks.size();
        std::vector<float> xs = t.col_x, ys = {g.box.y0, g.box.y1};
        std::vector<table_cell> cells;
        std::vector<int> used;
        for (size_t c = 0; c < n; c++) {
            const float left = t.col_x[c], right = t.col_x[c + 1];
            std::vector<text_line> above, below;
            std::vector<int> in;
            for (int i : g.blocks[c])
                if (size_t(i) < n_lines) in.push_back(i);
            used.insert(used.end(), in.begin(), in.end());
            if (held[c] < 0) {
                for (int i : in) above.push_back(lines[size_t(i)]);
                cells.push_back(cell_of({left, g.box.y0, right, g.box.y1}, std::move(above)));
                continue;
            }
            const table& inner = (*ruled)[size_t(held[c])];
            const rect& b = inner.box;
            for (int i : in) {
                const rect& l = boxes[size_t(i)];
                if (l.cy() < b.y0)
                    above.push_back(lines[size_t(i)]);
                else if (l.cy() > b.y1)
                    below.push_back(lines[size_t(i)]);
                else
                    return false;
            }
            if (b.y0 - g.box.y0 >= kSnap)
                cells.push_back(cell_of({left, g.box.y0, right, b.y0}, std::move(above)));
            if (g.box.y1 - b.y1 >= kSnap)
                cells.push_back(cell_of({left, b.y1, right, g.box.y1}, std::move(below)));
            if (b.x0 - left >= kSnap) cells.push_back(cell_of({left, b.y0, b.x0, b.y1}, {}));
            if (right - b.x1 >= kSnap) cells.push_back(cell_of({b.x1, b.y0, right, b.y1}, {}));
            cells.insert(cells.end(), inner.cells.begin(), inner.cells.end());
            t.borders.insert(t.borders.end(), inner.borders.begin(), inner.borders.end());
            xs.insert(xs.end(), inner.col_x.begin(), inner.col_x.end());
            xs.push_back(b.x0);
            xs.push_back(b.x1);
            ys.insert(ys.end(), inner.row_y.begin(), inner.row_y.end());
            ys.push_back(b.y0);
            ys.push_back(b.y1);
        }
        settle_edges(xs);
        settle_edges(ys);
        t.col_x = std::move(xs);
        t.row_y = std::move(ys);
        t.cells = std::move(cells);
        if (!place_cells(t)) return false;
        for (int i : used) taken[size_t(i)] = 1;
        for (int k : held)
            if (k >= 0) joined[size_t(k)] = 1;
        return true;
    };
    // The groups to look at: the page's, then those cut inside the blocks
    // of a group that stays (blocks side by side under a figure that spans
    // them, in one of the page's columns).
    struct work_item {
        block_group g;
        bool inner = false;  // cut inside a block
        float right = 0;     // that block's right edge, which its groups do not pass
    };
    // A list item's label hangs out left of its text: in a column beside
    // another, into the gutter, which it would close (the labels stand
    // nearer the text on their left than their own column's lines do). The
    // page is cut at the text; its blocks still hold the labels.
    std::vector<rect> cut = boxes;
    const std::vector<float> hang = hanging_text_xs(lines);
    for (size_t i = 0; i < n_lines; i++)
        if (hang[i] > cut[i].x0 && hang[i] < cut[i].x1) cut[i].x0 = hang[i];
    // A gutter a hanging label stands in parts the blocks just left of the
    // label (the midst of the white beside the text would cut it off).
    auto whole = [&](block_group& g) {
        for (size_t c = 0; c < g.blocks.size(); c++) {
            float left = -1e9f, right = 1e9f;
            bool hangs = false;
            for (int i : g.blocks[c]) {
                g.box.add(boxes[size_t(i)]);
                right = std::min(right, boxes[size_t(i)].x0);
                hangs = hangs || cut[size_t(i)].x0 != boxes[size_t(i)].x0;
            }
            if (c > 0 && hangs) {
                for (int i : g.blocks[c - 1]) left = std::max(left, boxes[size_t(i)].x1);
                if (left < right) g.gutters[c - 1] = (left + right) / 2;
            }
        }
    };
    std::vector<work_item> work;
    for (block_group& g : find_blocks(cut, min_gap, kMinRows, kLeadLines * line_height, n_rules, n_pieces)) {
        whole(g);
        work.push_back({std::move(g), false, 0});
    }
    auto cut_inside = [&](const block_group& g) {
        for (const std::vector<int>& b : g.blocks) {
            if (b.size() < kMinRows) continue;
            std::vector<rect> sub;
            rect extent;
            for (int i : b) {
                sub.push_back(cut[size_t(i)]);
                extent.add(boxes[size_t(i)]);
            }
            for (block_group& s : find_blocks(sub, min_gap, kMinRows, kLeadLines * line_height)) {
                if (s.blocks.size() < 2) continue;
                for (auto* list : {&s.blocks, &s.rows})
                    for (std::vector<int>& items : *list)
                        for (int& i : items) i = b[size_t(i)];
                whole(s);
                work.push_back({std::move(s), true, extent.x1});
            }
        }
    };
    // The last line of a paragraph that runs across the gutters above
    // (a line of its size just over it reaches over them) is no block of its own
    // beside what stands under the paragraph.
    auto tail_of = [&](const block_group& g, const std::vector<int>& b) {
        if (b.size() != 1 || size_t(b[0]) >= n_lines) return false;
        const rect& l = boxes[size_t(b[0])];
        return std::any_of(lines.begin(), lines.end(), [&](const text_line& p) {
            return p.box.y1 <= l.y0 + kEdgeSlack && l.y0 - p.box.y1 < line_height &&
                   std::fabs(p.box.height() - l.height()) < kSameSize * l.height() &&
                   p.box.x0 < g.gutters.front() && p.box.x1 > g.gutters.back();
        });
    };
    // Whether the stretch's first band is a rule over each block, at one
    // height, with each block's text under its rule and within its ends.
    auto heading_rules = [&](const block_group& g) {
        if (g.rows.size() < 2 || g.rows.front().size() != g.blocks.size()) return false;
        const float y = boxes[size_t(g.rows.front()[0])].cy();
        for (const std::vector<int>& b : g.blocks) {
            if (b.empty()) return false;
            const int head = b.front();
            if (size_t(head) < n_lines || size_t(head) >= n_rules) return false;
            const rect& r = boxes[size_t(head)];
            if (r.width() < 4 * r.height() || std::fabs(r.cy() - y) > kSnap ||
                std::find(g.rows.front().begin(), g.rows.front().end(), head) == g.rows.front().end())
                return false;
            // The label stands right under its line.
            if (b.size() < 2 || boxes[size_t(b[1])].y0 - r.y1 > line_height) return false;
            bool text = false;
            for (size_t k = 1; k < b.size(); k++) {
                const rect& l = boxes[size_t(b[k])];
                if (size_t(b[k]) >= n_lines || l.y0 < r.y1 - kEdgeSlack || l.x0 < r.x0 - kSnap ||
                    l.x1 > r.x1 + kSnap)
                    return false;
                text = true;
            }
            if (!text) return false;
        }
        return true;
    };
    // The blocks of `g` under their heading rules as a table of one row
    // that opens at the rules: a cell under each rule, as wide, and empty
    // ones between; the rules are its borders.
    std::vector<char> heading(n_rules - n_lines, 0);  // rules made borders
    auto heading_table = [&](const block_group& g) {
        table t;
        const float y = boxes[size_t(g.rows.front()[0])].cy();
        for (const std::vector<int>& b : g.blocks) {
            const rect& r = boxes[size_t(b.front())];
            if (t.col_x.empty() || r.x0 - t.col_x.back() >= kSnap) t.col_x.push_back(r.x0);
            t.col_x.push_back(r.x1);
            t.borders.push_back({r.x0, y, r.x1, y, r.height(), 0});
        }
        t.row_y = {y, g.box.y1};
        t.box = {t.col_x.front(), y, t.col_x.back(), g.box.y1};
        for (size_t k = 0; k + 1 < t.col_x.size(); k++) {
            std::vector<text_line> in;
            for (const std::vector<int>& b : g.blocks)
                if (std::fabs(boxes[size_t(b.front())].x0 - t.col_x[k]) < kSnap)
                    for (int i : b)
                        if (size_t(i) < n_lines) in.push_back(lines[size_t(i)]);
            t.cells.push_back(cell_of({t.col_x[k], y, t.col_x[k + 1], g.box.y1}, std::move(in)));
        }
        if (!place_cells(t)) return false;
        for (const std::vector<int>& b : g.blocks) {
            heading[size_t(b.front()) - n_lines] = 1;
            for (int i : b)
                if (size_t(i) < n_lines) taken[size_t(i)] = 1;
        }
        align_cell_paragraphs(t);
        out.push_back(std::move(t));
        return true;
    };
    // The pieces of each row of fixed-pitch blocks make one line again,
    // their white kept as spaces; the pieces joined to the first go. A
    // row's text and its margin note join at a tab instead.
    auto join_rows = [&](const block_group& g, bool at_tab) {
        for (const std::vector<int>& row : g.rows) {
            std::vector<int> in;
            for (int i : row)
                if (size_t(i) < n_lines && !taken[size_t(i)]) in.push_back(i);
            if (in.size() < 2) continue;
            std::sort(in.begin(), in.end(),
                      [&](int a, int b) { return boxes[size_t(a)].x0 < boxes[size_t(b)].x0; });
            text_line& first = lines[size_t(in[0])];
            const bool level = std::all_of(in.begin(), in.end(), [&](int i) {
                const rect& b = boxes[size_t(i)];
                return lines[size_t(i)].horizontal && !lines[size_t(i)].glyphs.empty() &&
                       (std::min(b.y1, first.box.y1) - std::max(b.y0, first.box.y0)) * 2 >=
                           std::min(b.height(), first.box.height());
            });
            if (!level) continue;
            for (size_t k = 1; k < in.size(); k++) {
                glyph sp = first.glyphs.back();
                sp.c = at_tab ? U'\t' : U' ';
                if (at_tab) {
                    sp.shift = 0;
                    sp.decoration = 0;
                }
                append_piece(first, lines[size_t(in[k])], sp);
                taken[size_t(in[k])] = 1;
            }
            if (!at_tab) space_out_fixed_pitch(first);
        }
    };
    // Whether box `i` of block `c` is a panel filled behind some of the
    // block's own text (a boxed tip under a recipe's method beside its
    // ingredients): the ground of lines that fill it, within the block's
    // text and under no other block's, no figure beside the text. The
    // blocks still stand side by side; the panel stays a drawing behind.
    auto text_panel = [&](const block_group& g, size_t c, int i) {
        if (size_t(i) < n_pieces) return false;
        const rect& o = boxes[size_t(i)];
        auto near = [](const rect& a, const rect& b) {
            return std::fabs(a.x0 - b.x0) <= kFillSlack && std::fabs(a.x1 - b.x1) <= kFillSlack &&
                   std::fabs(a.y0 - b.y0) <= kFillSlack && std::fabs(a.y1 - b.y1) <= kFillSlack;
        };
        if (std::none_of(fills.begin(), fills.end(), [&](const rect& f) { return near(f, o); })) return false;
        // A panel with fills of its own on it, past a bar along one of its
        // sides, holds a figure (a chart's bars): no text's ground.
        for (const rect& f : fills) {
            if (near(f, o) || f.x1 <= o.x0 || f.x0 >= o.x1 || f.y1 <= o.y0 || f.y0 >= o.y1) continue;
            const bool bar =
                (f.width() <= kBarWide && (f.x0 <= o.x0 + kFillSlack || f.x1 >= o.x1 - kFillSlack)) ||
                (f.height() <= kBarWide && (f.y0 <= o.y0 + kFillSlack || f.y1 >= o.y1 - kFillSlack));
            if (!bar) return false;
        }
        rect own;
        float widest = 0;
        size_t held_lines = 0;
        for (int k : g.blocks[c]) {
            if (size_t(k) >= n_rules) continue;
            const rect& l = boxes[size_t(k)];
            own.add(l);
            if (size_t(k) >= n_lines || l.cx() <= o.x0 || l.cx() >= o.x1 || l.cy() <= o.y0 || l.cy() >= o.y1)
                continue;
            if (l.x0 < o.x0 - kFillSlack || l.x1 > o.x1 + kFillSlack || l.y0 < o.y0 - kFillSlack ||
                l.y1 > o.y1 + kFillSlack)
                return false;
            held_lines++;
            widest = std::max(widest, l.width());
        }
        // (Its lines stand in from its sides by its padding, a line's
        // height at most: the panel may reach that far past the block's
        // lines and rules, a heading's underline as wide as its column.)
        if (!held_lines || widest < kFullLine * o.width() || o.x0 < own.x0 - line_height ||
            o.x1 > own.x1 + line_height)
            return false;
        for (size_t b = 0; b < g.blocks.size(); b++)
            if (b != c)
                for (int k : g.blocks[b])
                    if (size_t(k) < n_lines && boxes[size_t(k)].x1 > o.x0 && boxes[size_t(k)].x0 < o.x1 &&
                        boxes[size_t(k)].y1 > o.y0 && boxes[size_t(k)].y0 < o.y1)
                        return false;
        return true;
    };
    for (size_t w = 0; w < work.size(); w++) {
        block_group g = work[w].g;
        auto tail_line = [&](const std::vector<int>& b) { return tail_of(g, b); };
        const bool inner = work[w].inner;
        size_t n = g.blocks.size();
        if (n < 2) continue;
        bool clear = true;             // lines, rules and no more than a ruled table a block
        std::vector<int> held(n, -1);  // the ruled table each block holds
        for (size_t c = 0; c < n; c++)
            for (int i : g.blocks[c]) {
                if (size_t(i) < n_rules || text_panel(g, c, i)) continue;
                const int k = ruled_table(i);
                clear = clear && k >= 0 && (held[c] < 0 || held[c] == k);
                held[c] = k;
            }
        if (!clear) {
            if (!inner) cut_inside(g);
            continue;
        }
        const bool holds_table = std::any_of(held.begin(), held.end(), [](int k) { return k >= 0; });
        float narrow = 1e9f, wide = 0;
        std::vector<rect> extent(n);
        for (size_t c = 0; c < n; c++) {
            for (int i : g.blocks[c]) extent[c].add(boxes[size_t(i)]);
            narrow = std::min(narrow, extent[c].width());
            wide = std::max(wide, extent[c].width());
        }
        // Columns of the page are tall or hold running text (lines that
        // fill them); a form's two short halves of one width are blocks,
        // and so are two tables side by side under their headings.
        bool running = true;
        // So are columns the page's end cuts short (a section of columns
        // opening low on a page and going on over the next): at the foot
        // of the page's text, lines that fill each block, the last
        // block's all of them (its text runs on past the page's end).
        bool cut_short = text.y1 - g.box.y1 <= kLeadLines * line_height;
        for (size_t c = 0; c < n; c++) {
            size_t full = 0, text_lines = 0;
            for (int i : g.blocks[c])
                if (size_t(i) < n_lines) {
                    text_lines++;
                    if (boxes[size_t(i)].width() >= kFullLine * extent[c].width()) full++;
                }
            running = running && full >= kRunningLines;
            cut_short = cut_short && full >= kCutShortLines && (c + 1 < n || full == text_lines);
        }
        running = running || cut_short;
        // An index's narrow columns read on from one to the next in
        // alphabetical order: the page's columns, however narrow.
        auto index = [&]() {
            std::vector<std::vector<std::u32string>> entries(n);
            for (size_t c = 0; c < n; c++) {
                std::vector<int> in;
                for (int i : g.blocks[c])
                    if (size_t(i) < n_lines) in.push_back(i);
                std::sort(in.begin(), in.end(),
                          [&](int a, int b) { return boxes[size_t(a)].y0 < boxes[size_t(b)].y0; });
                for (int i : in) entries[c].push_back(lines[size_t(i)].text());
            }
            return index_order(entries);
        };
        // Within a block the page's columns are found already: what
        // stands side by side there is blocks.
        // Text in cards side by side, one card's text in one block and
        // its neighbour's in another, is the cards' own.
        bool in_cards = false;
        for (size_t a = 0; a < cards.size() && !in_cards; a++)
            for (size_t b = 0; b < cards.size() && !in_cards; b++) {
                if (a == b || std::fabs(cards[a].y0 - cards[b].y0) > kCardLevel * cards[a].height()) continue;
                auto block_in = [&](const rect& card) {
                    for (size_t c = 0; c < n; c++)
                        for (int i : g.blocks[c]) {
                            const rect& l = boxes[size_t(i)];
                            if (size_t(i) < n_lines && l.x0 >= card.x0 && l.x1 <= card.x1 &&
                                l.y0 >= card.y0 && l.y1 <= card.y1)
                                return int(c);
                        }
                    return -1;
                };
                const int ca = block_in(cards[a]), cb = block_in(cards[b]);
                in_cards = ca >= 0 && cb >= 0 && ca != cb;
            }
        // Short lines in blocks that each hold a signature line over its
        // label (a contract's parties signing side by side) are the
        // blocks of a form, however tall: read as the page's columns, the
        // second party's block would drop under the first's.
        auto signed_blocks = [&] {
            for (size_t c = 0; c < n; c++) {
                bool signs = false;
                for (int r : g.blocks[c]) {
                    if (size_t(r) < n_lines || size_t(r) >= n_rules) continue;
                    const rect& rule = boxes[size_t(r)];
                    if (rule.width() < 4 * rule.height() || rule.width() < kColumnLines * line_height)
                        continue;
                    bool label = false, over = false, party = false;
                    for (int i : g.blocks[c]) {
                        const rect& l = boxes[size_t(i)];
                        if (size_t(i) >= n_lines) continue;
                        label = label || (l.y0 >= rule.y1 - kEdgeSlack && l.y0 - rule.y1 <= line_height &&
                                          l.x0 >= rule.x0 - kSnap && l.x1 <= rule.x1 + kSnap);
                        over = over || (l.y1 <= rule.y0 + kEdgeSlack && rule.y0 - l.y1 <= line_height &&
                                        l.x1 > rule.x0 && l.x0 < rule.x1);
                        party = party || l.y1 <= rule.y0 + kEdgeSlack;
                    }
                    // (A rule right under a line is a heading's underline:
                    // a line to sign on has room over it. Each block names
                    // its party over its line; bare lines over their labels
                    // make a row of their own below.)
                    signs = signs || (label && !over && party);
                }
                if (!signs) return false;
            }
            return true;
        };
        bool page_columns =
            !inner && !in_cards && narrow >= kColumnWidths * wide &&
            (narrow >= kColumnLines * line_height || (!holds_table && index())) &&
            g.box.width() >= kColumnsAcross * text.width() &&
            (running || (!holds_table && g.box.height() >= kTallColumns * text.height() && !signed_blocks()));
        // A block on a fill of its own, at the group's side (a printed web
        // page's navigation list on its panel, the article on the page's
        // ground beside it, a table in it), the blocks running down most
        // of the text: the page's sidebar, which the column layout sets
        // apart; as a table's cell beside the article it would hold the
        // article's pages of text in one row.
        auto on_own_fill = [&](size_t c) {
            const rect& s = extent[c];
            return std::any_of(fills.begin(), fills.end(), [&](const rect& f) {
                if (f.x0 > s.x0 + kFillSlack || f.x1 < s.x1 - kFillSlack || f.y0 > s.y0 + kFillSlack ||
                    f.y1 < s.y1 - kFillSlack)
                    return false;
                for (size_t o = 0; o < n; o++)
                    if (o != c && std::min(f.x1, extent[o].x1) - std::max(f.x0, extent[o].x0) > kFillSlack)
                        return false;
                return true;
            });
        };
        const bool sidebar = !inner && !in_cards && g.box.height() >= kSidebarTall * text.height() &&
                             (on_own_fill(0) || on_own_fill(n - 1));
        if (page_columns || sidebar) {
            for (const std::vector<int>& b : g.blocks)
                for (int i : b)
                    if (size_t(i) < n_lines) columned[size_t(i)] = 1;
            cut_inside(g);
            continue;
        }
        // The rows `drop` leave the group (whose blocks must all keep
        // something): its box and its blocks' extents shrink to the rest.
        auto leave_out = [&](std::vector<std::vector<int>> drop) {
            for (const std::vector<int>& row : drop) {
                for (int i : row)
                    for (std::vector<int>& b : g.blocks) b.erase(std::remove(b.begin(), b.end(), i), b.end());
                g.rows.erase(std::find(g.rows.begin(), g.rows.end(), row));
            }
            g.box = {};
            for (size_t c = 0; c < n; c++) {
                extent[c] = {};
                for (int k : g.blocks[c]) {
                    extent[c].add(boxes[size_t(k)]);
                    g.box.add(boxes[size_t(k)]);
                }
            }
            return std::none_of(g.blocks.begin(), g.blocks.end(),
                                [](const std::vector<int>& b) { return b.empty(); });
        };
        // Such a last line over the stretch stays with its paragraph: the
        // small print over a form's signature lines is no part of them.
        if (g.rows.size() > 2 && tail_line(g.rows.front()) && !leave_out({g.rows.front()})) continue;
        // The blocks stand side by side only where each holds something:
        // a first (last) row of one block's lines, set off from the rest
        // by a line's height of white or more and by more than the block
        // sets between its own lines, runs on in the page's flow (a
        // letterhead's address line over a letter's address beside its
        // reference lines, the salutation under them; not a contact line
        // spaced as those over it). What the blocks are is told from all
        // their rows still. Row r is looked at beside the rows [lo, hi)
        // that stay, just under or over it.
        size_t all_rows = g.rows.size();
        auto lone = [&](size_t r, size_t lo, size_t hi) {
            const std::vector<int>& row = g.rows[r];
            rect own, rest;
            std::vector<char> in(n, 0);
            for (int i : row) {
                if (size_t(i) >= n_lines) return false;
                own.add(boxes[size_t(i)]);
                in[block_of(g, boxes[size_t(i)])] = 1;
            }
            if (std::count(in.begin(), in.end(), 1) != 1) return false;
            const size_t c = size_t(std::find(in.begin(), in.end(), 1) - in.begin());
            for (int i : g.rows[r < lo ? lo : hi - 1]) rest.add(boxes[size_t(i)]);
            const float white = std::max(rest.y0 - own.y1, own.y0 - rest.y1);
            std::vector<std::pair<float, float>> spans;
            for (size_t k = lo; k < hi; k++)
                for (int i : g.rows[k])
                    if (block_of(g, boxes[size_t(i)]) == c)
                        spans.push_back({boxes[size_t(i)].y0, boxes[size_t(i)].y1});
            std::sort(spans.begin(), spans.end());
            float own_white = 0, foot = spans.empty() ? 0 : spans[0].second;
            for (const auto& [top, bottom] : spans) {
                own_white = std::max(own_white, top - foot);
                foot = std::max(foot, bottom);
            }
            return white >= line_height && white > own_white;
        };
        size_t lo = 0, hi = g.rows.size();
        while (lo + 1 < hi && lone(lo, lo + 1, hi)) lo++;
        while (hi > lo + 1 && lone(hi - 1, lo, hi - 1)) hi--;
        std::vector<std::vector<int>> apart(g.rows.begin(), g.rows.begin() + long(lo));
        apart.insert(apart.end(), g.rows.begin() + long(hi), g.rows.end());
        if (!apart.empty() && !leave_out(std::move(apart))) continue;
        // A heading, one line alone on the first row in the first block
        // (a manual's section name over its options, each beside its text),
        // heads the rest in the flow where it stands out at the left of the
        // block's other lines, or where every other row lines up across the
        // blocks: kept, it left the rows no grid, and each block read as one
        // cell ran its options' texts into one paragraph, or it kept options
        // whose texts wrap under themselves from flowing as hanging
        // paragraphs.
        auto lone_heading = [&] {
            if (holds_table || g.rows.size() < 3 || g.rows.front().size() != 1) return false;
            float head_x0 = 1e9f, rest_x0 = 1e9f;
            for (int i : g.rows.front()) {
                if (size_t(i) >= n_lines || block_of(g, boxes[size_t(i)]) != 0) return false;
                head_x0 = std::min(head_x0, boxes[size_t(i)].x0);
            }
            bool grid_under = true;
            for (size_t r = 1; r < g.rows.size(); r++) {
                std::vector<char> has(n, 0);
                for (int i : g.rows[r]) {
                    if (size_t(i) >= n_lines) return false;
                    const size_t c = block_of(g, boxes[size_t(i)]);
                    has[c] = 1;
                    if (c == 0) rest_x0 = std::min(rest_x0, boxes[size_t(i)].x0);
                }
                grid_under = grid_under && std::count(has.begin(), has.end(), 1) == std::ptrdiff_t(n);
            }
            return grid_under || head_x0 <= rest_x0 - line_height;
        };
        if (lone_heading()) {
            if (!leave_out({g.rows.front()})) continue;
            all_rows = g.rows.size();
        }
        // A rule over each block with the block's text under it and within
        // its ends (signature lines over their labels) is its cell's top
        // border: the table opens at the rules and its columns end where
        // they do, so each label stays under its line wherever the flow
        // sets the table.
        if (!holds_table && heading_rules(g) && heading_table(g)) continue;
        // A transcript's turns (a speaker's name over the time, beside the
        // speech) are one row each: the rows of the cut part the name from
        // the time, and read as blocks of a few shared rows the names would
        // all stand over the speeches, or beside the wrong one.
        const std::vector<size_t> starts =
            n == 2 && !holds_table ? turns_of(g, lines, boxes, line_height) : std::vector<size_t>{};
        const bool turn_rows = !starts.empty();
        if (turn_rows) {
            std::vector<std::vector<int>> merged;
            for (size_t r = starts.front(); r < g.rows.size(); r++) {
                if (std::find(starts.begin(), starts.end(), r) != starts.end())
                    merged.push_back(g.rows[r]);
                else
                    merged.back().insert(merged.back().end(), g.rows[r].begin(), g.rows[r].end());
            }
            // The text over the first turn runs on from the page before.
            std::vector<std::vector<int>> drop(g.rows.begin(), g.rows.begin() + long(starts.front()));
            if (!drop.empty() && !leave_out(std::move(drop))) continue;
            g.rows = std::move(merged);
            all_rows = g.rows.size();
        }
        // Rows that line up across every block make a grid; else each
        // block is one cell of a single row.
        size_t aligned = 0;
        for (const std::vector<int>& row : g.rows) {
            std::vector<char> has(n, 0);
            for (int i : row) has[block_of(g, boxes[size_t(i)])] = 1;
            if (std::all_of(has.begin(), has.end(), [](char h) { return h != 0; })) aligned++;
        }
        // A block that holds a ruled table is cut at the table's rows, so
        // the blocks make one row each.
        bool grid = !holds_table && float(aligned) >= kAlignedRows * float(all_rows);
        // Blocks that share a few rows but not most (the heads of columns,
        // a heading beside the text) read row by row. Blocks that never
        // share a row stand apart whole (a title block beside labels
        // stepped down the page's side): read row by row, the reading
        // order would still set them one under the other, so each is a
        // cell of one row, which keeps both at their heights; text turned
        // up or down the page keeps its own place instead.
        if (!holds_table && aligned > 0 && float(aligned) < kSharedRows * float(all_rows)) continue;
        if (aligned == 0) {
            // A ruled table with text wholly under it, or over it, beside
            // neither (a heading and a list set flush right under a table
            // at the left): the two stand one under the other in the flow,
            // no cells of one row.
            bool stacked = holds_table;
            for (size_t a = 0; a < n && stacked; a++)
                for (size_t b = 0; b < n && stacked; b++)
                    stacked =
                        held[a] < 0 || a == b ||
                        std::min(extent[a].y1, extent[b].y1) - std::max(extent[a].y0, extent[b].y0) <= kSnap;
            if (stacked) continue;
            // Whether block `a` is a line alone with no line over it on the
            // page within its width: in the flow nothing over it would
            // read as one column with it (a letterhead flush right over a
            // letter's date would, and drop under the address beside).
            auto open_over = [&](size_t a) {
                if (g.blocks[a].size() != 1 || size_t(g.blocks[a][0]) >= n_lines) return false;
                const rect& alone = boxes[size_t(g.blocks[a][0])];
                for (size_t i = 0; i < n_lines; i++)
                    if (boxes[i].y1 <= alone.y0 + kEdgeSlack &&
                        std::min(boxes[i].x1, alone.x1) > std::max(boxes[i].x0, alone.x0))
                        return false;
                return true;
            };
            // A block set wholly in the white between two lines of another
            // (an invoice's number and date flush right under the sender's
            // address, over the client's line) stands between them in the
            // flow: as cells of one row it would stand beside the lines
            // over it and read after those under it. A line alone there at
            // the right (a letter's date between the address and the
            // reference) does so only with nothing over it within its width
            // and more of the other block under it than over it (the
            // letter's text: as a cell's, the body would read as a table's).
            // Else it stays a cell at its height: in the flow a letterhead
            // over it would drop under the address with it, and an
            // invoice's number over the client's line keeps its place.
            auto between = [&](size_t a, size_t b) {
                const bool alone = std::count_if(g.blocks[a].begin(), g.blocks[a].end(),
                                                 [&](int i) { return size_t(i) < n_lines; }) < 2;
                if (alone && (!open_over(a) || extent[a].x0 < extent[b].x1)) return false;
                size_t over = 0, under = 0;
                for (int i : g.blocks[b]) {
                    if (size_t(i) >= n_lines) continue;
                    const rect& l = boxes[size_t(i)];
                    if (l.y1 <= extent[a].y0 + kEdgeSlack)
                        over++;
                    else if (l.y0 >= extent[a].y1 - kEdgeSlack)
                        under++;
                    else
                        return false;
                }
                return over > 0 && under > 0 && (!alone || under > over);
            };
            // (Among more blocks, what stands level with it is read beside
            // it: an exam's options between two questions, their marks.)
            bool inside = false;
            for (size_t a = 0; a < n && n == 2 && !inside; a++)
                for (size_t b = 0; b < n && !inside; b++) inside = a != b && between(a, b);
            if (inside) continue;
            // A line alone at the right wholly over every line of the
            // block beside (a letter's date flush right over its reference
            // and salutation) reads in the flow where it stands: as a cell
            // it would make that text a table of one row with it.
            auto alone_over = [&](size_t a, size_t b) {
                if (!open_over(a)) return false;
                const rect& alone = boxes[size_t(g.blocks[a][0])];
                if (alone.x0 < extent[b].x1) return false;
                for (int i : g.blocks[b])
                    if (size_t(i) < n_lines && boxes[size_t(i)].y0 < alone.y1 - kEdgeSlack) return false;
                return true;
            };
            if (n == 2 && (alone_over(0, 1) || alone_over(1, 0))) continue;
            bool level = true, tail = false;
            for (const std::vector<int>& b : g.blocks) {
                for (int i : b) level = level && (size_t(i) >= n_lines || lines[size_t(i)].horizontal);
                tail = tail || tail_line(b);
            }
            if (!level || tail) continue;
        }
        // (A listing's columns of numbers, a dump's offsets and bytes, are
        // its lines' own.)
        if (!holds_table && fixed_pitch(g, lines)) {
            join_rows(g, false);
            continue;
        }
        // A column of numbers (a contents list's pages, displayed
        // equations' numbers flush right) belongs to the rows beside it.
        bool numbers = false;
        for (size_t c = 0; c < n; c++) {
            const std::vector<int>& b = g.blocks[c];
            bool all = true, text = false;
            for (int i : b)
                if (size_t(i) < n_lines) {
                    text = true;
                    const text_line& l = lines[size_t(i)];
                    all = all && (equation_number(l) ||
                                  std::all_of(l.glyphs.begin(), l.glyphs.end(),
                                              [](const glyph& gl) { return number_glyph(gl.c); }));
                }
            // A block of a ruled table alone holds no numbers.
            numbers = numbers || (all && (text || held[c] < 0));
        }
        if (numbers) continue;
        if (!grid && margin_tags(g, lines)) {
            join_rows(g, true);
            continue;
        }
        // (Tags of a word and a number, "NOTE 2", and speakers' names go
        // on their text's row at a tab: no list's label joins them to it
        // later, and read as a block of their own they would stand over
        // the text.)
        if (n == 2 && !holds_table && hanging_tags(g, lines, boxes, line_height)) {
            if (std::all_of(g.blocks[0].begin(), g.blocks[0].end(),
                            [&](int i) { return numbered_tag(lines[size_t(i)].glyphs); }) ||
                speaker_tags(g, lines))
                join_rows(g, true);
            continue;
        }
        table t;
        t.box = g.box;
        // The last column's text ends at the group's edge: it gets the
        // half gutter every other column has on its right, so that a face a
        // little wider than the page's does not wrap its lines.
        float half_gutter = 0;
        for (size_t c = 0; c + 1 < n; c++) half_gutter += (extent[c + 1].x0 - extent[c].x1) / 2;
        half_gutter = std::clamp(half_gutter / float(n - 1), 0.0f, line_height);
        // (A transcript's speeches keep their own measure, from where they
        // start to where the text ends: the name's cell takes the gutter.
        // With more room their lines' breaks read as the page's own, and
        // each full line as a paragraph.)
        if (held.back() < 0 && !turn_rows) t.box.x1 += half_gutter;  // a ruled table keeps its own right edge
        // Blocks in one of the page's columns keep the gutter beside it.
        if (inner) t.box.x1 = std::max(g.box.x1, std::min(t.box.x1, work[w].right));
        t.col_x.push_back(g.box.x0);
        if (turn_rows)
            t.col_x.push_back(extent[1].x0);
        else
            for (float x : g.gutters) t.col_x.push_back(x);
        t.col_x.push_back(t.box.x1);
        t.row_y.push_back(g.box.y0);
        std::vector<std::vector<int>> rows = grid ? g.rows : std::vector<std::vector<int>>{};
        if (grid) {
            for (size_t r = 0; r + 1 < rows.size(); r++) {
                float foot = -1e9f, head = 1e9f;
                for (int i : rows[r]) foot = std::max(foot, boxes[size_t(i)].y1);
                for (int i : rows[r + 1]) head = std::min(head, boxes[size_t(i)].y0);
                t.row_y.push_back((foot + head) / 2);
            }
        } else {
            rows.emplace_back();
            for (const std::vector<int>& b : g.blocks) rows[0].insert(rows[0].end(), b.begin(), b.end());
        }
        t.row_y.push_back(g.box.y1);
        if (holds_table) {
            if (!join_ruled(t, g, held)) continue;
            align_cell_paragraphs(t);
            out.push_back(std::move(t));
            continue;
        }
        for (size_t r = 0; r < rows.size(); r++) {
            std::vector<std::vector<text_line>> per(n);
            for (int i : rows[r]) {
                if (size_t(i) >= n_lines) continue;
                per[block_of(g, boxes[size_t(i)])].push_back(lines[size_t(i)]);
                taken[size_t(i)] = 1;
            }
            for (size_t c = 0; c < n; c++) {
                table_cell cell;
                cell.row = int(r);
                cell.col = int(c);
                cell.box = {t.col_x[c], t.row_y[r], t.col_x[c + 1], t.row_y[r + 1]};
                std::stable_sort(per[c].begin(), per[c].end(), [](const text_line& a, const text_line& b) {
                    float h = std::min(a.box.height(), b.box.height());
                    if (std::fabs(a.baseline - b.baseline) > 0.5f * h) return a.baseline < b.baseline;
                    return a.box.x0 < b.box.x0;
                });
                cell.paragraphs = paragraphs_in(per[c], cell.box);
                t.cells.push_back(std::move(cell));
            }
        }
        align_cell_paragraphs(t);
        out.push_back(std::move(t));
    }
    // Two stacks of lines side by side whose heights overlap, each running
    // on past the other, one over it and one under it (the sender's contact
    // lines at the right starting over the recipient's address at the
    // left), or one over and under the other at a pitch of its own, are two
    // blocks beside each other: a cell each of one row keeps every line at
    // its height. In the flow the lines that share rows would read across,
    // or the upper block's lower lines drop under the other. A stack over or
    // under the other, or within the other's height level with its lines (a
    // date and a reference beside an address's last lines), stays as it is.
    // (A page of thousands of lines, a map, is not searched.)
    if (n_lines <= kMaxCutBoxes) {
        std::vector<char> skip(n_lines, 0);
        for (size_t i = 0; i < n_lines; i++) skip[i] = taken[i] || columned[i];
        std::vector<std::vector<int>> stacks = stacks_of(lines, skip);
        std::vector<rect> ext(stacks.size());
        for (size_t s = 0; s < stacks.size(); s++)
            for (int i : stacks[s]) ext[s].add(boxes[size_t(i)]);
        // A line of stack `s` stands over (-1), level with (0) or under (1)
        // the lines of stack `o`: its baseline further than a row's
        // tolerance over the first one's, or under the last one's.
        auto place = [&](int i, size_t o) {
            const text_line& l = lines[size_t(i)];
            const float tol = kRowTolerance * l.size();
            if (l.baseline < lines[size_t(stacks[o].front())].baseline - tol) return -1;
            if (l.baseline > lines[size_t(stacks[o].back())].baseline + tol) return 1;
            return 0;
        };
        auto some = [&](size_t s, size_t o, int where) {
            return std::any_of(stacks[s].begin(), stacks[s].end(),
                               [&](int i) { return place(i, o) == where; });
        };
        std::vector<char> paired(stacks.size(), 0);
        for (size_t a = 0; a < stacks.size(); a++)
            for (size_t b = 0; b < stacks.size(); b++) {
                if (paired[a] || paired[b] || a == b) continue;
                const rect& l = ext[a];
                const rect& r = ext[b];
                if (stacks[a].size() < 2 || stacks[b].size() < 2 || stacks[a].size() > kStackLines ||
                    stacks[b].size() > kStackLines ||
                    r.x0 - l.x1 < std::max(kMinGap, kStackGutter * line_height))
                    continue;
                if (!some(a, b, 0) || !some(b, a, 0)) continue;
                // Staggered, or one running on over and under the other
                // whose lines do not all stand level with its own (those
                // read as rows).
                auto contains = [&](size_t o, size_t in) {
                    return some(o, in, -1) && some(o, in, 1) &&
                           std::any_of(stacks[in].begin(), stacks[in].end(), [&](int i) {
                               return std::none_of(stacks[o].begin(), stacks[o].end(), [&](int k) {
                                   return std::fabs(lines[size_t(i)].baseline - lines[size_t(k)].baseline) <=
                                          kSameBaseline *
                                              std::min(lines[size_t(i)].size(), lines[size_t(k)].size());
                               });
                           });
                };
                if (!(some(a, b, -1) && some(b, a, 1)) && !(some(b, a, -1) && some(a, b, 1)) &&
                    !contains(a, b) && !contains(b, a))
                    continue;
                rect both = l;
                both.add(r);
                // Nothing else stands among them (no table, figure or other
                // line) but lines of their own columns, flush with one of
                // them and past the gutter: a date set apart under the
                // contact lines goes with them.
                auto in_way = [&](const rect& o) {
                    return std::min(o.x1, both.x1) - std::max(o.x0, both.x0) > kEdgeSlack &&
                           std::min(o.y1, both.y1) - std::max(o.y0, both.y0) > kEdgeSlack;
                };
                std::vector<int> own[2] = {stacks[a], stacks[b]};
                bool clear = true;
                for (size_t i = 0; i < n_lines && clear; i++) {
                    const rect& o = boxes[i];
                    if (std::count(own[0].begin(), own[0].end(), int(i)) +
                                std::count(own[1].begin(), own[1].end(), int(i)) >
                            0 ||
                        !in_way(o))
                        continue;
                    auto flush_with = [&](const rect& e) {
                        return std::fabs(o.x0 - e.x0) <= kStackEdge || std::fabs(o.x1 - e.x1) <= kStackEdge;
                    };
                    clear = !skip[i] && lines[i].horizontal;
                    if (clear && o.x1 < r.x0 && flush_with(l))
                        own[0].push_back(int(i));
                    else if (clear && o.x0 > l.x1 && flush_with(r))
                        own[1].push_back(int(i));
                    else
                        clear = false;
                }
                // Lines on the far side of either block, within the pair's
                // height and nearer to it than the gutter (a monogram before
                // the firm's name), stand in a cell of their own beside it.
                std::vector<int> side[2];
                for (size_t i = 0; i < n_lines && clear; i++) {
                    const rect& o = boxes[i];
                    if (skip[i] || !lines[i].horizontal || o.y0 < both.y0 - kEdgeSlack ||
                        o.y1 > both.y1 + kEdgeSlack)
                        continue;
                    if (o.x1 <= l.x0 && l.x0 - o.x1 < r.x0 - l.x1)
                        side[0].push_back(int(i));
                    else if (o.x0 >= r.x1 && o.x0 - r.x1 < r.x0 - l.x1)
                        side[1].push_back(int(i));
                }
                // A panel behind both blocks whole (a letterhead's band)
                // sets neither apart.
                auto behind = [&](const rect& o) {
                    return o.x0 <= both.x0 && o.y0 <= both.y0 && o.x1 >= both.x1 && o.y1 >= both.y1;
                };
                for (size_t i = n_lines; i < boxes.size() && clear; i++)
                    clear = !in_way(boxes[i]) || behind(boxes[i]);
                for (const table& o : out) clear = clear && !in_way(o.box);
                if (ruled)
                    for (const table& o : *ruled) clear = clear && !in_way(o.box);
                // Each block is whole: no line of the page runs on right
                // over or under it, less than one of its lines' height
                // apart (a column's next paragraph).
                for (const std::vector<int>& m : own) {
                    rect e;
                    float high = 0;
                    for (int i : m) {
                        e.add(boxes[size_t(i)]);
                        high = std::max(high, boxes[size_t(i)].height());
                    }
                    for (size_t i = 0; i < n_lines && clear; i++) {
                        const rect& o = boxes[i];
                        if (std::count(m.begin(), m.end(), int(i)) > 0 ||
                            std::min(o.x1, e.x1) - std::max(o.x0, e.x0) <= 0)
                            continue;
                        const float white = std::max(o.y0 - e.y1, e.y0 - o.y1);
                        clear = white < 0 || white >= high;
                    }
                }
                if (!clear) continue;
                // The cells from left to right, each with its lines' extent.
                std::vector<std::vector<int>> parts;
                for (const std::vector<int>* m : {&side[0], &own[0], &own[1], &side[1]})
                    if (!m->empty()) parts.push_back(*m);
                std::vector<rect> span(parts.size());
                for (size_t c = 0; c < parts.size(); c++)
                    for (int i : parts[c]) span[c].add(boxes[size_t(i)]);
                for (const rect& e : span) both.add(e);
                table t;
                // The last block gets the half gutter the one before has on
                // its right, so that a wider face does not wrap its lines;
                // set flush right, it keeps its edge there.
                const rect& last = span.back();
                const bool flush = std::all_of(parts.back().begin(), parts.back().end(), [&](int i) {
                    return boxes[size_t(i)].x1 >= last.x1 - kStackEdge;
                });
                const float right = both.x1 + (flush ? 0 : std::min((r.x0 - l.x1) / 2, line_height));
                t.box = {both.x0, both.y0, right, both.y1};
                t.col_x = {both.x0};
                for (size_t c = 1; c < parts.size(); c++)
                    t.col_x.push_back(parts[c] == own[1] && parts[c - 1] == own[0]
                                          ? (l.x1 + r.x0) / 2
                                          : (span[c - 1].x1 + span[c].x0) / 2);
                t.col_x.push_back(right);
                t.row_y = {both.y0, both.y1};
                for (size_t c = 0; c < parts.size(); c++) {
                    std::vector<text_line> in;
                    for (int i : parts[c]) {
                        in.push_back(lines[size_t(i)]);
                        taken[size_t(i)] = 1;
                    }
                    t.cells.push_back(cell_of({t.col_x[c], both.y0, t.col_x[c + 1], both.y1}, std::move(in)));
                }
                place_cells(t);
                align_cell_paragraphs(t);
                out.push_back(std::move(t));
                paired[a] = paired[b] = 1;
            }
    }
    // A table set with spaces in a fixed-pitch face, its rows set tighter
    // than the face's ascent and descent, chains into one band above and
    // stands in no block: sought once more among the lines left, its rows
    // apart, it keeps its rows as a listing does, each one line with its
    // white as spaces. Only cells of a word or two are so joined: running
    // text set so in blocks side by side is typewritten columns, which the
    // page's flow reads one after another.
    {
        std::vector<int> left;
        std::vector<rect> sub;
        std::vector<char> fixed;
        for (size_t i = 0; i < boxes.size(); i++)
            if (i >= n_lines || !taken[i]) {
                left.push_back(int(i));
                sub.push_back(boxes[i]);
                fixed.push_back(i < n_lines && lines[i].fixed_pitch && lines[i].horizontal);
            }
        for (const table& t : out) sub.push_back(t.box);
        for (block_group& s : find_blocks(sub, min_gap, kMinRows, kLeadLines * line_height, 0, 0, fixed)) {
            if (s.blocks.size() < 2) continue;
            bool ours = true;  // no box a table found above
            for (auto* list : {&s.blocks, &s.rows})
                for (std::vector<int>& items : *list)
                    for (int& i : items) {
                        ours = ours && size_t(i) < left.size();
                        i = ours ? left[size_t(i)] : -1;
                    }
            if (!ours || !fixed_pitch(s, lines) || !tight_rows(s, boxes) || !short_cells(s, lines)) continue;
            size_t aligned = 0;
            for (const std::vector<int>& row : s.rows) {
                std::vector<char> has(s.blocks.size(), 0);
                for (int i : row) has[block_of(s, boxes[size_t(i)])] = 1;
                aligned += std::all_of(has.begin(), has.end(), [](char h) { return h != 0; }) ? 1 : 0;
            }
            if (float(aligned) >= kSharedRows * float(s.rows.size())) join_rows(s, false);
        }
    }
    // Signature lines over their labels with nothing under them side by
    // side are a stretch of two bands, too short for blocks: they are
    // sought once more among the lines left and the rules not yet made
    // borders.
    std::vector<int> rest;
    for (size_t i = 0; i < n_rules; i++)
        if (i < n_lines ? !taken[i] : !heading[i - n_lines]) rest.push_back(int(i));
    if (std::any_of(rest.begin(), rest.end(), [&](int i) { return size_t(i) >= n_lines; })) {
        std::vector<rect> sub;
        for (int i : rest) sub.push_back(boxes[size_t(i)]);
        for (block_group& s : find_blocks(sub, min_gap, 2, kLeadLines * line_height)) {
            if (s.blocks.size() < 2 || s.rows.size() != 2) continue;
            for (auto* list : {&s.blocks, &s.rows})
                for (std::vector<int>& items : *list)
                    for (int& i : items) i = rest[size_t(i)];
            if (heading_rules(s)) heading_table(s);
        }
    }
    // A lone signature line off the text's left edge (signed at the
    // right), its label right under it and within its ends, nothing else
    // beside them: the line heads its label's cell as well. (A rule at the
    // left edge over a short line may be a note's separator.)
    // (A page of thousands of boxes, a map, is not searched.)
    for (size_t r = n_lines; r < n_rules && boxes.size() <= kMaxCutBoxes; r++) {
        const rect& rule = boxes[r];
        // (A short rule over a page's number at its foot is no line to sign on.)
        if (heading[r - n_lines] || rule.width() < 4 * rule.height() ||
            rule.width() < kColumnLines * line_height || rule.x0 < text.x0 + line_height)
            continue;
        block_group g;
        g.blocks.resize(1);
        g.blocks[0].push_back(int(r));
        g.rows.push_back({int(r)});
        g.rows.emplace_back();
        g.box = rule;
        float foot = rule.y1;
        for (size_t i = 0; i < n_lines; i++) {
            const rect& l = boxes[i];
            if (taken[i] || l.y0 < rule.y1 - kEdgeSlack || l.y0 - rule.y1 > line_height || l.x1 < rule.x0 ||
                l.x0 > rule.x1)
                continue;
            g.blocks[0].push_back(int(i));
            g.rows.back().push_back(int(i));
            g.box.add(l);
            foot = std::max(foot, l.y1);
        }
        // A label is words, not a number.
        auto words = [&](int i) {
            const std::vector<glyph>& gl = lines[size_t(i)].glyphs;
            return std::count_if(gl.begin(), gl.end(), [](const glyph& c) {
                       return (c.c >= U'A' && c.c <= U'Z') || (c.c >= U'a' && c.c <= U'z') || c.c >= 0xC0;
                   }) >= 3;
        };
        if (g.rows.back().empty() || !std::all_of(g.rows.back().begin(), g.rows.back().end(), words))
            continue;
        // Text that runs on under it in lines of its size, set as close as
        // a paragraph's, within the rule's ends, is a paragraph under a
        // rule (a pull quote between two rules across a magazine's
        // columns), no label: taken as one, its first line would stand in
        // a cell apart from the rest.
        bool runs_on = false;
        for (int k : g.rows.back()) {
            const rect& label = boxes[size_t(k)];
            for (size_t i = 0; i < n_lines && !runs_on; i++) {
                const rect& l = boxes[i];
                runs_on = !taken[i] && l.y0 > label.cy() &&
                          l.y0 - label.y1 <= kSameSize * label.height() * 2 && l.x0 >= rule.x0 - kSnap &&
                          l.x1 <= rule.x1 + kSnap &&
                          std::fabs(l.height() - label.height()) < kSameSize * label.height();
            }
        }
        if (runs_on) continue;
        // Nothing else stands beside the line or its label.
        bool alone = true;
        for (size_t i = 0; i < boxes.size() && alone; i++) {
            const rect& b = boxes[i];
            const bool own = std::count(g.blocks[0].begin(), g.blocks[0].end(), int(i)) > 0;
            alone = own || (i < n_lines && taken[i]) || b.y1 <= rule.y0 || b.y0 >= foot;
        }
        if (alone && heading_rules(g)) heading_table(g);
    }
    // Ruled tables side by side with no text of their own beside them are
    // joined with no line taken: they still leave the page's tables, or
    // they would stand twice, once joined and once alone.
    const auto any = [](const std::vector<char>& v) {
        return std::any_of(v.begin(), v.end(), [](char c) { return c != 0; });
    };
    if (!any(taken) && !any(joined)) return out;
    if (ruled) {
        std::vector<table> kept;
        for (size_t k = 0; k < ruled->size(); k++)
            if (!joined[k]) kept.push_back(std::move((*ruled)[k]));
        *ruled = std::move(kept);
    }
    std::vector<text_line> left;
    for (size_t i = 0; i < n_lines; i++)
        if (!taken[i]) left.push_back(std::move(lines[i]));
    lines = std::move(left);
    return out;
}

std::vector<table> tables_beside_panels(const std::vector<shape>& shapes, const std::vector<text_line>& lines,
                                        const std::vector<table>& found, std::vector<size_t>* joined) {
    std::vector<table> out;
    if (lines.size() > kMaxCutBoxes || shapes.size() > kMaxCutBoxes) return out;
    rect text;
    std::vector<float> heights;
    for (const text_line& l : lines)
        if (l.horizontal) {
            text.add(l.box);
            heights.push_back(l.box.height());
        }
    if (heights.empty()) return out;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    const float line_height = std::max(1.0f, heights[heights.size() / 2]);
    auto centre_in = [](const text_line& l, const rect& r) {
        return l.box.cx() >= r.x0 && l.box.cx() <= r.x1 && l.box.cy() >= r.y0 && l.box.cy() <= r.y1;
    };
    // The boxes: filled shapes, and bars down the left of a block of lines
    // that start together at their right (a pull quote set off by a rule
    // along its side, with no ground), the block's lines their text.
    std::vector<std::pair<rect, const shape*>> boxes;
    for (const shape& s : shapes) {
        if (s.fill) boxes.push_back({s.box, &s});
        const rect& b = s.box;
        if ((!s.fill && !s.stroke) || b.width() > kBarWide || b.height() < kFloatLines * line_height)
            continue;
        rect block = b;
        size_t held = 0;
        float start = -1;
        bool together = true;
        for (const text_line& l : lines) {
            if (!l.horizontal || l.box.cy() < b.y0 || l.box.cy() > b.y1 || l.box.x0 < b.x1 - kSnap ||
                l.box.x0 > b.x1 + kBarReach * line_height)
                continue;
            if (start < 0) start = l.box.x0;
            together = together && std::fabs(l.box.x0 - start) <= kSnap;
            block.add(l.box);
            held++;
        }
        // (Floated right, the quote's box reaches the text's edge however
        // short its lines.)
        if (held >= kFloatHolds && together)
            boxes.push_back(
                {{b.x0, b.y0, b.x0 > text.cx() ? std::max(block.x1, text.x1) : block.x1, b.y1}, &s});
    }
    for (const auto& box : boxes) {
        // Named, not bound: the lambdas below take it.
        const rect& r = box.first;
        const shape& s = *box.second;
        // Its share of the measure counts the box as well: ragged lines end
        // short of the box's edge, and a box set to half the column would
        // else read as wider than half.
        rect measure = text;
        measure.add(r);
        const float half = kFloatWidth * measure.width() + kSnap;
        if (r.height() < kFloatLines * line_height || r.height() > kFloatHeight * text.height() ||
            r.width() > half || r.width() < kFloatLines * line_height)
            continue;
        // At one side of the text, the other side free for the text beside.
        const bool right = r.x1 >= text.x1 - line_height && r.x0 > measure.x1 - half;
        const bool left = r.x0 <= text.x0 + line_height && r.x1 < measure.x0 + half;
        if (right == left) continue;
        const rect side = right ? rect{text.x0, r.y0, r.x0, r.y1} : rect{r.x1, r.y0, text.x1, r.y1};
        auto overlaps = [](const rect& a, const rect& b) {
            return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
        };
        // A table drawn inside the box (a fact box's labels and values
        // ruled or shaded as a table) joins the two cells' grid; any other
        // table over the box or the text beside it leaves both as they are.
        int inner = -1;
        bool taken = std::any_of(out.begin(), out.end(),
                                 [&](const table& t) { return overlaps(t.box, r) || overlaps(t.box, side); });
        for (size_t k = 0; k < found.size() && !taken; k++) {
            const table& t = found[k];
            if (!t.drawn_rows && inner < 0 && t.box.x0 >= r.x0 - kSnap && t.box.x1 <= r.x1 + kSnap &&
                t.box.y0 >= r.y0 - kSnap && t.box.y1 <= r.y1 + kSnap)
                inner = int(k);
            else if (overlaps(t.box, r) || overlaps(t.box, side))
                taken = true;
        }
        if (taken || (inner >= 0 && !joined)) continue;
        // The room beside is measured from where its text starts (the
        // page's running heads or notes may stand further out).
        float start = side.x1;
        for (const text_line& l : lines)
            if (l.horizontal && centre_in(l, side)) start = std::min(start, l.box.x0);
        const float room = side.x1 - std::max(side.x0, start);
        size_t on = 0, running = 0;
        bool crossing = false;
        for (const text_line& l : lines) {
            if (l.box.cy() < r.y0 || l.box.cy() > r.y1) continue;
            if (centre_in(l, r)) {
                on++;
            } else if (l.box.x0 < r.x1 && l.box.x1 > r.x0) {
                crossing = true;  // a line that runs into the box: no text beside it
                break;
            } else if (l.horizontal && centre_in(l, side) && l.box.width() >= kFullLine * room) {
                running++;
            }
        }
        if (crossing || on < kFloatHolds || running < kRunningLines) continue;
        // A box holding drawings of its own that neither span it nor run
        // along it (a chart's bars, a diagram's parts) is a figure, whose
        // labels keep their places over it.
        const bool figure = std::any_of(shapes.begin(), shapes.end(), [&](const shape& q) {
            return &q != &s && q.box.x0 >= r.x0 - kSnap && q.box.x1 <= r.x1 + kSnap &&
                   q.box.y0 >= r.y0 - kSnap && q.box.y1 <= r.y1 + kSnap &&
                   q.box.width() < kFullLine * r.width() && q.box.height() < kFullLine * r.height();
        });
        if (figure) continue;
        // Lines of running text over or under the box that start at its
        // edge are a column of the page's, the box a figure in it, and the
        // text beside the next column: no box floated beside that text.
        size_t column = 0;
        for (const text_line& l : lines)
            if (l.horizontal && (l.box.y1 <= r.y0 || l.box.y0 >= r.y1) &&
                std::fabs(l.box.x0 - r.x0) <= line_height && l.box.x1 <= r.x1 + line_height &&
                l.box.width() >= kFullLine * r.width())
                column++;
        if (column >= kRunningLines) continue;
        table t;
        std::vector<float> xs =
            right ? std::vector<float>{side.x0, r.x0, r.x1} : std::vector<float>{r.x0, r.x1, side.x1};
        std::vector<float> ys = {r.y0, r.y1};
        auto add_cell = [&](const rect& b) {
            table_cell cell;
            cell.box = b;
            t.cells.push_back(cell);
        };
        // The text beside keeps its line step: where its lines, set at
        // that step from the row's top as the output sets them, need more
        // height than the box, its cell spans rows over and under the box
        // (empty beside those), else the output would close the lines up
        // to fit the box's height. (A box with a frame drawn round it
        // keeps its rows: the frame's sides are drawn along the cells'.)
        rect beside = side;
        const bool framed = std::any_of(shapes.begin(), shapes.end(), [&](const shape& q) {
            return q.stroke && std::fabs(q.box.x0 - r.x0) <= kSnap && std::fabs(q.box.x1 - r.x1) <= kSnap &&
                   std::fabs(q.box.y0 - r.y0) <= kSnap && std::fabs(q.box.y1 - r.y1) <= kSnap;
        });
        if (inner < 0 && !framed) {
            std::vector<const text_line*> in;
            for (const text_line& l : lines)
                if (l.horizontal && centre_in(l, side)) in.push_back(&l);
            std::sort(in.begin(), in.end(),
                      [](const text_line* a, const text_line* b) { return a->baseline < b->baseline; });
            if (in.size() >= kRunningLines) {
                std::vector<float> steps;
                for (size_t k = 1; k < in.size(); k++) steps.push_back(in[k]->baseline - in[k - 1]->baseline);
                std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
                const float step = steps[steps.size() / 2];
                // (In whole points, as the output keeps the rows, and a
                // point more under the lines for the space over them,
                // which it rounds up.)
                const float top = std::floor(in.front()->baseline - step + kLineDescent * in.front()->size()),
                            foot = std::ceil(in.back()->baseline + kLineDescent * in.back()->size()) + 1;
                // (Set from the box's top, they may still fit it.)
                const bool over = step > 0 && std::max(top, r.y0) + step * float(in.size()) > r.y1 + kSnap;
                if (over && top < r.y0 - kSnap) beside.y0 = top;
                if (over && foot > r.y1 + kSnap) beside.y1 = foot;
            }
        }
        // The paragraph beside that ends a line or two under the box, those
        // lines within the room beside, ends in the cell: cut at the box's
        // foot, its last lines would stand apart under a gap, a paragraph
        // of their own. It ends where the lines leave its step (the white
        // before the next paragraph, or the page's end); a line at its
        // step that runs under the box is the paragraph going on across
        // the column, which no cell holds: then it is left as it is.
        {
            std::vector<const text_line*> in;
            for (const text_line& l : lines)
                if (l.horizontal && centre_in(l, beside)) in.push_back(&l);
            std::sort(in.begin(), in.end(),
                      [](const text_line* a, const text_line* b) { return a->baseline < b->baseline; });
            const text_line* last = in.size() >= 2 ? in.back() : nullptr;
            const float step = last ? last->baseline - in[in.size() - 2]->baseline : 0;
            // (Its line at the box's foot fills the room: it runs on.)
            const bool runs_on = last && step > 0 && last->box.width() >= kFullLine * side.width();
            float foot = beside.y1;
            for (size_t k = 0; runs_on && k <= kFloatHolds; k++) {
                const text_line* next = nullptr;
                for (const text_line& l : lines)
                    if (l.horizontal && l.baseline > last->baseline + kSnap && !centre_in(l, r) &&
                        (!next || l.baseline < next->baseline))
                        next = &l;
                const bool on_step =
                    next && std::fabs(next->baseline - last->baseline - step) <= kSameSize * step;
                // (The paragraph ended, at a line short of the room or
                // where the lines leave its step: its lines under the box
                // join the cell.)
                if (!on_step || (last != in.back() && last->box.width() < kFullLine * side.width())) {
                    if (last != in.back()) foot = std::ceil(last->baseline + kLineDescent * last->size()) + 1;
                    break;
                }
                // (Only lines of its own, set where it starts, within the
                // room, each alone on its row.)
                if (k == kFloatHolds || std::fabs(next->box.x0 - in.front()->box.x0) > kSnap ||
                    next->box.x1 > side.x1 ||
                    std::any_of(lines.begin(), lines.end(), [&](const text_line& o) {
                        return &o != next && std::fabs(o.baseline - next->baseline) < kSameSize * step;
                    }))
                    break;
                last = next;
            }
            beside.y1 = std::max(beside.y1, foot);
        }
        // A box of lines in the text beside (a contents list on its own
        // ground) across the row's foot or head stays whole in the row:
        // cut there, its lines past the cut would fall out of the cell and
        // stand apart, as labels on what is left of its ground.
        for (bool grown = true; grown;) {
            grown = false;
            for (const shape& q : shapes) {
                const rect& b = q.box;
                if ((!q.fill && !q.stroke) || b.x0 < side.x0 - kSnap || b.x1 > side.x1 + kSnap ||
                    b.height() > kFloatHeight * text.height())
                    continue;
                for (const bool foot : {false, true}) {
                    const float cut = foot ? beside.y1 : beside.y0;
                    if (b.y0 >= cut - kSnap || b.y1 <= cut + kSnap) continue;
                    bool in_row = false, past = false;
                    for (const text_line& l : lines)
                        if (l.horizontal && centre_in(l, b))
                            ((l.box.cy() < cut) == foot ? in_row : past) = true;
                    if (!in_row || !past) continue;
                    // (Nor where another table holds some of it.)
                    if (std::any_of(found.begin(), found.end(),
                                    [&](const table& o) { return overlaps(o.box, b); }) ||
                        std::any_of(out.begin(), out.end(),
                                    [&](const table& o) { return overlaps(o.box, b); }))
                        continue;
                    if (foot)
                        beside.y1 = std::ceil(b.y1);
                    else
                        beside.y0 = std::floor(b.y0);
                    grown = true;
                }
            }
        }
        // The float's side keeps its own height: the rows the text beside
        // runs on in over and under it are empty there.
        if (beside.y0 < r.y0 - kSnap) {
            ys.push_back(beside.y0);
            add_cell({r.x0, beside.y0, r.x1, r.y0});
        }
        if (beside.y1 > r.y1 + kSnap) {
            ys.push_back(beside.y1);
            add_cell({r.x0, r.y1, r.x1, beside.y1});
        }
        add_cell(beside);
        t.cells.back().own_measure = true;
        if (inner < 0) {
            add_cell(r);
            // A quote's lines by its bar: no ground draws the box's far
            // side, their own measure does.
            t.cells.back().own_measure = r.x1 > s.box.x1 + kSnap;
        } else {
            // The box's cells round the table: over it, under it, and the
            // white beside it.
            const table& in = found[size_t(inner)];
            const rect& b = in.box;
            if (b.y0 - r.y0 >= kSnap) add_cell({r.x0, r.y0, r.x1, b.y0});
            if (r.y1 - b.y1 >= kSnap) add_cell({r.x0, b.y1, r.x1, r.y1});
            if (b.x0 - r.x0 >= kSnap) add_cell({r.x0, b.y0, b.x0, b.y1});
            if (r.x1 - b.x1 >= kSnap) add_cell({b.x1, b.y0, r.x1, b.y1});
            t.cells.insert(t.cells.end(), in.cells.begin(), in.cells.end());
            t.borders = in.borders;
            xs.insert(xs.end(), in.col_x.begin(), in.col_x.end());
            ys.insert(ys.end(), in.row_y.begin(), in.row_y.end());
        }
        settle_edges(xs);
        settle_edges(ys);
        t.col_x = std::move(xs);
        t.row_y = std::move(ys);
        t.box = {t.col_x.front(), t.row_y.front(), t.col_x.back(), t.row_y.back()};
        if (!place_cells(t)) continue;
        if (inner >= 0) joined->push_back(size_t(inner));
        out.push_back(std::move(t));
    }
    return out;
}

bool across_panel(const table& t, const std::vector<shape>& shapes, const std::vector<text_line>& lines) {
    if (!t.borders.empty() || t.cells.empty()) return false;
    const float reach = std::max(kPanelReach, t.box.height());
    std::vector<char> holds;  // whether each cell holds text, once a panel asks
    for (const shape& s : shapes) {
        const rect& f = s.box;
        // (It may end above the table's foot or start under its head: a
        // line across the page's foot, under the panel, joins the rows.)
        const float beside = std::min(f.y1, t.box.y1) - std::max(f.y0, t.box.y0);
        if (!s.fill || beside < kPanelBeside * t.box.height() ||
            (f.y0 > t.box.y0 - reach && f.y1 < t.box.y1 + reach))
            continue;
        if (holds.empty()) {
            holds.assign(t.cells.size(), 0);
            for (const text_line& l : lines)
                for (size_t c = 0; c < t.cells.size(); c++) {
                    const rect& b = t.cells[c].box;
                    if (l.box.cx() >= b.x0 && l.box.cx() <= b.x1 && l.box.cy() >= b.y0 && l.box.cy() <= b.y1)
                        holds[c] = 1;
                }
        }
        bool on = false, off = false;
        for (size_t c = 0; c < t.cells.size(); c++)
            if (holds[c]) (t.cells[c].box.cx() >= f.x0 && t.cells[c].box.cx() <= f.x1 ? on : off) = true;
        if (on && off) return true;
    }
    return false;
}

bool beside_text(const rect& box, const std::vector<text_line>& lines) {
    return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
        const float overlap = std::min(box.y1, l.box.y1) - std::max(box.y0, l.box.y0);
        return overlap >= 0.5f * std::min(l.box.height(), box.height()) &&
               (l.box.x1 <= box.x0 || l.box.x0 >= box.x1);
    });
}

bool in_text_column(const rect& box, const std::vector<text_line>& lines) {
    // The sides text stands beside it on.
    bool left_text = false, right_text = false;
    for (const text_line& l : lines) {
        const float overlap = std::min(box.y1, l.box.y1) - std::max(box.y0, l.box.y0);
        if (overlap < 0.5f * std::min(l.box.height(), box.height())) continue;
        left_text = left_text || l.box.x1 <= box.x0;
        right_text = right_text || l.box.x0 >= box.x1;
    }
    bool above = false, under = false;
    for (const text_line& l : lines) {
        const float reach = kColumnReach * l.box.height();
        const bool over = l.box.y1 <= box.y0 + kSnap && box.y0 - l.box.y1 <= reach;
        const bool below = l.box.y0 >= box.y1 - kSnap && l.box.y0 - box.y1 <= reach;
        if (!over && !below) continue;
        // A line close over or under it that reaches out past its sides
        // runs on beside it: the picture stands in that text, not in a
        // column of its own. Past one side only, where no text stands
        // beside it (a heading at the column's edge over a picture set in
        // a little), it runs on nowhere.
        if (std::min(l.box.x1, box.x1) - std::max(l.box.x0, box.x0) <= 0) continue;
        const bool past_left = l.box.x0<box.x0 - kSnap, past_right = l.box.x1> box.x1 + kSnap;
        if ((past_left && past_right) || (past_left && left_text) || (past_right && right_text)) return false;
        above = above || over;
        under = under || below;
    }
    if (above || !under || left_text == right_text) return above && under;
    // One at its column's head, nothing over it on the page (a figure
    // atop an article's first column), stands in that column too when the
    // next column's text starts level with it and a line under it runs
    // its width (its caption).
    bool level = false, full = false;
    for (const text_line& l : lines) {
        const float across = std::min(l.box.x1, box.x1) - std::max(l.box.x0, box.x0);
        if (across > 0 && l.box.y1 <= box.y0 + kSnap) return false;
        const float overlap = std::min(box.y1, l.box.y1) - std::max(box.y0, l.box.y0);
        level = level || (overlap >= 0.5f * std::min(l.box.height(), box.height()) &&
                          std::fabs(l.box.y0 - box.y0) <= l.box.height());
        full = full || (l.box.y0 >= box.y1 - kSnap && l.box.y0 - box.y1 <= kColumnReach * l.box.height() &&
                        across >= kHeadWidth * box.width());
    }
    if (!level || full) return level && full;
    // Nor need that be one line: a panel's heading under its picture, set
    // larger than the panel's text under it, then that text, set in from
    // the picture's sides a little, fill the picture's width as a whole.
    // The lines stacked under it, each close under the one over it and
    // none past its sides, span its width together. (A caption, no larger
    // than the text under it and narrower than the picture, is no such
    // heading: that picture floats.)
    rect under_text;
    float foot = box.y1 - kSnap, cut = box.y1 - kSnap, heading = 0;
    for (size_t step = 0; step < kHeadLines; step++) {
        const text_line* next = nullptr;
        for (const text_line& l : lines)
            if (std::min(l.box.x1, box.x1) > std::max(l.box.x0, box.x0) && l.box.y0 >= cut &&
                l.box.y0 - foot <= kColumnReach * l.box.height() && (!next || l.box.y0 < next->box.y0))
                next = &l;
        if (!next || next->box.x0 < box.x0 - kSnap || next->box.x1 > box.x1 + kSnap) break;
        if (step == 0) heading = next->size();
        if (step == 1 && heading < kPanelHeading * next->size()) break;
        under_text.add(next->box);
        if (under_text.width() >= kHeadWidth * box.width()) return true;
        foot = next->box.y1;
        cut = next->box.cy();
    }
    return false;
}

bool small_mark(const rect& box) { return box.width() <= kMarkSize && box.height() <= kMarkSize; }

// Tables side by side (a title block beside a logo's box, a year's month
// grids in a row) would be written one under the other: the document's
// tables flow. Two that share most of their height and line up row by
// row, with nothing else between or round them in the box they make
// together, join into one table: each keeps its cells, the white beside,
// over and under the shorter takes an empty cell. Tables down the page
// each of its own rhythm are the page's columns, set so later.
void join_tables_side_by_side(std::vector<table>& tables, const std::vector<text_line>& lines,
                              const std::vector<rect>& others) {
    // Most of the row bounds the two share a height with stand level in both.
    auto lined_up = [](const table& a, const table& b) {
        const float top = std::max(a.box.y0, b.box.y0) - kSnap, foot = std::min(a.box.y1, b.box.y1) + kSnap;
        auto level = [&](const table& p, const table& q) {
            size_t in = 0, met = 0;
            for (float y : p.row_y) {
                if (y < top || y > foot) continue;
                in++;
                if (std::any_of(q.row_y.begin(), q.row_y.end(),
                                [&](float v) { return std::fabs(v - y) <= kRowsLevel; }))
                    met++;
            }
            return in > 0 && float(met) >= kSharedHeight * float(in);
        };
        return level(a, b) || level(b, a);
    };
    auto free_in = [&](const rect& box, const table& a, const table& b) {
        auto in = [](const rect& r, float x, float y) {
            return x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1;
        };
        auto clear = [&](const rect& r) {
            return !in(box, r.cx(), r.cy()) || in(a.box, r.cx(), r.cy()) || in(b.box, r.cx(), r.cy());
        };
        return std::all_of(lines.begin(), lines.end(), [&](const text_line& l) { return clear(l.box); }) &&
               std::all_of(others.begin(), others.end(), clear);
    };
    // A band of one row with a column of text close under it, inside its
    // sides, heads that column.
    auto heads_column = [&](const table& t) {
        return t.rows() < 2 && std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
                   return l.box.y0 >= t.box.y1 - kSnap &&
                          l.box.y0 - t.box.y1 <= kColumnReach * l.box.height() &&
                          l.box.x0 >= t.box.x0 - kSnap && l.box.x1 <= t.box.x1 + kSnap;
               });
    };
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < tables.size() && !joined; i++)
            for (size_t j = 0; j < tables.size() && !joined; j++) {
                const table &a = tables[i], &b = tables[j];
                // (Bands level over columns of text head those columns: they
                // stay tables of their own.)
                if (i == j || a.box.x1 > b.box.x0 + kSnap || heads_column(a) || heads_column(b)) continue;
                const float shared = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
                if (shared < kSharedHeight * std::min(a.box.height(), b.box.height()) || !lined_up(a, b))
                    continue;
                rect box = a.box;
                box.add(b.box);
                if (!free_in(box, a, b) || std::any_of(tables.begin(), tables.end(), [&](const table& t) {
                        return &t != &a && &t != &b &&
                               std::min(t.box.x1, box.x1) > std::max(t.box.x0, box.x0) &&
                               std::min(t.box.y1, box.y1) > std::max(t.box.y0, box.y0);
                    }))
                    continue;
                table t;
                t.box = box;
                t.drawn_rows = a.drawn_rows || b.drawn_rows;
                std::vector<float> xs = {box.x0, box.x1}, ys = {box.y0, box.y1};
                for (const table* p : {&a, &b}) {
                    const rect& r = p->box;
                    t.cells.insert(t.cells.end(), p->cells.begin(), p->cells.end());
                    t.borders.insert(t.borders.end(), p->borders.begin(), p->borders.end());
                    xs.insert(xs.end(), p->col_x.begin(), p->col_x.end());
                    ys.insert(ys.end(), p->row_y.begin(), p->row_y.end());
                    if (r.y0 - box.y0 >= kSnap)
                        t.cells.push_back({0, 0, 1, 1, {r.x0, box.y0, r.x1, r.y0}, {}});
                    if (box.y1 - r.y1 >= kSnap)
                        t.cells.push_back({0, 0, 1, 1, {r.x0, r.y1, r.x1, box.y1}, {}});
                }
                if (b.box.x0 - a.box.x1 >= kSnap)
                    t.cells.push_back({0, 0, 1, 1, {a.box.x1, box.y0, b.box.x0, box.y1}, {}});
                settle_edges(xs);
                settle_edges(ys);
                t.col_x = std::move(xs);
                t.row_y = std::move(ys);
                if (!place_cells(t)) continue;
                tables[i] = std::move(t);
                tables.erase(tables.begin() + long(j));
                joined = true;
            }
    }
}

}  // namespace reader
