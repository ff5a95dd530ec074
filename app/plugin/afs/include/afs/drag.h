// The drag layer: follows the drags over a window for one client routine,
// which it tells what happens through a message record and a selector.
// Windows are the runtime's window handles.
#pragma once

#include <cstdint>

// The message record (zero-filled before each message).
struct drag_io_rec {
    int32_t selector;
    int32_t window;
    void* reference;          // the client's reference from initialisation
    int16_t mouse[2];         // vertical, horizontal; window-relative
    void* own_event;          // the event record of a drag this application runs
    int16_t content_rect[4];  // out (selector 6): top, left, bottom, right
    uint32_t flags;           // see below
    void* data;               // selector 7: FSSpec; selector 9: the drop location
    int32_t source_window;
    int32_t count;       // out (selector 11)
    int16_t outline[4];  // out (selector 10): the file's outline rectangle
    int32_t index;       // in (selectors 9, 10)
    uint32_t creator, file_type;
    uint16_t finder_flags;
};

enum : int32_t {
    k_drag_install = 0,
    k_drag_own_start = 1,
    k_drag_enter = 2,
    k_drag_track = 3,
    k_drag_leave = 4,
    k_drag_own_end = 5,
    k_drag_content_rect = 6,
    k_drag_drop = 7,
    k_drag_trashed = 8,
    k_drag_promised = 9,
    k_drag_flavor_info = 10,
    k_drag_file_count = 11,
    k_drag_installed = 12,
};
enum : uint32_t {
    k_drag_flag_install = 0x1,    // out of selector 0: install on this window
    k_drag_flag_no_mark = 0x100,  // out of selector 0
    k_drag_flag_foreign = 0x2,    // the drop comes from another application
    k_drag_flag_file_spec = 0x8,  // data is an FSSpec record
    k_drag_flag_own = 0x4,        // the drag was started by this application
    k_drag_flag_after = 0x40,     // sent with selector 5
    k_drag_flag_describe = 0x84,  // sent with selector 10
};

// The drag options of a drag start: in, the caller handles failures (no
// alert); in, the drag carries files the client describes; out, a drag was
// really started.
enum : uint32_t { k_drag_opt_started = 0x1, k_drag_opt_files = 0x2, k_drag_opt_quiet = 0x4 };

// The mouse-down that may start a drag: its time in ticks and its place,
// window-relative.
struct afs_drag_event {
    uint32_t when;
    int16_t where[2];  // vertical, horizontal
};

using afs_drag_client = int32_t (*)(drag_io_rec* io);

// Registers the client once (options 1: file drags understood). Without a
// runtime that follows drags the layer stays uninstalled and the calls
// below do nothing.
void afs_api_dragmgr_init(afs_drag_client client, void* reference, uint32_t options);
bool afs_dragmgr_installed();
// Asks the client (selector 0) and, when it agrees and the event code is 7,
// follows the window's drags; selector 12 tells it they are followed.
// Always 1.
int32_t afs_fcn_install_draghandlers(int32_t window, int32_t event_code);
void afs_api_force_remove_handlers(int32_t window);

// What the runtime reports of a drag over a window (messages 1 enter, 2
// move, 3 leave, 4 drop): non-zero refuses the drag or the drop.
int32_t afs_fcn_our_dnd_handler(void* layer, int32_t message, int32_t x, int32_t y, const char* const* paths,
                                int32_t count);

// Starts a drag of files out of the window after a mouse-down in the
// rectangle (window-relative: top, left, bottom, right) when the button is
// held for 12 ticks and the mouse moves. The client describes the files
// (selectors 11 and 10), may stop the drag (selector 1) and makes each
// promised file where the drop went (selector 9), or hears of a drop on the
// Trash (selector 8). 0 (also when the user cancels or no drag started) or
// 16384, which is shown unless options has k_drag_opt_quiet.
int32_t afs_api_dnd_process_drag_thru_dragmgr(const int16_t rect[4], const afs_drag_event* event,
                                              int32_t window, uint32_t* options);
// Makes promised file `item` in the folder the drop went into: selector 9
// with the folder's FSSpec record; a refusal shows alert 3200. 0.
int32_t afs_fcn_our_dnd_senddataproc(uint32_t flavor, int32_t item, const char* folder);
