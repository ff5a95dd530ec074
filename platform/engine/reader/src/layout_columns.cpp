// The column layout of a page's body, from its paragraphs in reading
// order: the decision the writers turn into sections with columns.
#include <algorithm>
#include <cmath>

#include "reader/layout.h"

namespace reader {

namespace {

// How far what runs across the page under the columns may reach up beside
// their last lines, points.
constexpr float kBelowTolerance = 2.0f;
// Share of a table's or a picture's width that stands in a column, at
// least, for it to be set in that column.
constexpr float kItemInColumn = 0.9f;
// Points a sidebar's fill may fall short of its text, or reach into a
// column beside it.
constexpr float kFillSlack = 2.0f;
// A rule down a gutter is this thin, points, at most, and stands beside
// this share of the height of the column it rules off, at least.
constexpr float kGutterRuleWidth = 3.0f;
constexpr float kGutterRuleReach = 0.9f;
// Share of a sidebar's height its lines may run on past its white panel's
// foot onto the bare page, at most.
constexpr float kPastPanel = 0.1f;
// Columns of running text (paragraphs of this many lines, at least) that
// span this share of the page's text make a zone however short they are.
constexpr size_t kRunningLines = 3;
// The same for columns the page's end cuts short.
constexpr size_t kCutShortLines = 2;
// Points under a column's text its footnotes start within, at most.
constexpr float kNoteReach = 36.0f;
constexpr float kRunningAcross = 0.9f;
// Columns of other widths (a wide one beside narrow ones) are the page's
// only when each runs down at least this share of the page's text.
constexpr float kUnequalTall = 0.6f;
// Narrowest over widest column: columns of one width, at least.
constexpr float kOneWidth = 0.8f;
// A line of running text fills this share of its column, at least.
constexpr float kFilledLine = 0.85f;
// A side block's first line and its neighbour's stand level: their tops
// differ by no more than the taller first line's height.
constexpr float kLevelLines = 1.0f;
// Two blocks of a band whose gutter is this share of the narrower one's
// width, at least, make columns with this many lines each.
constexpr float kFarApart = 0.33f;
constexpr size_t kFarApartLeast = 2;
// Points of gutter a column of ragged lines leaves before the next, at
// least, when it is taken as wide as the widest column.
constexpr float kRaggedGutter = 12.0f;
// Lines a heading over the columns holds at most.
constexpr size_t kOverLines = 2;
// Line heights the text under it and the columns beside start apart, at most.
constexpr float kOverLevelLines = 2.0f;

}  // namespace

rect flow_item_box(const page_model& page, const flow_item& f) {
    size_t i = size_t(f.index);
    switch (f.kind) {
        case flow_kind::paragraph:
            return page.paragraphs[i].box;
        case flow_kind::table:
            return page.tables[i].box;
        case flow_kind::picture:
            return page.pictures[i].box;
        case flow_kind::drawing:
            return page.drawings[i].box;
    }
    return rect();
}

namespace {

// The column of `spans` that holds a table or a picture `box`: the one it
// stands in for most of its width; for a table also one whose lines it
// reaches out past a little and no other column (a ruled panel of figures
// over a short footnote narrower than the panel). -1 for none.
int holding_column(const std::vector<rect>& spans, const rect& box, bool table) {
    int wide = -1;
    size_t touched = 0;
    for (size_t i = 0; i < spans.size(); i++) {
        const rect& s = spans[i];
        const float overlap = std::min(s.x1, box.x1) - std::max(s.x0, box.x0);
        if (overlap >= kItemInColumn * box.width()) return int(i);
        if (overlap > 0) touched++;
        if (overlap >= kItemInColumn * std::min(box.width(), s.width())) wide = int(i);
    }
    return table && touched == 1 ? wide : -1;
}

// A paragraph's parts by column: one, its column, unless it was joined
// across columns (its text runs on at the head of the next one), when the
// lines standing right of its column make a second part. Each part with
// its box and its number of lines.
struct column_part {
    rect column, box;
    size_t lines = 0;
};

std::vector<column_part> column_parts(const paragraph& p) {
    const rect own = p.column.empty() ? p.box : p.column;
    column_part in{own, rect(), 0}, out{rect(), rect(), 0};
    for (const text_line& l : p.lines) {
        column_part& part = !p.column.empty() && l.box.x0 >= own.x1 ? out : in;
        part.box.add(l.box);
        part.lines++;
    }
    if (!out.lines) return {{own, p.box, p.lines.size()}};
    out.column = out.box;
    return {in, out};
}

// The outer one of the column spans `spans` (left to right, at least two)
// that stands on a fill of its own, a sidebar's panel: a filled shape
// behind all of it that reaches into no other span. Answers its index,
// or -1.
// Whether span i of `spans` stands on a fill of its own: a filled shape
// behind all of it that reaches into no other span.
bool on_own_fill(const page_model& page, const std::vector<rect>& spans, size_t i) {
    const rect& s = spans[i];
    // A white panel's last lines that run on past its foot onto the bare
    // page (a printed web page's navigation list, cut at the page's foot
    // below the panel the page's grey ground leaves it) still stand on
    // white of their own.
    auto bare_under = [&](const shape& panel) {
        if (!near_white(panel.fill_rgb) || s.y1 - panel.box.y1 > kPastPanel * s.height()) return false;
        const rect past = {s.x0, panel.box.y1 + kFillSlack, s.x1, s.y1};
        for (const drawing& d : page.drawings)
            for (const shape& sh : d.shapes)
                if (sh.fill && &sh != &panel && std::min(sh.box.x1, past.x1) > std::max(sh.box.x0, past.x0) &&
                    std::min(sh.box.y1, past.y1) > std::max(sh.box.y0, past.y0))
                    return false;
        return true;
    };
    for (const drawing& d : page.drawings)
        for (const shape& sh : d.shapes) {
            const rect& f = sh.box;
            if (!sh.fill || f.x0 > s.x0 + kFillSlack || f.x1 < s.x1 - kFillSlack ||
                f.y0 > s.y0 + kFillSlack || (f.y1 < s.y1 - kFillSlack && !bare_under(sh)))
                continue;
            bool own = true;
            for (size_t o = 0; o < spans.size() && own; o++)
                own = o == i || std::min(f.x1, spans[o].x1) - std::max(f.x0, spans[o].x0) <= kFillSlack;
            if (own) return true;
        }
    return false;
}

// Whether the outer span i of `spans` (left to right) is ruled off from
// the one beside it: a thin rule stands down the gutter between them, all
// along it, and no other gutter has one (a newspaper's column of briefs
// beside a story's columns; rules down every gutter part columns of one
// story).
bool ruled_off(const page_model& page, const std::vector<rect>& spans, size_t i) {
    // A rule in the gutter right of span `left`, beside most of `along`.
    auto rule_in = [&](size_t left, const rect& along) {
        const float x0 = spans[left].x1, x1 = spans[left + 1].x0;
        for (const drawing& d : page.drawings)
            for (const shape& sh : d.shapes) {
                const rect& r = sh.box;
                if (r.width() <= kGutterRuleWidth && r.x0 >= x0 && r.x1 <= x1 &&
                    std::min(r.y1, along.y1) - std::max(r.y0, along.y0) >= kGutterRuleReach * along.height())
                    return true;
            }
        return false;
    };
    const size_t own = i == 0 ? 0 : i - 1;
    if (!rule_in(own, spans[i])) return false;
    for (size_t g = 0; g + 1 < spans.size(); g++) {
        const rect& shorter = spans[g].height() < spans[g + 1].height() ? spans[g] : spans[g + 1];
        if (g != own && rule_in(g, shorter)) return false;
    }
    return true;
}

int sidebar_of(const page_model& page, const std::vector<rect>& spans) {
    if (on_own_fill(page, spans, spans.size() - 1)) return int(spans.size() - 1);
    if (on_own_fill(page, spans, 0)) return 0;
    // (Only beside columns of one story: two spans ruled apart are columns.)
    if (spans.size() > 2) {
        if (ruled_off(page, spans, spans.size() - 1)) return int(spans.size() - 1);
        if (ruled_off(page, spans, 0)) return 0;
    }
    return -1;
}

// Whether a line of `p` has words on both sides of a gutter between two
// of the column spans `spans` and white over all of it (a signature row
// under the columns, each name under its own column).
bool parted_at_gutter(const paragraph& p, const std::vector<rect>& spans) {
    for (const text_line& l : p.lines) {
        float ink_end = -1e9f;  // right edge of the ink so far
        for (const glyph& g : l.glyphs) {
            if (g.c == U' ' || g.c == U'\t' || g.c == 0xA0) continue;
            for (const rect& a : spans)
                for (const rect& b : spans)
                    if (a.x1 < b.x0 && ink_end > a.x0 && ink_end <= a.x1 + 1 && g.box.x0 >= b.x0 - 1 &&
                        g.box.x0 < b.x1)
                        return true;
            ink_end = std::max(ink_end, g.box.x1);
        }
    }
    return false;
}

// Whether a paragraph is running text: lines enough, all but its last
// filling the width `width` (wrapped to a measure).
bool running_text(const paragraph& p, float width) {
    if (p.lines.size() < kRunningLines) return false;
    for (size_t i = 0; i + 1 < p.lines.size(); i++)
        if (p.lines[i].box.width() < kFilledLine * width) return false;
    return true;
}

// Blocks side by side of other widths that both open at one height, the
// wider one holding no running text (a resume's contact details beside
// its entries, a letterhead's sidebar beside a list): the page's columns,
// each at its own width, however short the narrow one. Beside running
// text a narrow run is an aside (a note, a pull-quote) that the text
// flows past. `a` and `b` are the blocks' boxes, `a_line` and `b_line`
// the heights of their first lines; `wide_running` tells whether the
// wider holds running text.
bool side_blocks(const rect& a, float a_line, const rect& b, float b_line, bool wide_running) {
    const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0;
    return apart && !wide_running && std::fabs(a.y0 - b.y0) <= kLevelLines * std::max(a_line, b_line);
}

// Whether the columns `spans` (left to right) span most of the page's
// text and each holds running text: a paragraph of several lines (`least`
// at least) of the paragraphs of flow items [first, last), or of the cells
// of a table without borders among them (blocks side by side in one
// column).
bool running_columns(const page_model& page, const std::vector<flow_item>& flow, size_t first, size_t last,
                     const std::vector<rect>& spans, size_t least = kRunningLines) {
    const float text = page.text_box.empty() ? page.width : page.text_box.width();
    if (spans.back().x1 - spans.front().x0 < kRunningAcross * text) return false;
    std::vector<char> running(spans.size(), 0);
    auto mark = [&](size_t lines, const rect& box) {
        if (lines < least) return;
        for (size_t i = 0; i < spans.size(); i++)
            if (box.cx() >= spans[i].x0 && box.cx() <= spans[i].x1) running[i] = 1;
    };
    for (size_t k = first; k < last; k++) {
        if (flow[k].kind == flow_kind::paragraph) {
            const paragraph& p = page.paragraphs[size_t(flow[k].index)];
            const std::vector<column_part> parts = column_parts(p);
            if (parts.size() == 1)
                mark(p.lines.size(), p.box);
            else
                for (const column_part& part : parts) mark(part.lines, part.box);
        } else if (flow[k].kind == flow_kind::table && size_t(flow[k].index) < page.tables.size()) {
            const table& t = page.tables[size_t(flow[k].index)];
            if (!t.borders.empty()) continue;
            for (const table_cell& c : t.cells)
                for (const paragraph& p : c.paragraphs) mark(p.lines.size(), t.box);
        }
    }
    return std::all_of(running.begin(), running.end(), [](char r) { return r != 0; });
}

// What the side-by-side paragraphs of flow items [first, last) set in
// each of the spans `spans` hold: the top of the highest, the height of
// its first line, their lines, and whether one is running text.
struct span_blocks {
    std::vector<float> top, line;
    std::vector<size_t> lines;
    std::vector<char> running;
};

span_blocks blocks_in(const page_model& page, const std::vector<flow_item>& flow, size_t first, size_t last,
                      const std::vector<rect>& spans) {
    span_blocks b;
    b.top.assign(spans.size(), 1e9f);
    b.line.assign(spans.size(), 0);
    b.lines.assign(spans.size(), 0);
    b.running.assign(spans.size(), 0);
    for (size_t k = first; k < last; k++) {
        if (flow[k].kind != flow_kind::paragraph) continue;
        const paragraph& p = page.paragraphs[size_t(flow[k].index)];
        if (!p.in_column || p.lines.empty()) continue;
        const float cx = (p.column.empty() ? p.box : p.column).cx();
        for (size_t i = 0; i < spans.size(); i++) {
            if (cx < spans[i].x0 || cx > spans[i].x1) continue;
            b.lines[i] += p.lines.size();
            if (p.box.y0 < b.top[i]) {
                b.top[i] = p.box.y0;
                b.line[i] = p.lines.front().box.height();
            }
            if (running_text(p, spans[i].width())) b.running[i] = 1;
        }
    }
    return b;
}

// Whether two spans (left to right) stand far apart: a band's left and
// right parts set so (a letterhead's name and its contact lines, a strip's
// title and its label, a letter's addressee and its date) stand side by
// side with two lines each.
bool far_apart(const std::vector<rect>& spans) {
    return spans.size() == 2 &&
           spans[1].x0 - spans[0].x1 >= kFarApart * std::min(spans[0].width(), spans[1].width());
}

// Whether the spans hold blocks of some lines each (no lone labels) that
// all open level: a band of text blocks side by side, however short
// (a flyer's two boxes of details, a product sheet's grid of features),
// whose blocks read in their columns, not one under the other.
bool level_blocks(const page_model& page, const std::vector<flow_item>& flow, size_t first, size_t last,
                  const std::vector<rect>& spans) {
    span_blocks b = blocks_in(page, flow, first, last, spans);
    // A table set in a span is a block of lines of its own (a leaflet's
    // panel of prices under its heading), and so is a picture (a data
    // sheet's graphs side by side, each over its caption).
    for (size_t k = first; k < last; k++) {
        const bool table = flow[k].kind == flow_kind::table && size_t(flow[k].index) < page.tables.size();
        const bool picture = flow[k].kind == flow_kind::picture &&
                             size_t(flow[k].index) < page.pictures.size() &&
                             !page.pictures[size_t(flow[k].index)].behind;
        if (!table && !picture) continue;
        const int i = holding_column(spans, flow_item_box(page, flow[k]), table);
        if (i >= 0) b.lines[size_t(i)] += kRunningLines;
    }
    const float line = *std::max_element(b.line.begin(), b.line.end());
    const auto [low, high] = std::minmax_element(b.top.begin(), b.top.end());
    return *std::min_element(b.lines.begin(), b.lines.end()) >=
               (far_apart(spans) ? kFarApartLeast : kRunningLines) &&
           *high - *low <= kLevelLines * line;
}

// Which of two spans (left to right) is the narrow one, and whether it
// holds a table of its own (a recipe's ingredients beside its method, a
// part's pin table beside its description, an invoice's number and dates
// beside its letterhead).
struct narrow_side {
    size_t index = 0;
    bool listed = false;
};

narrow_side narrow_of(const page_model& page, const std::vector<flow_item>& flow, size_t first, size_t last,
                      const std::vector<rect>& spans) {
    narrow_side n;
    n.index = spans[1].width() > spans[0].width() ? 0 : 1;
    for (size_t k = first; k < last && !n.listed; k++)
        n.listed = flow[k].kind == flow_kind::table && size_t(flow[k].index) < page.tables.size() &&
                   holding_column(spans, page.tables[size_t(flow[k].index)].box, true) == int(n.index);
    return n;
}

// Whether two spans (left to right) are side blocks: see side_blocks.
// The narrow one holds some lines, not a lone label, or a table.
bool side_zone(const page_model& page, const std::vector<flow_item>& flow, size_t first, size_t last,
               const std::vector<rect>& spans) {
    if (spans.size() != 2) return false;
    const narrow_side n = narrow_of(page, flow, first, last, spans);
    const size_t wide = 1 - n.index;
    const span_blocks b = blocks_in(page, flow, first, last, spans);
    const bool running = b.running[wide] != 0;
    // A narrow table is no aside the text flows past: beside running text
    // too it is a column.
    return (b.lines[n.index] >= (far_apart(spans) ? kFarApartLeast : kRunningLines) || n.listed) &&
           side_blocks(spans[0], b.line[0], spans[1], b.line[1], running && !n.listed);
}

// Whether the spans (left to right) are columns of one width, each of
// running text, with narrow ones between them, never at either end (a
// scripture page's centre column of references): an aside the text flows
// past stands to one side of it, so these are the page's columns, each at
// its own width, however short the narrow ones run, when one of the wide
// runs down most of the page's text `body` high (short blocks side by side
// are no such page). `wide` is the widest span's width, `held` what each
// span holds.
bool centre_columns(const std::vector<rect>& spans, const span_blocks& held, float wide, float body) {
    if (spans.size() < 3) return false;
    auto narrow = [&](size_t i) { return spans[i].width() < kOneWidth * wide; };
    bool between = false, tall = false;
    for (size_t i = 0; i < spans.size(); i++) {
        if (!narrow(i)) {
            if (!held.running[i]) return false;
            tall = tall || spans[i].height() >= kUnequalTall * body;
            continue;
        }
        if (i == 0 || i + 1 == spans.size() || narrow(i - 1) || narrow(i + 1)) return false;
        between = true;
    }
    return between && tall;
}

// The first column zone at or after flow item `from`: see column_zones.
page_columns zone_from(const page_model& page, size_t from, const std::vector<int>& floating) {
    page_columns none;
    const std::vector<flow_item>& flow = page.flow;
    // A paragraph marked side by side whose column still spans most of the
    // page (a page number under the columns) reads as across the page.
    const float across = 0.75f * (page.text_box.empty() ? page.width : page.text_box.width());
    // Text marked side by side in a column narrower than that stands
    // beside `box` on its rows: what spans most of the page stands in a
    // column of its own after all (a timetable's grid and its notes beside
    // a sidebar).
    std::vector<signed char> beside(flow.size(), -1);
    auto text_beside = [&](size_t k) {
        if (beside[k] < 0) {
            const rect box = flow_item_box(page, flow[k]);
            beside[k] = 0;
            for (const flow_item& o : flow) {
                if (o.kind != flow_kind::paragraph || size_t(o.index) >= page.paragraphs.size()) continue;
                const paragraph& q = page.paragraphs[size_t(o.index)];
                if (!q.in_column || (q.column.empty() ? q.box : q.column).width() >= across) continue;
                if (q.box.y0 < box.y1 && q.box.y1 > box.y0 && (q.box.x0 >= box.x1 || q.box.x1 <= box.x0)) {
                    beside[k] = 1;
                    break;
                }
            }
        }
        return beside[k] == 1;
    };
    auto in_column = [&](const flow_item& f) {
        if (f.kind != flow_kind::paragraph || size_t(f.index) >= page.paragraphs.size()) return false;
        const paragraph& p = page.paragraphs[size_t(f.index)];
        return p.in_column && ((p.column.empty() ? p.box : p.column).width() < across ||
                               text_beside(size_t(&f - flow.data())));
    };
    // Drawings and pictures behind the text (a panel's fill, a mark
    // beside a line) float: they may stand anywhere in the run.
    auto floats = [&](const flow_item& f) {
        return f.kind == flow_kind::drawing ||
               (f.kind == flow_kind::picture && size_t(f.index) < page.pictures.size() &&
                page.pictures[size_t(f.index)].behind);
    };
    auto floating_text = [&](const flow_item& f) {
        return f.kind == flow_kind::paragraph && std::count(floating.begin(), floating.end(), f.index) > 0;
    };
    // A table or a picture no wider than a column may stand in one (a
    // sidebar's table of figures beside the text): it is taken when it
    // fits one of the columns the paragraphs make.
    auto set_in = [&](const flow_item& f) {
        return (f.kind == flow_kind::table || f.kind == flow_kind::picture) && !floats(f) &&
               (flow_item_box(page, f).width() < across || text_beside(size_t(&f - flow.data())));
    };
    // A heading on its band (a table of one shaded cell) set in a column.
    auto band = [&](const flow_item& f) {
        if (f.kind != flow_kind::table || size_t(f.index) >= page.tables.size() || !set_in(f)) return false;
        const table& t = page.tables[size_t(f.index)];
        if (t.cells.size() != 1 || t.cells.front().background == 0xFFFFFFFF) return false;
        // Lines in the band's own colour (the top of the box it heads) draw
        // no edge of their own.
        const uint32_t ground = t.cells.front().background;
        return std::all_of(t.borders.begin(), t.borders.end(),
                           [&](const segment& s) { return s.rgb == ground; });
    };
    // A picture or a drawing across the page that stands under the
    // columns read so far, with the next column's text under it (a photo
    // between three columns and two, a rule under a band of columns),
    // parts two runs of columns: read as one, their spans would mix.
    auto parts_runs = [&](size_t k, float foot) {
        const rect box = flow_item_box(page, flow[k]);
        if (!floats(flow[k]) || box.width() < across || foot > box.y0 + kBelowTolerance) return false;
        for (size_t o = k + 1; o < flow.size(); o++)
            if (in_column(flow[o])) return flow_item_box(page, flow[o]).y0 >= box.y1 - kBelowTolerance;
        return false;
    };
    size_t first = from;
    while (first < flow.size() && !in_column(flow[first])) first++;
    none.first = none.last = flow.size();
    if (first == flow.size()) return none;
    // A picture right over the run's first paragraph, in its column (a
    // photo over its caption, the text beside them across a gutter),
    // heads that column: it opens the run. So does a heading on its band,
    // and a table that the next column's text starts beside (a ruled
    // panel of figures over its footnote, the product's text beside it):
    // else the run would open under it and the text beside it would move
    // down below it.
    auto beside_run = [&](const rect& box) {
        for (size_t k = first; k < flow.size() && (in_column(flow[k]) || floats(flow[k]) || set_in(flow[k]));
             k++) {
            if (!in_column(flow[k])) continue;
            const rect b = flow_item_box(page, flow[k]);
            if ((b.x0 >= box.x1 || b.x1 <= box.x0) && b.y0 < box.y1 - kBelowTolerance) return true;
        }
        return false;
    };
    const size_t head = first;
    while (first > from && set_in(flow[first - 1]) &&
           (flow[first - 1].kind == flow_kind::picture || band(flow[first - 1]) ||
            beside_run(flow_item_box(page, flow[first - 1])))) {
        const paragraph& p = page.paragraphs[size_t(flow[head].index)];
        const rect box = flow_item_box(page, flow[first - 1]), column = p.column.empty() ? p.box : p.column;
        if (box.y1 > p.box.y0 + kBelowTolerance ||
            holding_column({column}, box, flow[first - 1].kind == flow_kind::table) < 0)
            break;
        first--;
    }
    // A run that makes no zone: the search goes on after it (none.last).
    none.first = first;
    // The columned run ends at its last side-by-side paragraph before
    // anything else that stands in no column. It ends too where the text
    // goes back to a column left of the one read last, under all that the
    // run has read, with more beside it (a datasheet's row of features
    // beside its description, then its pin drawing beside the pin table):
    // that opens a new row of columns, which read as one would mix their
    // columns' text. (Text or a table follows right of it, under the row
    // before, else it is a line closing the columns; and it keeps to a
    // column of the row before: rows of other columns are left as they
    // were.)
    size_t last = first;
    float foot = -1e9f;       // of the columns read so far
    float held_foot = -1e9f;  // of the tables and pictures set in them too
    std::vector<rect> read;
    std::vector<size_t> read_lines;  // of each paragraph read
    // Sides are those of the columns the paragraphs were set in: a letter
    // heading an index's column stands left of the column's indented
    // entries, in the same column.
    auto set_across = [&](size_t k) {
        const rect box = flow_item_box(page, flow[k]);
        if (flow[k].kind != flow_kind::paragraph) return box;
        const rect& c = page.paragraphs[size_t(flow[k].index)].column;
        return c.empty() ? box : rect{c.x0, box.y0, c.x1, box.y1};
    };
    auto new_row = [&](size_t k, const rect& box) {
        const float above = std::max(foot, held_foot);
        if (read.empty() || box.x1 > read.back().x0 || box.y0 < above - kBelowTolerance) return false;
        bool row = false;
        for (const rect& l : read)
            for (const rect& r : read) {
                if (l.x1 > r.x0) continue;
                if (box.x0 < l.x1 && box.x1 > r.x0) return false;
                row = true;
            }
        if (!row) return false;
        // The row before holds blocks of some lines on both sides of it, not
        // a title beside its dateline.
        size_t left = 0, right = 0;
        for (size_t i = 0; i < read.size(); i++) {
            if (read[i].x0 < box.x1 && read[i].x1 > box.x0)
                left += read_lines[i];
            else if (read[i].x0 >= box.x1)
                right += read_lines[i];
        }
        if (left < kRunningLines || right < kRunningLines) return false;
        for (size_t o = k + 1; o < flow.size(); o++) {
            if (!in_column(flow[o]) && !floats(flow[o]) && !set_in(flow[o])) break;
            if (floats(flow[o])) continue;
            const rect b = set_across(o);
            if (b.x0 >= box.x1 && b.y0 >= above - kBelowTolerance) return true;
        }
        return false;
    };
    for (size_t k = first; k < flow.size(); k++) {
        const rect box = set_across(k);
        if (in_column(flow[k])) {
            if (new_row(k, box)) break;
            last = k + 1;
            foot = std::max(foot, box.y1);
            read.push_back(box);
            read_lines.push_back(page.paragraphs[size_t(flow[k].index)].lines.size());
        } else if ((!floats(flow[k]) && !set_in(flow[k])) || parts_runs(k, foot))
            break;
        else if (set_in(flow[k]))
            held_foot = std::max(held_foot, box.y1);
    }
    // A table or a picture after the run's last paragraph that starts
    // beside its columns (a table at the foot of the last column) ends the
    // run: else it would stand as something across the page under the
    // columns, which it does not, and no columns would be found. The
    // columns reach down as far as what is set in them (a table at the
    // foot of the first column, lower than the last column's heading over
    // that table).
    for (size_t k = first; k < last; k++)
        if (set_in(flow[k])) foot = std::max(foot, flow_item_box(page, flow[k]).y1);
    for (size_t k = last; k < flow.size() && (floats(flow[k]) || set_in(flow[k])); k++)
        if (set_in(flow[k]) && flow_item_box(page, flow[k]).y0 < foot - kBelowTolerance) last = k + 1;
    std::vector<rect> spans;  // the columns, merged from the paragraphs' runs
    float top = 1e9f, bottom = -1e9f;
    // Short paragraphs (a heading, a byline) that reach over a gutter leave
    // the spans' widths to the other paragraphs: see make_spans.
    bool narrow_heads = false;
    auto make_spans = [&]() {
        spans.clear();
        top = 1e9f;
        bottom = -1e9f;
        auto add = [&](const rect& c, const rect& box) {
            for (rect& s : spans) {
                float overlap = std::min(s.x1, c.x1) - std::max(s.x0, c.x0);
                if (overlap > 0.5f * std::min(s.width(), c.width())) {
                    s.x0 = std::min(s.x0, c.x0);
                    s.x1 = std::max(s.x1, c.x1);
                    s.y0 = std::min(s.y0, box.y0);
                    s.y1 = std::max(s.y1, box.y1);
                    return;
                }
            }
            spans.push_back(c);
            spans.back().y0 = box.y0;
            spans.back().y1 = box.y1;
        };
        std::vector<column_part> heads;
        for (size_t k = first; k < last; k++) {
            const flow_item& f = flow[k];
            if (!in_column(f)) continue;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            for (const column_part& part : column_parts(p)) {
                const rect& c = part.column;
                if (c.empty()) return false;
                top = std::min(top, part.box.y0);
                bottom = std::max(bottom, part.box.y1);
                if (narrow_heads && p.lines.size() <= kOverLines)
                    heads.push_back(part);
                else
                    add(c, part.box);
            }
        }
        // A heading over a column that reaches on over the gutter, over the
        // head of the column beside (a story's headline over its two
        // columns), where a block beside it starts above its foot (a box of
        // briefs level with the headline), so that it cannot stand over
        // them all: it heads the column it stands mostly over, and the
        // columns keep their own widths.
        for (const column_part& h : heads) {
            const rect& c = h.column;
            int own = -1;
            bool over = false, into = false, beside = false;
            for (size_t i = 0; i < spans.size(); i++) {
                const rect& s = spans[i];
                const float overlap = std::min(s.x1, c.x1) - std::max(s.x0, c.x0);
                if (overlap > 0.5f * std::min(s.width(), c.width()) && own < 0)
                    own = int(i);
                else if (overlap > 0 && h.box.y1 <= s.y0 + kBelowTolerance)
                    over = true;
                else if (overlap > 0)
                    into = true;
            }
            for (size_t k = first; k < last && !beside; k++) {
                if (!in_column(flow[k])) continue;
                const rect b = flow_item_box(page, flow[k]);
                beside = (b.x0 >= c.x1 || b.x1 <= c.x0) && b.y0 < h.box.y1;
            }
            if (own < 0 || !over || into || !beside) {
                add(c, h.box);
                continue;
            }
            spans[size_t(own)].y0 = std::min(spans[size_t(own)].y0, h.box.y0);
            spans[size_t(own)].y1 = std::max(spans[size_t(own)].y1, h.box.y1);
        }
        // A span widened by a later paragraph may now take in one made
        // before it (a caption beside a column's first lines, narrowed by
        // its picture, under which the column's lines run full width).
        for (size_t i = 0; i < spans.size(); i++)
            for (size_t j = i + 1; j < spans.size();) {
                rect& s = spans[i];
                const rect& c = spans[j];
                if (std::min(s.x1, c.x1) - std::max(s.x0, c.x0) > 0.5f * std::min(s.width(), c.width())) {
                    s.add(c);
                    spans.erase(spans.begin() + std::ptrdiff_t(j));
                    j = i + 1;
                } else {
                    j++;
                }
            }
        return true;
    };
    auto overlapping = [&]() {
        for (size_t i = 0; i < spans.size(); i++)
            for (size_t j = i + 1; j < spans.size(); j++)
                if (std::min(spans[i].x1, spans[j].x1) >= std::max(spans[i].x0, spans[j].x0)) return true;
        return false;
    };
    if (!make_spans()) return none;
    // Columns that overlap make no zone, and columns side by side that a
    // heading over both joins are no one column: read with the short
    // paragraphs heading them, they may stand apart.
    {
        const bool overlapped = overlapping();
        const size_t joined = spans.size();
        narrow_heads = true;
        if (!make_spans() || overlapping() || (!overlapped && spans.size() <= joined)) {
            narrow_heads = false;
            make_spans();
        }
    }
    // A line or two closing the run below all of its columns that reaches
    // over a gutter (a poster's foot line on its band) stands in no column:
    // taken in, it would widen one into the next. The run ends before it,
    // and it reads across the page under the columns.
    {
        const size_t was = last;
        bool made = true;
        while (made && overlapping() && last > first + 1) {
            size_t k = last - 1;
            while (k > first && !in_column(flow[k])) k--;
            const paragraph& p = page.paragraphs[size_t(flow[k].index)];
            if (k == first || p.lines.size() > kOverLines) break;
            bool below = true;
            for (size_t o = first; o < k && below; o++)
                below = floats(flow[o]) || flow_item_box(page, flow[o]).y1 <= p.box.y0 + kBelowTolerance;
            if (!below) break;
            last = k;
            made = make_spans();
        }
        if (!made || overlapping()) {
            last = was;
            make_spans();
        }
    }
    // A short paragraph opening the run that ends above where every other
    // column starts (a page's title set flush left over columns, narrow
    // as it is) stands over the columns, not at the head of the first:
    // it reads before them, and the columns start under it.
    while (first + 1 < last && spans.size() >= 2 && flow[first].kind == flow_kind::paragraph) {
        const paragraph& p = page.paragraphs[size_t(flow[first].index)];
        if (p.lines.empty() || p.lines.size() > kOverLines) break;
        const rect& b = p.box;
        bool over = true;
        for (size_t k = first + 1; k < last && over; k++) {
            const rect box = flow_item_box(page, flow[k]);
            const bool beside = std::min(box.x1, b.x1) - std::max(box.x0, b.x0) <= 0;
            over = !beside || box.y0 >= b.y1 - kBelowTolerance;
        }
        // Columns beside it must be there, under it, and start level with
        // the text under it: a column that starts far lower is no column
        // beside the text the paragraph heads.
        float others_top = 1e9f;
        for (const rect& s : spans)
            if (std::min(s.x1, b.x1) - std::max(s.x0, b.x0) <= 0) others_top = std::min(others_top, s.y0);
        if (!over || others_top == 1e9f || others_top < b.y1) break;
        size_t next = first + 1;
        while (next < last && !in_column(flow[next])) next++;
        if (next == last) break;
        const paragraph& under = page.paragraphs[size_t(flow[next].index)];
        auto level_under = [&](const paragraph& u) {
            return !u.lines.empty() && std::min(u.box.x1, b.x1) - std::max(u.box.x0, b.x0) > 0 &&
                   std::fabs(u.box.y0 - others_top) <= kOverLevelLines * u.lines[0].box.height();
        };
        // The paragraph under it may stand over the columns too, when the
        // one after it starts level with them (a name's line over a CV's
        // two columns, its title under it).
        bool over_too = false;
        if (!under.lines.empty() && under.box.y1 < others_top) {
            size_t after = next + 1;
            while (after < last && !in_column(flow[after])) after++;
            over_too = after < last && level_under(page.paragraphs[size_t(flow[after].index)]);
        }
        // A title centred over the columns reaches over the gutter between
        // two of them: it heads them all, wherever the first starts.
        const size_t was = first;
        first = next;
        const bool under_spans = make_spans() && spans.size() >= 2;
        bool across = false;
        if (under_spans) {
            std::sort(spans.begin(), spans.end(), [](const rect& x, const rect& y) { return x.x0 < y.x0; });
            for (size_t i = 0; i + 1 < spans.size(); i++)
                across = across || (spans[i].x1 < spans[i + 1].x0 && spans[i].x1 < b.x1 &&
                                    spans[i + 1].x0 > b.x0 && top >= b.y1 - kBelowTolerance);
        }
        first = was;
        make_spans();
        if (!level_under(under) && !over_too && !across) break;
        first = next;
        if (!make_spans() || spans.size() < 2) {
            first = was;
            make_spans();
            break;
        }
        none.first = first;
    }
    // A heading's band right over the first column's text, under the
    // lines over the columns, heads that column (with the drawings that
    // float between them).
    for (size_t k = first; k > from;) {
        k--;
        if (floats(flow[k])) continue;
        if (!band(flow[k]) ||
            flow_item_box(page, flow[k]).y1 > flow_item_box(page, flow[first]).y0 + kBelowTolerance)
            break;
        none.first = first = k;
    }
    // A table or a picture in the run that fits no column ends the run
    // before it.
    for (size_t k = first; k < last; k++) {
        if (!set_in(flow[k])) continue;
        if (holding_column(spans, flow_item_box(page, flow[k]), flow[k].kind == flow_kind::table) >= 0)
            continue;
        last = k;
        while (last > first && !in_column(flow[last - 1])) last--;
        if (!make_spans()) return none;
        break;
    }
    none.last = last;
    for (size_t k = first; k < last; k++)
        if (set_in(flow[k])) {
            const rect box = flow_item_box(page, flow[k]);
            top = std::min(top, box.y0);
            bottom = std::max(bottom, box.y1);
        }
    float widest = 0;
    for (const rect& s : spans) widest = std::max(widest, s.width());
    if (spans.size() < 2) return none;
    std::sort(spans.begin(), spans.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
    // The tables and pictures set in a column widen its span to them (a
    // table to its width too, short of the columns beside: its column
    // must hold it).
    for (size_t k = first; k < last; k++) {
        if (!set_in(flow[k])) continue;
        const rect box = flow_item_box(page, flow[k]);
        const bool table = flow[k].kind == flow_kind::table;
        const int i = holding_column(spans, box, table);
        if (i < 0) continue;
        rect& s = spans[size_t(i)];
        s.y0 = std::min(s.y0, box.y0);
        s.y1 = std::max(s.y1, box.y1);
        if (table && (i == 0 || box.x0 > spans[size_t(i) - 1].x1)) s.x0 = std::min(s.x0, box.x0);
        if (table && (size_t(i) + 1 == spans.size() || box.x1 < spans[size_t(i) + 1].x0))
            s.x1 = std::max(s.x1, box.x1);
    }
    const int apart = sidebar_of(page, spans);
    float narrow = 1e9f, wide = 0, gaps = 0;
    for (size_t i = 0; i < spans.size(); i++)
        if (int(i) != apart) wide = std::max(wide, spans[i].width());
    // A column of ragged lines (a list of features beside running text)
    // shows no measure of its own: its widest line only bounds it. Where
    // one as wide as the widest column of running text still fits before
    // the next, a gutter left, or before the right edge of the page's text
    // (the last column needs no gutter there), it counts as that wide.
    const span_blocks held = blocks_in(page, flow, first, last, spans);
    float measure_wide = 0;
    for (size_t i = 0; i < spans.size(); i++)
        if (int(i) != apart && held.running[i]) measure_wide = std::max(measure_wide, spans[i].width());
    const float text_right = page.text_box.empty() ? page.width : page.text_box.x1;
    auto measure = [&](size_t i) {
        if (measure_wide == 0 || held.running[i]) return spans[i].width();
        const float room = i + 1 < spans.size() ? spans[i + 1].x0 - kRaggedGutter : text_right;
        return spans[i].x0 + measure_wide <= room ? std::max(measure_wide, spans[i].width())
                                                  : spans[i].width();
    };
    for (size_t i = 0; i < spans.size(); i++) {
        if (int(i) != apart) narrow = std::min(narrow, measure(i));
        if (i > 0) {
            float g = spans[i].x0 - spans[i - 1].x1;
            if (g <= 0) return none;
            gaps += g;
        }
    }
    // Columns of about one width (a sidebar beside them has its own), and
    // the columned run no mere inset: it takes a good part of the page's
    // text, or it spans the page's text with running text in every column
    // (a page's last columns of text over a table across it). Columns of
    // other widths (a figure's column beside a column of text) each run
    // down most of the page with running text in them.
    float body = page.text_box.empty() ? bottom - top : page.text_box.height();
    const bool unequal = narrow < kOneWidth * wide;
    bool side = false;
    if (unequal) {
        bool tall = true;
        for (const rect& s : spans) tall = tall && s.height() >= kUnequalTall * body;
        // Spans each on a panel of its own (a folded leaflet's) are its
        // columns, however little text each holds.
        bool panels = true;
        for (size_t i = 0; i < spans.size() && panels; i++) panels = on_own_fill(page, spans, i);
        if (!panels && (!tall || !running_columns(page, flow, first, last, spans)) &&
            !centre_columns(spans, held, wide, body)) {
            side = side_zone(page, flow, first, last, spans);
            if (!side) return none;
        }
    }
    // Columns that end the page's flow may be cut short by its end (a
    // section of columns opening low on the page goes on over the next),
    // and so may blocks of one width side by side that open level (see
    // level_blocks), or of any widths set far apart, and a side block
    // holding a table beside another.
    bool blocks = false;
    if (bottom - top < 0.3f * body && !running_columns(page, flow, first, last, spans) &&
        !(last == flow.size() && running_columns(page, flow, first, last, spans, kCutShortLines))) {
        blocks = (side && narrow_of(page, flow, first, last, spans).listed) ||
                 ((!unequal || far_apart(spans)) && level_blocks(page, flow, first, last, spans));
        if (!blocks) return none;
    }
    // A line or two across the page may close it (a page number): they go
    // on in the last column rather than open a section of their own, when
    // a column holds them (a note wider than one would wrap there). More
    // than that run across the page under the columns, when all of it
    // stands below them.
    size_t end = flow.size();
    bool closing = flow.size() - last <= 2;
    size_t closing_lines = 0;
    for (size_t k = last; k < flow.size() && closing; k++) {
        closing = flow[k].kind == flow_kind::paragraph || flow[k].kind == flow_kind::drawing;
        if (flow[k].kind != flow_kind::paragraph) continue;
        const paragraph& p = page.paragraphs[size_t(flow[k].index)];
        closing_lines += p.lines.size();
        // (A line wider than a band's blocks, which would wrap there,
        // reads across the page under them: a flyer's foot line.)
        closing = closing && ((p.lines.size() < 2 && !blocks) || p.box.width() <= widest);
    }
    closing = closing && closing_lines <= 2;
    // A single line under the columns, below the foot of every one of them
    // (a page's foot line), is the page's own: set on in the last column it
    // would stand right under that column's text (a sidebar's, halfway up
    // the page), not at the page's foot where the page has it. (Under
    // footnotes it stays: the output sets them at the page's foot, under
    // it, and a line of its own over them would take room the columns
    // need.) So are two lines whose words stand apart over a gutter (a
    // signature row, each name under its column): the last column would
    // wrap them.
    if (closing) {
        size_t lines = 0;
        bool below = true, parted = false;
        for (size_t k = last; k < flow.size(); k++) {
            if (flow[k].kind != flow_kind::paragraph) continue;
            const paragraph& p = page.paragraphs[size_t(flow[k].index)];
            lines += p.lines.size();
            below = below && p.box.y0 >= bottom;
            parted = parted || parted_at_gutter(p, spans);
            for (const note& n : page.notes)
                for (const paragraph& t : n.text)
                    below = below && (n.endnote || t.box.empty() || t.box.y0 >= p.box.y0);
        }
        closing = (lines != 1 && !parted) || !below;
    }
    if (!closing) {
        // Text a figure holds in a column (a warning box's label, low in
        // it) floats like the figure: what stands under the columns may
        // start beside it.
        float foot = -1e9f;
        for (size_t k = first; k < last && !floating.empty(); k++)
            if ((in_column(flow[k]) && !floating_text(flow[k])) || set_in(flow[k]))
                foot = std::max(foot, flow_item_box(page, flow[k]).y1);
        const float under = foot > -1e9f ? std::min(bottom, foot) : bottom;
        for (size_t k = last; k < flow.size(); k++) {
            if (floats(flow[k]) || floating_text(flow[k])) continue;
            if (flow_item_box(page, flow[k]).y0 < under - kBelowTolerance) return none;
        }
        end = last;
    }
    page_columns out;
    out.n = int(spans.size());
    out.first = first;
    out.last = end;
    out.gap = gaps / float(spans.size() - 1);
    out.apart = apart;
    out.unequal = unequal;
    out.blocks = blocks;
    for (const rect& s : spans) {
        out.lefts.push_back(s.x0);
        out.rights.push_back(s.x1);
    }
    // Text mostly right to left whose reading opens in the rightmost
    // column reads the columns from the right.
    std::vector<text_line> lines;
    for (size_t k = first; k < end; k++)
        if (in_column(flow[k])) {
            const paragraph& p = page.paragraphs[size_t(flow[k].index)];
            if (lines.empty() && (p.column.empty() ? p.box : p.column).cx() < out.lefts.back()) break;
            lines.insert(lines.end(), p.lines.begin(), p.lines.end());
        }
    out.right_to_left = right_to_left_page(lines);
    // A side block is as wide as its widest line, and so is a sidebar on
    // its own fill left of the page's text (a CV's contact lines on their
    // panel); its column takes half the gutter beside it too, so that a
    // face a little wider than the page's does not wrap that line. (The
    // last column runs out to the margin anyway.)
    if ((side || apart == 0) && spans[0].width() < spans[1].width())
        out.rights[0] += (spans[1].x0 - spans[0].x1) / 2;
    return out;
}

}  // namespace

std::vector<page_columns> column_zones(const page_model& page, const std::vector<int>& floating) {
    std::vector<page_columns> out;
    for (size_t from = 0; from < page.flow.size();) {
        const page_columns z = zone_from(page, from, floating);
        if (z.n > 1) out.push_back(z);
        // A zone that takes the page's closing lines ends the search.
        from = z.last > from ? z.last : from + 1;
    }
    return out;
}

page_columns columns_of(const page_model& page) {
    const std::vector<page_columns> zones = column_zones(page);
    return zones.empty() ? page_columns{} : zones.front();
}

namespace {

// Margin notes: a note is at most this share of the page's text wide, the
// body beside it at least this share (of the text beside a sidebar on a
// panel of its own, where there is one), and the note stands within the
// body's height but for this slack (points). A note may open above the
// body's head by this share of its own height (a contents panel level
// with the page's title over the article).
constexpr float kNoteWidth = 0.25f;
constexpr float kBodyWidth = 0.5f;
constexpr float kNoteSlack = 12.0f;
constexpr float kNoteAbove = 0.5f;
// A line read against the page's whole text (a page's date line or its
// address at the foot) is set in a column from its left to its right edge
// but for this slack (points); a body beside a note never reaches both.
constexpr float kAcrossSlack = 2.0f;
constexpr size_t kBodyLines = 6;  // lines of running text the body holds at least
constexpr size_t kHeadLines = 2;  // lines a column's heading holds at most
constexpr float kHeadReach = 2;   // its line heights its column's text starts under it, at most

}  // namespace

namespace {

// The page's runs (the flow's column runs, by their boxes) and which of
// them are margin notes: see margin_notes.
struct run_notes {
    std::vector<rect> runs;
    std::vector<char> note;
};

// A line across the page that the reading order hangs on a run (the
// page's foot line after a panel's list) is no part of it: it would make a
// narrow run as wide as the page. It still parts a note's strip where it
// reaches into it.
bool line_across(const page_model& page, const flow_item& f) {
    if (f.kind != flow_kind::paragraph || page.text_box.empty()) return false;
    const paragraph& p = page.paragraphs[size_t(f.index)];
    return !p.in_column && p.column.x0 <= page.text_box.x0 + kAcrossSlack &&
           p.column.x1 >= page.text_box.x1 - kAcrossSlack;
}

bool side_by_side(const rect& a, const rect& b) {
    return (a.x1 <= b.x0 || a.x0 >= b.x1) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

run_notes find_note_runs(const page_model& page) {
    run_notes rn;
    std::vector<rect>& runs = rn.runs;
    const float text = page.text_box.empty() ? page.width : page.text_box.width();
    auto across = [&](const flow_item& f) { return line_across(page, f); };
    std::vector<char> only_text;  // whether each run holds only paragraphs
    std::vector<size_t> lines;    // the lines each run holds
    std::vector<float> top_line;  // the height of each run's first line
    for (const flow_item& f : page.flow) {
        if (f.column < 0) continue;
        if (size_t(f.column) >= runs.size()) {
            runs.resize(size_t(f.column) + 1);
            only_text.resize(size_t(f.column) + 1, 1);
            lines.resize(size_t(f.column) + 1, 0);
            top_line.resize(size_t(f.column) + 1, 0);
        }
        // (Nor does a picture behind the text: a panel's ground may reach
        // beside the run.)
        if (f.kind == flow_kind::drawing ||
            (f.kind == flow_kind::picture && page.pictures[size_t(f.index)].behind) || across(f))
            continue;
        const rect box = flow_item_box(page, f);
        rect& run = runs[size_t(f.column)];
        if (f.kind != flow_kind::paragraph) {
            only_text[size_t(f.column)] = 0;
        } else {
            const paragraph& p = page.paragraphs[size_t(f.index)];
            lines[size_t(f.column)] += p.lines.size();
            if (!p.lines.empty() && (run.empty() || box.y0 < run.y0))
                top_line[size_t(f.column)] = p.lines.front().box.height();
        }
        run.add(box);
    }
    // A sidebar on a panel of its own (a printed web page's navigation
    // list on its dark ground, its labels set apart at their places) is no
    // part of the text a body spans: the article between it and a
    // contents panel is the page's body, however much of the page the
    // sidebar takes.
    float body_text = text;
    {
        // Runs one over another (a sidebar's list the reading order cut
        // in two) make one span across.
        std::vector<rect> spans;
        for (const rect& r : runs) {
            if (r.empty()) continue;
            rect joined = r;
            for (size_t k = 0; k < spans.size();)
                if (std::min(spans[k].x1, joined.x1) > std::max(spans[k].x0, joined.x0)) {
                    joined.add(spans[k]);
                    spans.erase(spans.begin() + long(k));
                    k = 0;
                } else {
                    k++;
                }
            spans.push_back(joined);
        }
        rect rest;
        bool panel = false;
        for (size_t i = 0; i < spans.size(); i++) {
            if (spans.size() > 1 && on_own_fill(page, spans, i))
                panel = true;
            else
                rest.add(spans[i]);
        }
        if (panel && !rest.empty()) body_text = std::min(text, rest.width());
    }
    // Whether each run holds running text.
    std::vector<char> running(runs.size(), 0);
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::paragraph && f.column >= 0 && !across(f) &&
            running_text(page.paragraphs[size_t(f.index)], runs[size_t(f.column)].width()))
            running[size_t(f.column)] = 1;
    std::vector<char>& note = rn.note;
    note.assign(runs.size(), 0);
    std::vector<rect> strip(runs.size());  // a note's width down its body's height
    for (size_t r = 0; r < runs.size(); r++) {
        const rect& a = runs[r];
        if (!only_text[r] || a.empty() || a.width() > kNoteWidth * text) continue;
        for (size_t b = 0; b < runs.size() && !note[r]; b++) {
            const rect& body = runs[b];
            if (b == r || body.empty() || body.width() < kBodyWidth * body_text || lines[b] < kBodyLines)
                continue;
            const bool beside = a.x1 <= body.x0 || a.x0 >= body.x1;
            // The body reaches down (or up) through the columns its
            // measure is split into there (review questions in two under
            // a full page of text), and a note may stand beside them.
            std::vector<size_t> under;
            for (size_t c = 0; c < runs.size(); c++)
                if (c != r && c != b && !runs[c].empty() && runs[c].x0 >= body.x0 - kNoteSlack &&
                    runs[c].x1 <= body.x1 + kNoteSlack)
                    under.push_back(c);
            rect reach = body;
            for (size_t c : under)
                for (size_t d : under)
                    if (side_by_side(runs[c], runs[d])) reach.add(runs[c]);
            const bool within = a.y0 >= reach.y0 - std::max(kNoteSlack, kNoteAbove * a.height()) &&
                                a.y1 <= reach.y1 + kNoteSlack;
            // A block level with the body's top beside text that does not
            // run is a side block, the page's column.
            note[r] = beside && within && !side_blocks(a, top_line[r], body, top_line[b], running[b]);
            strip[r] = {a.x0, std::min(a.y0, reach.y0), a.x1, std::max(a.y1, reach.y1)};
        }
    }
    // Anything else reaching into a note's strip beside the body (a
    // heading, a figure) makes the strip part of the page's layout.
    for (const flow_item& f : page.flow) {
        if (f.kind == flow_kind::drawing || f.column < 0 || (note[size_t(f.column)] && !across(f))) continue;
        const rect box = flow_item_box(page, f);
        for (size_t r = 0; r < runs.size(); r++)
            if (note[r] && box.x0 < strip[r].x1 && box.x1 > strip[r].x0 && box.y0 < strip[r].y1 &&
                box.y1 > strip[r].y0)
                note[r] = 0;
    }
    return rn;
}

}  // namespace

std::vector<int> margin_notes(const page_model& page) {
    const run_notes rn = find_note_runs(page);
    std::vector<int> out;
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::paragraph && f.column >= 0 && rn.note[size_t(f.column)] &&
            !line_across(page, f))
            out.push_back(f.index);
    return out;
}

namespace {

// A note goes on from a paragraph over it in its strip when it opens this
// many of its lines under it, at most.
constexpr float kNoteGoesOnLines = 2;

}  // namespace

bool notes_at_height(page_model& page, const std::vector<int>& notes) {
    std::vector<flow_item>& flow = page.flow;
    auto is_note = [&](size_t k) {
        return flow[k].kind == flow_kind::paragraph &&
               std::count(notes.begin(), notes.end(), flow[k].index) > 0;
    };
    // Whether the paragraph at flow item k goes on from the one at `over`
    // (the next note of a caption, the last entries of a sidebar's list).
    auto goes_on = [&](size_t over, size_t k) {
        if (flow[over].kind != flow_kind::paragraph) return false;
        const paragraph& p = page.paragraphs[size_t(flow[k].index)];
        const rect a = flow_item_box(page, flow[over]), b = p.box;
        const float line = p.lines.empty() ? 0 : p.lines[0].box.height();
        return b.y0 >= a.y0 && b.y0 - a.y1 <= kNoteGoesOnLines * line && b.x0 < a.x1 && b.x1 > a.x0;
    };
    // The notes in groups: one after the other in the flow and on the page.
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t k = 0; k < flow.size();) {
        if (!is_note(k)) {
            k++;
            continue;
        }
        size_t e = k + 1;
        while (e < flow.size() && is_note(e) && flow[e].column == flow[k].column && goes_on(e - 1, e)) e++;
        groups.push_back({k, e});
        k = e;
    }
    bool moved = false;
    // From the last, so that a group moves past no group after it.
    for (size_t g = groups.size(); g-- > 0;) {
        const auto [k, e] = groups[g];
        size_t over = k;
        while (over > 0 && flow[over - 1].kind == flow_kind::drawing) over--;
        if (over > 0 && goes_on(over - 1, k)) continue;
        const float top = flow_item_box(page, flow[k]).y0;
        // The body's text over the notes' top, in the body's own column
        // run (not into columns its measure splits into under it).
        size_t to = e;
        int body = -1;
        for (; to < flow.size() && !is_note(to); to++) {
            const flow_item& f = flow[to];
            if (f.kind != flow_kind::drawing && body < 0) body = f.column;
            if ((f.kind != flow_kind::drawing && f.column != body) || flow_item_box(page, f).y1 > top) break;
        }
        if (to == e) continue;
        // Among the body's lines the notes read as lines of their own, no
        // column beside it.
        for (size_t n = k; n < e; n++) page.paragraphs[size_t(flow[n].index)].in_column = false;
        std::rotate(flow.begin() + long(k), flow.begin() + long(e), flow.begin() + long(to));
        moved = true;
    }
    return moved;
}

void settle_margin_notes(page_model& page) {
    const run_notes rn = find_note_runs(page);
    // A body with only notes beside it is no column: it keeps its own
    // edges on the page.
    std::vector<char> alone(rn.runs.size(), 0);
    for (size_t r = 0; r < rn.runs.size(); r++) {
        if (rn.note[r] || rn.runs[r].empty()) continue;
        bool by_note = false, by_other = false;
        for (size_t o = 0; o < rn.runs.size(); o++)
            if (o != r && !rn.runs[o].empty() && side_by_side(rn.runs[r], rn.runs[o]))
                (rn.note[o] ? by_note : by_other) = true;
        alone[r] = by_note && !by_other;
    }
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::paragraph && f.column >= 0 && alone[size_t(f.column)])
            page.paragraphs[size_t(f.index)].in_column = false;
}

void lift_column_heads(page_model& page) {
    std::vector<flow_item>& flow = page.flow;
    for (size_t h = 0; h < flow.size(); h++) {
        if (flow[h].kind != flow_kind::paragraph) continue;
        const paragraph& head = page.paragraphs[size_t(flow[h].index)];
        if (!head.in_column || head.lines.empty() || head.lines.size() > kHeadLines) continue;
        bool alone = true;  // a run of its own
        for (size_t k = 0; k < flow.size() && alone; k++)
            alone = k == h || flow[k].kind == flow_kind::drawing || flow[k].column != flow[h].column;
        if (!alone) continue;
        const float reach = kHeadReach * head.lines.front().box.height();
        for (size_t b = h + 1; b < flow.size(); b++) {
            const flow_item& f = flow[b];
            if (f.kind == flow_kind::drawing) continue;
            const rect box = flow_item_box(page, f);
            if (f.kind == flow_kind::paragraph && page.paragraphs[size_t(f.index)].in_column) {
                const paragraph& p = page.paragraphs[size_t(f.index)];
                const rect col = p.column.empty() ? p.box : p.column;
                if (head.box.x0 >= col.x0 - kFillSlack && head.box.x1 <= col.x1 + kFillSlack &&
                    box.y0 >= head.box.y1 - kFillSlack && box.y0 - head.box.y1 <= reach) {
                    if (b > h + 1) {
                        flow[h].column = f.column;
                        // A head read against the page's whole text (its
                        // run had nothing beside it, standing above the
                        // column beside) is set in its column: else it
                        // reads as a line across the page before the
                        // columns it heads, and ends their run.
                        paragraph& lifted = page.paragraphs[size_t(flow[h].index)];
                        if (lifted.column.x0 < col.x0 - kFillSlack ||
                            lifted.column.x1 > col.x1 + kFillSlack) {
                            std::vector<paragraph> in_col = build_paragraphs(lifted.lines, col);
                            if (in_col.size() == 1) {
                                in_col[0].space_before = lifted.space_before;
                                in_col[0].in_column = true;
                                lifted = std::move(in_col[0]);
                            }
                        }
                        std::rotate(flow.begin() + long(h), flow.begin() + long(h) + 1,
                                    flow.begin() + long(b));
                    }
                    break;
                }
            }
            // Only what stands wholly left of the heading lies between.
            if (box.x1 > head.box.x0 - kFillSlack) break;
        }
    }
}

float column_left(const page_columns& zone, float x) {
    float left = zone.lefts.empty() ? x : zone.lefts.front();
    for (float l : zone.lefts)
        if (l <= x) left = l;
    return left;
}

float column_notes_foot(const page_model& page, const page_columns& zone, int column, float foot) {
    if (column < 0 || size_t(column) >= zone.lefts.size() || zone.rights.size() != zone.lefts.size())
        return foot;
    const float left = zone.lefts[size_t(column)], right = zone.rights[size_t(column)];
    float out = foot;
    for (const note& n : page.notes) {
        if (n.endnote) continue;
        for (const paragraph& p : n.text)
            if (!p.box.empty() && p.box.cx() >= left && p.box.cx() <= right &&
                p.box.y0 >= foot - kFillSlack && p.box.y0 <= out + kNoteReach)
                out = std::max(out, p.box.y1);
    }
    return out;
}

const page_columns* zone_holding(const std::vector<page_columns>& zones, size_t k) {
    for (const page_columns& z : zones)
        if (z.holds(k)) return &z;
    return nullptr;
}

void float_raised_pictures(page_model& page) {
    for (const page_columns& zone : column_zones(page)) {
        // The foot of what stands over the zone in the flow.
        float over = -1e9f;
        for (size_t k = 0; k < zone.first && k < page.flow.size(); k++) {
            const flow_item& f = page.flow[k];
            if (f.kind == flow_kind::drawing ||
                (f.kind == flow_kind::picture && page.pictures[size_t(f.index)].behind))
                continue;
            over = std::max(over, flow_item_box(page, f).y1);
        }
        for (size_t k = zone.first; k < zone.last && k < page.flow.size(); k++) {
            const flow_item& f = page.flow[k];
            if (f.kind != flow_kind::picture) continue;
            picture& pic = page.pictures[size_t(f.index)];
            if (pic.rotation == 0 && pic.box.y0 < over - kBelowTolerance) pic.behind = true;
        }
    }
}

}  // namespace reader
