// Model documents built by hand for the body, table and section writer
// tests, and a package folder for the parts those writers create.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "docx/WordCommonData.h"
#include "mac/files.h"
#include "officemodel/CDocument.h"
#include "officemodel/CText.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLWriter.h"

namespace docx_text_test {

// The shared kit's failing host (testkit::host).
CWrapper Host();

// One style run of a text: its bytes and the run's attributes (start and
// length are set by the builder).
struct TextRun {
    std::string bytes;
    CStyle style;
};
// A run in font 0 (Mac Roman, "Times") of 10 points.
TextRun Plain(const std::string& bytes);
CStyle PlainStyle();

// Fills text with the runs; a paragraph ends after each byte 13 (and at the
// end). Every paragraph starts at a run's start.
long BuildText(CText& text, const std::vector<TextRun>& runs);
// Paragraph i of the text.
CParagraph* Paragraph(CText& text, unsigned i);

// A zeroed document with fonts 0 "Times" and 1 "Sym&bol" (character set 2),
// Mac Roman and Japanese encoders and the UTF-16 converter. Disposed at the
// end.
class Document {
  public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Appends a page whose text holds the runs; m_totalPages follows.
    CPage* AddPage(const std::vector<TextRun>& runs);
    // Appends a section with columns of (width, gap after).
    void AddSection(uint32_t pageNumber, const std::vector<std::pair<float, float>>& columns);
    // Appends a header or footer of a section.
    void AddHeaderFooter(long section, short kind, const std::vector<TextRun>& runs);
    // Appends a note with its reference offset and kind.
    void AddNote(long referenceOffset, short kind, const std::vector<TextRun>& runs);

    CDocument doc;
};

// A pointer block holding the bytes (caller owns it).
char* Block(CWrapper wrapper, const std::string& bytes);
// UTF-16 (native order) of an ASCII or Latin-1 text.
std::string Utf16(const std::u16string& text);

// An XML writer and its text.
class Writer {
  public:
    Writer();
    ~Writer();
    std::string Text() const;
    CXMLWriter xml;
};

// A package folder with word/, word/_rels/, open content-types and document
// relationship parts, as the document builder leaves them for the body.
class Package {
  public:
    Package();
    ~Package();
    // Ends the open parts and closes their forks.
    void Close();
    // Contents of a file of the package, "" when it does not exist.
    std::string Read(const std::string& relativePath) const;

    long error = 0;
    std::string path;
    CFileWriter files;
    FSRefInfo contentTypes{};
    FSRefInfo relationships{};
    long counter = 0;
    CWordCommonData common{};

  private:
    FSRef m_folder{};
    bool m_closed = false;
};

// Runs xmllint against the WordprocessingML schema; "" when valid, else its
// messages.
std::string SchemaErrors(const std::string& xml);

}  // namespace docx_text_test
