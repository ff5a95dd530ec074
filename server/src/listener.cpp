#include "server/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "server/request.h"
#include "server/server_info.h"
#include "server/socket_io.h"

namespace tvserver {

namespace {

constexpr size_t k_task_stack = 0x4000000;  // 64 MB
constexpr int k_admission_timeout_ms = 5000;
std::atomic<bool> g_stopping{false};
std::atomic<int> g_active_tasks{0};

void* task_main(void* arg) {
    ProcessClientRequest(static_cast<client_thread_data*>(arg));
    g_active_tasks.fetch_sub(1);
    return nullptr;
}

bool start_task(int conn) {
    auto* data = new (std::nothrow) client_thread_data{conn};
    if (!data) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, k_task_stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    g_active_tasks.fetch_add(1);
    int rc = pthread_create(&t, &attr, task_main, data);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        g_active_tasks.fetch_sub(1);
        delete data;
        return false;
    }
    return true;
}

}  // namespace

long open_listener(const listener_config& cfg, int* sock, uint16_t* port) {
    *sock = -1;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) return -errno;
    uint16_t bound = 0;
    for (uint32_t p = cfg.first_port; p <= cfg.last_port; ++p) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(p));
        a.sin_addr.s_addr = htonl(k_loopback);
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            bound = uint16_t(p);
            break;
        }
    }
    long rc = 0;
    tvproto::server_info info;
    if (bound == 0)
        rc = -EADDRINUSE;
    else if ((rc = tvproto::random_token(info.token)) == 0 &&
             (rc = tvproto::ensure_private_folder(cfg.info_folder)) == 0) {
        // The token is in place before the first connection can be accepted.
        std::memcpy(g_connection_token, info.token, sizeof info.token);
        info.address = k_loopback;
        info.port = bound;
        tvproto::remove_server_info(cfg.info_folder);
        rc = tvproto::write_server_info(cfg.info_folder, info);
    }
    if (rc == 0 && listen(s, 10) != 0) rc = -errno;
    if (rc != 0) {
        close(s);
        return rc;
    }
    g_stopping.store(false);
    g_io_timeout_ms = cfg.io_timeout_ms;
    *sock = s;
    *port = bound;
    return 0;
}

void Accept_n_ProcessClientRequest(int sock, const listener_config& cfg) {
    while (!g_stopping.load()) {
        int conn = accept4(sock, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (g_stopping.load()) break;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // A peer has a short while to present the token; after that the
        // connection's own time-out holds.
        tvproto::set_io_timeouts(conn, std::min(cfg.io_timeout_ms, k_admission_timeout_ms));
        if (g_active_tasks.load() >= cfg.max_tasks || !start_task(conn)) close(conn);
    }
}

void stop_listener(int sock) {
    g_stopping.store(true);
    shutdown(sock, SHUT_RDWR);
}

bool wait_for_tasks(int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (g_active_tasks.load() > 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace tvserver
