// The pages of the main text: each page's text and everything anchored on it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CAnnotation.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CImages.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "officemodel/CText.h"
#include "officemodel/RecordList.h"

class CPage {
  public:
    // Zeroes the page and binds every member to the wrapper.
    void InitializePage(CWrapper wrapper);
    // Frees text, tables, graphics, annotations, images and the transition.
    long DisposePage();

    CWrapper m_wrapper;
    CAnnotationList m_annotations;
    CTableList m_tables;
    CGraphics m_graphics;
    CText m_text;
    CImagesList m_images;
    CPageTransition* m_transition;
    uint32_t m_tableCount;
};

class CPageList {
  public:
    void InitializePageList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    // Appends a byte copy; the list owns the page's members from then on.
    long AddPageToList(CPage* page) { return m_list.Append(page); }
    CPage* GetIndexPage(unsigned i) const { return m_list.At(i); }
    unsigned GetPageCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    // Frees the last page's contents and shrinks the list by one page.
    long RemoveLastPage();
    long DisposePageList();

  private:
    TRecordList<CPage> m_list;
};
