// nettle, loaded when a digest is first asked for (lazy_calls.h): the host
// takes MD4 alone from it, and the library's tables would otherwise be
// mapped and relocated in every conversion.
#include <nettle/md4.h>

#include "host_internal.h"
#include "lazy_calls.h"

// clang-format off
#define TV_NETTLE_CALLS(X) \
    X(void, nettle_md4_digest, (md4_ctx* a, size_t b, uint8_t* c), (a, b, c)) \
    X(void, nettle_md4_init, (md4_ctx* a), (a)) \
    X(void, nettle_md4_update, (md4_ctx* a, size_t b, const uint8_t* c), (a, b, c))
// clang-format on

TV_LAZY_CALLS(TV_NETTLE_CALLS, TV_NETTLE_SONAME, host::nettle_library)
