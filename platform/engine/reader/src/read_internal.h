// What the read step's sources share over the MuPDF adapter: the document's
// owner, the adapter's codes as the reader's, the document's information.
#pragma once

#include <memory>
#include <string>

#include "fz_adapter.h"
#include "reader/page_model.h"
#include "reader/reader.h"

namespace reader {

struct doc_closer {
    void operator()(rd_doc* d) const { rd_close(d); }
};
using doc_ptr = std::unique_ptr<rd_doc, doc_closer>;

// An adapter code (RD_*) as the reader's code.
inline long map_code(long rd) {
    switch (rd) {
        case RD_OK:
            return reader_err::kOk;
        case RD_ERR_MEMORY:
            return reader_err::kNoMemory;
        case RD_ERR_PASSWORD:
            return reader_err::kPasswordMissing;
        case RD_ERR_BAD_PASSWORD:
            return reader_err::kPasswordWrong;
        case RD_ERR_CANCELLED:
            return reader_err::kCancelled;
        case RD_ERR_ARGUMENT:
            return reader_err::kParam;
        case RD_ERR_LIMIT:
            return reader_err::kMemoryLimit;
        case RD_ERR_NOT_FOUND:
            return reader_err::kFileNotFound;
        case RD_ERR_ACCESS:
            return reader_err::kPermission;
        case RD_ERR_NOT_FILE:
            return reader_err::kNotAFile;
        case RD_ERR_NO_PAGES:
            return reader_err::kNoPages;
        default:
            return reader_err::kUndecodable;
    }
}

// The code of a failed rd_open_file, whose message `msg` tells a file that
// is no PDF or XPS document from a damaged one.
inline long open_failure(long rd, const char* msg) {
    if (rd == RD_ERR_OPEN && std::string(msg) == "not a PDF or XPS document")
        return reader_err::kNotThisReader;
    return map_code(rd);
}

// The document's own information as the model holds it.
inline void copy_info(const rd_info& info, document_info& di) {
    di.title = info.title;
    di.author = info.author;
    di.subject = info.subject;
    di.keywords = info.keywords;
    di.creator = info.creator;
    di.producer = info.producer;
    di.created = info.created;
    di.modified = info.modified;
    di.format = info.format;
    di.version = info.version;
    di.page_count = info.page_count;
    di.page_width = info.page_width;
    di.page_height = info.page_height;
    di.encrypted = info.encrypted;
    di.needs_password = info.needs_password;
    di.is_xps = info.is_xps;
    di.restrictions = info.restrictions;
}

}  // namespace reader
