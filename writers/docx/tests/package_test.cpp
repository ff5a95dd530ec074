// The package builder over documents from the cofif builder: part order and
// relationships, document properties, settings and styles around the
// resources, the table of contents, progress notices and the host's
// refusals. The finished package is read back with Python's zipfile.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "builder/cofif_builder.h"
#include "docx/WordDocument.h"
#include "frame/document.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "mac/utils.h"
#include "testkit/testkit.h"
#include "word_fixture.h"

namespace {
using namespace word_test;

// Runs the package writer over small documents made in memory and compares the parts of the
// finished package, or the error code and the untouched output file, with what is expected. A test
// adds its content to the builder, then Read turns that into the general model, Write runs the
// writer on the model, and Part fetches single parts of the result. Content must be added before
// Read, and Read must come before Write. The fixture's host record ties these steps together: it
// carries the callback, the options, the resource file and the output reference. Host switches are
// global, so they are reset on both sides of each test.
int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    // The search goes on behind the whole match, so matches never overlap. The piece must not be
    // empty, or the position would not advance.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

std::string SourceFile(const std::string& relative) {
    return testkit::read_file(testkit::source_root() / "writers/docx" / relative);
}

// One part of a package, through Python's zipfile ("" when missing).
std::string Part(const std::string& package, const std::string& part) {
    // The bytes leave through stdout.buffer unchanged, which the comparisons with carriage returns
    // and whole resource files need. A missing part and an empty one both come back as "", so a
    // test that must tell them apart also counts the package's entries.
    const std::string script =
        "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
        "n=sys.argv[2]; sys.stdout.buffer.write(z.read(n) if n in z.namelist() else b\"\")";
    return testkit::run("/usr/bin/python3 -c " + testkit::quote(script) + " " + testkit::quote(package) +
                        " " + testkit::quote(part))
        .output;
}

// Owns everything one test needs: the builder, the built cofif handle, the model read from it and
// the output file. Two marks tell TearDown what is left to free, read_ for the model and a
// non-null cofif_ for the handle.
class PackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A stop or refusal set by an earlier test would otherwise still answer in this one.
        Switches() = HostSwitches{};
        testkit::host::reset();
        filter_.callback = HostCallback;
        // The record only points at options_ and output_; both are members, so they last as long
        // as the record does.
        filter_.options = options_;
        filter_.filter_id = static_cast<int32_t>(ResourceFile());
        // The file starts with known contents so that a failed write can be shown to have left it
        // alone. The serial number is static and goes up with each test, giving each its own file
        // name.
        output_ = MakeFile("out_" + std::to_string(++serial_) + ".docx", "old contents");
        outputPath_ = RefPath(output_);
        filter_.output_ref = &output_;
        font_ = builder_.add_font("Times", 20);
    }
    void TearDown() override {
        Switches() = HostSwitches{};
        testkit::host::reset();
        // The model is disposed of only while the fixture still holds it; after a failed build the
        // writer has already done so.
        if (read_) document_.DisposeDocument();
        if (cofif_ != nullptr) cofif_dispose_document(cofif_);
    }
    void Read() {
        long err = 0;
        cofif_ = builder_.build(&err);
        ASSERT_NE(cofif_, nullptr) << err;
        c_cofifdata data;
        // The handle is followed once to its block, whose leading bytes become the c_cofifdata
        // that the model is read from.
        std::memcpy(static_cast<void*>(&data), *cofif_, sizeof data);
        data.set_data(&filter_);
        document_ = CDocument();
        ASSERT_EQ(document_.ReadFromCofifToGeneralLayer(data, &filter_, 0), 0);
        // Set only once the reading has succeeded, so a model that failed to load is not disposed
        // of in TearDown.
        read_ = true;
    }
    // The writer's sequence: the build, then the temporary pictures; the
    // builder's clean-up after a failure disposes of the model itself.
    long Write() {
        CWordDocument builder;
        long err = builder.Initialize(document_);
        // This return comes before any CleanUp, so the model still belongs to the fixture and
        // read_ stays true.
        if (err != 0) return err;
        err = builder.BuildDocument();
        if (err == 0) err = builder.DeleteTemporaryImagesFiles();
        if (err != 0) {
            builder.CleanUp();
            // Without this, TearDown would dispose of the same model a second time.
            read_ = false;
        }
        return err;
    }
    void Page(const char* text) { builder_.add_page().add_paragraph().add_run(text, font_, 12); }

    cofif_build::CofifBuilder builder_{HostCallback};
    int font_ = 0;
    char** cofif_ = nullptr;
    CDocument document_{};
    // True while document_ holds a model that the fixture has to dispose of.
    bool read_ = false;
    filter_api_interface_io_rec filter_{};
    unsigned char options_[236] = {};
    FSRef output_{};
    std::string outputPath_;
    static inline int serial_ = 0;
};

TEST_F(PackageTest, PlainDocumentHasTheFixedPartsAndRelationships) {
    Page("One");
    Page("Two");
    Read();
    ASSERT_EQ(Write(), 0);
    // The host hears once about each page, here two.
    EXPECT_EQ(Switches().pageNotices, 2);

    const std::string rels = Part(outputPath_, "word/_rels/document.xml.rels");
    // This document has no header, footer, picture or contents, so only the four fixed
    // relationships may appear.
    EXPECT_EQ(Count(rels, "<Relationship "), 4) << rels;
    const char* expected[] = {
        "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"",
        "Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings\" "
        "Target=\"webSettings.xml\"",
        "Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
        "Target=\"theme/theme1.xml\"",
        "Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
        "Target=\"settings.xml\""};
    // Each entry must stand behind the one before it, so the order of the ids is checked as well
    // as their text. The first also has to lie past position 0, which the opening of the XML
    // ensures.
    size_t last = 0;
    for (const char* e : expected) {
        size_t at = rels.find(e);
        ASSERT_NE(at, std::string::npos) << e;
        EXPECT_GT(at, last);
        last = at;
    }

    const std::string package = Part(outputPath_, "_rels/.rels");
    EXPECT_EQ(Count(package, "<Relationship "), 3);
    EXPECT_LT(package.find("Id=\"rId1\""), package.find("Target=\"docProps/core.xml\""));
    EXPECT_NE(
        package.find("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                     "officeDocument\" Target=\"word/document.xml\""),
        std::string::npos);
    EXPECT_NE(
        package.find("Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                     "extended-properties\" Target=\"docProps/app.xml\""),
        std::string::npos);

    // Resource parts: copied whole, or opened by the resource and closed by
    // the writer.
    EXPECT_EQ(Part(outputPath_, "word/settings.xml"),
              SourceFile("resources/DSET_4002.xml") + "</w:settings>");
    EXPECT_EQ(Part(outputPath_, "word/styles.xml"), SourceFile("resources/STYL_4000.xml") + "</w:styles>");
    // The cell paragraphs carry the text's inset from the cell edge: the
    // table style adds none of its own beside it.
    const std::string styles = SourceFile("resources/STYL_4000.xml");
    const size_t grid = styles.find("w:styleId=\"TableGrid\"");
    ASSERT_NE(grid, std::string::npos);
    // Searching from the grid style onwards keeps an equal margin block in an earlier style from
    // satisfying the check.
    EXPECT_NE(
        styles.find("<w:tblCellMar><w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/>"
                    "</w:tblCellMar></w:tblPr></w:style>",
                    grid),
        std::string::npos);
    // A 10-point run carries no size, so the document's default size must be
    // 10 points: with any other, body text set at 10 points grows and a
    // page's text spills onto the next.
    const size_t defaults = styles.find("<w:rPrDefault>");
    ASSERT_NE(defaults, std::string::npos);
    const std::string run_defaults = styles.substr(defaults, styles.find("</w:rPrDefault>") - defaults);
    // These sizes count half points: 20 is 10 points, and the 24 ruled out below would be 12.
    EXPECT_NE(run_defaults.find("<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/>"), std::string::npos)
        << run_defaults;
    EXPECT_EQ(run_defaults.find("w:val=\"24\""), std::string::npos) << run_defaults;
    EXPECT_EQ(Part(outputPath_, "word/webSettings.xml"), SourceFile("resources/WSET_4003.xml"));
    EXPECT_EQ(Part(outputPath_, "word/theme/theme1.xml"), SourceFile("resources/THME_4001.xml"));

    const std::string app = Part(outputPath_, "docProps/app.xml");
    // A carriage return, not a line feed, parts the XML declaration from the root element.
    EXPECT_NE(app.find(">\r<Properties "), std::string::npos);
    EXPECT_NE(
        app.find("<Template>Normal.dotm</Template><TotalTime>0</TotalTime><Pages>2</Pages><Words>0</Words>"),
        std::string::npos)
        << app;
    EXPECT_NE(app.find("<ScaleCrop>false</ScaleCrop><Company /><LinksUpToDate>false</LinksUpToDate>"),
              std::string::npos);
    EXPECT_NE(app.find("<AppVersion>12.000</AppVersion></Properties>"), std::string::npos);
    // Counting the closing tags catches an element added or lost anywhere in the part; the
    // self-closed Company does not count.
    EXPECT_EQ(Count(app, "</"), 15);
    EXPECT_FALSE(Part(outputPath_, "docProps/core.xml").empty());

    const std::string body = Part(outputPath_, "word/document.xml");
    // A reverse search limited to position 0 tests that the part begins with this text.
    EXPECT_EQ(body.rfind(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r<w:document xmlns:mc=", 0),
              0u);
    EXPECT_NE(body.find("xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"><w:body>"),
              std::string::npos);
    EXPECT_NE(body.find("One"), std::string::npos);
    EXPECT_LT(body.find("One"), body.find("Two"));
    // 22 is the length of the two closing tags, 9 and 13 characters, so nothing may follow them.
    EXPECT_EQ(body.substr(body.size() - 22), "</w:body></w:document>");
    // One entry each for the document, styles, settings, web settings, theme, core and extended
    // properties.
    EXPECT_EQ(Count(Part(outputPath_, "[Content_Types].xml"), "<Override "), 7);
}

TEST_F(PackageTest, TableOfContentsComesFirstWithItsNineStyles) {
    builder_.add_bookmark(u"Intro & <start>", 0, 0);
    // The second entry sits one level down and so takes the style TOC2. Its page 3 lies beyond
    // this one-page document, yet the number is expected as given.
    builder_.add_bookmark(u"Details", 1, 3);
    Page("Body");
    Read();
    ASSERT_EQ(Write(), 0);

    const std::string styles = Part(outputPath_, "word/styles.xml");
    const std::string resource = SourceFile("resources/STYL_4000.xml");
    ASSERT_EQ(styles.rfind(resource, 0), 0u);
    // Only the text behind the copied resource is counted, so styles the resource itself defines
    // do not disturb the nine.
    EXPECT_EQ(Count(styles.substr(resource.size()), "<w:style "), 9);
    EXPECT_NE(styles.find("<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"TOC1\"/>"
                          "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:autoRedefine/>"),
              std::string::npos);
    EXPECT_LT(styles.find("w:styleId=\"TOC1\""), styles.find("w:styleId=\"TOC9\""));

    const std::string body = Part(outputPath_, "word/document.xml");
    const size_t title = body.find("<w:pStyle w:val=\"CenteredHeading\"/>");
    ASSERT_NE(title, std::string::npos);
    EXPECT_LT(title, body.find("Body"));
    // One field is the table of contents itself, the other the page reference of "Details";
    // "Intro" has no page and so opens none.
    EXPECT_EQ(Count(body, "<w:fldChar w:fldCharType=\"begin\"/>"), 2);
    EXPECT_EQ(Count(body, " TOC \\o \\h \\z \\u "), 1);
    // The first entry has no page: its hyperlink holds only its text.
    const size_t first = body.find(
        "<w:hyperlink w:anchor=\"_R1\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr>"
        "<w:t xml:space=\"preserve\">Intro ");
    ASSERT_NE(first, std::string::npos) << body;
    // The title's angle brackets must arrive escaped, or they would be read as a tag.
    EXPECT_EQ(body.find("<start>"), std::string::npos);
    // Both searches must meet at the same place: the first text to end after the entry's start
    // also ends the hyperlink, which leaves no room for a page number.
    EXPECT_EQ(body.find("</w:t></w:r></w:hyperlink>", first), body.find("</w:t>", first));
    EXPECT_NE(body.find("<w:pStyle w:val=\"TOC2\"/></w:pPr><w:hyperlink w:anchor=\"_R2\">"),
              std::string::npos);
    EXPECT_NE(body.find("<w:instrText xml:space=\"preserve\"> PAGEREF _R2 \\h </w:instrText>"),
              std::string::npos);
    EXPECT_NE(body.find("<w:t xml:space=\"preserve\">3</w:t>"), std::string::npos);
    EXPECT_NE(body.find("<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"), std::string::npos);
    EXPECT_NE(body.find("<w:type w:val=\"continuous\"/>"), std::string::npos);
    EXPECT_NE(body.find("<w:br w:type=\"page\"/>"), std::string::npos);
}

// A footer's page number (placeholder 1) is the page-number field, its run
// in the text's properties, and no control character reaches the part.
TEST_F(PackageTest, FooterPageNumberIsTheField) {
    cofif_build::ObjectSpec number;
    number.code = 1;
    // The result is read back from word/footer1.xml, so these arguments make a footer.
    builder_.add_header_footer(1, 1)
        .add_paragraph()
        .add_run("Page ", font_, 9)
        .add_object(number)
        .add_run(" of 2", font_, 9);
    Page("First page");
    Page("Second page");
    Read();
    ASSERT_EQ(Write(), 0);
    const std::string footer = Part(outputPath_, "word/footer1.xml");
    const size_t field = footer.find("<w:fldSimple w:instr=\" PAGE \"><w:r><w:rPr>");
    ASSERT_NE(field, std::string::npos) << footer;
    EXPECT_LT(footer.find(">Page </w:t>"), field);
    EXPECT_GT(footer.find("> of 2</w:t>"), field);
    // The field also holds a plain "1", which a reader shows until it works out the number itself.
    EXPECT_NE(footer.find("<w:t>1</w:t></w:r></w:fldSimple>", field), std::string::npos) << footer;
    // XML 1.0 forbids this character, so one left over from the placeholder would make the part
    // unreadable.
    EXPECT_EQ(footer.find('\x01'), std::string::npos);
}

// A footer's page count (placeholder 3) is the page-count field, showing
// the document's count until a reader fills it in.
TEST_F(PackageTest, FooterPageCountIsTheField) {
    cofif_build::ObjectSpec number, count;
    number.code = 1;
    count.code = c_object::kPageCount;
    builder_.add_header_footer(1, 1)
        .add_paragraph()
        .add_run("Page ", font_, 9)
        .add_object(number)
        .add_run(" of ", font_, 9)
        .add_object(count);
    Page("First page");
    Page("Second page");
    Read();
    ASSERT_EQ(Write(), 0);
    const std::string footer = Part(outputPath_, "word/footer1.xml");
    const size_t page = footer.find("<w:fldSimple w:instr=\" PAGE \">");
    const size_t total = footer.find("<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:rPr>");
    ASSERT_NE(total, std::string::npos) << footer;
    // The text " of " is the landmark: the page field has to come before it and the count field
    // after it.
    EXPECT_LT(page, footer.find("> of </w:t>"));
    EXPECT_GT(total, footer.find("> of </w:t>"));
    // The stored text is 2 because two pages were added.
    EXPECT_NE(footer.find("<w:t>2</w:t></w:r></w:fldSimple>", total), std::string::npos) << footer;
    EXPECT_EQ(footer.find('\x03'), std::string::npos);
}

// Resources of 0 bytes: their parts stay empty (or hold only what the
// writer appends), their entries and relationships are written all the same.
TEST_F(PackageTest, EmptyResourcesLeaveTheirPartsEmpty) {
    const std::string path = RefPath(MakeFile("empty.rsrc", ""));
    // MakeFile serves only to get a path; the file is removed so that the resource file is created
    // afresh there.
    std::remove(path.c_str());
    ASSERT_EQ(tvmac_CreateResFilePath(path.c_str()), 0);
    const ResFileRefNum file = tvmac_OpenResFilePath(path.c_str(), fsRdWrPerm);
    ASSERT_GT(file, 0);
    // AddResource writes to the current resource file, which is global state, so the previous one
    // is kept and put back once the additions are done.
    const ResFileRefNum saved = CurResFile();
    UseResFile(file);
    const struct {
        OSType type;
        ResID id;
    } resources[] = {{tvmac_fcc("STYL"), 4000},
                     {tvmac_fcc("THME"), 4001},
                     {tvmac_fcc("DSET"), 4002},
                     {tvmac_fcc("WSET"), 4003},
                     {tvmac_fcc("IMTL"), 4004}};
    // Each handle passes to the resource file with AddResource, so it is not disposed of here.
    for (const auto& r : resources)
        AddResource(NewHandle(0), r.type, r.id, reinterpret_cast<ConstStr255Param>("\0"));
    UpdateResFile(file);
    UseResFile(saved);
    // From here on the writer takes its resources from this file. It has to stay open through the
    // write and is closed only afterwards.
    filter_.filter_id = file;

    Page("Body");
    Read();
    EXPECT_EQ(Write(), 0);
    CloseResFile(file);
    EXPECT_EQ(Part(outputPath_, "word/settings.xml"), "</w:settings>");
    EXPECT_EQ(Part(outputPath_, "word/styles.xml"), "</w:styles>");
    EXPECT_EQ(Part(outputPath_, "word/theme/theme1.xml"), "");
    EXPECT_EQ(Part(outputPath_, "word/webSettings.xml"), "");
    // The counts are those of the plain document, which shows that an empty part still keeps its
    // entry.
    EXPECT_EQ(Count(Part(outputPath_, "word/_rels/document.xml.rels"), "<Relationship "), 4);
    EXPECT_EQ(Count(Part(outputPath_, "[Content_Types].xml"), "<Override "), 7);
}

TEST_F(PackageTest, HostAnswerToAPageNoticeStopsTheBuild) {
    Page("One");
    Page("Two");
    Page("Three");
    Read();
    // The host answers the second notice with a nonzero code. Write must hand that code back
    // unchanged, and the third page must never be announced.
    Switches().stopAfterPage = 2;
    Switches().stopAnswer = 128;
    EXPECT_EQ(Write(), 128);
    EXPECT_EQ(Switches().pageNotices, 2);
    // The old contents show that the output file is not touched by a build that stops halfway.
    EXPECT_EQ(testkit::read_file(outputPath_), "old contents");
}

TEST_F(PackageTest, RefusedWorkingFolderIsReturned) {
    Page("One");
    Read();
    // The refusal comes from the host, and its code must reach the caller as it is.
    Switches().workingFolderAnswer = -43;
    EXPECT_EQ(Write(), -43);
    EXPECT_EQ(testkit::read_file(outputPath_), "old contents");
}

// Every allocation of the write failing in turn: the write reports the
// host's code, leaves the output file as it was and no host block behind.
TEST_F(PackageTest, FailingAllocationsLeaveNothingBehind) {
    // A bookmark, a picture, a header and two pages bring in many of the writer's paths, so the
    // walk below meets their allocations too.
    builder_.add_bookmark(u"Contents entry", 0, 1);
    cofif_build::Paragraph& p = builder_.add_page().add_paragraph();
    p.add_run("Text before the picture", font_, 12);
    p.add_picture(MakeFile("failing.png", "PNGDATA"), 20, 10, 0x504E4766);
    builder_.add_header_footer(1, 0).add_paragraph().add_run("Header", font_, 10);
    Page("Second page");
    long err = 0;
    // The cofif is built once and outside Read, because every round below reads a new model from
    // the same data.
    cofif_ = builder_.build(&err);
    ASSERT_NE(cofif_, nullptr) << err;
    c_cofifdata data;
    std::memcpy(static_cast<void*>(&data), *cofif_, sizeof data);
    data.set_data(&filter_);

    // Blocks are counted over the whole walk: a resource whose copy failed
    // stays loaded until it is fetched again, which the model's resource
    // fetch answers for; the writer's own blocks must all come back.
    const long start = tvmac_live_block_count();
    long succeededAt = -1;
    // The budget is how many allocations may succeed before they start to fail. It grows by one
    // each round, so the failure moves step by step through the write until one round succeeds;
    // the limit of 2000 stops a walk that never does.
    for (long budget = 0; budget < 2000 && succeededAt < 0; ++budget) {
        // The writer deletes the temporary picture files it was given.
        MakeFile("failing.png", "PNGDATA");
        // Each round ends with its model disposed of, by the writer or below, so the next needs a
        // new one.
        document_ = CDocument();
        ASSERT_EQ(document_.ReadFromCofifToGeneralLayer(data, &filter_, 0), 0);
        read_ = true;
        // Armed after the reading, so only the writer's allocations fail, and reset right after
        // the write, so that disposing and checking run normally.
        testkit::host::fail_after(budget);
        const long result = Write();
        testkit::host::reset();
        // Still true after a success or a failed Initialize; after any other failure CleanUp has
        // already disposed of the model.
        if (read_) {
            document_.DisposeDocument();
            read_ = false;
        }
        if (result == 0) {
            succeededAt = budget;
        } else {
            EXPECT_EQ(testkit::read_file(outputPath_), "old contents") << "budget " << budget;
        }
    }
    EXPECT_EQ(tvmac_live_block_count(), start);
    // Above zero means that budget 0 failed, so at least one failure was really tried; -1 would
    // mean that no round succeeded.
    EXPECT_GT(succeededAt, 0);
    // The last round ran to its end, and its package must hold the text of the final page.
    EXPECT_NE(Part(outputPath_, "word/document.xml").find("Second page"), std::string::npos);
}

}  // namespace
