// An in-process stand-in for the reading engine's entry, answering the
// translator query and the read, write and dispose steps the way the server
// relies on, and recording what the server handed it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/records.h"

namespace fake {

struct seen {
    int64_t writer_id = -1;
    int64_t reader_id = -1;
    uint32_t kind_at_read = 0;
    uint32_t kind_at_write = 0;
    uint8_t page_background_at_read = 0, page_background_at_write = 0;  // option byte 45
    std::u16string password;                                            // slot 2 up to its zero unit
    bool password_set = false;
    std::vector<std::string> fonts;  // slots 4..11, "" when null
    std::u16string title;            // web-page record's first field
    std::vector<uint8_t> sheet;      // spreadsheet record when slot 12 holds it
    std::string source, destination;
};

struct state {
    std::mutex m;
    seen last;
    std::atomic<int> reads{0}, writes{0}, disposes{0};
    // Read blocks in progress stage 3 until the callback stops it.
    std::atomic<bool> wait_for_cancel{false};
    std::atomic<int> wait_rounds{1000};  // 5 ms each; then the read fails
    // While waiting, stage 7 is asked from a thread of its own instead of
    // stage 3 from the reading thread (a page that takes long to read).
    std::atomic<bool> poll_from_thread{false};
    std::atomic<bool> skip_pages{true};  // put {2: 4, 9} into slot 1
    // Called before each progress call with its stage (tests; set while no conversion runs).
    std::function<void(unsigned long)> before_progress;
};

extern state g;

long entry(long selector, void* record, void* ref);

// Readers ("PDF"), document writers and one image writer ("PNG"); the
// translator numbers identify the writers:
//   100 "Rich Text", 101 "Plain Text", 102 "Rich Text Format 2",
//   103 "Unicode UTF-16 Windows", 104 "HTML", 200 "PNG", 300 "PDF".
constexpr int64_t k_plain = 101, k_rich2 = 102, k_utf16 = 103, k_html = 104, k_png = 200;

// Codes the fake read and write give for sources ending ".bad" and
// destinations ending ".fail".
constexpr long k_read_error = 65550;
constexpr long k_write_error = 12345;

}  // namespace fake
