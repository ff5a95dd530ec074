#include "server/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "server/context.h"
#include "server/request.h"
#include "server/server_info.h"
#include "server/socket_io.h"

namespace tvserver {

using namespace tvproto;

void settings_from_environment(server_settings* settings) {
    const char* v = std::getenv("TV_SERVER_CONVERSION_TIMEOUT");
    if (!v || !*v) return;
    char* end = nullptr;
    long seconds = std::strtol(v, &end, 10);
    if (*end == 0 && seconds >= 0 && seconds <= 24 * 3600)
        settings->conversion_timeout_ms = int(seconds * 1000);
}

namespace {

using clock_type = std::chrono::steady_clock;

constexpr size_t k_task_stack = 0x4000000;  // 64 MB
// A connection that sends nothing but headers of unknown classes is dropped
// after this many.
constexpr int k_max_ignored_headers = 64;
// The accept loop looks at the stop flag at least this often.
constexpr int k_poll_slice_ms = 200;

// ---- tasks ----

void* task_main(void* arg) {
    auto* data = static_cast<client_thread_data*>(arg);
    server_context& ctx = *data->context;
    for (;;) {
        ProcessClientRequest(data);
        // The place goes to the request that has waited longest; the place is
        // given up in the same hold of the lock that found the queue empty.
        std::lock_guard<std::mutex> lock(ctx.tasks_mutex);
        data = nullptr;
        if (!ctx.waiting.empty() && !ctx.stopping.load()) {
            waiting_request next = ctx.waiting.front();
            ctx.waiting.pop_front();
            data = new (std::nothrow) client_thread_data{next.socket, &ctx, next.header};
            if (!data) close(next.socket);
        }
        if (!data) {
            --ctx.active_tasks;
            return nullptr;
        }
    }
}

bool start_task(server_context& ctx, int conn, const MessageType& header) {
    auto* data = new (std::nothrow) client_thread_data{conn, &ctx, header};
    if (!data) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, k_task_stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    int rc = pthread_create(&t, &attr, task_main, data);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete data;
        return false;
    }
    return true;
}

// Hands an admitted request to a task place or the queue. False when neither
// has room: the caller answers busy.
bool dispatch(server_context& ctx, int conn, const MessageType& header) {
    std::unique_lock<std::mutex> lock(ctx.tasks_mutex);
    if (ctx.active_tasks < ctx.settings.max_tasks) {
        ++ctx.active_tasks;
        lock.unlock();
        if (start_task(ctx, conn, header)) return true;
        lock.lock();
        --ctx.active_tasks;
        // No thread to be had: the queue may still take it.
    }
    if (int(ctx.waiting.size()) < ctx.settings.max_waiting) {
        ctx.waiting.push_back(waiting_request{conn, header});
        return true;
    }
    return false;
}

// ---- admission ----

// A connection the accept loop holds: presenting its token and first header,
// or, after a busy answer, draining before it is closed.
struct pending {
    int fd = -1;
    clock_type::time_point deadline;
    bool closing = false;
    bool token_ok = false;
    int ignored = 0;
    size_t have = 0;
    uint8_t buf[k_token_size > k_header_size ? k_token_size : k_header_size] = {};
};

void set_blocking(int fd) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

// Reply 24 with the busy code, then drain what the client still sends for a
// short while (non-blocking, in the accept loop).
void answer_busy(server_context& ctx, pending& p) {
    uint8_t b[k_header_size];
    encode_header(MessageType{k_class_reply, k_reply_result, uint32_t(int32_t(k_err_server_busy)), 0, 0}, b);
    // A fresh socket's send buffer always takes 20 bytes.
    send(p.fd, b, sizeof b, MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(p.fd, SHUT_WR);
    p.closing = true;
    p.deadline = clock_type::now() + std::chrono::milliseconds(ctx.settings.drain_ms);
}

// Reads what is there. True while the connection stays with the accept loop;
// false when it is done with (closed, or handed to a task).
bool advance(server_context& ctx, pending& p) {
    if (p.closing) {
        uint8_t sink[4096];
        ssize_t r = recv(p.fd, sink, sizeof sink, MSG_DONTWAIT);
        if (r > 0 || (r < 0 && (errno == EAGAIN || errno == EINTR))) return true;
        close(p.fd);
        return false;
    }
    for (;;) {
        size_t need = p.token_ok ? k_header_size : k_token_size;
        ssize_t r = recv(p.fd, p.buf + p.have, need - p.have, MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (r <= 0) {
            close(p.fd);
            return false;
        }
        p.have += size_t(r);
        if (p.have < need) continue;
        p.have = 0;
        if (!p.token_ok) {
            if (!token_equal(p.buf, ctx.token)) {
                close(p.fd);  // not one of ours: no answer
                return false;
            }
            p.token_ok = true;
            continue;
        }
        MessageType h = decode_header(p.buf);
        if (h.msg_class == k_class_cancel) {
            // Carried out here, so a cancel gets through however busy the tasks are.
            if (auto* flag = ctx.cancel_flag(h.msg_size)) flag->store(1);
            close(p.fd);
            return false;
        }
        if (h.msg_class == k_class_request) {
            set_blocking(p.fd);
            set_io_timeouts(p.fd, ctx.settings.io_timeout_ms);
            if (dispatch(ctx, p.fd, h)) return false;
            answer_busy(ctx, p);
            return true;
        }
        if (++p.ignored >= k_max_ignored_headers) {
            close(p.fd);
            return false;
        }
    }
}

void accept_new(server_context& ctx, int sock, std::vector<pending>& held) {
    for (;;) {
        int conn = accept4(sock, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (conn < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return;
        }
        // Past the limit the oldest connection still presenting its token goes.
        size_t admitting =
            size_t(std::count_if(held.begin(), held.end(), [](const pending& p) { return !p.closing; }));
        if (admitting >= size_t(ctx.settings.max_pending)) {
            auto oldest = std::find_if(held.begin(), held.end(), [](const pending& p) { return !p.closing; });
            close(oldest->fd);
            held.erase(oldest);
        }
        pending p;
        p.fd = conn;
        p.deadline = clock_type::now() + std::chrono::milliseconds(ctx.settings.admission_timeout_ms);
        held.push_back(p);
    }
}

}  // namespace

namespace {

// Binds and listens on the first free loopback port of the range. Listening
// at once matters: with SO_REUSEADDR two servers starting together can both
// bind one port, and only the first listen() wins; the loser moves on.
long listen_on_free_port(const listener_config& cfg, int* sock, uint16_t* port) {
    for (uint32_t p = cfg.first_port; p <= cfg.last_port; ++p) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
        if (s < 0) return -errno;
        // The server closes its connections first, so their ports linger in
        // TIME_WAIT for a minute; they do not make a port taken (a listening
        // socket on the port still does).
        int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(p));
        a.sin_addr.s_addr = htonl(k_loopback);
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(s, 10) == 0) {
            *sock = s;
            *port = uint16_t(p);
            return 0;
        }
        int err = errno;
        close(s);
        if (err != EADDRINUSE) return -err;
    }
    return -EADDRINUSE;
}

}  // namespace

long open_listener(server_context& ctx, const listener_config& cfg, int* sock, uint16_t* port) {
    *sock = -1;
    int s = -1;
    uint16_t bound = 0;
    long rc = listen_on_free_port(cfg, &s, &bound);
    if (rc != 0) return rc;
    server_info info;
    if ((rc = random_token(info.token)) == 0 && (rc = ensure_private_folder(cfg.info_folder)) == 0) {
        // The token is in place before the first connection is accepted: the
        // accept loop starts only after this returns.
        std::memcpy(ctx.token, info.token, sizeof info.token);
        info.address = k_loopback;
        info.port = bound;
        remove_server_info(cfg.info_folder);
        rc = write_server_info(cfg.info_folder, info);
    }
    if (rc != 0) {
        close(s);
        return rc;
    }
    ctx.stopping.store(false);
    *sock = s;
    *port = bound;
    return 0;
}

void Accept_n_ProcessClientRequest(server_context& ctx, int sock) {
    std::vector<pending> held;
    std::vector<pollfd> fds;
    while (!ctx.stopping.load()) {
        auto now = clock_type::now();
        // Connections past their deadline: silent ones are closed unanswered,
        // busy ones have drained long enough.
        std::erase_if(held, [&](pending& p) {
            if (now < p.deadline) return false;
            close(p.fd);
            return true;
        });
        int wait_ms = k_poll_slice_ms;
        fds.assign(1, pollfd{sock, POLLIN, 0});
        for (const pending& p : held) {
            fds.push_back(pollfd{p.fd, POLLIN, 0});
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now).count() + 1;
            wait_ms = std::min<int>(wait_ms, int(std::max<long>(left, 0)));
        }
        int n = poll(fds.data(), fds.size(), wait_ms);
        if (n < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (n <= 0) continue;
        // Entries of held and fds[1..] correspond until held changes below.
        std::vector<pending> kept;
        kept.reserve(held.size());
        for (size_t i = 0; i < held.size(); ++i) {
            if (fds[i + 1].revents == 0 || advance(ctx, held[i])) kept.push_back(held[i]);
        }
        held.swap(kept);
        if (fds[0].revents != 0 && !ctx.stopping.load()) accept_new(ctx, sock, held);
    }
    for (const pending& p : held) close(p.fd);
}

void stop_listener(server_context& ctx, int sock) {
    ctx.stopping.store(true);
    shutdown(sock, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(ctx.tasks_mutex);
    for (const waiting_request& w : ctx.waiting) close(w.socket);
    ctx.waiting.clear();
}

bool wait_for_tasks(server_context& ctx, int timeout_ms) {
    auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(ctx.tasks_mutex);
            if (ctx.active_tasks == 0 && ctx.waiting.empty()) return true;
        }
        if (clock_type::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace tvserver
