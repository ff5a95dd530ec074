/*
 * Sets up pages and frees them, singly from the end of the list or all together. Each page owns
 * its text, tables, graphics, annotations, images, transition and two optional handles.
 */
#include "officemodel/CPage.h"

#include <cstring>

#include "officemodel/CBookmark.h"

void CPage::InitializePage(CWrapper wrapper) {
    // This must come before the Initialize calls, which it would otherwise undo. It also nulls the
    // two handles that DisposePage tests.
    std::memset(static_cast<void*>(this), 0, sizeof(CPage));
    m_wrapper = wrapper;
    m_text.InitializeText(wrapper);
    m_graphics.InitializeGraphics(wrapper);
    m_tables.InitializeTableList(wrapper);
    m_annotations.InitializeAnnotationList(wrapper);
    m_images.InitializeImagesList(wrapper);
    m_transition = nullptr;
    m_tableCount = 0;
}

long CPage::DisposePage() {
    long err = m_text.DisposeText();
    if (err != 0) return err;
    err = m_tables.DisposeTableList();
    if (err != 0) return err;
    m_tableCount = 0;
    err = m_graphics.DisposeGraphics();
    if (err != 0) return err;
    err = m_annotations.DisposeAnnotationList();
    if (err != 0) return err;
    err = m_images.DisposeImagesList();
    // An error from the images no longer stops the work: the rest is still freed and the first
    // error is returned.
    if (m_transition != nullptr) {
        m_transition->Delete();
        m_transition = nullptr;
    }
    if (m_deferredDrawings != nullptr) {
        const long disposed = m_wrapper.DisposeHandle(&m_deferredDrawings);
        // Cleared even after a failure, so a second call cannot dispose the same handle again.
        m_deferredDrawings = nullptr;
        if (err == 0) err = disposed;
    }
    if (m_packedRuns != nullptr) {
        const long disposed = m_wrapper.DisposeHandle(&m_packedRuns);
        m_packedRuns = nullptr;
        if (err == 0) err = disposed;
    }
    return err;
}

long CPageList::RemoveLastPage() {
    if (m_list.Count() == 0) return 0;
    long err = m_list.At(m_list.Count() - 1)->DisposePage();
    // A page that could not be disposed stays in the list.
    if (err != 0) return err;
    return m_list.RemoveLast();
}

long CPageList::DisposePageList() {
    for (uint32_t i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposePage();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}
