// The page-image writer's only export.
#include "frame/entry.h"
#include "pdfimage/pdfimage_filter.h"

extern "C" long plugin_main(plug_in_api_interface_io_rec* rec) { return pdfimage::filter_main(rec); }
