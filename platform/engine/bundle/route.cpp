// The routes from the engine's selectors to the reader and the document
// disposal.
#include "builder/cofif_builder.h"
#include "bundle.h"
#include "engine/page_source.h"
#include "reader/reader.h"

namespace bundle {

long route_read(nuvik_iorec_block* rec, void* ref) { return reader_read(rec, ref); }

long route_document_info(nuvik_iorec_block* rec, void* ref) { return reader_document_info(rec, ref); }

// Frees what a read made. Each block is checked against the live-block
// table first (in the disposal), so blocks a writer already freed or
// replaced are skipped.
long route_dispose_document(void* document) {
    Handle doc = static_cast<Handle>(document);
    if (!doc || !IsHandleValid(doc)) return engine_err::kBadBlock;
    // A page-image read left its document open for the writer.
    tv_host_release_page_sources(doc);
    return cofif_dispose_document(doc);
}

}  // namespace bundle
