// The table of contents: a section of its own in front of the text, with a
// title and a contents field whose result lists one entry per bookmark, each
// a link to the bookmark "_R<number>" that the character formatting puts at
// the heading.
#include "RtfInternal.h"

namespace rtf {

long c_rtfwritefilter::rtf_writeTOC() {
    rtf_write_iorec& io = *io_;
    c_table_of_contents* toc = io.cofif->get_table_of_contents();
    if (toc == nullptr) return 0;
    c_bookmark* marks = toc->GetBookmark();
    c_para* paras = toc->GetParagraphStyle();
    c_style* styles = toc->GetCharacterStyles();
    if (paras != nullptr) paras->setinterfacecallback(io.callback);
    stylerecord style;
    if (styles != nullptr) {
        styles->setinterfacecallback(io.callback);
        if (styles->get_record() == nullptr) styles->get_nth_record(1);
        rtf_get_style_record(styles, &style);
    }
    // Its own page setup: the contents' text document's paper and margins.
    if (c_textdocument* doc = toc->GetTextDocument()) {
        put(' ');
        write_paper_and_margins(doc);
    }
    // The title paragraph, with a right tab of dots for the page numbers.
    long tab = 0;
    if (paras != nullptr) {
        pararecord p;
        if (paras->get_record() == nullptr) paras->get_nth_record(1);
        rtf_get_para_record(paras, &p);
        if (!p.tabs.empty()) tab = static_cast<long>(p.tabs.front() >> 16) * 20;
    }
    put(' ');
    word(cw::kTabRight);
    word(cw::kLeaderDots);
    word(cw::kTabStop, tab);
    put(' ');
    word(cw::kPar);
    put(" {");
    word(cw::kPard);
    rtf_write_changed_style(style, style_mask::kSize | style_mask::kFont);
    word(cw::kBold);
    word(cw::kCentre);
    put(" Table of Contents ");
    word(cw::kPar);
    put('}');
    open_field();
    put("{TOC \\\\o \\\\h \\\\z \\\\u }}{");
    word(cw::kFieldResult);
    put(' ');
    long count = 0;
    if (marks != nullptr) {
        marks->setinterfacecallback(io.callback);
        marks->set_rec_size(c_bookmark::kRecordSize);
        count = marks->gethandlesize() / static_cast<long>(c_bookmark::kRecordSize);
    }
    for (long k = 1; k <= count; ++k) {
        marks->get_nth_record(static_cast<unsigned>(k));
        const cofif_bookmark_data* b = marks->GetBookmark();
        if (b == nullptr) continue;
        if (paras != nullptr) {
            // The heading level, as the frame keeps it in the record's third
            // word, picks the entry's paragraph style.
            const long level = b->level + 1;
            paras->get_nth_record(static_cast<unsigned>(level));
            put("\\s");
            number(level);
            rtf_write_changed_style(style, style_mask::kSize | style_mask::kFont);
            word(cw::kLeftIndent, std::max(0, fixed_points(paras->get_indent())) * 20L);
            put(' ');
        }
        open_field();
        put("{HYPERLINK \\\\l _R");
        number(b->number);
        put(" \\\\h }}{");
        word(cw::kFieldResult);
        put('{');
        long size = 0;
        cofif_ourgethandlesize(io.callback, b->name, &size);
        if (b->name != nullptr && *b->name != nullptr)
            for (long i = 0; i + 1 < size; i += 2) {
                const auto* u = reinterpret_cast<const unsigned char*>(*b->name) + i;
                append_unicode(script(), u[0] + 256u * u[1]);
            }
        put(' ');
        word(cw::kTab);
        put(' ');
        number(b->page);
        put(" }}}");
        word(cw::kPar);
        put(' ');
    }
    put("}} ");
    word(cw::kSect);
    word(cw::kPage);
    put(' ');
    return rtfw_write_text();
}

}  // namespace rtf
