// CCoreProperties: writes docProps/core.xml from the document's summary:
// title, subject, author, keywords and comments as Dublin Core and OPC core
// elements, and the creation and last-saving dates in W3CDTF form. The texts
// arrive in Mac script encodings with font runs; they are escaped for XML and
// converted to UTF-8 here.
#pragma once

#include <cstdint>

#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "officemodel/ModelLists.h"
#include "ooxml/XMLWriter.h"

class CSummaryInformation;
class CText;
struct SummaryDate;

class CCoreProperties {
  public:
    // Package kinds.
    static constexpr int16_t kPresentation = 0;
    static constexpr int16_t kDocument = 1;
    static constexpr int16_t kWorkbook = 2;

    // Binds the writer; keeps copies of the font list and the conversions
    // (sharing the document's handles; nothing is freed through them).
    void InitializeCoreProperties(CWrapper wrapper, int16_t kind, CFontList fonts,
                                  CTextConversions conversions);
    // Builds the whole part and writes it to the fork in one write at its
    // current position. 0 or the first error; nothing is written then.
    long WriteSummaryInformation(CSummaryInformation summary, int fork);
    // Puts "YYYY-MM-DDThh:mm:ssZ" into the handle (resized to it, no NUL).
    // The day of the month is read from tm_wday, where the engine puts it.
    static long ProcessForDateAndTime(CWrapper wrapper, SummaryDate date, char** handle);
    long ProcessForDateAndTime(SummaryDate date, char** handle);
    // True when the date can be written: month 1 to 12, day 1 to 31, hour,
    // minute and second in range and a year of four digits at most.
    static bool IsWritableDate(const SummaryDate& date);

    CXMLWriter writer;

  private:
    long ConvertText(const CText& text, char** out);
    long WriteText(const CText& text, int16_t element, XMLNamespacePrefix prefix);
    long WriteDate(const SummaryDate& date, int16_t element);
    long BuildPart(const CSummaryInformation& summary);

    int16_t m_kind = kDocument;
    CWrapper m_wrapper;
    CFontList m_fonts{};
    CTextConversions m_conversions{};
};
