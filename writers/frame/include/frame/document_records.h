// Document-level cofif records: summary holders, slide transitions, table
// of contents with bookmarks and styles, print information per section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/iterator.h"
#include "frame/text_records.h"

class c_textdocument;

#pragma pack(push, 1)
// Six 32-bit transition settings of one slide transition.
struct cofif_transition_info {
    uint32_t kind;
    int32_t switch1;
    int32_t switch2;
    uint32_t direction;
    float time;
    int32_t value6;
};
static_assert(sizeof(cofif_transition_info) == 24);

// Page number, 1-based number of its transition-information record.
struct cofif_page_transition {
    int64_t page;
    int64_t info;
};
static_assert(sizeof(cofif_page_transition) == 16);

// Six 64-bit fields: bookmark number; handle of the heading (UTF-16 units,
// low byte first); a value the builder uses for the heading level; the
// number of the contents entry, counted from 0; a value; the page number.
struct cofif_bookmark_data {
    int64_t number;
    char** name;
    int64_t level;
    int64_t entry;
    int64_t value5;
    int64_t page;
};
static_assert(sizeof(cofif_bookmark_data) == 48);

// Left, top, right, bottom margin, page height and width (floats, points),
// first and last page the record applies to.
struct cofif_print_info {
    float left;
    float top;
    float right;
    float bottom;
    float height;
    float width;
    int64_t first_page;
    int64_t last_page;
};
static_assert(sizeof(cofif_print_info) == 40);
#pragma pack(pop)

// Layout of the engine's summary-information record.
namespace summary_layout {
constexpr size_t kPropertySize = 1036;  // property_struct
constexpr size_t kPropLengthOff = 0;    // signed 16-bit, 0 to 1024
constexpr size_t kPropTextOff = 4;
constexpr size_t kPropTextMax = 1024;
constexpr size_t kPropRunsOff = 1028;  // handle of 12-byte runs, or null
constexpr size_t kRunSize = 12;        // start (64), font id (16), font index (16)
constexpr size_t kPropertyCount = 9;   // title, subject, author, keywords, comments,
                                       // template, last author, revision, application
constexpr size_t kIdsOff = 9324;       // handle of 64-bit property ids
constexpr size_t kDateOff[4] = {9332, 9384, 9436, 9488};
constexpr size_t kDateSize = 52;  // nine 32-bit tm fields, 64-bit, 8-byte slot
constexpr size_t kValueOff[4] = {9540, 9548, 9556, 9564};
constexpr size_t kValue16Off = 9572;
constexpr size_t kSize = 9574;
// Document summary: category, manager, company.
constexpr size_t kDocPropertyCount = 3;
constexpr size_t kDocIdsOff = 3108;
constexpr size_t kDocLinesOff = 3124;
constexpr size_t kDocParagraphsOff = 3132;
constexpr size_t kDocBytesOff = 3140;
constexpr size_t kDocSize = 3148;
}  // namespace summary_layout

struct cofif_summary_information;           // bytes laid out as summary_layout
struct cofif_document_summary_information;  // bytes laid out as summary_layout

// Holder: iterator header, then at 28 the handle of the summary record.
class c_summary_info : public c_interface_handler_class {
  public:
    static constexpr size_t kRecordOff = 28;
    static constexpr size_t kSize = 36;
    void getsummaryinfo(cofif_summary_information*** out) const;
    void setsummaryinfo(cofif_summary_information*** in);
    void disposesummaryinfo() {}

  private:
    unsigned char rec_[8];
};
static_assert(sizeof(c_summary_info) == 36);

class c_doc_summary_info : public c_interface_handler_class {
  public:
    static constexpr size_t kRecordOff = 28;
    static constexpr size_t kSize = 36;
    void getdocsummaryinfo(cofif_document_summary_information*** out) const;
    void setdocsummaryinfo(cofif_document_summary_information*** in);
    void disposedocsummaryinfo() {}

  private:
    unsigned char rec_[8];
};
static_assert(sizeof(c_doc_summary_info) == 36);

// Iterator blocks over document-level records. Create makes a 36-byte host
// pointer block (selector 121), not initialised; null when the heap check
// fails or the host refuses. Delete frees the records handle when set, then
// the block, and returns the host's answer to the block's release.
class c_transition_info : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 24;
    static c_transition_info* Create(host_sel::callback_t callback);
    long Delete(host_sel::callback_t callback);
    void SetTransitionInfo(cofif_transition_info value);
    cofif_transition_info* GetTransitionInfo();
};

class c_page_transition : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 16;
    static c_page_transition* Create(host_sel::callback_t callback);
    long Delete(host_sel::callback_t callback);
    void SetPageTransition(cofif_page_transition value);
    cofif_page_transition* GetPageTransition();
};

class c_bookmark : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 48;
    static c_bookmark* Create(host_sel::callback_t callback);
    // Also frees every record's name handle.
    long Delete(host_sel::callback_t callback);
    void SetBookmark(cofif_bookmark_data value);
    cofif_bookmark_data* GetBookmark();
};

class c_print_info : public c_iterator_object {
  public:
    static constexpr size_t kRecordSize = 40;
    static c_print_info* Create(host_sel::callback_t callback);
    long Delete(host_sel::callback_t callback);
    void Init();  // clears records handle, record size, index, current record
    void SetPrintInfo(cofif_print_info value);
    cofif_print_info* GetPrintInfo();
};

// 16-byte pointer block: page-transition iterator, transition-information
// iterator.
class c_presentation {
  public:
    static constexpr size_t kSize = 16;
    // Zero-filled block (selector 121); null when the host refuses.
    static c_presentation* Create(host_sel::callback_t callback);
    void Init();
    long Delete(host_sel::callback_t callback);
    void SetPageTransition(c_page_transition* value);
    c_page_transition* GetPageTransition() const;
    void SetTransitionInfo(c_transition_info* value);
    c_transition_info* GetTransitionInfo() const;

  private:
    unsigned char raw_[16];
};
static_assert(sizeof(c_presentation) == 16);

// 32-byte pointer block: bookmark iterator, character-style iterator
// (72-byte records), paragraph-style iterator (100-byte records), the
// contents' own c_textdocument block.
class c_table_of_contents {
  public:
    static constexpr size_t kSize = 32;
    static c_table_of_contents* Create(host_sel::callback_t callback);
    void Init();  // clears the three iterator pointers
    long Delete(host_sel::callback_t callback);
    void SetBookmark(c_bookmark* value);
    c_bookmark* GetBookmark() const;
    void SetCharacterStyles(c_style* value);
    c_style* GetCharacterStyles() const;
    void SetParagraphStyles(c_para* value);
    c_para* GetParagraphStyle() const;
    void SetTextDocument(c_textdocument* value);
    c_textdocument* GetTextDocument() const;

  private:
    unsigned char raw_[32];
};
static_assert(sizeof(c_table_of_contents) == 32);
