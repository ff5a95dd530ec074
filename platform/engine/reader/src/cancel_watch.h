// Stopping a read inside a page. MuPDF polls a cookie while it interprets
// a page, but the callers' cancel requests arrive through callbacks that
// only the reading side may call at page ends. The watch asks a
// thread-safe question on a thread of its own about ten times a second and
// stops the document's reading (rd_cancel) when it answers yes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fz_adapter.h"

namespace reader {

class cancel_watch {
  public:
    // `doc` is borrowed until the watch goes; an empty `cancelled` starts
    // no thread.
    cancel_watch(rd_doc* doc, std::function<bool()> cancelled);
    // The same over the documents of a read on several threads: all of
    // them stop.
    cancel_watch(std::vector<rd_doc*> docs, std::function<bool()> cancelled);
    // The same with `stop` doing the stopping, for documents that open and
    // close while the watch runs.
    cancel_watch(std::function<void()> stop, std::function<bool()> cancelled);
    // Stops asking and waits for the thread.
    ~cancel_watch();
    cancel_watch(const cancel_watch&) = delete;
    cancel_watch& operator=(const cancel_watch&) = delete;

  private:
    void run();

    std::function<void()> stop_;
    std::function<bool()> cancelled_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace reader
