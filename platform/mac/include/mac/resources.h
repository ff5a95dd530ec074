// Resource files.
//
// A resource file is a plain data file in this layout (all numbers
// big-endian, as resources always were):
//
//   offset 0   4 bytes  magic "TVRS"
//   offset 4   u32      format version, 1
//   offset 8   u32      number of resources n
//   offset 12  u32      size of the whole file in bytes
//   offset 16  n entries of 16 bytes:
//                u32 type, i16 id, u16 attributes,
//                u32 offset of the resource's record from the file start,
//                u32 length of the resource's data
//   then the records, each: a length-prefixed name (1 + up to 255 bytes)
//   immediately followed by the data.
//
// Every offset and length is checked against the file size when the file is
// opened; a file that fails any check is refused with mapReadErr (-199).
// Ids are unique per type within a file.
//
// Each thread has a chain of its own (the server runs conversions with
// different writers at once): the files it opened, in the order it opened
// them, and its current file. GetResource looks in the current file and then
// in the files the thread opened before it, Get1Resource in the current file
// only. Opening a file or UseResFile makes it current for the calling
// thread; a thread that has chosen none uses the file it opened last, and
// one that opened none has no current file (resFNotFound). A file current
// in a thread that did not open it is searched alone. Files are shared by
// path between threads; a thread never searches another thread's chain.
// tvmac_BeginResChain gives one call (a plug-in's) a chain of its own.
//
// A resource handle is a live block (see mac/memory.h) holding a copy of the
// resource's data; asking again for the same resource gives the same handle
// while it is loaded. ReleaseResource disposes of it; CloseResFile disposes
// of the file's resources still loaded and writes the file when changed.
// Changes (AddResource, ChangedResource, RemoveResource) reach the disk on
// UpdateResFile, WriteResource or CloseResFile, written to a temporary file
// and renamed into place.
#pragma once

#include "mac/files.h"
#include "mac/types.h"

extern "C" {

enum : SInt16 {
    resSysHeap = 64,
    resPurgeable = 32,
    resLocked = 16,
    resProtected = 8,
    resPreload = 4,
    resChanged = 2,
};

// Opens a resource file (fnfErr when missing, mapReadErr when malformed);
// -1 on failure, ResError says why. fsRdPerm opens for reading only;
// fsCurPerm for writing too when the file may be written; the other
// permissions require that (permErr). Opening a file that is open already
// gives its reference number again and counts the opening: the file closes
// at the last CloseResFile, so that threads sharing a file do not pull it
// from under each other.
TVMAC_EXPORT ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission);
TVMAC_EXPORT ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission);
TVMAC_EXPORT ResFileRefNum tvmac_OpenResFilePath(const char* path, SInt8 permission);
// Creates an empty resource file when none exists (dupFNErr in ResError when
// a file of that name exists). creator, fileType and scriptTag are ignored.
TVMAC_EXPORT void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
TVMAC_EXPORT OSErr tvmac_CreateResFilePath(const char* path);
TVMAC_EXPORT void CloseResFile(ResFileRefNum refNum);
TVMAC_EXPORT ResFileRefNum CurResFile(void);
TVMAC_EXPORT void UseResFile(ResFileRefNum refNum);
TVMAC_EXPORT OSErr ResError(void);

// Null when not found (ResError resNotFound) or out of memory.
TVMAC_EXPORT Handle GetResource(ResType theType, ResID theID);
TVMAC_EXPORT Handle Get1Resource(ResType theType, ResID theID);
// index is 1-based, in the file's order for that type.
TVMAC_EXPORT Handle Get1IndResource(ResType theType, SInt16 index);
TVMAC_EXPORT SInt16 Count1Resources(ResType theType);
TVMAC_EXPORT void ReleaseResource(Handle theResource);
// The handle stays a plain handle owned by the caller.
TVMAC_EXPORT void DetachResource(Handle theResource);
TVMAC_EXPORT void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name);
TVMAC_EXPORT SInt16 GetResAttrs(Handle theResource);
// Makes a plain handle a resource of the current file (the file then owns it).
TVMAC_EXPORT void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name);
TVMAC_EXPORT void ChangedResource(Handle theResource);
// Removes the resource from its file; the handle becomes a plain handle.
TVMAC_EXPORT void RemoveResource(Handle theResource);
TVMAC_EXPORT void WriteResource(Handle theResource);
TVMAC_EXPORT void UpdateResFile(ResFileRefNum refNum);

// Runs the calling thread on a fresh chain holding only `file` (0: none) as
// its current file, until tvmac_EndResChain with the answer restores the chain the
// thread had. Files opened meanwhile stay open but leave with the chain.
// Calls nest.
TVMAC_EXPORT SInt32 tvmac_BeginResChain(ResFileRefNum file);
TVMAC_EXPORT void tvmac_EndResChain(SInt32 mark);

}  // extern "C"
