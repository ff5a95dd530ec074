// The progress window of a read or a conversion. The window belongs to the
// application; the plug-in watches its Cancel button and gives the reading
// engine a callback through which the user stops a read. The server
// client ends the window's modal loop once its worker is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "mac/errors.h"

namespace appcore {

inline constexpr int32_t k_user_cancelled = tv_err::kCancelled;

struct progress_record {
    int32_t window = 0;          // the registered window's handle, 0 when none
    int32_t cancel_control = 0;  // the Cancel button's handle
    uint32_t last_look = 0;      // ticks at the last look at the event queue
    int32_t handler = 0;         // the installed mouse-down handler, 0 when none
    int32_t error = 0;           // 0, or k_user_cancelled once the user asked to stop
    // Set by a click on Cancel (main thread), read by the server client's
    // worker: atomic, as both threads touch them.
    std::atomic<uint8_t> cancel_flag{0};
    std::atomic<uint8_t> event_loop_on{0};  // while the server client runs the modal loop
    // Kept for the progress display: connecting, reading, source file,
    // writing, destination file; the window and its two text controls.
    std::string status_strings[5];
    int32_t window_ptr = 0;
    void* status_text = nullptr;
    void* dest_file_text = nullptr;
};

// The process's one progress record.
progress_record& progress();

// Registers the window and its Cancel button, clears the stop request and
// stamps the clock; window 0 unregisters (removes the handler).
void fa_set_status_dialog_windowptr(int32_t window, int32_t cancel);

// The window's mouse-down handler (window-relative point): a press on the
// Cancel button sets the cancel flag, ends the modal loop when it runs and
// removes the handler. The press goes on to the window either way.
void fa_handle_carbon_event_for_barber_pole_processing(void* window, int32_t x, int32_t y);

// The engine's progress callback for a read: 0 to go on, k_user_cancelled
// to stop. Looks at the events at most every 32 ticks with a window, every
// 16 without one.
int32_t fa_handle_barber_pole_event(void* a, void* b, void* data);

// Ends the registered window's modal loop when it runs (the server client,
// on the GUI thread, once its worker is done); a second call finds the loop
// ended.
void fa_end_progress_loop();

}  // namespace appcore
