// The places of the pictures standing in a page's text.
#include "officemodel/TextPictures.h"

#include <algorithm>

#include "officemodel/CImages.h"
#include "officemodel/CPage.h"

namespace {
// A picture's line is this much taller than the picture (points), as the
// reader sets pictures in the text of a placed page.
constexpr double kPictureLineRoom = 2;
// Height of a single line where the paragraph sets no fixed spacing; it is multiplied by the
// paragraph's line count setting.
constexpr double kDefaultLineHeight = 14.4;
}  // namespace

std::vector<TextPicturePlace> PlaceTextPictures(const CPage& page, double top, double left) {
    return PlaceTextPictures(page.m_text, page.m_images, top, left);
}

// Walks paragraphs and pictures together in one pass. As next only moves forward, the pictures
// must come in the order of their text positions. Text without paragraphs yields no places.
std::vector<TextPicturePlace> PlaceTextPictures(const CText& text, const CImagesList& images, double top,
                                                double left) {
    std::vector<TextPicturePlace> places;
    const unsigned pictures = images.GetImagesCount();
    if (pictures == 0) return places;
    const unsigned paragraphs = text.m_paragraphs.GetParagraphCount();
    double y = top;
    unsigned next = 0;
    for (unsigned p = 0; p < paragraphs && next < pictures; ++p) {
        const CParagraph* para = text.m_paragraphs.GetIndexParagraph(p);
        if (para == nullptr) continue;
        y += std::max(0.0f, para->m_spaceBefore);
        const uint32_t end = para->m_textOffset + para->m_length;
        double x = left + std::max(0.0f, para->m_leftMargin);
        double tallest = 0;
        while (next < pictures) {
            CImages* image = images.GetIndexImages(next);
            if (image == nullptr) {
                ++next;
                continue;
            }
            // A picture exactly at the paragraph's end belongs to the next one. The last paragraph
            // takes all that remain, even those positioned past the text.
            if (image->m_textPosition >= end && p + 1 < paragraphs) break;
            const double w = static_cast<double>(image->m_width), h = static_cast<double>(image->m_height);
            places.push_back({image, y, x, y + h, x + w});
            // Pictures of one paragraph stand side by side without wrapping, and the tallest sets
            // the line's height.
            x += w;
            tallest = std::max(tallest, h);
            ++next;
        }
        // Each paragraph counts as one line, however long its text. A picture 100 high moves y by
        // 102; 1.5 lines without a picture or fixed spacing move it by 21.6.
        if (tallest > 0)
            y += tallest + kPictureLineRoom;
        else if (para->m_lineSpacingMode != 0 && para->m_lineSpacing > 0)
            y += para->m_lineSpacing;
        else
            y += kDefaultLineHeight * std::max(1.0f, para->m_lineSpacingInLines);
        y += std::max(0.0f, para->m_spaceAfter);
    }
    return places;
}
