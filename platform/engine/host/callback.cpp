// The host callback's dispatch: one family of services per source file.
#include "frame/host_selectors.h"
#include "frame/page_pixels.h"
#include "host_internal.h"

// Routes a request by its selector number to one handler, passing `a` and `b` on unchecked, so
// null pointers reach the handlers, and returns the handler's result unchanged.
extern "C" long tv_host_callback(long selector, void* a, void* b) {
    switch (selector) {
        case 121:
        case 122:
        case 123:
        case 124:
        case 125:
        case 126:
        case 127:
        case 128:
        case 129:
        case 134:
            return host::memory_selector(selector, a, b);
        case 130:
        case 132:
            return host::resource_selector(selector, a, b);
        case 37:
        case 38:
        case 44:
        case 75:
        case 76:
        case 84:
        case 87:
        case 88:
            return host::file_selector(selector, a, b);
        case 41:
        case 42:
        case 43:
        case 60:
        case 61:
        case 62:
        case 73:
            return host::text_selector(selector, a, b);
        // compress_selector tests for 67 and 89 and takes any other number for 86, so a selector
        // added here needs its own branch there.
        case 67:
        case 86:
        case 89:
            return host::compress_selector(selector, a, b);
        case 54:
        case 85:
            return host::picture_selector(selector, a, b);
        case 21:
        case 78:
            return host::progress_selector(selector, a, b);
        case host_sel::kDrawPage:
            return host::draw_page_selector(a, b);
        // Gaps in the ranges, such as 131, also end here, with the code compress_selector gives
        // for a null `a`.
        default:
            return engine_err::kParam;
    }
}
