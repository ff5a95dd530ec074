// The document's fonts (names in UTF-8, a character set each) and the code
// tables of CEncoding.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CTextConversions.h"
#include "officemodel/ModelLists.h"

class c_font;

class CFont {
  public:
    void InitializeFont(CWrapper wrapper);
    // Fills the record from the engine's font name (a handle of its bytes in
    // the font's Mac encoding): converted to UTF-8 unless keepBytes.
    long SetFontRecord(char** name, short fontId, CTextConversions& conversions, unsigned char keepBytes);
    long DisposeFont();
    long GetNameLength() const;

    char* m_reserved;   // null as built here; released when set
    char* m_name;       // no NUL; the block's size is the name's length
    uint8_t m_charset;  // 2 for a symbol font
    uint8_t m_extra1;
    uint8_t m_extra2;
    CWrapper m_wrapper;
};
static_assert(std::is_trivially_copyable_v<CFont>);

// Builds the font list from the engine's 20-byte font records; 0, the first
// host error, or model_err::kCountOverflow beyond 32767 fonts.
long BuildFontList(CWrapper wrapper, c_font** fonts, CTextConversions& conversions, unsigned char keepBytes,
                   CFontList* out);

class CEncoding {
  public:
    void InitializeSymbolMapping();
    // U+F020 to U+F0FF for 32 to 255; lower codes unchanged.
    unsigned short MapSymbolToUnicode(unsigned char code) const;
    unsigned short GetSymbolToUnicode(unsigned short i) const;
    unsigned short GetZapfDingbatsToUnicode(unsigned short i) const;
    void Initialize();
    unsigned char MapHighAsciiMacCodeToWinCode(unsigned char code, short macFontId) const;
    unsigned short MapDoubleByteMacCodeToWinCode(unsigned short code, short macFontId) const;
    unsigned char SerchForAsciiCode(short table, unsigned char code) const;
    unsigned short SearchForDoubleByteCode(short group, unsigned short code) const;
    short CheckForDoubleByteCharacter(unsigned char code, short macFontId) const;
    bool CheckForHighAscii(unsigned char code) const { return code >= 128; }

  private:
    uint8_t m_highCodes[6][128][2];
    uint16_t m_japanese[73][2];
    uint16_t m_chinese[9][2];
    uint16_t m_korean[1][2];
    uint16_t m_symbolBase;
    uint16_t m_symbolLimit;
    uint16_t m_symbol[256][2];
    uint16_t m_zapfDingbats[256][2];
};
