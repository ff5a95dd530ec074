// Right-to-left text: presentation forms to their letters, visual order to
// logical order.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "reader/layout.h"

namespace reader {

namespace {

// The Arabic presentation forms from U+FE80 on, letter by letter: the
// letter and how many contextual forms (isolated, final, initial, medial)
// follow one another for it.
constexpr std::pair<char32_t, int> kFormsB[] = {
    {0x0621, 1}, {0x0622, 2}, {0x0623, 2}, {0x0624, 2}, {0x0625, 2}, {0x0626, 4}, {0x0627, 2}, {0x0628, 4},
    {0x0629, 2}, {0x062A, 4}, {0x062B, 4}, {0x062C, 4}, {0x062D, 4}, {0x062E, 4}, {0x062F, 2}, {0x0630, 2},
    {0x0631, 2}, {0x0632, 2}, {0x0633, 4}, {0x0634, 4}, {0x0635, 4}, {0x0636, 4}, {0x0637, 4}, {0x0638, 4},
    {0x0639, 4}, {0x063A, 4}, {0x0641, 4}, {0x0642, 4}, {0x0643, 4}, {0x0644, 4}, {0x0645, 4}, {0x0646, 4},
    {0x0647, 4}, {0x0648, 2}, {0x0649, 2}, {0x064A, 4}};

// The Persian and Urdu letters among the forms from U+FB50 on: first form,
// last form, letter.
struct form_range {
    char32_t first, last, letter;
};
constexpr form_range kFormsA[] = {
    {0xFB56, 0xFB59, 0x067E}, {0xFB66, 0xFB69, 0x0679}, {0xFB7A, 0xFB7D, 0x0686}, {0xFB8A, 0xFB8B, 0x0698},
    {0xFB8E, 0xFB91, 0x06A9}, {0xFB92, 0xFB95, 0x06AF}, {0xFB9E, 0xFB9F, 0x06BA}, {0xFBA4, 0xFBA5, 0x06C0},
    {0xFBA6, 0xFBA9, 0x06C1}, {0xFBAA, 0xFBAD, 0x06BE}, {0xFBAE, 0xFBAF, 0x06D2}, {0xFBB0, 0xFBB1, 0x06D3},
    {0xFBFC, 0xFBFF, 0x06CC}};

// The vowel signs from U+FE70 on, two forms each (U+FE73 is none).
constexpr char32_t kMarks[] = {0x064B, 0x064B, 0x064C, 0,      0x064D, 0,      0x064E, 0x064E,
                               0x064F, 0x064F, 0x0650, 0x0650, 0x0651, 0x0651, 0x0652, 0x0652};

constexpr char32_t kLam = 0x0644;

// Punctuation that ends a word or a sentence: between right-to-left
// words it goes along with the word it ends.
bool stop_mark(char32_t c) {
    return c == U'.' || c == U',' || c == U':' || c == U';' || c == U'!' || c == U'?' || c == 0x060C ||
           c == 0x061B || c == 0x061F || c == 0x06D4 || c == 0x2026;
}
// Glyph centres closer than this (points) stand at one place.
constexpr float kSamePlace = 0.1f;

// Letters only Arabic writes (teh marbuta, alef maksura, the Arabic kaf,
// the dotted final yeh), with their forms.
bool arabic_only(char32_t c) {
    return c == 0x0629 || c == 0x0643 || c == 0x0649 || (c >= 0xFE93 && c <= 0xFE94) ||
           (c >= 0xFED9 && c <= 0xFEDC) || (c >= 0xFEEF && c <= 0xFEF2);
}

// Letters only Persian or Urdu write (peh, tcheh, jeh, keheh, gaf, tteh,
// ddal, rreh, noon ghunna, yeh barree, heh goal), with their forms.
bool persian_or_urdu_only(char32_t c) {
    static constexpr char32_t letters[] = {0x067E, 0x0686, 0x0698, 0x06A9, 0x06AF, 0x0679,
                                           0x0688, 0x0691, 0x06BA, 0x06D2, 0x06C1};
    if (std::find(std::begin(letters), std::end(letters), c) != std::end(letters)) return true;
    for (const form_range& r : kFormsA)
        if (c >= r.first && c <= r.last && r.letter != 0x06CC && r.letter != 0x06BE) return true;
    return (c >= 0xFB88 && c <= 0xFB8D);  // ddal and rreh
}

// The Arabic form a font's glyph shared with a Persian or Urdu form
// stands for: yeh's initial and medial, heh's forms.
char32_t arabic_form(char32_t c) {
    switch (c) {
        case 0xFBFE:
            return 0xFEF3;
        case 0xFBFF:
            return 0xFEF4;
        case 0x06BE:
            return 0x0647;
        default:
            return c >= 0xFBAA && c <= 0xFBAD ? c - 0xFBAA + 0xFEE9 : c;
    }
}

// Arabic-only letters a page needs, at least, to read shared forms as
// Arabic.
constexpr int kArabicEvidence = 3;

}  // namespace

void read_shared_forms_as_arabic(std::vector<text_line>& lines) {
    int arabic = 0;
    for (const text_line& l : lines)
        for (const glyph& g : l.glyphs) {
            if (persian_or_urdu_only(g.c)) return;
            arabic += arabic_only(g.c);
        }
    if (arabic < kArabicEvidence) return;
    for (text_line& l : lines)
        for (glyph& g : l.glyphs) g.c = arabic_form(g.c);
}

bool is_right_to_left(char32_t c) {
    // The Arabic-Indic digits (and the Persian ones) are a number's, which
    // reads left to right among the letters.
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return false;
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

std::u32string letters_of(char32_t c) {
    if (c >= 0xFE70 && c <= 0xFE7F) {
        char32_t m = kMarks[c - 0xFE70];
        return m ? std::u32string(1, m) : std::u32string(1, c);
    }
    if (c >= 0xFE80 && c < 0xFEF5) {
        char32_t at = 0xFE80;
        for (const auto& [letter, forms] : kFormsB) {
            if (c < at + char32_t(forms)) return std::u32string(1, letter);
            at += char32_t(forms);
        }
    }
    if (c >= 0xFEF5 && c <= 0xFEFC) {  // lam with alef: two letters
        static constexpr char32_t alef[] = {0x0622, 0x0623, 0x0625, 0x0627};
        return std::u32string{kLam, alef[(c - 0xFEF5) / 2]};
    }
    for (const form_range& r : kFormsA)
        if (c >= r.first && c <= r.last) return std::u32string(1, r.letter);
    return std::u32string(1, c);
}

namespace {

// Letters written left to right (Latin, Greek, Cyrillic and the like), as
// against digits and punctuation, which take no side.
bool left_to_right_letter(char32_t c) {
    if (is_right_to_left(c)) return false;
    if (c < 0x80) return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    return (c >= 0x00C0 && c <= 0x058F && c != 0x00D7 && c != 0x00F7) || (c >= 0x1E00 && c <= 0x1FFF);
}

bool is_digit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// Signs that stand with a number in either direction ("12%", "$5").
bool number_sign(char32_t c) {
    return c == U'%' || c == U'$' || c == 0x20AC || c == 0x00A3 || c == 0x00A5 || c == 0x20AA ||
           c == 0x2030 || c == 0x00B0;
}

// A bracket as the other one of its pair: right to left, a page shows an
// opening bracket with the closing one's glyph.
char32_t mirrored(char32_t c) {
    static constexpr char32_t pairs[][2] = {
        {U'(', U')'}, {U'[', U']'}, {U'{', U'}'}, {U'<', U'>'}, {0x00AB, 0x00BB}};
    for (const auto& p : pairs) {
        if (c == p[0]) return p[1];
        if (c == p[1]) return p[0];
    }
    return c;
}

// Whether two glyphs are letters of one ligature: they share its box.
// The whole box, not its width alone: the letters of a line turned on its
// side all stand in one column.
bool one_box(const glyph& a, const glyph& b) {
    return a.box.x0 == b.box.x0 && a.box.x1 == b.box.x1 && a.box.y0 == b.box.y0 && a.box.y1 == b.box.y1;
}

// Whether glyph b is a further letter of glyph a's ligature that the
// library set after it with no width (lam alef mapped to its two
// letters: the alef stands at the lam's right edge), or a mark so set.
bool rides_on(const glyph& a, const glyph& b) {
    const float tiny = 0.01f * std::max(a.size, 1.0f);
    return b.box.x1 - b.box.x0 <= tiny && a.box.x1 - a.box.x0 > tiny &&
           std::fabs(b.box.x0 - a.box.x1) <= tiny && b.box.y0 == a.box.y0 && b.box.y1 == a.box.y1;
}

// Glyphs [from, to) turned round; a ligature's letters keep their order.
void turn_round(std::vector<glyph>& g, size_t from, size_t to) {
    std::vector<glyph> out;
    out.reserve(to - from);
    for (size_t end = to; end > from;) {
        size_t start = end - 1;
        while (start > from && (one_box(g[start - 1], g[start]) || rides_on(g[start - 1], g[start])) &&
               is_right_to_left(g[start].c))
            start--;
        for (size_t k = start; k < end; k++) out.push_back(g[k]);
        end = start;
    }
    std::copy(out.begin(), out.end(), g.begin() + long(from));
}

// Glyph centres further apart than this many glyph sizes are no
// neighbours: a line listed in visual order can jump from one table cell
// to another with no space between.
constexpr float kApart = 2.0f;

// Whether glyph b, listed after a, stands apart from it along the line:
// the two begin separate words.
template <typename Along>
bool apart(const glyph& a, const glyph& b, Along along) {
    const float size = std::max(a.size, b.size);
    return size > 0 && std::fabs(along(b) - along(a)) > kApart * size;
}

// A line of a right-to-left paragraph: its last strong letter along the
// page, where such a line begins, is right to left, and such letters are
// the most. On a page of right-to-left text a line with any such letter
// is one too where one of its two ends is right to left: a cell's Latin
// product name with one Hebrew word after it. Each of its right-to-left words of more than one glyph comes
// one way along the page (left to right in a browser's visual order, right
// to left where a producer writes each run as read); a word drawn as one
// glyph and mapped to its letters says nothing of the order.
template <typename Along, typename Forward>
bool right_to_left_line(const std::vector<glyph>& g, Along along, Forward listed_forward, bool page) {
    size_t rtl = 0, ltr = 0;
    for (const glyph& x : g) {
        rtl += is_right_to_left(x.c);
        ltr += left_to_right_letter(x.c);
    }
    if (rtl == 0 || (rtl <= ltr && !page)) return false;
    // The strong letters first and furthest along the line.
    const glyph *first = nullptr, *last = nullptr;
    for (const glyph& x : g) {
        if (!is_right_to_left(x.c) && !left_to_right_letter(x.c)) continue;
        if (!last || along(x) > along(*last)) last = &x;
        if (!first || along(x) < along(*first)) first = &x;
    }
    if (!last || (!is_right_to_left(last->c) && !(page && is_right_to_left(first->c)))) return false;
    std::vector<float> places;
    for (size_t k = 0; k < g.size();) {
        size_t e = k;
        bool rtl_word = false;
        places.clear();
        while (e < g.size() && g[e].c != U' ' && (e == k || !apart(g[e - 1], g[e], along))) {
            rtl_word = rtl_word || is_right_to_left(g[e].c);
            places.push_back(along(g[e]));
            e++;
        }
        if (rtl_word && places.size() > 1 && !listed_forward(places)) {
            std::reverse(places.begin(), places.end());
            if (!listed_forward(places)) return false;
        }
        k = e < g.size() && g[e].c == U' ' ? e + 1 : e;
    }
    return true;
}

// The line's glyphs in the page's order, left to right: its words (right
// to left letters, or left to right letters and digits, with the marks
// that follow them; a word of both is two) and spaces in the order they
// stand, each listed left to right.
template <typename Along, typename Forward>
std::vector<glyph> in_visual_order(std::vector<glyph> g, Along along, Forward listed_forward) {
    auto side = [](char32_t c) {
        return is_right_to_left(c) ? 1 : left_to_right_letter(c) || is_digit(c) ? 2 : 0;
    };
    struct run {
        size_t from, to;
        float place;
    };
    std::vector<run> runs;
    std::vector<float> places;
    for (size_t i = 0; i < g.size();) {
        size_t e = i;
        int kind = 0;
        if (g[e].c == U' ') {
            e++;  // a space stands where it is drawn
        } else {
            while (e < g.size() && g[e].c != U' ' && (e == i || !apart(g[e - 1], g[e], along)) &&
                   (side(g[e].c) == 0 || kind == 0 || side(g[e].c) == kind)) {
                if (kind == 0) kind = side(g[e].c);
                e++;
            }
        }
        places.clear();
        float sum = 0;
        for (size_t k = i; k < e; k++) {
            places.push_back(along(g[k]));
            sum += places.back();
        }
        // A run listed right to left is turned to the page's order.
        if (places.size() > 1 && !listed_forward(places)) {
            std::reverse(places.begin(), places.end());
            if (listed_forward(places)) turn_round(g, i, e);
        }
        runs.push_back({i, e, sum / float(e - i)});
        i = e;
    }
    std::stable_sort(runs.begin(), runs.end(), [](const run& a, const run& b) { return a.place < b.place; });
    std::vector<glyph> out;
    out.reserve(g.size());
    for (const run& r : runs) out.insert(out.end(), g.begin() + long(r.from), g.begin() + long(r.to));
    return out;
}

// A separator that stays inside a number set between two of its digits
// ("1,000", "3.5", "12:30", "1/2"), Arabic ones too.
bool number_separator(char32_t c) {
    return c == U',' || c == U'.' || c == U':' || c == U'/' || c == 0x066B || c == 0x066C || c == 0x00A0;
}

// Numbers with no letter between them, [from, to) of a line turned round:
// each number is read by itself, and what stands between two of them
// takes the text's side, so the numbers come right to left. Among Arabic
// letters they are Arabic numbers: the hyphen of "04-5551234" or a date
// stands between two of them, and a number's signs on the text's side.
// Elsewhere they are European numbers: a hyphen or a plus sign between
// two digits is a number's own, as its signs are ("12%"), while a comma
// and a space ("3, 2025") or a dash ("2019-2025" with an en dash) stand
// between two. Each number's digits are turned back; the brackets between
// them are noted in `brackets`.
void numbers_back(std::vector<glyph>& out, size_t from, size_t to, bool arabic,
                  std::vector<size_t>& brackets) {
    auto inside = [&](size_t e) {
        const char32_t c = out[e].c;
        return (number_separator(c) || (!arabic && (c == U'-' || c == U'+'))) && e + 1 < to &&
               is_digit(out[e + 1].c);
    };
    for (size_t k = from; k < to;) {
        if (!is_digit(out[k].c)) {
            if (mirrored(out[k].c) != out[k].c) brackets.push_back(k);
            k++;
            continue;
        }
        size_t first = k, e = k + 1;
        while (e < to && (is_digit(out[e].c) || inside(e))) e++;
        if (!arabic) {
            while (first > from && number_sign(out[first - 1].c)) first--;
            while (e < to && number_sign(out[e].c)) e++;
        }
        std::reverse(out.begin() + long(first), out.begin() + long(e));
        k = e;
    }
}

bool opening_bracket(char32_t c) { return c == U'(' || c == U'[' || c == U'{' || c == U'<' || c == 0x00AB; }

// Whether brackets read in this order each close the last one open, and
// none is left open or closes nothing.
bool nested(const std::vector<char32_t>& brackets) {
    std::vector<char32_t> open;
    for (char32_t c : brackets) {
        if (opening_bracket(c)) {
            open.push_back(c);
        } else {
            if (open.empty() || mirrored(open.back()) != c) return false;
            open.pop_back();
        }
    }
    return open.empty();
}

// What a right-to-left line's brackets, in logical order as mapped, say of
// their mapping: 1 they are the glyphs' shapes (a browser's: the opening
// bracket shows as the closing one's glyph, and must be mirrored), -1 they
// are the characters as written (an office suite maps each glyph to the
// character it was drawn for), 0 they cannot tell (none, or one alone).
int bracket_mapping(const std::vector<char32_t>& brackets) {
    std::vector<char32_t> turned(brackets);
    for (char32_t& c : turned) c = mirrored(c);
    const bool as_written = nested(brackets), as_shapes = nested(turned);
    return as_written == as_shapes ? 0 : as_shapes ? 1 : -1;
}

// Visual order to logical for a right-to-left line: the whole line turned
// round, and each run of left-to-right text (from its first letter or
// digit to its last, with a number's signs) turned back. A ligature's
// letters, which share its box, keep their order. The brackets outside
// those runs are mirrored where they are the glyphs' shapes: as the
// line's own say, else as `page` (bracket_mapping's verdict over the
// page's lines) says, else they are taken for shapes. `mapping`, if
// given, gets the line's own verdict.
std::vector<glyph> visual_to_logical(std::vector<glyph> out, int page, int* mapping = nullptr) {
    turn_round(out, 0, out.size());
    auto forward = [](char32_t c) { return left_to_right_letter(c) || is_digit(c); };
    const bool arabic = std::any_of(out.begin(), out.end(), [](const glyph& x) {
        return (x.c >= 0x0600 && x.c <= 0x08FF) || (x.c >= 0xFB50 && x.c <= 0xFDFF) ||
               (x.c >= 0xFE70 && x.c <= 0xFEFF);
    });
    std::vector<size_t> brackets;
    for (size_t i = 0; i < out.size();) {
        if (!forward(out[i].c)) {
            if (mirrored(out[i].c) != out[i].c) brackets.push_back(i);
            i++;
            continue;
        }
        size_t from = i, last = i;
        for (size_t k = i + 1; k < out.size() && !is_right_to_left(out[k].c); k++)
            if (forward(out[k].c)) last = k;
        size_t to = last + 1;
        if (std::none_of(out.begin() + long(from), out.begin() + long(to),
                         [](const glyph& x) { return left_to_right_letter(x.c); })) {
            // A number's signs at the run's ends go with it.
            if (!arabic) {
                while (from > 0 && number_sign(out[from - 1].c)) from--;
                while (to < out.size() && number_sign(out[to].c)) to++;
            }
            numbers_back(out, from, to, arabic, brackets);
            i = to;
            continue;
        }
        // A number's signs go with it, but among Arabic letters a number is
        // an Arabic one, whose signs stand on the text's side.
        auto number_at = [&](size_t k) { return !arabic && is_digit(out[k].c); };
        while (from > 0 && number_sign(out[from - 1].c) && number_at(from)) from--;
        while (to < out.size() && number_sign(out[to].c) && number_at(to - 1)) to++;
        std::reverse(out.begin() + long(from), out.begin() + long(to));
        i = to;
    }
    std::vector<char32_t> seen;
    for (size_t k : brackets) seen.push_back(out[k].c);
    const int own = bracket_mapping(seen);
    if (mapping) *mapping = own;
    if ((own != 0 ? own : page) >= 0)
        for (size_t k : brackets) out[k].c = mirrored(out[k].c);
    return out;
}

}  // namespace

bool right_to_left_page(const std::vector<text_line>& lines) {
    size_t rtl = 0, ltr = 0;
    for (const text_line& l : lines)
        for (const glyph& g : l.glyphs) {
            rtl += is_right_to_left(g.c);
            ltr += left_to_right_letter(g.c);
        }
    return rtl > ltr;
}

int row_reading_side(const std::vector<const text_line*>& pieces, bool around) {
    auto strong = [](char32_t c) { return is_right_to_left(c) || left_to_right_letter(c); };
    // A piece's first letter that takes a side; 0 where it has none.
    auto first_strong = [&](const text_line& l) -> char32_t {
        for (const glyph& g : l.glyphs)
            if (strong(g.c)) return g.c;
        return 0;
    };
    bool any = false;
    char32_t leftmost = 0, rightmost = 0;
    for (const text_line* l : pieces) {
        const char32_t c = first_strong(*l);
        if (!c) continue;
        if (!leftmost) leftmost = c;
        rightmost = c;
        any = any || std::any_of(l->glyphs.begin(), l->glyphs.end(),
                                 [](const glyph& g) { return is_right_to_left(g.c); });
    }
    if (!any) return 0;
    const bool reads_right = is_right_to_left(rightmost), reads_left = left_to_right_letter(leftmost);
    if (reads_right != reads_left) return reads_right ? 1 : -1;
    return reads_right && around ? 1 : 0;
}

namespace {

// logical_order's work; `mapping`, if given, gets what the line's brackets
// say of their mapping (bracket_mapping), 0 where it is no right-to-left
// line.
void order_line(text_line& line, bool right_to_left_page, int page_brackets, int* mapping) {
    if (mapping) *mapping = 0;
    bool any = std::any_of(line.glyphs.begin(), line.glyphs.end(),
                           [](const glyph& g) { return is_right_to_left(g.c); });
    if (!any) return;
    // Presentation forms to letters; a ligature's letters share its box.
    std::vector<glyph> out;
    out.reserve(line.glyphs.size());
    for (const glyph& g : line.glyphs) {
        std::u32string s = letters_of(g.c);
        for (char32_t c : s) {
            glyph piece = g;
            piece.c = c;
            out.push_back(piece);
        }
    }
    // Where a glyph stands along the line: across the page, or down, up or
    // back along it where the line is turned.
    const double turn = double(line.rotation) * 3.14159265358979 / 180.0;
    const float dx = float(std::cos(turn)), dy = float(std::sin(turn));
    auto along = [dx, dy](const glyph& g) { return g.box.cx() * dx + g.box.cy() * dy; };
    // A run of right-to-left words (with the spaces between them) that
    // comes left to right along the line is in visual order: reversed, it
    // reads as written. A run that comes right to left is logical already.
    // Some producers list the words right to left and each word's letters
    // left to right: the words and their letters are judged apart. A stop
    // between the run's words belongs to the word it ends.
    auto listed_forward = [&](const std::vector<float>& places) {
        // Places that coincide (a word drawn as one glyph and mapped to
        // its letters) say nothing of the order.
        size_t rising = 0, falling = 0;
        for (size_t k = 0; k + 1 < places.size(); k++) {
            const float step = places[k + 1] - places[k];
            rising += step > kSamePlace;
            falling += step < -kSamePlace;
        }
        return rising > falling && 2 * rising + 1 >= places.size();
    };
    if (right_to_left_line(out, along, listed_forward, right_to_left_page)) {
        line.glyphs =
            visual_to_logical(in_visual_order(std::move(out), along, listed_forward), page_brackets, mapping);
        return;
    }
    for (size_t i = 0; i < out.size();) {
        if (!is_right_to_left(out[i].c)) {
            i++;
            continue;
        }
        size_t end = i + 1, last = i;
        while (end < out.size() &&
               (is_right_to_left(out[end].c) || out[end].c == U' ' || stop_mark(out[end].c))) {
            if (is_right_to_left(out[end].c)) last = end;
            end++;
        }
        end = last + 1;
        // The run's words and the spaces between them.
        std::vector<std::pair<size_t, size_t>> parts;
        std::vector<float> word_places;
        for (size_t k = i; k < end;) {
            const bool blank = out[k].c == U' ';
            size_t e = k + 1;
            while (e < end && (out[e].c == U' ') == blank) e++;
            parts.push_back({k, e});
            if (!blank) {
                float lo = along(out[k]), hi = lo;
                for (size_t m = k; m < e; m++) {
                    lo = std::min(lo, along(out[m]));
                    hi = std::max(hi, along(out[m]));
                }
                word_places.push_back((lo + hi) / 2);
            }
            k = e;
        }
        for (const auto& [from, to] : parts) {
            std::vector<float> places;
            for (size_t k = from; k < to; k++) places.push_back(along(out[k]));
            if (out[from].c == U' ' || !listed_forward(places)) continue;
            std::reverse(out.begin() + long(from), out.begin() + long(to));
            // A ligature's letters keep their order when turned round.
            for (size_t k = from; k + 1 < to; k++)
                if (out[k + 1].c == kLam && one_box(out[k], out[k + 1])) std::swap(out[k], out[k + 1]);
        }
        if (listed_forward(word_places)) {
            std::vector<glyph> turned;
            turned.reserve(end - i);
            for (size_t p = parts.size(); p-- > 0;)
                turned.insert(turned.end(), out.begin() + long(parts[p].first),
                              out.begin() + long(parts[p].second));
            std::copy(turned.begin(), turned.end(), out.begin() + long(i));
        }
        i = end;
    }
    line.glyphs = std::move(out);
}

}  // namespace

int right_to_left_brackets(const std::vector<text_line>& lines, bool right_to_left_page) {
    int votes = 0;
    for (const text_line& l : lines) {
        const bool brackets = std::any_of(l.glyphs.begin(), l.glyphs.end(),
                                          [](const glyph& g) { return mirrored(g.c) != g.c; });
        if (!brackets || std::none_of(l.glyphs.begin(), l.glyphs.end(),
                                      [](const glyph& g) { return is_right_to_left(g.c); }))
            continue;
        text_line copy = l;
        int mapping = 0;
        order_line(copy, right_to_left_page, 0, &mapping);
        votes += mapping;
    }
    return votes > 0 ? 1 : votes < 0 ? -1 : 0;
}

void logical_order(text_line& line, bool right_to_left_page, int page_brackets) {
    order_line(line, right_to_left_page, page_brackets, nullptr);
}

void cell_in_page_order(text_line& piece) {
    std::vector<glyph>& g = piece.glyphs;
    if (std::any_of(g.begin(), g.end(),
                    [](const glyph& x) { return is_right_to_left(x.c) || mirrored(x.c) != x.c; }))
        return;
    std::stable_sort(g.begin(), g.end(),
                     [](const glyph& a, const glyph& b) { return a.box.cx() < b.box.cx(); });
}

}  // namespace reader
