// The RTF writer's own records and helpers: the state record of one
// conversion, the writer object with its control words and its text
// assembly, and the record copies the formatting writers work on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "RtfText.h"
#include "frame/cofif.h"
#include "rtf/RtfFilter.h"

namespace rtf {

// Control-word ids whose words the writers name most (the whole
// vocabulary is resources/README.md).
namespace cw {
constexpr long kBackslash = 100, kFont = 101, kOpenBrace = 102, kCloseBrace = 103, kDestination = 104,
               kBold = 106, kItalic = 107, kFontSize = 111, kTabStop = 112, kLeft = 113, kForeground = 114,
               kLeftIndent = 116, kRightIndent = 117, kFirstIndent = 118, kLineSpacing = 119,
               kUnderline = 120, kSpaceAfter = 121, kSpaceBefore = 122, kTabKind5 = 123, kRight = 124,
               kJustify = 125, kCentre = 126, kDistribute = 127, kListOverride = 130, kShapeProperty = 131,
               kPropertyName = 132, kPropertyValue = 133, kUnicodeForm = 134, kUnicodeSkip = 135,
               kBorderTop = 140, kBorderBottom = 141, kBorderLeft = 142, kBorderRight = 143,
               kBorderSpace = 144;
constexpr long kPar = 300, kTab = 301, kTabRight = 302, kTabCentre = 303, kSubscript = 305, kRowEnd = 307,
               kRed = 308, kCharset = 309, kShape = 311, kPictureProperty = 312, kUnicodeGroup = 313,
               kPard = 317, kPict = 318, kSect = 319, kColumns = 320, kCell = 321, kColumnWidth = 322,
               kDoubleUnderline = 323, kOutline = 325, kShadow = 326, kPictHeight = 327, kPictWidth = 328,
               kPage = 329, kLeaderThick = 330, kInfo = 333, kBlue = 334, kRtf = 335, kHich = 336,
               kDbch = 337, kLoch = 338, kList = 339, kListLevel = 340, kAfterMargins = 341, kShapeId = 342,
               kAllCaps = 346, kRowHeight = 347, kRowKeep = 350;
constexpr long kSectd = 500, kPlain = 501, kMarginTop = 502, kMarginBottom = 503, kMarginLeft = 504,
               kMarginRight = 505, kSuperscript = 506, kSpacing = 507, kTabDecimal = 508, kLeaderDots = 509,
               kPageNumber = 510, kColumnGap = 511, kColumnAfter = 512, kRowStart = 514, kInTable = 515,
               kCellRight = 516, kGreen = 518, kBorderLine = 521, kField = 522, kColumnNumber = 523,
               kBorderWidth = 524, kTitle = 527, kSmallCaps = 531, kHeader = 532, kFooter = 533, kDate = 538,
               kBreakEven = 539, kTime = 541, kLeaderHyphen = 543, kStrike = 544, kLineMultiple = 546,
               kBorderColour = 550, kPaperWidth = 551, kPaperHeight = 552, kRowLeft = 554, kMergeFirst = 555,
               kMergeNext = 556, kCharBorder = 562, kFootnoteEndnote = 564, kAuthor = 570, kEditMinutes = 572,
               kPageWidth = 575, kPageHeight = 576;
constexpr long kExpand = 700, kFooterRight = 701, kHeaderRight = 703, kHeaderLeft = 704, kFooterLeft = 706,
               kMacPict = 708, kBreakPage = 709, kBreakOdd = 710, kFontTable = 712, kCellBackground = 714,
               kBreakNone = 715, kCellShading = 716, kFacingPages = 717, kCellBottom = 718, kCellTop = 719,
               kCellLeft = 720, kCellRightBorder = 721, kFieldInstruction = 723, kFieldResult = 724,
               kBackground = 725, kSubject = 732, kComments = 733, kVersion = 735, kManager = 736,
               kCompany = 737, kPngBlip = 742, kBookmarkEnd = 745, kFootnote = 746, kColourTable = 748,
               kFontCharset = 749, kBorderSingle = 750, kCellDownwards = 753, kPictGoalWidth = 754,
               kPictGoalHeight = 755, kKeywords = 762, kOperator = 763, kPages = 764, kWords = 765,
               kChars = 766, kCategory = 767, kDib = 770, kJpegBlip = 771, kSectMarginLeft = 773,
               kSectMarginRight = 774, kSectMarginTop = 775, kSectMarginBottom = 776, kReturnFlag = 779,
               kCellTop0 = 780, kPictScaleX = 783, kPictScaleY = 784, kWmf = 797, kBookmarkStart = 810;
constexpr long kStyleSheet = 1000, kCharScale = 1018, kEmfBlip = 1050, kBelowText = 1051, kLineBreak = 1052,
               kColumnBreak = 1053, kCharShading = 1054, kRtlRun = 1055, kLtrRun = 1056, kAssocFont = 1057,
               kAssocSize = 1058, kAssocBold = 1059, kAssocItalic = 1060, kGenerator = 1061,
               kSectLandscape = 1062, kLandscape = 1063, kKerning = 1064, kNoteNumber = 1065,
               kUnderlineDotted = 1066, kUnderlineDashed = 1067, kUnderlineLongDashed = 1068,
               kUnderlineDotDash = 1069, kUnderlineDotDotDash = 1070, kUnderlineWavy = 1071,
               kHeaderDistance = 1072, kFooterDistance = 1073, kShapeZ = 1074, kCellUpwards = 1075,
               kEndnotesInDigits = 1076;
}  // namespace cw

// The option bit of the Retain layout processing type (first word).
constexpr uint32_t kRetainLayout = 0x8000;

// The 'RTFR' resources and the id ranges each holds.
constexpr long kRtfrType = 0x52544652;  // 'RTFR'
constexpr long kRtfrIds[5] = {412, 434, 456, 466, 476};
// Resource of an id: by the id's hundreds.
long rtfr_resource_of(long id);

// Control-word texts by id, read once from the resources.
class ControlWords {
  public:
    // Fetches the five resources (host selector 132 with the plug-in's
    // resource file current), copies their words and releases them (130).
    // The host's code of a resource that cannot be fetched; -50 for a
    // resource too short for its layout.
    long load(host_sel::callback_t callback, int res_refnum);
    // Fills the table from the bytes of the five resources, in id order
    // (used by load and by the tests).
    long parse(const std::string (&resources)[5]);
    // The word with its prefix (backslash, none for shape-property names,
    // a space for the ruby head); empty for an id no resource holds.
    const std::string& word(long id) const;

  private:
    std::vector<std::string> words_;
};

// True for the ids written without a backslash (shape-property names).
bool is_property_name(long id);

// One style run as the formatting writers read it.
struct stylerecord {
    uint32_t tbuff_index = 0;
    uint32_t style = 0;
    uint32_t ext_style = 0;
    short font_id = 0;
    int font_size = 12 << 16;  // 16.16 points
    uint32_t foreground = 0;
    uint32_t background = 0xFFFFFF;
    short font_index = 0;
    uint16_t scaling = 0;  // percent
    long annot_index = 0;
    float char_spacing = 0;
};

// One paragraph-properties record (lengths in whole points; the line
// height in twips, as a line pitch of 12.75 points loses a quarter point
// on every line in whole points).
struct pararecord {
    int lm = 0, rm = 0, indent = 0, lnspace_twips = 0, ipspace = 0, bipspace = 0;
    std::vector<int32_t> tabs;
    std::vector<paraborderinfo> borders;
    long listid = -1, levelno = -1;
    uint16_t cspace = 0;
    uint8_t justification = c_para::kLeft;
    uint8_t lnspace_flag = 0;
    int32_t lspacing_inlines = 0;
    // A drop cap: the paragraph's first characters sunk through its first
    // lines (0 for none).
    int64_t drop_chars = 0, drop_lines = 0;
    // It reads right to left (Hebrew, Arabic): its indents are read from
    // the right, and each run states its complex-script look, which its
    // digits take there.
    bool right_to_left = false;
};

// Property masks of a style run.
namespace style_mask {
constexpr long kStyle = 0x01, kFont = 0x02, kSize = 0x04, kForeground = 0x08, kBackground = 0x10,
               kScaling = 0x20;
}
// Property masks of a paragraph.
namespace para_mask {
constexpr long kLeft = 0x001, kRight = 0x002, kIndent = 0x004, kLineSpacing = 0x008, kAfter = 0x010,
               kBefore = 0x020, kCharSpace = 0x040, kTabs = 0x080, kJustification = 0x100, kList = 0x200,
               kLevel = 0x400, kBorders = 0x800;
}

long rtf_if_style_is_not_default(const stylerecord& s);
// A raised or lowered run with the size it states to show as large as the
// page's mark; any other as it is.
stylerecord shown_as_stated(const stylerecord& s);
long rtf_if_para_is_not_default(const pararecord& p);
// Integer points of a 16.16 measure (the high half, with its sign).
inline int fixed_points(int32_t v) { return v >> 16; }
// Twips of a measure in points whose low half holds hundredths.
inline int fixed_twips(int32_t v) { return (v >> 16) * 20 + ((v & 0xFFFF) * 20 + 50) / 100; }

// A font-list entry: its id and the script its bytes are in.
struct FontInfo {
    short id = 0;
    bool symbolic = false;
    short script = 0;
};

// One level of a list as the list table writes it.
struct ListLevel {
    int level = 0;
    int64_t start = 1;
    uint8_t format = 0;  // 23: a bullet
    uint8_t justification = 0;
    uint8_t follow = 0;  // 0: a tab after the label
    std::string text;    // literal bytes and level placeholders 0 to 8
    stylerecord label;
    int left = 0, first = 0;  // points
};
// One list: one level when simple, else nine.
struct ListRecord {
    int64_t id = 0;
    bool simple = false;
    std::vector<ListLevel> levels;
};

// The state of one conversion.
struct rtf_write_iorec {
    c_cofifdata* cofif = nullptr;
    c_textdocument* textdoc = nullptr;
    host_sel::callback_t callback = nullptr;
    c_font** font_hndl = nullptr;
    c_object** object_hndl = nullptr;
    c_table** table_hndl = nullptr;
    c_area** area_hndl = nullptr;
    c_vw_col_info** colinfo_hndl = nullptr;
    long font_count = 0, object_count = 0, table_count = 0, area_count = 0, section_count = 0;
    std::vector<FontInfo> fonts;
    std::vector<uint32_t> colors;  // 0x00RRGGBB, no duplicates
    long in_table = 0;
    long in_textbox = 0;
    long area_type = 0;
    long section_no = 0;
    long section_text_start = 0;  // where the next section's main text begins
    long main_text_end = -1;      // where the notes' texts begin in the main area
    bool digit_endnotes = false;  // an endnote the page numbers 1, 2, 3
    bool hf_pair_searched = false;
    bool page_break_pending = false;   // a page break to write after the paragraph mark
    bool section_new_page = false;     // the page break before a section break starts its page
    bool section_page_before = false;  // the new section's first paragraph breaks before itself
    long ended_columns = 1;            // the columns of the section a break ends
    bool break_before_table = false;   // the page break before a table breaks before its first row
    bool table_took_before = false;    // a table in the run being written took its paragraph's space before
    long shape_z = 0;                  // the next top-level shape's place in the stacking order
    long current_section = 1;          // the section being written, from 1
    long page_width = 0, page_height = 0;  // its paper in twips, 0 not known
    // The section being written, to start it again on a new page.
    long section_columns = 1, section_gap = 0;
    c_vw_col_info* section_block = nullptr;
    bool section_again = false;  // its properties written again after a page break
    bool has_lists = false;
    int out_refnum = 0;
    int res_refnum = 0;
    uint32_t options0 = 0;                             // the conversion options' first word
    std::vector<std::pair<long, long>> listoverrides;  // list id, override number
    long atn_index = 0;                                // annotations passed, in document order
    std::vector<ListRecord> lists;
};

// Collects the lists of the document's areas and table cells (as the flags
// say) with the label records the pre-processing made.
void create_local_list_data(rtf_write_iorec& io, char** labels, bool areas, bool tables);

// Colour number of an RGB value: its position, or the count when absent.
long get_rgb_index(const rtf_write_iorec& io, uint32_t rgb);
// Appends an RGB value (bit 31 cleared) unless present.
void rtf_validate_and_build_list(rtf_write_iorec& io, uint32_t rgb);
// RTF character set of a Mac font id.
long convert_fontid_to_charset(long font_id);
bool IsSymbolicFont(std::string_view name);

// The writer object: control words, the text being assembled and the
// output fork. Text is assembled in `script` and handed to the fork in
// pieces; every buffer grows as needed.
class AreaRecords;
struct Ruby;
struct ShapeProps;
struct BoxRecord;

// The drawing format's wrap code of a wrap code, and its line dashing of a
// dash code.
long shape_wrap_of(int code);
long shape_dashing_of(int code);
// The drawing format's text flow of a box's direction (1 turned clockwise,
// any other from bottom to top); 0 for text across.
long shape_text_flow_of(int64_t direction);

class c_rtfwritefilter {
  public:
    explicit c_rtfwritefilter(rtf_write_iorec* io) : io_(io) {}

    rtf_write_iorec& io() { return *io_; }
    ControlWords& words() { return words_; }
    std::string& script() { return script_; }
    ScriptConverters& converters() { return converters_; }

    // Appends a control word, with a value when asked.
    void word(long id);
    void word(long id, long value);
    void put(std::string_view text) { script_.append(text); }
    void put(char c) { script_.push_back(c); }
    void number(long value);
    // Opens a field and its instruction group: "{\field{\*\fldinst".
    void open_field();
    // Writes the assembled text to the output fork and empties it (the
    // fork's code); flush_if_large writes only beyond a working size.
    long rtfw_write_text();
    long flush_if_large();

    // Header groups.
    long rtf_writefonttbl();
    long rtf_writecolortbl();
    long rtf_writestylesheet();
    long rtf_writedocinfo();
    long rtf_write_doc_properties();
    long rtf_writeTOC();
    // Paper size and margins of a text document.
    void write_paper_and_margins(c_textdocument* doc);
    long rtf_writelisttbl();
    void rtf_writeleveldata(const ListLevel& level);
    // Sections and areas.
    long rtf_process_areas();
    long rtfw_write_section_info(long columns, long gap, c_vw_col_info* block, long section);
    long rtf_write_pageprintinfo(unsigned page);
    std::pair<long, long> paper_of(unsigned page);
    cofif_print_info* print_record(unsigned page);
    long rtf_generate_script_of_area(c_area* area);

    // Formatting.
    // \plain, and the pairs it leaves unkerned: after it LibreOffice kerns
    // every pair, and text set on the page without kerning ran narrower
    // and broke its lines a word later than the page.
    void write_plain();
    void rtf_write_changed_style(const stylerecord& s, long mask);
    // The words a run of a complex script (Arabic, Hebrew, the Indic
    // scripts, Thai ...) takes its font, size and face from: without them
    // LibreOffice set such text at its default size.
    void rtf_write_complex_script(const stylerecord& s);
    void rtf_write_changed_para(const pararecord& p, long mask);
    // The paragraph's look again after a table it holds. The mark over the
    // table took the space before (`spent_before`): given again to the rest
    // under it, it set all under the table that much lower than the page.
    void resume_paragraph(const pararecord& p, bool spent_before);
    // The paragraph's properties after its reset, its space before left out
    // when spent.
    void write_paragraph_look(const pararecord& p, bool spent_before);
    // Text: escaped script bytes of a run (Unicode records merged in).
    void rtf_write_unicode(uint32_t unit);

    // Objects met in the text.
    long rtfw_write_object_data(c_object* object, c_area* area);
    long rtf_write_table(c_object* object, const pararecord& para);
    // A floating table: a text-box shape at the table's frame holding it.
    long writeFloatingTable(c_object* object, const pararecord& para);
    // A floating table outside retained layout: the text box (or group of
    // boxes) its object's records describe, holding the table's cell areas.
    long rtf_write_textbox(c_object* object, const pararecord& para);
    // A box of a group (`group` its record) takes the group's colours.
    long rtf_write_simple_textbox(c_object* object, const BoxRecord& box, c_area* area,
                                  const BoxRecord* group);
    long rtf_write_grouped_textbox(c_object* object, const std::vector<BoxRecord>& boxes, c_area** areas,
                                   long area_count);
    void textbox_place(c_object* object, const BoxRecord& box);
    void textbox_properties(const BoxRecord& box, uint32_t line, uint32_t fill, bool child);
    long textbox_text(c_area* area);
    long rtf_write_picture(c_object* object);
    long rtf_write_picture_file(const std::string& path, long type, long width_pt, long height_pt);
    // A picture group of the bytes; kinds RTF does not name become PNG.
    // With `in_shape` only the picture group, for a shape's picture property.
    long rtf_write_picture_bytes(std::string bytes, long type, long width_pt, long height_pt,
                                 bool in_shape = false);
    long rtf_write_graphic(c_object* object);
    // A complete shape; a member of a group (`child`) is placed in its
    // group's coordinates.
    long write_shape(const ShapeProps& shape, bool child);
    long write_shape_now(const ShapeProps& shape, bool child);
    // The opening of a shape group, left open for its members.
    void write_group_opening(const ShapeProps& group, bool child);
    long write_behind_drawing(const std::vector<ShapeProps>& shapes, size_t group, size_t end,
                              const std::vector<size_t>& drawn);
    // The placing words of a shape or group at the top level.
    void write_top_level_place(const ShapeProps& shape);
    // The edges as the four shape properties `names`, or as the top-level
    // edge words.
    void edge_properties(const long (&names)[4], const ShapeProps& shape);
    void edge_words(const ShapeProps& shape);
    // "{\sp{\sn name}{\sv value}}".
    void shape_property(long name, long value);
    long rtf_write_note(c_object* object);
    // A comment: its mark and its text from the annotation area.
    // `index` is the annotation's place in the annotation area.
    long rtf_write_annotation(const unsigned char* record, long index);
    // Opens a hyperlink field whose result the caller writes, then "}}".
    void open_link(const unsigned char* record, const stylerecord& style);
    // Opens a ruby field and writes its ruby text; the caller writes the
    // base run and closes the field.
    void open_ruby(const Ruby& ruby, c_area* area, const stylerecord& base);

    // The area script's steps.
    long write_area(c_area* area, long from, long to);
    long write_area_body(AreaRecords& rec, long from, long to);
    long write_paragraph_runs(AreaRecords& rec, const pararecord& para, long from, long to, bool* area_ended);
    long write_run_text(AreaRecords& rec, const stylerecord& style, const pararecord& para, long from,
                        long to, bool* area_ended);
    long write_object(c_object* object, AreaRecords& rec, const stylerecord& style, const pararecord& para);

    // Pictures met in a main-text paragraph (and what stands behind the
    // text, with the line of a ground drawn as a picture) wait for its end:
    // LibreOffice starts a new paragraph at a text box that follows a
    // picture in its paragraph (the new paragraph, spaced as the first, took
    // the boxes to the next page, and a shop page's price box stood a title
    // line lower). Each shape's stacking place keeps them in the page's
    // order.
    void put_behind_pictures();

  private:
    rtf_write_iorec* io_;
    ControlWords words_;
    std::string script_;
    std::string behind_pictures_;
    // The main text's floating drawings up to this position are written
    // already, at the start of their paragraph (write_area_body).
    long floats_written_to_ = -1;
    bool holding_ = false;  // writing into text set aside
    ScriptConverters converters_;
};

// Record copies.
void rtf_get_style_record(c_style* styles, stylerecord* out);
void rtf_get_para_record(c_para* paras, pararecord* out);

}  // namespace rtf
