/*
 * Builds a flat handle of filter records from a translator query answer, then counts, looks up and
 * sorts the records in it. fa_build_filter_list checks the answer's counts against fixed bounds
 * and has add_translator append one record per file type, with grow enlarging the handle. The
 * number of records is read back from the handle's size. Sorting swaps records in place, so an
 * index taken before fa_sort_filter_lists may name another filter afterwards.
 */
#include "plugin/filter_list.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "mac/memory.h"

namespace {

// Bounds on what one answer may describe; anything larger is malformed.
constexpr uint64_t k_max_answer_blocks = 64;
// Exceeding this ends the whole build, while exceeding k_max_types drops just the one translator.
constexpr uint32_t k_max_translators = 4096;
constexpr uint32_t k_max_types = 1024;

fa_filters_record* grow(fa_filters_record*** list) {
    if (*list == nullptr) {
        Handle h = NewHandleClear(sizeof(fa_filters_record));
        if (!h) return nullptr;
        *list = reinterpret_cast<fa_filters_record**>(h);
        return **list;
    }
    Handle h = reinterpret_cast<Handle>(*list);
    Size old = GetHandleSize(h);
    SetHandleSize(h, old + Size(sizeof(fa_filters_record)));
    if (MemError() != noErr) return nullptr;
    // Computed from the handle again, since resizing may move the block. Bytes added by a resize
    // are not cleared here, so add_translator clears the record itself.
    return reinterpret_cast<fa_filters_record*>(*h + old);
}

void add_translator(fa_filters_record*** list, const nuvik_translator_info& t, const uint8_t piece[20]) {
    if (t.type_count > k_max_types || (t.type_count && (!t.names || !t.types))) return;
    for (uint32_t k = 0; k < t.type_count; ++k) {
        fa_filters_record* r = grow(list);
        if (!r) continue;
        std::memset(r, 0, sizeof *r);
        if (const unsigned char* n = t.names[k]) {
            // At most 63 characters are kept, which leaves c_name room for its NUL in 64 bytes.
            size_t len = n[0] > 63 ? 63 : n[0];
            r->name[0] = uint8_t(len);
            std::memcpy(r->name + 1, n + 1, len);
        }
        const nuvik_file_type& ft = t.types[k];
        r->file_type = ft.file_type;
        r->creator = ft.creator;
        std::memcpy(r->further, ft.further, sizeof r->further);
        std::memcpy(r->extension, ft.extension, sizeof r->extension);
        std::memcpy(r->piece, piece, sizeof r->piece);
        // Keeps the low 16 bits: 0x10003 is stored as 3.
        r->translator = int16_t(t.number & 0xFFFF);
    }
}

// The name as a NUL-terminated copy (it stops at an embedded NUL).
void c_name(const fa_filters_record& r, char out[64]) {
    std::memcpy(out, r.name + 1, r.name[0]);
    out[r.name[0]] = 0;
}

int compare_names(const fa_filters_record& a, const fa_filters_record& b) {
    char x[64], y[64];
    c_name(a, x);
    c_name(b, y);
    for (size_t i = 0;; ++i) {
        int cx = std::tolower(static_cast<unsigned char>(x[i]));
        int cy = std::tolower(static_cast<unsigned char>(y[i]));
        if (cx != cy || cx == 0) return cx - cy;
    }
}

}  // namespace

bool fa_name_has_prefix(const unsigned char* name, const char* prefix) {
    size_t n = std::strlen(prefix);
    return name && name[0] >= n && std::memcmp(name + 1, prefix, n) == 0;
}

long fa_build_filter_list(fa_filters_record*** list, const nuvik_query_rec* answer, short) {
    if (!list || !answer) return 0;
    // In this answer folder_ref carries a count in its pointer value, and one carries the block's
    // address.
    uint64_t blocks = reinterpret_cast<uintptr_t>(answer->folder_ref);
    auto* block = reinterpret_cast<const nuvik_answer_block*>(answer->one);
    if (!block || blocks > k_max_answer_blocks) return 0;
    for (uint64_t b = 0; b < blocks; ++b) {
        uint32_t count = block->translator_count;
        const nuvik_translator_info* ts = block->translators;
        // Records appended before this point stay in the list, and the result is 0 either way.
        if (count > k_max_translators || (count && !ts)) return 0;
        for (uint32_t i = 0; i < count; ++i) add_translator(list, ts[i], block->piece);
    }
    return 0;
}

long fa_filter_count(fa_filters_record** list) {
    Handle h = reinterpret_cast<Handle>(list);
    if (!h || !IsHandleValid(h) || !*h) return 0;
    return long(GetHandleSize(h) / Size(sizeof(fa_filters_record)));
}

const fa_filters_record* fa_filter_at(fa_filters_record** list, long index) {
    if (index < 0 || index >= fa_filter_count(list)) return nullptr;
    return *list + index;
}

// Gives 0 both for a match at index 0 and for no match.
long fa_last_filter_with_prefix(fa_filters_record** list, const char* prefix) {
    long found = 0;
    long n = fa_filter_count(list);
    for (long i = 0; i < n; ++i)
        if (fa_name_has_prefix((*list)[i].name, prefix)) found = i;
    return found;
}

long fa_sort_filter_lists(fa_filters_record*** list, short kind) {
    if (!list) return 0;
    long n = fa_filter_count(*list);
    if (n == 0) return 0;
    fa_filters_record* r = **list;
    long last = n - 1;
    if (kind == k_filters_document_writers) {
        // Each group is swapped to the end and last drops below it, so the tail reads Excel, HTML,
        // PPT, OmniGraffle. The sort below leaves the tail alone: B, HTML, A becomes B, A, HTML
        // and then A, B, HTML.
        static const char* const groups[] = {"OmniGraffle", "Microsoft PPT", "HTML", "Microsoft Excel"};
        for (const char* g : groups) {
            for (long i = 0; i <= last;) {
                if (fa_name_has_prefix(r[i].name, g)) {
                    std::swap(r[i], r[last]);
                    --last;  // record i is examined again
                } else {
                    ++i;
                }
            }
        }
    }
    for (long i = 0; i < last; ++i) {
        long min = i;
        for (long j = i + 1; j <= last; ++j)
            if (compare_names(r[j], r[min]) < 0) min = j;
        if (min != i) std::swap(r[i], r[min]);
    }
    return 0;
}
