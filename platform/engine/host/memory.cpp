// Selectors 121 to 129 and 134: blocks and handles through the platform's
// live-block table, so a block never made, or already freed, answers 8192.
#include "host_internal.h"

namespace host {

Handle resolve_handle(void* a) {
    if (!a) return nullptr;
    if (IsHandleValid(static_cast<Handle>(a))) return static_cast<Handle>(a);
    Handle h = static_cast<Handle>(read_ptr(a));
    return (h && IsHandleValid(h)) ? h : nullptr;
}

Ptr resolve_pointer(void* a) {
    if (!a) return nullptr;
    if (IsPointerValid(static_cast<Ptr>(a))) return static_cast<Ptr>(a);
    Ptr p = static_cast<Ptr>(read_ptr(a));
    return (p && IsPointerValid(p)) ? p : nullptr;
}

namespace {

long size_from(void* b, int64_t* size) {
    if (!read_slot(b, size)) return engine_err::kParam;
    if (*size < 0) return engine_err::kParam;
    return 0;
}

}  // namespace

long memory_selector(long selector, void* a, void* b) {
    int64_t size = 0;
    switch (selector) {
        case 121: {  // new pointer block into the variable at a
            if (!a) return engine_err::kParam;
            if (long e = size_from(b, &size)) return e;
            Ptr p = NewPtrClear(size);
            if (!p) return engine_err::kNoMemory;
            write_ptr(a, p);
            return 0;
        }
        case 122: {  // new handle into the variable at a
            if (!a) return engine_err::kParam;
            if (long e = size_from(b, &size)) return e;
            Handle h = NewHandleClear(size);
            if (!h) return engine_err::kNoMemory;
            write_ptr(a, h);
            return 0;
        }
        case 123: {  // resize pointer block in place: callers keep copies of its address
            if (!a) return engine_err::kParam;
            if (long e = size_from(b, &size)) return e;
            Ptr p = static_cast<Ptr>(read_ptr(a));
            if (!p || !IsPointerValid(p)) return engine_err::kBadBlock;
            SetPtrSize(p, size);
            return MemError() == noErr ? 0 : engine_err::kNoMemory;
        }
        case 124: {  // resize handle
            Handle h = resolve_handle(a);
            if (!h) return engine_err::kBadBlock;
            if (long e = size_from(b, &size)) return e;
            SetHandleSize(h, size);
            return MemError() == noErr ? 0 : engine_err::kNoMemory;
        }
        case 125: {
            Handle h = resolve_handle(a);
            if (!h) return engine_err::kBadBlock;
            DisposeHandle(h);
            return 0;
        }
        case 126: {  // the block itself, never a variable: a stale block is not read
            Ptr p = (a && IsPointerValid(static_cast<Ptr>(a))) ? static_cast<Ptr>(a) : nullptr;
            if (!p) return engine_err::kBadBlock;
            DisposePtr(p);
            return 0;
        }
        case 127:
        case 128: {
            Handle h = resolve_handle(a);
            if (!h) return engine_err::kBadBlock;
            if (selector == 127)
                HLock(h);
            else
                HUnlock(h);
            return 0;
        }
        case 129: {
            Handle h = resolve_handle(a);
            if (!h) return engine_err::kBadBlock;
            if (!write_slot(b, GetHandleSize(h))) return engine_err::kParam;
            return 0;
        }
        case 134: {
            Ptr p = resolve_pointer(a);
            if (!p) return engine_err::kBadBlock;
            if (!write_slot(b, GetPtrSize(p))) return engine_err::kParam;
            return 0;
        }
        default:
            return engine_err::kParam;
    }
}

}  // namespace host
