// A recording stand-in for the GUI runtime as the plug-in sees it: the
// resolver answers the runtime's real services (strings, folder items,
// memory blocks, tokens) and records every name asked, and alerts are
// recorded and answered from a script instead of shown.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "gui/plugin.h"

namespace appcore_test {

struct Alert {
    int32_t kind;
    std::string text;
};

class FakeRuntime {
  public:
    FakeRuntime();
    ~FakeRuntime();

    // Runs the plug-in's entry through the recording resolver.
    void Start();
    gui::PluginHost& host() { return host_; }

    std::vector<Alert> alerts;
    std::deque<int32_t> answers;  // button numbers; 1 when empty
    std::map<std::string, int> lookups;
    // Services answered by the test instead of the runtime (set before the
    // plug-in first asks for them).
    std::map<std::string, void*> overrides;

    static void* Resolve(const char* name);

  private:
    gui::PluginHost host_;
};

}  // namespace appcore_test
