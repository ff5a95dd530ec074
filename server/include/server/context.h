// What one running server shares among its connections: the bound engine and
// its lists, the connection token, the limits, the four cancel flags and the
// bookkeeping of its tasks. Every call that serves a connection is handed the
// context; nothing of it lives in globals, so a test can run several servers
// in one process.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "server/engine.h"
#include "server/protocol.h"
#include "server/server_info.h"

namespace tvserver {

struct server_settings {
    int io_timeout_ms = 60000;  // every receive and send once a request is admitted
    int request_timeout_ms =
        30000;  // the whole request, from its first part to part -1, once a task reads it
    int admission_timeout_ms = 2000;  // a new connection's token and first header arrive within this
    int max_tasks = 64;               // conversions served at once
    int max_waiting = 64;             // admitted requests that wait for a place; more are answered busy
    int max_pending = 256;            // connections still presenting their token; the oldest goes first
    int conversion_timeout_ms = 15 * 60 * 1000;  // the engine work of one conversion; 0 for none
    int drain_ms = 1000;                         // reading the peer's leftovers after the last reply
};

// Reads TV_SERVER_CONVERSION_TIMEOUT (whole seconds, 0 for none) into the
// settings; a value that is not a number in range leaves the default.
void settings_from_environment(server_settings* settings);

// An admitted request that waits for a task place.
struct waiting_request {
    int socket = -1;
    tvproto::MessageType header{};  // its first header, already received
};

struct server_context {
    engine_state engine;
    uint8_t token[tvproto::k_token_size] = {};
    server_settings settings;

    // Selector 1 names flag 0, 2 flag 1, 4 flag 2, 8 flag 3.
    std::atomic<uint64_t> cancel_flags[4] = {};
    // The flag of a cancel selector, null for any other value.
    std::atomic<uint64_t>* cancel_flag(uint32_t selector);

    // Tasks: guarded by tasks_mutex.
    std::mutex tasks_mutex;
    int active_tasks = 0;
    std::deque<waiting_request> waiting;
    std::atomic<bool> stopping{false};
    std::atomic<int> converting{0};  // conversions in the engine now
};

}  // namespace tvserver
