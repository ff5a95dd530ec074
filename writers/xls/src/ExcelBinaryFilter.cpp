// The writer's entry: the document, the workbook, the summary streams and
// the compound file.
#include "xls/ExcelBinaryFilter.h"

#include <exception>
#include <new>

#include "ExcelSummary.h"
#include "ExcelWorkBook.h"
#include "compound/CompoundFile.h"
#include "compound/PropertySet.h"
#include "frame/document.h"
#include "frame/document_records.h"
#include "officemodel/CDocument.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/WriteThroughBuilder.h"

namespace {

// Turns the document model into a workbook file. write_from_model supplies the model and calls
// WriteFile, which builds the workbook and both summary streams in memory and then stores them as
// three streams of one compound file. The first error ends the work and is returned.
constexpr unsigned char kSpreadsheetMode = 1;

// The root storage's class id of a workbook.
constexpr compound::ClassId kWorkbookClass = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

long WriteFile(CDocument& document, c_cofifdata* cofif) {
    xls::CEWorkBook workbook(&document);
    // Planning can fail and building reports no error, so the plan has to succeed before
    // buildWorkBook is called.
    if (long err = workbook.Plan(); err != 0) return err;
    const std::vector<uint8_t> book = workbook.buildWorkBook();
    std::vector<uint8_t> summary;
    if (long err = xls::SummaryInformationStream(&document, &summary); err != 0) return err;
    const std::vector<uint8_t> docSummary =
        xls::DocSummaryInformationStream(DocumentCompany(cofif, document.m_wrapper, xls::kDefaultCompany));

    // The output is opened only now, when all three streams are complete, so a failure while
    // building them leaves the fork untouched.
    compound::ForkOutput output(document.m_filter.GetFileID());
    compound::CompoundFile file(
        output, compound::CompoundOptions{kWorkbookClass, compound::SmallStreams::kPadToCutoff});
    // Holds pointers to the vectors above, which must stay alive and unchanged until the loop
    // ends.
    const struct {
        std::u16string_view name;
        const std::vector<uint8_t>* bytes;
    } streams[] = {{u"Workbook", &book},
                   {compound::kSummaryInformationName, &summary},
                   {compound::kDocSummaryInformationName, &docSummary}};
    for (const auto& s : streams) {
        int index = -1;
        if (long err = file.CreateStream(s.name, &index); err != 0) return err;
        if (long err = file.Append(index, s.bytes->data(), s.bytes->size()); err != 0) return err;
    }
    // Finish comes after the last Append, and its error is the result of the whole write.
    return file.Finish();
}

}  // namespace

long xls_write_filter(c_cofifdata* cofif) {
    return write_from_model(cofif, kSpreadsheetMode,
                            [cofif](CDocument& document) { return WriteFile(document, cofif); });
}
