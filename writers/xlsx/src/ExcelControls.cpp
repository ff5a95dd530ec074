// The form controls of a worksheet: push buttons, check boxes, radio
// buttons, text fields, combo and list boxes, each a shape of the sheet's
// VML drawing with the client data that makes it that control.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/engine_records.h"
#include "frame/picture_records.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CShape.h"
#include "officemodel/CellValue.h"
#include "ooxml/DrawingShapes.h"
#include "ooxml/XMLEscape.h"
#include "xlsx/ExcelComments.h"
#include "xlsx/ExcelDrawing.h"

namespace {
// The order of these values matters: IsControl, ShowsText and the list branch of ControlData test
// ranges of them, so a new kind can't simply be slipped in between.
constexpr uint16_t kPushButton = 20, kRadioButton = 21, kCheckBox = 22, kTextField = 23, kMultiLineField = 24,
                   kComboBox = 25, kListBox = 26, kMultipleListBox = 27, kPasswordField = 28;
constexpr unsigned kText = 0x1010, kTextRuns = 0x1012;
// Radio buttons and check boxes reach a little further than their boxes,
// so that their labels show.
constexpr double kMarkWidth = 12, kMarkHeight = 4;
constexpr size_t kItemSize = 8;  // bytes of one entry of the item table

// Single and multiple list boxes share one object type and differ later by their SelType. Text,
// multi-line and password fields all reach the default.
const char* ObjectType(uint16_t kind) {
    switch (kind) {
        case kPushButton:
            return "Button";
        case kRadioButton:
            return "Radio";
        case kCheckBox:
            return "Checkbox";
        case kComboBox:
            return "Drop";
        case kListBox:
        case kMultipleListBox:
            return "List";
        default:
            return "Edit";
    }
}

// Packs the channels with red highest: red 255, green 128, blue 0 make 0xFF8000.
std::string ColourText(const afs_pci_rgb& c) {
    return "#" + drawing_shapes::Hex6((static_cast<uint32_t>(c.red) << 16) |
                                      (static_cast<uint32_t>(c.green) << 8) | c.blue);
}

// True for 20 to 24 and for 28. Combo and list boxes are left out because they show their items,
// which ControlData writes.
bool ShowsText(uint16_t kind) { return kind <= kMultiLineField || kind == kPasswordField; }

// A UTF-16 pointer block as escaped UTF-8.
std::string ItemText(CWrapper host, char* block) {
    if (block == nullptr) return {};
    const long size = host.GetPtrSize(block);
    // A negative size counts as empty and an odd last byte is dropped, so the copy below never
    // reads past the block.
    std::vector<uint16_t> units(static_cast<size_t>(std::max<long>(size, 0) / 2));
    if (!units.empty()) std::memcpy(units.data(), block, units.size() * 2);
    return xmlescape::EscapeUtf16(units.data(), units.size(), xmlescape::Context::Text);
}
}  // namespace

// Accepts null, so callers can pass a shape without checking it first.
bool CExcelComments::IsControl(const CShape* shape) {
    return shape != nullptr && shape->GetKind() >= kPushButton && shape->GetKind() <= kPasswordField;
}

// Builds the caption or entry as one stretch of markup per style run. It reads the form field's
// value, so it has to run before ControlData, which releases that value.
std::string CExcelComments::ControlRuns(const CShape& shape) const {
    long textLength = 0, runsLength = 0;
    const char* text = shape.GetPropertyData(kText, &textLength);
    // A field without text of its own shows its value (a text field's
    // entry, a button's caption) in its one run's size and colour.
    std::string value;
    if (text == nullptr) {
        long length = 0;
        const char* data = shape.GetPropertyData(pci_layout::kFormField, &length);
        afs_pci_intractiveform_info field{};
        // A missing or too short record leaves the value empty instead of reading past the
        // property.
        if (data != nullptr && length >= static_cast<long>(sizeof field)) {
            std::memcpy(&field, data, sizeof field);
            value = ItemText(m_host, field.value);
        }
    }
    const char* runs = shape.GetPropertyData(kTextRuns, &runsLength);
    const afs_pci_property_tag* tag = shape.GetTagByName(kTextRuns);
    // Without a run record there is no font, size or colour to wrap the value in, so it goes out
    // plain; it is empty when the shape has text of its own.
    if (runs == nullptr || tag == nullptr) return value;
    // Runs are read within the property, whatever its tag's count says.
    const size_t count =
        std::min<size_t>(tag->count, static_cast<size_t>(runsLength) / sizeof(afs_pci_shape_text_prop));
    std::string xml;
    for (size_t r = 0; r < count; ++r) {
        afs_pci_shape_text_prop run;
        std::memcpy(&run, runs + r * sizeof run, sizeof run);
        const CFont* font = m_document->m_fonts.GetIndexFont(run.font_index);
        const bool named = font != nullptr && font->m_name != nullptr;
        // Sizes are written in twentieths, so 12 becomes 240. Without a font name the whole font
        // element is left out, size and colour included; the same flag decides the closing tag
        // below.
        if (named)
            xml += "<font face=\"" +
                   xmlescape::Escape(font->m_name, static_cast<size_t>(m_host.GetPtrSize(font->m_name)),
                                     xmlescape::Context::Attribute) +
                   "\" size=\"" + std::to_string(static_cast<long>(run.size * 20)) + "\" color=\"" +
                   ColourText(run.colour) + "\">";
        std::string open, close;
        // Opening tags are appended and closing tags put in front, which keeps them nested: bold
        // and italic open as b, i and close as i, b.
        auto tag2 = [&](bool on, const char* name) {
            if (!on) return;
            open += std::string("<") + name + ">";
            close = std::string("</") + name + ">" + close;
        };
        namespace flag = pci_text_flag;
        tag2(run.flags & flag::kBold, "b");
        tag2(run.flags & flag::kItalic, "i");
        tag2(run.flags & (flag::kUnderline | flag::kDoubleUnderline), "u");
        tag2(run.flags & flag::kSubscript, "sub");
        // Subscript wins when a run carries both flags.
        tag2((run.flags & flag::kSuperscript) && !(run.flags & flag::kSubscript), "sup");
        tag2(run.flags & flag::kStrikethrough, "s");
        // The field's value goes into the first run alone, or it would repeat for every run.
        // Otherwise the run's length is cut to the text: with 10 bytes of text, offset 8 and
        // length 5 give 2 bytes, and an offset of 10 or more gives none.
        xml += open;
        // The run's bytes, within the text property.
        if (text == nullptr && r == 0)
            xml += value;
        else if (text != nullptr && run.text_offset < static_cast<uint64_t>(textLength))
            xml += xmlescape::Escape(
                text + run.text_offset,
                std::min<size_t>(run.text_length, static_cast<size_t>(textLength) - run.text_offset),
                xmlescape::Context::Text);
        xml += close;
        if (named) xml += "</font>";
    }
    return xml;
}

// Writes the client data particular to the kind of control, then frees the form field. It works
// once per shape: a second call finds the pointers cleared and gives a control without items or
// selection.
std::string CExcelComments::ControlData(CShape& shape) {
    const uint16_t kind = shape.GetKind();
    long length = 0;
    char* data = shape.GetPropertyData(pci_layout::kFormField, &length);
    afs_pci_intractiveform_info field{};
    // Guards each later use of the field; when it is false the record keeps its zero values.
    const bool present = data != nullptr && length >= static_cast<long>(sizeof field);
    if (present) std::memcpy(&field, data, sizeof field);
    std::string xml;
    if ((kind == kRadioButton || kind == kCheckBox) && present && field.checked == 1)
        xml += "<x:Checked>1</x:Checked>";
    if (kind == kMultiLineField) xml += "<x:MultiLine/>";
    if (kind == kPasswordField) xml += "<x:SecretEdit/>";
    // The number of items comes from the size of the handle, 8 bytes to an entry; 40 bytes are 5
    // items.
    const long items = present && field.items != nullptr
                           ? m_host.GetHandleSize(field.items) / static_cast<long>(kItemSize)
                           : 0;
    if (kind >= kComboBox && kind <= kMultipleListBox && present && field.items != nullptr) {
        // The lines the box shows: all its items when they fit its height.
        long lines = items;
        long runsLength = 0;
        if (const char* runs = shape.GetPropertyData(kTextRuns, &runsLength);
            runs != nullptr && runsLength >= static_cast<long>(sizeof(afs_pci_shape_text_prop))) {
            afs_pci_shape_text_prop first;
            std::memcpy(&first, runs, sizeof first);
            // With 20 items of size 10, a height of 60 is within 200, so the box shows 60 / 10 - 2
            // = 4 lines; a height of 15 would give -1 and is raised to 1. At a height of 300 all
            // 20 stay. A size below 1 skips the division.
            const auto height = static_cast<long>(std::fabs(shape.header.Bottom() - shape.header.Top()));
            const auto size = static_cast<long>(first.size);
            if (size > 0 && height <= items * size) lines = std::max<long>(height / size - 2, 1);
        }
        std::vector<int64_t> chosen;
        if (field.selection != nullptr) {
            const long size = m_host.GetPtrSize(field.selection);
            // The selection is a block of 8-byte item indexes counted from 0, while the client
            // data counts from 1: indexes 0 and 3 are written as 1 and 4. Without a selection, Sel
            // falls back to 1.
            chosen.resize(static_cast<size_t>(std::max<long>(size, 0) / 8));
            if (!chosen.empty()) std::memcpy(chosen.data(), field.selection, chosen.size() * 8);
        }
        xml += "<x:Inc>1</x:Inc><x:Page>" + std::to_string(lines) + "</x:Page><x:Dx>16</x:Dx><x:Sel>" +
               std::to_string(chosen.empty() ? 1 : chosen.front() + 1) + "</x:Sel>";
        // Sel holds just the first chosen item, so a multiple list box names the whole selection
        // again in MultiSel.
        if (kind == kMultipleListBox) {
            xml += "<x:SelType>Multi</x:SelType>";
            if (!chosen.empty()) {
                xml += "<x:MultiSel>";
                for (size_t i = 0; i < chosen.size(); ++i)
                    xml += (i > 0 ? ", " : "") + std::to_string(chosen[i] + 1);
                xml += "</x:MultiSel>";
            }
        } else {
            xml += "<x:SelType>Single</x:SelType>";
        }
        xml += "<x:LCT>Normal</x:LCT>";
        // A null entry still gives an empty ListItem. Leaving it out would shift the items after
        // it away from the selection's indexes.
        for (long i = 0; i < items; ++i) {
            char* item = nullptr;
            std::memcpy(&item, *field.items + i * static_cast<long>(kItemSize), sizeof item);
            xml += "<x:ListItem>" + ItemText(m_host, item) + "</x:ListItem>";
        }
        if (kind == kComboBox) xml += "<x:DropStyle>Combo</x:DropStyle><x:DropLines>8</x:DropLines>";
    }
    // The field's blocks are the writer's once its control is written.
    ReleaseFormField(m_host, shape);
    return xml;
}

// Frees the items, name, value and selection of a control's form field. ControlData calls it for a
// control it has written; a control that never gets there needs the call from elsewhere. Other
// shapes and short records are left untouched.
void CExcelComments::ReleaseFormField(CWrapper host, CShape& shape) {
    if (!IsControl(&shape)) return;
    long length = 0;
    char* data = shape.GetPropertyData(pci_layout::kFormField, &length);
    afs_pci_intractiveform_info field{};
    if (data == nullptr || length < static_cast<long>(sizeof field)) return;
    std::memcpy(&field, data, sizeof field);
    // The items go before their handle, since the handle's block holds the addresses needed to
    // free them.
    if (field.items != nullptr) {
        const long items = host.GetHandleSize(field.items) / static_cast<long>(kItemSize);
        for (long i = 0; i < items; ++i) {
            char* item = nullptr;
            std::memcpy(&item, *field.items + i * static_cast<long>(kItemSize), sizeof item);
            if (item != nullptr) host.DisposePointer(item);
        }
        // The record is packed: its handle is released through an aligned copy.
        char** itemsHandle = field.items;
        host.DisposeHandle(&itemsHandle);
        field.items = nullptr;
    }
    for (char* block : {field.name, field.value, field.selection})
        if (block != nullptr) host.DisposePointer(block);
    // The loop above works on copies of the pointers, so the record's own fields are cleared here.
    field.name = field.value = field.selection = nullptr;
    // Cleared, so that a second release finds nothing to free.
    std::memcpy(data, &field, sizeof field);
}

// Queues the control for Finish, which supplies the shape's id and stacking order. The shape is
// kept in two pieces for that: style is left open so the z-index can follow it, and rest runs from
// the remaining attributes to the closing tag. Shapes that are no control return 0 and are
// ignored.
long CExcelComments::AddControl(CShape* shape, const ExcelSheetGeometry& geometry) {
    if (!IsControl(shape)) return 0;
    const uint16_t kind = shape->GetKind();
    const bool mark = kind == kRadioButton || kind == kCheckBox;
    // The header's edges may stand in either order; sorting them keeps width and height from going
    // negative.
    const double left = std::min(shape->header.Left(), shape->header.Right());
    const double right = std::max(shape->header.Left(), shape->header.Right());
    const double top = std::min(shape->header.Top(), shape->header.Bottom());
    const double bottom = std::max(shape->header.Top(), shape->header.Bottom());
    Control control;
    // The position is cut to whole points, while width and height keep their fractions.
    control.style =
        "position:absolute;margin-left:" + std::to_string(static_cast<int64_t>(geometry.SheetX(left))) +
        "pt;margin-top:" + std::to_string(static_cast<int64_t>(geometry.SheetY(top))) +
        "pt;width:" + cell_value::DoubleToString(right - left) +
        "pt;height:" + cell_value::DoubleToString(bottom - top) + "pt";
    std::string& xml = control.rest;
    if (mark) xml += " filled=\"f\"";
    long length = 0;
    if (const char* fill = shape->GetPropertyData(drawing_shapes::kFill, &length);
        fill != nullptr && length >= static_cast<long>(sizeof(afs_pci_rgb))) {
        afs_pci_rgb colour;
        std::memcpy(&colour, fill, sizeof colour);
        xml += " fillcolor=\"" + ColourText(colour) + "\"";
    }
    if (mark) xml += " stroked=\"f\"";
    // The colour lies inside the pen record, so the property need only reach to the colour's end;
    // a shorter one leaves the attribute out.
    if (const char* pen = shape->GetPropertyData(drawing_shapes::kPen, &length);
        pen != nullptr && length >= static_cast<long>(offsetof(afs_pci_pen, colour) + sizeof(afs_pci_rgb))) {
        afs_pci_rgb colour;
        std::memcpy(&colour, pen + offsetof(afs_pci_pen, colour), sizeof colour);
        xml += " strokecolor=\"" + ColourText(colour) + "\"";
    }
    xml +=
        " o:insetmode=\"auto\"><v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\">";
    // Has to stay ahead of the ControlData call below, which frees the value that the caption may
    // come from.
    if (ShowsText(kind)) xml += ControlRuns(*shape);
    // The anchor: column and offset of each edge, whole points.
    std::string anchor;
    // Adds one edge as two numbers, the column or row it falls in and the offset within it. The
    // calls below must keep the order left, top, right, bottom, as the anchor is read by position.
    auto edge = [&](bool across, double at, bool last) {
        int64_t index = 0;
        double offset = 0;
        if (across)
            geometry.Column(at, &index, &offset);
        else
            geometry.Row(at, &index, &offset);
        anchor +=
            std::to_string(index) + ", " + std::to_string(static_cast<int64_t>(offset)) + (last ? "" : ", ");
    };
    edge(true, left, false);
    edge(false, top, false);
    // The extra reach for check boxes and radio buttons goes into the anchor alone; the width and
    // height in the style remain those of the box.
    edge(true, right + (mark ? kMarkWidth : 0), false);
    edge(false, bottom + (mark ? kMarkHeight : 0), true);
    xml +=
        std::string("</div></v:textbox><x:ClientData ObjectType=\"") + ObjectType(kind) +
        "\"><x:MoveWithCells/><x:SizeWithCells/><x:AutoFill>False</x:AutoFill><x:AutoLine>False</x:AutoLine>"
        "<x:Anchor>" +
        anchor + "</x:Anchor>" + ControlData(*shape) + "</x:ClientData></v:shape>";
    // The xml reference points into this control, so it must not be used after the move.
    m_controls.push_back(std::move(control));
    return 0;
}
