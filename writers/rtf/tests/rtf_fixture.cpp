/*
 * Runs one document from the builder through the RTF writer into a real file and reads the bytes
 * back for the tests. SetUp must have opened the fork before Write, which leaves the result in
 * `rtf`; Body and the Expect helpers only search that string.
 */
#include "rtf_fixture.h"

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "mac/memory.h"
#include "mac/resources.h"
#include "rtf/RtfFilter.h"

namespace rtf_test {

void RtfBench::SetUp() {
    const std::string path = (folder_ / "out.rtf").string();
    // An output holding a longer old file: the writer must end it.
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    // FSPathMakeRef resolves only a file that exists, so the write above must come first.
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &file_, nullptr), noErr);
    ASSERT_EQ(FSOpenFork(&file_, 0, nullptr, fsRdWrPerm, &fork_), noErr);
}

void RtfBench::TearDown() {
    // TearDown runs even when SetUp failed, and fork_ is then still 0.
    if (fork_ != 0) FSCloseFork(fork_);
}

long RtfBench::Write() {
    // Counted before the build, so blocks of the document itself must be gone too.
    const long start = testkit::live_blocks();
    long err = 0;
    char** cofif = builder.build(&err);
    EXPECT_NE(cofif, nullptr) << err;
    if (cofif == nullptr) return err;
    filter_api_interface_io_rec filter{};
    filter.callback = testkit::host::callback;
    filter.output_fork = fork_;
    filter.output_ref = &file_;
    filter.options = options;
    static const long resources = tvmac_OpenResFilePath(TVRTF_TEST_RESOURCES, fsRdPerm);
    filter.res_file = static_cast<int32_t>(resources);
    if (edit) edit(cofif);
    // Dereferenced only after `edit`, whose allocations may move the block.
    auto* data = reinterpret_cast<c_cofifdata*>(*cofif);
    data->set_data(&filter);
    const long result = rtf_write_filter(data);
    cofif_dispose_document(cofif);
    EXPECT_EQ(testkit::live_blocks(), start) << "host blocks left behind";
    SInt64 size = 0;
    FSGetForkSize(fork_, &size);
    rtf.assign(static_cast<size_t>(size), '\0');
    ByteCount read = 0;
    FSReadFork(fork_, fsFromStart, 0, static_cast<ByteCount>(size), rtf.data(), &read);
    // A short read leaves no padding zeros at the end.
    rtf.resize(read);
    return result;
}

std::string RtfBench::Body() const {
    size_t at = rtf.find("\\sectd");
    return at == std::string::npos ? std::string() : rtf.substr(at);
}

void RtfBench::ExpectInDocument(const std::string& words) const {
    EXPECT_NE(rtf.find(words), std::string::npos) << rtf;
}

void RtfBench::ExpectInBody(const std::string& words) const {
    const std::string body = Body();
    EXPECT_NE(body.find(words), std::string::npos) << body;
}

std::string Word(long id) {
    std::ifstream in(testkit::source_root() / "writers/rtf/resources/README.md");
    std::string line;
    // A row "| 1052 | `\line` |" answers "\line" for 1052; an id without a row gives an empty
    // string.
    const std::regex row("^\\| (\\d+) \\| `(.*)` \\|$");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row) && std::stol(m[1]) == id) return m[2];
    return std::string();
}

}  // namespace rtf_test
