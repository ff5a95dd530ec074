// The diagram writer: its property-list pieces and RTF runs pinned by case,
// and whole documents from the builder written through the plug-in entry and
// read back by the system Python's plistlib.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/disposal.h"
#include "frame/entry.h"
#include "graffle/COmniGraffle.h"
#include "graffle/COmniText.h"
#include "graffle/COmniWriter.h"
#include "mac/mac.h"
#include "officemodel/CDocument.h"
#include "testkit/testkit.h"

namespace fs = std::filesystem;

namespace {

TEST(OmniWriter, NumbersAndElements) {
    EXPECT_EQ(omni::number_text(1), "1");
    EXPECT_EQ(omni::number_text(0.5), "0.5");
    // The division is done in float and then widened, so fifteen digits show the float's rounding.
    // In double the result would read 0.501960784313725.
    EXPECT_EQ(omni::number_text(static_cast<float>(128) / 255.0f), "0.501960813999176");
    EXPECT_EQ(omni::number_text(static_cast<float>(0.33f)), "0.330000013113022");
    EXPECT_EQ(omni::integer_text(7.9), "7");
    // Truncation gives minus zero, and the cast to an integer drops the sign.
    EXPECT_EQ(omni::integer_text(-0.5), "0");
    COmniWriter w;
    w.KeyInteger("ID", 7.9);
    w.KeyString("Draws", "NO");
    // The marker value changes the element as well as the text: string instead of integer.
    w.KeyInteger("Flag", omni::kYes);
    w.Empty(omni::kArray);
    // Four different numbers, so any swap of y with x or height with width would show.
    w.WriteBoundTag("Bounds", 10, 20, 30, 40);
    w.KeyReal("Width", 0.25);
    EXPECT_EQ(w.Text(),
              "<key>ID</key>\n<integer>7</integer>\n<key>Draws</key>\n<string>NO</string>\n"
              "<key>Flag</key>\n<string>YES</string>\n<array></array>\n"
              "<key>Bounds</key>\n<string>{{20,10},{40,30}}</string>\n<key>Width</key>\n<real>0.25</real>\n");
}

// The control character is dropped because XML 1.0 cannot carry it, even as a reference. The
// double quote stays, since only attribute values would need it escaped.
TEST(OmniWriter, TextFromTheDocumentIsEscaped) {
    COmniWriter w;
    w.KeyString("Name", "a<b>&\"c\x01");
    EXPECT_EQ(w.Text(), "<key>Name</key>\n<string>a&lt;b&gt;&amp;\"c</string>\n");
}

TEST(OmniText, LineSpacingInLinesBecomesTwips) {
    struct Case {
        float lines;
        long twips;
    };
    // 1.1 lines tells the rounding apart: 13.2 points are cut to 13 and give 260, where scaling
    // first would give 264. Zero and negative counts give 0, which means no spacing word.
    for (const Case& c :
         {Case{1.0f, 240}, Case{1.5f, 360}, Case{2.0f, 480}, Case{0.0f, 0}, Case{-1.0f, 0}, Case{1.1f, 260}})
        EXPECT_EQ(omni::rtf_line_spacing(c.lines), c.twips) << c.lines;
}

TEST(OmniText, FontNamesAreEscapedForRtf) {
    EXPECT_EQ(omni::rtf_font_name("Arial", 5), "Arial");
    // The name starts with a letter, so A and b stay readable and only the braces, the backslash
    // and the semicolon turn to hexadecimal.
    EXPECT_EQ(omni::rtf_font_name("A{b}\\;", 6), "A\\'7bb\\'7d\\'5c\\'3b");
    // A leading digit puts the whole name in hexadecimal, including the x that would pass in the
    // name above.
    EXPECT_EQ(omni::rtf_font_name("1x", 2), "\\'31\\'78");
    EXPECT_EQ(omni::rtf_font_name("", 0), "");
}

// A whole document: one page with a rectangle, a line and a text box in one
// picture, and a table of two cells.
class GraffleDocument : public testkit::LeakCheck {
  protected:
    // The file is created empty first, because FSPathMakeRef makes a reference only to something
    // that exists.
    void SetUp() override {
        testkit::LeakCheck::SetUp();
        out_ = dir_ / "out.graffle";
        testkit::write_file(out_, "");
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(out_.c_str()), &ref_, nullptr), noErr);
    }

    // Opens the output's fork as a host would, runs the plug-in entry on the document and closes
    // the fork before returning, so the caller can read the file at once. The document is not
    // disposed of here, which lets the allocation test write the same one repeatedly.
    long Write(char** doc, unsigned char* options = nullptr) {
        FSIORefNum fork = 0;
        EXPECT_EQ(FSOpenFork(&ref_, 0, nullptr, fsRdWrPerm, &fork), noErr);
        testkit::PluginWrite w;
        w.document = doc;
        w.output_fork = static_cast<short>(fork);
        w.output = &ref_;
        w.type = "OGfl";
        w.callback = testkit::host::callback;
        w.options = options;
        long r = testkit::write_with_plugin(plugin_main, w);
        FSCloseFork(fork);
        HUnlock(doc);
        return r;
    }

    // Builds `b`'s document, writes it and disposes of it.
    long WriteBuilt(cofif_build::CofifBuilder& b, unsigned char* options = nullptr) {
        // If the build gives no document, this is the code the test reports and returns.
        long err = 0;
        char** doc = b.build(&err);
        EXPECT_NE(doc, nullptr) << err;
        if (doc == nullptr) return err;
        const long r = Write(doc, options);
        HUnlock(doc);
        cofif_dispose_document(doc);
        return r;
    }

    // The system Python's run of `script` on the output.
    testkit::CommandResult Python(const std::string& script, bool merge_stderr = true) {
        // The output's path reaches the script as sys.argv[1].
        return testkit::python(script, {out_.string()}, merge_stderr);
    }

    // What plistlib reads: one line per graphic, "Class Shape ID", and the
    // text of every RTF string with its escapes decoded.
    std::string ReadBack() {
        const char* script = R"(
import plistlib, re, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
print('sheets', len(d['Sheets']))
def text(rtf):
    return ''.join(chr(int(n) % 65536) for n in re.findall(r'\\u(-?\d+) _', rtf))
def walk(g):
    print(g.get('Class'), g.get('Shape', '-'), g.get('ID'))
    if 'Text' in g: print('text', repr(text(g['Text']['Text'])))
    for m in g.get('Graphics', []): walk(m)
for s in d['Sheets']:
    print('layers', [l['Name'] for l in s['Layers']])
    for g in s['GraphicsList']: walk(g)
)";
        auto r = Python(script);
        EXPECT_TRUE(r.ok()) << r.output;
        return r.output;
    }

    // Copied pictures land beside the output, so they lie in this directory too.
    testkit::TempDir dir_{"graffle"};
    fs::path out_;
    FSRef ref_{};
};

std::string container_with_text_box() {
    // Edges run top, left, bottom, right: the group is 200 high and 300 wide, the size the tests
    // pass to add_graphic. Its count of 3 covers the rectangle, the line and the text box that
    // follow.
    return testkit::Container()
        .group(0, 0, 200, 300, 3)
        .add(nuvik::pci_kind::kRect, 10, 10, 50, 110, {testkit::pen(1.5, 0xFF0080)})
        .add(nuvik::pci_kind::kLine, 60, 10, 80, 110)
        .text_box(90, 10, 140, 210)
        .str();
}

TEST_F(GraffleDocument, SheetsGraphicsTablesAndEscapedText) {
    cofif_build::CofifBuilder b(tv_host_callback);
    // The name holds characters that RTF lets through and XML does not, so it shows whether the
    // finished RTF string is escaped a second time.
    int font = b.add_font("Ar<ial&", 0);
    b.set_page_size(612, 792);
    b.set_margins(72, 72, 72, 72);
    b.add_text_box().add_paragraph().add_run("A<b>&\"", font, 12);
    auto& para = b.add_page().add_paragraph();
    para.add_graphic(container_with_text_box(), 300, 200, 10, 10);
    // Two cells side by side, with edges again as top, left, bottom, right: both 20 high and 50
    // wide.
    auto& table = para.add_table(0, 300);
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("x&y", font, 10);
    table.add_cell(0, 50, 20, 100).add_paragraph().add_run("z", font, 10);
    table.add_cell_borders();
    b.add_page().add_paragraph().add_run("second", font, 10);
    ASSERT_EQ(WriteBuilt(b), 0);

    const std::string xml = testkit::read_file(out_);
    EXPECT_EQ(xml.find("<string>{\\rtf1\\mac"), xml.find("<string>{\\rtf1"));
    EXPECT_NE(xml.find("Ar&lt;ial&amp;"), std::string::npos) << "font names are escaped for XML";
    const std::string got = ReadBack();
    EXPECT_NE(got.find("sheets 2"), std::string::npos) << got;
    EXPECT_NE(got.find("ShapedGraphic Rectangle 1"), std::string::npos) << got;
    // A line has no Shape, hence the dash from the script.
    EXPECT_NE(got.find("LineGraphic - "), std::string::npos) << got;
    // Python's repr picks single quotes here because the text holds a double quote, which
    // therefore appears without a backslash.
    EXPECT_NE(got.find("text 'A<b>&\"'"), std::string::npos) << got;
    EXPECT_NE(got.find("TableGroup"), std::string::npos) << got;
    EXPECT_NE(got.find("text 'x&y'"), std::string::npos) << got;
    EXPECT_NE(got.find("layers ['Layer 1']"), std::string::npos) << got;
}

// Writes one document over and over while allocations are made to fail. A failing run must report
// a nonzero code and leave the output empty.
TEST_F(GraffleDocument, FailedAllocationsWriteNothing) {
    cofif_build::CofifBuilder b(tv_host_callback);
    int font = b.add_font("Arial", 0);
    b.add_text_box().add_paragraph().add_run("box", font, 12);
    b.add_page().add_paragraph().add_graphic(container_with_text_box(), 300, 200, 10, 10);
    long err = 0;
    char** doc = b.build(&err);
    ASSERT_NE(doc, nullptr) << err;
    testkit::sweep_failed_allocations(
        [&] {
            // Emptied before each run, so the size checked after a failure is what this run wrote
            // and not what an earlier one left.
            fs::resize_file(out_, 0);
            long r = Write(doc);
            if (r != 0) {
                EXPECT_EQ(fs::file_size(out_), 0u) << "a failed write leaves no half-written list";
            }
            return r;
        },
        [](long code, long) { EXPECT_NE(code, 0); });
    // Released only after the sweep, since every pass writes this same document.
    HUnlock(doc);
    cofif_dispose_document(doc);
}

// Options with the kind word at 0 and the writer options at 104.
struct Options {
    // Bytes that are not set stay zero. The two words are copied in the machine's own byte order.
    unsigned char bytes[236] = {};
    Options(uint32_t kind, uint32_t writer) {
        std::memcpy(bytes, &kind, 4);
        std::memcpy(bytes + 104, &writer, 4);
    }
};

TEST_F(GraffleDocument, SeparateLayersNumberTextGraphicsAndTables) {
    cofif_build::CofifBuilder b(tv_host_callback);
    int font = b.add_font("Arial", 0);
    b.add_text_box().add_paragraph().add_run("boxed", font, 12);
    auto& para = b.add_page().add_paragraph();
    para.add_graphic(container_with_text_box(), 300, 200, 10, 10);
    auto& table = para.add_table(0, 300);
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("a", font, 10);
    table.add_cell(0, 50, 20, 100).add_paragraph().add_run("b", font, 10);
    Options o(0x8000, 0x20);
    ASSERT_EQ(WriteBuilt(b, o.bytes), 0);
    const std::string got = ReadBack();
    // The order of the names matters, because a graphic names its layer by position in this list.
    EXPECT_NE(got.find("layers ['Text', 'Graphics', 'Table']"), std::string::npos) << got;
    auto r = Python(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "print([(g['Class'], g.get('Layer')) for g in d['Sheets'][0]['GraphicsList']])",
        false);
    // Three graphics and no more: the rectangle right after the group gives none of its own. The
    // text box comes before the line because the shapes of a picture are written last to first.
    EXPECT_EQ(r.output, "[('ShapedGraphic', 0), ('LineGraphic', 1), ('TableGroup', 2)]\n");
}

TEST_F(GraffleDocument, ExtractOnlyTextGivesOneTextBoxPerPage) {
    cofif_build::CofifBuilder b(tv_host_callback);
    int font = b.add_font("Arial", 0);
    b.set_page_size(612, 792);
    // Margins run top, left, bottom, right. The sides differ from top and bottom so that a swap
    // would show in the bounds below.
    b.set_margins(72, 36, 72, 36);
    b.add_page().add_paragraph().add_run("Hello & <world>", font, 12);
    Options o(0x1000 | 0x1, 0);
    ASSERT_EQ(WriteBuilt(b, o.bytes), 0);
    const std::string got = ReadBack();
    // ID 1 with the text on the very next line: the page's words sit in the first graphic itself.
    EXPECT_NE(got.find("ShapedGraphic Rectangle 1\ntext 'Hello & <world>'"), std::string::npos) << got;
    const std::string xml = testkit::read_file(out_);
    // The box is the page less its margins: 612 - 36 - 36 = 540 wide and 792 - 72 - 72 = 648 high,
    // starting at x 36, y 72.
    EXPECT_NE(xml.find("<string>{{36,72},{540,648}}</string>"), std::string::npos)
        << xml.substr(xml.find("GraphicsList"), 400);
}

// A picture of one closed triangle and one open curve (after the frame
// group and its rectangle), as the spec of a path gives them.
std::string container_with_paths() {
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::afs_pci_shape_header frame{};
    frame.kind = nuvik::pci_kind::kGroup;
    // Counts the shapes appended after the group: the rectangle, the curve and the triangle.
    frame.child_count = 3;
    frame.SetEdges(0, 0, 200, 300);
    nuvik::pci_append_shape(c, frame, {});
    nuvik::afs_pci_shape_header rect{};
    rect.kind = nuvik::pci_kind::kRect;
    nuvik::pci_append_shape(c, rect, {});
    // Copies the elements' raw bytes in the machine's byte order. The number of elements is not
    // kept in them, so it is given separately with each property.
    auto bytes = [](const auto& v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(v.data());
        return std::vector<uint8_t>(p, p + v.size() * sizeof(v[0]));
    };
    nuvik::afs_pci_shape_header tri{};
    tri.kind = nuvik::pci_kind::kFreeForm;
    tri.SetEdges(10, 10, 60, 110);
    // Three x, y pairs but four verbs: one move, two lines and a close, which takes no point.
    std::vector<double> pts{10, 10, 110, 10, 10, 60};
    std::vector<uint16_t> verbs{0, 1, 1, 3};
    nuvik::afs_pci_shape_header curve{};
    curve.kind = nuvik::pci_kind::kFreeForm;
    curve.SetEdges(0, 0, 40, 40);
    // Four points for two verbs: the move takes the first, and the curve takes the other three as
    // two control points and its end.
    std::vector<double> cpts{0, 0, 10, 0, 30, 10, 40, 40};
    std::vector<uint16_t> cverbs{0, 2};
    // Written last to first: the curve is given first so that it comes last.
    nuvik::pci_append_shape(
        c, curve, {{nuvik::pci_tag::kVertices, 4, bytes(cpts)}, {nuvik::pci_tag::kPath, 2, bytes(cverbs)}});
    // The counts are points and verbs, not numbers or bytes: six doubles make 3 vertices, four
    // verbs make 4.
    nuvik::pci_append_shape(
        c, tri, {{nuvik::pci_tag::kVertices, 3, bytes(pts)}, {nuvik::pci_tag::kPath, 4, bytes(verbs)}});
    return std::string(c.begin(), c.end());
}

TEST_F(GraffleDocument, PathsAndTableGrids) {
    cofif_build::CofifBuilder b(tv_host_callback);
    int font = b.add_font("Arial", 0);
    auto& para = b.add_page().add_paragraph();
    para.add_graphic(container_with_paths(), 300, 200, 0, 0);
    // Four cells added row by row, so their IDs rise along each row and tell rows from columns in
    // the grids.
    auto& table = para.add_table(0, 300);
    table.add_cell(0, 0, 20, 50).add_paragraph().add_run("a", font, 10);
    table.add_cell(0, 50, 20, 100).add_paragraph().add_run("b", font, 10);
    table.add_cell(20, 0, 40, 50).add_paragraph().add_run("c", font, 10);
    table.add_cell(20, 50, 40, 100).add_paragraph().add_run("d", font, 10);
    ASSERT_EQ(WriteBuilt(b), 0);
    const char* script = R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
for g in d['Sheets'][0]['GraphicsList']:
    if g['Class'] == 'TableGroup':
        print('table', g['ID'], [c['ID'] for c in g['Graphics']], g['GridH'], g['GridV'])
    elif 'ShapeData' in g:
        print('closed', g['Shape'], g['ShapeData']['UnitPoints'])
    else:
        print('open', g['Class'], g['ControlPoints'], g['Style']['stroke'].get('Bezier', '-') if 'stroke' in g['Style'] else '-')
)";
    auto r = Python(script);
    ASSERT_TRUE(r.ok()) << r.output;
    // Unit points place the bounds between -0.5 and 0.5, so x 10 and 110 become -0.5 and 0.5, as
    // do y 10 and 60. Each straight side is written as a curve whose control points both lie on
    // its end, hence the threefold repeats: one start plus two sides of three makes seven. The
    // close adds no point.
    EXPECT_NE(r.output.find("closed Bezier ['{-0.5,-0.5}', '{0.5,-0.5}', '{0.5,-0.5}', '{0.5,-0.5}', "
                            "'{-0.5,0.5}', '{-0.5,0.5}', '{-0.5,0.5}']"),
              std::string::npos)
        << r.output;
    // The last pair is the second control point measured from the curve's end: 30 - 40 = -10 and
    // 10 - 40 = -30.
    EXPECT_NE(r.output.find("open LineGraphic ['{0,0}', '{-10,-30}']"), std::string::npos) << r.output;
    // The triangle and the curve take IDs 1 and 2, so the table is 3 and its cells 4 to 7. GridH
    // lists them by row and GridV by column, each closed by an empty list.
    EXPECT_NE(r.output.find("table 3 [4, 5, 6, 7] [[4, 5], [6, 7], []] [[4, 6], [5, 7], []]"),
              std::string::npos)
        << r.output;
}

TEST_F(GraffleDocument, ASharedPictureIsCopiedOnce) {
    // A PNG signature of 8 bytes and 32 bytes of filler. No real image is needed, as the test only
    // compares bytes.
    fs::path pic = dir_.write("source.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'x'));
    FSRef pic_ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(pic.c_str()), &pic_ref, nullptr), noErr);
    // Lays out a picture record as the file's reference followed by a four-byte count of its uses.
    auto info_handle = [&](uint32_t count) {
        Handle h = NewHandleClear(sizeof(FSRef) + 4);
        std::memcpy(*h, &pic_ref, sizeof pic_ref);
        std::memcpy(*h + sizeof(FSRef), &count, 4);
        return h;
    };
    // Both records name the same source file but are separate handles, one counted for two shapes
    // and one for a single shape.
    Handle shared = info_handle(2), single = info_handle(1);
    // Stores the handle itself in eight bytes, not what it points to. The handles must therefore
    // stay alive until the document has been written, and pointers must be 64 bits wide.
    auto slot = [](Handle h) {
        std::vector<uint8_t> v(8);
        std::memcpy(v.data(), &h, 8);
        return v;
    };
    std::vector<uint8_t> c;
    nuvik::pci_begin(c);
    nuvik::afs_pci_shape_header frame{};
    frame.kind = nuvik::pci_kind::kGroup;
    // One rectangle and three pictures.
    frame.child_count = 4;
    nuvik::pci_append_shape(c, frame, {});
    nuvik::afs_pci_shape_header rect{};
    rect.kind = nuvik::pci_kind::kRect;
    nuvik::pci_append_shape(c, rect, {});
    nuvik::afs_pci_shape_header picture{};
    picture.kind = nuvik::pci_kind::kPictureRotated;
    picture.subtype = tvmac_fcc("PNGf");
    picture.SetEdges(0, 0, 10, 10);
    nuvik::pci_append_shape(c, picture, {{nuvik::pci_tag::kPictureFile, 1, slot(shared)}});
    nuvik::pci_append_shape(c, picture, {{nuvik::pci_tag::kPictureFile, 1, slot(shared)}});
    // The same file through another handle gets an image of its own: the expected list has two
    // files, so sharing goes by the handle and not by the path.
    nuvik::pci_append_shape(c, picture, {{nuvik::pci_tag::kPictureFile, 1, slot(single)}});
    cofif_build::CofifBuilder b(tv_host_callback);
    b.add_page().add_paragraph().add_graphic(std::string(c.begin(), c.end()), 10, 10, 0, 0);
    ASSERT_EQ(WriteBuilt(b), 0);
    // The handles still belong to the test after the write, and LeakCheck is the base of this
    // fixture.
    DisposeHandle(shared);
    DisposeHandle(single);
    const char* script = R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
print([g.get('ImageID') for g in d['Sheets'][0]['GraphicsList']], d.get('ImageList'))
)";
    auto r = Python(script);
    // Written last to first: the single picture first, then the shared one once.
    EXPECT_EQ(r.output, "[0, 1, 1] ['image0.png', 'image1.png']\n");
    // The copy has the source's bytes unchanged, so the filler after the signature does no harm.
    EXPECT_EQ(testkit::read_file(dir_ / "image0.png"), testkit::read_file(pic));
    EXPECT_TRUE(fs::exists(dir_ / "image1.png"));
}

TEST_F(GraffleDocument, PicturesInATextBoxLieInTheBoxAndTheirSourcesGoOnRequest) {
    // A directory apart from the output's, so deleting the sources can be told from losing the
    // copies.
    testkit::TempDir sources("graffle-sources");
    const fs::path pic =
        sources.write("source.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'x'));
    FSRef pic_ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(pic.c_str()), &pic_ref, nullptr), noErr);
    cofif_build::CofifBuilder b(tv_host_callback);
    int font = b.add_font("Arial", 0);
    // The picture follows a word in the same paragraph, which makes it part of the text box's text
    // and not a shape of the page's picture.
    b.add_text_box()
        .add_paragraph()
        .add_run("before ", font, 12)
        .add_picture(pic_ref, 40, 30, tvmac_fcc("PNGf"));
    b.add_page().add_paragraph().add_graphic(container_with_text_box(), 300, 200, 10, 10);
    // The builder as the write path runs it, then the deletion it offers.
    long deleted = -1, again = -1;
    const testkit::WriterCall call{.output = &ref_};
    ASSERT_EQ(testkit::call_writer(b, call,
                                   [&](c_cofifdata& data, filter_api_interface_io_rec&) {
                                       CDocument document;
                                       if (long e = read_delivered_document(&data, document)) return e;
                                       COmniGraffle builder;
                                       builder.Initialize(&document, ref_);
                                       // Called without a sink, so the list stays in the builder
                                       // and is written to the output from Text() for Python to
                                       // read.
                                       long r = builder.BuildOmniDocument();
                                       testkit::write_file(out_, builder.Text());
                                       // Runs after the build, because the sources must exist
                                       // until they have been copied.
                                       deleted = builder.DeleteTemporaryImagesFiles();
                                       again = builder.DeleteTemporaryImagesFiles();
                                       // The builder goes first, as it was given a pointer to the
                                       // document that is disposed of next.
                                       builder.Dispose();
                                       long d = document.DisposeDocument();
                                       return r != 0 ? r : d;
                                   }),
              0);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(again, 0) << "an empty registry answers 0 at once";
    EXPECT_FALSE(fs::exists(pic)) << "the source is deleted";
    // 8 bytes of signature and 32 of filler.
    EXPECT_EQ(testkit::read_file(dir_ / "image0.png").size(), 40u) << "the copy stays";
    // The picture's bounds lie inside the text box's.
    const char* script = R"(
import plistlib, re, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
def box(g): return [float(v) for v in re.findall(r'-?[0-9.]+', g['Bounds'])]
gs = d['Sheets'][0]['GraphicsList']
t = [box(g) for g in gs if 'Text' in g][0]
p = [box(g) for g in gs if 'ImageID' in g][0]
inside = t[0] <= p[0] and t[1] <= p[1] and p[0] + p[2] <= t[0] + t[2] and p[1] + p[3] <= t[1] + t[3]
print(d['ImageList'], p[2:], inside)
)";
    // The slice from 2 is the picture's width and height, 40 by 30 as given to add_picture. True
    // means all four of its edges lie within the box.
    EXPECT_EQ(Python(script).output, "['image0.png'] [40.0, 30.0] True\n");
}

}  // namespace
