// A readable dump of the page model, for debugging and the command line.
#include <cstdio>
#include <string>

#include "mac/utf8.h"
#include "reader/reader.h"

namespace reader {

namespace {

// Values go through double, so a format may hold only floating conversions (%g, %.1f) and at most
// four of them; an integer conversion such as %d would be undefined. Counts print through %g,
// which keeps six significant digits: 1234567 comes out as 1.23457e+06. Names and other strings
// are appended to the dump directly, so neither the 256-byte buffer nor a percent sign in them
// matters.
void put(std::string& s, const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    s += buf;
}

const char* align_name(align a) {
    switch (a) {
        case align::centre:
            return "centre";
        case align::right:
            return "right";
        case align::justified:
            return "justified";
        default:
            return "left";
    }
}

// Text is written as runs: a brace group with font name and size precedes the first glyph and each
// glyph whose font or size differs from the one before. Two glyphs at 12 and one at 10 give {Name
// 12.0}ab{Name 10.0}c.
void dump_para(std::string& s, const document_model& doc, const paragraph& p, const char* indent) {
    s += indent;
    s += "paragraph ";
    s += align_name(p.alignment);
    put(s, " left %.1f right %.1f first %.1f before %.1f", p.left_indent, p.right_indent, p.first_indent,
        p.space_before);
    put(s, " spacing %.1f\n", p.line_spacing);
    for (const text_line& l : p.lines) {
        s += indent;
        s += "  ";
        // Reset for every line, so each line that has glyphs names its font again and can be read
        // alone.
        int font = -1;
        float size = -1;
        for (const glyph& g : l.glyphs) {
            // Sizes are compared exactly but printed to one decimal, so 10.01 followed by 10.02
            // opens a second group that also reads 10.0.
            if (g.font != font || g.size != size) {
                font = g.font;
                size = g.size;
                s += "{";
                // A font index outside the document's table leaves the name out and keeps the
                // size.
                if (font >= 0 && size_t(font) < doc.fonts.size()) s += doc.fonts[size_t(font)].name;
                put(s, " %.1f}", size);
            }
            tv::append_utf8(s, g.c);
        }
        s += "\n";
    }
}

}  // namespace

// Positions are rounded to one decimal, so two reads differing by less than that can dump alike.
std::string dump_model(const document_model& doc) {
    std::string s;
    s += "document \"" + doc.info.title + "\" by \"" + doc.info.author + "\", " + doc.info.format;
    put(s, ", %g pages\n", doc.info.page_count);
    for (size_t i = 0; i < doc.fonts.size(); i++) {
        const font_info& f = doc.fonts[i];
        put(s, "font %g ", double(i));
        s += f.name;
        s += f.bold ? " bold" : "";
        s += f.italic ? " italic" : "";
        s += f.missing ? " missing" : "";
        s += "\n";
    }
    for (int n : doc.skipped_pages) put(s, "skipped page %g\n", n);
    for (const outline_entry& e : doc.outline) {
        put(s, "outline level %g to page %g", e.level, e.page + 1);
        put(s, " at %.1f: ", e.y);
        s += e.title + "\n";
    }
    for (const page_model& page : doc.pages) {
        put(s, "page %g (%.1f x %.1f)\n", page.number + 1, page.width, page.height);
        // Objects are reached through the flow, in its order; one that no flow item names is not
        // printed. Each index must lie within the vector of its kind, as it is used unchecked.
        for (const flow_item& f : page.flow) {
            put(s, " column %g: ", f.column);
            switch (f.kind) {
                case flow_kind::paragraph:
                    // Ends the column line, since dump_para starts with its own indent; the other
                    // kinds continue on it.
                    s += "\n";
                    dump_para(s, doc, page.paragraphs[size_t(f.index)], "  ");
                    break;
                case flow_kind::table: {
                    const table& t = page.tables[size_t(f.index)];
                    put(s, "table %g x %g at %.1f,%.1f\n", t.rows(), t.cols(), t.box.x0, t.box.y0);
                    for (const table_cell& c : t.cells) {
                        // Rows come first in the span: 1x2 is one row high and two columns wide.
                        put(s, "   cell r%g c%g span %gx%g\n", c.row, c.col, c.row_span, c.col_span);
                        for (const paragraph& p : c.paragraphs) dump_para(s, doc, p, "    ");
                    }
                    break;
                }
                case flow_kind::picture: {
                    const picture& p = page.pictures[size_t(f.index)];
                    put(s, "picture %gx%g px at %.1f,%.1f", p.pixel_width, p.pixel_height, p.box.x0,
                        p.box.y0);
                    put(s, " (%g bytes)\n", double(p.bytes.size()));
                    break;
                }
                case flow_kind::drawing: {
                    const drawing& d = page.drawings[size_t(f.index)];
                    put(s, "drawing of %g shapes at %.1f,%.1f", double(d.shapes.size()), d.box.x0, d.box.y0);
                    put(s, " size %.1f x %.1f\n", d.box.width(), d.box.height());
                    break;
                }
            }
        }
        for (const link& l : page.links) {
            put(s, " link kind %g to page %g: ", l.kind, l.target_page);
            s += l.uri + " " + l.contents + "\n";
        }
        for (const note& n : page.notes) {
            s += n.endnote ? " endnote\n" : " footnote\n";
            for (const paragraph& p : n.text) dump_para(s, doc, p, "  ");
        }
        for (const paragraph& p : page.hidden) {
            // No line break here: the paragraph's heading follows on the same line.
            s += " hidden ";
            dump_para(s, doc, p, "  ");
        }
    }
    return s;
}

}  // namespace reader
