// A writer plug-in for the frame's integration test: its write_filter reads
// every record kind of the delivered document through the frame's accessors
// and writes what it read, one line each, to the output fork.
#include <cstdio>
#include <string>

#include "frame/cofif.h"

namespace {

std::string g_out;

void emit(const char* fmt, long a = 0, long b = 0, long c = 0, long d = 0) {
    char line[160];
    std::snprintf(line, sizeof line, fmt, a, b, c, d);
    g_out += line;
    g_out += '\n';
}

template <class It>
It* bind(It** handle, host_sel::callback_t cb, long record_size, long* count) {
    *count = 0;
    if (handle == nullptr) return nullptr;
    cofif_ourhlock(cb, reinterpret_cast<char**>(handle));
    It* it = *handle;
    it->setinterfacecallback(cb);
    it->set_rec_size(record_size);
    it->get_nth_record(1);
    *count = it->gethandlesize() / record_size;
    return it;
}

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
    for (long i = 1; p && i < starts; ++i) {
        p->get_nth_record(static_cast<unsigned>(i));
        long start = p->get_tbuf_index();
        r->get_nth_record(p->get_pnum() + 1);
        emit(" paragraph at %ld justification %ld", start, r->get_justification());
    }
    for (long i = 1; s && i <= runs; ++i) {
        s->get_nth_record(static_cast<unsigned>(i));
        emit(" run at %ld font %ld size %ld face %ld", s->gettbuffindex(), s->getfontindex(),
             s->getfontsize() >> 16, s->getstyle());
    }
}

}  // namespace

long c_cofifdata::write_filter() {
    g_out.clear();
    host_sel::callback_t cb = get_call_back_function();
    c_textdocument td;
    get_textdocument(&td);
    long pages = 0, font_count = 0;
    td.get_page_font_num(&pages, &font_count);
    int top, left, bottom, right;
    td.getdocmargins(&top, &left, &bottom, &right);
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
    for (long i = 0; i < size / static_cast<long>(c_area::kRecordSize); ++i) read_area((*areas)[i], cb);

    c_object** objects = nullptr;
    get_object(&objects);
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(objects), &size);
    for (long i = 0; i < size / static_cast<long>(c_object::kRecordSize); ++i) {
        const c_object& o = (*objects)[i];
        emit("object type %ld at %ld area %ld table %ld", o.get_object_type(), o.get_text_buffer_location(),
             o.get_area_type(), o.get_table_no());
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
        bind(bih, cb, c_borderinfo::kRecordSize, &borders);
        emit("table %ld cells %ld borders %ld", t.get_table_no(), to ? to->getcells_in_table() : -1, borders);
        for (long c = 0; c < cells; ++c) {
            ci->get_nth_record(static_cast<unsigned>(c + 1));
            emit(" cell %ld %ld %ld %ld", ci->getcell_top(), ci->getcell_left(), ci->getcell_bottom(),
                 ci->getcell_right());
            read_area((*cah)[c], cb);
        }
    }

    c_vw_col_info** cols = nullptr;
    get_vw_cols(&cols);
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(cols), &size);
    for (long i = 0; i < size / static_cast<long>(c_vw_col_info::kBlockSize); ++i) {
        c_vw_col_info& block = (*cols)[i];
        block.setinterfacecallback(cb);
        block.get_nth_record(1);
        emit("section page %ld columns %ld width %ld", block.get_page_no(),
             block.gethandlesize() / static_cast<long>(c_vw_col_info::kColumnRecordSize),
             block.get_column_width() >> 16);
    }

    c_summary_info** sh = nullptr;
    get_summary(&sh);
    if (sh) {
        cofif_summary_information** rec = nullptr;
        (*sh)->getsummaryinfo(&rec);
        emit("title length %ld", tv::read_i16_le(*rec));
    }

    // Write the listing over whatever the file held.
    int fork = get_filerefnum();
    long result = cofif_oursetfileptr(0, 1, fork);
    long length = static_cast<long>(g_out.size());
    if (result == 0) result = cofif_ourwrite(g_out.data(), &length, fork);
    long long end = 0;
    if (result == 0 && cofif_ourgetfpos(fork, &end) == 0) cofif_ourseteof(fork, static_cast<long>(end));
    return result;
}
