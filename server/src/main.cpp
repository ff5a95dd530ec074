// The conversion server: no arguments, no user interface. Reads the add-in
// preferences, binds the reading engine of its own install folder, publishes
// its loopback address and token, and serves connections until killed.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/addin_preferences.h"
#include "server/context.h"
#include "server/engine.h"
#include "server/listener.h"
#include "server/server_info.h"

namespace {

// The folder that holds this program: the engine and its "Filters" folder are
// taken from there, never from a path that a user-writable file names.
std::string install_folder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

std::string real(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);

    Tessivarox_Plugin_Preferences preferences{};
    std::string prefs_folder;
    if (getAppPreferencesFolderPath(&prefs_folder) == 0)
        fa_read_addin_preferences(prefs_folder, &preferences);

    std::string folder = install_folder();
    std::string named = fa_application_folder(preferences);
    if (!named.empty() && real(named) != real(folder))
        std::fprintf(stderr,
                     "tessivarox-server: the preferences name another application folder; "
                     "using the engine installed with the server\n");

    // Lives as long as the program: tasks hold it until the process ends.
    static tvserver::server_context ctx;
    tvserver::settings_from_environment(&ctx.settings);
    if (tvserver::bind_engine_bundle(ctx.engine, folder) != 0) {
        std::fprintf(stderr, "tessivarox-server: cannot load %s/%s\n", folder.c_str(),
                     tvserver::k_bundle_name);
        return 2;
    }
    if (long rc = tvserver::build_filter_lists(ctx.engine, folder); rc != 0) {
        std::fprintf(stderr, "tessivarox-server: the engine's translator query failed: %ld\n", rc);
        return 2;
    }

    tvserver::listener_config cfg;
    cfg.info_folder = tvproto::server_info_folder();
    int sock;
    uint16_t port;
    if (long rc = tvserver::open_listener(ctx, cfg, &sock, &port); rc != 0) {
        std::fprintf(stderr, "tessivarox-server: cannot listen or publish the address: %ld\n", rc);
        return 1;
    }
    std::fprintf(stderr, "tessivarox-server: listening on 127.0.0.1:%u\n", unsigned(port));
    tvserver::Accept_n_ProcessClientRequest(ctx, sock);
    return 0;
}
