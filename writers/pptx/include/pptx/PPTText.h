// CPPTText: one text of the Office model (a text box's or a table cell's
// characters, style runs, paragraphs and Unicode entries) as a DrawingML
// text body: p:txBody for a slide shape, a:txBody for a table cell. The
// text's handles are borrowed; their owner disposes of them after writing.
// The XML goes into the borrowed writer of the part being built. Every call
// answers 0 or the first code of the host or the writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/picture_records.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "officemodel/ModelLists.h"
#include "officemodel/TextWidths.h"
#include "ooxml/XMLWriter.h"

// The engine's text-box record (128 bytes), read by offset.
struct PPTTextBoxRecord {
    unsigned char bytes[128];

    int64_t Direction() const { return Get<int64_t>(24); }
    int16_t Inset(int side) const { return Get<int16_t>(80 + 2 * side); }  // top, left, bottom, right
    int16_t Bound(int side) const { return Get<int16_t>(88 + 2 * side); }  // top, left, bottom, right
    int16_t Wrap() const { return Get<int16_t>(96); }
    template <class T>
    T Get(size_t off) const {
        T v;
        __builtin_memcpy(&v, bytes + off, sizeof(T));
        return v;
    }
};
static_assert(sizeof(PPTTextBoxRecord) == 128);

class CPPTText {
  public:
    void InitializeText(CWrapper wrapper, CText text, CXMLWriter* writer, CFontList fonts,
                        CTextConversions conversions);
    // The height of the shape the text stands in (points); a text that
    // holds one line there does not wrap, so that a reader whose fonts run
    // wider than the source's keeps the line whole.
    void SetBoxHeight(double points) { m_boxHeight = points; }
    // The width of the shape (points): lines the source ended where it
    // ended them are set small enough to stay within it.
    void SetBoxWidth(double points) { m_boxWidth = points; }
    // Lengths and sizes are written this many times their points (a slide
    // scaled to the size a presentation can have).
    void SetScale(double scale) { m_scale = static_cast<float>(scale); }
    // The number of the slide the text stands on: a page-number placeholder
    // in the text is written as the slide-number field showing it (none is
    // written while the number is unknown, at 0).
    void SetSlideNumber(long number) { m_slideNumber = number; }
    bool IsSingleLine() const;
    // The links anchored in the text (borrowed): a run where a link to a
    // web page or a mail address begins takes it, under the relationship
    // number `relate` answers for its target.
    using LinkRelation = std::function<long(const std::string& target, long* number)>;
    void SetLinks(const CAnnotationList* links, LinkRelation relate) {
        m_links = links;
        m_relate = std::move(relate);
    }
    // The whole p:txBody of a slide shape.
    long ProcessText(const PPTTextBoxRecord& box);
    // The whole a:txBody of a table cell; always at least one a:p.
    long ProcessTableText(const PPTTextBoxRecord& box);

    // Element writers, exposed for the tests of single elements.
    std::string BodyProperties(const PPTTextBoxRecord& box);
    // One run of a paragraph as it goes to the slide: its escaped text, its
    // style and link, and the face and size (points) the reader sets it in.
    struct Piece : text_widths::Span {
        const CStyle* style = nullptr;
        long link = 0;
        // The slide-number field, its text the slide's number.
        bool slideNumber = false;
    };
    // The runs of paragraph `index` that show on the slide.
    long ParagraphPieces(long index, std::vector<Piece>& pieces);
    // Lays the pieces on their lines as a reader would, the paragraph's tab
    // stops included, and answers the widest line (points from the left
    // margin). With `leaders`, the span of every tab that reaches a stop
    // with a leader is filled with the leader's characters, a little short
    // of the stop: a slide's tab stops have no leader of their own.
    double LayLine(const CParagraph& p, std::vector<Piece>& pieces, bool leaders) const;
    long WriteParagraph(long index, std::vector<Piece>& pieces, std::string& out);
    std::string ParagraphProperties(long index);
    // kind 0 a:endParaRPr, 1 a:rPr, 2 a:defRPr; a link relationship
    // number above 0 makes the run a link.
    std::string RunProperties(const CStyle* style, short kind, long link = 0);
    long RunText(long index, std::string& out);
    bool IsIgnorableRun(long index) const;
    static const char* ParagraphAlignment(uint8_t justification);
    static const char* TabAlignment(uint16_t code);

  private:
    long ProcessBody(const PPTTextBoxRecord& box, bool table);
    // The share of their size at which the box's kept lines fit its width.
    double FitShare(const PPTTextBoxRecord& box, std::vector<std::vector<Piece>>& paragraphs) const;
    // The relationship number of the link beginning at the run; 0 for none.
    long LinkOf(const CStyle* run, long* number);

    CXMLWriter* m_writer = nullptr;
    CText m_text{};
    CWrapper m_wrapper;
    CFontList m_fonts;
    CTextConversions m_conversions{};
    uint8_t m_vertical = 0;
    double m_boxHeight = 0;
    double m_boxWidth = 0;
    // The share of every run's size that is written (kept lines fitted).
    double m_fit = 1;
    float m_scale = 1;
    long m_slideNumber = 0;
    // What the body's last paragraph stated beyond the defaults.
    static constexpr uint32_t kStatedLeft = 1, kStatedRight = 2, kStatedIndent = 4, kStatedAlignment = 8,
                              kStatedSpacing = 16, kStatedBefore = 32, kStatedAfter = 64;
    uint32_t m_stated = 0;
    // The space before the body's first paragraph (points, unscaled), which
    // a slide program drops there: it stands in the body's top inset.
    float m_leadBefore = 0;
    const CAnnotationList* m_links = nullptr;
    LinkRelation m_relate;
};
