// The workbook package: part order, the package and workbook relationships,
// document properties, the sheet loop, shared strings, theme, and the final
// packing into the output file.
#include "xlsx/ExcelWorkBook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ExcelParts.h"
#include "frame/host_selectors.h"
#include "mac/files.h"
#include "mac/types.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CTable.h"
#include "ooxml/CoreProperties.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLEscape.h"

namespace {
// Builds the workbook package as a folder of parts and packs it into the output file. Initialize
// has to come first; BuildExcelWorkBook then creates the parts in a fixed order, and CleanUp
// releases what is left after success or failure. The content types, workbook, relationships and
// styles parts stay open across several steps, with their file handles in members where zero means
// closed. Sheets fill the shared strings and style tables as they are written, so those two are
// finished after the sheet loop. Errors travel up as non-zero codes and stop the build.
constexpr size_t kPictureTypeOff = 40;  // of the conversion options block
constexpr int64_t kSheetWrittenValue = 7;
constexpr size_t kSheetWrittenBlockSize = 28;
constexpr long kMaxBaseName = 256;  // code units read from the write data

const char kExtendedPropertiesStart[] =
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
    " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
const char kWorkbookStart[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<fileVersion appName=\"xl\" lastEdited=\"5\" lowestEdited=\"5\" rupBuild=\"9302\"/>"
    "<workbookPr/><bookViews><workbookView/></bookViews><sheets>";
const char kStylesStart[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// Counts by dividing: 120 goes to 12 and then to 1, giving 3. Anything below 10, zero included,
// counts as one digit.
long DecimalDigits(long n) {
    long d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}
}  // namespace

CExcelWorkBook::CExcelWorkBook() : document(std::make_unique<CDocument>()) {}
CExcelWorkBook::~CExcelWorkBook() = default;

// Takes over the model and opens the package folder. The relationship counter has to start at zero
// here, since the ids in the workbook part are derived from it.
long CExcelWorkBook::Initialize(CDocument model) {
    *document = model;
    host = model.m_wrapper;
    images.InitializeImages();
    relationshipCount = 0;
    stylesFork = 0;
    return package_parts::OpenPackageFolder(host, document->m_filter.Record().output_ref, &m_outputFile,
                                            package);
}

// Decides whether a page gets a sheet. Without the images-only option each page does; with it, the
// page's first table must hold cell graphics. The count, the title list and the sheet loop share
// this test, so that they choose the same pages. A page that cannot be fetched counts as
// qualifying.
bool CExcelWorkBook::PageQualifies(unsigned pageIndex) const {
    if ((document->m_filter.GetOptions() & xlsx_option::kImagesOnly) == 0) return true;
    CPage* page = document->m_pages.GetIndexPage(pageIndex);
    if (page == nullptr) return true;
    CTable* table = page->m_tables.GetIndexTable(0);
    return table != nullptr && table->cellGraphics != 0;
}

// When pages are not split into sheets the answer is 1 without looking at the pages, even for a
// document that has none.
long CExcelWorkBook::WorksheetCount() const {
    if ((document->m_filter.GetWriteOptions() & xlsx_option::kSheetPerPage) == 0) return 1;
    long n = 0;
    const unsigned pages = document->m_pages.GetPageCount();
    for (unsigned i = 0; i < pages; ++i)
        if (PageQualifies(i)) ++n;
    return n;
}

// Copies the name up to its zero terminator or the limit of code units, whichever comes first. A
// null pointer gives an empty name, which WriteSheetName replaces with a default.
std::vector<uint16_t> CExcelWorkBook::BaseName() const {
    std::vector<uint16_t> name;
    const auto* units =
        reinterpret_cast<const uint16_t*>(static_cast<uintptr_t>(document->m_filter.GetWriteData()));
    if (units == nullptr) return name;
    for (long i = 0; i < kMaxBaseName && units[i] != 0; ++i) name.push_back(units[i]);
    return name;
}

// Returns the name without its number, which callers append. The state must be carried through all
// calls of one pass, since the digit reservation is worked out only on the first per-page call. An
// empty base gives "sheet", and so "sheet1" for the first page.
std::string CExcelWorkBook::WriteSheetName(const std::vector<uint16_t>& baseName, long number, long pageCount,
                                           bool sheetPerPage, SheetNameState& state) {
    if (baseName.empty()) return "sheet";
    const long length = static_cast<long>(baseName.size());
    if (state.fixed == 0 && sheetPerPage) {
        state.fixed = 1;
        // Looks for a digit from 1 to 9 among the last positions a sheet name can have, 27 to 30
        // counted from zero. If one is there, room for the highest page number is reserved in all
        // names, which cuts them at the same place.
        for (long p = 27; p <= 30; ++p)
            if (p < length && baseName[p] >= '1' && baseName[p] <= '9')
                state.digits = DecimalDigits(pageCount);
    }
    // The name and its number fit the 31 characters a sheet name may have.
    long end = 31 - DecimalDigits(number);
    // With 120 pages reserved as 3 digits, page 5 is cut at 28 characters instead of 30, just like
    // page 120.
    if (state.fixed != 0 && state.digits > 0 && 31 - state.digits < end) end = 31 - state.digits;
    if (end > length) end = length;
    std::string out;
    for (long p = 0; p < end; ++p) {
        uint16_t u = baseName[p];
        // A sheet name may not contain these characters. Each is replaced one for one, so the
        // length worked out above still holds.
        switch (u) {
            case 0x03:
            case '\'':
            case '*':
            case '/':
            case ':':
            case '?':
            case '[':
            case '\\':
            case ']':
                u = '_';
                break;
            default:
                break;
        }
        // Each unit is written as a numeric character reference, so the result is plain ASCII and
        // already fit for XML. Callers insert it as it stands; escaping it again would show the
        // references as text.
        out += "&#" + std::to_string(u) + ";";
    }
    return out;
}

// The counter goes up before it is used, so the first relationship has number 1. The sheet loop
// relies on this when it works out an id ahead of the call.
long CExcelWorkBook::AddWorkbookRelationship(int relationshipsFork, long type, const char* target) {
    ++relationshipCount;
    return xlsx_parts::AddRelationship(host, relationshipsFork, relationshipCount, type, target);
}

// The order matters. The content types part comes first because later steps add their entries to
// it; the styles part is opened before the sheets but filled after them; packing waits until the
// other parts are closed. Any error returns at once and leaves open handles in the members for
// CleanUp.
long CExcelWorkBook::BuildExcelWorkBook() {
    uint32_t pictureType = 0;
    // The value is copied bytewise because its place in the block need not be aligned. Without a
    // block the picture type stays 0.
    if (const unsigned char* options = document->m_filter.GetOptionsBlock())
        std::memcpy(&pictureType, options + kPictureTypeOff, sizeof pictureType);
    FSRefInfo contentTypes{};
    long err = CXMLCommonUtilities::CreateContentTypesFile(host, package, contentTypes, pictureType);
    // Stored before the error is checked, so that CleanUp can close the handle even if creation
    // failed halfway.
    contentTypesFork = contentTypes.fork;
    if (err != 0) return err;
    if ((err = BuildPackageRELS()) != 0) return err;
    if ((err = WriteApplicationProperties()) != 0) return err;
    if ((err = package.CreateFolder(":xl")) != 0) return err;
    if ((err = BuildExcelWorkBookandRelationship(m_workbookFork, m_relationshipsFork)) != 0) return err;
    if ((err = GenerateExcelDrawingsFolder()) != 0) return err;
    if ((err = StartStyles(m_relationshipsFork)) != 0) return err;
    if ((err = package.CreateFolder(":xl:worksheets")) != 0) return err;
    if ((err = package.CreateFolder(":xl:worksheets:_rels")) != 0) return err;
    if ((err = BuildExcelWorkSheets(m_workbookFork, m_relationshipsFork)) != 0) return err;
    if ((err = GenerateDefaultThemes(m_relationshipsFork)) != 0) return err;
    // The closing tags can be written only now: the sheets add entries to the workbook part, and
    // the sheets, shared strings and theme add relationships.
    if ((err = xlsx_parts::WriteText(package, m_workbookFork, "</workbook>")) != 0) return err;
    if ((err = xlsx_parts::WriteText(package, m_relationshipsFork, xlsx_parts::kRelationshipsEnd)) != 0)
        return err;
    package.CloseFileHandle(m_workbookFork);
    // Zero marks the handle as closed and keeps CleanUp from closing it a second time.
    m_workbookFork = 0;
    package.CloseFileHandle(m_relationshipsFork);
    m_relationshipsFork = 0;
    if ((err = CXMLCommonUtilities::CloseContentTypesFile(host, package, contentTypes)) != 0) return err;
    contentTypesFork = 0;
    return GenerateExcelWorkBookFile();
}

long CExcelWorkBook::BuildPackageRELS() {
    return package_parts::WritePackageRelationships(host, package, "xl/workbook.xml");
}

// ---- document properties

long CExcelWorkBook::WriteApplicationProperties() {
    long err = package.CreateFolder(":docProps");
    if (err == 0)
        err = package_parts::WritePart(host, package, contentTypesFork, ":docProps:app.xml",
                                       "/docProps/app.xml", package_parts::kExtendedPropertiesType,
                                       [this](int fork) { return WriteApplicationExtendedProperties(fork); });
    if (err == 0)
        err = package_parts::WritePart(host, package, contentTypesFork, ":docProps:core.xml",
                                       "/docProps/core.xml", package_parts::kCorePropertiesType,
                                       [this](int fork) { return WriteApplicationCoreProperties(fork); });
    return err;
}

// Lists the sheet titles for the extended properties part. It runs before any sheet is built, so
// it works the names out afresh from the same base name, page test and numbering helper instead of
// reading them back.
long CExcelWorkBook::WriteApplicationExtendedProperties(int fork) {
    static const char* const kElements[][2] = {
        {"Application", "Microsoft Excel"}, {"DocSecurity", "0"},   {"ScaleCrop", "false"},
        {"LinksUpToDate", "false"},         {"SharedDoc", "false"}, {"HyperlinksChanged", "false"},
        {"AppVersion", "12.000"},
    };
    const bool perPage = (document->m_filter.GetWriteOptions() & xlsx_option::kSheetPerPage) != 0;
    const unsigned pages = document->m_pages.GetPageCount();
    // The titles first, so that the vector's size is the count of titles it
    // holds (with one sheet for all pages and no qualifying page it is empty).
    std::vector<std::string> titles;
    // A state of its own, so the digit reservation made here does not carry over into the sheet
    // loop, which starts with a fresh one.
    SheetNameState state;
    const std::vector<uint16_t> base = BaseName();
    for (unsigned i = 0; i < pages; ++i) {
        if (!PageQualifies(i)) continue;
        const long number = static_cast<long>(i) + 1;
        titles.push_back(WriteSheetName(base, number, pages, perPage, state) + std::to_string(number));
        // With one sheet for the whole document the first qualifying page supplies the only title.
        if (!perPage) break;
    }
    std::string text = xlsx_parts::kDeclaration;
    text += kExtendedPropertiesStart;
    for (const auto& e : kElements) text += std::string("<") + e[0] + ">" + e[1] + "</" + e[0] + ">";
    text +=
        "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
        "</vt:variant><vt:variant><vt:i4>" +
        std::to_string(titles.size()) + "</vt:i4></vt:variant></vt:vector></HeadingPairs>";
    text += "<TitlesOfParts><vt:vector size=\"" + std::to_string(titles.size()) + "\" baseType=\"lpstr\">";
    for (const std::string& t : titles) text += "<vt:lpstr>" + t + "</vt:lpstr>";
    text += "</vt:vector></TitlesOfParts></Properties>";
    return xlsx_parts::WriteText(package, fork, text.c_str());
}

long CExcelWorkBook::WriteApplicationCoreProperties(int fork) {
    CCoreProperties core;
    core.InitializeCoreProperties(host, CCoreProperties::kWorkbook, document->m_fonts,
                                  document->m_conversions);
    long err = core.WriteSummaryInformation(document->m_summary, fork);
    // The writer is released whether or not the summary was written, and the write's error is what
    // gets returned.
    core.writer.Dispose();
    return err;
}

// ---- workbook, folders, styles

long CExcelWorkBook::BuildExcelWorkBookandRelationship(int& workbookFork, int& relationshipsFork) {
    FSRefInfo workbook{};
    long err = package.CreateFile(&workbook, 1, ":xl:workbook.xml");
    if (err != 0) return err;
    workbookFork = workbook.fork;
    if ((err = xlsx_parts::AddOverride(host, contentTypesFork, "/xl/workbook.xml",
                                       xlsx_parts::kWorkbookType)) != 0)
        return err;
    if ((err = package.CreateFolder(":xl:_rels")) != 0) return err;
    FSRefInfo rels{};
    if ((err = package.CreateFile(&rels, 1, ":xl:_rels:workbook.xml.rels")) != 0) return err;
    relationshipsFork = rels.fork;
    if ((err = xlsx_parts::WriteText(package, relationshipsFork, xlsx_parts::kRelationshipsStart)) != 0)
        return err;
    std::string head = std::string(xlsx_parts::kDeclaration) + kWorkbookStart;
    return xlsx_parts::WriteText(package, workbookFork, head.c_str());
}

long CExcelWorkBook::GenerateExcelDrawingsFolder() {
    long err = package.CreateFolder(":xl:drawings");
    if (err == 0) err = package.CreateFolder(":xl:drawings:_rels");
    if (err == 0) err = package.CreateFolder(":xl:media");
    return err;
}

// Writes only the opening of the styles part and keeps it open; WriteExcelStyleFile adds the rest
// once the cells have filled the tables. Its relationship is the first one added, so it takes
// number 1 and the first sheet takes 2.
long CExcelWorkBook::StartStyles(int relationshipsFork) {
    FSRefInfo styles{};
    long err = package.CreateFile(&styles, 1, ":xl:styles.xml");
    if (err != 0) return err;
    stylesFork = styles.fork;
    std::string head = std::string(xlsx_parts::kDeclaration) + kStylesStart;
    if ((err = xlsx_parts::WriteText(package, stylesFork, head.c_str())) != 0) return err;
    if ((err = xlsx_parts::AddOverride(host, contentTypesFork, "/xl/styles.xml", xlsx_parts::kStylesType)) !=
        0)
        return err;
    return AddWorkbookRelationship(relationshipsFork, xlsx_parts::kStylesRelationship, "styles.xml");
}

// ---- the sheets

long CExcelWorkBook::SendSheetWritten() {
    int64_t value = kSheetWrittenValue;
    unsigned char block[kSheetWrittenBlockSize] = {};
    return host.GetCallback()(host_sel::kPageWritten, &value, block);
}

// Builds the sheets one after another, entering each in the workbook part and its relationships,
// then writes the shared strings and the styles. The worksheet object is reused and holds pointers
// to the string writer, the counter and the style tables declared here, so these have to outlive
// the loop.
long CExcelWorkBook::BuildExcelWorkSheets(int workbookFork, int relationshipsFork) {
    CXMLWriter sharedStrings;
    sharedStrings.Initialize(host);
    int64_t sharedStringCount = 0;
    CExcelWorkSheet worksheet;
    ExcelStyleTables formats;
    worksheet.Initialize(document.get(), &package, contentTypesFork, &sharedStrings, &sharedStringCount,
                         &formats);
    worksheet.SetImages(&images);

    const bool perPage = (document->m_filter.GetWriteOptions() & xlsx_option::kSheetPerPage) != 0;
    const bool imagesOnly = (document->m_filter.GetOptions() & xlsx_option::kImagesOnly) != 0;
    const unsigned pages = document->m_pages.GetPageCount();
    const std::vector<uint16_t> base = BaseName();
    SheetNameState state;
    long sheets = 0;
    long firstFailure = 0;
    for (unsigned i = 0; i < pages; ++i) {
        if (!PageQualifies(i)) continue;
        long sheetErr = worksheet.BuildEachWorkSheet(perPage ? i : 0, perPage, imagesOnly);
        // The host is asked only after a sheet that succeeded; a failed one goes straight to the
        // error handling below.
        long answer = sheetErr == 0 ? SendSheetWritten() : 0;
        if (answer != 0) {
            // The user stopped the conversion: no further sheet, and the
            // build fails with the host's answer.
            firstFailure = answer;
            break;
        }
        if (sheetErr == 0) {
            const unsigned number = (perPage ? i : 0) + 1;
            // The entry goes out before its relationship is added, so its id is the counter plus
            // one, the number AddWorkbookRelationship is about to use. No other relationship may
            // be added in between. With the styles part at 1, a first sheet gets "rId2".
            std::string entry = "<sheet name=\"" + WriteSheetName(base, number, pages, perPage, state) +
                                std::to_string(number) + "\" sheetId=\"" + std::to_string(number) +
                                "\" r:id=\"rId" + std::to_string(relationshipCount + 1) + "\"/>";
            sheetErr = xlsx_parts::WriteText(package, workbookFork, entry.c_str());
            std::string target = "worksheets/sheet" + std::to_string(number) + ".xml";
            if (sheetErr == 0)
                sheetErr = AddWorkbookRelationship(relationshipsFork, xlsx_parts::kWorksheetRelationship,
                                                   target.c_str());
        }
        if (sheetErr != 0) {
            // A failed sheet is not dropped by a later one that succeeds:
            // the workbook would silently lack a page.
            if (firstFailure == 0) firstFailure = sheetErr;
            break;
        }
        ++sheets;
        if (!perPage) break;
    }
    // Pages no sheet took, or that a failure or a stop left unwritten.
    for (unsigned i = 0; i < pages; ++i)
        if (CPage* page = document->m_pages.GetIndexPage(i))
            CExcelWorkSheet::ReleaseUnwrittenControls(host, *page);
    // A document without pages, or with none that qualifies, is an error, since a workbook needs
    // at least one sheet. An earlier failure keeps its own code.
    if (firstFailure == 0 && sheets == 0) firstFailure = tv_err::kNoPages;
    long err = firstFailure;
    if (err == 0) err = xlsx_parts::WriteText(package, workbookFork, "</sheets>");
    if (err == 0) err = GenerateAndWriteSharedStrings(sharedStrings, sharedStringCount, relationshipsFork);
    // Disposed before the styles step and outside the error tests, so the string buffer is
    // released on each path.
    sharedStrings.Dispose();
    if (err == 0) err = WriteExcelStyleFile(formats);
    return err;
}

namespace {
// The shared-strings part's opening, its items and its end into the open part.
long WriteSharedStringItems(CWrapper host, CFileWriter& package, CXMLWriter& items, int64_t count, int fork) {
    // The count is needed in the opening tag, which is why the items were collected in memory
    // during the sheet loop instead of being written straight to the part.
    std::string head = std::string(xlsx_parts::kDeclaration) +
                       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                       std::to_string(count) + "\" uniqueCount=\"" + std::to_string(count) + "\">";
    long err = xlsx_parts::WriteText(package, fork, head.c_str());
    // The end tag is appended to the collected items, so a single write sends both after the
    // opening.
    if (err == 0) err = items.AppendString("</sst>");
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(host, items, fork);
    return err;
}
}  // namespace

// Creates the part, fills it, and only then declares its content type and relationship.
long CExcelWorkBook::GenerateAndWriteSharedStrings(CXMLWriter& items, int64_t count, int relationshipsFork) {
    FSRefInfo part{};
    long err = package.CreateFile(&part, 1, ":xl:sharedStrings.xml");
    if (err != 0) return err;
    err = WriteSharedStringItems(host, package, items, count, part.fork);
    // Closed even when writing failed, because this handle is kept in no member and CleanUp could
    // not reach it. The write error is reported ahead of the close error.
    const long closed = package.CloseFileHandle(part.fork);
    if (err != 0) return err;
    if (closed != 0) return closed;
    err = xlsx_parts::AddOverride(host, contentTypesFork, "/xl/sharedStrings.xml",
                                  xlsx_parts::kSharedStringsType);
    if (err != 0) return err;
    return AddWorkbookRelationship(relationshipsFork, xlsx_parts::kSharedStringsRelationship,
                                   "sharedStrings.xml");
}

// Finishes the part that StartStyles opened. The write options are the same ones the sheets were
// built under, and they decide whether borders and fills appear.
long CExcelWorkBook::WriteExcelStyleFile(const ExcelStyleTables& styles) {
    const std::string text = styles.StylesPart(document->m_filter.GetWriteOptions());
    long err = xlsx_parts::WriteText(package, stylesFork, text.c_str());
    long closed = package.CloseFileHandle(stylesFork);
    // Cleared even if closing reported an error, so that CleanUp does not try the handle again.
    stylesFork = 0;
    return err != 0 ? err : closed;
}

// Adds the theme part after the sheets, so its relationship number follows those of the sheets and
// the shared strings.
long CExcelWorkBook::GenerateDefaultThemes(int relationshipsFork) {
    long err = package.CreateFolder(":xl:theme");
    if (err != 0) return err;
    FSRefInfo part{};
    if ((err = package.CreateFile(&part, 1, ":xl:theme:theme1.xml")) != 0) return err;
    // A theme that cannot be had leaves the part empty; the workbook opens
    // without it.
    xlsx_parts::CopyResource(host, package, document->m_filter.GetFilterID(), xlsx_resource::kThemeType,
                             xlsx_resource::kThemeId, part.fork);
    if ((err = package.CloseFileHandle(part.fork)) != 0) return err;
    if ((err = xlsx_parts::AddOverride(host, contentTypesFork, "/xl/theme/theme1.xml",
                                       xlsx_parts::kThemeType)) != 0)
        return err;
    return AddWorkbookRelationship(relationshipsFork, xlsx_parts::kThemeRelationship, "theme/theme1.xml");
}

// ---- packing and clean-up

long CExcelWorkBook::GenerateExcelWorkBookFile() {
    return package_parts::PackFolderInto(package, &m_outputFile);
}

// Releases what the build left behind, whether it finished or stopped at an error. Handles that
// are already zero are skipped. Files are closed before the temporaries are deleted, and the
// document is disposed of last.
void CExcelWorkBook::CleanUp() {
    for (int* fork : {&contentTypesFork, &stylesFork, &m_workbookFork, &m_relationshipsFork}) {
        if (*fork != 0) package.CloseFileHandle(*fork);
        *fork = 0;
    }
    images.DeleteSourcesAndDispose(host);
    // The working folder goes with the temporaries: a failed run leaves no
    // half-written package behind.
    package.DeleteTemporaryFiles();
    document->DisposeDocument();
}
