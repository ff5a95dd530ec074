// cofif text records: fonts, style runs, paragraph starts, paragraph
// properties, ruby annotations, areas and their Unicode replacements.
// All records are packed little-endian; offsets are the engine's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/iterator.h"
#include "frame/mac_types.h"

class c_list;
struct cofif_annotation_data;

// 20-byte font record: name handle (the name's bytes in the font's script
// encoding, as many as the handle's size), font id.
class c_font : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 20;
    static constexpr size_t kNameOff = 0;
    static constexpr size_t kIdOff = 8;

    char** get_font_name();
    void set_font_name(char*** name);
    short get_font_id();
    void set_font_id(short id);
    // Frees the current font's name handle (selector 125) and clears it.
    void disposefonthandle();
};

// 72-byte style run; a run starts at its text index and ends where the next
// starts (the last record only marks the end of the text).
class c_style : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 72;
    static constexpr size_t kTextIndexOff = 0;
    static constexpr size_t kStyleOff = 4;
    static constexpr size_t kExtStyleOff = 8;
    static constexpr size_t kColorOff = 12;
    static constexpr size_t kFontIdOff = 20;
    static constexpr size_t kFontSizeOff = 24;
    static constexpr size_t kRgbForeOff = 28;
    static constexpr size_t kRgbBackOff = 32;
    static constexpr size_t kFontIndexOff = 44;
    static constexpr size_t kScalingOff = 46;
    static constexpr size_t kColorTypeOff = 48;
    static constexpr size_t kAnnotTypeOff = 52;
    static constexpr size_t kAnnotIndexOff = 60;
    static constexpr size_t kCharSpacingOff = 68;

    // Face style bits.
    static constexpr uint32_t kBold = 0x2, kItalic = 0x4, kUnderline = 0x8, kOutline = 0x10, kShadow = 0x20,
                              kDoubleUnderline = 0x100, kSuperscript = 0x200, kSubscript = 0x400,
                              kStrikeThrough = 0x800, kAllCaps = 0x4000, kSmallCaps = 0x8000,
                              kBookmarkStart = 0x200000;
    // Extended style bits: the run's pairs are kerned, as its source set them.
    static constexpr uint32_t kExtKerned = 0x1;
    // Extended style bits 4 to 7: the line an underlined run's underline is
    // drawn in, one of the kinds below; 0 a solid line.
    static constexpr uint32_t kExtUnderlineShift = 4, kExtUnderlineMask = 0xF0;
    static constexpr uint32_t kUnderlineDotted = 1, kUnderlineDashed = 2, kUnderlineLongDashed = 3,
                              kUnderlineDotDash = 4, kUnderlineDotDotDash = 5, kUnderlineWavy = 6;
    static constexpr uint32_t underline_line(uint32_t ext_style) {
        return (ext_style & kExtUnderlineMask) >> kExtUnderlineShift;
    }
    // A raised or lowered run is shown at a share of the size it states
    // (this share in LibreOffice, whose renderings the corpus checks read):
    // the size it states so that it shows as large as the page's mark.
    static constexpr float kShiftedShare = 0.58f;
    static constexpr double stated_size(double shown, bool shifted) {
        return shifted ? shown / kShiftedShare : shown;
    }

    unsigned int gettbuffindex();
    void settbuffindex(unsigned int value);
    unsigned int getstyle();
    void setstyle(unsigned int value);
    unsigned int get_ext_style();
    void set_ext_style(unsigned int value);
    long getcolor();
    void setcolor(long value);
    short getfontid();
    void setfontid(short value);
    // Measure: whole points in the high 16 bits, a fraction of 65535 below.
    int getfontsize();
    void setfontsize(int value);
    unsigned int get_rgb_foregnd_color();
    void set_rgb_foregnd_color(unsigned int value);
    unsigned int get_rgb_backgnd_color();
    void set_rgb_backgnd_color(unsigned int value);
    short getfontindex();
    void set_fontindex(short value);
    unsigned short getcharscaling();
    void set_horizontal_Scaling(unsigned short value);
    unsigned int get_ColorType();
    void set_ColorType(long value);  // stores 32 bits
    long get_AnnotType();
    void set_AnnotType(long value);
    long get_AnnotIndex();
    void set_AnnotIndex(long value);
    float get_character_spacing();
    void set_character_spacing(float value);
    void clear_curr_record();  // 72 zero bytes
};

// 16-byte paragraph start: text index, 0-based paragraph-properties number.
class c_ptobuf : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 16;
    static constexpr size_t kTextIndexOff = 0;
    static constexpr size_t kPnumOff = 4;

    unsigned int get_tbuf_index();
    void set_tbuf_index(unsigned int value);
    unsigned int get_pnum();
    void set_pnum(unsigned int value);
    void clear_curr_record();  // the first 16 bytes
};

#pragma pack(push, 1)
// Drop cap of a paragraph: number of characters, number of lines.
struct DropCap {
    int64_t chars;
    int64_t lines;
};
static_assert(sizeof(DropCap) == 16);

// One 8-byte entry of a paragraph's border record.
struct paraborderinfo {
    uint32_t rgb;
    int16_t side;  // 1 top, 2 left, 4 bottom, 8 right
    uint8_t spacing;
    uint8_t width;
};
static_assert(sizeof(paraborderinfo) == 8);
#pragma pack(pop)

// 100-byte paragraph properties.
class c_para : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 100;
    static constexpr size_t kLeftOff = 0;
    static constexpr size_t kRightOff = 4;
    static constexpr size_t kIndentOff = 8;
    static constexpr size_t kLineSpaceOff = 12;
    static constexpr size_t kSpaceAfterOff = 16;
    static constexpr size_t kSpaceBeforeOff = 20;
    static constexpr size_t kTabsOff = 24;
    static constexpr size_t kBorderOff = 32;
    static constexpr size_t kListIdOff = 40;
    static constexpr size_t kLevelOff = 48;
    static constexpr size_t kCharSpaceOff = 56;
    static constexpr size_t kTabCountOff = 58;
    static constexpr size_t kJustOff = 60;
    static constexpr size_t kLineSpaceFlagOff = 61;
    static constexpr size_t kLinesOff = 64;
    static constexpr size_t kDropCapOff = 68;

    // Justification codes.
    static constexpr uint8_t kLeft = 1, kCentre = 2, kRight = 3, kJustified = 4, kDistributed = 5;
    // Tab kinds (bits 0-3 of a tab entry) and leaders (bits 4-7).
    static constexpr int kTabLeft = 6, kTabCentre = 7, kTabRight = 8, kTabDecimal = 9;

    int get_lm();
    void set_lm(int value);
    int get_rm();
    void set_rm(int value);
    int get_indent();
    void set_indent(int value);
    int get_lnspace();
    void set_lnspace(int value);
    int get_ipspace();
    void set_ipspace(int value);
    int get_bipspace();
    void set_bipspace(int value);
    int** get_tabinfo();
    void set_tabinfo(int** tabs);
    paraborderinfo* get_borderinfo();
    // Its border entries, as many as their block holds (none without one).
    std::vector<paraborderinfo> get_borders();
    void set_borderinfo(paraborderinfo* border);
    long get_listid();
    void set_listid(long value);
    long get_levelno();
    void set_levelno(long value);
    unsigned short get_cspace();
    void set_cspace(unsigned short value);
    unsigned short get_num_of_tabs();
    void set_num_of_tabs(unsigned short value);
    unsigned char get_justification();
    void set_justification(unsigned char value);
    unsigned char get_lnspace_flag();
    void set_lnspace_flag(unsigned char value);
    int get_lspacing_inlines();
    void set_lspacing_inlines(int value);
    DropCap get_DropCap();
    void set_dropCap(DropCap value);
    void clear_curr_record();  // 100 zero bytes
};

// 56-byte ruby annotation over base text.
class c_furigana : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 56;
    static constexpr size_t kTextOff = 0;
    static constexpr size_t kTextIndexOff = 8;
    static constexpr size_t kTypeOff = 12;
    static constexpr size_t kAppliedOff = 20;
    static constexpr size_t kLengthOff = 28;
    static constexpr size_t kValidOff = 30;

    char** get_furi_text();
    void set_furi_text(char** text);
    unsigned int get_text_index();
    void set_text_index(unsigned int value);
    unsigned int get_type();    // low 32 bits
    void set_type(long value);  // all 8 bytes
    unsigned int get_furigana_applied_length();
    void set_furigana_applied_length(long value);
    short get_furigana_length();
    void set_furigana_length(short value);
    unsigned char get_furi_valid();
    void set_furi_valid(unsigned char value);
};

// 12-byte Unicode replacement: text index (signed 64-bit), one UTF-16 code
// unit stored high byte first, two bytes readers copy unchanged. The two
// bytes of the area text at the index stand for the unit.
struct cofif_unicode_data {
    static constexpr size_t kRecordSize = 12;
    static constexpr size_t kIndexOff = 0;
    static constexpr size_t kUnitOff = 8;
    static constexpr size_t kExtraOff = 10;
    unsigned char raw[12];

    int64_t get_index() const;
    void set_index(int64_t value);
    uint16_t get_unit() const;  // decoded from its high-byte-first form
    void set_unit(uint16_t unit);
};
static_assert(sizeof(cofif_unicode_data) == 12);

// 200-byte area record: c_block, then the handles of the area's records.
class c_area : public c_block {
  public:
    static constexpr size_t kRecordSize = 200;
    static constexpr size_t kStyleOff = 40;
    static constexpr size_t kPtobufOff = 48;
    static constexpr size_t kParaOff = 56;
    static constexpr size_t kTextOff = 64;
    static constexpr size_t kFuriganaOff = 72;
    static constexpr size_t kCellNoOff = 80;
    static constexpr size_t kTableNoOff = 88;
    static constexpr size_t kUnicodeOff = 176;
    static constexpr size_t kListOff = 184;
    static constexpr size_t kAnnotationOff = 192;

    // Area types.
    static constexpr uint32_t kHeader = 0, kFooter = 1, kMainText = 2, kEvenHeader = 3, kEvenFooter = 4,
                              kTableCell = 7, kAnnotations = 8, kTextBox = 9;

    void get_style(c_style*** out) const;
    void set_style(c_style*** in);
    void get_ptobuff(c_ptobuf*** out) const;
    void set_ptobuff(c_ptobuf*** in);
    void get_pararec(c_para*** out) const;
    void set_pararec(c_para*** in);
    void get_text(char*** out) const;
    void set_text(char*** in);
    void get_furigana(c_furigana*** out) const;
    void set_furigana(c_furigana*** in);
    void get_unicodedata_handle(cofif_unicode_data*** out) const;
    void set_unicodedata_handle(cofif_unicode_data*** in);
    void get_list_data_handle(c_list*** out) const;
    void set_list_data_handle(c_list*** in);
    void get_annotation_handle(cofif_annotation_data*** out) const;
    void set_annotation_handle(cofif_annotation_data*** in);
    long get_table_no() const;
    void set_table_no(long value);
    void get_cell_no(Rect* out) const;
    void set_cell_no(const Rect* in);  // null sets all four to 0

  private:
    unsigned char area_[160];
};
static_assert(sizeof(c_area) == 200);

// Index of the first area of that type, or -1 (also for count 0 or a null
// handle).
long app_search_for_area(c_area** areas, long count, long type);
// The same, also matching the section number; a section number of 0 counts
// as 1 for every area type except 2.
long app_search_for_area_in_section(c_area** areas, long count, long type, long section);

// Where section `section`'s header and footer stand, as their areas'
// frames set them on a page `page_height` points high: the header's top
// from the page's top edge, the footer's bottom from its bottom edge,
// points; 0 where the section gives none.
struct running_distances {
    double header = 0, footer = 0;
};
running_distances app_running_distances(c_area** areas, long count, long section, double page_height);
