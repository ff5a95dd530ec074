/*
 * Builds model documents in memory and a package folder on disk, so that tests can run single
 * writers without a reader. BuildText is the core: pages, headers, footers and notes all get their
 * text, style runs and paragraphs through it. Document initialises its lists first, then the Add
 * methods fill a local record and append it to one of them. Package opens the shared parts in its
 * constructor and ends them in Close, and writers under test add their entries in between. Memory
 * and file calls go through the test host that Host wraps.
 */
#include "text_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/host_callback.h"
#include "frame/host_selectors.h"
#include "mac/memory.h"
#include "officemodel/CFont.h"
#include "officemodel/CFootnote.h"
#include "officemodel/CHeaderFooter.h"
#include "officemodel/CPage.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CSection.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CText.h"
#include "ooxml/XMLCommonUtilities.h"
#include "testkit/testkit.h"

namespace docx_text_test {

CWrapper Host() { return CWrapper(testkit::host::callback); }

CStyle PlainStyle() {
    CStyle s;
    // Fields not set below stay zero, which is what puts the run in font 0.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.m_fontSize = 10.0f;
    s.m_hScaling = 10000;
    return s;
}

TextRun Plain(const std::string& bytes) { return TextRun{bytes, PlainStyle()}; }

// Joins the bytes of all runs into one text, then records a style per run and a paragraph per
// group of runs. Runs "ab", "c\r" and "d" give styles at 0, 2 and 4, and two paragraphs: offset 0,
// length 4, first style 0, then offset 4, length 1, first style 2. With no runs the text stays
// empty and gets neither styles nor paragraphs. The first error is returned at once, leaving the
// text partly filled.
long BuildText(CText& text, const std::vector<TextRun>& runs) {
    CWrapper w = Host();
    text.InitializeText(w);
    std::string all;
    for (const TextRun& r : runs) all += r.bytes;
    char** h = nullptr;
    long err = w.NewHandle(&h, static_cast<long>(all.size()));
    if (err != 0) return err;
    if (!all.empty()) std::memcpy(*h, all.data(), all.size());
    err = text.SetTextHandle(h);
    // Disposed before the error is looked at, so a failed SetTextHandle does not leak the handle.
    w.DisposeHandle(&h);
    if (err != 0) return err;
    uint32_t start = 0;
    uint32_t paragraphStart = 0;
    int32_t paragraphFirst = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        CStyle s = runs[i].style;
        s.m_start = start;
        s.m_length = static_cast<uint32_t>(runs[i].bytes.size());
        if ((err = text.m_styles.AddStyleToList(&s)) != 0) return err;
        start += s.m_length;
        // Only the last byte of a run is tested, so a return in the middle of a run starts no new
        // paragraph.
        const bool ends = !runs[i].bytes.empty() && runs[i].bytes.back() == '\r';
        // The last run closes its paragraph even without a return; otherwise trailing text would
        // belong to none.
        if (ends || i + 1 == runs.size()) {
            CParagraph p;
            p.InitializeParagraph(w);
            p.m_textOffset = paragraphStart;
            p.m_length = start - paragraphStart;
            p.m_firstStyle = paragraphFirst;
            p.m_justification = 1;
            p.m_lineSpacingInLines = 1.0f;
            if ((err = text.m_paragraphs.AddParagraphToList(&p)) != 0) return err;
            paragraphStart = start;
            paragraphFirst = static_cast<int32_t>(i + 1);
        }
    }
    return 0;
}

CParagraph* Paragraph(CText& text, unsigned i) { return text.m_paragraphs.GetIndexParagraph(i); }

// The block is exactly as long as the bytes, with no terminating zero added. A failed allocation
// gives nullptr.
char* Block(CWrapper wrapper, const std::string& bytes) {
    char* p = nullptr;
    if (wrapper.NewPointer(&p, static_cast<long>(bytes.size())) != 0) return nullptr;
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Writes the low byte first whatever the machine: U+0041 becomes 41 00, and U+05E9 becomes E9 05.
std::string Utf16(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

namespace {
void AddFont(CDocument& doc, const std::string& name, uint8_t charset) {
    CFont font;
    font.InitializeFont(doc.m_wrapper);
    font.m_name = Block(doc.m_wrapper, name);
    font.m_charset = charset;
    doc.m_fonts.AddFontToList(&font);
}
}  // namespace

Document::Document() {
    // Has to come before the initialising calls, whose results it would overwrite.
    doc = CDocument();
    CWrapper w = Host();
    doc.m_wrapper = w;
    doc.m_pages.InitializePageList(w);
    doc.m_fonts.InitializeFontList(w);
    doc.m_headersFooters.InitializeHeaderFooterList(w);
    doc.m_notes.InitializeFootnoteList(w);
    doc.m_sections.InitializeSectionList(w);
    doc.m_summary.InitialiseSummaryInformation(w);
    // The order of these two calls sets the font numbers that styles refer to. The ampersand in
    // the second name must be escaped in XML.
    AddFont(doc, "Times", 0);
    AddFont(doc, "Sym&bol", 2);
    doc.m_conversions.InitialiseTextConversions(w);
    doc.m_conversions.InitialiseEncodeObject(nullptr);  // makes the UTF-16 converter
    // Mac Roman (font 0) and Japanese (font 0x4000) script text.
    for (short fontId : {0, 0x4000}) {
        // A reference, not a copy: the host is handed the address of the document's own record, so
        // kind and encoding must be set before the call.
        EncodeRecord& record = doc.m_conversions.m_records[CTextConversions::RecordIndexForFont(fontId)];
        record.m_kind = 2;
        record.m_encoding = CTextConversions::EncodingForFont(fontId);
        int64_t slot = 0;
        tv_host_callback(host_sel::kCreateEncoder, &record, &slot);
    }
    doc.m_pageSetup.m_width = 612;
    doc.m_pageSetup.m_height = 792;
    doc.m_pageSetup.m_topMargin = doc.m_pageSetup.m_bottomMargin = 72;
    // The half unit shows up a conversion that drops fractions.
    doc.m_pageSetup.m_leftMargin = doc.m_pageSetup.m_rightMargin = 72.5;
}

Document::~Document() { doc.DisposeDocument(); }

// Returns the list's entry, not the local page, so a test can go on changing the page it added.
CPage* Document::AddPage(const std::vector<TextRun>& runs) {
    CPage page;
    page.InitializePage(doc.m_wrapper);
    BuildText(page.m_text, runs);
    doc.m_pages.AddPageToList(&page);
    doc.m_totalPages = doc.m_pages.GetPageCount();
    return doc.m_pages.GetIndexPage(doc.m_totalPages - 1);
}

void Document::AddSection(uint32_t pageNumber, const std::vector<std::pair<float, float>>& columns) {
    CSection section;
    section.InitializeSection(doc.m_wrapper);
    section.m_pageNumber = pageNumber;
    for (const auto& c : columns) {
        // Columns go into the local section before it is appended to the document.
        CColumnInformation column;
        column.SetColumnInformation(c.first, 0, c.second);
        section.AddColumnInfoToSection(&column);
    }
    doc.m_sections.AddSectionToList(&section);
}

void Document::AddHeaderFooter(long section, short kind, const std::vector<TextRun>& runs) {
    CHeaderFooter record;
    record.InitializeHeaderFooter(doc.m_wrapper);
    BuildText(record.m_text, runs);
    record.m_section = section;
    record.m_kind = kind;
    doc.m_headersFooters.AddHeaderFooterToList(&record);
}

void Document::AddNote(long referenceOffset, short kind, const std::vector<TextRun>& runs) {
    CFootnote note;
    note.InitializeFootnote(doc.m_wrapper);
    CText text;
    BuildText(text, runs);
    note.SetFootnoteRecord(text, 0, referenceOffset, kind);
    doc.m_notes.AddFootnoteToList(&note);
}

Writer::Writer() { xml.Initialize(Host()); }
Writer::~Writer() { xml.Dispose(); }
// Takes the length from the writer rather than looking for a terminating zero. Without a text
// handle the result is empty.
std::string Writer::Text() const {
    char** h = xml.GetTextHandle();
    if (h == nullptr || *h == nullptr) return {};
    return std::string(*h, static_cast<std::size_t>(xml.Length()));
}

namespace {
std::string RefPath(const FSRef& ref) {
    char path[1024] = {};
    if (FSRefMakePath(&ref, reinterpret_cast<UInt8*>(path), sizeof path) != 0) return {};
    return path;
}
// Left without its end tag, which Close writes after the relationships added meanwhile.
constexpr char kRelationshipsOpening[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
}  // namespace

// Stops at the first failure and keeps its code in error, which tests should check first. The
// order matters: word must exist before the _rels folder inside it, and both before the
// relationships part.
Package::Package() {
    error = tv_host_callback(host_sel::kWorkingFolder, &m_folder, nullptr);
    if (error != 0) return;
    path = RefPath(m_folder);
    files.Initialize(Host(), m_folder);
    if ((error = files.CreateFolder(":word")) != 0) return;
    if ((error = files.CreateFolder(":word:_rels")) != 0) return;
    if ((error = CXMLCommonUtilities::CreateContentTypesFile(Host(), files, contentTypes, 0)) != 0) return;
    if ((error = files.CreateFile(&relationships, 1, ":word:_rels:document.xml.rels")) != 0) return;
    long length = static_cast<long>(std::strlen(kRelationshipsOpening));
    error = files.WriteFile(kRelationshipsOpening, &length, relationships.fork);
}

// Call it before reading the shared parts, which lack their end until then. A second call does
// nothing, so the destructor may call it again. After a failed constructor it is skipped, as the
// parts may never have been opened.
void Package::Close() {
    if (m_closed || error != 0) return;
    m_closed = true;
    CXMLCommonUtilities::CloseContentTypesFile(Host(), files, contentTypes);
    const char end[] = "</Relationships>";
    long length = static_cast<long>(std::strlen(end));
    files.WriteFile(end, &length, relationships.fork);
    files.CloseFileHandle(relationships.fork);
}

Package::~Package() {
    if (error == 0) {
        Close();
        // Comes after Close, so the shared parts' forks are closed before their files are deleted.
        files.DeleteTemporaryFiles();
    }
}

// Takes slashes, as in "word/document.xml", unlike the colon paths used to create files. Binary
// mode keeps the bytes as written.
std::string Package::Read(const std::string& relativePath) const {
    std::ifstream in(path + "/" + relativePath, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SchemaErrors(const std::string& xml) {
    const std::string schema = (testkit::shared_dir() / "schemas/ooxml/wml.xsd").string();
    const testkit::TempDir folder("docx_text_schema");
    const std::string file = folder.write("part.xml", xml).string();
    const testkit::CommandResult lint = testkit::run(
        "xmllint --noout --nonet --schema " + testkit::quote(schema) + " " + testkit::quote(file), true);
    // A checker that could not be started gives a message, so it is not mistaken for a valid part.
    if (lint.status < 0) return "xmllint not run";
    return lint.ok() ? std::string() : lint.output;
}

}  // namespace docx_text_test
