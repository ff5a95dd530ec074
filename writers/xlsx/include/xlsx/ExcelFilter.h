// The spreadsheet writer's step of a conversion: reads the delivered document
// into the Office model, has CExcelWorkBook write and pack the workbook, and
// releases the model and every temporary file on every path.
#pragma once

class c_cofifdata;

// 0 or the first non-zero code of the model reader, the workbook build or
// the model's disposal. The delivered document is only read.
long xlsx_write_filter(c_cofifdata* document);
