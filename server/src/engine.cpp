/*
 * Connects the server to the conversion engine, a library reached through a single entry function,
 * and collects the filters it offers. Binding stores that entry in the shared engine_state;
 * building the lists then queries it for readers, document writers and image writers in turn, so a
 * bind has to come first. Each answer ends up in its own filter_set. Unbinding releases the sets
 * and the library and leaves the state empty.
 */
#include "server/engine.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "mac/files.h"
#include "mac/memory.h"
#include "server/protocol.h"

namespace tvserver {

long bind_engine_bundle(engine_state& engine, const std::string& folder) {
    struct stat st;
    std::string filters = folder + "/" + k_filters_name;
    // The folder, the library and its symbol are all checked before engine is written, so a failed
    // bind leaves the state as it was.
    if (stat(filters.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return tvproto::k_err_engine_unbound;
    std::string bundle = folder + "/" + k_bundle_name;
    void* lib = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return tvproto::k_err_engine_unbound;
    auto entry = reinterpret_cast<nuvik_entry_fn>(dlsym(lib, "nuvik_library_interface"));
    if (!entry) {
        dlclose(lib);
        return tvproto::k_err_engine_unbound;
    }
    // The library handle is kept beside the entry because the function pointer is valid only while
    // the library stays loaded.
    engine.entry = entry;
    engine.library = lib;
    return 0;
}

// Leaves engine.library alone, so with a fresh state unbind_engine has nothing to dlclose.
long bind_engine_entry(engine_state& engine, nuvik_entry_fn entry) {
    engine.entry = entry;
    return 0;
}

namespace {

filter_set* set_for_kind(engine_state& engine, short kind) {
    switch (kind) {
        case k_filters_image_writers:
            return &engine.image_writers;
        case k_filters_document_readers:
            return &engine.readers;
        case k_filters_document_writers:
            return &engine.writers;
        default:
            return nullptr;
    }
}

uint32_t kind_code(short kind) {
    switch (kind) {
        case k_filters_image_writers:
            return nuvik_kind::kImageWriters;
        case k_filters_document_readers:
            return nuvik_kind::kDocReadersAlt;
        case k_filters_document_writers:
            return nuvik_kind::kDocWritersAlt;
        default:
            // Not reached from fa_call_read_plugins, where set_for_kind has already refused such a
            // kind.
            return nuvik_kind::kImageReaders;
    }
}

}  // namespace

long fa_call_read_plugins(engine_state& engine, const std::string& filters_folder, short kind) {
    if (!engine.entry) return tvproto::k_err_engine_unbound;
    filter_set* set = set_for_kind(engine, kind);
    if (!set) return tvproto::k_err_param;

    FSRef folder;
    std::string path = filters_folder + "/" + k_filters_name;
    OSStatus err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &folder, nullptr);
    if (err != noErr) return err;

    nuvik_filter_class cls{};
    cls.size16 = 16;
    cls.version = 0x01050600;
    cls.creator = nuvik_kind::kCreator;
    cls.kind = kind_code(kind);
    nuvik_query_rec q{};
    q.folder_ref = &folder;
    q.one = 1;
    q.class_rec = &cls;
    long rc = engine.entry(nuvik_sel::kQuery, &q, nullptr);
    if (rc != 0) return rc;

    if (q.folder_ref) {
        fa_build_filter_list(&set->list, &q, kind);
        fa_sort_filter_lists(&set->list, kind);
    }
    set->reference = q.class_rec;
    if (kind == k_filters_document_writers) {
        // Searched after the sort, since both results are positions in the list and a later
        // reordering would make them name other filters.
        engine.rtf_index = fa_last_filter_with_prefix(set->list, "Rich");
        engine.utf16_index = fa_last_filter_with_prefix(set->list, "Unicode UTF-16 Win");
    }
    if (set->reference) {
        // The descriptions are copied into the list; the engine may free them.
        nuvik_iorec_block rel{};
        rel.file_ref = reinterpret_cast<void*>(q.one);
        engine.entry(nuvik_sel::kDispose, &rel, set->reference);
    }
    return 0;
}

long build_filter_lists(engine_state& engine, const std::string& filters_folder) {
    for (short kind : {k_filters_document_readers, k_filters_document_writers, k_filters_image_writers}) {
        // Stops at the first failure; sets filled by then stay in engine until unbind_engine.
        long rc = fa_call_read_plugins(engine, filters_folder, kind);
        if (rc != 0) return rc;
    }
    return 0;
}

void unbind_engine(engine_state& engine) {
    for (filter_set* s : {&engine.readers, &engine.writers, &engine.image_writers}) {
        if (s->list) DisposeHandle(reinterpret_cast<Handle>(s->list));
        // Has to run before dlclose below, because the entry's code goes away with the library.
        if (s->reference && engine.entry) engine.entry(nuvik_sel::kReleaseList, nullptr, s->reference);
        *s = filter_set{};
    }
    if (engine.library) dlclose(engine.library);
    engine = engine_state{};
}

}  // namespace tvserver
