// The diagram writer's conversion: the general-layer document, the property
// list built in memory, then one write to the output.
#include "graffle/write_filter.h"

#include <new>

#include "frame/host_memory.h"
#include "graffle/COmniGraffle.h"
#include "mac/errors.h"
#include "officemodel/CDocument.h"

namespace graffle {

long write_filter(c_cofifdata* delivered) {
    filter_api_interface_io_rec* filter = delivered->get_filter_record();
    if (filter == nullptr || filter->output_ref == nullptr) return tv_err::kBadBlock;
    CDocument document;
    if (long e = read_delivered_document(delivered, document)) return e;
    long result = 0;
    try {
        COmniGraffle builder;
        builder.Initialize(&document, *static_cast<const FSRef*>(filter->output_ref));
        const int fork = delivered->get_filerefnum();
        result = builder.BuildOmniDocument(
            [fork](const char* data, long length) { return cofif_ourwrite(data, &length, fork); });
        // A failed conversion leaves no picture files behind either.
        if (result != 0) builder.DeleteImageFiles();
        builder.Dispose();
    } catch (const std::bad_alloc&) {
        result = tv_err::kNoMemory;
    }
    long disposed = document.DisposeDocument();
    return result != 0 ? result : disposed;
}

}  // namespace graffle
