// A large block deflated (zlib format, as compress2 makes it) in fixed
// chunks on several threads: each chunk is deflated on its own with the
// 32 kB before it as its dictionary and ends on a byte (a sync flush), the
// last one finished, so that the chunks joined are one deflate stream that
// uncompress takes as it takes compress2's; the Adler-32 is combined from
// the chunks'. The chunks are fixed, so the bytes are the same on any
// number of threads. A map's picture container (megabytes) took a tenth of
// the feed, deflated whole on its one thread after the read.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/work_threads.h"

namespace nuvik {

class chunk_deflater {
  public:
    static constexpr size_t kChunkSize = 256u << 10;
    static constexpr size_t kWindow = 32u << 10;

    // `src` of `n` bytes deflated at `level` on up to `threads` threads
    // (this one among them) into `out`, after `head` bytes left zero.
    // False (and `out` untouched) when zlib fails or memory runs out.
    static bool deflate(const unsigned char* src, size_t n, int level, unsigned threads, size_t head,
                        std::string* out) {
        const size_t count = n == 0 ? 1 : (n + kChunkSize - 1) / kChunkSize;
        std::vector<std::string> chunks(count);
        std::vector<uLong> adlers(count);
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        auto work = [&] {
            z_stream zs{};
            if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                failed = true;
                return;
            }
            try {
                // A sync flush ends a chunk with an empty stored block: a
                // few bytes more than the bound of a finished stream.
                const size_t room = deflateBound(&zs, static_cast<uLong>(kChunkSize)) + 64;
                const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(room);
                for (size_t k; !failed && (k = next++) < count;) {
                    const size_t begin = k * kChunkSize, len = std::min(kChunkSize, n - begin);
                    const size_t back = std::min(begin, kWindow);
                    const bool last = k + 1 == count;
                    if (deflateReset(&zs) != Z_OK ||
                        (back &&
                         deflateSetDictionary(&zs, src + begin - back, static_cast<uInt>(back)) != Z_OK)) {
                        failed = true;
                        break;
                    }
                    zs.next_in = const_cast<Bytef*>(src + begin);
                    zs.avail_in = static_cast<uInt>(len);
                    zs.next_out = buffer.get();
                    zs.avail_out = static_cast<uInt>(room);
                    const int r = ::deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
                    if ((last ? r != Z_STREAM_END : r != Z_OK) || zs.avail_in != 0 || zs.avail_out == 0) {
                        failed = true;
                        break;
                    }
                    chunks[k].assign(reinterpret_cast<const char*>(buffer.get()), room - zs.avail_out);
                    adlers[k] = adler32(adler32(0, nullptr, 0), src + begin, static_cast<uInt>(len));
                }
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            deflateEnd(&zs);
        };
        run_on_threads(std::min<size_t>(std::max(1u, threads), count), work);
        if (failed) return false;
        uLong adler = adlers[0];
        for (size_t k = 1; k < count; k++)
            adler = adler32_combine(adler, adlers[k],
                                    static_cast<z_off_t>(std::min(kChunkSize, n - k * kChunkSize)));
        size_t total = head + 2 + 4;
        for (const std::string& p : chunks) total += p.size();
        try {
            std::string made;
            made.reserve(total);
            made.append(head, '\0');
            // The stream's header as deflateInit writes it for the level.
            const unsigned flags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
            unsigned header = (0x78u << 8) | (flags << 6);
            header += 31 - header % 31;
            made.push_back(static_cast<char>(header >> 8));
            made.push_back(static_cast<char>(header & 0xFF));
            for (std::string& p : chunks) {
                made.append(p);
                std::string().swap(p);
            }
            for (int shift = 24; shift >= 0; shift -= 8)
                made.push_back(static_cast<char>((adler >> shift) & 0xFF));
            out->swap(made);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
};

}  // namespace nuvik
