// Basic types and result codes of the platform layer.
//
// The old platform's calls keep their names and their argument shapes; the
// types below are our own declarations with the widths those calls used.
// Everything is 64-bit only: `long` and pointers are 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

typedef unsigned char Boolean;
typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 OSType;
typedef UInt32 FourCharCode;
typedef FourCharCode ResType;
typedef long Size;
typedef char* Ptr;
typedef char** Handle;
typedef unsigned long ByteCount;
typedef unsigned long ByteOffset;
typedef unsigned long ItemCount;
typedef UInt16 UniChar;
typedef unsigned long UniCharCount;
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;
typedef const unsigned char* ConstStr63Param;
typedef SInt16 ScriptCode;
typedef SInt16 ResID;
typedef SInt16 ResFileRefNum;
typedef SInt16 FSVolumeRefNum;
typedef SInt32 FSIORefNum;  // fork reference numbers are 32-bit
typedef UInt32 TextEncoding;

// The QuickDraw rectangle (top, left, bottom, right), declared once for
// every layer that embeds it.
struct Rect {
    short top;
    short left;
    short bottom;
    short right;
};
static_assert(sizeof(Rect) == 8);

#ifndef TVMAC_EXPORT
#define TVMAC_EXPORT __attribute__((visibility("default")))
#endif

// Result codes. 0 is success; the others are the old platform's numbers.
enum : OSErr {
    noErr = 0,
    dirFulErr = -33,
    dskFulErr = -34,
    nsvErr = -35,
    ioErr = -36,
    bdNamErr = -37,
    fnOpnErr = -38,
    eofErr = -39,
    posErr = -40,
    tmfoErr = -42,
    fnfErr = -43,
    wPrErr = -44,
    fLckdErr = -45,
    fBsyErr = -47,
    dupFNErr = -48,
    opWrErr = -49,
    paramErr = -50,
    rfNumErr = -51,
    permErr = -54,
    wrPermErr = -61,
    dirNFErr = -120,
    memFullErr = -108,
    nilHandleErr = -109,
    memWZErr = -111,
    memSCErr = -116,
    memLockedErr = -117,
    resNotFound = -192,
    resFNotFound = -193,
    addResFailed = -194,
    rmvResFailed = -196,
    resAttrErr = -198,
    mapReadErr = -199,
    notAFileErr = -1302,
    diffVolErr = -1303,
    errFSBadFSRef = -1401,
    errFSBadForkName = -1402,
    errFSBadBuffer = -1403,
    errFSBadForkRef = -1404,
    errFSBadInfoBitmap = -1405,
    errFSNotAFolder = -1407,
    errFSForkNotFound = -1409,
    errFSNameTooLong = -1410,
    errFSMissingName = -1411,
    errFSBadPosMode = -1412,
    errFSRefsDifferent = -1420,
    pathTooLongErr = -2110,
    gestaltUndefSelectorErr = -5551,
};

// Text Encoding Converter result codes (32-bit status values).
enum : OSStatus {
    kTextUnsupportedEncodingErr = -8738,
    kTextMalformedInputErr = -8739,
    kTextUndefinedElementErr = -8740,
    kTECNoConversionPathErr = -8749,
    kTECBufferBelowMinimumSizeErr = -8750,
    kTECPartialCharErr = -8753,
    kTECUnmappableElementErr = -8754,
    kTECUsedFallbacksStatus = -8783,
    kTECOutputBufferFullStatus = -8785,
};
