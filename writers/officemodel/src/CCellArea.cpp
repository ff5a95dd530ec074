// The content of a cell: the text, graphics, images, annotations and nested
// tables of the cell's area, read by the document's area processing.
#include <new>

#include "frame/cofif.h"
#include "officemodel/CCell.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CTable.h"
#include "officemodel/CommonObject.h"

long CCellAreaInformation::ProcessCellAreaInformation(c_cofifdata* cofif, c_area* area, c_object** objects,
                                                      void* options, AnnotationData* pool) {
    // Without an area the content stays as it is.
    if (area == nullptr || cofif == nullptr) return 0;
    CommonObject common;
    CCommonUtilities::InitializeCommonObject(wrapper, &common);
    common.m_tables.SetSharedGrid(nullptr);
    common.m_graphics = graphics;
    common.m_text = text;
    common.m_images = images;
    common.m_annotations = annotations;
    long err = CCommonUtilities::ProcessCurrentArea(wrapper, area, objects, *cofif, nullptr, options, pool,
                                                    nullptr, &common);
    // What the area gave stays with the content, also after a failure, so
    // that the content's disposal releases it.
    graphics = common.m_graphics;
    text = common.m_text;
    images = common.m_images;
    annotations = common.m_annotations;
    if (common.m_tables.GetTableCount() > 0 && tables == nullptr) {
        char* block = nullptr;
        long allocated = wrapper.NewPointer(&block, static_cast<long>(sizeof(CTableList)));
        if (allocated != 0) {
            common.m_tables.DisposeTableList();
            return err != 0 ? err : allocated;
        }
        tables = new (block) CTableList(common.m_tables);
    } else {
        common.m_tables.DisposeTableList();
    }
    return err;
}
