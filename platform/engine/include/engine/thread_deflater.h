// zlib's one-call deflate (compress2) with a state each thread keeps and
// resets: a fresh state is about 256 kB allocated and its hash table
// cleared, which the process faulted in anew for every small container
// deflated (a sixth of a read's page faults). Reset, the state deflates to
// the same bytes as a fresh one.
#pragma once

#include <zlib.h>

#include <climits>

namespace nuvik {

class thread_deflater {
  public:
    // As compress2(dest, dest_len, src, n, level).
    static int compress(Bytef* dest, uLongf* dest_len, const Bytef* src, uLong n, int level) {
        if (n > UINT_MAX || *dest_len > UINT_MAX) return compress2(dest, dest_len, src, n, level);
        thread_local thread_deflater d;
        return d.run(dest, dest_len, src, n, level);
    }

    thread_deflater(const thread_deflater&) = delete;
    thread_deflater& operator=(const thread_deflater&) = delete;
    ~thread_deflater() {
        if (ready_) deflateEnd(&zs_);
    }

  private:
    thread_deflater() = default;

    int run(Bytef* dest, uLongf* dest_len, const Bytef* src, uLong n, int level) {
        if (ready_) {
            // Reset, a state takes another level as a fresh one would.
            if (deflateReset(&zs_) != Z_OK) return Z_STREAM_ERROR;
            if (level != level_) {
                if (deflateParams(&zs_, level, Z_DEFAULT_STRATEGY) != Z_OK) return Z_STREAM_ERROR;
                level_ = level;
            }
        } else {
            zs_ = z_stream();
            const int r = deflateInit(&zs_, level);
            if (r != Z_OK) return r;
            ready_ = true;
            level_ = level;
        }
        zs_.next_in = const_cast<Bytef*>(src);
        zs_.avail_in = static_cast<uInt>(n);
        zs_.next_out = dest;
        zs_.avail_out = static_cast<uInt>(*dest_len);
        const int r = deflate(&zs_, Z_FINISH);
        *dest_len = zs_.total_out;
        if (r == Z_STREAM_END) return Z_OK;
        return r == Z_OK ? Z_BUF_ERROR : r;
    }

    z_stream zs_{};
    bool ready_ = false;
    int level_ = 0;
};

}  // namespace nuvik
