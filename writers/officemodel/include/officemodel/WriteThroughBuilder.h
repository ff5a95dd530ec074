// The write step of the package writers (word-processing, spreadsheet,
// presentation): the delivered document read into the model and handed to
// the writer's builder.
//
// Calling order: read_delivered_document; builder.Initialize(model); `build`;
// `finish` (what goes once the package holds its copies: the pictures'
// temporary files). The builder's copy of the model shares the model's
// handles, so from Initialize on exactly one of the two releases them:
// the model when Initialize fails or every step succeeded, the builder's
// CleanUp when `build` or `finish` fails. Answers the first failure's code,
// else the model's disposal's.
#pragma once

#include "frame/document.h"
#include "officemodel/CDocument.h"

template <class Builder, class Build, class Finish>
long write_through_builder(c_cofifdata* cofif, Builder& builder, Build build, Finish finish) {
    CDocument document;
    long err = read_delivered_document(cofif, document);
    if (err != 0) return err;
    if ((err = builder.Initialize(document)) != 0) {
        document.DisposeDocument();
        return err;
    }
    if ((err = build(builder)) != 0 || (err = finish(builder)) != 0) {
        builder.CleanUp();
        return err;
    }
    return document.DisposeDocument();
}
