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

// 0, or the first failure of a text conversion.
long SummaryInformationStream(const CDocument* document, std::vector<uint8_t>* stream);
// `company` is 8-bit text written as it is.
std::vector<uint8_t> DocSummaryInformationStream(const std::string& company);

}  // namespace xls
