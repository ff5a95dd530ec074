// The delivered cofif document: read through the engine's selectors 2 and
// 6 and checked through the builder's dump of the frame's accessors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "engine/page_source.h"
#include "engine/records.h"
#include "frame/document.h"
#include "frame/page_pixels.h"
#include "frame/table_records.h"
#include "frame/text_records.h"
#include "mac/mac.h"
#include "mac/utf8.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// The corpus names are relative to the "samples" folder; a file from another corpus folder builds
// its path from testkit::corpus directly.
fs::path sample(const char* name) { return testkit::corpus("samples") / name; }

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The needles used here end in a space or carry enough context that a longer
// number, such as type 60 for type 6, doesn't match.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Owns what one read delivers: the document and the skipped-pages pointer go when it leaves scope,
// also when an ASSERT ends the test early. The picture handle is not released here, so a test that
// asks for pictures disposes of it and of each record's data itself.
struct read_result {
    // A start value other than 0 matters because a failed ASSERT inside read() leaves only that
    // helper; the caller's check for 0 then still fails.
    long code = -1;
    char** document = nullptr;
    conversion_options options{};
    ~read_result() {
        cofif_dispose_document(document);
        if (options.slots[conversion_slot::kSkippedPages])
            DisposePtr(static_cast<Ptr>(options.slots[conversion_slot::kSkippedPages]));
    }
};

// Results go into out because gtest's ASSERT macros need a function that returns void.
void read(const fs::path& file, read_result& out, const char16_t* password = nullptr) {
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
    nuvik_iorec_block rec{};
    rec.file_ref = &ref;
    rec.options = &out.options;
    out.options.kind = conversion_kind::kWordProcessing | conversion_kind::kDefaultReading;
    // The slot only borrows the caller's string for the length of the read, and it is cleared
    // again below so that the kept options hold no pointer to it.
    if (password) out.options.slots[conversion_slot::kPassword] = const_cast<char16_t*>(password);
    out.code = reader_read(&rec, nullptr);
    out.options.slots[conversion_slot::kPassword] = nullptr;
    // rec ends with this function, so the document moves to out, whose destructor disposes of it.
    out.document = static_cast<char**>(rec.document);
}

TEST(CofifTest, PagesParagraphsAndPageCount) {
    read_result r;
    read(sample("004-pdflatex-4-pages_pdflatex-4-pages.pdf"), r);
    ASSERT_EQ(r.code, 0);
    ASSERT_NE(r.document, nullptr);
    std::string dump = cofif_dump_document(r.document);
    EXPECT_NE(dump.find("document: pages 4"), std::string::npos) << dump.substr(0, 300);
    // The escaped quote is part of the needle, so the sentence must stand at the start of a quoted
    // text in the dump.
    EXPECT_NE(dump.find("\"Hello, here is some text without a meaning."), std::string::npos);
    // One page-break placeholder per page, all in the main text.
    EXPECT_EQ(count(dump, ": type 6 area 2 "), 4u);
    EXPECT_NE(dump.find("just 4"), std::string::npos);  // justified body text
}

TEST(CofifTest, TablePictureAndDrawingObjects) {
    read_result r;
    read(testkit::corpus("tables") / "eu-002.pdf", r);
    ASSERT_EQ(r.code, 0);
    std::string dump = cofif_dump_document(r.document);
    EXPECT_NE(dump.find(": type 4 area 2 "), std::string::npos);    // the table placeholder
    EXPECT_GE(count(dump, "type 7 "), 4u) << dump.substr(0, 3000);  // cell areas

    // A second read_result, because each one releases exactly one document; reading into r again
    // would lose the first.
    read_result p;
    read(sample("003-pdflatex-image_pdflatex-image.pdf"), p);
    ASSERT_EQ(p.code, 0);
    dump = cofif_dump_document(p.document);
    EXPECT_NE(dump.find(": type 29 area 2 "), std::string::npos) << dump.substr(0, 3000);
}

TEST(CofifTest, PasswordFromTheOptions) {
    read_result none;
    read(sample("005-libreoffice-writer-password_libreoffice-writer-password.pdf"), none);
    // Without a password the read must report its own error code and leave the document null, not
    // hand over a partial one.
    EXPECT_EQ(none.code, reader_err::kPasswordMissing);
    EXPECT_EQ(none.document, nullptr);
    read_result good;
    read(sample("005-libreoffice-writer-password_libreoffice-writer-password.pdf"), good, u"openpassword");
    EXPECT_EQ(good.code, 0);
    EXPECT_NE(good.document, nullptr);
}

TEST(CofifTest, ProgressAndCancel) {
    struct counter {
        int calls = 0;
        // With 0 the callback lets the read finish; with 3 it asks to stop from the third counted
        // call on.
        int stop_at = 0;
    };
    // The lambda captures nothing so that it can become a plain function pointer; its state
    // arrives through ref, which is the progress_ref set below.
    auto cb = [](unsigned long stage, unsigned long, void* ref) -> long {
        // The polls inside a page come from the read's watcher thread, as
        // often as time passes; only the start and the pages are counted.
        if (stage == nuvik_stage::kPoll) return 0;
        auto* c = static_cast<counter*>(ref);
        c->calls++;
        // With stop_at 3, calls 1 and 2 return 0 and call 3 returns 17952, which makes the read
        // end with kCancelled. The >= keeps the same answer if another call still arrives.
        return c->stop_at && c->calls >= c->stop_at ? 17952 : 0;
    };
    for (int stop : {0, 3}) {
        FSRef ref;
        fs::path file = sample("004-pdflatex-4-pages_pdflatex-4-pages.pdf");
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
        conversion_options opt{};
        counter c;
        c.stop_at = stop;
        nuvik_iorec_block rec{};
        rec.file_ref = &ref;
        rec.options = &opt;
        // The unary plus turns the lambda into a function pointer, which can be cast to void*; the
        // closure object itself can't.
        rec.progress = reinterpret_cast<void*>(+cb);
        rec.progress_ref = &c;
        long code = reader_read(&rec, nullptr);
        if (stop) {
            EXPECT_EQ(code, reader_err::kCancelled);
            // A cancelled read hands over no document, so only the other branch has one to dispose
            // of.
            EXPECT_EQ(rec.document, nullptr);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(c.calls, 5);  // the start and one call per page
            cofif_dispose_document(static_cast<char**>(rec.document));
        }
    }
}

// Runs the information selector, which answers with the page count when the file opens and with
// 65545 when the password is missing or wrong. The details come back in the equirey_info record
// that the caller allocated.
TEST(CofifTest, DocumentInformationSelector) {
    struct {
        const char* file;
        const char16_t* password;
        long answer;
    } cases[] = {
        {"024-annotations_annotated_pdf.pdf", nullptr, 1},
        {"004-pdflatex-4-pages_pdflatex-4-pages.pdf", nullptr, 4},
        {"005-libreoffice-writer-password_libreoffice-writer-password.pdf", nullptr, 65545},
        {"005-libreoffice-writer-password_libreoffice-writer-password.pdf", u"nope", 65545},
        {"005-libreoffice-writer-password_libreoffice-writer-password.pdf", u"openpassword", 1},
        {"015-arabic_habibi-rotated.pdf", nullptr, 4},
    };
    for (const auto& c : cases) {
        FSRef ref;
        fs::path file = sample(c.file);
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
        // The record starts zeroed, so pointers that the call leaves unset read as null in the
        // checks and the cleanup below.
        Handle h = NewHandleClear(sizeof(equirey_info));
        ASSERT_NE(h, nullptr);
        auto* info = reinterpret_cast<equirey_info*>(*h);
        // A writable copy whose buffer info->password points into, so it must live until the call
        // has returned.
        std::u16string pw = c.password ? c.password : u"";
        // No password is passed as a null pointer, not as a pointer to an empty string.
        info->password = c.password ? reinterpret_cast<uint16_t*>(pw.data()) : nullptr;
        nuvik_iorec_block rec{};
        rec.file_ref = &ref;
        // For this selector the options field carries the handle itself, not the record it points
        // to and not a conversion_options.
        rec.options = reinterpret_cast<conversion_options*>(h);
        EXPECT_EQ(reader_document_info(&rec, nullptr), c.answer) << c.file;
        // The pointer is fetched from the handle again because a handle's block may move during
        // the call.
        info = reinterpret_cast<equirey_info*>(*h);
        // The record is packed: its pointers are copied out before use.
        const char* title = info->texts[3].text;
        void* font_list = info->font_list;
        void* page_list = info->page_list;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (std::string(c.file).rfind("024", 0) == 0) {
            ASSERT_NE(title, nullptr);
            EXPECT_STREQ(title, "Annotated PDF");
            EXPECT_NEAR(info->pdf_version, 1.6, 0.01);
            ASSERT_NE(font_list, nullptr);
            unsigned char* font = reinterpret_cast<unsigned char*>(*static_cast<Handle>(font_list));
            // The name is stored with its length in front: byte 8 holds the length and the
            // characters start at byte 9. "Helvetica" therefore has 9 in byte 8 and fills bytes 9
            // to 17.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(font + 9), font[8]), "Helvetica");
            EXPECT_EQ(font[0], 1);  // not embedded
        }
        if (std::string(c.file).rfind("015", 0) == 0) {
            // Pages 1 and 3 are turned a quarter: two of four, so most are
            // upright and those two are listed.
            EXPECT_EQ(info->orientation, 0);
            ASSERT_NE(page_list, nullptr);
            Handle pages = static_cast<Handle>(page_list);
            // Two page numbers of four bytes each. The size is asserted before the copy so that
            // memcpy can't read past the block.
            ASSERT_EQ(GetHandleSize(pages), 8);
            uint32_t list[2];
            std::memcpy(list, *pages, 8);
            EXPECT_EQ(list[0], 1u);
            EXPECT_EQ(list[1], 3u);
            DisposeHandle(pages);
        }
        // Texts are pointer blocks and runs are handles, so each needs its own dispose call. Both
        // are read through info, which points into h, so h is released last.
        for (int i = 0; i < 7; i++) {
            char* text = info->texts[i].text;
            void* runs = info->texts[i].runs;
            if (text) DisposePtr(text);
            if (runs) DisposeHandle(static_cast<Handle>(runs));
        }
        if (font_list) DisposeHandle(static_cast<Handle>(font_list));
        DisposeHandle(h);
    }
}

// The page-image writer's input: picture objects in options slot 0.
TEST(CofifTest, PictureObjectsForTheImageKinds) {
    // An objects count of 0 means the slot must stay null. The files flag tells what each record's
    // handle holds: an FSRef to a picture on disk, or a tv_page_request for drawing the page
    // later.
    struct {
        uint32_t kind;
        const char* file;
        size_t objects;
        bool files;
    } cases[] = {
        {conversion_kind::kPageImages, "004-pdflatex-4-pages_pdflatex-4-pages.pdf", 4, false},
        {conversion_kind::kOnlyImages, "003-pdflatex-image_pdflatex-image.pdf", 1, true},
        {conversion_kind::kOnlyImages, "004-pdflatex-4-pages_pdflatex-4-pages.pdf", 0, false},
    };
    for (const auto& c : cases) {
        read_result r;
        FSRef ref;
        fs::path file = sample(c.file);
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
        nuvik_iorec_block rec{};
        rec.file_ref = &ref;
        rec.options = &r.options;
        r.options.kind = c.kind;
        // At 72 dots per inch one pixel equals one point, so the page size in points can be
        // compared with the pixel size below.
        r.options.resolution = 72;
        ASSERT_EQ(reader_read(&rec, nullptr), 0) << c.file;
        r.document = static_cast<char**>(rec.document);
        Handle objects = static_cast<Handle>(r.options.slots[conversion_slot::kPictures]);
        // Without pictures the slot is null, not an empty handle; r's destructor still releases
        // the document on continue.
        if (!c.objects) {
            EXPECT_EQ(objects, nullptr);
            continue;
        }
        ASSERT_NE(objects, nullptr);
        ASSERT_EQ(size_t(GetHandleSize(objects)), c.objects * c_object::kRecordSize);
        for (size_t i = 0; i < c.objects; i++) {
            // *objects is a char pointer, so the step is counted in bytes: record i begins at i
            // times kRecordSize.
            auto* o = reinterpret_cast<c_object*>(*objects + i * c_object::kRecordSize);
            EXPECT_EQ(o->get_object_type(), c_object::kInlinePicture);
            Handle data = reinterpret_cast<Handle>(o->get_object_hndl());
            ASSERT_NE(data, nullptr);
            if (c.files) {
                EXPECT_EQ(o->get_FSSpec_flag(), 1);
                FSRef pic;
                std::memcpy(&pic, *data, sizeof pic);
                UInt8 path[1024];
                ASSERT_EQ(FSRefMakePath(&pic, path, sizeof path), noErr);
                EXPECT_TRUE(fs::exists(reinterpret_cast<char*>(path)));
                fs::path folder = fs::path(reinterpret_cast<char*>(path)).parent_path();
                // The picture goes before its folder because fs::remove deletes only an empty
                // directory. This overload throws on failure, so any other file left in the folder
                // would fail the test.
                fs::remove(reinterpret_cast<char*>(path));
                fs::remove(folder);
            } else {
                // A request for the page, drawn only when the writer asks.
                EXPECT_EQ(o->get_text_buffer_location(), i + 1);
                ASSERT_EQ(size_t(GetHandleSize(data)), sizeof(tv_page_request));
                tv_page_request req;
                std::memcpy(&req, *data, sizeof req);
                EXPECT_EQ(req.magic, kPageRequestMagic);
                EXPECT_EQ(req.page, i + 1);
                EXPECT_EQ(req.dpi, 72u);
                Handle pixels = nullptr;
                // The read has already returned; drawing still works because the document and its
                // page source are alive.
                ASSERT_EQ(tv_host_callback(host_sel::kDrawPage, data, &pixels), 0);
                ASSERT_NE(pixels, nullptr);
                tv_page_pixels head;
                std::memcpy(&head, *pixels, sizeof head);
                // An A4 page (595.3 by 841.9 points) at 72 dots per inch, on white.
                EXPECT_EQ(head.magic, kPagePixelsMagic);
                // Both sizes are rounded up, 595.3 to 596 and 841.9 to 842. A row takes 596 * 3 =
                // 1788 bytes without padding, so 1788 * 842 = 1505496 bytes of pixels follow the
                // header.
                EXPECT_EQ(head.width, 596u);
                EXPECT_EQ(head.height, 842u);
                EXPECT_EQ(head.stride, 596u * 3);
                EXPECT_EQ(size_t(GetHandleSize(pixels)), sizeof head + size_t(head.stride) * head.height);
                // The cast is needed because a plain char may be signed, and 0xFF would then
                // compare as -1.
                EXPECT_EQ(uint8_t((*pixels)[sizeof head]), 0xFF);
                DisposeHandle(pixels);
                // Only after the last object, since releasing the sources earlier would make the
                // remaining pages fail to draw.
                if (i + 1 == c.objects) {
                    // Once the read document goes, its pages can no longer be drawn.
                    tv_host_release_page_sources(r.document);
                    // pixels still holds the handle disposed of above, so the null check after
                    // this call shows that a failing call resets its output.
                    EXPECT_EQ(tv_host_callback(host_sel::kDrawPage, data, &pixels), tv_err::kParam);
                    EXPECT_EQ(pixels, nullptr);
                }
            }
            // The data handles are separate blocks: each goes with its own record, and the array
            // that refers to them goes after the loop.
            DisposeHandle(data);
        }
        DisposeHandle(objects);
        r.options.slots[conversion_slot::kPictures] = nullptr;
    }
}

TEST(CofifTest, PageRequestsOutsideTheReadFail) {
    // A damaged request, an unknown document and a page outside the range.
    for (tv_page_request req :
         {tv_page_request{0, 1, 1, 72, 0}, tv_page_request{kPageRequestMagic, 1, ~0ull, 72, 0}}) {
        // The first request has a magic of 0. The second has the right magic, so it has to be
        // refused for its other fields.
        Handle h = NewHandleClear(sizeof req);
        std::memcpy(*h, &req, sizeof req);
        Handle pixels = nullptr;
        EXPECT_EQ(tv_host_callback(host_sel::kDrawPage, h, &pixels), tv_err::kParam);
        EXPECT_EQ(pixels, nullptr);
        DisposeHandle(h);
    }
    read_result r;
    FSRef ref;
    fs::path file = sample("004-pdflatex-4-pages_pdflatex-4-pages.pdf");
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
    nuvik_iorec_block rec{};
    rec.file_ref = &ref;
    rec.options = &r.options;
    r.options.kind = conversion_kind::kPageImages | 0x80;
    // The file has four pages, but with both limits at 2 a single picture object comes back, as
    // the size check below confirms.
    r.options.first_page = r.options.last_page = 2;
    ASSERT_EQ(reader_read(&rec, nullptr), 0);
    r.document = static_cast<char**>(rec.document);
    Handle objects = static_cast<Handle>(r.options.slots[conversion_slot::kPictures]);
    ASSERT_EQ(size_t(GetHandleSize(objects)), c_object::kRecordSize);
    Handle data = reinterpret_cast<Handle>(reinterpret_cast<c_object*>(*objects)->get_object_hndl());
    // The otherwise valid request is changed in place. Page 3 exists in the file but lies outside
    // the 2 to 2 range of this read, so drawing it must fail.
    reinterpret_cast<tv_page_request*>(*data)->page = 3;
    Handle pixels = nullptr;
    EXPECT_EQ(tv_host_callback(host_sel::kDrawPage, data, &pixels), tv_err::kParam);
    EXPECT_EQ(pixels, nullptr);
    // The sources are found by the document, so they are released while r still holds it; r's
    // destructor disposes of it afterwards.
    tv_host_release_page_sources(r.document);
    DisposeHandle(data);
    DisposeHandle(objects);
    r.options.slots[conversion_slot::kPictures] = nullptr;
}

TEST(CofifTest, NotAPdf) {
    fs::path file = testkit::corpus("tables") / "eu-009b.pdf";  // empty
    read_result r;
    read(file, r);
    // An empty file is answered with the code for a file that isn't this reader's, and no document
    // is made.
    EXPECT_EQ(r.code, reader_err::kNotThisReader);
    EXPECT_EQ(r.document, nullptr);
}

}  // namespace

namespace {

// The text a writer finds in the delivered document: every text area's
// bytes (Mac Roman here) with its Unicode replacements put back.
std::string delivered_text(char** document) {
    std::string out;
    auto* root = reinterpret_cast<c_cofifdata*>(*document);
    // The document's areas, then every table's cell areas.
    std::vector<c_area*> all;
    auto add_areas = [&](c_area** areas) {
        if (!areas || !*areas) return;
        // No count is stored beside the records; it follows from the handle's size divided by the
        // record size.
        size_t n = size_t(GetHandleSize(reinterpret_cast<Handle>(areas))) / c_area::kRecordSize;
        for (size_t i = 0; i < n; i++)
            all.push_back(
                reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) + i * c_area::kRecordSize));
    };
    c_area** areas = nullptr;
    root->get_area(&areas);
    add_areas(areas);
    c_table** tables = nullptr;
    root->get_table(&tables);
    if (tables && *tables) {
        size_t n = size_t(GetHandleSize(reinterpret_cast<Handle>(tables))) / c_table::kRecordSize;
        for (size_t i = 0; i < n; i++) {
            auto* t = reinterpret_cast<c_table*>(reinterpret_cast<char*>(*tables) + i * c_table::kRecordSize);
            c_area** cells = nullptr;
            t->get_cellareainfo(&cells);
            add_areas(cells);
        }
    }
    TECObjectRef conv = nullptr;
    // conv stays null if no converter can be made; bytes from 0x80 up are then left out and the
    // rest still decodes.
    TECCreateConverter(&conv, kTextEncodingMacRoman,
                       CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format));
    for (c_area* area : all) {
        // Annotation areas are left out of the text that is compared.
        if (area->get_area_type() == c_area::kAnnotations) continue;
        char** text = nullptr;
        area->get_text(&text);
        cofif_unicode_data** uni = nullptr;
        area->get_unicodedata_handle(&uni);
        if (!text || !*text) continue;
        // Maps a byte offset in the area's text to the Unicode unit that replaces the bytes there.
        std::map<int64_t, uint16_t> units;
        if (uni && *uni) {
            size_t k = size_t(GetHandleSize(reinterpret_cast<Handle>(uni))) / cofif_unicode_data::kRecordSize;
            // The index steps by the size of the type while k comes from kRecordSize, so the two
            // must be equal. A later entry for the same offset replaces an earlier one.
            for (size_t j = 0; j < k; j++) units[(*uni)[j].get_index()] = (*uni)[j].get_unit();
        }
        size_t len = size_t(GetHandleSize(reinterpret_cast<Handle>(text)));
        for (size_t b = 0; b < len; b++) {
            auto u = units.find(int64_t(b));
            if (u != units.end()) {
                tv::append_utf8(out, u->second);
                // Together with the loop's own step this skips both bytes: a unit at offset 5
                // covers 5 and 6, and reading goes on at 7.
                b++;  // the two bytes stand for the unit
                continue;
            }
            unsigned char c = static_cast<unsigned char>((*text)[b]);
            // Carriage returns become line ends and other control bytes become spaces, so the
            // words on either side stay apart.
            if (c == '\r')
                out.push_back('\n');
            else if (c < 0x20)
                out.push_back(' ');
            else if (c < 0x80)
                out.push_back(char(c));
            else if (conv) {
                // One Mac Roman byte can grow in UTF-8: 0x8E, an e with acute accent, becomes C3
                // A9. Eight bytes leave ample room for one character.
                UInt8 buf[8];
                ByteCount used = 0, made = 0;
                if (TECConvertText(conv, &c, 1, &used, buf, sizeof buf, &made) == noErr)
                    out.append(reinterpret_cast<char*>(buf), made);
            }
        }
        // Keeps the last word of one area from running into the first word of the next.
        out.push_back('\n');
    }
    TECDisposeConverter(conv);
    return out;
}

// What reaches the writers keeps the words pdftotext finds, over the whole
// corpus.
TEST(CofifTest, DeliveredTextKeepsPdftotextWords) {
    const fs::path corpus = testkit::corpus();
    // Totals over all files, so that the final figure weighs each file by its number of words.
    double ref_words = 0, found = 0;
    for (const char* sub : {"samples", "tables"})
        for (const auto& e : fs::directory_iterator(corpus / sub)) {
            // Empty files are passed over because they can't be read as a PDF; NotAPdf covers that
            // case.
            if (e.path().extension() != ".pdf" || fs::file_size(e.path()) == 0) continue;
            bool locked = e.path().filename().string().rfind("005-", 0) == 0;
            // Declared inside the loop so that each document is released before the next file is
            // read.
            read_result r;
            read(e.path(), r, locked ? u"openpassword" : nullptr);
            ASSERT_EQ(r.code, 0) << e.path();
            const testkit::WordRecall measured =
                testkit::word_recall(e.path(), delivered_text(r.document), locked ? "openpassword" : "");
            // A file whose recall could not be measured stops the test here and never enters the
            // totals as a zero.
            ASSERT_TRUE(measured.measured) << measured.report;
            const double recall = measured.recall, words = measured.words;
            if (std::getenv("TV_RECALL_VERBOSE") && recall < 0.97)
                std::printf("%s: %.3f of %.0f\n", e.path().filename().c_str(), recall, words);
            ref_words += words;
            // Recall times words gives the words found. A file of 100 words at 0.90 and one of 900
            // at 1.00 give 990 of 1000, or 0.99, where a plain mean of the two would be 0.95.
            found += words * recall;
        }
    // Without any reference words the recall counts as 1, which avoids dividing by zero.
    double recall = ref_words > 0 ? found / ref_words : 1;
    std::printf("delivered word recall against pdftotext: %.4f over %.0f words\n", recall, ref_words);
    EXPECT_GE(recall, 0.97);
}

}  // namespace
