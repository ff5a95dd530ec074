// Calls a writer's write step (its X_write_filter) on a document from the
// cofif builder as the frame's entry does after reading the command: the
// 236-byte options record, the filter record with the output file (and its
// fork, for writers into the fork), the writer's resource file and the host
// callback. Also the readers' side of a writer test: a part of a package,
// a schema check, a Python reader run on the output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/document.h"
#include "frame/plugin_records.h"
#include "mac/files.h"
#include "testkit/command.h"

namespace cofif_build {
class CofifBuilder;
}

namespace testkit {

// What a writer is called with. Option words stand at their offsets in the
// options record: conversion options at 0, write options at 8, the base
// name's pointer at 212.
struct WriterCall {
    FSRef* output = nullptr;                  // the output file; borrowed
    bool open_fork = false;                   // open the output's fork read-write for the call
    host_sel::callback_t callback = nullptr;  // host::callback when null
    const char* resources = nullptr;          // the writer's resource file, or null
    uint32_t conversion_options = 0;
    uint32_t write_options = 0;
    const char16_t* base_name = nullptr;
    long fail_after = -1;  // >= 0: the host refuses allocations after that many (host::fail_after)
    long released = 0;     // host blocks the test made that the writer takes over
};

// The write step; the filter record is the one set into the document.
using WriteStep = std::function<long(c_cofifdata& document, filter_api_interface_io_rec& filter)>;

// Builds `builder`'s document, calls `write` on it as described, and disposes
// of the document. A build failure answers its code. A budget of fail_after
// holds for the write step only; other switches of the host are the
// caller's. A live-block count other than the one before (less `released`)
// is a test failure. Answers the writer's code.
long call_writer(cofif_build::CofifBuilder& builder, const WriterCall& call, const WriteStep& write);
long call_writer(cofif_build::CofifBuilder& builder, const WriterCall& call, long (*write)(c_cofifdata*));

// Writes `bytes` to a new output file at `path` and makes its reference;
// false when either fails.
bool make_output(const std::filesystem::path& path, const std::string& bytes, FSRef* ref);

// A page whose first table holds `rows` of cells 80 by 20 points from
// (36, 36), each with its text in `font` at 10 points (an empty text: an
// empty cell), every cell with its four borders.
void add_table_page(cofif_build::CofifBuilder& builder, const std::vector<std::vector<std::string>>& rows,
                    int font);

// A landscape deck of two pages with no margins, "wide" and "tall", each
// with its line in `font` at 12 points; the print record's paper is
// landscape letter.
void add_landscape_deck(cofif_build::CofifBuilder& builder, int font);

// A page in two columns: a paragraph `first`, a column break before the
// paragraph `second`, then a one-cell table whose text "cell" follows a
// column break of its own (which a cell cannot take). Text at 12 points in
// `font`.
void add_column_break_page(cofif_build::CofifBuilder& builder, int font, const std::string& first,
                           const std::string& second);

// A part of a zip package ("" when it is not there).
std::string zip_part(const std::filesystem::path& package, const std::string& name);

// xmllint's verdict on `xml` against a schema of the shared schema folder
// (<shared>/schemas/`schema`, e.g. "ooxml/sml.xsd"); status 0 when valid.
CommandResult validate_xml(const std::string& xml, const std::string& schema);

// Runs `script` with the system Python on `args` (each quoted here).
CommandResult python(const std::string& script, const std::vector<std::string>& args,
                     bool merge_stderr = true);

}  // namespace testkit
