// tessivarox-cli end to end: the writer list, failures with their one-line
// messages, and no half-written output.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_pdf.h"

// Drives the tessivarox-cli program as a child process and checks its exit status, its messages
// and the files it leaves. The suite builds one temporary folder holding a Filters folder with a
// test writer and an out folder for results, and the tests share both through g_root. Tests that
// wait for the program go through a shell command and get its text back, while the signal tests
// spawn it directly to hold its process id. Several tests count the files in out, so a test must
// leave that folder empty for the ones after it. A test that stops early at an ASSERT can
// therefore make later counts fail too.
extern char** environ;

#include "testkit/testkit.h"

namespace {

testkit::TempDir* g_folder = nullptr;  // the suite's folder
// Empty until SetUpTestSuite fills it, so paths may be built from it only inside tests and
// helpers, not in static initialisers.
std::string g_root;

struct run_result {
    int status;
    std::string output;  // stdout and stderr
};

// The args are pasted into the command as they stand, so callers must quote paths themselves. The
// default for filters is evaluated at each call, which is why it sees the g_root set by the suite
// and not the empty string.
run_result run(const std::string& args, const std::string& filters = g_root + "/Filters") {
    const testkit::CommandResult done =
        testkit::run("TV_FILTERS_DIR=" + testkit::quote(filters) + " " +
                         testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " + args,
                     true);
    return run_result{done.status, done.output};
}

// Any failure of stat counts as absent, and stat follows links, so a dangling link is absent as
// well.
[[maybe_unused]] bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Counts entries other than "." and "..". Dot names longer than two characters count too, so a
// hidden temporary file left beside an output shows up in the totals the tests compare. A folder
// that cannot be opened gives 0.
int files_in(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.' || std::string(e->d_name).size() > 2;
        closedir(d);
    }
    return n;
}

class CliTest : public ::testing::Test {
  protected:
    // Runs once before the first test. The root must be set before the folders are made, since
    // their paths derive from it. The description names its library without a folder, so the built
    // test writer is linked in beside it. The stream is a temporary, closed at the end of its
    // statement, so the description is complete on disk before a test starts the program.
    static void SetUpTestSuite() {
        g_folder = new testkit::TempDir("tv-cli-test");
        g_root = g_folder->path().string();
        mkdir((g_root + "/Filters").c_str(), 0700);
        mkdir((g_root + "/out").c_str(), 0700);
        symlink(TV_TEST_WRITER, (g_root + "/Filters/testwriter.so").c_str());
        std::ofstream(g_root + "/Filters/testwriter.desc")
            << "name=Test "
               "Writer\ntype=TEST\ncreator=TVTW\nextension=tst\nkind=document\nlibrary=testwriter.so\n";
    }
    static void TearDownTestSuite() {
        delete g_folder;
        g_folder = nullptr;
    }
};

TEST_F(CliTest, ListsTheWritersOfTheFiltersFolder) {
    run_result r = run("--list");
    EXPECT_EQ(r.status, 0);
    // Each with the index a client of the conversion server sends for it.
    EXPECT_EQ(r.output, "0\tTest Writer\ttst\n");

    // In the server's order, not the engine's: sorted by name, HTML last.
    std::string filters = g_root + "/list-filters";
    // A folder of its own keeps these extra writers out of the shared Filters folder, where the
    // first check expects exactly one.
    mkdir(filters.c_str(), 0700);
    // File names, table order and plain alphabetical order all differ from the expected answer: by
    // name alone HTML Pages would come second, between Alpha and zeta. No library lies in this
    // folder, so the listing has to work from the descriptions alone.
    const char* writers[][3] = {
        {"a", "HTML Pages", "htm"}, {"b", "zeta Writer", "zz"}, {"c", "Alpha Writer", "aa"}};
    for (auto& w : writers)
        std::ofstream(filters + "/" + w[0] + ".desc")
            << "name=" << w[1] << "\ntype=TEST\ncreator=TVTW\nextension=" << w[2]
            << "\nkind=document\nlibrary=testwriter.so\n";
    r = run("--list", filters);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "0\tAlpha Writer\taa\n1\tzeta Writer\tzz\n2\tHTML Pages\thtm\n");
}

// Status 2 stands for a command line that cannot be carried out as written, such as an unknown
// writer or a reversed page range, and status 1 for a conversion that failed. The in.pdf of the
// status 2 rows is never created, so those faults must be reported ahead of a missing input.
TEST_F(CliTest, FailuresGiveACodeAndAMessageAndNoOutput) {
    std::string out = g_root + "/out/result.tst";
    std::string empty = g_root + "/empty.pdf", one = g_root + "/one-page.pdf";
    std::ofstream(empty) << hostile::no_pages();
    std::ofstream(one) << hostile::claimed_pages("1");
    struct {
        std::string args;
        int status;
        const char* text;
    } cases[] = {
        {"'" + g_root + "/missing.pdf' '" + out + "'", 1, "error -43: file not found"},
        {"in.pdf '" + out + "' --writer Nothing", 2, "no writer for Nothing"},
        {"in.pdf '" + g_root + "/out/result.xyz'", 2, "no writer for .xyz"},
        {"only-one-argument", 2, "usage:"},
        {"in.pdf '" + out + "' --writer A --format tst", 2, "usage:"},
        {"'" + g_root + "/Filters/testwriter.desc' '" + out + "' --pages 5-3", 2, "bad page range 5-3"},
        {"'" + g_root + "/Filters/testwriter.desc' '" + g_root + "/no/such/folder/x.tst'", 1,
         "error -120: folder not found"},
        // Not a document: the output made for it is removed again.
        {"'" + g_root + "/Filters/testwriter.desc' '" + out + "'", 1, "testwriter.desc: error 655"},
        {"'" + empty + "' '" + out + "'", 1, "empty.pdf: error 65583: the document has no pages"},
        {"'" + one + "' '" + out + "' --pages 2-3", 1,
         "one-page.pdf: error 1003: page range outside the document"},
    };
    for (auto& c : cases) {
        run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
    }
    // Checked once after the whole table, so a file left by any one of the cases fails it.
    EXPECT_EQ(files_in(g_root + "/out"), 0);
    unlink(empty.c_str());
    unlink(one.c_str());
}

// Reads through stream buffer iterators, which keep white space and line ends. A file that cannot
// be opened gives an empty string, so a missing output fails the comparisons instead of stopping
// the test.
std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(CliTest, AFailedConversionLeavesAnExistingOutputAsItWas) {
    std::string out = g_root + "/out/keep.tst";
    std::ofstream(out) << "old bytes";
    // The writer's description serves as an input that exists but is no document, so the run fails
    // after its arguments have been accepted.
    run_result r = run("'" + g_root + "/Filters/testwriter.desc' '" + out + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(contents(out), "old bytes");
    // The one file is the old output itself; a second would be a temporary left by the failed run.
    EXPECT_EQ(files_in(g_root + "/out"), 1);
    unlink(out.c_str());
}

TEST_F(CliTest, ConvertsADocumentOrReportsTheMissingReader) {
    std::string pdf = g_root + "/one.pdf";
    // A one-page document without a cross-reference table, so the reader has to find the objects
    // by itself.
    std::ofstream(pdf) << "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                          "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                          "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                          "trailer<</Root 1 0 R>>\n%%EOF\n";
    std::string out = g_root + "/out/one.tst";
    run_result r = run("'" + pdf + "' '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    // The test writer numbers pages from zero, so the only page appears as "page 0", while the
    // dump below reports a count, "pages 1".
    EXPECT_NE(contents(out).find("page 0"), std::string::npos) << contents(out);
    // A second conversion replaces the output it finds.
    std::ofstream(out) << "old bytes";
    r = run("'" + pdf + "' '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string all = contents(out);
    EXPECT_NE(all.find("page 0"), std::string::npos) << all;
    EXPECT_EQ(files_in(g_root + "/out"), 1);
    unlink(out.c_str());
    run_result d = run("'" + pdf + "' --dump");
    EXPECT_EQ(d.status, 0) << d.output;
    EXPECT_NE(d.output.find("pages 1"), std::string::npos) << d.output;
}

// Wraps a path in single quotes for the shell; the path must not contain a single quote itself.
std::string arg(const std::string& path) { return "'" + path + "'"; }

// The picture libraries, cairo and libzip (with libcrypto) are loaded when a
// picture is first rendered or a package first packed, found beside the
// bundle: a conversion that needs none of them never maps them.
TEST_F(CliTest, LibrariesAreLoadedOnlyWhenAConversionNeedsThem) {
    const std::string pictures = testkit::corpus("samples/003-pdflatex-image_pdflatex-image.pdf").string();
    const std::string form = testkit::corpus("samples/024-annotations_annotated_pdf.pdf").string();
    if (!std::ifstream(pictures).good() || !std::ifstream(form).good()) GTEST_SKIP() << "no corpus";
    // These runs need the real writers beside the program, not the suite's test writer.
    const std::string filters = (testkit::bin_dir() / "Filters").string();
    // Each row gives name beginnings that must, and must not, turn up among the mapped libraries.
    // A library in neither list is left unchecked, as libcrypto is for the docx row.
    struct {
        std::string input;
        const char* output;
        std::vector<const char*> loaded, not_loaded;
    } cases[] = {
        {pictures, "plain.txt", {}, {"libMagick", "tvimage_magick", "libcairo", "libzip", "libcrypto"}},
        {pictures, "package.docx", {"libzip"}, {"libMagick", "tvimage_magick", "libcairo"}},
        // The page's pictures converted, a form control drawn.
        {pictures, "pictures.html", {"tvimage_magick", "libMagick++"}, {"libcairo"}},
        {form, "drawn.html", {"libcairo", "tvimage_magick"}, {}},
    };
    for (auto& c : cases) {
        const std::string out = g_root + "/out/" + c.output;
        // The loader names each library it maps, by its name or its path.
        const testkit::CommandResult r =
            testkit::run("LD_DEBUG=files TV_FILTERS_DIR=" + testkit::quote(filters) + " " +
                             testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " +
                             arg(c.input) + " " + arg(out) + " --force",
                         true);
        ASSERT_EQ(r.status, 0) << c.output;
        // Matches only the start of a file name, after "file=" or after a slash, so "libzip" also
        // finds "libzip.so" with any suffix.
        auto maps = [&](const char* lib) {
            return r.output.find(std::string("file=") + lib) != std::string::npos ||
                   r.output.find(std::string("/") + lib) != std::string::npos;
        };
        for (const char* lib : c.loaded) EXPECT_TRUE(maps(lib)) << c.output << ": " << lib;
        for (const char* lib : c.not_loaded) EXPECT_FALSE(maps(lib)) << c.output << ": " << lib;
        unlink(out.c_str());
    }
}

// The dump shows what each reading delivers: form fields as controls (the
// shapes of their kinds), or with --static-form as the text of their values.
TEST_F(CliTest, DumpShowsFormControlsOrTheStaticForm) {
    const std::string pdf = testkit::corpus("samples/012-libreoffice-form_libreoffice-form.pdf").string();
    if (!std::ifstream(pdf).good()) GTEST_SKIP() << "no corpus";
    const run_result controls = run(arg(pdf) + " --dump");
    ASSERT_EQ(controls.status, 0) << controls.output;
    for (const char* kind :
         {"kind 23 text field", "kind 22 check box", "kind 21 radio button", "kind 25 combo box"})
        EXPECT_NE(controls.output.find(kind), std::string::npos) << kind << "\n" << controls.output;
    // The two dumps are checked as opposites: here the kinds appear and the value Alice does not,
    // and with the static form Alice appears and "text field" does not.
    EXPECT_EQ(controls.output.find("Alice"), std::string::npos) << "a control's value is not text";
    const run_result text = run(arg(pdf) + " --dump --static-form");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(text.output.find("text field"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Alice"), std::string::npos) << text.output;
}

TEST_F(CliTest, AnInputThatIsNoRegularFileIsRefusedWithoutOpeningIt) {
    std::string fifo = g_root + "/pipe.pdf", folder = g_root + "/folder.pdf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    mkdir(folder.c_str(), 0700);
    std::string out = g_root + "/out/result.tst";
    // Opening the pipe for reading would block, as nothing writes to it, and /dev/zero never ends,
    // so a driver that opened its input first would hang here instead of failing.
    for (const std::string& in : {fifo, folder, std::string("/dev/zero")}) {
        run_result r = run(arg(in) + " " + arg(out));
        EXPECT_EQ(r.status, 1) << in;
        EXPECT_NE(r.output.find(in + ": error -1302: not a regular file"), std::string::npos) << r.output;
        r = run(arg(in) + " --dump");
        EXPECT_NE(r.output.find(in + ": error -1302"), std::string::npos) << r.output;
    }
    std::string secret = g_root + "/secret.pdf";
    std::ofstream(secret) << "%PDF-1.4\n";
    // With no permission bits the file can still be unlinked below, since removal depends on the
    // folder's permissions.
    chmod(secret.c_str(), 0);
    if (geteuid() != 0) {  // the superuser reads it all the same
        run_result r = run(arg(secret) + " " + arg(out));
        EXPECT_NE(r.output.find(secret + ": error -54: permission denied"), std::string::npos) << r.output;
    }
    unlink(fifo.c_str());
    rmdir(folder.c_str());
    unlink(secret.c_str());
    EXPECT_EQ(files_in(g_root + "/out"), 0);
}

TEST_F(CliTest, OutputFaultsAreFoundBeforeReadingAndNameTheOutput) {
    // Being no document, this input would give error 655 if it were read, so seeing the output's
    // error instead shows which check came first.
    std::string in = g_root + "/Filters/testwriter.desc";  // never read: the output is refused first
    std::string folder = g_root + "/out/folder.tst";
    mkdir(folder.c_str(), 0700);
    run_result r = run(arg(in) + " " + arg(folder));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(folder + ": error -1302"), std::string::npos) << r.output;
    rmdir(folder.c_str());

    r = run(arg(in) + " " + arg(g_root + "/none/x.tst"));
    // The message names the folder that is missing, not the output file inside it.
    EXPECT_NE(r.output.find(g_root + "/none: error -120: folder not found"), std::string::npos) << r.output;

    // A write-protected output is kept, as ordinary tools keep it, unless
    // the user says to replace it.
    std::string locked = g_root + "/out/locked.tst";
    std::ofstream(locked) << "old bytes";
    chmod(locked.c_str(), 0444);
    r = run(arg(in) + " " + arg(locked));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(locked + ": error -45: the file is write-protected (--force replaces it)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(contents(locked), "old bytes");
    // With --force the run gets past the output check and does read its input, so a real one-page
    // document is needed from here on.
    std::string pdf = g_root + "/locked-source.pdf";
    std::ofstream(pdf) << hostile::claimed_pages("1");
    r = run(arg(pdf) + " " + arg(locked) + " --force");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(contents(locked).find("page 0"), std::string::npos);
    unlink(pdf.c_str());
    unlink(locked.c_str());
    EXPECT_EQ(files_in(g_root + "/out"), 0);
}

// Starts the driver without waiting for it.
pid_t start(const std::vector<std::string>& args) {
    std::string program = (testkit::bin_dir() / "tessivarox-cli").string();
    // The pointers borrow from program and args, which both outlive the spawn call. The list must
    // end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Set in the test process itself, because the child is handed this process's environment. It
    // stays set afterwards, but run() names its own folder in each command.
    setenv("TV_FILTERS_DIR", (g_root + "/Filters").c_str(), 1);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // A failed spawn is turned into -1 so that the callers' check for a positive id stops the
    // test; kill() with -1 would signal every process the user may signal.
    if (posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

TEST_F(CliTest, ARunKilledWhileReadingLeavesNoOutput) {
    std::string pdf = g_root + "/slow.pdf", out = g_root + "/out/slow.tst";
    std::ofstream(pdf, std::ios::binary) << hostile::slow_page(1000);  // about a minute of reading
    pid_t pid = start({pdf, out});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // SIGKILL cannot be caught, so the program gets no chance to clean up: the output folder
    // passes only if nothing was put there while reading.
    kill(pid, SIGKILL);
    int st = 0;
    // Waiting reaps the child and makes sure it has ended before the folder is inspected.
    waitpid(pid, &st, 0);
    EXPECT_FALSE(exists(out));
    EXPECT_EQ(files_in(g_root + "/out"), 0);
    unlink(pdf.c_str());
}

TEST_F(CliTest, InterruptedInsideALongPageTheRunEndsWithinASecond) {
    std::string pdf = g_root + "/slow.pdf", out = g_root + "/out/slow.tst";
    std::ofstream(pdf, std::ios::binary) << hostile::slow_page(1000);
    for (int sig : {SIGTERM, SIGINT}) {
        pid_t pid = start({pdf, out});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto sent = std::chrono::steady_clock::now();
        kill(pid, sig);
        int st = 0;
        // Polled, so that a run that goes on is killed rather than waited for.
        while (waitpid(pid, &st, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        // Reached when the run ignored the signal for five seconds; it is killed and reaped so
        // that no child outlives the test, and the time check below then fails.
        if (took >= 5) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
        EXPECT_LT(took, 1.0) << "signal " << sig;
        // The program must catch the signal and exit with status 1 by itself. Death by the
        // signal's default action would be just as quick but makes WIFEXITED false.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << "signal " << sig;
        EXPECT_FALSE(exists(out));
    }
    unlink(pdf.c_str());
}

}  // namespace
