// Selectors 67 (deflate a block), 86 (compress a folder into a ZIP package)
// and 89 (16-byte MD4 digest of a block).
#include <dirent.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <nettle/md4.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/thread_deflater.h"
#include "engine/work_threads.h"
#include "host_internal.h"

namespace host {
namespace {

long deflate_into(const void* src, uint64_t n, void* dest, int64_t* dest_len) {
    if (!dest_len || *dest_len < 0 || (!src && n) || !dest) return engine_err::kParam;
    uLongf out = static_cast<uLongf>(*dest_len);
    int r = nuvik::thread_deflater::compress(static_cast<Bytef*>(dest), &out, static_cast<const Bytef*>(src),
                                             static_cast<uLong>(n), Z_BEST_COMPRESSION);
    if (r != Z_OK) return r == Z_BUF_ERROR ? engine_err::kNoMemory : engine_err::kParam;
    *dest_len = static_cast<int64_t>(out);
    return 0;
}

// The Word writer passes {source, u64 length, dest, length pointer} and no
// second argument; the Excel and PowerPoint writers pass {dest, length
// pointer, source, u32 length} with the address of an 8-byte result slot as
// the second argument. That second argument tells the layouts apart.
long deflate_selector(void* a, void* b) {
    if (!a) return engine_err::kParam;
    if (!b) {
        host_deflate_a r;
        std::memcpy(&r, a, sizeof r);
        return deflate_into(r.source, static_cast<uint64_t>(r.source_length), r.dest, r.dest_length);
    }
    host_deflate_b r;
    std::memcpy(&r, a, sizeof r);
    return deflate_into(r.source, r.source_length, r.dest, r.dest_length);
}

long digest_selector(void* a) {
    if (!a) return engine_err::kParam;
    host_digest_rec r;
    std::memcpy(&r, a, sizeof r);
    if (!r.result || (!r.data && r.length)) return engine_err::kParam;
    if (long e = nettle_library()) return e;
    md4_ctx ctx;
    md4_init(&ctx);
    if (r.length) md4_update(&ctx, r.length, static_cast<const uint8_t*>(r.data));
    md4_digest(&ctx, MD4_DIGEST_SIZE, r.result);
    return 0;
}

// Regular files below `root`, as archive names; symbolic links are skipped.
void collect(const std::string& root, const std::string& rel, std::vector<std::string>* out, int depth) {
    if (depth > 32) return;
    DIR* d = opendir((root + (rel.empty() ? "" : "/" + rel)).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string r = rel.empty() ? name : rel + "/" + name;
        struct stat st;
        if (lstat((root + "/" + r).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            collect(root, r, out, depth + 1);
        else if (S_ISREG(st.st_mode))
            out->push_back(r);
    }
    closedir(d);
}

int entry_rank(const std::string& name) {
    if (name == "mimetype") return 0;
    if (name == "[Content_Types].xml") return 1;
    if (name == "_rels/.rels") return 2;
    return 3;
}

// How an entry is kept: the mimetype and pictures that are compressed
// already are stored (deflating them again gains nothing and costs time);
// the rest is deflated at zlib's usual level, which on large drawing parts
// is several times faster than the best level for a few percent more bytes.
zip_int32_t entry_method(const std::string& name) {
    if (name == "mimetype") return ZIP_CM_STORE;
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* packed : {"png", "jpg", "jpeg", "gif"})
        if (ext == packed) return ZIP_CM_STORE;
    return ZIP_CM_DEFLATE;
}
constexpr int kDeflateLevel = 6;
// Parts up to this size are deflated here, whole, with libdeflate, which is
// about a third faster than zlib at the same level and makes slightly
// smaller data. Larger ones (a workbook's drawing of many pages, a long
// document's text) are deflated in chunks on several threads with zlib at a
// faster level: at the usual one such a part took an eighth of a workbook's
// writing time; level 3 takes half of that for about a quarter more bytes of
// that part.
constexpr uint64_t kWholeDeflateLimit = 4u << 20;
constexpr int kLargePartLevel = 3;
// A large part's chunks: each is deflated on its own, with the 32 kB before
// it as its dictionary, and ends on a byte (a sync flush), so that the
// chunks joined are one deflate stream, and hardly larger than the part
// deflated in one go. Fixed, so that the archive is the same byte for byte
// whatever the number of threads.
constexpr size_t kChunkSize = 1u << 20;
constexpr size_t kWindow = 32u << 10;

// How many threads deflate a large part: as many as read pages.
unsigned packing_threads() { return nuvik::work_threads(); }

void free_compressor(libdeflate_compressor* c) { libdeflate_free_compressor(c); }
using compressor_ptr = std::unique_ptr<libdeflate_compressor, decltype(&free_compressor)>;

// What the archive's parts are deflated with: one compressor (it holds
// large tables) and the buffers a part is read and deflated in, kept from
// part to part. Fresh buffers for each part cost their pages' faults, most
// of the packing of a presentation, whose slides are many parts of up to a
// few megabytes.
struct part_packer {
    libdeflate_compressor* compressor = nullptr;
    std::unique_ptr<unsigned char[]> raw, out;
    size_t raw_room = 0, out_room = 0;
    // The largest part deflated here: the raw buffer is made that large at
    // once, rather than anew at each larger part.
    size_t largest = 0;
    unsigned threads = 1;  // that deflate a large part's chunks

    static unsigned char* room(std::unique_ptr<unsigned char[]>& buffer, size_t& have, size_t need) {
        if (need > have) {
            buffer.reset(new unsigned char[need]);
            have = need;
        }
        return buffer.get();
    }
};

// One part deflated here. libzip copies data whose stat says it is deflated,
// with its CRC and sizes, into the archive as it is. The part is read and
// deflated when libzip first asks about it while writing the archive, and
// its deflated bytes go once they are copied, so that one part at a time is
// held (a large part's raw bytes never are whole: only its chunks being
// deflated).
struct deflated_part {
    std::string path;
    part_packer* packer;
    bool in_chunks = false;
    uint64_t size = 0, deflated_size = 0;
    uint32_t crc = 0;
    uint32_t mode = 0;
    bool done = false;
    std::vector<std::vector<unsigned char>> data;  // in order; one for a part deflated whole
    size_t chunk = 0, offset = 0;                  // where the next read starts
    zip_error_t error;
};

bool read_at(int fd, unsigned char* out, size_t len, size_t at) {
    size_t got = 0;
    while (got < len) {
        const ssize_t n = pread(fd, out + got, len - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// A large part's chunk deflated: `len` bytes at `raw + back`, the `back`
// bytes before them its dictionary, into `out` of `room` bytes, ended by a
// sync flush, or finished when it is the last. The bytes made, or 0.
constexpr int kLargePartMemLevel = 8;
size_t deflate_chunk(z_stream& zs, const unsigned char* raw, size_t back, size_t len, bool last,
                     unsigned char* out, size_t room) {
    if (deflateReset(&zs) != Z_OK ||
        (back && deflateSetDictionary(&zs, raw, static_cast<uInt>(back)) != Z_OK))
        return 0;
    zs.next_in = const_cast<unsigned char*>(raw + back);
    zs.avail_in = static_cast<uInt>(len);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(room);
    const int r = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((last ? r != Z_STREAM_END : r != Z_OK) || zs.avail_in != 0 || zs.avail_out == 0) return 0;
    return room - zs.avail_out;
}

// What deflates a large part's chunks on one thread: its zlib state and the
// buffers a chunk is read and deflated in.
struct chunk_worker {
    z_stream zs{};
    bool ready = false;
    std::unique_ptr<unsigned char[]> raw, out;
    size_t room = 0;

    chunk_worker() {
        ready = deflateInit2(&zs, kLargePartLevel, Z_DEFLATED, -15, kLargePartMemLevel, Z_DEFAULT_STRATEGY) ==
                Z_OK;
        if (!ready) return;
        // A sync flush ends a chunk with an empty stored block: a few
        // bytes more than the bound of a finished stream.
        room = deflateBound(&zs, kChunkSize) + 64;
        raw = std::make_unique_for_overwrite<unsigned char[]>(kWindow + kChunkSize);
        out = std::make_unique_for_overwrite<unsigned char[]>(room);
    }
    ~chunk_worker() {
        if (ready) deflateEnd(&zs);
    }
    chunk_worker(const chunk_worker&) = delete;
    chunk_worker& operator=(const chunk_worker&) = delete;
};

// ---- A large part deflated while it is written ----
// The Word writer's body part (14 MB for a 117-page book) was deflated only
// when the package was packed, after the writing, on the one thread that
// writes. A part written through forks in a working folder, in order from
// its start, now has each chunk deflated on a helper thread once the bytes
// after it are written and the part is past the size deflated whole: the
// same chunks, made the same way, that the packing would make. The packing
// takes a chunk made so when the part's size and the CRCs of the chunk and
// of its dictionary (read again from the file) match, and deflates any other
// itself, so that the archive is the same byte for byte whatever was written
// and however the threads ran.
struct early_chunk {
    std::vector<unsigned char> data;
    uint32_t crc = 0, dictionary_crc = 0;
    bool made = false;
};

struct streamed_part {
    std::mutex mutex;
    std::condition_variable done;
    std::string path;
    int fd = -1;         // its own descriptor, for the helpers to read by
    uint64_t size = 0;   // written so far
    bool usable = true;  // written in order from its start, and not cut
    int writers = 0;     // forks open on it for writing
    size_t queued = 0, pending = 0;
    std::vector<early_chunk> chunks;
    ~streamed_part() {
        if (fd >= 0) close(fd);
    }
};
using part_key = std::pair<uint64_t, uint64_t>;  // device, inode

struct fork_token {
    std::shared_ptr<streamed_part> part;
    int fd;
};

// Helper threads: at most two (the writer writes about as fast as two
// deflate), none on one thread. They stay, idle, once started, and are
// never joined: the pool lives as long as the process, so that a helper
// still at work when the process exits touches nothing destroyed.
class chunk_pool {
  public:
    static chunk_pool& get() {
        static chunk_pool* pool = new chunk_pool;
        return *pool;
    }
    // False when no helper can be started: the packing makes the chunk.
    bool add(std::shared_ptr<streamed_part> part, size_t k) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.emplace_back(std::move(part), k);
        if (idle_ == 0 && threads_.size() < kHelpers) {
            try {
                threads_.emplace_back([this] { loop(); });
                return true;
            } catch (const std::system_error&) {
                if (threads_.empty()) {
                    jobs_.pop_back();
                    return false;
                }
            }
        }
        wake_.notify_one();
        return true;
    }

  private:
    static constexpr size_t kHelpers = 2;

    static void finish(const std::shared_ptr<streamed_part>& part, size_t k, early_chunk* made) {
        std::lock_guard<std::mutex> lock(part->mutex);
        if (made) part->chunks[k] = std::move(*made);
        part->pending--;
        part->done.notify_all();
    }
    static void make(chunk_worker& w, streamed_part& part, size_t k, early_chunk* chunk) {
        if (!w.ready) return;
        const size_t begin = k * kChunkSize, back = std::min(begin, kWindow);
        if (!read_at(part.fd, w.raw.get(), back + kChunkSize, begin - back)) return;
        const size_t n = deflate_chunk(w.zs, w.raw.get(), back, kChunkSize, false, w.out.get(), w.room);
        if (n == 0) return;
        chunk->data.assign(w.out.get(), w.out.get() + n);
        // (zlib's CRC-32, the same values: libdeflate may not be loaded yet.)
        chunk->crc = uint32_t(crc32(0, w.raw.get() + back, uInt(kChunkSize)));
        chunk->dictionary_crc = uint32_t(crc32(0, w.raw.get(), uInt(back)));
        chunk->made = true;
    }
    void loop() {
        std::unique_ptr<chunk_worker> w;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                // Idle: its buffers go back until there is work again.
                w.reset();
                idle_++;
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                idle_--;
            }
            auto [part, k] = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            early_chunk chunk;
            try {
                if (!w) w = std::make_unique<chunk_worker>();
                make(*w, *part, k, &chunk);
            } catch (const std::bad_alloc&) {
                chunk = early_chunk();
            }
            finish(part, k, &chunk);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::shared_ptr<streamed_part>, size_t>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
};

struct stream_registry {
    std::mutex mutex;
    std::vector<std::string> folders;  // with their trailing '/'
    std::map<part_key, std::shared_ptr<streamed_part>> parts;
};
stream_registry& streams() {
    static stream_registry* r = new stream_registry;
    return *r;
}

void* watch_opened(const char* path, int fd) {
    if (packing_threads() < 2) return nullptr;
    stream_registry& r = streams();
    std::lock_guard<std::mutex> lock(r.mutex);
    const std::string p = path;
    if (std::none_of(r.folders.begin(), r.folders.end(),
                     [&](const std::string& f) { return p.compare(0, f.size(), f) == 0; }))
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    try {
        const part_key key{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        std::shared_ptr<streamed_part>& part = r.parts[key];
        if (part && part->writers == 0 && st.st_size == 0) part.reset();  // a new file where one was
        if (!part) {
            part = std::make_shared<streamed_part>();
            part->path = p;
            part->size = uint64_t(st.st_size);
            part->usable = st.st_size == 0;
        } else {
            std::lock_guard<std::mutex> hold(part->mutex);
            // Two forks writing one file at once, or one reopened on other bytes.
            if (part->writers > 0 || part->size != uint64_t(st.st_size)) part->usable = false;
        }
        std::lock_guard<std::mutex> hold(part->mutex);
        part->writers++;
        return new fork_token{part, fd};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void watch_wrote(void* token, SInt64 at, ByteCount n) {
    auto* t = static_cast<fork_token*>(token);
    streamed_part& part = *t->part;
    std::lock_guard<std::mutex> lock(part.mutex);
    if (!part.usable) return;
    if (at < 0 || uint64_t(at) != part.size) {
        part.usable = false;
        return;
    }
    part.size += n;
    if (part.size <= kWholeDeflateLimit) return;
    try {
        if (part.fd < 0 && (part.fd = dup(t->fd)) < 0) {
            part.usable = false;
            return;
        }
        while ((part.queued + 1) * kChunkSize < part.size) {
            if (part.chunks.size() <= part.queued) part.chunks.resize(part.queued + 1);
            part.pending++;
            if (!chunk_pool::get().add(t->part, part.queued)) {
                part.pending--;
                part.usable = false;
                return;
            }
            part.queued++;
        }
    } catch (const std::bad_alloc&) {
        part.usable = false;
    }
}

void watch_resized(void* token, SInt64 size) {
    streamed_part& part = *static_cast<fork_token*>(token)->part;
    std::lock_guard<std::mutex> lock(part.mutex);
    if (size < 0 || uint64_t(size) != part.size) part.usable = false;
}

void watch_closed(void* token) {
    std::unique_ptr<fork_token> t(static_cast<fork_token*>(token));
    stream_registry& r = streams();
    std::lock_guard<std::mutex> lock(r.mutex);
    bool forget = false;
    {
        std::lock_guard<std::mutex> hold(t->part->mutex);
        t->part->writers--;
        // Nothing made ahead: nothing for the packing to take.
        forget = t->part->writers == 0 && t->part->queued == 0;
    }
    if (!forget) return;
    for (auto it = r.parts.begin(); it != r.parts.end(); ++it)
        if (it->second == t->part) {
            r.parts.erase(it);
            break;
        }
}

const tvmac_fork_watch kWatch{watch_opened, watch_wrote, watch_resized, watch_closed};

// The chunks made ahead of the open file `fd` of `size` bytes, once every
// one queued is done; null when there are none or the file is not as
// written. The part leaves the registry: it is packed once.
std::shared_ptr<streamed_part> take_streamed(int fd, size_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0) return nullptr;
    std::shared_ptr<streamed_part> part;
    {
        stream_registry& r = streams();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.parts.find(part_key{uint64_t(st.st_dev), uint64_t(st.st_ino)});
        if (it == r.parts.end()) return nullptr;
        part = std::move(it->second);
        r.parts.erase(it);
    }
    std::unique_lock<std::mutex> lock(part->mutex);
    part->done.wait(lock, [&] { return part->pending == 0; });
    if (!part->usable || part->size != size) return nullptr;
    part->usable = false;  // a later write leaves the chunks alone
    return part;
}

// The open file `fd` of `size` bytes deflated in chunks of kChunkSize on
// up to `threads` threads (this one among them) into `chunks`, in order;
// its CRC in *crc.
bool deflate_chunks(int fd, size_t size, unsigned threads, std::vector<std::vector<unsigned char>>* chunks,
                    uint32_t* crc) {
    const size_t count = size == 0 ? 1 : (size + kChunkSize - 1) / kChunkSize;
    chunks->assign(count, {});
    std::vector<uint32_t> crcs(count);
    const std::shared_ptr<streamed_part> early = take_streamed(fd, size);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        try {
            chunk_worker w;
            if (!w.ready) {
                failed = true;
                return;
            }
            for (size_t k; !failed && (k = next++) < count;) {
                const size_t begin = k * kChunkSize, len = std::min(kChunkSize, size - begin);
                const size_t back = std::min(begin, kWindow);
                const bool last = k + 1 == count;
                if (!read_at(fd, w.raw.get(), back + len, begin - back)) {
                    failed = true;
                    break;
                }
                crcs[k] = libdeflate_crc32(0, w.raw.get() + back, len);
                if (early && k < early->chunks.size() && early->chunks[k].made && !last &&
                    early->chunks[k].crc == crcs[k] &&
                    early->chunks[k].dictionary_crc == libdeflate_crc32(0, w.raw.get(), back)) {
                    (*chunks)[k] = std::move(early->chunks[k].data);
                    continue;
                }
                const size_t n = deflate_chunk(w.zs, w.raw.get(), back, len, last, w.out.get(), w.room);
                if (n == 0) {
                    failed = true;
                    break;
                }
                (*chunks)[k].assign(w.out.get(), w.out.get() + n);
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    nuvik::run_on_threads(std::min<size_t>(threads, count), work);
    if (failed) return false;
    uint32_t c = crcs[0];
    for (size_t k = 1; k < count; k++)
        c = static_cast<uint32_t>(
            crc32_combine(c, crcs[k], static_cast<z_off_t>(std::min(kChunkSize, size - k * kChunkSize))));
    *crc = c;
    return true;
}

// Reads the file into the packer's raw buffer; answers its size in *size.
bool read_whole(const std::string& path, part_packer* packer, size_t* size, uint32_t* mode) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        *mode = static_cast<uint32_t>(st.st_mode);
        *size = static_cast<size_t>(st.st_size);
        unsigned char* out =
            part_packer::room(packer->raw, packer->raw_room, std::max(*size, packer->largest));
        size_t got = 0;
        while (ok && got < *size) {
            ssize_t n = read(fd, out + got, *size - got);
            if (n <= 0) ok = false;
            got += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    close(fd);
    return ok;
}

bool deflate_large_part(deflated_part* p) {
    int fd = open(p->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        p->mode = static_cast<uint32_t>(st.st_mode);
        p->size = static_cast<uint64_t>(st.st_size);
        ok = deflate_chunks(fd, static_cast<size_t>(st.st_size), p->packer->threads, &p->data, &p->crc);
    }
    close(fd);
    if (!ok) std::vector<std::vector<unsigned char>>().swap(p->data);
    for (const std::vector<unsigned char>& d : p->data) p->deflated_size += d.size();
    p->done = ok;
    return ok;
}

bool deflate_part(deflated_part* p) {
    if (p->done) return true;
    if (p->in_chunks) return deflate_large_part(p);
    part_packer* packer = p->packer;
    size_t size = 0;
    if (!read_whole(p->path, packer, &size, &p->mode)) return false;
    const unsigned char* raw = packer->raw.get();
    p->size = size;
    p->crc = libdeflate_crc32(0, raw, size);
    // The bound is never filled: only the bytes made are kept.
    const size_t bound = libdeflate_deflate_compress_bound(packer->compressor, size);
    unsigned char* out = part_packer::room(packer->out, packer->out_room, bound);
    const size_t n = libdeflate_deflate_compress(packer->compressor, raw, size, out, bound);
    if (n == 0 && size != 0) return false;
    p->data.assign(1, std::vector<unsigned char>(out, out + n));
    p->deflated_size = n;
    p->done = true;
    return true;
}

zip_int64_t deflated_part_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* p = static_cast<deflated_part*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            if (!deflate_part(p)) {
                zip_error_set(&p->error, ZIP_ER_READ, errno);
                return -1;
            }
            p->chunk = 0;
            p->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            size_t n = 0;
            while (n < len && p->chunk < p->data.size()) {
                const std::vector<unsigned char>& d = p->data[p->chunk];
                const size_t k = std::min(static_cast<size_t>(len) - n, d.size() - p->offset);
                std::memcpy(static_cast<unsigned char*>(data) + n, d.data() + p->offset, k);
                n += k;
                p->offset += k;
                if (p->offset == d.size()) {
                    p->chunk++;
                    p->offset = 0;
                }
            }
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            // Copied: only the sizes and the CRC are asked for again.
            std::vector<std::vector<unsigned char>>().swap(p->data);
            return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t)) return -1;
            if (!deflate_part(p)) {
                zip_error_set(&p->error, ZIP_ER_READ, errno);
                return -1;
            }
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_ENCRYPTION_METHOD;
            st->size = p->size;
            st->comp_size = p->deflated_size;
            st->comp_method = ZIP_CM_DEFLATE;
            st->encryption_method = ZIP_EM_NONE;
            st->crc = p->crc;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            // As libzip's own file source states them.
            if (len < sizeof(zip_file_attributes_t)) return -1;
            auto* a = static_cast<zip_file_attributes_t*>(data);
            a->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            a->host_system = ZIP_OPSYS_UNIX;
            a->external_file_attributes = (p->mode << 16) | ((p->mode & S_IWUSR) ? 0 : 1);
            return 0;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&p->error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&p->error);
            delete p;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // zip_source_make_command_bitmap's value, made here: the
            // library's entries are called through a table, which cannot
            // pass on a variable argument list.
            return ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_OPEN) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_READ) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_CLOSE) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_STAT) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ERROR) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_FREE) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_GET_FILE_ATTRIBUTES);
        default:
            zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// The source of one entry: deflated here where it is to be deflated (whole,
// or in chunks when it is large), else the file for libzip to store.
zip_source_t* entry_source(zip_t* z, const std::string& full, zip_int32_t method, part_packer* packer) {
    struct stat st;
    if (method != ZIP_CM_DEFLATE || !packer->compressor || stat(full.c_str(), &st) != 0)
        return zip_source_file(z, full.c_str(), 0, -1);
    const bool large = static_cast<uint64_t>(st.st_size) > kWholeDeflateLimit;
    if (!large) packer->largest = std::max(packer->largest, static_cast<size_t>(st.st_size));
    auto* p = new deflated_part;
    p->path = full;
    p->packer = packer;
    p->in_chunks = large;
    zip_error_init(&p->error);
    zip_source_t* src = zip_source_function(z, deflated_part_source, p);
    if (!src) {
        zip_error_fini(&p->error);
        delete p;
    }
    return src;
}

// The archive being written: a new file the host names and opens itself.
// libzip's own file target writes into a temporary file beside it whose
// name it draws from the system's cryptographic generator, whose start-up
// (loading its configuration and seeding) cost a small package a tenth of
// its writing time; the host's temporary name is unique already.
struct archive_target {
    int fd = -1;
    zip_error_t error;
};

zip_int64_t fail(archive_target* t, int code) {
    zip_error_set(&t->error, code, errno);
    return -1;
}

zip_int64_t archive_target_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* t = static_cast<archive_target*>(state);
    switch (cmd) {
        case ZIP_SOURCE_STAT: {
            // A new, empty archive: there is nothing to read back.
            if (len < sizeof(zip_stat_t)) return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE;
            st->size = 0;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_FREE:
            if (cmd == ZIP_SOURCE_FREE) zip_error_fini(&t->error);
            return 0;
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_SEEK:
            return 0;
        case ZIP_SOURCE_WRITE: {
            size_t done = 0;
            while (done < len) {
                const ssize_t n = write(t->fd, static_cast<const char*>(data) + done, len - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return fail(t, ZIP_ER_WRITE);
                done += static_cast<size_t>(n);
            }
            return static_cast<zip_int64_t>(done);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &t->error);
            if (!args) return -1;
            if (lseek(t->fd, args->offset, args->whence) < 0) return fail(t, ZIP_ER_SEEK);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = lseek(t->fd, 0, SEEK_CUR);
            return at < 0 ? fail(t, ZIP_ER_TELL) : static_cast<zip_int64_t>(at);
        }
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            // The caller removes the file it made.
            if (ftruncate(t->fd, 0) != 0 || lseek(t->fd, 0, SEEK_SET) < 0) return fail(t, ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&t->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            zip_error_set(&t->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

std::atomic<long> g_zip_serial{0};

// A package named after a working folder of the conversion ("work-1.docx")
// is the writer's intermediate file: it goes with the working folders when
// the conversion ends, in case the writer failed before it was moved or
// removed. Any other archive, the output above all, is left alone.
void note_work_archive(const std::string& archive) {
    tv_conversion* conv = current_conversion();
    if (!conv) return;
    std::error_code ec;
    std::string a = std::filesystem::weakly_canonical(archive, ec).string();
    if (ec) return;
    for (const std::string& work : conv->work_folders) {
        std::string w = std::filesystem::weakly_canonical(work, ec).string();
        if (ec || a.size() <= w.size() + 1 || a.compare(0, w.size(), w) != 0 || a[w.size()] != '.' ||
            a.find('/', w.size()) != std::string::npos)
            continue;
        // Outside the private temporary folder it may be removed only once
        // it is known, as the working folder beside it is.
        if (!inside_temp_root(a)) register_work_folder(a);
        conv->work_folders.push_back(a);
        return;
    }
}

}  // namespace

void stream_parts_in(const std::string& folder) {
    if (folder.empty()) return;
    static std::once_flag once;
    std::call_once(once, [] { tvmac_watch_forks(&kWatch); });
    stream_registry& r = streams();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.folders.push_back(folder.back() == '/' ? folder : folder + "/");
}

void stop_streaming_parts_in(const std::string& folder) {
    if (folder.empty()) return;
    const std::string f = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::shared_ptr<streamed_part>> gone;  // let go outside the lock
    stream_registry& r = streams();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.folders.erase(std::remove(r.folders.begin(), r.folders.end(), f), r.folders.end());
    for (auto it = r.parts.begin(); it != r.parts.end();)
        if (it->second->path.compare(0, f.size(), f) == 0) {
            gone.push_back(std::move(it->second));
            it = r.parts.erase(it);
        } else {
            ++it;
        }
}

long compress_selector(long selector, void* a, void* b) {
    if (selector == 67) return deflate_selector(a, b);
    if (selector == 89) return digest_selector(a);
    // 86
    if (!a) return engine_err::kParam;
    host_zip_rec r;
    std::memcpy(&r, a, sizeof r);
    if (!r.folder || !r.archive) return engine_err::kParam;
    long e = tv_host_zip_folder(r.folder, r.archive);
    if (e == 0) note_work_archive(r.archive);
    return e;
}

}  // namespace host

long tv_host_zip_folder(const std::string& folder, const std::string& archive) {
    struct stat st;
    if (folder.empty() || archive.empty()) return engine_err::kParam;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return engine_err::kFileNotFound;
    // libzip and libdeflate are loaded with the first package packed.
    if (long e = host::zip_library()) return e;
    if (long e = host::deflate_library()) return e;
    std::vector<std::string> names;
    host::collect(folder, "", &names, 0);
    std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
        int rx = host::entry_rank(x), ry = host::entry_rank(y);
        return rx != ry ? rx < ry : x < y;
    });
    std::string temp =
        archive + ".part" + std::to_string(getpid()) + "-" + std::to_string(++host::g_zip_serial);
    host::archive_target target;
    target.fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (target.fd < 0) return engine_err::kArchiveFailed;
    zip_error_init(&target.error);
    // Every way out closes the archive's file; a failure removes it.
    auto close_temp = [&](bool keep) {
        const bool closed = close(target.fd) == 0;
        target.fd = -1;
        if (!keep || !closed) unlink(temp.c_str());
        return closed;
    };
    zip_error_t open_error;
    zip_error_init(&open_error);
    zip_source_t* out = zip_source_function_create(host::archive_target_source, &target, &open_error);
    zip_t* z = out ? zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &open_error) : nullptr;
    zip_error_fini(&open_error);
    if (!z) {
        if (out)
            zip_source_free(out);
        else
            zip_error_fini(&target.error);
        close_temp(false);
        return engine_err::kArchiveFailed;
    }
    long result = 0;
    // One packer for the archive's parts; it outlives the archive's
    // sources, which deflate while zip_close writes.
    host::compressor_ptr compressor(libdeflate_alloc_compressor(host::kDeflateLevel), host::free_compressor);
    host::part_packer packer;
    packer.compressor = compressor.get();
    packer.threads = host::packing_threads();
    for (const std::string& name : names) {
        std::string full = folder + "/" + name;
        const zip_int32_t method = host::entry_method(name);
        zip_source_t* src = host::entry_source(z, full, method, &packer);
        if (!src) {
            result = engine_err::kArchiveFailed;
            break;
        }
        zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            result = engine_err::kArchiveFailed;
            break;
        }
        zip_set_file_compression(
            z, static_cast<zip_uint64_t>(idx), method,
            method != ZIP_CM_DEFLATE ? 0 : static_cast<zip_uint32_t>(host::kDeflateLevel));
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(idx), 315532800 + 86400 * 365, 0);
    }
    if (result) {
        zip_discard(z);  // frees the target's source too
        close_temp(false);
        return result;
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        close_temp(false);
        return engine_err::kArchiveFailed;
    }
    if (names.empty()) {
        // libzip writes nothing for an empty archive; an empty package is
        // still a valid ZIP.
        static const unsigned char eocd[22] = {0x50, 0x4b, 0x05, 0x06};
        if (write(target.fd, eocd, sizeof eocd) != static_cast<ssize_t>(sizeof eocd)) {
            close_temp(false);
            return engine_err::kArchiveFailed;
        }
    }
    if (!close_temp(true)) return engine_err::kArchiveFailed;
    if (rename(temp.c_str(), archive.c_str()) != 0) {
        unlink(temp.c_str());
        return engine_err::kArchiveFailed;
    }
    return 0;
}
