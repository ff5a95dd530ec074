// tessivarox-cli end to end: the writer list, failures with their one-line
// messages, and no half-written output.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string g_root;

struct run_result {
    int status;
    std::string output;  // stdout and stderr
};

std::string bin_dir() {
    const char* env = std::getenv("TV_BIN_DIR");
    return env && *env ? env : TV_ENGINE_BIN_DIR;
}

run_result run(const std::string& args, const std::string& filters = g_root + "/Filters") {
    std::string cmd = "TV_FILTERS_DIR='" + filters + "' '" + bin_dir() + "/tessivarox-cli' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    run_result r{-1, {}};
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

[[maybe_unused]] bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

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
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tv-cli-test-XXXXXX";
        g_root = mkdtemp(tmpl);
        mkdir((g_root + "/Filters").c_str(), 0700);
        mkdir((g_root + "/out").c_str(), 0700);
        symlink(TV_TEST_WRITER, (g_root + "/Filters/testwriter.so").c_str());
        std::ofstream(g_root + "/Filters/testwriter.desc")
            << "name=Test "
               "Writer\ntype=TEST\ncreator=TVTW\nextension=tst\nkind=document\nlibrary=testwriter.so\n";
    }
    static void TearDownTestSuite() {
        std::string cmd = "rm -rf '" + g_root + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
    }
};

TEST_F(CliTest, ListsTheWritersOfTheFiltersFolder) {
    run_result r = run("--list");
    EXPECT_EQ(r.status, 0);
    // Each with the index a client of the conversion server sends for it.
    EXPECT_EQ(r.output, "0\tTest Writer\ttst\n");

    // In the server's order, not the engine's: sorted by name, HTML last.
    std::string filters = g_root + "/list-filters";
    mkdir(filters.c_str(), 0700);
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

TEST_F(CliTest, FailuresGiveACodeAndAMessageAndNoOutput) {
    std::string out = g_root + "/out/result.tst";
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
    };
    for (auto& c : cases) {
        run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
    }
    EXPECT_EQ(files_in(g_root + "/out"), 0);
}

std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(CliTest, AFailedConversionLeavesAnExistingOutputAsItWas) {
    std::string out = g_root + "/out/keep.tst";
    std::ofstream(out) << "old bytes";
    run_result r = run("'" + g_root + "/Filters/testwriter.desc' '" + out + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(contents(out), "old bytes");
    EXPECT_EQ(files_in(g_root + "/out"), 1);
    unlink(out.c_str());
}

TEST_F(CliTest, ConvertsADocumentOrReportsTheMissingReader) {
    std::string pdf = g_root + "/one.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                          "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                          "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                          "trailer<</Root 1 0 R>>\n%%EOF\n";
    std::string out = g_root + "/out/one.tst";
    run_result r = run("'" + pdf + "' '" + out + "'");
#if defined(TV_ENGINE_READER)
    ASSERT_EQ(r.status, 0) << r.output;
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
#else
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no reader for this document"), std::string::npos) << r.output;
    EXPECT_FALSE(exists(out));
    EXPECT_EQ(files_in(g_root + "/out"), 0);
#endif
}

}  // namespace
