// Shape types, text-box styles and tables that stand in a shape.
#include <cstring>

#include "docx/WordGraphics.h"
#include "engine/picture_container.h"
#include "mac/types.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "ooxml/PackageParts.h"

namespace {
// Two values count as no colour: plain white, and white with the top bit set. A fill of 0x00FFFFFF
// is therefore treated like kNoColour and gets no property, while 0 (black) is a colour.
constexpr uint32_t kNoColour = 0x80FFFFFF;
bool IsColour(uint32_t colour) { return colour != 0xFFFFFF && colour != kNoColour; }
}  // namespace

long CWordGraphics::WriteTemplateIdentification() { return Append(" id=\"_x0000_t202\""); }

// The first piece leaves the shapetype tag open so that the id can go in as its attribute. The
// last piece starts with a blank and closes that tag, so the three appends have to stay in this
// order.
long CWordGraphics::WriteTemplate() {
    long err = Append("<v:shapetype");
    if (err == 0) err = WriteTemplateIdentification();
    if (err == 0)
        err = Append(
            " coordsize=\"21600,21600\" o:spt=\"202\" path=\"m0,0l0,21600r21600l21600,0xe\">"
            "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/>"
            "</v:shapetype>");
    return err;
}

long CWordGraphics::WriteTemplateDrawing() {
    long err = WriteTemplate();
    if (err == 0) err = Flush();
    cssWriter.writer.Dispose();
    return err;
}

// The reference names the id that WriteTemplateIdentification writes; change the two literals
// together.
long CWordGraphics::AddTextboxTemplateReference() { return Append(" type=\"#_x0000_t202\" o:spt=\"202\""); }

long CWordGraphics::AddImageTemplateReference() { return Append(" type=\"#_x0000_t75\" o:spt=\"75\""); }

long CWordGraphics::WriteImageTemplate() {
    // Markup gathered so far has to reach the part before the resource is copied to documentFork,
    // or the two would change places.
    long err = Flush();
    if (err == 0)
        err = package_parts::CopyResource(wrapper, *fileWriter, document->m_filter.GetFilterID(),
                                          word_resource::kImageTemplateType, word_resource::kImageTemplateId,
                                          documentFork);
    return err;
}

// Direction 0 writes no flow, 1 writes vertical, and any other value also adds bottom-to-top. The
// flow entries end in a semicolon and the link entry begins with one, because the fit entry
// between them is written in each case. Direction 2 with next 5 gives vertical, bottom-to-top,
// fit, then a link to _x0000_tx5.
long CWordGraphics::WriteTextboxStyle(const unsigned char* data) {
    int64_t direction, next;
    std::memcpy(&direction, data + word_shape::kBoxDirectionOff, sizeof direction);
    std::memcpy(&next, data + word_shape::kBoxNextLinkOff, sizeof next);
    long err = Append(" style=\"");
    if (err == 0 && direction != 0) {
        err = Append("layout-flow:vertical;");
        if (err == 0 && direction != 1) err = Append("mso-layout-flow-alt:bottom-to-top;");
    }
    if (err == 0) err = Append("mso-fit-textto-shape:t");
    if (err == 0 && next != 0) {
        err = Append(";mso-next-textbox:#_x0000_tx");
        if (err == 0) err = AppendInteger(static_cast<long>(next));
    }
    if (err == 0) err = Append("\"");
    return err;
}

// Builds the shape from the table's first cell: a list of property tags, each with an offset and
// size, and one data block holding the values in the same order. A table without a first cell ends
// in paramErr.
long CWordGraphics::ConvertTableToTextbox(CTable* table, CShape* shape) {
    // This comes before the first return because WriteTable queries and disposes the shape even
    // when the conversion fails.
    shape->InitializeShape(wrapper);
    CCell* first = table->cells.GetIndexCell(0);
    if (first == nullptr) return paramErr;
    CCellInformation info = first->GetCellInformation();
    const unsigned char* block = info.floatingData;
    uint32_t border, fill, width;
    int16_t lineStyle, rect[4];
    std::memcpy(&border, block + word_shape::kBoxBorderColourOff, sizeof border);
    std::memcpy(&fill, block + word_shape::kBoxFillColourOff, sizeof fill);
    std::memcpy(&lineStyle, block + word_shape::kBoxLineStyleOff, sizeof lineStyle);
    std::memcpy(&width, block + word_shape::kBoxBorderWidthOff, sizeof width);
    std::memcpy(rect, block + word_shape::kBoxRectOff, sizeof rect);
    // A table that carries no box of its own stands at its frame (its
    // top, left, bottom and right on the page) in a box of no line or
    // fill: its cells draw their own.
    const bool framed = rect[0] == 0 && rect[1] == 0 && rect[2] == 0 && rect[3] == 0;
    if (framed) {
        // With both set to kNoColour the tests below fail, so a framed table gets neither pen nor
        // fill and count stays at 2.
        border = fill = kNoColour;
        const tablefixframe& frame = table->properties.frame;
        rect[0] = frame.v;
        rect[1] = frame.h;
        rect[2] = frame.height;
        rect[3] = frame.width;
    }

    struct Property {
        uint32_t id;
        uint32_t size;
    };
    // Four slots are the most that can be used: box data and text are present in each case, pen
    // and fill join them when their colour counts. The text value is 8 bytes because it holds a
    // pointer, not the text.
    Property properties[4] = {{word_shape::kTextBoxData, word_shape::kBoxSize}, {word_shape::kText, 8}};
    int count = 2;
    const bool line = IsColour(border), filled = IsColour(fill);
    if (line) properties[count++] = {word_shape::kPen, word_shape::kPenSize};
    if (filled) properties[count++] = {word_shape::kFill, word_shape::kFillSize};
    uint32_t total = 0;
    for (int i = 0; i < count; ++i) total += properties[i].size;

    afs_pci_property_tag** tags = nullptr;
    char** data = nullptr;
    // The cell's content goes with the shape: a copy sharing its handles.
    char* content = nullptr;
    // Releases both handles and hands the error back. The content pointer needs no release here,
    // since its allocation is the last one that can fail.
    auto fail = [&](long err) {
        char** t = reinterpret_cast<char**>(tags);
        wrapper.DisposeHandle(&t);
        wrapper.DisposeHandle(&data);
        return err;
    };
    const long tagsSize = count * static_cast<long>(sizeof(afs_pci_property_tag));
    if (long err = wrapper.NewHandle(reinterpret_cast<char***>(&tags), tagsSize); err != 0) return fail(err);
    if (long err = wrapper.NewHandle(&data, total); err != 0) return fail(err);
    if (long err = wrapper.NewPointer(&content, static_cast<long>(sizeof(CCellAreaInformation))); err != 0)
        return fail(err);
    CCellAreaInformation area = first->GetCellAreaInformation();
    std::memcpy(content, &area, sizeof area);

    // Offsets run on from the sizes added up in total. With a pen and no fill they are 0, kBoxSize
    // and kBoxSize + 8. This loop and the sum must walk the same entries.
    uint32_t offset = 0;
    for (int i = 0; i < count; ++i) {
        (*tags)[i] = afs_pci_property_tag{properties[i].id, offset, properties[i].size, 1};
        char* value = *data + offset;
        switch (properties[i].id) {
            case word_shape::kTextBoxData:
                std::memcpy(value, block, word_shape::kBoxSize);
                break;
            case word_shape::kText:
                std::memcpy(value, &content, sizeof content);
                break;
            case word_shape::kPen:
                // The width takes bytes 0 to 3, the colour 5 to 7 and the line style 8 and 9. The
                // shifts put the colour's high byte first whatever the machine's byte order:
                // 0xFF8040 is stored as FF, 80, 40.
                std::memcpy(value, &width, sizeof width);
                value[5] = static_cast<char>((border >> 16) & 0xFF);
                value[6] = static_cast<char>((border >> 8) & 0xFF);
                value[7] = static_cast<char>(border & 0xFF);
                std::memcpy(value + 8, &lineStyle, sizeof lineStyle);
                break;
            case word_shape::kFill:
                value[1] = static_cast<char>((fill >> 16) & 0xFF);
                value[2] = static_cast<char>((fill >> 8) & 0xFF);
                value[3] = static_cast<char>(fill & 0xFF);
                break;
        }
        offset += properties[i].size;
    }

    afs_pci_shape_header header{};
    header.SetKind(shape_kind::kTextBox2);
    header.SetEdges(rect[0], rect[1], rect[2], rect[3]);
    // The edges came from the table's frame, which is measured on the page, so both directions are
    // tied to the page.
    if (framed) {
        header.horizontal = nuvik::pci_place::kHorizontalOnPage;
        header.vertical = nuvik::pci_place::kVerticalOnPage;
    }
    header.SetPropertyCount(static_cast<int16_t>(count));
    tableTextboxMode = 1;
    return shape->SetShapeData(header, data, tags);
}

// Converts the table, writes it as a shape and cleans up. A failed conversion skips the writing
// but not the release of the content copy, the shape or the CSS writer. boxTable is set just for
// the length of WriteShape.
long CWordGraphics::WriteTable(CTable* table) {
    CShape shape{};
    long err = ConvertTableToTextbox(table, &shape);
    boxTable = table;
    if (err == 0) err = WriteShape(&shape);
    boxTable = nullptr;
    // A cell copy that the shape writer did not take is freed here.
    long length = 0;
    // The slot lies in the shape's own data, so the pointer has to be read before DisposeShape.
    // Freeing it releases just the copied block, not the handles it shares with the table's cell.
    if (char* slot = shape.GetPropertyData(word_shape::kText, &length); slot != nullptr && length >= 8) {
        char* content = nullptr;
        std::memcpy(&content, slot, sizeof content);
        if (content != nullptr) wrapper.DisposePointer(content);
    }
    long disposed = shape.DisposeShape();
    if (err == 0) err = disposed;
    if (err == 0) err = Flush();
    cssWriter.writer.Dispose();
    return err;
}
