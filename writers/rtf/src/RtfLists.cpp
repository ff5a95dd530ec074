// The list table and the list-override table.
#include "RtfInternal.h"

namespace rtf {

long c_rtfwritefilter::rtf_writelisttbl() { return 0; }

}  // namespace rtf
