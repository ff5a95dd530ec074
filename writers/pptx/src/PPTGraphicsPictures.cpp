// Pictures: media files under ppt/media, their image relationships and the
// p:blipFill of each picture; pictures standing in the page's text; the
// slide's relationships to link targets.
#include <cstdio>
#include <cstring>

#include "PPTMarkup.h"
#include "mac/files.h"
#include "mac/types.h"
#include "officemodel/CShape.h"
#include "ooxml/MediaFiles.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLCommonUtilities.h"
#include "pptx/PPTGraphics.h"

const char* CPPTGraphics::MediaExtension(long type) { return media_files::Extension(type); }

long CPPTGraphics::CreateImageFile(const ImageFileInformation& file, long type, long& relationship) {
    FSRef source{};
    std::memcpy(&source, file.m_fileRef, sizeof source);
    // A picture met again on this slide refers to its relationship here
    // (only shared pictures are recorded as met).
    for (const auto& use : m_slideUses) {
        if (FSCompareFSRefs(&use.first, &source) == noErr) {
            relationship = use.second;
            return 0;
        }
    }
    if (m_media.images == nullptr) return paramErr;
    // A shared picture already copied by an earlier slide keeps its media
    // file; this slide relates it under a number of its own.
    int64_t media = 0;
    bool shared = false;
    long err = media_files::CopyIntoPackage(m_wrapper, m_files, *m_media.images, m_media.contentTypesFork,
                                            file, type, ":ppt:media", "/ppt/media", &media, &shared);
    if (err != 0) return err;
    char target[64];
    std::snprintf(target, sizeof target, "../media/image%lld%s", static_cast<long long>(media),
                  MediaExtension(type));
    relationship = ++*m_relationshipCounter;
    err = package_parts::AddRelationship(m_wrapper, m_relsFile, relationship,
                                         package_parts::kImageRelationship, target);
    if (err != 0) return err;
    if (shared) m_slideUses.emplace_back(source, relationship);
    return 0;
}

long CPPTGraphics::RelateLink(const std::string& target, long* number) {
    if (const auto met = m_links.find(target); met != m_links.end()) {
        *number = met->second;
        return 0;
    }
    if (m_relationshipCounter == nullptr) return paramErr;
    const long relationship = *m_relationshipCounter + 1;
    long err = package_parts::AddRelationship(m_wrapper, m_relsFile, relationship,
                                              package_parts::kHyperlinkRelationship, target.c_str(),
                                              package_parts::kTargetModeExternal);
    if (err != 0) return err;
    *m_relationshipCounter = relationship;
    m_links.emplace(target, relationship);
    *number = relationship;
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
