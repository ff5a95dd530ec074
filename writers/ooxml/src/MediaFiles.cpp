/*
 * Puts a picture into the package as a numbered media file and records it in the image registry. A
 * picture marked as shared is first looked up there, and a hit skips the copy. Otherwise the type
 * code picks the extension and the way of copying, and a type without an extension also gets its
 * own content type entry. Registration comes last, so a failed copy or entry leaves nothing
 * registered.
 */
#include "ooxml/MediaFiles.h"

#include <cstdio>
#include <cstring>

#include "mac/files.h"
#include "mac/types.h"
#include "mac/utils.h"
#include "ooxml/XMLCommonUtilities.h"

namespace {
constexpr long kPict = tvmac_fcc("PICT");
constexpr uint32_t kSharedFrom = 2;  // share count of a picture shown more than once
const char kUnknownMediaType[] = "application/octet-stream";
}  // namespace

namespace media_files {

const char* Extension(long type) {
    // The mask drops the upper half of a 64-bit long, so a sign-extended code still matches.
    switch (type & 0xFFFFFFFFL) {
        case tvmac_fcc("PNGf"):
            return ".png";
        case tvmac_fcc("JPEG"):
            return ".jpeg";
        case tvmac_fcc("GIFf"):
            return ".gif";
        case tvmac_fcc("TIFF"):
            return ".tif";
        case tvmac_fcc("BMPf"):
            return ".bmp";
        case tvmac_fcc("PICT"):
            return ".pict";
        case tvmac_fcc("WMFf"):
            return ".wmf";
        case tvmac_fcc("EMFf"):
            return ".emf";
        default:
            return "";
    }
}

long CopyIntoPackage(CWrapper wrapper, CFileWriter& files, CXMLImages& images, int contentTypesFork,
                     const ImageFileInformation& file, long type, const char* folder, const char* partFolder,
                     int64_t* media, bool* shared) {
    FSRef source{};
    // m_fileRef must point to at least sizeof(FSRef) readable bytes.
    std::memcpy(&source, file.m_fileRef, sizeof source);
    *shared = file.m_value >= kSharedFrom;
    if (*shared && images.SearchMultiReference(source, *media) != 0) return 0;
    const char* extension = Extension(type);
    *media = ++images.imageCount;
    char name[256];
    std::snprintf(name, sizeof name, "%s:image%lld%s", folder, static_cast<long long>(*media), extension);
    FSRefInfo from{source, 0};
    FSRefInfo to{};
    long err = 0;
    // Masked as in Extension, so both agree on what is a PICT.
    if ((type & 0xFFFFFFFFL) == kPict) {
        err = files.CreateFile(&to, 1, name);
        if (err == 0)
            err = files.CopyPictFile(&from, &to);
        else if (to.fork != 0)
            files.CloseFileHandle(to.fork);
    } else {
        err = files.CreateFile(&to, 0, name);
        if (err == 0) err = files.CopyFile(&from, &to);
    }
    // The number stays used after a failure: if image 3 fails, the next new picture becomes 4.
    if (err != 0) return err;
    if (extension[0] == '\0') {
        // No extension, so no default content type: the part names its own.
        char part[256];
        std::snprintf(part, sizeof part, "%s/image%lld", partFolder, static_cast<long long>(*media));
        err = CXMLCommonUtilities::UpdateContentTypesFileText(wrapper, contentTypesFork, part,
                                                              kUnknownMediaType, 0);
        if (err != 0) return err;
    }
    // The registry keeps the temporary file for deletion at the end.
    if (images.AddBlipFile(wrapper, &source, *media, *shared ? 1 : 0) == 0) return memFullErr;
    return 0;
}

}  // namespace media_files
