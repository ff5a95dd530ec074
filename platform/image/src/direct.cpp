// libjpeg and libpng report failures by a long jump out of their calls:
// each encoder keeps its state in plain structs and volatile locals, so the
// jump skips no destructor.
#include "direct.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "mac/errors.h"

namespace tvimage::direct {
namespace {

constexpr int kFullChromaQuality = 90;  // from here on colour keeps every pixel (sharp text edges)

// A new file for writing, never through a symbolic link; null on failure.
FILE* create(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

// Closes the file; on failure (of the encoder or of the close) the file goes.
long finish(FILE* f, bool ok, const std::string& path) {
    if (std::fclose(f) != 0) ok = false;
    if (ok) return 0;
    unlink(path.c_str());
    return tv_err::kIo;
}

struct jpeg_trap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpeg_fail(j_common_ptr cinfo) { longjmp(reinterpret_cast<jpeg_trap*>(cinfo->err)->jump, 1); }

void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

}  // namespace

long write_jpeg(const uint8_t* rgb, int width, int height, size_t stride, int quality, double dpi,
                const std::string& path) {
    FILE* f = create(path);
    if (!f) return tv_err::kIo;
    jpeg_compress_struct cinfo;
    jpeg_trap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = jpeg_fail;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return finish(f, false, path);
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Without a quality asked for, the library's own default (75).
    if (quality > 0) jpeg_set_quality(&cinfo, quality > 100 ? 100 : quality, TRUE);
    if (quality >= kFullChromaQuality)
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    if (dpi > 0) {
        cinfo.density_unit = 1;  // dots per inch
        cinfo.X_density = cinfo.Y_density = UINT16(dpi + 0.5);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return finish(f, true, path);
}

long write_png(const uint8_t* rgb, int width, int height, size_t stride, double dpi,
               const std::string& path) {
    FILE* f = create(path);
    if (!f) return tv_err::kIo;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return finish(f, false, path);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return finish(f, false, path);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dpi > 0) {
        png_uint_32 per_metre = png_uint_32(dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return finish(f, true, path);
}

}  // namespace tvimage::direct
