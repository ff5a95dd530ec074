// A writer plug-in built on the frame, loaded as the engine loads it and
// called with a built document through the engine's host callback.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {

using namespace cofif_build;

// Loads the plug-in for each test, finds its entry point by name and opens an output file for it.
// The file starts with 64 bytes of junk, which shows both that a write replaces the old contents
// and that other commands leave them alone.
class Plugin : public ::testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW resolves the module's symbols here, so a missing function fails the load and
        // not a later call. RTLD_LOCAL keeps the module's own symbols from being used to resolve
        // those of libraries loaded later.
        module_ = dlopen(TV_FRAME_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        entry_ = reinterpret_cast<long (*)(plug_in_api_interface_io_rec*)>(dlsym(module_, "plugin_main"));
        ASSERT_NE(entry_, nullptr);
        FSRef folder;
        ASSERT_EQ(tvmac_PathMakeRefAny(tvmac_temp_folder(), &folder), noErr);
        ASSERT_EQ(tvmac_MakeChildRef(&folder, "frame-plugin-out.txt", &file_), noErr);
        // An earlier run that was cut short may have left the file behind, and creating it again
        // would then fail.
        FSDeleteObject(&file_);
        ASSERT_EQ(tvmac_CreateFile(&folder, "frame-plugin-out.txt", &file_), noErr);
        ASSERT_EQ(FSOpenFork(&file_, 0, nullptr, fsRdWrPerm, &fork_), noErr);
        std::string junk(64, 'z');  // a longer old file is cut to the new contents
        ByteCount done = 0;
        FSWriteFork(fork_, fsFromStart, 0, junk.size(), junk.data(), &done);
    }
    void TearDown() override {
        FSCloseFork(fork_);
        FSDeleteObject(&file_);
        // TearDown also runs when SetUp stopped at a failed load, so module_ can still be null
        // here.
        if (module_) dlclose(module_);
    }
    // Calls the plug-in as the engine does for a write.
    long write(char** document) {
        testkit::PluginWrite w;
        w.document = document;
        w.output_fork = static_cast<short>(fork_);
        w.output = &file_;
        return testkit::write_with_plugin(entry_, w);
    }
    // Reads the file by its path and not through fork_, so the place where the plug-in left the
    // fork's position has no effect on the result.
    std::string output() {
        char path[1024];
        FSRefMakePath(&file_, reinterpret_cast<UInt8*>(path), sizeof path);
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void* module_ = nullptr;
    long (*entry_)(plug_in_api_interface_io_rec*) = nullptr;
    FSRef file_{};
    FSIORefNum fork_ = 0;
};

// Positions in the main text can be followed by hand. "Hi" takes 0 and 1, the table object 2 and
// the page break 3, and the next paragraph starts at 5. "Two" takes 5 to 7 and its break 8, and
// the area ends at 10. The last run listed for each area stands at the area's length.
TEST_F(Plugin, ReadsEveryRecordKindOfABuiltDocument) {
    // The count is taken before the builder allocates anything and compared at the end while the
    // builder still exists, so blocks it kept would also be noticed.
    long live = tvmac_live_block_count();
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    b.add_font("\x82\x6C", 0x4000);
    // The section width follows from the side margins: 504 + 54 + 54 is 612, the same total as 468
    // + 72 + 72 in the next test, which leaves the margins at their defaults.
    b.set_margins(36, 54, 36, 54);
    Paragraph& p = b.add_page().add_paragraph();
    p.add_run("Hi", 0, 12, c_style::kBold);
    Table& t = p.add_table();
    // The cell's numbers are top, left, bottom, right: its borders run to x 30 and y 10. One cell
    // gives four borders. Its text goes to an area of its own, type 7, and uses font 1, the second
    // font added.
    t.add_cell(0, 0, 10, 30).add_paragraph().add_run("c", 1, 9);
    t.add_cell_borders();
    ParagraphStyle centred;
    centred.justification = c_para::kCentre;
    b.add_page().add_paragraph(centred).add_run("Two", 0, 14);
    b.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("f", 0, 8);
    Summary s;
    s.title = "Doc";
    b.set_summary(s);
    long err = -1;
    char** doc = b.build(&err);
    ASSERT_NE(doc, nullptr);

    EXPECT_EQ(write(doc), 0);
    // The whole output is compared as one string, so the order of the records counts as much as
    // their values, and any of the old 'z' bytes left at the end would fail the test.
    EXPECT_EQ(output(),
              "pages 2 fonts 2 margins 36 54\n"
              "font id 20 name 5 bytes script 0\n"
              "font id 16384 name 2 bytes script 1\n"
              "area type 2 section 1 length 10 paragraphs 2\n"
              " paragraph at 0 justification 1\n"
              " paragraph at 5 justification 2\n"
              " run at 0 font 0 size 12 face 2\n"
              " run at 2 font 0 size 12 face 0\n"
              " run at 5 font 0 size 14 face 0\n"
              " run at 10 font 0 size 14 face 0\n"
              "area type 1 section 1 length 2 paragraphs 1\n"
              " paragraph at 0 justification 1\n"
              " run at 0 font 0 size 8 face 0\n"
              " run at 2 font 0 size 8 face 0\n"
              "object type 4 at 2 area 2 table 1\n"
              "object type 6 at 3 area 2 table 0\n"
              "object type 6 at 8 area 2 table 0\n"
              "table 1 cells 1 borders 4\n"
              " border 0,0 to 30,0\n"
              " border 0,0 to 0,10\n"
              " border 0,10 to 30,10\n"
              " border 30,0 to 30,10\n"
              " cell 0 0 10 30\n"
              "area type 7 section 1 length 2 paragraphs 1\n"
              " paragraph at 0 justification 1\n"
              " run at 0 font 1 size 9 face 0\n"
              " run at 2 font 1 size 9 face 0\n"
              "section page 1 columns 1 width 504\n"
              "title length 3\n"
              "document summary 3148 bytes\n");

    // The engine's dispose step releases everything the document held.
    HUnlock(doc);
    cofif_dispose_document(doc);
    EXPECT_EQ(tvmac_live_block_count(), live);
}

// The kinds the first document lacks: Unicode replacements, lists and their
// labels, annotations, notes, pictures, graphics, text boxes, print
// information, slide transitions, the table of contents and the document
// summary.
TEST_F(Plugin, ReadsTheFurtherRecordKindsOfABuiltDocument) {
    long live = tvmac_live_block_count();
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    long list = b.add_list({ListLevel{}});
    FSRef folder, picture;
    ASSERT_EQ(tvmac_PathMakeRefAny(tvmac_temp_folder(), &folder), noErr);
    ASSERT_EQ(tvmac_MakeChildRef(&folder, "frame-plugin-picture.png", &picture), noErr);
    FSDeleteObject(&picture);
    // The picture file stays empty. It is created because a file reference has to name an existing
    // file, and nothing expected below depends on its contents.
    ASSERT_EQ(tvmac_CreateFile(&folder, "frame-plugin-picture.png", &picture), noErr);
    RunStyle plain;
    Paragraph& p = b.add_page().add_paragraph();
    // The label "*" is part of the text, at 0, so "a" is at 1. The three UTF-8 bytes are the euro
    // sign, U+20AC, listed as a replacement at 2. The page break follows at 4, so the sign fills
    // positions 2 and 3.
    p.set_list(list, 0, "*", plain).add_text("a\xE2\x82\xAC", plain);
    AnnotationSpec note_text;
    note_text.text = "why";
    // The author is counted in bytes of UTF-16, so two letters give the 4 bytes in the output.
    note_text.author = u"Al";
    p.add_annotation(note_text);
    // The note leaves an object at 7, right after "x" at 6. Its own text is placed behind all the
    // pages, at 14, with length 2: the letter "n" and one more position. That is why the main text
    // has four paragraphs for three pages.
    b.add_page().add_paragraph().add_run("x", plain).add_note(0).add_paragraph().add_run("n", plain);
    // The picture and the graphic take one position each, 10 and 11, with the page break at 12.
    // The final argument 2 of add_picture returns as the "shared by 2" in the output, and "shapes"
    // as the 6 data bytes.
    b.add_page()
        .add_paragraph()
        .add_picture(picture, 10, 10, 0x504E4766, 2)
        .add_graphic("shapes", 5, 5, 1, 1);
    b.add_text_box().add_paragraph().add_run("box", plain);
    cofif_print_info print{};
    print.first_page = 1;
    print.last_page = 3;
    b.add_print_info(print);
    cofif_transition_info fade{};
    fade.kind = 7;
    b.add_page_transition(2, fade);
    // Five UTF-16 units make the 10 name bytes in the output.
    b.add_bookmark(u"Intro", 1, 1);
    Summary s;
    // Only the company is set, so the title length is 0, yet the summary is 3148 bytes as in the
    // first test: its size does not depend on which fields are filled.
    s.company = "Co";
    b.set_summary(s);
    long err = -1;
    char** doc = b.build(&err);
    ASSERT_NE(doc, nullptr) << err;

    EXPECT_EQ(write(doc), 0);
    EXPECT_EQ(output(),
              "pages 3 fonts 1 margins 72 72\n"
              "font id 20 name 5 bytes script 0\n"
              "area type 2 section 1 length 16 paragraphs 4\n"
              " paragraph at 0 justification 1\n"
              " paragraph at 6 justification 1\n"
              " paragraph at 10 justification 1\n"
              " paragraph at 14 justification 1\n"
              " run at 0 font 0 size 12 face 0\n"
              " run at 1 font 0 size 12 face 0\n"
              " run at 6 font 0 size 12 face 0\n"
              " run at 7 font 0 size 12 face 0\n"
              " run at 10 font 0 size 12 face 0\n"
              " run at 11 font 0 size 12 face 0\n"
              " run at 14 font 0 size 12 face 0\n"
              " run at 16 font 0 size 12 face 0\n"
              " unicode at 2 unit 20ac\n"
              " lists 1\n"
              "  list 1 levels 1 format 23 start 1\n"
              "  label at 0 length 1 list 1 level 0\n"
              " annotation at 4 kind 0 page 1 author 4 bytes\n"
              "area type 9 section 1 length 4 paragraphs 1\n"
              " paragraph at 0 justification 1\n"
              " run at 0 font 0 size 12 face 0\n"
              " run at 4 font 0 size 12 face 0\n"
              "area type 8 section 1 length 4 paragraphs 1\n"
              " paragraph at 0 justification 1\n"
              " run at 0 font 0 size 12 face 0\n"
              " run at 0 font 0 size 12 face 0\n"
              " run at 4 font 0 size 12 face 0\n"
              " annotation at 0 kind 0 page 1 author 4 bytes\n"
              "object type 6 at 4 area 2 table 0\n"
              "object type 14 at 7 area 2 table 0\n"
              " note at 14 length 2 kind 0\n"
              "object type 6 at 8 area 2 table 0\n"
              "object type 29 at 10 area 2 table 0\n"
              " picture file shared by 2\n"
              "object type 2 at 11 area 2 table 0\n"
              " data 6 bytes\n"
              "object type 6 at 12 area 2 table 0\n"
              "section page 1 columns 1 width 468\n"
              "title length 0\n"
              "document summary 3148 bytes\n"
              "print pages 1 to 3\n"
              "transition page 2 info 1 kind 7\n"
              "bookmark level 1 page 1 name 10 bytes\n"
              "contents text document 1\n");

    HUnlock(doc);
    cofif_dispose_document(doc);
    // Disposing of the document frees its memory blocks; the picture file on disk is the test's
    // own to remove.
    FSDeleteObject(&picture);
    EXPECT_EQ(tvmac_live_block_count(), live);
}

// The parameter block is zeroed and so has no document. Commands 118 and 120 must answer 0 without
// needing one, and the 64 junk bytes must remain because the file is not cut.
TEST_F(Plugin, NonWriteCommandsLeaveTheOutputAlone) {
    unsigned char host_block[96] = {};
    plugin_param_block param{};
    param.sub_command = 1;
    plug_in_api_interface_io_rec rec{};
    rec.callback = tv_host_callback;
    rec.host_block = host_block;
    rec.param_block = &param;
    for (int64_t command : {118, 120}) {
        rec.command = command;
        EXPECT_EQ(entry_(&rec), 0);
    }
    EXPECT_EQ(output(), std::string(64, 'z'));
}

}  // namespace
