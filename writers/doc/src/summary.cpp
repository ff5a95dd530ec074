// The summary information streams (Word 97): the document's title,
// subject, author, keywords and comments as an OLE property set, and the
// document summary (category, manager, company).
#include "compound/PropertySet.h"
#include "frame/byte_order.h"
#include "text/file_types.h"
#include "text/script_unicode.h"
#include "word_internal.h"

namespace wordbin {
namespace {

long size_of(callback_t cb, char** h) {
    long size = 0;
    cofif_ourgethandlesize(cb, h, &size);
    return size;
}

// The texts of a summary record (`count` properties), in UTF-16; the
// bytes are in the Roman script.
std::vector<std::u16string> property_texts(callback_t cb, char** record, size_t count, unicode_iorec& roman) {
    using namespace summary_layout;
    std::vector<std::u16string> texts(count);
    const long held = size_of(cb, record);
    for (size_t k = 0; k < count; ++k) {
        const size_t at = k * kPropertySize;
        if (static_cast<long>(at + kPropTextOff + kPropTextMax) > held) break;
        const int16_t length = tv::read_i16_le(*record + at + kPropLengthOff);
        if (length <= 0) continue;
        const long n = std::min<long>(length, kPropTextMax);
        char** piece = nullptr;
        char** result = nullptr;
        if (cofif_ournewhandle(cb, &piece, n) == 0 && cofif_ournewhandle(cb, &result, 0) == 0) {
            std::copy(*record + at + kPropTextOff, *record + at + kPropTextOff + n, *piece);
            if (roman.mode == 1 && script_to_unicode(cb, reinterpret_cast<long*>(&roman), result, piece,
                                                     text_type::kWinUtf16) == 0)
                for (long i = 0, m = size_of(cb, result); i + 1 < m; i += 2)
                    texts[k].push_back(tv::read_u16_le(*result + i));
        }
        cofif_ourdisposehandle(cb, &piece);
        cofif_ourdisposehandle(cb, &result);
    }
    return texts;
}

// The record a summary holder names (the holder's handle at 28), or null.
char** holder_record(callback_t cb, char** holder) {
    if (size_of(cb, holder) < static_cast<long>(c_summary_info::kSize)) return nullptr;
    return tv::load_ptr<char**>(*holder + c_summary_info::kRecordOff);
}

}  // namespace

long summary_streams(callback_t cb, c_cofifdata* document, Bytes* summary, Bytes* doc_summary) {
    using compound::CProperty;
    summary->clear();
    doc_summary->clear();
    c_summary_info** holder = nullptr;
    document->get_summary(&holder);
    char** record = holder_record(cb, reinterpret_cast<char**>(holder));
    if (record == nullptr) return 0;

    unicode_iorec converters[kConverterCount] = {};
    long rc = create_unicode_converters(cb, converters);
    if (rc == 0) {
        const std::vector<std::u16string> texts =
            property_texts(cb, record, summary_layout::kPropertyCount, converters[select_converter(0)]);
        compound::CPropertySet set;
        compound::CPropertySection& s = set.Section(compound::kFmtidSummaryInformation);
        s.Set(CProperty::I2(compound::kPidCodePage, compound::kCodePageUtf8));
        // Title, subject, author, keywords, comments; the author is also the
        // last one to have saved it.
        for (uint32_t k = 0; k < 5; ++k)
            if (!texts[k].empty()) s.Set(CProperty::LPWSTR(k + 2, texts[k]));
        if (!texts[2].empty()) s.Set(CProperty::LPWSTR(8, texts[2]));
        *summary = set.WriteToStream();

        c_doc_summary_info** doc_holder = nullptr;
        document->get_docsummary(&doc_holder);
        char** doc_record = holder_record(cb, reinterpret_cast<char**>(doc_holder));
        if (doc_record != nullptr) {
            const std::vector<std::u16string> doc_texts = property_texts(
                cb, doc_record, summary_layout::kDocPropertyCount, converters[select_converter(0)]);
            compound::CPropertySet doc_set;
            compound::CPropertySection& d = doc_set.Section(compound::kFmtidDocSummaryInformation);
            d.Set(CProperty::I2(compound::kPidCodePage, compound::kCodePageUtf8));
            // Category, manager, company.
            const uint32_t ids[3] = {2, 14, 15};
            for (size_t k = 0; k < 3; ++k)
                if (!doc_texts[k].empty()) d.Set(CProperty::LPWSTR(ids[k], doc_texts[k]));
            *doc_summary = doc_set.WriteToStream();
        }
    }
    dispose_unicode_converters(cb, converters);
    return rc;
}

}  // namespace wordbin
