// File recognition: which reader of a filter list takes a file, from the
// cheap tests (type, extension) to the engine's enquiry.
#include <sys/stat.h>

#include <cstring>

#include "afs/afs.h"
#include "mac/utf8.h"
#include "plugin/docinfo.h"
#include "plugin/entries.h"

namespace {

constexpr uint32_t k_text = 0x54455854;  // 'TEXT'
constexpr uint32_t k_ttro = 0x7474726F;  // 'ttro'
constexpr uint32_t k_egw4 = 0x45475734;  // 'EGW4'
constexpr uint32_t k_moss = 0x4D4F5353;  // 'MOSS'
constexpr uint32_t k_msie = 0x4D534945;  // 'MSIE'
// The only kind for which fa_check_with_each_filter asks the engine; for other kinds the cheap
// tests have the last word.
constexpr uint32_t k_kind_wp = 22352;

// The length byte is copied with the characters, and a null name means the caller wants only the
// index.
void copy_name(const fa_filters_record& r, unsigned char* name) {
    if (name) std::memcpy(name, r.name, size_t(r.name[0]) + 1);
}

// The record's extension: the characters before the first '0' padding.
size_t extension_length(const fa_filters_record& r) {
    // The field has 4 characters, so 'doc0' has length 3 and one without padding has length 4.
    size_t n = 0;
    while (n < 4 && r.extension[n] != '0') ++n;
    return n;
}

}  // namespace

// A path that cannot be built or examined gives fnfErr; anything other than a regular file, such
// as a directory, gives paramErr. In both cases type and creator are left unset.
long fa_get_finder_info(const FSSpec* spec, uint32_t* type, uint32_t* creator) {
    char path[4096];
    struct stat st;
    if (!fa_spec_path(spec, path, sizeof path) || stat(path, &st) != 0) return fnfErr;
    if (!S_ISREG(st.st_mode)) return paramErr;
    // On success both codes are reported as 0.
    if (type) *type = 0;
    if (creator) *creator = 0;
    return 0;
}

// Looks for the two endings anywhere after the first character, not just at the end, and only in
// lower case. That way "a.html" matches through ".htm", while a name that begins with ".htm" does
// not.
bool fa_check_if_not_text(const FSSpec* spec) {
    if (!spec) return false;
    const char* n = reinterpret_cast<const char*>(spec->name + 1);
    size_t len = spec->name[0];
    for (size_t i = 1; i + 4 <= len; ++i)
        if (std::memcmp(n + i, ".htm", 4) == 0 || std::memcmp(n + i, ".pdf", 4) == 0) return true;
    return false;
}

// Returns the index of the first record with the file's extension and fills name from it. On -1,
// name is untouched.
long fa_check_if_ext_exists(fa_filters_record** list, const FSSpec* spec, unsigned char* name) {
    if (!spec) return -1;
    const unsigned char* n = spec->name + 1;
    long len = spec->name[0];
    long dot = -1;
    // The search runs back from the end, so "a.tar.gz" gives "gz". It stops before the first
    // character, so ".profile" has no extension.
    for (long i = len - 1; i >= 1; --i)
        if (n[i] == '.') {
            dot = i;
            break;
        }
    if (dot < 0) return -1;
    long ext_len = len - dot - 1;
    if (ext_len < 1 || ext_len > 4) return -1;
    char ext[4];
    for (long i = 0; i < ext_len; ++i) {
        char c = char(n[dot + 1 + i]);
        // Only the file's side is lowered, so the extensions in the list must be in lower case to
        // match.
        ext[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    // A text extension names no reader here. The comparison covers only ext_len characters, so "t"
    // and "tx" are refused too.
    if (std::memcmp(ext, "txt", size_t(ext_len < 3 ? ext_len : 3)) == 0 && ext_len <= 3) return -1;
    long count = fa_filter_count(list);
    for (long i = 0; i < count; ++i) {
        const fa_filters_record& r = (*list)[i];
        // Comparing the lengths first keeps "doc" from matching a record for "docx".
        if (extension_length(r) == size_t(ext_len) && std::memcmp(r.extension, ext, size_t(ext_len)) == 0) {
            copy_name(r, name);
            return i;
        }
    }
    return -1;
}

// A type other than TEXT or ttro needs a record with the same type, and ttro goes by extension.
// TEXT from EGW4 needs an EGW4 reader; other TEXT prefers an extension match and falls back on a
// general text reader.
long fa_check_if_type_is_same(fa_filters_record** list, const FSSpec* spec, unsigned char* name) {
    uint32_t type = 0, creator = 0;
    long count = fa_filter_count(list);
    if (count == 0 || fa_get_finder_info(spec, &type, &creator) != 0) return -1;
    long candidate = -1;
    for (long i = 0; i < count; ++i) {
        const fa_filters_record& r = (*list)[i];
        if (type != k_text) {
            if (type == k_ttro) {
                long found = fa_check_if_ext_exists(list, spec, name);
                if (found != -1) return found;
            } else if (r.file_type == type) {
                copy_name(r, name);
                return i;
            }
        } else if (creator == k_egw4) {
            if (r.creator == k_egw4) {
                copy_name(r, name);
                return i;
            }
        } else if (r.file_type == k_text && r.creator != k_egw4) {
            // A file typed as text that is really a web page or PDF by name, or has one of these
            // creators, is given up here so that later tests decide.
            if (fa_check_if_not_text(spec) || creator == k_moss || creator == k_msie) return -1;
            long found = fa_check_if_ext_exists(list, spec, name);
            if (found != -1) return found;
            // The loop continues, so the last fitting text reader wins. Its name is copied only
            // after the loop.
            candidate = i;
        }
    }
    if (candidate != -1) copy_name((*list)[candidate], name);
    return candidate;
}

// Returns the engine's outcome, or an error if the enquiry could not start. *info must already
// hold an equirey_info block, which takes the request and carries the answer back.
long fa_ask_engine(const fa_filters_record* r, const FSSpec* spec, void* reference, char** info,
                   const unsigned char* password) {
    if (!g_nuvik_entry || !r || !info) return paramErr;
    FSRef ref;
    if (OSErr err = FSpMakeFSRef(spec, &ref); err != noErr) return err;
    auto* e = reinterpret_cast<equirey_info*>(*info);
    e->request = 1;
    // The block is reused from one reader to the next, so the field is cleared before a new
    // password goes in.
    fa_wipe_utf16_password(reinterpret_cast<char*>(e) + offsetof(equirey_info, password));
    uint16_t* utf16 = fa_new_utf16_password(password);
    std::memcpy(reinterpret_cast<char*>(e) + offsetof(equirey_info, password), &utf16, sizeof utf16);
    nuvik_iorec_block rec{};
    // ref is a local, so the record is valid only during this call to the engine.
    rec.file_ref = &ref;
    std::memcpy(&rec.reader_piece0, r->piece, 4);
    std::memcpy(&rec.reader_piece1, r->piece + 4, 4);
    // For this request the options field carries the enquiry handle, not conversion options.
    rec.options = reinterpret_cast<conversion_options*>(info);
    rec.reader_creator = r->creator;
    rec.reader_type = r->file_type;
    std::memcpy(rec.reader_further, r->further, sizeof rec.reader_further);
    rec.reader_id = r->translator;
    // After the call the block is reached through *info again rather than e, since the block
    // behind a handle can move.
    long outcome = g_nuvik_entry(nuvik_sel::kDocumentInfo, &rec, reference);
    // The password lives only for the enquiry.
    fa_wipe_utf16_password(*info + offsetof(equirey_info, password));
    return outcome;
}

void fa_check_with_each_filter(fa_filters_record** list, const FSSpec* spec, unsigned char* name,
                               void* reference, long* index, uint32_t kind, fa_enquiry_data* enquiry,
                               const unsigned char* password) {
    if (!index || !enquiry) return;
    // The block is allocated before the early return, so the caller can find one in enquiry->info
    // even when no reader is asked. It is not released here, so that falls to the caller.
    enquiry->info = afs_api_NewHandleClear(sizeof(equirey_info));
    long count = fa_filter_count(list);
    if (kind != k_kind_wp || !enquiry->info || count == 0) return;
    // A password that did not open the document leaves the outcome as it
    // was; the lock type is what the engine found in every case.
    auto record = [&](long outcome) {
        if (outcome != nuvik_enquiry::kReadFailedPartly) enquiry->outcome = int32_t(outcome);
        enquiry->lock_type = reinterpret_cast<equirey_info*>(*enquiry->info)->lock_type;
    };
    long outcome = nuvik_enquiry::kNotThisReader;
    // The reader found by the cheap tests is asked first, which usually spares asking the whole
    // list. A negative outcome other than kNotThisReader drops it and also skips the search.
    if (*index != -1) {
        outcome = fa_ask_engine(&(*list)[*index], spec, reference, enquiry->info, password);
        record(outcome);
        if (outcome < 0 && outcome != nuvik_enquiry::kNotThisReader) *index = -1;
    }
    // outcome starts as kNotThisReader, so without a candidate the search runs at once. The first
    // reader to answer anything else ends it.
    if (outcome == nuvik_enquiry::kNotThisReader) {
        *index = -1;
        for (long i = 0; i < count; ++i) {
            outcome = fa_ask_engine(&(*list)[i], spec, reference, enquiry->info, password);
            record(outcome);
            if (outcome != nuvik_enquiry::kNotThisReader) {
                *index = i;
                break;
            }
        }
    }
    if (*index != -1) copy_name((*list)[*index], name);
}

// The tests run from cheap to costly, and the extension is tried only when the type found nothing.
// The engine may then confirm, replace or drop that index; -1 means no reader.
long fa_check_if_type_exists(fa_filters_record** list, const FSSpec* spec, unsigned char* name,
                             void* reference, uint32_t kind, fa_enquiry_data* enquiry,
                             const unsigned char* password) {
    long index = fa_check_if_type_is_same(list, spec, name);
    if (index == -1) index = fa_check_if_ext_exists(list, spec, name);
    fa_check_with_each_filter(list, spec, name, reference, &index, kind, enquiry, password);
    return index;
}
