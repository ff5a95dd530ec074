// The reading engine as the server holds it: the bound entry and the three
// filter lists (readers, document writers, image writers) with the engine's
// reference value of each. A server keeps one in its context; everything in
// it is written before the listener starts and only read while connections
// are served.
#pragma once

#include <string>

#include "engine/records.h"
#include "plugin/filter_list.h"

namespace tvserver {

struct filter_set {
    fa_filters_record** list = nullptr;  // owned handle
    void* reference = nullptr;           // the engine's value for this set
};

struct engine_state {
    nuvik_entry_fn entry = nullptr;
    void* library = nullptr;  // dlopen handle when loaded from a bundle
    filter_set readers;
    filter_set writers;  // document writers, ordered
    filter_set image_writers;
    long rtf_index = 0;    // last document writer named "Rich..."
    long utf16_index = 0;  // last document writer named "Unicode UTF-16 Win..."
};

constexpr const char* k_bundle_name = "Nuvik.bundle";
constexpr const char* k_filters_name = "Filters";

// Loads folder/"Nuvik.bundle", resolves "nuvik_library_interface" and checks
// that folder/"Filters" is a folder. The folder must be the install folder of
// the server, never a path from a user-writable record. Returns 0 or -4960.
long bind_engine_bundle(engine_state& engine, const std::string& folder);

// Binds an entry that is already in the process (tests). Always 0.
long bind_engine_entry(engine_state& engine, nuvik_entry_fn entry);

// Asks the engine for one kind of list (1 image writers, 2 readers, 3
// document writers) with the "Filters" folder of filters_folder, builds and
// orders the list and keeps it with its reference value. Returns 0, the
// engine's error, or -4960 when no engine is bound.
long fa_call_read_plugins(engine_state& engine, const std::string& filters_folder, short kind);

// Readers, document writers, image writers, in that order; stops at the first
// failure and returns it.
long build_filter_lists(engine_state& engine, const std::string& filters_folder);

// Disposes of the lists and forgets the entry (unloads a loaded bundle).
void unbind_engine(engine_state& engine);

}  // namespace tvserver
