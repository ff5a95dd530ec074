// Pages drawn on demand over the MuPDF adapter's rd_draw_page.
#include "reader/page_drawing.h"

#include <algorithm>

#include "cancel_watch.h"
#include "read_internal.h"

namespace reader {

// Opens a document for drawing its pages one at a time, without reading their text. Opening
// settles the page range, records each page's size in the model and hands the open document to the
// drawer, which keeps it for later draws. Callers count pages from 1, while the adapter and the
// page model count from 0.
struct page_drawer::state {
    doc_ptr doc;
    // An empty range, so draw refuses every number until opening sets both ends.
    int first = 1, last = 0;
};

page_drawer::page_drawer(std::unique_ptr<state> s) : state_(std::move(s)) {}
page_drawer::~page_drawer() = default;

long page_drawer::draw(int number, float dpi, const pixels_fn& pixels,
                       const std::function<bool()>& cancelled) {
    if (number < state_->first || number > state_->last || !pixels) return reader_err::kParam;
    cancel_watch watch(state_->doc.get(), cancelled);
    long rc = rd_draw_page(
        state_->doc.get(), number - 1, dpi, nullptr,
        [](void* user, int w, int h, size_t row_bytes) {
            // The adapter carries the callback as an untyped pointer, so its const is cast off
            // below and put back here.
            return (*static_cast<const pixels_fn*>(user))(w, h, row_bytes);
        },
        const_cast<pixels_fn*>(&pixels));
    return map_code(rc);  // a page that cannot be drawn: kUndecodable
}

long open_for_drawing(const std::string& path, const read_request& request, document_model& out,
                      std::unique_ptr<page_drawer>* drawer, std::string* message) {
    out = document_model();
    drawer->reset();
    if (message) message->clear();
    char msg[256] = {0};
    rd_doc* raw = nullptr;
    long rc = rd_open_file(path.c_str(), request.password.c_str(), &raw, msg, sizeof msg);
    if (rc != RD_OK) {
        long code = open_failure(rc, msg);
        if (message) *message = *msg ? msg : tv_error_message(code);
        return code;
    }
    auto s = std::make_unique<page_drawer::state>();
    // The state owns the document from here on, so the early returns below release it.
    s->doc.reset(raw);
    rd_info info;
    rc = rd_document_info(raw, &info);
    if (rc != RD_OK) return map_code(rc);
    s->first = std::max(1, request.first_page);
    // Zero or less means up to the end: of 10 pages, a request for 8 to 20 gives 8 to 10.
    s->last = request.last_page <= 0 ? info.page_count : std::min(request.last_page, info.page_count);
    if (s->first > info.page_count || s->last < s->first) {
        if (message) *message = tv_error_message(reader_err::kPageRange);
        return reader_err::kPageRange;
    }
    copy_info(info, out.info);
    for (int n = s->first; n <= s->last; n++) {
        page_model page;
        page.number = n - 1;
        // A page that cannot even be measured fails when it is drawn.
        rd_page_size(raw, n - 1, &page.width, &page.height);
        out.pages.push_back(std::move(page));
    }
    // Set only on success; after a failure the caller's drawer stays null.
    drawer->reset(new page_drawer(std::move(s)));
    return reader_err::kOk;
}

}  // namespace reader
