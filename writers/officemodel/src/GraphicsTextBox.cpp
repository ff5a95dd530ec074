// Text-box properties of a shape.
#include "GraphicsTextBox.h"

#include <cstring>

#include "officemodel/CAnnotation.h"
#include "officemodel/CText.h"

namespace {
void AppendHandle(std::vector<afs_pci_property_tag>& tags, std::string& values, uint32_t id, char** handle) {
    afs_pci_property_tag tag{id, static_cast<uint32_t>(values.size()), sizeof(handle), 1};
    tags.push_back(tag);
    values.append(reinterpret_cast<const char*>(&handle), sizeof(handle));
}
}  // namespace

long TextBoxProperties::Read(CWrapper wrapper, c_cofifdata* cofif, uint64_t position, void* options) {
    // Text-box areas are read by the document's area processing; a document
    // without them leaves the shape without text.
    (void)wrapper;
    (void)cofif;
    (void)position;
    (void)options;
    return 0;
}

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
    m_appended = true;
    return true;
}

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
    m_have = m_haveAnnotations = false;
}
