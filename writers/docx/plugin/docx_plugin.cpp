// The word-processing writer plug-in: the frame's entry calls this.
#include "docx/WordFilter.h"
#include "frame/document.h"

long c_cofifdata::write_filter() { return docx_write_filter(this); }
