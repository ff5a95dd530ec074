#include "docx/WordFilter.h"

#include <cstring>

#include "docx/WordDocument.h"
#include "frame/document.h"

long docx_write_filter(c_cofifdata* cofif) {
    if (cofif == nullptr) return tv_err::kBadBlock;
    CDocument document;
    std::memset(static_cast<void*>(&document), 0, sizeof document);
    CWordDocument builder;
    long err = document.ReadFromCofifToGeneralLayer(*cofif, cofif->get_filter_record(), 0);
    if (err != 0) {
        document.DisposeDocument();
        return err;
    }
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
