#include "plugin/progress.h"

#include "plugin/runtime.h"

namespace appcore {

progress_record& progress() {
    static progress_record record;
    return record;
}

void fa_set_status_dialog_windowptr(int32_t window, int32_t cancel) {
    progress_record& p = progress();
    p.window = window;
    p.cancel_control = cancel;
    p.error = 0;
    p.last_look = rt_ticks();
    // One handler at a time: a second registration replaces the first, so
    // that no handler is left behind on a window.
    if (p.handler) rt_remove_window_handler(p.handler);
    p.handler = 0;
    if (window)
        p.handler = rt_window_mouse_handler(window, &fa_handle_carbon_event_for_barber_pole_processing,
                                            reinterpret_cast<void*>(static_cast<intptr_t>(window)));
}

void fa_end_progress_loop() {
    progress_record& p = progress();
    if (p.event_loop_on.exchange(0)) rt_end_modal(p.window);
}

void fa_handle_carbon_event_for_barber_pole_processing(void* window, int32_t x, int32_t y) {
    progress_record& p = progress();
    if (static_cast<int32_t>(reinterpret_cast<intptr_t>(window)) != p.window) return;
    if (!rt_control_hit(p.cancel_control, x, y)) return;
    p.cancel_flag = 1;
    // A read in process stops at its next callback too.
    p.error = k_user_cancelled;
    fa_end_progress_loop();
    if (p.handler) rt_remove_window_handler(p.handler);
    p.handler = 0;
}

int32_t fa_handle_barber_pole_event(void*, void*, void*) {
    progress_record& p = progress();
    if (p.error) return p.error;
    const uint32_t now = rt_ticks();
    if (now - p.last_look < (p.window ? 32u : 16u)) return 0;
    p.last_look = now;
    if (p.window) {
        // The window's handler sees the clicks; the rest are delivered so
        // that the window redraws.
        rt_process_events();
        return 0;
    }
    // Without a window the stop keys (Escape, Ctrl-period) stop the read
    // at once.
    if (rt_user_cancelled()) p.error = k_user_cancelled;
    return p.error;
}

}  // namespace appcore
