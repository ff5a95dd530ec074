// Accessors of the cofif text records and the area searches.
#include "frame/text_records.h"

#include <algorithm>
#include <cstring>

#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "frame/host_memory.h"
#include "mac/mac.h"

// ---- c_font -------------------------------------------------------------

char** c_font::get_font_name() { return get_field<char**>(kNameOff); }
// Takes the address of a handle, and null clears the field. The former name is not released here;
// call disposefonthandle first if the record is its last holder.
void c_font::set_font_name(char*** name) { set_field<char**>(kNameOff, name ? *name : nullptr); }
short c_font::get_font_id() { return get_field<int16_t>(kIdOff); }
void c_font::set_font_id(short id) { set_field<int16_t>(kIdOff, id); }
// Works on the current record only, so the iterator must be moved through the fonts to release
// every name. The callback used is the one stored in the iterator.
void c_font::disposefonthandle() {
    char** name = get_font_name();
    if (name == nullptr) return;
    cofif_ourdisposehandle(get_callback(), &name);
    // The handle was disposed through a local copy, so the field in the record has to be cleared
    // by hand. Otherwise a repeated call would dispose of the same name again.
    set_field<char**>(kNameOff, nullptr);
}

// ---- c_style ------------------------------------------------------------

unsigned int c_style::gettbuffindex() { return get_field<uint32_t>(kTextIndexOff); }
void c_style::settbuffindex(unsigned int v) { set_field<uint32_t>(kTextIndexOff, v); }
unsigned int c_style::getstyle() { return get_field<uint32_t>(kStyleOff); }
void c_style::setstyle(unsigned int v) { set_field<uint32_t>(kStyleOff, v); }
unsigned int c_style::get_ext_style() { return get_field<uint32_t>(kExtStyleOff); }
void c_style::set_ext_style(unsigned int v) { set_field<uint32_t>(kExtStyleOff, v); }
long c_style::getcolor() { return get_field<int64_t>(kColorOff); }
void c_style::setcolor(long v) { set_field<int64_t>(kColorOff, v); }
short c_style::getfontid() { return get_field<int16_t>(kFontIdOff); }
void c_style::setfontid(short v) { set_field<int16_t>(kFontIdOff, v); }
int c_style::getfontsize() { return get_field<int32_t>(kFontSizeOff); }
void c_style::setfontsize(int v) { set_field<int32_t>(kFontSizeOff, v); }
unsigned int c_style::get_rgb_foregnd_color() { return get_field<uint32_t>(kRgbForeOff); }
void c_style::set_rgb_foregnd_color(unsigned int v) { set_field<uint32_t>(kRgbForeOff, v); }
unsigned int c_style::get_rgb_backgnd_color() { return get_field<uint32_t>(kRgbBackOff); }
void c_style::set_rgb_backgnd_color(unsigned int v) { set_field<uint32_t>(kRgbBackOff, v); }
short c_style::getfontindex() { return get_field<int16_t>(kFontIndexOff); }
void c_style::set_fontindex(short v) { set_field<int16_t>(kFontIndexOff, v); }
unsigned short c_style::getcharscaling() { return get_field<uint16_t>(kScalingOff); }
// Writes the field that getcharscaling reads; the two form a pair in spite of their different
// names.
void c_style::set_horizontal_Scaling(unsigned short v) { set_field<uint16_t>(kScalingOff, v); }
unsigned int c_style::get_ColorType() { return get_field<uint32_t>(kColorTypeOff); }
// The parameter is long but only the low 32 bits are kept: 0x100000002 is stored as 2, and -1
// reads back as 4294967295.
void c_style::set_ColorType(long v) { set_field<uint32_t>(kColorTypeOff, static_cast<uint32_t>(v)); }
long c_style::get_AnnotType() { return get_field<int64_t>(kAnnotTypeOff); }
void c_style::set_AnnotType(long v) { set_field<int64_t>(kAnnotTypeOff, v); }
long c_style::get_AnnotIndex() { return get_field<int64_t>(kAnnotIndexOff); }
void c_style::set_AnnotIndex(long v) { set_field<int64_t>(kAnnotIndexOff, v); }
float c_style::get_character_spacing() { return get_field<float>(kCharSpacingOff); }
void c_style::set_character_spacing(float v) { set_field<float>(kCharSpacingOff, v); }
void c_style::clear_curr_record() {
    // The buffer spans the entire record, so copy_in writes only if all kRecordSize bytes lie
    // inside the block. A cut-off last record is left as it was, and the index does not move.
    unsigned char zero[kRecordSize] = {};
    copy_in(0, zero, kRecordSize);
}

// ---- c_ptobuf -----------------------------------------------------------

unsigned int c_ptobuf::get_tbuf_index() { return get_field<uint32_t>(kTextIndexOff); }
void c_ptobuf::set_tbuf_index(unsigned int v) { set_field<uint32_t>(kTextIndexOff, v); }
unsigned int c_ptobuf::get_pnum() { return get_field<uint32_t>(kPnumOff); }
void c_ptobuf::set_pnum(unsigned int v) { set_field<uint32_t>(kPnumOff, v); }
void c_ptobuf::clear_curr_record() {
    unsigned char zero[kRecordSize] = {};
    copy_in(0, zero, kRecordSize);
}

// ---- c_para -------------------------------------------------------------

int c_para::get_lm() { return get_field<int32_t>(kLeftOff); }
void c_para::set_lm(int v) { set_field<int32_t>(kLeftOff, v); }
int c_para::get_rm() { return get_field<int32_t>(kRightOff); }
void c_para::set_rm(int v) { set_field<int32_t>(kRightOff, v); }
int c_para::get_indent() { return get_field<int32_t>(kIndentOff); }
void c_para::set_indent(int v) { set_field<int32_t>(kIndentOff, v); }
int c_para::get_lnspace() { return get_field<int32_t>(kLineSpaceOff); }
void c_para::set_lnspace(int v) { set_field<int32_t>(kLineSpaceOff, v); }
int c_para::get_ipspace() { return get_field<int32_t>(kSpaceAfterOff); }
void c_para::set_ipspace(int v) { set_field<int32_t>(kSpaceAfterOff, v); }
int c_para::get_bipspace() { return get_field<int32_t>(kSpaceBeforeOff); }
void c_para::set_bipspace(int v) { set_field<int32_t>(kSpaceBeforeOff, v); }
// Returns the handle held by the record, not a copy. The number of tabs is kept separately at
// kTabCountOff.
int** c_para::get_tabinfo() { return get_field<int**>(kTabsOff); }
// Does not update the tab count, so call set_num_of_tabs along with it. The previous handle is not
// disposed.
void c_para::set_tabinfo(int** v) { set_field<int**>(kTabsOff, v); }
// This is a plain pointer to a block, unlike the handle used for the tabs, and so get_borders
// dereferences it only once and asks for a pointer size.
paraborderinfo* c_para::get_borderinfo() { return get_field<paraborderinfo*>(kBorderOff); }
void c_para::set_borderinfo(paraborderinfo* v) { set_field<paraborderinfo*>(kBorderOff, v); }
// Copies the border entries into a vector the caller owns, so the result stays usable after the
// record changes. The number of entries is not stored here but derived from the size of the block;
// without a block the vector is empty.
std::vector<paraborderinfo> c_para::get_borders() {
    std::vector<paraborderinfo> out;
    char* block = reinterpret_cast<char*>(get_borderinfo());
    if (block == nullptr) return out;
    // Starts at 0 because the result code is not looked at: if no size is delivered, the vector
    // stays empty.
    long size = 0;
    cofif_ourgetpointersize(get_callback(), block, &size);
    // A negative size is raised to 0 before the cast, which would otherwise make it enormous. The
    // division rounds down, so a block of two and a half entries yields 2.
    out.resize(size_t(std::max(0L, size)) / sizeof(paraborderinfo));
    // Copies whole entries only, not the full block size, because a leftover part would be written
    // past the end of the vector.
    if (!out.empty()) std::memcpy(out.data(), block, out.size() * sizeof(paraborderinfo));
    return out;
}
long c_para::get_listid() { return get_field<int64_t>(kListIdOff); }
void c_para::set_listid(long v) { set_field<int64_t>(kListIdOff, v); }
long c_para::get_levelno() { return get_field<int64_t>(kLevelOff); }
void c_para::set_levelno(long v) { set_field<int64_t>(kLevelOff, v); }
unsigned short c_para::get_cspace() { return get_field<uint16_t>(kCharSpaceOff); }
void c_para::set_cspace(unsigned short v) { set_field<uint16_t>(kCharSpaceOff, v); }
unsigned short c_para::get_num_of_tabs() { return get_field<uint16_t>(kTabCountOff); }
// Changes the number alone; the block set by set_tabinfo is neither grown nor cut.
void c_para::set_num_of_tabs(unsigned short v) { set_field<uint16_t>(kTabCountOff, v); }
unsigned char c_para::get_justification() { return get_field<uint8_t>(kJustOff); }
void c_para::set_justification(unsigned char v) { set_field<uint8_t>(kJustOff, v); }
unsigned char c_para::get_lnspace_flag() { return get_field<uint8_t>(kLineSpaceFlagOff); }
// Kept apart from the spacing value at kLineSpaceOff, which is not converted when the flag
// changes.
void c_para::set_lnspace_flag(unsigned char v) { set_field<uint8_t>(kLineSpaceFlagOff, v); }
int c_para::get_lspacing_inlines() { return get_field<int32_t>(kLinesOff); }
void c_para::set_lspacing_inlines(int v) { set_field<int32_t>(kLinesOff, v); }
DropCap c_para::get_DropCap() {
    DropCap d;
    d.chars = get_field<int64_t>(kDropCapOff);
    d.lines = get_field<int64_t>(kDropCapOff + 8);
    return d;
}
void c_para::set_dropCap(DropCap v) {
    set_field<int64_t>(kDropCapOff, v.chars);
    set_field<int64_t>(kDropCapOff + 8, v.lines);
}
void c_para::clear_curr_record() {
    // Zeroing the record also wipes the tab handle and the border pointer without releasing them.
    // Fetch or dispose of both before clearing if nothing else refers to them.
    unsigned char zero[kRecordSize] = {};
    copy_in(0, zero, kRecordSize);
}

// ---- c_furigana ---------------------------------------------------------

char** c_furigana::get_furi_text() { return get_field<char**>(kTextOff); }
// Overwrites the handle without disposing of the earlier text.
void c_furigana::set_furi_text(char** v) { set_field<char**>(kTextOff, v); }
unsigned int c_furigana::get_text_index() { return get_field<uint32_t>(kTextIndexOff); }
void c_furigana::set_text_index(unsigned int v) { set_field<uint32_t>(kTextIndexOff, v); }
// The field is 64 bits wide but only its low half is returned. A -1 written by set_type comes back
// as 4294967295.
unsigned int c_furigana::get_type() { return static_cast<uint32_t>(get_field<uint64_t>(kTypeOff)); }
void c_furigana::set_type(long v) { set_field<int64_t>(kTypeOff, v); }
unsigned int c_furigana::get_furigana_applied_length() {
    // Narrowed in the same way as the type: whatever lies above 32 bits is cut off.
    return static_cast<uint32_t>(get_field<uint64_t>(kAppliedOff));
}
void c_furigana::set_furigana_applied_length(long v) { set_field<int64_t>(kAppliedOff, v); }
short c_furigana::get_furigana_length() { return get_field<int16_t>(kLengthOff); }
// This 16-bit length is a field of its own; neither this setter nor set_furigana_applied_length
// adjusts the other.
void c_furigana::set_furigana_length(short v) { set_field<int16_t>(kLengthOff, v); }
unsigned char c_furigana::get_furi_valid() { return get_field<uint8_t>(kValidOff); }
void c_furigana::set_furi_valid(unsigned char v) { set_field<uint8_t>(kValidOff, v); }

// ---- cofif_unicode_data -------------------------------------------------

int64_t cofif_unicode_data::get_index() const { return tv::read_i64_le(raw + kIndexOff); }
// No type is named for store_le, so the width follows from the int64_t parameter. Changing that
// type would change how many bytes are written.
void cofif_unicode_data::set_index(int64_t v) { tv::store_le(raw + kIndexOff, v); }
uint16_t cofif_unicode_data::get_unit() const {
    // The unit is stored high byte first, while the index in the same record is little-endian. The
    // bytes 30 42 therefore give 0x3042, whatever the byte order of the machine.
    return static_cast<uint16_t>((raw[kUnitOff] << 8) | raw[kUnitOff + 1]);
}
// Must remain big-endian to match get_unit.
void cofif_unicode_data::set_unit(uint16_t unit) { tv::write_u16_be(raw + kUnitOff, unit); }

// ---- c_area -------------------------------------------------------------

namespace {
// Reads a handle from the area's own bytes and ignores a null out. The unnamed namespace keeps it
// apart from the helper of the same name used for c_table.
template <class H>
void get_slot(const unsigned char* base, size_t off, H* out) {
    if (out) *out = tv::load_ptr<H>(base + off);
}
template <class H>
void set_slot(unsigned char* base, size_t off, const H* in) {
    // Null empties the slot. An old handle is replaced, not disposed, so ownership has to be
    // settled by the caller.
    tv::store_ptr<H>(base + off, in ? *in : H{});
}
}  // namespace

void c_area::get_style(c_style*** out) const { get_slot(bytes(), kStyleOff, out); }
void c_area::set_style(c_style*** in) { set_slot(bytes(), kStyleOff, in); }
void c_area::get_ptobuff(c_ptobuf*** out) const { get_slot(bytes(), kPtobufOff, out); }
void c_area::set_ptobuff(c_ptobuf*** in) { set_slot(bytes(), kPtobufOff, in); }
void c_area::get_pararec(c_para*** out) const { get_slot(bytes(), kParaOff, out); }
void c_area::set_pararec(c_para*** in) { set_slot(bytes(), kParaOff, in); }
void c_area::get_text(char*** out) const { get_slot(bytes(), kTextOff, out); }
void c_area::set_text(char*** in) { set_slot(bytes(), kTextOff, in); }
void c_area::get_furigana(c_furigana*** out) const { get_slot(bytes(), kFuriganaOff, out); }
void c_area::set_furigana(c_furigana*** in) { set_slot(bytes(), kFuriganaOff, in); }
void c_area::get_unicodedata_handle(cofif_unicode_data*** out) const { get_slot(bytes(), kUnicodeOff, out); }
void c_area::set_unicodedata_handle(cofif_unicode_data*** in) { set_slot(bytes(), kUnicodeOff, in); }
void c_area::get_list_data_handle(c_list*** out) const { get_slot(bytes(), kListOff, out); }
void c_area::set_list_data_handle(c_list*** in) { set_slot(bytes(), kListOff, in); }
void c_area::get_annotation_handle(cofif_annotation_data*** out) const {
    get_slot(bytes(), kAnnotationOff, out);
}
void c_area::set_annotation_handle(cofif_annotation_data*** in) { set_slot(bytes(), kAnnotationOff, in); }
// Signed and 64 bits wide here, whereas c_table and c_object hold their table number as 32
// unsigned bits. Comparing them needs a conversion.
long c_area::get_table_no() const { return tv::read_i64_le(bytes() + kTableNoOff); }
void c_area::set_table_no(long v) { tv::store_le<int64_t>(bytes() + kTableNoOff, v); }
void c_area::get_cell_no(Rect* out) const {
    // With a null out nothing is read; otherwise all four edges are set, top and left first.
    if (out == nullptr) return;
    out->top = tv::read_i16_le(bytes() + kCellNoOff);
    out->left = tv::read_i16_le(bytes() + kCellNoOff + 2);
    out->bottom = tv::read_i16_le(bytes() + kCellNoOff + 4);
    out->right = tv::read_i16_le(bytes() + kCellNoOff + 6);
}
void c_area::set_cell_no(const Rect* in) {
    // As in c_object, null writes a zero rectangle over the stored one.
    Rect r = in ? *in : Rect{0, 0, 0, 0};
    tv::store_le<int16_t>(bytes() + kCellNoOff, r.top);
    tv::store_le<int16_t>(bytes() + kCellNoOff + 2, r.left);
    tv::store_le<int16_t>(bytes() + kCellNoOff + 4, r.bottom);
    tv::store_le<int16_t>(bytes() + kCellNoOff + 6, r.right);
}

// ---- area searches ------------------------------------------------------

namespace {
// The count a caller gives, bounded by the records the handle really holds.
long bounded_area_count(c_area** areas, long count) {
    // The null test on areas comes before the dereference. A count of 0 makes the search loops run
    // zero times, so they need no null test of their own.
    if (areas == nullptr || count <= 0 || *areas == nullptr) return 0;
    char** handle = reinterpret_cast<char**>(areas);
    // Only a handle recognised as valid can be measured. For any other pointer the given count
    // stands, and the caller must make sure that many areas exist.
    if (IsHandleValid(handle)) {
        // Rounds down, so an incomplete area at the end of the block is not searched.
        long held = static_cast<long>(GetHandleSize(handle)) / static_cast<long>(c_area::kRecordSize);
        if (count > held) count = held;
    }
    return count;
}
}  // namespace

// Returns the position, counted from 0, of the first area of this type, or -1 if there is none.
// Later areas of the same type are not reported.
long app_search_for_area(c_area** areas, long count, long type) {
    count = bounded_area_count(areas, count);
    for (long i = 0; i < count; ++i)
        if (static_cast<long>((*areas)[i].get_area_type()) == type) return i;
    return -1;
}

// Like app_search_for_area, but the section must match too. The result is again a 0-based position
// or -1, to be tested before it is used as an index.
long app_search_for_area_in_section(c_area** areas, long count, long type, long section) {
    count = bounded_area_count(areas, count);
    for (long i = 0; i < count; ++i) {
        const c_area& area = (*areas)[i];
        if (static_cast<long>(area.get_area_type()) != type) continue;
        long number = area.get_section_no();
        // Areas other than main text that carry section 0 count as belonging to section 1. A
        // header numbered 0 is thus found when section 1 is asked for and not for 0, while main
        // text numbered 0 is found only under 0.
        if (number == 0 && type != c_area::kMainText) number = 1;
        if (number == section) return i;
    }
    return -1;
}

running_distances app_running_distances(c_area** areas, long count, long section, double page_height) {
    // Looks up the first area of a type in the section and returns its rectangle. If none is found
    // the rectangle stays all zero, which the tests below take as "no value".
    auto frame = [&](long type) {
        Rect at{0, 0, 0, 0};
        const long index = app_search_for_area_in_section(areas, count, type, section);
        // The guard is needed because -1 would read in front of the first area.
        if (index >= 0) (*areas)[index].get_cell_no(&at);
        return at;
    };
    const Rect head = frame(c_area::kHeader), foot = frame(c_area::kFooter);
    running_distances out;
    // A top of 0 or less leaves the member at the value it got from its own initialisation.
    if (head.top > 0) out.header = head.top;
    // The rectangle gives the distance from the top of the page, so it is turned into one from the
    // bottom edge: a page height of 792 and a bottom of 756 give 36. A bottom on or beyond the
    // page edge is ignored, which keeps the result positive. Both values must be in the same unit.
    if (foot.bottom > 0 && foot.bottom < page_height) out.footer = page_height - foot.bottom;
    return out;
}
