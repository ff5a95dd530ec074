// The list accessors that need their record's size (ModelLists.h).
#include "officemodel/ModelLists.h"

#include "officemodel/CAnnotation.h"
#include "officemodel/CCell.h"
#include "officemodel/CFont.h"
#include "officemodel/CFootnote.h"
#include "officemodel/CHeaderFooter.h"
#include "officemodel/CImages.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"

namespace {
// Record i for a signed index, null outside the list.
template <class T>
T* AtSigned(const TRecordList<T>& list, long i) {
    // The range test has to come before the narrowing cast: without it -1 would turn into
    // 4294967295, and 4294967296 into 0, which names the first record.
    return i < 0 || i > static_cast<long>(UINT32_MAX) ? nullptr : list.At(static_cast<uint32_t>(i));
}
}  // namespace

// As with the other Add methods here, the result of Append is handed back unchanged, so callers
// can return it as their own error.
long CFontList::AddFontToList(CFont* font) { return m_list.Append(font); }
CFont* CFontList::GetIndexFont(unsigned i) const { return m_list.At(i); }

long CFootnoteList::AddFootnoteToList(CFootnote* note) { return m_list.Append(note); }
// A signed index goes through AtSigned, so -1 gives null. The lists that take an unsigned index
// pass it straight to At.
CFootnote* CFootnoteList::GetIndexFootnote(long i) const { return AtSigned(m_list, i); }

long CHeaderFooterList::AddHeaderFooterToList(CHeaderFooter* record) { return m_list.Append(record); }
CHeaderFooter* CHeaderFooterList::GetIndexHeaderFooter(long i) const { return AtSigned(m_list, i); }

long CPageList::AddPageToList(CPage* page) { return m_list.Append(page); }
// Callers with a signed position, such as the cursor in LinkedTextBoxes.cpp, cast it on the way in
// and must keep it from being negative themselves. They also test the result for null before using
// the page.
CPage* CPageList::GetIndexPage(unsigned i) const { return m_list.At(i); }

long CTableList::AddTableToList(CTable* table) { return m_list.Append(table); }
CTable* CTableList::GetIndexTable(unsigned i) const { return m_list.At(i); }

long CCellList::AddCellToList(CCell* cell) { return m_list.Append(cell); }
CCell* CCellList::GetIndexCell(unsigned i) const { return m_list.At(i); }

long CImagesList::AddImagesToList(CImages* image) { return m_list.Append(image); }
CImages* CImagesList::GetIndexImages(unsigned i) const { return m_list.At(i); }

CAnnotation* CAnnotationList::GetIndexAnnotation(long i) const { return AtSigned(m_list, i); }
long CAnnotationList::AddAnnotationToList(CAnnotation* annotation) { return m_list.Append(annotation); }

long CGroupList::AddGroupToList(CGroup* group) { return m_list.Append(group); }
CGroup* CGroupList::GetIndexGroup(unsigned i) const { return m_list.At(i); }
