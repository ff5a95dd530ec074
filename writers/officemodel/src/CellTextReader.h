// Character reader shared by the number, currency and date recognisers: a
// cell text's bytes, the length of its first paragraph (L) and its recorded
// Unicode characters. Positions 0 to L - 3 are the cell's characters; every
// read is bounded by the text handle's size.
#pragma once

#include <cstdint>
#include <cstring>

#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CText.h"

namespace cellfmt {

// Fields of the 236-byte options block used by the recognisers.
inline uint32_t OptionWord(const void* options, int index) {
    if (options == nullptr) return 0;
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(options) + 4 * index, 4);
    return w;
}
inline const unsigned char* WriteData(const void* options) {
    if (options == nullptr) return nullptr;
    const unsigned char* p;
    std::memcpy(&p, static_cast<const char*>(options) + 212, sizeof(p));
    return p;
}
// The user's custom currency symbol: up to four UTF-16 units at bytes 64-71
// of the write data, ended early by a zero unit. Returns the unit count.
inline int CustomSymbol(const void* options, uint16_t units[4]) {
    const unsigned char* data = WriteData(options);
    if (data == nullptr) return 0;
    int n = 0;
    for (; n < 4; ++n) {
        uint16_t u;
        std::memcpy(&u, data + 64 + 2 * n, 2);
        if (u == 0) break;
        units[n] = u;
    }
    return n;
}
inline uint32_t BaseYear(const void* options) {
    const unsigned char* data = WriteData(options);
    if (data == nullptr) return 0;
    uint32_t y;
    std::memcpy(&y, data + 72, 4);
    return y;
}

// End of a cell's characters in its first paragraph: the paragraph closes
// with a carriage return, normally after a closing space; both are left out.
inline long CharactersEnd(const CText* text) {
    if (text == nullptr || text->m_text == nullptr || *text->m_text == nullptr) return 0;
    const CParagraph* para = text->m_paragraphs.GetIndexParagraph(0);
    long end = para != nullptr ? static_cast<long>(para->m_length) : 0;
    long size = text->m_wrapper.GetHandleSize(text->m_text);
    if (end > size) end = size;
    const char* bytes = *text->m_text;
    if (end > 0 && bytes[end - 1] == '\r') --end;
    if (end > 0 && bytes[end - 1] == ' ') --end;
    return end;
}

class Reader {
  public:
    explicit Reader(const CText* text) : m_text(text) {
        if (text == nullptr || text->m_text == nullptr || *text->m_text == nullptr) return;
        m_bytes = reinterpret_cast<unsigned char*>(*text->m_text);
        m_size = text->m_wrapper.GetHandleSize(text->m_text);
        const CParagraph* para = text->m_paragraphs.GetIndexParagraph(0);
        m_length = para != nullptr ? static_cast<long>(para->m_length) : 0;
        if (m_length > m_size) m_length = m_size;
        m_end = CharactersEnd(text);
    }
    bool Valid() const { return m_bytes != nullptr; }
    long L() const { return m_length; }
    // End of the cell's characters (where the closing bytes begin).
    long End() const { return m_end; }
    unsigned char Byte(long p) const { return p >= 0 && p < m_size ? m_bytes[p] : 0; }
    void SetByte(long p, unsigned char b) {
        if (p >= 0 && p < m_size) m_bytes[p] = b;
    }
    unsigned short Uni(long p) const {
        if (p < 0 || p >= End()) return 0;
        return CCellNumberFormat::GetUnicodeValueFormTextHandle(m_text, static_cast<unsigned>(p));
    }
    // The character at p: its Unicode value when recorded, else its byte.
    // Past the characters a look-ahead meets the closing space.
    unsigned short Char(long p) const {
        if (p >= End()) return ' ';
        unsigned short u = Uni(p);
        return u != 0 ? u : Byte(p);
    }
    int Width(long p) const { return Uni(p) != 0 ? 2 : 1; }
    bool IsDigit(long p) const {
        unsigned short c = Char(p);
        return c >= '0' && c <= '9';
    }
    bool IsSpace(long p) const { return Char(p) == ' '; }
    // Font id of the first style run (0 when the text has none).
    short FirstFont() const {
        const CStyle* s = m_text->m_styles.GetIndexStyle(0);
        return s != nullptr ? s->m_fontId : 0;
    }
    // Font id of the style run holding text position p.
    short FontAt(long p) const {
        long start = 0;
        for (unsigned i = 0; i < m_text->m_styles.GetStyleCount(); ++i) {
            const CStyle* s = m_text->m_styles.GetIndexStyle(i);
            if (p < start + static_cast<long>(s->m_length)) return s->m_fontId;
            start += s->m_length;
        }
        return FirstFont();
    }
    const CText* Text() const { return m_text; }

  private:
    const CText* m_text;
    unsigned char* m_bytes = nullptr;
    long m_size = 0;
    long m_length = 0;
    long m_end = 0;
};

}  // namespace cellfmt
