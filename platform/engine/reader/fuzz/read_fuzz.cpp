// libFuzzer target over the read step: bytes as a PDF (or, when they start
// like a zip archive, an XPS document) through MuPDF, the whole page model
// (lines, reading order, paragraphs, tables, pictures, drawings) and the
// cofif document the writers read in both its readings (flowing and
// retain layout), each released again.
#include <cstddef>
#include <cstdint>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* kind = size >= 2 && data[0] == 'P' && data[1] == 'K' ? "xps" : "pdf";
    reader::read_request req;
    req.last_page = 3;  // bounded work per input
    // Light pages are replayed from a list, heavy ones run straight: an
    // input's last byte picks which way its pages go, so both are fuzzed.
    if (size > 0 && (data[size - 1] & 1)) req.list_kb = 0;
    reader::document_model doc;
    if (reader::read_document_memory(data, size, kind, req, doc) != 0) return 0;
    (void)reader::dump_model(doc);
    reader::feed_options options;
    options.callback = tv_host_callback;
    options.pictures = false;  // no picture files: the fuzzer runs many inputs a second
    // Both readings: flowing, and the text boxes of retain layout.
    for (bool positioned : {false, true}) {
        options.positioned = positioned;
        char** cofif = nullptr;
        // The last reading lets each page go once fed, as a conversion does.
        long rc = positioned ? reader::build_cofif_releasing(doc, options, &cofif)
                             : reader::build_cofif(doc, options, &cofif);
        if (rc == 0) cofif_dispose_document(cofif);
    }
    return 0;
}
