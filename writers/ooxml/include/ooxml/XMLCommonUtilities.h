// CXMLCommonUtilities: turns XML writer text into part files. Writes the
// content-types part entry by entry while the package is built, single
// relationship elements into an open relationship part, closing tags and a
// writer's whole text to an open fork, and colours as six hexadecimal digits.
// Stateless: each operation makes and frees its own temporaries.
//
// Every operation answers 0, or the first host or File Manager error.
#pragma once

#include <cstdint>

#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLWriter.h"

// Picture formats as four-character codes, and the media file extension and
// content type of each. Extension and content type are null for a code that
// is no picture format.
namespace ooxml_media {
const char* Extension(uint32_t pictureType);    // "png", "jpeg", ... (no dot)
const char* ContentType(uint32_t pictureType);  // "image/png", ...
}  // namespace ooxml_media

class CXMLCommonUtilities {
  public:
    // Creates ":[Content_Types].xml", writes the declaration, the Types start
    // tag and a Default entry for every media extension the writers produce
    // (vml, wmf, png, jpeg, pict, bmp, emf, gif, tif) and for rels and xml.
    // The fork stays open in info. pictureType (the conversion's picture
    // format) needs no entry of its own: every format has one.
    static long CreateContentTypesFile(CWrapper wrapper, CFileWriter fileWriter, FSRefInfo& info,
                                       uint32_t pictureType);
    // One entry: with isDefault a Default whose Extension is the handle's
    // text, else an Override whose PartName is it ("/docProps/core.xml");
    // ContentType is entry contentType of ContentTypesAttributeValueNames.
    static long UpdateContentTypesFile(CWrapper wrapper, int fork, char** name, long contentType,
                                       uint8_t isDefault);
    // The same with a content type given as text (escaped as an attribute).
    static long UpdateContentTypesFileText(CWrapper wrapper, int fork, const char* name,
                                           const char* contentType, uint8_t isDefault);
    // Writes </Types>; on success closes the fork and sets info.fork to 0.
    static long CloseContentTypesFile(CWrapper wrapper, CFileWriter fileWriter, FSRefInfo& info);
    // Appends one Relationship element (Id "rId" and the id, Type entry
    // `type` of RMLAttributeValueNames, Target the handle's whole text
    // escaped, TargetMode entry `targetMode` when it is not 0) to what the
    // writer holds, writes it all to the fork and frees the writer's text.
    static long UpdateRelationshipFile(CWrapper wrapper, CXMLWriter& writer, long id, long type,
                                       char** target, int fork, int16_t targetMode);
    // Writes the tag the TagInfo describes, closed, to the fork (its
    // attributes are not written).
    static long AddClosingTagToFile(CWrapper wrapper, int fork, TagInfo tag);
    // Moves the writer's whole text to the fork; the writer is left empty.
    static long AddDataToFile(CWrapper wrapper, CXMLWriter& writer, int fork);
    // Puts the six upper-case hexadecimal digits RRGGBB of the colour's low
    // 24 bits into the handle (resized to 6, no NUL).
    static long ConvertLongColorToSixBytesHandle(CWrapper wrapper, uint32_t colour, char** target);
};
