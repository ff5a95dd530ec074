// Slides from the document's pages: the drawings, pictures and text boxes
// of each page as slide shapes.
#include "PPTPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "compound/GroupWalk.h"
#include "compound/ModelShape.h"
#include "compound/ShapeBuilder.h"
#include "frame/byte_order.h"
#include "frame/table_records.h"
#include "mac/files.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CDocument.h"
#include "officemodel/CImages.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/PictureFrame.h"
#include "officemodel/SlideSize.h"
#include "officemodel/TextPictures.h"

namespace ppt {
namespace {

using compound::art::ShapeProperties;
using compound::art::SourceOf;
namespace pid = compound::art::pid;

// Property keys of the picture-container shapes read here.
constexpr unsigned kPen = 0x1002, kTransform = 0x1008, kPicture = 0x1018;
constexpr size_t kRotationOffset = 8;
// Placement codes of a shape header that put it on the page itself, not
// within the margins.
constexpr int8_t kHorizontalOnPage = 4, kVerticalOnPage = 1;
// A text box whose height is under this many times its largest letters
// (beyond the couple of points of room a box gets) holds one line: it does
// not wrap, so that a reader whose fonts run wider than the source's keeps
// the line whole.
constexpr double kSecondLine = 1.8, kRoom = 2;
constexpr uint32_t kWrapNone = 2;
constexpr uint16_t kAutoAdvance = 0x0400;
// Conversion option bits: "Extract only text", and the bit that keeps the
// graphics all the same.
constexpr uint32_t kExtractOnlyText = 0x1000, kKeepShapes = 0x1000000;
constexpr uint8_t kTransitionSpeed = 5;

bool IsPicture(uint16_t kind) { return kind == shape_kind::kPicture || kind == shape_kind::kPicture2; }
bool IsTextBox(uint16_t kind) { return kind == shape_kind::kTextBox || kind == shape_kind::kTextBox2; }

int16_t ToUnits(double points) {
    return static_cast<int16_t>(std::clamp(std::lround(points * kUnitsPerPoint), -32767L, 32767L));
}

class SlideBuilder : private compound::art::ShapeVisitor {
  public:
    // The page is drawn `place.scale` times its size, moved by the place's
    // offset, its margins as given.
    SlideBuilder(CDocument& document, Presentation& presentation, Slide& slide,
                 const slide_size::PagePlace& place, const afs_pci_float_rect& margins, bool textOnly)
        : doc_(document),
          pres_(presentation),
          slide_(slide),
          scale_(place.scale),
          originX_(place.left),
          originY_(place.top),
          margins_(margins),
          textOnly_(textOnly) {}

    // The shapes of one picture of the page, its nested groups kept as
    // groups.
    long AddPicture(const CShapeList& shapes);
    long AddShape(CShape& shape);
    long AddTextPictures(const CPage& page);
    long AddPageText(CText& text);

  private:
    Anchor AnchorOf(const CShape& shape) const;
    Anchor AnchorOf(double top, double left, double bottom, double right) const;
    Shape& NewShape(uint32_t flags, uint16_t type);
    long AddText(Shape& out, CText& text, double heightPoints);
    // The walk over the picture being added (`shapes_`).
    int64_t Members(size_t index) const override;
    long VisitShape(size_t index) override;
    long OpenGroup(size_t index) override;
    long CloseGroup(size_t index) override;
    long Properties(const compound::art::ShapeSource& source, ShapeProperties& props);

    CDocument& doc_;
    Presentation& pres_;
    Slide& slide_;
    double scale_;
    double originX_, originY_;  // slide points
    afs_pci_float_rect margins_;
    bool textOnly_;
    const CShapeList* shapes_ = nullptr;  // the picture being added
    std::vector<size_t> openGroups_;      // where each open group's shape stands in the slide
};

Shape& SlideBuilder::NewShape(uint32_t flags, uint16_t type) {
    slide_.shapes.emplace_back();
    Shape& s = slide_.shapes.back();
    s.id = slide_.nextShape++;
    s.flags = openGroups_.empty() ? flags : flags | sp::kChild;
    s.type = type;
    ++slide_.counted;
    return s;
}

Anchor SlideBuilder::AnchorOf(double top, double left, double bottom, double right) const {
    const double k = scale_;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return Anchor{ToUnits(top * k + originY_), ToUnits(left * k + originX_), ToUnits(bottom * k + originY_),
                  ToUnits(right * k + originX_)};
}

Anchor SlideBuilder::AnchorOf(const CShape& shape) const {
    const double dx = shape.header.horizontal == kHorizontalOnPage ? 0.0 : margins_.left;
    const double dy = shape.header.vertical == kVerticalOnPage ? 0.0 : margins_.top;
    return AnchorOf(shape.header.Top() + dy, shape.header.Left() + dx, shape.header.Bottom() + dy,
                    shape.header.Right() + dx);
}

long SlideBuilder::Properties(const compound::art::ShapeSource& source, ShapeProperties& props) {
    int orientation = 0;
    if (long err = compound::art::BuildShapeProperties(source, {true}, doc_.m_wrapper.GetCallback(),
                                                       pres_.pictures, props, &orientation);
        err != 0)
        return err;
    // Pens are drawn at the slide's scale, like the positions.
    if (const compound::art::CShapeProperty* width = props.Find(pid::kLineWidth); width != nullptr) {
        const double emu = static_cast<int32_t>(width->value) * scale_;
        props.Add(pid::kLineWidth,
                  static_cast<uint32_t>(static_cast<int32_t>(std::clamp(std::round(emu), -2.0e9, 2.0e9))));
    }
    return 0;
}

long SlideBuilder::AddText(Shape& out, CText& text, double heightPoints) {
    out.hasText = true;
    if (long err = BuildTextBody(doc_, text, scale_, &out.text); err != 0) return err;
    uint16_t largest = 0;
    for (const CharRun& r : out.text.runs) largest = std::max(largest, r.size);
    // Lines the source ended where it ended them are not wrapped again
    // where the reader's faces run wider.
    const bool line_ends = out.text.chars.find(char16_t(0x0B)) != std::u16string::npos;
    if (line_ends || (out.text.paragraphs.size() == 1 && largest > 0 &&
                      heightPoints * scale_ < kSecondLine * largest + kRoom * scale_))
        out.properties.Add(pid::kWrapText, kWrapNone);
    // The page's own placing is kept: no line of the box's own.
    out.properties.Add(pid::kLineBooleans, 0x00080000);
    return 0;
}

// Pictures standing in the page's text, each read through the shared
// builder as a picture shape of its own.
long SlideBuilder::AddTextPictures(const CPage& page) {
    for (const TextPicturePlace& place : PlaceTextPictures(page, margins_.top, margins_.left)) {
        afs_pci_shape_header header{};
        header.SetKind(shape_kind::kPicture);
        header.subtype = place.image->m_imageType;
        header.SetEdges(place.top, place.left, place.bottom, place.right);
        cofif_image_object_file_information file{};
        std::memcpy(&file, &place.image->m_info, sizeof file);
        cofif_image_object_file_information* record = &file;
        cofif_image_object_file_information** handle = &record;
        uint8_t slot[sizeof handle];
        std::memcpy(slot, &handle, sizeof handle);
        compound::art::ShapeSource source;
        source.header = reinterpret_cast<const uint8_t*>(&header);
        source.tags.push_back({kPicture, slot, sizeof slot, 1});
        ShapeProperties props;
        if (long err = Properties(source, props); err != 0) return err;
        if (props.Find(pid::kPib) == nullptr) continue;  // a kind the format cannot hold
        Shape& out = NewShape(sp::kHaveAnchor | sp::kHaveSpt, spt::kPictureFrame);
        out.anchor = AnchorOf(place.top, place.left, place.bottom, place.right);
        out.properties = std::move(props);
    }
    return 0;
}

long SlideBuilder::AddShape(CShape& shape) {
    const uint16_t kind = shape.GetKind();
    // The picture's file record: read once, then released.
    long length = 0;
    char* slot = IsPicture(kind) ? shape.GetPropertyData(kPicture, &length) : nullptr;
    char** record = nullptr;
    if (slot != nullptr && length >= static_cast<long>(sizeof record))
        std::memcpy(&record, slot, sizeof record);
    ShapeProperties props;
    long err = Properties(SourceOf(shape), props);
    if (record != nullptr) {
        shape.wrapper.DisposeHandle(&record);
        std::memset(slot, 0, sizeof record);
    }
    if (err != 0) return err;

    // A shape the page draws without a pen has no line.
    if (!IsPicture(kind) && shape.GetTagByName(kPen) == nullptr) props.Add(pid::kLineBooleans, 0x00080000);
    uint16_t type = compound::art::GetShapeType(kind);
    uint32_t flags = sp::kHaveAnchor | sp::kHaveSpt;
    if (IsPicture(kind)) {
        if (props.Find(pid::kPib) == nullptr) return 0;  // nothing to show
    } else if (type == 0) {
        if (props.Find(pid::kVertices) == nullptr) return 0;  // a kind this writer cannot draw
    } else if (kind == shape_kind::kLine && shape.header.kind_parameter == 1) {
        flags |= sp::kFlipV;
    }
    if (IsTextBox(kind)) type = spt::kTextBox;
    Shape& out = NewShape(flags, type);
    out.anchor = AnchorOf(shape);
    out.properties = std::move(props);
    if (IsTextBox(kind)) {
        CText text;
        text.InitializeText(shape.wrapper);
        const bool owned = shape.TakeTextBoxText(&text);
        err = AddText(out, text, std::fabs(shape.header.Bottom() - shape.header.Top()));
        long disposed = owned ? text.DisposeText() : 0;
        return err != 0 ? err : disposed;
    }
    // A shape turned by about a quarter keeps its anchor turned with it:
    // width and height swap about the centre.
    long rotationLength = 0;
    const char* rotation = shape.GetPropertyData(kTransform, &rotationLength);
    if (rotation == nullptr || rotationLength < static_cast<long>(kRotationOffset + sizeof(int16_t)))
        return 0;
    int16_t degrees = 0;
    std::memcpy(&degrees, rotation + kRotationOffset, sizeof degrees);
    const int turn = ((degrees % 360) + 360) % 360;
    if ((turn >= 45 && turn < 135) || (turn >= 225 && turn < 315)) {
        const Anchor a = out.anchor;
        const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
        const int hw = (a.bottom - a.top) / 2, hh = (a.right - a.left) / 2;
        out.anchor = Anchor{static_cast<int16_t>(cy - hh), static_cast<int16_t>(cx - hw),
                            static_cast<int16_t>(cy + hh), static_cast<int16_t>(cx + hw)};
    }
    return 0;
}

long SlideBuilder::AddPicture(const CShapeList& shapes) {
    // The picture's own group and its frame rectangle are no drawing of the
    // page: its shapes stand on the slide itself.
    const CShape* first = shapes.GetIndexShape(0);
    size_t from = 0;
    if (first != nullptr && first->IsGroup()) from = IsPictureFrame(shapes, 1) ? 2 : 1;
    shapes_ = &shapes;
    openGroups_.clear();
    const long err = compound::art::WalkShapes(*this, from, shapes.GetShapeCount());
    shapes_ = nullptr;
    return err;
}

int64_t SlideBuilder::Members(size_t index) const {
    const CShape* shape = shapes_->GetIndexShape(static_cast<unsigned>(index));
    if (shape == nullptr || !shape->IsGroup()) return -1;
    return std::max<int64_t>(shape->header.MemberCount(), 0);
}

long SlideBuilder::VisitShape(size_t index) {
    CShape* shape = shapes_->GetIndexShape(static_cast<unsigned>(index));
    if (shape == nullptr) return 0;
    // "Extract only text" keeps the text boxes alone (a picture's record
    // and file go all the same).
    if (textOnly_ && !IsTextBox(shape->GetKind())) {
        compound::art::ReleasePictures(SourceOf(*shape), doc_.m_wrapper.GetCallback(), pres_.pictures);
        return 0;
    }
    return AddShape(*shape);
}

// A group keeps its members' slide coordinates as its own: its frame and
// its anchor are the same rectangle, the bounds of what it holds (set when
// it closes).
long SlideBuilder::OpenGroup(size_t index) {
    const CShape& header = *shapes_->GetIndexShape(static_cast<unsigned>(index));
    // Its members are placed already turned: the group's own turn is not
    // applied again.
    compound::art::ShapeSource source = SourceOf(header);
    std::erase_if(source.tags, [](const compound::art::ShapeTag& t) { return t.id == kTransform; });
    ShapeProperties props;
    if (long err = Properties(source, props); err != 0) return err;
    if (header.GetTagByName(kPen) == nullptr) props.Add(pid::kLineBooleans, 0x00080000);
    const size_t at = slide_.shapes.size();
    Shape& group = NewShape(sp::kGroup | sp::kHaveAnchor, spt::kNotPrimitive);
    group.properties = std::move(props);
    openGroups_.push_back(at);
    return 0;
}

// A group left with no member is dropped.
long SlideBuilder::CloseGroup(size_t) {
    const size_t at = openGroups_.back();
    openGroups_.pop_back();
    const size_t end = slide_.shapes.size();
    if (end == at + 1) {
        slide_.shapes.pop_back();
        --slide_.counted;
        --slide_.nextShape;
        return 0;
    }
    Anchor bounds = slide_.shapes[at + 1].anchor;
    for (size_t k = at + 2; k < end; ++k) {
        const Anchor& a = slide_.shapes[k].anchor;
        bounds.top = std::min(bounds.top, a.top);
        bounds.left = std::min(bounds.left, a.left);
        bounds.bottom = std::max(bounds.bottom, a.bottom);
        bounds.right = std::max(bounds.right, a.right);
    }
    slide_.shapes[at].anchor = bounds;
    slide_.shapes[at].descendants = static_cast<uint32_t>(end - at - 1);
    return 0;
}

// The page's running text (a page that was not read as placed blocks) as
// one text box within the margins.
long SlideBuilder::AddPageText(CText& text) {
    // The page's extent in its points: the slide's less the room a page
    // centred on it leaves.
    const double width = (pres_.slideWidth / static_cast<double>(kUnitsPerPoint) - 2 * originX_) / scale_;
    const double height = (pres_.slideHeight / static_cast<double>(kUnitsPerPoint) - 2 * originY_) / scale_;
    Shape& out = NewShape(sp::kHaveAnchor | sp::kHaveSpt, spt::kTextBox);
    out.anchor = AnchorOf(margins_.top, margins_.left, height - margins_.bottom, width - margins_.right);
    uint8_t box[128] = {};
    int orientation = 0;
    compound::art::SetTextboxProperties(box, out.properties, &orientation);
    out.properties.Add(pid::kFillBooleans, 0x00100000);
    return AddText(out, text, 0);
}

bool HoldsTextBox(const CGroup& group) {
    for (unsigned i = 0; i < group.shapes.GetShapeCount(); ++i) {
        const CShape* shape = group.shapes.GetIndexShape(i);
        if (shape != nullptr && IsTextBox(shape->GetKind())) return true;
    }
    return false;
}

bool HasVisibleText(const CText& text) {
    if (text.m_text == nullptr || *text.m_text == nullptr) return false;
    const long n = text.GetTextLength();
    for (long i = 0; i < n; ++i)
        if (static_cast<unsigned char>((*text.m_text)[i]) > 0x20) return true;
    return false;
}

}  // namespace

std::array<uint8_t, 16> SlideShowInfo(const uint32_t (&v)[6]) {
    std::array<uint8_t, 16> info{};
    float seconds = 0;
    std::memcpy(&seconds, &v[4], sizeof seconds);
    // The atom counts the time before the slide advances in milliseconds.
    const double ms = std::isfinite(seconds) ? std::trunc(seconds) * 1000.0 : 0.0;
    tv::write_u32_le(info.data(), static_cast<uint32_t>(static_cast<int32_t>(std::clamp(ms, -2.0e9, 2.0e9))));
    const uint32_t kind = v[0], a = v[1], b = v[2], direction = v[3];
    uint8_t type = 0, dir = 0;
    switch (kind) {
        case 0:
            type = 13;
            dir = a != 0 ? (b != 0 ? 2 : 3) : (b != 0 ? 0 : 1);
            break;
        case 1:
            type = 2;
            dir = a != 0 ? 1 : 0;
            break;
        case 2:
            type = 11;
            dir = b != 0 ? 0 : 1;
            break;
        case 3:
        case 8:
        case 9:
        case 10:
            type = kind == 3 ? 10 : kind == 8 ? 14 : kind == 9 ? 4 : 7;
            dir = direction < 8 ? static_cast<uint8_t>(direction) : 0;
            break;
        case 4:
            type = 5;
            break;
        case 5:
            type = 13;
            break;
        case 7:
            type = 15;
            dir = a != 0 ? 1 : 0;
            break;
        case 11:
            type = 6;
            break;
        case 12:
            type = 1;
            break;
        default:
            break;
    }
    info[8] = dir;
    info[9] = type;
    tv::write_u16_le(info.data() + 10, kAutoAdvance);
    info[12] = kTransitionSpeed;
    return info;
}

void BackgroundProperties(ShapeProperties& props) {
    props.Add(pid::kFillColor, 0x08000000);
    props.Add(pid::kFillBackColor, 0x08000005);
    props.Add(0x0193, 9150350);  // fillRectRight
    props.Add(0x0194, 6864350);  // fillRectBottom
    props.Add(pid::kFillBooleans, 0x00120012);
    props.Add(pid::kLineBooleans, 0x00080000);
    props.Add(0x0304, 9);  // black-and-white mode: white
    props.Add(pid::kShapeBooleans, 0x00010001);
}

long BuildPresentation(CDocument& document, Presentation& pres) {
    const CPageSetup& setup = document.m_pageSetup;
    // A PowerPoint 97 slide is at most 22 inches on a side: a larger page
    // is scaled down whole with its content, rather than cut off.
    pres.scale = slide_size::SlideScale(setup.m_width, setup.m_height, slide_size::kLargestBinary);
    pres.slideWidth = ToUnits(std::min(setup.m_width * pres.scale, slide_size::kLargestBinary));
    pres.slideHeight = ToUnits(std::min(setup.m_height * pres.scale, slide_size::kLargestBinary));
    const uint32_t options = document.m_filter.GetOptions();
    const bool textOnly = (options & kExtractOnlyText) != 0 && (options & kKeepShapes) == 0;
    const unsigned pages = document.m_pages.GetPageCount();
    uint32_t nextCluster = kFirstSlideShape;
    for (unsigned i = 0; i < pages; ++i) {
        CPage* page = document.m_pages.GetIndexPage(i);
        if (page == nullptr) continue;
        pres.slides.emplace_back();
        Slide& slide = pres.slides.back();
        slide.firstShape = nextCluster;
        slide.nextShape = nextCluster;
        Shape patriarch;
        patriarch.id = slide.nextShape++;
        patriarch.flags = sp::kGroup | sp::kPatriarch;
        slide.shapes.push_back(std::move(patriarch));
        afs_pci_float_rect margins{setup.m_topMargin, setup.m_leftMargin, setup.m_bottomMargin,
                                   setup.m_rightMargin};
        const slide_size::PagePlace place =
            slide_size::PlacePage(setup, pres.scale, static_cast<long>(i) + 1, &margins);
        SlideBuilder builder(document, pres, slide, place, margins, textOnly);
        // The page draws its drawings and pictures behind its text.
        const unsigned groups = page->m_graphics.groups.GetGroupCount();
        for (int pass = 0; pass < 2; ++pass) {
            for (unsigned g = 0; g < groups; ++g) {
                CGroup* group = page->m_graphics.groups.GetIndexGroup(g);
                if (group == nullptr || HoldsTextBox(*group) != (pass == 1)) continue;
                if (long err = builder.AddPicture(group->shapes); err != 0) return err;
            }
            if (pass == 0) {
                if (!textOnly)
                    if (long err = builder.AddTextPictures(*page); err != 0) return err;
                if (HasVisibleText(page->m_text))
                    if (long err = builder.AddPageText(page->m_text); err != 0) return err;
            }
        }
        if (page->m_transition != nullptr) {
            slide.transition = true;
            slide.showInfo = SlideShowInfo(page->m_transition->m_values);
        }
        Shape background;
        background.id = slide.nextShape++;
        background.flags = sp::kBackground | sp::kHaveSpt;
        background.type = spt::kRectangle;
        BackgroundProperties(background.properties);
        slide.shapes.push_back(std::move(background));
        nextCluster = slide.firstShape + kShapesPerDrawing * slide.Clusters();
    }
    return 0;
}

}  // namespace ppt
