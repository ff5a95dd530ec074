// The feeder: the page model into the cofif document through the document
// builder, page by page. Its steps are split by concern over the feed_*.cpp
// files named at each group below; the entry points are in cofif_feed.cpp.
#pragma once

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/cofif_builder.h"
#include "feed_bookmarks.h"
#include "feed_internal.h"
#include "reader/cofif_feed.h"
#include "reader/layout.h"
#include "reader/layout_lists.h"
#include "reader/positioned.h"

namespace reader {
namespace feed {

using namespace cofif_build;

// The pictures written for the document: removed again unless the
// document takes them.
struct picture_files {
    std::vector<std::string> paths;
    ~picture_files() {
        // Still here on failure only: the document keeps them otherwise.
        for (const std::string& p : paths) unlink(p.c_str());
    }
};

// The room the page's footnotes take under the body in the output, each
// run on across `width`.
float notes_room(const page_model& page, float width);

// Whether a section's pages show the running header and footer, and the
// chapter whose head the header shows (-1 none).
struct heads {
    bool header = false, footer = false;
    int chapter = -1;
    bool operator==(const heads& o) const {
        return header == o.header && footer == o.footer && chapter == o.chapter;
    }
};

// A font's advances, as learn_advances answers them: every glyph of the
// feed asks here (a tree of a few hundred characters was a tenth of the
// feed). Characters of the basic plane sit in blocks of 256, those past it
// in a hash table; as a map, a character asked for with [] is added at 0.
class advance_table {
  public:
    bool count(char32_t c) const {
        if (c >= kPlane) return far_.count(c) != 0;
        const auto& b = blocks_[c >> 8];
        return b && !std::isnan((*b)[c & 0xFF]);
    }
    bool empty() const { return size_ == 0; }
    float& operator[](char32_t c) {
        if (c >= kPlane) {
            auto [it, added] = far_.try_emplace(c, 0.0f);
            size_ += added;
            return it->second;
        }
        auto& b = blocks_[c >> 8];
        if (!b) {
            b = std::make_unique<std::array<float, 256>>();
            b->fill(std::numeric_limits<float>::quiet_NaN());
        }
        float& v = (*b)[c & 0xFF];
        if (std::isnan(v)) {
            v = 0;
            size_++;
        }
        return v;
    }

  private:
    static constexpr char32_t kPlane = 0x10000;
    std::array<std::unique_ptr<std::array<float, 256>>, kPlane / 256> blocks_{};
    std::unordered_map<char32_t, float> far_;
    size_t size_ = 0;
};

class feeder {
  public:
    // With `release`, the document being fed (the same as `doc`), each
    // page's model goes once its page is fed. With `census` as well, its
    // census of the text stands for the pages'; with `fill`, `doc` holds
    // the pages' summaries and `fill` gives each page's whole model when
    // its turn comes.
    feeder(const document_model& doc, const feed_options& opt, document_model* release = nullptr,
           const text_census* census = nullptr,
           const std::function<long(size_t, page_model&)>* fill = nullptr)
        : doc_(doc), release_(release), census_(census), fill_(fill), opt_(opt), b_(opt.callback) {}

    long run(char*** out);

  private:
    // Each run of pages of one size and orientation keeps its own size and
    // margins (its print record) and becomes a section of its own, so the
    // writers set each page on its own paper. Without page breaks the text
    // runs on in the first page's size.
    struct page_geometry {
        float width = 612, height = 792, top = 72, left = 72, bottom = 72, right = 72;
        float body_top = 72, body_bottom = 720;
        float headed_top = 72;         // the body's head on a page that shows the header
        float foot_room = 0;           // what the bottom margin lends under the body's foot
        uint32_t first = 1, last = 1;  // pages of the run, from 1
    };

    // Something placed at a character of a paragraph: an annotation's
    // anchor, or a footnote's reference in place of its mark.
    struct event {
        size_t at = 0;
        const link* annotation = nullptr;
        const note* footnote = nullptr;
        int bookmark = -1;    // a bookmark starts the run here
        size_t mark_end = 0;  // a footnote's mark ends here
        size_t covered = 0;   // the glyphs an annotation covers from here
    };

    // A list record made for a list found in the text.
    struct built_list {
        long id = -1;
        size_t levels = 0;
        uint16_t format = 0;  // of its outermost level
    };

    // A container that floats at its place on the page: a drawing or a
    // picture behind the text, or a filled text box in front of it.
    struct floating_graphic {
        std::string container;
        rect box;
        uint64_t packed_size = 0;  // not 0: the container is deflated, and this is its size
    };

    // What the page step carries from one item of the flow to the next.
    struct page_state {
        page_state(const page_model& p, Page& a) : page(p), area(a) {}
        const page_model& page;  // as it flows (text set apart taken out)
        Page& area;
        std::vector<placement> places;                  // per flow item
        std::map<int, std::vector<int>> marked;         // per paragraph, its bookmarks
        std::vector<std::vector<const link*>> anchors;  // per paragraph, the links over it
        std::vector<const link*> loose;                 // links over no paragraph
        bool loose_placed = false;
        std::vector<list_item> items;  // per paragraph
        std::vector<built_list> lists;
        Paragraph* anchor = nullptr;             // retain layout: what the page's shapes float from
        float placed_y = 0;                      // retain layout: page y of the flow so far
        std::vector<floating_graphic> floating;  // waiting for the next paragraph
        float column_left = 0;                   // page x a table or picture in the flow stands from
        // The column of a zone the flow is in: its index, the foot of
        // what it holds and its last line's pitch (page y, points); the
        // head and the foot of the zone's columns, and the space over it.
        const page_columns* zone = nullptr;
        int column = -1;
        float column_foot = 0, column_pitch = 0, zone_top = 0, zone_foot = 0, zone_space = 0;
        bool under_figure = false;  // the column opens under a figure at its head
        // What opens the zone starts lower than a column after it (a
        // block set higher beside the first one's text).
        bool zone_opens_low = false;
        // Whether the zone's highest text runs on from its first column's foot.
        bool zone_runs_on_high = false;
        // The foot of the figures drawn in paths that the column holds:
        // they float, and take no room in the output's flow.
        float figure_foot = 0;
        // The paragraph of the last picture set in the flow, the row of
        // pictures it holds and the column it stands in: a picture beside
        // it joins its line.
        Paragraph* picture_row = nullptr;
        size_t first_of_page = 0;  // the area's first paragraph of the page
        rect picture_row_box;
        float picture_row_left = 0;
    };

    // The lists a few paragraphs set apart from the flow hold, lists of
    // their own, and each paragraph's item in them.
    struct listed {
        std::vector<list_item> items;
        std::vector<built_list> lists;
        long id_of(size_t i) const { return items[i].list >= 0 ? lists[size_t(items[i].list)].id : -1; }
    };

    int internal_target(const link& l) const { return marks_.link_target(l); }

    // Made on the reading thread when it could be.
    static floating_graphic floating_of(const drawing& d) {
        if (!d.container.empty()) return {d.container, d.box, d.container_size};
        return {drawing_container(d), d.box};
    }

    void graphic(Paragraph& para, const drawing& d) { place(para, floating_of(d)); }

    // A placed page asked for its tables keeps them as tables (those it
    // draws only, when so asked).
    bool keeps_tables() const { return opt_.positioned && opt_.positioned_tables && opt_.tables; }
    bool keeps_table(const reader::table& t) const {
        return keeps_tables() && (!opt_.drawn_tables_only || drawn(t));
    }

    // The document's parts (cofif_feed.cpp).
    // The fonts in the font list, each with the script it serves.
    void fonts();

    void summary();

    // Page sizes, running heads and sections (feed_sections.cpp).
    page_geometry measure(size_t first, size_t last) const;

    void layout();

    void use_geometry(size_t run);

    // The running paragraphs a page of the given side shows, in the given
    // chapter (`chapters` beside `heads`: the chapter of each, -1 all).
    static std::vector<const paragraph*> side_of(const std::vector<paragraph>& heads,
                                                 const std::vector<head_pages>& on, head_pages side,
                                                 const std::vector<int>& chapters = {}, int chapter = -1);

    static bool sided(const std::vector<head_pages>& on);
    // The header or footer differs between the sides (each gets its areas).
    bool two_sided() const;
    // Where an empty header or footer stands, given the shown one's distance.
    float empty_distance(float distance) const;
    // The page shows some of the header (its side, its chapter).
    bool shows_header(const page_model& page) const;

    // A section's header (footer): one area for all pages, or, where the
    // even and odd pages differ, one for the odd pages and one (area type
    // 3 or 4) for the even ones. The sides differ for the whole document
    // (the writers' even pages take only even areas then), so a footer the
    // same on all pages is given for both sides when the headers differ.
    // Unless it `shows`, the area is empty (a section without the header
    // after one with it: the writers carry a header over to a section that
    // has none of its own). A chapter's pages show its own heads.
    void running_area(uint32_t section, const std::vector<paragraph>& heads,
                      const std::vector<head_pages>& on, uint32_t type, uint32_t even_type, bool shows,
                      const std::vector<int>& chapters = {}, int chapter = -1);

    // The side of the paper a page stands on: odd for the first.
    static head_pages side_on(const page_model& page) {
        return page.number % 2 == 0 ? head_pages::odd : head_pages::even;
    }
    // Where the source sets its header: the distance from the page's top
    // edge to the header's head, as far as the body under it on each page
    // leaves room. The writers set the header there.
    float header_distance() const;
    // And the distance from the page's bottom edge to the footer's foot,
    // as far as the body over it on each page leaves room.
    float footer_distance() const;
    // The room the page's footnotes take under the body as the output sets
    // them, each run on across `width`: each line as high as its face sets
    // a line of its size (or at the exact pitch its paragraph is given), a
    // note's first line at least as high as the line its mark stands in.
    float notes_height(const page_model& page, float width) const;

    // The height the output gives a header's or footer's paragraphs (the
    // taller side's where the sides differ, the tallest chapter's).
    static float heads_height(const std::vector<paragraph>& heads, const std::vector<head_pages>& on,
                              const std::vector<int>& chapters = {});

    // Sections follow the body's column layout and whether its pages show
    // the running header and footer: a change starts a new section (its
    // column block names the page it begins on) with a section break at the
    // head of the first paragraph set in it, so the paragraph that break
    // ends closes the section before. A document set in one layout
    // throughout keeps the one section the builder makes.
    void use_layout(const page_columns& pc, heads shown);

    void open_section(Paragraph& para);

    // Text runs and paragraph properties (feed_text.cpp).
    // The script of a run's font; Roman for a font the list does not hold.
    int script_of(const RunStyle& st) const;
    bool in_symbol_face(const RunStyle& st) const;

    // A glyph's run style; the last one is kept, since neighbouring glyphs
    // mostly share it and the runs, their widths and their breaks each ask
    // it of every glyph.
    RunStyle style_of(const glyph& g);
    RunStyle make_style(const glyph& g) const;

    static bool same(const RunStyle& a, const RunStyle& b);
    bool opens_next_run(const std::vector<glyph>& glyphs, size_t i);

    void place(Paragraph& para, const event& e, const RunStyle& style);

    // The glyphs as runs: script bytes where the font's script carries
    // them, the rest as Unicode text of the same style. Events (sorted by
    // index) come where their character comes; a footnote's mark glyphs
    // give way to its reference.
    void runs(Paragraph& para, const std::vector<glyph>& glyphs, const std::vector<event>& events = {});

    // Tab stops where the pieces of a row that follow a tab begin (left),
    // or at a contents line's end (right, with leader dots), from the edge
    // `origin` (page x), as the records hold them: whole points in the high
    // half, the kinds in the low bits. The last piece of a line that ends
    // at the column's edge, or at `edge` where the output sets the line's
    // right edge further in, stands at a right stop there.
    static std::vector<int32_t> tab_stops(const paragraph& p, float origin, float edge);

    ParagraphStyle para_style(const paragraph& p, bool in_cell, const placement* at);

    // The factor a body paragraph's (or a cell's) runs are narrowed by so
    // that the output, in its families' widths, breaks it into no more
    // lines than the page did (1: as it is). A body paragraph that a
    // measure a little wider keeps in its lines gets that instead: its
    // right indent in `ps` moves out, and the factor is 1.
    float line_fit(const paragraph& p, const std::vector<glyph>& glyphs, ParagraphStyle& ps, bool listed);
    // The glyphs' advances in the output's families, ems scaled for the
    // output's shaping; false where a family cannot be measured.
    bool output_ems(const std::vector<glyph>& glyphs, std::vector<float>& em);
    // The glyphs' widths in points at the fit `f`.
    void output_widths(const std::vector<glyph>& glyphs, const std::vector<float>& em, float f,
                       std::vector<float>& widths);
    // A one-line body paragraph whose column ends at its line keeps the
    // room its line needs in the output's families, up to the page's text
    // edge, rather than wrapping there.
    void keep_one_line(const paragraph& p, const std::vector<glyph>& glyphs, ParagraphStyle& ps);

    // Learns the advances of the glyphs' characters in the families their
    // fonts are delivered as, in ems (0 where the family has none; -1
    // where the system has no face).
    void learn_advances(const std::vector<glyph>& glyphs);

    void text_paragraph(Area& area, const paragraph& p, bool in_cell,
                        const std::vector<const link*>& anchored, const std::vector<const note*>& notes,
                        const placement* at = nullptr, const std::vector<int>& bookmarks = {},
                        const list_item* item = nullptr, long list_id = -1);

    // `covered`: the glyphs a comment's highlight covers from its place.
    void annotate(Paragraph& para, const link& l, size_t covered = 0);

    // Lists (feed_lists.cpp).
    // Puts the paragraph in its list with the label the glyphs start with;
    // answers how many glyphs the label took (0 when its text cannot be
    // carried and the paragraph stays plain: the space after a hanging
    // label then becomes a tab in `glyphs`). `text_at`: where the page
    // sets a hanging item's text (its indent), 0 for an item that does not
    // hang.
    size_t list_label_run(Paragraph& para, std::vector<glyph>& glyphs, const list_item& item, long list_id,
                          float text_at);
    // Where a list item's text stands for its label's tab (0 for none):
    // a hanging item's indent, or a stop added to `ps` where an item that
    // wraps under its label sets its text apart (or sets it anywhere after
    // the label, in a level whose labels a tab follows: `level_tab`).
    float label_text_at(const paragraph& p, const list_item& item, bool in_cell, ParagraphStyle& ps,
                        bool level_tab);
    // The edge tab stops count from: a cell's or a zone's column, else the margin.
    float tab_origin(const paragraph& p, bool in_cell) const;
    // The sign a list label carries for `c` in the script: `c` itself, or
    // for a round black bullet the script has no byte for (a slide's black
    // circle) the script's own bullet, which the list can carry.
    char32_t label_sign(int script, char32_t c);

    // The document's list for each list found on the page, with a level
    // for each depth its items reach.
    //
    // A list that ended the page before (`carried`) goes on in the list
    // `goes_on` when that one has no deeper levels than it and starts with
    // a label of the same kind: a numbered list keeps its numbering across
    // the page break.
    std::vector<built_list> lists_for(const std::vector<paragraph>& paragraphs,
                                      const std::vector<list_item>& items, int goes_on,
                                      const built_list& carried);

    // A paragraph that only numbers its page: no list item ends or starts
    // a page with it.
    static bool page_number(const paragraph& p);

    // The list item the page's flow begins (first) or ends (last) with,
    // a page number aside: its paragraph index, or -1.
    static int list_edge(const page_model& page, const std::vector<list_item>& items, bool first);

    // The lists of a placed page's boxes: neighbouring boxes of one
    // paragraph each (the page's paragraphs, one a box) make one list where
    // their paragraphs would in the flow; a box of several paragraphs (a
    // cell) holds lists of its own. For each box, each paragraph's item and
    // list id (-1: none).
    void box_lists(const std::vector<text_box_plan>& plan, std::vector<std::vector<list_item>>& items,
                   std::vector<std::vector<long>>& ids);

    // A running head or a text box that shows a single numbered or
    // bulleted paragraph holds a heading ("1. Introduction"), not a list:
    // without `lone`, a list needs two items.
    listed lists_in(const std::vector<paragraph>& paragraphs, bool lone);

    // The paragraphs of a cell or a note, with the lists they hold (lists
    // of their own: a cell's list starts in it). A placed page keeps its
    // cells' text as it stands.
    // (`places`, where given, sets each paragraph at its place; `notes`,
    // where given, the notes marked in each.)
    void listed_paragraphs(Area& area, const std::vector<paragraph>& paragraphs,
                           const std::vector<placement>& places = {},
                           const std::vector<std::vector<const note*>>& notes = {});

    // Text boxes (feed_boxes.cpp).
    // Retain layout: every text block of the page in a text box at its
    // place, all anchored in the page's anchor paragraph.
    std::vector<text_box_plan> positioned_plan(const page_model& page);

    // The text-box areas of the plan, filled; answers their containers.
    // A box behind the page (text a picture hides) keeps its lines as the
    // page set them and takes no links: they go with the page's text.
    std::vector<floating_graphic> text_boxes(const page_model& page, const std::vector<text_box_plan>& plan,
                                             bool claim_all = true);

    // The text a picture hides (a scan's words), each paragraph in a text
    // box at its place behind the pictures placed before it, with the
    // page's anchor (else the page's last paragraph).
    void hidden_text(page_state& st);

    // The paragraphs set apart from a flowing page's flow, each in a text
    // box at its place in front of the page, with the links over it. They
    // float from the paragraph that follows them, as a figure they stand
    // in does: per item of the page's flow without them (and one past its
    // end), the boxes that stood before it.
    std::vector<std::vector<floating_graphic>> apart_boxes(const page_model& page,
                                                           const std::vector<int>& apart);

    // Tables (feed_tables.cpp).
    // (`notes`, where given, are the page's: those marked in the cells of
    // its table `index` are set at their marks.)
    void table(Paragraph& para, const reader::table& t, bool floating = false,
               const std::vector<note>* notes = nullptr, int index = -1);
    void empty_cell(Cell& cell, const table_cell& c, const reader::table& t, const glyph* row_glyph);

    // Tables not wanted: each cell's paragraphs, row by row, left to right.
    void cells_as_paragraphs(Area& area, const reader::table& t, const std::vector<note>& notes, int index);

    // A table of the page's flow: kept as a table, its cells' text, or
    // (placed) its lines behind the page's text boxes.
    void flow_table(page_state& st, size_t k);

    // Pictures (feed_pictures.cpp).
    long picture_file(const picture& pic, std::string& path);

    static void place(Paragraph& para, floating_graphic g);

    // A picture of the page's flow: in a paragraph of its own, or floating
    // at its place.
    void flow_picture(page_state& st, size_t k);
    bool join_picture_row(page_state& st, const picture& pic, const FSRef& ref, uint32_t type_code);
    // The width of the output's column a picture row stands in from `left` (page x).
    float row_column_width(float left) const;

    // The page as one picture of its rendering, filling the page (the
    // margins are 0 in this mode).
    long page_image(Area& area, const page_model& page);

    // The page step (feed_page.cpp).
    long page(const page_model& whole);

    // The paragraphs set apart from the page's flow, in text boxes of
    // their own.
    std::vector<int> apart_of(const page_model& whole);

    // The page area the page goes into (a new one per page with page
    // breaks), in the geometry of the page's run.
    Page& open_page();

    // The bookmarks of each paragraph of the page, in their order.
    std::map<int, std::vector<int>> marked_paragraphs() const;

    // Links and notes go with the paragraph they lie over (or the first
    // paragraph of the page when none does).
    void anchor_links(page_state& st, const std::vector<int>& apart) const;

    // The page's lists, one going on from the page before where it can.
    void page_lists(page_state& st);

    // Retain layout: the paragraph that anchors what floats on the page,
    // when anything does (`boxes`: the page has text boxes).
    void page_anchor(page_state& st, bool boxes);

    // The page x the output's column `column` of the current layout starts at.
    float laid_column_left(size_t column) const;

    // One item of the page's flow, in the section of its column zone.
    void flow_step(page_state& st, const std::vector<page_columns>& zones, size_t k);

    // Whether the flow's move to item k (in `zone`) leaves a column that
    // ends well above the zone's foot: the output would fill it on with
    // the next column's head unless a column break ends it.
    bool column_ends(page_state& st, const page_columns* zone, size_t k);

    // Whether the page's text ends well up, under a zone whose foot is
    // `zone_foot`, its column's at `column_foot` (and the page's footnotes
    // leave that column room under the body): every column of the zone
    // opens at a break then.
    bool page_ends_short(const page_model& page, float zone_foot, float column_foot, float pitch) const;

    // The document's last page ends in columns that its text fills only
    // well short of the foot, side by side: a section of one column after
    // them, so that the output sets them as even as the page does.
    void even_last_columns(page_state& st);

    void flow_paragraph(page_state& st, size_t k);

    void finish_page(page_state& st, size_t first_of_page);

    // Form controls at their fields' places, in front of the text, from
    // the page's anchor or else its first paragraph.
    void form_controls(Page& area, const page_model& page, Paragraph* at, size_t first_of_page);

    const document_model& doc_;
    document_model* release_;
    const text_census* census_;
    const std::function<long(size_t, page_model&)>* fill_;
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
    bool running_ = false;    // text_paragraph: a running head's, whose page-number glyph is a field
    std::vector<int> font_script_;
    // Per font, delivered in a symbol family: the formats take its bytes as
    // that face's codes, so other characters than ASCII go as Unicode.
    std::vector<bool> symbol_face_;
    std::vector<uint16_t> font_scaling_;  // per font, percent times 100; 0 none
    std::vector<bool> kerned_;            // per font: its text is set with pair kerning
    // Per font, the Thai font whose family's face a style without Thai
    // letters of its own is delivered in; -1 for the others.
    std::vector<int> thai_family_;
    std::vector<std::string> families_;         // per font, the family delivered
    std::vector<std::u32string> census_chars_;  // per font, the characters the census saw
    std::vector<advance_table> advances_;       // per font, learn_advances' answers
    float fit_ = 1;                             // the paragraph's line_fit, in style_of
    // What style_of made last, and of what: the glyph's fields that make a
    // style (their bits, so that -0 and NaN are told apart) and fit_.
    struct style_key {
        int font = 0;
        uint32_t size = 0, rgb = 0, background = 0, spacing = 0, scale = 0, fit = 0;
        uint8_t decoration = 0, decoration_line = 0;
        int8_t shift = 0;
        bool small_caps = false;
        bool operator==(const style_key&) const = default;
    };
    bool style_kept_ = false;
    style_key style_key_;
    RunStyle style_;
    float cell_width_ = 0;  // the width of the cell being set, points
    picture_files files_;
    size_t counter_ = 0;
    built_list carried_list_;                    // the list the page before ended with
    std::map<long, uint32_t> tab_levels_;        // by list id, the levels whose labels a tab follows
    int64_t link_ids_ = 0, text_box_count_ = 0;  // text boxes' chains and areas so far
    // The column layout of the body so far; set sections wait for the
    // first paragraph.
    std::vector<Column> layout_, first_layout_;
    heads heads_;                       // shown in the current section
    std::vector<heads> section_heads_;  // per section added, in order
    std::vector<size_t> section_runs_;  // and the run of pages each starts in
    bool laid_out_ = false;
    uint32_t page_no_ = 0;
    bool started_ = false, sections_ = false, break_due_ = false;
    bool column_break_due_ = false;  // the next flow paragraph opens a column
    size_t column_break_line_ = 0;   // and breaks there at this line, run on into the next; 0: not
    float width_ = 612, height_ = 792, margin_left_ = 72, margin_right_ = 72;
    // Whether the flow's item stands in a zone of columns (flow_step);
    // true elsewhere.
    bool in_zone_ = true;
    // The page x of the zone's column a paragraph of the flow stands in,
    // when it is in a zone; each side drawn in to the paragraph's own
    // column where no picture or drawing stands between them.
    float zone_x0_ = 0, zone_x1_ = 0;
    // The right edge of that zone column as the page has it, not drawn in.
    float zone_right_ = 0;
    int zone_column_ = -1;  // that column's number in the zone, or -1
    // The white the output's column leaves before its zone column's own
    // left edge, where the whole column stands in by more than a stray
    // offset (a panel set in from the margin); else 0.
    float zone_inset_ = 0;
    float body_top_ = 72, body_bottom_ = 720;  // page y of the body's head and foot
    float foot_room_ = 0;                      // room the bottom margin lends under the body's foot
    float head_distance_ = 36;                 // header_distance, taken while the pages are all there
    float foot_distance_ = 36;                 // footer_distance, the same
    bool last_page_ = false;                   // the page being fed is the document's last
    bool endnotes_ = false;                    // a page fed so far holds an endnote's mark
    float plain_top_ = 72, headed_top_ = 72;   // the body's head on a page without, with the header
    std::vector<page_geometry> geometry_;      // per run of pages of one size
    std::vector<size_t> page_run_;             // each page's run
    size_t run_ = 0, section_run_ = 0;         // the run being filled; the current section's
    // The paper's width on the first page that shows the header (footer),
    // and while one is set, the width of the page its paragraphs come from.
    float header_width_ = 0, footer_width_ = 0, running_width_ = 0;
};

}  // namespace feed
}  // namespace reader
