// The plug-in's utility framework: memory wrappers that alert on heap
// damage, the resource fetch from the plug-in's resource file, the general
// alert, and the preference resources with the volume queries.
//
// Every call runs on the caller's thread, never throws, and reports failure
// as null or a code (16384 memory, 18085 preferences file not current,
// 18144 resource copy failed, -34 volume full, -50 bad arguments, -192
// resource missing). Alerts go through the runtime's alert service.
#pragma once

#include <cstdint>

#include "mac/errors.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "mac/utils.h"

constexpr long k_afs_memory_error = tv_err::kNoMemory;
constexpr long k_afs_pref_not_current = 18085;
constexpr long k_afs_copy_failed = 18144;

// The plug-in's own resource file (0 until opened) and the two others the
// selectors name, which stay 0.
extern ResFileRefNum gfappsresfilerefnum;
extern ResFileRefNum gfhelpresfilerefnum;
extern ResFileRefNum gftempresfilerefnum;

Handle afs_api_NewHandleClear(long size);
Ptr afs_api_NewPtrClear(long size);
long afs_api_DisposeHandle(Handle h);  // always 1
long afs_api_chkndisposehandle(Handle* h);
void afs_api_DisposePtr(Ptr p);
long afs_api_GetHandleSize(Handle h, long* size);
long afs_api_SetHandleSize(Handle h, long size);
Ptr afs_api_HLock(Handle h);
Ptr afs_api_HLockHi(Handle h);
long afs_api_HUnLock(Handle h);
Ptr afs_api_hlockwithstatus(Handle h, SInt8* state);
long afs_api_hunlockwithstatus(Handle h, SInt8 state);
long afs_api_EmptyHandle(Handle h);
long afs_api_ReallocateHandle(Handle h, long size);
long afs_api_HandToHand(Handle* h);
// Clears size / 4 whole 32-bit words at address; a remainder is untouched.
void afs_api_MemClear(long size, void* address);

// A resource of one file only: selector 0, 2 and 3 the file 0 (no file
// here), 1 and every other value the plug-in's own. Null when missing; the
// caller releases it.
Handle afs_api_GetResource(ResType type, short id, uint8_t selector);

// Shows 'STR ' id of the plug-in's file as an alert of kind 0 plain, 1 note,
// 2 caution, 3 stop (other kinds show nothing). Nothing is shown when the
// alert template 'ALRT' 3999 is missing.
void afs_api_display_alert(short string_id, short kind, short no_filter);
uint8_t afs_api_check_if_alert_posted();
void gs_inits();

// The heap-damage check every alerting wrapper runs after its call:
// errors -109, -111, -113 to -116 show a stop alert naming the operation.
void afs_fcn_check_for_valid_memory_errors(OSErr err, const unsigned char* operation);

// Preference resources (one record per type, id 128 by convention) of an
// open resource file. The write keeps the caller's handle and writes a copy;
// it is refused with -34 before anything changes when the volume is known to
// lack room (an unknown free space does not refuse it).
long afs_api_readpreference(ResFileRefNum file, ResType type, short* id, Handle* result);
long afs_api_writepreference(ResFileRefNum file, ResType type, short* id, Handle data);
long afs_api_CopyResource(ResType type, short source_id, short new_id, ResFileRefNum destination);

// Volume queries. The free space is UINT64_MAX when it cannot be measured.
uint64_t util_getvolumefreespace(short volume);
long util_getvolallocationblksize(short volume);
short util_getvolrefnumfromfilerefnum(ResFileRefNum file);
short util_fileisaccessable(const FSSpec* spec);

// The volume queries ask this seam (tests set it): the path's free bytes and
// block size, or false when unknown.
using afs_space_query = bool (*)(const char* path, uint64_t* free_bytes, uint32_t* block_size);
void afs_set_space_query(afs_space_query query);

// The path of a resource file the plug-in opened, so that the volume
// queries measure the file system that holds it (forgotten with 0 or "").
void afs_note_file_path(ResFileRefNum file, const char* path);
