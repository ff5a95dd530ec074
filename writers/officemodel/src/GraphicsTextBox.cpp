// Text-box properties of a shape.
#include "GraphicsTextBox.h"

#include <cstring>

#include "CofifAccess.h"
#include "frame/cofif.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CText.h"
#include "officemodel/CommonObject.h"

namespace {
constexpr long kTextBoxArea = 9;

// The tag records where its value starts, so it is made before the bytes are appended. Only the
// handle itself is written, not the block behind it: the text is shared with the receiver, not
// copied.
void AppendHandle(std::vector<afs_pci_property_tag>& tags, std::string& values, uint32_t id, char** handle) {
    afs_pci_property_tag tag{id, static_cast<uint32_t>(values.size()), sizeof(handle), 1};
    tags.push_back(tag);
    values.append(reinterpret_cast<const char*>(&handle), sizeof(handle));
}
}  // namespace

// Reads the text box numbered `position`, counting from 1, and keeps its text, styles, paragraphs,
// annotations and pictures. Position 0, or a second call after a successful read, does nothing and
// returns 0.
long TextBoxProperties::Read(CWrapper wrapper, c_cofifdata* cofif, uint64_t position, void* options) {
    if (cofif == nullptr || m_have || position == 0) return 0;
    c_area** areas = nullptr;
    cofif->get_area(&areas);
    if (areas == nullptr || *areas == nullptr) return 0;
    long first = CCommonUtilities::IdentifyCArea(wrapper, areas, kTextBoxArea, 0);
    if (first < 0) return 0;
    long count = cofif_access::HandleSize(areas) / static_cast<long>(c_area::kRecordSize);
    // With five areas and the first text box at index 3, positions 1 and 2 pass and 3 is refused.
    // Position 1 is the area at `first` itself.
    if (position > static_cast<uint64_t>(count - first)) return 0;  // names no area
    c_area* area = reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) +
                                             (first + static_cast<long>(position) - 1) * c_area::kRecordSize);
    // The document's objects: the pictures standing in the box's text.
    c_object** objects = nullptr;
    cofif->get_object(&objects);
    CommonObject common;
    CCommonUtilities::InitializeCommonObject(wrapper, &common);
    // No document is passed, so the content is collected in `common`, from which the wanted parts
    // are taken below.
    long err = CCommonUtilities::ProcessCurrentArea(wrapper, area, objects, *cofif, nullptr, options, nullptr,
                                                    nullptr, &common);
    if (err == 0 && !common.m_text.IsNil()) {
        cofif_annotation_data** anchors = nullptr;
        area->get_annotation_handle(&anchors);
        if (anchors != nullptr) {
            CAnnotationList list;
            list.InitializeAnnotationList(wrapper);
            err = list.ProcessAnnotationData(reinterpret_cast<char**>(anchors));
            if (err == 0) {
                static_assert(sizeof(list) == sizeof(m_annotations));
                // The list is kept as raw bytes, and the handles in it now belong to this object.
                // It is therefore disposed only on the failing path.
                std::memcpy(m_annotations, static_cast<const void*>(&list), sizeof(list));
                m_haveAnnotations = true;
            } else {
                list.DisposeAnnotationList();
            }
        }
        // If the annotations failed, m_have stays false and the text remains in `common`, to be
        // released with it.
        if (err == 0) {
            // The shape takes the text over.
            m_have = true;
            m_text = common.m_text.m_text;
            m_styles = reinterpret_cast<char**>(common.m_text.m_styles.GetCStyleHandle());
            m_paragraphs = reinterpret_cast<char**>(common.m_text.m_paragraphs.GetCParagraphHandle());
            m_unicode = common.m_text.m_unicode;
            // Each handle taken over must be cleared in `common`, or DisposeCommonObject would
            // free blocks this object still points to.
            common.m_text.m_text = nullptr;
            common.m_text.m_unicode = nullptr;
            common.m_text.m_unicodeCount = 0;
            common.m_text.m_styles.Forget();
            common.m_text.m_paragraphs.Forget();
            // The pictures in the box's text go with it.
            if (common.m_images.GetImagesCount() > 0) {
                static_assert(sizeof(common.m_images) == sizeof(m_pictures));
                std::memcpy(m_pictures, static_cast<const void*>(&common.m_images), sizeof(m_pictures));
                m_havePictures = true;
                // Emptying the source list after the byte copy leaves a single owner for the
                // pictures.
                common.m_images.InitializeImagesList(wrapper);
            }
        }
    }
    // Whatever else the text box held (its drawings and tables) is not kept.
    long disposed = common.DisposeCommonObject();
    // Disposal runs in either case, but an error from reading is reported ahead of one from
    // disposing.
    return err != 0 ? err : disposed;
}

// Hands the properties out once; false means there is nothing to add or it was added before.
// Annotations and pictures go out as whole list objects, the other four as plain handles.
bool TextBoxProperties::Append(std::vector<afs_pci_property_tag>& tags, std::string& values) {
    if (!m_have || m_appended) return false;
    AppendHandle(tags, values, shape_prop::kTextHandle, m_text);
    AppendHandle(tags, values, shape_prop::kStyleHandle, m_styles);
    AppendHandle(tags, values, shape_prop::kParagraphHandle, m_paragraphs);
    AppendHandle(tags, values, shape_prop::kUnicodeHandle, m_unicode);
    if (m_haveAnnotations) {
        afs_pci_property_tag tag{shape_prop::kAnnotations, static_cast<uint32_t>(values.size()),
                                 sizeof(m_annotations), 1};
        tags.push_back(tag);
        values.append(reinterpret_cast<const char*>(m_annotations), sizeof(m_annotations));
    }
    if (m_havePictures) {
        afs_pci_property_tag tag{shape_prop::kTextBoxPictures, static_cast<uint32_t>(values.size()),
                                 sizeof(m_pictures), 1};
        tags.push_back(tag);
        values.append(reinterpret_cast<const char*>(m_pictures), sizeof(m_pictures));
    }
    m_appended = true;
    return true;
}

// Rebuilds a CText and the lists around the stored handles so that their own dispose methods free
// them. m_appended is not consulted, so the caller must know whether handles already passed on are
// still its to release.
void TextBoxProperties::Dispose(CWrapper wrapper) {
    if (!m_have) return;
    CText text;
    text.InitializeText(wrapper);
    text.m_text = m_text;
    text.m_styles.SetStyleHandle(reinterpret_cast<CStyle**>(m_styles));
    text.m_paragraphs.SetParagraphHandle(reinterpret_cast<CParagraph**>(m_paragraphs));
    text.m_unicode = m_unicode;
    text.DisposeText();
    if (m_haveAnnotations) {
        CAnnotationList list;
        std::memcpy(static_cast<void*>(&list), m_annotations, sizeof(list));
        list.DisposeAnnotationList();
    }
    if (m_havePictures) {
        CImagesList list;
        std::memcpy(static_cast<void*>(&list), m_pictures, sizeof(list));
        list.DisposeImagesList();
    }
    // Clearing the flags makes a second call return at once instead of freeing the same handles
    // again.
    m_have = m_haveAnnotations = m_havePictures = false;
}
