// The Word binary writer: turns a delivered cofif document into a Word 97
// document (filter id 'NB8W') or its Word 6/95 variant ('NB6W') inside a
// compound file.
//
// The document's stories are built first as UTF-16 text with character,
// paragraph and section runs (word_story.h); the streams (main, table,
// data) are then laid out from them: the FIB at the start of the main
// stream, the text after it, formatted disk pages at page boundaries, and
// the style sheet, bin tables, font table, section table, document
// properties and piece table in the table stream. Fixed data (the stream
// set, the FIB layout, the document properties, the style sheet) comes from
// the plug-in's templates.
//
// Every call answers 0 or an error code: the host's, the frame's, or
// kWriterMemory for a failed memory request inside the writer.
#pragma once

#include <cstdint>

#include "frame/cofif.h"
#include "mac/utils.h"

namespace wordbin {

constexpr uint32_t kWord97 = tvmac_fcc("NB8W");
constexpr uint32_t kWord6 = tvmac_fcc("NB6W");
// A memory request of the writer's own that failed.
constexpr long kWriterMemory = 0x4000;

// Writes the whole document into the output fork of the document's filter
// record, as the filter id there asks. 0 or the first error.
long write_word_document(c_cofifdata* document);

}  // namespace wordbin
