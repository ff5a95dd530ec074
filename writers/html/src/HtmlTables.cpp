// Tables: each cofif table as a table of rows and cells laid on the grid of
// its cells' edges (cells spanning columns and rows), each cell's area
// written by the area writer.
#include <algorithm>
#include <map>
#include <set>

#include "HtmlWriter.h"
#include "frame/host_memory.h"
#include "text/text_common.h"

namespace html {
namespace {

// Tables open inside one another at one time. A table met when eight are already open is left out
// without an error, which ends the recursion.
constexpr long kMaxNesting = 8;
constexpr uint32_t kNoColour = 0x80FFFFFF;

// The cells are sorted before they are written, so each one keeps the number that leads back to
// its own area and info record.
struct cell_place {
    long index;  // into the table's cell lists
    Rect rect;   // top, left, bottom, right (points)
    uint32_t background;
    unsigned char placement;
};

}  // namespace

// The number a record carries is tried first, whatever the record's position. The result points
// into the block behind the handle, so it holds only while that block is neither moved nor
// resized.
c_table* c_html_filterfilter::find_table(long table_no) {
    if (tables_ == nullptr) return nullptr;
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(tables_), &size);
    const long count = size / static_cast<long>(c_table::kRecordSize);
    for (long i = 0; i < count; ++i)
        if (static_cast<long>((*tables_)[i].get_table_no()) == table_no) return &(*tables_)[i];
    // When no record carries the number, it is taken as a position counted from 1: with three
    // records, 2 gives the second and 4 gives nullptr.
    return table_no >= 1 && table_no <= count ? &(*tables_)[table_no - 1] : nullptr;
}

// A missing table, one nested too deep or one without a usable cell returns 0 with nothing
// written.
long c_html_filterfilter::html_write_table(long table_no, const Rect* origin_cell) {
    (void)origin_cell;
    c_table* table = find_table(table_no);
    if (table == nullptr || table_depth_ >= kMaxNesting) return 0;
    c_area** cell_areas = nullptr;
    c_cellinfo** info_handle = nullptr;
    c_borderinfo** border_handle = nullptr;
    table->get_cellareainfo(&cell_areas);
    table->get_cell_info(&info_handle);
    table->get_border_info(&border_handle);
    long area_size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(cell_areas), &area_size);
    const long area_count = area_size / static_cast<long>(c_area::kRecordSize);
    long info_count = 0;
    c_cellinfo* info = text_common::bind_iterator(cb_, info_handle, c_cellinfo::kRecordSize, &info_count);
    long border_count = 0;
    c_borderinfo* borders =
        text_common::bind_iterator(cb_, border_handle, c_borderinfo::kRecordSize, &border_count);
    if (area_count <= 0) return 0;

    std::vector<cell_place> cells;
    std::set<int> xs, ys;
    for (long k = 0; k < area_count; ++k) {
        cell_place c{};
        c.index = k;
        (*cell_areas)[k].get_cell_no(&c.rect);
        // Stands when the info list is shorter than the area list: white ground, and the zeroed
        // placement means top.
        c.background = 0xFFFFFF;
        if (info && k < info_count) {
            info->get_nth_record(static_cast<unsigned>(k + 1));
            c.background = info->get_cell_background_color_in_rgb();
            c.placement = info->get_cell_textplacement();
        }
        // A cell without width or height would span no column or row, so it is dropped before its
        // edges reach the grid.
        if (c.rect.right <= c.rect.left || c.rect.bottom <= c.rect.top) continue;
        xs.insert(c.rect.left), xs.insert(c.rect.right);
        ys.insert(c.rect.top), ys.insert(c.rect.bottom);
        cells.push_back(c);
    }
    if (cells.empty()) return 0;
    const std::vector<int> col(xs.begin(), xs.end()), row(ys.begin(), ys.end());
    // The edge looked for must be in the list, as each kept cell's edges are; the search gives its
    // position, not a nearest match.
    auto index_of = [](const std::vector<int>& v, int x) {
        return static_cast<long>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
    };
    // The writing loop starts a row whenever the top edge changes, so cells with the same top must
    // stand together, from left to right.
    std::stable_sort(cells.begin(), cells.end(), [](const cell_place& a, const cell_place& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    // The first border record that draws a line decides for the whole table: its colour goes on
    // the table and on each cell.
    bool ruled = false;
    uint32_t rule_colour = 0;
    for (long k = 0; borders && k < border_count && !ruled; ++k) {
        borders->get_nth_record(static_cast<unsigned>(k + 1));
        if (borders->getborder_type() != 6) {  // 6: no line
            ruled = true;
            rule_colour = borders->getline_color_in_rgb();
        }
    }

    // Raised only after the early returns. The cell loop leaves by break, so the matching
    // decrement is always reached.
    ++table_depth_;
    newline();
    open(cw::kTable);
    std::string classes = ruled ? "ruled" : "plain";
    // An indent of 36 gives the class "indent36", listed once so that html_write_css_file writes
    // one rule for it.
    if (table_indent_ > 0 && table_indent_ < 1000) {
        classes += " indent" + std::to_string(table_indent_);
        if (std::find(indent_classes_.begin(), indent_classes_.end(), table_indent_) == indent_classes_.end())
            indent_classes_.push_back(table_indent_);
    }
    // Cleared before the cells are written, so that a table inside a cell does not take over this
    // indent.
    table_indent_ = 0;
    attr_raw(cw::kClass, classes);
    attr_num(cw::kCellSpacing, 0);
    attr_num(cw::kCellPadding, 2);
    attr_num(cw::kWidth, px(col.back() - col.front()));
    if (ruled) attr_raw(cw::kStyle, "border-color:#" + hex6(rule_colour));
    close();
    // The grid's columns, so that the cells keep their widths.
    element(cw::kColumnGroup);
    for (size_t k = 0; k + 1 < col.size(); ++k) {
        open(cw::kColumn);
        // Each edge is converted before subtracting, so the widths add up to the pixel distance
        // between the outer edges.
        attr_num(cw::kWidth, px(col[k + 1]) - px(col[k]));
        close();
    }
    end(cw::kColumnGroup);
    long err = 0;
    long current_row = -1;
    for (const cell_place& c : cells) {
        if (err != 0) break;
        const long r = index_of(row, c.rect.top);
        if (r != current_row) {
            if (current_row >= 0) end(cw::kRow);
            newline();
            element(cw::kRow);
            current_row = r;
        }
        const long colspan = index_of(col, c.rect.right) - index_of(col, c.rect.left);
        const long rowspan = index_of(row, c.rect.bottom) - r;
        newline();
        open(cw::kCell);
        if (colspan > 1) attr_num(cw::kColSpan, colspan);
        if (rowspan > 1) attr_num(cw::kRowSpan, rowspan);
        attr_num(cw::kWidth, px(c.rect.right - c.rect.left));
        // A cell over several rows gets no height of its own; its rows set it.
        if (rowspan == 1) attr_num(cw::kHeight, px(c.rect.bottom - c.rect.top));
        attr_raw(cw::kVAlign, c.placement == 1 ? "middle" : c.placement == 2 ? "bottom" : "top");
        if (c.background != kNoColour && (c.background & 0xFF000000) == 0 &&
            (c.background & 0xFFFFFF) != 0xFFFFFF)
            attr_raw(cw::kBgColor, "#" + hex6(c.background));
        if (ruled) attr_raw(cw::kStyle, "border-color:#" + hex6(rule_colour));
        close();
        area_context ctx;
        ctx.in_table = true;
        ctx.cell = c.rect;
        ctx.table_no = table_no;
        // After a failure the cell, row and table are still closed, and the error is returned at
        // the end.
        err = html_generate_script_of_area(&(*cell_areas)[c.index], ctx);
        end(cw::kCell);
    }
    if (current_row >= 0) end(cw::kRow);
    end(cw::kTable);
    newline();
    --table_depth_;
    // An earlier error is kept rather than replaced by the result of the flush.
    if (err == 0) err = flush();
    return err;
}

// The table goes into a placed div whose corner is the smallest top and the smallest left among
// its cells, which may come from two different cells.
long c_html_filterfilter::positioned_table(c_object* object) {
    c_table* table = find_table(static_cast<long>(object->get_table_no()));
    if (table == nullptr) return 0;
    c_area** cell_areas = nullptr;
    table->get_cellareainfo(&cell_areas);
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(cell_areas), &size);
    const long count = size / static_cast<long>(c_area::kRecordSize);
    if (count <= 0) return 0;
    int top = 32767, left = 32767;
    for (long k = 0; k < count; ++k) {
        Rect r{};
        (*cell_areas)[k].get_cell_no(&r);
        top = std::min<int>(top, r.top);
        left = std::min<int>(left, r.left);
    }
    placed_div(top, left);
    long err = html_write_table(static_cast<long>(object->get_table_no()), nullptr);
    end(cw::kDiv);
    return err;
}

}  // namespace html
