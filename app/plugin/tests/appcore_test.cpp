// The plug-in's routines that need no window, through the recording
// runtime: start-up and the core record, alerts, file recognition, list
// entries and per-file settings, preferences and passwords, fonts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "afs/afs.h"
#include "fake_runtime.h"
#include "mac/textencoding.h"
#include "methods.h"
#include "plugin/addin_preferences.h"
#include "plugin/docinfo.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"
#include "plugin/runtime.h"
#include "testkit/testkit.h"

namespace {

using appcore_test::FakeRuntime;

// Reads a length-prefixed string: byte 0 holds the count and the characters follow from byte 1, so
// no terminating zero is needed.
std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A length-prefixed string built for a call. The conversion hands out the object's own buffer, so
// a temporary pname is valid until the end of the full expression that creates it; store it in a
// variable if the pointer must last longer.
struct pname {
    unsigned char b[256] = {0};
    explicit pname(const std::string& s) {
        // The count has to fit one byte and the characters the 255 bytes behind it, so s may hold
        // at most 255 bytes.
        b[0] = uint8_t(s.size());
        std::memcpy(b + 1, s.data(), s.size());
    }
    operator unsigned char*() { return b; }
};

// Turns a path into a file specification. The file itself need not exist: the tests call this for
// missing.pdf and for a preferences file that has not been written yet. A failure is recorded with
// the path, but the test goes on with what is in s.
FSSpec spec_of(const std::filesystem::path& p) {
    FSSpec s{};
    EXPECT_TRUE(fa_spec_from_path(p.c_str(), &s)) << p;
    return s;
}

// A reader list of one record: "PDF Document", type 'PDF ', extension pdf.
Handle pdf_reader_list() {
    // The block comes zeroed, so the fields not set below are 0.
    Handle h = NewHandleClear(sizeof(fa_filters_record));
    auto* r = reinterpret_cast<fa_filters_record*>(*h);
    const char* n = "PDF Document";
    r->name[0] = uint8_t(std::strlen(n));
    std::memcpy(r->name + 1, n, r->name[0]);
    r->file_type = tvmac_fcc("PDF ");
    // The fourth byte is the character '0', not a zero byte. The recognition test expects
    // report.pdf to match this record and a.pdfxy not to.
    std::memcpy(r->extension, "pdf0", 4);
    return h;
}

// An engine that takes files named *.pdf as three-page documents.
long stub_engine(long selector, void* record, void*) {
    // Other selectors answer 0 before the record is touched, so record needs to be a document
    // record for kDocumentInfo alone.
    if (selector != nuvik_sel::kDocumentInfo) return 0;
    auto* rec = static_cast<nuvik_iorec_block*>(record);
    FSRef* ref = static_cast<FSRef*>(rec->file_ref);
    UInt8 path[4096];
    // A reference that yields no path is answered with the file-not-found code -43.
    if (FSRefMakePath(ref, path, sizeof path) != noErr) return -43;
    std::string p(reinterpret_cast<char*>(path));
    // The size check comes first because size() - 4 would wrap round for a shorter path. The
    // comparison is by name and case-sensitive; the contents are not read, which is why the tests
    // can write just "x" into their documents.
    if (p.size() < 4 || p.compare(p.size() - 4, 4, ".pdf") != 0) return nuvik_enquiry::kNotThisReader;
    // A positive answer is the page count. The list test finds this 3 again on its entries.
    return 3;
}

// Gives each test a started runtime, a new core record, the stub engine and a reader list that
// knows one extension. Googletest builds a new fixture object for every test, so list entries and
// settings in the core record do not carry over; state kept outside the record has to be put back
// by hand.
class Plugin : public ::testing::Test {
  protected:
    void SetUp() override {
        rt_.Start();
        // The flag is not part of the core record, and the alert test leaves it true. Without this
        // reset, later tests that expect an alert could find it suppressed.
        fa_set_background_flag(false);
        fa_init_app(false);
        // The record is created as an integer token and then resolved to its handle. 0 means that
        // none was made; a failed assertion here makes googletest skip the test body.
        token_ = fa_init_core_handle(nullptr, 0);
        ASSERT_NE(token_, 0);
        core_ = fa_core_from_token(token_);
        ASSERT_NE(core_, nullptr);
        // The engine entry is bound without reference to a core record, so TearDown has to unbind
        // it. The reader list, in contrast, hangs on the record and can be set only once that
        // exists.
        fa_bind_engine_entry(&stub_engine);
        (*core_)->filters[k_filters_document_readers] = pdf_reader_list();
    }
    void TearDown() override {
        // The record is closed first, while the engine entry is still bound.
        fa_quit(core_);
        fa_bind_engine_entry(nullptr);
    }
    // Adds a file as a list entry and returns the result code: 0 when it was added, otherwise the
    // reason for refusing it. *id receives the new entry's id, or -1 for a refused duplicate. The
    // other outputs are required by the call but ignored here.
    long add(const std::filesystem::path& p, int32_t* id) {
        FSSpec s = spec_of(p);
        unsigned char a[256] = {0}, d[256] = {0};
        int32_t dest = -1, pages = 0, lock = 0;
        return fa_create_unique_id(core_, &s, a, d, id, &dest, &pages, &lock);
    }
    FakeRuntime rt_;
    // The same core record in two forms: the token is what the bound methods take as their "data"
    // argument, the handle is what the internal routines take.
    int32_t token_ = 0;
    fa_core_handle core_ = nullptr;
    testkit::TempDir dir_{"appcore-files"};
};

// --- start-up, core record and alerts -------------------------------------------------

TEST_F(Plugin, StartUpLoadsTheVersionResourceAndTheCoreRecordTravelsAsAToken) {
    // The string is the declaration under which the runtime knows the method, while decltype takes
    // the C++ signature from the method itself. A declaration that is not registered shows up as a
    // null pointer, hence the assertion before the call.
    auto* version = rt_.host().Bind<decltype(appcore_methods::rb_fa_get_application_version)>(
        "rb_fa_get_application_version() as Integer");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 0x0600);
    EXPECT_EQ(fa_core_from_token(0), nullptr);
    // A token that does not belong to a record must give null rather than be used as an address.
    EXPECT_EQ(fa_core_from_token(token_ + 1000), nullptr);
    // Each service was looked up once however often it was used.
    EXPECT_EQ(rt_.lookups[TVGUI_SERVICE_TOKEN_LOOKUP], 1);
}

TEST_F(Plugin, AlertCodesChooseTheirAlertAndShowTheCode) {
    // Several codes share one alert: 1162 and 65543 both lead to 1148. Others, such as 1150 and
    // 6401, are their own alert number. An id of 0 means that nothing is shown, which holds for
    // 17952 as well as for the success code 0.
    struct {
        long code;
        short id;
    } cases[] = {{-43, 1136},  {1150, 1150},  {1162, 1148},  {65543, 1148}, {65541, 1158}, {65545, 1164},
                 {6401, 6401}, {18059, 1129}, {16384, 1147}, {0, 0},        {17952, 0}};
    for (auto& c : cases) EXPECT_EQ(fa_alert_id_for_code(c.code), c.id) << c.code;
    fa_display_alert(-43);
    ASSERT_EQ(rt_.alerts.size(), 1u);
    // The alert is chosen by its id, 1136, but the text quotes the original code, so the user sees
    // -43.
    EXPECT_NE(rt_.alerts[0].text.find("could not be found (error -43)"), std::string::npos)
        << rt_.alerts[0].text;
    // Neither of these two codes has an alert. The background flag is set after them because it
    // silences even -43, which was shown above; the count therefore stays at 1.
    fa_display_alert(0);
    fa_display_alert(17952);
    fa_set_background_flag(true);
    fa_display_alert(-43);
    EXPECT_EQ(rt_.alerts.size(), 1u);
}

TEST_F(Plugin, HeapDamageShowsTheOperationAndANilHandleIsReported) {
    long size = 7;
    // A nil handle is answered with 16384 and a stop alert that names the operation, instead of
    // being dereferenced.
    EXPECT_EQ(afs_api_GetHandleSize(nullptr, &size), 16384);
    ASSERT_EQ(rt_.alerts.size(), 1u);
    EXPECT_EQ(rt_.alerts[0].kind, appcore::k_alert_stop);
    EXPECT_NE(rt_.alerts[0].text.find("GetHandleSize"), std::string::npos);
    EXPECT_NE(rt_.alerts[0].text.find("The Handle was nil."), std::string::npos);
    uint8_t bytes[8];
    std::memset(bytes, 0xFF, sizeof bytes);
    // Byte 3 is cleared and byte 4 is not, although 6 bytes were asked for. That fits a count
    // rounded down to whole four-byte words: 6 gives 4, and the rest keeps its 0xFF.
    afs_api_MemClear(6, bytes);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 0xFF);
    // This call must add nothing to the one alert already recorded, and the posted state reads 0
    // afterwards.
    afs_api_display_alert(16384, 4, 0);
    EXPECT_EQ(rt_.alerts.size(), 1u);
    EXPECT_EQ(afs_api_check_if_alert_posted(), 0);
}

// --- small system routines and preference resources ------------------------------------------

TEST_F(Plugin, SmallRoutinesOfTheSystem) {
    fa_text_convert_rec rec{};
    rec.format = kUnicodeUTF8Format;
    rec.encoding = 0;
    // The converter has to be set up before the first conversion and disposed after the last.
    ASSERT_EQ(init_script_to_utf8(&rec), 0);
    // Both handles are real, with one byte each, so it is in_length = 0 alone that makes the input
    // empty. Empty input has to succeed with an output length of 0.
    rec.input = NewHandle(1);
    rec.output = NewHandle(1);
    rec.in_length = 0;
    EXPECT_EQ(convert_script_to_UTF8(&rec), 0);
    EXPECT_EQ(rec.out_length, 0);
    DisposeHandle(rec.input);
    DisposeHandle(rec.output);
    dispose_script_to_utf8(&rec);
    // Shift-JIS: the second byte of a two-byte character.
    EXPECT_TRUE(fa_check_if_japanese_character("a\x82\xA0", 2));
    // Positions count from 0: 'a' is at 0, the lead byte 0x82 at 1 and the trail byte 0xA0 at 2.
    // Only the trail byte answers true.
    EXPECT_FALSE(fa_check_if_japanese_character("a\x82\xA0", 1));
    // Position 5 lies past the end of the one-character string and must answer false.
    EXPECT_FALSE(fa_check_if_japanese_character("a", 5));
    unsigned char kind[256];
    // 'TEXT' has a kind string. The same letters in another order make an unknown type, which is
    // reported as false.
    EXPECT_TRUE(fa_getdocumentkindstring(0, tvmac_fcc("TEXT"), 0, kind));
    EXPECT_FALSE(fa_getdocumentkindstring(0, tvmac_fcc("TXET"), 0, kind));
    // This is the specification of the temporary folder itself, so parID is the folder that
    // contains it, and not-there.pdf is looked for beside the temporary folder, not inside it.
    FSSpec s = spec_of(dir_.path()), f;
    EXPECT_FALSE(fa_newfolderitem_spec(s.vRefNum, s.parID, pname("not-there.pdf"), &f));
    auto* item = rt_.host().Bind<decltype(appcore_methods::rb_fa_newfolderitem)>(
        "rb_fa_newfolderitem(vol as Integer, dir as Integer, name as String) as FolderItem");
    ASSERT_NE(item, nullptr);
    // The bound method reports the same absent file as a null FolderItem.
    EXPECT_EQ(item(s.vRefNum, s.parID, rt_.host().NewString("not-there.pdf")), nullptr);
}

TEST_F(Plugin, PreferenceResourcesAreReadByIdOrFirstOfTheirType) {
    std::string path = (dir_ / "res").string();
    ASSERT_EQ(tvmac_CreateResFilePath(path.c_str()), 0);
    ResFileRefNum f = tvmac_OpenResFilePath(path.c_str(), fsRdWrPerm);
    ASSERT_GT(f, 0);
    Handle data = NewHandleClear(8);
    std::memcpy(*data, "ABCDEFGH", 8);
    // An id of 0 asks for a free one, which is written back into the variable.
    short id = 0;
    ASSERT_EQ(afs_api_writepreference(f, tvmac_fcc("TEST"), &id, data), 0);
    EXPECT_GE(id, 128);  // a fresh id, reported
    // An id other than 0 is used as given. It differs from the first, so the file now holds two
    // 'TEST' resources, and the read below has to choose between them.
    short other = 129 + id;
    ASSERT_EQ(afs_api_writepreference(f, tvmac_fcc("TEST"), &other, data), 0);
    // Writing did not take the handle over: the same one served both writes and is still the
    // caller's to dispose.
    DisposeHandle(data);
    Handle got = nullptr;
    // On reading, 0 asks for the first resource of the type, and the id that was found is written
    // back. It is that of the first write, not the second.
    short first = 0;
    EXPECT_EQ(afs_api_readpreference(f, tvmac_fcc("TEST"), &first, &got), 0);
    EXPECT_EQ(first, id);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(*got, 8), "ABCDEFGH");
    // The handle that was read belongs to the caller.
    DisposeHandle(got);
    short missing = 5000;
    // Cleared because the old handle has just been disposed; the check after the call can then
    // show that a failed read hands out nothing.
    got = nullptr;
    // -192 is the Resource Manager's "resource not found". An invalid file reference is told apart
    // from it by the parameter error -50 below.
    EXPECT_EQ(afs_api_readpreference(f, tvmac_fcc("TEST"), &missing, &got), -192);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(afs_api_readpreference(-1, tvmac_fcc("TEST"), &missing, &got), -50);
    CloseResFile(f);
}

// --- fonts of an entry ------------------------------------------------------------------------------

TEST_F(Plugin, TheUnsupportedFontsOfAnEntryTakeSubstitutesFromTheSystemLists) {
    // The system lists and the default settings have to be in place before the entry's fonts are
    // worked out: substitutes are taken from both.
    ASSERT_EQ(MyGetFontObjects(), 0);
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    fa_cvif(core_)->tfl_options = 0;  // no typeface library
    int32_t id = 0;
    ASSERT_EQ(add(dir_.write("fonts.pdf", "x"), &id), 0);
    fa_plug_in_info* e = fa_find_entry(core_, id);
    auto* info = reinterpret_cast<equirey_info*>(*e->doc_info);
    Handle fonts = NewHandleClear(3 * sizeof(Document_fontlist));
    const char* names[3] = {"LiberationSerif-Bold", "", "Symbol"};
    for (int i = 0; i < 3; ++i) {
        auto& f = reinterpret_cast<Document_fontlist*>(*fonts)[i];
        f.font_name[0] = uint8_t(std::strlen(names[i]));
        std::memcpy(f.font_name + 1, names[i], f.font_name[0]);
        // The third font gets number 8, which stands for the symbol language; the others get 1,
        // which stands for English.
        f.font_number = i == 2 ? 8 : 1;
    }
    // A length byte past its field (a signed -1 once) stays inside it.
    auto& bad = reinterpret_cast<Document_fontlist*>(*fonts)[1];
    std::memset(bad.font_name + 1, 'M', 127);
    // The length claims 255 characters where 127 were filled in. The walk further down must return
    // exactly those 127.
    bad.font_name[0] = 0xFF;
    // The list now belongs to the entry's document information, so the test does not dispose it.
    info->font_list = fonts;
    info->fonts_generated = 0;
    generateFontListForConversion(core_, e->doc_info, false, false);
    // The handle is dereferenced again after the call, since the block behind a handle may move
    // when it is resized.
    const auto* f = reinterpret_cast<const Document_fontlist*>(*fonts);
    EXPECT_EQ(f[0].unsupported, 0);
    // The PostScript-style name resolves to an installed family with style 2 (bold), so this font
    // counts as supported. The row of M's matches no family and takes the first default
    // substitute.
    EXPECT_EQ(text(f[0].sub_name), "Liberation Serif");
    EXPECT_EQ(f[0].style, 2u);
    EXPECT_EQ(f[1].unsupported, 1);
    EXPECT_EQ(text(f[1].sub_name), text(fa_cvif(core_)->substitute[0]));
    EXPECT_EQ(f[2].language, k_lang_symbol);
    // The walk counts the unsupported ones only.
    unsigned char name[256];
    uint8_t found = 0, tfl = 9;
    // The index counts unsupported fonts, not list positions: index 0 yields the list's second
    // font, because the first one is supported.
    fa_get_next_unsupported_font(core_, name, 0, &found, &tfl, id);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(text(name), std::string(127, 'M'));
    fa_get_next_unsupported_font(core_, name, 2, &found, &tfl, id);
    EXPECT_EQ(found, 0);
    // An id that is not in the list is answered with found = 0.
    fa_get_next_unsupported_font(core_, name, 0, &found, &tfl, 77);
    EXPECT_EQ(found, 0);
    // Choosing the second English font as the substitute of the first.
    fa_set_font_list_data(core_, 0, id, 1, 1);
    // The seeds 7 and -5 are not expected results, so a language of 1 below must have been written
    // by the call.
    uint8_t undecided = 7;
    int32_t language = -5;
    fa_get_font_list_data(core_, 0, id, name, &undecided, &language);
    // The English list is in byte order, Liberation Mono, Sans, Serif, and index 1 is therefore
    // Sans.
    EXPECT_EQ(text(name), "Liberation Sans");
    EXPECT_EQ(language, 1);
}

// --- file recognition ---------------------------------------------------------------------

TEST_F(Plugin, ExtensionsDecideWithoutRegardToCase) {
    auto* list = reinterpret_cast<fa_filters_record**>((*core_)->filters[k_filters_document_readers]);
    // The expected index is the record's place in the reader list, or -1. The last dot decides, so
    // archive.tar.pdf matches. Shorter and longer extensions do not, nor does .pdf, where nothing
    // stands before the dot.
    struct {
        const char* name;
        long index;
    } cases[] = {{"report.pdf", 0}, {"report.PDF", 0}, {"archive.tar.pdf", 0}, {"noext", -1},
                 {"a.pdfxy", -1},   {"notes.t", -1},   {"notes.tx", -1},       {".pdf", -1}};
    for (auto& c : cases) {
        FSSpec s{};
        pname n(c.name);
        // The count of bytes includes the length byte: report.pdf has 10 characters, so 11 bytes
        // are copied.
        std::memcpy(s.name, n.b, size_t(n.b[0]) + 1);
        unsigned char out[256] = {0};
        EXPECT_EQ(fa_check_if_ext_exists(list, &s, out), c.index) << c.name;
    }
    FSSpec web{};
    // 9 is the length byte plus the 8 characters of page.htm.
    std::memcpy(web.name, pname("page.htm").b, 9);
    EXPECT_TRUE(fa_check_if_not_text(&web));
}

// --- list entries -------------------------------------------------------------------------------

TEST_F(Plugin, IdsFillTheFirstGapAndTheListStaysSorted) {
    int32_t id = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(add(dir_.write("f" + std::to_string(i) + ".pdf", "x"), &id), 0);
        EXPECT_EQ(id, i);
    }
    // Ids 0, 1 and 3 remain, so the next file takes the gap at 2 instead of 4.
    fa_delete_items_from_list(core_, 2);
    ASSERT_EQ(add(dir_.write("g.pdf", "x"), &id), 0);
    EXPECT_EQ(id, 2);
    // Position equals id only if the new entry 2 was put before entry 3 and not appended.
    for (long i = 0; i < fa_entry_count(core_); ++i) EXPECT_EQ(fa_entry_at(core_, i)->unique_id, i);
    EXPECT_EQ(fa_get_listindex_from_id(core_, 2, 25), 3);  // the enquiry's page count
    // An unknown id gives 0, not an error code.
    EXPECT_EQ(fa_get_listindex_from_id(core_, 99, 25), 0);
    for (int32_t i = 0; i < 4; ++i) fa_delete_items_from_list(core_, i);
    // Removing the last entry also drops the list handle itself. Code that walks the list must
    // accept null, and the next add has to create the list again, starting from id 0.
    EXPECT_EQ((*core_)->conversion_list, nullptr);
    // The file was in the list before. Having been deleted, it no longer counts as a duplicate.
    ASSERT_EQ(add(dir_ / "g.pdf", &id), 0);
    EXPECT_EQ(id, 0);
}

TEST_F(Plugin, DuplicatesAndUnsupportedFilesAreReportedOncePerRun) {
    int32_t id = 0;
    auto pdf = dir_.write("a.pdf", "x");
    auto txt = dir_.write("a.doc", "x");
    ASSERT_EQ(add(pdf, &id), 0);
    // The first duplicate of a run is named by 1150, a repeated one by 1162. Unsupported files
    // work the same way with 1152 and then 1162, counted separately: the first .doc still gets its
    // own code after two duplicates.
    EXPECT_EQ(add(pdf, &id), 1150);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(add(pdf, &id), 1162);
    EXPECT_EQ(add(txt, &id), 1152);
    EXPECT_EQ(add(txt, &id), 1162);
    EXPECT_EQ(add(dir_ / "missing.pdf", &id), 1162);
    // Clearing the flag starts a new run, so both specific codes come back.
    fa_set_flag_during_add(core_, false);
    EXPECT_EQ(add(pdf, &id), 1150);
    EXPECT_EQ(add(txt, &id), 1152);
    // None of the refused files left an entry behind.
    EXPECT_EQ(fa_entry_count(core_), 1);
    // The method says these without an alert; the user gets them worded.
    EXPECT_TRUE(rt_.alerts.empty());
}

// --- per-file settings ------------------------------------------------------------------------

TEST_F(Plugin, PerFileSettings) {
    int32_t id = 0;
    ASSERT_EQ(add(dir_.write("s.pdf", "x"), &id), 0);
    fa_plug_in_info* e = fa_find_entry(core_, id);
    // Each case gives the option word and the kind expected from it. The bits 0x20 and 0x1 are not
    // part of the kind and are dropped. The word 0x2 holds no kind bit, so the output keeps its
    // seed 0xAB.
    struct {
        uint32_t options, kind;
    } kinds[] = {{0x40000000 | 0x20 | 0x1, 0x40000000}, {0x10 | 0x20 | 0x1, 0x10}, {0x2, 0xAB}};
    for (auto& k : kinds) {
        e->options = k.options;
        uint32_t got = 0xAB;
        fa_get_conversion_kind(core_, &got, id);
        EXPECT_EQ(got, k.kind) << std::hex << k.options;
    }
    // With every choice false both words become 0, which also removes the 0x2 left by the loop
    // above.
    fa_set_conversion_type(core_, false, false, false, false, false, id);
    EXPECT_EQ(e->options, 0u);
    EXPECT_EQ(e->adv_options, 0u);
    int32_t res = 150, comp = 2;
    uint8_t img = 1;
    fa_get_set_OnlyImage_compression_resolution_options(core_, &res, &comp, &img, id, true);
    // The second call repeats the first with img at 0; the bit 0x200000 must be on after it.
    img = 0;
    fa_get_set_OnlyImage_compression_resolution_options(core_, &res, &comp, &img, id, true);
    EXPECT_TRUE(e->options & 0x200000);
    fa_set_pages_setting(core_, 2, 5, id, true);
    // Same pages, but the last choice changes from true to false; the bit 0x2000 must be on after
    // this second call.
    fa_set_pages_setting(core_, 2, 5, id, false);
    EXPECT_TRUE(e->options & 0x2000);
    // The batch entry answers -1 and is never written through it.
    fa_set_pages_setting(core_, 7, 8, -1, false);
    // The start page reads back as 0, not the 7 passed above, and skip keeps its seed 9.
    uint8_t all = 1, skip = 9;
    int32_t start = 0, end = 0;
    fa_get_pages_setting(core_, &all, &start, &end, -1, &skip);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(skip, 9);
    fa_set_conv_settings_for_preview(core_, 3, 6, 1);
    // The preview settings must not reach the batch entry: its bits 0x700 stay clear.
    EXPECT_EQ(fa_batch_entry(core_)->options & 0x700, 0u);
}

TEST_F(Plugin, PageListsAreWrittenAsRanges) {
    int32_t id = 0;
    ASSERT_EQ(add(dir_.write("o.pdf", "x"), &id), 0);
    fa_plug_in_info* e = fa_find_entry(core_, id);
    auto* info = reinterpret_cast<equirey_info*>(*e->doc_info);
    // Consecutive pages become a range, and two are enough for one. 1, 2, 3, 5, 7, 8 splits into
    // the runs 1 to 3, 5 alone and 7 to 8, which are joined by a comma and a space.
    struct {
        std::vector<uint32_t> pages;
        const char* text;
    } cases[] = {{{1, 2, 3, 5, 7, 8}, "1-3, 5, 7-8"}, {{2, 4, 6}, "2, 4, 6"}, {{1, 2}, "1-2"}, {{9}, "9"}};
    for (auto& c : cases) {
        // The entry owns its page list, so the one from the previous round is disposed before it
        // is replaced.
        if (info->page_list) DisposeHandle(static_cast<Handle>(info->page_list));
        // A page number takes four bytes; the first case with six pages needs 24.
        Handle h = NewHandle(Size(4 * c.pages.size()));
        std::memcpy(*h, c.pages.data(), 4 * c.pages.size());
        info->page_list = h;
        info->orientation = 1;
        char out[100] = {0};
        int32_t type = 5;
        // The routine below takes no core argument, so the global handle has to point at this
        // test's record first.
        gCoreHandle = core_;
        fa_get_pages_orientation_info(id, &type, out, sizeof out);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(type, 1);
    }
}

// --- passwords ------------------------------------------------------------------------------------

TEST_F(Plugin, TheDefaultPasswordLivesInTheSessionNotInTheRecord) {
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    fa_get_set_Pref_password(core_, pname("s3cret-pw"), true);
    unsigned char back[256] = {0};
    fa_get_set_Pref_password(core_, back, false);
    EXPECT_EQ(text(back), "s3cret-pw");
    // Every byte of the record's field is checked, not just the length, so that no characters
    // remain behind a zero count.
    const fa_conversion_info* c = fa_cvif(core_);
    for (unsigned char b : c->password) ASSERT_EQ(b, 0);
    // A protected entry opens with it without keeping a copy.
    int32_t id = 0;
    ASSERT_EQ(add(dir_.write("p.pdf", "x"), &id), 0);
    fa_plug_in_info* e = fa_find_entry(core_, id);
    // The entry is marked as protected but has no password of its own; opening it then falls back
    // on the default.
    e->lock_type = 1;
    EXPECT_EQ(e->password[0], 0);
    unsigned char open[256];
    fa_entry_open_password(core_, e, open);
    EXPECT_EQ(text(open), "s3cret-pw");
    int32_t lock = 3;
    fa_get_set_password(core_, &lock, pname("own"), id, true);
    // Reset so that the 3 checked below can only come from the entry.
    lock = 0;
    unsigned char got[256];
    fa_get_set_password(core_, &lock, got, id, false);
    EXPECT_EQ(lock, 3);
    EXPECT_EQ(text(got), "own");
    fa_get_set_Pref_password(core_, pname(""), true);
}

// The default password goes to the secret store in use (the keyring on a
// desktop), and only there.
struct RecordingStore final : fa_secret_store {
    // Keeps the secrets in memory so that the test can look at what was stored and under how many
    // keys.
    std::map<std::string, std::string> kept;
    bool store(const std::string& key, const std::string& secret) override {
        kept[key] = secret;
        return true;
    }
    bool lookup(const std::string& key, std::string* secret) override {
        auto it = kept.find(key);
        // An unknown key answers false and leaves *secret as it was.
        if (it == kept.end()) return false;
        *secret = it->second;
        return true;
    }
    void clear(const std::string& key) override { kept.erase(key); }
};

TEST_F(Plugin, TheDefaultPasswordGoesToTheSecretStoreInUse) {
    RecordingStore store;
    // The plug-in is given a pointer to a local object, which stays the test's own. It has to be
    // taken out again before the function returns, or the pointer would dangle.
    fa_set_secret_store(&store);
    fa_get_set_Pref_password(core_, pname("kept-elsewhere"), true);
    ASSERT_EQ(store.kept.size(), 1u);
    EXPECT_EQ(store.kept.begin()->second, "kept-elsewhere");
    unsigned char back[256];
    fa_get_set_Pref_password(core_, back, false);
    EXPECT_EQ(text(back), "kept-elsewhere");
    // This last set has to remove the key from the store, not keep a value under it.
    fa_get_set_Pref_password(core_, pname(""), true);
    EXPECT_TRUE(store.kept.empty());
    fa_set_secret_store(nullptr);
    EXPECT_EQ(fa_keyring_store(), nullptr);  // no session bus in the tests
}

// --- preferences --------------------------------------------------------------------------------------

class Preferences : public Plugin {
  protected:
    // The file lies in the test's own folder and does not exist until the first write.
    std::filesystem::path file() { return dir_ / k_preferences_file_name; }
};

TEST_F(Preferences, DefaultsRoundTripByteForByteWithoutThePassword) {
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    fa_get_set_Pref_password(core_, pname("NeverOnDisk"), true);
    // The top position is negative on purpose, to show that the sign survives the round trip.
    int32_t w = 640, h = 480, l = 10, t = -20;
    fa_get_set_window_size_position(core_, &w, &h, &l, &t, true);
    FSSpec s = spec_of(file());
    ASSERT_EQ(fa_write_out_preferences(core_, &s, false), 0);
    ASSERT_EQ(fa_write_out_preferences(core_, &s, false), 0);  // the second replaces the first
    std::string before[6];
    // Pointers to members let one loop go through the six records. Their bytes are copied into
    // strings with the handle's size, so both length and contents are compared, and the copies do
    // not depend on handles that reading may replace.
    char** fa_core_record::*f[6] = {&fa_core_record::fnmg, &fa_core_record::fder, &fa_core_record::othr,
                                    &fa_core_record::npre, &fa_core_record::prvd, &fa_core_record::cvif};
    for (int i = 0; i < 6; ++i) before[i].assign(*((*core_)->*f[i]), size_t(GetHandleSize((*core_)->*f[i])));
    ASSERT_EQ(fa_read_in_preferences(core_, &s), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::string(*((*core_)->*f[i]), size_t(GetHandleSize((*core_)->*f[i]))), before[i]) << i;
    // Cleared so that the -20 can only come from the record that was read back.
    t = 0;
    fa_get_set_window_size_position(core_, &w, &h, &l, &t, false);
    EXPECT_EQ(t, -20);
    // No file the plug-in wrote holds the password.
    for (auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("XDG_CONFIG_HOME"))) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(testkit::read_file(entry.path()).find("NeverOnDisk"), std::string::npos) << entry.path();
    }
    // This file lies in the test's own folder, so it is checked on its own.
    EXPECT_EQ(testkit::read_file(file()).find("NeverOnDisk"), std::string::npos);
    fa_get_set_Pref_password(core_, pname(""), true);
    // The destination folder was made, and the third folder is the same.
    const fa_fder_record* d = fa_fder(core_);
    EXPECT_EQ(std::memcmp(&d->third, &d->destination, sizeof(FSSpec)), 0);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(std::getenv("HOME")) / "Documents" /
                                              "Tessivarox Conversion"));
}

TEST_F(Preferences, DamagedFilesGiveTheDefaultsAndAnAlert) {
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    FSSpec s = spec_of(file());
    ASSERT_EQ(fa_write_out_preferences(core_, &s, false), 0);
    // A 'CVIF' one byte short.
    ResFileRefNum f = FSpOpenResFile(&s, fsRdWrPerm);
    ASSERT_GT(f, 0);
    // Opening a resource file makes it the current one, and Get1Resource searches the current file
    // only.
    Handle c = Get1Resource(tvmac_fcc("CVIF"), 128);
    ASSERT_NE(c, nullptr);
    // A full record has 2968 bytes.
    SetHandleSize(c, 2967);
    // Without this mark CloseResFile would not write the shortened block back to the file.
    ChangedResource(c);
    CloseResFile(f);
    EXPECT_EQ(fa_read_in_preferences(core_, &s), 17985);

    // Through the method: defaults, 10000 and the user told; also for a file
    // that is no resource file at all.
    auto* read = rt_.host().Bind<decltype(appcore_methods::rb_fa_read_in_preferences)>(
        "rb_fa_read_in_preferences(data as Integer, f as FolderItem, logfilename as String, exists as "
        "Boolean) as "
        "Integer");
    ASSERT_NE(read, nullptr);
    // The first round leaves the shortened resource file in place; the second overwrites it with
    // plain text.
    for (std::string junk : {std::string(), std::string("not a resource file")}) {
        if (!junk.empty()) testkit::write_file(file(), junk);
        // Cleared in each round, so the count of 1 below is that round's own alert.
        rt_.alerts.clear();
        EXPECT_EQ(read(token_, rt_.host().NewFolderItem(file()), rt_.host().NewString("Conversion Log"), 1),
                  10000);
        ASSERT_EQ(rt_.alerts.size(), 1u);
        EXPECT_NE(rt_.alerts[0].text.find("default settings"), std::string::npos);
        ASSERT_NE(fa_cvif(core_), nullptr);
        // The record is usable in spite of the error: it holds the default value 46 here.
        EXPECT_EQ(fa_cvif(core_)->adv_opt, 46u);
    }
}

// Stands in for the volume query. True means that the answer is known, here 100 free bytes in
// blocks of 4096. Either output may be null.
bool no_room(const char*, uint64_t* free_bytes, uint32_t* block) {
    if (free_bytes) *free_bytes = 100;
    if (block) *block = 4096;
    return true;
}
// False means that the space cannot be found out; the outputs are left alone.
bool unknown_space(const char*, uint64_t*, uint32_t*) { return false; }

TEST_F(Preferences, AFullVolumeKeepsTheOldFileAndUnknownSpaceDoesNotRefuse) {
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    FSSpec s = spec_of(file());
    ASSERT_EQ(fa_write_out_preferences(core_, &s, false), 0);
    std::string old = testkit::read_file(file());
    // A changed field makes the next file differ from the old one, so the comparisons below can
    // tell a kept file from a rewritten one.
    fa_cvif(core_)->year = 1999;
    afs_set_space_query(&no_room);
    // -34 is the disk-full error. The old file has to be byte for byte intact afterwards.
    EXPECT_EQ(fa_write_out_preferences(core_, &s, false), -34);
    // The query is not tied to the core record, so it is put back before anything else relies on
    // it.
    afs_set_space_query(nullptr);
    EXPECT_EQ(testkit::read_file(file()), old);
    afs_set_space_query(&unknown_space);
    EXPECT_EQ(fa_write_out_preferences(core_, &s, false), 0);
    afs_set_space_query(nullptr);
    EXPECT_NE(testkit::read_file(file()), old);
}

TEST_F(Preferences, TheAddInFileIsMadeOnceAndTipsSyncIntoIt) {
    std::string folder;
    ASSERT_EQ(getAppPreferencesFolderPath(&folder), 0);
    // Removed so that the next call has to create it. Removing a file that is not there is no
    // error for std::filesystem::remove.
    std::filesystem::remove(folder + "/" + k_addin_preferences_name);
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    std::string bytes = testkit::read_file(folder + "/" + k_addin_preferences_name);
    ASSERT_EQ(bytes.size(), 9212u);
    // The number 0x40D in little-endian order, expected once in each of the two blocks. The length
    // 4 is given because the string contains zero bytes.
    EXPECT_EQ(bytes.substr(1568 + 40, 4), std::string("\x0D\x04\x00\x00", 4));
    EXPECT_EQ(bytes.substr(5224 + 40, 4), std::string("\x0D\x04\x00\x00", 4));
    EXPECT_EQ(bytes[544], '/');
    // A second call must leave the existing file as it is, byte for byte.
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    EXPECT_EQ(testkit::read_file(folder + "/" + k_addin_preferences_name), bytes);
    uint8_t show = 1, faxed = 1, sync = 0;
    fa_get_set_show_PDF_conv_tip(core_, &show, &faxed, &sync, true);
    Tessivarox_Plugin_Preferences p{};
    ASSERT_EQ(fa_read_addin_preferences(folder, &p), 0);
    // 0x40D does not contain the bit 0x40, so with sync off the word is still 0x40D. The tip
    // setting itself is kept in the core record, as the next check shows.
    EXPECT_EQ(p.blocks[0].other_flags, 0x40Du & ~0x40u);
    EXPECT_EQ(fa_othr(core_)->show_pdf_conv_tip, 1);
    sync = 1;
    show = 0;
    fa_get_set_show_PDF_conv_tip(core_, &show, &faxed, &sync, true);
    ASSERT_EQ(fa_read_addin_preferences(folder, &p), 0);
    // Worked out: 0x40D | 0x40 | 0x800 is 0xC4D, and without 0x400 that leaves 0x84D.
    EXPECT_EQ(p.blocks[1].other_flags, (0x40Du | 0x40 | 0x800) & ~0x400u);
}

TEST_F(Preferences, MethodsTurnTheRecordsIntoTheRuntimesValues) {
    ASSERT_EQ(fa_use_default_preferences(core_, pname("Conversion Log")), 0);
    gui::PluginHost& host = rt_.host();
    // The conversion log that does not exist yet: alert 1149 and 10000.
    auto* log = host.Bind<decltype(appcore_methods::rb_fa_get_set_preference_converion_log)>(
        "rb_fa_get_set_preference_converion_log(data as Integer,ByRef f1 as FolderItem, ByRef error as "
        "Integer, set "
        "as Boolean)");
    ASSERT_NE(log, nullptr);
    tvgui_folder_item* item = nullptr;
    int32_t error = -1;
    log(token_, &item, &error, 0);
    // Even with the error the item is filled in, so the caller learns where the log is expected to
    // be.
    EXPECT_EQ(error, 10000);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::filesystem::path(item->path).filename(), "Conversion Log");
    ASSERT_EQ(rt_.alerts.size(), 1u);
    EXPECT_NE(rt_.alerts[0].text.find("conversion log"), std::string::npos);
    // A file that exists: setting it and reading it back both give 0, and the path is the same.
    tvgui_folder_item* chosen = host.NewFolderItem(dir_.write("my.log", "").string());
    log(token_, &chosen, &error, 1);
    EXPECT_EQ(error, 0);
    log(token_, &item, &error, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(item->path, chosen->path);
    // Column sizes through a memory block; a block too small is left alone.
    auto* columns = host.Bind<decltype(appcore_methods::rb_fa_get_set_column_sizes)>(
        "rb_fa_get_set_column_sizes(data as Integer,ByRef typedata as MemoryBlock,type as Boolean,flag as "
        "Boolean)");
    ASSERT_NE(columns, nullptr);
    tvgui_memory_block* block = host.NewMemoryBlock(18);
    // The bytes run from 1 to 18, so finding 18 in the last column shows that the whole block was
    // taken over.
    for (size_t i = 0; i < 18; ++i) block->bytes[i] = uint8_t(i + 1);
    columns(token_, &block, 0, 1);
    EXPECT_EQ(fa_npre(core_)->columns1[17], 18);
    // A read needs 18 bytes. This block has 4 and must be neither enlarged nor written to.
    tvgui_memory_block* small = host.NewMemoryBlock(4);
    columns(token_, &small, 0, 0);
    EXPECT_EQ(small->bytes.size(), 4u);
    EXPECT_EQ(small->bytes[0], 0);
    // A ByRef String in and out.
    auto* pw = host.Bind<decltype(appcore_methods::rb_fa_get_set_Pref_password)>(
        "rb_fa_get_set_Pref_password(data as Integer ,ByRef password as String,set as Boolean)");
    ASSERT_NE(pw, nullptr);
    // The umlauts take more than one byte each in UTF-8, so the round trip also covers the text
    // conversion in both directions.
    tvgui_string* in = host.NewString("pässwört");
    pw(token_, &in, 1);
    tvgui_string* out = nullptr;
    pw(token_, &out, 0);
    EXPECT_EQ(gui::PluginHost::Text(out), "pässwört");
    tvgui_string* none = host.NewString("");
    pw(token_, &none, 1);
    // A Double through ByRef: the page size of the batch entry's document
    // is not there, so nothing is answered.
    auto* size = host.Bind<decltype(appcore_methods::rb_fa_get_doc_insp_description)>(
        "rb_fa_get_doc_insp_description(data as integer,unique_id as integer,ByRef producer as string,ByRef "
        "created as "
        "string,ByRef author as string,ByRef title as string,ByRef subject as string,ByRef keyword as "
        "string,ByRef "
        "pdf_version as double,ByRef page_width as double,ByRef page_height as double,ByRef application as "
        "string,ByRef filetype as Boolean,password as string) as Boolean");
    ASSERT_NE(size, nullptr);
    // One variable serves the three Double outputs, so a remaining -1 shows that none of them was
    // written. Id 42 belongs to no entry, and the method answers 0.
    double w = -1;
    tvgui_string* s[7] = {};
    uint8_t ft = 0;
    EXPECT_EQ(size(token_, 42, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &w, &w, &w, &s[6], &ft,
                   host.NewString("")),
              0);
    EXPECT_EQ(w, -1);
}

// These routines work on a plain settings record, so no runtime or core record is set up. The
// fields are filled in step by step, just before the word they matter for.
TEST(DefaultWords, OptionWordsFromTheDefaultSettings) {
    fa_conversion_info d{};
    d.conv_kind = 0x40000000;
    d.processing_type = 2;
    d.all_pages = 1;
    // The kind 0x40000000 passes through unchanged; the remaining 0x8040 comes from the other
    // fields.
    EXPECT_EQ(fa_get_conversion_settings(d), 0x40008040u);
    d.only_img_processing = 2;
    EXPECT_EQ(fa_get_advance_conversion_settings(d), 0x800u);
    d.add_nav = 4;
    d.align_nav = 2;
    EXPECT_EQ(fa_get_write_filter_options(d), 64u);
}

// --- fonts ------------------------------------------------------------------------------------------------

TEST(FontScripts, NumbersScriptsAndLanguages) {
    // From 16384 on, 512 numbers make one script: 16896 gives (16896 - 16384) / 512 + 1 = 2, and
    // 28672 gives 25. The numbers 19968, 30976 and 32256 depart from this with 0, 35 and 0. A
    // script without a language of its own gives back the fallback that was passed in, here -9.
    struct {
        uint32_t number;
        long script;
        int32_t language;
    } cases[] = {{1, 0, 1},       {16384, 1, 2}, {16896, 2, 4},       {19968, 0, 1}, {30976, 35, -9},
                 {30720, 29, -9}, {32256, 0, 1}, {k_font_symb, 0, 6}, {8, 0, 6},     {28672, 25, 3}};
    for (auto& c : cases) {
        EXPECT_EQ(FontIDToEncoding(c.number), c.script) << c.number;
        EXPECT_EQ(fa_language_of_font_number(c.number, -9), c.language) << c.number;
    }
    // Codes without a counterpart fall back to 1 in this direction and to 0 in the other.
    EXPECT_EQ(GetLanguageCodeFromEncoding(5), 1u);
    EXPECT_EQ(GetEndodingFromLanguageCode(16), 0);
    EXPECT_EQ(GetEndodingFromLanguageCode(65), 0);
    EXPECT_EQ(GetEndodingFromLanguageCode(96), 6);
}

TEST(FontNames, NamesResolveToInstalledFamiliesWithTheirStyle) {
    // Style 2 is bold and 4 is italic. The style may follow a hyphen, a comma or a space, and
    // suffixes such as PS and MT are ignored. A name that cannot be resolved stays as it is, with
    // style 0.
    struct {
        const char* name;
        bool found;
        const char* family;
        uint32_t style;
    } cases[] = {
        {"Liberation Serif", true, "Liberation Serif", 0},
        {"LiberationSerif-Bold", true, "Liberation Serif", 2},
        {"Liberation Sans,Bold", true, "Liberation Sans", 2},
        {"LiberationSansPS-BoldMT", true, "Liberation Sans", 2},
        {"Liberation Mono Italic", true, "Liberation Mono", 4},
        {"NoSuchFont-Regular", false, "NoSuchFont-Regular", 0},
    };
    for (auto& c : cases) {
        unsigned char name[128] = {0};
        name[0] = uint8_t(std::strlen(c.name));
        std::memcpy(name + 1, c.name, name[0]);
        uint32_t style = 0;
        // The buffer is both input and output: the family name replaces the name that was asked
        // for.
        EXPECT_EQ(CheckAndGetRealFontNameOnSystem(name, 1, &style), c.found) << c.name;
        EXPECT_EQ(text(name), c.family) << c.name;
        EXPECT_EQ(style, c.style) << c.name;
    }
}

TEST(FontLists, TheSystemListsHoldTheInstalledFamiliesByLanguage) {
    // The expected counts hold on a system whose only matching fonts are the three Liberation
    // families.
    ASSERT_EQ(MyGetFontObjects(), 0);
    fa_system_font** english = fa_font_list_for_language(1, false);
    ASSERT_EQ(fa_font_list_count(english), 3);  // Mono, Sans, Serif, in byte order
    EXPECT_EQ(text((*english)[0].name), "Liberation Mono");
    // 65 is 64 | 1: one entry carries a bit for each language the family covers.
    EXPECT_EQ((*english)[0].language, 65u);
    EXPECT_EQ(fa_font_list_count(fa_font_list_for_language(8, false)), 3);  // they cover Cyrillic too
    EXPECT_EQ(fa_font_list_count(fa_font_list_for_language(2, false)), 0);
    EXPECT_EQ(fa_system_family("sans-serif", "ja"), "");  // no family covers Japanese
    EXPECT_EQ(fa_system_family("sans-serif", nullptr).rfind("Liberation", 0), 0u);
    // There is no list for language 0, while -1 below selects the one that holds the families of
    // all languages.
    EXPECT_EQ(fa_font_list_for_language(0, false), nullptr);
    // Adding a family that is already listed must not create a second entry. The new language's
    // bit 128 joins the 65 it had, which makes 193.
    sort_font_name_list(k_lang_greek, (*english)[2].name, false, true);
    fa_system_font** all = fa_font_list_for_language(-1, false);
    EXPECT_EQ((*all)[2].language, 65u | 128u | 64u);
    // The first byte is the length, 7. A name that begins with a dot is not listed, so the count
    // stays at 3.
    unsigned char dotted[] = "\x07.Hidden";
    sort_font_name_list(k_lang_english, dotted, false, true);
    EXPECT_EQ(fa_font_list_count(all), 3);
    uint8_t found = 1;
    unsigned char name[256];
    // Positions run from 0 to 2, so 3 is just past the end.
    fa_get_fontlist(1, name, 3, &found);
    EXPECT_EQ(found, 0);
    fa_get_fontlist(1, name, 1, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(text(name), "Liberation Sans");
}

}  // namespace
