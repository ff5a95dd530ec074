// What the reader captures from real pages: pictures keep their masks and
// clips, glyphs without Unicode get their characters, fonts come as office
// families.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "reader/layout.h"
#include "reader/page_model.h"
#include "reader/reader.h"
#include "testkit/files.h"

namespace {

reader::document_model read(const std::string& relative) {
    reader::document_model doc;
    reader::read_request req;
    EXPECT_EQ(reader::read_document(testkit::corpus(relative).string(), req, doc), 0) << relative;
    return doc;
}

// The PNG colour type of the picture's bytes (6: RGB with alpha), -1 when
// the bytes are no PNG.
int png_colour_type(const reader::picture& pic) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (pic.format != reader::image_format::png || pic.bytes.size() < 26) return -1;
    for (int i = 0; i < 8; i++)
        if (pic.bytes[size_t(i)] != sig[i]) return -1;
    return pic.bytes[25];
}

}  // namespace

TEST(CaptureTest, PicturesWithSoftMasksKeepTheirAlpha) {
    // A newsletter whose arrows, stars and seals are images with soft
    // masks: without the mask each became a black square.
    reader::document_model doc = read("real/pr12564.pdf");
    ASSERT_FALSE(doc.pages.empty());
    int with_alpha = 0;
    for (const reader::picture& pic : doc.pages[0].pictures) {
        EXPECT_FALSE(pic.bytes.empty());
        with_alpha += png_colour_type(pic) == 6;
    }
    EXPECT_GE(with_alpha, 20);
}

TEST(CaptureTest, ClippedPictureKeepsOnlyItsVisiblePart) {
    // The title photo is a tall image clipped to a band; drawn whole it
    // covered the title and the first heading.
    reader::document_model doc = read("real/issue19971.pdf");
    ASSERT_FALSE(doc.pages.empty());
    const reader::page_model& page = doc.pages[0];
    ASSERT_FALSE(page.pictures.empty());
    float widest = 0, its_height = 0;
    for (const reader::picture& pic : page.pictures)
        if (pic.box.width() > widest) {
            widest = pic.box.width();
            its_height = pic.box.height();
        }
    EXPECT_GT(widest, 300);
    EXPECT_LT(its_height, widest * 0.4f);
}

TEST(CaptureTest, GlyphsWithoutUnicodeAreReadFromTheirFont) {
    // A form set in a Times New Roman it does not embed, addressed by glyph
    // numbers without a Unicode table: the words came out as nothing.
    reader::document_model doc = read("real/issue6127.pdf");
    std::string text;
    for (const reader::page_model& p : doc.pages) text += reader::page_text(p);
    EXPECT_NE(text.find("ne pas remplir les"), std::string::npos);
}

TEST(CaptureTest, PaperFontsBecomeOfficeFamiliesAndTypewriterStaysMonospaced) {
    // A TeX paper in Nimbus Roman with CMTT for code: no office program
    // has either, and code set in a proportional face loses its columns.
    reader::document_model doc = read("real/bug1885505.pdf");
    std::map<std::string, std::string> family;
    for (const reader::font_info& f : doc.fonts) {
        reader::font_flags flags;
        flags.mono = f.mono;
        flags.serif = f.serif;
        family[f.name] = reader::office_font_family(f.name, flags, reader::system_has_font_family);
    }
    EXPECT_EQ(family["NimbusRomNo9L-Regu"], "Times New Roman");
    EXPECT_EQ(family["NimbusRomNo9L-Medi"], "Times New Roman");
    EXPECT_EQ(family["CMTT9"], "Courier New");
}
