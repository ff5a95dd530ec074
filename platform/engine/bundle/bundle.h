// Internals of the engine bundle: the writer plug-ins of the "Filters"
// folder, translator lists, the routes to the reader and the databases.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/host_callback.h"
#include "engine/records.h"
#include "frame/plugin_records.h"
#include "mac/mac.h"

namespace bundle {

using plugin_main_fn = long (*)(plug_in_api_interface_io_rec*);

// One file type a translator offers.
struct type_entry {
    std::string name;  // display name
    uint32_t file_type = 0;
    uint32_t creator = 0;
    std::string extension;  // lower case, without the dot
};

// A writer plug-in found in the Filters folder.
struct plugin {
    std::string name;
    std::string kind;       // document, image or reader
    std::string library;    // absolute path of NAME.so
    std::string resources;  // absolute path of NAME.rsrc, or empty
    uint32_t file_type = 0;
    uint32_t creator = 0;
    std::string extension;
    bool has_filter_id = false;
    uint32_t filter_id = 0;

    // Loaded on first use, under the registry's lock.
    bool load_tried = false;
    long load_error = 0;
    void* dl = nullptr;
    plugin_main_fn main = nullptr;
    ResFileRefNum res_file = -1;
    std::vector<type_entry> subformats;  // image writers: their own list
};

// The folder the writers are loaded from: TV_FILTERS_DIR when set (tests),
// else "Filters" beside the bundle.
std::string filters_folder();

// All plug-ins of the folder, scanned once; the pointers stay valid for the
// life of the process.
const std::vector<plugin*>& plugins();

// Loads a plug-in's library and resource file; 0 or an error code.
long load_plugin(plugin* p);

// The file types of a plug-in (its own sub-format list for image writers).
std::vector<type_entry> file_types_of(plugin* p);

// Runs a writer for selector 3.
long write_document(nuvik_iorec_block* rec, plugin* p, const type_entry& type);

// Selector 11.
long database_service(nuvik_db_rec* rec);

// The routes to the reader (one place, so they are switched in one line).
long route_read(nuvik_iorec_block* rec, void* ref);
long route_document_info(nuvik_iorec_block* rec, void* ref);
long route_dispose_document(void* document);

}  // namespace bundle
