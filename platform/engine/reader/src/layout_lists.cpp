// Lists: labels at the start of a paragraph's first line, runs of labelled
// paragraphs as lists, and levels by indent.
#include "reader/layout_lists.h"

#include <string>

namespace reader {

namespace {

constexpr float kLevelStep = 2.0f;  // points of indent that tell two levels apart
constexpr size_t kMaxDigits = 3;    // "1000." starts a sentence more often than a list
constexpr size_t kMaxRoman = 6;     // letters of a roman label, at most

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

// The value of a roman number written in one case, 0 when the letters
// are none; kept to the numbers lists reach (up to "c").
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

}  // namespace

bool bullet_sign(char32_t c) {
    return c == 0x2022 || c == 0x25AA || c == 0x25CF || c == 0x25E6 || c == 0x2023 || c == 0x2043 ||
           c == 0x25A0 || c == 0x25A1 || c == 0x2219 || c == 0x27A2 || c == 0x2713 || c == 0x2714 ||
           c == 0xF0B7 || c == 0xF0A7 || c == 0xF06C || c == 0xF06E || c == 0xF076 || c == 0xF0D8 ||
           c == 0xF0FC || c == 0xF0A8 || c == 0xF071;
}

bool list_label(const text_line& l, list_item& out) {
    const std::vector<glyph>& g = l.glyphs;
    if (g.size() < 2 || !l.horizontal) return false;
    size_t end = 0;  // glyphs of the label itself
    list_kind kind = list_kind::bullet;
    if (bullet_sign(g[0].c) || g[0].c == U'-') {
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
    out.kind = kind;
    out.label_glyphs = text;
    out.label.clear();
    for (size_t i = 0; i < end; i++) out.label.push_back(g[i].c);
    return true;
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

std::vector<list_item> find_lists(const std::vector<paragraph>& paragraphs) {
    std::vector<list_item> out(paragraphs.size());
    int lists = 0;
    std::vector<float> indents;  // the open levels' indents, outermost first
    for (size_t i = 0; i < paragraphs.size(); i++) {
        const paragraph& p = paragraphs[i];
        list_item item;
        if (p.lines.empty() || !list_label(p.lines[0], item)) {
            indents.clear();
            continue;
        }
        float x = p.lines[0].box.x0;
        if (indents.empty()) {
            lists++;
            indents.push_back(x);
        } else if (x > indents.back() + kLevelStep) {
            indents.push_back(x);
        } else {
            while (indents.size() > 1 && x < indents.back() - kLevelStep) indents.pop_back();
        }
        item.list = lists - 1;
        item.level = int(indents.size()) - 1;
        out[i] = item;
    }
    return out;
}

}  // namespace reader
