// The document properties: nine texts with their font runs, four dates and
// a few counts, copied from the engine's summary record.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CText.h"

// Nine texts: title, subject, author, keywords, comments and four more.
struct SummaryInformation {
    CText m_texts[9];
};

// A packed `tm` record: nine 32-bit fields, a 64-bit field, an 8-byte slot.
#pragma pack(push, 1)
struct SummaryDate {
    int32_t tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
    int64_t tm_gmtoff;
    uint64_t tm_zone;
};
#pragma pack(pop)
static_assert(sizeof(SummaryDate) == 52);

struct cofif_summary_information;

class CSummaryInformation : public SummaryInformation {
  public:
    void InitialiseSummaryInformation(CWrapper wrapper);
    // Copies the engine's record (`size` readable bytes); 0 or the first error.
    long SetSummaryInformation(const cofif_summary_information* record, long size);
    long DisposeSummaryInformation();

    SummaryDate m_dates[4];
    int64_t m_values[4];
    int16_t m_value16;
    CWrapper m_wrapper;
};

class c_cofifdata;

// The company text of the engine's document-summary record (8-bit, as the
// record holds it), or `fallback` when the document delivered none.
std::string DocumentCompany(c_cofifdata* cofif, CWrapper wrapper, const char* fallback);
