// Calls shared between the parts of the platform library (not exported).
#pragma once

#include <string>

#include "mac/files.h"
#include "mac/types.h"

namespace tvmac {

// Serial number of a live handle (unique for the process' life), 0 when the
// handle is not live. Lets a table of handles tell a disposed handle from a
// new one made at the same address.
uint64_t handle_serial(Handle h);
void set_resource_flag(Handle h, bool on);
bool has_resource_flag(Handle h);

// Path registry.
uint64_t register_path(const std::string& path);  // canonical path -> id
bool ref_id(const FSRef* ref, uint64_t* id);
bool id_path(uint64_t id, std::string* path);
bool ref_path(const FSRef* ref, std::string* path);
void make_ref(uint64_t id, FSRef* ref);
OSErr errno_to_oserr(int err);

// Mac Roman <-> UTF-8 for the names in length-prefixed strings.
bool macroman_to_utf8(const unsigned char* bytes, size_t length, std::string* out);
bool utf8_to_macroman(const std::string& text, std::string* out);

}  // namespace tvmac
