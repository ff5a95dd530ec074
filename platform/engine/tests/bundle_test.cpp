// Nuvik.bundle called as the server calls it: translator lists, the write
// step through a test writer plug-in, disposal and the databases.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/errors.h"
#include "engine/records.h"
#include "mac/mac.h"
#include "test_writer_modes.h"
#include "testkit/testkit.h"

namespace {

// Null until BundleEnvironment::SetUp has loaded the bundle, after which the tests make their
// engine calls through this one pointer.
nuvik_entry_fn g_entry = nullptr;
std::string g_filters;

// The stream is a temporary, so the text is flushed and the file closed before this returns; an
// existing file is truncated. A failure to open or write goes unreported.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A Filters folder of our own: the test writer, a writer whose library is
// missing, and a descriptor that names no writer.
class BundleEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        folder_ = std::make_unique<testkit::TempDir>("tv-bundle-test");
        root_ = folder_->path().string();
        g_filters = root_ + "/Filters";
        mkdir(g_filters.c_str(), 0700);
        // The link puts the built writer under the name its descriptor gives as the library,
        // inside this folder, without copying it.
        symlink(TV_TEST_WRITER, (g_filters + "/testwriter.so").c_str());
        write_file(g_filters + "/testwriter.desc",
                   "name=Test "
                   "Writer\ntype=TEST\ncreator=TVTW\nextension=tst\nkind=document\nlibrary=testwriter.so\n");
        write_file(
            g_filters + "/broken.desc",
            "name=Broken Writer\ntype=BRKN\ncreator=TVTW\nextension=brk\nkind=document\nlibrary=broken.so\n");
        // The translator lists checked below have no entry for this descriptor.
        write_file(g_filters + "/nameless.desc", "kind=document\nlibrary=../escape.so\n");
        // The same writer again, without a resource file of its own.
        write_file(g_filters + "/unresourced.desc",
                   "name=Test Writer Without Resources\ntype=TESU\ncreator=TVTW\nextension=tsu\n"
                   "kind=document\nlibrary=testwriter.so\n");
        // The image list expected below holds "PNG" and "JPEG 2000 Image", so the name given in
        // this descriptor does not appear there.
        symlink(TV_TEST_IMAGE_WRITER, (g_filters + "/images.so").c_str());
        write_file(
            g_filters + "/images.desc",
            "name=Test Images\ntype=PNGf\ncreator=TVTW\nextension=png\nkind=image\nlibrary=images.so\n");
        std::string rsrc = g_filters + "/testwriter.rsrc";
        ASSERT_EQ(tvmac_CreateResFilePath(rsrc.c_str()), noErr);
        // The current resource file is process-wide state for the code that follows, so it is
        // saved here and put back once the new file is closed.
        ResFileRefNum saved = CurResFile();
        ResFileRefNum f = tvmac_OpenResFilePath(rsrc.c_str(), fsRdWrPerm);
        ASSERT_GT(f, 0);
        UseResFile(f);
        Handle h = nullptr;
        PtrToHand("hello", &h, 5);
        // AddResource hands the handle over to the open resource file, which is why it is not
        // disposed here; closing the file writes the resource out.
        AddResource(h, tvmac_fcc("TEST"), 128, reinterpret_cast<const unsigned char*>("\0"));
        CloseResFile(f);
        UseResFile(saved);
        // Both variables are set before the bundle is loaded, so a lookup made at load time or
        // later finds the test's folders.
        setenv("TV_FILTERS_DIR", g_filters.c_str(), 1);
        setenv("TV_DATABASE_DIR", root_.c_str(), 1);
        const std::string bundle = (testkit::bin_dir() / "Nuvik.bundle").string();
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test, and
        // RTLD_LOCAL keeps the bundle's symbols to itself, so the entry is fetched by name. The
        // library is not closed again, which keeps g_entry valid for the whole run.
        void* dl = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(dl, nullptr) << dlerror();
        g_entry = reinterpret_cast<nuvik_entry_fn>(dlsym(dl, "nuvik_library_interface"));
        ASSERT_NE(g_entry, nullptr);
    }
    void TearDown() override { folder_.reset(); }

  private:
    // Held by pointer so that the folder is made in SetUp and let go in TearDown, not during
    // static initialization, when the environment object itself is built.
    std::unique_ptr<testkit::TempDir> folder_;
    std::string root_;
};

// Initializing this constant registers the environment before main runs; googletest then calls
// SetUp once ahead of the first test. Googletest owns the object, so it must not be deleted here.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new BundleEnvironment);

// What query brings back. ref names the list in later calls and block is the engine's answer; both
// stay null when result is not 0, and such an answer must not be passed to release.
struct answer {
    void* ref = nullptr;
    nuvik_answer_block* block = nullptr;
    std::vector<std::pair<std::string, std::string>> types;  // name, extension
    long result = 0;
};

// Asks for the translators of one kind. The record carries the request in and the reply out: after
// a successful call class_rec holds the list reference and one holds the answer block. The caller
// must pass a successful answer to release.
answer query(uint32_t kind) {
    nuvik_filter_class cls{16, 0x01050600, nuvik_kind::kCreator, kind, {0}};
    nuvik_query_rec rec{nullptr, 1, &cls};
    answer a;
    a.result = g_entry(nuvik_sel::kQuery, &rec, nullptr);
    if (a.result) return a;
    a.ref = rec.class_rec;
    a.block = reinterpret_cast<nuvik_answer_block*>(rec.one);
    // folder_ref is compared as a flag and not as an address: 1 when the list has translators,
    // null when it is empty.
    EXPECT_EQ(rec.folder_ref, reinterpret_cast<void*>(a.block->translator_count ? 1 : 0));
    for (uint32_t i = 0; i < a.block->translator_count; ++i) {
        const nuvik_translator_info& t = a.block->translators[i];
        // Translators are numbered from 1 without gaps, and this number is what a write record
        // gives as writer_id.
        EXPECT_EQ(t.number, i + 1);
        // One translator may offer several types, and each becomes a pair of its own, so the
        // result can be longer than translator_count. A name is a Pascal string: for "Test Writer"
        // byte 0 is 11 and the text starts at byte 1. The extension is read up to its terminating
        // zero.
        for (uint32_t k = 0; k < t.type_count; ++k)
            a.types.emplace_back(std::string(reinterpret_cast<char*>(t.names[k] + 1), t.names[k][0]),
                                 std::string(reinterpret_cast<const char*>(t.types[k].further)));
    }
    return a;
}

// The block goes first, because disposing it still needs the reference that kReleaseList then
// ends. The record's second slot is for a document and stays null here. The pointers in the answer
// are left as they were and must not be used as live ones afterwards.
void release(answer& a) {
    void* rec[2] = {a.block, nullptr};
    EXPECT_EQ(g_entry(nuvik_sel::kDispose, rec, a.ref), 0);
    EXPECT_EQ(g_entry(nuvik_sel::kReleaseList, nullptr, a.ref), 0);
}

TEST(Bundle, TranslatorListsOfEveryKind) {
    using P = std::vector<std::pair<std::string, std::string>>;
    struct {
        uint32_t kind;
        P types;
    } cases[] = {
        {nuvik_kind::kDocWriters,
         {{"Broken Writer", "brk"}, {"Test Writer", "tst"}, {"Test Writer Without Resources", "tsu"}}},
        {nuvik_kind::kDocWritersAlt,
         {{"Broken Writer", "brk"}, {"Test Writer", "tst"}, {"Test Writer Without Resources", "tsu"}}},
        {nuvik_kind::kDocReaders, {{"PDF Document", "pdf"}, {"XPS Document", "xps"}}},
        {nuvik_kind::kDocReadersAlt, {{"PDF Document", "pdf"}, {"XPS Document", "xps"}}},
        {nuvik_kind::kImageWriters, {{"PNG", "png"}, {"JPEG 2000 Image", "jp2"}}},
    };
    for (auto& c : cases) {
        answer a = query(c.kind);
        ASSERT_EQ(a.result, 0);
        // The comparison includes the order. "Broken Writer" is expected although its library is
        // missing: listing a writer does not depend on loading it, and the failure shows at the
        // write.
        EXPECT_EQ(a.types, c.types);
        release(a);
        // release has already ended this reference, so a second release must be refused.
        EXPECT_EQ(g_entry(nuvik_sel::kReleaseList, nullptr, a.ref), engine_err::kBadReference);
    }
    // An unknown kind fails the query itself, so there is no block or reference to release.
    EXPECT_EQ(query(tvmac_fcc("Xxxx")).result, engine_err::kParam);
}

// Keeps the stage codes in the order they arrive, in the vector passed as progress_ref. Returning
// 0 lets the write go on.
long count_stages(unsigned long stage, unsigned long, void* ref) {
    static_cast<std::vector<unsigned long>*>(ref)->push_back(stage);
    return 0;
}
// A nonzero return cancels the write; this one lets the start pass and stops at the first page
// reported.
long cancel_on_page(unsigned long stage, unsigned long, void*) { return stage == nuvik_stage::kPageWritten; }

// One page with one run of text, which the writer's output must repeat. The caller owns the result
// and gives it back through kDispose, as the destructor of write_fixture does.
char** make_document() {
    cofif_build::CofifBuilder b;
    int font = b.add_font("Times", 20);
    b.add_page().add_paragraph().add_run("Hello engine", font, 12);
    return b.build();
}

long cancel_at_start(unsigned long stage, unsigned long, void*) { return stage == nuvik_stage::kWriteStart; }

// Hidden files count too, since just "." and ".." are left out, so a leftover temporary file with
// a leading dot is noticed. A folder that cannot be opened gives the same empty set as an empty
// one.
std::set<std::string> entries_of(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

const char kOldBytes[] = "the destination's old bytes\n";

// A destination that already holds something, alone in a folder of its own.
struct write_fixture {
    // Declared first, so the folder exists before the paths built from it and outlives the
    // destructor's body, where the document and the list are given back.
    testkit::TempDir temp{"tv-bundle-out"};
    std::string folder = temp.path().string(), out_path;
    FSRef out{};
    answer writers;
    // Kept apart from rec.document, so the document is still disposed of when a test sets the
    // record's field to null.
    char** doc = nullptr;
    nuvik_iorec_block rec{};
    conversion_options options{};

    write_fixture() {
        out_path = folder + "/out.tst";
        // The file has to exist before FSPathMakeRef, which makes references to existing items
        // only.
        write_file(out_path, kOldBytes);
        // A mode that a newly created file would not normally get, so a replacement that loses the
        // permissions is noticed.
        chmod(out_path.c_str(), 0640);
        FSPathMakeRef(reinterpret_cast<const UInt8*>(out_path.c_str()), &out, nullptr);
        writers = query(nuvik_kind::kDocWriters);
        doc = make_document();
        rec.dest_ref = &out;
        rec.options = &options;
        rec.writer_id = 2;  // "Test Writer" sorts after "Broken Writer"
        rec.writer_type = tvmac_fcc("TEST");
        rec.document = doc;
    }
    ~write_fixture() {
        // Here the first slot, the answer block, is null and the second holds the document. This
        // comes before release because the call needs the list reference to be live.
        void* d[2] = {nullptr, doc};
        g_entry(nuvik_sel::kDispose, d, writers.ref);
        release(writers);
    }
    // Reads the file afresh at each call; a missing destination gives an empty string.
    std::string output() const {
        std::ifstream in(out_path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    mode_t mode() const {
        struct stat st;
        // The mask drops the file type bits, so a regular file's 0100640 becomes 0640. A missing
        // file gives 0, which no test here expects.
        return stat(out_path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST(Bundle, WriteRunsTheWriterWithEveryService) {
    // Counted before the fixture exists and compared after the inner scope has destroyed it, so a
    // block kept by the write, the list or the document shows as a difference.
    long live = tvmac_live_block_count();
    {
        write_fixture f;
        std::vector<unsigned long> stages;
        f.rec.progress = reinterpret_cast<void*>(&count_stages);
        f.rec.progress_ref = &stages;
        ASSERT_EQ(g_entry(nuvik_sel::kWrite, &f.rec, f.writers.ref), 0);
        std::string out = f.output();
        // The test writer reports a result code after each service's name, and 0 means that the
        // service worked.
        for (const char* family :
             {"memory 0", "resources 0", "encoders 0", "deflate 0", "package 0", "pictures 0", "page 0"})
            EXPECT_NE(out.find(family), std::string::npos) << family << " in\n" << out;
        EXPECT_NE(out.find("text Hello engine"), std::string::npos) << out;
        // The document has a single page, hence a single kPageWritten between start and end.
        std::vector<unsigned long> expected = {nuvik_stage::kWriteStart, nuvik_stage::kPageWritten,
                                               nuvik_stage::kWriteDone};
        EXPECT_EQ(stages, expected);
    }
    EXPECT_EQ(tvmac_live_block_count(), live);
}

// The destination changes only when the write succeeded, and then in one
// step with its permissions kept; nothing else is left in its folder or in
// the private temporary folder, whether the writer wrote through the output
// fork or packed a package straight into it.
TEST(Bundle, DestinationReplacedOnlyBySuccessfulWrites) {
    struct {
        const char* what;
        uint32_t mode;
        long (*progress)(unsigned long, unsigned long, void*);
        long code;
        const char* starts;  // of the output afterwards
    } cases[] = {
        {"fork output", test_writer_mode::kNormal, nullptr, 0, "text "},
        {"package output", test_writer_mode::kPackage, nullptr, 0, "PK\x03\x04"},
        {"failure midway", test_writer_mode::kFailMidway, nullptr, test_writer_mode::kFailure, kOldBytes},
        {"failure after the packing", test_writer_mode::kPackageFails, nullptr, test_writer_mode::kFailure,
         kOldBytes},
        {"cancel at a page", test_writer_mode::kNormal, &cancel_on_page, engine_err::kCancelled, kOldBytes},
        {"cancel at the start", test_writer_mode::kNormal, &cancel_at_start, engine_err::kCancelled,
         kOldBytes},
    };
    const std::string temp_root = tvmac_temp_folder();
    for (auto& c : cases) {
        long forks = tvmac_open_fork_count();
        // Taken before the write and compared while the fixture is still alive, so the fixture's
        // own folder must lie outside temp_root for the sets to match.
        std::set<std::string> temp_before = entries_of(temp_root);
        write_fixture f;
        // The test writer takes its mode from this option word.
        f.options.word112 = c.mode;
        f.rec.progress = reinterpret_cast<void*>(c.progress);
        EXPECT_EQ(g_entry(nuvik_sel::kWrite, &f.rec, f.writers.ref), c.code) << c.what;
        std::string out = f.output();
        EXPECT_EQ(out.compare(0, std::strlen(c.starts), c.starts), 0) << c.what << ":\n" << out;
        if (c.code != 0) {
            // The prefix check above would accept old bytes with something appended, so a failed
            // write is compared in full.
            EXPECT_EQ(out, kOldBytes) << c.what;
        }
        EXPECT_EQ(f.mode(), 0640u) << c.what;
        EXPECT_EQ(entries_of(f.folder), std::set<std::string>{"out.tst"}) << c.what;
        EXPECT_EQ(entries_of(temp_root), temp_before) << c.what;
        EXPECT_EQ(tvmac_open_fork_count(), forks) << c.what;
    }
}

TEST(Bundle, WriteRefusesBadRecords) {
    struct {
        const char* what;
        // Spoils one thing in an otherwise valid fixture, so the code returned can be put down to
        // that change.
        void (*change)(write_fixture&);
        long code;
        bool bad_ref;
    } cases[] = {
        {"unknown list", [](write_fixture&) {}, engine_err::kBadReference, true},
        {"writer 0", [](write_fixture& f) { f.rec.writer_id = 0; }, engine_err::kNoSuchWriter, false},
        {"writer 9", [](write_fixture& f) { f.rec.writer_id = 9; }, engine_err::kNoSuchWriter, false},
        {"missing library", [](write_fixture& f) { f.rec.writer_id = 1; }, engine_err::kWriterLoad, false},
        {"no destination", [](write_fixture& f) { f.rec.dest_ref = nullptr; }, engine_err::kFileNotFound,
         false},
        {"no document", [](write_fixture& f) { f.rec.document = nullptr; }, engine_err::kBadBlock, false},
        {"no options", [](write_fixture& f) { f.rec.options = nullptr; }, engine_err::kParam, false},
        {"folder destination",
         [](write_fixture& f) {
             // rec.dest_ref already points at f.out, so overwriting the reference in place is
             // enough to change the destination.
             FSPathMakeRef(reinterpret_cast<const UInt8*>(f.folder.c_str()), &f.out, nullptr);
         },
         engine_err::kForkFailed, false},
    };
    for (auto& c : cases) {
        write_fixture f;
        c.change(f);
        // A number that was not handed out as a reference, to show that the engine looks
        // references up before using them.
        void* ref = c.bad_ref ? reinterpret_cast<void*>(uintptr_t(12345)) : f.writers.ref;
        EXPECT_EQ(g_entry(nuvik_sel::kWrite, &f.rec, ref), c.code) << c.what;
    }
    answer readers = query(nuvik_kind::kDocReaders);
    write_fixture f;
    // This reference is live but belongs to a list of readers, and a write through it is refused
    // like an unknown one.
    EXPECT_EQ(g_entry(nuvik_sel::kWrite, &f.rec, readers.ref), engine_err::kBadReference);
    release(readers);
    EXPECT_EQ(g_entry(nuvik_sel::kWrite, nullptr, f.writers.ref), engine_err::kParam);
    EXPECT_EQ(g_entry(42, nullptr, nullptr), engine_err::kParam);
}

TEST(Bundle, ImageWriterGetsThePicturesAndHandsBackItsDocument) {
    long live = tvmac_live_block_count();
    {
        write_fixture f;
        answer images = query(nuvik_kind::kImageWriters);
        f.rec.writer_id = 1;
        // Writer 1 of the image list offers both types, and this code chooses between them. It has
        // four characters, the last a space, which is why the expected output has two spaces after
        // "jp2".
        f.rec.writer_type = tvmac_fcc("jp2 ");
        // An image writer works from the pictures slot and needs no document; the same null given
        // to a document writer is refused with kBadBlock.
        f.rec.document = nullptr;
        f.options.slots[conversion_slot::kPictures] = const_cast<char*>("page-1");
        ASSERT_EQ(g_entry(nuvik_sel::kWrite, &f.rec, images.ref), 0);
        EXPECT_EQ(f.output(), "type jp2  pictures page-1\n");
        // The fixture releases its own list but knows nothing of this one, which would otherwise
        // upset the block count below.
        release(images);
    }
    EXPECT_EQ(tvmac_live_block_count(), live);
}

// The page-image writer makes its files beside its destination and deletes
// the destination, which only named their folder: the write still succeeds
// and leaves just those files; a failed one leaves the folder as it was.
TEST(Bundle, WriterThatDeletesItsDestination) {
    struct {
        uint32_t mode;
        long code;
        std::set<std::string> left;
    } cases[] = {
        {test_writer_mode::kPageImages, 0, {"Page 1.png", "Page 2.png", "Page 3.png"}},
        {test_writer_mode::kPageImagesFail, test_writer_mode::kFailure, {"out.tst"}},
    };
    const std::string temp_root = tvmac_temp_folder();
    for (auto& c : cases) {
        long forks = tvmac_open_fork_count();
        std::set<std::string> temp_before = entries_of(temp_root);
        write_fixture f;
        answer images = query(nuvik_kind::kImageWriters);
        f.rec.writer_id = 1;
        f.rec.writer_type = tvmac_fcc("PNGf");
        f.rec.document = nullptr;
        f.options.word112 = c.mode;
        EXPECT_EQ(g_entry(nuvik_sel::kWrite, &f.rec, images.ref), c.code) << c.mode;
        EXPECT_EQ(entries_of(f.folder), c.left) << c.mode;
        if (c.code == 0) {
            // The names alone would not show that the files were filled, so the content of one is
            // read as well.
            std::ifstream in(f.folder + "/Page 2.png");
            std::string line;
            std::getline(in, line);
            EXPECT_EQ(line, "page 2");
        } else {
            EXPECT_EQ(f.output(), kOldBytes);
        }
        EXPECT_EQ(entries_of(temp_root), temp_before) << c.mode;
        EXPECT_EQ(tvmac_open_fork_count(), forks) << c.mode;
        release(images);
    }
}

TEST(Bundle, ConcurrentWrites) {
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&ok] {
            for (int k = 0; k < 5; ++k) {
                // Each round has its own folder, list and document, so the threads share nothing
                // but the engine behind g_entry.
                write_fixture f;
                std::string out;
                // A failed write leaves out empty, so the searches below miss and the round is not
                // counted.
                if (g_entry(nuvik_sel::kWrite, &f.rec, f.writers.ref) == 0) out = f.output();
                if (out.find("pictures 0") != std::string::npos && out.find("package 0") != std::string::npos)
                    ++ok;
            }
        });
    for (auto& t : threads) t.join();
    // Four threads of five rounds each: 20 when all succeed.
    EXPECT_EQ(ok.load(), 20);
}

// Two writers converting at once: each finds its own resources and never
// the other's, though the other's file was opened by another thread.
TEST(Bundle, WritersAtOnceSeeOnlyTheirOwnResources) {
    std::atomic<int> wrong{0};
    auto convert = [&wrong](bool bare) {
        for (int k = 0; k < 10; ++k) {
            write_fixture f;
            // Writer 3 uses the same library as writer 2 but has no resource file beside its
            // descriptor, so finding a resource here would mean it came from the other thread's
            // file.
            if (bare) {
                f.rec.writer_id = 3;
                f.rec.writer_type = tvmac_fcc("TESU");
            }
            if (g_entry(nuvik_sel::kWrite, &f.rec, f.writers.ref) != 0) {
                ++wrong;
                continue;
            }
            // The newline ends the number, so a longer code that merely begins with the same
            // digits does not match.
            const std::string expected =
                "resources " + std::to_string(bare ? engine_err::kResourceNotFound : 0) + "\n";
            if (f.output().find(expected) == std::string::npos) ++wrong;
        }
    };
    std::thread with(convert, false), without(convert, true);
    with.join();
    without.join();
    EXPECT_EQ(wrong.load(), 0);
}

// --- databases -------------------------------------------------------------

long db(int64_t op, nuvik_db_instance* inst, int64_t w1, void* w3, void* w4) {
    // The meaning of w1, w3 and w4 depends on the operation. For kAdd they are an index, the
    // database and a record; for kAllocate the record size, the address of a handle to fill and a
    // name; for kRead w3 is the file name and w4 the database to fill.
    nuvik_db_rec rec{op, w1, inst, w3, w4};
    return g_entry(nuvik_sel::kDatabase, &rec, nullptr);
}

std::vector<char> font_record(const char* name) {
    // Byte 8 holds the name's length and the text follows from byte 9: "Arial" puts 5 there and
    // fills bytes 9 to 13. That leaves 255 bytes for the name, as many as one length byte can
    // count.
    std::vector<char> r(264, 0);
    r[8] = static_cast<char>(std::strlen(name));
    std::memcpy(r.data() + 9, name, std::strlen(name));
    return r;
}

// records is itself a handle, so it is dereferenced once more before stepping i records on. i
// counts from 0 and is not checked, so it must be below count.
std::string name_at(Handle dbh, int i) {
    auto* d = reinterpret_cast<stationary_database_rec*>(*dbh);
    const char* rec = *d->records + i * d->record_size;
    // Through unsigned char, because a length above 127 would turn negative where char is signed.
    return std::string(rec + 9, static_cast<unsigned char>(rec[8]));
}

TEST(Bundle, TypefaceDatabaseLifecycle) {
    long live = tvmac_live_block_count();
    nuvik_db_instance inst{nuvik_db_op::kCreatorCode, nuvik_db_op::kFonts, 0, 0};
    // Nothing has been saved yet, so opening reports that there is no file; the same call succeeds
    // after kCreate.
    EXPECT_EQ(db(nuvik_db_op::kOpen, &inst, 0, nullptr, nullptr), nuvik_db_op::kNoDatabaseFile);

    Handle mem = nullptr;
    ASSERT_EQ(db(nuvik_db_op::kAllocate, &inst, 264, &mem, const_cast<char*>("[Default]")), 0);
    Handle name = nullptr;
    // A Pascal string of 16 characters, 17 bytes with its length. The literal is split because the
    // F of "Font" is a hex digit and would otherwise be read as part of the escape.
    PtrToHand(
        "\x10"
        "FontStationaryDB",
        &name, 17);
    void* pair[2] = {nullptr, mem};
    ASSERT_EQ(db(nuvik_db_op::kCreate, &inst, 0, pair, name), 0);
    EXPECT_EQ(db(nuvik_db_op::kOpen, &inst, 0, nullptr, nullptr), 0);
    EXPECT_EQ(inst.open, 1u);

    auto arial = font_record("Arial"), courier = font_record("Courier"), times = font_record("Times");
    // Indexes count from 0 and an add inserts before the record there: Times, then Arial and
    // Times, then Arial, Courier and Times. With three records, index 5 is refused.
    EXPECT_EQ(db(nuvik_db_op::kAdd, &inst, 0, mem, times.data()), 0);
    EXPECT_EQ(db(nuvik_db_op::kAdd, &inst, 0, mem, arial.data()), 0);
    EXPECT_EQ(db(nuvik_db_op::kAdd, &inst, 1, mem, courier.data()), 0);
    EXPECT_EQ(db(nuvik_db_op::kAdd, &inst, 5, mem, courier.data()), engine_err::kParam);
    auto helvetica = font_record("Helvetica");
    // Index 2 is the last of the three records, Times, and becomes Helvetica; 3 equals the count
    // and is refused.
    EXPECT_EQ(db(nuvik_db_op::kChange, &inst, 2, mem, helvetica.data()), 0);
    EXPECT_EQ(db(nuvik_db_op::kChange, &inst, 3, mem, helvetica.data()), engine_err::kParam);
    // Puts the current position on Arial, the first record, before the delete, which leaves
    // Courier and Helvetica.
    reinterpret_cast<stationary_database_rec*>(*mem)->position = 0;
    EXPECT_EQ(db(nuvik_db_op::kDelete, &inst, 0, mem, nullptr), 0);
    ASSERT_EQ(reinterpret_cast<stationary_database_rec*>(*mem)->count, 2);
    EXPECT_EQ(db(nuvik_db_op::kSave, &inst, 0, mem, nullptr), 0);

    // Read into a second database, so the names checked below come from the saved file and not
    // from mem.
    Handle back = nullptr;
    ASSERT_EQ(db(nuvik_db_op::kAllocate, &inst, 264, &back, const_cast<char*>("[Default]")), 0);
    ASSERT_EQ(db(nuvik_db_op::kRead, &inst, 0, name, back), 0);
    ASSERT_EQ(reinterpret_cast<stationary_database_rec*>(*back)->count, 2);
    EXPECT_EQ(name_at(back, 0), "Courier");
    EXPECT_EQ(name_at(back, 1), "Helvetica");

    // The record never chooses the file: another name is refused.
    Handle other = nullptr;
    PtrToHand("\x0A../escaped", &other, 11);
    EXPECT_EQ(db(nuvik_db_op::kRead, &inst, 0, other, back), engine_err::kParam);
    void* other_pair[2] = {nullptr, mem};
    EXPECT_EQ(db(nuvik_db_op::kCreate, &inst, 0, other_pair, other), engine_err::kParam);
    nuvik_db_instance stranger{0, nuvik_db_op::kFonts, 0, 0};
    EXPECT_EQ(db(nuvik_db_op::kOpen, &stranger, 0, nullptr, nullptr), engine_err::kParam);
    // A preset database of another record size does not read the font file.
    nuvik_db_instance presets{nuvik_db_op::kCreatorCode, nuvik_db_op::kPresets, 0, 0};
    EXPECT_EQ(db(nuvik_db_op::kOpen, &presets, 0, nullptr, nullptr), nuvik_db_op::kNoDatabaseFile);

    EXPECT_EQ(db(nuvik_db_op::kClose, &inst, 0, nullptr, nullptr), 0);
    EXPECT_EQ(db(nuvik_db_op::kDispose, &inst, 0, &back, nullptr), 0);
    EXPECT_EQ(back, nullptr);
    // kDispose sets the caller's handle to null, so the add that follows passes a null database
    // and must be refused.
    EXPECT_EQ(db(nuvik_db_op::kDispose, &inst, 0, &mem, nullptr), 0);
    EXPECT_EQ(db(nuvik_db_op::kAdd, &inst, 0, mem, arial.data()), engine_err::kParam);
    // The two name handles were made by the test and stay its own through the calls above; they
    // must go before the blocks are counted.
    DisposeHandle(name);
    DisposeHandle(other);
    EXPECT_EQ(tvmac_live_block_count(), live);
}

TEST(Bundle, ReadRefusesAMissingRecord) {
    EXPECT_EQ(g_entry(nuvik_sel::kRead, nullptr, nullptr), engine_err::kParam);
}

}  // namespace
