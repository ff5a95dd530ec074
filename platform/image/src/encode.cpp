// The encoders: JPEG and PNG pages straight through their reference
// libraries, every other kind (and every 32-bit bitmap) through
// ImageMagick's coders in a module loaded on first use.
#include "image/encode.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "direct.h"
#include "image/module.h"
#include "mac/errors.h"
#include "mac/utils.h"
#include "magick_calls.h"

namespace tvimage {
namespace {

// Turns a four-character file type into an encoder and hands it the caller's pixels. One table
// ties each type to its extension and its ImageMagick coder, and the status, write and convert
// calls look their kind up there. JPEG and PNG from 24-bit rows go straight to the direct
// encoders; the rest, with all 32-bit bitmaps and conversions, goes through a module loaded on
// first need. Those library paths call coder_status first, and its 0 is what lets them use the
// kind and the module without a null check.
struct kind {
    uint32_t file_type;
    const char* extension;
    // The name the library knows the coder by. It may pin a variant: "PNG24" asks for 24-bit RGB
    // and "BMP3" for version 3 of the format.
    const char* coder;
    // Only for these kinds does the module pass the quality option to the library.
    bool lossy;
};

// Extensions must be lower case, because kind_of_name lowers the file's extension before
// comparing. Metafiles have no row, so they have no extension here and count as unwritable.
constexpr kind kKinds[] = {
    {tvmac_fcc("BMPf"), ".bmp", "BMP3", false}, {tvmac_fcc("JPEG"), ".jpg", "JPEG", true},
    {tvmac_fcc("jp2 "), ".jp2", "JP2", true},   {tvmac_fcc("8BPS"), ".psd", "PSD", false},
    {tvmac_fcc("PICT"), ".pct", "PICT", false}, {tvmac_fcc("PNGf"), ".png", "PNG24", false},
    {tvmac_fcc(".SGI"), ".sgi", "SGI", false},  {tvmac_fcc("TPIC"), ".tga", "TGA", false},
    {tvmac_fcc("TIFF"), ".tif", "TIFF", false}, {tvmac_fcc("GIFf"), ".gif", "GIF", false},
    {tvmac_fcc("EXR "), ".exr", "EXR", false},
};

const kind* find(uint32_t file_type) {
    for (const kind& k : kKinds)
        if (k.file_type == file_type) return &k;
    return nullptr;
}

// The image library's module, loaded on the first call that needs it;
// null when it is missing.
const magick_calls* magick() {
    // Set once, even when several threads arrive together. A null is kept as well, so a missing
    // module is not looked for again.
    static const magick_calls* calls = [] {
        void* entry = nullptr;
        const char* names[] = {kMagickEntry};
        if (!tvmodule::resolve(tvmodule::open_module(kMagickModule), names, &entry, 1))
            return static_cast<const magick_calls*>(nullptr);
        return reinterpret_cast<magick_entry>(entry)();
    }();
    return calls;
}

// 0 when the library's coder of the kind writes; tv_err::kLibraryMissing
// when the module is missing, else tv_err::kImageKindUnwritable.
long coder_status(const kind* k) {
    // Tested before magick(), so an unknown kind never loads the module.
    if (!k) return tv_err::kImageKindUnwritable;
    const magick_calls* m = magick();
    if (!m) return tv_err::kLibraryMissing;
    return m->writes(k->coder) ? 0 : tv_err::kImageKindUnwritable;
}

}  // namespace

const char* extension_of(uint32_t file_type) {
    const kind* k = find(file_type);
    return k ? k->extension : nullptr;
}

// Kinds written here without the library: asking for them never sets the
// library up.
bool written_directly(uint32_t file_type) {
    return file_type == tvmac_fcc("JPEG") || file_type == tvmac_fcc("PNGf");
}

long kind_status(uint32_t file_type) {
    const kind* k = find(file_type);
    // The 0 for JPEG and PNG speaks for write_rgb24. write_rgb32 and convert_file need the module
    // even for these two and ask coder_status themselves.
    return k && written_directly(file_type) ? 0 : coder_status(k);
}

bool can_write(uint32_t file_type) { return kind_status(file_type) == 0; }

long write_rgb32(const uint32_t* pixels, int width, int height, int stride, uint32_t file_type,
                 const encode_options& options, const std::string& path) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as B, G, R, unused bytes");
    // The bitmap is judged before the kind. Two pixels need 8 bytes, so a stride of 4 is refused,
    // and so is a negative one.
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4 || path.empty()) return tv_err::kParam;
    const kind* k = find(file_type);
    if (long e = coder_status(k)) return e;
    // The rows packed, as the library takes them.
    std::vector<uint32_t> packed;
    const uint32_t* rows = pixels;
    // Copied only when rows are padded: 40 pixels at a stride of 192 bytes are packed into rows of
    // 160.
    if (stride != width * 4) {
        packed.resize(size_t(width) * height);
        // The target is indexed in pixels, but the source steps in bytes, hence the cast before
        // stride is added.
        for (int y = 0; y < height; ++y)
            std::memcpy(&packed[size_t(y) * width],
                        reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * stride, size_t(width) * 4);
        rows = packed.data();
    }
    // A little-endian 0x00RRGGBB lies in memory as B, G, R, 0. The P marks the last byte as
    // padding, so its zero is not read as transparency.
    return magick()->write_pixels(rows, width, height, "BGRP", k->coder, k->lossy, &options, path.c_str());
}

long write_rgb24(const uint8_t* pixels, int width, int height, size_t stride, uint32_t file_type,
                 const encode_options& options, const std::string& path) {
    if (!pixels || width <= 0 || height <= 0 || stride < size_t(width) * 3 || path.empty())
        return tv_err::kParam;
    // These two return before coder_status is asked, so they work without the module.
    if (file_type == tvmac_fcc("JPEG"))
        return direct::write_jpeg(pixels, width, height, stride, options.quality, options.dpi, path);
    if (file_type == tvmac_fcc("PNGf"))
        return direct::write_png(pixels, width, height, stride, options.dpi, path);
    const kind* k = find(file_type);
    if (long e = coder_status(k)) return e;
    std::vector<uint8_t> packed;
    const uint8_t* rows = pixels;
    if (stride != size_t(width) * 3) {
        packed.resize(size_t(width) * 3 * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&packed[size_t(y) * width * 3], pixels + size_t(y) * stride, size_t(width) * 3);
        rows = packed.data();
    }
    return magick()->write_pixels(rows, width, height, "RGB", k->coder, k->lossy, &options, path.c_str());
}

uint32_t kind_of_name(const std::string& path) {
    size_t dot = path.rfind('.');
    // A dot in a folder's name is no extension: "dir.png/file" has a slash after its last dot and
    // gives 0.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return 0;
    std::string ext = path.substr(dot);
    // The cast matters for bytes above 127, since tolower is undefined for negative values other
    // than EOF.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Second spellings the table has no room for, and .wmf, which has no row at all.
    if (ext == ".jpeg") return tvmac_fcc("JPEG");
    if (ext == ".tiff") return tvmac_fcc("TIFF");
    if (ext == ".pict") return tvmac_fcc("PICT");
    if (ext == ".wmf") return tvmac_fcc("WMFf");
    for (const kind& k : kKinds)
        if (ext == k.extension) return k.file_type;
    return 0;
}

uint32_t kind_of_bytes(const unsigned char* b, size_t n) {
    // The length is checked before any byte is read, so short input just fails to match. It is
    // passed in because some signatures contain zero bytes.
    auto starts = [&](size_t at, const char* sig, size_t len) {
        return n >= at + len && std::memcmp(b + at, sig, len) == 0;
    };
    if (starts(0, "\x89PNG", 4)) return tvmac_fcc("PNGf");
    if (starts(0, "\xFF\xD8\xFF", 3)) return tvmac_fcc("JPEG");
    if (starts(0, "GIF8", 4)) return tvmac_fcc("GIFf");
    if (starts(0, "BM", 2)) return tvmac_fcc("BMPf");
    // Little-endian files start with II, big-endian ones with MM.
    if (starts(0, "II*\0", 4) || starts(0, "MM\0*", 4)) return tvmac_fcc("TIFF");
    // The first four bytes hold the length of the opening box, so the signature starts at 4.
    if (starts(4, "jP  ", 4)) return tvmac_fcc("jp2 ");
    if (starts(0, "8BPS", 4)) return tvmac_fcc("8BPS");
    if (starts(0, "\x76\x2F\x31\x01", 4)) return tvmac_fcc("EXR ");
    if (starts(0, "\x01\xDA", 2)) return tvmac_fcc(".SGI");
    if (starts(0, "\xD7\xCD\xC6\x9A", 4) || starts(0, "\x01\x00\x09\x00", 4)) return tvmac_fcc("WMFf");
    // An enhanced metafile: its header record (type 1) with the signature.
    if (starts(0, "\x01\x00\x00\x00", 4) && starts(40, " EMF", 4)) return tvmac_fcc("EMFf");
    // A picture file has a 512-byte header, then 2 bytes of size and 8 of frame, which puts the
    // version opcode at 522.
    if (starts(522, "\x00\x11\x02\xFF", 4)) return tvmac_fcc("PICT");
    return 0;
}

long convert_file(const std::string& from, uint32_t file_type, const encode_options& options,
                  const std::string& to) {
    const kind* k = find(file_type);
    if (long e = coder_status(k)) return e;
    // The options carry the scale, which the module applies after decoding and before encoding.
    return magick()->convert(from.c_str(), k->coder, k->lossy, &options, to.c_str());
}

}  // namespace tvimage
