// Objects found in an area's text: where each goes in the model.
#include <algorithm>
#include <cstring>
#include <vector>

#include "NestedTables.h"
#include "frame/byte_order.h"
#include "frame/document.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CImages.h"
#include "officemodel/CPage.h"
#include "officemodel/CommonObject.h"

namespace {
constexpr uint64_t kPlaceholderMask = c_object::kPlaceholderMask;
constexpr long kHeaderFooterCellMask = 0x9B;  // area types 0, 1, 3, 4, 7
// Areas that keep their pictures: headers and footers, table cells and text boxes.
constexpr long kPictureAreaMask = kHeaderFooterCellMask | (1 << 9);

// Bit n of the mask stands for character code n. The comparison with 64 comes first because
// shifting a 64-bit value by 64 or more is undefined.
bool IsPlaceholder(unsigned char ch) { return ch < 64 && ((kPlaceholderMask >> ch) & 1) != 0; }

// Records lie kRecordSize bytes apart, so the step is made in bytes and not by c_object
// arithmetic. There is no range check: callers keep the index below the record count.
c_object* ObjectAt(c_object** objects, long index) {
    return reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects) +
                                       index * static_cast<long>(c_object::kRecordSize));
}

long AddPicture(const CWrapper& w, CImagesList& list, c_object* object, const ImageFileInformation& info) {
    CImages image;
    image.InitialiseImages(w);
    image.SetImagesInformation(info, object->get_vsize(), object->get_hsize(), object->get_dest_image_type(),
                               object->get_text_buffer_location());
    return list.AddImagesToList(&image);
}

// The drawing's container leaves the delivery once the model holds its
// shapes; the delivery's disposal skips the emptied slot.
long ReleaseDrawing(const CWrapper& w, c_object* object) {
    // The record's slot is cleared before the container is freed, so the object does not go on
    // naming a freed handle. An object without a container gives 0, which makes a second call
    // harmless.
    char** container = object->get_object_hndl();
    if (container == nullptr) return 0;
    object->set_object_hndl(nullptr);
    return w.DisposeHandle(&container);
}

// Notes the drawing for the page's ReadPageDrawings.
long DeferDrawing(const CWrapper& w, CPage* page, long index) {
    // The handle is a packed array of int64_t object indexes, made at the page's first drawing.
    // size stays the old end, where the new index goes: after two drawings it is 16 and the handle
    // grows to 24. ReadPageDrawings gets its count by dividing the handle's size by 8.
    long size = page->m_deferredDrawings != nullptr ? w.GetHandleSize(page->m_deferredDrawings) : 0;
    long grown = size + static_cast<long>(sizeof(int64_t));
    long err = page->m_deferredDrawings == nullptr ? w.NewHandle(&page->m_deferredDrawings, grown)
                                                   : w.SetHandleSize(page->m_deferredDrawings, &grown);
    if (err != 0) return err;
    const int64_t value = index;
    std::memcpy(*page->m_deferredDrawings + size, &value, sizeof value);
    return 0;
}

// Both option bits must be set, and the page must have no drawing group, or exactly one when byte
// 45 is 1. Without an options block no page is dropped.
bool DropsPageAtBreak(const void* options, CPage* page) {
    if (options == nullptr) return false;
    const auto* o = static_cast<const unsigned char*>(options);
    uint32_t word = tv::read_u32_le(o);
    if (!(word & 0x800) || !(word & 0x800000)) return false;
    long graphics = page->m_graphics.groups.GetGroupCount();
    return graphics == 0 || (graphics == 1 && o[45] == 1);
}
}  // namespace

void CCommonUtilities::GetObjectRecordsFromCofif(c_cofifdata cofif, c_object*** objects, long* count) {
    cofif.get_object(objects);
    *count = 0;
    // The count follows from the handle's size. It stays 0 when there is no object block, so an
    // index tested against it never reaches ObjectAt with a null block.
    if (*objects != nullptr && **objects != nullptr) {
        CWrapper w(cofif.get_call_back_function());
        *count =
            w.GetHandleSize(reinterpret_cast<char**>(*objects)) / static_cast<long>(c_object::kRecordSize);
    }
}

namespace {
// Whether object k is the one whose placeholder `ch` stands at the area's
// position; a graphic in a cell is made an inline picture on the way.
bool IsObjectAt(c_object* object, unsigned char ch, c_area* area, uint32_t areaType, unsigned int position,
                char** text) {
    if (object->get_text_buffer_location() != position || object->get_object_type() != ch ||
        object->get_area_type() != areaType)
        return false;
    // Outside cells, position, code and area type settle the match. Cells all share area type 7,
    // so the rectangle and the table number have to tell them apart.
    if (areaType != 7) return true;
    // In a cell an inline graphic stands as an inline picture.
    if (ch == c_object::kGraphic && !object->get_floating()) (*text)[position] = c_object::kInlinePicture;
    Rect objectCell{}, areaCell{};
    object->get_cell_no(&objectCell);
    area->get_cell_no(&areaCell);
    // A table placeholder's table number names the nested table itself,
    // never the table that holds the cell: it matches by the cell alone.
    const long objectTable = static_cast<long>(object->get_table_no());
    // For a cell of table 3, a table object numbered 5 can match and one numbered 3 cannot; for
    // any other object it is the other way round.
    const bool sameTable =
        ch == c_object::kTable ? objectTable != area->get_table_no() : objectTable == area->get_table_no();
    return cofif_equalrects(&objectCell, &areaCell) && sameTable;
}
}  // namespace

// Walks the objects in order and takes the first that matches. It returns that object's index and
// sets *code; on -1 *code is left as it was. The position has to lie within the text.
long CCommonUtilities::CheckForObject(unsigned char* code, c_area* area, unsigned int position, char** text,
                                      long objectCount, c_object** objects) {
    if (objects == nullptr || *objects == nullptr || objectCount <= 0 || text == nullptr || *text == nullptr)
        return -1;
    unsigned char ch = static_cast<unsigned char>((*text)[position]);
    if (!IsPlaceholder(ch)) return -1;
    const uint32_t areaType = area->get_area_type();
    for (long k = 0; k < objectCount; ++k)
        if (IsObjectAt(ObjectAt(objects, k), ch, area, areaType, position, text)) {
            *code = ch;
            return k;
        }
    return -1;
}

namespace {
// With the area type in the high half, sorting groups the objects by area and then by position.
// Type 2 at position 5 gives 0x200000005.
uint64_t PositionKey(uint32_t areaType, uint32_t position) {
    return static_cast<uint64_t>(areaType) << 32 | position;
}

// Top of a per-thread stack linked through m_outer. The constructor pushes and the destructor puts
// the outer one back, so instances must end in the reverse order of their creation.
thread_local CCommonUtilities::SharedObjectPositions* g_innermostPositions = nullptr;
}  // namespace

CCommonUtilities::SharedObjectPositions::SharedObjectPositions(c_object** objects, long count)
    : m_index(&m_own),
      m_outer(g_innermostPositions),
      m_base(objects != nullptr ? static_cast<const void*>(*objects) : nullptr),
      m_count(count) {
    // When the enclosing instance covers the same block with the same count, its index is used in
    // place of the own one, so nested areas share one sorted index. Only the directly enclosing
    // instance is compared, but the index it uses may itself come from further out.
    if (m_outer != nullptr && m_outer->m_base == m_base && m_outer->m_count == m_count)
        m_index = m_outer->m_index;
    g_innermostPositions = this;
}

CCommonUtilities::SharedObjectPositions::~SharedObjectPositions() { g_innermostPositions = m_outer; }

// Gives the match the plain walk would give, but looks only at objects of the same area type and
// position. The index is filled only while it is empty, so it must not be carried over to another
// object block.
long CCommonUtilities::CheckForObject(unsigned char* code, c_area* area, unsigned int position, char** text,
                                      long objectCount, c_object** objects, ObjectPositions* index) {
    if (objects == nullptr || *objects == nullptr || objectCount <= 0 || text == nullptr || *text == nullptr)
        return -1;
    unsigned char ch = static_cast<unsigned char>((*text)[position]);
    if (!IsPlaceholder(ch)) return -1;
    // Built at the first placeholder: an area of many objects is then not
    // walked whole at each of them.
    if (index->empty()) {
        index->reserve(static_cast<size_t>(objectCount));
        for (long k = 0; k < objectCount; ++k) {
            c_object* object = ObjectAt(objects, k);
            index->emplace_back(PositionKey(object->get_area_type(), object->get_text_buffer_location()), k);
        }
        // Pairs compare by key first and object index second, so objects at one place stay in
        // their own order. The search below asks for index 0, the lowest there is, and so lands on
        // the first entry of its key.
        std::sort(index->begin(), index->end());
    }
    const uint32_t areaType = area->get_area_type();
    const uint64_t key = PositionKey(areaType, position);
    // The candidates in the order of the objects, as the walk takes them.
    auto at = std::lower_bound(index->begin(), index->end(), std::make_pair(key, 0L));
    for (; at != index->end() && at->first == key; ++at)
        if (IsObjectAt(ObjectAt(objects, at->second), ch, area, areaType, position, text)) {
            *code = ch;
            return at->second;
        }
    return -1;
}

// Sends one object to its place by its type. In the main text, area type 2 with a document, that
// is the last page, looked up anew on each call because a page break may have added one. Elsewhere
// it is `result`, if the area type takes that kind of object. No object block, an index out of
// range or an object with no place to go gives 0, so the caller can carry on with the text.
long CCommonUtilities::ProcessObjectFoundInArea(CWrapper w, ObjectCodeIndex* record, c_object** objects,
                                                c_cofifdata cofif, CText text, long areaType,
                                                unsigned char* lastPageReached, CDocument* document,
                                                void* options, AnnotationData* pool,
                                                unsigned int* tableCounter, CommonObject* result,
                                                long** grid) {
    if (objects == nullptr || *objects == nullptr) return 0;
    long count =
        w.GetHandleSize(reinterpret_cast<char**>(objects)) / static_cast<long>(c_object::kRecordSize);
    long index = static_cast<long>(record->m_objectIndex);
    if (index < 0 || index >= count) return 0;
    c_object* object = ObjectAt(objects, index);
    const unsigned textOffset = static_cast<uint32_t>(record->m_textOffset);
    const bool main = areaType == 2 && document != nullptr;
    CPage* last = nullptr;
    if (main && document->m_pages.GetPageCount() > 0)
        last = document->m_pages.GetIndexPage(document->m_pages.GetPageCount() - 1);

    switch (object->get_object_type()) {
        case c_object::kPageBreak: {
            // Only the main text has pages; breaks elsewhere are ignored.
            if (!main || last == nullptr) return 0;
            // The old text has to be freed before the assignment overwrites its members. The new
            // text is in place before the drop test, so a dropped page is disposed of together
            // with it.
            last->m_text.DisposeText();
            last->m_text = text;
            if (DropsPageAtBreak(options, last)) {
                long err = last->DisposePage();
                if (err != 0) return err;
                // The dropped page is set up afresh in its slot and not removed, so the page count
                // stays the same and what follows the break lands on this page.
                last->InitializePage(w);
                return 0;
            }
            // With m_totalPages 3 and 3 pages in the list, the break sets the flag and adds no
            // fourth page.
            if (document->m_pages.GetPageCount() == document->m_totalPages) {
                *lastPageReached = 1;
                return 0;
            }
            CPage page;
            page.InitializePage(w);
            return document->m_pages.AddPageToList(&page);
        }
        case c_object::kInlinePicture: {
            auto* info = reinterpret_cast<ImageFileInformation*>(object->get_image_file_info());
            if (info == nullptr) return 0;
            if (main && last != nullptr) return AddPicture(w, last->m_images, object, *info);
            // Cells, headers and footers keep their pictures (a letterhead's
            // logo) as they keep their drawings, and text boxes theirs.
            if (result != nullptr && areaType >= 0 && areaType <= 9 && ((kPictureAreaMask >> areaType) & 1))
                return AddPicture(w, result->m_images, object, *info);
            return 0;
        }
        case c_object::kGraphic: {
            if (main) {
                if (last == nullptr) return 0;
                if (document->m_deferDrawings != 0) return DeferDrawing(w, last, index);
                // ProcessGraphics works on a copy that is written back only on success, so an
                // error does not replace the page's member. The tables below are handled the same
                // way.
                CGraphics graphics = last->m_graphics;
                long err = graphics.ProcessGraphics(&cofif, object, options);
                if (err != 0) return err;
                last->m_graphics = graphics;
                // The container may go only now, after the shapes have been stored in the page.
                if (document->m_releaseReadDrawings != 0) return ReleaseDrawing(w, object);
                return 0;
            }
            // The range test keeps the shift count valid; 7 is the highest bit set in the mask.
            if (result == nullptr || areaType < 0 || areaType > 7 ||
                !((kHeaderFooterCellMask >> areaType) & 1))
                return 0;
            // A floating graphic is kept as a drawing. One that stands in the line becomes a
            // picture, which agrees with the kInlinePicture code IsObjectAt puts into a cell's
            // text.
            if (object->get_floating()) {
                CGraphics graphics = result->m_graphics;
                long err = graphics.ProcessGraphics(&cofif, object, options);
                if (err == 0) result->m_graphics = graphics;
                return err;
            }
            ImageFileInformation info;
            // Any field the next call does not fill is then 0 and not whatever was on the stack.
            std::memset(&info, 0, sizeof info);
            CImages::ProcessInlinePICTObject(&info, object, w);
            return AddPicture(w, result->m_images, object, info);
        }
        case c_object::kTable: {
            if (main) {
                if (last == nullptr) return 0;
                CTableList tables = last->m_tables;
                tables.SetSharedGrid(grid);
                long err = tables.ProcessTableFromCofif(&cofif, objects, index, options, textOffset, pool,
                                                        tableCounter);
                // The grid is the area processing's and freed when it ends: the
                // page's list must not keep it.
                tables.SetSharedGrid(nullptr);
                if (err != 0) return err;
                last->m_tables = tables;
                // The count is held beside the list and has to be renewed whenever the list is
                // replaced.
                last->m_tableCount = tables.GetTableCount();
                return 0;
            }
            // Outside the main text only a cell takes a table. The shared grid is not lent to the
            // list here.
            if (areaType == 7 && result != nullptr) {
                CTableList tables = result->m_tables;
                long err = tables.ProcessTableFromCofif(&cofif, objects, index, options, textOffset, pool,
                                                        tableCounter);
                if (err == 0) result->m_tables = tables;
                return err;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Gathers the table objects that fit this cell's rectangle and position, then counts the tables
// ahead of the cell's own that have a competing cell. That rank picks the object: with candidates
// 4, 9 and 12 and one competing table ahead, the cell gets object 9.
long NestedTableObject(c_cofifdata& cofif, c_area* area, unsigned position, c_object** objects,
                       long objectCount, long k) {
    if (area == nullptr || objects == nullptr || *objects == nullptr || k < 0) return k;
    Rect cell{};
    area->get_cell_no(&cell);
    const long ownTable = area->get_table_no();
    std::vector<long> candidates;
    for (long i = 0; i < objectCount; ++i) {
        c_object* o = ObjectAt(objects, i);
        Rect at{};
        o->get_cell_no(&at);
        if (o->get_object_type() == c_object::kTable && o->get_area_type() == c_area::kTableCell &&
            o->get_text_buffer_location() == position && static_cast<long>(o->get_table_no()) != ownTable &&
            cofif_equalrects(&at, &cell))
            candidates.push_back(i);
    }
    if (candidates.size() < 2) return k;

    // The rank of this cell's table among the tables with such a cell.
    c_table** tables = nullptr;
    cofif.get_table(&tables);
    CWrapper w(cofif.get_call_back_function());
    const long tableCount = tables && *tables ? w.GetHandleSize(reinterpret_cast<char**>(tables)) /
                                                    static_cast<long>(c_table::kRecordSize)
                                              : 0;
    size_t rank = 0;
    for (long t = 0; t < tableCount; ++t) {
        c_table* table =
            reinterpret_cast<c_table*>(reinterpret_cast<char*>(*tables) + t * c_table::kRecordSize);
        c_area** cells = nullptr;
        table->get_cellareainfo(&cells);
        const long cellCount = cells && *cells ? w.GetHandleSize(reinterpret_cast<char**>(cells)) /
                                                     static_cast<long>(c_area::kRecordSize)
                                               : 0;
        for (long c = 0; c < cellCount; ++c) {
            c_area* other =
                reinterpret_cast<c_area*>(reinterpret_cast<char*>(*cells) + c * c_area::kRecordSize);
            Rect otherCell{};
            other->get_cell_no(&otherCell);
            char** text = nullptr;
            other->get_text(&text);
            // A cell competes only if its own text has a table placeholder at the same position.
            // The size test must come before the read, as that cell's text may be shorter.
            if (!cofif_equalrects(&otherCell, &cell) || text == nullptr || *text == nullptr ||
                w.GetHandleSize(text) <= static_cast<long>(position) ||
                static_cast<unsigned char>((*text)[position]) != c_object::kTable)
                continue;
            // The cell's own table ends the count. If more tables compete than there are
            // candidates, the last candidate is taken, so the vector is not read past its end.
            if (static_cast<long>(table->get_table_no()) == ownTable)
                return candidates[std::min(rank, candidates.size() - 1)];
            // A table counts once, however many of its cells would fit, hence the break.
            ++rank;
            break;
        }
    }
    // The cell's own table did not turn up with such a cell, so there is no rank to go by and the
    // first candidate stands.
    return k;
}

// Reads the drawings DeferDrawing noted, in the order in which they were noted. The list is
// dropped afterwards, even when a drawing failed, so a second call returns 0 at once and adds no
// shape twice.
long CDocument::ReadPageDrawings(unsigned pageIndex) {
    CPage* page = m_pages.GetIndexPage(pageIndex);
    if (page == nullptr || page->m_deferredDrawings == nullptr || m_delivery == nullptr) return 0;
    c_object** objects = nullptr;
    long count = 0;
    CCommonUtilities::GetObjectRecordsFromCofif(*m_delivery, &objects, &count);
    const long waiting =
        m_wrapper.GetHandleSize(page->m_deferredDrawings) / static_cast<long>(sizeof(int64_t));
    void* options = m_filter.GetOptionsBlock();
    long err = 0;
    for (long i = 0; i < waiting && err == 0; ++i) {
        int64_t index = 0;
        std::memcpy(&index, *page->m_deferredDrawings + i * static_cast<long>(sizeof index), sizeof index);
        // An index outside the delivery's present object count is passed over without an error.
        if (index < 0 || index >= count) continue;
        c_object* object = ObjectAt(objects, static_cast<long>(index));
        CGraphics graphics = page->m_graphics;
        err = graphics.ProcessGraphics(m_delivery, object, options);
        if (err != 0) break;
        page->m_graphics = graphics;
        if (m_releaseReadDrawings != 0) err = ReleaseDrawing(m_wrapper, object);
    }
    const long disposed = m_wrapper.DisposeHandle(&page->m_deferredDrawings);
    page->m_deferredDrawings = nullptr;
    // An error from reading a drawing takes precedence over one from freeing the list.
    return err != 0 ? err : disposed;
}

// Completes a page whose runs were packed or whose drawings were put off. If unpacking fails, the
// packed runs are not freed and the drawings stay deferred. A page that does not exist gives 0.
long CDocument::PreparePage(unsigned pageIndex) {
    CPage* page = m_pages.GetIndexPage(pageIndex);
    if (page == nullptr) return 0;
    if (page->m_packedRuns != nullptr) {
        if (long err = page->m_text.UnpackStyles(page->m_packedRuns); err != 0) return err;
        m_wrapper.DisposeHandle(&page->m_packedRuns);
    }
    return ReadPageDrawings(pageIndex);
}
