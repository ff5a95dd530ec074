// Files for tests: a private temporary folder, whole-file reads and writes,
// and the paths of the shared corpus, the sources and the build's programs.
#pragma once

#include <filesystem>
#include <string>

namespace testkit {

// A fresh folder (mkdtemp in `parent`, by default $TMPDIR or /tmp), removed
// with all it holds when the object goes. `stem` names it for whoever looks.
class TempDir {
  public:
    explicit TempDir(const std::string& stem = "tvtest", const std::filesystem::path& parent = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside the folder (nothing is created).
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes `bytes` to a file of the folder; answers its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

// The whole contents of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);
// Replaces a file's contents; false when it cannot be written.
bool write_file(const std::filesystem::path& path, const std::string& bytes);

// The shared folder beside the checkout (TV_SHARED_DIR), the checkout
// (TV_SOURCE_ROOT) and the build's program folder (TV_BIN_DIR). Every test
// program is built with these set; "" where one is not.
std::filesystem::path shared_dir();
std::filesystem::path source_root();
std::filesystem::path bin_dir();
// A corpus file or folder: corpus("samples/x.pdf") is
// <shared>/corpus/samples/x.pdf.
std::filesystem::path corpus(const std::string& relative = "");

}  // namespace testkit
