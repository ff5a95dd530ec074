// Accessors of the cofif table and object records.
#include "frame/table_records.h"

#include <cstring>
#include <initializer_list>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/mac.h"

// ---- c_tableobject ------------------------------------------------------

void c_tableobject::gettablefixframe(tablefixframe* out) {
    // The structure is filled byte for byte, so its memory layout must equal the stored layout. If
    // the current record cannot be reached, copy_out leaves the whole structure zeroed.
    if (out) copy_out(kFrameOff, out, sizeof *out);
}
void c_tableobject::settablefixframe(const tablefixframe* in) {
    // A null input leaves the record as it was. This differs from the slot setters further down,
    // where null clears the stored value.
    if (in) copy_in(kFrameOff, in, sizeof *in);
}
short c_tableobject::getcells_in_table() { return get_field<int16_t>(kCellsOff); }
// Only the stored count changes. The cell records live behind another handle of c_table and are
// not resized to match.
void c_tableobject::setcells_in_table(short v) { set_field<int16_t>(kCellsOff, v); }
short c_tableobject::getborders_in_table() { return get_field<int16_t>(kBordersOff); }
void c_tableobject::setborders_in_table(short v) { set_field<int16_t>(kBordersOff, v); }
unsigned char c_tableobject::gettable_growable() { return get_field<uint8_t>(kGrowableOff); }
void c_tableobject::settable_growable(unsigned char v) { set_field<uint8_t>(kGrowableOff, v); }

// ---- c_cellinfo ---------------------------------------------------------

short c_cellinfo::getcell_left() { return get_field<int16_t>(kLeftOff); }
void c_cellinfo::setcell_left(short v) { set_field<int16_t>(kLeftOff, v); }
short c_cellinfo::getcell_right() { return get_field<int16_t>(kRightOff); }
void c_cellinfo::setcell_right(short v) { set_field<int16_t>(kRightOff, v); }
short c_cellinfo::getcell_top() { return get_field<int16_t>(kTopOff); }
void c_cellinfo::setcell_top(short v) { set_field<int16_t>(kTopOff, v); }
short c_cellinfo::getcell_bottom() { return get_field<int16_t>(kBottomOff); }
void c_cellinfo::setcell_bottom(short v) { set_field<int16_t>(kBottomOff, v); }
unsigned char c_cellinfo::get_cell_textplacement() { return get_field<uint8_t>(kPlacementOff); }
void c_cellinfo::set_cell_textplacement(unsigned char v) { set_field<uint8_t>(kPlacementOff, v); }
unsigned int c_cellinfo::get_cell_background_color() { return get_field<uint32_t>(kBackColorOff); }
// Writes this colour field alone. The RGB value has its own offset and is not derived from it, so
// a caller that wants both changed must call both setters.
void c_cellinfo::set_cell_background_color(unsigned int v) { set_field<uint32_t>(kBackColorOff, v); }
unsigned int c_cellinfo::get_cell_background_color_in_rgb() { return get_field<uint32_t>(kBackRgbOff); }
void c_cellinfo::set_cell_background_color_in_rgb(unsigned int v) { set_field<uint32_t>(kBackRgbOff, v); }
// The field is read as 64 bits and returned as long, so the full value survives only where long is
// 64 bits wide.
long c_cellinfo::get_cell_background_pattern() { return get_field<int64_t>(kBackPatternOff); }
void c_cellinfo::set_cell_background_pattern(long v) { set_field<int64_t>(kBackPatternOff, v); }
unsigned char c_cellinfo::get_cell_vert_or_horiz_text() { return get_field<uint8_t>(kVertTextOff); }
void c_cellinfo::set_cell_vert_or_horiz_text(unsigned char v) { set_field<uint8_t>(kVertTextOff, v); }
unsigned char c_cellinfo::get_cell_diagonaltype() { return get_field<uint8_t>(kDiagTypeOff); }
void c_cellinfo::set_cell_diagonaltype(unsigned char v) { set_field<uint8_t>(kDiagTypeOff, v); }
unsigned char c_cellinfo::get_cell_diagonal_width() { return get_field<uint8_t>(kDiagWidthOff); }
void c_cellinfo::set_cell_diagonal_width(unsigned char v) { set_field<uint8_t>(kDiagWidthOff, v); }
unsigned int c_cellinfo::get_cell_diagonal_color() { return get_field<uint32_t>(kDiagColorOff); }
void c_cellinfo::set_cell_diagonal_color(unsigned int v) { set_field<uint32_t>(kDiagColorOff, v); }
unsigned int c_cellinfo::get_cell_diagonal_color_in_rgb() { return get_field<uint32_t>(kDiagRgbOff); }
void c_cellinfo::set_cell_diagonal_color_in_rgb(unsigned int v) { set_field<uint32_t>(kDiagRgbOff, v); }
long c_cellinfo::get_cell_diagonal_pattern() { return get_field<int64_t>(kDiagPatternOff); }
void c_cellinfo::set_cell_diagonal_pattern(long v) { set_field<int64_t>(kDiagPatternOff, v); }
short c_cellinfo::get_cell_flags() { return get_field<int16_t>(kFlagsOff); }
void c_cellinfo::set_cell_flags(short v) { set_field<int16_t>(kFlagsOff, v); }
unsigned int c_cellinfo::get_ColorType() { return get_field<uint32_t>(kColorTypeOff); }
void c_cellinfo::set_ColorType(unsigned int v) { set_field<uint32_t>(kColorTypeOff, v); }
// Four 32-bit values lie in a row in the order left, top, right, bottom. The 16-bit Rect read by
// read_rect has another order, top first, so the two readers are not interchangeable.
FixedRect c_cellinfo::get_internal_margins() {
    FixedRect r;
    r.left = get_field<int32_t>(kMarginsOff);
    r.top = get_field<int32_t>(kMarginsOff + 4);
    r.right = get_field<int32_t>(kMarginsOff + 8);
    r.bottom = get_field<int32_t>(kMarginsOff + 12);
    return r;
}
void c_cellinfo::set_internal_margins(FixedRect v) {
    // The four offsets must stay the same as in get_internal_margins. Each edge is written on its
    // own, so the record holds a mix of old and new margins until the last call is done.
    set_field<int32_t>(kMarginsOff, v.left);
    set_field<int32_t>(kMarginsOff + 4, v.top);
    set_field<int32_t>(kMarginsOff + 8, v.right);
    set_field<int32_t>(kMarginsOff + 12, v.bottom);
}
long c_cellinfo::get_cell_header_footer_hint() { return get_field<int64_t>(kHintOff); }
void c_cellinfo::set_cell_header_footer_hint(long v) { set_field<int64_t>(kHintOff, v); }

// ---- c_borderinfo -------------------------------------------------------

short c_borderinfo::getborder_stpt_xvalue() { return get_field<int16_t>(kStartXOff); }
void c_borderinfo::setborder_stpt_xvalue(short v) { set_field<int16_t>(kStartXOff, v); }
short c_borderinfo::getborder_stpt_yvalue() { return get_field<int16_t>(kStartYOff); }
void c_borderinfo::setborder_stpt_yvalue(short v) { set_field<int16_t>(kStartYOff, v); }
short c_borderinfo::getborder_endpt_xvalue() { return get_field<int16_t>(kEndXOff); }
void c_borderinfo::setborder_endpt_xvalue(short v) { set_field<int16_t>(kEndXOff, v); }
short c_borderinfo::getborder_endpt_yvalue() { return get_field<int16_t>(kEndYOff); }
void c_borderinfo::setborder_endpt_yvalue(short v) { set_field<int16_t>(kEndYOff, v); }
long c_borderinfo::getline_pat() { return get_field<int64_t>(kPatternOff); }
void c_borderinfo::setline_pat(long v) { set_field<int64_t>(kPatternOff, v); }
unsigned int c_borderinfo::getline_color() { return get_field<uint32_t>(kColorOff); }
void c_borderinfo::setline_color(unsigned int v) { set_field<uint32_t>(kColorOff, v); }
unsigned int c_borderinfo::getline_color_in_rgb() { return get_field<uint32_t>(kRgbOff); }
// Stored apart from the value at kColorOff, with no conversion between the two.
void c_borderinfo::setline_color_in_rgb(unsigned int v) { set_field<uint32_t>(kRgbOff, v); }
unsigned char c_borderinfo::getborder_type() { return get_field<uint8_t>(kTypeOff); }
void c_borderinfo::setborder_type(unsigned char v) { set_field<uint8_t>(kTypeOff, v); }
unsigned char c_borderinfo::getborder_width() { return get_field<uint8_t>(kWidthOff); }
void c_borderinfo::setborder_width(unsigned char v) { set_field<uint8_t>(kWidthOff, v); }
unsigned char c_borderinfo::getborder_width_hundredths() { return get_field<uint8_t>(kWidthHundredthsOff); }
// The hundredths have a byte of their own beside the one at kWidthOff. Neither setter carries over
// into the other, so changing a width fully means setting both.
void c_borderinfo::setborder_width_hundredths(unsigned char v) { set_field<uint8_t>(kWidthHundredthsOff, v); }
short c_borderinfo::getborder_flags() { return get_field<int16_t>(kFlagsOff); }
void c_borderinfo::setborder_flags(short v) { set_field<int16_t>(kFlagsOff, v); }
unsigned int c_borderinfo::get_ColorType() { return get_field<uint32_t>(kColorTypeOff); }
void c_borderinfo::set_ColorType(unsigned int v) { set_field<uint32_t>(kColorTypeOff, v); }

// ---- c_table ------------------------------------------------------------

namespace {
// Loads one pointer-sized value from the object's own bytes; H is the handle type and is deduced
// from out. A null out is ignored, so the caller's variable then stays untouched.
template <class H>
void get_slot(const unsigned char* base, size_t off, H* out) {
    if (out) *out = tv::load_ptr<H>(base + off);
}
// Stores the handle that in points to. A null in writes H{}, a null pointer, and so empties the
// slot. The handle that was there is overwritten and not disposed.
template <class H>
void set_slot(unsigned char* base, size_t off, const H* in) {
    tv::store_ptr<H>(base + off, in ? *in : H{});
}
// Reads 8 bytes as four signed 16-bit values in the order top, left, bottom, right. Neither
// pointer is tested here, so the caller must have checked out.
void read_rect(const unsigned char* p, Rect* out) {
    out->top = tv::read_i16_le(p);
    out->left = tv::read_i16_le(p + 2);
    out->bottom = tv::read_i16_le(p + 4);
    out->right = tv::read_i16_le(p + 6);
}
}  // namespace

// Hands out the stored handle itself and not a copy of the records, so changes made through it are
// seen by the table. After disposecofiftabledata such a handle must no longer be used.
void c_table::get_table_info(c_tableobject*** out) const { get_slot(bytes(), kTableInfoOff, out); }
// Takes the address of a handle, not the handle. Pass null to empty the slot, and dispose of the
// old handle beforehand if nothing else holds it.
void c_table::set_table_info(c_tableobject*** in) { set_slot(bytes(), kTableInfoOff, in); }
void c_table::get_cell_info(c_cellinfo*** out) const { get_slot(bytes(), kCellInfoOff, out); }
void c_table::set_cell_info(c_cellinfo*** in) { set_slot(bytes(), kCellInfoOff, in); }
void c_table::get_border_info(c_borderinfo*** out) const { get_slot(bytes(), kBorderInfoOff, out); }
void c_table::set_border_info(c_borderinfo*** in) { set_slot(bytes(), kBorderInfoOff, in); }
void c_table::get_cellareainfo(c_area*** out) const { get_slot(bytes(), kCellAreasOff, out); }
void c_table::set_cellareainfo(c_area*** in) { set_slot(bytes(), kCellAreasOff, in); }
unsigned int c_table::get_table_no() const { return tv::read_u32_le(bytes() + kTableNoOff); }
void c_table::set_table_no(unsigned int v) { tv::write_u32_le(bytes() + kTableNoOff, v); }

// Releases the blocks behind the four handles of the table. It does not walk the records in them,
// so handles kept inside an area or another record have to be released before this call, while
// they can still be reached.
void c_table::disposecofiftabledata(host_sel::callback_t callback) {
    for (size_t off : {kTableInfoOff, kCellInfoOff, kBorderInfoOff, kCellAreasOff}) {
        char** handle = tv::load_ptr<char**>(bytes() + off);
        // A slot never filled or already cleared is skipped, which lets a partly built table be
        // disposed.
        if (handle == nullptr) continue;
        cofif_ourdisposehandle(callback, &handle);
        // The dispose call was given the address of the local variable, so the slot still holds
        // the old value until this line. Without it a second call would release the same block
        // twice.
        tv::store_ptr<char**>(bytes() + off, nullptr);
    }
}

// ---- c_object -----------------------------------------------------------

unsigned int c_object::get_text_buffer_location() const { return tv::read_u32_le(bytes() + kLocationOff); }
// Like the other fields of c_object, this one lies in the object's own bytes. No record index,
// handle or locate is involved, so the write cannot miss.
void c_object::set_text_buffer_location(unsigned int v) { tv::write_u32_le(bytes() + kLocationOff, v); }
short c_object::get_object_type() const { return tv::read_i16_le(bytes() + kTypeOff); }
void c_object::set_object_type(short v) { tv::store_le<int16_t>(bytes() + kTypeOff, v); }
char** c_object::get_object_hndl() const { return tv::load_ptr<char**>(bytes() + kDataOff); }
// Replaces the stored handle without disposing of the old one, so the caller has to deal with that
// one first.
void c_object::set_object_hndl(char** v) { tv::store_ptr(bytes() + kDataOff, v); }
short c_object::get_hsize() const { return tv::read_i16_le(bytes() + kHSizeOff); }
void c_object::set_hsize(short v) { tv::store_le<int16_t>(bytes() + kHSizeOff, v); }
short c_object::get_vsize() const { return tv::read_i16_le(bytes() + kVSizeOff); }
void c_object::set_vsize(short v) { tv::store_le<int16_t>(bytes() + kVSizeOff, v); }
// Either pointer may be null when only one coordinate is wanted.
void c_object::get_top_left(short* top, short* left) const {
    if (top) *top = tv::read_i16_le(bytes() + kTopOff);
    if (left) *left = tv::read_i16_le(bytes() + kLeftOff);
}
// The order is top, then left. Both are short, so the compiler will not notice swapped arguments.
void c_object::set_top_left(short top, short left) {
    tv::store_le<int16_t>(bytes() + kTopOff, top);
    tv::store_le<int16_t>(bytes() + kLeftOff, left);
}
unsigned char c_object::get_floating() const { return bytes()[kFloatingOff]; }
// Reads the same byte as get_floating; there is one stored value with two getters.
unsigned char c_object::get_base() const { return bytes()[kFloatingOff]; }
// This is the setter for the shared byte, so it also changes what get_floating returns.
void c_object::set_base(unsigned char v) { bytes()[kFloatingOff] = v; }
unsigned char c_object::getpictbit() const { return bytes()[kPictBitOff]; }
void c_object::setpictbit(unsigned char v) { bytes()[kPictBitOff] = v; }
short c_object::getpictheight() const { return tv::read_i16_le(bytes() + kPictHeightOff); }
void c_object::setpictheight(short v) { tv::store_le<int16_t>(bytes() + kPictHeightOff, v); }
short c_object::getpictwidth() const { return tv::read_i16_le(bytes() + kPictWidthOff); }
void c_object::setpictwidth(short v) { tv::store_le<int16_t>(bytes() + kPictWidthOff, v); }
int c_object::get_h_resolution() const { return tv::read_i32_le(bytes() + kHResOff); }
void c_object::set_h_resolution(int v) { tv::store_le<int32_t>(bytes() + kHResOff, v); }
int c_object::get_v_resolution() const { return tv::read_i32_le(bytes() + kVResOff); }
void c_object::set_v_resolution(int v) { tv::store_le<int32_t>(bytes() + kVResOff, v); }
long c_object::getdatetimeflags() const { return tv::read_i64_le(bytes() + kDateTimeOff); }
void c_object::setdatetimeflags(long v) { tv::store_le<int64_t>(bytes() + kDateTimeOff, v); }
unsigned char c_object::get_FSSpec_flag() const { return bytes()[kFileFlagOff]; }
// The value 1 has an effect beyond this field: get_image_file_info treats the object's data as
// file information only when the flag is exactly 1.
void c_object::set_FSSpec_flag(unsigned char v) { bytes()[kFileFlagOff] = v; }
long c_object::get_dest_image_type() const { return tv::read_i64_le(bytes() + kDestTypeOff); }
void c_object::set_dest_image_type(long v) { tv::store_le<int64_t>(bytes() + kDestTypeOff, v); }
void c_object::get_cell_no(Rect* out) const {
    if (out) read_rect(bytes() + kCellNoOff, out);
}
void c_object::set_cell_no(const Rect* in) {
    // Null stands for an all-zero rectangle and overwrites the stored one; it does not mean "leave
    // unchanged".
    Rect r = in ? *in : Rect{0, 0, 0, 0};
    // The order and the steps of 2 must match read_rect. A rectangle with top 1, left 2, bottom 3
    // and right 4 is stored as the bytes 01 00 02 00 03 00 04 00.
    tv::store_le<int16_t>(bytes() + kCellNoOff, r.top);
    tv::store_le<int16_t>(bytes() + kCellNoOff + 2, r.left);
    tv::store_le<int16_t>(bytes() + kCellNoOff + 4, r.bottom);
    tv::store_le<int16_t>(bytes() + kCellNoOff + 6, r.right);
}
unsigned int c_object::get_table_no() const { return tv::read_u32_le(bytes() + kTableNoOff); }
void c_object::set_table_no(unsigned int v) { tv::write_u32_le(bytes() + kTableNoOff, v); }
cofif_object_record c_object::get_objectrecord() const {
    cofif_object_record r;
    // The length comes from the raw array, so the object must hold at least that many bytes from
    // kLocationOff on. This is a plain byte copy: later changes to the object do not reach it, and
    // any handle among the bytes is shared, not duplicated.
    std::memcpy(r.raw, bytes() + kLocationOff, sizeof r.raw);
    return r;
}
cofif_image_object_file_information* c_object::get_image_file_info() const {
    // With any other flag value the data block may hold something else, so it is not interpreted
    // as file information.
    if (get_FSSpec_flag() != 1) return nullptr;
    char** data = get_object_hndl();
    // The order matters: the handle is checked for null, then for validity, and only then
    // dereferenced to see whether it has a block.
    if (data == nullptr || !IsHandleValid(data) || *data == nullptr) return nullptr;
    // A block shorter than the structure is refused, so that reading the last member cannot run
    // past its end. The cast keeps the comparison in Size, where a negative size counts as too
    // small.
    if (GetHandleSize(data) < static_cast<Size>(sizeof(cofif_image_object_file_information))) return nullptr;
    // The pointer leads into the handle's block and is not a copy. It must not be freed by the
    // caller, and it goes stale once the block is moved or disposed.
    return reinterpret_cast<cofif_image_object_file_information*>(*data);
}

// Any null gives false, even when both are null. All four edges must agree, so two empty
// rectangles at different places are not equal.
bool cofif_equalrects(const Rect* a, const Rect* b) {
    return a != nullptr && b != nullptr && a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}
