// Currency and accounting amounts: the standard and custom symbols before
// and after a number, and their number-format codes.
#include <cstring>
#include <string>

#include "CellNumberScan.h"
#include "frame/font_script.h"
#include "mac/textencoding.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CTextConversions.h"

using namespace cellfmt;

namespace {

// Recognises a currency symbol before or after a number and builds the number-format code that
// shows it. LeadingCurrency and TrailingCurrency first try the custom symbol of the options
// through MatchCustom, then gather up to four characters and compare them with the known symbols.
// They leave the outcome in the record's formatKind and in the scan state, as customMatched for a
// custom symbol or as row for a known one. The Prepare methods build on that outcome, so
// recognition has to come first. Content that fits no symbol ends as text.
struct CurrencyRow {
    const char* symbol;  // bytes as gathered (Unicode symbols: value low byte first)
    size_t symbolLength;
    const char* currencyPrefix;
    // The leading minus serves three uses in PrepareAccountingFormatCode: "_" before it leaves a
    // blank as wide as a minus, a backslash before it shows the minus, and substr(1) drops it for
    // bracketed negatives. The closing "* " fills the space between symbol and number.
    const char* accountingPrefix;
};
// The order matters. Row i is recorded as formatSubKind 16 + i, and LeadingCurrency compares rows
// 0 to 2 by their bytes and rows 3 to 5 by their UTF-16 value.
constexpr CurrencyRow currency[6] = {
    {"$", 1, "[$$-409]", "-[$$-1009]* "},
    {"Rs.", 3, "[$Rs.-409]", "-[$Rs.-4009]* "},
    {"\xA3", 1, "[$&#163;-809]", "-[$&#163;-809]* "},
    {"\xA5", 1, "[$&#165;-411]", "-[$&#165;-411]* "},
    {"\xE5\xFF", 2, "[$&#65509;-804]", "-[$&#65509;-804]* "},
    {"\xAC\x20", 2, "[$&#8364;-2]\\ ", "-[$&#8364;-2]* "},
};
struct UnicodeSymbol {
    const char* symbol;
    unsigned short value;
};
constexpr UnicodeSymbol currencyForUnicode[3] = {
    {"\xA5", 0x00A5}, {"\xAC\x20", 0x20AC}, {"\xE5\xFF", 0xFFE5}};

constexpr const char* kAfterCurrencySuffix = "[$&#8364;-1]";
// The ";" closes a format section, so this piece can end the positive, the negative and the zero
// section alike.
constexpr const char* kAfterAccountingPiece = "\\ [$&#8364;-1]_ ;";
constexpr unsigned short kEuro = 0x20AC;

// Links the two tables by the symbol's first byte, which differs among the three Unicode entries.
// Rows 0 to 2 have no entry here and give 0.
unsigned short RowUnicodeValue(int row) {
    for (const UnicodeSymbol& entry : currencyForUnicode)
        if (entry.symbol[0] == currency[row].symbol[0]) return entry.value;
    return 0;
}

// First UTF-16 unit of `n` bytes in the font's encoding, 0 when none.
unsigned short ConvertFirstUnit(CCellNumberFormat& rec, const char* bytes, long n, short font) {
    char** out = nullptr;
    // AccessUnicodeText reports success with a null handle for an empty input, so the error and
    // the handle are both tested.
    if (rec.AccessUnicodeText(bytes, &out, font, n) != 0 || out == nullptr) return 0;
    unsigned short unit = 0;
    if (rec.wrapper.GetHandleSize(out) >= 2) std::memcpy(&unit, *out, 2);
    rec.wrapper.DisposeHandle(&out);
    return unit;
}

// The reference run "&#" + decimal value + ";" of every unit of a symbol.
std::string References(const uint16_t* units, int count) {
    // The units 107 and 114 of "kr" become "&#107;&#114;".
    std::string refs;
    for (int i = 0; i < count; ++i) refs += "&#" + std::to_string(units[i]) + ";";
    return refs;
}

std::string NumberPart(long decimals) {
    if (decimals < 1) return "#,##0";
    return "#,##0." + std::string(static_cast<size_t>(decimals), '0');
}

// The positive section ends with a blank as wide as ")", which lines its digits up with the
// bracketed negatives: "#,##0" becomes "#,##0_);\(#,##0\)".
std::string Bracketed(const std::string& x) { return x + "_);\\(" + x + "\\)"; }

// Compares the text from `start` with the custom symbol. On a match `last`
// receives the position of the symbol's last byte.
bool MatchCustom(CCellNumberFormat& rec, Reader& r, long start, const uint16_t* symbol, int count,
                 long& last) {
    int matched = 0;
    long pos = start;
    // Text behind the full symbol is not looked at. If the text runs out first, matched stays
    // below count and the comparison fails.
    while (matched < count && pos < r.End()) {
        unsigned short value = r.Uni(pos);
        long width = 2;
        // A value of 0 means the character is held as bytes and must be converted by its font. A
        // lead byte takes the next byte along, unless it is the last byte of the text.
        if (value == 0) {
            short font = r.FontAt(pos);
            width = 1;
            if (pos + 1 < r.End()) {
                unsigned char lead = r.Byte(pos);
                if (tvmac_IsLeadByte(lead, Emulated_FontToScript(font))) width = 2;
            }
            char bytes[2] = {static_cast<char>(r.Byte(pos)), static_cast<char>(r.Byte(pos + 1))};
            value = ConvertFirstUnit(rec, bytes, width, font);
        }
        unsigned char low = static_cast<unsigned char>(value & 0xFF);
        // Spaces and opening brackets are passed over without counting as matched, so "( kr"
        // matches the symbol "kr".
        if (low == ' ' || low == '(') {
            pos += width;
            continue;
        }
        if (value != symbol[matched]) return false;
        ++matched;
        last = pos + width - 1;
        pos += width;
    }
    return matched == count;
}

// A symbol gathered character by character from the scan position.
struct Gathered {
    // Must start zero-filled: SetCurrencyInHandle and Gather find the used length by looking for
    // the first zero byte.
    char bytes[10] = {};
    long count = 0;                   // bytes stored
    unsigned short firstUnicode = 0;  // recorded value of the first character
    long end = 0;                     // position after the symbol
};

void Store(Gathered& g, char b) {
    if (g.count < static_cast<long>(sizeof(g.bytes))) g.bytes[g.count++] = b;
}

// Gathers at most four characters. Before the number a space or a digit ends
// the symbol (a space makes the amount accounting); after it, ")", a space
// or a digit ends it.
void Gather(Reader& r, ScanState& s, bool afterNumber, Gathered& g, bool& spaceFollows) {
    spaceFollows = false;
    long pos = s.p;
    char* raw = g.bytes;
    char** buffer = &raw;
    for (int chars = 0; chars < 4 && pos < r.End(); ++chars) {
        unsigned short u = r.Uni(pos);
        unsigned short c = u != 0 ? u : r.Byte(pos);
        if (afterNumber && (c == ')' || c == ' ' || (c >= '0' && c <= '9'))) break;
        if (u != 0) {
            if (chars == 0) g.firstUnicode = u;
            // The one-byte form is tried first, so a pound sign is stored as the single byte that
            // row 2 holds. A refused unit such as 0x20AC is stored as two bytes, low byte first
            // (AC 20), which is how the tables write it.
            if (g.count < 9 && CCellNumberFormat::SetCurrencyInHandle(u, buffer)) {
                g.count = static_cast<long>(strnlen(g.bytes, sizeof(g.bytes)));
                s.taken += 1;
            } else {
                Store(g, static_cast<char>(u & 0xFF));
                Store(g, static_cast<char>(u >> 8));
                s.taken += 2;
            }
            pos += 2;
        } else {
            Store(g, static_cast<char>(r.Byte(pos)));
            s.taken += 1;
            pos += 1;
        }
        // The look-ahead comes after a character is stored, so the first character is taken
        // whatever it is. "$5" stops after one byte, and "Rs.5" after three.
        if (!afterNumber) {
            if (r.IsSpace(pos)) {
                spaceFollows = true;
                break;
            }
            if (r.IsDigit(pos)) break;
        }
    }
    g.end = pos;
}

// Custom symbol of the options that is to be looked for, or 0 units.
int LookedForSymbol(void* options, uint16_t units[4], bool afterNumber) {
    int n = CustomSymbol(options, units);
    if (n == 0) return 0;
    unsigned count = 0;
    // A symbol that the built-in codes cover on this side is not treated as custom. "$" is left to
    // the rows before a number but stays custom after it, where the euro is the one built-in
    // symbol.
    if (CCellNumberFormat::CheckForCustomCurrency(options, count, afterNumber ? 1 : 0)) return 0;
    return n;
}

}  // namespace

// Tells whether the built-in codes cover the option's symbol on the given side. The number of
// units is added to count, not assigned, so the caller must set count beforehand.
bool CCellNumberFormat::CheckForCustomCurrency(void* options, unsigned& count, unsigned char afterNumber) {
    uint16_t u[4];
    int n = CustomSymbol(options, u);
    count += static_cast<unsigned>(n);
    if (afterNumber) return n == 1 && u[0] == kEuro;
    if (n == 1) return u[0] == '$' || u[0] == 0x00A3 || u[0] == 0x00A5 || u[0] == kEuro;
    return n == 3 && u[0] == 'R' && u[1] == 's' && u[2] == '.';
}

// Builds "$", the pound sign or "Rs." one byte at a time. A character is accepted only where it
// continues what is there: "s" needs exactly "R" before it and "." exactly "Rs". On false the
// buffer is unchanged and Gather stores the unit itself.
bool CCellNumberFormat::SetCurrencyInHandle(unsigned short character, char** buffer) {
    if (buffer == nullptr || *buffer == nullptr) return false;
    char* b = *buffer;
    size_t used = strnlen(b, 10);
    if (used == 0 && (character == '$' || character == 0x00A3 || character == 'R')) {
        b[0] = character == 0x00A3 ? '\xA3' : static_cast<char>(character);
        return true;
    }
    if (character == 's' && used == 1 && b[0] == 'R') {
        b[1] = 's';
        return true;
    }
    if (character == '.' && used == 2 && b[0] == 'R' && b[1] == 's') {
        b[2] = '.';
        return true;
    }
    return false;
}

// On success the caller owns the handle in out and must dispose it, as ConvertFirstUnit does. A
// null or empty input returns 0 with out null, and a failure returns the error with out null.
long CCellNumberFormat::AccessUnicodeText(const char* bytes, char*** out, short font, long length) {
    *out = nullptr;
    if (bytes == nullptr || length <= 0) return 0;
    char** source = nullptr;
    long err = wrapper.NewHandle(&source, length);
    if (err != 0) return err;
    std::memcpy(*source, bytes, static_cast<size_t>(length));
    char** target = nullptr;
    err = wrapper.NewHandle(&target, 0);
    if (err == 0) {
        CTextConversions conversions;
        conversions.InitialiseTextConversions(wrapper);
        err = conversions.ConvertToUnicode(source, target, font, length);
    }
    wrapper.DisposeHandle(&source);
    if (err != 0) {
        wrapper.DisposeHandle(&target);
        return err;
    }
    *out = target;
    return 0;
}

void cellfmt::LeadingCurrency(CCellNumberFormat& rec, Reader& r, ScanState& s, void* options) {
    rec.formatKind = number_kind::kCurrency;
    uint16_t symbol[4];
    int n = LookedForSymbol(options, symbol, false);
    long last = 0;
    if (n > 0 && n <= r.L() && MatchCustom(rec, r, s.p, symbol, n, last)) {
        s.customMatched = 1;
        // Here taken receives a position in the text, whereas Gather adds up bytes in it.
        s.taken = last;
        s.p = last + 1;
        s.bracketRetry = false;
        return;
    }
    Gathered g;
    bool spaceFollows = false;
    Gather(r, s, false, g, spaceFollows);
    if (spaceFollows) rec.formatKind = number_kind::kAccounting;
    // taken runs one behind the number of bytes: entering at -1, "Rs." brings it to 2 and the
    // length to 3, as row 1 requires. With bracketRetry set it is used as it stands.
    long length = s.bracketRetry ? s.taken : s.taken + 1;
    s.bracketRetry = false;
    if (length < 0) length = 0;
    for (int row = 0; row < 6; ++row) {
        bool match = false;
        if (row < 3) {
            match = length == static_cast<long>(currency[row].symbolLength) && length <= 10 &&
                    std::memcmp(g.bytes, currency[row].symbol, static_cast<size_t>(length)) == 0;
        } else if (length <= (row == 3 ? 2 : 3)) {
            // These rows compare by value because the byte of such a symbol depends on the font's
            // encoding. A recorded UTF-16 value is preferred; otherwise one or two gathered bytes
            // are converted with the first font.
            unsigned short value = g.firstUnicode;
            if (value == 0 && (g.count == 1 || g.count == 2))
                value = ConvertFirstUnit(rec, g.bytes, g.count, r.FirstFont());
            match = value != 0 && value == RowUnicodeValue(row);
        }
        if (match) {
            s.row = row;
            rec.formatSubKind = 16 + row;
            s.p = g.end;
            return;
        }
    }
    rec.formatKind = number_kind::kText;
    s.ended = true;
}

void cellfmt::TrailingCurrency(CCellNumberFormat& rec, Reader& r, ScanState& s, void* options) {
    rec.formatKind = number_kind::kCurrency;
    // One run of non-spaces, then only spaces.
    bool spaceSeen = false;
    int nonSpaces = 0;
    // The scan must start on the symbol itself. A space at s.p would set spaceSeen, and the next
    // character would then turn the content into text.
    for (long q = s.p; q < r.End(); q += r.Width(q)) {
        unsigned short c = r.Char(q);
        if (c == ' ') {
            spaceSeen = true;
            continue;
        }
        // With one bracket counted earlier, the ")" of "5 kr)" makes it two, and from there only
        // spaces may follow.
        if (spaceSeen || (s.brackets >= 2 && nonSpaces > 0)) {
            rec.formatKind = number_kind::kText;
            return;
        }
        ++nonSpaces;
        if (c == ')') s.brackets += 1;
    }
    uint16_t symbol[4];
    int n = LookedForSymbol(options, symbol, true);
    long last = 0;
    if (n > 0 && r.End() - s.p >= n && MatchCustom(rec, r, s.p, symbol, n, last)) {
        s.customMatched = 1;
        s.taken = last;
        s.bracketRetry = false;
        return;
    }
    // Gather adds to taken, so the count restarts here, whatever the part before the number left
    // in it.
    s.taken = -1;
    Gathered g;
    bool spaceFollows = false;
    Gather(r, s, true, g, spaceFollows);
    // Only the euro is known after a number. It arrives either as a UTF-16 unit with its value
    // recorded or as one byte to convert; a longer run such as "EUR" has three bytes and fails
    // both tests.
    bool euro =
        (g.count >= 1 && g.count <= 2 && g.firstUnicode == kEuro) ||
        (g.count == 1 && g.firstUnicode == 0 && ConvertFirstUnit(rec, g.bytes, 1, r.FirstFont()) == kEuro);
    if (euro)
        s.row = 0;
    else
        rec.formatKind = number_kind::kText;
}

long CCellNumberFormat::PrepareCurrencyFormatCode(unsigned short& spaces, long& row, long& decimals,
                                                  void* options, short& brackets,
                                                  unsigned char& customMatched) {
    // Without this option the decimals are dropped: an amount with two decimals gets "#,##0"
    // instead of "#,##0.00".
    bool keep = (OptionWord(options, 2) & number_option::kKeepCurrencyDecimals) != 0;
    std::string n = NumberPart(keep ? decimals : 0);
    std::string x;
    // The custom symbol is asked first because LeadingCurrency returns from a custom match without
    // setting row. For "kr", one space and no decimals the code is "[$&#107;&#114; -409]#,##0".
    if (customMatched) {
        uint16_t units[4];
        int count = CustomSymbol(options, units);
        x = "[$" + References(units, count) + std::string(spaces, ' ') + "-409]" + n;
    } else if (row >= 0 && row < 6) {
        x = currency[row].currencyPrefix + n;
    } else {
        x = n;
    }
    return SetFormatCode(brackets == 2 ? Bracketed(x) : x);
}

long CCellNumberFormat::PrepareCurrencyFormatCodeForAfterCurrency(unsigned short& spaces, long& row,
                                                                  long& decimals, void* options,
                                                                  short& brackets,
                                                                  unsigned char& customMatched) {
    bool keep = (OptionWord(options, 2) & number_option::kKeepCurrencyDecimals) != 0;
    std::string x = NumberPart(keep ? decimals : 0);
    if (customMatched) {
        uint16_t units[4];
        int count = CustomSymbol(options, units);
        x += std::string(spaces, ' ') + "[$" + References(units, count) + "-1]";
    } else {
        if (spaces != 0) x += "\\" + std::string(spaces, ' ');
        x += kAfterCurrencySuffix;
    }
    return SetFormatCode(brackets == 2 ? Bracketed(x) : x);
}

long CCellNumberFormat::PrepareAccountingFormatCode(long& decimals, long& row, short& brackets) {
    // row is a reference, so a value outside the table becomes 0 for the caller too.
    if (row < 0 || row > 5) row = 0;
    std::string n = NumberPart(decimals);
    // Each "?" keeps the width of a digit, so the dash shown for zero lines up with numbers that
    // have decimals.
    std::string q = decimals >= 1 ? std::string(static_cast<size_t>(decimals), '?') : std::string();
    std::string a = currency[row].accountingPrefix;
    std::string code;
    if (brackets == 2) {
        std::string a1 = a.substr(1);
        code = "_(" + a1 + n + "_);" + "_(" + a1 + "\\(" + n + "\\);" + "_(" + a1 + "&#034;-&#034;" + q +
               "_);" + "_(@_)";
    } else {
        // The sections are positive, negative, zero and text. For row 0 without decimals the first
        // two are "_-[$$-1009]* #,##0_-;" and "\-[$$-1009]* #,##0_-;".
        code = "_" + a + n + "_-;" + "\\" + a + n + "_-;" + "_" + a + "&#034;-&#034;" + q + "_-;" + "_-@_-";
    }
    return SetFormatCode(code);
}

long CCellNumberFormat::PrepareAccountingFormatCodeForAfterAccounting(long& decimals, long& row) {
    std::string dec = decimals >= 1 ? "." + std::string(static_cast<size_t>(decimals), '0') : std::string();
    std::string q = decimals >= 1 ? std::string(static_cast<size_t>(decimals), '?') : std::string();
    std::string t = kAfterAccountingPiece;
    return SetFormatCode("_ * #,##0" + dec + "_)" + t + "_ * \\(#,##0" + dec + "\\)" + t +
                         "_ * &#034;-&#034;" + q + "_)" + t + "_ @_ ");
}
