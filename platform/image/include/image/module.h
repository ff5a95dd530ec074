// Libraries loaded on first use. A conversion that never renders a picture
// nor packs an archive never maps the libraries that do (the image library
// and what it pulls in, cairo, libzip with libcrypto): each of them costs
// the process its relocated data and start-up pages, a quarter of the
// memory a small conversion takes.
#pragma once

#include <cstddef>

namespace tvmodule {

// One of our own modules by its file name ("tvimage_magick.so"), looked
// for beside the program or library whose code asks, in the folder above
// it (the writer plug-ins sit in a folder below the bundle), then beside
// the running program. Loaded once; null when it is not found or does not
// load.
void* open_module(const char* file_name);

// A system library by its run-time name ("libcairo.so.2"), found as the
// system finds libraries; loaded once; null when missing.
void* open_library(const char* soname);

// Looks up `n` names in `handle` into `slots`; true when every one is
// found (the slots of those that are not are left null).
bool resolve(void* handle, const char* const* names, void** slots, size_t n);

}  // namespace tvmodule
