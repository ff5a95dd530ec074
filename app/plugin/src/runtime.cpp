/*
 * Gives the plug-in plain C++ calls onto functions the host supplies by name. Each wrapper asks
 * the service template for a typed pointer, checks it, and forwards its arguments; without the
 * function it returns null, zero or false, or does nothing. Pointers are cached in slots stamped
 * with a generation number, which set_resolver raises so that older pointers are looked up again
 * on their next use. Until a resolver is installed the wrappers therefore answer with their
 * fallback values, and callers can't tell that from a host function returning the same value.
 */
#include "plugin/runtime.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace appcore {
namespace {

std::atomic<tvgui_resolver> g_resolver{nullptr};
std::atomic<unsigned> g_generation{0};

// One service, resolved on first use and kept until the resolver changes.
template <class F>
F* service(const char* name) {
    struct slot {
        void* fn = nullptr;
        // The counter starts at 0, so a new slot never matches it and is resolved on first use.
        unsigned generation = ~0u;
    };
    static std::mutex mu;
    static std::map<std::string, slot, std::less<>> slots;
    std::lock_guard<std::mutex> lock(mu);
    slot& s = slots[name];
    // The generation is read before the resolver. If set_resolver runs in between, the slot gets
    // the new pointer under the old number and is merely resolved once more.
    unsigned gen = g_generation.load();
    if (s.generation != gen) {
        tvgui_resolver r = g_resolver.load();
        // A null answer is cached too, so a missing function isn't asked for again until
        // set_resolver is called. The resolver runs with the lock held and must not come back here
        // for the same F.
        s.fn = r ? r(name) : nullptr;
        s.generation = gen;
    }
    return reinterpret_cast<F*>(s.fn);
}

}  // namespace

void set_resolver(tvgui_resolver r) {
    // The pointer must change before the counter. The other way round, a reader could store the
    // old resolver's answer under the new generation and keep it.
    g_resolver = r;
    ++g_generation;
}

tvgui_resolver resolver() { return g_resolver.load(); }

const uint8_t* rt_pstring(tvgui_string* s) {
    auto* f = service<const uint8_t*(tvgui_string*)>(TVGUI_SERVICE_STRING_PSTRING);
    return f && s ? f(s) : nullptr;
}

const char* rt_cstring(tvgui_string* s) {
    auto* f = service<const char*(tvgui_string*)>(TVGUI_SERVICE_STRING_CSTRING);
    return f && s ? f(s) : nullptr;
}

tvgui_string* rt_new_string(std::string_view bytes) {
    auto* f = service<tvgui_string*(const char*, uint32_t)>(TVGUI_SERVICE_BUILD_STRING);
    return f ? f(bytes.data(), static_cast<uint32_t>(bytes.size())) : nullptr;
}

tvgui_string* rt_new_string(const unsigned char* pascal) {
    // A null Pascal string becomes an empty one, so it still yields a string object when the
    // service exists.
    if (!pascal) return rt_new_string(std::string_view());
    // Byte 0 is the length and the text follows it: 3, 'a', 'b', 'c' gives the three bytes "abc".
    return rt_new_string(std::string_view(reinterpret_cast<const char*>(pascal + 1), pascal[0]));
}

tvgui_folder_item* rt_folder_item(const FSSpec& spec) {
    auto* f = service<tvgui_folder_item*(const FSSpec*)>(TVGUI_SERVICE_FOLDER_ITEM_FROM_SPEC);
    return f ? f(&spec) : nullptr;
}

// When false comes back because the service or the item is absent, spec has not been written.
bool rt_spec(tvgui_folder_item* item, FSSpec* spec) {
    auto* f = service<uint8_t(tvgui_folder_item*, FSSpec*)>(TVGUI_SERVICE_FOLDER_ITEM_TO_SPEC);
    return f && item && f(item, spec) != 0;
}

void* rt_memory(tvgui_memory_block* block) {
    auto* f = service<void*(tvgui_memory_block*)>(TVGUI_SERVICE_MEMORY_BLOCK_PTR);
    return f && block ? f(block) : nullptr;
}

size_t rt_memory_size(tvgui_memory_block* block) {
    auto* f = service<uint32_t(tvgui_memory_block*)>(TVGUI_SERVICE_MEMORY_BLOCK_SIZE);
    return f && block ? f(block) : 0;
}

int32_t rt_alert(int32_t kind, const std::string& text, const std::vector<std::string>& buttons) {
    auto* f = service<int32_t(int32_t, const char*, const char* const*, int32_t)>(TVGUI_SERVICE_SHOW_ALERT);
    if (!f) return 0;
    std::vector<const char*> names;
    // The pointers borrow from buttons, so they are good for the duration of this call only.
    for (const std::string& b : buttons) names.push_back(b.c_str());
    return f(kind, text.c_str(), names.data(), static_cast<int32_t>(names.size()));
}

int32_t rt_token_register(void* object) {
    auto* f = service<int32_t(void*)>(TVGUI_SERVICE_TOKEN_REGISTER);
    return f && object ? f(object) : 0;
}

// Valid tokens are positive. Zero, which rt_token_register returns on failure, and negative values
// give null without reaching the host.
void* rt_token_lookup(int32_t token) {
    auto* f = service<void*(int32_t)>(TVGUI_SERVICE_TOKEN_LOOKUP);
    return f && token > 0 ? f(token) : nullptr;
}

void rt_token_release(int32_t token) {
    auto* f = service<void(int32_t)>(TVGUI_SERVICE_TOKEN_RELEASE);
    if (f && token > 0) f(token);
}

}  // namespace appcore

namespace appcore {

int32_t rt_window_mouse_handler(int32_t window, rt_mouse_down_fn fn, void* user) {
    auto* f = service<int32_t(int32_t, tvgui_mouse_down_fn, void*)>(TVGUI_SERVICE_WINDOW_MOUSE_HANDLER);
    return f ? f(window, fn, user) : 0;
}

void rt_remove_window_handler(int32_t reference) {
    if (auto* f = service<void(int32_t)>(TVGUI_SERVICE_REMOVE_WINDOW_HANDLER)) f(reference);
}

bool rt_control_hit(int32_t control, int32_t x, int32_t y) {
    auto* f = service<uint8_t(int32_t, int32_t, int32_t)>(TVGUI_SERVICE_CONTROL_HIT);
    return f && f(control, x, y) != 0;
}

void rt_end_modal(int32_t window) {
    if (auto* f = service<void(int32_t)>(TVGUI_SERVICE_END_MODAL)) f(window);
}

uint32_t rt_ticks() {
    auto* f = service<uint32_t()>(TVGUI_SERVICE_TICKS);
    return f ? f() : 0;
}

void rt_process_events() {
    if (auto* f = service<void()>(TVGUI_SERVICE_PROCESS_EVENTS)) f();
}

bool rt_user_cancelled() {
    auto* f = service<uint8_t()>(TVGUI_SERVICE_USER_CANCELLED);
    return f && f() != 0;
}

bool rt_toolbar_add_toggle(int32_t toolbar, const char* name, const char* caption, const char* help) {
    auto* f =
        service<uint8_t(int32_t, const char*, const char*, const char*)>(TVGUI_SERVICE_TOOLBAR_ADD_TOGGLE);
    return f && f(toolbar, name, caption, help) != 0;
}

bool rt_tool_item_pushed(int32_t toolbar, const char* name) {
    auto* f = service<uint8_t(int32_t, const char*)>(TVGUI_SERVICE_TOOL_ITEM_PUSHED);
    return f && f(toolbar, name) != 0;
}

int32_t rt_window_drag_handler(int32_t window, rt_drag_fn fn, void* user) {
    auto* f = service<int32_t(int32_t, tvgui_drag_fn, void*)>(TVGUI_SERVICE_WINDOW_DRAG_HANDLER);
    return f ? f(window, fn, user) : 0;
}

void rt_window_size(int32_t window, int32_t* width, int32_t* height) {
    // Zeroed first so that a caller without the service reads a 0 by 0 window instead of leftover
    // values.
    if (width) *width = 0;
    if (height) *height = 0;
    if (auto* f = service<void(int32_t, int32_t*, int32_t*)>(TVGUI_SERVICE_WINDOW_SIZE))
        f(window, width, height);
}

bool rt_mouse_still_down() {
    auto* f = service<uint8_t()>(TVGUI_SERVICE_MOUSE_STILL_DOWN);
    return f && f() != 0;
}

// Unlike rt_window_size, both pointers are written unconditionally and must not be null.
void rt_mouse_position(int32_t window, int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (auto* f = service<void(int32_t, int32_t*, int32_t*)>(TVGUI_SERVICE_MOUSE_POSITION)) f(window, x, y);
}

int32_t rt_start_file_drag(int32_t window, const uint8_t (*promises)[14], int32_t count,
                           std::string* location) {
    location->clear();
    auto* f = service<int32_t(int32_t, const uint8_t(*)[14], int32_t, char*, int32_t)>(
        TVGUI_SERVICE_START_FILE_DRAG);
    if (!f) return 0;
    char folder[4096] = {0};
    const int32_t action = f(window, promises, count, folder, int32_t(sizeof folder));
    // Forces an end to the text even if the host filled the whole buffer, so at most 4095 bytes of
    // the folder path are kept.
    folder[sizeof folder - 1] = 0;
    *location = folder;
    return action;
}

}  // namespace appcore
