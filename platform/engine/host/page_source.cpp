// Selector kDrawPage: a page of a document the read left open, drawn into a
// new handle of pixels (frame/page_pixels.h). The sources live in one table
// keyed by token, so a page request names its document without an address.
#include "engine/page_source.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "frame/page_pixels.h"
#include "host_internal.h"

namespace {

// Keeps open page sources in a table under number tokens and draws single pages from them.
// Adopting a source yields the token that a later page request carries; releasing by owner drops
// all of that owner's entries. A draw looks the token up under the mutex but runs outside it,
// holding its own share of the source, so a release in the meantime cannot destroy the source
// under it.
struct entry {
    const void* owner;
    std::shared_ptr<tv_page_source> source;
};

std::mutex g_mutex;
std::map<uint64_t, entry> g_sources;
// Guarded by g_mutex like the table; counting starts at 1, so a request with source 0 finds
// nothing.
uint64_t g_next_token = 1;

std::shared_ptr<tv_page_source> find(uint64_t token) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_sources.find(token);
    return it == g_sources.end() ? nullptr : it->second.source;
}

}  // namespace

uint64_t tv_host_adopt_page_source(const void* owner, std::unique_ptr<tv_page_source> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    uint64_t token = g_next_token++;
    g_sources[token] = entry{owner, std::shared_ptr<tv_page_source>(std::move(source))};
    return token;
}

void tv_host_release_page_sources(const void* owner) {
    if (!owner) return;
    std::vector<std::shared_ptr<tv_page_source>> closing;  // closed outside the lock
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto it = g_sources.begin(); it != g_sources.end();) {
            if (it->second.owner == owner) {
                // Moving the share out before the erase puts off any destructor until `closing`
                // goes, after the inner block has unlocked.
                closing.push_back(std::move(it->second.source));
                it = g_sources.erase(it);
            } else {
                ++it;
            }
        }
    }
}

namespace host {

long draw_page_selector(void* a, void* b) {
    Handle request = resolve_handle(a);
    if (!request || GetHandleSize(request) < Size(sizeof(tv_page_request)) || !b) return engine_err::kParam;
    // Cleared before the remaining checks, so each later failure leaves null in the caller's slot.
    write_ptr(b, nullptr);
    tv_page_request req;
    std::memcpy(&req, *request, sizeof req);
    if (req.magic != kPageRequestMagic) return engine_err::kParam;
    std::shared_ptr<tv_page_source> source = find(req.source);
    if (!source) return engine_err::kParam;

    tv_conversion* conv = current_conversion();
    auto cancelled = [conv] {
        if (!conv) return false;
        if (conv->cancel.load()) return true;
        if (conv->progress && conv->progress(nuvik_stage::kPoll, 0, conv->progress_ref) != 0) {
            // Remembered in the conversion, so later checks stop at the flag without calling
            // progress again.
            conv->cancel.store(true);
            return true;
        }
        return false;
    };
    if (cancelled()) return engine_err::kCancelled;
    Handle pixels = nullptr;
    tv_page_pixels head{kPagePixelsMagic, 0, 0, 0, req.dpi, 3};
    long rc = source->draw(
        req.page, req.dpi,
        [&](int width, int height, size_t row_bytes) -> unsigned char* {
            // Grants one buffer per draw; the stride must fit the header's 32-bit field.
            if (pixels || width <= 0 || height <= 0 || row_bytes > UINT32_MAX) return nullptr;
            size_t rows = row_bytes * size_t(height);
            // Dividing back exposes a wrapped product: 300 bytes by 200 rows gives 60000, and
            // 60000 / 200 is 300 again.
            if (rows / size_t(height) != row_bytes || rows > size_t(INT64_MAX) - sizeof head) return nullptr;
            pixels = NewHandle(Size(sizeof head + rows));
            if (!pixels) return nullptr;
            head.width = uint32_t(width);
            head.height = uint32_t(height);
            head.stride = uint32_t(row_bytes);
            return reinterpret_cast<unsigned char*>(*pixels) + sizeof head;
        },
        cancelled);
    // A draw that reports success without obtaining a buffer has produced no page.
    if (rc == 0 && !pixels) rc = engine_err::kUndecodable;
    if (rc != 0) {
        if (pixels) DisposeHandle(pixels);
        return rc;
    }
    std::memcpy(*pixels, &head, sizeof head);
    write_ptr(b, pixels);
    return 0;
}

}  // namespace host
