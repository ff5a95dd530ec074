/*
 * Calls a plugin's entry point once with a write command built from the request. Absent options
 * become 236 zero bytes and an absent callback the host's own. The blocks passed are locals, so
 * their addresses hold only until the entry returns.
 */
#include "testkit/plugin.h"

#include <cstring>

#include "engine/host_callback.h"

namespace testkit {

long write_with_plugin(plugin_entry entry, const PluginWrite& write) {
    unsigned char host_block[96] = {};
    unsigned char zero_options[236] = {};
    plugin_param_block param{};
    // Four raw bytes are copied, so the type needs no terminator; a null type leaves both fields
    // zero.
    if (write.type != nullptr) {
        std::memcpy(&param.value4, write.type, 4);
        std::memcpy(param.bytes8, write.type, 4);
    }
    param.output_fork = write.output_fork;
    param.kind = plugin_cmd::kKindCofif;
    param.document = write.document;
    param.sub_command = 2;
    param.output_ref = write.output;
    param.options = write.options != nullptr ? write.options : zero_options;
    plug_in_api_interface_io_rec rec{};
    rec.callback = write.callback != nullptr ? write.callback : tv_host_callback;
    rec.host_block = host_block;
    rec.command = plugin_cmd::kWrite;
    rec.param_block = &param;
    return entry(&rec);
}

}  // namespace testkit
