#include "docx/WordFilter.h"

#include "docx/WordDocument.h"
#include "frame/document.h"

long docx_write_filter(c_cofifdata* cofif) {
    CDocument document;
    CWordDocument builder;
    long err = read_delivered_document(cofif, document);
    if (err != 0) return err;
    // The builder shares the model's handles: from here on exactly one of
    // the two releases them.
    if ((err = builder.Initialize(document)) != 0) {
        document.DisposeDocument();
        return err;
    }
    if ((err = builder.BuildDocument()) != 0) {
        builder.CleanUp();
        return err;
    }
    if ((err = builder.DeleteTemporaryImagesFiles()) != 0) {
        builder.CleanUp();
        return err;
    }
    return document.DisposeDocument();
}
