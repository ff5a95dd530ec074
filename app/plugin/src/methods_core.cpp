// Method wrappers of start-up, filter lists, the conversion list, per-file
// settings, document information and fonts. Each turns the runtime's
// records into the core routine's data and back; the routines are named
// after the methods without "rb_".
#include <cstring>

#include "methods.h"
#include "methods_internal.h"
#include "plugin/docinfo.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"

using namespace appcore;

namespace appcore_methods {

// --- start-up, core record, shutdown and small utilities ---------------------
int32_t rb_fa_init_app(uint8_t set) { return int32_t(fa_init_app(set != 0)); }

uint8_t rb_fa_check_if_japanese_character(tvgui_string* data, int32_t index) {
    // The text goes over as a C string, and the index is passed on unchanged.
    return fa_check_if_japanese_character(rt_cstring(data), index) ? 1 : 0;
}

int32_t rb_fa_get_font_flag() { return int32_t(fa_get_font_flag()); }
int32_t rb_fa_get_application_version() { return int32_t(fa_get_application_version()); }

int32_t rb_fa_init_core_handle(tvgui_string* filename, int32_t wptr) {
    // Held in a named variable so that the converted name lives until the core call has returned.
    pstr name(filename);
    int32_t token = fa_init_core_handle(name, wptr);
    // The alert is shown here, so a caller that gets 0 only has to stop.
    if (!token) fa_display_alert(k_fa_memory);
    return token;
}

void rb_fa_getdocumentkindstring(int32_t vrefnum, tvgui_string* filetype, tvgui_string* creator,
                                 tvgui_string** appname) {
    // Packs the first four characters into a type code, first character highest, and fills short
    // texts with spaces. "AB" gives 0x41, 0x42, 0x20, 0x20, which is 0x41422020; a null text gives
    // 0x20202020.
    auto code = [](tvgui_string* s) {
        const uint8_t* p = rt_pstring(s);
        uint32_t v = 0;
        // p[0] is the length byte, so character i sits at p[1 + i]. The test on p[0] keeps the
        // loop from reading past a short text.
        for (int i = 0; i < 4; ++i) v = v << 8 | (p && i < p[0] ? p[1 + i] : ' ');
        return v;
    };
    unsigned char kind[256];
    // The buffer is not initialised, so it may be read only after the core reports that it filled
    // it.
    if (fa_getdocumentkindstring(short(vrefnum), code(filetype), code(creator), kind)) put(appname, kind);
}

uint8_t rb_fa_check_if_file_is_same(tvgui_folder_item* f1, tvgui_folder_item* f2) {
    FSSpec a, b;
    // Both specs must be filled before the comparison, as neither is initialised above.
    if (!spec_of(f1, &a) || !spec_of(f2, &b)) return 0;
    return fa_check_if_file_is_same(&a, &b) ? 1 : 0;
}

// Icons and focus rings are drawn by the runtime's windows; the plug-in has
// nothing to draw them with.
void rb_fa_plotcicon(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void rb_fa_draw_focus_rect(int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void rb_fa_enable_osX_preference() {}

void rb_fa_set_flag_during_add(int32_t data, uint8_t flag) { fa_set_flag_during_add(core(data), flag != 0); }
void rb_fa_set_background_flag(uint8_t flag) { fa_set_background_flag(flag != 0); }
void rb_fa_quit(int32_t data) { fa_quit(core(data)); }

tvgui_folder_item* rb_fa_newfolderitem(int32_t vol, int32_t dir, tvgui_string* name) {
    pstr n(name);
    FSSpec spec;
    // Volume reference numbers are 16 bits wide in the File Manager, hence the cast; the directory
    // id keeps its 32 bits.
    if (!fa_newfolderitem_spec(short(vol), dir, n, &spec)) return nullptr;
    return rt_folder_item(spec);
}

tvgui_folder_item* rb_fa_get_default_fsspec(uint8_t dest_fldr) {
    FSSpec spec{};
    long rc = fa_get_default_fsspec(&spec, dest_fldr != 0);
    // dupFNErr only says that a file of that name already exists. The spec still names it, so the
    // code is accepted like success; other errors give null.
    if (rc != 0 && rc != dupFNErr) return nullptr;
    return rt_folder_item(spec);
}

void rb_fa_lock_unlock_folder(tvgui_folder_item* f, uint8_t lock) {
    FSSpec spec;
    // An item without a file spec is ignored, and the caller gets no sign of it.
    if (spec_of(f, &spec)) fa_lock_unlock_folder(&spec, lock != 0);
}

int32_t rb_fa_get_font_id_by_name(tvgui_string* fontname) {
    pstr n(fontname);
    // Installed families are numbered by their script: Roman ones 0.
    long script = fa_get_font_scriptCode(n);
    // Gives each script after Roman a block of 512 numbers starting at 16384: script 1 gives
    // 16384, script 2 gives 16384 + 512 = 16896. Negative results from the lookup fall in with
    // Roman and give 0.
    return script <= 0 ? 0 : int32_t(16384 + (script - 1) * 512);
}

// --- filter lists ---------------------------------------------------------------
int32_t rb_fa_call_read_plugins(int32_t data, tvgui_string* foldername, int32_t type) {
    pstr folder(foldername);
    long rc = fa_call_read_plugins(core(data), folder, short(type));
    // A missing folder is turned into the application's own "no engine" code. The background flag
    // is set first, so it already holds when reported() gets the code.
    if (rc == fnfErr) {
        fa_set_background_flag(true);
        rc = k_fa_no_engine;
    }
    // This code is swapped for 1163 and returned directly, without going through reported().
    if (rc == -2804) return 1163;
    return reported(rc);
}

int32_t rb_fa_count_the_number_of_filter_supported(int32_t data, int32_t type) {
    return int32_t(fa_count_the_number_of_filter_supported(core(data), short(type)));
}

tvgui_string* rb_fa_retrieve_application_name(int32_t data, int32_t type, int32_t index) {
    // Zeroed so that the text is empty, length byte 0, if the core writes no name for this index.
    unsigned char name[256] = {0};
    fa_retrieve_application_name(core(data), short(type), index, name);
    return rt_new_string(name);
}

int32_t rb_fa_count_of_web_page_type_supported(int32_t data, int32_t* index) {
    // The count is the return value; the index pointer goes to the core unchanged, as in the two
    // counting methods below.
    return int32_t(fa_count_of_web_page_type_supported(core(data), index));
}
int32_t rb_fa_count_of_spread_sheet_type_supported(int32_t data, int32_t* index) {
    return int32_t(fa_count_of_spread_sheet_type_supported(core(data), index));
}
int32_t rb_fa_count_the_number_of_PPT_filter_supported(int32_t data, int32_t* index) {
    return int32_t(fa_count_the_number_of_PPT_filter_supported(core(data), index));
}

// --- conversion list --------------------------------------------------------------
int32_t rb_fa_create_unique_id(int32_t data, tvgui_folder_item* f, tvgui_string** appname,
                               tvgui_string** destappname, int32_t* id, int32_t* num_of_pages,
                               int32_t* lock_type) {
    *id = -1;
    FSSpec spec;
    // The id was set to -1 above, which is how the caller can tell this 0 from a file that was
    // added.
    if (!spec_of(f, &spec)) return 0;
    unsigned char reader[256] = {0}, writer[256] = {0};
    // Starts at -1 so that a core call that sets no destination can be recognised below.
    int32_t dest = -1;
    long rc = fa_create_unique_id(core(data), &spec, reader, writer, id, &dest, num_of_pages, lock_type);
    if (rc != 0) {
        *id = -1;
        // These three codes are ordinary outcomes of adding a file and go back without an alert,
        // leaving the answer to the caller. Other codes show an alert first and are then returned
        // too.
        if (rc == k_fa_duplicate || rc == k_fa_unsupported || rc == k_fa_again) return int32_t(rc);
        fa_display_alert(rc);
        return int32_t(rc);
    }
    // The two names are checked separately: a file can have a reader but no destination yet, and
    // then only the first text is replaced.
    if (*id != -1) put(appname, reader);
    if (dest != -1) put(destappname, writer);
    return 0;
}

void rb_fa_change_dest_plugin_index(int32_t data, int32_t type, int32_t index, uint8_t batch) {
    fa_change_dest_plugin_index(core(data), type, index, batch != 0);
}
void rb_fa_delete_items_from_list(int32_t data, int32_t uniqueid) {
    fa_delete_items_from_list(core(data), uniqueid);
}
int32_t rb_fa_get_object_type(int32_t data, int32_t type) {
    // The last argument selects which value of the entry is looked up: 5 for the object type here,
    // 2 for the destination plug-in and 1 for the source plug-in in the next two methods. The
    // numbers must match those the core lookup expects.
    return int32_t(fa_get_listindex_from_id(core(data), type, 5));
}
int32_t rb_fa_get_dest_plugin_index(int32_t data, int32_t type) {
    return int32_t(fa_get_listindex_from_id(core(data), type, 2));
}
int32_t rb_fa_get_source_plugin_index(int32_t data, int32_t type) {
    return int32_t(fa_get_listindex_from_id(core(data), type, 1));
}

tvgui_folder_item* rb_fa_return_folderitem(int32_t data, int32_t id) {
    const fa_plug_in_info* e = fa_find_entry(core(data), id);
    // The item is built from the entry's stored spec, and an unknown id gives null.
    return e ? rt_folder_item(e->file_spec) : nullptr;
}

void rb_fa_set_object_type(int32_t data, int32_t obj, int32_t index) {
    // The object type travels as Integer in the declaration but is unsigned in the core; the cast
    // keeps its bit pattern.
    fa_set_object_type(core(data), uint32_t(obj), index);
}

void rb_fa_get_source_folder_item(int32_t data, int32_t type, tvgui_folder_item** item, uint8_t flag) {
    fa_core_handle c = core(data);
    // With the flag set, type is not looked at and the batch entry is used. Otherwise type is the
    // id of a listed file.
    const fa_plug_in_info* e = flag ? fa_batch_entry(c) : fa_find_entry(c, type);
    // An id not in the list gives the first entry's file; an empty list none.
    if (!e && !flag) e = fa_entry_at(c, 0);
    // A missing batch entry has no fallback, so the caller's item then stays as it was.
    if (e && item) *item = rt_folder_item(e->file_spec);
}

// --- per-file settings ---------------------------------------------------------------
void rb_fa_get_text_graphics_setting(int32_t data, uint8_t* text, uint8_t* table, uint8_t* graphics,
                                     uint8_t* img_resolution, int32_t index) {
    // The ByRef pointers go straight through, so the core works on the runtime's own variables.
    // The settings methods below do the same for their numbers and bytes; only texts need a buffer
    // in between.
    fa_get_text_graphics_setting(core(data), text, table, graphics, img_resolution, index);
}
void rb_fa_get_pages_setting(int32_t data, uint8_t* text, int32_t* start, int32_t* end, int32_t index,
                             uint8_t* skip) {
    fa_get_pages_setting(core(data), text, start, end, index, skip);
}
void rb_fa_set_conversion_type(int32_t data, uint8_t wp, uint8_t page_image, uint8_t only_images, uint8_t ppt,
                               uint8_t web, int32_t index) {
    fa_set_conversion_type(core(data), wp, page_image, only_images, ppt, web, index);
}
void rb_fa_set_pages_setting(int32_t data, int32_t start, int32_t end, int32_t index, uint8_t skip) {
    fa_set_pages_setting(core(data), start, end, index, skip != 0);
}
void rb_fa_set_conv_menu_index(int32_t data, int32_t doc, int32_t page_image, int32_t only_image,
                               int32_t pres, int32_t web, int32_t ss, int32_t index) {
    // The six menu indexes must stay in this order, document, page image, image only,
    // presentation, web, spreadsheet, as their equal types hide a swap. The getter below uses the
    // same order.
    fa_set_conv_menu_index(core(data), doc, page_image, only_image, pres, web, ss, index);
}
void rb_fa_get_conv_menu_index(int32_t data, int32_t* doc, int32_t* page_image, int32_t* only_image,
                               int32_t* pres, int32_t* web, int32_t* ss, int32_t index) {
    fa_get_conv_menu_index(core(data), doc, page_image, only_image, pres, web, ss, index);
}
void rb_fa_get_conversion_kind(int32_t data, uint32_t* kind, int32_t index) {
    fa_get_conversion_kind(core(data), kind, index);
}
void rb_fa_set_conv_settings_for_preview(int32_t data, int32_t start, int32_t end, int32_t zoom) {
    fa_set_conv_settings_for_preview(core(data), start, end, zoom);
}
void rb_fa_get_set_PageImage_compression_resolution_options(int32_t data, int32_t* res, int32_t* comp,
                                                            int32_t* scale, int32_t index, uint8_t set) {
    fa_get_set_PageImage_compression_resolution_options(core(data), res, comp, scale, index, set != 0);
}
void rb_fa_get_set_OnlyImage_compression_resolution_options(int32_t data, int32_t* res, int32_t* comp,
                                                            uint8_t* img_res, int32_t index, uint8_t set) {
    fa_get_set_OnlyImage_compression_resolution_options(core(data), res, comp, img_res, index, set != 0);
}
void rb_fa_get_set_conversion_options(int32_t data, uint32_t* options, uint32_t* adv, uint32_t* write,
                                      uint32_t* tfl, int32_t* img_type, int32_t* compression, int32_t* dpi,
                                      int32_t id, uint8_t set) {
    fa_get_set_conversion_options(core(data), options, adv, write, tfl, img_type, compression, dpi, id,
                                  set != 0);
}
void rb_fa_get_pages_orientation_info(int32_t id, int32_t* type, tvgui_string** text) {
    // Room for 1000 characters and the closing zero. This is a C string, unlike the Pascal buffers
    // of the neighbouring methods.
    char buf[1001] = {0};
    fa_get_pages_orientation_info(id, type, buf, sizeof buf);
    // There is no data argument to look the record up from, so the global handle is used; it is
    // tested before the search because it can be null. An unknown id leaves the text alone instead
    // of replacing it with an empty one.
    if (text && gCoreHandle && fa_find_entry(gCoreHandle, id)) *text = rt_new_string(std::string_view(buf));
}
void rb_fa_get_sheet_name(int32_t data, tvgui_string** sheet, int32_t id, uint8_t set) {
    unsigned char buf[256] = {0};
    // Copies the length byte and all 255 possible characters. The pstr is a temporary that ends
    // with this statement, so keeping a pointer to its bytes would leave it dangling.
    if (set && sheet) std::memcpy(buf, pstr(*sheet).bytes, 256);
    fa_get_sheet_name(core(data), buf, id, set != 0);
    // The buffer is still empty if the id is unknown, and writing it back would wipe the caller's
    // text; hence the search. After a set nothing is written back.
    if (!set && fa_find_entry(core(data), id)) put(sheet, buf);
}
void rb_fa_get_set_conversion_preset(int32_t data, int32_t* preset, int32_t* batch, int32_t id, uint8_t set) {
    fa_get_set_conversion_preset(core(data), preset, batch, id, set != 0);
}
void rb_set_get_more_adv_option(int32_t data, uint32_t* more, int32_t id, uint8_t flag) {
    fa_set_get_more_adv_option(core(data), more, id, flag != 0);
}

// --- document information and passwords -------------------------------------------
void rb_fa_reset_substitution_fonts(int32_t id) { fa_reset_substitution_fonts(id); }

void rb_fa_get_set_Pref_password(int32_t data, tvgui_string** password, uint8_t set) {
    unsigned char buf[256] = {0};
    // The text is taken in only when setting. When reading, the buffer goes to the core empty and
    // is filled there.
    if (set && password) std::memcpy(buf, pstr(*password).bytes, 256);
    fa_get_set_Pref_password(core(data), buf, set != 0);
    // No entry is searched for here, since this password belongs to the preferences and not to a
    // listed file.
    if (!set) put(password, buf);
    // The buffer held a password, so it is cleared before the method ends. A return added above
    // this line would skip the clearing.
    std::memset(buf, 0, sizeof buf);
}

void rb_fa_get_set_password(int32_t data, int32_t* lock_type, tvgui_string** password, int32_t id,
                            uint8_t set) {
    unsigned char buf[256] = {0};
    if (set && password) std::memcpy(buf, pstr(*password).bytes, 256);
    fa_get_set_password(core(data), lock_type, buf, id, set != 0);
    // For an unknown id the caller's text stays as it was, but the clearing below still runs.
    if (!set && fa_find_entry(core(data), id)) put(password, buf);
    std::memset(buf, 0, sizeof buf);
}

uint8_t rb_fa_get_fontname_support(int32_t data, int32_t id, tvgui_string** fontname, int32_t*,
                                   int32_t font_count) {
    unsigned char name[256] = {0};
    // On failure the method leaves before the name is copied, so the caller's text is unchanged.
    if (!fa_get_fontname_support(core(data), id, name, font_count)) return 0;
    put(fontname, name);
    return 1;
}

void rb_fa_document_inspector_info(int32_t data, int32_t id, uint8_t substitute, tvgui_string* password,
                                   int32_t* page_num) {
    // Keeps the converted password in place for the whole core call, which takes it as a Pascal
    // string.
    pstr p(password);
    fa_document_inspector_info(core(data), id, substitute != 0, p, page_num);
}

uint8_t rb_fa_get_doc_insp_description(int32_t data, int32_t id, tvgui_string** producer,
                                       tvgui_string** created, tvgui_string** author, tvgui_string** title,
                                       tvgui_string** subject, tvgui_string** keyword, double* pdf_version,
                                       double* page_width, double* page_height, tvgui_string** application,
                                       uint8_t* filetype, tvgui_string* password) {
    pstr p(password);
    fa_doc_description d;
    // The record may be read only after this succeeds. Leaving here also means the outputs change
    // together or not at all.
    if (!fa_get_doc_insp_description(core(data), id, &d, p)) return 0;
    put(producer, d.producer);
    put(created, d.created);
    put(author, d.author);
    put(title, d.title);
    put(subject, d.subject);
    put(keyword, d.keywords);
    put(application, d.application);
    // The number outputs are optional: a null pointer skips that value and the rest are still
    // written.
    if (pdf_version) *pdf_version = d.pdf_version;
    if (page_width) *page_width = d.page_width;
    if (page_height) *page_height = d.page_height;
    if (filetype) *filetype = d.filetype;
    return 1;
}

void rb_fa_get_doc_restriction(int32_t data, int32_t id, uint8_t* printing, uint8_t* assembly,
                               uint8_t* accessibility, uint8_t* extraction, uint8_t* commenting,
                               uint8_t* forms, uint8_t* signing, uint8_t* templates) {
    // The core receives one array and tells the permissions apart by position alone, so this order
    // has to match its own. Signing is element 6, for example.
    uint8_t* flags[8] = {printing,   assembly, accessibility, extraction,
                         commenting, forms,    signing,       templates};
    fa_get_doc_restriction(core(data), id, flags);
}

uint8_t rb_fa_get_PDF_Appl_description(int32_t data, int32_t id, tvgui_string** application,
                                       tvgui_string* password) {
    pstr p(password);
    unsigned char app[256] = {0};
    // As with the full description, 0 means that the application text has not been touched.
    if (!fa_get_PDF_Appl_description(core(data), id, app, p)) return 0;
    put(application, app);
    return 1;
}

// --- fonts of a conversion ----------------------------------------------------------
int32_t rb_fa_check_if_font_japanese(tvgui_string* name) {
    pstr n(name);
    return int32_t(fa_check_if_font_japanese(n));
}

void rb_fa_get_next_unsupported_font(int32_t data, tvgui_string** name, int32_t font_index, uint8_t* found,
                                     uint8_t* is_tfl, int32_t id) {
    unsigned char buf[256] = {0};
    fa_get_next_unsupported_font(core(data), buf, font_index, found, is_tfl, id);
    // The name is copied only on a hit. If found is null there is no way to see a hit, and the
    // name is not copied either.
    if (found && *found) put(name, buf);
}

void rb_fa_get_font_list_data(int32_t data, int32_t unmapped, int32_t id, tvgui_string** sub, uint8_t* yet,
                              int32_t* language) {
    unsigned char buf[256] = {0};
    // Checked before the core call, so an unknown id leaves yet and language unchanged as well as
    // the substitute's name.
    if (!fa_find_entry(core(data), id)) return;
    fa_get_font_list_data(core(data), unmapped, id, buf, yet, language);
    put(sub, buf);
}

void rb_fa_set_font_list_data(int32_t data, int32_t unmapped, int32_t id, int32_t font_index,
                              int32_t language) {
    // The substitute is chosen by its index in the font list, while the getter above returns it by
    // name.
    fa_set_font_list_data(core(data), unmapped, id, font_index, language);
}

void rb_fa_get_fontlist(int32_t language, tvgui_string** name, int32_t font_index, uint8_t* found) {
    unsigned char buf[256] = {0};
    fa_get_fontlist(language, buf, font_index, found);
    // Past the last match the caller keeps the previous name, so found has to be checked and not
    // the text.
    if (found && *found) put(name, buf);
}

void rb_fa_get_Wd_Pres_substitute_font(int32_t data, int32_t id, tvgui_string** english,
                                       tvgui_string** japanese, tvgui_string** trad, tvgui_string** chinese,
                                       tvgui_string** korean, tvgui_string** symbolic) {
    // Six Pascal buffers, all zeroed, so a script for which the core gives no substitute ends up
    // as an empty text.
    unsigned char b[6][256] = {};
    // The core takes an array of pointers to the buffers. Its order and that of outs below must
    // stay the same, or a font would land under the wrong script.
    unsigned char* names[6] = {b[0], b[1], b[2], b[3], b[4], b[5]};
    fa_get_Wd_Pres_substitute_font(core(data), id, names);
    tvgui_string** outs[6] = {english, japanese, trad, chinese, korean, symbolic};
    // All six are written without a check on the id, so earlier texts in these variables are
    // replaced each time.
    for (int i = 0; i < 6; ++i) put(outs[i], names[i]);
}

// --- font lists -----------------------------------------------------------------------
int32_t rb_MyGetFontObjects() { return int32_t(MyGetFontObjects()); }
void rb_generate_fontlist_for_conversion(int32_t data, int32_t uniqueid, uint8_t ios) {
    // The byte becomes a bool that tells the core whether the list is meant for iOS.
    fb_generate_fontlist_for_conversion(core(data), uniqueid, ios != 0);
}
int32_t rb_MyGetFontIOSObjects() { return int32_t(MyGetFontIOSObjects()); }

// --- typeface library ---------------------------------------------------------------------
void rb_fa_get_tfl_font_record(tvgui_string** name, tvgui_string** sub, int32_t index, uint32_t* lan_type,
                               uint8_t* found) {
    unsigned char a[256] = {0}, b[256] = {0};
    fa_get_tfl_font_record(a, b, index, lan_type, found);
    // Both names belong to one record and are copied together, so the caller never sees a new name
    // beside an old substitute.
    if (found && *found) {
        put(name, a);
        put(sub, b);
    }
}
void rb_init_dispose_stnry_db(uint8_t init_flag, uint8_t flag_close_db, int32_t type) {
    // Both bytes count as true for any nonzero value, and the type is handed over as an unsigned
    // number.
    init_dispose_stnry_db(init_flag != 0, flag_close_db != 0, uint32_t(type));
}
void rb_fa_set_tfl_font_record(int32_t tfl_font_index, int32_t sub_font_index) {
    fa_set_tfl_font_record(tfl_font_index, sub_font_index);
}
void rb_fa_modify_tfl_database() {
    // The database reference is global and may be null, in which case the call is skipped. The
    // four characters are packed into a type code that tells the routine which records to work on.
    if (g_stnry_database_pref) ModifyTypeFaceDatabase(g_stnry_database_pref, tvmac_fcc("FDFT"));
}

}  // namespace appcore_methods
