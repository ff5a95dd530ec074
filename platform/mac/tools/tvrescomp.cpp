// tvrescomp: builds a resource file from a folder of resource sources.
//
//   tvrescomp -o OUTFILE SRCDIR
//
// Each file of SRCDIR named TYPE_ID.EXT becomes the resource of that type and
// id (naming rules in platform/mac/README.md). Files whose names begin with
// '.' and README files are skipped; any other name that does not follow the
// rule is an error, so that a misnamed source is not silently left out.
// The output is written beside OUTFILE and renamed into place, so a failed
// run leaves no half-written file.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mac/mac.h"

namespace fs = std::filesystem;

namespace {

// One accepted source file. Type and id are the sort key and have to be unique together; ext
// decides whether main decodes the file, runs it or copies it as it is.
struct Source {
    ResType type = 0;
    ResID id = 0;
    fs::path path;
    std::string ext;
};

// Returns -1 for anything but a hex digit; callers test for a negative value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// TYPE_ID.EXT, where TYPE is four characters after %XX escapes are decoded.
bool parse_name(const std::string& name, Source* src, std::string* why) {
    std::string type;
    size_t i = 0;
    // Counts decoded characters, so an escape is one of the four: 'BIN%20_-2.hex' gives 'BIN ' and
    // leaves i on the underscore. An underscore among the first four belongs to the type.
    while (type.size() < 4 && i < name.size()) {
        if (name[i] == '%') {
            // Both digits must lie inside the name; an escape cut short gets -1 and fails like a
            // bad digit.
            int hi = i + 2 < name.size() ? hex_value(name[i + 1]) : -1;
            int lo = i + 2 < name.size() ? hex_value(name[i + 2]) : -1;
            if (hi < 0 || lo < 0) return *why = "bad %XX escape", false;
            type += char(hi * 16 + lo);
            i += 3;
        } else {
            type += name[i++];
        }
    }
    if (type.size() != 4 || i >= name.size() || name[i] != '_') return *why = "expected TYPE_ID.EXT", false;
    ++i;
    size_t dot = name.find('.', i);
    if (dot == std::string::npos || dot + 1 >= name.size()) return *why = "missing extension", false;
    std::string id = name.substr(i, dot - i);
    size_t digits = id.size() > 0 && id[0] == '-' ? 1 : 0;
    // At most five digits after an optional minus sign, so stol below cannot overflow or throw. A
    // value such as 99999 still gets through and is left to the range check.
    if (id.size() <= digits || id.size() > digits + 5 ||
        !std::all_of(id.begin() + long(digits), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return *why = "id is not a number", false;
    long v = std::stol(id);
    if (v < -32768 || v > 32767) return *why = "id out of range", false;
    // *src is filled in only after every check has passed.
    src->type = tvmac_fourcc(type.c_str());
    src->id = ResID(v);
    src->ext = name.substr(dot + 1);
    return true;
}

bool read_all(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal; only a read error sets bad().
    return !in.bad();
}

// Hex text: pairs of hex digits; white space and '#' comments to the end of
// a line are ignored.
bool decode_hex(const std::string& text, std::string* out, std::string* why) {
    out->clear();
    // Holds the first digit of a pair, or -1 between pairs. It survives white space and comments,
    // so 'D E' is the single byte DE.
    int pending = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            // i now stands on the newline or at the end of the text, and the loop's own step moves
            // past it.
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        int v = hex_value(c);
        if (v < 0) return *why = "not a hex digit: '" + std::string(1, c) + "'", false;
        if (pending < 0) {
            pending = v;
        } else {
            *out += char(pending * 16 + v);
            pending = -1;
        }
    }
    if (pending >= 0) return *why = "odd number of hex digits", false;
    return true;
}

// A generator script: its standard output is the resource.
bool run_generator(const fs::path& script, std::string* out, std::string* why) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return *why = strerror(errno), false;
    pid_t pid = fork();
    if (pid < 0) return *why = strerror(errno), false;
    if (pid == 0) {
        // In the child, standard output becomes the pipe. The original descriptors are then
        // closed, so that the write end goes away when the script ends.
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char*>(nullptr));
        // Reached only when python3 could not be started. _exit skips the exit handlers and
        // buffered output inherited from the parent, and the nonzero status makes the parent
        // report a failure.
        _exit(127);
    }
    // The parent's copy of the write end must go, or read would never see the end of the output.
    close(pipefd[1]);
    out->clear();
    char buf[65536];
    // All output is read before waiting, because a script that fills the pipe blocks until someone
    // reads; waiting first could hang both processes.
    for (;;) {
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out->append(buf, size_t(n));
    }
    close(pipefd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as failure too, even when some output had already arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return *why = "generator failed", false;
    return true;
}

int fail(const std::string& message) {
    fprintf(stderr, "tvrescomp: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Names are parsed and checked for duplicates before any output is created. The data is then added
// to a temporary file, which takes the name OUTFILE only after it has been closed without error.
int main(int argc, char** argv) {
    std::string out_path, src_dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            out_path = argv[++i];
        else if (src_dir.empty())
            src_dir = a;
        else
            return fail("usage: tvrescomp -o OUTFILE SRCDIR");
    }
    if (out_path.empty() || src_dir.empty()) return fail("usage: tvrescomp -o OUTFILE SRCDIR");

    std::vector<Source> sources;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(src_dir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || name.rfind("README", 0) == 0) continue;
        // Folders and other special entries are passed over before their names are checked, so
        // they cannot cause a naming error.
        if (!entry.is_regular_file()) continue;
        Source s;
        std::string why;
        if (!parse_name(name, &s, &why)) return fail(entry.path().string() + ": " + why);
        s.path = entry.path();
        sources.push_back(s);
    }
    // A folder that cannot be opened gives an empty iteration, so the error shows up here and not
    // inside the loop.
    if (ec) return fail(src_dir + ": " + ec.message());
    // Makes the order of resources independent of the folder listing and puts equal keys side by
    // side for the check below. STYL_1.xml and STYL_01.hex, for example, share a key.
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    for (size_t i = 1; i < sources.size(); ++i)
        if (sources[i].type == sources[i - 1].type && sources[i].id == sources[i - 1].id)
            return fail(sources[i].path.string() + ": same type and id as " + sources[i - 1].path.string());

    std::string tmp = out_path + ".tmp";
    // A leftover from an interrupted run would make the creation below fail, since it refuses an
    // existing file.
    fs::remove(tmp, ec);
    if (tvmac_CreateResFilePath(tmp.c_str()) != noErr) return fail(tmp + ": cannot create");
    ResFileRefNum ref = tvmac_OpenResFilePath(tmp.c_str(), fsRdWrPerm);
    if (ref < 0) return fail(tmp + ": cannot open");
    for (const Source& s : sources) {
        std::string data, why;
        bool ok = read_all(s.path, &data);
        if (!ok)
            why = "cannot read";
        else if (s.ext == "hex") {
            // decode_hex clears its output before it reads, so the input has to be a separate
            // copy.
            std::string text = data;
            ok = decode_hex(text, &data, &why);
        } else if (s.ext == "py")
            ok = run_generator(s.path, &data, &why);
        Handle h = nullptr;
        if (ok && PtrToHand(data.data(), &h, long(data.size())) != noErr) ok = false, why = "out of memory";
        if (ok) {
            AddResource(h, s.type, s.id, reinterpret_cast<const unsigned char*>("\0"));
            // A handle that was not added still belongs to this function. After success the file
            // owns it, and closing the file disposes of it.
            if (ResError() != noErr) {
                DisposeHandle(h);
                ok = false, why = "cannot add";
            }
        }
        if (!ok) {
            CloseResFile(ref);
            fs::remove(tmp, ec);
            return fail(s.path.string() + ": " + why);
        }
    }
    // Closing writes what is still pending, so its error has to be checked before the rename puts
    // the file in place.
    CloseResFile(ref);
    if (ResError() != noErr) {
        fs::remove(tmp, ec);
        return fail(tmp + ": cannot write");
    }
    // The temporary file is in the same folder as OUTFILE, so the rename replaces an older file in
    // one step.
    fs::rename(tmp, out_path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return fail(out_path + ": " + ec.message());
    }
    return 0;
}
