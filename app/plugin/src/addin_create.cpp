// The application's side of the add-in preferences file: made once with its
// defaults, the application folder refreshed.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "plugin/addin_preferences.h"
#include "plugin/preferences.h"

namespace {

// Stores the folder that holds the application: "/Apps/Tool.app" gives "/Apps", and "/Tool.app"
// gives "/" because a slash at position 0 is kept. Whenever no path can be had, or it is too long,
// the record keeps the folder it had.
void put_app_folder(Tessivarox_Plugin_Preferences* prefs, const FSSpec* app_spec) {
    char path[4096];
    if (!app_spec || !fa_spec_path(app_spec, path, sizeof path)) return;
    std::string p(path);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return;
    p.resize(slash ? slash : 1);
    if (p.size() > 998) return;  // 999 bytes of room with the NUL
    std::memset(prefs->application_folder, 0, sizeof prefs->application_folder);
    std::memcpy(prefs->application_folder, p.data(), p.size());
}

}  // namespace

// Counts UTF-16 units up to the first 0 or to max, so text that fills its field without a
// terminator is still measured; null gives 0.
long lstrlen(const uint16_t* text, long max) {
    long n = 0;
    while (text && n < max && text[n]) ++n;
    return n;
}

void fa_create_addin_preferences(const FSSpec* app_spec, const fa_conversion_info*) {
    std::string folder;
    if (getAppPreferencesFolderPath(&folder) != 0) return;
    std::string path = folder + "/" + k_addin_preferences_name;
    // Made exclusively: an existing file is never changed here.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // The descriptor only claims the name; the record itself arrives through
    // fa_write_addin_preferences, which replaces this empty file.
    close(fd);
    Tessivarox_Plugin_Preferences prefs{};
    put_app_folder(&prefs, app_spec);
    for (addin_option_block& b : prefs.blocks) b.other_flags = 0x40D;
    // If the empty file stayed behind after a failed write, O_EXCL would refuse every later
    // attempt to create the preferences.
    if (fa_write_addin_preferences(folder, &prefs) != 0) unlink(path.c_str());
}

void fa_resore_application_path() {
    std::string folder;
    if (getAppPreferencesFolderPath(&folder) != 0) return;
    Tessivarox_Plugin_Preferences prefs{};
    // A file that cannot be opened ends the refresh here, so this path never creates one.
    if (fa_read_addin_preferences(folder, &prefs) != 0) return;
    FSSpec app;
    if (fa_get_default_app_fsspec(&app)) put_app_folder(&prefs, &app);
    fa_write_addin_preferences(folder, &prefs);
}
