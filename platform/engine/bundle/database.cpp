// Selector 11: the typeface-library ('FDFT') and preset ('PDFT') databases,
// each a file of fixed-size records in the engine's configuration folder
// (TV_DATABASE_DIR when set, else $XDG_CONFIG_HOME/tessivarox or
// ~/.config/tessivarox). Files are written to a temporary name and renamed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "bundle.h"

namespace bundle {
namespace {

// Held for the whole of database_service, so two threads can't edit a records handle, or write and
// rename a database file, at the same moment. The helpers below take no lock themselves and rely
// on their caller holding it.
std::mutex g_db_mu;

#pragma pack(push, 1)
// This struct goes to disk byte for byte, so its field order and packing are the file format: 4 +
// 4 + 4 + 4 + 4 + 64 = 84 bytes, then the records. A changed layout makes existing files
// unreadable unless load_file learns both forms.
struct db_file_header {
    char magic[4];     // "TVDB"
    uint32_t version;  // 1
    uint32_t kind;
    uint32_t record_size;
    uint32_t count;
    char name[64];
};
#pragma pack(pop)
static_assert(sizeof(db_file_header) == 84);

// Both caps hold 1048576. With them, the size load_file works out from a header stays at or below
// 2^40, which 64-bit arithmetic holds without overflow.
constexpr int64_t kMaxRecordSize = 1 << 20;
constexpr uint32_t kMaxRecords = 1 << 20;

// Takes the first variable that is set and not empty, and returns an empty string when none is.
// Callers must test for that before building a path.
std::string config_folder() {
    std::string dir;
    if (const char* e = getenv("TV_DATABASE_DIR"); e && *e) {
        dir = e;
    } else if (const char* x = getenv("XDG_CONFIG_HOME"); x && *x) {
        dir = std::string(x) + "/tessivarox";
    } else if (const char* h = getenv("HOME"); h && *h) {
        // mkdir creates a single level, so the parent has to come first. Results are ignored here
        // because the folder usually exists already; a folder that really can't be made shows up
        // later as a failed open.
        mkdir((std::string(h) + "/.config").c_str(), 0700);
        dir = std::string(h) + "/.config/tessivarox";
    } else {
        return {};
    }
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Returns null for a kind that is neither database. instance_of uses this as its test of the kind,
// so code running after it can use the name without checking.
const char* file_name_of(uint32_t kind) {
    if (kind == nuvik_db_op::kFonts) return "FontStationaryDB";
    if (kind == nuvik_db_op::kPresets) return "PresetStationaryDB";
    return nullptr;
}

// Accepts the caller's instance only if creator code and kind are both known, and sets *out only
// on success.
bool instance_of(const nuvik_db_rec* rec, nuvik_db_instance** out) {
    auto* inst = static_cast<nuvik_db_instance*>(rec->instance);
    if (!inst || inst->creator != nuvik_db_op::kCreatorCode || !file_name_of(inst->kind)) return false;
    *out = inst;
    return true;
}

// The kind must already have passed instance_of, since a null file name can't be appended to a
// string. An empty result means there is no configuration folder.
std::string db_path(uint32_t kind) {
    std::string dir = config_folder();
    if (dir.empty()) return {};
    return dir + "/" + file_name_of(kind);
}

// The database a handle names, checked: its records handle holds `count`
// records of `record_size` bytes.
stationary_database_rec* database_of(void* h) {
    // The outer handle's size is tested before its fields are read, and the records handle before
    // its size is asked for. Later code can then index any record below count without a further
    // bounds check.
    Handle db = static_cast<Handle>(h);
    if (!db || !IsHandleValid(db) || GetHandleSize(db) < Size(sizeof(stationary_database_rec)))
        return nullptr;
    auto* r = reinterpret_cast<stationary_database_rec*>(*db);
    if (r->record_size <= 0 || r->record_size > kMaxRecordSize || r->count < 0) return nullptr;
    if (!r->records || !IsHandleValid(r->records)) return nullptr;
    if (GetHandleSize(r->records) < r->count * r->record_size) return nullptr;
    return r;
}

// Writes header and records to a temporary file, then renames it over the real one, so a failure
// at any step leaves the previous database in place.
long save_file(uint32_t kind, const stationary_database_rec* db) {
    std::string path = db_path(kind);
    if (path.empty()) return engine_err::kFileNotFound;
    db_file_header h{};
    std::memcpy(h.magic, "TVDB", 4);
    h.version = 1;
    h.kind = kind;
    h.record_size = static_cast<uint32_t>(db->record_size);
    h.count = static_cast<uint32_t>(db->count);
    std::memcpy(h.name, db->default_name, sizeof h.name);
    h.name[63] = 0;
    // The process id keeps two processes from writing the same temporary file; g_db_mu only covers
    // threads of this one.
    std::string temp = path + ".tmp" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return engine_err::kIo;
    size_t body = size_t(db->count * db->record_size);
    // A short write counts as failure. With no records the second write is skipped.
    bool ok = write(fd, &h, sizeof h) == ssize_t(sizeof h) &&
              (body == 0 || write(fd, *db->records, body) == ssize_t(body));
    // The call stands before `&& ok` so that it runs even after a failed write; the same order
    // below makes sure the descriptor is closed. Syncing before the rename keeps the final name
    // from pointing at data not yet on disk.
    ok = (fsync(fd) == 0) && ok;
    ok = (close(fd) == 0) && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return engine_err::kIo;
    }
    return 0;
}

// Replaces the contents of an allocated database with those of the file. A file that can't be
// opened gives kNoDatabaseFile, while one that opens but doesn't fit gives kIo.
long load_file(uint32_t kind, stationary_database_rec* db) {
    std::string path = db_path(kind);
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nuvik_db_op::kNoDatabaseFile;
    db_file_header h{};
    struct stat st;
    long result = 0;
    // All header checks come before the records handle is touched, so a refused file leaves the
    // database as it was. The size test also stops a large count from causing a large allocation:
    // 3 records of 100 bytes need a file of at least 84 + 300 = 384 bytes. Extra bytes at the end
    // are accepted.
    if (fstat(fd, &st) != 0 || read(fd, &h, sizeof h) != ssize_t(sizeof h) ||
        std::memcmp(h.magic, "TVDB", 4) != 0 || h.version != 1 || h.kind != kind ||
        int64_t(h.record_size) != db->record_size || h.count > kMaxRecords ||
        uint64_t(st.st_size) < sizeof h + uint64_t(h.count) * h.record_size) {
        result = engine_err::kIo;
    } else {
        size_t body = size_t(h.count) * h.record_size;
        SetHandleSize(db->records, static_cast<Size>(body));
        if (MemError() != noErr) {
            result = engine_err::kNoMemory;
        } else if (body && read(fd, *db->records, body) != ssize_t(body)) {
            result = engine_err::kIo;
            // The old records are already overwritten at this point, so the database is emptied to
            // keep count and handle size in agreement.
            SetHandleSize(db->records, 0);
            db->count = 0;
        } else {
            db->count = h.count;
            std::memcpy(db->default_name, h.name, sizeof db->default_name);
            db->default_name[63] = 0;
        }
    }
    close(fd);
    return result;
}

// The file name a caller passes must be the one of its kind: the record
// never chooses a path.
bool name_matches(void* name_handle, uint32_t kind) {
    // The handle holds a Pascal string: a length byte, then the characters. For "FontStationaryDB"
    // the length byte is 16 and the handle needs at least 17 bytes.
    Handle h = static_cast<Handle>(name_handle);
    if (!h || !IsHandleValid(h) || GetHandleSize(h) < 1) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*h);
    if (GetHandleSize(h) < p[0] + 1) return false;
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]) == file_name_of(kind);
}

// word1 is the zero-based position and word4 points to the new record, which must supply
// record_size readable bytes. Adding allows position == count, which appends; changing needs an
// existing record.
long add_or_change(nuvik_db_rec* rec, bool add) {
    stationary_database_rec* db = database_of(rec->word3);
    if (!db || !rec->word4) return engine_err::kParam;
    int64_t pos = rec->word1;
    if (pos < 0 || pos > db->count || (!add && pos == db->count)) return engine_err::kParam;
    size_t rs = size_t(db->record_size);
    if (add) {
        SetHandleSize(db->records, static_cast<Size>((db->count + 1) * db->record_size));
        if (MemError() != noErr) return engine_err::kNoMemory;
        // Fetched after the resize, because growing a handle may move its block.
        char* base = *db->records;
        // Opens a gap at pos. With count 3 and pos 1, records 1 and 2 move to 2 and 3; the ranges
        // overlap, hence memmove.
        std::memmove(base + (pos + 1) * rs, base + pos * rs, size_t(db->count - pos) * rs);
        ++db->count;
    }
    std::memcpy(*db->records + pos * rs, rec->word4, rs);
    return 0;
}

}  // namespace

long database_service(nuvik_db_rec* rec) {
    std::lock_guard<std::mutex> lock(g_db_mu);
    switch (rec->operation) {
        case nuvik_db_op::kOpen: {
            nuvik_db_instance* inst;
            if (!instance_of(rec, &inst)) return engine_err::kParam;
            std::string path = db_path(inst->kind);
            struct stat st;
            // Opening only tests that the file exists. No descriptor is kept, and the contents are
            // first checked by kRead.
            if (path.empty() || stat(path.c_str(), &st) != 0) return nuvik_db_op::kNoDatabaseFile;
            inst->open = 1;
            return 0;
        }
        case nuvik_db_op::kClose: {
            nuvik_db_instance* inst;
            if (!instance_of(rec, &inst)) return engine_err::kParam;
            inst->open = 0;
            return 0;
        }
        case nuvik_db_op::kCreate: {
            nuvik_db_instance* inst;
            if (!instance_of(rec, &inst) || !rec->word3) return engine_err::kParam;
            if (!name_matches(rec->word4, inst->kind)) return engine_err::kParam;
            // word3 points to two pointers, the second being the database handle. They are copied
            // out with memcpy, so the caller's memory needs no particular alignment.
            void* pair[2] = {nullptr, nullptr};
            std::memcpy(pair, rec->word3, sizeof pair);
            stationary_database_rec* db = database_of(pair[1]);
            if (!db) return engine_err::kParam;
            return save_file(inst->kind, db);
        }
        case nuvik_db_op::kSave: {
            nuvik_db_instance* inst;
            stationary_database_rec* db = database_of(rec->word3);
            if (!instance_of(rec, &inst) || !db) return engine_err::kParam;
            return save_file(inst->kind, db);
        }
        case nuvik_db_op::kAdd:
            return add_or_change(rec, true);
        case nuvik_db_op::kChange:
            return add_or_change(rec, false);
        case nuvik_db_op::kDelete: {
            stationary_database_rec* db = database_of(rec->word3);
            if (!db) return engine_err::kParam;
            // Unlike add and change, delete takes its position from the database record, not from
            // word1.
            int64_t pos = db->position;
            if (pos < 0 || pos >= db->count) return engine_err::kParam;
            size_t rs = size_t(db->record_size);
            char* base = *db->records;
            // Closes the gap before the handle shrinks, or the last record would be cut off. With
            // count 4 and pos 1, records 2 and 3 move down to 1 and 2.
            std::memmove(base + pos * rs, base + (pos + 1) * rs, size_t(db->count - pos - 1) * rs);
            --db->count;
            SetHandleSize(db->records, static_cast<Size>(db->count * db->record_size));
            return 0;
        }
        case nuvik_db_op::kRead: {
            nuvik_db_instance* inst;
            stationary_database_rec* db = database_of(rec->word4);
            if (!instance_of(rec, &inst) || !db) return engine_err::kParam;
            if (!name_matches(rec->word3, inst->kind)) return engine_err::kParam;
            return load_file(inst->kind, db);
        }
        case nuvik_db_op::kAllocate: {
            if (!rec->word3 || rec->word1 <= 0 || rec->word1 > kMaxRecordSize) return engine_err::kParam;
            // Cleared memory gives the new database a count and position of zero, and ends the
            // name copied below, which leaves at least one byte of its field untouched.
            Handle h = NewHandleClear(sizeof(stationary_database_rec));
            Handle records = NewHandleClear(0);
            if (!h || !records) {
                DisposeHandle(h);
                DisposeHandle(records);
                return engine_err::kNoMemory;
            }
            auto* db = reinterpret_cast<stationary_database_rec*>(*h);
            db->records = records;
            db->record_size = rec->word1;
            if (rec->word4) {
                const char* name = static_cast<const char*>(rec->word4);
                size_t n = strnlen(name, sizeof db->default_name - 1);
                std::memcpy(db->default_name, name, n);
            }
            // word3 is the address of the caller's handle variable. kDispose expects the same
            // address, not the handle itself.
            std::memcpy(rec->word3, &h, sizeof h);
            return 0;
        }
        case nuvik_db_op::kDispose: {
            if (!rec->word3) return engine_err::kParam;
            Handle h = nullptr;
            std::memcpy(&h, rec->word3, sizeof h);
            if (!h) return 0;
            if (!IsHandleValid(h)) return engine_err::kBadBlock;
            // The records handle is reachable only through this block, so it goes first. A block
            // too small to be a database is freed without reading its fields.
            if (GetHandleSize(h) >= Size(sizeof(stationary_database_rec))) {
                auto* db = reinterpret_cast<stationary_database_rec*>(*h);
                if (db->records && IsHandleValid(db->records)) DisposeHandle(db->records);
            }
            DisposeHandle(h);
            h = nullptr;
            // Clearing the caller's variable makes a second dispose through it return 0 instead of
            // freeing twice.
            std::memcpy(rec->word3, &h, sizeof h);
            return 0;
        }
        default:
            return engine_err::kParam;
    }
}

}  // namespace bundle
