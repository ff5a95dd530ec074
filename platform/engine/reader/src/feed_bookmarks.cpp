#include "feed_bookmarks.h"

#include <cmath>
#include <set>

#include "reader/positioned.h"

namespace reader {
namespace feed {

namespace {

// The first paragraph of the page in reading order at or below height y
// (the first of all when y is negative or none reaches that far), -1 when
// the page has none. Turned text is passed over: it stands in a box of its
// own, and a bookmark would hold it in the flow, set across the page (on
// a page turned by its /Rotate a destination's height is no measure of it
// either).
int paragraph_at(const page_model& page, float y) {
    int first = -1;
    for (const flow_item& f : page.flow) {
        if (f.kind != flow_kind::paragraph || f.index < 0 || size_t(f.index) >= page.paragraphs.size() ||
            turn_of(page.paragraphs[size_t(f.index)]) != 0)
            continue;
        if (first < 0) first = f.index;
        if (!(y >= 0)) break;
        // A few points' slack: a destination often names the top of the
        // heading's line or a little above it.
        if (page.paragraphs[size_t(f.index)].box.y1 >= y + 4) return f.index;
    }
    return first;
}

std::pair<int, long> key_of(const link& l) {
    return {l.target_page, l.target_y >= 0 && std::isfinite(l.target_y) ? std::lround(l.target_y) : -1L};
}

}  // namespace

int bookmark_plan::link_target(const link& l) const {
    if (l.kind != 0 || l.target_page < 0) return -1;
    auto it = link_targets.find(key_of(l));
    return it == link_targets.end() ? -1 : it->second;
}

bookmark_plan plan_bookmarks(const document_model& doc, bool links) {
    bookmark_plan plan;
    plan.marks.resize(doc.pages.size());
    std::map<int, size_t> position;  // document page number -> model position
    for (size_t i = 0; i < doc.pages.size(); i++) position.emplace(doc.pages[i].number, i);

    for (const outline_entry& e : doc.outline) {
        auto at = position.find(e.page);
        if (at == position.end()) continue;
        // Bookmarks count from 1, as the contents' records number them.
        const int number = int(plan.contents.size()) + 1;
        plan.contents.push_back({e.title, e.level, int(at->second)});
        const int para = paragraph_at(doc.pages[at->second], e.y);
        if (para >= 0) plan.marks[at->second].push_back({para, number});
    }
    if (!links) return plan;

    // The bookmark of a paragraph, made when it has none yet.
    int next = int(plan.contents.size()) + 1;
    auto mark = [&](size_t pos, float y) {
        const int para = paragraph_at(doc.pages[pos], y);
        if (para < 0) return -1;
        for (const auto& m : plan.marks[pos])
            if (m.first == para) return m.second;
        plan.marks[pos].push_back({para, next});
        return next++;
    };
    std::set<std::pair<int, long>> done;
    for (const page_model& page : doc.pages)
        for (const link& l : page.links) {
            if (l.kind != 0 || l.target_page < 0) continue;
            const std::pair<int, long> key = key_of(l);
            // Only a page that was read has a place in the output.
            if (!done.insert(key).second || !position.count(l.target_page)) continue;
            auto at = position.find(l.target_page);
            int number = mark(at->second, float(key.second));
            for (auto it = std::next(at); it != position.end() && number < 0; ++it)
                number = mark(it->second, -1);
            for (auto it = at; it != position.begin() && number < 0;) number = mark((--it)->second, -1);
            if (number >= 0) plan.link_targets[key] = number;
        }
    return plan;
}

}  // namespace feed
}  // namespace reader
