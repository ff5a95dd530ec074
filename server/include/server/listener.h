// The listening socket, the admission of connections and the tasks. The
// server listens on the loopback address only: every client runs on this
// machine.
//
// A new connection takes no task place until it has presented the token and
// its first header, within the admission time-out; one thread accepts and
// admits every connection, so silent sockets cannot lock real clients out. A
// cancel is carried out at admission. A request takes a free task place, else
// waits in a bounded queue for one; when the queue is full it is answered at
// once with reply 24 carrying 4998 (busy). No admitted connection goes
// unanswered.
#pragma once

#include <cstdint>
#include <string>

namespace tvserver {

struct server_context;

struct listener_config {
    std::string info_folder;     // where the server-information file goes
    uint16_t first_port = 8100;  // ports tried in order, one attempt each
    uint16_t last_port = 8200;
};

constexpr uint32_t k_loopback = 0x7F000001;

// Binds 127.0.0.1 to the first free port of the range and listens with a
// backlog of 10, makes a fresh connection token in the context and publishes
// the address and the token in the server-information file (private folder,
// atomic write). On success *sock and *port are set. Returns 0, or a
// negative errno.
long open_listener(server_context& ctx, const listener_config& cfg, int* sock, uint16_t* port);

// Accepts and admits until stop_listener is called; each admitted request is
// served by a task (thread) with a 64 MB stack. A failed accept starts nothing.
void Accept_n_ProcessClientRequest(server_context& ctx, int sock);

// Ends the accept loop (tests): connections not yet admitted or still waiting
// are closed.
void stop_listener(server_context& ctx, int sock);

// Waits until no task runs and none waits (tests), at most timeout_ms; true
// when none is left.
bool wait_for_tasks(server_context& ctx, int timeout_ms);

}  // namespace tvserver
