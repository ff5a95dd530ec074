// The page-image writer's dispatch: the command and mode of each call, the
// document object the engine expects back, and the sub-format list.
#include <cstring>

#include "frame/byte_order.h"
#include "frame/filter_record.h"
#include "frame/host_memory.h"
#include "mac/errors.h"
#include "pdfimage/pdfimage_filter.h"

namespace pdfimage {
namespace {

// Answers the engine's list, write and close commands along one path: filter_main fills a filter
// record, read_filter_to_cofif wraps it in a new document object, and read_filter picks the work
// by mode. The record lives on filter_main's stack, so results must leave it before the call
// returns: the list handle through the parameter block's unused70, the document handle through its
// document field. The document object is disposed here, except after a write that hands it over.
constexpr long kAllocNoRoom = 12291;  // 0x3003
constexpr long kAllocTooBig = tv_err::kNoMemory;
// The list builder turns this answer into success, unlike the two codes above.
constexpr long kAllocNoBlock = -2101;

// A name may take at most 31 bytes: its length byte comes first and the type starts at offset 32.
// The fifth character of type and id is the terminator, which is not copied into the list.
struct subformat {
    const char* name;
    char type[5];
    char id[5];
};

// Types and ids are written in reading order: 'jp2 ' and 'EXR ' end in a blank.
constexpr subformat kSubformats[kListEntries] = {
    {"BMP", "BMPf", "bmp0"},       {"JPEG", "JPEG", "jpg0"}, {"JPEG 2000 Image", "jp2 ", "jp20"},
    {"Photoshop", "8BPS", "psd0"}, {"GIF", "GIFf", "gif0"},  {"PNG", "PNGf", "png0"},
    {"TIFF", "TIFF", "tif0"},      {"EXR", "EXR ", "exr0"},
};

void fill_list(unsigned char* list) {
    std::memset(list, 0, kListSize);
    for (long i = 0; i < kListEntries; ++i) {
        // The third entry, for example, starts at byte 120 with the length 15, followed by "JPEG
        // 2000 Image"; the bytes between the fields stay zero.
        unsigned char* e = list + i * kListEntrySize;
        size_t n = std::strlen(kSubformats[i].name);
        e[0] = static_cast<unsigned char>(n);
        std::memcpy(e + 1, kSubformats[i].name, n);
        std::memcpy(e + 32, kSubformats[i].type, 4);
        std::memcpy(e + 48, kSubformats[i].id, 4);
    }
}

char** document_of(const filter_api_interface_io_rec& filter) { return static_cast<char**>(filter.document); }

// The dispose call gets a local copy of the handle, so the slot is cleared by hand; a second call
// then finds nothing to release.
void dispose_document(filter_api_interface_io_rec& filter) {
    char** doc = document_of(filter);
    if (doc) cofif_ourdisposehandle(filter.callback, &doc);
    filter.document = nullptr;
}

// Commands 118 and 120 carry the callback and both host values.
void begin_list_call(const plug_in_api_interface_io_rec* rec, int64_t mode,
                     filter_api_interface_io_rec* filter) {
    filter->mode = mode;
    filter->callback = rec->callback;
    filter->host_value_a = rec->host_value_a;
    filter->host_value_b = rec->host_value_b;
}

}  // namespace

char** list_handle(const filter_api_interface_io_rec* filter) {
    return reinterpret_cast<char**>(filter->zero104);
}

void set_list_handle(filter_api_interface_io_rec* filter, char** list) {
    filter->zero104 = reinterpret_cast<int64_t>(list);
}

long pdf_imgwrite_build_the_list(filter_api_interface_io_rec* filter) {
    if (filter == nullptr) return tv_err::kBadBlock;
    char** list = nullptr;
    long e = cofif_ournewhandle(filter->callback, &list, 0);
    if (e == 0) {
        long size = kListSize;
        // The handle is made empty and then grown to 480 bytes. A failed resize releases it and
        // answers kAllocTooBig, whatever code the resize gave.
        if (cofif_oursethandlesize(filter->callback, list, &size) != 0) {
            cofif_ourdisposehandle(filter->callback, &list);
            set_list_handle(filter, nullptr);
            return kAllocTooBig;
        }
        fill_list(reinterpret_cast<unsigned char*>(*list));
        set_list_handle(filter, list);
        return 0;
    }
    if (e == kAllocNoRoom || e == kAllocTooBig) {
        if (list) cofif_ourdisposehandle(filter->callback, &list);
        set_list_handle(filter, nullptr);
        return e;
    }
    // For the remaining codes the slot takes whatever handle the host left, which may be null, so
    // a caller must check the slot even after an answer of 0.
    set_list_handle(filter, list);
    return e == kAllocNoBlock ? 0 : e;
}

long read_filter(c_cofifdata* doc) {
    filter_api_interface_io_rec* filter = doc->get_filter_record();
    switch (filter->mode) {
        case 1:
            return pdf_imgwrite_build_the_list(filter);
        case 2: {
            c_pdfimage_filter run;
            return run.pdf_image_write(filter);
        }
        case 4:
            return kModeRefused;
        // The close command's mode 3 ends here, so the list is left untouched.
        default:
            return 0;
    }
}

long read_filter_to_cofif(filter_api_interface_io_rec* filter) {
    if (filter == nullptr || filter->callback == nullptr) return tv_err::kBadBlock;
    host_sel::callback_t cb = filter->callback;
    char** handle = nullptr;
    if (long e = cofif_ournewhandle(cb, &handle, static_cast<long>(c_cofifdata::kSize))) return e;
    cofif_ourhlock(cb, handle);
    // The handles after the text-document part and the temporary-file
    // list start empty; the text-document part is not this writer's.
    std::memset(*handle + c_cofifdata::kFontOff, 0, c_cofifdata::kSize - c_cofifdata::kFontOff);
    auto* doc = reinterpret_cast<c_cofifdata*>(*handle);
    // This must come before read_filter, which gets its filter record, and so its mode, from the
    // document.
    doc->set_data(filter);
    long result = read_filter(doc);
    reinterpret_cast<c_cofifdata*>(*handle)->set_call_back_function(cb);
    // The slot is filled even when the result is an error, so a caller has a document to dispose
    // or pass on in that case too.
    filter->document = handle;
    cofif_ourhunlock(cb, handle);
    return result;
}

long filter_main(plug_in_api_interface_io_rec* rec) {
    filter_api_interface_io_rec filter;
    begin_filter_record(rec, &filter);
    if (rec == nullptr) return 0;
    auto* param = static_cast<plugin_param_block*>(rec->param_block);
    if (param == nullptr) return 0;

    switch (rec->command) {
        case plugin_cmd::kOpen: {
            if (param->sub_command != 1) return 0;
            begin_list_call(rec, 1, &filter);
            long r = read_filter_to_cofif(&filter);
            if (r == 0) {
                char** list = list_handle(&filter);
                // The pointer itself is copied, not the list; the close command reads it back from
                // the same bytes.
                std::memcpy(param->unused70, &list, sizeof list);
            }
            // The object is never the engine's for this command, whatever
            // the answer.
            dispose_document(filter);
            return r;
        }
        case plugin_cmd::kClose: {
            if (param->sub_command != 3) return 0;
            begin_list_call(rec, 3, &filter);
            char** list = nullptr;
            std::memcpy(&list, param->unused70, sizeof list);
            set_list_handle(&filter, list);  // the engine's; not released here
            long r = read_filter_to_cofif(&filter);
            dispose_document(filter);
            return r;
        }
        case plugin_cmd::kWrite: {
            fill_write_filter_record(rec, param, &filter);
            if (param->kind != plugin_cmd::kKindPictures) return 0;
            long r = read_filter_to_cofif(&filter);
            // For other sub-commands even a failed write passes the document on, so it must not be
            // disposed here as well.
            if (param->sub_command == 4)
                dispose_document(filter);
            else if (document_of(filter))
                param->document = document_of(filter);  // the engine takes it over
            return r;
        }
        default:
            return 0;
    }
}

}  // namespace pdfimage
