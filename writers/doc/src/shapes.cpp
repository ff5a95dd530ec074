// Vector drawings: the shapes of a floating picture container read one by
// one and turned into OfficeArt shapes through the shared property builder
// (lines, rectangles, ellipses, free-form outlines and pictures), so that a
// reader draws them itself instead of showing a picture of them.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "compound/ShapeBuilder.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "frame/picture_records.h"
#include "officemodel/CCommonUtilities.h"
#include "word_internal.h"
#include "wordprep/wordprep.h"

namespace wordbin {
namespace {

namespace art = compound::art;
namespace P = pci_layout;

constexpr uint16_t kGroupKind = 0, kLineKind = 1, kPictureKind = 9, kTurnedPictureKind = 18,
                   kTextBoxType = 202, kRectangle = 1, kPictureFrame = 75;
constexpr uint32_t kNoLine = 0x00080000, kBehindText = 0x00200020;

// Reads one shape of the container into *out; `drawable` is cleared when
// the shape is one this writer cannot draw as OfficeArt (a text box in a
// drawing, a form control).
long read_shape(callback_t cb, char** shape, art::PictureStore& pictures, std::vector<DrawnShape>* out,
                bool* drawable) {
    long size = 0;
    cofif_ourgethandlesize(cb, shape, &size);
    if (size < static_cast<long>(P::kShapeSize)) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*shape);
    afs_pci_shape_header header;
    std::memcpy(&header, bytes, sizeof header);
    const uint16_t kind = header.Kind();
    if (kind == kGroupKind) return 0;  // members stand at their own places
    const uint16_t type = art::GetShapeType(kind);
    const bool picture = kind == kPictureKind || kind == kTurnedPictureKind;
    if (type == kTextBoxType) {
        // A text box among the drawing's shapes: a member whose text is a
        // story of its own, when an area holds its text.
        DrawnShape s;
        if (!text_box_of(bytes, size, &s.box)) {
            *drawable = false;
            return 0;
        }
        s.type = type;
        s.top = std::min(header.Top(), header.Bottom());
        s.bottom = std::max(header.Top(), header.Bottom());
        s.left = std::min(header.Left(), header.Right());
        s.right = std::max(header.Left(), header.Right());
        out->push_back(std::move(s));
        return 0;
    }
    if (kind >= 20 && kind <= 28) {
        *drawable = false;
        return 0;
    }
    art::ShapeSource source;
    source.header = bytes;
    const long tags = header.PropertyCount();
    const long data = static_cast<long>(P::kShapeSize) + tags * static_cast<long>(P::kTagSize);
    if (tags < 0 || data > size) return 0;
    for (long t = 0; t < tags; ++t) {
        afs_pci_property_tag tag;
        std::memcpy(&tag, bytes + P::kShapeSize + t * P::kTagSize, sizeof tag);
        if (static_cast<long>(tag.offset) + static_cast<long>(tag.length) > size - data) continue;
        source.tags.push_back({tag.id, bytes + data + tag.offset, tag.length, tag.count});
    }
    DrawnShape s;
    s.type = type;
    const long rc = art::BuildShapeProperties(source, {}, cb, pictures, s.properties, nullptr);
    // The picture's file record is the shape's to release.
    for (const art::ShapeTag& tag : source.tags)
        if (tag.id == P::kPictureFile && tag.length >= sizeof(char**)) {
            char** record = tv::load_ptr<char**>(tag.data);
            cofif_ourdisposehandle(cb, &record);
        }
    if (rc != 0) return rc;
    // The path's segments, a move inside it too: the shared array took
    // such a move for a close and left out the last command, so a frame
    // drawn as separate strokes (a titled box's border, broken where its
    // title stands) showed only its first stroke.
    const auto points = std::find_if(source.tags.begin(), source.tags.end(),
                                     [](const art::ShapeTag& tag) { return tag.id == P::kPoints; });
    const auto commands = std::find_if(source.tags.begin(), source.tags.end(),
                                       [](const art::ShapeTag& tag) { return tag.id == P::kCommands; });
    if (points != source.tags.end() && commands != source.tags.end() && commands->data != nullptr) {
        std::vector<uint16_t> codes;
        for (uint32_t i = 0; i < commands->count && 2 * (i + 1) <= commands->length; ++i)
            codes.push_back(tv::read_u16_le(commands->data + 2 * i));
        s.properties.AddComplex(art::pid::kSegmentInfo, art::BuildpSegmentInfoEveryCommand(
                                                            codes.data(), codes.size(), points->count));
    }
    if (picture && s.properties.Find(art::pid::kPib) == nullptr) return 0;         // nothing to show
    if (type == 0 && s.properties.Find(art::pid::kVertices) == nullptr) return 0;  // no outline
    // A shape the page draws without a pen has no line.
    if (!picture && std::none_of(source.tags.begin(), source.tags.end(),
                                 [](const art::ShapeTag& tag) { return tag.id == P::kPen; }))
        s.properties.Add(art::pid::kLineBooleans, kNoLine);
    // Drawings lie behind the text, as the page paints them; a picture only
    // when its wrap says so, as the other writers lay it: behind the text
    // with the page's drawn grounds, an infobox's photo was hidden under
    // its box's fill.
    s.behind = !picture || std::any_of(source.tags.begin(), source.tags.end(), [](const art::ShapeTag& tag) {
        return tag.id == P::kWrap && tag.data != nullptr && tag.length >= sizeof(nuvik::afs_pci_wrap) &&
               tag.data[offsetof(nuvik::afs_pci_wrap, wrap)] == nuvik::pci_wrap::kBehindText;
    });
    if (s.behind) s.properties.Add(art::pid::kGroupShapeBooleans, kBehindText);
    // A line from bottom left to top right.
    s.flip_v = kind == kLineKind && header.kind_parameter == 1;
    s.top = std::min(header.Top(), header.Bottom());
    s.bottom = std::max(header.Top(), header.Bottom());
    s.left = std::min(header.Left(), header.Right());
    s.right = std::max(header.Left(), header.Right());
    if (const art::CShapeProperty* turn = s.properties.Find(art::pid::kRotation))
        turn_anchor(static_cast<int32_t>(turn->value) >> 16, &s.top, &s.left, &s.bottom, &s.right);
    out->push_back(std::move(s));
    return 0;
}

}  // namespace

void turn_anchor(int32_t degrees, double* top, double* left, double* bottom, double* right) {
    const int32_t turn = (degrees % 360 + 360) % 360;
    if ((turn < 45 || turn >= 135) && (turn < 225 || turn >= 315)) return;
    const double cx = (*left + *right) / 2, cy = (*top + *bottom) / 2;
    const double half_width = (*right - *left) / 2, half_height = (*bottom - *top) / 2;
    *left = cx - half_height;
    *right = cx + half_height;
    *top = cy - half_width;
    *bottom = cy + half_width;
}

long read_vector_shapes(callback_t cb, char** container, art::PictureStore& pictures,
                        std::vector<DrawnShape>* shapes, bool* drawable) {
    shapes->clear();
    *drawable = true;
    if (container == nullptr || *container == nullptr) return 0;
    afs_pict_container_ref ref{};
    ref.picture = container;
    ref.result = container;
    if (CCommonUtilities::InitPCI(cb, &ref) != 0) {
        *drawable = false;
        return 0;
    }
    const long count = CCommonUtilities::GetShapeCount(cb, &ref);
    long rc = 0;
    for (long i = 0; i < count && rc == 0 && *drawable; ++i) {
        ref.result = nullptr;
        if (CCommonUtilities::PCIGetNextShape(cb, &ref) != 0 || ref.result == nullptr) break;
        char** shape = ref.result;
        ref.result = nullptr;
        rc = read_shape(cb, shape, pictures, shapes, drawable);
        cofif_ourdisposehandle(cb, &shape);
    }
    CCommonUtilities::TerminatePCI(cb, &ref);
    if (count < 0) *drawable = false;
    return rc;
}

void add_cell_grounds(callback_t cb, c_cofifdata* document, uint32_t location,
                      std::vector<DrawnShape>* shapes) {
    std::vector<DrawnShape> out;
    for (DrawnShape& shape : *shapes) {
        out.push_back(std::move(shape));
        const DrawnShape& s = out.back();
        const art::CShapeProperty* fill = s.properties.Find(art::pid::kFillBooleans);
        if (!s.behind || s.story != 0 || s.properties.Find(art::pid::kRotation) != nullptr ||
            !(s.type == kPictureFrame || (fill != nullptr && (fill->value & 0x10) != 0)))
            continue;
        for (const cell_ground& g :
             cell_grounds_over(cb, document, location, s.top, s.left, s.bottom, s.right)) {
            DrawnShape ground;
            ground.type = kRectangle;
            ground.top = g.top, ground.left = g.left, ground.bottom = g.bottom, ground.right = g.right;
            ground.properties.Add(art::pid::kFFilled, 1);
            ground.properties.Add(art::pid::kFillColor,
                                  (g.rgb >> 16 & 0xFF) | (g.rgb & 0xFF00) | (g.rgb & 0xFF) << 16);
            ground.properties.Add(art::pid::kFillBooleans, 0x00100010);
            ground.properties.Add(art::pid::kLineBooleans, kNoLine);
            ground.properties.Add(art::pid::kGroupShapeBooleans, kBehindText);
            ground.properties.Sorted();
            out.push_back(std::move(ground));
        }
    }
    *shapes = std::move(out);
}

}  // namespace wordbin
