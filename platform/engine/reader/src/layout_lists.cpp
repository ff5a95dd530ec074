// Lists: labels at the start of a paragraph's first line, runs of labelled
// paragraphs as lists, and levels by indent.
#include "reader/layout_lists.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <numeric>
#include <string>

#include "reader/layout.h"

namespace reader {

namespace {

constexpr float kLevelStep = 2.0f;  // points of indent that tell two levels apart
constexpr size_t kMaxDigits = 3;    // "1000." starts a sentence more often than a list
constexpr size_t kMaxRoman = 6;     // letters of a roman label, at most
// A label of a word and its number ("NOTE 2").
constexpr size_t kNumberedTagGlyphs = 12;  // glyphs it has, at most
constexpr size_t kTagNumberDigits = 3;     // digits of its number, at most
// A label hanging out left of its item's text.
constexpr float kHangReach = 2.5f;  // line heights over and under it the lines that tell stand within
constexpr float kHangFlush = 1.0f;  // points the starts that line up with its own differ by, at most
// Rows of choices.
constexpr float kChoiceRowOverlap = 0.5f;    // share of the smaller height a piece of the row shares
constexpr float kChoiceBaseline = 0.25f;     // em two labels' baselines may stand apart
constexpr float kChoiceTailGap = 1.0f;       // em after the last choice's text that ends the row
constexpr float kChoiceWordGap = 0.15f;      // em between two pieces that reads as a space
constexpr float kChoiceMinSize = 4.0f;       // points, the least size a piece is taken to have
constexpr float kChoiceLetterGap = 0.5f;     // em, at least, after an option's letter set with no stop,
constexpr float kChoiceLetterSpaces = 1.5f;  // or this many of its text's word spaces
constexpr float kChoiceGutterRows = 3.0f;    // line heights over and under a row its columns are seen within
constexpr float kChoiceColumnLine = 12.0f;   // em a column's line is long, at least
constexpr float kMarksGap = 2.0f;            // em, at least, between a question's text and its marks
constexpr size_t kMarksGlyphs = 24;          // glyphs a marks note has, at most
constexpr float kMarksWordGap = 1.0f;        // em, at least, before marks named as such
// Drawn bullets: as wide as these shares of the line's size at most (a
// ring at most the smaller: a form's option button is about an em) and
// at least, about as wide as tall, standing at most this many ems before
// the line's first glyph, their centre this far over the baseline.
constexpr float kDrawnBulletMax = 0.6f, kDrawnRingMax = 0.5f, kDrawnBulletMin = 0.15f;
// Points a table's first column edge and the text of a line a drawn
// bullet leads differ by, at most, for the column to widen to the bullet.
constexpr float kLabelColumnSnap = 1.0f;
// A lone label's text starts at most this many em past the label's end,
// and the label holds at most this many glyphs.
constexpr float kLoneLabelReach = 3.0f;
constexpr size_t kLoneLabelGlyphs = 5;
// Line heights over and under a lone label the lines whose measure it ends
// stand within, at most: a displayed equation stands apart from the text
// over and under it by more than a line.
constexpr float kRowEndReach = 5.0f;
constexpr float kRowEndFlush = 1.0f;  // points a row's end may miss the measure's, its neighbours' ends
// A dash label's text stands at least this many em after it, and further
// than this many times the line's widest word space.
constexpr float kDashLabelGap = 0.5f, kDashLabelOverSpace = 1.5f;
constexpr float kDrawnBulletSquare = 0.25f;  // of the larger side the two sides may differ by
constexpr float kDrawnBulletReach = 2.0f;
constexpr float kDrawnBulletLow = -0.05f, kDrawnBulletHigh = 0.75f;
// A mark inside a frame at most this many times its size (a check box's
// tick, an option button's dot) is part of that drawing, no bullet.
constexpr float kMarkFrameMax = 4.0f;

bool digit(char32_t c) { return c >= U'0' && c <= U'9'; }

int roman_digit(char32_t c) {
    switch (c | 0x20) {
        case U'i':
            return 1;
        case U'v':
            return 5;
        case U'x':
            return 10;
        case U'l':
            return 50;
        case U'c':
            return 100;
        default:
            return 0;
    }
}

bool right_to_left_piece(const text_line& l) {
    return std::any_of(l.glyphs.begin(), l.glyphs.end(),
                       [](const glyph& g) { return is_right_to_left(g.c); });
}

// Ems of white, and word spaces of its line, at least, that set a key's
// next sign apart from the words before it: an operator in an item's
// formula stands a word space off.
constexpr float kKeyGap = 0.6f;
constexpr float kKeySpaces = 2.0f;

// Signs a key sets before what each stands for: bullets, geometric
// shapes (a half-filled circle), ballot boxes, ticks and crosses.
bool key_sign(char32_t c) {
    return bullet_sign(c) || (c >= 0x25A0 && c <= 0x25FF) || (c >= 0x2610 && c <= 0x2612) ||
           (c >= 0x2713 && c <= 0x2718);
}

// Whether a line labelled `first` is a row of choices: after a tab, a
// label of its kind counts on from it. A line led by a sign with another
// sign further on, set apart by white, standing alone before words of its
// own is one too: the key under a table of signs ("\u25CF full support
// \u25CB not available"). Its first sign is no list's bullet, which the
// output would set as the script's plain one, unlike the others.
bool choice_row(const text_line& l, const list_item& first) {
    if (first.kind == list_kind::bullet && first.label.size() == 1 && key_sign(first.label[0]) &&
        first.label_glyphs > 0) {
        // The white before each word after the label, and the narrowest
        // of them: the line's word space.
        const std::vector<glyph>& g = l.glyphs;
        std::vector<std::pair<size_t, float>> words;
        float space = 1e9f;
        size_t ink = first.label_glyphs;  // the last glyph of ink so far
        for (size_t i = first.label_glyphs + 1; i < g.size(); i++) {
            if (g[i].c == U' ' || g[i].c == U'\t') continue;
            if (g[i - 1].c == U' ' || g[i - 1].c == U'\t') {
                const float white = g[i - 1].c == U'\t' ? 1e9f : g[i].box.x0 - g[ink].box.x1;
                words.push_back({i, white});
                space = std::min(space, white);
            }
            ink = i;
        }
        for (const auto& [i, white] : words)
            if (key_sign(g[i].c) && i + 2 < g.size() && g[i + 1].c == U' ' && g[i + 2].c != U' ' &&
                white >= kKeyGap * std::max(g[i].size, 1.0f) && white >= kKeySpaces * space)
                return true;
        return false;
    }
    const long value = label_value(first);
    if (value <= 0) return false;
    for (size_t i = 0; i + 1 < l.glyphs.size(); i++) {
        if (l.glyphs[i].c != U'\t') continue;
        text_line rest;
        rest.glyphs.assign(l.glyphs.begin() + long(i) + 1, l.glyphs.end());
        list_item next;
        if (list_label(rest, next) && next.kind == first.kind && label_value(next) == value + 1) return true;
    }
    return false;
}

}  // namespace

long roman_value(const std::u32string& s) {
    if (s.empty() || s.size() > kMaxRoman) return 0;
    const bool lower = s[0] >= U'a';
    long total = 0;
    for (size_t i = 0; i < s.size(); i++) {
        int v = roman_digit(s[i]);
        if (v == 0 || (s[i] >= U'a') != lower) return 0;
        int next = i + 1 < s.size() ? roman_digit(s[i + 1]) : 0;
        total += next > v ? -v : v;
    }
    // Only the number's own spelling ("iv", not "iiii" or "il").
    static const char* const kTens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc", "c"};
    static const char* const kOnes[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    if (total <= 0 || total > 100) return 0;
    std::string spelled = std::string(kTens[total / 10]) + kOnes[total % 10];
    if (spelled.size() != s.size()) return 0;
    for (size_t i = 0; i < s.size(); i++)
        if (char32_t(spelled[i]) != (s[i] | 0x20)) return 0;
    return total;
}

bool bullet_sign(char32_t c) {
    return c == 0x2022 || c == 0x25AA || c == 0x25AB || c == 0x25CF || c == 0x25CB || c == 0x25E6 ||
           c == 0x2023 || c == 0x2043 || c == 0x25A0 || c == 0x25A1 || c == 0x2219 || c == 0x27A2 ||
           c == 0x2713 || c == 0x2714 || c == 0xF0B7 || c == 0xF0A7 || c == 0xF06C || c == 0xF06E ||
           c == 0xF076 || c == 0xF0D8 || c == 0xF0FC || c == 0xF0A8 || c == 0xF071;
}

bool dash_label(const text_line& l) {
    const std::vector<glyph>& g = l.glyphs;
    if (g.size() < 2 || !l.horizontal || g[0].c != U'\u2013') return false;
    size_t text = 1;
    while (text < g.size() && g[text].c == U' ') text++;
    if (text >= g.size()) return false;
    const float gap = g[text].box.x0 - g[0].box.x1;
    if (gap < kDashLabelGap * std::max(kChoiceMinSize, l.size())) return false;
    float widest = 0;  // the widest word space after the dash's text begins
    size_t word_end = text;
    for (size_t i = text + 1; i < g.size(); i++) {
        if (g[i].c == U' ') continue;
        if (g[i - 1].c == U' ') widest = std::max(widest, g[i].box.x0 - g[word_end].box.x1);
        word_end = i;
    }
    return gap > kDashLabelOverSpace * widest;
}

float spaced_dash_text_x(const text_line& l) {
    const std::vector<glyph>& g = l.glyphs;
    if (g.size() < 3 || !l.horizontal || (g[0].c != U'\u2013' && g[0].c != U'-') || g[1].c != U' ') return -1;
    size_t text = 2;
    while (text < g.size() && g[text].c == U' ') text++;
    // A figure after a hyphen is a negative number's.
    if (text >= g.size() || digit(g[text].c) || g[text].box.x0 <= g[0].box.x1) return -1;
    return g[text].box.x0;
}

bool numbered_tag(const std::vector<glyph>& g) {
    if (g.size() > kNumberedTagGlyphs) return false;
    size_t space = 0;
    while (space < g.size() && std::iswalpha(wint_t(g[space].c))) space++;
    if (space == 0 || space + 1 >= g.size() || g[space].c != U' ') return false;
    size_t digits = 0;
    for (size_t k = space + 1; k < g.size(); k++, digits++)
        if (g[k].c < U'0' || g[k].c > U'9') return false;
    return digits <= kTagNumberDigits;
}

// Whether the glyphs from `at` begin with a telephone number's digits: a
// group of figures, then a hyphen, dot or space and more ("555-0142"). A
// bracketed number before them is its area code ("(775) 555-0142"), no
// list's label; an item's text that opens with a figure ("(2) 14 days")
// goes on in words.
static bool phone_digits(const std::vector<glyph>& g, size_t at) {
    size_t k = at;
    while (k < g.size() && digit(g[k].c)) k++;
    return k > at && k + 1 < g.size() && (g[k].c == U'-' || g[k].c == U'.' || g[k].c == U' ') &&
           digit(g[k + 1].c);
}

bool list_label(const text_line& l, list_item& out) {
    const std::vector<glyph>& g = l.glyphs;
    if (g.size() < 2 || !l.horizontal) return false;
    size_t end = 0;  // glyphs of the label itself
    list_kind kind = list_kind::bullet;
    if (bullet_sign(g[0].c) || g[0].c == U'-' || dash_label(l)) {
        end = 1;
    } else {
        const bool bracket = g[0].c == U'(';
        size_t at = bracket ? 1 : 0;
        // The label's body: a number or letters.
        size_t body = at;
        while (body < g.size() && digit(g[body].c))
            if (++body - at > kMaxDigits) return false;
        if (body > at) {
            kind = list_kind::decimal;
        } else {
            std::u32string letters;
            while (body < g.size() &&
                   ((g[body].c >= U'a' && g[body].c <= U'z') || (g[body].c >= U'A' && g[body].c <= U'Z')))
                letters.push_back(g[body++].c);
            if (letters.empty()) return false;
            const bool lower = letters[0] >= U'a';
            const bool lone_i = letters.size() == 1 && (letters[0] | 0x20) == U'i';
            if ((letters.size() > 1 || lone_i) && roman_value(letters) > 0)
                kind = lower ? list_kind::lower_roman : list_kind::upper_roman;
            else if (letters.size() == 1)
                kind = lower ? list_kind::lower_letter : list_kind::upper_letter;
            else
                return false;
        }
        end = body;
        if (end >= g.size()) return false;
        if (bracket) {
            if (g[end].c != U')') return false;
        } else if (g[end].c != U'.' && g[end].c != U')') {
            return false;
        }
        end++;
    }
    // Text must follow, apart from the label: by a space or a gap.
    size_t text = end;
    while (text < g.size() && g[text].c == U' ') text++;
    if (text >= g.size()) return false;
    if (text == end && g[text].box.x0 <= g[end - 1].box.x1 + kBulletGap) return false;
    if (kind == list_kind::decimal && g[0].c == U'(' && phone_digits(g, text)) return false;
    out.kind = kind;
    out.label_glyphs = text;
    out.label.clear();
    for (size_t i = 0; i < end; i++) out.label.push_back(g[i].c);
    return true;
}

std::vector<float> hanging_text_xs(const std::vector<text_line>& lines) {
    std::vector<float> text(lines.size(), -1);
    std::vector<size_t> labelled;
    for (size_t i = 0; i < lines.size(); i++) {
        list_item item;
        if (list_label(lines[i], item) && item.label_glyphs < lines[i].glyphs.size()) {
            text[i] = lines[i].glyphs[item.label_glyphs].box.x0;
            labelled.push_back(i);
        }
    }
    if (labelled.empty()) return text;
    // Lines by their top, to look only at those near each item.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return lines[a].box.y0 < lines[b].box.y0; });
    std::vector<float> tops;
    for (size_t i : order) tops.push_back(lines[i].box.y0);
    std::vector<float> out(lines.size(), -1);
    for (size_t i : labelled) {
        const text_line& l = lines[i];
        const float reach = kHangReach * std::max(l.box.height(), 1.0f);
        bool beside = false, aligned = false;
        auto from = std::lower_bound(tops.begin(), tops.end(), l.box.y0 - reach);
        for (auto it = from; it != tops.end() && *it <= l.box.y1 + reach; ++it) {
            const size_t o = order[size_t(it - tops.begin())];
            const text_line& n = lines[o];
            if (o == i || !n.horizontal) continue;
            if (std::min(n.box.y1, l.box.y1) - std::max(n.box.y0, l.box.y0) > 0) {
                beside = beside || (n.box.x1 <= text[i] && n.box.x0 < l.box.x0);
                continue;
            }
            const bool next_line =
                n.box.y0 >= l.box.y0 && text[o] < 0 && std::fabs(n.box.x0 - text[i]) <= kHangFlush;
            const bool item = text[o] >= 0 && std::fabs(text[o] - text[i]) <= kHangFlush &&
                              std::fabs(n.box.x0 - l.box.x0) <= kHangFlush;
            aligned = aligned || next_line || item;
        }
        if (beside && aligned) out[i] = text[i];
    }
    return out;
}

void take_drawn_bullets(std::vector<text_line>& lines, std::vector<shape>& shapes,
                        std::vector<table>* tables) {
    if (shapes.empty() || lines.empty()) return;
    // Lines by baseline, to find those beside a mark without walking all.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return lines[a].baseline < lines[b].baseline; });
    std::vector<char> gone(shapes.size(), 0), marked(lines.size(), 0);
    // Shapes by their left edge, to find a frame around a mark without
    // walking all.
    std::vector<size_t> by_left(shapes.size());
    std::iota(by_left.begin(), by_left.end(), size_t(0));
    std::sort(by_left.begin(), by_left.end(),
              [&](size_t a, size_t b) { return shapes[a].box.x0 < shapes[b].box.x0; });
    auto framed = [&](size_t si) {
        const rect& m = shapes[si].box;
        const float side = std::max(m.width(), m.height()), most = kMarkFrameMax * side;
        auto it = std::lower_bound(by_left.begin(), by_left.end(), m.x1 - most,
                                   [&](size_t i, float v) { return shapes[i].box.x0 < v; });
        for (; it != by_left.end() && shapes[*it].box.x0 <= m.x0; ++it) {
            const rect& f = shapes[*it].box;
            if (*it != si && f.x1 >= m.x1 && f.y0 <= m.y0 && f.y1 >= m.y1 && f.width() <= most &&
                f.height() <= most && std::max(f.width(), f.height()) > side)
                return true;
        }
        return false;
    };
    for (size_t si = 0; si < shapes.size(); si++) {
        const shape& s = shapes[si];
        const float w = s.box.width(), h = s.box.height();
        if (s.fill == s.stroke || s.gradient != 0 || s.alpha < 0.99f || w <= 0 || h <= 0 ||
            std::fabs(w - h) > kDrawnBulletSquare * std::max(w, h) || s.cmds.empty())
            continue;
        const bool round = std::any_of(s.cmds.begin(), s.cmds.end(),
                                       [](const path_cmd& c) { return c.op == path_op::curve; });
        if (!round && s.cmds.size() > 6) continue;  // a square is four corners
        // Baselines that a mark this size can stand at, at its smallest line size and its largest.
        const float cy = s.box.cy(), largest = w / kDrawnBulletMin;
        auto at = std::lower_bound(order.begin(), order.end(), cy + kDrawnBulletLow * largest,
                                   [&](size_t i, float v) { return lines[i].baseline < v; });
        size_t best = lines.size();
        float best_gap = 0;
        for (; at != order.end() && lines[*at].baseline <= cy + kDrawnBulletHigh * largest; ++at) {
            const text_line& l = lines[*at];
            if (marked[*at] || !l.horizontal || l.rotation != 0 || l.glyphs.empty() ||
                bullet_sign(l.glyphs[0].c))
                continue;
            const float size = std::max(1.0f, l.size());
            if (w > (s.stroke && round ? kDrawnRingMax : kDrawnBulletMax) * size ||
                w < kDrawnBulletMin * size)
                continue;
            const float over = l.baseline - cy;
            if (over < kDrawnBulletLow * size || over > kDrawnBulletHigh * size) continue;
            // A right-to-left line's mark stands after its right end.
            const float gap = right_to_left_piece(l) ? s.box.x0 - l.box.x1 : l.glyphs[0].box.x0 - s.box.x1;
            if (gap < 0 || gap > kDrawnBulletReach * size) continue;
            if (best == lines.size() || gap < best_gap) {
                best = *at;
                best_gap = gap;
            }
        }
        if (best == lines.size() || framed(si)) continue;
        text_line& l = lines[best];
        glyph sign = l.glyphs[0];
        // The sign the mark draws: a dot or a ring, a square filled or
        // hollow.
        sign.c = round ? (s.stroke ? U'\u25E6' : U'\u2022') : (s.stroke ? U'\u25AB' : U'\u25AA');
        sign.box = {s.box.x0, l.glyphs[0].box.y0, s.box.x1, l.glyphs[0].box.y1};
        sign.rgb = (s.fill ? s.fill_rgb : s.stroke_rgb) & 0xFFFFFF;
        sign.shift = 0;
        sign.decoration = 0;
        sign.leader = 0;
        sign.background = 0xFFFFFFFF;
        sign.spacing = 0;
        // A blank between the sign and the text, where the page left room:
        // where the line is no item (a mark in the margin before it), the
        // sign still stands apart from its word.
        glyph blank = sign;
        blank.c = U' ';
        if (right_to_left_piece(l)) {
            blank.box.x0 = std::min(l.box.x1, sign.box.x0);
            blank.box.x1 = sign.box.x0;
        } else {
            blank.box.x0 = sign.box.x1;
            blank.box.x1 = std::max(sign.box.x1, l.glyphs[0].box.x0);
        }
        const float text_x0 = l.glyphs[0].box.x0;
        l.glyphs.insert(l.glyphs.begin(), {sign, blank});
        l.box.x0 = std::min(l.box.x0, sign.box.x0);
        if (tables && !right_to_left_piece(l))
            for (table& t : *tables) {
                if (!t.borders.empty() || t.col_x.size() < 2 || sign.box.x0 >= t.col_x[0] ||
                    std::fabs(text_x0 - t.col_x[0]) > kLabelColumnSnap || l.box.cy() <= t.box.y0 ||
                    l.box.cy() >= t.box.y1)
                    continue;
                for (table_cell& cell : t.cells)
                    if (cell.box.x0 == t.col_x[0]) cell.box.x0 = sign.box.x0;
                t.col_x[0] = t.box.x0 = sign.box.x0;
            }
        l.box.x1 = std::max(l.box.x1, sign.box.x1);
        marked[best] = 1;
        gone[si] = 1;
    }
    drop_marked(shapes, gone);
}

long label_value(const list_item& item) {
    std::u32string body;
    for (char32_t c : item.label)
        if (c != U'(' && c != U')') body.push_back(c);
    while (!body.empty() && body.back() == U'.') body.pop_back();
    switch (item.kind) {
        case list_kind::decimal: {
            long n = 0;
            for (char32_t c : body) n = n * 10 + long(c - U'0');
            return n;
        }
        case list_kind::lower_letter:
        case list_kind::upper_letter:
            return body.empty() ? 0 : long((body[0] | 0x20) - U'a') + 1;
        case list_kind::lower_roman:
        case list_kind::upper_roman:
            return roman_value(body);
        default:
            return 0;
    }
}

bool label_follows(const list_item& prev, const list_item& next) {
    if (prev.kind == list_kind::bullet || next.kind == list_kind::bullet) return false;
    if (prev.kind == next.kind) return label_value(next) == label_value(prev) + 1;
    // A lone roman letter of the case of the letter beside it counts as a letter.
    auto as_letter = [](const list_item& item) {
        list_item letter = item;
        if (item.kind == list_kind::lower_roman) letter.kind = list_kind::lower_letter;
        if (item.kind == list_kind::upper_roman) letter.kind = list_kind::upper_letter;
        return letter;
    };
    auto lone = [](const list_item& item) {
        size_t letters = 0;
        for (char32_t c : item.label) letters += (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
        return letters == 1;
    };
    const list_item a = lone(prev) ? as_letter(prev) : prev, b = lone(next) ? as_letter(next) : next;
    return a.kind == b.kind && label_value(b) == label_value(a) + 1;
}

namespace {

// Whether two kinds of label can number one level: letters and roman
// numerals of one case read alike ("i." follows "h.").
bool same_labels(list_kind a, list_kind b) {
    auto family = [](list_kind k) {
        return k == list_kind::lower_roman   ? list_kind::lower_letter
               : k == list_kind::upper_roman ? list_kind::upper_letter
                                             : k;
    };
    return family(a) == family(b);
}

// A list as far as it is read: its open levels, outermost first, and the
// kind of label of each level it used (a list's level holds one kind: the
// writers number it as its first item).
struct list_run {
    struct level {
        float x;     // the labels' start edge (start_x)
        long value;  // the last label's value, 0 for a bullet
    };
    int id = -1;
    std::vector<level> open;
    std::vector<list_kind> kinds;
};

// The level of `ended` that an item at `x` goes on at: at its labels'
// indent, of their kind, counting on from the last of them (a bullet only
// where no plain paragraph came between); -1 for none.
int goes_on_at(const list_run& ended, bool unbroken, float x, const list_item& item) {
    for (size_t k = 0; k < ended.open.size(); k++) {
        if (std::fabs(x - ended.open[k].x) > kLevelStep || !same_labels(item.kind, ended.kinds[k])) continue;
        const bool on =
            item.kind == list_kind::bullet ? unbroken : label_value(item) == ended.open[k].value + 1;
        return on ? int(k) : -1;
    }
    return -1;
}

}  // namespace

namespace {

// Where a paragraph starts along its lines: its left edge, or on a line
// mostly of right-to-left letters its right edge, counted from the right
// (negated), so that a deeper indent is a larger value either way.
float start_x(const paragraph& p, const rect& box) {
    long rtl = 0, ltr = 0;
    for (const glyph& g : p.lines[0].glyphs) {
        rtl += is_right_to_left(g.c);
        ltr += (g.c >= U'A' && g.c <= U'Z') || (g.c >= U'a' && g.c <= U'z') || (g.c >= 0xC0 && g.c < 0x0590);
    }
    return rtl > ltr ? -box.x1 : box.x0;
}

}  // namespace

namespace {

// A deeper level whose numbers count on across the items above it (1 and
// 2 under a point, 3, 4 and 5 under the next: a document's second numbered
// style) is a list of its own, its levels and the deeper ones under it
// moved up by its depth: the writers number a list's deeper levels afresh
// under each item above them. Only where every return to the level counts
// on and at least one does.
void split_counting_levels(std::vector<list_item>& items, int& lists) {
    for (int id = 0; id < lists; id++)
        for (int depth = 1;; depth++) {
            bool at_depth = false, counts_on = false, afresh = false, broken = false, seen = false;
            long last = 0;
            for (const list_item& it : items) {
                if (it.list != id || it.level > depth) continue;
                if (it.level < depth) {
                    broken = seen;
                    continue;
                }
                at_depth = true;
                if (it.kind == list_kind::bullet) break;
                const long value = label_value(it);
                if (broken) (value == last + 1 ? counts_on : afresh) = true;
                last = value;
                seen = true;
                broken = false;
            }
            if (!at_depth) break;
            if (!counts_on || afresh) continue;
            const int own = lists++;
            for (list_item& it : items)
                if (it.list == id && it.level >= depth) {
                    it.list = own;
                    it.level -= depth;
                }
            break;
        }
}

}  // namespace

std::vector<list_item> find_lists(const std::vector<paragraph>& paragraphs) {
    std::vector<list_item> out(paragraphs.size());
    int lists = 0;
    list_run run;  // the list being read
    // The list last broken off, by plain paragraphs or by items of another
    // kind under its own: an item that goes on with it rejoins it (a
    // questionnaire's next question after the last one's answer lines).
    list_run ended;
    bool unbroken = false;  // whether only list items came since it broke off
    for (size_t i = 0; i < paragraphs.size(); i++) {
        const paragraph& p = paragraphs[i];
        list_item item;
        // A row of choices keeps its labels as its text: they count the
        // row's choices, not the list's items.
        bool labelled = !p.lines.empty() && list_label(p.lines[0], item) && !choice_row(p.lines[0], item);
        if (!labelled && !p.lines.empty() && !run.open.empty() &&
            start_x(p, p.lines[0].box) > run.open[0].x + kLevelStep && spaced_dash_text_x(p.lines[0]) >= 0) {
            // A dash set in under a list's item: an item nested in it.
            const std::vector<glyph>& g = p.lines[0].glyphs;
            item = list_item{};
            item.label = std::u32string(1, g[0].c);
            item.label_glyphs = 1;
            while (item.label_glyphs < g.size() && g[item.label_glyphs].c == U' ') item.label_glyphs++;
            labelled = true;
        }
        if (!labelled) {
            if (!run.open.empty()) ended = std::move(run);
            run = list_run{};
            unbroken = false;
            // Text set out left of the list's labels ends it for good.
            if (!ended.open.empty() && !p.lines.empty() && start_x(p, p.box) < ended.open[0].x - kLevelStep)
                ended = list_run{};
            continue;
        }
        const float x = start_x(p, p.lines[0].box);
        const int back =
            run.open.empty() || x < run.open[0].x - kLevelStep ? goes_on_at(ended, unbroken, x, item) : -1;
        if (back >= 0) {
            std::swap(run, ended);
            run.open.resize(size_t(back) + 1);
            unbroken = true;
        } else if (!run.open.empty() && x > run.open.back().x + kLevelStep) {
            run.open.push_back({x, 0});
        } else {
            while (run.open.size() > 1 && x < run.open.back().x - kLevelStep) run.open.pop_back();
        }
        // Numbers after bullets (or bullets after numbers) open a list of
        // their own; under a list's items they only break it off.
        const size_t level = run.open.empty() ? 0 : run.open.size() - 1;
        if (level < run.kinds.size() && !same_labels(item.kind, run.kinds[level])) {
            if (level > 0) {
                run.open.pop_back();
                ended = std::move(run);
                unbroken = true;
            }
            run = list_run{};
        }
        // A number that does not count on from the last one at the list's
        // first level opens a list of its own: the writers number a list's
        // items on from its first label, so a transcript's "Q." and "A."
        // taking turns came out as Q, R, S.
        if (level == 0 && !run.open.empty() && item.kind != list_kind::bullet && run.open[0].value > 0 &&
            label_value(item) != run.open[0].value + 1)
            run = list_run{};
        if (run.open.empty()) {
            run.id = lists++;
            run.open.push_back({x, 0});
        }
        if (run.kinds.size() < run.open.size()) run.kinds.push_back(item.kind);
        run.open.back().value = label_value(item);
        item.list = run.id;
        item.level = int(run.open.size()) - 1;
        out[i] = item;
    }
    split_counting_levels(out, lists);
    return out;
}

namespace {

// The numbered label a row's piece starts with (alone, or before its
// text): its kind and value, or value 0 for none. Bullets count nothing.
long choice_label(const text_line& piece, list_kind& kind) {
    if (piece.glyphs.empty() || !piece.horizontal || piece.rotation != 0) return 0;
    // An exam's option letter set alone, a wide space before its text
    // ("A  10 m/s"): a capital with no stop after it, which the chain of
    // letters counting on along one row tells from a word.
    const std::vector<glyph>& g = piece.glyphs;
    auto blank = [](char32_t c) { return c == U' ' || c == 0xA0; };
    if (g.size() > 3 && g[0].c >= U'A' && g[0].c <= U'H' && blank(g[1].c)) {
        size_t text = 1;
        while (text < g.size() && blank(g[text].c)) text++;
        // Wide: past the piece's own word spaces, or half an em where it
        // has none.
        float space = 0;
        for (size_t k = text + 1; k + 1 < g.size() && space == 0; k++)
            if (blank(g[k].c) && !blank(g[k - 1].c) && !blank(g[k + 1].c))
                space = g[k + 1].box.x0 - g[k - 1].box.x1;
        const float wide = space > 0 ? kChoiceLetterSpaces * space
                                     : kChoiceLetterGap * std::max(kChoiceMinSize, piece.size());
        if (text < g.size() && (text >= 3 || g[text].box.x0 - g[0].box.x1 >= wide)) {
            kind = list_kind::upper_letter;
            return long(g[0].c - U'A') + 1;
        }
    }
    list_item item;
    if (!list_label(piece, item)) {
        // A label standing alone (its text a piece apart): read it with a
        // word after it.
        text_line probe;
        probe.glyphs.assign(piece.glyphs.begin(),
                            piece.glyphs.begin() + long(std::min<size_t>(piece.glyphs.size(), 6)));
        glyph g = probe.glyphs.back();
        g.c = U' ';
        probe.glyphs.push_back(g);
        g.c = U'x';
        probe.glyphs.push_back(g);
        if (!list_label(probe, item) || item.label.size() + 1 < piece.glyphs.size()) return 0;
    }
    if (item.kind == list_kind::bullet) return 0;
    kind = item.kind;
    return label_value(item);
}

float piece_size(const text_line& l) { return std::max(kChoiceMinSize, l.size()); }

bool same_row(const rect& a, const rect& b) {
    float down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return down >= kChoiceRowOverlap * std::max(0.1f, std::min(a.height(), b.height()));
}

// Whether the white between two labelled lines of a row is the gutter
// between two columns of text, each holding an item that happens to share
// the row (the senses of two entries of a dictionary's columns): over or
// under the row stand lines of the columns' measure on both sides of it,
// the left one reaching on past the left item or ending with it (a
// displayed equation's number flush at its column's edge), and none
// across it. The choices of a row stand under a question across them, or
// in a grid of short ones; choices wrapped beside each other are labelled
// lines themselves and tell nothing.
bool column_gutter_between(const std::vector<text_line>& lines, const std::vector<char>& labelled,
                           const text_line& a, const text_line& b) {
    const float em = piece_size(a);
    const float reach = kChoiceGutterRows * std::max(a.box.height(), b.box.height());
    const float long_line = kChoiceColumnLine * em;
    float left_end = -1e9f, right_start = 1e9f;
    std::vector<const text_line*> near;
    for (size_t i = 0; i < lines.size(); i++) {
        const text_line& l = lines[i];
        if (&l == &a || &l == &b || !l.horizontal || l.glyphs.empty() || same_row(l.box, a.box)) continue;
        if (std::fabs(l.box.cy() - a.box.cy()) > reach) continue;
        near.push_back(&l);
        if (labelled[i] || l.box.width() < long_line) continue;
        if (l.box.x0 < a.box.x1 && l.box.x1 >= a.box.x1 - kHangFlush && l.box.x1 < b.box.x0)
            left_end = std::max(left_end, l.box.x1);
        if (l.box.x0 > a.box.x1 && l.box.x0 <= b.box.x0 + kHangFlush)
            right_start = std::min(right_start, l.box.x0);
    }
    if (left_end < -1e8f || right_start > 1e8f || right_start <= left_end) return false;
    return std::none_of(near.begin(), near.end(),
                        [&](const text_line* l) { return l->box.x0 < right_start && l->box.x1 > left_end; });
}

}  // namespace

void join_lone_labels(std::vector<text_line>& lines) {
    std::vector<char> gone(lines.size(), 0);
    bool joined = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const text_line& label = lines[i];
        if (gone[i] || !label.horizontal || label.glyphs.empty() || label.glyphs.size() > kLoneLabelGlyphs)
            continue;
        // A label alone: with a word after it, it reads as an item's.
        text_line probe = label;
        glyph g = label.glyphs.back();
        g.box = {label.box.x1, label.box.y0, label.box.x1 + label.size(), label.box.y1};
        g.c = U' ';
        probe.glyphs.push_back(g);
        g.c = U'x';
        probe.glyphs.push_back(g);
        list_item item;
        if (right_to_left_piece(label) || !list_label(probe, item) ||
            item.label_glyphs + 1 != probe.glyphs.size())
            continue;
        // One that ends where a column's lines over or under it end, they
        // starting left of it, ends its row in their measure (a displayed
        // equation's number in a column's width): what stands past it is
        // the next column's text, no item's.
        const float em = piece_size(label);
        const float reach = kRowEndReach * std::max(label.box.height(), 1.0f);
        if (std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
                return &l != &label && l.horizontal && !same_row(label.box, l.box) &&
                       std::fabs(l.box.cy() - label.box.cy()) <= reach && l.box.x0 < label.box.x0 &&
                       l.box.width() >= kChoiceColumnLine * em &&
                       std::fabs(l.box.x1 - label.box.x1) <= kRowEndFlush;
            }))
            continue;
        size_t best = lines.size();
        for (size_t k = 0; k < lines.size(); k++) {
            const text_line& l = lines[k];
            if (k == i || gone[k] || !l.horizontal || l.glyphs.empty() || l.box.x0 <= label.box.x1) continue;
            if (l.box.x0 - label.box.x1 > kLoneLabelReach * em || !same_row(label.box, l.box)) continue;
            if (std::fabs(label.baseline - l.baseline) > kChoiceBaseline * std::max(em, piece_size(l)))
                continue;
            if (best == lines.size() || l.box.x0 < lines[best].box.x0) best = k;
        }
        if (best == lines.size()) continue;
        text_line& text = lines[best];
        glyph sp = label.glyphs.back();
        sp.c = U' ';
        sp.box = {label.box.x1, text.box.y0, text.box.x0, text.box.y1};
        std::vector<glyph> glyphs = label.glyphs;
        glyphs.push_back(sp);
        glyphs.insert(glyphs.end(), text.glyphs.begin(), text.glyphs.end());
        text.glyphs = std::move(glyphs);
        text.box.add(label.box);
        gone[i] = 1;
        joined = true;
    }
    if (joined) drop_marked(lines, gone);
}

void join_choice_rows(std::vector<text_line>& lines) {
    struct label_at {
        size_t line;
        long value;
        list_kind kind;
    };
    std::vector<label_at> labels;
    for (size_t i = 0; i < lines.size(); i++) {
        list_kind kind = list_kind::bullet;
        if (right_to_left_piece(lines[i])) continue;
        long v = choice_label(lines[i], kind);
        if (v > 0) labels.push_back({i, v, kind});
    }
    if (labels.size() < 2) return;
    std::vector<char> labelled(lines.size(), 0);
    for (const label_at& l : labels) labelled[l.line] = 1;
    std::stable_sort(labels.begin(), labels.end(), [&](const label_at& a, const label_at& b) {
        return lines[a.line].box.x0 < lines[b.line].box.x0;
    });
    std::vector<char> gone(lines.size(), 0), used(lines.size(), 0);
    std::vector<text_line> joined;
    for (size_t s = 0; s < labels.size(); s++) {
        if (used[labels[s].line] || gone[labels[s].line]) continue;
        // The chain of labels counting on from this one along its row.
        std::vector<size_t> chain = {s};
        for (size_t t = s + 1; t < labels.size(); t++) {
            const label_at& last = labels[chain.back()];
            const label_at& next = labels[t];
            const text_line& a = lines[last.line];
            const text_line& b = lines[next.line];
            if (used[next.line] || gone[next.line] || next.kind != last.kind || next.value != last.value + 1)
                continue;
            if (b.box.x0 <= a.box.x1 || !same_row(a.box, b.box)) continue;
            if (std::fabs(a.baseline - b.baseline) > kChoiceBaseline * std::max(piece_size(a), piece_size(b)))
                continue;
            if (column_gutter_between(lines, labelled, a, b)) continue;
            chain.push_back(t);
        }
        if (chain.size() < 2) continue;
        const text_line& first = lines[labels[chain.front()].line];
        const text_line& last = lines[labels[chain.back()].line];
        const float em = piece_size(first);
        // The row's pieces from the first label on, in x order; past the
        // last label only its own text, up to a wide gap.
        std::vector<size_t> row;
        for (size_t i = 0; i < lines.size(); i++)
            if (!gone[i] && lines[i].horizontal && lines[i].rotation == 0 && !lines[i].glyphs.empty() &&
                lines[i].box.x0 >= first.box.x0 - 0.5f && same_row(lines[i].box, first.box) &&
                !right_to_left_piece(lines[i]))
                row.push_back(i);
        std::stable_sort(row.begin(), row.end(),
                         [&](size_t a, size_t b) { return lines[a].box.x0 < lines[b].box.x0; });
        std::vector<size_t> take;
        float reach = -1e9f;
        for (size_t i : row) {
            const rect& r = lines[i].box;
            if (r.x0 >= last.box.x0 && i != labels[chain.back()].line && r.x0 - reach > kChoiceTailGap * em)
                break;
            take.push_back(i);
            reach = std::max(reach, r.x1);
        }
        std::vector<char> is_label(lines.size(), 0);
        for (size_t c : chain) is_label[labels[c].line] = 1;
        text_line out;
        out.horizontal = true;
        out.baseline = first.baseline;
        out.box = first.box;
        for (size_t i : take) {
            const text_line& piece = lines[i];
            if (!out.glyphs.empty()) {
                const glyph& prev = out.glyphs.back();
                const float gap = piece.box.x0 - out.box.x1;
                // Each choice after the first stands at its tab stop.
                if (is_label[i] || gap > kChoiceWordGap * em) {
                    glyph sp = prev;
                    sp.c = is_label[i] ? U'\t' : U' ';
                    sp.shift = 0;
                    sp.decoration = 0;
                    sp.box = {out.box.x1, piece.box.y0, std::max(out.box.x1, piece.box.x0), piece.box.y1};
                    out.glyphs.push_back(sp);
                }
            }
            out.glyphs.insert(out.glyphs.end(), piece.glyphs.begin(), piece.glyphs.end());
            if (same_row(piece.box, first.box) && piece.box.height() >= first.box.height() * 0.5f) {
                out.box.y0 = std::min(out.box.y0, piece.box.y0);
                out.box.y1 = std::max(out.box.y1, piece.box.y1);
            }
            out.box.x0 = std::min(out.box.x0, piece.box.x0);
            out.box.x1 = std::max(out.box.x1, piece.box.x1);
            gone[i] = 1;
        }
        for (size_t c : chain) used[labels[c].line] = 1;
        joined.push_back(std::move(out));
    }
    if (joined.empty()) return;
    drop_marked(lines, gone);
    for (text_line& l : joined) lines.push_back(std::move(l));
}

bool marks_text(const std::u32string& text) {
    if (text.empty() || text.size() > kMarksGlyphs) return false;
    std::u32string s;
    for (char32_t c : text) s.push_back(c >= U'A' && c <= U'Z' ? c + 32 : c);
    while (!s.empty() && s.back() == U' ') s.pop_back();
    if (s.empty()) return false;
    const char32_t open = s.front();
    const bool bracket = open == U'[' || open == U'(';
    if (bracket) {
        if (s.back() != (open == U'[' ? U']' : U')')) return false;
        s = s.substr(1, s.size() - 2);
    }
    size_t numbers = 0;
    std::u32string word, words;
    for (size_t i = 0; i <= s.size(); i++) {
        const char32_t c = i < s.size() ? s[i] : U' ';
        if (c >= U'a' && c <= U'z') {
            word.push_back(c);
            continue;
        }
        if (!word.empty()) {
            if (word != U"mark" && word != U"marks" && word != U"total" && word != U"pts" &&
                word != U"points" && word != U"point")
                return false;
            if (word != U"total") words += word;
            word.clear();
        }
        if (c >= U'0' && c <= U'9') {
            if (i == 0 || s[i - 1] < U'0' || s[i - 1] > U'9') numbers++;
        } else if (c != U' ' && c != U':')
            return false;
    }
    if (numbers != 1) return false;
    return !words.empty() || open == U'[';
}

namespace {

// Whether a piece is a marks note: see marks_text.
bool marks_note(const text_line& l) {
    if (l.glyphs.empty() || l.glyphs.size() > kMarksGlyphs || !l.horizontal || l.rotation != 0) return false;
    std::u32string s;
    for (const glyph& g : l.glyphs) s.push_back(g.c);
    return marks_text(s);
}

// Whether a marks note names its marks ("3 marks", "[1 mark]").
bool marks_named(const text_line& l) {
    std::u32string s;
    for (const glyph& g : l.glyphs) s.push_back(g.c >= U'A' && g.c <= U'Z' ? g.c + 32 : g.c);
    return s.find(U"mark") != std::u32string::npos;
}

}  // namespace

void join_margin_marks(std::vector<text_line>& lines) {
    // Marks read into their question's line, past a wide white gap: the
    // gap is a tab to them.
    for (text_line& l : lines) {
        if (!l.horizontal || l.rotation != 0 || l.glyphs.size() < 3) continue;
        std::vector<glyph>& g = l.glyphs;
        size_t end = g.size();
        while (end > 0 && g[end - 1].c == U' ') end--;
        if (end < 2) continue;
        // The last gap wider than the marks' gap before the line's end.
        size_t tail = 0, text_end = 0;
        for (size_t k = end - 1; k > 0 && end - k <= kMarksGlyphs; k--) {
            if (g[k].c == U' ') continue;
            size_t prev = k;
            while (prev > 0 && g[prev - 1].c == U' ') prev--;
            if (prev == 0) break;
            if (g[k].box.x0 - g[prev - 1].box.x1 >= kMarksWordGap * std::max(kChoiceMinSize, g[k].size)) {
                tail = k;
                text_end = prev;
                break;
            }
            k = prev;
        }
        if (tail == 0) continue;
        text_line note;
        note.horizontal = true;
        note.glyphs.assign(g.begin() + long(tail), g.begin() + long(end));
        // A number in brackets alone may be a reference set in stretched
        // text: it needs the wider gap.
        const float em = std::max(kChoiceMinSize, g[tail].size);
        if (!marks_note(note) ||
            (!marks_named(note) && g[tail].box.x0 - g[text_end - 1].box.x1 < kMarksGap * em))
            continue;
        glyph tab = g[text_end - 1];
        tab.c = U'\t';
        tab.shift = 0;
        tab.decoration = 0;
        tab.box = {g[text_end - 1].box.x1, g[tail].box.y0, g[tail].box.x0, g[tail].box.y1};
        g.erase(g.begin() + long(text_end), g.begin() + long(tail));
        g.insert(g.begin() + long(text_end), tab);
    }
    std::vector<char> gone(lines.size(), 0);
    bool joined = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const text_line& note = lines[i];
        if (gone[i] || !marks_note(note)) continue;
        const float em = piece_size(note);
        // The text left of it on its row, the nearest piece; nothing may
        // stand right of the note.
        size_t best = lines.size();
        bool right = false;
        for (size_t k = 0; k < lines.size() && !right; k++) {
            const text_line& l = lines[k];
            if (k == i || gone[k] || !l.horizontal || l.glyphs.empty() || !same_row(note.box, l.box))
                continue;
            if (std::fabs(note.baseline - l.baseline) > kChoiceBaseline * std::max(em, piece_size(l)))
                continue;
            if (l.box.x0 >= note.box.x1) right = true;
            if (l.box.x1 <= note.box.x0 && (best == lines.size() || l.box.x1 > lines[best].box.x1)) best = k;
        }
        if (right || best == lines.size() ||
            note.box.x0 - lines[best].box.x1 < (marks_named(note) ? kMarksWordGap : kMarksGap) * em)
            continue;
        append_at_tab(lines[best], note);
        gone[i] = 1;
        joined = true;
    }
    if (joined) drop_marked(lines, gone);
}

}  // namespace reader
