// The text of a cell as SpreadsheetML rich text (one r element per style
// run, with its font, size, colour and attributes), and the sheet's header
// and footer in the header syntax, gathered from the cells the reader marks
// as the page's running head or foot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCell;
class CDocument;
class CText;
struct StyleRecord;

// The header and footer of one sheet, unescaped; empty until a cell adds to
// them. In one sheet for all pages only the first page that has a header
// (footer) gives it, so a running head does not repeat itself.
struct ExcelHeaderFooter {
    std::string header, footer;
    long headerPage = -1, footerPage = -1;

    // The cell's text (as cell_value::PlainText gives it, with its run
    // starts) added to the header or footer as the cell's marks say, when
    // the cell is one. page is the page the cell stands on.
    void AddCell(const CDocument* document, const CCell& cell, const std::string& utf8,
                 const std::vector<size_t>& runStarts, long page);
    // The headerFooter element, or nothing when neither text exists.
    std::string Element() const;
};

namespace excel_text {

// Readers take no more than this many characters of a header or footer.
constexpr size_t kMaxHeaderFooter = 255;

// The r elements of a text: each non-empty style run with its properties
// and its characters (escaped). A text without runs gives one r without
// properties.
std::string CellRuns(const CDocument* document, const CText& text, const std::string& utf8,
                     const std::vector<size_t>& runStarts);
// The content of a run's rPr element: size, font and character set (for a
// run with a size), attributes, colour.
std::string RunProperties(const CDocument* document, const StyleRecord& run);
// One run in the header syntax: its size and font codes, its colour and
// attribute codes, its characters with "&" doubled, then a blank.
std::string HeaderFooterRun(const CDocument* document, const StyleRecord& run, const std::string& text);
// Text for a t element (the schema takes no xml:space there; readers keep
// its blanks as they are): escaped, with a literal "_xHHHH_" kept from being
// read as an escaped character.
std::string CellText(const std::string& utf8);

}  // namespace excel_text
