// Running text of the model: style runs, paragraphs, the characters (one
// byte each) and their UTF-16 replacements.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CWrapper.h"
#include "officemodel/RecordList.h"

class c_style;
class c_para;
struct cofif_unicode_data;

// One style run, as a plain record.
struct StyleRecord {
    uint32_t m_start;
    uint32_t m_length;
    uint32_t m_faceStyle;
    uint32_t m_extStyle;
    uint32_t m_color;
    uint32_t m_rgbForeground;
    // The run's ground: kBackgroundSet with the colour, or 0 for none. A
    // zero-filled record (a style a writer makes itself) has none, and black
    // (kBackgroundSet alone) stays a colour.
    uint32_t m_rgbBackground;
    float m_fontSize;
    float m_charSpacing;
    int32_t m_annotIndex;
    int32_t m_annotType;
    int32_t m_colorType;
    int16_t m_fontId;
    int16_t m_fontIndex;
    uint16_t m_hScaling;

    static constexpr uint32_t kBackgroundSet = 0x01000000;
    bool HasBackground() const { return (m_rgbBackground & kBackgroundSet) != 0; }
    uint32_t BackgroundColour() const { return m_rgbBackground & 0xFFFFFF; }
    // The reader's ground (bit 31: none) as the record holds it.
    static uint32_t BackgroundOf(uint32_t readerRgb) {
        return (readerRgb & 0x80000000u) != 0 ? 0 : kBackgroundSet | (readerRgb & 0xFFFFFF);
    }

    // The size the run shows at (points) in a format that cannot narrow
    // letters (slides, sheets). A face the system lacks comes as one whose
    // letters are wider: where the page's lines are narrower, the run is set
    // that much smaller, or its lines run into the next box or cell.
    float ShownSize() const {
        constexpr float kWholeScaling = 10000;
        if (m_hScaling > 0 && m_hScaling < kWholeScaling) return m_fontSize * m_hScaling / kWholeScaling;
        return m_fontSize;
    }
};

// One style run of a text; the records of CStyleList (56 bytes).
class CStyle : public StyleRecord {
  public:
    void InitializeStyle();
    // Fills the run from the current cofif run; length = to - from when
    // to > from, else 0.
    void SetStyleRecord(c_style* run, unsigned start, unsigned from, unsigned to);
    void SetStyleRecord(const StyleRecord& record);
};
static_assert(sizeof(CStyle) == 56);
static_assert(std::is_trivially_copyable_v<CStyle>);

class CStyleList {
  public:
    void InitializeStyleList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddStyleToList(CStyle* style) { return m_list.Append(style); }
    // Inserts at `position` (records from there move up), or appends when
    // position is not below the count.
    long AddStyleToList(CStyle* style, unsigned position) { return m_list.InsertAt(style, position); }
    CStyle* GetIndexStyle(unsigned i) const { return m_list.At(i); }
    CStyle** GetCStyleHandle() const { return m_list.Handle(); }
    void SetStyleHandle(CStyle** handle) { m_list.Adopt(handle); }
    bool IsNil() const { return m_list.IsNil(); }
    unsigned GetStyleCount() const { return m_list.Count(); }
    long DisposeStyleList() { return m_list.FreeHandle(); }
    // Forgets the handle: another owner has taken it over.
    void Forget() { m_list.Forget(); }

  private:
    TRecordList<CStyle> m_list;
};

// Tab entry of a paragraph (8 bytes).
struct TabInformation {
    float m_position;      // whole points
    uint16_t m_alignment;  // bits 0-3 of the cofif value
    uint16_t m_leader;     // bits 4-7
};
static_assert(sizeof(TabInformation) == 8);

// Every field of a paragraph but its wrapper. Natural alignment: the
// wrapper and the handles must sit on 8-byte boundaries.
struct ParagraphRecord {
    uint32_t m_textOffset;  // start in the produced text
    uint32_t m_length;      // characters
    uint32_t m_areaStart;   // start in the cofif area text
    int32_t m_firstStyle;   // index of the first run in the style list
    float m_leftMargin;
    float m_rightMargin;
    float m_indent;
    float m_lineSpacing;  // points, low half of the cofif value as hundredths
    float m_spaceAfter;
    float m_spaceBefore;
    float m_lineSpacingInLines;
    TabInformation** m_tabs;  // null when there are no tabs
    int64_t m_dropCapChars;
    int64_t m_dropCapLines;
    char* m_border;  // copy of the cofif border block, or null
    uint16_t m_charSpacing;
    uint16_t m_numTabs;
    uint8_t m_justification;
    uint8_t m_lineSpacingMode;
};

// One paragraph; the records of CParagraphList.
class CParagraph : public ParagraphRecord {
  public:
    void InitializeParagraph(CWrapper wrapper);
    // Fills the paragraph from the current cofif paragraph properties.
    // 0 or the host's code.
    long SetParagraphRecord(c_para* props, unsigned start, unsigned end, unsigned offset, long first);
    void SetParagraphRecord(const ParagraphRecord& record);
    // Makes the tab handle when missing and fills it from the cofif tab values.
    long ProcessTabInformation(int** tabs);
    TabInformation* GetIndexTabInformation(long i) const;
    TabInformation** GetTabInfoHandle() const { return m_tabs; }
    // Copies a border block (its size is the host's size of it) unless the
    // paragraph already has one.
    long SetBorderInfo(const char* border);
    char* GetBorderInfo() const { return m_border; }
    static float GetFractionPart(long n) { return static_cast<float>(n) / 100.0f; }
    // Frees the tab handle and the border copy.
    long DisposeParagraph();

    CWrapper m_wrapper;
};
static_assert(sizeof(CParagraph) == 96);
static_assert(std::is_trivially_copyable_v<CParagraph>);

class CParagraphList {
  public:
    void InitializeParagraphList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddParagraphToList(CParagraph* paragraph) { return m_list.Append(paragraph); }
    CParagraph* GetIndexParagraph(unsigned i) const { return m_list.At(i); }
    CParagraph** GetCParagraphHandle() const { return m_list.Handle(); }
    void SetParagraphHandle(CParagraph** handle) { m_list.Adopt(handle); }
    bool IsNil() const { return m_list.IsNil(); }
    unsigned GetParagraphCount() const { return m_list.Count(); }
    // Frees every paragraph's own blocks, then the handle. A failure stops
    // the walk and leaves the list as it was.
    long DisposeParagraphList();
    void Forget() { m_list.Forget(); }

  private:
    TRecordList<CParagraph> m_list;
};

// Unicode replacement entry (12 bytes, same layout as the engine's).
#pragma pack(push, 1)
struct UnicodeEntry {
    int64_t m_position;  // text index of the replaced character
    uint8_t m_unit[2];   // UTF-16 code unit, high byte first
    uint8_t m_extra[2];
};
#pragma pack(pop)
static_assert(sizeof(UnicodeEntry) == 12);

class CText {
  public:
    void InitializeText(CWrapper wrapper);
    // New text handle holding a copy of `source`'s bytes.
    long SetTextHandle(char** source);
    // New Unicode handle holding a copy of `source`; null does nothing.
    long SetUnicodeHandle(char** source);
    long AddUnicodeSymbol(const void* entry);
    // First entry whose text index equals `position`, or null.
    UnicodeEntry* GetUnicodeChar(long position) const;
    bool IsNil() const { return m_text == nullptr; }
    long GetTextLength() const { return m_wrapper.GetHandleSize(m_text); }
    long DisposeTextHandle();
    long DisposeUnicodeHandle();
    // Frees the characters, the runs, the paragraphs and the replacements;
    // stops at the first error.
    long DisposeText();
    // A text waiting to be written keeps its runs packed: each distinct run
    // style once, each run its start, length and style's number (12 bytes
    // against 56). PackStyles moves the runs into a new handle in *packed
    // (null when there are none; the caller owns it) and frees the list;
    // on a failure the list stays as it was. UnpackStyles makes the list
    // again, byte for byte, from such a handle (which stays the caller's);
    // a handle that is no packing answers tv_err::kBadBlock.
    long PackStyles(char*** packed);
    long UnpackStyles(char** packed);

    CStyleList m_styles;
    CParagraphList m_paragraphs;
    char** m_unicode = nullptr;  // UnicodeEntry records
    CWrapper m_wrapper;
    int64_t m_unicodeCount = 0;
    char** m_text = nullptr;
};
static_assert(std::is_trivially_copyable_v<CText>);
