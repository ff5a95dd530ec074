// A readable listing of a delivered document, made through the frame's
// accessors only, so it shows what a writer would read.
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/packed_container.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/document_records.h"
#include "frame/engine_records.h"
#include "mac/mac.h"

namespace {

// How a run's underline is drawn, where it is not one solid line.
const char* underline_name(uint32_t line) {
    // Indexed by the line value, with a leading space so the result can be appended as it is. 0
    // adds nothing, 6 gives wavy, and 7 or more gives a question mark.
    static const char* const kNames[] = {"",
                                         " underline dotted",
                                         " underline dashed",
                                         " underline long-dashed",
                                         " underline dot-dash",
                                         " underline dot-dot-dash",
                                         " underline wavy"};
    return line < std::size(kNames) ? kNames[line] : " underline ?";
}

// Collects the listing in out, one line at a time. The static helpers size and format raw blocks,
// bind() readies an iterator for reading, and area() prints the text of a document area or a table
// cell. cofif_dump_document drives it and returns out at the end.
class Dumper {
  public:
    explicit Dumper(host_sel::callback_t cb) : cb_(cb) {}
    std::string out;

    // The shapes of a picture container: kind, place and property ids.
    // One delivered deflated is listed as the host's picture calls give it
    // to a writer, from an inflated copy.
    void shapes(int depth, char** handle) {
        const char* container = handle ? *handle : nullptr;
        size_t size = size_of(handle);
        // Declared outside the block below because container may point into it for the rest of the
        // method.
        std::string inflated;
        nuvik::pci_packed_header packed;
        if (size >= sizeof packed) {
            std::memcpy(&packed, container, sizeof packed);
            // The limit keeps the size within uLongf, which is 32 bits wide on some platforms.
            if (packed.magic == nuvik::kPciPackedMagic && packed.size <= UINT32_MAX) {
                inflated.resize(packed.size);
                // uncompress takes the room available in got and leaves the bytes written there,
                // so a stream that ends short of the announced size is caught by comparing the two
                // afterwards.
                uLongf got = static_cast<uLongf>(packed.size);
                if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &got,
                               reinterpret_cast<const Bytef*>(container + sizeof packed),
                               static_cast<uLong>(size - sizeof packed)) != Z_OK ||
                    got != packed.size)
                    return;
                container = inflated.data();
                size = inflated.size();
            }
        }
        nuvik::pci_container_header head;
        // A null or dead handle has size 0 and leaves here, before container is read.
        if (size < sizeof head) return;
        std::memcpy(&head, container, sizeof head);
        if (head.magic != nuvik::kPciMagic) return;
        size_t at = sizeof head;
        for (uint32_t i = 0; i < head.shape_count; ++i) {
            uint64_t len = 0;
            // at never passes size, so the subtraction can't wrap. Each shape is preceded by its
            // 8-byte length, which does not count itself.
            if (size - at < 8) return;
            std::memcpy(&len, container + at, 8);
            at += 8;
            afs_pci_shape_header h;
            // Compares with what is left instead of adding len to at, which could overflow. With
            // size 100 and at 68, a length of 32 is accepted and 33 ends the listing. The length
            // must also cover the shape header.
            if (len > size - at || len < sizeof h) return;
            // Comes after the length checks, so the closing line appears only if one more shape is
            // really there. With 45 shapes, numbers 0 to 39 are listed and then "... 5 shapes
            // more".
            if (i == kShapesShown) {
                line(depth, fmt("... %u shapes more", head.shape_count - i));
                return;
            }
            // Copied rather than cast, since the lengths of earlier shapes decide at and nothing
            // here keeps it aligned.
            std::memcpy(&h, container + at, sizeof h);
            std::string tags;
            // The tags directly follow the shape header. The loop stops at the stated count or at
            // the last tag that fits whole in len, whichever comes first; a negative count lists
            // none.
            for (int16_t k = 0;
                 k < h.tag_count && sizeof h + size_t(k + 1) * sizeof(afs_pci_property_tag) <= len; ++k) {
                afs_pci_property_tag t;
                std::memcpy(&t, container + at + sizeof h + size_t(k) * sizeof t, sizeof t);
                tags += fmt(" 0x%X", t.id);
            }
            line(depth, fmt("shape %u: kind %u %s [%.1f %.1f %.1f %.1f] nesting %d members %lld tags%s", i,
                            h.kind, kind_name(h.kind), h.top, h.left, h.bottom, h.right, h.nesting,
                            static_cast<long long>(h.child_count), tags.c_str()));
            // Steps by the stored length, not by what was read, so bytes after the tags are passed
            // over.
            at += len;
        }
    }
    // The table is indexed by kind, so the empty entries must stay to keep later names in place: 9
    // and 18 are both pictures, 20 is a push button. An unnamed kind is still recognisable,
    // because shapes() prints its number as well.
    static const char* kind_name(uint16_t kind) {
        static const char* const kNames[] = {"group",
                                             "line",
                                             "rectangle",
                                             "rounded rectangle",
                                             "ellipse",
                                             "arc",
                                             "free form",
                                             "",
                                             "",
                                             "picture",
                                             "text box",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "text box",
                                             "picture",
                                             "",
                                             "push button",
                                             "radio button",
                                             "check box",
                                             "text field",
                                             "text area",
                                             "combo box",
                                             "list box",
                                             "multiple list box",
                                             "password field"};
        return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "";
    }
    // Limits how many shapes of one picture are listed, so that a large drawing does not swamp the
    // rest.
    static constexpr uint32_t kShapesShown = 40;

    // Two spaces for each level of depth, so depth 2 starts at column 4. Ends the line itself;
    // callers pass no newline.
    void line(int depth, const std::string& s) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += s;
        out += '\n';
    }
    // The attribute lets the compiler check the arguments against the format. Results are cut at
    // 511 characters, so text of open length, such as a paragraph's body, is joined on as a string
    // outside this call.
    static std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2))) {
        char buf[512];
        va_list ap;
        va_start(ap, f);
        vsnprintf(buf, sizeof buf, f, ap);
        va_end(ap);
        return buf;
    }
    // Works on bytes and a length, so embedded zeros are kept. Bytes outside printable ASCII are
    // shown in hex, not converted: a tab becomes \x09. Quotes and backslashes get a backslash, so
    // the end of the text stays clear.
    static std::string quote(const char* p, size_t n) {
        std::string s = "\"";
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(p[i]);
            if (c == '\r')
                s += "\\r";
            else if (c == '"' || c == '\\')
                s += std::string("\\") + static_cast<char>(c);
            else if (c >= 0x20 && c < 0x7F)
                s += static_cast<char>(c);
            else
                s += fmt("\\x%02X", c);
        }
        return s + "\"";
    }
    // A container delivered deflated counts as the container it holds.
    static size_t data_size(char** h) {
        // Takes the size from the header without inflating, so the figure is the announced one
        // even if the data would not unpack.
        nuvik::pci_packed_header packed;
        if (size_of(h) < sizeof packed) return size_of(h);
        std::memcpy(&packed, *h, sizeof packed);
        return packed.magic == nuvik::kPciPackedMagic ? size_t(packed.size) : size_of(h);
    }
    // Takes void* so that handles of various types can be passed without a cast. The 0 for a null,
    // dead or empty handle is what lets the loops below go without null checks of their own.
    static size_t size_of(void* h) {
        auto* handle = static_cast<char**>(h);
        if (handle == nullptr || !IsHandleValid(handle) || *handle == nullptr) return 0;
        return static_cast<size_t>(GetHandleSize(handle));
    }
    // Records of an iterator, counted without asking a host.
    static long count(c_interface_handler_class* it, size_t record_size) {
        // The division drops an incomplete record at the end.
        return static_cast<long>(size_of(it->get_records_handle()) / record_size);
    }
    // The whole points are in the high 16 bits and the low half is dropped: 0x00488000 gives 72.
    // Code that needs the fraction adds it itself, since its unit differs between fields.
    static double pts(int32_t measure) { return static_cast<double>(measure >> 16); }

    // Readies an iterator for its getters: gives it the host callback and the record size, then
    // moves it to record 1, as positions count from 1. Returns null if the handle is too small to
    // hold the iterator object, so callers must test the result.
    template <class It>
    It* bind(It** handle, size_t record_size) {
        if (handle == nullptr || size_of(handle) < c_iterator_object::kObjectSize) return nullptr;
        It* it = *handle;
        it->setinterfacecallback(cb_);
        it->set_rec_size(static_cast<long>(record_size));
        it->get_nth_record(1);
        return it;
    }

    // Prints a heading, then paragraphs, style runs, unicode units, annotations and lists, each
    // skipped when its data is absent. The iterators keep a current record, and the getters read
    // from it, so the order of positioning and reading matters throughout.
    void area(int depth, const c_area& a, const char* label) {
        char** text = nullptr;
        a.get_text(&text);
        size_t len = size_of(text);
        c_style** sh = nullptr;
        c_ptobuf** ph = nullptr;
        c_para** rh = nullptr;
        a.get_style(&sh);
        a.get_ptobuff(&ph);
        a.get_pararec(&rh);
        c_style* st = bind(sh, c_style::kRecordSize);
        c_ptobuf* pt = bind(ph, c_ptobuf::kRecordSize);
        c_para* pr = bind(rh, c_para::kRecordSize);
        long runs = st ? count(st, c_style::kRecordSize) : 0;
        long starts = pt ? count(pt, c_ptobuf::kRecordSize) : 0;
        Rect cell;
        a.get_cell_no(&cell);
        line(depth, fmt("%s: type %u section %u text %zu bytes, %ld paragraph starts, %ld style runs", label,
                        a.get_area_type(), a.get_section_no(), len, starts, runs));
        // Table cells get their cell rectangle and table number; for other areas the same
        // rectangle is shown as a frame, and only if its top or bottom is set.
        if (a.get_area_type() == c_area::kTableCell)
            line(depth + 1, fmt("cell [%d %d %d %d] table %ld", cell.top, cell.left, cell.bottom, cell.right,
                                a.get_table_no()));
        else if (cell.top != 0 || cell.bottom != 0)
            line(depth + 1, fmt("frame [%d %d %d %d]", cell.top, cell.left, cell.bottom, cell.right));
        // Stops one short because each paragraph ends where the next one starts, and the last
        // record serves only as an end. Starts of 0, 12 and 30 give two paragraphs, [0,12) and
        // [12,30).
        for (long i = 1; pt && i < starts; ++i) {
            pt->get_nth_record(static_cast<unsigned>(i));
            unsigned start = pt->get_tbuf_index();
            // Must be read before moving on to the next record, which is visited just for the end
            // position.
            unsigned pnum = pt->get_pnum();
            pt->get_nth_record(static_cast<unsigned>(i + 1));
            unsigned end = pt->get_tbuf_index();
            std::string props;
            if (pr) {
                // pnum counts from 0 and records from 1, so paragraph format 0 is record 1.
                pr->get_nth_record(pnum + 1);
                props = fmt(" just %u left %g right %g indent %g before %g after %g", pr->get_justification(),
                            pts(pr->get_lm()), pts(pr->get_rm()), pts(pr->get_indent()),
                            pts(pr->get_bipspace()), pts(pr->get_ipspace()));
                const DropCap cap = pr->get_DropCap();
                if (cap.lines > 0)
                    props += fmt(" drop %lld/%lld", (long long)cap.chars, (long long)cap.lines);
                if (const char* b = reinterpret_cast<const char*>(pr->get_borderinfo())) {
                    // The borders are in a pointer block with no stored count, so the number
                    // follows from the block's size.
                    const long n = long(GetPtrSize(const_cast<char*>(b)) / sizeof(paraborderinfo));
                    for (long k = 0; k < n; k++) {
                        paraborderinfo e;
                        std::memcpy(&e, b + k * sizeof e, sizeof e);
                        props += fmt(" border %d %upt %06X space %u", int(e.side), unsigned(e.width),
                                     unsigned(e.rgb), unsigned(e.spacing));
                    }
                }
            }
            // Offsets that run backwards or past the text give "?" instead of reading outside the
            // block.
            std::string body = (text && end <= len && start <= end) ? quote(*text + start, end - start) : "?";
            if (pr && pr->get_lnspace_flag()) {
                const int32_t m = pr->get_lnspace();  // whole points and hundredths
                // The low half counts hundredths here: 0x000C0032 is 12 points plus 50 hundredths,
                // 12.5. Font sizes further down use the low half as a binary fraction instead.
                body += fmt(" exact line %g", pts(m) + (m & 0xFFFF) / 100.0);
            }
            line(depth + 1,
                 fmt("paragraph %ld [%u,%u) pnum %u%s: ", i - 1, start, end, pnum, props.c_str()) + body);
            // Its tab stops, each a position in points and its kind
            // (with the leader in the high bits), on a line of their own.
            const unsigned tab_count = pr ? pr->get_num_of_tabs() : 0;
            int** tabs = tab_count ? pr->get_tabinfo() : nullptr;
            // The block must hold as many stops as the paragraph states, otherwise none are
            // listed.
            if (tabs && size_of(tabs) >= tab_count * sizeof(int32_t)) {
                std::string stops = "tabs";
                for (unsigned t = 0; t < tab_count; ++t) {
                    int32_t e;
                    std::memcpy(&e, reinterpret_cast<const char*>(*tabs) + t * sizeof e, sizeof e);
                    // The position is the high half and the kind the low byte: 0x00480001 prints
                    // as 72/1.
                    stops += fmt(" %u/%X", uint32_t(e) >> 16, unsigned(e & 0xFF));
                }
                line(depth + 2, stops);
            }
        }
        // Runs to the last record, unlike the paragraph loop, because a run prints only its start
        // and needs no following record.
        for (long i = 1; st && i <= runs; ++i) {
            st->get_nth_record(static_cast<unsigned>(i));
            int size = st->getfontsize();
            // A bookmark or a link's target names its number.
            const long mark = st->get_AnnotIndex();
            // Optional parts appear only when they are set, which keeps plain runs short. A mark
            // of 0 is printed only on a run with the bookmark start bit, as elsewhere it can't be
            // told from no mark. A size of 0x000C8000 prints as 12.50.
            line(depth + 1,
                 fmt("run %ld @%u font %d (id %d) size %.2f face 0x%X rgb %06X back %08X", i - 1,
                     st->gettbuffindex(), st->getfontindex(), st->getfontid(),
                     (size >> 16) + static_cast<double>(size & 0xFFFF) / 65535.0, st->getstyle(),
                     st->get_rgb_foregnd_color() & 0xFFFFFF, st->get_rgb_backgnd_color()) +
                     (mark != 0 || (st->getstyle() & c_style::kBookmarkStart) != 0 ? fmt(" mark %ld", mark)
                                                                                   : std::string()) +
                     (st->get_character_spacing() != 0 ? fmt(" spacing %.1f", st->get_character_spacing())
                                                       : std::string()) +
                     (st->getcharscaling() != 0 ? fmt(" scaling %u", unsigned(st->getcharscaling()))
                                                : std::string()) +
                     ((st->get_ext_style() & c_style::kExtKerned) != 0 ? " kerned" : "") +
                     underline_name(c_style::underline_line(st->get_ext_style())));
        }
        cofif_unicode_data** uh = nullptr;
        a.get_unicodedata_handle(&uh);
        // A missing handle has size 0, so the loop below is never entered and *uh is not touched.
        size_t units = size_of(uh) / cofif_unicode_data::kRecordSize;
        for (size_t i = 0; i < units; ++i)
            line(depth + 1, fmt("unicode @%lld U+%04X", static_cast<long long>((*uh)[i].get_index()),
                                (*uh)[i].get_unit()));
        cofif_annotation_data** ah = nullptr;
        a.get_annotation_handle(&ah);
        size_t notes = size_of(ah) / annotation_layout::kSize;
        for (size_t i = 0; i < notes; ++i) {
            // Read as raw little-endian bytes at fixed offsets; the first value is the position in
            // the text.
            const unsigned char* r = (*ah)[i].raw;
            line(depth + 1,
                 fmt("annotation @%lld page %lld kind %u", static_cast<long long>(tv::read_i64_le(r)),
                     static_cast<long long>(tv::read_i64_le(r + annotation_layout::kPageOff)),
                     tv::read_u32_le(r + annotation_layout::kKindOff)));
        }
        c_list** lh = nullptr;
        a.get_list_data_handle(&lh);
        // The block must hold the whole list record before its count and its two handles are read
        // from it.
        if (size_of(reinterpret_cast<char**>(lh)) >= list_layout::kSize) {
            const unsigned char* d = (*lh)->raw;
            char** labels = nullptr;
            std::memcpy(&labels, d + list_layout::kLabelsOff, sizeof labels);
            // Hides the member function of the same name for the rest of this block. It is used
            // again in the label loop after the lists.
            size_t count = size_of(labels) / list_layout::kLabelSize;
            line(depth + 1, fmt("lists %lld, %zu labels", static_cast<long long>(tv::read_i64_le(d)), count));
            char** entries = nullptr;
            std::memcpy(&entries, d + list_layout::kEntriesOff, sizeof entries);
            const size_t lists = size_of(entries) / list_layout::kEntrySize;
            for (size_t l = 0; l < lists; ++l) {
                const unsigned char* e =
                    reinterpret_cast<unsigned char*>(*entries) + l * list_layout::kEntrySize;
                char** levels = nullptr;
                std::memcpy(&levels, e + list_layout::kEntryLevelsOff, sizeof levels);
                // Takes the smaller of what the block can hold and what the entry states. With
                // room for 9 levels, a count of 1 lists one and a count of -1 is raised to 0 and
                // lists none.
                const size_t n = std::min(
                    size_of(levels) / list_layout::kLevelSize,
                    size_t(std::max<int16_t>(0, tv::read_i16_le(e + list_layout::kEntryLevelCountOff))));
                for (size_t v = 0; v < n; ++v) {
                    const unsigned char* lv =
                        reinterpret_cast<unsigned char*>(*levels) + v * list_layout::kLevelSize;
                    // Only the low byte of the format and follow fields is shown.
                    line(depth + 1, fmt("list %lld level %zu format %u follow %u",
                                        static_cast<long long>(tv::read_i64_le(e + list_layout::kEntryIdOff)),
                                        v, tv::read_u16_le(lv + list_layout::kLevelFormatOff) & 0xFF,
                                        tv::read_u16_le(lv + list_layout::kLevelFollowOff) & 0xFF));
                }
            }
            for (size_t i = 0; i < count; ++i) {
                const unsigned char* r =
                    reinterpret_cast<unsigned char*>(*labels) + i * list_layout::kLabelSize;
                // A label is read as four 64-bit values in a row, at offsets 0, 8, 16 and 24.
                line(depth + 1, fmt("label @%lld length %lld list %lld level %lld",
                                    static_cast<long long>(tv::read_i64_le(r)),
                                    static_cast<long long>(tv::read_i64_le(r + 8)),
                                    static_cast<long long>(tv::read_i64_le(r + 16)),
                                    static_cast<long long>(tv::read_i64_le(r + 24))));
            }
        }
    }

  private:
    host_sel::callback_t cb_;
};

}  // namespace

std::string cofif_dump_document(char** document) {
    // Checked before the cast below, since every accessor after it reads from this block.
    if (document == nullptr || Dumper::size_of(document) < c_cofifdata::kSize) return "no document\n";
    auto* doc = reinterpret_cast<c_cofifdata*>(*document);
    Dumper d(doc->get_call_back_function());
    c_textdocument td;
    doc->get_textdocument(&td);
    long pages = 0, fonts = 0;
    td.get_page_font_num(&pages, &fonts);
    d.line(0, Dumper::fmt("document: pages %ld, fonts %ld, filter type 0x%08X, return flags %ld", pages,
                          fonts, doc->get_filter_type(), td.getfilterreturnflags()));
    // Filled in the order top, left, bottom, right, which the output line repeats.
    int m[4];
    td.getdocmargins(&m[0], &m[1], &m[2], &m[3]);
    d.line(0, Dumper::fmt("margins: top %g left %g bottom %g right %g", Dumper::pts(m[0]), Dumper::pts(m[1]),
                          Dumper::pts(m[2]), Dumper::pts(m[3])));
    THPrint print = td.getprintinfo();
    if (Dumper::size_of(print) >= tprint::kSize) {
        // The paper rectangle is big-endian, unlike the other raw fields read in this listing, so
        // it needs the _be readers.
        const auto* p = reinterpret_cast<const unsigned char*>(*print) + tprint::kPaperRectOff;
        d.line(0, Dumper::fmt("paper: %d %d %d %d", tv::read_i16_be(p), tv::read_i16_be(p + 2),
                              tv::read_i16_be(p + 4), tv::read_i16_be(p + 6)));
    }

    c_font** fh = nullptr;
    doc->get_font(&fh);
    if (c_font* f = d.bind(fh, c_font::kRecordSize)) {
        long n = Dumper::count(f, c_font::kRecordSize);
        // Records count from 1 but are printed from 0, as the areas and style runs are.
        for (long i = 1; i <= n; ++i) {
            f->get_nth_record(static_cast<unsigned>(i));
            char** name = f->get_font_name();
            size_t len = Dumper::size_of(name);
            d.line(0, Dumper::fmt("font %ld: id %d ", i - 1, f->get_font_id()) +
                          (len ? Dumper::quote(*name, len) : std::string("\"\"")));
        }
    }

    c_vw_col_info** ch = nullptr;
    doc->get_vw_cols(&ch);
    // The handle holds an array of iterators, one for each section. bind() expects a handle to a
    // single iterator, so the callback and the first position are set by hand below.
    size_t blocks = Dumper::size_of(ch) / c_vw_col_info::kBlockSize;
    for (size_t b = 0; b < blocks; ++b) {
        c_vw_col_info& block = (*ch)[b];
        block.setinterfacecallback(doc->get_call_back_function());
        block.get_nth_record(1);
        long cols = Dumper::count(&block, c_vw_col_info::kColumnRecordSize);
        std::string s = Dumper::fmt("section %zu: first page %u, columns", b + 1, block.get_page_no());
        for (long c = 0; c < cols; ++c) {
            // Shows the current column as its width, the gap before and the gap after; the step at
            // the end of the loop moves on to the next one.
            s += Dumper::fmt(" [%g +%g +%g]", Dumper::pts(block.get_column_width()),
                             Dumper::pts(block.get_before_col_gap()), Dumper::pts(block.get_after_col_gap()));
            block.increment_rec_ptr();
        }
        d.line(0, s);
    }

    c_area** areas = nullptr;
    doc->get_area(&areas);
    size_t area_count = Dumper::size_of(areas) / c_area::kRecordSize;
    // The label is a temporary string that lives until the call returns, so area() may use the
    // pointer but must not keep it.
    for (size_t i = 0; i < area_count; ++i) d.area(0, (*areas)[i], Dumper::fmt("area %zu", i).c_str());

    c_object** objects = nullptr;
    doc->get_object(&objects);
    size_t object_count = Dumper::size_of(objects) / c_object::kRecordSize;
    for (size_t i = 0; i < object_count; ++i) {
        const c_object& o = (*objects)[i];
        short top = 0, left = 0;
        o.get_top_left(&top, &left);
        Rect cell;
        o.get_cell_no(&cell);
        // The data size is that of the unpacked container when the data is a deflated picture. The
        // kind is added only for note references whose data is long enough to hold it, and is read
        // as a signed byte: 0xFF prints as -1.
        d.line(0, Dumper::fmt(
                      "object %zu: type %d area %u section %u at %u table %u floating %u size %dx%d at %d,%d "
                      "cell [%d %d %d %d] data %zu bytes",
                      i, o.get_object_type(), o.get_area_type(), o.get_section_no(),
                      o.get_text_buffer_location(), o.get_table_no(), o.get_floating(), o.get_hsize(),
                      o.get_vsize(), top, left, cell.top, cell.left, cell.bottom, cell.right,
                      Dumper::data_size(o.get_object_hndl())) +
                      (o.get_object_type() == c_object::kNoteReference &&
                               Dumper::size_of(o.get_object_hndl()) >= note_layout::kSize
                           ? Dumper::fmt(" kind %d", int(static_cast<signed char>(
                                                         (*o.get_object_hndl())[note_layout::kKindOff])))
                           : std::string()));
        // The type alone does not prove the data is a shape container; shapes() checks the magic
        // number and prints nothing if it does not match.
        if (o.get_object_type() == 2) d.shapes(1, o.get_object_hndl());
    }

    c_table** tables = nullptr;
    doc->get_table(&tables);
    size_t table_count = Dumper::size_of(tables) / c_table::kRecordSize;
    for (size_t t = 0; t < table_count; ++t) {
        const c_table& tr = (*tables)[t];
        c_tableobject** toh = nullptr;
        c_cellinfo** cih = nullptr;
        c_borderinfo** bih = nullptr;
        c_area** cah = nullptr;
        tr.get_table_info(&toh);
        tr.get_cell_info(&cih);
        tr.get_border_info(&bih);
        tr.get_cellareainfo(&cah);
        // Stays as it is when the table object can't be bound, so the table still gets its
        // heading.
        std::string frame = "no frame";
        if (c_tableobject* to = d.bind(toh, c_tableobject::kRecordSize)) {
            tablefixframe f;
            to->gettablefixframe(&f);
            frame = Dumper::fmt("frame %d,%d %dx%d cells %d borders %d", f.h, f.v, f.width, f.height,
                                to->getcells_in_table(), to->getborders_in_table());
        }
        d.line(0, Dumper::fmt("table %u: area %u section %u, ", tr.get_table_no(), tr.get_area_type(),
                              tr.get_section_no()) +
                      frame);
        if (c_borderinfo* bi = d.bind(bih, c_borderinfo::kRecordSize)) {
            long n = Dumper::count(bi, c_borderinfo::kRecordSize);
            for (long i = 1; i <= n; ++i) {
                bi->get_nth_record(static_cast<unsigned>(i));
                d.line(1, Dumper::fmt("border (%d,%d)-(%d,%d) type %u width %u rgb %06X",
                                      bi->getborder_stpt_xvalue(), bi->getborder_stpt_yvalue(),
                                      bi->getborder_endpt_xvalue(), bi->getborder_endpt_yvalue(),
                                      bi->getborder_type(), bi->getborder_width(),
                                      bi->getline_color_in_rgb() & 0xFFFFFF));
            }
        }
        c_cellinfo* ci = d.bind(cih, c_cellinfo::kRecordSize);
        // The number of cells comes from the cell areas, not from the cell information, so cells
        // are listed even when ci is null.
        size_t cells = Dumper::size_of(cah) / c_area::kRecordSize;
        for (size_t c = 0; c < cells; ++c) {
            std::string info;
            if (ci) {
                // Cell area c belongs with information record c + 1, because areas count from 0
                // and records from 1.
                ci->get_nth_record(static_cast<unsigned>(c + 1));
                info = Dumper::fmt(" [%d %d %d %d] back %06X", ci->getcell_top(), ci->getcell_left(),
                                   ci->getcell_bottom(), ci->getcell_right(),
                                   ci->get_cell_background_color_in_rgb() & 0xFFFFFF);
                // Zero means the text is not turned, and then the placement is left out as well.
                if (const unsigned turned = ci->get_cell_vert_or_horiz_text())
                    info += Dumper::fmt(" turned %u placement %u", turned, ci->get_cell_textplacement());
            }
            // A cell is printed by the same method as a top-level area, one level deeper, with its
            // position and background carried in the label.
            d.area(1, (*cah)[c], (Dumper::fmt("cell %zu", c) + info).c_str());
        }
    }

    c_summary_info** sh = nullptr;
    doc->get_summary(&sh);
    // Two handles have to be followed, first to the holder and then to the record, and each is
    // measured before it is read.
    if (Dumper::size_of(sh) >= c_summary_info::kSize) {
        cofif_summary_information** rec = nullptr;
        (*sh)->getsummaryinfo(&rec);
        if (Dumper::size_of(rec) >= summary_layout::kSize) {
            // The order must match that of the properties in the record, since the index picks
            // both the name and the offset.
            static const char* names[5] = {"title", "subject", "author", "keywords", "comments"};
            const auto* r = reinterpret_cast<const unsigned char*>(*rec);
            for (size_t k = 0; k < 5; ++k) {
                const unsigned char* p = r + k * summary_layout::kPropertySize;
                int len = tv::read_i16_le(p);
                // An empty property is skipped, and so is a length beyond the text field, which
                // would otherwise read into the next property.
                if (len <= 0 || len > static_cast<int>(summary_layout::kPropTextMax)) continue;
                d.line(0, Dumper::fmt("summary %s: ", names[k]) +
                              Dumper::quote(reinterpret_cast<const char*>(p + summary_layout::kPropTextOff),
                                            static_cast<size_t>(len)));
            }
        }
    }
    if (c_table_of_contents* toc = doc->get_table_of_contents()) {
        if (c_bookmark* marks = toc->GetBookmark()) {
            // The bookmark iterator comes as a plain pointer and not a handle, so the steps of
            // bind() are done here: callback, record size, then a position before the first read.
            marks->setinterfacecallback(doc->get_call_back_function());
            marks->set_rec_size(c_bookmark::kRecordSize);
            const long n =
                static_cast<long>(Dumper::size_of(marks->get_records_handle()) / c_bookmark::kRecordSize);
            for (long i = 1; i <= n; ++i) {
                marks->get_nth_record(static_cast<unsigned>(i));
                // On the iterator this returns the current record, so it must follow
                // get_nth_record. On the contents object above, the same name returns the
                // iterator.
                const cofif_bookmark_data* b = marks->GetBookmark();
                std::string name;
                const size_t bytes = Dumper::size_of(b->name);
                // Names are little-endian 16-bit units. The test needs both bytes of a unit, so a
                // 5-byte name gives units at 0 and 2 and drops the last byte.
                for (size_t k = 0; k + 1 < bytes; k += 2) {
                    const unsigned unit =
                        tv::read_u16_le(reinterpret_cast<const unsigned char*>(*b->name) + k);
                    // Units outside printable ASCII become a question mark, one for each unit, so
                    // a character stored as a surrogate pair shows as two.
                    name.push_back(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
                }
                d.line(0, Dumper::fmt(
                              "contents entry %lld level %lld page %lld: ", static_cast<long long>(b->entry),
                              static_cast<long long>(b->level), static_cast<long long>(b->page)) +
                              name);
            }
        }
    }
    return d.out;
}
