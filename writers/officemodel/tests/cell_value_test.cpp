// Cell values of recognised numbers, and the texts that must stay text, from
// the cell text in to the cell type and value openpyxl reads back out.
#include <gtest/gtest.h>

#include <string>

#include "officemodel/CellValue.h"

namespace {

TEST(CellValueTest, ValuesOfEachKind) {
    // Stays empty throughout: the kinds tried here take their value from the text alone.
    DateFormatData date{};
    struct Case {
        int32_t kind;
        const char* text;
        // An empty value means the cell stays text, as with "007", whose leading zeros a number
        // would lose. A comma before three digits groups thousands, so "1,250%" gives 1250 / 100 =
        // 12.5; before one or two digits it is a decimal comma, so "7,5 %" gives 0.075. Times are
        // fractions of a day: 6 PM is 18 / 24 = 0.75.
        const char* value;
    } cases[] = {
        {number_kind::kReading, "1234", "1234"},
        {number_kind::kScientific, "1.5E+10", "1.5E+10"},
        {number_kind::kNumber, "1,234,567", "1234567"},
        {number_kind::kNumber, "1,5", "1.5"},
        {number_kind::kAccounting, "(1,200.50)", "-1200.50"},
        {number_kind::kNumber, ".5", "0.5"},
        {number_kind::kCurrency, "$ 1,234.56", "1234.56"},
        {number_kind::kCurrency, "Rs. 250", "250"},
        {number_kind::kCurrency, "-$2,791.28", "-2791.28"},
        {number_kind::kNumber, "\xEF\xBC\x91\xEF\xBC\x92", "12"},  // fullwidth digits
        {number_kind::kTime, "6:00 PM", "0.75"},
        {number_kind::kTime, "12:30 AM", "0.0208333333333333"},
        {number_kind::kTime, "9:10:20", "0.382175925925926"},
        {number_kind::kPercentage, "12.5%", "0.125"},
        {number_kind::kPercentage, "2.5%", "0.025"},
        {number_kind::kPercentage, "33.33%", "0.3333"},
        {number_kind::kPercentage, "-50%", "-0.5"},
        {number_kind::kPercentage, "(12.5%)", "-0.125"},
        {number_kind::kPercentage, "7,5 %", "0.075"},  // a decimal comma
        {number_kind::kPercentage, "3,25 %", "0.0325"},
        {number_kind::kPercentage, "1,250%", "12.5"},  // a group of thousands
        {number_kind::kText, "007", ""},
        {number_kind::kNumber, "007", ""},
        {number_kind::kNumber, "0.5", "0.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_value::CellValue(c.kind, c.text, &date), c.value) << c.text;
}

TEST(CellValueTest, DateSerialsOfThe1900System) {
    struct Case {
        int64_t year, month, day, hour, minute;
        // The 1900 system counts a 29 February 1900 that never was, so 60 is skipped between 59
        // and 61. The time adds a fraction with fifteen significant digits in all: 9:10 is 550 /
        // 1440 = 0.3819444444.
        const char* serial;
    } cases[] = {
        {1900, 1, 1, 0, 0, "1"},
        {1900, 2, 28, 0, 0, "59"},
        {1900, 3, 1, 0, 0, "61"},
        {2000, 1, 1, 0, 0, "36526"},
        {2024, 3, 1, 0, 0, "45352"},
        {2000, 1, 1, 0, 30, "36526"},  // minutes without an hour do not count
        {2000, 1, 1, 18, 0, "36526.75"},
        {2000, 1, 1, 9, 10, "36526.3819444444"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that no field carries over from the last one.
        DateFormatData date{};
        date.year = c.year;
        date.month = c.month;
        date.day = c.day;
        date.hour = c.hour;
        date.minute = c.minute;
        EXPECT_EQ(cell_value::DateSerial(date), c.serial) << c.year << "-" << c.month << "-" << c.day;
    }
}

}  // namespace
