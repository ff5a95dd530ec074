// Tables: rows found from the cells' rectangles, a cell reaching over
// several rows as a vertically merged cell with continuation cells below,
// each cell edge bordered by the border line lying on it, and each cell's
// text written by the area script in table mode.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "RtfArea.h"
#include "RtfInternal.h"
#include "frame/text_direction.h"
#include "wordprep/wordprep.h"

namespace rtf {
namespace {

struct Cell {
    long index;  // delivered order: the cell area of the same index holds its text
    short top, left, bottom, right;
    unsigned char placement, vertical, diagonal, diagonal_width;
    uint32_t background, diagonal_rgb;
};

struct Line {
    short x1, y1, x2, y2;
    unsigned char type, width, hundredths;
    uint32_t rgb;
};

constexpr unsigned char kNoLine = 6;

// The style word of a border line type: 3 is the double rule under a
// total, \brdrdb. A dashed or dotted rule's type is its pen style's code
// (2 dots, 11 long dashes, 12 dash-dot, 13 dash-dot-dot, 26 dashes), as
// the other writers read it: dots set as \brdrdb drew a dotted rule
// between a term's courses and its totals as a double one, and each such
// row grew by the second line.
long border_style_word(unsigned char type) {
    static const long kWords[30] = {521,  750,  557,  722,  1011, 1010, 521,  558,  310,  558,
                                    751,  558,  1010, 1011, 1003, 1010, 1011, 1035, 1005, 1004,
                                    1036, 1007, 1006, 1037, 752,  1008, 310,  1043, 1009, 1023};
    return type < 30 ? kWords[type] : cw::kBorderLine;
}

// The line lying on an edge from (ax, ay) to (bx, by) and covering at least
// half of it; null when none does.
const Line* line_on_edge(const std::vector<Line>& lines, bool horizontal, short at, short from, short to) {
    const long length = to - from;
    for (const Line& l : lines) {
        if (horizontal ? (l.y1 != at || l.y2 != at) : (l.x1 != at || l.x2 != at)) continue;
        short a = horizontal ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
        short b = horizontal ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
        long overlap = std::min<long>(b, to) - std::max<long>(a, from);
        if (length <= 0 ? (a <= from && b >= to) : overlap * 2 >= length) return &l;
    }
    return nullptr;
}

// The table's cells in delivered order.
std::vector<Cell> read_cells(const rtf_write_iorec& io, c_cellinfo** handle) {
    std::vector<Cell> cells;
    if (handle == nullptr) return cells;
    c_cellinfo* c = *handle;
    c->setinterfacecallback(io.callback);
    long n = c->gethandlesize() / static_cast<long>(c_cellinfo::kRecordSize);
    for (long k = 1; k <= n; ++k) {
        c->get_nth_record(static_cast<unsigned>(k));
        cells.push_back({k - 1, c->getcell_top(), c->getcell_left(), c->getcell_bottom(), c->getcell_right(),
                         c->get_cell_textplacement(), c->get_cell_vert_or_horiz_text(),
                         c->get_cell_diagonaltype(), c->get_cell_diagonal_width(),
                         c->get_cell_background_color_in_rgb() & 0x7FFFFFFF,
                         c->get_cell_diagonal_color_in_rgb() & 0x7FFFFFFF});
    }
    return cells;
}

// The table's border lines.
std::vector<Line> read_lines(const rtf_write_iorec& io, c_borderinfo** handle) {
    std::vector<Line> lines;
    if (handle == nullptr) return lines;
    c_borderinfo* b = *handle;
    b->setinterfacecallback(io.callback);
    b->set_rec_size(c_borderinfo::kRecordSize);
    long n = b->gethandlesize() / static_cast<long>(c_borderinfo::kRecordSize);
    for (long k = 1; k <= n; ++k) {
        b->get_nth_record(static_cast<unsigned>(k));
        lines.push_back({b->getborder_stpt_xvalue(), b->getborder_stpt_yvalue(), b->getborder_endpt_xvalue(),
                         b->getborder_endpt_yvalue(), b->getborder_type(), b->getborder_width(),
                         b->getborder_width_hundredths(), b->getline_color_in_rgb() & 0x7FFFFFFF});
    }
    return lines;
}

// The rows of a table that stands in the text: a row starts at each cell
// top; a cell reaching below its row goes on as merged cells.
struct table_rows {
    c_rtfwritefilter& w;
    rtf_write_iorec& io;
    const std::vector<Cell>& cells;
    const std::vector<Line>& lines;
    c_area** areas;
    long area_count;
    long origin = 0;  // where rows are placed from
    std::vector<short> rows;
    short table_bottom = 0;

    void find_rows();
    // One row: its definition, then each cell's text; 0 or the first error.
    long write_row(size_t r);
    // Row `part` of `parts` the row is written as: its definition, then
    // each cell's text, paragraph `part` of a cell split into paragraphs.
    long write_part(const std::vector<const Cell*>& row, short top, short bottom, size_t part, size_t parts,
                    const std::vector<std::vector<std::pair<long, long>>>& paragraphs);
    void cell_definition(const Cell& c, short top, short bottom, size_t part, size_t parts, size_t count);
    void diagonals(const Cell& c);
    void edge(long edge_word, bool horizontal, short at, short from, short to);
};

void table_rows::find_rows() {
    std::set<short> tops;
    table_bottom = cells.front().bottom;
    for (const Cell& c : cells) {
        tops.insert(c.top);
        table_bottom = std::max(table_bottom, c.bottom);
    }
    rows.assign(tops.begin(), tops.end());
}

// The paragraphs of a cell's text as text ranges (empty ones left out).
std::vector<std::pair<long, long>> cell_paragraphs(rtf_write_iorec& io, c_area* area) {
    AreaRecords rec(io, area);
    std::vector<std::pair<long, long>> ranges;
    const auto& starts = rec.starts();
    for (size_t p = 0; p + 1 < starts.size(); ++p) {
        const long from = starts[p].first, to = std::min<long>(starts[p + 1].first, rec.length());
        if (to > from) ranges.emplace_back(from, to);
    }
    return ranges;
}

long table_rows::write_row(size_t r) {
    const short top = rows[r];
    const short bottom = r + 1 < rows.size() ? rows[r + 1] : table_bottom;
    std::vector<const Cell*> row;
    for (const Cell& c : cells)
        if (c.top <= top && c.bottom > top) row.push_back(&c);
    if (row.empty()) return 0;
    std::stable_sort(row.begin(), row.end(), [](const Cell* a, const Cell* b) { return a->left < b->left; });

    // In a shape LibreOffice runs the paragraphs of a cell together, all
    // in the last one's look (a list lost its bullets, a caption's space
    // before went over the text above it): there each paragraph of a cell
    // stands in a row of its own, the cell's rest merged under it.
    std::vector<std::vector<std::pair<long, long>>> paragraphs(row.size());
    size_t parts = 1;
    if (io.in_textbox)
        for (size_t k = 0; k < row.size(); ++k)
            if (row[k]->top == top && row[k]->index < area_count) {
                paragraphs[k] = cell_paragraphs(io, &(*areas)[row[k]->index]);
                parts = std::max(parts, paragraphs[k].size());
            }
    if (parts == 1) paragraphs.assign(row.size(), {});
    for (size_t part = 0; part < parts; ++part)
        if (long err = write_part(row, top, bottom, part, parts, paragraphs)) return err;
    return w.flush_if_large();
}

long table_rows::write_part(const std::vector<const Cell*>& row, short top, short bottom, size_t part,
                            size_t parts, const std::vector<std::vector<std::pair<long, long>>>& paragraphs) {
    w.word(cw::kRowStart);
    w.word(cw::kRowLeft, (row.front()->left - origin) * 20L);
    // The cells stand in the order the page shows them, from the left: a
    // row of Hebrew or Arabic paragraphs is otherwise turned round.
    if (std::any_of(row.begin(), row.end(), [&](const Cell* c) {
            if (c->index >= area_count) return false;
            AreaRecords rec(io, &(*areas)[c->index]);
            return std::any_of(rec.unicode().begin(), rec.unicode().end(),
                               [](const auto& u) { return tv::right_to_left_char(u.second); });
        }))
        w.put("\\ltrrow");
    if (io.options0 & kRetainLayout) w.word(cw::kRowKeep);
    // A row split into paragraphs is as tall as they are.
    w.word(cw::kRowHeight, parts == 1 ? (bottom - top) * 20L : 0L);
    for (size_t k = 0; k < row.size(); ++k)
        cell_definition(*row[k], top, bottom, part, parts, std::max<size_t>(1, paragraphs[k].size()));
    w.put(' ');
    for (size_t k = 0; k < row.size(); ++k) {
        const Cell* c = row[k];
        if (c->top == top && c->index < area_count) {
            c_area* area = &(*areas)[c->index];
            long err = 0;
            if (parts == 1)
                err = w.write_area(area, -1, -1);
            else if (part < paragraphs[k].size())
                err = w.write_area(area, paragraphs[k][part].first, paragraphs[k][part].second);
            if (err != 0) return err;
        }
        w.word(cw::kCell);
    }
    w.word(cw::kPard);
    w.word(cw::kInTable);
    w.word(cw::kRowEnd);
    w.put(' ');
    return 0;
}

// A cell's words in its row's definition: placement, diagonals, borders,
// merging, direction, shading and its right edge. Of a row written in
// `parts` rows, the cell holds its `count` paragraphs in the first ones and
// is merged on from its last.
void table_rows::cell_definition(const Cell& c, short top, short bottom, size_t part, size_t parts,
                                 size_t count) {
    const bool continuation = c.top < top || (part >= count);
    const bool spans = c.bottom > bottom || part + 1 < parts;
    const bool opens = c.top == top && part == 0;
    const bool merged = part + 1 >= count;  // the part merged on, if it spans
    if (c.placement <= 2) w.word(780 + c.placement);
    diagonals(c);
    if (opens) edge(cw::kCellTop, true, c.top, c.left, c.right);
    if (continuation) w.word(cw::kMergeNext);
    edge(cw::kCellLeft, false, c.left, c.top, c.bottom);
    if (!spans) edge(cw::kCellBottom, true, c.bottom, c.left, c.right);
    if (!continuation && spans && merged) w.word(cw::kMergeFirst);
    edge(cw::kCellRightBorder, false, c.right, c.top, c.bottom);
    // Text read down the cell or up it (turned column heads).
    if (c.vertical == 1) w.word(cw::kCellDownwards);
    if (c.vertical == 2) w.word(cw::kCellUpwards);
    w.word(cw::kCellShading, 0);
    if (c.background != 0xFFFFFF && get_rgb_index(io, c.background) < static_cast<long>(io.colors.size()))
        w.word(cw::kCellBackground, get_rgb_index(io, c.background));
    w.word(cw::kCellRight, (c.right - origin) * 20L);
}

void table_rows::diagonals(const Cell& c) {
    for (int d = 0; d < 2; ++d) {
        bool on = d == 0 ? (c.diagonal == 1 || c.diagonal == 3) : (c.diagonal == 2 || c.diagonal == 3);
        if (!on) continue;
        w.word(d == 0 ? 560 : 561);
        w.word(cw::kBorderLine);
        w.word(cw::kBorderWidth, c.diagonal_width * 20L);
        w.word(cw::kBorderColour, get_rgb_index(io, c.diagonal_rgb));
    }
}

// The border of one cell edge: the line lying on it, if any.
void table_rows::edge(long edge_word, bool horizontal, short at, short from, short to) {
    const Line* l = line_on_edge(lines, horizontal, at, from, to);
    if (l == nullptr || l->type == kNoLine) return;
    w.word(edge_word);
    w.word(border_style_word(l->type));
    // A double rule's width is that of each of its lines.
    w.word(cw::kBorderWidth, l->width * 20L + l->hundredths / 5);
    w.word(cw::kBorderColour, get_rgb_index(io, l->rgb));
}

// Where the column that holds a table starts, in points from the left
// margin, for the table's leftmost edge `left` (from the margin too): the
// last of the main text's columns that starts at or before it. Rows are
// placed from their column's edge; counted from the margin, a table in a
// later column of a section of columns stood that much further right, off
// the page. A table whose cells reach out over its column's edge by their
// padding starts in the gap before it: in that gap's nearer half it is that
// column's.
long column_start(rtf_write_iorec& io, long left) {
    const long s = io.current_section;
    if (io.area_type != c_area::kMainText || io.colinfo_hndl == nullptr || s < 1 || s > io.section_count)
        return 0;
    c_vw_col_info* block = &(*io.colinfo_hndl)[s - 1];
    block->setinterfacecallback(io.callback);
    const long columns = block->gethandlesize() / static_cast<long>(c_vw_col_info::kColumnRecordSize);
    std::vector<column_span> spans;
    block->get_nth_record(1);
    for (long k = 1; k <= columns; ++k) {
        spans.push_back({fixed_points(block->get_column_width()), fixed_points(block->get_after_col_gap())});
        block->increment_rec_ptr();
    }
    return column_holding(spans, left, 1);  // a point's leeway for rounding
}

}  // namespace

long c_rtfwritefilter::rtf_write_table(c_object* object, const pararecord& /*para*/) {
    rtf_write_iorec& io = *io_;
    const unsigned table_no = object->get_table_no();
    c_table* table = nullptr;
    for (long t = 0; t < io.table_count && table == nullptr; ++t)
        if ((*io.table_hndl)[t].get_table_no() == table_no) table = &(*io.table_hndl)[t];
    if (table == nullptr) return 0;  // a placeholder that names no table writes nothing

    c_cellinfo** cell_handle = nullptr;
    c_borderinfo** border_handle = nullptr;
    c_area** areas = nullptr;
    table->get_cell_info(&cell_handle);
    table->get_border_info(&border_handle);
    table->get_cellareainfo(&areas);
    long area_bytes = 0;
    cofif_ourgethandlesize(io.callback, reinterpret_cast<char**>(areas), &area_bytes);
    const long area_count = area_bytes / static_cast<long>(c_area::kRecordSize);
    const std::vector<Cell> cells = read_cells(io, cell_handle);
    const std::vector<Line> lines = read_lines(io, border_handle);
    if (cells.empty()) return 0;

    // A table inside a cell: its cells' texts stand in the outer cell, one
    // after the other.
    if (io.in_table) {
        for (const Cell& c : cells)
            if (c.index < area_count)
                if (long err = write_area(&(*areas)[c.index], -1, -1)) return err;
        return 0;
    }

    io.in_table = 1;
    table_rows writer{*this, io, cells, lines, areas, area_count, 0, {}, 0};
    // Cells are placed on the page; rows are placed from the left margin
    // (the anchor paragraph's indent already says where the table stands,
    // and adding it set the table that far again to the right), or, inside
    // a shape, from the table's own left edge.
    int margin_top = 0, margin_left = 0, margin_bottom = 0, margin_right = 0;
    io.textdoc->getdocmargins(&margin_top, &margin_left, &margin_bottom, &margin_right);
    writer.origin = std::max(0, fixed_points(margin_left));
    if (io.in_textbox) {
        writer.origin = cells.front().left;
        for (const Cell& c : cells) writer.origin = std::min<long>(writer.origin, c.left);
    } else {
        long left = cells.front().left;
        for (const Cell& c : cells) left = std::min<long>(left, c.left);
        writer.origin += column_start(io, left - writer.origin);
    }
    writer.find_rows();
    for (size_t r = 0; r < writer.rows.size(); ++r) {
        if (long err = writer.write_row(r)) {
            io.in_table = 0;
            return err;
        }
    }
    word(cw::kPard);
    put(' ');
    io.in_table = 0;
    return 0;
}

long c_rtfwritefilter::writeFloatingTable(c_object* object, const pararecord& para) {
    rtf_write_iorec& io = *io_;
    const unsigned table_no = object->get_table_no();
    c_table* table = nullptr;
    for (long t = 0; t < io.table_count && table == nullptr; ++t)
        if ((*io.table_hndl)[t].get_table_no() == table_no) table = &(*io.table_hndl)[t];
    if (table == nullptr) return 0;
    tablefixframe frame{};
    c_tableobject** info = nullptr;
    table->get_table_info(&info);
    if (info != nullptr && *info != nullptr) {
        (*info)->setinterfacecallback(io.callback);
        (*info)->get_nth_record(1);
        (*info)->gettablefixframe(&frame);
    }
    put('{');
    word(cw::kShape);
    put('{');
    word(cw::kDestination);
    word(727);
    word(728, frame.h * 20L);
    word(565, frame.v * 20L);
    // (The frame's width and height are how far right and down its cells
    // reach on the page, not its size.)
    word(759, frame.width * 20L);
    word(789, frame.height * 20L);
    word(729, 0);
    word(804);
    word(1027);
    word(805);
    word(1028);
    // The text beside the table keeps its own indents clear of it, as the
    // DOCX writer's box lets it: a shape with no wrap given pushes the
    // paragraphs after its anchor under its foot in LibreOffice, and a
    // page's last lines onto a new page.
    word(526, 3);
    word(cw::kShapeZ, io.shape_z++);
    word(cw::kShapeId, 1);
    for (auto [name, value] : {std::pair<long, long>{573, 0},
                               {574, 0},
                               {792, 202},
                               {793, 0},
                               {738, 0},
                               {794, 0},
                               {795, 0},
                               {530, 0},
                               {1015, 0},
                               {800, 0},
                               {1022, 0},
                               {1034, 0},
                               {1046, 1}})
        shape_property(name, value);
    put('{');
    word(566);
    put(' ');
    const long saved = io.in_textbox;
    io.in_textbox = 1;
    long err = rtf_write_table(object, para);
    io.in_textbox = saved;
    put("}}}");
    return err;
}

}  // namespace rtf
