// Page sizes and margins per run of pages, the running header and footer,
// and the sections that follow the body's column layout.
#include <algorithm>
#include <cmath>
#include <limits>

#include "feed_feeder.h"

namespace reader {
namespace feed {

namespace {

// The writers' own distance of a header and a footer from the page's
// edge, points: where a section's area gives none (an empty one).
constexpr float kHeadDistance = 36;
// The one line an empty header or footer is given, points (its mark as
// small): a side that shows none keeps the body where the source has it.
constexpr float kEmptyLine = 1;
// Room under the body that its last lines may take, points.
constexpr float kFootRoom = 18;
// The distances a running head or foot is set at, points: nearer the
// edge a printer leaves it out; further in it is more likely part of the
// body than a running head.
constexpr float kLeastHeadDistance = 6;
constexpr float kMostHeadDistance = 108;
// The output sets a note's number at the head of its text in a line at
// least as high as a single line of the writers' default size, whatever
// the note's own size: at most this size (RTF's; 10 in DOCX). The note's
// further lines are as high as its text makes them.
constexpr float kNoteMarkSize = 12;
// A paragraph set at a pitch this many times its size, or more, is set at
// that pitch exactly (as the text step does); a closer one single-spaced.
constexpr float kExactPitch = 1.45f;
// Points the output's separator over a page's notes takes with the white
// it keeps over and under it, at most: twice what the flow's placing
// counts it as, which counts what the text surely needs.
constexpr float kNoteSeparator = 24;
// The most space before a note's paragraph the writers keep, points.
constexpr float kMostNoteSpace = 72;
// The least white between two columns of a section, points.
constexpr double kLeastColumnGap = 6;
// Share of a column's width its widest line takes, at most, where the
// columns hold short lines only.
constexpr double kShortColumnLines = 0.85;
// Room a column keeps past its widest line, points: the output's own
// measure of a line that fills it runs a little wider.
constexpr double kLineSlack = 2;

}  // namespace

feeder::page_geometry feeder::measure(size_t first, size_t last) const {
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
    // The output sets a header and a footer at their distances from the
    // page's edge; the body starts under the header (ends over the
    // footer) when that is further in than the margin. A page that shows
    // no header has an empty one, its small line where empty areas stand.
    const float heads = heads_height(doc_.header, doc_.header_pages, doc_.header_chapter);
    g.body_top = g.top;
    g.body_bottom = g.height - g.bottom;
    if (opt_.text && !doc_.header.empty())
        g.body_top = std::max(g.body_top, empty_distance(head_distance_) + kEmptyLine);
    // A header set further down pushes down only the pages that show it.
    g.headed_top = g.body_top;
    if (opt_.text && !doc_.header.empty()) g.headed_top = std::max(g.body_top, head_distance_ + heads);
    const float footer_top = g.height - foot_distance_ - heads_height(doc_.footer, doc_.footer_pages);
    if (opt_.text && !doc_.footer.empty()) g.body_bottom = std::min(g.body_bottom, footer_top);
    // The body is placed to end at its foot on the page; the margin
    // under it lends the output's own line heights a little room, so
    // a last line that comes out a point lower stays on its page (and
    // its page break does not open a page of its own). Over a footer it
    // lends what the footer leaves clear under the body.
    float clear = g.bottom;
    if (!doc_.footer.empty()) clear = opt_.text ? footer_top - g.body_bottom : 0.0f;
    g.foot_room = std::clamp(clear / 2, 0.0f, kFootRoom);
    // The output sets a page's footnotes at the foot of that room, so
    // they would come out that much lower: where the notes end the run's
    // text, the flow's own foot already has the room down to them, and
    // the margin lends only what that leaves short, and what a page needs
    // over the white it has under its flow for its notes as the output
    // sets them (under a separator of its own, with the spaces between
    // them, their lines at least as high as their marks'), else its last
    // lines go to the next page.
    if (!all.empty() && opt_.text && !opt_.positioned) {
        float flow_foot = 0, notes_foot = 0, need = 0;
        for (size_t i = first; i <= last; i++) {
            const page_model& page = doc_.pages[i];
            float foot = 0;
            for (const flow_item& f : page.flow)
                if (f.kind == flow_kind::table || f.kind == flow_kind::paragraph ||
                    (f.kind == flow_kind::picture && !page.pictures[size_t(f.index)].behind))
                    foot = std::max(foot, flow_item_box(page, f).y1);
            flow_foot = std::max(flow_foot, foot);
            float bottom = 0, spaces = 0;
            for (const note& n : page.notes)
                if (!n.endnote)
                    for (const paragraph& p : n.text) {
                        if (!p.box.empty()) bottom = std::max(bottom, p.box.y1);
                        spaces += std::min(kMostNoteSpace, p.space_before);
                    }
            if (bottom <= 0) continue;
            notes_foot = std::max(notes_foot, bottom);
            const float set = notes_height(page, g.width - g.left - g.right) + spaces + kNoteSeparator;
            need = std::max(need, set - (bottom - foot));
        }
        if (notes_foot > flow_foot)
            g.foot_room = std::max(std::min(g.foot_room, need),
                                   std::max(0.0f, g.foot_room - (std::min(all.y1, notes_foot) - flow_foot)));
    }
    g.bottom -= g.foot_room;
    return g;
}

float feeder::notes_height(const page_model& page, float width) const {
    float room = 0;
    for (const note& n : page.notes) {
        if (n.endnote) continue;
        for (size_t k = 0; k < n.text.size(); k++) {
            const paragraph& p = n.text[k];
            float wide = 0, line = 0;
            for (const text_line& l : p.lines) {
                wide += l.box.width();
                // The output's size (whole and half points) in the line's face.
                const float set = std::round(l.size() * 2) / 2;
                float em = 0;
                for (const glyph& g : l.glyphs)
                    if (g.c != U' ' && g.font >= 0 && size_t(g.font) < families_.size() &&
                        size_t(g.font) < doc_.fonts.size()) {
                        const font_info& f = doc_.fonts[size_t(g.font)];
                        em = system_line_height(families_[size_t(g.font)], f.bold, f.italic);
                        break;
                    }
                line = std::max(line, (em > 0 ? em : kSingleLinePitch) * set);
            }
            if (wide <= 0) continue;
            const float first = p.lines.empty() ? 10 : p.lines[0].size();
            if (p.line_spacing > kExactPitch * first) line = p.line_spacing;
            const float lines = std::ceil(wide / std::max(1.0f, width));
            room += lines * line;
            // The mark's line at the note's head.
            if (k == 0) room += std::max(0.0f, kSingleLinePitch * kNoteMarkSize - line);
        }
    }
    return room;
}

float feeder::header_distance() const {
    if (doc_.header.empty()) return kHeadDistance;
    const float none = std::numeric_limits<float>::max();
    // `bare`: the body's head on the pages whose side shows none of the
    // header (they show an empty one at the same distance).
    float head = none, body = none, bare = none;
    for (const paragraph& p : doc_.header) head = std::min(head, p.box.y0);
    for (const page_model& page : doc_.pages) {
        if (!page.header) continue;
        const bool shows = shows_header(page);
        for (const flow_item& f : page.flow) {
            const rect b = flow_item_box(page, f);
            if (!b.empty()) (shows ? body : bare) = std::min(shows ? body : bare, b.y0);
        }
    }
    const float height = heads_height(doc_.header, doc_.header_pages, doc_.header_chapter);
    float distance = std::min(head, body - height);
    // Those pages' empty header (at the same distance) leaves their body
    // where it is; they are pushed down no further than the writers' own
    // distance pushes them.
    if (bare < none) distance = std::min(distance, std::max(kHeadDistance, bare - kEmptyLine));
    return std::clamp(distance, kLeastHeadDistance, kMostHeadDistance);
}

float feeder::footer_distance() const {
    if (doc_.footer.empty()) return kHeadDistance;
    // The footer's paragraphs come from the first page that shows it.
    const auto shown =
        std::find_if(doc_.pages.begin(), doc_.pages.end(), [](const page_model& p) { return p.footer; });
    if (shown == doc_.pages.end()) return kHeadDistance;
    float foot = 0;
    for (const paragraph& p : doc_.footer) foot = std::max(foot, p.box.y1);
    const float height = heads_height(doc_.footer, doc_.footer_pages);
    const float none = std::numeric_limits<float>::max();
    float room = none, bare = none;
    for (const page_model& page : doc_.pages)
        if (page.footer && !page.text_box.empty()) {
            const bool shows = !side_of(doc_.footer, doc_.footer_pages, side_on(page)).empty();
            float& r = shows ? room : bare;
            r = std::min(r, page.height - height - page.text_box.y1);
        }
    float distance = std::min(shown->height - foot, room);
    if (bare < none) distance = std::min(distance, std::max(kHeadDistance, bare));
    return std::clamp(distance, kLeastHeadDistance, kMostHeadDistance);
}

bool feeder::shows_header(const page_model& page) const {
    return page.header &&
           !side_of(doc_.header, doc_.header_pages, side_on(page), doc_.header_chapter, page.head_chapter)
                .empty();
}

bool feeder::two_sided() const { return sided(doc_.header_pages) || sided(doc_.footer_pages); }

float feeder::empty_distance(float distance) const {
    // The writers set both sides' areas at one distance; elsewhere an empty
    // area stands no further in than their own.
    return two_sided() ? distance : std::min(kHeadDistance, distance);
}

void feeder::layout() {
    if (doc_.pages.empty()) return;
    head_distance_ = header_distance();
    foot_distance_ = footer_distance();
    for (const page_model& page : doc_.pages) {
        if (page.header && header_width_ <= 0) header_width_ = page.width;
        if (page.footer && footer_width_ <= 0) footer_width_ = page.width;
    }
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

void feeder::use_geometry(size_t run) {
    const page_geometry& g = geometry_[run];
    width_ = g.width;
    height_ = g.height;
    margin_left_ = g.left;
    margin_right_ = g.right;
    body_top_ = plain_top_ = g.body_top;
    headed_top_ = g.headed_top;
    body_bottom_ = g.body_bottom;
    foot_room_ = g.foot_room;
    run_ = run;
}

std::vector<const paragraph*> feeder::side_of(const std::vector<paragraph>& heads,
                                              const std::vector<head_pages>& on, head_pages side,
                                              const std::vector<int>& chapters, int chapter) {
    std::vector<const paragraph*> out;
    for (size_t i = 0; i < heads.size(); i++) {
        const head_pages h = i < on.size() ? on[i] : head_pages::all;
        const int of = i < chapters.size() ? chapters[i] : -1;
        if ((h == head_pages::all || h == side) && (of < 0 || of == chapter)) out.push_back(&heads[i]);
    }
    return out;
}

bool feeder::sided(const std::vector<head_pages>& on) {
    for (head_pages h : on)
        if (h != head_pages::all) return true;
    return false;
}

void feeder::running_area(uint32_t section, const std::vector<paragraph>& heads,
                          const std::vector<head_pages>& on, uint32_t type, uint32_t even_type, bool shows,
                          const std::vector<int>& chapters, int chapter) {
    if (heads.empty()) return;
    const bool two = two_sided();
    for (head_pages side : {head_pages::odd, head_pages::even}) {
        if (side == head_pages::even && !two) break;
        std::vector<paragraph> shown;
        if (shows)
            for (const paragraph* p : side_of(heads, on, side, chapters, chapter)) shown.push_back(*p);
        // The writers set a running area at its distance from the page's
        // edge, given by the area's frame: the white between the head and
        // the body on the page it was taken from is no space of its own.
        if (!shown.empty()) shown[0].space_before = 0;
        const bool footer = &heads == &doc_.footer;
        const float own = footer ? foot_distance_ : head_distance_;
        const float distance = shown.empty() ? empty_distance(own) : own;
        const float top = footer ? height_ - distance - heads_height(heads, on, chapters) : distance;
        const float bottom = footer ? height_ - distance : distance + heads_height(heads, on, chapters);
        auto whole = [](float v) { return short(std::clamp(std::round(v), 0.0f, 32767.0f)); };
        const Rect frame{whole(top), whole(margin_left_), whole(bottom), whole(width_ - margin_right_)};
        Area& a = b_.add_header_footer(section, side == head_pages::even ? even_type : type, frame);
        const listed found = lists_in(shown, false);
        running_ = true;
        running_width_ = footer ? footer_width_ : header_width_;
        for (size_t i = 0; i < shown.size(); i++)
            text_paragraph(a, shown[i], false, {}, {}, nullptr, {}, &found.items[i], found.id_of(i));
        running_ = false;
        running_width_ = 0;
        if (shown.empty()) {
            ParagraphStyle ps;
            ps.line_spacing = kEmptyLine;
            ps.exact_line_spacing = true;
            RunStyle mark;
            mark.size = kEmptyLine;
            a.add_paragraph(ps).add_run("", mark);
        }
    }
}

float feeder::heads_height(const std::vector<paragraph>& heads, const std::vector<head_pages>& on,
                           const std::vector<int>& chapters) {
    float tallest = 0;
    const int last = chapters.empty() ? -1 : *std::max_element(chapters.begin(), chapters.end());
    for (int chapter = -1; chapter <= last; chapter++)
        for (head_pages side : {head_pages::odd, head_pages::even}) {
            float h = 0;
            for (const paragraph* p : side_of(heads, on, side, chapters, chapter))
                for (const text_line& l : p->lines) h += kSingleLinePitch * std::max(1.0f, l.size());
            tallest = std::max(tallest, h);
        }
    return tallest;
}

void feeder::use_layout(const page_columns& pc, heads shown) {
    std::vector<Column> want;
    const float text = std::max(1.0f, width_ - margin_left_ - margin_right_);
    const bool edged = pc.lefts.size() == size_t(pc.n) && pc.rights.size() == size_t(pc.n);
    // Each column at its own width and place, the outer ones out to the
    // margins; a column before another reaches `slack` past its lines, as
    // far as the next one leaves the least gap. None where a column would
    // be too narrow for text.
    auto own_places = [&](double slack) {
        std::vector<Column> own;
        std::vector<double> edges;  // left, right of each column, page x
        for (int c = 0; c < pc.n; c++) {
            edges.push_back(c == 0 ? margin_left_ : pc.lefts[size_t(c)]);
            edges.push_back(c + 1 == pc.n
                                ? width_ - margin_right_
                                : std::max(double(pc.rights[size_t(c)]),
                                           std::min(double(pc.rights[size_t(c)]) + slack,
                                                    double(pc.lefts[size_t(c + 1)]) - kLeastColumnGap)));
        }
        double before = 0;
        double at = margin_left_;  // where the output sets the column
        for (int c = 0; c < pc.n; c++) {
            // (A column before another is as wide as its lines, rounded
            // up, so that a line that fills it does not wrap; the gap
            // after it gives the room. The gap is cut down to whole
            // points, so that the next column starts where its lines do
            // or a fraction before: one that starts right of them ends
            // that much sooner for them, and the last one past the paper.)
            double w = c + 1 < pc.n ? std::ceil(edges[size_t(2 * c + 1)] - at)
                                    : std::floor(edges[size_t(2 * c + 1)] - at);
            // (The last one ends at the margin, where its widest line may:
            // cut down to whole points it would wrap that line, so it
            // starts the point before its lines that takes, out of the gap
            // before it. Lines the paper cuts off take no more.)
            if (c > 0 && c + 1 == pc.n) {
                const double lack = std::ceil(double(pc.rights[size_t(c)] - pc.lefts[size_t(c)]) - w);
                if (lack == 1 && before - lack >= kLeastColumnGap) {
                    before -= lack;
                    own.back().gap_after = before;
                    w += lack;
                }
            }
            const double gap = c + 1 < pc.n ? edges[size_t(2 * c + 2)] - (at + w) : 0.0;
            const double after = gap < -0.5 ? -1.0 : std::max(0.0, std::floor(gap));
            if (w < 36 || before < 0 || after < 0) return std::vector<Column>{};
            own.push_back(Column{w, before, after});
            before = after;
            at += w + after;
        }
        return own;
    };
    if (pc.n > 1 && (pc.apart >= 0 || pc.unequal) && edged) {
        // A sidebar beside the columns, or columns of other widths.
        want = own_places(0);
        if (want.empty()) return use_layout(page_columns{}, shown);
    } else if (pc.n > 1) {
        // Columns that leave a column's width and more free past the last
        // of them (where a panel the page sets apart in boxes stands, a
        // brochure's cover) keep their own places: spread over the whole
        // measure, they would run under that panel.
        if (edged) {
            double narrowest = text;
            for (int c = 0; c < pc.n; c++)
                narrowest = std::min(narrowest, double(pc.rights[size_t(c)] - pc.lefts[size_t(c)]));
            if (width_ - margin_right_ - double(pc.rights.back()) >= narrowest) want = own_places(kLineSlack);
        }
        double gap = std::max(0.0, std::round(double(pc.gap)));
        // Columns of short lines (an index's entries) leave more white
        // between their ink than the columns' gap: the step from one
        // column's left edge to the next's tells the columns' width, where
        // every column's lines end well short of it and a gap is left.
        if (pc.lefts.size() == size_t(pc.n) && pc.rights.size() == size_t(pc.n)) {
            const double pitch = (double(pc.lefts.back()) - double(pc.lefts.front())) / (pc.n - 1);
            const double width = text - pitch * (pc.n - 1), white = pitch - width;
            double widest = 0;
            for (int c = 0; c < pc.n; c++)
                widest = std::max(widest, double(pc.rights[size_t(c)] - pc.lefts[size_t(c)]));
            if (white >= kLeastColumnGap && white < gap && widest <= kShortColumnLines * width)
                gap = std::round(white);
        }
        double each = std::floor((text - gap * (pc.n - 1)) / pc.n);
        // A column is not much narrower than its widest line (a footer's
        // blocks of small print, the middle one widest, set apart by
        // unequal white): the gap gives the room, while it leaves some.
        if (pc.lefts.size() == size_t(pc.n) && pc.rights.size() == size_t(pc.n)) {
            double widest = 0;
            for (int c = 0; c < pc.n; c++)
                widest = std::max(widest, double(pc.rights[size_t(c)] - pc.lefts[size_t(c)]));
            const double least = std::ceil(widest + kLineSlack),
                         rest = std::floor((text - least * pc.n) / (pc.n - 1));
            if (widest > each + kLineSlack && rest >= kLeastColumnGap) {
                each = least;
                gap = rest;
            }
        }
        // Columns of one width that the page does not spread evenly
        // between its margins (the last wider by what the first leaves
        // free before the gap): where a line would not fit its equal
        // column with room, each column takes its own place and width,
        // when that gives the tight ones more room and leaves every
        // column room for its lines.
        if (edged) {
            const std::vector<Column> own = own_places(kLineSlack);
            bool tight = false, roomier = !own.empty();
            for (size_t c = 0; c < own.size() && roomier; c++) {
                const double line = double(pc.rights[c]) - double(pc.lefts[c]);
                if (line + kLineSlack <= each) continue;
                tight = true;
                roomier = own[c].width > each;
            }
            for (size_t c = 0; c < own.size() && roomier; c++)
                roomier = own[c].width >= double(pc.rights[c]) - double(pc.lefts[c]);
            if (tight && roomier) want = own;
        }
        if (want.empty() && each < 36)  // too narrow to hold text: stay in one column
            return use_layout(page_columns{}, shown);
        for (int c = 0; want.size() < size_t(pc.n); c++)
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
            section_runs_.push_back(0);
            sections_ = true;
        }
        b_.add_section(built_pages_, want);
        section_heads_.push_back(shown);
        section_runs_.push_back(run_);
        break_due_ = true;
    }
    layout_ = want;
    heads_ = shown;
}

void feeder::open_section(Paragraph& para) {
    if (!started_ && !first_layout_.empty()) {
        b_.add_section(1, first_layout_);
        section_heads_.push_back(heads_);
        section_runs_.push_back(0);
        sections_ = true;
    }
    started_ = true;
    if (column_break_due_ && !break_due_) {
        ObjectSpec brk;
        brk.code = c_object::kColumnBreak;
        para.add_object(brk);
    }
    column_break_due_ = false;
    if (!break_due_) return;
    ObjectSpec brk;
    brk.code = c_object::kSectionBreak;
    para.add_object(brk);
    break_due_ = false;
}

}  // namespace feed
}  // namespace reader
