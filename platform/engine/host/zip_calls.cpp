// libzip, loaded when a package is first packed (lazy_calls.h). It pulls in
// libcrypto, the largest library the process would otherwise map at start.
#include <zip.h>

#include "host_internal.h"
#include "lazy_calls.h"

// clang-format off
#define TV_ZIP_CALLS(X) \
    X(int, zip_close, (zip_t* a), (a)) \
    X(void, zip_discard, (zip_t* a), (a)) \
    X(void, zip_error_fini, (zip_error_t* a), (a)) \
    X(void, zip_error_init, (zip_error_t* a), (a)) \
    X(void, zip_error_set, (zip_error_t* a, int b, int c), (a, b, c)) \
    X(zip_int64_t, zip_error_to_data, (const zip_error_t* a, void* b, zip_uint64_t c), (a, b, c)) \
    X(zip_int64_t, zip_file_add, (zip_t* a, const char* b, zip_source_t* c, zip_flags_t d), (a, b, c, d)) \
    X(int, zip_file_set_mtime, (zip_t* a, zip_uint64_t b, time_t c, zip_flags_t d), (a, b, c, d)) \
    X(zip_t*, zip_open_from_source, (zip_source_t* a, int b, zip_error_t* c), (a, b, c)) \
    X(int, zip_set_file_compression, (zip_t* a, zip_uint64_t b, zip_int32_t c, zip_uint32_t d), (a, b, c, d)) \
    X(zip_source_t*, zip_source_file, (zip_t* a, const char* b, zip_uint64_t c, zip_int64_t d), (a, b, c, d)) \
    X(void, zip_source_free, (zip_source_t* a), (a)) \
    X(zip_source_t*, zip_source_function, (zip_t* a, zip_source_callback b, void* c), (a, b, c)) \
    X(zip_source_t*, zip_source_function_create, (zip_source_callback a, void* b, zip_error_t* c), (a, b, c)) \
    X(void, zip_stat_init, (zip_stat_t* a), (a))
// clang-format on

TV_LAZY_CALLS(TV_ZIP_CALLS, TV_ZIP_SONAME, host::zip_library)
