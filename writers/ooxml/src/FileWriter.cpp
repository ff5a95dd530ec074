/*
 * Creates, fills, copies and packs the files of a document folder through the host's callback and
 * the Carbon File Manager. Initialize has to come first, because the other host operations take
 * their callback from m_wrapper and the folder operations start from m_folder. CreateFile can open
 * the new file's data fork and leaves its number in the FSRefInfo, which WriteFile and
 * CloseFileHandle then take as a plain number. Errors come back as status codes with 0 for
 * success, and CopyPictFile also closes the forks it was given.
 */
#include "ooxml/FileWriter.h"

#include <cstring>

#include "engine/host_callback.h"
#include "frame/host_selectors.h"

namespace {
// Bytes that stand before the picture data in a PICT file; CopyPictFile writes them as zeros.
constexpr long kPictHeaderSize = 512;

// Copies a name into `out` in the colon form the host takes; false when it
// does not end within the capacity. Never reads beyond that capacity.
bool ColonName(const char* name, char (&out)[CFileWriter::kNameCapacity]) {
    // The bounded scan returns the capacity itself when no terminator was found. Accepted lengths
    // run from 1 to the capacity less one, which leaves room for the terminator copied below.
    const size_t length = strnlen(name, CFileWriter::kNameCapacity);
    if (length == 0 || length >= static_cast<size_t>(CFileWriter::kNameCapacity)) return false;
    std::memcpy(out, name, length + 1);
    // A leading space stands for the colon of a relative path: " word:media" becomes
    // ":word:media". Spaces further on are kept.
    if (out[0] == ' ') out[0] = ':';
    return true;
}
}  // namespace

long CFileWriter::Initialize(CWrapper wrapper, FSRef folder) {
    m_wrapper = wrapper;
    m_folder = folder;
    return 0;
}

long CFileWriter::CreateFolder(const char* name) {
    auto callback = m_wrapper.GetCallback();
    if (!callback || !name) return paramErr;
    char colonName[kNameCapacity];
    if (!ColonName(name, colonName)) return bdNamErr;
    // The host gets the address of a copy, so nothing it writes there can change m_folder for
    // later calls.
    FSRef parent = m_folder;
    return callback(host_sel::kCreateFolder, &parent, colonName);
}

// Creates the file and, when open is nonzero, opens its data fork for reading and writing at the
// start. An error after the creation step leaves the new file in the folder with info->file set.
long CFileWriter::CreateFile(FSRefInfo* info, uint8_t open, const char* name) {
    auto callback = m_wrapper.GetCallback();
    if (!info || !callback || !name) return paramErr;
    // Cleared before the name is checked, so a failed creation does not leave an old fork number
    // for a caller to close.
    info->fork = 0;
    char colonName[kNameCapacity];
    if (!ColonName(name, colonName)) return bdNamErr;
    FSRef file = m_folder;  // the host replaces it by the new file's reference
    long err = callback(host_sel::kCreateFile, &file, colonName);
    if (err != 0) return err;
    info->file = file;
    if (!open) return 0;
    HFSUniStr255 forkName;
    err = FSGetDataForkName(&forkName);
    if (err != noErr) return err;
    FSIORefNum fork = 0;
    err = FSOpenFork(&info->file, forkName.length, forkName.unicode, fsRdWrPerm, &fork);
    if (err != noErr) return err;
    // Stored before the position is set: if that last step fails, the caller still holds the
    // number and has to close the fork.
    info->fork = fork;
    return FSSetForkPosition(fork, fsFromStart, 0);
}

long CFileWriter::CloseFileHandle(int fork) { return FSCloseFork(fork); }

// Writes at the fork's current mark. *length is the wanted count on entry and the written count on
// return, also after a failed write, so it must be set again before reuse. Null data is accepted
// for a length of 0.
long CFileWriter::WriteFile(const void* data, long* length, int fork) {
    if (!length || *length < 0 || (!data && *length > 0)) return paramErr;
    ByteCount written = 0;
    OSErr err = FSWriteFork(fork, fsAtMark, 0, static_cast<ByteCount>(*length), data, &written);
    *length = static_cast<long>(written);
    return err;
}

long CFileWriter::CopyFile(const FSRefInfo* source, const FSRefInfo* target) {
    auto callback = m_wrapper.GetCallback();
    if (!callback || !source || !target) return paramErr;
    host_file_block block;
    std::memset(&block, 0, sizeof(block));
    // The source reference travels in folder_ref and the target's in file_ref, whatever those
    // names suggest; swapping them would turn the copy round.
    std::memcpy(block.folder_ref, &source->file, sizeof(FSRef));
    std::memcpy(block.file_ref, &target->file, sizeof(FSRef));
    int64_t slot = 0;
    return callback(host_sel::kCopyFile, &block, &slot);
}

// Writes an empty header and then the source's whole data fork to the target, whose fork must
// already be open for writing. Both forks are closed on return, with success or failure, once the
// null check has passed.
long CFileWriter::CopyPictFile(FSRefInfo* source, FSRefInfo* target) {
    if (!source || !target) return paramErr;
    // Kept in a local so that the writes and the closing use the same number, even though finish
    // clears target->fork.
    const int targetFork = target->fork;
    char** picture = nullptr;
    // Closes both forks and frees the picture whatever happened before.
    auto finish = [&](long err) {
        if (targetFork != 0) FSCloseFork(targetFork);
        target->fork = 0;
        if (source->fork != 0) FSCloseFork(source->fork);
        source->fork = 0;
        m_wrapper.DisposeHandle(&picture);
        return err;
    };

    HFSUniStr255 forkName;
    long err = FSGetDataForkName(&forkName);
    if (err != noErr) return finish(err);
    FSIORefNum sourceFork = 0;
    err = FSOpenFork(&source->file, forkName.length, forkName.unicode, fsRdPerm, &sourceFork);
    // finish reads this field, so a failed open has to leave 0 there or a number that was never
    // opened would be closed.
    source->fork = err == noErr ? sourceFork : 0;
    if (err != noErr) return finish(err);
    if ((err = FSSetForkPosition(sourceFork, fsFromStart, 0)) != noErr) return finish(err);

    SInt64 size = 0;
    if ((err = FSGetForkSize(sourceFork, &size)) != noErr) return finish(err);
    // The whole picture is held in memory at once, in a handle whose block is reached through
    // *picture.
    if ((err = m_wrapper.NewHandle(&picture, static_cast<long>(size))) != 0) return finish(err);
    if (size > 0) {
        ByteCount read = 0;
        err = FSReadFork(sourceFork, fsAtMark, 0, static_cast<ByteCount>(size), *picture, &read);
        if (err != noErr) return finish(err);
        // Only bytes read may reach the part: a picture cut short is an
        // error, never padded.
        if (read != static_cast<ByteCount>(size)) return finish(eofErr);
    }

    char header[kPictHeaderSize] = {};
    long length = kPictHeaderSize;
    if ((err = WriteFile(header, &length, targetFork)) != noErr) return finish(err);
    // The length is set anew because WriteFile replaced it with the header's count. An empty
    // picture skips the second write and leaves just the 512 header bytes.
    length = static_cast<long>(size);
    if (length > 0 && (err = WriteFile(*picture, &length, targetFork)) != noErr) return finish(err);
    return finish(0);
}

// Hands the host the folder's path and the archive's path, each copied into a block from
// m_wrapper.NewPointer. The folder path comes from m_folder; a path that does not fit
// kPathCapacity ends the call with FSRefMakePath's error.
long CFileWriter::CompressFolder(const char* archivePath, int /*unused*/) {
    auto callback = m_wrapper.GetCallback();
    if (!callback || !archivePath) return paramErr;
    UInt8 folderPath[kPathCapacity];
    long err = FSRefMakePath(&m_folder, folderPath, sizeof(folderPath));
    if (err != noErr) return err;

    // The added byte is the terminator, which the copies below carry along.
    const long folderLength = static_cast<long>(std::strlen(reinterpret_cast<char*>(folderPath))) + 1;
    const long archiveLength = static_cast<long>(std::strlen(archivePath)) + 1;
    char* folderBlock = nullptr;
    char* archiveBlock = nullptr;
    if ((err = m_wrapper.NewPointer(&folderBlock, folderLength)) != 0) return err;
    if ((err = m_wrapper.NewPointer(&archiveBlock, archiveLength)) != 0) {
        // The first block already exists at this point and would leak if the second allocation's
        // error were returned directly.
        m_wrapper.DisposePointer(folderBlock);
        return err;
    }
    std::memcpy(folderBlock, folderPath, static_cast<size_t>(folderLength));
    std::memcpy(archiveBlock, archivePath, static_cast<size_t>(archiveLength));

    host_zip_rec request;
    std::memset(&request, 0, sizeof(request));
    request.folder = folderBlock;
    request.archive = archiveBlock;
    int64_t slot = 0;
    err = callback(host_sel::kCompressFolder, &request, &slot);
    // The blocks are freed also when the host refused.
    m_wrapper.DisposePointer(folderBlock);
    m_wrapper.DisposePointer(archiveBlock);
    return err;
}

// Passes the host a copy of the document folder's reference; the deletion itself is the host's
// work.
long CFileWriter::DeleteTemporaryFiles() {
    auto callback = m_wrapper.GetCallback();
    if (!callback) return paramErr;
    FSRef folder = m_folder;
    int64_t slot = 0;
    return callback(host_sel::kDeleteTempFiles, &folder, &slot);
}
