// Handles and pointer blocks.
//
// Every block made here is known to the process-wide live-block records;
// `IsHandleValid` and `IsPointerValid` answer from them, so a block that was
// never made here, or that was disposed of, is invalid. The library is shared
// (libtvmac.so) so that the engine and every writer plug-in loaded into one
// process see the same records. Every call is thread-safe; handle calls take
// no lock, pointer-block calls one lock of a table sharded by address.
//
// - New blocks are zero-filled, and so is the grown part after a resize.
// - A handle is a `char**` master pointer; its bytes may move on resize unless
//   the handle is locked. A locked handle grows only in place: when its block
//   has no room left, `SetHandleSize` fails with memFullErr (-108) and the
//   handle is unchanged (the old platform's answer for a block that cannot
//   move). Shrinking always succeeds in place.
// - A disposed handle stays invalid: master-pointer addresses are not handed
//   out again until some billions of handles later, so a stale handle never
//   passes for a new one that happens to sit at the same address.
// - A pointer block never moves: `SetPtrSize` grows in place, within its
//   first size rounded up to 16 bytes, or fails with memFullErr. `tvmac_ResizePtrMoving` is the moving
//   variant for callers that take the new address back (test hosts only).
// - Calls that fail set the value `MemError` returns (per thread); a call on
//   an invalid block fails with nilHandleErr (handles) or paramErr
//   (pointers) and changes nothing.
// - Disposal accepts null and invalid blocks and then does nothing.
#pragma once

#include "mac/types.h"

extern "C" {

// Handle state bits of HGetState/HSetState.
enum : SInt8 {
    kHandleIsResourceBit = 5,
    kHandlePurgeableBit = 6,
    kHandleLockedBit = 7,
};

// Makes a handle of `size` zero bytes; null on failure (MemError says why).
// Caller disposes (DisposeHandle).
TVMAC_EXPORT Handle NewHandle(Size size);
TVMAC_EXPORT Handle NewHandleClear(Size size);
// A handle whose master pointer is null (size 0, no block).
TVMAC_EXPORT Handle NewEmptyHandle(void);
TVMAC_EXPORT void DisposeHandle(Handle h);
// Resizes; the handle itself stays the same, its block may move unless locked.
TVMAC_EXPORT void SetHandleSize(Handle h, Size newSize);
// 0 for an invalid handle (MemError then nilHandleErr).
TVMAC_EXPORT Size GetHandleSize(Handle h);
// Validity and size in one read, for the read paths of accessors: the size
// (0 for an emptied handle), or -1 when h is not a live handle. Leaves
// MemError alone.
TVMAC_EXPORT Size tvmac_LiveHandleSize(Handle h);
TVMAC_EXPORT void HLock(Handle h);
TVMAC_EXPORT void HUnlock(Handle h);
TVMAC_EXPORT SInt8 HGetState(Handle h);
TVMAC_EXPORT void HSetState(Handle h, SInt8 flags);
// Frees the block and leaves the handle with a null master pointer
// (memLockedErr for a locked handle).
TVMAC_EXPORT void EmptyHandle(Handle h);
// Gives an (emptied or not) handle a new zeroed block of `size` bytes
// (memLockedErr for a locked handle).
TVMAC_EXPORT void ReallocateHandle(Handle h, Size size);
// Replaces *theHndl by a new handle holding a copy; the source is untouched.
TVMAC_EXPORT OSErr HandToHand(Handle* theHndl);
// Makes *dstHndl a new handle holding a copy of `size` bytes at srcPtr.
TVMAC_EXPORT OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size);
// Appends `size` bytes at ptr1 to hand2.
TVMAC_EXPORT OSErr PtrAndHand(const void* ptr1, Handle hand2, long size);
// Appends the bytes of hand1 to hand2.
TVMAC_EXPORT OSErr HandAndHand(Handle hand1, Handle hand2);

// Makes a non-relocatable block of `size` zero bytes; null on failure.
// Caller disposes (DisposePtr).
TVMAC_EXPORT Ptr NewPtr(Size size);
TVMAC_EXPORT Ptr NewPtrClear(Size size);
TVMAC_EXPORT void DisposePtr(Ptr p);
TVMAC_EXPORT void SetPtrSize(Ptr p, Size newSize);
TVMAC_EXPORT Size GetPtrSize(Ptr p);

// Result of the last memory call on this thread (noErr after a success).
TVMAC_EXPORT OSErr MemError(void);

// Validity checks answered from the live-block table.
TVMAC_EXPORT Boolean IsHeapValid(void);
TVMAC_EXPORT Boolean IsHandleValid(Handle h);
TVMAC_EXPORT Boolean IsPointerValid(Ptr p);

// Resizes a pointer block, moving it when it cannot grow in place; on success
// *block holds the (possibly new) address, on failure it is unchanged.
TVMAC_EXPORT OSErr tvmac_ResizePtrMoving(Ptr* block, Size newSize);

// Number of live blocks (handles, empty handles included, plus pointer
// blocks). Tests use it to check that a piece of work leaves nothing behind.
TVMAC_EXPORT long tvmac_live_block_count(void);

}  // extern "C"
