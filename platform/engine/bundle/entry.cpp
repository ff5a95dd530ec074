// nuvik_library_interface: the engine's only entry. Translator lists
// (selector 0) are kept as sets named by a reference value that every later
// call presents and that is checked on use.
#include <map>

#include "bundle.h"

namespace bundle {
namespace {

enum class list_kind { image_readers, image_writers, doc_readers, doc_writers };

// Owns everything an answer block points to. The block holds raw pointers into these vectors, so
// they must not grow or be reassigned once fill_answer has run.
struct answer_storage {
    nuvik_answer_block block{};
    std::vector<nuvik_translator_info> translators;
    std::vector<std::vector<unsigned char*>> names;
    std::vector<std::vector<nuvik_file_type>> types;
    std::vector<std::vector<unsigned char>> strings;
};

struct translator {
    plugin* writer = nullptr;  // null: the built-in reader
    std::vector<type_entry> types;
};

// One set per query. Translators are kept apart from the answers, so a caller may dispose of the
// answer block and still write with the reference.
struct translator_set {
    list_kind kind;
    uint32_t kind_code;
    std::vector<translator> translators;
    std::vector<std::unique_ptr<answer_storage>> answers;
};

// Guards g_sets and g_next_ref, and the sets themselves once they are in the map.
std::mutex g_sets_mu;
std::map<uintptr_t, std::unique_ptr<translator_set>> g_sets;
// References are counted up, not made from addresses, so a released one isn't handed out again and
// a late call with it finds no set.
uintptr_t g_next_ref = 0x5E7001;

// The alternative document codes lead to the same lists as the main ones. The caller's own code is
// kept separately in kind_code for the answer.
bool kind_from_code(uint32_t code, list_kind* out) {
    using namespace nuvik_kind;
    if (code == kImageReaders)
        *out = list_kind::image_readers;
    else if (code == kImageWriters)
        *out = list_kind::image_writers;
    else if (code == kDocReaders || code == kDocReadersAlt)
        *out = list_kind::doc_readers;
    else if (code == kDocWriters || code == kDocWritersAlt)
        *out = list_kind::doc_writers;
    else
        return false;
    return true;
}

// Document readers are one built-in translator with two types and no plug-in. Image readers give
// an empty list, which query still reports as success with a count of 0.
std::vector<translator> build_translators(list_kind kind) {
    std::vector<translator> out;
    if (kind == list_kind::doc_readers) {
        translator t;
        t.types.push_back({"PDF Document", tvmac_fcc("PDF "), nuvik_kind::kCreator, "pdf"});
        t.types.push_back({"XPS Document", tvmac_fcc("XPS "), nuvik_kind::kCreator, "xps"});
        out.push_back(t);
        return out;
    }
    if (kind == list_kind::image_readers) return out;
    const char* wanted = kind == list_kind::image_writers ? "image" : "document";
    for (plugin* p : plugins()) {
        // Order matters: a translator's place in this list becomes the number a caller later
        // passes as writer_id.
        if (p->kind != wanted) continue;
        translator t;
        t.writer = p;
        t.types = file_types_of(p);
        out.push_back(t);
    }
    return out;
}

void fill_answer(translator_set* set, answer_storage* a) {
    size_t n = set->translators.size();
    a->translators.resize(n);
    a->names.resize(n);
    a->types.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const translator& t = set->translators[i];
        for (const type_entry& ft : t.types) {
            // One length byte, up to 63 characters and at least one zero, so the text reads both
            // as a Pascal string and, from the second byte, as a C string. "PDF Document" gets
            // length byte 12.
            std::vector<unsigned char> s(65, 0);
            size_t len = std::min<size_t>(ft.name.size(), 63);
            s[0] = static_cast<unsigned char>(len);
            std::memcpy(s.data() + 1, ft.name.data(), len);
            a->strings.push_back(std::move(s));
            nuvik_file_type f{};
            f.creator = ft.creator;
            f.file_type = ft.file_type;
            // Short extensions are padded with the character '0', not with zero bytes: "pdf"
            // becomes "pdf0". The further field takes up to 8 characters and keeps the zeros from
            // the initialisation after them.
            std::memset(f.extension, '0', 4);
            std::memcpy(f.extension, ft.extension.data(), std::min<size_t>(ft.extension.size(), 4));
            std::memcpy(f.further, ft.extension.data(), std::min<size_t>(ft.extension.size(), 8));
            a->types[i].push_back(f);
        }
    }
    // The name pointers are taken once every string is in place.
    size_t k = 0;
    // k runs through the flat string list in the order the first pass filled it, so both passes
    // must visit translators and types alike. With 2 types and then 1, strings 0 and 1 go to the
    // first translator and 2 to the second.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < set->translators[i].types.size(); ++j)
            a->names[i].push_back(a->strings[k++].data());
        nuvik_translator_info& ti = a->translators[i];
        ti = nuvik_translator_info{};
        // Numbers start at 1; write subtracts 1 to index the list.
        ti.number = static_cast<uint32_t>(i + 1);
        ti.type_count = static_cast<uint32_t>(set->translators[i].types.size());
        ti.names = a->names[i].data();
        ti.types = a->types[i].data();
        ti.build_date = 20261214;
        ti.build_version = 0x0600;
    }
    a->block.translator_count = static_cast<uint32_t>(n);
    a->block.translators = a->translators.data();
    uint32_t piece[5] = {set->kind_code, tvmac_fcc("NVK1"), 0, 0, 0};
    std::memcpy(a->block.piece, piece, sizeof piece);
}

// Builds the set and its answer without the lock, since no other thread can see them yet, and
// locks only to register them.
long query(nuvik_query_rec* rec) {
    if (!rec || !rec->class_rec) return engine_err::kParam;
    nuvik_filter_class cls;
    std::memcpy(&cls, rec->class_rec, sizeof cls);
    list_kind kind;
    if (!kind_from_code(cls.kind, &kind)) return engine_err::kParam;
    auto set = std::make_unique<translator_set>();
    set->kind = kind;
    set->kind_code = cls.kind;
    set->translators = build_translators(kind);
    auto answer = std::make_unique<answer_storage>();
    fill_answer(set.get(), answer.get());
    // Taken before the move; moving the unique_ptr doesn't move the block, so the address stays
    // good.
    nuvik_answer_block* block = &answer->block;
    set->answers.push_back(std::move(answer));
    std::lock_guard<std::mutex> lock(g_sets_mu);
    uintptr_t ref = g_next_ref++;
    g_sets[ref] = std::move(set);
    // One answer block; its own count says how many translators it holds
    // (a count above 1 here would make callers read the block again).
    rec->folder_ref = reinterpret_cast<void*>(uintptr_t(block->translator_count ? 1 : 0));
    rec->one = static_cast<int64_t>(reinterpret_cast<uintptr_t>(block));
    // The field that brought in the filter class now carries the reference. A caller repeating the
    // query with this record must set the class pointer again.
    rec->class_rec = reinterpret_cast<void*>(ref);
    return 0;
}

// The set named by `ref`; the caller holds g_sets_mu.
translator_set* find_set(void* ref) {
    auto it = g_sets.find(reinterpret_cast<uintptr_t>(ref));
    return it == g_sets.end() ? nullptr : it->second.get();
}

long write(nuvik_iorec_block* rec, void* ref) {
    if (!rec) return engine_err::kParam;
    plugin* p = nullptr;
    type_entry chosen;
    {
        // The lock covers only the lookup. The type is copied and the plug-in outlives its set, so
        // the list can be released while the document is being written.
        std::lock_guard<std::mutex> lock(g_sets_mu);
        translator_set* set = find_set(ref);
        if (!set) return engine_err::kBadReference;
        if (set->kind != list_kind::doc_writers && set->kind != list_kind::image_writers)
            return engine_err::kBadReference;
        int64_t id = rec->writer_id;
        if (id < 1 || id > int64_t(set->translators.size())) return engine_err::kNoSuchWriter;
        const translator& t = set->translators[size_t(id - 1)];
        p = t.writer;
        if (!p || t.types.empty()) return engine_err::kNoSuchWriter;
        // The first type is the fallback when writer_type matches none, so an unknown type is not
        // an error. The loop doesn't stop at a match, so among equal file types the last one wins.
        chosen = t.types.front();
        for (const type_entry& ft : t.types)
            if (ft.file_type == rec->writer_type) chosen = ft;
    }
    return write_document(rec, p, chosen);
}

// The record is read as two pointers, the second at byte 8. A document in the second place is
// handled first, and then neither the answer pointer nor the reference is looked at. Two nulls
// succeed with nothing to do.
long dispose(void* record, void* ref) {
    if (!record) return engine_err::kParam;
    void* first = nullptr;
    void* second = nullptr;
    std::memcpy(&first, record, sizeof first);
    std::memcpy(&second, static_cast<char*>(record) + 8, sizeof second);
    if (second) return route_dispose_document(second);
    if (!first) return 0;
    std::lock_guard<std::mutex> lock(g_sets_mu);
    translator_set* set = find_set(ref);
    if (!set) return engine_err::kBadReference;
    for (auto it = set->answers.begin(); it != set->answers.end(); ++it) {
        // The caller's pointer is only compared, not followed, so an address that isn't one of
        // this set's answers gives kParam.
        if (&(*it)->block == first) {
            // Frees the block with its names and types. The iterator is invalid afterwards, hence
            // the immediate return.
            set->answers.erase(it);
            return 0;
        }
    }
    return engine_err::kParam;
}

// Destroys the set and any answers not yet disposed of, so pointers taken from its answer block
// end here too. A second release gives kBadReference.
long release_list(void* ref) {
    std::lock_guard<std::mutex> lock(g_sets_mu);
    auto it = g_sets.find(reinterpret_cast<uintptr_t>(ref));
    if (it == g_sets.end()) return engine_err::kBadReference;
    g_sets.erase(it);
    return 0;
}

}  // namespace
}  // namespace bundle

// C linkage and default visibility keep the symbol findable by its plain name. The meaning of
// record depends on the selector; it is checked for null here only where the called function
// doesn't do so itself, and kReleaseList ignores it.
extern "C" __attribute__((visibility("default"))) long nuvik_library_interface(long selector, void* record,
                                                                               void* ref) {
    using namespace bundle;
    switch (selector) {
        case nuvik_sel::kQuery:
            return query(static_cast<nuvik_query_rec*>(record));
        case nuvik_sel::kRead:
            if (!record) return engine_err::kParam;
            return route_read(static_cast<nuvik_iorec_block*>(record), ref);
        case nuvik_sel::kWrite:
            return write(static_cast<nuvik_iorec_block*>(record), ref);
        case nuvik_sel::kDispose:
            return dispose(record, ref);
        case nuvik_sel::kDocumentInfo:
            if (!record) return engine_err::kParam;
            return route_document_info(static_cast<nuvik_iorec_block*>(record), ref);
        case nuvik_sel::kReleaseList:
            return release_list(ref);
        case nuvik_sel::kDatabase:
            if (!record) return engine_err::kParam;
            return database_service(static_cast<nuvik_db_rec*>(record));
        default:
            return engine_err::kParam;
    }
}
