// Text boxes: a placed page's text blocks, and the paragraphs set apart from
// a flowing page's flow, each in a box at its place.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "feed_feeder.h"

namespace reader {
namespace feed {

std::vector<text_box_plan> feeder::positioned_plan(const page_model& page) {
    // The running header and footer stand in boxes of their own on
    // each page that shows them: a placed page has no running heads.
    std::vector<const paragraph*> running;
    const head_pages side = side_on(page);
    if (page.header)
        for (const paragraph* p :
             side_of(doc_.header, doc_.header_pages, side, doc_.header_chapter, page.head_chapter))
            running.push_back(p);
    if (page.footer)
        for (const paragraph* p : side_of(doc_.footer, doc_.footer_pages, side)) running.push_back(p);
    return plan_text_boxes(page, link_ids_, running, !keeps_tables(), opt_.positioned && opt_.line_ends,
                           opt_.drawn_tables_only);
}

std::vector<feeder::floating_graphic> feeder::text_boxes(const page_model& page,
                                                         const std::vector<text_box_plan>& plan,
                                                         bool claim_all) {
    std::vector<floating_graphic> out;
    // Links and notes on the page go with the box paragraph they lie
    // over most (the first when they lie over none and `claim_all`).
    std::map<std::pair<size_t, size_t>, std::vector<const link*>> anchored;
    if (opt_.links)
        for (const link& l : page.links) {
            std::pair<size_t, size_t> best{0, 0};
            float best_area = 0;
            for (size_t i = 0; i < plan.size(); i++)
                for (size_t j = 0; j < plan[i].paragraphs.size() && !plan[i].behind; j++) {
                    const rect& b = plan[i].paragraphs[j].box;
                    float w = std::min(b.x1, l.box.x1) - std::max(b.x0, l.box.x0);
                    float h = std::min(b.y1, l.box.y1) - std::max(b.y0, l.box.y0);
                    if (w > 0 && h > 0 && w * h > best_area) {
                        best_area = w * h;
                        best = {i, j};
                    }
                }
            if (!plan[best.first].paragraphs.empty() && (claim_all || best_area > 0))
                anchored[best].push_back(&l);
        }
    std::vector<std::vector<list_item>> items;
    std::vector<std::vector<long>> ids;
    box_lists(plan, items, ids);
    for (size_t i = 0; i < plan.size(); i++) {
        const text_box_plan& tb = plan[i];
        // A placed page's boxes keep the source's line ends, and so do
        // line numbers, one to a line.
        line_ends_ = tb.behind || (opt_.positioned && opt_.line_ends) ||
                     (!tb.paragraphs.empty() && tb.paragraphs.front().line_numbers);
        Area& text = b_.add_text_box();
        const std::vector<placement> stacked =
            tb.stacked ? place_cell(tb.paragraphs, tb.box.y0) : std::vector<placement>{};
        for (size_t j = 0; j < tb.paragraphs.size(); j++) {
            const paragraph& p = tb.paragraphs[j];
            // The lines at the source's pitch, so the box holds them
            // whatever leading the output's face has.
            placement at = j < stacked.size() ? stacked[j] : placement{};
            // A cell's paragraphs keep the room above them, however
            // tall: the box holds them at their heights.
            if (!tb.stacked) at.space_before = p.space_before;
            if (!tb.stacked && p.lines.size() > 1) {
                // Turned lines follow one another across the page (down
                // it when upside down). Lines that do not all follow the
                // same way keep no one pitch: a step back would shrink it.
                const int turn = turn_of(p);
                auto along = [turn](const text_line& l) {
                    return turn == 90 || turn == 270 ? l.box.cx() : l.baseline;
                };
                const float way = along(p.lines.back()) - along(p.lines.front());
                bool one_way = way != 0;
                for (size_t k = 1; k < p.lines.size() && one_way; k++)
                    one_way = (along(p.lines[k]) - along(p.lines[k - 1])) * way > 0;
                if (one_way) at.line_pitch = std::fabs(way) / float(p.lines.size() - 1);
            }
            auto here = anchored.find({i, j});
            text_paragraph(text, p, true, here == anchored.end() ? std::vector<const link*>{} : here->second,
                           {}, &at, {}, &items[i][j], ids[i][j]);
        }
        out.push_back({text_box_container(tb, ++text_box_count_, page_no_), tb.box});
    }
    line_ends_ = false;
    return out;
}

std::vector<std::vector<feeder::floating_graphic>> feeder::apart_boxes(const page_model& page,
                                                                       const std::vector<int>& apart) {
    std::vector<text_box_plan> plan;
    std::vector<size_t> before;  // per box, the flow item it stood before
    // A label goes with the figure it stands in: where the flow runs
    // longer than its page, the paragraph after the label may fall on
    // the next page, away from the figure.
    std::vector<std::pair<rect, size_t>> figures;
    size_t kept = 0;
    for (const flow_item& f : page.flow) {
        const bool is_apart =
            f.kind == flow_kind::paragraph && std::count(apart.begin(), apart.end(), f.index);
        if (f.kind == flow_kind::drawing && f.index >= 0 && size_t(f.index) < page.drawings.size())
            figures.push_back({page.drawings[size_t(f.index)].box, kept});
        if (!is_apart) kept++;
    }
    kept = 0;
    for (const flow_item& f : page.flow) {
        if (f.kind == flow_kind::paragraph && std::count(apart.begin(), apart.end(), f.index)) {
            const paragraph& p = page.paragraphs[size_t(f.index)];
            // The smallest figure or picture behind it that it stands on.
            const rect* holder = nullptr;
            auto consider = [&](const rect& r) {
                if (p.box.cx() >= r.x0 && p.box.cx() <= r.x1 && p.box.cy() >= r.y0 && p.box.cy() <= r.y1 &&
                    (!holder || r.width() * r.height() < holder->width() * holder->height()))
                    holder = &r;
            };
            for (const auto& fig : figures) consider(fig.first);
            for (const picture& pic : page.pictures)
                if (pic.behind) consider(pic.rotation != 0 ? pic.frame : pic.box);
            // Labels run together across their chart stand each at its place.
            const std::vector<paragraph> pieces =
                holder ? spread_labels(p, *holder) : std::vector<paragraph>{};
            const size_t first = plan.size();
            if (pieces.empty()) {
                // Text read on from one column into the next (a row of
                // chips read down their columns) stands in a box per
                // column, each at its place.
                const std::vector<paragraph> parts =
                    turn_of(p) != 0 || slant_of(p) != 0 ? std::vector<paragraph>{p} : split_at_columns(p);
                for (const paragraph& q : parts) plan.push_back(holder ? held_box(q, *holder) : box_of(q));
            } else
                for (const paragraph& q : pieces) plan.push_back(box_of(q));
            size_t at = kept;
            for (const auto& [box, index] : figures)
                if (p.box.cx() >= box.x0 && p.box.cx() <= box.x1 && p.box.cy() >= box.y0 &&
                    p.box.cy() <= box.y1) {
                    at = index;
                    break;
                }
            for (size_t k = first; k < plan.size(); k++) {
                // Kept on the page: a turned box's room may reach past its edge.
                rect& b = plan[k].box;
                // One centred on its upside-down line is cut alike at both
                // ends, so that it stays centred on it.
                if (plan[k].rotation == 180 && plan[k].paragraphs.size() == 1 &&
                    plan[k].paragraphs[0].alignment == align::centre) {
                    const float cut = std::max({0.0f, -b.x0, page.width > 0 ? b.x1 - page.width : 0.0f});
                    b.x0 += cut;
                    b.x1 -= cut;
                }
                b.x0 = std::max(0.0f, b.x0);
                b.y0 = std::max(0.0f, b.y0);
                if (page.width > 0) b.x1 = std::max(b.x0 + 1, std::min(b.x1, page.width));
                if (page.height > 0) b.y1 = std::max(b.y0 + 1, std::min(b.y1, page.height));
                before.push_back(at);
            }
        } else {
            kept++;
        }
    }
    std::vector<std::vector<floating_graphic>> out(kept + 1);
    std::vector<floating_graphic> boxes = text_boxes(page, plan, false);
    for (size_t i = 0; i < boxes.size() && i < before.size(); i++)
        out[before[i]].push_back(std::move(boxes[i]));
    return out;
}

}  // namespace feed
}  // namespace reader
