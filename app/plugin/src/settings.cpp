// Per-file conversion settings: the words and numbers of one entry.
#include <cstdio>
#include <cstring>
#include <string>

#include "plugin/docinfo.h"
#include "plugin/entries.h"
#include "plugin/preferences.h"

namespace {

// The entry a setter changes (never the batch entry), locked while it does.
template <class F>
void change(fa_core_handle data, int32_t id, F f) {
    // Setters with a null handle, id -1 or an unknown id change nothing and report nothing.
    if (!data || id == -1) return;
    // The lock keeps the handle's block in place while f works through a pointer to the entry, and
    // is released even when no entry is found.
    HLock(reinterpret_cast<Handle>(data));
    if (fa_plug_in_info* e = fa_find_entry(data, id)) f(*e);
    HUnlock(reinterpret_cast<Handle>(data));
}

fa_plug_in_info* reading(fa_core_handle data, int32_t id) { return fa_find_entry(data, id, true); }

// Only ever turns a flag on. A clear bit leaves *out as it was, so callers zero their flags before
// asking.
void set_bit(uint8_t* out, uint32_t word, uint32_t bit) {
    if (out && (word & bit)) *out = 1;
}

}  // namespace

void fa_get_conversion_kind(fa_core_handle data, uint32_t* conv_kind, int32_t id) {
    const fa_plug_in_info* e = reading(data, id);
    if (!e || !conv_kind) return;
    // The list order decides when several bits are set, since the last match wins: options 0x21
    // first gives 0x1 and then 0x20, so the caller gets 0x20. With none set, *conv_kind keeps its
    // value.
    for (uint32_t bit : {0x1u, 0x20u, 0x10u, 0x800000u, 0x8000000u, 0x40000000u})
        if (e->options & bit) *conv_kind = bit;
}

// With options 0xA, text and table become 1 while graphics and img_resolution keep what the caller
// put there. Null outputs are skipped.
void fa_get_text_graphics_setting(fa_core_handle data, uint8_t* text, uint8_t* table, uint8_t* graphics,
                                  uint8_t* img_resolution, int32_t id) {
    const fa_plug_in_info* e = reading(data, id);
    if (!e) return;
    set_bit(text, e->options, 0x2);
    set_bit(table, e->options, 0x8);
    set_bit(graphics, e->options, 0x4);
    set_bit(img_resolution, e->options, 0x200000);
}

// The same three pointers carry values in or out depending on set, and none may be null. Reading
// an unknown entry leaves them unchanged.
void fa_get_set_PageImage_compression_resolution_options(fa_core_handle data, int32_t* resolution,
                                                         int32_t* compression, int32_t* scale, int32_t id,
                                                         bool set) {
    if (set) {
        change(data, id, [&](fa_plug_in_info& e) {
            e.page_image_resolution = uint32_t(*resolution);
            e.page_image_compression = uint32_t(*compression);
            e.page_image_scale = *scale;
        });
        return;
    }
    if (const fa_plug_in_info* e = reading(data, id)) {
        *resolution = int32_t(e->page_image_resolution);
        *compression = int32_t(e->page_image_compression);
        *scale = e->page_image_scale;
    }
}

void fa_get_set_OnlyImage_compression_resolution_options(fa_core_handle data, int32_t* resolution,
                                                         int32_t* compression, uint8_t* img_resolution,
                                                         int32_t id, bool set) {
    if (set) {
        change(data, id, [&](fa_plug_in_info& e) {
            e.only_image_resolution = uint32_t(*resolution);
            e.only_image_compression = uint32_t(*compression);
            // A zero flag doesn't remove a bit set earlier; the bit goes when the whole options
            // word is replaced, as fa_set_conversion_type does.
            if (*img_resolution) e.options |= 0x200000;
        });
        return;
    }
    // Here a missing entry yields zeros, unlike the page image getter, but *img_resolution is
    // still left alone.
    const fa_plug_in_info* e = reading(data, id);
    *resolution = e ? int32_t(e->only_image_resolution) : 0;
    *compression = e ? int32_t(e->only_image_compression) : 0;
    if (e) set_bit(img_resolution, e->options, 0x200000);
}

void fa_get_pages_setting(fa_core_handle data, uint8_t* all_pages, int32_t* start, int32_t* end, int32_t id,
                          uint8_t* skip_pages) {
    *all_pages = 0;
    const fa_plug_in_info* e = reading(data, id);
    *start = e ? e->start_page : 0;
    *end = e ? e->end_page : 0;
    if (!e) {
        // For id -1 skip_pages is never written, whether or not an entry was found, so the
        // caller's value stands.
        if (id != -1 && skip_pages) *skip_pages = 0;
        return;
    }
    *all_pages = (e->options & 0x40) ? 1 : 0;
    if (id != -1 && skip_pages) *skip_pages = (e->options & 0x2000) ? 1 : 0;
}

void fa_set_pages_setting(fa_core_handle data, int32_t start, int32_t end, int32_t id, bool skip_pages) {
    change(data, id, [&](fa_plug_in_info& e) {
        e.start_page = start;
        e.end_page = end;
        // The bit is only added. Passing false keeps an earlier 0x2000, and bit 0x40, which the
        // getter reports as all_pages, isn't touched by this setter.
        if (skip_pages) e.options |= 0x2000;
    });
}

// All six outputs are always written, with 0 standing for a missing entry, so none of the pointers
// may be null.
void fa_get_conv_menu_index(fa_core_handle data, int32_t* doc, int32_t* page_image, int32_t* only_image,
                            int32_t* presentation, int32_t* web_page, int32_t* spreadsheet, int32_t id) {
    const fa_plug_in_info* e = reading(data, id);
    *doc = e ? e->doc_menu : 0;
    *page_image = e ? e->page_image_menu : 0;
    *only_image = e ? e->only_image_menu : 0;
    *presentation = e ? e->presentation_menu : 0;
    *web_page = e ? e->web_page_menu : 0;
    *spreadsheet = e ? e->spreadsheet_menu : 0;
}

void fa_set_conv_menu_index(fa_core_handle data, int32_t doc, int32_t page_image, int32_t only_image,
                            int32_t presentation, int32_t web_page, int32_t spreadsheet, int32_t id) {
    change(data, id, [&](fa_plug_in_info& e) {
        e.doc_menu = doc;
        e.page_image_menu = page_image;
        e.only_image_menu = only_image;
        e.presentation_menu = presentation;
        e.web_page_menu = web_page;
        e.spreadsheet_menu = spreadsheet;
    });
}

// Starts the entry's options afresh, so call it before the setters that add bits: a 0x2000 from
// fa_set_pages_setting or a 0x200000 from the only-image setter is lost if it came first.
void fa_set_conversion_type(fa_core_handle data, bool word_processing, bool each_page_image, bool only_images,
                            bool presentation, bool web_page, int32_t id) {
    change(data, id, [&](fa_plug_in_info& e) {
        // The flags may be combined, but fa_get_conversion_kind reports just one of them:
        // word_processing with web_page stores 0x8000001 and reads back as 0x8000000.
        uint32_t o = 0;
        if (word_processing) o |= 0x1;
        if (each_page_image) o |= 0x20;
        if (only_images) o |= 0x10;
        if (presentation) o |= 0x800000;
        if (web_page) o |= 0x8000000;
        e.options = o;
        e.adv_options = 0;
    });
}

// Setting replaces whole words rather than merging bits, so a caller changing one flag should read
// the current values, modify them and write all seven back. Every pointer is needed in both
// directions.
void fa_get_set_conversion_options(fa_core_handle data, uint32_t* options, uint32_t* adv, uint32_t* write,
                                   uint32_t* tfl, int32_t* img_type, int32_t* compression, int32_t* dpi,
                                   int32_t id, bool set) {
    if (set) {
        change(data, id, [&](fa_plug_in_info& e) {
            e.options = *options;
            e.adv_options = *adv;
            e.write_options = *write;
            e.tfl_options = *tfl;
            e.img_type = uint32_t(*img_type);
            e.img_compression = uint32_t(*compression);
            e.img_resolution = uint32_t(*dpi);
        });
        return;
    }
    if (const fa_plug_in_info* e = reading(data, id)) {
        *options = e->options;
        *adv = e->adv_options;
        *write = e->write_options;
        *tfl = e->tfl_options;
        *img_type = int32_t(e->img_type);
        *compression = int32_t(e->img_compression);
        *dpi = int32_t(e->img_resolution);
    }
}

// Both indexes travel together; to change one, read the pair first. A missing entry leaves the
// outputs untouched.
void fa_get_set_conversion_preset(fa_core_handle data, int32_t* preset, int32_t* batch, int32_t id,
                                  bool set) {
    if (set) {
        change(data, id, [&](fa_plug_in_info& e) {
            e.preset_index = *preset;
            e.batch_preset_index = *batch;
        });
    } else if (const fa_plug_in_info* e = reading(data, id)) {
        *preset = e->preset_index;
        *batch = e->batch_preset_index;
    }
}

void fa_set_get_more_adv_option(fa_core_handle data, uint32_t* more, int32_t id, bool set) {
    if (set)
        change(data, id, [&](fa_plug_in_info& e) { e.more_adv_options = *more; });
    else if (const fa_plug_in_info* e = reading(data, id))
        *more = e->more_adv_options;
}

// Also writes the name when set is true. The name is a Pascal string, so its length byte plus that
// many bytes are copied: a length of 5 moves 6 bytes. As the length can reach 255, a buffer for
// reading needs 256 bytes.
void fa_get_sheet_name(fa_core_handle data, unsigned char* sheet, int32_t id, bool set) {
    if (!sheet || id == -1) return;
    if (set) {
        change(data, id, [&](fa_plug_in_info& e) { std::memcpy(e.sheet_name, sheet, size_t(sheet[0]) + 1); });
    } else if (const fa_plug_in_info* e = fa_find_entry(data, id)) {
        std::memcpy(sheet, e->sheet_name, size_t(e->sheet_name[0]) + 1);
    }
}

// Appends the page list to whatever text already holds, so the buffer must contain a terminated
// string on entry, even if empty. Consecutive pages are folded into ranges. Without document
// information the type is -1 and text stays as it was.
void fa_get_pages_orientation_info(int32_t id, int32_t* type, char* text, size_t size) {
    const fa_plug_in_info* e = gCoreHandle ? fa_find_entry(gCoreHandle, id) : nullptr;
    if (!e || !type || !text || size == 0) return;
    if (!e->doc_info) {
        *type = -1;
        return;
    }
    const auto* info = reinterpret_cast<const equirey_info*>(*e->doc_info);
    *type = info->orientation ? 1 : 0;
    std::string out(text, strnlen(text, size));
    if (Handle pages = static_cast<Handle>(info->page_list)) {
        // The handle holds 32-bit page numbers, hence four bytes to a page.
        long n = GetHandleSize(pages) / 4;
        const auto* p = reinterpret_cast<const uint32_t*>(*pages);
        uint32_t run_start = 0;
        for (long i = 0; i < n; ++i) {
            if (i == 0) {
                out += std::to_string(p[0]);
                run_start = p[0];
                continue;
            }
            // A gap closes the previous run and opens another. Pages 1, 2, 3, 7 give "1", nothing
            // for 2 and 3, then "-3" and ", 7", which makes "1-3, 7". A run of one page gets no
            // dash.
            if (p[i - 1] + 1 != p[i]) {
                if (run_start < p[i - 1]) out += "-" + std::to_string(p[i - 1]);
                out += ", " + std::to_string(p[i]);
                // No gap will follow the last page, so a run still open there is closed here:
                // pages 4, 5 end as "4-5".
                run_start = p[i];
            } else if (i == n - 1) {
                out += "-" + std::to_string(p[i]);
            }
        }
    }
    // Cut to leave room for the final 0. The earlier check for a size of 0 keeps size - 1 from
    // wrapping round.
    size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(text, out.data(), n);
    text[n] = 0;
}

// Works on the batch entry, which the setters going through change() refuse to touch.
void fa_set_conv_settings_for_preview(fa_core_handle data, int32_t start, int32_t end, int32_t zoom) {
    fa_plug_in_info* e = fa_batch_entry(data);
    if (!e) return;
    e->start_page = start;
    // Assigned, not added, so nothing from an earlier preview or batch run survives in the
    // options.
    e->options = 0x80;
    const fa_prvd_record* prvd = fa_prvd(data);
    if (prvd && prvd->native_prev) {
        e->options |= 0x20 | 0x80000;
        // A native preview covers the start page alone, and the end argument is ignored.
        e->end_page = start;
        e->img_type = tvmac_fcc("JPEG");
    } else {
        e->options |= 0x1 | 0x2000 | 0x1000 | 0x40000;
        e->end_page = end;
    }
    // Zoom 2, 3 and 4 each add one bit and other values add none. A native preview at zoom 3 ends
    // with 0x80, 0x20, 0x80000 and 0x200, that is 0x802A0.
    if (zoom == 2) e->options |= 0x100;
    if (zoom == 3) e->options |= 0x200;
    if (zoom == 4) e->options |= 0x400;
}
