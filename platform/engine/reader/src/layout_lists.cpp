// Lists: labels at the start of a paragraph's first line, runs of labelled
// paragraphs as lists, and levels by indent.
#include "reader/layout_lists.h"

namespace reader {

namespace {

constexpr float kBulletGap = 1.0f;  // points between a bullet and its text, at least
constexpr float kLevelStep = 2.0f;  // points of indent that tell two levels apart
constexpr size_t kMaxDigits = 3;    // "1000." starts a sentence more often than a list

bool bullet_sign(char32_t c) {
    // The symbol fonts' bullets come through in the private-use block.
    return c == 0x2022 || c == 0x25AA || c == 0x25CF || c == 0x25E6 || c == 0x2023 || c == 0x2043 ||
           c == 0x25A0 || c == 0x25A1 || c == 0x2219 || c == 0x27A2 || c == 0x2713 || c == 0x2714 ||
           c == 0xF0B7 || c == 0xF0A7 || c == 0xF06C || c == 0xF06E || c == 0xF076 || c == 0xF0D8 ||
           c == 0xF0FC || c == 0xF0A8 || c == 0xF071 || c == U'-';
}

}  // namespace

bool list_label(const text_line& l, list_item& out) {
    const std::vector<glyph>& g = l.glyphs;
    if (g.size() < 2 || !l.horizontal) return false;
    size_t end = 0;  // glyphs of the label itself
    list_kind kind = list_kind::bullet;
    if (bullet_sign(g[0].c)) {
        end = 1;
    } else {
        size_t digits = 0;
        while (digits < g.size() && g[digits].c >= U'0' && g[digits].c <= U'9') digits++;
        if (digits > 0 && digits <= kMaxDigits) {
            kind = list_kind::decimal;
            end = digits;
        } else if (digits == 0 && g[0].c >= U'a' && g[0].c <= U'z') {
            kind = list_kind::lower_letter;
            end = 1;
        } else if (digits == 0 && g[0].c >= U'A' && g[0].c <= U'Z') {
            kind = list_kind::upper_letter;
            end = 1;
        } else {
            return false;
        }
        if (end >= g.size() || (g[end].c != U'.' && g[end].c != U')')) return false;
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
