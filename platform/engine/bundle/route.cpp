// The routes from the engine's selectors to the reader. Without a reader in
// the build, reading answers kNoReader.
#include "bundle.h"

#if defined(TV_ENGINE_READER)
#include "reader/reader.h"
#endif
#if defined(TV_ENGINE_BUILDER)
#include "builder/cofif_builder.h"
#endif

namespace bundle {

long route_read(nuvik_iorec_block* rec, void* ref) {
#if defined(TV_ENGINE_READER)
    return reader_read(rec, ref);
#else
    return engine_err::kNoReader;
#endif
}

long route_document_info(nuvik_iorec_block* rec, void* ref) {
#if defined(TV_ENGINE_READER)
    return reader_document_info(rec, ref);
#else
    return engine_err::kNoReader;
#endif
}

// Frees what a read made. Each block is checked against the live-block
// table first, so blocks a writer already freed or replaced are skipped.
long route_dispose_document(void* document) {
    Handle doc = static_cast<Handle>(document);
    if (!doc || !IsHandleValid(doc)) return engine_err::kBadBlock;
#if defined(TV_ENGINE_BUILDER)
    return cofif_dispose_document(doc);
#endif
    if (GetHandleSize(doc) >= 248) {
        static const size_t slots[] = {156, 164, 172, 180, 188, 196, 204, 212, 220, 228, 240};
        for (size_t off : slots) {
            void* v = nullptr;
            std::memcpy(&v, *doc + off, sizeof v);
            if (!v) continue;
            if (IsHandleValid(static_cast<Handle>(v)))
                DisposeHandle(static_cast<Handle>(v));
            else if (IsPointerValid(static_cast<Ptr>(v)))
                DisposePtr(static_cast<Ptr>(v));
        }
    }
    DisposeHandle(doc);
    return 0;
}

}  // namespace bundle
