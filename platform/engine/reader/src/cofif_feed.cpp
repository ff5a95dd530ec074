// From the page model to the cofif document, through the document builder.
#include "reader/cofif_feed.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "builder/cofif_builder.h"
#include "engine/picture_container.h"
#include "feed_bookmarks.h"
#include "feed_internal.h"
#include "frame/document.h"
#include "mac/mac.h"
#include "mac/utf8.h"
#include "reader/layout.h"
#include "reader/layout_lists.h"
#include "reader/positioned.h"
#include "reader/reader.h"

namespace reader {

namespace {

using namespace cofif_build;

// The writers set headers and footers this far from the page's edge,
// points.
constexpr float kHeadDistance = 36;
// What a paragraph holding a picture needs beside it (points).
constexpr float kPictureLineRoom = 2;
// The size of the line that anchors a page's text boxes (points).
constexpr float kAnchorSize = 2;

// What a line holding a page's picture needs beyond the picture, points.
constexpr float kPageImageSlack = 8;

// The largest page side the writers can set, points.
constexpr float kLargestPage = 1584;

// A line ending this close to its column's right edge ends flush there,
// points.
constexpr float kFlushTolerance = 2;
// The kinds of note record: a footnote, or a note at the document's end.
constexpr int kFootnote = 0, kEndnote = 2;
// A page number has this many digits at most.
constexpr size_t kPageNumberDigits = 4;

// Tab stops as the records hold them (below the position): alignment kind
// in bits 0 to 3 (6 left, 8 right), leader kind in bits 4 to 7 (2 dots).
constexpr int32_t kLeftTab = 6;
constexpr int32_t kRightTab = 8;
constexpr int32_t kRightDotTab = 8 | (2 << 4);
using feed::clamp_short;
using feed::parse_date;
using feed::script_encoder;
using feed::script_family;
using feed::script_of_font;
using feed::utf16;

struct picture_files {
    std::vector<std::string> paths;
    ~picture_files() {
        // Still here on failure only: the document keeps them otherwise.
        for (const std::string& p : paths) unlink(p.c_str());
    }
};

// Whether a section's pages show the running header and footer.
struct heads {
    bool header = false, footer = false;
    bool operator==(const heads& o) const { return header == o.header && footer == o.footer; }
};

class feeder {
  public:
    // With `release`, the document being fed (the same as `doc`), each
    // page's model goes once its page is fed.
    feeder(const document_model& doc, const feed_options& opt, document_model* release = nullptr)
        : doc_(doc), release_(release), opt_(opt), b_(opt.callback) {}

    long run(char*** out) {
        fonts();
        layout();
        if (opt_.properties) summary();
        if (opt_.text) marks_ = feed::plan_bookmarks(doc_, opt_.links);
        for (size_t i = 0; i < doc_.pages.size(); i++) {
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
            if (section_heads_.empty()) section_heads_.push_back(heads_);
            for (size_t i = 0; i < section_heads_.size(); i++) {
                const uint32_t section = uint32_t(i + 1);
                if (section_heads_[i].header) running_area(section, doc_.header, doc_.header_pages, 0, 3);
                if (section_heads_[i].footer) running_area(section, doc_.footer, doc_.footer_pages, 1, 4);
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

  private:
    void fonts() {
        size_t n = doc_.fonts.size();
        std::vector<size_t> kana(n), hangul(n), han(n), thai(n), total(n), european(n);
        auto count = [&](const paragraph& p) {
            for (const text_line& l : p.lines)
                for (const glyph& g : l.glyphs) {
                    if (g.font < 0 || size_t(g.font) >= n || g.c == U' ') continue;
                    size_t f = size_t(g.font);
                    total[f]++;
                    if (g.c < 0x0530 || (g.c >= 0x1E00 && g.c < 0x2C00) || (g.c >= 0xFB00 && g.c <= 0xFB06))
                        european[f]++;
                    if (g.c >= 0x3040 && g.c <= 0x30FF)
                        kana[f]++;
                    else if ((g.c >= 0xAC00 && g.c <= 0xD7AF) || (g.c >= 0x1100 && g.c <= 0x11FF) ||
                             (g.c >= 0x3130 && g.c <= 0x318F))
                        hangul[f]++;
                    else if ((g.c >= 0x4E00 && g.c <= 0x9FFF) || (g.c >= 0x3400 && g.c <= 0x4DBF))
                        han[f]++;
                    else if (g.c >= 0x0E00 && g.c <= 0x0E7F)
                        thai[f]++;
                }
        };
        for (const page_model& page : doc_.pages) {
            for (const paragraph& p : page.paragraphs) count(p);
            for (const reader::table& t : page.tables)
                for (const table_cell& c : t.cells)
                    for (const paragraph& p : c.paragraphs) count(p);
        }
        // Ids in the block of the font's script (512 ids per script from
        // 0x4000; Roman fonts below it).
        std::unordered_map<int, int> next;
        font_script_.assign(n, smRoman);
        std::vector<std::string> families(n);
        std::vector<bool> latin(n);
        for (size_t i = 0; i < n; i++) {
            int script = script_of_font(doc_.fonts[i].name, {kana[i], hangul[i], han[i], thai[i], total[i]});
            font_script_[i] = script;
            int base = script == smRoman ? 1024 : 0x4000 + (script - 1) * 512;
            int limit = script == smRoman ? 0x4000 : base + 512;
            int id = std::min(base + next[script]++, limit - 1);
            // The family the reader's office program has: the PDF's face
            // names (NimbusRomNo9L, CMTT10) mean nothing there.
            font_flags flags;
            flags.mono = doc_.fonts[i].mono;
            flags.serif = doc_.fonts[i].serif;
            flags.european = european[i] * 2 >= total[i];
            families[i] = office_font_family(doc_.fonts[i].name, flags, system_has_font_family);
            if (script == smThai) families[i] = script_family(families[i], script, flags);
            latin[i] = flags.european;
            std::string name = enc_.roman(families[i]);
            if (name.empty()) name = "Times New Roman";
            b_.add_font(name, short(id));
        }
        if (n == 0) b_.add_font("Times New Roman", 1024);
        // A family wider than the page's font is narrowed to its widths, so
        // the page's lines and the page itself still hold their text.
        if (opt_.text) font_scaling_ = font_scalings(doc_, families, latin, system_advances);
    }

    // Each run of pages of one size and orientation keeps its own size and
    // margins (its print record) and becomes a section of its own, so the
    // writers set each page on its own paper. Without page breaks the text
    // runs on in the first page's size.
    struct page_geometry {
        float width = 612, height = 792, top = 72, left = 72, bottom = 72, right = 72;
        float body_top = 72, body_bottom = 720;
        uint32_t first = 1, last = 1;  // pages of the run, from 1
    };

    // Room past a left-aligned paragraph's longest line, in its glyph size.
    static constexpr float kLineEndRoom = 0.5f;
    // Room under the body that its last lines may take, points.
    static constexpr float kFootRoom = 18;

    page_geometry measure(size_t first, size_t last) const {
        page_geometry g;
        const page_model& p0 = doc_.pages[first];
        g.width = p0.width > 0 ? p0.width : 612;
        g.height = p0.height > 0 ? p0.height : 792;
        g.first = uint32_t(first + 1);
        g.last = uint32_t(last + 1);
        rect all;
        for (size_t i = first; i <= last; i++)
            if (!doc_.pages[i].text_box.empty()) all.add(doc_.pages[i].text_box);
        if (opt_.page_images) g.top = g.left = g.bottom = g.right = 0;
        if (!all.empty() && !opt_.page_images) {
            g.top = std::max(0.0f, std::min(all.y0, g.height / 3));
            g.left = std::max(0.0f, std::min(all.x0, g.width / 3));
            g.bottom = std::max(0.0f, std::min(g.height - all.y1, g.height / 3));
            g.right = std::max(0.0f, std::min(g.width - all.x1, g.width / 3));
        }
        // The output sets a header and a footer at a fixed distance from
        // the page's edge; the body starts under the header (ends over the
        // footer) when that is further in than the margin.
        g.body_top = g.top;
        g.body_bottom = g.height - g.bottom;
        if (opt_.text && !doc_.header.empty())
            g.body_top = std::max(g.body_top, kHeadDistance + heads_height(doc_.header, doc_.header_pages));
        if (opt_.text && !doc_.footer.empty())
            g.body_bottom = std::min(g.body_bottom,
                                     g.height - kHeadDistance - heads_height(doc_.footer, doc_.footer_pages));
        // The body is placed to end at its foot on the page; the margin
        // under it lends the output's own line heights a little room, so
        // a last line that comes out a point lower stays on its page.
        if (doc_.footer.empty()) g.bottom -= std::min(kFootRoom, g.bottom / 2);
        return g;
    }

    void layout() {
        if (doc_.pages.empty()) return;
        const size_t n = doc_.pages.size();
        auto size_of = [](const page_model& p) {
            return std::make_pair(std::lround(p.width > 0 ? p.width : 612),
                                  std::lround(p.height > 0 ? p.height : 792));
        };
        page_run_.assign(n, 0);
        if (opt_.page_breaks) {
            size_t first = 0;
            for (size_t i = 1; i <= n; i++) {
                if (i < n && size_of(doc_.pages[i]) == size_of(doc_.pages[first])) continue;
                for (size_t k = first; k < i; k++) page_run_[k] = geometry_.size();
                geometry_.push_back(measure(first, i - 1));
                first = i;
            }
        } else {
            geometry_.push_back(measure(0, n - 1));
        }
        const page_geometry& g = geometry_.front();
        use_geometry(0);
        b_.set_page_size(g.width, g.height);
        b_.set_margins(g.top, g.left, g.bottom, g.right);
        for (const page_geometry& r : geometry_) {
            cofif_print_info pi{};
            pi.left = r.left;
            pi.top = r.top;
            pi.right = r.right;
            pi.bottom = r.bottom;
            pi.height = r.height;
            pi.width = r.width;
            pi.first_page = r.first;
            pi.last_page = geometry_.size() == 1 ? int64_t(n) : int64_t(r.last);
            b_.add_print_info(pi);
        }
    }

    void use_geometry(size_t run) {
        const page_geometry& g = geometry_[run];
        width_ = g.width;
        height_ = g.height;
        margin_left_ = g.left;
        margin_right_ = g.right;
        body_top_ = g.body_top;
        body_bottom_ = g.body_bottom;
        run_ = run;
    }

    // The running paragraphs a page of the given side shows.
    static std::vector<const paragraph*> side_of(const std::vector<paragraph>& heads,
                                                 const std::vector<head_pages>& on, head_pages side) {
        std::vector<const paragraph*> out;
        for (size_t i = 0; i < heads.size(); i++) {
            const head_pages h = i < on.size() ? on[i] : head_pages::all;
            if (h == head_pages::all || h == side) out.push_back(&heads[i]);
        }
        return out;
    }

    static bool sided(const std::vector<head_pages>& on) {
        for (head_pages h : on)
            if (h != head_pages::all) return true;
        return false;
    }

    // A section's header (footer): one area for all pages, or, where the
    // even and odd pages differ, one for the odd pages and one (area type
    // 3 or 4) for the even ones. The sides differ for the whole document
    // (the writers' even pages take only even areas then), so a footer the
    // same on all pages is given for both sides when the headers differ.
    void running_area(uint32_t section, const std::vector<paragraph>& heads,
                      const std::vector<head_pages>& on, uint32_t type, uint32_t even_type) {
        if (heads.empty()) return;
        const bool two = sided(doc_.header_pages) || sided(doc_.footer_pages);
        for (head_pages side : {head_pages::odd, head_pages::even}) {
            if (side == head_pages::even && !two) break;
            Area& a = b_.add_header_footer(section, side == head_pages::even ? even_type : type);
            std::vector<paragraph> shown;
            for (const paragraph* p : side_of(heads, on, side)) shown.push_back(*p);
            const listed found = lists_in(shown, false);
            for (size_t i = 0; i < shown.size(); i++)
                text_paragraph(a, shown[i], false, {}, {}, nullptr, {}, &found.items[i], found.id_of(i));
            if (shown.empty()) a.add_paragraph();
        }
    }

    // The height the output gives a header's or footer's paragraphs (the
    // taller side's where the sides differ).
    static float heads_height(const std::vector<paragraph>& heads, const std::vector<head_pages>& on) {
        float tallest = 0;
        for (head_pages side : {head_pages::odd, head_pages::even}) {
            float h = 0;
            for (const paragraph* p : side_of(heads, on, side))
                for (const text_line& l : p->lines) h += kSingleLinePitch * std::max(1.0f, l.size());
            tallest = std::max(tallest, h);
        }
        return tallest;
    }

    void summary() {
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

    // The script of a run's font; Roman for a font the list does not hold.
    int script_of(const RunStyle& st) const {
        return size_t(st.font) < font_script_.size() ? font_script_[size_t(st.font)] : smRoman;
    }

    RunStyle style_of(const glyph& g) {
        RunStyle st;
        st.font = g.font >= 0 && size_t(g.font) < doc_.fonts.size() ? g.font : 0;
        st.size = g.size > 0 ? std::round(g.size * 2) / 2 : 10;
        st.rgb = g.rgb & 0xFFFFFF;
        if (g.background != 0xFFFFFFFF) st.background = g.background;
        st.char_spacing = g.spacing;
        if (g.decoration == 1)
            st.face |= c_style::kUnderline;
        else if (g.decoration == 2)
            st.face |= c_style::kStrikeThrough;
        if (g.shift > 0)
            st.face |= c_style::kSuperscript;
        else if (g.shift < 0)
            st.face |= c_style::kSubscript;
        if (size_t(st.font) < font_scaling_.size()) st.scaling = font_scaling_[size_t(st.font)];
        st.scaling = run_scaling(st.scaling, g.scale);
        if (size_t(st.font) < doc_.fonts.size()) {
            if (doc_.fonts[size_t(st.font)].bold) st.face |= c_style::kBold;
            if (doc_.fonts[size_t(st.font)].italic) st.face |= c_style::kItalic;
        }
        return st;
    }

    static bool same(const RunStyle& a, const RunStyle& b) {
        return a.font == b.font && a.size == b.size && a.face == b.face && a.rgb == b.rgb &&
               a.background == b.background && a.char_spacing == b.char_spacing && a.scaling == b.scaling;
    }

    // Something placed at a character of a paragraph: an annotation's
    // anchor, or a footnote's reference in place of its mark.
    struct event {
        size_t at = 0;
        const link* annotation = nullptr;
        const note* footnote = nullptr;
        int bookmark = -1;    // a bookmark starts the run here
        size_t mark_end = 0;  // a footnote's mark ends here
    };

    void place(Paragraph& para, const event& e, const RunStyle& style) {
        if (e.bookmark >= 0) {
            pending_face_ = c_style::kBookmarkStart;
            pending_index_ = e.bookmark;
        }
        if (e.annotation) {
            // The run of an internal link names its target bookmark.
            const int target = internal_target(*e.annotation);
            if (target >= 0) {
                pending_face_ = 0;
                pending_index_ = target;
            }
            annotate(para, *e.annotation);
        }
        if (e.footnote) {
            Area& text = para.add_note(e.footnote->endnote ? kEndnote : kFootnote, style);
            listed_paragraphs(text, e.footnote->text);
        }
    }

    // The glyphs as runs: script bytes where the font's script carries
    // them, the rest as Unicode text of the same style. Events (sorted by
    // index) come where their character comes; a footnote's mark glyphs
    // give way to its reference.
    void runs(Paragraph& para, const std::vector<glyph>& glyphs, const std::vector<event>& events = {}) {
        size_t i = 0, next = 0;
        pending_face_ = 0;
        pending_index_ = -1;
        auto due = [&]() { return next < events.size() && events[next].at <= i; };
        while (i < glyphs.size() || next < events.size()) {
            while (due()) {
                const event& e = events[next++];
                RunStyle st = i < glyphs.size() ? style_of(glyphs[i]) : RunStyle{};
                st.face &= ~(c_style::kSuperscript | c_style::kSubscript);
                place(para, e, st);
                if (e.footnote && e.mark_end > i) i = std::min(glyphs.size(), e.mark_end);
            }
            if (i >= glyphs.size()) {
                while (next < events.size()) place(para, events[next++], RunStyle{});
                break;
            }
            RunStyle st = style_of(glyphs[i]);
            // A bookmark or a link's target goes with the first piece only.
            RunStyle lead = st;
            lead.face |= pending_face_;
            if (pending_index_ >= 0) lead.annot_index = pending_index_;
            pending_face_ = 0;
            pending_index_ = -1;
            bool led = false;
            std::string roman, other;
            auto emit = [&](std::string& text, bool roman_bytes) {
                if (text.empty()) return;
                if (roman_bytes)
                    para.add_run(text, led ? st : lead);
                else
                    para.add_text(text, led ? st : lead);
                led = true;
                text.clear();
            };
            auto flush_roman = [&]() { emit(roman, true); };
            auto flush_other = [&]() { emit(other, false); };
            int script = script_of(st);
            size_t start = i;
            for (; i < glyphs.size(); i++) {
                if (i > start && due()) break;
                if (i > start && !same(style_of(glyphs[i]), st) && glyphs[i].c != U' ') break;
                char32_t c = glyphs[i].c;
                if ((c < 0x20 && c != U'\t' && c != U'\n') || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
                    continue;
                std::string b = enc_.bytes(script, c);
                if (!b.empty()) {
                    flush_other();
                    roman += b;
                } else {
                    flush_roman();
                    tv::append_utf8(other, c);
                }
            }
            flush_roman();
            flush_other();
        }
    }

    // Tab stops where the pieces of a row that follow a tab begin (left),
    // or at a contents line's end (right, with leader dots), from the edge
    // `origin` (page x), as the records hold them: whole points in the high
    // half, the kinds in the low bits.
    static std::vector<int32_t> tab_stops(const paragraph& p, float origin) {
        std::vector<int32_t> stops;
        for (const text_line& l : p.lines)
            for (size_t i = 0; i + 1 < l.glyphs.size(); i++) {
                if (l.glyphs[i].c != U'\t') continue;
                // Leader dots run to a number set flush right at the line's
                // end; the last piece of a line that ends at the column's
                // edge is set flush right there too (a wider output font
                // must not push it onto a line of its own).
                bool leader = l.glyphs[i].leader != 0;
                bool last = std::none_of(l.glyphs.begin() + long(i) + 1, l.glyphs.end(),
                                         [](const glyph& g) { return g.c == U'\t'; });
                bool flush = last && l.box.x1 >= p.column.x1 - kFlushTolerance;
                long pos = std::lround((leader || flush ? l.box.x1 : l.glyphs[i + 1].box.x0) - origin);
                if (pos <= 0 || pos > 32000) continue;
                int32_t kind = leader ? kRightDotTab : flush ? kRightTab : kLeftTab;
                stops.push_back(int32_t((uint32_t(pos) << 16) | uint32_t(kind)));
            }
        std::sort(stops.begin(), stops.end());
        stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
        return stops;
    }

    ParagraphStyle para_style(const paragraph& p, bool in_cell, const placement* at) {
        ParagraphStyle ps;
        switch (p.alignment) {
            case align::centre:
                ps.justification = c_para::kCentre;
                break;
            case align::right:
                ps.justification = c_para::kRight;
                break;
            case align::justified:
                ps.justification = c_para::kJustified;
                break;
            default:
                ps.justification = c_para::kLeft;
                break;
        }
        if (in_cell) {
            ps.left = p.left_indent;
            ps.right = 0;
        } else if (p.in_column) {
            // Columns side by side flow one after the other: indents count
            // from the paragraph's own column, not from the page.
            ps.left = p.left_indent;
            ps.right = p.alignment == align::left ? 0.0f : p.right_indent;
        } else {
            ps.left = std::max(0.0f, p.column.x0 + p.left_indent - margin_left_);
            ps.right = std::max(0.0f, (width_ - margin_right_) - (p.column.x1 - p.right_indent));
            if (p.alignment == align::left) {
                // Lines that the page broke short of their column's edge
                // (a frame narrower than the column) break there again:
                // the edge stands just past the longest line.
                float edge = p.column.x1;
                if (p.lines.size() > 1) {
                    const float size = std::max(1.0f, p.lines[0].size());
                    edge = std::min(edge, p.box.x1 + kLineEndRoom * size);
                }
                ps.right = std::max(0.0f, (width_ - margin_right_) - edge);
            }
        }
        ps.tabs = tab_stops(p, in_cell || p.in_column ? p.column.x0 : margin_left_);
        // The writers take the first line's position from the same edge as
        // the left indent, not relative to it.
        ps.indent = std::max(0.0, ps.left + p.first_indent);
        if (at) {
            // A body paragraph stands at its height on the page, its lines
            // at the source's pitch.
            ps.space_before = std::round(at->space_before * 2) / 2;
            ps.space_after = std::round(at->space_after * 2) / 2;
            if (at->line_pitch > 0) {
                ps.line_spacing = std::round(at->line_pitch * 4) / 4;
                ps.exact_line_spacing = true;
            }
            return ps;
        }
        ps.space_before = std::min(72.0f, p.space_before);
        float size = p.lines.empty() ? 10 : p.lines[0].size();
        if (p.line_spacing > 1.45f * size) {
            ps.line_spacing = p.line_spacing;
            ps.exact_line_spacing = true;
        }
        return ps;
    }

    void text_paragraph(Area& area, const paragraph& p, bool in_cell,
                        const std::vector<const link*>& anchored, const std::vector<const note*>& notes,
                        const placement* at = nullptr, const std::vector<int>& bookmarks = {},
                        const list_item* item = nullptr, long list_id = -1) {
        Paragraph& para = area.add_paragraph(para_style(p, in_cell, at));
        open_section(para);
        std::vector<glyph> glyphs = line_ends_ ? lined_glyphs(p) : joined_glyphs(p);
        // A list item's label (with the space after it) becomes the
        // paragraph's label run, so the text reads as it did.
        // (A note's mark inside the label keeps the paragraph plain.)
        bool mark_in_label = false;
        for (const note* n : notes)
            mark_in_label = mark_in_label || (item && n->mark_begin < item->label_glyphs);
        size_t label =
            item && list_id > 0 && !mark_in_label ? list_label_run(para, glyphs, *item, list_id) : 0;
        if (label > 0) glyphs.erase(glyphs.begin(), glyphs.begin() + long(label));
        // Each annotation at the first character it covers (the start of
        // the paragraph when it covers none); each footnote at its mark.
        std::vector<event> events;
        for (const link* l : anchored) {
            size_t at = 0;
            for (size_t k = 0; k < glyphs.size(); k++) {
                const rect& b = glyphs[k].box;
                if (glyphs[k].c != U' ' && b.cx() >= l->box.x0 && b.cx() <= l->box.x1 &&
                    b.cy() >= l->box.y0 && b.cy() <= l->box.y1) {
                    at = k;
                    break;
                }
            }
            events.push_back({at, l, nullptr});
        }
        for (const note* n : notes)
            if (n->mark_begin - label < glyphs.size()) {
                event e{n->mark_begin - label, nullptr, n};
                e.mark_end = n->mark_end - label;
                events.push_back(e);
            }
        // Each bookmark starts a run of its own: at the first character not
        // taken by another bookmark, a link or a note (a paragraph with
        // fewer characters than bookmarks holds what fits).
        std::set<size_t> taken;
        for (const event& e : events) taken.insert(e.at);
        size_t spot = 0;
        for (int number : bookmarks) {
            while (spot < glyphs.size() && taken.count(spot)) spot++;
            if (spot >= glyphs.size()) break;
            event e;
            e.at = spot++;
            e.bookmark = number;
            events.push_back(e);
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const event& a, const event& b) { return a.at < b.at; });
        runs(para, glyphs, events);
    }

    // Puts the paragraph in its list with the label the glyphs start with;
    // answers how many glyphs the label took (0 when its text cannot be
    // carried and the paragraph stays plain).
    size_t list_label_run(Paragraph& para, const std::vector<glyph>& glyphs, const list_item& item,
                          long list_id) {
        size_t n = item.label_glyphs;
        if (n == 0 || n >= glyphs.size()) return 0;
        for (size_t k = 0; k < item.label.size(); k++)
            if (glyphs[k].c != item.label[k]) return 0;
        RunStyle st = style_of(glyphs[0]);
        int script = script_of(st);
        std::string bytes;
        for (size_t k = 0; k < n; k++) {
            std::string b = enc_.bytes(script, glyphs[k].c);
            if (b.empty()) return 0;
            bytes += b;
        }
        para.set_list(list_id, item.level, bytes, st);
        return n;
    }

    // The document's list for each list found on the page, with a level
    // for each depth its items reach.
    //
    // A list that ended the page before (`carried`) goes on in the list
    // `goes_on` when that one has no deeper levels than it and starts with
    // a label of the same kind: a numbered list keeps its numbering across
    // the page break.
    struct built_list {
        long id = -1;
        size_t levels = 0;
        uint16_t format = 0;  // of its outermost level
    };
    std::vector<built_list> lists_for(const std::vector<paragraph>& paragraphs,
                                      const std::vector<list_item>& items, int goes_on,
                                      const built_list& carried) {
        std::vector<std::vector<ListLevel>> levels;
        for (size_t i = 0; i < items.size(); i++) {
            const list_item& it = items[i];
            if (it.list < 0) continue;
            if (size_t(it.list) >= levels.size()) levels.resize(size_t(it.list) + 1);
            std::vector<ListLevel>& lv = levels[size_t(it.list)];
            if (size_t(it.level) < lv.size()) continue;
            lv.resize(size_t(it.level) + 1);
            ListLevel& l = lv[size_t(it.level)];
            switch (it.kind) {
                case list_kind::decimal:
                    l.format = 0;
                    l.start = label_value(it);
                    break;
                case list_kind::upper_roman:
                    l.format = 1;
                    l.start = label_value(it);
                    break;
                case list_kind::lower_roman:
                    l.format = 2;
                    l.start = label_value(it);
                    break;
                case list_kind::upper_letter:
                    l.format = 3;
                    l.start = label_value(it);
                    break;
                case list_kind::lower_letter:
                    l.format = 4;
                    l.start = label_value(it);
                    break;
                default:
                    l.format = 23;
                    break;
            }
            const glyph* g = paragraphs[i].lines.empty() ? nullptr : &paragraphs[i].lines[0].glyphs[0];
            const int script = g ? script_of(style_of(*g)) : smRoman;
            for (char32_t c : it.label) l.text += enc_.bytes(script, c);
        }
        std::vector<built_list> out;
        for (size_t k = 0; k < levels.size(); k++) {
            std::vector<ListLevel>& lv = levels[k];
            built_list b;
            b.levels = lv.size();
            b.format = lv.empty() ? 0 : lv[0].format;
            if (int(k) == goes_on && carried.id > 0 && b.levels <= carried.levels &&
                b.format == carried.format)
                b = carried;
            else if (!lv.empty())
                b.id = b_.add_list(std::move(lv));
            out.push_back(b);
        }
        return out;
    }

    // A paragraph that only numbers its page: no list item ends or starts
    // a page with it.
    static bool page_number(const paragraph& p) {
        if (p.lines.size() != 1) return false;
        size_t digits = 0;
        for (const glyph& g : p.lines[0].glyphs) {
            if (g.c >= U'0' && g.c <= U'9')
                digits++;
            else if (g.c != U' ' && g.c != U'-' && g.c != 0x2013)
                return false;
        }
        return digits > 0 && digits <= kPageNumberDigits;
    }

    // The list item the page's flow begins (first) or ends (last) with,
    // a page number aside: its paragraph index, or -1.
    static int list_edge(const page_model& page, const std::vector<list_item>& items, bool first) {
        for (size_t n = 0; n < page.flow.size(); n++) {
            const flow_item& f = page.flow[first ? n : page.flow.size() - 1 - n];
            if (f.kind == flow_kind::drawing) continue;
            if (f.kind != flow_kind::paragraph) return -1;
            if (page_number(page.paragraphs[size_t(f.index)])) continue;
            return size_t(f.index) < items.size() && items[size_t(f.index)].list >= 0 ? f.index : -1;
        }
        return -1;
    }

    void annotate(Paragraph& para, const link& l) {
        AnnotationSpec a;
        a.rect = {clamp_short(l.box.y0), clamp_short(l.box.x0), clamp_short(l.box.y1), clamp_short(l.box.x1)};
        if (l.kind == 0) {
            a.kind = 13;
            // A link inside the document goes to its bookmark (no target
            // text); one to a page not delivered keeps the page's number.
            if (!l.uri.empty() && l.target_page < 0)
                a.link = utf16(l.uri);
            else if (internal_target(l) < 0)
                a.link = utf16("#page=" + std::to_string(l.target_page + 1));
        } else {
            a.kind = 0;
            a.text = enc_.roman(l.contents);
            a.author = utf16(l.author);
            std::string initials;
            for (size_t k = 0; k < l.author.size(); k++)
                if ((k == 0 || l.author[k - 1] == ' ') && l.author[k] != ' ') initials.push_back(l.author[k]);
            a.initials = enc_.roman(initials);
        }
        para.add_annotation(a);
    }

    long picture_file(const picture& pic, std::string& path) {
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

    int internal_target(const link& l) const { return marks_.link_target(l); }

    long page(const page_model& whole) {
        // Text set apart from the flow (labels in a figure) stands in text
        // boxes at its places; the page flows without it.
        std::vector<int> apart;
        // (Their text is set before the page's flow opens a section: a
        // section break or a first section still due would fall into a box.)
        if (opt_.text && opt_.apart_boxes && !opt_.positioned && !opt_.page_images && !break_due_ &&
            (started_ || first_layout_.empty()))
            apart = set_apart(whole);
        // A paragraph a bookmark names keeps its place in the flow.
        if (page_no_ < marks_.marks.size())
            for (const auto& m : marks_.marks[page_no_])
                apart.erase(std::remove(apart.begin(), apart.end(), m.first), apart.end());
        page_model lean;
        if (!apart.empty()) lean = without_apart(whole, apart);
        const page_model& page = apart.empty() ? whole : lean;
        // Without page breaks the pages' text runs on in the first page.
        if (opt_.page_breaks || !flow_) {
            flow_ = &b_.add_page();
            built_pages_++;
        }
        Page& area = *flow_;
        page_no_++;
        if (page_no_ <= page_run_.size() && page_run_[page_no_ - 1] != run_)
            use_geometry(page_run_[page_no_ - 1]);
        if (opt_.page_images) return page_image(area, page);
        const size_t first_of_page = area.paragraphs().size();
        // The bookmarks of each paragraph of the page, in their order.
        std::map<int, std::vector<int>> marked;
        if (page_no_ <= marks_.marks.size())
            for (const auto& m : marks_.marks[page_no_ - 1]) marked[m.first].push_back(m.second);
        const std::vector<page_columns> zones = opt_.text ? column_zones(page) : std::vector<page_columns>{};
        const std::vector<placement> places = place_flow(page, zones, body_top_, body_bottom_);
        // Links and notes go with the paragraph they lie over (or the first
        // paragraph of the page when none does).
        std::vector<std::vector<const link*>> anchors(page.paragraphs.size());
        std::vector<const link*> loose;
        for (const link& l : page.links) {
            if (l.kind == 0 ? !opt_.links : !opt_.comments) continue;
            {
                int best = -1;
                float best_area = 0;
                for (size_t i = 0; i < page.paragraphs.size(); i++) {
                    const rect& b = page.paragraphs[i].box;
                    float w = std::min(b.x1, l.box.x1) - std::max(b.x0, l.box.x0);
                    float h = std::min(b.y1, l.box.y1) - std::max(b.y0, l.box.y0);
                    if (w > 0 && h > 0 && w * h > best_area) {
                        best_area = w * h;
                        best = int(i);
                    }
                }
                if (std::count(apart.begin(), apart.end(), best)) continue;  // its box holds it
                if (best >= 0)
                    anchors[size_t(best)].push_back(&l);
                else
                    loose.push_back(&l);
            }
        }
        std::vector<floating_graphic> floating;
        std::vector<list_item> items;
        std::vector<built_list> lists;
        if (opt_.text && !opt_.positioned) {
            items = find_lists(page.paragraphs);
            const int head = list_edge(page, items, true);
            lists =
                lists_for(page.paragraphs, items, head >= 0 ? items[size_t(head)].list : -1, carried_list_);
            const int foot = list_edge(page, items, false);
            carried_list_ = foot >= 0 ? lists[size_t(items[size_t(foot)].list)] : built_list{};
        }
        bool loose_placed = false;
        // Retain layout: one anchor heads the page, and everything of the
        // page floats from it at its place (a shape stands on the page its
        // anchor is on): the drawings and pictures in the page's order,
        // behind the text, then the text boxes. Tables kept as tables
        // follow the anchor in the flow, each at its height.
        float placed_y = body_top_;
        Paragraph* anchor = nullptr;
        std::vector<text_box_plan> plan;
        if (opt_.positioned) {
            if (opt_.text) plan = positioned_plan(page);
            bool floats = !plan.empty();
            for (const flow_item& f : page.flow)
                floats = floats || (f.kind == flow_kind::picture && opt_.pictures) ||
                         (f.kind == flow_kind::drawing && opt_.drawings) ||
                         (f.kind == flow_kind::table && opt_.text && opt_.drawings && !keeps_tables());
            if (floats) {
                ParagraphStyle ps;
                ps.line_spacing = kSingleLinePitch * kAnchorSize;
                ps.exact_line_spacing = true;
                anchor = &area.add_paragraph(ps);
                open_section(*anchor);
                placed_y += kSingleLinePitch * kAnchorSize;
            }
        }
        // The boxes' text is set before the page's flow can open a section.
        std::vector<placed_box> boxes;
        if (anchor && !plan.empty()) {
            boxes = text_boxes(page, plan);
            loose_placed = true;  // the boxes carry the page's text
        }
        std::vector<std::vector<floating_graphic>> apart_at;
        if (!apart.empty()) {
            // The boxes' paragraphs start nothing of the flow's.
            const bool started = started_;
            apart_at = apart_boxes(whole, apart);
            started_ = started;
        }
        for (size_t k = 0; k < page.flow.size(); k++) {
            const flow_item& f = page.flow[k];
            if (k < apart_at.size()) floating.insert(floating.end(), apart_at[k].begin(), apart_at[k].end());
            if (f.kind != flow_kind::drawing)
                use_layout(zone_holding(zones, k) ? *zone_holding(zones, k) : page_columns{},
                           {page.header, page.footer});
            switch (f.kind) {
                case flow_kind::paragraph: {
                    if (!opt_.text || opt_.positioned) break;
                    std::vector<const link*> here = anchors[size_t(f.index)];
                    // The first paragraph takes what lies over none, even
                    // after a table or a picture.
                    if (!loose_placed) here.insert(here.end(), loose.begin(), loose.end());
                    loose_placed = true;
                    std::vector<const note*> notes;
                    for (const note& n : page.notes)
                        if (n.paragraph == f.index) notes.push_back(&n);
                    auto own = marked.find(f.index);
                    const list_item* item =
                        size_t(f.index) < items.size() ? &items[size_t(f.index)] : nullptr;
                    long list_id = item && item->list >= 0 ? lists[size_t(item->list)].id : -1;
                    text_paragraph(area, page.paragraphs[size_t(f.index)], false, here, notes, &places[k],
                                   own == marked.end() ? std::vector<int>{} : own->second, item, list_id);
                    Paragraph& last = const_cast<Paragraph&>(area.paragraphs().back());
                    for (const floating_graphic& g : floating) place(last, g);
                    floating.clear();
                    break;
                }
                case flow_kind::table: {
                    // A placed page asked for its tables (a spreadsheet)
                    // keeps them as tables in the flow, each at its height;
                    // otherwise their cells stand in text boxes with the
                    // lines and fills drawn behind them.
                    const bool kept = keeps_tables();
                    if (opt_.text && anchor && !kept && opt_.drawings) {
                        const drawing lines = table_drawing(page.tables[size_t(f.index)]);
                        if (!lines.shapes.empty()) graphic(*anchor, lines);
                    }
                    if (!opt_.text || (opt_.positioned && !kept)) break;
                    if (!opt_.tables) {
                        cells_as_paragraphs(area, page.tables[size_t(f.index)]);
                        break;
                    }
                    // The writers indent a table by its anchor paragraph's
                    // first line: the table's left edge from the margin.
                    const reader::table& t = page.tables[size_t(f.index)];
                    ParagraphStyle ps;
                    ps.left = std::max(0.0f, t.box.x0 - margin_left_);
                    ps.indent = ps.left;
                    ps.space_before = std::round(places[k].space_before * 2) / 2;
                    if (kept) {
                        ps.space_before = std::round(std::max(0.0f, t.box.y0 - placed_y) * 2) / 2;
                        placed_y += ps.space_before + t.box.height();
                    } else {
                        // The writers set the anchor's properties before
                        // the table and again after it: its space goes
                        // under the paragraph before instead, and the
                        // anchor takes a line of a point, not a line of
                        // text (a table heading the page too).
                        if (k > 0 && !area.paragraphs().empty()) {
                            Paragraph& before = const_cast<Paragraph&>(area.paragraphs().back());
                            ParagraphStyle prev = before.style();
                            prev.space_after += ps.space_before;
                            before.set_style(prev);
                            ps.space_before = 0;
                        }
                        ps.line_spacing = 1;
                        ps.exact_line_spacing = true;
                    }
                    Paragraph& para = area.add_paragraph(ps);
                    open_section(para);
                    table(para, t);
                    break;
                }
                case flow_kind::picture: {
                    if (!opt_.pictures) break;
                    const picture& pic = page.pictures[size_t(f.index)];
                    std::string path;
                    if (picture_file(pic, path) != 0) break;
                    FSRef ref;
                    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
                        break;
                    const uint32_t type_code =
                        pic.format == image_format::jpeg ? tvmac_fcc("JPEG") : tvmac_fcc("PNGf");
                    if (anchor || pic.behind || pic.rotation != 0) {
                        // At its place behind the text: in retain layout
                        // from the page's anchor, else from the paragraph
                        // that follows it, as a drawing would. A turned
                        // picture floats too, in its upright frame.
                        unsigned char file[80];
                        static_assert(sizeof ref == sizeof file);
                        std::memcpy(file, &ref, sizeof file);
                        floating_graphic g{picture_container(pic, file, type_code),
                                           pic.rotation != 0 ? pic.frame : pic.box};
                        if (anchor)
                            place(*anchor, g);
                        else
                            floating.push_back(std::move(g));
                        break;
                    }
                    ParagraphStyle ps;
                    ps.left = std::max(0.0f, pic.box.x0 - margin_left_);
                    ps.space_before = std::round(places[k].space_before * 2) / 2;
                    Paragraph& para = area.add_paragraph(ps);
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
                    placed_y += ps.space_before + pic_h + kPictureLineRoom;
                    para.add_picture(ref, clamp_short(std::floor(pic_w)), clamp_short(std::floor(pic_h)),
                                     long(type_code));
                    break;
                }
                case flow_kind::drawing:
                    if (!opt_.drawings) break;
                    if (anchor)
                        graphic(*anchor, page.drawings[size_t(f.index)]);
                    else
                        floating.push_back(floating_of(page.drawings[size_t(f.index)]));
                    break;
            }
        }
        // The boxes over what the page draws.
        for (const placed_box& b : boxes)
            anchor->add_graphic(b.container, clamp_short(b.box.width()), clamp_short(b.box.height()),
                                clamp_short(b.box.y0), clamp_short(b.box.x0), true);
        if (!apart_at.empty())
            floating.insert(floating.end(), apart_at.back().begin(), apart_at.back().end());
        if (opt_.drawings) form_controls(area, page, anchor, first_of_page);
        if (!floating.empty() || area.paragraphs().empty() || (!loose_placed && !loose.empty())) {
            Paragraph& para = area.add_paragraph();
            open_section(para);
            for (const floating_graphic& g : floating) place(para, g);
            if (!loose_placed)
                for (const link* l : loose) annotate(para, *l);
        }
        return 0;
    }

    // Sections follow the body's column layout and whether its pages show
    // the running header and footer: a change starts a new section (its
    // column block names the page it begins on) with a section break at the
    // head of the first paragraph set in it, so the paragraph that break
    // ends closes the section before. A document set in one layout
    // throughout keeps the one section the builder makes.
    void use_layout(const page_columns& pc, heads shown) {
        std::vector<Column> want;
        const float text = std::max(1.0f, width_ - margin_left_ - margin_right_);
        if (pc.n > 1) {
            const double gap = std::max(0.0, std::round(double(pc.gap)));
            const double each = std::floor((text - gap * (pc.n - 1)) / pc.n);
            if (each < 36)  // too narrow to hold text: stay in one column
                return use_layout(page_columns{}, shown);
            for (int c = 0; c < pc.n; c++)
                want.push_back(Column{each, c > 0 ? gap : 0.0, c + 1 < pc.n ? gap : 0.0});
        } else {
            want.push_back(Column{text, 0, 0});
        }
        auto same_layout = [](const std::vector<Column>& a, const std::vector<Column>& b) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); i++)
                if (a[i].width != b[i].width || a[i].gap_before != b[i].gap_before ||
                    a[i].gap_after != b[i].gap_after)
                    return false;
            return true;
        };
        if (layout_.empty()) layout_.push_back(Column{text, 0, 0});
        if (!started_ && !laid_out_) heads_ = shown;  // the first section's own
        laid_out_ = true;
        if (same_layout(want, layout_) && shown == heads_ && run_ == section_run_) return;
        section_run_ = run_;
        if (!started_) {
            // Nothing written yet: the first section takes this layout.
            first_layout_ = want;
        } else {
            if (!sections_) {
                b_.add_section(1, first_layout_.empty() ? layout_ : first_layout_);
                section_heads_.push_back(heads_);
                sections_ = true;
            }
            b_.add_section(built_pages_, want);
            section_heads_.push_back(shown);
            break_due_ = true;
        }
        layout_ = want;
        heads_ = shown;
    }

    void open_section(Paragraph& para) {
        if (!started_ && !first_layout_.empty()) {
            b_.add_section(1, first_layout_);
            section_heads_.push_back(heads_);
            sections_ = true;
        }
        started_ = true;
        if (!break_due_) return;
        ObjectSpec brk;
        brk.code = c_object::kSectionBreak;
        para.add_object(brk);
        break_due_ = false;
    }

    // Form controls at their fields' places, in front of the text, from
    // the page's anchor or else its first paragraph.
    void form_controls(Page& area, const page_model& page, Paragraph* at, size_t first_of_page) {
        for (const form_field& f : page.fields) {
            std::string control = form_container(f);
            if (control.size() <= sizeof(nuvik::pci_container_header)) continue;
            if (!at && area.paragraphs().size() > first_of_page)
                at = &const_cast<Paragraph&>(area.paragraphs()[first_of_page]);
            if (!at) {
                at = &area.add_paragraph();
                open_section(*at);
            }
            place(*at, {std::move(control), f.box});
        }
    }

    // A container that floats at its place on the page, behind the text.
    struct floating_graphic {
        std::string container;
        rect box;
    };
    static floating_graphic floating_of(const drawing& d) { return {drawing_container(d), d.box}; }
    static void place(Paragraph& para, const floating_graphic& g) {
        para.add_graphic(g.container, clamp_short(g.box.width()), clamp_short(g.box.height()),
                         clamp_short(g.box.y0), clamp_short(g.box.x0), true);
    }
    void graphic(Paragraph& para, const drawing& d) { place(para, floating_of(d)); }

    // Retain layout: every text block of the page in a text box at its
    // place, all anchored in the page's anchor paragraph.
    bool keeps_tables() const { return opt_.positioned && opt_.positioned_tables && opt_.tables; }

    std::vector<text_box_plan> positioned_plan(const page_model& page) {
        // The running header and footer stand in boxes of their own on
        // each page that shows them: a placed page has no running heads.
        std::vector<const paragraph*> running;
        const head_pages side = page.number % 2 == 0 ? head_pages::odd : head_pages::even;
        if (page.header)
            for (const paragraph* p : side_of(doc_.header, doc_.header_pages, side)) running.push_back(p);
        if (page.footer)
            for (const paragraph* p : side_of(doc_.footer, doc_.footer_pages, side)) running.push_back(p);
        return plan_text_boxes(page, link_ids_, running, !keeps_tables());
    }

    struct placed_box {
        std::string container;
        rect box;
    };

    // The lists of a placed page's boxes: neighbouring boxes of one
    // paragraph each (the page's paragraphs, one a box) make one list where
    // their paragraphs would in the flow; a box of several paragraphs (a
    // cell) holds lists of its own. For each box, each paragraph's item and
    // list id (-1: none).
    void box_lists(const std::vector<text_box_plan>& plan, std::vector<std::vector<list_item>>& items,
                   std::vector<std::vector<long>>& ids) {
        items.assign(plan.size(), {});
        ids.assign(plan.size(), {});
        for (size_t i = 0; i < plan.size();) {
            size_t end = i + 1;
            if (plan[i].paragraphs.size() == 1)
                while (end < plan.size() && plan[end].paragraphs.size() == 1) end++;
            std::vector<paragraph> run;
            for (size_t b = i; b < end; b++)
                run.insert(run.end(), plan[b].paragraphs.begin(), plan[b].paragraphs.end());
            const listed found = lists_in(run, false);
            size_t n = 0;
            for (size_t b = i; b < end; b++)
                for (size_t j = 0; j < plan[b].paragraphs.size(); j++, n++) {
                    items[b].push_back(found.items[n]);
                    ids[b].push_back(found.id_of(n));
                }
            i = end;
        }
    }

    // The text-box areas of the plan, filled; answers their containers.
    std::vector<placed_box> text_boxes(const page_model& page, const std::vector<text_box_plan>& plan,
                                       bool claim_all = true) {
        std::vector<placed_box> out;
        // Links and notes on the page go with the box paragraph they lie
        // over most (the first when they lie over none and `claim_all`).
        std::map<std::pair<size_t, size_t>, std::vector<const link*>> anchored;
        if (opt_.links)
            for (const link& l : page.links) {
                std::pair<size_t, size_t> best{0, 0};
                float best_area = 0;
                for (size_t i = 0; i < plan.size(); i++)
                    for (size_t j = 0; j < plan[i].paragraphs.size(); j++) {
                        const rect& b = plan[i].paragraphs[j].box;
                        float w = std::min(b.x1, l.box.x1) - std::max(b.x0, l.box.x0);
                        float h = std::min(b.y1, l.box.y1) - std::max(b.y0, l.box.y0);
                        if (w > 0 && h > 0 && w * h > best_area) {
                            best_area = w * h;
                            best = {i, j};
                        }
                    }
                if (!plan[best.first].paragraphs.empty() && (claim_all || best_area > 0))
                    anchored[best].push_back(&l);
            }
        std::vector<std::vector<list_item>> items;
        std::vector<std::vector<long>> ids;
        box_lists(plan, items, ids);
        // A placed page's boxes keep the source's line ends.
        line_ends_ = opt_.positioned && opt_.line_ends;
        for (size_t i = 0; i < plan.size(); i++) {
            const text_box_plan& tb = plan[i];
            Area& text = b_.add_text_box();
            for (size_t j = 0; j < tb.paragraphs.size(); j++) {
                const paragraph& p = tb.paragraphs[j];
                // The lines at the source's pitch, so the box holds them
                // whatever leading the output's face has.
                placement at;
                if (p.lines.size() > 1)
                    at.line_pitch =
                        (p.lines.back().baseline - p.lines.front().baseline) / float(p.lines.size() - 1);
                auto here = anchored.find({i, j});
                text_paragraph(text, p, true,
                               here == anchored.end() ? std::vector<const link*>{} : here->second, {},
                               at.line_pitch > 0 ? &at : nullptr, {}, &items[i][j], ids[i][j]);
            }
            out.push_back({text_box_container(tb, ++text_box_count_, page_no_), tb.box});
        }
        line_ends_ = false;
        return out;
    }

    // The paragraphs set apart from a flowing page's flow, each in a text
    // box at its place in front of the page, with the links over it. They
    // float from the paragraph that follows them, as a figure they stand
    // in does: per item of the page's flow without them (and one past its
    // end), the boxes that stood before it.
    std::vector<std::vector<floating_graphic>> apart_boxes(const page_model& page,
                                                           const std::vector<int>& apart) {
        std::vector<text_box_plan> plan;
        std::vector<size_t> before;  // per box, the flow item it stood before
        // A label goes with the figure it stands in: where the flow runs
        // longer than its page, the paragraph after the label may fall on
        // the next page, away from the figure.
        std::vector<std::pair<rect, size_t>> figures;
        size_t kept = 0;
        for (const flow_item& f : page.flow) {
            const bool is_apart =
                f.kind == flow_kind::paragraph && std::count(apart.begin(), apart.end(), f.index);
            if (f.kind == flow_kind::drawing && f.index >= 0 && size_t(f.index) < page.drawings.size())
                figures.push_back({page.drawings[size_t(f.index)].box, kept});
            if (!is_apart) kept++;
        }
        kept = 0;
        for (const flow_item& f : page.flow) {
            if (f.kind == flow_kind::paragraph && std::count(apart.begin(), apart.end(), f.index)) {
                const paragraph& p = page.paragraphs[size_t(f.index)];
                plan.push_back(box_of(p));
                size_t at = kept;
                for (const auto& [box, index] : figures)
                    if (p.box.cx() >= box.x0 && p.box.cx() <= box.x1 && p.box.cy() >= box.y0 &&
                        p.box.cy() <= box.y1) {
                        at = index;
                        break;
                    }
                before.push_back(at);
            } else {
                kept++;
            }
        }
        std::vector<std::vector<floating_graphic>> out(kept + 1);
        const std::vector<placed_box> boxes = text_boxes(page, plan, false);
        for (size_t i = 0; i < boxes.size() && i < before.size(); i++)
            out[before[i]].push_back({boxes[i].container, boxes[i].box});
        return out;
    }

    static constexpr unsigned char kNoLine = 6;  // border line type: no line

    // The lists a few paragraphs set apart from the flow hold, lists of
    // their own, and each paragraph's item in them.
    struct listed {
        std::vector<list_item> items;
        std::vector<built_list> lists;
        long id_of(size_t i) const { return items[i].list >= 0 ? lists[size_t(items[i].list)].id : -1; }
    };

    // A running head or a text box that shows a single numbered or
    // bulleted paragraph holds a heading ("1. Introduction"), not a list:
    // without `lone`, a list needs two items.
    listed lists_in(const std::vector<paragraph>& paragraphs, bool lone) {
        listed out;
        out.items = find_lists(paragraphs);
        if (!lone) {
            std::map<int, int> count;
            for (const list_item& it : out.items)
                if (it.list >= 0) count[it.list]++;
            for (list_item& it : out.items)
                if (it.list >= 0 && count[it.list] < 2) it = list_item{};
        }
        out.lists = lists_for(paragraphs, out.items, -1, built_list{});
        return out;
    }

    // The paragraphs of a cell or a note, with the lists they hold (lists
    // of their own: a cell's list starts in it). A placed page keeps its
    // cells' text as it stands.
    void listed_paragraphs(Area& area, const std::vector<paragraph>& paragraphs) {
        listed found;
        if (opt_.positioned) {
            found.items.resize(paragraphs.size());
        } else {
            found = lists_in(paragraphs, true);
        }
        for (size_t i = 0; i < paragraphs.size(); i++)
            text_paragraph(area, paragraphs[i], true, {}, {}, nullptr, {}, &found.items[i], found.id_of(i));
    }

    void table(Paragraph& para, const reader::table& t) {
        Table& tb = para.add_table(clamp_short(t.box.x0), clamp_short(t.box.y0));
        for (const table_cell& c : t.cells) {
            Cell& cell = tb.add_cell(clamp_short(c.box.y0), clamp_short(c.box.x0), clamp_short(c.box.y1),
                                     clamp_short(c.box.x1));
            if (c.background != 0xFFFFFFFF) cell.background_rgb = c.background;
            listed_paragraphs(cell, c.paragraphs);
        }
        // The model matches border lines to cell sides by their exact end
        // points: one line per drawn side, in the cells' own coordinates.
        std::set<std::array<short, 4>> done;
        for (const table_cell& c : t.cells) {
            short top = clamp_short(c.box.y0), left = clamp_short(c.box.x0);
            short bottom = clamp_short(c.box.y1), right = clamp_short(c.box.x1);
            struct side {
                bool horizontal;
                float pos, a, b;
                short x1, y1, x2, y2;
            } sides[4] = {
                {true, c.box.y0, c.box.x0, c.box.x1, left, top, right, top},
                {false, c.box.x0, c.box.y0, c.box.y1, left, top, left, bottom},
                {true, c.box.y1, c.box.x0, c.box.x1, left, bottom, right, bottom},
                {false, c.box.x1, c.box.y0, c.box.y1, right, top, right, bottom},
            };
            for (const side& sd : sides) {
                const segment* rule = rule_along(t, sd.horizontal, sd.pos, sd.a, sd.b);
                if (!done.insert({sd.x1, sd.y1, sd.x2, sd.y2}).second) continue;
                // A side without a drawn rule says so: the model draws a
                // side it has no border line for.
                if (!rule) {
                    tb.add_border(sd.x1, sd.y1, sd.x2, sd.y2, kNoLine, 0);
                    continue;
                }
                // Whole points and hundredths, so that a hairline stays thin.
                const long centi = std::max(1L, std::min(1200L, std::lround(rule->width * 100.0)));
                tb.add_border(sd.x1, sd.y1, sd.x2, sd.y2, 1, static_cast<unsigned char>(centi / 100),
                              rule->rgb, static_cast<unsigned char>(centi % 100));
            }
        }
    }

    // Tables not wanted: each cell's paragraphs, row by row, left to right.
    void cells_as_paragraphs(Area& area, const reader::table& t) {
        std::vector<const table_cell*> cells;
        for (const table_cell& c : t.cells) cells.push_back(&c);
        std::stable_sort(cells.begin(), cells.end(), [](const table_cell* a, const table_cell* b) {
            return a->row != b->row ? a->row < b->row : a->col < b->col;
        });
        for (const table_cell* c : cells)
            for (const paragraph& p : c->paragraphs) text_paragraph(area, p, false, {}, {});
    }

    // The page as one picture of its rendering, filling the page (the
    // margins are 0 in this mode).
    long page_image(Area& area, const page_model& page) {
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

    const document_model& doc_;
    document_model* release_;
    const feed_options& opt_;
    Page* flow_ = nullptr;      // the page area being filled
    uint32_t built_pages_ = 0;  // page areas made
    feed::bookmark_plan marks_;
    // What the next run set carries: a bookmark's start, a link's target.
    uint32_t pending_face_ = 0;
    int pending_index_ = -1;
    CofifBuilder b_;
    script_encoder enc_;
    bool line_ends_ = false;  // text_paragraph: lines end as the source's did
    std::vector<int> font_script_;
    std::vector<uint16_t> font_scaling_;  // per font, percent times 100; 0 none
    picture_files files_;
    size_t counter_ = 0;
    built_list carried_list_;                    // the list the page before ended with
    int64_t link_ids_ = 0, text_box_count_ = 0;  // text boxes' chains and areas so far
    // The column layout of the body so far; set sections wait for the
    // first paragraph.
    std::vector<Column> layout_, first_layout_;
    heads heads_;                       // shown in the current section
    std::vector<heads> section_heads_;  // per section added, in order
    bool laid_out_ = false;
    uint32_t page_no_ = 0;
    bool started_ = false, sections_ = false, break_due_ = false;
    float width_ = 612, height_ = 792, margin_left_ = 72, margin_right_ = 72;
    float body_top_ = 72, body_bottom_ = 720;  // page y of the body's head and foot
    std::vector<page_geometry> geometry_;      // per run of pages of one size
    std::vector<size_t> page_run_;             // each page's run
    size_t run_ = 0, section_run_ = 0;         // the run being filled; the current section's
};

}  // namespace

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
            feeder f(scaled, options);
            return f.run(out);
        }
        feeder f(doc, options);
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
        if (factor < 1) scale_document(doc, factor);
        feeder f(doc, options, &doc);
        return f.run(out);
    } catch (const std::bad_alloc&) {
        return reader_err::kNoMemory;
    }
}

}  // namespace reader
