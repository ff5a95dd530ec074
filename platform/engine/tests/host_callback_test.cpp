// The host callback's selectors, called as a writer calls them.
#include "engine/host_callback.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/form_fields.h"
#include "engine/picture_container.h"
#include "mac/mac.h"
#include "testkit/testkit.h"

#ifdef TV_SANITIZE
// Text drawn into pictures matches its font through the system's font
// matching, which keeps its caches for the life of the process; that is
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

long cb(long selector, void* a, void* b) { return tv_host_callback(selector, a, b); }

std::string path_of(const void* ref) {
    UInt8 buf[2048];
    if (FSRefMakePath(static_cast<const FSRef*>(ref), buf, sizeof buf) != noErr) return {};
    return reinterpret_cast<char*>(buf);
}

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Writes a PNG of width x height pixels in one colour (0xRRGGBB).
bool write_solid_png(const std::string& path, int width, int height, uint32_t rgb) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(img);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(img, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(img);
    return written;
}

// A PNG file read back: its size and its pixels as 0xRRGGBB; no pixels when
// it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture read_png(const std::string& path) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s) / 4;
        const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) p.pixels.push_back(px[y * stride + x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return p;
}

class HostTest : public testkit::LeakCheck {};

// --- memory ------------------------------------------------------------

TEST_F(HostTest, HandlesAndPointerBlocks) {
    int64_t size = 10;
    char** h = nullptr;
    ASSERT_EQ(cb(122, &h, &size), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[i], 0);
    size = 100;
    EXPECT_EQ(cb(124, &h, &size), 0);
    int64_t got = 0;
    EXPECT_EQ(cb(129, &h, &got), 0);
    EXPECT_EQ(got, 100);
    EXPECT_EQ(cb(127, &h, nullptr), 0);
    EXPECT_EQ(cb(128, &h, nullptr), 0);
    EXPECT_EQ(cb(125, &h, nullptr), 0);

    char* p = nullptr;
    size = 10;
    ASSERT_EQ(cb(121, &p, &size), 0);
    // A pointer block grows only in place (within its size rounded up to 16
    // bytes): callers hold its address by value.
    char* const where = p;
    size = 16;
    EXPECT_EQ(cb(123, &p, &size), 0);
    EXPECT_EQ(p, where);
    size = 1 << 20;
    EXPECT_EQ(cb(123, &p, &size), engine_err::kNoMemory);
    EXPECT_EQ(p, where);
    EXPECT_EQ(cb(134, &p, &got), 0);
    EXPECT_EQ(got, 16);
    EXPECT_EQ(cb(126, p, nullptr), 0);

    // Blocks once freed, or never made, answer 8192 on every selector.
    char stack_block[32] = {0};
    char* never = stack_block;
    int64_t slot = 8;
    struct {
        long sel;
        void* a;
    } cases[] = {
        {124, &h}, {125, &h}, {127, &h},     {128, &h},    {129, &h},
        {134, &p}, {123, &p}, {125, &never}, {126, never},
    };
    for (auto& c : cases) EXPECT_EQ(cb(c.sel, c.a, &slot), engine_err::kBadBlock) << "selector " << c.sel;
}

TEST_F(HostTest, AllocationArgumentsAreChecked) {
    char** h = nullptr;
    int64_t negative = -1;
    EXPECT_EQ(cb(122, &h, &negative), engine_err::kParam);
    EXPECT_EQ(cb(121, &h, &negative), engine_err::kParam);
    EXPECT_EQ(cb(122, &h, nullptr), engine_err::kParam);
    EXPECT_EQ(cb(122, nullptr, &negative), engine_err::kParam);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(cb(999, nullptr, nullptr), engine_err::kParam);
}

// --- resources -----------------------------------------------------------

TEST_F(HostTest, ResourcesInBothArgumentOrders) {
    const testkit::TempDir folder("tvhost-res");
    const std::string path = (folder / "res-test.rsrc").string();
    ASSERT_EQ(tvmac_CreateResFilePath(path.c_str()), noErr);
    ResFileRefNum saved = CurResFile();
    ResFileRefNum file = tvmac_OpenResFilePath(path.c_str(), fsRdWrPerm);
    ASSERT_GT(file, 0);
    Handle data = nullptr;
    ASSERT_EQ(PtrToHand("hello", &data, 5), noErr);
    AddResource(data, tvmac_fcc("TEST"), 128, reinterpret_cast<const unsigned char*>("\0"));
    UpdateResFile(file);
    UseResFile(file);

    const int64_t type = tvmac_fcc("TEST");
    struct {
        int64_t a, b;
    } orders[] = {{128, type}, {type, 128}};
    for (auto& o : orders) {
        int64_t a = o.a, b = o.b;
        ASSERT_EQ(cb(132, &a, &b), 0);
        Handle got = reinterpret_cast<Handle>(a);
        ASSERT_TRUE(IsHandleValid(got));
        EXPECT_EQ(std::string(*got, GetHandleSize(got)), "hello");
        int64_t t = type;
        EXPECT_EQ(cb(130, &a, &t), 0);
    }
    int64_t missing = 129, t = type;
    EXPECT_EQ(cb(132, &missing, &t), engine_err::kResourceNotFound);
    int64_t junk1 = 1LL << 40, junk2 = 1LL << 41;
    EXPECT_EQ(cb(132, &junk1, &junk2), engine_err::kParam);
    int64_t freed = 0;
    EXPECT_EQ(cb(130, &freed, &t), engine_err::kBadBlock);
    CloseResFile(file);
    UseResFile(saved);
}

// --- text ----------------------------------------------------------------

TEST_F(HostTest, ScriptTextToUtf8) {
    for (long sel : {61L, 73L}) {
        host_encode_rec r{};
        r.kind = 2;
        r.encoding = kTextEncodingMacRoman;
        ASSERT_EQ(cb(60, &r, nullptr), 0);
        ASSERT_NE(r.encoder, nullptr);
        ASSERT_EQ(PtrToHand("caf\x8E", &r.source, 4), noErr);
        r.source_length = 4;
        r.target = NewHandle(0);
        ASSERT_EQ(cb(sel, &r, nullptr), 0);
        EXPECT_EQ(r.result_length, 5);
        EXPECT_EQ(std::string(*r.target, r.result_length), "caf\xC3\xA9");
        EXPECT_EQ(cb(62, &r, nullptr), 0);
        EXPECT_EQ(r.encoder, nullptr);
        EXPECT_EQ(cb(61, &r, nullptr), engine_err::kParam);  // released encoder
        DisposeHandle(r.source);
        DisposeHandle(r.target);
    }
    host_encode_rec bad{};
    bad.kind = 2;
    bad.encoding = 0x7777;
    EXPECT_EQ(cb(60, &bad, nullptr), engine_err::kUnsupportedEncoding);
    EXPECT_EQ(bad.encoder, nullptr);
}

TEST_F(HostTest, ScriptTextToUtf16ReportsPartialAndMalformedInput) {
    struct {
        const char* bytes;
        size_t n;
        long result;
        int64_t consumed;
        std::vector<uint16_t> units;
    } cases[] = {
        {"\x82\xA0"
         "A",
         3,
         0,
         3,
         {0x3042, 0x41}},
        {"\x82\xA0\x82", 3, engine_err::kPartialCharacter, 2, {0x3042}},
        {"A\x82\x20", 3, engine_err::kMalformedText, 1, {0x41}},
    };
    for (auto& c : cases) {
        host_unicode_rec r{};
        r.mode = 1;
        r.script = 1;  // Japanese
        ASSERT_EQ(cb(41, &r, nullptr), 0);
        ASSERT_EQ(PtrToHand(c.bytes, &r.input, c.n), noErr);
        r.input_length = static_cast<int64_t>(c.n);
        EXPECT_EQ(cb(42, &r, nullptr), c.result) << c.bytes;
        EXPECT_EQ(r.consumed, c.consumed);
        ASSERT_TRUE(IsHandleValid(r.output));
        std::vector<uint16_t> units(GetHandleSize(r.output) / 2);
        std::memcpy(units.data(), *r.output, units.size() * 2);
        EXPECT_EQ(units, c.units);
        DisposeHandle(r.input);
        r.input = nullptr;
        EXPECT_EQ(cb(43, &r, nullptr), 0);
    }
    host_unicode_rec bad{};
    bad.mode = 1;
    bad.script = 99;
    EXPECT_EQ(cb(41, &bad, nullptr), engine_err::kUnsupportedEncoding);
}

// --- compression and digest ----------------------------------------------

TEST_F(HostTest, DeflateServesBothParameterLayouts) {
    std::string src(5000, 'x');
    for (int layout = 0; layout < 2; ++layout) {
        std::vector<unsigned char> dest(2 * src.size());
        int64_t dest_len = static_cast<int64_t>(dest.size());
        long r;
        if (layout == 0) {
            host_deflate_a p{src.data(), int64_t(src.size()), dest.data(), &dest_len};
            r = cb(67, &p, nullptr);
        } else {
            host_deflate_b p{dest.data(), &dest_len, src.data(), uint32_t(src.size())};
            int64_t zero = 0;
            r = cb(67, &p, &zero);
        }
        ASSERT_EQ(r, 0) << "layout " << layout;
        ASSERT_GT(dest_len, 0);
        ASSERT_LT(dest_len, int64_t(src.size()));
        std::string back(src.size(), '\0');
        uLongf back_len = back.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &back_len, dest.data(), dest_len), Z_OK);
        EXPECT_EQ(back, src);
    }
    std::vector<unsigned char> tiny(2);
    int64_t tiny_len = 2;
    host_deflate_a p{src.data(), int64_t(src.size()), tiny.data(), &tiny_len};
    EXPECT_NE(cb(67, &p, nullptr), 0);

    // The layout follows the second argument, not the size of the words:
    // a length variable at a low address is still read as a pointer.
    void* low = mmap(reinterpret_cast<void*>(0x40000000), 4096, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (low == MAP_FAILED || low != reinterpret_cast<void*>(0x40000000)) {
        if (low != MAP_FAILED) munmap(low, 4096);
        GTEST_SKIP() << "no free page at a low address";
    }
    std::vector<unsigned char> dest(2 * src.size());
    int64_t* low_len = static_cast<int64_t*>(low);
    *low_len = static_cast<int64_t>(dest.size());
    host_deflate_b q{dest.data(), low_len, src.data(), uint32_t(src.size())};
    int64_t zero = 0;
    EXPECT_EQ(cb(67, &q, &zero), 0);
    EXPECT_GT(*low_len, 0);
    EXPECT_LT(*low_len, int64_t(src.size()));
    munmap(low, 4096);
}

TEST_F(HostTest, Md4Digest) {
    struct {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
    };
    for (auto& c : cases) {
        uint8_t out[16];
        host_digest_rec r{c.text, out, uint32_t(std::strlen(c.text))};
        int64_t zero = 0;
        cb(89, &r, &zero);
        char hex[33];
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", out[i]);
        EXPECT_STREQ(hex, c.hex);
    }
}

TEST_F(HostTest, ZipPackagePutsContentTypesFirst) {
    FSRef work;
    ASSERT_EQ(cb(87, &work, nullptr), 0);
    std::string dir = path_of(&work);
    ASSERT_EQ(cb(76, &work, const_cast<char*>("word:_rels")), 0);
    ASSERT_EQ(cb(76, &work, const_cast<char*>("_rels")), 0);
    for (const char* n :
         {"word/document.xml", "_rels/.rels", "[Content_Types].xml", "docProps/x.xml", "word/media/a.PNG"}) {
        std::string p = dir + "/" + n;
        mkdir((dir + "/docProps").c_str(), 0700);
        mkdir((dir + "/word/media").c_str(), 0700);
        std::ofstream(p) << "<x/>";
    }
    std::string archive = dir + ".docx";
    host_zip_rec z{dir.c_str(), archive.c_str(), 0, 0, {0, 0, 0}};
    int64_t zero = 0;
    ASSERT_EQ(cb(86, &z, &zero), 0);
    int err = 0;
    zip_t* zf = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(zf, nullptr);
    ASSERT_EQ(zip_get_num_entries(zf, 0), 5);
    EXPECT_STREQ(zip_get_name(zf, 0, 0), "[Content_Types].xml");
    EXPECT_STREQ(zip_get_name(zf, 1, 0), "_rels/.rels");
    // Parts are deflated; a picture compressed already is stored.
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zf, "word/document.xml", 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    ASSERT_EQ(zip_stat(zf, "word/media/a.PNG", 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    zip_close(zf);
    unlink(archive.c_str());
    host_zip_rec missing{"/nonexistent/folder", archive.c_str(), 0, 0, {0, 0, 0}};
    EXPECT_EQ(cb(86, &missing, &zero), engine_err::kFileNotFound);
    EXPECT_FALSE(exists(archive));
    const std::string unreachable = dir + "/no/such/folder/out.docx";
    host_zip_rec nowhere{dir.c_str(), unreachable.c_str(), 0, 0, {0, 0, 0}};
    EXPECT_EQ(cb(86, &nowhere, &zero), engine_err::kArchiveFailed);
    // An empty folder packs into an empty archive that readers take, and
    // nothing but the archive is left beside it.
    FSRef empty;
    ASSERT_EQ(cb(87, &empty, nullptr), 0);
    const std::string empty_dir = path_of(&empty);
    const std::string empty_archive = empty_dir + ".zip";
    host_zip_rec none{empty_dir.c_str(), empty_archive.c_str(), 0, 0, {0, 0, 0}};
    ASSERT_EQ(cb(86, &none, &zero), 0);
    EXPECT_EQ(std::filesystem::file_size(empty_archive), 22u);
    zf = zip_open(empty_archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(zf, nullptr) << err;
    EXPECT_EQ(zip_get_num_entries(zf, 0), 0);
    zip_close(zf);
    size_t beside = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(empty_dir).parent_path()))
        if (e.path().string().rfind(empty_archive, 0) == 0) ++beside;
    EXPECT_EQ(beside, 1u);
    unlink(empty_archive.c_str());
    EXPECT_EQ(cb(88, &empty, &zero), 0);
    EXPECT_EQ(cb(88, &work, &zero), 0);
    EXPECT_FALSE(exists(dir));
}

// Deflated parts read back byte for byte with their CRC checked by libzip:
// an empty part, a small one, a large repetitive one (past the size deflated
// whole) and one that does not compress; each keeps its file's permissions.
TEST_F(HostTest, ZipPartsReadBackWhole) {
    FSRef work;
    ASSERT_EQ(cb(87, &work, nullptr), 0);
    std::string dir = path_of(&work);
    std::string large;
    for (int i = 0; large.size() < (5u << 20); ++i)
        large +=
            "<a:off x=\"" + std::to_string(int64_t{i} * 12700) + "\" y=\"" + std::to_string(i % 977) + "\"/>";
    std::string noise(200000, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::pair<const char*, std::string> parts[] = {
        {"empty.xml", ""}, {"small.xml", "<x/>"}, {"large.xml", large}, {"noise.bin", noise}};
    for (const auto& [name, bytes] : parts) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    std::string archive = dir + ".zip";
    host_zip_rec z{dir.c_str(), archive.c_str(), 0, 0, {0, 0, 0}};
    int64_t zero = 0;
    ASSERT_EQ(cb(86, &z, &zero), 0);
    int err = 0;
    zip_t* zf = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(zf, nullptr) << err;
    for (const auto& [name, bytes] : parts) {
        SCOPED_TRACE(name);
        zip_stat_t st;
        ASSERT_EQ(zip_stat(zf, name, 0, &st), 0);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
        EXPECT_EQ(st.size, bytes.size());
        zip_file_t* f = zip_fopen(zf, name, 0);
        ASSERT_NE(f, nullptr);
        std::string back(bytes.size() + 1, '\0');
        zip_int64_t n = zip_fread(f, back.data(), back.size());
        EXPECT_EQ(zip_fclose(f), 0);  // the CRC is checked at the end
        ASSERT_EQ(n, static_cast<zip_int64_t>(bytes.size()));
        back.resize(static_cast<size_t>(n));
        EXPECT_TRUE(back == bytes);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        ASSERT_EQ(zip_file_get_external_attributes(
                      zf, static_cast<zip_uint64_t>(zip_name_locate(zf, name, 0)), 0, &system, &attributes),
                  0);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX);
        EXPECT_TRUE(S_ISREG(attributes >> 16));
    }
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zf, "large.xml", 0, &st), 0);
    EXPECT_LT(st.comp_size, st.size / 4);
    zip_close(zf);
    unlink(archive.c_str());
    EXPECT_EQ(cb(88, &work, &zero), 0);
}

// --- files -----------------------------------------------------------------

TEST_F(HostTest, FilesAndFolders) {
    FSRef work;
    ASSERT_EQ(cb(87, &work, nullptr), 0);
    std::string dir = path_of(&work);
    ASSERT_FALSE(dir.empty());

    // 75 with a folder reference and a colon name: the reference becomes the file's.
    FSRef file = work;
    ASSERT_EQ(cb(76, &work, const_cast<char*>("word")), 0);
    ASSERT_EQ(cb(75, &file, const_cast<char*>("word:document.xml")), 0);
    EXPECT_EQ(path_of(&file), dir + "/word/document.xml");

    // 75 with a file-creation block and a length-prefixed name.
    host_file_block blk{};
    std::memcpy(blk.folder_ref, &work, sizeof work);
    unsigned char name[32] = "\x08page.png";
    ASSERT_EQ(cb(75, &blk, name), 0);
    EXPECT_EQ(path_of(blk.file_ref), dir + "/page.png");

    // Without a folder in the block, the conversion's output folder serves.
    {
        tv_conversion conv;
        conv.output_folder = dir + "/word";
        tv_conversion_scope scope(&conv);
        host_file_block bare{};
        unsigned char pic[16] =
            "\x05"
            "a.jpg";
        ASSERT_EQ(cb(75, &bare, pic), 0);
        EXPECT_EQ(path_of(bare.file_ref), dir + "/word/a.jpg");
    }
    host_file_block nowhere{};
    unsigned char pic[16] =
        "\x05"
        "b.jpg";
    EXPECT_EQ(cb(75, &nowhere, pic), -1401);

    // Names that climb out of the folder are refused.
    for (const char* bad : {"..:x", "a:..:..:etc", ""}) {
        FSRef r = work;
        EXPECT_NE(cb(75, &r, const_cast<char*>(bad)), 0) << bad;
    }

    // 37 makes a temporary file with an open fork; 84 copies it.
    host_file_block pict{};
    ASSERT_EQ(cb(37, &pict, nullptr), 0);
    ByteCount n = 0;
    ASSERT_EQ(FSWriteFork(pict.fork, fsFromStart, 0, 4, "PNG!", &n), noErr);
    FSCloseFork(pict.fork);
    host_file_block copy{};
    std::memcpy(copy.folder_ref, pict.file_ref, 80);
    std::memcpy(copy.file_ref, blk.file_ref, 80);
    int64_t zero = 0;
    ASSERT_EQ(cb(84, &copy, &zero), 0);
    std::ifstream in(dir + "/page.png");
    std::string got;
    in >> got;
    EXPECT_EQ(got, "PNG!");

    // 44 makes a folder named by a handle, beside a file.
    host_file_block folder{};
    std::memcpy(folder.folder_ref, blk.file_ref, 80);
    Handle fname = nullptr;
    PtrToHand("\x06images", &fname, 7);
    folder.name = fname;
    uint8_t made = 0;
    ASSERT_EQ(cb(44, &folder, &made), 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(path_of(folder.file_ref), dir + "/images");
    DisposeHandle(fname);

    // 38 deletes a file; 88 deletes a working folder but nothing outside
    // the private temporary folder.
    std::string pict_path = path_of(pict.file_ref);
    ASSERT_EQ(cb(38, &pict, &zero), 0);
    EXPECT_FALSE(exists(pict_path));
    const testkit::TempDir outside_folder("tvhost-outside");
    const std::string outside = outside_folder.path().string();
    FSRef outside_ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(outside.c_str()), &outside_ref, nullptr), noErr);
    EXPECT_EQ(cb(88, &outside_ref, &zero), engine_err::kParam);
    EXPECT_TRUE(exists(outside));
    EXPECT_EQ(cb(88, &work, &zero), 0);
    EXPECT_FALSE(exists(dir));
    unsigned char zeros[80] = {0};
    EXPECT_EQ(cb(88, zeros, &zero), -1401);
}

// The web-page writer makes its "images" folder with selector 44 and at the
// end deletes it with selector 38, naming it at byte 48: the folder goes
// with its pictures. A folder that was there before goes only when empty.
TEST_F(HostTest, PictureFolderIsDeletedWithItsFiles) {
    testkit::TempDir dir("tv-host-pictures");
    auto folder_block = [](const std::string& path, Handle name) {
        host_file_block blk{};
        blk.name = name;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), reinterpret_cast<FSRef*>(blk.folder_ref),
                      nullptr);
        return blk;
    };
    Handle name = nullptr;
    PtrToHand("\x06images", &name, 7);
    for (bool existed : {false, true}) {
        std::string images = dir.path().string() + "/images";
        if (existed) {
            ASSERT_EQ(mkdir(images.c_str(), 0700), 0);
        }
        host_file_block make = folder_block(dir.path().string(), name);
        uint8_t made = 0;
        ASSERT_EQ(cb(44, &make, &made), 0);
        EXPECT_EQ(path_of(make.file_ref), images);
        for (const char* f : {"/1.png", "/2.jpeg"}) std::ofstream(images + f) << "x";
        host_file_block del = folder_block(images, nullptr);
        int64_t scratch = 0;
        if (!existed) {
            EXPECT_EQ(cb(38, &del, &scratch), 0);
            EXPECT_FALSE(exists(images));
        } else {
            EXPECT_NE(cb(38, &del, &scratch), 0);
            EXPECT_TRUE(exists(images + "/1.png"));
            unlink((images + "/1.png").c_str());
            unlink((images + "/2.jpeg").c_str());
            EXPECT_EQ(cb(38, &del, &scratch), 0);
            EXPECT_FALSE(exists(images));
        }
    }
    DisposeHandle(name);
}

// The web-page writer names its picture files by the kind its options ask
// for and has the host copy each picture in: the copy comes as that kind
// (a metafile name gets PNG); a picture already of that kind, or one that
// cannot be decoded, is copied byte for byte.
TEST_F(HostTest, PictureCopyConvertsToTheKindTheNameAsksFor) {
    testkit::TempDir dir("tv-host-copy");
    std::string png = dir.path().string() + "/source.png";
    ASSERT_TRUE(write_solid_png(png, 8, 8, 0));
    std::string junk = dir.path().string() + "/junk.png";
    std::ofstream(junk) << "not a picture";
    auto read_all = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    struct {
        const char* source;
        const char* name;
        std::string starts;  // empty: the source's bytes
    } cases[] = {
        {"source.png", "1.JPEG", "\xFF\xD8\xFF"}, {"source.png", "2.BMP", "BM"},
        {"source.png", "3.WMF", "\x89PNG"},       {"source.png", "4.PNG", ""},
        {"source.png", "Page 1.png", ""},         {"junk.png", "5.JPEG", ""},
    };
    for (auto& c : cases) {
        std::string from = dir.path().string() + "/" + c.source, to = dir.path().string() + "/" + c.name;
        std::ofstream(to).flush();
        host_file_block blk{};
        FSPathMakeRef(reinterpret_cast<const UInt8*>(from.c_str()), reinterpret_cast<FSRef*>(blk.folder_ref),
                      nullptr);
        FSPathMakeRef(reinterpret_cast<const UInt8*>(to.c_str()), reinterpret_cast<FSRef*>(blk.file_ref),
                      nullptr);
        int64_t zero = 0;
        ASSERT_EQ(cb(84, &blk, &zero), 0) << c.name;
        std::string out = read_all(to);
        if (c.starts.empty())
            EXPECT_EQ(out, read_all(from)) << c.name;
        else
            EXPECT_EQ(out.compare(0, c.starts.size(), c.starts), 0) << c.name;
    }
}

// A working folder lies in memory-backed storage where there is one with
// room, since the package writers pack straight into the output; with
// TV_WORK_FOLDER_ON_DISK=1 it lies on the output's file system. Either way
// selector 88 and the end of the conversion remove it, and the host leaves
// nothing of its own beside the output.
TEST_F(HostTest, WorkingFolderInMemoryOrOnTheOutputsFileSystem) {
    struct stat shm, tmp;
    if (stat("/dev/shm", &shm) != 0 || stat(tvmac_temp_folder(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system";
    const testkit::TempDir folder("tvhost-out", "/dev/shm");
    const std::string out_dir = folder.path().string();
    std::string out = out_dir + "/result.docx";
    std::ofstream(out) << "";
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(out.c_str()), &ref, nullptr), noErr);
    int64_t zero = 0;
    for (bool disk : {false, true}) {
        if (disk) setenv("TV_WORK_FOLDER_ON_DISK", "1", 1);
        std::string kept, left;
        {
            tv_conversion conv;
            tv_conversion_scope scope(&conv);
            FSRef work = ref;
            ASSERT_EQ(cb(87, &work, nullptr), 0);
            kept = path_of(&work);
            const std::string where = disk ? out_dir + "/.tv-work-" : "/dev/shm/tvmac-work-";
            EXPECT_EQ(kept.rfind(where, 0), 0u) << kept;
            EXPECT_EQ(cb(88, &work, &zero), 0);
            EXPECT_FALSE(exists(kept));
            FSRef again = ref;
            ASSERT_EQ(cb(87, &again, nullptr), 0);
            left = path_of(&again);
            tv_host_end_conversion(&conv);
        }
        unsetenv("TV_WORK_FOLDER_ON_DISK");
        EXPECT_FALSE(exists(left)) << left;
    }
    // A folder the host did not make stays, even beside the output.
    FSRef dir_ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(out_dir.c_str()), &dir_ref, nullptr), noErr);
    EXPECT_EQ(cb(88, &dir_ref, &zero), engine_err::kParam);
    unlink(out.c_str());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// --- picture containers ----------------------------------------------------

std::vector<uint8_t> le_bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

Handle make_container() {
    const std::vector<uint8_t> data =
        testkit::Container()
            .group(0, 0, 100, 100, 2)
            .add(nuvik::pci_kind::kRect, 0, 0, 100, 100, {testkit::fill(0xFF0000)})
            .add(nuvik::pci_kind::kLine, 0, 0, 10, 10, {testkit::pen(4, 0x00FF00)})
            .bytes();
    Handle h = nullptr;
    PtrToHand(data.data(), &h, static_cast<long>(data.size()));
    return h;
}

long pci(int64_t op, nuvik::afs_pict_container_ref* ref) {
    nuvik::pci_request req{op, ref, 0, 0};
    return cb(54, &req, nullptr);
}

TEST_F(HostTest, PictureContainerWalk) {
    Handle container = make_container();
    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    ref.state = 1;
    ASSERT_EQ(pci(nuvik::kPciStart, &ref), 0);
    ASSERT_EQ(pci(nuvik::kPciShapeCount, &ref), 0);
    uint16_t count = 0;
    std::memcpy(&count, *ref.result + 12, 2);
    EXPECT_EQ(count, 3);
    DisposeHandle(ref.result);
    const uint16_t kinds[] = {0, 2, 1};
    for (uint16_t kind : kinds) {
        ASSERT_EQ(pci(nuvik::kPciNextShape, &ref), 0);
        nuvik::afs_pci_shape_header h;
        ASSERT_GE(GetHandleSize(ref.result), Size(sizeof h));
        std::memcpy(&h, *ref.result, sizeof h);
        EXPECT_EQ(h.kind, kind);
        DisposeHandle(ref.result);
    }
    EXPECT_EQ(pci(nuvik::kPciNextShape, &ref), engine_err::kEndOfData);
    EXPECT_EQ(pci(nuvik::kPciEnd, &ref), 0);

    // A shape whose tags point past its data is refused, not handed out.
    nuvik::afs_pci_property_tag* tag = reinterpret_cast<nuvik::afs_pci_property_tag*>(
        *container + sizeof(nuvik::pci_container_header) + 8 + (8 + 112) + 112);
    tag->length = 100000;
    ASSERT_EQ(pci(nuvik::kPciStart, &ref), 0);
    ASSERT_EQ(pci(nuvik::kPciNextShape, &ref), 0);
    DisposeHandle(ref.result);
    EXPECT_EQ(pci(nuvik::kPciNextShape, &ref), engine_err::kParam);
    DisposeHandle(container);
    nuvik::afs_pict_container_ref gone{};
    gone.picture = container;
    EXPECT_EQ(pci(nuvik::kPciStart, &gone), engine_err::kBadBlock);
}

// The page-image writer fills the result slot with the picture and reads
// the slot after the count and after each shape without looking at the
// code: a failed request must leave the slot empty, never the picture.
TEST_F(HostTest, FailedCountOrShapeLeavesTheResultSlotEmpty) {
    Handle container = make_container();
    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    ref.state = 1;
    ref.result = container;
    ASSERT_EQ(pci(nuvik::kPciStart, &ref), 0);
    ASSERT_EQ(pci(nuvik::kPciShapeCount, &ref), 0);
    ASSERT_NE(ref.result, container);
    DisposeHandle(ref.result);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pci(nuvik::kPciNextShape, &ref), 0);
        DisposeHandle(ref.result);
    }
    ref.result = container;
    EXPECT_EQ(pci(nuvik::kPciNextShape, &ref), engine_err::kEndOfData);
    EXPECT_EQ(ref.result, nullptr);

    // A picture that is no container: both requests fail and the slot the
    // caller filled with it is emptied.
    Handle plain = NewHandleClear(64);
    nuvik::afs_pict_container_ref other{};
    other.picture = plain;
    other.state = 1;
    for (int64_t op : {nuvik::kPciShapeCount, nuvik::kPciNextShape}) {
        other.result = plain;
        EXPECT_EQ(pci(op, &other), engine_err::kBadBlock) << op;
        EXPECT_EQ(other.result, nullptr) << op;
    }
    DisposeHandle(plain);

    // A container handed in the result slot alone is still walked.
    nuvik::afs_pict_container_ref slot_only{};
    slot_only.result = container;
    ASSERT_EQ(pci(nuvik::kPciShapeCount, &slot_only), 0);
    ASSERT_NE(slot_only.result, container);
    DisposeHandle(slot_only.result);
    ASSERT_EQ(pci(nuvik::kPciStart, &slot_only), 0);
    ASSERT_EQ(pci(nuvik::kPciNextShape, &slot_only), 0);
    DisposeHandle(slot_only.result);
    DisposeHandle(container);
}

TEST_F(HostTest, RenderContainerToPng) {
    Handle container = make_container();
    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    nuvik::pci_render_request req{};
    req.ref = &ref;
    req.file_type = tvmac_fcc("PNGf");
    req.shape_count = 3;
    req.resolution = 144;
    int64_t own = 72;
    ASSERT_EQ(cb(85, &req, &own), 0);
    ASSERT_TRUE(IsHandleValid(ref.result));
    std::string png = path_of(*ref.result);
    DisposeHandle(ref.result);
    DisposeHandle(container);
    const Picture pic = read_png(png);
    ASSERT_EQ(pic.width, 200);
    EXPECT_EQ(pic.height, 200);
    EXPECT_EQ(pic.at(100, 100), 0xFF0000u);  // inside the red rectangle
    EXPECT_EQ(pic.at(10, 10), 0x00FF00u);    // on the line, in its pen's colour
    EXPECT_EQ(pic.at(30, 10), 0xFF0000u);    // beside it: the pen is 4 points wide
    unlink(png.c_str());
}

// The page-image writer asks for the kind of its output; each comes as that
// kind, with its extension. A kind nothing here writes fails with its own
// code and leaves no file and no answer.
TEST_F(HostTest, RenderContainerToEveryImageKind) {
    struct {
        const char* type;
        const char* extension;
        size_t at;
        std::string magic;
    } cases[] = {
        {"BMPf", ".bmp", 0, "BM"},
        {"JPEG", ".jpg", 0, "\xFF\xD8\xFF"},
        {"jp2 ", ".jp2", 4, "jP  "},
        {"8BPS", ".psd", 0, "8BPS"},
        {"PICT", ".pct", 522, std::string("\x00\x11\x02\xFF", 4)},
        {"PNGf", ".png", 0, "\x89PNG"},
        {".SGI", ".sgi", 0, std::string("\x01\xDA", 2)},
        {"TPIC", ".tga", 0, ""},
        {"TIFF", ".tif", 0, "II*"},
        {"GIFf", ".gif", 0, "GIF8"},
        {"EXR ", ".exr", 0, std::string("\x76\x2F\x31\x01", 4)},
    };
    Handle container = make_container();
    for (auto& c : cases) {
        nuvik::afs_pict_container_ref ref{};
        ref.picture = container;
        nuvik::pci_render_request req{};
        req.ref = &ref;
        req.file_type = tvmac_fourcc(c.type);
        req.shape_count = 3;
        req.resolution = 72;
        ASSERT_EQ(cb(85, &req, nullptr), 0) << c.type;
        std::string path = path_of(*ref.result);
        DisposeHandle(ref.result);
        EXPECT_EQ(path.substr(path.size() - 4), c.extension) << c.type;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(bytes.size(), c.at + c.magic.size()) << c.type;
        EXPECT_EQ(bytes.substr(c.at, c.magic.size()), c.magic) << c.type;
        unlink(path.c_str());
    }
    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    nuvik::pci_render_request req{};
    req.ref = &ref;
    req.file_type = tvmac_fcc("WMF ");
    req.shape_count = 3;
    EXPECT_EQ(cb(85, &req, nullptr), engine_err::kImageKindUnwritable);
    EXPECT_EQ(ref.result, nullptr);
    DisposeHandle(container);
}

// A count of shapes renders that many from the one the walk fetched last:
// here the rectangle alone, without the line over its corner.
TEST_F(HostTest, RenderFromTheCurrentShape) {
    Handle container = make_container();
    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    ASSERT_EQ(pci(nuvik::kPciStart, &ref), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pci(nuvik::kPciNextShape, &ref), 0);
        DisposeHandle(ref.result);
    }
    nuvik::pci_render_request req{};
    req.ref = &ref;
    req.file_type = tvmac_fcc("PNGf");
    req.shape_count = 1;
    req.resolution = 72;
    ASSERT_EQ(cb(85, &req, nullptr), 0);
    std::string png = path_of(*ref.result);
    DisposeHandle(ref.result);
    DisposeHandle(container);
    const Picture pic = read_png(png);
    ASSERT_EQ(pic.width, 100);
    EXPECT_EQ(pic.at(5, 5), 0xFF0000u);
    unlink(png.c_str());
}

// Dark pixels (any channel under 128) of a rendered picture inside a box of
// points (72 dots per inch: one pixel a point), its edges left out.
int ink_in(const Picture& p, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top + 2; y < bottom - 2 && y < p.height; ++y)
        for (int x = left + 2; x < right - 2 && x < p.width; ++x) {
            const uint32_t c = p.at(x, y);
            n += ((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128;
        }
    return n;
}

// A picture file's record as the reader keeps it in a container: its
// reference, then its share count.
std::vector<uint8_t> file_record(const std::string& path, uint8_t share) {
    FSRef file{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &file, nullptr), noErr);
    std::vector<uint8_t> record = le_bytes(&file, sizeof file);
    record.insert(record.end(), {share, 0, 0, 0});
    return record;
}

// The container drawn at 72 dots per inch (one pixel a point), read back.
Picture render_at_72(Handle container, nuvik::pci_render_request req = {}) {
    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    req.ref = &ref;
    req.file_type = tvmac_fcc("PNGf");
    req.resolution = 72;
    if (cb(85, &req, nullptr) != 0) return {};
    const std::string out = path_of(*ref.result);
    DisposeHandle(ref.result);
    Picture p = read_png(out);
    unlink(out.c_str());
    if (req.temp_files) DisposePtr(static_cast<Ptr>(req.temp_files));
    return p;
}

// A gradient fill is painted as the writers lay it out: its first colour
// where the run starts (the left, the top, the centre of a fill from the
// centre), its second where it ends.
TEST_F(HostTest, RenderPaintsGradientFills) {
    struct gradient_case {
        const char* name;
        int16_t gradient;
        uint16_t kind;
        int start_x, start_y, end_x, end_y;  // pixels in a 100 x 40 picture
    };
    const std::vector<gradient_case> cases = {
        {"across", 2, nuvik::pci_kind::kRect, 1, 20, 98, 20},
        {"down", 1, nuvik::pci_kind::kRect, 50, 1, 50, 38},
        {"from the centre", 6, nuvik::pci_kind::kEllipse, 50, 20, 50, 1},
    };
    auto red = [](uint32_t c) { return int((c >> 16) & 0xFF); };
    auto blue = [](uint32_t c) { return int(c & 0xFF); };
    for (const gradient_case& c : cases) {
        SCOPED_TRACE(c.name);
        nuvik::afs_pci_fill fill{};
        fill.colour = nuvik::pci_rgb(0x00FF00);  // the plain colour, not painted
        fill.gradient = c.gradient;
        fill.gradient_colour = nuvik::pci_rgb(0xFF0000);
        fill.gradient_end = nuvik::pci_rgb(0x0000FF);
        const std::vector<uint8_t> data =
            testkit::Container()
                .add(c.kind, 100, 100, 140, 200, {{nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)}})
                .bytes();
        Handle container = nullptr;
        PtrToHand(data.data(), &container, static_cast<long>(data.size()));
        const Picture drawn = render_at_72(container);
        DisposeHandle(container);
        ASSERT_EQ(drawn.width, 100);
        ASSERT_EQ(drawn.height, 40);
        const uint32_t start = drawn.at(c.start_x, c.start_y), end = drawn.at(c.end_x, c.end_y);
        EXPECT_GT(red(start), 200) << std::hex << start;
        EXPECT_LT(blue(start), 55) << std::hex << start;
        EXPECT_GT(blue(end), 200) << std::hex << end;
        EXPECT_LT(red(end), 55) << std::hex << end;
    }
}

// The reader keeps a picture shape's file record (reference, then share
// count) in the container itself: every delivery of the shape hands out a
// handle of its own holding it, since the writer releases what it reads;
// drawing the container finds the file there too.
TEST_F(HostTest, PictureFileRecordInTheContainerComesAsAHandleEachTime) {
    const testkit::TempDir folder("tvhost-inplace");
    const std::string png = (folder / "red.png").string();
    ASSERT_TRUE(write_solid_png(png, 4, 4, 0xFF0000));
    FSRef file;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(png.c_str()), &file, nullptr), noErr);
    std::vector<uint8_t> record = le_bytes(&file, sizeof file);
    record.insert(record.end(), {2, 0, 0, 0});
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    nuvik::afs_pci_shape_header pic{};
    pic.kind = nuvik::pci_kind::kPicture;
    pic.bottom = 20;
    pic.right = 20;
    nuvik::afs_pci_wrap wrap{};
    wrap.wrap = nuvik::pci_wrap::kBehindText;
    nuvik::pci_append_shape(data, pic,
                            {{nuvik::pci_tag::kWrap, 1, nuvik::pci_record_bytes(wrap)},
                             {nuvik::pci_tag::kPictureFile, 1, record}});
    Handle container = nullptr;
    PtrToHand(data.data(), &container, static_cast<long>(data.size()));

    Handle seen = nullptr;
    for (int walk = 0; walk < 2; ++walk) {
        nuvik::afs_pict_container_ref ref{};
        ref.picture = container;
        ASSERT_EQ(pci(nuvik::kPciStart, &ref), 0);
        ASSERT_EQ(pci(nuvik::kPciNextShape, &ref), 0);
        nuvik::afs_pci_shape_header h;
        ASSERT_EQ(GetHandleSize(ref.result), Size(sizeof h + 2 * 16 + 4 + 8));
        std::memcpy(&h, *ref.result, sizeof h);
        ASSERT_EQ(h.tag_count, 2);
        nuvik::afs_pci_property_tag tags[2];
        std::memcpy(tags, *ref.result + sizeof h, sizeof tags);
        EXPECT_EQ(tags[0].id, nuvik::pci_tag::kWrap);
        EXPECT_EQ(tags[1].id, nuvik::pci_tag::kPictureFile);
        ASSERT_EQ(tags[1].length, 8u);
        Handle info = nullptr;
        std::memcpy(&info, *ref.result + sizeof h + sizeof tags + tags[1].offset, sizeof info);
        ASSERT_TRUE(IsHandleValid(info));
        ASSERT_EQ(GetHandleSize(info), Size(sizeof file + 4));
        EXPECT_EQ(FSCompareFSRefs(reinterpret_cast<FSRef*>(*info), &file), noErr);
        EXPECT_EQ((*info)[sizeof file], 2);
        EXPECT_NE(info, seen);
        seen = info;
        DisposeHandle(info);  // as the writers do
        DisposeHandle(ref.result);
    }

    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    nuvik::pci_render_request req{};
    req.ref = &ref;
    req.file_type = tvmac_fcc("PNGf");
    req.resolution = 72;
    req.word32 = 1;
    ASSERT_EQ(cb(85, &req, nullptr), 0);
    const std::string out = path_of(*ref.result);
    DisposeHandle(ref.result);
    const Picture rendered = read_png(out);
    ASSERT_GT(rendered.width, 10);
    ASSERT_GT(rendered.height, 10);
    EXPECT_EQ(rendered.at(10, 10), 0xFF0000u);
    unlink(out.c_str());
    ASSERT_EQ(req.temp_file_count, 1);
    Ptr list = static_cast<Ptr>(req.temp_files);
    Handle listed = nullptr;
    std::memcpy(&listed, list, sizeof listed);
    ASSERT_TRUE(IsHandleValid(listed));
    EXPECT_EQ(FSCompareFSRefs(reinterpret_cast<FSRef*>(*listed), &file), noErr);
    EXPECT_EQ((*listed)[sizeof file], 2);
    DisposeHandle(listed);
    DisposePtr(list);
    DisposeHandle(container);
}

// A picture frame (kind 18) turned a quarter is drawn turned about its
// centre: the picture drawn is as tall as the frame is wide.
TEST_F(HostTest, RenderTurnsAPictureFrame) {
    const testkit::TempDir folder("tvhost-turned");
    const std::string png = (folder / "red.png").string();
    ASSERT_TRUE(write_solid_png(png, 40, 20, 0xFF0000));
    const std::vector<uint8_t> record = file_record(png, 1);
    for (int degrees : {0, 90, -90, 45}) {
        std::vector<uint8_t> data;
        nuvik::pci_begin(data);
        nuvik::afs_pci_shape_header pic{};
        pic.kind = degrees ? nuvik::pci_kind::kPictureRotated : nuvik::pci_kind::kPicture;
        pic.SetEdges(100, 100, 120, 140);
        std::vector<uint8_t> transform(28, 0);
        transform[8] = uint8_t(degrees & 0xFF);
        transform[9] = uint8_t((degrees >> 8) & 0xFF);
        nuvik::pci_append_shape(
            data, pic,
            {{nuvik::pci_tag::kPictureFile, 1, record}, {nuvik::pci_tag::kTransform, 1, transform}});
        Handle container = nullptr;
        PtrToHand(data.data(), &container, static_cast<long>(data.size()));
        const Picture drawn = render_at_72(container);
        DisposeHandle(container);
        if (degrees == 45) {
            // Its corners cut: the middle red, the box's corner white.
            ASSERT_EQ(drawn.width, 43) << degrees;
            EXPECT_EQ(drawn.at(21, 21), 0xFF0000u);
            EXPECT_EQ(drawn.at(1, 1), 0xFFFFFFu);
            continue;
        }
        const bool quarter = degrees != 0;
        ASSERT_EQ(drawn.width, quarter ? 20 : 40) << degrees;
        ASSERT_EQ(drawn.height, quarter ? 40 : 20) << degrees;
        EXPECT_EQ(drawn.at(quarter ? 10 : 35, quarter ? 35 : 10), 0xFF0000u) << degrees;
    }
}

// Drawn, a control shows what the page shows filled in: a text's value, a
// button's caption, the mark of a checked box (none in an unchecked one),
// a list's chosen entry.
TEST_F(HostTest, RenderDrawsTheTextOfControls) {
    struct control {
        uint16_t kind;
        std::u16string value;
        bool checked;
        bool inked;
    } controls[] = {
        {nuvik::pci_form_kind::kTextField, u"WWWW", false, true},
        {nuvik::pci_form_kind::kPushButton, u"OK", false, true},
        {nuvik::pci_form_kind::kCheckBox, u"", true, true},
        {nuvik::pci_form_kind::kCheckBox, u"", false, false},
        {nuvik::pci_form_kind::kRadioButton, u"", true, true},
        {nuvik::pci_form_kind::kComboBox, u"", false, true},
        {nuvik::pci_form_kind::kTextField, u"", false, false},
    };
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    double top = 0;
    for (const control& c : controls) {
        nuvik::pci_form_field f;
        f.value = c.value;
        f.checked = c.checked;
        if (c.kind == nuvik::pci_form_kind::kComboBox) {
            f.items = {u"Red", u"WWW"};
            f.selected = {1};
        }
        nuvik::afs_pci_shape_header h{};
        h.kind = c.kind;
        h.no_fill = 1;
        h.SetEdges(top, 0, top + 20, 100);
        afs_pci_shape_text_prop run{};
        run.size = 14;
        nuvik::pci_append_shape(data, h,
                                {{nuvik::pci_tag::kTextRuns, 1, nuvik::pci_record_bytes(run)},
                                 {nuvik::kFormFieldTag, 1, nuvik::pci_store_form_field(f)}});
        top += 30;
    }
    Handle container = nullptr;
    PtrToHand(data.data(), &container, static_cast<long>(data.size()));
    const Picture drawn = render_at_72(container);
    DisposeHandle(container);
    ASSERT_EQ(drawn.width, 100);
    for (size_t i = 0; i < std::size(controls); ++i) {
        const int ink = ink_in(drawn, 0, int(30 * i), 100, int(30 * i) + 20);
        EXPECT_EQ(ink > 10, controls[i].inked) << i << " ink " << ink;
    }
}

// A shape's own text goes through the web-page writer's callbacks: each
// run's bytes through the mapping of its font, each "__" through the
// Unicode units of the area the shape names at that place of its text.
struct text_calls {
    std::vector<unsigned> fonts;
    std::vector<std::pair<unsigned, unsigned>> places;  // (area, position)
};
text_calls g_calls;
bool fake_hiansi(void* state, unsigned char* text, long length, unsigned int font) {
    EXPECT_EQ(state, &g_calls);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(text[0], 'A');
    g_calls.fonts.push_back(font);
    return false;
}
long fake_unicode(void* state, void* out, unsigned int length, unsigned int area, unsigned int position) {
    EXPECT_EQ(state, &g_calls);
    if (length < 2) return 0;
    g_calls.places.emplace_back(area, position);
    const uint16_t unit = 0x00C9;  // É
    std::memcpy(out, &unit, 2);
    return 1;
}

TEST_F(HostTest, RenderDrawsAShapesTextThroughTheWritersCallbacks) {
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    nuvik::afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kTextBox;
    h.no_fill = 1;
    h.SetEdges(0, 0, 30, 100);
    afs_pci_shape_text_prop run{};
    run.size = 20;
    run.text_offset = 0;
    run.text_length = 3;
    run.font_index = 7;
    const int64_t area = 5;
    nuvik::pci_append_shape(data, h,
                            {{nuvik::pci_tag::kTextBytes, 3, {'A', '_', '_'}},
                             {nuvik::pci_tag::kTextRuns, 1, nuvik::pci_record_bytes(run)},
                             {nuvik::pci_tag::kTextLink, 1, le_bytes(&area, sizeof area)}});
    Handle container = nullptr;
    PtrToHand(data.data(), &container, static_cast<long>(data.size()));
    // Without callbacks (the page-image writer) the text is drawn as it is.
    g_calls = {};
    EXPECT_GT(ink_in(render_at_72(container), 0, 0, 100, 30), 20);
    nuvik::pci_render_request req{};
    auto hiansi = &fake_hiansi;
    auto unicode = &fake_unicode;
    std::memcpy(&req.word32, &hiansi, sizeof hiansi);
    std::memcpy(req.bytes96, &unicode, sizeof unicode);
    req.filter_record = &g_calls;
    EXPECT_GT(ink_in(render_at_72(container, req), 0, 0, 100, 30), 20);
    DisposeHandle(container);
    EXPECT_EQ(g_calls.fonts, std::vector<unsigned>{7});
    EXPECT_EQ(g_calls.places, (std::vector<std::pair<unsigned, unsigned>>{{5, 1}}));
}

// A form control's stored record comes as the record the writers read, its
// texts in new blocks each time; those a writer leaves go when the
// conversion ends, and a damaged stored record gives one without texts.
TEST_F(HostTest, FormFieldRecordComesWithBlocksOfItsOwn) {
    nuvik::pci_form_field field;
    field.name = u"colour";
    field.value = u"Blue";
    field.items = {u"Red", u"", u"Blue"};
    field.selected = {2};
    field.checked = true;
    std::vector<uint8_t> stored = nuvik::pci_store_form_field(field);
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    nuvik::afs_pci_shape_header h{};
    h.kind = nuvik::pci_form_kind::kComboBox;
    h.SetEdges(10, 10, 30, 110);
    nuvik::pci_append_shape(data, h, {{nuvik::kFormFieldTag, 1, stored}});
    std::vector<uint8_t> damaged = stored;
    damaged.resize(damaged.size() - 3);
    nuvik::pci_append_shape(data, h, {{nuvik::kFormFieldTag, 1, damaged}});
    Handle container = nullptr;
    PtrToHand(data.data(), &container, static_cast<long>(data.size()));

    auto record_of = [](Handle shape) {
        afs_pci_intractiveform_info info{};
        nuvik::afs_pci_shape_header sh;
        std::memcpy(&sh, *shape, sizeof sh);
        nuvik::afs_pci_property_tag tag;
        std::memcpy(&tag, *shape + sizeof sh, sizeof tag);
        EXPECT_EQ(tag.length, sizeof info);
        if (tag.length == sizeof info)
            std::memcpy(&info, *shape + sizeof sh + sizeof tag + tag.offset, sizeof info);
        return info;
    };
    auto text = [](char* slot) {
        Handle block = reinterpret_cast<Handle>(slot);
        if (!block || !IsHandleValid(block)) return std::u16string(u"(none)");
        std::u16string s(size_t(GetHandleSize(block) / 2), u'\0');
        if (!s.empty()) std::memcpy(&s[0], *block, s.size() * 2);
        return s;
    };
    Handle first_name = nullptr;
    for (int walk = 0; walk < 2; ++walk) {
        SCOPED_TRACE(walk);
        tv_conversion conv;
        tv_conversion_scope scope(&conv);
        nuvik::afs_pict_container_ref ref{};
        ref.picture = container;
        ASSERT_EQ(pci(nuvik::kPciStart, &ref), 0);
        ASSERT_EQ(pci(nuvik::kPciNextShape, &ref), 0);
        afs_pci_intractiveform_info info = record_of(ref.result);
        DisposeHandle(ref.result);
        // The record is packed: its block fields are read into aligned ones.
        Handle items = info.items;
        Ptr selection = info.selection;
        char* name = info.name;
        char* value = info.value;
        EXPECT_EQ(text(name), u"colour");
        EXPECT_EQ(text(value), u"Blue");
        const int16_t checked = info.checked;
        EXPECT_EQ(checked, 1);
        EXPECT_NE(reinterpret_cast<Handle>(name), first_name);
        first_name = reinterpret_cast<Handle>(name);
        ASSERT_TRUE(IsHandleValid(items));
        ASSERT_EQ(GetHandleSize(items), 24);
        std::vector<std::u16string> entries;
        for (int i = 0; i < 3; ++i) {
            char* item = nullptr;
            std::memcpy(&item, *items + 8 * i, sizeof item);
            entries.push_back(text(item));
        }
        EXPECT_EQ(entries, (std::vector<std::u16string>{u"Red", u"", u"Blue"}));
        ASSERT_TRUE(IsPointerValid(selection));
        ASSERT_EQ(GetPtrSize(selection), 8);
        int64_t chosen = 0;
        std::memcpy(&chosen, selection, 8);
        EXPECT_EQ(chosen, 2);
        if (walk == 0) {
            // As a writer does: every block released.
            for (int i = 0; i < 3; ++i) {
                Handle item = nullptr;
                std::memcpy(&item, *items + 8 * i, sizeof item);
                DisposeHandle(item);
            }
            DisposeHandle(items);
            DisposeHandle(reinterpret_cast<Handle>(name));
            DisposeHandle(reinterpret_cast<Handle>(value));
            DisposePtr(selection);
        }
        ASSERT_EQ(pci(nuvik::kPciNextShape, &ref), 0);
        info = record_of(ref.result);
        DisposeHandle(ref.result);
        const char* damaged_name = info.name;
        const Handle damaged_items = info.items;
        const int16_t damaged_checked = info.checked;
        EXPECT_EQ(damaged_name, nullptr);
        EXPECT_EQ(damaged_items, nullptr);
        EXPECT_EQ(damaged_checked, 1);
        ASSERT_EQ(pci(nuvik::kPciEnd, &ref), 0);
        // The second walk's blocks, left by the writer, go here.
        tv_host_end_conversion(&conv);
    }
    DisposeHandle(container);
}

// Picture shapes name their image file through a handle whose data begin
// with the file's reference; PNG and JPEG files are drawn, and the
// container can be rendered as JPEG.
// The web-page writer names its text callbacks and hands its list of
// temporary picture files: the picture files of the shapes drawn join the
// list once each, in records it owns (reference, then the 32-bit number);
// the page-image writer's request, without callbacks, gets nothing listed.
TEST_F(HostTest, RenderListsPictureFilesForTheWebPageWriter) {
    const testkit::TempDir folder("tvhost-listed");
    const std::string png = (folder / "listed.png").string();
    ASSERT_TRUE(write_solid_png(png, 2, 2, 0));
    FSRef file;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(png.c_str()), &file, nullptr), noErr);
    Handle info = NewHandleClear(sizeof file + 4);
    std::memcpy(*info, &file, sizeof file);
    (*info)[sizeof file] = 3;
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    nuvik::afs_pci_shape_header pic{};
    pic.kind = nuvik::pci_kind::kPicture;
    pic.bottom = 20;
    pic.right = 20;
    // The same file twice: listed once.
    for (int i = 0; i < 2; ++i)
        nuvik::pci_append_shape(data, pic, {{nuvik::pci_tag::kPictureFile, 1, le_bytes(&info, sizeof info)}});
    Handle container = nullptr;
    PtrToHand(data.data(), &container, static_cast<long>(data.size()));

    for (bool web : {false, true}) {
        // A list that already holds one record of another file.
        Handle other = NewHandleClear(sizeof(FSRef) + 4);
        Ptr list = NewPtrClear(8);
        std::memcpy(list, &other, sizeof other);
        nuvik::afs_pict_container_ref ref{};
        ref.picture = container;
        nuvik::pci_render_request req{};
        req.ref = &ref;
        req.file_type = tvmac_fcc("PNGf");
        req.resolution = 72;
        req.word32 = web ? 1 : 0;
        req.temp_files = list;
        req.temp_file_count = 1;
        ASSERT_EQ(cb(85, &req, nullptr), 0) << web;
        unlink(path_of(*ref.result).c_str());
        DisposeHandle(ref.result);
        ASSERT_EQ(req.temp_file_count, web ? 2 : 1);
        Ptr back = static_cast<Ptr>(req.temp_files);
        ASSERT_TRUE(IsPointerValid(back));
        Handle first = nullptr;
        std::memcpy(&first, back, sizeof first);
        EXPECT_EQ(first, other);
        if (web) {
            Handle added = nullptr;
            std::memcpy(&added, back + 8, sizeof added);
            ASSERT_TRUE(IsHandleValid(added));
            EXPECT_NE(added, info);
            EXPECT_EQ(FSCompareFSRefs(reinterpret_cast<FSRef*>(*added), &file), noErr);
            EXPECT_EQ((*added)[sizeof file], 3);
            DisposeHandle(added);
        }
        DisposeHandle(other);
        DisposePtr(back);
    }
    DisposeHandle(container);
    DisposeHandle(info);
    unlink(png.c_str());
}

// Renders a container of one 50-point picture shape whose file record is
// the FSRef of `path` to a file of `type` at 72 dpi; answers the file's path
// ("" with a test failure when the render fails).
std::string render_picture_file(const std::string& path, const char (&type)[5]) {
    FSRef file;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &file, nullptr), noErr);
    Handle info = nullptr;
    EXPECT_EQ(PtrToHand(&file, &info, sizeof file), noErr);
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    nuvik::afs_pci_shape_header pic{};
    pic.kind = nuvik::pci_kind::kPicture;
    pic.bottom = 50;
    pic.right = 50;
    nuvik::pci_append_shape(data, pic, {{nuvik::pci_tag::kPictureFile, 1, le_bytes(&info, sizeof info)}});
    Handle container = nullptr;
    PtrToHand(data.data(), &container, static_cast<long>(data.size()));
    nuvik::afs_pict_container_ref ref{};
    ref.picture = container;
    nuvik::pci_render_request req{};
    req.ref = &ref;
    req.file_type = tvmac_fcc(type);
    req.resolution = 72;
    const long err = cb(85, &req, nullptr);
    EXPECT_EQ(err, 0);
    std::string out;
    if (err == 0) {
        out = path_of(*ref.result);
        DisposeHandle(ref.result);
    }
    DisposeHandle(container);
    DisposeHandle(info);
    return out;
}

TEST_F(HostTest, RenderPictureShapesAndJpegOutput) {
    const testkit::TempDir folder("tvhost-blue");
    const std::string png = (folder / "blue.png").string();
    ASSERT_TRUE(write_solid_png(png, 4, 4, 0x0000FF));

    std::string input = png;
    std::vector<std::string> made;
    for (int round = 0; round < 2; ++round) {
        const std::string out = render_picture_file(input, "JPEG");
        ASSERT_FALSE(out.empty());
        std::ifstream in(out, std::ios::binary);
        unsigned char magic[2] = {0, 0};
        in.read(reinterpret_cast<char*>(magic), 2);
        EXPECT_EQ(magic[0], 0xFF);
        EXPECT_EQ(magic[1], 0xD8);
        if (round == 1) {
            // The JPEG drawn from the first round, rendered again as PNG
            // through a picture shape, is still blue.
            const std::string png2 = render_picture_file(out, "PNGf");
            ASSERT_FALSE(png2.empty());
            const Picture pic = read_png(png2);
            ASSERT_GT(pic.width, 25);
            ASSERT_GT(pic.height, 25);
            const uint32_t px = pic.at(25, 25);
            EXPECT_LT((px >> 16) & 0xFF, 0x20u);
            EXPECT_GT(px & 0xFF, 0xE0u);
            unlink(png2.c_str());
        }
        input = out;
        made.push_back(out);
    }
    for (const std::string& m : made) unlink(m.c_str());
    unlink(png.c_str());
}

// --- progress and colours ------------------------------------------------

long count_calls(unsigned long, unsigned long, void* ref) {
    ++*static_cast<int*>(ref);
    return 0;
}
long refuse(unsigned long, unsigned long, void*) { return 1; }

TEST_F(HostTest, PageWrittenNoticeAndCancel) {
    int64_t seven = 7;
    unsigned char zeros[28] = {0};
    EXPECT_EQ(cb(78, &seven, zeros), 0);  // outside a conversion

    int calls = 0;
    tv_conversion conv;
    conv.progress = count_calls;
    conv.progress_ref = &calls;
    {
        tv_conversion_scope scope(&conv);
        EXPECT_EQ(cb(78, &seven, zeros), 0);
        EXPECT_EQ(cb(78, &seven, zeros), 0);
        conv.cancel = true;
        EXPECT_EQ(cb(78, &seven, zeros), engine_err::kCancelled);
    }
    EXPECT_EQ(calls, 2);
    tv_conversion stop;
    stop.progress = refuse;
    tv_conversion_scope scope(&stop);
    EXPECT_EQ(cb(78, &seven, zeros), engine_err::kCancelled);
}

// The Word binary writer's reading of the answer: columns of 13 shades, one
// per Word colour, 0 for black; in the black and white columns shades 2 to
// 6 are light grey (16), the rest dark grey (15).
int word_colour_of(int64_t n) {
    if (n == 0) return 1;
    int w = 1;
    while (n > 13) {
        n -= 13;
        ++w;
    }
    if (w > 14) return -1;
    if (w == 1 || w == 8) return (n >= 2 && n <= 6) ? 16 : 15;
    return w;
}

TEST_F(HostTest, ColourToPaletteIndexAsTheWordWriterDecodesIt) {
    struct {
        int64_t rgb;
        int word;
    } cases[] = {
        {0x000000, 1},
        {0xFF0000, 6},
        {0x0000FF, 2},
        {0x00FF00, 4},
        {0x00FFFF, 3},
        {0xFF00FF, 5},
        {0xFFFF00, 7},
        {0x000080, 9},
        {0x008080, 10},
        {0x008000, 11},
        {0x800080, 12},
        {0x800000, 13},
        {0x808000, 14},
        {0x808080, 15},
        {0xC0C0C0, 16},
        {0xEE1111, 6},
        {0x101010, 1},
        // White cannot be said in this scheme; light grey is the nearest.
        {0xFFFFFF, 16},
    };
    for (auto& c : cases) {
        int64_t v = c.rgb;
        EXPECT_EQ(cb(21, &v, nullptr), 0);
        EXPECT_EQ(word_colour_of(v), c.word) << std::hex << c.rgb << " answered " << std::dec << v;
    }
    EXPECT_EQ(cb(21, nullptr, nullptr), engine_err::kParam);
}

}  // namespace
