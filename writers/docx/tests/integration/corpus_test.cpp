// Every sample PDF of the corpus through the command-line driver to a
// word-processing package, checked by outside readers: Python's zipfile and
// python-docx, xmllint against the WordprocessingML schema, and LibreOffice,
// whose text of the package must hold the PDF's words.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TEST(DocxCorpus, EverySampleConvertsToAReadablePackage) {
    const fs::path shared = Env("TV_SHARED_DIR"), bin = Env("TV_BIN_DIR"), source = Env("TV_SOURCE_ROOT");
    const fs::path cli = bin / "tessivarox-cli";
    ASSERT_TRUE(fs::exists(cli)) << cli;
    if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/pdftotext", X_OK) != 0)
        GTEST_SKIP() << "LibreOffice or pdftotext missing";

    const fs::path samples = shared / "corpus" / "samples";
    ASSERT_TRUE(fs::is_directory(samples)) << samples;
    std::vector<fs::path> pdfs;
    for (const auto& entry : fs::directory_iterator(samples))
        if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    char pattern[] = "/tmp/docx_corpus_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path work = pattern;
    std::string pairs;
    for (const fs::path& pdf : pdfs) {
        const fs::path out = work / (pdf.stem().string() + ".docx");
        std::string command =
            Quote(cli.string()) + " " + Quote(pdf.string()) + " " + Quote(out.string()) + " --format docx";
        if (pdf.filename().string().find("password") != std::string::npos)
            command += " --password openpassword";
        int status = 0;
        std::string log = RunCommand("timeout 120 " + command + " 2>&1", &status);
        EXPECT_EQ(status, 0) << pdf.filename() << ": " << log;
        EXPECT_TRUE(fs::exists(out) && fs::file_size(out) > 0) << pdf.filename();
        if (status == 0 && fs::exists(out)) pairs += " " + Quote(pdf.string() + "=" + out.string());
    }
    ASSERT_FALSE(pairs.empty());

    int status = 0;
    const std::string report = RunCommand(
        "/usr/bin/python3 " + Quote((source / "writers/docx/tests/integration/check_docx.py").string()) +
            " " + Quote((shared / "schemas" / "ooxml").string()) + " " +
            Quote((source / "tools" / "word_recall.py").string()) + " " + Quote(work.string()) + pairs +
            " 2>&1",
        &status);
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
    }
    EXPECT_EQ(status, 0) << report;
    std::printf("%s", report.c_str());
    std::error_code ec;
    fs::remove_all(work, ec);
}

}  // namespace
