// The document driver: the header groups (font table, colour table, style
// sheet, information, paper), then each section with its header, footer
// and main-text areas, then the closing brace.
#include <cstring>
#include <utility>

#include "RtfInternal.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "wordprep/wordprep.h"

namespace rtf {
namespace {

// The area kinds of a section in writing order: the header kinds, the
// footer kinds, then the main text.
constexpr long kAreaOrder[] = {c_area::kEvenHeader, c_area::kHeader, c_area::kEvenFooter, c_area::kFooter,
                               c_area::kMainText};
constexpr long kMaxPaper = 1584;  // points
// The name the document gives as the program that wrote it.
constexpr const char* kGeneratorName = "Tessivarox";

template <class T>
long record_count(host_sel::callback_t callback, T** handle, long size) {
    long bytes = 0;
    cofif_ourgethandlesize(callback, reinterpret_cast<char**>(handle), &bytes);
    return bytes / size;
}

// Fills the state record from the document.
void init_iorec(rtf_write_iorec& io, c_cofifdata* document) {
    io.cofif = document;
    io.textdoc = document->textdocument();
    io.callback = document->get_call_back_function();
    document->get_font(&io.font_hndl);
    document->get_object(&io.object_hndl);
    document->get_table(&io.table_hndl);
    document->get_area(&io.area_hndl);
    document->get_vw_cols(&io.colinfo_hndl);
    if (io.font_hndl != nullptr && *io.font_hndl != nullptr) {
        (*io.font_hndl)->setinterfacecallback(io.callback);
        io.font_count = (*io.font_hndl)->gethandlesize() / static_cast<long>(c_font::kRecordSize);
    }
    io.object_count = record_count(io.callback, io.object_hndl, c_object::kRecordSize);
    io.table_count = record_count(io.callback, io.table_hndl, c_table::kRecordSize);
    io.area_count = record_count(io.callback, io.area_hndl, c_area::kRecordSize);
    io.section_count = record_count(io.callback, io.colinfo_hndl, c_vw_col_info::kBlockSize);
    // The notes' texts follow the pages in the main-text area, whether
    // their marks stand there or in a cell: the main text ends where the
    // first of them begins.
    for (long k = 0; k < io.object_count; ++k) {
        c_object* o = &(*io.object_hndl)[k];
        if (o->get_object_type() != c_object::kNoteReference) continue;
        char** data = o->get_object_hndl();
        long size = 0;
        cofif_ourgethandlesize(io.callback, data, &size);
        if (data == nullptr || *data == nullptr || size < static_cast<long>(note_layout::kSize)) continue;
        long start = static_cast<long>(
            tv::read_i64_le(reinterpret_cast<unsigned char*>(*data) + note_layout::kStartOff));
        if (start >= 0 && (io.main_text_end < 0 || start < io.main_text_end)) io.main_text_end = start;
        io.digit_endnotes = io.digit_endnotes || static_cast<int8_t>((*data)[note_layout::kKindOff]) ==
                                                     note_layout::kEndnoteDigits;
    }
    io.out_refnum = document->get_filerefnum();
    io.res_refnum = document->get_resfilerefnum();
    if (filter_api_interface_io_rec* filter = document->get_filter_record())
        if (filter->options != nullptr)
            io.options0 = tv::read_u32_le(static_cast<unsigned char*>(filter->options));
}

// The style runs of an area, one callback per run.
template <class F>
void for_each_style(host_sel::callback_t callback, c_area* area, F f) {
    c_style** styles = nullptr;
    area->get_style(&styles);
    if (styles == nullptr) return;
    c_style* s = *styles;
    s->setinterfacecallback(callback);
    long n = s->gethandlesize() / static_cast<long>(c_style::kRecordSize);
    for (long k = 1; k <= n; ++k) {
        s->get_nth_record(static_cast<unsigned>(k));
        f(s);
    }
}

}  // namespace

long c_rtfwritefilter::rtf_writefonttbl() {
    rtf_write_iorec& io = *io_;
    io.fonts.assign(static_cast<size_t>(io.font_count), FontInfo{});
    if (io.font_count == 0) return 0;
    c_font* fonts = *io.font_hndl;
    fonts->setinterfacecallback(io.callback);
    put('{');
    word(cw::kFontTable);
    for (long i = 0; i < io.font_count; ++i) {
        fonts->get_nth_record(static_cast<unsigned>(i + 1));
        short id = fonts->get_font_id();
        char** name = fonts->get_font_name();
        long size = 0;
        cofif_ourgethandlesize(io.callback, name, &size);
        std::string bytes =
            (name != nullptr && *name != nullptr && size > 0) ? std::string(*name, size_t(size)) : "";
        FontInfo& info = io.fonts[static_cast<size_t>(i)];
        info.id = id;
        info.symbolic = IsSymbolicFont(bytes);
        info.script = Emulated_FontToScript(id);
        put('{');
        word(cw::kFont, i);
        word(cw::kFontCharset, info.symbolic ? 2 : convert_fontid_to_charset(id));
        unsigned char first = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
        bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
        if (letter) {
            put(' ');
            // The name is plain text of the group: its special characters
            // are escaped as everywhere else.
            for (char c : bytes) {
                auto u = static_cast<unsigned char>(c);
                if (u == ';' || u < 32)
                    continue;
                else if (u >= 128)
                    append_hex_byte(script(), u);
                else
                    append_ascii_escaped(script(), u);
            }
        } else {
            for (char c : bytes) append_hex_byte(script(), static_cast<unsigned char>(c));
        }
        put(";}");
    }
    put('}');
    return rtfw_write_text();
}

long c_rtfwritefilter::rtf_writecolortbl() {
    rtf_write_iorec& io = *io_;
    if (io.area_count == 0) return 0;
    auto add_runs = [&](c_area* area) {
        for_each_style(io.callback, area, [&](c_style* s) {
            rtf_validate_and_build_list(io, s->get_rgb_foregnd_color());
            rtf_validate_and_build_list(io, s->get_rgb_backgnd_color());
        });
        // Paragraph borders name their colours by number too.
        c_para** paras = nullptr;
        area->get_pararec(&paras);
        if (paras == nullptr) return;
        c_para* p = *paras;
        p->setinterfacecallback(io.callback);
        long n = p->gethandlesize() / static_cast<long>(c_para::kRecordSize);
        for (long k = 1; k <= n; ++k) {
            p->get_nth_record(static_cast<unsigned>(k));
            pararecord rec;
            rtf_get_para_record(p, &rec);
            for (const paraborderinfo& b : rec.borders) rtf_validate_and_build_list(io, b.rgb);
        }
    };
    for (long a = 0; a < io.area_count; ++a) add_runs(&(*io.area_hndl)[a]);
    for (long t = 0; t < io.table_count; ++t) {
        c_table* table = &(*io.table_hndl)[t];
        c_cellinfo** cells = nullptr;
        table->get_cell_info(&cells);
        if (cells != nullptr) {
            c_cellinfo* c = *cells;
            c->setinterfacecallback(io.callback);
            long n = c->gethandlesize() / static_cast<long>(c_cellinfo::kRecordSize);
            for (long k = 1; k <= n; ++k) {
                c->get_nth_record(static_cast<unsigned>(k));
                rtf_validate_and_build_list(io, c->get_cell_background_color_in_rgb());
                rtf_validate_and_build_list(io, c->get_cell_diagonal_color_in_rgb());
            }
        }
        c_area** cell_areas = nullptr;
        table->get_cellareainfo(&cell_areas);
        long n = record_count(io.callback, cell_areas, c_area::kRecordSize);
        for (long k = 0; k < n; ++k) add_runs(&(*cell_areas)[k]);
        c_borderinfo** borders = nullptr;
        table->get_border_info(&borders);
        if (borders != nullptr) {
            c_borderinfo* b = *borders;
            b->setinterfacecallback(io.callback);
            long m = b->gethandlesize() / static_cast<long>(c_borderinfo::kRecordSize);
            for (long k = 1; k <= m; ++k) {
                b->get_nth_record(static_cast<unsigned>(k));
                rtf_validate_and_build_list(io, b->getline_color_in_rgb());
            }
        }
    }
    put('{');
    word(cw::kColourTable);
    for (uint32_t c : io.colors) {
        word(cw::kRed, (c >> 16) & 0xFF);
        word(cw::kGreen, (c >> 8) & 0xFF);
        word(cw::kBlue, c & 0xFF);
        put(';');
    }
    put('}');
    return rtfw_write_text();
}

long c_rtfwritefilter::rtf_writestylesheet() {
    c_table_of_contents* toc = io_->cofif->get_table_of_contents();
    if (toc == nullptr || toc->GetParagraphStyle() == nullptr) return 0;
    c_para* paras = toc->GetParagraphStyle();
    c_style* styles = toc->GetCharacterStyles();
    paras->setinterfacecallback(io_->callback);
    long n = paras->gethandlesize() / static_cast<long>(c_para::kRecordSize);
    if (styles) styles->setinterfacecallback(io_->callback);
    put('{');
    word(cw::kStyleSheet);
    for (long i = 1; i <= n; ++i) {
        paras->get_nth_record(static_cast<unsigned>(i));
        stylerecord s;
        if (styles) {
            styles->get_nth_record(static_cast<unsigned>(i));
            rtf_get_style_record(styles, &s);
        }
        put("{\\s");
        number(i);
        rtf_write_changed_style(s, style_mask::kSize | style_mask::kFont);
        word(cw::kLeftIndent, fixed_points(paras->get_indent()) * 20L);
        put(" TOC");
        number(i);
        put(";}");
    }
    put('}');
    return rtfw_write_text();
}

long c_rtfwritefilter::rtf_writedocinfo() {
    rtf_write_iorec& io = *io_;
    c_summary_info** summary = nullptr;
    c_doc_summary_info** docsummary = nullptr;
    io.cofif->get_summary(&summary);
    io.cofif->get_docsummary(&docsummary);
    // The program that wrote the document. Without it readers take the file
    // for Word's and lay out every space of a run of spaces a sixth of an em
    // wider, so a gap set with spaces grew and a line that filled its measure
    // lost its last word.
    put('{');
    word(cw::kDestination);
    word(cw::kGenerator);
    put(' ');
    put(kGeneratorName);
    put(";}");
    if (summary != nullptr || docsummary != nullptr)
        if (long err = rtf_write_doc_properties()) return err;

    if (long err = rtf_writeTOC()) return err;
    write_paper_and_margins(io.textdoc);
    // Endnotes count i, ii, iii unless told: notes the page numbers 1, 2, 3
    // keep their numbers.
    if (io.digit_endnotes) word(cw::kEndnotesInDigits);
    word(cw::kAfterMargins);
    return rtfw_write_text();
}

void c_rtfwritefilter::write_paper_and_margins(c_textdocument* doc) {
    rtf_write_iorec& io = *io_;
    // Paper size from the print record's paper rectangle.
    long width = 0, height = 0;
    THPrint print = doc->getprintinfo();
    long print_size = 0;
    cofif_ourgethandlesize(io.callback, reinterpret_cast<char**>(print), &print_size);
    if (print != nullptr && *print != nullptr && print_size >= static_cast<long>(tprint::kSize)) {
        const auto* r = reinterpret_cast<const unsigned char*>(*print) + tprint::kPaperRectOff;
        long top = static_cast<int16_t>((r[0] << 8) | r[1]);
        long left = static_cast<int16_t>((r[2] << 8) | r[3]);
        long bottom = static_cast<int16_t>((r[4] << 8) | r[5]);
        long right = static_cast<int16_t>((r[6] << 8) | r[7]);
        width = std::min(right - left, kMaxPaper);
        height = std::min(bottom - top, kMaxPaper);
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    doc->getdocmargins(&top, &left, &bottom, &right);
    // Negative margins (text beyond the page's edge) are written as none.
    auto margin = [](int v) { return v < 0 ? 0L : static_cast<long>(fixed_points(v)) * 20; };
    if (width > 0) word(cw::kPaperWidth, width * 20);
    if (height > 0) word(cw::kPaperHeight, height * 20);
    // A reader takes a wide page for portrait paper unless told: it would
    // print it turned on the wrong sheet.
    if (width > height && height > 0) word(cw::kLandscape);
    word(cw::kMarginLeft, margin(left));
    word(cw::kMarginRight, margin(right));
    word(cw::kMarginTop, margin(top));
    word(cw::kMarginBottom, margin(bottom));
}

long c_rtfwritefilter::rtf_process_areas() {
    rtf_write_iorec& io = *io_;
    if (io.area_count == 0) return 0;
    // A document that delivers no column blocks is one section of one column.
    long sections = io.section_count > 0 ? io.section_count : 1;
    for (long s = 1; s <= sections; ++s) {
        c_vw_col_info* block = io.section_count > 0 ? &(*io.colinfo_hndl)[s - 1] : nullptr;
        long columns = 1, gap = 0;
        if (block != nullptr) {
            block->setinterfacecallback(io.callback);
            block->get_nth_record(1);
            columns = block->gethandlesize() / static_cast<long>(c_vw_col_info::kColumnRecordSize);
            if (columns < 1) columns = 1;
            gap = fixed_points(block->get_before_col_gap()) * 20L;
        }
        io.current_section = s;
        io.ended_columns = io.section_columns;
        io.section_columns = columns;
        io.section_gap = gap;
        io.section_block = block;
        if (long err = rtfw_write_section_info(columns, gap, block, s)) return err;
        for (long kind : kAreaOrder) {
            // The main text is one area for all sections; each section
            // writes its part.
            long index = kind == c_area::kMainText
                             ? app_search_for_area(io.area_hndl, io.area_count, kind)
                             : app_search_for_area_in_section(io.area_hndl, io.area_count, kind, s);
            if (index < 0) continue;
            if (long err = rtf_generate_script_of_area(&(*io.area_hndl)[index])) return err;
        }
    }
    return 0;
}

long c_rtfwritefilter::rtfw_write_section_info(long columns, long gap, c_vw_col_info* block, long section) {
    rtf_write_iorec& io = *io_;
    word(cw::kSectd);
    if (io.section_again) {
        word(cw::kBreakPage);
    } else if (section > 1) {
        // The break kind of the (section - 1)-th section-break object.
        long seen = 0, kind = -1;
        for (long k = 0; k < io.object_count && kind < 0; ++k) {
            c_object* o = &(*io.object_hndl)[k];
            if (o->get_object_type() == c_object::kSectionBreak && ++seen == section - 1)
                kind = o->getdatetimeflags();
        }
        // Kinds 0 and 1 (and a missing object) go on on the same page:
        // a new page comes with a page-break object of its own, which
        // then makes the section start on a new page.
        long w = cw::kBreakNone;
        // Columns that end at a page break end their section on their own
        // page: a reader balances the columns of a section that goes on on
        // the same page, as the page has them (a slide's two columns of a
        // few lines each), and fills the first to the page's foot where the
        // next section starts a page. The break opens the next section's
        // first paragraph instead, on the same paper.
        const bool page_before = kind < 2 && io.section_new_page && io.ended_columns >= 2 &&
                                 (block == nullptr || paper_of(block->get_page_no()) ==
                                                          std::make_pair(io.page_width, io.page_height));
        if (kind == 3)
            w = cw::kBreakEven;
        else if (kind == 4)
            w = cw::kBreakOdd;
        else if (kind >= 2 || (io.section_new_page && !page_before))
            w = cw::kBreakPage;
        io.section_new_page = false;
        io.section_page_before = page_before;
        word(w);
    } else if (io.cofif->get_table_of_contents() != nullptr) {
        word(cw::kBreakNone);
    }
    if (!io.hf_pair_searched) {
        io.hf_pair_searched = true;
        bool found = false;
        for (long s = 1; s <= io.section_count && !found; ++s)
            found =
                app_search_for_area_in_section(io.area_hndl, io.area_count, c_area::kEvenHeader, s) >= 0 ||
                app_search_for_area_in_section(io.area_hndl, io.area_count, c_area::kEvenFooter, s) >= 0;
        if (found) word(cw::kFacingPages);
    }
    word(cw::kColumns, columns);
    word(cw::kColumnGap, gap == 0 ? 737 : gap);
    if (columns >= 2 && block != nullptr) {
        block->get_nth_record(1);
        for (long k = 1; k <= columns; ++k) {
            word(cw::kColumnNumber, k);
            word(cw::kColumnWidth, fixed_points(block->get_column_width()) * 20L);
            word(cw::kColumnAfter, fixed_points(block->get_after_col_gap()) * 20L);
            block->increment_rec_ptr();
        }
    }
    if (io.textdoc->getfilterreturnflags() & 8) word(cw::kReturnFlag, 1);
    if (block != nullptr) rtf_write_pageprintinfo(block->get_page_no());
    put(' ');
    return rtfw_write_text();
}

namespace {

long to_twips(float points) { return static_cast<long>(static_cast<double>(points) * 20.0); }

// A record's paper in twips, as large as a section's properties can say.
std::pair<long, long> paper_twips(const cofif_print_info& r) {
    const float max = static_cast<float>(kMaxPaper);
    return {to_twips(std::min(r.width, max)), to_twips(std::min(r.height, max))};
}

}  // namespace

// The print information's record of `page`, null where it names none.
cofif_print_info* c_rtfwritefilter::print_record(unsigned page) {
    c_print_info* info = io_->cofif->get_print_info();
    if (info == nullptr) return nullptr;
    info->setinterfacecallback(io_->callback);
    long n = info->gethandlesize() / static_cast<long>(c_print_info::kRecordSize);
    for (long k = 1; k <= n; ++k) {
        info->get_nth_record(static_cast<unsigned>(k));
        cofif_print_info* r = info->GetPrintInfo();
        if (r != nullptr && r->first_page <= page && page <= r->last_page) return r;
    }
    return nullptr;
}

// The paper of `page` in twips as the section's properties write it, 0 by
// 0 where the print information names none.
std::pair<long, long> c_rtfwritefilter::paper_of(unsigned page) {
    const cofif_print_info* r = print_record(page);
    return r == nullptr ? std::pair<long, long>{0, 0} : paper_twips(*r);
}

long c_rtfwritefilter::rtf_write_pageprintinfo(unsigned page) {
    const cofif_print_info* r = print_record(page);
    if (r != nullptr) {
        const auto [width, height] = paper_twips(*r);
        word(cw::kPageWidth, width);
        word(cw::kPageHeight, height);
        io_->page_width = width;
        io_->page_height = height;
        if (width > height && height > 0) word(cw::kSectLandscape);
        word(cw::kSectMarginLeft, to_twips(r->left));
        word(cw::kSectMarginRight, to_twips(r->right));
        word(cw::kSectMarginTop, to_twips(r->top));
        word(cw::kSectMarginBottom, to_twips(r->bottom));
        // The section's header and footer stand where its areas' frames
        // set them; a reader's own distance otherwise.
        const running_distances at =
            app_running_distances(io_->area_hndl, io_->area_count, io_->current_section, r->height);
        if (at.header > 0) word(cw::kHeaderDistance, to_twips(static_cast<float>(at.header)));
        if (at.footer > 0) word(cw::kFooterDistance, to_twips(static_cast<float>(at.footer)));
    }
    return 0;
}

}  // namespace rtf

using namespace rtf;

namespace {

// Writes the document once its lists are prepared.
long write_document(c_cofifdata* document, char** labels, bool list_areas, bool list_tables) {
    rtf_write_iorec io;
    init_iorec(io, document);
    if (labels != nullptr) {
        io.has_lists = true;
        create_local_list_data(io, labels, list_areas, list_tables);
    }
    c_rtfwritefilter writer(&io);
    long err = writer.words().load(io.callback, io.res_refnum);
    if (err == 0) err = cofif_oursetfileptr(0, 1, io.out_refnum) == 0 ? 0 : tv_err::kForkFailed;
    if (err == 0) {
        writer.put('{');
        writer.word(cw::kRtf);
        writer.word(cw::kCharset);
        err = writer.rtfw_write_text();
    }
    if (err == 0) err = writer.rtf_writefonttbl();
    if (err == 0) err = writer.rtf_writelisttbl();
    if (err == 0) err = writer.rtf_writecolortbl();
    if (err == 0) err = writer.rtf_writestylesheet();
    if (err == 0) err = writer.rtf_writedocinfo();
    if (err == 0) err = writer.rtf_process_areas();
    if (err == 0) {
        writer.put('}');
        err = writer.rtfw_write_text();
    }
    // An output that held a longer file before ends with the document.
    long long end = 0;
    if (err == 0) err = cofif_ourgetfpos(io.out_refnum, &end);
    if (err == 0) err = cofif_ourseteof(io.out_refnum, static_cast<long>(end));
    return err;
}

}  // namespace

long rtf_write_filter(c_cofifdata* document) {
    if (document == nullptr) return tv_err::kBadBlock;
    host_sel::callback_t callback = document->get_call_back_function();
    c_area** areas = nullptr;
    c_table** tables = nullptr;
    document->get_area(&areas);
    document->get_table(&tables);
    const bool list_areas = cofif_areas_have_lists(callback, areas);
    const bool list_tables = cofif_tables_have_lists(callback, tables);
    if (!list_areas && !list_tables) return write_document(document, nullptr, false, false);

    // The labels are cut out of the text (the lists' levels make them
    // again); the document gets its delivered areas, cells and objects back
    // afterwards, whatever the writing answered.
    long err = assign_unique_listid_for_each_list_in_cofif(callback, document, list_areas, list_tables);
    c_cofifdata backup;
    std::memset(static_cast<void*>(&backup), 0, sizeof backup);
    if (err == 0) err = duplicate_cofif_data(callback, document, &backup);
    char** labels = nullptr;
    if (err == 0) err = cofif_ournewhandle(callback, &labels, 0);
    if (err == 0)
        err = butcher_cofif_data(callback, document, labels, list_areas, list_tables, kParagraphKeepsIndents);
    if (err == 0) err = write_document(document, labels, list_areas, list_tables);
    dispose_list_paragraph_records(callback, &labels);
    restore_original_cofif_data(callback, &backup, document);
    dispose_saved_cofif_object(callback, &backup);
    return err;
}
