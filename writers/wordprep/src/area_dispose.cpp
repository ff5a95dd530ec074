// Freeing areas with all they own, and putting the saved document back.
#include <initializer_list>

#include "blocks.h"
#include "wordprep/wordprep.h"

namespace wordprep {
namespace {

// Frees a records handle after the handles (and pointer blocks) its records
// hold at the given offsets.
void free_records(callback_t cb, char** records, size_t record_size, std::initializer_list<size_t> handles,
                  std::initializer_list<size_t> pointers = {}) {
    if (records == nullptr) return;
    // The inner blocks go first: their addresses live in the records and would be lost once the
    // records handle is freed.
    long n = record_count(cb, records, record_size);
    for (long i = 0; i < n; ++i) {
        const unsigned char* r = bytes_of(records) + i * record_size;
        for (size_t off : handles) free_handle(cb, slot(r, off));
        for (size_t off : pointers) free_pointer(cb, tv::load_ptr<char*>(r + off));
    }
    free_handle(cb, records);
}

void free_iterator_with(callback_t cb, char** it, size_t record_size, std::initializer_list<size_t> handles,
                        std::initializer_list<size_t> pointers = {}) {
    if (it == nullptr) return;
    // The records are released before the iterator, because their address is read from the
    // iterator's own block.
    free_records(cb, iterator_records(it), record_size, handles, pointers);
    free_handle(cb, it);
}

void free_list_data(callback_t cb, char** data) {
    using namespace list_layout;
    if (data == nullptr) return;
    // A handle shorter than one list record has no slots to read, so then just the handle itself
    // is freed.
    if (handle_size(cb, data) >= static_cast<long>(kSize)) {
        char** entries = slot(bytes_of(data), kEntriesOff);
        if (entries != nullptr) {
            long n = record_count(cb, entries, kEntrySize);
            // Each level's text goes before its levels handle, and the levels of all entries go
            // before the entries that point to them.
            for (long i = 0; i < n; ++i)
                free_records(cb, slot(bytes_of(entries) + i * kEntrySize, kEntryLevelsOff), kLevelSize,
                             {kLevelTextOff});
            free_handle(cb, entries);
        }
        free_handle(cb, slot(bytes_of(data), kLabelsOff));
    }
    free_handle(cb, data);
}

// Leaves the list, annotation and furigana slots pointing at freed blocks, so the area record must
// not be used again; dispose_cofif_areas frees the records right after.
void free_area(callback_t cb, unsigned char* a) {
    dispose_area_text(reinterpret_cast<c_area*>(a), cb);
    free_list_data(cb, slot(a, c_area::kListOff));
    free_records(cb, slot(a, c_area::kAnnotationOff), annotation_layout::kSize,
                 {annotation_layout::kExtraOff});
    free_iterator_with(cb, slot(a, c_area::kFuriganaOff), c_furigana::kRecordSize, {c_furigana::kTextOff});
}

}  // namespace
}  // namespace wordprep

using namespace wordprep;

// May be called on an area that is later passed to dispose_cofif_areas: the five slots freed here
// are set to null, so the same blocks are not freed twice. List, annotation and furigana blocks
// are left alone.
void dispose_area_text(c_area* area, host_sel::callback_t cb) {
    if (area == nullptr) return;
    auto* a = reinterpret_cast<unsigned char*>(area);
    free_iterator(cb, slot(a, c_area::kStyleOff));
    free_iterator(cb, slot(a, c_area::kPtobufOff));
    free_iterator_with(cb, slot(a, c_area::kParaOff), c_para::kRecordSize, {c_para::kTabsOff},
                       {c_para::kBorderOff});
    free_handle(cb, slot(a, c_area::kTextOff));
    free_handle(cb, slot(a, c_area::kUnicodeOff));
    for (size_t off :
         {c_area::kStyleOff, c_area::kPtobufOff, c_area::kParaOff, c_area::kTextOff, c_area::kUnicodeOff})
        set_slot(a, off, nullptr);
}

// Takes the address of the caller's variable and nulls it, so a repeated call does nothing. Null
// at either level is accepted.
void dispose_cofif_areas(c_area*** handle, host_sel::callback_t cb) {
    if (handle == nullptr || *handle == nullptr) return;
    auto areas = reinterpret_cast<char**>(*handle);
    long n = record_count(cb, areas, c_area::kRecordSize);
    for (long i = 0; i < n; ++i) free_area(cb, bytes_of(areas) + i * c_area::kRecordSize);
    free_handle(cb, areas);
    *handle = nullptr;
}

void dispose_list_paragraph_records(host_sel::callback_t cb, char*** labels) {
    if (labels == nullptr || *labels == nullptr) return;
    long n = record_count(cb, *labels, sizeof(list_paragraph_record));
    // The tabs handle sits in the paragraph embedded in each record, so its offset is the sum of
    // two: if level_para began at 16 and the tabs slot at 8, it would be read at 24.
    for (long i = 0; i < n; ++i)
        free_handle(cb, slot(bytes_of(*labels) + i * sizeof(list_paragraph_record),
                             offsetof(list_paragraph_record, level_para) + c_para::kTabsOff));
    free_handle(cb, *labels);
    *labels = nullptr;
}

// Moves the saved blocks into the document instead of copying them, so the backup is empty
// afterwards and can be restored from once. A part the backup does not hold leaves the document's
// own part as it is.
long restore_original_cofif_data(host_sel::callback_t cb, c_cofifdata* backup, c_cofifdata* document) {
    c_area** saved_areas = nullptr;
    backup->get_area(&saved_areas);
    if (saved_areas != nullptr) {
        c_area** areas = nullptr;
        document->get_area(&areas);
        dispose_cofif_areas(&areas, cb);
        document->set_cofifdata_area(&saved_areas);
        c_area** none = nullptr;
        // The document now owns these areas. Without this reset the closing
        // dispose_saved_cofif_object would free them while the document still uses them.
        backup->set_cofifdata_area(&none);
    }

    c_object** saved_objects = nullptr;
    backup->get_object(&saved_objects);
    if (saved_objects != nullptr) {
        c_object** objects = nullptr;
        document->get_object(&objects);
        dispose_object_records(cb, reinterpret_cast<char**>(objects));
        document->set_cofifdata_object(&saved_objects);
        c_object** none = nullptr;
        backup->set_cofifdata_object(&none);
    }

    c_table** saved_tables = nullptr;
    backup->get_table(&saved_tables);
    c_table** tables = nullptr;
    document->get_table(&tables);
    // The document keeps its own table records, since the saved ones carry nothing but cell areas.
    // Tables are paired by index up to the smaller count: with 2 saved and 3 present, the third
    // keeps its current cells.
    if (saved_tables != nullptr && tables != nullptr) {
        auto saved = reinterpret_cast<char**>(saved_tables);
        auto own = reinterpret_cast<char**>(tables);
        long n = record_count(cb, saved, c_table::kRecordSize);
        long held = record_count(cb, own, c_table::kRecordSize);
        for (long i = 0; i < n && i < held; ++i) {
            unsigned char* s = bytes_of(saved) + i * c_table::kRecordSize;
            unsigned char* d = bytes_of(own) + i * c_table::kRecordSize;
            auto cells = reinterpret_cast<c_area**>(slot(d, c_table::kCellAreasOff));
            dispose_cofif_areas(&cells, cb);
            set_slot(d, c_table::kCellAreasOff, slot(s, c_table::kCellAreasOff));
            // Ownership of the cells has passed to the document's table, so the saved slot must be
            // null before the backup is disposed.
            set_slot(s, c_table::kCellAreasOff, nullptr);
        }
    }
    // Frees what was not moved: the saved table records, and the cells of saved tables beyond the
    // document's count.
    dispose_saved_cofif_object(cb, backup);
    return 0;
}

void dispose_saved_cofif_object(host_sel::callback_t cb, c_cofifdata* backup) {
    c_area** areas = nullptr;
    backup->get_area(&areas);
    dispose_cofif_areas(&areas, cb);
    backup->set_cofifdata_area(&areas);

    c_object** objects = nullptr;
    backup->get_object(&objects);
    dispose_object_records(cb, reinterpret_cast<char**>(objects));
    // dispose_object_records gets the handle by value and cannot null it, so the variable is reset
    // by hand before it goes back to the backup. dispose_cofif_areas above does that itself.
    objects = nullptr;
    backup->set_cofifdata_object(&objects);

    c_table** tables = nullptr;
    backup->get_table(&tables);
    dispose_saved_tables(cb, reinterpret_cast<char**>(tables));
    tables = nullptr;
    backup->set_cofifdata_table(&tables);
}
