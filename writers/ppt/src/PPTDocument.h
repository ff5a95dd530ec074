// The "PowerPoint Document" and "Pictures" streams of a presentation: the
// document container (document atom, text environment with the font
// collection, drawing group, master and slide lists, view settings), the
// main master from the writer's resource, one slide container per slide,
// the persist directory and the user edit; the pictures' BLIP records.
//
// Contract: pure builders over the presentation model and the resource
// bytes; nothing fails except by std::bad_alloc.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PPTPresentation.h"
#include "compound/OfficeArt.h"

namespace ppt {

// Record types of the presentation format.
namespace rec {
constexpr uint16_t kDocument = 1000, kDocumentAtom = 1001, kEndDocument = 1002, kSlide = 1006,
                   kSlideAtom = 1007, kMainMaster = 1016, kSlideShowSlideInfo = 1017, kSlidePersist = 1011,
                   kEnvironment = 1010, kSlideViewInfo = 1018, kGuideAtom = 1019, kViewInfoAtom = 1021,
                   kSlideViewInfoAtom = 1022, kVBAInfo = 1023, kVBAInfoAtom = 1024, kOutlineViewInfo = 1031,
                   kDrawingGroup = 1035, kDrawing = 1036, kNotesTextViewInfo = 1043,
                   kNormalViewSetInfo9 = 1044, kNormalViewSetInfo9Atom = 1045, kList = 2000,
                   kFontCollection = 2005, kColorSchemeAtom = 2032, kTextHeaderAtom = 3999,
                   kTextCharsAtom = 4000, kStyleTextPropAtom = 4001, kTextMasterStyleAtom = 4003,
                   kTxCFStyleAtom = 4004, kTxPFStyleAtom = 4005, kTextRulerAtom = 4006, kTxSIStyleAtom = 4009,
                   kFontEntityAtom = 4023, kKinsoku = 4040, kKinsokuAtom = 4050, kSlideNumberMCAtom = 4056,
                   kSlideListWithText = 4080, kUserEditAtom = 4085, kCurrentUserAtom = 4086,
                   kPersistDirectoryAtom = 6002;
}

// Persist ids: the document container, the main master, then the slides.
constexpr uint32_t kDocumentPersist = 1, kMasterPersist = 2, kFirstSlidePersist = 3;
constexpr uint32_t kMasterId = 0x80000000, kFirstSlideId = 256;
// Text type of the slides' text boxes: other text.
constexpr uint32_t kOtherText = 4;

// One entry of the font collection: its face name and character set.
struct FontEntity {
    std::u16string name;
    uint8_t charset = 0;
};

// Eight colours of a colour scheme, red in the low byte.
using ColorScheme = std::array<uint32_t, 8>;

// The writer's resources, as bytes.
struct Resources {
    std::vector<uint8_t> master;        // the main master container's body
    std::vector<uint8_t> textStyles;    // the master text styles
    std::vector<uint8_t> colorSchemes;  // colour schemes of 32 bytes each
};
// Where the text master style of other text lies in its resource.
constexpr size_t kTextStyleFrom = 186, kTextStyleLength = 110, kColorSchemeSize = 32;
// The scheme of every slide: the second of the resource.
constexpr size_t kSlideScheme = 1;
// Answers whether the resources hold what the writer reads of them.
bool ResourcesComplete(const Resources& resources);

struct Streams {
    std::vector<uint8_t> document;
    std::vector<uint8_t> pictures;
    uint32_t currentUserOffset = 0;  // the user edit's offset in the document stream
};

void BuildStreams(const Presentation& presentation, const std::vector<FontEntity>& fonts,
                  const Resources& resources, Streams& out);

// Element writers, exposed for the tests.
void WriteFontEntity(compound::art::RecordWriter& out, const FontEntity& font, uint16_t index);
void WriteShape(compound::art::RecordWriter& out, const Shape& shape);
void WriteDrawingGroup(compound::art::RecordWriter& out, const Presentation& presentation);

}  // namespace ppt
