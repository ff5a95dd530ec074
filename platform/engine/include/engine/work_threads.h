// How many threads share the engine's work on a document: its pages' read,
// and a large block's deflating in chunks. One per core, at most 4;
// TV_READER_THREADS sets it, up to 8 (1: the calling thread alone).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace nuvik {

inline unsigned work_threads() {
    constexpr unsigned kMaxThreads = 8, kDefaultThreads = 4;
    if (const char* env = std::getenv("TV_READER_THREADS"); env && *env) {
        long v = std::atol(env);
        return unsigned(std::max(1L, std::min(long(kMaxThreads), v)));
    }
    return std::max(1u, std::min(kDefaultThreads, std::thread::hardware_concurrency()));
}

}  // namespace nuvik
