// Text encodings: converters over iconv, plus tables of our own for the
// old platform's 8-bit encodings that iconv lacks, and the byte types of the
// two-byte scripts.
//
// A TextEncoding is base (bits 0-15) | variant (bits 16-25) | format (bits
// 26-31). Bases 0x100-0x1FF are Unicode; format 0 is UTF-16 in host order
// (little-endian here), 2 is UTF-8, 3 is UTF-32 in host order, 4 and 5 are
// UTF-16 big- and little-endian, 6 and 7 UTF-32 big- and little-endian.
// Script codes 0-32 are the bases of the Mac encodings of those scripts.
//
// Conversions report: kTextUnsupportedEncodingErr (-8738) for an encoding
// this platform cannot convert; kTextMalformedInputErr (-8739) at a byte or
// unit that cannot be converted (the counts say how much went through);
// kTECPartialCharErr (-8753) when the input ends inside a character;
// kTECOutputBufferFullStatus (-8785) when the output has no room left.
#pragma once

#include "mac/types.h"

extern "C" {

enum : TextEncoding {
    kTextEncodingMacRoman = 0,
    kTextEncodingMacJapanese = 1,
    kTextEncodingMacChineseTrad = 2,
    kTextEncodingMacKorean = 3,
    kTextEncodingMacArabic = 4,
    kTextEncodingMacHebrew = 5,
    kTextEncodingMacGreek = 6,
    kTextEncodingMacCyrillic = 7,
    kTextEncodingMacThai = 21,
    kTextEncodingMacChineseSimp = 25,
    kTextEncodingMacCentralEurRoman = 29,
    kTextEncodingMacSymbol = 33,
    kTextEncodingMacDingbats = 34,
    kTextEncodingMacTurkish = 35,
    kTextEncodingMacCroatian = 36,
    kTextEncodingMacIcelandic = 37,
    kTextEncodingMacRomanian = 38,
    kTextEncodingMacFarsi = 0x8C,
    kTextEncodingMacUkrainian = 0x98,
    kTextEncodingUnicodeDefault = 0x100,
    kTextEncodingISOLatin1 = 0x201,
    kTextEncodingDOSLatinUS = 0x400,
    kTextEncodingDOSJapanese = 0x420,
    kTextEncodingDOSChineseSimplif = 0x421,
    kTextEncodingDOSKorean = 0x422,
    kTextEncodingDOSChineseTrad = 0x423,
    kTextEncodingWindowsLatin1 = 0x500,
    kTextEncodingWindowsLatin2 = 0x501,
    kTextEncodingWindowsCyrillic = 0x502,
    kTextEncodingWindowsGreek = 0x503,
    kTextEncodingWindowsLatin5 = 0x504,
    kTextEncodingWindowsHebrew = 0x505,
    kTextEncodingWindowsArabic = 0x506,
    kTextEncodingWindowsBaltic = 0x507,
    kTextEncodingWindowsVietnamese = 0x508,
    kTextEncodingUS_ASCII = 0x600,
    kTextEncodingGB_2312_80 = 0x630,
    kTextEncodingGBK_95 = 0x631,
    kTextEncodingEUC_JP = 0x920,
    kTextEncodingEUC_CN = 0x930,
    kTextEncodingEUC_KR = 0x940,
    kTextEncodingShiftJIS = 0xA01,
    kTextEncodingKOI8_R = 0xA02,
    kTextEncodingBig5 = 0xA03,
};
enum : UInt32 {
    kTextEncodingDefaultVariant = 0,
    kTextEncodingDefaultFormat = 0,
    kUnicode16BitFormat = 0,
    kUnicodeUTF8Format = 2,
    kUnicode32BitFormat = 3,
    kUnicodeUTF16BEFormat = 4,
    kUnicodeUTF16LEFormat = 5,
    kUnicodeUTF32BEFormat = 6,
    kUnicodeUTF32LEFormat = 7,
};
enum : SInt32 { kUnicodeUseLatestMapping = -1 };

// ConvertFromTextToUnicode control flags.
enum : UInt32 {
    kUnicodeUseFallbacksMask = 0x0001,
    kUnicodeKeepInfoMask = 0x0080,
    kUnicodeDirectionalityMask = 0x000C,
    kUnicodeLooseMappingsMask = 0x0020,
    kUnicodeStringUnterminatedMask = 0x0100,
    kUnicodeForceASCIIRangeMask = 0x0200,
};

TVMAC_EXPORT TextEncoding CreateTextEncoding(UInt32 encodingBase, UInt32 encodingVariant,
                                             UInt32 encodingFormat);
TVMAC_EXPORT UInt32 GetTextEncodingBase(TextEncoding encoding);
TVMAC_EXPORT UInt32 GetTextEncodingVariant(TextEncoding encoding);
TVMAC_EXPORT UInt32 GetTextEncodingFormat(TextEncoding encoding);
// True when CreateTextEncoding(base, 0, 0) can be converted to and from UTF-16.
TVMAC_EXPORT Boolean tvmac_IsEncodingSupported(TextEncoding encoding);

// --- converters between any two supported encodings -----------------------

typedef struct OpaqueTECObjectRef* TECObjectRef;

// kTextUnsupportedEncodingErr when either side is unsupported.
// Caller disposes (TECDisposeConverter).
TVMAC_EXPORT OSStatus TECCreateConverter(TECObjectRef* newEncodingConverter, TextEncoding inputEncoding,
                                         TextEncoding outputEncoding);
// Converts as much as fits; counts are in bytes. A converter keeps no state
// between calls: a character cut at the end of the input is reported with
// kTECPartialCharErr and left unconsumed.
TVMAC_EXPORT OSStatus TECConvertText(TECObjectRef encodingConverter, const UInt8* inputBuffer,
                                     ByteCount inputBufferLength, ByteCount* actualInputLength,
                                     UInt8* outputBuffer, ByteCount outputBufferLength,
                                     ByteCount* actualOutputLength);
// Nothing is pending in a stateless converter: writes nothing.
TVMAC_EXPORT OSStatus TECFlushText(TECObjectRef encodingConverter, UInt8* outputBuffer,
                                   ByteCount outputBufferLength, ByteCount* actualOutputLength);
// Accepts null.
TVMAC_EXPORT OSStatus TECDisposeConverter(TECObjectRef encodingConverter);

// --- text to Unicode (UTF-16 in host order) --------------------------------

typedef struct OpaqueTextToUnicodeInfo* TextToUnicodeInfo;
typedef SInt32 TextEncodingVersion;
struct UnicodeMapping {
    TextEncoding unicodeEncoding;
    TextEncoding otherEncoding;
    TextEncodingVersion mappingVersion;
};
typedef const UnicodeMapping* ConstUnicodeMappingPtr;

TVMAC_EXPORT OSStatus CreateTextToUnicodeInfo(ConstUnicodeMappingPtr iUnicodeMapping,
                                              TextToUnicodeInfo* oTextToUnicodeInfo);
TVMAC_EXPORT OSStatus CreateTextToUnicodeInfoByEncoding(TextEncoding iEncoding,
                                                        TextToUnicodeInfo* oTextToUnicodeInfo);
TVMAC_EXPORT OSStatus DisposeTextToUnicodeInfo(TextToUnicodeInfo* ioTextToUnicodeInfo);
// Offsets are not supported: iOffsetCount must be 0 (oOffsetCount, when
// given, receives 0). With kUnicodeUseFallbacksMask an unconvertible byte
// becomes U+FFFD and the call goes on, answering kTECUsedFallbacksStatus;
// without it the call stops there with kTextMalformedInputErr.
TVMAC_EXPORT OSStatus ConvertFromTextToUnicode(TextToUnicodeInfo iTextToUnicodeInfo, ByteCount iSourceLen,
                                               const void* iSourceStr, UInt32 iControlFlags,
                                               ItemCount iOffsetCount, const ByteOffset* iOffsetArray,
                                               ItemCount* oOffsetCount, ByteOffset* oOffsetArray,
                                               ByteCount iOutputBufLen, ByteCount* oSourceRead,
                                               ByteCount* oUnicodeLen, UniChar* oUnicodeStr);

// --- script byte types -----------------------------------------------------

enum : ScriptCode {
    smRoman = 0,
    smJapanese = 1,
    smTradChinese = 2,
    smKorean = 3,
    smArabic = 4,
    smHebrew = 5,
    smGreek = 6,
    smCyrillic = 7,
    smSymbol = 8,  // font-dependent symbol text
    smThai = 21,
    smSimpChinese = 25,
    smCentralEuroRoman = 29,
    smUninterp = 32,
};
enum : SInt16 {
    smSingleByte = 0,
    smFirstByte = -1,
    smLastByte = 1,
    smMiddleByte = 2,
};

// Byte type of textBuf[textOffset] in the script's encoding: the text is
// walked from its start, so a second byte is told from a first one. Scripts
// 1 (Shift-JIS), 2 (Big5), 3 (EUC-KR) and 25 (GB2312) have two-byte
// characters; every other script answers smSingleByte. Reads only the bytes
// from 0 to textOffset.
TVMAC_EXPORT SInt16 CharacterByteType(const void* textBuf, SInt16 textOffset, ScriptCode script);
// True when `byte` may begin a two-byte character of the script.
TVMAC_EXPORT Boolean tvmac_IsLeadByte(UInt8 byte, ScriptCode script);

}  // extern "C"
