/*
 * Fills the summary data of the model from one fixed-layout cofif record and looks up the company
 * name in another. InitialiseSummaryInformation has to run first, because the property loop
 * allocates through the wrapper it stores. Each property passes through a temporary handle and a
 * style list that end up in one CText, which DisposeSummaryInformation releases later.
 * DocumentCompany stands apart: it touches no member and answers with the caller's fallback when
 * the record cannot supply the name.
 */
#include "officemodel/CSummaryInformation.h"

#include <algorithm>
#include <cstring>

#include "frame/byte_order.h"
#include "frame/document.h"
#include "frame/document_records.h"
#include "officemodel/ModelErrors.h"

void CSummaryInformation::InitialiseSummaryInformation(CWrapper wrapper) {
    m_wrapper = wrapper;
    for (CText& text : m_texts) text.InitializeText(wrapper);
}

long CSummaryInformation::SetSummaryInformation(const cofif_summary_information* record, long size) {
    namespace L = summary_layout;
    // A missing or short record counts as success and leaves the members as they were, so 0 does
    // not prove that anything was read.
    if (record == nullptr || size < static_cast<long>(L::kSize)) return 0;
    const auto* rec = reinterpret_cast<const unsigned char*>(record);
    for (int d = 0; d < 4; ++d) std::memcpy(&m_dates[d], rec + L::kDateOff[d], sizeof(SummaryDate));
    for (int v = 0; v < 4; ++v) m_values[v] = tv::read_i64_le(rec + L::kValueOff[v]);
    m_value16 = tv::read_i16_le(rec + L::kValue16Off);

    for (size_t k = 0; k < L::kPropertyCount; ++k) {
        const unsigned char* entry = rec + k * L::kPropertySize;
        char** runs = tv::load_ptr<char**>(entry + L::kPropRunsOff);
        if (runs == nullptr) continue;
        long length = tv::read_i16_le(entry + L::kPropLengthOff);
        // The stored length is signed and comes from the record, so it is forced into
        // 0..kPropTextMax before it sizes the handle or bounds a copy.
        if (length < 0) length = 0;
        if (length > static_cast<long>(L::kPropTextMax)) length = L::kPropTextMax;
        const unsigned char* bytes = entry + L::kPropTextOff;

        CStyleList styles;
        styles.InitializeStyleList(m_wrapper);
        char** work = nullptr;
        if (long err = m_wrapper.NewHandle(&work, length); err != 0) return err;
        // A failure leaves nothing of this property behind.
        auto fail = [&](long err) {
            styles.DisposeStyleList();
            m_wrapper.DisposeHandle(&work);
            return err;
        };
        long n = m_wrapper.GetHandleSize(runs) / static_cast<long>(L::kRunSize);
        if (n > UINT16_MAX) {
            m_wrapper.DisposeHandle(&work);
            return model_err::kCountOverflow;
        }
        long out = 0;
        for (long j = 0; j < n; ++j) {
            const unsigned char* run = reinterpret_cast<unsigned char*>(*runs) + j * L::kRunSize;
            int64_t start = tv::read_i64_le(run);
            // A run stores no length: it ends where the next one starts, and the last ends with
            // the text. With 10 bytes and starts 0 and 4, the runs cover 4 and 6 bytes.
            int64_t next = j + 1 < n ? tv::read_i64_le(run + L::kRunSize) : length;
            // Runs outside the text, or out of order, copy nothing.
            if (start < 0) start = 0;
            if (start > length) start = length;
            if (next > length) next = length;
            long runLength = next > start ? static_cast<long>(next - start) : 0;
            // Runs that go back over earlier text could add up to more than the handle holds.
            // Starts 0, 5, 0 in 10 bytes give lengths 5, 0 and 10, and the last is cut to 5.
            if (out + runLength > length) runLength = length - out;
            if (runLength > 0) std::memcpy(*work + out, bytes + start, static_cast<size_t>(runLength));
            StyleRecord sr{};
            sr.m_start = static_cast<uint32_t>(start);
            sr.m_length = static_cast<uint32_t>(runLength);
            sr.m_fontId = static_cast<int16_t>(tv::read_u16_le(run + 8));
            sr.m_fontIndex = static_cast<int16_t>(tv::read_u16_le(run + 10));
            CStyle style;
            style.InitializeStyle();
            style.SetStyleRecord(sr);
            if (long err = styles.AddStyleToList(&style); err != 0) return fail(err);
            out += runLength;
        }
        CText& text = m_texts[k];
        if (long err = text.SetTextHandle(work); err != 0) return fail(err);
        // SetTextHandle made its own copy, so the work handle is freed below. The style list is
        // not: from here it is released through the text's DisposeText.
        text.m_styles = styles;
        if (long err = m_wrapper.DisposeHandle(&work); err != 0) return err;
    }
    return 0;
}

long CSummaryInformation::DisposeSummaryInformation() {
    for (CText& text : m_texts) {
        long err = text.DisposeText();
        if (err != 0) return err;
    }
    return 0;
}

namespace {
constexpr long kCompanyOffset = 2076;
constexpr long kCompanyCapacity = 1024;
}  // namespace

std::string DocumentCompany(c_cofifdata* cofif, CWrapper wrapper, const char* fallback) {
    c_doc_summary_info** holder = nullptr;
    if (cofif != nullptr) cofif->get_docsummary(&holder);
    // The fallback becomes a std::string, so it must not be null.
    if (holder == nullptr || *holder == nullptr) return fallback;
    cofif_document_summary_information** record = nullptr;
    (*holder)->getdocsummaryinfo(&record);
    if (record == nullptr || *record == nullptr) return fallback;
    const long size = wrapper.GetHandleSize(reinterpret_cast<char**>(record));
    if (size <= kCompanyOffset) return fallback;
    const char* text = reinterpret_cast<const char*>(*record) + kCompanyOffset;
    // The field may fill its space without a terminator, so the scan stops at the record's end or
    // after 1024 bytes. A record of 2100 bytes allows 24. An empty field yields an empty string,
    // not the fallback.
    return std::string(text,
                       strnlen(text, static_cast<size_t>(std::min(size - kCompanyOffset, kCompanyCapacity))));
}
