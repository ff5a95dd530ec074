// The plain text file writer plug-in: the frame's entry calls this.
#include "text/plain_text.h"

long c_cofifdata::write_filter() { return plain_text::write_filter(this); }
