// Both summary streams through the shared property sets.
#include "ExcelSummary.h"

#include "compound/PropertySet.h"
#include "mac/utf8.h"
#include "officemodel/CDocument.h"
#include "officemodel/CellValue.h"

namespace xls {

const char kDefaultCompany[] = "Vorlanex Corporation";

long SummaryInformationStream(const CDocument* document, std::vector<uint8_t>* stream) {
    using compound::CProperty;
    compound::CPropertySet set;
    compound::CPropertySection& s = set.Section(compound::kFmtidSummaryInformation);
    s.Set(CProperty::I2(compound::kPidCodePage, compound::kCodePageUtf8));
    // Title, subject, author, keywords: a blank stands for a missing text.
    std::u16string texts[4];
    for (int i = 0; i < 4; ++i) {
        long err = 0;
        texts[i] = tv::utf16_from_utf8(
            cell_value::PlainText(document, document->m_summary.m_texts[i], nullptr, &err));
        if (err != 0) return err;
        if (texts[i].empty()) texts[i] = u" ";
        s.Set(CProperty::LPWSTR(static_cast<uint32_t>(i + 2), texts[i]));
    }
    s.Set(CProperty::LPWSTR(8, texts[2]));  // last author
    s.Set(CProperty::LPSTR(9, "1"));        // revision
    *stream = set.WriteToStream();
    return 0;
}

std::vector<uint8_t> DocSummaryInformationStream(const std::string& company) {
    using compound::CProperty;
    compound::CPropertySet set;
    compound::CPropertySection& s = set.Section(compound::kFmtidDocSummaryInformation);
    s.Set(CProperty::I2(compound::kPidCodePage, compound::kCodePageUtf8));
    s.Set(CProperty::LPSTR(15, company));
    return set.WriteToStream();
}

}  // namespace xls
