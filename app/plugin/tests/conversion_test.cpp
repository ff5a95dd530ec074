// A conversion's options record and its in-process steps, against a
// scripted engine that records what each call was handed.
#include "plugin/conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_runtime.h"
#include "methods.h"
#include "plugin/docinfo.h"
#include "plugin/preferences.h"
#include "testkit/testkit.h"

namespace {

using appcore_test::FakeRuntime;

// What the scripted engine saw and answers.
struct script {
    std::vector<long> selectors;
    long read_answer = 0, write_answer = 0;
    uint32_t kind_at_read = 0, kind_at_write = 0, image_type_at_write = 0;
    void* disposed = nullptr;
    std::vector<uint32_t> skipped;  // handed back by the read
    bool had_password = false;
};
script g_script;
int g_document;  // the address stands for the engine's document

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
            Ptr list = NewPtrClear(long(4 * (g_script.skipped.size() + 1)));
            uint32_t n = uint32_t(g_script.skipped.size());
            std::memcpy(list, &n, 4);
            std::memcpy(list + 4, g_script.skipped.data(), 4 * n);
            o->slots[conversion_slot::kSkippedPages] = list;
        }
        rec->document = &g_document;
        return g_script.read_answer;
    }
    if (selector == nuvik_sel::kWrite) {
        g_script.kind_at_write = rec->options->kind;
        g_script.image_type_at_write = rec->options->image_type;
        return g_script.write_answer;
    }
    if (selector == nuvik_sel::kDispose) std::memcpy(&g_script.disposed, reinterpret_cast<char*>(rec) + 8, 8);
    return 0;
}

// A list of one filter record of a file type and further bytes.
char** one_filter(const char* name, uint32_t type, const char* further) {
    Handle h = NewHandleClear(sizeof(fa_filters_record));
    auto* r = reinterpret_cast<fa_filters_record*>(*h);
    r->name[0] = uint8_t(std::strlen(name));
    std::memcpy(r->name + 1, name, r->name[0]);
    r->file_type = type;
    std::memcpy(r->further, further, std::strlen(further));
    return h;
}

unsigned char* pstring(unsigned char* out, const std::string& s) {
    out[0] = uint8_t(s.size());
    std::memcpy(out + 1, s.data(), s.size());
    return out;
}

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
        g_script = script{};
        fa_bind_engine_entry(&scripted_engine);
        (*core_)->filters[k_filters_document_readers] = one_filter("PDF Document", tvmac_fcc("PDF "), "pdf");
        (*core_)->filters[k_filters_document_writers] =
            one_filter("Unicode UTF-8 Windows", tvmac_fcc("TEXT"), "txt");
        // One list entry of a 12-page document, as adding a file leaves it.
        Handle list = NewHandleClear(sizeof(fa_plug_in_info));
        entry_ = reinterpret_cast<fa_plug_in_info*>(*list);
        (*core_)->conversion_list = list;
        entry_->unique_id = 4;
        entry_->file_spec = spec_of(dir_.write("a.pdf", "%PDF"));
        entry_->source_object_type = k_object_wp;
        entry_->object_type = k_object_wp;
        entry_->num_of_pages = 12;
        entry_->start_page = 1;
        entry_->end_page = 500;
        entry_->options = conversion_kind::kWordProcessing | conversion_kind::kFlowing;
        entry_->img_type = tvmac_fcc("JPEG");
        entry_->img_resolution = 150;
        entry_->page_image_resolution = 300;
        entry_->page_image_compression = 5;
        entry_->page_image_scale = 0x10064;
    }
    void TearDown() override {
        fa_quit(core_);
        fa_bind_engine_entry(nullptr);
    }
    static FSSpec spec_of(const std::filesystem::path& p) {
        FSSpec s{};
        EXPECT_TRUE(fa_spec_from_path(p.c_str(), &s)) << p;
        return s;
    }
    conversion_options* options() { return (*core_)->options; }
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
    entry_->start_page = entry_->end_page = 3;
    ASSERT_EQ(fa_create_file_options(core_, 4), 0);
    o = options();
    EXPECT_EQ(o->first_page, 1u);
    EXPECT_EQ(o->last_page, 12u);
    EXPECT_EQ(o->resolution, 150u);
    EXPECT_EQ(o->image_type, tvmac_fcc("JPEG"));
    EXPECT_EQ(o->page_image_scale, 0x64);
    EXPECT_EQ(o->slots[conversion_slot::kPassword], nullptr) << "no password: none sent";
    auto* english = static_cast<unsigned char*>(o->slots[conversion_slot::kSubstFontFirst]);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(english + 1), english[0]), "Liberation Serif");
    EXPECT_EQ(english[english[0] + 1], 0) << "NUL-terminated too";
    EXPECT_EQ(o->slots[conversion_slot::kSubstFontFirst + 4], nullptr);

    // Page images: their own resolution and compression, no image type for a
    // list entry; the batch entry always takes the image type.
    entry_->options = conversion_kind::kPageImages;
    entry_->password[0] = 0;
    ASSERT_EQ(fa_create_file_options(core_, 99), 0) << "an id not in the list reads the first entry";
    EXPECT_EQ(options()->resolution, 300u);
    EXPECT_EQ(options()->compression, 5u);
    EXPECT_EQ(options()->image_type, 0u);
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
    EXPECT_EQ(pw[2], 0);
}

TEST(ConversionWrite, TheWriteAdjustmentByOutputKind) {
    struct row {
        uint32_t kind, adv;
        uint8_t byte44;
        uint32_t want_kind, want_adv, want_image;
    };
    const uint32_t ppt = conversion_kind::kPresentation;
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
    fa_skip_pages_text(nullptr, 0);
    EXPECT_STREQ(skip_page_sring, "");
    // Too many to hold: the text stops before a number that would not fit.
    std::vector<uint32_t> many(400, 123456);
    fa_skip_pages_text(many.data(), many.size());
    std::string t = skip_page_sring;
    EXPECT_LT(t.size(), k_skip_page_text_size);
    EXPECT_EQ(t.back(), '6');
    EXPECT_EQ(t.size() % 7, 6u);
}

TEST_F(Conversion, AReadAndAWriteInProcess) {
    fa_cvif(core_)->skip_pages = 1;
    g_script.skipped = {3, 7, 9};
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
    EXPECT_EQ(g_warnings, 0x11u);
    EXPECT_STREQ(skip_page_sring, "3,7,9");
    EXPECT_EQ(options()->slots[conversion_slot::kSkippedPages], nullptr);
    EXPECT_EQ((*core_)->document, &g_document);

    FSSpec dest = spec_of(dir_.write("a.txt", ""));
    ASSERT_EQ(fa_open_before_write(core_, &dest, 4, false), 0);
    EXPECT_EQ(fa_write_file(core_), 0);
    EXPECT_EQ(g_script.image_type_at_write, tvmac_fcc("PICT"));
    EXPECT_EQ(g_script.disposed, &g_document);
    EXPECT_EQ((*core_)->document, nullptr);
    EXPECT_EQ(options(), nullptr);
    EXPECT_EQ((*core_)->destination, nullptr);
    EXPECT_EQ(g_script.selectors, (std::vector<long>{2, 3, 4}));
}

TEST_F(Conversion, SameTypesMeanNothingToConvertExceptPlainText) {
    struct row {
        uint32_t reader, writer;
        const char* reader_further;
        const char* writer_further;
        bool same;
    };
    const row rows[] = {
        {tvmac_fcc("PDF "), tvmac_fcc("PDF "), "pdf", "pdf", true},
        {tvmac_fcc("PDF "), tvmac_fcc("PDF "), "pdfa1", "pdfa2", true},  // only four bytes count
        {tvmac_fcc("PDF "), tvmac_fcc("PDF "), "pdf", "pda", false},
        {tvmac_fcc("TEXT"), tvmac_fcc("TEXT"), "txt", "txt", false},
        {tvmac_fcc("PDF "), tvmac_fcc("TEXT"), "pdf", "pdf", false},
    };
    for (const row& r : rows) {
        for (short t : {k_filters_document_readers, k_filters_document_writers})
            DisposeHandle((*core_)->filters[t]);
        (*core_)->filters[k_filters_document_readers] = one_filter("R", r.reader, r.reader_further);
        (*core_)->filters[k_filters_document_writers] = one_filter("W", r.writer, r.writer_further);
        bool same = !r.same;
        FSSpec source;
        ASSERT_EQ(fa_open_before_read(core_, 4, &same, &source, false), 0);
        EXPECT_EQ(same, r.same) << r.reader_further << " " << r.writer_further;
    }
    // The method steps with same set do nothing.
    EXPECT_EQ(appcore_methods::rb_fa_read_file(token_, 1, 0), 0);
    EXPECT_EQ(appcore_methods::rb_fa_open_before_write(token_, nullptr, 4, 0, 1), 0);
    EXPECT_TRUE(g_script.selectors.empty());
}

TEST_F(Conversion, TheMethodsKeepEngineCodesWholeAndAlertQuietly) {
    struct row {
        long write_answer;
        int32_t result;
        bool alert;
    };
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
        size_t alerts = rt_.alerts.size();
        EXPECT_EQ(appcore_methods::rb_fa_write_file(token_), r.result) << r.write_answer;
        EXPECT_EQ(rt_.alerts.size(), alerts + (r.alert ? 1 : 0)) << r.write_answer;
        // A failed write keeps the read's document until it is disposed of.
        EXPECT_EQ((*core_)->document, &g_document);
        appcore_methods::rb_fa_dispose_data_during_convert(token_);
        EXPECT_EQ((*core_)->document, nullptr);
    }
    // With the preference off the code comes back without an alert.
    show = 0;
    fa_get_set_show_alert(core_, &show, true);
    g_script.read_answer = -1;
    bool same;
    FSSpec source;
    ASSERT_EQ(fa_open_before_read(core_, 4, &same, &source, false), 0);
    size_t alerts = rt_.alerts.size();
    EXPECT_EQ(appcore_methods::rb_fa_read_file(token_, 0, 0), 4999);
    EXPECT_EQ(rt_.alerts.size(), alerts);
}

}  // namespace
