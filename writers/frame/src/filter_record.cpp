/*
 * Builds the filter record for one plug-in call in two stages. begin_filter_record zeroes it and
 * takes an id from the host block when there is one; fill_write_filter_record then copies in the
 * callback, output targets and options for a write. The zeroing must come first, or it would wipe
 * the filled fields.
 */
#include "frame/filter_record.h"

#include <cstring>

#include "frame/byte_order.h"

namespace {
constexpr size_t kHostFilterIdOff = 84;
}

void begin_filter_record(const plug_in_api_interface_io_rec* rec, filter_api_interface_io_rec* filter) {
    std::memset(filter, 0, sizeof *filter);
    if (rec != nullptr && rec->host_block != nullptr)
        filter->filter_id = static_cast<int32_t>(
            tv::read_u64_le(static_cast<const unsigned char*>(rec->host_block) + kHostFilterIdOff));
}

void fill_write_filter_record(const plug_in_api_interface_io_rec* rec, const plugin_param_block* param,
                              filter_api_interface_io_rec* filter) {
    // rec and param are read without a null test; filter_main checks both beforehand.
    filter->callback = rec->callback;
    filter->res_file = param->res_file;
    filter->output_fork = param->output_fork;  // widened with its sign
    filter->value44 = static_cast<int32_t>(param->value22);
    filter->value48 = param->value0;
    std::memcpy(filter->bytes52, param->bytes54, sizeof filter->bytes52);
    filter->value68 = param->value4;
    filter->host_value_a = rec->host_value_a;
    filter->host_value_b = rec->host_value_b;
    std::memcpy(filter->bytes88, param->bytes8, sizeof filter->bytes88);
    // Sub-command 2 gives mode 2; all other values give mode 4.
    filter->mode = param->sub_command == 2 ? 2 : 4;
    filter->output_ref = param->output_ref;
    filter->value120 = param->value86;
    filter->options = param->options;
}
