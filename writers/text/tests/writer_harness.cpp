/*
 * Runs a text writer through plugin_main on a real temporary file and edits built documents
 * between build and write. SetUp counts the live blocks, creates the file and fills it with the
 * old contents; write passes document, fork and type to plugin_main, which comes back through
 * c_cofifdata::write_filter to the fixture's writer held in g_writer. output then reads the file
 * by its path. TearDown compares the block count with the first one, so a test has to dispose of
 * its documents before it ends.
 */
#include "writer_harness.h"

#include <fstream>
#include <sstream>

#include "frame/document.h"
#include "frame/entry.h"
#include "testkit/testkit.h"

namespace {

// The writer of the write in progress.
WriterHarness::Writer g_writer = nullptr;

}  // namespace

// One program tests both writers, so it links neither plug-in's entry (each
// defines this one function): the frame's entry reaches the writer of the
// test's fixture instead.
long c_cofifdata::write_filter() { return g_writer(this); }

// At 64 bytes this is longer than the exact outputs expected of the Unicode writer, the longest
// being 42, so a writer that fails to cut the file leaves visible z bytes.
const std::string WriterHarness::kOldContents(64, 'z');

void WriterHarness::SetUp() {
    live_blocks_ = tvmac_live_block_count();
    FSRef folder;
    ASSERT_EQ(tvmac_PathMakeRefAny(tvmac_temp_folder(), &folder), noErr);
    std::string name =
        std::string("text-writer-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterised tests contain a slash, as in WritesExactBytes/EmptyWinUtf16, which
    // would act as a path separator.
    for (char& c : name)
        if (c == '/') c = '_';
    ASSERT_EQ(tvmac_MakeChildRef(&folder, name.c_str(), &file_), noErr);
    // Removes a file left by an interrupted run, which would make the creation fail. Usually there
    // is none, so the result is not checked.
    FSDeleteObject(&file_);
    ASSERT_EQ(tvmac_CreateFile(&folder, name.c_str(), &file_), noErr);
    ASSERT_EQ(FSOpenFork(&file_, 0, nullptr, fsRdWrPerm, &fork_), noErr);
    reset_output();
}

// Writing first and setting the size afterwards handles both cases: a shorter file grows to the
// old contents, a longer one is cut to them.
void WriterHarness::reset_output() {
    ByteCount done = 0;
    FSWriteFork(fork_, fsFromStart, 0, kOldContents.size(), kOldContents.data(), &done);
    FSSetForkSize(fork_, fsFromStart, static_cast<SInt64>(kOldContents.size()));
}

void WriterHarness::TearDown() {
    FSCloseFork(fork_);
    FSDeleteObject(&file_);
    // Every block the writer took is back.
    EXPECT_EQ(tvmac_live_block_count(), live_blocks_);
}

long WriterHarness::write(char** document, const char* type) {
    g_writer = writer_;
    testkit::PluginWrite w;
    w.document = document;
    w.output_fork = static_cast<short>(fork_);
    w.output = &file_;
    w.type = type;
    w.callback = callback;
    long r = testkit::write_with_plugin(plugin_main, w);
    // Leaves the handle unlocked for a following edit or write, whatever state the plug-in call
    // left it in.
    HUnlock(document);
    return r;
}

std::string WriterHarness::output() {
    char path[1024];
    FSRefMakePath(&file_, reinterpret_cast<UInt8*>(path), sizeof path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A first write with no failure counts the allocations; then request 1, 2 and so on up to that
// count is refused, one per write. Some refusals may be survived with part of the text missing, so
// a successful write is held only to the length of the whole output.
void WriterHarness::check_every_failed_allocation(char** document, const char* type, long min_requests) {
    host_sel::callback_t saved = callback;
    callback = testkit::host::callback;
    testkit::host::reset();
    ASSERT_EQ(write(document, type), 0);
    const std::string whole = output();
    const long requests = testkit::host::allocations();
    ASSERT_GT(requests, min_requests);
    for (long k = 1; k <= requests; ++k) {
        reset_output();
        testkit::host::fail_at(k);
        if (write(document, type) != 0)
            EXPECT_EQ(output(), kOldContents) << type << " request " << k;
        else
            EXPECT_LE(output().size(), whole.size()) << type << " request " << k;
    }
    testkit::host::reset();
    callback = saved;
}

namespace doc_edit {

// The result points into the handle's block, so it is good only until that block moves or is
// freed. The index is not checked.
c_area* area(char** document, long index) {
    c_area** areas = nullptr;
    reinterpret_cast<c_cofifdata*>(*document)->get_area(&areas);
    return &(*areas)[index];
}

// Needs a document that has a main-text area, as the search result is used as an index at once.
c_area* main_area(char** document) {
    c_area** areas = nullptr;
    reinterpret_cast<c_cofifdata*>(*document)->get_area(&areas);
    long n = GetHandleSize(reinterpret_cast<char**>(areas)) / static_cast<long>(c_area::kRecordSize);
    return &(*areas)[app_search_for_area(areas, n, c_area::kMainText)];
}

c_object* object(char** document, long index) {
    c_object** objects = nullptr;
    reinterpret_cast<c_cofifdata*>(*document)->get_object(&objects);
    return &(*objects)[index];
}

void set_main_text(char** document, const std::string& bytes) {
    c_area* a = main_area(document);
    char** text = nullptr;
    a->get_text(&text);
    // Resizing may move the block, so *text is read only after this.
    SetHandleSize(text, static_cast<Size>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*text, bytes.data(), bytes.size());
    c_object** objects = nullptr;
    reinterpret_cast<c_cofifdata*>(*document)->get_object(&objects);
    long n = objects ? GetHandleSize(reinterpret_cast<char**>(objects)) / 140 : 0;
    for (long i = 0; i < n; ++i)
        if ((*objects)[i].get_object_type() == c_object::kPageBreak)
            (*objects)[i].set_area_type(c_area::kTextBox);
    c_style** styles = nullptr;
    a->get_style(&styles);
    c_style* it = *styles;
    it->setinterfacecallback(tv_host_callback);
    it->set_rec_size(c_style::kRecordSize);
    long runs = it->gethandlesize() / c_style::kRecordSize;
    for (long k = 1; k <= runs; ++k) {
        it->get_nth_record(static_cast<unsigned int>(k));
        // The closing run goes to the new end, and a run that began beyond it is pulled back: for
        // "Hi\r" the last index becomes 3, for an empty text all become 0.
        if (k == runs || it->gettbuffindex() > bytes.size())
            it->settbuffindex(static_cast<unsigned int>(bytes.size()));
    }
    c_ptobuf** paragraphs = nullptr;
    a->get_ptobuff(&paragraphs);
    c_ptobuf* pt = *paragraphs;
    pt->setinterfacecallback(tv_host_callback);
    pt->set_rec_size(c_ptobuf::kRecordSize);
    long starts = pt->gethandlesize() / c_ptobuf::kRecordSize;
    for (long k = 1; k <= starts; ++k) {
        pt->get_nth_record(static_cast<unsigned int>(k));
        // Paragraph starts follow the same rule as the style runs, so both lists close at the same
        // place.
        if (k == starts || pt->get_tbuf_index() > bytes.size())
            pt->set_tbuf_index(static_cast<unsigned int>(bytes.size()));
    }
}

void set_paragraph_starts(c_area* area, const std::vector<uint32_t>& starts) {
    c_ptobuf** paragraphs = nullptr;
    area->get_ptobuff(&paragraphs);
    c_ptobuf* it = *paragraphs;
    it->setinterfacecallback(tv_host_callback);
    it->set_rec_size(c_ptobuf::kRecordSize);
    SetHandleSize(it->get_records_handle(), static_cast<Size>(starts.size() * c_ptobuf::kRecordSize));
    for (size_t k = 0; k < starts.size(); ++k) {
        // Records are counted from 1 here, while the paragraph number stored below counts from 0.
        it->get_nth_record(static_cast<unsigned int>(k + 1));
        it->set_tbuf_index(starts[k]);
        it->set_pnum(static_cast<unsigned int>(k));
    }
}

}  // namespace doc_edit

// A function that returns a value cannot use ASSERT, so a failed build is recorded and null
// returned; the caller must check before using it.
char** build(cofif_build::CofifBuilder& builder) {
    long err = 0;
    char** doc = builder.build(&err);
    EXPECT_NE(doc, nullptr) << "builder error " << err;
    return doc;
}

void dispose(char** document) {
    if (document == nullptr) return;
    HUnlock(document);
    cofif_dispose_document(document);
}

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

std::string hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would index before the digits. 0xFF splits into
    // 15 and 15, giving "FF".
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
