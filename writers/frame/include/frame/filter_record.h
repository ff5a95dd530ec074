// The filter record of one plug-in call, filled from the engine's records:
// the frame's entry and the page-image writer's own entry build it alike.
#pragma once

#include "frame/plugin_records.h"

// Clears `filter` and takes the filter id from the host block (byte 84).
void begin_filter_record(const plug_in_api_interface_io_rec* rec, filter_api_interface_io_rec* filter);

// The fields of a write command (119) from the plug-in record and its
// parameter block (both non-null): callback, file numbers, output type and
// reference, options, and mode 2 for mode request 2, else 4. The document
// slot is left to the caller.
void fill_write_filter_record(const plug_in_api_interface_io_rec* rec, const plugin_param_block* param,
                              filter_api_interface_io_rec* filter);
