// File choosers, printing, colour icons and cursors.
#include "gui/dialogs.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/icons.h"
#include "gui/testing/driver.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "mac/utils.h"
#include "testkit/files.h"

namespace fs = std::filesystem;

namespace gui {
namespace {

// Drives the file choosers, the print dialogs and the icon decoders without a user. A script
// queued with AnswerNextFileDialog serves the next chooser, and a PrintRecorder installed with
// SetPrintRecorder answers the print dialogs and receives the pages. The icon tests write their
// records byte by byte with Put16 and Put32, join them from PixMap and ColorTable, and hand them
// to the decoders. Lengths and offsets in those records depend on each other, so a changed field
// moves what lies behind it. A script is used up by the dialog it answers, so it is queued just
// before the call.
TEST(GuiFileDialogs, ScriptsAnswerAndNobodyMeansCancel) {
    testing::TestApp();
    testkit::TempDir dir("tvgui-choose");
    // The canonical form has links in the temporary path resolved, so that it can be compared with
    // AbsolutePath below.
    const std::string root = fs::canonical(dir.path()).string();
    const std::string file = dir.write("a.pdf", "x").string();
    FileRequest seen;
    AnswerNextFileDialog([&](const FileRequest& r) {
        seen = r;
        return std::vector<std::string>{file};
    });
    // A carriage return separates the types, so this one string reaches the script as the two
    // filter entries "pdf" and "txt".
    FolderItemPtr chosen = GetOpenFolderItem("pdf\rtxt");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name(), "a.pdf");
    EXPECT_EQ(seen.filter, (std::vector<std::string>{"pdf", "txt"}));
    // The save dialog answers a file that need not exist, in a folder that does.
    AnswerNextFileDialog([&](const FileRequest& r) {
        seen = r;
        return std::vector<std::string>{root + "/new.docx"};
    });
    FolderItemPtr saved = GetSaveFolderItem("", "Untitled.docx");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->AbsolutePath(), root + "/new.docx");
    EXPECT_EQ(seen.kind, FileRequest::SaveFile);
    EXPECT_EQ(seen.default_name, "Untitled.docx");
    // A folder chooser answering a file, or a chooser answering what does not
    // exist, chooses nothing.
    AnswerNextFileDialog([&](const FileRequest&) { return std::vector<std::string>{file}; });
    EXPECT_EQ(SelectFolder(), nullptr);
    AnswerNextFileDialog([&](const FileRequest&) { return std::vector<std::string>{root + "/gone.pdf"}; });
    EXPECT_EQ(GetOpenFolderItem(), nullptr);
    AnswerNextFileDialog([&](const FileRequest&) { return std::vector<std::string>{root}; });
    ASSERT_NE(SelectFolder(), nullptr);
    // No script and no user: cancelled at once.
    EXPECT_EQ(GetOpenFolderItem(), nullptr);
}

TEST(GuiPrinting, TheRecorderAnswersTheDialogsAndKeepsThePages) {
    testing::TestApp();
    auto recorder = std::make_shared<PrintRecorder>();
    std::vector<QImage> printed;
    // The pages arrive together in one call. They are copied out so the test can look at them when
    // the job is gone.
    recorder->printed = [&](const std::vector<QImage>& pages) { printed = pages; };
    SetPrintRecorder(recorder);
    PrinterSetup setup;
    setup.Landscape = true;
    ASSERT_TRUE(setup.PageSetupDialog());
    // Landscape makes the page wider than it is high, and the dialog's acceptance leaves that
    // setting in place.
    EXPECT_GT(setup.PageWidth(), setup.PageHeight());
    // The setup string brings the setup back.
    PrinterSetup again;
    again.SetSetupString(setup.SetupString());
    EXPECT_TRUE(again.Landscape);
    EXPECT_EQ(again.SetupString(), setup.SetupString());
    // An empty paper, a landscape value that is no number and a part without "=" are all
    // tolerated. Landscape was true before, so false shows that the bad value resets it.
    again.SetSetupString("paper=;landscape=x;junk");
    EXPECT_FALSE(again.Landscape);
    {
        // The job lives only inside this block. The recorded pages are checked after the closing
        // brace, when the job has been let go.
        auto job = OpenPrinterDialog(setup);
        ASSERT_NE(job, nullptr);
        job->Page().ForeColor = Color{255, 0, 0};
        job->Page().FillRect(0, 0, 20, 20);
        // Ends the first page, so the text lands on a second one. That last page needs no NextPage
        // of its own to be counted.
        job->NextPage();
        job->Page().DrawString("second", 10, 30);
    }
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].width(), setup.PageWidth());
    // Point 5,5 lies inside the 20 x 20 square of the first page. The same point is white on the
    // second, so a new page starts blank.
    EXPECT_EQ(printed[0].pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(printed[1].pixelColor(5, 5), QColor(Qt::white));
    // Cancelled print and page setup dialogs.
    recorder->accept_print = false;
    recorder->accept_page_setup = false;
    printed.clear();
    EXPECT_EQ(OpenPrinterDialog(setup), nullptr);
    EXPECT_FALSE(setup.PageSetupDialog());
    // A cancelled page setup leaves the caller's settings as they were.
    EXPECT_TRUE(setup.Landscape);
    EXPECT_TRUE(printed.empty());
    // The recorder's callback refers to a local of this test, so it must not stay installed after
    // the test returns.
    SetPrintRecorder(nullptr);
}

// Writes the high byte first, whatever the machine's own byte order: 0x8001 becomes 80 01.
void Put16(std::string& s, uint16_t v) {
    s += char(v >> 8);
    s += char(v & 0xFF);
}
// Writes the high half first, so 0x00480000 becomes 00 48 00 00.
void Put32(std::string& s, uint32_t v) {
    Put16(s, uint16_t(v >> 16));
    Put16(s, uint16_t(v));
}
// A pixel map of a width x height picture of 8-bit pixels.
std::string PixMap(int w, int h, uint32_t table_offset) {
    // The fields add up to 50 bytes, the distance the cursor test puts between its pixel map and
    // its colour table.
    std::string s;
    Put32(s, 0);
    // One byte a pixel makes the row length equal to the width. The top bit is set over it, so a
    // width of 4 is written as 0x8004.
    Put16(s, uint16_t(0x8000 | w));
    // The rectangle is written as top, left, bottom, right, so the height comes before the width.
    for (int v : {0, 0, h, w}) Put16(s, uint16_t(v));
    Put16(s, 0);
    Put16(s, 0);
    Put32(s, 0);
    Put32(s, 0x00480000);
    Put32(s, 0x00480000);
    Put16(s, 0);
    Put16(s, 8);  // depth
    Put16(s, 1);
    Put16(s, 8);
    Put32(s, 0);
    // A colour cursor passes the table's place in the record here. The icon passes 0, and its
    // table simply follows its bitmaps.
    Put32(s, table_offset);
    Put32(s, 0);
    return s;
}
std::string ColorTable() {  // index 0 white, 1 red, 2 blue
    // Eight bytes of header and three entries of eight bytes make 32, which the cursor test counts
    // on to place its pixels.
    std::string s;
    Put32(s, 0);
    Put16(s, 0);
    // The last index, not the number of entries: 2 stands for three colours.
    Put16(s, 2);
    const uint16_t rgb[3][3] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}, {0, 0, 0xFFFF}};
    for (int i = 0; i < 3; ++i) {
        Put16(s, uint16_t(i));
        for (uint16_t c : rgb[i]) Put16(s, c);
    }
    return s;
}

// A 4 x 2 colour icon: top row red, bottom row blue, its last column masked out.
std::string ColorIcon() {
    std::string s = PixMap(4, 2, 0);
    for (int b = 0; b < 2; ++b) {  // mask and icon bitmaps, 2 bytes a row
        Put32(s, 0);
        Put16(s, 2);
        for (int v : {0, 0, 2, 4}) Put16(s, uint16_t(v));
    }
    Put32(s, 0);
    // The length is given because the literal holds zero bytes, which would otherwise end it. 0xE0
    // is 1110 0000, so columns 0 to 2 show in both rows.
    s += std::string("\xE0\x00\xE0\x00", 4);  // mask: three of four columns
    s += std::string(4, '\0');                // bitmap
    s += ColorTable();
    // One index byte a pixel: four times 1 for the red row, then four times 2 for the blue one.
    s += std::string("\x01\x01\x01\x01\x02\x02\x02\x02", 8);
    return s;
}

TEST(GuiIcons, ColourIconsDecodeThroughTheirTablesAndMasks) {
    const std::string icon = ColorIcon();
    QImage image = DecodeColorIcon(reinterpret_cast<const uint8_t*>(icon.data()), icon.size());
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 1), QColor(0, 0, 255));
    // The pixel data has red here too; only the clear mask bit makes it transparent.
    EXPECT_EQ(image.pixelColor(3, 0).alpha(), 0);
    // Every cut of the record gives nothing rather than a partial picture.
    for (size_t n = 0; n < icon.size(); ++n)
        EXPECT_TRUE(DecodeColorIcon(reinterpret_cast<const uint8_t*>(icon.data()), n).isNull()) << n;
}

TEST(GuiIcons, CursorsKeepTheirHotSpotAndColours) {
    // A colour cursor: header, then its pixel map, colour table and pixels.
    std::string c;
    Put16(c, 0x8001);
    // Offsets count from the start of the record. The header takes 20 bytes, data and mask 64, the
    // hot spot 4 and two more numbers 8, which gives 96. The table then starts at 146 and the
    // pixels at 178.
    const uint32_t map_at = 96, table_at = map_at + 50, pixels_at = table_at + 8 + 3 * 8;
    Put32(c, map_at);
    Put32(c, pixels_at);
    Put32(c, 0);
    Put16(c, 0);
    Put32(c, 0);
    std::string data(32, '\0'), mask(32, '\0');
    // 0xC0 sets the first two bits of the mask, while the data below sets only the first. The
    // black-and-white check needs this difference.
    mask[0] = char(0xC0);  // the top-left two pixels show
    data[0] = char(0x80);
    c += data + mask;
    Put16(c, 3);  // hot spot v, h
    Put16(c, 5);
    Put32(c, 0);
    Put32(c, 0);
    c += PixMap(16, 16, table_at) + ColorTable();
    // Every pixel is index 2, blue, so a transparent one can only come from the mask.
    std::string pixels(16 * 16, '\x02');
    c += pixels;
    auto cursor = DecodeColorCursor(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->hot_x, 5);
    EXPECT_EQ(cursor->hot_y, 3);
    EXPECT_EQ(cursor->image.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(cursor->image.pixelColor(5, 5).alpha(), 0);
    // The pixels are the last block, so even one missing byte has the whole cursor refused.
    EXPECT_FALSE(DecodeColorCursor(reinterpret_cast<const uint8_t*>(c.data()), c.size() - 1));
    // The black-and-white form.
    auto mono = DecodeCursor(reinterpret_cast<const uint8_t*>(c.data() + 20), 68);
    // Bytes 20 to 87 of the same record form a complete plain cursor: 32 of data, 32 of mask and 4
    // for the hot spot, 68 in all.
    ASSERT_TRUE(mono);
    // A set data bit under the mask is black, and a clear one under the mask is white.
    EXPECT_EQ(mono->image.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(mono->image.pixelColor(1, 0), QColor(255, 255, 255));
    EXPECT_FALSE(DecodeCursor(reinterpret_cast<const uint8_t*>(c.data()), 67));
}

TEST(GuiIcons, IconsComeFromTheResourceChain) {
    testing::TestApp();
    testkit::TempDir dir("tvgui-rsrc");
    const std::string path = (dir / "app.rsrc").string();
    ASSERT_EQ(tvmac_CreateResFilePath(path.c_str()), 0);
    ResFileRefNum file = tvmac_OpenResFilePath(path.c_str(), fsRdWrPerm);
    ASSERT_GT(file, 0);
    const std::string icon = ColorIcon();
    // AddResource makes this handle part of the open resource file, so the test does not dispose
    // of it itself.
    Handle h = NewHandle(Size(icon.size()));
    std::memcpy(*h, icon.data(), icon.size());
    // The name is a Pascal string whose length byte is 0, so the resource has no name.
    AddResource(h, tvmac_fcc("cicn"), 128, reinterpret_cast<const unsigned char*>("\0"));
    ASSERT_EQ(ResError(), 0);
    EXPECT_EQ(GetColorIcon(128).size(), QSize(4, 2));
    // An id that is not found gives a null image, and for cursors an empty result, rather than an
    // error.
    EXPECT_TRUE(GetColorIcon(129).isNull());
    EXPECT_FALSE(GetCursor(259));
    CloseResFile(file);
}

}  // namespace
}  // namespace gui
