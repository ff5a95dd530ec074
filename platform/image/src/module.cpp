#include "image/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace tvmodule {
namespace {

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string real_path(const char* path) {
    char buf[PATH_MAX];
    return path && realpath(path, buf) ? std::string(buf) : std::string();
}

// Where our modules are looked for: beside the object this code is linked
// into (the bundle, a writer plug-in, a test program), the folder above it,
// and beside the running program.
std::string find_module(const char* file_name) {
    std::string candidates[3];
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&find_module), &info) && info.dli_fname) {
        const std::string own = real_path(info.dli_fname);
        if (!own.empty()) {
            candidates[0] = folder_of(own);
            candidates[1] = folder_of(candidates[0]);
        }
    }
    candidates[2] = folder_of(real_path("/proc/self/exe"));
    for (const std::string& folder : candidates) {
        if (folder.empty() || folder == ".") continue;
        std::string path = folder + "/" + file_name;
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return std::string();
}

// Each library once, by the path or name it was asked by.
void* open_once(const std::string& key, bool own) {
    static std::mutex lock;
    static std::map<std::string, void*> opened;
    std::lock_guard<std::mutex> hold(lock);
    auto it = opened.find(key);
    if (it != opened.end()) return it->second;
    void* handle = nullptr;
    if (own) {
        const std::string path = find_module(key.c_str());
        if (!path.empty()) handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    } else {
        handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    opened.emplace(key, handle);
    return handle;
}

}  // namespace

void* open_module(const char* file_name) { return file_name ? open_once(file_name, true) : nullptr; }

void* open_library(const char* soname) { return soname ? open_once(soname, false) : nullptr; }

bool resolve(void* handle, const char* const* names, void** slots, size_t n) {
    bool all = handle != nullptr;
    for (size_t i = 0; i < n; ++i) {
        slots[i] = handle ? dlsym(handle, names[i]) : nullptr;
        if (!slots[i]) all = false;
    }
    return all;
}

}  // namespace tvmodule
