// The checked table of 32-bit tokens.
#include "gui/handles.h"

namespace gui {

HandleTable& HandleTable::Global() {
    static HandleTable table;
    return table;
}

int32_t HandleTable::RegisterRaw(void* p, const std::type_info& type) {
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_object_.find(p);
    if (it != by_object_.end()) {
        auto e = by_token_.find(it->second);
        // The same object under the same type keeps its token. Under another type it gets a
        // further token, and by_object_ then points to the newest.
        if (e != by_token_.end() && e->second.type == std::type_index(type)) return it->second;
    }
    // Positive tokens only, never reused: a stale token can never name a
    // newer object.
    if (next_ == INT32_MAX) return 0;
    const int32_t token = next_++;
    by_token_.emplace(token, Entry{p, std::type_index(type)});
    by_object_[p] = token;
    return token;
}

void* HandleTable::GetRaw(int32_t token, const std::type_info& type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_token_.find(token);
    // The type must match the registered one exactly; a base or derived type gives null.
    if (it == by_token_.end() || it->second.type != std::type_index(type)) return nullptr;
    return it->second.object;
}

void HandleTable::Release(int32_t token) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_token_.find(token);
    if (it == by_token_.end()) return;
    auto o = by_object_.find(it->second.object);
    // An older token of the object may be released while by_object_ already names a newer one,
    // which must stay.
    if (o != by_object_.end() && o->second == token) by_object_.erase(o);
    by_token_.erase(it);
}

void HandleTable::ReleaseObject(const void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An object registered under several types has several tokens, so the whole table is searched.
    // The table holds plain pointers: an entry left behind could hand its token to a new object at
    // the same address.
    for (auto it = by_token_.begin(); it != by_token_.end();) {
        if (it->second.object == p)
            it = by_token_.erase(it);
        else
            ++it;
    }
    by_object_.erase(p);
}

size_t HandleTable::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return by_token_.size();
}

}  // namespace gui
