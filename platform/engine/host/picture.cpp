// Picture containers: selector 54 walks the shapes of a container, one new
// handle per shape; selector 85 draws the whole container with cairo and
// encodes it through the image services into a file of the kind asked for,
// in the private temporary folder.
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/form_fields.h"
#include "engine/packed_container.h"
#include "engine/picture_container.h"
#include "host_internal.h"
#include "image/encode.h"
#include "mac/utf8.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <libdeflate.h>
#include <zlib.h>

namespace host {
namespace {

using nuvik::afs_pci_property_tag;
using nuvik::afs_pci_shape_header;
using nuvik::afs_pict_container_ref;
using nuvik::pci_container_header;

// A container delivered deflated (nuvik::pci_packed_header) becomes the
// container in the same handle, so that every later call, and the writer's
// disposal, finds it there. On failure the handle keeps its packed bytes.
bool unpack_container(Handle h) {
    static std::mutex one_at_a_time;  // two walks of one delivery on two threads
    std::lock_guard<std::mutex> lock(one_at_a_time);
    const Size held = GetHandleSize(h);
    nuvik::pci_packed_header ph;
    if (held < Size(sizeof ph)) return false;
    std::memcpy(&ph, *h, sizeof ph);
    if (ph.magic != nuvik::kPciPackedMagic) return ph.magic == nuvik::kPciMagic;  // another thread did it
    if (ph.size < sizeof(pci_container_header) || ph.size > uint64_t(UINT32_MAX)) return false;
    const std::vector<uint8_t> packed(*h, *h + held);
    // Nothing may keep the packed bytes' address: a lock only keeps the block from moving.
    const SInt8 state = HGetState(h);
    HUnlock(h);
    SetHandleSize(h, static_cast<Size>(ph.size));
    bool ok = MemError() == noErr;
    if (ok) {
        // libdeflate where it loads: zlib's inflate and its checksum were a
        // fifth of the Word writer's reading of a page's drawings.
        static libdeflate_decompressor* fast =
            deflate_library() == 0 ? libdeflate_alloc_decompressor() : nullptr;
        if (fast) {
            size_t got = 0;
            ok = libdeflate_zlib_decompress(fast, packed.data() + sizeof ph, packed.size() - sizeof ph, *h,
                                            static_cast<size_t>(ph.size), &got) == LIBDEFLATE_SUCCESS &&
                 got == ph.size;
        } else {
            uLongf got = static_cast<uLongf>(ph.size);
            ok = uncompress(reinterpret_cast<Bytef*>(*h), &got, packed.data() + sizeof ph,
                            static_cast<uLong>(packed.size() - sizeof ph)) == Z_OK &&
                 got == ph.size;
        }
        if (!ok) {  // back as it was
            SetHandleSize(h, static_cast<Size>(packed.size()));
            std::memcpy(*h, packed.data(), packed.size());
        }
    }
    HSetState(h, state);
    return ok;
}

bool is_container(Handle h) {
    if (!h || !IsHandleValid(h) || GetHandleSize(h) < Size(sizeof(pci_container_header))) return false;
    pci_container_header hd;
    std::memcpy(&hd, *h, sizeof hd);
    if (hd.magic == nuvik::kPciPackedMagic) return unpack_container(h);
    return hd.magic == nuvik::kPciMagic;
}

// The container a reference names: at byte 8 as the layout has it, or at
// byte 0 or in the result slot where a caller put it.
Handle container_of(afs_pict_container_ref* ref) {
    Handle cands[3] = {ref->picture, reinterpret_cast<Handle>(ref->word0), ref->result};
    for (Handle h : cands)
        if (is_container(h)) return h;
    return nullptr;
}

uint32_t shape_count(Handle h) {
    pci_container_header hd;
    std::memcpy(&hd, *h, sizeof hd);
    return hd.shape_count;
}

// Checks one shape record: header, tag array and every tag's data inside.
bool shape_ok(const uint8_t* p, uint64_t len) {
    if (len < sizeof(afs_pci_shape_header)) return false;
    afs_pci_shape_header sh;
    std::memcpy(&sh, p, sizeof sh);
    if (sh.tag_count < 0) return false;
    uint64_t tags_end = sizeof sh + uint64_t(sh.tag_count) * sizeof(afs_pci_property_tag);
    if (tags_end > len) return false;
    uint64_t data_len = len - tags_end;
    for (int i = 0; i < sh.tag_count; ++i) {
        afs_pci_property_tag t;
        std::memcpy(&t, p + sizeof sh + i * sizeof t, sizeof t);
        if (uint64_t(t.offset) + t.length > data_len) return false;
    }
    return true;
}

// Walks shapes in container order; false when the data are damaged.
template <class F>
bool for_each_shape(Handle h, F&& f) {
    uint64_t size = static_cast<uint64_t>(GetHandleSize(h));
    uint64_t off = sizeof(pci_container_header);
    uint32_t n = shape_count(h);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t len = 0;
        if (off + 8 > size) return false;
        std::memcpy(&len, *h + off, 8);
        off += 8;
        if (len > size - off) return false;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(*h + off);
        if (!shape_ok(p, len)) return false;
        f(p, len);
        off += len;
    }
    return true;
}

// A picture shape's file record (the file's reference and its share count)
// stands in the container itself, or in a handle the container's maker
// owns. Whoever takes a delivered shape owns its record's handle and
// releases it (the writer that reads it, else the model's shape disposal),
// so each delivery hands out a handle of its own and never the maker's.
constexpr uint32_t kFileRecordSize = sizeof(FSRef) + 4;

bool is_picture_kind(uint16_t kind) {
    return kind == nuvik::pci_kind::kPicture || kind == nuvik::pci_kind::kPictureRotated;
}

// The file record a picture property names: the record kept in place, or
// the contents of the maker's handle; empty when it names no live handle.
std::vector<uint8_t> file_record(const uint8_t* value, uint32_t length) {
    if (length == kFileRecordSize) return std::vector<uint8_t>(value, value + length);
    Handle named = static_cast<Handle>(read_ptr(value));
    if (!named || !IsHandleValid(named) || !*named) return {};
    return std::vector<uint8_t>(*named, *named + GetHandleSize(named));
}

// The shape record as delivered: a picture's file record becomes a new
// handle in the property. Null on failure to allocate; `len` is updated.
Handle delivered_shape(const uint8_t* p, uint64_t& len) {
    afs_pci_shape_header sh;
    std::memcpy(&sh, p, sizeof sh);
    const uint8_t* tags = p + sizeof sh;
    const uint64_t tags_len = uint64_t(sh.tag_count) * sizeof(afs_pci_property_tag);
    const uint8_t* data = tags + tags_len;
    auto is_file = [&](const afs_pci_property_tag& t) {
        return is_picture_kind(sh.kind) && t.id == nuvik::pci_tag::kPictureFile &&
               (t.length == kFileRecordSize || t.length == sizeof(Handle));
    };
    bool any_file = false;
    int form_tag = -1;
    for (int i = 0; i < sh.tag_count; ++i) {
        afs_pci_property_tag t;
        std::memcpy(&t, tags + i * sizeof t, sizeof t);
        any_file = any_file || is_file(t);
        // A control's stored form-field record: its texts become blocks.
        if (nuvik::pci_is_form_kind(sh.kind) && t.id == nuvik::kFormFieldTag &&
            t.length > sizeof(afs_pci_intractiveform_info))
            form_tag = i;
    }
    if (!any_file && form_tag < 0) {
        Handle r = NewHandle(static_cast<Size>(len));
        if (r) std::memcpy(*r, p, len);
        return r;
    }
    std::vector<nuvik::pci_property> props;
    std::vector<Handle> files;
    auto fail = [&files]() -> Handle {
        for (Handle f : files) DisposeHandle(f);
        return nullptr;
    };
    for (int i = 0; i < sh.tag_count; ++i) {
        afs_pci_property_tag t;
        std::memcpy(&t, tags + i * sizeof t, sizeof t);
        nuvik::pci_property prop{t.id, t.count,
                                 std::vector<uint8_t>(data + t.offset, data + t.offset + t.length)};
        if (i == form_tag && !deliver_form_field(data + t.offset, t.length, prop.data)) return fail();
        if (is_file(t)) {
            const std::vector<uint8_t> record = file_record(data + t.offset, t.length);
            prop.data.assign(sizeof(Handle), 0);
            if (!record.empty()) {
                Handle file = NewHandle(static_cast<Size>(record.size()));
                if (!file) return fail();
                std::memcpy(*file, record.data(), record.size());
                files.push_back(file);
                write_ptr(prop.data.data(), file);
            }
        }
        props.push_back(std::move(prop));
    }
    std::vector<uint8_t> rebuilt;
    nuvik::pci_begin(rebuilt);
    nuvik::pci_append_shape(rebuilt, sh, props);
    const size_t skip = sizeof(pci_container_header) + 8;
    Handle r = NewHandle(static_cast<Size>(rebuilt.size() - skip));
    if (!r) return fail();
    std::memcpy(*r, rebuilt.data() + skip, rebuilt.size() - skip);
    len = rebuilt.size() - skip;
    return r;
}

long walk(nuvik::pci_request* req) {
    afs_pict_container_ref* ref = req->ref;
    if (!ref) return engine_err::kParam;
    Handle h = container_of(ref);
    // The answers of the count and of the next shape come in the result
    // slot, which callers may read without looking at the code: it holds
    // nothing until an answer is there, never the picture a caller put in
    // it. A container found only there, the picture slot empty, moves to
    // the picture slot.
    if (req->operation == nuvik::kPciShapeCount || req->operation == nuvik::kPciNextShape) {
        if (h && ref->result == h && !ref->picture) ref->picture = h;
        ref->result = nullptr;
    }
    if (!h) return engine_err::kBadBlock;
    switch (req->operation) {
        case nuvik::kPciStart:
            ref->picture = h;
            ref->next_shape = 0;
            ref->next_offset = sizeof(pci_container_header);
            return 0;
        case nuvik::kPciShapeCount: {
            Handle r = NewHandleClear(16);
            if (!r) return engine_err::kNoMemory;
            uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(shape_count(h), 0xFFFF));
            std::memcpy(*r + 12, &n, sizeof n);
            ref->result = r;
            return 0;
        }
        case nuvik::kPciNextShape: {
            uint64_t size = static_cast<uint64_t>(GetHandleSize(h));
            if (ref->next_shape < 0 || uint64_t(ref->next_shape) >= shape_count(h))
                return engine_err::kEndOfData;
            uint64_t off = static_cast<uint64_t>(ref->next_offset), len = 0;
            if (off < sizeof(pci_container_header) || off + 8 > size) return engine_err::kParam;
            std::memcpy(&len, *h + off, 8);
            if (len > size - off - 8) return engine_err::kParam;
            if (!shape_ok(reinterpret_cast<const uint8_t*>(*h + off + 8), len)) return engine_err::kParam;
            uint64_t delivered = len;
            Handle r = delivered_shape(reinterpret_cast<const uint8_t*>(*h + off + 8), delivered);
            if (!r) return engine_err::kNoMemory;
            ref->result = r;
            ref->next_shape += 1;
            ref->next_offset = static_cast<int64_t>(off + 8 + len);
            return 0;
        }
        case nuvik::kPciEnd:
            ref->next_shape = 0;
            ref->next_offset = 0;
            return 0;
        default:
            return engine_err::kParam;
    }
}

// --- rendering -------------------------------------------------------------

struct shape_view {
    afs_pci_shape_header h;
    const afs_pci_property_tag* tags;
    const uint8_t* data;
    size_t data_len;

    const uint8_t* prop(uint32_t id, uint32_t* len, uint32_t* count = nullptr) const {
        for (int i = 0; i < h.tag_count; ++i) {
            afs_pci_property_tag t;
            std::memcpy(&t, reinterpret_cast<const uint8_t*>(tags) + i * sizeof t, sizeof t);
            if (t.id == id) {
                *len = t.length;
                if (count) *count = t.count;
                return data + t.offset;
            }
        }
        return nullptr;
    }
};

shape_view view_of(const uint8_t* p, uint64_t len) {
    shape_view v;
    std::memcpy(&v.h, p, sizeof v.h);
    v.tags = reinterpret_cast<const afs_pci_property_tag*>(p + sizeof v.h);
    size_t tag_bytes = size_t(v.h.tag_count) * sizeof(afs_pci_property_tag);
    v.data = p + sizeof v.h + tag_bytes;
    v.data_len = len - sizeof v.h - tag_bytes;
    return v;
}

struct jpeg_error_trap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpeg_fail(j_common_ptr cinfo) { longjmp(reinterpret_cast<jpeg_error_trap*>(cinfo->err)->jump, 1); }

// Decodes a JPEG file into a cairo surface; null on failure. The decoder
// state lives in plain C structs so the error jump skips no destructor.
cairo_surface_t* load_jpeg(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    jpeg_decompress_struct cinfo;
    jpeg_error_trap trap;
    cairo_surface_t* volatile surf = nullptr;
    unsigned char* volatile row = nullptr;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = jpeg_fail;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        free(row);
        if (surf) cairo_surface_destroy(surf);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width > 20000 || cinfo.output_height > 20000) longjmp(trap.jump, 1);
    surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cinfo.output_width, cinfo.output_height);
    row = static_cast<unsigned char*>(malloc(cinfo.output_width * 3));
    if (!row) longjmp(trap.jump, 1);
    unsigned char* base = cairo_image_surface_get_data(surf);
    int stride = cairo_image_surface_get_stride(surf);
    cairo_surface_flush(surf);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row};
        unsigned y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, rows, 1);
        uint32_t* out = reinterpret_cast<uint32_t*>(base + y * stride);
        for (unsigned x = 0; x < cinfo.output_width; ++x)
            out[x] = 0xFF000000u | (row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
    }
    free(row);
    row = nullptr;
    cairo_surface_mark_dirty(surf);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    return surf;
}

// The file record of a picture shape (at least the file's reference): in
// the container itself or in the handle the property holds; null for
// other shapes. `have` answers how many bytes it holds.
const uint8_t* picture_record(const shape_view& v, size_t* have = nullptr) {
    if (!is_picture_kind(v.h.kind)) return nullptr;
    uint32_t len = 0;
    const uint8_t* p = v.prop(nuvik::pci_tag::kPictureFile, &len);
    if (!p) return nullptr;
    if (len == kFileRecordSize) {
        if (have) *have = len;
        return p;
    }
    if (len < 8) return nullptr;
    Handle info = static_cast<Handle>(read_ptr(p));
    if (!info || !IsHandleValid(info) || GetHandleSize(info) < Size(sizeof(FSRef))) return nullptr;
    if (have) *have = size_t(GetHandleSize(info));
    return reinterpret_cast<const uint8_t*>(*info);
}

cairo_surface_t* load_picture(const shape_view& v) {
    const uint8_t* info = picture_record(v);
    if (!info) return nullptr;
    std::string path = ref_path(reinterpret_cast<const char*>(info));
    if (path.empty()) return nullptr;
    unsigned char magic[4] = {0};
    if (FILE* f = fopen(path.c_str(), "rb")) {
        size_t got = fread(magic, 1, 4, f);
        fclose(f);
        if (got < 4) return nullptr;
    } else {
        return nullptr;
    }
    if (magic[0] == 0x89 && magic[1] == 'P') {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (magic[0] == 0xFF && magic[1] == 0xD8) return load_jpeg(path.c_str());
    return nullptr;
}

void set_rgb(cairo_t* cr, nuvik::afs_pci_rgb c) {
    cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

void outline(cairo_t* cr, const shape_view& v) {
    const afs_pci_shape_header& h = v.h;
    double w = h.right - h.left, ht = h.bottom - h.top;
    switch (h.kind) {
        case nuvik::pci_kind::kLine:
            if (h.kind_parameter == 1) {
                cairo_move_to(cr, h.left, h.bottom);
                cairo_line_to(cr, h.right, h.top);
            } else {
                cairo_move_to(cr, h.left, h.top);
                cairo_line_to(cr, h.right, h.bottom);
            }
            return;
        case nuvik::pci_kind::kEllipse:
            if (w > 0 && ht > 0) {
                cairo_save(cr);
                cairo_translate(cr, h.left + w / 2, h.top + ht / 2);
                cairo_scale(cr, w / 2, ht / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
            }
            return;
        case nuvik::pci_kind::kRoundRect: {
            double r = std::min({double(h.kind_parameter), w / 2, ht / 2});
            if (r > 0) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, h.right - r, h.top + r, r, -M_PI / 2, 0);
                cairo_arc(cr, h.right - r, h.bottom - r, r, 0, M_PI / 2);
                cairo_arc(cr, h.left + r, h.bottom - r, r, M_PI / 2, M_PI);
                cairo_arc(cr, h.left + r, h.top + r, r, M_PI, 3 * M_PI / 2);
                cairo_close_path(cr);
                return;
            }
            cairo_rectangle(cr, h.left, h.top, w, ht);
            return;
        }
        case 6:
        case 7:
        case 8: {
            uint32_t plen = 0, clen = 0, ccount = 0;
            const uint8_t* pts = v.prop(nuvik::pci_tag::kVertices, &plen);
            const uint8_t* cmds = v.prop(nuvik::pci_tag::kPath, &clen, &ccount);
            size_t npts = pts ? plen / 16 : 0, k = 0;
            auto point = [&](double* x, double* y) {
                if (k >= npts) return false;
                std::memcpy(x, pts + 16 * k, 8);
                std::memcpy(y, pts + 16 * k + 8, 8);
                ++k;
                return std::isfinite(*x) && std::isfinite(*y);
            };
            double x, y, x2, y2, x3, y3;
            if (!cmds) {
                for (size_t i = 0; point(&x, &y); ++i)
                    if (i == 0)
                        cairo_move_to(cr, x, y);
                    else
                        cairo_line_to(cr, x, y);
                return;
            }
            size_t ncmd = std::min<size_t>(clen / 2, ccount ? ccount : clen / 2);
            for (size_t i = 0; i < ncmd; ++i) {
                uint16_t c;
                std::memcpy(&c, cmds + 2 * i, 2);
                if (c == 0 && point(&x, &y))
                    cairo_move_to(cr, x, y);
                else if (c == 1 && point(&x, &y))
                    cairo_line_to(cr, x, y);
                else if (c == 2 && point(&x, &y) && point(&x2, &y2) && point(&x3, &y3))
                    cairo_curve_to(cr, x, y, x2, y2, x3, y3);
                else if (c == 3)
                    cairo_close_path(cr);
            }
            return;
        }
        case nuvik::pci_kind::kGroup:
            return;
        default:
            if (w > 0 && ht > 0) cairo_rectangle(cr, h.left, h.top, w, ht);
            return;
    }
}

// The whole degrees (clockwise) a picture frame is turned by; 0 for any
// other shape.
int turn_of(const shape_view& v) {
    if (v.h.kind != nuvik::pci_kind::kPictureRotated) return 0;
    uint32_t len = 0;
    const uint8_t* t = v.prop(nuvik::pci_tag::kTransform, &len);
    if (!t || len < 10) return 0;
    int16_t degrees = 0;
    std::memcpy(&degrees, t + 8, sizeof degrees);
    return degrees % 360;
}

// The box a shape covers on the page: its bounds, turned with a picture
// frame's turn.
void covered_bounds(const shape_view& v, double* top, double* left, double* bottom, double* right) {
    *top = std::min(v.h.top, v.h.bottom);
    *bottom = std::max(v.h.top, v.h.bottom);
    *left = std::min(v.h.left, v.h.right);
    *right = std::max(v.h.left, v.h.right);
    if (int degrees = turn_of(v)) nuvik::pci_turned_bounds(degrees, top, left, bottom, right);
}

// A gradient fill as the writers lay it out: its first colour where the
// run starts (the top, the left, the top-right or the bottom-left for kinds
// 1 to 4; the top-left corner for kind 5; the centre for kind 6, out to the
// bounds' ellipse), its second where it ends. Null for a plain fill or a
// kind without a direction, which takes the first colour.
cairo_pattern_t* gradient_pattern(const afs_pci_shape_header& h, const nuvik::afs_pci_fill& fill) {
    const double t = std::min(h.top, h.bottom), b = std::max(h.top, h.bottom);
    const double l = std::min(h.left, h.right), r = std::max(h.left, h.right);
    if (!(r - l > 0 && b - t > 0)) return nullptr;
    cairo_pattern_t* p = nullptr;
    switch (fill.gradient) {
        case 1:
            p = cairo_pattern_create_linear(l, t, l, b);
            break;
        case 2:
            p = cairo_pattern_create_linear(l, t, r, t);
            break;
        case 3:
            p = cairo_pattern_create_linear(r, t, l, b);
            break;
        case 4:
            p = cairo_pattern_create_linear(l, b, r, t);
            break;
        case 5:
        case 6: {
            // Rings of the bounds' shape about the centre (or out from the
            // top-left corner to the far one), in a unit circle's space.
            p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
            cairo_matrix_t m;
            const double reach = fill.gradient == 5 ? 1.0 : 0.5;
            cairo_matrix_init_scale(&m, 1 / ((r - l) * reach), 1 / ((b - t) * reach));
            if (fill.gradient == 5)
                cairo_matrix_translate(&m, -l, -t);
            else
                cairo_matrix_translate(&m, -(l + r) / 2, -(t + b) / 2);
            cairo_pattern_set_matrix(p, &m);
            break;
        }
        default:
            return nullptr;
    }
    for (const auto& [offset, c] : {std::pair{0.0, fill.gradient_colour}, std::pair{1.0, fill.gradient_end}})
        cairo_pattern_add_color_stop_rgb(p, offset, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    return p;
}

void draw_shape(cairo_t* cr, const shape_view& v) {
    const afs_pci_shape_header& h = v.h;
    if (h.kind == nuvik::pci_kind::kPicture || h.kind == nuvik::pci_kind::kPictureRotated) {
        if (cairo_surface_t* img = load_picture(v)) {
            int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
            double w = h.right - h.left, ht = h.bottom - h.top;
            if (iw > 0 && ih > 0 && w > 0 && ht > 0) {
                cairo_save(cr);
                // A picture frame turns about its centre.
                if (int degrees = turn_of(v)) {
                    cairo_translate(cr, h.left + w / 2, h.top + ht / 2);
                    cairo_rotate(cr, degrees * M_PI / 180.0);
                    cairo_translate(cr, -w / 2, -ht / 2);
                } else {
                    cairo_translate(cr, h.left, h.top);
                }
                cairo_scale(cr, w / iw, ht / ih);
                cairo_set_source_surface(cr, img, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_surface_destroy(img);
        }
        return;
    }
    // Records shorter than their layout fill its start, as the writers
    // read them.
    uint32_t fill_len = 0, pen_len = 0;
    const uint8_t* fill_data = v.prop(nuvik::pci_tag::kFill, &fill_len);
    const uint8_t* pen_data = v.prop(nuvik::pci_tag::kPen, &pen_len);
    cairo_new_path(cr);
    outline(cr, v);
    if (fill_data && !h.no_fill && h.kind != nuvik::pci_kind::kLine) {
        nuvik::afs_pci_fill fill = nuvik::pci_record_from<nuvik::afs_pci_fill>(fill_data, fill_len);
        if (cairo_pattern_t* gradient = gradient_pattern(h, fill)) {
            cairo_set_source(cr, gradient);
            cairo_pattern_destroy(gradient);
        } else {
            set_rgb(cr, fill.gradient != 0 ? fill.gradient_colour : fill.colour);
        }
        cairo_fill_preserve(cr);
    }
    if (pen_data || h.kind == nuvik::pci_kind::kLine) {
        double width = 1.0;
        if (pen_data) {
            nuvik::afs_pci_pen pen = nuvik::pci_record_from<nuvik::afs_pci_pen>(pen_data, pen_len);
            width = nuvik::pci_pen_points(pen.width);
            set_rgb(cr, pen.colour);
        } else {
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        if (width > 0) {
            cairo_set_line_width(cr, width);
            cairo_stroke_preserve(cr);
        }
    }
    cairo_new_path(cr);
}

// --- text inside the picture ------------------------------------------------

// The web-page writer's text callbacks (bytes 32 and 96 of its request, its
// state at byte 40): high bytes of a script font mapped in place, and the
// Unicode units standing at a position of an area's text.
struct text_callbacks {
    bool (*hiansi)(void* state, unsigned char* text, long length, unsigned int font_number) = nullptr;
    long (*unicode)(void* state, void* out, unsigned int length, unsigned int area,
                    unsigned int position) = nullptr;
    void* state = nullptr;
};

struct text_look {
    double size = 10;
    nuvik::afs_pci_rgb colour{};
    bool bold = false, italic = false;
};

void set_font(cairo_t* cr, const text_look& look) {
    cairo_select_font_face(cr, "sans-serif", look.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           look.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, look.size);
    set_rgb(cr, look.colour);
}

// One line of text with its left edge at x and its middle at y, clipped to
// the box it belongs to.
void show_line(cairo_t* cr, const std::string& utf8, double x, double middle, bool centred, double box_left,
               double box_right) {
    if (utf8.empty()) return;
    cairo_text_extents_t ext;
    cairo_text_extents(cr, utf8.c_str(), &ext);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    if (centred) x = (box_left + box_right) / 2 - ext.x_advance / 2;
    cairo_move_to(cr, x, middle + (font.ascent - font.descent) / 2);
    cairo_show_text(cr, utf8.c_str());
    cairo_new_path(cr);
}

// The look of a shape's first text run: its size and colour (a control's
// run holds no text, only how its text is set); `fallback` points when none.
text_look first_run_look(const shape_view& v, double fallback) {
    text_look look;
    look.size = fallback;
    uint32_t len = 0;
    if (const uint8_t* runs = v.prop(nuvik::pci_tag::kTextRuns, &len);
        runs && len >= sizeof(afs_pci_shape_text_prop)) {
        afs_pci_shape_text_prop run = nuvik::pci_record_from<afs_pci_shape_text_prop>(runs, len);
        if (std::isfinite(run.size) && run.size > 1 && run.size < 500) look.size = run.size;
        look.colour = run.colour;
        look.bold = (run.flags & pci_text_flag::kBold) != 0;
        look.italic = (run.flags & pci_text_flag::kItalic) != 0;
    }
    return look;
}

// A form control as the page shows it filled in: a text's value, a
// button's caption, the mark of a checked box, the chosen entries of a list.
// A password's value never reaches the container.
void draw_control_text(cairo_t* cr, const shape_view& v) {
    uint32_t len = 0;
    const uint8_t* stored = v.prop(nuvik::kFormFieldTag, &len);
    nuvik::pci_form_field f;
    if (!stored || !nuvik::pci_load_form_field(stored, len, f)) return;
    const afs_pci_shape_header& h = v.h;
    const double t = std::min(h.top, h.bottom), b = std::max(h.top, h.bottom);
    const double l = std::min(h.left, h.right), r = std::max(h.left, h.right);
    const double w = r - l, ht = b - t;
    if (!(w > 0 && ht > 0)) return;
    text_look look = first_run_look(v, std::max(4.0, std::min(12.0, ht * 0.7)));
    cairo_save(cr);
    cairo_rectangle(cr, l, t, w, ht);
    cairo_clip(cr);
    cairo_new_path(cr);
    set_font(cr, look);
    const double inset = std::min(2.0, w / 4);
    switch (h.kind) {
        case nuvik::pci_form_kind::kCheckBox:
        case nuvik::pci_form_kind::kRadioButton:
            if (f.checked) {
                const double side = std::min(w, ht), cx = l + w / 2, cy = t + ht / 2;
                if (h.kind == nuvik::pci_form_kind::kRadioButton) {
                    cairo_arc(cr, cx, cy, side * 0.25, 0, 2 * M_PI);
                    cairo_fill(cr);
                } else {
                    cairo_set_line_width(cr, std::max(0.5, side * 0.12));
                    cairo_move_to(cr, cx - side * 0.3, cy);
                    cairo_line_to(cr, cx - side * 0.08, cy + side * 0.25);
                    cairo_line_to(cr, cx + side * 0.32, cy - side * 0.28);
                    cairo_stroke(cr);
                }
            }
            break;
        case nuvik::pci_form_kind::kPushButton:
            show_line(cr, tv::utf8_from_utf16(f.value), l, t + ht / 2, true, l, r);
            break;
        case nuvik::pci_form_kind::kTextArea: {
            // Lines from the top, as many as the box holds.
            const std::string text = tv::utf8_from_utf16(f.value);
            double y = t + inset + look.size * 0.6;
            size_t start = 0;
            while (start <= text.size() && y < b) {
                size_t end = text.find_first_of("\r\n", start);
                if (end == std::string::npos) end = text.size();
                show_line(cr, text.substr(start, end - start), l + inset, y, false, l, r);
                y += look.size * 1.2;
                start = end + 1;
                if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
            }
            break;
        }
        case nuvik::pci_form_kind::kListBox:
        case nuvik::pci_form_kind::kMultipleListBox: {
            // The entries one a line, the chosen ones on a light ground.
            double y = t + inset;
            const double line = look.size * 1.2;
            for (size_t i = 0; i < f.items.size() && y < b; ++i, y += line) {
                if (std::find(f.selected.begin(), f.selected.end(), int64_t(i)) != f.selected.end()) {
                    cairo_set_source_rgb(cr, 0.8, 0.87, 1.0);
                    cairo_rectangle(cr, l, y, w, line);
                    cairo_fill(cr);
                    set_rgb(cr, look.colour);
                }
                show_line(cr, tv::utf8_from_utf16(f.items[i]), l + inset, y + line / 2, false, l, r);
            }
            break;
        }
        case nuvik::pci_form_kind::kComboBox: {
            std::u16string shown = f.value;
            if (shown.empty() && !f.selected.empty() && f.selected[0] >= 0 &&
                size_t(f.selected[0]) < f.items.size())
                shown = f.items[size_t(f.selected[0])];
            show_line(cr, tv::utf8_from_utf16(shown), l + inset, t + ht / 2, false, l, r);
            break;
        }
        case nuvik::pci_form_kind::kTextField:
            show_line(cr, tv::utf8_from_utf16(f.value), l + inset, t + ht / 2, false, l, r);
            break;
        default:
            break;
    }
    cairo_restore(cr);
}

// A shape's own 8-bit text, run by run, each run a line from the top of the
// shape. A run's bytes go through the caller's mapping of its font's high
// bytes; each "__" stands for a Unicode unit, which the caller gives from
// the text of the area the shape names (two bytes of text for each unit).
void draw_shape_text(cairo_t* cr, const shape_view& v, const text_callbacks& calls) {
    uint32_t text_len = 0, runs_len = 0, run_count = 0, link_len = 0;
    const uint8_t* text = v.prop(nuvik::pci_tag::kTextBytes, &text_len);
    const uint8_t* runs = v.prop(nuvik::pci_tag::kTextRuns, &runs_len, &run_count);
    if (!text || text_len == 0 || !runs) return;
    const uint8_t* link = v.prop(nuvik::pci_tag::kTextLink, &link_len);
    int64_t area = -1;
    if (link && link_len >= 8) std::memcpy(&area, link, 8);
    const afs_pci_shape_header& h = v.h;
    const double t = std::min(h.top, h.bottom), b = std::max(h.top, h.bottom);
    const double l = std::min(h.left, h.right), r = std::max(h.left, h.right);
    cairo_save(cr);
    cairo_rectangle(cr, l, t, r - l, b - t);
    cairo_clip(cr);
    cairo_new_path(cr);
    const size_t n =
        std::min<size_t>(runs_len / sizeof(afs_pci_shape_text_prop), run_count ? run_count : ~0u);
    double y = t;
    for (size_t i = 0; i < n && y < b; ++i) {
        afs_pci_shape_text_prop run;
        std::memcpy(&run, runs + i * sizeof run, sizeof run);
        if (run.text_offset >= text_len) continue;
        const uint32_t length = std::min<uint32_t>(run.text_length, text_len - run.text_offset);
        std::vector<unsigned char> bytes(text + run.text_offset, text + run.text_offset + length);
        if (calls.hiansi && !bytes.empty())
            calls.hiansi(calls.state, bytes.data(), long(bytes.size()), run.font_index);
        std::string utf8;
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (bytes[k] == '_' && k + 1 < bytes.size() && bytes[k + 1] == '_' && calls.unicode &&
                area >= 0) {
                uint16_t unit = 0;
                if (calls.unicode(calls.state, &unit, 2, unsigned(area), unsigned(run.text_offset + k)) ==
                    1) {
                    tv::append_utf8(utf8, unit >= 0xD800 && unit < 0xE000 ? U'\uFFFD' : char32_t(unit));
                    ++k;
                    continue;
                }
            }
            utf8 += roman_to_utf8(reinterpret_cast<const char*>(&bytes[k]), 1);
        }
        text_look look;
        look.size = std::isfinite(run.size) && run.size > 1 && run.size < 500 ? run.size : 10;
        look.colour = run.colour;
        look.bold = (run.flags & pci_text_flag::kBold) != 0;
        look.italic = (run.flags & pci_text_flag::kItalic) != 0;
        set_font(cr, look);
        show_line(cr, utf8, l, y + look.size * 0.6, false, l, r);
        y += look.size * 1.2;
    }
    cairo_restore(cr);
}

// Appends to the caller's list of temporary picture files (a pointer block
// of handles at byte 48, its count at 64) a record of each picture file that
// is not listed yet: its reference and its 32-bit number, in a handle the
// caller owns. The list moves when it grows; the caller takes it back.
void list_temp_files(nuvik::pci_render_request* req,
                     const std::vector<std::array<uint8_t, kFileRecordSize>>& infos) {
    Ptr list = static_cast<Ptr>(req->temp_files);
    int64_t count = req->temp_file_count;
    if (count < 0 || (count > 0 && (!list || !IsPointerValid(list) || GetPtrSize(list) < Size(count * 8))))
        return;
    for (const auto& info : infos) {
        bool listed = false;
        for (int64_t i = 0; i < count && !listed; ++i) {
            Handle e = static_cast<Handle>(read_ptr(list + 8 * i));
            listed = e && IsHandleValid(e) && GetHandleSize(e) >= Size(sizeof(FSRef)) &&
                     FSCompareFSRefs(reinterpret_cast<const FSRef*>(*e),
                                     reinterpret_cast<const FSRef*>(info.data())) == noErr;
        }
        if (listed) continue;
        Handle copy = NewHandleClear(sizeof(FSRef) + 4);
        if (!copy) return;
        std::memcpy(*copy, info.data(), info.size());
        Ptr grown = NewPtrClear((count + 1) * 8);
        if (!grown) {
            DisposeHandle(copy);
            return;
        }
        if (count > 0) std::memcpy(grown, list, size_t(count) * 8);
        write_ptr(grown + 8 * count, copy);
        if (list) DisposePtr(list);
        list = grown;
        ++count;
        req->temp_files = list;
        req->temp_file_count = count;
    }
}

std::atomic<long> g_render_serial{0};

long render(nuvik::pci_render_request* req, const int64_t* own_resolution) {
    afs_pict_container_ref* ref = req->ref;
    if (!ref) return engine_err::kParam;
    Handle h = container_of(ref);
    if (!h) return engine_err::kBadBlock;
    // The kind of file asked for; none named gives PNG. A kind that cannot
    // be written fails before anything is drawn.
    const uint32_t file_type = req->file_type ? uint32_t(req->file_type) : tvmac_fcc("PNGf");
    if (long e = tvimage::kind_status(file_type)) return e;
    // cairo is loaded with the first picture rendered.
    if (long e = cairo_library()) return e;
    // The shapes to draw: the request's count from the shape the walk
    // fetched last (from the first when none was fetched); all of them
    // when the count is not positive.
    uint32_t total = shape_count(h);
    uint64_t first = ref->next_shape > 0 ? uint64_t(ref->next_shape - 1) : 0;
    if (first >= total) first = 0;
    uint64_t last =
        req->shape_count > 0 ? std::min<uint64_t>(total, first + uint64_t(req->shape_count)) : total;
    uint64_t index = 0;
    auto wanted = [&]() {
        bool in = index >= first && index < last;
        ++index;
        return in;
    };
    double top = 0, left = 0, bottom = 0, right = 0;
    bool any = false;
    bool ok = for_each_shape(h, [&](const uint8_t* p, uint64_t len) {
        if (!wanted()) return;
        shape_view v = view_of(p, len);
        if (!std::isfinite(v.h.top) || !std::isfinite(v.h.left) || !std::isfinite(v.h.bottom) ||
            !std::isfinite(v.h.right))
            return;
        double t, l, b, r;
        covered_bounds(v, &t, &l, &b, &r);
        if (!any) {
            top = t;
            left = l;
            bottom = b;
            right = r;
            any = true;
        }
        top = std::min(top, t);
        left = std::min(left, l);
        bottom = std::max(bottom, b);
        right = std::max(right, r);
    });
    if (!ok) return engine_err::kParam;
    int64_t dpi = req->resolution > 0 ? req->resolution
                                      : (own_resolution && *own_resolution > 0 ? *own_resolution : 72);
    dpi = std::min<int64_t>(dpi, 2400);
    double scale = dpi / 72.0;
    double wpt = any ? right - left : 1, hpt = any ? bottom - top : 1;
    int w = std::max(1, int(std::ceil(wpt * scale))), ht = std::max(1, int(std::ceil(hpt * scale)));
    if (w > 16000 || ht > 16000 || double(w) * ht > 64e6) {
        double shrink = std::sqrt(64e6 / (double(w) * ht));
        shrink = std::min({shrink, 16000.0 / w, 16000.0 / ht});
        scale *= shrink;
        w = std::max(1, int(wpt * scale));
        ht = std::max(1, int(hpt * scale));
    }
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, ht);
    if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surf);
        return engine_err::kNoMemory;
    }
    cairo_t* cr = cairo_create(surf);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -left, -top);
    index = 0;
    std::vector<std::array<uint8_t, kFileRecordSize>> picture_files;
    text_callbacks calls;
    if (req->word32 != 0) {
        std::memcpy(&calls.hiansi, &req->word32, sizeof calls.hiansi);
        calls.state = req->filter_record;
    }
    static_assert(sizeof calls.unicode <= sizeof req->bytes96);
    std::memcpy(&calls.unicode, req->bytes96, sizeof calls.unicode);
    if (calls.unicode) calls.state = req->filter_record;
    for_each_shape(h, [&](const uint8_t* p, uint64_t len) {
        if (!wanted()) return;
        shape_view v = view_of(p, len);
        draw_shape(cr, v);
        // Text that belongs to the drawing: a control's value, a shape's own
        // text.
        if (nuvik::pci_is_form_kind(v.h.kind))
            draw_control_text(cr, v);
        else
            draw_shape_text(cr, v, calls);
        size_t have = 0;
        if (const uint8_t* info = picture_record(v, &have)) {
            std::array<uint8_t, kFileRecordSize> copy{};
            std::memcpy(copy.data(), info, std::min(have, copy.size()));
            picture_files.push_back(copy);
        }
    });
    cairo_destroy(cr);

    const std::string& root = tv_host_temp_root();
    tvimage::encode_options enc;
    // The request carries a compression in percent, the encoder a quality.
    if (req->compression > 0 && req->compression < 100) enc.quality = int(100 - req->compression);
    enc.dpi = double(dpi);
    std::string path = root + "/render-" + std::to_string(getpid()) + "-" +
                       std::to_string(++g_render_serial) + tvimage::extension_of(file_type);
    long written = engine_err::kRenderFailed;
    if (!root.empty()) {
        cairo_surface_flush(surf);
        written = tvimage::write_rgb32(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surf)),
                                       w, ht, cairo_image_surface_get_stride(surf), file_type, enc, path);
    }
    cairo_surface_destroy(surf);
    if (written != 0) {
        unlink(path.c_str());
        return written == engine_err::kImageKindUnwritable || written == engine_err::kLibraryMissing
                   ? written
                   : engine_err::kRenderFailed;
    }
    Handle result = NewHandleClear(84);
    if (!result) {
        unlink(path.c_str());
        return engine_err::kNoMemory;
    }
    FSRef fref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &fref, nullptr) != noErr) {
        DisposeHandle(result);
        unlink(path.c_str());
        return engine_err::kRenderFailed;
    }
    std::memcpy(*result, &fref, sizeof fref);
    ref->result = result;
    // The web-page writer (its request names its text callbacks) deletes the
    // picture files of the shapes drawn when it ends, from its list.
    if (req->word32 != 0) list_temp_files(req, picture_files);
    return 0;
}

}  // namespace

long picture_selector(long selector, void* a, void* b) {
    if (!a) return engine_err::kParam;
    if (selector == 54) {
        nuvik::pci_request req;
        std::memcpy(&req, a, sizeof req);
        return walk(&req);
    }
    nuvik::pci_render_request req;
    std::memcpy(&req, a, sizeof req);
    long e = render(&req, static_cast<const int64_t*>(b));
    // The temporary-file list and its count go back to the caller.
    std::memcpy(
        static_cast<char*>(a) + offsetof(nuvik::pci_render_request, temp_files), &req.temp_files,
        offsetof(nuvik::pci_render_request, volume) - offsetof(nuvik::pci_render_request, temp_files));
    return e;
}

}  // namespace host
