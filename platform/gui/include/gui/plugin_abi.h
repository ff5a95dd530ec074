// What a plug-in of the runtime and the runtime share: the entry, the
// services the entry's resolver answers, and the method-definition record.
// Plain C so that a plug-in needs nothing else of the runtime.
//
// The plug-in exports `tvgui_plugin_entry`. The runtime calls it once with its
// resolver; the plug-in announces its interface version through
// kServiceRegisterVersion and registers each method through
// kServiceRegisterMethod. A call binds to a method by its declaration text,
// byte for byte: one blank more, or another case in a type word, is another
// method.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The interface version that plug-ins of this runtime announce.
#define TVGUI_PLUGIN_INTERFACE_VERSION 9
#define TVGUI_PLUGIN_ENTRY_NAME "tvgui_plugin_entry"

// Opaque records of the runtime, reached only through the services.
typedef struct tvgui_string tvgui_string;
typedef struct tvgui_folder_item tvgui_folder_item;
typedef struct tvgui_memory_block tvgui_memory_block;

// One method of the plug-in. `setter` is always null and `flags` always 0.
typedef struct tvgui_method_definition {
    void* function;
    void* setter;
    const char* declaration;  // NUL-terminated; must outlive the plug-in
    uint32_t flags;
    uint32_t reserved;
} tvgui_method_definition;

// Answers a service's address by its name, or null for an unknown name.
typedef void* (*tvgui_resolver)(const char* service_name);
typedef void (*tvgui_plugin_entry_fn)(tvgui_resolver resolver);

// Service names and their signatures.
#define TVGUI_SERVICE_REGISTER_VERSION "RegisterPluginVersion"  // void (int32_t version)
#define TVGUI_SERVICE_REGISTER_METHOD "RegisterMethod"          // void (const tvgui_method_definition*)
#define TVGUI_SERVICE_STRING_CSTRING "StringCString"  // const char* (tvgui_string*): NUL-terminated bytes
#define TVGUI_SERVICE_STRING_PSTRING \
    "StringPString"                               // const uint8_t* (tvgui_string*): length byte, <= 255 bytes
#define TVGUI_SERVICE_BUILD_STRING "BuildString"  // tvgui_string* (const char* bytes, uint32_t length)
#define TVGUI_SERVICE_FOLDER_ITEM_FROM_SPEC "FolderItemFromSpec"  // tvgui_folder_item* (const FSSpec*)
#define TVGUI_SERVICE_FOLDER_ITEM_TO_SPEC "FolderItemToSpec"      // uint8_t (tvgui_folder_item*, FSSpec*)
#define TVGUI_SERVICE_MEMORY_BLOCK_PTR "MemoryBlockPtr"           // void* (tvgui_memory_block*)
// The size in bytes of a memory block, so that a plug-in writes only within it.
#define TVGUI_SERVICE_MEMORY_BLOCK_SIZE "MemoryBlockSize"  // uint32_t (tvgui_memory_block*)
// The runtime's one alert: kind (0 plain, 1 note, 2 caution, 3 stop), the
// text (UTF-8, lines split at '\n') and the buttons, default first. Answers
// the 1-based number of the button chosen, or 0 when nothing was shown.
#define TVGUI_SERVICE_SHOW_ALERT \
    "ShowAlert"  // int32_t (int32_t kind, const char* text, const char* const* buttons, int32_t count)
// The runtime's token table for what a plug-in hands out in an Integer (its
// core record): a positive token, checked on every lookup, never reused.
#define TVGUI_SERVICE_TOKEN_REGISTER "TokenRegister"  // int32_t (void* object)
#define TVGUI_SERVICE_TOKEN_LOOKUP "TokenLookup"      // void* (int32_t token): null when unknown or released
#define TVGUI_SERVICE_TOKEN_RELEASE "TokenRelease"    // void (int32_t token)
// Windows and controls by their handles. A mouse-down handler sees every
// press inside the window (on its controls too), window-relative, before the
// window does; it cannot swallow the press. Its reference is positive, 0
// when the window is unknown.
typedef void (*tvgui_mouse_down_fn)(void* user, int32_t x, int32_t y);
#define TVGUI_SERVICE_WINDOW_MOUSE_HANDLER \
    "WindowMouseDownHandler"  // int32_t (int32_t window, tvgui_mouse_down_fn, void* user)
#define TVGUI_SERVICE_REMOVE_WINDOW_HANDLER "RemoveWindowHandler"  // void (int32_t reference)
// Whether the window-relative point lies on the control while it shows.
#define TVGUI_SERVICE_CONTROL_HIT "ControlHit"  // uint8_t (int32_t control, int32_t x, int32_t y)
// Ends the window's modal loop (hides the window).
#define TVGUI_SERVICE_END_MODAL "EndModal"  // void (int32_t window)
// The runtime's clock in ticks of 1/60 second.
#define TVGUI_SERVICE_TICKS "Ticks"  // uint32_t (void)
// Delivers the pending events.
#define TVGUI_SERVICE_PROCESS_EVENTS "ProcessEvents"  // void (void)
// True once per press of Escape or Ctrl-period (the user's stop request).
#define TVGUI_SERVICE_USER_CANCELLED "UserCancelled"  // uint8_t (void)
// Appends a toggling item (unpushed) to the toolbar of this handle; a
// click flips it. 1 when added.
#define TVGUI_SERVICE_TOOLBAR_ADD_TOGGLE \
    "ToolbarAddToggle"  // uint8_t (int32_t toolbar, const char* name, const char* caption, const char* help)
// Whether the toolbar's item of this name is pushed.
#define TVGUI_SERVICE_TOOL_ITEM_PUSHED "ToolItemPushed"  // uint8_t (int32_t toolbar, const char* name)
// Follows drags over a window's content: message 1 enter, 2 move, 3 leave,
// 4 drop, window-relative, with the dragged files' paths. A non-zero answer
// to an enter or a drop refuses it. The handler takes the window's drags
// before the window's own drop handling. Reference positive, 0 when the
// window is unknown; RemoveWindowHandler removes it.
typedef int32_t (*tvgui_drag_fn)(void* user, int32_t message, int32_t x, int32_t y, const char* const* paths,
                                 int32_t count);
// The size of a window's content; 0 by 0 for an unknown window.
#define TVGUI_SERVICE_WINDOW_SIZE "WindowSize"  // void (int32_t window, int32_t* width, int32_t* height)
#define TVGUI_SERVICE_WINDOW_DRAG_HANDLER \
    "WindowDragHandler"  // int32_t (int32_t window, tvgui_drag_fn, void* user)
// The mouse: whether a button is still down, and the pointer's position
// relative to a window (0, 0 for an unknown window).
#define TVGUI_SERVICE_MOUSE_STILL_DOWN "MouseStillDown"  // uint8_t (void)
#define TVGUI_SERVICE_MOUSE_POSITION "MousePosition"     // void (int32_t window, int32_t* x, int32_t* y)
// Drags `count` promised files out of a window: one item each, carrying the
// 14-byte promise record of its file (type, creator, Finder flags, promised
// flavor) as raw data 'phfs' and an empty 'fssP'. Answers the drop action
// (0 when nothing was dropped) and writes the folder the drop went into,
// NUL-terminated, into location (empty when the receiver did not tell).
#define TVGUI_SERVICE_START_FILE_DRAG \
    "StartFileDrag"  // int32_t (int32_t window, const uint8_t (*promises)[14], int32_t count, char* location,
                     //          int32_t size)

#ifdef __cplusplus
}
static_assert(sizeof(tvgui_method_definition) == 32);
static_assert(offsetof(tvgui_method_definition, declaration) == 16);
static_assert(offsetof(tvgui_method_definition, flags) == 24);
#endif
