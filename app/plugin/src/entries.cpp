// Conversion-list entries: lookups by id, adding and removing files.
#include "plugin/entries.h"

#include <cstring>

#include "afs/afs.h"
#include "plugin/docinfo.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"

namespace {

// Files of this Finder type are turned away by fa_create_unique_id as unsupported before a reader
// is asked.
constexpr uint32_t k_xfpr = 0x58667072;  // 'Xfpr'

// The pointer leads straight into the handle's block, so it goes stale when the list is resized or
// disposed. Code that changes the list's size must call this again, as fa_create_unique_id does
// after growing it.
fa_plug_in_info* entries(fa_core_handle data) {
    if (!data || !(*data)->conversion_list) return nullptr;
    return reinterpret_cast<fa_plug_in_info*>(*(*data)->conversion_list);
}

// Copies a length-prefixed string. The capacity counts the length byte, so a 256-byte field takes
// at most 255 bytes of text; a longer text is clipped and a null source gives an empty string.
void pcopy(unsigned char* dst, const unsigned char* src, size_t capacity) {
    size_t n = src ? src[0] : 0;
    if (n > capacity - 1) n = capacity - 1;
    dst[0] = uint8_t(n);
    if (n) std::memcpy(dst + 1, src + 1, n);
}

// Binary search by id; *position gets the last probed position.
bool search(fa_core_handle data, int32_t id, long* position) {
    // The search depends on ascending unique_id order, which fa_create_unique_id keeps by its
    // choice of slot. An empty list starts with high at -1, so the loop is skipped and position
    // becomes 0.
    fa_plug_in_info* e = entries(data);
    long low = 0, high = fa_entry_count(data) - 1, mid = 0;
    while (e && high >= low) {
        mid = (low + high) / 2;
        if (e[mid].unique_id > id)
            high = mid - 1;
        else if (e[mid].unique_id < id)
            low = mid + 1;
        else {
            if (position) *position = mid;
            return true;
        }
    }
    // After a miss this is not an insertion point. With ids 0, 1, 3 and a search for 4, the probes
    // are 1 and 2, so position is 2 although 4 would belong at 3.
    if (position) *position = mid;
    return false;
}

}  // namespace

long fa_entry_count(fa_core_handle data) {
    if (!data || !(*data)->conversion_list) return 0;
    // The count comes from the handle's size, so the list must be resized by whole records.
    return GetHandleSize((*data)->conversion_list) / long(sizeof(fa_plug_in_info));
}

fa_plug_in_info* fa_entry_at(fa_core_handle data, long position) {
    if (position < 0 || position >= fa_entry_count(data)) return nullptr;
    return entries(data) + position;
}

fa_plug_in_info* fa_batch_entry(fa_core_handle data) {
    if (!data || !(*data)->batch_entry) return nullptr;
    return reinterpret_cast<fa_plug_in_info*>(*(*data)->batch_entry);
}

fa_plug_in_info* fa_find_entry(fa_core_handle data, int32_t id, bool batch_for_minus_one) {
    // Id -1 names the batch entry when the flag is set. Without the flag it goes through the
    // search, where it finds nothing because new ids start at 0.
    if (id == -1 && batch_for_minus_one) return fa_batch_entry(data);
    long position = 0;
    return search(data, id, &position) ? entries(data) + position : nullptr;
}

// The index is written on a miss too, so test the result before using it.
bool get_info_index_from_uniqueid(fa_core_handle data, int32_t id, long* index) {
    if (!data) return false;
    HLock(reinterpret_cast<Handle>(data));
    bool found = search(data, id, index);
    HUnlock(reinterpret_cast<Handle>(data));
    return found;
}

// Reads one field of an entry by number. A missing id and an unknown selector give 0, which can
// also be a real position or value; get_info_index_from_uniqueid tells a first entry from a
// missing one.
int64_t fa_get_listindex_from_id(fa_core_handle data, int32_t id, short selector) {
    long position = 0;
    if (!search(data, id, &position)) return 0;
    const fa_plug_in_info& e = entries(data)[position];
    switch (selector) {
        case 0:
            return position;
        case 1:
            return e.source_filter_index;
        case 2:
            return e.dest_filter_index;
        case 3:
            return e.source_object_type;
        case 4:
            // An address inside the list's block, widened to an integer. It holds until the list
            // is resized or disposed.
            return int64_t(reinterpret_cast<intptr_t>(&e.file_spec));
        case 5:
            return e.object_type;
        case 6:
            return e.start_page;
        case 7:
            return e.end_page;
        case 8:
            return e.options;
        case 9:
            return e.doc_menu;
        case 10:
            return e.page_image_menu;
        case 11:
            return e.only_image_menu;
        case 12:
            return e.page_image_resolution;
        case 13:
            return e.page_image_compression;
        case 14:
            return e.only_image_resolution;
        case 15:
            return e.only_image_compression;
        case 16:
            return e.img_resolution;
        case 17:
            return e.presentation_menu;
        case 18:
            return e.web_page_menu;
        case 19:
            return e.adv_options;
        case 20:
            return e.write_options;
        case 21:
            return e.img_type;
        case 22:
            return e.img_compression;
        case 23:
            return e.page_image_scale;
        case 24:
            return e.spreadsheet_menu;
        case 25:
            return e.num_of_pages;
        case 26:
            return e.more_adv_options;
        default:
            return 0;
    }
}

bool fa_check_if_file_exists(fa_core_handle data, const FSSpec* spec) {
    long n = fa_entry_count(data);
    for (long i = 0; i < n; ++i)
        if (fa_check_if_file_is_same(&entries(data)[i].file_spec, spec)) return true;
    return false;
}

// Releases an information handle with what it owns: the nested texts, runs and lists go first,
// because their pointers are lost with the outer block.
void DisposeEnquireyHandle(Handle info) {
    if (!info || !IsHandleValid(info)) return;
    // A handle too small for the record is disposed without reading nested pointers from it.
    if (GetHandleSize(info) >= Size(sizeof(equirey_info))) {
        auto* e = reinterpret_cast<equirey_info*>(*info);
        for (equirey_text_field& t : e->texts) {
            if (t.text) DisposePtr(t.text);
            if (t.runs) DisposeHandle(static_cast<Handle>(t.runs));
        }
        fa_wipe_utf16_password(reinterpret_cast<char*>(e) + offsetof(equirey_info, password));
        if (e->font_list) DisposeHandle(static_cast<Handle>(e->font_list));
        if (e->page_list) DisposeHandle(static_cast<Handle>(e->page_list));
    }
    DisposeHandle(info);
}

// Adds one file to the list. The id stays -1 unless an entry was made, and a null data or spec
// returns 0 with that -1, so callers should look at the id as well as the result.
long fa_create_unique_id(fa_core_handle data, const FSSpec* spec, unsigned char* appname,
                         unsigned char* destappname, int32_t* id, int32_t* dest_index, int32_t* num_of_pages,
                         int32_t* lock_type) {
    *id = -1;
    if (dest_index) *dest_index = -1;
    if (!data || !spec) return 0;
    Handle core = reinterpret_cast<Handle>(data);
    // The core stays locked because a reference into its block, list below, is held across calls
    // that allocate.
    HLock(core);
    unsigned char password[256] = {0};
    fa_get_set_Pref_password(data, password, false);
    // Returns after the lock go through here, so the local password copy is cleared and the core
    // unlocked on success and failure alike.
    auto done = [&](long rc) {
        std::memset(password, 0, sizeof password);
        HUnlock(core);
        return rc;
    };

    uint32_t type = 0, creator = 0;
    long reader = -1;
    fa_enquiry_data enquiry{};
    bool supported = fa_get_finder_info(spec, &type, &creator) == 0 && type != k_xfpr;
    if (supported) {
        if (fa_check_if_file_exists(data, spec)) {
            // Bit 0x01 remembers that a duplicate was already met: the first one answers
            // k_fa_duplicate, later ones k_fa_again for as long as the bit stays set.
            long rc = ((*data)->add_flags & 0x01) ? k_fa_again : k_fa_duplicate;
            (*data)->add_flags |= 0x01;
            return done(rc);
        }
        reader = fa_check_if_type_exists(fa_filter_list(data, k_filters_document_readers), spec, appname,
                                         (*data)->list_references[k_filters_document_readers], k_object_wp,
                                         &enquiry, password);
        // Filled before the outcome is judged, so a file the reader failed on still hands its
        // negative outcome to the caller.
        if (num_of_pages) *num_of_pages = enquiry.outcome;
        if (lock_type) *lock_type = int32_t(enquiry.lock_type);
        // A reader that failed on the file (a damaged document) makes it
        // unreadable, not a list entry with an error for its page count.
        if (enquiry.outcome < 0) reader = -1;
    }
    if (reader == -1) {
        // The enquiry may have produced information even though the file is refused. No entry will
        // own it, so it is released here; a null handle is ignored.
        DisposeEnquireyHandle(reinterpret_cast<Handle>(enquiry.info));
        // The same scheme as for duplicates, with bit 0x10 of its own, so the two kinds of refusal
        // are remembered separately.
        long rc = ((*data)->add_flags & 0x10) ? k_fa_again : k_fa_unsupported;
        (*data)->add_flags |= 0x10;
        return done(rc);
    }

    uint32_t object_type = k_object_wp;
    // The writer index may be -1. The entry is still added, with that index and without a
    // destination name.
    long writer = fa_get_destination_type(data, &object_type);
    if (writer != -1 && destappname)
        fa_retrieve_application_name(
            data, object_type == k_object_gr ? k_filters_image_writers : k_filters_document_writers, writer,
            destappname);
    if (dest_index) *dest_index = int32_t(writer);

    // The new id: the first free from 0; the entries below it all exist.
    long count = fa_entry_count(data);
    int32_t new_id = 0;
    // Among the count + 1 candidates 0 to count at least one is free, so the loop ends by the
    // break with new_id no larger than count.
    for (; new_id <= count; ++new_id) {
        bool used = false;
        for (long i = 0; i < count && !used; ++i) used = entries(data)[i].unique_id == new_id;
        if (!used) break;
    }
    Handle& list = (*data)->conversion_list;
    if (!list) {
        list = afs_api_NewHandleClear(sizeof(fa_plug_in_info));
        if (!list) {
            // Until the entry is filled in, this function owns the information handle and must
            // release it on failure.
            DisposeEnquireyHandle(reinterpret_cast<Handle>(enquiry.info));
            return done(k_fa_memory);
        }
    } else {
        long rc = afs_api_SetHandleSize(list, long(sizeof(fa_plug_in_info)) * (count + 1));
        if (rc != 0) {
            DisposeEnquireyHandle(reinterpret_cast<Handle>(enquiry.info));
            return done(rc);
        }
        // Fetched after the resize, which may have moved the block.
        auto* e = entries(data);
        // The new id is also its slot, because ids 0 to new_id - 1 fill the slots before it. With
        // ids 0, 1, 3 the new id is 2: one record moves from slot 2 to slot 3 and the order
        // becomes 0, 1, 2, 3.
        std::memmove(e + new_id + 1, e + new_id, sizeof(fa_plug_in_info) * size_t(count - new_id));
    }
    fa_plug_in_info& e = entries(data)[new_id];
    // After the move the slot still holds the bytes of the entry that was there, its password
    // included. Clearing it also covers the fields that stay unset when there are no settings.
    std::memset(&e, 0, sizeof e);
    e.unique_id = new_id;
    e.file_spec = *spec;
    e.source_filter_index = int32_t(reader);
    e.source_object_type = k_object_wp;
    e.dest_filter_index = int32_t(writer);
    e.object_type = object_type;
    if (const fa_conversion_info* d = fa_cvif(data)) {
        e.options = fa_get_conversion_settings(*d);
        e.adv_options = fa_get_advance_conversion_settings(*d);
        e.write_options = fa_get_write_filter_options(*d);
        e.more_adv_options = d->more_adv_opt;
        e.page_image_scale = d->scale_to_fit_value;
        e.preset_index = d->conv_preset;
        e.batch_preset_index = d->batch_conv_preset;
        e.start_page = d->start_page;
        e.end_page = d->end_page;
        int32_t first = 0;
        e.doc_menu = d->document_index;
        e.page_image_menu = d->page_image_index;
        e.only_image_menu = d->only_images_index;
        // The call is made for the value it stores in first; its result is dropped. The menu index
        // is relative to that value: a saved index of 12 with first at 10 becomes 2. The web page
        // and spreadsheet groups work the same way.
        fa_count_the_number_of_PPT_filter_supported(data, &first);
        e.presentation_menu = d->presentation_index - first;
        fa_count_of_web_page_type_supported(data, &first);
        e.web_page_menu = d->web_page_index - first;
        fa_count_of_spread_sheet_type_supported(data, &first);
        e.spreadsheet_menu = d->spreadsheet_index - first;
        e.page_image_resolution = uint32_t(d->page_image_dpi);
        e.page_image_compression = uint32_t(d->page_image_compression);
        e.only_image_resolution = uint32_t(d->only_images_dpi);
        e.only_image_compression = uint32_t(d->only_images_compression);
        e.img_type = d->image_type;
        e.img_resolution = uint32_t(d->resolution);
        e.img_compression = uint32_t(d->compression);
        pcopy(e.sheet_name, d->sheet_name, sizeof e.sheet_name);
        for (int i = 0; i < 8; ++i) pcopy(e.substitute_fonts[i], d->substitute[i], 256);
    }
    // Not negative here, since a negative outcome was already answered as unsupported.
    e.num_of_pages = enquiry.outcome;
    e.lock_type = enquiry.lock_type;
    // Ownership of the information passes to the entry; fa_delete_items_from_list releases it.
    e.doc_info = enquiry.info;
    if (e.doc_info) {
        auto* info = reinterpret_cast<equirey_info*>(*e.doc_info);
        // Sorted before the substitutes are worked out, so later font indexes count records in
        // name order.
        if (info->font_list && GetHandleSize(static_cast<Handle>(info->font_list)) > 0)
            sort_font_list_records(static_cast<char**>(info->font_list));
        if (!info->fonts_generated) generateFontListForConversion(data, e.doc_info, false, false);
    }
    // The entry keeps no copy of the default password: a protected document
    // is opened with it when needed (fa_entry_open_password).
    *id = new_id;
    return done(0);
}

// Removes the entry and closes the gap, which keeps the ids in ascending order for the search.
// Other entries keep their ids, and the freed one can be given out again. An unknown id changes
// nothing.
void fa_delete_items_from_list(fa_core_handle data, int32_t id) {
    long n = fa_entry_count(data);
    for (long i = 0; i < n; ++i) {
        fa_plug_in_info* e = entries(data);
        if (e[i].unique_id != id) continue;
        DisposeEnquireyHandle(reinterpret_cast<Handle>(e[i].doc_info));
        std::memset(e[i].password, 0, sizeof e[i].password);
        std::memmove(e + i, e + i + 1, sizeof(fa_plug_in_info) * size_t(n - i - 1));
        // An empty list is represented by a null handle, not by one of size 0, so that the next
        // add allocates afresh.
        if (n == 1) {
            DisposeHandle((*data)->conversion_list);
            (*data)->conversion_list = nullptr;
        } else {
            SetHandleSize((*data)->conversion_list, long(sizeof(fa_plug_in_info)) * (n - 1));
        }
        return;
    }
}

void fa_change_dest_plugin_index(fa_core_handle data, int32_t id, int32_t index, bool batch) {
    // With batch set the id is not looked at.
    fa_plug_in_info* e = batch ? fa_batch_entry(data) : fa_find_entry(data, id);
    if (e) e->dest_filter_index = index;
}

void fa_set_object_type(fa_core_handle data, uint32_t obj, int32_t id) {
    if (fa_plug_in_info* e = fa_find_entry(data, id)) e->object_type = obj;
}
