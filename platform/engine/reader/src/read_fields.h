// Form fields from the adapter's page records into the page model.
#pragma once

#include <vector>

#include "fz_adapter.h"
#include "reader/page_model.h"

namespace reader {

std::vector<form_field> fields_of(const rd_page& p);

}  // namespace reader
