// One conversion through the engine: choose the writer list, rework the
// options, read, write, dispose. Progress goes to the client as progress
// messages; a pending cancel, a broken connection or the conversion's
// deadline stops it at its next progress point, through the engine's own
// cancel (the progress callback's answer).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/records.h"
#include "mac/files.h"

namespace tvserver {

struct server_context;

// Converts with the writer at writer_index of the context's document writer
// list (the image writer list for image kinds). Returns 0 or an error code:
// -4960 no engine, 65551 no such writer, 4997 the conversion outlived the
// server's conversion time-out, else the engine's read or write result. The
// options record is changed in place. Borrows everything it is given.
long convert_file(server_context& ctx, FSRef* source, FSRef* destination, conversion_options* options,
                  long writer_index);

// The engine's progress callback: reference points at offset 56 of the
// options record. Returns 0 to go on, 17952 to stop. Stages 2 to 6 are sent
// to the client; stage 7 is our engine's poll from a thread of its own while
// a page is read, answered without sending. A conversion stops at the first
// point after its deadline, and at a reported stage or a poll when its cancel
// flag is set (the flag is taken). Outside a conversion only the send counts.
long progress_callback(unsigned long stage, unsigned long value, void* reference);

}  // namespace tvserver
