// Page pictures drawn on demand: the records by which the engine hands the
// page-image writer each page's pixels, one page at a time, so that a page
// is encoded once, straight into the chosen kind, and its pixels are gone
// before the next page is drawn.
//
// For page images the read leaves the document open and puts into each
// picture object's handle a page request (not encoded image bytes). The
// writer passes that handle to host selector kDrawPage and gets back a new
// handle holding a pixel header and the page's rows; it disposes that
// handle itself. Packed, little-endian; one definition for every side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host_selectors.h"

#pragma pack(push, 1)

// What a page-image picture handle holds (24 bytes).
struct tv_page_request {
    uint32_t magic;   // 0: kPageRequestMagic
    uint32_t page;    // 4: 1-based page of the document
    uint64_t source;  // 8: the engine's token of the open document
    uint32_t dpi;     // 16: resolution to draw at, whole dots per inch
    uint32_t zero20;  // 20
};
static_assert(sizeof(tv_page_request) == 24);
static_assert(offsetof(tv_page_request, source) == 8 && offsetof(tv_page_request, dpi) == 16);

// The head of the pixel handle selector kDrawPage answers (24 bytes); the
// rows follow it, top row first, `stride` bytes apart, each pixel three
// bytes R, G, B.
struct tv_page_pixels {
    uint32_t magic;       // 0: kPagePixelsMagic
    uint32_t width;       // 4: pixels
    uint32_t height;      // 8: pixels
    uint32_t stride;      // 12: bytes per row, at least width × 3
    uint32_t dpi;         // 16: resolution it was drawn at
    uint32_t components;  // 20: 3
};
static_assert(sizeof(tv_page_pixels) == 24);
static_assert(offsetof(tv_page_pixels, stride) == 12 && offsetof(tv_page_pixels, components) == 20);

#pragma pack(pop)

constexpr uint32_t kPageRequestMagic = 0x67507674;  // "tvPg" in file order
constexpr uint32_t kPagePixelsMagic = 0x78507674;   // "tvPx" in file order

namespace host_sel {
// Our engine's own selector (not one a writer of the old platform calls):
// a = the picture handle holding a tv_page_request; b = address of a
// handle variable that receives the new pixel handle (null on failure).
// 0; tv_err::kParam for a handle that is no page request or names a
// document no longer open; tv_err::kUndecodable for a page that cannot be
// drawn and kMemoryLimit for one whose drawing needs more memory than a
// document may take (the writer leaves both out); kCancelled, kNoMemory.
constexpr long kDrawPage = 200;
}  // namespace host_sel
