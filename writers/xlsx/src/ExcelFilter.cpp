#include "xlsx/ExcelFilter.h"

#include "officemodel/WriteThroughBuilder.h"
#include "xlsx/ExcelWorkBook.h"

long xlsx_write_filter(c_cofifdata* cofif) {
    CExcelWorkBook workbook;
    return write_through_builder(
        cofif, workbook, [](CExcelWorkBook& w) { return w.BuildExcelWorkBook(); },
        [](CExcelWorkBook& w) {
            // The pictures' temporary files go once the package holds their copies.
            w.images.DeleteSourcesAndDispose(w.host);
            return 0L;
        });
}
