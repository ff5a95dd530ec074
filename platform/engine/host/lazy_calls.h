// C libraries the host loads on first use (cairo when a picture is first
// rendered, libzip and libdeflate when a package is first packed, nettle
// with the first digest): their functions the
// host calls are defined here under the libraries' own names and call
// through a table of the library's entry points, resolved on first use. A
// conversion that never renders nor packs never maps the libraries nor what
// they pull in (pixman, X11, libcrypto).
//
// A list is X(return type, name, (parameters), (arguments)) entries;
// TV_LAZY_CALLS(list, soname, status function) defines the status function
// (0 once the library and every entry are found, else
// engine_err::kLibraryMissing) and the entries, which call it first. A
// caller checks the status before its first call: an entry of a missing
// library is never called.
#pragma once

#include <cstddef>

#include "engine/errors.h"
#include "image/module.h"

#define TV_LAZY_INDEX(ret, name, params, args) k_##name,
#define TV_LAZY_NAME(ret, name, params, args) #name,
#define TV_LAZY_ENTRY(ret, name, params, args)                                             \
    extern "C" ret name params {                                                           \
        lazy_status();                                                                     \
        return reinterpret_cast<decltype(&::name)>(lazy_slots[lazy_index::k_##name]) args; \
    }

#define TV_LAZY_CALLS(LIST, SONAME, STATUS)                                                       \
    namespace {                                                                                   \
    enum lazy_index : size_t { LIST(TV_LAZY_INDEX) kLazyCount };                                  \
    constexpr const char* kLazyNames[] = {LIST(TV_LAZY_NAME)};                                    \
    void* lazy_slots[kLazyCount];                                                                 \
    long lazy_status() {                                                                          \
        static const long status =                                                                \
            tvmodule::resolve(tvmodule::open_library(SONAME), kLazyNames, lazy_slots, kLazyCount) \
                ? 0                                                                               \
                : engine_err::kLibraryMissing;                                                    \
        return status;                                                                            \
    }                                                                                             \
    }                                                                                             \
    long STATUS() { return lazy_status(); }                                                       \
    LIST(TV_LAZY_ENTRY)
