// Pieces of one row that the text extractor gave as lines of their own
// while they stand inside one another: a formula's operators, marks and
// smaller letters set in other fonts and off the row's baseline, or text a
// page draws out of order.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <utility>

#include "reader/layout.h"
#include "reader/layout_lists.h"

namespace reader {

namespace {

constexpr float kPieceRowOverlap = 0.5f;  // share of the smaller height two pieces of one row share
constexpr float kPieceTouch = 0.3f;       // em, a gap no wider than a word space parts no pieces
constexpr float kOverprint = 0.3f;        // share of the smaller glyph another glyph covers,
constexpr float kOverprintDrift = 0.25f;  // with centres this share of the taller apart: printed over
constexpr float kTallSign = 2.0f;         // times a row's height: a sign beside several rows
constexpr size_t kCrossingWord = 3;       // glyphs of each inside the other: two texts, not pieces
constexpr float kMinSize = 4.0f;          // points, the least size a line is taken to have
constexpr float kPieceWordGap = 0.15f;    // em between two pieces' glyphs that reads as a space
constexpr float kNoSize = 10.0f;          // points, the size taken for a glyph that has none
// A justified line of a narrow column that the text extractor cut at its
// stretched spaces.
constexpr float kStretchMost = 3.0f;  // em a stretched space is wide, at most
constexpr float kTouchBaseline =
    0.1f;  // em apart the baselines of touching pieces of one line stand, at most
constexpr float kPieceOverrunTouch = 0.5f;  // points a touching piece may start over the one before's end
constexpr float kEvenGaps = 1.3f;           // widest over narrowest of its spaces, at most
constexpr float kEvenSlack = 1.0f;          // points, more the widest may take
constexpr float kStretchSize = 0.1f;        // share of the larger size its pieces' sizes differ by, at most
constexpr float kStretchPitch = 2.5f;       // em between its baseline and its neighbour's, at most
constexpr float kStretchEdge = 2.0f;        // points its right end and its neighbour's differ by, at most
constexpr float kStretchIndent = 3.0f;      // em its left end and its neighbour's differ by, at most
constexpr int kStretchPasses = 8;           // rows taken one from another, at most
constexpr size_t kStretchPieces = 64;       // pieces it is cut in, at most
constexpr float kStretchLeast = 0.5f;       // em its narrowest space is wide, at least
constexpr float kRunSpaceLeast = 0.2f;  // em, that of a right-to-left line parted where its direction turns
constexpr float kSpaceTouch = 0.5f;     // points a lone space may overlap the pieces it parts
// A drop cap: one large letter sunk beside the first lines of its
// paragraph, its word going on in the first of them.
constexpr float kCapSize = 2.0f;         // times the size of the lines beside, at least
constexpr float kCapGap = 2.0f;          // em of those lines between the letter and them, at most
constexpr size_t kMostCaps = 64;         // letters standing alone on a page, at most, looked at
constexpr size_t kMostCapLines = 10;     // lines an office program sinks a drop cap through, at most
constexpr float kCapAlign = 1.0f;        // points the lines beside it start apart, at most
constexpr size_t kCapFigures = 3;        // figures of a chapter's number sunk as one, at most
constexpr float kCapFigureGap = 0.1f;    // em of the number apart its figures stand, at most
constexpr float kCapPitch = 0.2f;        // share of their pitch a line under them may stray from it
constexpr float kSmallCapShare = 0.85f;  // of the text's size, a small capital's at most
// Share of the letter's size the lines beside may start inside its advance
// (its side bearing: text set close to its ink).
constexpr float kCapBearing = 0.1f;
// The largest of the lines beside it over the smallest, at most: they are
// one paragraph's (its first line may be in small capitals), not a
// chapter's label and title beside its large number.
constexpr float kCapLineSizes = 1.5f;
// A fraction set in a row's text: its numerator and its denominator in a
// smaller size than the row's, one over the other.
constexpr float kScriptSize = 0.9f;     // of the row's size, at most, the fraction's
constexpr float kStackGap = 0.35f;      // em of the fraction, at most, between its two parts
constexpr float kStackOverlap = 0.25f;  // share of the smaller height the two parts may share
constexpr float kStackCentre = 0.15f;   // share of the wider part its centres may stand apart
constexpr float kStackReach = 1.0f;     // em of the row, at most, between the row and the fraction
constexpr size_t kProseWords = 4;       // words that make a numerator or denominator a line of text
// A fraction whose parts stand closer than lines of text can (their boxes
// share more than kStackOverlap of their height, their baselines still
// kStackApart em apart) with a bar drawn between them is set at the row's
// size, as a formula's is.
constexpr float kTightSize = 1.05f;  // of the row's size, at most, such a fraction's
// Its bar: a level rule no thicker than this share of the parts' size,
// from a little above the numerator's baseline to half an em over the
// denominator's, across both parts (but for a point) and no further than
// this many em past them on either side (a radical's room, or the padding
// a browser sets around a numerator on both; a longer one is the bar of a
// larger fraction these parts are pieces of).
constexpr float kBarThick = 0.2f;
constexpr float kBarAbove = 0.1f;
constexpr float kBarOver = 0.5f;
constexpr float kBarPast = 0.5f;
// Glyphs of a fraction that the text extractor gave in one row's pieces.
constexpr float kStackSameSize = 0.8f;  // share of the larger size the smaller has, at least
constexpr float kStackAcross = 0.5f;    // share of the narrower's width the two share
constexpr float kStackApart = 0.6f;     // em between their baselines, at least
// The limits of a large operator (a sum's, an integral's), set small over
// and under its sign.
constexpr float kLimitSize = 0.75f;    // of the sign's size, at most, a limit's
constexpr float kLimitGap = 0.35f;     // em of the limit, at most, between it and the sign
constexpr float kLimitInto = 0.25f;    // share of the sign's height a limit's middle may reach into it
constexpr float kLimitCentre = 0.25f;  // share of the wider its centre may stand off the sign's
// A list's labels the text extractor gave as pieces of their own, each
// right before its item's text, one under another.
constexpr size_t kLabelDigits = 3;   // digits a label's number has, at most
constexpr float kLabelFlush = 1.0f;  // points the starts of labels one under another differ by, at most
constexpr float kLabelSizes = 0.2f;  // share of the larger size their sizes differ by, at most

bool right_to_left(const text_line& l) {
    return std::any_of(l.glyphs.begin(), l.glyphs.end(),
                       [](const glyph& g) { return is_right_to_left(g.c); });
}

// The glyphs of a line that are not spaces.
size_t inked(const text_line& l) {
    return size_t(
        std::count_if(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c != U' '; }));
}

// Two lines of one row that run into each other, or stand closer than a
// word space (nothing on the page parts them).
bool interleave(const text_line& p, const text_line& q) {
    const rect& a = p.box;
    const rect& b = q.box;
    float across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    float down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    float h = std::max(0.1f, std::min(a.height(), b.height()));
    if (down < kPieceRowOverlap * h) return false;
    // A sign as tall as several rows (a brace, a bracket) beside a row's
    // text stands for all of them: it joins none.
    const text_line& tall = a.height() >= b.height() ? p : q;
    const text_line& low = a.height() >= b.height() ? q : p;
    if (tall.box.height() > kTallSign * low.box.height() && inked(tall) < inked(low)) return false;
    if (across > 0) return true;
    float em = std::max(kMinSize, std::min(p.size(), q.size()));
    return across > -kPieceTouch * em;
}

// How many inked glyphs of p stand within q's width.
size_t inside(const text_line& p, const text_line& q) {
    return size_t(std::count_if(p.glyphs.begin(), p.glyphs.end(), [&](const glyph& g) {
        float cx = (g.box.x0 + g.box.x1) / 2;
        return g.c != U' ' && cx > q.box.x0 && cx < q.box.x1;
    }));
}

// Two texts that run through each other (a word's worth of each inside
// the other) are two texts set over one another, not a row's pieces.
bool two_texts(const text_line& p, const text_line& q) {
    return inside(p, q) >= kCrossingWord && inside(q, p) >= kCrossingWord;
}

// Whether a glyph of one line lies over a glyph of the other at its
// height: text printed over text (a label over a word) rather than pieces
// of one row (a mark stands over its letter, not on it). A glyph over
// another reaches past the middle of one of them: a kerned pair's boxes
// (an apostrophe tucked over the capital after it) only overlap at their
// edges.
bool collide(const text_line& p, const text_line& q) {
    auto over_middle = [](const rect& a, const rect& b) {
        return (a.cx() > b.x0 && a.cx() < b.x1) || (b.cx() > a.x0 && b.cx() < a.x1);
    };
    for (const glyph& a : p.glyphs) {
        if (a.c == U' ' || a.box.x1 <= q.box.x0 || a.box.x0 >= q.box.x1) continue;
        for (const glyph& b : q.glyphs) {
            if (b.c == U' ') continue;
            float w = std::min(a.box.x1, b.box.x1) - std::max(a.box.x0, b.box.x0);
            float h = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
            float least = std::min(a.box.width() * a.box.height(), b.box.width() * b.box.height());
            float centres = std::fabs((a.box.y0 + a.box.y1) - (b.box.y0 + b.box.y1)) / 2;
            float tall = std::max(a.box.height(), b.box.height());
            if (w > 0 && h > 0 && w * h > kOverprint * least && centres < kOverprintDrift * tall &&
                over_middle(a.box, b.box))
                return true;
        }
    }
    return false;
}

// A group's core: its line of the most glyphs (of the tallest box where
// they tie: a letter's line, not the mark over it), the row's own text. Two
// groups join only where their cores share the row, so that a tall piece
// (a bracket, a root sign) reaching into two rows joins neither to the
// other.
size_t core_of(const std::vector<text_line>& lines, size_t a, size_t b) {
    size_t na = inked(lines[a]), nb = inked(lines[b]);
    if (na != nb) return nb > na ? b : a;
    return lines[b].box.height() > lines[a].box.height() ? b : a;
}

bool cores_share_row(const rect& p, const rect& q) {
    float down = std::min(p.y1, q.y1) - std::max(p.y0, q.y0);
    return down >= kPieceRowOverlap * std::max(0.1f, std::min(p.height(), q.height()));
}

// Whether a line's text is hidden (a fill or picture painted over it);
// a line is hidden or shown as a whole by now.
bool hidden_line(const text_line& l) { return !l.glyphs.empty() && l.glyphs.front().hidden; }

// Blank lines (spaces a page sets over its blanks) stay out of it.
bool mergeable(const text_line& l) {
    return l.horizontal && l.rotation == 0 && inked(l) && !right_to_left(l);
}

int root(std::vector<int>& up, int i) {
    while (up[size_t(i)] != i) i = up[size_t(i)] = up[size_t(up[size_t(i)])];
    return i;
}

bool blank(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0; }

bool letter_or_digit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Two glyphs of one size, one over the other (sharing most of the
// narrower's width, baselines most of an em apart): a stacked fraction's
// parts, not a mark over its letter.
bool stacked_pair(const glyph& a, float a_base, const glyph& b, float b_base) {
    if (!letter_or_digit(a.c) || !letter_or_digit(b.c)) return false;
    const float sa = a.size > 0 ? a.size : kNoSize, sb = b.size > 0 ? b.size : kNoSize;
    if (std::min(sa, sb) < kStackSameSize * std::max(sa, sb)) return false;
    const float across = std::min(a.box.x1, b.box.x1) - std::max(a.box.x0, b.box.x0);
    const float narrow = std::min(a.box.width(), b.box.width());
    return across >= kStackAcross * narrow && std::fabs(a_base - b_base) >= kStackApart * std::max(sa, sb);
}

// The glyphs of a group's lines in one sequence across the row. Each
// line keeps its own order (a mark after its letter, whatever its box
// says); lines are merged by where their glyphs have got to so far.
text_line merge_group(const std::vector<text_line>& lines, const std::vector<size_t>& group, size_t core) {
    struct item {
        float key;
        size_t member, index;
    };
    std::vector<item> items;
    for (size_t m = 0; m < group.size(); m++) {
        float reach = -1e9f;
        const text_line& l = lines[group[m]];
        for (size_t i = 0; i < l.glyphs.size(); i++) {
            reach = std::max(reach, l.glyphs[i].box.x0);
            items.push_back({reach, m, i});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const item& a, const item& b) { return a.key < b.key; });
    // A fraction's numerator over its denominator (letters or digits of
    // one size, one above the other, in the order they start across the
    // row, as text extractors read them) stand raised and lowered on the
    // row rather than at its size.
    std::vector<int8_t> stack_shift(items.size(), 0);
    for (size_t k = 0; k + 1 < items.size(); k++) {
        const text_line& la = lines[group[items[k].member]];
        const text_line& lb = lines[group[items[k + 1].member]];
        const glyph& a = la.glyphs[items[k].index];
        const glyph& b = lb.glyphs[items[k + 1].index];
        if (items[k].member == items[k + 1].member || !stacked_pair(a, la.baseline, b, lb.baseline)) continue;
        const bool a_over = la.baseline < lb.baseline;
        stack_shift[k] = a_over ? 1 : -1;
        stack_shift[k + 1] = a_over ? -1 : 1;
        k++;
    }

    text_line out;
    out.horizontal = true;
    out.baseline = lines[core].baseline;
    std::vector<float> origins;
    std::vector<std::pair<size_t, int8_t>> shifts;  // glyphs of stacks, where they went
    size_t last_member = group.size();
    for (size_t k = 0; k < items.size(); k++) {
        const item& it = items[k];
        const text_line& l = lines[group[it.member]];
        const glyph& g = l.glyphs[it.index];
        if (it.member != last_member && !out.glyphs.empty() && !blank(g.c) && !blank(out.glyphs.back().c)) {
            // Pieces set apart keep a space between them.
            const glyph& prev = out.glyphs.back();
            float em = std::max(g.size > 0 ? g.size : kNoSize, prev.size > 0 ? prev.size : kNoSize);
            if (g.box.x0 - prev.box.x1 > kPieceWordGap * em) {
                glyph sp = prev;
                sp.c = U' ';
                sp.shift = 0;
                sp.box = {prev.box.x1, prev.box.y0, g.box.x0, prev.box.y1};
                out.glyphs.push_back(sp);
                origins.push_back(origins.back());
            }
        }
        if (stack_shift[k]) shifts.push_back({out.glyphs.size(), stack_shift[k]});
        out.glyphs.push_back(g);
        origins.push_back(l.baseline);
        last_member = it.member;
    }
    // The row stands where its own text does; marks over it and pieces
    // hanging below do not make it taller.
    out.box = lines[core].box;
    for (size_t m : group) {
        out.box.x0 = std::min(out.box.x0, lines[m].box.x0);
        out.box.x1 = std::max(out.box.x1, lines[m].box.x1);
    }
    mark_shifts(out, origins);
    for (const auto& sh : shifts) out.glyphs[sh.first].shift = sh.second;
    return out;
}

// How `num` stands over `den` as a fraction's two parts: close under one
// another and centred on one axis, the narrower within the wider; tight
// when their boxes overlap more than lines of text do.
enum class stack_kind { none, apart, tight };

bool barred(const text_line& num, const text_line& den, float em, const std::vector<rect>& bars) {
    const float x0 = std::min(num.box.x0, den.box.x0), x1 = std::max(num.box.x1, den.box.x1);
    return std::any_of(bars.begin(), bars.end(), [&](const rect& b) {
        return b.height() <= kBarThick * em && b.cy() >= num.baseline - kBarAbove * em &&
               b.cy() <= den.baseline - kBarOver * em && b.x0 <= x0 + 1 && b.x1 >= x1 - 1 &&
               b.x0 >= x0 - kBarPast * em && b.x1 <= x1 + kBarPast * em;
    });
}

// Whether a line reads as running text: kProseWords words of two letters
// or more and no sign of a formula among them. A formula is set in
// letters, figures and signs, its terms ("ax + bc") set apart by signs.
bool prose_line(const text_line& l) {
    size_t words = 0, letters = 0;
    for (const glyph& g : l.glyphs) {
        const char32_t c = g.c;
        if (formula_sign(c)) return false;
        if (blank(c)) {
            words += letters >= 2;
            letters = 0;
        } else if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c >= 0xC0) {
            letters++;
        }
    }
    return words + (letters >= 2) >= kProseWords;
}

// What the fraction step asks of each line again and again (a page of map
// labels has thousands of pairs to try), known once per line.
struct line_facts {
    std::vector<float> size;
    std::vector<char> mergeable, prose;
    explicit line_facts(const std::vector<text_line>& lines)
        : size(lines.size()), mergeable(lines.size()), prose(lines.size()) {
        for (size_t i = 0; i < lines.size(); i++) update(lines, i);
    }
    void update(const std::vector<text_line>& lines, size_t i) {
        size[i] = lines[i].size();
        mergeable[i] = reader::mergeable(lines[i]);
        prose[i] = prose_line(lines[i]);
    }
};

stack_kind stacked(const text_line& num, const text_line& den, float num_size, float den_size,
                   const std::vector<rect>& bars) {
    const rect& a = num.box;
    const rect& b = den.box;
    const float em = std::max(kMinSize, std::min(num_size, den_size));
    const float h = std::max(0.1f, std::min(a.height(), b.height()));
    if (b.y0 - a.y1 > kStackGap * em || den.baseline <= num.baseline) return stack_kind::none;
    // Set tight, only their own bar makes them a fraction (whatever their
    // glyphs' centres do: a radical drawn before a numerator's digits).
    if (b.y0 < a.y1 - kStackOverlap * h)
        return b.y0 > a.y0 && den.baseline - num.baseline >= kStackApart * em && barred(num, den, em, bars)
                   ? stack_kind::tight
                   : stack_kind::none;
    const rect& narrow = a.width() <= b.width() ? a : b;
    const rect& wide = a.width() <= b.width() ? b : a;
    if (narrow.x0 < wide.x0 - 1 || narrow.x1 > wide.x1 + 1) return stack_kind::none;
    if (std::fabs(a.cx() - b.cx()) > kStackCentre * wide.width() + 1) return stack_kind::none;
    // Its own bar drawn between them makes them a fraction at the row's
    // size too (a displayed formula's).
    if (den.baseline - num.baseline >= kStackApart * em && barred(num, den, em, bars))
        return stack_kind::tight;
    return stack_kind::apart;
}

// The row a fraction stands in: a line of a larger size whose baseline
// lies between the fraction's two baselines, that ends just left of it
// (or begins just right of it). Answers its index, or lines.size().
size_t row_of(const std::vector<text_line>& lines, const line_facts& facts, size_t num, size_t den,
              stack_kind kind, bool& left) {
    const text_line& a = lines[num];
    const text_line& b = lines[den];
    rect stack = a.box;
    stack.add(b.box);
    const float small = std::max(facts.size[num], facts.size[den]);
    size_t best = lines.size();
    float best_gap = 0;
    for (size_t r = 0; r < lines.size(); r++) {
        const text_line& row = lines[r];
        if (r == num || r == den || row.baseline <= a.baseline || row.baseline >= b.baseline ||
            !facts.mergeable[r])
            continue;
        const float size = facts.size[r];
        if (small > (kind == stack_kind::tight ? kTightSize : kScriptSize) * size) continue;
        const float reach = kStackReach * std::max(kMinSize, size);
        const bool before = row.box.x1 <= stack.x0 + 1 && stack.x0 - row.box.x1 <= reach;
        const bool after = row.box.x0 >= stack.x1 - 1 && row.box.x0 - stack.x1 <= reach;
        if (!before && !after) continue;
        const float gap = before ? stack.x0 - row.box.x1 : row.box.x0 - stack.x1;
        if (best == lines.size() || gap < best_gap) {
            best = r;
            best_gap = gap;
            left = before;
        }
    }
    return best;
}

// A word space between two pieces of a merged line.
glyph space_between(const glyph& prev, const glyph& next) {
    glyph sp = prev;
    sp.c = U' ';
    sp.shift = 0;
    sp.box = {prev.box.x1, prev.box.y0, std::max(prev.box.x1, next.box.x0), prev.box.y1};
    return sp;
}

// A letter, of any script but those written right to left.
bool letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000 && !is_right_to_left(c));
}

// The lone inked glyph of a line, or null.
const glyph* lone_glyph(const text_line& l) {
    const glyph* one = nullptr;
    for (const glyph& g : l.glyphs) {
        if (blank(g.c)) continue;
        if (one) return nullptr;
        one = &g;
    }
    return one;
}

// The glyphs of a line that holds only a drop cap: one letter, or a
// chapter's number of a few figures set close (a scripture's chapter at
// its first verse); empty otherwise.
std::vector<glyph> cap_glyphs(const text_line& l) {
    std::vector<glyph> cap;
    if (!l.horizontal || l.rotation != 0) return cap;
    if (const glyph* g = lone_glyph(l)) {
        if (letter(g->c) || (g->c >= U'0' && g->c <= U'9')) cap.push_back(*g);
        return cap;
    }
    for (const glyph& g : l.glyphs) {
        if (blank(g.c)) continue;
        if (!(g.c >= U'0' && g.c <= U'9') || cap.size() == kCapFigures ||
            (!cap.empty() &&
             (g.size != cap.back().size || g.box.x0 > cap.back().box.x1 + kCapFigureGap * g.size)))
            return {};
        cap.push_back(g);
    }
    return cap;
}

// A drop cap joins the first line beside it, where its word goes on: the
// letter is a line of its own, as tall as several of the lines beside it,
// which read as a fraction's parts around it or as lines that start
// their paragraph. Nothing parts the letter from a word going on in
// small letters or small capitals; any other first line starts a word of
// its own, as the text after a chapter's number does.
void join_drop_caps(std::vector<text_line>& lines) {
    std::vector<size_t> caps;
    for (size_t c = 0; c < lines.size(); c++)
        if (!cap_glyphs(lines[c]).empty()) caps.push_back(c);
    // Letters standing alone by the score (a diagram's labels, a grid of
    // them) are no drop caps, and are not weighed against every line.
    if (caps.empty() || caps.size() > kMostCaps) return;
    std::vector<char> gone(lines.size(), 0);
    bool any = false;
    for (size_t c : caps) {
        const text_line& cap = lines[c];
        const std::vector<glyph> cap_text = cap_glyphs(cap);
        const glyph* g = &cap_text.front();
        // The lines beside it, whose baselines lie within its height.
        size_t first = lines.size();
        std::vector<size_t> beside;
        for (size_t k = 0; k < lines.size(); k++) {
            const text_line& l = lines[k];
            // Where it stands first: every letter is weighed against every
            // line, and a line's size and ink take a pass over its glyphs.
            if (k == c || gone[k] || l.baseline <= cap.box.y0 || l.baseline > cap.box.y1 ||
                l.box.x0 < cap.box.x1 - std::max(1.0f, kCapBearing * g->size) || !mergeable(l))
                continue;
            const float em = l.size();
            if (em <= 0 || g->size < kCapSize * em || l.box.x0 - cap.box.x1 > kCapGap * em) continue;
            beside.push_back(k);
            if (first == lines.size() || l.baseline < lines[first].baseline) first = k;
        }
        if (beside.size() < 2) continue;
        float least = lines[beside[0]].size(), most = least;
        for (size_t k : beside) {
            least = std::min(least, lines[k].size());
            most = std::max(most, lines[k].size());
        }
        if (most > kCapLineSizes * least) continue;
        // The letter's frame can reach a line further than its ink (a
        // browser's float with its padding): the line under the last one
        // beside it, at their pitch, that starts where they do, is beside
        // it too. (The output sinks the letter through the lines its ink
        // reaches, and sizes it by them.)
        const size_t sunk = beside.size();
        std::sort(beside.begin(), beside.end(),
                  [&](size_t a, size_t b) { return lines[a].baseline < lines[b].baseline; });
        const float pitch = lines[beside[1]].baseline - lines[beside[0]].baseline;
        const text_line& last = lines[beside.back()];
        for (size_t k = 0; k < lines.size() && pitch > 0; k++) {
            const text_line& l = lines[k];
            if (k != c && !gone[k] && mergeable(l) && std::fabs(l.box.x0 - last.box.x0) <= kCapAlign &&
                std::fabs(l.baseline - last.baseline - pitch) <= kCapPitch * pitch &&
                std::find(beside.begin(), beside.end(), k) == beside.end()) {
                beside.push_back(k);
                break;
            }
        }
        text_line& to = lines[first];
        // It sinks: its foot stands below the first line's.
        if (cap.baseline < to.baseline + 0.5f * to.size()) continue;
        std::vector<glyph> glyphs = cap_text;
        // (Small capitals are letters smaller than the text's under them.)
        const glyph& next = to.glyphs.front();
        const bool goes_on =
            letter(g->c) && letter(next.c) &&
            ((next.c >= U'a' && next.c <= U'z') || next.size <= kSmallCapShare * lines[beside[1]].size());
        if (!goes_on) {
            // (A space of the text's own size: one of the cap's would open
            // its first line with that much white.)
            glyph sp = space_between(glyphs.back(), to.glyphs.front());
            sp.size = to.glyphs.front().size;
            sp.font = to.glyphs.front().font;
            glyphs.push_back(sp);
        }
        glyphs.insert(glyphs.end(), to.glyphs.begin(), to.glyphs.end());
        to.glyphs = std::move(glyphs);
        // The row stands where its own text does, and so do the lines
        // under it beside the letter: the letter, not an indent, moved
        // them in, and the output sinks it through as many.
        for (size_t k : beside) lines[k].box.x0 = std::min(lines[k].box.x0, cap.box.x0);
        to.drop_cap = uint8_t(std::min<size_t>(sunk, kMostCapLines));
        gone[c] = 1;
        any = true;
    }
    if (any) drop_marked(lines, gone);
}

// Fractions set in a row's text (a script-size numerator over its
// denominator beside the row, or one at the row's size set tight) join
// their row: the numerator raised, then the denominator lowered, so that
// the output reads them in that order on the row's line rather than as
// two lines of their own under it (the denominator first, being further
// left).
void join_inline_fractions(std::vector<text_line>& lines, const std::vector<rect>& bars) {
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lines[a].box.y0 < lines[b].box.y0; });
    std::vector<char> gone(lines.size(), 0);
    line_facts facts(lines);
    bool any = false;
    for (size_t i = 0; i < order.size(); i++) {
        const size_t n = order[i];
        if (gone[n] || !facts.mergeable[n]) continue;
        for (size_t j = i + 1;
             j < order.size() && lines[order[j]].box.y0 < lines[n].box.y1 + lines[n].box.height(); j++) {
            const size_t d = order[j];
            // Two lines of running text one over the other (a column's,
            // beside a larger quote in the next column) are no fraction.
            if (gone[d] || !facts.mergeable[d] || facts.prose[n] || facts.prose[d]) continue;
            const stack_kind kind = stacked(lines[n], lines[d], facts.size[n], facts.size[d], bars);
            if (kind == stack_kind::none) continue;
            bool left = true;
            const size_t r = row_of(lines, facts, n, d, kind, left);
            if (r == lines.size() || gone[r]) continue;
            text_line& row = lines[r];
            std::vector<const text_line*> parts = {&lines[n], &lines[d]};
            // A tight fraction reads as one word, as text extractors give
            // it (and as a row's pieces merged do): the part that starts
            // further left first.
            const bool tight = kind == stack_kind::tight;
            if (tight && lines[d].box.x0 < lines[n].box.x0) std::swap(parts[0], parts[1]);
            if (left)
                parts.insert(parts.begin(), &row);
            else
                parts.push_back(&row);
            text_line out;
            out.horizontal = true;
            out.baseline = row.baseline;
            for (const text_line* part : parts) {
                // (A tight fraction's parts are one word, and it stands a
                // word apart from its row only where a word space parts
                // them, as a row's pieces merged do.)
                const bool second_of_stack =
                    tight && part != &row && (left ? part == parts[2] : part == parts[1]);
                bool spaced = !out.glyphs.empty() && !blank(out.glyphs.back().c) && !part->glyphs.empty() &&
                              !second_of_stack;
                if (spaced && tight) {
                    const glyph& prev = out.glyphs.back();
                    const glyph& next = part->glyphs.front();
                    const float em =
                        std::max(next.size > 0 ? next.size : kNoSize, prev.size > 0 ? prev.size : kNoSize);
                    spaced = next.box.x0 - prev.box.x1 > kPieceWordGap * em;
                }
                if (spaced) out.glyphs.push_back(space_between(out.glyphs.back(), part->glyphs.front()));
                const int8_t shift = part == &lines[n] ? 1 : part == &lines[d] ? -1 : 0;
                for (const glyph& g : part->glyphs) {
                    out.glyphs.push_back(g);
                    if (shift && !blank(g.c)) out.glyphs.back().shift = shift;
                }
            }
            // The row stands where its own text does.
            out.box = row.box;
            out.box.x0 = std::min({out.box.x0, lines[n].box.x0, lines[d].box.x0});
            out.box.x1 = std::max({out.box.x1, lines[n].box.x1, lines[d].box.x1});
            row = std::move(out);
            facts.update(lines, r);
            gone[n] = gone[d] = 1;
            any = true;
            break;
        }
    }
    if (any) drop_marked(lines, gone);
}

}  // namespace

bool formula_sign(char32_t c) {
    return c == U'+' || c == U'=' || c == U'<' || c == U'>' || c == U'^' || c == 0xB1 || c == 0xD7 ||
           c == 0xF7 || (c >= 0x2200 && c <= 0x22FF);
}

bool large_operator(char32_t c) {
    return (c >= 0x220F && c <= 0x2211) || (c >= 0x222B && c <= 0x2233) || (c >= 0x22C0 && c <= 0x22C3) ||
           (c >= 0x2A00 && c <= 0x2A0C);
}

namespace {

// The one inked glyph of a line that is a large operator's sign, or null.
const glyph* sign_of(const text_line& l) {
    if (!mergeable(l) || inked(l) != 1) return nullptr;
    for (const glyph& g : l.glyphs)
        if (!blank(g.c)) return large_operator(g.c) ? &g : nullptr;
    return nullptr;
}

// A sum's or an integral's limits, which the text extractor gives as
// small lines of their own over and under the sign, stay with the sign:
// they are taken out before the row's pieces are joined (the lower one
// would join the row under the formula, and the sign's line would read
// as small text) and put back after the sign, wherever it went.
struct limits {
    glyph sign;
    std::vector<glyph> glyphs;  // the lower limit lowered, then the upper raised
};

std::vector<limits> take_limits(std::vector<text_line>& lines) {
    std::vector<limits> out;
    std::vector<char> gone(lines.size(), 0);
    for (size_t s = 0; s < lines.size(); s++) {
        const glyph* sign = gone[s] ? nullptr : sign_of(lines[s]);
        if (!sign) continue;
        const rect box = sign->box;
        const float size = sign->size > 0 ? sign->size : lines[s].size();
        // Each side's pieces (a limit may come as several, "k 1" and "=").
        std::vector<size_t> side[2];  // 0 under, 1 over
        rect extent[2];
        for (size_t l = 0; l < lines.size(); l++) {
            const text_line& p = lines[l];
            if (l == s || gone[l] || !mergeable(p) || sign_of(p) || p.size() > kLimitSize * size) continue;
            const float across = std::min(p.box.x1, box.x1) - std::max(p.box.x0, box.x0);
            if (across <= 0) continue;
            const float gap = kLimitGap * std::max(kMinSize, p.size());
            const float into = kLimitInto * box.height();
            int at = -1;
            if (p.box.y0 < box.y0 && p.box.cy() <= box.y0 + into && p.box.y1 >= box.y0 - gap)
                at = 1;
            else if (p.box.y1 > box.y1 && p.box.cy() >= box.y1 - into && p.box.y0 <= box.y1 + gap)
                at = 0;
            if (at < 0) continue;
            if (side[at].empty())
                extent[at] = p.box;
            else
                extent[at].add(p.box);
            side[at].push_back(l);
        }
        // A limit stands centred on its sign; pieces off to one side are
        // the formula's other rows.
        for (int at = 0; at < 2; at++) {
            const float wide = std::max(extent[at].width(), box.width());
            if (!side[at].empty() && std::fabs(extent[at].cx() - box.cx()) > kLimitCentre * wide + 1)
                side[at].clear();
        }
        if (side[0].empty() && side[1].empty()) continue;
        limits taken;
        taken.sign = *sign;
        for (int at = 0; at < 2; at++) {
            std::vector<glyph> piece;
            for (size_t l : side[at]) {
                for (const glyph& g : lines[l].glyphs)
                    if (!blank(g.c)) piece.push_back(g);
                gone[l] = 1;
            }
            // Across the limit, whichever piece each glyph came in.
            std::stable_sort(piece.begin(), piece.end(),
                             [](const glyph& a, const glyph& b) { return a.box.cx() < b.box.cx(); });
            for (glyph& g : piece) g.shift = at ? 1 : -1;
            taken.glyphs.insert(taken.glyphs.end(), piece.begin(), piece.end());
        }
        out.push_back(std::move(taken));
    }
    if (!out.empty()) drop_marked(lines, gone);
    return out;
}

bool same_glyph(const glyph& a, const glyph& b) {
    return a.c == b.c && a.box.x0 == b.box.x0 && a.box.y0 == b.box.y0 && a.box.x1 == b.box.x1 &&
           a.box.y1 == b.box.y1;
}

// The limits go right after their sign; the line keeps its box (the row
// stands where its own text does).
void put_limits(std::vector<text_line>& lines, const std::vector<limits>& taken) {
    for (const limits& t : taken)
        for (text_line& l : lines) {
            auto at = std::find_if(l.glyphs.begin(), l.glyphs.end(),
                                   [&](const glyph& g) { return same_glyph(g, t.sign); });
            if (at == l.glyphs.end()) continue;
            l.glyphs.insert(at + 1, t.glyphs.begin(), t.glyphs.end());
            break;
        }
}

// Whether a line is a list item's label alone: a bullet sign, or a number
// or a single letter closed by a full stop or a parenthesis.
bool lone_label(const text_line& l) {
    std::u32string s;
    for (const glyph& g : l.glyphs)
        if (g.c != U' ') s.push_back(g.c);
    if (s.size() == 1) return bullet_sign(s[0]);
    if (s.size() < 2 || (s.back() != U'.' && s.back() != U')')) return false;
    const std::u32string body = s.substr(0, s.size() - 1);
    if (body.size() == 1 && ((body[0] >= U'a' && body[0] <= U'z') || (body[0] >= U'A' && body[0] <= U'Z')))
        return true;
    return body.size() <= kLabelDigits &&
           std::all_of(body.begin(), body.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

// The lines that start with a label of a list set with its labels
// hanging out left of its text: a label alone or one its item's text
// follows, with another such of its size flush over or under it. In a
// column beside another (a list set in two), the labels hang into the
// gutter, as close to the text of the column on their left as to their
// own; they start their own item's row, never end that text's.
std::vector<char> hanging_labels(const std::vector<text_line>& lines) {
    std::vector<size_t> labels;
    for (size_t i = 0; i < lines.size(); i++) {
        list_item item;
        if (lines[i].horizontal && (lone_label(lines[i]) || list_label(lines[i], item))) labels.push_back(i);
    }
    std::vector<char> out(lines.size(), 0);
    for (size_t a : labels)
        for (size_t b : labels) {
            const text_line &p = lines[a], &q = lines[b];
            if (a == b || std::fabs(p.box.x0 - q.box.x0) > kLabelFlush ||
                std::fabs(p.size() - q.size()) > kLabelSizes * std::max(p.size(), q.size()) ||
                std::min(p.box.y1, q.box.y1) > std::max(p.box.y0, q.box.y0))
                continue;
            out[a] = 1;
            break;
        }
    return out;
}

// The pieces of each row, joined.
void merge_rows(std::vector<text_line>& lines) {
    const std::vector<char> hanging = hanging_labels(lines);
    // A text that starts left of a hanging label and ends short of the
    // label's end stays apart from it; one reaching over the whole label is
    // the row the label is set over.
    auto ends_left_of = [&](size_t label, size_t other) {
        return hanging[label] && lines[other].box.x0 < lines[label].box.x0 &&
               lines[other].box.x1 < lines[label].box.x1;
    };
    std::vector<int> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lines[size_t(a)].box.y0 < lines[size_t(b)].box.y0; });
    std::vector<int> up(lines.size());
    std::iota(up.begin(), up.end(), 0);
    std::vector<std::vector<size_t>> groups(lines.size());
    std::vector<size_t> core(lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        groups[i] = {i};
        core[i] = i;
    }
    bool any = false;
    for (size_t i = 0; i < order.size(); i++) {
        const text_line& a = lines[size_t(order[i])];
        if (!mergeable(a)) continue;
        // Only lines that start above this one's foot can share its row.
        for (size_t j = i + 1; j < order.size() && lines[size_t(order[j])].box.y0 < a.box.y1; j++) {
            const text_line& b = lines[size_t(order[j])];
            // The part of a row a fill hides stays apart from the part
            // that shows: it reads behind the fill, not on in the row.
            if (!mergeable(b) || hidden_line(a) != hidden_line(b) || !interleave(a, b) || collide(a, b) ||
                two_texts(a, b) || ends_left_of(size_t(order[i]), size_t(order[j])) ||
                ends_left_of(size_t(order[j]), size_t(order[i])))
                continue;
            int ra = root(up, order[i]), rb = root(up, order[j]);
            if (ra == rb) continue;
            size_t ca = core[size_t(ra)], cb = core[size_t(rb)];
            if (!cores_share_row(lines[ca].box, lines[cb].box)) continue;
            int keep = std::min(ra, rb), gone = std::max(ra, rb);
            up[size_t(gone)] = keep;
            core[size_t(keep)] = core_of(lines, ca, cb);
            auto& into = groups[size_t(keep)];
            into.insert(into.end(), groups[size_t(gone)].begin(), groups[size_t(gone)].end());
            groups[size_t(gone)].clear();
            any = true;
        }
    }
    if (!any) return;
    std::vector<text_line> out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        std::vector<size_t>& g = groups[i];
        std::sort(g.begin(), g.end());
        if (g.size() == 1)
            out.push_back(std::move(lines[i]));
        else if (g.size() > 1)
            out.push_back(merge_group(lines, g, core[i]));
    }
    lines = std::move(out);
}

// The white gaps between the words of a piece: between inked glyphs set
// apart. Their number and the narrowest and widest.
struct gap_span {
    size_t n = 0;
    float least = 1e9f, most = -1e9f;
    void add(float gap) {
        n++;
        least = std::min(least, gap);
        most = std::max(most, gap);
    }
    void add(const gap_span& o) {
        n += o.n;
        least = std::min(least, o.least);
        most = std::max(most, o.most);
    }
    // Whether the gaps are stretched alike, as a justified line's spaces
    // are. A table's gutter stands far wider than the spaces in its cells.
    // They stand wider than a word space, too: only stretched spaces
    // part a line in pieces (a formula's close-set pieces do not join),
    // but where the line reads right to left: its producer parts it where
    // the direction turns, at a plain word space.
    bool even(float em, bool right_to_left = false) const {
        return least >= (right_to_left ? kRunSpaceLeast : kStretchLeast) * em &&
               most <= kEvenGaps * least + kEvenSlack;
    }
};

gap_span word_gaps(const text_line& l) {
    gap_span out;
    // A right-to-left line is listed in logical order by now: its gaps
    // stand between glyphs in the page's order.
    std::vector<const glyph*> ink;
    for (const glyph& g : l.glyphs)
        if (!blank(g.c)) ink.push_back(&g);
    if (std::any_of(ink.begin(), ink.end(), [](const glyph* g) { return is_right_to_left(g->c); }))
        std::stable_sort(ink.begin(), ink.end(),
                         [](const glyph* a, const glyph* b) { return a->box.x0 < b->box.x0; });
    const glyph* prev = nullptr;
    for (const glyph* g : ink) {
        const float em = g->size > 0 ? g->size : kNoSize;
        if (prev && g->box.x0 - prev->box.x1 > kPieceWordGap * em) out.add(g->box.x0 - prev->box.x1);
        prev = g;
    }
    return out;
}

// Whether l holds `n` letters in a row: a word, no figure or sign.
bool letter_run(const text_line& l, size_t n) {
    size_t run = 0;
    for (const glyph& g : l.glyphs) {
        const char32_t c = g.c;
        const bool letter = c < 0x80 ? std::isalpha(int(c)) != 0
                                     : c >= 0xC0 && c != 0xD7 && c != 0xF7 && (c < 0x2000 || c >= 0x3000);
        run = letter ? run + 1 : 0;
        if (run >= n) return true;
    }
    return false;
}

// The lone word spaces a producer draws apart, each a piece of its own in
// the middle of a justified line's stretched gap, by baseline.
struct lone_space {
    float baseline, x0, x1;
};

std::vector<lone_space> lone_spaces(const std::vector<text_line>& lines) {
    std::vector<lone_space> out;
    for (const text_line& l : lines)
        if (l.horizontal && l.rotation == 0 && l.glyphs.size() == 1 && l.glyphs[0].c == U' ' &&
            std::isfinite(l.baseline))
            out.push_back({l.baseline, l.box.x0, l.box.x1});
    std::sort(out.begin(), out.end(),
              [](const lone_space& a, const lone_space& b) { return a.baseline < b.baseline; });
    return out;
}

// Whether one word space, drawn by the producer, parts pieces a and b of a
// row (a left of b): at a's end (or taken off it) or b's start, or alone
// between them. A
// table's gutter holds none; a justified line's stretched space holds one,
// however wide it stands.
bool one_space_between(const text_line& a, const text_line& b, const std::vector<lone_space>& spaces) {
    const std::vector<glyph>&ga = a.glyphs, &gb = b.glyphs;
    if (a.word_space_after) return gb.empty() || !blank(gb[0].c);
    if (ga.size() >= 2 && ga.back().c == U' ' && !blank(ga[ga.size() - 2].c))
        return gb.empty() || !blank(gb[0].c);
    if (gb.size() >= 2 && gb[0].c == U' ' && !blank(gb[1].c)) return ga.empty() || !blank(ga.back().c);
    if (ga.empty() || gb.empty() || blank(ga.back().c) || blank(gb[0].c)) return false;
    const float reach = 0.25f * a.size();
    size_t n = 0;
    for (auto o = std::lower_bound(spaces.begin(), spaces.end(), a.baseline - reach,
                                   [](const lone_space&sp, float y) { return sp.baseline < y; });
         o != spaces.end() && o->baseline <= a.baseline + reach; ++o)
        n += o->x0 >= a.box.x1 - kSpaceTouch && o->x1 <= b.box.x0 + kSpaceTouch;
    return n == 1;
}

// The runs of pieces of `row` (left to right, close and of one size) whose
// gaps, between and within them, are all stretched alike: each the
// longest from where it starts, two gaps at least (one cannot tell), or
// two pieces of one word each that one drawn word space parts.
void even_runs(const std::vector<text_line>& lines, const std::vector<size_t>& row,
               const std::vector<lone_space>& spaces, std::vector<std::vector<size_t>>& out) {
    std::vector<gap_span> own;
    for (size_t i : row) own.push_back(word_gaps(lines[i]));
    for (size_t a = 0; a < row.size();) {
        gap_span all = own[a];
        const float em = lines[row[a]].size();
        size_t b = a + 1, end = a + 1;
        bool rtl = right_to_left(lines[row[a]]);
        for (; b < row.size() && b - a < kStretchPieces; b++) {
            gap_span more = all;
            more.add(lines[row[b]].box.x0 - lines[row[b - 1]].box.x1);
            more.add(own[b]);
            rtl = rtl || right_to_left(lines[row[b]]);
            if (more.n >= 2 && !more.even(em, rtl)) break;
            all = more;
            if (all.n >= 2) end = b + 1;
        }
        if (end == a + 1 && a + 1 < row.size() && own[a].n == 0 && own[a + 1].n == 0) {
            const text_line &l = lines[row[a]], &r = lines[row[a + 1]];
            if (r.box.x0 - l.box.x1 >= kStretchLeast * em && one_space_between(l, r, spaces)) end = a + 2;
        }
        if (end - a > 1) {
            out.emplace_back(row.begin() + long(a), row.begin() + long(end));
            a = end;
        } else
            a++;
    }
}

}  // namespace

void join_stretched_rows(std::vector<text_line>& lines) {
    std::vector<size_t> order;
    // (Right-to-left pieces too: each reads in logical order, and the row
    // joined reads its pieces from the right.)
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].horizontal && lines[i].rotation == 0 && inked(lines[i]) && lines[i].size() > 0 &&
            std::isfinite(lines[i].baseline))
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const text_line &p = lines[a], &q = lines[b];
        return p.baseline != q.baseline ? p.baseline < q.baseline : p.box.x0 < q.box.x0;
    });
    const std::vector<lone_space> spaces = lone_spaces(lines);
    // The rows' runs of close pieces of one size, left to right: close,
    // or parted by one drawn word space.
    std::vector<std::vector<size_t>> runs;
    for (size_t k = 0; k < order.size();) {
        size_t end = k + 1;
        const float em = lines[order[k]].size();
        while (end < order.size() && lines[order[end]].baseline - lines[order[k]].baseline <= 0.25f * em)
            end++;
        std::vector<size_t> row(order.begin() + long(k), order.begin() + long(end));
        std::sort(row.begin(), row.end(),
                  [&](size_t a, size_t b) { return lines[a].box.x0 < lines[b].box.x0; });
        for (size_t i = 0; i < row.size(); i++) {
            const text_line& l = lines[row[i]];
            if (i > 0 && !runs.back().empty()) {
                const text_line& prev = lines[runs.back().back()];
                const float a = prev.size(), b = l.size(), gap = l.box.x0 - prev.box.x1;
                if (gap > 0 && (gap <= kStretchMost * std::min(a, b) || one_space_between(prev, l, spaces)) &&
                    std::fabs(a - b) <= kStretchSize * std::max(a, b)) {
                    runs.back().push_back(row[i]);
                    continue;
                }
            }
            runs.push_back({row[i]});
        }
        k = end;
    }
    std::vector<std::vector<size_t>> cut;
    for (const std::vector<size_t>& r : runs)
        if (r.size() > 1) even_runs(lines, r, spaces, cut);
    if (cut.empty()) return;
    // Such a run is a line of running text where a line of the column over
    // or under it, whole or joined already, ends where it does.
    struct extent {
        float x0, x1, baseline, size;
        bool words;  // of several words: a line of text, not a lone cell
    };
    std::vector<extent> whole;  // by baseline
    for (size_t i : order) {
        const text_line& l = lines[i];
        const bool words =
            std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return blank(g.c); });
        extent e{l.box.x0, l.box.x1, l.baseline, l.size(), words};
        // Pieces that touch on one baseline, with no space between them
        // (a right-to-left line drawn run by run, a word in another font),
        // read as one line already: it is whole up to the last of them.
        if (!whole.empty()) {
            const extent& p = whole.back();
            const float em = std::max(p.size, e.size);
            auto touch = [&](const extent& l, const extent& r) {
                return r.x0 >= l.x1 - kPieceOverrunTouch && r.x0 - l.x1 <= kPieceWordGap * em;
            };
            if (std::fabs(p.baseline - e.baseline) <= kTouchBaseline * em &&
                std::fabs(p.size - e.size) <= kStretchSize * em && (touch(p, e) || touch(e, p)))
                whole.push_back(
                    {std::min(p.x0, e.x0), std::max(p.x1, e.x1), p.baseline, p.size, p.words || e.words});
        }
        whole.push_back(e);
    }
    std::stable_sort(whole.begin(), whole.end(),
                     [](const extent& a, const extent& b) { return a.baseline < b.baseline; });
    auto lower = [](const extent& o, float y) { return o.baseline < y; };
    // A producer that sets each word of a justified line apart leaves no
    // line of the column whole: there, runs of three lone words or more
    // over and under one another that start and end together are its
    // lines. (Runs of figures may stand as evenly in a table's rows, each
    // reaching as far as the next; pieces of several words the extractor
    // cut at some spaces only need a whole line to end with.)
    struct peer {
        extent e;
        size_t run;
    };
    std::vector<peer> peers;
    for (size_t c = 0; c < cut.size(); c++) {
        size_t worded = 0;
        for (size_t k = 0; k < cut[c].size(); k++) {
            const std::vector<glyph>& g = lines[cut[c][k]].glyphs;
            if (std::any_of(g.begin(), g.end(), [](const glyph& x) { return blank(x.c); })) break;
            worded += letter_run(lines[cut[c][k]], 2);
            if (k >= 2 && 2 * worded > k + 1) {
                const text_line& first = lines[cut[c].front()];
                peers.push_back(
                    {{first.box.x0, lines[cut[c][k]].box.x1, first.baseline, first.size(), true}, c});
            }
        }
    }
    auto matches = [](const extent& o, const extent& e) {
        return std::fabs(o.baseline - e.baseline) > 0.5f * e.size &&
               std::fabs(o.baseline - e.baseline) <= kStretchPitch * e.size &&
               std::fabs(o.size - e.size) <= kStretchSize * e.size &&
               std::fabs(o.x1 - e.x1) <= kStretchEdge && std::fabs(o.x0 - e.x0) <= kStretchIndent * e.size;
    };
    // `words`: only a line of words will do. `run`: the cut run e is of.
    auto neighbour = [&](const extent& e, bool words, size_t run) {
        const float reach = kStretchPitch * e.size;
        for (auto o = std::lower_bound(whole.begin(), whole.end(), e.baseline - reach, lower);
             o != whole.end() && o->baseline <= e.baseline + reach; ++o)
            if ((o->words || !words) && matches(*o, e)) return true;
        for (const peer& p : peers)
            if (p.run != run && matches(p.e, e) && std::fabs(p.e.x0 - e.x0) <= kStretchEdge &&
                std::any_of(peers.begin(), peers.end(),
                            [&](const peer& q) { return q.run == run && q.e.x1 == e.x1; }))
                return true;
        return false;
    };
    std::vector<char> joined(cut.size(), 0), gone(lines.size(), 0);
    for (int pass = 0; pass < kStretchPasses; pass++) {
        bool more = false;
        for (size_t c = 0; c < cut.size(); c++) {
            if (joined[c]) continue;
            // A run may reach on over the gutter into the next column's
            // line, stretched alike: its part up to the end of a line of
            // words beside it is the line, the rest a run of its own. (A
            // row of a table's cells ends where other rows' cells do.)
            const text_line& first = lines[cut[c].front()];
            auto up_to = [&](size_t end) {
                return extent{first.box.x0, lines[cut[c][end - 1]].box.x1, first.baseline, first.size(),
                              true};
            };
            size_t end = cut[c].size();
            while (end >= 2 && !neighbour(up_to(end), end < cut[c].size(), c)) end--;
            if (end < 2) continue;
            const extent e = up_to(end);
            if (end < cut[c].size()) {
                std::vector<size_t> rest(cut[c].begin() + long(end), cut[c].end());
                cut[c].resize(end);
                if (rest.size() > 1) {
                    cut.push_back(std::move(rest));
                    joined.push_back(0);
                }
            }
            joined[c] = 1;
            whole.insert(std::lower_bound(whole.begin(), whole.end(), e.baseline, lower), e);
            more = true;
        }
        if (!more) break;
    }
    for (size_t c = 0; c < cut.size(); c++) {
        if (!joined[c]) continue;
        long lean = 0;
        for (size_t k : cut[c])
            for (const glyph& g : lines[k].glyphs)
                lean += is_right_to_left(g.c) ? 1 : (g.c < 0x80 && std::isalpha(int(g.c))) ? -1 : 0;
        if (lean <= 0) {
            text_line& into = lines[cut[c].front()];
            for (size_t k = 1; k < cut[c].size(); k++) {
                glyph space;
                space.c = U' ';
                space.size = into.glyphs.back().size;
                space.font = into.glyphs.back().font;
                space.rgb = into.glyphs.back().rgb;
                append_piece(into, lines[cut[c][k]], space);
                gone[cut[c][k]] = 1;
            }
            continue;
        }
        // A right-to-left row reads from its right piece leftwards.
        text_line row = lines[cut[c].back()];
        for (size_t k = cut[c].size() - 1; k-- > 0;) {
            const text_line& next = lines[cut[c][k]];
            glyph space = row.glyphs.back();
            space.c = U' ';
            space.box = {next.box.x1, next.box.y0, row.box.x0, next.box.y1};
            row.glyphs.push_back(space);
            row.glyphs.insert(row.glyphs.end(), next.glyphs.begin(), next.glyphs.end());
            row.box.add(next.box);
            row.fixed_pitch = row.fixed_pitch && next.fixed_pitch;
        }
        row.word_space_after = lines[cut[c].front()].word_space_after;
        lines[cut[c].front()] = std::move(row);
        for (size_t k = 1; k < cut[c].size(); k++) gone[cut[c][k]] = 1;
    }
    drop_marked(lines, gone);
}

// The small letter of a capital of the Latin, Greek and Cyrillic
// alphabets, or 0 for any other character.
char32_t small_of(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : 0;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : 0;
    return 0;
}

// Words set in small capitals as a setter draws them (a heading's
// "Experience", a CV's "Licenses and Memberships"): a capital, then
// capitals of its font a size smaller (within kSmallCapShare of its
// size) right after it; and, on a line holding such a word, words of
// those smaller capitals alone ("and"). The smaller capitals are the
// word's small letters: they read so, in the capital's size, set in
// small capitals. A drop cap or an initial much larger than the letters
// after it is no capital of small capitals.
void mark_small_caps(std::vector<text_line>& lines) {
    constexpr float kSmallCapLeast = 0.6f, kSmallCapMost = 0.85f;
    constexpr float kSmallCapGap =
        0.3f;  // of the capital's size: the white a capital leaves before its word goes on
    // On the capital's baseline: its foot no lower than the capital's and
    // its top lower than the capital's. A symbol's subscript ("V" and a
    // smaller "S" set low) or a raised index is no small capital.
    constexpr float kBaselineSlack = 0.05f;  // of the capital's size
    auto small = [&](const glyph& cap, const glyph& g) {
        return g.font == cap.font && g.shift == 0 && g.size >= kSmallCapLeast * cap.size &&
               g.size <= kSmallCapMost * cap.size && g.box.y1 <= cap.box.y1 + kBaselineSlack * cap.size &&
               g.box.y0 >= cap.box.y0 + kBaselineSlack * cap.size;
    };
    for (text_line& l : lines) {
        if (!l.horizontal || l.rotation != 0) continue;
        std::vector<glyph>& g = l.glyphs;
        struct face {
            int font;
            float size, small;
        };
        std::vector<face> found;
        std::vector<std::pair<size_t, size_t>> words;
        for (size_t i = 0; i < g.size();) {
            if (g[i].c == U' ' || g[i].c == U'\t') {
                i++;
                continue;
            }
            size_t e = i;
            while (e < g.size() && g[e].c != U' ' && g[e].c != U'\t') e++;
            words.push_back({i, e});
            i = e;
        }
        auto take = [&](size_t from, size_t to, float size) {
            for (size_t k = from; k < to; k++) {
                if (const char32_t lower = small_of(g[k].c)) g[k].c = lower;
                g[k].size = size;
                g[k].small_caps = true;
            }
        };
        for (const auto& [a, b] : words) {
            const glyph& cap = g[a];
            if (b - a < 2 || small_of(cap.c) == 0 || cap.shift != 0 || !small(cap, g[a + 1]) ||
                small_of(g[a + 1].c) == 0 || g[a + 1].box.x0 > cap.box.x1 + kSmallCapGap * cap.size)
                continue;
            const float size = g[a + 1].size;
            bool all = true;
            for (size_t k = a + 1; k < b && all; k++)
                all =
                    g[k].font == cap.font && g[k].size == size && (small_of(g[k].c) != 0 || !letter(g[k].c));
            if (!all) continue;
            found.push_back({cap.font, cap.size, size});
            g[a].small_caps = true;
            take(a + 1, b, cap.size);
        }
        if (found.empty()) continue;
        for (const auto& [a, b] : words) {
            if (g[a].small_caps) continue;
            for (const face& f : found) {
                bool all = small_of(g[a].c) != 0;
                for (size_t k = a; k < b && all; k++)
                    all = g[k].font == f.font && g[k].size == f.small && g[k].shift == 0 &&
                          (small_of(g[k].c) != 0 || !letter(g[k].c));
                if (!all) continue;
                take(a, b, f.size);
                break;
            }
        }
    }
}

void merge_interleaved_pieces(std::vector<text_line>& lines, const std::vector<rect>& bars) {
    join_drop_caps(lines);
    const std::vector<limits> taken = take_limits(lines);
    join_inline_fractions(lines, bars);
    merge_rows(lines);
    put_limits(lines, taken);
    mark_small_caps(lines);
}

}  // namespace reader
