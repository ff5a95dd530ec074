#include "plugin/toolbar_item.h"

#include <atomic>

#include "plugin/runtime.h"

namespace appcore {
namespace {
// The toolbar that holds the item, 0 until it is made; the server client
// reads the state from its worker.
std::atomic<int32_t> g_toolbar{0};
}  // namespace

void fb_set_segmented_control_toolbar(int32_t toolbar) {
    if (toolbar == g_toolbar.load()) return;
    if (rt_toolbar_add_toggle(toolbar, k_ios_item_identifier, "Optimize for iOS", "Format for IOS"))
        g_toolbar = toolbar;
}

bool fb_isIOSon() {
    const int32_t toolbar = g_toolbar.load();
    return toolbar != 0 && rt_tool_item_pushed(toolbar, k_ios_item_identifier);
}

}  // namespace appcore
