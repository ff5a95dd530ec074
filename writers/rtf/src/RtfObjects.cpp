// Objects met in an area's text: fields, page breaks, tables, notes,
// pictures and drawings; hyperlinks and comments of the annotations.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "RtfArea.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "image/encode.h"
#include "mac/files.h"
#include "mac/utils.h"

namespace rtf {
namespace {

// The style run of the area that holds the text index: the last run
// starting at or before it. False when the area has no runs.
bool run_at(host_sel::callback_t cb, c_area* area, long pos, stylerecord* out) {
    c_style** styles = nullptr;
    area->get_style(&styles);
    if (styles == nullptr || *styles == nullptr) return false;
    c_style* s = *styles;
    s->setinterfacecallback(cb);
    long lo = 1, hi = s->gethandlesize() / static_cast<long>(c_style::kRecordSize), found = 0;
    while (lo <= hi) {
        const long mid = lo + (hi - lo) / 2;
        s->get_nth_record(static_cast<unsigned>(mid));
        if (static_cast<long>(s->gettbuffindex()) <= pos) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found == 0) return false;
    s->get_nth_record(static_cast<unsigned>(found));
    rtf_get_style_record(s, out);
    return true;
}

constexpr uint32_t kPng = tvmac_fcc("PNGf"), kJpeg = tvmac_fcc("JPEG"), kWmf = tvmac_fcc("WMFf"),
                   kEmf = tvmac_fcc("EMFf");
constexpr size_t kPathMax = 4096;

bool read_whole_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string path_of(const FSRef& ref) {
    char path[kPathMax];
    if (FSRefMakePath(&ref, reinterpret_cast<UInt8*>(path), sizeof path) != noErr) return std::string();
    return path;
}

// The area of a type, or null.
c_area* find_area(const rtf_write_iorec& io, uint32_t type) {
    long k = app_search_for_area(io.area_hndl, io.area_count, type);
    return k < 0 ? nullptr : &(*io.area_hndl)[k];
}

// True when nothing but paragraph marks follows `pos` in the main text:
// the page break of the last page.
bool only_marks_follow(const rtf_write_iorec& io, const AreaRecords& rec, long pos) {
    long end = io.main_text_end >= 0 ? std::min(io.main_text_end, rec.length()) : rec.length();
    for (long i = pos + 1; i < end; ++i)
        if (rec.text()[i] != 13) return false;
    return true;
}

}  // namespace

long c_rtfwritefilter::write_object(c_object* o, AreaRecords& rec, const stylerecord& style,
                                    const pararecord& para) {
    rtf_write_iorec& io = *io_;
    const long pos = static_cast<long>(o->get_text_buffer_location());
    switch (o->get_object_type()) {
        case 1:
            word(cw::kPageNumber);
            put(' ');
            return 0;
        case c_object::kPageCount: {
            // RTF has no control word for it: the field, showing the count
            // the document had when written.
            long pages = 1;
            if (io.textdoc != nullptr) io.textdoc->get_page_font_num(&pages, nullptr);
            open_field();
            put(" NUMPAGES }{");
            word(cw::kFieldResult);
            put(' ');
            number(std::max(1L, pages));
            put("}}");
            return 0;
        }
        case c_object::kColumnBreak:
            // The reader delivers column breaks under this code (and never
            // a date), so it ends a column of the body's section.
            if (io.area_type == c_area::kMainText && !io.in_table) {
                word(cw::kColumnBreak);
                put(' ');
            }
            return 0;
        case 11:
            word(cw::kTime);
            put(' ');
            return 0;
        case c_object::kPageBreak:
            if (io.area_type == c_area::kMainText && !io.in_table && only_marks_follow(io, rec, pos))
                return 0;
            // A break that ends its paragraph comes after the paragraph
            // mark: before it, the mark would make an empty paragraph at
            // the top of the next page.
            if (pos + 1 < rec.length() && rec.text()[pos + 1] == 13 && !io.in_table) {
                io.page_break_pending = true;
                return 0;
            }
            word(cw::kPage);
            put(' ');
            return 0;
        case c_object::kTable: {
            // A floating table stands in a shape at its frame when the
            // layout is retained, else in the text box its records describe.
            if (o->get_floating() && !io.in_table)
                return (io.options0 & kRetainLayout) != 0 ? writeFloatingTable(o, para)
                                                          : rtf_write_textbox(o, para);
            // A table inside a paragraph's text starts on a paragraph of
            // its own.
            // One that opens a body paragraph stands under that paragraph's
            // mark: its space before and line keep the table at its height
            // on the page (a table at the top of a form stood 9 points
            // high, over the logo drawn behind its first cell). After a page
            // break the table's first row takes the break instead.
            const bool marked = (pos > 0 && rec.text()[pos - 1] != 13) ||
                                (!io.in_table && !io.in_textbox && !io.break_before_table);
            if (marked) word(cw::kPar);
            long err = rtf_write_table(o, para);
            if (err != 0) return err;
            // Back to the paragraph and the run the table interrupted; once
            // the run's group closes the paragraph's look comes back with
            // it, so it is written again there.
            resume_paragraph(para, marked);
            io.table_took_before = io.table_took_before || marked;
            write_plain();
            rtf_write_changed_style(style, rtf_if_style_is_not_default(style) | style_mask::kFont);
            put(' ');
            return 0;
        }
        case c_object::kNoteReference:
            return rtf_write_note(o);
        case c_object::kInlinePicture:
            return rtf_write_picture(o);
        case c_object::kGraphic:
            return rtf_write_graphic(o);
        default:
            return 0;
    }
}

long c_rtfwritefilter::rtf_write_note(c_object* o) {
    rtf_write_iorec& io = *io_;
    char** data = o->get_object_hndl();
    long size = 0;
    cofif_ourgethandlesize(io.callback, data, &size);
    if (data == nullptr || *data == nullptr || size < static_cast<long>(note_layout::kSize)) return 0;
    const auto* d = reinterpret_cast<const unsigned char*>(*data);
    long start = static_cast<long>(tv::read_i64_le(d + note_layout::kStartOff));
    long length = static_cast<long>(tv::read_i64_le(d + note_layout::kLengthOff));
    int kind = static_cast<int8_t>(d[note_layout::kKindOff]);
    c_area* main = find_area(io, c_area::kMainText);
    if (main == nullptr || start < 0 || length <= 0) return 0;
    put('{');
    word(cw::kFootnote);
    if (kind >= 2) word(cw::kFootnoteEndnote);
    // The note opens with its number, raised, and a space: LibreOffice sets
    // its own number before the text, and without the space the number ran
    // into the note's first word ("1Topics"). Both take the face and size
    // the note's text starts in, not the reference's: a number larger than
    // the note's text made its first line taller than the source's.
    stylerecord first;
    const bool styled = run_at(io.callback, main, start, &first);
    put(" {");
    word(cw::kSuperscript);
    if (styled) rtf_write_changed_style(first, style_mask::kFont | style_mask::kSize);
    word(cw::kNoteNumber);
    put('}');
    if (styled) {
        put('{');
        rtf_write_changed_style(first, style_mask::kFont | style_mask::kSize);
        put("  }");
    } else {
        put(' ');
    }
    // The note's text is a stretch of the main-text area after the pages.
    const long saved_start = io.section_text_start;
    long err = write_area(main, start, start + length);
    io.section_text_start = saved_start;
    put('}');
    return err;
}

void c_rtfwritefilter::open_field() {
    put('{');
    word(cw::kField);
    put('{');
    word(cw::kDestination);
    word(cw::kFieldInstruction);
}

void c_rtfwritefilter::open_link(const unsigned char* record, const stylerecord& style) {
    open_field();
    put(" HYPERLINK ");
    char** target = tv::load_ptr<char**>(record + annotation_layout::kExtraOff);
    long size = 0;
    cofif_ourgethandlesize(io_->callback, target, &size);
    if (target != nullptr && *target != nullptr && size >= 2) {
        std::u16string url;
        for (long i = 0; i + 1 < size; i += 2)
            url.push_back(tv::read_u16_le(reinterpret_cast<unsigned char*>(*target) + i));
        put('"');
        append_utf16_text(script(), url);
        put('"');
    } else {
        // A link inside the document goes to the bookmark of its target run.
        put("\\\\l \"_R");
        number(style.annot_index);
        put('"');
    }
    put("}{");
    word(cw::kFieldResult);
    put(' ');
}

long c_rtfwritefilter::rtf_write_annotation(const unsigned char* record, long index) {
    rtf_write_iorec& io = *io_;
    auto text_of = [&](size_t len_off, size_t text_off, size_t max, bool utf16) {
        long n = tv::read_i16_le(record + len_off);
        if (n < 0) n = 0;
        if (n > static_cast<long>(max)) n = static_cast<long>(max);
        std::u16string s;
        if (utf16)
            for (long i = 0; i + 1 < n; i += 2) s.push_back(tv::read_u16_le(record + text_off + i));
        else
            for (long i = 0; i < n; ++i) s.push_back(record[text_off + i]);
        return s;
    };
    std::u16string initials = text_of(annotation_layout::kInitialsLenOff, annotation_layout::kInitialsOff,
                                      annotation_layout::kInitialsMax, false);
    std::u16string author = text_of(annotation_layout::kAuthorLenOff, annotation_layout::kAuthorOff,
                                    annotation_layout::kAuthorMax, true);
    put('{');
    word(cw::kDestination);
    word(528);
    put(' ');
    append_utf16_text(script(), initials);
    put("}{");
    word(cw::kDestination);
    word(799);
    put(' ');
    append_utf16_text(script(), author);
    put('}');
    word(529);
    put('{');
    word(cw::kDestination);
    word(1014);
    put('{');
    word(cw::kDestination);
    word(569);
    put(' ');
    number(index);
    put('}');
    long err = 0;
    // The comment's text: its stretch of the annotation area.
    if (c_area* notes = find_area(io, c_area::kAnnotations)) {
        AreaRecords all(io, notes);
        std::vector<long> starts;
        cofif_annotation_data** records = nullptr;
        notes->get_annotation_handle(&records);
        long size = 0;
        cofif_ourgethandlesize(io.callback, reinterpret_cast<char**>(records), &size);
        for (long k = 0; records != nullptr && *records != nullptr &&
                         k < size / static_cast<long>(annotation_layout::kSize);
             ++k)
            starts.push_back(
                static_cast<long>(tv::read_i64_le((*records)[k].raw + annotation_layout::kPositionOff)));
        if (index >= 0 && index < static_cast<long>(starts.size())) {
            long from = starts[static_cast<size_t>(index)];
            long to = index + 1 < static_cast<long>(starts.size()) ? starts[static_cast<size_t>(index) + 1]
                                                                   : all.length();
            if (to > from) err = write_area(notes, from, to);
        }
    }
    put('}');
    return err;
}

long c_rtfwritefilter::rtf_write_picture(c_object* o) {
    cofif_image_object_file_information* info = o->get_image_file_info();
    long width = o->get_hsize(), height = o->get_vsize();
    long type = o->get_dest_image_type();
    if (info != nullptr) return rtf_write_picture_file(path_of(info->file), type, width, height);
    // Without a file the object's data are the picture's bytes.
    char** data = o->get_object_hndl();
    long size = 0;
    cofif_ourgethandlesize(io_->callback, data, &size);
    if (data == nullptr || *data == nullptr || size <= 0) return 0;
    return rtf_write_picture_bytes(std::string(*data, static_cast<size_t>(size)), type, width, height);
}

long c_rtfwritefilter::rtf_write_picture_file(const std::string& path, long type, long width, long height) {
    std::string bytes;
    if (path.empty() || !read_whole_file(path, &bytes))
        return 0;  // a picture that cannot be read is left out
    return rtf_write_picture_bytes(bytes, type, width, height);
}

namespace {
long hundredths_of_mm(long points) {
    const double v = static_cast<double>(points) * 35.27;
    return v >= 65535.0 ? 65535 : v <= 0.0 ? 0 : static_cast<long>(v);
}
}  // namespace

long c_rtfwritefilter::rtf_write_picture_bytes(std::string bytes, long type, long width, long height,
                                               bool in_shape) {
    uint32_t kind =
        tvimage::kind_of_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (kind == 0) kind = static_cast<uint32_t>(type);
    // Kinds RTF readers take as they are; every other kind becomes PNG.
    if (kind != kPng && kind != kJpeg && kind != kWmf && kind != kEmf) {
        char folder[] = "/tmp/tvrtfXXXXXX";
        if (mkdtemp(folder) == nullptr) return 0;
        const std::string from = std::string(folder) + "/in", to = std::string(folder) + "/out.png";
        {
            std::ofstream out(from, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        bool ok = tvimage::convert_file(from, kPng, {}, to) == 0 && read_whole_file(to, &bytes);
        std::remove(from.c_str());
        std::remove(to.c_str());
        rmdir(folder);
        if (!ok) return 0;
        kind = kPng;
    }
    if (width <= 0 || height <= 0) return 0;
    if (!in_shape) {
        put('{');
        word(cw::kDestination);
        word(740);
    }
    put('{');
    word(cw::kPict);
    if (!in_shape) {
        put('{');
        word(cw::kDestination);
        word(739);
        shape_property(792, 75);
        shape_property(573, 0);
        shape_property(574, 0);
        shape_property(530, 0);
        put('}');
    }
    word(cw::kPictScaleX, 100);
    word(cw::kPictScaleY, 100);
    // A metafile in a drawing shape gives its size in hundredths of a
    // millimetre; held within 16 bits rather than wrapped past them.
    const bool metric = in_shape && kind == kWmf;
    word(cw::kPictWidth, metric ? hundredths_of_mm(width) : width);
    word(cw::kPictHeight, metric ? hundredths_of_mm(height) : height);
    word(cw::kPictGoalWidth, width * 20);
    word(cw::kPictGoalHeight, height * 20);
    if (kind == kPng) word(cw::kPngBlip);
    if (kind == kJpeg) word(cw::kJpegBlip);
    if (kind == kWmf) word(cw::kWmf, 8);
    if (kind == kEmf) word(cw::kEmfBlip);
    put(' ');
    static const char kDigits[] = "0123456789abcdef";
    std::string& out = script();
    out.reserve(out.size() + bytes.size() * 2 + 4);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    put(in_shape ? "}" : "}}");
    return flush_if_large();
}

}  // namespace rtf
