/*
 * Builds annotations from an area's anchor records and releases them with the text and blocks they
 * own. ProcessAnnotationData initialises, fills and adds one annotation per record. A list can be
 * given up in two ways: DisposeAnnotationList releases what the records own and then the handle,
 * while DisposeAnnotationHandle frees the handle alone, for records whose blocks have been handed
 * on.
 */
#include "officemodel/CAnnotation.h"

#include <cstring>

#include "AnnotationRecord.h"
#include "frame/byte_order.h"

// The rectangle outlives the clearing, so m_rect must be set before this is called on a new
// object. The text is initialised after the memset, which would otherwise wipe it.
long CAnnotation::InitializeAnnotation(CWrapper wrapper) {
    int16_t rect[4];
    std::memcpy(rect, m_rect, sizeof rect);
    std::memset(static_cast<void*>(this), 0, sizeof(CAnnotation));
    std::memcpy(m_rect, rect, sizeof rect);
    m_text.InitializeText(wrapper);
    m_anchor = -1;
    return 0;
}

long CAnnotation::DisposeAnnotation(CWrapper wrapper) {
    long err = m_text.DisposeText();
    if (err != 0) return err;
    if (m_author != nullptr) {
        err = wrapper.DisposePointer(m_author);
        if (err != 0) return err;
        m_author = nullptr;
    }
    if (m_initials != nullptr) {
        err = wrapper.DisposePointer(m_initials);
        m_initials = nullptr;
    }
    if (m_linkData != nullptr) {
        err = wrapper.DisposePointer(m_linkData);
        m_linkData = nullptr;
    }
    return err;
}

long CAnnotationList::DisposeAnnotationList() {
    for (uint32_t i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeAnnotation(m_list.Wrapper());
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

void CAnnotationList::DisposeAnnotationHandle(CWrapper) {
    // The list forgets its count too, so that no record is reached through
    // a freed handle.
    m_list.FreeHandle();
}

// Records below m_next are left alone, as their blocks went with them: with 5 records and m_next
// 3, only records 3 and 4 are disposed before the handle is freed.
void ReleaseAnnotationPool(AnnotationData* pool) {
    if (pool == nullptr) return;
    // Records never handed out still own their blocks.
    for (int64_t i = pool->m_next < 0 ? 0 : pool->m_next; i < pool->m_list.GetAnnotationCount(); ++i)
        pool->m_list.GetIndexAnnotation(i)->DisposeAnnotation(pool->m_list.m_list.Wrapper());
    pool->m_list.DisposeAnnotationHandle(pool->m_list.m_list.Wrapper());
    pool->m_next = 0;
}

long CAnnotationList::ProcessAnnotationData(char** anchors) {
    const CWrapper& w = m_list.Wrapper();
    if (anchors == nullptr || *anchors == nullptr) return 0;
    // Whole records only; leftover bytes at the end are ignored.
    long n = w.GetHandleSize(anchors) / kAnnotationRecordSize;
    for (long i = 0; i < n; ++i) {
        const unsigned char* rec = reinterpret_cast<unsigned char*>(*anchors) + i * kAnnotationRecordSize;
        CAnnotation a;
        std::memset(a.m_rect, 0, sizeof a.m_rect);
        a.InitializeAnnotation(w);
        const int64_t length = annotation_record::Count(rec), anchor = annotation_record::Position(rec);
        // An annotation that fails is disposed here, while those added earlier stay in the list
        // for its owner to release.
        if (long err = annotation_record::FillFromRecord(w, rec, length, anchor, a); err != 0) {
            a.DisposeAnnotation(w);
            return err;
        }
        if (long err = AddAnnotationToList(&a); err != 0) {
            a.DisposeAnnotation(w);
            return err;
        }
    }
    return 0;
}
