// Shapes, shape lists, groups and graphics collections of the model.
#include "officemodel/CShape.h"

#include <cstring>

#include "officemodel/CAnnotation.h"
#include "officemodel/CText.h"

// The list is stored in the property as raw bytes and copied back out with memcpy, so its size
// must match the stored length.
static_assert(sizeof(CAnnotationList) == 24, "the annotation property holds one list record");

void CShape::InitializeShape(CWrapper w) {
    wrapper = w;
    std::memset(header.raw(), 0, sizeof(afs_pci_shape_header));
    tags = nullptr;
    data = nullptr;
    descendantCount = 0;
    groupTop = groupLeft = groupBottom = groupRight = 0;
    ownsTextBox = 0;
}

// Stores the handles themselves, without copying their contents. DisposeShape frees them later,
// and handles held before are simply replaced, so call this on a freshly initialized shape.
long CShape::SetShapeData(const afs_pci_shape_header& h, char** d, afs_pci_property_tag** t) {
    header = h;
    data = d;
    tags = t;
    return 0;
}

// Does not check the offset against the data size; the overload that takes an id does. The pointer
// is good only until the data handle is resized.
char* CShape::GetPropertyData(const afs_pci_property_tag& tag) const {
    if (data == nullptr || *data == nullptr) return nullptr;
    return *data + tag.offset;
}

// The index is not checked: the caller must keep it below the header's property count.
afs_pci_property_tag* CShape::GetPropertyTag(unsigned int index) const {
    if (tags == nullptr || *tags == nullptr) return nullptr;
    return *tags + index;
}

// If an id occurs twice, the first tag is returned.
afs_pci_property_tag* CShape::GetTagByName(unsigned int id) const {
    if (tags == nullptr || *tags == nullptr) return nullptr;
    int16_t count = header.PropertyCount();
    for (int16_t i = 0; i < count; ++i)
        if ((*tags)[i].id == id) return *tags + i;
    return nullptr;
}

char* CShape::GetPropertyData(unsigned int id, long* length) const {
    // Set first, so that each early return below reports a length of 0.
    if (length != nullptr) *length = 0;
    if (data == nullptr || *data == nullptr || header.PropertyCount() <= 0) return nullptr;
    afs_pci_property_tag* tag = GetTagByName(id);
    if (tag == nullptr) return nullptr;
    // A tag pointing outside the data is treated as absent.
    long size = wrapper.GetHandleSize(data);
    if (static_cast<long>(tag->offset) + static_cast<long>(tag->length) > size) return nullptr;
    if (length != nullptr) *length = tag->length;
    return *data + tag->offset;
}

// Cuts the value out of the data, then the tag out of the tag array, and lowers the count. A
// property that is not there counts as success.
long CShape::RemoveProperty(unsigned int id) {
    if (data == nullptr || tags == nullptr || *tags == nullptr) return 0;
    long n = header.PropertyCount();
    long i = 0;
    while (i < n && (*tags)[i].id != id) ++i;
    if (i >= n) return 0;
    long err = 0;
    long dataSize = wrapper.GetHandleSize(data);
    if (i == n - 1) {
        long size = 0;
        // The last value is cut off by ending the data where the previous value ends; a sole
        // property leaves it empty.
        if (i > 0) size = static_cast<long>((*tags)[i - 1].offset) + static_cast<long>((*tags)[i - 1].length);
        if (size > dataSize) size = dataSize;
        err = wrapper.SetHandleSize(data, &size);
    } else {
        long removed = (*tags)[i].length;
        long from = (*tags)[i + 1].offset;
        long to = (*tags)[i].offset;
        if (from > dataSize || to > from) return 0;  // values not in tag order: leave the shape alone
        if (dataSize - from != 0) {
            // Closes the gap. With values of 4, 8 and 4 bytes at 0, 4 and 12, removing the second
            // moves 4 bytes from 12 to 4, the third offset becomes 4 and the size drops from 16 to
            // 8.
            std::memmove(*data + to, *data + from, static_cast<size_t>(dataSize - from));
            for (long k = i + 1; k < n; ++k) (*tags)[k].offset -= static_cast<uint32_t>(removed);
            long size = dataSize - removed;
            err = wrapper.SetHandleSize(data, &size);
        }
    }
    for (long k = i; k + 1 < n; ++k) (*tags)[k] = (*tags)[k + 1];
    long tagBytes = static_cast<long>(sizeof(afs_pci_property_tag)) * (n - 1);
    err = wrapper.SetHandleSize(reinterpret_cast<char**>(tags), &tagBytes);
    header.SetPropertyCount(static_cast<int16_t>(n - 1));
    return err;
}

namespace {
// Frees the blocks carried by the text-box properties that the model added.
long DisposeTextBoxProperties(CShape& shape) {
    // Only a shape marked as owning its text box has its values treated as handles to free.
    if (!shape.ownsTextBox || shape.tags == nullptr || *shape.tags == nullptr || shape.data == nullptr ||
        *shape.data == nullptr)
        return 0;
    long size = shape.wrapper.GetHandleSize(shape.data);
    long err = 0;
    CText text;
    text.InitializeText(shape.wrapper);
    for (int16_t i = 0; i < shape.header.PropertyCount(); ++i) {
        afs_pci_property_tag tag = (*shape.tags)[i];
        if (tag.count != 1 || static_cast<long>(tag.offset) + static_cast<long>(tag.length) > size) continue;
        char* value = *shape.data + tag.offset;
        char** handle = nullptr;
        // Copied bytewise because a value may start at an address not aligned for a pointer.
        if (tag.length == sizeof(handle)) std::memcpy(&handle, value, sizeof(handle));
        switch (tag.id) {
            case shape_prop::kTextHandle:
                // The four text handles are gathered in one CText, so that a single DisposeText
                // after the loop frees them together.
                text.m_text = handle;
                break;
            case shape_prop::kStyleHandle:
                text.m_styles.SetStyleHandle(reinterpret_cast<CStyle**>(handle));
                break;
            case shape_prop::kParagraphHandle:
                text.m_paragraphs.SetParagraphHandle(reinterpret_cast<CParagraph**>(handle));
                break;
            case shape_prop::kUnicodeHandle:
                text.m_unicode = handle;
                break;
            case shape_prop::kAnnotations:
                if (tag.length == sizeof(CAnnotationList)) {
                    CAnnotationList list;
                    std::memcpy(static_cast<void*>(&list), value, sizeof(list));
                    long e = list.DisposeAnnotationList();
                    if (err == 0) err = e;
                    // Wiped so that a later pass over the same properties does not find a list
                    // that was already disposed.
                    std::memset(value, 0, sizeof(list));
                }
                // Goes on with the next property, past the wipe after the switch, as this case
                // does its own.
                continue;
            case shape_prop::kTextBoxPictures:
                if (tag.length == sizeof(CImagesList)) {
                    CImagesList list;
                    std::memcpy(static_cast<void*>(&list), value, sizeof(list));
                    long e = list.DisposeImagesList();
                    if (err == 0) err = e;
                    std::memset(value, 0, sizeof(list));
                }
                continue;
            default:
                continue;
        }
        std::memset(value, 0, tag.length);
    }
    long e = text.DisposeText();
    // The mark goes only when everything was freed without error.
    if (err == 0 && e == 0) shape.ownsTextBox = 0;
    return err != 0 ? err : e;
}
}  // namespace

// Moves the text handles out of the shape into the caller's CText, which then has to dispose them.
// True means that the shape was eligible, not that any text was found.
bool CShape::TakeTextBoxText(CText* text) {
    if (!ownsTextBox || text == nullptr || tags == nullptr || *tags == nullptr || data == nullptr ||
        *data == nullptr)
        return false;
    text->InitializeText(wrapper);
    long size = wrapper.GetHandleSize(data);
    for (int16_t i = 0; i < header.PropertyCount(); ++i) {
        afs_pci_property_tag tag = (*tags)[i];
        if (tag.count != 1 || tag.length != sizeof(char**) ||
            static_cast<long>(tag.offset) + static_cast<long>(tag.length) > size)
            continue;
        char* value = *data + tag.offset;
        char** handle = nullptr;
        std::memcpy(&handle, value, sizeof(handle));
        switch (tag.id) {
            case shape_prop::kTextHandle:
                text->m_text = handle;
                break;
            case shape_prop::kStyleHandle:
                text->m_styles.SetStyleHandle(reinterpret_cast<CStyle**>(handle));
                break;
            case shape_prop::kParagraphHandle:
                text->m_paragraphs.SetParagraphHandle(reinterpret_cast<CParagraph**>(handle));
                break;
            case shape_prop::kUnicodeHandle:
                text->m_unicode = handle;
                // Each entry takes 12 bytes, so a handle of 36 bytes gives a count of 3.
                text->m_unicodeCount = handle == nullptr ? 0 : wrapper.GetHandleSize(handle) / 12;
                break;
            default:
                // Other properties of pointer size must not reach the wipe below, as their values
                // were not taken.
                continue;
        }
        // With the value zeroed, DisposeShape finds a null handle here and does not free what the
        // caller now owns.
        std::memset(value, 0, sizeof(handle));
    }
    // The annotations stay with the shape.
    return true;
}

// The returned list is a bytewise copy that shares its handle with the shape. The shape still
// disposes it, so the caller must not. Without a fitting property the list is empty.
CImagesList CShape::GetTextBoxPictures() const {
    CImagesList list;
    list.InitializeImagesList(wrapper);
    long length = 0;
    const char* value = ownsTextBox ? GetPropertyData(shape_prop::kTextBoxPictures, &length) : nullptr;
    if (value != nullptr && length == static_cast<long>(sizeof(list)))
        std::memcpy(static_cast<void*>(&list), value, sizeof(list));
    return list;
}

long CShape::DisposeShape() {
    // Has to come first: the text-box handles can be reached only through the tags and data freed
    // below.
    long err = DisposeTextBoxProperties(*this);
    if (err != 0) return err;
    // A picture no writer showed still holds its file record.
    const uint16_t kind = header.Kind();
    const bool picture = kind == shape_kind::kPicture || kind == shape_kind::kPicture2;
    // Stays 0 for shapes that are not pictures, which keeps the loop below from running.
    const long size = picture && data != nullptr && *data != nullptr ? wrapper.GetHandleSize(data) : 0;
    for (int16_t i = 0; size > 0 && tags != nullptr && *tags != nullptr && i < header.PropertyCount(); ++i) {
        const afs_pci_property_tag tag = (*tags)[i];
        if (tag.id != shape_prop::kPictureFile || tag.length != sizeof(char**) ||
            static_cast<long>(tag.offset) + static_cast<long>(tag.length) > size)
            continue;
        char** record = nullptr;
        std::memcpy(&record, *data + tag.offset, sizeof record);
        if (record == nullptr) continue;
        if ((err = wrapper.DisposeHandle(&record)) != 0) return err;
        // Zeroed so that calling again after a later failure does not free the record twice.
        std::memset(*data + tag.offset, 0, sizeof record);
    }
    if (tags != nullptr) {
        char** h = reinterpret_cast<char**>(tags);
        err = wrapper.DisposeHandle(&h);
        if (err != 0) return err;
        // Forgotten only after a successful disposal; on an error the shape keeps the handle.
        tags = nullptr;
    }
    if (data != nullptr) {
        err = wrapper.DisposeHandle(&data);
        if (err != 0) return err;
        data = nullptr;
    }
    return 0;
}

// Appends the shapes of the other list, then frees only that list's handle. The shapes are not
// disposed, as this list now holds their handles. The argument is passed by value, so the caller's
// own list object must not be used afterwards.
long CShapeList::Merge(CShapeList other) {
    if (other.IsNil()) return 0;
    for (unsigned i = 0; i < other.GetShapeCount(); ++i) {
        long err = m_list.Append(other.GetIndexShape(i));
        if (err != 0) return err;
    }
    return other.m_list.FreeHandle();
}

// Frees the contents of the shapes from the given index on, then drops their records; those before
// it are untouched. If a disposal fails, no record is dropped.
long CShapeList::DisposeFrom(unsigned first) {
    for (unsigned i = first; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeShape();
        if (err != 0) return err;
    }
    return m_list.RemoveFrom(first);
}

void CGroup::InitializeGroup(CWrapper w) {
    // The shape list needs the wrapper before shapes can be added or disposed.
    shapes.InitializeShapeList(w);
    rect = afs_pci_float_rect{0, 0, 0, 0};
}

long CGroup::DisposeGroup() { return shapes.DisposeShapeList(); }

// Each group frees its own shapes before the handle with the group records goes; the first failure
// ends the work and keeps that handle.
long CGroupList::DisposeGroupList() {
    for (unsigned i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeGroup();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

void CGraphics::InitializeGraphics(CWrapper w) {
    wrapper = w;
    groups.InitializeGroupList(w);
}

// The result is in the order top, left, bottom, right; a null header gives an all-zero rectangle.
afs_pci_float_rect CGraphics::GetBoundRect(const afs_pci_shape_header* h) {
    if (h == nullptr) return afs_pci_float_rect{0, 0, 0, 0};
    return afs_pci_float_rect{h->Top(), h->Left(), h->Bottom(), h->Right()};
}

long CGraphics::DisposeGraphics() {
    // Both tests are needed: a list with no groups may still have a handle, which DisposeGroupList
    // then frees.
    if (groups.GetGroupCount() == 0 && groups.IsNil()) return 0;
    return groups.DisposeGroupList();
}
