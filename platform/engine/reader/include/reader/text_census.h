// What the feed learns from the text of every page before it sets the
// first, and the reading that lets each page go once it is fed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reader/layout.h"
#include "reader/page_model.h"
#include "reader/reader.h"

namespace reader {

// What the feed learns from the text of every page before it sets the
// first: how much of each script each font sets (its family and script
// come from that) and how wide its glyphs stand on the page (its scaling,
// font_scalings). A reading that lets pages go before they are fed adds
// each page here once its text is final.
struct text_census {
    struct scripts {
        size_t kana = 0, hangul = 0, han = 0, thai = 0, total = 0, european = 0;
    };
    std::vector<scripts> fonts;    // per font of the document
    font_width_sums widths;        // per font, as font_scalings takes them
    font_kerning_tallies kerning;  // per font, as kerned_fonts takes them
    // A page's paragraphs and table cells (scripts and widths) and its
    // notes from `first_note` on (widths); `fonts` is the document's font
    // count.
    void add_page(const page_model& page, size_t fonts, size_t first_note = 0);
    // Notes added to a page after it was counted (widths).
    void add_notes(const std::vector<note>& notes, size_t first, size_t fonts);
    // The running header and footer (widths), after every page.
    void add_heads(const document_model& doc);
};

// A page's whole model, asked for by its index among the pages read (in
// order, each once); answers a reader code. Empty where the summaries are
// the whole pages.
using page_fill = std::function<long(size_t, page_model&)>;

// Reads the document at `path` and hands it to `feed` with the census of
// its text. A range of request.pipeline_pages pages or more is read twice:
// first each page for a summary (the document-wide steps run over the
// summaries: running heads, endnotes, the outline), then, while `feed`
// builds from the summaries, each page again as `feed` asks through its
// page_fill, with what the document-wide steps settled for it; only the
// pages in flight are held whole. A shorter range is read once and held
// whole, and the page_fill is empty. `doc` keeps the document's
// info, fonts, running heads and skipped pages; answers a reader code (or
// `feed`'s).
using summary_feed =
    std::function<long(document_model& summary, const text_census& census, const page_fill& fill)>;
long read_in_pipeline(const std::string& path, const read_request& request, document_model& doc,
                      const summary_feed& feed, std::string* message = nullptr);

}  // namespace reader
