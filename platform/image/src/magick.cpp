// The encoders that are ImageMagick's coders, built as a module of their own
// that the encoders load on first use: the library and what it pulls in
// (fftw, gomp, lcms, libxml2, ICU, X11) are mapped only by a process that
// encodes through it. The library is set up on first use too, so that
// loading the module loads no coders.
#include <Magick++.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "mac/errors.h"
#include "magick_calls.h"

namespace tvimage {
namespace {

void set_up() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// The library loads a coder's module on its first lookup and registers it
// in a list that another thread's lookup may be reading: two conversions
// encoding at once crashed now and then. One call at a time goes through
// the library.
std::mutex& library_lock() {
    static std::mutex lock;
    return lock;
}

bool coder_writes(const char* coder) {
    set_up();
    std::lock_guard<std::mutex> hold(library_lock());
    try {
        return Magick::CoderInfo(coder).isWritable();
    } catch (const std::exception&) {
        return false;
    }
}

// Encodes `image` by the coder into the file at `path`.
long encode_to(Magick::Image& image, const char* coder, bool lossy, const encode_options& options,
               const char* path) {
    Magick::Blob blob;
    try {
        image.quiet(true);
        image.type(Magick::TrueColorType);
        image.matte(false);
        if (options.dpi > 0) {
            image.resolutionUnits(Magick::PixelsPerInchResolution);
            image.density(Magick::Geometry(size_t(options.dpi + 0.5), size_t(options.dpi + 0.5)));
        }
        if (lossy && options.quality > 0)
            image.quality(size_t(options.quality > 100 ? 100 : options.quality));
        image.magick(coder);
        // Into memory first: the library reads meaning into some file names.
        image.write(&blob);
    } catch (const std::exception&) {
        return tv_err::kIo;
    }
    if (blob.length() == 0) return tv_err::kIo;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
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
        unlink(path);
        return tv_err::kIo;
    }
    return 0;
}

long write_pixels(const void* rows, int width, int height, const char* map, const char* coder, bool lossy,
                  const encode_options* options, const char* path) {
    std::lock_guard<std::mutex> hold(library_lock());
    try {
        Magick::Image image(size_t(width), size_t(height), map, Magick::CharPixel, rows);
        return encode_to(image, coder, lossy, *options, path);
    } catch (const std::exception&) {
        return tv_err::kIo;
    }
}

long convert(const char* from, const char* coder, bool lossy, const encode_options* options, const char* to) {
    std::lock_guard<std::mutex> hold(library_lock());
    Magick::Image image;
    try {
        image.quiet(true);
        // Read from memory: the library reads meaning into some file names.
        Magick::Blob in;
        {
            int fd = open(from, O_RDONLY | O_CLOEXEC);
            if (fd < 0) return tv_err::kRenderFailed;
            std::vector<char> data;
            char buf[65536];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
            close(fd);
            if (data.empty()) return tv_err::kRenderFailed;
            in.update(data.data(), data.size());
        }
        image.read(in);
        if (options->scale > 0 && options->scale < 1) {
            auto shrunk = [&](size_t n) {
                long v = std::lround(float(n) * options->scale);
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
        return encode_to(image, coder, lossy, *options, to);
    } catch (const std::exception&) {
        return tv_err::kIo;
    }
}

constexpr magick_calls kCalls = {coder_writes, write_pixels, convert};

}  // namespace
}  // namespace tvimage

extern "C" __attribute__((visibility("default"))) const tvimage::magick_calls* tvimage_magick_calls() {
    return &tvimage::kCalls;
}
