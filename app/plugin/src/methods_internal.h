// What the method wrappers share: the runtime records turned into the
// plug-in's data and back, under the conventions every wrapper follows.
#pragma once

#include <cstdint>
#include <cstring>

#include "gui/plugin_abi.h"
#include "plugin/core.h"
#include "plugin/runtime.h"

namespace appcore {

// The core record behind `data`; null for a token that names none.
inline fa_core_handle core(int32_t data) { return fa_core_from_token(data); }

// string-in: the argument as a length-prefixed string (an empty one for
// none), copied so that the routine may keep working after the call.
struct pstr {
    unsigned char bytes[256] = {0};
    explicit pstr(tvgui_string* s) {
        if (const uint8_t* p = rt_pstring(s)) std::memcpy(bytes, p, size_t(p[0]) + 1);
    }
    ~pstr() { std::memset(bytes, 0, sizeof bytes); }
    operator unsigned char*() { return bytes; }
};

// string-out into a ByRef String.
inline void put(tvgui_string** out, const unsigned char* pascal) {
    if (out) *out = rt_new_string(pascal);
}

// item-in: false when the runtime cannot give an FSSpec.
inline bool spec_of(tvgui_folder_item* item, FSSpec* spec) { return rt_spec(item, spec); }

// reported: a non-zero code is shown and becomes 10000.
inline int32_t reported(long code) {
    if (code == 0) return 0;
    fa_display_alert(code);
    return int32_t(k_fa_reported);
}

}  // namespace appcore

// The method table: every wrapper with its declaration text.
const tvgui_method_definition* appcore_method_table(size_t* count);
// The entry's work: keeps the resolver, announces version 9 and registers
// the table.
extern "C" void appcore_plugin_entry(tvgui_resolver resolver);
