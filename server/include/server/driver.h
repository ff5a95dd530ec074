// One conversion through the engine: choose the writer list, rework the
// options, read, write, dispose. Progress goes to the client as progress
// messages; a pending cancel stops the conversion at its next progress point.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/records.h"
#include "mac/files.h"

namespace tvserver {

// The four cancel flags; selector 1 names flag 0, 2 flag 1, 4 flag 2, 8 flag 3.
extern std::atomic<uint64_t> app_request_cancel[4];
// The flag of a cancel selector, null for any other value.
std::atomic<uint64_t>* cancel_flag(uint32_t selector);

// Converts with the writer at writer_index of the document writer list (the
// image writer list for image kinds). Returns 0 or an error code: -4960 no
// engine, 65551 no such writer, else the engine's read or write result. The
// options record is changed in place. Borrows everything it is given.
long convert_file(FSRef* source, FSRef* destination, conversion_options* options, long writer_index);

// The engine's progress callback: reference points at offset 56 of the
// options record. Returns 0 to go on, 17952 to stop.
long progress_callback(unsigned long stage, unsigned long value, void* reference);

}  // namespace tvserver
