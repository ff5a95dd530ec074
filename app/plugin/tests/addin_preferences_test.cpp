/*
 * Checks how the plug-in's preferences are read from a raw record file and where its preferences
 * folder is made. The tests work in temporary folders: one writes the record's bytes itself and
 * reads them back whole and cut short, the other points XDG_CONFIG_HOME at its folder and asks for
 * the path twice.
 */
#include "plugin/addin_preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "testkit/testkit.h"

namespace {

TEST(AddinPreferences, ReadsWholeRecordAndShortFiles) {
    const testkit::TempDir folder("tvprefs");
    const std::string dir = folder.path().string();
    std::string path = dir + "/" + k_addin_preferences_name;

    Tessivarox_Plugin_Preferences missing{};
    EXPECT_NE(fa_read_addin_preferences(dir, &missing), 0);

    Tessivarox_Plugin_Preferences full{};
    std::snprintf(full.application_folder, sizeof full.application_folder, "/opt/app");
    full.blocks[1].other_flags = 0x40D;
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(&full), sizeof full);
    }
    Tessivarox_Plugin_Preferences got{};
    ASSERT_EQ(fa_read_addin_preferences(dir, &got), 0);
    EXPECT_EQ(fa_application_folder(got), "/opt/app");
    const auto* b = reinterpret_cast<const uint8_t*>(&got);
    // Pins the file layout as well as the value: the flags of block 1 lie at byte 5264, low byte
    // first, so 0x40D is stored as 0D 04.
    EXPECT_EQ(b[5224 + 40], 0x0D);
    EXPECT_EQ(b[5224 + 41], 0x04);

    // A file cut short leaves the rest of the record zero.
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        // The cut at 600 bytes falls inside the 1000-byte folder field, far ahead of block 1, so
        // the path survives and the flags must read 0.
        f.write(reinterpret_cast<const char*>(&full), 600);
    }
    Tessivarox_Plugin_Preferences part{};
    ASSERT_EQ(fa_read_addin_preferences(dir, &part), 0);
    EXPECT_EQ(std::string(part.application_folder, 8), std::string("/opt/app"));
    EXPECT_EQ(part.blocks[1].other_flags, 0u);

    // A path that fills the field has no NUL: it stays bounded.
    std::memset(full.application_folder, 'a', sizeof full.application_folder);
    EXPECT_EQ(fa_application_folder(full).size(), 1000u);
}

TEST(AddinPreferences, FolderIsMadeInTheUsersPreferences) {
    const testkit::TempDir home("tvprefs");
    const std::string dir = home.path().string();
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    std::string folder;
    ASSERT_EQ(getAppPreferencesFolderPath(&folder), 0);
    EXPECT_EQ(folder, dir + "/Vorlanex/Tessivarox v6.0");
    ASSERT_EQ(getAppPreferencesFolderPath(&folder), 0);  // existing folders are taken
}

}  // namespace
