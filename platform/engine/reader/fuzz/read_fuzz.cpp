// libFuzzer target over the read step: bytes as a PDF (or, when they start
// like a zip archive, an XPS document) through MuPDF and the whole page
// model: lines, reading order, paragraphs, tables, pictures, drawings.
#include <cstddef>
#include <cstdint>

#include "reader/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* kind = size >= 2 && data[0] == 'P' && data[1] == 'K' ? "xps" : "pdf";
    reader::read_request req;
    req.last_page = 3;  // bounded work per input
    reader::document_model doc;
    if (reader::read_document_memory(data, size, kind, req, doc) != 0)
        return 0;
    (void)reader::dump_model(doc);
    return 0;
}
