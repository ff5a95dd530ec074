// A conversion's options record and its in-process steps, against a
// scripted engine that records what each call was handed; the conversion
// through the server, against a scripted server on the loopback address.
#include "plugin/conversion.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/client.h"
#include "fake_runtime.h"
#include "methods.h"
#include "plugin/docinfo.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"
#include "plugin/progress.h"
#include "plugin/server_client.h"
#include "scripted_server.h"
#include "server/socket_io.h"
#include "testkit/testkit.h"

namespace {

using appcore_test::FakeRuntime;

// A pointer slot's value (the record is packed: its slots are read, never
// referred to).
void* slot(const conversion_options* o, int n) { return o->slots[n]; }

// What the scripted engine saw and answers.
struct script {
    // One entry per engine call, in call order, so a test can check both which calls were made and
    // that no others were.
    std::vector<long> selectors;
    long read_answer = 0, write_answer = 0;
    // These are copied during the call itself, because the options record may be changed again or
    // freed before the test gets to look.
    uint32_t kind_at_read = 0, kind_at_write = 0, image_type_at_write = 0;
    void* disposed = nullptr;
    std::vector<uint32_t> skipped;  // handed back by the read
    bool had_password = false;
};
// The engine entry is bound as a bare function, so what it saw and what it should answer have to
// live in a global. SetUp replaces it with a fresh value, so nothing carries over from the test
// before.
script g_script;
int g_document;  // the address stands for the engine's document

// Logs the selector, then acts on the three calls the tests care about. A read or write gives the
// scripted answer; a disposal notes which document it was handed and, like any other selector,
// answers 0.
long scripted_engine(long selector, void* record, void*) {
    g_script.selectors.push_back(selector);
    auto* rec = static_cast<nuvik_iorec_block*>(record);
    if (selector == nuvik_sel::kRead) {
        conversion_options* o = rec->options;
        g_script.kind_at_read = o->kind;
        g_script.had_password = o->slots[conversion_slot::kPassword] != nullptr;
        o->kind = 0xFFFFFFFF;  // the read's own changes are undone
        o->warnings = 0x11;
        if (!g_script.skipped.empty()) {
            // The list is a 32-bit count followed by that many page numbers, all in the machine's
            // own byte order. For pages 3, 7 and 9 that is 16 bytes holding 3, 3, 7, 9, the first
            // 3 being the count.
            Ptr list = NewPtrClear(long(4 * (g_script.skipped.size() + 1)));
            uint32_t n = uint32_t(g_script.skipped.size());
            std::memcpy(list, &n, 4);
            std::memcpy(list + 4, g_script.skipped.data(), 4 * n);
            o->slots[conversion_slot::kSkippedPages] = list;
        }
        // The document is handed over whatever read_answer says, so even a failing read leaves one
        // in the record.
        rec->document = &g_document;
        return g_script.read_answer;
    }
    if (selector == nuvik_sel::kWrite) {
        g_script.kind_at_write = rec->options->kind;
        g_script.image_type_at_write = rec->options->image_type;
        return g_script.write_answer;
    }
    // The disposal's record is read by position: the document pointer is the eight bytes at offset
    // 8. memcpy takes them out without assuming alignment, and the fixed 8 relies on 64-bit
    // pointers.
    if (selector == nuvik_sel::kDispose) std::memcpy(&g_script.disposed, reinterpret_cast<char*>(rec) + 8, 8);
    return 0;
}

// A list of one filter record of a file type and further bytes.
char** one_filter(const char* name, uint32_t type, const char* further) {
    // The block starts zeroed, so the bytes after the name and the further text stay 0 and need no
    // terminator of their own. The caller gets the handle, and a test that swaps a filter list
    // disposes of the old one first.
    Handle h = NewHandleClear(sizeof(fa_filters_record));
    auto* r = reinterpret_cast<fa_filters_record*>(*h);
    r->name[0] = uint8_t(std::strlen(name));
    std::memcpy(r->name + 1, name, r->name[0]);
    r->file_type = type;
    std::memcpy(r->further, further, std::strlen(further));
    return h;
}

// Writes a length byte and then the text, with no NUL after it. The length must fit one byte, so s
// may hold at most 255 characters, and out needs one byte more than s. Returning out lets the call
// stand directly as an argument.
unsigned char* pstring(unsigned char* out, const std::string& s) {
    out[0] = uint8_t(s.size());
    std::memcpy(out + 1, s.data(), s.size());
    return out;
}

// Sets up a running core with one reader, one writer and one list entry, all bound to the scripted
// engine. Tests alter the entry, the filters or the settings before calling the step they check.
class Conversion : public ::testing::Test {
  protected:
    void SetUp() override {
        rt_.Start();
        fa_set_background_flag(false);
        fa_init_app(false);
        token_ = fa_init_core_handle(nullptr, 0);
        core_ = fa_core_from_token(token_);
        ASSERT_NE(core_, nullptr);
        unsigned char log[256];
        ASSERT_EQ(fa_use_default_preferences(core_, pstring(log, "Conversion Log")), 0);
        // The script is cleared before the engine is bound, so a call made from here on is
        // recorded against this test alone.
        g_script = script{};
        fa_bind_engine_entry(&scripted_engine);
        (*core_)->filters[k_filters_document_readers] = one_filter("PDF Document", tvmac_fcc("PDF "), "pdf");
        (*core_)->filters[k_filters_document_writers] =
            one_filter("Unicode UTF-8 Windows", tvmac_fcc("TEXT"), "txt");
        // One list entry of a 12-page document, as adding a file leaves it.
        Handle list = NewHandleClear(sizeof(fa_plug_in_info));
        // Points straight into the list's block, so a change made through entry_ is what the
        // conversion code reads. It holds only while that block is neither moved nor freed.
        entry_ = reinterpret_cast<fa_plug_in_info*>(*list);
        (*core_)->conversion_list = list;
        // The tests look the entry up by this id; 77 and 99 serve as ids that are not in the list.
        entry_->unique_id = 4;
        entry_->file_spec = spec_of(dir_.write("a.pdf", "%PDF"));
        entry_->source_object_type = k_object_wp;
        entry_->object_type = k_object_wp;
        entry_->num_of_pages = 12;
        entry_->start_page = 1;
        // Deliberately beyond the 12 pages, so that a last page of 12 in the options shows the
        // range was cut to the document.
        entry_->end_page = 500;
        entry_->options = conversion_kind::kWordProcessing | conversion_kind::kFlowing;
        entry_->img_type = tvmac_fcc("JPEG");
        entry_->img_resolution = 150;
        entry_->page_image_resolution = 300;
        entry_->page_image_compression = 5;
        // Has a bit set above the low 16, so the 0x64 expected in the options record shows that
        // only the low half is carried over.
        entry_->page_image_scale = 0x10064;
    }
    void TearDown() override {
        // The core quits while the scripted engine is still bound, so an engine call made on the
        // way out would still have somewhere to go.
        fa_quit(core_);
        fa_bind_engine_entry(nullptr);
    }
    static FSSpec spec_of(const std::filesystem::path& p) {
        FSSpec s{};
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(fa_spec_from_path(p.c_str(), &s)) << p;
        return s;
    }
    conversion_options* options() { return (*core_)->options; }
    // Reads the same field as options(), under a name that still works in a test that has a local
    // variable called options.
    conversion_options* options_of_core() { return (*core_)->options; }
    FakeRuntime rt_;
    int32_t token_ = 0;
    fa_core_handle core_ = nullptr;
    fa_plug_in_info* entry_ = nullptr;
    testkit::TempDir dir_{"appcore-conversion"};
};

TEST_F(Conversion, TheOptionsRecordComesFromTheEntryAndTheSettings) {
    pstring(fa_cvif(core_)->substitute[0], "Liberation Serif");
    fa_cvif(core_)->substitute[4][0] = 0;  // no Korean font: its slot stays empty
    ASSERT_EQ(fa_create_file_options(core_, 4), 0);
    conversion_options* o = options();
    EXPECT_EQ(o->first_page, 1u);
    EXPECT_EQ(o->last_page, 12u) << "the last page is the document's";
    entry_->options |= 0x40;  // all pages, whatever the range says
    // A range of page 3 alone, which the all-pages bit must override: the record still has to say
    // 1 to 12.
    entry_->start_page = entry_->end_page = 3;
    ASSERT_EQ(fa_create_file_options(core_, 4), 0);
    // The pointer is fetched again after each build, since the earlier record may have been
    // replaced.
    o = options();
    EXPECT_EQ(o->first_page, 1u);
    EXPECT_EQ(o->last_page, 12u);
    EXPECT_EQ(o->resolution, 150u);
    EXPECT_EQ(o->image_type, tvmac_fcc("JPEG"));
    EXPECT_EQ(o->page_image_scale, 0x64);
    EXPECT_EQ(slot(o, conversion_slot::kPassword), nullptr) << "no password: none sent";
    // The font slots follow the order of the substitute settings: setting 0 goes to the first slot
    // and setting 4 to the first slot plus 4.
    auto* english = static_cast<unsigned char*>(o->slots[conversion_slot::kSubstFontFirst]);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(english + 1), english[0]), "Liberation Serif");
    EXPECT_EQ(english[english[0] + 1], 0) << "NUL-terminated too";
    EXPECT_EQ(slot(o, conversion_slot::kSubstFontFirst + 4), nullptr);

    // Page images: their own resolution and compression, no image type for a
    // list entry; the batch entry always takes the image type.
    entry_->options = conversion_kind::kPageImages;
    entry_->password[0] = 0;
    ASSERT_EQ(fa_create_file_options(core_, 99), 0) << "an id not in the list reads the first entry";
    EXPECT_EQ(options()->resolution, 300u);
    EXPECT_EQ(options()->compression, 5u);
    EXPECT_EQ(options()->image_type, 0u);
    // This record is built directly, not stored in the core, so the test has to dispose of it
    // itself.
    conversion_options* batch = nullptr;
    ASSERT_EQ(fa_build_conversion_options(core_, entry_, true, &batch), 0);
    EXPECT_EQ(batch->image_type, tvmac_fcc("JPEG"));
    fa_dispose_conversion_options(batch);

    // An entry's own password reaches the engine as UTF-16.
    pstring(entry_->password, "pw");
    ASSERT_EQ(fa_create_file_options(core_, 4), 0);
    auto* pw = static_cast<uint16_t*>(options()->slots[conversion_slot::kPassword]);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw[0], u'p');
    // Two letters take units 0 and 1, so unit 2 must be the terminator.
    EXPECT_EQ(pw[2], 0);
}

TEST(ConversionWrite, TheWriteAdjustmentByOutputKind) {
    struct row {
        uint32_t kind, adv;
        uint8_t byte44;
        uint32_t want_kind, want_adv, want_image;
    };
    const uint32_t ppt = conversion_kind::kPresentation;
    // Each row gives the kind, the advanced options and byte 44 going in, then the kind, advanced
    // options and image type expected out. In the third row byte 44 is set but the kind is 0x20,
    // and the image type is still 'PICT'.
    const row rows[] = {
        // word processing: 'PICT', or 'BMPf' when byte 44 asks for it
        {0x1, 0, 0, 0x1, 0, tvmac_fcc("PICT")},
        {0x1, 0, 1, 0x1, 0, tvmac_fcc("BMPf")},
        {0x20, 0, 1, 0x20, 0, tvmac_fcc("PICT")},
        // presentation: text, table, graphics and annotations bits go
        {ppt | 0x4000 | 0x1000000 | 0x4000E, 0x782, 0, ppt | 0x4000, 0, 0},
        // extract only text: no properties, no resolution bits
        {ppt | 0x1000 | 0x20000 | 0x300000, 0, 0, ppt | 0x1000, 0, 0},
        {ppt | 0x800 | 0x1000000 | 0x20000, 0, 0, ppt | 0x800, 0, 0},
    };
    for (const row& r : rows) {
        // A zeroed record for each row, so an expected image type of 0 means the adjustment left
        // it unset.
        conversion_options o{};
        o.kind = r.kind;
        o.adv_options = r.adv;
        o.byte44 = r.byte44;
        set_options_for_presentation_write(&o);
        EXPECT_EQ(o.kind, r.want_kind) << std::hex << r.kind;
        EXPECT_EQ(o.adv_options, r.want_adv) << std::hex << r.kind;
        EXPECT_EQ(o.image_type, r.want_image) << std::hex << r.kind;
    }
}

TEST(ConversionWrite, SkippedPagesText) {
    const uint32_t three[] = {3, 7, 9};
    fa_skip_pages_text(three, 3);
    EXPECT_STREQ(skip_page_sring, "3,7,9");
    // Also checks that the text of the call before is cleared: no pages must give an empty string,
    // not "3,7,9" again.
    fa_skip_pages_text(nullptr, 0);
    EXPECT_STREQ(skip_page_sring, "");
    // Too many to hold: the text stops before a number that would not fit.
    std::vector<uint32_t> many(400, 123456);
    fa_skip_pages_text(many.data(), many.size());
    std::string t = skip_page_sring;
    EXPECT_LT(t.size(), k_skip_page_text_size);
    EXPECT_EQ(t.back(), '6');
    // Each number takes six digits and all but the last a comma, so n whole numbers take 7n - 1
    // characters: two make 13, and 13 % 7 is 6. Another remainder would mean a number was cut
    // short or a comma left hanging.
    EXPECT_EQ(t.size() % 7, 6u);
}

TEST_F(Conversion, AReadAndAWriteInProcess) {
    fa_cvif(core_)->skip_pages = 1;
    g_script.skipped = {3, 7, 9};
    // Starts as true, so the false checked below must have been written by the call.
    bool same = true;
    FSSpec source{};
    ASSERT_EQ(fa_open_before_read(core_, 4, &same, &source, false), 0);
    EXPECT_FALSE(same);
    EXPECT_TRUE(fa_check_if_file_is_same(&source, &entry_->file_spec));
    ASSERT_EQ(fa_read_file(core_, true), 0);
    // Full to retain: retain layout instead of flowing text; skip pages from
    // the settings.
    EXPECT_EQ(g_script.kind_at_read & (conversion_kind::kFlowing | conversion_kind::kRetainLayout),
              conversion_kind::kRetainLayout);
    EXPECT_TRUE(g_script.kind_at_read & conversion_kind::kSkipPages);
    EXPECT_EQ(options()->kind, g_script.kind_at_read) << "the engine's change is undone";
    // The warnings outlive the read although the kind is put back: they are copied out to the
    // global.
    EXPECT_EQ(g_warnings, 0x11u);
    EXPECT_STREQ(skip_page_sring, "3,7,9");
    // Once turned into text the engine's list is no longer held in the record, so a later step
    // does not meet it again.
    EXPECT_EQ(slot(options(), conversion_slot::kSkippedPages), nullptr);
    EXPECT_EQ((*core_)->document, &g_document);

    FSSpec dest = spec_of(dir_.write("a.txt", ""));
    ASSERT_EQ(fa_open_before_write(core_, &dest, 4, false), 0);
    EXPECT_EQ(fa_write_file(core_), 0);
    EXPECT_EQ(g_script.image_type_at_write, tvmac_fcc("PICT"));
    EXPECT_EQ(g_script.disposed, &g_document);
    EXPECT_EQ((*core_)->document, nullptr);
    EXPECT_EQ(options(), nullptr);
    EXPECT_EQ((*core_)->destination, nullptr);
    // Exactly three calls: the read, the write and the disposal. A write that succeeds drops the
    // document itself, so the test makes no separate disposal call.
    EXPECT_EQ(g_script.selectors, (std::vector<long>{2, 3, 4}));
}

TEST_F(Conversion, SameTypesMeanNothingToConvertExceptPlainText) {
    struct row {
        uint32_t reader, writer;
        const char* reader_further;
        const char* writer_further;
        bool same;
    };
    // Both the file type and the first four further bytes must match. "pdfa1" and "pdfa2" share
    // "pdfa" and count as the same, "pdf" and "pda" differ in the third byte, and the last row has
    // equal further bytes but different types. Two plain text filters match in full and still have
    // to be converted.
    const row rows[] = {
        {tvmac_fcc("PDF "), tvmac_fcc("PDF "), "pdf", "pdf", true},
        {tvmac_fcc("PDF "), tvmac_fcc("PDF "), "pdfa1", "pdfa2", true},  // only four bytes count
        {tvmac_fcc("PDF "), tvmac_fcc("PDF "), "pdf", "pda", false},
        {tvmac_fcc("TEXT"), tvmac_fcc("TEXT"), "txt", "txt", false},
        {tvmac_fcc("PDF "), tvmac_fcc("TEXT"), "pdf", "pdf", false},
    };
    for (const row& r : rows) {
        // The lists in place are released before new ones are stored, since one_filter allocates a
        // handle each time.
        for (short t : {k_filters_document_readers, k_filters_document_writers})
            DisposeHandle((*core_)->filters[t]);
        (*core_)->filters[k_filters_document_readers] = one_filter("R", r.reader, r.reader_further);
        (*core_)->filters[k_filters_document_writers] = one_filter("W", r.writer, r.writer_further);
        // Starts as the opposite of what is expected, so a call that left it untouched would fail
        // the row.
        bool same = !r.same;
        FSSpec source;
        ASSERT_EQ(fa_open_before_read(core_, 4, &same, &source, false), 0);
        EXPECT_EQ(same, r.same) << r.reader_further << " " << r.writer_further;
    }
    // The method steps with same set do nothing.
    EXPECT_EQ(appcore_methods::rb_fa_read_file(token_, 1, 0), 0);
    // The null destination is never needed here, because the step returns before doing any work.
    EXPECT_EQ(appcore_methods::rb_fa_open_before_write(token_, nullptr, 4, 0, 1), 0);
    // Covers the five opens above as well: opening before a read makes no engine call.
    EXPECT_TRUE(g_script.selectors.empty());
}

TEST_F(Conversion, TheMethodsKeepEngineCodesWholeAndAlertQuietly) {
    struct row {
        long write_answer;
        int32_t result;
        bool alert;
    };
    // 65543 is 65536 + 7 and comes back as 7, while 65550, which is 65536 + 14, is passed on
    // unreduced. So the offset is not taken off codes in general.
    const row rows[] = {
        {65543, 7, false},     // nothing to write: the application's own message
        {-1, 4999, true},      // the engine lost
        {65550, 65550, true},  // the engine's own codes stay whole
        {65580, 65580, true}, {-43, -43, true},
    };
    uint8_t show = 1;
    fa_get_set_show_alert(core_, &show, true);
    FSSpec dest = spec_of(dir_.write("a.txt", ""));
    for (const row& r : rows) {
        g_script.write_answer = r.write_answer;
        bool same;
        FSSpec source;
        ASSERT_EQ(fa_open_before_read(core_, 4, &same, &source, false), 0);
        ASSERT_EQ(fa_read_file(core_, false), 0);
        ASSERT_EQ(fa_open_before_write(core_, &dest, 4, false), 0);
        // Alerts pile up in the runtime over the rows, so each row compares against the count just
        // before its own write.
        size_t alerts = rt_.alerts.size();
        EXPECT_EQ(appcore_methods::rb_fa_write_file(token_), r.result) << r.write_answer;
        EXPECT_EQ(rt_.alerts.size(), alerts + (r.alert ? 1 : 0)) << r.write_answer;
        // A failed write keeps the read's document until it is disposed of.
        EXPECT_EQ((*core_)->document, &g_document);
        // Needed between rows: the next row begins a new read, and a failed write has left the
        // last document in the core.
        appcore_methods::rb_fa_dispose_data_during_convert(token_);
        EXPECT_EQ((*core_)->document, nullptr);
    }
    // With the preference off the code comes back without an alert.
    show = 0;
    fa_get_set_show_alert(core_, &show, true);
    // The engine is now lost during the read instead of the write; the code is the same 4999, and
    // only the alert is held back.
    g_script.read_answer = -1;
    bool same;
    FSSpec source;
    ASSERT_EQ(fa_open_before_read(core_, 4, &same, &source, false), 0);
    size_t alerts = rt_.alerts.size();
    EXPECT_EQ(appcore_methods::rb_fa_read_file(token_, 0, 0), 4999);
    EXPECT_EQ(rt_.alerts.size(), alerts);
}

// --- through the server ----------------------------------------------------------

using appcore_test::reply;
using appcore_test::ScriptedServer;
using tvproto::MessageType;

// Adds what a conversion through the server needs: a private directory where client and scripted
// server find each other, a destination file, and a starter that only counts how often it is
// called.
class ServerConversion : public Conversion {
  protected:
    void SetUp() override {
        // The base goes first, because the lines below use the core and the temporary directory it
        // prepares.
        Conversion::SetUp();
        // Tests hand this same directory to ScriptedServer, which is how the client comes to find
        // that server and not a real one.
        setenv("TV_SERVER_INFO_DIR", (dir_ / "server").c_str(), 1);
        // No typeface library and no substitution fonts unless a test sets them.
        fa_cvif(core_)->tfl_options = 0;
        for (auto& f : fa_cvif(core_)->substitute) f[0] = 0;
        fa_set_server_starter([this] { ++starts_; });
        // The progress state is shared by the whole process, and the cancel test leaves it set to
        // cancelled; without this a later conversion would stop before it began.
        appcore::progress().error = 0;
        dest_ = spec_of(dir_.write("a.txt", ""));
    }
    void TearDown() override {
        // The starter holds a pointer to this fixture, so it must be taken out before the fixture
        // is destroyed.
        fa_set_server_starter(nullptr);
        unsetenv("TV_SERVER_INFO_DIR");
        Conversion::TearDown();
    }
    // Log lines are asked for only when the caller passes a string to receive them.
    long convert(int32_t id, std::string* log = nullptr) {
        return fa_convert_file_using_server(core_, &dest_, id, log, log != nullptr, false);
    }
    int starts_ = 0;
    FSSpec dest_{};
};

TEST_F(ServerConversion, ARequestGoesInPartsAndTheRepliesAreKept) {
    ScriptedServer server((dir_ / "server").string());
    server.answer = [](int fd) {
        reply(fd, 0, 0);  // progress messages are passed over
        tvproto::send_header(fd, MessageType{3, 0, 0, 0, 0});
        uint8_t pages[16];
        // The first number is the count and the rest are the pages, so 3, 2, 5, 9 becomes the text
        // "2,5,9". Four numbers of four bytes make the 16 announced in the reply.
        const uint32_t list[4] = {3, 2, 5, 9};
        for (int i = 0; i < 4; ++i) tvproto::write_u32_le(pages + 4 * i, list[i]);
        reply(fd, tvproto::k_reply_skipped_pages, 16);
        tvproto::send_all(fd, pages, 16);
        reply(fd, tvproto::k_reply_result, 0, 0, 0x11);
    };
    // Unlike fa_create_file_options, which falls back to the first entry, this path refuses an
    // unknown id before it connects.
    EXPECT_EQ(convert(77), 0) << "an id not in the list converts nothing";
    EXPECT_EQ(server.connections, 0);

    EXPECT_EQ(convert(4), 0);
    // Without password, fonts or font list only the parts that always go.
    EXPECT_EQ(server.part_numbers(), (std::vector<int32_t>{1, 2, 3, 36, -1}));
    const auto& options = server.parts[0].payload;
    ASSERT_EQ(options.size(), tvproto::k_wire_options_size);
    EXPECT_EQ(tvproto::read_u32_le(&options[56]), 4u) << "the entry's id";
    EXPECT_EQ(tvproto::read_u32_le(&options[60]), 1u) << "the plug-in's cancel selector";
    EXPECT_EQ(tvproto::read_u32_le(&options[4]) & 0x1, 0x1u) << "a document writer";
    char path[1024];
    ASSERT_TRUE(fa_spec_path(&entry_->file_spec, path, sizeof path));
    // The payload must equal the path exactly, so it travels without a terminating NUL.
    EXPECT_EQ(std::string(server.parts[1].payload.begin(), server.parts[1].payload.end()), path);
    EXPECT_EQ(server.parts[3].header.msg_value, 0u) << "the writer index";
    EXPECT_STREQ(skip_page_sring, "2,5,9");
    EXPECT_EQ(g_warnings, 0x11u);
    EXPECT_EQ(options_of_core(), nullptr) << "the options record is freed";
    EXPECT_EQ(starts_, 0);
}

TEST_F(ServerConversion, ASpreadsheetWithPasswordFontsAndFontListAndTheLog) {
    for (short t : {k_filters_document_writers}) DisposeHandle((*core_)->filters[t]);
    (*core_)->filters[k_filters_document_writers] =
        one_filter("Microsoft Excel 2007", tvmac_fcc("XLSX"), "xlsx");
    entry_->options = conversion_kind::kSpreadsheet | conversion_kind::kRetainLayout;
    pstring(entry_->sheet_name, "Bl\xC3\xA4tter");
    pstring(entry_->password, "pw");
    pstring(fa_cvif(core_)->substitute[1], "Noto Sans CJK JP");
    pstring(fa_cvif(core_)->cust_curr, "EU");  // shorter than three: only its own bytes
    fa_cvif(core_)->year = 1904;
    // A document font list of two records; the first is not installed.
    Handle info = NewHandleClear(sizeof(equirey_info));
    Handle fonts = NewHandleClear(2 * sizeof(Document_fontlist));
    auto* f = reinterpret_cast<Document_fontlist*>(*fonts);
    f[0].unsupported = 1;
    pstring(f[0].font_name, "Foo");
    f[1].unsupported = 0;
    pstring(f[1].font_name, "Liberation Sans");
    // The font list hangs off the document info, which hangs off the entry. f keeps pointing into
    // the same block, so the test can later read there what the server sent back.
    reinterpret_cast<equirey_info*>(*info)->font_list = fonts;
    entry_->doc_info = info;

    ScriptedServer server((dir_ / "server").string());
    server.answer = [](int fd) {
        // The server's choice of substitute comes back in the records.
        std::vector<uint8_t> back(2 * sizeof(Document_fontlist), 0);
        auto* r = reinterpret_cast<Document_fontlist*>(back.data());
        r[0].unsupported = 1;
        pstring(r[0].font_name, "Foo");
        pstring(r[0].sub_name, "Liberation Serif");
        r[0].language = k_lang_english;
        // Announces the size of one record and the number of records; the bytes of both follow.
        // The second goes back as zeros.
        reply(fd, tvproto::k_reply_font_list, sizeof(Document_fontlist), 2);
        tvproto::send_all(fd, back.data(), back.size());
        reply(fd, tvproto::k_reply_result, 0);
    };
    std::string log;
    ASSERT_EQ(convert(4, &log), 0);
    // Against the plain request, four parts are added before the closing -1: the password, the
    // Japanese font, the font list and the spreadsheet settings.
    EXPECT_EQ(server.part_numbers(), (std::vector<int32_t>{1, 2, 3, 36, 6, 9, 16, 37, -1}));
    // UTF-16 with the low byte first and a two-byte terminator, so two letters take six bytes.
    EXPECT_EQ(server.parts[4].payload, (std::vector<uint8_t>{'p', 0, 'w', 0, 0, 0}));
    EXPECT_EQ(server.parts[5].payload[0], 16) << "the Japanese font, length-prefixed";
    EXPECT_EQ(server.parts[6].header.msg_count, 2u);
    const auto& sheet = server.parts[7].payload;
    ASSERT_EQ(sheet.size(), 76u);
    // The name arrives as UTF-8, where the third letter takes two bytes. As UTF-16 it is the
    // single unit 0xE4 at index 2, hence offset 4.
    EXPECT_EQ(tvproto::read_u16_le(&sheet[4]), 0xE4) << "the sheet name as UTF-16";
    EXPECT_EQ(tvproto::read_u16_le(&sheet[64]), u'E');
    EXPECT_EQ(tvproto::read_u16_le(&sheet[68]), 0) << "the currency text ends after its two letters";
    EXPECT_EQ(tvproto::read_u32_le(&sheet[72]), 1904u);
    EXPECT_EQ(tvproto::read_u32_le(&server.parts[0].payload[12]) & 0x1, 0x1u) << "an Office 2007 writer";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f[0].sub_name + 1), f[0].sub_name[0]), "Liberation Serif");
    // Only the font marked as not installed gets a line; the installed one is left out.
    EXPECT_EQ(log, "Foo - Liberation Serif\n");
}

TEST_F(ServerConversion, LostConnectionsAndAMissingServer) {
    {
        ScriptedServer server((dir_ / "server").string());
        // A connection closed without a result gives 4999, the same code the in-process steps give
        // when the engine is lost.
        server.answer = [](int) {};  // closes before the result
        EXPECT_EQ(convert(4), 4999);
    }
    {
        ScriptedServer server((dir_ / "server").string());
        // The code travels as an unsigned 32-bit number and has to come back negative.
        server.answer = [](int fd) { reply(fd, tvproto::k_reply_result, uint32_t(-43)); };
        EXPECT_EQ(convert(4), -43) << "the server's code passes through";
    }
    // With the directory gone the client finds no server. The starter only counts and brings none
    // up, so the second try fails as well.
    std::filesystem::remove_all(dir_ / "server");
    EXPECT_EQ(convert(4), -1);
    EXPECT_EQ(starts_, 1) << "the server is started once between the two tries";
}

TEST_F(ServerConversion, ACancelStopsTheWaitAndTellsTheServer) {
    ScriptedServer server((dir_ / "server").string());
    // The server sends no result, so the conversion can end only through the cancel.
    server.answer = [&](int) { server.wait_for_cancel(); };
    // convert blocks this thread, so the cancel has to come from another one. The pause gives the
    // conversion time to reach its wait.
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        fa_cancel_conversion();
    });
    EXPECT_EQ(convert(4), k_fa_cancelled);
    user.join();
    // The conversion may return before the server has taken in the cancel, so the test waits for
    // it before counting.
    ASSERT_TRUE(server.wait_for_cancel());
    ASSERT_EQ(server.cancels.size(), 1u);
    EXPECT_EQ(server.cancels[0].msg_size, 1u);
    // Outside a conversion a cancel sends nothing that would stop the next one.
    fa_cancel_conversion();
    // That nothing arrives can only be seen by giving it time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.cancels.size(), 1u);
    // A progress window already cancelled: nothing is started.
    appcore::progress().error = k_fa_cancelled;
    EXPECT_EQ(convert(4), k_fa_cancelled);
    // Still the one connection from the first conversion, so the second gave up before connecting.
    EXPECT_EQ(server.connections, 1);
}

TEST(ServerOptions, TheWritersNameAndKindAdjustTheWords) {
    struct row {
        uint32_t kind;
        const char* writer;
        uint32_t want;
    };
    // In the first row 0x48009 becomes 0x800F: the annotations bit 0x40000 goes, 0x2 and 0x4 are
    // added, and the tables bit 0x8 stays. "HTML" loses 0x8 as well and ends at 0x8007. The third
    // presentation row did not ask for tables and gets none, so the bit is kept or dropped but not
    // added. In the last row only 0x20000 survives from 0x7000E.
    const row rows[] = {
        // retain layout: text and graphics, no annotations, tables only for
        // the Word writers
        {0x8001 | 0x40008, "Microsoft Word 2007", 0x800F},
        {0x8001 | 0x40008, "HTML", 0x8007},
        // presentations: tables for the package writer only (slide tables)
        {0x808000 | 0x40008, "Microsoft PPT 2007", 0x80800E},
        {0x808000 | 0x40008, "Microsoft PPT 97", 0x808006},
        {0x808000, "Microsoft PPT 2007", 0x808006},
        // spreadsheets keep annotations and tables
        {0x40008000 | 0x40008, "Microsoft Excel 2007", 0x4004800A},
        // extract only text: no text, tables, graphics, properties, resolution bits
        {0x9001 | 0x320000, "Microsoft Word 2007", 0x9001},
        // pictures only: the reading bits go; properties stay for web pages
        {0x20 | 0x7000E, "JPEG", 0x20},
        {0x8000020 | 0x7000E, "HTML", 0x8020020},
    };
    for (const row& r : rows) {
        conversion_options o{};
        o.kind = r.kind;
        unsigned char name[256];
        // The writer is told apart by its name, passed as a length-prefixed string; the same kind
        // gives different results for different names.
        fa_set_proper_options(&o, pstring(name, r.writer));
        EXPECT_EQ(o.kind, r.want) << std::hex << r.kind << " " << r.writer;
        EXPECT_EQ(o.adv_options, 0x1u);
    }
    fa_conversion_info settings{};
    // All 32 bits are set, so a bit absent from the result was filtered out, not merely left
    // unasked for.
    settings.adv_opt = 0xFFFFFFFF;
    settings.more_adv_opt = 1;
    conversion_options o{};
    fa_set_new_options(&settings, &o);
    EXPECT_EQ(o.adv_options, 0x39800000u | 0x40000u);
}

}  // namespace
