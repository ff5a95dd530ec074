// The host callback's dispatch: one family of services per source file.
#include "frame/host_selectors.h"
#include "host_internal.h"

extern "C" long tv_host_callback(long selector, void* a, void* b) {
    switch (selector) {
        case 121:
        case 122:
        case 123:
        case 124:
        case 125:
        case 126:
        case 127:
        case 128:
        case 129:
        case 134:
            return host::memory_selector(selector, a, b);
        case 130:
        case 132:
            return host::resource_selector(selector, a, b);
        case 37:
        case 38:
        case 44:
        case 75:
        case 76:
        case 84:
        case 87:
        case 88:
            return host::file_selector(selector, a, b);
        case 41:
        case 42:
        case 43:
        case 60:
        case 61:
        case 62:
        case 73:
            return host::text_selector(selector, a, b);
        case 67:
        case 86:
        case 89:
            return host::compress_selector(selector, a, b);
        case 54:
        case 85:
            return host::picture_selector(selector, a, b);
        case 21:
        case 78:
            return host::progress_selector(selector, a, b);
        default:
            return engine_err::kParam;
    }
}

const char* engine_error_message(long code) {
    struct entry {
        long code;
        const char* text;
    };
    static const entry table[] = {
        {engine_err::kOk, "converted"},
        {engine_err::kParam, "a record or argument is not valid"},
        {engine_err::kFileNotFound, "file not found"},
        {engine_err::kIo, "input/output error"},
        {engine_err::kWriteProtected, "the file is write-protected"},
        {engine_err::kPermission, "permission denied"},
        {engine_err::kWriteDenied, "write permission denied"},
        {engine_err::kFolderNotFound, "folder not found"},
        {engine_err::kNotAFile, "not a regular file (a folder, device or pipe)"},
        {engine_err::kDuplicate, "a file of that name exists"},
        {engine_err::kEndOfData, "end of data"},
        {engine_err::kBadBlock, "memory block not valid"},
        {engine_err::kNoMemory, "out of memory"},
        {engine_err::kCancelled, "cancelled"},
        {engine_err::kForkFailed, "file access failed"},
        {engine_err::kNoDatabaseFile, "database file does not exist"},
        {engine_err::kResourceNotFound, "resource not found"},
        {engine_err::kUnsupportedEncoding, "text encoding not supported"},
        {engine_err::kMalformedText, "malformed text"},
        {engine_err::kPartialCharacter, "text ends inside a character"},
        {engine_err::kEngineNotBound, "reading engine not loaded"},
        {engine_err::kNoReader, "no reader for this document"},
        {engine_err::kNoSuchWriter, "no such writer"},
        {engine_err::kBadReference, "unknown translator list"},
        {engine_err::kWriterLoad, "writer plug-in could not be loaded"},
        {engine_err::kRenderFailed, "picture could not be rendered"},
        {engine_err::kArchiveFailed, "package could not be written"},
        {engine_err::kNoPicture, "no picture to write"},
        {engine_err::kNotThisReader, "not a PDF or XPS document"},
        {engine_err::kPasswordMissing, "the document needs a password"},
        {engine_err::kPasswordWrong, "wrong password"},
        {engine_err::kCountOverflow, "document too large for this output format"},
        {engine_err::kMemoryLimit, "the document needs more memory than one conversion may take"},
        {engine_err::kNoPages, "the document has no pages"},
        {engine_err::kPageRange, "page range outside the document"},
        {engine_err::kUndecodable, "document damaged beyond repair"},
        {-1, "engine connection lost"},
        {-199, "resource file damaged"},
        {-1401, "file reference not valid"},
    };
    for (const entry& e : table)
        if (e.code == code) return e.text;
    return "conversion failed";
}
