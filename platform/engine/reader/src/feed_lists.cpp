// Lists: the document's list records for the lists found on a page, in a
// cell, a note or a page's text boxes, and each item's label run.
#include <algorithm>
#include <cmath>
#include <map>

#include "feed_feeder.h"

namespace reader {
namespace feed {

namespace {

// A hanging label is followed by a tab only where its text starts within
// this much of the indent, in the label's size.
constexpr float kLabelTabRoom = 0.5f;
// And where the indent leaves this much room past the label, as wide as
// the wider of the page and the output's face set it (measured, so the
// room is only the output program's rounding: a slide's large bullet
// hangs little more than its own width before its text).
constexpr float kLabelTabClear = 0.2f;
// The least size a label is taken to have, points.
constexpr float kLeastLabelSize = 4.0f;
// A label in a face this machine cannot measure (a symbol face such as
// Wingdings, which the output's reader has with the page's widths) is
// taken this many times as wide as the page sets it.
constexpr float kUnmeasuredLabelGrowth = 2.0f;

// A page number has this many digits at most.
constexpr size_t kPageNumberDigits = 4;

// The number format a list level of the kind holds.
uint16_t number_format(list_kind kind) {
    switch (kind) {
        case list_kind::decimal:
            return 0;
        case list_kind::upper_roman:
            return 1;
        case list_kind::lower_roman:
            return 2;
        case list_kind::upper_letter:
            return 3;
        case list_kind::lower_letter:
            return 4;
        case list_kind::bullet:
            break;
    }
    return 23;  // a bullet
}

// The script's own bullet, which stands for a bullet sign it lacks.
constexpr char32_t kScriptBullet = 0x2022, kBlackCircle = 0x25CF, kBulletOperator = 0x2219;
// A stand-in bullet is set at the size that makes it as wide as the sign
// it stands for, within these shares of that sign's size.
constexpr float kLeastBulletShare = 0.5f, kMostBulletShare = 2.5f;

}  // namespace

char32_t feeder::label_sign(int script, char32_t c) {
    // Only round black signs: a hollow or square one stands for a shape
    // the script's bullet would lose (a second level told from the first).
    if ((c != kBlackCircle && c != kBulletOperator) || !enc_.bytes(script, c).empty() ||
        enc_.bytes(script, kScriptBullet).empty())
        return c;
    return kScriptBullet;
}

size_t feeder::list_label_run(Paragraph& para, std::vector<glyph>& glyphs, const list_item& item,
                              long list_id, float text_at) {
    size_t n = item.label_glyphs;
    if (n == 0 || n >= glyphs.size() || item.label.size() > n) return 0;
    for (size_t k = 0; k < item.label.size(); k++)
        if (glyphs[k].c != item.label[k]) return 0;
    RunStyle st = style_of(glyphs[0]);
    // A label set in a symbol face goes in the item's own face: the formats
    // take a label's bytes in a symbol face as that face's codes, where
    // these are its script's (the script's bullet is the face's bullet).
    if (in_symbol_face(st) && n < glyphs.size()) st.font = style_of(glyphs[n]).font;
    int script = script_of(st);
    // A hanging item's text starts at its indent: a tab after the label
    // takes it there whatever width the output's face gives the label,
    // where a space (or none) would set it at the label's end. Only where
    // the page sets the text there, and the indent leaves room past the
    // label.
    bool tab = false;
    if (text_at > 0 && !item.label.empty() && n < glyphs.size() &&
        std::fabs(glyphs[n].box.x0 - text_at) <= kLabelTabRoom * std::max(kLeastLabelSize, glyphs[0].size)) {
        const float hanging = text_at - glyphs[0].box.x0;
        const float size = std::max(kLeastLabelSize, glyphs[0].size);
        // The wider of the label on the page and in the output's faces
        // (unknown there: the page's width with room to spare).
        float width = glyphs[item.label.size() - 1].box.x1 - glyphs[0].box.x0, out = 0;
        const std::vector<glyph> label(glyphs.begin(), glyphs.begin() + long(item.label.size()));
        learn_advances(label);
        for (const glyph& g : label) {
            const float em =
                g.font >= 0 && size_t(g.font) < advances_.size() ? advances_[size_t(g.font)][g.c] : -1;
            const RunStyle gs = style_of(g);
            out = em > 0 && out >= 0
                      ? out + em * float(gs.size) * (gs.scaling ? float(gs.scaling) / 10000 : 1.0f) +
                            float(gs.char_spacing)
                      : -1;
        }
        const float needed = out >= 0 ? std::max(width, out) : kUnmeasuredLabelGrowth * width;
        tab = needed + kLabelTabClear * size <= hanging;
    }
    // A bullet the script lacks goes as the script's bullet, sized to show
    // as wide as the page's sign where both faces answer their widths, on
    // the text's baseline: a small sign stood raised only to be centred on
    // the text, which the script's bullet is at the text's size.
    if (item.label.size() == 1 && label_sign(script, glyphs[0].c) != glyphs[0].c) {
        st.face &= ~(c_style::kSuperscript | c_style::kSubscript);
        glyph stand_in = glyphs[0];
        stand_in.c = kScriptBullet;
        learn_advances({glyphs[0], stand_in});
        const float sign = glyphs[0].font >= 0 && size_t(glyphs[0].font) < advances_.size()
                               ? advances_[size_t(glyphs[0].font)][glyphs[0].c]
                               : -1;
        const float bullet = glyphs[0].font >= 0 && size_t(glyphs[0].font) < advances_.size()
                                 ? advances_[size_t(glyphs[0].font)][kScriptBullet]
                                 : -1;
        if (sign > 0 && bullet > 0) st.size *= std::clamp(sign / bullet, kLeastBulletShare, kMostBulletShare);
    }
    std::string bytes;
    for (size_t k = 0; k < (tab ? item.label.size() : n); k++) {
        std::string b =
            enc_.bytes(script, k < item.label.size() ? label_sign(script, glyphs[k].c) : glyphs[k].c);
        if (b.empty()) {
            // A label the list cannot carry (a sign outside the script)
            // stays text, but the space after it still becomes the tab
            // to the indent, where the item's text stands.
            if (tab && n == item.label.size() + 1 && glyphs[n - 1].c == U' ') glyphs[n - 1].c = U'\t';
            return 0;
        }
        bytes += b;
    }
    if (tab) bytes += '\t';
    para.set_list(list_id, item.level, bytes, st);
    return n;
}

std::vector<feeder::built_list> feeder::lists_for(const std::vector<paragraph>& paragraphs,
                                                  const std::vector<list_item>& items, int goes_on,
                                                  const built_list& carried) {
    std::vector<std::vector<ListLevel>> levels;
    for (size_t i = 0; i < items.size(); i++) {
        const list_item& it = items[i];
        if (it.list < 0) continue;
        if (size_t(it.list) >= levels.size()) levels.resize(size_t(it.list) + 1);
        std::vector<ListLevel>& lv = levels[size_t(it.list)];
        // The label's tab reaches a hanging item's text; an item whose lines
        // wrap under its label has no stop of its own, and a tab would jump
        // to the next default stop: a space follows its label instead. A
        // level of both (a question of one line, the next one hanging) keeps
        // the hanging items' text at their indent. An item that hangs but
        // sets its text a space after its label, short of its indent (a
        // worksheet's wrapped question among one-line ones), is no such
        // item: a tab would take the level's one-line items to a default
        // stop far past where the page sets their text.
        const paragraph& p = paragraphs[i];
        bool hangs = p.first_indent < 0;
        if (hangs && !p.lines.empty() && it.label_glyphs > 0 && it.label_glyphs < p.lines[0].glyphs.size()) {
            const std::vector<glyph>& g = p.lines[0].glyphs;
            hangs = std::fabs(g[it.label_glyphs].box.x0 - (p.column.x0 + p.left_indent)) <=
                    kLabelTabRoom * std::max(kLeastLabelSize, g[0].size);
        }
        if (size_t(it.level) < lv.size()) {
            if (hangs) lv[size_t(it.level)].follow = 0;
            continue;
        }
        lv.resize(size_t(it.level) + 1);
        ListLevel& l = lv[size_t(it.level)];
        l.format = number_format(it.kind);
        if (it.kind != list_kind::bullet) l.start = label_value(it);
        l.follow = hangs ? 0 : 1;
        const glyph* g = paragraphs[i].lines.empty() ? nullptr : &paragraphs[i].lines[0].glyphs[0];
        const int script = g ? script_of(style_of(*g)) : smRoman;
        for (char32_t c : it.label) l.text += enc_.bytes(script, label_sign(script, c));
    }
    std::vector<built_list> out;
    for (size_t k = 0; k < levels.size(); k++) {
        std::vector<ListLevel>& lv = levels[k];
        built_list b;
        b.levels = lv.size();
        b.format = lv.empty() ? 0 : lv[0].format;
        if (int(k) == goes_on && carried.id > 0 && b.levels <= carried.levels && b.format == carried.format)
            b = carried;
        else if (!lv.empty()) {
            uint32_t tabs = 0;
            for (size_t l = 0; l < lv.size() && l < 32; l++)
                if (lv[l].follow == 0) tabs |= 1u << l;
            b.id = b_.add_list(std::move(lv));
            tab_levels_[b.id] = tabs;
        }
        out.push_back(b);
    }
    return out;
}

bool feeder::page_number(const paragraph& p) {
    if (p.lines.size() != 1) return false;
    size_t digits = 0;
    for (const glyph& g : p.lines[0].glyphs) {
        if (g.c >= U'0' && g.c <= U'9')
            digits++;
        else if (g.c != U' ' && g.c != U'-' && g.c != 0x2013)
            return false;
    }
    return digits > 0 && digits <= kPageNumberDigits;
}

int feeder::list_edge(const page_model& page, const std::vector<list_item>& items, bool first) {
    for (size_t n = 0; n < page.flow.size(); n++) {
        const flow_item& f = page.flow[first ? n : page.flow.size() - 1 - n];
        if (f.kind == flow_kind::drawing) continue;
        if (f.kind != flow_kind::paragraph) return -1;
        if (page_number(page.paragraphs[size_t(f.index)])) continue;
        return size_t(f.index) < items.size() && items[size_t(f.index)].list >= 0 ? f.index : -1;
    }
    return -1;
}

void feeder::box_lists(const std::vector<text_box_plan>& plan, std::vector<std::vector<list_item>>& items,
                       std::vector<std::vector<long>>& ids) {
    items.assign(plan.size(), {});
    ids.assign(plan.size(), {});
    for (size_t i = 0; i < plan.size();) {
        size_t end = i + 1;
        if (plan[i].paragraphs.size() == 1)
            while (end < plan.size() && plan[end].paragraphs.size() == 1) end++;
        std::vector<paragraph> run;
        for (size_t b = i; b < end; b++)
            run.insert(run.end(), plan[b].paragraphs.begin(), plan[b].paragraphs.end());
        const listed found = lists_in(run, false);
        size_t n = 0;
        for (size_t b = i; b < end; b++)
            for (size_t j = 0; j < plan[b].paragraphs.size(); j++, n++) {
                items[b].push_back(found.items[n]);
                ids[b].push_back(found.id_of(n));
            }
        i = end;
    }
}

feeder::listed feeder::lists_in(const std::vector<paragraph>& paragraphs, bool lone) {
    listed out;
    out.items = find_lists(paragraphs);
    if (!lone) {
        std::map<int, int> count;
        for (const list_item& it : out.items)
            if (it.list >= 0) count[it.list]++;
        // A lone item is no list (a numbered head, a line led by a
        // hyphen), unless a bullet sign or a dash set well apart labels it:
        // a slide's text box of one item.
        for (list_item& it : out.items)
            if (it.list >= 0 && count[it.list] < 2 &&
                !(it.kind == list_kind::bullet && it.label.size() == 1 &&
                  (bullet_sign(it.label[0]) || it.label[0] == U'\u2013')))
                it = list_item{};
    }
    out.lists = lists_for(paragraphs, out.items, -1, built_list{});
    return out;
}

void feeder::listed_paragraphs(Area& area, const std::vector<paragraph>& paragraphs,
                               const std::vector<placement>& places,
                               const std::vector<std::vector<const note*>>& notes) {
    listed found;
    if (opt_.positioned) {
        found.items.resize(paragraphs.size());
    } else {
        found = lists_in(paragraphs, true);
    }
    for (size_t i = 0; i < paragraphs.size(); i++)
        text_paragraph(area, paragraphs[i], true, {},
                       i < notes.size() ? notes[i] : std::vector<const note*>{},
                       i < places.size() ? &places[i] : nullptr, {}, &found.items[i], found.id_of(i));
}

}  // namespace feed
}  // namespace reader
