// The encoders are ImageMagick's coders. The library is set up on first use
// only, so that a process that never encodes never loads its coders.
#include "image/encode.h"

#include <Magick++.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "mac/errors.h"

namespace tvimage {
namespace {

constexpr uint32_t fcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

struct kind {
    uint32_t file_type;
    const char* extension;
    const char* coder;
    bool lossy;
};

constexpr kind kKinds[] = {
    {fcc("BMPf"), ".bmp", "BMP3", false}, {fcc("JPEG"), ".jpg", "JPEG", true},
    {fcc("jp2 "), ".jp2", "JP2", true},   {fcc("8BPS"), ".psd", "PSD", false},
    {fcc("PICT"), ".pct", "PICT", false}, {fcc("PNGf"), ".png", "PNG24", false},
    {fcc(".SGI"), ".sgi", "SGI", false},  {fcc("TPIC"), ".tga", "TGA", false},
    {fcc("TIFF"), ".tif", "TIFF", false}, {fcc("GIFf"), ".gif", "GIF", false},
    {fcc("EXR "), ".exr", "EXR", false},
};

const kind* find(uint32_t file_type) {
    for (const kind& k : kKinds)
        if (k.file_type == file_type) return &k;
    return nullptr;
}

void set_up() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

bool coder_writes(const char* coder) {
    set_up();
    try {
        return Magick::CoderInfo(coder).isWritable();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

const char* extension_of(uint32_t file_type) {
    const kind* k = find(file_type);
    return k ? k->extension : nullptr;
}

bool can_write(uint32_t file_type) {
    const kind* k = find(file_type);
    return k && coder_writes(k->coder);
}

long write_rgb32(const uint32_t* pixels, int width, int height, int stride, uint32_t file_type,
                 const encode_options& options, const std::string& path) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as B, G, R, unused bytes");
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4 || path.empty()) return tv_err::kParam;
    const kind* k = find(file_type);
    if (!k || !coder_writes(k->coder)) return tv_err::kImageKindUnwritable;
    // The rows packed, as the library takes them.
    std::vector<uint32_t> packed;
    const uint32_t* rows = pixels;
    if (stride != width * 4) {
        packed.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&packed[size_t(y) * width],
                        reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * stride, size_t(width) * 4);
        rows = packed.data();
    }
    Magick::Blob blob;
    try {
        Magick::Image image(size_t(width), size_t(height), "BGRP", Magick::CharPixel, rows);
        image.quiet(true);
        image.type(Magick::TrueColorType);
        image.matte(false);
        if (options.dpi > 0) {
            image.resolutionUnits(Magick::PixelsPerInchResolution);
            image.density(Magick::Geometry(size_t(options.dpi + 0.5), size_t(options.dpi + 0.5)));
        }
        if (k->lossy && options.quality > 0)
            image.quality(size_t(options.quality > 100 ? 100 : options.quality));
        image.magick(k->coder);
        // Into memory first: the library reads meaning into some file names.
        image.write(&blob);
    } catch (const std::exception&) {
        return tv_err::kIo;
    }
    if (blob.length() == 0) return tv_err::kIo;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return tv_err::kIo;
    const char* p = static_cast<const char*>(blob.data());
    size_t left = blob.length();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(path.c_str());
        return tv_err::kIo;
    }
    return 0;
}

}  // namespace tvimage
