// Calls a writer plug-in as the engine does for a write: plugin_main with a
// write command on a delivered document and an open output fork.
#pragma once

#include "frame/host_selectors.h"
#include "frame/plugin_records.h"
#include "mac/files.h"

namespace testkit {

using plugin_entry = long (*)(plug_in_api_interface_io_rec*);

struct PluginWrite {
    char** document = nullptr;                // borrowed
    short output_fork = 0;                    // open for writing
    FSRef* output = nullptr;                  // the output file
    const char* type = nullptr;               // output file type (four characters), or null
    unsigned char* options = nullptr;         // the 236-byte options record; zeroes when null
    host_sel::callback_t callback = nullptr;  // the engine's own when null
};

// The entry's answer.
long write_with_plugin(plugin_entry entry, const PluginWrite& write);

}  // namespace testkit
