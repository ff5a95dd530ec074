// The engine's selectors 2 (read) and 6 (document information), over the
// engine records: every field read from a record is checked before use,
// and a failed read leaves nothing behind in the record.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "engine/page_source.h"
#include "engine/records.h"
#include "feed_selection.h"
#include "frame/page_pixels.h"
#include "frame/table_records.h"
#include "mac/mac.h"
#include "mac/utf8.h"
#include "reader/cofif_feed.h"
#include "reader/page_drawing.h"
#include "reader/reader.h"

namespace {

constexpr size_t kMaxPasswordUnits = 1024;

// The file a record's file reference names; empty when it names none.
std::string path_of(void* file_ref) {
    if (!file_ref) return {};
    UInt8 buf[4096];
    if (FSRefMakePath(static_cast<const FSRef*>(file_ref), buf, sizeof buf) != noErr) return {};
    return reinterpret_cast<const char*>(buf);
}

// A NUL-terminated UTF-16 password into UTF-8, at most kMaxPasswordUnits
// units read; unpaired surrogates are dropped.
std::string password_of(const uint16_t* units) {
    std::string out;
    if (!units) return out;
    for (size_t i = 0; i < kMaxPasswordUnits && units[i]; i++) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 < kMaxPasswordUnits && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                i++;
            } else
                continue;
        } else if (c >= 0xDC00 && c < 0xE000)
            continue;
        tv::append_utf8(out, c);
    }
    return out;
}

// Passwords do not outlive their use in our memory.
void wipe(std::string& s) {
    volatile char* p = s.empty() ? nullptr : &s[0];
    for (size_t i = 0; i < s.size(); i++) p[i] = 0;
    s.clear();
}

// A private folder for one document's picture files.
std::string picture_folder() {
    const char* base = tvmac_temp_folder();
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/read-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

// A document open for drawing its pages when the page-image writer asks.
class drawn_pages : public tv_page_source {
  public:
    explicit drawn_pages(std::unique_ptr<reader::page_drawer> drawer) : drawer_(std::move(drawer)) {}
    long draw(uint32_t page, uint32_t dpi, const pixels_fn& pixels,
              const std::function<bool()>& cancelled) override {
        if (page == 0 || page > uint32_t(INT32_MAX)) return reader_err::kParam;
        return drawer_->draw(int(page), float(dpi), pixels, cancelled);
    }

  private:
    std::unique_ptr<reader::page_drawer> drawer_;
};

// The picture objects of the page-image writer (options slot 0): for
// page images one request per page, naming the open document `source` and
// the resolution `dpi` (the writer has each page drawn when it writes it);
// for images only, one object per picture whose data names its file
// (written into `folder`). Null when there is no picture at all.
Handle picture_objects(const reader::document_model& doc, bool page_images, uint64_t source, uint32_t dpi,
                       const std::string& folder) {
    struct item {
        Handle data;
        unsigned page;
        int dpi;
        short w, h;
        std::string file;
    };
    std::vector<item> items;
    auto fail = [&]() {
        for (item& it : items) {
            DisposeHandle(it.data);
            if (!it.file.empty()) unlink(it.file.c_str());
        }
        return Handle(nullptr);
    };
    size_t counter = 0;
    for (const reader::page_model& page : doc.pages) {
        unsigned number = unsigned(page.number + 1);
        if (page_images) {
            Handle h = NewHandleClear(sizeof(tv_page_request));
            if (!h) return fail();
            tv_page_request req{kPageRequestMagic, number, source, dpi, 0};
            std::memcpy(*h, &req, sizeof req);
            items.push_back({h, number, int(dpi), short(page.width), short(page.height), {}});
            continue;
        }
        for (const reader::picture& pic : page.pictures) {
            if (pic.bytes.empty() || folder.empty()) continue;
            char name[64];
            std::snprintf(name, sizeof name, "/image-%zu.%s", counter++,
                          pic.format == reader::image_format::jpeg ? "jpg" : "png");
            std::string path = folder + name;
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f) return fail();
            bool ok = std::fwrite(pic.bytes.data(), 1, pic.bytes.size(), f) == pic.bytes.size();
            ok = std::fclose(f) == 0 && ok;
            FSRef ref;
            if (!ok || FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) {
                unlink(path.c_str());
                return fail();
            }
            Handle h = NewHandleClear(sizeof(FSRef) + 4);
            if (!h) {
                unlink(path.c_str());
                return fail();
            }
            std::memcpy(*h, &ref, sizeof ref);
            uint32_t share = 1;  // the writer deletes the file after its conversion
            std::memcpy(*h + sizeof ref, &share, 4);
            int dpi = pic.box.width() > 0 ? int(72.0f * float(pic.pixel_width) / pic.box.width()) : 72;
            items.push_back({h, number, dpi, short(pic.box.width()), short(pic.box.height()), path});
        }
    }
    if (items.empty()) return nullptr;
    Handle objects = NewHandleClear(static_cast<Size>(c_object::kRecordSize * items.size()));
    if (!objects) return fail();
    for (size_t i = 0; i < items.size(); i++) {
        auto* o = reinterpret_cast<c_object*>(*objects + i * c_object::kRecordSize);
        o->set_object_type(c_object::kInlinePicture);
        o->set_object_hndl(items[i].data);
        o->set_text_buffer_location(items[i].page);
        int dpi = std::max(1, std::min(items[i].dpi, 2400));
        o->set_h_resolution(dpi << 16);
        o->set_v_resolution(dpi << 16);
        o->set_hsize(items[i].w);
        o->set_vsize(items[i].h);
        o->set_FSSpec_flag(items[i].file.empty() ? 0 : 1);
        o->set_base(0);
    }
    return objects;
}

// Bits of the warnings word (options offset 48) the read step sets.
constexpr uint32_t kWarnPagesSkipped = 0x1;
constexpr uint32_t kWarnFontsMissing = 0x2;

}  // namespace

extern "C" long reader_read(void* read_record, void* ref) {
    auto* rec = static_cast<nuvik_iorec_block*>(read_record);
    if (!rec) return reader_err::kParam;
    rec->document = nullptr;
    std::string path = path_of(rec->file_ref);
    if (path.empty()) return reader_err::kFileNotFound;
    conversion_options* opt = rec->options;
    auto progress = reinterpret_cast<nuvik_progress_fn>(rec->progress);
    void* progress_ref = rec->progress_ref;

    reader::read_request req;
    reader::feed_options feed;
    feed.callback = tv_host_callback;
    if (opt) {
        req.password = password_of(static_cast<const uint16_t*>(opt->slots[conversion_slot::kPassword]));
        req.first_page = opt->first_page ? int(std::min<uint32_t>(opt->first_page, 1u << 30)) : 1;
        req.last_page = int(std::min<uint32_t>(opt->last_page, 1u << 30));
        uint32_t kind = opt->kind;
        reader::apply_reading_choices(kind, opt->resolution, req, feed);
        // The writers that take text boxes in a flowing reading, the static
        // form theirs or not, are told so in option word 104.
        constexpr uint32_t kTakesTextBoxes = 0x40;
        if (opt->word104 & kTakesTextBoxes) feed.apart_boxes = true;
        // The static-form writers that write text boxes all the same.
        constexpr uint32_t kTakesLabelBoxes = 0x80;
        feed.label_boxes = (opt->word104 & kTakesLabelBoxes) != 0;
        if (kind & (conversion_kind::kOnlyImages | conversion_kind::kPageImages)) {
            // The page-image writer reads only the picture objects.
            req.text = false;
            req.drawings = false;
            req.links = false;
            req.pictures = (kind & conversion_kind::kPageImages) == 0;
            if (kind & conversion_kind::kPageImages) {
                uint32_t dpi = opt->resolution ? opt->resolution : 150;
                req.render_dpi = float(std::max(36u, std::min(dpi, 600u)));
            }
        }
        if (kind & conversion_kind::kExtractText) {
            req.pictures = false;
            req.drawings = false;
        }
        if (kind & conversion_kind::kExtractImages) {
            feed.text = false;
            feed.links = false;
        }
    }
    bool image_kinds = opt && (opt->kind & (conversion_kind::kOnlyImages | conversion_kind::kPageImages));
    feed.pictures = req.pictures && !image_kinds;
    feed.drawings = req.drawings;
    feed.positioned = opt && (opt->kind & conversion_kind::kRetainLayout);
    // A workbook makes cells of tables only; a deck's package writer makes
    // slide tables of those the page draws (the read rework asks for tables
    // only for it).
    feed.positioned_tables =
        feed.positioned && (opt->kind & (conversion_kind::kSpreadsheet | conversion_kind::kPresentation));
    feed.drawn_tables_only = feed.positioned_tables && (opt->kind & conversion_kind::kPresentation);
    // The presentation writers break a line at a line feed; the others do
    // not yet, and would run the words of two lines together.
    feed.line_ends = feed.positioned && (opt->kind & conversion_kind::kPresentation);

    if (progress && progress(nuvik_stage::kReadStart, 0, progress_ref) != 0) return reader_err::kCancelled;
    if (progress)
        req.cancelled = [progress, progress_ref] {
            return progress(nuvik_stage::kPoll, 0, progress_ref) != 0;
        };
    req.progress = [&](int page) {
        return !progress ||
               progress(nuvik_stage::kPageRead, static_cast<unsigned long>(page), progress_ref) == 0;
    };

    reader::document_model doc;
    // Page images: the pages are drawn only when the writer writes them.
    const bool page_images = opt && (opt->kind & conversion_kind::kPageImages);
    std::unique_ptr<reader::page_drawer> drawer;
    char** built = nullptr;
    long rc = reader_err::kOk;
    if (image_kinds) {
        // Picture lists read the pages again after the feed.
        rc = page_images ? reader::open_for_drawing(path, req, doc, &drawer)
                         : reader::read_document(path, req, doc);
        wipe(req.password);
        if (rc != reader_err::kOk) return rc;
        feed.picture_folder = feed.pictures || feed.page_images ? picture_folder() : std::string();
        rc = reader::build_cofif(doc, feed, &built);
    } else {
        // Otherwise each page's model is held from its reading until it
        // is fed.
        feed.picture_folder = feed.pictures || feed.page_images ? picture_folder() : std::string();
        rc = reader::read_and_build(path, req, feed, doc, &built);
        wipe(req.password);
    }
    if (!feed.picture_folder.empty()) rmdir(feed.picture_folder.c_str());  // only when no picture went in
    if (rc != 0) return rc;

    if (image_kinds) {
        std::string folder = (opt->kind & conversion_kind::kOnlyImages) ? picture_folder() : std::string();
        // The open document goes with the delivered one.
        uint64_t source =
            drawer ? tv_host_adopt_page_source(built, std::make_unique<drawn_pages>(std::move(drawer))) : 0;
        Handle objects = picture_objects(doc, page_images, source, uint32_t(req.render_dpi), folder);
        if (!folder.empty()) rmdir(folder.c_str());  // only when no picture went in
        opt->slots[conversion_slot::kPictures] = objects;
    }
    if (opt) {
        if (!doc.skipped_pages.empty()) {
            size_t n = doc.skipped_pages.size();
            Ptr list = NewPtrClear(static_cast<Size>(4 * (n + 1)));
            if (list) {
                uint32_t count = static_cast<uint32_t>(n);
                std::memcpy(list, &count, 4);
                for (size_t i = 0; i < n; i++) {
                    uint32_t page = static_cast<uint32_t>(doc.skipped_pages[i]);
                    std::memcpy(list + 4 * (i + 1), &page, 4);
                }
                opt->slots[conversion_slot::kSkippedPages] = list;
            }
            opt->warnings |= kWarnPagesSkipped;
        }
        for (const reader::font_info& f : doc.fonts)
            if (f.missing) opt->warnings |= kWarnFontsMissing;
    }
    rec->document = built;
    (void)ref;
    return 0;
}

namespace {

// Bytes into a new pointer block, NUL-terminated.
char* new_text(const std::string& s) {
    Ptr p = NewPtrClear(static_cast<Size>(s.size() + 1));
    if (p) std::memcpy(p, s.data(), s.size());
    return p;
}

void set_text(equirey_text_field& f, const std::string& mac_roman) {
    f = equirey_text_field{};
    if (mac_roman.empty()) return;
    f.text = new_text(mac_roman);
    if (!f.text) return;
    // One run over the whole text, in the Roman script (font family 0).
    Handle runs = NewHandleClear(4);
    f.runs = runs;
    f.run_count = runs ? 1 : 0;
}

void put_pstring(unsigned char* field, size_t capacity, const std::string& s) {
    size_t n = std::min(s.size(), std::min<size_t>(capacity - 2, 255));
    field[0] = static_cast<unsigned char>(n);
    std::memcpy(field + 1, s.data(), n);
    field[n + 1] = 0;
}

// Text for the enquiry: ASCII kept, other characters as '?' (the fields
// are Roman-script bytes with one run).
std::string roman(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            out.push_back(c < 0x20 ? ' ' : char(c));
        else if ((c & 0xC0) == 0xC0)
            out.push_back('?');
    }
    return out;
}

}  // namespace

extern "C" long reader_document_info(void* info_record, void* ref) {
    auto* rec = static_cast<nuvik_iorec_block*>(info_record);
    if (!rec) return reader_err::kParam;
    Handle enquiry = reinterpret_cast<Handle>(rec->options);
    if (!enquiry || !IsHandleValid(enquiry) ||
        GetHandleSize(enquiry) < static_cast<Size>(sizeof(equirey_info)))
        return reader_err::kParam;
    std::string path = path_of(rec->file_ref);
    if (path.empty()) return reader_err::kFileNotFound;
    auto* info = reinterpret_cast<equirey_info*>(*enquiry);
    std::string password = password_of(info->password);

    reader::document_info di;
    std::vector<reader::font_info> fonts;
    long rc = reader::read_document_info(path, password, di, fonts);
    wipe(password);
    if (rc == reader_err::kPasswordMissing || rc == reader_err::kPasswordWrong) {
        info->lock_type = 1;
        info->complete = 1;
        return reader_err::kPasswordWrong;  // the enquiry's one answer for both
    }
    if (rc == reader_err::kNotThisReader) return rc;
    if (rc != 0) return rc;

    // The block may have been filled by an earlier enquiry: keep its
    // owned blocks from leaking by answering only into empty fields.
    info->file_type_flag = di.is_xps ? 1 : 0;
    info->lock_type = di.needs_password ? (di.restrictions ? 3u : 1u) : (di.encrypted ? 2u : 0u);
    info->restrictions = di.restrictions;
    info->pdf_version = di.version;
    info->page_width = di.page_width;
    info->page_height = di.page_height;
    const std::string texts[7] = {roman(di.producer), roman(di.created),  roman(di.author), roman(di.title),
                                  roman(di.subject),  roman(di.keywords), roman(di.creator)};
    for (int i = 0; i < 7; i++)
        if (!info->texts[i].text && !info->texts[i].runs) set_text(info->texts[i], texts[i]);
    if (!info->font_list && !fonts.empty()) {
        Handle list = NewHandleClear(static_cast<Size>(440 * fonts.size()));
        if (list) {
            for (size_t i = 0; i < fonts.size(); i++) {
                unsigned char* r = reinterpret_cast<unsigned char*>(*list) + 440 * i;
                // A font the document does not carry needs a substitute.
                r[0] = fonts[i].missing ? 1 : 0;
                r[3] = fonts[i].missing ? 1 : 0;
                std::string name = roman(fonts[i].name);
                put_pstring(r + 8, 128, name);
                put_pstring(r + 136, 128, name);
                uint32_t family = 0, style = 0;
                if (fonts[i].bold) style |= 2;
                if (fonts[i].italic) style |= 4;
                uint32_t language = 1;
                std::memcpy(r + 264, &family, 4);
                std::memcpy(r + 268, &style, 4);
                std::memcpy(r + 272, &language, 4);
            }
            info->font_list = list;
        }
    }
    info->orientation = di.landscape ? 1 : 0;
    if (!info->page_list && !di.other_orientation.empty()) {
        Handle pages = NewHandle(static_cast<Size>(4 * di.other_orientation.size()));
        if (pages) {
            std::memcpy(*pages, di.other_orientation.data(), 4 * di.other_orientation.size());
            info->page_list = pages;
        }
    }
    info->complete = 1;
    (void)ref;
    return di.page_count;
}
