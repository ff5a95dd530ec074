// The preparing pass over the document and the Workbook stream's layout.
#include "ExcelWorkBook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CellText.h"
#include "ExcelAnchors.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/utf8.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CCell.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CPageSetup.h"
#include "officemodel/CShape.h"
#include "officemodel/CTable.h"
#include "officemodel/CText.h"
#include "officemodel/CellValue.h"
#include "officemodel/SheetGeometry.h"
#include "officemodel/TablePlaces.h"

namespace xls {
namespace {

// Counted in UTF-16 units with the leading "&L" included; HeaderFooterCommands drops the runs that
// would pass it.
constexpr size_t kMaxCellCommands = 256;  // units of one cell's header or footer text

// Added after a page that placed rows, in the layout where all pages share one sheet.
constexpr uint32_t kRowsBetweenPages = 4;
// Bits of a cell's headerFooterHint. When both are set, PlanCell puts the text in the header.
constexpr int64_t kHeaderCell = 0x1, kFooterCell = 0x2;
// Rows are written in blocks of this many, each block closed by a DBCELL record that has its own
// slot in the INDEX record.
constexpr uint32_t kRowsPerBlock = 32;
// Bounds the read of the caller's base name, so that at most 256 units are looked at before its
// terminating zero turns up.
constexpr size_t kMaxBaseName = 256;
constexpr size_t kMaxSheetName = 31;
// In UTF-16 units, command codes included. PlanCell keeps to it while joining cells and
// HeaderFooter cuts to it when writing.
constexpr size_t kMaxHeaderFooter = 255;

// Record types.
constexpr uint16_t kBOF = 0x0809, kEOF = 0x000A, kBoundSheet = 0x0085, kIndex = 0x020B, kDBCell = 0x00D7;
constexpr uint16_t kRow = 0x0208, kLabelSST = 0x00FD, kNumber = 0x0203, kBlank = 0x0201, kMulBlank = 0x00BE;
constexpr uint16_t kDefColWidth = 0x0055, kColInfo = 0x007D, kDimensions = 0x0200, kMergedCells = 0x00E5;
// A merge takes 8 bytes, so 1026 of them with the 2-byte count make 8210 bytes, inside BIFF8's
// limit of 8224 bytes for one record's data.
constexpr size_t kMaxMergesPerRecord = 1026;

// Opens a substream, as BIFF8 (0x0600): type 0x0010 for a worksheet, 0x0005 for the workbook
// globals. The four 16-bit and two 32-bit fields make up the 16 bytes announced as the length.
// Each BOF is matched by an empty EOF record at the end of WriteGlobals or WriteSheet.
void BOF(CEStream& out, bool worksheet) {
    out.U16(kBOF);
    out.U16(16);
    out.U16(0x0600);
    out.U16(worksheet ? 0x0010 : 0x0005);
    out.U16(0x15EC);
    out.U16(0x07CD);
    out.U32(0x0000C0C1);
    out.U32(0x00000306);
}

void Empty(CEStream& out, uint16_t type) { out.Record(type, nullptr, 0); }

// HEADER or FOOTER: the command string, or an empty record.
void HeaderFooter(CEStream& out, uint16_t type, const std::u16string& text) {
    if (text.empty()) return Empty(out, type);
    std::u16string s = text.substr(0, kMaxHeaderFooter);
    size_t mark = out.Begin(type);
    // The length counts 16-bit units, not bytes. The flag byte 1 after it says that each unit
    // takes two bytes.
    out.U16(static_cast<uint16_t>(s.size()));
    out.U8(1);
    for (char16_t c : s) out.U16(c);
    out.End(mark);
}

// Turns a width in points into the unit of COLINFO, 1/256 of a character. A column that measures
// 10.5 characters gives 2688.
uint16_t ColumnWidth(double points) {
    // The negated test also catches a NaN, which would pass a plain "points <= 0". Such a column
    // gets eight characters, 2048 units.
    if (!(points > 0)) return 8 * 256;
    // In 256ths of a digit, as the XLSX writer measures: at 8 pixels a
    // digit a column came out an eighth narrower than on the page, its
    // amounts shown as "###".
    const double w = std::floor(SheetGeometry::Characters(points) * 256.0);
    // From 1 to 255 characters, that is 256 to 65280, so the cast to 16 bits can't overflow.
    return static_cast<uint16_t>(std::clamp(w, 256.0, 255.0 * 256.0));
}

// The characters Excel refuses in a sheet name, and the control unit 3. SheetName puts an
// underscore in their place rather than dropping them, so the length stays the same.
bool IsBadNameChar(char16_t c) {
    return c == 3 || c == u'*' || c == u'/' || c == u':' || c == u'?' || c == u'[' || c == u'\\' || c == u']';
}

}  // namespace

// The two switches come from different option words of the filter, imagesOnly_ from the general
// options and sheetPerPage_ from the write options. Plan and its helpers read them from here on.
CEWorkBook::CEWorkBook(CDocument* document)
    : document_(document), pictures_(document->m_wrapper.GetCallback(), true) {
    imagesOnly_ = (document->m_filter.GetOptions() & option::kImagesOnly) != 0;
    sheetPerPage_ = (document->m_filter.GetWriteOptions() & option::kSheetPerPage) != 0;
}

// Builds a sheet name from the base name and, when numbered, the page number. "A/B" with number 3
// gives "A_B3", an empty base gives "Sheet3", and without numbering the suffix is empty.
std::u16string CEWorkBook::SheetName(const std::u16string& base, uint32_t number, bool numbered) {
    std::u16string suffix;
    if (numbered)
        for (char c : std::to_string(number)) suffix.push_back(static_cast<char16_t>(c));
    std::u16string name;
    for (size_t i = 0; i < base.size() && i < 32; ++i) {
        char16_t c = base[i];
        if (IsBadNameChar(c)) c = u'_';
        name.push_back(c);
    }
    // A name may neither begin nor end with an apostrophe.
    if (!name.empty() && name.front() == u'\'') name.front() = u'_';
    if (!name.empty() && name.back() == u'\'') name.back() = u'_';
    if (name.empty()) return u"Sheet" + suffix;
    // The base is shortened to leave room for the whole number: with suffix "12" it keeps at most
    // 29 units. Taking the smaller size matters, since resize would otherwise pad a short name
    // with zero units.
    name.resize(std::min(name.size(), kMaxSheetName - suffix.size()));
    return name + suffix;
}

// Writes runs as header and footer commands in the left section. A bold run of 12 points in Arial
// with the text "A&B" becomes &L&12&"Arial"&BA&&B. A fractional size loses its fraction.
std::u16string HeaderFooterCommands(const std::vector<HeaderRun>& runs) {
    // The codes come out in the order of this table, whatever the order of the flag bits.
    static constexpr struct {
        uint32_t flag;
        const char16_t* code;
    } kCodes[] = {{0x0004, u"&I"}, {0x0800, u"&S"}, {0x0002, u"&B"}, {0x0200, u"&X"},
                  {0x0400, u"&Y"}, {0x0008, u"&U"}, {0x0100, u"&E"}};
    std::u16string out = u"&L";
    size_t fitted = 0;
    for (const HeaderRun& run : runs) {
        out += u"&";
        for (char c : std::to_string(static_cast<int>(run.points))) out.push_back(static_cast<char16_t>(c));
        out += u"&\"" + run.font + u"\"";
        for (const auto& code : kCodes)
            if ((run.flags & code.flag) != 0) out += code.code;
        // An ampersand starts a command in this syntax, so one in the text is doubled to be shown
        // as itself.
        for (char16_t c : run.text) {
            out.push_back(c);
            if (c == u'&') out.push_back(c);
        }
        // Holds the length after the last run that still fitted. As the string only grows, no
        // later run can fit once one has gone over.
        if (out.size() <= kMaxCellCommands) fitted = out.size();
    }
    // Cutting at the end of a run keeps a command or a doubled ampersand from being split. If the
    // first run alone is too long, the string stays whole here and PlanCell's limit of 255 units
    // leaves it out.
    if (fitted > 0) out.resize(fitted);
    return out;
}

// Cuts the text into runs by byte offset and pairs run r with the cell's style r. Empty runs and
// runs without a style are left out, and the free function of the same name turns the rest into
// commands.
std::u16string CEWorkBook::HeaderFooterCommands(const std::string& utf8, const std::vector<size_t>& runStarts,
                                                const CCell& cell) const {
    std::vector<HeaderRun> runs;
    const CStyleList& styles = cell.content.text.m_styles;
    for (size_t r = 0; r < runStarts.size(); ++r) {
        // Offsets past the end of the text are pulled back to it, so substr can't throw; the run
        // then comes out empty and is skipped. The last run reaches to the end of the text.
        const size_t from = std::min(runStarts[r], utf8.size());
        const size_t to = r + 1 < runStarts.size() ? std::min(runStarts[r + 1], utf8.size()) : utf8.size();
        const CStyle* style = styles.GetIndexStyle(static_cast<unsigned>(r));
        if (style == nullptr || to <= from) continue;
        runs.push_back({tv::utf16_from_utf8(std::string_view(utf8).substr(from, to - from)),
                        style->m_fontSize, FontOfRun(document_, *style).name, style->m_faceStyle});
    }
    // The xls:: is needed: without it, the name would find this member function instead of the
    // free one.
    return xls::HeaderFooterCommands(runs);
}

// Makes the shared string of a label: the units of all runs joined, with a formatting run wherever
// the font changes. Fonts not yet in the table are added on the way, so this belongs to the
// preparing pass.
RichString CEWorkBook::CellString(const std::string& utf8, const std::vector<size_t>& runStarts,
                                  const CCell& cell) {
    RichString s;
    const CStyleList& styles = cell.content.text.m_styles;
    // Lies above any index the table of at most 1017 fonts gives out, so the first run with text
    // is recorded even when its font is 0.
    uint16_t lastFont = 0xFFFF;
    for (size_t r = 0; r < runStarts.size(); ++r) {
        size_t from = std::min(runStarts[r], utf8.size());
        size_t to = r + 1 < runStarts.size() ? std::min(runStarts[r + 1], utf8.size()) : utf8.size();
        if (to <= from) continue;
        const CStyle* style = styles.GetIndexStyle(static_cast<unsigned>(r));
        // A run without a style takes font 0, the first default font.
        uint16_t font = style != nullptr ? fonts_.Add(FontOfRun(document_, *style)) : 0;
        // Positions are in UTF-16 units while runStarts are in UTF-8 bytes, so the start is taken
        // from the units gathered so far: after "é", two bytes long, the next run starts at 1.
        // Neighbouring runs of one font share one entry, and no run starts at or beyond kMaxUnits.
        if (font != lastFont && s.units.size() < SharedStrings::kMaxUnits)
            s.runs.emplace_back(static_cast<uint16_t>(s.units.size()), font);
        lastFont = font;
        s.units += tv::utf16_from_utf8(std::string_view(utf8).substr(from, to - from));
    }
    return s;
}

// Plans one cell: its value as number, label or blank, its XF, then its notes and drawings. It
// adds an entry to sheet.cells even when the cell has nothing to show, and PlanTable reads the XF
// back from there. A non-zero result is an error that the callers pass up.
long CEWorkBook::PlanCell(const CCell& cell, PlannedSheet& sheet, uint32_t row, uint16_t column) {
    PlannedCell pc;
    pc.row = row;
    pc.column = column;
    const CText& text = cell.content.text;
    std::vector<size_t> runStarts;
    long err = 0;
    const std::string value = cell_value::PlainText(document_, text, &runStarts, &err);
    if (err != 0) return err;
    // Numbers are recognised in the text as read, strings shown as the
    // sheet shows them.
    std::vector<size_t> shownStarts = runStarts;
    const std::string shown = SheetText(text, value, &shownStarts);
    uint16_t font = 0;
    // The XF has room for one font only, so it takes that of the first run. Fonts that differ
    // inside a label are kept by the runs of its shared string.
    if (const CStyle* run = text.m_styles.GetIndexStyle(0)) font = fonts_.Add(FontOfRun(document_, *run));
    uint16_t format = 0;
    // Such a cell stays in the grid as a blank with its format, while its text moves to the header
    // or footer.
    if ((cell.headerFooterHint & (kHeaderCell | kFooterCell)) != 0 && !imagesOnly_) {
        // Running header and footer cells go into the page's header or
        // footer, one after the other in its left section.
        std::u16string& into = (cell.headerFooterHint & kHeaderCell) != 0 ? sheet.header : sheet.footer;
        if (cell_value::HasVisibleText(value)) {
            std::u16string commands = HeaderFooterCommands(shown, shownStarts, cell);
            if (!into.empty()) commands.erase(0, 2);  // one "&L" for all
            // A cell's commands go in whole or not at all, since half a command would spoil the
            // string. A shorter cell that comes later may still fit.
            if (into.size() + commands.size() <= kMaxHeaderFooter) into += commands;
        }
    } else if (!imagesOnly_ && cell_value::HasVisibleText(value)) {
        const std::string number = cell_value::RecognisedNumber(document_, &cell, value);
        // Both are needed: text that reads as a number but has no number format stays a label.
        if (!number.empty() && cell.numberFormat != nullptr) {
            pc.kind = PlannedCell::kNumber;
            pc.number = std::strtod(number.c_str(), nullptr);
            format = formats_.IndexFor(*cell.numberFormat);
        } else {
            pc.kind = PlannedCell::kLabel;
            // The cell keeps only the index into the shared strings; the text itself is written
            // once, with the globals.
            pc.sst = strings_.Add(CellString(shown, shownStarts, cell));
        }
    }
    // Blank cells need an XF too, as it carries their borders and fill. Font and format must be in
    // their tables by now, because the XF stores their indexes.
    pc.xf = xfs_.Add(CellXF(document_, cell, font, format, imagesOnly_));
    sheet.cells.push_back(pc);
    if (!imagesOnly_ && cell.content.annotations.GetAnnotationCount() > 0)
        if ((err = PlanNote(cell, sheet, row, column)) != 0) return err;
    // Drawings are placed against the geometry of the current table, so they need the table_ and
    // tableRow_ that PlanTable sets. They are planned for an images-only export too, unlike notes.
    if (table_ != nullptr && cell.content.graphics.groups.GetGroupCount() > 0)
        return PlanGraphics(cell, *table_, sheet, tableRow_);
    return 0;
}

// Goes through the annotations twice, first for the box and then for the text, and adds a single
// note for the cell. If a text can't be read, the error is returned before the note is added.
long CEWorkBook::PlanNote(const CCell& cell, PlannedSheet& sheet, uint32_t row, uint16_t column) {
    // The annotations' texts one after the other, each after its author's
    // name (in bold) when it has formatted text.
    PlannedNote note;
    note.row = row;
    note.column = column;
    const CAnnotationList& list = cell.content.annotations;
    // The comment box: as wide as the widest annotation's rectangle and as
    // tall as all of them together, from the topmost and leftmost.
    double top = 0, left = 0, width = 0, height = 0;
    bool boxed = false;
    for (long i = 0; i < static_cast<long>(list.GetAnnotationCount()); ++i) {
        const CAnnotation* a = list.GetIndexAnnotation(i);
        if (a == nullptr) continue;
        // The rectangle is stored as top, left, bottom, right. A reversed one counts as zero wide
        // or high instead of negative.
        const double t = a->m_rect[0], l = a->m_rect[1];
        const double w = std::max(0, a->m_rect[3] - a->m_rect[1]),
                     h = std::max(0, a->m_rect[2] - a->m_rect[0]);
        top = boxed ? std::min(top, t) : t;
        left = boxed ? std::min(left, l) : l;
        width = std::max(width, w);
        // Heights add up because the texts stand below one another: boxes of 20 and 30 give 50.
        // The width is that of the widest one.
        height = boxed ? height + h : h;
        boxed = true;
    }
    // An annotation without a rectangle leaves the box beside its cell.
    if (boxed && width > 0 && height > 0 && table_ != nullptr) {
        note.placed = true;
        note.anchor = Anchor(TableGeometry(*table_, tableRow_), top, left, top + height, left + width);
    }
    for (long i = 0; i < static_cast<long>(list.GetAnnotationCount()); ++i) {
        const CAnnotation* a = list.GetIndexAnnotation(i);
        if (a == nullptr) continue;
        long err = 0;
        const std::u16string text = ShownText(document_, a->m_text, &err);
        if (err != 0) return err;
        // Only an annotation with at least one style gets the author's line in front.
        if (a->m_text.m_styles.GetStyleCount() > 0) {
            std::u16string author;
            if (a->m_author != nullptr) {
                // The author is a raw block of 16-bit units whose length comes from the block's
                // size in bytes. The loop bound leaves out an odd last byte, and memcpy avoids any
                // demand on alignment.
                const long bytes = document_->m_wrapper.GetPtrSize(a->m_author);
                for (long k = 0; k + 1 < bytes; k += 2) {
                    uint16_t unit;
                    std::memcpy(&unit, a->m_author + k, 2);
                    author.push_back(static_cast<char16_t>(unit));
                }
            }
            if (note.text.empty())
                note.prefix = static_cast<uint16_t>(std::min<size_t>(author.size() + 2, 0xFFFF));
            // The colon and the line break are the 2 units added to the prefix length above, so an
            // author's name of three units gives 5. The prefix is set only while the note is still
            // empty, so it covers just the first author line.
            note.text += author + u":\n";
        }
        note.text += text;
        if (i + 1 < static_cast<long>(list.GetAnnotationCount())) note.text += u"\n";
    }
    sheet.art.notes.push_back(std::move(note));
    return 0;
}

// Lays the table out from the given row and leaves row just past its last one, ready for whatever
// follows. table_ and tableRow_ are set first because PlanCell, PlanNote and PlanGraphics work
// from them.
long CEWorkBook::PlanTable(const CTable& table, PlannedSheet& sheet, uint32_t& row) {
    table_ = &table;
    tableRow_ = row;
    // Each cell at its own row and column of the grid.
    const std::vector<std::vector<table_places::Place>> places = table_places::CellsByRow(table);
    const auto rowCount = static_cast<long>(places.size());
    for (long r = 0; r < rowCount && row < kMaxRows; ++r, ++row) {
        if (sheet.rowHeights.size() <= row) sheet.rowHeights.resize(row + 1, 0);
        // Heights go from points to twentieths of a point, 15 becoming 300, with a ceiling of
        // 8192. A row without a positive height keeps 0, which WriteSheet takes as the default
        // height.
        if (const int16_t height = table_places::RowHeight(table, r); height > 0)
            sheet.rowHeights[row] = static_cast<uint16_t>(std::min<int>(height * 20, 8192));
        long column = 0;
        for (const auto& [place, cell] : places[static_cast<size_t>(r)]) {
            // A cell moves to its place in the grid but not back over columns that an earlier span
            // has taken.
            column = std::max(column, place);
            if (column >= table.numberOfColumns) break;
            const long span = std::max<long>(1, static_cast<long>(cell->info.columnsSpannedCopy));
            // A span is cut at the table's edge. In a table of 6 columns, a cell at column 2
            // spanning 3 covers 2 to 4, and one at column 4 spanning 3 covers 4 and 5.
            const long last = std::min<long>(column + span - 1, table.numberOfColumns - 1);
            // Cells beyond the sheet's last column are left out, while column still moves on
            // below.
            if (column < kMaxColumns) {
                if (long err = PlanCell(*cell, sheet, row, static_cast<uint16_t>(column)); err != 0)
                    return err;
                const uint16_t xf = sheet.cells.back().xf;
                // The columns a spanning cell covers show its format and
                // merge into one cell.
                for (long k = column + 1; k <= last && k < kMaxColumns; ++k) {
                    // Its kind is left at the default, blank, so only its place and format matter.
                    PlannedCell blank;
                    blank.row = row;
                    blank.column = static_cast<uint16_t>(k);
                    blank.xf = xf;
                    sheet.cells.push_back(blank);
                }
                if (last > column)
                    sheet.merges.push_back({static_cast<uint16_t>(row), static_cast<uint16_t>(row),
                                            static_cast<uint16_t>(column),
                                            static_cast<uint16_t>(std::min<long>(last, kMaxColumns - 1))});
            }
            column = last + 1;
        }
        sheet.columnCount = static_cast<uint16_t>(
            std::max<long>(sheet.columnCount, std::min<long>(table.numberOfColumns, kMaxColumns)));
    }
    return 0;
}

// Gives each line with visible text a row of its own in the first column. Lines without visible
// text use up no row, and row ends just past the last line written.
long CEWorkBook::PlanPageText(const CPage& page, PlannedSheet& sheet, uint32_t& row) {
    long err = 0;
    std::vector<size_t> runStarts;
    const std::string plain = cell_value::PlainText(document_, page.m_text, &runStarts, &err);
    const std::string text = SheetText(page.m_text, plain, &runStarts);
    if (err != 0) return err;
    for (size_t start = 0; start < text.size() && row < kMaxRows;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // After the last line this lies beyond the text's size, which ends the loop.
        start = end + 1;
        if (!cell_value::HasVisibleText(line)) continue;
        PlannedCell pc;
        pc.row = row++;
        pc.kind = PlannedCell::kLabel;
        // The empty run list means that the line keeps none of the page's character formatting.
        pc.sst = strings_.Add(RichString{tv::utf16_from_utf8(line), {}});
        sheet.cells.push_back(pc);
        sheet.columnCount = std::max<uint16_t>(sheet.columnCount, 1);
    }
    return 0;
}

// The preparing pass: fills the font, format, XF and string tables and the list of sheets. It has
// to run before buildWorkBook, which only reads them. The first error ends it, with the tables
// partly filled.
long CEWorkBook::Plan() {
    const unsigned pages = document_->m_pages.GetPageCount();
    std::u16string base;
    // The write data is an integer holding the address of a zero-terminated UTF-16 base name, or 0
    // for none; SheetName then falls back to "Sheet".
    if (const auto* units =
            reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(document_->m_filter.GetWriteData())))
        for (size_t i = 0; i < kMaxBaseName && units[i] != 0; ++i) base.push_back(units[i]);

    // Looks at the page's first table only. This decides between tables and plain text and
    // supplies the column widths, while planTables goes through all the tables.
    auto tableOf = [&](unsigned p) -> const CTable* {
        const CPage* page = document_->m_pages.GetIndexPage(p);
        const CTable* table = page != nullptr ? page->m_tables.GetIndexTable(0) : nullptr;
        // A table without cells gives the page's text instead.
        return table != nullptr && table->cells.GetNumOfCells() > 0 ? table : nullptr;
    };
    // Every table of the page with cells, top to bottom, an empty row
    // between them.
    auto planTables = [&](unsigned p, PlannedSheet& sheet, uint32_t& row) -> long {
        const CPage* page = document_->m_pages.GetIndexPage(p);
        std::vector<const CTable*> tables;
        for (unsigned t = 0; page != nullptr && t < page->m_tables.GetTableCount(); ++t)
            if (const CTable* table = page->m_tables.GetIndexTable(t);
                table != nullptr && table->cells.GetNumOfCells() > 0)
                tables.push_back(table);
        // The sort is stable, so tables that start at the same height keep their order in the
        // document.
        std::stable_sort(tables.begin(), tables.end(), [](const CTable* a, const CTable* b) {
            return a->properties.frame.v < b->properties.frame.v;
        });
        for (size_t t = 0; t < tables.size(); ++t) {
            if (t > 0) row = std::min(row + 1, kMaxRows);
            if (long err = PlanTable(*tables[t], sheet, row); err != 0) return err;
        }
        return 0;
    };
    auto widths = [&](const CTable* table, PlannedSheet& sheet) {
        if (table == nullptr) return;
        std::vector<uint16_t> w;
        // A column's width is the difference of two neighbouring grid values, so n columns need n
        // + 1 of them. With fewer grid values, the remaining columns get no width of their own.
        for (long c = 0; c < table->numberOfColumns && c < kMaxColumns && c + 1 < table->GridCount(); ++c)
            w.push_back(ColumnWidth(static_cast<double>(table->GridValue(c + 1) - table->GridValue(c))));
        // A sheet has one set of widths, so the table with the most columns supplies it; with
        // equal counts the earlier one stays.
        if (w.size() > sheet.columnWidths.size()) sheet.columnWidths = w;
    };

    if (sheetPerPage_) {
        for (unsigned p = 0; p < pages; ++p) {
            const CTable* table = tableOf(p);
            // With only pictures asked for, a page whose grid holds none
            // gets no sheet (unless it is the only one).
            if (imagesOnly_ && pages > 1 && (table == nullptr || table->cellGraphics == 0)) continue;
            PlannedSheet sheet;
            // The number is that of the page, not of the sheet, so pages left out leave gaps: the
            // third page keeps 3 even as the first sheet.
            sheet.name = SheetName(base, p + 1, pages > 1);
            uint32_t row = 0;
            long err = 0;
            if (table != nullptr)
                err = planTables(p, sheet, row);
            else if (const CPage* page = document_->m_pages.GetIndexPage(p))
                err = PlanPageText(*page, sheet, row);
            if (err != 0) return err;
            widths(table, sheet);
            sheet.rowCount = row;
            sheets_.push_back(std::move(sheet));
        }
    }
    // Taken when one sheet is to hold all pages, and also when the loop above gave none, as with
    // no pages or no pictures on several pages. The workbook thus has at least one sheet.
    if (sheets_.empty()) {
        PlannedSheet sheet;
        sheet.name = SheetName(base, 1, false);
        uint32_t row = 0;
        for (unsigned p = 0; p < pages && row < kMaxRows; ++p) {
            const CTable* table = tableOf(p);
            const uint32_t before = row;
            long err = 0;
            if (table == nullptr && !imagesOnly_) {
                if (const CPage* page = document_->m_pages.GetIndexPage(p))
                    err = PlanPageText(*page, sheet, row);
            } else if (table != nullptr && !(imagesOnly_ && table->cellGraphics == 0)) {
                err = planTables(p, sheet, row);
                widths(table, sheet);
            }
            if (err != 0) return err;
            // Only a page that used rows is followed by the gap: if it ends with row at 10, the
            // next one starts at 14. An empty page doesn't widen the gap.
            if (row > before) row = std::min(row + kRowsBetweenPages, kMaxRows);
        }
        // The spacer rows after the last page are no part of the sheet.
        uint32_t used = 0;
        for (const PlannedCell& c : sheet.cells) used = std::max(used, c.row + 1);
        sheet.rowCount = used;
        sheets_.push_back(std::move(sheet));
    }
    const CPageSetup& setup = document_->m_pageSetup;
    for (PlannedSheet& sheet : sheets_) {
        // A sheet of tables prints one page wide, as each page of the source
        // was (see the XLSX writer); where its drawings reach past the
        // page's text (a text box counting to where its lines end) it keeps
        // its size.
        sheet.fitWidth =
            !sheet.columnWidths.empty() && setup.HasTextWidth() &&
            std::all_of(sheet.art.shapes.begin(), sheet.art.shapes.end(), [&](const PlannedShape& s) {
                return s.child || setup.WithinText(s.page[1], s.page[3], s.textBox);
            });
        // WriteSheet goes through the cells once with a single index and relies on this order. A
        // cell out of place would stop that index, and the cells after it would not be written.
        std::stable_sort(sheet.cells.begin(), sheet.cells.end(),
                         [](const PlannedCell& a, const PlannedCell& b) {
                             return a.row != b.row ? a.row < b.row : a.column < b.column;
                         });
        // WriteSheet reads a height for each row below rowCount, so the list must be exactly that
        // long; rows of plain text get 0, the default height.
        sheet.rowHeights.resize(sheet.rowCount, 0);
        for (const PlannedCell& c : sheet.cells)
            sheet.columnCount = std::max<uint16_t>(sheet.columnCount, c.column + 1);
    }
    return 0;
}

// ---- writing ----

void CEWorkBook::WriteGlobals(CEStream& out, const CEDrawing& drawing,
                              std::vector<size_t>& sheetPositions) const {
    BOF(out, false);
    out.RecordU16(0x00E1, 0x04B0);  // INTERFACEHDR: code page 1200
    out.RecordU16(0x00C1, 0);       // MMS
    Empty(out, 0x00E2);             // INTERFACEEND
    {
        size_t mark = out.Begin(0x005C);  // WRITEACCESS: the user name, padded with spaces
        out.U16(8);
        out.U8(0);
        out.Bytes("Vorlanex", 8);
        for (int i = 0; i < 101; ++i) out.U8(0x20);
        out.End(mark);
    }
    out.RecordU16(0x0042, 0x04B0);  // CODEPAGE
    out.RecordU16(0x0161, 0);       // DSF
    {
        // One id for each sheet, counting from 1 in sheet order.
        size_t mark = out.Begin(0x013D);  // TABID
        for (size_t i = 0; i < sheets_.size(); ++i) out.U16(static_cast<uint16_t>(i + 1));
        out.End(mark);
    }
    out.RecordU16(0x009C, 14);  // FNGROUPCOUNT
    out.RecordU16(0x0019, 0);   // WINDOWPROTECT
    out.RecordU16(0x0012, 0);   // PROTECT
    out.RecordU16(0x0013, 0);   // PASSWORD
    out.RecordU16(0x01AF, 0);   // PROT4REV
    out.RecordU16(0x01BC, 0);   // PROT4REVPASS
    {
        size_t mark = out.Begin(0x003D);  // WINDOW1
        for (uint16_t v : {120, 60, 11340, 9345, 0x0038, 0, 0, 1, 600}) out.U16(v);
        out.End(mark);
    }
    out.RecordU16(0x0040, 0);  // BACKUP
    out.RecordU16(0x008D, 0);  // HIDEOBJ
    out.RecordU16(0x0022, 0);  // DATEMODE: 1900
    out.RecordU16(0x000E, 1);  // PRECISION
    out.RecordU16(0x01B7, 0);  // REFRESHALL
    out.RecordU16(0x00DA, 0);  // BOOKBOOL
    // The tables must be complete by now. XFs refer to fonts and formats by index, so anything
    // added after this point would be missing from the file.
    fonts_.Write(out);
    formats_.Write(out);
    xfs_.Write(out, fonts_.GetCount() > 0);
    // STYLE: the built-in styles of XFs 16 to 20 and Normal.
    static constexpr uint16_t kStyles[6][2] = {{0x8010, 3}, {0x8011, 6}, {0x8012, 4},
                                               {0x8013, 7}, {0x8000, 0}, {0x8014, 5}};
    // The top bit of the first value marks a built-in style and the rest is its XF: 0x8010 is XF
    // 16 and 0x8000 is XF 0. The second value is the built-in style's number.
    for (const auto& s : kStyles) {
        out.U16(0x0293);
        out.U16(4);
        out.U16(s[0]);
        out.U8(static_cast<uint8_t>(s[1]));
        out.U8(0xFF);
    }
    out.RecordU16(0x0160, 0);  // USESELFS
    for (const PlannedSheet& sheet : sheets_) {
        size_t mark = out.Begin(kBoundSheet);
        // Taken after Begin, so it points at the offset field itself. buildWorkBook fills that
        // field in when the sheet's place in the stream is known.
        sheetPositions.push_back(out.GetBytesInUse());
        out.U32(0);  // the sheet's BOF, patched
        out.U8(0);   // visible
        out.U8(0);   // worksheet
        PutShortString16(out, sheet.name);
        out.End(mark);
    }
    {
        size_t mark = out.Begin(0x008C);  // COUNTRY
        out.U16(1);
        out.U16(1);
        out.End(mark);
        mark = out.Begin(0x01C1);  // RECALCID
        out.U16(0x01C1);
        out.U16(0);
        out.U32(114210);
        out.End(mark);
    }
    drawing.WriteDrawingGroup(out);
    strings_.Write(out);
    {
        size_t mark = out.Begin(0x0863);  // BOOKEXT
        out.U16(0x0863);
        out.U16(0);
        out.Zeros(8);
        // The record's data size: 12 bytes of header, this field's 4, the 4 after it and 1 last
        // byte make 21.
        out.U32(21);
        out.U32(0x00000100);
        out.U8(0xD2);
        out.End(mark);
    }
    Empty(out, kEOF);
}

// Writes one worksheet substream. Positions that aren't known yet are written as zeros in the
// INDEX record and patched once the records they point to are reached.
void CEWorkBook::WriteSheet(CEStream& out, const CEDrawing& drawing, const PlannedSheet& sheet,
                            size_t index) const {
    const size_t base = out.GetBytesInUse();
    const uint32_t rows = sheet.rowCount;
    // Rounded up, so 70 rows make 3 blocks of 32, 32 and 6, and a sheet without rows has none.
    const uint32_t blocks = (rows + kRowsPerBlock - 1) / kRowsPerBlock;
    BOF(out, true);
    size_t index0 = out.Begin(kIndex);
    out.U32(0);
    out.U32(0);     // rwMic
    out.U32(rows);  // rwMac
    size_t ibXF = out.GetBytesInUse();
    out.U32(0);
    size_t slots = out.GetBytesInUse();
    // Room for one DBCELL position per block, filled in at the end of each block below. The number
    // must match the blocks written, or the patches would land on other records.
    out.Zeros(4 * blocks);
    out.End(index0);

    out.RecordU16(0x000D, 1);    // CALCMODE
    out.RecordU16(0x000C, 100);  // CALCCOUNT
    out.RecordU16(0x000F, 1);    // REFMODE
    out.RecordU16(0x0011, 0);    // ITERATION
    {
        size_t mark = out.Begin(0x0010);  // DELTA
        out.F64(0.001);
        out.End(mark);
    }
    out.RecordU16(0x005F, 1);  // SAVERECALC
    out.RecordU16(0x002A, 0);  // PRINTHEADERS
    out.RecordU16(0x002B, 0);  // PRINTGRIDLINES
    out.RecordU16(0x0082, 1);  // GRIDSET
    {
        size_t mark = out.Begin(0x0080);  // GUTS
        out.Zeros(8);
        out.End(mark);
        mark = out.Begin(0x0225);  // DEFAULTROWHEIGHT
        out.U16(0);
        out.U16(255);
        out.End(mark);
    }
    constexpr uint16_t kFitToPage = 0x0100;
    // This bit turns on fitting to pages; the SETUP record below says to how many.
    out.RecordU16(0x0081, 0x04C1 | (sheet.fitWidth ? kFitToPage : 0));  // WSBOOL
    HeaderFooter(out, 0x0014, sheet.header);
    HeaderFooter(out, 0x0015, sheet.footer);
    out.RecordU16(0x0083, 0);  // HCENTER
    out.RecordU16(0x0084, 0);  // VCENTER
    // The margins, paper and fit are the XLSX writer's.
    const CPageSetup& setup = document_->m_pageSetup;
    const double margins[] = {setup.m_leftMargin, setup.SheetRightMargin(), setup.m_topMargin,
                              setup.m_bottomMargin};
    for (uint16_t i = 0; i < 4; ++i) {
        size_t mark = out.Begin(0x0026 + i);  // LEFTMARGIN, RIGHTMARGIN, TOPMARGIN, BOTTOMMARGIN
        // Points become inches, so 36 gives 0.5, and a negative margin counts as 0.
        out.F64(std::max(margins[i], 0.0) / 72.0);
        out.End(mark);
    }
    {
        // Without a paper the format names, the printer's settings are
        // left to the reader (fNoPls), orientation included.
        const uint16_t paper = static_cast<uint16_t>(setup.SheetPaperCode());
        constexpr uint16_t kPortrait = 0x0002, kNoPrinterSettings = 0x0004;
        // Landscape is the absence of the portrait bit, and a square page counts as portrait.
        const uint16_t flags =
            paper == 0 ? kNoPrinterSettings : (setup.m_width > setup.m_height ? 0 : kPortrait);
        size_t mark = out.Begin(0x00A1);  // SETUP
        // paper, scale, first page number, pages wide, pages tall (0: as
        // many as it takes), flags, resolutions
        for (uint16_t v : {paper, uint16_t{100}, uint16_t{1}, uint16_t{1}, uint16_t(sheet.fitWidth ? 0 : 1),
                           flags, uint16_t{600}, uint16_t{600}})
            out.U16(v);
        out.F64(0);  // header and footer margins, as the XLSX writer's
        out.F64(0);
        out.U16(1);  // copies
        out.End(mark);
    }
    // Patched just before DEFCOLWIDTH goes out, so that the INDEX record points at exactly that
    // record.
    out.SetDataAt(ibXF, static_cast<uint32_t>(out.GetBytesInUse()));
    out.RecordU16(kDefColWidth, 8);
    for (size_t c = 0; c < sheet.columnWidths.size(); ++c) {
        // Each column gets a record of its own, with the same index as first and last.
        size_t mark = out.Begin(kColInfo);
        out.U16(static_cast<uint16_t>(c));
        out.U16(static_cast<uint16_t>(c));
        out.U16(sheet.columnWidths[c]);
        out.U16(XFTable::kDefaultCellXF);
        out.U16(2);
        out.U16(4);
        out.End(mark);
    }
    {
        // The row and column ends are one past the last used: 10 rows are written as 0 and 10.
        size_t mark = out.Begin(kDimensions);
        out.U32(0);
        out.U32(rows);
        out.U16(0);
        out.U16(sheet.columnCount);
        out.U16(0);
        out.End(mark);
    }

    // Runs on through all the blocks without being reset, which works because the cells are sorted
    // by row and column.
    size_t next = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint32_t first = b * kRowsPerBlock, last = std::min(rows, first + kRowsPerBlock);
        const size_t firstRow = out.GetBytesInUse();
        for (uint32_t r = first; r < last; ++r) {
            size_t mark = out.Begin(kRow);
            out.U16(static_cast<uint16_t>(r));
            out.U16(0);
            out.U16(sheet.columnCount);
            // A height of 0 means none was given: the row gets 255 twips, and the flag word below
            // lacks bit 0x0040, which marks a height set by hand.
            const uint16_t h = sheet.rowHeights[r];
            out.U16(h != 0 ? h : 255);
            out.U16(0);
            out.U16(0);
            out.U16(h != 0 ? 0x0140 : 0x0100);
            out.U16(XFTable::kDefaultCellXF);
            out.End(mark);
        }
        // A ROW record takes 20 bytes, 4 of header and 16 of fields. A change to the fields above
        // must change this number too.
        const size_t secondRow = firstRow + 20;
        std::vector<uint16_t> offsets;  // per row: its first cell, from the previous row's
        size_t previous = secondRow;
        for (uint32_t r = first; r < last; ++r) {
            size_t rowStart = out.GetBytesInUse();
            while (next < sheet.cells.size() && sheet.cells[next].row == r) {
                const PlannedCell& c = sheet.cells[next];
                if (c.kind != PlannedCell::kBlank) {
                    size_t mark = out.Begin(c.kind == PlannedCell::kLabel ? kLabelSST : kNumber);
                    out.U16(static_cast<uint16_t>(r));
                    out.U16(c.column);
                    out.U16(c.xf);
                    if (c.kind == PlannedCell::kLabel)
                        out.U32(c.sst);
                    else
                        out.F64(c.number);
                    out.End(mark);
                    ++next;
                } else {
                    // Neighbouring blanks of a row go into one MULBLANK.
                    size_t end = next + 1;
                    // The run ends at a gap in the columns as well, because the record names only
                    // its first and last column and the formats must follow one another.
                    while (end < sheet.cells.size() && sheet.cells[end].row == r &&
                           sheet.cells[end].kind == PlannedCell::kBlank &&
                           sheet.cells[end].column == sheet.cells[end - 1].column + 1)
                        ++end;
                    size_t mark = out.Begin(end - next == 1 ? kBlank : kMulBlank);
                    out.U16(static_cast<uint16_t>(r));
                    out.U16(c.column);
                    for (size_t k = next; k < end; ++k) out.U16(sheet.cells[k].xf);
                    // Only MULBLANK ends with its last column. Blanks in columns 3 to 5 are
                    // written as 3, three XFs and 5, a lone one as its column and XF.
                    if (end - next > 1) out.U16(sheet.cells[end - 1].column);
                    out.End(mark);
                    next = end;
                }
            }
            // The first row's offset counts from the block's second ROW record, each later one
            // from the start of the previous row's cells. With two rows and 28 bytes of cells in
            // the first, the offsets are 20 and 28. A row without cells still needs its entry.
            offsets.push_back(static_cast<uint16_t>(rowStart - previous));
            previous = rowStart;
        }
        size_t db = out.Begin(kDBCell);
        // The distance back from this record to the block's first ROW record.
        out.U32(static_cast<uint32_t>(db - firstRow));
        for (uint16_t o : offsets) out.U16(o);
        out.End(db);
        // Fills this block's slot in the INDEX record with the position of its DBCELL.
        out.SetDataAt(slots + 4 * b, static_cast<uint32_t>(db));
    }
    (void)base;
    drawing.WriteSheetDrawing(out, index);

    {
        size_t mark = out.Begin(0x023E);  // WINDOW2: only the first sheet selected and active
        // The first sheet's value differs only by the two bits 0x0600, selected and active.
        out.U16(index == 0 ? 0x06B6 : 0x00B6);
        out.U16(0);
        out.U16(0);
        out.U16(64);
        out.U16(0);
        out.U16(0);
        out.U16(0);
        out.U32(0);
        out.End(mark);
        mark = out.Begin(0x001D);  // SELECTION
        out.U8(3);
        out.U16(0);
        out.U16(0);
        out.U16(0);
        out.U16(1);
        out.U16(0);
        out.U16(0);
        out.U8(0);
        out.U8(0);
        out.End(mark);
    }
    // Long lists are split over several records: 2000 merges give one of 1026 and one of 974.
    // Without merges no record is written.
    for (size_t m = 0; m < sheet.merges.size(); m += kMaxMergesPerRecord) {
        size_t n = std::min(kMaxMergesPerRecord, sheet.merges.size() - m);
        size_t mark = out.Begin(kMergedCells);
        out.U16(static_cast<uint16_t>(n));
        for (size_t k = m; k < m + n; ++k)
            for (uint16_t v : sheet.merges[k]) out.U16(v);
        out.End(mark);
    }
    {
        static const uint8_t kPhonetic[6] = {0, 0, 0x37, 0, 0, 0};
        out.Record(0x00EF, kPhonetic, sizeof kPhonetic);
    }
    Empty(out, kEOF);
}

// Writes what Plan prepared: the globals first, then the sheets in order. The picture store comes
// before both, because the drawing object takes its bytes and is needed by the globals and by each
// sheet.
std::vector<uint8_t> CEWorkBook::buildWorkBook() const {
    CEStream out;
    // Pointers into sheets_, in the same order, so the index given to WriteSheet picks the
    // matching drawing.
    std::vector<const SheetArt*> art;
    for (const PlannedSheet& sheet : sheets_) art.push_back(&sheet.art);
    compound::art::RecordWriter store;
    pictures_.WriteBStore(store);
    const CEDrawing drawing(art, store.bytes());
    std::vector<size_t> sheetPositions;
    WriteGlobals(out, drawing, sheetPositions);
    for (size_t i = 0; i < sheets_.size(); ++i) {
        // The next byte written is the sheet's BOF, so its offset must be patched before
        // WriteSheet moves the stream on.
        out.SetDataAt(sheetPositions[i], static_cast<uint32_t>(out.GetBytesInUse()));
        WriteSheet(out, drawing, sheets_[i], i);
    }
    return out.bytes();
}

}  // namespace xls
