#include <sys/stat.h>

#include <cstring>
#include <map>

#include "afs/afs.h"
#include "afs/drag.h"
#include "mac/files.h"
#include "plugin/runtime.h"

namespace {

enum : uint32_t { k_state_refused = 1, k_state_highlight = 2, k_state_dropped = 4 };

struct drag_layer {
    afs_drag_client client = nullptr;
    void* reference = nullptr;
    int16_t drop_rect[4] = {0, 0, 0, 0};  // top, left, bottom, right
    uint32_t state = 0;
    uint32_t options = 0;
};

drag_layer* g_layer = nullptr;
std::map<int32_t, int32_t> g_handlers;  // window -> the runtime's handler reference

int32_t send(drag_io_rec& io) { return g_layer && g_layer->client ? g_layer->client(&io) : 0; }

drag_io_rec message(int32_t selector, int32_t window, int32_t x, int32_t y) {
    drag_io_rec io{};
    io.selector = selector;
    io.window = window;
    io.reference = g_layer ? g_layer->reference : nullptr;
    io.mouse[0] = static_cast<int16_t>(y);
    io.mouse[1] = static_cast<int16_t>(x);
    return io;
}

bool inside(const int16_t r[4], int32_t x, int32_t y) {
    return y >= r[0] && x >= r[1] && y < r[2] && x < r[3];
}

// Files pass; a folder passes only when the client takes folders. A drag
// that carries no file is refused.
bool acceptable(const char* const* paths, int32_t count) {
    if (count <= 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        struct stat st {};
        if (!paths[i] || stat(paths[i], &st) != 0) return false;
        if (S_ISDIR(st.st_mode) && !(g_layer->options & 2)) return false;
    }
    return true;
}

// The drag handler's user data names the window it was installed on.
int32_t window_handler(void* user, int32_t message, int32_t x, int32_t y, const char* const* paths,
                       int32_t count) {
    return afs_fcn_our_dnd_handler(user, message, x, y, paths, count);
}

}  // namespace

void afs_api_dragmgr_init(afs_drag_client client, void* reference, uint32_t options) {
    if (!client) return;
    // Made once for the process; a core record made anew re-registers.
    if (!g_layer) g_layer = new drag_layer;
    g_layer->client = client;
    g_layer->reference = reference;
    g_layer->options = (options == 1 ? 1u : 0u) | (options == 2 ? 2u : 0u);
}

bool afs_dragmgr_installed() { return g_layer != nullptr; }

int32_t afs_fcn_install_draghandlers(int32_t window, int32_t event_code) {
    if (!g_layer) return 1;
    drag_io_rec io = message(k_drag_install, window, 0, 0);
    io.reference = nullptr;
    send(io);
    if (!(io.flags & k_drag_flag_install) || event_code != 7) return 1;
    afs_api_force_remove_handlers(window);
    const int32_t ref =
        appcore::rt_window_drag_handler(window, &window_handler, reinterpret_cast<void*>(intptr_t{window}));
    if (!ref) return 1;
    g_handlers[window] = ref;
    drag_io_rec done = message(k_drag_installed, window, 0, 0);
    send(done);
    return 1;
}

void afs_api_force_remove_handlers(int32_t window) {
    auto it = g_handlers.find(window);
    if (!g_layer || it == g_handlers.end()) return;
    appcore::rt_remove_window_handler(it->second);
    g_handlers.erase(it);
}

int32_t afs_fcn_our_dnd_handler(void* user, int32_t msg, int32_t x, int32_t y, const char* const* paths,
                                int32_t count) {
    if (!g_layer) return 1;
    const int32_t window = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    drag_layer& l = *g_layer;
    if (msg == 1) {
        // A new drag: its verdict holds until it leaves.
        std::memset(l.drop_rect, 0, sizeof l.drop_rect);
        l.state = acceptable(paths, count) ? 0 : k_state_refused;
        if (l.state & k_state_refused) return 1;
        drag_io_rec io = message(k_drag_enter, window, x, y);
        if (send(io)) l.state |= k_state_refused;
        return (l.state & k_state_refused) ? 1 : 0;
    }
    if (l.state & k_state_refused) return 1;
    if (msg == 2) {
        drag_io_rec rect = message(k_drag_content_rect, window, x, y);
        send(rect);
        std::memcpy(l.drop_rect, rect.content_rect, sizeof l.drop_rect);
        l.drop_rect[1] += 2;
        if (inside(l.drop_rect, x, y))
            l.state |= k_state_highlight;
        else
            l.state &= ~k_state_highlight;
        drag_io_rec io = message(k_drag_track, window, x, y);
        if (send(io)) l.state |= k_state_refused;
        return 0;
    }
    if (msg == 3) {
        drag_io_rec io = message(k_drag_leave, window, x, y);
        if (send(io)) l.state |= k_state_refused;
        l.state &= ~k_state_highlight;
        return 0;
    }
    // The drop: one message per file.
    if (!inside(l.drop_rect, x, y) || !acceptable(paths, count)) return 1;
    l.state = (l.state | k_state_dropped) & ~k_state_highlight;
    for (int32_t i = 0; i < count; ++i) {
        FSSpec spec{};
        if (tvmac_PathMakeFSSpec(paths[i], &spec) != noErr) {
            afs_api_display_alert(3201, 3, 0);
            break;
        }
        drag_io_rec io = message(k_drag_drop, window, x, y);
        io.flags = k_drag_flag_foreign | k_drag_flag_file_spec;
        io.data = &spec;
        if (send(io)) {
            afs_api_display_alert(3201, 3, 0);
            break;
        }
    }
    return 0;
}
