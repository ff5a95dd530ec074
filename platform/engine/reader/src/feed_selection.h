// What a conversion asks the read to deliver, from the processing options of
// the kind word: the read's request and the feed's choices.
#pragma once

#include <cstdint>

#include "reader/cofif_feed.h"
#include "reader/reader.h"

namespace reader {

// Applies the word-processing reading choices of `kind` (tables, graphics,
// annotations, page breaks, document properties, damaged pages, each page
// as a picture). The picture kinds (only images, page images) read in
// their own way and are left to the caller. `resolution` (dots per inch,
// 0 for the default) sizes the pictures of pages.
void apply_reading_choices(uint32_t kind, uint32_t resolution, read_request& req, feed_options& feed);

}  // namespace reader
