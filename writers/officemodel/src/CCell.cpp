// Cells of a model table: building one cell from its record, its borders
// and margins, the cell list and its disposal.
#include "officemodel/CCell.h"

#include <cstring>
#include <vector>

#include "CofifAccess.h"
#include "frame/cofif.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CTable.h"

void CCellAreaInformation::InitializeCellAreaInformation(CWrapper w) {
    wrapper = w;
    text.InitializeText(w);
    graphics.InitializeGraphics(w);
    tables = nullptr;
    images.InitializeImagesList(w);
    annotations.InitializeAnnotationList(w);
}

// Stops at the first failure, so the parts after it are still held. The table list sits in a
// separate block: its entries go first, then the block, and the pointer is cleared so that a
// second call passes over it.
long CCellAreaInformation::DisposeCellAreaInformation() {
    long err = text.DisposeText();
    if (err != 0) return err;
    err = graphics.DisposeGraphics();
    if (err != 0) return err;
    if (tables != nullptr) {
        err = tables->DisposeTableList();
        if (err != 0) return err;
        err = wrapper.DisposePointer(reinterpret_cast<char*>(tables));
        if (err != 0) return err;
        tables = nullptr;
    }
    err = annotations.DisposeAnnotationList();
    if (err != 0) return err;
    return images.DisposeImagesList();
}

void CCellInformation::SetCellRect(short t, short l, short b, short r) {
    top = t;
    left = l;
    bottom = b;
    right = r;
}

// ReadSlashedDatesDayFirst groups cells by this column and skips values below 1, so the column
// must be set before PrepareNumberFormat runs.
void CCellInformation::SetCellMergeInformation(long r, long c, long columns, long rowsCount) {
    row = r;
    column = c;
    columnsSpanned = columns;
    rowsSpanned = rowsCount;
}

// Only an exact match of both end points counts, and the first one wins. With no match the border
// keeps what it had, which is zeros after InitializeCell.
void CCellInformation::SetCellBorder(const Rect& line, CBorder& border, const CBorderList& borders) {
    for (unsigned i = 0; i < borders.GetBorderCount(); ++i) {
        const CBorder* b = borders.GetIndexBorder(i);
        if (b->m_startY == line.top && b->m_startX == line.left && b->m_endY == line.bottom &&
            b->m_endX == line.right) {
            border = *b;
            return;
        }
    }
}

// Works from the cell rectangle, so SetCellRect comes first. Lines run left to right and top to
// bottom: a cell with top 10, left 20, bottom 30 and right 80 looks for its top border from (10,
// 20) to (10, 80), and a line stored from right to left is not found.
void CCellInformation::IdentifyAndSetCellBorders(const CBorderList& borders) {
    SetCellBorder(Rect{top, left, top, right}, topBorder, borders);
    SetCellBorder(Rect{top, left, bottom, left}, leftBorder, borders);
    SetCellBorder(Rect{bottom, left, bottom, right}, bottomBorder, borders);
    SetCellBorder(Rect{top, right, bottom, right}, rightBorder, borders);
}

namespace {
// A 16.16 value as points; the fraction is divided by 65535.
double FixedToPoints(int32_t v) {
    // The low half reaches a full point at 0xFFFF: 0x0001FFFF gives 2.0, and 0x00018000 a little
    // more than 1.5.
    uint32_t u = static_cast<uint32_t>(v);
    return static_cast<double>(u >> 16) + static_cast<double>(u & 0xFFFF) / 65535.0;
}

// Object record `index` of the document's object handle, or null.
c_object* ObjectAt(c_object** objects, long index) {
    if (objects == nullptr || *objects == nullptr || index < 0) return nullptr;
    long size = cofif_access::HandleSize(objects);
    // The record must lie wholly inside the block: with room for 3 records, index 2 passes and
    // index 3 gives null.
    if ((index + 1) * static_cast<long>(c_object::kRecordSize) > size) return nullptr;
    return reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects) + index * c_object::kRecordSize);
}
// The floating box record's line colour, and the colour that draws none.
constexpr size_t kBoxBorderColourOff = 0;
constexpr uint32_t kNoBoxColour = 0x80FFFFFF;

}  // namespace

// The cell must have been cleared by InitializeCell, since floatingData is written only for a
// floating object and otherwise keeps its contents.
void CCellInformation::SetCellInformation(c_cellinfo* cell, c_object** objects, long objectIndex,
                                          const CBorderList& borders) {
    SetCellRect(cell->getcell_top(), cell->getcell_left(), cell->getcell_bottom(), cell->getcell_right());
    background = cell->get_cell_background_color_in_rgb();
    textPlacement = cell->get_cell_textplacement();
    textDirection = cell->get_cell_vert_or_horiz_text();
    FixedRect m = cell->get_internal_margins();
    marginLeft = FixedToPoints(m.left);
    marginTop = FixedToPoints(m.top);
    marginRight = FixedToPoints(m.right);
    marginBottom = FixedToPoints(m.bottom);
    IdentifyAndSetCellBorders(borders);
    c_object* object = ObjectAt(objects, objectIndex);
    if (object != nullptr && object->get_floating()) {
        char** data = object->get_object_hndl();
        if (data != nullptr && *data != nullptr && cofif_access::HandleSize(data) > 0) {
            long size = cofif_access::HandleSize(data);
            // At most 128 bytes are taken; a shorter block leaves the rest of floatingData
            // unchanged.
            std::memcpy(floatingData, *data, static_cast<size_t>(size < 128 ? size : 128));
        } else {
            // A floating table that carries no box of its own is drawn by
            // its cells alone: its box has no line (a zero colour would
            // draw one in black round it).
            std::memcpy(floatingData + kBoxBorderColourOff, &kNoBoxColour, sizeof kNoBoxColour);
        }
    }
}

void CCell::InitializeCell(CWrapper w) {
    wrapper = w;
    content.InitializeCellAreaInformation(w);
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    numberFormat = nullptr;
    headerFooterHint = 0;
}

void CCell::InitializeCellNumberFormatInformation() {
    if (numberFormat != nullptr) numberFormat->InitializeNumberFormatInformation(wrapper);
}

// InitializeCell comes first. headerFooterHint is stored only after the content has been
// processed, so a failure leaves it at 0.
long CCell::SetCellAndAreaInformation(c_cofifdata* cofif, c_cellinfo* cell, c_area* area, c_object** objects,
                                      long objectIndex, void* options, const CBorderList& borders,
                                      AnnotationData* pool) {
    info.SetCellInformation(cell, objects, objectIndex, borders);
    long err = content.ProcessCellAreaInformation(cofif, area, objects, options, pool);
    if (err != 0) return err;
    headerFooterHint = cell->get_cell_header_footer_hint();
    return 0;
}

// The format's own contents go before its block, and numberFormat is cleared only when the block
// is gone.
long CCell::DisposeCell() {
    long err = content.DisposeCellAreaInformation();
    if (err != 0) return err;
    if (numberFormat != nullptr) {
        err = numberFormat->DisposeCellNumberFormatInformation();
        if (err != 0) return err;
        err = wrapper.DisposePointer(reinterpret_cast<char*>(numberFormat));
        if (err != 0) return err;
        numberFormat = nullptr;
    }
    return 0;
}

long CCellList::DisposeCellList() {
    for (unsigned i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeCell();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

// Gives cells with text a number format, then settles the slashed dates column by column. Cells
// that already have a format are passed over, and a cell whose block cannot be allocated stays
// without one while the loop goes on.
long CCellList::PrepareNumberFormat(void* options, unsigned* counter) {
    long result = 0;
    unsigned count = m_list.Count();
    for (unsigned i = 0; i < count; ++i) {
        CCell* cell = m_list.At(i);
        if (cell->content.text.IsNil() || cell->numberFormat != nullptr) continue;
        char* block = nullptr;
        result = m_list.Wrapper().NewPointer(&block, static_cast<long>(sizeof(CCellNumberFormat)));
        if (result != 0) continue;
        // Fetched again so that no pointer into the list is held across the allocation.
        cell = m_list.At(i);
        cell->numberFormat = reinterpret_cast<CCellNumberFormat*>(block);
        // The block is raw memory, so these two fields are set before the initialiser runs.
        cell->numberFormat->formatSubKind = 0;
        cell->numberFormat->timeSecond = 0;
        cell->numberFormat->InitializeNumberFormatInformation(m_list.Wrapper());
        // Text of several paragraphs keeps the initialised format and is not read as a value.
        if (cell->content.text.m_paragraphs.GetParagraphCount() == 1)
            cell->numberFormat->SetNumberFormaInformation(&cell->content, options, counter);
    }
    // This needs the first reading of the whole list, so it follows the loop.
    ReadSlashedDatesDayFirst(options, counter);
    return result;
}

namespace {

// Sub-kinds of the dates written with slashes (with and without a time).
bool IsSlashedDate(const CCellNumberFormat& f) {
    return f.formatKind == number_kind::kDate &&
           (f.formatSubKind == 6 || f.formatSubKind == 15 || f.formatSubKind == 9 || f.formatSubKind == 12);
}

}  // namespace

// The first pass collects marks by column, the second rereads. Say column 2 holds "13/03/2024",
// kept as text, and "01/03/2024", read as 3 January: the text sets mark 1, the date sets none, and
// both are reread day first. Add "01/25/2024" and mark 2 joins in, making 3, so the column is left
// alone.
void CCellList::ReadSlashedDatesDayFirst(void* options, unsigned* counter) {
    // A column's dates share one order: a "13/03/2024" in it (no month 13)
    // makes its "01/03/2024" the first of March too, unless another of its
    // dates can only be month first, when the column stays as it was read.
    constexpr uint8_t kDayFirstSeen = 1, kMonthFirstSeen = 2;
    // Indexed by the column number itself and grown on demand; slot 0 stays unused.
    std::vector<uint8_t> seen;
    unsigned count = m_list.Count();
    for (unsigned i = 0; i < count; ++i) {
        const CCell* cell = m_list.At(i);
        const CCellNumberFormat* f = cell->numberFormat;
        int64_t column = cell->info.column;
        if (f == nullptr || column <= 0 || cell->content.text.m_paragraphs.GetParagraphCount() != 1) continue;
        uint8_t mark = 0;
        if (IsSlashedDate(*f)) {
            // A day above 12 was read from the second place, so this date cannot be day first.
            if (f->dateDay > 12) mark = kMonthFirstSeen;
        } else if (f->formatKind == number_kind::kText) {
            // A separate probe tries the text day first, so the cell's own format stays as it is;
            // no counter is passed to it.
            CCellNumberFormat probe;
            probe.InitializeNumberFormatInformation(m_list.Wrapper());
            long pattern = 0, yearDigits = 0;
            if (probe.PrepareDateFormatInformation(&cell->content.text, pattern, yearDigits, options, nullptr,
                                                   true) == number_kind::kDate)
                mark = kDayFirstSeen;
        }
        if (mark == 0) continue;
        if (seen.size() <= static_cast<size_t>(column)) seen.resize(static_cast<size_t>(column) + 1, 0);
        seen[static_cast<size_t>(column)] |= mark;
    }
    for (unsigned i = 0; i < count && !seen.empty(); ++i) {
        CCell* cell = m_list.At(i);
        CCellNumberFormat* f = cell->numberFormat;
        auto column = static_cast<size_t>(cell->info.column);
        // This is an equality, not a bit test: a column with both marks holds 3 and is skipped.
        if (f == nullptr || cell->info.column <= 0 || column >= seen.size() || seen[column] != kDayFirstSeen)
            continue;
        if (cell->content.text.m_paragraphs.GetParagraphCount() != 1) continue;
        // Other kinds keep their first reading; slashed dates and text are read again whether or
        // not they set a mark themselves.
        if (!IsSlashedDate(*f) && f->formatKind != number_kind::kText) continue;
        // The old format must be disposed before it is initialised again; if that fails, the cell
        // is not reread.
        if (f->DisposeCellNumberFormatInformation() != 0) continue;
        f->formatSubKind = 0;
        f->timeSecond = 0;
        f->InitializeNumberFormatInformation(m_list.Wrapper());
        f->SetNumberFormaInformation(&cell->content, options, counter, true);
    }
}

// A null cell is classed as text and counts as success; otherwise the overload taking the cell's
// text does the reading.
long CCellNumberFormat::SetNumberFormaInformation(CCellAreaInformation* cell, void* options,
                                                  unsigned* counter, bool dayFirst) {
    if (cell == nullptr) {
        formatKind = number_kind::kText;
        return 0;
    }
    return SetNumberFormaInformation(&cell->text, options, counter, dayFirst);
}
