// From MuPDF's raw page records to the page model: fonts merged over the
// document, lines split at gutters, ruled tables cut out, the rest put in
// reading order and grouped into paragraphs.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif
#include <zlib.h>

#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "cancel_watch.h"
#include "engine/thread_deflater.h"
#include "engine/work_threads.h"
#include "fz_adapter.h"
#include "read_fields.h"
#include "read_internal.h"
#include "reader/cofif_feed.h"
#include "reader/layout.h"
#include "reader/layout_blocks.h"
#include "reader/layout_lists.h"
#include "reader/positioned.h"
#include "reader/reader.h"
#include "reader/text_census.h"

namespace reader {

namespace {

// Limits and thresholds of the page building. Lengths in points.
constexpr size_t kMaxGroupedShapes = 2000;     // more paths make one drawing, ungrouped
constexpr size_t kMaxDecoratedShapes = 20000;  // more paths are not looked at for underlines
constexpr size_t kMaxPairedRuns = 2000;        // more runs skip the look for runs side by side
constexpr size_t kMaxStackLook = 2000;         // more pictures and drawings skip the look for stacks
// A drawing of this many parts at least may be a chart (bars, axes, a frame).
constexpr size_t kChartParts = 8;
// A chart's frame is this many times its grid's area at most, and this
// share of the page's.
constexpr float kChartFrameGrowth = 4.0f, kChartFramePage = 0.5f;
constexpr float kLegendKey = 12.0f;  // a legend's colour key is a square this wide at most
constexpr size_t kChartColours = 3;  // a chart's marks come in this many colours at least
// A frame's edge this near a line's middle, in shares of its height, runs
// through the line.
constexpr float kLegendCentring = 0.25f;
// A page's ground spans this share of its width and its height, at least.
constexpr float kPageGroundSpan = 0.75f;
constexpr float kSpaceEm = 0.25f;               // a word space, in sizes
constexpr float kMarkCloseEm = 0.15f;           // sizes of the word before it a raised mark stands within
constexpr size_t kMaxJoinedLines = 4000;        // a paragraph joined across columns stays below
constexpr float kBackgroundShare = 0.9f;        // of the page's width and height: a background
constexpr float kBarMost = 2.0f;                // points, a thicker path is no fraction's bar
constexpr float kTableSlack = 3.0f;             // a shape this far out of a table is still in it
constexpr float kTableRuleWidth = 3.5f;         // a thinner shape in a table is one of its rules
constexpr float kRuleReach = 8.0f;              // a table's rule may run this far past its side (a margin)
constexpr float kDrawingReach = 2.0f;           // shapes closer than this make one drawing
constexpr float kCellBaselineTolerance = 2.0f;  // lines of a cell on one baseline
constexpr float kBesideOverlap = 0.2f;          // share of the smaller height two runs side by side share
constexpr float kSideBySideWidth = 0.6f;        // share of the page's text width: a narrow run
// A run's lines wrapped to its own width: this many of them at least, and
// this share of them, fill this share of its width.
constexpr size_t kRunWrappedLines = 3;
constexpr float kRunFilled = 0.9f, kRunFilledShare = 0.4f;
constexpr float kFloatRowShare = 0.5f;  // share of the smaller height a line shares with a picture on its row
constexpr float kFloatGutterEm = 4.0f;  // sizes lines wrapped beside a picture end short of it, at most
constexpr float kFloatStepEm = 2.5f;    // sizes their baselines stand apart, at most
constexpr float kInRowItem = 1.5f;      // times a line's height: a drawing standing within its row
// A box round words of the next line is at least this share of its height
// high, starts no further before its text than that share of it, and
// stands this share of its width over it.
constexpr float kInNextRowShare = 0.5f;
// A column no more than this many times as wide as the one right of it
// sets the pitch of both (an index's columns, each short of its measure).
constexpr float kSamePitchWidth = 1.3f;
constexpr float kEdgeTolerance = 1.0f;  // edges this close touch
// An edge line reaching this share of the body's width past its side, at
// least, stands over more than the body's measure: the body's lines would
// all stop short of it.
constexpr float kHeadPastBody = 0.15f;
constexpr float kThinDrawing = 6.0f;      // a drawing or picture no thicker: a rule, a bar
constexpr float kColumnRuleWidth = 2.0f;  // points a rule down a gutter is wide, at most
constexpr float kColumnRuleLines = 6.0f;  // median line heights it is tall, at least
constexpr float kGroundShare = 0.8f;      // of a drawing's area its ground covers
// Panels side by side that make a drawing's ground together.
constexpr float kPanelSpan = 0.95f;  // share of the drawing's height (or width) each spans, at least
constexpr float kPanelShare = 0.1f;  // share of its area each covers, at least
constexpr size_t kMostPanels = 8;    // panels, at most
// Panels of a page's layout drawn as one (a header band over a sidebar's).
constexpr float kPagePanelSpan = 0.5f;  // share of the page's width or height each spans, at least
constexpr long kPagePanelLines = 2;     // lines each holds, at least
constexpr long kFramedLines = 3;        // lines a framed panel of text holds, at least
constexpr long kBannerLines = 2;        // lines a ground across the page holds to part it, at least
constexpr float kFrameSlack = 4.0f;     // points a frame's path stands inside its drawing's box, at most
constexpr float kMinRenderDpi = 36.0f, kMaxRenderDpi = 600.0f;

struct page_guard {
    rd_page p;
    page_guard() { rd_page_init(&p); }
    ~page_guard() { rd_page_free(&p); }
    page_guard(const page_guard&) = delete;
    page_guard& operator=(const page_guard&) = delete;
};

// Fonts of the whole document, keyed by name and style.
class font_table {
  public:
    // Fonts already in `fonts` keep their ids.
    explicit font_table(std::vector<font_info>& fonts) : fonts_(fonts) {
        for (size_t i = 0; i < fonts_.size(); i++) index_.emplace(key(fonts_[i]), int(i));
    }
    int intern(const rd_font& f) {
        font_info fi;
        fi.name = f.name;
        fi.bold = f.bold || fi.name.find("Bold") != std::string::npos;
        fi.italic = f.italic || fi.name.find("Italic") != std::string::npos ||
                    fi.name.find("Oblique") != std::string::npos;
        fi.mono = f.mono;
        fi.serif = f.serif;
        fi.missing = f.substituted;
        return intern(fi);
    }
    int intern(const font_info& fi) {
        std::string k = key(fi);
        auto it = index_.find(k);
        if (it != index_.end()) return it->second;
        int id = int(fonts_.size());
        fonts_.push_back(fi);
        index_[k] = id;
        return id;
    }

    // The bold face of the font `id`.
    int bold_of(int id) {
        if (id < 0 || size_t(id) >= fonts_.size() || fonts_[size_t(id)].bold) return id;
        font_info fi = fonts_[size_t(id)];
        fi.bold = true;
        return intern(fi);
    }

  private:
    static std::string key(const font_info& fi) {
        return fi.name + (fi.bold ? "|b" : "|") + (fi.italic ? "i" : "");
    }
    std::vector<font_info>& fonts_;
    std::map<std::string, int> index_;
};

rect to_rect(const rd_rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

// Closer than this (points), a copy drawn again is the same print twice
// (a field's appearance over its label, invisible words over their own).
constexpr float kShadowOffset = 0.25f;

// A copy in the same colours at most this far from the first (of its
// size) thickens its strokes: bold made by printing twice.
constexpr float kDoubledWeight = 0.06f;

// Text drawn again over itself (a button's appearance over the page's own
// label, a heading printed twice for weight) is read once: a line whose
// text matches an earlier line it mostly covers is dropped. Set a little
// apart from it, the earlier one was its shadow, painted first in grey
// under it: the copy on top shows, and its colours are the line's; in the
// same colours a hair apart, it made the line bold.
void drop_overprints(std::vector<text_line>& lines, font_table& fonts) {
    auto covers = [](const rect& a, const rect& b) {
        float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
        float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        return w > 0.5f * std::min(a.width(), b.width()) && h > 0.5f * std::min(a.height(), b.height());
    };
    std::map<std::u32string, std::vector<size_t>> seen;
    std::vector<text_line> kept;
    kept.reserve(lines.size());
    for (text_line& l : lines) {
        std::u32string key = l.text();
        size_t b = key.find_first_not_of(U' '), e = key.find_last_not_of(U' ');
        if (b == std::u32string::npos) {
            kept.push_back(std::move(l));
            continue;
        }
        std::vector<size_t>& same = seen[key.substr(b, e - b + 1)];
        const size_t none = kept.size();
        size_t under = none;
        for (size_t k : same)
            if (under == none && covers(kept[k].box, l.box)) under = k;
        if (under != none) {
            text_line& shadow = kept[under];
            const float apart =
                std::max(std::fabs(l.box.x0 - shadow.box.x0), std::fabs(l.box.y0 - shadow.box.y0));
            if (apart >= kShadowOffset && l.glyphs.size() == shadow.glyphs.size() &&
                l.glyphs[0].hidden == shadow.glyphs[0].hidden) {
                bool same_colours = true;
                for (size_t g = 0; g < l.glyphs.size(); g++) {
                    same_colours = same_colours && shadow.glyphs[g].rgb == l.glyphs[g].rgb;
                    shadow.glyphs[g].rgb = l.glyphs[g].rgb;
                }
                if (same_colours)
                    for (glyph& g : shadow.glyphs)
                        if (apart <= kDoubledWeight * g.size) g.font = fonts.bold_of(g.font);
            }
            continue;
        }
        same.push_back(kept.size());
        kept.push_back(std::move(l));
    }
    lines = std::move(kept);
}

// A line's parts that a picture hides and those it shows, each a line of
// its own; a blank goes with the part it stands in.
std::vector<text_line> split_hidden(text_line& l) {
    bool any_hidden = false, any_shown = false;
    for (const glyph& g : l.glyphs)
        if (g.c != U' ') (g.hidden ? any_hidden : any_shown) = true;
    if (!any_hidden) {
        for (glyph& g : l.glyphs) g.hidden = false;
        return {std::move(l)};
    }
    if (!any_shown) {
        for (glyph& g : l.glyphs) g.hidden = true;
        return {std::move(l)};
    }
    std::vector<text_line> parts;
    bool hidden = false;
    for (glyph& g : l.glyphs) {
        if (parts.empty() || (g.c != U' ' && g.hidden != hidden)) {
            hidden = g.c == U' ' ? false : g.hidden;
            text_line part = l;
            part.glyphs.clear();
            part.box = g.box;
            parts.push_back(std::move(part));
        }
        g.hidden = hidden;
        parts.back().glyphs.push_back(g);
        parts.back().box.add(g.box);
    }
    return parts;
}

// A raised mark set close after its word (a note's number): the space the
// text's extraction finds in the narrow white before it, narrower than a
// word space at the word's size, is none of the text's.
void close_up_marks(text_line& l) {
    for (size_t i = 2; i < l.glyphs.size(); i++) {
        const glyph &mark = l.glyphs[i], &word = l.glyphs[i - 2];
        if (mark.shift != 1 || l.glyphs[i - 1].c != U' ' || word.c == U' ' || word.shift != 0 ||
            mark.box.x0 - word.box.x1 >= kMarkCloseEm * word.size)
            continue;
        l.glyphs.erase(l.glyphs.begin() + long(i - 1));
        i--;
    }
}

// A line cut where its glyphs stand on other rows of a formula, each
// piece on its own baseline, its raised and lowered glyphs marked.
std::vector<text_line> split_rows(text_line l, const std::vector<float>& origins) {
    std::vector<text_line> out;
    if (!l.horizontal) {
        out.push_back(std::move(l));
        return out;
    }
    std::vector<size_t> cuts = row_cuts(l.glyphs, origins);
    if (cuts.empty()) {
        mark_shifts(l, origins);
        close_up_marks(l);
        mark_letter_spacing(l);
        out.push_back(std::move(l));
        return out;
    }
    cuts.push_back(l.glyphs.size());
    size_t from = 0;
    for (size_t to : cuts) {
        text_line piece = l;
        piece.glyphs.assign(l.glyphs.begin() + long(from), l.glyphs.begin() + long(to));
        std::vector<float> own(origins.begin() + long(from), origins.begin() + long(to));
        // Spaces at its ends part it from the other rows' pieces.
        while (!piece.glyphs.empty() && piece.glyphs.back().c == U' ') {
            piece.glyphs.pop_back();
            own.pop_back();
        }
        from = to;
        if (piece.glyphs.empty()) continue;
        piece.box = piece.glyphs.front().box;
        float sum = 0;
        int n = 0;
        for (size_t k = 0; k < piece.glyphs.size(); k++) {
            piece.box.add(piece.glyphs[k].box);
            if (piece.glyphs[k].c != U' ') {
                sum += own[k];
                n++;
            }
        }
        piece.baseline = n ? sum / float(n) : piece.box.y1;
        mark_shifts(piece, own);
        close_up_marks(piece);
        mark_letter_spacing(piece);
        out.push_back(std::move(piece));
    }
    return out;
}

// A glyph struck again a hair's breadth from where it was just drawn (a
// typesetter's bold made by overstriking, each letter twice) is read once.
// The strike follows the glyph it doubles, also across the ends of the
// lines the library parts them into; a letter that repeats beside itself
// ("ll") starts where the first one ends, and stays.
bool overstrike(const rd_char& c, const rd_char& before) {
    if (c.c != before.c || c.font != before.font || c.hidden != before.hidden) return false;
    const float width = before.box.x1 - before.box.x0;
    return width > 0 && std::fabs(c.size - before.size) <= 0.01f * before.size &&
           std::fabs(c.oy - before.oy) <= 0.05f * before.size && std::fabs(c.oy - before.oy) <= 1.0f &&
           std::fabs(c.ox - before.ox) <= 0.15f * width && std::fabs(c.ox - before.ox) <= 1.0f;
}

// Degrees a line may stand off a quarter turn and still be read as
// turned, not slanted.
constexpr int kSlantSlack = 10;

// Flags the slanted lines (a watermark set diagonally) painted before every
// level line they cross: the page shows them under its text, and so must
// the output. `lines` stand in the order the page painted them.
void mark_under_text(std::vector<text_line>& lines) {
    auto slanted = [](const text_line& l) {
        if (l.horizontal || l.glyphs.empty()) return false;
        for (int t : {0, 90, 180, 270, 360})
            if (std::abs(int(l.rotation) - t) <= kSlantSlack) return false;
        return true;
    };
    auto cross = [](const rect& a, const rect& b) {
        return a.x1 > b.x0 && a.x0 < b.x1 && a.y1 > b.y0 && a.y0 < b.y1;
    };
    for (size_t i = 0; i < lines.size(); i++) {
        text_line& s = lines[i];
        if (!slanted(s)) continue;
        bool after = false, before = false;
        for (size_t k = 0; k < lines.size() && !before; k++) {
            const text_line& l = lines[k];
            if (k == i || !l.horizontal || l.rotation != 0 || l.glyphs.empty() || !cross(l.box, s.box))
                continue;
            // Its letters, not the square its bounds make across the
            // page, cross the line.
            if (std::any_of(s.glyphs.begin(), s.glyphs.end(),
                            [&](const glyph& g) { return cross(g.box, l.box); }))
                (k > i ? after : before) = true;
        }
        s.under_text = after && !before;
    }
}

std::vector<text_line> lines_of(const rd_page& p, font_table& fonts) {
    std::vector<int> font_ids(p.n_fonts);
    for (size_t i = 0; i < p.n_fonts; i++) font_ids[i] = fonts.intern(p.fonts[i]);
    // A fixed-pitch face: by its flags, or by its name where a TeX or
    // print driver left the flags unset (a typewriter face by any name the
    // office families know it by).
    std::vector<char> mono(p.n_fonts, 0);
    for (size_t i = 0; i < p.n_fonts; i++) mono[i] = p.fonts[i].mono || typewriter_face(p.fonts[i].name);
    std::vector<text_line> out;
    const rd_char* struck = nullptr;  // the last glyph drawn that is not a space
    for (size_t i = 0; i < p.n_lines; i++) {
        const rd_line& rl = p.lines[i];
        text_line l;
        l.box = to_rect(rl.box);
        l.horizontal = !rl.wmode && std::fabs(rl.dir_y) < 0.05f && rl.dir_x > 0;
        if (!l.horizontal && std::isfinite(rl.dir_x) && std::isfinite(rl.dir_y)) {
            long degrees = std::lround(std::atan2(rl.dir_y, rl.dir_x) * 180.0 / 3.14159265358979);
            l.rotation = int16_t((degrees % 360 + 360) % 360);
        }
        float base_sum = 0;
        int base_n = 0;
        std::vector<float> origins;
        bool cut = false;
        bool fixed = true;  // every glyph in a fixed-pitch face
        // Or every glyph but the ideographs, which a fixed-pitch face
        // lacks (they come from a face of their own).
        bool fixed_but_cjk = true, other = false;
        for (int k = 0; k < rl.n_chars; k++) {
            size_t ci = size_t(rl.first_char) + size_t(k);
            if (ci >= p.n_chars) break;
            const rd_char& c = p.chars[ci];
            if (c.hidden == 2) {
                cut = true;
                continue;
            }
            if (c.c != ' ') {
                const bool again = struck && overstrike(c, *struck);
                struck = &c;
                if (again) continue;
            }
            glyph g;
            g.c = unified_ideograph(char32_t(c.c));
            g.box = to_rect(c.box);
            g.size = c.size;
            if (c.hscale > 0) g.scale = c.hscale;
            if (std::isfinite(c.spacing)) g.spacing = c.spacing;
            if (std::isfinite(c.lean)) g.lean = c.lean;
            g.font = c.font >= 0 && size_t(c.font) < font_ids.size() ? font_ids[size_t(c.font)] : 0;
            g.rgb = c.rgb;
            g.hidden = c.hidden != 0;
            // Characters MuPDF could not map come through as U+FFFD; keep them
            // out of the text rather than deliver replacement boxes.
            if (g.c == 0xFFFD || g.c < 0x20) g.c = g.c == U'\t' ? U' ' : (g.c == 0xFFFD ? 0 : U' ');
            if (!g.c) continue;
            if (g.c != U' ') {
                base_sum += c.oy;
                base_n++;
                const bool in_mono = c.font >= 0 && size_t(c.font) < p.n_fonts && mono[size_t(c.font)];
                fixed = fixed && in_mono;
                if (!is_cjk(g.c)) {
                    fixed_but_cjk = fixed_but_cjk && in_mono;
                    other = true;
                }
            }
            l.glyphs.push_back(g);
            origins.push_back(c.oy);
        }
        seat_zero_width_marks(l.glyphs, origins);
        if (l.horizontal) drop_unadvanced_spaces(l.glyphs, origins);
        if (l.glyphs.empty()) continue;
        if (cut) {
            // The characters that show nowhere leave the line's box too.
            l.box = l.glyphs.front().box;
            for (const glyph& g : l.glyphs) l.box.add(g.box);
        }
        l.baseline = base_n ? base_sum / float(base_n) : l.box.y1;
        for (text_line& row : split_rows(std::move(l), origins)) {
            for (const text_line& part : split_hidden(row))
                for (text_line& piece : split_at_gaps(part)) {
                    piece.fixed_pitch = (fixed || (fixed_but_cjk && other)) && piece.horizontal;
                    space_out_fixed_pitch(piece);
                    out.push_back(std::move(piece));
                }
        }
    }
    mark_under_text(out);
    read_shared_forms_as_arabic(out);
    const bool right_to_left = right_to_left_page(out);
    const int brackets = right_to_left_brackets(out, right_to_left);
    for (text_line& l : out) {
        logical_order(l, right_to_left, brackets);
        thai_letters(l);
        indic_letters(l);
    }
    drop_overprints(out, fonts);
    // Thin level rules, a fraction's bar among them.
    std::vector<rect> bars;
    for (size_t i = 0; i < p.n_paths && p.n_paths <= kMaxDecoratedShapes; i++) {
        const rect box = to_rect(p.paths[i].box);
        if (box.width() > 0 && box.height() <= kBarMost) bars.push_back(box);
    }
    merge_interleaved_pieces(out, bars);
    join_stretched_rows(out);
    return out;
}

std::vector<shape> shapes_of(const rd_page& p) {
    std::vector<shape> out;
    out.reserve(p.n_paths);
    for (size_t i = 0; i < p.n_paths; i++) {
        const rd_path& rp = p.paths[i];
        shape s;
        s.box = to_rect(rp.box);
        s.fill = rp.fill;
        s.stroke = rp.stroke;
        s.even_odd = rp.even_odd;
        s.fill_rgb = rp.fill_rgb;
        s.stroke_rgb = rp.stroke_rgb;
        s.line_width = rp.line_width;
        s.dash = rp.dash;
        s.gradient = rp.gradient;
        s.gradient_from = rp.gradient_rgb[0];
        s.gradient_to = rp.gradient_rgb[1];
        s.alpha = rp.alpha;
        s.cut = rp.cut;
        // As long as the path: a page of many small paths holds them all
        // until it is fed.
        s.cmds.reserve(size_t(std::max(0, rp.n_cmds)));
        for (int k = 0; k < rp.n_cmds; k++) {
            size_t ci = size_t(rp.first_cmd) + size_t(k);
            if (ci >= p.n_cmds) break;
            path_cmd c;
            c.op = path_op(p.cmds[ci].op);
            std::copy(p.cmds[ci].p, p.cmds[ci].p + 6, c.p);
            s.cmds.push_back(c);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// A box stroked round what it holds, its corners square or rounded (a
// key figure's); no rule.
bool stroked_box(const shape& s) {
    return s.stroke && !near_white(s.stroke_rgb) && std::min(s.box.width(), s.box.height()) > kThinDrawing &&
           frame_path(s);
}

bool inside(const rect& inner, const rect& outer, float tol = 1.0f) {
    return inner.x0 >= outer.x0 - tol && inner.x1 <= outer.x1 + tol && inner.y0 >= outer.y0 - tol &&
           inner.y1 <= outer.y1 + tol;
}

bool overlaps(const rect& a, const rect& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

// The boxes of the check boxes and option circles the page draws: small
// square shapes with no text in them, none beside another along a row (a
// comb's cells, letter boxes to write a date in, stand side by side).
// Such boxes that hold a tick alone (an X, a check mark, a dot) go to
// `ticked`; a digit or a letter in a small box is text (a figure's label,
// a formula's boxed term).
std::vector<rect> drawn_marks(const std::vector<shape>& shapes, const std::vector<text_line>& lines,
                              std::vector<rect>* ticked = nullptr) {
    auto tick = [](char32_t c) {
        return c == U'X' || c == U'x' || c == 0x2713 || c == 0x2714 || c == 0x2717 || c == 0x2718 ||
               c == 0x25CF || c == 0x2022 || c == 0x25A0;
    };
    constexpr float kLeastMark = 4.0f;  // points, a smaller shape is a dot or a tick's stroke
    constexpr float kTouching = 1.5f;   // points between two cells of a comb, at most
    std::vector<rect> out;
    if (shapes.size() > kMaxStackLook) return out;
    auto square = [&](const rect& r) {
        return small_mark(r) && std::min(r.width(), r.height()) >= kLeastMark && r.width() < 2 * r.height() &&
               r.height() < 2 * r.width();
    };
    for (const shape& s : shapes) {
        const rect& r = s.box;
        if (!square(r)) continue;
        // (A box's own tick or dot stands inside it; the box it is in, round it.)
        const bool comb = std::any_of(shapes.begin(), shapes.end(), [&](const shape& o) {
            const rect& b = o.box;
            return &o != &s && square(b) && std::min(b.y1, r.y1) - std::max(b.y0, r.y0) > r.height() / 2 &&
                   (std::fabs(b.x0 - r.x1) <= kTouching || std::fabs(r.x0 - b.x1) <= kTouching);
        });
        auto holds_text = [&](const rect& b) {
            return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
                return std::any_of(l.glyphs.begin(), l.glyphs.end(), [&](const glyph& g) {
                    return g.c != U' ' && g.box.cx() > b.x0 && g.box.cx() < b.x1 && g.box.cy() > b.y0 &&
                           g.box.cy() < b.y1;
                });
            });
        };
        // (A piece of a word's shaded ground, under the blank padding a
        // keyboard key's label, goes on in the same fill and height under
        // the label beside it: the ground of words, no box. A pin drawn
        // against a chip's outline is a box of its own.)
        const bool ground =
            s.fill && std::any_of(shapes.begin(), shapes.end(), [&](const shape& o) {
                const rect& b = o.box;
                return &o != &s && o.fill && o.fill_rgb == s.fill_rgb &&
                       std::fabs(b.y0 - r.y0) <= kTouching && std::fabs(b.y1 - r.y1) <= kTouching &&
                       (std::fabs(b.x0 - r.x1) <= kTouching || std::fabs(r.x0 - b.x1) <= kTouching) &&
                       holds_text(b);
            });
        if (comb || ground) continue;
        if (holds_text(r)) {
            size_t held = 0, ticks = 0;
            for (const text_line& l : lines)
                for (const glyph& g : l.glyphs)
                    if (g.c != U' ' && g.box.cx() > r.x0 && g.box.cx() < r.x1 && g.box.cy() > r.y0 &&
                        g.box.cy() < r.y1) {
                        held++;
                        ticks += tick(g.c);
                    }
            if (ticked && held == 1 && ticks == 1) ticked->push_back(r);
            continue;
        }
        if (std::none_of(out.begin(), out.end(), [&](const rect& m) { return inside(r, m) || inside(m, r); }))
            out.push_back(r);
    }
    return out;
}

// The drawings that are combs: a row of boxes for the letters of one
// answer, each about square, one height, side by side touching. A label
// before one ends at it as at a form control.
std::vector<rect> comb_boxes(const std::vector<drawing>& drawings) {
    constexpr float kTouching = 1.5f;                      // points between two cells of a comb, at most
    constexpr float kLeastCell = 6.0f, kMostCell = 30.0f;  // points, a cell's height
    std::vector<rect> out;
    for (const drawing& d : drawings) {
        if (d.shapes.size() < 2 || d.shapes.size() > kMaxStackLook) continue;
        std::vector<rect> cells;
        for (const shape& s : d.shapes) {
            const rect& r = s.box;
            if (!s.stroke || !box_path(s) || r.height() < kLeastCell || r.height() > kMostCell ||
                r.width() < r.height() / 2 || r.width() > 2 * r.height())
                break;
            cells.push_back(r);
        }
        if (cells.size() != d.shapes.size()) continue;
        std::sort(cells.begin(), cells.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
        bool comb = true;
        for (size_t i = 1; i < cells.size() && comb; i++)
            comb = std::fabs(cells[i].x0 - cells[i - 1].x1) <= kTouching &&
                   std::fabs(cells[i].y0 - cells[0].y0) <= kTouching &&
                   std::fabs(cells[i].y1 - cells[0].y1) <= kTouching;
        if (comb) out.push_back(d.box);
    }
    return out;
}

// Shapes that are not table rules, grouped by overlap into drawings. Page
// -sized white backgrounds are dropped.
std::vector<drawing> drawings_of(std::vector<shape> shapes, const std::vector<table>& tables, float pw,
                                 float ph) {
    std::vector<drawing> out;
    // A page of thousands of paths (a map, a plot) is one drawing; grouping
    // them one by one would cost far more than the page is worth.
    if (shapes.size() > kMaxGroupedShapes) {
        drawing d;
        d.shapes.reserve(shapes.size());
        for (shape& s : shapes) {
            d.box.add(s.box);
            d.shapes.push_back(std::move(s));
        }
        out.push_back(std::move(d));
        return out;
    }
    std::vector<std::vector<size_t>> order;  // each drawing's shapes' places in the painting order
    size_t painted = 0;
    for (shape& s : shapes) {
        if (s.box.empty() && s.box.width() <= 0 && s.box.height() <= 0) continue;
        bool background = s.fill && !s.stroke && near_white(s.fill_rgb) &&
                          s.box.width() > kBackgroundShare * pw && s.box.height() > kBackgroundShare * ph;
        if (background) continue;
        bool rule_of_table = false;
        const bool thin = s.box.width() <= kTableRuleWidth || s.box.height() <= kTableRuleWidth;
        // A box stroked (or filled as a ring) round a cell is the table's;
        // one in a cell that no border runs along (a form's field) is a
        // drawing of its own.
        auto sides_on_borders = [&](const table& t) {
            const rect& b = s.box;
            return border_of(t, {b.x0, b.y0, b.x1, b.y0}) && border_of(t, {b.x0, b.y1, b.x1, b.y1}) &&
                   border_of(t, {b.x0, b.y0, b.x0, b.y1}) && border_of(t, {b.x1, b.y0, b.x1, b.y1});
        };
        for (const table& t : tables)
            if (inside(s.box, t.box, thin ? kRuleReach : kTableSlack) &&
                (thin || s.stroke || cell_outline(s)) && (thin ? border_of(t, s.box) : sides_on_borders(t))) {
                rule_of_table = true;
                break;
            }
        if (rule_of_table) continue;
        rect grown = {s.box.x0 - kDrawingReach, s.box.y0 - kDrawingReach, s.box.x1 + kDrawingReach,
                      s.box.y1 + kDrawingReach};
        // A shape within reach of several drawings joins them all (an
        // arrow from one box to the next makes them one diagram).
        size_t home = 0;
        bool found = false;
        for (size_t i = 0; i < out.size();) {
            if (!overlaps(grown, out[i].box)) {
                i++;
                continue;
            }
            if (!found) {
                home = i++;
                found = true;
                continue;
            }
            out[home].box.add(out[i].box);
            for (shape& joined : out[i].shapes) out[home].shapes.push_back(std::move(joined));
            order[home].insert(order[home].end(), order[i].begin(), order[i].end());
            out.erase(out.begin() + long(i));
            order.erase(order.begin() + long(i));
        }
        if (!found) {
            home = out.size();
            out.push_back({});
            order.emplace_back();
            out[home].box = s.box;
        } else
            out[home].box.add(s.box);
        out[home].shapes.push_back(std::move(s));
        order[home].push_back(painted++);
    }
    // Groups that came to overlap after growing are merged once more, their
    // shapes in the order they were painted (a chart's grid lines drawn
    // before its bars stay under them).
    for (size_t i = 0; i < out.size(); i++) {
        bool merged = false;
        for (size_t j = i + 1; j < out.size();)
            if (overlaps(out[i].box, out[j].box)) {
                out[i].box.add(out[j].box);
                for (shape& s : out[j].shapes) out[i].shapes.push_back(std::move(s));
                order[i].insert(order[i].end(), order[j].begin(), order[j].end());
                out.erase(out.begin() + long(j));
                order.erase(order.begin() + long(j));
                merged = true;
            } else
                j++;
        if (!merged && std::is_sorted(order[i].begin(), order[i].end())) continue;
        std::vector<size_t> by(order[i].size());
        std::iota(by.begin(), by.end(), size_t(0));
        std::stable_sort(by.begin(), by.end(), [&](size_t a, size_t b) { return order[i][a] < order[i][b]; });
        std::vector<shape> sorted;
        sorted.reserve(by.size());
        for (size_t k : by) sorted.push_back(std::move(out[i].shapes[k]));
        out[i].shapes = std::move(sorted);
        std::sort(order[i].begin(), order[i].end());
    }
    return out;
}

bool lower_start(const paragraph& p) {
    for (const text_line& l : p.lines)
        for (const glyph& g : l.glyphs)
            if (g.c != U' ') return (g.c >= U'a' && g.c <= U'z') || (g.c >= 0xDF && g.c <= 0xFF);
    return false;
}

bool digit_start(const paragraph& p) {
    for (const text_line& l : p.lines)
        for (const glyph& g : l.glyphs)
            if (g.c != U' ') return g.c >= U'0' && g.c <= U'9';
    return false;
}

// The width of the paragraph's first word.
float first_word_width(const paragraph& p) {
    for (const text_line& l : p.lines) {
        size_t i = 0;
        while (i < l.glyphs.size() && l.glyphs[i].c == U' ') i++;
        if (i == l.glyphs.size()) continue;
        float x0 = l.glyphs[i].box.x0, x1 = x0;
        for (; i < l.glyphs.size() && l.glyphs[i].c != U' '; i++) x1 = std::max(x1, l.glyphs[i].box.x1);
        return x1 - x0;
    }
    return 0;
}

// Whether the paragraph's text ends a sentence (or a clause a colon ends).
bool ends_sentence(const paragraph& p) {
    for (auto l = p.lines.rbegin(); l != p.lines.rend(); ++l)
        for (auto g = l->glyphs.rbegin(); g != l->glyphs.rend(); ++g)
            if (g->c != U' ' && g->c != U'\t') {
                char32_t c = g->c;
                if (g->shift == 1) continue;  // a note's mark after the full stop
                if (c == U')' || c == U'"' || c == 0x201D || c == 0x2019) continue;
                return c == U'.' || c == U'!' || c == U'?' || c == U':';
            }
    return true;
}

// Whether glyphs `part` stand at `at` in `whole`, letter for letter.
bool text_at(const std::vector<glyph>& whole, size_t at, const std::vector<glyph>& part) {
    if (at + part.size() > whole.size()) return false;
    for (size_t i = 0; i < part.size(); i++)
        if (whole[at + i].c != part[i].c) return false;
    return true;
}

// Whether `next` opens with the label after the one `first` opens with
// ("e) ..." then "f) ...", a worksheet's sums set down two columns): the
// next item, however its lower-case letter reads as text going on.
bool next_item(const paragraph& first, const paragraph& next) {
    list_item a, b;
    return !first.lines.empty() && !next.lines.empty() && list_label(first.lines.front(), a) &&
           list_label(next.lines.front(), b) && label_follows(a, b);
}

// A paragraph that runs on from the foot of one column to the head of the
// next is one paragraph: the first part fills its last line, the second
// starts without indent (or at a list item's indent) and in lower case
// (or with a figure, where the first part ends no sentence). A paragraph
// whose lines hang in under its first goes on at that hang: a line at the
// column's edge opens an entry of its own (a dictionary's next headword).
// The marks of notes in either part move with their text. A joined
// paragraph ends in the column of its last part, which the next part, if
// any, is weighed against.
void join_across_columns(page_model& page) {
    if (page.flow.empty()) return;
    // The column the paragraph before flow item k ends in, and its box.
    int end_column = page.flow[0].column;
    rect end_box = page.flow[0].kind == flow_kind::paragraph
                       ? page.paragraphs[size_t(page.flow[0].index)].column
                       : rect{};
    for (size_t k = 1; k < page.flow.size();) {
        flow_item& a = page.flow[k - 1];
        flow_item& b = page.flow[k];
        const rect next_box =
            b.kind == flow_kind::paragraph ? page.paragraphs[size_t(b.index)].column : rect{};
        if (a.kind == flow_kind::paragraph && b.kind == flow_kind::paragraph && end_column != b.column) {
            paragraph& first = page.paragraphs[size_t(a.index)];
            const paragraph& next = page.paragraphs[size_t(b.index)];
            const text_line& last = first.lines.back();
            float size = std::max(4.0f, last.size());
            // Filled: the next part's first word would not have fit after it.
            const float room = end_box.x1 - last.box.x1;
            bool filled = room < size || room < first_word_width(next) + kSpaceEm * size;
            bool same_size = std::fabs(next.lines.front().size() - last.size()) <= 0.5f;
            // (A list item's text goes on at its indent.)
            const float in = next.lines.front().box.x0 - next.column.x0;
            const bool hangs = first.first_indent < -kEdgeTolerance;
            bool continues =
                ((!hangs && in <= kEdgeTolerance) || std::fabs(in - first.left_indent) <= kEdgeTolerance) &&
                (lower_start(next) || (digit_start(next) && !ends_sentence(first))) &&
                !next_item(first, next);
            if (filled && same_size && continues &&
                first.lines.size() + next.lines.size() < kMaxJoinedLines) {
                // A first part of one full line shows no alignment of its
                // own: the whole is set as the part that shows one, its
                // lines justified (not ragged, as a lone line reads).
                const bool even = first.lines.size() == 1 && first.alignment == align::left &&
                                  next.alignment == align::justified;
                bool noted = false;
                for (const note& n : page.notes) noted = noted || n.marks(a.index) || n.marks(b.index);
                if (!noted) {
                    if (even) first.alignment = align::justified;
                    first.lines.insert(first.lines.end(), next.lines.begin(), next.lines.end());
                    first.box.add(next.box);
                    end_column = b.column;
                    end_box = next_box;
                    page.flow.erase(page.flow.begin() + long(k));
                    continue;
                }
                // A note's mark counts within its paragraph's text: the
                // parts must read the same joined, or the marks stay put.
                paragraph joined = first;
                joined.lines.insert(joined.lines.end(), next.lines.begin(), next.lines.end());
                joined.box.add(next.box);
                const std::vector<glyph> whole = joined_glyphs(joined), head = joined_glyphs(first),
                                         tail = joined_glyphs(next);
                if (whole.size() >= tail.size() && text_at(whole, 0, head) &&
                    text_at(whole, whole.size() - tail.size(), tail)) {
                    const size_t shift = whole.size() - tail.size();
                    for (note& n : page.notes)
                        if (n.marks(b.index)) {
                            n.paragraph = a.index;
                            n.mark_begin += shift;
                            n.mark_end += shift;
                        }
                    first = std::move(joined);
                    if (even) first.alignment = align::justified;
                    end_column = b.column;
                    end_box = next_box;
                    page.flow.erase(page.flow.begin() + long(k));
                    continue;
                }
            }
        }
        end_column = b.column;
        end_box = next_box;
        k++;
    }
}

// A grid that many of its lines run on well past is not a table of them:
// a table's sides hold its text. Boxes drawn around words of running text
// (links' boxes printed into the page) around a contents list's titles,
// whose leaders and page numbers go on beyond the boxes. Nor is a grid
// that each of its lines runs out of on both sides: a figure's box and
// arrows with a line of text set across them.
bool lines_run_out(const table& t, const std::vector<text_line>& lines) {
    size_t held = 0, out = 0, through = 0;
    for (const text_line& l : lines) {
        if (!l.horizontal || !overlaps(l.box, t.box) || l.box.cy() < t.box.y0 || l.box.cy() > t.box.y1)
            continue;
        held++;
        const float slack = std::max(12.0f, 2 * l.size());
        auto across = [&](float side) { return l.box.x0 < side - slack && l.box.x1 > side + slack; };
        if (across(t.box.x0) || across(t.box.x1)) out++;
        if (across(t.box.x0) && across(t.box.x1)) through++;
    }
    return (out >= 3 && 3 * out >= held) || (through > 0 && through == held);
}

// A line of spaces only (tab stops drawn as blanks).
bool blank(const text_line& l) {
    return std::all_of(l.glyphs.begin(), l.glyphs.end(), [](const glyph& g) { return g.c == U' '; });
}

// A printed form's labels stand left of its boxes, one to a row, and the
// boxes make a ruled grid: the labels become the grid's first column, so
// that each stays beside its box rather than reading as a column of their
// own before or after the grid. Only a row's one short line, with nothing
// else between the labels and the grid, is taken; text of another table
// left of it (a ruled table's figures beside the next one) is no label.
// Whether a ruled row of boxes is one to write in, a letter or two to each
// (a comb field for a date or a number), rather than a table's row of text.
bool row_of_letter_boxes(const table& t, const std::vector<text_line>& lines) {
    constexpr size_t kMostLetters = 2;  // to a box
    constexpr int kLeastBoxes = 3;
    constexpr float kMostBox = 30.0f;  // points, a letter box's height at most
    if (t.rows() != 1 || t.cols() < 2) return false;
    // (Two boxes are one when each is about square, a letter's size:
    // a date's day, set apart from its month.)
    if (t.cols() < kLeastBoxes && std::any_of(t.cells.begin(), t.cells.end(), [&](const table_cell& c) {
            return c.box.height() > kMostBox || c.box.width() > 1.5f * c.box.height() ||
                   c.box.height() > 1.5f * c.box.width();
        }))
        return false;
    std::vector<size_t> letters(t.cells.size(), 0);
    for (const text_line& l : lines)
        for (const glyph& g : l.glyphs) {
            if (g.c == U' ') continue;
            for (size_t k = 0; k < t.cells.size(); k++)
                if (g.box.cx() > t.cells[k].box.x0 && g.box.cx() < t.cells[k].box.x1 &&
                    g.box.cy() > t.cells[k].box.y0 && g.box.cy() < t.cells[k].box.y1 &&
                    ++letters[k] > kMostLetters)
                    return false;
        }
    return true;
}

void take_row_labels(table& t, const std::vector<table>& tables, const std::vector<text_line>& lines) {
    constexpr float kMaxGap = 120;  // points between a label and its box
    constexpr float kSameBase = 2;  // points between the baselines of one label's lines, at most
    // A grid of rows, each with its label; or one row of letter boxes with
    // the label of the field they make.
    const bool one_field = row_of_letter_boxes(t, lines);
    if (t.borders.empty() || (t.rows() < 2 && !one_field)) return;
    auto row_of = [&](const text_line& l) {
        for (int r = 0; r < t.rows(); r++)
            if (l.box.cy() > t.row_y[size_t(r)] && l.box.cy() < t.row_y[size_t(r) + 1] &&
                l.box.y0 >= t.row_y[size_t(r)] - 2 && l.box.y1 <= t.row_y[size_t(r) + 1] + 2)
                return r;
        return -1;
    };
    auto in_other = [&](const text_line& l) {
        return std::any_of(tables.begin(), tables.end(), [&](const table& o) {
            return &o != &t && l.box.cx() > o.box.x0 && l.box.cx() < o.box.x1 && l.box.cy() > o.box.y0 &&
                   l.box.cy() < o.box.y1;
        });
    };
    // A row's label may come in pieces along its baseline (a line's
    // number, its words, the leader dots running to its box).
    std::vector<std::vector<const text_line*>> label(size_t(t.rows()));
    std::vector<const text_line*> far;
    size_t found = 0;
    for (const text_line& l : lines) {
        if (!l.horizontal || l.box.y1 <= t.box.y0 || l.box.y0 >= t.box.y1 || l.box.x0 >= t.box.x0) continue;
        if (blank(l)) continue;
        if (l.box.x1 < t.box.x0 - kMaxGap) {
            far.push_back(&l);
            continue;
        }
        if (in_other(l)) return;
        // Text reaching into the grid, or a line over two rows: no form's labels.
        if (l.box.x1 > t.box.x0 + 1) return;
        const int row = row_of(l);
        if (row < 0) return;
        std::vector<const text_line*>& k = label[size_t(row)];
        if (!k.empty() && std::fabs(k[0]->baseline - l.baseline) > kSameBase) return;
        if (k.empty()) found++;
        k.push_back(&l);
    }
    if (found < (one_field ? 1u : 2u)) return;
    // Pieces further out on a label's baseline are more of it (its words
    // before the leader dots that run to its number by the box). A line
    // further out alone in its row is that row's label where it starts with
    // another row's: a column of labels set flush left, short ones ending
    // far from the grid ("No sugar" among a habit tracker's habits).
    for (const text_line* l : far) {
        const int row = row_of(*l);
        if (row < 0 || in_other(*l)) continue;
        std::vector<const text_line*>& k = label[size_t(row)];
        if (!k.empty() ? std::fabs(k[0]->baseline - l->baseline) <= kSameBase
                       : std::any_of(label.begin(), label.end(), [&](const std::vector<const text_line*>& o) {
                             return !o.empty() && std::fabs(o[0]->box.x0 - l->box.x0) <= kSameBase;
                         }))
            k.push_back(l);
    }
    float x0 = t.box.x0;
    for (const std::vector<const text_line*>& k : label)
        for (const text_line* l : k) x0 = std::min(x0, l->box.x0);
    x0 -= 2;
    // Nothing else may stand in the strip the column takes.
    for (const text_line& l : lines)
        if (l.box.x1 > x0 && l.box.x0 < t.box.x0 && l.box.y1 > t.box.y0 && l.box.y0 < t.box.y1 && !blank(l) &&
            std::none_of(label.begin(), label.end(), [&](const std::vector<const text_line*>& k) {
                return std::find(k.begin(), k.end(), &l) != k.end();
            }))
            return;
    std::vector<table_cell> cells;
    for (int r = 0; r < t.rows(); r++) {
        table_cell c;
        c.row = r;
        c.box = {x0, t.row_y[size_t(r)], t.box.x0, t.row_y[size_t(r) + 1]};
        cells.push_back(std::move(c));
        for (const table_cell& old : t.cells)
            if (old.row == r) {
                cells.push_back(old);
                cells.back().col++;
            }
    }
    t.cells = std::move(cells);
    t.col_x.insert(t.col_x.begin(), x0);
    t.box.x0 = x0;
}

// Whether drawing d is a diagram's: several stroked lines, unfilled, each
// with a slanted or curved piece (the edges between its boxes, a
// decision's sides) or an arrowhead at an end. A panel, a frame or a
// chart's bars has none.
bool diagram_drawing(const drawing& d) {
    constexpr size_t kDiagramLinks = 4;
    constexpr float kSlant = 0.5f;            // points a straight piece moves both ways to be slanted
    constexpr size_t kMostArrowShapes = 400;  // shapes past which arrows are not sought
    size_t links = 0;
    for (const shape& s : d.shapes) {
        if (!s.stroke || s.fill) continue;
        if (d.shapes.size() <= kMostArrowShapes && arrow_line(s, d.shapes)) {
            if (++links >= kDiagramLinks) return true;
            continue;
        }
        float cx = 0, cy = 0;
        for (const path_cmd& c : s.cmds) {
            if (c.op == path_op::curve || (c.op == path_op::line && std::fabs(c.p[0] - cx) > kSlant &&
                                           std::fabs(c.p[1] - cy) > kSlant)) {
                if (++links >= kDiagramLinks) return true;
                break;
            }
            if (c.op != path_op::close) cx = c.p[0], cy = c.p[1];
        }
    }
    return false;
}

}  // namespace

bool text_in_joined_boxes(const table& t, const std::vector<shape>& shapes,
                          const std::vector<text_line>& lines) {
    constexpr float kMeet = 1.5f;  // points apart that still touch
    constexpr float kBar = 3.0f;   // a filled piece this thin is a connector's
    constexpr size_t kLeastBoxes = 3;
    if (!t.borders.empty() || shapes.size() > kMaxStackLook) return false;
    auto meet = [&](const rect& a, const rect& b) {
        return a.x0 <= b.x1 + kMeet && b.x0 <= a.x1 + kMeet && a.y0 <= b.y1 + kMeet && b.y0 <= a.y1 + kMeet;
    };
    std::vector<const text_line*> inner;
    for (const text_line& l : lines)
        if (!blank(l) && l.box.cx() > t.box.x0 && l.box.cx() < t.box.x1 && l.box.cy() > t.box.y0 &&
            l.box.cy() < t.box.y1)
            inner.push_back(&l);
    auto holds = [](const rect& b, const text_line* l) {
        return l->box.cx() > b.x0 && l->box.cx() < b.x1 && l->box.cy() > b.y0 && l->box.cy() < b.y1;
    };
    std::vector<rect> found;
    for (const shape& sh : shapes)
        if (std::min(sh.box.width(), sh.box.height()) > 2 * kBar && frame_path(sh) &&
            std::any_of(inner.begin(), inner.end(), [&](const text_line* l) { return holds(sh.box, l); }))
            found.push_back(sh.box);
    std::vector<rect> boxes;
    for (const rect& b : found) {
        // (A panel round the boxes is not one of them; a box's ground and
        // its outline are one.)
        const bool outer = std::any_of(found.begin(), found.end(), [&](const rect& o) {
            return inside(o, b, kMeet) && !inside(b, o, kMeet);
        });
        const bool again = std::any_of(boxes.begin(), boxes.end(), [&](const rect& o) {
            return inside(o, b, kMeet) && inside(b, o, kMeet);
        });
        if (!outer && !again) boxes.push_back(b);
    }
    if (boxes.size() < kLeastBoxes) return false;
    for (size_t i = 0; i < boxes.size(); i++)
        for (size_t j = i + 1; j < boxes.size(); j++)
            if (meet(boxes[i], boxes[j])) return false;  // cells of a table share their sides
    for (const text_line* l : inner)
        if (std::none_of(boxes.begin(), boxes.end(), [&](const rect& b) { return holds(b, l); }))
            return false;
    // The connectors' pieces and the boxes, joined where they meet.
    std::vector<rect> nodes = boxes;
    for (const shape& sh : shapes) {
        const bool stroke = sh.stroke && !sh.fill && sh.cmds.size() >= 2 &&
                            sh.cmds.back().op != path_op::close && !frame_path(sh);
        const bool bar = sh.fill && !sh.stroke && std::min(sh.box.width(), sh.box.height()) <= kBar &&
                         std::max(sh.box.width(), sh.box.height()) > kBar && box_path(sh);
        if (stroke || bar) nodes.push_back(sh.box);
    }
    std::vector<size_t> parent(nodes.size());
    std::iota(parent.begin(), parent.end(), size_t(0));
    auto root = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t i = boxes.size(); i < nodes.size(); i++)
        for (size_t j = 0; j < nodes.size(); j++)
            if (j != i && meet(nodes[i], nodes[j])) parent[root(i)] = root(j);
    std::vector<size_t> in_group(nodes.size(), 0);
    for (size_t i = 0; i < boxes.size(); i++) in_group[root(i)]++;
    for (size_t i = 0; i < boxes.size(); i++)
        if (in_group[root(i)] < 2) return false;
    return true;
}

namespace {

// The boxes drawn parts' bodies take with the parts drawn against their
// sides (a chip's pins, a block's leads): an outline of a figure's size
// with two parts at least standing outside it against its edges.
std::vector<rect> labelled_bodies(const std::vector<shape>& shapes) {
    constexpr float kLeastBody = 40.0f;  // points the body is wide and high, at least
    constexpr float kAgainst = 2.0f;     // points a part stands off the body's edge, at most
    constexpr size_t kLeastParts = 2;    // parts against it, at least
    std::vector<rect> out;
    if (shapes.size() > kMaxStackLook) return out;
    for (const shape& body : shapes) {
        const rect& f = body.box;
        if (!body.stroke || f.width() < kLeastBody || f.height() < kLeastBody) continue;
        rect with = f;
        size_t parts = 0;
        for (const shape& s : shapes) {
            const rect& b = s.box;
            if (&s == &body || b.width() >= f.width() || b.height() >= f.height()) continue;
            const bool side = (std::fabs(b.x1 - f.x0) <= kAgainst || std::fabs(b.x0 - f.x1) <= kAgainst) &&
                              b.cy() > f.y0 && b.cy() < f.y1;
            const bool end = (std::fabs(b.y1 - f.y0) <= kAgainst || std::fabs(b.y0 - f.y1) <= kAgainst) &&
                             b.cx() > f.x0 && b.cx() < f.x1;
            if (!side && !end) continue;
            parts++;
            with.add(b);
        }
        if (parts >= kLeastParts) out.push_back(with);
    }
    return out;
}

// Ruled tables, tables drawn with rules across only, and tables set apart
// by white space alone.
std::vector<table> find_tables(const std::vector<shape>& shapes, std::vector<text_line>& lines,
                               float page_width, float page_height, const std::vector<rect>& marks) {
    std::vector<shape> arrows;
    std::vector<segment> rules = without_staves(rules_from_shapes(without_arrows(shapes, &arrows)), lines);
    const std::vector<segment> arrow_rules = rules_from_shapes(arrows);
    std::vector<rect> charts;
    std::vector<table> tables = tables_from_rules(without_field_boxes(without_stubs(rules, lines, &charts)));
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [&](const table& t) {
                                    return lines_run_out(t, lines) || rules_end_on_arrows(t, arrow_rules) ||
                                           boxes_with_connectors(t, shapes, lines) || linked_box(t, shapes) ||
                                           boxes_joined_by_lines(t, shapes, lines);
                                }),
                 tables.end());
    for (table& t : tables) take_head_row_over_grid(lines, shapes, t, tables);
    // A chart's bars and axis make a grid of rules, as a chip's pins do
    // its sides, and so do a line chart's grid lines under its series:
    // the chart stays a drawing. Its grid is held until the tables are found, so that none
    // is sought among its rules or its labels' rows.
    for (const table& t : tables)
        if (bar_chart(t, shapes, lines) || line_chart(t, shapes)) charts.push_back(t.box);
    add_tables_from_fills(shapes, lines, tables);
    std::vector<segment> ruled = rules;
    const std::vector<segment> feet = head_ground_feet(shapes, lines, rules);
    ruled.insert(ruled.end(), feet.begin(), feet.end());
    for (table& t : tables_from_hrules(ruled, lines, tables, page_height, marks)) {
        // (A head's ground draws no line at its foot.)
        std::erase_if(t.borders, [&](const segment& b) {
            return std::any_of(feet.begin(), feet.end(), [&](const segment& f) {
                return b.y0 == f.y0 && b.x0 == f.x0 && b.x1 == f.x1 && b.width == f.width;
            });
        });
        take_band_row_over_rules(lines, shapes, t, tables);
        tables.push_back(std::move(t));
    }
    std::vector<size_t> joined;
    std::vector<table> beside = tables_beside_panels(shapes, lines, tables, &joined);
    std::sort(joined.begin(), joined.end());
    for (size_t k = joined.size(); k-- > 0;) tables.erase(tables.begin() + long(joined[k]));
    for (table& t : beside) tables.push_back(std::move(t));
    // A chart's labels round its grid (its value axis, its legend) stand in
    // the frame drawn round the chart: rows of them beside a sheet's
    // table would read as more of its columns, and the whole as the chart.
    std::vector<rect> chart_frames;
    for (const rect& c : charts) {
        const shape* frame = nullptr;
        float most =
            std::min(kChartFrameGrowth * c.width() * c.height(), kChartFramePage * page_width * page_height);
        for (const shape& s : shapes) {
            const float area = s.box.width() * s.box.height();
            if (area <= most && inside(c, s.box, kTableSlack) && frame_outline(s)) {
                frame = &s;
                most = area;
            }
        }
        if (frame) chart_frames.push_back(frame->box);
    }
    // A chart with no grid (a pie) is known by its marks: wedges, or the
    // colour keys of a legend, in three colours or more, and its drawing
    // fills much of the frame drawn round it.
    std::vector<const shape*> chart_marks;
    for (const shape& s : shapes) {
        if (!s.fill || s.box.width() <= 0 || s.box.height() <= 0) continue;
        const bool wedge = std::any_of(s.cmds.begin(), s.cmds.end(),
                                       [](const path_cmd& c) { return c.op == path_op::curve; });
        const bool key = s.box.width() <= kLegendKey && s.box.height() <= kLegendKey &&
                         std::fabs(s.box.width() - s.box.height()) <= kEdgeTolerance;
        if (wedge || key) chart_marks.push_back(&s);
    }
    std::vector<rect> unframed;
    if (!chart_marks.empty() && shapes.size() <= kMaxStackLook)
        for (const shape& f : shapes) {
            const float area = f.box.width() * f.box.height();
            if (area > kChartFramePage * page_width * page_height || !frame_outline(f)) continue;
            auto held_by = [&](const shape& s) {
                return s.fill && s.box.width() * s.box.height() < area &&
                       inside(s.box, f.box, kEdgeTolerance);
            };
            std::vector<uint32_t> colours;
            for (const shape* m : chart_marks)
                if (held_by(*m) && std::find(colours.begin(), colours.end(), m->fill_rgb) == colours.end())
                    colours.push_back(m->fill_rgb);
            if (colours.size() < kChartColours) continue;
            rect drawn{};
            bool any = false;
            for (const shape& s : shapes)
                if (held_by(s)) {
                    if (!any) drawn = s.box;
                    drawn.add(s.box);
                    any = true;
                }
            if (area <= kChartFrameGrowth * drawn.width() * drawn.height()) unframed.push_back(f.box);
        }
    // The innermost frame is the chart's (a panel round it and more is not).
    for (const rect& f : unframed)
        if (std::none_of(unframed.begin(), unframed.end(),
                         [&](const rect& g) {
                             return g.width() * g.height() < f.width() * f.height() &&
                                    inside(g, f, kEdgeTolerance);
                         }) &&
            std::none_of(chart_frames.begin(), chart_frames.end(),
                         [&](const rect& c) { return overlaps(c, f); }))
            chart_frames.push_back(f);
    // A frame whose top edge runs through the middle of a line of text (a
    // fieldset's legend set into its edge) is no table's: the line would
    // stand in its first row, under the edge. The frame stays a drawing
    // round the text.
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [&](const table& t) {
                                    return std::any_of(lines.begin(), lines.end(), [&](const text_line& l) {
                                        return l.horizontal && l.box.x0 >= t.box.x0 && l.box.x1 <= t.box.x1 &&
                                               std::fabs(l.box.cy() - t.box.y0) <=
                                                   kLegendCentring * l.box.height();
                                    });
                                }),
                 tables.end());
    // (No table runs on across a heading's band either.)
    std::vector<rect> apart = chart_frames;
    for (const rect& bar : heading_bars(shapes, lines)) apart.push_back(bar);
    std::vector<rect> panels;
    for (const shape& s : shapes)
        if (panel_fill(s) || stroked_box(s)) panels.push_back(s.box);
    tables = tables_from_alignment(lines, std::move(tables), page_width, rules, apart, panels);
    std::erase_if(tables, [&](const table& t) { return text_in_joined_boxes(t, shapes, lines); });
    auto on_chart = [&](const table& t) {
        if (std::any_of(charts.begin(), charts.end(), [&](const rect& c) {
                return c.cx() > t.box.x0 && c.cx() < t.box.x1 && c.cy() > t.box.y0 && c.cy() < t.box.y1;
            }))
            return true;
        // Bars standing on an axis that reach into the table's rows (a
        // stacked chart's value labels lined up in rows and columns): the
        // table is the chart's labels.
        table reach = t;
        for (const shape& sh : shapes)
            if (sh.fill && overlaps(sh.box, t.box)) reach.box.add(sh.box);
        return (reach.box.y0 < t.box.y0 || reach.box.y1 > t.box.y1 || reach.box.x0 < t.box.x0 ||
                reach.box.x1 > t.box.x1) &&
               bar_chart(reach, shapes, lines);
    };
    tables.erase(std::remove_if(tables.begin(), tables.end(), on_chart), tables.end());
    // Text aligned round a drawn part (the names beside its pins either
    // way, the numbers on its body) is the part's labels, no table without
    // rules. (A table inside a frame reaches past neither of its sides.)
    const std::vector<rect> bodies = labelled_bodies(shapes);
    tables.erase(std::remove_if(
                     tables.begin(), tables.end(),
                     [&](const table& t) {
                         const rect& r = t.box;
                         return t.borders.empty() &&
                                std::any_of(bodies.begin(), bodies.end(), [&](const rect& b) {
                                    return b.cx() > r.x0 && b.cx() < r.x1 && b.cy() > r.y0 && b.cy() < r.y1 &&
                                           ((r.x0 < b.x0 && r.x1 > b.x1) || (r.y0 < b.y0 && r.y1 > b.y1));
                                });
                     }),
                 tables.end());
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [&](const table& t) { return across_panel(t, shapes, lines); }),
                 tables.end());
    // A grid standing whole inside another's frame (a plan's rooms inside
    // the sheet's border) has no place in the outer table: after it, it
    // would stand empty, its text kept by the outer's cells. It is drawn.
    std::vector<table> whole;
    for (const table& t : tables)
        if (std::none_of(tables.begin(), tables.end(),
                         [&](const table& o) { return &o != &t && inside(t.box, o.box, kTableSlack); }))
            whole.push_back(t);
    tables = std::move(whole);
    for (table& t : tables) take_row_labels(t, tables, lines);
    return tables;
}

// Underlines and strikes among the rules no table claims (a rule under a
// table's heading is the table's); the shapes they took leave `shapes`.
// The rest keep the order they were painted in: a ground painted under a
// form's check box that runs out of the table would else come over it.
void decorate_loose_text(std::vector<text_line>& lines, std::vector<shape>& shapes,
                         const std::vector<table>& tables, float page_width) {
    if (shapes.size() > kMaxDecoratedShapes) return;
    std::vector<char> in_table(shapes.size(), 0);
    for (size_t i = 0; i < shapes.size(); i++)
        in_table[i] = std::any_of(tables.begin(), tables.end(),
                                  [&](const table& t) { return inside(shapes[i].box, t.box, kTableSlack); });
    apply_decorations(lines, shapes, page_width, &in_table);
}

// What a cell's lines are aligned against: the cell, or the lines' own
// measure where the white between them and the cell's side is room kept
// to what stands beside (against the cell, the text beside a floated box,
// its lines all starting past that white and reaching the far edge, read
// as set flush right, lines short of the cell's edge by it as ragged, and
// a pull quote's lines of other widths as centred).
rect text_measure(const table_cell& cell, const std::vector<text_line>& lines) {
    if (!cell.own_measure || lines.empty()) return cell.box;
    rect m = lines[0].box;
    for (const text_line& l : lines) m.add(l.box);
    return {std::max(cell.box.x0, m.x0), cell.box.y0, std::min(cell.box.x1, m.x1), cell.box.y1};
}

// The paragraphs of a cell's lines, set against its text's measure.
std::vector<paragraph> cell_paragraphs(const table_cell& cell, const std::vector<text_line>& lines) {
    const rect measure = text_measure(cell, lines);
    std::vector<paragraph> out = build_paragraphs(lines, measure, true);
    for (paragraph& p : out) {
        p.left_indent += measure.x0 - cell.box.x0;
        p.right_indent += cell.box.x1 - measure.x1;
        p.column = cell.box;
    }
    return out;
}

// A line's text without the spaces at its ends.
std::u32string trimmed(const text_line& l) {
    std::u32string s = l.text();
    const size_t a = s.find_first_not_of(U' '), b = s.find_last_not_of(U' ');
    return a == std::u32string::npos ? std::u32string() : s.substr(a, b + 1 - a);
}

// Head cells of a row broken alike over the same last line (each figure
// column's head over its unit, "Q3 2025" over "£000", the first column's
// cell empty): where one cell's
// paragraphs part over a line alone, another cell's paragraph of the row,
// set right or centred as that one is, whose last line stands on that
// line's baseline, the same words, and whose line over it stands on the
// baseline over the parting, breaks there too. Its first line may have
// had no room for the unit, and read as wrapped, one paragraph, which the
// document runs on as its measure allows.
void break_like_row(table& t) {
    struct parting {
        int row;
        float over, under;  // the baselines it stands between
        align alignment;
        std::u32string last;  // the words of the line alone under it
    };
    // Heads leave the first column's cell empty; a row that names its item
    // there holds a body's text, which may wrap in one cell and not beside.
    auto heads = [&](int row) {
        return std::none_of(t.cells.begin(), t.cells.end(), [&](const table_cell& c) {
            return c.col == 0 && c.row <= row && c.row + c.row_span > row && !c.paragraphs.empty() &&
                   std::any_of(c.paragraphs.begin(), c.paragraphs.end(),
                               [](const paragraph& p) { return !p.lines.empty(); });
        });
    };
    std::vector<parting> parts;
    for (const table_cell& c : t.cells)
        for (size_t k = 0; k + 1 < c.paragraphs.size() && heads(c.row); k++) {
            const paragraph &a = c.paragraphs[k], &b = c.paragraphs[k + 1];
            if (a.lines.empty() || b.lines.size() != 1 || a.alignment != b.alignment ||
                (a.alignment != align::right && a.alignment != align::centre))
                continue;
            parts.push_back({c.row, a.lines.back().baseline, b.lines.front().baseline, a.alignment,
                             trimmed(b.lines.front())});
        }
    if (parts.empty()) return;
    for (table_cell& c : t.cells) {
        std::vector<paragraph> out;
        for (paragraph& p : c.paragraphs) {
            const size_t n = p.lines.size();
            const bool alike =
                n >= 2 && std::any_of(parts.begin(), parts.end(), [&](const parting& q) {
                    return q.row == c.row && q.alignment == p.alignment &&
                           std::fabs(p.lines[n - 2].baseline - q.over) <= kCellBaselineTolerance &&
                           std::fabs(p.lines[n - 1].baseline - q.under) <= kCellBaselineTolerance &&
                           trimmed(p.lines[n - 1]) == q.last;
                });
            if (!alike) {
                out.push_back(std::move(p));
                continue;
            }
            const std::vector<text_line> over(p.lines.begin(), p.lines.end() - 1),
                under(p.lines.end() - 1, p.lines.end());
            // Its parts keep its setting: a line alone tells none.
            for (const std::vector<text_line>* part : {&over, &under})
                for (paragraph& q : cell_paragraphs(c, *part)) {
                    q.alignment = p.alignment;
                    q.left_indent = p.left_indent;
                    q.right_indent = p.right_indent;
                    q.first_indent = 0;
                    out.push_back(std::move(q));
                }
        }
        c.paragraphs = std::move(out);
    }
}

// Text inside a table goes to its cells, as paragraphs; answers the lines
// outside every table. A line of spaces only (tab stops drawn as blanks)
// holds no text and would only stand in the reading order as a column of
// its own: it goes.
std::vector<text_line> fill_cells(std::vector<text_line>& lines, std::vector<table>& tables) {
    std::vector<std::vector<std::vector<text_line>>> cell_lines(tables.size());
    std::vector<text_line> free_lines;
    for (text_line& l : lines) {
        bool taken = false;
        for (size_t t = 0; t < tables.size() && !taken; t++) {
            if (!overlaps(l.box, tables[t].box) ||
                !inside({l.box.cx(), l.box.cy(), l.box.cx(), l.box.cy()}, tables[t].box))
                continue;
            std::vector<std::vector<text_line>> shares;
            distribute_line(l, tables[t], shares);
            // A turned line across several cells (a spine's title down the
            // side of a box whose text makes a table) belongs to none of
            // them: it stands whole at its place.
            if (!l.horizontal &&
                std::count_if(shares.begin(), shares.end(), [](const auto& c) { return !c.empty(); }) > 1)
                break;
            cell_lines[t].resize(shares.size());
            for (size_t c = 0; c < shares.size(); c++)
                for (text_line& bit : shares[c]) cell_lines[t][c].push_back(std::move(bit));
            taken = true;
        }
        if (!taken && !blank(l)) free_lines.push_back(std::move(l));
    }
    for (size_t t = 0; t < tables.size(); t++) {
        table& tb = tables[t];
        cell_lines[t].resize(tb.cells.size());
        for (size_t c = 0; c < tb.cells.size(); c++) {
            std::vector<text_line>& cl = cell_lines[t][c];
            std::stable_sort(cl.begin(), cl.end(), [](const text_line& a, const text_line& b) {
                if (std::fabs(a.baseline - b.baseline) > kCellBaselineTolerance)
                    return a.baseline < b.baseline;
                return a.box.x0 < b.box.x0;
            });
            tb.cells[c].paragraphs = cell_paragraphs(tb.cells[c], cl);
        }
        // Paragraphs of one line take their alignment from their column.
        align_cell_paragraphs(tb);
        break_like_row(tb);
        if (tb.drawn_rows) place_cells_in_rows(tb);
    }
    return free_lines;
}

std::vector<picture> pictures_of(const rd_page& p) {
    std::vector<picture> out;
    for (size_t i = 0; i < p.n_images; i++) {
        const rd_image& ri = p.images[i];
        picture pic;
        pic.box = to_rect(ri.box);
        pic.frame = ri.rotation != 0 ? to_rect(ri.frame) : pic.box;
        pic.rotation = int16_t(ri.rotation);
        pic.pixel_width = ri.width;
        pic.pixel_height = ri.height;
        pic.format = ri.format == RD_IMAGE_PNG    ? image_format::png
                     : ri.format == RD_IMAGE_JPEG ? image_format::jpeg
                                                  : image_format::none;
        if (ri.length && ri.offset + ri.length <= p.n_image_bytes)
            pic.bytes.assign(p.image_bytes + ri.offset, p.image_bytes + ri.offset + ri.length);
        out.push_back(std::move(pic));
    }
    return out;
}

std::vector<link> links_of(const rd_page& p) {
    std::vector<link> out;
    for (size_t i = 0; i < p.n_links; i++) {
        const rd_link& rl = p.links[i];
        link l;
        l.box = to_rect(rl.box);
        l.kind = rl.kind;
        l.target_page = rl.target_page;
        l.target_y = rl.target_y;
        auto str = [&](size_t off) {
            return off < p.n_strings ? std::string(p.strings + off) : std::string();
        };
        l.uri = str(rl.uri);
        l.contents = str(rl.contents);
        l.author = str(rl.author);
        out.push_back(std::move(l));
    }
    return out;
}

// The boxes the reading order runs over: the free text lines first, then
// the tables, pictures and drawings, with what each box is.
struct flow_boxes {
    std::vector<rect> boxes;
    std::vector<flow_item> what;
    size_t n_lines = 0;
    rect all;  // bounds of them all
    // Bounds of the grounds and pictures the text stands over. They float
    // at their places, so they set no margin: a sidebar's panel or a
    // tinted page drawn to the page's edges would leave the text none.
    rect behind;
    // Drawings with text over them that are one ground (a shaded box, a
    // sidebar's panel): they float behind the text and take no part in the
    // reading order, where they would join the columns they lie under. A
    // figure of many parts with its labels stays, so its labels read row
    // by row.
    std::vector<size_t> backdrops;
    std::vector<size_t> backdrop_pictures;  // pictures with text over them, the same way
    // The top and foot of each ground that spans all the page's boxes
    // across (a poster's title banner, logos and all): the text on it
    // reads as one, apart from the columns under it, whose gutters may
    // run on through its white.
    std::vector<float> across_cuts;
    // Those of them floated beside the running text (a photo set to one
    // side of an article's column, the lines on its rows shortened).
    std::vector<rect> floats;
    // The boxes of those drawn as a frame round their text: its lines had
    // room up to the frame's inner edge.
    std::vector<rect> frames;
    // Per line: running text beside a figure (see running_beside).
    std::vector<char> beside_figure;
    // Per line: turned text in a side margin, clear of all else across (a
    // report's title up its edge, a stamp down it). It floats at its place
    // and sets no margin, nor cuts the body's rows into runs.
    std::vector<char> aside;
};

// A drawing whose largest filled shape covers most of it: a ground, not a
// figure of parts.
bool one_ground(const drawing& d) {
    float area = std::max(1.0f, d.box.width() * d.box.height()), largest = 0;
    for (const shape& s : d.shapes)
        if (s.fill) largest = std::max(largest, s.box.width() * s.box.height());
    return largest >= kGroundShare * area;
}

// A drawing framed by a rectangle drawn round it, square or rounded at its
// corners (a poster's bordered section, its heading on a band inside),
// that holds a panel of text: the frame stands behind that text as a
// ground does, so that it does not chain the text beside it into its own
// rows.
bool framed_ground(const drawing& d, long lines_inside) {
    if (lines_inside < kFramedLines) return false;
    return std::any_of(d.shapes.begin(), d.shapes.end(), [&](const shape& s) {
        return s.stroke && !s.fill && frame_path(s) && s.box.width() >= d.box.width() - kFrameSlack &&
               s.box.height() >= d.box.height() - kFrameSlack;
    });
}

// Grounds set side by side across the whole of a drawing, or one under the
// other down it (a folded leaflet's panels, each of its own colour), are
// its ground together where all the text over it stands on them: they
// meet, so they group as one drawing, with what is drawn over them (icons,
// a map). Rules or bars with text between them are no such ground.
bool panels_ground(const drawing& d, const std::vector<text_line>& lines) {
    const float area = std::max(1.0f, d.box.width() * d.box.height());
    std::vector<rect> panels;
    float covered = 0;
    for (const shape& s : d.shapes) {
        const rect& b = s.box;
        const bool across = b.width() >= kPanelSpan * d.box.width(),
                   down = b.height() >= kPanelSpan * d.box.height();
        if (!s.fill || (!across && !down) || b.width() * b.height() < kPanelShare * area) continue;
        const bool apart = std::none_of(panels.begin(), panels.end(), [&](const rect& o) {
            const float w = std::min(o.x1, b.x1) - std::max(o.x0, b.x0),
                        h = std::min(o.y1, b.y1) - std::max(o.y0, b.y0);
            return w > kEdgeTolerance && h > kEdgeTolerance;
        });
        if (!apart) continue;
        panels.push_back(b);
        covered += b.width() * b.height();
        if (panels.size() > kMostPanels) return false;
    }
    if (panels.size() < 2 || covered < kGroundShare * area) return false;
    return std::all_of(lines.begin(), lines.end(), [&](const text_line& l) {
        const rect mid = {l.box.cx(), l.box.cy(), l.box.cx(), l.box.cy()};
        return !inside(mid, d.box, 0) ||
               std::any_of(panels.begin(), panels.end(), [&](const rect& p) { return inside(mid, p, 0); });
    });
}

flow_boxes boxes_of(page_model& page, const std::vector<text_line>& free_lines) {
    flow_boxes fb;
    auto add = [&](const rect& r, flow_kind kind, size_t index) {
        fb.boxes.push_back(r);
        fb.what.push_back({kind, int(index), 0});
        // (Turned lines count once the rest is known: see the end.)
        if (kind != flow_kind::paragraph || free_lines[index].horizontal) fb.all.add(r);
    };
    auto holds_text = [&](const rect& r) {
        return std::any_of(free_lines.begin(), free_lines.end(),
                           [&](const text_line& l) {
                               return inside({l.box.cx(), l.box.cy(), l.box.cx(), l.box.cy()}, r, 0);
                           }) ||
               std::any_of(page.hidden.begin(), page.hidden.end(),
                           [&](const paragraph& h) {
                               return inside({h.box.cx(), h.box.cy(), h.box.cx(), h.box.cy()}, r, 0);
                           }) ||
               std::any_of(page.tables.begin(), page.tables.end(), [&](const table& t) {
                   // (A band behind a table without rules: a letterhead's
                   // blocks side by side.)
                   return t.borders.empty() && inside(t.box, r, 0);
               });
    };
    // A drawing of grounds for the text over it: one ground, or panels
    // that each span half the page one way and hold lines over them (a
    // header band over a sidebar's panel, drawn as one; not a line's
    // highlight) and make most of what it fills.
    auto lines_on = [&](const rect& r) {
        return std::count_if(free_lines.begin(), free_lines.end(), [&](const text_line& l) {
            return inside({l.box.cx(), l.box.cy(), l.box.cx(), l.box.cy()}, r, 0);
        });
    };
    auto framed = [&](const drawing& d) { return framed_ground(d, lines_on(d.box)); };
    auto ground = [&](const drawing& d) {
        if (!holds_text(d.box)) return false;
        if (one_ground(d) || panels_ground(d, free_lines) || framed(d)) return true;
        float filled = 0, panels = 0;
        for (const shape& s : d.shapes) {
            if (!s.fill) continue;
            const float area = s.box.width() * s.box.height();
            filled += area;
            if ((s.box.width() >= kPagePanelSpan * page.width ||
                 s.box.height() >= kPagePanelSpan * page.height) &&
                lines_on(s.box) >= kPagePanelLines)
                panels += area;
        }
        return panels > 0 && panels >= kGroundShare * filled;
    };
    // The figures of several parts, with the labels under them (a ground
    // with text over it is no figure).
    std::vector<rect> figures;
    if (page.drawings.size() <= kMaxStackLook)
        for (const drawing& d : page.drawings)
            if (d.shapes.size() > 1 && !d.highlight && !ground(d)) figures.push_back(d.box);
    std::vector<rect> holders, charts;
    for (const picture& pic : page.pictures) holders.push_back(pic.box);
    for (const drawing& d : page.drawings) {
        holders.push_back(d.box);
        // The ground of a printed web page's body, behind most of the page,
        // is no chart, though its navigation list's many short lines look
        // like a chart's labels.
        const bool page_ground = d.box.width() >= kPageGroundSpan * page.width &&
                                 d.box.height() >= kPageGroundSpan * page.height && ground(d);
        if (d.shapes.size() >= kChartParts && !d.highlight && !page_ground) charts.push_back(d.box);
    }
    const std::vector<rect> line_boxes = reading_boxes(free_lines, figures, holders, charts);
    fb.beside_figure = running_beside(free_lines, figures, holders);
    for (size_t i = 0; i < free_lines.size(); i++) add(line_boxes[i], flow_kind::paragraph, i);
    fb.n_lines = fb.boxes.size();
    for (size_t t = 0; t < page.tables.size(); t++) add(page.tables[t].box, flow_kind::table, t);
    // A picture lying in a table (a stroke over a cell's text) stands
    // there too, where a paragraph of its own after the table would not.
    auto in_table = [&](const rect& r) {
        return std::any_of(page.tables.begin(), page.tables.end(),
                           [&](const table& t) { return inside(r, t.box, kEdgeTolerance); });
    };
    auto over_cell_text = [&](const rect& r) {
        for (const table& t : page.tables) {
            if (!inside(r, t.box, kEdgeTolerance)) continue;
            for (const table_cell& c : t.cells)
                for (const paragraph& p : c.paragraphs)
                    for (const text_line& l : p.lines)
                        if (inside({l.box.cx(), l.box.cy(), l.box.cx(), l.box.cy()}, r, 0)) return true;
        }
        return false;
    };
    // A picture laid over another picture or a drawing, or under one (a
    // slide's ground with bands and pictures over it): only at their page
    // places do the two keep standing one over the other; in the flow they
    // would stack down the page, one under the other.
    auto cross = [](const rect& a, const rect& b) {
        return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > kEdgeTolerance &&
               std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > kEdgeTolerance;
    };
    const bool few = page.pictures.size() + page.drawings.size() <= kMaxStackLook;
    // (A ground under a picture in a column of text, a leaflet's panel,
    // leaves it in the flow like the panel's text.)
    std::vector<char> grounds;
    auto stacked = [&](size_t i, bool in_column) {
        if (!few) return false;
        const rect& r = page.pictures[i].box;
        for (size_t o = 0; o < page.pictures.size(); o++)
            if (o != i && cross(r, page.pictures[o].box)) return true;
        if (in_column && grounds.empty())
            for (const drawing& d : page.drawings) grounds.push_back(ground(d));
        for (size_t d = 0; d < page.drawings.size(); d++)
            if (cross(r, page.drawings[d].box) && !(in_column && grounds[d])) return true;
        return false;
    };
    // One that lies over a larger drawing stands in front of it.
    auto over_drawing = [&](const rect& r) {
        return few && std::any_of(page.drawings.begin(), page.drawings.end(), [&](const drawing& d) {
                   return cross(r, d.box) && d.box.width() * d.box.height() > r.width() * r.height();
               });
    };
    for (size_t i = 0; i < page.pictures.size(); i++) {
        picture& pic = page.pictures[i];
        const bool ground = holds_text(pic.box);
        const bool cell = in_table(pic.box), mark = small_mark(pic.box);
        const bool in_column = !ground && !cell && in_text_column(pic.box, free_lines);
        const bool with_text = ground || cell || (beside_text(pic.box, free_lines) && !in_column) || mark;
        if (with_text || stacked(i, in_column)) {
            pic.behind = true;
            // Text beside it does not keep it behind: only text under it
            // (a form's ground, a stroke over a cell's words) does. A
            // framed box's picture beside the running text, or a note's
            // icon on its box's fill, would else be hidden under the fill.
            pic.front =
                !ground && !(cell && over_cell_text(pic.box)) && pic.rotation == 0 && over_drawing(pic.box);
            fb.backdrop_pictures.push_back(i);
            // (A mark beside the text, not under it, still holds its
            // margin: the lines keep the room they have up to it.)
            (ground ? fb.behind : fb.all).add(pic.box);
            if (!ground && !cell && !mark) fb.floats.push_back(pic.box);
        } else
            add(pic.box, flow_kind::picture, i);
    }
    // A rule down a gutter (a newspaper's column rule) parts the columns
    // as the white does: it is read where its top comes, and its box no
    // longer fills the gutter.
    std::vector<float> heights;
    for (const text_line& l : free_lines)
        if (l.horizontal) heights.push_back(l.box.height());
    float line_height = kSingleLinePitch * 10;
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
        line_height = std::max(1.0f, heights[heights.size() / 2]);
    }
    auto column_rule = [&](const rect& r) {
        return r.width() <= kColumnRuleWidth && r.height() >= kColumnRuleLines * line_height;
    };
    for (size_t i = 0; i < page.drawings.size(); i++) {
        const rect& d = page.drawings[i].box;
        if (ground(page.drawings[i])) {
            page.drawings[i].behind = true;
            fb.backdrops.push_back(i);
            if (d.x0 <= fb.all.x0 && d.x1 >= fb.all.x1 && lines_on(d) >= kBannerLines) {
                fb.across_cuts.push_back(d.y0);
                fb.across_cuts.push_back(d.y1);
            }
            fb.behind.add(d);
            if (framed(page.drawings[i])) fb.frames.push_back(d);
        } else if (column_rule(d)) {
            fb.backdrops.push_back(i);
            fb.all.add(d);
        } else
            add(d, flow_kind::drawing, i);
    }
    const rect rest = fb.all;
    fb.aside.assign(fb.n_lines, 0);
    for (size_t i = 0; i < fb.n_lines; i++) {
        if (free_lines[i].horizontal) continue;
        const rect& b = fb.boxes[i];
        const bool margin =
            !rest.empty() && (b.x1 <= rest.x0 + kEdgeTolerance || b.x0 >= rest.x1 - kEdgeTolerance);
        if (margin)
            fb.aside[i] = 1;
        else
            fb.all.add(b);
    }
    return fb;
}

// Whether run r has another run beside it (the middle one of three columns
// too): then it is a column of its own. Pages of thousands of scattered
// runs (a map's labels) skip this pairwise look: their runs read as they
// are.
bool run_beside(const std::vector<column_run>& runs, size_t r) {
    if (runs.size() > kMaxPairedRuns) return false;
    const rect& a = runs[r].box;
    for (size_t o = 0; o < runs.size(); o++) {
        const rect& b = runs[o].box;
        float overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        bool apart = b.x1 <= a.x0 + kEdgeTolerance || b.x0 >= a.x1 - kEdgeTolerance;
        if (o != r && apart && overlap > kBesideOverlap * std::min(a.height(), b.height())) return true;
    }
    return false;
}

// Space above the run's first paragraph: none for a column that follows
// one beside it (the text goes on where that one ended); else from
// whatever ends above it in the runs before (a title over columns, the
// columns over a line across the page), never from the foot of a column
// beside. Answers the y the space counts from.
float run_top(const std::vector<column_run>& runs, size_t r, bool has_neighbour) {
    const rect& a = runs[r].box;
    float above = a.y0;
    bool few_runs = runs.size() <= kMaxPairedRuns;
    if (!few_runs) return above;
    bool follows = false;
    for (size_t o = 0; o < r && has_neighbour; o++) {
        const rect& b = runs[o].box;
        float overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        follows = follows || (b.x1 <= a.x0 + kEdgeTolerance &&
                              overlap > kBesideOverlap * std::min(a.height(), b.height()));
    }
    if (follows) return above;
    float best = -1e9f;
    for (size_t o = 0; o < r; o++)
        if (runs[o].box.y1 <= a.y0 + kEdgeTolerance && runs[o].box.y1 > best &&
            (!has_neighbour || std::min(runs[o].box.x1, a.x1) > std::max(runs[o].box.x0, a.x0)))
            best = runs[o].box.y1;
    if (best > -1e9f) above = std::min(a.y0, best);
    return above;
}

// One column run into the page's flow: its lines grouped into paragraphs
// between the other items, which stand where they come.
// `body`, where not empty, bounds what the page holds but its edge lines.
// `text` bounds the page's text a run over its middle is aligned against.
void add_run(const column_run& run, bool has_neighbour, float above, int column, const flow_boxes& fb,
             const rect& body, const rect& text, const std::vector<text_line>& free_lines, page_model& page) {
    std::vector<text_line> pending;
    // A small drawing or picture standing within the row just read (a
    // root sign, a fraction's bar, the bars of an absolute value) goes in
    // after the paragraph: it must not cut the row's text in two. Each
    // keeps the baseline of its row, so that it follows that row's
    // paragraph rather than the paragraphs under it (an inline box to write
    // in would else be anchored far down the page, perhaps on the next).
    std::vector<std::pair<int, float>> held;
    size_t released = 0;
    auto release = [&](float baseline) {
        for (; released < held.size() && held[released].second <= baseline + kEdgeTolerance; released++) {
            flow_item f = fb.what[size_t(held[released].first)];
            f.column = column;
            page.flow.push_back(f);
        }
    };
    // A drawing floats and takes no room in the output: the lines read
    // after it that stand beside it (a chart's labels, read where its top
    // comes) count their space from what stands over them, not from its
    // foot, else the labels beside the figure close up.
    float beside_from = 0, beside_until = -1e9f;
    auto flush = [&]() {
        if (pending.empty()) return;
        // A run over the middle of the page (titles, a single column) is
        // aligned against the page's text: its own box may be no wider
        // than its widest line.
        rect ref = run.box;
        // (Where the page's edge lines reach past its body on both sides,
        // its centred text was wrapped to the body's measure.)
        float body_inset = 0;
        if (run.box.x0 < text.cx() && run.box.x1 > text.cx() && !has_neighbour) {
            ref.x0 = text.x0;
            ref.x1 = text.x1;
            if (!body.empty()) body_inset = std::max(0.0f, std::min(body.x0 - ref.x0, ref.x1 - body.x1));
        }
        // Lines in a frame had room up to its inner edge, as far in from
        // its right as they stand from its left: unless they were wrapped
        // to a column of their own, with another beside them in the frame
        // (a ticket's small print in two columns). Their lines fill their
        // run's width, most of them.
        size_t filled = 0;
        for (const text_line& l : pending)
            if (l.box.width() >= kRunFilled * run.box.width()) filled++;
        const bool wrapped = has_neighbour && filled >= kRunWrappedLines &&
                             float(filled) >= kRunFilledShare * float(pending.size());
        for (const rect& f : fb.frames) {
            float x0 = 1e9f, top = 1e9f, bottom = -1e9f;
            for (const text_line& l : pending) {
                x0 = inside({l.box.cx(), l.box.cy(), l.box.cx(), l.box.cy()}, f, 0) ? std::min(x0, l.box.x0)
                                                                                    : -1e9f;
                top = std::min(top, l.box.y0);
                bottom = std::max(bottom, l.box.y1);
            }
            const bool beside =
                wrapped &&
                std::any_of(fb.boxes.begin(), fb.boxes.begin() + long(fb.n_lines), [&](const rect& b) {
                    return b.y1 > top && b.y0 < bottom && b.x0 >= ref.x1 - kEdgeTolerance && b.x1 <= f.x1;
                });
            if (x0 >= f.x0 && !beside) ref.x1 = std::max(ref.x1, f.x1 - (x0 - f.x0));
        }
        ref.y0 = pending.front().box.y0 < beside_until ? std::min(above, beside_from) : above;
        beside_until = -1e9f;
        bool side_by_side = run.box.width() < kSideBySideWidth * fb.all.width() || has_neighbour;
        // The white left of these lines ends at the nearest item on their
        // rows, or at the page's text edge (a lone line has no breaks to
        // judge by it).
        // The white right of them ends at the nearest item on their rows
        // (a block beside), if any.
        float free_x0 = std::min(ref.x0, fb.all.x0), free_x1 = -1e9f;
        if (pending.size() > 1) {
            float top = pending.front().box.y0, bottom = pending.front().box.y1;
            for (const text_line& l : pending) {
                top = std::min(top, l.box.y0);
                bottom = std::max(bottom, l.box.y1);
            }
            float right = 1e9f, left_x0 = 1e9f;
            for (const rect& b : fb.boxes) {
                if (b.y1 <= top || b.y0 >= bottom) continue;
                if (ref.x0 > fb.all.x0 && b.x1 <= ref.x0 + kEdgeTolerance) {
                    free_x0 = std::max(free_x0, b.x1);
                    left_x0 = std::min(left_x0, b.x0);
                }
                if (b.x0 >= ref.x1 - kEdgeTolerance) right = std::min(right, b.x0);
            }
            if (right < 1e9f)
                free_x1 = right;
            else if (has_neighbour && left_x0 < free_x0 &&
                     free_x0 - left_x0 <= kSamePitchWidth * ref.width()) {
                // The last of columns set at one pitch (an index's): its
                // lines had room up to where a next column would start, a
                // pitch on from where they start beside the column before
                // (the run may reach further left under it: a folio
                // centred under the columns).
                float lines_x0 = 1e9f;
                for (const text_line& l : pending)
                    if (l.box.x0 < lines_x0 &&
                        std::any_of(fb.boxes.begin(), fb.boxes.end(), [&](const rect& b) {
                            return b.y1 > l.box.y0 && b.y0 < l.box.y1 && b.x1 <= ref.x0 + kEdgeTolerance;
                        }))
                        lines_x0 = l.box.x0;
                free_x1 = std::min(page.width, 2 * (lines_x0 < 1e9f ? lines_x0 : ref.x0) - left_x0);
            } else if (!has_neighbour && page.width <= page.height)
                // Nothing beside them on their rows: they had room up to
                // the page's text edge, so a line ending well short of a
                // wider line over it (a letterhead's name over its address
                // lines) was ended there, not wrapped. (A slide's lines
                // are judged against the slide's own edge.)
                free_x1 = std::max(ref.x1, text.x1);
        }
        auto emit = [&](const std::vector<text_line>& lines, const rect& measure, float left_white,
                        float right_white) {
            for (paragraph& para : build_paragraphs(lines, measure, false, left_white, right_white,
                                                    body_inset, page.width, page.width > page.height)) {
                para.in_column = side_by_side;
                above = para.box.y1;
                page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), column});
                const float last = para.lines.empty() ? para.box.y1 : para.lines.back().baseline;
                page.paragraphs.push_back(std::move(para));
                release(last);
            }
        };
        // A picture floated into the run's measure ends the lines on its
        // rows at its edge: they wrap there, and read against the whole
        // measure each would end short and stand as a paragraph of its
        // own. Each stretch of lines beside one reads against its own
        // measure, up to the picture. (Lines beside a picture on their
        // left start in from the column's edge together: they read as
        // one indented text as they are.)
        std::vector<float> cuts(pending.size(), ref.x1);
        for (size_t i = 0; i < pending.size(); i++) {
            const rect& b = pending[i].box;
            if (!pending[i].horizontal) continue;
            for (const rect& f : fb.floats) {
                const float shared = std::min(f.y1, b.y1) - std::max(f.y0, b.y0);
                if (shared >= kFloatRowShare * std::min(b.height(), f.height()) &&
                    f.x0 >= b.x1 - kEdgeTolerance && f.x0 < ref.x1 - kEdgeTolerance)
                    cuts[i] = std::min(cuts[i], f.x0);
            }
        }
        for (size_t i = 0; i < pending.size();) {
            size_t end = i + 1;
            while (end < pending.size() && cuts[end] == cuts[i]) end++;
            // Lines wrapped there: more than one, set close as a
            // paragraph's (rows of labels spaced apart each stand alone),
            // the widest ending within a few of their sizes of the picture
            // (a name set centred beside a portrait keeps the whole
            // measure).
            rect own;
            float size = 1;
            std::vector<float> steps;
            for (size_t k = i; k < end; k++) {
                own.add(pending[k].box);
                size = std::max(size, pending[k].size());
                if (k > i) steps.push_back(pending[k].baseline - pending[k - 1].baseline);
            }
            bool wrapped = end - i > 1 && own.x1 >= cuts[i] - kFloatGutterEm * size;
            if (wrapped) {
                std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
                wrapped = steps[steps.size() / 2] <= kFloatStepEm * size;
            }
            for (size_t k = i; k < end && !wrapped; k++) cuts[k] = ref.x1;
            i = end;
        }
        for (size_t i = 0; i < pending.size();) {
            size_t end = i + 1;
            while (end < pending.size() && cuts[end] == cuts[i]) end++;
            const std::vector<text_line> lines(pending.begin() + long(i), pending.begin() + long(end));
            rect measure = ref;
            if (i > 0) measure.y0 = above;
            float right_white = free_x1;
            if (cuts[i] != ref.x1) {
                // The lines reach their measure; the white beside them
                // ends at the picture.
                measure.x1 = ref.x0;
                for (const text_line& l : lines)
                    measure.x1 = std::max(measure.x1, std::min(l.box.x1, cuts[i]));
                right_white = cuts[i];
            }
            emit(lines, measure, free_x0, right_white);
            i = end;
        }
        pending.clear();
        release(std::numeric_limits<float>::infinity());
        held.clear();
        released = 0;
    };
    // Whether `b` stands beside `r`, on its rows, clear of it across. Text
    // set right against a drawn box (a full stop after a box to write in)
    // touches its stroke, which the box's bounds take in: that is beside.
    auto beside = [](const rect& r, const rect& b) {
        return std::min(r.y1, b.y1) > std::max(r.y0, b.y0) &&
               (b.x0 >= r.x1 - kEdgeTolerance || b.x1 <= r.x0 + kEdgeTolerance);
    };
    for (size_t k = 0; k < run.items.size(); k++) {
        const int item = run.items[k];
        if (size_t(item) < fb.n_lines) {
            pending.push_back(free_lines[size_t(item)]);
            if (size_t(item) < fb.beside_figure.size())
                pending.back().beside_figure = fb.beside_figure[size_t(item)];
            continue;
        }
        const rect& r = fb.boxes[size_t(item)];
        // A highlight behind words is their runs' colour, no item between
        // lines: read where its top comes, ahead of the line it marks (a
        // marked word that starts a line), it would cut the paragraph.
        const flow_item& what = fb.what[size_t(item)];
        if (!pending.empty() && what.kind == flow_kind::drawing &&
            size_t(what.index) < page.drawings.size() && page.drawings[size_t(what.index)].highlight) {
            held.emplace_back(item, r.cy());
            continue;
        }
        if (!pending.empty() && pending.back().horizontal && fb.what[size_t(item)].kind != flow_kind::table &&
            r.height() <= kInRowItem * pending.back().box.height() && r.cy() > pending.back().box.y0 &&
            r.cy() < pending.back().box.y1) {
            held.emplace_back(item, pending.back().baseline);
            continue;
        }
        // So does a drawing or picture read where its top comes among the
        // lines of a block beside it (a letterhead's logo beside the
        // address): cut there, the block's rows could not join the large
        // piece set beside them on the other side. So does a box to write
        // in drawn round the next line, beside the last (a form's answer
        // boxes along a row): cut at each, the row's answers would stand
        // one under another.
        const rect* next = k + 1 < run.items.size() && size_t(run.items[k + 1]) < fb.n_lines
                               ? &fb.boxes[size_t(run.items[k + 1])]
                               : nullptr;
        if (!pending.empty() && fb.what[size_t(item)].kind != flow_kind::table && next &&
            beside(r, pending.back().box) &&
            (beside(r, *next) || (inside(*next, r, 0) && r.height() <= 2 * kInRowItem * next->height()))) {
            held.emplace_back(item, pending.back().baseline);
            continue;
        }
        // So does a small box drawn round words of the next line, over its
        // text rather than before it (a keyboard key at a wrapped line's
        // start): read where its top comes, it cut the item it stands in
        // after its first line. It stays with the next line's row. (A rule
        // over a note is flat, no box round words: it parts the note. A
        // mark set before the line's text, a bullet or a form's option
        // circle, opens a row of its own.)
        if (!pending.empty() && pending.back().horizontal && fb.what[size_t(item)].kind != flow_kind::table &&
            next && r.height() <= kInRowItem * next->height() &&
            r.height() >= kInNextRowShare * next->height() && r.cy() > next->y0 && r.cy() < next->y1 &&
            r.x0 >= next->x0 - kInNextRowShare * next->height() &&
            std::min(r.x1, next->x1) - std::max(r.x0, next->x0) >= kInNextRowShare * r.width() &&
            free_lines[size_t(run.items[k + 1])].horizontal) {
            held.emplace_back(item, free_lines[size_t(run.items[k + 1])].baseline);
            continue;
        }
        flush();
        flow_item f = fb.what[size_t(item)];
        f.column = column;
        page.flow.push_back(f);
        beside_until = -1e9f;
        if (f.kind == flow_kind::drawing) {
            beside_from = above;
            beside_until = r.y1;
        }
        // The next paragraph's space counts from the item's foot.
        if (fb.boxes[size_t(item)].y1 > above) above = fb.boxes[size_t(item)].y1;
    }
    flush();
}

// Reading order over text lines, tables, pictures and drawings: the
// page's flow, its paragraphs built run by run.
// Whether line l is one of the page's edge lines (take_page_heads).
bool edge_line(const text_line& l, const std::vector<rect>& edges) {
    return std::any_of(edges.begin(), edges.end(), [&](const rect& b) {
        return b.x0 == l.box.x0 && b.y0 == l.box.y0 && b.x1 == l.box.x1 && b.y1 == l.box.y1;
    });
}

// The reading order of the page's flow boxes, its edge lines apart: the
// body is cut into its columns without them (a head over a page that
// holds little would be cut with it), and the head band reads first, the
// foot band last, each with the column next to it (it reads on into that
// column no more than a head set over it would); turned text in a side
// margin reads after them all. `columns` answers the column of each run.
std::vector<column_run> order_with_edges(const flow_boxes& fb, const std::vector<text_line>& free_lines,
                                         const std::vector<rect>& edges, float page_height,
                                         std::vector<int>& columns) {
    std::vector<rect> body;
    std::vector<int> index;
    column_run head, foot, aside;
    for (size_t i = 0; i < fb.boxes.size(); i++) {
        if (i < fb.n_lines && fb.aside[i]) {
            aside.box.add(fb.boxes[i]);
            aside.items.push_back(int(i));
            continue;
        }
        if (i >= fb.n_lines || !edge_line(free_lines[i], edges)) {
            body.push_back(fb.boxes[i]);
            index.push_back(int(i));
            continue;
        }
        column_run& run = fb.boxes[i].cy() < page_height / 2 ? head : foot;
        run.box.add(fb.boxes[i]);
        run.items.push_back(int(i));
    }
    // (A page of nothing but its edge lines reads as it would without.)
    const bool apart = (!head.items.empty() || !foot.items.empty() || !aside.items.empty()) &&
                       std::any_of(index.begin(), index.end(), [&](int i) { return size_t(i) < fb.n_lines; });
    const bool right_to_left = right_to_left_page(free_lines);
    // Which boxes cut are lines set in a fixed-pitch face (a listing's),
    // displayed equations' numbers or tables.
    std::vector<char> fixed;
    for (size_t k = 0; k < (apart ? index.size() : fb.boxes.size()); k++) {
        const size_t i = apart ? size_t(index[k]) : k;
        char marks = 0;
        if (i < fb.n_lines && free_lines[i].fixed_pitch) marks |= kFixedPitchBox;
        if (i < fb.n_lines && equation_number(free_lines[i])) marks |= kEquationNumberBox;
        if (fb.what[i].kind == flow_kind::table) marks |= kTableBox;
        fixed.push_back(marks);
    }
    // Whether lines share a row is read from their letters' height: a tall
    // bracket hanging into the line under it would join the two.
    std::vector<rect> text;
    for (size_t k = 0; k < (apart ? index.size() : fb.boxes.size()); k++) {
        const size_t i = apart ? size_t(index[k]) : k;
        rect r = fb.boxes[i];
        if (i < fb.n_lines) {
            const rect t = text_height_box(free_lines[i]);
            r.y0 = std::max(r.y0, t.y0);
            r.y1 = std::min(r.y1, t.y1);
        }
        text.push_back(r);
    }
    // A list item's label hangs out left of its text, into the white before
    // it: in a column beside another, into the gutter, which it would close
    // (the right column's labels stand closer to the left column's text
    // than its lines do). The columns are cut at their text.
    std::vector<rect> cut = apart ? body : fb.boxes;
    const std::vector<float> hang = hanging_text_xs(free_lines);
    for (size_t k = 0; k < cut.size(); k++) {
        const size_t i = apart ? size_t(index[k]) : k;
        const float x0 = i < fb.n_lines && i < hang.size() ? hang[i] : -1;
        if (x0 > cut[k].x0 && x0 < cut[k].x1) {
            cut[k].x0 = x0;
            text[k].x0 = std::max(text[k].x0, x0);
        }
    }
    std::vector<column_run> runs = order_reading(cut, 4.0f, right_to_left, fixed, text, fb.across_cuts);
    // Each run holds its labels again where they stand clear of the run
    // beside it on the left; a label over that run's last letter would make
    // the two overlap, and they would read as no columns.
    const std::vector<column_run> cut_runs = runs;
    for (column_run& r : runs) {
        float beside = -1e9f;
        for (const column_run& o : cut_runs)
            if (o.box.x1 <= r.box.x0 && std::min(o.box.y1, r.box.y1) > std::max(o.box.y0, r.box.y0))
                beside = std::max(beside, o.box.x1);
        for (int i : r.items) {
            const rect& b = apart ? body[size_t(i)] : fb.boxes[size_t(i)];
            if (b.x0 > beside) r.box.add(b);
        }
    }
    columns.clear();
    for (size_t r = 0; r < runs.size(); r++) columns.push_back(int(r));
    if (!apart) return runs;
    for (column_run& r : runs)
        for (int& i : r.items) i = index[size_t(i)];
    // Each band spans the page's text, as it would as the first (last)
    // band of a run.
    rect all;
    for (size_t i = 0; i < fb.boxes.size(); i++)
        if (i >= fb.n_lines || !fb.aside[i]) all.add(fb.boxes[i]);
    for (column_run* r : {&head, &foot}) {
        std::stable_sort(r->items.begin(), r->items.end(), [&](int a, int b) {
            const rect &x = fb.boxes[size_t(a)], &y = fb.boxes[size_t(b)];
            return right_to_left ? x.x1 > y.x1 : x.x0 < y.x0;
        });
        r->box.x0 = std::min(r->box.x0, all.x0);
        r->box.x1 = std::max(r->box.x1, all.x1);
    }
    if (!head.items.empty()) {
        runs.insert(runs.begin(), std::move(head));
        columns.insert(columns.begin(), 0);
    }
    if (!foot.items.empty()) {
        runs.push_back(std::move(foot));
        columns.push_back(columns.empty() ? 0 : columns.back());
    }
    if (!aside.items.empty()) {
        runs.push_back(std::move(aside));
        columns.push_back(columns.empty() ? 0 : columns.back());
    }
    return runs;
}

void order_page(const std::vector<text_line>& free_lines, page_model& page, const std::vector<rect>& edges,
                const std::vector<rect>& close_edges) {
    flow_boxes fb = boxes_of(page, free_lines);
    std::vector<int> columns;
    std::vector<column_run> runs = order_with_edges(fb, free_lines, edges, page.height, columns);
    // What the page holds but its edge lines, where those reach past it
    // on both sides (a browser's running head and foot at the page's
    // edges, the body set in from them).
    rect body, heads;
    // The same, the edge bands set close to the body counted with the
    // edge lines: a word processor's header sits tight over the text, and
    // is told a running head only once all pages are read.
    rect core, near;
    for (size_t i = 0; i < fb.boxes.size() && !(edges.empty() && close_edges.empty()); i++)
        if (i >= fb.n_lines || !fb.aside[i]) {
            const bool edge = i < fb.n_lines && edge_line(free_lines[i], edges);
            if (!edges.empty()) (edge ? heads : body).add(fb.boxes[i]);
            (edge || (i < fb.n_lines && edge_line(free_lines[i], close_edges)) ? near : core)
                .add(fb.boxes[i]);
        }
    // Edge lines far past the body on one side only (a head centred on the
    // page over the one column a book's last page fills) tell nothing of
    // the body's measure: its text aligns against itself, else its
    // justified lines all stop short of the head's end.
    rect text = fb.all;
    const float past = kHeadPastBody * core.width();
    const bool past_left = near.x0 + past < core.x0;
    const bool past_right = near.x1 - past > core.x1;
    if (!near.empty() && !core.empty() && past_left != past_right) text = core;
    if (heads.empty() || heads.x0 >= body.x0 || heads.x1 <= body.x1) body = rect();
    for (size_t r = 0; r < runs.size(); r++) {
        bool has_neighbour = run_beside(runs, r);
        // (The head and foot bands themselves keep to the whole page's; so
        // does a run of nothing but a band set close to the body.)
        auto line_in = [&](const std::vector<rect>& in) {
            return [&](int i) { return size_t(i) < fb.n_lines && edge_line(free_lines[size_t(i)], in); };
        };
        const bool band = std::any_of(runs[r].items.begin(), runs[r].items.end(), line_in(edges)) ||
                          (!close_edges.empty() &&
                           std::all_of(runs[r].items.begin(), runs[r].items.end(), line_in(close_edges)));
        add_run(runs[r], has_neighbour, run_top(runs, r, has_neighbour), columns[r], fb, body,
                band ? fb.all : text, free_lines, page);
    }
    // Each backdrop goes in before the first item that starts below its
    // top.
    auto insert_backdrop = [&](const rect& box, flow_kind kind, size_t index) {
        size_t at = 0;
        while (at < page.flow.size() && flow_item_box(page, page.flow[at]).y0 < box.y0 - kEdgeTolerance) at++;
        int column = at < page.flow.size() ? page.flow[at].column
                     : page.flow.empty()   ? 0
                                           : page.flow.back().column;
        page.flow.insert(page.flow.begin() + long(at), flow_item{kind, int(index), column});
    };
    for (size_t d : fb.backdrops) insert_backdrop(page.drawings[d].box, flow_kind::drawing, d);
    for (size_t i : fb.backdrop_pictures) insert_backdrop(page.pictures[i].box, flow_kind::picture, i);
    // A page of nothing but what stands behind (a scan with its words
    // hidden) keeps that as its bounds.
    page.text_box = fb.all.empty() ? fb.behind : fb.all;
}

// The lines a picture hides, taken out of `lines`, as paragraphs in
// reading order: they stand behind the picture, not in the page's flow,
// where they would show the scan's words a second time beside it.
std::vector<paragraph> take_hidden(std::vector<text_line>& lines) {
    std::vector<text_line> hidden, shown;
    for (text_line& l : lines)
        (!l.glyphs.empty() && l.glyphs.front().hidden ? hidden : shown).push_back(std::move(l));
    lines = std::move(shown);
    std::vector<paragraph> out;
    if (hidden.empty()) return out;
    std::vector<rect> boxes;
    boxes.reserve(hidden.size());
    for (const text_line& l : hidden) boxes.push_back(l.box);
    for (const column_run& run : order_reading(boxes, 4.0f, right_to_left_page(hidden))) {
        std::vector<text_line> run_lines;
        for (int i : run.items)
            if (i >= 0 && size_t(i) < hidden.size()) run_lines.push_back(std::move(hidden[size_t(i)]));
        for (paragraph& para : build_paragraphs(run_lines, run.box)) out.push_back(std::move(para));
    }
    return out;
}

// The paths a page draws around its form controls (a frame, a white
// ground): taken out with their places, so that no table is made of them;
// they stay drawings around the controls, which stand at the fields' own
// places, rather than a table in the flow away from them.
std::vector<std::pair<size_t, shape>> take_field_frames(std::vector<shape>& shapes, const rd_page& p) {
    constexpr float kFrameMargin = 4;
    std::vector<std::pair<size_t, shape>> out;
    if (p.n_fields == 0 || !p.fields) return out;
    auto frames_field = [&](const rect& b) {
        for (size_t i = 0; i < p.n_fields; i++) {
            const rd_field& f = p.fields[i];
            if (b.x0 <= f.box.x0 + 0.5f && b.y0 <= f.box.y0 + 0.5f && b.x1 >= f.box.x1 - 0.5f &&
                b.y1 >= f.box.y1 - 0.5f && f.box.x0 - b.x0 <= kFrameMargin &&
                f.box.y0 - b.y0 <= kFrameMargin && b.x1 - f.box.x1 <= kFrameMargin &&
                b.y1 - f.box.y1 <= kFrameMargin)
                return true;
        }
        return false;
    };
    // A check box or radio button is written as a box of its own: the
    // page's outline of it (a square, a circle) standing in the same place
    // would show a second frame beside it, so it goes.
    constexpr float kSamePlace = 2.5f;
    auto outlines_box = [&](const shape& s) {
        if (!s.stroke || (s.fill && s.fill_rgb != 0xFFFFFF)) return false;
        for (size_t i = 0; i < p.n_fields; i++) {
            const rd_field& f = p.fields[i];
            if ((f.kind == RD_FIELD_CHECK || f.kind == RD_FIELD_RADIO) &&
                std::fabs(s.box.x0 - f.box.x0) <= kSamePlace &&
                std::fabs(s.box.y0 - f.box.y0) <= kSamePlace &&
                std::fabs(s.box.x1 - f.box.x1) <= kSamePlace && std::fabs(s.box.y1 - f.box.y1) <= kSamePlace)
                return true;
        }
        return false;
    };
    size_t kept = 0, dropped = 0;
    for (size_t i = 0; i < shapes.size(); i++) {
        if (outlines_box(shapes[i]))
            dropped++;
        else if (frames_field(shapes[i].box))
            out.emplace_back(i - dropped, std::move(shapes[i]));
        else if (kept != i)
            shapes[kept++] = std::move(shapes[i]);
        else
            kept++;
    }
    shapes.resize(kept);
    return out;
}

// Puts the taken paths back in their places, in the page's drawing order.
void restore_field_frames(std::vector<shape>& shapes, std::vector<std::pair<size_t, shape>>& frames) {
    for (auto& [at, s] : frames)
        shapes.insert(shapes.begin() + std::ptrdiff_t(std::min(at, shapes.size())), std::move(s));
}

// Rules that head a table of blocks (signature lines over their labels)
// are its cells' borders now: their drawings go, and each border takes its
// rule's colour and width.
void take_heading_rules(table& t, std::vector<drawing>& drawings) {
    if (t.borders.empty()) return;
    for (size_t d = 0; d < drawings.size();) {
        const drawing& dr = drawings[d];
        segment* along = nullptr;
        for (segment& b : t.borders)
            if (b.horizontal() && dr.shapes.size() == 1 && std::fabs(dr.box.cy() - b.y0) < 1 &&
                std::fabs(dr.box.x0 - b.x0) < 1 && std::fabs(dr.box.x1 - b.x1) < 1)
                along = &b;
        if (!along) {
            d++;
            continue;
        }
        const shape& s = dr.shapes.front();
        along->rgb = s.stroke ? s.stroke_rgb : s.fill_rgb;
        along->width = s.stroke ? s.line_width : dr.box.height();
        drawings.erase(drawings.begin() + long(d));
    }
}

void build_page(const rd_page& p, int number, font_table& fonts, page_model& page) {
    page.number = number;
    page.width = p.width;
    page.height = p.height;
    std::vector<text_line> lines = lines_of(p, fonts);
    page.hidden = take_hidden(lines);
    // Before the tables: a ruled one beside them would take them in.
    std::vector<text_line> line_numbers = take_line_numbers(lines);
    std::vector<shape> shapes = shapes_of(p);
    std::vector<std::pair<size_t, shape>> frames = take_field_frames(shapes, p);
    join_drawn_leaders(lines, shapes);
    if (shapes.size() <= kMaxDecoratedShapes) join_dotted_rules(shapes, lines);
    // The page's edge lines stay out of the tables (they may be its
    // running heads) but are read as the rest of its text is.
    std::vector<rect> close_heads;
    std::vector<text_line> heads = take_page_heads(lines, shapes, p.width, p.height, &close_heads);
    // Check boxes and option circles drawn among words keep their room: the
    // words either side of one are no columns of a table.
    std::vector<rect> ticked;
    const std::vector<rect> drawn = drawn_marks(shapes, lines, &ticked);
    tab_across_marks(lines, drawn);
    tab_round_ticks(lines, ticked);
    join_across_marks(lines, drawn);
    const std::vector<rect> chip_blanks = join_across_chips(lines, shapes);
    {
        // The tables' rules are those that show; the drawings keep their
        // paths as drawn.
        const std::vector<shape> shown = strokes_shown(shapes);
        page.tables = find_tables(shown.empty() ? shapes : shown, lines, p.width, p.height, drawn);
    }
    // The chips' letters are words of their own to a reader of the text.
    if (!chip_blanks.empty())
        for (text_line& l : lines)
            for (glyph& g : l.glyphs)
                if (g.c == 0xA0 && std::any_of(chip_blanks.begin(), chip_blanks.end(), [&](const rect& b) {
                        return b.x0 == g.box.x0 && b.y0 == g.box.y0 && b.x1 == g.box.x1 && b.y1 == g.box.y1;
                    }))
                    g.c = U' ';
    // Numbers each in a cell the grid draws round it (a sheet printed with
    // its row headings) are the table's text, not the page's line numbers.
    for (size_t k = line_numbers.size(); k-- > 0;)
        if (std::any_of(page.tables.begin(), page.tables.end(),
                        [&](const table& t) { return in_drawn_cell(t, line_numbers[k].box); })) {
            lines.push_back(std::move(line_numbers[k]));
            line_numbers.erase(line_numbers.begin() + long(k));
        }
    std::vector<rect> head_boxes;
    for (text_line& l : heads) {
        head_boxes.push_back(l.box);
        lines.push_back(std::move(l));
    }
    restore_field_frames(shapes, frames);
    take_drawn_bullets(lines, shapes, &page.tables);
    decorate_loose_text(lines, shapes, page.tables, p.width);
    // Ruled columns over unruled rows: cut the rows at the text's baselines.
    for (table& t : page.tables) split_unruled_rows(t, lines);
    // Rows the page draws (rules, borders, row grounds) are rows whole.
    for (table& t : page.tables) rows_from_drawing(t, shapes, lines);
    // A table set apart by white space alone follows the grounds painted
    // under its cells.
    for (table& t : page.tables) fit_to_fills(t, shapes, lines);
    take_cell_fills(shapes, page.tables);
    mark_highlights(lines, shapes);
    bar_cells(lines, shapes, page.tables);
    for (table& t : page.tables) span_lines_over_rows(t, lines);
    mark_column_starts(lines);
    std::vector<text_line> free_lines = fill_cells(lines, page.tables);
    join_choice_rows(free_lines);
    join_lone_labels(free_lines);
    join_margin_marks(free_lines);
    join_typed_leaders(free_lines);
    page.pictures = pictures_of(p);
    if (!page.tables.empty()) {
        // (A box with rounded corners, a key figure's, is one too.)
        std::vector<rect> boxes;
        for (const shape& s : shapes)
            if (cell_outline(s) || (!s.fill && stroked_box(s))) boxes.push_back(s.box);
        take_rules_along_cells(page.tables, rules_from_shapes(shapes, true), boxes);
    }
    trim_fills_under_strokes(shapes);
    std::vector<segment> upright = rules_from_shapes(shapes);
    std::erase_if(upright, [](const segment& r) { return r.horizontal(); });
    page.drawings = drawings_of(std::move(shapes), page.tables, p.width, p.height);
    for (drawing& d : page.drawings)
        d.highlight = !d.shapes.empty() && std::all_of(d.shapes.begin(), d.shapes.end(),
                                                       [](const shape& s) { return s.highlight; });
    settle_tags(page.drawings);
    {
        std::vector<rect> placed;
        for (const picture& pic : page.pictures) placed.push_back(pic.box);
        for (const table& t : page.tables) placed.push_back(t.box);
        join_figure_pieces(page.drawings, free_lines, placed);
    }
    // Check boxes and option circles drawn among words keep their room.
    std::vector<rect> marks;
    for (const drawing& d : page.drawings)
        if (small_mark(d.box) && d.box.width() < 2 * d.box.height() && d.box.height() < 2 * d.box.width())
            marks.push_back(d.box);
    tab_across_marks(free_lines, marks);
    join_across_marks(free_lines, marks);
    // Blocks side by side that are not the page's columns keep their
    // places as tables without borders.
    std::vector<rect> others, thin;
    auto add = [&](const rect& r) {
        (std::min(r.width(), r.height()) <= kThinDrawing ? thin : others).push_back(r);
    };
    for (const picture& pic : page.pictures) add(pic.box);
    // Outlined rectangles round text side by side (a grid of cards) are
    // no figures in the blocks' way.
    std::vector<rect> outlines;
    for (const drawing& d : page.drawings)
        if (!d.shapes.empty() && std::all_of(d.shapes.begin(), d.shapes.end(), [](const shape& s) {
                return s.stroke && !s.fill && box_path(s);
            }))
            outlines.push_back(d.box);
    const std::vector<rect> cards = card_frames(outlines, free_lines);
    for (const drawing& d : page.drawings)
        if (std::find_if(cards.begin(), cards.end(), [&](const rect& c) {
                return c.x0 == d.box.x0 && c.y0 == d.box.y0 && c.x1 == d.box.x1 && c.y1 == d.box.y1;
            }) == cards.end())
            add(d.box);
    // Labels over a diagram (a flow chart's boxes and the words on its
    // arrows) keep their places over it: no blocks are cut among them, whose
    // cells would run a box's lines together and take them off its shape.
    std::vector<rect> diagrams;
    for (const drawing& d : page.drawings)
        if (diagram_drawing(d)) diagrams.push_back(d.box);
    auto over_diagram = [&](const text_line& l) {
        return std::any_of(diagrams.begin(), diagrams.end(), [&](const rect& r) {
            return l.box.cx() > r.x0 && l.box.cx() < r.x1 && l.box.cy() > r.y0 && l.box.cy() < r.y1;
        });
    };
    const auto body_end = std::stable_partition(
        free_lines.begin(), free_lines.end(),
        [&](const text_line& l) { return !edge_line(l, head_boxes) && !over_diagram(l); });
    std::vector<text_line> edge_lines(std::make_move_iterator(body_end),
                                      std::make_move_iterator(free_lines.end()));
    free_lines.erase(body_end, free_lines.end());
    for (text_line& l : edge_lines) l.over_diagram = over_diagram(l);
    std::vector<rect> fills;
    for (const drawing& d : page.drawings)
        for (const shape& sh : d.shapes)
            if (sh.fill) fills.push_back(sh.box);
    for (table& t : tables_from_blocks(free_lines, others, thin, &page.tables, cards, fills)) {
        take_heading_rules(t, page.drawings);
        page.tables.push_back(std::move(t));
    }
    free_lines.insert(free_lines.end(), std::make_move_iterator(edge_lines.begin()),
                      std::make_move_iterator(edge_lines.end()));
    {
        std::vector<rect> placed;
        for (const picture& pic : page.pictures) placed.push_back(pic.box);
        for (const drawing& d : page.drawings) placed.push_back(d.box);
        join_tables_side_by_side(page.tables, free_lines, placed);
    }
    // Labels beside check boxes drawn in their cells start where they stand.
    if (!marks.empty())
        for (table& t : page.tables) left_beside_boxes(t, marks);
    page.links = links_of(p);
    // Form fields stand at their places on the page, as drawings do.
    std::vector<rect> fields;
    for (size_t i = 0; i < p.n_fields; i++)
        fields.push_back({p.fields[i].box.x0, p.fields[i].box.y0, p.fields[i].box.x1, p.fields[i].box.y1});
    {
        // Comb boxes drawn for an answer's letters are its control.
        std::vector<rect> controls = fields;
        for (const rect& r : comb_boxes(page.drawings)) controls.push_back(r);
        mark_field_ends(free_lines, controls);
        join_field_rows(free_lines, controls);
    }
    join_labels_over_fields(free_lines, fields);
    mark_rules_right(free_lines, upright);
    {
        std::vector<rect> tiles;
        for (const drawing& d : page.drawings)
            for (const shape& sh : d.shapes)
                if (sh.fill && !sh.stroke && !near_white(sh.fill_rgb)) tiles.push_back(sh.box);
        mark_tiles_right(free_lines, tiles);
    }
    order_page(free_lines, page, head_boxes, close_heads);
    join_across_columns(page);
    extract_footnotes(page, fields);
    // With the notes at a column's foot out of the way, its text may go on
    // at the head of the next column.
    if (!page.notes.empty()) join_across_columns(page);
    lift_column_heads(page);
    join_under_side_tables(page);
    settle_margin_notes(page);
    float_raised_pictures(page);
    add_line_numbers(page, std::move(line_numbers));
    join_turned_lines(page);
}

// Each drawing's picture container, made here on the thread that read the
// page rather than by the feed on its one thread; deflated as the builder
// keeps a sealed page's containers (zlib, level 1, when that saves a
// quarter), which it then need not do either. A drawing of thousands of
// paths (a map) is left to the feed: its container and the buffer it is
// deflated in, megabytes, made while other threads read their pages, would
// raise the read's peak above the conversion's.
void make_containers(page_model& page) {
    constexpr size_t kWorthPacking = 512;
    for (drawing& d : page.drawings) {
        if (d.shapes.size() > kMaxGroupedShapes) continue;
        d.container = drawing_container(d);
        d.container_size = 0;
        const size_t size = d.container.size();
        if (size < kWorthPacking || size > UINT32_MAX) continue;
        // Deflated into a buffer left uncleared (of a large one only the
        // pages written are touched), then kept at its size.
        uLongf n = compressBound(static_cast<uLong>(size));
        const auto buffer = std::make_unique_for_overwrite<Bytef[]>(n);
        if (nuvik::thread_deflater::compress(buffer.get(), &n,
                                             reinterpret_cast<const Bytef*>(d.container.data()),
                                             static_cast<uLong>(size), 1) != Z_OK ||
            n >= size - size / 4)
            continue;
        std::string(reinterpret_cast<const char*>(buffer.get()), n).swap(d.container);
        d.container_size = size;
    }
}

// One page read and laid out; answers the adapter's code. The page's
// glyphs take their fonts from `fonts`.
long read_one(rd_doc* doc, int n, unsigned want, const read_request& req, font_table& fonts, rd_page& raw,
              page_model& page) {
    // A light page is interpreted once and its list replayed; a heavy one
    // (a map of thousands of paths) is run twice without a list, which
    // would hold megabytes on each reading thread.
    if (req.list_kb > 0 && !(want & RD_WANT_RENDER)) {
        const int64_t weight = rd_page_weight(doc, n - 1);
        if (weight >= 0 && weight < int64_t(req.list_kb) * 1024) want |= RD_WANT_LIST;
    }
    long rc = rd_read_page(doc, n - 1, want, req.render_dpi, nullptr, &raw);
    if (rc == RD_OK) {
        build_page(raw, n - 1, fonts, page);
        // Without drawings the flow still names them (they keep columns
        // apart and running heads off figures): their boxes stay, their
        // paths go.
        if (!req.drawings)
            for (drawing& d : page.drawings) std::vector<shape>().swap(d.shapes);
        else
            make_containers(page);
        // (The page's fonts are the table's already: this only looks them up.)
        std::vector<int> font_ids;
        for (size_t i = 0; i < raw.n_fields; i++)
            if (raw.fields[i].font >= 0) {
                for (size_t k = 0; k < raw.n_fonts; k++) font_ids.push_back(fonts.intern(raw.fonts[k]));
                break;
            }
        page.fields = fields_of(raw, font_ids);
        if (raw.render_png && raw.render_len) {
            page.rendering.assign(raw.render_png, raw.render_png + raw.render_len);
            page.rendering_dpi = std::max(kMinRenderDpi, std::min(kMaxRenderDpi, req.render_dpi));
        }
    }
    rd_page_free(&raw);
    return rc;
}

// A page read on a thread of its own, with the fonts it found; its glyphs
// point into them until the page takes its place in the document.
struct page_slot {
    bool done = false;
    bool copied = false;  // onto the thread that hands the pages on
    long rc = RD_OK;
    page_model page;
    std::vector<font_info> fonts;
};

// The fonts of a page read alone as the document's: every glyph of it
// (paragraphs, hidden text, table cells, notes and their marks) gets the
// document's id.
void adopt_fonts(page_slot& slot, font_table& fonts) {
    std::vector<int> ids(slot.fonts.size());
    for (size_t i = 0; i < slot.fonts.size(); i++) ids[i] = fonts.intern(slot.fonts[i]);
    auto glyphs = [&](std::vector<glyph>& gs) {
        for (glyph& g : gs)
            if (g.font >= 0 && size_t(g.font) < ids.size()) g.font = ids[size_t(g.font)];
    };
    auto paragraphs = [&](std::vector<paragraph>& ps) {
        for (paragraph& p : ps)
            for (text_line& l : p.lines) glyphs(l.glyphs);
    };
    paragraphs(slot.page.paragraphs);
    paragraphs(slot.page.hidden);
    for (table& t : slot.page.tables)
        for (table_cell& c : t.cells) paragraphs(c.paragraphs);
    for (note& n : slot.page.notes) {
        paragraphs(n.text);
        glyphs(n.mark);
    }
    for (form_field& f : slot.page.fields)
        if (f.font >= 0) f.font = size_t(f.font) < ids.size() ? ids[size_t(f.font)] : -1;
}

// How many threads read pages (nuvik::work_threads). Each thread
// holds a document of its own (its objects, fonts and the page it builds,
// about 2 MB for a 117-page book); past four they cost more memory than
// the time they save, the feed and the writing after the read being on
// one thread.
unsigned reading_threads() { return nuvik::work_threads(); }

// Pages first..last handed on in page order, each read and laid out on
// this thread or, with several threads, on documents of their own (each
// thread opens its own with `reopen`, with its share of the memory limit,
// and closes it when the pages run out, so that neither waits on this
// thread). A few pages at most wait read on the threads' heaps: this thread
// copies them into its own as they come, ahead of their turn while it
// waits for an earlier page (a slow page then no longer holds every thread
// up). With `held` every page is kept to the end anyway: the threads read
// on however far ahead, the heaviest pages first; otherwise they keep in
// page order within those few pages of the page handed on, so that pages
// wait in memory only a few at a time. A page refused within its thread's
// share is read again on `doc`, the others waiting, with the whole limit,
// as a read on one thread would; so is every page when no thread could
// open the document again.
class page_reader {
    // A page of this many times the mean weight is heavy.
    static constexpr int64_t kHeavyPage = 4;

  public:
    page_reader(rd_doc* doc, const std::function<long(rd_doc**)>& reopen, unsigned threads, int first,
                int last, unsigned want, const read_request& req, std::vector<font_info>& fonts,
                bool held = false)
        : doc_(doc), first_(first), last_(last), want_(want), req_(req), fonts_(fonts), held_(held) {
        if (threads > 1 && reopen)
            start(reopen, threads);
        else
            watch_ = std::make_unique<cancel_watch>(doc, req.cancelled);
    }

    ~page_reader() {
        if (workers_.empty()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            // The threads' own documents; `doc` reads on.
            for (rd_doc* d : open_)
                if (d != doc_) rd_cancel(d);
        }
        cv_.notify_all();
        for (std::thread& t : workers_) t.join();
        watch_.reset();
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
        // The reading threads' heaps hold the pages' scratch and the
        // closed documents' caches: back to the system.
        malloc_trim(0);
#endif
    }
    page_reader(const page_reader&) = delete;
    page_reader& operator=(const page_reader&) = delete;

    // Page n (first to last, asked in that order) into `page`, its glyphs
    // with the document's font ids; answers the adapter's code.
    long next(int n, page_model& page) {
        page = page_model();
        if (workers_.empty()) return read_one(doc_, n, want_, req_, fonts_, raw_.p, page);
        page_slot slot;
        bool alone = false;  // no thread could open the document
        {
            std::unique_lock<std::mutex> lock(m_);
            for (;;) {
                cv_.wait(lock, [&] {
                    return slots_[size_t(n - first_)].done || failed_ == workers_.size() || ahead(n) > 0;
                });
                if (slots_[size_t(n - first_)].done || failed_ == workers_.size()) break;
                // A later page waits on its thread's heap: copied now, while
                // page n is still being read (one that failed keeps its
                // code alone).
                const int m = ahead(n);
                page_slot later = std::move(slots_[size_t(m - first_)]);
                lock.unlock();
                page_slot own;
                own.done = own.copied = true;
                own.rc = later.rc;
                if (own.rc == RD_OK) {
                    own.page = later.page;
                    own.fonts = later.fonts;
                }
                later = page_slot();
                lock.lock();
                slots_[size_t(m - first_)] = std::move(own);
                waiting_--;
                cv_.notify_all();
            }
            alone = !slots_[size_t(n - first_)].done;
            if (!alone) {
                slot = std::move(slots_[size_t(n - first_)]);
                if (!slot.copied) waiting_--;
            }
            if (slot.rc == RD_ERR_LIMIT) {
                paused_ = true;
                cv_.wait(lock, [&] { return busy_ == 0; });
            }
        }
        if (alone || slot.rc == RD_ERR_LIMIT) {
            slot = page_slot();
            slot.copied = true;
            font_table fonts(slot.fonts);
            slot.rc = read_one(doc_, n, want_, req_, fonts, raw_.p, slot.page);
            std::lock_guard<std::mutex> lock(m_);
            paused_ = false;
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            handed_ = n;
        }
        cv_.notify_all();
        if (slot.rc != RD_OK) return slot.rc;
        adopt_fonts(slot, fonts_);
        // Copied on this thread: memory let go of later is then this
        // thread's to use again, not a reading thread's.
        if (slot.copied)
            page = std::move(slot.page);
        else
            page = slot.page;
        return RD_OK;
    }

  private:
    // The first page after n read on its thread's heap and not yet copied
    // (0 when none); under the lock. Every such page is copied while an
    // earlier one is awaited, so the threads, which take no page while a
    // window's worth wait, always get to the one awaited.
    int ahead(int n) const {
        for (int m = n + 1; m <= last_; m++) {
            const page_slot& s = slots_[size_t(m - first_)];
            if (s.done && !s.copied) return m;
        }
        return 0;
    }

    // The pages that give far more to read than the others are read
    // first, the heaviest first: one read last would keep every other
    // thread waiting at the end, and its peak would come on top of the
    // pages read before it. The others keep their order, whose pages share
    // their fonts and forms.
    std::vector<int> heavy_first() const {
        std::vector<int64_t> weight(order_.size());
        int64_t total = 0;
        for (size_t i = 0; i < order_.size(); i++)
            total += weight[i] = std::max<int64_t>(0, rd_page_weight(doc_, order_[i] - 1));
        const int64_t mean = total / int64_t(order_.size());
        std::vector<size_t> heavy;
        for (size_t i = 0; i < order_.size(); i++)
            if (mean > 0 && weight[i] >= kHeavyPage * mean) heavy.push_back(i);
        std::stable_sort(heavy.begin(), heavy.end(),
                         [&](size_t a, size_t b) { return weight[a] > weight[b]; });
        std::vector<int> order;
        for (size_t i : heavy) order.push_back(order_[i]);
        for (size_t i = 0; i < order_.size(); i++)
            if (mean <= 0 || weight[i] < kHeavyPage * mean) order.push_back(order_[i]);
        return order;
    }

    void start(const std::function<long(rd_doc**)>& reopen, unsigned threads) {
        open_.push_back(doc_);
        watch_ = std::make_unique<cancel_watch>(
            [this] {
                std::lock_guard<std::mutex> lock(m_);
                cancelled_ = true;
                for (rd_doc* d : open_) rd_cancel(d);
            },
            req_.cancelled);
        slots_.resize(size_t(last_ - first_ + 1));
        for (int n = first_; n <= last_; n++) order_.push_back(n);
        ordered_ = !held_;
        window_ = int(2 * threads);
        next_ = first_;
        handed_ = first_ - 1;
        for (unsigned t = 0; t < threads; t++)
            workers_.emplace_back([this, reopen, threads] { work(reopen, threads); });
        // Weighed while the threads open their documents (in page order
        // when there is no memory for it).
        if (held_) {
            std::vector<int> order;
            try {
                order = heavy_first();
            } catch (const std::bad_alloc&) {
            }
            std::lock_guard<std::mutex> lock(m_);
            if (order.size() == order_.size()) order_ = std::move(order);
            ordered_ = true;
        }
        cv_.notify_all();
    }

    // Opens the thread's document; null when it cannot (the other threads
    // read its share).
    doc_ptr open(const std::function<long(rd_doc**)>& reopen, unsigned threads) {
        rd_doc* d = nullptr;
        rd_set_limit_parts(threads);
        long rc = reopen(&d);
        rd_set_limit_parts(1);
        doc_ptr doc(rc == RD_OK ? d : nullptr);
        std::lock_guard<std::mutex> lock(m_);
        if (!doc) {
            failed_++;
            cv_.notify_all();
            return doc;
        }
        open_.push_back(doc.get());
        if (cancelled_ || stop_) rd_cancel(doc.get());
        return doc;
    }

    void work(const std::function<long(rd_doc**)>& reopen, unsigned threads) {
        doc_ptr doc = open(reopen, threads);
        if (!doc) return;
        rd_doc* d = doc.get();
        page_guard pg;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] {
                return stop_ ||
                       (ordered_ && !paused_ &&
                        (next_ > last_ || (waiting_ < window_ && (held_ || next_ <= handed_ + window_))));
            });
            if (stop_ || next_ > last_) break;
            int n = order_[size_t(next_ - first_)];
            next_++;
            busy_++;
            waiting_++;
            lock.unlock();
            page_slot slot;
            try {
                font_table fonts(slot.fonts);
                slot.rc = read_one(d, n, want_, req_, fonts, pg.p, slot.page);
                // A page the thread's share cramped (MuPDF may get over a
                // refusal by leaving a font or a picture out, or call it
                // damage) is read again with the whole limit, as one
                // thread reads it.
                if ((slot.rc == RD_OK || slot.rc == RD_ERR_PAGE) && rd_page_hit_limit(d)) {
                    slot = page_slot();
                    slot.rc = RD_ERR_LIMIT;
                }
            } catch (const std::bad_alloc&) {
                rd_page_free(&pg.p);
                slot = page_slot();
                slot.rc = RD_ERR_MEMORY;
            }
            slot.done = true;
            lock.lock();
            slots_[size_t(n - first_)] = std::move(slot);
            busy_--;
            cv_.notify_all();
        }
        // No page left for this thread: its document goes now (once the
        // lock is let go), while the others still read.
        open_.erase(std::find(open_.begin(), open_.end(), d));
    }

    rd_doc* doc_;
    int first_, last_;
    unsigned want_;
    const read_request& req_;
    font_table fonts_;
    page_guard raw_;
    std::vector<rd_doc*> open_;  // the documents open for this read, to stop them
    std::unique_ptr<cancel_watch> watch_;
    std::vector<page_slot> slots_;
    std::vector<int> order_;  // the pages in the order the threads take them
    bool ordered_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    const bool held_;
    // Pages taken by the threads and not yet copied onto this thread.
    int window_ = 0, next_ = 0, handed_ = 0, busy_ = 0, waiting_ = 0;
    size_t failed_ = 0;  // threads that could not open the document
    bool stop_ = false, paused_ = false, cancelled_ = false;
    std::vector<std::thread> workers_;  // last: they go first
};

// While pages are read, blocks of 128 kB and more (a page's display
// list, a long text) are mapped for themselves and go back to the system
// when freed. glibc would otherwise raise that bound once such a block is
// freed, and the large blocks of later pages and of the conversion after
// the read would stay in the heap beside the holes of earlier ones (about
// 7 MB more at the peak of a 117-page book). Set again at each read: a
// held document's feed and writing change it (below).
void map_large_blocks() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    constexpr int kSmall = 128 * 1024;  // glibc's own trim threshold and top pad
    mallopt(M_MMAP_THRESHOLD, kSmall);
    mallopt(M_TRIM_THRESHOLD, kSmall);
    mallopt(M_TOP_PAD, kSmall);
#endif
}

// Once a document held whole is read, one thread feeds it and writes it:
// its large blocks (the builder's records, a map's container, the
// writer's growing parts) come and go one after another, and each one
// mapped afresh, or heap given back at every free, is faulted in again
// page by page, which costs more than the work on the bytes (GeoTopo's
// main thread faulted in 8,000 pages after its read). Blocks under 4 MB
// then come from the heap, and up to 8 MB freed at its top stays there;
// the read's peak, with its threads' heaps trimmed, is still the
// conversion's. A long document read in the pipeline keeps the read's
// rule: its peak comes after its read, in the build or the writer.
void reuse_large_blocks() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TOP_PAD, 1024 * 1024);
#endif
}

// What MuPDF is asked for on each page of a read.
unsigned wanted(const read_request& req) {
    unsigned want = 0;
    if (req.text) want |= RD_WANT_TEXT;
    if (req.drawings || req.text) want |= RD_WANT_PATHS;  // rules make tables, even for text only
    if (req.pictures) want |= RD_WANT_IMAGES;
    if (req.pictures && req.picture_data) want |= RD_WANT_IMAGE_DATA;
    if (req.links) want |= RD_WANT_LINKS;
    if (req.render_dpi > 0) want |= RD_WANT_RENDER;
    if (req.fields && req.text && req.drawings) want |= RD_WANT_FIELDS;
    return want;
}

// The notes of every page: the endnotes step adds some where it changes
// the pages.
size_t note_count(const document_model& doc) {
    size_t n = 0;
    for (const page_model& page : doc.pages) n += page.notes.size();
    return n;
}

// Reads the pages into `out` and settles what looks at every page
// (running heads, endnotes, the outline). `placed` is told of each page
// as it joins `out`; the adapter's `leave_out` bits are not asked for.
// With `census`, each page is counted there as it joins (this thread waits
// on the reading threads meanwhile), and counted again, all of them, only
// where the endnotes step changed them; the running heads are the caller's.
long read_pages(rd_doc* doc, const std::function<long(rd_doc**)>& reopen, const read_request& req,
                document_model& out, std::string* message,
                const std::function<void(document_model&)>& placed = {}, unsigned leave_out = 0,
                text_census* census = nullptr) {
    map_large_blocks();
    rd_info info;
    long rc = rd_document_info(doc, &info);
    if (rc != RD_OK) return map_code(rc);
    copy_info(info, out.info);

    int first = std::max(1, req.first_page);
    int last = req.last_page <= 0 ? info.page_count : req.last_page;
    if (first > info.page_count || last < first) {
        if (message) *message = tv_error_message(reader_err::kPageRange);
        return reader_err::kPageRange;
    }
    last = std::min(last, info.page_count);

    const unsigned want = wanted(req) & ~leave_out;

    bool over_limit = false;
    const bool marked_breaks = producer_marks_breaks(out.info.producer);
    // A page read, in page order, into the document.
    auto place = [&](int n, long page_rc, page_model&& page) -> long {
        if (page_rc == RD_ERR_MEMORY) return reader_err::kNoMemory;
        if (page_rc == RD_ERR_CANCELLED) return reader_err::kCancelled;
        // A page that needs more memory than the document may take is
        // skipped like a damaged one; the others are still worth reading.
        over_limit = over_limit || page_rc == RD_ERR_LIMIT;
        if (page_rc != RD_OK && !req.skip_damaged_pages) {
            if (message) *message = "page " + std::to_string(n) + " could not be read";
            return page_rc == RD_ERR_LIMIT ? reader_err::kMemoryLimit : reader_err::kUndecodable;
        }
        if (page_rc != RD_OK)
            out.skipped_pages.push_back(n);
        else {
            mark_hyphens(page, marked_breaks);
            out.pages.push_back(std::move(page));
            if (census) census->add_page(out.pages.back(), out.fonts.size());
            if (placed) placed(out);
        }
        if (req.progress && !req.progress(n)) return reader_err::kCancelled;
        return reader_err::kOk;
    };

    const unsigned threads = std::min(reading_threads(), unsigned(last - first + 1));
    {
        // A read for the pipeline's steps cuts its pages down as they come;
        // any other holds them all to the end.
        page_reader pages(doc, reopen, threads, first, last, want, req, out.fonts, !placed);
        for (int n = first; n <= last; n++) {
            page_model page;
            rc = pages.next(n, page);
            long code = place(n, rc, std::move(page));
            if (code != reader_err::kOk) return code;
        }
    }
    if (out.pages.empty() && over_limit) return reader_err::kMemoryLimit;
    if (out.pages.empty()) {
        if (message) *message = "no page of the document could be read";
        return reader_err::kUndecodable;
    }
    extract_running_heads(out);
    if (req.text) {
        const size_t pages = out.pages.size(), notes = census ? note_count(out) : 0;
        extract_endnotes(out);
        if (census && (out.pages.size() != pages || note_count(out) != notes)) {
            *census = text_census();
            for (const page_model& page : out.pages) census->add_page(page, out.fonts.size());
        }
        rc = rd_read_outline(
            doc,
            [](void* user, const char* title, int level, int page, float y) -> int {
                static_cast<std::vector<outline_entry>*>(user)->push_back(
                    outline_entry{title, level, page, y});
                return 0;
            },
            &out.outline);
        if (rc == RD_ERR_MEMORY) return reader_err::kNoMemory;
    }
    return reader_err::kOk;
}

// ---- reading and feeding in one pipeline ----

// The second reading only has to keep ahead of the feed, which builds on
// one thread: more threads would hold more documents and pages at once.
constexpr unsigned kFeedingThreads = 2;

// The document's last pages stay whole in the first reading: the endnotes
// step looks for the notes on the last 12 read.
constexpr size_t kWholeLastPages = 16;
// A paragraph in the top or bottom quarter of its page keeps its text in
// the first reading: running heads are looked for in the top and bottom
// tenth.
constexpr float kHeadRoom = 0.25f;

// Whether a paragraph holds a raised digit or small roman numeral: the
// endnotes step looks for the notes' marks among them.
bool raised_digit(const paragraph& p) {
    for (const text_line& l : p.lines)
        for (const glyph& g : l.glyphs)
            if (g.shift == 1 && ((g.c >= U'0' && g.c <= U'9') || g.c == U'i' || g.c == U'v' || g.c == U'x'))
                return true;
    return false;
}

// A summary's paragraph lets its text go. Turned text keeps one line, bare
// of glyphs, that tells its turn: the bookmarks' plan passes turned text
// over, on a summary as on the whole page.
void drop_text(paragraph& p) {
    if (turn_of(p) == 0) {
        std::vector<text_line>().swap(p.lines);
        return;
    }
    p.lines.resize(1);
    std::vector<glyph>().swap(p.lines[0].glyphs);
    p.lines.shrink_to_fit();
}

// A page cut down to what the steps over the whole document look at: the
// flow and every item's box, the text of paragraphs that may be running
// heads or hold endnote marks, the notes, links and sizes.
void summarize(page_model& page) {
    for (paragraph& p : page.paragraphs) {
        bool head = p.box.y1 < kHeadRoom * page.height || p.box.y0 > (1 - kHeadRoom) * page.height;
        if (!head && !raised_digit(p)) drop_text(p);
    }
    for (table& t : page.tables) {
        std::vector<table_cell>().swap(t.cells);
        std::vector<segment>().swap(t.borders);
    }
    for (picture& pic : page.pictures) std::vector<unsigned char>().swap(pic.bytes);
    for (drawing& d : page.drawings) {
        std::vector<shape>().swap(d.shapes);
        std::string().swap(d.container);
        d.container_size = 0;
    }
    std::vector<form_field>().swap(page.fields);
    std::vector<unsigned char>().swap(page.rendering);
}

// What the steps over the whole document settled for a page, put on its
// model when it is read again.
struct page_verdict {
    int number = 0;
    std::vector<flow_item> flow;
    bool header = false, footer = false;
    int head_chapter = -1;
    rect text_box;
    std::vector<note> notes;
    bool whole = false;  // its paragraphs as the steps left them
    std::vector<paragraph> paragraphs;
};

void apply(page_verdict& v, page_model& page) {
    page.flow = std::move(v.flow);
    page.header = v.header;
    page.footer = v.footer;
    page.head_chapter = v.head_chapter;
    page.text_box = v.text_box;
    page.notes = std::move(v.notes);
    if (v.whole) page.paragraphs = std::move(v.paragraphs);
}

long read_pages_in_pipeline(doc_ptr& opened, const std::function<long(rd_doc**)>& reopen,
                            const read_request& req, document_model& out, const summary_feed& feed,
                            std::string* message) {
    rd_doc* doc = opened.get();
    // First reading: each page whole until the last pages are further on,
    // then counted and cut down. Pictures are not encoded nor pages drawn
    // for it.
    text_census census;
    std::vector<size_t> counted_notes;  // notes of the page when it was counted
    size_t summarized = 0;
    auto placed = [&](document_model& doc) {
        while (doc.pages.size() > summarized + kWholeLastPages) {
            page_model& page = doc.pages[summarized++];
            census.add_page(page, doc.fonts.size());
            counted_notes.push_back(page.notes.size());
            summarize(page);
        }
    };
    long code = read_pages(doc, reopen, req, out, message, placed, RD_WANT_IMAGE_DATA | RD_WANT_RENDER);
    if (code != reader_err::kOk) return code;
    // The pages kept whole are final now; the notes the endnotes step gave
    // to pages counted before come after them.
    std::vector<page_verdict> verdicts(out.pages.size());
    for (size_t i = summarized; i < out.pages.size(); i++) census.add_page(out.pages[i], out.fonts.size());
    for (size_t i = 0; i < summarized; i++)
        census.add_notes(out.pages[i].notes, counted_notes[i], out.fonts.size());
    census.add_heads(out);
    for (size_t i = 0; i < out.pages.size(); i++) {
        page_model& page = out.pages[i];
        page_verdict& v = verdicts[i];
        v.number = page.number;
        v.flow = page.flow;
        v.header = page.header;
        v.footer = page.footer;
        v.head_chapter = page.head_chapter;
        v.text_box = page.text_box;
        v.notes = std::move(page.notes);
        page.notes.clear();
        v.whole = i >= summarized;
        if (v.whole) {
            v.paragraphs = page.paragraphs;
            summarize(page);
        }
        // The heads and notes are found: no step looks at a summary's text
        // again, and the second reading would hold it beside every page.
        for (paragraph& p : page.paragraphs) drop_text(p);
    }

    // Second reading, page by page as the feed asks.
    const int first = verdicts.front().number + 1, last = verdicts.back().number + 1;
    const unsigned threads =
        std::min(std::min(reading_threads(), kFeedingThreads), unsigned(last - first + 1));
    auto pages =
        std::make_unique<page_reader>(doc, reopen, threads, first, last, wanted(req), req, out.fonts);
    int next = first;
    auto fill = [&](size_t i, page_model& page) -> long {
        if (i >= verdicts.size() || !pages) return reader_err::kParam;
        const int n = verdicts[i].number + 1;
        try {
            long rc = RD_OK;
            // Pages the first reading left out are read and left out again.
            for (; next < n && rc != RD_ERR_CANCELLED && rc != RD_ERR_MEMORY; next++)
                rc = pages->next(next, page);
            if (rc == RD_ERR_CANCELLED || rc == RD_ERR_MEMORY) return map_code(rc);
            rc = pages->next(next++, page);
            if (rc != RD_OK) {
                if (message) *message = "page " + std::to_string(n) + " could not be read again";
                return map_code(rc);
            }
            apply(verdicts[i], page);
            // The last page read: the documents and their caches go before
            // the feed makes its blocks.
            if (i + 1 == verdicts.size()) {
                pages.reset();
                opened.reset();
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
                // What they freed lies between the pages' summaries and the
                // sealed pages: back to the system before the build makes
                // the delivery (15 MB of a 500-page read on one thread).
                malloc_trim(0);
#endif
            }
        } catch (const std::bad_alloc&) {
            return reader_err::kNoMemory;
        }
        return reader_err::kOk;
    };
    return feed(out, census, fill);
}

long finish(long code, document_model& out, std::string* message, const char* msg) {
    if (code != reader_err::kOk) {
        out = document_model();
        if (message && message->empty()) *message = msg && *msg ? msg : tv_error_message(code);
    }
    return code;
}

// Opens the file at `path` and reads it with `body(doc, reopen)`, which
// answers a reader code; `out` is left empty on failure.
template <class Body>
long with_file(const std::string& path, const read_request& request, document_model& out,
               std::string* message, Body body) {
    out = document_model();
    if (message) message->clear();
    char msg[256] = {0};
    rd_doc* raw = nullptr;
    long rc = rd_open_file(path.c_str(), request.password.c_str(), &raw, msg, sizeof msg);
    if (rc != RD_OK) return finish(open_failure(rc, msg), out, message, msg);
    doc_ptr doc(raw);
    const std::function<long(rd_doc**)> reopen = [&](rd_doc** again) {
        return rd_open_file(path.c_str(), request.password.c_str(), again, nullptr, 0);
    };
    return finish(body(doc, reopen), out, message, nullptr);
}

}  // namespace

// Text set under a table that floats beside the text, in the table's own
// column and within a line or so of its foot, with text beside it too (a
// bill's tariff note under its charges, beside the notes under its usage
// chart), goes on in the table as a row across it: in the flow it would
// follow the text beside, lines lower than the page set it.
void join_under_side_tables(page_model& page) {
    constexpr float kUnderLines = 1.5f;  // line sizes of white over it, at most
    constexpr float kSlack = 2.0f;       // points it may reach past the table's sides
    for (table& t : page.tables) {
        if (t.cols() < 1 || t.rows() < 1 || !table_beside_text(page, t)) continue;
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t k = 0; k < page.flow.size() && !joined; k++) {
                const flow_item& f = page.flow[k];
                if (f.kind != flow_kind::paragraph || f.index < 0 ||
                    size_t(f.index) >= page.paragraphs.size())
                    continue;
                paragraph& p = page.paragraphs[size_t(f.index)];
                if (p.lines.empty() || p.box.x0 < t.box.x0 - kSlack || p.box.x1 > t.box.x1 + kSlack) continue;
                const float gap = p.box.y0 - t.box.y1;
                if (gap < -kSlack || gap > kUnderLines * std::max(1.0f, p.lines[0].size())) continue;
                if (std::any_of(p.lines.begin(), p.lines.end(),
                                [](const text_line& l) { return !l.horizontal; }) ||
                    std::any_of(page.notes.begin(), page.notes.end(),
                                [&](const note& n) { return n.marks(f.index); }))
                    continue;
                // Text beside it, in another column: else the flow sets it
                // under the table as it stands.
                bool beside = false;
                for (const paragraph& q : page.paragraphs)
                    for (const text_line& l : q.lines)
                        beside = beside || (&q != &p && l.horizontal &&
                                            (l.box.x1 <= t.box.x0 || l.box.x0 >= t.box.x1) &&
                                            std::min(l.box.y1, p.box.y1) - std::max(l.box.y0, p.box.y0) > 0);
                if (!beside) continue;
                table_cell cell;
                cell.row = t.rows();
                cell.col = 0;
                cell.col_span = t.cols();
                cell.box = {t.box.x0, t.box.y1, t.box.x1, std::max(t.box.y1, p.box.y1 + kSlack)};
                cell.paragraphs = cell_paragraphs(cell, p.lines);
                t.row_y.push_back(cell.box.y1);
                t.box.y1 = cell.box.y1;
                t.cells.push_back(std::move(cell));
                p = paragraph();
                page.flow.erase(page.flow.begin() + long(k));
                joined = true;
            }
        }
    }
}

long read_document(const std::string& path, const read_request& request, document_model& out,
                   std::string* message) {
    return with_file(path, request, out, message,
                     [&](doc_ptr& doc, const std::function<long(rd_doc**)>& reopen) {
                         return read_pages(doc.get(), reopen, request, out, message);
                     });
}

long read_document_memory(const unsigned char* data, size_t size, const char* kind,
                          const read_request& request, document_model& out, std::string* message) {
    out = document_model();
    if (message) message->clear();
    char msg[256] = {0};
    rd_doc* raw = nullptr;
    long rc = rd_open_memory(data, size, kind, request.password.c_str(), &raw, msg, sizeof msg);
    if (rc != RD_OK) return finish(map_code(rc), out, message, msg);
    doc_ptr doc(raw);
    auto reopen = [&](rd_doc** again) {
        return rd_open_memory(data, size, kind, request.password.c_str(), again, nullptr, 0);
    };
    long code = read_pages(doc.get(), reopen, request, out, message);
    return finish(code, out, message, nullptr);
}

long read_in_pipeline(const std::string& path, const read_request& request, document_model& doc,
                      const summary_feed& feed, std::string* message) {
    return with_file(
        path, request, doc, message, [&](doc_ptr& opened, const std::function<long(rd_doc**)>& reopen) {
            rd_info info;
            long rc = rd_document_info(opened.get(), &info);
            if (rc != RD_OK) return map_code(rc);
            const int first = std::max(1, request.first_page);
            const int last =
                std::min(info.page_count, request.last_page <= 0 ? info.page_count : request.last_page);
            if (request.pipeline_pages > 0 && last - first + 1 >= request.pipeline_pages) {
                // Read on this thread alone, the document gets a reading
                // thread's small store (59 to 53 MB at 500 pages, in about
                // the same time); the open above only counted its pages.
                if (reading_threads() == 1) {
                    rd_doc* again = nullptr;
                    rd_set_small_store(1);
                    rc = reopen(&again);
                    rd_set_small_store(0);
                    if (rc == RD_OK) opened.reset(again);
                }
                return read_pages_in_pipeline(opened, reopen, request, doc, feed, message);
            }
            // A shorter document is held whole: reading it once costs less than
            // its models take.
            text_census census;
            long code = read_pages(opened.get(), reopen, request, doc, message, {}, 0, &census);
            opened.reset();
            if (code != reader_err::kOk) return code;
            reuse_large_blocks();
            census.add_heads(doc);
            return feed(doc, census, page_fill());
        });
}

long read_document_info(const std::string& path, const std::string& password, document_info& info,
                        std::vector<font_info>& fonts, std::string* message) {
    info = document_info();
    fonts.clear();
    char msg[256] = {0};
    rd_doc* raw = nullptr;
    long rc = rd_open_file(path.c_str(), password.c_str(), &raw, msg, sizeof msg);
    if (rc != RD_OK) {
        long code = map_code(rc);
        if (rc == RD_ERR_OPEN && std::string(msg) == "not a PDF or XPS document")
            code = reader_err::kNotThisReader;
        if (message) *message = msg[0] ? msg : tv_error_message(code);
        return code;
    }
    doc_ptr doc(raw);
    rd_info ri;
    rc = rd_document_info(doc.get(), &ri);
    if (rc != RD_OK) return map_code(rc);
    info.title = ri.title;
    info.author = ri.author;
    info.subject = ri.subject;
    info.keywords = ri.keywords;
    info.creator = ri.creator;
    info.producer = ri.producer;
    info.created = ri.created;
    info.modified = ri.modified;
    info.format = ri.format;
    info.version = ri.version;
    info.page_count = ri.page_count;
    info.page_width = ri.page_width;
    info.page_height = ri.page_height;
    info.encrypted = ri.encrypted;
    info.needs_password = ri.needs_password;
    info.is_xps = ri.is_xps;
    info.restrictions = ri.restrictions;
    // Orientation of every page (a page that cannot be measured counts as
    // the first page's).
    std::vector<char> wide(size_t(std::max(0, ri.page_count)), 0);
    size_t landscape = 0;
    for (int i = 0; i < ri.page_count; i++) {
        float w = ri.page_width, h = ri.page_height;
        if (i > 0) rd_page_size(doc.get(), i, &w, &h);
        wide[size_t(i)] = w > h ? 1 : 0;
        landscape += size_t(wide[size_t(i)]);
    }
    info.landscape = landscape * 2 > wide.size();
    for (size_t i = 0; i < wide.size(); i++)
        if (bool(wide[i]) != info.landscape) info.other_orientation.push_back(uint32_t(i + 1));
    struct collect {
        std::vector<font_info>* fonts;
        std::map<std::string, size_t> seen;
    } c{&fonts, {}};
    rd_list_fonts(
        doc.get(),
        [](void* user, const char* name, int embedded) -> int {
            auto* c = static_cast<collect*>(user);
            std::string n = name;
            if (n.size() > 7 && n[6] == '+') n = n.substr(7);
            auto it = c->seen.find(n);
            if (it != c->seen.end()) {
                if (embedded) (*c->fonts)[it->second].missing = false;
                return 0;
            }
            font_info fi;
            fi.name = n;
            fi.missing = !embedded;
            fi.bold = n.find("Bold") != std::string::npos;
            fi.italic = n.find("Italic") != std::string::npos || n.find("Oblique") != std::string::npos;
            c->seen[n] = c->fonts->size();
            c->fonts->push_back(fi);
            return 0;
        },
        &c);
    return reader_err::kOk;
}

}  // namespace reader
