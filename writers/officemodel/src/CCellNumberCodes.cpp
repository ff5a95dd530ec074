// Number-format codes of numbers, percentages, scientific numbers and times.
#include <string>

#include "CellTextReader.h"
#include "officemodel/CCellNumberFormat.h"

// Turns what was read about a number, percentage, scientific number or time into its display
// format. Where a built-in format fits, the methods for numbers, scientific numbers and
// percentages set formatId; otherwise they hand a code to SetFormatCode. Times always get a code,
// and formatSubKind tells their five forms apart. PadTimeHours changes a code already set, so it
// comes after PrepareTimeFormatCode.
const char k_time_format_code[] = "h:mm;@";
const char k_time_format_code_with_second[] = "h:mm:ss;@";
const char k_time_format_code_with_24_hours[] = "[h]:mm:ss;@";
const char k_time_format_code_for_am[] = "[$-409]h:mm\\ AM/PM;@";
const char k_time_format_code_for_am_with_second[] = "[$-F400]h:mm:ss\\ AM/PM;@";

namespace {
std::string Zeros(long n) { return n > 0 ? std::string(static_cast<size_t>(n), '0') : std::string(); }

// "0." or "#,##0." followed by d zeros; without a point when d is -1.
std::string NumberPart(long decimals, bool comma) {
    // One decimal with a comma gives "#,##0.0". Zero decimals keep the point, "0.", unlike -1.
    std::string base = comma ? "#,##0" : "0";
    if (decimals < 0) return base;
    return base + "." + Zeros(decimals);
}

std::string Bracketed(const std::string& x) { return x + "_);\\(" + x + "\\)"; }
}  // namespace

long CCellNumberFormat::PrepareNumberFormatCode(long decimals, unsigned char comma) {
    return SetFormatCode(Bracketed(NumberPart(decimals, comma != 0)));
}

long CCellNumberFormat::PrepareNumberFormatCode(long& groupDigits, long& decimals, short& brackets,
                                                unsigned& counter, void* options, unsigned char& comma,
                                                unsigned char& severalCommas) {
    bool keep = (cellfmt::OptionWord(options, 2) & number_option::kKeepNumberDecimals) != 0;
    if (!keep || (decimals == -1 && !comma)) {
        formatId = comma ? 3 : 1;
        // A last group of one or two digits, as in "1,25", is no thousands group, so the plain
        // format 1 replaces 3.
        if (comma && (groupDigits == 1 || groupDigits == 2)) formatId = 1;
        // Brackets override the number chosen above: the id comes from counter and the code shows
        // negatives in brackets.
        if (brackets == 2) {
            formatId = static_cast<int32_t>(counter);
            return SetFormatCode("0_);\\(0\\)");
        }
        return 0;
    }
    if (brackets == 2) return PrepareNumberFormatCode(decimals, comma);
    // By the last group, "1,234" gives format 3, "1,25" gives 2, "1,234,56" gives 4 and "1,5"
    // gives "0.0".
    if (comma && decimals == -1) {
        // A last group of two digits reads the comma as the decimal separator.
        if (groupDigits == 3)
            formatId = 3;
        else if (groupDigits == 2)
            formatId = severalCommas ? 4 : 2;
        else if (groupDigits == 1)
            return SetFormatCode("0.0");
        return 0;
    }
    if (decimals == 2) {
        formatId = comma ? 4 : 2;
        return 0;
    }
    return SetFormatCode(NumberPart(decimals, comma != 0));
}

long CCellNumberFormat::PrepareScienctificFormatCode(long& mantissaDecimals, long& exponentDigits) {
    // Two mantissa decimals take the built-in format whatever the exponent's length. Otherwise one
    // decimal and three exponent digits give "0.0E+000".
    if (mantissaDecimals == 2) {
        formatId = 11;
        return 0;
    }
    std::string code = mantissaDecimals == -1 ? "0" : "0." + Zeros(mantissaDecimals);
    return SetFormatCode(code + "E+" + Zeros(exponentDigits));
}

long CCellNumberFormat::PreparePercentageFormatCode(long& decimals, short& brackets, bool spaced) {
    // The space stands unquoted, outside the sign's part: a quoted sign
    // would no longer scale the fraction.
    const std::string sign = spaced ? " %" : "%";
    // A percentage read in brackets shows its negatives so again.
    if (brackets == 2)
        return SetFormatCode(Bracketed("0" + (decimals > 0 ? "." + Zeros(decimals) : "") + sign));
    // Handled before the built-in formats 9 and 10, which show no space before the sign.
    if (spaced) return SetFormatCode((decimals == -1 ? "0" : "0." + Zeros(decimals)) + sign);
    if (decimals == -1) {
        formatId = 9;
        return 0;
    }
    if (decimals == 2) {
        formatId = 10;
        return 0;
    }
    return SetFormatCode("0." + Zeros(decimals) + "%");
}

long CCellNumberFormat::PrepareTimeFormatCode(short& markers, short& colons, long& hour) {
    const char* code;
    if (markers == 0) {
        // "[h]" counts elapsed hours, so 24:00:00 is shown as 24 and does not wrap to 0. This is
        // tested before the colons, so the code has seconds even for "24:00".
        if (hour == 24) {
            code = k_time_format_code_with_24_hours;
            formatSubKind = 3;
        } else if (colons == 2) {
            code = k_time_format_code_with_second;
            formatSubKind = 2;
        } else {
            code = k_time_format_code;
            formatSubKind = 1;
        }
    } else if (colons == 2) {
        code = k_time_format_code_for_am_with_second;
        formatSubKind = 5;
    } else {
        code = k_time_format_code_for_am;
        formatSubKind = 4;
    }
    return SetFormatCode(code);
}

long CCellNumberFormat::PadTimeHours() {
    std::string code = GetFormatCode();
    // "h:mm;@" becomes "hh:mm;@". "[h]:mm:ss;@" has a bracket between the h and the colon, so it
    // is left alone. Each further call would add another h.
    const size_t hours = code.find("h:");
    if (hours == std::string::npos) return 0;
    code.insert(hours, 1, 'h');
    return SetFormatCode(code);
}
