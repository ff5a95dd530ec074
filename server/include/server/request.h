// Serving one admitted request: the listener has checked the token and read
// the first header (a cancel never reaches a task); the task receives the
// rest of the request, converts and answers it.
#pragma once

#include <cstdint>

#include "server/protocol.h"
#include "server/server_info.h"

namespace tvserver {

struct server_context;

// What the listener hands to a task. The task owns it and the socket.
struct client_thread_data {
    int32_t socket = -1;
    server_context* context = nullptr;
    tvproto::MessageType first_header{};  // class 1, received during admission
};

// Task entry: serves the request, closes the socket and frees data.
void ProcessClientRequest(client_thread_data* data);

// Serves one request whose first header is in hand: receives the parts,
// converts, sends replies 7, 16 and 24 and closes the connection.
void ConvertFile(server_context& ctx, int sock, tvproto::MessageType* header);

// Frees the buffers held in the pointer slots (password, substitution fonts,
// font list, and the server's copy of the skipped-pages list) and clears
// those slots. Accepts null.
void dispose_slot_buffers(uint8_t* options);

// Closes a connection after its last send: stops sending, lets the peer's
// unread bytes drain (at most drain_ms in all, however slowly they come) so
// the last reply is not lost to a reset, then closes.
void close_connection(int sock, int drain_ms);

}  // namespace tvserver
