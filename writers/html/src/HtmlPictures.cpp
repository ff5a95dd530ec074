// Pictures and the positioned layout: picture files copied or drawn by the
// host (selectors 84 and 85), picture containers walked shape by shape
// (selector 54), and positioned blocks whose places are rules of the style
// sheet ("#div_N").
#include <algorithm>
#include <cmath>
#include <cstring>

#include "HtmlWriter.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/files.h"
#include "officemodel/CCommonUtilities.h"

namespace html {
namespace {

constexpr double kPageGap = 12;  // points between stacked pages
constexpr uint32_t kNoColour = 0x80FFFFFF;

// Both kinds may name a picture file, but html_pci_processor copies a file unchanged only for the
// unrotated kind; a rotated picture has to be drawn by the host.
bool is_picture(const pci_shape& s) {
    return s.header.kind == nuvik::pci_kind::kPicture || s.header.kind == nuvik::pci_kind::kPictureRotated;
}

// The picture file a picture shape names (its picture-information handle
// begins with the file's reference); false when it has none.
bool picture_file_of(host_sel::callback_t cb, const pci_shape& s, FSRef* file) {
    // The property holds a handle as a raw 8-byte pointer, so anything shorter can't be loaded.
    // The handle's own size is checked as well before the file reference is copied from its start.
    size_t length = 0;
    const unsigned char* p = s.property(pci_layout::kPictureFile, &length);
    if (p == nullptr || length < 8) return false;
    char** info = tv::load_ptr<char**>(p);
    long size = 0;
    cofif_ourgethandlesize(cb, info, &size);
    if (size < static_cast<long>(sizeof(FSRef))) return false;
    std::memcpy(file, *info, sizeof(FSRef));
    return true;
}

// Whether a path shape is one straight segment or one rectangle along the
// axes: every point on an edge of its bounds, every segment along an axis.
// *segment tells which.
bool axis_path(const pci_shape& s, bool* segment) {
    size_t plen = 0, clen = 0;
    const unsigned char* pts = s.property(pci_layout::kPoints, &plen);
    const unsigned char* cmds = s.property(pci_layout::kCommands, &clen);
    // Each point is two little-endian doubles, x then y, 16 bytes in all. Two points make a
    // segment and up to five a rectangle that returns to its start; other counts are left to the
    // picture route.
    const size_t npts = pts ? plen / 16 : 0;
    if (npts < 2 || npts > 5) return false;
    if (cmds != nullptr) {
        for (size_t i = 0; i < clen / 2; ++i) {
            const uint16_t c = tv::load_le<uint16_t>(cmds + 2 * i);
            // The first command must be 0 and no later one may be, so a second subpath is refused,
            // as are 2 and anything above 3. The sequence 0, 1, 1, 1, 3 passes; 0, 1, 0, 1 fails
            // at its third entry.
            if ((i == 0) != (c == 0) || c > 3 || c == 2) return false;  // one subpath of lines
        }
    }
    const afs_pci_shape_header& h = s.header;
    const double l = std::min(h.left, h.right), r = std::max(h.left, h.right);
    const double t = std::min(h.top, h.bottom), b = std::max(h.top, h.bottom);
    // Coordinates within a twentieth of a unit count as equal, which absorbs rounding between the
    // stored points and the stored bounds.
    auto near = [](double a, double c) { return std::fabs(a - c) < 0.05; };
    double px0 = 0, py0 = 0;
    for (size_t k = 0; k < npts; ++k) {
        const double x = tv::load_le<double>(pts + 16 * k), y = tv::load_le<double>(pts + 16 * k + 8);
        // Both tests must hold, which puts each point at a corner of the bounds. A point halfway
        // along an edge fails.
        if (!(near(x, l) || near(x, r)) || !(near(y, t) || near(y, b))) return false;
        // A step must keep x or y. With bounds of 0 to 100 across and 0 to 50 down, going from (0,
        // 0) to (100, 0) passes, while going straight to (100, 50) is a diagonal and fails.
        if (k > 0 && !near(x, px0) && !near(y, py0)) return false;
        px0 = x, py0 = y;
    }
    *segment = npts == 2 || near(l, r) || near(t, b);
    return true;
}

// A lone straight line along an axis, or a rectangle filled with one colour:
// drawn as a box of the style sheet rather than as a picture. `rec`
// receives its size (pixels), fill and border; its place is the caller's.
bool plain_box(const pci_shape& s, div_rec* rec) {
    const afs_pci_shape_header& h = s.header;
    bool segment = false;
    // A line needs no look at its points, since its bounds alone show below whether it runs along
    // an axis. A free-form path must first prove its form through axis_path.
    if (h.kind == nuvik::pci_kind::kLine)
        segment = true;
    else if (h.kind == nuvik::pci_kind::kFreeForm) {
        if (!axis_path(s, &segment)) return false;
    } else if (h.kind != nuvik::pci_kind::kRect)
        return false;
    const double width = std::fabs(h.right - h.left), height = std::fabs(h.bottom - h.top);
    size_t n = 0;
    const unsigned char* pen_data = s.property(pci_layout::kPen, &n);
    const afs_pci_pen pen = nuvik::pci_record_from<afs_pci_pen>(pen_data, pen_data ? n : 0);
    const double pen_width = pen_data ? nuvik::pci_pen_points(pen.width) : 0;
    if (pen_data != nullptr && pen.style != 0 && pen_width > 0) return false;  // dashed or compound
    const unsigned char* fill_data = s.property(pci_layout::kFill, &n);
    const afs_pci_fill fill = nuvik::pci_record_from<afs_pci_fill>(fill_data, fill_data ? n : 0);
    if (segment) {
        // Only its pen draws a line.
        if (width > 0.5 && height > 0.5) return false;
        if (pen_width <= 0) return false;
        const long thickness = std::max<long>(1, px(pen_width));
        rec->width = static_cast<int32_t>(width > 0.5 ? std::max<long>(1, px(width)) : thickness);
        rec->height = static_cast<int32_t>(height > 0.5 ? std::max<long>(1, px(height)) : thickness);
        // The box is the line itself, so the pen's colour becomes its fill and no border is set.
        rec->fill = nuvik::pci_rgb_value(pen.colour);
        return true;
    }
    if (fill.gradient != 0) return false;
    rec->width = static_cast<int32_t>(std::max<long>(1, px(width)));
    rec->height = static_cast<int32_t>(std::max<long>(1, px(height)));
    // Without a usable fill the record keeps the value it came with; 0xFFFFFFFF is what
    // html_write_div_rec_in_stylesheet takes as "not set".
    if (!h.no_fill && fill_data != nullptr) rec->fill = nuvik::pci_rgb_value(fill.colour);
    if (pen_width > 0) {
        rec->border = nuvik::pci_rgb_value(pen.colour);
        rec->border_width = static_cast<int32_t>(std::max<long>(1, px(pen_width)));
    }
    // A rectangle with neither fill nor border is refused, which makes html_pci_processor give up
    // its boxes for the whole container and use a picture instead.
    return rec->fill != 0xFFFFFFFF || rec->border != 0xFFFFFFFF;
}

}  // namespace

// Finds the first tag with this id and returns a pointer into the shape's own data, valid only
// while that data stays unchanged. An absent id, or a range reaching past the data, gives null
// with a length of 0.
const unsigned char* pci_shape::property(uint32_t id, size_t* length) const {
    *length = 0;
    for (const afs_pci_property_tag& t : tags) {
        if (t.id != id) continue;
        // The sum is taken in 64 bits so that a large offset plus a length can't wrap round to a
        // small number and pass the test.
        if (static_cast<uint64_t>(t.offset) + t.length > data.size()) return nullptr;
        *length = t.length;
        return data.data() + t.offset;
    }
    return nullptr;
}

// Copies the shapes out of the container one by one, so callers can walk them repeatedly after the
// host's walk is closed. If InitPCI fails there is nothing to terminate; past that point every
// path reaches TerminatePCI. On an error the shapes read so far stay in the list.
long c_html_filterfilter::read_shapes(char** container, std::vector<pci_shape>* shapes) {
    shapes->clear();
    afs_pict_container_ref ref{};
    ref.picture = container;
    if (long err = CCommonUtilities::InitPCI(cb_, &ref)) return err;
    const long count = CCommonUtilities::GetShapeCount(cb_, &ref);
    long err = 0;
    for (long i = 0; i < count && err == 0; ++i) {
        if (long e = CCommonUtilities::PCIGetNextShape(cb_, &ref)) {
            // Running out of shapes before the announced count is a normal end, not an error.
            err = e == tv_err::kEndOfData ? 0 : e;
            break;
        }
        // The answer is taken out of the reference before the next step, and this loop disposes of
        // it.
        char** answer = ref.result;
        ref.result = nullptr;
        long size = 0;
        cofif_ourgethandlesize(cb_, answer, &size);
        pci_shape s;
        if (size >= static_cast<long>(sizeof(afs_pci_shape_header))) {
            std::memcpy(&s.header, *answer, sizeof s.header);
            // A record is a header, then tag_count tags, then property data up to the end of the
            // handle. A negative count is read as 0, and a record too short for its own tags is
            // skipped without an error.
            const long tags = std::max<long>(0, s.header.tag_count);
            const long tag_bytes = tags * static_cast<long>(sizeof(afs_pci_property_tag));
            if (static_cast<long>(sizeof s.header) + tag_bytes <= size) {
                s.tags.resize(static_cast<size_t>(tags));
                if (tag_bytes > 0)
                    std::memcpy(s.tags.data(), *answer + sizeof s.header, static_cast<size_t>(tag_bytes));
                const unsigned char* data = reinterpret_cast<unsigned char*>(*answer) + sizeof s.header +
                                            static_cast<size_t>(tag_bytes);
                s.data.assign(data, reinterpret_cast<const unsigned char*>(*answer) + size);
                // The file reference is copied while the answer is still held, before
                // ReleasePictureFile is called on it.
                s.has_file = is_picture(s) && picture_file_of(cb_, s, &s.file);
                shapes->push_back(std::move(s));
            }
        }
        CCommonUtilities::ReleasePictureFile(cb_, answer);
        cofif_ourdisposehandle(cb_, &answer);
    }
    CCommonUtilities::TerminatePCI(cb_, &ref);
    return err;
}

// Has the host draw the whole container into a temporary file, then passes that file to
// copy_picture, which also receives the name to fill in. The request points at ref, and the drawn
// file's reference comes back through ref.result.
long c_html_filterfilter::render_container(char** container, std::string* name) {
    afs_pict_container_ref ref{};
    ref.picture = container;
    nuvik::pci_render_request req{};
    req.ref = &ref;
    req.file_type = picture_kind();  // drawn in the kind its name says
    req.resolution = 96;             // one pixel of the picture for one pixel of the page
    // Text drawn inside the picture maps through the writer, and the host
    // lists the picture files it drew from for the writer to delete.
    req.word32 = reinterpret_cast<int64_t>(&map_hiansi);
    req.filter_record = this;
    req.temp_files = temp_list_;
    req.temp_file_count = temp_count_;
    const auto unicode = &map_unicode;
    static_assert(sizeof unicode <= sizeof req.bytes96);
    // The request offers only a byte field here, so the function's address is copied in as bytes;
    // the assertion above ensures that it fits.
    std::memcpy(req.bytes96, &unicode, sizeof unicode);
    if (kind_ & html_opt::kCompression) req.compression = tv::read_u32_le(options_ + 28);
    FSCatalogInfo info{};
    // A failed volume query is no error: the field just stays zero from the request's
    // initialisation.
    if (FSGetCatalogInfo(&output_ref_, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) == noErr)
        req.volume = info.volume;
    long err = cb_(host_sel::kRenderShapes, &req, nullptr);
    // The list and its count are taken back before the error is looked at, so files the host
    // listed in a failed drawing are still recorded with the writer.
    temp_list_ = static_cast<char*>(req.temp_files);
    temp_count_ = req.temp_file_count;
    if (err != 0) return err;
    char** result = ref.result;
    long size = 0;
    cofif_ourgethandlesize(cb_, result, &size);
    if (size < static_cast<long>(sizeof(FSRef))) {
        cofif_ourdisposehandle(cb_, &result);
        return tv_err::kRenderFailed;
    }
    FSRef drawn;
    std::memcpy(&drawn, *result, sizeof drawn);
    cofif_ourdisposehandle(cb_, &result);
    err = copy_picture(drawn, name);
    FSDeleteObject(&drawn);  // the host's temporary drawing
    return err;
}

long c_html_filterfilter::picture_tag(const std::string& name, double width_pt, double height_pt,
                                      bool positioned, double left_pt) {
    // The page's background picture lies behind what follows it.
    const bool background = !positioned && page_background_;
    // The flag is used up by the first picture that isn't positioned, so at most one picture is
    // wrapped for each time it is set. The span opened here is closed after the image tag.
    if (background) {
        page_background_ = false;
        open(cw::kSpan);
        attr_raw(cw::kClass, "pagebackground");
        close();
    }
    open(cw::kImage);
    attr(cw::kSrc, name);
    attr_raw(cw::kAlt, "");
    const long w = std::max<long>(1, positioned ? px(width_pt) : px(width_pt));
    const long h = std::max<long>(1, px(height_pt));
    attr_num(cw::kWidth, w);
    attr_num(cw::kHeight, h);
    // In flowing text a picture near the right margin, narrower than three
    // fifths of the line, stands at the right.
    const double right_edge = page_width_ - margin_right_;
    // With a page 612 wide and a right margin of 72 the edge is at 540. A picture at 400, 100
    // wide, ends at 500, past 480, and is narrower than 324, so it goes right. A negative left_pt
    // rules this out.
    if (flowing_ && !positioned && !background && left_pt >= 0 && right_edge - 60 < left_pt + width_pt &&
        width_pt < right_edge * 3 / 5)
        attr_raw(cw::kClass, "right");
    close();
    if (background) end(cw::kSpan);
    last_blank_ = false;
    return 0;
}

void c_html_filterfilter::page_origin(double* top, double* left) const {
    // Pages in one file are stacked downwards from the first page written. With first page 3,
    // current page 5 and a height of 792, the origin is 2 * (792 + 12) = 1608 points. With one
    // file per page it is always 0.
    const long g = file_per_page_ ? 0 : std::max<long>(0, current_page_ - first_page_);
    *top = static_cast<double>(g) * (page_height_ + kPageGap);
    *left = 0;
}

// Takes a place in points relative to the current page and leaves the div open; the caller writes
// the end tag.
long c_html_filterfilter::placed_div(double top, double left) {
    double page_top = 0, page_left = 0;
    page_origin(&page_top, &page_left);
    div_rec rec;
    rec.top = static_cast<int32_t>(px(page_top + top));
    rec.left = static_cast<int32_t>(px(page_left + left));
    return begin_div(rec);
}

long c_html_filterfilter::begin_div(const div_rec& rec) {
    // The record goes in before the id is made, so the vector's new size is its number, counted
    // from 1. The style sheet writes the same number as index plus one, and the id drops the
    // selector's leading "#": the third record pairs id div_3 with rule #div_3.
    divs_.push_back(rec);
    newline();
    open(cw::kDiv);
    attr_raw(cw::kId, resource_string(str::kDivPrefix).substr(1) + std::to_string(divs_.size()));
    close();
    return 0;
}

long c_html_filterfilter::write_text_box(const pci_shape& shape, bool positioned) {
    size_t length = 0;
    const unsigned char* link = shape.property(pci_layout::kTextLink, &length);
    if (link == nullptr || length < 8) return 0;
    // The link is an ordinal counted from 1 over the text box areas alone, in area order. A link
    // of 2 picks the second such area, however many other areas lie between; when none matches,
    // nothing is written and 0 is returned.
    const int64_t wanted = tv::load_le<int64_t>(link);
    c_area* box = nullptr;
    int64_t seen = 0;
    for (long i = 0; i < area_count_ && box == nullptr; ++i) {
        c_area* a = &(*areas_)[i];
        if (a->get_area_type() == c_area::kTextBox && ++seen == wanted) box = a;
    }
    if (box == nullptr) return 0;
    area_context ctx;
    ctx.positioned_box = true;
    // In flowing text a text box's text stands where the box is anchored.
    if (!positioned) return html_generate_script_of_area(box, ctx);
    double top = 0, left = 0;
    page_origin(&top, &left);
    const afs_pci_shape_header& h = shape.header;
    div_rec rec;
    rec.top = static_cast<int32_t>(px(top + std::min(h.top, h.bottom)));
    rec.left = static_cast<int32_t>(px(left + std::min(h.left, h.right)));
    // Only the width is fixed. Without a height in its rule the box grows with its text.
    rec.width = static_cast<int32_t>(px(std::fabs(h.right - h.left)));
    rec.z = 1;
    size_t n = 0;
    if (const unsigned char* data = shape.property(pci_layout::kTextBox, &n);
        data && n >= textbox_layout::kSize) {
        // A colour counts only when its high byte is 0. Black is treated differently by the two
        // fields: as a fill, 0 means none, while as a line it draws a black border one pixel wide.
        const uint32_t fill = tv::load_le<uint32_t>(data + textbox_layout::kFillColorOff);
        const uint32_t line = tv::load_le<uint32_t>(data + textbox_layout::kLineColorOff);
        rec.direction = static_cast<int32_t>(tv::load_le<int64_t>(data + textbox_layout::kDirectionOff));
        // The reader's "none": a fill of 0, a line of white.
        if (fill != 0 && fill != 0xFFFFFF && (fill & 0xFF000000) == 0) rec.fill = fill;
        if (line != 0xFFFFFF && (line & 0xFF000000) == 0) {
            rec.border = line;
            rec.border_width = 1;
        }
    }
    begin_div(rec);
    long err = html_generate_script_of_area(box, ctx);
    // The end tag is written even when the text failed, so the div isn't left open.
    end(cw::kDiv);
    return err;
}

// Turns one drawing into output by one of three routes: shading in flowing text is dropped, plain
// boxes become empty spans with style rules, and anything else becomes one picture covering the
// union of the shapes. Text boxes and form controls are then written separately, unless the
// shading route has already returned.
long c_html_filterfilter::html_pci_processor(c_object* object, bool positioned) {
    char** container = object->get_object_hndl();
    std::vector<pci_shape> shapes;
    if (long err = read_shapes(container, &shapes)) return err;
    if (shapes.empty()) return 0;
    // The union of the drawn shapes (text boxes drawn apart).
    bool any = false;
    double t = 0, l = 0, b = 0, r = 0;
    long drawn = 0;
    const pci_shape* picture = nullptr;
    for (const pci_shape& s : shapes) {
        if (s.header.kind == nuvik::pci_kind::kTextBox) continue;
        const afs_pci_shape_header& h = s.header;
        // A shape with an infinite or undefined coordinate would spoil the union for all the
        // others, so it is neither measured nor counted.
        if (!std::isfinite(h.top) || !std::isfinite(h.left) || !std::isfinite(h.bottom) ||
            !std::isfinite(h.right))
            continue;
        double st = std::min(h.top, h.bottom), sb = std::max(h.top, h.bottom);
        double sl = std::min(h.left, h.right), sr = std::max(h.left, h.right);
        // A turned picture frame covers its frame turned; the host draws it so.
        size_t turn_len = 0;
        const unsigned char* turn = s.property(nuvik::pci_tag::kTransform, &turn_len);
        // The angle is a 16-bit number at byte 8, hence the need for 10 bytes. The bounds are
        // widened to the turned frame before they join the union.
        if (h.kind == nuvik::pci_kind::kPictureRotated && turn != nullptr && turn_len >= 10)
            nuvik::pci_turned_bounds(tv::read_i16_le(turn + 8) % 360, &st, &sl, &sb, &sr);
        if (!any) t = st, l = sl, b = sb, r = sr, any = true;
        t = std::min(t, st), l = std::min(l, sl), b = std::max(b, sb), r = std::max(r, sr);
        ++drawn;
        if (is_picture(s) && s.header.kind == nuvik::pci_kind::kPicture) picture = &s;
        // A group adds its bounds but is not a drawing itself, so one picture inside one group
        // still counts as 1 and can be copied directly.
        if (s.header.kind == nuvik::pci_kind::kGroup) --drawn;
    }
    long err = 0;
    // Rules and plain boxes need no picture: a lone one in the text's flow,
    // any number of them placed on the page.
    std::vector<std::pair<const pci_shape*, div_rec>> boxes;
    for (const pci_shape& s : shapes) {
        const uint16_t kind = s.header.kind;
        if (kind == nuvik::pci_kind::kGroup || kind == nuvik::pci_kind::kTextBox) continue;
        div_rec box;
        if (!plain_box(s, &box)) {
            // One shape that isn't plain sends the whole container to the picture route; boxes and
            // a picture are not mixed.
            boxes.clear();
            break;
        }
        boxes.emplace_back(&s, box);
    }
    // In flowing text a drawing of plain filled areas only (the shading
    // behind a table or a heading) has no place of its own: it is left out.
    bool shading = !boxes.empty() && !positioned;
    // A text box in the drawing prevents the early return, which would lose its text.
    for (const pci_shape& s : shapes) shading = shading && s.header.kind != nuvik::pci_kind::kTextBox;
    for (const auto& [s, box] : boxes)
        shading = shading && box.border == 0xFFFFFFFF && box.width > 3 && box.height > 3;
    if (shading) return 0;
    if (!boxes.empty() && !only_text_ && (positioned || boxes.size() == 1)) {
        for (auto& [s, box] : boxes) {
            double top = 0, left = 0;
            if (positioned) page_origin(&top, &left);
            box.top = static_cast<int32_t>(px(top + std::min(s->header.top, s->header.bottom)));
            box.left = static_cast<int32_t>(px(left + std::min(s->header.left, s->header.right)));
            // For a box in the flow the style sheet writes an inline block and ignores the top and
            // left just computed. The box is registered here rather than through begin_div because
            // that would start a new line and a div.
            box.in_flow = !positioned;
            divs_.push_back(box);
            open(cw::kSpan);
            attr_raw(cw::kId, resource_string(str::kDivPrefix).substr(1) + std::to_string(divs_.size()));
            close();
            end(cw::kSpan);
        }
        // This keeps the picture route below from drawing the same shapes a second time.
        drawn = 0;  // drawn already
    }
    // A positioned drawing is output even when pictures are otherwise off; only the text-only
    // setting stops it.
    if (drawn > 0 && !only_text_ && (pictures_ || only_images_ || positioned)) {
        std::string name;
        // One picture alone is copied as it is; anything else is drawn.
        if (drawn == 1 && picture != nullptr && picture->has_file)
            err = copy_picture(picture->file, &name);
        else
            err = render_container(container, &name);
        // An empty name means there is no file to refer to, so no tag is written.
        if (err == 0 && !name.empty()) {
            if (positioned) {
                placed_div(t, l);
                err = picture_tag(name, r - l, b - t, true);
                end(cw::kDiv);
            } else {
                err = picture_tag(name, r - l, b - t, false, l);
            }
        }
    }
    // These come after the picture in the output. The first error ends the loop and is returned.
    for (const pci_shape& s : shapes) {
        if (err != 0) break;
        if (s.header.kind == nuvik::pci_kind::kTextBox) {
            err = write_text_box(s, positioned);
        } else {
            size_t n = 0;
            if (s.property(pci_layout::kFormField, &n) != nullptr) err = html_write_form_control(s);
        }
    }
    return err;
}

// Writes the document by walking its objects in order, each placed on the current page. The page's
// anchor comes first, and page breaks hand over to next_page.
long c_html_filterfilter::html_process_retain_layout() {
    long err = 0;
    if (long e = html_write_page_anchor(current_page_)) return e;
    for (long i = 0; i < object_count_ && err == 0; ++i) {
        c_object* o = &(*objects_)[i];
        switch (o->get_object_type()) {
            case c_object::kGraphic:
            case c_object::kInlinePicture:
                if (o->get_object_hndl() == nullptr) break;
                // Floating and base objects are walked shape by shape; other pictures are placed
                // by positioned_picture.
                if (o->get_floating() || o->get_base())
                    err = html_pci_processor(o, true);
                else
                    err = positioned_picture(o);
                break;
            case c_object::kTable:
                err = positioned_table(o);
                break;
            case c_object::kPageBreak:
                // next_page is told whether any object follows the break.
                err = next_page(i + 1 < object_count_);
                break;
            default:
                break;
        }
        // The buffer is emptied between objects once it passes 8192 bytes, which bounds its growth
        // on long documents.
        if (err == 0 && out_.size() > 8192) err = flush();
    }
    return err;
}

// Writes one rule for each record collected so far, so it has to run after the content that
// registers them; a div added later would have no rule.
long c_html_filterfilter::html_write_div_rec_in_stylesheet() {
    for (size_t i = 0; i < divs_.size(); ++i) {
        const div_rec& d = divs_[i];
        std::string rule = resource_string(str::kDivPrefix) + std::to_string(i + 1) +
                           (d.in_flow ? std::string("{display:inline-block; vertical-align:middle")
                                      : "{position:absolute; top:" + std::to_string(d.top) +
                                            "px; left:" + std::to_string(d.left) + "px");
        // A width or height of 0 means "not given" and is left out, so the content decides that
        // extent.
        if (d.width > 0) rule += "; width:" + std::to_string(d.width) + "px";
        if (d.height > 0) rule += "; height:" + std::to_string(d.height) + "px";
        if (d.fill != 0xFFFFFFFF) rule += "; background-color:#" + hex6(d.fill);
        if (d.border != 0xFFFFFFFF)
            rule += "; border:" + std::to_string(std::max(1, d.border_width)) + "px solid #" + hex6(d.border);
        // Direction 0 is ordinary horizontal text and adds nothing, 1 runs vertically, and any
        // other value is the vertical form turned by half a circle.
        if (d.direction == 1)
            rule += "; writing-mode:vertical-rl";
        else if (d.direction != 0)
            rule += "; writing-mode:vertical-rl; transform:rotate(180deg)";
        rule += "; z-index:" + std::to_string(d.z) + "}\n";
        raw(rule);
    }
    return flush();
}

}  // namespace html
