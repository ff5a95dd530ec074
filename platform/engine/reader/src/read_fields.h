// Form fields from the adapter's page records into the page model.
#pragma once

#include <vector>

#include "fz_adapter.h"
#include "reader/page_model.h"

namespace reader {

// `font_ids`: the document's font of each of the page's fonts.
std::vector<form_field> fields_of(const rd_page& p, const std::vector<int>& font_ids);

}  // namespace reader
