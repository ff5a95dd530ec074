// Pictures: media files under ppt/media, their image relationships and the
// p:blipFill of each picture; pictures standing in the page's text.
#include <cstdio>
#include <cstring>

#include "PPTMarkup.h"
#include "mac/files.h"
#include "mac/types.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLCommonUtilities.h"
#include "pptx/PPTGraphics.h"

namespace {
constexpr long FourCC(const char (&c)[5]) {
    return (static_cast<long>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<long>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<long>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<long>(static_cast<unsigned char>(c[3]));
}
constexpr long kPict = FourCC("PICT");
constexpr uint32_t kSharedFrom = 2;  // share count of a picture shown more than once
const char kUnknownMediaType[] = "application/octet-stream";
}  // namespace

const char* CPPTGraphics::MediaExtension(long type) {
    switch (type & 0xFFFFFFFFL) {
        case FourCC("PNGf"):
            return ".png";
        case FourCC("JPEG"):
            return ".jpeg";
        case FourCC("GIFf"):
            return ".gif";
        case FourCC("TIFF"):
            return ".tif";
        case FourCC("BMPf"):
            return ".bmp";
        case FourCC("PICT"):
            return ".pict";
        case FourCC("WMFf"):
            return ".wmf";
        case FourCC("EMFf"):
            return ".emf";
        default:
            return "";
    }
}

long CPPTGraphics::CreateImageFile(const ImageFileInformation& file, long type, long& relationship) {
    FSRef source{};
    std::memcpy(&source, file.m_fileRef, sizeof source);
    const bool shared = file.m_value >= kSharedFrom;
    // A picture met again on this slide refers to its relationship here.
    if (shared) {
        for (const auto& use : m_slideUses) {
            if (FSCompareFSRefs(&use.first, &source) == noErr) {
                relationship = use.second;
                return 0;
            }
        }
    }
    if (m_media.images == nullptr) return paramErr;
    const char* extension = MediaExtension(type);
    int64_t media = 0;
    // A shared picture already copied by an earlier slide keeps its media
    // file; this slide relates it under a number of its own.
    if (!shared || m_media.images->SearchMultiReference(source, media) == 0) {
        media = ++m_media.images->imageCount;
        char name[64];
        std::snprintf(name, sizeof name, ":ppt:media:image%lld%s", static_cast<long long>(media), extension);
        FSRefInfo from{source, 0};
        FSRefInfo to{};
        long err = 0;
        if ((type & 0xFFFFFFFFL) == kPict) {
            err = m_files.CreateFile(&to, 1, name);
            if (err == 0)
                err = m_files.CopyPictFile(&from, &to);
            else if (to.fork != 0)
                m_files.CloseFileHandle(to.fork);
        } else {
            err = m_files.CreateFile(&to, 0, name);
            if (err == 0) err = m_files.CopyFile(&from, &to);
        }
        if (err != 0) return err;
        if (extension[0] == '\0') {
            // No extension, so no default content type: the part names its own.
            char part[64];
            std::snprintf(part, sizeof part, "/ppt/media/image%lld", static_cast<long long>(media));
            err = CXMLCommonUtilities::UpdateContentTypesFileText(m_wrapper, m_media.contentTypesFork, part,
                                                                  kUnknownMediaType, 0);
            if (err != 0) return err;
        }
        // The registry keeps the temporary file for deletion at the end.
        if (m_media.images->AddBlipFile(m_wrapper, &source, media, shared ? 1 : 0) == 0) return memFullErr;
    }
    char target[64];
    std::snprintf(target, sizeof target, "../media/image%lld%s", static_cast<long long>(media), extension);
    relationship = ++*m_relationshipCounter;
    long err = package_parts::AddRelationship(m_wrapper, m_relsFile, relationship,
                                              package_parts::kImageRelationship, target);
    if (err != 0) return err;
    if (shared) m_slideUses.emplace_back(source, relationship);
    return 0;
}

long CPPTGraphics::WriteBlipFill(const ImageFileInformation& file, long type, std::string& xml) {
    long relationship = 0;
    long err = CreateImageFile(file, type, relationship);
    if (err != 0) return err;
    xml += "<p:blipFill><a:blip r:embed=\"rId" + std::to_string(relationship) +
           "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>";
    return 0;
}

long CPPTGraphics::WritePicture(const ImageFileInformation& file, long type, double top, double left,
                                double bottom, double right) {
    CShape shape;
    shape.InitializeShape(m_wrapper);
    shape.header.SetKind(shape_kind::kPicture);
    shape.header.SetEdges(top, left, bottom, right);
    shape.header.subtype = type;
    shape.header.horizontal = 4;  // on the page: no margin shift
    shape.header.vertical = 1;
    std::string xml = "<p:pic>";
    long err = WriteNonVisual(&shape, xml);
    if (err == 0) err = WriteBlipFill(file, type, xml);
    if (err != 0) return err;
    xml += ShapeProperties(&shape) + "</p:pic>";
    err = pptx::Put(m_shapeWriter, xml);
    if (err == 0) err = pptx::Flush(m_shapeWriter, m_slideFile);
    return err;
}
