// The server program on the loopback address with the real engine: it is
// started as the install layout has it, found through its information file,
// and served requests for a corpus PDF while bad connections come and go.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/client.h"
#include "server/engine.h"
#include "server/socket_io.h"
#include "testkit/testkit.h"

using namespace tvproto;

namespace {

// Milliseconds, so one minute for each convert call, as the real engine does the reading and
// writing here.
constexpr int k_timeout_ms = 60000;

// The install folder (tests are built into the same folder as the server).
std::string bin_folder() { return testkit::bin_dir().string(); }

// Looks at nothing but whether stat succeeds, so a folder counts as well as a file, and a path
// that cannot be reached counts as absent.
bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// gtest makes a new fixture object for each test, so each test has its own server process,
// temporary folder and writer list. Settings or cancels left in one server cannot reach the next
// test.
class Loopback : public ::testing::Test {
  protected:
    void SetUp() override {
        bin = bin_folder();
        // The skip leaves SetUp at once but TearDown still runs, with pid at -1 and folder null.
        if (!exists(bin + "/Nuvik.bundle") || !exists(bin + "/tessivarox-server"))
            GTEST_SKIP() << "the engine is not built";
        folder = std::make_unique<testkit::TempDir>("tvloop");
        dir = folder->path().string();
        info = dir + "/info";
        // The client builds the writer list from the same engine answer.
        ASSERT_EQ(tvserver::bind_engine_bundle(engine, bin), 0);
        // Needs the bound engine from the step before. The client sends a writer as an index, so
        // its list must be in the same order as the server's.
        ASSERT_EQ(tvserver::build_filter_lists(engine, bin), 0);
        ASSERT_TRUE(find_text_writer()) << "no text writer in " << bin << "/Filters";

        // The variables are set in the child alone, between fork and execl, so the test process
        // keeps its own environment. They point the server at the temporary folder, and the client
        // then finds this server's information file there.
        pid = fork();
        if (pid == 0) {
            setenv("TV_SERVER_INFO_DIR", info.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
            std::string prog = bin + "/tessivarox-server";
            execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
            // Reached when execl failed. _exit skips the exit handlers copied from the test
            // process, and the loop below sees the child's end as a failed start.
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Tries up to 1000 times, 10 ms apart, so about 10 seconds. With WNOHANG, waitpid gives 0
        // while the child still runs; another value ends the wait at once instead of using up the
        // rounds.
        for (int i = 0; i < 1000 && tvclient::load_endpoint(&ep, info) != 0; ++i) {
            int status;
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the server ended at start-up";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The loop also ends when its rounds run out, so one more load tells success from a
        // time-out.
        ASSERT_EQ(tvclient::load_endpoint(&ep, info), 0);
        ASSERT_EQ(ep.address, 0x7F000001u);
    }

    // Takes the first entry in list order whose name starts with one of the three prefixes and
    // keeps its index for request(). The list is a pointer to a pointer, hence the double step to
    // an entry.
    bool find_text_writer() {
        fa_filters_record** writers = engine.writers.list;
        for (long i = 0; i < fa_filter_count(writers); ++i) {
            const unsigned char* n = (*writers)[i].name;
            if (fa_name_has_prefix(n, "Unicode") || fa_name_has_prefix(n, "Plain") ||
                fa_name_has_prefix(n, "Text")) {
                writer = uint32_t(i);
                return true;
            }
        }
        return false;
    }
    void TearDown() override {
        if (pid > 0) {
            int status;
            // Zero means the child is still running, so a server that crashed during the test
            // fails it here even when the replies looked right.
            EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the server ended by itself";
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
        tvserver::unbind_engine(engine);
        // Let go after the server has been waited for, since its information, config and data
        // folders lie inside.
        folder.reset();
    }

    // Builds a request for one sample with the writer found in SetUp. Pages 1 to 9999 reach far
    // past the 117 pages of the bench file, so that file is read whole. Callers overwrite single
    // fields afterwards, such as the source or the cancel selector.
    tvclient::request request(const std::string& out_name,
                              const char* pdf = "004-pdflatex-4-pages_pdflatex-4-pages.pdf") {
        tvclient::request r;
        write_u32_le(r.options.data() + opt::kind, 0x1 | 0x4000);
        write_u32_le(r.options.data() + opt::first_page, 1);
        write_u32_le(r.options.data() + opt::last_page, 9999);
        r.source = (testkit::corpus("samples") / pdf).string();
        r.destination = dir + "/" + out_name;
        // The default open mode creates the file or empties it, so a name used again, as large.txt
        // is, starts empty.
        std::ofstream(r.destination).close();  // the destination must exist
        r.writer = writer;
        return r;
    }

    std::unique_ptr<testkit::TempDir> folder;
    std::string bin, dir, info;
    tvserver::engine_state engine;  // the client's copy of the writer list
    // -1 until fork has run. TearDown tests for a positive value because kill with -1 would signal
    // each process the user may signal.
    pid_t pid = -1;
    tvclient::endpoint ep;
    uint32_t writer = 0;
};

TEST_F(Loopback, ConvertsACorpusDocument) {
    tvclient::outcome out;
    tvclient::convert(ep, request("out.txt"), &out, k_timeout_ms);
    ASSERT_EQ(out.result, 0);
    // Read and write stages, in order, each as a progress message.
    ASSERT_FALSE(out.progress.empty());
    EXPECT_EQ(out.progress.front(), k_class_progress_stage2);
    for (uint32_t c : out.progress) EXPECT_TRUE(is_progress_class(c)) << c;
    // The document's first words, whatever the text file's encoding (the
    // zero bytes of UTF-16 are dropped).
    std::ifstream f(dir + "/out.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // "H" and "e" in UTF-16 are the bytes H, 0, e, 0 in one byte order or the other; without the
    // zeros they read "He", so one search serves both encodings.
    std::erase(text, '\0');
    EXPECT_NE(text.find("Hello, here is some text"), std::string::npos) << text.substr(0, 200);
}

// A writer that makes no controls of form fields gets their values as text.
TEST_F(Loopback, FormFieldValuesReachATextWriter) {
    tvclient::request r = request("form.txt", "012-libreoffice-form_libreoffice-form.pdf");
    // Writes the whole kind word again, so the two bits request() had set are repeated beside the
    // new one.
    write_u32_le(r.options.data() + opt::kind, 0x1 | 0x4000 | conversion_kind::kDefaultReading);
    tvclient::outcome out;
    tvclient::convert(ep, r, &out, k_timeout_ms);
    ASSERT_EQ(out.result, 0);
    std::ifstream f(dir + "/form.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::erase(text, '\0');
    for (const char* value : {"Alice", "Bob"})
        EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
}

// The same server gets the document twice, first without and then with the password, so the test
// also shows that a refused document does not spoil the next conversion.
TEST_F(Loopback, PasswordPartOpensAProtectedDocument) {
    const char* pdf = "005-libreoffice-writer-password_libreoffice-writer-password.pdf";
    tvclient::outcome out;
    tvclient::convert(ep, request("locked.txt", pdf), &out, k_timeout_ms);
    EXPECT_NE(out.result, 0) << "no password given";

    tvclient::request r = request("opened.txt", pdf);
    r.password = u"openpassword";
    tvclient::convert(ep, r, &out, k_timeout_ms);
    EXPECT_EQ(out.result, 0);
}

// A cancel for selector 2 waits for the next conversion that uses this selector, whereas one for
// selector 1 is cleared when a request starts. That is why the cancel can be sent first here.
TEST_F(Loopback, PendingCancelStopsTheConversion) {
    ASSERT_EQ(tvclient::send_cancel(ep, 2), 0);
    // The cancel travels on a connection of its own; the pause gives the server time to note it
    // before the conversion starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tvclient::request r = request("cancelled.txt");
    write_u32_le(r.options.data() + opt::cancel_selector, 2);
    tvclient::outcome out;
    tvclient::convert(ep, r, &out, k_timeout_ms);
    EXPECT_EQ(out.result, k_err_cancelled);
}

TEST_F(Loopback, CancelFromASecondConnectionStopsAConversion) {
    // A long document: the cancel lands while its pages are being read.
    tvclient::request r = request("long.txt");
    r.source = testkit::corpus("bench/GeoTopo-komprimiert.pdf").string();
    write_u32_le(r.options.data() + opt::cancel_selector, 1);
    tvclient::outcome out;
    bool sent = false;
    // Selector 1 is cleared at the start of a request, so the cancel must come once the conversion
    // runs, which the first progress message shows. The flag keeps later messages from sending it
    // again, and returning true lets the client go on reading.
    tvclient::convert(ep, r, &out, k_timeout_ms, [&](uint32_t) {
        if (!sent) {
            EXPECT_EQ(tvclient::send_cancel(ep, 1), 0);
        }
        sent = true;
        return true;
    });
    EXPECT_TRUE(sent);
    EXPECT_EQ(out.result, k_err_cancelled);
}

// Resident size of a process in MB, 0 when unknown.
double resident_mb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The match must be at the start of the line. The figure follows the six characters of
    // "VmRSS:" in kB, so "VmRSS: 51200 kB" gives 50; atof skips the blanks and stops at the unit.
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

TEST_F(Loopback, MemoryGoesBackAfterALargeDocument) {
    tvclient::outcome out;
    // A small conversion first, so that what the server loads once for its first request is
    // already in the starting figure.
    tvclient::convert(ep, request("warm.txt"), &out, k_timeout_ms);
    ASSERT_EQ(out.result, 0);
    double before = resident_mb(pid);
    ASSERT_GT(before, 0);
    // Three runs make memory kept per conversion add up: 9 MB each would come to 27 MB and pass
    // the limit of 25.
    for (int i = 0; i < 3; ++i) {
        tvclient::request r = request("large.txt");
        r.source = testkit::corpus("bench/GeoTopo-komprimiert.pdf").string();
        tvclient::convert(ep, r, &out, k_timeout_ms);
        ASSERT_EQ(out.result, 0);
    }
    // The pages the reader used while the 117 pages were read are not kept.
    double after = resident_mb(pid);
    EXPECT_LT(after - before, 25.0) << before << " MB before, " << after << " MB after";
}

// Eight clients convert the 117-page bench file at once, several times
// each: every conversion succeeds and the server keeps serving.
TEST_F(Loopback, EightClientsConvertTheBenchFileAtOnce) {
    constexpr int k_clients = 8, k_rounds = 3;
    std::vector<std::thread> clients;
    // Filled with a value that is not success, so a slot no thread wrote shows up as a failure.
    std::vector<long> results(k_clients * k_rounds, -12345);
    for (int c = 0; c < k_clients; ++c)
        clients.emplace_back([&, c] {
            for (int k = 0; k < k_rounds; ++k) {
                tvclient::request r = request("bench" + std::to_string(c) + "_" + std::to_string(k) + ".txt");
                r.source = testkit::corpus("bench/GeoTopo-komprimiert.pdf").string();
                tvclient::outcome out;
                tvclient::convert(ep, r, &out, k_timeout_ms);
                // Each thread writes its own slots, so no lock is needed: client 2 in round 1
                // writes slot 2 * 3 + 1 = 7.
                results[size_t(c * k_rounds + k)] = out.result;
            }
        });
    for (auto& t : clients) t.join();
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], 0) << "conversion " << i;
    int status;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the server ended";
}

TEST_F(Loopback, BadConnectionsLeaveTheServerServing) {
    auto raw = [&](bool token) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(ep.port);
        a.sin_addr.s_addr = htonl(ep.address);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // Bounds the reads and writes to 10 seconds, so a server that gives no answer fails the
        // test instead of hanging it.
        set_io_timeouts(s, 10000);
        if (token) send_all(s, ep.token, k_token_size);
        return s;
    };
    auto answer = [](int s) {
        tvclient::outcome out;
        tvclient::read_answer(s, &out);
        close(s);
        return out.result;
    };

    int s = raw(false);
    // Without the token, the header's bytes arrive where the server expects the token. Shutting
    // down the sending side tells it that nothing more will come.
    send_header(s, MessageType{k_class_request, k_part_end, 0, 0, 0});
    shutdown(s, SHUT_WR);
    EXPECT_EQ(answer(s), k_err_connection_lost);

    s = raw(true);
    // Announces 256 MiB and sends none of it, so the refusal has to come from the size in the
    // header alone.
    send_header(s, MessageType{k_class_request, k_part_source, 0x10000000, 0, 0});
    EXPECT_EQ(answer(s), k_err_param);

    s = raw(true);
    send_header(s, MessageType{k_class_request, k_part_source, 64, 0, 0});
    // Four of the 64 announced bytes, then the end of the stream: a receive error, told apart from
    // a bad size.
    send_all(s, "/tmp", 4);
    shutdown(s, SHUT_WR);
    EXPECT_EQ(answer(s), k_err_receive);

    tvclient::outcome out;
    tvclient::convert(ep, request("after.txt"), &out, k_timeout_ms);
    EXPECT_EQ(out.result, 0);
}

}  // namespace
