// The SummaryInformation and DocumentSummaryInformation streams of a
// workbook: title, subject, author, keywords, last author and revision;
// the company.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDocument;

namespace xls {

// The company a document without a document-summary record names.
extern const char kDefaultCompany[];

std::vector<uint8_t> SummaryInformationStream(const CDocument* document);
// `company` is 8-bit text written as it is.
std::vector<uint8_t> DocSummaryInformationStream(const std::string& company);

}  // namespace xls
