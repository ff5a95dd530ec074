// The reading engine beside the application and the core record's filter
// lists.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>

#include "afs/afs.h"
#include "plugin/core.h"

// Loads the reading engine on demand and asks it which filters it offers, keeping one list for
// each of the four types in the core record. Calls to the engine go through g_nuvik_entry, which
// is set by load_nuvik_bundle or in advance by fa_bind_engine_entry. fa_call_read_plugins fills a
// list, and the counting and naming routines then read it through fa_filter_list. Until a list has
// been filled, there is nothing for them to find.
nuvik_entry_fn g_nuvik_entry = nullptr;

namespace {

std::mutex g_load_mu;

// The values of the loaded VInf record come first, and the built-in constants stand in when
// fa_init_app has not supplied one. Any type not named here is treated as document writers.
uint32_t query_kind(short type) {
    const fa_vinf_record* v = gfa_vinc_info ? *gfa_vinc_info : nullptr;
    switch (type) {
        case k_filters_graphics_readers:
            return v ? v->kind_image_readers : nuvik_kind::kImageReaders;
        case k_filters_image_writers:
            return v ? v->kind_image_writers : nuvik_kind::kImageWriters;
        case k_filters_document_readers:
            return v ? v->kind_readers : nuvik_kind::kDocReaders;
        default:
            return v ? v->kind_writers : nuvik_kind::kDocWriters;
    }
}

// Counts the document writers whose name begins with one of the prefixes. With matches at
// positions 3 and 5 the result is 2 and index is 3. Without a match index is 0, which is also a
// valid position, so callers must test the count first.
long count_prefix(fa_core_handle data, const char* const* prefixes, int32_t* index) {
    fa_filters_record** list = fa_filter_list(data, k_filters_document_writers);
    long n = fa_filter_count(list), count = 0;
    if (index) *index = 0;
    for (long i = 0; i < n; ++i) {
        for (const char* const* p = prefixes; *p; ++p)
            if (fa_name_has_prefix((*list)[i].name, *p)) {
                if (count == 0 && index) *index = int32_t(i);
                ++count;
                // Leaving at the first hit keeps a filter that matches two prefixes from being
                // counted twice.
                break;
            }
    }
    return count;
}

}  // namespace

// An entry bound here makes load_nuvik_bundle return 0 without looking for the bundle; binding
// null makes the next load search for it again.
void fa_bind_engine_entry(nuvik_entry_fn entry) {
    std::lock_guard<std::mutex> lock(g_load_mu);
    g_nuvik_entry = entry;
}

long load_nuvik_bundle() {
    std::lock_guard<std::mutex> lock(g_load_mu);
    if (g_nuvik_entry) return 0;
    std::string folder = fa_app_folder();
    if (folder.empty()) return fnfErr;
    std::string bundle = folder + "/Nuvik.bundle";
    struct stat st;
    if (stat(bundle.c_str(), &st) != 0) return fnfErr;
    // RTLD_NOW resolves the library's symbols at once, so a missing dependency shows up here as an
    // error and not later in the middle of a call.
    void* lib = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return k_fa_engine_not_loadable;
    auto entry = reinterpret_cast<nuvik_entry_fn>(dlsym(lib, "nuvik_library_interface"));
    if (!entry) {
        dlclose(lib);
        return k_fa_engine_not_loadable;
    }
    g_nuvik_entry = entry;  // kept for the life of the process
    return 0;
}

// Gives nullptr for a missing core record or a type outside 0 to 3, and also for a list that has
// not been read yet.
fa_filters_record** fa_filter_list(fa_core_handle data, short type) {
    if (!data || type < 0 || type > 3) return nullptr;
    return reinterpret_cast<fa_filters_record**>((*data)->filters[type]);
}

long fa_call_read_plugins(fa_core_handle data, const unsigned char* foldername, short type) {
    if (long rc = load_nuvik_bundle(); rc != 0) return rc;
    if (!data || type < 0 || type > 3 || !foldername) return paramErr;
    Handle core = reinterpret_cast<Handle>(data);
    // c below refers into the relocatable core block, so the block stays locked across the engine
    // calls and allocations.
    HLock(core);
    fa_core_record& c = **data;

    nuvik_filter_class query{};
    query.size16 = 16;
    query.version = 0x01050600;
    query.creator = gfa_vinc_info ? (*gfa_vinc_info)->creator : nuvik_kind::kCreator;
    query.kind = query_kind(type);

    // The translators folder beside the application.
    FSSpec folder{};
    long rc = 0;
    if (fa_get_default_app_fsspec(&folder)) {
        // Replacing the executable's name in its own spec turns it into a sibling folder. The name
        // is cut to 63 bytes, and a copy of the spec is kept in the core record.
        size_t n = foldername[0] > 63 ? 63 : foldername[0];
        folder.name[0] = uint8_t(n);
        std::memcpy(folder.name + 1, foldername + 1, n);
        if (c.translators_spec) DisposeHandle(c.translators_spec);
        c.translators_spec = afs_api_NewHandleClear(sizeof(FSSpec));
        if (c.translators_spec) std::memcpy(*c.translators_spec, &folder, sizeof folder);
    }
    FSRef ref{};
    FSpMakeFSRef(&folder, &ref);
    nuvik_query_rec q{};
    q.folder_ref = &ref;
    q.one = 1;
    q.class_rec = &query;
    rc = g_nuvik_entry(nuvik_sel::kQuery, &q, nullptr);
    if (rc == 0) {
        // The engine may answer without a folder reference; the old list and its reference then
        // stay in place, as they do when the query fails.
        if (q.folder_ref) {
            auto* list = reinterpret_cast<fa_filters_record**>(c.filters[type]);
            if (list) DisposeHandle(reinterpret_cast<Handle>(list));
            list = nullptr;
            fa_build_filter_list(&list, &q, type);
            fa_sort_filter_lists(&list, type);
            c.filters[type] = reinterpret_cast<char**>(list);
            // The old reference is released only when the engine returned a different one, since
            // otherwise the reference stored next would already be gone.
            if (c.list_references[type] && c.list_references[type] != q.class_rec)
                g_nuvik_entry(nuvik_sel::kReleaseList, nullptr, c.list_references[type]);
            c.list_references[type] = q.class_rec;
        }
        if (q.class_rec) {
            // The descriptions were copied; the engine may free them.
            nuvik_iorec_block rel{};
            rel.file_ref = reinterpret_cast<void*>(q.one);
            g_nuvik_entry(nuvik_sel::kDispose, &rel, q.class_rec);
        }
    }
    HUnlock(core);
    return rc;
}

long fa_count_the_number_of_filter_supported(fa_core_handle data, short type) {
    return fa_filter_count(fa_filter_list(data, type));
}

long fa_count_the_number_of_PPT_filter_supported(fa_core_handle data, int32_t* index) {
    // The prefix lists end in nullptr, which is what stops the inner loop of count_prefix.
    static const char* const p[] = {"Microsoft PPT", "OmniGraffle", nullptr};
    return count_prefix(data, p, index);
}

long fa_count_of_web_page_type_supported(fa_core_handle data, int32_t* index) {
    static const char* const p[] = {"HTML", nullptr};
    return count_prefix(data, p, index);
}

long fa_count_of_spread_sheet_type_supported(fa_core_handle data, int32_t* index) {
    static const char* const p[] = {"Microsoft Excel", nullptr};
    return count_prefix(data, p, index);
}

void fa_retrieve_application_name(fa_core_handle data, short type, long index, unsigned char* name) {
    const fa_filters_record* r = fa_filter_at(fa_filter_list(data, type), index);
    // Copies the length byte and the characters, so name must hold the whole Pascal string. It is
    // left unchanged when the index finds no filter.
    if (r && name) std::memcpy(name, r->name, size_t(r->name[0]) + 1);
}
