// Drawings: the shapes of a picture container.
#include "RtfInternal.h"

namespace rtf {

long c_rtfwritefilter::rtf_write_graphic(c_object* object) {
    (void)object;
    return 0;
}

}  // namespace rtf
