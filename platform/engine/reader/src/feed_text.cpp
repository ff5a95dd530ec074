// Text into the document: glyphs as runs of script bytes or Unicode text,
// paragraph properties and tab stops, annotations.
#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <utility>

#include "feed_feeder.h"
#include "mac/utf8.h"

namespace reader {
namespace feed {

namespace {

// Times a turned line's length the room left for it when it is read across
// the page, at least.
constexpr float kTurnedRoom = 2.0f;

// A line ending this close to its column's right edge ends flush there,
// points.
constexpr float kFlushTolerance = 2;
// A lone line that ends on the text's right edge and fills at most this
// share of the measure stands flush right there; a longer one is running
// text that happens to end there (beside a float, before a page's turn).
constexpr float kFlushRightShare = 0.5f;
// A running head whose distances from the paper's two edges differ by
// this share of its width at most stands in the middle.
constexpr float kCentredHeadShare = 0.03f;
// Em of white after a list label, at least, that sets its text apart as a
// tab does.
constexpr float kLabelGapTabEm = 1.5f;
// Points past its longest line a paragraph the paper's edge cut off runs
// to: room for the output's rounding, no more, as what each line lost past
// the edge is not in the text, and the next line's first word must not
// take its place.
constexpr float kCutLineRoom = 1.0f;
// Line heights a paragraph's own column stands in from its zone column's
// side, at least, for the paragraph to keep that indent there.
constexpr float kNarrowColumn = 3.0f;
// A paragraph is narrowed no further than this to keep the source's line
// count.
constexpr float kNarrowestFit = 0.85f;
// Before that, a body paragraph's lines may reach this share of its
// measure past its right edge, in steps of kWidenStep points: a line that
// filled the source's measure to a fraction of a point then keeps its
// last word in the output's wider setting, and its glyphs their widths.
constexpr float kMostWidening = 0.006f;
constexpr float kWidenStep = 0.25f;
// The output may set a line this much tighter than its glyphs' advances
// (its pair kerning).
constexpr float kOutputTighter = 0.995f;
// A character the delivered family lacks is counted this wide (ems).
constexpr float kUnknownAdvance = 0.5f;
// Scripts the output shapes (joins, reorders, stacks: from Hebrew to
// Mongolian) come out this much wider than their characters' own
// advances may say.
constexpr char32_t kShapedFirst = 0x0590, kShapedLast = 0x1FFF;
constexpr float kShapedGrowth = 1.04f;
// The kinds of note record: a footnote, or a note at the document's end,
// counted in digits where the page numbers it so (a writer's endnotes
// count i, ii, iii unless told).
constexpr int kFootnote = 0, kEndnote = 2, kEndnoteDigits = 3;
// The placeholders of the page's number and of the page count (their
// fields in the output).
constexpr short kPageNumberObject = 1, kPageCountObject = c_object::kPageCount;

// The run style's kind of underline for a glyph's decoration line.
uint32_t underline_line(uint8_t line) {
    switch (line) {
        case kWavyLine:
            return c_style::kUnderlineWavy;
        case 2:
            return c_style::kUnderlineDotted;
        case 11:
            return c_style::kUnderlineLongDashed;
        case 12:
            return c_style::kUnderlineDotDash;
        case 13:
            return c_style::kUnderlineDotDotDash;
        case 26:
            return c_style::kUnderlineDashed;
        default:
            return 0;
    }
}

}  // namespace

int feeder::script_of(const RunStyle& st) const {
    return size_t(st.font) < font_script_.size() ? font_script_[size_t(st.font)] : smRoman;
}

bool feeder::in_symbol_face(const RunStyle& st) const {
    return size_t(st.font) < symbol_face_.size() && symbol_face_[size_t(st.font)];
}

RunStyle feeder::style_of(const glyph& g) {
    style_key k;
    k.font = g.font;
    k.size = std::bit_cast<uint32_t>(g.size);
    k.rgb = g.rgb;
    k.background = g.background;
    k.spacing = std::bit_cast<uint32_t>(g.spacing);
    k.scale = std::bit_cast<uint32_t>(g.scale);
    k.fit = std::bit_cast<uint32_t>(fit_);
    k.decoration = g.decoration;
    k.decoration_line = g.decoration_line;
    k.shift = g.shift;
    k.small_caps = g.small_caps;
    if (!style_kept_ || !(k == style_key_)) {
        style_ = make_style(g);
        style_key_ = k;
        style_kept_ = true;
    }
    return style_;
}

RunStyle feeder::make_style(const glyph& g) const {
    RunStyle st;
    st.font = g.font >= 0 && size_t(g.font) < doc_.fonts.size() ? g.font : 0;
    st.size = g.size > 0 ? std::round(g.size * 2) / 2 : 10;
    st.rgb = g.rgb & 0xFFFFFF;
    if (g.background != 0xFFFFFFFF) st.background = g.background;
    st.char_spacing = g.spacing;
    if (g.decoration == 1) {
        st.face |= c_style::kUnderline;
        st.ext_face |= underline_line(g.decoration_line) << c_style::kExtUnderlineShift;
    } else if (g.decoration == 2) {
        st.face |= c_style::kStrikeThrough;
    } else if (g.decoration == 3) {
        st.face |= c_style::kDoubleUnderline;
    }
    if (g.small_caps) st.face |= c_style::kSmallCaps;
    if (g.shift > 0)
        st.face |= c_style::kSuperscript;
    else if (g.shift < 0)
        st.face |= c_style::kSubscript;
    if (size_t(st.font) < font_scaling_.size()) st.scaling = font_scaling_[size_t(st.font)];
    if (size_t(st.font) < kerned_.size() && kerned_[size_t(st.font)]) st.ext_face |= c_style::kExtKerned;
    // Another script's face whose glyphs the page sets narrower than the
    // delivered family's (a Thai face at a large size with small glyphs)
    // is small all round, not only narrow: half its narrowing (the square
    // root of it) goes into a smaller size, so its lines keep their widths
    // without tall, squeezed letters.
    if (st.scaling && st.scaling < 10000 && script_of(st) != smRoman) {
        const double share = std::sqrt(st.scaling / 10000.0);
        st.size = std::max(1.0, std::round(st.size * share * 2) / 2);
        st.scaling = uint16_t(std::lround(share * 10000));
    }
    st.scaling = run_scaling(st.scaling, (g.scale > 0 ? g.scale : 1) * fit_);
    if (size_t(st.font) < doc_.fonts.size()) {
        if (doc_.fonts[size_t(st.font)].bold) st.face |= c_style::kBold;
        if (doc_.fonts[size_t(st.font)].italic) st.face |= c_style::kItalic;
    }
    return st;
}

bool feeder::same(const RunStyle& a, const RunStyle& b) {
    return a.font == b.font && a.size == b.size && a.face == b.face && a.rgb == b.rgb &&
           a.background == b.background && a.char_spacing == b.char_spacing && a.scaling == b.scaling &&
           a.ext_face == b.ext_face;
}

void feeder::place(Paragraph& para, const event& e, const RunStyle& style) {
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
        annotate(para, *e.annotation, e.covered);
    }
    if (e.footnote) {
        const std::vector<glyph>& mark = e.footnote->mark;
        const auto first = std::find_if(mark.begin(), mark.end(), [](const glyph& g) { return g.c != U' '; });
        const bool digits = first != mark.end() && first->c >= U'0' && first->c <= U'9';
        const int kind = !e.footnote->endnote ? kFootnote : digits ? kEndnoteDigits : kEndnote;
        Area& text = para.add_note(kind, style);
        listed_paragraphs(text, e.footnote->text);
    }
}

// Whether the spaces from `i` are in the style of the glyph after them.
bool feeder::opens_next_run(const std::vector<glyph>& glyphs, size_t i) {
    const RunStyle st = style_of(glyphs[i]);
    size_t k = i;
    while (k < glyphs.size() && glyphs[k].c == U' ' && same(style_of(glyphs[k]), st)) k++;
    return k < glyphs.size() && glyphs[k].c != U' ' && same(style_of(glyphs[k]), st);
}

void feeder::runs(Paragraph& para, const std::vector<glyph>& glyphs, const std::vector<event>& events) {
    size_t i = 0, next = 0;
    pending_face_ = 0;
    pending_index_ = -1;
    auto due = [&]() { return next < events.size() && events[next].at <= i; };
    while (i < glyphs.size() || next < events.size()) {
        while (due()) {
            const event& e = events[next++];
            RunStyle st = i < glyphs.size() ? style_of(glyphs[i]) : RunStyle{};
            st.face &= ~(c_style::kSuperscript | c_style::kSubscript);
            // A note's reference stands in for its mark and is raised by the
            // writer at the size it is given: the size of the text it stands
            // in, not the mark's own smaller one, which would shrink twice.
            if (e.footnote) {
                const size_t end = std::min(glyphs.size(), std::max(i, e.mark_end));
                const glyph* host = nullptr;
                for (size_t k = i; k-- > 0 && !host;)
                    if (glyphs[k].c != U' ' && glyphs[k].shift == 0) host = &glyphs[k];
                for (size_t k = end; k < glyphs.size() && !host; k++)
                    if (glyphs[k].c != U' ' && glyphs[k].shift == 0) host = &glyphs[k];
                if (host && i < glyphs.size() && host->size > glyphs[i].size) st.size = style_of(*host).size;
            }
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
        const bool ascii_only = in_symbol_face(st);
        size_t start = i;
        for (; i < glyphs.size(); i++) {
            if (i > start && due()) break;
            // A space of another style stays in the run, unless it is in the
            // style of the word after it: it is that word's, and its width the
            // page's gap (a body text's space after a code span in a wider
            // fixed-pitch face). Nor does a space the page leaves bare take
            // the run's underline or strike: it would join a struck word to
            // the inserted one after it.
            if (i > start && !same(style_of(glyphs[i]), st) &&
                (glyphs[i].c != U' ' || opens_next_run(glyphs, i) ||
                 (st.face & ~style_of(glyphs[i]).face &
                  (c_style::kUnderline | c_style::kDoubleUnderline | c_style::kStrikeThrough))))
                break;
            char32_t c = glyphs[i].c;
            // In a running head, and in the text boxes of a reading that
            // keeps the layout (a slide's foot), where the page number was.
            if ((c == kPageNumberGlyph || c == kPageCountGlyph) && (running_ || opt_.positioned)) {
                flush_roman();
                flush_other();
                ObjectSpec number;
                number.code = c == kPageNumberGlyph ? kPageNumberObject : kPageCountObject;
                para.add_object(number, led ? st : lead);
                led = true;
                continue;
            }
            if ((c < 0x20 && c != U'\t' && c != U'\n') || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
                continue;
            std::string b = ascii_only && c >= 0x80 ? std::string() : enc_.bytes(script, c);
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

float feeder::tab_origin(const paragraph& p, bool in_cell) const {
    if (in_cell) return p.column.x0;
    if (!p.in_column || !in_zone_) return margin_left_;
    // In a column the output lays out, the stops count from its edge as
    // the indents do: a paragraph's own column set in from it (the labels
    // round a chart in the column) has its stops that much further on,
    // or a label set at one falls short of its place.
    if (zone_column_ >= 0 && size_t(zone_column_) < layout_.size() && !p.lines.empty())
        return laid_column_left(size_t(zone_column_));
    return p.column.x0;
}

std::vector<int32_t> feeder::tab_stops(const paragraph& p, float origin, float edge) {
    std::vector<int32_t> stops;
    for (const text_line& l : p.lines)
        for (size_t i = 0; i < l.glyphs.size(); i++) {
            if (l.glyphs[i].c != U'\t') continue;
            // A tab that ends its line is a leader's, to the line's end, or nothing.
            if (i + 1 == l.glyphs.size() && !l.glyphs[i].leader) continue;
            // Leader dots run to a number set flush right at the line's
            // end; the last piece of a line that ends at the column's
            // edge is set flush right there too (a wider output font
            // must not push it onto a line of its own).
            bool leader = l.glyphs[i].leader != 0;
            bool last = std::none_of(l.glyphs.begin() + long(i) + 1, l.glyphs.end(),
                                     [](const glyph& g) { return g.c == U'\t'; });
            // (Nor is a tab to a clause's or a term's hang, its text going
            // on in the lines under it, or set where they would.)
            // A leader's tab may end its line: nothing follows it then.
            const bool ends_line = i + 1 == l.glyphs.size();
            const float hang_x = p.lines.size() > 1 ? p.lines[1].box.x0 : p.column.x0 + p.left_indent;
            const bool hang = !ends_line && &l == &p.lines.front() &&
                              (p.lines.size() > 1 || p.first_indent < 0) &&
                              std::fabs(l.glyphs[i + 1].box.x0 - hang_x) <= kFlushTolerance;
            bool flush = last && !hang && l.box.x1 >= std::min(p.column.x1, edge) - kFlushTolerance;
            // What follows the tab set right to left (a glyph after its
            // first stands wholly left of it) begins at its leftmost glyph
            // before the next tab: a stop at its first, its right end,
            // pushed the run past the line.
            float next_x = ends_line ? l.box.x1 : l.glyphs[i + 1].box.x0;
            for (size_t k = i + 2; k < l.glyphs.size() && l.glyphs[k].c != U'\t'; k++)
                if (l.glyphs[k].box.x1 <= l.glyphs[i + 1].box.x0)
                    next_x = std::min(next_x, l.glyphs[k].box.x0);
            // Dots that lead to a piece before a further tab (a set list's
            // key, then its time at the margin) end where that piece does:
            // a stop at the line's end pushed the piece and all after it on.
            float lead_x1 = l.box.x1;
            if (leader && !last) {
                lead_x1 = next_x;
                for (size_t k = i + 1; k < l.glyphs.size() && l.glyphs[k].c != U'\t'; k++)
                    lead_x1 = std::max(lead_x1, l.glyphs[k].box.x1);
            }
            long pos = std::lround((leader ? lead_x1 : flush ? l.box.x1 : next_x) - origin);
            if (pos <= 0 || pos > 32000) continue;
            int32_t kind = leader ? kRightDotTab : flush ? kRightTab : kLeftTab;
            stops.push_back(int32_t((uint32_t(pos) << 16) | uint32_t(kind)));
        }
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    return stops;
}

ParagraphStyle feeder::para_style(const paragraph& p, bool in_cell, const placement* at) {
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
        // (A centred paragraph's indents keep its axis and its lines.)
        ps.right = p.alignment == align::right || p.alignment == align::centre ? p.right_indent : 0;
        // Lines a cell's padding broke short of its edge (a caption on a
        // key figure's tile, a label in a narrow column) break there again.
        if (p.alignment == align::left && p.lines.size() > 1)
            ps.right =
                std::max(0.0f, p.column.x1 - (p.box.x1 + kLineEndRoom * std::max(1.0f, p.lines[0].size())));
        // Justified lines end where the page ended them (text beside a
        // box floated in the column, short of the box by its margin).
        if (p.alignment == align::justified && p.lines.size() > 1) ps.right = p.right_indent;
    } else if (p.in_column && in_zone_) {
        // Columns side by side flow one after the other: indents count
        // from the paragraph's own column, not from the page. (A column
        // in no zone, its neighbours set apart in boxes, stands at its
        // place on the page.)
        ps.left = p.left_indent;
        ps.right = p.alignment == align::left ? 0.0f : p.right_indent;
        // Where the output's column ends for these lines: a column set
        // past the paper's margin is squeezed back to it, and one the
        // layout's whole points start a fraction right of the lines' own
        // start ends that much sooner for them.
        const rect own = p.column.empty() ? p.box : p.column;
        float edge = own.x1, end = own.x1;
        const bool laid = zone_column_ >= 0 && size_t(zone_column_) < layout_.size() && !p.lines.empty();
        if (laid) {
            const float left = laid_column_left(size_t(zone_column_));
            edge = left + float(layout_[size_t(zone_column_)].width);
            end = std::min(edge, width_ - margin_right_) - std::max(0.0f, left - own.x0);
            // Lines whose own column stands well in from the output's (a
            // heading over the column's other lines, narrower than they)
            // keep that place: a line that ends at the column's edge is
            // set flush there, others take the white before them as indent.
            // Lines at the edge of a zone column set in as a whole keep
            // that inset whatever their size (a panel's large heading).
            const float size = std::max(1.0f, p.lines[0].size());
            const float in = own.x0 - left;
            const bool at_inset = zone_inset_ > 0 && in >= zone_inset_ - kFlushTolerance;
            if (p.alignment == align::left &&
                (at_inset || in > std::max(kOwnPlaceLeast, kOwnPlaceEm * size))) {
                if (p.lines.size() == 1 && p.lines[0].horizontal &&
                    std::fabs(p.box.x1 - edge) <= kFlushTolerance)
                    ps.justification = c_para::kRight;
                else
                    ps.left += in;
            }
        }
        // Lines the page broke short of their column's edge (a
        // description set narrower than its dish's line) break there
        // again, as in a page-wide column. The edge is the output's: a
        // column it sets wider than the page's (a sidebar's, given half
        // the gutter beside it) would run a line's next word up onto it.
        if (p.alignment == align::left && p.lines.size() > 1)
            ps.right = std::max(0.0f, (laid ? std::max(end, p.column.x1) : p.column.x1) -
                                          (p.box.x1 + kLineEndRoom * std::max(1.0f, p.lines[0].size())));
        // Justified lines end where the page ended them (text beside a
        // box floated in the column, short of the box by its margin).
        if (p.alignment == align::justified && p.lines.size() > 1) ps.right = p.right_indent;
        // A paragraph whose own column is much narrower than the zone's,
        // beside a picture floated in the column, keeps its lines that
        // narrow and at that place.
        if (!p.column.empty() && zone_x1_ > zone_x0_) {
            const float step = kNarrowColumn * std::max(1.0f, p.lines.empty() ? 10.0f : p.lines[0].size());
            if (p.column.x0 - zone_x0_ > step) ps.left += p.column.x0 - zone_x0_;
            if (zone_x1_ - p.column.x1 > step) ps.right += zone_x1_ - p.column.x1;
            // An output column that runs on well past its zone column's
            // right edge (the last one, out to the margin beside a
            // brochure's cover panel set apart in boxes) would carry a
            // centred or right-set line's axis out with it: the line keeps
            // its place. A right-set line keeps it however little the
            // column runs on (a label set right in a shaded strip's cell,
            // short of the margin by the cell's padding): its end would
            // run off the strip.
            const float past = p.alignment == align::right ? kFlushTolerance : step;
            if (laid && (p.alignment == align::centre || p.alignment == align::right) &&
                end - zone_right_ > past)
                ps.right += end - zone_right_;
        }
        // Between rules set as its borders it keeps their measure.
        if (at && (at->rule_over.width > 0 || at->rule_under.width > 0)) {
            ps.left = std::max(double(ps.left), double(std::round(at->inset_left)));
            ps.right = std::max(double(ps.right), double(std::round(at->inset_right)));
        }
        // Lines the page cut off at the paper's edge, past the column's
        // edge as written (a printed web page's text and code, its last
        // column cut off there), run on as far: each would else lose its
        // last word to the next line, and a code line wrap in its middle.
        // (Lines that only reach past a column's edge keep to it.)
        if (laid) {
            // (A paragraph joined across columns goes on in the next one:
            // its lines there start past this one's edge.)
            float reach = 0;
            for (const text_line& l : p.lines)
                if (l.box.x0 < edge) reach = std::max(reach, l.box.x1);
            // A line past that end, or one of a paragraph whose right
            // indent counts from its own column's edge past it, in a
            // column the paper cut off, takes the room it took on the page.
            if ((reach > width_ || own.x1 > width_) && (reach > end || own.x1 > end))
                ps.right = std::min(ps.right, double(end - (reach + kCutLineRoom)));
            // Lines the paper cut off end where it cut them, flush at its
            // edge: that says nothing of their spaces, which the output
            // would stretch to push their last letters off the paper.
            if (reach > width_ && ps.justification == c_para::kJustified) ps.justification = c_para::kLeft;
        }
    } else {
        const float from_left = p.column.x0 + p.left_indent - margin_left_;
        const float from_right = (width_ - margin_right_) - (p.column.x1 - p.right_indent);
        ps.left = std::max(0.0f, from_left);
        ps.right = std::max(0.0f, from_right);
        if (p.alignment == align::centre && (from_left < 0 || from_right < 0)) {
            // A centred paragraph whose column reaches past the output's
            // margin on one side (text in a frame, its column mirrored
            // inside the frame, the margin at the text's own edge) keeps
            // its axis: the other side's indent takes the difference. Its
            // longest line as set on the page still fits, the axis giving
            // way as little as that needs.
            float longest = 0, spare = 0;
            for (const text_line& l : p.lines)
                if (l.horizontal && l.box.width() + kLineEndRoom * l.size() > longest + spare) {
                    longest = l.box.width();
                    spare = kLineEndRoom * std::max(1.0f, l.size());
                }
            const float room = width_ - margin_left_ - margin_right_ - spare;
            const float left = std::max(0.0f, from_left - std::min(0.0f, from_right));
            const float right = std::max(0.0f, from_right - std::min(0.0f, from_left));
            const float over = std::max(0.0f, longest - (room - left - right));
            ps.left = std::max(double(ps.left), double(left - (from_right < 0 ? over : 0)));
            ps.right = std::max(double(ps.right), double(right - (from_left < 0 ? over : 0)));
        }
        if (p.alignment == align::left) {
            // Lines that the page broke short of their column's edge
            // (a frame narrower than the column) break there again:
            // the edge stands just past the longest line.
            float edge = p.column.x1;
            const float size = std::max(1.0f, p.lines[0].size());
            if (p.lines.size() > 1)
                edge = std::min(edge, p.box.x1 + kLineEndRoom * size);
            else if (p.lines[0].horizontal)  // a line its column ends at keeps room for a wider face
                edge = std::max(edge, p.box.x1 + kLineEndRoom * size);
            ps.right = std::max(0.0f, (width_ - margin_right_) - edge);
            // A lone line set well in that ends on the text's right edge
            // (a claim number, a date over a letter) has no room left there:
            // it is set flush right, a wider face growing it to the left.
            const float text_x1 = width_ - margin_right_;
            const bool tabbed = std::any_of(p.lines[0].glyphs.begin(), p.lines[0].glyphs.end(),
                                            [](const glyph& g) { return g.c == U'\t'; });
            if (p.lines.size() == 1 && p.lines[0].horizontal && !tabbed && p.first_indent == 0 &&
                ps.left > std::max(kOwnPlaceLeast, kOwnPlaceEm * size) &&
                p.box.width() <= kFlushRightShare * (text_x1 - margin_left_) &&
                std::fabs(p.box.x1 - text_x1) <= kFlushTolerance) {
                ps.justification = c_para::kRight;
                ps.left = std::max(0.0, ps.left - kLineEndRoom * size);
                ps.right = std::max(0.0f, text_x1 - p.box.x1);
            }
        } else if (p.alignment == align::right && p.lines.size() == 1 && p.lines[0].horizontal) {
            // A line set flush right moves with its right edge, not its
            // left indent: room there keeps it one line in a wider face.
            ps.left = std::max(0.0, ps.left - kLineEndRoom * std::max(1.0f, p.lines[0].size()));
        }
        // A line turned up the page's side (a narrow column of its own)
        // read across the page would keep its place there with no room,
        // one letter a line: the indents leave room for its longest line,
        // with room to spare for a face wider than the page's.
        float longest = 0;
        for (const text_line& l : p.lines)
            if (!l.horizontal) longest = std::max(longest, l.box.height());
        const double text_width = width_ - margin_left_ - margin_right_;
        const double need = std::min<double>(kTurnedRoom * longest, text_width);
        if (text_width - ps.left - ps.right < need) {
            ps.left = std::max(0.0, text_width - ps.right - need);
            ps.right = std::max(0.0, std::min(ps.right, text_width - ps.left - need));
        }
    }
    // A running head of one line stands on every page of its section, on
    // paper of another width too: it keeps the side of the paper it was
    // set against on the page it was taken from, and its distance from
    // that side's edge; one as far from both edges is centred.
    const bool head_line = running_ && !in_cell && p.lines.size() == 1 && running_width_ > 0 &&
                           p.alignment != align::justified &&
                           std::none_of(p.lines[0].glyphs.begin(), p.lines[0].glyphs.end(),
                                        [](const glyph& g) { return g.c == U'\t'; });
    if (head_line) {
        const float from_left = p.box.x0, from_right = running_width_ - p.box.x1;
        if (std::fabs(from_left - from_right) <= kCentredHeadShare * running_width_) {
            ps.justification = c_para::kCentre;
            ps.left = ps.right = 0;
        } else if (from_right < from_left) {
            ps.justification = c_para::kRight;
            ps.left = 0;
            ps.right = std::max(0.0f, from_right - margin_right_);
        } else {
            ps.justification = c_para::kLeft;
            ps.left = std::max(0.0f, from_left - margin_left_);
            ps.right = 0;
        }
    }
    // Tab stops count from where the indents do: a cell's or a zone's
    // column, else the page's margin (a column in no zone stands at its
    // place on the page, its indents from the margin). A line's last piece
    // flush with the margin is set flush right there: the paragraph's
    // column may reach past it (text in a frame had room up to the frame,
    // as far in from its right as from its left), and a stop a fraction of
    // a point on, or a wider face, would push the piece onto a line of its
    // own.
    const bool own_column = in_cell || (p.in_column && in_zone_);
    ps.tabs = tab_stops(p, tab_origin(p, in_cell), own_column ? p.column.x1 : width_ - margin_right_);
    // The writers take the first line's position from the same edge as
    // the left indent, not relative to it.
    ps.indent = std::max(0.0, ps.left + p.first_indent);
    if (at) {
        // A body paragraph stands at its height on the page, its lines
        // at the source's pitch.
        ps.space_before = std::round(at->space_before * 2) / 2;
        ps.space_after = std::round(at->space_after * 2) / 2;
        for (const auto& [edge, side] : {std::pair{&at->rule_over, 1}, std::pair{&at->rule_under, 4}})
            if (edge->width > 0)
                ps.borders.push_back(
                    {int16_t(side), uint8_t(edge->width), uint8_t(edge->spacing), edge->rgb});
        if (at->line_pitch > 0) {
            ps.line_spacing = set_pitch(at->line_pitch);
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

void feeder::learn_advances(const std::vector<glyph>& glyphs) {
    if (advances_.size() < families_.size()) advances_.resize(families_.size());
    // The characters not asked yet, per font, asked at once.
    // (A font asked first is asked for all it sets.)
    std::map<int, std::u32string> missing;
    for (const glyph& g : glyphs)
        if (g.font >= 0 && size_t(g.font) < families_.size() && !advances_[size_t(g.font)].count(g.c)) {
            std::u32string& m = missing[g.font];
            if (m.empty() && advances_[size_t(g.font)].empty() && size_t(g.font) < census_chars_.size())
                m = census_chars_[size_t(g.font)];
            if (m.find(g.c) == std::u32string::npos) m.push_back(g.c);
        }
    for (const auto& m : missing) {
        const font_info& f = doc_.fonts[size_t(m.first)];
        const std::vector<float> em = system_advances(families_[size_t(m.first)], f.bold, f.italic, m.second);
        for (size_t i = 0; i < m.second.size(); i++)
            advances_[size_t(m.first)][m.second[i]] = em.size() == m.second.size() ? em[i] : -1;
    }
}

bool feeder::output_ems(const std::vector<glyph>& glyphs, std::vector<float>& em) {
    learn_advances(glyphs);
    em.resize(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); i++) {
        const glyph& g = glyphs[i];
        em[i] = g.font >= 0 && size_t(g.font) < advances_.size() ? advances_[size_t(g.font)][g.c] : -1;
        if (em[i] < 0) return false;  // no face to measure by
        if (em[i] == 0 && g.c > U' ') em[i] = kUnknownAdvance;
        if (g.c >= kShapedFirst && g.c <= kShapedLast) em[i] *= kShapedGrowth;
    }
    return true;
}

void feeder::output_widths(const std::vector<glyph>& glyphs, const std::vector<float>& em, float f,
                           std::vector<float>& widths) {
    widths.resize(glyphs.size());
    fit_ = f;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const RunStyle st = style_of(glyphs[i]);
        widths[i] =
            em[i] * float(st.size) * (st.scaling ? float(st.scaling) / 10000 : 1.0f) + float(st.char_spacing);
    }
    fit_ = 1;
}

float feeder::line_fit(const paragraph& p, const std::vector<glyph>& all, ParagraphStyle& ps, bool listed) {
    if ((p.in_column && cell_width_ <= 0) || all.empty() || p.lines.empty()) return 1;
    // A clause's number with a tab to its hang ("3.2.1", then the text at
    // the indent its other lines start at) is a label: the text after it
    // runs on as a listed paragraph's does, and may be widened as one.
    std::vector<glyph> text;
    const std::vector<glyph>* g = &all;
    bool to_hang = false;
    if (!listed && cell_width_ <= 0 && p.first_indent < 0) {
        const auto tab = std::find_if(all.begin(), all.end(), [](const glyph& c) { return c.c == U'\t'; });
        const float hang_x = p.column.x0 + p.left_indent;
        to_hang = tab != all.end() && tab + 1 != all.end() && !tab->leader &&
                  std::fabs((tab + 1)->box.x0 - hang_x) <= kFlushTolerance;
        if (to_hang) {
            text.assign(tab + 1, all.end());
            g = &text;
            listed = true;
        }
    }
    const std::vector<glyph>& glyphs = *g;
    // Tabs set pieces at stops the page gave them: their lines break as
    // the stops fall, not as the words run.
    for (const glyph& c : glyphs)
        if (c.c == U'\t' || c.c == U'\n') return 1;
    std::vector<float> em;
    if (!output_ems(glyphs, em)) return 1;
    // (A cell's text runs from edge to edge: its table has no cell margins.)
    const float body = cell_width_ > 0 ? cell_width_ : width_ - margin_left_ - margin_right_;
    const float rest = body - float(ps.left) - float(ps.right);
    // A listed paragraph's text starts after its label, at the indent.
    const float first = listed ? rest : body - float(ps.indent) - float(ps.right);
    if (rest <= 0 || first <= 0) return 1;
    std::vector<float> widths;
    auto lines_at = [&](float f) {
        output_widths(glyphs, em, f, widths);
        return wrapped_lines(glyphs, widths, first, rest);
    };
    // Each of the page's lines the output holds whole at `wider` points
    // more room: else its last word moves on, and the paragraph may keep
    // its count of lines but not where they break (a centred title's lines,
    // as wide as their measure on the page, kerned tighter than the output
    // sets them).
    std::vector<float> line_em, line_widths;
    auto holds_lines = [&](float wider) {
        for (size_t k = 0; k < p.lines.size(); k++) {
            const std::vector<glyph>& lg = p.lines[k].glyphs;
            if (!output_ems(lg, line_em)) return true;
            output_widths(lg, line_em, 1, line_widths);
            const float room = (k == 0 ? first : rest) + wider;
            if (wrapped_lines(lg, line_widths, room, room) > 1) return false;
        }
        return true;
    };
    // (Justified lines the page set tighter than the output can keep
    // their count without: their ends are the measure's either way.)
    const bool more_lines = lines_at(1) > p.lines.size();
    const bool own_lines = !more_lines && !listed && p.lines.size() > 1 && p.alignment != align::justified;
    if (cell_width_ <= 0 && (more_lines || (own_lines && !holds_lines(0)))) {
        output_widths(glyphs, em, 1, widths);
        for (float wider = kWidenStep; wider <= kMostWidening * rest; wider += kWidenStep)
            if (wrapped_lines(glyphs, widths, first + wider, rest + wider) <= p.lines.size() &&
                (!own_lines || holds_lines(wider))) {
                // (Lines that kept their count widen on the side they are
                // not set from, so that they stay where they stood.)
                const double from_left = !own_lines                     ? 0
                                         : p.alignment == align::right  ? 1
                                         : p.alignment == align::centre ? 0.5
                                                                        : 0;
                ps.right -= double(wider) * (1 - from_left);
                ps.left -= double(wider) * from_left;
                ps.indent -= double(wider) * from_left;
                return 1;
            }
    }
    // A cell's lines set flush left that the output would run into fewer
    // lines than the page's (the room past the longest line lets a line
    // take the word the page moved on): the measure narrows, never short
    // of that line, to the middle of the measures that break them where
    // the page broke them, at their advances and a little tighter (as
    // the output's pair kerning may set them). Else the cell's text comes
    // out shorter than it stood, and what the page drew at its place (the
    // frame round a list under it) no longer holds it.
    if (cell_width_ > 0 && p.alignment == align::left && p.lines.size() > 1) {
        std::vector<float> tight;
        output_widths(glyphs, em, kOutputTighter, tight);
        output_widths(glyphs, em, 1, widths);
        auto lines_in = [&](const std::vector<float>& w, double right) {
            const float narrower = float(right - ps.right);
            return wrapped_lines(glyphs, w, first - narrower, rest - narrower);
        };
        if (lines_in(tight, ps.right) < p.lines.size() || lines_in(widths, ps.right) < p.lines.size()) {
            const double most = double(p.column.x1 - p.box.x1) - kWidenStep;
            double lo = -1, hi = -1;
            for (double right = ps.right + kWidenStep; right <= most; right += kWidenStep) {
                if (lines_in(widths, right) > p.lines.size()) break;
                if (lines_in(widths, right) == p.lines.size() && lines_in(tight, right) == p.lines.size()) {
                    if (lo < 0) lo = right;
                    hi = right;
                }
            }
            if (lo >= 0) ps.right = (lo + hi) / 2;
        }
    }
    // (The label is set at its own stop: its text is not shrunk to fit.)
    if (to_hang) return 1;
    return fitting_factor(p.lines.size(), kNarrowestFit, lines_at);
}

void feeder::keep_one_line(const paragraph& p, const std::vector<glyph>& glyphs, ParagraphStyle& ps) {
    if (p.lines.size() != 1 || p.alignment != align::left || p.in_column || ps.right <= 0 || glyphs.empty())
        return;
    for (const glyph& g : glyphs)
        if (g.c == U'\t' || g.c == U'\n') return;
    std::vector<float> em, widths;
    if (!output_ems(glyphs, em)) return;
    output_widths(glyphs, em, 1, widths);
    size_t end = glyphs.size();  // spaces at the end hang past the edge
    while (end > 0 && glyphs[end - 1].c == U' ') end--;
    float need = 0;
    for (size_t i = 0; i < end; i++) need += widths[i];
    const float body = width_ - margin_left_ - margin_right_;
    const float room = body - float(ps.indent) - float(ps.right);
    // Room past the line's end, as the page's own line had it.
    const float spare = kLineEndRoom * std::max(1.0f, p.lines[0].size());
    if (need > room) ps.right = std::max(0.0, ps.right - double(need - room + spare));
}

float feeder::label_text_at(const paragraph& p, const list_item& item, bool in_cell, ParagraphStyle& ps,
                            bool level_tab) {
    if (p.first_indent < 0) return p.column.x0 + p.left_indent;
    // An item whose lines wrap back under its label, its text set off from
    // the label by white a tab's width (a transcript's "A." before an
    // answer): the label's tab reaches a stop where the page sets the text,
    // as a space would not.
    if (p.lines.empty() || !p.lines[0].horizontal || item.label.empty()) return 0;
    const std::vector<glyph>& g = p.lines[0].glyphs;
    const size_t n = item.label_glyphs;
    if (n >= g.size() || item.label.size() > n) return 0;
    const float x = g[n].box.x0, size = std::max(1.0f, g[0].size);
    // In a level whose labels a tab follows (a worksheet's one-line
    // questions beside one whose text hangs), the tab would run to a
    // default stop past the text the page sets a space after the label.
    if (!level_tab && x - g[item.label.size() - 1].box.x1 < kLabelGapTabEm * size) return 0;
    const long pos = std::lround(x - tab_origin(p, in_cell));
    if (pos <= 0 || pos > 32000) return 0;
    ps.tabs.push_back(int32_t((uint32_t(pos) << 16) | uint32_t(kLeftTab)));
    std::sort(ps.tabs.begin(), ps.tabs.end());
    return x;
}

void feeder::text_paragraph(Area& area, const paragraph& p, bool in_cell,
                            const std::vector<const link*>& anchored, const std::vector<const note*>& notes,
                            const placement* at, const std::vector<int>& bookmarks, const list_item* item,
                            long list_id) {
    ParagraphStyle ps = para_style(p, in_cell, at);
    std::vector<glyph> glyphs = line_ends_ ? lined_glyphs(p) : joined_glyphs(p);
    if (at && !in_cell && !(item && list_id > 0)) keep_one_line(p, glyphs, ps);
    // A drop cap is the paragraph's first letter sunk through its first
    // lines, as the page set it; one character of the output's text, or
    // the figures of a chapter's number, all at the cap's size.
    if (!p.lines.empty() && p.lines[0].drop_cap > 1 && !(item && list_id > 0) && !glyphs.empty() &&
        glyphs[0].c > U' ' && glyphs[0].c < 0x100) {
        size_t chars = 1;
        if (glyphs[0].c >= U'0' && glyphs[0].c <= U'9')
            while (chars < glyphs.size() && glyphs[chars].c >= U'0' && glyphs[chars].c <= U'9' &&
                   glyphs[chars].size == glyphs[0].size)
                chars++;
        ps.drop_cap_chars = long(chars);
        ps.drop_cap_lines = p.lines[0].drop_cap;
    }
    // A list item's label (with the space after it) becomes the
    // paragraph's label run, so the text reads as it did.
    // (A note's mark inside the label keeps the paragraph plain.)
    bool mark_in_label = false;
    for (const note* n : notes) mark_in_label = mark_in_label || (item && n->mark_begin < item->label_glyphs);
    const bool labelled = item && list_id > 0 && !mark_in_label;
    auto tabs = labelled ? tab_levels_.find(list_id) : tab_levels_.end();
    const bool level_tab = tabs != tab_levels_.end() && item->level >= 0 && item->level < 32 &&
                           (tabs->second >> item->level & 1u) != 0;
    const float text_at = labelled ? label_text_at(p, *item, in_cell, ps, level_tab) : 0.0f;
    Paragraph& para = area.add_paragraph(ps);
    open_section(para);
    size_t label = labelled ? list_label_run(para, glyphs, *item, list_id, text_at) : 0;
    if (label > 0) glyphs.erase(glyphs.begin(), glyphs.begin() + long(label));
    // Each annotation at the first character it covers (the start of
    // the paragraph when it covers none), covering up to its last one;
    // each footnote at its mark.
    std::vector<event> events;
    for (const link* l : anchored) {
        size_t at = 0, covered = 0;
        for (size_t k = 0; k < glyphs.size(); k++) {
            const rect& b = glyphs[k].box;
            if (glyphs[k].c != U' ' && b.cx() >= l->box.x0 && b.cx() <= l->box.x1 && b.cy() >= l->box.y0 &&
                b.cy() <= l->box.y1) {
                if (covered == 0) at = k;
                covered = k + 1 - at;
            }
        }
        event e{at, l, nullptr};
        e.covered = covered;
        events.push_back(e);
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
    // A body paragraph (or a cell's) the output's families would wrap into
    // more lines than the page's is narrowed just enough to keep its lines:
    // a cell's line wrapped anew grows its row.
    if ((at && !in_cell) || (in_cell && cell_width_ > 0)) {
        const double right = ps.right;
        fit_ = line_fit(p, glyphs, ps, label > 0);
        if (ps.right != right) {
            ParagraphStyle wider = para.style();  // (a list's label keeps its own settings)
            wider.right = ps.right;
            para.set_style(wider);
        }
    }
    // A paragraph that runs on into the next column, where that column
    // ends at a break (see column_ends), goes on in a paragraph of its own
    // that opens at the break: a break inside the paragraph the output
    // would set as two paragraphs, the second in none of the first's
    // settings. The second has no first-line indent nor space over it.
    size_t split = glyphs.size();
    const size_t tail = at && !in_cell && !labelled ? column_break_line_ : 0;
    if (at && !in_cell) column_break_line_ = 0;
    if (tail > 0 && tail < p.lines.size() && !p.lines[tail].glyphs.empty()) {
        const rect& opens = p.lines[tail].glyphs.front().box;
        for (size_t k = 1; k < glyphs.size() && split == glyphs.size(); k++)
            if (glyphs[k].box.x0 == opens.x0 && glyphs[k].box.y0 == opens.y0) split = k;
    }
    if (split == glyphs.size()) {
        runs(para, glyphs, events);
        fit_ = 1;
        return;
    }
    std::vector<glyph> head(glyphs.begin(), glyphs.begin() + long(split));
    const std::vector<glyph> rest(glyphs.begin() + long(split), glyphs.end());
    // (The word the column's last line broke at its hyphen keeps it.)
    const char32_t broke = p.lines[tail - 1].glyphs.empty() ? 0 : p.lines[tail - 1].glyphs.back().c;
    if ((broke == U'-' || broke == 0x2010 || broke == 0xAD) && head.back().c != broke &&
        head.back().c != U' ') {
        glyph hyphen = head.back();
        hyphen.c = broke == 0xAD ? U'-' : broke;
        head.push_back(hyphen);
    }
    std::vector<event> before, after;
    for (event e : events) {
        if (e.at < split) {
            before.push_back(e);
            continue;
        }
        e.at -= split;
        e.mark_end = e.mark_end > split ? e.mark_end - split : 0;
        after.push_back(e);
    }
    ParagraphStyle first = para.style(), second = para.style();
    first.space_after = 0;
    para.set_style(first);
    runs(para, head, before);
    second.indent = second.left;  // (from the same edge as the left indent)
    second.space_before = 0;
    second.drop_cap_chars = second.drop_cap_lines = 0;
    Paragraph& next = area.add_paragraph(second);
    column_break_due_ = true;
    open_section(next);
    runs(next, rest, after);
    fit_ = 1;
}

void feeder::annotate(Paragraph& para, const link& l, size_t covered) {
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
        a.range = static_cast<int64_t>(covered);
    }
    para.add_annotation(a);
}

float feeder::laid_column_left(size_t column) const {
    float left = margin_left_;
    for (size_t c = 0; c < column && c < layout_.size(); c++)
        left += float(layout_[c].width + layout_[c].gap_after);
    return left;
}

}  // namespace feed
}  // namespace reader
