// The summary information streams (Word 97): the document's title,
// subject, author, keywords and comments, its dates and counts as an OLE
// property set, and the document summary (category, manager, company,
// paragraphs).
#include <algorithm>
#include <utility>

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

// 100-nanosecond intervals from 1601-01-01 to a date block's day and time
// (UTC), or 0 when the block holds no valid date. The engine's blocks give
// the month from 1, the whole year, and the day of the month (also in the
// weekday field, which readers take it from).
uint64_t file_time(const char* block) {
    int32_t f[9];
    for (int i = 0; i < 9; ++i) f[i] = tv::read_i32_le(block + 4 * i);
    const int64_t second = f[0], minute = f[1], hour = f[2], day = f[3], month = f[4], year = f[5];
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1601 || year > 9999 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return 0;
    // Days from 1970-01-01 of a civil date (proleptic Gregorian).
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = y / 400, yoe = y - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    constexpr int64_t kDaysFrom1601To1970 = 134774;
    const int64_t seconds = (days + kDaysFrom1601To1970) * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<uint64_t>(seconds) * 10000000u;
}

// Words (runs of letters and digits) and characters other than the text's
// own marks, of the main text.
void text_counts(const std::u16string& text, int32_t* words, int32_t* characters, int32_t* paragraphs) {
    *words = *characters = *paragraphs = 0;
    bool in_word = false;
    for (char16_t c : text) {
        if (c == 0x0D) ++*paragraphs;
        const bool space = c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
        if (c >= 0x20) ++*characters;
        if (!space && !in_word) ++*words;
        in_word = !space;
    }
}

// The record a summary holder names (the holder's handle at 28), or null.
char** holder_record(callback_t cb, char** holder) {
    if (size_of(cb, holder) < static_cast<long>(c_summary_info::kSize)) return nullptr;
    return tv::load_ptr<char**>(*holder + c_summary_info::kRecordOff);
}

}  // namespace

long summary_streams(callback_t cb, c_cofifdata* document, const std::u16string& text, Bytes* summary,
                     Bytes* doc_summary) {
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
        // Created and last saved: the engine's first two date blocks.
        const size_t held = static_cast<size_t>(size_of(cb, record));
        const uint32_t date_ids[2] = {12, 13};
        for (int k = 0; k < 2; ++k)
            if (summary_layout::kDateOff[k] + summary_layout::kDateSize <= held)
                if (const uint64_t when = file_time(*record + summary_layout::kDateOff[k]))
                    s.Set(CProperty::FileTime(date_ids[k], when));
        // Pages, words and characters: the record's, else counted here.
        int32_t words = 0, characters = 0, paragraphs = 0;
        text_counts(text, &words, &characters, &paragraphs);
        long pages = 0, fonts = 0;
        document->textdocument()->get_page_font_num(&pages, &fonts);
        const int32_t counted[3] = {static_cast<int32_t>(std::clamp(pages, 0L, 0x7FFFFFFFL)), words,
                                    characters};
        for (int k = 0; k < 3; ++k) {
            const int64_t given = summary_layout::kValueOff[k] + 8 <= held
                                      ? tv::read_i64_le(*record + summary_layout::kValueOff[k])
                                      : 0;
            s.Set(CProperty::I4(14 + k, given > 0 ? static_cast<int32_t>(given) : counted[k]));
        }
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
            // Paragraphs: the record's, else counted here.
            const bool whole = size_of(cb, doc_record) >= static_cast<long>(summary_layout::kDocSize);
            const int64_t given =
                whole ? tv::read_i64_le(*doc_record + summary_layout::kDocParagraphsOff) : 0;
            d.Set(CProperty::I4(6, given > 0 ? static_cast<int32_t>(given) : paragraphs));
            if (whole)
                for (const auto& [id, at] : {std::pair<uint32_t, size_t>{5, summary_layout::kDocLinesOff},
                                             {4, summary_layout::kDocBytesOff}})
                    if (const int64_t value = tv::read_i64_le(*doc_record + at); value > 0)
                        d.Set(CProperty::I4(id, static_cast<int32_t>(value)));
            *doc_summary = doc_set.WriteToStream();
        }
    }
    dispose_unicode_converters(cb, converters);
    return rc;
}

}  // namespace wordbin
