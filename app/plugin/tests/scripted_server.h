// A conversion server on the loopback address for the plug-in's tests: it
// writes its information file, records each request's parts and the cancels
// it receives, and answers as a test scripts it.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/protocol.h"
#include "server/server_info.h"
#include "server/socket_io.h"

namespace appcore_test {

using tvproto::MessageType;

// One thread accepts connections and each connection gets its own handler thread. That lets a
// cancel be received while the handler of a request is still busy inside answer.
class ScriptedServer {
  public:
    struct part {
        MessageType header;
        std::vector<uint8_t> payload;
    };
    // Called on the connection's handler thread with its socket, so a test sets it before the
    // client connects.
    std::function<void(int fd)> answer;  // after the end of a request
    std::vector<part> parts;
    std::vector<MessageType> cancels;
    int connections = 0;

    explicit ScriptedServer(const std::string& folder) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd_, 8), 0);
        // The port was left at 0 for the system to choose, so it has to be read back here. The
        // information file is written only after listen has succeeded, so a client that finds the
        // file can connect at once.
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        tvproto::server_info info;
        info.address = 0x7F000001;
        info.port = ntohs(a.sin_port);
        std::memset(info.token, 7, sizeof info.token);
        EXPECT_EQ(tvproto::ensure_private_folder(folder), 0);
        EXPECT_EQ(tvproto::write_server_info(folder, info), 0);
        accept_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        // Shutting the socket down wakes the thread blocked in accept, which then returns. That
        // thread is joined before the handlers because it is the one that adds to their list.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        accept_.join();
        for (auto& t : handlers_) t.join();
    }
    // Waits until a cancel has come (at most 10 s).
    bool wait_for_cancel() {
        // The condition is tested before any waiting, so a cancel that came earlier returns true
        // at once and later calls succeed as well.
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !cancels.empty(); });
    }
    std::vector<int32_t> part_numbers() const {
        std::vector<int32_t> out;
        for (const part& p : parts) out.push_back(p.header.msg_type);
        return out;
    }

  private:
    void serve() {
        for (;;) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            handlers_.emplace_back([this, c] { handle(c); });
        }
    }
    void handle(int c) {
        uint8_t token[32];
        MessageType h;
        // A connection opens with a 32-byte token and then a 20-byte header; the class in that
        // header decides between a cancel and a request.
        if (tvproto::our_recv(c, token, 32) == 32 && tvproto::recv_header(c, &h) == 20) {
            if (h.msg_class == tvproto::k_class_cancel) {
                std::lock_guard<std::mutex> lock(mu_);
                cancels.push_back(h);
                cv_.notify_all();
            } else {
                ++connections;
                for (;;) {
                    // A font list gives the size of one entry and their number, so size 8 and
                    // count 3 mean 24 bytes. The writer and end parts have no payload, whatever
                    // their size field says.
                    size_t n = h.msg_type == tvproto::k_part_font_list ? size_t(h.msg_size) * h.msg_count
                               : h.msg_type == tvproto::k_part_writer || h.msg_type == tvproto::k_part_end
                                   ? 0
                                   : h.msg_size;
                    std::vector<uint8_t> payload(n);
                    if (n && tvproto::our_recv(c, payload.data(), long(n)) != long(n)) break;
                    parts.push_back({h, payload});
                    // The end part is recorded like the others before answer runs; after that the
                    // loop ends and the connection is closed.
                    if (h.msg_type == tvproto::k_part_end) {
                        if (answer) answer(c);
                        break;
                    }
                    if (tvproto::recv_header(c, &h) != 20) break;
                }
            }
        }
        close(c);
    }
    int fd_;
    std::thread accept_;
    std::vector<std::thread> handlers_;
    std::mutex mu_;
    std::condition_variable cv_;
};

// Sends a header only; when size announces a payload, the caller has to send those bytes itself.
inline void reply(int fd, int32_t type, uint32_t size, uint32_t count = 0, uint32_t value = 0) {
    tvproto::send_header(fd, MessageType{0, type, size, count, value});
}

}  // namespace appcore_test
