/*
 * Turns the text of a cell into the value string of a recognised number, or into an empty string
 * when it has to stay text. RecognisedNumber checks the options and the cell, CellValue picks a
 * reading by the kind of number, and the result must then parse completely and fit the digit
 * limit. Dates are computed from the fields already stored in the cell's format; the other kinds
 * are read again from the text. PlainText does a separate job: it turns styled text into UTF-8 run
 * by run, using the document's encoders.
 */
#include "officemodel/CellValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mac/utf8.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "officemodel/CTextConversions.h"

namespace cell_value {
namespace {
// Bounds what GroupedNumber collects; the "0" put before a leading point may come on top.
constexpr size_t kMaxTaken = 48;
// February has 28 days here; DateSerial adds the leap day itself.
const int16_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 gives "0.3". Values from 1e15 up
// come out with an exponent, as "1e+15".
std::string DoubleToString(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string out = buffer;
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

// Leaves only ASCII: fullwidth forms are folded first, so U+FF11 becomes "1", and the no-break
// space and paragraph separator become spaces. Other characters are dropped, so a euro sign before
// "12" disappears.
std::string PlainCopy(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = tv::next_utf8(utf8, i);
        if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // fullwidth forms
        if (cp == 0xA0 || cp == 0x2029) cp = ' ';
        if (cp < 0x80) out += static_cast<char>(cp);
    }
    return out;
}

// Reduces a written number to digits, sign and decimal point. "(1,234.50)" gives "-1234.50": the
// opening bracket becomes the minus, while the comma and the closing bracket are dropped.
std::string GroupedNumber(const std::string& text) {
    std::string plain = PlainCopy(text);
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    const bool startsWithDigit = !plain.empty() && IsDigit(plain[0]);
    std::string taken;
    bool leadingPoint = false;
    for (size_t i = 0; i < plain.size() && taken.size() < kMaxTaken; ++i) {
        const char c = plain[i];
        if (IsDigit(c)) {
            taken += c;
        } else if (c == '-' || c == '(') {
            taken += '-';
        } else if (c == '.') {
            // The point of an abbreviation (a currency name) is no decimal
            // point.
            if (i > 0 && plain[i - 1] >= 'a' && plain[i - 1] <= 'z') continue;
            if (taken.empty()) leadingPoint = true;
            taken += '.';
        } else if (c == ',') {
            const size_t after = plain.size() - i - 1;
            // The number of characters after the comma decides its meaning: "1,5" has one and
            // gives "1.5", while "1,234" has three and gives "1234".
            if (startsWithDigit && (after == 1 || after == 2)) taken += '.';  // a decimal comma
        }
    }
    // ".5" becomes "0.5".
    return leadingPoint ? "0" + taken : taken;
}

// Counts days in the 1900 date system of spreadsheets, where 1 January 1900 is 1.
std::string DateSerial(const DateFormatData& date) {
    int64_t days = 0;
    for (int64_t y = 1900; y < date.year; ++y) days += IsLeap(y) ? 366 : 365;
    for (int64_t m = 1; m < date.month && m <= 12; ++m) days += kMonthLengths[m - 1];
    // The leap day counts only from March on; in January and February it has not yet passed.
    if (date.year >= 1900 && IsLeap(date.year) && date.month > 2) ++days;
    const int64_t n = date.day + 1 + days;
    // Serial 60 belongs to a 29 February 1900 that never existed, so it is skipped. 28 February
    // 1900 has n = 28 + 1 + 31 = 60 and gives 59; 1 March has n = 1 + 1 + 59 = 61 and stays 61. 1
    // January 2000 gives 36526.
    const int64_t serial = n < 61 ? n - 1 : n;
    // The time of day in double precision: in single precision a time of
    // day was off in its eighth digit.
    double t = 0;
    if (date.hour != 0) {
        int64_t hour = date.hour;
        // Hour 12 is left out because 12 pm is already noon; 12 am becomes 0 on the next line. For
        // 3:30 pm the hour is 15, and t is 0.625 + 0.0208333.
        if (date.pm != 0 && hour >= 1 && hour <= 11) hour += 12;
        if (date.pm == 0 && date.am != 0 && hour == 12) hour = 0;
        t = hour * 3600.0 / 86400 + date.minute * 60.0 / 86400;
    }
    return DoubleToString(static_cast<double>(serial) + t);
}

// Returns the time as a fraction of a day. "1:30:15 PM" is split into 1, 30 and 15, the hour
// becomes 13, and the result is about 0.562674.
std::string TimeFraction(const std::string& text) {
    bool pm = false, am = false;
    for (char c : text) {
        if (c == 'P') pm = true;
        if (c == 'A') am = true;
    }
    int64_t v = 0, hours = 0, minutes = 0;
    int colons = 0;
    for (char c : text) {
        if (IsDigit(c)) {
            v = v * 10 + (c - '0');
        } else if (c == ':') {
            if (colons == 0) {
                hours = v;
                v = 0;
            } else if (colons == 1) {
                minutes = v;
                v = 0;
            }
            ++colons;
        }
    }
    // With one colon the digits left over are minutes, not seconds: "9:05" ends the loop with v =
    // 5.
    if (colons == 1) {
        minutes = v;
        v = 0;
    }
    const int64_t seconds = v;
    if (pm && hours >= 1 && hours <= 11) hours += 12;
    if (!pm && am && hours == 12) hours = 0;
    const double t = hours * 3600.0 / 86400 + minutes * 60.0 / 86400 + seconds / 86400.0;
    return DoubleToString(t);
}

std::string PercentageFraction(const std::string& text) {
    // In double precision: in single precision "2.5%" became
    // 0.025000000372529.
    const std::string plain = PlainCopy(text);
    // A comma with one or two digits after it, and no point, is a decimal
    // comma ("7,5 %"), as in a plain number; a group of thousands has three.
    const size_t comma = plain.rfind(',');
    bool decimalComma = false;
    // Equal results from both searches mean there is just one comma. The index is valid because
    // the comma is not among the skipped characters, so the search for the first other character
    // finds something.
    if (comma != std::string::npos && plain.find('.') == std::string::npos && plain.find(',') == comma &&
        !plain.empty() && IsDigit(plain[plain.find_first_not_of(" -+(")])) {
        size_t digits = 0;
        while (comma + 1 + digits < plain.size() && IsDigit(plain[comma + 1 + digits])) ++digits;
        // "7,5 %" has one digit after the comma and reads as 7.5, while "1,234%" has three and
        // reads as 1234.
        decimalComma = digits == 1 || digits == 2;
    }
    double acc = 0;
    int decimals = 0;
    bool point = false, negative = false;
    for (size_t i = 0; i < plain.size(); ++i) {
        const char c = plain[i];
        if (IsDigit(c)) {
            acc = acc * 10 + (c - '0');
            if (point) ++decimals;
        } else if (c == '.' || (c == ',' && decimalComma && i == comma)) {
            point = true;
        } else if (c == '-' || c == '(') {
            negative = true;  // "(12.5%)", a loss in brackets
        }
    }
    // The digits are gathered as one whole number and divided once, which avoids adding up
    // rounding errors. "7,5 %" has acc = 75 and one decimal, so the scale is 1000 and the result
    // 0.075.
    double scale = 100;
    for (int k = 0; k < decimals; ++k) scale *= 10;
    return (negative ? "-" : "") + DoubleToString(acc / scale);
}

// True for "007" and "-01", false for "0" and "0.5", where no digit follows the zero directly.
bool HasLeadingZero(const std::string& text) {
    const std::string plain = PlainCopy(text);
    size_t i = plain.find_first_not_of(" -+(");
    return i != std::string::npos && i + 1 < plain.size() && plain[i] == '0' && IsDigit(plain[i + 1]);
}

// Dates and times are exempt from the leading-zero rule, as "09:30" is an ordinary time. An empty
// result means that there is no value.
std::string CellValue(int32_t kind, const std::string& text, const DateFormatData* date) {
    // A number written with leading zeros (a part number, a code) would lose
    // them as a value: it stays text.
    if (kind != number_kind::kDate && kind != number_kind::kTime && HasLeadingZero(text))
        return std::string();
    switch (kind) {
        case number_kind::kReading:
        case number_kind::kScientific: {
            // The text passes through almost unchanged, because GroupedNumber would lose the
            // exponent of "1.5E+3". Text that is no number is turned down later by IsNumberText.
            std::string plain = PlainCopy(text);
            while (!plain.empty() && plain.back() == ' ') plain.pop_back();
            return plain;
        }
        case number_kind::kNumber:
        case number_kind::kCurrency:
        case number_kind::kAccounting:
            return GroupedNumber(text);
        case number_kind::kDate:
            return date != nullptr ? DateSerial(*date) : std::string();
        case number_kind::kTime:
            return TimeFraction(PlainCopy(text));
        case number_kind::kPercentage:
            return PercentageFraction(text);
        default:
            return std::string();
    }
}

namespace {
constexpr uint32_t kNumberRecognition = 0x20000;  // write options
constexpr int64_t kHeaderOrFooterCell = 0x3;
constexpr unsigned char kReturn = 13;
}  // namespace

namespace {
// A sheet holds a number to 15 significant digits: one of more (a long
// account or card number) would come back another number.
constexpr size_t kMostDigits = 15;

// Counts from the first to the last nonzero digit, so zeros at either end do not count: "0.00120"
// and "1200000" both have 2, and "100.05" has 5. Digits of an exponent are counted too.
size_t SignificantDigits(const std::string& number) {
    const size_t first = number.find_first_of("123456789"), last = number.find_last_of("123456789");
    if (first == std::string::npos) return 0;
    size_t digits = 0;
    for (size_t i = first; i <= last; ++i) digits += IsDigit(number[i]) ? 1 : 0;
    return digits;
}
}  // namespace

// The parse has to reach the end of the text: "1.2.3" stops at the second point and fails. A
// trailing space fails as well, which is why the readers above trim it.
bool IsNumberText(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool HasVisibleText(const std::string& text) {
    // Read as unsigned, the bytes of multi-byte UTF-8 characters lie above 0x20 and count as
    // visible.
    for (unsigned char c : text)
        if (c > 0x20) return true;
    return false;
}

std::string PlainText(const CDocument* document, const CText& text, std::vector<size_t>* runStarts,
                      long* error, char paragraphMark) {
    std::string out;
    long first = 0;
    // A run that fails to convert does not stop the others; only the first error is kept for the
    // caller.
    auto keep = [&first](long err) {
        if (first == 0) first = err;
    };
    if (runStarts != nullptr) runStarts->clear();
    if (text.m_text == nullptr || *text.m_text == nullptr) return out;
    const long length = text.GetTextLength();
    const auto* b = reinterpret_cast<const unsigned char*>(*text.m_text);
    const unsigned runs = text.m_styles.GetStyleCount();
    constexpr short kSymbolFontId = 8;
    // The mapping is built on first use and then shared by later calls.
    static const CEncoding symbols = [] {
        CEncoding e;
        e.InitializeSymbolMapping();
        return e;
    }();
    for (unsigned r = 0; r < runs; ++r) {
        const CStyle* run = text.m_styles.GetIndexStyle(r);
        // Each run gets an entry, even an empty one. The trim at the end may shorten the text, so
        // the last starts can lie beyond the size of the returned string.
        if (runStarts != nullptr) runStarts->push_back(out.size());
        long start = static_cast<long>(run->m_start);
        long end = start + static_cast<long>(run->m_length);
        // A run may claim more than the text holds; the clamp keeps the reads of `b` inside it.
        if (end > length) end = length;
        // Bytes of one font collect here and are converted together, so a two-byte character is
        // not split and the host is called less often.
        std::string script;
        // Has to run before anything else is added to `out`, or the pending bytes would land after
        // text that follows them.
        auto flushScript = [&]() {
            if (run->m_fontId == kSymbolFontId) {
                // The symbol font's bytes are its codes: the private-use
                // characters that stand for them in that face.
                for (unsigned char c : script) tv::append_utf8(out, symbols.MapSymbolToUnicode(c));
            } else {
                keep(CTextConversions::AppendUTF8(text.m_wrapper, document->m_conversions, script, false,
                                                  run->m_fontId, out));
            }
            script.clear();
        };
        for (long i = start; i < end; ++i) {
            const unsigned char ch = b[i];
            if (ch == kReturn) {
                flushScript();
                out += paragraphMark;
                continue;
            }
            // A character stored as Unicode takes up two underscores in the bytes, with its value
            // in an entry for that position. Two underscores without an entry are ordinary text.
            const UnicodeEntry* entry =
                (ch == '_' && i + 1 < end && b[i + 1] == '_') ? text.GetUnicodeChar(i) : nullptr;
            if (entry == nullptr) {
                script += static_cast<char>(ch);
                continue;
            }
            flushScript();
            // Consecutive replacements go together, so that a surrogate
            // pair stays one character.
            std::string units;
            while (i + 1 < end && b[i] == '_' && b[i + 1] == '_') {
                const UnicodeEntry* e = text.GetUnicodeChar(i);
                if (e == nullptr) break;
                units.push_back(static_cast<char>(e->m_unit[1]));  // native order
                units.push_back(static_cast<char>(e->m_unit[0]));
                i += 2;
            }
            // The loop's own ++i follows. Two replacements starting at 0 leave i at 4; stepping
            // back to 3 makes the next pass begin at 4 instead of skipping a character.
            --i;
            keep(CTextConversions::AppendUTF8(text.m_wrapper, document->m_conversions, units, true, 0, out));
        }
        flushScript();
    }
    // The paragraph marks that end the text are no part of the cell's value.
    while (!out.empty() && (out.back() == '\n' || out.back() == paragraphMark || out.back() == ' '))
        out.pop_back();
    if (error != nullptr) *error = first;
    return out;
}

// An empty result tells the caller to keep the cell as text. That covers recognition switched off,
// no format or a text format, any paragraph count but one, and a cell with either header or footer
// bit set.
std::string RecognisedNumber(const CDocument* document, const CCell* cell, const std::string& text) {
    const CCellNumberFormat* format = cell->numberFormat;
    if ((document->m_filter.GetWriteOptions() & kNumberRecognition) == 0 || format == nullptr ||
        format->formatKind == number_kind::kText ||
        cell->content.text.m_paragraphs.GetParagraphCount() != 1 ||
        (cell->headerFooterHint & kHeaderOrFooterCell) != 0)
        return {};
    const DateFormatData date = format->GetDateFormatData();
    std::string number = CellValue(format->formatKind, text, &date);
    // The parse test also catches the empty string CellValue returns for a kind without a value.
    // "1234567890123456" parses but has 16 digits, so it stays text.
    return IsNumberText(number) && SignificantDigits(number) <= kMostDigits ? number : std::string();
}

}  // namespace cell_value
