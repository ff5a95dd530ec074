/*
 * Pins the formats and number mappings that client and server must agree on: the message header,
 * progress classes, font slots, the socket address bytes, the information file and the cancel
 * selectors. Encoders are compared with bytes written out by hand, since a round trip alone would
 * miss an encoder and decoder that are wrong in the same way. The file tests each work in a
 * private folder below a fresh temporary one, which must be made before the information is written
 * and read back.
 */
#include "server/protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/server_info.h"
#include "testkit/testkit.h"

using namespace tvproto;

namespace {

TEST(Protocol, HeaderIsFiveLittleEndianWords) {
    MessageType h{1, -1, 176, 0x01020304, k_writer_rtf};
    uint8_t b[k_header_size];
    encode_header(h, b);
    // Low byte first in each word: -1 is four times 0xFF, 176 is 176, 0, 0, 0, and 0x01020304 goes
    // out as 4, 3, 2, 1.
    const uint8_t want[20] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 176,  0,
                              0, 0, 4, 3, 2,    1,    0x20, 0x46, 0x54, 0x52};
    EXPECT_EQ(std::memcmp(b, want, 20), 0);
    MessageType back = decode_header(b);
    EXPECT_EQ(back.msg_type, -1);
    EXPECT_EQ(back.msg_count, 0x01020304u);
    EXPECT_EQ(back.msg_value, 0x52544620u);
}

TEST(Protocol, StagesMapToProgressClasses) {
    const struct {
        unsigned long stage;
        uint32_t cls;
    } cases[] = {{2, 3}, {3, 13}, {4, 4}, {5, 5}, {6, 7}, {1, 0}, {7, 0}, {0, 0}};
    for (auto c : cases) {
        EXPECT_EQ(progress_class_for_stage(c.stage), c.cls) << c.stage;
        if (c.cls) {
            EXPECT_TRUE(is_progress_class(c.cls));
        }
    }
    EXPECT_FALSE(is_progress_class(k_class_reply));
}

TEST(Protocol, FontPartsFillSlotsFourToEleven) {
    const struct {
        int32_t part;
        // Parts 12 and 13 come before 10 and 11 in the slots, so the slot cannot be had by
        // subtracting. Parts 7 and 16 lie just outside the range.
        int slot;
    } cases[] = {{8, 4}, {9, 5}, {12, 6}, {13, 7}, {10, 8}, {11, 9}, {14, 10}, {15, 11}, {16, -1}, {7, -1}};
    for (auto c : cases) EXPECT_EQ(font_part_slot(c.part), c.slot) << c.part;
}

TEST(ServerInfo, SocketAddressBytes) {
    uint8_t b[k_sockaddr_size];
    encode_sockaddr(0x7F000001, 8106, b);
    // Port and address go high byte first, unlike the message header: 8106 is 0x1FAA, so 0x1F
    // comes before 0xAA.
    const uint8_t want[16] = {0, 2, 0x1F, 0xAA, 127, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b, want, 16), 0);
    uint32_t a;
    uint16_t p;
    ASSERT_TRUE(decode_sockaddr(b, &a, &p));
    EXPECT_EQ(a, 0x7F000001u);
    EXPECT_EQ(p, 8106);
    // The second byte is the address family; with something other than 2 the bytes are refused.
    b[1] = 30;
    EXPECT_FALSE(decode_sockaddr(b, &a, &p));
}

class ServerInfoFile : public ::testing::Test {
  protected:
    void SetUp() override {
        base = temp.path().string();
        // Two levels that do not exist yet, so making the folder has to create its parent as well.
        folder = base + "/sub/private";
    }
    void TearDown() override { remove_server_info(folder); }
    testkit::TempDir temp{"tvinfo"};
    std::string base, folder;
};

TEST_F(ServerInfoFile, WrittenPrivatelyAndReadBack) {
    ASSERT_EQ(ensure_private_folder(folder), 0);
    server_info info;
    info.address = 0x7F000001;
    info.port = 8123;
    ASSERT_EQ(random_token(info.token), 0);
    ASSERT_EQ(write_server_info(folder, info), 0);

    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(server_info_path(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, off_t(k_server_info_size));

    server_info got;
    ASSERT_EQ(read_server_info(folder, &got), 0);
    EXPECT_EQ(got.port, 8123);
    EXPECT_EQ(got.address, 0x7F000001u);
    EXPECT_TRUE(token_equal(got.token, info.token));
    // One changed bit in byte 31 must be enough to make the tokens differ.
    got.token[31] ^= 1;
    EXPECT_FALSE(token_equal(got.token, info.token));

    // A second write replaces the first (a stale file never blocks a start).
    info.port = 8124;
    ASSERT_EQ(write_server_info(folder, info), 0);
    ASSERT_EQ(read_server_info(folder, &got), 0);
    EXPECT_EQ(got.port, 8124);
}

TEST_F(ServerInfoFile, RefusesFilesOthersCouldReadOrOfWrongSize) {
    ASSERT_EQ(ensure_private_folder(folder), 0);
    server_info info;
    info.address = 0x7F000001;
    info.port = 8100;
    ASSERT_EQ(write_server_info(folder, info), 0);
    std::string path = server_info_path(folder);
    chmod(path.c_str(), 0644);
    server_info got;
    EXPECT_NE(read_server_info(folder, &got), 0);
    // The right mode is put back first, so that the next refusal can come from the size alone.
    chmod(path.c_str(), 0600);
    truncate(path.c_str(), 16);
    EXPECT_NE(read_server_info(folder, &got), 0);
    remove_server_info(folder);
    EXPECT_NE(read_server_info(folder, &got), 0);
}

TEST_F(ServerInfoFile, LoosePermissionsOfOurFolderAreTightened) {
    ASSERT_EQ(ensure_private_folder(folder), 0);
    // The folder exists already, so the second call has to correct its mode rather than create it.
    chmod(folder.c_str(), 0755);
    ASSERT_EQ(ensure_private_folder(folder), 0);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace

#include "server/context.h"

namespace {

// A selector is a single bit and the flag is that bit's position: 4 gives flag 2. A value with two
// bits, such as 3, gives null, as do 0 and bits past the fourth.
TEST(CancelFlags, SelectorsNameFourFlags) {
    const struct {
        uint32_t selector;
        int flag;
    } cases[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {0, -1}, {3, -1}, {16, -1}, {0xFFFFFFFF, -1}};
    tvserver::server_context ctx;
    for (auto c : cases) {
        auto* f = ctx.cancel_flag(c.selector);
        if (c.flag < 0) {
            EXPECT_EQ(f, nullptr) << c.selector;
        } else {
            EXPECT_EQ(f, &ctx.cancel_flags[c.flag]) << c.selector;
        }
    }
}

}  // namespace
