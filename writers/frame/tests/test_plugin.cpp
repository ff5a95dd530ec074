// A writer plug-in for the frame's integration test: its write_filter reads
// every record kind of the delivered document through the frame's accessors
// and writes what it read, one line each, to the output fork.
#include <cstdio>
#include <string>

#include "frame/cofif.h"

namespace {

// Reads a delivered document back through the frame's accessors and lists what it finds, so that a
// test can compare the text. write_filter gathers the lines in this string: page data and fonts
// first, then areas, objects, tables, columns, summaries, print ranges, transitions and bookmarks.
// bind prepares a record iterator, read_area lists one text area, and emit appends the line. The
// output fork is touched only at the end, when the listing is complete.
std::string g_out;

// All four arguments go to snprintf whatever the format uses, so a format may name fewer but must
// take each one as a long (%ld or %lx). Text beyond 159 characters is cut, and the newline is
// added after that, so a cut line still ends properly.
void emit(const char* fmt, long a = 0, long b = 0, long c = 0, long d = 0) {
    char line[160];
    std::snprintf(line, sizeof line, fmt, a, b, c, d);
    g_out += line;
    g_out += '\n';
}

// Makes a handle of records walkable: it locks the block, gives the iterator its callback and
// record size, moves to record 1 and derives the count from the block's bytes. With 30-byte
// records, a 90-byte block counts 3. The returned pointer points into the handle's block, so it is
// good only while that block stays where it is.
template <class It>
It* bind(It** handle, host_sel::callback_t cb, long record_size, long* count) {
    *count = 0;
    // The count is already 0 here, so a loop bounded by it runs zero times for a missing handle
    // and the null iterator is not touched.
    if (handle == nullptr) return nullptr;
    cofif_ourhlock(cb, reinterpret_cast<char**>(handle));
    It* it = *handle;
    it->setinterfacecallback(cb);
    it->set_rec_size(record_size);
    it->get_nth_record(1);
    *count = it->gethandlesize() / record_size;
    return it;
}

// Lists one area: its header line, then paragraphs, style runs, Unicode units, lists with their
// labels, and annotations. It serves both the document's areas and the area of each table cell, so
// a cell's text is listed in the same form as body text.
void read_area(const c_area& a, host_sel::callback_t cb) {
    char** text = nullptr;
    a.get_text(&text);
    long length = 0;
    cofif_ourgethandlesize(cb, text, &length);
    c_style** sh = nullptr;
    c_ptobuf** ph = nullptr;
    c_para** rh = nullptr;
    a.get_style(&sh);
    a.get_ptobuff(&ph);
    a.get_pararec(&rh);
    long runs = 0, starts = 0, paras = 0;
    c_style* s = bind(sh, cb, c_style::kRecordSize, &runs);
    c_ptobuf* p = bind(ph, cb, c_ptobuf::kRecordSize, &starts);
    c_para* r = bind(rh, cb, c_para::kRecordSize, &paras);
    emit("area type %ld section %ld length %ld paragraphs %ld", a.get_area_type(), a.get_section_no(), length,
         starts - 1);
    // The table of starts has one entry more than there are paragraphs, so the last entry is not
    // visited. Three entries give "paragraphs 2" and the passes i = 1 and i = 2.
    for (long i = 1; p && i < starts; ++i) {
        p->get_nth_record(static_cast<unsigned>(i));
        long start = p->get_tbuf_index();
        // The paragraph number counts from 0 while records count from 1, hence the added one:
        // number 0 selects record 1.
        r->get_nth_record(p->get_pnum() + 1);
        emit(" paragraph at %ld justification %ld", start, r->get_justification());
    }
    // Each style record is a run of its own, with no closing entry, so this loop includes the last
    // record.
    for (long i = 1; s && i <= runs; ++i) {
        s->get_nth_record(static_cast<unsigned>(i));
        // The font size is 16.16 fixed point and the shift keeps the whole part: 786432 prints as
        // 12.
        emit(" run at %ld font %ld size %ld face %ld", s->gettbuffindex(), s->getfontindex(),
             s->getfontsize() >> 16, s->getstyle());
    }

    cofif_unicode_data** uh = nullptr;
    a.get_unicodedata_handle(&uh);
    long bytes = 0;
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(uh), &bytes);
    // These records are read as a plain array from index 0, not through an iterator. The division
    // drops an incomplete record at the end of the block.
    for (long i = 0; i < bytes / static_cast<long>(cofif_unicode_data::kRecordSize); ++i)
        emit(" unicode at %ld unit %04lx", (*uh)[i].get_index(), (*uh)[i].get_unit());

    c_list** lh = nullptr;
    a.get_list_data_handle(&lh);
    // Both the handle and the block it points to are tested, because the next step reads the
    // block's bytes directly.
    if (lh != nullptr && *lh != nullptr) {
        using namespace list_layout;
        const unsigned char* list = (*lh)->raw;
        // The list block holds a count and two further handles, stored as pointers inside its
        // bytes. Entries and labels therefore have sizes of their own, and the loops below follow
        // those sizes, not the stored count.
        char** entries = tv::load_ptr<char**>(list + kEntriesOff);
        char** labels = tv::load_ptr<char**>(list + kLabelsOff);
        long entry_bytes = 0, label_bytes = 0;
        cofif_ourgethandlesize(cb, entries, &entry_bytes);
        cofif_ourgethandlesize(cb, labels, &label_bytes);
        emit(" lists %ld", tv::load_le<int64_t>(list + kCountOff));
        // The offset advances in bytes, and an entry is read only if it fits whole, so a short
        // remainder at the end is left alone.
        for (long e = 0; e + static_cast<long>(kEntrySize) <= entry_bytes; e += kEntrySize) {
            const unsigned char* entry = reinterpret_cast<unsigned char*>(*entries) + e;
            char** levels = tv::load_ptr<char**>(entry + kEntryLevelsOff);
            long level_bytes = 0;
            cofif_ourgethandlesize(cb, levels, &level_bytes);
            // Only the first level of a list is shown. When the block cannot hold one whole level
            // the pointer stays null, and format and start both print as -1.
            const unsigned char* level = level_bytes >= static_cast<long>(kLevelSize)
                                             ? reinterpret_cast<unsigned char*>(*levels)
                                             : nullptr;
            // Only the low byte of the format word is listed: 0x0102 prints as 2.
            emit("  list %ld levels %ld format %ld start %ld", tv::load_le<int64_t>(entry + kEntryIdOff),
                 tv::load_le<int16_t>(entry + kEntryLevelCountOff),
                 level ? tv::load_le<uint16_t>(level + kLevelFormatOff) & 0xFF : -1,
                 level ? tv::load_le<int64_t>(level + kLevelStartOff) : -1);
        }
        // A label is read as four 64-bit little-endian values, at bytes 0, 8, 16 and 24.
        for (long l = 0; l + static_cast<long>(kLabelSize) <= label_bytes; l += kLabelSize) {
            const unsigned char* label = reinterpret_cast<unsigned char*>(*labels) + l;
            emit("  label at %ld length %ld list %ld level %ld", tv::load_le<int64_t>(label),
                 tv::load_le<int64_t>(label + 8), tv::load_le<int64_t>(label + 16),
                 tv::load_le<int64_t>(label + 24));
        }
    }

    cofif_annotation_data** ah = nullptr;
    a.get_annotation_handle(&ah);
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(ah), &bytes);
    for (long i = 0; i < bytes / static_cast<long>(annotation_layout::kSize); ++i) {
        using namespace annotation_layout;
        const unsigned char* r = (*ah)[i].raw;
        emit(" annotation at %ld kind %ld page %ld author %ld bytes", tv::load_le<int64_t>(r + kPositionOff),
             tv::load_le<uint32_t>(r + kKindOff), tv::load_le<int64_t>(r + kPageOff),
             tv::load_le<int16_t>(r + kAuthorLenOff));
    }
}

// What an object's data holds, by its kind.
void read_object_data(const c_object& o, host_sel::callback_t cb) {
    char** data = o.get_object_hndl();
    long bytes = 0;
    cofif_ourgethandlesize(cb, data, &bytes);
    // Leaves before the data pointer is followed, so an object without data adds no line.
    if (bytes == 0) return;
    const unsigned char* d = reinterpret_cast<unsigned char*>(*data);
    // The size test belongs to the choice: a note reference whose data is shorter than a note
    // record goes on to the picture test and, failing that, is listed by its size alone.
    if (o.get_object_type() == c_object::kNoteReference && bytes >= static_cast<long>(note_layout::kSize)) {
        // The kind is a signed byte, so 0xFF prints as -1.
        emit(" note at %ld length %ld kind %ld", tv::load_le<int64_t>(d + note_layout::kStartOff),
             tv::load_le<int64_t>(d + note_layout::kLengthOff),
             static_cast<int8_t>(d[note_layout::kKindOff]));
    } else if (const cofif_image_object_file_information* info = o.get_image_file_info()) {
        emit(" picture file shared by %ld", static_cast<long>(info->count));
    } else {
        emit(" data %ld bytes", bytes);
    }
}

}  // namespace

// Builds the whole listing in memory, then writes it in one call. The return value is the first
// error of positioning or writing the fork, or 0.
long c_cofifdata::write_filter() {
    // The string outlives the call, so a second conversion in the same process would otherwise
    // begin with the first one's lines.
    g_out.clear();
    host_sel::callback_t cb = get_call_back_function();
    c_textdocument td;
    get_textdocument(&td);
    long pages = 0, font_count = 0;
    td.get_page_font_num(&pages, &font_count);
    int top, left, bottom, right;
    td.getdocmargins(&top, &left, &bottom, &right);
    // Margins are 16.16 fixed point, so 4718592 prints as 72. Only top and left are listed.
    emit("pages %ld fonts %ld margins %ld %ld", pages, font_count, top >> 16, left >> 16);

    c_font** fh = nullptr;
    get_font(&fh);
    long fonts = 0;
    c_font* f = bind(fh, cb, c_font::kRecordSize, &fonts);
    for (long i = 1; f && i <= fonts; ++i) {
        f->get_nth_record(static_cast<unsigned>(i));
        long name_length = 0;
        cofif_ourgethandlesize(cb, f->get_font_name(), &name_length);
        emit("font id %ld name %ld bytes script %ld", f->get_font_id(), name_length,
             Emulated_FontToScript(f->get_font_id()));
    }

    c_area** areas = nullptr;
    get_area(&areas);
    long size = 0;
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(areas), &size);
    // The number of areas comes from the handle's size, and the areas are then indexed from 0 in
    // place.
    for (long i = 0; i < size / static_cast<long>(c_area::kRecordSize); ++i) read_area((*areas)[i], cb);

    c_object** objects = nullptr;
    get_object(&objects);
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(objects), &size);
    for (long i = 0; i < size / static_cast<long>(c_object::kRecordSize); ++i) {
        const c_object& o = (*objects)[i];
        emit("object type %ld at %ld area %ld table %ld", o.get_object_type(), o.get_text_buffer_location(),
             o.get_area_type(), o.get_table_no());
        read_object_data(o, cb);
    }

    c_table** tables = nullptr;
    get_table(&tables);
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(tables), &size);
    for (long i = 0; i < size / static_cast<long>(c_table::kRecordSize); ++i) {
        const c_table& t = (*tables)[i];
        c_tableobject** toh = nullptr;
        c_cellinfo** cih = nullptr;
        c_borderinfo** bih = nullptr;
        c_area** cah = nullptr;
        t.get_table_info(&toh);
        t.get_cell_info(&cih);
        t.get_border_info(&bih);
        t.get_cellareainfo(&cah);
        long n = 0, cells = 0, borders = 0;
        c_tableobject* to = bind(toh, cb, c_tableobject::kRecordSize, &n);
        c_cellinfo* ci = bind(cih, cb, c_cellinfo::kRecordSize, &cells);
        c_borderinfo* bi = bind(bih, cb, c_borderinfo::kRecordSize, &borders);
        // The cell count shown is the one stored in the table's first record, where bind left the
        // iterator, or -1 without that record. The cell loop below uses the number of cell records
        // instead.
        emit("table %ld cells %ld borders %ld", t.get_table_no(), to ? to->getcells_in_table() : -1, borders);
        for (long b = 0; b < borders; ++b) {
            // b counts from 0 and records from 1. Without border records the loop does not run, so
            // bi may be null here.
            bi->get_nth_record(static_cast<unsigned>(b + 1));
            emit(" border %ld,%ld to %ld,%ld", bi->getborder_stpt_xvalue(), bi->getborder_stpt_yvalue(),
                 bi->getborder_endpt_xvalue(), bi->getborder_endpt_yvalue());
        }
        for (long c = 0; c < cells; ++c) {
            ci->get_nth_record(static_cast<unsigned>(c + 1));
            emit(" cell %ld %ld %ld %ld", ci->getcell_top(), ci->getcell_left(), ci->getcell_bottom(),
                 ci->getcell_right());
            // Cells and cell areas are parallel: cell record c + 1 goes with area c. The loop is
            // bounded by the cell records alone, so there must be at least as many areas as cells.
            read_area((*cah)[c], cb);
        }
    }

    c_vw_col_info** cols = nullptr;
    get_vw_cols(&cols);
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(cols), &size);
    for (long i = 0; i < size / static_cast<long>(c_vw_col_info::kBlockSize); ++i) {
        c_vw_col_info& block = (*cols)[i];
        // Each section's block is an iterator over its own columns, and it needs the callback
        // before its records are used. It is set to record 1, so the width listed is that of the
        // first column.
        block.setinterfacecallback(cb);
        block.get_nth_record(1);
        // The column count is the block's data size divided by the size of one column record.
        emit("section page %ld columns %ld width %ld", block.get_page_no(),
             block.gethandlesize() / static_cast<long>(c_vw_col_info::kColumnRecordSize),
             block.get_column_width() >> 16);
    }

    c_summary_info** sh = nullptr;
    get_summary(&sh);
    if (sh) {
        cofif_summary_information** rec = nullptr;
        (*sh)->getsummaryinfo(&rec);
        // The summary record begins with the title's length as a 16-bit little-endian number.
        emit("title length %ld", tv::read_i16_le(*rec));
    }

    c_doc_summary_info** dsh = nullptr;
    get_docsummary(&dsh);
    if (dsh) {
        cofif_document_summary_information** rec = nullptr;
        (*dsh)->getdocsummaryinfo(&rec);
        long doc_bytes = 0;
        cofif_ourgethandlesize(cb, reinterpret_cast<char**>(rec), &doc_bytes);
        emit("document summary %ld bytes", doc_bytes);
    }

    if (c_print_info* print = get_print_info()) {
        long n = 0;
        bind(&print, cb, c_print_info::kRecordSize, &n);
        for (long i = 1; i <= n; ++i) {
            print->get_nth_record(static_cast<unsigned>(i));
            // A range without a record prints -1 for both pages.
            const cofif_print_info* r = print->GetPrintInfo();
            emit("print pages %ld to %ld", r ? r->first_page : -1, r ? r->last_page : -1);
        }
    }

    if (c_presentation* show = get_presentation()) {
        c_page_transition* pages_it = show->GetPageTransition();
        c_transition_info* infos = show->GetTransitionInfo();
        long n = 0, m = 0;
        // n stays 0 when there are no page transitions, which skips the loop below.
        if (pages_it) bind(&pages_it, cb, c_page_transition::kRecordSize, &n);
        if (infos) bind(&infos, cb, c_transition_info::kRecordSize, &m);
        for (long i = 1; i <= n; ++i) {
            pages_it->get_nth_record(static_cast<unsigned>(i));
            const cofif_page_transition* pt = pages_it->GetPageTransition();
            // The page record names its transition by a record number that already counts from 1,
            // so it is used without adding one.
            infos->get_nth_record(static_cast<unsigned>(pt->info));
            const cofif_transition_info* ti = infos->GetTransitionInfo();
            emit("transition page %ld info %ld kind %ld", pt->page, pt->info, ti ? ti->kind : -1);
        }
    }

    if (c_table_of_contents* toc = get_table_of_contents()) {
        c_bookmark* marks = toc->GetBookmark();
        long n = 0;
        if (marks) bind(&marks, cb, c_bookmark::kRecordSize, &n);
        for (long i = 1; i <= n; ++i) {
            marks->get_nth_record(static_cast<unsigned>(i));
            const cofif_bookmark_data* m = marks->GetBookmark();
            long name_bytes = 0;
            cofif_ourgethandlesize(cb, m->name, &name_bytes);
            emit("bookmark level %ld page %ld name %ld bytes", m->level, m->page, name_bytes);
        }
        // The comparison yields 1 when a contents text exists and 0 when it does not.
        emit("contents text document %ld", toc->GetTextDocument() != nullptr);
    }

    // Write the listing over whatever the file held.
    int fork = get_filerefnum();
    long result = cofif_oursetfileptr(0, 1, fork);
    long length = static_cast<long>(g_out.size());
    if (result == 0) result = cofif_ourwrite(g_out.data(), &length, fork);
    long long end = 0;
    // After the write, the file position is the end of the listing. Cutting the file there removes
    // what is left of a longer earlier content: 900 bytes written over 1500 leave 900.
    if (result == 0 && cofif_ourgetfpos(fork, &end) == 0) cofif_ourseteof(fork, static_cast<long>(end));
    return result;
}
