// LibreOffice reads a package written through this layer: its text and its
// core properties come back after a conversion to OpenDocument.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "package_fixture.h"

namespace {

using namespace ooxml_test;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(LibreOffice, ReadsTextAndCoreProperties) {
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
    WorkFolder folder;
    ASSERT_EQ(folder.error, 0);
    SampleOptions options;
    options.title = "A & B <1>";
    options.author = "Jane Doe";
    options.comments = "first\tsecond";
    options.created = Date(2009, 1, 5, 14, 3, 7);
    options.bodyText = "Body & <text>";
    options.hyperlink = "http://example.com/?a=1&b=2";
    std::string archive;
    ASSERT_EQ(BuildSamplePackage(folder, options, &archive), 0);

    std::filesystem::path out = std::filesystem::path(folder.path).parent_path() / "lo-out";
    std::filesystem::path profile = std::filesystem::path(folder.path).parent_path() / "lo-profile";
    std::filesystem::create_directories(out);
    int status = 0;
    std::string log = RunCommand("timeout 120 /usr/bin/soffice -env:UserInstallation=file://" +
                                     profile.string() + " --headless --convert-to odt --outdir " +
                                     Quote(out.string()) + " " + Quote(archive) + " 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << log;
    std::filesystem::path odt = out / (std::filesystem::path(archive).stem().string() + ".odt");
    ASSERT_TRUE(std::filesystem::exists(odt)) << log;

    const std::string script =
        "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "print(z.read(\"meta.xml\").decode()); print(z.read(\"content.xml\").decode())";
    std::string xml = RunCommand("/usr/bin/python3 -c " + Quote(script) + " " + Quote(odt.string()), &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(xml.find("<dc:title>A &amp; B &lt;1&gt;</dc:title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Jane Doe"), std::string::npos) << xml;
    EXPECT_NE(xml.find("first second"), std::string::npos) << xml;
    EXPECT_NE(xml.find("2009-01-05T14:03:07"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Body &amp; &lt;text&gt;"), std::string::npos) << xml;

    unlink(archive.c_str());
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::remove_all(profile, ec);
}

}  // namespace
