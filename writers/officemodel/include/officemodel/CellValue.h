// What a spreadsheet writer reads of a cell: its text as UTF-8, and the
// value of a recognised number: plain and grouped numbers, currency and
// accounting amounts, dates as 1900-system serials, times as fractions of a
// day and percentages as fractions (the spreadsheet package and workbook
// writers both write these).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "officemodel/CCellNumberFormat.h"

class CCell;
class CDocument;
class CText;

namespace cell_value {

// 15 significant digits, no trailing point.
std::string DoubleToString(double value);
// Digits, sign and decimal point of a grouped number, currency or
// accounting amount ("(1,200.50)" gives "-1200.50", "1,5" gives "1.5").
std::string GroupedNumber(const std::string& text);
// Serial day number (with its time) of the 1900 date system.
std::string DateSerial(const DateFormatData& date);
// Fraction of a day of a time text ("6:00 PM" gives 0.75).
std::string TimeFraction(const std::string& text);
// A percentage as a fraction ("12.5%" gives 0.125).
std::string PercentageFraction(const std::string& text);
// True for a number written with leading zeros ("007", "-0012").
bool HasLeadingZero(const std::string& text);
// The value of a cell of the given kind from its text; empty for a kind
// that carries no number (text) and for a number with leading zeros.
std::string CellValue(int32_t kind, const std::string& text, const DateFormatData* date);
// The cell text with fullwidth forms folded to their plain look-alikes and
// other characters beyond ASCII dropped.
std::string PlainCopy(const std::string& utf8);

// True when the whole text reads as one decimal number.
bool IsNumberText(const std::string& text);
// True when the text holds a character a reader shows: not only blanks and
// the control bytes of object placeholders.
bool HasVisibleText(const std::string& text);
// The text as UTF-8: paragraphs joined by line feeds (or by
// `paragraphMark`, for a reader that tells a paragraph from a line within
// it), characters kept as UTF-16 replacements restored, the paragraph marks
// that end it dropped. With runStarts, entry i receives the byte of the
// result at which style run i begins (runs that the dropped end holds begin
// at its size or later). With error, it receives 0 or the first failure of
// a conversion (whose characters are then missing).
std::string PlainText(const CDocument* document, const CText& text, std::vector<size_t>* runStarts = nullptr,
                      long* error = nullptr, char paragraphMark = '\n');
// The number a cell of the given plain text holds, as a decimal text, when
// the write options ask for number recognition and the model recognised
// one (one paragraph, not a header or footer cell, a kind other than text);
// empty otherwise (the cell stays text).
std::string RecognisedNumber(const CDocument* document, const CCell* cell, const std::string& text);

}  // namespace cell_value
