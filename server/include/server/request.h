// Serving one accepted connection: check the token, then either receive one
// conversion request, convert and answer it, or record a cancel.
#pragma once

#include <cstdint>

#include "server/protocol.h"
#include "server/server_info.h"

namespace tvserver {

// What the listener hands to a new task. The task owns it and the socket.
struct client_thread_data {
    int32_t socket;
};

// The token that every connection presents before its first header; set once
// before the listener starts.
extern uint8_t g_connection_token[tvproto::k_token_size];
// Bounds every receive and send once the token has been presented
// (milliseconds); set once before the listener starts.
extern int g_io_timeout_ms;

// Task entry: serves the connection, closes the socket and frees data.
void ProcessClientRequest(client_thread_data* data);

// Serves one request whose first header is in hand: receives the parts,
// converts, sends replies 7, 16 and 24 and closes the connection.
void ConvertFile(client_thread_data* data, tvproto::MessageType* header);

// Frees the buffers held in the pointer slots (password, substitution fonts,
// font list, and the server's copy of the skipped-pages list) and clears
// those slots. Accepts null.
void dispose_slot_buffers(uint8_t* options);

// Closes a connection after its last send: stops sending, lets the peer's
// unread bytes drain for a short while so the last reply is not lost to a
// reset, then closes.
void close_connection(int sock);

}  // namespace tvserver
