// Selectors of the host callback through which a writer plug-in asks the
// engine for every service: memory, resources, files, encoders, pictures.
#pragma once

#include <cstdint>

#include "mac/errors.h"

namespace host_sel {
// The callback every writer receives: long (*)(long selector, void* a, void* b).
using callback_t = long (*)(long selector, void* a, void* b);

constexpr long kColourIndex = 21;
constexpr long kNewPictureFile = 37;
constexpr long kNewPictureFile2 = 38;
constexpr long kScriptToUtf16First = 41;
constexpr long kScriptToUtf16Last = 43;
constexpr long kSelector44 = 44;
constexpr long kPictureContainer = 54;
constexpr long kCreateEncoder = 60;
constexpr long kConvertText = 61;
constexpr long kDisposeEncoder = 62;
constexpr long kDeflate = 67;
constexpr long kEncoder73 = 73;
constexpr long kCreateFile = 75;
constexpr long kCreateFolder = 76;
constexpr long kPageWritten = 78;
constexpr long kCopyFile = 84;
constexpr long kRenderShapes = 85;
constexpr long kCompressFolder = 86;
constexpr long kWorkingFolder = 87;
constexpr long kDeleteTempFiles = 88;
constexpr long kPictureDigest = 89;
constexpr long kNewPointer = 121;
constexpr long kNewHandle = 122;
constexpr long kResizePointer = 123;
constexpr long kResizeHandle = 124;
constexpr long kDisposeHandle = 125;
constexpr long kDisposePointer = 126;
constexpr long kLockHandle = 127;
constexpr long kUnlockHandle = 128;
constexpr long kHandleSize = 129;
constexpr long kReleaseResource = 130;
constexpr long kGetResource = 132;
constexpr long kPointerSize = 134;

// Picture container operations (selector 54).
constexpr int64_t kPicStart = 1;
constexpr int64_t kPicEnd = 3;
constexpr int64_t kPicNextShape = 5;
constexpr int64_t kPicShapeCount = 9;
}  // namespace host_sel

// Error codes shared by host and writers: tv_err (mac/errors.h).
