// An image writer for the engine's tests, entered as the page-image writer
// is: command 118 answers a list of two sub-formats, 120 closes it, and 119
// with parameter kind 1 writes the pictures it finds in slot 0 of the
// options and hands a document object back to the engine.
#include <cstdio>
#include <cstring>

#include "engine/records.h"
#include "frame/plugin_records.h"
#include "mac/mac.h"

namespace {

void entry(unsigned char* list, int i, const char* name, const char* type, const char* id) {
    unsigned char* e = list + 60 * i;
    e[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(e + 1, name, std::strlen(name));
    std::memcpy(e + 32, type, 4);
    std::memcpy(e + 48, id, 4);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) long plugin_main(plug_in_api_interface_io_rec* rec) {
    auto cb = rec->callback;
    auto* param = static_cast<plugin_param_block*>(rec->param_block);
    if (rec->command == plugin_cmd::kOpen && param->sub_command == 1) {
        char** list = nullptr;
        int64_t size = 480;
        if (long e = cb(122, &list, &size)) return e;
        entry(reinterpret_cast<unsigned char*>(*list), 0, "PNG", "PNGf", "png0");
        entry(reinterpret_cast<unsigned char*>(*list), 1, "JPEG 2000 Image", "jp2 ", "jp20");
        std::memcpy(param->unused70, &list, sizeof list);
        return 0;
    }
    if (rec->command == plugin_cmd::kClose) return 0;
    if (rec->command != plugin_cmd::kWrite || param->kind != plugin_cmd::kKindPictures) return 0;
    auto* options = static_cast<conversion_options*>(param->options);
    const char* pictures =
        options ? static_cast<const char*>(options->slots[conversion_slot::kPictures]) : nullptr;
    char type[5] = {0};
    std::memcpy(type, &param->value4, 4);
    char line[64];
    int n = std::snprintf(line, sizeof line, "type %s pictures %s\n", type, pictures ? pictures : "none");
    ByteCount done = 0;
    if (OSErr e = FSWriteFork(param->output_fork, fsAtMark, 0, n, line, &done)) return e;
    char** doc = nullptr;
    int64_t size = 248;
    if (long e = cb(122, &doc, &size)) return e;
    param->document = doc;  // the engine takes it over
    return 0;
}
