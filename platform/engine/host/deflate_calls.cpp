// libdeflate, loaded when a package is first packed or a deflated drawing
// first inflated (lazy_calls.h).
#include <libdeflate.h>

#include "host_internal.h"
#include "lazy_calls.h"

// clang-format off
#define TV_DEFLATE_CALLS(X) \
    X(libdeflate_compressor*, libdeflate_alloc_compressor, (int a), (a)) \
    X(uint32_t, libdeflate_crc32, (uint32_t a, const void* b, size_t c), (a, b, c)) \
    X(size_t, libdeflate_deflate_compress, (libdeflate_compressor* a, const void* b, size_t c, void* d, size_t e), (a, b, c, d, e)) \
    X(size_t, libdeflate_deflate_compress_bound, (libdeflate_compressor* a, size_t b), (a, b)) \
    X(void, libdeflate_free_compressor, (libdeflate_compressor* a), (a)) \
    X(libdeflate_decompressor*, libdeflate_alloc_decompressor, (void), ()) \
    X(libdeflate_result, libdeflate_zlib_decompress, (libdeflate_decompressor* a, const void* b, size_t c, void* d, size_t e, size_t* f), (a, b, c, d, e, f))
// clang-format on

TV_LAZY_CALLS(TV_DEFLATE_CALLS, TV_DEFLATE_SONAME, host::deflate_library)
