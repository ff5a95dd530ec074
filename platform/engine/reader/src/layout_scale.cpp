// A document scaled as a whole: for pages larger than the output can hold.
#include <algorithm>

#include "reader/layout.h"

namespace reader {

namespace {

// Shrinks a laid-out document by one factor until its pages fit a size limit. fitting_scale only
// works out the factor; scale_document applies it in place, going through pages, header and footer
// down to glyphs and path points. Each call multiplies the values already there, so repeated calls
// compound: 0.5 applied twice leaves a quarter.
void scale(rect& r, float f) {
    r.x0 *= f;
    r.y0 *= f;
    r.x1 *= f;
    r.y1 *= f;
}

void scale(paragraph& p, float f) {
    scale(p.box, f);
    scale(p.column, f);
    p.left_indent *= f;
    p.right_indent *= f;
    p.first_indent *= f;
    p.space_before *= f;
    p.line_spacing *= f;
    for (text_line& l : p.lines) {
        scale(l.box, f);
        l.baseline *= f;
        for (glyph& g : l.glyphs) {
            scale(g.box, f);
            g.size *= f;
        }
    }
}

void scale(page_model& page, float f) {
    page.width *= f;
    page.height *= f;
    scale(page.text_box, f);
    for (paragraph& p : page.paragraphs) scale(p, f);
    for (table& t : page.tables) {
        scale(t.box, f);
        for (float& x : t.col_x) x *= f;
        for (float& y : t.row_y) y *= f;
        for (table_cell& c : t.cells) {
            scale(c.box, f);
            for (paragraph& p : c.paragraphs) scale(p, f);
        }
        for (segment& s : t.borders) {
            s.x0 *= f;
            s.y0 *= f;
            s.x1 *= f;
            s.y1 *= f;
            s.width *= f;
        }
    }
    for (picture& pic : page.pictures) scale(pic.box, f);
    for (drawing& d : page.drawings) {
        scale(d.box, f);
        for (shape& s : d.shapes) {
            scale(s.box, f);
            s.line_width *= f;
            // Path points are held apart from the shape's box, so both are scaled or the outline
            // would no longer match it.
            for (path_cmd& c : s.cmds)
                for (float& v : c.p) v *= f;
        }
    }
    for (link& l : page.links) scale(l.box, f);
    for (note& n : page.notes)
        for (paragraph& p : n.text) scale(p, f);
}

}  // namespace

// The page with the longest side decides for the whole document: with a limit of 100, sides of 200
// and 400 give 0.5 and 0.25, and 0.25 is returned. Pages within the limit, or no pages, leave 1.
float fitting_scale(const document_model& doc, float largest) {
    float f = 1;
    for (const page_model& page : doc.pages) {
        float side = std::max(page.width, page.height);
        if (side > largest) f = std::min(f, largest / side);
    }
    return f;
}

void scale_document(document_model& doc, float f) {
    doc.info.page_width *= f;
    doc.info.page_height *= f;
    for (page_model& page : doc.pages) scale(page, f);
    for (paragraph& p : doc.header) scale(p, f);
    for (paragraph& p : doc.footer) scale(p, f);
}

}  // namespace reader
