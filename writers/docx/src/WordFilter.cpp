#include "docx/WordFilter.h"

#include "docx/WordDocument.h"
#include "officemodel/WriteThroughBuilder.h"

long docx_write_filter(c_cofifdata* cofif) {
    CWordDocument builder;
    // The builder reads only the model: the delivery's drawings go as they
    // are read, so the two are not held at once; and each page's drawings are
    // read just before the page is written, so the model holds one page's
    // shapes at a time, never the document's.
    return write_through_builder(
        cofif, builder, [](CWordDocument& b) { return b.BuildDocument(); },
        [](CWordDocument& b) { return b.DeleteTemporaryImagesFiles(); }, true, true);
}
