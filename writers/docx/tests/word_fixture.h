// A small test bench for the package builder and the drawing writer: the
// engine's host callback with switches (page-written answer, refused working
// folder), the writer's resources, a working folder with open part files,
// shapes built from plain descriptions, and the contents of written files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "docx/WordCommonData.h"
#include "frame/plugin_records.h"
#include "mac/files.h"
#include "officemodel/CDocument.h"
#include "officemodel/CShape.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"

namespace word_test {

// The shared kit's failing host (testkit::host), counting page-written notices and answering them
// with PageAnswer() from the given page on.
long HostCallback(long selector, void* a, void* b);
struct HostSwitches {
    long pageNotices = 0;
    long stopAfterPage = -1;  // answer non-zero to notice number N (1-based)
    long stopAnswer = 0;
    long workingFolderAnswer = 0;  // non-zero: selector 87 refused
};
HostSwitches& Switches();
CWrapper Wrapper();

// The writer's resources (a resource file reference number).
long ResourceFile();

std::string RefPath(const FSRef& ref);
// A file with the given bytes in a fresh temporary folder.
FSRef MakeFile(const std::string& name, const std::string& bytes);

// One property of a shape being built.
struct Property {
    uint32_t id;
    std::string bytes;
    uint32_t count = 1;
};
template <class T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
// A 128-byte text-box record.
struct BoxSpec {
    uint32_t border = 0xFFFFFF, fill = 0, width = 0;
    int64_t direction = 0, link = 0, next = 0;
    int16_t wrap = 0;
    int16_t insets[4] = {0, 0, 0, 0};  // top, left, bottom, right
};
std::string BoxRecord(const BoxSpec& box);
// A 32-byte pen record.
std::string PenRecord(uint32_t width, uint8_t r, uint8_t g, uint8_t b, int16_t style);
// A 112-byte fill record.
std::string FillRecord(uint8_t r, uint8_t g, uint8_t b, uint16_t gradient = 0, uint32_t second = 0,
                       uint32_t gradientColour = 0);

CShape MakeShape(uint16_t kind, double top, double left, double bottom, double right,
                 const std::vector<Property>& properties = {});

// A working folder with a document part, a relationships part and a
// content-types part open, the model document bound to the host and the
// resources, and the run-wide state of a conversion.
class Bench {
  public:
    Bench();
    ~Bench();
    // Closes the three parts and answers their contents.
    std::string Body();
    std::string Relationships();
    std::string ContentTypes();
    std::string FileAt(const std::string& relative);  // inside the working folder
    bool Exists(const std::string& relative);
    void CloseParts();

    CDocument document{};
    filter_api_interface_io_rec filter{};
    unsigned char options[236] = {};
    FSRef folder{};
    std::string folderPath;
    CFileWriter files;
    CXMLImages images;
    CWordCommonData common;
    long counter = 0;
    FSRefInfo body{}, rels{}, types{};
    long error = 0;

  private:
    bool m_closed = false;
};

}  // namespace word_test
