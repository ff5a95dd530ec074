// The web-page writer's own state and its helpers (not exported). One
// c_html_filterfilter lives for one call of write_filter; it owns every
// block, file and resource it obtains and gives them back in dispose_hndls
// (or in the destructor, whatever path ends the call).
//
// Output: every tag goes through the control-word primitives (open, word,
// close, element, end), whose words come from the 'HTMW' resources; every
// text from the document goes through write_text (page text) or the
// escaping helpers (attribute values, titles, links) first. The collected
// bytes go to the file that is current (the main page, a page file, the
// frame set, the page list or the style sheet) on flush.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/cofif.h"
#include "frame/engine_records.h"
#include "html/HtmlFilter.h"
#include "mac/types.h"

namespace html {

// Control words (slots of the 'HTMW' resources).
namespace cw {
constexpr long kParagraph = 106, kRow = 107, kCell = 108, kTableBody = 110, kBreak = 111, kAnchor = 112,
               kColumnGroup = 113, kColumn = 114;
constexpr long kSub = 300, kSup = 301, kImage = 302, kTop = 305, kHtml = 306, kHead = 307, kBody = 308,
               kLeft = 309, kSpan = 310, kSrc = 311, kMeta = 313, kDiv = 314, kId = 315, kHref = 316,
               kIconSpan = 317, kLink = 320, kRel = 321, kAlt = 322, kClass = 323, kTitleAttr = 324;
constexpr long kTitle = 500, kTable = 501, kCenter = 502, kAlign = 507, kRight = 508, kWidth = 510,
               kMiddle = 512, kBottom = 513;
constexpr long kBorder = 700, kHeight = 701, kVAlign = 702, kBgColor = 704, kColSpan = 705, kRowSpan = 706,
               kContent = 707, kHttpEquiv = 708, kCellPadding = 710, kCellSpacing = 711, kName = 712,
               kFrame = 713, kFrameSet = 714, kScrolling = 715, kCols = 716, kStyle = 717, kType = 725,
               kInput = 726, kValue = 727, kTextArea = 728, kSelect = 729, kOption = 730, kPageDiv = 731,
               kChecked = 732, kRows = 733;
}  // namespace cw

// Strings of 'STR ' 5000.
namespace str {
constexpr long kFontStyle = 901, kImagePrefix = 902, kPagePrefix = 903, kParaStyle = 904, kPageAnchor = 905,
               kPageSuffix = 906, kDivPrefix = 909;
}

// A paragraph format (points, whole).
struct pararecord {
    int32_t left = 0, right = 0, indent = 0, linespace = 0, after = 0, before = 0;
    int32_t lines = 0;  // whole lines above bit 16, hundredths below; 0: points
    uint8_t just = 0;
    // Its top and bottom borders as style text (a pull quote's rules).
    std::string borders;
    bool operator==(const pararecord&) const = default;
};

// A character format.
struct stylerecord {
    uint32_t style = 0;   // face bits of c_style
    uint32_t colour = 0;  // 0x00RRGGBB
    int32_t size = 0;     // whole points above bit 16, fraction below
    int16_t font_id = 0, font_index = 0;
    long annot_index = 0;
    float spacing = 0;            // points added after each character
    uint32_t back = 0xFFFFFFFFu;  // the run's shading 0x00RRGGBB; 0xFFFFFFFF none
    bool same_format(const stylerecord& o) const {
        return style == o.style && colour == o.colour && size == o.size && font_id == o.font_id &&
               font_index == o.font_index && spacing == o.spacing && back == o.back;
    }
};

// A positioned block: its rule in the style sheet (pixels).
struct div_rec {
    int32_t top = 0, left = 0, width = 0, height = 0;
    uint32_t fill = 0xFFFFFFFF, border = 0xFFFFFFFF;  // 0xFFFFFFFF: none
    int32_t border_width = 0;
    int32_t z = 0;
    int32_t direction = 0;  // text: 0 across, 1 top to bottom, other bottom to top
    bool in_flow = false;   // a box in the text's flow: no place of its own
};

// Points to pixels, truncated toward zero.
inline long px(double points) { return static_cast<long>(points * 4.0 / 3.0); }

// Six upper-case hexadecimal digits of an RGB colour.
std::string hex6(uint32_t rgb);

// One picture file written into the images folder.
struct picture_file {
    FSRef source;
    long number;
};

// One shape of a picture container, copied out of the host's answer.
struct pci_shape {
    afs_pci_shape_header header{};
    std::vector<afs_pci_property_tag> tags;
    std::vector<unsigned char> data;
    // A picture's file, read from its file record when the shape was
    // copied out (the record itself is released then).
    bool has_file = false;
    FSRef file{};
    // The property's bytes, or null (and 0) when the shape has none.
    const unsigned char* property(uint32_t id, size_t* length) const;
};

// The text callbacks the writer hands to the host with every picture it has
// drawn (the context is the writer): text of a script font drawn inside the
// picture, and the Unicode characters of area `area` at text position
// `position` (two bytes of text each), as many as `length` bytes of `out`
// hold; answers how many.
bool map_hiansi(void* state, unsigned char* text, long length, unsigned int font_number);
long map_unicode(void* state, void* out, unsigned int length, unsigned int area, unsigned int position);

class c_html_filterfilter {
  public:
    explicit c_html_filterfilter(c_cofifdata* document);
    ~c_html_filterfilter();
    c_html_filterfilter(const c_html_filterfilter&) = delete;
    c_html_filterfilter& operator=(const c_html_filterfilter&) = delete;

    // The whole conversion; removes what it made beside the output when it
    // fails.
    long write();

    // ---- tag output (HtmlOutput.cpp) ----
    // The control word's text, lower case ("" when the resource lacks it).
    std::string control_word(long word) const;
    // The string's text ("" when absent).
    std::string resource_string(long n) const;
    void open(long word);                          // "<word"
    void attr(long word, std::string_view value);  // ' word"value"', value escaped here
    void attr_num(long word, long value);
    void attr_raw(long word, std::string_view value);  // value is ours and needs no escaping
    void close();                                      // ">"
    void element(long word);                           // "<word>"
    void end(long word);                               // "</word>"
    void raw(std::string_view bytes);                  // bytes of our own
    void newline() { out_ += '\n'; }
    // Moves the collected bytes to the current file; 0 or the write's code.
    long flush();
    // An attribute value or title from the document: UTF-8 escaped for a
    // quoted attribute, non-ASCII as references unless the output is UTF-8.
    std::string escape_value(std::string_view utf8) const;
    std::string escape_text(std::string_view utf8) const;

    // ---- files (HtmlFiles.cpp) ----
    long html_create_file(long page);  // page file, or frame-set / page-list file
    long create_aux_file(const std::string& name);
    long close_aux_file();
    long make_image_dir();
    void html_delete_image_dir();
    // Copies a picture file into the images folder (converted to the kind
    // the options name); *name receives "images/image_N.EXT". `shared` files
    // are written once.
    long copy_picture(const FSRef& source, std::string* name);
    void remove_made_files();
    // The kind every picture file is written in: the options' image type
    // when it can be written here, else the nearest that can.
    uint32_t picture_kind() const;
    // Deletes the picture files the host listed while drawing and frees
    // the list.
    void Delete_all_temp_files();

    // ---- text (HtmlText.cpp) ----
    long intialise_the_encoders();
    void dispose_the_encoders();
    // Converts `length` bytes of the area text at `position` (in the current
    // run's font) into page text: references for substitutions, entities,
    // blanks; appends to the output.
    long html_write_text(const unsigned char* text, long length, long position);
    // Script bytes of a font to UTF-8 (no escaping).
    long script_to_utf8(const unsigned char* text, long length, long font_id, std::string* out);
    // A code point of page text.
    void put_code(char32_t c);
    void put_blank();
    static std::string utf16_to_utf8(const uint16_t* units, size_t count);
    // A link target safe to write: empty for a script or otherwise refused
    // scheme.
    static std::string safe_link(std::string_view utf8);

    // ---- styles (HtmlStyles.cpp) ----
    long para_index(const pararecord& p);
    long style_index(const stylerecord& s);
    void html_write_para_for_stylesheet(long index);
    void html_write_style_for_stylesheet(long index, const stylerecord& s);
    void close_for_style_changes(const stylerecord& s);
    void open_pending_span();
    long html_write_css_file();
    std::string html_get_fontname(long index);
    static pararecord html_get_para_record(c_para* para);
    static stylerecord html_get_style_record(c_style* style);

    // ---- areas (HtmlArea.cpp) ----
    struct area_context {
        bool in_table = false;
        Rect cell{};
        long table_no = 0;
        bool positioned_box = false;  // a text box's own area
    };
    long html_generate_script_of_area(c_area* area, const area_context& ctx);
    long generate_area(c_area* area, const area_context& ctx);
    long html_process_areas();
    // The header or footer (area type) of a section (from 1).
    long html_write_header_footer(uint32_t type, long section);
    // The section (from 1) whose header and footer a page takes.
    long section_of_page(long page) const;
    void name_files();
    long find_objects(c_area* area, const area_context& ctx, std::vector<c_object*>* found);
    long html_process_pict_data(c_object* object);
    // The target of a link annotation, safe to write; "" for none.
    std::string link_target(const unsigned char* record);
    bool last_tab_aligns_right(c_para* para) const;
    // The paragraph's tab stops, points from `origin` (from the margin).
    std::vector<long> tab_stops(c_para* para, long origin) const;
    long page_break();
    // A section of several columns as a block of that many columns.
    long open_columns(long section);
    void close_columns();

    // ---- tables (HtmlTables.cpp) ----
    long html_write_table(long table_no, const Rect* origin_cell);
    c_table* find_table(long table_no);

    // ---- pictures and positioned layout (HtmlPictures.cpp) ----
    long read_shapes(char** container, std::vector<pci_shape>* shapes);
    // Has the host draw the whole container into a picture file of ours.
    long render_container(char** container, std::string* name);
    // The picture element; `left_pt` is the picture's place on the page
    // (points; negative when not known).
    long picture_tag(const std::string& name, double width_pt, double height_pt, bool positioned,
                     double left_pt = -1);
    long html_pci_processor(c_object* object, bool positioned);
    long html_process_retain_layout();
    long begin_div(const div_rec& rec);
    // A positioned block at a place on the current page (points).
    long placed_div(double top, double left);
    long html_write_div_rec_in_stylesheet();
    long write_text_box(const pci_shape& shape, bool positioned);
    long positioned_picture(c_object* object);
    long positioned_table(c_object* object);
    long next_page(bool more);
    // The bottom navigation bar of a kept layout, at the page's foot.
    long bottom_bar();
    long html_write_form_control(const pci_shape& shape);
    std::string comb_class(const pci_shape& shape);
    // A block of UTF-16 text (processor order) as UTF-8; "" for none.
    std::string utf16_block(char** block) const;
    void page_origin(double* top, double* left) const;

    // ---- frames, pages and navigation (HtmlFrames.cpp) ----
    long html_default_tags();
    long html_write_end_info();
    long html_write_property();
    long html_write_frameset_file();
    long html_write_index_file();
    long html_write_page_anchor(long page);
    // Images only: fills image_pages_ from the main text's placeholders.
    void get_pages_which_have_images();
    // Of the pages that have pictures, relative to the current page: 1 the
    // previous, 2 the next, 3 the first, 4 the last.
    long get_page(int which) const;
    // Whether a page gets a file of its own (with one file per page).
    bool page_gets_file(long page) const;
    long write_navigation_links();
    std::string page_file_name(long page) const;
    // Names of the files beside the output, all from the output's own name.
    std::string images_folder() const { return stem_ + "_images"; }
    std::string style_sheet() const { return stem_ + ".css"; }
    std::string frameset_file() const { return stem_ + "_Master.html"; }
    std::string list_file() const { return stem_ + "_doc.html"; }
    long html_write_annotation_file();
    long html_process_annotation(const unsigned char* record);

    // ---- state ----
    c_cofifdata* doc_;
    filter_api_interface_io_rec* filter_;
    host_sel::callback_t cb_;
    const unsigned char* options_ = nullptr;  // the 236-byte record
    uint32_t kind_ = 0, adv_ = 0, write_opts_ = 0;
    bool utf8_ = false;
    bool flowing_ = false, retain_ = false, area_positioned_ = false, file_per_page_ = false;
    bool only_images_ = false, only_text_ = false, pictures_ = false, page_background_ = false;
    bool aux_mode_ = false;
    bool page_background_wanted_ = false;  // the first picture of each page is its background
    uint32_t image_type_ = 0;

    c_area** areas_ = nullptr;
    long area_count_ = 0;
    c_object** objects_ = nullptr;
    long object_count_ = 0;
    c_table** tables_ = nullptr;
    c_font** fonts_ = nullptr;
    long font_count_ = 0;

    // Resources, the host's until released.
    char** htmw_[4] = {};
    char** strings_ = nullptr;
    char** entities_ = nullptr;
    char** icon_ = nullptr;

    // Files.
    FSRef output_ref_{};
    FSRef folder_ref_{};  // the output's folder
    bool have_folder_ = false;
    int main_fork_ = 0;
    int aux_fork_ = 0;
    FSRef images_ref_{};
    bool images_made_ = false;
    std::vector<FSRef> made_files_;  // page, frame-set, list and style files
    std::vector<picture_file> pictures_written_;
    // The host's list of the picture files it drew from (a pointer block of
    // handles; selector 85 grows it), deleted at the end.
    char* temp_list_ = nullptr;
    int64_t temp_count_ = 0;
    long picture_counter_ = 0;
    std::string out_;
    std::string main_file_ = "page.html";  // the output's own name
    std::string stem_ = "page";            // the output's name without its extension

    // Pages.
    long page_count_ = 1, current_page_ = 1, first_page_ = 1, output_page_ = 1;
    bool navigation_ = false;
    std::vector<long> image_pages_;                // images only: the pages that have pictures
    double page_width_ = 612, page_height_ = 792;  // points
    double margin_top_ = 0, margin_left_ = 0, margin_right_ = 0, margin_bottom_ = 0;
    std::string title_;  // UTF-8

    // Styles and blocks.
    std::vector<pararecord> paras_{pararecord{}};
    std::vector<stylerecord> styles_;
    std::vector<div_rec> divs_;
    long current_font_ = 0;
    bool span_pending_ = false, span_open_ = false;
    long pending_index_ = 0;
    stylerecord pending_style_;

    // Text.
    const unsigned char* unicode_next_ = nullptr;  // next substitution record
    const unsigned char* unicode_end_ = nullptr;
    bool last_blank_ = false;
    struct encoder {
        void* converter = nullptr;
        bool tried = false;
    };
    encoder encoders_[35];
    char** enc_source_ = nullptr;
    char** enc_result_ = nullptr;

    // Area walk.
    bool page_break_pending_ = false;
    long header_section_ = 1;  // the section whose header the page has
    long resume_position_ = 0;
    long consumed_objects_ = 0;
    long table_depth_ = 0;
    long area_depth_ = 0;
    long annotation_area_ = -1;
    long annotation_number_ = 0;
    bool link_open_ = false;
    bool columns_open_ = false;
    std::vector<std::string> column_classes_;
    long table_indent_ = 0;          // points: the table paragraph's left indent
    std::vector<long> tab_classes_;  // "tabN": the room to a tab stop N points on
    // "combS_L": a comb field's text, S and L its size and letter spacing
    // in hundredths of a point.
    std::vector<std::pair<long, long>> comb_classes_;
    std::vector<long>
        indent_classes_;  // "indentN": a table N points in  // "columnsN_G": N columns, G pixels apart
};

}  // namespace html
