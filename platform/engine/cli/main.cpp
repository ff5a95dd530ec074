// tessivarox-cli: converts one document through the reading engine, calling
// Nuvik.bundle exactly as the conversion server does (selectors 0, 2, 3, 4).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/errors.h"
#include "engine/records.h"
#include "mac/mac.h"
#include "mac/utf8.h"
#include "paths.h"
#include "plugin/filter_list.h"
#include "server/option_rework.h"

namespace {

struct file_entry {
    std::string name;
    uint32_t file_type = 0, creator = 0;
    uint8_t further[8] = {0};
    uint8_t piece[20] = {0};
    int64_t id = 0;
    std::string extension;
};

struct engine_list {
    void* ref = nullptr;
    void* blocks = nullptr;  // the query's count of answer blocks
    nuvik_answer_block* answer = nullptr;
    std::vector<file_entry> entries;
};

struct options_t {
    std::string input, output, writer, format, password, pages;
    bool list = false, dump = false, force = false, retain_layout = false;
    // Reading choices the user turned off (kind-word bits), and whether each
    // page is to come as one picture.
    uint32_t reading_off = 0;
    bool page_image = false;
    // Form fields as their values in the text rather than as controls.
    bool static_form = false;
    // Workbooks: one worksheet per page instead of one for all pages, and
    // cells that read as numbers, dates or amounts kept as text.
    bool sheet_per_page = false, numbers_as_text = false;
    // Page images: each picture of the pages instead of each page; the
    // resolution (0: the writer's own) and the lossy kinds' quality (0:
    // the encoder's default). Diagrams: text, drawings and tables each on
    // a layer of their own.
    bool images_only = false, separate_layers = false;
    uint32_t resolution = 0, quality = 0;
    // Web pages: the write-option bits of the page options, and the layout
    // kept with the text flowing through it (--images-only: pictures only).
    uint32_t page_options = 0;
    bool area_positioned = false;
};

// The kind word and picture fields of a page-image conversion: the target
// resolution turns resolution control on (pictures above it are shrunk to
// it; pages are drawn at it), and a quality is given to the writer as the
// compression it takes (100 less the quality, in percent).
void set_image_options(const options_t& o, conversion_options* opts) {
    constexpr uint32_t kResolutionControl = 0x100000, kCompressionGiven = 0x400000;
    opts->kind = o.images_only ? conversion_kind::kOnlyImages : conversion_kind::kPageImages;
    if (o.resolution) {
        opts->kind |= kResolutionControl;
        opts->resolution = o.resolution;
    }
    if (o.quality) {
        opts->kind |= kCompressionGiven;
        opts->compression = 100 - o.quality;
    }
}

// Web pages' write options and the layout word's area-positioned bit.
constexpr uint32_t kHeadersFooters = 0x1, kFrameSet = 0x2, kNavigationTop = 0x4, kNavigationBottom = 0x8,
                   kFilePerPage = 0x10, kAreaPositioned = 0x20000;

// The write options of a workbook: cell borders and shading, and number
// recognition unless turned off, whose formats show the decimals the text
// shows (a format without them would show 18.7 as 19).
uint32_t workbook_write_options(const options_t& o) {
    constexpr uint32_t kSheetPerPage = 0x10, kBordersAndShading = 0x40000;
    constexpr uint32_t kNumbers = 0x20000 | 0x80000 | 0x100000;
    return kBordersAndShading | (o.numbers_as_text ? 0 : kNumbers) | (o.sheet_per_page ? kSheetPerPage : 0);
}

// The writer-option word's bit (offset 104) that puts a diagram's text,
// drawings and tables on separate layers.
constexpr uint32_t kSeparateLayers = 0x20;

// The kind word's reading choices for a document (not page-image) output:
// all of them unless turned off.
uint32_t with_reading_choices(uint32_t kind, const options_t& o) {
    kind |= conversion_kind::kDefaultReading;
    kind &= ~o.reading_off;
    if (o.static_form) kind |= conversion_kind::kStaticForm;
    if (o.page_image)
        kind = (kind & ~(conversion_kind::kFlowing | conversion_kind::kRetainLayout)) |
               conversion_kind::kPageToImage;
    return kind;
}

nuvik_entry_fn g_entry = nullptr;

// Set by SIGINT or SIGTERM: the next progress call stops the conversion, so
// the output is left as it was.
volatile std::sig_atomic_t g_interrupted = 0;
void on_signal(int) { g_interrupted = 1; }

int fail(long code, const std::string& context) {
    std::fprintf(stderr, "tessivarox: %s: error %ld: %s%s\n", context.c_str(), code, tv_error_message(code),
                 code == engine_err::kWriteProtected ? " (--force replaces it)" : "");
    return 1;
}

int fail(const cli::path_fault& f) { return fail(f.code, f.path); }

int usage() {
    std::fprintf(
        stderr,
        "usage: tessivarox-cli INPUT OUTPUT [--writer NAME | --format EXT] [--password P]\n"
        "                      [--pages A-B] [--force] [--retain-layout] [READING]\n"
        "                      [--sheet-per-page] [--numbers-as-text]\n"
        "                      [--images-only] [--resolution DPI] [--quality Q] [--separate-layers]\n"
        "                      [--file-per-page] [--frame-set] [--navigation top|bottom|both]\n"
        "                      [--headers-footers] [--area-positioned]\n"
        "       tessivarox-cli INPUT --dump [--password P] [--pages A-B] [--retain-layout] [READING]\n"
        "  READING: --no-tables --no-graphics --no-annotations --no-page-breaks\n"
        "           --no-properties --no-skip --page-image --static-form\n"
        "       tessivarox-cli --list\n");
    return 2;
}

std::string self_folder() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string p(buf.data(), size_t(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

long query(uint32_t kind, engine_list* out) {
    nuvik_filter_class cls{};
    cls.size16 = 16;
    cls.version = 0x01050600;
    cls.creator = nuvik_kind::kCreator;
    cls.kind = kind;
    nuvik_query_rec rec{};
    rec.one = 1;
    rec.class_rec = &cls;
    long r = g_entry(nuvik_sel::kQuery, &rec, nullptr);
    if (r) return r;
    out->ref = rec.class_rec;
    out->answer = reinterpret_cast<nuvik_answer_block*>(rec.one);
    out->blocks = rec.folder_ref;
    if (!rec.folder_ref || !out->answer) return 0;
    const nuvik_answer_block* a = out->answer;
    for (uint32_t i = 0; i < a->translator_count; ++i) {
        const nuvik_translator_info& t = a->translators[i];
        for (uint32_t k = 0; k < t.type_count; ++k) {
            file_entry e;
            const unsigned char* n = t.names[k];
            e.name.assign(reinterpret_cast<const char*>(n + 1), n[0]);
            e.creator = t.types[k].creator;
            e.file_type = t.types[k].file_type;
            std::memcpy(e.further, t.types[k].further, 8);
            std::memcpy(e.piece, a->piece, 20);
            e.id = int16_t(t.number & 0xFFFF);
            e.extension.assign(reinterpret_cast<const char*>(e.further),
                               strnlen(reinterpret_cast<const char*>(e.further), 8));
            out->entries.push_back(e);
        }
    }
    return 0;
}

void release(engine_list* l) {
    if (!l->ref) return;
    if (l->answer) {
        void* rec[2] = {l->answer, nullptr};
        g_entry(nuvik_sel::kDispose, rec, l->ref);
    }
    g_entry(nuvik_sel::kReleaseList, nullptr, l->ref);
    l->ref = nullptr;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string extension_of(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lower(path.substr(dot + 1));
}

// Finds the writer: by name (exact, then prefix, case-insensitive), by
// extension, or by the output's extension.
const file_entry* choose(const engine_list& l, const options_t& o) {
    if (!o.writer.empty()) {
        std::string w = lower(o.writer);
        for (const file_entry& e : l.entries)
            if (lower(e.name) == w) return &e;
        for (const file_entry& e : l.entries)
            if (lower(e.name).compare(0, w.size(), w) == 0) return &e;
        return nullptr;
    }
    std::string ext = lower(o.format.empty() ? extension_of(o.output) : o.format);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // Where several writers make the extension, this machine's own line
    // ends win ("Plain Text - Unix" for .txt); otherwise the list's first.
    const file_entry* first = nullptr;
    for (const file_entry& e : l.entries) {
        if (e.extension != ext) continue;
        if (lower(e.name).find("unix") != std::string::npos) return &e;
        if (!first) first = &e;
    }
    return first;
}

bool starts(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

uint32_t kind_for(const file_entry& w) {
    if (starts(w.name, "Microsoft Excel"))
        return conversion_kind::kSpreadsheet | conversion_kind::kRetainLayout;
    if (starts(w.name, "Microsoft PPT") || starts(w.name, "OmniGraffle"))
        return conversion_kind::kPresentation | conversion_kind::kRetainLayout;
    if (starts(w.name, "HTML")) return conversion_kind::kWebPage | conversion_kind::kFlowing;
    return conversion_kind::kWordProcessing | conversion_kind::kFlowing;
}

// The option words the reader expects, reworked from the conversion kind by
// the same rules the conversion server applies before the read step.
void rework_for_read(conversion_options* o, const std::string& writer) {
    uint8_t name[256];
    name[0] = static_cast<uint8_t>(std::min<size_t>(writer.size(), 255));
    std::memcpy(name + 1, writer.data(), name[0]);
    tvserver::set_proper_options_for_read(reinterpret_cast<uint8_t*>(o), name);
}

// The rework before the write step, from the kind word as first given.
void rework_for_write(conversion_options* o, uint32_t k0) {
    tvserver::rework_options_for_write(reinterpret_cast<uint8_t*>(o), k0);
}

std::vector<uint16_t> utf16_of(const std::string& s) {
    const std::u16string units = tv::utf16_from_utf8(s);
    std::vector<uint16_t> out(units.begin(), units.end());
    out.push_back(0);
    return out;
}

const char* stage_text(unsigned long stage) {
    switch (stage) {
        case nuvik_stage::kReadStart:
            return "reading";
        case nuvik_stage::kPageRead:
            return "reading page";
        case nuvik_stage::kPageWritten:
            return "writing page";
        case nuvik_stage::kWriteStart:
            return "writing";
        case nuvik_stage::kWriteDone:
            return "done";
        default:
            return "working";
    }
}

long progress(unsigned long stage, unsigned long value, void* ref) {
    if (g_interrupted) return 1;
    if (stage == nuvik_stage::kPoll) return 0;
    if (*static_cast<bool*>(ref)) {
        std::fprintf(stderr, "\r\033[K%s %lu", stage_text(stage), value);
        std::fflush(stderr);
    }
    return 0;
}

// "A" or "A-B", pages counted from 1; false when no range is given or it is
// not one.
bool parse_pages(const std::string& text, uint32_t* first, uint32_t* last) {
    uint32_t v[2] = {0, 0};
    int n = 0;
    size_t i = 0;
    while (n < 2) {
        size_t start = i;
        uint64_t x = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && x <= 0xFFFFFFFFu)
            x = x * 10 + uint64_t(text[i++] - '0');
        if (i == start || x == 0 || x > 0xFFFFFFFFu) return false;
        v[n++] = uint32_t(x);
        if (i == text.size()) break;
        if (text[i++] != '-' || n == 2) return false;
    }
    if (n == 2 && v[1] < v[0]) return false;
    *first = v[0];
    *last = n == 2 ? v[1] : v[0];
    return true;
}

// A whole decimal number from `low` to `high`; false for anything else.
bool number_in(const std::string& text, uint32_t low, uint32_t high, uint32_t* out) {
    if (text.empty() || text.size() > 9) return false;
    uint32_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + uint32_t(c - '0');
    }
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

// Prints the writers in the order the conversion server numbers them, each
// with the index a client sends for it (document writers and page-image
// writers are numbered apart).
void list_in_server_order(const engine_list& l, short kind, const char* note) {
    nuvik_query_rec answer{l.blocks, int64_t(reinterpret_cast<intptr_t>(l.answer)), l.ref};
    fa_filters_record** list = nullptr;
    fa_build_filter_list(&list, &answer, kind);
    fa_sort_filter_lists(&list, kind);
    for (long i = 0; i < fa_filter_count(list); ++i) {
        const fa_filters_record* f = fa_filter_at(list, i);
        std::string name(reinterpret_cast<const char*>(f->name + 1), f->name[0]);
        std::string ext(reinterpret_cast<const char*>(f->further),
                        strnlen(reinterpret_cast<const char*>(f->further), sizeof f->further));
        std::printf("%ld\t%s\t%s%s\n", i, name.c_str(), ext.c_str(), note);
    }
    if (list) DisposeHandle(reinterpret_cast<Handle>(list));
}

int list_writers(const engine_list& docs, const engine_list& images) {
    list_in_server_order(docs, k_filters_document_writers, "");
    list_in_server_order(images, k_filters_image_writers, "\t(page images)");
    return 0;
}

// Reads INPUT and prints the delivered document.
int dump(const options_t& o, const engine_list& readers, const engine_list& docs) {
    if (readers.entries.empty()) return fail(engine_err::kNoReader, o.input);
    if (cli::path_fault f = cli::check_input(o.input); f.code) return fail(f);
    FSRef src;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(o.input.c_str()), &src, nullptr) != noErr)
        return fail(engine_err::kFileNotFound, o.input);
    conversion_options opts{};
    opts.kind = with_reading_choices(conversion_kind::kWordProcessing | conversion_kind::kFlowing, o);
    if (o.retain_layout && !o.page_image) opts.kind |= conversion_kind::kRetainLayout;
    if (o.page_image) opts.resolution = o.resolution ? o.resolution : 150;
    std::vector<uint16_t> password;
    if (!o.password.empty()) {
        password = utf16_of(o.password);
        opts.slots[conversion_slot::kPassword] = password.data();
    }
    if (parse_pages(o.pages, &opts.first_page, &opts.last_page)) opts.kind |= 0x80;
    const file_entry& rd = readers.entries.front();
    nuvik_iorec_block read{};
    read.file_ref = &src;
    read.options = &opts;
    read.reader_creator = rd.creator;
    read.reader_type = rd.file_type;
    read.reader_id = rd.id;
    long r = g_entry(nuvik_sel::kRead, &read, readers.ref);
    if (r) return fail(r, o.input);
    std::string text = cofif_dump_document(static_cast<char**>(read.document));
    std::fwrite(text.data(), 1, text.size(), stdout);
    void* d[2] = {nullptr, read.document};
    g_entry(nuvik_sel::kDispose, d, docs.ref);
    return 0;
}

// The write step over the read document (which stays the caller's).
long write(void* document, conversion_options* opts, uint32_t k0, const file_entry& w, void* list_ref,
           FSRef* dest, bool* tty) {
    rework_for_write(opts, k0);
    // Image conversions mark the document as pictures only.
    Handle doc = static_cast<Handle>(document);
    if ((opts->kind & 0x30) && doc && IsHandleValid(doc) && GetHandleSize(doc) >= 72) {
        int64_t mark = 0x47520000;
        std::memcpy(*doc + 64, &mark, sizeof mark);
    }
    nuvik_iorec_block write{};
    write.options = opts;
    write.dest_ref = dest;
    std::memcpy(&write.writer_piece0, w.piece, 4);
    std::memcpy(&write.writer_piece1, w.piece + 4, 4);
    write.writer_creator = w.creator;
    write.writer_type = w.file_type;
    std::memcpy(write.writer_further, w.further, 8);
    write.writer_id = w.id;
    write.document = document;
    write.progress = reinterpret_cast<void*>(&progress);
    write.progress_ref = tty;
    return g_entry(nuvik_sel::kWrite, &write, list_ref);
}

int convert(const options_t& o, const engine_list& readers, const engine_list& docs,
            const engine_list& images) {
    bool image = false;
    const file_entry* w = choose(docs, o);
    if (!w) {
        w = choose(images, o);
        image = w != nullptr;
    }
    if (!w) {
        std::fprintf(stderr, "tessivarox: no writer for %s (see --list)\n",
                     o.writer.empty() ? ("." + (o.format.empty() ? extension_of(o.output) : o.format)).c_str()
                                      : o.writer.c_str());
        return 2;
    }
    if (readers.entries.empty()) return fail(engine_err::kNoReader, o.input);
    std::string in_ext = extension_of(o.input);
    const file_entry* rd = &readers.entries.front();
    for (const file_entry& e : readers.entries)
        if (e.extension == in_ext) rd = &e;

    if (cli::path_fault f = cli::check_input(o.input); f.code) return fail(f);
    if (cli::path_fault f = cli::check_output(o.output, o.force); f.code) return fail(f);
    FSRef src;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(o.input.c_str()), &src, nullptr) != noErr)
        return fail(engine_err::kFileNotFound, o.input);

    // The engine writes the output under a temporary name and puts it in
    // place only when the write succeeded, so an existing output survives a
    // failure. The engine needs a file to name: a missing one is made only
    // when the write begins, so that a run stopped while reading leaves
    // nothing, and it is removed again if the write fails.
    bool created = false;
    auto discard_output = [&] {
        if (created) unlink(o.output.c_str());
    };

    auto* opts = static_cast<conversion_options*>(calloc(1, sizeof(conversion_options)));
    opts->image_type = tvmac_fcc("PNGf");
    opts->resolution = image || o.page_image ? 150 : 72;
    if (image)
        set_image_options(o, opts);
    else
        opts->kind = with_reading_choices(kind_for(*w), o);
    // A page drawn as one picture for a document writer takes the resolution too.
    if (!image && o.page_image && o.resolution) opts->resolution = o.resolution;
    if (opts->kind & conversion_kind::kSpreadsheet) opts->write_options = workbook_write_options(o);
    if (o.separate_layers) opts->word104 |= kSeparateLayers;
    if (opts->kind & conversion_kind::kWebPage) {
        opts->write_options = o.page_options;
        if (o.area_positioned) opts->adv_options |= kAreaPositioned;
    }
    if (parse_pages(o.pages, &opts->first_page, &opts->last_page)) opts->kind |= 0x80;
    // Page images are named by page number: from the first page asked for,
    // or from 1 (option bit 0x40).
    if (image && !(opts->kind & 0x80)) opts->kind |= 0x40;
    if (o.retain_layout && !image && !o.page_image) opts->kind |= conversion_kind::kRetainLayout;
    // Form fields as their values in the text for the writers that make no
    // controls of them.
    if (!image && conversion_kind::takes_static_form(w->name.data(), w->name.size(), opts->kind))
        opts->kind |= conversion_kind::kStaticForm;
    // A web page of only its pictures asks for them as the server's clients do.
    if (o.images_only && (opts->kind & conversion_kind::kWebPage))
        opts->kind |= conversion_kind::kExtractImages;
    const uint32_t k0 = opts->kind;
    rework_for_read(opts, w->name);
    std::vector<uint16_t> password;
    if (!o.password.empty()) {
        password = utf16_of(o.password);
        opts->slots[conversion_slot::kPassword] = password.data();
    }

    bool tty = isatty(2);
    nuvik_iorec_block read{};
    read.file_ref = &src;
    std::memcpy(&read.reader_piece0, rd->piece, 4);
    std::memcpy(&read.reader_piece1, rd->piece + 4, 4);
    read.options = opts;
    read.reader_creator = rd->creator;
    read.reader_type = rd->file_type;
    read.reader_id = rd->id;
    read.progress = reinterpret_cast<void*>(&progress);
    read.progress_ref = &tty;
    long r = g_entry(nuvik_sel::kRead, &read, readers.ref);
    std::string at = o.input;  // the path a failure names: the output's once writing begins
    if (r == 0) {
        at = o.output;
        FSRef dest;
        r = cli::create_output(o.output, &created);
        if (r == 0 &&
            FSPathMakeRef(reinterpret_cast<const UInt8*>(o.output.c_str()), &dest, nullptr) != noErr)
            r = engine_err::kIo;
        if (r == 0) r = write(read.document, opts, k0, *w, image ? images.ref : docs.ref, &dest, &tty);
        void* dispose[2] = {nullptr, read.document};
        g_entry(nuvik_sel::kDispose, dispose, image ? images.ref : docs.ref);
    }
    if (tty) std::fprintf(stderr, "\r\033[K");
    if (void* skipped = opts->slots[conversion_slot::kSkippedPages]) {
        uint32_t n = 0;
        std::memcpy(&n, skipped, 4);
        if (n) std::fprintf(stderr, "tessivarox: %u page(s) could not be read\n", n);
        // The read hands the list over to its caller.
        if (IsPointerValid(static_cast<Ptr>(skipped))) DisposePtr(static_cast<Ptr>(skipped));
    }
    free(opts);
    if (r != 0) {
        discard_output();
        return fail(r, at);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    options_t o;
    std::vector<std::string> pos;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        if (a == "--list")
            o.list = true;
        else if (a == "--dump")
            o.dump = true;
        else if (a == "--writer") {
            if (!value(&o.writer)) return usage();
        } else if (a == "--format") {
            if (!value(&o.format)) return usage();
        } else if (a == "--password") {
            if (!value(&o.password)) return usage();
        } else if (a == "--pages") {
            if (!value(&o.pages)) return usage();
        } else if (a == "--force")
            o.force = true;
        else if (a == "--retain-layout")
            o.retain_layout = true;
        else if (a == "--no-tables")
            o.reading_off |= conversion_kind::kTables;
        else if (a == "--no-graphics")
            o.reading_off |= conversion_kind::kGraphics;
        else if (a == "--no-annotations")
            o.reading_off |= conversion_kind::kAnnotations;
        else if (a == "--no-page-breaks")
            o.reading_off |= conversion_kind::kPageBreaks;
        else if (a == "--no-properties")
            o.reading_off |= conversion_kind::kProperties;
        else if (a == "--no-skip")
            o.reading_off |= conversion_kind::kSkipPages;
        else if (a == "--page-image")
            o.page_image = true;
        else if (a == "--static-form")
            o.static_form = true;
        else if (a == "--sheet-per-page")
            o.sheet_per_page = true;
        else if (a == "--numbers-as-text")
            o.numbers_as_text = true;
        else if (a == "--images-only")
            o.images_only = true;
        else if (a == "--separate-layers")
            o.separate_layers = true;
        else if (a == "--resolution" || a == "--quality") {
            std::string v;
            if (!value(&v)) return usage();
            // 36 to 600 dots per inch; a quality of 1 to 100.
            const bool dpi = a == "--resolution";
            if (!number_in(v, dpi ? 36 : 1, dpi ? 600 : 100, dpi ? &o.resolution : &o.quality)) {
                std::fprintf(stderr, "tessivarox: bad %s %s\n", a.c_str() + 2, v.c_str());
                return 2;
            }

        } else if (a == "--file-per-page")
            o.page_options |= kFilePerPage;
        else if (a == "--frame-set")
            o.page_options |= kFrameSet;
        else if (a == "--headers-footers")
            o.page_options |= kHeadersFooters;
        else if (a == "--navigation") {
            std::string where;
            if (!value(&where)) return usage();
            if (where == "top" || where == "both") o.page_options |= kNavigationTop;
            if (where == "bottom" || where == "both") o.page_options |= kNavigationBottom;
            if (where != "top" && where != "bottom" && where != "both") return usage();
        } else if (a == "--area-positioned")
            o.area_positioned = o.retain_layout = true;
        else if (a == "-h" || a == "--help")
            return usage();
        else if (!a.empty() && a[0] == '-' && a.size() > 1)
            return usage();
        else
            pos.push_back(a);
    }
    if (o.dump) {
        if (pos.size() != 1) return usage();
        o.input = pos[0];
    } else if (!o.list && pos.size() != 2) {
        return usage();
    }
    if (pos.size() == 2) {
        o.input = pos[0];
        o.output = pos[1];
    }
    if (!o.writer.empty() && !o.format.empty()) return usage();
    uint32_t first = 0, last = 0;
    if (!o.pages.empty() && !parse_pages(o.pages, &first, &last)) {
        std::fprintf(stderr, "tessivarox: bad page range %s\n", o.pages.c_str());
        return 2;
    }

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::string bundle = self_folder() + "/Nuvik.bundle";
    void* dl = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl) g_entry = reinterpret_cast<nuvik_entry_fn>(dlsym(dl, "nuvik_library_interface"));
    if (!g_entry) {
        std::fprintf(stderr, "tessivarox: %s: %s\n", bundle.c_str(), dl ? "no engine entry" : dlerror());
        return fail(engine_err::kEngineNotBound, bundle);
    }
    engine_list readers, docs, images;
    long r = query(nuvik_kind::kDocReaders, &readers);
    if (!r) r = query(nuvik_kind::kDocWriters, &docs);
    if (!r) r = query(nuvik_kind::kImageWriters, &images);
    int status;
    if (r)
        status = fail(r, "translator query");
    else if (o.list)
        status = list_writers(docs, images);
    else if (o.dump)
        status = dump(o, readers, docs);
    else
        status = convert(o, readers, docs, images);
    release(&images);
    release(&docs);
    release(&readers);
    return status;
}
