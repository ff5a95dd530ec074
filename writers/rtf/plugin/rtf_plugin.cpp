// The RTF writer plug-in: the frame's entry calls this.
#include "frame/document.h"
#include "rtf/RtfFilter.h"

long c_cofifdata::write_filter() { return rtf_write_filter(this); }
