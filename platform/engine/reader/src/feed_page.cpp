// The feeder's page step: a page of the model into the page's area, its
// flow item by item, with what floats over it.
#include <algorithm>
#include <cmath>

#include "engine/picture_container.h"
#include "feed_feeder.h"
#include "mac/utf8.h"
#include "reader/positioned.h"

namespace reader {
namespace feed {

namespace {

// A label of one line and the paragraph beside it share a row when their
// first baselines stand this many sizes apart at most.
constexpr float kSideLabelBase = 0.3f;
// The white between the label and the paragraph's text, in sizes at least.
constexpr float kSideLabelGap = 1.0f;

// Flowing, a label of one line set beside the first line of the paragraph
// that follows it (a CV's dates in a narrow column left of each entry, a
// rule between them): the two join on one line, the label before a tab to
// the paragraph's indent, so that the label stays beside its text. Kept as
// a paragraph of its own, the label stood over the text and pushed each
// entry a line down. Answers whether any joined.
bool join_side_labels(page_model& page) {
    // (Not the labels of a figure, which float with it.)
    const std::vector<int> held = set_apart(page);
    bool joined = false;
    for (size_t k = 0; k + 1 < page.flow.size(); k++) {
        const flow_item &a = page.flow[k], &b = page.flow[k + 1];
        if (a.kind != flow_kind::paragraph || b.kind != flow_kind::paragraph || a.index < 0 || b.index < 0 ||
            size_t(a.index) >= page.paragraphs.size() || size_t(b.index) >= page.paragraphs.size())
            continue;
        paragraph &label = page.paragraphs[size_t(a.index)], &text = page.paragraphs[size_t(b.index)];
        if (label.lines.size() != 1 || text.lines.empty() || label.alignment != align::left ||
            (text.alignment != align::left && text.alignment != align::justified) || label.line_numbers ||
            text.line_numbers || std::count(held.begin(), held.end(), a.index) ||
            std::count(held.begin(), held.end(), b.index))
            continue;
        const text_line &l = label.lines[0], &first = text.lines[0];
        const float size = std::max(l.size(), first.size());
        if (!l.horizontal || !first.horizontal || l.glyphs.empty() || first.glyphs.empty() || size <= 0 ||
            std::fabs(l.baseline - first.baseline) > kSideLabelBase * size ||
            l.box.x1 + kSideLabelGap * size > first.box.x0 ||
            std::any_of(text.lines.begin(), text.lines.end(),
                        [&](const text_line& t) { return t.box.x0 < l.box.x1 + kSideLabelGap * size; }) ||
            std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U'\t'; }))
            continue;
        text_line row = l;
        glyph tab = l.glyphs.back();
        tab.c = U'\t';
        tab.leader = 0;
        tab.decoration = 0;
        tab.box.x0 = l.box.x1;
        tab.box.x1 = first.box.x0;
        row.glyphs.push_back(tab);
        row.glyphs.insert(row.glyphs.end(), first.glyphs.begin(), first.glyphs.end());
        row.box.add(first.box);
        row.baseline = first.baseline;
        // The lines under it keep their indent; the first starts at the label.
        const float indent_x = text.column.x0 + text.left_indent;
        text.first_indent = l.box.x0 - indent_x;
        text.lines[0] = std::move(row);
        text.box.add(l.box);
        text.space_before = label.space_before;
        page.flow.erase(page.flow.begin() + long(k));
        joined = true;
    }
    return joined;
}

// The size of the line that anchors a page's text boxes (points).
constexpr float kAnchorSize = 2;
// A column ends with a column break when more than this many of its lines
// would still fit under it: a full column breaks by itself, and one the
// output sets a little taller must not push the next onto a new page.
constexpr float kColumnRoomLines = 2;
// A column ends with a break, too, when it runs down more than this many
// lines under the foot of the next one, which runs down this share of its
// height at least.
constexpr float kLongerColumnLines = 1.5f;
constexpr float kBalancedShare = 0.75f;
// Or more than this many lines over the foot of the next, which it runs
// down that share of at least.
constexpr float kShorterColumnLines = 1.0f;
// The room the output gives a table in the flow over its height on the
// page: its anchor's line before it and again after it.
constexpr float kTableAnchorRoom = 2 * kTableAnchorLine;
// A zone of columns this many lines tall, at most, breaks at each column.
constexpr float kShortZoneLines = 5;
// A paragraph reads as across the page, not in a column, when its column
// spans this share of the page's text (as the zones count it).
constexpr float kAcross = 0.75f;
// A figure over a column's first text heads the column when it stands
// within this many lines of the zone's head.
constexpr float kFigureReach = 2;
// Points text beside a label must reach under the label's top to stand at
// its height (as a bookmark's paragraph reaches its mark's).
constexpr float kMarkSlack = 4;

// The index of the zone's column that holds page x.
int column_at(const page_columns& zone, float x) {
    int c = 0;
    for (size_t i = 0; i < zone.lefts.size(); i++)
        if (zone.lefts[i] <= x) c = int(i);
    return c;
}

// Whether a figure (drawn in paths, or a photo that floats) heads the
// zone's column `column` over `box`, the column's first text: it floats at
// its place and takes no room in the output's flow, so the text under it
// must start that far down.
bool figure_heads_column(const page_model& page, const page_columns& zone, int column, const rect& box,
                         float zone_top, float pitch) {
    const rect* figure = figure_over(page, box, pitch);
    return figure && column_at(zone, figure->cx()) == column && figure->y0 <= zone_top + kFigureReach * pitch;
}

// Moves a drawing `by` points up the page, its shapes and their paths.
void raise_drawing(drawing& d, float by) {
    d.box.y0 -= by;
    d.box.y1 -= by;
    for (shape& s : d.shapes) {
        s.box.y0 -= by;
        s.box.y1 -= by;
        for (path_cmd& c : s.cmds)
            for (size_t i = 1; i < 6; i += 2) c.p[i] -= by;
    }
}

// Whether flow item k stands in one of the zone's columns and takes room
// there (not a line across the page under them, nor what floats).
bool in_zone_column(const page_model& page, const flow_item& f) {
    switch (f.kind) {
        case flow_kind::paragraph: {
            const paragraph& p = page.paragraphs[size_t(f.index)];
            const float across = kAcross * (page.text_box.empty() ? page.width : page.text_box.width());
            return p.in_column && !p.lines.empty() && (p.column.empty() ? p.box : p.column).width() < across;
        }
        case flow_kind::table:
            return true;
        case flow_kind::picture:
            return !page.pictures[size_t(f.index)].behind && page.pictures[size_t(f.index)].rotation == 0;
        case flow_kind::drawing:
            return false;
    }
    return false;
}

// The page x that tells which column holds a flow item.
float column_x(const page_model& page, const flow_item& f) {
    if (f.kind == flow_kind::paragraph) {
        const paragraph& p = page.paragraphs[size_t(f.index)];
        return (p.column.empty() ? p.box : p.column).cx();
    }
    return flow_item_box(page, f).cx();
}

}  // namespace

float notes_room(const page_model& page, float width) {
    float room = 0;
    for (const note& n : page.notes) {
        if (n.endnote) continue;
        for (const paragraph& p : n.text) {
            float wide = 0, size = 0;
            for (const text_line& l : p.lines) {
                wide += l.box.width();
                size = std::max(size, l.size());
            }
            if (wide > 0) room += std::ceil(wide / std::max(1.0f, width)) * kSingleLinePitch * size;
        }
    }
    return room;
}

long feeder::page(const page_model& whole) {
    // Text set apart from the flow (labels in a figure) stands in text
    // boxes at its places; the page flows without it.
    const std::vector<int> apart = apart_of(whole);
    // Line numbers that no box holds (a web page's, or a page whose boxes
    // cannot open yet) number none of the flowing text's lines: they leave
    // the page with the text set apart.
    std::vector<int> out = apart;
    if (!opt_.positioned)
        for (size_t i = 0; i < whole.paragraphs.size(); i++)
            if (whole.paragraphs[i].line_numbers && !std::count(apart.begin(), apart.end(), int(i)))
                out.push_back(int(i));
    // Margin notes that keep to the flow (no box holds them) read where
    // their height falls beside the body. (Where boxes hold any of the
    // page's text, they hold all of its notes.)
    page_model lean;
    bool moved = false;
    if (opt_.text && !opt_.positioned && (!opt_.apart_boxes || apart.empty())) {
        std::vector<int> kept = margin_notes(whole);
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](int i) { return std::count(out.begin(), out.end(), i) > 0; }),
                   kept.end());
        if (!kept.empty()) {
            lean = whole;
            moved = notes_at_height(lean, kept);
        }
    }
    if (!out.empty()) lean = without_apart(moved ? lean : whole, out);
    bool labels_joined = false;
    if (opt_.text && !opt_.positioned && !opt_.apart_boxes) {
        page_model joined = moved || !out.empty() ? lean : whole;
        labels_joined = join_side_labels(joined);
        if (labels_joined) lean = std::move(joined);
    }
    const page_model& page = moved || labels_joined || !out.empty() ? lean : whole;
    Page& area = open_page();
    body_top_ = shows_header(whole) ? headed_top_ : plain_top_;
    if (opt_.page_images) return page_image(area, page);
    page_state st(page, area);
    const size_t first_of_page = area.paragraphs().size();
    st.first_of_page = first_of_page;
    st.marked = marked_paragraphs();
    // Text a figure holds that no box sets apart (the flowing reading of a
    // writer without text boxes) stays in the flow, but floats with its
    // figure: a label low in one column would reach beside what stands
    // under the columns, and the columns would all be lost.
    const std::vector<page_columns> zones =
        !opt_.text
            ? std::vector<page_columns>{}
            : column_zones(page, opt_.apart_boxes || opt_.positioned ? std::vector<int>{} : set_apart(page));
    st.places = place_flow(page, zones, body_top_, body_bottom_, foot_room_);
    // The last page's last paragraph holds no room down to the body's
    // foot: nothing follows it but the endnotes, which the room would push
    // onto a page of their own.
    for (const note& n : page.notes) endnotes_ = endnotes_ || n.endnote;
    if (last_page_ && endnotes_)
        for (size_t k = page.flow.size(); k-- > 0 && k < st.places.size();) {
            if (page.flow[k].kind == flow_kind::drawing) continue;
            if (page.flow[k].kind == flow_kind::paragraph) st.places[k].space_after = 0;
            break;
        }
    anchor_links(st, apart);
    if (opt_.text && !opt_.positioned) page_lists(st);
    // Retain layout: one anchor heads the page, and everything of the
    // page floats from it at its place (a shape stands on the page its
    // anchor is on): the drawings and pictures in the page's order,
    // behind the text, then the text boxes. Tables kept as tables
    // follow the anchor in the flow, each at its height.
    st.placed_y = body_top_;
    std::vector<text_box_plan> plan;
    if (opt_.positioned) {
        if (opt_.text) plan = positioned_plan(page);
        page_anchor(st, !plan.empty());
    }
    // The boxes' text is set before the page's flow can open a section.
    std::vector<floating_graphic> boxes;
    if (st.anchor && !plan.empty()) {
        boxes = text_boxes(page, plan);
        st.loose_placed = true;  // the boxes carry the page's text
    }
    std::vector<std::vector<floating_graphic>> apart_at;
    if (!apart.empty()) {
        // The boxes' paragraphs start nothing of the flow's.
        const bool started = started_;
        apart_at = apart_boxes(whole, apart);
        started_ = started;
    }
    // A page whose flow has nothing to set it (drawings only, or text all
    // set apart) still takes its own size and margins; after the boxes'
    // text, so that the section break falls into the flow.
    if (std::all_of(page.flow.begin(), page.flow.end(),
                    [](const flow_item& f) { return f.kind == flow_kind::drawing; }))
        use_layout(page_columns{}, {page.header, page.footer, page.head_chapter});
    for (size_t k = 0; k < page.flow.size(); k++) {
        if (k < apart_at.size())
            st.floating.insert(st.floating.end(), apart_at[k].begin(), apart_at[k].end());
        flow_step(st, zones, k);
    }
    // The boxes over what the page draws.
    for (const floating_graphic& b : boxes) place(*st.anchor, b);
    if (!apart_at.empty())
        st.floating.insert(st.floating.end(), apart_at.back().begin(), apart_at.back().end());
    if (opt_.drawings) form_controls(area, page, st.anchor, first_of_page);
    if (last_page_) even_last_columns(st);
    finish_page(st, first_of_page);
    hidden_text(st);
    return 0;
}

void feeder::hidden_text(page_state& st) {
    // After the page's own paragraphs: the section they open is open, and
    // the boxes come after the pictures, so that they stand behind them.
    if (!opt_.text || st.page.hidden.empty()) return;
    Paragraph* at = st.anchor;
    if (!at && !st.area.paragraphs().empty()) at = &const_cast<Paragraph&>(st.area.paragraphs().back());
    if (!at) return;
    std::vector<text_box_plan> plan;
    for (const paragraph& p : st.page.hidden) {
        if (p.lines.empty()) continue;
        plan.push_back(box_of(p));
        plan.back().behind = true;
        // Room to the page's edge: behind the picture it shows nothing,
        // and a line the output's face sets wider runs on, not onto a
        // line of its own.
        plan.back().box.x1 = std::max(plan.back().box.x1, st.page.width);
        // Justified, its lines would stretch to that edge, out from under
        // a fill that hides only their own width.
        for (paragraph& q : plan.back().paragraphs)
            if (q.alignment == align::justified) q.alignment = align::left;
    }
    if (plan.empty()) return;
    // A section or column break still due (a placed page's flow holds only
    // drawings) opens in the flow, not in a box behind the page.
    const bool due = break_due_, column_due = column_break_due_;
    break_due_ = column_break_due_ = false;
    const std::vector<floating_graphic> boxes = text_boxes(st.page, plan, false);
    break_due_ = due;
    column_break_due_ = column_due;
    for (const floating_graphic& g : boxes) place(*at, g);
}

std::vector<int> feeder::apart_of(const page_model& whole) {
    std::vector<int> apart;
    // (Their text is set before the page's flow opens a section: a
    // section break or a first section still due would fall into a box.)
    if (opt_.text && (opt_.apart_boxes || opt_.number_boxes) && !opt_.positioned && !opt_.page_images &&
        !break_due_ && (started_ || first_layout_.empty())) {
        std::vector<int> beside;
        if (opt_.apart_boxes) {
            apart = set_apart(whole);
            // Notes in the margin stand beside the body at their places,
            // and so do braces drawn as one tall glyph beside lines.
            beside = margin_notes(whole);
            for (int i : tall_marks(whole)) beside.push_back(i);
            // Turned lines stand at their places, turned.
            for (int i : turned_apart(whole)) beside.push_back(i);
        } else {
            // A reading without text boxes keeps what is set apart in its
            // flow, all but a column's chart's labels: in the column they
            // ran it longer than the page's. They stand over their chart.
            // A writer that takes those boxes sets the notes in the margin
            // beside the body at their places too: in the flow each pushed
            // the body under it down by its height, off the grounds and
            // rules the page draws there, and a page of queries beside a
            // proof's lines ran over.
            if (opt_.label_boxes) {
                apart = set_apart_in_columns(whole);
                beside = margin_notes(whole);
            }
        }
        // So do the page's line numbers down its margin, also where the
        // rest set apart flows.
        for (size_t i = 0; i < whole.paragraphs.size(); i++)
            if (whole.paragraphs[i].line_numbers) beside.push_back(int(i));
        for (int i : beside)
            if (!std::count(apart.begin(), apart.end(), i)) apart.push_back(i);
    }
    // A bookmark on a label set apart beside the text (a sidebar's, at the
    // height the mark names) goes to the text the flow keeps there: the
    // mark names a height only, and the first paragraph in reading order
    // to reach it may be the label. Held in the flow, it read among the
    // text, away from its panel. With no such text beside it the paragraph
    // named keeps its place in the flow.
    if (page_no_ < marks_.marks.size())
        for (auto& m : marks_.marks[page_no_]) {
            if (!std::count(apart.begin(), apart.end(), m.first)) continue;
            const rect& named = whole.paragraphs[size_t(m.first)].box;
            int beside = -1;
            bool past = false;
            for (const flow_item& f : whole.flow) {
                if (f.kind != flow_kind::paragraph || f.index < 0 ||
                    size_t(f.index) >= whole.paragraphs.size())
                    continue;
                const paragraph& p = whole.paragraphs[size_t(f.index)];
                if (f.index == m.first) {
                    past = true;
                } else if (past && !p.lines.empty() && !std::count(apart.begin(), apart.end(), f.index) &&
                           p.box.y1 >= named.y0 + kMarkSlack && p.box.y0 <= named.y1) {
                    beside = f.index;
                    break;
                }
            }
            if (beside >= 0)
                m.first = beside;
            else
                apart.erase(std::remove(apart.begin(), apart.end(), m.first), apart.end());
        }
    return apart;
}

Page& feeder::open_page() {
    // Without page breaks the pages' text runs on in the first page.
    if (opt_.page_breaks || !flow_) {
        flow_ = &b_.add_page();
        built_pages_++;
    }
    page_no_++;
    if (page_no_ <= page_run_.size() && page_run_[page_no_ - 1] != run_)
        use_geometry(page_run_[page_no_ - 1]);
    return *flow_;
}

std::map<int, std::vector<int>> feeder::marked_paragraphs() const {
    std::map<int, std::vector<int>> marked;
    if (page_no_ <= marks_.marks.size())
        for (const auto& m : marks_.marks[page_no_ - 1]) marked[m.first].push_back(m.second);
    return marked;
}

void feeder::anchor_links(page_state& st, const std::vector<int>& apart) const {
    const page_model& page = st.page;
    st.anchors.assign(page.paragraphs.size(), {});
    for (const link& l : page.links) {
        if (l.kind == 0 ? !opt_.links : !opt_.comments) continue;
        int best = -1;
        float best_area = 0;
        for (size_t i = 0; i < page.paragraphs.size(); i++) {
            const rect& b = page.paragraphs[i].box;
            float w = std::min(b.x1, l.box.x1) - std::max(b.x0, l.box.x0);
            float h = std::min(b.y1, l.box.y1) - std::max(b.y0, l.box.y0);
            if (w > 0 && h > 0 && w * h > best_area) {
                best_area = w * h;
                best = int(i);
            }
        }
        if (std::count(apart.begin(), apart.end(), best)) continue;  // its box holds it
        if (best >= 0)
            st.anchors[size_t(best)].push_back(&l);
        else
            st.loose.push_back(&l);
    }
}

void feeder::page_lists(page_state& st) {
    const page_model& page = st.page;
    st.items = find_lists(page.paragraphs);
    const int head = list_edge(page, st.items, true);
    st.lists =
        lists_for(page.paragraphs, st.items, head >= 0 ? st.items[size_t(head)].list : -1, carried_list_);
    const int foot = list_edge(page, st.items, false);
    carried_list_ = foot >= 0 ? st.lists[size_t(st.items[size_t(foot)].list)] : built_list{};
}

void feeder::page_anchor(page_state& st, bool boxes) {
    bool floats = boxes;
    for (const flow_item& f : st.page.flow)
        floats = floats || (f.kind == flow_kind::picture && opt_.pictures) ||
                 (f.kind == flow_kind::drawing && opt_.drawings) ||
                 (f.kind == flow_kind::table && opt_.text && opt_.drawings &&
                  !keeps_table(st.page.tables[size_t(f.index)]));
    if (!floats) return;
    ParagraphStyle ps;
    ps.line_spacing = kSingleLinePitch * kAnchorSize;
    ps.exact_line_spacing = true;
    st.anchor = &st.area.add_paragraph(ps);
    open_section(*st.anchor);
    st.placed_y += kSingleLinePitch * kAnchorSize;
}

void feeder::flow_step(page_state& st, const std::vector<page_columns>& zones, size_t k) {
    const flow_item& f = st.page.flow[k];
    const page_columns* zone = zone_holding(zones, k);
    const size_t columns_before = layout_.size();
    if (f.kind != flow_kind::drawing) {
        const bool pending = break_due_ && started_;
        const size_t sections = section_heads_.size();
        use_layout(zone ? *zone : page_columns{}, {st.page.header, st.page.footer, st.page.head_chapter});
        // A section that nothing opened before the next one came due (all
        // between two zones floats: a picture across the page behind the
        // text) opens in a paragraph of its own, as tall as the room the
        // floating items take: else one break would stand for two
        // sections, and the next zone's columns would start beside them.
        if (pending && section_heads_.size() > sections && !opt_.positioned) {
            ParagraphStyle hold;
            hold.line_spacing = std::max(1.0f, std::round(st.places[k].space_before));
            hold.exact_line_spacing = true;
            Paragraph& para = st.area.add_paragraph(hold);
            open_section(para);
            for (floating_graphic& g : st.floating) place(para, std::move(g));
            st.floating.clear();
            break_due_ = true;
            st.places[k].space_before = 0;
        }
    }
    // (Only a flowing page's own paragraphs take the break: a page set
    // with its layout retained has its text in boxes.)
    const bool opens_zone = zone && st.zone != zone;
    const rect* figure = opens_zone && f.kind == flow_kind::paragraph
                             ? figure_over(st.page, flow_item_box(st.page, f), st.places[k].line_pitch)
                             : nullptr;
    column_break_due_ = column_ends(st, zone, k) && !opt_.positioned && layout_.size() > 1;
    // An office program carries the space over a zone's first paragraph
    // over to the tops of all the zone's columns. Where the columns after
    // it open at a break (a sidebar, columns of other widths), a line of
    // its height holds it instead, so that they start at the zone's head.
    // (Columns that run on into the next one start there as before.) So
    // does the space over a first column that opens lower than a column
    // after it, which would start as low, and the space that clears a
    // figure over the zone's first text: the next column would start as
    // low as the figure's foot.
    if (opens_zone && st.zone == zone &&
        (zone->unequal || zone->apart >= 0 || st.zone_opens_low || figure != nullptr) &&
        f.kind == flow_kind::paragraph && opt_.text && !opt_.positioned && layout_.size() > 1 &&
        std::round(st.places[k].space_before) >= 1) {
        ParagraphStyle gap;
        gap.line_spacing = std::round(st.places[k].space_before);
        gap.exact_line_spacing = true;
        // A figure across all the zone's columns under text across the
        // page (a paper's figure over both its columns): the line stands
        // over the zone's section, so that every column opens under the
        // figure. In the zone's first column the next ran up behind it.
        const bool across = figure && started_ && break_due_ && columns_before == 1 && !zone->lefts.empty() &&
                            !zone->rights.empty() && figure->x0 < zone->rights.front() &&
                            figure->x1 > zone->lefts.back();
        Paragraph& line = st.area.add_paragraph(gap);
        if (!across) open_section(line);
        // The next column opens at the zone's head, over the line: what
        // opens it stands as far under the head as on the page, under
        // text over the zone too (the output gives the line's room to no
        // other column). Under a line across them all, the columns open
        // level.
        st.zone_space =
            across ? 0.0f
                   : std::max(0.0f, st.places[k].space_before - (flow_item_box(st.page, f).y0 - st.zone_top));
        st.places[k].space_before = 0;
    } else if (opens_zone && st.zone == zone && f.kind != flow_kind::drawing) {
        // The first paragraph keeps its space, which the output carries
        // over to the columns after it, at the page's head as under text
        // (a poster's panels under a title set in boxes): their first
        // items take none of it again. So does a table opening the zone
        // (a panel's heading on its band). Where the zone's highest line runs
        // on from the foot of its first column, which opens lower (a
        // heading's top margin beside it), only the space over the zone's
        // head: the columns are full, and the white beside that line would
        // set every column as low and push the zone's foot over the page's
        // end.
        if (st.zone_runs_on_high)
            st.places[k].space_before =
                std::max(0.0f, st.places[k].space_before - (flow_item_box(st.page, f).y0 - st.zone_top));
        st.zone_space = 0;
    }
    // The next column starts where the zone does: what opens it stands as
    // far under the zone's head as on the page, and under the space the
    // line at the zone's head holds in the first column only, under a
    // figure too (a feature's icon over the next block's heading: the
    // block would start at the page's top).
    if (column_break_due_)
        st.places[k].space_before =
            std::max(st.places[k].space_before,
                     std::round(st.zone_space + flow_item_box(st.page, f).y0 - st.zone_top));
    // In a column, a table or a picture stands from the column's edge: the
    // output's, where the zone's column as a whole stands in from it.
    st.column_left = zone ? column_left(*zone, flow_item_box(st.page, f).cx()) : margin_left_;
    zone_inset_ = 0;
    if (zone && zone->n == int(layout_.size())) {
        size_t c = 0;
        while (c + 1 < zone->lefts.size() && zone->lefts[c + 1] <= flow_item_box(st.page, f).cx()) c++;
        const float inset = st.column_left - laid_column_left(c);
        if (c < layout_.size() && inset > kOwnPlaceLeast) {
            zone_inset_ = inset;
            st.column_left -= inset;
        }
    }
    in_zone_ = zone != nullptr;
    zone_x0_ = zone_x1_ = zone_right_ = 0;
    zone_column_ = -1;
    if (zone && f.kind == flow_kind::paragraph) {
        const paragraph& p = st.page.paragraphs[size_t(f.index)];
        const rect own = p.column.empty() ? p.box : p.column;
        for (size_t c = 0; c < zone->lefts.size() && c < zone->rights.size(); c++)
            if (c == 0 || zone->lefts[c] <= own.cx()) {
                zone_x0_ = zone->lefts[c];
                zone_x1_ = zone_right_ = zone->rights[c];
                zone_column_ = zone->n == int(layout_.size()) ? int(c) : -1;
            }
        // Only a picture or a drawing beside the paragraph, between its
        // own column and the zone column's side, narrows it there: text
        // there is an inner column's, which the zone's column takes in.
        auto float_beside = [&](float x0, float x1) {
            auto beside = [&](const rect& b) {
                return std::min(b.x1, x1) - std::max(b.x0, x0) >= 0.5f * b.width() &&
                       std::min(b.y1, p.box.y1) > std::max(b.y0, p.box.y0);
            };
            // (A ground behind the text reaches over the paragraph too,
            // not mostly between.)
            for (const picture& pic : st.page.pictures)
                if (beside(pic.box)) return true;
            for (const drawing& d : st.page.drawings)
                if (!d.highlight && beside(d.box)) return true;
            return false;
        };
        if (!float_beside(zone_x0_, own.x0)) zone_x0_ = std::max(zone_x0_, own.x0);
        if (!float_beside(own.x1, zone_x1_)) zone_x1_ = std::min(zone_x1_, own.x1);
    }
    switch (f.kind) {
        case flow_kind::paragraph:
            if (opt_.text && !opt_.positioned) flow_paragraph(st, k);
            break;
        case flow_kind::table:
            flow_table(st, k);
            break;
        case flow_kind::picture:
            if (opt_.pictures) flow_picture(st, k);
            break;
        case flow_kind::drawing: {
            // Flowing runs carry their highlights' colour themselves.
            if (!opt_.drawings || (!opt_.positioned && st.page.drawings[size_t(f.index)].highlight)) break;
            // A rule set as a paragraph's border is drawn by it.
            if (!opt_.positioned && k < st.places.size() && st.places[k].border) break;
            // So do tags: their grounds leave the drawings they stand in.
            const drawing* d = &st.page.drawings[size_t(f.index)];
            drawing untagged;
            if (!opt_.positioned &&
                std::any_of(d->shapes.begin(), d->shapes.end(), [](const shape& s) { return s.tag; })) {
                untagged.behind = d->behind;
                for (const shape& s : d->shapes) {
                    if (s.tag) continue;
                    if (untagged.shapes.empty())
                        untagged.box = s.box;
                    else
                        untagged.box.add(s.box);
                    untagged.shapes.push_back(s);
                }
                if (untagged.shapes.empty()) break;
                d = &untagged;
            }
            // It rises with the text around it where the spaces over it
            // gave way, in its shapes, which place it in every writer: a
            // rule (the one over a page's footnotes, a footer's top
            // border) and boxes alike (the fields of a form under their
            // heading, which the text under them ran into).
            const float rise = !opt_.positioned && k < st.places.size() ? st.places[k].rise : 0.0f;
            drawing risen;
            if (rise != 0) {
                risen = *d;
                risen.container.clear();
                risen.container_size = 0;
                raise_drawing(risen, rise);
                d = &risen;
            }
            floating_graphic g = floating_of(*d);
            if (st.anchor)
                place(*st.anchor, std::move(g));
            else
                st.floating.push_back(std::move(g));
            break;
        }
    }
    column_break_due_ = false;  // an item that set nothing leaves it to none
    in_zone_ = true;
    zone_column_ = -1;
}

bool feeder::column_ends(page_state& st, const page_columns* zone, size_t k) {
    column_break_line_ = 0;
    const page_model& page = st.page;
    const flow_item& f = page.flow[k];
    if (zone && st.zone == zone && f.kind == flow_kind::drawing) {
        const drawing& d = page.drawings[size_t(f.index)];
        if (!d.behind && !d.highlight && !(k < st.places.size() && st.places[k].border) &&
            column_at(*zone, d.box.cx()) == st.column)
            st.figure_foot = std::max(st.figure_foot, d.box.y1);
        return false;
    }
    if (!zone || !in_zone_column(page, f)) return false;
    const rect box = flow_item_box(page, f);
    const int column = column_at(*zone, column_x(page, f));
    // (A column of no lines, a table's, counts lines of a usual size.)
    const float pitch = st.places[k].line_pitch > 0 ? st.places[k].line_pitch : kSingleLinePitch * 12;
    const bool fresh = st.zone != zone;
    // A paragraph that runs on from its column's foot into the next one
    // (joined across them) leaves the flow in that column: the output's
    // column changes inside it, and a break at the paragraph after it
    // would end that column too, pushing the rest onto the next page.
    // Where the column would end at a break had a paragraph opened the
    // next one, it breaks inside the paragraph, at the line that opens
    // the next column: the output, balancing, would move lines across.
    const paragraph* para = f.kind == flow_kind::paragraph ? &page.paragraphs[size_t(f.index)] : nullptr;
    size_t tail_at = 0;  // the first line in a later column than the first
    if (para)
        for (size_t i = 1; i < para->lines.size() && tail_at == 0; i++)
            if (zone->later(column_at(*zone, para->lines[i].box.cx()),
                            column_at(*zone, para->lines[0].box.cx())))
                tail_at = i;
    float own_foot = box.y1;  // in the column it opens in
    if (tail_at > 0) {
        own_foot = para->lines[0].box.y1;
        for (size_t i = 1; i < tail_at; i++) own_foot = std::max(own_foot, para->lines[i].box.y1);
    }
    // Whether the column ends at a break where `opens` opens column `next`
    // (`within` a paragraph that runs on there: not a sidebar's, whatever
    // the columns' widths).
    auto ends_at = [&](int next, const rect& opens, bool within) -> bool {
        // A sidebar stands at its own head however full the column before it
        // is: else the output, balancing the zone's columns, runs the body on
        // into it.
        // Columns of other widths (a figure's column beside a column of text)
        // do the same: the text column starts at its head, not under the
        // figure's foot.
        const bool sidebar = !within && (next == zone->apart || st.column == zone->apart || zone->unequal);
        // (A column's footnotes take its room in the output as on the page.)
        const float foot = column_notes_foot(page, *zone, st.column, st.column_foot);
        // Text under a figure at the column's head starts at a break too: the
        // output, balancing, would set it at the column's top, the space that
        // clears the figure dropped there.
        st.under_figure = !fresh && zone->later(next, st.column) && f.kind == flow_kind::paragraph &&
                          figure_heads_column(page, *zone, next, opens, st.zone_top, pitch);
        // A figure that ends the column under its text leaves the output's
        // column that much shorter: the next column's text would run up under
        // the figure.
        const bool figure_ends = st.figure_foot - foot > kColumnRoomLines * st.column_pitch;
        // On a page whose text ends well up (a menu in two columns, an
        // article's last page) a column breaks even where it is the zone's
        // longest: the output, balancing the columns, would move text across,
        // and the room under the text (more than the page's top margin) keeps
        // a column set a little taller from pushing the next off the page.
        // Unless the page's footnotes, which the output sets across the body's
        // foot, leave the column too little room there: it runs over into the
        // next, and a break after it would push the rest of the zone onto a
        // page of its own.
        const bool notes_fill = st.column_foot + notes_room(page, width_ - margin_left_ - margin_right_) >
                                body_bottom_ + foot_room_;
        const bool ends_short = page_ends_short(page, st.zone_foot, st.column_foot, st.column_pitch);
        // A zone of a few lines (a letter's foot of small print in three
        // blocks) breaks at each column: the output, balancing it, would move
        // a line across into a column that ends a line short, and near the
        // page's foot drops the space over the zone to fit what it balances.
        // A zone this short grows rather than running over.
        const bool short_zone = st.zone_foot - st.zone_top <= kShortZoneLines * st.column_pitch;
        // A column down to the body's foot breaks too where the bottom margin
        // lends the output a line or more of room under it: else the next
        // column's first line climbs into that room, the column's head set at
        // the foot of the one before. (The room holds the column should the
        // output set it that much taller.)
        const bool climbs =
            !notes_fill && body_bottom_ - foot < pitch && body_bottom_ + foot_room_ - foot >= pitch;
        // Columns a section's balancing set, the first a line or two the
        // longer (the next runs down most of its height): the output, balancing
        // them with lines of other heights, may move much more than those
        // lines across. The column breaks where the page broke it, with room
        // under it should the output set it a little taller, and none taken by
        // the page's notes.
        // The output sets each table between its anchor's lines of a point,
        // which the page has not: a column of tables runs that much longer
        // there, and its balancing moves lines across the sooner.
        float next_foot = !fresh && zone->later(next, st.column) ? opens.y1 : -1e9f, grows = 0;
        for (size_t j = zone->first;
             j < zone->last && j < page.flow.size() && !fresh && zone->later(next, st.column); j++) {
            const flow_item& g = page.flow[j];
            if (!in_zone_column(page, g)) continue;
            const int at = column_at(*zone, column_x(page, g));
            if (at == next) next_foot = std::max(next_foot, flow_item_box(page, g).y1);
            if (at == st.column && g.kind == flow_kind::table) grows += kTableAnchorRoom;
        }
        // So with the first a line or more the shorter (a heading kept with
        // its text opens the next): the output would pull the heading back.
        const bool balanced_apart =
            next_foot > -1e8f && !notes_fill &&
            body_bottom_ - std::max(foot + grows, next_foot) >= kColumnRoomLines * st.column_pitch &&
            ((foot + grows - next_foot > kLongerColumnLines * st.column_pitch &&
              next_foot - st.zone_top >= kBalancedShare * (foot - st.zone_top)) ||
             (next_foot - foot > kShorterColumnLines * st.column_pitch &&
              foot - st.zone_top >= kBalancedShare * (next_foot - st.zone_top)));
        // So does a band of level blocks: each block is a column's all.
        return !fresh && zone->later(next, st.column) &&
               (sidebar || short_zone || zone->blocks ||
                st.zone_foot - foot > kColumnRoomLines * st.column_pitch || ends_short || st.under_figure ||
                figure_ends || climbs || balanced_apart);
    };
    auto run_on = [&](page_state& s) {
        if (!para || para->lines.empty()) return;
        const int tail = column_at(*zone, para->lines.back().box.cx());
        if (!zone->later(tail, s.column)) return;
        if (tail_at > 0) {
            rect part = para->lines[tail_at].box;
            for (size_t i = tail_at; i < para->lines.size(); i++) part.add(para->lines[i].box);
            // (Only with room under the column should the output set it a
            // little taller: a column down to the body's foot runs on into
            // the next as the page's does, and a break would push the rest
            // of the zone a line or two on.)
            // Nor where the output merges the zone's columns.
            const float foot = column_notes_foot(page, *zone, s.column, s.column_foot);
            if (zone->n == int(layout_.size()) && body_bottom_ - foot >= kColumnRoomLines * s.column_pitch &&
                ends_at(column_at(*zone, part.cx()), part, true))
                column_break_line_ = tail_at;
        }
        s.column = tail;
        s.column_foot = para->lines.back().box.y1;
    };
    if (fresh) {
        st.zone = zone;
        st.zone_top = box.y0;
        st.zone_foot = box.y1;
        for (size_t j = zone->first; j < zone->last && j < page.flow.size(); j++)
            if (in_zone_column(page, page.flow[j])) {
                st.zone_top = std::min(st.zone_top, flow_item_box(page, page.flow[j]).y0);
                st.zone_foot = std::max(st.zone_foot, flow_item_box(page, page.flow[j]).y1);
            }
        // The space over the zone's head: what opens it may start lower
        // than a column after it. Under text set over the zone the output
        // starts the next column level with the first one's text, that
        // space taken already.
        bool under_text = false;
        for (size_t j = 0; j < k && !under_text; j++) {
            const flow_item& g = page.flow[j];
            under_text = g.kind == flow_kind::table ||
                         (g.kind == flow_kind::paragraph && !page.paragraphs[size_t(g.index)].lines.empty());
        }
        // Where it starts lower, a line at the zone's head holds its space
        // (see flow_step) and the columns after it open that much under
        // the zone's head, wherever text stands over the zone.
        // (Only where the next column opens at a break: the first ends
        // short of the zone's foot, as a block beside a taller one.)
        float first_foot = box.y1;
        for (size_t j = zone->first; j < zone->last && j < page.flow.size(); j++)
            if (in_zone_column(page, page.flow[j]) &&
                column_at(*zone, column_x(page, page.flow[j])) == column)
                first_foot = std::max(first_foot, flow_item_box(page, page.flow[j]).y1);
        // (So it does on a page whose text ends well up, where every
        // column opens at a break: see below.)
        // (Only at the page's head: under text over the zone the output
        // sets the columns from that text, and the first column keeps its
        // place.)
        st.zone_runs_on_high = false;
        for (size_t j = zone->first; j < zone->last && j < page.flow.size() && !under_text; j++) {
            const flow_item& g = page.flow[j];
            if (g.kind != flow_kind::paragraph || !in_zone_column(page, g)) continue;
            const paragraph& p = page.paragraphs[size_t(g.index)];
            st.zone_runs_on_high = st.zone_runs_on_high || (!p.lines.empty() && p.box.y0 <= st.zone_top &&
                                                            p.lines.front().box.y0 > st.zone_top + pitch);
        }
        st.zone_opens_low = f.kind == flow_kind::paragraph && box.y0 - st.zone_top > pitch &&
                            (st.zone_foot - first_foot > kColumnRoomLines * pitch ||
                             page_ends_short(page, st.zone_foot, first_foot, pitch));
        st.zone_space = under_text && !st.zone_opens_low
                            ? 0.0f
                            : std::max(0.0f, st.places[k].space_before - (box.y0 - st.zone_top));
        st.figure_foot = 0;
    } else if (column == st.column) {
        st.column_foot = std::max(st.column_foot, own_foot);
        if (st.places[k].line_pitch > 0) st.column_pitch = pitch;
        run_on(st);
        return false;
    }
    const bool ends = ends_at(column, box, false);
    st.column = column;
    st.column_foot = own_foot;
    st.column_pitch = pitch;
    st.figure_foot = 0;
    run_on(st);
    return ends;
}

bool feeder::page_ends_short(const page_model& page, float zone_foot, float column_foot, float pitch) const {
    const bool notes_fill =
        column_foot + notes_room(page, width_ - margin_left_ - margin_right_) > body_bottom_ + foot_room_;
    // Where the text ends: a drawing that bleeds off the page's foot (a
    // leaflet's panel behind its text, the folds between its panels, a side
    // bar) carries the page's bounds down with it, but it floats at its
    // place and takes no room in the output's flow: the text ends at the
    // foot of what does.
    float text_foot = page.text_box.y1, held = -1e9f;
    bool bleeds = false;
    for (const flow_item& f : page.flow) {
        const rect box = flow_item_box(page, f);
        if (f.kind != flow_kind::drawing)
            held = std::max(held, box.y1);
        else
            bleeds = bleeds || box.y1 >= page.height - 1;
    }
    for (const note& n : page.notes)
        for (const paragraph& p : n.text) held = std::max(held, p.box.y1);
    if (bleeds && held > -1e8f) text_foot = std::min(text_foot, held);
    return !page.text_box.empty() && !notes_fill &&
           page.height - std::max(zone_foot, text_foot) > page.text_box.y0 + kColumnRoomLines * pitch;
}

void feeder::even_last_columns(page_state& st) {
    // The output fills a document's last section's columns each to the
    // foot in turn; it evens out only the columns of a section that
    // another follows. A page that evens its last columns (a web page's
    // article) ends a column well short of the foot inside a paragraph,
    // which runs on at the next column's head: no column break can end the
    // column there, as one does where a paragraph opens the next column.
    if (!st.zone || opt_.positioned || !opt_.text || layout_.size() < 2 || !started_) return;
    const page_model& page = st.page;
    // (Footnotes under the columns take their room at each column's foot,
    // which the output's evening does not keep.)
    for (const note& n : page.notes)
        if (!n.endnote) return;
    const page_columns& zone = *st.zone;
    bool short_run_on = false;
    for (size_t j = zone.first; j < zone.last && j < page.flow.size() && !short_run_on; j++) {
        const flow_item& f = page.flow[j];
        if (f.kind != flow_kind::paragraph || !in_zone_column(page, f)) continue;
        const std::vector<text_line>& lines = page.paragraphs[size_t(f.index)].lines;
        for (size_t i = 1; i < lines.size() && !short_run_on; i++) {
            const text_line& foot = lines[i - 1];
            const float pitch = kSingleLinePitch * std::max(1.0f, foot.size());
            short_run_on = zone.later(column_at(zone, lines[i].box.cx()), column_at(zone, foot.box.cx())) &&
                           body_bottom_ - foot.box.y1 > kColumnRoomLines * pitch;
        }
    }
    if (!short_run_on) return;
    use_layout(page_columns{}, {page.header, page.footer, page.head_chapter});
    if (!break_due_) return;
    ParagraphStyle hold;
    hold.line_spacing = 1;
    hold.exact_line_spacing = true;
    open_section(st.area.add_paragraph(hold));
}

void feeder::flow_paragraph(page_state& st, size_t k) {
    const int index = st.page.flow[k].index;
    std::vector<const link*> here = st.anchors[size_t(index)];
    // The first paragraph takes what lies over none, even
    // after a table or a picture.
    if (!st.loose_placed) here.insert(here.end(), st.loose.begin(), st.loose.end());
    st.loose_placed = true;
    std::vector<const note*> notes;
    for (const note& n : st.page.notes)
        if (n.marks(index)) notes.push_back(&n);
    auto own = st.marked.find(index);
    const list_item* item = size_t(index) < st.items.size() ? &st.items[size_t(index)] : nullptr;
    long list_id = item && item->list >= 0 ? st.lists[size_t(item->list)].id : -1;
    text_paragraph(st.area, st.page.paragraphs[size_t(index)], false, here, notes, &st.places[k],
                   own == st.marked.end() ? std::vector<int>{} : own->second, item, list_id);
    Paragraph* last = &const_cast<Paragraph&>(st.area.paragraphs().back());
    // The page's last paragraph falls on the next page wherever the flow
    // runs longer than its page, and would take what floats with it (a
    // chart over the page's foot note): that goes with the page's first
    // paragraph, as what still floats at the page's end does.
    const bool ends_page =
        std::none_of(st.page.flow.begin() + long(k) + 1, st.page.flow.end(), [&](const flow_item& f) {
            return f.kind == flow_kind::table ||
                   (f.kind == flow_kind::picture && !st.page.pictures[size_t(f.index)].behind) ||
                   (f.kind == flow_kind::paragraph && !st.page.paragraphs[size_t(f.index)].lines.empty());
        });
    if (ends_page && !break_due_ && st.area.paragraphs().size() > st.first_of_page + 1)
        last = &const_cast<Paragraph&>(st.area.paragraphs()[st.first_of_page]);
    for (floating_graphic& g : st.floating) place(*last, std::move(g));
    st.floating.clear();
}

void feeder::finish_page(page_state& st, size_t first_of_page) {
    // What still floats goes with the page's first paragraph: one added
    // after the page's last would fall on the next page wherever the flow
    // runs longer than its page, and everything it holds with it (a
    // slide's ground under a picture as tall as the page). So it does
    // with a table's paragraph heading the page, which the writers set a
    // point high after the table: a paragraph of text after a table that
    // fills the page would open a page of its own. A section due opens in
    // a paragraph of its own as before.
    Page& area = st.area;
    if (!st.floating.empty() && !break_due_ && area.paragraphs().size() > first_of_page) {
        Paragraph& first = const_cast<Paragraph&>(area.paragraphs()[first_of_page]);
        for (floating_graphic& g : st.floating) place(first, std::move(g));
        st.floating.clear();
    }
    // The links over no paragraph, and what still floats, in a last
    // paragraph of the page (a page with nothing else gets it too).
    if (!st.floating.empty() || area.paragraphs().empty() || (!st.loose_placed && !st.loose.empty())) {
        Paragraph& para = area.add_paragraph();
        open_section(para);
        for (floating_graphic& g : st.floating) place(para, std::move(g));
        st.floating.clear();
        if (!st.loose_placed)
            for (const link* l : st.loose) annotate(para, *l);
    }
}

void feeder::form_controls(Page& area, const page_model& page, Paragraph* at, size_t first_of_page) {
    for (const form_field& f : page.fields) {
        // A comb field's letters are measured in the face its own is
        // delivered in, so that each stands in the middle of its cell.
        std::vector<float> letters;
        if (f.comb > 0 && f.font >= 0 && size_t(f.font) < families_.size() &&
            size_t(f.font) < doc_.fonts.size()) {
            std::u32string chars;
            for (size_t at = 0; at < f.value.size() && chars.size() < size_t(f.comb);)
                chars.push_back(tv::next_utf8(f.value, at));
            const font_info& face = doc_.fonts[size_t(f.font)];
            if (!chars.empty())
                letters = system_advances(families_[size_t(f.font)], face.bold, face.italic, chars);
            if (letters.size() != chars.size()) letters.clear();
        }
        std::string control = form_container(f, letters);
        if (control.size() <= sizeof(nuvik::pci_container_header)) continue;
        if (!at && area.paragraphs().size() > first_of_page)
            at = &const_cast<Paragraph&>(area.paragraphs()[first_of_page]);
        if (!at) {
            at = &area.add_paragraph();
            open_section(*at);
        }
        place(*at, {std::move(control), f.box});
    }
}

}  // namespace feed
}  // namespace reader
