// Shapes and groups: the walk of a page's graphics, non-visual properties,
// transformations, shape properties and text bodies.
#include "pptx/PPTGraphics.h"

#include <cmath>
#include <cstring>

#include "PPTMarkup.h"
#include "officemodel/CShape.h"
#include "ooxml/DrawingShapes.h"
#include "pptx/PPTText.h"

namespace {
// Placement codes of a shape header that put it on the page itself, not
// within the margins.
constexpr int8_t kHorizontalOnPage = 4;
// The two axes use different codes for the same meaning, so a code can't be tested without knowing
// which header field it came from.
constexpr int8_t kVerticalOnPage = 1;

// Pictures and text boxes each come under two kind codes. Test them through these helpers, because
// a comparison with one code alone would send the other down the path for drawn shapes.
bool IsPicture(uint16_t kind) { return kind == shape_kind::kPicture || kind == shape_kind::kPicture2; }
bool IsTextBox(uint16_t kind) { return kind == shape_kind::kTextBox || kind == shape_kind::kTextBox2; }
using drawing_shapes::HasPath;
}  // namespace

// Call this before any write: it sets up the shape writer and restarts the ids at 2. The scale,
// slide number and origin are left alone, so their setters may run before or after it. The
// relations remembered in m_slideUses and m_links aren't cleared either, so one object serves one
// slide.
void CPPTGraphics::InitializeGraphics(CWrapper wrapper, CFileWriter files, int slideFile, int relsFile,
                                      afs_pci_float_rect margins, long* relationshipCounter, PPTMedia media,
                                      CFontList fonts, CTextConversions conversions) {
    m_wrapper = wrapper;
    m_files = files;
    m_slideFile = slideFile;
    m_relsFile = relsFile;
    m_margins = margins;
    // The counter belongs to the caller and is reached through the pointer, so it must outlive
    // this object's writes.
    m_relationshipCounter = relationshipCounter;
    m_media = media;
    m_fonts = fonts;
    m_conversions = conversions;
    m_shapeWriter.Initialize(wrapper);
    nextShapeId = 2;
}

// Releases the shape writer alone; the slide and relationship forks stay open for their owner.
long CPPTGraphics::DisposeGraphics() { return m_shapeWriter.Dispose(); }

const char* CPPTGraphics::NameWord(uint16_t kind) { return drawing_shapes::NameWord(kind); }

const char* CPPTGraphics::PresetGeometry(uint16_t kind) { return drawing_shapes::PresetGeometry(kind); }

// The two axes are decided separately: a shape can be placed on the page horizontally and still be
// shifted by the top margin vertically. A null shape counts as standing within the margins.
double CPPTGraphics::ShiftX(const CShape* shape) const {
    return shape != nullptr && shape->header.horizontal == kHorizontalOnPage ? 0.0 : m_margins.left;
}

double CPPTGraphics::ShiftY(const CShape* shape) const {
    return shape != nullptr && shape->header.vertical == kVerticalOnPage ? 0.0 : m_margins.top;
}

namespace {
// One text box is enough to make the whole group count as text, since ProcessGraphics assigns
// layers by group and never splits one.
bool HoldsTextBox(const CGroup* group) {
    const unsigned n = group->shapes.GetShapeCount();
    for (unsigned i = 0; i < n; ++i) {
        const CShape* shape = group->shapes.GetIndexShape(i);
        if (shape != nullptr && IsTextBox(shape->GetKind())) return true;
    }
    return false;
}

// The text box's wrap code for a box behind the text and the pictures.
constexpr int16_t kWrapBehindText = 3;

// A text box the page's pictures hide (a scan's words) goes behind them.
bool HoldsTextBehind(const CGroup* group) {
    const unsigned n = group->shapes.GetShapeCount();
    for (unsigned i = 0; i < n; ++i) {
        const CShape* shape = group->shapes.GetIndexShape(i);
        if (shape == nullptr || !IsTextBox(shape->GetKind())) continue;
        long length = 0;
        const char* box = shape->GetPropertyData(pptx_prop::kTextBox, &length);
        PPTTextBoxRecord record{};
        // The wrap code is an int16 at offset 96, so a record must have at least 96 + 2 = 98 bytes
        // before it can be read. A shorter one is passed over and the search goes on.
        if (box == nullptr || length < 98) continue;
        // The copy stops at the 128 bytes of the record; a shorter source leaves the zeros set
        // above in the rest.
        std::memcpy(record.bytes, box, std::min<size_t>(sizeof record.bytes, size_t(length)));
        if (record.Wrap() == kWrapBehindText) return true;
    }
    return false;
}
}  // namespace

// Walks the groups in list order and stops at the first error. WriteGroup moves the index past all
// it consumed, while single shapes move it by one here, which is why the inner loop has no step of
// its own.
long CPPTGraphics::ProcessGraphics(CGraphics graphics, Layer layer) {
    long err = 0;
    const unsigned groups = graphics.groups.GetGroupCount();
    for (unsigned g = 0; g < groups && err == 0; ++g) {
        CGroup* group = graphics.groups.GetIndexGroup(g);
        if (group == nullptr) continue;
        if (layer != Layer::All) {
            const bool text = HoldsTextBox(group);
            const bool behind = text && HoldsTextBehind(group);
            // Each group falls into exactly one of three layers, so one pass for each of
            // TextBehind, Drawings and TextBoxes writes every group once. Adding a pass with All
            // would write them again.
            const Layer own = behind ? Layer::TextBehind : text ? Layer::TextBoxes : Layer::Drawings;
            if (own != layer) continue;
        }
        CShapeList list = group->shapes;
        const long count = static_cast<long>(list.GetShapeCount());
        for (long index = 0; index < count && err == 0;) {
            CShape* shape = list.GetIndexShape(static_cast<unsigned>(index));
            if (shape == nullptr) {
                ++index;
                continue;
            }
            const uint16_t kind = shape->GetKind();
            // The picture's own group header and its frame rectangle are
            // no drawing of the page.
            if ((index == 0 && kind == shape_kind::kGroup) ||
                (index == 1 && kind == shape_kind::kRectangle)) {
                // Only the header is skipped, not its members: the walk goes on with them as
                // shapes standing directly in the slide's tree, without a p:grpSp around them.
                ++index;
                continue;
            }
            if (kind == shape_kind::kGroup) {
                err = WriteGroup(list, index);
            } else {
                err = WriteShape(shape);
                ++index;
            }
        }
    }
    // WriteShape flushes only when the writer is full, so the last shapes reach the slide here.
    // After an error nothing more is flushed.
    if (err == 0) err = pptx::Flush(m_shapeWriter, m_slideFile);
    return err;
}

// Takes the next id and uses it in the name too, so the first shape has id 2 and a name ending in
// 2. A group takes its id before its members do.
long CPPTGraphics::WriteNonVisual(const CShape* shape, std::string& xml) {
    const uint16_t kind = shape->GetKind();
    const std::string id = std::to_string(nextShapeId);
    const std::string cNvPr = "<p:cNvPr id=\"" + id + "\" name=\"" + NameWord(kind) + " " + id + "\"/>";
    if (kind == shape_kind::kGroup) {
        xml += "<p:nvGrpSpPr>" + cNvPr + "<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>";
    } else if (IsPicture(kind)) {
        xml += "<p:nvPicPr>" + cNvPr +
               "<p:cNvPicPr><a:picLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></p:cNvPicPr>"
               "<p:nvPr/></p:nvPicPr>";
    } else {
        xml += "<p:nvSpPr>" + cNvPr +
               (kind == shape_kind::kTextBox2 ? "<p:cNvSpPr txBox=\"1\"/>" : "<p:cNvSpPr/>") +
               "<p:nvPr/></p:nvSpPr>";
    }
    // Ids must differ within a slide, so the counter moves once for every element written,
    // whatever its kind.
    ++nextShapeId;
    return 0;
}

// Turns the header's rectangle into a:xfrm. The margin shift is added before scaling and the
// origin after it: left 10, margin 36, scale 2 and origin 5 give (10 + 36) * 2 + 5 = 97 points, or
// 1231900 EMU at 12700 to the point.
std::string CPPTGraphics::Transformation(const CShape* shape) {
    if (shape == nullptr)
        return "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
               "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm>";
    const uint16_t kind = shape->GetKind();
    std::string xml = "<a:xfrm";
    // A line that runs the other way is expressed as a vertical flip of its box, because the edges
    // are put in order below and lose the direction. Such a line gets no rotation.
    if (kind == shape_kind::kLine && shape->header.kind_parameter == 1) {
        xml += pptx::Attr("flipV", "1");
    } else {
        const int64_t angle = drawing_shapes::Turn(shape);
        if (angle != 0) xml += pptx::Attr("rot", angle);
    }
    const double dx = ShiftX(shape), dy = ShiftY(shape);
    int64_t x1 = pptx::Emu((shape->header.Left() + dx) * m_scale + m_originX),
            x2 = pptx::Emu((shape->header.Right() + dx) * m_scale + m_originX);
    int64_t y1 = pptx::Emu((shape->header.Top() + dy) * m_scale + m_originY),
            y2 = pptx::Emu((shape->header.Bottom() + dy) * m_scale + m_originY);
    // DrawingML extents can't be negative, so edges given in reverse are swapped before the width
    // and height are taken.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const std::string off = pptx::Attr("x", x1) + pptx::Attr("y", y1);
    // The size is the difference of the converted edges, not a converted length, so offset plus
    // extent lands exactly on the converted right and bottom edges.
    const std::string ext = pptx::Attr("cx", x2 - x1) + pptx::Attr("cy", y2 - y1);
    xml += "><a:off" + off + "/><a:ext" + ext + "/>";
    // The child space equals the group's own box, so the mapping is the identity and members can
    // be written in slide coordinates like any other shape.
    if (kind == shape_kind::kGroup) xml += "<a:chOff" + off + "/><a:chExt" + ext + "/>";
    xml += "</a:xfrm>";
    return xml;
}

// The schema fixes the order: transformation, geometry, fill, line. A free form uses its own path,
// other kinds prefer a preset, and a path serves a kind that has no preset.
std::string CPPTGraphics::ShapeProperties(const CShape* shape) {
    const uint16_t kind = shape->GetKind();
    std::string xml = "<p:spPr>" + Transformation(shape);
    if (kind == shape_kind::kFreeForm || (PresetGeometry(kind) == nullptr && HasPath(shape))) {
        xml += CustomGeometry(shape);
    } else if (const char* preset = PresetGeometry(kind)) {
        xml += std::string("<a:prstGeom prst=\"") + preset + "\"><a:avLst/></a:prstGeom>";
    }
    long length = 0;
    const bool filled = shape->GetPropertyData(pptx_prop::kFill, &length) != nullptr &&
                        shape->header.no_fill == 0 && !IsPicture(kind);
    // The explicit a:noFill keeps a shape without a fill from taking one from elsewhere. Pictures
    // come here too, as their image stands in the blip fill outside p:spPr.
    xml += filled ? ShapeFill(shape) : "<a:noFill/>";
    xml += LineProperties(shape);
    xml += "</p:spPr>";
    return xml;
}

long CPPTGraphics::WriteShapeTextBody(CShape* shape, std::string& xml) {
    const uint16_t kind = shape->GetKind();
    if (IsPicture(kind)) return 0;
    if (!IsTextBox(kind)) {
        // A drawn shape's text body holds no text; it does not grow the
        // shape, so thin rules stay thin.
        xml +=
            "<p:txBody><a:bodyPr anchor=\"ctr\"/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/>"
            "<a:endParaRPr lang=\"en-US\"/></a:p></p:txBody>";
        return 0;
    }
    PPTTextBoxRecord record{};
    long length = 0;
    const char* box = shape->GetPropertyData(pptx_prop::kTextBox, &length);
    if (box != nullptr) std::memcpy(record.bytes, box, std::min<size_t>(sizeof record.bytes, size_t(length)));
    CText text;
    text.InitializeText(m_wrapper);
    const bool owned = shape->TakeTextBoxText(&text);
    // CPPTText writes straight into m_shapeWriter, so the markup collected so far must go in
    // first. Clearing the string keeps the caller, which appends the closing tag and puts it
    // again, from writing the opening twice.
    long err = pptx::Put(m_shapeWriter, xml);
    xml.clear();
    if (err == 0) {
        CPPTText writer;
        writer.InitializeText(m_wrapper, text, &m_shapeWriter, m_fonts, m_conversions);
        writer.SetScale(m_scale);
        writer.SetSlideNumber(m_slideNumber);
        writer.SetBoxHeight(std::fabs(shape->header.Bottom() - shape->header.Top()));
        writer.SetBoxWidth(std::fabs(shape->header.Right() - shape->header.Left()));
        // The box's links, borrowed from the shape that owns them.
        CAnnotationList links;
        long linksLength = 0;
        const char* linkData = shape->GetPropertyData(shape_prop::kAnnotations, &linksLength);
        // The property is taken as links only when its size is exactly that of the list object,
        // since its bytes are copied over one. The writer keeps a pointer to this local, which
        // must last until ProcessText returns.
        if (linkData != nullptr && linksLength == static_cast<long>(sizeof links)) {
            std::memcpy(static_cast<void*>(&links), linkData, sizeof links);
            writer.SetLinks(&links, [this](const std::string& target, long* number) {
                return RelateLink(target, number);
            });
        }
        err = writer.ProcessText(record);
    }
    if (owned) {
        long disposed = text.DisposeText();
        // The text is disposed of even after a failed write, but the earlier error is the one
        // answered.
        if (err == 0) err = disposed;
    }
    return err;
}

// A shape that can't be shown is left before WriteNonVisual, so it uses up no id and leaves no
// half-open element. Writing a picture consumes its file record, so a second call for the same
// shape writes nothing.
long CPPTGraphics::WriteShape(CShape* shape) {
    if (shape == nullptr) return 0;
    const uint16_t kind = shape->GetKind();
    const bool picture = IsPicture(kind);
    ImageFileInformation file{};
    if (picture) {
        // The picture's file record: read once, then released.
        long length = 0;
        char* slot = shape->GetPropertyData(pptx_prop::kPicture, &length);
        char** record = nullptr;
        if (slot != nullptr && length >= static_cast<long>(sizeof record))
            std::memcpy(&record, slot, sizeof record);
        if (record == nullptr || m_wrapper.GetHandleSize(record) < static_cast<long>(sizeof file))
            return 0;  // nothing to show
        // The record must be copied out before its handle is released on the next line.
        std::memcpy(&file, *record, sizeof file);
        m_wrapper.DisposeHandle(&record);
        // Clearing the slot leaves no stale handle in the shape's property; a later read finds
        // null.
        std::memset(slot, 0, sizeof record);
    } else if (PresetGeometry(kind) == nullptr && !IsTextBox(kind) && kind != shape_kind::kFreeForm &&
               !HasPath(shape)) {
        return 0;  // a kind this writer cannot draw
    }
    std::string xml = picture ? "<p:pic>" : "<p:sp>";
    if (long err = WriteNonVisual(shape, xml); err != 0) return err;
    if (picture) {
        // In p:pic the blip fill must stand between the non-visual properties and p:spPr.
        if (long err = WriteBlipFill(file, static_cast<long>(shape->header.subtype), xml); err != 0)
            return err;
    }
    xml += ShapeProperties(shape);
    if (long err = WriteShapeTextBody(shape, xml); err != 0) return err;
    xml += picture ? "</p:pic>" : "</p:sp>";
    if (long err = pptx::Put(m_shapeWriter, xml); err != 0) return err;
    // The walk's end flushes the rest.
    return pptx::FlushWhenFull(m_shapeWriter, m_slideFile);
}

// Writes the header, then as many members as it counts, where a nested group is one member. With a
// header at 3 whose two members are a group of two shapes and a single shape, the recursion takes
// 4 to 6, the shape is 7, and index ends at 8.
long CPPTGraphics::WriteGroup(CShapeList list, long& index) {
    CShape* header = list.GetIndexShape(static_cast<unsigned>(index));
    if (header == nullptr) {
        ++index;
        return 0;
    }
    const int64_t members = header->header.MemberCount();
    std::string xml = "<p:grpSp>";
    if (long err = WriteNonVisual(header, xml); err != 0) return err;
    long length = 0;
    const bool filled =
        header->GetPropertyData(pptx_prop::kFill, &length) != nullptr && header->header.no_fill == 0;
    xml += "<p:grpSpPr>" + Transformation(header) + (filled ? ShapeFill(header) : "<a:noFill/>") +
           "</p:grpSpPr>";
    if (long err = pptx::Put(m_shapeWriter, xml); err != 0) return err;
    ++index;
    // The header's count is only a claim, so the list's own size bounds the walk. The group is
    // still closed when the list ends early, which keeps the XML well formed.
    const long count = static_cast<long>(list.GetShapeCount());
    for (int64_t m = 0; m < members; ++m) {
        if (index >= count) continue;  // a member the list lacks
        CShape* shape = list.GetIndexShape(static_cast<unsigned>(index));
        if (shape == nullptr) continue;
        if (shape->GetKind() == shape_kind::kGroup) {
            if (long err = WriteGroup(list, index); err != 0) return err;
        } else {
            const long err = WriteShape(shape);
            // The index moves before the error is looked at, so the shape counts as consumed even
            // when writing it failed.
            ++index;
            if (err != 0) return err;
        }
    }
    return pptx::Put(m_shapeWriter, "</p:grpSp>");
}
