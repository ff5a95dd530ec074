// Builds small packages through the real host callback for the package
// tests: a working folder, a document summary with its fonts and text
// conversions, and a minimal word-processing package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mac/files.h"
#include "mac/utils.h"
#include "officemodel/CFont.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CTextConversions.h"
#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"

namespace ooxml_test {

CWrapper HostWrapper();

// A working folder made by the host (selector 87); deleted when the object
// goes (selector 88).
class WorkFolder {
  public:
    WorkFolder();
    ~WorkFolder();
    long error = 0;
    FSRef ref{};
    std::string path;
    CFileWriter files;
};

// A summary whose texts are one run each, in font 0 (Mac Roman) or font
// 0x4000 (Japanese), the two fonts with encoders.
class Summary {
  public:
    Summary();
    ~Summary();
    // Sets text k (0 title, 1 subject, 2 author, 3 keywords, 4 comments).
    long SetText(int k, const std::string& bytes, short fontId = 0);
    // Records that the character at `position` of text k stands for the
    // UTF-16 unit `code`.
    long AddUnicode(int k, long position, uint16_t code);
    CSummaryInformation info{};
    CFontList fonts{};
    CTextConversions conversions{};
};

SummaryDate Date(int year, int month, int day, int hour, int minute, int second);

std::string RefPath(const FSRef& ref);

struct SampleOptions {
    std::string title, author, comments;
    SummaryDate created{}, modified{};
    std::string bodyText = "Hello";
    std::string hyperlink;  // external target, none when empty
    bool withPicture = true;
};
// Builds a minimal word-processing package from the options and packs it
// into `archive` (a path beside the working folder). 0 or the first error.
long BuildSamplePackage(WorkFolder& folder, const SampleOptions& options, std::string* archive);

}  // namespace ooxml_test
