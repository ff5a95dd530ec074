// Document-wide list ids: the engine numbers lists per area, the output has
// one list table for the whole document.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "blocks.h"
#include "wordprep/wordprep.h"

namespace wordprep {
namespace {

constexpr int kListLevels = 9;         // levels a list has
constexpr uint8_t kBulletFormat = 23;  // a bullet level's number format

// One list entry met in an area.
struct Occurrence {
    int64_t current_id;
    char** areas;  // the area handle holding it
    long area;     // its area's index there
    long entry;    // its index among the area's list entries
};

char** list_data(const unsigned char* area) { return slot(area, c_area::kListOff); }

// The list count of an area's list data, 0 without any.
int64_t list_count(callback_t cb, const unsigned char* area) {
    char** data = list_data(area);
    if (data == nullptr || handle_size(cb, data) < static_cast<long>(list_layout::kSize)) return 0;
    return tv::read_i64_le(*data + list_layout::kCountOff);
}

void collect(callback_t cb, char** areas, std::vector<Occurrence>& out) {
    using namespace list_layout;
    long n = record_count(cb, areas, c_area::kRecordSize);
    for (long i = 0; i < n; ++i) {
        const unsigned char* area = bytes_of(areas) + i * c_area::kRecordSize;
        int64_t lists = list_count(cb, area);
        if (lists <= 0) continue;
        char** entries = slot(bytes_of(list_data(area)), kEntriesOff);
        long held = record_count(cb, entries, kEntrySize);
        for (long e = 0; e < held && e < lists; ++e)
            out.push_back({tv::read_i64_le(*entries + e * kEntrySize + kEntryIdOff), areas, i, e});
    }
}

// The new id carried into the occurrence's own area: its list entry, every
// label record and every paragraph of the old id.
void carry(callback_t cb, const Occurrence& o, int64_t old_id, int64_t new_id) {
    using namespace list_layout;
    unsigned char* area = bytes_of(o.areas) + o.area * c_area::kRecordSize;
    char** data = list_data(area);
    char** entries = slot(bytes_of(data), kEntriesOff);
    tv::store_le<int64_t>(*entries + o.entry * kEntrySize + kEntryIdOff, new_id);

    char** labels = slot(bytes_of(data), kLabelsOff);
    long n = record_count(cb, labels, kLabelSize);
    for (long i = 0; i < n; ++i) {
        unsigned char* label = bytes_of(labels) + i * kLabelSize;
        if (tv::read_i64_le(label + 16) == old_id) tv::store_le<int64_t>(label + 16, new_id);
    }

    char** paras = iterator_records(slot(area, c_area::kParaOff));
    n = record_count(cb, paras, c_para::kRecordSize);
    for (long i = 0; i < n; ++i) {
        unsigned char* para = bytes_of(paras) + i * c_para::kRecordSize;
        if (tv::read_i64_le(para + c_para::kListIdOff) == old_id)
            tv::store_le<int64_t>(para + c_para::kListIdOff, new_id);
    }
}

// Gives every occurrence after the first of each id the smallest id no
// occurrence uses, groups in the order of their first occurrences. An id
// taken stays taken (each group keeps its first), so the free ids are
// found by one cursor that only moves up.
void renumber(callback_t cb, std::vector<Occurrence>& all) {
    std::set<int64_t> used;
    std::map<int64_t, std::vector<size_t>> groups;
    for (size_t i = 0; i < all.size(); ++i) {
        used.insert(all[i].current_id);
        groups[all[i].current_id].push_back(i);
    }
    int64_t next = 1;
    std::vector<const std::vector<size_t>*> order;
    for (const auto& [id, members] : groups)
        if (members.size() > 1) order.push_back(&members);
    std::sort(order.begin(), order.end(),
              [](const auto* a, const auto* b) { return a->front() < b->front(); });
    for (const std::vector<size_t>* members : order)
        for (size_t m = 1; m < members->size(); ++m) {
            Occurrence& o = all[(*members)[m]];
            while (used.count(next)) ++next;
            const int64_t old_id = o.current_id;
            o.current_id = next;
            used.insert(next);
            carry(cb, o, old_id, o.current_id);
        }
}

}  // namespace

namespace {
bool areas_have_lists(callback_t cb, char** areas) {
    long n = record_count(cb, areas, c_area::kRecordSize);
    for (long i = 0; i < n; ++i)
        if (list_count(cb, bytes_of(areas) + i * c_area::kRecordSize) > 0) return true;
    return false;
}
}  // namespace

}  // namespace wordprep

using namespace wordprep;

bool cofif_areas_have_lists(host_sel::callback_t cb, c_area** areas) {
    return areas_have_lists(cb, reinterpret_cast<char**>(areas));
}

bool cofif_tables_have_lists(host_sel::callback_t cb, c_table** tables) {
    auto h = reinterpret_cast<char**>(tables);
    long n = record_count(cb, h, c_table::kRecordSize);
    for (long t = 0; t < n; ++t)
        if (areas_have_lists(cb, slot(bytes_of(h) + t * c_table::kRecordSize, c_table::kCellAreasOff)))
            return true;
    return false;
}

long assign_unique_listid_for_each_list_in_cofif(host_sel::callback_t cb, c_cofifdata* document,
                                                 long lists_in_areas, long lists_in_cells) {
    std::vector<Occurrence> all;
    if (lists_in_areas) {
        c_area** areas = nullptr;
        document->get_area(&areas);
        collect(cb, reinterpret_cast<char**>(areas), all);
    }
    if (lists_in_cells) {
        c_table** tables = nullptr;
        document->get_table(&tables);
        auto h = reinterpret_cast<char**>(tables);
        long n = record_count(cb, h, c_table::kRecordSize);
        for (long t = 0; t < n; ++t)
            collect(cb, slot(bytes_of(h) + t * c_table::kRecordSize, c_table::kCellAreasOff), all);
    }
    renumber(cb, all);
    return 0;
}

// A level text that carries its number as literal text ("1.", "a)")
// stands for every item of the level: its number becomes the level's
// placeholder.
std::string with_placeholder(const std::string& text, uint8_t format, int level) {
    for (char c : text)
        if (static_cast<uint8_t>(c) < kListLevels) return text;
    if (format == kBulletFormat) return text;
    std::string out;
    bool placed = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!placed && (format == 0 ? digit : letter || digit)) {
            while (i < text.size() && (format == 0 ? (text[i] >= '0' && text[i] <= '9')
                                                   : std::isalnum(static_cast<unsigned char>(text[i]))))
                ++i;
            out.push_back(static_cast<char>(level));
            placed = true;
            continue;
        }
        out.push_back(static_cast<char>(c));
        ++i;
    }
    return placed ? out : text;
}
