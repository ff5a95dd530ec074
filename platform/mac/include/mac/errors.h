// The result codes every layer answers, and the one table of their messages.
// A code keeps one name wherever it is used: the engine (engine_err), the
// reader (reader_err) and the model (model_err) name this namespace, and a
// module adds a code of its own here, in its commented range, with its
// message. Only the top level (the driver, the server) prints messages.
#pragma once

namespace tv_err {
constexpr long kOk = 0;

// The platform's file, memory and text codes (negative, as the old
// platform numbers them).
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
constexpr long kResourceNotFound = -192;
constexpr long kUnsupportedEncoding = -8738;
constexpr long kMalformedText = -8739;
constexpr long kPartialCharacter = -8753;

// The host's codes, which writers answer too (8192..18179).
constexpr long kBadBlock = 8192;  // unknown or freed handle or pointer block
constexpr long kNoMemory = 16384;
constexpr long kCancelled = 17952;   // the user or the client cancelled
constexpr long kForkFailed = 17985;  // a fork call failed
constexpr long kNoDatabaseFile = 18179;

// The read step's codes (the reader and the engine around it).
constexpr long kPageRange = 1003;       // the page range lies outside the document
constexpr long kNotThisReader = 65541;  // the file is not a document the reader takes
constexpr long kPasswordMissing = 65544;
constexpr long kPasswordWrong = 65545;
constexpr long kMemoryLimit = 65582;  // reading needs more memory than one document may take
constexpr long kNoPages = 65583;      // the document has no page
constexpr long kUndecodable = -9999;  // damaged beyond repair

// The engine's own (65550..65557, 0x10007, -4960).
constexpr long kEngineNotBound = -4960;
constexpr long kNoReader = 65550;             // no reader for this document is built in
constexpr long kNoSuchWriter = 65551;         // the writer named is not in the list
constexpr long kBadReference = 65552;         // unknown translator-set reference
constexpr long kWriterLoad = 65553;           // a writer plug-in could not be loaded
constexpr long kRenderFailed = 65554;         // a picture container could not be rendered
constexpr long kArchiveFailed = 65555;        // the package could not be written
constexpr long kImageKindUnwritable = 65556;  // no encoder here writes that image kind
constexpr long kLibraryMissing = 65557;       // a library loaded on first use could not be loaded
constexpr long kNoPicture = 0x10007;

// The model's own (65543, 65580).
// "Extract only images" found nothing to write: not an error of the model.
constexpr long kNothingToWrite = 65543;
// A document holds more fonts, sections, columns or objects than a writer's
// fixed-width counts can hold.
constexpr long kCountOverflow = 65580;

// The conversion server's own (4997..4999, and -1 on its connection).
constexpr long kConnectionLost = -1;  // a request or reply could not be read
constexpr long kTimedOut = 4997;      // the request or its conversion outlived the server's time-out
constexpr long kServerBusy = 4998;    // every task place and waiting place taken
constexpr long kServerGone = 4999;    // client side: a header read gave 0 or -1
}  // namespace tv_err

// A one-line message for a code; never null.
inline const char* tv_error_message(long code) {
    struct entry {
        long code;
        const char* text;
    };
    static constexpr entry table[] = {
        {tv_err::kOk, "converted"},
        {tv_err::kParam, "a record or argument is not valid"},
        {tv_err::kFileNotFound, "file not found"},
        {tv_err::kIo, "input/output error"},
        {tv_err::kWriteProtected, "the file is write-protected"},
        {tv_err::kPermission, "permission denied"},
        {tv_err::kWriteDenied, "write permission denied"},
        {tv_err::kFolderNotFound, "folder not found"},
        {tv_err::kNotAFile, "not a regular file (a folder, device or pipe)"},
        {tv_err::kDuplicate, "a file of that name exists"},
        {tv_err::kEndOfData, "end of data"},
        {tv_err::kResourceNotFound, "resource not found"},
        {tv_err::kUnsupportedEncoding, "text encoding not supported"},
        {tv_err::kMalformedText, "malformed text"},
        {tv_err::kPartialCharacter, "text ends inside a character"},
        {tv_err::kBadBlock, "memory block not valid"},
        {tv_err::kNoMemory, "out of memory"},
        {tv_err::kCancelled, "cancelled"},
        {tv_err::kForkFailed, "file access failed"},
        {tv_err::kNoDatabaseFile, "database file does not exist"},
        {tv_err::kPageRange, "page range outside the document"},
        {tv_err::kNotThisReader, "not a PDF or XPS document"},
        {tv_err::kPasswordMissing, "the document needs a password"},
        {tv_err::kPasswordWrong, "wrong password"},
        {tv_err::kMemoryLimit, "the document needs more memory than one conversion may take"},
        {tv_err::kNoPages, "the document has no pages"},
        {tv_err::kUndecodable, "document damaged beyond repair"},
        {tv_err::kEngineNotBound, "reading engine not loaded"},
        {tv_err::kNoReader, "no reader for this document"},
        {tv_err::kNoSuchWriter, "no such writer"},
        {tv_err::kBadReference, "unknown translator list"},
        {tv_err::kWriterLoad, "writer plug-in could not be loaded"},
        {tv_err::kRenderFailed, "picture could not be rendered"},
        {tv_err::kArchiveFailed, "package could not be written"},
        {tv_err::kImageKindUnwritable, "this image kind cannot be written here"},
        {tv_err::kLibraryMissing, "a library the conversion needs is missing"},
        {tv_err::kNoPicture, "no picture to write"},
        {tv_err::kNothingToWrite, "nothing to write"},
        {tv_err::kCountOverflow, "document too large for this output format"},
        {tv_err::kConnectionLost, "connection lost: a request or reply could not be read"},
        {tv_err::kTimedOut, "the request or its conversion took longer than the server allows"},
        {tv_err::kServerBusy, "the conversion server is busy: too many conversions at once, try again later"},
        {tv_err::kServerGone, "connection to the conversion server lost"},
        {-199, "resource file damaged"},
        {-1401, "file reference not valid"},
    };
    for (const entry& e : table)
        if (e.code == code) return e.text;
    return "conversion failed";
}
