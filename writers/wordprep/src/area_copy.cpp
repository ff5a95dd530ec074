// Deep copies of areas, table cell areas and objects: the saved document
// that the label cutting is undone from.
//
// A copy is laid out so that it is always consistent: each record first
// gets the source's bytes with every block slot cleared, is attached to its
// owner, and only then gets its own blocks one by one. So whatever a refused
// request leaves is reachable from the destination and is freed by
// dispose_cofif_areas (or the object and table disposal), and no block is
// ever shared with the source.
#include <cstring>
#include <initializer_list>

#include "blocks.h"
#include "wordprep/wordprep.h"

namespace wordprep {
namespace {

// Slots of an area record that copy_area clears right after the raw byte copy. If a slot that
// disposal frees were missing from this table, the copy would keep pointing at the source's block,
// and disposing both areas would free it twice. The records slot is listed too, but copy_area does
// not fill it again, so it stays null in a copy.
constexpr size_t kOwnedAreaSlots[] = {c_interface_handler_class::kRecordsOff,
                                      c_area::kStyleOff,
                                      c_area::kPtobufOff,
                                      c_area::kParaOff,
                                      c_area::kTextOff,
                                      c_area::kFuriganaOff,
                                      c_area::kUnicodeOff,
                                      c_area::kListOff,
                                      c_area::kAnnotationOff};

// Copies the records handle `records` of `record_size` into a new handle
// whose slots at `handles` (handles) and `pointers` (pointer blocks) are
// cleared; *out receives it (null when `records` is null).
long copy_records_cleared(callback_t cb, char** records, size_t record_size,
                          std::initializer_list<size_t> handles, std::initializer_list<size_t> pointers,
                          char*** out) {
    *out = nullptr;
    if (records == nullptr) return 0;
    long n = record_count(cb, records, record_size);
    // The size comes from the counted records. With no records, null bytes go in, so an empty
    // source gives an empty handle, while a null source gave null above. Three records of 40 bytes
    // make a 120-byte block.
    long rc = new_handle_with(cb, n > 0 ? *records : nullptr, n * static_cast<long>(record_size), out);
    if (rc != 0) return rc;
    for (long i = 0; i < n; ++i) {
        // The bytes just copied still hold the source's addresses, so each listed slot is reset
        // before a caller can attach or dispose the copy. Record i starts at i * record_size:
        // record 2 of 40-byte records is at byte 80.
        unsigned char* r = bytes_of(*out) + i * record_size;
        for (size_t off : handles) set_slot(r, off, nullptr);
        for (size_t off : pointers) tv::store_ptr<char*>(r + off, nullptr);
    }
    return 0;
}

// Fills the cleared slots of a records copy from the source records.
long fill_record_blocks(callback_t cb, char** source, char** copy, size_t record_size,
                        std::initializer_list<size_t> handles, std::initializer_list<size_t> pointers,
                        bool empty_as_null) {
    if (source == nullptr || copy == nullptr) return 0;
    long n = record_count(cb, copy, record_size);
    long held = record_count(cb, source, record_size);
    // Both handles are indexed with the same i, so the smaller count bounds the loop: 4 records in
    // the copy and 3 in the source fill 3 and leave the last one's slots null.
    if (held < n) n = held;
    for (long i = 0; i < n; ++i) {
        for (size_t off : handles) {
            char** block = nullptr;
            // empty_as_null decides what a zero-length block becomes: null in the copy when true,
            // an empty handle when false. A null source block gives null either way.
            long rc = copy_handle(cb, slot(bytes_of(source) + i * record_size, off), &block, empty_as_null);
            if (rc != 0) return rc;
            set_slot(bytes_of(copy) + i * record_size, off, block);
        }
        for (size_t off : pointers) {
            char* block = nullptr;
            long rc = copy_pointer(cb, tv::load_ptr<char*>(bytes_of(source) + i * record_size + off), &block);
            if (rc != 0) return rc;
            tv::store_ptr(bytes_of(copy) + i * record_size + off, block);
        }
    }
    return 0;
}

// An iterator list of the source area copied into the slot `area_off` of the
// target area: a new iterator over a copy of the records, then the records'
// own blocks.
long copy_iterator_into(callback_t cb, const unsigned char* src, unsigned char* dst, size_t area_off,
                        size_t record_size, std::initializer_list<size_t> handles = {},
                        std::initializer_list<size_t> pointers = {}, bool empty_as_null = false) {
    char** source_it = slot(src, area_off);
    if (source_it == nullptr) return 0;
    char** source_records = iterator_records(source_it);
    char** records = nullptr;
    long rc = copy_records_cleared(cb, source_records, record_size, handles, pointers, &records);
    // A source iterator without a records handle gets an empty one here, so the new iterator is
    // not built over null records.
    if (rc == 0 && records == nullptr) rc = new_handle(cb, 0, &records);
    if (rc != 0) return rc;
    char** it = nullptr;
    rc = new_iterator(cb, records, record_size, &it);
    if (rc != 0) {
        // Until new_iterator succeeds nothing else refers to the records, so they are released
        // here. A plain free_handle is enough because their block slots are still null.
        free_handle(cb, records);
        return rc;
    }
    set_slot(dst, area_off, it);
    return fill_record_blocks(cb, source_records, records, record_size, handles, pointers, empty_as_null);
}

// Copies the nested list data: a list record holds entries, each entry holds levels, and each
// level holds a text block. Every handle goes into its parent before its own children are copied,
// which lets free_list_data walk a half-built tree after a failure.
long copy_list_data(callback_t cb, char** source, unsigned char* dst) {
    using namespace list_layout;
    char** data = nullptr;
    long rc = copy_records_cleared(cb, source, kSize, {kEntriesOff, kLabelsOff}, {}, &data);
    if (rc != 0 || data == nullptr) return rc;
    set_slot(dst, c_area::kListOff, data);
    // The entries and labels are read from the first list record, so a handle without a record
    // ends the work here.
    if (record_count(cb, data, kSize) == 0) return 0;

    char** source_entries = slot(bytes_of(source), kEntriesOff);
    char** entries = nullptr;
    rc = copy_records_cleared(cb, source_entries, kEntrySize, {kEntryLevelsOff}, {}, &entries);
    if (rc != 0) return rc;
    set_slot(bytes_of(data), kEntriesOff, entries);
    long n = record_count(cb, entries, kEntrySize);
    for (long i = 0; i < n; ++i) {
        char** source_levels = slot(bytes_of(source_entries) + i * kEntrySize, kEntryLevelsOff);
        char** levels = nullptr;
        rc = copy_records_cleared(cb, source_levels, kLevelSize, {kLevelTextOff}, {}, &levels);
        if (rc != 0) return rc;
        set_slot(bytes_of(entries) + i * kEntrySize, kEntryLevelsOff, levels);
        rc = fill_record_blocks(cb, source_levels, levels, kLevelSize, {kLevelTextOff}, {}, false);
        if (rc != 0) return rc;
    }

    char** labels = nullptr;
    rc = copy_handle(cb, slot(bytes_of(source), kLabelsOff), &labels);
    if (rc != 0) return rc;
    set_slot(bytes_of(data), kLabelsOff, labels);
    return 0;
}

// Overwrites dst without freeing anything it held, so dst must not own blocks beforehand. rc
// chains the steps: the first failure skips the rest, and the slots of the skipped steps remain
// null.
long copy_area(callback_t cb, const unsigned char* src, unsigned char* dst) {
    std::memcpy(dst, src, c_area::kRecordSize);
    for (size_t off : kOwnedAreaSlots) set_slot(dst, off, nullptr);

    // Style and ptobuf records are copied as flat bytes, with no slots listed. The paragraph
    // records below carry a tabs handle and a border pointer that need copies of their own.
    long rc = copy_iterator_into(cb, src, dst, c_area::kStyleOff, c_style::kRecordSize);
    if (rc == 0) rc = copy_iterator_into(cb, src, dst, c_area::kPtobufOff, c_ptobuf::kRecordSize);
    if (rc == 0)
        rc = copy_iterator_into(cb, src, dst, c_area::kParaOff, c_para::kRecordSize, {c_para::kTabsOff},
                                {c_para::kBorderOff});
    if (rc == 0) {
        char** text = nullptr;
        char** source = slot(src, c_area::kTextOff);
        // A source without text gives the copy an empty text handle, so after success the text
        // slot is not null. The Unicode block below is treated the other way round: null and empty
        // both end as a null slot.
        rc = source ? copy_handle(cb, source, &text) : new_handle(cb, 0, &text);
        if (rc == 0) set_slot(dst, c_area::kTextOff, text);
    }
    // Furigana texts of zero length become null slots here, unlike the level texts and annotation
    // blocks, which stay empty handles.
    if (rc == 0)
        rc = copy_iterator_into(cb, src, dst, c_area::kFuriganaOff, c_furigana::kRecordSize,
                                {c_furigana::kTextOff}, {}, true);
    if (rc == 0) {
        char** unicode = nullptr;
        rc = copy_handle(cb, slot(src, c_area::kUnicodeOff), &unicode, true);
        if (rc == 0) set_slot(dst, c_area::kUnicodeOff, unicode);
    }
    if (rc == 0 && slot(src, c_area::kListOff) != nullptr)
        rc = copy_list_data(cb, slot(src, c_area::kListOff), dst);
    if (rc == 0) {
        char** source = slot(src, c_area::kAnnotationOff);
        char** notes = nullptr;
        // The annotation slot holds the records handle itself, with no iterator around it, so it
        // cannot go through copy_iterator_into.
        rc = copy_records_cleared(cb, source, annotation_layout::kSize, {annotation_layout::kExtraOff}, {},
                                  &notes);
        if (rc == 0 && notes != nullptr) {
            set_slot(dst, c_area::kAnnotationOff, notes);
            rc = fill_record_blocks(cb, source, notes, annotation_layout::kSize,
                                    {annotation_layout::kExtraOff}, {}, false);
        }
    }
    return rc;
}

}  // namespace

// Frees the data block of each record before the records handle, since the data addresses are
// stored inside that handle. The caller's variable is not changed and must not be used afterwards.
void dispose_object_records(callback_t cb, char** objects) {
    if (objects == nullptr) return;
    long n = record_count(cb, objects, c_object::kRecordSize);
    for (long i = 0; i < n; ++i) {
        unsigned char* r = bytes_of(objects) + i * c_object::kRecordSize;
        free_handle(cb, slot(r, c_object::kDataOff));
        set_slot(r, c_object::kDataOff, nullptr);
    }
    free_handle(cb, objects);
}

// Frees the cell areas and then the table records. A table that duplicate_c_table did not reach
// has a null cell slot from the zero-filled handle, and dispose_cofif_areas returns at once for
// it.
void dispose_saved_tables(callback_t cb, char** tables) {
    if (tables == nullptr) return;
    long n = record_count(cb, tables, c_table::kRecordSize);
    for (long i = 0; i < n; ++i) {
        unsigned char* r = bytes_of(tables) + i * c_table::kRecordSize;
        auto cells = reinterpret_cast<c_area**>(slot(r, c_table::kCellAreasOff));
        dispose_cofif_areas(&cells, cb);
        set_slot(r, c_table::kCellAreasOff, nullptr);
    }
    free_handle(cb, tables);
}

}  // namespace wordprep

namespace wordprep {
namespace {

// Copies the first `count` records of `source` into `destination` (as many
// as both hold) with `copy_one(source record, destination record)`.
template <class CopyOne>
long copy_each(callback_t cb, void* source, void* destination, long count, size_t record_size,
               CopyOne copy_one) {
    auto src = static_cast<char**>(source);
    auto dst = static_cast<char**>(destination);
    if (count <= 0 || src == nullptr || dst == nullptr) return 0;
    long n = record_count(cb, src, record_size);
    long room = record_count(cb, dst, record_size);
    // The loop takes the smallest of three limits: a count of 5 with 3 source records and room for
    // 4 copies 3, and still answers 0.
    if (n > count) n = count;
    if (n > room) n = room;
    for (long i = 0; i < n; ++i) {
        long rc = copy_one(bytes_of(src) + i * record_size, bytes_of(dst) + i * record_size);
        if (rc != 0) return rc;
    }
    return 0;
}

// A whole copy of a document part: a new handle of the part's size filled by
// `fill`; on success it is answered in *out, else it is freed by `dispose`.
template <class Fill, class Dispose>
long copy_part(callback_t cb, char** part, char*** out, Fill fill, Dispose dispose) {
    *out = nullptr;
    char** copy = nullptr;
    // new_handle clears the block, and dispose depends on it: after a failed fill it walks all
    // records, including those that are still zero.
    long rc = new_handle(cb, handle_size(cb, part), &copy);
    if (rc != 0) return rc;
    rc = fill(copy);
    if (rc != 0) {
        dispose(copy);
        return rc;
    }
    *out = copy;
    return 0;
}

}  // namespace
}  // namespace wordprep

using namespace wordprep;

long duplicate_c_area(host_sel::callback_t cb, c_area** source, c_area** destination, long count) {
    return copy_each(cb, source, destination, count, c_area::kRecordSize,
                     [cb](const unsigned char* s, unsigned char* d) { return copy_area(cb, s, d); });
}

// Only the cell areas slot of the destination record is written; the other table bytes are not
// copied. A backup made this way is therefore no full table, and restore_original_cofif_data moves
// just the cell areas back.
long duplicate_c_table(host_sel::callback_t cb, c_table** source, c_table** destination, long count) {
    return copy_each(
        cb, source, destination, count, c_table::kRecordSize, [cb](const unsigned char* s, unsigned char* d) {
            char** cells = slot(s, c_table::kCellAreasOff);
            char** copy = nullptr;
            long rc = new_handle(cb, handle_size(cb, cells), &copy);
            if (rc != 0) return rc;
            set_slot(d, c_table::kCellAreasOff, copy);
            return duplicate_c_area(cb, reinterpret_cast<c_area**>(cells), reinterpret_cast<c_area**>(copy),
                                    record_count(cb, cells, c_area::kRecordSize));
        });
}

long duplicate_c_object(host_sel::callback_t cb, c_object** source, c_object** destination, long count) {
    return copy_each(cb, source, destination, count, c_object::kRecordSize,
                     [cb](const unsigned char* s, unsigned char* d) {
                         std::memcpy(d, s, c_object::kRecordSize);
                         set_slot(d, c_interface_handler_class::kRecordsOff, nullptr);
                         // Cleared before the copy is tried: if copy_handle fails, the record must
                         // not keep the source's data address, or dispose_object_records would
                         // free the source's block.
                         set_slot(d, c_object::kDataOff, nullptr);
                         char** data = nullptr;
                         long rc = copy_handle(cb, slot(s, c_object::kDataOff), &data);
                         if (rc == 0) set_slot(d, c_object::kDataOff, data);
                         return rc;
                     });
}

// Saves areas, then tables, then objects, and hands each finished part to the backup at once. If a
// later part fails, its own half-made copy is freed but the earlier parts remain in the backup, to
// be released with dispose_saved_cofif_object.
long duplicate_cofif_data(host_sel::callback_t cb, c_cofifdata* document, c_cofifdata* backup) {
    c_area** areas = nullptr;
    document->get_area(&areas);
    char** copy = nullptr;
    long rc = copy_part(
        cb, reinterpret_cast<char**>(areas), &copy,
        [&](char** to) {
            return duplicate_c_area(cb, areas, reinterpret_cast<c_area**>(to),
                                    record_count(cb, reinterpret_cast<char**>(areas), c_area::kRecordSize));
        },
        [&](char** to) {
            auto h = reinterpret_cast<c_area**>(to);
            dispose_cofif_areas(&h, cb);
        });
    if (rc != 0) return rc;
    auto area_copy = reinterpret_cast<c_area**>(copy);
    backup->set_cofifdata_area(&area_copy);

    c_table** tables = nullptr;
    document->get_table(&tables);
    if (tables != nullptr) {
        rc = copy_part(
            cb, reinterpret_cast<char**>(tables), &copy,
            [&](char** to) {
                return duplicate_c_table(
                    cb, tables, reinterpret_cast<c_table**>(to),
                    record_count(cb, reinterpret_cast<char**>(tables), c_table::kRecordSize));
            },
            [&](char** to) { dispose_saved_tables(cb, to); });
        if (rc != 0) return rc;
        auto table_copy = reinterpret_cast<c_table**>(copy);
        backup->set_cofifdata_table(&table_copy);
    }

    c_object** objects = nullptr;
    document->get_object(&objects);
    if (objects != nullptr) {
        rc = copy_part(
            cb, reinterpret_cast<char**>(objects), &copy,
            [&](char** to) {
                return duplicate_c_object(
                    cb, objects, reinterpret_cast<c_object**>(to),
                    record_count(cb, reinterpret_cast<char**>(objects), c_object::kRecordSize));
            },
            [&](char** to) { dispose_object_records(cb, to); });
        if (rc != 0) return rc;
        auto object_copy = reinterpret_cast<c_object**>(copy);
        backup->set_cofifdata_object(&object_copy);
    }
    return 0;
}
