// The presentation model: one slide per page of the document, each slide's
// shapes (the patriarch, the page's drawings and pictures, its text boxes
// and the background) with their OfficeArt properties and texts, and the
// pictures of all slides in one store.
//
// Contract: `BuildPresentation` reads the document's pages and takes each
// text box's text and each picture's file from the model (it releases what
// it takes); it answers 0 or the host's code of a picture it could not
// store. The pictures' temporary files are listed in the picture store,
// which deletes them when the presentation goes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PPTText.h"
#include "compound/OfficeArt.h"
#include "compound/PictureStore.h"

class CDocument;

namespace ppt {

// Shape flags of the published shape record.
namespace sp {
constexpr uint32_t kGroup = 0x1, kChild = 0x2, kPatriarch = 0x4, kFlipH = 0x40, kFlipV = 0x80,
                   kHaveAnchor = 0x200, kBackground = 0x400, kHaveSpt = 0x800;
}
// Published shape types.
namespace spt {
constexpr uint16_t kNotPrimitive = 0, kRectangle = 1, kLine = 20, kPictureFrame = 75, kTextBox = 202;
}

// First shape id of the master's drawing and of the first slide's; shape
// ids come in clusters of this many, a drawing taking one or more.
constexpr uint32_t kMasterFirstShape = 1024, kFirstSlideShape = 2048, kShapesPerDrawing = 1024;
// The master's drawing as its resource holds it: its shape ids run from
// 1024 to 1030, six of them counted.
constexpr uint32_t kMasterCountedShapes = 6, kMasterNextShape = 1031;

struct Anchor {
    int16_t top = 0, left = 0, bottom = 0, right = 0;  // master units
};

struct Shape {
    uint32_t id = 0;
    uint32_t flags = 0;
    uint16_t type = 0;
    Anchor anchor;  // a group's also spans its members' own coordinates
    // A group shape: the shapes after it in the slide's list that belong to
    // it, at any depth.
    uint32_t descendants = 0;
    compound::art::ShapeProperties properties;
    bool hasText = false;
    TextBody text;
};

struct Slide {
    // Drawing order: patriarch first, background last; a group is followed
    // by its members.
    std::vector<Shape> shapes;
    uint32_t counted = 0;     // shapes other than the patriarch and the background
    uint32_t firstShape = 0;  // the first id of its first cluster
    uint32_t nextShape = 0;
    // Clusters of shape ids the slide's drawing takes: as many blocks of
    // 1024 ids as its shapes need.
    uint32_t Clusters() const { return (nextShape - firstShape + kShapesPerDrawing - 1) / kShapesPerDrawing; }
    bool transition = false;
    std::array<uint8_t, 16> showInfo{};  // the slide-show information atom's body
};

// The slide-show information of a page's transition (the engine's values:
// kind, switches A and B, direction, time in seconds as a float): effect,
// direction, medium speed, advancing after the time.
std::array<uint8_t, 16> SlideShowInfo(const uint32_t (&values)[6]);

struct Presentation {
    // The store deletes the host's picture files when the presentation goes.
    explicit Presentation(host_sel::callback_t host) : pictures(host, true) {}
    int32_t slideWidth = 0, slideHeight = 0;  // master units
    double scale = 1;                         // slide lengths per page point
    std::vector<Slide> slides;
    compound::art::PictureStore pictures;
};

long BuildPresentation(CDocument& document, Presentation& presentation);

// The properties of the background shape of every slide.
void BackgroundProperties(compound::art::ShapeProperties& props);

}  // namespace ppt
