// The spreadsheet writer plug-in: the frame's entry calls this.
#include "frame/document.h"
#include "xlsx/ExcelFilter.h"

long c_cofifdata::write_filter() { return xlsx_write_filter(this); }
