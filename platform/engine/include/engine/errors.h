// The engine's error codes and the one table of their messages. Only the
// top level (the driver, the server) prints them.
#pragma once

namespace engine_err {
constexpr long kOk = 0;
constexpr long kParam = -50;  // a record or argument is not valid
constexpr long kFileNotFound = -43;
constexpr long kIo = -36;
constexpr long kWriteProtected = -45;  // an existing file that is not to be replaced
constexpr long kPermission = -54;      // the file may not be opened
constexpr long kWriteDenied = -61;     // the folder takes no new files
constexpr long kFolderNotFound = -120;
constexpr long kNotAFile = -1302;  // a folder, device or pipe where a file belongs
constexpr long kDuplicate = -48;
constexpr long kEndOfData = -39;  // no further shape in a picture container
constexpr long kBadBlock = 8192;  // unknown or freed handle or pointer block
constexpr long kNoMemory = 16384;
constexpr long kCancelled = 17952;
constexpr long kForkFailed = 17985;
constexpr long kNoDatabaseFile = 18179;
constexpr long kResourceNotFound = -192;
constexpr long kUnsupportedEncoding = -8738;
constexpr long kMalformedText = -8739;
constexpr long kPartialCharacter = -8753;
constexpr long kEngineNotBound = -4960;
constexpr long kNoReader = 65550;       // no reader for this document is built in
constexpr long kNoSuchWriter = 65551;   // the writer named is not in the list
constexpr long kBadReference = 65552;   // unknown translator-set reference
constexpr long kWriterLoad = 65553;     // a writer plug-in could not be loaded
constexpr long kRenderFailed = 65554;   // a picture container could not be rendered
constexpr long kArchiveFailed = 65555;  // the package could not be written
constexpr long kNoPicture = 0x10007;
constexpr long kNotThisReader = 65541;  // the file is not a document the reader takes
constexpr long kPasswordMissing = 65544;
constexpr long kPasswordWrong = 65545;
constexpr long kCountOverflow = 65580;  // a document too large for a writer's counts
constexpr long kMemoryLimit = 65582;    // reading needs more memory than one document may take
constexpr long kNoPages = 65583;        // the document has no page
constexpr long kPageRange = 1003;       // the page range lies outside the document
constexpr long kUndecodable = -9999;    // damaged beyond repair
}  // namespace engine_err

// A one-line message for a code; never null.
const char* engine_error_message(long code);
