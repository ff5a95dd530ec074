#include "feed_selection.h"

#include <algorithm>

#include "engine/records.h"

namespace reader {

void apply_reading_choices(uint32_t kind, uint32_t resolution, read_request& req, feed_options& feed) {
    using namespace conversion_kind;
    if (kind & (kOnlyImages | kPageImages)) return;
    feed.tables = (kind & kTables) != 0;
    feed.comments = (kind & kAnnotations) != 0;
    feed.page_breaks = (kind & kPageBreaks) != 0;
    feed.properties = (kind & kProperties) != 0;
    req.skip_damaged_pages = (kind & kSkipPages) != 0;
    // Form fields come as controls, which are shapes, unless the caller
    // asks for the static form: their values then stand as text.
    req.fields = (kind & kStaticForm) == 0 && (kind & kGraphics) != 0;
    // Text set apart from the flow comes in text boxes at its place only to
    // a writer that takes floating text (the static form's writers keep
    // all of the text in the flow).
    feed.apart_boxes = (kind & kStaticForm) == 0;
    // A web page sets a box's text where the box is anchored, not at its place.
    feed.number_boxes = (kind & kWebPage) == 0;
    // A caller that asks for the pictures alone (a web page of only its
    // pictures) gets them although the rework of its options for the read
    // took the graphics choice away with the text.
    if ((kind & (kGraphics | kExtractImages)) == 0) {
        // The rules of tables are still read: they make the tables.
        req.pictures = false;
        req.drawings = false;
    }
    if (kind & kPageToImage) {
        // The page drawn whole stands for everything on it.
        req.text = false;
        req.pictures = false;
        req.drawings = false;
        req.links = false;
        const uint32_t dpi = resolution ? resolution : 150;
        req.render_dpi = float(std::max(36u, std::min(dpi, 600u)));
        feed.page_images = true;
        feed.text = false;
        feed.links = false;
        feed.comments = false;
    }
}

}  // namespace reader
