/*
 * Gives tests self-deleting folders, whole-file reads and writes in binary mode, and the base
 * paths of the shared data, sources and programs, which come from environment variables at each
 * call.
 */
#include "testkit/files.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& stem, const fs::path& parent) {
    const char* base = std::getenv("TMPDIR");
    // A given parent wins, then a TMPDIR that is set and not empty, then /tmp.
    const fs::path folder = !parent.empty() ? parent : fs::path(base && *base ? base : "/tmp");
    std::string pattern = (folder / (stem + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // With an error code, remove_all reports failure without throwing a filesystem error out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path TempDir::write(const std::string& name, const std::string& bytes) const {
    fs::path file = path_ / name;
    write_file(file, bytes);
    return file;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives the same empty string as an empty file.
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace {
fs::path env_path(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty path, so a path joined to it is relative to the working
    // directory.
    return value ? fs::path(value) : fs::path();
}
}  // namespace

fs::path shared_dir() { return env_path("TV_SHARED_DIR"); }
fs::path source_root() { return env_path("TV_SOURCE_ROOT"); }
fs::path bin_dir() { return env_path("TV_BIN_DIR"); }

fs::path corpus(const std::string& relative) {
    fs::path root = shared_dir() / "corpus";
    return relative.empty() ? root : root / relative;
}

}  // namespace testkit
