// The area script: one c_area as RTF. Paragraph by paragraph, each with a
// paragraph reset and its properties; inside a paragraph each style run is
// its own brace group holding its formatting and its text. The scan stops at
// the characters that are not plain text: escaped symbols, tabs, characters
// beyond ASCII, Unicode replacements and object placeholders, which go to the
// object writers.
#include "RtfArea.h"

#include <algorithm>
#include <cstring>

#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "frame/text_direction.h"

namespace rtf {
namespace {

// True when the text from `from` to `to` holds a character of a complex
// script: right-to-left (Hebrew to the Arabic supplements, the Arabic and
// Hebrew presentation forms) or shaped (the Indic scripts, Thai, Lao,
// Tibetan, Myanmar, Khmer).
bool holds_complex_script(const AreaRecords& rec, long from, long to) {
    for (auto u = rec.unicode().lower_bound(from); u != rec.unicode().end() && u->first < to; ++u) {
        const uint16_t c = u->second;
        if ((c >= 0x0590 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
            (c >= 0xFE70 && c <= 0xFEFF))
            return true;
    }
    return false;
}

// True when a paragraph reads right to left: its first letter that has a
// direction is of a right-to-left script, as a bidirectional reader judges
// a paragraph that states none. (Bytes above ASCII are a Mac script's and
// decide nothing.)
bool reads_right_to_left(const AreaRecords& rec, long from, long to) {
    for (long i = from; i < to; ++i) {
        if (auto u = rec.unicode().find(i); u != rec.unicode().end()) {
            if (tv::right_to_left_char(u->second)) return true;
            if (tv::left_to_right_char(u->second)) return false;
            ++i;  // an entry stands for two bytes
            continue;
        }
        const unsigned char c = rec.text()[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
    }
    return false;
}

constexpr long kNoLimit = -1;

bool is_placeholder_code(unsigned char c) { return c < 64 && ((c_object::kPlaceholderMask >> c) & 1); }

long handle_size(host_sel::callback_t callback, void* handle) {
    long size = 0;
    cofif_ourgethandlesize(callback, static_cast<char**>(handle), &size);
    return size;
}

// Header and footer group word of an area kind, or 0.
long area_word(const rtf_write_iorec& io, long type, long section) {
    auto has = [&](long kind) {
        return app_search_for_area_in_section(io.area_hndl, io.area_count, kind, section) >= 0;
    };
    switch (type) {
        // Facing pages: the odd pages are the right-hand ones, the even
        // pages the left-hand ones.
        case c_area::kHeader:
            return has(c_area::kEvenHeader) ? cw::kHeaderRight : cw::kHeader;
        case c_area::kFooter:
            return has(c_area::kEvenFooter) ? cw::kFooterRight : cw::kFooter;
        case c_area::kEvenHeader:
            return cw::kHeaderLeft;
        case c_area::kEvenFooter:
            return cw::kFooterLeft;
        default:
            return 0;
    }
}

}  // namespace

AreaRecords::AreaRecords(rtf_write_iorec& io, c_area* area) : area_(area) {
    host_sel::callback_t cb = io.callback;
    char** text = nullptr;
    area->get_text(&text);
    long size = handle_size(cb, text);
    if (text != nullptr && *text != nullptr && size > 0) {
        text_ = reinterpret_cast<const unsigned char*>(*text);
        length_ = size;
    }
    c_style** styles = nullptr;
    area->get_style(&styles);
    if (styles != nullptr) {
        c_style* s = *styles;
        s->setinterfacecallback(cb);
        long n = s->gethandlesize() / static_cast<long>(c_style::kRecordSize);
        for (long k = 1; k <= n; ++k) {
            s->get_nth_record(static_cast<unsigned>(k));
            stylerecord r;
            rtf_get_style_record(s, &r);
            runs_.push_back(r);
        }
    }
    c_ptobuf** starts = nullptr;
    area->get_ptobuff(&starts);
    if (starts != nullptr) {
        c_ptobuf* p = *starts;
        p->setinterfacecallback(cb);
        long n = p->gethandlesize() / static_cast<long>(c_ptobuf::kRecordSize);
        for (long k = 1; k <= n; ++k) {
            p->get_nth_record(static_cast<unsigned>(k));
            starts_.emplace_back(p->get_tbuf_index(), p->get_pnum());
        }
    }
    c_para** paras = nullptr;
    area->get_pararec(&paras);
    if (paras != nullptr) {
        paras_ = *paras;
        paras_->setinterfacecallback(cb);
        para_count_ = paras_->gethandlesize() / static_cast<long>(c_para::kRecordSize);
    }
    cofif_unicode_data** unicode = nullptr;
    area->get_unicodedata_handle(&unicode);
    long usize = handle_size(cb, unicode);
    if (unicode != nullptr && *unicode != nullptr)
        for (long k = 0; k < usize / static_cast<long>(cofif_unicode_data::kRecordSize); ++k)
            unicode_.emplace((*unicode)[k].get_index(), (*unicode)[k].get_unit());
    cofif_annotation_data** annotations = nullptr;
    area->get_annotation_handle(&annotations);
    long asize = handle_size(cb, annotations);
    if (annotations != nullptr && *annotations != nullptr)
        for (long k = 0; k < asize / static_cast<long>(annotation_layout::kSize); ++k)
            annotations_.push_back((*annotations)[k].raw);

    c_furigana** furigana = nullptr;
    area->get_furigana(&furigana);
    if (furigana != nullptr && *furigana != nullptr) {
        c_furigana* f = *furigana;
        f->setinterfacecallback(cb);
        long n = f->gethandlesize() / static_cast<long>(c_furigana::kRecordSize);
        for (long k = 1; k <= n; ++k) {
            f->get_nth_record(static_cast<unsigned>(k));
            Ruby ruby;
            ruby.index = f->get_text_index();
            ruby.applied = f->get_furigana_applied_length();
            char** t = f->get_furi_text();
            long tsize = handle_size(cb, t);
            long length = f->get_furigana_length();
            // The first byte of the furigana text is not ruby text.
            if (t != nullptr && *t != nullptr && length > 0 && tsize > 1)
                ruby.text.assign(*t + 1, static_cast<size_t>(std::min(length, tsize - 1)));
            if (ruby.applied > 0) rubies_.push_back(std::move(ruby));
        }
    }
    // The objects whose placeholders stand in this area's text.
    const uint32_t type = area->get_area_type();
    Rect cell{};
    area->get_cell_no(&cell);
    const long table_no = area->get_table_no();
    auto section_of = [](uint32_t s) { return static_cast<int32_t>(s) <= 0 ? 1u : s; };
    for (long k = 0; k < io.object_count; ++k) {
        c_object* o = &(*io.object_hndl)[k];
        if (o->get_area_type() != type) continue;
        if (type == c_area::kTableCell) {
            Rect at{};
            o->get_cell_no(&at);
            // A table placeholder names the nested table, never the table
            // that holds the cell.
            bool same_table = o->get_object_type() == c_object::kTable
                                  ? static_cast<long>(o->get_table_no()) != table_no
                                  : static_cast<long>(o->get_table_no()) == table_no;
            if (!same_table || !cofif_equalrects(&at, &cell)) continue;
        } else if (type != c_area::kMainText &&
                   section_of(o->get_section_no()) != section_of(area->get_section_no())) {
            continue;
        }
        unsigned pos = o->get_text_buffer_location();
        if (static_cast<long>(pos) < length_ &&
            text_[pos] == static_cast<unsigned char>(o->get_object_type()))
            objects_.emplace(pos, o);
    }
}

bool AreaRecords::para_record(uint32_t pnum, pararecord* out) {
    *out = pararecord{};
    if (paras_ == nullptr || static_cast<long>(pnum) >= para_count_) return false;
    paras_->get_nth_record(pnum + 1);
    rtf_get_para_record(paras_, out);
    return true;
}

c_object* AreaRecords::object_at(long pos) const {
    auto it = objects_.find(pos);
    return it == objects_.end() ? nullptr : it->second;
}

const Ruby* AreaRecords::ruby_at(long pos) const {
    for (const Ruby& r : rubies_)
        if (r.index == pos) return &r;
    return nullptr;
}

std::vector<const unsigned char*> AreaRecords::annotations_at(long pos) const {
    std::vector<const unsigned char*> found;
    for (const unsigned char* a : annotations_)
        if (tv::read_i64_le(a + annotation_layout::kPositionOff) == pos) found.push_back(a);
    return found;
}

long c_rtfwritefilter::rtf_generate_script_of_area(c_area* area) {
    return write_area(area, kNoLimit, kNoLimit);
}

long c_rtfwritefilter::write_area(c_area* area, long from, long to) {
    rtf_write_iorec& io = *io_;
    const long type = static_cast<long>(area->get_area_type());
    const long saved_type = io.area_type, saved_section = io.section_no;
    io.area_type = type;
    io.section_no = (io.in_table || io.in_textbox) ? 0 : static_cast<long>(area->get_section_no());
    if (io.section_no <= 0 && type != c_area::kMainText && !io.in_table && !io.in_textbox) io.section_no = 1;

    AreaRecords rec(io, area);
    long err = 0;
    if (!rec.runs().empty() || io.in_table) err = write_area_body(rec, from, to);
    io.area_type = saved_type;
    io.section_no = saved_section;
    return err;
}

namespace {

// A section break inside a paragraph splits it between two sections, and
// each part is written as a paragraph of its own: the space before goes
// with the part that holds the paragraph's start, the space after with
// the part that holds its end. A break that opens the paragraph leaves
// the section before only the break's own empty paragraph, which took the
// next paragraph's space before and so set its gap twice. `first` is where
// the paragraph starts, [ps, pe) the part written now.
void split_at_section_break(const AreaRecords& rec, pararecord* para, long first, long ps, long pe) {
    auto is_break = [&](long i) {
        const c_object* o = rec.text()[i] == c_object::kSectionBreak ? rec.object_at(i) : nullptr;
        return o != nullptr && o->get_object_type() == c_object::kSectionBreak;
    };
    long i = ps;
    while (i < pe && !is_break(i)) ++i;
    if (i < pe) para->ipspace = 0;
    const bool opened_by_break = ps == first + 1 && is_break(first);
    if (i == ps || (ps > first && !opened_by_break)) para->bipspace = 0;
}

}  // namespace

long c_rtfwritefilter::write_area_body(AreaRecords& rec, long from, long to) {
    rtf_write_iorec& io = *io_;
    const long type = io.area_type;
    const bool note_text = from != kNoLimit;
    long header_word = (!io.in_table && !note_text) ? area_word(io, type, io.section_no) : 0;
    if (header_word != 0) {
        put('{');
        word(header_word);
    }
    word(cw::kPard);
    if (io.in_table && type == c_area::kTableCell) word(cw::kInTable);
    write_plain();
    put(' ');

    long start = 0, end = rec.length();
    if (note_text) {
        start = from;
        end = std::min(to, rec.length());
    } else if (type == c_area::kMainText && !io.in_table && !io.in_textbox) {
        start = io.section_text_start;
        if (io.main_text_end >= 0) end = std::min(end, io.main_text_end);
    }
    bool area_ended = false;  // a section break ends the main text's section
    bool wrote = false;       // a paragraph of the area was written
    long err = 0;
    const auto& starts = rec.starts();
    // Paragraphs: each start record but the closing one.
    for (size_t p = 0; p + 1 < starts.size() && err == 0 && !area_ended; ++p) {
        long ps = std::max<long>(starts[p].first, start);
        long pe = std::min<long>(starts[p + 1].first, end);
        if (pe <= ps) {
            if (static_cast<long>(starts[p].first) >= end) break;
            continue;
        }
        const bool last_in_cell = io.in_table && p + 2 >= starts.size();
        // A note's last paragraph ends with the note: a mark there would
        // give readers an empty paragraph more under every note.
        const bool last_in_note = note_text && pe >= end;
        pararecord para;
        rec.para_record(starts[p].second, &para);
        if (type == c_area::kMainText && !io.in_table && !io.in_textbox)
            split_at_section_break(rec, &para, starts[p].first, ps, pe);
        // The page break that ended the section's columns opens the new
        // section's first paragraph (in columns too, which start there).
        const bool opens_section = io.section_page_before && type == c_area::kMainText && !io.in_table &&
                                   !io.in_textbox && rec.text()[ps] != c_object::kSectionBreak;
        if (opens_section) {
            io.section_page_before = false;
            io.page_break_pending = true;
        }
        if (io.page_break_pending && !opens_section && type == c_area::kMainText && !io.in_table &&
            !io.in_textbox && io.section_columns >= 2 && rec.text()[ps] != c_object::kSectionBreak &&
            !(rec.object_at(ps) != nullptr && rec.object_at(ps)->get_object_type() == c_object::kTable &&
              !rec.object_at(ps)->get_floating())) {
            // Columns go on on the next page as a section of their own
            // starting there: after a page break inside them LibreOffice set
            // the rest of the section in one column.
            word(cw::kSect);
            io.section_again = true;
            err = rtfw_write_section_info(io.section_columns, io.section_gap, io.section_block,
                                          io.current_section);
            io.section_again = false;
            io.page_break_pending = false;
            if (err != 0) break;
        }
        // A table that opens its paragraph after a page break takes the
        // break on its first row (below), unless the paragraph has space
        // before, which no row takes and a reader drops at the top of a
        // page: the break then opens an empty paragraph of its own (of the
        // look without the space), so that the table's paragraph keeps its
        // space on the new page (a table opening its page stood up at the
        // top margin). The paragraph breaks before itself: a break inside
        // it left its line on a full page, which ran onto one more.
        const c_object* opening = rec.object_at(ps);
        const bool opens_table = type == c_area::kMainText && !io.in_table && !io.in_textbox &&
                                 opening != nullptr && opening->get_object_type() == c_object::kTable &&
                                 !opening->get_floating();
        if (io.page_break_pending && opens_table && para.bipspace > 0) {
            pararecord bare = para;
            bare.bipspace = 0;
            word(cw::kPard);
            put("\\pagebb");
            if (long mask = rtf_if_para_is_not_default(bare)) rtf_write_changed_para(bare, mask);
            word(cw::kPar);
            io.page_break_pending = false;
        }
        word(cw::kPard);
        if (io.in_table && type == c_area::kTableCell) word(cw::kInTable);
        if (io.in_table && type == c_area::kTableCell && io.break_before_table) {
            put("\\pagebb");
            io.break_before_table = false;
        }
        // A Hebrew or Arabic paragraph reads right to left: laid out left to
        // right, its numbers and Latin words stood on the wrong side of the
        // words around them, and its last full stop at its start. One set
        // flush left is taken as left to right (a line of a left-to-right
        // page that opens with a word of another script), as the page
        // shows it.
        para.right_to_left = para.justification != c_para::kLeft && reads_right_to_left(rec, ps, pe);
        write_paragraph_look(para, false);
        put(' ');
        // The paragraph mark, when the paragraph holds one, is not text.
        long text_end = pe;
        bool has_mark = pe > ps && rec.text()[pe - 1] == 13 && static_cast<long>(starts[p + 1].first) == pe;
        if (has_mark) --text_end;
        // A page break that ended the paragraph before opens this one; when
        // a section break follows it, that section starts on a new page
        // instead: readers keep a section that goes on on the same page at
        // the page size they found there, and set the break's paragraph as
        // an empty line at the top of the new page.
        // A table that opens the paragraph takes the break on its first
        // row: a break before the row would stand in its first cell, a line
        // higher than the cell's text.
        if (io.page_break_pending) {
            if (type == c_area::kMainText && !io.in_table && !io.in_textbox &&
                rec.text()[ps] == c_object::kSectionBreak)
                io.section_new_page = true;
            else if (opens_table)
                io.break_before_table = true;
            else {
                // The paragraph breaks before itself: with the break in
                // its text, after a section that went on on the same page
                // LibreOffice began the next page with an empty line of it.
                put("\\pagebb ");
            }
            io.page_break_pending = false;
        }
        // A drop cap stands in a paragraph of its own framed beside the
        // paragraph's first lines: set in the paragraph's exact line, the
        // large letter ran up over the line above. The frame is as wide as
        // its paragraph's text and right indent: with the paragraph's own,
        // the lines beside the letter started that much further in.
        long body_from = ps;
        if (para.drop_lines > 0 && para.drop_chars > 0 && para.drop_chars < text_end - ps && !io.in_table &&
            para.listid < 0 &&
            std::all_of(rec.text() + ps, rec.text() + ps + para.drop_chars,
                        [](unsigned char c) { return c >= 0x20; })) {
            put(para.rm != 0 ? "\\sl0\\ri0\\dropcapli" : "\\sl0\\dropcapli");
            number(static_cast<long>(std::min<int64_t>(para.drop_lines, 10)));
            put("\\dropcapt1\\pvpara\\dxfrtext0 ");
            body_from = ps + static_cast<long>(para.drop_chars);
            err = write_paragraph_runs(rec, para, ps, body_from, &area_ended);
            if (err == 0 && !area_ended) {
                word(cw::kPar);
                word(cw::kPard);
                write_paragraph_look(para, false);
                put(' ');
            }
        }
        // In a section of columns a floating drawing is anchored at its
        // paragraph's start: anchored many lines under the place it stands
        // at (a picture's caption beside the text), it made LibreOffice
        // balance the columns taller, and the page ran over.
        const bool floats_first =
            type == c_area::kMainText && !io.in_table && !io.in_textbox && io.section_columns >= 2;
        // (Not past a break: what follows it stands in another column.)
        if (floats_first) {
            long i = body_from;
            for (; i < text_end && err == 0; ++i) {
                c_object* o = is_placeholder_code(rec.text()[i]) ? rec.object_at(i) : nullptr;
                if (o == nullptr) continue;
                const short kind = o->get_object_type();
                if (kind == c_object::kSectionBreak || kind == c_object::kPageBreak ||
                    kind == c_object::kColumnBreak)
                    break;
                if (kind == c_object::kGraphic && o->get_floating())
                    err = write_object(o, rec, stylerecord{}, para);
            }
            floats_written_to_ = i;
        }
        if (err == 0 && !area_ended) err = write_paragraph_runs(rec, para, body_from, text_end, &area_ended);
        if (floats_first) floats_written_to_ = -1;
        wrote = true;
        if (type == c_area::kMainText && !io.in_table && !io.in_textbox) put_behind_pictures();
        if (err == 0 && !area_ended && !last_in_cell && !last_in_note) word(cw::kPar);
        if (err == 0) err = flush_if_large();
    }
    // An empty cell's mark is set at Word's default size, as the other
    // writers leave it: at the reader's larger default the rows of a table
    // with empty cells grew past their height (a long list took two pages
    // more).
    if (err == 0 && !wrote && io.in_table && type == c_area::kTableCell) {
        word(cw::kFontSize, 20);
        put(' ');
    }
    if (err == 0 && header_word != 0) put('}');
    if (err == 0 && area_ended) word(cw::kSect);
    if (err == 0 && !io.in_table && !io.in_textbox) err = rtfw_write_text();
    return err;
}

long c_rtfwritefilter::write_paragraph_runs(AreaRecords& rec, const pararecord& para, long from, long to,
                                            bool* area_ended) {
    const auto& runs = rec.runs();
    long err = 0;
    long pos = from;
    // Runs in order: a run covers its start up to the next run's start.
    size_t r = 0;
    while (r + 1 < runs.size() && static_cast<long>(runs[r + 1].tbuff_index) <= pos) ++r;
    while (pos < to && err == 0 && !*area_ended) {
        long run_end = (r + 1 < runs.size()) ? std::min<long>(runs[r + 1].tbuff_index, to) : to;
        if (run_end <= pos) run_end = to;
        const stylerecord style = runs.empty() ? stylerecord{} : runs[r];
        // A ruby over base text starting here: a field whose instruction
        // sets the ruby text over the base run, cut at the ruby's end.
        const Ruby* ruby = rec.ruby_at(pos);
        if (ruby != nullptr) {
            run_end = std::min(run_end, pos + ruby->applied);
            open_ruby(*ruby, rec.area(), style);
        }
        // Links go around the run anchored at their position; comments
        // follow it.
        std::vector<const unsigned char*> anchored;
        if (rtf_write_iorec& io = *io_; io.area_type != c_area::kAnnotations && !io.in_textbox)
            anchored = rec.annotations_at(pos);
        const unsigned char* link = nullptr;
        for (const unsigned char* a : anchored)
            if (tv::read_u32_le(a + annotation_layout::kKindOff) == annotation_layout::kKindLink) {
                link = a;
                break;
            }
        if (link != nullptr) open_link(link, style);
        const size_t run_start = script().size();
        put('{');
        long spacing = static_cast<long>(style.char_spacing * 20);
        if (spacing != 0) word(cw::kExpand, spacing);
        const stylerecord stated = shown_as_stated(style);
        rtf_write_changed_style(stated, rtf_if_style_is_not_default(stated) | style_mask::kFont);
        if (para.right_to_left || holds_complex_script(rec, pos, run_end)) rtf_write_complex_script(stated);
        put(' ');
        err = write_run_text(rec, style, para, pos, run_end, area_ended);
        put('}');
        if (link != nullptr) put("}}");
        if (io_->table_took_before) {
            io_->table_took_before = false;
            resume_paragraph(para, true);
            put(' ');
        }
        if (ruby != nullptr) {
            // The base text is the field's result too: readers that do not
            // lay out the instruction show the result.
            const std::string base = script().substr(run_start);
            put(")}{");
            word(cw::kFieldResult);
            put(' ');
            put(base);
            put("}}");
        }
        for (size_t k = 0; k < anchored.size(); ++k)
            if (err == 0 && anchored[k] != link)
                err = rtf_write_annotation(anchored[k], io_->atn_index + static_cast<long>(k));
        // Every anchored annotation takes its place in the annotation area.
        io_->atn_index += static_cast<long>(anchored.size());
        pos = run_end;
        while (r + 1 < runs.size() && static_cast<long>(runs[r + 1].tbuff_index) <= pos) ++r;
    }
    // An empty paragraph still carries its first run's formatting, so that
    // its height is that of its text.
    if (from >= to && !runs.empty()) {
        size_t k = 0;
        while (k + 1 < runs.size() && static_cast<long>(runs[k + 1].tbuff_index) <= from) ++k;
        const stylerecord& style = runs[k];
        rtf_write_changed_style(
            style, (rtf_if_style_is_not_default(style) | style_mask::kFont) & ~style_mask::kStyle);
        put(' ');
    }
    return err;
}

long c_rtfwritefilter::write_run_text(AreaRecords& rec, const stylerecord& style, const pararecord& para,
                                      long from, long to, bool* area_ended) {
    rtf_write_iorec& io = *io_;
    const unsigned char* text = rec.text();
    const FontInfo font = (style.font_index >= 0 && static_cast<size_t>(style.font_index) < io.fonts.size())
                              ? io.fonts[static_cast<size_t>(style.font_index)]
                              : FontInfo{style.font_id, false, Emulated_FontToScript(style.font_id)};
    std::u16string units;
    long err = 0;
    for (long i = from; i < to && err == 0;) {
        unsigned char c = text[i];
        if (auto u = rec.unicode().find(i); u != rec.unicode().end()) {
            append_unicode(script(), u->second);
            i += 2;
            continue;
        }
        if (is_placeholder_code(c)) {
            if (c_object* o = rec.object_at(i)) {
                if (c == c_object::kSectionBreak && io.area_type == c_area::kMainText && !io.in_table) {
                    io.section_text_start = i + 1;
                    *area_ended = true;
                    return 0;
                }
                if (i < floats_written_to_ && io.area_type == c_area::kMainText && !io.in_table &&
                    !io.in_textbox && o->get_object_type() == c_object::kGraphic && o->get_floating()) {
                    ++i;
                    continue;
                }
                err = write_object(o, rec, style, para);
                ++i;
                continue;
            }
        }
        if (c < 128) {
            if (c == '\\')
                word(cw::kBackslash);
            else if (c == '{')
                word(cw::kOpenBrace);
            else if (c == '}')
                word(cw::kCloseBrace);
            else if (c == '\t') {
                word(cw::kTab);
                put(' ');
            } else if (c >= 32 && c < 127) {
                put(static_cast<char>(c));
            } else if (c == '\n') {
                // A line the source ended inside its paragraph ends here too.
                word(cw::kLineBreak);
                put(' ');
            } else if (c == 13 || c == 11) {
                // A line end inside a paragraph stands as a space.
                put(' ');
            }
            ++i;
            continue;
        }
        if (font.symbolic) {
            // Symbol fonts keep their codes under their own character set.
            word(cw::kHich);
            word(cw::kFont, style.font_index);
            put(' ');
            append_hex_byte(script(), c);
            ++i;
            continue;
        }
        size_t width = (i + 1 < to && tvmac_IsLeadByte(c, font.script)) ? 2 : 1;
        size_t used = converters().decode(font.script, text + i, width, &units);
        for (char16_t unit : units) append_unicode(script(), unit);
        i += static_cast<long>(used > 0 ? used : 1);
    }
    return err;
}

void c_rtfwritefilter::open_ruby(const Ruby& ruby, c_area* area, const stylerecord& base) {
    rtf_write_iorec& io = *io_;
    // The ruby text's format: from the furigana object at the base text's
    // start (font id and size, face bits and font number in its size and
    // place fields), else the base run's.
    stylerecord style = base;
    for (long k = 0; k < io.object_count; ++k) {
        c_object* o = &(*io.object_hndl)[k];
        if (o->get_object_type() != c_object::kFurigana || o->get_area_type() != area->get_area_type() ||
            o->get_section_no() != area->get_section_no() ||
            static_cast<long>(o->get_text_buffer_location()) != ruby.index)
            continue;
        short top = 0, left = 0;
        o->get_top_left(&top, &left);
        style.font_id = o->get_vsize();
        style.font_size = o->get_hsize() << 16;
        style.style = static_cast<uint32_t>(static_cast<int32_t>(top));
        style.font_index = left;
        style.foreground = 0;
        style.background = 0xFFFFFF;
        break;
    }
    put('{');
    word(cw::kField);
    put("{");
    word(cw::kDestination);
    word(cw::kFieldInstruction);
    word(1049);
    put('{');
    rtf_write_changed_style(style, rtf_if_style_is_not_default(style) | style_mask::kFont);
    put(' ');
    const FontInfo font = (style.font_index >= 0 && static_cast<size_t>(style.font_index) < io.fonts.size())
                              ? io.fonts[static_cast<size_t>(style.font_index)]
                              : FontInfo{style.font_id, false, Emulated_FontToScript(style.font_id)};
    append_script_text(script(), converters(), reinterpret_cast<const unsigned char*>(ruby.text.data()),
                       ruby.text.size(), font.script, font.symbolic);
    put("),}");
}

}  // namespace rtf
