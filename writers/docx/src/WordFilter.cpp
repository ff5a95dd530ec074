#include "docx/WordFilter.h"

#include <malloc.h>

#include "docx/WordDocument.h"
#include "officemodel/WriteThroughBuilder.h"

long docx_write_filter(c_cofifdata* cofif) {
    // The read has just freed most of what it made (the reading engine's
    // documents, fonts and caches, the pages' models), but the allocator
    // keeps those pages resident between live blocks: given back here, the
    // writing's peak no longer adds to the read's.
    malloc_trim(0);
    CWordDocument builder;
    // The builder reads only the model: the delivery's drawings go as they
    // are read, so the two are not held at once; and each page's drawings are
    // read just before the page is written, so the model holds one page's
    // shapes at a time, never the document's.
    return write_through_builder(
        cofif, builder, [](CWordDocument& b) { return b.BuildDocument(); },
        [](CWordDocument& b) { return b.DeleteTemporaryImagesFiles(); }, true, true);
}
