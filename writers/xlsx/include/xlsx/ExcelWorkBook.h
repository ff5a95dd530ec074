// CExcelWorkBook: one workbook package per conversion run. Builds the
// package parts in the host's working folder (content types, package and
// workbook relationships, document properties, styles, one worksheet per
// qualifying page or one for all pages, shared strings, theme), then packs
// the folder and swaps the archive into the output file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/mac_types.h"
#include "officemodel/CWrapper.h"
#include "ooxml/FileWriter.h"
#include "ooxml/XMLImages.h"
#include "ooxml/XMLWriter.h"
#include "xlsx/ExcelWorkSheet.h"

// Option bits this writer reads.
namespace xlsx_option {
constexpr uint32_t kImagesOnly = 0x800;           // conversion options
constexpr uint32_t kSheetPerPage = 0x10;          // write options
constexpr uint32_t kNumberRecognition = 0x20000;  // write options
}  // namespace xlsx_option

// The writer's own resources.
namespace xlsx_resource {
constexpr long kThemeType = 0x54484D45;  // 'THME'
constexpr long kThemeId = 4001;
}  // namespace xlsx_resource

// The state that keeps every sheet name of one list the same length once a
// long base name ends in digits.
struct SheetNameState {
    uint8_t fixed = 0;
    long digits = 0;
};

class CDocument;

class CExcelWorkBook {
  public:
    CExcelWorkBook();
    ~CExcelWorkBook();
    CExcelWorkBook(const CExcelWorkBook&) = delete;
    CExcelWorkBook& operator=(const CExcelWorkBook&) = delete;

    // Takes the read document (sharing its handles) and asks the host for the
    // working folder. 0 or the first failure.
    long Initialize(CDocument model);
    // Builds the whole package and packs it into the output file.
    long BuildExcelWorkBook();
    // After a failed build: closes what is open, removes the working folder
    // and its temporaries and releases the document.
    void CleanUp();

    // The worksheet count of the run and whether page i becomes a sheet.
    bool PageQualifies(unsigned pageIndex) const;
    long WorksheetCount() const;

    // The sheet name for sheet `number` (1-based) without its number, as
    // numeric character references (Excel's forbidden characters become
    // "_"). baseName is the user's base name in UTF-16.
    static std::string WriteSheetName(const std::vector<uint16_t>& baseName, long number, long pageCount,
                                      bool sheetPerPage, SheetNameState& state);
    std::vector<uint16_t> BaseName() const;

    long relationshipCount = 0;
    int contentTypesFork = 0;
    int stylesFork = 0;
    // The model, behind a pointer so that this header needs only its name.
    std::unique_ptr<CDocument> document;
    CWrapper host;
    CFileWriter package;
    CXMLImages images{};

  private:
    long BuildPackageRELS();
    long WriteApplicationProperties();
    long WriteApplicationExtendedProperties(int fork);
    long WriteApplicationCoreProperties(int fork);
    long BuildExcelWorkBookandRelationship(int& workbookFork, int& relationshipsFork);
    long GenerateExcelDrawingsFolder();
    long StartStyles(int relationshipsFork);
    long BuildExcelWorkSheets(int workbookFork, int relationshipsFork);
    long GenerateAndWriteSharedStrings(CXMLWriter& items, int64_t count, int relationshipsFork);
    long WriteExcelStyleFile(const ExcelStyleTables& styles);
    long GenerateDefaultThemes(int relationshipsFork);
    long AddWorkbookRelationship(int relationshipsFork, long type, const char* target);
    long SendSheetWritten();
    long GenerateExcelWorkBookFile();

    FSRef m_outputFile{};
    int m_workbookFork = 0;
    int m_relationshipsFork = 0;
};
