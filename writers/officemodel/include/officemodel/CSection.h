// Sections of the main text and their columns.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/ModelErrors.h"
#include "officemodel/RecordList.h"

class c_vw_col_info;

// One column, in points (12 bytes).
class CColumnInformation {
  public:
    void InitializeColumnInformation() { m_width = m_gapBefore = m_gapAfter = 0; }
    void SetColumnInformation(float width, float before, float after) {
        m_width = width;
        m_gapBefore = before;
        m_gapAfter = after;
    }
    long DisposeColumnInformation() { return 0; }

    float m_width;
    float m_gapBefore;
    float m_gapAfter;
};
static_assert(sizeof(CColumnInformation) == 12);

class CSection {
  public:
    void InitializeSection(CWrapper wrapper);
    long AddColumnInfoToSection(CColumnInformation* column);
    unsigned GetNumOfColumns() const { return m_columnCount; }
    CColumnInformation* GetIndexColumn(unsigned i) const;
    // Frees the column handle; on failure the count stays.
    long DisposeSection();

    CColumnInformation** m_columns = nullptr;
    uint32_t m_columnCount = 0;
    uint32_t m_pageNumber = 0;  // page on which the section starts
    CWrapper m_wrapper;
};
static_assert(std::is_trivially_copyable_v<CSection>);

class CSectionList {
  public:
    void InitializeSectionList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddSectionToList(CSection* section) { return m_list.Append(section); }
    CSection* GetIndexSection(unsigned i) const { return m_list.At(i); }
    unsigned GetSectionCount() const { return m_list.Count(); }
    long DisposeSectionList();

    TRecordList<CSection> m_list;
};

// The document's sections; owns the list handle and each column handle.
class CSectionInformation : public CSectionList {
  public:
    void InitializeSectionInformation() {}
    // Takes over handle, count and wrapper (no copy of the records).
    void SetSectionInformation(const CSectionList& list) { m_list = list.m_list; }
    long DisposeSectionInformation();
};

// Builds the sections from the engine's column blocks (52-byte blocks in
// `blocks`); 0 or the first host error. More blocks or columns than the
// model counts can hold give model_err::kCountOverflow.
long BuildSectionList(CWrapper wrapper, c_vw_col_info** blocks, CSectionList* out);
