// Every kind a writer names is written as that kind and reads back as the
// picture it was given.
#include "image/encode.h"

#include <Magick++.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/module.h"
#include "mac/errors.h"
#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {

// Writes a small two-coloured picture as every kind in the encoder's table, from 32-bit and from
// 24-bit rows, then checks the file's signature and decodes it again with ImageMagick. The other
// tests cover finding a kind by name or by leading bytes, the error codes for bad input, and the
// loading of the library's module. Files go into temporary folders. The module has to lie where
// the loader looks for it, or the tests that write pictures fail along with the loader's own.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ImageEncode, EveryKindReadsBackAsThatKind) {
    testkit::TempDir dir("tv-image-test");
    // 40 x 30, red on the left half and blue on the right; rows padded;
    // as 32-bit pixels and as R, G, B bytes (pages as the engine draws them).
    const int w = 40, h = 30, stride = 48 * 4, stride24 = 43 * 3;
    // 8 spare pixels end each row here and 3 in the 24-bit copy. Their odd filler would show up in
    // the picture if a writer took padding for pixels.
    std::vector<uint32_t> px(size_t(stride / 4) * h, 0xDEADBEEF);
    std::vector<uint8_t> px24(size_t(stride24) * h, 0x55);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stepped in pixels here, 48 apart, but in bytes for the 24-bit copy, 129
            // apart.
            px[size_t(y) * (stride / 4) + x] = x < w / 2 ? 0xFF0000 : 0x0000FF;
            uint8_t* p = &px24[size_t(y) * stride24 + size_t(x) * 3];
            p[0] = x < w / 2 ? 0xFF : 0;
            p[1] = 0;
            p[2] = x < w / 2 ? 0 : 0xFF;
        }
    struct {
        const char* type;
        const char* extension;
        // Where the signature starts: 4 for JPEG 2000, after a box length, and 522 for PICT, after
        // its headers.
        size_t magic_at;
        // A string with its length, since the PICT signature begins with a zero byte that would
        // end a plain C string.
        std::string magic;
        const char* decoder;  // how the check reads it back
    } cases[] = {
        {"PNGf", ".png", 0, "\x89PNG", "PNG"},
        {"JPEG", ".jpg", 0, "\xFF\xD8\xFF", "JPEG"},
        {"BMPf", ".bmp", 0, "BM", "BMP"},
        {"TIFF", ".tif", 0, "II*", "TIFF"},
        {"GIFf", ".gif", 0, "GIF8", "GIF"},
        {"jp2 ", ".jp2", 4, "jP  ", "JP2"},
        {"8BPS", ".psd", 0, "8BPS", "PSD"},
        {"EXR ", ".exr", 0, std::string("\x76\x2F\x31\x01", 4), "EXR"},
        {".SGI", ".sgi", 0, std::string("\x01\xDA", 2), "SGI"},
        {"TPIC", ".tga", 0, "", "TGA"},
        {"PICT", ".pct", 522, std::string("\x00\x11\x02\xFF", 4), "PICT"},
    };
    for (auto& c : cases)
        for (bool rgb24 : {false, true}) {
            uint32_t type = tvmac_fourcc(c.type);
            ASSERT_STREQ(tvimage::extension_of(type), c.extension) << c.type;
            EXPECT_TRUE(tvimage::can_write(type)) << c.type;
            std::string path = (dir.path() / (std::string("picture") + c.extension)).string();
            tvimage::encode_options o;
            o.dpi = 150;
            // Reaches only the lossy kinds. At 90 the direct JPEG encoder also keeps colour at
            // full resolution.
            o.quality = 90;
            ASSERT_EQ(rgb24 ? tvimage::write_rgb24(px24.data(), w, h, stride24, type, o, path)
                            : tvimage::write_rgb32(px.data(), w, h, stride, type, o, path),
                      0)
                << c.type << rgb24;
            std::string bytes = bytes_of(path);
            // Must hold before substr, which throws when its start lies past the end.
            ASSERT_GT(bytes.size(), c.magic_at + c.magic.size()) << c.type;
            EXPECT_EQ(bytes.substr(c.magic_at, c.magic.size()), c.magic) << c.type;
            Magick::Image back;
            // The prefix tells the library which coder to read with, as in "PNG:" before the path.
            back.read(std::string(c.decoder) + ":" + path);
            back.type(Magick::TrueColorType);  // a palette image's pixels read as colours
            EXPECT_EQ(back.columns(), size_t(w)) << c.type;
            EXPECT_EQ(back.rows(), size_t(h)) << c.type;
            // Both points lie 15 pixels from the colour edge at x = 20, so blur from lossy coding
            // there does not touch them.
            Magick::ColorRGB left = back.pixelColor(5, 15), right = back.pixelColor(35, 15);
            // The bounds leave room for lossy coding but still catch red and blue being swapped.
            EXPECT_GT(left.red(), 0.85) << c.type;
            EXPECT_LT(left.blue(), 0.15) << c.type;
            EXPECT_GT(right.blue(), 0.85) << c.type;
            EXPECT_LT(right.red(), 0.15) << c.type;
        }
}

TEST(ImageEncode, KindsByNameAndBySignature) {
    struct {
        const char* name;
        const char* kind;  // null: none
    } names[] = {
        {"Page 1.png", "PNGf"}, {"images/3.JPEG", "JPEG"}, {"a.jpg", "JPEG"},  {"a.Pct", "PICT"},
        {"a.WMF", "WMFf"},      {"a.tiff", "TIFF"},        {"noext", nullptr}, {"dir.png/file", nullptr},
    };
    // Upper and mixed case must match, a name without a dot gives 0, and so does a dot that
    // belongs to a folder.
    for (auto& n : names)
        EXPECT_EQ(tvimage::kind_of_name(n.name), n.kind ? tvmac_fourcc(n.kind) : 0u) << n.name;
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0}, wmf[] = {0xD7, 0xCD, 0xC6, 0x9A},
                        text[] = {'a', 'b'};
    EXPECT_EQ(tvimage::kind_of_bytes(jpeg, sizeof jpeg), tvmac_fcc("JPEG"));
    EXPECT_EQ(tvimage::kind_of_bytes(wmf, sizeof wmf), tvmac_fcc("WMFf"));
    // The first bytes are 1, 0, 0, 0, the header's record type. 44 bytes is the least that can
    // match, as the second mark fills 40 to 43.
    unsigned char emf[44] = {1};
    std::memcpy(emf + 40, " EMF", 4);
    EXPECT_EQ(tvimage::kind_of_bytes(emf, sizeof emf), tvmac_fcc("EMFf"));
    EXPECT_EQ(tvimage::kind_of_bytes(text, sizeof text), 0u);
    // FF D8 alone is shorter than the three-byte JPEG signature, so it must not match.
    EXPECT_EQ(tvimage::kind_of_bytes(jpeg, 2), 0u);
}

TEST(ImageEncode, UnknownKindsAndBadBitmapsAreRefusedWithoutAFile) {
    testkit::TempDir dir("tv-image-test");
    std::string path = (dir.path() / "x").string();
    uint32_t px[4] = {0, 0, 0, 0};
    tvimage::encode_options o;
    // 'WMF ' with a space is no kind of the table; kind_of_name answers 'WMFf' for metafiles.
    EXPECT_EQ(tvimage::extension_of(tvmac_fcc("WMF ")), nullptr);
    EXPECT_FALSE(tvimage::can_write(tvmac_fcc("WMF ")));
    // The stride of 8 is right for two pixels, so the kind is the only ground for refusal.
    EXPECT_EQ(tvimage::write_rgb32(px, 2, 2, 8, tvmac_fcc("WMF "), o, path), tv_err::kImageKindUnwritable);
    // Here the kind is good, but a stride of 4 is less than the 8 bytes a row needs.
    EXPECT_EQ(tvimage::write_rgb32(px, 2, 2, 4, tvmac_fcc("PNGf"), o, path), tv_err::kParam);
    EXPECT_EQ(tvimage::write_rgb32(nullptr, 2, 2, 8, tvmac_fcc("PNGf"), o, path), tv_err::kParam);
    EXPECT_EQ(tvimage::write_rgb32(px, 2, 2, 8, tvmac_fcc("PNGf"), o, dir.path().string() + "/no/such/x.png"),
              tv_err::kIo);
    const uint8_t rgb[12] = {0};
    // Three bytes a pixel make 6 for a row, so a stride of 5 is one too few.
    EXPECT_EQ(tvimage::write_rgb24(rgb, 2, 2, 5, tvmac_fcc("JPEG"), o, path), tv_err::kParam);
    // JPEG and PNG take the direct encoders and BMP the library; both ways must report a missing
    // folder alike.
    for (const char* kind : {"JPEG", "PNGf", "BMPf"})
        EXPECT_EQ(
            tvimage::write_rgb24(rgb, 2, 2, 6, tvmac_fourcc(kind), o, dir.path().string() + "/no/such/x"),
            tv_err::kIo)
            << kind;
    struct stat st;
    // None of the refused calls above that were given this path may have created the file.
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

}  // namespace

// The image library's module is found beside the program; a module or a
// name that is not there gives null, never a crash.
TEST(ImageModule, FoundBesideTheProgramOrNull) {
    void* found = tvmodule::open_module("tvimage_magick.so");
    ASSERT_NE(found, nullptr);
    // The same handle comes back, as the loader keeps it under the name it was asked by.
    EXPECT_EQ(tvmodule::open_module("tvimage_magick.so"), found);  // loaded once
    EXPECT_EQ(tvmodule::open_module("no-such-module.so"), nullptr);
    EXPECT_EQ(tvmodule::open_library("libno-such-library.so.1"), nullptr);
    const char* names[] = {"tvimage_magick_calls", "no_such_entry"};
    void* slots[2] = {};
    // One missing name makes the answer false, yet the slot of the name that was found is still
    // filled.
    EXPECT_FALSE(tvmodule::resolve(found, names, slots, 2));
    EXPECT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[1], nullptr);
    // slots[0] still holds an address from the call before, so this also shows that a null handle
    // clears it.
    EXPECT_FALSE(tvmodule::resolve(nullptr, names, slots, 1));
    EXPECT_EQ(slots[0], nullptr);
}
