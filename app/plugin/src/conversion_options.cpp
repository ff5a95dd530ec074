// The options record of one conversion, built from a list entry or the
// batch entry, and its adjustment before the write.
#include <cstring>

#include "afs/afs.h"
#include "plugin/conversion.h"
#include "plugin/docinfo.h"
#include "plugin/preferences.h"

namespace {

// The engine's picture objects: records of 140 bytes, each with the
// handle of its data at byte 80.
constexpr long k_picture_object_size = 140;
constexpr long k_picture_data_offset = 80;
constexpr uint32_t k_all_pages = 0x40;

void* slot(const conversion_options* o, int n) { return o->slots[n]; }

// Emptying the slot after the release lets a later call on the same slot find nothing to free.
void free_ptr_slot(conversion_options* o, int n) {
    if (Ptr p = static_cast<Ptr>(o->slots[n]); p && IsPointerValid(p)) DisposePtr(p);
    o->slots[n] = nullptr;
}

// A length-prefixed name as a new block: length byte, the bytes, a NUL.
Ptr font_name_block(const unsigned char* name) {
    if (!name || name[0] == 0) return nullptr;
    // Two bytes more than the length: a five-letter name takes 7, for the length byte, the letters
    // and the closing NUL.
    Ptr p = NewPtrClear(long(name[0]) + 2);
    if (p) std::memcpy(p, name, size_t(name[0]) + 1);
    return p;
}

}  // namespace

void clear_string(void* buffer, long n) {
    if (buffer && n > 0) std::memset(buffer, 0, size_t(n));
}

// On success the caller owns *out and releases it with fa_dispose_conversion_options; on failure
// *out is null. The block starts zeroed, so whatever is not set below stays 0.
long fa_build_conversion_options(fa_core_handle data, const fa_plug_in_info* e, bool batch,
                                 conversion_options** out) {
    *out = nullptr;
    if (!e) return paramErr;
    auto* o = reinterpret_cast<conversion_options*>(NewPtrClear(sizeof(conversion_options)));
    if (!o) return k_fa_memory;
    o->kind = e->options;
    o->adv_options = e->adv_options;
    o->write_options = e->write_options;
    o->first_page = uint32_t(e->start_page);
    o->last_page = uint32_t(e->end_page);
    // "All pages" leaves the range fields as they were last set; the
    // engine reads only the range, so the range says all pages.
    if (e->options & k_all_pages) {
        o->first_page = 1;
        o->last_page = uint32_t(e->num_of_pages);
    }
    // A page count of 0 makes the last page 0 too.
    if (o->last_page > uint32_t(e->num_of_pages)) o->last_page = uint32_t(e->num_of_pages);
    const bool page_image = e->options & conversion_kind::kPageImages;
    const bool only_images = e->options & conversion_kind::kOnlyImages;
    // Page images win when both image bits are set, since resolution and compression have one
    // field each.
    if (page_image) {
        o->resolution = e->page_image_resolution;
        o->compression = e->page_image_compression;
    } else if (only_images) {
        o->resolution = e->only_image_resolution;
        o->compression = e->only_image_compression;
    } else if (!batch || (e->options & (conversion_kind::kWordProcessing | conversion_kind::kPresentation))) {
        // A batch entry that is neither word processing nor presentation skips this and keeps 0 in
        // both fields.
        o->resolution = e->img_resolution;
        o->compression = e->img_compression;
    }
    if (batch || (!page_image && !only_images)) {
        o->image_type = e->img_type;
        o->page_image_scale = int16_t(e->page_image_scale);
    }
    unsigned char password[256] = {0};
    fa_entry_open_password(data, e, password);
    o->slots[conversion_slot::kPassword] = fa_new_utf16_password(password);
    // The plain password is wiped from the stack as soon as the slot has been filled.
    clear_string(password, sizeof password);
    fa_set_sub_fonts_in_conv_option(data, batch ? -1 : e->unique_id, o);
    *out = o;
    return 0;
}

// An unknown id falls back to the first entry. The new record is built before the old one is
// released, so a failed build leaves the current options in place.
long fa_create_file_options(fa_core_handle data, int32_t id) {
    if (!data) return paramErr;
    const fa_plug_in_info* e = fa_find_entry(data, id);
    if (!e) e = fa_entry_at(data, 0);
    if (!e) return paramErr;
    conversion_options* o = nullptr;
    if (long rc = fa_build_conversion_options(data, e, false, &o); rc != 0) return rc;
    fa_dispose_conversion_options((*data)->options);
    (*data)->options = o;
    return 0;
}

// The font list slot borrows the handle from the entry's document information, so that must
// outlive the use of these options. The eight substitute names are copies that the record owns. Id
// -1 means the batch entry and has no fallback to the first entry.
void fa_set_sub_fonts_in_conv_option(fa_core_handle data, int32_t id, conversion_options* o) {
    if (!data || !o) return;
    const fa_plug_in_info* e = id == -1 ? fa_batch_entry(data) : fa_find_entry(data, id);
    if (!e && id != -1) e = fa_entry_at(data, 0);
    if (e && e->doc_info) {
        Handle fonts = static_cast<Handle>(reinterpret_cast<const equirey_info*>(*e->doc_info)->font_list);
        if (fonts && GetHandleSize(fonts) > 0) o->slots[conversion_slot::kFontList] = fonts;
    }
    if (const fa_conversion_info* settings = fa_cvif(data)) {
        for (int i = 0; i < 8; ++i) {
            // Freeing the earlier name first allows this to run again on a record already filled.
            free_ptr_slot(o, conversion_slot::kSubstFontFirst + i);
            o->slots[conversion_slot::kSubstFontFirst + i] = font_name_block(settings->substitute[i]);
        }
    }
}

// For a presentation, clears the option bits listed here and leaves the image type as built. Any
// other kind only gets its image type set: BMPf for word processing with byte44 set, PICT
// otherwise.
void set_options_for_presentation_write(conversion_options* o) {
    if (!o) return;
    if (o->kind & conversion_kind::kPresentation) {
        // Together these bits are 0xD000E, so a kind of 0xF000F would keep 0x20001 at this point.
        o->kind &= ~(0x2u | 0x40000u | 0x8u | 0x4u | 0x10000u | 0x80000u);
        o->adv_options &= ~(0x2u | 0x80u | 0x100u | 0x200u | 0x400u);
        if (o->kind & conversion_kind::kFlowing) o->kind &= ~0x1000000u;
        const bool only_text = o->kind & conversion_kind::kExtractText;
        if (only_text) o->kind &= ~0x20000u;
        if (o->kind & conversion_kind::kExtractImages) o->kind &= ~(0x1000000u | 0x20000u);
        if (only_text) o->kind &= ~(0x200000u | 0x100000u);
        return;
    }
    o->image_type =
        (o->byte44 && (o->kind & conversion_kind::kWordProcessing)) ? tvmac_fcc("BMPf") : tvmac_fcc("PICT");
}

// Releases what the record owns: the password, the substitute names, the skipped pages, the
// pictures and finally the block itself. Null is accepted, so callers may pass options that were
// never made.
void fa_dispose_conversion_options(conversion_options* o) {
    if (!o) return;
    fa_wipe_utf16_password(&o->slots[conversion_slot::kPassword]);
    for (int i = conversion_slot::kSubstFontFirst; i <= conversion_slot::kSubstFontLast; ++i)
        free_ptr_slot(o, i);
    free_ptr_slot(o, conversion_slot::kSkippedPages);
    // Picture objects a read made and no write took.
    if (Handle pictures = static_cast<Handle>(slot(o, conversion_slot::kPictures))) {
        // Only whole records count: 300 bytes hold 2, and the last 20 are left alone.
        long n = GetHandleSize(pictures) / k_picture_object_size;
        for (long i = 0; i < n; ++i) {
            Handle h = nullptr;
            // The handle is copied out bytewise because it can be misaligned: in the second record
            // it lies at 140 + 80 = 220, which is no multiple of 8.
            std::memcpy(&h, *pictures + i * k_picture_object_size + k_picture_data_offset, sizeof h);
            if (h) DisposeHandle(h);
        }
        // The array goes last, as the loop reads the inner handles out of it.
        DisposeHandle(pictures);
    }
    o->slots[conversion_slot::kPictures] = nullptr;
    // The list still belongs to the entry's document information, so it is forgotten here and not
    // disposed.
    o->slots[conversion_slot::kFontList] = nullptr;
    DisposePtr(reinterpret_cast<Ptr>(o));
}
