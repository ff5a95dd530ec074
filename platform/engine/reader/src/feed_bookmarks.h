// Where the delivered document's bookmarks go: the outline's entries (the
// table of contents) and the targets of the internal links, each a point
// bookmark at the start of a paragraph of the page it goes to.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reader/page_model.h"

namespace reader {
namespace feed {

struct bookmark_plan {
    // The outline's entries that go to a page read, in outline order; the
    // k-th (from 0) is bookmark number k + 1, the number its contents
    // record carries.
    struct entry {
        std::string title;
        int level = 0;
        int page = 0;  // position in the document model's pages
    };
    std::vector<entry> contents;
    // Per position in the model's pages: (paragraph index, bookmark number)
    // in the order they are to be set.
    std::vector<std::vector<std::pair<int, int>>> marks;
    // Per place an internal link goes to (document page number, height
    // rounded to the point): the bookmark it names.
    std::map<std::pair<int, long>, int> link_targets;

    // The bookmark the internal link names, -1 when there is none (the
    // page was not read, or no page holds text).
    int link_target(const link& l) const;
};

// Each outline entry marks the first paragraph (in reading order) that
// reaches down to its height on its page; with `links`, every place an
// internal link goes to is marked the same way (sharing the bookmark of a
// paragraph already marked). Pages without paragraphs hold no bookmark: a
// link to one names the top of the nearest page after it that has one
// (before it when none does).
bookmark_plan plan_bookmarks(const document_model& doc, bool links);

}  // namespace feed
}  // namespace reader
