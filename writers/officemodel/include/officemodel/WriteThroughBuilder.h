// The write steps of the writers that read the delivered document into the
// model: the package writers (word-processing, spreadsheet, presentation)
// hand it to a builder; the binary writers write from it directly.
//
// write_through_builder:
// Calling order: read_delivered_document (with `releaseDrawings`, for a
// writer that reads nothing more from the delivery, and `deferDrawings`, for a
// builder that reads each page's drawings with ReadPageDrawings just before it
// writes the page); builder.Initialize(model); `build`;
// `finish` (what goes once the package holds its copies: the pictures'
// temporary files). The builder's copy of the model shares the model's
// handles, so from Initialize on exactly one of the two releases them:
// the model when Initialize fails or every step succeeded, the builder's
// CleanUp when `build` or `finish` fails. Answers the first failure's code,
// else the model's disposal's.
#pragma once

#include <new>

#include "frame/document.h"
#include "mac/errors.h"
#include "officemodel/CDocument.h"

template <class Builder, class Build, class Finish>
long write_through_builder(c_cofifdata* cofif, Builder& builder, Build build, Finish finish,
                           bool releaseDrawings = false, bool deferDrawings = false) {
    CDocument document;
    long err = read_delivered_document(cofif, document, 0, releaseDrawings, deferDrawings);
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

// write_from_model: the document read in `mode`, then `write(model)`; an
// exhausted memory there answers tv_err::kNoMemory. The model is disposed of
// whatever `write` gave; answers `write`'s failure, else the disposal's.
template <class Write>
long write_from_model(c_cofifdata* cofif, unsigned char mode, Write write) {
    CDocument document;
    if (long err = read_delivered_document(cofif, document, mode); err != 0) return err;
    long err = tv_err::kNoMemory;
    try {
        err = write(document);
    } catch (const std::bad_alloc&) {
        err = tv_err::kNoMemory;
    }
    const long disposed = document.DisposeDocument();
    return err != 0 ? err : disposed;
}
