// Loading plug-ins, the services their resolver answers, and binding calls
// by exact declaration text.
#include "gui/plugin.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

#include "gui/alert.h"
#include "gui/handles.h"
#include "mac/files.h"
#include "plugin_windows.h"

namespace gui {
namespace {

// Loads plug-ins as shared libraries and hands each entry function one resolver, through which it
// finds the services it may call. An entry registers a version and its methods; a declaration that
// parses is stored under its full text, and Find later matches that text and the types the caller
// expects. The services take no host argument and reach it through g_host, so a host must be the
// current one while its plug-ins' entries run. Records built for plug-ins stay in the host's
// lists, and plug-ins get bare pointers to them.
PluginHost* g_host = nullptr;

// The casts to unsigned char matter: tolower is undefined for a negative char, which a byte above
// 127 can be.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Returns views into s, which must outlive them. The text " a  As Integer " gives the three words
// a, As and Integer, with nothing empty for the spaces at either end.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The type words are read without regard to case; the text as a whole is
// still bound exactly.
std::optional<PluginType> TypeWord(std::string_view w) {
    static const std::pair<std::string_view, PluginType> types[] = {
        {"Integer", PluginType::Integer},         {"UInt32", PluginType::UInt32},
        {"Boolean", PluginType::Boolean},         {"Double", PluginType::Double},
        {"String", PluginType::String},           {"FolderItem", PluginType::FolderItem},
        {"MemoryBlock", PluginType::MemoryBlock}, {"Object", PluginType::Object},
    };
    for (auto& [word, type] : types)
        if (SameWord(w, word)) return type;
    return std::nullopt;
}

}  // namespace

// Splits at the first opening and the last closing bracket. "Foo(ByRef a As Integer, b As String)
// As Boolean" gives the name Foo, a by-reference Integer, a String and the result Boolean.
// Parameter names must be there but are not kept.
std::optional<PluginSignature> ParseDeclaration(std::string_view text) {
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    PluginSignature sig;
    sig.name = std::string(Trim(text.substr(0, open)));
    // The name must be a single word, so "Sub Foo()" is refused.
    if (sig.name.empty() || Words(sig.name).size() != 1) return std::nullopt;
    std::string_view params = Trim(text.substr(open + 1, close - open - 1));
    while (!params.empty()) {
        size_t comma = params.find(',');
        std::string_view one = params.substr(0, comma);
        auto w = Words(one);
        PluginParam p;
        // ByRef is taken off first so that both forms leave exactly three words. An empty piece
        // between two commas has no words and fails that count.
        if (!w.empty() && SameWord(w[0], "ByRef")) {
            p.by_ref = true;
            w.erase(w.begin());
        }
        if (w.size() != 3 || !SameWord(w[1], "as")) return std::nullopt;
        auto type = TypeWord(w[2]);
        if (!type) return std::nullopt;
        p.type = *type;
        sig.params.push_back(p);
        if (comma == std::string_view::npos) break;
        params = params.substr(comma + 1);
        // Without this test the loop would end as if the list were complete, and "(a As Integer,)"
        // would pass.
        if (Trim(params).empty()) return std::nullopt;
    }
    auto tail = Words(text.substr(close + 1));
    // After the bracket comes either nothing, which leaves sig.result as it was made, or As and a
    // type. MemoryBlock may be a parameter but not a result.
    if (tail.size() == 2 && SameWord(tail[0], "as")) {
        auto type = TypeWord(tail[1]);
        if (!type || *type == PluginType::MemoryBlock) return std::nullopt;
        sig.result = *type;
    } else if (!tail.empty()) {
        return std::nullopt;
    }
    return sig;
}

// The services, as plain functions that plug-ins call through the resolver.
struct PluginServices {
    static void RegisterVersion(int32_t version) {
        if (g_host) g_host->version_ = version;
    }
    // A definition without a function or text is ignored, and a text that does not parse is kept
    // in rejected_. Registering the same text again replaces the earlier function and signature.
    static void RegisterMethod(const tvgui_method_definition* def) {
        if (!g_host || !def || !def->function || !def->declaration) return;
        std::string text(def->declaration);
        auto sig = ParseDeclaration(text);
        if (!sig) {
            g_host->rejected_.push_back(std::move(text));
            return;
        }
        g_host->methods_[std::move(text)] = {def->function, std::move(*sig)};
    }
    static const char* StringCString(tvgui_string* s) { return s ? s->bytes.c_str() : nullptr; }
    // The length-prefixed form is built in a buffer inside the string record: 300 bytes of text
    // give a first byte of 255 and then 255 bytes. The next call for the same string rewrites the
    // buffer, so the earlier pointer must not be kept across it.
    static const uint8_t* StringPString(tvgui_string* s) {
        if (!s) return nullptr;
        // Texts crossing the boundary are at most 255 bytes; longer ones are cut.
        const size_t n = std::min<size_t>(s->bytes.size(), 255);
        s->pascal.assign(1, static_cast<char>(n));
        s->pascal.append(s->bytes, 0, n);
        return reinterpret_cast<const uint8_t*>(s->pascal.data());
    }
    // Null bytes are accepted only with length zero, which makes an empty string. The length alone
    // decides what is copied, so zero bytes inside the text are kept.
    static tvgui_string* BuildString(const char* bytes, uint32_t length) {
        if (!g_host || (!bytes && length)) return nullptr;
        return g_host->NewString(std::string_view(bytes ? bytes : "", length));
    }
    // The record's name is Mac Roman; platform/mac converts it both ways, and
    // a name without a Mac Roman form gives the neutral result.
    static tvgui_folder_item* FolderItemFromSpec(const FSSpec* spec) {
        char path[4096];
        if (!g_host || !spec || tvmac_FSSpecMakePath(spec, path, sizeof path) != noErr) return nullptr;
        return g_host->NewFolderItem(path);
    }
    static uint8_t FolderItemToSpec(tvgui_folder_item* item, FSSpec* spec) {
        if (!item || !spec || item->path.empty()) return 0;
        // A file that does not exist yet still has an FSSpec.
        OSErr err = tvmac_PathMakeFSSpec(item->path.c_str(), spec);
        return err == 0 || err == fnfErr ? 1 : 0;
    }
    static void* MemoryBlockPtr(tvgui_memory_block* b) { return b ? b->bytes.data() : nullptr; }
    // A size that does not fit 32 bits is held at UINT32_MAX instead of wrapping to a small
    // number.
    static uint32_t MemoryBlockSize(tvgui_memory_block* b) {
        return b ? static_cast<uint32_t>(std::min<size_t>(b->bytes.size(), UINT32_MAX)) : 0;
    }
    static int32_t ShowAlert(int32_t kind, const char* text, const char* const* buttons, int32_t count) {
        if (!g_host) return 0;
        std::vector<std::string> names;
        // A count of 20 is read as 16. A null entry becomes an empty name, which keeps the later
        // buttons at their positions.
        for (int32_t i = 0; buttons && i < std::min(count, int32_t{16}); ++i)
            names.emplace_back(buttons[i] ? buttons[i] : "");
        // Without a handler of its own the host shows the runtime's alert.
        if (!g_host->alert_) return gui::ShowAlert(kind, text ? text : "", names);
        return g_host->alert_(kind, text ? text : "", names);
    }
    // A plug-in's objects share the runtime's one table under a type of their
    // own, so that a window's token never resolves as a plug-in record.
    struct PluginObject {};
    static int32_t TokenRegister(void* object) {
        return HandleTable::Global().Register(static_cast<PluginObject*>(object));
    }
    static void* TokenLookup(int32_t token) { return HandleTable::Global().Get<PluginObject>(token); }
    static void TokenRelease(int32_t token) {
        // The typed lookup comes first so that a token of another type, such as a window's, stays
        // registered when a plug-in passes it here.
        if (HandleTable::Global().Get<PluginObject>(token)) HandleTable::Global().Release(token);
    }
};

// A host made while another lives (a probe, a test) serves until it goes;
// then the one before it serves again, so its plug-ins keep their services.
PluginHost::PluginHost() : previous_(g_host) { g_host = this; }

PluginHost::~PluginHost() {
    if (g_host == this) g_host = previous_;
    // The libraries stay loaded: records and texts they gave may still be in use.
}

PluginHost* PluginHost::Current() { return g_host; }

// Names are compared exactly, and an unknown one gives null, so a plug-in can test for a service
// before using it. The pointer carries no type: changing a service's parameters breaks plug-ins
// built against the old ones.
void* PluginHost::Resolve(const char* name) {
    if (!name) return nullptr;
    static const std::pair<std::string_view, void*> services[] = {
        {TVGUI_SERVICE_REGISTER_VERSION, reinterpret_cast<void*>(&PluginServices::RegisterVersion)},
        {TVGUI_SERVICE_REGISTER_METHOD, reinterpret_cast<void*>(&PluginServices::RegisterMethod)},
        {TVGUI_SERVICE_STRING_CSTRING, reinterpret_cast<void*>(&PluginServices::StringCString)},
        {TVGUI_SERVICE_STRING_PSTRING, reinterpret_cast<void*>(&PluginServices::StringPString)},
        {TVGUI_SERVICE_BUILD_STRING, reinterpret_cast<void*>(&PluginServices::BuildString)},
        {TVGUI_SERVICE_FOLDER_ITEM_FROM_SPEC, reinterpret_cast<void*>(&PluginServices::FolderItemFromSpec)},
        {TVGUI_SERVICE_FOLDER_ITEM_TO_SPEC, reinterpret_cast<void*>(&PluginServices::FolderItemToSpec)},
        {TVGUI_SERVICE_MEMORY_BLOCK_PTR, reinterpret_cast<void*>(&PluginServices::MemoryBlockPtr)},
        {TVGUI_SERVICE_MEMORY_BLOCK_SIZE, reinterpret_cast<void*>(&PluginServices::MemoryBlockSize)},
        {TVGUI_SERVICE_SHOW_ALERT, reinterpret_cast<void*>(&PluginServices::ShowAlert)},
        {TVGUI_SERVICE_TOKEN_REGISTER, reinterpret_cast<void*>(&PluginServices::TokenRegister)},
        {TVGUI_SERVICE_TOKEN_LOOKUP, reinterpret_cast<void*>(&PluginServices::TokenLookup)},
        {TVGUI_SERVICE_TOKEN_RELEASE, reinterpret_cast<void*>(&PluginServices::TokenRelease)},
        {TVGUI_SERVICE_WINDOW_MOUSE_HANDLER, reinterpret_cast<void*>(&detail::PluginWindowMouseHandler)},
        {TVGUI_SERVICE_REMOVE_WINDOW_HANDLER, reinterpret_cast<void*>(&detail::PluginRemoveWindowHandler)},
        {TVGUI_SERVICE_CONTROL_HIT, reinterpret_cast<void*>(&detail::PluginControlHit)},
        {TVGUI_SERVICE_END_MODAL, reinterpret_cast<void*>(&detail::PluginEndModal)},
        {TVGUI_SERVICE_TICKS, reinterpret_cast<void*>(&detail::PluginTicks)},
        {TVGUI_SERVICE_PROCESS_EVENTS, reinterpret_cast<void*>(&detail::PluginProcessEvents)},
        {TVGUI_SERVICE_USER_CANCELLED, reinterpret_cast<void*>(&detail::PluginUserCancelled)},
        {TVGUI_SERVICE_TOOLBAR_ADD_TOGGLE, reinterpret_cast<void*>(&detail::PluginToolbarAddToggle)},
        {TVGUI_SERVICE_TOOL_ITEM_PUSHED, reinterpret_cast<void*>(&detail::PluginToolItemPushed)},
        {TVGUI_SERVICE_WINDOW_SIZE, reinterpret_cast<void*>(&detail::PluginWindowSize)},
        {TVGUI_SERVICE_WINDOW_DRAG_HANDLER, reinterpret_cast<void*>(&detail::PluginWindowDragHandler)},
        {TVGUI_SERVICE_MOUSE_STILL_DOWN, reinterpret_cast<void*>(&detail::PluginMouseStillDown)},
        {TVGUI_SERVICE_MOUSE_POSITION, reinterpret_cast<void*>(&detail::PluginMousePosition)},
        {TVGUI_SERVICE_START_FILE_DRAG, reinterpret_cast<void*>(&detail::PluginStartFileDrag)},
    };
    for (auto& [n, f] : services)
        if (n == name) return f;
    return nullptr;
}

// version_ is cleared first so that an entry which registers none is not judged by an earlier
// plug-in's number. RegisterVersion writes to the current host and the check reads this one, so
// they must be the same.
long PluginHost::Run(tvgui_plugin_entry_fn entry) {
    if (!entry) return kErrPluginEntry;
    version_ = 0;
    entry(&PluginHost::Resolve);
    return version_ == TVGUI_PLUGIN_INTERFACE_VERSION ? 0L : long{kErrPluginVersion};
}

long PluginHost::Load(const std::string& path) {
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols apart from those of other plug-ins.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return kErrPluginLoad;
    // The handle is recorded before the entry runs, so it is kept even when Run returns an error.
    libraries_.push_back(lib);
    auto entry = reinterpret_cast<tvgui_plugin_entry_fn>(dlsym(lib, TVGUI_PLUGIN_ENTRY_NAME));
    return Run(entry);
}

// The text must match letter for letter: "foo(a As Integer)" does not find "Foo(a As Integer)",
// though both parse.
void* PluginHost::Find(std::string_view declaration, const Expected& want) const {
    if (version_ != TVGUI_PLUGIN_INTERFACE_VERSION) return nullptr;
    auto it = methods_.find(declaration);
    if (it == methods_.end()) return nullptr;
    const PluginSignature& sig = it->second.signature;
    // The caller has to cast the bare pointer to a function type, and a call through the wrong
    // type is undefined, so a difference in parameters or result must stop here.
    if (sig.params != want.params || sig.result != want.result) return nullptr;
    return it->second.function;
}

// The address of the stored element is handed out, so strings_ must not move its elements as it
// grows; the same holds for items_ and blocks_. The host owns the record, and callers must not
// free it.
tvgui_string* PluginHost::NewString(std::string_view bytes) {
    strings_.push_back({std::string(bytes), {}});
    return &strings_.back();
}

tvgui_folder_item* PluginHost::NewFolderItem(std::string path) {
    items_.push_back({std::move(path)});
    return &items_.back();
}

tvgui_memory_block* PluginHost::NewMemoryBlock(size_t size) {
    blocks_.push_back({std::vector<uint8_t>(size)});
    return &blocks_.back();
}

}  // namespace gui
