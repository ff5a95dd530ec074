// Every plug-in test runs in folders of its own: preferences, documents,
// databases, and a fontconfig configuration that knows only the fonts
// named here, so that font answers do not depend on the machine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "testkit/testkit.h"

namespace {

class PluginEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        dir_ = std::make_unique<testkit::TempDir>("appcore");
        const std::filesystem::path& d = dir_->path();
        for (const char* sub : {"home", "config", "db", "fc-cache"})
            std::filesystem::create_directories(d / sub);
        setenv("HOME", (d / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
        setenv("TV_DATABASE_DIR", (d / "db").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::ofstream conf(d / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
             << "  <dir>/usr/share/fonts/truetype/liberation2</dir>\n"
             << "  <cachedir>" << (d / "fc-cache").string() << "</cachedir>\n</fontconfig>\n";
        conf.close();
        setenv("FONTCONFIG_FILE", (d / "fonts.conf").c_str(), 1);
    }
    void TearDown() override { dir_.reset(); }

  private:
    std::unique_ptr<testkit::TempDir> dir_;
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

}  // namespace
