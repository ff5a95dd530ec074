// The path registry behind FSRef and FSSpec, and the error mapping of the
// file calls.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "internal.h"

namespace {

// Gives each distinct path string a numeric id and packs that id into an FSRef, so that a ref can
// later be turned back into its path. register_path hands out the id, make_ref writes it into a
// ref, and ref_path goes back through ref_id and id_path. The table is shared by the whole process
// behind one mutex, and nothing here removes an entry, so an id keeps its path. errno_to_oserr
// stands apart and turns errno values into OSErr codes.
constexpr UInt8 kRefMagic[4] = {'T', 'v', 'R', 'f'};

struct Registry {
    std::shared_mutex mutex;         // shared for look-ups, which conversions make at once
    std::vector<std::string> paths;  // index: id
    std::unordered_map<std::string, uint64_t> ids;
    Registry() {
        paths.resize(3);  // 0: none, 1: the root's parent (no path), 2: "/"
        paths[fsRtDirID] = "/";
        ids["/"] = fsRtDirID;
    }
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

}  // namespace

namespace tvmac {

uint64_t register_path(const std::string& path) {
    Registry& r = registry();
    {
        std::shared_lock<std::shared_mutex> lock(r.mutex);
        auto it = r.ids.find(path);
        if (it != r.ids.end()) return it->second;
    }
    // The shared lock is gone by now: a shared_mutex cannot be upgraded, so asking for both in one
    // thread would deadlock.
    std::lock_guard<std::shared_mutex> lock(r.mutex);
    auto it = r.ids.find(path);  // another thread may have added it meanwhile
    if (it != r.ids.end()) return it->second;
    // An id is the index its path is about to take, so the first path added gets 3.
    uint64_t id = r.paths.size();
    r.paths.push_back(path);
    r.ids.emplace(path, id);
    return id;
}

bool id_path(uint64_t id, std::string* path) {
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> lock(r.mutex);
    if (id < fsRtDirID || id >= r.paths.size()) return false;
    *path = r.paths[id];
    return true;
}

void make_ref(uint64_t id, FSRef* ref) {
    memset(ref, 0, sizeof *ref);
    memcpy(ref->hidden, kRefMagic, 4);
    // Lowest byte first: id 0x0102 puts 0x02 in hidden[8] and 0x01 in hidden[9].
    for (int i = 0; i < 8; ++i) ref->hidden[8 + i] = UInt8(id >> (8 * i));
}

bool ref_id(const FSRef* ref, uint64_t* id) {
    if (!ref || memcmp(ref->hidden, kRefMagic, 4) != 0) return false;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(ref->hidden[8 + i]) << (8 * i);
    std::string unused;
    // The right magic is not enough; the id must also be in the table, and *id stays untouched
    // otherwise.
    if (!id_path(v, &unused)) return false;
    *id = v;
    return true;
}

bool ref_path(const FSRef* ref, std::string* path) {
    uint64_t id = 0;
    return ref_id(ref, &id) && id_path(id, path);
}

OSErr errno_to_oserr(int err) {
    switch (err) {
        case 0:
            return noErr;
        case ENOENT:
            return fnfErr;
        case ENOTDIR:
            return dirNFErr;
        case EEXIST:
            return dupFNErr;
        case ENOTEMPTY:
            return fBsyErr;
        case EBUSY:
            return fBsyErr;
        case EACCES:
        case EPERM:
            return permErr;
        case EROFS:
            return wPrErr;
        case ENOSPC:
            return dskFulErr;
        case EDQUOT:
            return dskFulErr;
        case EXDEV:
            return diffVolErr;
        case ENAMETOOLONG:
            return bdNamErr;
        case EMFILE:
        case ENFILE:
            return tmfoErr;
        case EISDIR:
            return notAFileErr;
        case EINVAL:
            return paramErr;
        default:
            return ioErr;
    }
}

}  // namespace tvmac
