// The information group: the summary's texts (each in its plain and its
// Unicode form), its counts, and the document summary's category, manager
// and company.
#include <cstring>

#include "RtfInternal.h"
#include "frame/byte_order.h"

namespace rtf {
namespace {

namespace L = summary_layout;

// Summary entries in writing order with their words; the template (5) is
// never written, the revision (7) goes out as a number.
struct SummaryEntry {
    size_t index;
    long word;
};
constexpr SummaryEntry kSummaryTexts[] = {{0, cw::kTitle},    {1, cw::kSubject},  {2, cw::kAuthor},
                                          {3, cw::kKeywords}, {4, cw::kComments}, {6, cw::kOperator}};
constexpr long kDocWords[] = {cw::kCategory, cw::kManager, cw::kCompany};
constexpr size_t kRevision = 7;

// The text of one property entry and the script of its first run's font;
// empty when the entry has no runs.
struct EntryText {
    std::string bytes;
    short script = 0;
};

EntryText entry_text(const unsigned char* entry, host_sel::callback_t callback) {
    EntryText t;
    long length = tv::read_i16_le(entry + L::kPropLengthOff);
    if (length <= 0) return t;
    if (length > static_cast<long>(L::kPropTextMax)) length = L::kPropTextMax;
    char** runs = tv::load_ptr<char**>(entry + L::kPropRunsOff);
    long size = 0;
    cofif_ourgethandlesize(callback, runs, &size);
    if (runs == nullptr || size < static_cast<long>(L::kRunSize)) return t;
    t.bytes.assign(reinterpret_cast<const char*>(entry + L::kPropTextOff), static_cast<size_t>(length));
    t.script = Emulated_FontToScript(
        static_cast<short>(tv::read_u16_le(reinterpret_cast<unsigned char*>(*runs) + 8)));
    return t;
}

// The leading decimal digits of a text; 0 without any.
long my_atol(const std::string& s) {
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

long c_rtfwritefilter::rtf_write_doc_properties() {
    rtf_write_iorec& io = *io_;
    c_summary_info** summary = nullptr;
    c_doc_summary_info** docsummary = nullptr;
    io.cofif->get_summary(&summary);
    io.cofif->get_docsummary(&docsummary);
    const unsigned char* rec = nullptr;
    const unsigned char* docrec = nullptr;
    auto record_of = [&](char** h, size_t need) -> const unsigned char* {
        long size = 0;
        cofif_ourgethandlesize(io.callback, h, &size);
        return (h != nullptr && *h != nullptr && size >= static_cast<long>(need))
                   ? reinterpret_cast<const unsigned char*>(*h)
                   : nullptr;
    };
    if (summary != nullptr && *summary != nullptr) {
        cofif_summary_information** r = nullptr;
        (*summary)->getsummaryinfo(&r);
        rec = record_of(reinterpret_cast<char**>(r), L::kSize);
    }
    if (docsummary != nullptr && *docsummary != nullptr) {
        cofif_document_summary_information** r = nullptr;
        (*docsummary)->getdocsummaryinfo(&r);
        docrec = record_of(reinterpret_cast<char**>(r), L::kDocSize);
    }
    if (rec == nullptr && docrec == nullptr) return 0;

    put('{');
    word(cw::kInfo);
    if (rec != nullptr) {
        for (const SummaryEntry& e : kSummaryTexts) {
            EntryText t = entry_text(rec + e.index * L::kPropertySize, io.callback);
            if (t.bytes.empty()) continue;
            std::string text;
            append_script_text(text, converters(), reinterpret_cast<const unsigned char*>(t.bytes.data()),
                               t.bytes.size(), t.script, false);
            // The plain form and, for readers of the Unicode form, the same
            // text again (the text is escaped with \u already).
            put('{');
            word(cw::kUnicodeGroup);
            put('{');
            word(e.word);
            put(' ');
            put(text);
            put(" }{");
            word(cw::kDestination);
            word(cw::kUnicodeForm);
            word(cw::kUnicodeSkip, 0);
            put('{');
            word(e.word);
            put(' ');
            put(text);
            put(" }}}");
        }
        EntryText revision = entry_text(rec + kRevision * L::kPropertySize, io.callback);
        long counts[5][2] = {{cw::kVersion, my_atol(revision.bytes)},
                             {cw::kEditMinutes, 0},
                             {cw::kPages, static_cast<long>(tv::read_i64_le(rec + L::kValueOff[0]))},
                             {cw::kWords, static_cast<long>(tv::read_i64_le(rec + L::kValueOff[1]))},
                             {cw::kChars, static_cast<long>(tv::read_i64_le(rec + L::kValueOff[2]))}};
        for (auto& c : counts) {
            put('{');
            word(c[0], c[1]);
            put('}');
        }
    }
    if (docrec != nullptr) {
        for (size_t k = 0; k < L::kDocPropertyCount; ++k) {
            const unsigned char* entry = docrec + k * L::kPropertySize;
            long length = tv::read_i16_le(entry + L::kPropLengthOff);
            if (length <= 0) continue;
            if (length > static_cast<long>(L::kPropTextMax)) length = L::kPropTextMax;
            put('{');
            word(cw::kDestination);
            word(kDocWords[k]);
            put(' ');
            append_script_text(script(), converters(), entry + L::kPropTextOff, static_cast<size_t>(length),
                               0, false);
            put('}');
        }
    }
    put('}');
    return rtfw_write_text();
}

}  // namespace rtf
