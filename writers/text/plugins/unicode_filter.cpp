// The Unicode text file writer plug-in: the frame's entry calls this.
#include "text/unicode_text.h"

long c_cofifdata::write_filter() { return unicode_text::write_filter(this); }
