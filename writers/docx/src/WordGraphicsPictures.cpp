// Pictures: media files under word/media, their image relationships and
// the v:imagedata elements; pictures standing in the text.
#include <cstdio>
#include <cstring>

#include "docx/WordGraphics.h"
#include "mac/files.h"
#include "mac/types.h"
#include "mac/utils.h"
#include "officemodel/CImages.h"
#include "officemodel/CShape.h"
#include "ooxml/PackageParts.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLImages.h"

namespace {
// CopyMediaFile tests this type code to send a picture through CopyPictFile instead of the plain
// file copy.
constexpr long kPict = tvmac_fcc("PICT");
const char kUnknownMediaType[] = "application/octet-stream";
}  // namespace

// The result keeps its leading dot, so it can be joined straight to "image7". An unlisted type
// gives an empty string, not null, and CreateImageFile takes that as the sign to register a
// content type for the single part. A type added here loses that entry, so the package must then
// declare a default content type for its extension.
const char* CWordGraphics::MediaExtension(long type) {
    switch (type) {
        case tvmac_fcc("BMPf"):
            return ".bmp";
        case tvmac_fcc("EMFf"):
            return ".emf";
        case tvmac_fcc("GIFf"):
            return ".gif";
        case tvmac_fcc("JPEG"):
            return ".jpeg";
        case tvmac_fcc("PICT"):
            return ".pict";
        case tvmac_fcc("PNGf"):
            return ".png";
        case tvmac_fcc("TIFF"):
            return ".tif";
        case tvmac_fcc("WMFf"):
            return ".wmf";
        default:
            return "";
    }
}

long CWordGraphics::WriteImageMarkup(long relationshipNumber) {
    long err = Append("<v:imagedata r:id=\"rId");
    if (err == 0) err = AppendInteger(relationshipNumber);
    if (err == 0) err = Append("\"/>");
    return err;
}

// A picture used twice in the body is copied once: the first call takes, say, relationship 5 and
// asks for it to be written, the second hands back 5 with relationshipNeeded still 0. The same
// picture in another part gets a new number that points to the same media file. The target is
// filled only when relationshipNeeded comes back as 1.
long CWordGraphics::CreateImageFile(CShape* shape, char** target, long& relationshipNumber,
                                    uint8_t& relationshipNeeded, cofif_image_object_file_information* info,
                                    long type) {
    (void)shape;
    relationshipNeeded = 0;
    const bool shared = info->count > 1;
    // The test against zero keeps an unset body fork from matching a relationships fork that is
    // zero as well.
    const bool inBody =
        commonData->bodyRelationshipsFork != 0 && relationshipsFork == commonData->bodyRelationshipsFork;

    // A shared picture already in word/media: the body reuses its first
    // relationship; another part gets a relationship of its own to the same
    // media file.
    WordMediaUse* use = nullptr;
    if (shared) {
        for (WordMediaUse& candidate : commonData->mediaUses) {
            // The file references are compared, not the contents, so two files holding the same
            // picture are stored as two media files.
            if (FSCompareFSRefs(&candidate.source, &info->file) == noErr) {
                use = &candidate;
                break;
            }
        }
    }
    int64_t mediaNumber = 0;
    const char* extension = MediaExtension(type);
    if (use != nullptr) {
        // A zero here means that the picture has so far been used outside the body. The body then
        // takes a new relationship below and records it for its later uses.
        if (inBody && use->bodyRelationship != 0) {
            relationshipNumber = use->bodyRelationship;
            return 0;
        }
        mediaNumber = use->mediaNumber;
        // Taken from the first use, because the target must spell the name under which the file
        // was written, whatever type this caller passes.
        extension = use->extension;
    } else {
        // Incremented before use, so a count of 0 gives image1.
        mediaNumber = ++mediaRegistry->imageCount;
        char name[64];
        // The file is created under a colon-separated path, while the content type entry and the
        // relationship target name the same file with slashes.
        std::snprintf(name, sizeof name, ":word:media:image%lld%s", static_cast<long long>(mediaNumber),
                      extension);
        if (long err = CopyMediaFile(info->file, type, name); err != 0) return err;
        if (extension[0] == '\0') {
            // No extension, so no default content type: name its own.
            char part[64];
            std::snprintf(part, sizeof part, "/word/media/image%lld", static_cast<long long>(mediaNumber));
            if (long err = CXMLCommonUtilities::UpdateContentTypesFileText(wrapper, contentTypesFork, part,
                                                                           kUnknownMediaType, 0);
                err != 0)
                return err;
        }
    }

    // The number is taken after the copy has succeeded, so a failed copy uses up no relationship
    // number.
    relationshipNumber = ++*relationshipCounter;
    if (use == nullptr) {
        // The registry keeps the temporary file for deletion at the end.
        if (mediaRegistry->AddBlipFile(wrapper, &info->file, relationshipNumber, shared ? 1 : 0) == 0)
            return memFullErr;
        if (shared) {
            WordMediaUse entry{};
            entry.source = info->file;
            entry.mediaNumber = mediaNumber;
            std::snprintf(entry.extension, sizeof entry.extension, "%s", extension);
            commonData->mediaUses.push_back(entry);
            // The pointer is fetched after push_back, which may move the vector's elements, and it
            // must not be kept beyond this call for the same reason.
            use = &commonData->mediaUses.back();
        }
    }
    if (use != nullptr && inBody) use->bodyRelationship = relationshipNumber;

    char text[64];
    int length =
        std::snprintf(text, sizeof text, "media/image%lld%s", static_cast<long long>(mediaNumber), extension);
    // The handle is sized to the text without a closing zero, so its size is the length:
    // "media/image4.png" takes 16 bytes. The block may move when resized, so *target is read
    // afterwards.
    long size = length;
    if (long err = wrapper.SetHandleSize(target, &size); err != 0) return err;
    std::memcpy(*target, text, static_cast<size_t>(length));
    relationshipNeeded = 1;
    return 0;
}

long CWordGraphics::CopyMediaFile(const FSRef& file, long type, const char* name) {
    FSRefInfo source{file, 0};
    FSRefInfo media{};
    if (type == kPict) {
        if (long err = fileWriter->CreateFile(&media, 1, name); err != 0) {
            if (media.fork != 0) fileWriter->CloseFileHandle(media.fork);
            return err;
        }
        return fileWriter->CopyPictFile(&source, &media);
    }
    if (long err = fileWriter->CreateFile(&media, 0, name); err != 0) return err;
    return fileWriter->CopyFile(&source, &media);
}

// WriteShape passes a shape and no info, and the type is then read from the shape's header;
// ProcessInlineImages passes info and no shape. With neither, the result is paramErr.
long CWordGraphics::WriteImageProperties(CShape* shape, cofif_image_object_file_information* info,
                                         long type) {
    cofif_image_object_file_information picture{};
    if (shape != nullptr) {
        // The picture's file record: read once, then released.
        long length = 0;
        // The property holds a handle to the record, not the record itself, so the handle's bytes
        // are copied out first.
        char* slot = shape->GetPropertyData(word_shape::kPictureFile, &length);
        char** record = nullptr;
        if (slot != nullptr && length >= static_cast<long>(sizeof record))
            std::memcpy(&record, slot, sizeof record);
        if (record == nullptr) return 0;  // no file to show: the frame stays empty
        if (wrapper.GetHandleSize(record) < static_cast<long>(sizeof picture)) return 0;
        std::memcpy(&picture, *record, sizeof picture);
        wrapper.DisposeHandle(&record);
        // The slot is cleared because its handle has just been released. Writing the shape again
        // would find null here and leave the frame empty instead of using a dead handle.
        std::memset(slot, 0, sizeof record);
        type = static_cast<long>(shape->header.subtype);
    } else {
        if (info == nullptr) return paramErr;
        picture = *info;
    }

    char** target = nullptr;
    long err = wrapper.NewHandle(&target, 0);
    long relationshipNumber = 0;
    uint8_t needed = 0;
    if (err == 0) err = CreateImageFile(shape, target, relationshipNumber, needed, &picture, type);
    if (err == 0 && needed) {
        // A writer of its own keeps the relationship's text out of the drawing markup gathered in
        // cssWriter.
        CXMLWriter relationship;
        relationship.Initialize(wrapper);
        err = CXMLCommonUtilities::UpdateRelationshipFile(wrapper, relationship, relationshipNumber,
                                                          package_parts::kImageRelationship, target,
                                                          relationshipsFork, 0);
        relationship.Dispose();
    }
    wrapper.DisposeHandle(&target);
    if (err == 0) err = WriteImageMarkup(relationshipNumber);
    return err;
}

// Static positioning lets the picture flow with the text. The casts cut off a fraction instead of
// rounding, so 120.9 becomes 120pt.
long CWordGraphics::Write2DTranformationForInlineImage(CImages* image) {
    long err = Append(" style=\"position:static;width:");
    if (err == 0) err = AppendInteger(static_cast<long>(image->m_width));
    if (err == 0) err = Append("pt;height:");
    if (err == 0) err = AppendInteger(static_cast<long>(image->m_height));
    if (err == 0) err = Append("pt;\"");
    return err;
}

long CWordGraphics::ProcessInlineImages(CImages* image) {
    long err = 0;
    // The picture template, once per document.
    if (commonData->imageTemplateWritten == 0) {
        err = WriteImageTemplate();
        if (err == 0) commonData->imageTemplateWritten = 1;
    }
    if (err == 0) err = Append("<v:shape");
    // With no shape there is no link number to look up, so the picture takes the next number of
    // the document's shape counter.
    if (err == 0) err = WriteShapeIdentification(nullptr);
    if (err == 0) err = AddImageTemplateReference();
    if (err == 0) err = Write2DTranformationForInlineImage(image);
    if (err == 0) err = Append(">");
    if (err == 0) {
        cofif_image_object_file_information info{};
        std::memcpy(&info.file, image->m_info.m_fileRef, sizeof info.file);
        // A count above 1 makes CreateImageFile look for an earlier copy and remember this one.
        info.count = image->m_info.m_value;
        err = WriteImageProperties(nullptr, &info, static_cast<long>(image->m_imageType));
    }
    if (err == 0) err = Append("</v:shape>");
    if (err == 0) err = Flush();
    cssWriter.writer.Dispose();
    return err;
}
