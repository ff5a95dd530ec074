// The small streams of a presentation: "Current User" and the two summary
// property sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ppt {

// The CurrentUserAtom that points a reader at the user edit at `offset` of
// the document stream; the user name is 8-bit text, also written as UTF-16.
std::vector<uint8_t> CurrentUserStream(const std::string& user, uint32_t offset);

// The DocumentSummaryInformation of a presentation: code page, the
// presentation format, the company and the zero counts.
std::vector<uint8_t> DocSummaryInformationStream(const std::string& company);

}  // namespace ppt
