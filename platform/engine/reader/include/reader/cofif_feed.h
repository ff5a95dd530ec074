// The page model into the cofif document the writers read.
#pragma once

#include <functional>
#include <string>

#include "reader/page_model.h"
#include "reader/reader.h"
#include "reader/text_census.h"

namespace reader {

struct feed_options {
    bool text = true;
    bool pictures = true;
    bool drawings = true;
    bool links = true;
    // The outline's entries as the document's table of contents as well as
    // bookmarks in the text: the word-processing writers then set a
    // contents page before the first page, which the source does not have.
    bool contents = false;
    // Retain layout: the text as text boxes at their places (positioned.h)
    // instead of flowing paragraphs and tables.
    bool positioned = false;
    // With `positioned` and `tables`: the tables stay tables with their
    // cells and only the rest of the page is boxed (a spreadsheet's reading,
    // whose writer makes cells of tables only).
    bool positioned_tables = false;
    // With `positioned_tables`: only a table the page draws (rules or cell
    // grounds) stays a table; one found from the text's columns alone has
    // its cells boxed (a slide's two columns of text are no table).
    bool drawn_tables_only = false;
    // With `positioned`: a box's paragraph ends each line where the page
    // ended it (a line feed, U+000A, inside the paragraph) instead of
    // running its lines on with spaces. Only for the writers that set a
    // line feed as a line break.
    bool line_ends = false;
    // Flowing: text set apart from the flow (a label in a figure) in text
    // boxes at its place (positioned.h `set_apart`); else it flows.
    bool apart_boxes = true;
    // Flowing, the rest set apart or not: the line numbers down a page's
    // margin in a box at their place. They number the source's lines, not
    // the flow's, and in the flow would read as a column of figures before
    // the page's text; else (an output whose boxes stand where they are
    // anchored) they go.
    bool number_boxes = true;
    // Flowing, the rest set apart flowing: a chart's labels in boxes over it
    // where the chart lies in a column or beside running text (it would run
    // longer than the page's in the flow); else (a writer of the main text
    // alone) they flow too.
    bool label_boxes = true;
    bool tables = true;       // else a table's cells come as paragraphs, row by row
    bool comments = true;     // text notes and markup annotations (links go with `links`)
    bool page_breaks = true;  // else the pages' text runs on as one flow
    bool properties = true;   // the summary information (title, author, dates)
    // Each page as one picture of its rendering (the read's render_dpi),
    // filling the page; nothing else of the page.
    bool page_images = false;
    // Host callback stored in the document (the writers reach the host's
    // services through it); may be null in tests.
    long (*callback)(long, void*, void*) = nullptr;
    // Folder for the picture files; the files are listed in the document's
    // temporary-file list, so the writer that consumes them deletes them.
    std::string picture_folder;
};

// Builds the cofif document of `doc`: one page area per page read, its
// paragraphs in reading order with their runs, tables with cells and
// border lines, inline pictures (code 29) and vector drawings as picture
// containers (code 2), links and notes as annotations, the summary, page
// size and margins. On success *out holds the document (caller disposes
// through cofif_dispose_document). On failure answers the code, leaves
// *out null, and removes any picture file it wrote.
long build_cofif(const document_model& doc, const feed_options& options, char*** out);

// As build_cofif, but each page's model is let go as soon as its page is
// fed, so that memory grows with the largest page rather than with the
// document. `doc` keeps its info, fonts and running heads; its pages are
// left empty (the whole list is kept, each entry cleared).
long build_cofif_releasing(document_model& doc, const feed_options& options, char*** out);

// As build_cofif_releasing, for a document whose pages hold only what the
// document-wide steps look at (running heads, page geometry, bookmarks):
// `census` stands for their text and `fill(i, page)` gives the whole
// model of page i when its turn comes (answering a reader code; not kOk
// stops the build with it; empty where the pages are whole already). Each
// page goes once it is fed.
long build_cofif_streaming(document_model& summary, const text_census& census, const feed_options& options,
                           const std::function<long(size_t, page_model&)>& fill, char*** out);

// Reads the document at `path` and builds its cofif document (as
// read_document then build_cofif_releasing) with the pages' models held
// only from their reading until they are fed: a first reading keeps a
// summary of each page, a second reads each again as the feed asks for it
// (read_in_pipeline). The document built is the same. `doc` keeps the
// document's info, fonts, running heads and skipped pages; on failure *out
// stays null and `message` (when given) says why.
inline long read_and_build(const std::string& path, const read_request& request, const feed_options& options,
                           document_model& doc, char*** out, std::string* message = nullptr) {
    if (!out) return reader_err::kParam;
    *out = nullptr;
    return read_in_pipeline(
        path, request, doc,
        [&](document_model& summary, const text_census& census, const page_fill& fill) {
            return build_cofif_streaming(summary, census, options, fill, out);
        },
        message);
}

// The picture container bytes of one drawing: a group shape whose bounds
// are the drawing's, then one member per path (a line, a rectangle or a
// free form) with its own bounds, pen and fill records, all in points on
// the page and placed from the page's corner, behind the text. Paths
// without points are left out; with none left the container is empty.
std::string drawing_container(const drawing& d);

// The picture container of one floating picture: a single picture shape
// (kind 9) at the picture's place on the page, behind the text, whose
// picture-file property holds the file's 80-byte reference and its 32-bit
// share count (the host hands that out as a handle of its own with each
// delivery of the shape), with the picture's type code and its image
// information (resolution and size in points).
std::string picture_container(const picture& pic, const unsigned char (&file_ref)[80], uint32_t type_code);

// The picture container of one form control: a single shape of the
// control's kind (20 to 28) at the field's place, in front of the text,
// with its border and background as pen and fill and its form-field record
// in the stored form the host turns into the writers' record
// (engine/form_fields.h). A field without a place or of another kind gives
// an empty container. A comb field's text comes as one run of no text
// spaced for a fixed-pitch face, then, where `letters` gives the advance
// (ems) of each of its first letters in its own face, one run for each of
// those letters (its UTF-16 units in the value) spaced to the middle of the
// next cell; the last one's spacing is what is left of its cell after it.
std::string form_container(const form_field& f, const std::vector<float>& letters = {});

}  // namespace reader
