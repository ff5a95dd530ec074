// Text turned a quarter or half turn on the page (a page read through a
// /Rotate that turns its text on its side or upside down, a table's
// caption set up the page): its lines come out of the reading as
// paragraphs of one line each, in the order they stand across the page;
// here they are joined into the paragraphs they wrap in.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "reader/layout.h"

namespace reader {

namespace {

// Lines within this many degrees of a quarter or half turn are turned by
// it (as the feed turns their boxes).
constexpr int kTurnSlack = 10;
// A line that wraps on into the next is at least this many of its sizes
// long: shorter ones are labels, which stand alone.
constexpr float kWrappedEm = 10;
// The next line of a paragraph follows its line at most this many of its
// sizes on, baseline to baseline (single spacing is about 1.15; a
// paragraph's gap adds half a line or more).
constexpr float kMostPitchEm = 1.35f;
// ... and at least this many (less is a line over it, not under).
constexpr float kLeastPitchEm = 0.8f;
// Text set wider apart than single spacing (one and a half lines) wraps
// at the pitch most of its lines follow one another at, up to this many
// sizes, with a little to spare.
constexpr float kWidestPitchEm = 2.2f;
constexpr float kPitchSpare = 1.05f;
// ... where at least this many lines follow one another at it.
constexpr int kPitchCount = 3;
// Sizes of two lines of one paragraph differ by at most this share.
constexpr float kSizeChange = 0.1f;
// Two lines of one paragraph start within this many sizes of each other
// along their lines (a first line may be set in further).
constexpr float kStartEm = 3;
// ... or, centred (an invitation's or a card's message), their middles
// stand within this many sizes of each other.
constexpr float kMiddleEm = 1;
// A word space, in sizes, at its narrowest.
constexpr float kWordSpaceEm = 0.25f;
// A wider pitch seen between this many long lines that could wrap on is
// the text's own, though fewer follow one another at it (a centred
// message of three lines).
constexpr int kLongPitchCount = 2;

// The turn of a line set across, down, upside down or up: 0, 90, 180 or
// 270; -1 for a slant of its own.
int turn(const text_line& l) {
    if (l.horizontal) return 0;
    for (int t : {90, 180, 270})
        if (std::abs(int(l.rotation) - t) <= kTurnSlack) return t;
    return -1;
}

// `r` in the turned text's own frame, where its lines run left to right
// and follow one another downwards.
rect upright(const rect& r, int t) {
    switch (t) {
        case 90:  // reading down, lines following leftwards
            return {r.y0, -r.x1, r.y1, -r.x0};
        case 180:  // reading leftwards, lines following upwards
            return {-r.x1, -r.y1, -r.x0, -r.y0};
        default:  // reading up, lines following rightwards
            return {-r.y1, r.x0, -r.y0, r.x1};
    }
}

// A paragraph of one turned line, and that line in the upright frame.
struct turned_piece {
    int para;
    rect frame;
    float size;
    float first_word;  // how long its first word is along the line
};

// How far along a turned line its first word reaches from its start.
float first_word_length(const text_line& l, int t) {
    rect word;
    for (const glyph& g : l.glyphs) {
        if (g.c == U' ' || g.c == U'\t') {
            if (!word.empty()) break;
            continue;
        }
        word.add(upright(g.box, t));
    }
    return word.width();
}

// The line under `pieces[i]` in its column (sorted in reading order), or
// none.
size_t under(const std::vector<turned_piece>& pieces, size_t i) {
    for (size_t k = i + 1; k < pieces.size(); k++) {
        if (pieces[k].frame.y1 - pieces[i].frame.y1 < kLeastPitchEm * pieces[i].size) continue;
        if (pieces[k].frame.x0 < pieces[i].frame.x1 && pieces[k].frame.x1 > pieces[i].frame.x0) return k;
    }
    return pieces.size();
}

// The pitch (points) most lines of the turned text follow the line over
// them at, where that is wider than single spacing; 0 where none is.
float usual_pitch(const std::vector<turned_piece>& pieces) {
    std::map<long, int> counts, long_counts;  // by half points
    for (size_t i = 0; i < pieces.size(); i++) {
        const size_t k = under(pieces, i);
        if (k >= pieces.size()) continue;
        const float size = std::max(pieces[i].size, pieces[k].size);
        const float pitch = pieces[k].frame.y1 - pieces[i].frame.y1;
        if (std::fabs(pieces[i].size - pieces[k].size) <= kSizeChange * size && pitch > kMostPitchEm * size &&
            pitch <= kWidestPitchEm * size) {
            counts[std::lround(2 * pitch)]++;
            if (pieces[i].frame.width() >= kWrappedEm * pieces[i].size) long_counts[std::lround(2 * pitch)]++;
        }
    }
    auto commonest = [](const std::map<long, int>& c) {
        std::pair<long, int> best{0, 0};
        for (const auto& [half_points, n] : c)
            if (n > best.second) best = {half_points, n};
        return best;
    };
    const auto [best, most] = commonest(counts);
    if (most >= kPitchCount) return float(best) / 2;
    const auto [best_long, most_long] = commonest(long_counts);
    return most_long >= kLongPitchCount ? float(best_long) / 2 : 0;
}

// Whether `next` goes on the paragraph whose last line is `prev`, where
// the turned text's lines follow one another `usual` apart (0: single
// spacing) and the widest line of their column is `measure` long.
bool goes_on(const turned_piece& prev, const turned_piece& next, bool prev_first, float usual,
             float measure) {
    const float size = std::max(prev.size, next.size);
    if (size <= 0 || std::fabs(prev.size - next.size) > kSizeChange * size) return false;
    if (prev.frame.width() < kWrappedEm * size) return false;
    const float pitch = next.frame.y1 - prev.frame.y1;
    const float most = std::max(kMostPitchEm * size, std::min(kPitchSpare * usual, kWidestPitchEm * size));
    if (pitch < kLeastPitchEm * size || pitch > most) return false;
    // A wrapped line starts where the line over it does, or further out
    // under a first line set in; never past that line's end.
    const float in = next.frame.x0 - prev.frame.x0;
    if (std::fabs(in) <= kStartEm * size || (prev_first && in < 0)) return next.frame.x0 < prev.frame.x1;
    // Centred lines wrap where the next line's first word would not have
    // fitted on the line over it within the column's widest line; lines
    // broken short of that are the page's own (an address's lines).
    if (std::fabs(next.frame.cx() - prev.frame.cx()) > kMiddleEm * size) return false;
    return prev.frame.width() + kWordSpaceEm * size + next.first_word > measure;
}

// The longest line of the column `pieces[i]` stands in: of the lines that
// share some of its reach along the lines.
float measure(const std::vector<turned_piece>& pieces, size_t i) {
    const float x0 = pieces[i].frame.x0, x1 = pieces[i].frame.x1;
    float widest = pieces[i].frame.width();
    for (size_t k = 0; k < pieces.size(); k++)
        if (pieces[k].frame.x0 < x1 && pieces[k].frame.x1 > x0)
            widest = std::max(widest, pieces[k].frame.width());
    return widest;
}

// The joined paragraphs (those `gone_to` names another for) leave the
// page and its flow; the others keep their places in it at their new
// indices.
void drop_joined(page_model& page, const std::vector<int>& gone_to) {
    std::vector<int> new_index(page.paragraphs.size(), -1);
    std::vector<paragraph> kept;
    for (size_t i = 0; i < page.paragraphs.size(); i++)
        if (gone_to[i] < 0) {
            new_index[i] = int(kept.size());
            kept.push_back(std::move(page.paragraphs[i]));
        }
    std::vector<flow_item> flow;
    for (flow_item f : page.flow) {
        if (f.kind == flow_kind::paragraph) {
            if (f.index >= 0 && size_t(f.index) < gone_to.size() && gone_to[size_t(f.index)] >= 0) continue;
            if (f.index >= 0 && size_t(f.index) < new_index.size()) f.index = new_index[size_t(f.index)];
        }
        flow.push_back(f);
    }
    for (note& n : page.notes)
        if (n.table < 0 && n.paragraph >= 0 && size_t(n.paragraph) < new_index.size())
            n.paragraph = new_index[size_t(n.paragraph)];
    page.paragraphs = std::move(kept);
    page.flow = std::move(flow);
}

// A page whose text is all turned one way (read through a /Rotate that
// sets it on its side or upside down) in one column: its paragraphs in
// the order the turned text reads, in the places the flow gave them (which
// followed the page across, against the reading for text turned down or
// upside down).
void read_turned_page_in_order(page_model& page) {
    std::vector<size_t> slots;
    int t = -1;
    for (size_t k = 0; k < page.flow.size(); k++) {
        const flow_item& f = page.flow[k];
        if (f.kind != flow_kind::paragraph) continue;
        if (f.index < 0 || size_t(f.index) >= page.paragraphs.size()) return;
        const paragraph& p = page.paragraphs[size_t(f.index)];
        for (const text_line& l : p.lines) {
            const int here = turn(l);
            if (here <= 0 || (t >= 0 && here != t)) return;
            t = here;
        }
        slots.push_back(k);
    }
    if (slots.size() < 2 || t <= 0) return;
    std::vector<std::pair<rect, int>> order;
    float start = -1e9f, end = 1e9f;  // what every paragraph's reach along its lines shares
    for (size_t k : slots) {
        const int i = page.flow[k].index;
        const rect r = upright(page.paragraphs[size_t(i)].box, t);
        start = std::max(start, r.x0);
        end = std::min(end, r.x1);
        order.push_back({r, i});
    }
    if (start >= end) return;  // columns side by side: their order is the page's
    std::stable_sort(
        order.begin(), order.end(),
        [](const std::pair<rect, int>& a, const std::pair<rect, int>& b) { return a.first.y0 < b.first.y0; });
    for (size_t k = 0; k < slots.size(); k++) page.flow[slots[k]].index = order[k].second;
}

}  // namespace

void join_turned_lines(page_model& page) {
    std::vector<int> gone_to(page.paragraphs.size(), -1);  // the paragraph a joined one went into
    // A note's mark counts its place in its paragraph's text: that one
    // stays as it is.
    std::vector<char> noted(page.paragraphs.size(), 0);
    for (const note& n : page.notes)
        if (n.table < 0 && n.paragraph >= 0 && size_t(n.paragraph) < noted.size())
            noted[size_t(n.paragraph)] = 1;
    bool joined = false;
    for (int t : {90, 180, 270}) {
        std::vector<turned_piece> pieces;
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
                continue;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            if (p.lines.size() != 1 || turn(p.lines[0]) != t || p.lines[0].glyphs.empty() ||
                noted[size_t(f.index)])
                continue;
            pieces.push_back(
                {f.index, upright(p.lines[0].box, t), p.lines[0].size(), first_word_length(p.lines[0], t)});
        }
        if (pieces.size() < 2) continue;
        // In reading order: down the turned frame, then along it.
        std::stable_sort(pieces.begin(), pieces.end(), [](const turned_piece& a, const turned_piece& b) {
            return a.frame.y1 != b.frame.y1 ? a.frame.y1 < b.frame.y1 : a.frame.x0 < b.frame.x0;
        });
        const float usual = usual_pitch(pieces);
        std::vector<char> used(pieces.size(), 0);
        for (size_t i = 0; i < pieces.size(); i++) {
            if (used[i]) continue;
            paragraph& head = page.paragraphs[size_t(pieces[i].para)];
            size_t last = i;
            for (size_t k = i + 1; k < pieces.size(); k++) {
                if (used[k]) continue;
                // The nearest line under the last one decides: one that
                // does not go on ends the paragraph.
                if (pieces[k].frame.y1 - pieces[last].frame.y1 < kLeastPitchEm * pieces[last].size) continue;
                if (pieces[k].frame.x0 >= pieces[last].frame.x1 ||
                    pieces[k].frame.x1 <= pieces[last].frame.x0)
                    continue;  // another column's line
                if (!goes_on(pieces[last], pieces[k], last == i, usual, measure(pieces, last))) break;
                paragraph& next = page.paragraphs[size_t(pieces[k].para)];
                head.lines.push_back(std::move(next.lines[0]));
                head.box.add(head.lines.back().box);
                next.lines.clear();
                gone_to[size_t(pieces[k].para)] = pieces[i].para;
                used[k] = 1;
                last = k;
                joined = true;
            }
            if (last != i) {
                head.column = head.box;
                head.line_spacing =
                    (pieces[last].frame.y1 - pieces[i].frame.y1) / float(head.lines.size() - 1);
            }
        }
    }
    if (joined) drop_joined(page, gone_to);
    read_turned_page_in_order(page);
}

}  // namespace reader
