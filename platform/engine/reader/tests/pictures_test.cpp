// Pictures set turned on the page: a picture only turned keeps its own
// pixels, with its upright frame and its turn; a skewed or mirrored one is
// drawn as the page shows it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/picture_container.h"
#include "layout_fixtures.h"
#include "reader/cofif_feed.h"
#include "reader/positioned.h"
#include "reader/reader.h"
#include "testkit/pdf.h"

namespace {

// A page drawing `content`, which may show the picture /Im of width x
// height RGB pixels (grey unless given) and set text in /F1 (Helvetica).
std::string page_of(const std::string& content, int width = 4, int height = 2,
                    const std::string& pixels = "") {
    std::vector<std::string> objs(7);
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objs[3] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 0 R >> "
        "/Font << /F1 6 0 R >> >> /Contents 4 0 R >>";
    objs[4] = testkit::pdf_stream("", content);
    objs[5] =
        testkit::pdf_stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                std::to_string(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                            pixels.empty() ? std::string(size_t(width * height * 3), '\x80') : pixels);
    objs[6] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    return testkit::pdf_from_objects(objs);
}

// A page with the one picture placed by `matrix` ("a b c d e f").
std::string page_with_picture(const std::string& matrix, int width = 4, int height = 2,
                              const std::string& pixels = "") {
    return page_of("q " + matrix + " cm /Im Do Q", width, height, pixels);
}

// `pdf` read into `doc`, a failure where it does not read to one page.
void read_one_page(const std::string& pdf, reader::document_model& doc) {
    std::string msg;
    ASSERT_EQ(reader::read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(),
                                           "pdf", {}, doc, &msg),
              0)
        << msg;
    ASSERT_EQ(doc.pages.size(), 1u);
}

// The one picture of the one page of `pdf`; a picture of no format when
// the page holds none or several.
reader::picture read_one_picture(const std::string& pdf) {
    reader::document_model doc;
    read_one_page(pdf, doc);
    if (doc.pages.size() != 1 || doc.pages[0].pictures.size() != 1) {
        ADD_FAILURE() << "not one page with one picture";
        return {};
    }
    return doc.pages[0].pictures[0];
}

// The RGBA pixels of a drawn picture (8-bit RGBA rows without filters, as
// the reader writes them); empty when it is not such a picture.
struct rgba_picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

rgba_picture decode_drawn_png(const std::vector<unsigned char>& png) {
    rgba_picture out;
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
               png[at + 3];
    };
    std::vector<uint8_t> packed;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t len = be32(at);
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        if (at + 12 + len > png.size()) return {};
        if (type == "IHDR" && len == 13) {
            out.width = be32(at + 8);
            out.height = be32(at + 12);
            if (png[at + 16] != 8 || png[at + 17] != 6) return {};
        } else if (type == "IDAT") {
            packed.insert(packed.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + len));
        }
        at += 12 + len;
    }
    const size_t row = 1 + size_t(out.width) * 4;
    std::vector<uint8_t> raw(row * out.height);
    uLongf raw_len = uLongf(raw.size());
    if (raw.empty() || uncompress(raw.data(), &raw_len, packed.data(), uLong(packed.size())) != Z_OK ||
        raw_len != raw.size())
        return {};
    // Rows as they stand (filter 0) or as differences from the row above
    // (filter 2), the two the reader writes.
    for (uint32_t y = 0; y < out.height; y++) {
        const uint8_t filter = raw[y * row];
        if (filter != 0 && filter != 2) return {};
        const size_t start = out.rgba.size();
        out.rgba.insert(out.rgba.end(), raw.begin() + long(y * row + 1), raw.begin() + long((y + 1) * row));
        if (filter == 2 && y > 0)
            for (size_t i = 0; i + 1 < row; i++)
                out.rgba[start + i] = uint8_t(out.rgba[start + i] + out.rgba[start - (row - 1) + i]);
    }
    return out;
}

TEST(Pictures, ATurnedPictureKeepsItsPixelsWithItsFrameAndTurn) {
    struct turn_case {
        const char* matrix;
        int rotation;  // -1: drawn, not kept as it is
        float frame_w, frame_h;
    };
    // 200 x 100 points; PDF space turns counter-clockwise where the page
    // (y down) turns clockwise.
    const std::vector<turn_case> cases = {
        {"200 0 0 100 100 500", 0, 200, 100},     {"0 -200 100 0 100 500", 90, 200, 100},
        {"-200 0 0 -100 300 500", 180, 200, 100}, {"173.2 -100 50 86.6 100 400", 30, 200, 100},
        {"200 0 50 100 100 500", -1, 0, 0},  // skewed
        {"-200 0 0 100 300 500", -1, 0, 0},  // mirrored
    };
    for (const turn_case& c : cases) {
        SCOPED_TRACE(c.matrix);
        const reader::picture pic = read_one_picture(page_with_picture(c.matrix));
        if (c.rotation < 0) {
            EXPECT_EQ(pic.rotation, 0);
            EXPECT_EQ(pic.format, reader::image_format::png);  // drawn as the page shows it
            continue;
        }
        EXPECT_EQ(pic.rotation, c.rotation);
        EXPECT_EQ(pic.pixel_width, 4);
        EXPECT_EQ(pic.pixel_height, 2);
        EXPECT_NEAR(pic.frame.width(), c.frame_w, 0.5);
        EXPECT_NEAR(pic.frame.height(), c.frame_h, 0.5);
        EXPECT_NEAR(pic.frame.cx(), pic.box.cx(), 0.5);
        EXPECT_NEAR(pic.frame.cy(), pic.box.cy(), 0.5);

        // The container stands in the frame and carries the turn.
        const unsigned char ref[80] = {};
        const std::string container = reader::picture_container(pic, ref, 0x504E4766);
        nuvik::pci_container_header ch;
        std::memcpy(&ch, container.data(), sizeof ch);
        ASSERT_EQ(ch.shape_count, 1u);
        nuvik::afs_pci_shape_header h;
        std::memcpy(&h, container.data() + sizeof ch + 8, sizeof h);
        EXPECT_NEAR(h.right - h.left, c.frame_w, 0.5);
        // A turned one is a picture frame, which the writers turn.
        EXPECT_EQ(h.kind, c.rotation ? nuvik::pci_kind::kPictureRotated : nuvik::pci_kind::kPicture);
        int16_t degrees = 0;
        for (int16_t t = 0; t < h.tag_count; t++) {
            nuvik::afs_pci_property_tag tag;
            std::memcpy(&tag, container.data() + sizeof ch + 8 + sizeof h + t * sizeof tag, sizeof tag);
            if (tag.id == 0x1008)
                std::memcpy(
                    &degrees,
                    container.data() + sizeof ch + 8 + sizeof h + h.tag_count * sizeof tag + tag.offset + 8,
                    2);
        }
        EXPECT_EQ(degrees, c.rotation);
    }
}

// A mirrored picture is drawn mirrored and a skewed one slanted, into a
// transparent picture of the area they cover: a red pixel beside a blue one
// over two green ones change sides in a mirror, and the corner a slant
// leaves out shows nothing.
TEST(Pictures, MirroredAndSkewedPicturesAreDrawnAsThePageShowsThem) {
    const std::string pixels("\xFF\x00\x00\x00\x00\xFF\x00\xFF\x00\x00\xFF\x00", 12);
    struct drawn_case {
        const char* name;
        const char* matrix;
        bool red_left, red_top;
        bool corner_clear;  // the top-left corner of its area shows nothing
    };
    const std::vector<drawn_case> cases = {
        {"mirrored across", "-200 0 0 100 300 500", false, true, false},
        {"mirrored top to bottom", "200 0 0 -100 100 600", true, false, false},
        {"skewed", "200 0 100 100 100 500", true, true, true},
    };
    auto is = [](const uint8_t* px, int r, int g, int b) {
        return px[3] == 255 && std::abs(px[0] - r) < 55 && std::abs(px[1] - g) < 55 &&
               std::abs(px[2] - b) < 55;
    };
    for (const drawn_case& c : cases) {
        SCOPED_TRACE(c.name);
        const reader::picture pic = read_one_picture(page_with_picture(c.matrix, 2, 2, pixels));
        EXPECT_EQ(pic.rotation, 0);
        ASSERT_EQ(pic.format, reader::image_format::png);
        const rgba_picture drawn = decode_drawn_png(pic.bytes);
        ASSERT_GT(drawn.width, 8u);
        ASSERT_GT(drawn.height, 8u);
        // The middle of each quarter of the picture itself: a slanted one's
        // rows start further in towards its top (a third of its area's width
        // over its height).
        auto quarter = [&](bool left, bool top) {
            const uint32_t y = top ? drawn.height / 4 : drawn.height * 3 / 4;
            const uint32_t in = c.corner_clear ? (drawn.width / 3) * (drawn.height - y) / drawn.height : 0;
            const uint32_t span = c.corner_clear ? drawn.width - drawn.width / 3 : drawn.width;
            return drawn.at(in + (left ? span / 4 : span * 3 / 4), y);
        };
        const bool red_left = c.red_left, red_top = c.red_top;
        EXPECT_TRUE(is(quarter(red_left, red_top), 255, 0, 0));
        EXPECT_TRUE(is(quarter(!red_left, red_top), 0, 0, 255));
        EXPECT_TRUE(is(quarter(true, !red_top), 0, 255, 0));
        EXPECT_TRUE(is(quarter(false, !red_top), 0, 255, 0));
        EXPECT_EQ(drawn.at(0, 0)[3] == 0, c.corner_clear);
    }
}

// Pictures laid one over another, or over a drawing (a slide's ground with
// a band over it), float at their places, where they keep standing one
// over the other: behind the text, or in front of it over a larger drawing
// (an office program draws every picture behind the text under every
// drawing there); pictures in running text that lie over nothing, or only
// meet at an edge, stay in the flow.
TEST(Pictures, PicturesOverOtherPicturesOrDrawingsFloatAtTheirPlaces) {
    const std::string text =
        "BT /F1 12 Tf 72 700 Td (Above the figures.) Tj ET "
        "BT /F1 12 Tf 72 150 Td (Below the figures.) Tj ET ";
    const std::string box = "0 0 1 rg 50 450 500 200 re f ", small_box = "0 0 1 rg 150 520 50 50 re f ";
    // A framed box at the right (an article's fact box) with lines of text
    // beside it, or words over its picture.
    const std::string frame = "0.9 g 300 400 250 300 re f ",
                      beside =
                          "BT /F1 12 Tf 72 610 Td (Beside the box.) Tj ET "
                          "BT /F1 12 Tf 72 590 Td (Beside it too.) Tj ET ",
                      over = "BT /F1 12 Tf 340 600 Td (Over the picture.) Tj ET ";
    struct stack_case {
        const char* name;
        std::string content;
        std::vector<bool> behind, front;  // per picture, in the page's order
    };
    const std::vector<stack_case> cases = {
        {"a band over a picture as large as the page",
         "q 612 0 0 792 0 0 cm /Im Do Q q 612 0 0 100 0 300 cm /Im Do Q",
         {true, true},
         {false, false}},
        {"a picture over a filled box", box + "q 200 0 0 100 100 500 cm /Im Do Q", {true}, {true}},
        {"a picture under a smaller box", "q 200 0 0 100 100 500 cm /Im Do Q " + small_box, {true}, {false}},
        {"a framed box's picture beside running text",
         frame + beside + "q 200 0 0 100 325 550 cm /Im Do Q",
         {true},
         {true}},
        {"a framed box's picture under words",
         frame + "q 200 0 0 100 325 550 cm /Im Do Q " + over,
         {true},
         {false}},
        {"a note's icon on its box's fill beside the note's text",
         "0.9 g 72 500 400 60 re f BT /F1 12 Tf 120 526 Td (Note: keep the unit dry.) Tj ET "
         "q 28 0 0 28 80 516 cm /Im Do Q",
         {true},
         {true}},
        {"an icon beside text on no fill",
         "BT /F1 12 Tf 120 526 Td (Note: keep the unit dry.) Tj ET q 28 0 0 28 80 516 cm /Im Do Q",
         {true},
         {false}},
        {"a picture under another's corner",
         text + "q 200 0 0 100 100 500 cm /Im Do Q q 200 0 0 100 250 450 cm /Im Do Q",
         {true, true},
         {false, false}},
        {"figures in running text",
         text + "q 200 0 0 100 100 500 cm /Im Do Q q 200 0 0 100 100 250 cm /Im Do Q",
         {false, false},
         {false, false}},
        {"figures meeting at an edge",
         text + "q 200 0 0 100 100 500 cm /Im Do Q q 200 0 0 100 100 400 cm /Im Do Q",
         {false, false},
         {false, false}},
    };
    for (const stack_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = page_of(c.content);
        reader::document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(pdf, doc));
        const std::vector<reader::picture>& pictures = doc.pages[0].pictures;
        ASSERT_EQ(pictures.size(), c.behind.size());
        for (size_t i = 0; i < pictures.size(); i++) {
            EXPECT_EQ(pictures[i].behind, c.behind[i]) << i;
            EXPECT_EQ(pictures[i].front, c.front[i]) << i;
        }
    }
}

// Running text wrapped beside a picture floated at the column's right
// edge, a caption under the picture with the text going on beside it:
// the lines beside read as the page's paragraphs, set to the measure that
// ends at the picture (read against the whole column, each would end short
// and stand alone), and the caption stays under the picture, where in the
// flow it would come after the text beside it. Rows of labels spaced
// apart beside a picture are no wrapped text: they keep the column's
// measure.
TEST(Pictures, TextWrappedBesideAFloatedPictureReadsAsItsParagraphs) {
    // The picture: x 390 to 540, its top 162 and foot 312 down the page.
    const std::string picture = "q 150 0 0 150 390 480 cm /Im Do Q ";
    struct wrap_case {
        const char* name;
        float step;                // points between the baselines beside the picture
        size_t paragraphs_beside;  // what the lines beside read as (0: a line each)
        bool narrowed;             // set to the measure that ends at the picture
    };
    const std::vector<wrap_case> cases = {
        {"running text", 14, 2, true},
        {"rows of labels", 30, 0, false},
    };
    for (const wrap_case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned seed = 7;
        std::string ink = picture;
        // Across the column over the picture, the paragraph's last line short.
        for (int i = 0; i < 3; i++)
            ink += reader::testing::x_words_line(seed, 72, 680 - 14 * float(i), 468, 468);
        ink += reader::testing::x_words_line(seed, 72, 638, 200, 0);
        // Beside it, two paragraphs (the second under a little more lead)
        // down to level with the caption, each ending in a short line.
        std::vector<float> baselines;
        for (float y = 622; y > 420; y -= c.step) baselines.push_back(baselines.size() > 4 ? y - 6 : y);
        const size_t beside = baselines.size();
        for (size_t k = 0; k < beside; k++) {
            const bool last = k == 4 || k + 1 == beside;
            ink += reader::testing::x_words_line(seed, 72, baselines[k], last ? 150 : 300, last ? 0 : 300);
        }
        ink +=
            "BT /F1 7 Tf 392 469 Td (Figure 1. The mill and its) Tj ET "
            "BT /F1 7 Tf 392 460 Td (bridge, seen from the north) Tj ET "
            "BT /F1 7 Tf 392 451 Td (bank of the river in the) Tj ET "
            "BT /F1 7 Tf 392 442 Td (spring of 1931.) Tj ET ";
        // Across the column under it all.
        for (int i = 0; i < 3; i++)
            ink += reader::testing::x_words_line(seed, 72, 390 - 14 * float(i), 468, 468);
        const std::string pdf = page_of(ink, 4, 4);
        reader::document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_one_page(pdf, doc));
        const reader::page_model& page = doc.pages[0];
        ASSERT_EQ(page.pictures.size(), 1u);
        const reader::rect pic = page.pictures[0].box;
        EXPECT_TRUE(page.pictures[0].behind);
        // The paragraphs that hold lines on the picture's rows, and those
        // lines; the caption, under it within its sides.
        size_t paragraphs = 0, lines = 0;
        int caption = -1;
        for (size_t i = 0; i < page.paragraphs.size(); i++) {
            const reader::paragraph& p = page.paragraphs[i];
            if (p.box.x0 >= pic.x0 - 1) {
                caption = int(i);
                continue;
            }
            const size_t on_rows = size_t(std::count_if(p.lines.begin(), p.lines.end(), [&](const auto& l) {
                return l.box.y0 >= pic.y0 && l.box.y1 <= pic.y1;
            }));
            if (on_rows == 0) continue;
            EXPECT_EQ(p.column.x1 <= pic.x0, c.narrowed) << i;
            lines += on_rows;
            paragraphs++;
        }
        if (c.paragraphs_beside > 0) {
            EXPECT_EQ(paragraphs, c.paragraphs_beside);
            ASSERT_GE(caption, 0);
            const std::vector<int> apart = reader::set_apart(page);
            EXPECT_NE(std::find(apart.begin(), apart.end(), caption), apart.end());
        } else {
            EXPECT_EQ(paragraphs, lines);
        }
    }
}

}  // namespace
