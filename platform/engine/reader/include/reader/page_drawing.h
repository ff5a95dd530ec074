// Page images drawn one page at a time after the read. The read only opens
// the document and measures its pages; each page is interpreted later,
// straight into the pixels of the one picture it becomes, so a conversion
// holds one page's pixels at a time and encodes each page once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "reader/page_model.h"
#include "reader/reader.h"

namespace reader {

class page_drawer {
  public:
    // Where a page is drawn: answers memory for `height` rows of
    // `row_bytes` (width × 3: R, G, B), packed, or null when it has none.
    // The memory stays the caller's.
    using pixels_fn = std::function<unsigned char*(int width, int height, size_t row_bytes)>;

    ~page_drawer();  // closes the document
    page_drawer(const page_drawer&) = delete;
    page_drawer& operator=(const page_drawer&) = delete;

    // Draws page `number` (1-based, inside the range it was opened for) at
    // `dpi` (36 to 600) on white. 0; kUndecodable for a page that cannot be
    // drawn; kMemoryLimit, kNoMemory; kCancelled when `cancelled` (asked
    // from another thread while the page is drawn; may be empty) answers
    // true, and for every draw after that; kParam for a page outside the
    // range. Used by one thread at a time.
    long draw(int number, float dpi, const pixels_fn& pixels, const std::function<bool()>& cancelled);

  private:
    friend long open_for_drawing(const std::string&, const read_request&, document_model&,
                                 std::unique_ptr<page_drawer>*, std::string*);
    struct state;
    explicit page_drawer(std::unique_ptr<state> s);
    std::unique_ptr<state> state_;
};

// Opens the document for drawing its pages: `out` gets the document's
// information and one page (number and size only) per page of the
// request's range; `*drawer` the open document. The request's content
// choices are not looked at. Fails as read_document does (kPageRange,
// passwords, kNotThisReader, ...), leaving `out` empty and `*drawer` null.
long open_for_drawing(const std::string& path, const read_request& request, document_model& out,
                      std::unique_ptr<page_drawer>* drawer, std::string* message = nullptr);

}  // namespace reader
