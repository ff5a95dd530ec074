// Method wrappers of a conversion: the in-process steps, the page preview
// and the conversion through the server.
#include "methods.h"
#include "methods_internal.h"
#include "plugin/conversion.h"
#include "plugin/preferences.h"
#include "plugin/server_client.h"

using namespace appcore;

namespace {

// quiet alert: the code is shown only when the show-alerts preference is
// on, and returned either way.
int32_t quiet(fa_core_handle c, long code) {
    // Success leaves before the preference is read, so no alert can appear for code 0.
    if (code == 0) return 0;
    uint8_t show = 0;
    fa_get_set_show_alert(c, &show, false);
    if (show == 1) fa_display_alert(code);
    return int32_t(code);
}

// The engine lost answers -1; the application knows it as 4999.
long engine_lost(long code) { return code == -1 ? k_fa_engine_lost : code; }

}  // namespace

namespace appcore_methods {

void rb_fa_open_before_read(int32_t data, int32_t type, uint8_t* same, int32_t* value,
                            tvgui_folder_item** sfolderitem, uint8_t flag) {
    FSSpec spec{};
    if (!sfolderitem || !spec_of(*sfolderitem, &spec)) {
        // Without a file spec the value is 0, and the same byte and the item keep what the caller
        // put there.
        if (value) *value = 0;
        return;
    }
    fa_core_handle c = core(data);
    bool is_same = false;
    // The spec is passed by address, so the core can change which file it names.
    long rc = fa_open_before_read(c, type, &is_same, &spec, flag != 0);
    if (same) *same = is_same ? 1 : 0;
    if (value) *value = quiet(c, rc);
    // Rebuilt from the spec only after success; on failure the caller still holds the item it
    // passed in.
    if (rc == 0) *sfolderitem = rt_folder_item(spec);
}

int32_t rb_fa_read_file(int32_t data, uint8_t same, uint8_t full_to_retain) {
    if (same) return 0;
    fa_core_handle c = core(data);
    // Translated before quiet() sees it, so that the alert and the returned code agree on 4999
    // instead of -1.
    long rc = engine_lost(fa_read_file(c, full_to_retain != 0));
    // A document without pages to read is the application's own message.
    if (rc == 65543) return int32_t(rc);
    return quiet(c, rc);
}

int32_t rb_fa_open_before_write(int32_t data, tvgui_folder_item* f, int32_t id, uint8_t flag, uint8_t same) {
    if (same) return 0;
    FSSpec spec;
    if (!spec_of(f, &spec)) return 0;
    fa_core_handle c = core(data);
    return quiet(c, fa_open_before_write(c, &spec, id, flag != 0));
}

int32_t rb_fa_write_file(int32_t data) {
    fa_core_handle c = core(data);
    long rc = engine_lost(fa_write_file(c));
    // Code 7 goes back without an alert, whatever the preference says.
    if (rc == 7) return int32_t(rc);
    return quiet(c, rc);
}

void rb_fa_dispose_data_during_convert(int32_t data) { fa_dispose_data_during_convert(core(data)); }

tvgui_folder_item* rb_fa_preview_page_as_image(int32_t data) {
    long size = 0;
    FSSpec spec{};
    // Zero counts as failure here, along with negative codes; only a positive result means the
    // spec can be used.
    if (fa_preview_code(core(data), &size, &spec) <= 0) return nullptr;
    return rt_folder_item(spec);
}

int32_t rb_fa_convert_file_using_server(int32_t data, tvgui_folder_item* f, tvgui_string** appname,
                                        int32_t id, uint8_t flag, uint8_t same, uint8_t font_sub) {
    if (same) return 0;
    FSSpec dest;
    if (!spec_of(f, &dest)) return 0;
    std::string log;
    // The code does not pass through quiet(), so the caller decides what to show.
    long rc = fa_convert_file_using_server(core(data), &dest, id, &log, font_sub != 0, flag != 0);
    // Despite its name, appname receives the log text.
    if (font_sub && !log.empty() && appname) *appname = rt_new_string(log);
    return int32_t(rc);
}

void rb_fa_get_skiped_pages_list(tvgui_string** skiped_page) {
    // Each call makes a new runtime string from the current global buffer, so later changes to the
    // buffer do not reach texts already handed out.
    if (skiped_page) *skiped_page = rt_new_string(std::string_view(skip_page_sring));
}

void rb_fa_cancel_conversion() { fa_cancel_conversion(); }

void rb_fa_get_warning_flags(uint32_t* onlyimgwarningbool) {
    // Copies the global bits and leaves them set.
    if (onlyimgwarningbool) *onlyimgwarningbool = g_warnings;
}

}  // namespace appcore_methods
