#include "xlsx/ExcelFilter.h"

#include "frame/document.h"
#include "xlsx/ExcelWorkBook.h"

long xlsx_write_filter(c_cofifdata* cofif) {
    CDocument document;
    long err = read_delivered_document(cofif, document);
    if (err != 0) return err;
    // The workbook shares the model's handles: from here on exactly one of
    // the two releases them.
    CExcelWorkBook workbook;
    if ((err = workbook.Initialize(document)) != 0) {
        document.DisposeDocument();
        return err;
    }
    if ((err = workbook.BuildExcelWorkBook()) != 0) {
        workbook.CleanUp();
        return err;
    }
    // The pictures' temporary files go once the package holds their copies.
    workbook.images.DeleteSourcesAndDispose(workbook.host);
    return document.DisposeDocument();
}
