/*
 * Writes the entries of the content types part and of relationship parts straight into open forks,
 * one element at a time. Each entry is built in a CXMLWriter from keyword table indices and text,
 * then FlushToFork appends it and empties the writer. For content types, CreateContentTypesFile
 * opens the root element and adds the defaults, the update calls add entries, and
 * CloseContentTypesFile ends the element and closes the fork. Picture types are mapped to file
 * extensions and content types from a single table.
 */
#include "ooxml/XMLCommonUtilities.h"

#include <cstdio>
#include <cstring>

#include "mac/utils.h"

namespace ooxml_media {
namespace {
struct MediaKind {
    uint32_t code;
    const char* extension;
    const char* contentType;
};
const MediaKind kMediaKinds[] = {
    {tvmac_fcc("PNGf"), "png", "image/png"},   {tvmac_fcc("JPEG"), "jpeg", "image/jpeg"},
    {tvmac_fcc("GIFf"), "gif", "image/gif"},   {tvmac_fcc("TIFF"), "tif", "image/tiff"},
    {tvmac_fcc("BMPf"), "bmp", "image/x-bmp"}, {tvmac_fcc("PICT"), "pict", "image/pict"},
    {tvmac_fcc("WMFf"), "wmf", "image/x-wmf"}, {tvmac_fcc("EMFf"), "emf", "image/x-emf"},
};
// Codes must match exactly. An unlisted type gives null, which Extension and ContentType hand on,
// so their callers must check for it.
const MediaKind* Find(uint32_t code) {
    for (const auto& kind : kMediaKinds) {
        if (kind.code == code) return &kind;
    }
    return nullptr;
}
}  // namespace

const char* Extension(uint32_t pictureType) {
    const MediaKind* kind = Find(pictureType);
    return kind ? kind->extension : nullptr;
}

const char* ContentType(uint32_t pictureType) {
    const MediaKind* kind = Find(pictureType);
    return kind ? kind->contentType : nullptr;
}
}  // namespace ooxml_media

namespace {

// Indices of the content-types and relationship vocabularies.
constexpr int16_t kTypes = 0, kOverride = 1, kDefault = 2;
// These positions must agree with the order of the xmltable tables; if a table shifts, the wrong
// names are written and the compiler does not notice.
constexpr int16_t kCtXmlns = 0, kCtNamespace = 1, kCtPartName = 2, kCtExtension = 3, kCtContentType = 4;
constexpr int16_t kRelationship = 1;
constexpr int16_t kRelId = 1, kRelType = 3, kRelTarget = 4, kRelTargetMode = 5;

// Writes the writer's text to the fork and leaves the writer empty.
long FlushToFork(CWrapper /*wrapper*/, CXMLWriter& writer, int fork) {
    // Straight from the writer's block, which stays for the next text: a
    // copy into a new block for each flush cost a block per shape.
    char** text = writer.GetTextHandle();
    // A writer without a block has nothing to write, which counts as success.
    if (text == nullptr) return 0;
    const int64_t length = writer.Length();
    long err = 0;
    if (length > 0) {
        // Writing at the fork's mark puts each flush right behind the one before, so the order of
        // calls is the order in the file.
        ByteCount written = 0;
        err = FSWriteFork(fork, fsAtMark, 0, static_cast<ByteCount>(length), *text, &written);
    }
    // The writer is emptied even after a failed write, so that text is not sent again by a later
    // flush. The write error is the one reported.
    const long emptied = writer.Reinitialize();
    return err != 0 ? err : emptied;
}

// Writes one empty element whose attributes are given as text (escaped) or
// keyword indices, then flushes it to the fork.
struct EntryAttribute {
    int16_t name;
    const char* text;  // null: keyword below
    // Given explicitly because text may point into a handle, which has no terminator.
    long textLength;
    long keyword;
};

// The first error skips the remaining steps, but the writer is disposed in every case. A dispose
// error is reported only when nothing failed earlier.
long WriteEntry(CWrapper wrapper, int fork, int16_t element, XMLKeywordTable tagTable,
                XMLKeywordTable attrTable, const EntryAttribute* attributes, int count) {
    CXMLWriter writer;
    writer.Initialize(wrapper);
    // The last argument is false because attributes still follow; CloseTag then finishes the
    // element. AddClosingTagToFile passes true and needs no CloseTag.
    long err = writer.AddTag(element, xmlprefix::None, tagTable, xmltag::Empty, false);
    for (int i = 0; err == 0 && i < count; ++i) {
        const EntryAttribute& a = attributes[i];
        if (a.text) {
            err = writer.AddAttributeText(a.name, a.text, a.textLength, attrTable, xmlprefix::None,
                                          xmlplace::NameOnly);
        } else {
            err = writer.AddAttributeValue(a.name, static_cast<int64_t>(a.keyword), attrTable,
                                           xmlprefix::None, xmlplace::NameOnly, 1);
        }
    }
    if (err == 0) err = writer.CloseTag();
    if (err == 0) err = FlushToFork(wrapper, writer, fork);
    long disposed = writer.Dispose();
    return err != 0 ? err : disposed;
}

// The Default entries every package carries, in order. Keyword content
// types index ContentTypesAttributeValueNames; the two formats that table
// lacks carry their type as text.
struct DefaultEntry {
    // When text is set it decides the content type, and the keyword of -1 is not read.
    const char* extension;
    long keyword;
    const char* text;
};
const DefaultEntry kDefaults[] = {
    {"vml", 17, nullptr},      {"wmf", 12, nullptr}, {"png", 11, nullptr}, {"jpeg", 10, nullptr},
    {"pict", 15, nullptr},     {"bmp", 14, nullptr}, {"emf", 13, nullptr}, {"gif", -1, "image/gif"},
    {"tif", -1, "image/tiff"}, {"rels", 9, nullptr}, {"xml", 8, nullptr},
};

}  // namespace

namespace {
// The declaration and the opening Types tag into the open part.
long WriteContentTypesOpening(CWrapper wrapper, int fork) {
    // Declaration and root tag are collected in one writer and reach the fork in a single flush,
    // so a failure while building them writes nothing.
    CXMLWriter writer;
    writer.Initialize(wrapper);
    long err = writer.AppendString(kXMLDeclaration);
    if (err == 0) err = writer.AppendString("\r");
    if (err == 0)
        err = writer.AddTag(kTypes, xmlprefix::None, xmltable::ContentTypesTagNames, xmltag::Start, false);
    if (err == 0) {
        err = writer.AddAttributeValue(kCtXmlns, int64_t{kCtNamespace},
                                       xmltable::ContentTypesAttributeValueNames, xmlprefix::None,
                                       xmlplace::NameOnly, 1);
    }
    if (err == 0) err = writer.CloseTag();
    if (err == 0) err = FlushToFork(wrapper, writer, fork);
    writer.Dispose();
    return err;
}
}  // namespace

// On success the fork stays open in info, ready for more entries until CloseContentTypesFile.
long CXMLCommonUtilities::CreateContentTypesFile(CWrapper wrapper, CFileWriter fileWriter, FSRefInfo& info,
                                                 uint32_t /*pictureType*/) {
    long err = fileWriter.CreateFile(&info, 1, ":[Content_Types].xml");
    if (err != 0) return err;
    err = WriteContentTypesOpening(wrapper, info.fork);
    if (err != 0) return err;

    for (const auto& d : kDefaults) {
        // Entries with a textual type take the text variant, with 1 selecting Default. The others
        // are built in a lambda called on the spot, so both branches yield an error code.
        err = d.text ? UpdateContentTypesFileText(wrapper, info.fork, d.extension, d.text, 1) : [&] {
            EntryAttribute attributes[] = {
                {kCtExtension, d.extension, static_cast<long>(std::strlen(d.extension)), 0},
                {kCtContentType, nullptr, 0, d.keyword},
            };
            return WriteEntry(wrapper, info.fork, kDefault, xmltable::ContentTypesTagNames,
                              xmltable::ContentTypesAttributeValueNames, attributes, 2);
        }();
        if (err != 0) return err;
    }
    return 0;
}

// The name handle holds an extension when isDefault is nonzero and a part name otherwise; the flag
// picks both the element and the attribute. The handle remains the caller's.
long CXMLCommonUtilities::UpdateContentTypesFile(CWrapper wrapper, int fork, char** name, long contentType,
                                                 uint8_t isDefault) {
    if (!name) return paramErr;
    EntryAttribute attributes[] = {
        {isDefault ? kCtExtension : kCtPartName, *name, wrapper.GetHandleSize(name), 0},
        {kCtContentType, nullptr, 0, contentType},
    };
    // WriteEntry takes a null text to mean a keyword, so a handle without a block needs an empty
    // string to remain a text attribute.
    if (!attributes[0].text) attributes[0].text = "";
    return WriteEntry(wrapper, fork, isDefault ? kDefault : kOverride, xmltable::ContentTypesTagNames,
                      xmltable::ContentTypesAttributeValueNames, attributes, 2);
}

// Serves content types that have no keyword. Both strings must be terminated, as their lengths are
// measured here.
long CXMLCommonUtilities::UpdateContentTypesFileText(CWrapper wrapper, int fork, const char* name,
                                                     const char* contentType, uint8_t isDefault) {
    if (!name || !contentType) return paramErr;
    EntryAttribute attributes[] = {
        {isDefault ? kCtExtension : kCtPartName, name, static_cast<long>(std::strlen(name)), 0},
        {kCtContentType, contentType, static_cast<long>(std::strlen(contentType)), 0},
    };
    return WriteEntry(wrapper, fork, isDefault ? kDefault : kOverride, xmltable::ContentTypesTagNames,
                      xmltable::ContentTypesAttributeValueNames, attributes, 2);
}

// The closing tag must be written while the fork is open. The fork number is zeroed only after a
// successful close, so a nonzero value still means an open fork.
long CXMLCommonUtilities::CloseContentTypesFile(CWrapper wrapper, CFileWriter fileWriter, FSRefInfo& info) {
    TagInfo tag;
    CXMLWriter::InitializeTagInfo(&tag, nullptr, kTypes, xmltable::ContentTypesTagNames, xmlprefix::None,
                                  xmltag::End);
    long err = AddClosingTagToFile(wrapper, info.fork, tag);
    if (err != 0) return err;
    err = fileWriter.CloseFileHandle(info.fork);
    if (err == 0) info.fork = 0;
    return err;
}

// The caller passes an initialized writer, and it is disposed here on success and failure alike.
// The entry has therefore been flushed to the fork before the function returns.
long CXMLCommonUtilities::UpdateRelationshipFile(CWrapper wrapper, CXMLWriter& writer, long id, long type,
                                                 char** target, int fork, int16_t targetMode) {
    // Id 3 gives "rId3"; even a 64-bit number with its sign fits well within 40 characters.
    char idText[40];
    int idLength = std::snprintf(idText, sizeof(idText), "rId%ld", id);
    long targetLength = target ? wrapper.GetHandleSize(target) : 0;
    long err = writer.AddTag(kRelationship, xmlprefix::None, xmltable::RMLTagNames, xmltag::Empty, false);
    if (err == 0) {
        err = writer.AddAttributeText(kRelId, idText, idLength, xmltable::RMLAttributeValueNames,
                                      xmlprefix::None, xmlplace::NameOnly);
    }
    if (err == 0) {
        err = writer.AddAttributeValue(kRelType, static_cast<int64_t>(type), xmltable::RMLAttributeValueNames,
                                       xmlprefix::None, xmlplace::NameOnly, 1);
    }
    if (err == 0) {
        err = writer.AddAttributeText(kRelTarget, target ? *target : nullptr, targetLength,
                                      xmltable::RMLAttributeValueNames, xmlprefix::None, xmlplace::NameOnly);
    }
    // Mode 0 leaves the attribute out, which in a relationship part means an internal target.
    if (err == 0 && targetMode != 0) {
        err = writer.AddAttributeValue(kRelTargetMode, static_cast<int64_t>(targetMode),
                                       xmltable::RMLAttributeValueNames, xmlprefix::None, xmlplace::NameOnly,
                                       1);
    }
    if (err == 0) err = writer.CloseTag();
    if (err == 0) err = FlushToFork(wrapper, writer, fork);
    long disposed = writer.Dispose();
    return err != 0 ? err : disposed;
}

// An end tag has no attributes, so the tag is complete after AddTag and can be flushed at once.
long CXMLCommonUtilities::AddClosingTagToFile(CWrapper wrapper, int fork, TagInfo tag) {
    CXMLWriter writer;
    writer.Initialize(wrapper);
    long err = writer.AddTag(tag.elementIndex, tag.prefix, tag.table, tag.kind, true);
    if (err == 0) err = FlushToFork(wrapper, writer, fork);
    long disposed = writer.Dispose();
    return err != 0 ? err : disposed;
}

// Unlike UpdateRelationshipFile, this leaves the writer undisposed and empty, so the caller can
// keep filling it.
long CXMLCommonUtilities::AddDataToFile(CWrapper wrapper, CXMLWriter& writer, int fork) {
    return FlushToFork(wrapper, writer, fork);
}

long CXMLCommonUtilities::ConvertLongColorToSixBytesHandle(CWrapper wrapper, uint32_t colour, char** target) {
    if (!target) return paramErr;
    char digits[8];
    // The mask drops the top byte, which keeps the result at six digits: 0xFF00AB12 gives
    // "00AB12".
    std::snprintf(digits, sizeof(digits), "%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    long size = 6;
    long err = wrapper.SetHandleSize(target, &size);
    if (err != 0) return err;
    // The handle is exactly 6 bytes long and gets no terminator.
    std::memcpy(*target, digits, 6);
    return 0;
}
