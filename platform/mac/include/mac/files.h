// File references, forks, folders and the process's private temporary folder.
//
// FSRef (80 bytes) and FSSpec (70 bytes) are records that name a file or
// folder through a process-wide, thread-safe path registry:
// - an FSRef carries the magic "TvRf" at byte 0 and the registry id (64-bit,
//   little-endian) at byte 8; the other bytes are zero. A zeroed or foreign
//   FSRef is refused with paramErr.
// - an FSSpec keeps the old layout (volume 16-bit at 0, parent folder id
//   32-bit at 2, length-prefixed leaf name of at most 63 bytes at 6); the
//   parent id is the registry id of the containing folder, the volume is
//   always kTvVolumeRefNum. An FSSpec may name a file that does not exist yet.
// Names in the Unicode calls are UTF-16; a '/' in such a name stands for ':'
// in the path, as on the old platform. Paths are UTF-8.
//
// A fork is a 32-bit positive reference number mapped to a file descriptor;
// each fork keeps its own mark (reads and writes use pread/pwrite), so forks
// may be used from several threads. Only the data fork exists (name length 0).
// Errors: fnfErr (-43) no such file, paramErr (-50) bad argument, rfNumErr
// (-51) unknown fork, eofErr (-39) read past the end, posErr (-40) position
// before the start, wrPermErr (-61) write to a fork opened read-only, ioErr
// (-36) other system failures, dupFNErr (-48) name already exists.
#pragma once

#include "mac/types.h"

extern "C" {

#pragma pack(push, 2)
struct FSRef {
    UInt8 hidden[80];
};
struct FSSpec {
    FSVolumeRefNum vRefNum;
    SInt32 parID;
    Str63 name;
};
struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};
#pragma pack(pop)
static_assert(sizeof(FSRef) == 80);
static_assert(sizeof(FSSpec) == 70);
static_assert(offsetof(FSSpec, parID) == 2 && offsetof(FSSpec, name) == 6);
static_assert(sizeof(HFSUniStr255) == 512);

typedef FSRef* FSRefPtr;
typedef FSSpec* FSSpecPtr;

// The one volume of this platform.
enum : FSVolumeRefNum { kTvVolumeRefNum = -100 };
// Registry ids of the root's parent and of the root folder "/".
enum : SInt32 { fsRtParID = 1, fsRtDirID = 2 };

// Fork permissions.
enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3,
    fsRdWrShPerm = 4,
};

// Positioning modes (low two bits of a position mode).
enum : UInt16 {
    fsAtMark = 0,
    fsFromStart = 1,
    fsFromLEOF = 2,
    fsFromMark = 3,
};

// --- path registry ---------------------------------------------------------

// Makes a reference for an existing file or folder (fnfErr when none).
// isDirectory may be null.
TVMAC_EXPORT OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
// Writes the NUL-terminated path; pathTooLongErr when it does not fit.
TVMAC_EXPORT OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
// noErr when both name the same item, errFSRefsDifferent otherwise.
TVMAC_EXPORT OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2);
// The data fork's name (empty).
TVMAC_EXPORT OSErr FSGetDataForkName(HFSUniStr255* dataForkName);
// Deletes a file or an empty folder (fBsyErr for a folder that is not empty).
TVMAC_EXPORT OSErr FSDeleteObject(const FSRef* ref);
// Exchanges the contents of two files: afterwards each reference's path holds
// what the other held. Both must be files on one file system (diffVolErr).
TVMAC_EXPORT OSErr FSExchangeObjects(const FSRef* ref, const FSRef* destRef);
// Reference for an existing item named `name` in the folder parentRef.
TVMAC_EXPORT OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                                      TextEncoding textEncodingHint, FSRef* newRef);

// Catalog information (the fields this platform fills).
typedef UInt32 FSCatalogInfoBitmap;
enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoTextEncoding = 0x00000001,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoValence = 0x00020000,
};
enum : UInt16 { kFSNodeIsDirectoryMask = 0x0010 };

struct FSPermissionInfo {
    UInt32 userID;
    UInt32 groupID;
    UInt8 reserved1;
    UInt8 userAccess;
    UInt16 mode;
    UInt32 reserved2;
};
static_assert(sizeof(FSPermissionInfo) == 16);

struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    SInt64 contentModDate;  // seconds since 1970
    FSPermissionInfo permissions;
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
    UInt32 valence;  // number of items in a folder
    TextEncoding textEncodingHint;
};

// Fills what whichInfo asks for; outName, fsSpec and parentRef may be null.
// The root's parent reference is refused with fnfErr.
TVMAC_EXPORT OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                                    FSCatalogInfo* catalogInfo, HFSUniStr255* outName, FSSpec* fsSpec,
                                    FSRef* parentRef);
// Only kFSCatInfoPermissions (the mode bits) is applied.
TVMAC_EXPORT OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                                    const FSCatalogInfo* catalogInfo);
// Creates an empty file; dupFNErr when the name exists. newRef and newSpec
// may be null; catalogInfo is applied as FSSetCatalogInfo would.
TVMAC_EXPORT OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                                       FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                                       FSRef* newRef, FSSpec* newSpec);
TVMAC_EXPORT OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength,
                                            const UniChar* name, FSCatalogInfoBitmap whichInfo,
                                            const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec,
                                            UInt32* newDirID);

// --- FSSpec ----------------------------------------------------------------

// Makes an FSSpec for `fileName` in the folder dirID (0: the name is a
// full path). Returns fnfErr, with the record filled, when the folder exists
// but the file does not; dirNFErr when the folder does not exist.
TVMAC_EXPORT OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName,
                                FSSpec* spec);
TVMAC_EXPORT OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);

// --- forks -----------------------------------------------------------------

// Ensures the named fork exists (only the data fork is known).
TVMAC_EXPORT OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName);
// Opens a fork of an existing file at mark 0. fsCurPerm and fsRdPerm open for
// reading; the other permissions for reading and writing.
TVMAC_EXPORT OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                              SInt8 permissions, FSIORefNum* forkRefNum);
TVMAC_EXPORT OSErr FSCloseFork(FSIORefNum forkRefNum);
// Reads at the position (mode, offset) and moves the mark past what was read;
// a short read gives eofErr with *actualCount set; a start past the end gives
// eofErr with the mark at the end. actualCount may be null.
TVMAC_EXPORT OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                              ByteCount requestCount, void* buffer, ByteCount* actualCount);
TVMAC_EXPORT OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                               ByteCount requestCount, const void* buffer, ByteCount* actualCount);
TVMAC_EXPORT OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
// Sets the end of the fork at (mode, offset); the mark is kept inside it.
TVMAC_EXPORT OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
TVMAC_EXPORT OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position);
// Sets the mark. Before the start: posErr, mark unchanged. Past the end:
// eofErr, mark set to the end.
TVMAC_EXPORT OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
TVMAC_EXPORT OSErr FSFlushFork(FSIORefNum forkRefNum);
// The file reference of an open fork.
TVMAC_EXPORT OSErr tvmac_ForkGetRef(FSIORefNum forkRefNum, FSRef* ref);
// Number of open forks (for leak checks in tests).
TVMAC_EXPORT long tvmac_open_fork_count(void);
// Told of what is written through forks opened for writing: the host
// deflates a large part of a package while the writer is still writing it.
// `opened` answers a token for the fork (null: not watched); the others are
// called with it, under the fork's lock, after a write of `n` bytes at `at`,
// after the fork's size is set, and when the fork closes.
typedef struct tvmac_fork_watch {
    void* (*opened)(const char* path, int fd);
    void (*wrote)(void* token, SInt64 at, ByteCount n);
    void (*resized)(void* token, SInt64 size);
    void (*closed)(void* token);
} tvmac_fork_watch;
// Forks opened before it is set are not watched; null watches no fork opened after.
TVMAC_EXPORT void tvmac_watch_forks(const tvmac_fork_watch* watch);

// --- folders ---------------------------------------------------------------

enum : OSType {
    kTemporaryFolderType = 0x74656d70,           // 'temp'
    kPreferencesFolderType = 0x70726566,         // 'pref'
    kApplicationSupportFolderType = 0x61737570,  // 'asup'
    kSharedUserDataFolderType = 0x73646174,      // 'sdat'
    kTrashFolderType = 0x74727368,               // 'trsh'
    kDesktopFolderType = 0x6465736b,             // 'desk'
    kDocumentsFolderType = 0x646f6373,           // 'docs'
};
enum : FSVolumeRefNum {
    kOnSystemDisk = -32768,
    kUserDomain = -32763,
    kLocalDomain = -32764,
};

// Finds a special folder. 'temp' is the process's private folder; the user's
// folders follow XDG_CONFIG_HOME ('pref'), XDG_DATA_HOME ('asup', 'trsh' is
// its "Trash" folder) and HOME ('desk', 'docs'); 'sdat' is /var/tmp (or
// TV_SHARED_DATA_DIR when set). fnfErr when missing and not to be created.
TVMAC_EXPORT OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder,
                                FSRef* foundRef);

// --- conveniences (UTF-8 names and paths) ----------------------------------

// The process's private temporary folder (made with mkdtemp, mode 0700, on
// first use, removed with what it holds when the process exits). The string
// lives until the process ends; null when the folder cannot be made.
TVMAC_EXPORT const char* tvmac_temp_folder(void);
// A reference for `name` in the folder parentRef, whether or not it exists
// (names holding '/' or equal to "." or ".." give bdNamErr).
TVMAC_EXPORT OSErr tvmac_MakeChildRef(const FSRef* parentRef, const char* name, FSRef* childRef);
// A reference for a path whether or not it exists (relative paths are taken
// from the working folder).
TVMAC_EXPORT OSErr tvmac_PathMakeRefAny(const char* path, FSRef* ref);
TVMAC_EXPORT OSErr tvmac_GetParentRef(const FSRef* ref, FSRef* parentRef);
// Creates an empty file or a folder named `name` in parentRef (dupFNErr when
// the name exists); newRef may be null.
TVMAC_EXPORT OSErr tvmac_CreateFile(const FSRef* parentRef, const char* name, FSRef* newRef);
TVMAC_EXPORT OSErr tvmac_CreateFolder(const FSRef* parentRef, const char* name, FSRef* newRef);
// Free bytes and block size of the file system that holds the item (either
// output may be null).
TVMAC_EXPORT OSErr tvmac_GetVolumeSpace(const FSRef* ref, UInt64* freeBytes, UInt32* blockSize);
// The item an FSSpec names, as a UTF-8 path, whether or not it exists; the
// leaf is taken as it is (a symbolic link is not followed), so an alias file
// keeps its own path. The root's parent (fsRtParID) holds only the root,
// under the name "/". dirNFErr for an unknown folder id, bdNamErr for a bad
// name, pathTooLongErr when the path does not fit in pathSize bytes.
TVMAC_EXPORT OSErr tvmac_FSSpecMakePath(const FSSpec* spec, char* path, size_t pathSize);
// The FSSpec of a path, whether or not it exists (fnfErr, with the record
// filled, when it does not); the folder part is made canonical, the leaf is
// kept as it is. The root gives (kTvVolumeRefNum, fsRtParID, "/"). bdNamErr
// when the leaf has no Mac Roman form of at most 63 bytes.
TVMAC_EXPORT OSErr tvmac_PathMakeFSSpec(const char* path, FSSpec* spec);
// True when the reference names an existing item.
TVMAC_EXPORT Boolean tvmac_RefExists(const FSRef* ref);

// Checks made before a conversion reads anything, so that what could not be
// read or written is refused at once. A document to read must be a regular
// file we may read: a folder, a device or a pipe is refused without being
// opened (opening a pipe would wait for a writer). Answers 0, fnfErr (-43),
// -54 (may not be read), dirNFErr (-120, a path part is no folder), -1302
// (not a regular file) or ioErr.
TVMAC_EXPORT long tvmac_CheckReadableFile(const char* path);
// The folder a new file at `path` goes in must exist and take new files (a
// finished output is renamed into place there). Answers 0, dirNFErr (-120)
// or wrPermErr (-61); `folder` (may be null, at least PATH_MAX bytes) gets
// the folder's path either way.
TVMAC_EXPORT long tvmac_CheckFolderTakesFiles(const char* path, char* folder, size_t folderSize);

}  // extern "C"
