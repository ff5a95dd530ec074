// Output file types of the two text writers: four-character codes read with
// their first character in the high byte, as the filter record stores them
// in reading order.
#pragma once

#include <cstdint>

#include "mac/utils.h"

struct filter_api_interface_io_rec;

namespace text_type {

// Unicode text: UTF-16 little-endian with CR LF, UTF-8 with CR LF, UTF-16
// big-endian with CR, UTF-8 with CR.
constexpr uint32_t kWinUtf16 = tvmac_fcc("wtxt");
constexpr uint32_t kWinUtf8 = tvmac_fcc("wut8");
constexpr uint32_t kMacUtf16 = tvmac_fcc("mtxt");
constexpr uint32_t kMacUtf8 = tvmac_fcc("mut8");
// Plain text: CR, CR LF; every other type ends lines with LF.
constexpr uint32_t kMacText = tvmac_fcc("ttxt");
constexpr uint32_t kDosText = tvmac_fcc("DOSA");
constexpr uint32_t kUnixText = tvmac_fcc("TEXT");

constexpr bool is_utf16(uint32_t type) { return type == kWinUtf16 || type == kMacUtf16; }
constexpr bool is_utf8(uint32_t type) { return type == kWinUtf8 || type == kMacUtf8; }
constexpr bool is_unicode(uint32_t type) { return is_utf16(type) || is_utf8(type); }

// The output file type of a write (0 without a filter record).
uint32_t of_filter(const filter_api_interface_io_rec* filter);
}  // namespace text_type
