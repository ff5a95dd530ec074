// The typeface library: a database the engine keeps (selector 11), read
// into memory, looked up by font name and written back.
#include <strings.h>

#include <bit>
#include <cstring>
#include <string>

#include "afs/afs.h"
#include "plugin/addin_preferences.h"
#include "plugin/docinfo.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"

// The loaded libraries, null while a kind is not in memory. init_dispose_stnry_db sets and clears
// them. fa_get_tfl_font_record and fa_set_tfl_font_record read the font one directly and do
// nothing useful until it is loaded.
char** g_stnry_database_pref = nullptr;
char** g_stnry_preset_pref = nullptr;

namespace {

// One instance per kind, kept for the whole run, so that open, read, save and close of a kind hand
// the engine the same record.
nuvik_db_instance gFontStnryInst{};
nuvik_db_instance gPresetStnryInst{};

// A kind other than kPresets gets the font instance. Creator and kind are written again on each
// call, so the zeroed instance needs no setup step of its own.
nuvik_db_instance* instance_of(uint32_t kind) {
    nuvik_db_instance* i = kind == nuvik_db_op::kPresets ? &gPresetStnryInst : &gFontStnryInst;
    i->creator = nuvik_db_op::kCreatorCode;
    i->kind = kind;
    return i;
}

// What differs between the two kinds: the file to read or create, the name given to a new record,
// and the byte size of one entry.
struct kind_info {
    const char* file;
    const char* default_name;
    int64_t size;
};
kind_info info_of(uint32_t kind) {
    if (kind == nuvik_db_op::kPresets)
        return {"PresetStationaryDB", "[DefaultP]", nuvik_db_op::kPresetRecordSize};
    return {"FontStationaryDB", "[Default]", nuvik_db_op::kFontRecordSize};
}

// The one way into the engine from here. The bundle is loaded first because g_nuvik_entry is
// called through without a check, and a load failure is returned like an engine error. The meaning
// of the words depends on the operation: kAdd takes the position in word1, the database in word3
// and the record in word4, while kRead takes the file name in word3 and the database in word4.
long call(int64_t op, uint32_t kind, int64_t word1, void* word3, void* word4) {
    if (long rc = load_nuvik_bundle(); rc != 0) return rc;
    nuvik_db_rec rec{};
    rec.operation = op;
    rec.word1 = word1;
    rec.instance = instance_of(kind);
    rec.word3 = word3;
    rec.word4 = word4;
    return g_nuvik_entry(nuvik_sel::kDatabase, &rec, nullptr);
}

// The file name as a handle of a length-prefixed string.
Handle name_handle(uint32_t kind) {
    const char* n = info_of(kind).file;
    size_t len = std::strlen(n);
    // One byte more than the text, for the length: "FontStationaryDB" has 16 characters, so the
    // handle is 17 bytes, the first of them 16, with no terminator. The caller disposes of the
    // handle; it is null when memory ran out.
    Handle h = NewHandleClear(Size(len + 1));
    if (h) {
        (*h)[0] = char(len);
        std::memcpy(*h + 1, n, len);
    }
    return h;
}

// Asks the engine for an empty database record in `*db`, passing the entry size in word1. The
// caller must give the record back with kDispose.
long allocate(char*** db, uint32_t kind) {
    kind_info k = info_of(kind);
    return call(nuvik_db_op::kAllocate, kind, k.size, db, const_cast<char*>(k.default_name));
}

// Makes the database file in `folder` from the allocated record `db`.
long create_database(uint32_t kind, FSRef* folder, char** db) {
    Handle name = name_handle(kind);
    if (!name) return k_fa_memory;
    // The name takes one of the two pointer words, so folder and record share the other as a pair.
    void* pair[2] = {folder, db};
    const long rc = call(nuvik_db_op::kCreate, kind, 0, pair, name);
    DisposeHandle(name);
    return rc;
}

// The size is checked before the cast, so a null, stale or undersized handle gives null instead of
// a read past the block. The pointer aims into the handle's block and holds only until that is
// resized or disposed of.
stationary_database_rec* rec_of(char** db) {
    if (!db || !IsHandleValid(db) || GetHandleSize(db) < Size(sizeof(stationary_database_rec)))
        return nullptr;
    return reinterpret_cast<stationary_database_rec*>(*db);
}

// Reads a length-prefixed name without trusting its length: in a 128-byte field a length byte of
// 200 is cut to 127, the bytes that follow it. A NUL inside the text ends the name early.
std::string name_text(const unsigned char* p, size_t field = 128) {
    size_t n = p[0] < field - 1 ? p[0] : field - 1;
    std::string s(reinterpret_cast<const char*>(p + 1), n);
    return s.substr(0, s.find('\0'));
}

}  // namespace

// When the folder has no path, that error is returned and `ref` stays as the caller set it.
long getAppPreferencesFolderRef(FSRef* ref) {
    std::string folder;
    if (long rc = getAppPreferencesFolderPath(&folder); rc != 0) return rc;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), ref, nullptr);
}

long getAppPreferencesFolderSpec(FSSpec* spec) {
    std::string folder;
    if (long rc = getAppPreferencesFolderPath(&folder); rc != 0) return rc;
    return fa_spec_from_path(folder.c_str(), spec) ? 0 : long(paramErr);
}

long init_stationary_database(uint32_t kind) {
    // The open and the create carry the maker's preferences folder, but
    // the engine keeps its databases in its own configuration folder and
    // reads neither: a preferences folder that cannot be found or made (no
    // home folder, a file in its place) is no reason to go without the
    // typeface library, so its failure is not this call's. It is still
    // looked up, so that it is made where it can be.
    FSRef folder{};
    (void)getAppPreferencesFolderRef(&folder);
    long rc = call(nuvik_db_op::kOpen, kind, 0, &folder, nullptr);
    // Only a missing file leads on to creation. Success and any other error end here, so a file
    // that fails to open is not replaced by an empty one.
    if (rc != nuvik_db_op::kNoDatabaseFile) return rc;
    char** db = nullptr;
    rc = allocate(&db, kind);
    if (rc != 0) return rc;
    rc = create_database(kind, &folder, db);
    // The allocated record goes back whether or not the file was made.
    const long disposed = call(nuvik_db_op::kDispose, kind, 0, &db, nullptr);
    // The creation error is reported ahead of a disposal error, as it is the one that explains why
    // there is no file.
    if (rc != 0) return rc;
    if (disposed != 0) return disposed;
    return call(nuvik_db_op::kOpen, kind, 0, &folder, nullptr);
}

long close_stationary_database(uint32_t kind) { return call(nuvik_db_op::kClose, kind, 0, nullptr, nullptr); }

// On success the database is left open and the caller owns both the record in `*db` and the duty
// to close. On a failure after the open, the record is disposed of and the database closed here.
// When the open itself fails, there is nothing to undo.
long read_stationary_into_local_handle(char*** db, uint32_t kind) {
    long rc = init_stationary_database(kind);
    if (rc != 0) return rc;
    rc = allocate(db, kind);
    if (rc == 0) {
        Handle name = name_handle(kind);
        rc = name ? call(nuvik_db_op::kRead, kind, 0, name, *db) : long(k_fa_memory);
        if (name) DisposeHandle(name);
        if (rc != 0) dispose_stationary_database(db);
    }
    if (rc != 0) close_stationary_database(kind);
    return rc;
}

// Loads the library when `init_flag` is set, else releases it. `flag_close_db` means two things:
// on loading, close the file once the record is in memory; on releasing, save first and close
// after. A release without it drops unsaved changes and leaves the file state alone.
void init_dispose_stnry_db(bool init_flag, bool flag_close_db, uint32_t kind) {
    char**& global = kind == nuvik_db_op::kPresets ? g_stnry_preset_pref : g_stnry_database_pref;
    if (init_flag) {
        // A second load keeps the record in memory, with any changes not yet saved, rather than
        // reading over it.
        if (global) return;
        if (read_stationary_into_local_handle(&global, kind) == 0 && flag_close_db)
            close_stationary_database(kind);
        return;
    }
    if (!global) return;
    // The save needs the record, so it comes before the disposal. The global is nulled last;
    // otherwise the next load would take the library as already loaded.
    if (flag_close_db) save_stationary_database(kind, global);
    dispose_stationary_database(&global);
    if (flag_close_db) close_stationary_database(kind);
    global = nullptr;
}

long save_stationary_database(uint32_t kind, char** db) {
    return call(nuvik_db_op::kSave, kind, 0, db, nullptr);
}

// For fonts, `position` should be the one isFontExistsInDB gave for the missing name: the search
// relies on name order, and an insert elsewhere would break it.
long add_insert_stationary_rec_into_stationary(uint32_t kind, char** db, void* record, long position) {
    return call(nuvik_db_op::kAdd, kind, position, db, record);
}

long change_stationary_rec(uint32_t kind, char** db, void* record, long position) {
    return call(nuvik_db_op::kChange, kind, position, db, record);
}

long delete_stationary_rec_into_stationary(uint32_t kind, char** db, long position) {
    stationary_database_rec* r = rec_of(db);
    if (!r) return paramErr;
    // Deletion takes its position from the record itself, not from word1 as adding and changing
    // do.
    r->position = position;
    return call(nuvik_db_op::kDelete, kind, 0, db, nullptr);
}

long dispose_stationary_database(char*** db) {
    // A null slot or an empty one counts as done, so clean-up paths may call this without
    // checking.
    if (!db || !*db) return 0;
    return call(nuvik_db_op::kDispose, nuvik_db_op::kFonts, 0, db, nullptr);
}

// Takes the smaller of the stored count and what the block can hold: a count of 5 over room for 3
// records gives 3. Without a usable record the answer is 0, which makes searches and lookups come
// out empty.
long fa_stationary_count(char** db) {
    const stationary_database_rec* r = rec_of(db);
    if (!r || !r->records || r->record_size <= 0) return 0;
    long have = GetHandleSize(r->records) / long(r->record_size);
    return r->count < have ? long(r->count) : have;
}

// The bound from fa_stationary_count keeps the offset inside the block. The result points into the
// records handle, so don't hold it across a call that may resize that handle.
void* fa_stationary_record(char** db, long position) {
    const stationary_database_rec* r = rec_of(db);
    if (!r || position < 0 || position >= fa_stationary_count(db)) return nullptr;
    return *r->records + position * r->record_size;
}

// Binary search by name, ignoring case; the records must be sorted that way. On a miss `position`
// gets the place where the name belongs. With A, C, E stored, D is compared with C at 1, then with
// E at 2, and gets 2, in front of E.
bool isFontExistsInDB(char** db, const unsigned char* name, long* position) {
    long low = 0, high = fa_stationary_count(db) - 1, middle = 0;
    int last = -1;
    // Set before the early return, so a null name or an empty library reports position 0.
    if (position) *position = 0;
    if (!name) return false;
    // The wanted name may use a whole 256-byte string, while stored names are read within their
    // 128-byte field.
    std::string want = name_text(name, 256);
    while (low <= high) {
        middle = low + (high - low) / 2;
        auto* r = static_cast<const stationary_font_rec*>(fa_stationary_record(db, middle));
        last = strcasecmp(want.c_str(), name_text(r->name).c_str());
        if (last == 0) {
            if (position) *position = middle;
            return true;
        }
        if (last > 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // `last` holds the final comparison: a name greater than the last one probed goes after it, a
    // smaller one takes its place.
    if (position && fa_stationary_count(db) > 0) *position = last > 0 ? middle + 1 : middle;
    return false;
}

void GetFontStationaryRecord(const Document_fontlist* font, stationary_font_rec* record) {
    // Callers may pass an uninitialised record, so fields not set below go to the database as
    // zero.
    std::memset(record, 0, sizeof *record);
    // With both flags clear the language is worked out from the font number, through its encoding;
    // font number 8 is given encoding 33 directly. Otherwise the entry's own language is taken.
    if (font->use_language == 0 && font->yet_tob_desided_flag == 0) {
        long encoding = font->font_number == 8 ? 33 : FontIDToEncoding(font->font_number);
        record->language = GetLanguageCodeFromEncoding(encoding);
    } else {
        record->language = font->language;
    }
    record->font_number = font->font_number;
    std::memcpy(record->name, font->font_name, sizeof record->name);
    std::memcpy(record->sub_name, font->sub_name, sizeof record->sub_name);
    // A length of at most 126 plus the length byte leaves the last of the 128 bytes for a NUL.
    record->name[127] = record->sub_name[127] = 0;
    if (record->name[0] > 126) record->name[0] = 126;
    if (record->sub_name[0] > 126) record->sub_name[0] = 126;
}

void fa_get_tfl_font_record(unsigned char* name, unsigned char* sub_name, int32_t font_index,
                            uint32_t* lan_type, uint8_t* found) {
    // Cleared before the checks, so a bad index or an unloaded library reads as not found; the
    // name buffers are then left untouched.
    if (found) *found = 0;
    auto* r =
        static_cast<const stationary_font_rec*>(fa_stationary_record(g_stnry_database_pref, font_index));
    if (!r || !name || !sub_name) return;
    // Worked on as a copy, so that the byte swap and the shortened lengths do not reach the
    // library in memory.
    stationary_font_rec copy = *r;
    reverse_endian_stationary_font_rec(&copy);
    long encoding = GetEndodingFromLanguageCode(copy.language);
    copy.name[0] = copy.name[0] > 126 ? 126 : copy.name[0];
    copy.sub_name[0] = copy.sub_name[0] > 126 ? 126 : copy.sub_name[0];
    // Length byte plus text only: "Foo" copies 4 bytes, and the rest of the caller's buffer keeps
    // its old contents until the conversion below.
    std::memcpy(name, copy.name, size_t(copy.name[0]) + 1);
    std::memcpy(sub_name, copy.sub_name, size_t(copy.sub_name[0]) + 1);
    convert_font_name_in_unicode(name, encoding, true);
    convert_font_name_in_unicode(sub_name, encoding, true);
    if (lan_type) *lan_type = copy.language;
    if (found) *found = 1;
}

void fa_set_tfl_font_record(int32_t tfl_font_index, int32_t sub_font_index) {
    auto* r = static_cast<stationary_font_rec*>(fa_stationary_record(g_stnry_database_pref, tfl_font_index));
    if (!r) return;
    int32_t language;
    // Stored languages are single-bit codes, the font lists use small numbers in another order: 8
    // becomes 3, but 4 becomes 5. Codes 1 and 64 share list 1. A code without a list leaves the
    // record as it is.
    switch (r->language) {
        case 1:
        case 64:
            language = 1;
            break;
        case 2:
            language = 2;
            break;
        case 8:
            language = 3;
            break;
        case 32:
            language = 4;
            break;
        case 4:
            language = 5;
            break;
        case 16:
            language = 6;
            break;
        case 128:
            language = 8;
            break;
        default:
            return;
    }
    fa_system_font** list = fa_font_list_for_language(language, false);
    if (sub_font_index < 0 || sub_font_index >= fa_font_list_count(list)) return;
    // Changes the record in memory only; the file follows at the next save.
    std::memcpy(r->sub_name, (*list)[sub_font_index].name, sizeof r->sub_name);
}

// Writes the caller's record over the stored database. The close runs even after a failed open,
// and its own result is not reported.
long ModifyTypeFaceDatabase(char** db, uint32_t kind) {
    if (!db) return paramErr;
    long rc = init_stationary_database(kind);
    if (rc == 0) rc = save_stationary_database(kind, db);
    close_stationary_database(kind);
    return rc;
}

// Adds the document's unsupported fonts that the library lacks, then saves once. It uses the
// loaded library, or reads one for this call and releases it. Each font goes in at the place the
// search gave, so order is kept and a second "Foo" in the same document is already found.
long UpdateTypeFaceDatabase(char** doc_info, uint32_t, uint32_t) {
    if (!doc_info || !IsHandleValid(doc_info)) return paramErr;
    const auto* info = reinterpret_cast<const equirey_info*>(*doc_info);
    Handle list = static_cast<Handle>(info->font_list);
    if (!list) return 0;
    char** db = g_stnry_database_pref;
    bool own = false;
    if (!db) {
        if (long rc = read_stationary_into_local_handle(&db, nuvik_db_op::kFonts); rc != 0) return rc;
        own = true;
    }
    long rc = 0, changed = 0;
    long n = GetHandleSize(list) / long(sizeof(Document_fontlist));
    for (long i = 0; i < n && rc == 0; ++i) {
        const auto& f = reinterpret_cast<const Document_fontlist*>(*list)[i];
        long pos = 0;
        if (!f.unsupported || isFontExistsInDB(db, f.font_name, &pos)) continue;
        stationary_font_rec r;
        GetFontStationaryRecord(&f, &r);
        rc = add_insert_stationary_rec_into_stationary(nuvik_db_op::kFonts, db, &r, pos);
        ++changed;
    }
    // A failed insert skips the save, so the file keeps its former contents, though a library that
    // was already loaded may hold the fonts added before the failure.
    if (rc == 0 && changed) rc = save_stationary_database(nuvik_db_op::kFonts, db);
    if (own) {
        dispose_stationary_database(&db);
        close_stationary_database(nuvik_db_op::kFonts);
    }
    return rc;
}

// Swaps the two 32-bit fields on big-endian machines only, where 1 turns into 0x01000000;
// elsewhere it does nothing. The names are bytes and need no swap. A second call undoes the first.
void reverse_endian_stationary_font_rec(stationary_font_rec* record) {
    if constexpr (std::endian::native == std::endian::big) {
        record->language = __builtin_bswap32(record->language);
        record->font_number = __builtin_bswap32(record->font_number);
    } else {
        (void)record;
    }
}
