// Slides from the document's pages: the drawings, pictures and text boxes
// of each page as slide shapes.
#include "PPTPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "compound/ShapeBuilder.h"
#include "mac/files.h"
#include "officemodel/CDocument.h"
#include "officemodel/CImages.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/SlideSize.h"
#include "officemodel/TextPictures.h"

namespace ppt {
namespace {

using compound::art::ShapeProperties;
namespace pid = compound::art::pid;

// Property keys of the picture-container shapes read here.
constexpr unsigned kPoints = 0x1001, kPen = 0x1002, kFill = 0x1003, kTransform = 0x1008, kTextBox = 0x1015,
                   kCommands = 0x1017, kPicture = 0x1018;
constexpr size_t kRotationOffset = 8;
constexpr size_t kTextBoxRecordSize = 128;
// Placement codes of a shape header that put it on the page itself, not
// within the margins.
constexpr int8_t kHorizontalOnPage = 4, kVerticalOnPage = 1;
constexpr uint32_t kEmuPerPoint = 12700;
// A text box whose height is under this many times its largest letters
// holds one line: it does not wrap, so that a reader whose fonts run wider
// than the source's keeps the line whole.
constexpr double kSecondLine = 1.8;
constexpr uint32_t kWrapNone = 2;

bool IsPicture(uint16_t kind) { return kind == shape_kind::kPicture || kind == shape_kind::kPicture2; }
bool IsTextBox(uint16_t kind) { return kind == shape_kind::kTextBox || kind == shape_kind::kTextBox2; }

uint32_t ColorOf(const afs_pci_rgb& c) {
    return static_cast<uint32_t>(c.red) | (static_cast<uint32_t>(c.green) << 8) |
           (static_cast<uint32_t>(c.blue) << 16);
}

template <class Record>
bool ReadRecord(const CShape& shape, unsigned key, Record* record) {
    *record = Record{};
    long length = 0;
    const char* data = shape.GetPropertyData(key, &length);
    if (data == nullptr || length <= 0) return false;
    std::memcpy(record, data, std::min(sizeof(Record), static_cast<size_t>(length)));
    return true;
}

int16_t ToUnits(double points) {
    return static_cast<int16_t>(std::clamp(std::lround(points * kUnitsPerPoint), -32767L, 32767L));
}

class SlideBuilder {
  public:
    SlideBuilder(CDocument& document, Presentation& presentation, Slide& slide)
        : doc_(document), pres_(presentation), slide_(slide) {}

    long AddShape(CShape& shape);
    long AddPageText(CText& text);

  private:
    Anchor AnchorOf(const CShape& shape) const;
    Anchor AnchorOf(double top, double left, double bottom, double right) const;
    Shape& NewShape(uint32_t flags, uint16_t type);
    void FillAndLine(const CShape& shape, ShapeProperties& props) const;
    bool AddPath(const CShape& shape, ShapeProperties& props) const;
    long AddPicture(CShape& shape);
    long AddPictureFile(const ImageFileInformation& file, int64_t fourCharCode, const Anchor& anchor,
                        Shape** added);

  public:
    long AddTextPictures(const CPage& page);

  private:
    long AddText(Shape& out, CText& text, const uint8_t* record, double heightPoints);

    CDocument& doc_;
    Presentation& pres_;
    Slide& slide_;
};

Shape& SlideBuilder::NewShape(uint32_t flags, uint16_t type) {
    slide_.shapes.emplace_back();
    Shape& s = slide_.shapes.back();
    s.id = slide_.nextShape++;
    s.flags = flags;
    s.type = type;
    ++slide_.counted;
    return s;
}

Anchor SlideBuilder::AnchorOf(double top, double left, double bottom, double right) const {
    const double k = pres_.scale;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return Anchor{ToUnits(top * k), ToUnits(left * k), ToUnits(bottom * k), ToUnits(right * k)};
}

Anchor SlideBuilder::AnchorOf(const CShape& shape) const {
    const CPageSetup& setup = doc_.m_pageSetup;
    const double dx = shape.header.horizontal == kHorizontalOnPage ? 0.0 : setup.m_leftMargin;
    const double dy = shape.header.vertical == kVerticalOnPage ? 0.0 : setup.m_topMargin;
    return AnchorOf(shape.header.Top() + dy, shape.header.Left() + dx, shape.header.Bottom() + dy,
                    shape.header.Right() + dx);
}

void SlideBuilder::FillAndLine(const CShape& shape, ShapeProperties& props) const {
    afs_pci_fill fill;
    if (ReadRecord(shape, kFill, &fill) && shape.header.no_fill == 0) {
        // A gradient shows as its first colour.
        props.Add(pid::kFillColor, ColorOf(fill.gradient == 0 ? fill.colour : fill.gradient_colour));
        props.Add(pid::kFillBooleans, 0x00100010);
    } else {
        props.Add(pid::kFillBooleans, 0x00100000);
    }
    afs_pci_pen pen;
    if (ReadRecord(shape, kPen, &pen)) {
        const double points = (pen.width >> 16) + (pen.width & 0xFFFF) / 100.0;
        props.Add(pid::kLineColor, ColorOf(pen.colour));
        props.Add(pid::kLineWidth,
                  static_cast<uint32_t>(std::clamp(points * pres_.scale * kEmuPerPoint, 0.0, 20116800.0)));
        props.Add(pid::kLineStyle, compound::art::GetLineStyle(pen.style));
        props.Add(pid::kLineDashing, compound::art::GetLineDashing(pen.style));
        props.Add(pid::kLineBooleans, 0x00080008);
    } else {
        props.Add(pid::kLineBooleans, 0x00080000);
    }
}

bool SlideBuilder::AddPath(const CShape& shape, ShapeProperties& props) const {
    const afs_pci_property_tag* commandTag = shape.GetTagByName(kCommands);
    long commandLength = 0, pointLength = 0;
    const char* commands = shape.GetPropertyData(kCommands, &commandLength);
    const char* points = shape.GetPropertyData(kPoints, &pointLength);
    if (commandTag == nullptr || commands == nullptr || points == nullptr) return false;
    const size_t codes = std::min<size_t>(commandTag->count, static_cast<size_t>(commandLength) / 2);
    const size_t n = static_cast<size_t>(pointLength) / (2 * sizeof(double));
    if (codes < 2 || n == 0) return false;
    std::vector<double> xy(2 * n);
    std::memcpy(xy.data(), points, xy.size() * sizeof(double));
    // The geometry is drawn in the shape's own box, scaled with the slide.
    for (double& v : xy) v *= pres_.scale;
    std::vector<uint16_t> code(codes);
    std::memcpy(code.data(), commands, codes * sizeof(uint16_t));
    const double top = shape.header.Top() * pres_.scale, left = shape.header.Left() * pres_.scale;
    const double width = std::fabs(shape.header.Right() - shape.header.Left()) * pres_.scale;
    const double height = std::fabs(shape.header.Bottom() - shape.header.Top()) * pres_.scale;
    props.Add(pid::kGeoRight, static_cast<uint32_t>(std::lround(width * 20)));
    props.Add(pid::kGeoBottom, static_cast<uint32_t>(std::lround(height * 20)));
    props.Add(pid::kShapePath, 4);
    props.AddComplex(pid::kVertices, compound::art::BuildpVertices(xy.data(), n, top, left, false));
    props.AddComplex(pid::kSegmentInfo, compound::art::BuildpSegmentInfo(code.data(), codes, false));
    return true;
}

long SlideBuilder::AddText(Shape& out, CText& text, const uint8_t* record, double heightPoints) {
    out.hasText = true;
    if (long err = BuildTextBody(doc_, text, pres_.scale, &out.text); err != 0) return err;
    uint8_t box[kTextBoxRecordSize] = {};
    if (record != nullptr) std::memcpy(box, record, sizeof box);
    // The page's own placing is kept: no line, no fill of the box's own.
    std::memset(box, 0xFF, 4);
    int orientation = 0;
    compound::art::SetTextboxProperties(box, out.properties, &orientation);
    uint16_t largest = 0;
    for (const CharRun& r : out.text.runs) largest = std::max(largest, r.size);
    if (out.text.paragraphs.size() == 1 && largest > 0 && heightPoints * pres_.scale < kSecondLine * largest)
        out.properties.Add(pid::kWrapText, kWrapNone);
    if (out.properties.Find(pid::kFillColor) == nullptr) out.properties.Add(pid::kFillBooleans, 0x00100000);
    out.properties.Add(pid::kLineBooleans, 0x00080000);
    return 0;
}

long SlideBuilder::AddPictureFile(const ImageFileInformation& file, int64_t fourCharCode, const Anchor& a,
                                  Shape** added) {
    *added = nullptr;
    FSRef source{};
    std::memcpy(&source, file.m_fileRef, sizeof source);
    char path[4096] = {};
    if (FSRefMakePath(&source, reinterpret_cast<UInt8*>(path), sizeof path) != noErr) return 0;
    const std::string name(path);
    if (std::find(pres_.pictureFiles.begin(), pres_.pictureFiles.end(), name) == pres_.pictureFiles.end())
        pres_.pictureFiles.push_back(name);
    uint32_t pib = pres_.pictures.Find(name);
    if (pib != 0) {
        pres_.pictures.AddReference(pib);
    } else {
        const uint8_t type =
            compound::art::GetBlipType(static_cast<uint32_t>(fourCharCode & 0xFFFFFFFF), true);
        if (type == 0) return 0;  // a kind the format cannot hold
        std::ifstream in(name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        if (bytes.empty()) return 0;
        const int32_t w = std::max(1, (a.right - a.left) / kUnitsPerPoint);
        const int32_t h = std::max(1, (a.bottom - a.top) / kUnitsPerPoint);
        if (long err = pres_.pictures.Add(bytes.data(), bytes.size(), type, w, h, 1, &pib); err != 0)
            return err;
        if (pib == 0) return 0;
        pres_.pictures.Remember(name, pib);
    }
    Shape& out = NewShape(sp::kHaveAnchor | sp::kHaveSpt, spt::kPictureFrame);
    out.anchor = a;
    compound::art::SetImageProperties(out.properties, pib);
    out.properties.Add(pid::kFillBooleans, 0x00100000);
    out.properties.Add(pid::kLineBooleans, 0x00080000);
    *added = &out;
    return 0;
}

long SlideBuilder::AddTextPictures(const CPage& page) {
    const CPageSetup& s = doc_.m_pageSetup;
    for (const TextPicturePlace& place : PlaceTextPictures(page, s.m_topMargin, s.m_leftMargin)) {
        Shape* added = nullptr;
        if (long err = AddPictureFile(place.image->m_info, place.image->m_imageType,
                                      AnchorOf(place.top, place.left, place.bottom, place.right), &added);
            err != 0)
            return err;
    }
    return 0;
}

long SlideBuilder::AddPicture(CShape& shape) {
    long length = 0;
    char* slot = shape.GetPropertyData(kPicture, &length);
    char** record = nullptr;
    if (slot != nullptr && length >= static_cast<long>(sizeof record))
        std::memcpy(&record, slot, sizeof record);
    if (record == nullptr ||
        shape.wrapper.GetHandleSize(record) < static_cast<long>(sizeof(ImageFileInformation)))
        return 0;  // nothing to show
    ImageFileInformation file{};
    std::memcpy(&file, *record, sizeof file);
    shape.wrapper.DisposeHandle(&record);
    std::memset(slot, 0, sizeof record);
    Shape* out = nullptr;
    if (long err = AddPictureFile(file, shape.header.subtype, AnchorOf(shape), &out);
        err != 0 || out == nullptr)
        return err;
    long rotationLength = 0;
    const char* rotation = shape.GetPropertyData(kTransform, &rotationLength);
    if (rotation == nullptr || rotationLength < static_cast<long>(kRotationOffset + sizeof(int16_t)))
        return 0;
    int16_t degrees = 0;
    std::memcpy(&degrees, rotation + kRotationOffset, sizeof degrees);
    const int turn = ((degrees % 360) + 360) % 360;
    if (turn == 0) return 0;
    out->properties.Add(pid::kRotation, static_cast<uint32_t>(turn) << 16);
    // A shape turned by about a quarter keeps its anchor turned with it:
    // width and height swap about the centre.
    if ((turn >= 45 && turn < 135) || (turn >= 225 && turn < 315)) {
        const Anchor a = out->anchor;
        const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
        const int hw = (a.bottom - a.top) / 2, hh = (a.right - a.left) / 2;
        out->anchor = Anchor{static_cast<int16_t>(cy - hh), static_cast<int16_t>(cx - hw),
                             static_cast<int16_t>(cy + hh), static_cast<int16_t>(cx + hw)};
    }
    return 0;
}

long SlideBuilder::AddShape(CShape& shape) {
    const uint16_t kind = shape.GetKind();
    if (IsPicture(kind)) return AddPicture(shape);
    if (IsTextBox(kind)) {
        CText text;
        text.InitializeText(shape.wrapper);
        const bool owned = shape.TakeTextBoxText(&text);
        long length = 0;
        const char* record = shape.GetPropertyData(kTextBox, &length);
        uint8_t box[kTextBoxRecordSize] = {};
        if (record != nullptr)
            std::memcpy(box, record, std::min<size_t>(sizeof box, static_cast<size_t>(length)));
        Shape& out = NewShape(sp::kHaveAnchor | sp::kHaveSpt, spt::kTextBox);
        out.anchor = AnchorOf(shape);
        long err = AddText(out, text, box, std::fabs(shape.header.Bottom() - shape.header.Top()));
        long disposed = owned ? text.DisposeText() : 0;
        return err != 0 ? err : disposed;
    }
    uint16_t type = compound::art::GetShapeType(kind);
    ShapeProperties props;
    if (kind == shape_kind::kFreeForm || type == 0) {
        if (!AddPath(shape, props)) return 0;  // a kind this writer cannot draw
        type = spt::kNotPrimitive;
    }
    uint32_t flags = sp::kHaveAnchor | sp::kHaveSpt;
    if (kind == shape_kind::kLine) {
        compound::art::SetLineProperties(props, shape.header.subtype);
        if (shape.header.kind_parameter == 1) flags |= sp::kFlipV;
    }
    FillAndLine(shape, props);
    if (kind == shape_kind::kLine) props.Add(pid::kFillBooleans, 0x00100000);
    Shape& out = NewShape(flags, type);
    out.anchor = AnchorOf(shape);
    out.properties = std::move(props);
    return 0;
}

// The page's running text (a page that was not read as placed blocks) as
// one text box within the margins.
long SlideBuilder::AddPageText(CText& text) {
    const CPageSetup& s = doc_.m_pageSetup;
    Shape& out = NewShape(sp::kHaveAnchor | sp::kHaveSpt, spt::kTextBox);
    out.anchor =
        AnchorOf(s.m_topMargin, s.m_leftMargin, s.m_height - s.m_bottomMargin, s.m_width - s.m_rightMargin);
    return AddText(out, text, nullptr, 0);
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
    pres.scale = slide_size::SlideScale(setup.m_width, setup.m_height);
    pres.slideWidth = ToUnits(std::min(setup.m_width * pres.scale, slide_size::kLargest));
    pres.slideHeight = ToUnits(std::min(setup.m_height * pres.scale, slide_size::kLargest));
    const unsigned pages = document.m_pages.GetPageCount();
    for (unsigned i = 0; i < pages; ++i) {
        CPage* page = document.m_pages.GetIndexPage(i);
        if (page == nullptr) continue;
        pres.slides.emplace_back();
        Slide& slide = pres.slides.back();
        slide.nextShape =
            kFirstSlideShape + kShapesPerDrawing * static_cast<uint32_t>(pres.slides.size() - 1);
        Shape patriarch;
        patriarch.id = slide.nextShape++;
        patriarch.flags = sp::kGroup | sp::kPatriarch;
        slide.shapes.push_back(std::move(patriarch));
        SlideBuilder builder(document, pres, slide);
        // The page draws its drawings and pictures behind its text.
        const unsigned groups = page->m_graphics.groups.GetGroupCount();
        for (int pass = 0; pass < 2; ++pass) {
            for (unsigned g = 0; g < groups; ++g) {
                CGroup* group = page->m_graphics.groups.GetIndexGroup(g);
                if (group == nullptr || HoldsTextBox(*group) != (pass == 1)) continue;
                const unsigned count = group->shapes.GetShapeCount();
                for (unsigned k = 0; k < count; ++k) {
                    CShape* shape = group->shapes.GetIndexShape(k);
                    if (shape == nullptr || shape->IsGroup()) continue;
                    // The picture's frame rectangle is no drawing of the page.
                    if (k == 1 && shape->GetKind() == shape_kind::kRectangle &&
                        group->shapes.GetIndexShape(0)->IsGroup())
                        continue;
                    if (slide.nextShape + 1 >= kFirstSlideShape + kShapesPerDrawing * pres.slides.size())
                        break;
                    if (long err = builder.AddShape(*shape); err != 0) return err;
                }
            }
            if (pass == 0) {
                if (long err = builder.AddTextPictures(*page); err != 0) return err;
                if (HasVisibleText(page->m_text))
                    if (long err = builder.AddPageText(page->m_text); err != 0) return err;
            }
        }
        Shape background;
        background.id = slide.nextShape++;
        background.flags = sp::kBackground | sp::kHaveSpt;
        background.type = spt::kRectangle;
        BackgroundProperties(background.properties);
        slide.shapes.push_back(std::move(background));
    }
    return 0;
}

}  // namespace ppt
