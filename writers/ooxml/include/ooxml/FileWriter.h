// CFileWriter: the package's working folder on disk. Creates the folders and
// part files inside it through the host, copies picture files into it, has
// the host pack the folder into the output archive and, at the end, delete
// the temporary files.
//
// Names inside the folder are colon-separated and begin with a colon
// (":[Content_Types].xml", ":word:media"); a folder is created before
// anything inside it. A name may also begin with one blank in place of the
// colon (the form the diagram writer builds). A name must end within
// kNameCapacity bytes (its NUL included); a longer one gives bdNamErr.
//
// Every member answers 0, the host's result, or the File Manager's result
// (negative platform codes such as fnfErr -43, pathTooLongErr for a folder
// path that does not fit the 255-byte path buffer).
#pragma once

#include <cstdint>

#include "mac/files.h"
#include "officemodel/CWrapper.h"

// One file of the package.
struct FSRefInfo {
    FSRef file;
    int32_t fork;  // open data fork, 0 when not open
};

class CFileWriter {
  public:
    // Room for a folder path, its NUL included.
    static constexpr long kPathCapacity = 255;
    // Room for a name inside the folder, its NUL included.
    static constexpr long kNameCapacity = 256;

    // Binds the host callback and the working folder. Returns 0.
    long Initialize(CWrapper wrapper, FSRef folder);
    // Creates a folder (host selector 76).
    long CreateFolder(const char* name);
    // Creates a file (host selector 75) and stores its reference in info;
    // with open set, opens its data fork for reading and writing at
    // position 0. info->fork holds the fork, or 0, in every case.
    long CreateFile(FSRefInfo* info, uint8_t open, const char* name);
    // Closes a fork; the File Manager's result.
    long CloseFileHandle(int fork);
    // Writes *length bytes at the fork's mark; *length receives the count
    // written.
    long WriteFile(const void* data, long* length, int fork);
    // Copies the source file's contents into the existing target file (host
    // selector 84).
    long CopyFile(const FSRefInfo* source, const FSRefInfo* target);
    // Writes a picture file: 512 zero bytes, then the source's whole
    // contents, into the target's open fork; closes both forks (their fork
    // fields become 0), also after a failure.
    long CopyPictFile(FSRefInfo* source, FSRefInfo* target);
    // Has the host pack the working folder into the archive at the POSIX
    // path (host selector 86). The integer is not used.
    long CompressFolder(const char* archivePath, int unused);
    // Has the host delete the temporary files (host selector 88).
    long DeleteTemporaryFiles();
    FSRef FileWriterGetFolderRef() const { return m_folder; }
    // Frees nothing; 0.
    long Dispose() { return 0; }

  private:
    FSRef m_folder{};
    CWrapper m_wrapper;
};
