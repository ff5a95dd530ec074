/*
 * Tests the client library without a server, over a socket pair whose end 0 goes to the client
 * while the test plays the server on end 1. Request tests collect what the client sent and compare
 * order and bytes; answer tests write a scripted reply first and then let the client read it. The
 * connection test needs no pair, as it expects refusal and a missing folder.
 */
#include "client/client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "server/socket_io.h"

using namespace tvproto;

namespace {

struct pair_fixture : ::testing::Test {
    int fd[2] = {-1, -1};
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
    // A test that closes an end itself sets it to -1, so that no descriptor is closed twice.
    void TearDown() override {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    // Reads what the client sent: each header and its payload, until part -1.
    std::vector<std::pair<MessageType, std::vector<uint8_t>>> parts() {
        std::vector<std::pair<MessageType, std::vector<uint8_t>>> out;
        for (;;) {
            MessageType h;
            if (recv_header(fd[1], &h) < 0) break;
            // msg_size is not always the payload's length: a font list of 2 records is followed by
            // twice msg_size bytes, and the writer part carries its number in msg_value with no
            // payload.
            size_t n = h.msg_type == k_part_font_list ? size_t(h.msg_size) * h.msg_count
                       : h.msg_type == k_part_writer  ? 0
                                                      : h.msg_size;
            std::vector<uint8_t> payload(n);
            if (n) {
                EXPECT_EQ(our_recv(fd[1], payload.data(), long(n)), long(n));
            }
            out.emplace_back(h, payload);
            if (h.msg_type == k_part_end) break;
        }
        return out;
    }
};

using ClientRequest = pair_fixture;

TEST_F(ClientRequest, PartsGoInTheMainClientsOrder) {
    tvclient::request r;
    r.options.fill(0xAB);
    r.source = "/a.pdf";
    r.destination = "/b.txt";
    r.writer = k_writer_utf16;
    r.title = u"T";
    r.password = u"pw";
    // The fonts are named "1" to "8" by index, so a payload shows which font a part carried.
    for (int i = 0; i < 8; ++i) r.fonts[size_t(i)] = std::string(1, char('1' + i));
    r.font_list.emplace(2 * k_font_record_size, 7);
    r.sheet.emplace();
    // The sender has its own thread because a send can block once the socket buffer is full;
    // parts() must be reading meanwhile, and join comes after it.
    std::thread sender([&] { EXPECT_EQ(tvclient::send_request(fd[0], r), 0); });
    auto got = parts();
    sender.join();

    std::vector<int32_t> order;
    for (auto& [h, p] : got) {
        order.push_back(h.msg_type);
        EXPECT_EQ(h.msg_class, k_class_request);
    }
    // The indexes into got below follow this list: got[5] is part 6, got[8] is part 10 and got[14]
    // is part 16. The font parts do not go in numeric order.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 36, 17, 6, 8, 9, 10, 13, 12, 11, 14, 15, 16, 37, -1}));

    auto& opts = got[0].second;
    ASSERT_EQ(opts.size(), k_wire_options_size);
    // Byte 115 is the last before the pointer slots and keeps the fill value; from 116 on the
    // client must clear it.
    EXPECT_EQ(opts[115], 0xAB);
    EXPECT_EQ(opts[116], 0) << "pointer slots travel as zero";
    EXPECT_EQ(std::string(got[1].second.begin(), got[1].second.end()), "/a.pdf");
    EXPECT_EQ(got[3].first.msg_value, k_writer_utf16);
    // UTF-16 units with the low byte first, followed by a zero unit.
    EXPECT_EQ(got[5].second, (std::vector<uint8_t>{'p', 0, 'w', 0, 0, 0}));
    // Part 10 carries substitution font 5, part 13 font 4.
    EXPECT_EQ(got[8].second, (std::vector<uint8_t>{1, '5'}));
    EXPECT_EQ(got[9].second, (std::vector<uint8_t>{1, '4'}));
    EXPECT_EQ(got[14].first.msg_count, 2u);
    EXPECT_EQ(got[14].first.msg_size, k_font_record_size);
    EXPECT_EQ(got[15].second.size(), k_sheet_info_size);
}

using ClientAnswer = pair_fixture;

TEST_F(ClientAnswer, ReadsProgressRepliesAndResult) {
    send_header(fd[1], MessageType{3, 0, 0, 0, 0});
    send_header(fd[1], MessageType{13, 0, 0, 0, 0});
    // The 12 bytes are a count word of 2 and then the page numbers 3 and 8; only the pages are
    // expected in the outcome.
    send_header(fd[1], MessageType{0, 7, 12, 0, 0});
    uint8_t pages[12];
    write_u32_le(pages, 2);
    write_u32_le(pages + 4, 3);
    write_u32_le(pages + 8, 8);
    send_all(fd[1], pages, 12);
    send_header(fd[1], MessageType{0, 16, 440, 1, 0});
    std::vector<uint8_t> rec(440, 'f');
    send_all(fd[1], rec.data(), rec.size());
    // The result travels in the unsigned size field, so -43 must come back with its sign; the last
    // field holds the warnings.
    send_header(fd[1], MessageType{0, 24, uint32_t(-43), 0, 0x11});
    tvclient::outcome out;
    EXPECT_EQ(tvclient::read_answer(fd[0], &out), -43);
    EXPECT_EQ(out.progress, (std::vector<uint32_t>{3, 13}));
    EXPECT_EQ(out.skipped_pages, (std::vector<uint32_t>{3, 8}));
    EXPECT_EQ(out.font_list, rec);
    EXPECT_EQ(out.warnings, 0x11u);
}

TEST_F(ClientAnswer, LostOrMalformedAnswersGive4999) {
    const MessageType cases[] = {
        {0, 7, 3, 0, 0},           // a list size that is no whole number of words
        {0, 7, 0x7FFFFFFF, 0, 0},  // a list larger than any document
        {0, 16, 100, 1, 0},        // a font record of the wrong size
    };
    for (const auto& h : cases) {
        int p[2];
        // Each case gets a fresh pair, since a refused message leaves its stream at no known
        // position.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
        send_header(p[1], h);
        // Closing right after the header means a client that did try to read the payload meets the
        // end of the stream instead of hanging.
        close(p[1]);
        tvclient::outcome out;
        EXPECT_EQ(tvclient::read_answer(p[0], &out), k_err_connection_lost) << h.msg_type;
        close(p[0]);
    }
    // Here the peer closes without sending anything, which must give the same error as a malformed
    // answer.
    close(fd[1]);
    fd[1] = -1;
    tvclient::outcome out;
    EXPECT_EQ(tvclient::read_answer(fd[0], &out), k_err_connection_lost);
}

TEST(ClientConnect, OnlyLoopbackAndMissingServer) {
    tvclient::endpoint ep;
    ep.address = 0x0A000001;  // 10.0.0.1: never contacted
    ep.port = 8100;
    // Left unset on purpose of the check below: the -1 has to come from open_connection itself.
    int fd;
    EXPECT_EQ(tvclient::open_connection(ep, &fd), k_err_connection_lost);
    EXPECT_EQ(fd, -1);
    EXPECT_NE(tvclient::load_endpoint(&ep, "/nonexistent/folder"), 0);
}

}  // namespace
