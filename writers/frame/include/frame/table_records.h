// cofif table and object records: the table frame, cells, border lines, the
// 76-byte table record and the 140-byte object record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/iterator.h"
#include "frame/mac_types.h"
#include "frame/text_records.h"

#pragma pack(push, 1)
// The table's fixed frame (56 bytes); readers use the signed 16-bit values
// at 0 (horizontal position), 2 (vertical position), 4 (right edge from the
// left edge) and 6 (bottom edge from the top).
struct tablefixframe {
    int16_t h;
    int16_t v;
    int16_t width;
    int16_t height;
    unsigned char rest[48];
};
static_assert(sizeof(tablefixframe) == 56);

// Four 16.16 fixed-point values: left, top, right, bottom.
struct FixedRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(FixedRect) == 16);

// At the start of an object's data when its file flag is 1: the picture
// file's reference, then a reference count (2 or more: shared).
struct cofif_image_object_file_information {
    FSRef file;
    uint32_t count;
};
static_assert(sizeof(cofif_image_object_file_information) == 84);
#pragma pack(pop)

// Table frame and counts, one record per table.
class c_tableobject : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 64;  // as the engine delivers them
    static constexpr size_t kFrameOff = 0;
    static constexpr size_t kCellsOff = 56;
    static constexpr size_t kBordersOff = 58;
    static constexpr size_t kGrowableOff = 60;

    void gettablefixframe(tablefixframe* out);
    void settablefixframe(const tablefixframe* in);
    short getcells_in_table();
    void setcells_in_table(short value);
    short getborders_in_table();
    void setborders_in_table(short value);
    unsigned char gettable_growable();
    void settable_growable(unsigned char value);
};

// One record per cell.
class c_cellinfo : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 76;
    static constexpr size_t kBackColorOff = 0;
    static constexpr size_t kDiagColorOff = 4;
    static constexpr size_t kBackPatternOff = 8;
    static constexpr size_t kDiagPatternOff = 16;
    static constexpr size_t kLeftOff = 24;
    static constexpr size_t kRightOff = 26;
    static constexpr size_t kTopOff = 28;
    static constexpr size_t kBottomOff = 30;
    static constexpr size_t kFlagsOff = 34;
    static constexpr size_t kPlacementOff = 36;
    static constexpr size_t kVertTextOff = 37;
    static constexpr size_t kDiagTypeOff = 38;
    static constexpr size_t kDiagWidthOff = 39;
    static constexpr size_t kBackRgbOff = 40;
    static constexpr size_t kDiagRgbOff = 44;
    static constexpr size_t kColorTypeOff = 48;
    static constexpr size_t kMarginsOff = 52;
    static constexpr size_t kHintOff = 68;

    short getcell_left();
    void setcell_left(short value);
    short getcell_right();
    void setcell_right(short value);
    short getcell_top();
    void setcell_top(short value);
    short getcell_bottom();
    void setcell_bottom(short value);
    unsigned char get_cell_textplacement();
    void set_cell_textplacement(unsigned char value);
    unsigned int get_cell_background_color();
    void set_cell_background_color(unsigned int value);
    unsigned int get_cell_background_color_in_rgb();
    void set_cell_background_color_in_rgb(unsigned int value);
    long get_cell_background_pattern();
    void set_cell_background_pattern(long value);
    unsigned char get_cell_vert_or_horiz_text();
    void set_cell_vert_or_horiz_text(unsigned char value);
    unsigned char get_cell_diagonaltype();
    void set_cell_diagonaltype(unsigned char value);
    unsigned char get_cell_diagonal_width();
    void set_cell_diagonal_width(unsigned char value);
    unsigned int get_cell_diagonal_color();
    void set_cell_diagonal_color(unsigned int value);
    unsigned int get_cell_diagonal_color_in_rgb();
    void set_cell_diagonal_color_in_rgb(unsigned int value);
    long get_cell_diagonal_pattern();
    void set_cell_diagonal_pattern(long value);
    short get_cell_flags();
    void set_cell_flags(short value);
    unsigned int get_ColorType();
    void set_ColorType(unsigned int value);
    FixedRect get_internal_margins();
    void set_internal_margins(FixedRect value);
    long get_cell_header_footer_hint();
    void set_cell_header_footer_hint(long value);
};

// One record per border line of a table.
class c_borderinfo : public c_iterator_object {
  public:
    // The engine delivers 100-byte border records; the fields end at 36.
    static constexpr size_t kRecordSize = 100;
    static constexpr size_t kColorOff = 0;
    static constexpr size_t kPatternOff = 4;
    static constexpr size_t kRgbOff = 12;
    static constexpr size_t kFlagsOff = 16;
    static constexpr size_t kStartXOff = 18;
    static constexpr size_t kStartYOff = 20;
    static constexpr size_t kEndXOff = 22;
    static constexpr size_t kEndYOff = 24;
    static constexpr size_t kTypeOff = 26;
    static constexpr size_t kWidthOff = 27;
    // Hundredths of a point beyond the whole points of the width (0 to 99),
    // in the first of four bytes the record leaves free.
    static constexpr size_t kWidthHundredthsOff = 28;
    static constexpr size_t kColorTypeOff = 32;

    short getborder_stpt_xvalue();
    void setborder_stpt_xvalue(short value);
    short getborder_stpt_yvalue();
    void setborder_stpt_yvalue(short value);
    short getborder_endpt_xvalue();
    void setborder_endpt_xvalue(short value);
    short getborder_endpt_yvalue();
    void setborder_endpt_yvalue(short value);
    long getline_pat();
    void setline_pat(long value);
    unsigned int getline_color();
    void setline_color(unsigned int value);
    unsigned int getline_color_in_rgb();
    void setline_color_in_rgb(unsigned int value);
    unsigned char getborder_type();
    void setborder_type(unsigned char value);
    unsigned char getborder_width();
    void setborder_width(unsigned char value);
    unsigned char getborder_width_hundredths();
    void setborder_width_hundredths(unsigned char value);
    short getborder_flags();
    void setborder_flags(short value);
    unsigned int get_ColorType();
    void set_ColorType(unsigned int value);
};

// 76-byte table record.
class c_table : public c_block {
  public:
    static constexpr size_t kRecordSize = 76;
    static constexpr size_t kTableInfoOff = 40;
    static constexpr size_t kCellInfoOff = 48;
    static constexpr size_t kBorderInfoOff = 56;
    static constexpr size_t kCellAreasOff = 64;
    static constexpr size_t kTableNoOff = 72;

    void get_table_info(c_tableobject*** out) const;
    void set_table_info(c_tableobject*** in);
    void get_cell_info(c_cellinfo*** out) const;
    void set_cell_info(c_cellinfo*** in);
    void get_border_info(c_borderinfo*** out) const;
    void set_border_info(c_borderinfo*** in);
    void get_cellareainfo(c_area*** out) const;
    void set_cellareainfo(c_area*** in);
    unsigned int get_table_no() const;
    void set_table_no(unsigned int value);
    // Frees the four handles (selector 125) when set and clears each field;
    // nothing inside them.
    void disposecofiftabledata(host_sel::callback_t callback);

  private:
    unsigned char table_[36];
};
static_assert(sizeof(c_table) == 76);

// Copy of the 48 bytes of an object record from byte 76.
struct cofif_object_record {
    unsigned char raw[48];
};

// 140-byte object record. The table number sits where c_table keeps it
// (byte 72), so c_table::get_table_no reads it on an object too.
class c_object : public c_block {
  public:
    static constexpr size_t kRecordSize = 140;
    static constexpr size_t kTableNoOff = 72;
    static constexpr size_t kLocationOff = 76;
    static constexpr size_t kDataOff = 80;
    static constexpr size_t kTypeOff = 88;
    static constexpr size_t kHSizeOff = 90;
    static constexpr size_t kVSizeOff = 92;
    static constexpr size_t kTopOff = 94;
    static constexpr size_t kLeftOff = 96;
    static constexpr size_t kFloatingOff = 98;
    static constexpr size_t kPictBitOff = 99;
    static constexpr size_t kPictHeightOff = 100;
    static constexpr size_t kPictWidthOff = 102;
    static constexpr size_t kHResOff = 104;
    static constexpr size_t kVResOff = 108;
    static constexpr size_t kFileFlagOff = 112;
    static constexpr size_t kDestTypeOff = 114;
    static constexpr size_t kCellNoOff = 124;
    static constexpr size_t kDateTimeOff = 132;

    // Placeholder codes (object types). kPageCount: the page-count field of
    // a running head.
    static constexpr short kGraphic = 2, kPageCount = 3, kTable = 4, kPageBreak = 6, kColumnBreak = 8,
                           kNoteReference = 14, kSectionBreak = 17, kFurigana = 28, kInlinePicture = 29;
    // The recognised placeholder codes, bit n for code n.
    static constexpr uint64_t kPlaceholderMask = 0x300FE95E;

    unsigned int get_text_buffer_location() const;
    void set_text_buffer_location(unsigned int value);
    short get_object_type() const;
    void set_object_type(short value);
    char** get_object_hndl() const;
    void set_object_hndl(char** value);
    short get_hsize() const;
    void set_hsize(short value);
    short get_vsize() const;
    void set_vsize(short value);
    void get_top_left(short* top, short* left) const;
    void set_top_left(short top, short left);
    unsigned char get_floating() const;
    unsigned char get_base() const;
    void set_base(unsigned char value);
    unsigned char getpictbit() const;
    void setpictbit(unsigned char value);
    short getpictheight() const;
    void setpictheight(short value);
    short getpictwidth() const;
    void setpictwidth(short value);
    int get_h_resolution() const;
    void set_h_resolution(int value);
    int get_v_resolution() const;
    void set_v_resolution(int value);
    long getdatetimeflags() const;
    void setdatetimeflags(long value);
    unsigned char get_FSSpec_flag() const;
    void set_FSSpec_flag(unsigned char value);
    long get_dest_image_type() const;
    void set_dest_image_type(long value);
    void get_cell_no(Rect* out) const;
    void set_cell_no(const Rect* in);  // null sets all four to 0
    unsigned int get_table_no() const;
    void set_table_no(unsigned int value);
    cofif_object_record get_objectrecord() const;
    // The image-file information at the start of the data handle when the
    // file flag is 1 and the handle holds at least its 84 bytes; else null.
    cofif_image_object_file_information* get_image_file_info() const;

  private:
    unsigned char object_[100];
};
static_assert(sizeof(c_object) == 140);

// True when both are given and all four values are equal.
bool cofif_equalrects(const Rect* a, const Rect* b);
