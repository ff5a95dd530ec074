// Line numbers down a page's margin: a pleading's numbered lines, a draft
// numbered for reference. They stand beside the text, not in it.
#include <algorithm>
#include <cmath>

#include "reader/layout.h"

namespace reader {

namespace {

constexpr size_t kLeastNumbers = 5;    // numbers in a run, at least
constexpr int kFewStep = 5;            // what fewer numbers count by, each a multiple of it
constexpr size_t kMostDigits = 3;      // digits of one number, at most
constexpr int kMostStep = 10;          // a run counts every line, or every few at most
constexpr float kSameEdge = 2.0f;      // points the numbers' right edges may stray
constexpr float kStripClearEm = 0.5f;  // em of white between the numbers and any other line
constexpr float kSameRow = 0.5f;       // share of the lower height two boxes overlap on one row

// The number a line holds alone, or -1.
int number_of(const text_line& l) {
    if (!l.horizontal) return -1;
    int value = 0;
    size_t digits = 0;
    for (const glyph& g : l.glyphs) {
        if (g.c == U' ') continue;
        if (g.c < U'0' || g.c > U'9' || g.shift != 0 || ++digits > kMostDigits) return -1;
        value = value * 10 + int(g.c - U'0');
    }
    return digits ? value : -1;
}

bool same_row(const rect& a, const rect& b) {
    const float overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return overlap > kSameRow * std::max(0.1f, std::min(a.height(), b.height()));
}

// Whether the run of numbers (indices into `lines`, top to bottom) stands
// in a margin strip of its own and numbers lines rather than items. The
// other numbers on its edge (`edge`, a run broken where a table took some)
// are no other text.
bool numbers_lines(const std::vector<text_line>& lines, const std::vector<size_t>& run,
                   const std::vector<size_t>& edge, int step) {
    rect strip = lines[run.front()].box;
    float size = 0;
    for (size_t i : run) {
        strip.add(lines[i].box);
        size = std::max(size, lines[i].size());
    }
    const float clear = kStripClearEm * std::max(1.0f, size);
    std::vector<char> in_run(lines.size(), 0), on_edge(lines.size(), 0);
    for (size_t i : run) in_run[i] = 1;
    for (size_t i : edge) on_edge[i] = 1;
    // Nothing else on the page reaches into the strip: a list's numbers
    // stand under the text's own edge, line numbers out in the margin.
    // Numbers counting every few lines may have a line right across their
    // strip over or under them: a running head or a title over both columns
    // whose gutter they stand in.
    for (size_t i = 0; i < lines.size(); i++) {
        const rect& b = lines[i].box;
        if (on_edge[i] || b.x0 >= strip.x1 + clear || b.x1 <= strip.x0 - clear) continue;
        const bool across = b.x0 < strip.x0 - clear && b.x1 > strip.x1 + clear;
        if (step > 1 && across && (b.y1 <= strip.y0 || b.y0 >= strip.y1)) continue;
        return false;
    }
    // Numbers counting every few lines count lines; a number with its row
    // left blank numbers a line, not an item; so does a run where every
    // row of text beside it has its number.
    if (step > 1) return true;
    bool blank = false;
    for (size_t i : run) {
        bool beside = false;
        for (size_t j = 0; j < lines.size() && !beside; j++)
            beside = !in_run[j] && same_row(lines[i].box, lines[j].box);
        blank = blank || !beside;
    }
    if (blank) return true;
    for (size_t j = 0; j < lines.size(); j++) {
        const rect& b = lines[j].box;
        if (in_run[j] || b.cy() < strip.y0 || b.cy() > strip.y1) continue;
        bool numbered = false;
        for (size_t i : run) numbered = numbered || same_row(lines[i].box, b);
        if (!numbered) return false;
    }
    return true;
}

// Whether numbers too few to show their count (the last lines of a page
// numbered every fifth, a short last page's one number) number lines:
// multiples of five counting by five, each beside a line of its row, out
// in the margin past all the page's other text on that side, amid it.
bool few_number_lines(const std::vector<text_line>& lines, const std::vector<size_t>& run) {
    std::vector<char> in_run(lines.size(), 0);
    rect strip = lines[run.front()].box;
    float size = 0;
    for (size_t k = 0; k < run.size(); k++) {
        const int n = number_of(lines[run[k]]);
        if (n <= 0 || n % kFewStep != 0 || (k && n - number_of(lines[run[k - 1]]) != kFewStep)) return false;
        in_run[run[k]] = 1;
        strip.add(lines[run[k]].box);
        size = std::max(size, lines[run[k]].size());
    }
    const float clear = kStripClearEm * std::max(1.0f, size);
    // Text runs on over and under them: a folio out in the margin beside
    // its running head is the page's first line.
    bool left = true, right = true, over = false, under = false;
    for (size_t j = 0; j < lines.size(); j++) {
        if (in_run[j] || lines[j].glyphs.empty()) continue;
        left = left && lines[j].box.x0 >= strip.x1 + clear;
        right = right && lines[j].box.x1 <= strip.x0 - clear;
        over = over || lines[j].box.cy() < strip.y0;
        under = under || lines[j].box.cy() > strip.y1;
    }
    if ((!left && !right) || !over || !under) return false;
    for (size_t i : run) {
        bool beside = false;
        for (size_t j = 0; j < lines.size() && !beside; j++)
            beside = !in_run[j] && same_row(lines[i].box, lines[j].box);
        if (!beside) return false;
    }
    return true;
}

}  // namespace

std::vector<text_line> take_line_numbers(std::vector<text_line>& lines) {
    std::vector<size_t> cands;
    for (size_t i = 0; i < lines.size(); i++)
        if (number_of(lines[i]) >= 0) cands.push_back(i);
    if (cands.empty()) return {};
    std::vector<char> taken(lines.size(), 0);
    bool any = false;
    // Numbers set flush right on one edge (a margin's), or centred on one
    // axis (a gutter's between two columns), top to bottom.
    for (const bool centred : {false, true}) {
        auto key = [&](size_t i) { return centred ? lines[i].box.cx() : lines[i].box.x1; };
        std::vector<size_t> free;
        for (size_t i : cands)
            if (!taken[i]) free.push_back(i);
        std::sort(free.begin(), free.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
        for (size_t from = 0; from < free.size();) {
            size_t to = from + 1;
            while (to < free.size() && key(free[to]) - key(free[to - 1]) <= kSameEdge) to++;
            std::vector<size_t> edge(free.begin() + long(from), free.begin() + long(to));
            from = to;
            std::sort(edge.begin(), edge.end(),
                      [&](size_t a, size_t b) { return lines[a].baseline < lines[b].baseline; });
            if (edge.size() < kLeastNumbers) {
                if (!centred && few_number_lines(lines, edge)) {
                    for (size_t i : edge) taken[i] = 1;
                    any = true;
                }
                continue;
            }
            // Runs counting up by one step, each number on a lower row.
            for (size_t s = 0; s < edge.size();) {
                std::vector<size_t> run{edge[s]};
                int step = 0;
                size_t e = s + 1;
                for (; e < edge.size(); e++) {
                    const text_line& prev = lines[run.back()];
                    const int d = number_of(lines[edge[e]]) - number_of(prev);
                    if (d <= 0 || d > kMostStep || (step && d != step) ||
                        same_row(prev.box, lines[edge[e]].box))
                        break;
                    step = d;
                    run.push_back(edge[e]);
                }
                s = e;
                if (run.size() < kLeastNumbers || !numbers_lines(lines, run, edge, step)) continue;
                for (size_t i : run) taken[i] = 1;
                any = true;
            }
        }
    }
    if (!any) return {};
    std::vector<text_line> numbers, rest;
    for (size_t i = 0; i < lines.size(); i++) (taken[i] ? numbers : rest).push_back(std::move(lines[i]));
    lines = std::move(rest);
    std::sort(numbers.begin(), numbers.end(),
              [](const text_line& a, const text_line& b) { return a.baseline < b.baseline; });
    return numbers;
}

void add_line_numbers(page_model& page, std::vector<text_line> numbers) {
    if (numbers.empty()) return;
    rect strip = numbers.front().box;
    for (const text_line& l : numbers) strip.add(l.box);
    std::vector<paragraph> paras = build_paragraphs(numbers, strip);
    const int column = page.flow.empty() ? 0 : page.flow.front().column;
    std::vector<flow_item> head;
    for (paragraph& p : paras) {
        // Flush right, as they stand, one to a line.
        p.line_numbers = true;
        p.alignment = align::right;
        p.left_indent = p.right_indent = p.first_indent = 0;
        // A pitch wider than the face's own line sets each line low in
        // its room: the box starts higher by the difference, so that the
        // numbers stay level with their rows.
        const float size = std::max(1.0f, p.lines.front().size());
        p.box.y0 -= std::max(0.0f, p.line_spacing - kSingleLinePitch * size);
        head.push_back({flow_kind::paragraph, int(page.paragraphs.size()), column});
        page.paragraphs.push_back(std::move(p));
    }
    page.flow.insert(page.flow.begin(), head.begin(), head.end());
}

}  // namespace reader
