// Shared helpers of the host callback's sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/host_callback.h"
#include "mac/mac.h"

namespace host {

// Reads and writes an 8-byte slot the caller passed; null gives false.
inline bool read_slot(const void* p, int64_t* out) {
    if (!p) return false;
    std::memcpy(out, p, sizeof *out);
    return true;
}
inline bool write_slot(void* p, int64_t v) {
    if (!p) return false;
    std::memcpy(p, &v, sizeof v);
    return true;
}
inline bool write_ptr(void* p, const void* v) {
    if (!p) return false;
    std::memcpy(p, &v, sizeof v);
    return true;
}
inline void* read_ptr(const void* p) {
    void* v = nullptr;
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}

// The handle a selector names: `a` may be the handle itself or the address
// of a variable holding it. Null when neither is a live handle.
Handle resolve_handle(void* a);
// The same for pointer blocks.
Ptr resolve_pointer(void* a);

// Path of an FSRef; empty when the reference is not valid.
std::string ref_path(const void* ref);
// True when `path` lies inside the process's private temporary folder.
bool inside_temp_root(const std::string& path);
// The conversion of the calling thread, or null.
tv_conversion* current_conversion();
// Working folders made by selector 87 outside the private temporary folder
// (beside an output on another file system): the only such folders that
// selector 88 may remove.
void register_work_folder(const std::string& path);
bool take_work_folder(const std::string& path);
// A working folder's large parts are deflated while they are written
// (compress.cpp), from when selector 87 makes it until it is removed.
void stream_parts_in(const std::string& folder);
void stop_streaming_parts_in(const std::string& folder);
// Length-prefixed Mac Roman name to UTF-8.
std::string pascal_to_utf8(const unsigned char* p);
// Mac Roman bytes to UTF-8.
std::string roman_to_utf8(const char* s, size_t n);

// The form-field record of a control as delivered, from its stored form
// (engine/form_fields.h): its texts in new blocks, which the writer owns
// (those it leaves go when the conversion ends). False when a block cannot
// be made; a damaged stored record gives a record without texts.
bool deliver_form_field(const uint8_t* stored, size_t len, std::vector<uint8_t>& out);

long memory_selector(long selector, void* a, void* b);
long resource_selector(long selector, void* a, void* b);
long file_selector(long selector, void* a, void* b);
long text_selector(long selector, void* a, void* b);
long compress_selector(long selector, void* a, void* b);
long picture_selector(long selector, void* a, void* b);
long progress_selector(long selector, void* a, void* b);
// kDrawPage (frame/page_pixels.h).
long draw_page_selector(void* a, void* b);

// cairo, libzip, libdeflate and nettle, loaded on first use
// (lazy_calls.h): 0 once loaded, engine_err::kLibraryMissing when the
// library or one of its entry points the host calls is missing. Checked
// before the library's first call.
long cairo_library();
long zip_library();
long deflate_library();
long nettle_library();

}  // namespace host
