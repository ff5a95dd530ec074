// The text of a text-box shape: the shape's reference names a text-box area
// of the document; its text, runs, paragraphs, Unicode replacements and
// annotations become properties of the shape that the shape then owns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "officemodel/CShape.h"
#include "officemodel/CWrapper.h"

class c_cofifdata;

class TextBoxProperties {
  public:
    // Reads text-box area `position` (1-based, counted from the document's
    // first text-box area). 0 or a host error; a missing area adds nothing.
    long Read(CWrapper wrapper, c_cofifdata* cofif, uint64_t position, void* options);
    // Appends the text properties (tags with the fourth word 1) to the
    // shape's working tags and values; the shape owns the blocks afterwards.
    // True when there was a text to append.
    bool Append(std::vector<afs_pci_property_tag>& tags, std::string& values);
    // Frees what Read made when the shape could not take it.
    void Dispose(CWrapper wrapper);

  private:
    bool m_have = false;
    char** m_text = nullptr;
    char** m_styles = nullptr;
    char** m_paragraphs = nullptr;
    char** m_unicode = nullptr;
    bool m_haveAnnotations = false;
    unsigned char m_annotations[24] = {};
    bool m_havePictures = false;
    unsigned char m_pictures[24] = {};
    bool m_appended = false;
};
