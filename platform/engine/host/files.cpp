// Selectors of files and folders: 37 new picture file, 38 delete (a file, or
// a folder of pictures that 44 made, with its files), 44 new
// folder from a length-prefixed name, 75 new file, 76 new folder, 84 copy a
// picture (converted to the kind the new file's name asks for),
// 87 working folder, 88 delete a working folder. Temporary files live in the
// process's private folder; nothing outside it is ever removed recursively.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "host_internal.h"
#include "image/encode.h"

namespace fs = std::filesystem;

namespace host {

std::string ref_path(const void* ref) {
    if (!ref) return {};
    std::vector<UInt8> buf(4096);
    if (FSRefMakePath(static_cast<const FSRef*>(ref), buf.data(), buf.size()) != noErr) return {};
    return reinterpret_cast<const char*>(buf.data());
}

bool inside_temp_root(const std::string& path) {
    const std::string& root = tv_host_temp_root();
    if (root.empty() || path.empty()) return false;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    fs::path r = fs::weakly_canonical(root, ec);
    if (ec) return false;
    std::string ps = p.string(), rs = r.string();
    return ps.size() > rs.size() && ps.compare(0, rs.size(), rs) == 0 && ps[rs.size()] == '/';
}

std::string roman_to_utf8(const char* s, size_t n) {
    bool ascii = true;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) ascii = false;
    if (ascii) return std::string(s, n);
    TECObjectRef tec = nullptr;
    if (TECCreateConverter(&tec, kTextEncodingMacRoman,
                           CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format)) != 0)
        return std::string(s, n);
    std::string out(n * 4 + 4, '\0');
    ByteCount in_used = 0, out_used = 0;
    TECConvertText(tec, reinterpret_cast<const UInt8*>(s), n, &in_used, reinterpret_cast<UInt8*>(out.data()),
                   out.size(), &out_used);
    TECDisposeConverter(tec);
    out.resize(out_used);
    return out;
}

std::string pascal_to_utf8(const unsigned char* p) {
    if (!p) return {};
    return roman_to_utf8(reinterpret_cast<const char*>(p + 1), p[0]);
}

namespace {
std::mutex g_work_mu;
std::set<std::string> g_work_folders;
}  // namespace

void register_work_folder(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_work_mu);
    g_work_folders.insert(path);
}

bool take_work_folder(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_work_mu);
    return g_work_folders.erase(path) > 0;
}

namespace {

// Picture folders that selector 44 made (not ones that were there before):
// the only folders whose files selector 38 removes with them.
std::mutex g_picture_mu;
std::set<std::string> g_picture_folders;

void register_picture_folder(const std::string& path) {
    std::error_code ec;
    std::string p = fs::weakly_canonical(path, ec).string();
    if (ec) return;
    std::lock_guard<std::mutex> lock(g_picture_mu);
    g_picture_folders.insert(p);
}

bool take_picture_folder(const std::string& path) {
    std::error_code ec;
    std::string p = fs::weakly_canonical(path, ec).string();
    if (ec) return false;
    std::lock_guard<std::mutex> lock(g_picture_mu);
    return g_picture_folders.erase(p) > 0;
}

// Deletes a folder of pictures: its files (links as links, never followed)
// and then the folder. A folder inside it keeps it from going.
long delete_picture_folder(const std::string& path) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
        fs::file_status st = e.symlink_status(ec);
        if (!ec && (fs::is_regular_file(st) || fs::is_symlink(st))) unlink(e.path().c_str());
    }
    if (rmdir(path.c_str()) != 0) return errno == ENOTEMPTY || errno == EEXIST ? -47 : engine_err::kIo;
    return 0;
}

// A name component must not climb out of its folder.
bool safe_component(const std::string& c) {
    return !c.empty() && c != "." && c != ".." && c.find('/') == std::string::npos;
}

// Splits a colon-form relative name ("word:media:image1.png").
bool split_colon(const std::string& name, std::vector<std::string>* parts) {
    parts->clear();
    std::string cur;
    for (char ch : name) {
        if (ch == ':') {
            if (!cur.empty()) parts->push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts->push_back(cur);
    if (parts->empty()) return false;
    for (const std::string& p : *parts)
        if (!safe_component(p)) return false;
    return true;
}

long make_ref(const std::string& path, void* out) {
    FSRef ref;
    OSStatus e = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    if (e != noErr) return e;
    std::memcpy(out, &ref, sizeof ref);
    return 0;
}

long errno_code() {
    switch (errno) {
        case ENOENT:
            return engine_err::kFileNotFound;
        case EEXIST:
            return engine_err::kDuplicate;
        case EACCES:
        case EPERM:
            return -54;
        case ENOSPC:
            return -34;
        default:
            return engine_err::kIo;
    }
}

long create_folders(const std::string& base, const std::vector<std::string>& parts, size_t count,
                    std::string* out) {
    std::string cur = base;
    for (size_t i = 0; i < count; ++i) {
        cur += "/" + parts[i];
        struct stat st;
        if (lstat(cur.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return -1407;  // not a folder
            continue;
        }
        if (mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return errno_code();
    }
    *out = cur;
    return 0;
}

// Creates (or empties) a regular file at `path`.
long create_file(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return engine_err::kDuplicate;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno_code();
    close(fd);
    return 0;
}

std::string folder_of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    return fs::path(path).parent_path().string();
}

std::atomic<long> g_serial{0};

std::string unique_temp(const char* stem) {
    const std::string& root = tv_host_temp_root();
    if (root.empty()) return {};
    return root + "/" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++g_serial);
}

// Working folders go to memory-backed storage where there is one with room:
// a package's parts are written once, read once when they are packed and
// removed, and on a disk every folder and file made and removed costs a
// journal entry (a quarter to half a millisecond each, some 10 ms for a
// workbook of one page). The package writers pack straight into the output,
// so the folder need not share its file system. Each process has its own
// folder there, removed at exit as the private temporary folder is.
// TV_WORK_FOLDER_ON_DISK=1 keeps working folders on the disk.
constexpr const char* kMemoryStorage = "/dev/shm";
constexpr uint64_t kMemoryRoomNeeded = 1ull << 30;  // bytes free for one folder
constexpr long kTmpfsMagic = 0x01021994;

pid_t g_memory_owner = 0;
std::string g_memory_root;

void remove_memory_root() {
    if (!g_memory_root.empty() && getpid() == g_memory_owner) {
        std::error_code ec;
        fs::remove_all(g_memory_root, ec);
    }
}

bool memory_storage_has_room(const char* path) {
    struct statfs st;
    return statfs(path, &st) == 0 && static_cast<long>(st.f_type) == kTmpfsMagic &&
           static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_bsize) >= kMemoryRoomNeeded;
}

// A process that ended without its exit handlers (killed, crashed) leaves
// its folder in memory-backed storage, which holds memory until the machine
// restarts: such folders of this user, named after a process that is gone,
// are removed when the next process makes its own.
void remove_abandoned_memory_roots() {
    const std::string prefix = "tvmac-work-";
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(kMemoryStorage, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        struct stat st;
        if (pid <= 0 || pid == getpid() || lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != getuid())
            continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code gone;
        fs::remove_all(e.path(), gone);
    }
}

// The process's folder in memory-backed storage with room for a working
// folder; empty when there is none or it is not to be used.
std::string memory_work_root() {
    const char* disk = getenv("TV_WORK_FOLDER_ON_DISK");
    if (disk && *disk && std::string(disk) != "0") return {};
    static std::once_flag once;
    std::call_once(once, [] {
        if (!memory_storage_has_room(kMemoryStorage)) return;
        remove_abandoned_memory_roots();
        std::string pattern =
            std::string(kMemoryStorage) + "/tvmac-work-" + std::to_string(getpid()) + "-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) return;  // made with mode 0700
        std::error_code ec;
        std::string canon = fs::weakly_canonical(buf.data(), ec).string();
        g_memory_root = ec ? std::string(buf.data()) : canon;
        g_memory_owner = getpid();
        atexit(remove_memory_root);
    });
    if (g_memory_root.empty() || !memory_storage_has_room(g_memory_root.c_str())) return {};
    return g_memory_root;
}

// A working folder: in memory-backed storage when there is room; else on
// the file system of the output, in the private temporary folder when that
// lies on the same file system, else a hidden folder beside the output.
std::string work_folder_for(const std::string& output) {
    const std::string memory = memory_work_root();
    if (!memory.empty()) {
        std::string path = memory + "/work-" + std::to_string(getpid()) + "-" + std::to_string(++g_serial);
        if (mkdir(path.c_str(), 0700) == 0) {
            register_work_folder(path);
            return path;
        }
    }
    const std::string& root = tv_host_temp_root();
    std::string beside = output.empty() ? std::string() : folder_of(output);
    struct stat sr, sb;
    bool same = !root.empty() &&
                (beside.empty() ||
                 (stat(root.c_str(), &sr) == 0 && stat(beside.c_str(), &sb) == 0 && sr.st_dev == sb.st_dev));
    if (same) {
        std::string path = unique_temp("work");
        return mkdir(path.c_str(), 0700) == 0 ? path : std::string();
    }
    std::string tmpl = beside + "/.tv-work-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return {};
    register_work_folder(buf.data());
    return buf.data();
}

long copy_contents(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno_code();
    int out = open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        long e = errno_code();
        close(in);
        return e;
    }
    char buf[65536];
    long result = 0;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) {
            result = engine_err::kIo;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, n - done);
            if (w <= 0) {
                result = engine_err::kIo;
                break;
            }
            done += w;
        }
        if (result) break;
    }
    close(in);
    if (close(out) != 0 && !result) result = engine_err::kIo;
    return result;
}

// Copies a picture file into the new file the caller named. When the new
// file's name asks for another kind of picture than the source holds (the
// web-page writer names its files by the kind its options ask for), the
// picture is converted; a kind nothing here writes (a metafile) gets PNG,
// which every browser shows whatever the name. A source that cannot be
// decoded is copied as it is.
long copy_picture(const std::string& from, const std::string& to) {
    uint32_t want = tvimage::kind_of_name(to);
    if (want) {
        unsigned char head[528] = {0};
        size_t got = 0;
        if (FILE* f = fopen(from.c_str(), "rb")) {
            got = fread(head, 1, sizeof head, f);
            fclose(f);
        }
        uint32_t have = tvimage::kind_of_bytes(head, got);
        if (got > 0 && have != want) {
            uint32_t target = tvimage::can_write(want) ? want : tvmac_fcc("PNGf");
            if (have != target) {
                long e = tvimage::convert_file(from, target, {}, to);
                if (e != engine_err::kRenderFailed) return e;
            }
        }
    }
    return copy_contents(from, to);
}

// 75 with an FSRef of the folder and a colon-form name; the FSRef becomes
// the new file's.
long create_file_by_ref(void* a, const char* name) {
    std::string base = ref_path(a);
    if (base.empty()) return -1401;
    std::vector<std::string> parts;
    if (!name || !split_colon(name, &parts)) return -37;  // bad name
    std::string folder;
    if (long e = create_folders(base, parts, parts.size() - 1, &folder)) return e;
    std::string path = folder + "/" + parts.back();
    if (long e = create_file(path)) return e;
    return make_ref(path, a);
}

// The folder a file-creation block names at byte 48; without a valid
// reference there, the folder of the conversion's output.
std::string block_folder(const host_file_block* blk) {
    std::string base = ref_path(blk->folder_ref);
    if (!base.empty()) return base;
    tv_conversion* conv = current_conversion();
    return conv ? conv->output_folder : std::string();
}

// 75 with a file-creation block: folder at 48, length-prefixed name in b.
long create_file_by_block(host_file_block* blk, const unsigned char* name) {
    std::string base = block_folder(blk);
    if (base.empty()) return -1401;
    if (!name || name[0] == 0) return -37;
    std::string leaf = pascal_to_utf8(name);
    if (!safe_component(leaf)) return -37;
    std::string path = folder_of(base) + "/" + leaf;
    if (long e = create_file(path)) return e;
    return make_ref(path, blk->file_ref);
}

}  // namespace

long file_selector(long selector, void* a, void* b) {
    switch (selector) {
        case 37: {  // new temporary picture file, opened
            if (!a) return engine_err::kParam;
            auto* blk = static_cast<host_file_block*>(a);
            std::string path = unique_temp("pict");
            if (path.empty()) return engine_err::kIo;
            if (long e = create_file(path)) return e;
            if (long e = make_ref(path, blk->file_ref)) return e;
            FSIORefNum fork = 0;
            if (FSOpenFork(reinterpret_cast<FSRef*>(blk->file_ref), 0, nullptr, fsRdWrPerm, &fork) != noErr)
                return engine_err::kForkFailed;
            blk->fork = fork;
            return 0;
        }
        case 38: {  // delete a file or an empty folder; or the folder at 48
            if (!a) return engine_err::kParam;
            auto* blk = static_cast<host_file_block*>(a);
            if (!ref_path(blk->file_ref).empty())
                return FSDeleteObject(reinterpret_cast<FSRef*>(blk->file_ref));
            // The web-page writer names its folder of pictures at 48: one
            // this host made goes with its files, any other only when empty.
            std::string folder = ref_path(blk->folder_ref);
            if (folder.empty()) return -1401;
            struct stat st;
            if (lstat(folder.c_str(), &st) != 0) return errno_code();
            if (!S_ISDIR(st.st_mode)) return FSDeleteObject(reinterpret_cast<FSRef*>(blk->folder_ref));
            if (take_picture_folder(folder)) return delete_picture_folder(folder);
            return FSDeleteObject(reinterpret_cast<FSRef*>(blk->folder_ref));
        }
        case 44: {  // new folder from the block's name handle, in the block's folder
            if (!a) return engine_err::kParam;
            auto* blk = static_cast<host_file_block*>(a);
            Handle name = static_cast<Handle>(blk->name);
            if (!name || !IsHandleValid(name) || GetHandleSize(name) < 1) return engine_err::kBadBlock;
            unsigned char* p = reinterpret_cast<unsigned char*>(*name);
            if (GetHandleSize(name) < p[0] + 1 || p[0] == 0) return -37;
            std::string leaf = pascal_to_utf8(p);
            std::string base = block_folder(blk);
            if (base.empty()) return -1401;
            if (!safe_component(leaf)) return -37;
            std::string folder;
            struct stat before;
            bool existed = lstat((folder_of(base) + "/" + leaf).c_str(), &before) == 0;
            if (long e = create_folders(folder_of(base), {leaf}, 1, &folder)) return e;
            if (!existed) register_picture_folder(folder);
            if (long e = make_ref(folder, blk->file_ref)) return e;
            if (b) *static_cast<uint8_t*>(b) = 1;
            return 0;
        }
        case 75: {
            if (!a) return engine_err::kParam;
            if (!ref_path(a).empty()) return create_file_by_ref(a, static_cast<const char*>(b));
            return create_file_by_block(static_cast<host_file_block*>(a),
                                        static_cast<const unsigned char*>(b));
        }
        case 76: {  // folders of a colon-form name below the given folder
            std::string base = ref_path(a);
            if (base.empty()) return a ? -1401 : engine_err::kParam;
            std::vector<std::string> parts;
            if (!b || !split_colon(static_cast<const char*>(b), &parts)) return -37;
            std::string folder;
            return create_folders(base, parts, parts.size(), &folder);
        }
        case 84: {  // the picture in the file at 48 into the file at 128
            if (!a) return engine_err::kParam;
            auto* blk = static_cast<host_file_block*>(a);
            std::string from = ref_path(blk->folder_ref), to = ref_path(blk->file_ref);
            if (from.empty() || to.empty()) return -1401;
            return copy_picture(from, to);
        }
        case 87: {  // a fresh working folder; a receives its reference
            if (!a) return engine_err::kParam;
            std::string path = work_folder_for(ref_path(a));
            if (path.empty()) return engine_err::kIo;
            if (tv_conversion* conv = current_conversion()) conv->work_folders.push_back(path);
            stream_parts_in(path);
            return make_ref(path, a);
        }
        case 88: {  // delete a working folder and what it holds
            std::string path = ref_path(a);
            if (path.empty()) return a ? -1401 : engine_err::kParam;
            if (!inside_temp_root(path) && !take_work_folder(path)) return engine_err::kParam;
            stop_streaming_parts_in(path);
            std::error_code ec;
            fs::remove_all(path, ec);
            return ec ? engine_err::kIo : 0;
        }
        default:
            return engine_err::kParam;
    }
}

}  // namespace host

void tv_host_end_conversion(tv_conversion* conv) {
    if (!conv) return;
    for (const std::string& path : conv->work_folders) {
        std::error_code ec;
        host::stop_streaming_parts_in(path);
        if (host::inside_temp_root(path) || host::take_work_folder(path)) fs::remove_all(path, ec);
    }
    conv->work_folders.clear();
    // Slots are never reused, so a block the writer released answers as
    // not valid here.
    for (char** h : conv->handed_handles)
        if (IsHandleValid(h)) DisposeHandle(h);
    for (char* p : conv->handed_pointers)
        if (IsPointerValid(p)) DisposePtr(p);
    conv->handed_handles.clear();
    conv->handed_pointers.clear();
}

const std::string& tv_host_temp_root() {
    static const std::string root = [] {
        const char* t = tvmac_temp_folder();
        return t ? std::string(t) : std::string();
    }();
    return root;
}
