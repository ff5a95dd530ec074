// A plug-in of the runtime for the binding tests: a few methods of each
// parameter kind, registered under declaration texts with the irregular
// spacing and case that real declarations have.
#include <cstring>
#include <string>

#include "gui/plugin_abi.h"
#include "mac/files.h"

namespace {

tvgui_resolver g_resolver = nullptr;

// Each service is looked up on first use and kept; a missing one makes the
// call answer its neutral value.
template <class F>
F* Service(const char* name) {
    return g_resolver ? reinterpret_cast<F*>(g_resolver(name)) : nullptr;
}

int32_t Add(int32_t a, int32_t b) { return a + b; }

// string-in through the length-prefixed service, string-out through BuildString.
tvgui_string* Shout(tvgui_string* s) {
    static auto* pstr = Service<const uint8_t*(tvgui_string*)>(TVGUI_SERVICE_STRING_PSTRING);
    static auto* build = Service<tvgui_string*(const char*, uint32_t)>(TVGUI_SERVICE_BUILD_STRING);
    if (!pstr || !build) return nullptr;
    const uint8_t* p = pstr(s);
    std::string out(reinterpret_cast<const char*>(p + 1), p[0]);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return build(out.data(), static_cast<uint32_t>(out.size()));
}

// A ByRef String and a trailing set flag: get or set the kept name.
void GetSetName(int32_t data, tvgui_string** name, uint8_t set) {
    static std::string kept = "initial";
    static auto* cstr = Service<const char*(tvgui_string*)>(TVGUI_SERVICE_STRING_CSTRING);
    static auto* build = Service<tvgui_string*(const char*, uint32_t)>(TVGUI_SERVICE_BUILD_STRING);
    if (set)
        kept = cstr(*name) + std::to_string(data);
    else
        *name = build(kept.data(), static_cast<uint32_t>(kept.size()));
}

void Scale(double* value, int32_t factor, uint8_t* done) {
    *value *= factor;
    *done = 1;
}

uint32_t SumBlock(tvgui_memory_block* block, int32_t count) {
    static auto* ptr = Service<void*(tvgui_memory_block*)>(TVGUI_SERVICE_MEMORY_BLOCK_PTR);
    auto* bytes = static_cast<const uint8_t*>(ptr(block));
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

// item-in then item-out: the file's sibling named `name`.
tvgui_folder_item* Sibling(tvgui_folder_item* item, tvgui_string* name) {
    static auto* to_spec = Service<uint8_t(tvgui_folder_item*, FSSpec*)>(TVGUI_SERVICE_FOLDER_ITEM_TO_SPEC);
    static auto* from_spec = Service<tvgui_folder_item*(const FSSpec*)>(TVGUI_SERVICE_FOLDER_ITEM_FROM_SPEC);
    static auto* pstr = Service<const uint8_t*(tvgui_string*)>(TVGUI_SERVICE_STRING_PSTRING);
    FSSpec spec;
    if (!to_spec(item, &spec)) return nullptr;
    const uint8_t* p = pstr(name);
    if (p[0] > 63) return nullptr;
    std::memcpy(spec.name, p, p[0] + 1);
    return from_spec(&spec);
}

int32_t MissingService() {
    static auto* nothing = Service<int32_t()>("NoSuchService");
    return nothing ? nothing() : 0;
}

// Asks whether to go on, as the application's plug-in asks before it overwrites.
int32_t AskGoOn(int32_t kind) {
    static auto* alert =
        Service<int32_t(int32_t, const char*, const char* const*, int32_t)>(TVGUI_SERVICE_SHOW_ALERT);
    const char* buttons[] = {"Replace", "Cancel"};
    return alert ? alert(kind, "The file exists already.", buttons, 2) : -1;
}

const tvgui_method_definition kMethods[] = {
    {reinterpret_cast<void*>(&Add), nullptr, "fa_add(a as Integer, b as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&Shout), nullptr, "fa_shout(s as string) as String", 0, 0},
    {reinterpret_cast<void*>(&GetSetName), nullptr,
     "fa_get_set_name(data as Integer,ByRef name as String,  set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&Scale), nullptr,
     "fa_scale(ByRef value as double, factor as Integer, ByRef done as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&SumBlock), nullptr,
     "fa_sum_block(block as MemoryBlock, count as integer) as Uint32", 0, 0},
    {reinterpret_cast<void*>(&Sibling), nullptr,
     "fa_sibling(item as FolderItem, name as String) as FolderItem", 0, 0},
    {reinterpret_cast<void*>(&MissingService), nullptr, "fa_missing_service() as Integer", 0, 0},
    {reinterpret_cast<void*>(&AskGoOn), nullptr, "fa_ask_go_on(kind as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&Add), nullptr, "fa_broken(a as Integer b as Integer) as Integer", 0, 0},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void tvgui_plugin_entry(tvgui_resolver resolver) {
    g_resolver = resolver;
    auto* version = Service<void(int32_t)>(TVGUI_SERVICE_REGISTER_VERSION);
    auto* reg = Service<void(const tvgui_method_definition*)>(TVGUI_SERVICE_REGISTER_METHOD);
    if (!version || !reg) return;
    version(TVGUI_PLUGIN_INTERFACE_VERSION);
    for (const auto& m : kMethods) reg(&m);
}
