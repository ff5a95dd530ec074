// Documents a read left open so that their pages are drawn later, one at a
// time (page images). The read adopts one source per document and names it
// by a token in every page request it hands the page-image writer; the
// writer draws through host selector kDrawPage (frame/page_pixels.h);
// disposing the read document closes its source. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class tv_page_source {
  public:
    // Answers memory for `height` rows of `row_bytes` bytes (R, G, B per
    // pixel), or null when there is none; the memory is the host's.
    using pixels_fn = std::function<unsigned char*(int width, int height, size_t row_bytes)>;

    virtual ~tv_page_source() = default;
    // Draws page `page` (1-based) at `dpi` into the memory `pixels` gives.
    // 0 or a tv_err code (kUndecodable: the page cannot be drawn);
    // `cancelled` may be asked from another thread while the page is drawn.
    virtual long draw(uint32_t page, uint32_t dpi, const pixels_fn& pixels,
                      const std::function<bool()>& cancelled) = 0;
};

// Keeps `source` until tv_host_release_page_sources(owner) and answers its
// token (never 0).
uint64_t tv_host_adopt_page_source(const void* owner, std::unique_ptr<tv_page_source> source);

// Closes every source adopted for `owner`; a draw going on elsewhere keeps
// its source until it ends. Null and unknown owners are accepted.
void tv_host_release_page_sources(const void* owner);
