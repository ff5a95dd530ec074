// Offsets and bits of the conversion options as the page-image writer reads
// them, shared by its sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pdfimage {
namespace opt {
constexpr size_t kWord = 0;          // options word
constexpr size_t kWord2 = 4;         // second options word
constexpr size_t kFirstPage = 16;    // first page number of the names
constexpr size_t kCompression = 28;  // percent
constexpr size_t kResolution = 32;   // target dots per inch
constexpr size_t kWarnings = 48;
constexpr size_t kObjects = 116;  // handle of 140-byte picture objects

constexpr uint32_t kOnlyImages = 0x10;   // "Page P - K" names, resolution control
constexpr uint32_t kPageImages = 0x20;   // "Page N" names; handles hold image bytes
constexpr uint32_t kPageFromOne = 0x40;  // page numbering starts at 1
constexpr uint32_t kResolutionControl = 0x100000;
constexpr uint32_t kNoScaleDown = 0x200000;
constexpr uint32_t kCompressionGiven = 0x400000;
constexpr uint32_t kHighest = 0x200;  // second word: highest container resolution
constexpr uint32_t kLowest = 0x400;   // second word: lowest container resolution
}  // namespace opt

constexpr int32_t kDefaultResolution = 72 << 16;  // 16.16

// Decimal digits of a counter; 0 gives none.
std::string page_digits(uint64_t value);

// The integer part of a 16.16 resolution.
inline int32_t whole_dpi(int32_t fixed) { return fixed >> 16; }

}  // namespace pdfimage
