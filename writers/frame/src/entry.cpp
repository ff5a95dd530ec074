// The writer plug-in entry. The frame keeps no state between calls: the
// filter record lives on filter_main's stack for one call.
#include "frame/entry.h"

#include <cstring>

#include "frame/byte_order.h"
#include "frame/document.h"
#include "frame/filter_record.h"
#include "frame/host_memory.h"
#include "mac/mac.h"

extern "C" long plugin_main(plug_in_api_interface_io_rec* rec) { return filter_main(rec); }

long filter_main(plug_in_api_interface_io_rec* rec) {
    filter_api_interface_io_rec filter;
    begin_filter_record(rec, &filter);
    if (rec == nullptr) return 0;
    const auto* param = static_cast<const plugin_param_block*>(rec->param_block);

    switch (rec->command) {
        case plugin_cmd::kOpen:
            if (param && param->sub_command == 1) {
                filter.mode = 1;
                filter.callback = rec->callback;
                filter.host_value_a = rec->host_value_a;
            }
            return 0;
        case plugin_cmd::kClose:
            if (param && param->sub_command == 3) {
                filter.mode = 3;
                filter.callback = rec->callback;
                filter.host_value_a = rec->host_value_a;
                filter.host_value_b = rec->host_value_b;
            }
            return 0;
        case plugin_cmd::kWrite: {
            if (param == nullptr) return 0;
            fill_write_filter_record(rec, param, &filter);
            if (param->kind != plugin_cmd::kKindCofif) return 0;
            filter.document = param->document;
            return write_cofif_to_document(&filter);
        }
        default:
            return 0;
    }
}

long write_cofif_to_document(filter_api_interface_io_rec* filter) {
    if (filter == nullptr) return tv_err::kBadBlock;
    char** handle = static_cast<char**>(filter->document);
    host_sel::callback_t callback = filter->callback;
    // The engine always supplies the document; a missing or dead one is
    // refused rather than handed to the writer.
    if (handle == nullptr || !IsHandleValid(handle) || *handle == nullptr ||
        GetHandleSize(handle) < static_cast<Size>(c_cofifdata::kSize))
        return tv_err::kBadBlock;
    cofif_ourhlock(callback, handle);  // stays locked; the engine disposes of it
    filter->scratch80 = 0;
    auto* doc = reinterpret_cast<c_cofifdata*>(*handle);
    doc->set_call_back_function(callback);
    tv::store_ptr(reinterpret_cast<unsigned char*>(doc) + c_cofifdata::kFilterOff, filter);
    long result = doc->write_filter();
    filter->scratch80 = 0;
    filter->document = handle;
    // Re-take the address: a writer that unlocked the handle may have let
    // the block move.
    if (IsHandleValid(handle) && *handle != nullptr)
        reinterpret_cast<c_cofifdata*>(*handle)->set_call_back_function(callback);
    return result;
}

long set_filter_callback_wrapper(filter_api_interface_io_rec*) { return 0; }
long reset_filter_callback_wrapper(filter_api_interface_io_rec*) { return 0; }
long generic_wrapper_for_filter_callback(long, long*, long*) { return 0; }
