// Small package services the document, workbook, styles and drawing
// writers share: handles holding a text, fixed text written straight to an
// open part, resources copied into a part, Override entries and document
// relationships. Every function answers 0 or the first failure code.
#pragma once

#include <cstdint>

#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"

namespace package_parts {

// Content types (ContentTypesAttributeValueNames).
constexpr long kExtendedPropertiesType = 5;
constexpr long kCorePropertiesType = 6;
constexpr long kThemeType = 7;
constexpr long kDocumentType = 25;
constexpr long kStylesType = 26;
constexpr long kSettingsType = 27;
constexpr long kWebSettingsType = 28;

// Relationship types (RMLAttributeValueNames).
constexpr long kImageRelationship = 8;
constexpr long kCorePropertiesRelationship = 9;
constexpr long kExtendedPropertiesRelationship = 10;
constexpr long kThemeRelationship = 17;
constexpr long kOfficeDocumentRelationship = 19;
constexpr long kStylesRelationship = 20;
constexpr long kSettingsRelationship = 21;
constexpr long kWebSettingsRelationship = 22;
constexpr long kHyperlinkRelationship = 29;
// Target mode of a relationship to outside the package.
constexpr int16_t kTargetModeExternal = 11;

// Opening of a relationships part, with the declaration.
extern const char kRelationshipsStart[];
extern const char kRelationshipsEnd[];

// Takes the output file from the filter record into *outputFile and opens
// the package folder in `files`: the host answers the working folder it
// made in the same reference. paramErr without an output or
// a callback.
long OpenPackageFolder(CWrapper wrapper, const void* outputRef, FSRef* outputFile, CFileWriter& files);
// Makes the part `fileName` (":docProps:app.xml"), fills it with
// `write(fork)`, closes it and lists it in the content types under
// `partName` ("/docProps/app.xml"). The first failure is answered; the
// part is closed on every path.
template <class Write>
long WritePart(CWrapper wrapper, CFileWriter& files, int contentTypesFork, const char* fileName,
               const char* partName, long contentType, Write write);
// A new handle holding the text without its NUL; caller disposes.
long MakeTextHandle(CWrapper wrapper, const char* text, char*** handle);
// Writes the text at the fork's mark.
long WriteText(CFileWriter& files, int fork, const char* text);
// Fetches the resource of the writer's resource file and writes its bytes
// unchanged into the fork; an empty resource writes nothing.
long CopyResource(CWrapper wrapper, CFileWriter& files, long resourceFile, long type, long id, int fork);
// Override entry for the part name ("/word/styles.xml").
long AddOverride(CWrapper wrapper, int contentTypesFork, const char* partName, long contentType);
// Writes relationship `number` into the open relationships part; the
// target is raw text, escaped there.
long AddRelationship(CWrapper wrapper, int relationshipsFork, long number, long type, const char* target,
                     int16_t targetMode = 0);

template <class Write>
long WritePart(CWrapper wrapper, CFileWriter& files, int contentTypesFork, const char* fileName,
               const char* partName, long contentType, Write write) {
    FSRefInfo part{};
    long err = files.CreateFile(&part, 1, fileName);
    if (err != 0) return err;
    err = write(part.fork);
    const long closed = files.CloseFileHandle(part.fork);
    if (err != 0) return err;
    if (closed != 0) return closed;
    return AddOverride(wrapper, contentTypesFork, partName, contentType);
}

}  // namespace package_parts

namespace package_parts {

// Has the host pack the package folder straight into the output file (it
// writes the archive beside the output and puts it in the output's place
// once whole), then deletes the folder. The first failure is answered; a
// failed packing leaves the output as it was. The working folder may lie on
// another file system than the output.
long PackFolderInto(CFileWriter& files, FSRef* outputFile);
// Writes "_rels/.rels" whole: the main part (rId1, "word/document.xml"),
// the core properties (rId2) and the extended properties (rId3).
long WritePackageRelationships(CWrapper wrapper, CFileWriter& files, const char* mainPart);

}  // namespace package_parts
