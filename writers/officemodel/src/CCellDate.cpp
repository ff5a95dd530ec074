// Dates in a cell's text: slashes, dashes, month and weekday names, with an
// optional time of day; and their number-format codes.
#include <cstring>
#include <string>
#include <utility>

#include "CellNumberScan.h"
#include "officemodel/CCellNumberFormat.h"

using namespace cellfmt;

// Decides whether a cell's text is a date and chooses the format code that shows it the same way.
// PrepareDateFormatInformation walks the text once, sorting digits into month, day, year, hour and
// minute by the number of separators seen, and settles on a pattern from 1 to 8. It returns the
// date kind or -1 and may leave the record's date fields partly filled on -1.
// PrepareDateFormatCode then maps pattern and year digits to a code, so it needs the values of a
// successful scan and the same dayFirst.
const char k_date_format_code_mm_dd_yy[] = "mm/dd/yy;@";
const char k_date_format_code_mm_dd_yyyy[] = "mm/dd/yyyy;@";
// "\\-" puts a literal dash in the code, and the ";@" at the end shows text content unchanged.
const char k_date_format_code_d_mmm_yy[] = "[$-409]d\\-mmm\\-yy;@";
const char k_date_format_code_d_mmm_yyyy[] = "[$-409]d\\-mmm\\-yyyy;@";
const char k_date_format_code_with_month[] = "[$-409]mmmm\\ d\\,\\ yyyy;@";
const char k_date_format_code_with_dat[] = "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy";
const char k_date_format_code_with_time[] = "m/d/yy\\ h:mm;@";
const char k_date_format_code_with_time_plus_am[] = "[$-409]m/d/yy\\ h:mm\\ AM/PM;@";
const char k_date_format_code_yyyy_mm_dd[] = "[$-14009]yyyy/mm/dd;@";
const char k_date_format_code_yy_mm_dd[] = "[$-11C3B]yy/mm/dd;@";
const char k_date_format_code_dd_mm_yy[] = "dd/mm/yy;@";
const char k_date_format_code_dd_mm_yyyy[] = "dd/mm/yyyy;@";
const char k_date_format_code_d_m_yyyy[] = "d/m/yyyy;@";

namespace {

constexpr const char* day[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* month[12] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// February allows 29 here; the leap-year test is made separately once the full year is known.
constexpr int monthsPossibleDate[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Month-name forms written with a two-digit year.
constexpr const char kMonthNameTwoDigitYear[] = "[$-409]mmmm\\ d\\,\\ yy;@";
constexpr const char kWeekdayTwoDigitYear[] = "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yy";

bool IsUpper(unsigned short c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(unsigned short c) { return c >= '0' && c <= '9'; }
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Date scan state besides the record's fields.
struct DateScan {
    long p = 0;
    // Selects the field that digits go to: 1 the second field, 2 the third, 3 the hour and 4 the
    // minute. At 0 the role of the digits is still open.
    long separators = 0;
    bool digitsSeen = false;
    long digitsBeforeFirst = 0;
    long digitsAfterFirst = 0;  // between the first and second separators
    // 0 undecided, 1 slashes, 2 day, month name and year with dashes, 3 weekday with month name, 4
    // month name first, 5 slashes with a time, 6 the same with AM or PM, 7 four-digit year first,
    // 8 two-digit year first.
    long pattern = 0;
    long yearDigits = 0;
};

// Gathers a word from a capital letter: up to ten characters, ended by ",",
// or by a space or "-" that a digit follows (the separator is passed over).
// Returns false when the word cannot end there.
bool GatherWord(Reader& r, DateScan& d, std::string& word, bool& endedAtComma) {
    endedAtComma = false;
    word.clear();
    // Ten characters are enough for the longest names, "Wednesday" and "September" with nine, and
    // leave a turn of the loop to see the separator behind them.
    while (word.size() < 10 && d.p < r.End()) {
        unsigned short c = r.Char(d.p);
        int w = r.Width(d.p);
        if (c == ',') {
            // The position stays on the comma, because ReadWord checks for the comma and the space
            // before it moves on.
            d.pattern = 3;
            endedAtComma = true;
            return true;
        }
        if (c == ' ' || c == '-') {
            if (!IsDigit(r.Char(d.p + w))) return false;
            d.separators += 1;
            // A space after the month name means the form "January 5, 2026", unless a weekday has
            // already set pattern 3. A dash leaves the pattern as it is, as in "5-Jan-26".
            if (c == ' ' && d.pattern != 3) d.pattern = 4;
            d.p += w;
            return true;
        }
        word.push_back(static_cast<char>(c & 0xFF));
        d.p += w;
    }
    return true;
}

bool MatchesFully(const std::string& word, const char* name) {
    size_t n = std::strlen(name);
    return word.size() >= n && word.compare(0, n, name) == 0;
}

// Reads a month name (or a weekday followed by ", " and a month name).
bool ReadWord(CCellNumberFormat& rec, Reader& r, DateScan& d, bool monthOnly) {
    std::string word;
    bool comma = false;
    if (!GatherWord(r, d, word, comma)) return false;
    if (!monthOnly) {
        for (const char* name : day) {
            if (!MatchesFully(word, name)) continue;
            // A weekday is followed by a comma and a space.
            long w = r.Width(d.p);
            if (!comma || r.Char(d.p + w) != ' ') return false;
            d.pattern = 3;
            d.p += w + r.Width(d.p + w);
            // The second call skips the weekday names, so "Monday, Tuesday" is refused and the
            // recursion goes one level deep.
            return ReadWord(rec, r, d, true);
        }
    }
    // Stops at the first month found, which also settles short forms: "Ju" gives June and "Ma"
    // gives March.
    for (int m = 0; m < 12 && rec.dateMonth == 0; ++m) {
        bool match;
        // Two separators mean the word stood between two dashes, as in "5-Jan-26", where a
        // beginning of the name is enough. Elsewhere the full name is required.
        if (d.separators == 2) {
            size_t n = std::strlen(month[m]);
            match =
                !word.empty() && word.size() <= n && word.compare(0, word.size(), month[m], word.size()) == 0;
        } else {
            match = MatchesFully(word, month[m]);
        }
        if (match) rec.dateMonth = m + 1;
    }
    return rec.dateMonth != 0;
}

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

}  // namespace

long CCellNumberFormat::PrepareDateFormatInformation(const CText* text, long& pattern, long& yearDigits,
                                                     void* options, bool* padded, bool dayFirst) {
    Reader r(text);
    pattern = 0;
    yearDigits = 0;
    // Cleared before the first return, so a refused text does not keep the values of an earlier
    // one.
    dateMonth = dateDay = dateYear = timeHour = timeMinute = 0;
    pmMarker = amMarker = 0;
    if (!r.Valid()) return -1;
    bool yearFirst = (OptionWord(options, 2) & number_option::kYearFirstDashedDates) != 0;
    DateScan d;
    while (d.p < r.End()) {
        unsigned short c = r.Char(d.p);
        int w = r.Width(d.p);
        unsigned short next = r.Char(d.p + w);
        if (c == ' ') {
            // After a slash date the space counts as the third separator, and the following digits
            // go to the hour. In patterns 3 and 4 spaces are not counted, because the comma
            // already separates day and year.
            if (d.digitsSeen && d.pattern != 0 && d.pattern != 3 && d.pattern != 4) d.separators += 1;
        } else if (IsUpper(c) && d.pattern != 5 && d.pattern != 6) {
            if (d.separators == 1 || !d.digitsSeen) {
                // ReadWord has moved the position past the word and its separator, so the common
                // step at the end of the loop must be skipped.
                if (!ReadWord(*this, r, d, false)) return -1;
                continue;
            }
        } else if (c == '/') {
            d.separators += 1;
            if (d.separators == 1) {
                // Day first, the first field is the day (read into the month).
                if (!InRange(dateMonth, 1, dayFirst ? 31 : 12)) return -1;
                // Digits before the first separator went into all three fields. The month keeps
                // them; day, year and the digit count start again.
                dateDay = dateYear = 0;
                d.yearDigits = 0;
            } else if (d.separators == 2) {
                if (!InRange(dateDay, 1, 31)) return -1;
            } else {
                return -1;
            }
            if (d.pattern != 0 && d.pattern != 1) return -1;
            d.pattern = 1;
        } else if (c == '-') {
            d.separators += 1;
            if (d.separators == 1) {
                // Four digits first make a year: "2026-01-05" keeps 2026 in dateYear and clears
                // the other two fields for what follows.
                if (d.digitsBeforeFirst == 4) {
                    d.pattern = 7;
                    dateMonth = dateDay = 0;
                } else if (yearFirst && !IsUpper(next)) {
                    // A capital after the dash announces a month name, so "05-Jan-26" stays day
                    // first even with the year-first option.
                    d.pattern = 8;
                    d.yearDigits = 2;
                    dateMonth = dateDay = 0;
                } else {
                    if (!InRange(dateDay, 1, 31)) return -1;
                    dateMonth = dateYear = 0;
                    d.yearDigits = 0;
                    if (d.pattern == 0) d.pattern = 2;
                }
            } else if (d.separators == 2) {
                // GatherWord passes over the dash behind a month name, so a second dash met here
                // in pattern 2 follows a numeric month. "5-1-26" is therefore refused.
                if (d.pattern == 0)
                    d.pattern = 2;
                else if (d.pattern != 7 && d.pattern != 8)
                    return -1;
            } else {
                return -1;
            }
        } else if (c == ':') {
            d.separators += 1;
            if (d.separators == 4 && !InRange(timeHour, 0, 23)) return -1;
            // The first colon turns pattern 1 into 5, so a second one fails this test and times
            // with seconds are refused.
            if (d.separators >= 5 || d.pattern != 1) return -1;
            d.pattern = 5;
        } else if (c == ',') {
            if (!InRange(dateDay, 1, 31)) return -1;
            d.separators += 1;
        } else if (((c == 'A' || c == 'P') && next == 'M') || c == 'M') {
            // The M of "AM" or "PM" comes through this branch on its own after the A or P, and
            // must be followed by a space.
            if (c == 'M' && next != ' ') return -1;
            if (d.pattern != 5 && d.pattern != 6) return -1;
            d.pattern = 6;
            if (c == 'P') pmMarker = 1;
            if (c == 'A') amMarker = 1;
        } else if (IsDigit(c)) {
            int digit = c - '0';
            d.digitsSeen = true;
            if (d.pattern == 0) {
                // Nothing tells yet whether these digits are month, day or year, so each field
                // collects them; the first separator clears the ones that do not apply.
                dateMonth = Accumulate(dateMonth, digit);
                dateDay = Accumulate(dateDay, digit);
                dateYear = Accumulate(dateYear, digit);
                if (d.separators == 0) d.digitsBeforeFirst += 1;
                d.yearDigits += 1;
            }
            switch (d.separators) {
                case 0:
                    break;
                case 1:
                    d.digitsAfterFirst += 1;
                    if (d.pattern == 1 || d.pattern == 3 || d.pattern == 4)
                        dateDay = Accumulate(dateDay, digit);
                    else if (d.pattern == 2 || d.pattern == 7 || d.pattern == 8)
                        dateMonth = Accumulate(dateMonth, digit);
                    break;
                case 2:
                    // With the year first the third field is the day; otherwise it is the year,
                    // whose digits are counted.
                    if (d.digitsBeforeFirst == 4 || d.pattern == 8) {
                        dateDay = Accumulate(dateDay, digit);
                    } else {
                        dateYear = Accumulate(dateYear, digit);
                        d.yearDigits += 1;
                    }
                    break;
                case 3:
                    timeHour = Accumulate(timeHour, digit);
                    break;
                case 4:
                    timeMinute = Accumulate(timeMinute, digit);
                    break;
                default:
                    break;
            }
        } else {
            return -1;
        }
        d.p += w;
    }

    // Day first, "31/12/2026" was read as month 31 and day 12. The swap must come before the range
    // checks below.
    if (dayFirst && d.pattern == 1) std::swap(dateMonth, dateDay);
    if (dayFirst && (d.pattern == 5 || d.pattern == 6)) return -1;
    pattern = d.pattern;
    yearDigits = d.yearDigits;
    // True for "01/05/2026" and false for "1/5/2026", which tells PrepareDateFormatCode whether to
    // keep the zeros.
    if (padded != nullptr) *padded = d.digitsBeforeFirst == 2 && d.digitsAfterFirst == 2;
    // Only the written forms with a format code are dates.
    if (d.pattern == 0 || (d.yearDigits != 2 && d.yearDigits != 4)) return -1;
    // Without a base year 8 becomes 2008 and 9 becomes 1909. With a base of 2010 the century is
    // 2000, so 26 becomes 2026.
    if (d.yearDigits == 2) {
        uint32_t base = BaseYear(options);
        if (base == 0)
            dateYear += dateYear <= 8 ? 2000 : 1900;
        else
            dateYear += static_cast<int64_t>(base / 100) * 100;
    }
    // The code table has time forms for two-digit years only.
    if ((d.pattern == 5 || d.pattern == 6) && d.yearDigits != 2) return -1;
    // Must precede the day check, which uses the month as an index into monthsPossibleDate.
    if (!InRange(dateMonth, 1, 12)) return -1;
    // Needs the year with its century: 2/29/00 is accepted as 2000 but would be refused as 1900.
    if (dateMonth == 2 && ((dateDay == 29 && !IsLeap(dateYear)) || dateDay > 29)) return -1;
    if (dateDay < 1 || dateDay > monthsPossibleDate[dateMonth - 1]) return -1;
    if (!InRange(timeMinute, 0, 59) || !InRange(dateYear, 1900, 9999)) return -1;
    return number_kind::kDate;
}

long CCellNumberFormat::PrepareDateFormatCode(long& yearDigits, long& pattern, bool padded, bool dayFirst) {
    if (dayFirst && pattern == 1) {
        // The built-in short dates are month first: day first takes a code.
        formatSubKind = yearDigits == 2 ? 6 : 15;
        if (yearDigits == 2) return SetFormatCode(k_date_format_code_dd_mm_yy);
        return SetFormatCode(padded ? k_date_format_code_dd_mm_yyyy : k_date_format_code_d_m_yyyy);
    }
    struct Row {
        long yearDigits, pattern;
        const char* code;  // null: the built-in short date
        int32_t subKind;
    };
    static const Row rows[] = {
        {2, 1, k_date_format_code_mm_dd_yy, 6},
        {2, 2, k_date_format_code_d_mmm_yy, 7},
        {4, 2, k_date_format_code_d_mmm_yyyy, 8},
        {2, 5, k_date_format_code_with_time, 9},
        {4, 4, k_date_format_code_with_month, 10},
        {4, 3, k_date_format_code_with_dat, 11},
        {2, 6, k_date_format_code_with_time_plus_am, 12},
        {4, 7, k_date_format_code_yyyy_mm_dd, 13},
        {2, 8, k_date_format_code_yy_mm_dd, 14},
        {4, 1, nullptr, 15},
        {2, 4, kMonthNameTwoDigitYear, 10},
        {2, 3, kWeekdayTwoDigitYear, 11},
    };
    // A pair that is not in the table leaves the record unchanged and returns 0.
    for (const Row& row : rows) {
        if (row.yearDigits != yearDigits || row.pattern != pattern) continue;
        formatSubKind = row.subKind;
        // The built-in short date drops the zeros of "01/05/2026".
        if (row.code == nullptr && padded) return SetFormatCode(k_date_format_code_mm_dd_yyyy);
        if (row.code == nullptr) {
            formatId = 14;
            return 0;
        }
        return SetFormatCode(row.code);
    }
    return 0;
}
