/*
 * Exercises the package writers at two levels. One test builds a complete sample and hands it to a
 * Python checker, and the others drive single writers and compare the bytes they leave or the
 * error they give. All tests run on PackageTest, which makes a fresh working folder and compares
 * the host's live blocks and open forks before and after the body, so each handle or fork taken
 * must be released by the end of the test. WritePart is the common path: create a part, run a
 * writer on its fork, close it, read it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "mac/memory.h"
#include "ooxml/CoreProperties.h"
#include "ooxml/XMLCommonUtilities.h"
#include "package_fixture.h"
#include "testkit/testkit.h"

namespace {

using namespace ooxml_test;

class PackageTest : public ::testing::Test {
  protected:
    // The folder member exists before SetUp runs, so what it holds is part of both counts and
    // cannot be taken for a leak.
    void SetUp() override {
        ASSERT_EQ(folder.error, 0);
        m_blocks = tvmac_live_block_count();
        m_forks = tvmac_open_fork_count();
    }
    // By now the locals of the test body are gone, including any Summary and what its destructor
    // disposes, while the folder is still there.
    void TearDown() override {
        EXPECT_EQ(tvmac_live_block_count(), m_blocks) << "a host block was left alive";
        EXPECT_EQ(tvmac_open_fork_count(), m_forks) << "a fork was left open";
    }
    // Creates a part, runs `write` on its open fork, closes it and returns
    // what the file holds.
    template <typename F>
    std::string WritePart(const char* name, F write, long* err) {
        // When creation fails, write is not run and the result is empty. When write itself fails,
        // the file is still closed and read, which lets a test look at what a failed writer left.
        FSRefInfo info{};
        *err = folder.files.CreateFile(&info, 1, name);
        if (*err != 0) return {};
        *err = write(info.fork);
        if (info.fork) folder.files.CloseFileHandle(info.fork);
        return testkit::read_file(RefPath(info.file));
    }

    CWrapper wrapper = HostWrapper();
    WorkFolder folder;
    long m_blocks = 0;
    long m_forks = 0;
};

TEST_F(PackageTest, SamplePackageOpensInRealReaders) {
    SampleOptions options;
    options.title = "A & B <1>";
    options.author = "Jane \"J\" Doe";
    options.comments = "line one\rline\ttwo";
    options.created = Date(2009, 1, 5, 14, 3, 7);
    options.modified = Date(2010, 12, 31, 0, 0, 0);
    // XML 1.0 does not allow the character 0x01, so one copied through raw would make the part
    // unreadable.
    options.bodyText = "Text & <markup> \"quoted\"\x01";
    options.hyperlink = "http://example.com/?a=1&b=<2>";
    std::string archive;
    ASSERT_EQ(BuildSamplePackage(folder, options, &archive), 0);
    const testkit::CommandResult check = testkit::run(
        "/usr/bin/python3 " +
            testkit::quote(testkit::source_root().string() + "/writers/ooxml/tests/check_package.py") + " " +
            testkit::quote(archive) + " " + testkit::quote(testkit::shared_dir().string() + "/schemas/ooxml"),
        true);
    const std::string& out = check.output;
    const int status = check.status;
    // The archive lies outside the working folder, so deleting the folder would leave it behind.
    unlink(archive.c_str());
    EXPECT_EQ(status, 0) << out;
    // The checker's output is searched in JSON form, so a quote in the author appears as a
    // backslash and a quote. The date searches stop at the seconds and leave what follows open.
    EXPECT_NE(out.find("\"title\": \"A & B <1>\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"author\": \"Jane \\\"J\\\" Doe\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"comments\": \"line one line two\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"created\": \"2009-01-05T14:03:07"), std::string::npos) << out;
    EXPECT_NE(out.find("\"modified\": \"2010-12-31T00:00:00"), std::string::npos) << out;
}

TEST_F(PackageTest, ContentTypesGiveEveryMediaKindAType) {
    long err = 0;
    FSRefInfo info{};
    // BMPf is the picture kind given, yet the expected text lists wmf, png, jpeg and the others
    // too: the defaults do not stop at the kind passed in.
    ASSERT_EQ(CXMLCommonUtilities::CreateContentTypesFile(wrapper, folder.files, info, tvmac_fcc("BMPf")), 0);
    char** name = nullptr;
    ASSERT_EQ(wrapper.NewHandle(&name, 18), 0);
    std::memcpy(*name, "/docProps/core.xml", 18);
    ASSERT_EQ(CXMLCommonUtilities::UpdateContentTypesFile(wrapper, info.fork, name, 6, 0), 0);
    wrapper.DisposeHandle(&name);
    ASSERT_EQ(CXMLCommonUtilities::CloseContentTypesFile(wrapper, folder.files, info), 0);
    EXPECT_EQ(info.fork, 0);
    (void)err;
    const std::string d = "<Default Extension=\"";
    EXPECT_EQ(testkit::read_file(RefPath(info.file)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">" +
                  d + "vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>" + d +
                  "wmf\" ContentType=\"image/x-wmf\"/>" + d + "png\" ContentType=\"image/png\"/>" + d +
                  "jpeg\" ContentType=\"image/jpeg\"/>" + d + "pict\" ContentType=\"image/pict\"/>" + d +
                  "bmp\" ContentType=\"image/x-bmp\"/>" + d + "emf\" ContentType=\"image/x-emf\"/>" + d +
                  "gif\" ContentType=\"image/gif\"/>" + d + "tif\" ContentType=\"image/tiff\"/>" + d +
                  "rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>" + d +
                  "xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/docProps/core.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>");
}

TEST_F(PackageTest, RelationshipEntries) {
    // Id 12 becomes rId12, and types 8 and 29 select the image and hyperlink relationships. Mode 0
    // leaves TargetMode out, 11 adds External, and the ampersand in a target is escaped.
    const struct {
        long id, type;
        std::string target;
        int16_t mode;
        std::string expected;
    } cases[] = {
        {12, 8, "media/image3.png", 0,
         "<Relationship Id=\"rId12\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
         "Target=\"media/image3.png\"/>"},
        {1, 29, "http://x.org/?a&b", 11,
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
         "Target=\"http://x.org/?a&amp;b\" TargetMode=\"External\"/>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        long err = 0;
        std::string name = ":rels" + std::to_string(++n);
        std::string text = WritePart(
            name.c_str(),
            [&](int fork) {
                CXMLWriter writer;
                writer.Initialize(wrapper);
                writer.AppendString("<!--before-->");  // what the caller left is written first
                char** target = nullptr;
                long e = wrapper.NewHandle(&target, static_cast<long>(c.target.size()));
                if (e == 0) {
                    std::memcpy(*target, c.target.data(), c.target.size());
                    e = CXMLCommonUtilities::UpdateRelationshipFile(wrapper, writer, c.id, c.type, target,
                                                                    fork, c.mode);
                }
                wrapper.DisposeHandle(&target);
                // The call must leave the writer empty; text still held would go out again with
                // the next entry.
                EXPECT_EQ(writer.IsNil(), 1);
                return e;
            },
            &err);
        ASSERT_EQ(err, 0);
        EXPECT_EQ(text, "<!--before-->" + c.expected);
    }
}

TEST_F(PackageTest, ColoursAsSixDigits) {
    // The top byte is dropped and leading zeros stay: 0x80FF0000 gives FF0000, and 0x80000000
    // gives 000000.
    const struct {
        uint32_t colour;
        const char* expected;
    } cases[] = {
        {0x80FF0000u, "FF0000"}, {0x80000000u, "000000"}, {0x00123456u, "123456"}, {0xFFABCDEFu, "ABCDEF"}};
    char** target = nullptr;
    // One handle of size 0 serves all cases, so each conversion has to set its size to 6 and
    // replace the earlier digits; appending would show from the second case on.
    ASSERT_EQ(wrapper.NewHandle(&target, 0), 0);
    for (const auto& c : cases) {
        ASSERT_EQ(CXMLCommonUtilities::ConvertLongColorToSixBytesHandle(wrapper, c.colour, target), 0);
        EXPECT_EQ(std::string(*target, static_cast<size_t>(wrapper.GetHandleSize(target))), c.expected);
    }
    wrapper.DisposeHandle(&target);
}

TEST_F(PackageTest, FilesAndPictureCopies) {
    FSRefInfo closed{};
    // A made-up fork number shows that CreateFile sets the field to 0 when it is asked not to open
    // the file.
    closed.fork = 99;
    ASSERT_EQ(folder.files.CreateFile(&closed, 0, ":closed.bin"), 0);
    EXPECT_EQ(closed.fork, 0);

    long err = 0;
    std::string picture(1000, '\0');
    // Bytes step by 7 and wrap at 256, so byte 37 is 260 - 256 = 4. Neighbours differ, and a copy
    // that is shifted by a byte or cut short does not match.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 + 1);
    WritePart(
        ":source.raw",
        [&](int fork) {
            long length = static_cast<long>(picture.size());
            return folder.files.WriteFile(picture.data(), &length, fork);
        },
        &err);
    ASSERT_EQ(err, 0);
    FSRefInfo source{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((folder.path + "/source.raw").c_str()),
                            &source.file, nullptr),
              noErr);
    FSRefInfo target{};
    ASSERT_EQ(folder.files.CreateFile(&target, 1, ":media:image1.pict"), 0);
    ASSERT_NE(target.fork, 0);
    // The target comes in open and the source closed; CopyPictFile opens what it needs and leaves
    // both forks at 0.
    ASSERT_EQ(folder.files.CopyPictFile(&source, &target), 0);
    EXPECT_EQ(source.fork, 0);
    EXPECT_EQ(target.fork, 0);
    // A PICT file starts with a 512-byte header, so the 1000 source bytes become 1512, the first
    // 512 of them zero.
    EXPECT_EQ(testkit::read_file(RefPath(target.file)), std::string(512, '\0') + picture);

    // A source that does not exist: the error comes back and both forks close.
    FSRefInfo missing{};
    // FSPathMakeRef needs an existing file, so this helper makes the reference to one that is
    // missing.
    ASSERT_EQ(tvmac_PathMakeRefAny((folder.path + "/missing.raw").c_str(), &missing.file), noErr);
    FSRefInfo target2{};
    ASSERT_EQ(folder.files.CreateFile(&target2, 1, ":media:image2.pict"), 0);
    EXPECT_NE(folder.files.CopyPictFile(&missing, &target2), 0);
    EXPECT_EQ(target2.fork, 0);

    FSRefInfo copy{};
    ASSERT_EQ(folder.files.CreateFile(&copy, 0, ":media:image3.raw"), 0);
    ASSERT_EQ(folder.files.CopyFile(&source, &copy), 0);
    EXPECT_EQ(testkit::read_file(RefPath(copy.file)), picture);
}

TEST_F(PackageTest, NamesAreCheckedAndBlankFormAccepted) {
    FSRefInfo info{};
    // A leading blank is taken like a leading colon, so the file lands directly in the working
    // folder.
    ASSERT_EQ(folder.files.CreateFile(&info, 0, " image1.png"), 0);
    EXPECT_EQ(RefPath(info.file), folder.path + "/image1.png");
    // The array is filled to its last byte with no terminator, so the name check has to stop at
    // kNameCapacity instead of searching for the end.
    char unterminated[CFileWriter::kNameCapacity];
    std::memset(unterminated, 'a', sizeof(unterminated));
    unterminated[0] = ':';
    EXPECT_EQ(folder.files.CreateFile(&info, 1, unterminated), bdNamErr);
    EXPECT_EQ(info.fork, 0);
    EXPECT_EQ(folder.files.CreateFolder(unterminated), bdNamErr);
    EXPECT_EQ(folder.files.CreateFile(&info, 0, ""), bdNamErr);
}

TEST_F(PackageTest, FolderPathLongerThanTheBufferIsAnError) {
    // Twelve levels of 24 bytes: deeper than the 255-byte path buffer.
    CFileWriter deepWriter = folder.files;
    // deepWriter is a copy, so moving it down leaves folder.files at the top, from where the
    // destructor deletes the whole chain.
    std::string path = folder.path;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(deepWriter.CreateFolder(":folder-with-a-long-name"), 0);
        path += "/folder-with-a-long-name";
        FSRef deepRef;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &deepRef, nullptr), noErr);
        // Pointing the writer at the new folder makes the next one nest inside it. Each level adds
        // 24 bytes with its slash, so twelve add 288 and exceed 255 by themselves.
        deepWriter.Initialize(wrapper, deepRef);
    }
    ASSERT_GT(path.size(), 255u);
    std::string archive = path + ".docx";
    EXPECT_NE(deepWriter.CompressFolder(archive.c_str(), 0), 0);
    EXPECT_NE(access(archive.c_str(), F_OK), 0);
}

struct CoreCase {
    const char* name;
    int16_t kind;
    std::string title, comments;
    SummaryDate created, modified;
    std::string expectedBody;
};

TEST_F(PackageTest, CorePropertiesMarkup) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    const std::string created = "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    const std::string modified = "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    // An empty title is left out for a document but becomes Slide 1 for a presentation. Tab,
    // carriage return and 0x01 each turn into one blank, and 0x8E, an e with an acute accent in
    // Mac Roman, into the UTF-8 bytes C3 A9. A date with month 0, month 13 or day 0 is dropped on
    // its own, so a valid one beside it is still written.
    const CoreCase cases[] = {
        {"empty document", CCoreProperties::kDocument, "", "", {}, {}, ""},
        {"empty presentation",
         CCoreProperties::kPresentation,
         "",
         "",
         {},
         {},
         "<dc:title>Slide 1</dc:title>"},
        {"escaped title",
         CCoreProperties::kWorkbook,
         "A & B <1> 'q' \"d\"",
         "",
         {},
         {},
         "<dc:title>A &amp; B &lt;1&gt; 'q' &quot;d&quot;</dc:title>"},
        {"controls become blanks",
         CCoreProperties::kDocument,
         "",
         "a\tb\rc\x01",
         {},
         {},
         "<dc:description>a b c </dc:description>"},
        {"Mac Roman to UTF-8",
         CCoreProperties::kDocument,
         "caf\x8E",
         "",
         {},
         {},
         "<dc:title>caf\xC3\xA9</dc:title>"},
        {"dates", CCoreProperties::kDocument, "", "", Date(2009, 1, 5, 14, 3, 7), Date(2010, 12, 1, 0, 0, 0),
         created + "2009-01-05T14:03:07Z</dcterms:created>" + modified +
             "2010-12-01T00:00:00Z</dcterms:modified>"},
        {"month 0 leaves the date out", CCoreProperties::kDocument, "", "", Date(2009, 0, 5, 1, 2, 3),
         Date(2011, 2, 3, 4, 5, 6), modified + "2011-02-03T04:05:06Z</dcterms:modified>"},
        {"impossible date left out", CCoreProperties::kDocument, "", "", Date(2009, 13, 5, 1, 2, 3),
         Date(2011, 2, 0, 4, 5, 6), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        Summary summary;
        if (!c.title.empty()) {
            ASSERT_EQ(summary.SetText(0, c.title), 0);
        }
        if (!c.comments.empty()) {
            ASSERT_EQ(summary.SetText(4, c.comments), 0);
        }
        summary.info.m_dates[0] = c.created;
        summary.info.m_dates[1] = c.modified;
        CCoreProperties properties;
        properties.InitializeCoreProperties(wrapper, c.kind, summary.fonts, summary.conversions);
        long err = 0;
        std::string name = ":core" + std::to_string(++n) + ".xml";
        std::string text = WritePart(
            name.c_str(), [&](int fork) { return properties.WriteSummaryInformation(summary.info, fork); },
            &err);
        ASSERT_EQ(err, 0) << c.name;
        EXPECT_EQ(text, head + c.expectedBody + "</cp:coreProperties>") << c.name;
    }
}

// Two underscores stand for a character the text records in UTF-16; the
// second byte of a two-byte character is never taken for one of them.
TEST_F(PackageTest, CorePropertiesUnicodeReplacements) {
    // Positions count bytes. In x__y the record at 1 replaces both underscores with the reference
    // for 0x263A, decimal 9786; 0xFFFF is no XML character, so both vanish. In 83 5F 5F 7A the
    // bytes at 1 and 2 look like a pair, but the first ends the two-byte character 83 5F, so the
    // record at 1 is not used and the second underscore stays. The long case puts the same bytes
    // at 40000, past what a signed 16-bit position can hold.
    const struct {
        const char* name;
        std::string bytes;
        short fontId;
        long position;  // of the recorded character, -1 for none
        uint16_t code;
        std::string expected;
    } cases[] = {
        {"recorded character", "x__y", 0, 1, 0x263A, "x&#9786;y"},
        {"no record: underscores stay", "x__y", 0, -1, 0, "x__y"},
        {"record elsewhere", "x__y", 0, 0, 0x263A, "x__y"},
        {"character XML cannot carry", "x__y", 0, 1, 0xFFFF, "xy"},
        {"two-byte character ending in an underscore", "\x83\x5F_z", 0x4000, 1, 0x263A, "\xE3\x83\x80_z"},
        {"the same past 32,767 bytes", std::string(40000, 'a') + "\x83\x5F_z", 0x4000, 40001, 0x263A,
         std::string(40000, 'a') + "\xE3\x83\x80_z"},
    };
    for (const auto& c : cases) {
        Summary summary;
        ASSERT_EQ(summary.SetText(0, c.bytes, c.fontId), 0);
        if (c.position >= 0) {
            ASSERT_EQ(summary.AddUnicode(0, c.position, c.code), 0);
        }
        CCoreProperties properties;
        properties.InitializeCoreProperties(wrapper, CCoreProperties::kDocument, summary.fonts,
                                            summary.conversions);
        long err = 0;
        std::string text =
            WritePart((std::string(":unicode-") + c.name).c_str(),
                      [&](int fork) { return properties.WriteSummaryInformation(summary.info, fork); }, &err);
        ASSERT_EQ(err, 0) << c.name;
        EXPECT_NE(text.find("<dc:title>" + c.expected + "</dc:title>"), std::string::npos)
            << c.name << ": " << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    }
}

TEST_F(PackageTest, CorePropertiesWriteNothingOnFailure) {
    Summary summary;
    // The text is set through the working host, so what fails later is the writer and not the
    // setup.
    ASSERT_EQ(summary.SetText(0, "title"), 0);
    CCoreProperties properties;
    CWrapper refusing([](long selector, void* a, void* b) -> long {
        // Every new handle is refused; the rest goes to the host.
        if (selector == host_sel::kNewHandle) return tv_err::kBadBlock;
        return HostWrapper().GetCallback()(selector, a, b);
    });
    properties.InitializeCoreProperties(refusing, CCoreProperties::kDocument, summary.fonts,
                                        summary.conversions);
    long err = 0;
    std::string text = WritePart(
        ":core-failed.xml", [&](int fork) { return properties.WriteSummaryInformation(summary.info, fork); },
        &err);
    EXPECT_EQ(err, tv_err::kBadBlock);
    // The file exists but is empty: not even the XML declaration may reach it when the handles are
    // refused.
    EXPECT_EQ(text, "");
}

}  // namespace
