// The web-page writer's picture kinds and drawing requests, its images-only
// pages, the layout kept with the text flowing through it, and headers per
// section.
#include <cstring>
#include <regex>

#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "html_fixture.h"

namespace html_test {
namespace {

using cofif_build::CofifBuilder;
using cofif_build::RunStyle;

// A container that must be drawn: a filled ellipse and, when `picture` is
// given, a picture shape naming a picture file through a handle.
std::string drawing(char** picture = nullptr) {
    // The ellipse covers 100 to 140 down and 50 to 130 across, so it is 80 wide and 40 high. The
    // optional picture reaches down to 170, which makes the whole drawing 70 high; callers pass
    // these sizes to add_graphic along with the place 100, 50.
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    afs_pci_shape_header oval{};
    oval.kind = nuvik::pci_kind::kEllipse;
    oval.SetEdges(100, 50, 140, 130);
    afs_pci_fill fill{};
    fill.colour = nuvik::pci_rgb(0x3366CC);
    nuvik::pci_append_shape(out, oval, {{nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)}});
    if (picture != nullptr) {
        afs_pci_shape_header h{};
        h.kind = nuvik::pci_kind::kPicture;
        h.SetEdges(150, 50, 170, 80);
        // The property holds the handle's own value, not the file record behind it, so the caller
        // must keep the handle alive until the document has been written.
        std::vector<uint8_t> ref(8);
        std::memcpy(ref.data(), &picture, 8);
        nuvik::pci_append_shape(out, h, {{nuvik::pci_tag::kPictureFile, 1, ref}});
    }
    return std::string(out.begin(), out.end());
}

class HtmlModes : public WriterTest {};

TEST_F(HtmlModes, PicturesAreWrittenInTheKindTheirNamesSay) {
    struct Case {
        uint32_t type;
        const char* extension;
        std::string signature;
    };
    // The source picture is a PNG file throughout, so the signature column shows whether the bytes
    // were really converted or merely given another extension. The last two rows cover the
    // fallbacks: no type gives JPEG, and a type that cannot be written gives PNG.
    const Case cases[] = {{tvmac_fcc("PNGf"), ".PNG", "\x89PNG"},
                          {tvmac_fcc("BMPf"), ".BMP", "BM"},
                          {tvmac_fcc("JPEG"), ".JPEG", "\xFF\xD8"},
                          {0, ".JPEG", "\xFF\xD8"},                 // none named
                          {tvmac_fcc("WMFf"), ".PNG", "\x89PNG"}};  // nothing writes metafiles
    const testkit::TempDir sources("html_kinds");
    const FSRef picture = png_file(sources, "p.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // All cases share one fixture and so one folder. Without this, a picture left by an
        // earlier case, such as the .PNG files of the first, could satisfy the last one.
        std::filesystem::remove_all(folder / "out_images");
        CofifBuilder b(tv_host_callback);
        b.add_font("Times", 20);
        auto& p = b.add_page().add_paragraph();
        // One picture from a file and one drawn by the host, in text order, so that both ways of
        // making a picture are held to the same kind and become image_1 and image_2.
        p.add_picture(picture, 30, 20, tvmac_fcc("PNGf")).add_run(" drawn ", 0, 12);
        p.add_graphic(drawing(), 80, 40, 100, 50);
        image_type = c.type;
        ASSERT_EQ(write(b), 0);
        const std::vector<std::string> named = values(file("out.html"), "src");
        ASSERT_EQ(named.size(), 2u) << file("out.html");
        for (int n = 1; n <= 2; ++n) {
            const std::string name = "out_images/image_" + std::to_string(n) + c.extension;
            EXPECT_EQ(named[n - 1], name);
            EXPECT_EQ(file(name).substr(0, c.signature.size()), c.signature) << name;
        }
    }
}

// What the host saw of the last drawing request, and what the writer's
// callbacks answered the host.
struct DrawingSeen {
    // The starting values differ from every expected answer (false, 1 or 0), so a callback that
    // was never called fails the test instead of passing by default.
    bool request = false, hiansi = true;
    long units = -1, odd = -1, too_short = -1, no_area = -1;
    uint16_t unit = 0;
} g_seen;

// Stands in front of the engine's callback: it tries out the writer's text callbacks during a
// drawing request, then passes every selector on unchanged, so the picture is still drawn. The
// results go to a global because the host callback has no context argument.
long drawing_host(long selector, void* a, void* b) {
    if (selector == host_sel::kRenderShapes && a != nullptr) {
        const auto* req = static_cast<const nuvik::pci_render_request*>(a);
        using hiansi_fn = bool (*)(void*, unsigned char*, long, unsigned int);
        using unicode_fn = long (*)(void*, void*, unsigned int, unsigned int, unsigned int);
        unicode_fn unicode = nullptr;
        // The request keeps this function pointer as raw bytes, so it is copied out and not read
        // through a cast.
        std::memcpy(&unicode, req->bytes96, sizeof unicode);
        // All three pointers must be present before either callback is called; otherwise request
        // stays false and the test reports that without a crash.
        g_seen.request = req->word32 != 0 && req->filter_record != nullptr && unicode != nullptr;
        if (g_seen.request) {
            unsigned char text[] = "\xA5";
            g_seen.hiansi = reinterpret_cast<hiansi_fn>(req->word32)(req->filter_record, text, 1, 0);
            // The main text " _x" holds the euro sign's placeholder at 1.
            uint16_t out[4] = {};
            g_seen.units = unicode(req->filter_record, out, sizeof out, 0, 1);
            // Read now, because the calls below use the same buffer again.
            g_seen.unit = out[0];
            // Room is given in bytes and a character takes two: 8 bytes leave room for four but
            // only the euro sign is there, 3 bytes hold one whole character, and 1 byte holds
            // none. Area 99 does not exist and must give 0 as well.
            g_seen.odd = unicode(req->filter_record, out, 3, 0, 1);
            g_seen.too_short = unicode(req->filter_record, out, 1, 0, 1);
            g_seen.no_area = unicode(req->filter_record, out, sizeof out, 99, 1);
        }
    }
    return tv_host_callback(selector, a, b);
}

TEST_F(HtmlModes, DrawingsHandTheHostTheTextCallbacksAndTheFilesDrawnFromAreDeleted) {
    const testkit::TempDir sources("html_drawn");
    const FSRef source = png_file(sources, "inside.png");
    // The file reference lies at the start of an otherwise zeroed record, and the container refers
    // to that record by its handle.
    char** info = NewHandleClear(84);
    std::memcpy(*info, &source, sizeof source);
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    auto& p = b.add_page().add_paragraph();
    // The leading space puts the euro sign at text position 1, the position drawing_host asks for.
    p.add_text(" \xE2\x82\xAC", RunStyle{});
    p.add_graphic(drawing(info), 80, 70, 100, 50);
    // A global outlives the fixture, so results of an earlier run have to be cleared first.
    g_seen = DrawingSeen{};
    callback = drawing_host;
    const long result = write(b);
    // Freed only after the write, which still reads the record through the container, and before
    // the first ASSERT, which would leave the function on failure and skip it.
    DisposeHandle(info);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(g_seen.request);
    EXPECT_FALSE(g_seen.hiansi);
    EXPECT_EQ(g_seen.units, 1);
    EXPECT_EQ(g_seen.unit, 0x20AC);
    EXPECT_EQ(g_seen.odd, 1);
    EXPECT_EQ(g_seen.too_short, 0);
    EXPECT_EQ(g_seen.no_area, 0);
    EXPECT_TRUE(exists("out_images/image_1.PNG"));
    // The host listed the picture it drew from; the writer deleted it.
    EXPECT_FALSE(std::filesystem::exists(sources / "inside.png"));
}

TEST_F(HtmlModes, ImagesOnlyPagesGoFromPictureToPicture) {
    const testkit::TempDir sources("html_only_images");
    const FSRef picture = png_file(sources, "p.png");
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    for (int i = 1; i <= 5; ++i) {
        auto& p = b.add_page().add_paragraph();
        // Only pages 2 and 4 get a picture, so the first, the last and a middle page are all
        // without one and links must skip over them.
        if (i == 2 || i == 4)
            p.add_picture(picture, 30, 20, tvmac_fcc("PNGf"));
        else
            p.add_run("no picture", 0, 12);
    }
    kind = 0x4004 | 0x800;                   // flowing, pictures, images only
    write_options = 0x10 | 0x2 | 0x4 | 0x8;  // one file per page, frame set, navigation top and bottom
    ASSERT_EQ(write(b), 0);
    for (const char* made : {"out_Page_2.html", "out_Page_4.html", "out_Master.html", "out_doc.html"})
        EXPECT_TRUE(exists(made)) << made;
    for (const char* left : {"out_Page_1.html", "out_Page_3.html", "out_Page_5.html"})
        EXPECT_FALSE(exists(left)) << left;
    // The style sheet's link comes first in each page's list of href values, ahead of the page
    // links.
    EXPECT_EQ(values(file("out_doc.html"), "href"),
              (std::vector<std::string>{"out.css", "out_Page_2.html", "out_Page_4.html"}));
    EXPECT_TRUE(contains(file("out_Master.html"), "src=\"out_Page_2.html\"")) << file("out_Master.html");
    // First page: Next and Last only, both to page 4; the last page back.
    EXPECT_EQ(values(file("out_Page_2.html"), "href"),
              (std::vector<std::string>{"out.css", "out_Page_4.html", "out_Page_4.html", "out_Page_4.html",
                                        "out_Page_4.html"}));
    EXPECT_EQ(values(file("out_Page_4.html"), "href"),
              (std::vector<std::string>{"out.css", "out_Page_2.html", "out_Page_2.html", "out_Page_2.html",
                                        "out_Page_2.html"}));
    for (const char* page : {"out_Page_2.html", "out_Page_4.html", "out_doc.html"})
        check("xmllint --html --noout", page);
}

TEST_F(HtmlModes, KeptLayoutPlacesBoxesAndPageAnchorsWhetherTheTextFlowsOrNot) {
    for (const uint32_t area_positioned : {0u, 0x20000u}) {
        SCOPED_TRACE(area_positioned ? "area-positioned" : "positioned");
        CofifBuilder b(tv_host_callback);
        b.add_font("Times", 20);
        // The boxes' areas are made before the pages, whose containers name them by area number 1
        // and 2.
        for (int i = 1; i <= 2; ++i)
            b.add_text_box().add_paragraph().add_run("box " + std::to_string(i), 0, 12);
        for (int i = 1; i <= 2; ++i)
            b.add_page().add_paragraph().add_graphic(text_box_container(i, 100, 50, 130, 250), 200, 30, 100,
                                                     50);
        kind = 0x8004;
        adv_options = area_positioned;
        write_options = 0x8;  // navigation at the bottom
        ASSERT_EQ(write(b), 0);
        const std::string html = file("out.html"), css = file("out.css");
        // Each box at its place on its page (pages stacked 12 points apart),
        // each page's anchor at its page's top, each bottom bar at its foot.
        for (const auto& [text, top] : {std::pair{"box 1", 133}, std::pair{"box 2", 1205}}) {
            // Block numbers are not fixed by the test: the number is captured from the page and
            // then used to find that block's rule in the style sheet. The box stands at 100
            // points, so 100 * 4 / 3 gives 133 pixels; on page 2 it is 792 + 12 + 100 = 904
            // points, or 1205. Left, 50 points become 66. Fractions are cut off.
            std::smatch m;
            ASSERT_TRUE(std::regex_search(
                html, m, std::regex("<div id=\"div_([0-9]+)\">\\s*<p[^>]*><span[^>]*>" + std::string(text))))
                << html;
            // The brace directly after the number keeps div_1 from matching the rule of div_12.
            EXPECT_TRUE(contains(css, "#div_" + m[1].str() +
                                          "{position:absolute; top:" + std::to_string(top) + "px; left:66px"))
                << css;
        }
        // The second page starts at 792 + 12 = 804 points, which is exactly 1072 pixels.
        for (const auto& [anchor, top] : {std::pair{"Page1", 0}, std::pair{"Page2", 1072}}) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(
                html, m, std::regex("<div id=\"div_([0-9]+)\"><a name=\"" + std::string(anchor) + "\">")))
                << html;
            EXPECT_TRUE(contains(
                css, "#div_" + m[1].str() + "{position:absolute; top:" + std::to_string(top) + "px;"))
                << css;
        }
        EXPECT_TRUE(std::regex_search(html, std::regex("<div id=\"div_[0-9]+\">\\s*<table class=\"nav\">"
                                                       "<tr><td align=\"center\"><a href=\"#Page1\">")))
            << html;
        check("xmllint --html --noout", "out.html");
    }
}

}  // namespace
}  // namespace html_test

namespace html_test {
namespace {

TEST_F(HtmlModes, EachPageTakesTheHeaderAndFooterOfItsSection) {
    CofifBuilder b(tv_host_callback);
    b.add_font("Times", 20);
    b.add_section(1, {});
    b.add_section(2, {});
    b.add_header_footer(1, c_area::kHeader).add_paragraph().add_run("head one", 0, 12);
    b.add_header_footer(1, c_area::kFooter).add_paragraph().add_run("foot one", 0, 12);
    // Section 2 gets a header but deliberately no footer, to show what its pages then take.
    b.add_header_footer(2, c_area::kHeader).add_paragraph().add_run("head two", 0, 12);
    for (int i = 1; i <= 3; ++i) b.add_page().add_paragraph().add_run("page " + std::to_string(i), 0, 12);
    write_options = 0x1;  // headers and footers
    ASSERT_EQ(write(b), 0);
    const std::string html = file("out.html");
    std::string order;
    // The matches are joined in page order, so a missing, repeated or misplaced header, footer or
    // page text changes the string. Pages 2 and 3 both belong to section 2, which shows that the
    // header is repeated on each page and not written only where the section starts.
    const std::regex words("(head one|head two|foot one|page [0-9])");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), words); it != std::sregex_iterator(); ++it)
        order += (*it)[1].str() + "|";
    // A section without a footer keeps the one before it.
    EXPECT_EQ(order, "head one|page 1|foot one|head two|page 2|foot one|head two|page 3|foot one|") << html;
}

}  // namespace
}  // namespace html_test
