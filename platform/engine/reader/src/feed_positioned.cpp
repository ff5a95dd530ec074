// The positioned document: text blocks as text boxes at their places.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/picture_container.h"
#include "reader/layout.h"
#include "reader/layout_lists.h"
#include "reader/positioned.h"

namespace reader {

namespace {

// An office program sets the text in its own faces, often a little wider
// than the source's: a box this much wider (and taller) keeps its lines as
// the page broke them.
constexpr float kWiden = 0.08f, kWidenMin = 4;
constexpr float kHeighten = 0.1f, kHeightenMin = 2;
// A word space at its narrowest, in ems, and the points a wrapped box's
// room stays under the width that would have taken up the next word.
constexpr float kWordSpace = 0.25f, kWrapSlack = 0.5f;

constexpr uint32_t kTextBoxRecord = 0x1015;
constexpr uint32_t kSizeRecord = 0x1016;
constexpr size_t kTransformSize = 28;

short whole(float v) {
    if (!std::isfinite(v)) return 0;
    return short(std::lround(std::max(-32000.0f, std::min(32000.0f, v))));
}

// Lines within this many degrees of a quarter or half turn are turned by
// it.
constexpr int kTurnSlack = 10;

int line_turn(const text_line& l) {
    if (l.horizontal) return 0;
    for (int t : {90, 180, 270})
        if (std::abs(int(l.rotation) - t) <= kTurnSlack) return t;
    return 0;
}

// Turned lines centred on one another: their middles along the lines
// within this many of their sizes, their starts further apart.
constexpr float kCentredEm = 1;

// Whether the lines of `p`, turned by `turn`, are centred on one another
// (a card's message upside down): no two start alike, as wrapped lines
// set flush do, but their middles stand level.
bool centred_turned(const paragraph& p, int turn) {
    if (p.lines.size() < 2) return false;
    auto middle = [turn](const rect& r) { return turn == 180 ? r.cx() : r.cy(); };
    auto start = [turn](const rect& r) { return turn == 180 ? r.x1 : turn == 90 ? r.y0 : r.y1; };
    const text_line& first = p.lines.front();
    const float size = std::max(1.0f, first.size());
    bool apart = false;
    for (const text_line& l : p.lines) {
        if (std::fabs(middle(l.box) - middle(first.box)) > kCentredEm * size) return false;
        apart = apart || std::fabs(start(l.box) - start(first.box)) > kCentredEm * size;
    }
    return apart;
}

// The paragraph as a box of its own holds it: indents and tab stops from the
// box's left edge, nothing above its first line. Turned lines follow one
// another as the box sets them (the first at the head of the turned box),
// flush with its start or centred in it as they are on one another; the
// page's indents across are no measure of theirs.
paragraph boxed(const paragraph& p, const rect& box) {
    paragraph q = p;
    float first_edge = p.column.x0 + p.left_indent;
    if (p.column.empty() && p.column.x0 == 0) first_edge = p.box.x0;
    q.left_indent = std::max(0.0f, first_edge - box.x0);
    q.right_indent = 0;
    q.space_before = 0;
    q.column = box;
    q.in_column = false;
    if (const int turn = turn_of(p)) {
        q.left_indent = 0;
        q.first_indent = 0;
        q.alignment = centred_turned(p, turn) ? align::centre : align::left;
        // Down the page the first line stands rightmost, up the page
        // leftmost, upside down lowest.
        std::stable_sort(q.lines.begin(), q.lines.end(), [turn](const text_line& a, const text_line& b) {
            return turn == 90    ? a.box.cx() > b.box.cx()
                   : turn == 270 ? a.box.cx() < b.box.cx()
                                 : a.box.cy() > b.box.cy();
        });
    }
    return q;
}

// Whether a paragraph's text ends a sentence (or has no text).
bool closed(const paragraph& p) {
    for (auto l = p.lines.rbegin(); l != p.lines.rend(); ++l)
        for (auto g = l->glyphs.rbegin(); g != l->glyphs.rend(); ++g) {
            if (g->c == U' ' || g->c == U'\t') continue;
            return std::u32string_view(U".!?:;\u3002\uFF01\uFF1F").find(g->c) != std::u32string_view::npos;
        }
    return true;
}

// A note's text with its mark back at its head, as the page sets it.
paragraph marked(const paragraph& p, const std::vector<glyph>& mark) {
    if (mark.empty() || p.lines.empty()) return p;
    paragraph q = p;
    std::vector<glyph>& first = q.lines.front().glyphs;
    std::vector<glyph> head = mark;
    if (!first.empty() && first.front().c != U' ' && head.back().box.x1 < first.front().box.x0) {
        glyph space = first.front();
        space.c = U' ';
        space.shift = 0;
        space.box.x0 = head.back().box.x1;
        space.box.x1 = first.front().box.x0;
        head.push_back(space);
    }
    first.insert(first.begin(), head.begin(), head.end());
    for (const glyph& g : mark) {
        q.lines.front().box.add(g.box);
        q.box.add(g.box);
    }
    return q;
}

// Lengthens `r` by `longer` where its lines end and deepens it by `deeper`
// below its last line, for lines turned by `turn`.
void grow(rect& r, int turn, float longer, float deeper) {
    switch (turn) {
        case 90:  // reading down, lines following leftwards
            r.y1 += longer;
            r.x0 -= deeper;
            break;
        case 180:  // reading leftwards, lines following upwards
            r.x0 -= longer;
            r.y0 -= deeper;
            break;
        case 270:  // reading up, lines following rightwards
            r.y0 -= longer;
            r.x1 += deeper;
            break;
        default:
            r.x1 += longer;
            r.y1 += deeper;
    }
}

// The direction of a paragraph whose lines all run down (or all up) the
// page; 0 for any other.
int64_t direction_of(const paragraph& p) {
    const int turn = turn_of(p);
    return turn == 90 ? 1 : turn == 270 ? 2 : 0;
}

// A box round `r` a little larger than its text: longer along its lines
// and deeper on the side its lines follow one another, as `turn` sets them.
rect grown(const rect& r, bool lines_kept = false, int turn = 0) {
    rect g = r;
    const bool across = turn == 0 || turn == 180;
    const float length = across ? r.width() : r.height(), depth = across ? r.height() : r.width();
    // A wider face would wrap the lines again; where the lines end as the
    // page ended them, the source's width keeps centred, right-aligned and
    // justified lines where they stood.
    const float longer = lines_kept ? 0.0f : std::max(kWidenMin, length * kWiden);
    const float deeper = std::max(kHeightenMin, depth * kHeighten);
    grow(g, turn, longer, deeper);
    return g;
}

// What counts as set apart: at most this many lines, no wider and no
// taller than these shares of what it stands in (a band behind a line of
// text is no figure), inside it but for this slack (points), in
// something no larger than this share of the page.
constexpr size_t kApartLines = 3;
constexpr float kApartWidth = 0.7f, kApartHeight = 0.5f;
constexpr float kApartSlack = 2;
constexpr float kApartHolder = 0.5f;
// A badge (a logo's name on its box): the only text on its box, one line,
// however wide, centred in a box this many times its height, to this
// share of the box each way.
constexpr float kBadgeDepth = 2.5f, kBadgeCentred = 0.1f;
// A title or caption: as short as a label, but wider, standing in this
// share of the figure's height at its top or foot.
constexpr float kTitleBand = 0.2f;
// Running text beside a figure: this many lines, each sharing this share
// of its height with the figure's rows and none of its width.
constexpr size_t kBesideLines = 3;
constexpr float kBesideShare = 0.5f;
// A caption under a floated picture: at most this many lines, its top
// within this many of its line heights under the picture's foot.
constexpr size_t kCaptionLines = 6;
constexpr float kCaptionReach = 1.5f;
// Text a holder frames: this many paragraphs over it of several lines,
// each wider than a label (a leaflet's panel: its text around a photo).
constexpr size_t kFramedProse = 2;
// A chart: this many labels at least on it (a panel has a heading or two).
constexpr size_t kChartLabels = 6;
// A chart's axis labels stand outside its frame, under it or beside it:
// within this many of their line heights of its edge, at least this many
// along a side (a heading under a box is no axis).
constexpr float kAxisLabelReach = 1.0f;
constexpr size_t kAxisLabels = 3;
// A chart's marks (a plan's north arrow, its scale bar): drawings smaller
// than this share of it each way, within this share of its shorter side.
constexpr float kMarkShare = 0.25f, kMarkReach = 0.15f;
// A listing: this many rows at least, of this many glyphs.
constexpr size_t kListingRows = 4, kListingGlyphs = 24;
// Lines of a panel on a plain box: this many rows at least, each under the
// one over it with no more white between than this many of its sizes.
constexpr size_t kPanelRows = 3;
constexpr float kPanelGap = 2.0f;
// A line's own ground or frame on such a box (a button): no taller than
// this many times the line.
constexpr float kLineFrame = 3;
// The room a box set apart gets below its text, in lines of its size.
constexpr float kApartRoom = 0.5f;
// A turned line set apart gets this share of its length more room where it
// ends: a wider face (or a substitute's) must not break it in two, and
// the room past its end shows nothing.
constexpr float kTurnedRoom = 1.0f;

bool within(const rect& inner, const rect& outer, float slack) {
    return inner.x0 >= outer.x0 - slack && inner.y0 >= outer.y0 - slack && inner.x1 <= outer.x1 + slack &&
           inner.y1 <= outer.y1 + slack;
}

// A word the page cut between two blocks (a table's rule drawn through
// it, a column split inside it) shows its two halves touching on one
// baseline: no more apart than this share of the type, sizes alike.
constexpr float kTouching = 0.1f, kOverlapping = 0.3f, kSameBaseline = 0.2f, kAlikeSize = 0.8f;

// A letter or digit of any script: what a word is made of.
bool in_word(char32_t c) {
    if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (c == 0xA0 || c == 0xAD || c == 0xD7 || c == 0xF7) return false;
    if (c >= 0xA1 && c <= 0xBF) return false;      // Latin-1 signs
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows
    if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
    if (c >= 0xFE30 && c <= 0xFE6F) return false;  // compatibility forms
    return !(c >= 0xFF00 && c <= 0xFF20);          // full-width signs
}

struct line_ref {
    size_t box, paragraph, line;
};

// Whether `tail` goes on with the word that ends `head`.
bool goes_on(const text_line& head, const text_line& tail) {
    if (head.glyphs.empty() || tail.glyphs.empty() || head.rotation != 0 || tail.rotation != 0 ||
        !head.horizontal || !tail.horizontal)
        return false;
    const glyph& a = head.glyphs.back();
    const glyph& b = tail.glyphs.front();
    if (!in_word(a.c) || !in_word(b.c) || a.size <= 0 || b.size <= 0 || a.shift != b.shift) return false;
    const float size = std::max(a.size, b.size);
    if (std::min(a.size, b.size) < kAlikeSize * size) return false;
    if (std::fabs(head.baseline - tail.baseline) > kSameBaseline * size) return false;
    const float gap = b.box.x0 - a.box.x1;
    return b.box.x0 > a.box.x0 && gap <= kTouching * size && gap >= -kOverlapping * size;
}

// Puts the halves of a word cut between boxes back together in the box of
// its head: the tail's characters up to its first blank move there, and blanks hold their place in
// the tail's line, so what follows them in that box stays where it stood.
// A chained box keeps its text: its chain may move it elsewhere.
void mend_cut_words(std::vector<text_box_plan>& boxes, bool lines_kept) {
    std::vector<line_ref> lines;
    for (size_t b = 0; b < boxes.size(); b++)
        for (size_t p = 0; p < boxes[b].paragraphs.size(); p++)
            for (size_t l = 0; l < boxes[b].paragraphs[p].lines.size(); l++)
                if (!boxes[b].paragraphs[p].lines[l].glyphs.empty()) lines.push_back({b, p, l});
    auto at = [&](const line_ref& r) -> text_line& {
        return boxes[r.box].paragraphs[r.paragraph].lines[r.line];
    };
    std::sort(lines.begin(), lines.end(),
              [&](const line_ref& x, const line_ref& y) { return at(x).baseline < at(y).baseline; });
    for (size_t i = 0; i < lines.size(); i++) {
        // A word may run on through several boxes.
        for (bool moved = true; moved;) {
            moved = false;
            text_line& head = at(lines[i]);
            if (head.glyphs.empty()) break;
            const float reach = kSameBaseline * std::max(1.0f, head.glyphs.back().size);
            size_t j =
                size_t(std::lower_bound(lines.begin(), lines.end(), head.baseline - reach,
                                        [&](const line_ref& r, float v) { return at(r).baseline < v; }) -
                       lines.begin());
            for (; j < lines.size() && at(lines[j]).baseline <= head.baseline + reach; j++) {
                if (j == i || boxes[lines[j].box].link != 0 || lines[j].box == lines[i].box) continue;
                text_line& tail = at(lines[j]);
                if (!goes_on(head, tail)) continue;
                const float right_before = boxes[lines[i].box].box.x1 - head.box.x1;
                // The word with what clings to it (a comma, a bracket).
                for (glyph& g : tail.glyphs) {
                    if (g.c == U' ' || g.c == U'\t' || g.c == 0xA0) break;
                    head.glyphs.push_back(g);
                    head.box.add(g.box);
                    g.c = U' ';
                }
                paragraph& p = boxes[lines[i].box].paragraphs[lines[i].paragraph];
                p.box.add(head.box);
                rect& box = boxes[lines[i].box].box;
                box.x1 = std::max(box.x1, head.box.x1 + std::max(0.0f, lines_kept ? 0.0f : right_before));
                moved = true;
                break;
            }
        }
    }
}

// A block of a slide's text (a placeholder's items, one under another in
// one column at their regular spacing) is one box of several paragraphs:
// no more white between two of them than this share of their larger type,
// no type above larger than this many times the type under it (a title
// over its items stands apart), and each starting no further left of the
// block's first than this share of its type, and left of its middle. An
// item runs to a few lines at most: longer text set flush both sides is a
// page's running text, whose paragraphs keep boxes of their own.
constexpr float kStackGap = 0.6f, kStackSizes = 1.25f, kStackEdge = 0.5f;
constexpr size_t kStackLines = 3;

// Whether `p` goes on the block of text that `first` opened and `above`
// ends, in a box with them.
bool stacks_under(const paragraph& first, const paragraph& above, const paragraph& p) {
    if (p.lines.empty() || above.lines.empty()) return false;
    const auto flush_left = [](const paragraph& q) {
        return q.alignment == align::left && q.lines.size() <= kStackLines && turn_of(q) == 0 &&
               slant_of(q) == 0;
    };
    if (!flush_left(p) || !flush_left(above)) return false;
    const float upper = above.lines.back().size(), lower = p.lines.front().size();
    const float size = std::max(1.0f, std::max(upper, lower));
    if (upper > kStackSizes * std::max(1.0f, lower)) return false;
    const float gap = p.box.y0 - above.box.y1;
    if (gap < -kSameBaseline * size || gap > kStackGap * size) return false;
    return p.box.x0 >= first.box.x0 - kStackEdge * size && p.box.x0 < first.box.cx();
}

// A box holding `stack`, one paragraph under another at their places. Its
// one-line paragraphs end in no line break the box could keep, so the box
// has the room a wider face needs, as a box of wrapping text has.
text_box_plan stacked_box(const std::vector<paragraph>& stack) {
    text_box_plan tb;
    rect all;
    for (const paragraph& p : stack) all.add(p.box);
    tb.box = grown(all);
    tb.stacked = true;
    for (const paragraph& p : stack) tb.paragraphs.push_back(boxed(p, all));
    return tb;
}

}  // namespace

std::vector<paragraph> split_at_columns(const paragraph& p) {
    std::vector<paragraph> parts;
    for (size_t i = 0; i < p.lines.size(); i++) {
        const text_line& l = p.lines[i];
        bool jump = i > 0 && (l.box.y1 <= p.lines[i - 1].box.y0 || l.box.x0 >= p.lines[i - 1].box.x1);
        if (parts.empty() || jump) {
            paragraph q = p;
            q.lines.clear();
            if (!parts.empty()) {
                // It goes on: no first-line indent, no space above.
                q.first_indent = 0;
                q.left_indent = 0;
                q.column = {};
            }
            q.box = l.box;
            parts.push_back(std::move(q));
        }
        parts.back().lines.push_back(l);
        parts.back().box.add(l.box);
    }
    return parts;
}

int turn_of(const paragraph& p) {
    int turn = -1;
    for (const text_line& l : p.lines) {
        const int here = line_turn(l);
        if (turn >= 0 && here != turn) return 0;
        turn = here;
    }
    return std::max(turn, 0);
}

int slant_of(const paragraph& p) {
    if (p.lines.size() != 1 || p.lines[0].horizontal || p.lines[0].glyphs.empty()) return 0;
    const int rotation = p.lines[0].rotation;
    for (int t : {0, 90, 180, 270, 360})
        if (std::abs(rotation - t) <= kTurnSlack) return 0;
    return rotation;
}

std::vector<int> turned_apart(const page_model& page) {
    // A slanted label stands by a figure: within this many of its sizes
    // of a drawing of the flow.
    constexpr float kSlantReach = 2;
    auto by_figure = [&](const paragraph& p) {
        const float reach = kSlantReach * std::max(1.0f, p.lines[0].size());
        for (const flow_item& f : page.flow)
            if (f.kind == flow_kind::drawing && f.index >= 0 && size_t(f.index) < page.drawings.size()) {
                const rect& d = page.drawings[size_t(f.index)].box;
                if (p.box.x1 > d.x0 - reach && p.box.x0 < d.x1 + reach && p.box.y1 > d.y0 - reach &&
                    p.box.y0 < d.y1 + reach)
                    return true;
            }
        return false;
    };
    // A slanted line across level lines of the flow (a watermark set
    // diagonally over the page's text) stands over them: set in among
    // them, level, it would part their paragraphs.
    auto over_text = [&](const paragraph& p) {
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
                continue;
            const paragraph& q = page.paragraphs[size_t(f.index)];
            if (&q == &p) continue;
            for (const text_line& l : q.lines)
                if (l.horizontal && l.rotation == 0 && !l.glyphs.empty() && l.box.x1 > p.box.x0 &&
                    l.box.x0 < p.box.x1 && l.box.y1 > p.box.y0 && l.box.y0 < p.box.y1)
                    return true;
        }
        return false;
    };
    std::vector<int> out;
    for (const flow_item& f : page.flow) {
        if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
            continue;
        const paragraph& p = page.paragraphs[size_t(f.index)];
        if (turn_of(p) != 0 || (slant_of(p) != 0 && (by_figure(p) || over_text(p)))) out.push_back(f.index);
    }
    return out;
}

std::vector<paragraph> spread_labels(const paragraph& p, const rect& holder) {
    std::vector<paragraph> out;
    const float narrow = kApartWidth * holder.width();
    if (p.box.width() <= narrow || turn_of(p) != 0 || slant_of(p) != 0) return out;
    for (const text_line& l : p.lines) {
        if (!l.horizontal) return {};
        for (size_t from = 0; from < l.glyphs.size();) {
            size_t to = from;
            while (to < l.glyphs.size() && l.glyphs[to].c != U'\t') to++;
            text_line piece = l;
            piece.glyphs.assign(l.glyphs.begin() + long(from), l.glyphs.begin() + long(to));
            while (!piece.glyphs.empty() && piece.glyphs.back().c == U' ') piece.glyphs.pop_back();
            while (!piece.glyphs.empty() && piece.glyphs.front().c == U' ')
                piece.glyphs.erase(piece.glyphs.begin());
            from = to + 1;
            if (piece.glyphs.empty()) continue;
            piece.box = piece.glyphs.front().box;
            for (const glyph& g : piece.glyphs) piece.box.add(g.box);
            if (piece.box.width() > narrow) return {};
            paragraph q = p;
            q.lines.assign(1, std::move(piece));
            q.box = q.lines[0].box;
            q.alignment = align::left;
            q.left_indent = q.right_indent = q.first_indent = q.space_before = q.line_spacing = 0;
            q.column = q.box;
            q.in_column = false;
            out.push_back(std::move(q));
        }
    }
    if (out.size() < 2) out.clear();
    return out;
}

namespace {

// Where `p` stands as a label just outside `r`: under it (1), left of it
// (2) or right of it (3), within its span the other way (a chart's tick
// labels outside its frame); 0 elsewhere. (Over it stands its title,
// which reads in the flow.) `count` is how many labels it holds: a row
// of them run together counts each.
int axis_side(const paragraph& p, const rect& r, size_t& count) {
    if (p.lines.empty() || p.lines.size() > kApartLines || p.box.height() > kApartHeight * r.height())
        return 0;
    const float reach = kAxisLabelReach * p.lines[0].box.height();
    int side = 0;
    // (A tick label at the frame's corner stands half past its side.)
    if (p.box.y0 >= r.y1 - kApartSlack && p.box.y0 - r.y1 <= reach && p.box.cx() >= r.x0 - kApartSlack &&
        p.box.cx() <= r.x1 + kApartSlack)
        side = 1;
    else if (p.box.cy() >= r.y0 - kApartSlack && p.box.cy() <= r.y1 + kApartSlack) {
        if (p.box.x1 <= r.x0 + kApartSlack && r.x0 - p.box.x1 <= reach)
            side = 2;
        else if (p.box.x0 >= r.x1 - kApartSlack && p.box.x0 - r.x1 <= reach)
            side = 3;
    }
    if (side == 0) return 0;
    const size_t spread = spread_labels(p, r).size();
    if (spread == 0 && p.box.width() > kApartWidth * r.width()) return 0;
    count = std::max<size_t>(1, spread);
    return side;
}

}  // namespace

std::vector<int> set_apart(const page_model& page) {
    // What text may stand in: the figures of the flow, and the pictures
    // with text over them.
    std::vector<rect> holders;
    // The drawing of each (none for a picture).
    std::vector<const drawing*> drawn;
    const float page_area = std::max(1.0f, page.width * page.height);
    auto hold = [&](const rect& r, const drawing* d) {
        if (r.empty() || r.width() * r.height() > kApartHolder * page_area) return;
        holders.push_back(r);
        drawn.push_back(d);
    };
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::drawing && f.index >= 0 && size_t(f.index) < page.drawings.size() &&
            !page.drawings[size_t(f.index)].shapes.empty()) {  // a drawing not read holds nothing
            const drawing& d = page.drawings[size_t(f.index)];
            hold(d.box, &d);
        }
    for (const picture& pic : page.pictures)
        if (pic.behind) hold(pic.rotation != 0 ? pic.frame : pic.box, nullptr);
    std::vector<int> out;
    if (holders.empty()) return out;
    std::vector<char> noted(page.paragraphs.size(), 0);
    for (const note& n : page.notes)
        if (n.table < 0 && n.paragraph >= 0 && size_t(n.paragraph) < noted.size())
            noted[size_t(n.paragraph)] = 1;
    // Per holder the paragraphs over it; a holder with any paragraph of
    // running text over it (longer, wider, or reaching out of it) is a
    // frame around the text, and all its text flows.
    std::vector<std::vector<int>> held(holders.size()), over(holders.size()), badges(holders.size());
    // The wide titles each holds in its head or foot band.
    std::vector<std::vector<int>> headed(holders.size());
    // Labels just outside each holder, under it or beside it, and how many
    // each side holds: a chart's axis labels once the labels on and around
    // it prove it a chart.
    struct axis_label {
        int index, side;
    };
    std::vector<std::vector<axis_label>> axis(holders.size());
    std::vector<std::array<size_t, 4>> axis_counts(holders.size(), std::array<size_t, 4>{});
    // Labels run together across a holder (spread_labels), and whether
    // each, judged whole, would have been a badge or running text: a
    // chart's labels once the holder proves a chart.
    struct spread {
        int index;
        bool badge, title;
        size_t pieces;
    };
    std::vector<std::vector<spread>> spreads(holders.size());
    std::vector<char> framed(holders.size(), 0);
    std::vector<size_t> prose(holders.size(), 0);   // paragraphs of text over each: see kFramedProse
    std::vector<size_t> titles(holders.size(), 0);  // and of those, in its head or foot band
    // A holder with a table of the flow inside it is a panel (a sidebar's
    // ground with its key figures), not a figure: its text flows with the
    // table, where boxes at their places would stand over the table's rows
    // once the output sets them taller.
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::table && f.index >= 0 && size_t(f.index) < page.tables.size())
            for (size_t h = 0; h < holders.size(); h++)
                if (within(page.tables[size_t(f.index)].box, holders[h], kApartSlack)) framed[h] = 1;
    // A picture's frame that running text flows beside (a picture floated
    // to the side of an article's text, the lines beside it shortened):
    // its caption or title in the flow would come after the text beside
    // it, away from the picture and lower than it stood; it stays at its
    // place with the picture.
    std::vector<size_t> beside(holders.size(), 0);
    std::vector<rect> pictured(holders.size());
    for (size_t h = 0; h < holders.size(); h++)
        for (const picture& pic : page.pictures)
            if (within(pic.box, holders[h], kApartSlack) && pic.box.width() < holders[h].width())
                pictured[h].add(pic.box);
    // (The lines of `p` beside `r`.)
    auto lines_beside = [](const paragraph& p, const rect& r) {
        size_t n = 0;
        for (const text_line& l : p.lines) {
            const float overlap = std::min(r.y1, l.box.y1) - std::max(r.y0, l.box.y0);
            if (l.horizontal && overlap >= kBesideShare * l.box.height() &&
                (l.box.x1 <= r.x0 || l.box.x0 >= r.x1))
                n++;
        }
        return n;
    };
    for (const flow_item& f : page.flow) {
        if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
            continue;
        for (size_t h = 0; h < holders.size(); h++)
            beside[h] += lines_beside(page.paragraphs[size_t(f.index)], holders[h]);
    }
    for (const flow_item& f : page.flow) {
        if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
            continue;
        const paragraph& p = page.paragraphs[size_t(f.index)];
        if (p.lines.empty() || p.box.empty()) continue;
        for (size_t h = 0; h < holders.size(); h++) {
            const rect& r = holders[h];
            if (p.box.cx() < r.x0 || p.box.cx() > r.x1 || p.box.cy() < r.y0 || p.box.cy() > r.y1) {
                size_t count = 0;
                if (const int side = axis_side(p, r, count); side != 0 && !noted[size_t(f.index)]) {
                    axis[h].push_back({f.index, side});
                    axis_counts[h][size_t(side)] += count;
                }
                continue;
            }
            over[h].push_back(f.index);
            // A paragraph with a note's mark keeps its place in the text.
            const bool short_one = p.lines.size() <= kApartLines && !noted[size_t(f.index)] &&
                                   within(p.box, r, kApartSlack) &&
                                   p.box.height() <= kApartHeight * r.height();
            const bool label = short_one && p.box.width() <= kApartWidth * r.width();
            const bool badge = short_one && p.lines.size() == 1 &&
                               r.height() >= kBadgeDepth * p.box.height() &&
                               std::fabs(p.box.cx() - r.cx()) <= kBadgeCentred * r.width() &&
                               std::fabs(p.box.cy() - r.cy()) <= kBadgeCentred * r.height();
            // A wide title over the figure (or a caption under it) stays in
            // the flow, but does not make the figure a frame round text.
            const bool title = short_one && (p.box.y1 <= r.y0 + kTitleBand * r.height() ||
                                             p.box.y0 >= r.y1 - kTitleBand * r.height());
            const bool caption =
                short_one && beside[h] >= kBesideLines && !pictured[h].empty() &&
                (p.box.y0 >= pictured[h].y1 - kApartSlack || p.box.y1 <= pictured[h].y0 + kApartSlack);
            if (label || caption)
                held[h].push_back(f.index);
            else if (const size_t pieces = short_one ? spread_labels(p, r).size() : 0; pieces != 0)
                spreads[h].push_back({f.index, badge, title, pieces});
            else if (badge)
                badges[h].push_back(f.index);
            else if (!title)
                framed[h] = 1;
            else
                headed[h].push_back(f.index);
            if (p.lines.size() > 1 && p.box.width() > kApartWidth * r.width()) (title ? titles : prose)[h]++;
        }
    }
    std::vector<char> chart(holders.size(), 0);
    for (size_t h = 0; h < holders.size(); h++) {
        // Each piece of a run is a label of its own: the rooms of a plan,
        // their names read as one row across it, make it a chart as much
        // as labels read apart would.
        size_t labels = held[h].size();
        for (const spread& s : spreads[h]) labels += s.pieces;
        chart[h] = labels >= kChartLabels;
        for (const spread& s : spreads[h])
            if (labels >= kChartLabels)
                held[h].push_back(s.index);
            else if (s.badge)
                badges[h].push_back(s.index);
            else if (!s.title)
                framed[h] = 1;
    }
    for (size_t h = 0; h < holders.size(); h++) {
        std::vector<int> ticks;
        for (const axis_label& a : axis[h])
            if (axis_counts[h][size_t(a.side)] >= kAxisLabels) ticks.push_back(a.index);
        if (held[h].size() + ticks.size() >= kChartLabels)
            held[h].insert(held[h].end(), ticks.begin(), ticks.end());
    }
    for (size_t h = 0; h < holders.size(); h++) {
        // A chart's title over it and its note under it are no such text:
        // the labels it holds tell a chart from a panel.
        if (prose[h] + (held[h].size() < kChartLabels ? titles[h] : 0) >= kFramedProse) framed[h] = 1;
        // A wide line across the middle of a figure that holds more is
        // running text.
        if (badges[h].size() == 1 && over[h].size() == 1)
            held[h].push_back(badges[h][0]);
        else if (!badges[h].empty())
            framed[h] = 1;
    }
    // Whether a holder is a plain box: a drawing of nothing but its ground
    // and one frame, each the whole box's size, and the grounds and frames
    // of lines of its text (a card's button, its badge); no figure's marks.
    auto plain_box = [&](size_t h) {
        const drawing* d = drawn[h];
        if (!d) return false;
        size_t frames = 0;
        for (const shape& s : d->shapes) {
            if (within(d->box, s.box, kApartSlack)) {
                // (Two frames, or a frame round a frame, draw a figure.)
                frames += s.stroke;
                continue;
            }
            const bool own = std::any_of(over[h].begin(), over[h].end(), [&](int i) {
                const paragraph& p = page.paragraphs[size_t(i)];
                return p.lines.size() == 1 && within(p.box, s.box, kApartSlack) &&
                       s.box.height() <= kLineFrame * p.box.height();
            });
            if (!own) return false;
        }
        return frames <= 1;
    };
    // The lines over each holder, down it, and whether each is a row of
    // its own: rows in pieces (code with its comments set in a column of
    // their own) read as blocks side by side in the flow, and stand better
    // at their places.
    std::vector<std::vector<const text_line*>> rows(holders.size());
    std::vector<char> one_line_rows(holders.size(), 1);
    for (size_t h = 0; h < holders.size(); h++) {
        for (int i : over[h])
            for (const text_line& l : page.paragraphs[size_t(i)].lines) rows[h].push_back(&l);
        std::sort(rows[h].begin(), rows[h].end(),
                  [](const text_line* a, const text_line* b) { return a->baseline < b->baseline; });
        for (size_t k = 1; k < rows[h].size(); k++)
            if (rows[h][k]->baseline - rows[h][k - 1]->baseline <= kSameBaseline * rows[h][k]->size())
                one_line_rows[h] = 0;
    }
    // A listing on a panel (code on a shaded box) is text of the flow,
    // however short its lines: rows of one line each, one under another,
    // all in a fixed-pitch face.
    for (size_t h = 0; h < holders.size(); h++) {
        if (framed[h] || held[h].empty()) continue;
        pitch_census census;
        for (const text_line* l : rows[h]) census.add(*l);
        if (one_line_rows[h] && rows[h].size() >= kListingRows && census.fixed(kListingGlyphs)) framed[h] = 1;
    }
    // So are lines of text on a plain box (a press release's media
    // contact, an address set in a shaded box, a pricing page's plan cards
    // side by side): a few paragraphs of a line each, one under another,
    // flush left but for a list's bullets and a line centred on the box
    // (its button), with no running text beside the box. Each a label in a
    // box of its own, they stood apart from the flow anchored at the
    // page's head, and one could not be edited into the next. (A note
    // wrapped on a figure is one paragraph, and stands apart.)
    std::vector<char> panel(holders.size(), 0);
    for (size_t h = 0; h < holders.size(); h++) {
        const std::vector<const text_line*>& down = rows[h];
        if (!plain_box(h) || !one_line_rows[h] || down.size() < kPanelRows || down.size() != over[h].size())
            continue;
        const rect& r = holders[h];
        float left = down[0]->box.x0;
        for (const text_line* row : down) left = std::min(left, row->box.x0);
        bool stacked = true;
        for (size_t k = 0; k < down.size() && stacked; k++) {
            const text_line& row = *down[k];
            const float size = std::max(1.0f, row.size());
            const bool item =
                !row.glyphs.empty() && bullet_sign(row.glyphs[0].c) && row.box.x0 - left <= size;
            stacked = (std::fabs(row.box.x0 - left) <= kApartSlack || item ||
                       std::fabs(row.box.cx() - r.cx()) <= kApartSlack) &&
                      (k == 0 || row.box.y0 - down[k - 1]->box.y1 <= kPanelGap * size);
        }
        panel[h] = stacked;
    }
    // (Such a box beside it, a row of cards, is no running text.)
    for (size_t h = 0; h < holders.size(); h++) {
        if (!panel[h] || framed[h] || held[h].empty()) continue;
        size_t running = 0;
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
                continue;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            bool on_panel = false;
            for (size_t g = 0; g < holders.size() && !on_panel; g++)
                on_panel = panel[g] && p.box.cx() >= holders[g].x0 && p.box.cx() <= holders[g].x1 &&
                           p.box.cy() >= holders[g].y0 && p.box.cy() <= holders[g].y1;
            if (!on_panel) running += lines_beside(p, holders[h]);
        }
        if (running == 0) framed[h] = 1;
    }
    std::vector<char> taken(page.paragraphs.size(), 0), kept(page.paragraphs.size(), 0);
    for (size_t h = 0; h < holders.size(); h++)
        for (int i : held[h]) (framed[h] ? kept : taken)[size_t(i)] = 1;
    // A small drawing by a chart or plan (its north arrow, its scale bar)
    // with a one-line label over it or under it: the label goes with the
    // drawing. In the flow it would run under the figure's other text,
    // and what stands beside the figure would follow it down the page.
    for (const flow_item& d : page.flow) {
        if (d.kind != flow_kind::drawing || d.index < 0 || size_t(d.index) >= page.drawings.size()) continue;
        const rect& mark = page.drawings[size_t(d.index)].box;
        bool by_chart = false;
        for (size_t h = 0; h < holders.size(); h++) {
            const rect& c = holders[h];
            const float reach = kMarkReach * std::min(c.width(), c.height());
            if (chart[h] && !framed[h] && mark.width() < kMarkShare * c.width() &&
                mark.height() < kMarkShare * c.height() && mark.x0 < c.x1 + reach && mark.x1 > c.x0 - reach &&
                mark.y0 < c.y1 + reach && mark.y1 > c.y0 - reach && !within(mark, c, kApartSlack))
                by_chart = true;
        }
        if (!by_chart) continue;
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
                continue;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            if (p.lines.size() != 1 || noted[size_t(f.index)] || taken[size_t(f.index)] ||
                kept[size_t(f.index)] || p.box.cx() < mark.x0 || p.box.cx() > mark.x1)
                continue;
            const float gap = std::max(p.box.y0 - mark.y1, mark.y0 - p.box.y1);
            if (gap >= -kApartSlack && gap <= p.lines[0].box.height()) taken[size_t(f.index)] = 1;
        }
    }
    // A caption under a picture floated beside running text or a table
    // (no frame round the two; a data sheet's photo beside its table of
    // figures): in the flow it would come after what stands beside it,
    // lower than it stood, and push that down by its own height. It stays
    // at its place under the picture.
    auto flow_lines_beside = [&](const rect& r, int except) {
        size_t n = 0;
        auto count = [&](const paragraph& p) {
            for (const text_line& l : p.lines) {
                const float overlap = std::min(r.y1, l.box.y1) - std::max(r.y0, l.box.y0);
                if (l.horizontal && overlap >= kBesideShare * l.box.height() &&
                    (l.box.x1 <= r.x0 || l.box.x0 >= r.x1))
                    n++;
            }
        };
        for (const flow_item& f : page.flow) {
            if (f.kind == flow_kind::table && f.index >= 0 && size_t(f.index) < page.tables.size())
                for (const table_cell& c : page.tables[size_t(f.index)].cells)
                    for (const paragraph& p : c.paragraphs) count(p);
            if (f.kind != flow_kind::paragraph || f.index == except || f.index < 0 ||
                size_t(f.index) >= page.paragraphs.size())
                continue;
            count(page.paragraphs[size_t(f.index)]);
        }
        return n;
    };
    for (const picture& pic : page.pictures) {
        const rect& r = pic.box;
        if (!pic.behind || pic.rotation != 0 || r.empty() || flow_lines_beside(r, -1) < kBesideLines)
            continue;
        int caption = -1;
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size())
                continue;
            const paragraph& p = page.paragraphs[size_t(f.index)];
            if (p.lines.empty() || p.box.empty() || p.box.y0 < r.y1 - kApartSlack) continue;
            if (caption >= 0 && page.paragraphs[size_t(caption)].box.y0 <= p.box.y0) continue;
            // The nearest paragraph under the picture, within its sides.
            const float reach = kCaptionReach * std::max(1.0f, p.lines[0].box.height());
            if (p.box.y0 - r.y1 > reach || p.box.x1 < r.x0 || p.box.x0 > r.x1) continue;
            caption = f.index;
        }
        if (caption < 0 || noted[size_t(caption)] || kept[size_t(caption)]) continue;
        const paragraph& p = page.paragraphs[size_t(caption)];
        // Short, within the picture's sides, with the running text going
        // on beside it.
        if (p.lines.size() <= kCaptionLines && p.box.x0 >= r.x0 - kApartSlack &&
            p.box.x1 <= r.x1 + kApartSlack && flow_lines_beside(p.box, caption) > 0)
            taken[size_t(caption)] = 1;
    }
    auto collect = [&] {
        std::vector<int> set;
        size_t flowing = 0;
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= taken.size() ||
                page.paragraphs[size_t(f.index)].lines.empty())
                continue;
            if (taken[size_t(f.index)] && !kept[size_t(f.index)])
                set.push_back(f.index);
            else
                flowing++;
        }
        // A page of nothing but such text has no flow to stand apart from.
        if (flowing == 0) set.clear();
        return set;
    };
    out = collect();
    // A chart's title with text of the flow beside it (a puzzle page's
    // panels side by side, each its heading and a line or two over its
    // figure): in the flow it would come after the text beside it, under
    // the figure that text goes with. It stays at its place over its chart.
    // Not one in a zone of columns, whose column sets it over its chart.
    std::vector<int> titled;
    for (size_t h = 0; h < holders.size(); h++) {
        if (!chart[h] || framed[h]) continue;
        for (int i : headed[h])
            if (!noted[size_t(i)] && !kept[size_t(i)] && !taken[size_t(i)] &&
                flow_lines_beside(page.paragraphs[size_t(i)].box, i) > 0)
                titled.push_back(i);
    }
    if (titled.empty() || out.empty()) return out;
    // (The zones as the page flows without what stands apart.)
    const page_model lean = without_apart(page, out);
    const std::vector<page_columns> zones = column_zones(lean);
    for (size_t k = 0; k < lean.flow.size(); k++) {
        const flow_item& f = lean.flow[k];
        if (f.kind != flow_kind::paragraph || !std::count(titled.begin(), titled.end(), f.index)) continue;
        const bool zoned =
            std::any_of(zones.begin(), zones.end(), [k](const page_columns& z) { return z.holds(k); });
        if (!zoned) taken[size_t(f.index)] = 1;
    }
    return collect();
}

std::vector<int> set_apart_in_columns(const page_model& page) {
    const std::vector<int> held = set_apart(page);
    const std::vector<int> turned = turned_apart(page);
    if (held.empty() && turned.empty()) return {};
    // The columns of the page, each as high as what its zone holds: the
    // zones the page makes with the labels floating, and those it makes as
    // it flows without them. (A drawing at a zone's head may be anchored
    // before the zone opens: its place on the page tells.)
    std::vector<rect> columns;
    auto add_columns = [&](const page_model& p, const std::vector<page_columns>& zones) {
        for (const page_columns& z : zones) {
            rect span;
            for (size_t k = z.first; k < z.last && k < p.flow.size(); k++)
                span.add(flow_item_box(p, p.flow[k]));
            for (size_t c = 0; c < z.lefts.size() && c < z.rights.size() && !span.empty(); c++)
                columns.push_back({z.lefts[c], span.y0, z.rights[c], span.y1});
        }
    };
    add_columns(page, column_zones(page, held));
    const page_model lean = without_apart(page, held);
    add_columns(lean, column_zones(lean));
    auto column_of = [&](const rect& r) -> const rect* {
        for (const rect& c : columns)
            if (r.x0 >= c.x0 - kApartSlack && r.x1 <= c.x1 + kApartSlack && r.cy() >= c.y0 && r.cy() <= c.y1)
                return &c;
        return nullptr;
    };
    // What a label may belong to, as set_apart takes it: the flow's
    // drawings, and the pictures behind (whose labels keep to the flow).
    struct holder {
        rect box;
        const rect* column;  // the drawing's, or none
        bool beside_text;    // a drawing with text of the flow beside it
    };
    // Text of the flow beside a drawing (a slide's chart with its notes to
    // its right): in the flow, each label took a line between the notes'
    // lines, and labels and notes ran down each other's heights.
    std::vector<char> is_held(page.paragraphs.size(), 0);
    for (int i : held) is_held[size_t(i)] = 1;
    for (int i : turned) is_held[size_t(i)] = 1;
    auto text_beside = [&](const rect& box) {
        for (const flow_item& f : page.flow) {
            if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size() ||
                is_held[size_t(f.index)])
                continue;
            const rect& r = page.paragraphs[size_t(f.index)].box;
            if (r.empty() || r.y1 <= box.y0 || r.y0 >= box.y1) continue;
            if (r.x0 >= box.x1 - kApartSlack || r.x1 <= box.x0 + kApartSlack) return true;
        }
        return false;
    };
    std::vector<holder> holders;
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::drawing && f.index >= 0 && size_t(f.index) < page.drawings.size() &&
            !page.drawings[size_t(f.index)].shapes.empty()) {
            const rect& box = page.drawings[size_t(f.index)].box;
            holders.push_back({box, column_of(box), text_beside(box)});
        }
    for (const picture& pic : page.pictures)
        if (pic.behind) holders.push_back({pic.rotation != 0 ? pic.frame : pic.box, nullptr, false});
    auto apart = [](const rect& a, const rect& b) {
        return std::hypot(std::max({0.0f, a.x0 - b.x1, b.x0 - a.x1}),
                          std::max({0.0f, a.y0 - b.y1, b.y0 - a.y1}));
    };
    std::vector<char> taken(page.paragraphs.size(), 0);
    for (int i : held) {
        // The label's figure: the holder nearest to it (an axis label
        // stands outside its chart's frame).
        const rect& box = page.paragraphs[size_t(i)].box;
        const holder* nearest = nullptr;
        for (const holder& h : holders)
            if (!nearest || apart(box, h.box) < apart(box, nearest->box)) nearest = &h;
        if (nearest && (nearest->column || nearest->beside_text)) taken[size_t(i)] = 1;
    }
    // A turned line beside such a drawing, in its column or at its side
    // (its axis title up its side), goes with it: set level, it took a
    // line of the flow.
    constexpr float kTitleReach = 36;
    for (int i : turned) {
        const rect& box = page.paragraphs[size_t(i)].box;
        for (const holder& h : holders) {
            const bool beside = h.column ? column_of(box) == h.column
                                         : h.beside_text && box.x1 >= h.box.x0 - kTitleReach &&
                                               box.x0 <= h.box.x1 + kTitleReach;
            if (beside && box.cy() >= h.box.y0 && box.cy() <= h.box.y1) taken[size_t(i)] = 1;
        }
    }
    std::vector<int> out;
    for (const flow_item& f : page.flow)
        if (f.kind == flow_kind::paragraph && f.index >= 0 && size_t(f.index) < taken.size() &&
            taken[size_t(f.index)])
            out.push_back(f.index);
    return out;
}

page_model without_apart(const page_model& page, const std::vector<int>& apart) {
    page_model lean = page;
    lean.flow.clear();
    // The foot of the last block kept that takes room in the flow: a
    // paragraph, a table, a picture not behind the text.
    rect above;
    bool after_apart = false;
    for (const flow_item& f : page.flow) {
        const bool is_paragraph =
            f.kind == flow_kind::paragraph && f.index >= 0 && size_t(f.index) < page.paragraphs.size();
        if (is_paragraph && std::count(apart.begin(), apart.end(), f.index)) {
            after_apart = true;
            continue;
        }
        if (is_paragraph) {
            paragraph& p = lean.paragraphs[size_t(f.index)];
            // Its space was counted from one set apart: it counts from the
            // block above instead (a table's foot, not a heading set apart
            // between the two).
            if (after_apart && !above.empty() && !p.lines.empty() && above.y1 <= p.box.y0)
                p.space_before = std::max(p.space_before, p.box.y0 - above.y1);
            // The block kept before it stands beside it, lower down: it
            // opens a column that follows that one (under a poster's
            // band, whose lines set apart headed this column's run), and
            // like any such column it starts at the columns' top.
            else if (after_apart && !above.empty() && !p.lines.empty() && p.in_column &&
                     above.y1 > p.box.y0 && (above.x1 <= p.box.x0 || above.x0 >= p.box.x1))
                p.space_before = 0;
            if (!p.lines.empty()) above = p.box;
            after_apart = false;
        } else if ((f.kind == flow_kind::table && f.index >= 0 && size_t(f.index) < page.tables.size()) ||
                   (f.kind == flow_kind::picture && f.index >= 0 && size_t(f.index) < page.pictures.size() &&
                    !page.pictures[size_t(f.index)].behind)) {
            above = flow_item_box(page, f);
        }
        lean.flow.push_back(f);
    }
    return lean;
}

std::vector<glyph> lined_glyphs(const paragraph& p) {
    std::vector<glyph> out;
    const text_line* above = nullptr;
    for (const text_line& l : p.lines) {
        if (l.glyphs.empty()) continue;
        if (above && !out.empty()) {
            // A row of its own: its baseline is off the one before by
            // more than a share of the type (a raised mark is not).
            const float size = std::max(1.0f, std::max(l.size(), above->size()));
            const bool own_row =
                l.rotation != above->rotation || std::fabs(l.baseline - above->baseline) > 0.3f * size;
            glyph end = out.back();
            end.shift = 0;
            if (own_row) {
                while (!out.empty() && out.back().c == U' ') out.pop_back();
                // A soft hyphen the page showed at the line's end shows.
                if (!out.empty() && out.back().c == 0xAD) out.back().c = U'-';
                end.c = U'\n';
                out.push_back(end);
            } else if (out.back().c != U' ') {
                end.c = U' ';
                out.push_back(end);
            }
        }
        for (const glyph& g : l.glyphs)
            if (g.c >= 0x20 || g.c == U'\t') out.push_back(g);
        above = &l;
    }
    return out;
}

namespace {

// A one-line box's text, centred across the box about the line's middle.
paragraph centred_in(const paragraph& p, const rect& box) {
    paragraph q = boxed(p, p.box);
    q.left_indent = q.first_indent = q.right_indent = 0;
    q.alignment = align::centre;
    q.column = box;
    return q;
}

}  // namespace

text_box_plan box_of(const paragraph& p) {
    text_box_plan tb;
    if (const int slant = slant_of(p)) {
        // A line set at a slant (an axis's label): a box along it, as long
        // as the slanted line's bounds are across, turned about the
        // line's middle; its text centred, so that it stands where the
        // label stood.
        const float size = std::max(1.0f, p.lines[0].size());
        const float length = std::hypot(p.box.width(), p.box.height()) + size;
        const float depth = size * (1 + kApartRoom) + kHeightenMin;
        tb.box = {p.box.cx() - length / 2, p.box.cy() - depth / 2, p.box.cx() + length / 2,
                  p.box.cy() + depth / 2};
        tb.rotation = int16_t(slant);
        // One the page painted under its text stays behind it.
        tb.behind = p.lines[0].under_text;
        tb.paragraphs.push_back(centred_in(p, tb.box));
        return tb;
    }
    const int turn = turn_of(p);
    tb.box = grown(p.box, false, turn);
    // The room to spare goes where the text leaves white: before lines set
    // flush right (a pleading's line numbers against the rule beside them),
    // to both sides of centred ones, so that they end where they ended.
    if (turn == 0 && (p.alignment == align::right || p.alignment == align::centre)) {
        const float spare = tb.box.x1 - p.box.x1;
        const float shift = p.alignment == align::right ? spare : spare / 2;
        tb.box.x0 -= shift;
        tb.box.x1 -= shift;
    }
    // A box set apart shows its text in front of the page and pushes
    // nothing aside, so room to spare costs nothing, while a box a few
    // points too short cuts its last line in half: office programs set a
    // line lower in its box than the source did. Half a line more keeps
    // it whole.
    float size = 0;
    for (const text_line& l : p.lines) size = std::max(size, l.size());
    const float length = turn == 90 || turn == 270 ? p.box.height() : p.box.width();
    grow(tb.box, turn, turn != 0 && p.lines.size() == 1 ? kTurnedRoom * length : 0, kApartRoom * size);
    if (turn == 180 && p.lines.size() == 1) {
        // A line upside down (a puzzle's answers at the foot) stands
        // centred in a box about its middle, as a slanted one does, its
        // room to spare at both ends: shown turned, or upright by a
        // program that cannot turn a box's text, it stands where it
        // stood (upright, the room all past its end set it that far left).
        const float half = tb.box.width() / 2;
        tb.box.x0 = p.box.cx() - half;
        tb.box.x1 = p.box.cx() + half;
        tb.rotation = 180;
        tb.paragraphs.push_back(centred_in(p, tb.box));
        return tb;
    }
    // The room its face may take stops short of where the source's lines
    // would have taken up the next line's first word (a note in a margin
    // box, wrapped to the box): a box as wide would set the word on the
    // line over it. (Breaks short of the widest line are the source's own.)
    if (turn == 0 && p.lines.size() > 1 && (p.alignment == align::left || p.alignment == align::justified)) {
        float room = tb.box.x1;
        for (size_t k = 0; k + 1 < p.lines.size(); k++) {
            const float taken =
                p.lines[k].box.x1 + kWordSpace * p.lines[k].size() + first_word_width(p.lines[k + 1]);
            if (taken > p.box.x1) room = std::min(room, taken - kWrapSlack);
        }
        tb.box.x1 = std::max(p.box.x1, room);
    }
    tb.direction = direction_of(p);
    if (turn == 180) tb.rotation = 180;
    tb.paragraphs.push_back(boxed(p, p.box));
    return tb;
}

namespace {

// A word space of a line's type, generous: a break the next word would
// only just have missed is no break by hand.
constexpr float kHandSpaceEm = 0.35f;

// The lines of `p` after which the page broke it by hand within `holder`
// (a card's label over its figure, each on a line of its own): lines
// ending with room left on the holder for the next line's first word, the
// holder's right edge taken in as far as the text stands in from its left.
std::vector<size_t> hand_breaks(const paragraph& p, const rect& holder) {
    std::vector<size_t> out;
    if (p.lines.size() < 2 || turn_of(p) != 0 || slant_of(p) != 0 ||
        (p.alignment != align::left && p.alignment != align::justified))
        return out;
    const float reach = holder.x1 - std::max(0.0f, p.box.x0 - holder.x0);
    for (size_t i = 0; i + 1 < p.lines.size(); i++) {
        const text_line& l = p.lines[i];
        const text_line& next = p.lines[i + 1];
        if (!l.horizontal || !next.horizontal || l.glyphs.empty() || next.glyphs.empty()) continue;
        if (end_with_next_word(l, next, kHandSpaceEm, 1.0f) <= reach) out.push_back(i);
    }
    return out;
}

}  // namespace

text_box_plan held_box(const paragraph& p, const rect& holder) {
    const std::vector<size_t> breaks = hand_breaks(p, holder);
    if (breaks.empty()) return box_of(p);
    // Each run of lines between breaks is a paragraph of its own, set from
    // the left: justified, a short line would stretch across the box, and
    // joined, a wider face would take the next word up.
    std::vector<paragraph> parts;
    size_t from = 0;
    for (size_t k = 0; k <= breaks.size(); k++) {
        const size_t to = k < breaks.size() ? breaks[k] + 1 : p.lines.size();
        paragraph q = p;
        q.lines.assign(p.lines.begin() + long(from), p.lines.begin() + long(to));
        q.box = q.lines[0].box;
        for (const text_line& l : q.lines) q.box.add(l.box);
        if (from > 0) {
            q.space_before = 0;
            // Its first line goes on under the lines before: no first
            // line indent.
            q.first_indent = 0;
        }
        if (q.lines.size() < 2) q.line_spacing = 0;
        if (q.alignment == align::justified) q.alignment = align::left;
        parts.push_back(std::move(q));
        from = to;
    }
    text_box_plan tb = stacked_box(parts);
    // Its lines had room to spare on the holder; so has the box. And as
    // box_of gives, half a line more under them keeps the last one whole.
    tb.box.x1 = std::max(tb.box.x1, holder.x1 - std::max(0.0f, p.box.x0 - holder.x0));
    float size = 0;
    for (const text_line& l : p.lines) size = std::max(size, l.size());
    tb.box.y1 += kApartRoom * size;
    return tb;
}

std::vector<text_box_plan> plan_text_boxes(const page_model& page, int64_t& link_ids,
                                           const std::vector<const paragraph*>& running, bool cells_as_boxes,
                                           bool lines_kept, bool drawn_only) {
    std::vector<text_box_plan> boxes;
    for (const paragraph* p : running) {
        if (!p || p->lines.empty()) continue;
        text_box_plan tb;
        tb.box = grown(p->box, lines_kept);
        tb.paragraphs.push_back(boxed(*p, p->box));
        boxes.push_back(std::move(tb));
    }
    // Index of the box of the flow's previous item, when it was a paragraph,
    // and the paragraphs that box holds as the page has them.
    long last_paragraph_box = -1;
    std::vector<paragraph> stack;
    // A slide (a page wider than tall whose lines are kept as they stand)
    // holds its blocks of text in boxes of several paragraphs; a page of
    // a document keeps a box per paragraph (a note, a form's label), each
    // at exactly its place.
    const bool slide = lines_kept && page.width > page.height;
    for (const flow_item& f : page.flow) {
        if (f.kind == flow_kind::paragraph && f.index >= 0 && size_t(f.index) < page.paragraphs.size()) {
            const paragraph& whole_paragraph = page.paragraphs[size_t(f.index)];
            if (whole_paragraph.lines.empty()) continue;
            // Turned lines stand side by side, or one above the other
            // upside down: they are one block, not columns.
            const int turn = turn_of(whole_paragraph);
            const std::vector<paragraph> parts =
                turn != 0 ? std::vector<paragraph>{whole_paragraph} : split_at_columns(whole_paragraph);
            for (size_t k = 0; k < parts.size(); k++) {
                const paragraph& p = parts[k];
                text_box_plan tb;
                tb.box = grown(p.box, lines_kept, turn);
                tb.direction = direction_of(p);
                if (turn == 180) tb.rotation = 180;
                tb.paragraphs.push_back(boxed(p, p.box));
                if (last_paragraph_box >= 0) {
                    text_box_plan& before = boxes[size_t(last_paragraph_box)];
                    const paragraph& a = before.paragraphs.back();
                    // The same paragraph going on in another column, or a
                    // cut sentence going on at the head of the next column.
                    bool runs_on = k > 0 || (p.in_column && !closed(a) &&
                                             p.box.x0 >= a.box.x0 + a.box.width() / 2 && p.box.y0 < a.box.y0);
                    if (runs_on && before.next == 0) {
                        if (before.link == 0) before.link = ++link_ids;
                        tb.link = ++link_ids;
                        before.next = tb.link;
                        tb.previous = before.link;
                    } else if (slide && !runs_on && parts.size() == 1 && before.link == 0 &&
                               stacks_under(stack.front(), stack.back(), p)) {
                        // The box of the slide's block above grows by the
                        // paragraph.
                        stack.push_back(p);
                        before = stacked_box(stack);
                        continue;
                    }
                }
                boxes.push_back(std::move(tb));
                last_paragraph_box = long(boxes.size()) - 1;
                stack.assign(1, p);
            }
            continue;
        }
        last_paragraph_box = -1;
        if (f.kind == flow_kind::table && f.index >= 0 && size_t(f.index) < page.tables.size() &&
            (cells_as_boxes || (drawn_only && !drawn(page.tables[size_t(f.index)])))) {
            for (const table_cell& c : page.tables[size_t(f.index)].cells) {
                if (c.paragraphs.empty()) continue;
                text_box_plan tb;
                tb.box = c.box;
                tb.paragraphs = c.paragraphs;
                boxes.push_back(std::move(tb));
            }
        }
    }
    for (const note& n : page.notes)
        for (size_t k = 0; k < n.text.size(); k++) {
            if (n.text[k].lines.empty()) continue;
            const paragraph p = k == 0 ? marked(n.text[k], n.mark) : n.text[k];
            text_box_plan tb;
            tb.box = grown(p.box, lines_kept);
            tb.paragraphs.push_back(boxed(p, p.box));
            boxes.push_back(std::move(tb));
        }
    mend_cut_words(boxes, lines_kept);
    for (text_box_plan& tb : boxes) {
        if (page.width > 0) tb.box.x1 = std::max(tb.box.x0 + 1, std::min(tb.box.x1, page.width));
        if (page.height > 0) tb.box.y1 = std::max(tb.box.y0 + 1, std::min(tb.box.y1, page.height));
    }
    return boxes;
}

bool drawn(const table& t) {
    if (t.cells.empty()) return false;
    const auto ruled = [&t](const table_cell& c) {
        const rect& b = c.box;
        return rule_along(t, true, b.y0, b.x0, b.x1) && rule_along(t, true, b.y1, b.x0, b.x1) &&
               rule_along(t, false, b.x0, b.y0, b.y1) && rule_along(t, false, b.x1, b.y0, b.y1);
    };
    // Grounds in half the cells will do: a ground the page paints as a path
    // of its own (a rounded corner) is taken for no cell's ground.
    const auto grounds = std::count_if(t.cells.begin(), t.cells.end(),
                                       [](const table_cell& c) { return c.background != 0xFFFFFFFF; });
    return grounds * 2 >= long(t.cells.size()) || std::all_of(t.cells.begin(), t.cells.end(), ruled);
}

drawing table_drawing(const table& t) {
    drawing d;
    auto corner = [](path_op op, float x, float y) {
        path_cmd c;
        c.op = op;
        c.p[0] = x;
        c.p[1] = y;
        return c;
    };
    for (const table_cell& c : t.cells) {
        if (c.background == 0xFFFFFFFF || c.box.empty()) continue;
        shape s;
        s.fill = true;
        s.fill_rgb = c.background & 0xFFFFFF;
        s.box = c.box;
        s.cmds = {corner(path_op::move, c.box.x0, c.box.y0), corner(path_op::line, c.box.x1, c.box.y0),
                  corner(path_op::line, c.box.x1, c.box.y1), corner(path_op::line, c.box.x0, c.box.y1),
                  corner(path_op::close, 0, 0)};
        d.shapes.push_back(s);
    }
    for (const segment& g : t.borders) {
        shape s;
        s.stroke = true;
        s.stroke_rgb = g.rgb & 0xFFFFFF;
        s.line_width = g.width;
        s.box = {std::min(g.x0, g.x1), std::min(g.y0, g.y1), std::max(g.x0, g.x1), std::max(g.y0, g.y1)};
        s.cmds = {corner(path_op::move, g.x0, g.y0), corner(path_op::line, g.x1, g.y1)};
        d.shapes.push_back(s);
    }
    for (const shape& s : d.shapes) d.box.add(s.box);
    return d;
}

std::string text_box_container(const text_box_plan& tb, int64_t area_number, int64_t page_number) {
    nuvik::afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kTextBox;
    h.no_fill = 1;
    h.horizontal = nuvik::pci_place::kHorizontalOnPage;
    h.vertical = nuvik::pci_place::kVerticalOnPage;
    h.SetEdges(tb.box.y0, tb.box.x0, tb.box.y1, tb.box.x1);
    // The box stands on the page by itself, anchored where it was put.
    h.nesting = 1;
    h.group_link = -1;
    h.lock_word = 1;

    cofif_textbox_data box{};
    box.line_colour = kNoBoxLine;
    box.fill_colour = kNoBoxFill;
    box.page = page_number;
    box.bounds[0] = whole(tb.box.y0);
    box.bounds[1] = whole(tb.box.x0);
    box.bounds[2] = whole(tb.box.y1);
    box.bounds[3] = whole(tb.box.x1);
    // In front of whatever the page draws (the page has no flowing text
    // for it to push aside), or behind the picture that hides its text.
    box.wrap = tb.behind ? nuvik::pci_wrap::kBehindText : nuvik::pci_wrap::kNone;
    box.direction = tb.direction;
    box.link = tb.link;
    box.next = tb.next;
    box.previous = tb.previous;

    // Size record: resolutions (16.16) and the box's width and height.
    uint8_t size[36] = {};
    const uint32_t dpi = 72u << 16;
    std::memcpy(size, &dpi, 4);
    std::memcpy(size + 4, &dpi, 4);
    const uint16_t w = uint16_t(std::max(0, int(whole(tb.box.width())))),
                   ht = uint16_t(std::max(0, int(whole(tb.box.height()))));
    std::memcpy(size + 8, &w, 2);
    std::memcpy(size + 10, &ht, 2);

    std::vector<uint8_t> link(8);
    std::memcpy(link.data(), &area_number, 8);

    std::vector<nuvik::pci_property> props = {
        {nuvik::pci_tag::kTextLink, 1, link},
        {kTextBoxRecord, 1, nuvik::pci_record_bytes(box)},
        {kSizeRecord, 1, std::vector<uint8_t>(size, size + sizeof size)}};
    if (tb.rotation != 0) {
        // Transform record: whole degrees (clockwise) at byte 8; the box
        // turns about its centre.
        std::vector<uint8_t> transform(kTransformSize, 0);
        const int16_t degrees = tb.rotation;
        std::memcpy(transform.data() + 8, &degrees, sizeof degrees);
        props.push_back({nuvik::pci_tag::kTransform, 1, std::move(transform)});
    }
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    nuvik::pci_append_shape(out, h, props);
    return std::string(out.begin(), out.end());
}

}  // namespace reader
