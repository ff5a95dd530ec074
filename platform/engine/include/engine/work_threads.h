// How many threads share the engine's work on a document: its pages' read,
// and a large block's deflating in chunks. One per core, at most 4;
// TV_READER_THREADS sets it, up to 8 (1: the calling thread alone).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace nuvik {

inline unsigned work_threads() {
    constexpr unsigned kMaxThreads = 8, kDefaultThreads = 4;
    if (const char* env = std::getenv("TV_READER_THREADS"); env && *env) {
        long v = std::atol(env);
        return unsigned(std::max(1L, std::min(long(kMaxThreads), v)));
    }
    return std::max(1u, std::min(kDefaultThreads, std::thread::hardware_concurrency()));
}

// Runs `work` on this thread and on up to `threads` - 1 others, and waits
// for them all: where a thread cannot be started, the ones running (and
// this one) take its share, so `work` must take its items from a shared
// counter.
template <class Work>
void run_on_threads(size_t threads, const Work& work) {
    std::vector<std::thread> helpers;
    try {
        for (size_t t = 1; t < threads; t++) helpers.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : helpers) t.join();
}

}  // namespace nuvik
