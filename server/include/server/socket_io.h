// Whole-message socket reads and writes shared by the server and its clients.
// Sends never raise SIGPIPE; a read or send that hits a time-out fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "server/protocol.h"

namespace tvproto {

// Receives exactly n bytes, each chunk stored after the bytes already
// received. Returns n; -1 when the peer closed, a receive failed or timed out.
// An n of 0 or less returns n at once. flags is not used.
long our_recv(int sock, void* buffer, long n, int flags = 0);

// Receives exactly n bytes unless the deadline passes first, however the
// bytes are spread out: a peer that trickles them cannot stretch the read
// past the deadline. Returns n; -1 when the peer closed or a receive failed;
// k_recv_deadline_passed when the deadline came first. n of 0 or less
// returns n at once.
constexpr long k_recv_deadline_passed = -2;
long recv_until(int sock, void* buffer, long n, std::chrono::steady_clock::time_point deadline);
// One header within the deadline: 20, -1 or k_recv_deadline_passed.
long recv_header_until(int sock, MessageType* h, std::chrono::steady_clock::time_point deadline);

// Sends all n bytes. Returns n, or -1 on failure (never SIGPIPE).
long send_all(int sock, const void* buffer, size_t n);

// One header in its wire form. Returns 20 or -1.
long send_header(int sock, const MessageType& h);
long recv_header(int sock, MessageType* h);

// Sets the receive and send time-outs of a socket (milliseconds, 0 = none).
void set_io_timeouts(int sock, int milliseconds);

}  // namespace tvproto
