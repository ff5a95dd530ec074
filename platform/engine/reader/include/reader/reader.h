// The reading engine's read step: PDF and XPS documents into the reader's
// page model and from there into the cofif document the writers read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mac/errors.h"
#include "reader/page_model.h"

// The reader answers the shared codes (mac/errors.h): kParam, kFileNotFound,
// kPermission, kNotAFile, kNoMemory, kCancelled, kPageRange, kNotThisReader,
// kPasswordMissing, kPasswordWrong, kUndecodable, kMemoryLimit and kNoPages;
// tv_error_message words them.
namespace reader_err = tv_err;

namespace reader {

struct read_request {
    std::string password;  // UTF-8; tried as user and owner password
    int first_page = 1;    // 1-based, inclusive
    int last_page = 0;     // 0: to the end
    bool text = true;
    bool pictures = true;      // raster images
    bool picture_data = true;  // and their encoded bytes
    bool drawings = true;      // vector paths
    bool links = true;         // links and annotations
    // Form fields as controls (page_model::fields), which then stand for
    // what the fields' appearances draw; else their values are read as text
    // where they show. Needs `text` and `drawings`.
    bool fields = false;
    float render_dpi = 0;  // above 0: each page also drawn as a PNG image
    // A page that cannot be read is left out and listed; else it fails the
    // read.
    bool skip_damaged_pages = true;
    // Called after each page with its 1-based number; answer false to stop
    // (the read then fails with kCancelled). May be empty.
    std::function<bool(int page)> progress;
    // Asked from another thread about ten times a second while the read
    // goes on; answer true to stop it within the page being read (the read
    // then fails with kCancelled). Must be thread-safe. May be empty.
    std::function<bool()> cancelled;
    // A reading that builds as it reads (read_in_pipeline) reads a range of
    // this many pages or more twice, holding only a summary of each page
    // and the pages in flight, rather than every page's model; 0 never.
    int pipeline_pages = 250;
    // A page whose content streams, forms and pictures weigh less than this
    // many kilobytes (as stored) is interpreted once into a display list;
    // a heavier one is interpreted twice, holding no list. 0: never a list.
    int list_kb = 32;
};

// Reads the document at `path` into `out`. Pages that fail to read are
// listed in out.skipped_pages and do not fail the read, unless none could
// be read. On failure `out` is left empty and `message` (when given) says
// why. Thread-safe: each call works on a MuPDF context of its own.
long read_document(const std::string& path, const read_request& request, document_model& out,
                   std::string* message = nullptr);

// Same over bytes in memory; `kind` is "pdf" or "xps" (the fuzzer).
long read_document_memory(const unsigned char* data, size_t size, const char* kind,
                          const read_request& request, document_model& out, std::string* message = nullptr);

// The document's own information and its fonts (missing ones marked),
// without reading the pages' content.
long read_document_info(const std::string& path, const std::string& password, document_info& info,
                        std::vector<font_info>& fonts, std::string* message = nullptr);

// A readable dump of the model: pages, paragraphs with their properties,
// tables with their cells, pictures, drawings, links, notes and the text
// pictures hide (debugging, and comparing two reads).
std::string dump_model(const document_model& doc);

}  // namespace reader

// Entries the engine routes its selectors to. Both take the 136-byte
// engine record of the selector and the reader list's reference value.
extern "C" {
// Selector 2: reads the document named by the record's file reference with
// the record's options; on success the record's document slot holds the
// cofif document (the caller disposes it through selector 4).
long reader_read(void* read_record, void* ref);
// Selector 6: fills the enquiry block named by the record and answers the
// page count, 65545 for a missing or wrong password, 65541 when the file is
// not a PDF or XPS document.
long reader_document_info(void* info_record, void* ref);
}
