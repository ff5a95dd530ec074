// Rich cell text and the sheet's header and footer.
#include "xlsx/ExcelText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "officemodel/CCell.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "ooxml/XMLEscape.h"
#include "xlsx/ExcelStyles.h"

namespace {
// Turns styled text into the two notations a sheet needs: rich text runs for cells, and the
// ampersand codes of headers and footers. ForEachRun cuts the UTF-8 text at the run starts and
// hands each stretch with its style to CellRuns or to ExcelHeaderFooter::AddCell. Cell runs are
// escaped as they are built, while header and footer text is gathered raw and escaped once in
// Element. AddCell keeps the content of one page for the header and of one for the footer, so the
// order in which pages are offered decides which is kept.
constexpr int64_t kHeaderCell = 0x1, kFooterCell = 0x2;
constexpr uint32_t kBold = 0x2, kItalic = 0x4, kUnderline = 0x8, kOutline = 0x10, kShadow = 0x20,
                   kDoubleUnderline = 0x100, kSuperscript = 0x200, kSubscript = 0x400, kStrike = 0x800;
// Unlike the mask for a cell's own font, this one keeps shadow.
constexpr uint32_t kRunFaces = kBold | kItalic | kUnderline | kOutline | kShadow | kDoubleUnderline |
                               kSuperscript | kSubscript | kStrike;

// Calls piece(run, text) for each style run's non-empty stretch of the text.
template <class Piece>
void ForEachRun(const CText& text, const std::string& utf8, const std::vector<size_t>& runStarts,
                Piece piece) {
    // The index of a run start is also the index of its style. Starts beyond the text are clamped
    // to its end, and the last run reaches to the end. The test before the call keeps the length
    // from wrapping around when a start is not below the next one.
    for (size_t r = 0; r < runStarts.size(); ++r) {
        const size_t from = std::min(runStarts[r], utf8.size());
        const size_t to = r + 1 < runStarts.size() ? std::min(runStarts[r + 1], utf8.size()) : utf8.size();
        const CStyle* run = text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
        if (to > from) piece(run, utf8.substr(from, to - from));
    }
}

// The cast is needed because isxdigit is undefined for negative values, and bytes of non-ASCII
// UTF-8 text can be negative in a plain char.
bool IsHexOrBlank(char c) { return c == ' ' || std::isxdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

namespace excel_text {

// Guards literal text that looks like a character escape, then escapes it for XML. "_x0041_"
// becomes "_x005F_x0041_", which readers turn back into the seven original characters.
std::string CellText(const std::string& utf8) {
    std::string kept;
    kept.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        // "_x0041_" in a text is read back as "A" unless its underscore is
        // itself written in that form.
        if (utf8[i] == '_' && i + 6 < utf8.size() && utf8[i + 1] == 'x' && IsHexOrBlank(utf8[i + 2]) &&
            IsHexOrBlank(utf8[i + 3]) && IsHexOrBlank(utf8[i + 4]) && IsHexOrBlank(utf8[i + 5]) &&
            (std::isxdigit(static_cast<unsigned char>(utf8[i + 6])) != 0 || utf8[i + 6] == '_'))
            kept += "_x005F";
        kept += utf8[i];
    }
    return xmlescape::Escape(kept, xmlescape::Context::Text);
}

std::string RunProperties(const CDocument* document, const StyleRecord& run) {
    return ExcelFont::OfRun(document, run, kRunFaces).Elements("rFont");
}

// A stretch whose style is missing is written without properties, so its text is not lost. When no
// stretch was produced at all, the whole text goes out as one plain run, which also covers empty
// text.
std::string CellRuns(const CDocument* document, const CText& text, const std::string& utf8,
                     const std::vector<size_t>& runStarts) {
    std::string xml;
    ForEachRun(text, utf8, runStarts, [&](const CStyle* run, const std::string& piece) {
        xml += "<r>";
        if (run != nullptr) xml += "<rPr>" + RunProperties(document, *run) + "</rPr>";
        xml += "<t>" + CellText(piece) + "</t></r>";
    });
    if (xml.empty()) xml = "<r><t>" + CellText(utf8) + "</t></r>";
    return xml;
}

// Writes the format codes first and the text after them. Bold 12.5 point Arial in FF0000 with the
// text "A&B" gives &12&"Arial,Bold"&KFF0000A&&B and a blank, since the size is cut to a whole
// number.
std::string HeaderFooterRun(const CDocument* document, const StyleRecord& run, const std::string& text) {
    std::string codes;
    const uint32_t faces = run.m_faceStyle;
    if (static_cast<long>(run.m_fontSize) != 0) {
        // Called with no faces kept, because only the font name is wanted here; bold and italic go
        // into the style word instead.
        const ExcelFont font = ExcelFont::OfRun(document, run, 0);
        const char* style = (faces & kBold) && (faces & kItalic) ? "Bold Italic"
                            : (faces & kBold)                    ? "Bold"
                            : (faces & kItalic)                  ? "Italic"
                                                                 : "Regular";
        // Without a font of its own the run keeps the current one ("-").
        codes += "&" + std::to_string(static_cast<long>(run.m_fontSize)) + "&\"" +
                 (font.name.empty() ? std::string("-") : font.name) + "," + style + "\"";
    }
    // Black, the default colour, gets no code.
    if ((run.m_rgbForeground & 0xFFFFFF) != 0) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(run.m_rgbForeground & 0xFFFFFF));
        codes += std::string("&K") + colour;
    }
    if (faces & kStrike) codes += "&S";
    if (faces & kUnderline)
        codes += "&U";
    else if (faces & kDoubleUnderline)
        codes += "&E";
    if (faces & kSuperscript)
        codes += "&X";
    else if (faces & kSubscript)
        codes += "&Y";
    if (faces & kOutline) codes += "&O";
    if (faces & kShadow) codes += "&H";
    for (char c : text) {
        codes += c;
        // A single "&" would start a code.
        if (c == '&') codes += c;
    }
    return codes + " ";
}

}  // namespace excel_text

// Adds a marked cell to the header or the footer; a cell marked as both counts as header. Each of
// the two remembers the page of its first cell, and cells from other pages are then ignored.
void ExcelHeaderFooter::AddCell(const CDocument* document, const CCell& cell, const std::string& utf8,
                                const std::vector<size_t>& runStarts, long page) {
    const int64_t marks = cell.headerFooterHint & (kHeaderCell | kFooterCell);
    if (marks == 0) return;
    const bool header = (marks & kHeaderCell) != 0;
    // The local flag hides the member of the same name, hence the explicit this.
    std::string& into = header ? this->header : footer;
    long& first = header ? headerPage : footerPage;
    if (first < 0) first = page;
    // A running head repeats on every page: the first page's stays.
    if (first != page) return;
    // The text starts with the code for the left section, and those two characters count towards
    // the length limit.
    if (into.empty()) into = "&L";
    ForEachRun(cell.content.text, utf8, runStarts, [&](const CStyle* run, const std::string& piece) {
        if (run == nullptr) return;
        // The limit is checked on the text before XML escaping. A run that does not fit is
        // skipped, but a shorter one after it may still be added.
        const std::string codes = excel_text::HeaderFooterRun(document, *run, piece);
        // Whole runs only: a code cut in two would break the rest.
        if (into.size() + codes.size() <= excel_text::kMaxHeaderFooter) into += codes;
    });
}

// The ampersands of the codes are escaped here, in one pass over the finished text. Escaping the
// pieces earlier would double them in the file.
std::string ExcelHeaderFooter::Element() const {
    if (header.empty() && footer.empty()) return {};
    std::string xml = "<headerFooter>";
    if (!header.empty())
        xml += "<oddHeader>" + xmlescape::Escape(header, xmlescape::Context::Text) + "</oddHeader>";
    if (!footer.empty())
        xml += "<oddFooter>" + xmlescape::Escape(footer, xmlescape::Context::Text) + "</oddFooter>";
    return xml + "</headerFooter>";
}
