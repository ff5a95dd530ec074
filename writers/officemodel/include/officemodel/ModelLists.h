// The lists that the document and the model's records hold by value,
// declared without their records. A list is a host handle, a count and a
// wrapper, so holding one needs none of its record's fields: the document,
// a page, a header or a cell includes this header, and only code that reads
// a page, a table or a shape includes that record's own header. Touching a
// record's header then rebuilds only what reads that record.
//
// The accessors that index or grow a list (and so need the record's size)
// are defined beside the records in ModelLists.cpp. Each list's contract is
// the record list's (RecordList.h): adds copy the record's bytes and leave
// the list unchanged on a host error; a record pointer is valid until the
// next add on that list.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CWrapper.h"
#include "officemodel/RecordList.h"

class c_cofifdata;
class c_object;
class c_cellinfo;
class c_area;
class CAnnotation;
class CCell;
class CFont;
class CFootnote;
class CGroup;
class CHeaderFooter;
class CImages;
class CPage;
class CTable;
class CBorderList;
struct AnnotationData;
struct RowHeightsInformation;
struct Rect;
struct afs_pci_float_rect;
struct afs_pci_shape_header;

// The document's fonts (CFont.h).
class CFontList {
  public:
    // Binds only: the document's list starts zeroed.
    void InitializeFontList(CWrapper wrapper) { m_list.BindOnly(wrapper); }
    long AddFontToList(CFont* font);
    CFont* GetIndexFont(unsigned i) const;
    int GetFontCount() const { return static_cast<int>(m_list.Count()); }
    bool IsNil() const { return m_list.IsNil(); }
    // Takes over handle, count and wrapper of another list.
    void SetFontList(const CFontList& other) { m_list = other.m_list; }
    long DisposeFontList();

  private:
    TRecordList<CFont> m_list;
};

// Footnotes and endnotes (CFootnote.h).
class CFootnoteList {
  public:
    void InitializeFootnoteList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddFootnoteToList(CFootnote* note);
    // Null for an index outside the list.
    CFootnote* GetIndexFootnote(long i) const;
    long GetFootnoteCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    long DiposeFootnoteList();

  private:
    TRecordList<CFootnote> m_list;
};

// Headers and footers of the sections (CHeaderFooter.h).
class CHeaderFooterList {
  public:
    void InitializeHeaderFooterList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddHeaderFooterToList(CHeaderFooter* record);
    // Null for an index outside the list.
    CHeaderFooter* GetIndexHeaderFooter(long i) const;
    long GetHeaderFooterCount() const { return m_list.Count(); }
    // The first record of that section and kind, or null.
    CHeaderFooter* GetHeaderFooter(long section, short kind) const;
    long DisposeHeaderFooterList();
    // Converts the header and footer areas of sections 1 to sectionCount.
    long ProcessHeaderFooterData(c_cofifdata* document, unsigned int sectionCount, void* options);

  private:
    TRecordList<CHeaderFooter> m_list;
};

// The pages of the main text (CPage.h).
class CPageList {
  public:
    void InitializePageList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    // Appends a byte copy; the list owns the page's members from then on.
    long AddPageToList(CPage* page);
    CPage* GetIndexPage(unsigned i) const;
    unsigned GetPageCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    // Frees the last page's contents and shrinks the list by one page.
    long RemoveLastPage();
    long DisposePageList();

  private:
    TRecordList<CPage> m_list;
};

// Tables of a page or nested in a cell (CTable.h).
class CTableList {
  public:
    CTableList() = default;
    // Binds and empties the list; the shared grid is left alone.
    void InitializeTableList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    // Builds the table whose placeholder is record `objectIndex` of the
    // document's objects and appends it. 0 (also when no table matches) or a
    // host error.
    long ProcessTableFromCofif(c_cofifdata* cofif, c_object** objects, long objectIndex, void* options,
                               unsigned int textOffset, AnnotationData* pool, unsigned int* tableCounter);
    long AddTableToList(CTable* table);
    CTable* GetIndexTable(unsigned i) const;
    unsigned GetTableCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    // The page's common grid (borrowed: the caller keeps and frees it).
    void SetSharedGrid(long** grid) { m_sharedGrid = grid; }
    long** GetSharedGrid() const { return m_sharedGrid; }
    // Frees every table, then the handle.
    long DisposeTableList();

  private:
    TRecordList<CTable> m_list;
    long** m_sharedGrid = nullptr;
};
static_assert(std::is_trivially_copyable_v<CTableList>);

// Cells of a table (CCell.h).
class CCellList {
  public:
    void InitializeCellList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddCellToList(CCell* cell);
    CCell* GetIndexCell(unsigned i) const;
    unsigned GetNumOfCells() const { return m_list.Count(); }
    CCell** GetCellsHandle() const { return m_list.Handle(); }
    bool IsNil() const { return m_list.IsNil(); }
    const CWrapper& Wrapper() const { return m_list.Wrapper(); }

    // Builds the cells, the row bands and the column grid of a table, then
    // derives rows, columns, spans and vertical merges. 0 or a host error.
    long SetCellList(c_cofifdata* cofif, c_cellinfo** cells, c_area** areas, c_object** objects,
                     long objectIndex, short cellCount, void* options, const CBorderList& borders,
                     Rect tableRect, long** grid, RowHeightsInformation** rows, AnnotationData* pool,
                     unsigned int* tableCounter, bool sharedGrid);
    // Rows, columns, spans and vertical merges from the grid; sorts the list.
    long UpdateCellList(long** grid);
    // Selection sort by sort key (not stable).
    void SortCells();
    // Gives every cell with text a number-format record and recognises it.
    // Returns the result of the last allocation attempted.
    long PrepareNumberFormat(void* options, unsigned* counter);
    // Frees every cell, then the handle; the first failure is returned.
    long DisposeCellList();

  private:
    // Reads again, day first, the slashed dates of the columns whose dates
    // can only be day first (PrepareNumberFormat's second step).
    void ReadSlashedDatesDayFirst(void* options, unsigned* counter);

    TRecordList<CCell> m_list;
};

// Inline pictures (CImages.h).
class CImagesList {
  public:
    void InitializeImagesList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddImagesToList(CImages* image);
    CImages* GetIndexImages(unsigned i) const;
    unsigned GetImagesCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    // Clears every record's file information and frees the handle.
    long DisposeImagesList();

  private:
    TRecordList<CImages> m_list;
};

// Comments and links (CAnnotation.h).
class CAnnotationList {
  public:
    void InitializeAnnotationList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    // Null for an index outside the list.
    CAnnotation* GetIndexAnnotation(long i) const;
    // The list owns the record's blocks from then on.
    long AddAnnotationToList(CAnnotation* annotation);
    long GetAnnotationCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    // Frees every record's text and blocks, then the handle.
    long DisposeAnnotationList();
    // Frees only the records handle (the blocks belong to whoever received
    // copies of the records); the count is kept.
    void DisposeAnnotationHandle(CWrapper wrapper);

    // Fills the pool from the document's annotation area.
    long ProcessAnnotationData(c_cofifdata* cofif, const void* options);
    // One record per 204-byte anchor record, with empty texts.
    long ProcessAnnotationData(char** anchors);

    TRecordList<CAnnotation> m_list;
};

// The picture objects of a graphics collection (CShape.h).
class CGroupList {
  public:
    void InitializeGroupList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddGroupToList(CGroup* group);
    CGroup* GetIndexGroup(unsigned i) const;
    unsigned GetGroupCount() const { return m_list.Count(); }
    bool IsNil() const { return m_list.IsNil(); }
    long DisposeGroupList();

  private:
    TRecordList<CGroup> m_list;
};

// Graphics collection of a page, cell, header, footer or text box; its
// groups and shapes are in CShape.h.
class CGraphics {
  public:
    void InitializeGraphics(CWrapper wrapper);
    // Reads the picture of a graphic object and appends one group when a
    // shape is kept. 0, a host or container error, or kShapeCountFailed
    // (CShape.h) when the container cannot count its shapes.
    long ProcessGraphics(c_cofifdata* cofif, c_object* object, void* options);
    // The header's edges.
    static afs_pci_float_rect GetBoundRect(const afs_pci_shape_header* header);
    long DisposeGraphics();

    CGroupList groups;
    CWrapper wrapper;
};
static_assert(std::is_trivially_copyable_v<CGraphics>);
