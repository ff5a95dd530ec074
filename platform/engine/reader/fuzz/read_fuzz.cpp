// libFuzzer target over the read step: bytes as a PDF (or, when they start
// like a zip archive, an XPS document) through the whole page model and
// the cofif document.
#include <cstddef>
#include <cstdint>

#include "reader/reader.h"

#if defined(TV_READER_HAS_ENGINE)
#include "builder/cofif_builder.h"
#include "reader/cofif_feed.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* kind = size >= 2 && data[0] == 'P' && data[1] == 'K' ? "xps" : "pdf";
    reader::read_request req;
    req.last_page = 3;  // bounded work per input
    reader::document_model doc;
    if (reader::read_document_memory(data, size, kind, req, doc) != 0)
        return 0;
    (void)reader::dump_model(doc);
#if defined(TV_READER_HAS_ENGINE)
    reader::feed_options feed;
    feed.pictures = false;  // no files from the fuzzer
    char** built = nullptr;
    if (reader::build_cofif(doc, feed, &built) == 0)
        cofif_dispose_document(built);
#endif
    return 0;
}
