// Area text: one text area (main text, header, footer, table cell, text
// box) as paragraphs with their classes, style runs as spans, links and
// destinations as anchors, and at each object placeholder the object
// itself (picture, table, page break, column break, tab).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "HtmlWriter.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "text/text_common.h"

namespace html {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kColumnBreak = 0x08;
constexpr long kTabWidth = 8;
constexpr long kMaxAreaDepth = 16;
// The target page of a link inside the document (64-bit).
constexpr size_t kTargetPageOff = 188;

// The area's annotation records (204 bytes each) as a byte range.
struct annotation_list {
    const unsigned char* records = nullptr;
    long count = 0;
};

}  // namespace

long c_html_filterfilter::find_objects(c_area* area, const area_context& ctx, std::vector<c_object*>* found) {
    found->clear();
    if (objects_ == nullptr) return 0;
    const uint32_t type = area->get_area_type(), section = area->get_section_no();
    for (long i = 0; i < object_count_; ++i) {
        c_object* o = &(*objects_)[i];
        if (o->get_area_type() != type || o->get_section_no() != section) continue;
        if (o->get_object_type() == c_object::kFurigana) continue;
        if (ctx.in_table) {
            Rect cell{};
            o->get_cell_no(&cell);
            Rect want = ctx.cell;
            if (!cofif_equalrects(&cell, &want) || static_cast<long>(o->get_table_no()) != ctx.table_no)
                continue;
        }
        found->push_back(o);
    }
    // Text order; objects at one position keep their list order.
    std::stable_sort(found->begin(), found->end(), [](c_object* a, c_object* b) {
        return a->get_text_buffer_location() < b->get_text_buffer_location();
    });
    return 0;
}

long c_html_filterfilter::html_generate_script_of_area(c_area* area, const area_context& ctx) {
    // Areas nest through tables and text boxes; a document whose boxes
    // name one another goes no deeper than this.
    if (area_depth_ >= kMaxAreaDepth) return 0;
    ++area_depth_;
    const long result = generate_area(area, ctx);
    --area_depth_;
    return result;
}

namespace {

// One area's text as it is written: the area's records, where the walk
// stands, and the paragraph and style run being written.
struct area_walk {
    explicit area_walk(c_html_filterfilter& writer) : w(writer) {}

    // Reads the area's records; false when it has no text or no style runs
    // to write (nothing is changed then).
    bool bind(c_area* area, const c_html_filterfilter::area_context& ctx);
    // Every paragraph from where the walk stands, then the writer's state
    // back as it was.
    long write();

    // ---- the area's records
    void bind_annotations(c_area* area);
    void bind_objects(c_area* area, const c_html_filterfilter::area_context& ctx);
    void bind_paragraph_starts(c_ptobuf* map, long map_count);
    // ---- annotations
    long handle_anchors(long at);
    long next_anchor() const;
    // ---- paragraphs
    long write_paragraph(size_t p);
    void paragraph_class(size_t p, long from);
    void paragraph_tabs(long from);
    void open_stop(long width);
    void close_stop();
    void end_link();
    // ---- style runs and their bytes
    long write_run(long pos);
    long write_byte(long i);
    long flush_piece(long upto);
    void restyle() { w.html_write_style_for_stylesheet(w.style_index(style), style); }
    long at_anchor(long i);
    long at_right_tab(long i);
    long at_tab(long i);
    long at_object(long i, unsigned char b);

    c_html_filterfilter& w;
    // A copy, so that the placeholders can carry their object codes
    // without touching the document.
    std::vector<unsigned char> text;
    long text_size = 0;
    c_style* runs = nullptr;
    long run_count = 0;
    c_para* paras = nullptr;
    annotation_list notes;
    long note_cursor = 0;
    std::vector<c_object*> objects;
    std::vector<long> object_at;
    size_t object_cursor = 0;
    // Paragraph starts (and the text's end) with their paragraph numbers;
    // the style runs' starts.
    std::vector<long> starts, numbers, run_start;
    bool main_text = false;
    const unsigned char* saved_next = nullptr;
    const unsigned char* saved_end = nullptr;
    long position = 0;
    bool stop = false;  // a page break ends the main text here

    // The paragraph being written.
    long para_end = 0;
    long para_style = 0;
    bool right_tab = false;
    std::vector<long> stops;  // points from the first line's start
    long last_tab = -1;
    bool tab_open = false;
    long tabs_left = 0, tab_number = 0;
    bool stop_open = false;
    // The style run being written and the start of its bytes not yet
    // written.
    stylerecord style{};
    long run_pos = 0;   // the run's first byte
    long next_pos = 0;  // where the walk goes on after the run
    long piece = 0;
};

bool area_walk::bind(c_area* area, const c_html_filterfilter::area_context& ctx) {
    char** text_handle = nullptr;
    area->get_text(&text_handle);
    cofif_ourgethandlesize(w.cb_, text_handle, &text_size);
    if (text_size <= 0) return false;
    text.assign(reinterpret_cast<unsigned char*>(*text_handle),
                reinterpret_cast<unsigned char*>(*text_handle) + text_size);

    c_style** style_handle = nullptr;
    c_ptobuf** map_handle = nullptr;
    c_para** para_handle = nullptr;
    area->get_style(&style_handle);
    area->get_ptobuff(&map_handle);
    area->get_pararec(&para_handle);
    long map_count = 0, para_count = 0;
    runs = text_common::bind_iterator(w.cb_, style_handle, c_style::kRecordSize, &run_count);
    c_ptobuf* map = text_common::bind_iterator(w.cb_, map_handle, c_ptobuf::kRecordSize, &map_count);
    paras = text_common::bind_iterator(w.cb_, para_handle, c_para::kRecordSize, &para_count);
    if (runs == nullptr || run_count <= 0) return false;

    // Unicode substitutions of this area.
    cofif_unicode_data** unicode = nullptr;
    area->get_unicodedata_handle(&unicode);
    long unicode_size = 0;
    cofif_ourgethandlesize(w.cb_, reinterpret_cast<char**>(unicode), &unicode_size);
    saved_next = w.unicode_next_;
    saved_end = w.unicode_end_;
    w.unicode_next_ = unicode_size > 0 ? reinterpret_cast<const unsigned char*>(*unicode) : nullptr;
    w.unicode_end_ = w.unicode_next_ ? w.unicode_next_ + (unicode_size / 12) * 12 : nullptr;

    bind_annotations(area);
    bind_objects(area, ctx);
    bind_paragraph_starts(map, map_count);
    run_start.resize(static_cast<size_t>(run_count));
    for (long k = 0; k < run_count; ++k) {
        runs->get_nth_record(static_cast<unsigned>(k + 1));
        run_start[static_cast<size_t>(k)] = static_cast<long>(runs->gettbuffindex());
    }
    return true;
}

// Annotations anchored in this area.
void area_walk::bind_annotations(c_area* area) {
    cofif_annotation_data** h = nullptr;
    area->get_annotation_handle(&h);
    long size = 0;
    cofif_ourgethandlesize(w.cb_, reinterpret_cast<char**>(h), &size);
    if (size >= static_cast<long>(annotation_layout::kSize)) {
        notes.records = reinterpret_cast<const unsigned char*>(*h);
        notes.count = size / static_cast<long>(annotation_layout::kSize);
    }
}

// The area's objects in text order; each placeholder carries its object's
// code.
void area_walk::bind_objects(c_area* area, const c_html_filterfilter::area_context& ctx) {
    w.find_objects(area, ctx, &objects);
    main_text = area->get_area_type() == c_area::kMainText && !ctx.in_table && !ctx.positioned_box;
    object_cursor = main_text ? static_cast<size_t>(w.consumed_objects_) : 0;
    object_at.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const long at = static_cast<long>(objects[i]->get_text_buffer_location());
        object_at[i] = at;
        if (at >= 0 && at < text_size)
            text[static_cast<size_t>(at)] = static_cast<unsigned char>(objects[i]->get_object_type());
    }
}

// Paragraph starts: map record k starts paragraph k; the last record only
// marks the end of the text.
void area_walk::bind_paragraph_starts(c_ptobuf* map, long map_count) {
    for (long k = 0; map && k < map_count; ++k) {
        map->get_nth_record(static_cast<unsigned>(k + 1));
        starts.push_back(static_cast<long>(map->get_tbuf_index()));
        numbers.push_back(static_cast<long>(map->get_pnum()));
    }
    if (starts.empty() || starts.front() != 0) {
        starts.insert(starts.begin(), 0);
        numbers.insert(numbers.begin(), 0);
    }
    if (starts.back() < text_size) {
        starts.push_back(text_size);
        numbers.push_back(0);
    }
}

long area_walk::write() {
    position = main_text ? w.resume_position_ : 0;
    // Only the main text's pages break (a footer written at a break leaves
    // it pending).
    if (main_text) w.page_break_pending_ = false;
    long err = 0;
    for (size_t p = 0; p + 1 < starts.size() && err == 0 && !stop; ++p) err = write_paragraph(p);
    if (main_text && !stop) w.resume_position_ = text_size;
    end_link();
    w.unicode_next_ = saved_next;
    w.unicode_end_ = saved_end;
    if (err == 0) err = w.flush();
    return err;
}

// The annotations anchored at a position: a link opens its anchor, a note
// becomes its pop-up.
long area_walk::handle_anchors(long at) {
    while (notes.records && note_cursor < notes.count &&
           tv::load_le<int64_t>(notes.records + note_cursor * annotation_layout::kSize) < at)
        ++note_cursor;
    while (notes.records && note_cursor < notes.count &&
           tv::load_le<int64_t>(notes.records + note_cursor * annotation_layout::kSize) == at) {
        const unsigned char* rec = notes.records + note_cursor * annotation_layout::kSize;
        ++note_cursor;
        ++w.annotation_number_;
        if (tv::load_le<uint32_t>(rec + annotation_layout::kKindOff) != annotation_layout::kKindLink) {
            if (w.annotation_area_ >= 0)
                if (long e = w.html_process_annotation(rec)) return e;
            continue;
        }
        if (w.link_open_) continue;
        const std::string target = w.link_target(rec);
        if (target.empty()) continue;
        w.open(cw::kAnchor);
        w.attr(cw::kHref, target);
        w.close();
        w.link_open_ = true;
    }
    return 0;
}

long area_walk::next_anchor() const {
    return notes.records && note_cursor < notes.count
               ? static_cast<long>(
                     tv::load_le<int64_t>(notes.records + note_cursor * annotation_layout::kSize))
               : -1;
}

long area_walk::write_paragraph(size_t p) {
    const long para_start = starts[p];
    para_end = std::min(starts[p + 1], text_size);
    if (para_end <= position || para_start < 0 || para_start >= para_end) return 0;
    long pos = std::max(para_start, position);
    paragraph_class(p, pos);
    w.html_write_para_for_stylesheet(para_style);
    paragraph_tabs(pos);
    // Runs of the paragraph.
    long err = 0;
    while (pos < para_end && err == 0 && !stop) {
        err = write_run(pos);
        pos = next_pos;
    }
    if (stop_open && !stop) {
        end_link();
        close_stop();
    }
    if (tab_open) w.end(cw::kSpan);
    if (!stop) position = para_end;
    if (w.out_.size() > 8192 && err == 0) err = w.flush();
    return err;
}

// The paragraph's class, its tab stops and whether its last tab aligns
// right; a table keeps its paragraph's indent instead.
void area_walk::paragraph_class(size_t p, long from) {
    para_style = 0;
    right_tab = false;
    w.table_indent_ = 0;
    stops.clear();
    if (!paras) return;
    paras->get_nth_record(static_cast<unsigned>(numbers[p] + 1));
    const pararecord record = c_html_filterfilter::html_get_para_record(paras);
    if (text[static_cast<size_t>(from)] != c_object::kTable) {
        para_style = w.para_index(record);
        right_tab = w.last_tab_aligns_right(paras);
        stops = w.tab_stops(paras, record.left + record.indent);
        if (right_tab && !stops.empty()) stops.pop_back();  // the last tab's
    } else {
        w.table_indent_ = record.left;
    }
}

// The text after the last tab of a paragraph whose last tab stop aligns
// right (a contents line's page number) stands at the right. Every other
// tab goes to the paragraph's next stop: the text up to it stands in a box
// at least as wide as the room to that stop.
void area_walk::paragraph_tabs(long from) {
    last_tab = -1;
    for (long k = from; right_tab && k < para_end; ++k)
        if (text[static_cast<size_t>(k)] == kTab) last_tab = k;
    tab_open = false;
    tabs_left = 0;
    tab_number = 0;
    for (long k = from; k < para_end; ++k) tabs_left += text[static_cast<size_t>(k)] == kTab && k != last_tab;
    stop_open = false;
    if (tabs_left > 0 && !stops.empty()) open_stop(stops[0]);
}

void area_walk::open_stop(long width) {
    if (width <= 0) return;
    if (std::find(w.tab_classes_.begin(), w.tab_classes_.end(), width) == w.tab_classes_.end())
        w.tab_classes_.push_back(width);
    w.open(cw::kSpan);
    w.attr_raw(cw::kClass, "tab" + std::to_string(width));
    w.close();
    stop_open = true;
}

void area_walk::close_stop() {
    if (!stop_open) return;
    w.end(cw::kSpan);
    stop_open = false;
}

void area_walk::end_link() {
    if (!w.link_open_) return;
    w.end(cw::kAnchor);
    w.link_open_ = false;
}

// The style run at `pos`, byte by byte; next_pos is where the walk goes on
// (at a page break that stops it, or past the run).
long area_walk::write_run(long pos) {
    long r =
        static_cast<long>(std::upper_bound(run_start.begin(), run_start.end(), pos) - run_start.begin()) - 1;
    if (r < 0) r = 0;
    const long run_end =
        std::min(r + 1 < run_count ? run_start[static_cast<size_t>(r + 1)] : para_end, para_end);
    runs->get_nth_record(static_cast<unsigned>(r + 1));
    style = c_html_filterfilter::html_get_style_record(runs);
    const long end_of_run = std::max(run_end, pos + 1);
    run_pos = pos;
    next_pos = end_of_run;

    long err = handle_anchors(pos);
    if (err != 0) return err;

    restyle();
    // The run's bytes, object by object.
    piece = pos;
    long i = pos;
    for (; i < end_of_run && i < para_end && err == 0 && !stop; ++i) {
        err = write_byte(i);
        if (err != 0 || stop) break;
    }
    if (err == 0 && !stop) err = flush_piece(std::min(i, para_end));
    if (!stop) w.close_for_style_changes(style);
    // A link goes round the run it is anchored at.
    end_link();
    if (stop) next_pos = i;
    return err;
}

long area_walk::flush_piece(long upto) {
    long e = 0;
    if (upto > piece) e = w.html_write_text(text.data() + piece, upto - piece, piece);
    piece = upto;
    return e;
}

long area_walk::write_byte(long i) {
    const unsigned char b = text[static_cast<size_t>(i)];
    if (i > run_pos && next_anchor() == i)
        if (long err = at_anchor(i); err != 0) return err;
    while (object_cursor < objects.size() && object_at[object_cursor] < i) ++object_cursor;
    const bool is_object = object_cursor < objects.size() && object_at[object_cursor] == i;
    if (is_object) return at_object(i, b);
    if (b == kCR) {
        const long err = flush_piece(i);
        piece = i + 1;
        return err;
    }
    if (b == kTab && i == last_tab) return at_right_tab(i);
    if (b == kTab) return at_tab(i);
    return 0;
}

// An annotation anchored inside the run: the text before it, then its
// anchors, under the run's style again.
long area_walk::at_anchor(long i) {
    long err = flush_piece(i);
    w.close_for_style_changes(style);
    if (err == 0) err = handle_anchors(i);
    if (err != 0) return err;
    restyle();
    return 0;
}

// The last tab of a paragraph whose last stop aligns right: what follows
// stands at the right.
long area_walk::at_right_tab(long i) {
    const long err = flush_piece(i);
    w.close_for_style_changes(style);
    end_link();
    close_stop();
    w.open(cw::kSpan);
    w.attr_raw(cw::kClass, "tabright");
    w.close();
    tab_open = true;
    restyle();
    piece = i + 1;
    return err;
}

// A tab: to the paragraph's next stop, or past its stops a run of blanks.
long area_walk::at_tab(long i) {
    const long err = flush_piece(i);
    const long n = tab_number++;
    --tabs_left;
    if (n >= static_cast<long>(stops.size())) {
        w.open_pending_span();
        for (long t = 0; t < kTabWidth; ++t) w.raw(w.utf8_ ? "\xC2\xA0" : "&#160;");
        w.last_blank_ = true;
        piece = i + 1;
        return err;
    }
    w.close_for_style_changes(style);
    end_link();
    const bool boxed = stop_open;
    close_stop();
    if (!boxed) w.raw(w.utf8_ ? "\xC2\xA0" : "&#160;");  // no room to a stop: one blank
    if (tabs_left > 0 && n + 1 < static_cast<long>(stops.size()))
        open_stop(stops[static_cast<size_t>(n + 1)] - stops[static_cast<size_t>(n)]);
    restyle();
    w.last_blank_ = true;
    piece = i + 1;
    return err;
}

// The object at a placeholder: a picture in the line, a drawing or text box,
// a table, a column break, or a page break that ends the main text here.
long area_walk::at_object(long i, unsigned char b) {
    long err = flush_piece(i);
    piece = i + 1;
    if (b != kColumnBreak && b != c_object::kPageBreak && b != c_object::kTable && b != c_object::kGraphic &&
        b != c_object::kInlinePicture && b != c_object::kSectionBreak) {
        // Other objects (notes, fields) stand for nothing here.
        ++object_cursor;
        if (main_text) ++w.consumed_objects_;
        return err;
    }
    if (err != 0) return err;
    c_object* object = objects[object_cursor];
    const bool inline_picture = (b == c_object::kGraphic || b == c_object::kInlinePicture) &&
                                !object->get_floating() && !object->get_base();
    if (stop_open && b != kColumnBreak && !inline_picture) {
        // A table, a break or a drawing ends the tab stops' boxes (they hold
        // a line's text and pictures only).
        w.close_for_style_changes(style);
        end_link();
        close_stop();
        tabs_left = 0;
    }
    ++object_cursor;
    if (main_text) ++w.consumed_objects_;
    if (inline_picture) {
        w.open_pending_span();
        if (!w.only_text_ && (w.pictures_ || w.only_images_)) err = w.html_process_pict_data(object);
        return err;
    }
    w.close_for_style_changes(style);
    if (b == c_object::kGraphic || b == c_object::kInlinePicture) {
        // A drawing or text box may hold paragraphs of its own.
        if (!w.only_text_) err = w.html_process_pict_data(object);
        if (err == 0) restyle();
        return err;
    }
    if (b == c_object::kTable) {
        err = w.flush();
        if (err == 0) err = w.html_write_table(static_cast<long>(object->get_table_no()), nullptr);
    } else if (b == kColumnBreak) {
        w.newline();
        w.open(cw::kDiv);
        w.attr_raw(cw::kClass, "columnbreak");
        w.close();
        w.end(cw::kDiv);
    } else if (main_text) {
        // A page break (or an object that ends the text here).
        w.resume_position_ = i + 1;
        stop = true;
        w.page_break_pending_ = b == c_object::kPageBreak;
        return 0;
    }
    if (err == 0) {
        w.html_write_para_for_stylesheet(para_style);
        restyle();
    }
    return err;
}

}  // namespace

long c_html_filterfilter::generate_area(c_area* area, const area_context& ctx) {
    area_walk walk(*this);
    if (!walk.bind(area, ctx)) return 0;
    return walk.write();
}

std::vector<long> c_html_filterfilter::tab_stops(c_para* para, long origin) const {
    std::vector<long> stops;
    const long count = para->get_num_of_tabs();
    int** tabs = para->get_tabinfo();
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(tabs), &size);
    // Entries: position (whole points from the margin) in the high half.
    for (long k = 0; k < std::min(count, size / 4); ++k)
        stops.push_back((tv::load_le<int32_t>(reinterpret_cast<const char*>(*tabs) + k * 4) >> 16) - origin);
    return stops;
}

bool c_html_filterfilter::last_tab_aligns_right(c_para* para) const {
    const long count = para->get_num_of_tabs();
    int** tabs = para->get_tabinfo();
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(tabs), &size);
    const long last = std::min(count, size / 4) - 1;
    if (last < 0) return false;
    // Tab entries: position in the high half, the kind in bits 0-3.
    const int kind = tv::load_le<int32_t>(reinterpret_cast<const char*>(*tabs) + last * 4) & 0xF;
    return kind == c_para::kTabRight || kind == c_para::kTabDecimal;
}

std::string c_html_filterfilter::link_target(const unsigned char* record) {
    auto page_target = [&](long page) {
        return file_per_page_ ? page_file_name(page)
                              : resource_string(str::kPageAnchor) + std::to_string(page);
    };
    const std::string target = utf16_block(tv::load_ptr<char**>(record + annotation_layout::kExtraOff));
    if (target.empty()) {
        // A link inside the document: its target page.
        const long page = static_cast<long>(tv::load_le<int64_t>(record + kTargetPageOff));
        return page > 0 ? page_target(page) : std::string();
    }
    if (target.rfind("#page=", 0) == 0) {
        const long page = std::atol(target.c_str() + 6);
        return page > 0 ? page_target(page) : std::string();
    }
    return safe_link(target);
}

long c_html_filterfilter::html_process_pict_data(c_object* object) {
    char** data = object->get_object_hndl();
    if (data == nullptr || *data == nullptr) return 0;  // a picture without data is passed over
    if (object->get_floating() || object->get_base()) return html_pci_processor(object, area_positioned_);
    cofif_image_object_file_information* info = object->get_image_file_info();
    if (info == nullptr) return 0;
    std::string name;
    if (long err = copy_picture(info->file, &name)) return err;
    return picture_tag(name, object->get_hsize(), object->get_vsize(), false);
}

}  // namespace html
