// LibreOffice reads a package written through this layer: its text and its
// core properties come back after a conversion to OpenDocument.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "package_fixture.h"
#include "testkit/testkit.h"

namespace {

using namespace ooxml_test;

TEST(LibreOffice, ReadsTextAndCoreProperties) {
    // Without an installed LibreOffice the test is skipped and does not fail.
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
    WorkFolder folder;
    ASSERT_EQ(folder.error, 0);
    SampleOptions options;
    // These values hold characters that XML must escape, so a mistake in escaping would break the
    // parts or change the text read back.
    options.title = "A & B <1>";
    options.author = "Jane Doe";
    options.comments = "first\tsecond";
    options.created = Date(2009, 1, 5, 14, 3, 7);
    options.bodyText = "Body & <text>";
    options.hyperlink = "http://example.com/?a=1&b=2";
    std::string archive;
    ASSERT_EQ(BuildSamplePackage(folder, options, &archive), 0);

    // Both folders lie beside the work folder, which keeps them out of the package's own files.
    std::filesystem::path out = std::filesystem::path(folder.path).parent_path() / "lo-out";
    std::filesystem::path profile = std::filesystem::path(folder.path).parent_path() / "lo-profile";
    std::filesystem::create_directories(out);
    // A profile of its own keeps the run apart from the user's settings and from an office already
    // running. timeout ends a hanging conversion after 120 seconds and kills it 10 seconds later
    // if it is still there.
    const testkit::CommandResult convert =
        testkit::run("timeout -k 10 120 /usr/bin/soffice -env:UserInstallation=file://" + profile.string() +
                         " --headless --convert-to odt --outdir " + testkit::quote(out.string()) + " " +
                         testkit::quote(archive),
                     true);
    const std::string& log = convert.output;
    ASSERT_EQ(convert.status, 0) << log;
    // The converter names its result after the input file, with the new extension.
    std::filesystem::path odt = out / (std::filesystem::path(archive).stem().string() + ".odt");
    ASSERT_TRUE(std::filesystem::exists(odt)) << log;

    // An OpenDocument file is a zip archive, with the properties in meta.xml and the body in
    // content.xml.
    const std::string script =
        "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "print(z.read(\"meta.xml\").decode()); print(z.read(\"content.xml\").decode())";
    const testkit::CommandResult read =
        testkit::run("/usr/bin/python3 -c " + testkit::quote(script) + " " + testkit::quote(odt.string()));
    ASSERT_EQ(read.status, 0);
    const std::string& xml = read.output;
    // The raw XML is searched, so the expected text is in escaped form.
    EXPECT_NE(xml.find("<dc:title>A &amp; B &lt;1&gt;</dc:title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Jane Doe"), std::string::npos) << xml;
    // The tab in the comment is expected back as a space.
    EXPECT_NE(xml.find("first second"), std::string::npos) << xml;
    EXPECT_NE(xml.find("2009-01-05T14:03:07"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Body &amp; &lt;text&gt;"), std::string::npos) << xml;

    unlink(archive.c_str());
    // With an error code remove_all does not throw, so a failed cleanup does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::remove_all(profile, ec);
}

}  // namespace
