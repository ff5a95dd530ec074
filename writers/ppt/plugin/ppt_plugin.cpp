// The presentation binary writer plug-in: the frame's entry calls this.
#include "frame/document.h"
#include "ppt/PowerPointFilter.h"

long c_cofifdata::write_filter() { return ppt_write_filter(this); }
