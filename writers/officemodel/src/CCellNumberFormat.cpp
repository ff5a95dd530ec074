// Number-format detection: the character reader, the scan of one cell's text
// with its acceptance rules, the final checks and the choice of format.
#include "officemodel/CCellNumberFormat.h"

#include <cstring>

#include "CellNumberScan.h"
#include "officemodel/CText.h"

using namespace cellfmt;

namespace {

// Look-alikes that the reader turns into their plain characters.
struct LookAlike {
    // The character the scan rules compare with, such as '7' for the full-width 0xFF17.
    char plain;
    unsigned short value;
};
// AccessSimilarUnicodeValue searches this table from the start and swaps a listed value for its
// plain character; a value without an entry stays as it is. 0x2029 lies outside the run of the
// other values, so the caller tests for it separately.
constexpr LookAlike unicodeValue[24] = {
    {' ', 0x2029}, {'%', 0xFF05}, {'(', 0xFF08}, {')', 0xFF09}, {'+', 0xFF0B}, {',', 0xFF0C},
    {'-', 0xFF0D}, {'.', 0xFF0E}, {'/', 0xFF0F}, {'0', 0xFF10}, {'1', 0xFF11}, {'2', 0xFF12},
    {'3', 0xFF13}, {'4', 0xFF14}, {'5', 0xFF15}, {'6', 0xFF16}, {'7', 0xFF17}, {'8', 0xFF18},
    {'9', 0xFF19}, {':', 0xFF1A}, {'A', 0xFF21}, {'E', 0xFF25}, {'M', 0xFF2D}, {'P', 0xFF30},
};

// Accepts '0' to '9' alone, so a full-width digit counts once the reader has mapped it: 0xFF17 has
// become '7' by then.
bool IsDigitValue(unsigned short c) { return c >= '0' && c <= '9'; }

}  // namespace

// Sets formatCode to null without releasing it, so a record that already holds a code must go
// through DisposeCellNumberFormatInformation first. The wrapper stored here serves the later
// allocations and releases.
void CCellNumberFormat::InitializeNumberFormatInformation(CWrapper w) {
    wrapper = w;
    formatKind = number_kind::kText;
    formatId = 0;
    formatCode = nullptr;
    dateMonth = dateDay = dateYear = timeHour = timeMinute = 0;
    pmMarker = amMarker = 0;
}

// The pointer is cleared only when the release succeeds, so a failed call can be repeated, and a
// call after a success does nothing.
long CCellNumberFormat::DisposeCellNumberFormatInformation() {
    if (formatCode == nullptr) return 0;
    long err = wrapper.DisposePointer(formatCode);
    if (err == 0) formatCode = nullptr;
    return err;
}

// The block carries no terminating NUL; its size is the length of the code. Without a block the
// result is an empty string.
std::string CCellNumberFormat::GetFormatCode() const {
    if (formatCode == nullptr) return {};
    return std::string(formatCode, static_cast<size_t>(wrapper.GetPtrSize(formatCode)));
}

// The new block is allocated and filled before the old one is released, so a failed allocation
// returns its error with the previous code still in place.
long CCellNumberFormat::SetFormatCode(const std::string& code) {
    char* block = nullptr;
    long err = wrapper.NewPointer(&block, static_cast<long>(code.size()));
    if (err != 0) return err;
    std::memcpy(block, code.data(), code.size());
    if (formatCode != nullptr) wrapper.DisposePointer(formatCode);
    formatCode = block;
    return 0;
}

void CCellNumberFormat::AccessSimilarUnicodeValue(unsigned short& value) {
    for (const LookAlike& entry : unicodeValue) {
        if (entry.value == value) {
            value = static_cast<unsigned char>(entry.plain);
            return;
        }
    }
}

// A Unicode character occupies two placeholder bytes "__" in the text, and its value is looked up
// by the position of the first. The result 0 means that no such character starts here, and the
// scan then takes the plain byte. A pair of underscores without an entry also gives 0.
unsigned short CCellNumberFormat::GetUnicodeValueFormTextHandle(const CText* text, unsigned position) {
    if (text == nullptr || text->m_text == nullptr || *text->m_text == nullptr) return 0;
    long size = text->m_wrapper.GetHandleSize(text->m_text);
    // Both placeholder bytes are read below, so the second must lie inside the handle too.
    if (static_cast<long>(position) >= CharactersEnd(text) || static_cast<long>(position) + 1 >= size)
        return 0;
    const char* bytes = *text->m_text;
    if (bytes[position] != '_' || bytes[position + 1] != '_') return 0;
    const UnicodeEntry* entry = text->GetUnicodeChar(static_cast<long>(position));
    if (entry == nullptr) return 0;
    // The value is stored high byte first: 0xFF and 0x11 give 0xFF11, which the table then turns
    // into '1'.
    unsigned short value = static_cast<unsigned short>((entry->m_unit[0] << 8) | entry->m_unit[1]);
    if (value == 0x2029 || (value >= 0xFF05 && value <= 0xFF30)) AccessSimilarUnicodeValue(value);
    return value;
}

long CCellNumberFormat::SetNumberFormaInformation(CText* text, void* options, unsigned* counter,
                                                  bool dayFirst) {
    return RecogniseText(text, options, counter, dayFirst);
}

namespace {

// Time markers: "AM" or "PM", optionally after spaces, once a time is read.
// Returns false when the scan ends.
bool TimeMarker(CCellNumberFormat& rec, Reader& r, ScanState& s, unsigned short c, int width) {
    // The rules look one character ahead. In "7:05 PM" the space sees 'P' and sets pmMarker, the
    // 'P' sees 'M', and the 'M' is then taken by itself. Returning true lets the main loop step on
    // to the next character.
    long next = s.p + width;
    unsigned short after = r.Char(next);
    if (c == ' ') {
        if (after == 'A' || after == 'P') {
            if (s.markerCount == 0) s.markerCount = 1;
            if (after == 'P') rec.pmMarker = 1;
            return true;
        }
        // Only spaces may follow up to the closing bytes; the rest is not read.
        for (long q = s.p; q < r.End(); ++q) {
            if (r.Byte(q) == 0xCA) r.SetByte(q, ' ');
            if (r.Byte(q) != ' ') {
                rec.formatKind = number_kind::kText;
                return false;
            }
        }
        // A time followed by nothing but spaces keeps its kind; false merely stops the scan.
        return false;
    }
    // 'M' is accepted without looking back, because the loop reaches it after the 'A' or 'P' it
    // belongs to. An 'A' or 'P' with no 'M' behind it falls through and makes the cell text.
    if (c == 'M' || ((c == 'A' || c == 'P') && after == 'M')) {
        if (s.markerCount == 0) s.markerCount = 1;
        if (c == 'P' || after == 'P') rec.pmMarker = 1;
        return true;
    }
    rec.formatKind = number_kind::kText;
    return false;
}

// Start branch: the value has not started (or a bracket asked for a retry).
// Returns false when the scan ends.
bool StartBranch(CCellNumberFormat& rec, Reader& r, ScanState& s, unsigned short c, int width,
                 void* options) {
    if (c == '+' || c == '-' || c == '(' || c == '.') {
        rec.formatKind = number_kind::kReading;
        // Taking taken off -1 marks the value as started: the main loop sends the next character
        // to NumberBranch, unless bracketRetry brings it back here.
        s.taken += 1;
        s.p += width;
        if (c == '+' || c == '-') {
            // Spaces between a sign and its amount are skipped, so "- 5" reads as "-5".
            while (s.p < r.End() && r.IsSpace(s.p)) {
                if (r.Byte(s.p) == 0xCA) r.SetByte(s.p, ' ');
                s.taken += 1;
                s.p += r.Width(s.p);
            }
            // A minus before a currency symbol ("-$1,234.56", the usual
            // negative amount) starts over at the symbol, as a bracket does.
            const unsigned short next = s.p < r.End() ? r.Char(s.p) : 0;
            if (c == '-' && next != 0 && !IsDigitValue(next) && next != '.' && next != '(' && next != '+' &&
                next != '-')
                s.bracketRetry = true;
        } else if (c == '.') {
            // Decimals count from 0 from here on, so ".25" ends with two.
            s.decimals = 0;
        } else {
            // '(' and ')' each add one, so 1 is an open bracket and 2 a closed pair. The final
            // checks turn a value left at 1 into text.
            s.brackets += 1;
            if (!r.IsDigit(s.p)) s.bracketRetry = true;
        }
        return true;
    }
    if (IsDigitValue(c)) {
        s.digitsSeen = true;
        rec.formatKind = number_kind::kReading;
        s.accumulator = Accumulate(s.accumulator, c - '0');
        ++s.fieldDigits;
        s.taken += width;
        s.p += width;
        return true;
    }
    // Whatever is neither sign, bracket, point nor digit has to open a currency; LeadingCurrency
    // reports through s.ended whether the scan stops.
    LeadingCurrency(rec, r, s, options);
    return !s.ended;
}

// Number branch: a value is being read. Returns false when the scan ends.
bool NumberBranch(CCellNumberFormat& rec, Reader& r, ScanState& s, unsigned short c, int width,
                  unsigned short previous) {
    using namespace number_kind;
    if (s.error != 0) return false;
    s.taken += width;
    // Rules compared by the low byte of a Unicode value.
    unsigned char low = static_cast<unsigned char>(c & 0xFF);
    // A reference, so the rules below change the record itself. A kText set here is provisional,
    // since RecogniseText still tries a trailing currency and a date.
    int& kind = rec.formatKind;
    switch (low) {
        case '%':
            // A percentage may stand in brackets, as a loss does: "(12.5%)".
            if ((kind == kReading || kind == kNumber) && (s.brackets == 0 || s.brackets == 1)) {
                kind = kPercentage;
                return true;
            }
            kind = kText;
            return false;
        case ')':
            s.brackets += 1;
            if (kind == kTime) kind = kText;
            // With the '(' already counted, "(5)" arrives at 2. A count of 1 is a ')' that nothing
            // opened and 3 is one too many.
            if (s.brackets == 1 || s.brackets == 3) {
                kind = kText;
                return false;
            }
            return true;
        case ',':
            // Restarts the count at each comma, so it ends as the number of digits after the last
            // one: 3 for "1,234".
            s.groupDigits = 0;
            if (kind == kTime) kind = kText;
            if (kind == kReading) kind = kNumber;
            if (s.comma) s.severalCommas = 1;
            s.comma = 1;
            return true;
        case '.':
            if (s.mantissaDecimals == -1) s.mantissaDecimals = 0;
            // A second point, or one inside a time, ends the number. "1.2.2020" stops here as text
            // and can still reach the date check.
            if (s.decimals != -1 || kind == kTime) {
                kind = kText;
                return false;
            }
            s.decimals = 0;
            if (kind == kReading) kind = kNumber;
            return true;
        case ':':
            s.colonSeen = true;
            if (s.colonCount == 0 || s.colonCount == 1) {
                // The hour may be 24 at this stage; RecogniseText keeps it only when a second
                // colon follows.
                long limit = s.colonCount == 0 ? 24 : 59;
                if (s.colonCount == 0) s.firstColon = s.accumulator;
                // An hour of one or two digits, minutes of two: "3:1" is
                // a score or a ratio, "007:05" no time a sheet shows so.
                const bool digits =
                    s.colonCount == 0 ? s.fieldDigits == 1 || s.fieldDigits == 2 : s.fieldDigits == 2;
                if (s.accumulator < 0 || s.accumulator > limit || !digits) {
                    kind = kText;
                    return false;
                }
                if (s.colonCount == 0) s.hourDigits = s.fieldDigits;
                // Each field counts its own digits. "23:15:07" stores hour 23 at the first colon
                // and minute 15 at the second, with accumulator and fieldDigits cleared both
                // times, and leaves 7 and two digits for the last-field check.
                s.fieldDigits = 0;
                if (s.colonCount == 0)
                    rec.timeHour = s.accumulator;
                else
                    rec.timeMinute = s.accumulator;
                s.accumulator = 0;
                s.digitAfterColon = false;
                // A comma or point has already made the value kNumber, so "1.5:30" becomes text
                // here.
                kind = (kind == kReading || kind == kTime) ? kTime : kText;
            } else {
                // A third colon fits no time.
                kind = kText;
            }
            s.colonCount += 1;
            return true;
        case 'E': {
            // The exponent needs a sign: "1E+5" is scientific, while "1E5" leaves the number rules
            // as text.
            unsigned short next = r.Char(s.p + width);
            if ((kind == kReading || kind == kNumber) && (next == '+' || next == '-')) {
                kind = kScientific;
                return true;
            }
            kind = kText;
            return false;
        }
        default:
            break;
    }
    if (IsDigitValue(low)) {
        s.digitsSeen = true;
        s.accumulator = Accumulate(s.accumulator, low - '0');
        ++s.fieldDigits;
        if (s.colonSeen) s.digitAfterColon = true;
        if (kind == kTime) rec.timeSecond = s.accumulator;
        // groupDigits at -1 means no comma yet, decimals at -1 no point yet. In "1,234.56" the 1
        // counts for neither, 234 brings groupDigits to 3 and 56 brings decimals to 2.
        if (s.groupDigits == -1) {
            if (s.decimals != -1) s.decimals += 1;
        } else if (s.decimals == -1) {
            s.groupDigits += 1;
        } else {
            s.decimals += 1;
        }
        // The mantissa stops counting at 'E' and the exponent starts at its sign, so "1.25E+10"
        // gives two of each.
        if (s.mantissaDecimals != -1 && kind != kScientific) s.mantissaDecimals += 1;
        if (s.exponentDigits != -1) s.exponentDigits += 1;
        return true;
    }
    // Rules compared by the full value.
    if (c == '+' || c == '-') {
        // A sign is valid only straight after 'E'. "12-5" turns to text, but the scan goes on.
        if (previous != 'E') kind = kText;
        s.exponentDigits += 1;
        return true;
    }
    // A marker needs a digit after the last colon, so "7: PM" is no time.
    bool markers = kind == kTime && s.digitAfterColon;
    if (c == ' ') {
        if (markers) return TimeMarker(rec, r, s, c, width);
        // From the next character on, the main loop applies its rules for trailing text before
        // those of this branch.
        s.trailing = true;
        s.trailingSpaces += 1;
        if (kind == kCurrency) s.currencySpaces += 1;
        return true;
    }
    if (c == 'A' || c == 'P' || c == 'M') {
        if (markers) return TimeMarker(rec, r, s, c, width);
        kind = kText;
        return false;
    }
    kind = kText;
    return false;
}

}  // namespace

// Scans the text once and then settles the kind. The scan's kText is not final: a currency behind
// the number is tried, then a date, and only then do the checks on commas, times and brackets
// decide what stays text. For a recognised kind the matching Prepare method sets the format, and
// the counter supplies the id of a custom code. An error return leaves the reason with the caller.
long CCellNumberFormat::RecogniseText(CText* text, void* options, unsigned* counter, bool dayFirst) {
    using namespace number_kind;
    Reader r(text);
    formatKind = kText;
    // Without a counter no custom format could be numbered: the cell stays text.
    if (counter == nullptr || !r.Valid() || r.End() <= 0) return 0;

    // Only a text with a digit is read.
    bool anyDigit = false;
    for (long q = 0; q < r.End() && !anyDigit; ++q)
        anyDigit = IsDigitValue(r.Byte(q)) || IsDigitValue(r.Uni(q));
    if (!anyDigit) return 0;

    ScanState s;
    unsigned short previous = 0;
    while (s.p < r.End()) {
        // Made a plain space first, so that the space rules below need a single test.
        if (r.Byte(s.p) == 0xCA) r.SetByte(s.p, ' ');
        unsigned short u = r.Uni(s.p);
        unsigned short c = u != 0 ? u : r.Byte(s.p);
        // A Unicode character takes up its two placeholder bytes, so the scan has to step over
        // both.
        int width = u != 0 ? 2 : 1;
        bool go = true;
        bool placed = false;  // the rule placed p itself

        if (c == ' ' && s.taken == -1) {
            // leading space
        } else if (s.trailing && c == ' ') {
            s.trailingSpaces += 1;
            if (formatKind == kCurrency && s.customMatched) s.currencySpaces += 1;
        } else if (s.trailing && c == '%') {
            formatKind = kPercentage;
            s.spacedPercent = s.trailingSpaces > 0;
        } else if (s.trailing && c == '(') {
            // A bracket after the number counts like a leading one and so needs its ')'.
            s.brackets += 1;
            if (s.accumulator != 0) formatKind = kText;
        } else if (s.trailing && formatKind != kCurrency && formatKind != kAccounting &&
                   formatKind != kTime) {
            // After a space only currency, accounting and time values read on; "12 5" ends here.
            formatKind = kText;
            go = false;
        } else if (s.taken == -1 || s.bracketRetry) {
            go = StartBranch(*this, r, s, c, width, options);
            // StartBranch has already moved p, in some cases over several characters, so the loop
            // must not add the width again.
            placed = true;
        } else {
            go = NumberBranch(*this, r, s, c, width, previous);
        }
        // Leaves before p advances. In "12 $" the state goes to TrailingCurrency with p still on
        // the '$'.
        if (!go) break;
        previous = c;
        if (!placed) s.p += width;
    }

    // Final checks.
    if (formatKind == kReading) formatKind = kNumber;
    if (formatKind == kText && s.error == 0) {
        s.currencySpaces = static_cast<unsigned short>(s.trailingSpaces);
        TrailingCurrency(*this, r, s, options);
        if (formatKind == kCurrency && s.error == 0) {
            s.afterNumber = true;
            // One space before the symbol stays currency, two or more make it accounting, unless a
            // custom currency matched.
            if (s.trailingSpaces > 1 && !s.customMatched) formatKind = kAccounting;
        }
        if (s.row == -1 && !s.customMatched) formatKind = kText;
    }
    // Comes before the date check, so a value turned down here is still tried as a date.
    if (!s.digitsSeen || s.brackets == 1) formatKind = kText;
    if (formatKind == kText && s.error == 0) {
        long pattern = 0, yearDigits = 0;
        bool padded = false;
        formatKind = static_cast<int32_t>(
            PrepareDateFormatInformation(text, pattern, yearDigits, options, &padded, dayFirst));
        if (formatKind == kDate) {
            // Proposes the counter's value as id. The counter moves on below only if
            // PrepareDateFormatCode left that id in place; another id uses up no number.
            formatId = static_cast<int32_t>(*counter);
            long err = PrepareDateFormatCode(yearDigits, pattern, padded, dayFirst);
            if (err != 0) {
                formatKind = kText;
                formatId = 0;
                return err;
            }
            if (formatId == static_cast<int32_t>(*counter)) *counter += 1;
            return 0;
        }
    }
    // "12," has no digit after its comma and "1,2345" has four; both become text.
    if (formatKind == kNumber && s.comma && (s.groupDigits < 1 || s.groupDigits > 3)) formatKind = kText;
    // "7,5 %": the digits after a lone comma are decimals, as the value
    // takes them.
    if (formatKind == kPercentage && s.comma && !s.severalCommas && s.decimals == -1 &&
        (s.groupDigits == 1 || s.groupDigits == 2))
        s.decimals = s.groupDigits;
    // "1,234,5": a decimal comma after groups of thousands is a typing slip.
    if (formatKind == kNumber && s.severalCommas && s.groupDigits == 1 && s.decimals == -1)
        formatKind = kText;
    // A time's last field (minutes or seconds) of two digits up to 59:
    // "7:5" and "7:65" would show as another time.
    if (formatKind == kTime && (s.fieldDigits != 2 || s.accumulator > 59)) formatKind = kText;
    // "24:00" becomes text, while "24:00:00" stays a time.
    if (s.firstColon == 24 && s.colonCount != 2) {
        formatKind = kText;
        return s.error;
    }
    if (formatKind == kText || s.error != 0) {
        if (formatKind == kText) formatId = 0;
        return s.error;
    }

    // Format selection: a custom code takes the counter's value.
    unsigned& next = *counter;
    formatId = static_cast<int32_t>(next);
    long err = 0;
    switch (formatKind) {
        case kNumber:
            err = PrepareNumberFormatCode(s.groupDigits, s.decimals, s.brackets, next, options, s.comma,
                                          s.severalCommas);
            break;
        case kTime:
            err = PrepareTimeFormatCode(s.markerCount, s.colonCount, s.firstColon);
            // "07:05" keeps its hour's zero.
            if (err == 0 && s.hourDigits == 2 && s.firstColon < 10) err = PadTimeHours();
            break;
        case kScientific:
            err = PrepareScienctificFormatCode(s.mantissaDecimals, s.exponentDigits);
            break;
        case kPercentage:
            err = PreparePercentageFormatCode(s.decimals, s.brackets, s.spacedPercent);
            break;
        case kCurrency:
            // afterNumber is set in the final checks when the symbol was found behind the amount,
            // and selects the codes that place it there.
            err = s.afterNumber
                      ? PrepareCurrencyFormatCodeForAfterCurrency(s.currencySpaces, s.row, s.decimals,
                                                                  options, s.brackets, s.customMatched)
                      : PrepareCurrencyFormatCode(s.currencySpaces, s.row, s.decimals, options, s.brackets,
                                                  s.customMatched);
            break;
        case kAccounting:
            err = s.afterNumber ? PrepareAccountingFormatCodeForAfterAccounting(s.decimals, s.row)
                                : PrepareAccountingFormatCode(s.decimals, s.row, s.brackets);
            break;
        default:
            // A kind without a rule of its own gets no custom id.
            formatId = 0;
            break;
    }
    if (err != 0) {
        // Without its code a custom id would name no format: keep the cell as text.
        formatKind = kText;
        formatId = 0;
        return err;
    }
    // The number is used up only if the Prepare method kept the proposed id; otherwise the next
    // cell may still take it.
    if (formatId == static_cast<int32_t>(next)) next += 1;
    return err;
}
