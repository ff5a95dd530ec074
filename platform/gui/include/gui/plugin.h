// The runtime's side of plug-ins: loading one, keeping the methods it
// registers under their exact declaration texts, and binding calls to them.
//
// A bound call is checked once, when bound: the declaration's parameter and
// result types must be those of the C++ signature asked for (Integer int32_t,
// UInt32 uint32_t, Boolean uint8_t, Double double, String tvgui_string*,
// FolderItem tvgui_folder_item*, MemoryBlock tvgui_memory_block*, Object
// void*; ByRef adds a pointer). A text that was not registered, or a
// signature that does not match, binds to nothing.
//
// Records made by the services (strings, folder items, memory blocks) belong
// to the host and live until the host is destroyed.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/plugin_abi.h"

struct tvgui_string {
    std::string bytes;
    std::string pascal;  // length byte and up to 255 bytes, made on demand
};
struct tvgui_folder_item {
    std::string path;
};
struct tvgui_memory_block {
    std::vector<uint8_t> bytes;
};

namespace gui {

enum : long {
    kErrPluginLoad = -60,     // the library could not be loaded
    kErrPluginEntry = -61,    // it exports no entry
    kErrPluginVersion = -62,  // it announced another interface version
};

enum class PluginType { Integer, UInt32, Boolean, Double, String, FolderItem, MemoryBlock, Object, None };

struct PluginParam {
    bool by_ref = false;
    PluginType type = PluginType::None;
    bool operator==(const PluginParam&) const = default;
};

// A declaration text read into its parts; nothing when it is not well formed.
struct PluginSignature {
    std::string name;
    std::vector<PluginParam> params;
    PluginType result = PluginType::None;
};
std::optional<PluginSignature> ParseDeclaration(std::string_view text);

namespace detail {
template <class T>
struct PluginTypeOf;
#define TVGUI_PLUGIN_TYPE(T, code, ref)                \
    template <>                                        \
    struct PluginTypeOf<T> {                           \
        static constexpr PluginParam value{ref, code}; \
    };
TVGUI_PLUGIN_TYPE(int32_t, PluginType::Integer, false)
TVGUI_PLUGIN_TYPE(int32_t*, PluginType::Integer, true)
TVGUI_PLUGIN_TYPE(uint32_t, PluginType::UInt32, false)
TVGUI_PLUGIN_TYPE(uint32_t*, PluginType::UInt32, true)
TVGUI_PLUGIN_TYPE(uint8_t, PluginType::Boolean, false)
TVGUI_PLUGIN_TYPE(uint8_t*, PluginType::Boolean, true)
TVGUI_PLUGIN_TYPE(double, PluginType::Double, false)
TVGUI_PLUGIN_TYPE(double*, PluginType::Double, true)
TVGUI_PLUGIN_TYPE(tvgui_string*, PluginType::String, false)
TVGUI_PLUGIN_TYPE(tvgui_string**, PluginType::String, true)
TVGUI_PLUGIN_TYPE(tvgui_folder_item*, PluginType::FolderItem, false)
TVGUI_PLUGIN_TYPE(tvgui_folder_item**, PluginType::FolderItem, true)
TVGUI_PLUGIN_TYPE(tvgui_memory_block*, PluginType::MemoryBlock, false)
TVGUI_PLUGIN_TYPE(tvgui_memory_block**, PluginType::MemoryBlock, true)
TVGUI_PLUGIN_TYPE(void*, PluginType::Object, false)
TVGUI_PLUGIN_TYPE(void, PluginType::None, false)
#undef TVGUI_PLUGIN_TYPE
}  // namespace detail

class PluginHost {
  public:
    // The resolver a plug-in receives has no context, so the newest living
    // host answers it; hosts end in the reverse order of their making.
    PluginHost();
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;
    static PluginHost* Current();

    // Loads a plug-in library and runs its entry. The methods it registered
    // stay registered when the version check fails, but nothing binds to them.
    long Load(const std::string& path);
    // Runs an entry directly (a plug-in linked into the program).
    long Run(tvgui_plugin_entry_fn entry);
    int32_t AnnouncedVersion() const { return version_; }
    size_t MethodCount() const { return methods_.size(); }
    // Texts that were registered but do not parse; they bind to nothing.
    const std::vector<std::string>& Rejected() const { return rejected_; }

    // The method registered under exactly this text, cast to F, or null.
    template <class F>
    F* Bind(std::string_view declaration) const {
        return reinterpret_cast<F*>(Find(declaration, Expect(static_cast<F*>(nullptr))));
    }

    // Records for the arguments the caller passes.
    tvgui_string* NewString(std::string_view bytes);
    static std::string Text(const tvgui_string* s) { return s ? s->bytes : std::string(); }
    tvgui_folder_item* NewFolderItem(std::string path);
    tvgui_memory_block* NewMemoryBlock(size_t size);

    // The resolver handed to plug-ins.
    static void* Resolve(const char* name);

    // Who answers a plug-in's alert (the service ShowAlert): kind, text and
    // buttons in, the 1-based button out. Without one, the runtime's alert
    // dialog shows (gui/alert.h).
    using AlertHandler = std::function<int32_t(int32_t kind, const std::string& text,
                                               const std::vector<std::string>& buttons)>;
    void SetAlertHandler(AlertHandler handler) { alert_ = std::move(handler); }

  private:
    struct Expected {
        std::vector<PluginParam> params;
        PluginType result;
    };
    template <class R, class... A>
    static Expected Expect(R (*)(A...)) {
        return {{detail::PluginTypeOf<A>::value...}, detail::PluginTypeOf<R>::value.type};
    }
    void* Find(std::string_view declaration, const Expected& want) const;
    friend struct PluginServices;
    struct Method {
        void* function;
        PluginSignature signature;
    };
    std::map<std::string, Method, std::less<>> methods_;
    std::vector<std::string> rejected_;
    std::vector<void*> libraries_;
    int32_t version_ = 0;
    std::deque<tvgui_string> strings_;
    std::deque<tvgui_folder_item> items_;
    std::deque<tvgui_memory_block> blocks_;
    AlertHandler alert_;
    PluginHost* previous_ = nullptr;
};

}  // namespace gui
