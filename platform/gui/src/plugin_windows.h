// The services a plug-in reaches windows, controls and the event loop by:
// windows and controls are named by their 32-bit handles.
#pragma once

#include <cstdint>

#include "gui/plugin_abi.h"

namespace gui::detail {

int32_t PluginWindowMouseHandler(int32_t window, tvgui_mouse_down_fn fn, void* user);
void PluginRemoveWindowHandler(int32_t reference);
int32_t PluginWindowDragHandler(int32_t window, tvgui_drag_fn fn, void* user);
uint8_t PluginMouseStillDown();
void PluginMousePosition(int32_t window, int32_t* x, int32_t* y);
int32_t PluginStartFileDrag(int32_t window, const uint8_t (*promises)[14], int32_t count, char* location,
                            int32_t size);
uint8_t PluginControlHit(int32_t control, int32_t x, int32_t y);
void PluginEndModal(int32_t window);
void PluginWindowSize(int32_t window, int32_t* width, int32_t* height);
uint32_t PluginTicks();
void PluginProcessEvents();
uint8_t PluginUserCancelled();
uint8_t PluginToolbarAddToggle(int32_t toolbar, const char* name, const char* caption, const char* help);
uint8_t PluginToolItemPushed(int32_t toolbar, const char* name);

}  // namespace gui::detail
