// From the page model to the cofif document, through the document builder:
// the entry points, and the feeder's document-wide steps (fonts, the
// summary, the pages in turn, running heads, the finished document).
#include "reader/cofif_feed.h"

#include <algorithm>
#include <unordered_map>

#include "engine/work_threads.h"
#include "feed_feeder.h"
#include "frame/document.h"
#include "mac/mac.h"
#include "reader/reader.h"

namespace reader {

namespace {

// The largest page side the writers can set, points.
constexpr float kLargestPage = 1584;

// A page scaled down: the containers made of its drawings as they were
// read no longer fit them.
void forget_containers(std::vector<page_model>& pages) {
    for (page_model& page : pages)
        for (drawing& d : page.drawings) {
            std::string().swap(d.container);
            d.container_size = 0;
        }
}

}  // namespace

namespace feed {

long feeder::run(char*** out) {
    // The reading threads are idle once the pages are read; while the feed
    // asks for pages as it goes they are not, and helpers' heaps would
    // stand beside theirs.
    b_.set_packing_threads(fill_ ? 1 : nuvik::work_threads());
    fonts();
    layout();
    if (opt_.properties) summary();
    if (opt_.text) marks_ = feed::plan_bookmarks(doc_, opt_.links);
    for (size_t i = 0; i < doc_.pages.size(); i++) {
        if (fill_ && release_) {
            long rc = (*fill_)(i, release_->pages[i]);
            if (rc) return rc;
        }
        last_page_ = i + 1 == doc_.pages.size();
        long rc = this->page(doc_.pages[i]);
        if (rc) return rc;
        if (release_) release_->pages[i] = page_model();
        b_.seal_pages();
    }
    if (opt_.contents)
        for (const feed::bookmark_plan::entry& e : marks_.contents)
            b_.add_bookmark(utf16(e.title), e.level, e.page + 1);
    if (opt_.text && !opt_.positioned) {
        // Area types 0 (header) and 1 (footer) of each section whose
        // pages show them (the one section when the layout never
        // changed).
        // A section without them after one with them has empty ones.
        if (section_heads_.empty()) section_heads_.push_back(heads_);
        bool headed = false, footed = false;
        for (size_t i = 0; i < section_heads_.size(); i++) {
            const uint32_t section = uint32_t(i + 1);
            const heads& h = section_heads_[i];
            // Each section's heads take their indents from its own paper
            // and margins.
            if (i < section_runs_.size() && section_runs_[i] < geometry_.size())
                use_geometry(section_runs_[i]);
            if (h.header || headed)
                running_area(section, doc_.header, doc_.header_pages, 0, 3, h.header, doc_.header_chapter,
                             h.chapter);
            if (h.footer || footed) running_area(section, doc_.footer, doc_.footer_pages, 1, 4, h.footer);
            headed = headed || h.header;
            footed = footed || h.footer;
        }
    }
    long err = 0;
    char** built = b_.build(&err);
    if (!built) return err ? err : reader_err::kNoMemory;
    // The writer that consumes the pictures deletes them with the
    // document's other temporary files.
    c_cofifdata* root = reinterpret_cast<c_cofifdata*>(*built);
    for (const std::string& path : files_.paths) {
        FSRef ref;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
            root->AppendFSRef(ref);
    }
    files_.paths.clear();
    *out = built;
    return 0;
}

void feeder::fonts() {
    size_t n = doc_.fonts.size();
    text_census own;
    if (!census_) {
        for (const page_model& page : doc_.pages) own.add_page(page, n);
        own.add_heads(doc_);
    }
    const text_census& census = census_ ? *census_ : own;
    std::vector<text_census::scripts> counts = census.fonts;
    counts.resize(n);
    // Ids in the block of the font's script (512 ids per script from
    // 0x4000; Roman fonts below it).
    std::unordered_map<int, int> next;
    font_script_.assign(n, smRoman);
    std::vector<std::string> families(n);
    std::vector<bool> latin(n);
    // The first Thai font of each family among the document's fonts.
    std::unordered_map<std::string, size_t> thai_fonts;
    for (size_t i = 0; i < n; i++) {
        const text_census::scripts& c = counts[i];
        int script = script_of_font(doc_.fonts[i].name, {c.kana, c.hangul, c.han, c.thai, c.total});
        font_script_[i] = script;
        // The family the reader's office program has: the PDF's face
        // names (NimbusRomNo9L, CMTT10) mean nothing there.
        font_flags flags;
        flags.mono = doc_.fonts[i].mono;
        flags.serif = doc_.fonts[i].serif;
        flags.european = c.european * 2 >= c.total;
        families[i] =
            office_font_family(doc_.fonts[i].name, flags, system_has_font_family, system_face_family);
        if (script == smThai) {
            families[i] = script_family(families[i], script, flags);
            thai_fonts.emplace(font_family_name(doc_.fonts[i].name), i);
        }
        latin[i] = flags.european;
    }
    // A style of a Thai family that sets no Thai letter itself (a bold face
    // of figures only) is delivered in its family's face too, rather than
    // in some Latin family of other widths.
    thai_family_.assign(n, -1);
    for (size_t i = 0; i < n && !thai_fonts.empty(); i++) {
        if (font_script_[i] == smThai) continue;
        auto it = thai_fonts.find(font_family_name(doc_.fonts[i].name));
        if (it == thai_fonts.end()) continue;
        families[i] = families[it->second];
        thai_family_[i] = int(it->second);
    }
    symbol_face_.assign(n, false);
    for (size_t i = 0; i < n; i++) {
        const int script = font_script_[i];
        symbol_face_[i] = symbol_family(families[i]);
        int base = script == smRoman ? 1024 : 0x4000 + (script - 1) * 512;
        int limit = script == smRoman ? 0x4000 : base + 512;
        int id = std::min(base + next[script]++, limit - 1);
        std::string name = enc_.roman(families[i]);
        if (name.empty()) name = "Times New Roman";
        b_.add_font(name, short(id));
    }
    if (n == 0) b_.add_font("Times New Roman", 1024);
    // A family wider than the page's font is narrowed to its widths, so
    // the page's lines and the page itself still hold their text.
    // Pair kerning the page shows, the output does too (its lines keep the
    // page's widths and breaks).
    kerned_ = kerned_fonts(census.kerning, n);
    if (opt_.text)
        font_scaling_ = font_scalings(census.widths, doc_.fonts, families, latin, system_advances, kerned_,
                                      census.kerning);
    // Such a style with too few letters to measure is fitted as its family
    // is: the page's design and the face it comes in differ alike in all
    // their styles.
    for (size_t i = 0; i < n && i < font_scaling_.size(); i++)
        if (thai_family_[i] >= 0 && font_scaling_[i] == 0)
            font_scaling_[i] = font_scaling_[size_t(thai_family_[i])];
    families_ = families;
    style_kept_ = false;  // made of the tables set here
    // The characters each font sets, asked of its family at once when a
    // paragraph's lines are first measured.
    census_chars_.assign(n, {});
    for (size_t i = 0; i < n && i < census.widths.size(); i++)
        for (const auto& w : census.widths[i]) census_chars_[i].push_back(w.first);
}

void feeder::summary() {
    const document_info& i = doc_.info;
    Summary s;
    s.title = enc_.roman(i.title);
    s.subject = enc_.roman(i.subject);
    s.author = enc_.roman(i.author);
    s.keywords = enc_.roman(i.keywords);
    s.comments = "";
    s.company = "";
    s.font_id = 1024;
    parse_date(i.created, s.created);
    parse_date(i.modified, s.saved);
    b_.set_summary(s);
}

}  // namespace feed

long build_cofif(const document_model& doc, const feed_options& options, char*** out) {
    if (!out) return reader_err::kParam;
    *out = nullptr;
    try {
        // A page larger than the output's largest page is scaled down
        // whole rather than cut.
        const float factor = fitting_scale(doc, kLargestPage);
        if (factor < 1) {
            document_model scaled = doc;
            scale_document(scaled, factor);
            forget_containers(scaled.pages);
            feed::feeder f(scaled, options);
            return f.run(out);
        }
        feed::feeder f(doc, options);
        return f.run(out);
    } catch (const std::bad_alloc&) {
        return reader_err::kNoMemory;
    }
}

long build_cofif_releasing(document_model& doc, const feed_options& options, char*** out) {
    if (!out) return reader_err::kParam;
    *out = nullptr;
    try {
        // Scaled in place: a copy would hold the document twice.
        const float factor = fitting_scale(doc, kLargestPage);
        if (factor < 1) {
            scale_document(doc, factor);
            forget_containers(doc.pages);
        }
        feed::feeder f(doc, options, &doc);
        return f.run(out);
    } catch (const std::bad_alloc&) {
        return reader_err::kNoMemory;
    }
}

long build_cofif_streaming(document_model& summary, const text_census& census, const feed_options& options,
                           const std::function<long(size_t, page_model&)>& fill, char*** out) {
    if (!out) return reader_err::kParam;
    *out = nullptr;
    try {
        // The summaries hold every page's size: the factor is the same, and
        // each page is scaled as it comes.
        const float factor = fitting_scale(summary, kLargestPage);
        if (factor < 1) {
            scale_document(summary, factor);
            forget_containers(summary.pages);
        }
        const std::function<long(size_t, page_model&)> scaled = [&](size_t i, page_model& page) {
            long rc = fill(i, page);
            if (rc == 0 && factor < 1) {
                document_model one;
                one.pages.push_back(std::move(page));
                scale_document(one, factor);
                forget_containers(one.pages);
                page = std::move(one.pages.front());
            }
            return rc;
        };
        feed::feeder f(summary, options, &summary, &census, fill ? &scaled : nullptr);
        return f.run(out);
    } catch (const std::bad_alloc&) {
        return reader_err::kNoMemory;
    }
}

}  // namespace reader
