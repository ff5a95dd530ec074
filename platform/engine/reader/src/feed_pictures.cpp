// Pictures: written to the picture folder and placed in the flow or
// floating at their places; a page delivered as the picture of itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/picture_container.h"
#include "feed_feeder.h"
#include "feed_internal.h"

namespace reader {
namespace feed {

namespace {

// What a paragraph holding a picture needs beside it (points).
constexpr float kPictureLineRoom = 2;
// What a line holding a page's picture needs beyond the picture, points.
constexpr float kPageImageSlack = 8;

}  // namespace

void feeder::flow_picture(page_state& st, size_t k) {
    const picture& pic = st.page.pictures[size_t(st.page.flow[k].index)];
    std::string path;
    if (picture_file(pic, path) != 0) return;
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return;
    const uint32_t type_code = pic.format == image_format::jpeg ? tvmac_fcc("JPEG") : tvmac_fcc("PNGf");
    if (st.anchor || pic.behind || pic.rotation != 0) {
        // At its place behind the text: in retain layout
        // from the page's anchor, else from the paragraph
        // that follows it, as a drawing would. A turned
        // picture floats too, in its upright frame.
        unsigned char file[80];
        static_assert(sizeof ref == sizeof file);
        std::memcpy(file, &ref, sizeof file);
        floating_graphic g{picture_container(pic, file, type_code), pic.rotation != 0 ? pic.frame : pic.box};
        if (st.anchor)
            place(*st.anchor, g);
        else
            st.floating.push_back(std::move(g));
        return;
    }
    if (join_picture_row(st, pic, ref, type_code)) return;
    ParagraphStyle ps;
    ps.left = std::max(0.0f, pic.box.x0 - st.column_left);
    ps.indent = ps.left;  // the picture starts the first line
    ps.space_before = std::round(st.places[k].space_before * 2) / 2;
    // A picture well lower than the paragraph's text (a bar under a
    // heading) would leave the line its text's height: the line is held
    // to the picture's, so the text under it stands where the page has it.
    // (It is set in whole points.)
    const float line = std::floor(pic.box.height()) + kPictureLineRoom;
    if (line < float(RunStyle{}.size)) {
        ps.line_spacing = line;
        ps.exact_line_spacing = true;
    }
    Paragraph& para = st.area.add_paragraph(ps);
    open_section(para);
    // A picture as tall as the page's body (a scanned page)
    // does not fit beside its line's own height: an office
    // program then shows nothing of it. It is made as tall
    // as the body leaves room for, its shape kept.
    float pic_w = pic.box.width(), pic_h = pic.box.height();
    const float room = body_bottom_ - body_top_ - ps.space_before - kPictureLineRoom;
    if (pic_h > room && room > 0) {
        pic_w *= room / pic_h;
        pic_h = room;
    }
    st.placed_y += ps.space_before + pic_h + kPictureLineRoom;
    para.add_picture(ref, clamp_short(std::floor(pic_w)), clamp_short(std::floor(pic_h)), long(type_code));
    st.picture_row = &para;
    st.picture_row_box = pic.box;
    st.picture_row_left = st.column_left;
}

bool feeder::join_picture_row(page_state& st, const picture& pic, const FSRef& ref, uint32_t type_code) {
    // Charts set in a row (a dashboard's) stand side by side on one line,
    // each from its own place: one paragraph each would stack them. So do
    // photos side by side in a zone's column (a listing's grid beside its
    // main photo), each of the column's edge; not one that opens a column
    // or section of its own, whose break its paragraph carries.
    const auto& paras = st.area.paragraphs();
    if (column_break_due_ || break_due_ || !st.picture_row || paras.empty() ||
        &paras.back() != st.picture_row)
        return false;
    const rect& row = st.picture_row_box;
    if (st.column_left != st.picture_row_left || !beside_picture_row(row, pic.box)) return false;
    long pos = std::lround(pic.box.x0 - st.column_left);
    if (pos <= 0 || pos > 32000) return false;
    // A row that fills its column to the point (a catalogue's product
    // pictures, one to a cell of a borderless grid) would end past what
    // the output's line holds, which then wraps its last picture under
    // the others and runs the page over: the picture moves in by what it
    // lacks, as far as the row's previous picture leaves room.
    const long width = long(std::floor(pic.box.width()));
    const long room = long(std::floor(row_column_width(st.column_left) - kPictureLineRoom));
    const long after = long(std::ceil(row.x1 - st.column_left)) + 1;
    if (pos + width > room && room - width >= after) pos = room - width;
    Paragraph& para = *st.picture_row;
    ParagraphStyle ps = para.style();
    ps.tabs.push_back(int32_t((uint32_t(pos) << 16) | uint32_t(kLeftTab)));
    // The line is as tall as the row's tallest picture.
    const float line = std::floor(std::max(row.height(), pic.box.height())) + kPictureLineRoom;
    if (ps.exact_line_spacing) ps.line_spacing = std::max(double(line), ps.line_spacing);
    para.set_style(ps);
    para.add_text("\t", RunStyle{});
    para.add_picture(ref, clamp_short(float(width)), clamp_short(std::floor(pic.box.height())),
                     long(type_code));
    st.placed_y += std::max(0.0f, pic.box.height() - row.height());
    st.picture_row_box.add(pic.box);
    return true;
}

float feeder::row_column_width(float left) const {
    // The laid column that starts there; else the measure from there on.
    for (size_t c = 0; c < layout_.size(); c++)
        if (std::fabs(laid_column_left(c) - left) < 1) return float(layout_[c].width);
    return width_ - margin_right_ - left;
}

long feeder::picture_file(const picture& pic, std::string& path) {
    if (pic.bytes.empty() || opt_.picture_folder.empty()) return -1;
    char name[64];
    std::snprintf(name, sizeof name, "/picture-%zu.%s", counter_++,
                  pic.format == image_format::jpeg ? "jpg" : "png");
    path = opt_.picture_folder + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    files_.paths.push_back(path);
    bool ok = std::fwrite(pic.bytes.data(), 1, pic.bytes.size(), f) == pic.bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}

void feeder::place(Paragraph& para, floating_graphic g) {
    para.add_graphic(std::move(g.container), clamp_short(g.box.width()), clamp_short(g.box.height()),
                     clamp_short(g.box.y0), clamp_short(g.box.x0), true, {}, g.packed_size);
}

long feeder::page_image(Area& area, const page_model& page) {
    Paragraph& para = area.add_paragraph();
    open_section(para);
    if (page.rendering.empty()) return 0;
    picture pic;
    pic.bytes = page.rendering;
    pic.format = image_format::png;
    std::string path;
    FSRef ref;
    if (picture_file(pic, path) != 0 ||
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return 0;
    // A line holding the picture is a little taller than the picture:
    // kept within the page so that the page does not run over.
    const float fit = std::max(0.1f, (page.height - kPageImageSlack) / std::max(1.0f, page.height));
    para.add_picture(ref, clamp_short(page.width * fit), clamp_short(page.height * fit),
                     long(tvmac_fcc("PNGf")));
    return 0;
}

}  // namespace feed
}  // namespace reader
