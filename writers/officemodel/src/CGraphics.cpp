// Reading the vector shapes of a picture object through the host's picture
// container into one group of a graphics collection.
#include <cstring>
#include <string>
#include <vector>

#include "CellTextReader.h"
#include "GraphicsTextBox.h"
#include "frame/byte_order.h"
#include "frame/cofif.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CShape.h"

namespace {

constexpr size_t kRefSize = sizeof(afs_pict_container_ref);
constexpr size_t kRefDataOff = offsetof(afs_pict_container_ref, picture);
constexpr size_t kRefResultOff = offsetof(afs_pict_container_ref, result);

// Options word 0 bits that choose the shapes kept.
constexpr uint32_t kPicturesOnly = 0x800;
constexpr uint32_t kSelectShapes = 0x1000;
constexpr uint32_t kTextBoxesOnly = 0x1000000;
constexpr uint32_t kSpreadsheet = 0x40000000;

bool KeepShape(uint16_t kind, void* options) {
    uint32_t word = cellfmt::OptionWord(options, 0);
    if (word & kPicturesOnly) return kind == shape_kind::kPicture || kind == shape_kind::kPicture2;
    if (!(word & kSelectShapes)) return true;
    if (word & kSpreadsheet) return false;
    if (!(word & kTextBoxesOnly)) return true;
    return kind == shape_kind::kTextBox2;
}

bool CopiedProperty(uint32_t id) {
    return (id >= 0x1000 && id <= 0x100D) || (id >= 0x100F && id <= 0x1013) ||
           (id >= 0x1015 && id <= 0x1018) || (id >= 0x101E && id <= 0x1020) || id == 0x1023 || id == 0x1026;
}

char** ResultHandle(unsigned char* ref) { return tv::load_ptr<char**>(ref + kRefResultOff); }

// The shape the container fetched last, or null.
struct Fetched {
    char** handle = nullptr;
    bool valid = false;
    afs_pci_shape_header header{};
};

Fetched TakeFetched(const CWrapper& w, unsigned char* ref) {
    Fetched f;
    f.handle = ResultHandle(ref);
    tv::store_ptr<char**>(ref + kRefResultOff, nullptr);
    if (f.handle == nullptr || *f.handle == nullptr) return f;
    if (w.GetHandleSize(f.handle) < static_cast<long>(sizeof(afs_pci_shape_header))) return f;
    std::memcpy(f.header.raw(), *f.handle, sizeof(afs_pci_shape_header));
    f.valid = true;
    return f;
}

// Releases the fetched record with the picture file record of a shape the
// model did not take.
long Release(const CWrapper& w, Fetched& f) {
    if (f.handle == nullptr) return 0;
    const long file = CCommonUtilities::ReleasePictureFile(w.GetCallback(), f.handle);
    w.HUnlock(f.handle);
    const long err = w.DisposeHandle(&f.handle);
    return err != 0 ? err : file;
}

// Reading state shared across the nesting of one picture.
struct PictureReader {
    c_cofifdata* cofif;
    unsigned char* ref;
    void* options;
    CWrapper wrapper;
    long total;  // shapes the container holds
};

long ReadGroup(PictureReader& pr, CShapeList* members, long& memberCount, long& shapeIndex,
               long& descendantCount, const afs_pci_float_rect& groupRect);

// Reads a shape that is not a group into `shape` and appends it to `list`;
// on failure nothing is appended and the shape holds nothing.
long AddLeafShape(PictureReader& pr, CShape& shape, Fetched& fetched, CShapeList& list) {
    if (long err = shape.SetShapeData(pr.cofif, fetched.handle, pr.options); err != 0) return err;
    if (long err = list.AddShapeToList(&shape); err != 0) {
        shape.DisposeShape();
        return err;
    }
    return 0;
}

// Reads a group shape and its members; appends the group shape and its kept
// members to `list`. `kept` tells whether anything was appended. The members
// go straight after the group shape, whose counts are set once they are
// read: a list of their own, copied into `list` at each level of nesting,
// cost a map of nested groups a block per group and a copy per level.
long ReadGroupShape(PictureReader& pr, CShape& groupShape, Fetched& fetched, CShapeList& list,
                    long& shapeIndex, bool& kept, long& descendants) {
    kept = false;
    if (long err = groupShape.SetShapeData(pr.cofif, fetched.handle, pr.options); err != 0) return err;
    const unsigned at = list.GetShapeCount();
    if (long err = list.AddShapeToList(&groupShape); err != 0) {
        groupShape.DisposeShape();
        return err;
    }
    long memberCount = fetched.header.MemberCount();
    long below = 0;
    afs_pci_float_rect edges{fetched.header.Top(), fetched.header.Left(), fetched.header.Bottom(),
                             fetched.header.Right()};
    long err = ReadGroup(pr, &list, memberCount, shapeIndex, below, edges);
    if (err != 0 || memberCount <= 0) {
        // Nothing kept: the group shape goes with its members.
        list.DisposeFrom(at);
        return err;
    }
    CShape* group = list.GetIndexShape(at);
    group->header.SetMemberCount(static_cast<int16_t>(memberCount));
    group->descendantCount = below;
    kept = true;
    descendants = below;
    return 0;
}

long ReadGroup(PictureReader& pr, CShapeList* members, long& memberCount, long& shapeIndex,
               long& descendantCount, const afs_pci_float_rect& groupRect) {
    CWrapper::Callback cb = pr.wrapper.GetCallback();
    long kept = 0;
    // The header's count is the container's word; never read past its shapes.
    for (long i = 0; i < memberCount && shapeIndex + 1 < pr.total; ++i) {
        long err = CCommonUtilities::PCIGetNextShape(cb, pr.ref);
        if (err != 0) return err;
        shapeIndex += 1;
        Fetched f = TakeFetched(pr.wrapper, pr.ref);
        if (!f.valid) {
            err = Release(pr.wrapper, f);
            if (err != 0) return err;
            continue;
        }
        pr.wrapper.HLock(f.handle);
        CShape shape;
        shape.InitializeShape(pr.wrapper);
        if (f.header.Kind() == shape_kind::kGroup) {
            bool nestedKept = false;
            long nestedBelow = 0;
            err = ReadGroupShape(pr, shape, f, *members, shapeIndex, nestedKept, nestedBelow);
            if (err == 0 && nestedKept) {
                kept += 1;
                descendantCount += nestedBelow + 1;
            }
        } else {
            shape.groupTop = groupRect.top;
            shape.groupLeft = groupRect.left;
            shape.groupBottom = groupRect.bottom;
            shape.groupRight = groupRect.right;
            if (KeepShape(f.header.Kind(), pr.options)) {
                err = AddLeafShape(pr, shape, f, *members);
                if (err == 0) {
                    kept += 1;
                    descendantCount += 1;
                }
            }
        }
        long rel = Release(pr.wrapper, f);
        if (err != 0) return err;
        if (rel != 0) return rel;
    }
    memberCount = kept;
    return 0;
}

}  // namespace

long CShape::SetShapeData(c_cofifdata* cofif, char** shapeData, void* options) {
    if (shapeData == nullptr || *shapeData == nullptr) return tv_err::kBadBlock;
    long size = wrapper.GetHandleSize(shapeData);
    if (size < static_cast<long>(sizeof(afs_pci_shape_header))) return tv_err::kBadBlock;
    std::memcpy(header.raw(), *shapeData, sizeof(afs_pci_shape_header));
    long n = header.PropertyCount();
    if (n < 0) n = 0;
    long valuesStart = static_cast<long>(sizeof(afs_pci_shape_header)) + 16 * n;
    if (valuesStart > size) n = 0;  // a tag array beyond the block carries nothing

    // Sized once: grown tag by tag, they took several blocks for each of a
    // map's thousands of shapes.
    std::vector<afs_pci_property_tag> kept;
    kept.reserve(static_cast<size_t>(n));
    std::string values;
    if (n > 0) values.reserve(static_cast<size_t>(size - valuesStart));
    TextBoxProperties textBox;
    std::vector<long> fileAt;  // where the fetched record names picture files
    for (long i = 0; i < n; ++i) {
        afs_pci_property_tag tag;
        std::memcpy(&tag, *shapeData + sizeof(afs_pci_shape_header) + 16 * i, sizeof(tag));
        long at = valuesStart + static_cast<long>(tag.offset);
        if (at < valuesStart || at + static_cast<long>(tag.length) > size)
            continue;  // value outside the block
        const char* value = *shapeData + at;
        if (CopiedProperty(tag.id)) {
            if (tag.id == shape_prop::kPictureFile && tag.length == sizeof(char**) &&
                (header.Kind() == shape_kind::kPicture || header.Kind() == shape_kind::kPicture2))
                fileAt.push_back(at);
            afs_pci_property_tag copy = tag;
            copy.offset = static_cast<uint32_t>(values.size());
            kept.push_back(copy);
            values.append(value, tag.length);
        } else if (tag.id == shape_prop::kTextBoxReference) {
            uint64_t position = 0;
            std::memcpy(&position, value, tag.length < 8 ? tag.length : 8);
            long err = textBox.Read(wrapper, cofif, position, options);
            if (err != 0) return err;
        }
    }
    // The text box's text follows the copied properties.
    bool withText = textBox.Append(kept, values);

    // On a failed allocation nothing read is kept.
    char** newTags = nullptr;
    char** newData = nullptr;
    auto fail = [&](long err) {
        wrapper.DisposeHandle(&newTags);
        textBox.Dispose(wrapper);
        return err;
    };
    if (!kept.empty()) {
        const long size = static_cast<long>(kept.size() * sizeof(afs_pci_property_tag));
        if (long err = wrapper.NewHandle(&newTags, size); err != 0) return fail(err);
        std::memcpy(*newTags, kept.data(), kept.size() * sizeof(afs_pci_property_tag));
    }
    if (long err = wrapper.NewHandle(&newData, static_cast<long>(values.size())); err != 0) return fail(err);
    if (!values.empty()) std::memcpy(*newData, values.data(), values.size());
    header.SetPropertyCount(static_cast<int16_t>(kept.size()));
    tags = reinterpret_cast<afs_pci_property_tag**>(newTags);
    data = newData;
    ownsTextBox = withText ? 1 : 0;
    // The shape now owns the picture's file record; the fetched record,
    // which its caller releases, no longer names it.
    for (long at : fileAt) std::memset(*shapeData + at, 0, sizeof(char**));
    return 0;
}

namespace {

// One shape of the picture's top level: a group with its members, or a
// kept shape, appended to `list`; the first shape's edges, when it is a
// group, are the picture's.
long ReadTopShape(PictureReader& pr, CShapeList& list, long& index, afs_pci_float_rect& pictureRect) {
    if (long err = CCommonUtilities::PCIGetNextShape(pr.wrapper.GetCallback(), pr.ref); err != 0) return err;
    Fetched f = TakeFetched(pr.wrapper, pr.ref);
    if (!f.valid) return Release(pr.wrapper, f);
    const bool group = f.header.Kind() == shape_kind::kGroup;
    if (index == 0 && group)
        pictureRect =
            afs_pci_float_rect{f.header.Top(), f.header.Left(), f.header.Bottom(), f.header.Right()};
    pr.wrapper.HLock(f.handle);
    CShape shape;
    shape.InitializeShape(pr.wrapper);
    long err = 0;
    if (group) {
        bool kept = false;
        long below = 0;
        err = ReadGroupShape(pr, shape, f, list, index, kept, below);
    } else if (KeepShape(f.header.Kind(), pr.options)) {
        err = AddLeafShape(pr, shape, f, list);
    }
    const long released = Release(pr.wrapper, f);
    return err != 0 ? err : released;
}

// Reads the shapes of an open container into one new group of `graphics`.
long ReadPictureShapes(CGraphics& graphics, c_cofifdata* cofif, unsigned char* ref, void* options) {
    const CWrapper& wrapper = graphics.wrapper;
    const long count = CCommonUtilities::GetShapeCount(wrapper.GetCallback(), ref);
    if (count < 0) return kShapeCountFailed;
    PictureReader pr{cofif, ref, options, wrapper, count};
    CShapeList list;
    list.InitializeShapeList(wrapper);
    afs_pci_float_rect pictureRect{0, 0, 0, 0};
    for (long index = 0; index < count; ++index) {
        if (long err = ReadTopShape(pr, list, index, pictureRect); err != 0) {
            list.DisposeShapeList();  // the shapes read so far are not stored
            return err;
        }
    }
    if (list.GetShapeCount() == 0) return 0;
    CGroup group;
    group.InitializeGroup(wrapper);
    group.shapes = list;
    group.rect = pictureRect;
    if (long err = graphics.groups.AddGroupToList(&group); err != 0) {
        list.DisposeShapeList();
        return err;
    }
    return 0;
}

}  // namespace

long CGraphics::ProcessGraphics(c_cofifdata* cofif, c_object* object, void* options) {
    if (object == nullptr) return 0;
    CWrapper::Callback cb = wrapper.GetCallback();
    unsigned char ref[kRefSize] = {};
    char** picture = object->get_object_hndl();
    tv::store_ptr<char**>(ref + kRefDataOff, picture);
    tv::store_ptr<char**>(ref + kRefResultOff, picture);
    if (long err = CCommonUtilities::InitPCI(cb, ref); err != 0) return err;
    const long err = ReadPictureShapes(*this, cofif, ref, options);
    // The container is closed whatever the reading gave; its first failure wins.
    const long end = CCommonUtilities::TerminatePCI(cb, ref);
    return err != 0 ? err : end;
}
