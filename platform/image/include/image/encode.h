// Encoding a bitmap into an image file of a kind named by its four-character
// file type ('PNGf', 'JPEG', 'BMPf', 'jp2 ', '8BPS', 'PICT', '.SGI', 'TPIC',
// 'TIFF', 'GIFf', 'EXR '), as the writers and the engine name them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tvimage {

struct encode_options {
    int quality = 0;  // lossy kinds: 1 to 100; 0 the library's default
    double dpi = 0;   // resolution stored in the file; 0 none
    // convert_file only: a factor below 1 shrinks the picture to
    // round(width × scale) by round(height × scale) pixels (at least one);
    // 0 or 1 and above keep its size.
    float scale = 0;
};

// The file name extension of a kind (".png"); null for a kind not known.
const char* extension_of(uint32_t file_type);

// 0 when a kind is known and an encoder for it is present (for most kinds
// that loads the image library's module); tv_err::kLibraryMissing when the
// module is missing; else tv_err::kImageKindUnwritable.
long kind_status(uint32_t file_type);
// The same as a yes or no.
bool can_write(uint32_t file_type);

// Writes `height` rows of `width` pixels, each a 32-bit 0x00RRGGBB value in
// the machine's byte order (cairo's RGB24), rows `stride` bytes apart, into
// a new file at `path`. 0, tv_err::kImageKindUnwritable for a kind that
// cannot be written here, tv_err::kLibraryMissing when the image library's
// module is missing, tv_err::kParam for a bad bitmap, tv_err::kIo when the
// file cannot be written; on failure no file is left at `path`.
long write_rgb32(const uint32_t* pixels, int width, int height, int stride, uint32_t file_type,
                 const encode_options& options, const std::string& path);

// The same from rows of three bytes per pixel (R, G, B), `stride` bytes
// apart, as the engine draws pages. JPEG and PNG are encoded straight from
// the rows, without a copy of the picture.
long write_rgb24(const uint8_t* pixels, int width, int height, size_t stride, uint32_t file_type,
                 const encode_options& options, const std::string& path);

// The kind a file name's extension names (".bmp", ".JPEG", ".pct", ".wmf"
// and the extensions above, in any case); 0 when it names none. Metafiles
// are named ('WMFf') though nothing here writes them.
uint32_t kind_of_name(const std::string& path);

// The kind whose signature `bytes` begin with ('EMFf' for an enhanced
// metafile); 0 when none is known.
uint32_t kind_of_bytes(const unsigned char* bytes, size_t n);

// Decodes the picture in the file `from` (any kind the library reads) and
// writes it as `file_type` into `to`, transparent parts on white. 0,
// tv_err::kImageKindUnwritable, tv_err::kLibraryMissing as above,
// tv_err::kRenderFailed when `from` cannot be
// decoded, tv_err::kIo when `to` cannot be written (nothing is left there).
long convert_file(const std::string& from, uint32_t file_type, const encode_options& options,
                  const std::string& to);

}  // namespace tvimage
