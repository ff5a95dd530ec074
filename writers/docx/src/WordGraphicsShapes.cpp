// One shape of a graphics object as a VML element: identification,
// placement style, geometry, stroke, fill, gradient, shadow, wrapping and
// the text of a text box.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "docx/WordGraphics.h"
#include "docx/WordTable.h"
#include "docx/WordText.h"
#include "officemodel/CCell.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "officemodel/CText.h"

namespace {
// Copies the bytes out, because a field in a property record need not be aligned for its type.
// There is no bounds check: the caller must first have made sure of the length, as Record does.
template <class T>
T Read(const char* data, size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// The record of a property when it holds at least `need` bytes, else null.
const char* Record(CShape* shape, uint32_t id, long need) {
    long length = 0;
    const char* data = shape->GetPropertyData(id, &length);
    return data != nullptr && length >= need ? data : nullptr;
}

// A width word: whole points in the high half, hundredths in the low half
// (the division done in single precision).
double PenWidth(uint32_t width) {
    // For example, 0x00010032 has 1 in the high half and 50 in the low half, which gives 1 + 0.5 =
    // 1.5 points.
    return static_cast<double>(width >> 16) +
           static_cast<double>(static_cast<float>(width & 0xFFFF) / 100.0f);
}

// Record treats a record shorter than its minimum as absent, so a new read further into a record
// needs a larger minimum here.
constexpr long kPenNeed = 10;   // width, colour, line style
constexpr long kFillNeed = 32;  // colours, gradient kind and colours
// The angle, two bytes at offset 8, is the last field read.
constexpr long kTransformNeed = 10;
constexpr long kBoxNeed = static_cast<long>(word_shape::kBoxSize) - 8;  // up to the next link number
// Bytes a drawing's text gathers before it goes to the part.
constexpr int64_t kFlushLength = 64 * 1024;
}  // namespace

// Red 255, green 128 and blue 0 give 0x80FF8000. The top bit is not part of the colour and
// BuildColor masks it off. WriteShapeFill takes a negative long as "no colour", so these values
// need a long wider than 32 bits to stay positive.
uint32_t CWordGraphics::GetColor(afs_pci_rgb colour) {
    return 0x80000000u + colour.red * 65536u + colour.green * 256u + colour.blue;
}

// Always six digits: the colour's red, green and blue.
long CWordGraphics::BuildColor(char** text, long colour) {
    char digits[8];
    // Without the mask, the top bit set by GetColor would give eight digits and overrun the
    // buffer's limit; with it, 0x80FF8000 becomes #FF8000. The seven characters are copied without
    // the closing zero.
    std::snprintf(digits, sizeof digits, "#%06lX", static_cast<unsigned long>(colour) & 0xFFFFFFUL);
    long size = 7;
    long err = wrapper.SetHandleSize(text, &size);
    if (err == 0) std::memcpy(*text, digits, 7);
    return err;
}

// Null means that the code is not a compound line. WriteLineStyle relies on this to write a dash
// style instead, so a new compound code must be added here and not among the dashes.
const char* CWordGraphics::GetCompoundLineStyle(int16_t code) {
    switch (code) {
        case 0:
            return "single";
        case 3:
            return "double";
        case 4:
        case 16:
        case 22:
            return "thickThin";
        case 5:
        case 15:
        case 21:
            return "thinThick";
        case 17:
        case 23:
            return "thickBetweenThin";
        default:
            return nullptr;
    }
}

// Unlike GetCompoundLineStyle this does not return null: an unknown code falls back to a solid
// line, so the caller can append the result unchecked.
const char* CWordGraphics::GetLineDashingStyle(int16_t code) {
    switch (code) {
        case 2:
            return "dot";
        // Dashes shorter than six line widths, as the reader names them:
        // a long dash would stroke a fine dashed rule in a few long lines.
        case 26:
            return "dash";
        case 11:
            return "longdash";
        case 12:
            return "largerdashdot";
        case 13:
            return "longdashdotdot";
        default:
            return "solid";
    }
}

// The steps follow the syntax of the element. Up to the ">" each step adds attributes to the open
// tag, and after it each adds child elements, so a step cannot be moved across that point. Form
// controls leave at once and get no template or identification here.
long CWordGraphics::WriteShape(CShape* shape) {
    const uint16_t kind = shape->GetKind();
    if (pci_is_form_kind(kind)) return WriteFormControl(shape);
    // The text-box and picture templates, once per document.
    auto writeTemplates = [&]() -> long {
        if (kind == shape_kind::kTextBox2 && commonData->textboxTemplateWritten == 0) {
            if (long e = WriteTemplate(); e != 0) return e;
            commonData->textboxTemplateWritten = 1;
        }
        if (kind == shape_kind::kPicture2 && commonData->imageTemplateWritten == 0) {
            if (long e = WriteImageTemplate(); e != 0) return e;
            commonData->imageTemplateWritten = 1;
        }
        return 0;
    };
    // Kept in a variable because the closing tag must repeat the same name. Free forms, text boxes
    // and pictures share v:shape and differ in the attributes and children written later.
    const char* element = kind == shape_kind::kLine        ? "v:line"
                          : kind == shape_kind::kRectangle ? "v:rect"
                          : kind == shape_kind::kEllipse   ? "v:oval"
                                                           : "v:shape";
    long err = writeTemplates();
    if (err == 0) err = Append("<");
    if (err == 0) err = Append(element);
    if (err == 0) err = WriteShapeIdentification(shape);
    if (err == 0 && kind == shape_kind::kLine) err = WriteLine(shape);
    if (err == 0) err = Write2DTransformation(shape);
    if (err == 0) err = WriteShapeProperties(shape);
    if (err == 0) err = Append(">");
    if (err == 0) err = WriteLineStyle(shape);
    if (err == 0) err = WriteLockProperties();
    if (err == 0 && kind == shape_kind::kTextBox2) err = WriteShapeTextBody(shape);
    if (err == 0 && (kind == shape_kind::kPicture || kind == shape_kind::kPicture2))
        err = WriteImageProperties(shape, nullptr, 0);
    if (err == 0) err = WriteFillElement(shape);
    if (err == 0) err = WriteShadow(shape);
    // A member of a group gets no wrapping of its own.
    if (err == 0 && groupMode == 0) err = WriteWrapStyle(shape);
    if (err == 0) err = Append("</");
    if (err == 0) err = Append(element);
    if (err == 0) err = Append(">");
    // The drawing's shapes go out together (whoever writes to the part
    // directly flushes first); a write per shape cost a system call each
    // on drawings of thousands of shapes.
    if (err == 0 && cssWriter.writer.Length() >= kFlushLength) err = Flush();
    return err;
}

// Ids follow the document order, a group before its members, so that no
// two shapes of the document share one. A linked text box is named by its
// chain instead.
long CWordGraphics::WriteShapeIdentification(CShape* shape) {
    // With the counter at 1030 an ordinary shape becomes _x0000_s1030 and the counter moves to
    // 1031. A text box with link number 3 becomes _x0000_tx3 and leaves the counter alone. A text
    // box whose record is too short counts as unlinked.
    bool link = false;
    long number = commonData->shapeCounter;
    const char* box = shape != nullptr && shape->GetKind() == shape_kind::kTextBox2
                          ? Record(shape, word_shape::kTextBoxData, kBoxNeed)
                          : nullptr;
    const int64_t linkNumber = box != nullptr ? Read<int64_t>(box, word_shape::kBoxLinkOff) : 0;
    if (linkNumber != 0) {
        link = true;
        number = static_cast<long>(linkNumber);
    } else {
        ++commonData->shapeCounter;
    }
    long err = Append(link ? " id=\"_x0000_tx" : " id=\"_x0000_s");
    if (err == 0) err = AppendInteger(number);
    if (err == 0) err = Append("\"");
    return err;
}

// Outside a group the ends are written in points with their unit, as in from="10pt,20pt". Inside a
// group they are bare numbers from AppendTwips, in the group's coordinates. The corners are used
// as stored, without the sorting done in Write2DTransformation.
long CWordGraphics::WriteLine(CShape* shape) {
    const afs_pci_shape_header& h = shape->header;
    auto pair = [&](double x, double y) {
        long err = groupMode ? AppendTwips(x) : AppendPoints(x);
        if (err == 0 && !groupMode) err = Append("pt");
        if (err == 0) err = Append(",");
        if (err == 0) err = groupMode ? AppendTwips(y) : AppendPoints(y);
        if (err == 0 && !groupMode) err = Append("pt");
        return err;
    };
    long err = Append(" from=\"");
    if (err == 0) err = pair(h.Left(), h.Top());
    if (err == 0) err = Append("\" to=\"");
    if (err == 0) err = pair(h.Right(), h.Bottom());
    if (err == 0) err = Append("\"");
    return err;
}

long CWordGraphics::Write2DTransformation(CShape* shape) {
    const afs_pci_shape_header& h = shape->header;
    double top = h.Top(), left = h.Left(), bottom = h.Bottom(), right = h.Right();
    // A frame may be stored with its edges reversed, and the size must not come out negative: left
    // 200 and right 50 become left 50 and width 150.
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    const uint16_t kind = shape->GetKind();

    long err = Append(" style=\"position:absolute;");
    // A line has its place already from the from and to attributes of WriteLine, so it gets no
    // frame here.
    if (err == 0 && kind != shape_kind::kLine) {
        if (groupMode) {
            err = StyleItemTwips("left", left);
            if (err == 0) err = StyleItemTwips("top", top);
            if (err == 0) err = StyleItemTwips("width", right, left);
            if (err == 0) err = StyleItemTwips("height", bottom, top);
        } else {
            err = StyleItemPoints("margin-left", left);
            if (err == 0) err = StyleItemPoints("margin-top", top);
            if (err == 0) err = StyleItemPoints("width", right - left);
            if (err == 0) err = StyleItemPoints("height", bottom - top);
        }
    }
    // Alignment and anchors relate a shape to the page or text, which has no meaning for a member
    // placed in its group's coordinates.
    if (err == 0 && !groupMode) {
        const int16_t horizontal = h.horizontal;
        const int16_t vertical = h.vertical;
        // Null means that no alignment is asked for. The item is then left out and the margin
        // written above sets the place, while the anchors below are written in either case.
        if (const char* position = GetHorizontalPosition(horizontal))
            err = StyleItem("mso-position-horizontal", position);
        if (err == 0) {
            if (const char* position = GetVerticalPosition(vertical))
                err = StyleItem("mso-position-vertical", position);
        }
        if (err == 0) err = StyleItem("mso-position-horizontal-relative", GetHorizontalAnchor(horizontal));
        if (err == 0) err = StyleItem("mso-position-vertical-relative", GetVerticalAnchor(vertical));
    }
    // The from and to ends describe the frame's top-left to bottom-right diagonal, so the other
    // diagonal is made by mirroring. WriteLineStyle swaps the arrowheads on the same header value,
    // and the two must change together.
    if (err == 0 && kind == shape_kind::kLine && h.kind_parameter == 1) err = Append("flip:x;");
    if (err == 0) {
        if (const char* transform = Record(shape, word_shape::kTransform, kTransformNeed)) {
            // Whole degrees. An angle of zero, or a missing transform record, writes no rotation.
            const int16_t degrees = Read<int16_t>(transform, 8);
            if (degrees != 0) {
                err = Append("rotation:");
                if (err == 0) err = AppendInteger(degrees);
                if (err == 0) err = Append(";");
            }
        }
    }
    // This still belongs to the style attribute, whose closing quote comes next.
    if (err == 0) err = WriteShapeOrder(shape);
    if (err == 0) err = Append("\"");
    return err;
}

// Runs while the shape's tag is open, so what it calls may add attributes but no elements. The
// template references count on WriteShape having written the templates beforehand.
long CWordGraphics::WriteShapeProperties(CShape* shape) {
    const uint16_t kind = shape->GetKind();
    long err = 0;
    if (kind == shape_kind::kFreeForm) err = WriteCustomGeometry(shape);
    if (err == 0 && kind == shape_kind::kTextBox2) err = AddTextboxTemplateReference();
    if (err == 0 && kind == shape_kind::kPicture2) err = AddImageTemplateReference();
    if (err == 0) err = WriteLineProperties(shape);
    if (err == 0) err = WriteShapeFill(shape);
    return err;
}

// The coordinate size is set to the size of the frame and the points are written relative to its
// top-left corner, so path and frame share one scale. Commands 0, 1, 3 with two points give a
// move, a line and a close, then the final "e". If the command list or the points are missing, no
// attribute is written.
long CWordGraphics::WriteCustomGeometry(CShape* shape) {
    const afs_pci_property_tag* commandTag = shape->GetTagByName(word_shape::kCommands);
    long commandBytes = 0, pointBytes = 0;
    const char* commands = shape->GetPropertyData(word_shape::kCommands, &commandBytes);
    const char* points = shape->GetPropertyData(word_shape::kPoints, &pointBytes);
    if (commandTag == nullptr || commands == nullptr || points == nullptr) return 0;

    const afs_pci_shape_header& h = shape->header;
    const double left = h.Left(), top = h.Top();
    long err = Append(" coordsize=\"");
    if (err == 0) err = AppendTwips(h.Right(), left);
    if (err == 0) err = Append(",");
    if (err == 0) err = AppendTwips(h.Bottom(), top);
    if (err == 0) err = Append("\" path=\"");

    // The tag's count gives the commands; neither list is read past its end.
    const long commandCount = std::min<long>(static_cast<long>(commandTag->count), commandBytes / 2);
    const long pointCount = pointBytes / 16;
    // One position serves the whole path: each call of the lambda below takes the next point and
    // moves on, so the calls must follow the order of the commands.
    long next = 0;
    auto point = [&]() {
        const double x = Read<double>(points, static_cast<size_t>(next) * 16);
        const double y = Read<double>(points, static_cast<size_t>(next) * 16 + 8);
        ++next;
        long e = AppendTwips(x, left);
        if (e == 0) e = Append(",");
        if (e == 0) e = AppendTwips(y, top);
        return e;
    };
    for (long c = 0; c < commandCount && err == 0; ++c) {
        const int16_t command = Read<int16_t>(commands, static_cast<size_t>(c) * 2);
        const long needs = command == 0 || command == 1 ? 1 : command == 2 ? 3 : 0;
        // Stops the path rather than skipping the command, since the points would no longer match
        // the commands after it. With 4 points, a move and a curve use 1 + 3, and a following line
        // ends the loop.
        if (next + needs > pointCount) break;
        switch (command) {
            case 0:
                err = Append("m");
                if (err == 0) err = point();
                break;
            case 1:
                err = Append("l");
                if (err == 0) err = point();
                break;
            case 2:
                err = Append("c");
                for (int k = 0; k < 3 && err == 0; ++k) {
                    if (k > 0) err = Append(",");
                    if (err == 0) err = point();
                }
                break;
            case 3:
                err = Append("x");
                break;
            default:
                break;
        }
    }
    // Reached after an early stop too, so a shortened path still ends properly and its attribute
    // is closed.
    if (err == 0) err = Append("e\"");
    return err;
}

// A text box's own border comes before the pen. A border colour whose low 24 bits are white counts
// as no border, and the pen is then tried. With neither, the shape is marked as not stroked.
long CWordGraphics::WriteLineProperties(CShape* shape) {
    const char* box = Record(shape, word_shape::kTextBoxData, kBoxNeed);
    const char* pen = Record(shape, word_shape::kPen, kPenNeed);
    uint32_t width = 0;
    long colour = 0;
    if (box != nullptr && (Read<uint32_t>(box, word_shape::kBoxBorderColourOff) & 0xFFFFFF) != 0xFFFFFF) {
        width = Read<uint32_t>(box, word_shape::kBoxBorderWidthOff);
        colour = Read<uint32_t>(box, word_shape::kBoxBorderColourOff);
    } else if (pen != nullptr) {
        width = Read<uint32_t>(pen, offsetof(afs_pci_pen, width));
        colour = GetColor(Read<afs_pci_rgb>(pen, offsetof(afs_pci_pen, colour)));
    } else {
        return Append(" stroked=\"f\"");
    }
    long err = Append(" strokeweight=\"");
    if (err == 0) err = AppendPoints(PenWidth(width));
    if (err == 0) err = Append("pt\" strokecolor=\"");
    if (err == 0) err = AppendColour(colour);
    if (err == 0) err = Append("\"");
    return err;
}

long CWordGraphics::WriteShapeFill(CShape* shape) {
    const char* box = Record(shape, word_shape::kTextBoxData, kBoxNeed);
    const char* fill = Record(shape, word_shape::kFill, kFillNeed);
    const uint32_t boxFill = box != nullptr ? Read<uint32_t>(box, word_shape::kBoxFillColourOff) : 0;
    // A negative value stands for "no fill" until one of the cases below finds a colour.
    long colour = -1;
    if (fill != nullptr && shape->GetKind() != shape_kind::kPicture && shape->header.no_fill == 0) {
        // With a usable fill record, a box colour other than 0 comes first, white included.
        // Without one, white counts as no fill: a box colour of 0xFFFFFF is painted in the first
        // case and gives filled="f" in the second.
        if (box != nullptr && boxFill != 0) {
            colour = boxFill;
        } else {
            // For a gradient this is its starting colour; WriteFillElement adds the end colour in
            // an element of its own.
            const uint16_t gradient = Read<uint16_t>(fill, offsetof(afs_pci_fill, gradient));
            colour = GetColor(Read<afs_pci_rgb>(fill, gradient != 0 ? offsetof(afs_pci_fill, gradient_colour)
                                                                    : offsetof(afs_pci_fill, colour)));
        }
    } else if (box != nullptr && boxFill != 0 && boxFill != 0xFFFFFF) {
        colour = boxFill;
    }
    if (colour < 0) return Append(" filled=\"f\"");
    long err = Append(" fillcolor=\"");
    if (err == 0) err = AppendColour(colour);
    if (err == 0) err = Append("\"");
    return err;
}

// WriteLineProperties has already put width and colour on the tag, so this element carries just
// the line style and the arrowheads, and is left out for a plain line without heads. Code 3 gives
// linestyle="double", code 26 dashstyle="dash".
long CWordGraphics::WriteLineStyle(CShape* shape) {
    const char* pen = Record(shape, word_shape::kPen, kPenNeed);
    if (pen == nullptr) return 0;
    const int16_t code = Read<int16_t>(pen, offsetof(afs_pci_pen, style));
    // A line's arrowheads: 1 at its start, 2 at its end, 3 at both.
    const int64_t arrows = shape->GetKind() == shape_kind::kLine ? shape->header.subtype : 0;
    bool start = arrows == 1 || arrows == 3, end = arrows == 2 || arrows == 3;
    // A flipped line runs from its frame's bottom-left to its top-right;
    // mirrored across, its `from` end is the top-right one, so its heads
    // change ends.
    if (shape->header.kind_parameter == 1) std::swap(start, end);
    if (code == 0 && !start && !end) return 0;
    long err = Append("<v:stroke");
    if (err == 0 && code != 0) {
        const char* compound = GetCompoundLineStyle(code);
        // The same null test picks the attribute name here and its value on the next line, so the
        // two cannot disagree.
        err = Append(compound != nullptr ? " linestyle=\"" : " dashstyle=\"");
        if (err == 0) err = Append(compound != nullptr ? compound : GetLineDashingStyle(code));
        if (err == 0) err = Append("\"");
    }
    if (err == 0 && start) err = Append(" startarrow=\"block\"");
    if (err == 0 && end) err = Append(" endarrow=\"block\"");
    if (err == 0) err = Append("/>");
    return err;
}

long CWordGraphics::WriteFillElement(CShape* shape) {
    const char* fill = Record(shape, word_shape::kFill, kFillNeed);
    if (fill == nullptr) return 0;
    const uint16_t gradient = Read<uint16_t>(fill, offsetof(afs_pci_fill, gradient));
    // Only a shape painted from its fill record takes the record's transparency.
    const bool painted = shape->GetKind() != shape_kind::kPicture && shape->header.no_fill == 0;
    const uint16_t transparency = painted ? Read<uint16_t>(fill, offsetof(afs_pci_fill, transparency)) : 0;
    // A solid, opaque fill is fully described by the fillcolor attribute and needs no element.
    if (gradient == 0 && transparency == 0) return 0;
    long err = Append("<v:fill");
    if (err == 0 && transparency != 0) {
        // Three decimals are finer than any reader draws; the same opacity
        // holds for a gradient's second colour.
        const double opacity = std::round(pci_fill_opacity(transparency) * 1000) / 1000;
        // An opacity of 0.66667 has been rounded to 0.667 here. For a gradient, the text added
        // below closes this attribute and opens the second one, so the last quote closes whichever
        // is open.
        err = Append(" opacity=\"");
        if (err == 0) err = AppendPoints(opacity);
        if (err == 0 && gradient != 0) err = Append("\" o:opacity2=\"");
        if (err == 0 && gradient != 0) err = AppendPoints(opacity);
        if (err == 0) err = Append("\"");
    }
    if (err == 0 && gradient != 0) {
        // The first colour is the shape's fillcolor, written by WriteShapeFill from the same
        // record.
        err = Append(" color2=\"");
        if (err == 0)
            err = AppendColour(GetColor(Read<afs_pci_rgb>(fill, offsetof(afs_pci_fill, gradient_end))));
        if (err == 0) err = Append("\" rotate=\"t\" focus=\"100%\" type=\"");
        // Kinds 5 and 6 are radial and the rest linear. Of the linear ones, 2, 3 and 4 get an
        // angle below, while kind 1 keeps the default direction.
        if (err == 0) err = Append(gradient == 5 || gradient == 6 ? "gradientRadial" : "gradient");
        if (err == 0) err = Append("\"");
        if (err == 0 && gradient >= 2 && gradient <= 4)
            err = Append(gradient == 2   ? " angle=\"90\""
                         : gradient == 3 ? " angle=\"45\""
                                         : " angle=\"135\"");
        // Puts the focus of the radial gradient in the middle of the shape; kind 5 keeps the
        // default position.
        if (err == 0 && gradient == 6) err = Append(" focusposition=\"0.5,0.5\"");
    }
    if (err == 0) err = Append("></v:fill>");
    return err;
}

long CWordGraphics::WriteShadow(CShape* shape) {
    if (shape->header.shadow != 1) return 0;
    return Append("<v:shadow on=\"t\"/>");
}

long CWordGraphics::WriteShapeTextBody(CShape* shape) {
    const char* box = Record(shape, word_shape::kTextBoxData, kBoxNeed);
    if (long err = WriteTextboxStart(box); err != 0) return err;
    // Measured after the start tags, so an unchanged length below means that the content wrote
    // nothing, whether the shape had no text or its record was empty.
    const int64_t before = cssWriter.writer.Length();
    if (long err = WriteTextboxContent(shape); err != 0) return err;
    // A text box's content holds at least one paragraph.
    if (cssWriter.writer.Length() == before) {
        if (long err = Append("<w:p/>"); err != 0) return err;
    }
    return Append("</w:txbxContent></v:textbox>");
}

// Leaves the content element open for WriteTextboxContent; WriteShapeTextBody closes both
// elements. Inset and style are attributes and so must come before the ">". Without a box record
// the reader's defaults apply.
long CWordGraphics::WriteTextboxStart(const char* box) {
    if (long err = Append("<v:textbox"); err != 0) return err;
    if (box != nullptr) {
        if (long err = WriteTextboxInset(box); err != 0) return err;
        if (long err = WriteTextboxStyle(reinterpret_cast<const unsigned char*>(box)); err != 0) return err;
    }
    return Append("><w:txbxContent>");
}

long CWordGraphics::WriteTextboxInset(const char* box) {
    if (long err = Append(" inset=\""); err != 0) return err;
    // The record holds top, left, bottom, right; the attribute wants left,
    // top, right, bottom.
    static const size_t kOrder[] = {2, 0, 6, 4};
    for (size_t k = 0; k < 4; ++k) {
        if (k > 0) {
            if (long err = Append(","); err != 0) return err;
        }
        if (long err = AppendInteger(Read<int16_t>(box, word_shape::kBoxInsetsOff + kOrder[k])); err != 0)
            return err;
        if (long err = Append("pt"); err != 0) return err;
    }
    return Append("\"");
}

// The content comes from one of three places: a whole table of several cells, the content of a
// single cell, or the shape's own text. Writing nothing is a valid result, which
// WriteShapeTextBody fills with an empty paragraph.
long CWordGraphics::WriteTextboxContent(CShape* shape) {
    CText text;
    text.InitializeText(wrapper);
    CWordText body;
    // The body writes into the same buffer as the drawing, so its text lands between the tags
    // already open. It is bound late because its source, the cell's text or the shape's, is known
    // only in the branches below.
    auto bind = [&](CText* bound) {
        body.Initilize(mediaRegistry, bound, &cssWriter.writer, document, fileWriter, nullptr, documentFork,
                       contentTypesFork, relationshipsFork, relationshipCounter, commonData, -1);
    };
    if (tableTextboxMode != 0 && boxTable != nullptr && boxTable->cells.GetNumOfCells() > 1) {
        // A table of several cells stands in the box whole, in the box's
        // flow rather than placed on the page again; the box's content
        // ends with a paragraph.
        CTable inBox = *boxTable;
        inBox.floating = 0;
        CWordTable table;
        table.InitializeTable(fileWriter, &cssWriter.writer, document, relationshipsFork, contentTypesFork,
                              documentFork, relationshipCounter, &inBox, mediaRegistry, commonData);
        if (long err = table.ProcessTable(nullptr); err != 0) return err;
        return Append("<w:p/>");
    }
    if (tableTextboxMode != 0) {
        // The cell's content, written over the cell's own text; the copy
        // of the content record is released after use.
        long length = 0;
        char* slot = shape->GetPropertyData(word_shape::kText, &length);
        // The property holds a pointer to the cell's record, so a slot shorter than a pointer
        // cannot be read and counts as no content.
        if (slot == nullptr || length < static_cast<long>(sizeof(void*))) return 0;
        CCellAreaInformation* cell = nullptr;
        std::memcpy(&cell, slot, sizeof cell);
        if (cell == nullptr) return 0;
        bind(&cell->text);
        const long err = body.ProcessTables(cell);
        // Released even when the writing failed, which is why the error is held and returned
        // afterwards. The body is bound to text inside this record and must not be used from here
        // on. Clearing the slot makes a later pass find null instead of the released pointer.
        wrapper.DisposePointer(reinterpret_cast<char*>(cell));
        std::memset(slot, 0, sizeof cell);
        return err;
    }
    if (!shape->TakeTextBoxText(&text)) return 0;
    bind(&text);
    const long err = body.ProcessBodyContents();
    // The text taken from the shape goes whatever the writing gave.
    const long disposed = text.DisposeText();
    // An error from the writing comes before one from the disposal, so the first cause is
    // reported.
    return err != 0 ? err : disposed;
}
