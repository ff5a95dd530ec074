// The plug-in's side of the GUI runtime: the resolver that the entry
// receives and the services the method wrappers reach through it. Each
// service is looked up by name on first use and kept; a service the runtime
// does not answer makes its call give the neutral value (null, false, 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/plugin_abi.h"
#include "mac/files.h"

namespace appcore {

// Keeps the resolver (null forgets it and every service looked up with it).
void set_resolver(tvgui_resolver resolver);
tvgui_resolver resolver();

// String records: the bytes as a length-prefixed string (at most 255 bytes,
// borrowed until the record changes) or NUL-terminated; a new record from
// bytes or from a length-prefixed string.
const uint8_t* rt_pstring(tvgui_string* s);
const char* rt_cstring(tvgui_string* s);
tvgui_string* rt_new_string(std::string_view bytes);
tvgui_string* rt_new_string(const unsigned char* pascal);

// Folder items and FSSpec records; false or null when the runtime
// cannot make one.
tvgui_folder_item* rt_folder_item(const FSSpec& spec);
bool rt_spec(tvgui_folder_item* item, FSSpec* spec);
void* rt_memory(tvgui_memory_block* block);
// The block's size; 0 when the runtime does not tell.
size_t rt_memory_size(tvgui_memory_block* block);

// The runtime's alert. Answers the 1-based button chosen, 0 when nothing was
// shown (no runtime, or the runtime shows no alerts).
enum alert_kind : int32_t { k_alert_plain = 0, k_alert_note = 1, k_alert_caution = 2, k_alert_stop = 3 };
int32_t rt_alert(int32_t kind, const std::string& text, const std::vector<std::string>& buttons = {"OK"});

// Tokens of the runtime's table for records handed out in an Integer.
int32_t rt_token_register(void* object);
void* rt_token_lookup(int32_t token);
void rt_token_release(int32_t token);

}  // namespace appcore

namespace appcore {

// Windows and controls by their handles, and the event loop. A handler
// reference is positive, 0 when none was installed.
using rt_mouse_down_fn = tvgui_mouse_down_fn;
int32_t rt_window_mouse_handler(int32_t window, rt_mouse_down_fn fn, void* user);
void rt_remove_window_handler(int32_t reference);
// Follows the drags over a window (messages 1 enter, 2 move, 3 leave, 4 drop).
using rt_drag_fn = tvgui_drag_fn;
int32_t rt_window_drag_handler(int32_t window, rt_drag_fn fn, void* user);
bool rt_control_hit(int32_t control, int32_t x, int32_t y);
void rt_end_modal(int32_t window);
void rt_window_size(int32_t window, int32_t* width, int32_t* height);
// The runtime's clock in ticks of 1/60 second.
uint32_t rt_ticks();
void rt_process_events();
bool rt_user_cancelled();
// A toggling item appended to the toolbar of this handle, and its state.
bool rt_toolbar_add_toggle(int32_t toolbar, const char* name, const char* caption, const char* help);
bool rt_tool_item_pushed(int32_t toolbar, const char* name);
// The mouse: a button still down; the pointer, window-relative.
bool rt_mouse_still_down();
void rt_mouse_position(int32_t window, int32_t* x, int32_t* y);
// Drags promised files (one 14-byte promise record each) out of a window:
// the drop action (0 nothing dropped) and the folder the drop went into
// (empty when the receiver did not tell).
int32_t rt_start_file_drag(int32_t window, const uint8_t (*promises)[14], int32_t count,
                           std::string* location);

}  // namespace appcore
