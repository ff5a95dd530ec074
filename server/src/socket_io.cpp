/*
 * Moves whole blocks and fixed-size message headers over a stream socket, hiding partial transfers
 * and interrupted calls. Receiving has two forms: one waits as long as the socket's own timeouts
 * allow, the other until a deadline that many calls can share. Callers get the full count or a
 * negative value, never a partial count.
 */
#include "server/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace tvproto {

long our_recv(int sock, void* buffer, long n, int) {
    if (n <= 0) return n;
    auto* p = static_cast<uint8_t*>(buffer);
    long got = 0;
    while (got < n) {
        ssize_t r = recv(sock, p + got, size_t(n - got), 0);
        if (r < 0 && errno == EINTR) continue;
        // Zero means the peer closed; a socket timeout arrives as an error and ends here too.
        if (r <= 0) return -1;
        got += r;
    }
    return n;
}

long recv_until(int sock, void* buffer, long n, std::chrono::steady_clock::time_point deadline) {
    if (n <= 0) return n;
    auto* p = static_cast<uint8_t*>(buffer);
    long got = 0;
    while (got < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return k_recv_deadline_passed;
        pollfd wait{sock, POLLIN, 0};
        // The cap keeps the cast to int in range: with 90 seconds left, it polls for 60 and then
        // for the rest.
        const int ready = poll(&wait, 1, int(left < 60000 ? left : 60000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        if (ready == 0) continue;  // the loop finds whether the deadline passed
        // Readiness can prove false, and a blocking recv would then wait past the deadline.
        ssize_t r = recv(sock, p + got, size_t(n - got), MSG_DONTWAIT);
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) return -1;
        got += r;
    }
    return n;
}

long recv_header_until(int sock, MessageType* h, std::chrono::steady_clock::time_point deadline) {
    uint8_t b[k_header_size] = {};
    const long r = recv_until(sock, b, long(sizeof b), deadline);
    if (r != long(sizeof b)) return r;
    *h = decode_header(b);
    return r;
}

long send_all(int sock, const void* buffer, size_t n) {
    auto* p = static_cast<const uint8_t*>(buffer);
    size_t sent = 0;
    while (sent < n) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        ssize_t r = send(sock, p + sent, n - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        sent += size_t(r);
    }
    return long(n);
}

long send_header(int sock, const MessageType& h) {
    uint8_t b[k_header_size];
    encode_header(h, b);
    return send_all(sock, b, sizeof b);
}

long recv_header(int sock, MessageType* h) {
    uint8_t b[k_header_size] = {};
    if (our_recv(sock, b, long(sizeof b)) != long(sizeof b)) return -1;
    *h = decode_header(b);
    return long(sizeof b);
}

void set_io_timeouts(int sock, int ms) {
    // 1500 ms becomes 1 s and 500000 us; 0 means no timeout at all.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace tvproto
