/*
 * Relays drags between the runtime and one client routine, packing each step into a zeroed
 * drag_io_rec whose selector says what happened. Installing on a window registers a handler that
 * brings the runtime's enter, move, leave and drop messages to afs_fcn_our_dnd_handler, which
 * keeps the verdict and the drop rectangle in the shared g_layer. Drags going out run through
 * afs_api_dnd_process_drag_thru_dragmgr, which waits for a hold and a move, collects file promises
 * and has them made once the drop folder is known. afs_api_dragmgr_init must come first, since
 * without the layer the other calls return early.
 */
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "afs/afs.h"
#include "afs/drag.h"
#include "mac/files.h"
#include "plugin/runtime.h"

namespace {

enum : uint32_t { k_state_refused = 1, k_state_highlight = 2, k_state_dropped = 4 };

// One instance serves every window, so drop_rect and state describe a single drag at a time.
struct drag_layer {
    afs_drag_client client = nullptr;
    void* reference = nullptr;
    // Filled from the client's answer to selector 6 on each move and zeroed on enter. A drop that
    // no move preceded therefore meets an empty rectangle and is refused.
    int16_t drop_rect[4] = {0, 0, 0, 0};  // top, left, bottom, right
    // k_state bits. The refused bit sticks through the later messages of a drag until the next
    // enter, or the start of a drag of our own, resets the word.
    uint32_t state = 0;
    uint32_t options = 0;
};

drag_layer* g_layer = nullptr;
// Non-zero only while a drag of our own runs. The promise step takes its window from here, so it
// must stay set until the promised files are made.
int32_t g_source_window = 0;
const afs_drag_event* g_own_event = nullptr;
constexpr uint32_t k_flavor_promise = 0x66737350;  // 'fssP'
constexpr uint32_t k_hold_ticks = 12;
// Holds only non-zero references, so an entry means there is a handler to remove.
std::map<int32_t, int32_t> g_handlers;  // window -> the runtime's handler reference

// Without a client the answer is 0, which callers read as consent.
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

// Half-open test: top and left belong to the rectangle, bottom and right do not.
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
    // Only the exact values 1 and 2 set a bit. Bit 2 is the one acceptable() needs to let folders
    // through.
    g_layer->options = (options == 1 ? 1u : 0u) | (options == 2 ? 2u : 0u);
}

bool afs_dragmgr_installed() { return g_layer != nullptr; }

int32_t afs_fcn_install_draghandlers(int32_t window, int32_t event_code) {
    if (!g_layer) return 1;
    drag_io_rec io = message(k_drag_install, window, 0, 0);
    io.reference = nullptr;
    send(io);
    if (!(io.flags & k_drag_flag_install) || event_code != 7) return 1;
    // The old handler goes first, so that a window installed twice does not report each drag
    // twice. If the new registration then fails, the window is left without one.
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
    // Undoes the cast made at installation: the pointer carries the window number itself and is
    // never dereferenced.
    const int32_t window = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    drag_layer& l = *g_layer;
    if (msg == 1) {
        // A new drag: its verdict holds until it leaves.
        std::memset(l.drop_rect, 0, sizeof l.drop_rect);
        // Unacceptable files are refused before the client hears of the drag at all.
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
        // The left edge moves in by 2: with a client rectangle starting at 10, x = 11 is outside
        // and x = 12 inside.
        l.drop_rect[1] += 2;
        if (inside(l.drop_rect, x, y))
            l.state |= k_state_highlight;
        else
            l.state &= ~k_state_highlight;
        drag_io_rec io = message(k_drag_track, window, x, y);
        // This move still returns 0; the refusal shows from the next message on, through the state
        // test above.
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
    // The paths were tested again just before this, since a file may have vanished since the enter
    // message.
    l.state = (l.state | k_state_dropped) & ~k_state_highlight;
    for (int32_t i = 0; i < count; ++i) {
        // The record lives for one pass of the loop, so the client must copy what it wants to
        // keep.
        FSSpec spec{};
        if (tvmac_PathMakeFSSpec(paths[i], &spec) != noErr) {
            afs_api_display_alert(3201, 3, 0);
            break;
        }
        drag_io_rec io = message(k_drag_drop, window, x, y);
        io.flags = k_drag_flag_foreign | k_drag_flag_file_spec;
        io.data = &spec;
        // A non-zero answer ends the loop, so later files are not offered. The drop still returns
        // 0, because earlier files may already have been taken.
        if (send(io)) {
            afs_api_display_alert(3201, 3, 0);
            break;
        }
    }
    return 0;
}

namespace {

drag_io_rec own_message(int32_t selector, int32_t window, uint32_t flags) {
    drag_io_rec io = message(selector, window, 0, 0);
    io.flags = flags;
    io.source_window = g_source_window;
    io.own_event = const_cast<afs_drag_event*>(g_own_event);
    return io;
}

// Whether a folder is the user's Trash (or the folder of its files).
bool is_trash(const std::string& folder) {
    FSRef trash{}, there{};
    if (folder.empty() || FSFindFolder(kUserDomain, kTrashFolderType, true, &trash) != noErr) return false;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &there, nullptr) != noErr) return false;
    // Both the Trash itself and a folder directly inside it count; anything deeper does not.
    if (FSCompareFSRefs(&trash, &there) == noErr) return true;
    FSRef parent{};
    return FSGetCatalogInfo(&there, 0, nullptr, nullptr, nullptr, &parent) == noErr &&
           FSCompareFSRefs(&trash, &parent) == noErr;
}

// Waits while the button stays down: true once 12 ticks have passed since
// the press, false when the button comes up earlier.
bool held(uint32_t since) {
    while (appcore::rt_mouse_still_down()) {
        // Unsigned subtraction survives a wrap of the tick counter: a press at 0xFFFFFFFA seen at
        // tick 6 still gives 12.
        if (appcore::rt_ticks() - since >= k_hold_ticks) return true;
        appcore::rt_process_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

int32_t afs_fcn_our_dnd_senddataproc(uint32_t flavor, int32_t item, const char* folder) {
    if (!g_layer || flavor != k_flavor_promise) return 0;
    // The receiver's place: the folder's FSSpec record at the head of
    // an 80-byte reference, which the client may rewrite.
    uint8_t place[80] = {0};
    FSSpec spec{};
    // A null folder or a path that gives no FSSpec skips the client and ends in the same alert as
    // a refusal by the client.
    bool ok = folder && tvmac_PathMakeFSSpec(folder, &spec) == noErr;
    if (ok) {
        std::memcpy(place, &spec, sizeof spec);
        drag_io_rec io = own_message(k_drag_promised, g_source_window, 0);
        io.data = place;
        io.index = item;
        ok = send(io) == 0;
    }
    if (!ok) afs_api_display_alert(3200, 3, 0);
    return 0;
}

int32_t afs_api_dnd_process_drag_thru_dragmgr(const int16_t rect[4], const afs_drag_event* event,
                                              int32_t window, uint32_t* options) {
    if (!g_layer || !event || !rect || !options) return 0;
    if (!held(event->when)) return 0;
    int32_t x = 0, y = 0;
    appcore::rt_mouse_position(window, &x, &y);
    // A held button without movement is a plain click, so the function leaves before the started
    // flag is set or the client is told anything.
    if (x == event->where[1] && y == event->where[0]) return 0;
    *options |= k_drag_opt_started;
    g_layer->state = 0;
    g_source_window = window;
    g_own_event = event;

    // Each file travels as a promise: its type, creator and Finder flags
    // and the promised flavor.
    std::vector<std::array<uint8_t, 14>> promises;
    if (*options & k_drag_opt_files) {
        drag_io_rec count = own_message(k_drag_file_count, window, k_drag_flag_own);
        send(count);
        // The client supplies the count, so it is capped at 4096; zero or less makes no promises.
        for (int32_t i = 0; i < count.count && i < 4096; ++i) {
            drag_io_rec io = own_message(k_drag_flavor_info, window, k_drag_flag_describe);
            io.index = i;
            send(io);
            // Layout in native byte order: type at 0, creator at 4, Finder flags at 8, promised
            // flavor at 10, 14 bytes in all. The runtime call takes this exact record size.
            std::array<uint8_t, 14> p{};
            std::memcpy(p.data(), &io.file_type, 4);
            std::memcpy(p.data() + 4, &io.creator, 4);
            std::memcpy(p.data() + 8, &io.finder_flags, 2);
            const uint32_t flavor = k_flavor_promise;
            std::memcpy(p.data() + 10, &flavor, 4);
            promises.push_back(p);
        }
    }
    int32_t result = 0;
    drag_io_rec start = own_message(k_drag_own_start, window, k_drag_flag_own);
    // A non-zero answer stops the drag, and selector 5 is then not sent. Answering -128 stops it
    // silently; other codes end as a memory error below.
    if ((result = send(start)) == 0) {
        std::string folder;
        const int32_t action =
            appcore::rt_start_file_drag(window, reinterpret_cast<const uint8_t(*)[14]>(promises.data()),
                                        int32_t(promises.size()), &folder);
        result = action ? 0 : -128;
        // Decided before any promise is kept, so that files dropped on the Trash are not created
        // there. The client gets selector 8 instead, after the end message.
        const bool trashed = action && is_trash(folder);
        // The receiver asks for the promised files while the drag ends.
        if (action && !trashed && !folder.empty())
            for (size_t i = 0; i < promises.size(); ++i)
                afs_fcn_our_dnd_senddataproc(k_flavor_promise, int32_t(i), folder.c_str());
        drag_io_rec end = own_message(k_drag_own_end, window, k_drag_flag_after);
        send(end);
        if (trashed) {
            drag_io_rec io = own_message(k_drag_trashed, window, k_drag_flag_own);
            result = send(io);
        }
    }
    g_source_window = 0;
    // -128 is the system's code for a cancel by the user, which counts as success here.
    if (result == -128) result = 0;
    if (result != 0) {
        result = k_afs_memory_error;
        if (!(*options & k_drag_opt_quiet)) afs_api_display_alert(16384, 3, 0);
    }
    return result;
}
