/*
 * Collects the headers and footers of a document into one list, finds them again and frees them.
 * ProcessHeaderFooterData goes through each section and four area kinds, lets CCommonUtilities
 * turn a found area into a CommonObject, and hands its text, graphics and images to a record
 * tagged with section and kind. GetHeaderFooter searches by those two tags, and
 * DisposeHeaderFooterList releases what the records hold before the list itself.
 */
#include "officemodel/CHeaderFooter.h"

#include "frame/document.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CommonObject.h"

long CHeaderFooter::InitializeHeaderFooter(CWrapper wrapper) {
    m_text.InitializeText(wrapper);
    m_graphics.InitializeGraphics(wrapper);
    m_images.InitializeImagesList(wrapper);
    m_section = 0;
    m_kind = 0;
    m_frame = Rect{0, 0, 0, 0};
    return 0;
}

// All three parts are disposed even if one fails; the first error in the order text, graphics,
// images is returned.
long CHeaderFooter::DisposeHeaderFooter() {
    long err = m_text.DisposeText();
    const long graphics = m_graphics.DisposeGraphics();
    const long images = m_images.DisposeImagesList();
    if (err == 0) err = graphics;
    return err != 0 ? err : images;
}

// Sections are stored counting from 1, so section 0 finds nothing built by
// ProcessHeaderFooterData.
CHeaderFooter* CHeaderFooterList::GetHeaderFooter(long section, short kind) const {
    for (uint32_t i = 0; i < m_list.Count(); ++i) {
        CHeaderFooter* r = m_list.At(i);
        if (r->m_section == section && r->m_kind == kind) return r;
    }
    return nullptr;
}

long CHeaderFooterList::DisposeHeaderFooterList() {
    for (uint32_t i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeHeaderFooter();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

long CHeaderFooterList::ProcessHeaderFooterData(c_cofifdata* document, unsigned int sectionCount,
                                                void* options) {
    const CWrapper& w = m_list.Wrapper();
    c_object** objects = nullptr;
    c_area** areas = nullptr;
    document->get_object(&objects);
    document->get_area(&areas);
    static const struct {
        long areaType;
        short kind;
    } kKinds[] = {{0, CHeaderFooter::kHeader},
                  {1, CHeaderFooter::kFooter},
                  {3, CHeaderFooter::kEvenHeader},
                  {4, CHeaderFooter::kEvenFooter}};
    for (unsigned s = 1; s <= sectionCount; ++s) {
        for (const auto& k : kKinds) {
            long index = CCommonUtilities::IdentifyCArea(w, areas, k.areaType, s);
            // A negative index means that this section has no area of this kind, which is no
            // error.
            if (index < 0) continue;
            // Records lie kRecordSize bytes apart, so the step is taken in bytes from the current
            // start of the handle.
            c_area* area = reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) +
                                                     index * static_cast<long>(c_area::kRecordSize));
            CommonObject common;
            CCommonUtilities::InitializeCommonObject(w, &common);
            long err = CCommonUtilities::ProcessCurrentArea(w, area, objects, *document, nullptr, options,
                                                            nullptr, nullptr, &common);
            CHeaderFooter record;
            record.InitializeHeaderFooter(w);
            record.m_text = common.m_text;
            record.m_graphics = common.m_graphics;
            record.m_images = common.m_images;
            record.m_section = s;
            record.m_kind = k.kind;
            area->get_cell_no(&record.m_frame);
            // Tables and annotations of a header are not kept: free them.
            common.m_tables.DisposeTableList();
            common.m_annotations.DisposeAnnotationList();
            // The conversion error is looked at only now, so that whatever was converted before a
            // failure is already in the record and gets freed with it.
            if (err != 0 || (err = AddHeaderFooterToList(&record)) != 0) {
                record.DisposeHeaderFooter();
                return err;
            }
        }
    }
    return 0;
}
