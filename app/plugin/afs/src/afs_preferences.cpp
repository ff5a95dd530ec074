// Preference resources of an open resource file and the volume queries the
// write's room test uses.
#include <sys/statvfs.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "afs/afs.h"
#include "mac/files.h"

namespace {

// Guards g_paths. path_of returns a copy, so the lock is not held while a file system is queried.
std::mutex g_paths_mu;
std::map<ResFileRefNum, std::string> g_paths;

bool statvfs_query(const char* path, uint64_t* free_bytes, uint32_t* block_size) {
    struct statvfs st;
    if (!path || statvfs(path, &st) != 0) return false;
    // Counts the blocks open to ordinary users in fragment units: 1000 blocks of 4096 bytes give
    // 4096000. Either output may be null, and the volume queries rely on that.
    if (free_bytes) *free_bytes = uint64_t(st.f_bavail) * st.f_frsize;
    if (block_size) *block_size = uint32_t(st.f_bsize);
    return true;
}

afs_space_query g_query = statvfs_query;

std::string path_of(ResFileRefNum file) {
    std::lock_guard<std::mutex> lock(g_paths_mu);
    auto it = g_paths.find(file);
    return it == g_paths.end() ? std::string() : it->second;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    // "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
}

// Room for `size` more bytes beside the file: unknown space never refuses.
bool has_room(ResFileRefNum file, long size) {
    std::string path = path_of(file);
    if (path.empty()) return true;
    uint64_t free_bytes = 0;
    uint32_t block = 0;
    if (!g_query || !g_query(folder_of(path).c_str(), &free_bytes, &block)) return true;
    // One block is kept in reserve: 100 bytes with a block size of 4096 need 4196 free.
    return free_bytes >= uint64_t(size) + block;
}

}  // namespace

// Null brings back the statvfs query. A replacement must accept a null pointer for either output,
// as the two volume queries each pass one.
void afs_set_space_query(afs_space_query query) { g_query = query ? query : statvfs_query; }

void afs_note_file_path(ResFileRefNum file, const char* path) {
    std::lock_guard<std::mutex> lock(g_paths_mu);
    if (!path || !*path)
        g_paths.erase(file);
    else
        g_paths[file] = path;
}

long afs_api_readpreference(ResFileRefNum file, ResType type, short* id, Handle* result) {
    if (file == -1 || !result) return paramErr;
    ResFileRefNum old = CurResFile();
    UseResFile(file);
    if (ResError() != noErr) return k_afs_pref_not_current;
    Handle h = nullptr;
    // With a null or zero id the first resource of the type is taken, and its real id is written
    // back when there is a place for it.
    if (id && *id != 0) {
        h = Get1Resource(type, *id);
    } else {
        h = Get1IndResource(type, 1);
        if (h && id) {
            ResType t;
            Str255 name;
            GetResInfo(h, id, &t, name);
        }
    }
    long rc = -192;
    if (ResError() == noErr && h) {
        // Detaching makes the handle the caller's own to dispose of. Left attached, it would go
        // away when the file is closed.
        DetachResource(h);
        rc = 0;
    }
    *result = h;
    if (old > 0) UseResFile(old);
    return rc;
}

long afs_api_writepreference(ResFileRefNum file, ResType type, short* id, Handle data) {
    if (file == -1 || !data) return paramErr;
    Handle copy = data;
    // Copied before the current file is switched, so a memory failure returns with nothing to
    // restore.
    if (long rc = afs_api_HandToHand(&copy); rc != 0) return rc;
    ResFileRefNum old = CurResFile();
    long size = 0;
    afs_api_GetHandleSize(copy, &size);
    UseResFile(file);
    if (OSErr err = ResError(); err != noErr) {
        DisposeHandle(copy);
        return err;
    }
    auto restore = [old] {
        if (old > 0) UseResFile(old);
    };
    // Tested before the old record is removed, so that a full volume leaves the existing
    // preference in place.
    if (!has_room(file, size)) {
        DisposeHandle(copy);
        restore();
        return dskFulErr;
    }
    if (id && *id != 0) {
        // Only a given id replaces a record; with a null or zero id a new one is added beside
        // those present.
        if (Handle existing = Get1Resource(type, *id)) {
            RemoveResource(existing);
            if (OSErr err = ResError(); err != noErr) {
                DisposeHandle(copy);
                restore();
                return err;
            }
            UpdateResFile(file);
            // RemoveResource takes the record out of the file's map but leaves its memory
            // allocated, so the handle must be disposed of here.
            afs_api_DisposeHandle(existing);
        }
    }
    short chosen = 128;
    if (id && *id != 0) {
        chosen = *id;
    } else {
        // A fresh id of the type: the first above 127 the file lacks.
        for (chosen = 128; chosen < 32767; ++chosen) {
            // With 128 and 129 present, the loop releases both and stops at 130.
            Handle h = Get1Resource(type, chosen);
            if (!h) break;
            ReleaseResource(h);
        }
        if (id) *id = chosen;
    }
    AddResource(copy, type, chosen, reinterpret_cast<const unsigned char*>("\0"));
    long rc = ResError();
    // Until AddResource succeeds the copy is a plain handle and is disposed of directly.
    // Afterwards it belongs to the file and must go through ReleaseResource.
    if (rc != noErr) {
        DisposeHandle(copy);
        restore();
        return rc;
    }
    // Must precede the release, which drops the data from memory.
    WriteResource(copy);
    rc = ResError();
    ReleaseResource(copy);
    restore();
    if (rc != 0) return rc;
    // Identification resources; a failure here does not fail the write.
    if (afs_api_CopyResource(tvmac_fcc("vers"), 1, 1, file) == 0 &&
        afs_api_CopyResource(tvmac_fcc("vers"), 2, 2, file) == 0)
        afs_api_CopyResource(tvmac_fcc("STR "), -16397, -16397, file);
    // The copies above change the current file, so it is selected again, updated on disk and then
    // left for the caller's old one.
    UseResFile(file);
    UpdateResFile(file);
    restore();
    return 0;
}

long afs_api_CopyResource(ResType type, short source_id, short new_id, ResFileRefNum destination) {
    if (gfappsresfilerefnum <= 0) return k_afs_copy_failed;
    ResFileRefNum old = CurResFile();
    UseResFile(gfappsresfilerefnum);
    if (ResError() != noErr) return k_afs_copy_failed;
    Handle h = Get1Resource(type, source_id);
    if (old > 0) UseResFile(old);
    if (!h) return k_afs_copy_failed;
    ResID rid;
    ResType t;
    Str255 name;
    GetResInfo(h, &rid, &t, name);
    // A copy is what goes to the other file; the plug-in's own stays loaded.
    Handle copy = h;
    // AddResource refuses a handle that is already a resource, so the loaded one cannot be passed
    // on directly.
    if (HandToHand(&copy) != noErr || !copy) {
        ReleaseResource(h);
        return k_afs_copy_failed;
    }
    ReleaseResource(h);
    // The destination stays current on return; afs_api_writepreference puts the earlier file back
    // itself.
    UseResFile(destination);
    AddResource(copy, type, new_id, name);
    OSErr err = ResError();
    if (err != noErr) DisposeHandle(copy);
    return err;
}

// The volume number is ignored: the file system holding the system disk's preferences folder is
// measured.
uint64_t util_getvolumefreespace(short) {
    uint64_t free_bytes = 0;
    FSRef home;
    UInt8 path[1024];
    if (FSFindFolder(kOnSystemDisk, kPreferencesFolderType, false, &home) != noErr ||
        FSRefMakePath(&home, path, sizeof path) != noErr)
        return UINT64_MAX;
    return g_query && g_query(reinterpret_cast<char*>(path), &free_bytes, nullptr) ? free_bytes : UINT64_MAX;
}

// Asks about the root file system whatever volume is given; 0 means unknown.
long util_getvolallocationblksize(short) {
    uint32_t block = 0;
    return g_query && g_query("/", nullptr, &block) ? long(block) : 0;
}

short util_getvolrefnumfromfilerefnum(ResFileRefNum file) {
    // Only a file whose path was noted has a volume; others give 0.
    return path_of(file).empty() ? 0 : kTvVolumeRefNum;
}

short util_fileisaccessable(const FSSpec* spec) {
    FSRef ref;
    if (!spec) return paramErr;
    OSErr err = FSpMakeFSRef(spec, &ref);
    if (err != noErr) return err;
    // A reference can be made and its file still be absent, so existence is tested separately. 0
    // means accessible.
    return tvmac_RefExists(&ref) ? noErr : fnfErr;
}
