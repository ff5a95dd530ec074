// Chained text boxes: the text of every chain is gathered into its first box.
#include <cstring>

#include "frame/byte_order.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"

namespace {
// Offsets of three 64-bit little-endian ids that lie side by side in the value, so it has to hold
// at least 120 + 8 = 128 bytes before any of them is read.
constexpr uint32_t kLinkData = 0x1015;
constexpr long kOwnIdOff = 104;
constexpr long kNextIdOff = 112;
constexpr long kPreviousIdOff = 120;

// An id of 0 in next or previous means there is no link that way. Test present first, because a
// shape without link data also has zeros here.
struct Links {
    int64_t own = 0, next = 0, previous = 0;
    bool present = false;
};

// A shape of another kind, or one whose link data is absent or shorter than 128 bytes, gives
// present false and zero ids.
Links LinksOf(const CShape* shape) {
    Links l;
    if (shape->GetKind() != shape_kind::kTextBox2) return l;
    long length = 0;
    const char* value = shape->GetPropertyData(kLinkData, &length);
    if (value == nullptr || length < kPreviousIdOff + 8) return l;
    l.own = tv::read_i64_le(value + kOwnIdOff);
    l.next = tv::read_i64_le(value + kNextIdOff);
    l.previous = tv::read_i64_le(value + kPreviousIdOff);
    l.present = true;
    return l;
}

// The property's value holds the handle itself in its first 8 bytes, not the data behind it. The
// result is still the one the shape's property refers to, so freeing it also calls for removing
// the property, as Drop does.
char** HandleProperty(const CShape* shape, uint32_t id) {
    long length = 0;
    const char* value = shape->GetPropertyData(id, &length);
    if (value == nullptr || length < 8) return nullptr;
    return tv::load_ptr<char**>(value);
}

// Position of a shape in document order: page, group, shape.
struct Cursor {
    long page = 0, group = 0, shape = 0;
};

// Null when the page or the group is not there. A position for which Advance has just returned
// true has been checked on all three levels.
CShape* ShapeAt(CDocument& doc, const Cursor& c) {
    CPage* page = doc.m_pages.GetIndexPage(static_cast<unsigned>(c.page));
    if (page == nullptr) return nullptr;
    CGroup* group = page->m_graphics.groups.GetIndexGroup(static_cast<unsigned>(c.group));
    if (group == nullptr) return nullptr;
    return group->shapes.GetIndexShape(static_cast<unsigned>(c.shape));
}

// Moves to the next shape in document order; false past the last.
bool Advance(CDocument& doc, Cursor& c) {
    // A page is visited only when it is both counted in m_totalPages and present in the list, so
    // the smaller number bounds the walk.
    long pages = static_cast<long>(doc.m_totalPages);
    if (pages > static_cast<long>(doc.m_pages.GetPageCount())) pages = doc.m_pages.GetPageCount();
    // The step comes before the test, so a walk starts one before its first shape, as with {0, 0,
    // -1}. In a group of 2 shapes, shape 1 becomes 2, fails the test below, and the cursor goes on
    // to shape 0 of the next group; empty groups and pages are passed over in the same way.
    ++c.shape;
    while (c.page < pages) {
        CPage* page = doc.m_pages.GetIndexPage(static_cast<unsigned>(c.page));
        long groups = page ? page->m_graphics.groups.GetGroupCount() : 0;
        while (c.group < groups) {
            CGroup* group = page->m_graphics.groups.GetIndexGroup(static_cast<unsigned>(c.group));
            if (c.shape < static_cast<long>(group->shapes.GetShapeCount())) return true;
            ++c.group;
            c.shape = 0;
        }
        ++c.page;
        c.group = 0;
        c.shape = 0;
    }
    return false;
}

// The first position at or after `from` whose shape is a text box with that own id.
bool Find(CDocument& doc, Cursor from, int64_t id, Cursor* found) {
    Cursor c = from;
    // Advance steps before it looks, so going one back makes `from` itself the first shape
    // examined.
    c.shape -= 1;
    while (Advance(doc, c)) {
        CShape* s = ShapeAt(doc, c);
        Links l = LinksOf(s);
        if (l.present && l.own == id) {
            *found = c;
            return true;
        }
    }
    return false;
}

// Appends `next`'s records to `first`'s handle; each appended record is
// adjusted by `adjust`. Returns the first count in records.
template <class Adjust>
long AppendRecords(const CWrapper& w, char** first, char** next, long recordSize, long* firstCount,
                   Adjust adjust) {
    // Both sizes are taken before the resize, while *first and *next are read only after it,
    // because a handle's block may move when it grows.
    long a = w.GetHandleSize(first), b = w.GetHandleSize(next);
    *firstCount = a / recordSize;
    long size = a + b;
    long err = w.SetHandleSize(first, &size);
    if (err != 0) return err;
    if (b > 0) std::memcpy(*first + a, *next, static_cast<size_t>(b));
    // Starts at the old end, so records already in `first` keep their values. With recordSize 8, a
    // = 16 and b = 8, only the record at offset 16 is adjusted.
    for (long off = a; off + recordSize <= size; off += recordSize) adjust(*first + off);
    return 0;
}

// Frees `next`'s handle property and removes it.
long Drop(const CWrapper& w, CShape* next, uint32_t id, char** handle) {
    // The call gets the address of the local copy, so the property still holds the old pointer
    // until it is removed on the next line.
    w.DisposeHandle(&handle);
    return next->RemoveProperty(id);
}
}  // namespace

// The order matters: the text gives the shift for everything after it, and the runs come before
// the paragraphs, which refer to runs by index. With 10 bytes of text and 3 runs in `first`, a
// paragraph of `next` at offset 0 with first style 0 ends at offset 10 with first style 3. A kind
// that either box lacks is not moved.
long CDocument::MergeTextBoxContent(CShape* first, CShape* next) {
    const CWrapper& w = m_wrapper;
    long offset = 0, styleCount = 0, ignored = 0;
    char** fc = HandleProperty(first, shape_prop::kTextHandle);
    char** nc = HandleProperty(next, shape_prop::kTextHandle);
    if (fc != nullptr && nc != nullptr) {
        // A record size of 1 makes the count returned in offset the byte length of the first box's
        // old text.
        long err = AppendRecords(w, fc, nc, 1, &offset, [](char*) {});
        if (err != 0) return err;
        if ((err = Drop(w, next, shape_prop::kTextHandle, nc)) != 0) return err;
    }
    char** fs = HandleProperty(first, shape_prop::kStyleHandle);
    char** ns = HandleProperty(next, shape_prop::kStyleHandle);
    if (fs != nullptr && ns != nullptr) {
        long err = AppendRecords(w, fs, ns, sizeof(CStyle), &styleCount, [offset](char* rec) {
            auto* s = reinterpret_cast<CStyle*>(rec);
            s->m_start += static_cast<uint32_t>(offset);
        });
        if (err != 0) return err;
        if ((err = Drop(w, next, shape_prop::kStyleHandle, ns)) != 0) return err;
    }
    char** fp = HandleProperty(first, shape_prop::kParagraphHandle);
    char** np = HandleProperty(next, shape_prop::kParagraphHandle);
    if (fp != nullptr && np != nullptr) {
        // The paragraphs' own blocks move with their records.
        long err = AppendRecords(w, fp, np, sizeof(CParagraph), &ignored, [offset, styleCount](char* rec) {
            auto* p = reinterpret_cast<CParagraph*>(rec);
            p->m_textOffset += static_cast<uint32_t>(offset);
            p->m_firstStyle += static_cast<int32_t>(styleCount);
        });
        if (err != 0) return err;
        if ((err = Drop(w, next, shape_prop::kParagraphHandle, np)) != 0) return err;
    }
    char** fu = HandleProperty(first, shape_prop::kUnicodeHandle);
    char** nu = HandleProperty(next, shape_prop::kUnicodeHandle);
    if (fu != nullptr && nu != nullptr) {
        long err = AppendRecords(w, fu, nu, sizeof(UnicodeEntry), &ignored, [offset](char* rec) {
            auto* u = reinterpret_cast<UnicodeEntry*>(rec);
            u->m_position += offset;
        });
        if (err != 0) return err;
        if ((err = Drop(w, next, shape_prop::kUnicodeHandle, nu)) != 0) return err;
    }
    return 0;
}

// Each search begins at the box merged last, so a chain is followed forward in document order
// only. An id that is not found from there on ends the chain with 0, not with an error.
long CDocument::FindAndMergeNextLinkTextbox(CShape* first, long page, long group, long shape, long linkId) {
    Cursor from{page, group, shape};
    int64_t id = linkId;
    // A chain never has more links than the document has shapes; a cycle stops there.
    for (long guard = 0; id != 0 && guard < 1000000; ++guard) {
        Cursor found;
        if (!Find(*this, from, id, &found)) return 0;
        CShape* next = ShapeAt(*this, found);
        Links l = LinksOf(next);
        // Merging the first box with itself would append its text to itself and then free the
        // handle it still uses.
        if (next == first) return 0;
        long err = MergeTextBoxContent(first, next);
        if (err != 0) return err;
        id = l.next;
        from = found;
    }
    return 0;
}

// A merge starts only at the head of a chain, a box with a next id and no previous one. A box with
// a previous id is passed over, since its content is gathered from the head.
long CDocument::MergeLinkedTextboxesContent() {
    if (m_totalPages == 0) return 0;
    Cursor c{0, 0, -1};
    while (Advance(*this, c)) {
        CShape* start = ShapeAt(*this, c);
        Links l = LinksOf(start);
        if (!l.present || l.next == 0 || l.previous != 0) continue;
        long err = FindAndMergeNextLinkTextbox(start, c.page, c.group, c.shape, static_cast<long>(l.next));
        if (err != 0) return err;
    }
    return 0;
}
