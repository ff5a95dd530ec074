// Picture files copied into a package's media folder: the file name's
// extension by picture type, one media file per picture (a picture shown
// more than once is copied once), and the source's registration for
// deletion at the end of the run. Shared by the package writers.
#pragma once

#include <cstdint>

#include "officemodel/CImages.h"
#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"

namespace media_files {

// ".png", ".jpeg" ... by four-character picture type; "" for another type.
const char* Extension(long type);
// Puts the picture into the media folder (colon form ":xl:media", part
// form "/xl/media") as "image" + number + extension, unless the picture is
// shared and its source was copied already; *media receives the number
// and *shared whether the picture is one shown more than once. 0 or the
// first failure.
long CopyIntoPackage(CWrapper wrapper, CFileWriter& files, CXMLImages& images, int contentTypesFork,
                     const ImageFileInformation& file, long type, const char* folder, const char* partFolder,
                     int64_t* media, bool* shared);

}  // namespace media_files
