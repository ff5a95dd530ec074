// The plug-in against the real reading engine and corpus documents: the
// filter lists, file recognition, adding files, document information and
// passwords, the typeface library, a whole conversion through the engine
// interface, and the plug-in library loaded by the runtime's host.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fake_runtime.h"
#include "methods.h"
#include "plugin/conversion.h"
#include "plugin/docinfo.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"
#include "plugin/presets.h"
#include "plugin/runtime.h"
#include "plugin/server_client.h"
#include "testkit/testkit.h"

namespace {

using appcore_test::FakeRuntime;

// A four-page document that opens freely, and a one-page document that needs a password.
const char* k_pdf = "samples/004-pdflatex-4-pages_pdflatex-4-pages.pdf";
const char* k_locked = "samples/005-libreoffice-writer-password_libreoffice-writer-password.pdf";

std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Builds a length-prefixed string for one call; as a temporary it lives until that call returns.
// The text must fit in 255 bytes, since the length is a single byte and the copy is not bounded.
struct pname {
    unsigned char b[256] = {0};
    explicit pname(const std::string& s) {
        b[0] = uint8_t(s.size());
        std::memcpy(b + 1, s.data(), s.size());
    }
    operator unsigned char*() { return b; }
};

FSSpec spec_of(const std::filesystem::path& p) {
    FSSpec s{};
    // EXPECT, because a function that returns a value cannot use ASSERT. After a failure the test
    // goes on with whatever the spec holds.
    EXPECT_TRUE(fa_spec_from_path(p.c_str(), &s)) << p;
    return s;
}

// Corpus names are longer than an FSSpec name's 63 bytes: each test
// works on a copy with a short name.
class Engine : public ::testing::Test {
  protected:
    // The order matters: the runtime runs before the application is set up, the token is resolved
    // to the core record, and the filter lists and default preferences are then loaded into that
    // record. The tests rely on all three lists being there.
    void SetUp() override {
        rt_.Start();
        fa_set_background_flag(false);
        ASSERT_EQ(fa_init_app(false), 0);
        token_ = fa_init_core_handle(nullptr, 0);
        core_ = fa_core_from_token(token_);
        ASSERT_NE(core_, nullptr);
        for (short type : {k_filters_document_readers, k_filters_document_writers, k_filters_image_writers})
            ASSERT_EQ(fa_call_read_plugins(core_, pname("Filters"), type), 0);
        ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    }
    // Runs before the members are destroyed, so the fake runtime and the temporary folder still
    // exist while the core shuts down.
    void TearDown() override { fa_quit(core_); }
    std::filesystem::path copy(const char* corpus, const std::string& name) {
        std::filesystem::path to = dir_ / name;
        std::filesystem::copy_file(testkit::corpus(corpus), to);
        return to;
    }
    // Adds a file to the list, to be written by the UTF-8 text writer; its id,
    // -1 when it could not be added.
    int32_t add_for_text(const std::filesystem::path& pdf) {
        int32_t id = -1, dest = -1, pages = 0, lock = 0;
        unsigned char reader[256] = {0}, writer[256] = {0};
        FSSpec src = spec_of(pdf);
        // The entry starts with the writer chosen by the defaults; the loop below then replaces
        // it.
        if (fa_create_unique_id(core_, &src, reader, writer, &id, &dest, &pages, &lock) != 0) return -1;
        auto* writers = fa_filter_list(core_, k_filters_document_writers);
        // The writer is found by name, since its index depends on the list the engine returned.
        // When no name matches, the entry keeps its default writer.
        for (long i = 0; i < fa_filter_count(writers); ++i)
            if (text((*writers)[i].name) == "Unicode UTF-8 Windows")
                fa_change_dest_plugin_index(core_, id, int32_t(i), false);
        return id;
    }
    FakeRuntime rt_;
    int32_t token_ = 0;
    fa_core_handle core_ = nullptr;
    testkit::TempDir dir_{"appcore-engine"};
};

TEST_F(Engine, TheFilterListsComeFromTheEngine) {
    EXPECT_EQ(fa_count_the_number_of_filter_supported(core_, k_filters_document_readers), 2);
    long writers = fa_count_the_number_of_filter_supported(core_, k_filters_document_writers);
    ASSERT_GT(writers, 5);
    int32_t first = -1;
    // `first` receives the index of the first spreadsheet writer, which the name lookup below
    // uses; it is expected past index 0.
    EXPECT_GE(fa_count_of_spread_sheet_type_supported(core_, &first), 1);
    EXPECT_GT(first, 0);
    unsigned char name[256] = {0};
    fa_retrieve_application_name(core_, k_filters_document_writers, first, name);
    // rfind with position 0 tests for a prefix, so any text after the product name is accepted.
    EXPECT_EQ(text(name).rfind("Microsoft Excel", 0), 0u) << text(name);
    // The engine's list references are kept for quit.
    EXPECT_NE((*core_)->list_references[k_filters_document_readers], nullptr);
}

TEST_F(Engine, FilesAreRecognisedByTheEngine) {
    auto* readers = fa_filter_list(core_, k_filters_document_readers);
    void* ref = (*core_)->list_references[k_filters_document_readers];
    // Each case pairs a file with whether a reader should take it and the page count then
    // expected. The same PDF appears under a foreign extension, and a text file appears with a PDF
    // header, so neither name nor header alone can decide.
    struct {
        std::filesystem::path file;
        bool taken;
        int32_t pages;
    } cases[] = {
        {copy(k_pdf, "four.pdf"), true, 4},
        {copy(k_pdf, "renamed.bin"), true, 4},  // no extension match: the engine decides
        {dir_.write("fake.pdf", "%PDF-1.4 this is no PDF"), false, 0},
        {dir_.write("plain.txt", "hello"), false, 0},
    };
    for (auto& c : cases) {
        FSSpec s = spec_of(c.file);
        unsigned char name[256] = {0};
        fa_enquiry_data e{};
        long index = fa_check_if_type_exists(readers, &s, name, ref, 22352, &e, nullptr);
        if (c.taken) {
            EXPECT_NE(index, -1) << c.file;
            // For a file that was taken, `outcome` carries the page count.
            EXPECT_EQ(e.outcome, c.pages) << c.file;
            EXPECT_EQ(text(name), "PDF Document");
        }
        // Done for each case before the refusal is checked, so a refused file's enquiry record is
        // released too.
        DisposeEnquireyHandle(reinterpret_cast<Handle>(e.info));
        if (!c.taken) {
            // Refusal has two forms: no reader takes the file, or one does and reports a negative
            // outcome.
            EXPECT_TRUE(index == -1 || e.outcome < 0) << c.file << " " << e.outcome;
        }
    }
}

TEST_F(Engine, AddingAFileFillsItsEntryFromTheEngineAndTheDefaults) {
    auto pdf = copy(k_pdf, "four.pdf");
    FSSpec s = spec_of(pdf);
    unsigned char reader[256] = {0}, writer[256] = {0};
    // The starting values differ from the expected ones, so an output that was never written shows
    // up; `lock` starts at -1 and must become 0.
    int32_t id = -1, dest = -1, pages = 0, lock = -1;
    ASSERT_EQ(fa_create_unique_id(core_, &s, reader, writer, &id, &dest, &pages, &lock), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(lock, 0);
    EXPECT_EQ(text(reader), "PDF Document");
    EXPECT_FALSE(text(writer).empty());
    const fa_plug_in_info* e = fa_find_entry(core_, id);
    ASSERT_NE(e, nullptr);
    // A new entry takes its options from the conversion settings in the core record.
    EXPECT_EQ(e->options, fa_get_conversion_settings(*fa_cvif(core_)));
    EXPECT_NE(e->doc_info, nullptr);
    // The inspector runs the engine once; a second call answers the count.
    int32_t page_num = 0;
    fa_document_inspector_info(core_, id, false, nullptr, &page_num);
    EXPECT_EQ(page_num, 4);
    fa_doc_description d;
    ASSERT_TRUE(fa_get_doc_insp_description(core_, id, &d, nullptr));
    EXPECT_EQ(text(d.producer), "pdfTeX-1.40.23");
    EXPECT_GT(d.page_width, 500);
    unsigned char font[256];
    EXPECT_TRUE(fa_get_fontname_support(core_, id, font, 0));
    // An index far past the document's fonts must answer false, which is how a caller walking the
    // fonts finds the end.
    EXPECT_FALSE(fa_get_fontname_support(core_, id, font, 1000));
}

TEST_F(Engine, AProtectedDocumentOpensWithItsPasswordOnly) {
    auto locked = copy(k_locked, "locked.pdf");
    FSSpec s = spec_of(locked);
    unsigned char reader[256] = {0}, writer[256] = {0};
    int32_t id = -1, dest = -1, pages = 0, lock = 0;
    // A locked file is still added: the call succeeds and reports the lock, and the password is
    // asked for later through the inspector.
    ASSERT_EQ(fa_create_unique_id(core_, &s, reader, writer, &id, &dest, &pages, &lock), 0);
    EXPECT_EQ(lock, 1);
    int32_t page_num = 0;
    fa_document_inspector_info(core_, id, false, pname("wrong"), &page_num);
    // A wrong password is told by a page count of -1, not by an error code.
    EXPECT_EQ(page_num, -1);
    // The inspector asks the engine once per entry, so without this reset the right password below
    // would not be tried.
    fa_find_entry(core_, id)->doc_info[0][2] = 0;  // ask again
    fa_document_inspector_info(core_, id, false, pname("openpassword"), &page_num);
    EXPECT_EQ(page_num, 1);
    // The enquiry record keeps no password once the engine has answered.
    const auto* info = reinterpret_cast<const equirey_info*>(*fa_find_entry(core_, id)->doc_info);
    EXPECT_EQ(info->password, nullptr);
    // Removed so that the same file can be added afresh below, this time with a default password.
    fa_delete_items_from_list(core_, id);
    // A damaged document is unreadable, not an entry.
    FSSpec bad = spec_of(dir_.write("bad.pdf", "%PDF-1.4 nothing more"));
    // The same code as for a file that does not exist, as the last test shows; the id is set back
    // to -1, so the old value cannot be taken for an entry.
    EXPECT_EQ(fa_create_unique_id(core_, &bad, reader, writer, &id, &dest, &pages, &lock), 1152);
    EXPECT_EQ(id, -1);
    // With the default password set, the file opens when it is added.
    fa_get_set_Pref_password(core_, pname("openpassword"), true);
    ASSERT_EQ(fa_create_unique_id(core_, &s, reader, writer, &id, &dest, &pages, &lock), 0);
    // The page count is known at once, without a call to the inspector, because the default
    // password was tried during the add.
    EXPECT_EQ(pages, 1);
    fa_get_set_Pref_password(core_, pname(""), true);
}

TEST_F(Engine, TheTypefaceLibraryIsKeptByTheEngine) {
    // Loads the font library and closes its file at once; the record stays in memory. The first
    // open also makes the file, as checked below.
    init_dispose_stnry_db(true, true, tvmac_fcc("FDFT"));
    ASSERT_NE(g_stnry_database_pref, nullptr);
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(std::getenv("TV_DATABASE_DIR")) / "FontStationaryDB"));
    // A document with the unsupported font "Foo" twice adds it once.
    Handle info = NewHandleClear(sizeof(equirey_info));
    // Cleared memory leaves both language flags 0, so the language is worked out from font number
    // 1, which gives the code 1 checked further down.
    Handle fonts = NewHandleClear(2 * sizeof(Document_fontlist));
    for (int i = 0; i < 2; ++i) {
        auto& f = reinterpret_cast<Document_fontlist*>(*fonts)[i];
        f.unsupported = 1;
        // The length byte stands in a literal of its own because a hex escape takes as many digits
        // as follow: in one literal, the F of "Foo" would join \x03 and make \x03F. The 4 bytes
        // are the length and three letters, without the terminator.
        std::memcpy(f.font_name,
                    "\x03"
                    "Foo",
                    4);
        std::memcpy(f.sub_name,
                    "\x03"
                    "Bar",
                    4);
        f.font_number = 1;
    }
    reinterpret_cast<equirey_info*>(*info)->font_list = fonts;
    ASSERT_EQ(UpdateTypeFaceDatabase(info, 0, 0), 0);
    // The second "Foo" is found by the search once the first has been inserted, so the count is 1,
    // not 2.
    EXPECT_EQ(fa_stationary_count(g_stnry_database_pref), 1);
    long pos = -1;
    // Case is ignored, so "fOO" matches "Foo" at 0. "Goo" sorts after it, so the miss below gives
    // the insert place 1.
    EXPECT_TRUE(isFontExistsInDB(g_stnry_database_pref, pname("fOO"), &pos));
    EXPECT_EQ(pos, 0);
    EXPECT_FALSE(isFontExistsInDB(g_stnry_database_pref, pname("Goo"), &pos));
    EXPECT_EQ(pos, 1);
    unsigned char name[256], sub[256];
    uint32_t lang = 0;
    uint8_t found = 0;
    fa_get_tfl_font_record(name, sub, 0, &lang, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(text(name), "Foo");
    EXPECT_EQ(text(sub), "Bar");
    EXPECT_EQ(lang, 1u);
    DisposeEnquireyHandle(info);
    // Saved and read back, the record is the same byte for byte.
    std::string record(static_cast<char*>(fa_stationary_record(g_stnry_database_pref, 0)), 264);
    // Releasing with the second flag set saves first; the load after it must therefore get the
    // record from the file.
    init_dispose_stnry_db(false, true, tvmac_fcc("FDFT"));
    EXPECT_EQ(g_stnry_database_pref, nullptr);
    init_dispose_stnry_db(true, true, tvmac_fcc("FDFT"));
    ASSERT_NE(g_stnry_database_pref, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(fa_stationary_record(g_stnry_database_pref, 0)), 264), record);
    // Released without saving, so the file keeps the good contents that are read just below.
    init_dispose_stnry_db(false, false, tvmac_fcc("FDFT"));
    // A damaged file is refused: no library in memory, and nothing breaks.
    auto db = std::filesystem::path(std::getenv("TV_DATABASE_DIR")) / "FontStationaryDB";
    std::string good = testkit::read_file(db);
    // Ten bytes short, so the last record can no longer be whole.
    testkit::write_file(db, good.substr(0, good.size() - 10));
    init_dispose_stnry_db(true, true, tvmac_fcc("FDFT"));
    EXPECT_EQ(g_stnry_database_pref, nullptr);
    // With no library in memory the lookup finds no record and clears `found`, which was still 1
    // from the earlier call.
    fa_get_tfl_font_record(name, sub, 0, &lang, &found);
    EXPECT_EQ(found, 0);
    // The whole file is put back, as the database folder comes from the environment and other
    // tests open the same file.
    testkit::write_file(db, good);
}

TEST_F(Engine, TheTypefaceLibraryOpensWithoutAPreferencesFolder) {
    // A file where the preferences folder would be: the folder cannot be
    // made, and the engine's own folder still takes the library.
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path blocked = dir_.path() / "not-a-folder";
    testkit::write_file(blocked, "x");
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    FSRef ref;
    // Proves that the folder really is blocked; otherwise the rest of the test would pass without
    // testing anything.
    EXPECT_NE(getAppPreferencesFolderRef(&ref), 0);
    const auto db = std::filesystem::path(std::getenv("TV_DATABASE_DIR")) / "FontStationaryDB";
    // With the file gone, the open must go through the whole creation path: open, allocate,
    // create, dispose and open again.
    std::filesystem::remove(db);
    const uint32_t kind = tvmac_fcc("FDFT");
    EXPECT_EQ(init_stationary_database(kind), 0);
    EXPECT_TRUE(std::filesystem::exists(db));
    // init_stationary_database leaves the database open, so it is closed here.
    EXPECT_EQ(close_stationary_database(kind), 0);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

TEST_F(Engine, PresetsAreKeptByTheEngineAndFilledFromThePreferences) {
    const uint32_t kind = tvmac_fcc("PDFT");
    int32_t count = -1;
    // `count` starts at -1, so the 0 shows that the call writes its answer even with no library
    // loaded.
    fa_get_totalno_preset_stnry_db(&count);
    EXPECT_EQ(count, 0);  // not loaded
    // The second flag is false here, so the database file stays open after the load.
    init_dispose_stnry_db(true, false, kind);
    ASSERT_NE(g_stnry_preset_pref, nullptr);
    // Writes positions 0 to 3, one past the end each time, which extends the library by one preset
    // per call.
    for (int32_t i = 0; i < 4; ++i) fa_set_get_preset_at_stnry_db(nullptr, "Preset", i, true);
    fb_add_default_preset(core_, true);
    uint32_t conv = 0;
    int32_t n[7] = {};
    fb_set_get_preset_info_at_stnry_db(&conv, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], 1, false);
    EXPECT_EQ(conv, 0x40000000u);
    uint32_t option = 0, adv = 0, more = 0, write = 0, tfl = 0;
    fb_set_get_preset_options_at_stnry_db(&option, &adv, &more, &write, &tfl, 1, false);
    // The mask also holds bits 2 and 8, which are missing from the expected value: the test wants
    // them clear, and the other three bits set.
    EXPECT_EQ(option & (0x40000000 | 0x4000 | 4 | 2 | 8), 0x40000000u | 0x4000 | 4);
    // Only asks that the bits of 0x60411 are all set; further bits in `write` are allowed.
    EXPECT_EQ(write & 0x60411, 0x60411u);
    EXPECT_EQ(tfl, 3u);
    fb_set_get_preset_options_at_stnry_db(&option, &adv, &more, &write, &tfl, 3, false);
    EXPECT_EQ(more, 32u);
    EXPECT_EQ(fa_cvif(core_)->conv_kind, 1u);

    fa_set_get_preset_at_stnry_db(nullptr, "TenLetters", 4, true);
    unsigned char name[128];
    fa_set_get_preset_at_stnry_db(name, nullptr, 4, false);
    EXPECT_EQ(text(name), "TenLetters");
    // Ten letters and the length byte fill bytes 0 to 10, so byte 11 and the rest must be zero and
    // not left over from an earlier name.
    for (int i = 11; i < 128; ++i) ASSERT_EQ(name[i], 0) << i;
    int32_t one = 1, zero = 0, back = 0;
    // Eight values go in through pointers, with only the last one nonzero. For reading, null
    // pointers stand for the values not wanted, so only the last is fetched.
    int32_t* set2[8] = {&zero, &zero, &zero, &zero, &zero, &zero, &zero, &one};
    fb_set_get_preset_otherinfo2_at_stnry_db(set2, 4, true);
    int32_t* get2[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &back};
    fb_set_get_preset_otherinfo2_at_stnry_db(get2, 4, false);
    EXPECT_EQ(back, 1);
    // Turns the stored settings of preset 4 into option bits; the flag set just above is expected
    // to appear as bit 256 of `adv`.
    fb_generate_options_preset_at_stnry_db(4);
    fb_set_get_preset_options_at_stnry_db(&option, &adv, &more, &write, &tfl, 4, false);
    EXPECT_TRUE(adv & 256);
    // Saved on release, there again on the next load.
    init_dispose_stnry_db(false, true, kind);
    EXPECT_EQ(g_stnry_preset_pref, nullptr);
    init_dispose_stnry_db(true, true, kind);
    fa_get_totalno_preset_stnry_db(&count);
    EXPECT_EQ(count, 5);
    // Five presets were stored, four at first and "TenLetters" at 4. Removing index 4 leaves four,
    // and index 99 must change nothing.
    fb_remove_preset_at_stnry_db(4);
    fb_remove_preset_at_stnry_db(99);  // outside: nothing
    fa_get_totalno_preset_stnry_db(&count);
    EXPECT_EQ(count, 4);
    init_dispose_stnry_db(false, true, kind);
}

// A corpus PDF read and written through the engine's entry with the reader
// and the writer of the core record's lists.
TEST_F(Engine, ACorpusPdfConvertsEndToEndThroughTheEngineInterface) {
    auto pdf = copy(k_pdf, "four.pdf");
    auto out = dir_ / "four.txt";
    // The output is made empty first, because FSPathMakeRef gives a reference only for a file that
    // exists.
    testkit::write_file(out, "");
    auto* readers = fa_filter_list(core_, k_filters_document_readers);
    auto* writers = fa_filter_list(core_, k_filters_document_writers);
    // Points into the writers' handle, so it is valid only while that list is neither resized nor
    // disposed of.
    const fa_filters_record* writer = nullptr;
    for (long i = 0; i < fa_filter_count(writers); ++i)
        if (text((*writers)[i].name) == "Unicode UTF-8 Windows") writer = &(*writers)[i];
    ASSERT_NE(writer, nullptr);
    const fa_filters_record& reader = (*readers)[0];
    FSRef src, dest;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(pdf.c_str()), &src, nullptr), noErr);
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(out.c_str()), &dest, nullptr), noErr);
    conversion_options opts{};
    opts.kind =
        conversion_kind::kWordProcessing | conversion_kind::kFlowing | conversion_kind::kDefaultReading;
    // Tells the engine what to read and with which reader: the reader's identity is copied field
    // by field from the list, its eight-byte piece split over two four-byte fields.
    nuvik_iorec_block read{};
    read.file_ref = &src;
    read.options = &opts;
    std::memcpy(&read.reader_piece0, reader.piece, 4);
    std::memcpy(&read.reader_piece1, reader.piece + 4, 4);
    read.reader_creator = reader.creator;
    read.reader_type = reader.file_type;
    read.reader_id = reader.translator;
    // The read must be given the reference of the list its reader came from; the write below takes
    // the writers' reference in the same way.
    ASSERT_EQ(g_nuvik_entry(nuvik_sel::kRead, &read, (*core_)->list_references[k_filters_document_readers]),
              0);
    nuvik_iorec_block write{};
    write.options = &opts;
    write.dest_ref = &dest;
    std::memcpy(&write.writer_piece0, writer->piece, 4);
    std::memcpy(&write.writer_piece1, writer->piece + 4, 4);
    write.writer_creator = writer->creator;
    write.writer_type = writer->file_type;
    std::memcpy(write.writer_further, writer->further, 8);
    write.writer_id = writer->translator;
    // The document made by the read is what the write works from, so the two blocks are tied
    // together only here.
    write.document = read.document;
    long rc = g_nuvik_entry(nuvik_sel::kWrite, &write, (*core_)->list_references[k_filters_document_writers]);
    void* dispose[2] = {nullptr, read.document};
    // Disposed of before `rc` is checked, because a failed ASSERT leaves the test and would leave
    // the document behind.
    g_nuvik_entry(nuvik_sel::kDispose, dispose, (*core_)->list_references[k_filters_document_writers]);
    ASSERT_EQ(rc, 0);
    std::string got = testkit::read_file(out);
    testkit::WordRecall recall = testkit::word_recall(testkit::corpus(k_pdf), got);
    // The recall figure means something only when it could be measured, so this is checked before
    // the threshold.
    ASSERT_TRUE(recall.measured) << recall.report;
    EXPECT_GT(recall.recall, 0.9) << recall.report;
}

// The application's in-process steps: open, read, open for writing, write;
// and a page preview of the batch entry.
TEST_F(Engine, AListedFileConvertsInProcessAndPreviewsAPage) {
    auto pdf = copy(k_pdf, "four.pdf");
    auto out = dir_ / "four.txt";
    testkit::write_file(out, "");
    int32_t id = add_for_text(pdf);
    ASSERT_GE(id, 0);
    // Both outputs start at values that the expected zeros cannot be confused with.
    uint8_t same = 1;
    int32_t value = -1;
    tvgui_folder_item* item = rt_.host().NewFolderItem(pdf.string());
    // The steps must keep this order: opening for reading picks the entry and its options, reading
    // makes the core's document, opening for writing sets the destination, and writing uses the
    // document up.
    appcore_methods::rb_fa_open_before_read(token_, id, &same, &value, &item, 0);
    ASSERT_EQ(value, 0);
    EXPECT_EQ(same, 0);
    ASSERT_EQ(appcore_methods::rb_fa_read_file(token_, 0, 0), 0);
    ASSERT_EQ(
        appcore_methods::rb_fa_open_before_write(token_, rt_.host().NewFolderItem(out.string()), id, 0, 0),
        0);
    ASSERT_EQ(appcore_methods::rb_fa_write_file(token_), 0);
    testkit::WordRecall recall = testkit::word_recall(testkit::corpus(k_pdf), testkit::read_file(out));
    ASSERT_TRUE(recall.measured) << recall.report;
    EXPECT_GT(recall.recall, 0.9) << recall.report;
    // Writing has released the document, so nothing is carried over into the preview below.
    EXPECT_EQ((*core_)->document, nullptr);

    // The preview: the batch entry with the preview settings of page 2.
    for (bool picture : {true, false}) {
        uint8_t native = picture, text_grph = 0, upto = 0;
        int32_t num = 0;
        fa_get_set_prev_doc_pref(core_, &native, &text_grph, &upto, &num, true);
        // The preview works on the batch entry, filled as a copy of the listed one, so its
        // settings can be changed without touching the list.
        fa_plug_in_info* batch = fa_batch_entry(core_);
        *batch = *fa_find_entry(core_, id);
        batch->doc_info = nullptr;  // the list entry keeps its own
        fa_set_conv_settings_for_preview(core_, 2, 2, 1);
        // Id -1 names no listed file; the batch entry set up above is converted instead.
        appcore_methods::rb_fa_open_before_read(token_, -1, &same, &value, &item, 1);
        ASSERT_EQ(value, 0);
        ASSERT_EQ(appcore_methods::rb_fa_read_file(token_, 0, 0), 0);
        tvgui_folder_item* image = appcore_methods::rb_fa_preview_page_as_image(token_);
        // Checked ahead of the branch, so that the text pass, which yields no image, is also shown
        // to release the document and its options.
        EXPECT_EQ((*core_)->document, nullptr);
        EXPECT_EQ((*core_)->options, nullptr);
        if (!picture) {
            EXPECT_EQ(image, nullptr) << "a text preview makes no picture";
            continue;
        }
        ASSERT_NE(image, nullptr);
        FSSpec spec;
        ASSERT_TRUE(appcore::rt_spec(image, &spec));
        char path[1024];
        ASSERT_TRUE(fa_spec_path(&spec, path, sizeof path));
        EXPECT_EQ(std::filesystem::path(path).filename(), "tmpImg.jpg");
        std::string jpeg = testkit::read_file(path);
        ASSERT_GT(jpeg.size(), 1000u);
        // FF D8 is the marker that opens a JPEG file, so the name tmpImg.jpg is not taken at its
        // word.
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
        // Nothing else is left beside it.
        size_t files = 0;
        // Counts the files beside the image whose names begin with ".preview"; the comparison adds
        // 1 for a match and 0 otherwise.
        for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            files += f.path().filename().string().rfind(".preview", 0) == 0;
        EXPECT_EQ(files, 0u);
    }
}

// The same file through the conversion server, which the plug-in starts
// when none answers.
TEST_F(Engine, AListedFileConvertsThroughTheServerThePluginStarts) {
    // Pointing the server's information folder into this test's own folder keeps it from finding a
    // server started elsewhere, so the plug-in has to start one.
    setenv("TV_SERVER_INFO_DIR", (dir_ / "server").c_str(), 1);
    auto pdf = copy(k_pdf, "four.pdf");
    auto out = dir_ / "four.txt";
    testkit::write_file(out, "");
    int32_t id = add_for_text(pdf);
    ASSERT_GE(id, 0);
    tvgui_string* log = nullptr;
    int32_t rc = appcore_methods::rb_fa_convert_file_using_server(
        token_, rt_.host().NewFolderItem(out.string()), &log, id, 0, 0, 1);
    pid_t server = fa_launched_server();
    // EXPECT from here on, not ASSERT: a failure must not leave the test before the server is
    // stopped.
    EXPECT_GT(server, 0);
    EXPECT_EQ(rc, 0);
    testkit::WordRecall recall = testkit::word_recall(testkit::corpus(k_pdf), testkit::read_file(out));
    EXPECT_TRUE(recall.measured) << recall.report;
    EXPECT_GT(recall.recall, 0.9) << recall.report;
    tvgui_string* skipped = nullptr;
    appcore_methods::rb_fa_get_skiped_pages_list(&skipped);
    EXPECT_EQ(gui::PluginHost::Text(skipped), "");
    // The guard matters: kill with 0 or -1 would signal a whole group of processes rather than
    // one. Waiting for the exit keeps the server from outliving the test's folder.
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    unsetenv("TV_SERVER_INFO_DIR");
}

// The plug-in library itself, loaded as the application loads it.
TEST(LoadedPlugin, TheLibraryLoadsAndAnswersItsMethods) {
    gui::PluginHost host;
    std::vector<std::string> alerts;
    // Alerts are collected instead of shown, and each is answered with 1. The counts at the end
    // tell which failures speak up and which stay silent.
    host.SetAlertHandler([&](int32_t, const std::string& t, const std::vector<std::string>&) {
        alerts.push_back(t);
        return 1;
    });
    ASSERT_EQ(host.Load((testkit::bin_dir() / "appcore.so").string()), 0);
    // An exact count, so adding or removing an exported method means changing this number too.
    EXPECT_EQ(host.MethodCount(), 143u);
    // Methods are looked up by their declaration text, while decltype supplies only the C++
    // signature of the call. The two are not checked against each other here, so a change to one
    // calls for a look at the other.
    auto* init_app =
        host.Bind<decltype(appcore_methods::rb_fa_init_app)>("rb_fa_init_app(set as Boolean) as Integer");
    auto* init_core = host.Bind<decltype(appcore_methods::rb_fa_init_core_handle)>(
        "rb_fa_init_core_handle(filename as String, wptr as Integer) as Integer");
    auto* read_plugins = host.Bind<decltype(appcore_methods::rb_fa_call_read_plugins)>(
        "rb_fa_call_read_plugins(data as Integer, foldername as String, type as Integer) as Integer");
    auto* add = host.Bind<decltype(appcore_methods::rb_fa_create_unique_id)>(
        "rb_fa_create_unique_id(data as Integer, f as FolderItem,ByRef appname as String,ByRef destappname "
        "as "
        "String, ByRef id as Integer, ByRef num_of_pages as Integer,ByRef lock_type as Integer ) as Integer");
    auto* version = host.Bind<decltype(appcore_methods::rb_fa_get_application_version)>(
        "rb_fa_get_application_version() as Integer");
    ASSERT_TRUE(init_app && init_core && read_plugins && add && version);
    EXPECT_EQ(version(), 0);  // nothing loaded yet
    EXPECT_EQ(init_app(0), 0);
    EXPECT_EQ(version(), 0x0600);
    int32_t data = init_core(host.NewString("x"), 0);
    // The application gets a positive integer as its handle on the core record, and passes it back
    // with each later call.
    ASSERT_GT(data, 0);
    EXPECT_EQ(read_plugins(data, host.NewString("Filters"), 2), 0);
    EXPECT_EQ(read_plugins(data, host.NewString("Filters"), 3), 0);
    testkit::TempDir dir("appcore-load");
    std::filesystem::copy_file(testkit::corpus(k_pdf), dir / "four.pdf");
    tvgui_string* reader = nullptr;
    tvgui_string* writer = nullptr;
    int32_t id = -1, pages = 0, lock = 0;
    EXPECT_EQ(
        add(data, host.NewFolderItem((dir / "four.pdf").string()), &reader, &writer, &id, &pages, &lock), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(gui::PluginHost::Text(reader), "PDF Document");
    // A file that is not there: unsupported, worded by the application.
    EXPECT_EQ(
        add(data, host.NewFolderItem((dir / "none.pdf").string()), &reader, &writer, &id, &pages, &lock),
        1152);
    EXPECT_EQ(id, -1);
    // The missing file gave a code and no alert, so the one alert counted at the end must come
    // from the bad token.
    EXPECT_TRUE(alerts.empty());
    // A token that names no core record is refused, not followed.
    EXPECT_EQ(read_plugins(data + 1000, host.NewString("Filters"), 2), 10000);
    EXPECT_EQ(alerts.size(), 1u);
}

}  // namespace
