// Pictures set turned on the page: a picture only turned keeps its own
// pixels, with its upright frame and its turn; a skewed or mirrored one is
// drawn as the page shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/picture_container.h"
#include "reader/cofif_feed.h"
#include "reader/reader.h"
#include "testkit/pdf.h"

namespace {

// A page with one 4 x 2 pixel picture placed by `matrix` ("a b c d e f").
std::string page_with_picture(const std::string& matrix) {
    std::vector<std::string> objs(6);
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objs[3] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 0 R >> >> "
        "/Contents 4 0 R >>";
    const std::string content = "q " + matrix + " cm /Im Do Q";
    objs[4] = testkit::pdf_stream("", content);
    objs[5] = testkit::pdf_stream(
        "/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8",
        std::string(24, '\x80'));
    return testkit::pdf_from_objects(objs);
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
        const std::string pdf = page_with_picture(c.matrix);
        reader::document_model doc;
        std::string msg;
        ASSERT_EQ(reader::read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(),
                                               "pdf", {}, doc, &msg),
                  0)
            << msg;
        ASSERT_EQ(doc.pages.size(), 1u);
        ASSERT_EQ(doc.pages[0].pictures.size(), 1u);
        const reader::picture& pic = doc.pages[0].pictures[0];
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

}  // namespace
