// Headers and footers of the sections.
#pragma once

#include <cstdint>

#include "officemodel/CImages.h"
#include "officemodel/CShape.h"
#include "officemodel/CText.h"
#include "officemodel/RecordList.h"

class c_cofifdata;

class CHeaderFooter {
  public:
    static constexpr short kHeader = 1, kFooter = 2, kEvenHeader = 3, kEvenFooter = 4;

    long InitializeHeaderFooter(CWrapper wrapper);
    long DisposeHeaderFooter();

    CText m_text;
    CGraphics m_graphics;
    CImagesList m_images;  // pictures in the text (a letterhead logo)
    int64_t m_section;     // from 1
    int16_t m_kind;
};

class CHeaderFooterList {
  public:
    void InitializeHeaderFooterList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddHeaderFooterToList(CHeaderFooter* record) { return m_list.Append(record); }
    CHeaderFooter* GetIndexHeaderFooter(long i) const {
        return i < 0 || i > static_cast<long>(UINT32_MAX) ? nullptr : m_list.At(static_cast<uint32_t>(i));
    }
    long GetHeaderFooterCount() const { return m_list.Count(); }
    // The first record of that section and kind, or null.
    CHeaderFooter* GetHeaderFooter(long section, short kind) const;
    long DisposeHeaderFooterList();
    // Converts the header and footer areas of sections 1 to sectionCount.
    long ProcessHeaderFooterData(c_cofifdata* document, unsigned int sectionCount, void* options);

  private:
    TRecordList<CHeaderFooter> m_list;
};
