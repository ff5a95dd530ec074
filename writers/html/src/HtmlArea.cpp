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

long c_html_filterfilter::generate_area(c_area* area, const area_context& ctx) {
    char** text_handle = nullptr;
    area->get_text(&text_handle);
    long text_size = 0;
    cofif_ourgethandlesize(cb_, text_handle, &text_size);
    if (text_size <= 0) return 0;
    // A copy, so that the placeholders can carry their object codes
    // without touching the document.
    std::vector<unsigned char> text(reinterpret_cast<unsigned char*>(*text_handle),
                                    reinterpret_cast<unsigned char*>(*text_handle) + text_size);

    c_style** style_handle = nullptr;
    c_ptobuf** map_handle = nullptr;
    c_para** para_handle = nullptr;
    area->get_style(&style_handle);
    area->get_ptobuff(&map_handle);
    area->get_pararec(&para_handle);
    long run_count = 0, map_count = 0, para_count = 0;
    c_style* runs = text_common::bind_iterator(cb_, style_handle, c_style::kRecordSize, &run_count);
    c_ptobuf* map = text_common::bind_iterator(cb_, map_handle, c_ptobuf::kRecordSize, &map_count);
    c_para* paras = text_common::bind_iterator(cb_, para_handle, c_para::kRecordSize, &para_count);
    if (runs == nullptr || run_count <= 0) return 0;

    // Unicode substitutions of this area.
    cofif_unicode_data** unicode = nullptr;
    area->get_unicodedata_handle(&unicode);
    long unicode_size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(unicode), &unicode_size);
    const unsigned char* saved_next = unicode_next_;
    const unsigned char* saved_end = unicode_end_;
    unicode_next_ = unicode_size > 0 ? reinterpret_cast<const unsigned char*>(*unicode) : nullptr;
    unicode_end_ = unicode_next_ ? unicode_next_ + (unicode_size / 12) * 12 : nullptr;

    // Annotations anchored in this area.
    annotation_list notes;
    {
        cofif_annotation_data** h = nullptr;
        area->get_annotation_handle(&h);
        long size = 0;
        cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(h), &size);
        if (size >= static_cast<long>(annotation_layout::kSize)) {
            notes.records = reinterpret_cast<const unsigned char*>(*h);
            notes.count = size / static_cast<long>(annotation_layout::kSize);
        }
    }
    long note_cursor = 0;

    std::vector<c_object*> objects;
    find_objects(area, ctx, &objects);
    const bool main_text = area->get_area_type() == c_area::kMainText && !ctx.in_table && !ctx.positioned_box;
    size_t object_cursor = main_text ? static_cast<size_t>(consumed_objects_) : 0;
    std::vector<long> object_at(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const long at = static_cast<long>(objects[i]->get_text_buffer_location());
        object_at[i] = at;
        if (at >= 0 && at < text_size)
            text[static_cast<size_t>(at)] = static_cast<unsigned char>(objects[i]->get_object_type());
    }

    // Paragraph starts: map record k starts paragraph k; the last record
    // only marks the end of the text.
    std::vector<long> starts;
    std::vector<long> numbers;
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
    std::vector<long> run_start(static_cast<size_t>(run_count));
    for (long k = 0; k < run_count; ++k) {
        runs->get_nth_record(static_cast<unsigned>(k + 1));
        run_start[static_cast<size_t>(k)] = static_cast<long>(runs->gettbuffindex());
    }

    // The annotations anchored at a position: a link opens its anchor, a
    // note becomes its pop-up.
    auto handle_anchors = [&](long at) -> long {
        while (notes.records && note_cursor < notes.count &&
               tv::load_le<int64_t>(notes.records + note_cursor * annotation_layout::kSize) < at)
            ++note_cursor;
        while (notes.records && note_cursor < notes.count &&
               tv::load_le<int64_t>(notes.records + note_cursor * annotation_layout::kSize) == at) {
            const unsigned char* rec = notes.records + note_cursor * annotation_layout::kSize;
            ++note_cursor;
            ++annotation_number_;
            if (tv::load_le<uint32_t>(rec + annotation_layout::kKindOff) != annotation_layout::kKindLink) {
                if (annotation_area_ >= 0)
                    if (long e = html_process_annotation(rec)) return e;
                continue;
            }
            if (link_open_) continue;
            const std::string target = link_target(rec);
            if (target.empty()) continue;
            open(cw::kAnchor);
            attr(cw::kHref, target);
            close();
            link_open_ = true;
        }
        return 0;
    };
    auto next_anchor = [&]() -> long {
        return notes.records && note_cursor < notes.count
                   ? static_cast<long>(
                         tv::load_le<int64_t>(notes.records + note_cursor * annotation_layout::kSize))
                   : -1;
    };

    long position = main_text ? resume_position_ : 0;
    // Only the main text's pages break (a footer written at a break leaves
    // it pending).
    if (main_text) page_break_pending_ = false;
    long err = 0;
    bool stop = false;
    for (size_t p = 0; p + 1 < starts.size() && err == 0 && !stop; ++p) {
        const long para_start = starts[p], para_end = std::min(starts[p + 1], text_size);
        if (para_end <= position || para_start < 0 || para_start >= para_end) continue;
        // The paragraph's class.
        long para_style = 0;
        bool right_tab = false;
        table_indent_ = 0;
        std::vector<long> stops;  // points from the first line's start
        if (paras) {
            paras->get_nth_record(static_cast<unsigned>(numbers[p] + 1));
            const pararecord record = html_get_para_record(paras);
            if (text[static_cast<size_t>(std::max(para_start, position))] != c_object::kTable) {
                para_style = para_index(record);
                right_tab = last_tab_aligns_right(paras);
                stops = tab_stops(paras, record.left + record.indent);
                if (right_tab && !stops.empty()) stops.pop_back();  // the last tab's
            } else {
                // A table keeps its paragraph's indent.
                table_indent_ = record.left;
            }
        }
        html_write_para_for_stylesheet(para_style);
        long pos = std::max(para_start, position);
        // The text after the last tab of a paragraph whose last tab stop
        // aligns right (a contents line's page number) stands at the right.
        long last_tab = -1;
        for (long k = pos; right_tab && k < para_end; ++k)
            if (text[static_cast<size_t>(k)] == kTab) last_tab = k;
        bool tab_open = false;
        // Every other tab goes to the paragraph's next stop: the text up to
        // it stands in a box at least as wide as the room to that stop.
        long tabs_left = 0, tab_number = 0;
        for (long k = pos; k < para_end; ++k)
            tabs_left += text[static_cast<size_t>(k)] == kTab && k != last_tab;
        bool stop_open = false;
        auto open_stop = [&](long width) {
            if (width <= 0) return;
            if (std::find(tab_classes_.begin(), tab_classes_.end(), width) == tab_classes_.end())
                tab_classes_.push_back(width);
            open(cw::kSpan);
            attr_raw(cw::kClass, "tab" + std::to_string(width));
            close();
            stop_open = true;
        };
        auto close_stop = [&]() {
            if (!stop_open) return;
            end(cw::kSpan);
            stop_open = false;
        };
        if (tabs_left > 0 && !stops.empty()) open_stop(stops[0]);
        // Runs of the paragraph.
        while (pos < para_end && err == 0 && !stop) {
            long r = static_cast<long>(std::upper_bound(run_start.begin(), run_start.end(), pos) -
                                       run_start.begin()) -
                     1;
            if (r < 0) r = 0;
            const long run_end =
                std::min(r + 1 < run_count ? run_start[static_cast<size_t>(r + 1)] : para_end, para_end);
            runs->get_nth_record(static_cast<unsigned>(r + 1));
            const stylerecord style = html_get_style_record(runs);
            const long end_of_run = std::max(run_end, pos + 1);

            if (err == 0) err = handle_anchors(pos);
            if (err != 0) break;

            html_write_style_for_stylesheet(style_index(style), style);
            // The run's bytes, object by object.
            long piece = pos;
            long i = pos;
            auto flush_piece = [&](long upto) -> long {
                long e = 0;
                if (upto > piece) e = html_write_text(text.data() + piece, upto - piece, piece);
                piece = upto;
                return e;
            };
            for (; i < end_of_run && i < para_end && err == 0 && !stop; ++i) {
                const unsigned char b = text[static_cast<size_t>(i)];
                if (i > pos && next_anchor() == i) {
                    err = flush_piece(i);
                    close_for_style_changes(style);
                    if (err == 0) err = handle_anchors(i);
                    if (err != 0) break;
                    html_write_style_for_stylesheet(style_index(style), style);
                }
                while (object_cursor < objects.size() && object_at[object_cursor] < i) ++object_cursor;
                const bool is_object = object_cursor < objects.size() && object_at[object_cursor] == i;
                if (b == kCR && !is_object) {
                    err = flush_piece(i);
                    piece = i + 1;
                    continue;
                }
                if (b == kTab && !is_object && i == last_tab) {
                    err = flush_piece(i);
                    close_for_style_changes(style);
                    if (link_open_) {
                        end(cw::kAnchor);
                        link_open_ = false;
                    }
                    close_stop();
                    open(cw::kSpan);
                    attr_raw(cw::kClass, "tabright");
                    close();
                    tab_open = true;
                    html_write_style_for_stylesheet(style_index(style), style);
                    piece = i + 1;
                    continue;
                }
                if (b == kTab && !is_object) {
                    err = flush_piece(i);
                    const long n = tab_number++;
                    --tabs_left;
                    if (n >= static_cast<long>(stops.size())) {
                        // Past the paragraph's stops: a run of blanks.
                        open_pending_span();
                        for (long t = 0; t < kTabWidth; ++t) raw(utf8_ ? "\xC2\xA0" : "&#160;");
                        last_blank_ = true;
                        piece = i + 1;
                        continue;
                    }
                    close_for_style_changes(style);
                    if (link_open_) {
                        end(cw::kAnchor);
                        link_open_ = false;
                    }
                    const bool boxed = stop_open;
                    close_stop();
                    if (!boxed) raw(utf8_ ? "\xC2\xA0" : "&#160;");  // no room to a stop: one blank
                    if (tabs_left > 0 && n + 1 < static_cast<long>(stops.size()))
                        open_stop(stops[static_cast<size_t>(n + 1)] - stops[static_cast<size_t>(n)]);
                    html_write_style_for_stylesheet(style_index(style), style);
                    last_blank_ = true;
                    piece = i + 1;
                    continue;
                }
                if (!is_object) continue;
                if (b != kColumnBreak && b != c_object::kPageBreak && b != c_object::kTable &&
                    b != c_object::kGraphic && b != c_object::kInlinePicture &&
                    b != c_object::kSectionBreak) {
                    // Other objects (notes, fields) stand for nothing here.
                    err = flush_piece(i);
                    piece = i + 1;
                    ++object_cursor;
                    if (main_text) ++consumed_objects_;
                    continue;
                }
                err = flush_piece(i);
                piece = i + 1;
                if (err != 0) break;
                c_object* object = objects[object_cursor];
                const bool inline_picture = (b == c_object::kGraphic || b == c_object::kInlinePicture) &&
                                            !object->get_floating() && !object->get_base();
                if (stop_open && b != kColumnBreak && !inline_picture) {
                    // A table, a break or a drawing ends the tab stops' boxes
                    // (they hold a line's text and pictures only).
                    close_for_style_changes(style);
                    if (link_open_) {
                        end(cw::kAnchor);
                        link_open_ = false;
                    }
                    close_stop();
                    tabs_left = 0;
                }
                ++object_cursor;
                if (main_text) ++consumed_objects_;
                if (inline_picture) {
                    open_pending_span();
                    if (!only_text_ && (pictures_ || only_images_)) err = html_process_pict_data(object);
                    continue;
                }
                close_for_style_changes(style);
                if (b == c_object::kGraphic || b == c_object::kInlinePicture) {
                    // A drawing or text box may hold paragraphs of its own.
                    if (!only_text_) err = html_process_pict_data(object);
                    if (err == 0) html_write_style_for_stylesheet(style_index(style), style);
                    continue;
                }
                if (b == c_object::kTable) {
                    err = flush();
                    if (err == 0) err = html_write_table(static_cast<long>(object->get_table_no()), nullptr);
                } else if (b == kColumnBreak) {
                    newline();
                    open(cw::kDiv);
                    attr_raw(cw::kClass, "columnbreak");
                    close();
                    end(cw::kDiv);
                } else if (main_text) {
                    // A page break (or an object that ends the text here).
                    resume_position_ = i + 1;
                    stop = true;
                    page_break_pending_ = b == c_object::kPageBreak;
                    break;
                }
                if (err == 0 && !stop) {
                    html_write_para_for_stylesheet(para_style);
                    html_write_style_for_stylesheet(style_index(style), style);
                }
            }
            if (err == 0 && !stop) err = flush_piece(std::min(i, para_end));
            if (!stop) close_for_style_changes(style);
            if (link_open_) {
                // A link goes round the run it is anchored at.
                end(cw::kAnchor);
                link_open_ = false;
            }
            pos = stop ? i : end_of_run;
        }
        if (stop_open && !stop) {
            if (link_open_) {
                end(cw::kAnchor);
                link_open_ = false;
            }
            close_stop();
        }
        if (tab_open) end(cw::kSpan);
        if (!stop) position = para_end;
        if (out_.size() > 8192 && err == 0) err = flush();
    }
    if (main_text && !stop) resume_position_ = text_size;
    if (link_open_) {
        end(cw::kAnchor);
        link_open_ = false;
    }
    unicode_next_ = saved_next;
    unicode_end_ = saved_end;
    if (err == 0) err = flush();
    return err;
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
