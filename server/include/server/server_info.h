// The server-information file: where a running server listens and the token
// that every connection presents first. The file lives in a folder private to
// the user (0700); the file itself is 0600 and written atomically.
//
// Layout (48 bytes):
//   0   1  length field, 0
//   1   1  address family, 2 (IPv4)
//   2   2  port, big-endian
//   4   4  IPv4 address, big-endian
//   8   8  zero
//   16 32  connection token (random)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tvproto {

constexpr const char* k_server_info_name = ".TessivaroxServerInfo v6.0";
constexpr const char* k_server_info_dir_env = "TV_SERVER_INFO_DIR";
constexpr size_t k_sockaddr_size = 16;
constexpr size_t k_token_size = 32;
constexpr size_t k_server_info_size = k_sockaddr_size + k_token_size;

struct server_info {
    uint32_t address = 0;  // host byte order
    uint16_t port = 0;     // host byte order
    uint8_t token[k_token_size] = {};
};

// The 16-byte socket address form and back. decode fails (false) when the
// family byte is not 2.
void encode_sockaddr(uint32_t address, uint16_t port, uint8_t out[k_sockaddr_size]);
bool decode_sockaddr(const uint8_t in[k_sockaddr_size], uint32_t* address, uint16_t* port);

// The folder of the file: $TV_SERVER_INFO_DIR when set, else
// $XDG_RUNTIME_DIR/tessivarox, else ~/.config/tessivarox; empty when no home
// folder is known (the callers then fail).
std::string server_info_folder();
std::string server_info_path(const std::string& folder);

// Creates the folder (and missing parents) and makes sure it is ours and
// private: owned by this user, mode 0700. Returns 0 or a negative errno.
long ensure_private_folder(const std::string& folder);

// Writes the file atomically (temporary file, then rename). 0 or -errno.
long write_server_info(const std::string& folder, const server_info& info);
// Reads the file; refuses a file that is not a regular file of this user, is
// readable by others or has the wrong size. 0, -errno, or -EINVAL.
long read_server_info(const std::string& folder, server_info* info);
// Removes a stale file; errors are ignored.
void remove_server_info(const std::string& folder);

// Fills the token from the system's random source. 0 or -errno.
long random_token(uint8_t token[k_token_size]);
// Compares two tokens in constant time.
bool token_equal(const uint8_t a[k_token_size], const uint8_t b[k_token_size]);

}  // namespace tvproto
