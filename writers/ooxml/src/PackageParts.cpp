/*
 * Assembles an OOXML package on disk: a working folder is obtained, parts are written into it
 * through open forks, and the folder is compressed into the output file. OpenPackageFolder has to
 * run first because it initializes the CFileWriter that the other steps share, and PackFolderInto
 * last because it disposes that writer. Results are long codes where 0 means success, and the
 * first failure ends a sequence.
 */
#include "ooxml/PackageParts.h"

#include <cstring>

#include "frame/host_selectors.h"
#include "mac/files.h"
#include "mac/types.h"
#include "officemodel/CCommonUtilities.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLWriter.h"

namespace package_parts {

// The callback gets its own copy of the output reference to overwrite with the working folder, so
// outputFile still names the output afterwards. A null output or a wrapper without a callback
// gives paramErr before anything is touched.
long OpenPackageFolder(CWrapper wrapper, const void* outputRef, FSRef* outputFile, CFileWriter& files) {
    const auto* output = static_cast<const FSRef*>(outputRef);
    if (output == nullptr || wrapper.GetCallback() == nullptr) return paramErr;
    *outputFile = *output;
    FSRef folder = *output;
    long err = wrapper.GetCallback()(host_sel::kWorkingFolder, &folder, nullptr);
    if (err != 0) return err;
    files.Initialize(wrapper, folder);
    return 0;
}

const char kRelationshipsStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const char kRelationshipsEnd[] = "</Relationships>";

// The handle holds the bytes without a terminator, so "abc" makes a block of 3 and readers must
// ask for the handle size. On success the caller owns the handle and disposes it.
long MakeTextHandle(CWrapper wrapper, const char* text, char*** handle) {
    long length = static_cast<long>(std::strlen(text));
    long err = wrapper.NewHandle(handle, length);
    if (err != 0) return err;
    if (length > 0) std::memcpy(**handle, text, static_cast<size_t>(length));
    return 0;
}

long WriteText(CFileWriter& files, int fork, const char* text) {
    long length = static_cast<long>(std::strlen(text));
    return files.WriteFile(text, &length, fork);
}

// The handle starts empty and the load fills it, which is why the size is read only afterwards. An
// empty resource writes nothing and still succeeds.
long CopyResource(CWrapper wrapper, CFileWriter& files, long resourceFile, long type, long id, int fork) {
    char** bytes = nullptr;
    long err = wrapper.NewHandle(&bytes, 0);
    if (err != 0) return err;
    err = CCommonUtilities::LoadUnLoadResource(wrapper, type, id, resourceFile, bytes);
    if (err == 0) {
        long size = wrapper.GetHandleSize(bytes);
        if (size > 0) {
            // WriteFile gets the raw pointer, so the block must not move until the write is done.
            wrapper.HLock(bytes);
            err = files.WriteFile(*bytes, &size, fork);
            wrapper.HUnlock(bytes);
        }
    }
    wrapper.DisposeHandle(&bytes);
    return err;
}

// The final 0 asks for an Override entry, which names one part, instead of a Default entry for an
// extension.
long AddOverride(CWrapper wrapper, int contentTypesFork, const char* partName, long contentType) {
    char** name = nullptr;
    long err = MakeTextHandle(wrapper, partName, &name);
    if (err != 0) return err;
    err = CXMLCommonUtilities::UpdateContentTypesFile(wrapper, contentTypesFork, name, contentType, 0);
    wrapper.DisposeHandle(&name);
    return err;
}

long AddRelationship(CWrapper wrapper, int relationshipsFork, long number, long type, const char* target,
                     int16_t targetMode) {
    char** text = nullptr;
    long err = MakeTextHandle(wrapper, target, &text);
    if (err != 0) return err;
    CXMLWriter writer;
    writer.Initialize(wrapper);
    err = CXMLCommonUtilities::UpdateRelationshipFile(wrapper, writer, number, type, text, relationshipsFork,
                                                      targetMode);
    writer.Dispose();
    wrapper.DisposeHandle(&text);
    return err;
}

}  // namespace package_parts

namespace package_parts {

// The order matters: compression reads the temporary files, so they may go only once it has
// succeeded.
long PackFolderInto(CFileWriter& files, FSRef* outputFile) {
    constexpr long kPathBufferSize = 1024;
    char path[kPathBufferSize] = {};
    long err = FSRefMakePath(outputFile, reinterpret_cast<UInt8*>(path), kPathBufferSize);
    if (err != 0) return err;
    if ((err = files.CompressFolder(path, 0)) != 0) return err;
    if ((err = files.DeleteTemporaryFiles()) != 0) return err;
    return files.Dispose();
}

namespace {
// The three relationships of the package into its open part.
long WritePackageRelationshipEntries(CWrapper wrapper, CFileWriter& files, int fork, const char* mainPart) {
    // The numbers become the ids rId1 to rId3, which must stay unique within the part.
    long err = WriteText(files, fork, kRelationshipsStart);
    if (err == 0) err = AddRelationship(wrapper, fork, 1, kOfficeDocumentRelationship, mainPart);
    if (err == 0) err = AddRelationship(wrapper, fork, 2, kCorePropertiesRelationship, "docProps/core.xml");
    if (err == 0)
        err = AddRelationship(wrapper, fork, 3, kExtendedPropertiesRelationship, "docProps/app.xml");
    if (err == 0) err = WriteText(files, fork, kRelationshipsEnd);
    return err;
}
}  // namespace

// The folder must exist before the file inside it. The fork is closed even when an entry failed,
// and the entry's error then takes precedence over the close result.
long WritePackageRelationships(CWrapper wrapper, CFileWriter& files, const char* mainPart) {
    long err = files.CreateFolder(":_rels");
    if (err != 0) return err;
    FSRefInfo rels{};
    if ((err = files.CreateFile(&rels, 1, ":_rels:.rels")) != 0) return err;
    err = WritePackageRelationshipEntries(wrapper, files, rels.fork, mainPart);
    const long closed = files.CloseFileHandle(rels.fork);
    return err != 0 ? err : closed;
}

}  // namespace package_parts
