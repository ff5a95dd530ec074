// Both summary streams through the shared property sets.
#include "ExcelSummary.h"

#include "compound/PropertySet.h"
#include "mac/utf8.h"
#include "officemodel/CDocument.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CellValue.h"

namespace xls {

// Builds a workbook's two property streams, one from the document's four summary texts converted
// to UTF-16, the other from a company name alone.
const char kDefaultCompany[] = "Vorlanex Corporation";

long SummaryInformationStream(const CDocument* document, std::vector<uint8_t>* stream) {
    std::u16string texts[4];
    for (int i = 0; i < 4; ++i) {
        long err = 0;
        texts[i] = tv::utf16_from_utf8(
            cell_value::PlainText(document, document->m_summary.m_texts[i], nullptr, &err));
        // The output vector is assigned only once all four texts have converted, so a failure
        // leaves the caller's data as it was.
        if (err != 0) return err;
    }
    *stream = compound::SummaryInformationStream(texts);
    return 0;
}

std::vector<uint8_t> DocSummaryInformationStream(const std::string& company) {
    using compound::CProperty;
    compound::CPropertySet set;
    compound::CPropertySection& s = set.Section(compound::kFmtidDocSummaryInformation);
    // Tells readers to decode this section's 8-bit strings as UTF-8.
    s.Set(CProperty::I2(compound::kPidCodePage, compound::kCodePageUtf8));
    s.Set(CProperty::LPSTR(15, company));
    return set.WriteToStream();
}

}  // namespace xls
