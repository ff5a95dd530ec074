// The writer plug-in entry: the engine calls plugin_main; the frame builds
// the filter record and, for a write of a cofif document, calls the
// writer's c_cofifdata::write_filter.
#pragma once

#include "frame/plugin_records.h"

extern "C" __attribute__((visibility("default"))) long plugin_main(plug_in_api_interface_io_rec* rec);

// Builds the filter record on its stack and dispatches; only command 119
// with parameter kind 16 writes, every other call returns 0.
long filter_main(plug_in_api_interface_io_rec* rec);
// Locks the document handle, binds the callback and the filter record into
// the document and calls write_filter; returns its result unchanged.
// A null document handle gives 8192 without calling the writer.
long write_cofif_to_document(filter_api_interface_io_rec* filter);

// Hooks that do nothing and return 0.
long set_filter_callback_wrapper(filter_api_interface_io_rec* filter);
long reset_filter_callback_wrapper(filter_api_interface_io_rec* filter);
long generic_wrapper_for_filter_callback(long selector, long* a, long* b);
