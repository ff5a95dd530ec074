// The encoders are ImageMagick's coders. The library is set up on first use
// only, so that a process that never encodes never loads its coders.
#include "image/encode.h"

#include <Magick++.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "direct.h"
#include "mac/errors.h"
#include "mac/utils.h"

namespace tvimage {
namespace {

struct kind {
    uint32_t file_type;
    const char* extension;
    const char* coder;
    bool lossy;
};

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

// Encodes `image` as the kind into the file at `path`.
long encode_to(Magick::Image& image, const kind& k, const encode_options& options, const std::string& path) {
    Magick::Blob blob;
    try {
        image.quiet(true);
        image.type(Magick::TrueColorType);
        image.matte(false);
        if (options.dpi > 0) {
            image.resolutionUnits(Magick::PixelsPerInchResolution);
            image.density(Magick::Geometry(size_t(options.dpi + 0.5), size_t(options.dpi + 0.5)));
        }
        if (k.lossy && options.quality > 0)
            image.quality(size_t(options.quality > 100 ? 100 : options.quality));
        image.magick(k.coder);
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

bool can_write(uint32_t file_type) {
    const kind* k = find(file_type);
    return k && (written_directly(file_type) || coder_writes(k->coder));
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
    try {
        Magick::Image image(size_t(width), size_t(height), "BGRP", Magick::CharPixel, rows);
        return encode_to(image, *k, options, path);
    } catch (const std::exception&) {
        return tv_err::kIo;
    }
}

long write_rgb24(const uint8_t* pixels, int width, int height, size_t stride, uint32_t file_type,
                 const encode_options& options, const std::string& path) {
    if (!pixels || width <= 0 || height <= 0 || stride < size_t(width) * 3 || path.empty())
        return tv_err::kParam;
    if (file_type == tvmac_fcc("JPEG"))
        return direct::write_jpeg(pixels, width, height, stride, options.quality, options.dpi, path);
    if (file_type == tvmac_fcc("PNGf"))
        return direct::write_png(pixels, width, height, stride, options.dpi, path);
    const kind* k = find(file_type);
    if (!k || !coder_writes(k->coder)) return tv_err::kImageKindUnwritable;
    std::vector<uint8_t> packed;
    const uint8_t* rows = pixels;
    if (stride != size_t(width) * 3) {
        packed.resize(size_t(width) * 3 * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&packed[size_t(y) * width * 3], pixels + size_t(y) * stride, size_t(width) * 3);
        rows = packed.data();
    }
    try {
        Magick::Image image(size_t(width), size_t(height), "RGB", Magick::CharPixel, rows);
        return encode_to(image, *k, options, path);
    } catch (const std::exception&) {
        return tv_err::kIo;
    }
}

uint32_t kind_of_name(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return 0;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpeg") return tvmac_fcc("JPEG");
    if (ext == ".tiff") return tvmac_fcc("TIFF");
    if (ext == ".pict") return tvmac_fcc("PICT");
    if (ext == ".wmf") return tvmac_fcc("WMFf");
    for (const kind& k : kKinds)
        if (ext == k.extension) return k.file_type;
    return 0;
}

uint32_t kind_of_bytes(const unsigned char* b, size_t n) {
    auto starts = [&](size_t at, const char* sig, size_t len) {
        return n >= at + len && std::memcmp(b + at, sig, len) == 0;
    };
    if (starts(0, "\x89PNG", 4)) return tvmac_fcc("PNGf");
    if (starts(0, "\xFF\xD8\xFF", 3)) return tvmac_fcc("JPEG");
    if (starts(0, "GIF8", 4)) return tvmac_fcc("GIFf");
    if (starts(0, "BM", 2)) return tvmac_fcc("BMPf");
    if (starts(0, "II*\0", 4) || starts(0, "MM\0*", 4)) return tvmac_fcc("TIFF");
    if (starts(4, "jP  ", 4)) return tvmac_fcc("jp2 ");
    if (starts(0, "8BPS", 4)) return tvmac_fcc("8BPS");
    if (starts(0, "\x76\x2F\x31\x01", 4)) return tvmac_fcc("EXR ");
    if (starts(0, "\x01\xDA", 2)) return tvmac_fcc(".SGI");
    if (starts(0, "\xD7\xCD\xC6\x9A", 4) || starts(0, "\x01\x00\x09\x00", 4)) return tvmac_fcc("WMFf");
    // An enhanced metafile: its header record (type 1) with the signature.
    if (starts(0, "\x01\x00\x00\x00", 4) && starts(40, " EMF", 4)) return tvmac_fcc("EMFf");
    if (starts(522, "\x00\x11\x02\xFF", 4)) return tvmac_fcc("PICT");
    return 0;
}

long convert_file(const std::string& from, uint32_t file_type, const encode_options& options,
                  const std::string& to) {
    const kind* k = find(file_type);
    if (!k || !coder_writes(k->coder)) return tv_err::kImageKindUnwritable;
    Magick::Image image;
    try {
        image.quiet(true);
        // Read from memory: the library reads meaning into some file names.
        Magick::Blob in;
        {
            int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return tv_err::kRenderFailed;
            std::vector<char> data;
            char buf[65536];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
            close(fd);
            if (data.empty()) return tv_err::kRenderFailed;
            in.update(data.data(), data.size());
        }
        image.read(in);
        if (options.scale > 0 && options.scale < 1) {
            auto shrunk = [&](size_t n) {
                long v = std::lround(float(n) * options.scale);
                return size_t(v < 1 ? 1 : v);
            };
            Magick::Geometry size(shrunk(image.columns()), shrunk(image.rows()));
            size.aspect(true);  // exactly this size, each side rounded alone
            image.resize(size);
        }
        if (image.matte()) {
            // Kinds without transparency get the picture as it shows on a page.
            Magick::Image page(Magick::Geometry(image.columns(), image.rows()), Magick::Color("white"));
            page.composite(image, 0, 0, Magick::OverCompositeOp);
            image = page;
        }
    } catch (const std::exception&) {
        return tv_err::kRenderFailed;
    }
    try {
        return encode_to(image, *k, options, to);
    } catch (const std::exception&) {
        return tv_err::kIo;
    }
}

}  // namespace tvimage
