/*
 * Passes the server's address, port and token to clients of the same user through a small file in
 * a private folder, and also supplies the token's random bytes and its comparison. The folder name
 * is chosen from the environment or the password database, ensure_private_folder must make it
 * before write_server_info can fill it, and read_server_info refuses a file that is open to other
 * users. The functions returning long give 0 or a negated errno value, and an empty folder name
 * means that no place was found.
 */
#include "server/server_info.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "server/protocol.h"

namespace tvproto {

// Both numbers go high byte first whatever the host's order: port 8100 (0x1FA4) puts 1F A4 in
// bytes 2 and 3.
void encode_sockaddr(uint32_t address, uint16_t port, uint8_t out[k_sockaddr_size]) {
    std::memset(out, 0, k_sockaddr_size);
    out[0] = 0;
    out[1] = 2;
    out[2] = uint8_t(port >> 8);
    out[3] = uint8_t(port);
    out[4] = uint8_t(address >> 24);
    out[5] = uint8_t(address >> 16);
    out[6] = uint8_t(address >> 8);
    out[7] = uint8_t(address);
}

bool decode_sockaddr(const uint8_t in[k_sockaddr_size], uint32_t* address, uint16_t* port) {
    if (in[1] != 2) return false;
    *port = uint16_t(in[2] << 8 | in[3]);
    *address = uint32_t(in[4]) << 24 | uint32_t(in[5]) << 16 | uint32_t(in[6]) << 8 | in[7];
    return true;
}

std::string server_info_folder() {
    if (const char* d = std::getenv(k_server_info_dir_env); d && *d) return d;
    if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return std::string(d) + "/tessivarox";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/tessivarox";
    // Never a shared folder such as /tmp: the user's home from the password database.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return std::string(pw->pw_dir) + "/.config/tessivarox";
    return {};
}

std::string server_info_path(const std::string& folder) { return folder + "/" + k_server_info_name; }

// For "/a/b" the loop makes "/a" and the call after it makes "/a/b"; starting at index 1 skips the
// root's own slash.
long ensure_private_folder(const std::string& folder) {
    if (folder.empty()) return -EINVAL;
    // Parents are made with the usual mode; only the last folder must be private.
    for (size_t i = 1; i < folder.size(); ++i) {
        if (folder[i] != '/') continue;
        std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -errno;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -errno;
    struct stat st;
    // lstat looks at a link itself, so a symbolic link put in the folder's place fails the
    // directory test.
    if (lstat(folder.c_str(), &st) != 0) return -errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return -EPERM;
    // mkdir leaves the mode of an existing folder alone, so group and other bits are removed here.
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return -errno;
    return 0;
}

long write_server_info(const std::string& folder, const server_info& info) {
    if (folder.empty()) return -EINVAL;
    uint8_t bytes[k_server_info_size];
    encode_sockaddr(info.address, info.port, bytes);
    std::memcpy(bytes + k_sockaddr_size, info.token, k_token_size);

    // The temporary file sits in the same folder because rename replaces the target in one step
    // only within a file system; a reader finds the old file or the whole new one.
    std::string tmp = folder + "/.serverinfo.XXXXXX";
    int fd = mkstemp(tmp.data());  // 0600
    if (fd < 0) return -errno;
    long rc = 0;
    if (write(fd, bytes, sizeof bytes) != ssize_t(sizeof bytes)) rc = errno ? -errno : -EIO;
    if (rc == 0 && fsync(fd) != 0) rc = -errno;
    if (close(fd) != 0 && rc == 0) rc = -errno;
    if (rc == 0 && rename(tmp.c_str(), server_info_path(folder).c_str()) != 0) rc = -errno;
    if (rc != 0) unlink(tmp.c_str());
    return rc;
}

long read_server_info(const std::string& folder, server_info* info) {
    if (folder.empty()) return -EINVAL;
    int fd = open(server_info_path(folder).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    struct stat st;
    long rc = 0;
    uint8_t bytes[k_server_info_size];
    // The checks use the open descriptor, so the file checked is the one read even if the name is
    // replaced meanwhile.
    if (fstat(fd, &st) != 0)
        rc = -errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0 ||
             st.st_size != off_t(k_server_info_size))
        rc = -EINVAL;
    else if (read(fd, bytes, sizeof bytes) != ssize_t(sizeof bytes))
        rc = -EINVAL;
    close(fd);
    if (rc != 0) return rc;
    if (!decode_sockaddr(bytes, &info->address, &info->port)) return -EINVAL;
    std::memcpy(info->token, bytes + k_sockaddr_size, k_token_size);
    return 0;
}

void remove_server_info(const std::string& folder) {
    if (folder.empty()) return;
    unlink(server_info_path(folder).c_str());
}

long random_token(uint8_t token[k_token_size]) {
    size_t got = 0;
    while (got < k_token_size) {
        ssize_t n = getrandom(token + got, k_token_size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        got += size_t(n);
    }
    return 0;
}

// Goes through all bytes without an early exit, so the time taken does not tell how many leading
// bytes matched.
bool token_equal(const uint8_t a[k_token_size], const uint8_t b[k_token_size]) {
    uint8_t diff = 0;
    for (size_t i = 0; i < k_token_size; ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace tvproto
