/*
 * Sits between the plug-in and the real GUI host: lookups by name are counted, then answered from
 * the test's overrides or else by gui::PluginHost, while alerts are logged and answered from a
 * queue.
 */
#include "fake_runtime.h"

#include "methods_internal.h"

namespace appcore_test {
namespace {
FakeRuntime* g_fake = nullptr;
}

FakeRuntime::FakeRuntime() {
    g_fake = this;
    host_.SetAlertHandler([this](int32_t kind, const std::string& text, const std::vector<std::string>&) {
        alerts.push_back({kind, text});
        if (answers.empty()) return 1;
        int32_t a = answers.front();
        answers.pop_front();
        return a;
    });
    appcore::set_resolver(&FakeRuntime::Resolve);
}

FakeRuntime::~FakeRuntime() {
    appcore::set_resolver(nullptr);
    // A newer instance may have taken the pointer over, so only its current holder clears it.
    if (g_fake == this) g_fake = nullptr;
}

void FakeRuntime::Start() { appcore_plugin_entry(&FakeRuntime::Resolve); }

void* FakeRuntime::Resolve(const char* name) {
    if (g_fake && name) {
        ++g_fake->lookups[name];
        auto it = g_fake->overrides.find(name);
        if (it != g_fake->overrides.end()) return it->second;
    }
    return gui::PluginHost::Resolve(name);
}

}  // namespace appcore_test
