// The presentation writer plug-in: the frame's entry calls this.
#include "frame/document.h"
#include "pptx/PPTWrite.h"

long c_cofifdata::write_filter() { return pptx_write_filter(this); }
