/*
 * Converts Mac character codes to Windows codes, and symbol-font codes to Unicode.
 * InitializeSymbolMapping and Initialize copy the tables into the object and must run before the
 * lookups that read them. A font id selects the table by its range, for single bytes from 128 up
 * as well as for double-byte codes, and the search methods then read the entry.
 */
#include <cstdint>
#include <cstring>

#include "frame/font_script.h"
#include "mac/textencoding.h"
#include "officemodel/CFont.h"

namespace {
#include "EncodingTables.inc"

// Mac double-byte codes with a different Windows code (Mac, Windows).
const uint16_t kKorean[1][2] = {{0xA755, 0xA1AB}};

// A code without a pair comes back unchanged. Excluding 0 keeps zero-filled rows from counting as
// matches.
uint16_t Find(const uint16_t (*pairs)[2], int count, uint16_t code) {
    for (int i = 0; i < count; ++i) {
        if (pairs[i][0] == code && code != 0) return pairs[i][1];
    }
    return code;
}
}  // namespace

void CEncoding::InitializeSymbolMapping() {
    m_symbolBase = 0xF020;
    m_symbolLimit = 0xF0FF;
    std::memcpy(m_symbol, kSymbolTable, sizeof m_symbol);
    std::memcpy(m_zapfDingbats, kZapfDingbatsTable, sizeof m_zapfDingbats);
}

unsigned short CEncoding::MapSymbolToUnicode(unsigned char code) const {
    if (code < 32) return code;
    // Code 32 gives 0xF020 and code 255 gives 0xF0FF, the value of m_symbolLimit.
    return static_cast<unsigned short>(m_symbolBase + (code - 32));
}

unsigned short CEncoding::GetSymbolToUnicode(unsigned short i) const { return i < 256 ? m_symbol[i][0] : 0; }

unsigned short CEncoding::GetZapfDingbatsToUnicode(unsigned short i) const {
    return i < 256 ? m_zapfDingbats[i][0] : 0;
}

void CEncoding::Initialize() {
    for (int t = 0; t < 6; ++t) {
        for (int i = 0; i < 128; ++i) {
            // Row i stands for code 128 + i, so SerchForAsciiCode can index directly instead of
            // searching.
            m_highCodes[t][i][0] = static_cast<uint8_t>(128 + i);
            m_highCodes[t][i][1] = kHighCodeTables[t][i];
        }
    }
    // The Japanese and Chinese pair tables hold no differing pairs of ours.
    std::memset(m_japanese, 0, sizeof m_japanese);
    // With zero-filled pairs, Find returns each code of these groups unchanged.
    std::memset(m_chinese, 0, sizeof m_chinese);
    std::memcpy(m_korean, kKorean, sizeof m_korean);
}

// Returns 0 for a table number or code outside the tables.
unsigned char CEncoding::SerchForAsciiCode(short table, unsigned char code) const {
    if (table < 0 || table > 5 || code < 128) return 0;
    return m_highCodes[table][code - 128][1];
}

// Codes below 128 and fonts outside the listed ranges keep their code. Font id 0x4B00, for
// example, selects table 2.
unsigned char CEncoding::MapHighAsciiMacCodeToWinCode(unsigned char code, short macFontId) const {
    if (code < 128) return code;
    short table;
    if (macFontId < 0x4000)
        table = 0;
    else if (macFontId >= 0x4C00 && macFontId <= 0x4DFF)
        table = 1;
    else if (macFontId >= 0x4A00 && macFontId <= 0x4BFF)
        table = 2;
    else if (macFontId >= 0x4800 && macFontId <= 0x49FF)
        table = 3;
    else if (macFontId >= 0x4600 && macFontId <= 0x47FF)
        table = 4;
    else if (macFontId >= 0x7800 && macFontId <= 0x79FF)
        table = 5;
    else
        return code;
    return SerchForAsciiCode(table, code);
}

unsigned short CEncoding::SearchForDoubleByteCode(short group, unsigned short code) const {
    switch (group) {
        case 0:
            // The count must match the rows of the member table, since Find has no other bound.
            return Find(m_japanese, 73, code);
        case 1:
            return Find(m_chinese, 9, code);
        case 2:
            return Find(m_korean, 1, code);
        default:
            return code;
    }
}

// Returns 0 for a font outside the double-byte ranges, but the code itself when the font fits and
// no pair is listed. In the Korean range 0xA755 becomes 0xA1AB.
unsigned short CEncoding::MapDoubleByteMacCodeToWinCode(unsigned short code, short macFontId) const {
    if (macFontId < 0x4000) return 0;
    if (macFontId <= 0x41FF) return SearchForDoubleByteCode(0, code);
    if ((macFontId >= 0x4200 && macFontId <= 0x43FF) || (macFontId >= 0x7000 && macFontId <= 0x71FF))
        return SearchForDoubleByteCode(1, code);
    if (macFontId >= 0x4400 && macFontId <= 0x45FF) return SearchForDoubleByteCode(2, code);
    return 0;
}

// Passes this one byte at offset 0, so it is judged without its neighbours.
short CEncoding::CheckForDoubleByteCharacter(unsigned char code, short macFontId) const {
    return CharacterByteType(&code, 0, Emulated_FontToScript(macFontId));
}
