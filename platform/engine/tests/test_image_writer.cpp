// An image writer for the engine's tests, entered as the page-image writer
// is: command 118 answers a list of two sub-formats, 120 closes it, and 119
// with parameter kind 1 writes the pictures it finds in slot 0 of the
// options and hands a document object back to the engine. In the page-image
// modes of option word 112 it writes its files beside the destination and
// deletes the destination, which only named their folder.
#include <cstdio>
#include <cstring>

#include "engine/records.h"
#include "frame/plugin_records.h"
#include "mac/mac.h"
#include "test_writer_modes.h"

namespace {

void entry(unsigned char* list, int i, const char* name, const char* type, const char* id) {
    unsigned char* e = list + 60 * i;
    e[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(e + 1, name, std::strlen(name));
    std::memcpy(e + 32, type, 4);
    std::memcpy(e + 48, id, 4);
}

// Creates "Page N.png" in the folder through the host (selector 75 with the
// folder at byte 48 and a length-prefixed name), finds it by name and writes
// a few bytes into it.
long write_page(decltype(plug_in_api_interface_io_rec::callback) cb, const FSRef& folder, int n,
                FSRef* made) {
    unsigned char block[216] = {0};
    std::memcpy(block + 48, &folder, sizeof folder);
    unsigned char name[256] = {0};
    name[0] =
        static_cast<unsigned char>(std::snprintf(reinterpret_cast<char*>(name + 1), 31, "Page %d.png", n));
    if (long e = cb(75, block, name)) return e;
    UniChar uname[32];
    for (int i = 0; i < name[0]; ++i) uname[i] = name[1 + i];
    if (OSErr e = FSMakeFSRefUnicode(&folder, name[0], uname, 0, made)) return e;
    FSIORefNum fork = 0;
    if (OSErr e = FSOpenFork(made, 0, nullptr, fsRdWrPerm, &fork)) return e;
    char bytes[16];
    int len = std::snprintf(bytes, sizeof bytes, "page %d\n", n);
    ByteCount done = 0;
    OSErr e = FSWriteFork(fork, fsAtMark, 0, len, bytes, &done);
    FSCloseFork(fork);
    return e;
}

long page_images(plug_in_api_interface_io_rec* rec, bool fail) {
    auto cb = rec->callback;
    auto* param = static_cast<plugin_param_block*>(rec->param_block);
    const FSRef* dest = static_cast<const FSRef*>(param->output_ref);
    FSRef folder;
    FSCatalogInfo info;
    if (OSErr e = FSGetCatalogInfo(dest, kFSCatInfoVolume, &info, nullptr, nullptr, &folder)) return e;
    FSRef made[3];
    long result = 0;
    int count = 0;
    for (; count < 3 && result == 0; ++count) result = write_page(cb, folder, count + 1, &made[count]);
    if (result == 0 && fail) result = test_writer_mode::kFailure;
    if (result != 0)
        for (int i = 0; i < count; ++i) {
            unsigned char block[216] = {0};
            std::memcpy(block + 128, &made[i], sizeof made[i]);
            int64_t scratch = 0;
            cb(38, block, &scratch);
        }
    FSDeleteObject(dest);
    return result;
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
    if (options && (options->word112 == test_writer_mode::kPageImages ||
                    options->word112 == test_writer_mode::kPageImagesFail))
        return page_images(rec, options->word112 == test_writer_mode::kPageImagesFail);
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
