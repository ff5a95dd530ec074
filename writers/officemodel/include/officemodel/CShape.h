// Vector graphics of the model: shapes read from the host's picture
// container, their lists, the groups (one per picture object) and the
// graphics collection of a page, cell, header, footer or text box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/picture_records.h"
#include "officemodel/CWrapper.h"
#include "officemodel/FloatRect.h"
#include "officemodel/ModelLists.h"
#include "officemodel/RecordList.h"

class c_cofifdata;
class c_object;
class CText;

// Shape kinds, as the writers name them.
namespace shape_kind {
constexpr uint16_t kGroup = 0;
constexpr uint16_t kLine = 1;
constexpr uint16_t kRectangle = 2;
constexpr uint16_t kRoundRectangle = 3;
constexpr uint16_t kEllipse = 4;
constexpr uint16_t kFreeForm = 6;
constexpr uint16_t kPicture = 9;
constexpr uint16_t kTextBox = 10;
constexpr uint16_t kTextBox2 = 17;
constexpr uint16_t kPicture2 = 18;
}  // namespace shape_kind

// Properties the model adds to a text-box shape (each with extra = 1); their
// values are host handles (and one annotation list) that the shape owns.
namespace shape_prop {
constexpr uint32_t kFirstKept = 0x1000;
constexpr uint32_t kLastKept = 0x1026;
constexpr uint32_t kTextBoxReference = 0x1014;
// A picture's file record: a handle the shape owns until a writer takes it
// (reads it, releases it and clears the value).
constexpr uint32_t kPictureFile = 0x1018;
constexpr uint32_t kTextHandle = 0x1019;
constexpr uint32_t kStyleHandle = 0x101A;
constexpr uint32_t kParagraphHandle = 0x101C;
constexpr uint32_t kUnicodeHandle = 0x101D;
constexpr uint32_t kAnnotations = 0x1024;
// The pictures standing in a text box's text: a CImagesList record.
constexpr uint32_t kTextBoxPictures = 0x1025;
}  // namespace shape_prop

class CShape {
  public:
    // Binds the wrapper, clears the header and the enclosing rectangle, no handles.
    void InitializeShape(CWrapper wrapper);
    // Copies the header and takes both handles as the shape's own (no copy).
    long SetShapeData(const afs_pci_shape_header& header, char** data, afs_pci_property_tag** tags);
    // Fills an initialised shape from the picture container's shape data
    // (header, tags, values): keeps the properties the model uses and turns
    // a text-box reference into the text box's text, and takes a picture's
    // file record (clearing it in `shapeData`). 0 or a host error.
    long SetShapeData(c_cofifdata* cofif, char** shapeData, void* options);

    // Value of the first property with that id, its length in *length; null
    // (length 0) when the shape has no such property.
    char* GetPropertyData(unsigned int id, long* length) const;
    // Value of a tag inside the data handle; null without data.
    char* GetPropertyData(const afs_pci_property_tag& tag) const;
    // Tag at an index (not checked against the count); null without tags.
    afs_pci_property_tag* GetPropertyTag(unsigned int index) const;
    // First tag with that id, or null.
    afs_pci_property_tag* GetTagByName(unsigned int id) const;
    // Removes the first property with that id (tags and value); 0 or the
    // host's code of the last resize.
    long RemoveProperty(unsigned int id);
    // Frees the tags and the data, the picture's file record when no writer
    // took it, and the blocks of the text-box properties when the shape owns
    // them; the first failure is returned.
    long DisposeShape();
    // Hands a text box's text (the blocks behind 0x1019, 0x101A, 0x101C,
    // 0x101D) to the caller, who disposes it (CText::DisposeText); the shape
    // forgets them. A writer that releases a model shape's text uses this.
    // False when the shape owns no text.
    bool TakeTextBoxText(CText* text);
    // The pictures standing in a text box's text, borrowed until the shape
    // is disposed; an empty list when there are none.
    CImagesList GetTextBoxPictures() const;

    uint16_t GetKind() const { return header.Kind(); }
    bool IsGroup() const { return header.Kind() == shape_kind::kGroup; }

    afs_pci_shape_header header;
    afs_pci_property_tag** tags;  // header.PropertyCount() records, or null
    char** data;                  // concatenated values, or null
    int64_t descendantCount;      // group shapes: shapes below it at any depth
    CWrapper wrapper;
    double groupTop, groupLeft, groupBottom, groupRight;  // enclosing group's edges
    // 1 when the text-box properties' blocks were made by the model for this
    // shape and are released with it; shapes made by writers own none.
    uint8_t ownsTextBox;
};
static_assert(std::is_trivially_copyable_v<CShape>);

class CShapeList {
  public:
    void InitializeShapeList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddShapeToList(CShape* shape) { return m_list.Append(shape); }
    CShape* GetIndexShape(unsigned i) const { return m_list.At(i); }
    unsigned GetShapeCount() const { return m_list.Count(); }
    CShape** GetShapeHandle() const { return m_list.Handle(); }
    bool IsNil() const { return m_list.IsNil(); }
    // Appends all of other's records in order, then frees other's records
    // handle (not what the records own: this list owns them now). Other must
    // not be used afterwards.
    long Merge(CShapeList other);
    // Frees every shape's blocks, then the handle.
    long DisposeShapeList() { return DisposeFrom(0); }
    // Frees the blocks of the shapes from `first` on and drops their records.
    long DisposeFrom(unsigned first);
    // Frees only the records handle (a copy owns the shapes).
    long FreeHandle() { return m_list.FreeHandle(); }
    const CWrapper& Wrapper() const { return m_list.Wrapper(); }

  private:
    TRecordList<CShape> m_list;
};

// The shapes of one picture object, flattened: a group shape is followed by
// its members (a nested group by its own members).
class CGroup {
  public:
    void InitializeGroup(CWrapper wrapper);
    long DisposeGroup();

    CShapeList shapes;
    afs_pci_float_rect rect;  // the picture's first shape's edges when it is a group
};
static_assert(std::is_trivially_copyable_v<CGroup>);

// A container that cannot count its shapes.
constexpr long kShapeCountFailed = 32769;
