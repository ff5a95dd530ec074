// Every corpus PDF through the command-line driver to each text writer
// entry; the output, decoded by its byte-order mark with the system's
// Python, must hold pdftotext's words (corpus_recall.py measures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kRecall = 0.97;
constexpr double kOrder = 0.97;
// Files checked for reading order as well.
const char* const kTwoColumns = "026-latex-multicolumn_multicolumn.pdf";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class TextCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(TextCorpus, HoldsTheWordsOfEveryFile) {
    const std::string shared = env("TV_SHARED_DIR"), bin = env("TV_BIN_DIR"), root = env("TV_SOURCE_ROOT");
    const fs::path samples = fs::path(shared) / "corpus" / "samples";
    if (!fs::is_directory(samples)) GTEST_SKIP() << "no corpus at " << samples;
    std::vector<std::string> pdfs;
    for (const auto& e : fs::directory_iterator(samples))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path().string());
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_FALSE(pdfs.empty());

    std::string command = "/usr/bin/python3 " + quote(root + "/writers/text/tests/corpus_recall.py") + " " +
                          quote(bin + "/tessivarox-cli") + " " + quote(GetParam());
    for (const auto& p : pdfs) command += " " + quote(p);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<std::string, std::string> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines[line.substr(0, line.find(' '))] = line;
    }
    ASSERT_EQ(pclose(pipe), 0) << command;

    for (const auto& p : pdfs) {
        const std::string name = fs::path(p).filename().string();
        auto it = lines.find(name);
        ASSERT_NE(it, lines.end()) << name << ": no measurement";
        std::istringstream in(it->second.substr(name.size()));
        std::string first;
        in >> first;
        ASSERT_NE(first, "error") << it->second;
        double recall = std::stod(first), order = 0;
        in >> order;
        EXPECT_GE(recall, kRecall) << it->second;
        if (name == kTwoColumns) {
            EXPECT_GE(order, kOrder) << "reading order: " << it->second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, TextCorpus,
                         ::testing::Values("Unicode UTF-16 Windows", "Unicode UTF-8 Windows",
                                           "Unicode UTF-16 Macintosh", "Unicode UTF-8 Macintosh",
                                           "Plain Text - Windows", "Plain Text - Macintosh",
                                           "Plain Text - Unix"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

}  // namespace
