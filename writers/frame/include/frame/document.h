// The document root a writer receives: c_cofifdata (248 bytes) with its
// embedded text document (c_textdocument, 140 bytes, beginning with the
// page margins c_doc).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host_selectors.h"
#include "frame/mac_types.h"
#include "frame/plugin_records.h"
#include "frame/table_records.h"
#include "frame/text_records.h"

class c_font;
class c_summary_info;
class c_doc_summary_info;
class c_presentation;
class c_table_of_contents;
class c_print_info;

#pragma pack(push, 1)
// Four page-margin measures: whole points in the high 16 bits, hundredths
// of a point in the low 16 bits. Stored in the order top, bottom, left,
// right (see c_doc::getdocmargins).
struct docmargins {
    int32_t first;
    int32_t second;
    int32_t third;
    int32_t fourth;
};
static_assert(sizeof(docmargins) == 16);
#pragma pack(pop)

// The print record of a page setup (120 bytes). Its rectangles are
// big-endian signed 16-bit points: the page rectangle at 8 (top, left,
// bottom, right) and the paper rectangle at 16.
namespace tprint {
constexpr size_t kSize = 120;
constexpr size_t kVersionOff = 0;
constexpr size_t kVResOff = 4;
constexpr size_t kHResOff = 6;
constexpr size_t kPageRectOff = 8;
constexpr size_t kPaperRectOff = 16;
}  // namespace tprint
typedef struct TPrint_ TPrint;  // reached only through its bytes
typedef TPrint** THPrint;

class c_doc {
  public:
    static constexpr size_t kSize = 16;
    void setdocmargins(const docmargins* margins);
    // Hands the margins out in the order first, third, second, fourth.
    void getdocmargins(int* a, int* b, int* c, int* d) const;

  private:
    unsigned char margins_[16];
};
static_assert(sizeof(c_doc) == 16);

class c_textdocument : public c_doc {
  public:
    static constexpr size_t kSize = 140;
    static constexpr size_t kPrintOff = 24;
    static constexpr size_t kColumnGapOff = 32;
    static constexpr size_t kReturnFlagsOff = 36;
    static constexpr size_t kPageCountOff = 44;
    static constexpr size_t kFontNumOff = 52;

    THPrint getprintinfo() const;
    void setprintinfo(THPrint print);
    int getintercolumngap() const;
    void setintercolumngap(int gap);
    void get_page_font_num(long* pages, long* font) const;
    void set_page_font_num(long pages, long font);
    long getfilterreturnflags() const;
    void setfilterreturnflags(long flags);

  private:
    unsigned char text_[124];
};
static_assert(sizeof(c_textdocument) == 140);

class c_cofifdata {
  public:
    static constexpr size_t kSize = 248;
    static constexpr size_t kCallbackOff = 0;
    static constexpr size_t kFilterOff = 8;
    static constexpr size_t kTextDocOff = 16;
    static constexpr size_t kFontOff = 156;
    static constexpr size_t kObjectOff = 164;
    static constexpr size_t kTableOff = 172;
    static constexpr size_t kAreaOff = 180;
    static constexpr size_t kColumnsOff = 188;
    static constexpr size_t kSummaryOff = 196;
    static constexpr size_t kDocSummaryOff = 204;
    static constexpr size_t kPresentationOff = 212;
    static constexpr size_t kContentsOff = 220;
    static constexpr size_t kPrintInfoOff = 228;
    static constexpr size_t kFilterTypeOff = 236;
    static constexpr size_t kTempFilesOff = 240;
    static constexpr size_t kFSRefSize = 80;

    // Supplied by each writer plug-in: 0 or an error code that reaches the
    // engine unchanged.
    long write_filter();

    host_sel::callback_t get_call_back_function() const;
    void set_call_back_function(host_sel::callback_t callback);
    // Stores the filter-record pointer at 8 and its callback at 0; returns 0.
    long set_data(filter_api_interface_io_rec* filter);
    filter_api_interface_io_rec* get_filter_record() const;

    // Output fork and resource file numbers of the filter record: the low
    // 16 bits, sign-extended; 0 without a filter record.
    int get_filerefnum() const;
    void set_filerefnum(int value);  // writes all 32 bits
    int get_resfilerefnum() const;
    void set_resfilerefnum(int value);
    unsigned int get_filter_type() const;
    void set_filter_type(unsigned int value);

    void get_textdocument(c_textdocument* out) const;  // copies 140 bytes
    c_textdocument* textdocument();                    // in place
    void get_font(c_font*** out) const;
    void get_object(c_object*** out) const;
    void get_table(c_table*** out) const;
    void get_area(c_area*** out) const;
    void get_vw_cols(c_vw_col_info*** out) const;
    void get_summary(c_summary_info*** out) const;
    void get_docsummary(c_doc_summary_info*** out) const;
    void set_cofifdata_object(c_object*** in);
    void set_cofifdata_table(c_table*** in);
    void set_cofifdata_area(c_area*** in);
    // Setters the engine's builder uses for the remaining handles.
    void set_cofifdata_font(c_font*** in);
    void set_cofifdata_vw_cols(c_vw_col_info*** in);
    void set_cofifdata_summary(c_summary_info*** in);
    void set_cofifdata_docsummary(c_doc_summary_info*** in);
    c_presentation* get_presentation() const;
    void set_presentation(c_presentation* value);
    c_table_of_contents* get_table_of_contents() const;
    void set_table_of_contents(c_table_of_contents* value);
    c_print_info* get_print_info() const;
    void set_print_info(c_print_info* value);

    // Number of page-break objects (type 6), less 1 when any note reference
    // (type 14) is present; 0 without objects.
    long get_no_of_page_breaks() const;

    // Temporary-file list: adds one 80-byte file reference (selector 122 or
    // 124; 8192 when the heap or the list is not valid).
    long AppendFSRef(FSRef ref);
    // Deletes every listed file (results not checked), frees the list and
    // clears the field.
    void DisposeTempFileRedData();
    char** get_temp_file_list() const;

  private:
    unsigned char raw_[248];
};
static_assert(sizeof(c_cofifdata) == 248);
