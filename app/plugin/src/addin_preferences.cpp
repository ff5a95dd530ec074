/*
 * Finds the preferences folder, and reads and writes the add-in preferences as one fixed-size
 * binary record. The file is little-endian: reading converts to the machine's order after the last
 * byte is in, and writing converts a copy before the first byte goes out. Passwords are blanked in
 * that copy, so a record read back after a write has none. The folder must be obtained first,
 * since reading and writing take it as a parameter.
 */
#include "plugin/addin_preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "mac/files.h"

long getAppPreferencesFolderPath(std::string* folder) {
    folder->clear();
    FSRef prefs, maker, ours;
    OSErr err = FSFindFolder(kOnSystemDisk, kPreferencesFolderType, true, &prefs);
    if (err != noErr) return err;
    // Each folder is made when missing and taken when it exists.
    auto child = [](const FSRef& parent, const char* name, FSRef* out) -> OSErr {
        OSErr e = tvmac_CreateFolder(&parent, name, out);
        if (e == dupFNErr) e = tvmac_MakeChildRef(&parent, name, out);
        return e;
    };
    // The outer folder comes first because its reference is the parent for the inner one; on
    // failure the caller's string stays empty.
    if ((err = child(prefs, "Vorlanex", &maker)) != noErr) return err;
    if ((err = child(maker, "Tessivarox v6.0", &ours)) != noErr) return err;
    UInt8 path[1025];
    if (OSStatus st = FSRefMakePath(&ours, path, sizeof path); st != noErr) return st;
    *folder = reinterpret_cast<char*>(path);
    return 0;
}

// A file shorter than the record leaves the remaining bytes as the caller set them, so pass an
// initialised record. Only a failed open is reported, as a negative errno.
long fa_read_addin_preferences(const std::string& folder, Tessivarox_Plugin_Preferences* prefs) {
    std::string path = folder + "/" + k_addin_preferences_name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    auto* p = reinterpret_cast<uint8_t*>(prefs);
    size_t got = 0;
    while (got < sizeof *prefs) {
        ssize_t n = read(fd, p + got, sizeof *prefs - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    reverse_endian_preferences(prefs);
    return 0;
}

long fa_write_addin_preferences(const std::string& folder, const Tessivarox_Plugin_Preferences* prefs) {
    // Blanking and byte swapping work on this copy, so the caller's record keeps its passwords and
    // its native order.
    Tessivarox_Plugin_Preferences out = *prefs;
    for (addin_option_block& b : out.blocks) std::memset(b.default_password, 0, sizeof b.default_password);
    reverse_endian_preferences(&out);
    std::string path = folder + "/" + k_addin_preferences_name;
    // The temporary file lies in the same folder so that the rename stays within one file system
    // and replaces the old file in a single step.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return -errno;
    const auto* p = reinterpret_cast<const uint8_t*>(&out);
    size_t put = 0;
    long rc = 0;
    while (put < sizeof out) {
        ssize_t n = write(fd, p + put, sizeof out - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            rc = n < 0 ? -errno : -EIO;
            break;
        }
        put += size_t(n);
    }
    // The data is flushed before the rename, so the final name is not given to contents that have
    // yet to reach the disk.
    if (rc == 0 && fsync(fd) != 0) rc = -errno;
    fchmod(fd, 0600);
    if (close(fd) != 0 && rc == 0) rc = -errno;
    if (rc == 0 && rename(temp.c_str(), path.c_str()) != 0) rc = -errno;
    if (rc != 0) unlink(temp.c_str());
    return rc;
}

// Swapping is its own inverse, so the same routine serves both reading and writing. On a
// little-endian machine it does nothing.
void reverse_endian_preferences(Tessivarox_Plugin_Preferences* prefs) {
    if constexpr (std::endian::native == std::endian::big) {
        auto* b = reinterpret_cast<uint8_t*>(prefs);
        auto swap = [b](size_t off, size_t width) {
            for (size_t i = 0; i < width / 2; ++i) std::swap(b[off + i], b[off + width - 1 - i]);
        };
        swap(540, 4);
        swap(1544, 4);
        swap(1548, 4);
        for (size_t i = 0; i < 8; ++i) swap(1552 + 2 * i, 2);
        for (size_t blk = 0; blk < 2; ++blk) {
            size_t base = offsetof(Tessivarox_Plugin_Preferences, blocks) + blk * sizeof(addin_option_block);
            for (size_t w = 0; w <= 40; w += 4) swap(base + w, 4);
            size_t text = base + offsetof(addin_option_block, default_password);
            // Swaps the text up to its first zero unit, at most 806 units. Testing both bytes
            // together finds that end in either byte order.
            for (size_t u = 0; u < 806 && (b[text + 2 * u] | b[text + 2 * u + 1]); ++u) swap(text + 2 * u, 2);
        }
    } else {
        (void)prefs;
    }
}

std::string fa_application_folder(const Tessivarox_Plugin_Preferences& prefs) {
    const char* f = prefs.application_folder;
    return std::string(f, strnlen(f, sizeof prefs.application_folder));
}
