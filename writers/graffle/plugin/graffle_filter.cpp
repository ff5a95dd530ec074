// The diagram writer plug-in: the frame's entry calls this.
#include "graffle/write_filter.h"

long c_cofifdata::write_filter() { return graffle::write_filter(this); }
