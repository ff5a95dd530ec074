// Conversions per second and peak memory: N clients at once against the
// server, then the same conversions one by one through the command-line driver.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "client/client.h"
#include "server/engine.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Folder of the running program, where the bundle, the server and the command-line driver are
// looked for. The link's text comes back without a terminating zero, so the string is built from
// the returned length; a failed read gives the current folder.
std::string self_folder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, size_t(n));
    return p.substr(0, p.rfind('/'));
}

std::string lower(std::string s) {
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A size line of /proc/PID/status in kB: "VmHWM:" the peak, "VmRSS:" now.
long status_kb_of(pid_t pid, const char* field) {
    // The field has to include its colon, because the number is read from right behind it; atol
    // skips the padding and stops before the unit. A process that has gone, or a line that is
    // absent, gives 0.
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// Default inputs when none are named: the samples under TV_SHARED_DIR or, without it, under a
// shared folder three levels above the program. Files with "password" in their name are left out,
// as neither run supplies one. A folder that cannot be opened gives an empty list.
std::vector<std::string> corpus_pdfs() {
    std::vector<std::string> out;
    const char* shared = std::getenv("TV_SHARED_DIR");
    std::string dir = std::string(shared ? shared : self_folder() + "/../../../shared") + "/corpus/samples";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pdf") == 0 &&
                n.find("password") == std::string::npos)
                out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting keeps the sequence of conversions the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// User and system CPU seconds a process has used so far.
double cpu_seconds_of(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so only
    // the last one is a reliable place to start splitting.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // Fields after the command: state is field 3; utime and stime are 14 and 15.
    std::vector<std::string> fields;
    // Skipping the parenthesis and the space puts field 3 at index 0, so fields 14 and 15 are at
    // indexes 11 and 12, and 13 entries are enough.
    for (size_t at = close + 2; at < stat.size();) {
        size_t end = std::min(stat.find(' ', at), stat.size());
        fields.push_back(stat.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 13) return 0;
    // The counters are in clock ticks: at 100 ticks a second, 200 user and 50 system ticks make
    // 2.5 seconds.
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 4, rounds = 2;
    bool one_by_one = true;
    std::string writer_name;
    std::vector<std::string> wrap;  // a profiler command the server runs under
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--clients" && i + 1 < argc)
            clients = std::max(1, std::atoi(argv[++i]));
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-cli")
            one_by_one = false;
        else if (a == "--wrap" && i + 1 < argc) {
            std::string w = argv[++i];
            // Splits at spaces only, with no quoting; repeated spaces add no empty arguments.
            for (size_t at = 0; at < w.size();) {
                size_t end = std::min(w.find(' ', at), w.size());
                if (end > at) wrap.push_back(w.substr(at, end - at));
                at = end + 1;
            }
        } else if (a == "--writer" && i + 1 < argc)
            writer_name = argv[++i];
        else
            inputs.push_back(a);
    }
    if (inputs.empty()) inputs = corpus_pdfs();
    if (inputs.empty()) {
        std::fprintf(stderr, "server_bench: no input PDFs\n");
        return 2;
    }
    // A write to a connection the other side has closed then returns an error instead of ending
    // the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    std::string bin = self_folder();
    char tmpl[] = "/tmp/tvbench.XXXXXX";
    std::string work = mkdtemp(tmpl);
    std::string info = work + "/info";

    // The writer index the server will see, from the same engine answer.
    tvserver::engine_state engine;
    if (tvserver::bind_engine_bundle(engine, bin) != 0 || tvserver::build_filter_lists(engine, bin) != 0) {
        std::fprintf(stderr, "server_bench: cannot load %s/Nuvik.bundle\n", bin.c_str());
        return 2;
    }
    fa_filters_record** writers = engine.writers.list;
    long index = -1;
    // The first match ends the loop. A name is a length byte followed by that many characters, so
    // 5 and "Plain" take six bytes. Without --writer the first name starting with one of the three
    // prefixes is taken; otherwise the given text is matched as a prefix, ignoring case.
    for (long i = 0; i < fa_filter_count(writers) && index < 0; ++i) {
        const unsigned char* n = (*writers)[i].name;
        std::string name(reinterpret_cast<const char*>(n + 1), n[0]);
        if (writer_name.empty() ? (fa_name_has_prefix(n, "Unicode") || fa_name_has_prefix(n, "Plain") ||
                                   fa_name_has_prefix(n, "Text"))
                                : lower(name).rfind(lower(writer_name), 0) == 0) {
            index = i;
            // The full name replaces the prefix, so the command-line runs are given the name of
            // the very writer whose index the server gets.
            writer_name = name;
        }
    }
    if (index < 0) {
        std::fprintf(stderr, "server_bench: no such writer\n");
        return 2;
    }

    pid_t server = fork();
    if (server == 0) {
        // The server is told to use the folder that the parent polls for the endpoint below.
        setenv("TV_SERVER_INFO_DIR", info.c_str(), 1);
        std::string prog = bin + "/tessivarox-server";
        std::vector<char*> args;
        // The wrapping command comes first and gets the server's path as its last argument;
        // without one the server is started directly. The pid measured later is that of this first
        // command, so a wrapper that stays in place of the server is what the figures describe.
        for (std::string& w : wrap) args.push_back(w.data());
        args.push_back(prog.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when the exec fails; _exit leaves without flushing output buffers copied
        // from the parent or running its exit handlers.
        _exit(127);
    }
    tvclient::endpoint ep;
    // The server needs time to come up, so this tries up to 1000 times, 10 ms apart, about ten
    // seconds in all.
    for (int i = 0; i < 1000 && tvclient::load_endpoint(&ep, info) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Every input converted `rounds` times, shared among the clients.
    const int total = rounds * int(inputs.size());
    std::atomic<int> next{0}, ok{0}, failed{0};
    auto t0 = clock_type::now();
    std::vector<std::thread> pool;
    for (int c = 0; c < clients; ++c) {
        pool.emplace_back([&, c] {
            // Each fetch_add hands out a number once, so no conversion is done twice and quick
            // clients take more of them. Every client stops at its first number of total or above.
            for (int k; (k = next.fetch_add(1)) < total;) {
                tvclient::request r;
                // Flowing text with the usual reading choices.
                tvproto::write_u32_le(r.options.data() + tvproto::opt::kind, 0x1 | 0x4000 | 0x7200C);
                tvproto::write_u32_le(r.options.data() + tvproto::opt::first_page, 1);
                tvproto::write_u32_le(r.options.data() + tvproto::opt::last_page, 100000);
                // The remainder cycles through the inputs: with 3 files and 2 rounds, numbers 1
                // and 4 both convert the second file.
                r.source = inputs[size_t(k) % inputs.size()];
                r.destination = work + "/s" + std::to_string(c) + "_" + std::to_string(k) + ".out";
                std::ofstream(r.destination).close();
                r.writer = uint32_t(index);
                tvclient::outcome out;
                tvclient::convert(ep, r, &out, 600000);
                (out.result == 0 ? ok : failed)++;
            }
        });
    }
    for (auto& t : pool) t.join();
    double server_s = std::chrono::duration<double>(clock_type::now() - t0).count();
    // Read while the server still runs, since its memory lines vanish when it exits. The CPU time
    // is taken before the idle wait, so that wait is not charged to the conversions.
    long server_peak = status_kb_of(server, "VmHWM:");
    double server_cpu = cpu_seconds_of(server);
    // What the server keeps once it is idle again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    long server_after = status_kb_of(server, "VmRSS:");
    kill(server, SIGTERM);
    // Waiting for the exit also keeps the server from competing with the command-line runs timed
    // next.
    waitpid(server, nullptr, 0);

    int cli_ok = 0, cli_failed = 0;
    long cli_peak = 0;
    t0 = clock_type::now();
    for (int k = 0; one_by_one && k < total; ++k) {
        std::string in = inputs[size_t(k) % inputs.size()];
        std::string out = work + "/c" + std::to_string(k) + ".out";
        pid_t p = fork();
        if (p == 0) {
            std::string prog = bin + "/tessivarox-cli";
            int devnull = open("/dev/null", O_WRONLY);
            // Only the driver's error output is discarded; its standard output still reaches the
            // terminal.
            dup2(devnull, 2);
            execl(prog.c_str(), prog.c_str(), in.c_str(), out.c_str(), "--writer", writer_name.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage ru{};
        // wait4 reports the usage of this one child, so the largest value is the peak of a single
        // conversion, not a sum over them. Linux gives it in kB, like the server's figure.
        wait4(p, &status, 0, &ru);
        cli_peak = std::max(cli_peak, ru.ru_maxrss);
        (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cli_ok : cli_failed)++;
    }
    double cli_s = std::chrono::duration<double>(clock_type::now() - t0).count();

    // The rates divide all conversions, failed ones included, by the elapsed time, so they should
    // be read together with the failed column.
    std::printf("writer: %s; %zu input files, %d conversions\n", writer_name.c_str(), inputs.size(), total);
    std::printf("%-28s %8s %8s %10s %12s %14s\n", "run", "ok", "failed", "seconds", "conv/s", "peak MB");
    std::printf("%-28s %8d %8d %10.2f %12.2f %14.1f\n",
                ("server, " + std::to_string(clients) + " clients").c_str(), ok.load(), failed.load(),
                server_s, total / server_s, server_peak / 1024.0);
    if (one_by_one)
        std::printf("%-28s %8d %8d %10.2f %12.2f %14.1f\n", "tessivarox-cli one by one", cli_ok, cli_failed,
                    cli_s, total / cli_s, cli_peak / 1024.0);
    std::printf("server resident when idle again: %.1f MB\n", server_after / 1024.0);
    // On a shared machine the wall-clock rate depends on the others' load;
    // CPU time per conversion and the cores kept busy on average do less.
    std::printf("server CPU: %.2f s, %.3f s per conversion, %.2f cores busy on average\n", server_cpu,
                server_cpu / std::max(1, total), server_cpu / server_s);

    tvserver::unbind_engine(engine);
    // Removes the outputs of both runs and the server's info folder.
    std::system(("rm -rf '" + work + "'").c_str());
    return 0;
}
