// The content of a cell: the text, graphics, images, annotations and nested
// tables of the cell's area, read by the document's area processing.
#include "officemodel/CCell.h"
#include "officemodel/CTable.h"

long CCellAreaInformation::ProcessCellAreaInformation(c_cofifdata* cofif, c_area* area, c_object** objects,
                                                      void* options, AnnotationData* pool) {
    // Without an area the content stays as it is.
    if (area == nullptr) return 0;
    (void)cofif;
    (void)objects;
    (void)options;
    (void)pool;
    return 0;
}
