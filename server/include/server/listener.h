// The listening socket and the accept loop. The server listens on the
// loopback address only: every client runs on this machine.
#pragma once

#include <cstdint>
#include <string>

namespace tvserver {

struct listener_config {
    std::string info_folder;     // where the server-information file goes
    uint16_t first_port = 8100;  // ports tried in order, one attempt each
    uint16_t last_port = 8200;
    int io_timeout_ms = 60000;  // bounds every receive and send of a connection
    int max_tasks = 64;         // connections served at once; more are closed
};

constexpr uint32_t k_loopback = 0x7F000001;

// Binds 127.0.0.1 to the first free port of the range and listens with a
// backlog of 10, makes a fresh connection token and publishes the address and
// the token in the server-information file (private folder, atomic write).
// On success *sock and *port are set. Returns 0, or a negative errno.
long open_listener(const listener_config& cfg, int* sock, uint16_t* port);

// Accepts until stop_listener is called; each connection is served by a task
// (thread) of its own with a 64 MB stack. A failed accept starts nothing.
void Accept_n_ProcessClientRequest(int sock, const listener_config& cfg);

// Ends the accept loop (tests): the listening socket is shut down.
void stop_listener(int sock);

// Waits until every task has ended (tests), at most timeout_ms; true when none is left.
bool wait_for_tasks(int timeout_ms);

}  // namespace tvserver
