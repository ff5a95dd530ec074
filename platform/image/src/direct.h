// The two kinds most pages are written as, encoded by their reference
// libraries straight from the caller's rows: no copy of the picture is
// made, so a page costs its own pixels and a few rows more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tvimage::direct {

// `height` rows of `width` pixels (R, G, B bytes), `stride` bytes apart,
// into a new file at `path`; `dpi` above 0 is stored in the file. 0, or
// tv_err::kIo with no file left at `path`.
long write_jpeg(const uint8_t* rgb, int width, int height, size_t stride, int quality, double dpi,
                const std::string& path);
long write_png(const uint8_t* rgb, int width, int height, size_t stride, double dpi, const std::string& path);

}  // namespace tvimage::direct
