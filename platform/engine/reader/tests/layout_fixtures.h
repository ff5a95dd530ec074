// Made-up lines and shapes for the layout steps' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "builder/cofif_builder.h"
#include "reader/cofif_feed.h"
#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/pdf.h"

namespace reader::testing {

// The delivered document built from `doc`, as its dump.
inline std::string dump_of(const document_model& doc, const feed_options& opt = {}) {
    char** built = nullptr;
    EXPECT_EQ(build_cofif(doc, opt, &built), 0);
    std::string s = cofif_dump_document(built);
    cofif_dispose_document(built);
    return s;
}

// `p` goes on at the end of the page's flow.
inline void add_to_flow(page_model& page, paragraph p) {
    page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), 0});
    page.paragraphs.push_back(std::move(p));
}

// Reads a one-page document of the page size given ("width height") whose
// content is `ink`, its text in Helvetica as /F1 (and in `face2` as /F2).
inline void read_one_page(const std::string& ink, const std::string& size, document_model& doc,
                          const std::string& face = "Helvetica", const std::string& face2 = "") {
    std::vector<std::string> objects = {"",
                                        "<</Type/Catalog/Pages 2 0 R>>",
                                        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + size +
                                            "]/Resources<</Font<</F1 5 0 R" +
                                            (face2.empty() ? "" : "/F2 6 0 R") + ">>>>/Contents 4 0 R>>",
                                        testkit::pdf_stream("", ink),
                                        "<</Type/Font/Subtype/Type1/BaseFont/" + face + ">>"};
    if (!face2.empty()) objects.push_back("<</Type/Font/Subtype/Type1/BaseFont/" + face2 + ">>");
    const std::string pdf = testkit::pdf_from_objects(objects);
    std::string msg;
    ASSERT_EQ(read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf", {},
                                   doc, &msg),
              0)
        << msg;
}

// A line of text set in a 10-point font, 5 points per character, starting
// at x on the baseline y. Spaces are 5 points wide unless `gap` widens the
// one at position `gap_at`.
inline text_line make_line(const std::u32string& text, float x, float y, float size = 10, size_t gap_at = 0,
                           float gap = 0) {
    text_line l;
    l.baseline = y;
    float at = x;
    for (size_t i = 0; i < text.size(); i++) {
        if (gap_at && i == gap_at) at += gap;
        glyph g;
        g.c = text[i];
        g.size = size;
        g.box = {at, y - size * 0.8f, at + size / 2, y + size * 0.2f};
        l.glyphs.push_back(g);
        at += size / 2;
    }
    l.box = {x, y - size * 0.8f, at, y + size * 0.2f};
    return l;
}

// A paragraph of `n` lines of 10 points, 12 apart, from (x0, y) to x1, in
// its own column run.
inline paragraph para_at(float x0, float x1, float y, size_t n) {
    paragraph p;
    for (size_t i = 0; i < n; i++) {
        text_line l = make_line(U"text", x0, y + 12.0f * float(i));
        l.box.x1 = x1;
        p.lines.push_back(l);
        p.box.add(l.box);
    }
    p.column = {x0, y, x1, p.box.y1};
    p.in_column = true;
    return p;
}

// A letter-size page whose flow is `paras`, each in the column run given.
inline page_model page_of_runs(const std::vector<std::pair<paragraph, int>>& paras) {
    page_model page;
    page.width = 612;
    page.height = 792;
    for (const auto& [p, run] : paras) {
        page.flow.push_back({flow_kind::paragraph, int(page.paragraphs.size()), run});
        page.paragraphs.push_back(p);
        page.text_box.add(p.box);
    }
    return page;
}

// The line as a proportional face draws it: narrow letters narrower, wide
// ones wider, each where it stood (text that is no fixed-pitch listing).
inline text_line proportional(text_line l) {
    for (glyph& g : l.glyphs) {
        const std::u32string narrow = U"ilfjtr.,:;'", wide = U"mwMW";
        const float w = g.box.width();
        if (narrow.find(g.c) != std::u32string::npos) g.box.x1 = g.box.x0 + 0.6f * w;
        if (wide.find(g.c) != std::u32string::npos) g.box.x0 = g.box.x1 - 1.4f * w;
    }
    return l;
}

inline std::string ascii(const std::u32string& s) { return std::string(s.begin(), s.end()); }

inline std::string ascii(const std::vector<glyph>& gs) {
    std::string s;
    for (const glyph& g : gs) s.push_back(char(g.c));
    return s;
}

inline shape stroke_line(float x0, float y0, float x1, float y1, float width = 0.5f) {
    shape s;
    s.stroke = true;
    s.line_width = width;
    path_cmd m, l;
    m.op = path_op::move;
    m.p[0] = x0;
    m.p[1] = y0;
    l.op = path_op::line;
    l.p[0] = x1;
    l.p[1] = y1;
    s.cmds = {m, l};
    s.box = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    return s;
}

inline shape filled_rect(float x0, float y0, float x1, float y1, uint32_t rgb = 0) {
    shape s;
    s.fill = true;
    s.fill_rgb = rgb;
    s.box = {x0, y0, x1, y1};
    path_cmd c;
    c.op = path_op::move;
    s.cmds = {c};
    return s;
}

// A zone of two columns over the flow items [first, last), each column
// from its left to its right edge.
inline page_columns two_columns(size_t first, size_t last, float left0, float right0, float left1,
                                float right1, bool unequal = false) {
    page_columns zone;
    zone.n = 2;
    zone.first = first;
    zone.last = last;
    zone.lefts = {left0, left1};
    zone.rights = {right0, right1};
    zone.unequal = unequal;
    return zone;
}

// A box filled in `rgb` whose path runs round its four corners (what a
// drawing's container is made from).
inline shape cornered_box(const rect& box, uint32_t rgb) {
    shape s;
    s.box = box;
    s.fill = true;
    s.fill_rgb = rgb;
    const float corners[4][2] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    for (const auto& corner : corners) {
        path_cmd cmd;
        cmd.op = s.cmds.empty() ? path_op::move : path_op::line;
        cmd.p[0] = corner[0];
        cmd.p[1] = corner[1];
        s.cmds.push_back(cmd);
    }
    s.cmds.push_back(path_cmd{path_op::close, {}});
    return s;
}

// A line of words of x's (2 to 8 letters each, from `seed`) in 10-point
// Helvetica as /F1 (an x 5 points, a space 2.78) at (x, y): as many as fit in
// `fit` points, stretched by word spacing to `stretch` points where it is
// more than 0. Word lengths vary, so no gaps line up down the lines as a
// table's would.
inline std::string x_words_line(unsigned& seed, float x, float y, float fit, float stretch) {
    std::string text;
    float natural = 0;
    int spaces = 0;
    for (;;) {
        seed = seed * 1103515245u + 12345u;
        const int n = 2 + int((seed >> 16) % 7);
        const float w = float(n) * 5 + (text.empty() ? 0 : 2.78f);
        if (natural + w > fit) break;
        if (!text.empty()) {
            text += ' ';
            spaces++;
        }
        text += std::string(size_t(n), 'x');
        natural += w;
    }
    const float tw = stretch > 0 ? (stretch - natural) / float(spaces) : 0;
    return "BT /F1 10 Tf " + std::to_string(tw) + " Tw " + std::to_string(x) + " " + std::to_string(y) +
           " Td (" + text + ") Tj ET\n";
}

}  // namespace reader::testing
