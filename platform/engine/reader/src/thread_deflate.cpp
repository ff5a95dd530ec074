// The adapter's C files deflate with the calling thread's kept zlib state.
#include "engine/thread_deflater.h"
#include "fz_internal.h"

extern "C" int rd_compress(unsigned char* dest, unsigned long* dest_len, const unsigned char* src,
                           unsigned long n, int level) {
    uLongf out = *dest_len;
    const int r = nuvik::thread_deflater::compress(dest, &out, src, n, level);
    *dest_len = out;
    return r;
}
