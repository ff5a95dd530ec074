// The census of the text a document sets, gathered page by page.
#include "reader/text_census.h"

namespace reader {

namespace {

// The scripts of a paragraph's glyphs, counted per font (spaces and
// glyphs of fonts past the list not at all).
void count_scripts(const paragraph& p, std::vector<text_census::scripts>& fonts) {
    // A glyph adds to at most one script, since the ranges do not overlap, but always to its
    // font's total. Cyrillic U+0416 and the digit U+0031 count as european, while Arabic U+0627
    // raises only the total, so the scripts' sum can fall short of it.
    for (const text_line& l : p.lines)
        for (const glyph& g : l.glyphs) {
            if (g.font < 0 || size_t(g.font) >= fonts.size() || g.c == U' ') continue;
            text_census::scripts& f = fonts[size_t(g.font)];
            f.total++;
            if (g.c < 0x0530 || (g.c >= 0x1E00 && g.c < 0x2C00) || (g.c >= 0xFB00 && g.c <= 0xFB06))
                f.european++;
            if (g.c >= 0x3040 && g.c <= 0x30FF)
                f.kana++;
            else if ((g.c >= 0xAC00 && g.c <= 0xD7AF) || (g.c >= 0x1100 && g.c <= 0x11FF) ||
                     (g.c >= 0x3130 && g.c <= 0x318F))
                f.hangul++;
            else if ((g.c >= 0x4E00 && g.c <= 0x9FFF) || (g.c >= 0x3400 && g.c <= 0x4DBF))
                f.han++;
            else if (g.c >= 0x0E00 && g.c <= 0x0E7F)
                f.thai++;
        }
}

}  // namespace

void text_census::add_page(const page_model& page, size_t n_fonts, size_t first_note) {
    // The lists only grow, so a later page with a smaller n_fonts keeps the counts of earlier
    // ones. This has to come before the counting, which skips glyphs whose font lies past the
    // list.
    if (fonts.size() < n_fonts) fonts.resize(n_fonts);
    if (widths.size() < n_fonts) widths.resize(n_fonts);
    if (kerning.size() < n_fonts) kerning.resize(n_fonts);
    for (const paragraph& p : page.paragraphs) count_scripts(p, fonts);
    for (const table& t : page.tables)
        for (const table_cell& c : t.cells)
            for (const paragraph& p : c.paragraphs) count_scripts(p, fonts);
    // A scan's hidden words are set in the document's fonts too.
    for (const paragraph& p : page.hidden) count_scripts(p, fonts);
    measure_widths(page.paragraphs, widths);
    // Hidden words give scripts and widths but no kerning.
    measure_widths(page.hidden, widths);
    tally_kerning(page.paragraphs, kerning);
    for (const table& t : page.tables)
        for (const table_cell& c : t.cells) {
            measure_widths(c.paragraphs, widths);
            tally_kerning(c.paragraphs, kerning);
        }
    add_notes(page.notes, first_note, n_fonts);
}

// Takes the notes from index `first` on; a `first` at or past the end adds nothing. It sizes the
// lists itself, so it does not depend on an earlier add_page, and leaves `fonts` alone because
// notes add no script counts.
void text_census::add_notes(const std::vector<note>& notes, size_t first, size_t n_fonts) {
    if (widths.size() < n_fonts) widths.resize(n_fonts);
    if (kerning.size() < n_fonts) kerning.resize(n_fonts);
    for (size_t i = first; i < notes.size(); i++) {
        measure_widths(notes[i].text, widths);
        tally_kerning(notes[i].text, kerning);
    }
}

// Header and footer text belongs to the document, not to a page, so add_page does not reach it. It
// adds widths and kerning only; `fonts` grows to the document's font count but gains no script
// counts.
void text_census::add_heads(const document_model& doc) {
    if (fonts.size() < doc.fonts.size()) fonts.resize(doc.fonts.size());
    if (widths.size() < doc.fonts.size()) widths.resize(doc.fonts.size());
    if (kerning.size() < doc.fonts.size()) kerning.resize(doc.fonts.size());
    measure_widths(doc.header, widths);
    measure_widths(doc.footer, widths);
    tally_kerning(doc.header, kerning);
    tally_kerning(doc.footer, kerning);
}

}  // namespace reader
