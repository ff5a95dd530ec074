// Conversions between the delivered script text, UTF-8 and UTF-16: script
// text through one host encoder per script, UTF-16 through the platform's
// converters. One object per document, released with the document.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CWrapper.h"

class c_font;
typedef struct OpaqueTECObjectRef* TECObjectRef;

// Encode record shared with the host (selectors 60 to 62): 56 bytes.
struct EncodeRecord {
    int64_t m_encoder;   // the host's encoder, null until made
    int64_t m_kind;      // always 2
    int64_t m_encoding;  // text encoding of the script
    int64_t m_sourceLength;
    int64_t m_convertedLength;  // set by the host
    char** m_source;
    char** m_target;
};
static_assert(sizeof(EncodeRecord) == 56);

class CTextConversions {
  public:
    static constexpr int kRecordCount = 35;

    // Clears the object, binds the wrapper, makes an encoder per script of
    // the fonts and the UTF-16 to UTF-8 converter. The host's answer to the
    // last encoder asked for.
    long InitialiseTextConversions(c_font** fonts, CWrapper wrapper);
    void InitialiseTextConversions(CWrapper wrapper);
    long InitialiseEncodeObject(c_font** fonts);
    // The record for a font id; with `fallback` and no encoder, record 0.
    EncodeRecord* GetEncodeObject(long fontId, bool fallback);
    long ConvertToUTF8(char** source, char** target, short fontId, bool fallback);
    long ConvertToUnicode(char** source, char** target, short fontId, long length);
    long ConvertUnicodeToUTF8(char** source, char** target);
    long ConvertUTF8ToUnicode(char** source, char** target, long length);
    long DisposeEncodeObject();

    // Appends the UTF-8 of `source` to `out`: the script bytes of a font
    // (the symbol font 8 through the symbol encoder of font 20), or with
    // `unicode` UTF-16 code units in native order. Works on a copy of the
    // conversions, through `wrapper`'s handles, which it frees. 0, or the
    // host's or the converter's code with `out` as it was.
    static long AppendUTF8(CWrapper wrapper, CTextConversions conversions, const std::string& source,
                           bool unicode, short fontId, std::string& out);

    // Whether the host's encoder gives the font's plain ASCII (its bytes
    // other than the symbol font's) back unchanged, as AppendUTF8 does.
    static bool KeepsASCII(const CTextConversions& conversions, short fontId);

    static int RecordIndexForFont(long fontId);
    static int64_t EncodingForFont(long fontId);

    EncodeRecord m_records[kRecordCount];
    TECObjectRef m_unicodeToUtf8;
    CWrapper m_wrapper;
};
