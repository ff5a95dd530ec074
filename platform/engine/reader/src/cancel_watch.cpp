#include "cancel_watch.h"

#include <chrono>

namespace reader {

namespace {
constexpr std::chrono::milliseconds kPollEvery{100};
}

cancel_watch::cancel_watch(rd_doc* doc, std::function<bool()> cancelled)
    : cancel_watch(std::vector<rd_doc*>{doc}, std::move(cancelled)) {}

cancel_watch::cancel_watch(std::vector<rd_doc*> docs, std::function<bool()> cancelled)
    : cancel_watch(
          [docs = std::move(docs)] {
              for (rd_doc* d : docs) rd_cancel(d);
          },
          std::move(cancelled)) {}

cancel_watch::cancel_watch(std::function<void()> stop, std::function<bool()> cancelled)
    : stop_(std::move(stop)), cancelled_(std::move(cancelled)) {
    if (cancelled_) thread_ = std::thread(&cancel_watch::run, this);
}

cancel_watch::~cancel_watch() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

// The question is asked as the read starts, then at each poll: a read
// cancelled before it began, and done within the first poll on a fast
// machine, would otherwise run to its end.
void cancel_watch::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    do {
        if (done_) return;
        if (cancelled_()) {
            stop_();
            return;
        }
    } while (!wake_.wait_for(lock, kPollEvery, [this] { return done_; }));
}

}  // namespace reader
