#include "test_host.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "frame/host_selectors.h"

namespace ooxml_test {
namespace {
std::mutex g_mutex;
std::map<char**, std::vector<char>*> g_handles;
std::map<char*, std::vector<char>*> g_pointers;
long g_budget = -1;

bool Spend() {
    if (g_budget < 0) return true;
    if (g_budget == 0) return false;
    --g_budget;
    return true;
}
}  // namespace

long Callback(long selector, void* a, void* b) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto* slot = static_cast<int64_t*>(b);
    switch (selector) {
        case host_sel::kNewHandle: {
            if (!Spend() || *slot < 0) return tv_err::kBadBlock;
            auto* bytes = new std::vector<char>(static_cast<size_t>(*slot) + 1, 0);
            char** master = new char*(bytes->data());
            g_handles[master] = bytes;
            *static_cast<char***>(a) = master;
            return 0;
        }
        case host_sel::kResizeHandle: {
            char** h = *static_cast<char***>(a);
            auto it = g_handles.find(h);
            if (it == g_handles.end() || *slot < 0 || !Spend()) return tv_err::kBadBlock;
            // Always move the block so that stale pointers show up under ASan.
            auto* moved = new std::vector<char>(static_cast<size_t>(*slot) + 1, 0);
            std::memcpy(moved->data(), it->second->data(), std::min(moved->size(), it->second->size()) - 1);
            delete it->second;
            it->second = moved;
            *h = moved->data();
            return 0;
        }
        case host_sel::kDisposeHandle: {
            char** h = *static_cast<char***>(a);
            auto it = g_handles.find(h);
            if (it == g_handles.end()) return tv_err::kBadBlock;
            delete it->second;
            delete h;
            g_handles.erase(it);
            return 0;
        }
        case host_sel::kHandleSize: {
            auto it = g_handles.find(*static_cast<char***>(a));
            *slot = it == g_handles.end() ? 0 : static_cast<int64_t>(it->second->size() - 1);
            return it == g_handles.end() ? tv_err::kBadBlock : 0;
        }
        case host_sel::kNewPointer: {
            if (!Spend() || *slot < 0) return tv_err::kBadBlock;
            auto* bytes = new std::vector<char>(static_cast<size_t>(*slot) + 1, 0);
            g_pointers[bytes->data()] = bytes;
            *static_cast<char**>(a) = bytes->data();
            return 0;
        }
        case host_sel::kDisposePointer: {
            auto it = g_pointers.find(static_cast<char*>(a));
            if (it == g_pointers.end()) return tv_err::kBadBlock;
            delete it->second;
            g_pointers.erase(it);
            return 0;
        }
        case host_sel::kPointerSize: {
            auto it = g_pointers.find(*static_cast<char**>(a));
            *slot = it == g_pointers.end() ? 0 : static_cast<int64_t>(it->second->size() - 1);
            return it == g_pointers.end() ? tv_err::kBadBlock : 0;
        }
        case host_sel::kLockHandle:
        case host_sel::kUnlockHandle:
            return 0;
        default:
            return tv_err::kBadBlock;
    }
}

long LiveBlocks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<long>(g_handles.size() + g_pointers.size());
}

void FailAfter(long successes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_budget = successes;
}

void NoFailures() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_budget = -1;
}

std::string HandleText(char** handle) {
    if (!handle) return {};
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_handles.find(handle);
    if (it == g_handles.end()) return {};
    return std::string(*handle, it->second->size() - 1);
}
}  // namespace ooxml_test
