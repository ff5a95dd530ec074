// A floating table outside retained layout is a text box: its object's data
// holds 128-byte box records, the first for the box (or for a group of
// boxes), the others for the boxes of a group, and the table's cell areas
// hold the boxes' texts. Each box becomes one text-box shape on the page.
#include <algorithm>
#include <cstring>

#include "RtfInternal.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"

namespace rtf {

// A box record as the writers read it (bounds and insets in points).
struct BoxRecord {
    uint32_t line = 0, fill = 0;
    int64_t dashing = 0, width = 0, direction = 0, behind = 0;
    short insets[4] = {};  // top, left, bottom, right
    short top = 0, left = 0, bottom = 0, right = 0;
    short wrap = 0;
};

namespace {

namespace T = textbox_layout;
constexpr long kEmuPerPoint = 12700;
constexpr long kTextBoxShape = 202;

// Fills of 0 or 0x80FFFFFF and lines of 0xFFFFFF (with or without bit 31)
// stand for none.
bool no_fill(uint32_t rgb) { return rgb == 0 || rgb == 0x80FFFFFF; }
bool no_line(uint32_t rgb) { return (rgb & 0xFFFFFF) == 0xFFFFFF; }

BoxRecord read_box(const unsigned char* r) {
    BoxRecord b;
    b.line = tv::read_u32_le(r + T::kLineColorOff);
    b.fill = tv::read_u32_le(r + T::kFillColorOff);
    b.dashing = tv::read_i64_le(r + T::kLineDashOff);
    b.width = tv::read_i64_le(r + T::kLineWidthOff);
    b.direction = tv::read_i64_le(r + T::kDirectionOff);
    b.behind = tv::read_i64_le(r + T::kLayeringOff);
    for (int k = 0; k < 4; ++k) b.insets[k] = tv::read_i16_le(r + T::kInsetsOff + 2 * k);
    b.top = tv::read_i16_le(r + T::kBoundsOff);
    b.left = tv::read_i16_le(r + T::kBoundsOff + 2);
    b.bottom = tv::read_i16_le(r + T::kBoundsOff + 4);
    b.right = tv::read_i16_le(r + T::kBoundsOff + 6);
    b.wrap = tv::read_i16_le(r + T::kWrapOff);
    return b;
}

// 0x00RRGGBB as the drawing format's 0x00BBGGRR.
long bgr_of(uint32_t rgb) {
    return static_cast<long>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

}  // namespace

long c_rtfwritefilter::rtf_write_textbox(c_object* object, const pararecord& para) {
    rtf_write_iorec& io = *io_;
    char** data = object->get_object_hndl();
    long size = 0;
    cofif_ourgethandlesize(io.callback, data, &size);
    const long count = data != nullptr && *data != nullptr ? size / static_cast<long>(T::kSize) : 0;
    c_table* table = nullptr;
    for (long t = 0; t < io.table_count && table == nullptr; ++t)
        if ((*io.table_hndl)[t].get_table_no() == object->get_table_no()) table = &(*io.table_hndl)[t];
    // Without box records the table would be lost: it stands in a shape
    // at its own frame instead.
    if (count == 0) return writeFloatingTable(object, para);
    if (table == nullptr) return 0;
    c_area** areas = nullptr;
    table->get_cellareainfo(&areas);
    long area_bytes = 0;
    cofif_ourgethandlesize(io.callback, reinterpret_cast<char**>(areas), &area_bytes);
    const long area_count =
        areas != nullptr && *areas != nullptr ? area_bytes / static_cast<long>(c_area::kRecordSize) : 0;
    if (area_count == 0) return 0;

    // The records are copied: writing the boxes' texts may move blocks.
    std::vector<BoxRecord> boxes;
    for (long k = 0; k < count; ++k)
        boxes.push_back(read_box(reinterpret_cast<const unsigned char*>(*data) + k * T::kSize));
    // A group needs at least one box beside its own record.
    const bool group = (*data)[T::kGroupOff] != 0 && count > 1;
    io.in_textbox = 1;
    const long saved_type = io.area_type;
    const long err = group ? rtf_write_grouped_textbox(object, boxes, areas, area_count)
                           : rtf_write_simple_textbox(object, boxes.front(), &(*areas)[0], nullptr);
    io.area_type = saved_type;
    io.in_textbox = 0;
    return err;
}

void c_rtfwritefilter::textbox_properties(const BoxRecord& box, uint32_t line, uint32_t fill, bool child) {
    shape_property(792, kTextBoxShape);
    if (no_fill(fill))
        shape_property(738, 0);
    else
        shape_property(793, bgr_of(fill));
    if (no_line(line))
        shape_property(530, 0);
    else if (child || bgr_of(line) != 0)
        shape_property(794, bgr_of(line));
    if (box.dashing > 0) shape_property(1021, shape_dashing_of(static_cast<int>(box.dashing)));
    if (box.width > 0) shape_property(795, (box.width >> 16) * kEmuPerPoint);
    if (box.direction > 0) shape_property(1033, shape_text_flow_of(box.direction));
    if (box.behind == 1) shape_property(1045, 1);
    shape_property(1015, box.insets[1] * kEmuPerPoint);
    shape_property(800, box.insets[0] * kEmuPerPoint);
    shape_property(1022, box.insets[3] * kEmuPerPoint);
    shape_property(1034, box.insets[2] * kEmuPerPoint);
}

void c_rtfwritefilter::textbox_place(c_object* object, const BoxRecord& box) {
    word(728, box.left * 20L);
    word(565, box.top * 20L);
    word(759, box.right * 20L);
    word(789, box.bottom * 20L);
    word(729, object->get_area_type() == c_area::kMainText ? 0 : 1);
    // The bounds are the page's, as the table's cells are.
    word(804);
    word(1027);
    word(805);
    word(1028);
    word(526, shape_wrap_of(box.wrap));
    if (box.behind == 1) word(cw::kBelowText, 1);
}

long c_rtfwritefilter::textbox_text(c_area* area) {
    put('{');
    word(566);
    put(' ');
    const long err = write_area(area, -1, -1);
    put('}');
    return err;
}

long c_rtfwritefilter::rtf_write_simple_textbox(c_object* object, const BoxRecord& box, c_area* area,
                                                const BoxRecord* group) {
    put('{');
    word(cw::kShape);
    put('{');
    word(cw::kDestination);
    word(727);
    textbox_place(object, box);
    // The boxes of a group take the group's colours, a black line too.
    if (group != nullptr)
        textbox_properties(box, group->line, group->fill, true);
    else
        textbox_properties(box, box.line, box.fill, false);
    const long err = textbox_text(area);
    put("}}");
    return err;
}

long c_rtfwritefilter::rtf_write_grouped_textbox(c_object* object, const std::vector<BoxRecord>& boxes,
                                                 c_area** areas, long area_count) {
    // Readers fit a grouped box to its text, so each box of the group
    // stands on the page at its own bounds (the group's coordinates are
    // the page's). Box i holds cell area i - 1; a box without one is left
    // out.
    long err = 0;
    for (size_t i = 1; i < boxes.size() && static_cast<long>(i) - 1 < area_count; ++i) {
        const long e = rtf_write_simple_textbox(object, boxes[i], &(*areas)[i - 1], &boxes.front());
        if (err == 0) err = e;
    }
    return err;
}

}  // namespace rtf
