/*
 * Keeps the column records of a section in one growing handle and frees sections and their lists.
 * AddColumnInfoToSection creates the handle for the first column and enlarges it for later ones;
 * InitializeSection must run first, as it supplies the wrapper used for this.
 */
#include "officemodel/CSection.h"

#include <cstring>

void CSection::InitializeSection(CWrapper wrapper) {
    m_wrapper = wrapper;
    m_columns = nullptr;
    m_columnCount = 0;
    m_pageNumber = 0;
}

long CSection::AddColumnInfoToSection(CColumnInformation* column) {
    if (m_columnCount == UINT32_MAX) return tv_err::kBadBlock;
    long err;
    if (m_columns == nullptr) {
        char** h = nullptr;
        err = m_wrapper.NewHandle(&h, static_cast<long>(sizeof(CColumnInformation)));
        if (err == 0) m_columns = reinterpret_cast<CColumnInformation**>(h);
    } else {
        // Room for the present columns and one more: with two stored, the new size is three
        // records.
        long size = (static_cast<long>(m_columnCount) + 1) * static_cast<long>(sizeof(CColumnInformation));
        err = m_wrapper.SetHandleSize(reinterpret_cast<char**>(m_columns), &size);
    }
    if (err != 0) return err;
    (*m_columns)[m_columnCount] = *column;
    // Counted only once the record is in place, so a failed allocation leaves the count correct.
    ++m_columnCount;
    return 0;
}

CColumnInformation* CSection::GetIndexColumn(unsigned i) const {
    if (m_columns == nullptr || *m_columns == nullptr || i >= m_columnCount) return nullptr;
    // Points into the handle's block, so do not keep it across AddColumnInfoToSection, which may
    // move the block.
    return *m_columns + i;
}

long CSection::DisposeSection() {
    if (m_columns != nullptr) {
        char** h = reinterpret_cast<char**>(m_columns);
        long err = m_wrapper.DisposeHandle(&h);
        if (err != 0) return err;
        m_columns = nullptr;
    }
    m_columnCount = 0;
    return 0;
}

long CSectionList::DisposeSectionList() {
    if (m_list.IsNil()) {
        m_list.Forget();
        return 0;
    }
    for (unsigned i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeSection();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

long CSectionInformation::DisposeSectionInformation() {
    if (m_list.Count() == 0) return 0;
    return DisposeSectionList();
}
