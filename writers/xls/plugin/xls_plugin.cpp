// The workbook writer plug-in: the frame's entry calls this.
#include "frame/document.h"
#include "xls/ExcelBinaryFilter.h"

long c_cofifdata::write_filter() { return xls_write_filter(this); }
