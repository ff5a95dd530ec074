/*
 * Answers the frame's memory requests with handle and pointer calls from the platform. Each
 * request is counted first, then checked against the refusals, and only then carried out, so
 * refused calls are counted too. The counts and refusals are shared by the whole process under one
 * lock, so a test that needs fresh numbers must call reset.
 */
#include "test_host.h"

#include <mutex>

#include "mac/mac.h"

namespace {
std::mutex g_lock;
std::map<long, int> g_calls;
std::map<long, long> g_refused;
}  // namespace

namespace test_host {

int calls(long selector) {
    std::lock_guard<std::mutex> l(g_lock);
    auto it = g_calls.find(selector);
    return it == g_calls.end() ? 0 : it->second;
}

// Lifts refusals as well as clearing counts, so refuse must be called after it.
void reset() {
    std::lock_guard<std::mutex> l(g_lock);
    g_calls.clear();
    g_refused.clear();
}

void refuse(long selector, long code) {
    std::lock_guard<std::mutex> l(g_lock);
    g_refused[selector] = code;
}

long callback(long selector, void* a, void* b) {
    {
        // The lock covers only the two maps and is released before any memory work.
        std::lock_guard<std::mutex> l(g_lock);
        ++g_calls[selector];
        auto it = g_refused.find(selector);
        if (it != g_refused.end() && it->second != 0) return it->second;
    }
    auto* slot = static_cast<long*>(b);
    switch (selector) {
        case host_sel::kNewPointer: {
            char* p = NewPtrClear(*slot);
            *static_cast<char**>(a) = p;
            return p ? 0 : MemError();
        }
        case host_sel::kNewHandle: {
            char** h = NewHandleClear(*slot);
            *static_cast<char***>(a) = h;
            return h ? 0 : MemError();
        }
        case host_sel::kResizePointer:
            return tvmac_ResizePtrMoving(static_cast<char**>(a), *slot);
        case host_sel::kResizeHandle:
            SetHandleSize(*static_cast<char***>(a), *slot);
            return MemError();
        case host_sel::kDisposeHandle:
            DisposeHandle(*static_cast<char***>(a));
            return 0;
        // Takes the pointer itself in a, whereas resizing and size queries take the address of the
        // variable holding it.
        case host_sel::kDisposePointer:
            DisposePtr(static_cast<char*>(a));
            return 0;
        case host_sel::kLockHandle:
            HLock(*static_cast<char***>(a));
            return 0;
        case host_sel::kUnlockHandle:
            HUnlock(*static_cast<char***>(a));
            return 0;
        case host_sel::kHandleSize:
            *slot = GetHandleSize(*static_cast<char***>(a));
            return 0;
        case host_sel::kPointerSize:
            *slot = GetPtrSize(*static_cast<char**>(a));
            return 0;
        default:
            return -1;
    }
}

}  // namespace test_host
