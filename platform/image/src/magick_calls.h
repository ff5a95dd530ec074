// What the image library's module offers the encoders: the library is
// loaded with the module, on the first encode that needs it.
#pragma once

#include "image/encode.h"

namespace tvimage {

struct magick_calls {
    // True when the library's coder of that name writes.
    bool (*writes)(const char* coder);
    // Packed rows of `width` pixels laid out as `map` ("BGRP", "RGB") into
    // a new file at `path`, as the coder writes them.
    long (*write_pixels)(const void* rows, int width, int height, const char* map, const char* coder,
                         bool lossy, const encode_options* options, const char* path);
    // The picture in the file `from`, decoded, into `to` by the coder.
    long (*convert)(const char* from, const char* coder, bool lossy, const encode_options* options,
                    const char* to);
};

// The module's file name, found beside the code that loads it, and the one
// name it exports: a function answering its calls.
constexpr char kMagickModule[] = "tvimage_magick.so";
constexpr char kMagickEntry[] = "tvimage_magick_calls";
using magick_entry = const magick_calls* (*)();

}  // namespace tvimage
