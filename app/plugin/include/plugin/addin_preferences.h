// The add-in preferences record: the whole data fork of the file
// "TessivaroxAddIn Prefv6.0", shared by the add-ins and the conversion server.
// Little-endian in the file; on this (little-endian) host the byte-order
// routine changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)

// One option block per host kind (1 word processor, 2 spreadsheet).
struct addin_option_block {
    uint32_t option_mask;            // 0
    uint32_t advanced_mask;          // 4
    uint32_t sheet_mask;             // 8
    uint32_t first_page;             // 12
    uint32_t last_page;              // 16
    uint32_t resolution;             // 20
    uint32_t image_type;             // 24
    uint32_t quality;                // 28
    uint32_t scale;                  // 32
    uint32_t font_flags;             // 36
    uint32_t other_flags;            // 40: tip bits
    char path_text[1000];            // 44
    char output_folder[1000];        // 1044
    uint16_t default_password[806];  // 2044: UTF-16, NUL-terminated
};
static_assert(sizeof(addin_option_block) == 3656);
static_assert(offsetof(addin_option_block, other_flags) == 40);
static_assert(offsetof(addin_option_block, path_text) == 44);
static_assert(offsetof(addin_option_block, output_folder) == 1044);
static_assert(offsetof(addin_option_block, default_password) == 2044);

struct Tessivarox_Plugin_Preferences {
    uint8_t reserved0[540];          // 0
    uint32_t addin_settings_stored;  // 540
    char application_folder[1000];   // 544: POSIX path, NUL-terminated UTF-8
    uint32_t word1544;               // 1544
    uint32_t word1548;               // 1548
    uint16_t words1552[8];           // 1552
    addin_option_block blocks[2];    // 1568, 5224
    uint8_t reserved8880[332];       // 8880
};
static_assert(sizeof(Tessivarox_Plugin_Preferences) == 9212);
static_assert(offsetof(Tessivarox_Plugin_Preferences, addin_settings_stored) == 540);
static_assert(offsetof(Tessivarox_Plugin_Preferences, application_folder) == 544);
static_assert(offsetof(Tessivarox_Plugin_Preferences, word1544) == 1544);
static_assert(offsetof(Tessivarox_Plugin_Preferences, words1552) == 1552);
static_assert(offsetof(Tessivarox_Plugin_Preferences, blocks) == 1568);
static_assert(offsetof(Tessivarox_Plugin_Preferences, reserved8880) == 8880);

#pragma pack(pop)

constexpr const char* k_addin_preferences_name = "TessivaroxAddIn Prefv6.0";

// The maker's preferences folder: "Vorlanex/Tessivarox v6.0" in the user's
// preferences folder, both made when missing. Returns 0 or the platform's
// file error (folder then empty).
long getAppPreferencesFolderPath(std::string* folder);

// Reads the add-in preferences file of folder into *prefs, which the caller
// zero-fills first: a short file leaves the rest as it was. Returns 0, or a
// negative errno when the file cannot be opened (prefs then unchanged).
long fa_read_addin_preferences(const std::string& folder, Tessivarox_Plugin_Preferences* prefs);

// Writes *prefs as the add-in preferences file of folder: to a temporary
// file renamed into place, so a failed write leaves the old file whole. The
// default passwords are written zeroed (a password is never stored in the
// clear). Returns 0 or a negative errno.
long fa_write_addin_preferences(const std::string& folder, const Tessivarox_Plugin_Preferences* prefs);

// Converts the byte-order-sensitive fields between file order and host order;
// on a little-endian host nothing changes.
void reverse_endian_preferences(Tessivarox_Plugin_Preferences* prefs);

// The application folder field as a string (bounded by its 1000 bytes).
std::string fa_application_folder(const Tessivarox_Plugin_Preferences& prefs);
