// The server core against an in-process engine: requests over loopback
// sockets, replies, cancels and malformed input.
#include "server/request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "client/client.h"
#include "fake_engine.h"
#include "mac/memory.h"
#include "server/context.h"
#include "server/driver.h"
#include "server/engine.h"
#include "server/listener.h"
#include "server/socket_io.h"
#include "testkit/testkit.h"

using namespace tvproto;

namespace {

// Used for the client's calls, the server's socket time-out and the waits for tasks to end.
constexpr int k_timeout_ms = 5000;

testkit::TempDir* g_folder = nullptr;  // the environment's folder
std::string g_dir;
int g_listen = -1;
std::thread g_accept;
tvclient::endpoint g_ep;
// Shared by the server's threads and the tests. A test that changes a setting here changes it for
// the tests after it, so it has to put the default back.
tvserver::server_context g_ctx;

// Runs one server on the fake engine for the whole program. gtest calls SetUp before the first
// test and TearDown after the last, so the Listener tests can also count on its port being taken.
class ServerEnv : public ::testing::Environment {
  public:
    void SetUp() override {
        g_folder = new testkit::TempDir("tvserver");
        g_dir = g_folder->path().string();
        mkdir((g_dir + "/Filters").c_str(), 0700);
        std::ofstream(g_dir + "/in.pdf") << "%PDF";
        // The endings choose what the fake engine does: reading a source ending in .bad fails, and
        // so does writing to a destination ending in .fail.
        std::ofstream(g_dir + "/in.bad") << "x";
        std::ofstream(g_dir + "/out.txt") << "";
        std::ofstream(g_dir + "/out.fail") << "";
        // Opening a FIFO for reading blocks until a writer opens it, which makes it a source the
        // server must refuse before the engine sees it.
        mkfifo((g_dir + "/in.fifo").c_str(), 0600);
        // The order matters from here on. The filter lists are built from the bound engine, the
        // listener must be open before the accepting thread gets its socket, and opening it writes
        // the information file that the client loads.
        ASSERT_EQ(tvserver::bind_engine_entry(g_ctx.engine, &fake::entry), 0);
        ASSERT_EQ(tvserver::build_filter_lists(g_ctx.engine, g_dir), 0);
        tvserver::listener_config cfg;
        cfg.info_folder = g_dir + "/info";
        g_ctx.settings.io_timeout_ms = k_timeout_ms;
        uint16_t port;
        ASSERT_EQ(tvserver::open_listener(g_ctx, cfg, &g_listen, &port), 0);
        g_accept = std::thread([] { tvserver::Accept_n_ProcessClientRequest(g_ctx, g_listen); });
        ASSERT_EQ(tvclient::load_endpoint(&g_ep, cfg.info_folder), 0);
        ASSERT_EQ(g_ep.port, port);
    }
    // Stops accepting first and joins the thread before closing the socket, so the thread never
    // holds a closed descriptor. The engine is unbound after the wait, because tasks still running
    // may call it.
    void TearDown() override {
        tvserver::stop_listener(g_ctx, g_listen);
        g_accept.join();
        close(g_listen);
        tvserver::wait_for_tasks(g_ctx, k_timeout_ms);
        tvserver::unbind_engine(g_ctx.engine);
        delete g_folder;
        g_folder = nullptr;
    }
};

// Being a global, it registers the environment before main runs the tests. gtest owns the object
// and deletes it, so nothing here does.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServerEnv);

// Puts the shared fake engine and the cancel flags into a known state before each test, and checks
// afterwards that the requests left no memory blocks behind.
class Server : public ::testing::Test {
  public:
    void SetUp() override {
        fake::g.wait_for_cancel = false;
        fake::g.wait_rounds = 1000;
        fake::g.skip_pages = true;
        fake::g.poll_from_thread = false;
        for (auto& f : g_ctx.cancel_flags) f.store(0);
        blocks_before = tvmac_live_block_count();
    }
    void TearDown() override {
        // The client has its answer before the server's task has ended, so the blocks can be
        // counted only after the tasks are gone.
        ASSERT_TRUE(tvserver::wait_for_tasks(g_ctx, k_timeout_ms));
        EXPECT_EQ(tvmac_live_block_count(), blocks_before) << "a request left blocks behind";
    }

    // Sends writer index 0 unless told otherwise, which is the plain-text writer in the sorted
    // list. The function is static, so run_blocked can use it outside the fixture.
    static tvclient::request basic(uint32_t kind = 0x1, uint32_t writer = 0) {
        tvclient::request r;
        write_u32_le(r.options.data() + opt::kind, kind);
        r.source = g_dir + "/in.pdf";
        r.destination = g_dir + "/out.txt";
        r.writer = writer;
        return r;
    }
    static tvclient::outcome run(const tvclient::request& r) {
        tvclient::outcome out;
        tvclient::convert(g_ep, r, &out, k_timeout_ms);
        return out;
    }
    // Copies the record under the lock, since the server's tasks fill it on other threads.
    static fake::seen last() {
        std::lock_guard<std::mutex> lock(fake::g.m);
        return fake::g.last;
    }

    long blocks_before = 0;
};

TEST_F(Server, PlainRequestConvertsWithProgressAndReplies) {
    tvclient::outcome out = run(basic());
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.warnings, 0x20u);
    // The classes for stages 2 to 6, in order; the numbers are not rising because stage 3 maps to
    // 13.
    EXPECT_EQ(out.progress, (std::vector<uint32_t>{3, 13, 4, 5, 7}));
    // The fake engine stores the count 2 before the pages 4 and 9, and the count is not passed on
    // as a page.
    EXPECT_EQ(out.skipped_pages, (std::vector<uint32_t>{4, 9}));
    EXPECT_TRUE(out.font_list.empty());
    fake::seen s = last();
    EXPECT_EQ(s.reader_id, 300);
    EXPECT_EQ(s.writer_id, fake::k_plain);
    EXPECT_EQ(s.source, g_dir + "/in.pdf");
    EXPECT_FALSE(s.password_set);
    // Eight empty names: a font that was not sent reaches the engine as a null slot.
    EXPECT_EQ(s.fonts, std::vector<std::string>(8));
}

// A value is either a special code or an index. The document writers sort to Plain Text, Rich
// Text, Rich Text Format 2, Unicode and then HTML, so 4 is the last index and 5 is refused. The
// image list holds PNG alone, so 1 is already outside it.
TEST_F(Server, WriterChoice) {
    const struct {
        uint32_t kind, value;
        long result;
        int64_t writer;
    } cases[] = {
        {0x1, k_writer_rtf, 0, fake::k_rich2},  // the last "Rich..." of the sorted list
        {0x1, k_writer_utf16, 0, fake::k_utf16},
        {0x1, 4, 0, fake::k_html},           // "HTML" is moved to the end
        {0x10, 0, 0, fake::k_png},           // image kinds use the image writer list
        {0x1, 5, k_err_no_such_writer, -1},  // outside the list
        {0x10, 1, k_err_no_such_writer, -1},
    };
    for (const auto& c : cases) {
        tvclient::outcome out = run(basic(c.kind, c.value));
        EXPECT_EQ(out.result, c.result) << c.value;
        // A refused request has no writer to compare, so the -1 in its row is just a filler.
        if (c.result == 0) {
            EXPECT_EQ(last().writer_id, c.writer) << c.value;
        }
    }
}

// Sends the parts by hand because a tvclient request always has a writer value. Index 0 would be
// valid, so the refusal shows that a missing writer is not taken as 0.
TEST_F(Server, RequestWithoutWriterPartIsRefused) {
    int fd;
    ASSERT_EQ(tvclient::open_connection(g_ep, &fd, k_timeout_ms), 0);
    uint8_t opts[k_wire_options_size] = {1};
    std::string src = g_dir + "/in.pdf", dst = g_dir + "/out.txt";
    tvclient::send_part(fd, k_part_options, opts, sizeof opts);
    tvclient::send_part(fd, k_part_source, src.data(), uint32_t(src.size()));
    tvclient::send_part(fd, k_part_destination, dst.data(), uint32_t(dst.size()));
    tvclient::send_part(fd, k_part_end, nullptr, 0);
    tvclient::outcome out;
    tvclient::read_answer(fd, &out);
    close(fd);
    EXPECT_EQ(out.result, k_err_no_such_writer);
}

TEST_F(Server, OptionalPartsReachTheEngine) {
    // The web-page bit is set because the title travels in the record made for that kind.
    tvclient::request r = basic(0x8000000 | 0x1);
    r.password = u"pw";
    r.title = u"Title";
    // The names are all different, so two fonts that changed places would be noticed.
    for (int i = 0; i < 8; ++i) r.fonts[size_t(i)] = "Font" + std::to_string(i + 1);
    tvclient::outcome out = run(r);
    ASSERT_EQ(out.result, 0);
    fake::seen s = last();
    EXPECT_TRUE(s.password_set);
    EXPECT_EQ(s.password, u"pw");
    EXPECT_EQ(s.title, u"Title");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.fonts[size_t(i)], "Font" + std::to_string(i + 1));

    // A spreadsheet record wins slot 12 when both kinds are set.
    r = basic(0x8000000 | 0x40000000);
    r.title = u"T";
    r.sheet.emplace();
    // Bytes 1 to 76, so finding 76 at the end shows that the whole record arrived and in place.
    for (size_t i = 0; i < r.sheet->size(); ++i) (*r.sheet)[i] = uint8_t(i + 1);
    ASSERT_EQ(run(r).result, 0);
    s = last();
    ASSERT_EQ(s.sheet.size(), 76u);
    EXPECT_EQ(s.sheet[75], 76);
}

// The read step sets this byte to 0, so the client's value has to be kept aside and given back
// before the write.
TEST_F(Server, PageBackgroundByteReachesTheWriterButNotTheReader) {
    tvclient::request r = basic(0x8000000 | 0x4000);
    r.options[opt::byte45] = 1;
    ASSERT_EQ(run(r).result, 0);
    const fake::seen s = last();
    EXPECT_EQ(s.page_background_at_read, 0);
    EXPECT_EQ(s.page_background_at_write, 1);
}

TEST_F(Server, FontListComesBackChanged) {
    tvclient::request r = basic();
    r.font_list.emplace(2 * k_font_record_size, 'a');
    tvclient::outcome out = run(r);
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.font_list.size(), 2 * k_font_record_size);
    // The client sent an "a" here, so the "Z" shows that the reply holds the list as it stood
    // after the engine's work and is not an echo.
    EXPECT_EQ(out.font_list[0], 'Z');
    EXPECT_EQ(out.font_list[440], 'a');

    r.font_list.emplace();  // zero records: no reply 16
    out = run(r);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.font_list.empty());
}

TEST_F(Server, PartsBeforePartOneAreDropped) {
    int fd;
    ASSERT_EQ(tvclient::open_connection(g_ep, &fd, k_timeout_ms), 0);
    const uint8_t pw[] = {'p', 0, 0, 0};
    const uint8_t font[] = {1, 'F'};
    // These go out before the request proper and must leave no trace: the conversion succeeds with
    // no password and no first font.
    tvclient::send_part(fd, k_part_password, pw, sizeof pw);
    tvclient::send_part(fd, k_part_font1, font, sizeof font);
    tvclient::request r = basic();
    ASSERT_EQ(tvclient::send_request(fd, r), 0);
    tvclient::outcome out;
    tvclient::read_answer(fd, &out);
    close(fd);
    EXPECT_EQ(out.result, 0);
    EXPECT_FALSE(last().password_set);
    EXPECT_EQ(last().fonts[0], "");
}

TEST_F(Server, EngineAndFileErrorsTravelInReply24) {
    // Paths starting with "/" lie in the test folder; "!" marks an absolute path.
    const struct {
        const char* src;
        const char* dst;
        long result;
        // How often the engine should have read: 0 when the paths are refused beforehand, and 1
        // for a failing write, which comes after a read that succeeded.
        int reads;
    } cases[] = {
        {"/in.pdf", "/missing.txt", k_err_file_not_found, 0},  // destination must exist
        {"/missing.pdf", "/out.txt", k_err_file_not_found, 0},
        {"", "", k_err_file_not_found, 0},  // empty paths
        {"/in.bad", "/out.txt", fake::k_read_error, 1},
        {"/in.pdf", "/out.fail", fake::k_write_error, 1},
        // Told apart, and before anything is read:
        {"/in.pdf", "/no/such/folder/out.txt", k_err_folder_not_found, 0},
        {"/in.pdf", "/in.pdf/out.txt", k_err_folder_not_found, 0},  // a file is no folder
        {"/in.pdf", "!/proc/self/out.txt", k_err_folder_not_writable, 0},
        {"/in.fifo", "/out.txt", k_err_not_a_file, 0},  // would hold the engine's read
        {"/Filters", "/out.txt", k_err_not_a_file, 0},
        {"/missing.pdf", "/no/such/folder/out.txt", k_err_file_not_found, 0},  // the source first
    };
    // "/in.pdf" gets the test folder in front, "!/proc/self/out.txt" just loses its mark, and an
    // empty string stays empty so that the server sees an empty path.
    auto path = [](const char* p) { return *p == '!' ? std::string(p + 1) : *p ? g_dir + p : std::string(); };
    for (const auto& c : cases) {
        tvclient::request r = basic();
        r.source = path(c.src);
        r.destination = path(c.dst);
        // The counter runs on through the whole program, so the difference is what counts.
        int reads = fake::g.reads;
        tvclient::outcome out = run(r);
        EXPECT_EQ(out.result, c.result) << c.src << " " << c.dst;
        EXPECT_EQ(fake::g.reads - reads, c.reads) << c.src;
        EXPECT_TRUE(out.skipped_pages.empty()) << "reply 7 only after success";
    }
}

// Runs a conversion that waits in its read step; returns its outcome after
// `action` ran once the first progress message arrived.
tvclient::outcome run_blocked(uint32_t selector, const std::function<void()>& action) {
    // Set before the request goes out; otherwise the read could be over before the action runs.
    fake::g.wait_for_cancel = true;
    tvclient::request r = Server::basic();
    write_u32_le(r.options.data() + opt::cancel_selector, selector);
    tvclient::outcome out;
    bool acted = false;
    // The first message proves that the conversion is under way, so the action cannot come too
    // early. Later messages do not repeat it.
    tvclient::convert(g_ep, r, &out, k_timeout_ms, [&](uint32_t) {
        if (!acted) action();
        acted = true;
        return true;
    });
    // Switched off again so that the next request's read does not wait.
    fake::g.wait_for_cancel = false;
    return out;
}

TEST_F(Server, CancelFromSecondConnection) {
    tvclient::outcome out = run_blocked(1, [] { EXPECT_EQ(tvclient::send_cancel(g_ep, 1), 0); });
    EXPECT_EQ(out.result, k_err_cancelled);
    // The conversion that was stopped has also taken the cancel, so it cannot stop a later one.
    EXPECT_EQ(g_ctx.cancel_flags[0].load(), 0u);
}

TEST_F(Server, CancelFlagsAcrossRequests) {
    // A stale cancel of selector 1 is cleared when the next request starts.
    ASSERT_EQ(tvclient::send_cancel(g_ep, 1), 0);
    // A pending cancel of selector 2 stops the next conversion using selector 2.
    ASSERT_EQ(tvclient::send_cancel(g_ep, 2), 0);
    // Selector 3 names no flag.
    ASSERT_EQ(tvclient::send_cancel(g_ep, 3), 0);
    // Each cancel has its own connection and is handled on the server's side in its own time.
    // Waiting until both flags are set keeps the next request from overtaking them.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((g_ctx.cancel_flags[0] == 0 || g_ctx.cancel_flags[1] == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    EXPECT_EQ(run(basic()).result, 0);
    tvclient::request r = basic();
    write_u32_le(r.options.data() + opt::cancel_selector, 2);
    EXPECT_EQ(run(r).result, k_err_cancelled);
    // Flag 0 was cleared when the request started and flag 1 was taken by the stopped conversion;
    // selector 3 set none.
    for (auto& f : g_ctx.cancel_flags) EXPECT_EQ(f.load(), 0u);

    // With selector 0 nothing cancels the conversion: it runs to its end.
    fake::g.wait_rounds = 40;
    // 40 rounds of 5 ms are about 200 ms, after which the fake read gives its own error. Getting
    // that error rather than the cancelled one shows that the cancel had no effect.
    EXPECT_EQ(run_blocked(0, [] { tvclient::send_cancel(g_ep, 1); }).result, fake::k_read_error);
}

// Raw connections: what the server answers, then a normal request still works.
TEST_F(Server, MalformedConnectionsAreAnsweredAndServingGoesOn) {
    // Connects by hand to send what the client library would not. The endpoint's port and address
    // are in host order, hence the two conversions.
    auto raw = [](bool token) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(g_ep.port);
        a.sin_addr.s_addr = htonl(g_ep.address);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        set_io_timeouts(s, k_timeout_ms);
        if (token) send_all(s, g_ep.token, k_token_size);
        return s;
    };
    auto answer = [](int s) {
        tvclient::outcome out;
        tvclient::read_answer(s, &out);
        close(s);
        return out.result;
    };
    auto header = [](int s, int32_t part, uint32_t size, uint32_t count = 0) {
        send_header(s, MessageType{k_class_request, part, size, count, 0});
    };

    // No token: closed without an answer.
    int s = raw(false);
    // The header's bytes stand where the token should be, and shutting down the sending side keeps
    // the server from waiting for more.
    header(s, k_part_options, 0);
    shutdown(s, SHUT_WR);
    EXPECT_EQ(answer(s), k_err_connection_lost);
    // A wrong token likewise.
    s = raw(false);
    uint8_t wrong[k_token_size] = {};
    send_all(s, wrong, sizeof wrong);
    header(s, k_part_end, 0);
    shutdown(s, SHUT_WR);
    EXPECT_EQ(answer(s), k_err_connection_lost);

    const struct {
        int32_t part;
        uint32_t size, count;
    } oversized[] = {
        {k_part_source, k_path_max + 1, 0},
        {k_part_destination, 0x7FFFFFFF, 0},
        {k_part_options, k_wire_options_size + 1, 0},
        {k_part_font_list, 100, 1},
        {k_part_font_list, k_font_record_size, k_font_records_max + 1},
        {k_part_sheet, k_sheet_info_size + 1, 0},
        {k_part_font3, 300, 0},
        {k_part_password, 1u << 30, 0},
    };
    for (const auto& c : oversized) {
        s = raw(true);
        header(s, c.part, c.size, c.count);
        EXPECT_EQ(answer(s), k_err_param) << c.part;
    }

    // Truncated: a part's payload cut short by the client closing its side.
    s = raw(true);
    header(s, k_part_source, 100);
    // Eight of the 100 announced bytes arrive before the stream ends, which is a receive error and
    // not a bad parameter.
    send_all(s, "/tmp/abc", 8);
    shutdown(s, SHUT_WR);
    EXPECT_EQ(answer(s), k_err_receive);

    // A header of an unknown class first is ignored.
    s = raw(true);
    send_header(s, MessageType{2, 0, 0, 0, 0});
    // A complete request on the same connection, so the odd header must have been taken off the
    // stream whole.
    ASSERT_EQ(tvclient::send_request(s, basic()), 0);
    EXPECT_EQ(answer(s), 0);

    EXPECT_EQ(run(basic()).result, 0);
}

TEST_F(Server, DeadlineStopsALongConversion) {
    g_ctx.settings.conversion_timeout_ms = 300;
    fake::g.wait_rounds = 1000;  // 5 s of engine work unless stopped
    auto t0 = std::chrono::steady_clock::now();
    tvclient::outcome out = run_blocked(0, [] {});
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(out.result, k_err_timed_out);
    // Well below the 5 seconds the fake engine would take, so the deadline must have stopped it.
    EXPECT_LT(took, std::chrono::seconds(2));
    // Without a deadline the same work runs to its end.
    g_ctx.settings.conversion_timeout_ms = 0;
    fake::g.wait_rounds = 40;
    EXPECT_EQ(run_blocked(0, [] {}).result, fake::k_read_error);
    // A fresh settings object supplies the default. The checks before this are EXPECT and not
    // ASSERT, as an early return would leave the shared server with a changed deadline.
    g_ctx.settings.conversion_timeout_ms = tvserver::server_settings{}.conversion_timeout_ms;
}

TEST_F(Server, DrainAfterTheLastReplyIsBounded) {
    // A client that keeps trickling bytes after reply 24 holds the task for
    // at most the drain time.
    int fd;
    ASSERT_EQ(tvclient::open_connection(g_ep, &fd, k_timeout_ms), 0);
    ASSERT_EQ(tvclient::send_request(fd, basic()), 0);
    tvclient::outcome out;
    ASSERT_EQ(tvclient::read_answer(fd, &out), 0);
    auto t0 = std::chrono::steady_clock::now();
    bool closed = false;
    // Offers a byte each 100 ms for up to 8 seconds, far longer than the 2.5 seconds allowed
    // below, so the loop ends early only if the server closes.
    for (int i = 0; i < 80 && !closed; ++i) {
        // Once the server has closed, a send fails after the first one has been answered with a
        // reset. MSG_NOSIGNAL turns that into an error code; without it SIGPIPE would end the test
        // program.
        closed = send(fd, "x", 1, MSG_NOSIGNAL) < 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
}

TEST_F(Server, ARequestTrickledByteByByteLosesItsPlaceAtTheRequestDeadline) {
    // Each byte comes well within the receive time-out, but the whole request
    // must arrive within the request time-out: the task is freed then, and the
    // client is told the request timed out.
    g_ctx.settings.request_timeout_ms = 400;
    int fd;
    ASSERT_EQ(tvclient::open_connection(g_ep, &fd, k_timeout_ms), 0);
    const std::string src = g_dir + "/in.pdf";
    // The 20 is the size of a header: five words of four bytes.
    ASSERT_EQ(send_header(fd, MessageType{k_class_request, k_part_source, uint32_t(src.size()), 0, 0}), 20);
    auto t0 = std::chrono::steady_clock::now();
    // The count changes on the server's threads, so it is read under the same lock. The test
    // before waited for its tasks, so a count of 0 means that this connection's task is gone.
    auto task_count = [] {
        std::lock_guard<std::mutex> lock(g_ctx.tasks_mutex);
        return g_ctx.active_tasks;
    };
    bool freed = false;
    // At one byte each 100 ms, about four bytes fit into the 400 ms allowed, and the path is
    // longer than that.
    for (size_t i = 0; i < src.size() && !freed; ++i) {
        send(fd, &src[i], 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        freed = task_count() == 0;
    }
    // Put back before the checks, so that the shared server has its default again whatever they
    // find.
    g_ctx.settings.request_timeout_ms = tvserver::server_settings{}.request_timeout_ms;
    EXPECT_TRUE(freed) << "the trickling client kept its task";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
    tvclient::outcome out;
    tvclient::read_answer(fd, &out);
    close(fd);
    EXPECT_EQ(out.result, k_err_timed_out);
}

// A second server with one task place and one waiting place.
TEST_F(Server, EveryConnectionIsAnsweredUnderLoad) {
    // A context of its own, so the tight limits do not touch the shared server. Both use the same
    // fake engine and its switches.
    tvserver::server_context ctx;
    ASSERT_EQ(tvserver::bind_engine_entry(ctx.engine, &fake::entry), 0);
    ASSERT_EQ(tvserver::build_filter_lists(ctx.engine, g_dir), 0);
    ctx.settings.io_timeout_ms = k_timeout_ms;
    ctx.settings.admission_timeout_ms = 300;
    ctx.settings.max_tasks = 1;
    ctx.settings.max_waiting = 1;
    tvserver::listener_config cfg;
    cfg.info_folder = g_dir + "/info2";
    // Starts above the shared server's port, which is taken.
    cfg.first_port = uint16_t(g_ep.port + 1);
    cfg.last_port = uint16_t(g_ep.port + 40);
    int sock;
    uint16_t port;
    ASSERT_EQ(tvserver::open_listener(ctx, cfg, &sock, &port), 0);
    std::thread acceptor([&] { tvserver::Accept_n_ProcessClientRequest(ctx, sock); });
    tvclient::endpoint ep;
    ASSERT_EQ(tvclient::load_endpoint(&ep, cfg.info_folder), 0);

    // Silent sockets take no place and are closed unanswered after the admission time-out.
    int silent[3];
    for (int& s : silent) {
        s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(ep.port);
        a.sin_addr.s_addr = htonl(ep.address);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        set_io_timeouts(s, k_timeout_ms);
    }

    // A holds the one place until cancelled.
    fake::g.wait_for_cancel = true;
    std::atomic<bool> a_started{false};
    tvclient::outcome a_out, b_out, c_out;
    std::thread a([&] {
        tvclient::request r = basic();
        write_u32_le(r.options.data() + opt::cancel_selector, 1);
        // The assignment gives true, so this marks the start and also tells the client to go on.
        tvclient::convert(ep, r, &a_out, k_timeout_ms, [&](uint32_t) { return a_started = true; });
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!a_started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(a_started);
    // B waits for the place.
    std::thread b([&] { tvclient::convert(ep, basic(), &b_out, k_timeout_ms); });
    auto waiting = [&] {
        // The server's threads change the queue, so its size is read under their lock.
        std::lock_guard<std::mutex> lock(ctx.tasks_mutex);
        return ctx.waiting.size();
    };
    while (waiting() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(waiting(), 1u);
    // C finds every place taken: told so at once.
    tvclient::convert(ep, basic(), &c_out, k_timeout_ms);
    EXPECT_EQ(c_out.result, k_err_server_busy);
    // A cancel needs no place.
    fake::g.wait_for_cancel = false;
    // The switch is off by now, so B, once it has the place A gives up, reads without waiting for
    // a cancel.
    EXPECT_EQ(tvclient::send_cancel(ep, 1), 0);
    a.join();
    b.join();
    EXPECT_EQ(a_out.result, k_err_cancelled);
    EXPECT_EQ(b_out.result, 0);

    for (int s : silent) {
        char c;
        // A result of 0 is an orderly close with no byte before it; a time-out would give -1.
        EXPECT_EQ(recv(s, &c, 1, 0), 0) << "closed without an answer";
        close(s);
    }
    // The same order as in the shared server's TearDown: stop, join, close, wait for the tasks and
    // then unbind.
    tvserver::stop_listener(ctx, sock);
    acceptor.join();
    close(sock);
    EXPECT_TRUE(tvserver::wait_for_tasks(ctx, k_timeout_ms));
    tvserver::unbind_engine(ctx.engine);
}

TEST_F(Server, TheEnginesPollStopsAConversionInsideAPage) {
    // The engine asks stage 7 from a thread of its own while a page is read;
    // a cancel or the deadline stops the read there.
    fake::g.poll_from_thread = true;
    auto t0 = std::chrono::steady_clock::now();
    tvclient::outcome out = run_blocked(1, [] { EXPECT_EQ(tvclient::send_cancel(g_ep, 1), 0); });
    EXPECT_EQ(out.result, k_err_cancelled);
    EXPECT_EQ(g_ctx.cancel_flags[0].load(), 0u) << "the cancel was taken";
    g_ctx.settings.conversion_timeout_ms = 300;
    out = run_blocked(0, [] {});
    g_ctx.settings.conversion_timeout_ms = tvserver::server_settings{}.conversion_timeout_ms;
    EXPECT_EQ(out.result, k_err_timed_out);
    // Covers both conversions. One of them left to run its 1000 rounds would take about 5 seconds
    // by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    fake::g.poll_from_thread = false;

    // Outside a conversion: nothing stops, nothing is sent for stage 7; a
    // send that fails stops.
    uint8_t rec[k_options_size] = {};
    // Sending on socket -1 must fail, so a result of 0 below means that no send was tried.
    set_opt_u32(rec, opt::socket, uint32_t(-1));
    // The callback gets a pointer to the progress word inside the record and reaches the socket
    // from there. Stage 7 gives 0 with the bad socket, a null pointer gives 0 too, and stage 3
    // does try to send and so reports a stop.
    EXPECT_EQ(tvserver::progress_callback(7, 0, rec + opt::progress_word), 0);
    EXPECT_EQ(tvserver::progress_callback(3, 0, nullptr), 0);
    EXPECT_EQ(tvserver::progress_callback(3, 0, rec + opt::progress_word), k_err_cancelled);
}

// Servers started together (as parallel tests start them) each get a port of
// their own: a port two of them bound at once goes to the one that listens
// first, and the other moves on.
TEST(Listener, ServersStartedTogetherEachGetAPort) {
    constexpr int k_servers = 8;
    for (int round = 0; round < 10; ++round) {
        std::vector<std::unique_ptr<testkit::TempDir>> folders;
        std::vector<std::string> dirs;
        for (int i = 0; i < k_servers; ++i) {
            // One folder for each server, so that they do not overwrite each other's information
            // files.
            folders.push_back(std::make_unique<testkit::TempDir>("tvlisten"));
            dirs.push_back(folders.back()->path().string());
        }
        std::vector<int> socks(k_servers, -1);
        std::vector<uint16_t> ports(k_servers, 0);
        // Starts as a failure, so a thread that never stored its result is noticed.
        std::vector<long> codes(k_servers, -1);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < k_servers; ++i) {
            threads.emplace_back([&, i] {
                tvserver::listener_config cfg;
                cfg.info_folder = dirs[i];
                cfg.first_port = uint16_t(g_ep.port + 30);
                // The range takes in both ends: 3 * 8 + 1 = 25 ports for 8 servers, so a server
                // that finds a port taken has others to try.
                cfg.last_port = uint16_t(g_ep.port + 30 + 3 * k_servers);
                tvserver::server_context ctx;
                // Each thread counts itself in and then spins until all eight have, so that the
                // calls to open_listener fall together as closely as possible.
                ++ready;
                while (ready.load() < k_servers) std::this_thread::yield();
                codes[i] = tvserver::open_listener(ctx, cfg, &socks[i], &ports[i]);
            });
        }
        for (auto& t : threads) t.join();
        // A port given out twice is stored once, which leaves fewer than eight entries. The
        // sockets are closed after the join, so no port could come free and be taken again within
        // a round.
        std::set<uint16_t> distinct;
        for (int i = 0; i < k_servers; ++i) {
            EXPECT_EQ(codes[i], 0) << "round " << round << ", server " << i;
            if (codes[i] == 0) distinct.insert(ports[i]);
            if (socks[i] >= 0) close(socks[i]);
        }
        EXPECT_EQ(distinct.size(), size_t(k_servers));
    }
}

TEST(Listener, TakesTheNextFreePort) {
    const testkit::TempDir folder("tvlisten");
    const std::string dir = folder.path().string();
    tvserver::listener_config cfg;
    cfg.info_folder = dir;
    cfg.first_port = g_ep.port;  // taken by the test server
    cfg.last_port = uint16_t(g_ep.port + 20);
    int s;
    uint16_t port;
    tvserver::server_context other;
    ASSERT_EQ(tvserver::open_listener(other, cfg, &s, &port), 0);
    EXPECT_GT(port, g_ep.port);
    tvclient::endpoint ep;
    // Works although nothing accepts connections yet: opening the listener is what writes the
    // file.
    ASSERT_EQ(tvclient::load_endpoint(&ep, dir), 0);
    EXPECT_EQ(ep.port, port);
    // A connection the server closed first leaves the port in TIME_WAIT; a
    // new listener still takes it.
    int c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ep.address);
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Waits until the connection is in the queue, so that the accept below finds it.
    pollfd p{s, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, k_timeout_ms), 1);
    int accepted = accept(s, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    close(accepted);
    char byte;
    // A result of 0 shows that the server's close has arrived before the client closes its own
    // end. That order is what puts TIME_WAIT on the server's port.
    EXPECT_EQ(recv(c, &byte, 1, 0), 0);
    close(c);
    close(s);
    // A range of one port leaves nowhere to move on to, so success means that this very port was
    // bound again.
    cfg.first_port = cfg.last_port = port;
    ASSERT_EQ(tvserver::open_listener(other, cfg, &s, &port), 0);
    EXPECT_EQ(port, cfg.first_port);
    close(s);

    // The shared server still listens on this port, so the search runs out and must report an
    // error.
    cfg.first_port = cfg.last_port = g_ep.port;  // only taken ports
    EXPECT_NE(tvserver::open_listener(other, cfg, &s, &port), 0);
}

}  // namespace
