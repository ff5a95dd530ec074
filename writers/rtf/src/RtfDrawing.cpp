// Drawings: the shapes of a floating picture, read one by one from the
// host's picture container and written as RTF shapes with their shape
// properties: lines, rectangles, ellipses, free-form outlines, pictures and
// text boxes whose text is an area of the document.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "RtfArea.h"
#include "compound/ShapeBuilder.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "mac/files.h"
#include "officemodel/CCommonUtilities.h"
#include "wordprep/wordprep.h"

namespace rtf {

// Shape properties and instance words of one shape, in writing order.
struct ShapeProps {
    int kind = 0;
    long type = 0;                                  // drawing-format shape type; -1 a group
    int64_t members = 0;                            // a group's own members (not theirs)
    long top = 0, left = 0, bottom = 0, right = 0;  // twips
    int posh = 0, posrelh = 0, posv = 0, posrelv = 0;
    long wrap = 3;
    bool line = false, filled = false, flip_v = false, behind = false;
    bool apart = false;  // drawn on its own over the drawing it stands in
    long line_colour = 0, line_width = 0, line_style = 0, line_dashing = 0;
    long fill_type = 0, fill_colour = 0xFFFFFF, fill_back = 0, fill_angle = 0;
    long rotation = 0;
    long insets[4] = {0, 0, 0, 0};  // left, top, right, bottom, EMU
    long text_flow = 0;             // a text box's (shape_text_flow_of)
    int64_t text_reference = 0;
    std::vector<std::pair<long, long>> vertices;  // twips from the top-left corner
    std::vector<uint16_t> segments;
    std::string picture;  // bytes
    long picture_type = 0;
    long picture_width = 0, picture_height = 0;  // points
};

namespace {

namespace P = pci_layout;
constexpr long kEmuPerPoint = 12700;

long shape_type_of(int kind) {
    switch (kind) {
        case 0:
            return -1;
        case 1:
            return 20;
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
            return 19;
        case 9:
        case 18:
            return 75;
        case 10:
            return 24;
        case 13:
        case 17:
            return 202;
        default:
            return 0;
    }
}

}  // namespace

long shape_dashing_of(int code) { return compound::art::GetLineDashing(static_cast<int16_t>(code)); }

long shape_text_flow_of(int64_t direction) {
    constexpr long kTopToBottom = 1, kBottomToTop = 2;
    return direction == 0 ? 0 : direction == 1 ? kTopToBottom : kBottomToTop;
}

long shape_wrap_of(int code) {
    switch (code) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 5:
            return 5;
        case 6:
            return 1;
        default:
            return 3;
    }
}

namespace {

long line_style_of(int code) {
    switch (code) {
        case 3:
            return 1;
        case 4:
        case 16:
        case 22:
            return 3;
        case 5:
        case 15:
        case 21:
            return 2;
        case 17:
        case 23:
            return 4;
        default:
            return 0;
    }
}

// Position codes to (posh, posrelh, posv, posrelv).
void positions_of(int h, int v, ShapeProps* s) {
    static const int kH[18][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 1}, {0, 1}, {4, 1}, {5, 1}, {1, 0},
                                  {2, 0}, {3, 0}, {0, 0}, {0, 0}, {4, 0}, {5, 0}, {1, 2}, {2, 2}, {3, 2}};
    static const int kV[18][2] = {{0, 0}, {0, 1}, {2, 1}, {0, 1}, {1, 1}, {3, 1}, {4, 1}, {5, 1}, {0, 0},
                                  {2, 0}, {0, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 0}, {2, 0}, {0, 0}};
    int hc = (h > 0 && h < 18) ? h : 0, vc = (v > 0 && v < 18) ? v : 0;
    s->posh = kH[hc][0];
    s->posrelh = kH[hc][1];
    s->posv = kV[vc][0];
    s->posrelv = kV[vc][1];
}

long bgr(const unsigned char* p) { return p[0] + 256L * p[1] + 65536L * p[2]; }

// Whole points and hundredths of a width word, in EMU.
long width_emu(int32_t word) {
    float points = static_cast<float>(word >> 16) + static_cast<float>(word & 0xFFFF) / 100.0f;
    return static_cast<long>(points * kEmuPerPoint);
}

// The payload of a tag over a zero-filled template of `size` bytes.
std::string payload(const unsigned char* data, uint32_t length, size_t size) {
    std::string out(size, '\0');
    std::memcpy(out.data(), data, std::min<size_t>(size, length));
    return out;
}

std::string read_file(const FSRef& ref) {
    char path[4096];
    if (FSRefMakePath(&ref, reinterpret_cast<UInt8*>(path), sizeof path) != noErr) return std::string();
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
              : std::string();
}

// The vertices of a free-form shape, in twips from its corner.
void read_points(const unsigned char* d, const afs_pci_property_tag& tag, const afs_pci_shape_header& header,
                 ShapeProps* s) {
    const long n = std::min<long>(tag.count, tag.length / 16);
    for (long k = 0; k < n; ++k) {
        double x, y;
        std::memcpy(&x, d + k * 16, 8);
        std::memcpy(&y, d + k * 16 + 8, 8);
        s->vertices.emplace_back(static_cast<long>((x - header.Left()) * 20),
                                 static_cast<long>((y - header.Top()) * 20));
    }
}

void read_pen(const unsigned char* d, const afs_pci_property_tag& tag, ShapeProps* s) {
    std::string pen = payload(d, tag.length, 32);
    const auto* p = reinterpret_cast<const unsigned char*>(pen.data());
    s->line_width = width_emu(tv::read_i32_le(p));
    s->line_colour = bgr(p + 5);
    int style = tv::read_i16_le(p + 8);
    s->line_style = line_style_of(style);
    s->line_dashing = shape_dashing_of(style);
    s->line = true;
}

// A plain fill's colour, or a gradient's kind, colours and angle.
void read_fill(const unsigned char* d, const afs_pci_property_tag& tag, ShapeProps* s) {
    std::string fill = payload(d, tag.length, 112);
    const auto* f = reinterpret_cast<const unsigned char*>(fill.data());
    s->filled = true;
    int kind = tv::read_i16_le(f + 16);
    if (kind == 0) {
        s->fill_colour = bgr(f + 1);
        return;
    }
    s->fill_type = kind == 5 ? 5 : kind == 6 ? 6 : 7;
    s->fill_colour = bgr(f + 25);
    s->fill_back = bgr(f + 29);
    s->fill_angle = kind == 2                ? -90L * 65536
                    : kind == 3              ? -135L * 65536
                    : kind >= 4 && kind <= 6 ? -45L * 65536
                                             : 0;
}

// The picture's bytes: held in a handle, or in the file a handle names.
void read_picture(host_sel::callback_t callback, const unsigned char* d, const afs_pci_property_tag& tag,
                  bool in_file, ShapeProps* s) {
    char** pict = tag.length >= 8 ? tv::load_ptr<char**>(d) : nullptr;
    long n = 0;
    cofif_ourgethandlesize(callback, pict, &n);
    if (pict == nullptr || *pict == nullptr) return;
    if (!in_file) {
        if (n > 0) s->picture.assign(*pict, static_cast<size_t>(n));
        return;
    }
    if (n >= static_cast<long>(sizeof(FSRef))) {
        FSRef file;
        std::memcpy(&file, *pict, sizeof file);
        s->picture = read_file(file);
    }
}

// A text box's line, wrap and insets from its record.
void read_textbox(const unsigned char* d, const afs_pci_property_tag& tag, ShapeProps* s) {
    std::string box = payload(d, tag.length, textbox_layout::kSize);
    const auto* b = reinterpret_cast<const unsigned char*>(box.data());
    const uint32_t rgb = tv::read_u32_le(b + textbox_layout::kLineColorOff);
    s->line_colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    s->line_width = width_emu(static_cast<int32_t>(tv::read_i64_le(b + textbox_layout::kLineWidthOff)));
    s->line_dashing = shape_dashing_of(tv::read_i16_le(b + textbox_layout::kLineDashOff));
    s->line = s->line_colour != 0xFFFFFF && s->line_width > 0;
    s->wrap = shape_wrap_of(tv::read_i16_le(b + textbox_layout::kWrapOff));
    static const int kSide[4] = {1, 0, 3, 2};  // record order top, left, bottom, right
    for (int k = 0; k < 4; ++k)
        s->insets[kSide[k]] = tv::read_i16_le(b + textbox_layout::kInsetsOff + 2 * k) * kEmuPerPoint;
    // Without the flow a reader set turned text across a box as narrow as
    // a line, a few letters to a line.
    s->text_flow = shape_text_flow_of(tv::read_i64_le(b + textbox_layout::kDirectionOff));
}

// A path's commands as segment words.
void read_commands(const unsigned char* d, const afs_pci_property_tag& tag, ShapeProps* s) {
    const long n = std::min<long>(tag.count, tag.length / 2);
    s->segments = {0x4000};
    bool closed = false;
    // Every command after the first counts, the last one too; a move inside
    // the path starts an outline of its own (a move that ends the path
    // starts nothing).
    for (long k = 1; k < n; ++k) {
        int code = tv::read_i16_le(d + 2 * k);
        if (code == 0 && k + 1 < n) {
            s->segments.push_back(0x4000);
            closed = false;
        }
        if (code == 1) s->segments.insert(s->segments.end(), {0xAC00, 0x0001});
        if (code == 2) s->segments.insert(s->segments.end(), {0xAD00, 0x2001});
        if (code == 3) {
            s->segments.insert(s->segments.end(), {0xAC00, 0x6001});
            closed = true;
        }
    }
    if (!closed) s->segments.push_back(0xAC00);
    s->segments.push_back(0x8000);
}

// The outline as written: each close follows a line back to its outline's
// first point. LibreOffice draws no line for a close, so a closed outline
// lost its last side.
void draw_closing_lines(ShapeProps* s) {
    std::vector<std::pair<long, long>> vertices;
    std::vector<uint16_t> segments;
    size_t next = 0;
    std::pair<long, long> start{0, 0}, at{0, 0};
    auto take = [&](size_t n) {
        for (size_t k = 0; k < n && next < s->vertices.size(); ++k)
            vertices.push_back(at = s->vertices[next++]);
    };
    for (uint16_t e : s->segments) {
        const int kind = e >> 13;
        if (e == 0x6001 && at != start && next <= s->vertices.size()) {
            vertices.push_back(at = start);
            // After the close's own marker, the line and a marker again.
            const bool marked = !segments.empty() && segments.back() == 0xAC00;
            segments.push_back(0x0001);
            if (marked) segments.push_back(0xAC00);
        }
        segments.push_back(e);
        if (e == 0x4000) {
            take(1);
            start = at;
        } else if (kind == 0) {
            take(e & 0x1FFF);
        } else if (kind == 1) {
            take(3 * static_cast<size_t>(e & 0x1FFF));
        }
    }
    take(s->vertices.size() - next);
    s->vertices = std::move(vertices);
    s->segments = std::move(segments);
}

// One property of a shape into its properties.
void read_property(host_sel::callback_t callback, const unsigned char* d, const afs_pci_property_tag& tag,
                   const afs_pci_shape_header& header, ShapeProps* s) {
    switch (tag.id) {
        case P::kPoints:
            return read_points(d, tag, header, s);
        case P::kPen:
            if (s->kind != 9) read_pen(d, tag, s);
            return;
        case P::kFill:
            if (s->kind != 9 && !header.no_fill) read_fill(d, tag, s);
            return;
        case P::kWrap: {
            std::string wrap = payload(d, tag.length, 4);
            int code = static_cast<unsigned char>(wrap[2]);
            s->behind = code == 3;
            s->wrap = shape_wrap_of(code);
            return;
        }
        case P::kTransform: {
            std::string tr = payload(d, tag.length, 28);
            s->rotation =
                static_cast<long>(tv::read_i16_le(reinterpret_cast<const unsigned char*>(tr.data()) + 8)) *
                65536;
            return;
        }
        case P::kPictureData:
            return read_picture(callback, d, tag, false, s);
        case P::kPictureFile:
            return read_picture(callback, d, tag, true, s);
        case P::kTextLink:
            if (tag.length >= 8) s->text_reference = tv::read_i64_le(d);
            return;
        case P::kTextBox:
            return read_textbox(d, tag, s);
        case P::kImageInfo: {
            std::string info = payload(d, tag.length, 36);
            s->picture_width = tv::read_u16_le(reinterpret_cast<const unsigned char*>(info.data()) + 8);
            s->picture_height = tv::read_u16_le(reinterpret_cast<const unsigned char*>(info.data()) + 10);
            return;
        }
        case P::kCommands:
            return read_commands(d, tag, s);
        default:
            return;
    }
}

// Reads one shape (header, tags, data) into its properties.
bool read_shape(host_sel::callback_t callback, char** shape, long area_type, ShapeProps* s) {
    long size = 0;
    cofif_ourgethandlesize(callback, shape, &size);
    if (shape == nullptr || *shape == nullptr || size < static_cast<long>(P::kShapeSize)) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(*shape);
    afs_pci_shape_header header;
    std::memcpy(&header, h, sizeof header);
    s->kind = header.Kind();
    s->type = shape_type_of(s->kind);
    s->members = header.MemberCount();
    s->top = static_cast<long>(header.Top() * 20);
    s->left = static_cast<long>(header.Left() * 20);
    s->bottom = static_cast<long>(header.Bottom() * 20);
    s->right = static_cast<long>(header.Right() * 20);
    positions_of(header.horizontal, header.vertical, s);
    s->flip_v = header.Get<int64_t>(P::kKindParamOff) == 1 && s->kind != 9 && s->kind != 18;
    s->picture_type = static_cast<long>(static_cast<uint32_t>(header.subtype));
    const long tags = header.PropertyCount();
    const long data_start = static_cast<long>(P::kShapeSize) + tags * static_cast<long>(P::kTagSize);
    if (tags < 0 || data_start > size) return true;
    for (long t = 0; t < tags; ++t) {
        afs_pci_property_tag tag;
        std::memcpy(&tag, h + P::kShapeSize + t * P::kTagSize, sizeof tag);
        if (data_start + static_cast<long>(tag.offset) + static_cast<long>(tag.length) > size) continue;
        read_property(callback, h + data_start + tag.offset, tag, header, s);
    }
    (void)area_type;
    return true;
}

// A ground's fill as an enhanced metafile, in twips from the shape's
// corner: readers that cannot lay a drawing shape behind the text still lay
// a picture there, and a metafile keeps the outline sharp at any size.
// Empty for what has no plain fill or no outline a metafile draws here.
class Metafile {
  public:
    void record(uint32_t type, std::initializer_list<int32_t> words) {
        append(type);
        append(static_cast<uint32_t>(8 + 4 * words.size()));
        for (int32_t w : words) append(static_cast<uint32_t>(w));
        ++records_;
    }
    void points(uint32_t type, const std::vector<std::pair<long, long>>& v, size_t from, size_t n) {
        append(type);
        append(static_cast<uint32_t>(28 + 8 * n));
        for (int k = 0; k < 4; ++k) append(0u);  // bounds: readers work them out
        append(static_cast<uint32_t>(n));
        for (size_t k = from; k < from + n; ++k) {
            append(static_cast<uint32_t>(static_cast<int32_t>(v[k].first)));
            append(static_cast<uint32_t>(static_cast<int32_t>(v[k].second)));
        }
        ++records_;
    }
    // A pen besides the brush, for the header's count of handles.
    void take_pen() { pen_ = true; }
    // The header before the records, the end after them.
    std::string finish(long width, long height) {
        record(14, {0, 16, 20});  // end of file, no palette
        // A reference device of 1440 dots an inch: a dot is a twip.
        const auto hundredths = [](long twips) { return static_cast<int32_t>(twips * 127 / 72); };
        std::string head;
        for (int32_t w : {1, 88, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height), 0, 0,
                          hundredths(width), hundredths(height), 0x464D4520, 0x10000})
            put32(head, static_cast<uint32_t>(w));
        put32(head, static_cast<uint32_t>(88 + body_.size()));
        put32(head, static_cast<uint32_t>(records_ + 1));
        put32(head, pen_ ? 3 : 2);  // a brush (and a pen) besides the reserved handle
        for (int32_t w : {0, 0, 0, 14400, 14400, 254, 254}) put32(head, static_cast<uint32_t>(w));
        return head + body_;
    }

  private:
    static void put32(std::string& out, uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    }
    void append(uint32_t v) { put32(body_, v); }
    std::string body_;
    uint32_t records_ = 0;
    bool pen_ = false;
};

// Whether a ground's fill is drawn as a metafile: a plain fill of an
// upright outline the metafile draws.
bool has_ground(const ShapeProps& s) {
    if (!s.filled || s.fill_type != 0 || s.rotation != 0) return false;
    return s.type == 1 || s.type == 2 || s.type == 3 || (s.type == 0 && s.vertices.size() >= 3);
}

// A white fill behind the text, with no line: it draws nothing on the page
// but where it covers the drawing's own shapes drawn before it.
bool white_ground(const ShapeProps& s) {
    return s.behind && s.filled && !s.line && s.fill_colour == 0xFFFFFF && s.type != 75 && s.type != 202;
}

// Whether the metafile draws a shape's line: single straight lines,
// rectangles, ellipses and free-form outlines, upright.
bool has_stroke(const ShapeProps& s) {
    if (!s.line || s.rotation != 0 || s.line_style != 0) return false;
    return s.type == 1 || s.type == 2 || s.type == 3 || s.type == 20 ||
           (s.type == 0 && s.vertices.size() >= 2);
}

// Whether an outline is one upright rectangle: four corners, each edge
// level or plumb, closed back to the first (a fifth point on it or not),
// of straight lines only.
bool upright_rectangle(const std::vector<std::pair<long, long>>& v, const std::vector<uint16_t>& segments) {
    if (v.size() != 4 && !(v.size() == 5 && v[4] == v[0])) return false;
    int moves = 0;
    for (uint16_t e : segments) {
        const int kind = e >> 13;
        if (kind == 1) return false;  // curves
        if (kind == 2 && ++moves > 1) return false;
    }
    for (size_t k = 0; k < 4; ++k) {
        const auto &a = v[k], &b = v[(k + 1) % 4], &c = v[(k + 2) % 4];
        const bool level = a.second == b.second && a.first != b.first;
        const bool plumb = a.first == b.first && a.second != b.second;
        // Edges turn a right angle at every corner.
        if (!(level && b.first == c.first && b.second != c.second) &&
            !(plumb && b.second == c.second && b.first != c.first))
            return false;
    }
    return true;
}

// Fills and lines of shapes drawn into one metafile one after the other,
// `dx`, `dy` twips right of and below the picture's corner: a fill with
// the one brush and no pen, a line with the one pen and no brush.
class Painter {
  public:
    void fill(const ShapeProps& s, long dx, long dy) {
        const int32_t colour = static_cast<int32_t>(s.fill_colour & 0xFFFFFF);
        if (!brush_ || colour != brush_colour_) {
            if (brush_) {
                select_brush(kEmptyBrush);  // so that the own one can go
                m.record(40, {1});
            }
            m.record(39, {1, 0, colour, 0});  // a solid brush
            brush_ = true;
            brush_colour_ = colour;
        }
        select_brush(1);
        select_pen(kNoPen);  // no pen: the outline is the shape's
        outline(s, dx, dy, 62);
    }
    void stroke(const ShapeProps& s, long dx, long dy) {
        static const int32_t kStyles[11] = {0, 1, 2, 3, 4, 2, 1, 1, 3, 3, 4};  // by the shape's dashing
        const bool known = s.line_dashing > 0 && s.line_dashing < 11;
        // A straight line's dashes are drawn one by one with a solid pen:
        // a dashed pen wider than a pixel draws solid (a cut line's dashes
        // ran together into a rule).
        const bool dashes = known && s.type == 20;
        const int32_t pen[3] = {known && !dashes ? kStyles[s.line_dashing] : 0,
                                static_cast<int32_t>(s.line_width / 635),  // twips
                                static_cast<int32_t>(s.line_colour & 0xFFFFFF)};
        if (!pen_ || !std::equal(pen, pen + 3, pen_look_)) {
            if (pen_) {
                select_pen(kNoPen);
                m.record(40, {2});
            }
            m.record(38, {2, pen[0], pen[1], 0, pen[2]});
            m.take_pen();
            pen_ = true;
            std::copy(pen, pen + 3, pen_look_);
        }
        select_pen(2);
        select_brush(kEmptyBrush);
        if (dashes)
            dashed_line(s, dx, dy);
        else
            outline(s, dx, dy, 64);
    }
    Metafile m;

  private:
    static constexpr int32_t kEmptyBrush = static_cast<int32_t>(0x80000005),
                             kNoPen = static_cast<int32_t>(0x80000008);
    // A straight line's dashes and gaps, in line widths (at least a point),
    // by the shape's dashing, as office drawings define them.
    void dashed_line(const ShapeProps& s, long dx, long dy) {
        static const std::vector<int> kPatterns[11] = {
            {},     {3, 1}, {1, 1},       {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}, {1, 3},
            {4, 3}, {8, 3}, {4, 3, 1, 3}, {8, 3, 1, 3}, {8, 3, 1, 3, 1, 3}};
        const std::vector<int>& pattern = kPatterns[s.line_dashing];
        const double x0 = dx, y0 = dy + (s.flip_v ? s.bottom - s.top : 0);
        const double x1 = dx + s.right - s.left, y1 = dy + (s.flip_v ? 0 : s.bottom - s.top);
        const double length = std::hypot(x1 - x0, y1 - y0);
        const double unit = std::max(20.0, s.line_width / 635.0);
        if (length <= 0) return;
        double at = 0;
        for (size_t k = 0; at < length; k = (k + 1) % pattern.size()) {
            const double end = std::min(length, at + pattern[k] * unit);
            if (k % 2 == 0) {
                const auto px = [&](double t) {
                    return static_cast<int32_t>(std::lround(x0 + (x1 - x0) * t / length));
                };
                const auto py = [&](double t) {
                    return static_cast<int32_t>(std::lround(y0 + (y1 - y0) * t / length));
                };
                m.record(27, {px(at), py(at)});
                m.record(54, {px(end), py(end)});
            }
            at = end;
        }
    }
    // The shape's outline; a path is filled or stroked by `paint`.
    void outline(const ShapeProps& s, long dx, long dy, uint32_t paint) {
        const long width = std::max(s.right - s.left, 1L), height = std::max(s.bottom - s.top, 1L);
        const auto x = [dx](long v) { return static_cast<int32_t>(v + dx); };
        const auto y = [dy](long v) { return static_cast<int32_t>(v + dy); };
        const long corner = std::min(width, height) / 3;  // a rounded corner's default share
        switch (s.type) {
            case 1:
                m.record(43, {x(0), y(0), x(width), y(height)});
                return;
            case 2:
                m.record(44, {x(0), y(0), x(width), y(height), static_cast<int32_t>(corner),
                              static_cast<int32_t>(corner)});
                return;
            case 3:
                m.record(42, {x(0), y(0), x(width), y(height)});
                return;
            case 20: {
                const long from = s.flip_v ? s.bottom - s.top : 0, to = s.flip_v ? 0 : s.bottom - s.top;
                m.record(27, {x(0), y(from)});
                m.record(54, {x(s.right - s.left), y(to)});
                return;
            }
            default:
                break;
        }
        std::vector<std::pair<long, long>> v = s.vertices;
        for (auto& p : v) {
            if (s.flip_v) p.second = height - p.second;
            p.first += dx;
            p.second += dy;
        }
        // An upright rectangle's outline is filled as a rectangle: renderers
        // keep a thin one (a rule) a solid pixel deep, where they shade a
        // path of its corners faint.
        if (paint == 62 && upright_rectangle(v, s.segments)) {
            const auto [xs, xe] = std::minmax({v[0].first, v[1].first, v[2].first, v[3].first});
            const auto [ys, ye] = std::minmax({v[0].second, v[1].second, v[2].second, v[3].second});
            m.record(43, {static_cast<int32_t>(xs), static_cast<int32_t>(ys), static_cast<int32_t>(xe),
                          static_cast<int32_t>(ye)});
            return;
        }
        m.record(59, {});  // the path
        size_t k = 0;
        bool open = false;
        // Segments as the shape's own path words: moves, lines, curves of
        // three points and closes; markers between them draw nothing.
        // Without them the points make one outline, closed when filled.
        std::vector<uint16_t> segments = s.segments;
        if (segments.empty()) {
            segments = {0x4000, static_cast<uint16_t>(std::min<size_t>(v.size() - 1, 0x1FFF))};
            if (paint == 62) segments.push_back(0x6001);
            segments.push_back(0x8000);
        }
        for (uint16_t e : segments) {
            const int kind = e >> 13;
            const size_t n = e & 0x1FFF;
            if (kind == 2 && k < v.size()) {
                if (open && paint == 62) m.record(61, {});
                m.record(27, {static_cast<int32_t>(v[k].first), static_cast<int32_t>(v[k].second)});
                ++k;
                open = true;
            } else if (kind == 0 && n > 0 && open && k + n <= v.size()) {
                m.points(6, v, k, n);  // lines to
                k += n;
            } else if (kind == 1 && n > 0 && open && k + 3 * n <= v.size()) {
                m.points(5, v, k, 3 * n);  // curves to
                k += 3 * n;
            } else if (kind == 3 && open) {
                m.record(61, {});
                open = false;
            } else if (kind == 4) {
                break;
            }
        }
        if (open && paint == 62) m.record(61, {});
        m.record(60, {});
        m.record(paint, {x(0), y(0), x(width), y(height)});
    }
    void select_brush(int32_t handle) {
        if (brush_selected_ != handle) m.record(37, {handle});
        brush_selected_ = handle;
    }
    void select_pen(int32_t handle) {
        if (pen_selected_ != handle) m.record(37, {handle});
        pen_selected_ = handle;
    }
    bool brush_ = false, pen_ = false;
    int32_t brush_colour_ = 0, pen_look_[3] = {0, 0, 0};  // style, width, colour
    int32_t brush_selected_ = 0, pen_selected_ = 0;       // 0: the device's own
};

// The fill drawn `dx`, `dy` twips right of and below the corner of a
// picture `width` by `height` twips.
std::string ground_metafile(const ShapeProps& s, long dx, long dy, long width, long height) {
    if (!has_ground(s)) return std::string();
    Painter p;
    p.fill(s, dx, dy);
    return p.m.finish(std::max(width, 1L), std::max(height, 1L));
}

// LibreOffice lays a picture in a frame of 23 twips each way at least, and
// stretches a thinner one's picture to that: a thin rule came out half as
// thick again. Such a picture is given a point of room clear about the
// fill, which stays at its own place and thickness (drawn at the frame's
// edge, it came out faint); not past the page's edges, though. Returns how
// far the frame's start moved back.
long widen_thin_frame(long* start, long* end, bool on_page, long page) {
    constexpr long kLeastFrame = 23, kRoom = 20;
    if (*end - *start >= kLeastFrame) return 0;
    const long short_by = 2 * kRoom;
    long before = kRoom;
    if (on_page) {
        if (page > 0) before = std::max(before, *end + short_by - page);
        before = std::min(before, std::max(*start, 0L));
    }
    before = std::clamp(before, 0L, short_by);
    *start -= before;
    *end += short_by - before;
    return before;
}

// Readers that paint a filled shape laid behind the text over the grounds
// of the table cells above it (LibreOffice, for RTF) would hide those
// grounds: each ground is drawn again as a filled shape right over the
// shape, under what the drawing lays on it; readers that lay the cell's own
// ground over the drawing cover it with that.
void add_cell_grounds(const rtf_write_iorec& io, uint32_t location, std::vector<ShapeProps>& shapes) {
    std::vector<ShapeProps> out;
    std::vector<std::pair<size_t, int64_t>> open;  // a group's place in `out`, its members still to come
    for (ShapeProps& shape : shapes) {
        const bool group = shape.type == -1 && shape.members > 0;
        out.push_back(std::move(shape));
        if (group) {
            open.emplace_back(out.size() - 1, out.back().members);
            continue;
        }
        const ShapeProps s = out.back();
        // Only a shape placed on the page stands where the cells do.
        if (s.behind && s.type != -1 && (s.filled || (s.type == 75 && !s.picture.empty())) &&
            s.rotation == 0 && s.posh == 0 && s.posv == 0 && s.posrelh == 1 && s.posrelv == 1) {
            ShapeProps ground;
            ground.kind = 2;
            ground.type = 1;
            ground.posrelh = ground.posrelv = 1;
            ground.filled = ground.behind = ground.apart = true;
            for (const cell_ground& g : cell_grounds_over(io.callback, io.cofif, location, s.top / 20.0,
                                                          s.left / 20.0, s.bottom / 20.0, s.right / 20.0)) {
                ground.top = std::lround(g.top * 20), ground.left = std::lround(g.left * 20);
                ground.bottom = std::lround(g.bottom * 20), ground.right = std::lround(g.right * 20);
                ground.fill_colour =
                    static_cast<long>((g.rgb >> 16 & 0xFF) | (g.rgb & 0xFF00) | (g.rgb & 0xFF) << 16);
                out.push_back(ground);
                if (!open.empty()) ++out[open.back().first].members;
            }
        }
        while (!open.empty() && --open.back().second <= 0) open.pop_back();
    }
    shapes = std::move(out);
}

}  // namespace

void c_rtfwritefilter::shape_property(long name, long value) {
    put('{');
    word(cw::kShapeProperty);
    put('{');
    word(cw::kPropertyName);
    put(' ');
    word(name);
    put("}{");
    word(cw::kPropertyValue);
    put(' ');
    number(value);
    put("}}");
}

long c_rtfwritefilter::rtf_write_graphic(c_object* object) {
    rtf_write_iorec& io = *io_;
    char** data = object->get_object_hndl();
    if (data == nullptr || *data == nullptr) return 0;
    afs_pict_container_ref ref{};
    ref.picture = data;
    ref.result = data;
    if (CCommonUtilities::InitPCI(io.callback, &ref) != 0) return 0;
    const long count = CCommonUtilities::GetShapeCount(io.callback, &ref);
    // With layout retained the picture's own group and its frame rectangle
    // are no drawing of the page: the shapes stand on the page itself.
    const bool retain = (io.options0 & kRetainLayout) != 0;
    bool framed = false;
    long frame_top = 0, frame_left = 0;
    std::vector<ShapeProps> shapes;
    for (long i = 0; i < count; ++i) {
        ref.result = nullptr;
        if (CCommonUtilities::PCIGetNextShape(io.callback, &ref) != 0) break;
        char** shape = ref.result;
        ref.result = nullptr;
        if (shape == nullptr) continue;
        ShapeProps s;
        bool ok = read_shape(io.callback, shape, io.area_type, &s);
        CCommonUtilities::ReleasePictureFile(io.callback, shape);
        cofif_ourdisposehandle(io.callback, &shape);
        if (!ok) continue;
        if (retain && i == 0 && s.type == -1) {
            frame_top = s.top;
            frame_left = s.left;
            framed = true;
            continue;
        }
        if (framed && i == 1 && s.kind == 2 &&
            static_cast<int16_t>(s.top) == static_cast<int16_t>(frame_top) &&
            static_cast<int16_t>(s.left) == static_cast<int16_t>(frame_left))
            continue;
        // A page-filling picture stands on the page, not a hair past it.
        if (s.posrelh == 1 && s.posh == 0) fit_to_page_edges(&s.left, &s.right, io.page_width);
        if (s.posrelv == 1 && s.posv == 0) fit_to_page_edges(&s.top, &s.bottom, io.page_height);
        shapes.push_back(std::move(s));
    }
    CCommonUtilities::TerminatePCI(io.callback, &ref);
    if (io.area_type == c_area::kMainText && io.in_table == 0 && io.in_textbox == 0 &&
        object->get_floating() != 0)
        add_cell_grounds(io, object->get_text_buffer_location(), shapes);

    // Where each group's members end (a group counts as one member of the
    // group around it), prefix counts of the shapes drawn and of those
    // drawn behind the text, so a group knows what it holds, and the bounds
    // of what each group draws: readers move a group's members to where the
    // group stands, so its frame must be theirs.
    const size_t n = shapes.size();
    std::vector<size_t> end(n + 1, n), drawn(n + 1, 0), behind(n + 1, 0);
    std::vector<std::pair<size_t, int64_t>> open;
    struct Bounds {
        long top = 0, left = 0, bottom = 0, right = 0;
        bool any = false;
    };
    std::vector<Bounds> box(n);
    const auto unite = [](Bounds& into, const Bounds& b) {
        if (!b.any) return;
        if (!into.any) {
            into = b;
            return;
        }
        into.top = std::min(into.top, b.top);
        into.left = std::min(into.left, b.left);
        into.bottom = std::max(into.bottom, b.bottom);
        into.right = std::max(into.right, b.right);
    };
    std::vector<Bounds> drawn_boxes;  // of the shapes drawn so far, white grounds aside
    const auto over_drawn = [&drawn_boxes](const ShapeProps& s) {
        return std::any_of(drawn_boxes.begin(), drawn_boxes.end(), [&s](const Bounds& b) {
            return b.left <= s.right && s.left <= b.right && b.top <= s.bottom && s.top <= b.bottom;
        });
    };
    const auto close_group = [&]() {
        const size_t g = open.back().first;
        open.pop_back();
        if (!open.empty()) unite(box[open.back().first], box[g]);
    };
    for (size_t k = 0; k < n; ++k) {
        const ShapeProps& s = shapes[k];
        // Form controls (kinds 20 to 28) are not drawn. A white fill behind
        // the text draws nothing on the page, but readers that cannot lay a
        // shape behind the text would let it hide the text; one over what
        // the drawing drew before it hides that (a cut line under its
        // caption's ground), and is painted into the drawing's picture.
        const bool white = white_ground(s);
        const bool drawing = s.type != -1 && !(s.kind >= 20 && s.kind <= 28) && !(white && !over_drawn(s)) &&
                             !(s.type == 75 && s.picture.empty());
        drawn[k + 1] = drawn[k] + (drawing ? 1 : 0);
        behind[k + 1] = behind[k] + (drawing && s.behind ? 1 : 0);
        if (s.type == -1 && s.members > 0) {
            open.emplace_back(k, s.members);
            continue;
        }
        end[k] = k + 1;
        if (drawing) box[k] = {s.top, s.left, s.bottom, s.right, true};
        if (drawing && !white) drawn_boxes.push_back(box[k]);
        if (!open.empty()) unite(box[open.back().first], box[k]);
        while (!open.empty() && --open.back().second <= 0) {
            end[open.back().first] = k + 1;
            close_group();
        }
    }
    while (!open.empty()) close_group();

    // Groups holding something drawn become shape groups; a member stands
    // in its group's coordinates, which are the page's. A group on the page
    // holding shapes on both sides of the text gives way to its members,
    // each on the page or in a group of its own; one behind the text is
    // written as write_behind_drawing says.
    std::vector<size_t> closing;  // ends of the groups written and open
    long err = 0;
    for (size_t k = 0; k < n && err == 0;) {
        for (; !closing.empty() && closing.back() <= k; closing.pop_back()) put("}}");
        const ShapeProps& s = shapes[k];
        if (s.type == -1) {
            const size_t held = drawn[end[k]] - drawn[k + 1];
            const size_t held_behind = behind[end[k]] - behind[k + 1];
            if (held == 0) {
                k = end[k];
                continue;
            }
            if (closing.empty() && held_behind != 0) {
                if (held_behind == held) {
                    err = write_behind_drawing(shapes, k, end[k], drawn);
                    k = end[k];
                } else {
                    ++k;
                }
                continue;
            }
            ShapeProps group = s;
            group.top = box[k].top;
            group.left = box[k].left;
            group.bottom = box[k].bottom;
            group.right = box[k].right;
            write_group_opening(group, !closing.empty());
            closing.push_back(end[k]);
            ++k;
            continue;
        }
        if (drawn[k + 1] != drawn[k] && !white_ground(s)) {
            err = write_shape(s, !closing.empty());
            if (err == 0) err = flush_if_large();
        }
        ++k;
    }
    for (; !closing.empty(); closing.pop_back()) put("}}");
    return err;
}

namespace {
bool same_place(const ShapeProps& a, const ShapeProps& b) {
    return a.posh == b.posh && a.posrelh == b.posrelh && a.posv == b.posv && a.posrelv == b.posrelv;
}

void unite(ShapeProps& into, const ShapeProps& s, bool first) {
    into.top = first ? s.top : std::min(into.top, s.top);
    into.left = first ? s.left : std::min(into.left, s.left);
    into.bottom = first ? s.bottom : std::max(into.bottom, s.bottom);
    into.right = first ? s.right : std::max(into.right, s.right);
}
}  // namespace

// A drawing whose shapes all stand behind the text. LibreOffice lays a
// drawing shape or group read from RTF before the text, whatever it says,
// unless it opens the document, and keeps only pictures behind it; it also
// reads a group's members slowly, and every shape on its own more slowly
// still (a book's drawings, each shape standing alone, were 22,466 shapes,
// and it took more than 25 minutes to open the file). So the fills and
// lines of the drawing's shapes become one picture, drawn in their order,
// behind the text; what the picture cannot draw (turned shapes, arcs,
// gradients) stays a shape, all of them in one group. Pictures, text
// boxes, cell grounds, fills thinner than a point (in a picture with others
// LibreOffice drew such rules faint) and what stands elsewhere than the
// rest stay shapes of their own.
long c_rtfwritefilter::write_behind_drawing(const std::vector<ShapeProps>& shapes, size_t group, size_t end,
                                            const std::vector<size_t>& drawn) {
    struct Painted {
        const ShapeProps* shape;
        bool fill, stroke;
    };
    std::vector<Painted> painted;
    std::vector<const ShapeProps*> alone;
    std::vector<ShapeProps> lines;
    // Cell grounds drawn over the drawing lie under its lines, which then
    // stay shapes.
    bool grounds_over = false;
    for (size_t j = group + 1; j < end; ++j) grounds_over = grounds_over || shapes[j].apart;
    const auto stroked = [grounds_over](const ShapeProps& s) { return has_stroke(s) && !grounds_over; };
    for (size_t j = group + 1; j < end; ++j) {
        const ShapeProps& s = shapes[j];
        if (s.type == -1 || drawn[j + 1] == drawn[j]) continue;
        const bool elsewhere = !painted.empty() && !same_place(*painted.front().shape, s);
        const bool apart = s.type == 75 || s.type == 202 || s.apart || elsewhere ||
                           (has_ground(s) && std::min(s.right - s.left, s.bottom - s.top) < 20);
        // A white ground only ever lies in the picture, over what it hides.
        if (white_ground(s) && (apart || !has_ground(s))) continue;
        if (apart) {
            alone.push_back(&s);
        } else if ((s.filled && !has_ground(s)) || !(s.filled || stroked(s))) {
            lines.push_back(s);
        } else {
            painted.push_back({&s, s.filled, stroked(s)});
            if (s.line && !stroked(s)) {
                lines.push_back(s);
                lines.back().filled = false;
            }
        }
    }
    // A drawing of a shape or two is written as its shapes, as they stand.
    if (painted.size() < 2) {
        for (size_t j = group + 1; j < end; ++j) {
            if (shapes[j].type == -1 || drawn[j + 1] == drawn[j] || white_ground(shapes[j])) continue;
            if (long err = write_shape(shapes[j], false)) return err;
        }
        return flush_if_large();
    }
    // Lines reach half their width past the shapes' bounds, and a point
    // more: drawn small, LibreOffice lost a line at the picture's edge.
    long margin = 0;
    ShapeProps picture = *painted.front().shape;
    for (size_t j = 0; j < painted.size(); ++j) {
        unite(picture, *painted[j].shape, j == 0);
        if (painted[j].stroke) margin = std::max(margin, painted[j].shape->line_width / 635 / 2 + 20);
    }
    // Not past the page's edges, though: LibreOffice moved what followed a
    // section break to a new page for a shape past the page's width.
    const auto widen = [margin](long* start, long* end, bool on_page, long page) {
        *start = on_page && *start >= 0 ? std::max(*start - margin, 0L) : *start - margin;
        *end = on_page && page > 0 && *end <= page ? std::min(*end + margin, page) : *end + margin;
    };
    rtf_write_iorec& io = *io_;
    widen(&picture.left, &picture.right, picture.posrelh == 1 && picture.posh == 0, io.page_width);
    widen(&picture.top, &picture.bottom, picture.posrelv == 1 && picture.posv == 0, io.page_height);
    Painter p;
    for (const Painted& d : painted) {
        const long dx = d.shape->left - picture.left, dy = d.shape->top - picture.top;
        if (d.fill) p.fill(*d.shape, dx, dy);
        if (d.stroke) p.stroke(*d.shape, dx, dy);
    }
    const long width = picture.right - picture.left, height = picture.bottom - picture.top;
    picture.picture = p.m.finish(width, height);
    picture.type = 75;
    picture.flip_v = false;
    picture.picture_type = 0;
    picture.picture_width = std::max(width / 20, 1L);
    picture.picture_height = std::max(height / 20, 1L);
    long err = write_shape(picture, false);
    for (size_t j = 0; j < alone.size() && err == 0; ++j) err = write_shape(*alone[j], false);
    if (err == 0 && lines.size() == 1) err = write_shape(lines.front(), false);
    if (err == 0 && lines.size() > 1) {
        // The group waits for its paragraph's end, as a shape behind the
        // text does.
        const bool waits = io.area_type == c_area::kMainText && !io.in_table && !io.in_textbox;
        std::string text;
        if (waits) {
            text.swap(script_);
            holding_ = true;
        }
        ShapeProps frame = shapes[group];
        frame.behind = true;
        for (size_t j = 0; j < lines.size(); ++j) unite(frame, lines[j], j == 0);
        write_group_opening(frame, false);
        for (size_t j = 0; j < lines.size() && err == 0; ++j) err = write_shape_now(lines[j], true);
        put("}}");
        if (waits) {
            holding_ = false;
            behind_pictures_ += script_;
            script_.swap(text);
        }
    }
    return err != 0 ? err : flush_if_large();
}

namespace {
// Shape properties of a shape's left, top, right and bottom edges: a
// member's place in its group, and a group's own coordinates.
constexpr long kRelativeEdges[4] = {730, 568, 761, 791};
constexpr long kGroupEdges[4] = {790, 760, 1013, 1020};
}  // namespace

void c_rtfwritefilter::put_behind_pictures() {
    put(behind_pictures_);
    behind_pictures_.clear();
}

void c_rtfwritefilter::edge_properties(const long (&names)[4], const ShapeProps& s) {
    shape_property(names[0], s.left);
    shape_property(names[1], s.top);
    shape_property(names[2], s.right);
    shape_property(names[3], s.bottom);
}

void c_rtfwritefilter::edge_words(const ShapeProps& s) {
    word(728, s.left);
    word(565, s.top);
    word(759, s.right);
    word(789, s.bottom);
}

void c_rtfwritefilter::write_top_level_place(const ShapeProps& s) {
    rtf_write_iorec& io = *io_;
    edge_words(s);
    word(729, io.area_type == c_area::kMainText ? 0 : 1);
    static const long kH[3] = {1024, 804, 1026}, kV[3] = {1025, 805, 806};
    if (s.posrelh >= 0 && s.posrelh < 3) word(kH[s.posrelh]);
    if (s.posh != 0) word(1027);
    if (s.posrelv >= 0 && s.posrelv < 3) word(kV[s.posrelv]);
    if (s.posv != 0) word(1028);
    word(526, s.wrap);
    // Below the text, in the instance words as well as the property.
    if (s.behind) word(cw::kBelowText, 1);
    // Shapes stack in the order the page draws them, also those that wait
    // for their paragraph's end.
    word(cw::kShapeZ, io.shape_z++);
    word(cw::kShapeId, 0);
}

void c_rtfwritefilter::write_group_opening(const ShapeProps& shape, bool child) {
    // A group of one straight line has no height or no width; readers
    // scale its members by its extent, so it is given one twip at least.
    ShapeProps s = shape;
    s.right = std::max(s.right, s.left + 1);
    s.bottom = std::max(s.bottom, s.top + 1);
    put('{');
    word(567);
    put('{');
    word(cw::kDestination);
    word(727);
    if (child) {
        // A group inside a group: its place in the outer group's
        // coordinates, which are the page's, as are its own. Its edges are
        // also given as a top-level shape's: readers that lift a nested
        // group out of its group place it by them.
        edge_words(s);
        edge_properties(kRelativeEdges, s);
    } else {
        write_top_level_place(s);
    }
    edge_properties(kGroupEdges, s);
    if (s.flip_v) shape_property(574, 1);
    if (!child) {
        if (s.posh != 0) shape_property(344, s.posh);
        shape_property(743, s.posrelh);
        if (s.posv != 0) shape_property(345, s.posv);
        shape_property(744, s.posrelv);
    }
    if (s.behind && !child) shape_property(1045, 1);
    // A group draws nothing itself, and readers hand a group's fill and
    // line to its members: it carries none.
}

long c_rtfwritefilter::write_shape(const ShapeProps& s, bool child) {
    rtf_write_iorec& io = *io_;
    if (s.type == 75 && s.picture.empty()) return 0;
    // Pictures of the main text wait for their paragraph's end (see
    // put_behind_pictures), as does what stands behind the text.
    const bool waits = (s.behind || s.type == 75) && !child && io.area_type == c_area::kMainText &&
                       !io.in_table && !io.in_textbox;
    const auto write_later = [this](const ShapeProps& shape) {
        std::string text;
        text.swap(script_);
        holding_ = true;
        long err = write_shape_now(shape, false);
        holding_ = false;
        behind_pictures_ += script_;
        script_.swap(text);
        return err;
    };
    // A filled shape behind the text is laid there as a picture of its
    // fill, which every reader keeps behind the text; its line, if any,
    // follows over it as the shape without the fill.
    if (s.behind && !child && s.type != 75 && s.type != 202) {
        ShapeProps ground = s;
        const long dx =
            widen_thin_frame(&ground.left, &ground.right, s.posrelh == 1 && s.posh == 0, io.page_width);
        const long dy =
            widen_thin_frame(&ground.top, &ground.bottom, s.posrelv == 1 && s.posv == 0, io.page_height);
        const long width = ground.right - ground.left, height = ground.bottom - ground.top;
        ground.picture = ground_metafile(s, dx, dy, width, height);
        if (!ground.picture.empty()) {
            ground.type = 75;
            ground.flip_v = false;
            ground.picture_type = 0;
            ground.picture_width = std::max(width / 20, 1L);
            ground.picture_height = std::max(height / 20, 1L);
            long err = waits ? write_later(ground) : write_shape_now(ground, false);
            if (err != 0 || !s.line) return err;
            ShapeProps outline = s;
            outline.filled = false;
            return waits ? write_later(outline) : write_shape_now(outline, false);
        }
    }
    if (waits && s.type == 75) return write_later(s);
    return write_shape_now(s, child);
}

long c_rtfwritefilter::write_shape_now(const ShapeProps& s, bool child) {
    rtf_write_iorec& io = *io_;
    put('{');
    word(cw::kShape);
    put('{');
    word(cw::kDestination);
    word(727);
    if (child) {
        edge_properties(kRelativeEdges, s);
        shape_property(802, 0);
        shape_property(803, s.flip_v ? 1 : 0);
    } else {
        write_top_level_place(s);
        shape_property(573, 0);
        shape_property(574, s.flip_v ? 1 : 0);
        if (s.posh != 0) {
            shape_property(344, s.posh);
            shape_property(743, s.posrelh);
        }
        if (s.posv != 0) {
            shape_property(345, s.posv);
            shape_property(744, s.posrelv);
        }
    }
    if (s.rotation != 0) shape_property(768, s.rotation);
    shape_property(792, s.type == 0 ? 0 : s.type);
    if (s.type == 0) {
        shape_property(769, s.right - s.left);
        shape_property(801, s.bottom - s.top);
        ShapeProps outline;
        outline.vertices = s.vertices;
        outline.segments = s.segments;
        draw_closing_lines(&outline);
        if (!outline.vertices.empty()) {
            put('{');
            word(cw::kShapeProperty);
            put('{');
            word(cw::kPropertyName);
            put(' ');
            word(1016);
            put("}{");
            word(cw::kPropertyValue);
            put(" 8;");
            number(static_cast<long>(outline.vertices.size()));
            put(';');
            for (size_t k = 0; k < outline.vertices.size(); ++k) {
                if (k > 0) put(';');
                put('(');
                number(static_cast<uint16_t>(outline.vertices[k].first));
                put(',');
                number(static_cast<uint16_t>(outline.vertices[k].second));
                put(')');
            }
            put("}}");
        }
        if (!outline.segments.empty()) {
            put('{');
            word(cw::kShapeProperty);
            put('{');
            word(cw::kPropertyName);
            put(' ');
            word(1038);
            put("}{");
            word(cw::kPropertyValue);
            put(" 2;");
            number(static_cast<long>(outline.segments.size()));
            for (uint16_t e : outline.segments) {
                put(';');
                number(e);
            }
            put("}}");
        }
    }
    if (s.type == 75) {
        put('{');
        word(cw::kShapeProperty);
        put('{');
        word(cw::kPropertyName);
        put(' ');
        word(cw::kPictureProperty);
        put("}{");
        word(cw::kPropertyValue);
        put(' ');
        long w = s.picture_width > 0 ? s.picture_width : (s.right - s.left) / 20;
        long h = s.picture_height > 0 ? s.picture_height : (s.bottom - s.top) / 20;
        long err = rtf_write_picture_bytes(s.picture, s.picture_type, w, h, true);
        if (err != 0) return err;
        put("}}");
        if (s.behind) shape_property(1045, 1);
        put("}}");
        return 0;
    }
    if (s.fill_type != 0) shape_property(772, s.fill_type);
    shape_property(793, s.fill_colour);
    if (s.fill_type != 0) {
        shape_property(1042, s.fill_back);
        shape_property(807, s.fill_angle);
        shape_property(808, 100);
    }
    shape_property(738, s.filled ? 1 : 0);
    shape_property(794, s.line_colour);
    shape_property(795, s.line_width);
    if (s.line_dashing != 0) shape_property(1021, s.line_dashing);
    if (s.line_style != 0) shape_property(796, s.line_style);
    shape_property(530, s.line ? 1 : 0);
    if (s.behind) shape_property(1045, 1);
    long err = 0;
    if (s.type == 202) {
        shape_property(1015, s.insets[0]);
        shape_property(800, s.insets[1]);
        shape_property(1022, s.insets[2]);
        shape_property(1034, s.insets[3]);
        if (s.text_flow != 0) shape_property(1033, s.text_flow);
        // The box's text: the text-box area the shape names (counted from
        // the first text-box area, from 1).
        long first = app_search_for_area(io.area_hndl, io.area_count, c_area::kTextBox);
        long index = first + static_cast<long>(s.text_reference) - 1;
        if (first >= 0 && s.text_reference > 0 && index < io.area_count) {
            put('{');
            word(566);
            put(' ');
            const long saved_type = io.area_type;
            io.in_textbox = 1;
            err = write_area(&(*io.area_hndl)[index], -1, -1);
            io.in_textbox = 0;
            io.area_type = saved_type;
            put('}');
        }
    }
    put("}}");
    return err;
}

}  // namespace rtf
