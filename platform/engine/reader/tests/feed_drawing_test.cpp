// Drawings into picture containers, read back as the writers read them:
// the group and member records, shapes that stay paths, the pen width word.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/picture_container.h"
#include "layout_fixtures.h"
#include "reader/cofif_feed.h"

using namespace reader;
using reader::testing::stroke_line;

namespace {

// One shape of a container as the writers read it.
struct parsed_shape {
    nuvik::afs_pci_shape_header h;
    std::vector<nuvik::afs_pci_property_tag> tags;
    std::string data;
    const nuvik::afs_pci_property_tag* tag(uint32_t id) const {
        for (const auto& t : tags)
            if (t.id == id) return &t;
        return nullptr;
    }
    template <class R>
    R record(uint32_t id) const {
        const nuvik::afs_pci_property_tag* t = tag(id);
        EXPECT_NE(t, nullptr) << std::hex << id;
        EXPECT_EQ(t ? t->length : 0, sizeof(R)) << std::hex << id;
        R r{};
        if (t && t->length == sizeof r) std::memcpy(&r, data.data() + t->offset, sizeof r);
        return r;
    }
    std::vector<double> points() const {
        const nuvik::afs_pci_property_tag* t = tag(nuvik::pci_tag::kVertices);
        std::vector<double> v(t ? t->length / 8 : 0);
        if (t) std::memcpy(v.data(), data.data() + t->offset, v.size() * 8);
        return v;
    }
};

std::vector<parsed_shape> shapes_of(const std::string& c) {
    std::vector<parsed_shape> out;
    nuvik::pci_container_header ch;
    if (c.size() < sizeof ch) return out;
    std::memcpy(&ch, c.data(), sizeof ch);
    EXPECT_EQ(ch.magic, nuvik::kPciMagic);
    size_t at = sizeof ch;
    for (uint32_t i = 0; i < ch.shape_count && at + 8 <= c.size(); i++) {
        uint64_t len;
        std::memcpy(&len, c.data() + at, 8);
        at += 8;
        parsed_shape s;
        std::memcpy(&s.h, c.data() + at, sizeof s.h);
        s.tags.resize(size_t(s.h.tag_count));
        std::memcpy(s.tags.data(), c.data() + at + sizeof s.h,
                    s.tags.size() * sizeof(nuvik::afs_pci_property_tag));
        size_t data_at = sizeof s.h + s.tags.size() * sizeof(nuvik::afs_pci_property_tag);
        s.data = c.substr(at + data_at, size_t(len) - data_at);
        out.push_back(s);
        at += size_t(len);
    }
    return out;
}

path_cmd cmd(path_op op, float x = 0, float y = 0) {
    path_cmd c;
    c.op = op;
    c.p[0] = x;
    c.p[1] = y;
    return c;
}

// A drawing is a group whose bounds place it on the page, then its
// members with their own bounds, pens and fills in the records' layouts.
TEST(DrawingContainer, GroupAndMemberRecords) {
    drawing d;
    shape free;  // a filled triangle first: a rectangle there would read as the frame
    free.fill = true;
    free.fill_rgb = 0x0000FF;
    free.cmds = {cmd(path_op::move, 300, 300), cmd(path_op::line, 320, 300), cmd(path_op::line, 310, 310),
                 cmd(path_op::close)};
    shape box;  // stroked and filled rectangle
    box.stroke = box.fill = true;
    box.stroke_rgb = 0x123456;
    box.fill_rgb = 0xFFFF00;
    box.line_width = 1.5f;
    box.cmds = {cmd(path_op::move, 100, 200), cmd(path_op::line, 250, 200), cmd(path_op::line, 250, 260),
                cmd(path_op::line, 100, 260), cmd(path_op::close)};
    shape line;  // drawn right to left: the bounds run from its left end
    line.stroke = true;
    line.stroke_rgb = 0xFF0000;
    line.line_width = 0.57f;
    line.cmds = {cmd(path_op::move, 400, 210), cmd(path_op::line, 90, 210)};
    d.shapes = {free, box, line};
    d.box = {90, 200, 400, 310};
    std::vector<parsed_shape> s = shapes_of(drawing_container(d));
    ASSERT_EQ(s.size(), 4u);

    const nuvik::afs_pci_shape_header& g = s[0].h;
    EXPECT_EQ(g.kind, nuvik::pci_kind::kGroup);
    EXPECT_EQ(g.child_count, 3);
    EXPECT_EQ(g.left, 90);
    EXPECT_EQ(g.top, 200);
    EXPECT_EQ(g.right, 400);
    EXPECT_EQ(g.bottom, 310);
    for (const parsed_shape& p : s) {
        // Placed from the page's corner, behind the text.
        EXPECT_EQ(p.h.horizontal, nuvik::pci_place::kHorizontalOnPage);
        EXPECT_EQ(p.h.vertical, nuvik::pci_place::kVerticalOnPage);
        EXPECT_EQ(p.record<nuvik::afs_pci_wrap>(nuvik::pci_tag::kWrap).wrap, nuvik::pci_wrap::kBehindText);
    }
    EXPECT_EQ(s[0].tag(nuvik::pci_tag::kPen), nullptr);
    EXPECT_EQ(s[0].tag(nuvik::pci_tag::kFill), nullptr);
    // Only the group stands by itself (the binary writers anchor it
    // alone), locked to its anchor; the members are one level inside.
    EXPECT_EQ(g.nesting, 1);
    EXPECT_EQ(g.group_link, -1);
    EXPECT_EQ(g.lock_word, 1);
    for (size_t i = 1; i < s.size(); i++) EXPECT_EQ(s[i].h.nesting, 2) << i;

    // The free form: points on the page, one command per path element and
    // the path's end (4) last: the binary formats' writers read the codes
    // between the first and the last, and lost the close.
    EXPECT_EQ(s[1].h.kind, nuvik::pci_kind::kFreeForm);
    EXPECT_EQ(s[1].h.no_fill, 0);
    EXPECT_EQ(s[1].points(), (std::vector<double>{300, 300, 320, 300, 310, 310}));
    EXPECT_EQ(s[1].tag(nuvik::pci_tag::kVertices)->count, 3u);
    const nuvik::afs_pci_property_tag* path = s[1].tag(nuvik::pci_tag::kPath);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->count, 5u);
    EXPECT_EQ(s[1].data.substr(path->offset, path->length), std::string("\0\0\1\0\1\0\3\0\4\0", 10));
    EXPECT_EQ(s[1].record<nuvik::afs_pci_fill>(nuvik::pci_tag::kFill).colour.blue, 0xFF);
    EXPECT_EQ(s[1].tag(nuvik::pci_tag::kPen), nullptr);
    EXPECT_EQ(s[1].h.top, 300);
    EXPECT_EQ(s[1].h.right, 320);

    // The rectangle: its own bounds, a 1.50 pt pen and a yellow fill.
    EXPECT_EQ(s[2].h.kind, nuvik::pci_kind::kRect);
    EXPECT_EQ(s[2].tag(nuvik::pci_tag::kVertices), nullptr);
    EXPECT_EQ(s[2].h.left, 100);
    EXPECT_EQ(s[2].h.top, 200);
    EXPECT_EQ(s[2].h.right, 250);
    EXPECT_EQ(s[2].h.bottom, 260);
    nuvik::afs_pci_pen pen = s[2].record<nuvik::afs_pci_pen>(nuvik::pci_tag::kPen);
    EXPECT_EQ(uint32_t(pen.width), 0x00010032u);
    EXPECT_EQ(pen.style, 0);
    EXPECT_EQ(pen.colour.unused, 0);
    EXPECT_EQ(pen.colour.red, 0x12);
    EXPECT_EQ(pen.colour.green, 0x34);
    EXPECT_EQ(pen.colour.blue, 0x56);
    nuvik::afs_pci_fill fill = s[2].record<nuvik::afs_pci_fill>(nuvik::pci_tag::kFill);
    EXPECT_EQ(nuvik::pci_rgb_value(fill.colour), 0xFFFF00u);
    EXPECT_EQ(fill.gradient, 0);
    EXPECT_EQ(fill.transparency, 0);  // opaque
    // A gradient fill: its kind, its two colours and its opacity.
    d.shapes[1].alpha = 0.25f;
    d.shapes[1].gradient = 6;
    d.shapes[1].gradient_from = 0x102030;
    d.shapes[1].gradient_to = 0x405060;
    fill = shapes_of(drawing_container(d))[2].record<nuvik::afs_pci_fill>(nuvik::pci_tag::kFill);
    EXPECT_EQ(fill.gradient, 6);
    EXPECT_EQ(nuvik::pci_rgb_value(fill.gradient_colour), 0x102030u);
    EXPECT_EQ(nuvik::pci_rgb_value(fill.gradient_end), 0x405060u);
    EXPECT_NEAR(pci_fill_opacity(fill.transparency), 0.25, 1e-4);

    // The line: from its left end to its right end, no fill.
    EXPECT_EQ(s[3].h.kind, nuvik::pci_kind::kLine);
    EXPECT_EQ(s[3].h.no_fill, 1);
    EXPECT_EQ(s[3].h.left, 90);
    EXPECT_EQ(s[3].h.right, 400);
    EXPECT_EQ(s[3].h.top, 210);
    EXPECT_EQ(s[3].h.bottom, 210);
    pen = s[3].record<nuvik::afs_pci_pen>(nuvik::pci_tag::kPen);
    EXPECT_EQ(uint32_t(pen.width), 57u);  // 0 whole points, 57 hundredths
    EXPECT_EQ(nuvik::pci_rgb_value(pen.colour), 0xFF0000u);
    EXPECT_EQ(s[3].tag(nuvik::pci_tag::kFill), nullptr);
}

// A rectangle right after the group stays a path; a fill closes its open
// outlines; a drawing without points is empty.
TEST(DrawingContainer, ShapesThatStayPaths) {
    shape rect_first;
    rect_first.fill = true;
    rect_first.cmds = {cmd(path_op::move, 10, 10), cmd(path_op::line, 50, 10), cmd(path_op::line, 50, 30),
                       cmd(path_op::line, 10, 30), cmd(path_op::close)};
    shape rising;
    rising.stroke = true;
    rising.line_width = 1;
    rising.cmds = {cmd(path_op::move, 10, 30), cmd(path_op::line, 50, 10)};
    shape open_fill;
    open_fill.fill = true;
    open_fill.cmds = {cmd(path_op::move, 10, 10), cmd(path_op::line, 20, 10), cmd(path_op::line, 20, 20),
                      cmd(path_op::move, 30, 10), cmd(path_op::line, 40, 10), cmd(path_op::line, 40, 20)};
    drawing d;
    d.shapes = {rect_first, rising, open_fill};
    std::vector<parsed_shape> s = shapes_of(drawing_container(d));
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].h.kind, nuvik::pci_kind::kFreeForm);
    EXPECT_EQ(s[2].h.kind, nuvik::pci_kind::kLine);
    const nuvik::afs_pci_property_tag* path = s[3].tag(nuvik::pci_tag::kPath);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->count, 9u);
    EXPECT_EQ(s[3].data.substr(path->offset, path->length),
              std::string("\0\0\1\0\1\0\3\0\0\0\1\0\1\0\3\0\4\0", 18));
    EXPECT_EQ(s[0].h.left, 10);
    EXPECT_EQ(s[0].h.bottom, 30);

    drawing none;
    none.shapes.push_back(shape{});
    EXPECT_TRUE(shapes_of(drawing_container(none)).empty());
}

// A floating picture: one picture shape at its place, its type code, its
// file record in the container (reference, then a share count of 1) and
// its image information.
TEST(DrawingContainer, PictureShapeCarriesItsFileAndImageInformation) {
    picture pic;
    pic.box = {50, 300, 250, 400};
    pic.pixel_width = 400;
    pic.pixel_height = 100;
    unsigned char file[80];
    for (size_t i = 0; i < sizeof file; i++) file[i] = static_cast<unsigned char>(i + 1);
    std::vector<parsed_shape> s = shapes_of(picture_container(pic, file, 0x4A504547));
    ASSERT_EQ(s.size(), 1u);
    const nuvik::afs_pci_shape_header& h = s[0].h;
    EXPECT_EQ(h.kind, nuvik::pci_kind::kPicture);
    EXPECT_EQ(h.subtype, 0x4A504547);
    EXPECT_EQ(h.nesting, 1);
    EXPECT_EQ(h.no_fill, 1);
    EXPECT_EQ(h.left, 50);
    EXPECT_EQ(h.top, 300);
    EXPECT_EQ(h.right, 250);
    EXPECT_EQ(h.bottom, 400);
    EXPECT_EQ(h.horizontal, nuvik::pci_place::kHorizontalOnPage);
    EXPECT_EQ(h.vertical, nuvik::pci_place::kVerticalOnPage);
    EXPECT_EQ(s[0].record<nuvik::afs_pci_wrap>(nuvik::pci_tag::kWrap).wrap, nuvik::pci_wrap::kBehindText);
    // One over a drawing stands in front of the text.
    picture over = pic;
    over.front = true;
    const std::vector<parsed_shape> front = shapes_of(picture_container(over, file, 0x4A504547));
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(front[0].record<nuvik::afs_pci_wrap>(nuvik::pci_tag::kWrap).wrap, nuvik::pci_wrap::kNone);
    const nuvik::afs_pci_property_tag* f = s[0].tag(nuvik::pci_tag::kPictureFile);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->length, 84u);
    EXPECT_EQ(s[0].data.substr(f->offset, 80), std::string(reinterpret_cast<char*>(file), 80));
    EXPECT_EQ(s[0].data.substr(f->offset + 80, 4), std::string("\1\0\0\0", 4));
    const nuvik::afs_pci_property_tag* info = s[0].tag(nuvik::pci_tag::kResolution);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->length, 36u);
    uint32_t res[2];
    uint16_t size[2];
    std::memcpy(res, s[0].data.data() + info->offset, 8);
    std::memcpy(size, s[0].data.data() + info->offset + 8, 4);
    EXPECT_EQ(res[0], 144u << 16);  // 400 pixels over 200 points
    EXPECT_EQ(res[1], 72u << 16);
    EXPECT_EQ(size[0], 200);
    EXPECT_EQ(size[1], 100);

    pic.box = {};
    EXPECT_TRUE(shapes_of(picture_container(pic, file, 0x4A504547)).empty());
}

// A comb field's run spaces its letters a cell apart: a fixed-pitch letter
// of the field's size (or of one that fits the box) and the rest of the
// cell; a letter too large for its cell is set smaller, leaving a fifth of
// the cell. Other fields carry
// no spacing, and no run where their size fits the box.
TEST(DrawingContainer, CombFieldsSpaceTheirLettersACellApart) {
    struct {
        const char* what;
        int kind, comb;
        float size;
        bool run;
        float want_size, want_spacing;
    } cases[] = {
        {"sized", 23, 10, 10, true, 10, 14},                    // cells of 20: 6 of letter, 14 after
        {"fitted", 23, 10, 0, true, 12, 12.8f},                 // 0.7 of 30 is 21, at most 12
        {"cells too narrow", 23, 40, 10, true, 6.6666665f, 1},  // 0.8 of a cell of 5
        {"not combed", 23, 0, 10, true, 10, 0},
        {"fitted, not combed", 23, 0, 0, false, 0, 0},
        {"text area", 24, 10, 10, true, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form_field f;
        f.box = {100, 100, 300, 130};
        f.kind = c.kind;
        f.comb = c.comb;
        f.size = c.size;
        f.value = "AB12";
        std::vector<parsed_shape> s = shapes_of(form_container(f));
        ASSERT_EQ(s.size(), 1u);
        const nuvik::afs_pci_property_tag* runs = s[0].tag(nuvik::pci_tag::kTextRuns);
        ASSERT_EQ(runs != nullptr, c.run);
        if (!runs) continue;
        const auto run = s[0].record<afs_pci_shape_text_prop>(nuvik::pci_tag::kTextRuns);
        EXPECT_FLOAT_EQ(run.size, c.want_size);
        EXPECT_NEAR(run.spacing, c.want_spacing, 1e-4);
    }
}

// Measured in its own face, a comb field's first run keeps the fixed-pitch
// spacing and names the face; a run for each letter then spaces it to the
// middle of the next cell (the last: what is left of its cell), and a
// letter of two units is one run. Unmeasured, the field has its first run.
TEST(DrawingContainer, CombFieldInItsOwnFaceSpacesEachLetterToTheNextCell) {
    struct {
        const char* what;
        std::string value;
        std::vector<float> letters;
        std::vector<std::array<float, 3>> want;  // offset, length, spacing
    } cases[] = {
        {"measured", "AB12", {0.5f, 0.6f, 0.4f, 0.4f}, {{0, 2, 14.5f}, {2, 2, 15}, {4, 2, 16}, {6, 2, 8}}},
        {"two units", "A\xF0\x9D\x90\x80", {0.5f, 0.7f}, {{0, 2, 14}, {2, 4, 6.5f}}},
        {"unmeasured", "AB12", {}, {}},
        {"a face without the letter", "AB", {0.5f, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form_field f;
        f.box = {100, 100, 300, 130};  // cells of 20
        f.kind = 23;
        f.comb = 10;
        f.size = 10;
        f.font = 3;
        f.value = c.value;
        std::vector<parsed_shape> s = shapes_of(form_container(f, c.letters));
        ASSERT_EQ(s.size(), 1u);
        const nuvik::afs_pci_property_tag* tag = s[0].tag(nuvik::pci_tag::kTextRuns);
        ASSERT_NE(tag, nullptr);
        ASSERT_EQ(tag->count, 1 + c.want.size());
        ASSERT_EQ(tag->length, tag->count * sizeof(afs_pci_shape_text_prop));
        auto run_at = [&](size_t k) {
            afs_pci_shape_text_prop run;
            std::memcpy(&run, s[0].data.data() + tag->offset + k * sizeof run, sizeof run);
            return run;
        };
        EXPECT_NEAR(run_at(0).spacing, 14, 1e-4);
        EXPECT_EQ(run_at(0).font_index, 3);
        for (size_t k = 0; k < c.want.size(); k++) {
            SCOPED_TRACE(k);
            const afs_pci_shape_text_prop run = run_at(k + 1);
            EXPECT_EQ(run.text_offset, uint32_t(c.want[k][0]));
            EXPECT_EQ(run.text_length, uint32_t(c.want[k][1]));
            EXPECT_NEAR(run.spacing, c.want[k][2], 1e-4);
            EXPECT_FLOAT_EQ(run.size, 10);
            EXPECT_EQ(run.font_index, 3);
        }
    }
}

TEST(DrawingContainer, PenWidthWord) {
    EXPECT_EQ(nuvik::pci_pen_width(0), 0);
    EXPECT_EQ(nuvik::pci_pen_width(-2), 0);
    EXPECT_EQ(nuvik::pci_pen_width(1.1), 0x0001000A);
    EXPECT_EQ(nuvik::pci_pen_width(2.999), 0x00030000);
    EXPECT_DOUBLE_EQ(nuvik::pci_pen_points(0x00010032), 1.5);
}

}  // namespace

namespace {

// Circles and ovals drawn as four or eight arcs become ellipses with the
// bounds of their ends; a closed outline of curves off the ellipse, or
// an open one, stays a path. A dashed stroke carries its pen style.
TEST(DrawingContainer, EllipsesAndDashedPens) {
    // Arcs as drawing programs make them; `bulge` pushes the control
    // points out (a rounded square, not an ellipse).
    auto oval = [](float cx, float cy, float rx, float ry, int arcs, float bulge) {
        shape s;
        s.stroke = true;
        s.line_width = 1;
        s.dash = 26;
        const float step = 6.2831853f / float(arcs), k = 4.0f / 3.0f * std::tan(step / 4) * bulge;
        s.cmds.push_back(cmd(path_op::move, cx + rx, cy));
        for (int i = 1; i <= arcs; i++) {
            const float a0 = step * float(i - 1), a1 = step * float(i);
            path_cmd c;
            c.op = path_op::curve;
            c.p[0] = cx + rx * (std::cos(a0) - k * std::sin(a0));
            c.p[1] = cy + ry * (std::sin(a0) + k * std::cos(a0));
            c.p[2] = cx + rx * (std::cos(a1) + k * std::sin(a1));
            c.p[3] = cy + ry * (std::sin(a1) - k * std::cos(a1));
            c.p[4] = cx + rx * std::cos(a1);
            c.p[5] = cy + ry * std::sin(a1);
            s.cmds.push_back(c);
        }
        s.cmds.push_back(cmd(path_op::close));
        return s;
    };
    shape first;  // something ahead of the shapes looked at
    first.fill = true;
    first.cmds = {cmd(path_op::move, 0, 0), cmd(path_op::line, 5, 0), cmd(path_op::line, 0, 5)};
    shape open = oval(100, 100, 20, 10, 4, 1);
    open.cmds.pop_back();
    open.cmds.pop_back();
    drawing d;
    d.shapes = {first, oval(100, 100, 40, 20, 4, 1), oval(300, 100, 10, 10, 8, 1),
                oval(100, 300, 20, 20, 4, 1.3f), open};
    std::vector<parsed_shape> s = shapes_of(drawing_container(d));
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[2].h.kind, nuvik::pci_kind::kEllipse);
    EXPECT_NEAR(s[2].h.left, 60, 0.01);
    EXPECT_NEAR(s[2].h.top, 80, 0.01);
    EXPECT_NEAR(s[2].h.right, 140, 0.01);
    EXPECT_NEAR(s[2].h.bottom, 120, 0.01);
    EXPECT_EQ(s[2].tag(nuvik::pci_tag::kPath), nullptr);
    EXPECT_EQ(s[2].record<nuvik::afs_pci_pen>(nuvik::pci_tag::kPen).style, 26);
    EXPECT_EQ(s[3].h.kind, nuvik::pci_kind::kEllipse);
    EXPECT_NEAR(s[3].h.right - s[3].h.left, 20, 0.01);
    EXPECT_EQ(s[4].h.kind, nuvik::pci_kind::kFreeForm);
    EXPECT_EQ(s[5].h.kind, nuvik::pci_kind::kFreeForm);
}

// A small filled triangle at an end of a line is that line's arrowhead:
// the line carries it (1 start, 2 end, 3 both) and the triangle goes; a
// triangle away from the ends, or as large as the line, stays a shape. An
// open head of two strokes (one path, two paths, or in the line's own
// path) is taken the same way when its arms run back from the line's end.
TEST(DrawingContainer, TrianglesAtLineEndsBecomeArrowheads) {
    auto triangle = [](float x, float y, float size) {  // pointing right, its base centre at x, y
        shape s;
        s.fill = true;
        s.cmds = {cmd(path_op::move, x, y - size / 2), cmd(path_op::line, x + size, y),
                  cmd(path_op::line, x, y + size / 2), cmd(path_op::close)};
        return s;
    };
    auto left = [](float x, float y, float size) {  // pointing left, its base centre at x, y
        shape s;
        s.fill = true;
        s.cmds = {cmd(path_op::move, x, y - size / 2), cmd(path_op::line, x - size, y),
                  cmd(path_op::line, x, y + size / 2), cmd(path_op::close)};
        return s;
    };
    // An open head with its tip at x, y: its arms run back `dx` along the
    // line and `size` / 2 to each side.
    auto open = [](float x, float y, float dx, float size) {
        shape s;
        s.stroke = true;
        s.line_width = 1;
        s.cmds = {cmd(path_op::move, x - dx, y - size / 2), cmd(path_op::line, x, y),
                  cmd(path_op::line, x - dx, y + size / 2)};
        return s;
    };
    auto arms = [&](float x, float y, float dx, float size) {  // the same as two strokes from the tip
        shape a = stroke_line(x, y, x - dx, y - size / 2, 1), b = stroke_line(x, y, x - dx, y + size / 2, 1);
        return std::vector<shape>{a, b};
    };
    // A filled head at x, y pointing along (dx, dy), a unit vector.
    auto toward = [](float x, float y, float dx, float dy, float size) {
        shape s;
        s.fill = true;
        s.cmds = {cmd(path_op::move, x - dy * size / 2, y + dx * size / 2),
                  cmd(path_op::line, x + dx * size, y + dy * size),
                  cmd(path_op::line, x + dy * size / 2, y - dx * size / 2), cmd(path_op::close)};
        return s;
    };
    const float d = std::sqrt(0.5f);
    auto with = [](std::vector<shape> v, const std::vector<shape>& more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    shape one_path = stroke_line(100, 100, 200, 100, 1);  // the line and its open head drawn as one path
    for (const path_cmd& c : open(200, 100, 5, 6).cmds) one_path.cmds.push_back(c);
    struct arrow_case {
        const char* name;
        std::vector<shape> shapes;
        size_t members;
        int64_t code;
    };
    const std::vector<arrow_case> cases = {
        {"end", {stroke_line(100, 100, 200, 100, 1), triangle(200, 100, 6)}, 1, 2},
        {"start", {left(100, 100, 6), stroke_line(100, 100, 200, 100, 1)}, 1, 1},
        {"both", {stroke_line(100, 100, 200, 100, 1), triangle(200, 100, 6), left(100, 100, 6)}, 1, 3},
        {"away from the ends", {stroke_line(100, 100, 200, 100, 1), triangle(150, 130, 6)}, 2, 0},
        {"as large as the line", {stroke_line(100, 100, 110, 100, 1), triangle(110, 100, 9)}, 2, 0},
        {"open, one path", {stroke_line(100, 100, 200, 100, 1), open(200, 100, 5, 6)}, 1, 2},
        {"open at the start", {open(100, 100, -5, 6), stroke_line(100, 100, 200, 100, 1)}, 1, 1},
        {"open, two strokes", with({stroke_line(100, 100, 200, 100, 1)}, arms(200, 100, 5, 6)), 1, 2},
        {"open both, in the line's path", {one_path, open(100, 100, -5, 6)}, 1, 3},
        {"open, pointing back into the line",
         {stroke_line(100, 100, 200, 100, 1), open(200, 100, -5, 6)},
         2,
         0},
        {"open, along the line", {stroke_line(100, 100, 200, 100, 1), open(200, 100, 5, 0.2f)}, 2, 0},
        {"up to the right, at its top",
         {stroke_line(100, 200, 200, 100, 1), toward(200, 100, d, -d, 6)},
         1,
         2},
        {"up to the right, drawn down",
         {stroke_line(200, 100, 100, 200, 1), toward(100, 200, -d, d, 6)},
         1,
         1},
        {"up to the right, both",
         {stroke_line(100, 200, 200, 100, 1), toward(200, 100, d, -d, 6), toward(100, 200, -d, d, 6)},
         1,
         3},
        {"down to the right", {stroke_line(100, 100, 200, 200, 1), toward(200, 200, d, d, 6)}, 1, 2},
    };
    for (const arrow_case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing d;
        d.shapes = c.shapes;
        std::vector<parsed_shape> s = shapes_of(drawing_container(d));
        ASSERT_EQ(s.size(), c.members + 1);
        const parsed_shape* l = nullptr;
        for (const parsed_shape& m : s)
            if (m.h.kind == nuvik::pci_kind::kLine) l = &m;
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->h.subtype, c.code);
        // A line up to the right is flipped in its frame, which runs from
        // its top-left to its bottom-right as every frame does.
        bool rising = false;  // the first single stroke is the line
        for (const shape& drawn : c.shapes)
            if (drawn.cmds.size() == 2) {
                rising =
                    (drawn.cmds[1].p[0] - drawn.cmds[0].p[0]) * (drawn.cmds[1].p[1] - drawn.cmds[0].p[1]) < 0;
                break;
            }
        EXPECT_EQ(l->h.kind_parameter, rising ? 1 : 0);
        EXPECT_LE(l->h.top, l->h.bottom);
        EXPECT_LE(l->h.left, l->h.right);
    }
}

// An elbow drawn as two arrows: a short leg right into its head, and the
// longer leg down from that head's tip to a head of its own. The first
// head stands on the short leg's axis, beside the long one's start: each
// leg carries its own head at its end, none at its start.
TEST(DrawingContainer, AnElbowsHeadsStayWithTheirLegs) {
    auto head = [](float x0, float y0, float x1, float y1, float x2, float y2) {
        shape s;
        s.fill = true;
        s.cmds = {cmd(path_op::move, x0, y0), cmd(path_op::line, x1, y1), cmd(path_op::line, x2, y2),
                  cmd(path_op::close)};
        return s;
    };
    drawing d;
    d.shapes = {stroke_line(100, 100, 128, 100, 1), head(140, 100, 127, 96, 127, 104),
                stroke_line(140, 100, 140, 168, 1), head(140, 180, 136, 167, 144, 167)};
    std::vector<parsed_shape> s = shapes_of(drawing_container(d));
    std::vector<int64_t> codes;
    for (const parsed_shape& m : s)
        if (m.h.kind == nuvik::pci_kind::kLine) codes.push_back(m.h.subtype);
    EXPECT_EQ(codes, (std::vector<int64_t>{2, 2}));
}

// A line up to the right without a head is a line too, flipped in its
// frame: its frame runs from its top-left to its bottom-right.
TEST(DrawingContainer, LineUpToTheRightWithoutHeadIsAFlippedLine) {
    struct rising_case {
        const char* name;
        float x0, y0, x1, y1;
        int64_t flipped;
    };
    const std::vector<rising_case> cases = {
        {"drawn up", 100, 200, 200, 100, 1},
        {"drawn down", 200, 100, 100, 200, 1},
        {"down to the right", 100, 100, 200, 200, 0},
        {"upright", 100, 200, 100, 100, 0},
    };
    for (const rising_case& c : cases) {
        SCOPED_TRACE(c.name);
        shape s;
        s.stroke = true;
        s.line_width = 1;
        s.cmds = {cmd(path_op::move, c.x0, c.y0), cmd(path_op::line, c.x1, c.y1)};
        drawing d;
        d.shapes = {s};
        std::vector<parsed_shape> out = shapes_of(drawing_container(d));
        ASSERT_EQ(out.size(), 2u);
        const nuvik::afs_pci_shape_header& h = out[1].h;
        EXPECT_EQ(h.kind, nuvik::pci_kind::kLine);
        EXPECT_EQ(h.kind_parameter, c.flipped);
        EXPECT_EQ(h.subtype, 0);
        EXPECT_DOUBLE_EQ(h.left, std::min(c.x0, c.x1));
        EXPECT_DOUBLE_EQ(h.right, std::max(c.x0, c.x1));
        EXPECT_DOUBLE_EQ(h.top, std::min(c.y0, c.y1));
        EXPECT_DOUBLE_EQ(h.bottom, std::max(c.y0, c.y1));
    }
}

}  // namespace
