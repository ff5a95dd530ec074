// The methods behind the progress window, the drag out of the conversion
// list and the toolbar item.
#include "methods.h"
#include "methods_internal.h"
#include "plugin/progress.h"
#include "plugin/toolbar_item.h"

namespace appcore_methods {
using namespace appcore;

void rb_fa_set_status_strings(tvgui_string* s1, tvgui_string* s2, tvgui_string* s3, tvgui_string* s4,
                              tvgui_string* s5) {
    tvgui_string* all[5] = {s1, s2, s3, s4, s5};
    for (int i = 0; i < 5; ++i) {
        const char* text = rt_cstring(all[i]);
        progress().status_strings[i] = text ? text : "";
    }
}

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

}  // namespace appcore_methods
