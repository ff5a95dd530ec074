// A worksheet's comments part and the VML drawing that shows its notes.
#include "xlsx/ExcelComments.h"

#include <cstring>

#include "ExcelParts.h"
#include "mac/utf8.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CellValue.h"
#include "ooxml/XMLEscape.h"
#include "xlsx/ExcelText.h"
#include "xlsx/ExcelWorkSheet.h"

namespace {
// Annotations of this kind are passed over by both HasNote and Add, so a cell that carries links
// and nothing else gets no note.
constexpr int32_t kLink = 13;
constexpr long kCommentsType = 37;
constexpr long kCommentsRelationship = 31;
constexpr long kVmlRelationship = 32;
constexpr int64_t kShapesPerDrawing = 1024;

// Units are copied out with memcpy, so the block needs no alignment, and a trailing odd byte is
// ignored. A surrogate pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
// = 0x1F600.
std::string Utf8OfUtf16(const char* units, long bytes) {
    std::string out;
    for (long i = 0; i + 1 < bytes; i += 2) {
        uint16_t u = 0;
        std::memcpy(&u, units + i, 2);
        char32_t c = u;
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes) {
            uint16_t low = 0;
            std::memcpy(&low, units + i + 2, 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
                // Steps over the low half already used; the loop's own step then passes the high
                // half.
                i += 2;
            }
        }
        tv::append_utf8(out, c);
    }
    return out;
}
}  // namespace

// Must run before Add, AddControl or Finish. The document and package are kept as pointers, so
// both must outlive the sheet's last call. Clearing the lists also drops whatever a sheet that
// failed midway left behind.
void CExcelComments::Initialize(CDocument* document, CFileWriter* package, int contentTypesFork) {
    m_document = document;
    m_package = package;
    m_host = document->m_wrapper;
    m_contentTypesFork = contentTypesFork;
    m_authors.clear();
    m_comments.clear();
    m_places.clear();
    m_controls.clear();
}

// Applies the same test as Add, so the two must change together: a null entry or a link doesn't
// count as a note.
bool CExcelComments::HasNote(const CCell& cell) {
    const CAnnotationList& list = cell.content.annotations;
    for (long i = 0; i < list.GetAnnotationCount(); ++i)
        if (const CAnnotation* a = list.GetIndexAnnotation(i); a != nullptr && a->m_kind != kLink)
            return true;
    return false;
}

// Gathers all the notes of one cell into a single comment element and queues its place for Finish,
// which writes both. Column and row are 0-based: column 2, row 4 gives the reference C5. A cell
// without notes returns 0 and queues nothing.
long CExcelComments::Add(const CCell& cell, long column, int64_t row) {
    const CAnnotationList& list = cell.content.annotations;
    std::string runs;
    long authorId = -1;
    for (long i = 0; i < list.GetAnnotationCount(); ++i) {
        const CAnnotation* a = list.GetIndexAnnotation(i);
        if (a == nullptr || a->m_kind == kLink) continue;
        const std::string author =
            a->m_author != nullptr ? Utf8OfUtf16(a->m_author, m_host.GetPtrSize(a->m_author)) : std::string();
        long id = -1;
        // Equal author names share one entry, whose position is the authorId. The list may
        // therefore only grow until the comments part is written; reordering it would credit notes
        // to the wrong author.
        for (size_t k = 0; k < m_authors.size(); ++k)
            if (m_authors[k] == author) id = static_cast<long>(k);
        if (id < 0) {
            m_authors.push_back(author);
            id = static_cast<long>(m_authors.size()) - 1;
        }
        // A comment element has room for one author, so the cell's first note decides it. The
        // authors of later notes appear just in the bold line above their text.
        if (authorId < 0) authorId = id;
        long err = 0;
        std::vector<size_t> runStarts;
        const std::string text = cell_value::PlainText(m_document, a->m_text, &runStarts, &err);
        // Leaves before the comment and its place are queued, so those two lists stay in step even
        // when the text can't be read.
        if (err != 0) return err;
        // Each note under its author's name in bold, the notes a line apart.
        if (!runs.empty()) runs += "<r><t>\n</t></r>";
        if (!author.empty())
            runs += "<r><rPr><b/></rPr><t>" + xmlescape::Escape(author + ":\n", xmlescape::Context::Text) +
                    "</t></r>";
        runs += excel_text::CellRuns(m_document, a->m_text, text, runStarts);
    }
    if (authorId < 0) return 0;
    m_comments += "<comment ref=\"" + CExcelWorkSheet::ColumnLetters(column) + std::to_string(row + 1) +
                  "\" authorId=\"" + std::to_string(authorId) + "\"><text>" + runs + "</text></comment>";
    // The place is kept 0-based, as the note shape wants it, while the reference above counts rows
    // from 1.
    m_places.emplace_back(column, row);
    return 0;
}

// Authors are written ahead of the comments because each comment refers to them by position.
// Author names are escaped here; the queued comments are already finished markup and must not be
// escaped again.
long CExcelComments::WriteCommentsPart(const std::string& digits) {
    std::string comments =
        std::string(xlsx_parts::kDeclaration) +
        "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>";
    for (const std::string& author : m_authors)
        comments += "<author>" + xmlescape::Escape(author, xmlescape::Context::Text) + "</author>";
    comments += "</authors><commentList>" + m_comments + "</commentList></comments>";
    return package_parts::WritePart(
        m_host, *m_package, m_contentTypesFork, (":xl:comments" + digits + ".xml").c_str(),
        ("/xl/comments" + digits + ".xml").c_str(), kCommentsType,
        [&](int fork) { return xlsx_parts::WriteText(*m_package, fork, comments.c_str()); });
}

// Turns what Add and AddControl queued into parts, so it comes after the sheet's last cell and
// control. With nothing queued, the element stays empty and no number is used. On success the
// caller gets the relationships to write and the element that refers to the drawing.
long CExcelComments::Finish(long* number, std::vector<std::pair<long, std::string>>* relationships,
                            std::string* element) {
    element->clear();
    if (m_places.empty() && m_controls.empty()) return 0;
    // One number names both parts. A sheet with controls alone uses it up too, so the comments
    // parts of a run can skip a number.
    const long n = ++*number;
    const std::string digits = std::to_string(n);
    long err = m_places.empty() ? 0 : WriteCommentsPart(digits);
    if (err != 0) return err;
    // The note shapes, hidden until the pointer rests on their cells; each
    // drawing numbers its shapes in a block of its own.
    std::string vml =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap "
        "v:ext=\"edit\" "
        "data=\"" +
        digits + "\"/></o:shapelayout>";
    // The note and the control shape types, each where shapes use it.
    if (!m_places.empty())
        vml +=
            "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
            "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
            "o:connecttype=\"rect\"/></v:shapetype>";
    if (!m_controls.empty())
        vml +=
            "<v:shapetype id=\"_x0000_t201\" coordsize=\"21600,21600\" o:spt=\"201\" "
            "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path shadowok=\"f\" "
            "o:extrusionok=\"f\" strokeok=\"f\" fillok=\"f\" o:connecttype=\"rect\"/><o:lock v:ext=\"edit\" "
            "shapetype=\"t\"/></v:shapetype>";
    // The block starts at 1024 times the part number and the id is raised before use: drawing 1
    // begins with shape 1025, drawing 2 with 2049. The idmap above names the same block.
    int64_t id = kShapesPerDrawing * n;
    long z = 0;
    // Notes come first, controls after them. Both loops go on with the same id and z counters, so
    // no two shapes of the drawing share an id and controls stack above notes.
    for (const auto& [column, row] : m_places) {
        // The anchor runs from the column right of the cell, one row up, to three columns and
        // three rows on. Column 2, row 4 gives 3, 15, 3, 2, 5, 15, 7, 16; row 0 has no row above
        // it and starts at 0. Row and Column in the client data stay 0-based.
        const std::string c = std::to_string(column), r = std::to_string(row);
        vml +=
            "<v:shape id=\"_x0000_s" + std::to_string(++id) +
            "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:80pt;margin-top:2pt;width:108pt;"
            "height:60pt;z-index:" +
            std::to_string(++z) +
            ";visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/>"
            "<v:shadow on=\"t\" color=\"black\" obscured=\"t\"/><v:path o:connecttype=\"none\"/><v:textbox "
            "style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"></div></v:textbox><x:ClientData "
            "ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>" +
            std::to_string(column + 1) + ", 15, " + std::to_string(row > 0 ? row - 1 : 0) + ", 2, " +
            std::to_string(column + 3) + ", 15, " + std::to_string(row + 3) +
            ", 16</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" + r + "</x:Row><x:Column>" + c +
            "</x:Column></x:ClientData></v:shape>";
    }
    for (const Control& control : m_controls)
        vml += "<v:shape id=\"_x0000_s" + std::to_string(++id) + "\" type=\"#_x0000_t201\" style=\"" +
               control.style + ";z-index:" + std::to_string(++z) + "\"" + control.rest;
    vml += "</xml>";
    FSRefInfo part{};
    if ((err = m_package->CreateFile(&part, 1, (":xl:drawings:vmlDrawing" + digits + ".vml").c_str())) != 0)
        return err;
    err = xlsx_parts::WriteText(*m_package, part.fork, vml.c_str());
    // Closed before either result is looked at, so a failed write doesn't leave the fork open. The
    // write's error is reported ahead of the close's.
    const long closed = m_package->CloseFileHandle(part.fork);
    if (err != 0) return err;
    if (closed != 0) return closed;
    // Ids follow the order of the list, so the drawing goes in last and the list's size is its id:
    // with one relationship already there, the comments take rId2 and the drawing rId3.
    if (!m_places.empty())
        relationships->emplace_back(kCommentsRelationship, "../comments" + digits + ".xml");
    relationships->emplace_back(kVmlRelationship, "../drawings/vmlDrawing" + digits + ".vml");
    *element = "<legacyDrawing r:id=\"rId" + std::to_string(relationships->size()) + "\"/>";
    // Emptied so that the next sheet doesn't repeat these notes, and a second call writes nothing.
    m_places.clear();
    m_controls.clear();
    m_comments.clear();
    m_authors.clear();
    return 0;
}
