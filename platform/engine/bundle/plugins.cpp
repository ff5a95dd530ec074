// The writer plug-ins of the "Filters" folder: descriptors, loading, the
// image writers' sub-format lists and the write step.
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>

#include "bundle.h"

extern "C" long nuvik_library_interface(long selector, void* record, void* ref);

namespace bundle {
namespace {

std::mutex g_mu;

bool plain_name(const std::string& s) {
    return !s.empty() && s.find('/') == std::string::npos && s != "." && s != "..";
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads one descriptor; false when it lacks what a writer needs.
bool read_descriptor(const std::string& folder, const std::string& file, plugin* p) {
    std::ifstream in(folder + "/" + file);
    if (!in) return false;
    std::map<std::string, std::string> kv;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos || line[0] == '#') continue;
        kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    p->name = kv["name"];
    p->kind = kv["kind"];
    std::string lib = kv["library"];
    if (p->name.empty() || !plain_name(lib) || lib.size() < 4 || lib.compare(lib.size() - 3, 3, ".so") != 0)
        return false;
    if (p->kind != "document" && p->kind != "image" && p->kind != "reader") return false;
    if (p->name.size() > 63) p->name.resize(63);
    p->library = folder + "/" + lib;
    p->file_type = tvmac_fourcc(kv["type"].c_str());
    p->creator = tvmac_fourcc(kv["creator"].c_str());
    p->extension = lower(kv["extension"]);
    if (kv.count("filterid") && !kv["filterid"].empty()) {
        p->has_filter_id = true;
        p->filter_id = tvmac_fourcc(kv["filterid"].c_str());
    }
    std::string stem = file.substr(0, file.size() - 5);
    std::string rsrc = folder + "/" + stem + ".rsrc";
    struct stat st;
    if (stat(rsrc.c_str(), &st) == 0 && S_ISREG(st.st_mode)) p->resources = rsrc;
    return true;
}

std::vector<plugin*> scan() {
    std::vector<plugin*> out;
    std::string folder = filters_folder();
    if (folder.empty()) return out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    std::vector<std::string> files;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".desc") == 0) files.push_back(n);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        auto p = std::make_unique<plugin>();
        if (read_descriptor(folder, f, p.get())) out.push_back(p.release());
    }
    return out;
}

// Asks an image writer for its sub-formats (command 118, then 120 with the
// list handle, which the engine then frees).
std::vector<type_entry> query_subformats(plugin* p) {
    std::vector<type_entry> out;
    if (!p->main) return out;
    uint8_t host_block[92] = {0};
    plugin_param_block param{};
    param.kind = 0;
    param.sub_command = 1;
    plug_in_api_interface_io_rec rec{};
    rec.callback = tv_host_callback;
    rec.host_block = host_block;
    rec.command = plugin_cmd::kOpen;
    rec.param_block = &param;
    // The plug-in sees its own resource file and nothing another thread opened.
    const SInt32 chain = tvmac_BeginResChain(p->res_file > 0 ? p->res_file : 0);
    long r = p->main(&rec);
    Handle list = nullptr;
    std::memcpy(&list, param.unused70, sizeof list);
    if (r == 0 && list && IsHandleValid(list)) {
        Size size = GetHandleSize(list);
        for (Size off = 0; off + 60 <= size; off += 60) {
            const unsigned char* e = reinterpret_cast<const unsigned char*>(*list + off);
            int n = std::min<int>(e[0], 31);
            if (n == 0) continue;
            type_entry t;
            t.name.assign(reinterpret_cast<const char*>(e + 1), n);
            t.file_type = (uint32_t(e[32]) << 24) | (uint32_t(e[33]) << 16) | (uint32_t(e[34]) << 8) | e[35];
            t.creator = p->creator;
            std::string id(reinterpret_cast<const char*>(e + 48), 4);
            size_t zero = id.find_first_of(std::string("0\0", 2));
            t.extension = lower(id.substr(0, zero));
            out.push_back(t);
        }
        param.sub_command = 3;
        rec.command = plugin_cmd::kClose;
        p->main(&rec);
        DisposeHandle(list);
    }
    tvmac_EndResChain(chain);
    return out;
}

}  // namespace

std::string filters_folder() {
    if (const char* env = getenv("TV_FILTERS_DIR")) {
        if (*env) return env;
    }
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&nuvik_library_interface), &info) == 0 || !info.dli_fname) return {};
    std::string self = info.dli_fname;
    size_t slash = self.rfind('/');
    std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    return dir + "/Filters";
}

const std::vector<plugin*>& plugins() {
    // Plug-ins stay loaded for the life of the process.
    static const std::vector<plugin*>* all = new std::vector<plugin*>(scan());
    return *all;
}

long load_plugin(plugin* p) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (p->load_tried) return p->load_error;
    p->load_tried = true;
    if (p->kind == "reader") {
        p->load_error = engine_err::kWriterLoad;
        return p->load_error;
    }
    p->dl = dlopen(p->library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (p->dl) p->main = reinterpret_cast<plugin_main_fn>(dlsym(p->dl, "plugin_main"));
    if (!p->main) {
        p->load_error = engine_err::kWriterLoad;
        return p->load_error;
    }
    if (!p->resources.empty()) {
        // Opened off the loading thread's chain: the file is reached only
        // through the chains of this plug-in's calls.
        const SInt32 chain = tvmac_BeginResChain(0);
        p->res_file = tvmac_OpenResFilePath(p->resources.c_str(), fsRdPerm);
        tvmac_EndResChain(chain);
    }
    if (p->kind == "image") p->subformats = query_subformats(p);
    return 0;
}

std::vector<type_entry> file_types_of(plugin* p) {
    if (p->kind == "image" && load_plugin(p) == 0 && !p->subformats.empty()) return p->subformats;
    type_entry t;
    t.name = p->name;
    t.file_type = p->file_type;
    t.creator = p->creator;
    t.extension = p->extension;
    return {t};
}

namespace {

std::atomic<unsigned long> g_temp_serial{0};

long errno_code(int err) {
    switch (err) {
        case ENOENT:
            return engine_err::kFileNotFound;
        case EACCES:
        case EPERM:
            return -54;
        case ENOSPC:
        case EDQUOT:
            return -34;
        default:
            return engine_err::kIo;
    }
}

std::string path_of(const FSRef* ref) {
    UInt8 path[4096];
    if (FSRefMakePath(ref, path, sizeof path) != noErr) return {};
    return reinterpret_cast<char*>(path);
}

// The writer's output goes to a fresh hidden file beside the destination, so
// that the finished file can be renamed over it in one step.
long make_temp_sibling(const FSRef* dest, const std::string& dest_path, FSRef* temp, std::string* temp_path) {
    FSRef parent;
    if (tvmac_GetParentRef(dest, &parent) != noErr) return engine_err::kIo;
    std::string leaf = dest_path.substr(dest_path.rfind('/') + 1);
    if (leaf.size() > 160) leaf.resize(160);  // room for the suffix within a name's 255 bytes
    OSErr e = dupFNErr;
    for (int attempt = 0; attempt < 100 && e == dupFNErr; ++attempt) {
        std::string name =
            "." + leaf + ".tv-" + std::to_string(getpid()) + "-" + std::to_string(++g_temp_serial);
        e = tvmac_CreateFile(&parent, name.c_str(), temp);
    }
    if (e != noErr) return e == dupFNErr ? engine_err::kIo : long(e);
    *temp_path = path_of(temp);
    if (temp_path->empty()) {
        FSDeleteObject(temp);
        return engine_err::kIo;
    }
    return 0;
}

// Puts the finished file in the destination's place. The file at the
// temporary name may be one a writer exchanged with it (a package), so the
// destination's permissions, and its owner where we may give it, are applied
// only now.
long replace_destination(const FSRef* temp, const std::string& temp_path, const std::string& dest_path,
                         const struct stat& dest_st) {
    if (dest_st.st_uid != geteuid() || dest_st.st_gid != getegid()) {
        if (chown(temp_path.c_str(), dest_st.st_uid, dest_st.st_gid) != 0) {
            // Not permitted: the new file stays ours.
        }
    }
    FSCatalogInfo info{};
    info.permissions.mode = static_cast<UInt16>(dest_st.st_mode & 07777);
    if (OSErr e = FSSetCatalogInfo(temp, kFSCatInfoPermissions, &info)) return e;
    if (rename(temp_path.c_str(), dest_path.c_str()) != 0) return errno_code(errno);
    return 0;
}

}  // namespace

long write_document(nuvik_iorec_block* rec, plugin* p, const type_entry& type) {
    if (long e = load_plugin(p)) return e;
    const bool image = p->kind == "image";
    Handle doc = static_cast<Handle>(rec->document);
    if (!image && (!doc || !IsHandleValid(doc))) return engine_err::kBadBlock;
    FSRef* dest = static_cast<FSRef*>(rec->dest_ref);
    if (!dest || !tvmac_RefExists(dest)) return engine_err::kFileNotFound;
    if (!rec->options) return engine_err::kParam;
    const std::string dest_path = path_of(dest);
    struct stat dest_st;
    if (dest_path.empty() || stat(dest_path.c_str(), &dest_st) != 0) return engine_err::kFileNotFound;
    if (!S_ISREG(dest_st.st_mode)) return engine_err::kForkFailed;

    // The destination is left untouched until the writer has succeeded.
    FSRef temp;
    std::string temp_path;
    if (long e = make_temp_sibling(dest, dest_path, &temp, &temp_path)) return e;
    FSIORefNum fork = 0;
    if (FSOpenFork(&temp, 0, nullptr, fsRdWrPerm, &fork) != noErr) {
        FSDeleteObject(&temp);
        return engine_err::kForkFailed;
    }

    // The host block carries the filter id at byte 84.
    uint8_t host_block[92] = {0};
    int64_t filter_id = p->has_filter_id ? int64_t(p->filter_id) : int64_t(p->res_file > 0 ? p->res_file : 0);
    std::memcpy(host_block + 84, &filter_id, sizeof filter_id);

    plugin_param_block param{};
    uint8_t type_bytes[4] = {uint8_t(type.file_type >> 24), uint8_t(type.file_type >> 16),
                             uint8_t(type.file_type >> 8), uint8_t(type.file_type)};
    std::memcpy(&param.value4, type_bytes, 4);
    std::memcpy(param.bytes8, type_bytes, 4);
    param.output_fork = static_cast<int16_t>(fork);
    param.res_file = p->res_file;
    param.value22 = fork;  // the output folder's value, as writers hand it back with new folders
    param.kind = image ? plugin_cmd::kKindPictures : plugin_cmd::kKindCofif;
    param.document = image ? nullptr : doc;
    param.sub_command = 2;
    // Writers that build a package exchange it with this file: it must be
    // the temporary one, never the destination itself.
    param.output_ref = &temp;
    param.options = rec->options;

    plug_in_api_interface_io_rec prec{};
    prec.callback = tv_host_callback;
    prec.host_block = host_block;
    prec.command = plugin_cmd::kWrite;
    prec.param_block = &param;

    tv_conversion conv;
    {
        FSRef parent;
        if (tvmac_GetParentRef(dest, &parent) == noErr) conv.output_folder = path_of(&parent);
    }
    conv.progress = reinterpret_cast<nuvik_progress_fn>(rec->progress);
    conv.progress_ref = rec->progress_ref;
    long result = 0;
    if (conv.progress && conv.progress(nuvik_stage::kWriteStart, 0, conv.progress_ref) != 0) {
        result = engine_err::kCancelled;
    } else {
        tv_conversion_scope scope(&conv);
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
        // The read has just freed most of what it made (the reading
        // engine's documents, fonts and caches, the pages' models), but the
        // allocator keeps those pages resident between live blocks: given
        // back before any writer starts, the writing's peak does not add to
        // the read's. (Under AddressSanitizer the allocator is not glibc's,
        // and trimming glibc's idle arenas from two threads at once faults.)
        malloc_trim(0);
#endif
        const SInt32 chain = tvmac_BeginResChain(p->res_file > 0 ? p->res_file : 0);
        result = p->main(&prec);
        tvmac_EndResChain(chain);
        if (result == 0 && conv.cancel.load()) result = engine_err::kCancelled;
    }
    FSCloseFork(fork);
    tv_host_end_conversion(&conv);
    if (image && param.document && param.document != doc) {
        // The page-image writer hands back its document object.
        Handle back = static_cast<Handle>(param.document);
        if (IsHandleValid(back)) DisposeHandle(back);
    }
    // A writer whose output is files beside the destination (the page
    // images) deletes the destination, which only named their folder; the
    // old file goes too, as the writer meant.
    struct stat temp_st;
    bool temp_gone = lstat(temp_path.c_str(), &temp_st) != 0 && errno == ENOENT;
    if (result == 0 && temp_gone) {
        if (unlink(dest_path.c_str()) != 0 && errno != ENOENT) result = errno_code(errno);
    } else if (result == 0) {
        result = replace_destination(&temp, temp_path, dest_path, dest_st);
    }
    // A failed or cancelled write leaves the destination as it was and no
    // half-written file beside it.
    if (result != 0 && !temp_gone) FSDeleteObject(&temp);
    if (result == 0 && conv.progress) conv.progress(nuvik_stage::kWriteDone, 0, conv.progress_ref);
    return result;
}

}  // namespace bundle
