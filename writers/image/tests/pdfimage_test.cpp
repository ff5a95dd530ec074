// The page-image writer called as the engine calls it: the sub-format list,
// the command and mode rules, and write runs over picture objects made here,
// read back by ImageMagick's identify.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "engine/host_callback.h"
#include "engine/page_source.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/page_pixels.h"
#include "frame/table_records.h"
#include "image/encode.h"
#include "mac/errors.h"
#include "mac/mac.h"
#include "pdfimage/pdfimage_filter.h"
#include "testkit/testkit.h"

namespace fs = std::filesystem;

namespace {

// These bits are combined into Options::word. As the tests below use them, kOnlyImages gives names
// such as "Page 3 - 1", kPageImages gives "Page 3", kFromOne starts the numbering at 1 rather than
// at first_page, and kResControl and kCompression go with the resolution and compression fields.
constexpr uint32_t kOnlyImages = 0x10, kPageImages = 0x20, kFromOne = 0x40, kResControl = 0x100000,
                   kNoScaleDown = 0x200000, kCompression = 0x400000;

// An image file of `w` by `h` pixels (a gradient) of the given kind.
std::string picture_bytes(int w, int h, uint32_t kind = tvmac_fcc("PNGf")) {
    // The encoder writes to a path, not to memory, so the picture goes through a file in a folder
    // of its own and its bytes are read back. The test's own folder stays free of it and can be
    // listed exactly.
    testkit::TempDir dir("pdfimage-src");
    std::vector<uint32_t> px(size_t(w) * h);
    // The column sets bits 16 to 23 and the row bits 8 to 15, while the low byte stays at 0x40. In
    // a 40 by 30 picture the pixel at x 20, y 15 gets 20 * 255 / 40 = 127 and 15 * 255 / 30 = 127,
    // so 0x7F7F40.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = uint32_t((x * 255 / w) << 16 | (y * 255 / h) << 8 | 0x40);
    fs::path p = dir / (std::string("pic") + tvimage::extension_of(kind));
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. The
    // fourth argument is the row length in bytes, four to a pixel.
    EXPECT_EQ(tvimage::write_rgb32(px.data(), w, h, w * 4, kind, {}, p.string()), 0);
    return testkit::read_file(p);
}

// Gives a null handle if the allocation fails, and one of size zero for an empty string. The tests
// pass the result to Write and do not dispose of it themselves.
Handle handle_of(const std::string& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// One object record of a run. A null `data` is allowed and stands for an object without a picture,
// which must produce no file.
struct Picture {
    Handle data;  // image bytes, a file's information or a container
    unsigned page;
    int dpi = 72;
    bool container = false;
};

// The fields of the options block that the tests vary; Write puts each at its fixed offset and
// leaves the rest zero. By default there is one file per page, numbered from 1, and the resolution
// and compression fields have no control bit set.
struct Options {
    uint32_t word = kPageImages | kFromOne;
    uint32_t word2 = 0;
    uint32_t first_page = 0;
    uint32_t compression = 0;
    uint32_t resolution = 0;
};

// Builds the parameter record, options block and object list the way the engine would, calls the
// filter once per Write and keeps the warnings for the test. Files and Identify then look at what
// was left in the folder.
class PageImageWriter : public testkit::LeakCheck {
  protected:
    // Runs one write of `pictures` as `type` with the destination in the
    // test's folder; the document handed back is disposed as the engine does.
    long Write(const std::vector<Picture>& pictures, const char* type, const Options& o = {}) {
        // The block is plain bytes with little-endian fields at fixed offsets, so a wrong offset
        // here would not fail to compile. Offset 48 is read back after the call and offset 116
        // carries the object list in.
        unsigned char options[236] = {};
        tv::store_le<uint32_t>(options + 0, o.word);
        tv::store_le<uint32_t>(options + 4, o.word2);
        tv::store_le<uint32_t>(options + 16, o.first_page);
        tv::store_le<uint32_t>(options + 28, o.compression);
        tv::store_le<uint32_t>(options + 32, o.resolution);
        if (!pictures.empty()) {
            // Cleared, so that the fields not set below reach the writer as zero. Records lie
            // kRecordSize bytes apart, which is why each is found by byte offset and not by array
            // index.
            Handle objects = NewHandleClear(Size(c_object::kRecordSize * pictures.size()));
            for (size_t i = 0; i < pictures.size(); ++i) {
                auto* obj = reinterpret_cast<c_object*>(*objects + i * c_object::kRecordSize);
                obj->set_object_type(c_object::kInlinePicture);
                obj->set_object_hndl(pictures[i].data);
                // The page number travels in the text buffer location field; it is what the "Page
                // N" names and the per-page counting are tested against.
                obj->set_text_buffer_location(pictures[i].page);
                // Resolutions are fixed-point with 16 fraction bits: 150 becomes 150 << 16, or
                // 0x960000.
                obj->set_h_resolution(pictures[i].dpi << 16);
                obj->set_v_resolution(pictures[i].dpi << 16);
                obj->set_base(pictures[i].container ? 1 : 0);
            }
            // Stored only when there are pictures. An empty list leaves a null handle here, which
            // is the case NoPictureAnswersItsCode relies on.
            tv::store_ptr<Handle>(options + 116, objects);
        }
        // The destination has to exist before a file reference can be made to it. The tests of
        // successful runs list only page files, so they also check that this marker is gone
        // afterwards.
        fs::path dest = dir_ / "out.marker";
        testkit::write_file(dest, "");
        FSRef ref;
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(dest.c_str()), &ref, nullptr), noErr);
        plugin_param_block param{};
        // Copies exactly four characters in memory order, so a type must have at least four: "jp2
        // " and "EXR " need their trailing space.
        std::memcpy(&param.value4, type, 4);
        param.kind = plugin_cmd::kKindPictures;
        // Mode 2 is the one that converts; CommandsOutsideTheirModeDoNothing shows modes 3 and 4
        // being refused for the same kind of object.
        param.sub_command = 2;
        param.output_ref = &ref;
        param.options = options;
        plug_in_api_interface_io_rec rec{};
        rec.callback = testkit::host::callback;
        rec.command = plugin_cmd::kWrite;
        rec.param_block = &param;
        long r = pdfimage::filter_main(&rec);
        // The options block lives on this stack frame, so the warnings are copied out before it
        // goes.
        warnings_ = tv::read_u32_le(options + 48);
        EXPECT_EQ(tv::load_ptr<Handle>(options + 116), nullptr) << "the objects are released";
        if (param.document) DisposeHandle(static_cast<Handle>(param.document));
        return r;
    }

    // A set, since directory order is not defined. Folders are listed too, which the test with a
    // folder named "Page 3.png" depends on.
    std::set<std::string> Files() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_.path())) out.insert(e.path().filename().string());
        return out;
    }

    // identify's "format width height xres" of a written file.
    std::string Identify(const std::string& name) const {
        // Only the first line is kept because identify prints one per image in a file. Rounding is
        // needed as PNG stores whole dots per metre: 150 dots per inch is kept as 5906 and reads
        // back as about 150.01.
        auto r =
            testkit::run("identify -units PixelsPerInch -format '%m %w %h %[fx:round(resolution.x)]\\n' " +
                         testkit::quote((dir_ / name).string()) + " 2>/dev/null | head -1");
        std::string s = r.output;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    // Shared by all Write calls of one test, so a test that runs the writer repeatedly has to
    // clear the earlier files before it compares the whole list.
    testkit::TempDir dir_{"pdfimage"};
    uint32_t warnings_ = 0;
};

// For calls that need no options or destination. The caller owns `param`, so what one command
// stores in it can be inspected or handed to the next, as when a list is opened and then closed.
long Command(int64_t command, int64_t mode, plugin_param_block* param, int64_t kind = 0) {
    param->sub_command = mode;
    param->kind = kind;
    plug_in_api_interface_io_rec rec{};
    rec.callback = testkit::host::callback;
    rec.command = command;
    rec.param_block = param;
    return pdfimage::filter_main(&rec);
}

TEST_F(PageImageWriter, SubFormatListIsByteForByte) {
    plugin_param_block param{};
    ASSERT_EQ(Command(plugin_cmd::kOpen, 1, &param), 0);
    Handle list = nullptr;
    // The handle sits in a raw slot of a packed record, so it is copied out byte by byte instead
    // of being read through a pointer that may not be aligned.
    std::memcpy(&list, param.unused70, sizeof list);
    ASSERT_NE(list, nullptr);
    // Eight entries of 60 bytes each.
    ASSERT_EQ(GetHandleSize(list), 480);
    const unsigned char* b = reinterpret_cast<unsigned char*>(*list);
    // The third entry starts at 2 * 60 = 120: a length byte, the name from 121, the type at 120 +
    // 32 = 152 and the identifier at 120 + 48 = 168.
    EXPECT_EQ(b[120], 15);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 121), 15), "JPEG 2000 Image");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 152), 4), "jp2 ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 168), 4), "jp20");
    const char* expect[8][3] = {
        {"BMP", "BMPf", "bmp0"},       {"JPEG", "JPEG", "jpg0"}, {"JPEG 2000 Image", "jp2 ", "jp20"},
        {"Photoshop", "8BPS", "psd0"}, {"GIF", "GIFf", "gif0"},  {"PNG", "PNGf", "png0"},
        {"TIFF", "TIFF", "tif0"},      {"EXR", "EXR ", "exr0"}};
    for (int i = 0; i < 8; ++i) {
        const unsigned char* e = b + 60 * i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 1), e[0]), expect[i][0]);
        // The name field is 32 bytes, length byte included, and must be zero after the text. For
        // "BMP" that means bytes 4 to 31, so stale memory would show up here.
        for (int k = 1 + e[0]; k < 32; ++k) EXPECT_EQ(e[k], 0) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 32), 4), expect[i][1]);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 48), 4), expect[i][2]);
        for (int k : {36, 40, 44, 52, 56}) EXPECT_EQ(tv::read_u32_le(e + k), 0u) << i << " at " << k;
    }
    // Closing the list does not release it: the engine owns it.
    ASSERT_EQ(Command(plugin_cmd::kClose, 3, &param), 0);
    // Must come before DisposeHandle, which is the test acting as the engine.
    EXPECT_TRUE(IsHandleValid(list));
    DisposeHandle(list);
}

TEST_F(PageImageWriter, CommandsOutsideTheirModeDoNothing) {
    plugin_param_block param{};
    plugin_param_block before = param;
    EXPECT_EQ(Command(plugin_cmd::kOpen, 2, &param), 0);
    // Command itself sets the mode, so the snapshot needs the same value for the comparison to
    // show only changes made by the filter. The kind is zero on both sides.
    before.sub_command = 2;
    EXPECT_EQ(std::memcmp(&param, &before, sizeof param), 0);
    EXPECT_EQ(Command(plugin_cmd::kClose, 1, &param), 0);
    // The packed record's slot is read through a copy.
    auto document = [&] { return static_cast<Handle>(param.document); };
    // The mode is the converting one but the kind is not pictures, so the call succeeds without
    // creating a document.
    EXPECT_EQ(Command(plugin_cmd::kWrite, 2, &param, plugin_cmd::kKindCofif), 0);
    EXPECT_EQ(document(), nullptr);
    // Mode 4 is refused and leaves no object behind; mode 3 is refused too
    // but hands the object to the engine.
    EXPECT_EQ(Command(plugin_cmd::kWrite, 4, &param, plugin_cmd::kKindPictures), pdfimage::kModeRefused);
    EXPECT_EQ(document(), nullptr);
    EXPECT_EQ(Command(plugin_cmd::kWrite, 3, &param, plugin_cmd::kKindPictures), pdfimage::kModeRefused);
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(GetHandleSize(document()), 248);
    DisposeHandle(document());
}

TEST_F(PageImageWriter, ListAllocationFailuresLeaveNothing) {
    testkit::sweep_failed_allocations(
        [] {
            // A fresh record for every attempt, so the handle read back is from this call alone.
            // It is disposed of only on success; after a failure the test frees nothing, and
            // whatever remains was left by the filter.
            plugin_param_block param{};
            long r = Command(plugin_cmd::kOpen, 1, &param);
            Handle list = nullptr;
            std::memcpy(&list, param.unused70, sizeof list);
            if (r == 0) DisposeHandle(list);
            return r;
        },
        [](long code, long) { EXPECT_TRUE(code == testkit::kAllocationRefused || code == 16384) << code; });
}

TEST_F(PageImageWriter, PageImagesAreNamedByPageAndReadBackAsTheirKind) {
    struct Case {
        const char* type;
        const char* format;  // as identify names it
        const char* ext;
    };
    const Case cases[] = {{"BMPf", "BMP3", ".bmp"}, {"JPEG", "JPEG", ".jpg"}, {"jp2 ", "JP2", ".jp2"},
                          {"8BPS", "PSD", ".psd"},  {"GIFf", "GIF", ".gif"},  {"PNGf", "PNG", ".png"},
                          {"TIFF", "TIFF", ".tif"}, {"EXR ", "EXR", ".exr"},  {"PICT", "PICT", ".pct"},
                          {".SGI", "SGI", ".sgi"},  {"TPIC", "TGA", ".tga"}};
    const std::string png = picture_bytes(40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Not every kind can be encoded everywhere, so one that cannot must be refused with its
        // own code and leave no file, rather than fail the test.
        if (!tvimage::can_write(tvmac_fourcc(c.type))) {
            Options o;
            EXPECT_EQ(Write({{handle_of(png), 1, 150}}, c.type, o), tv_err::kImageKindUnwritable);
            EXPECT_TRUE(Files().empty());
            continue;
        }
        Options o;
        o.word = kPageImages | kFromOne | kResControl;
        o.resolution = 150;
        ASSERT_EQ(
            Write({{handle_of(png), 1, 150}, {handle_of(png), 2, 150}, {handle_of(png), 3, 150}}, c.type, o),
            0);
        std::string e = c.ext;
        EXPECT_EQ(Files(), (std::set<std::string>{"Page 1" + e, "Page 2" + e, "Page 3" + e}));
        std::string id = Identify("Page 2" + e);
        EXPECT_EQ(id.substr(0, id.find(' ')), c.format == std::string("BMP3") ? "BMP3" : c.format) << id;
        // The size is checked but not the resolution, because some of these kinds record none.
        EXPECT_NE(id.find(" 40 30"), std::string::npos) << id;
        // Files returns a copy of the names, so deleting while looping over it does not disturb
        // the loop.
        for (const std::string& f : Files()) fs::remove(dir_ / f);
    }
}

TEST_F(PageImageWriter, NamesFollowTheCountersAndNeverRepeat) {
    const std::string png = picture_bytes(8, 8);
    Options pages;
    pages.word = kPageImages;
    pages.first_page = 5;
    // With numbering from 5, page 1 becomes "Page 5" and page 2 becomes "Page 6". The null picture
    // between them makes no file and leaves no gap.
    ASSERT_EQ(Write({{handle_of(png), 1}, {nullptr, 1}, {handle_of(png), 2}}, "PNGf", pages), 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"Page 5.png", "Page 6.png"}));
    for (const std::string& f : Files()) fs::remove(dir_ / f);

    // Images only: a page seen again goes on counting rather than writing
    // "Page 3 - 1" a second time over the first.
    testkit::TempDir src("pdfimage-files");
    std::vector<Picture> pics;
    // Page 3 comes back after page 4. Its counter must resume at 3, giving "Page 3 - 3";
    // restarting on each change of page would overwrite the first file.
    for (unsigned page : {3u, 3u, 4u, 3u}) {
        fs::path p = src.write("p" + std::to_string(pics.size()) + ".png", png);
        FSRef ref;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr);
        // A file's information is the raw file reference followed by a four-byte little-endian
        // sharing value. The length 4 is passed explicitly because the string would otherwise end
        // at its first zero byte.
        std::string info(reinterpret_cast<const char*>(&ref), sizeof ref);
        info += std::string("\x01\0\0\0", 4);
        pics.push_back({handle_of(info), page});
    }
    Options only;
    only.word = kOnlyImages;
    ASSERT_EQ(Write(pics, "JPEG", only), 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"Page 3 - 1.jpg", "Page 3 - 2.jpg", "Page 4 - 1.jpg",
                                              "Page 3 - 3.jpg"}));
    EXPECT_TRUE(fs::is_empty(src.path()))
        << "source files of sharing value 1 are deleted after their conversion";
}

TEST_F(PageImageWriter, ASharedSourceFileLastsUntilTheRunEnds) {
    const std::string png = picture_bytes(8, 8);
    testkit::TempDir src("pdfimage-shared");
    fs::path p = src.write("shared.png", png);
    FSRef ref;
    FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr);
    std::string info(reinterpret_cast<const char*>(&ref), sizeof ref);
    info += std::string("\x02\0\0\0", 4);  // used by two pictures
    Options only;
    only.word = kOnlyImages;
    // Both pictures name the same file, so deleting it after the first conversion would leave the
    // second with nothing to read.
    ASSERT_EQ(Write({{handle_of(info), 1}, {handle_of(info), 2}}, "PNGf", only), 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"Page 1 - 1.png", "Page 2 - 1.png"}));
    EXPECT_FALSE(fs::exists(p)) << "deleted once the last picture is written";
}

TEST_F(PageImageWriter, UndecodablePictureIsLeftOutAndNoted) {
    const std::string png = picture_bytes(8, 8);
    ASSERT_EQ(Write({{handle_of(png), 1}, {handle_of("not a picture"), 2}, {handle_of(png), 3}}, "PNGf"), 0);
    // The unreadable picture keeps its page number: the third stays "Page 3" and does not move up
    // to 2.
    EXPECT_EQ(Files(), (std::set<std::string>{"Page 1.png", "Page 3.png"}));
    // Tested as a bit, since the warnings word can hold others beside it.
    EXPECT_TRUE(warnings_ & pdfimage::kWarnPicturesSkipped);
}

// Pages the engine draws on demand: page 2 cannot be drawn, page 5 needs
// more memory than a document may take, page 4 is where the user cancels;
// the others are 30 by 20, red on the left.
class FakePages : public tv_page_source {
  public:
    // The caller supplies the pixel buffer through `pixels`, given width, height and row length in
    // bytes. It may return null, which has to be reported as lack of memory. The resolution is
    // noted first, so it is recorded even for pages that fail.
    long draw(uint32_t page, uint32_t dpi, const pixels_fn& pixels, const std::function<bool()>&) override {
        asked_dpi = dpi;
        if (page == 2) return tv_err::kUndecodable;
        if (page == 4) return tv_err::kCancelled;
        if (page == 5) return tv_err::kMemoryLimit;
        unsigned char* rows = pixels(30, 20, 30 * 3);
        if (!rows) return tv_err::kNoMemory;
        // Rows are packed without padding at 90 bytes each, so one index covers the page and i %
        // 30 is the column. Columns 0 to 14 get FF 00 00 and 15 to 29 get 00 00 FF.
        for (int i = 0; i < 30 * 20; ++i) {
            bool left = i % 30 < 15;
            rows[3 * i] = left ? 0xFF : 0;
            rows[3 * i + 1] = 0;
            rows[3 * i + 2] = left ? 0 : 0xFF;
        }
        return 0;
    }
    uint32_t asked_dpi = 0;
};

TEST_F(PageImageWriter, DrawnPagesAreEncodedStraightIntoTheirKind) {
    auto owned = std::make_unique<FakePages>();
    // Ownership moves to the host on the next line; this plain pointer only lets the test read
    // asked_dpi and is valid until the sources are released.
    FakePages* pages = owned.get();
    // `this` is the owner key; the same value must be given to tv_host_release_page_sources at the
    // end.
    const uint64_t source = tv_host_adopt_page_source(this, std::move(owned));
    auto request = [&](uint32_t page) {
        // The handle holds a request record instead of image bytes. Its magic number marks it as
        // such, and the source number leads back to the adopted FakePages.
        Handle h = NewHandleClear(sizeof(tv_page_request));
        tv_page_request req{kPageRequestMagic, page, source, 150, 0};
        std::memcpy(*h, &req, sizeof req);
        return Picture{h, page, 150};
    };
    Options o;
    o.word |= kResControl;
    o.resolution = 150;
    struct {
        const char* kind;
        uint32_t type;
    } kinds[] = {{"JPEG", tvmac_fcc("JPEG")}, {"PNGf", tvmac_fcc("PNGf")}, {"TIFF", tvmac_fcc("TIFF")}};
    for (const auto& [kind, type] : kinds) {
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
        // Two of the four pages fail, yet the run succeeds, since the others were drawn. The
        // failed ones show only as missing files and a warning.
        ASSERT_EQ(Write({request(1), request(2), request(3), request(5)}, kind, o), 0) << kind;
        const std::string ext = tvimage::extension_of(type);
        EXPECT_EQ(Files(), (std::set<std::string>{"Page 1" + ext, "Page 3" + ext})) << kind;
        EXPECT_TRUE(warnings_ & pdfimage::kWarnPicturesSkipped) << kind;
        const std::string format = kind == std::string("PNGf") ? "PNG" : kind;
        EXPECT_EQ(Identify("Page 3" + ext), format + " 30 20 150");
        EXPECT_EQ(pages->asked_dpi, 150u);
    }
    // A run that could draw no page fails with the reason of the last.
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
    // Page 2 fails as undecodable and page 5 for memory; the later code is the one returned.
    EXPECT_EQ(Write({request(2), request(5)}, "PNGf", o), tv_err::kMemoryLimit);
    EXPECT_EQ(Files(), (std::set<std::string>{"out.marker"}));
    // A page that stops the run takes the run's files with it.
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
    // Page 1 is drawn before page 4 cancels, so its file has to be deleted again. Cancelling ends
    // the run, unlike an undecodable page, which is only skipped.
    EXPECT_EQ(Write({request(1), request(4)}, "PNGf", o), tv_err::kCancelled);
    EXPECT_EQ(Files(), (std::set<std::string>{"out.marker"}));
    tv_host_release_page_sources(this);
}

TEST_F(PageImageWriter, FailureDeletesEveryFileOfTheRunAndKeepsTheDestination) {
    const std::string png = picture_bytes(8, 8);
    fs::create_directory(dir_ / "Page 3.png");  // the third file cannot be made
    long r = Write({{handle_of(png), 1}, {handle_of(png), 2}, {handle_of(png), 3}}, "PNGf");
    EXPECT_NE(r, 0);
    // The folder survives because the run did not make it, while the files of pages 1 and 2 are
    // gone.
    EXPECT_EQ(Files(), (std::set<std::string>{"Page 3.png", "out.marker"}));
}

TEST_F(PageImageWriter, NoPictureAnswersItsCode) {
    EXPECT_EQ(Write({}, "PNGf"), pdfimage::kNoPictures);
    // A list whose only record has no picture must answer the same as no list at all.
    EXPECT_EQ(Write({{nullptr, 1}}, "PNGf"), pdfimage::kNoPictures);
    EXPECT_EQ(Files(), (std::set<std::string>{"out.marker"}));
}

TEST_F(PageImageWriter, ImagesOnlyResolutionControlShrinksAndTags) {
    struct Case {
        int dpi;
        uint32_t extra;
        const char* expect;
    };
    // At 300 dots per inch with 150 asked for, 1000 by 800 shrinks by 150 / 300 to 500 by 400. At
    // 120 the picture is already below the limit, so it is neither enlarged nor retagged. With
    // kNoScaleDown both size and 300 stay.
    const Case cases[] = {
        {300, 0, "PNG 500 400 150"}, {120, 0, "PNG 1000 800 120"}, {300, kNoScaleDown, "PNG 1000 800 300"}};
    const std::string png = picture_bytes(1000, 800);
    for (const Case& c : cases) {
        testkit::TempDir src("pdfimage-files");
        fs::path p = src.write("p.png", png);
        FSRef ref;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr);
        std::string info(reinterpret_cast<const char*>(&ref), sizeof ref);
        info += std::string("\x01\0\0\0", 4);
        Options o;
        o.word = kOnlyImages | kResControl | c.extra;
        o.resolution = 150;
        ASSERT_EQ(Write({{handle_of(info), 2, c.dpi}}, "PNGf", o), 0);
        EXPECT_EQ(Identify("Page 2 - 1.png"), c.expect);
        // Each case writes the same name, so the file is removed lest a later case read an earlier
        // result.
        fs::remove(dir_ / "Page 2 - 1.png");
    }
}

TEST_F(PageImageWriter, SixteenBitPictureIsScaledNotCut) {
    testkit::TempDir src("pdfimage-16");
    fs::path p = src / "deep.png";
    ASSERT_TRUE(
        testkit::run("convert -size 64x32 gradient:white-black -depth 16 " + testkit::quote(p.string()))
            .ok());
    ASSERT_EQ(Write({{handle_of(testkit::read_file(p)), 1}}, "PNGf"), 0);
    // The top row stays near white and the bottom near black: the samples
    // were scaled to eight bits, not cut to their low bytes.
    auto row = [&](int y) {
        // Cuts out a single row of the page and prints its mean on a scale of 0 to 255, truncated
        // to a whole number. Rows 0 and 31 are the first and last of the 32.
        return testkit::run("convert " + testkit::quote((dir_ / "Page 1.png").string()) + " -crop 64x1+0+" +
                            std::to_string(y) + " -format '%[fx:int(255*mean)]' info:")
            .output;
    };
    EXPECT_GT(std::stoi(row(0)), 240);
    EXPECT_LT(std::stoi(row(31)), 15);
}

TEST_F(PageImageWriter, CompressionSetsTheQuality) {
    const std::string png = picture_bytes(200, 200);
    Options o;
    o.word = kPageImages | kFromOne | kCompression;
    // Compression runs opposite to quality: 90 is expected to come out as a JPEG quality of 100 -
    // 90 = 10.
    o.compression = 90;
    ASSERT_EQ(Write({{handle_of(png), 1}}, "JPEG", o), 0);
    auto q = testkit::run("identify -format '%Q' " + testkit::quote((dir_ / "Page 1.jpg").string())).output;
    EXPECT_EQ(q, "10");
}

TEST_F(PageImageWriter, ContainerIsRenderedByTheHostAndItsImageFilesGoAtTheEnd) {
    // The inner picture lives outside the destination folder, so Files shows only what the writer
    // made and the file's deletion can be checked separately.
    testkit::TempDir src("pdfimage-pci");
    fs::path pic = src.write("inner.png", picture_bytes(20, 20));
    FSRef pic_ref;
    FSPathMakeRef(reinterpret_cast<const UInt8*>(pic.c_str()), &pic_ref, nullptr);
    Handle info = handle_of(std::string(reinterpret_cast<const char*>(&pic_ref), sizeof pic_ref) +
                            std::string(4, '\0'));

    std::vector<uint8_t> bytes;
    nuvik::pci_begin(bytes);
    nuvik::afs_pci_shape_header frame{};
    frame.kind = nuvik::pci_kind::kRect;
    // The edges are top, left, bottom, right, so this frame is 200 points wide and 100 high. It
    // sets the size of the page image; the picture shape lies inside it.
    frame.SetEdges(0, 0, 100, 200);
    nuvik::pci_append_shape(bytes, frame, {});
    nuvik::afs_pci_shape_header image{};
    image.kind = nuvik::pci_kind::kPictureRotated;
    image.SetEdges(10, 10, 60, 60);
    // Horizontal and vertical resolution in the same 16-bit-fraction form as in the object
    // records.
    int32_t res[2] = {96 << 16, 96 << 16};
    std::vector<uint8_t> res_bytes(reinterpret_cast<uint8_t*>(res), reinterpret_cast<uint8_t*>(res) + 8);
    std::vector<uint8_t> file_bytes(8);
    // The container holds the handle's own value, not the data behind it. `info` must therefore
    // stay alive throughout Write, and the test disposes of it at the end.
    std::memcpy(file_bytes.data(), &info, 8);
    nuvik::pci_append_shape(
        bytes, image,
        {{nuvik::pci_tag::kResolution, 1, res_bytes}, {nuvik::pci_tag::kPictureFile, 1, file_bytes}});
    Options o;
    o.word = kOnlyImages | kResControl;
    o.word2 = 0x200;  // the highest resolution of the images inside
    // Differs from the inner picture's 96 on purpose: 72 would give 200 by 100 pixels, while 96
    // gives 200 * 96 / 72 = 266.7 and 100 * 96 / 72 = 133.3, which come out as 267 and 134, both
    // rounded up.
    o.resolution = 72;
    ASSERT_EQ(Write({{handle_of(std::string(bytes.begin(), bytes.end())), 1, 72, true}}, "PNGf", o), 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"Page 1 - 1.png"}));
    // 200 by 100 points at 96 dots per inch.
    EXPECT_EQ(Identify("Page 1 - 1.png").substr(0, 11), "PNG 267 134");
    EXPECT_FALSE(fs::exists(pic)) << "the container's image files are deleted when the run ends";
    DisposeHandle(info);
}

}  // namespace
