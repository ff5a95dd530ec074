// Selectors 132 (get a resource of the current resource file) and 130
// (release it). Two callers pass the arguments of 132 in opposite orders:
// the Office model gives {id, type}, the binary writers {type, id}. A
// four-character type (four printable bytes) is told from a 16-bit id.
#include "host_internal.h"

namespace host {
namespace {

bool looks_like_type(int64_t v) {
    if (v < 0x20202020 || v > 0x7E7E7E7E) return false;
    for (int i = 0; i < 4; ++i) {
        int c = static_cast<int>((v >> (8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

bool looks_like_id(int64_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

long resource_selector(long selector, void* a, void* b) {
    if (selector == 130) {
        int64_t v = 0;
        if (!read_slot(a, &v)) return engine_err::kParam;
        Handle h = reinterpret_cast<Handle>(v);
        if (!h || !IsHandleValid(h)) return engine_err::kBadBlock;
        ReleaseResource(h);
        return 0;
    }
    int64_t va = 0, vb = 0;
    if (!read_slot(a, &va) || !read_slot(b, &vb)) return engine_err::kParam;
    int64_t type = 0, id = 0;
    if (looks_like_type(va) && looks_like_id(vb)) {
        type = va;
        id = vb;
    } else if (looks_like_type(vb) && looks_like_id(va)) {
        type = vb;
        id = va;
    } else {
        return engine_err::kParam;
    }
    Handle h = Get1Resource(static_cast<ResType>(type), static_cast<ResID>(id));
    if (!h) {
        OSErr e = ResError();
        return e == memFullErr ? engine_err::kNoMemory : engine_err::kResourceNotFound;
    }
    write_ptr(a, h);
    return 0;
}

}  // namespace host
