// The main window's "Optimize for iOS" toolbar item: a toggle whose state
// says whether a conversion is prepared for a mobile device.
#pragma once

#include <cstdint>

namespace appcore {

// The item's name on the toolbar.
inline constexpr const char* k_ios_item_identifier = "com.tessivarox.toolbar.optimize-for-ios";

// Appends the item to the toolbar of this handle (once per toolbar).
void fb_set_segmented_control_toolbar(int32_t toolbar);
// True while the item is on; false before it exists.
bool fb_isIOSon();

}  // namespace appcore
