// The methods behind the progress window, the drag out of the conversion
// list and the toolbar item.
#include "methods.h"
#include "methods_internal.h"
#include "plugin/dragdrop.h"
#include "plugin/progress.h"
#include "plugin/toolbar_item.h"

namespace appcore_methods {
using namespace appcore;

// The slot number is the argument position, s1 in slot 0 up to s5 in slot 4, and each call
// replaces all five. A string without C text is stored as empty, so no earlier text lingers in its
// slot.
void rb_fa_set_status_strings(tvgui_string* s1, tvgui_string* s2, tvgui_string* s3, tvgui_string* s4,
                              tvgui_string* s5) {
    tvgui_string* all[5] = {s1, s2, s3, s4, s5};
    for (int i = 0; i < 5; ++i) {
        const char* text = rt_cstring(all[i]);
        progress().status_strings[i] = text ? text : "";
    }
}

// The window and cancel values go to the dialog routine first, then the window and both text
// pointers are kept in the shared progress record, which holds them after this call has returned.
void rb_fa_set_status_dialog_windowptr(int32_t wptr, int32_t cancel, void* status_text,
                                       void* dest_file_text) {
    fa_set_status_dialog_windowptr(wptr, cancel);
    progress_record& p = progress();
    p.window_ptr = wptr;
    p.status_text = status_text;
    p.dest_file_text = dest_file_text;
}

void rb_set_segmented_control_toolbar(int32_t toolbar) { fb_set_segmented_control_toolbar(toolbar); }

uint8_t rb_isIOSon() { return fb_isIOSon() ? 1 : 0; }

void rb_fa_dragmgr_interface_init(int32_t data, int32_t wptr, int32_t x, int32_t y) {
    fa_dragmgr_interface_init(core(data), wptr, x, y);
}

int32_t rb_fa_dragmgr_get_status(int32_t data) { return fa_dragmgr_get_status(core(data)); }

void rb_fa_dragmgr_interface_dispose(int32_t data) { fa_dragmgr_interface_dispose(core(data)); }

tvgui_folder_item* rb_fa_dragmgr_return_fsspec(int32_t data) {
    // Zeroed first, so the runtime gets an empty spec rather than stray bytes if the routine fills
    // in nothing.
    FSSpec spec{};
    fa_dragmgr_return_fsspec(&spec, core(data));
    return rt_folder_item(spec);
}

void rb_fa_dragmgr_interface_setrect(int32_t data, int32_t left, int32_t top, int32_t width, int32_t height) {
    fa_dragmgr_interface_setrect(core(data), left, top, width, height);
}

void rb_fa_dragmgr_set_area_to_drop(int32_t data, int32_t left, int32_t top, int32_t width, int32_t height,
                                    uint8_t flag) {
    fa_dragmgr_set_area_to_drop(core(data), left, top, width, height, flag != 0);
}

// Each non-zero result is folded into k_fa_reported and the code itself is dropped. Unlike
// reported(), this wrapper shows no alert of its own.
int32_t rb_fa_start_the_drag(int32_t data, int32_t left, int32_t top, int32_t width, int32_t height) {
    return fa_start_the_drag(core(data), left, top, width, height) != 0 ? int32_t(k_fa_reported) : 0;
}

}  // namespace appcore_methods
