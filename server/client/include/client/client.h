// Client side of the conversion connection: find the running server, connect
// and present the token, send a request's parts, read progress and replies,
// cancel a running conversion from a second connection.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/protocol.h"
#include "server/server_info.h"

namespace tvclient {

using tvproto::MessageType;

struct endpoint {
    uint32_t address = 0;  // host byte order
    uint16_t port = 0;
    uint8_t token[tvproto::k_token_size] = {};
};

// Reads the server-information file of folder (the default folder when
// empty). Returns 0 or a negative errno.
long load_endpoint(endpoint* out, const std::string& folder = {});

// Connects to the server (loopback only) and presents the token. On success
// *fd is an open socket that the caller closes. timeout_ms bounds every later
// read and send (0 = none). Returns 0 or 4999 when no connection could be made.
long open_connection(const endpoint& ep, int* fd, int timeout_ms = 0);

// Sends one request part: its header and, when given, its payload of size
// bytes. Returns 0 or 4999.
long send_part(int fd, int32_t part, const void* payload, uint32_t size, uint32_t count = 0,
               uint32_t value = 0);

// Reads one header; 4999 when the connection is lost.
long read_header(int fd, MessageType* h);
// Reads exactly n payload bytes; 4999 when the connection is lost.
long read_bytes(int fd, void* buffer, size_t n);

// Sends a cancel message with the selector on a connection of its own.
// Returns 0 or 4999.
long send_cancel(const endpoint& ep, uint32_t selector);

// One conversion request as the clients send it.
struct request {
    std::array<uint8_t, tvproto::k_wire_options_size> options{};  // the 176-byte wire form
    std::string source;                                           // POSIX path, UTF-8
    std::string destination;                                      // must exist
    uint32_t writer = 0;                                          // index, or k_writer_rtf / k_writer_utf16
    std::optional<std::u16string> title;                          // web-page title (part 17)
    std::optional<std::u16string> password;                       // part 6
    std::array<std::string, 8> fonts;               // substitution fonts 1..8 (empty = not sent)
    std::optional<std::vector<uint8_t>> font_list;  // 440-byte records (part 16)
    std::optional<std::array<uint8_t, tvproto::k_sheet_info_size>> sheet;  // part 37
};

struct outcome {
    long result = tvproto::k_err_connection_lost;
    uint32_t warnings = 0;
    std::vector<uint32_t> skipped_pages;  // page numbers of reply 7
    std::vector<uint8_t> font_list;       // records of reply 16
    std::vector<uint32_t> progress;       // classes of the progress messages seen
};

// Sends the request's parts in the main client's order and reads the answer
// until reply 24. Returns the result (also in out->result): the server's code,
// or 4999 when the connection was lost. on_progress, when set, sees each
// progress class as it arrives and may return false to stop waiting (the
// caller then cancels).
long send_request(int fd, const request& req);
long read_answer(int fd, outcome* out, const std::function<bool(uint32_t)>& on_progress = nullptr);
long convert(const endpoint& ep, const request& req, outcome* out, int timeout_ms = 0,
             const std::function<bool(uint32_t)>& on_progress = nullptr);

}  // namespace tvclient
