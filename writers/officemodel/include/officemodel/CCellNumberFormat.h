// Number-format detection for spreadsheet cells: reads a cell's text once and,
// where it reads as a number, percentage, scientific number, time, date,
// currency or accounting amount, records the kind of value and the number
// format (a built-in id, or a custom id with its code). Recognition never
// computes the value: the writers read it from the cell text.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "officemodel/CWrapper.h"

class CText;
class CCellAreaInformation;

// Kinds of value (formatKind).
namespace number_kind {
constexpr int32_t kText = -1;
constexpr int32_t kReading = 1;  // a number is being read; becomes kNumber
constexpr int32_t kNumber = 2;
constexpr int32_t kCurrency = 3;
constexpr int32_t kAccounting = 4;
constexpr int32_t kDate = 5;
constexpr int32_t kTime = 6;
constexpr int32_t kScientific = 7;
constexpr int32_t kPercentage = 8;
}  // namespace number_kind

// Write-option bits (third 32-bit word of the options block) read here.
namespace number_option {
constexpr uint32_t kKeepNumberDecimals = 0x80000;
constexpr uint32_t kKeepCurrencyDecimals = 0x100000;
constexpr uint32_t kYearFirstDashedDates = 0x200000;
}  // namespace number_option

// Fixed codes (written without terminator).
extern const char k_time_format_code[];
extern const char k_time_format_code_with_second[];
extern const char k_time_format_code_with_24_hours[];
extern const char k_time_format_code_for_am[];
extern const char k_time_format_code_for_am_with_second[];
extern const char k_date_format_code_mm_dd_yy[];
extern const char k_date_format_code_d_mmm_yy[];
extern const char k_date_format_code_d_mmm_yyyy[];
extern const char k_date_format_code_with_month[];
extern const char k_date_format_code_with_dat[];
extern const char k_date_format_code_with_time[];
extern const char k_date_format_code_with_time_plus_am[];
extern const char k_date_format_code_yyyy_mm_dd[];
extern const char k_date_format_code_yy_mm_dd[];

// The date (and time) of a cell of kind 5 as the recogniser read it.
struct DateFormatData {
    int64_t month;
    int64_t day;
    int64_t year;
    int64_t hour;
    int64_t minute;
    int64_t second;
    uint8_t pm;
    uint8_t am;
};

// One cell's number format. Lives in a host pointer block owned by the cell;
// formatCode is a pointer block of exactly the code's length (no NUL) owned by
// this record and freed by DisposeCellNumberFormatInformation.
class CCellNumberFormat {
  public:
    // Binds the record and empties it: kind -1, id 0, no code, date and time
    // fields and markers 0 (formatSubKind and timeSecond are left alone).
    void InitializeNumberFormatInformation(CWrapper wrapper);
    // Frees formatCode; 0 or the host's code.
    long DisposeCellNumberFormatInformation();

    // Recognises one cell's text (only a text of exactly one paragraph should
    // be given). `counter` is the next free custom format id, advanced for
    // each custom code; without one the cell stays text. 0 or a host error;
    // the kind says what was found. Mac Roman no-break spaces (0xCA) that the
    // scan reaches become spaces in the text. `dayFirst`: slashed dates are
    // read day, month, year (a column whose dates say so).
    long SetNumberFormaInformation(CCellAreaInformation* cell, void* options, unsigned* counter,
                                   bool dayFirst = false);
    long SetNumberFormaInformation(CText* text, void* options, unsigned* counter, bool dayFirst = false);

    // Reader of one character: the look-alike-normalised UTF-16 value of a
    // recorded Unicode character at `position`, or 0 when the byte there is
    // the character.
    static unsigned short GetUnicodeValueFormTextHandle(const CText* text, unsigned position);
    // Replaces a look-alike (fullwidth form, paragraph separator) by its plain
    // character; other values are left alone.
    static void AccessSimilarUnicodeValue(unsigned short& value);

    // ---- number, percentage, scientific and time codes
    long PrepareNumberFormatCode(long& groupDigits, long& decimals, short& brackets, unsigned& counter,
                                 void* options, unsigned char& comma, unsigned char& severalCommas);
    // Writes the bracketed number code into formatCode (replacing it).
    long PrepareNumberFormatCode(long decimals, unsigned char comma);
    long PrepareScienctificFormatCode(long& mantissaDecimals, long& exponentDigits);
    // A percentage written with a space before its sign shows it so.
    long PreparePercentageFormatCode(long& decimals, short& brackets, bool spaced = false);
    long PrepareTimeFormatCode(short& markers, short& colons, long& hour);
    // Shows the hours of the time's code with two digits.
    long PadTimeHours();

    // ---- currency and accounting
    // True when the user's custom symbol is one of the standard ones (after a
    // number only the euro sign counts); adds its character count to count.
    static bool CheckForCustomCurrency(void* options, unsigned& count, unsigned char afterNumber);
    // Offers one character of a standard symbol to the 10-byte buffer.
    static bool SetCurrencyInHandle(unsigned short character, char** buffer);
    // Converts `length` bytes in the font's encoding into a new UTF-16 (host
    // order) handle in *out; caller disposes. 0 or an error.
    long AccessUnicodeText(const char* bytes, char*** out, short font, long length);
    long PrepareCurrencyFormatCode(unsigned short& spaces, long& row, long& decimals, void* options,
                                   short& brackets, unsigned char& customMatched);
    long PrepareCurrencyFormatCodeForAfterCurrency(unsigned short& spaces, long& row, long& decimals,
                                                   void* options, short& brackets,
                                                   unsigned char& customMatched);
    long PrepareAccountingFormatCode(long& decimals, long& row, short& brackets);
    long PrepareAccountingFormatCodeForAfterAccounting(long& decimals, long& row);

    // ---- dates
    // Reads the text as a date: 5, or -1 (also on an allocation failure).
    // `padded`: whether the month and the day were written with two digits each.
    // `dayFirst`: a slashed date is day, month, year; one with a time of day is
    // then no date.
    long PrepareDateFormatInformation(const CText* text, long& pattern, long& yearDigits, void* options,
                                      bool* padded = nullptr, bool dayFirst = false);
    long PrepareDateFormatCode(long& yearDigits, long& pattern, bool padded = false, bool dayFirst = false);

    // The code as a string (empty when none).
    std::string GetFormatCode() const;
    DateFormatData GetDateFormatData() const {
        return DateFormatData{dateMonth,  dateDay,    dateYear, timeHour,
                              timeMinute, timeSecond, pmMarker, amMarker};
    }

    int32_t formatKind;
    int32_t formatId;
    int32_t formatSubKind;
    char* formatCode;
    int64_t dateMonth;
    int64_t dateDay;
    int64_t dateYear;
    int64_t timeHour;
    int64_t timeMinute;
    int64_t timeSecond;
    uint8_t pmMarker;
    uint8_t amMarker;
    CWrapper wrapper;

  private:
    long SetFormatCode(const std::string& code);
    long RecogniseText(CText* text, void* options, unsigned* counter, bool dayFirst);
};
static_assert(std::is_trivially_copyable_v<CCellNumberFormat>);
