// Packages written by the host (selector 86) open with Python's zipfile and
// with LibreOffice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "engine/host_callback.h"
#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {

// Gives back only what the command printed. Checks that need the exit status call testkit::run
// themselves.
std::string run(const std::string& cmd) { return testkit::run(cmd, true).output; }

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next call reads or packs it.
void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(Package, DocxFromAFolderOpensInRealReaders) {
    const testkit::TempDir folder("tv-package-test");
    const std::string root = folder.path().string();
    std::string dir = root + "/pkg";
    // The empty entry creates the package folder itself and has to come first, since mkdir does
    // not create missing parents.
    for (const char* d : {"", "/_rels", "/word"}) mkdir((dir + d).c_str(), 0700);
    put(dir + "/word/document.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>Hello package</w:t></w:r></w:p></w:body></w:document>");
    // Readers find the main part by following this relationship, not by its name, so Target must
    // match the path written above.
    put(dir + "/_rels/.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    // Written last but expected first in the archive, so the check below shows that the packer
    // sets the entry order, not the order of creation.
    put(dir + "/[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    std::string docx = root + "/hello.docx";
    // The record takes pointers into dir and docx, so both strings must stay alive and unchanged
    // until the call returns.
    host_zip_rec z{dir.c_str(), docx.c_str(), 0, 0, {0, 0, 0}};
    int64_t zero = 0;
    ASSERT_EQ(tv_host_callback(86, &z, &zero), 0);

    // testzip reads each entry against its CRC and returns None when all match, or else the name
    // of the first bad entry.
    std::string py =
        run("/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
            "print(z.testzip(), z.namelist()[0])\" '" +
            docx + "'");
    EXPECT_EQ(py, "None [Content_Types].xml\n");

    // A profile inside the temporary folder keeps this run apart from the user's own LibreOffice
    // profile. A hung conversion gets a terminate signal after 120 seconds and a kill 10 seconds
    // later.
    std::string lo = run("cd '" + root + "' && timeout -k 10 120 soffice -env:UserInstallation=file://" +
                         root + "/profile --headless --convert-to txt:Text hello.docx");
    // If the conversion failed there is no hello.txt, text stays empty, and the check fails with
    // the converter's output as its message.
    std::ifstream in(root + "/hello.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Hello package"), std::string::npos) << lo;
}

// A part over 4 MB is deflated in pieces on several threads: the pieces
// join into one stream that real readers inflate to the part, with its
// CRC, and the archive is the same byte for byte on one thread and on four.
TEST(Package, LargePartDeflatedInPiecesIsOneStream) {
    const testkit::TempDir folder("tv-package-large");
    const std::string root = folder.path().string();
    const std::string dir = root + "/pkg";
    for (const char* d : {"", "/word"}) mkdir((dir + d).c_str(), 0700);
    // Runs that repeat across the pieces' edges, and bytes that do not.
    std::string body;
    // A fixed seed and unsigned wraparound give the same body on every run.
    uint32_t x = 12345;
    // At least 9437961 bytes, well past 4 MB and not a whole number of megabytes, so the last
    // piece is a short one.
    while (body.size() < (9u << 20) + 777) {
        x = x * 1103515245u + 12345u;
        body += "<w:r><w:t>run " + std::to_string(x % 5000) + "</w:t></w:r>";
        // About one run in seven is followed by a stray capital, which shifts the runs after it.
        // The letter comes from the upper bits, as the low bits of such a generator repeat
        // quickly.
        if (x % 7 == 0) body += char('A' + (x >> 16) % 26);
    }
    put(dir + "/word/document.xml", body);
    put(dir + "/word/small.xml", "<small/>");
    std::string archives[2];
    const char* threads[2] = {"1", "4"};
    for (int i = 0; i < 2; i++) {
        // Set before the call so that each pass packs the same folder under its own thread count,
        // into out1.zip and then out4.zip.
        setenv("TV_READER_THREADS", threads[i], 1);
        const std::string zip = root + "/out" + threads[i] + ".zip";
        host_zip_rec z{dir.c_str(), zip.c_str(), 0, 0, {0, 0, 0}};
        int64_t zero = 0;
        ASSERT_EQ(tv_host_callback(86, &z, &zero), 0) << threads[i];
        std::ifstream in(zip, std::ios::binary);
        archives[i].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    unsetenv("TV_READER_THREADS");
    // Compared as a plain truth value, so a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(archives[0] == archives[1]) << "the archive differs between one thread and four";
    // Equal archives could both be poorly packed. With the smallest possible body, the limit is
    // 3145987 bytes.
    EXPECT_LT(archives[0].size(), body.size() / 3);
    const std::string zip = root + "/out4.zip";
    EXPECT_EQ(run("/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                  "print(z.testzip(), z.read('word/document.xml')==open(sys.argv[2],'rb').read())\" '" +
                  zip + "' '" + dir + "/word/document.xml'"),
              "None True\n");
    EXPECT_EQ(testkit::run("unzip -tq '" + zip + "' >/dev/null", true).status, 0);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A large part written through a fork in a working folder has its chunks
// deflated while it is written. The archive is the same byte for byte as
// one packed from the same bytes put there otherwise, however the part was
// written: in order, with bytes already deflated written again, changed
// behind the fork's back, or cut and written anew.
TEST(Package, LargePartDeflatedWhileWrittenPacksAsAnyOther) {
    std::string body;
    uint32_t x = 99;
    while (body.size() < (7u << 20) + 333) {
        x = x * 1103515245u + 12345u;
        body += "<w:p><w:r><w:t>line " + std::to_string(x % 9000) + "</w:t></w:r></w:p>";
    }
    // Writes go to the fork's current mark; from and to index into bytes, not the fork. A failed
    // assertion leaves only this lambda, not the test.
    auto write = [](FSIORefNum fork, const std::string& bytes, size_t from, size_t to) {
        // Writes of uneven sizes, as a writer's flushes are.
        for (size_t at = from, step = 1000; at < to; at += step, step = step * 7 % 65521 + 1)
            ASSERT_EQ(FSWriteFork(fork, fsAtMark, 0, std::min(step, to - at), bytes.data() + at, nullptr),
                      noErr);
    };
    struct Case {
        const char* name;
        // Writes the part through the open fork; answers the bytes it holds.
        std::function<std::string(FSIORefNum fork, const std::string& path)> write;
    };
    const Case cases[] = {
        {"in order",
         [&](FSIORefNum fork, const std::string&) {
             write(fork, body, 0, body.size());
             return body;
         }},
        {"bytes deflated already written again",
         [&](FSIORefNum fork, const std::string&) {
             write(fork, body, 0, body.size());
             // Overwrites three bytes at offset 1572864 after the whole body is written, so the
             // length stays the same and only earlier content changes.
             EXPECT_EQ(FSWriteFork(fork, fsFromStart, (3 << 20) / 2, 3, "XYZ", nullptr), noErr);
             std::string got = body;
             got.replace((3 << 20) / 2, 3, "XYZ");
             return got;
         }},
        {"changed behind the fork",
         [&](FSIORefNum fork, const std::string& path) {
             write(fork, body, 0, body.size());
             std::string got = body;
             got.replace(5u << 20, 4, "QQQQ");
             // Opening for both in and out keeps the existing content. The change reaches the file
             // by path while the fork is still open, so no fork call reports it.
             std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)
                 .seekp(5u << 20)
                 .write("QQQQ", 4);
             return got;
         }},
        {"cut and written anew",
         [&](FSIORefNum fork, const std::string&) {
             write(fork, body, 0, 6u << 20);
             EXPECT_EQ(FSSetForkSize(fork, fsFromStart, 0), noErr);
             // The next write starts at the mark, so the mark has to be back at zero for the new
             // body to begin the file.
             EXPECT_EQ(FSSetForkPosition(fork, fsFromStart, 0), noErr);
             write(fork, body, 0, body.size());
             return body;
         }},
    };
    setenv("TV_READER_THREADS", "4", 1);
    for (const Case& c : cases) {
        tv_conversion conv;
        tv_conversion_scope scope(&conv);
        FSRef work, file;
        // Selector 87 fills in the folder that the part is then created in and packed from.
        ASSERT_EQ(tv_host_callback(87, &work, nullptr), 0);
        UInt8 buf[2048];
        ASSERT_EQ(FSRefMakePath(&work, buf, sizeof buf), noErr);
        const std::string dir = reinterpret_cast<char*>(buf);
        ASSERT_EQ(tvmac_CreateFile(&work, "document.xml", &file), noErr);
        FSIORefNum fork = 0;
        // A zero length and null name select the data fork.
        ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &fork), noErr);
        const std::string holds = c.write(fork, dir + "/document.xml");
        ASSERT_EQ(FSCloseFork(fork), noErr);
        // Confirms the file's content before packing, so a later difference between archives comes
        // from the packing and not from the writes.
        ASSERT_TRUE(read_all(dir + "/document.xml") == holds) << c.name;
        // Placed beside the folder, not inside it, so the archive is not among the files being
        // packed.
        const std::string streamed = dir + ".zip";
        host_zip_rec z{dir.c_str(), streamed.c_str(), 0, 0, {0, 0, 0}};
        int64_t zero = 0;
        ASSERT_EQ(tv_host_callback(86, &z, &zero), 0) << c.name;

        const testkit::TempDir plain("tv-package-plain");
        const std::string other = plain.path().string() + "/pkg";
        mkdir(other.c_str(), 0700);
        // The same bytes under the same part name, written without a fork. The folder paths
        // differ, so equal archives also show that the path leaves no trace in them.
        std::ofstream(other + "/document.xml", std::ios::binary) << holds;
        const std::string packed = plain.path().string() + "/plain.zip";
        host_zip_rec p{other.c_str(), packed.c_str(), 0, 0, {0, 0, 0}};
        ASSERT_EQ(tv_host_callback(86, &p, &zero), 0) << c.name;
        EXPECT_TRUE(read_all(streamed) == read_all(packed)) << c.name;
        EXPECT_EQ(testkit::run("unzip -tq '" + streamed + "' >/dev/null", true).status, 0) << c.name;
        // This archive lies outside the test's own temporary folder, so it is removed by hand.
        unlink(streamed.c_str());
        tv_host_end_conversion(&conv);
    }
    unsetenv("TV_READER_THREADS");
}

}  // namespace
