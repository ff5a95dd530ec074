// Drawings of the body as VML: the graphics object's set-up, groups,
// wrapping, stacking order and the placement keyword tables.
#include "docx/WordGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "WordMarkup.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLImages.h"
#include "ooxml/XMLWriter.h"

namespace {
// Filter option bit. ProcessGraphics tests it to pass over a group at the head of the list and a
// rectangle in second place.
constexpr uint32_t kRetainLayout = 0x8000;
// Nesting beyond this is refused rather than recursed into.
constexpr int kMaxGroupDepth = 64;
}  // namespace

// Must run before anything is appended, since the text buffer is set up with the model's wrapper
// here. The pointers are kept as given, so the model, the registry, the file writer, the counter
// and the common data must outlive the use of this object.
void CWordGraphics::InitializeGraphics(CXMLImages* registry, CFileWriter* files, CDocument* model,
                                       int relsFork, int typesFork, int outputFork, long* counter,
                                       CWordCommonData* common) {
    wrapper = model->m_wrapper;
    mediaRegistry = registry;
    fileWriter = files;
    document = model;
    relationshipsFork = relsFork;
    contentTypesFork = typesFork;
    documentFork = outputFork;
    relationshipCounter = counter;
    commonData = common;
    groupMode = 0;
    tableTextboxMode = 0;
    cssWriter.Initialize(wrapper);
    // The flag lives in the shared data. Cleared here, it makes the next form control write the
    // text box template again before referring to it, and that control sets it back to 1.
    commonData->textboxTemplateWritten = 0;
}

// Frees the text buffer alone; what InitializeGraphics was handed stays untouched.
void CWordGraphics::DisposeGraphics() { cssWriter.writer.Dispose(); }

// ---- small writers

long CWordGraphics::Flush() {
    // Nothing gathered counts as success, so a caller may flush after a shape without asking
    // whether it wrote anything.
    if (cssWriter.writer.GetTextHandle() == nullptr || cssWriter.writer.Length() == 0) return 0;
    return CXMLCommonUtilities::AddDataToFile(wrapper, cssWriter.writer, documentFork);
}

long CWordGraphics::Append(const char* text) { return cssWriter.writer.AppendString(text); }

long CWordGraphics::AppendInteger(long value) {
    char digits[32];
    const long n = CXMLWriter::FormatInteger(value, digits);
    return cssWriter.writer.AppendBytes(digits, n);
}

// Points with up to 15 significant digits, no unit.
long CWordGraphics::AppendPoints(double points) {
    // Infinities and NaN have no form a length could take, and a tiny remainder of arithmetic
    // would print as an exponent. Both become a plain 0, as does negative zero.
    if (!std::isfinite(points) || std::fabs(points) < 1e-6) points = 0;
    char digits[64];
    const long n = CXMLWriter::FormatDouble(points, digits);
    return cssWriter.writer.AppendBytes(digits, n);
}

// Twentieths of a point from FROM to POINTS, both rounded to the nearest
// first: shapes of a group sharing an edge then meet on one twip, where
// rounding each one's width on its own left a seam between them.
long CWordGraphics::AppendTwips(double points, double from) {
    auto twips = [](double value) {
        double t = std::round(value * 20.0);
        // This goes before the clamp because std::clamp hands a NaN back unchanged, and casting
        // that to an integer is undefined.
        if (!std::isfinite(t)) t = 0;
        return std::clamp(t, -2e9, 2e9);
    };
    // For edges at 10.02 and 20.04 points the twips are 200 and 401, so 201 is written. The width
    // alone, 10.02 points, would round to 200 and end one twip short of a neighbour that starts at
    // 401.
    return AppendInteger(static_cast<long>(twips(points) - twips(from)));
}

long CWordGraphics::AppendColour(long colour) {
    char text[8] = {'#'};
    wml::HexColour(static_cast<uint32_t>(colour), text + 1);
    return Append(text);
}

// As in the other writers here, each append runs only while err is 0, so the first failure is the
// one returned and nothing follows it. The value goes out unescaped and must already be fit for an
// attribute.
long CWordGraphics::StyleItem(const char* name, const char* value) {
    long err = Append(name);
    if (err == 0) err = Append(":");
    if (err == 0) err = Append(value);
    if (err == 0) err = Append(";");
    return err;
}

long CWordGraphics::StyleItemPoints(const char* name, double points) {
    long err = Append(name);
    if (err == 0) err = Append(":");
    if (err == 0) err = AppendPoints(points);
    if (err == 0) err = Append("pt;");
    return err;
}

// No unit follows the number, unlike in StyleItemPoints. It is meant for lengths counted in a
// group's own coordinates, which WriteGroupProperties makes equal to twips.
long CWordGraphics::StyleItemTwips(const char* name, double points, double from) {
    long err = Append(name);
    if (err == 0) err = Append(":");
    if (err == 0) err = AppendTwips(points, from);
    if (err == 0) err = Append(";");
    return err;
}

// ---- keyword tables

const char* CWordGraphics::GetWrapStyle(int16_t code) {
    switch (code) {
        case 1:
            return "square";
        case 2:
            return "tight";
        case 3:
            // Code 3 is a shape behind the text. The null makes WriteWrapStyle leave the wrap
            // element out, and WriteShapeOrder puts the shape below the text through its z-index
            // instead.
            return nullptr;
        case 5:
            return "through";
        case 6:
            return "topAndBottom";
        default:
            return "none";
    }
}

// The codes run in series that GetHorizontalAnchor tells apart: 1 to 7 are on the page, 8 to 14 on
// the margin, 15 to 17 on the column. So 2, 9 and 16 are all "center", each against another
// anchor. Codes such as 4 and 11 are vertical keywords and give null here.
const char* CWordGraphics::GetHorizontalPosition(int16_t code) {
    switch (code) {
        case 1:
        case 8:
        case 15:
            return "left";
        case 2:
        case 9:
        case 16:
            return "center";
        case 3:
        case 10:
        case 17:
            return "right";
        case 6:
        case 13:
            return "inside";
        case 7:
        case 14:
            return "outside";
        default:
            return nullptr;
    }
}

// Shares its numbering with the horizontal table, so 1 and 3, which mean left and right there,
// have no keyword here and give null.
const char* CWordGraphics::GetVerticalPosition(int16_t code) {
    switch (code) {
        case 2:
        case 9:
        case 16:
            return "center";
        case 4:
        case 11:
            return "top";
        case 5:
        case 12:
            return "bottom";
        case 6:
        case 13:
            return "inside";
        case 7:
        case 14:
            return "outside";
        default:
            return nullptr;
    }
}

// VML names the column "text": its anchors are margin, page, text and char.
const char* CWordGraphics::GetHorizontalAnchor(int16_t code) {
    if (code >= 1 && code <= 7) return "page";
    if (code >= 15 && code <= 17) return "text";
    return "margin";
}

// There is no column series vertically: code 16 still reads as "center" but is anchored to the
// margin.
const char* CWordGraphics::GetVerticalAnchor(int16_t code) {
    if (code >= 1 && code <= 7) return "page";
    return "margin";
}

// ---- wrapping, order, lock

int16_t CWordGraphics::WrapCode(CShape* shape) const {
    // A text box of this kind carries its code as 16 bits in its own data block, and other shapes
    // carry it as one byte of their placement property. A missing or short block gives 0, which
    // GetWrapStyle turns into "none". The copy by memcpy spares the block any need of alignment.
    long length = 0;
    if (shape->GetKind() == shape_kind::kTextBox2) {
        const char* box = shape->GetPropertyData(word_shape::kTextBoxData, &length);
        if (box != nullptr && length >= static_cast<long>(word_shape::kBoxWrapOff + 2)) {
            int16_t code;
            std::memcpy(&code, box + word_shape::kBoxWrapOff, sizeof code);
            return code;
        }
        return 0;
    }
    const char* placement = shape->GetPropertyData(word_shape::kPlacement, &length);
    // The byte is widened as unsigned, so values from 0x80 up do not become negative codes.
    if (placement != nullptr && length >= 3) return static_cast<int16_t>(static_cast<uint8_t>(placement[2]));
    return 0;
}

long CWordGraphics::WriteWrapStyle(CShape* shape) {
    const int16_t code = WrapCode(shape);
    const char* type = GetWrapStyle(code);
    if (type == nullptr) return 0;
    const bool box = shape->GetKind() == shape_kind::kTextBox2;
    // A text box is anchored to the margin whatever its header says; the header's codes count for
    // other shapes only.
    const char* anchorX = box ? "margin" : GetHorizontalAnchor(shape->header.horizontal);
    const char* anchorY = box ? "margin" : GetVerticalAnchor(shape->header.vertical);
    long err = Append("<w10:wrap type=\"");
    if (err == 0) err = Append(type);
    if (err == 0) err = Append("\" anchorx=\"");
    if (err == 0) err = Append(anchorX);
    if (err == 0) err = Append("\" anchory=\"");
    if (err == 0) err = Append(anchorY);
    if (err == 0) err = Append("\"/>");
    return err;
}

long CWordGraphics::WriteShapeOrder(CShape* shape) {
    // Shapes stack in the order the page draws them, a later one in front.
    // Those behind the text count up from far below zero (as Word numbers
    // them), so that they too keep that order. A text box behind the text
    // holds a scan's words, which the page sets invisibly for search: it
    // stands under all that the page draws, whenever the reader gave it.
    constexpr long kBehindText = 251658240;
    long order = commonData->shapeCounter;
    // With a counter of 5, a shape in front gets 5, one behind the text -251658235 and a text box
    // behind it -503316475. A null shape gets the bare counter. The counter is only read here, so
    // it must be advanced elsewhere for shapes to differ.
    if (shape != nullptr && WrapCode(shape) == 3 && !PictureOverCellGround(shape))
        order -= shape->GetKind() == shape_kind::kTextBox2 ? 2 * kBehindText : kBehindText;
    long err = Append("z-index:");
    if (err == 0) err = AppendInteger(order);
    if (err == 0) err = Append(";");
    return err;
}

// Keeps a picture marked as behind the text in front when it lies on a shaded cell, whose ground
// would otherwise cover it. Without tables for the page the answer is false, and the shape keeps
// its usual order.
bool CWordGraphics::PictureOverCellGround(CShape* shape) const {
    const uint16_t kind = shape->GetKind();
    if (pageTables == nullptr || (kind != shape_kind::kPicture && kind != shape_kind::kPicture2))
        return false;
    const afs_pci_shape_header& h = shape->header;
    const double area = (h.Bottom() - h.Top()) * (h.Right() - h.Left());
    if (area <= 0) return false;
    for (unsigned t = 0, tables = pageTables->GetTableCount(); t < tables; ++t) {
        const CTable* table = pageTables->GetIndexTable(t);
        if (table == nullptr) continue;
        for (unsigned c = 0, cells = table->cells.GetNumOfCells(); c < cells; ++c) {
            const CCell* cell = table->cells.GetIndexCell(c);
            if (cell == nullptr) continue;
            const CCellInformation& info = cell->info;
            // The cells that the table writer gives a ground of their own.
            if (info.background == 0x80FFFFFFu || info.background == 0x00FFFFFFu) continue;
            const double height =
                std::min<double>(h.Bottom(), info.bottom) - std::max<double>(h.Top(), info.top);
            const double width =
                std::min<double>(h.Right(), info.right) - std::max<double>(h.Left(), info.left);
            // Most of the picture on the ground: a picture only touching a
            // shaded cell's edge keeps its place behind the text.
            if (height > 0 && width > 0 && 2 * height * width >= area) return true;
        }
    }
    return false;
}

long CWordGraphics::WriteLockProperties() { return Append("<o:lock v:ext=\"edit\" aspectratio=\"f\"/>"); }

// ---- groups

long CWordGraphics::ProcessGraphics(CGroup* group) {
    const bool retainLayout = (document->m_filter.GetOptions() & kRetainLayout) != 0;
    // The list is flat: a group's entry is followed by its members' entries. WriteGroup therefore
    // moves index past all it has written, while WriteShape leaves that to the caller.
    CShapeList list = group->shapes;
    const long count = static_cast<long>(list.GetShapeCount());
    long err = 0;
    for (long index = 0; index < count && err == 0;) {
        CShape* entry = list.GetIndexShape(static_cast<unsigned>(index));
        if (entry == nullptr) {
            ++index;
            continue;
        }
        const uint16_t kind = entry->GetKind();
        if (retainLayout &&
            ((index == 0 && kind == shape_kind::kGroup) || (index == 1 && kind == shape_kind::kRectangle))) {
            // Only the group's own entry is passed over. Its members follow in the list and are
            // then written as shapes outside any group.
            ++index;
            continue;
        }
        if (kind == shape_kind::kGroup) {
            err = WriteGroup(list, index);
            // WriteGroup leaves the mode at 1, which the later members of an enclosing group still
            // need. Only here, at the top level, is it certain that no group is open.
            groupMode = 0;
        } else {
            err = WriteShape(entry);
            ++index;
        }
    }
    // After a failure the unfinished markup is not sent to the document; it stays in the buffer.
    if (err != 0) return err;
    err = Flush();
    cssWriter.writer.Dispose();
    return err;
}

// Makes one unit inside the group one twip of the page, with the origin at the group's page
// position, so members can use page positions unshifted. A group from 72 to 144 points across gets
// origin 1440 and size 1440.
long CWordGraphics::WriteGroupProperties(CShape* shape) {
    const double left = shape->header.Left(), top = shape->header.Top();
    long err = Append(" coordorigin=\"");
    if (err == 0) err = AppendTwips(left);
    if (err == 0) err = Append(",");
    if (err == 0) err = AppendTwips(top);
    if (err == 0) err = Append("\" coordsize=\"");
    if (err == 0) err = AppendTwips(shape->header.Right(), left);
    if (err == 0) err = Append(",");
    if (err == 0) err = AppendTwips(shape->header.Bottom(), top);
    if (err == 0) err = Append("\"");
    if (err == 0) err = WriteShapeFill(shape);
    return err;
}

long CWordGraphics::WriteGroupLineProperties(CShape* shape) {
    long length = 0;
    const char* pen = shape->GetPropertyData(word_shape::kPen, &length);
    if (pen == nullptr || length < 8) return 0;
    uint32_t width;
    afs_pci_rgb colour;
    std::memcpy(&width, pen + offsetof(afs_pci_pen, width), sizeof width);
    std::memcpy(&colour, pen + offsetof(afs_pci_pen, colour), sizeof colour);
    // The upper 16 bits are whole points and the lower 16 are hundredths: 0x00010032 is 1 +
    // 50/100, a weight of 1.5 points.
    const double points =
        static_cast<double>(width >> 16) + static_cast<double>(static_cast<float>(width & 0xFFFF) / 100.0f);
    long err = Append("<v:stroke weight=\"");
    if (err == 0) err = AppendPoints(points);
    if (err == 0) err = Append("pt\" color=\"");
    if (err == 0) err = AppendColour(GetColor(colour));
    if (err == 0) err = Append("\"/>");
    return err;
}

// Writes the group at index with all it holds, calling itself for groups inside. On success index
// ends at the entry after the last member written.
long CWordGraphics::WriteGroup(CShapeList list, long& index) {
    static thread_local int depth = 0;
    // Checked before the guard exists, so a refused call leaves the depth as it was. The guard
    // lowers it again on every later return, errors included.
    if (depth >= kMaxGroupDepth) return -50;  // paramErr: nesting too deep to be a real drawing
    struct DepthGuard {
        DepthGuard() { ++depth; }
        ~DepthGuard() { --depth; }
    } guard;

    CShape* group = list.GetIndexShape(static_cast<unsigned>(index));
    if (group == nullptr) {
        ++index;
        return 0;
    }
    long err = Append("<v:group");
    if (err == 0) err = WriteShapeIdentification(group);
    if (err == 0) err = Write2DTransformation(group);
    if (err == 0) err = WriteGroupProperties(group);
    if (err == 0) err = Append(">");
    // Set only now, because the group's own placement above belongs to whatever holds the group.
    // The mode found on entry also tells at the end whether this group is the outermost.
    const uint8_t outerMode = groupMode;
    groupMode = 1;
    if (err == 0) err = WriteGroupLineProperties(group);
    if (err == 0) err = WriteLockProperties();

    if (err == 0) ++index;
    const long count = static_cast<long>(list.GetShapeCount());
    const int64_t members = group->header.MemberCount();
    // The count is of direct members: an inner group is one of them, however many entries it
    // takes. A group of two members, the first a group of three shapes, moves index on by six. The
    // test against the list's length stops a count larger than the list.
    for (int64_t m = 0; err == 0 && m < members && index < count; ++m) {
        CShape* member = list.GetIndexShape(static_cast<unsigned>(index));
        if (member == nullptr) continue;
        if (member->GetKind() == shape_kind::kGroup) {
            err = WriteGroup(list, index);
        } else {
            err = WriteShape(member);
            ++index;
        }
    }
    if (err == 0) err = WriteFillElement(group);
    if (err == 0) err = WriteShadow(group);
    // Text flows round the outermost group as a whole, so a group inside another writes no
    // wrapping of its own.
    if (err == 0 && outerMode == 0) err = WriteWrapStyle(group);
    if (err == 0) err = Append("</v:group>");
    return err;
}
