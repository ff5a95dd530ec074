// Endnotes: the numbered notes a document gathers at its end, matched to
// the raised numbers in its body text that refer to them.
#include <algorithm>

#include "reader/layout.h"
#include "reader/layout_lists.h"

namespace reader {

namespace {

constexpr size_t kMaxDigits = 3;        // a note's number, at most
constexpr size_t kMaxRomanLetters = 6;  // the same in roman numerals
// Without a heading that names them, or a page of their own, fewer
// prove nothing.
constexpr int kMinNotes = 2;
// A heading over the notes: a line of this many words at most.
constexpr size_t kMaxHeadingWords = 4;
// The notes' region is looked for on this many pages at the end.
constexpr size_t kMaxNotePages = 12;
// Paragraphs in a row without a number that one note may hold.
constexpr size_t kMaxFollowing = 4;
// A note says something: this many words after its number at least.
constexpr size_t kMinWords = 2;
// The rule a document draws over its notes: this thin at most, this long
// at least (points).
constexpr float kMaxRuleHeight = 4;
constexpr float kMinRuleWidth = 36;

bool digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// A note's number at `from` in `text`, the glyphs [from, end) it takes,
// where it is written in digits or in small roman numerals (only when
// all of `from`'s run of letters is one, written as it should be: "ivy" or
// "vi" misspelt as "iiiiii" is none). 0 when there is none.
struct number_at {
    int value = 0;
    size_t end = 0;
    bool roman = false;
};

number_at note_number(const std::vector<glyph>& text, size_t from, bool raised_only) {
    number_at out;
    auto counts = [&](size_t i) { return i < text.size() && (!raised_only || text[i].shift == 1); };
    size_t j = from;
    int n = 0;
    while (counts(j) && j - from < kMaxDigits && digit(text[j].c)) n = n * 10 + int(text[j++].c - U'0');
    if (j > from) {
        out.value = n;
        out.end = j;
        return out;
    }
    std::u32string letters;
    while (counts(j) && j - from <= kMaxRomanLetters && letter(text[j].c)) letters.push_back(text[j++].c);
    if (letters.empty() || letters.size() > kMaxRomanLetters) return out;
    // Word processors number endnotes in small roman numerals ("i", "iv").
    const long value = letters[0] >= U'a' ? roman_value(letters) : 0;
    if (value <= 0) return out;
    out.value = int(value);
    out.end = j;
    out.roman = true;
    return out;
}

// The number at the head of a paragraph and the glyphs it takes (with a
// "." or ")" after it); words counts the words after it. 0 when the
// paragraph begins otherwise.
struct lead {
    int number = 0;
    size_t mark = 0;
    size_t words = 0;
    bool roman = false;
};

lead lead_of(const std::vector<glyph>& text) {
    lead out;
    const number_at at = note_number(text, 0, false);
    size_t m = at.end;
    const int n = at.value;
    if (n == 0 || m == text.size() || digit(text[m].c) || letter(text[m].c)) return out;
    bool raised = text[0].shift == 1;
    if (text[m].c == U'.' || text[m].c == U')') m++;
    // Set plain, the number stands apart from the text (a word processor
    // sets a tab after it, to the note's indent); raised, the text may
    // follow at once.
    auto blank = [&](size_t i) { return text[i].c == U' ' || text[i].c == U'\t'; };
    if (m < text.size() && !blank(m) && !raised) return out;
    out.number = n;
    out.mark = m;
    out.roman = at.roman;
    for (size_t i = m; i < text.size(); i++)
        if (!blank(i) && (i == m || blank(i - 1))) out.words++;
    return out;
}

struct place {
    size_t page = 0, flow = 0;  // page index in the document, flow position
};

struct reference {
    place at;
    int paragraph = 0;
    size_t begin = 0, end = 0;
    int number = 0;
    bool roman = false;
    rect box;  // the mark's
};

bool before(const place& a, const place& b) {
    return a.page < b.page || (a.page == b.page && a.flow < b.flow);
}

// Raised numbers standing alone in the body text before `limit`, in
// document order, that are no footnote's marks; a raised word of a few
// letters or digits that is no number ("iiii", "th") counts as number 0.
std::vector<reference> raised_numbers(const document_model& doc, const place& limit) {
    std::vector<reference> out;
    for (size_t pg = 0; pg <= limit.page && pg < doc.pages.size(); pg++) {
        const page_model& page = doc.pages[pg];
        for (size_t k = 0; k < page.flow.size(); k++) {
            if (!before(place{pg, k}, limit)) break;
            if (page.flow[k].kind != flow_kind::paragraph) continue;
            const int index = page.flow[k].index;
            const std::vector<glyph> text = joined_glyphs(page.paragraphs[size_t(index)]);
            for (size_t i = 0; i < text.size(); i++) {
                if (text[i].shift != 1 || (i > 0 && text[i - 1].shift == 1 && !marks_meet_at(text, i)))
                    continue;
                const number_at at = note_number(text, i, true);
                size_t j = at.end;
                if (at.value == 0)
                    for (j = i; j < text.size() && j - i <= kMaxRomanLetters && text[j].shift == 1 &&
                                (digit(text[j].c) || letter(text[j].c));)
                        j++;
                if (j == i) continue;
                // More raised than a number, unless another mark follows.
                if (j < text.size() && text[j].shift == 1 && !marks_meet_at(text, j)) continue;
                bool taken = false;
                for (const note& o : page.notes) taken = taken || (o.marks(index) && o.mark_begin == i);
                if (!taken) out.push_back({{pg, k}, index, i, j, at.value, at.roman, text[i].box});
            }
        }
    }
    return out;
}

// A piece of a paragraph: its lines [begin, end), cut where a line
// begins with a note's number (notes set close together come out of the
// paragraph step as one paragraph).
struct piece {
    place at;
    size_t begin = 0, end = 0;
    lead head;
};

std::vector<glyph> glyphs_of(const paragraph& p, size_t begin, size_t end) {
    paragraph part;
    part.lines.assign(p.lines.begin() + long(begin), p.lines.begin() + long(end));
    return joined_glyphs(part);
}

std::vector<piece> pieces_of(const paragraph& p, const place& at) {
    std::vector<piece> out;
    for (size_t i = 0; i < p.lines.size(); i++) {
        lead l = lead_of(p.lines[i].glyphs);
        if (i == 0 || (l.number > 0 && l.words > 0)) out.push_back({at, i, i + 1, {}});
        out.back().end = i + 1;
    }
    for (piece& pc : out) pc.head = lead_of(glyphs_of(p, pc.begin, pc.end));
    return out;
}

paragraph part_of(const paragraph& p, size_t begin, size_t end) {
    paragraph out = p;
    out.lines.assign(p.lines.begin() + long(begin), p.lines.begin() + long(end));
    out.box = out.lines[0].box;
    for (const text_line& l : out.lines) out.box.add(l.box);
    if (begin > 0) out.first_indent = 0;
    return out;
}

// One note of the region: its numbered piece and those that go on after
// it.
struct end_note {
    int number = 0;
    size_t mark = 0;
    bool roman = false;
    std::vector<piece> parts;  // the numbered piece first
};

// What the heading over the notes' region says they are.
enum class heading_kind { none, notes, references };

// The heading right over the region whose first note is `head`: the lines
// of its paragraph over the note, or the paragraph before it on its page,
// folded to lower case without a section number or a colon.
heading_kind heading_over(const document_model& doc, const piece& head) {
    const page_model& page = doc.pages[head.at.page];
    std::vector<glyph> text;
    const paragraph& first = page.paragraphs[size_t(page.flow[head.at.flow].index)];
    if (head.begin > 0) {
        text = glyphs_of(first, head.begin - 1, head.begin);
    } else {
        for (size_t k = head.at.flow; k-- > 0 && text.empty();) {
            if (page.flow[k].kind == flow_kind::drawing) continue;
            if (page.flow[k].kind != flow_kind::paragraph) break;
            const paragraph& p = page.paragraphs[size_t(page.flow[k].index)];
            if (p.lines.empty()) continue;
            text = glyphs_of(p, p.lines.size() - 1, p.lines.size());
        }
    }
    std::string words;
    for (const glyph& g : text) {
        char32_t c = g.c >= U'A' && g.c <= U'Z' ? g.c + 32 : g.c;
        if (c == U' ' || c == U':' || c == U'.' || digit(c)) {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else if (c < 0x80) {
            words += char(c);
        } else {
            return heading_kind::none;
        }
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    if (words.empty() || size_t(std::count(words.begin(), words.end(), ' ')) >= kMaxHeadingWords)
        return heading_kind::none;
    for (const char* n : {"notes", "note", "endnotes", "end notes", "endnoten", "anmerkungen", "notas"})
        if (words == n) return heading_kind::notes;
    for (const char* n : {"references", "bibliography", "works cited", "literature", "literatur",
                          "bibliographie", "referencias", "bibliografia", "sources"})
        if (words == n) return heading_kind::references;
    return heading_kind::none;
}

// Whether the notes' region opens its page, nothing but drawings over it:
// the page a word processor sets its endnotes on.
bool opens_page(const document_model& doc, const piece& head) {
    if (head.begin > 0 || head.at.page == 0) return false;
    const std::vector<flow_item>& flow = doc.pages[head.at.page].flow;
    return std::all_of(flow.begin(), flow.begin() + long(head.at.flow),
                       [](const flow_item& f) { return f.kind == flow_kind::drawing; });
}

// Whether the "notes" are the paragraphs of a text set beside another, as
// a translation faces its original: each numbered paragraph of one column
// level with the paragraph of the other that its number opens. An endnote
// stands after the body, never level with its own mark beside it.
bool side_by_side(const document_model& doc, const std::vector<end_note>& notes,
                  const std::vector<const reference*>& marks) {
    size_t beside = 0;
    for (size_t i = 0; i < notes.size(); i++) {
        const piece& pc = notes[i].parts.front();
        const reference& r = *marks[i];
        if (r.begin != 0 || pc.at.page != r.at.page) continue;
        const page_model& page = doc.pages[pc.at.page];
        const rect line = page.paragraphs[size_t(page.flow[pc.at.flow].index)].lines[pc.begin].box;
        const bool level = r.box.y1 > line.y0 && r.box.y0 < line.y1;
        const bool apart = r.box.x1 <= line.x0 || line.x1 <= r.box.x0;
        if (level && apart) beside++;
    }
    return beside >= size_t(kMinNotes) && 2 * beside >= notes.size();
}

}  // namespace

void extract_endnotes(document_model& doc) {
    if (doc.pages.empty()) return;
    // Walk back from the document's last paragraph over its notes: numbers
    // falling by one down to 1, with the pieces that go on after each.
    std::vector<end_note> notes;  // last first
    std::vector<piece> following;
    const size_t stop = doc.pages.size() > kMaxNotePages ? doc.pages.size() - kMaxNotePages : 0;
    bool found = false, failed = false;
    piece tail;  // the first piece after the last note
    bool has_tail = false;
    for (size_t pg = doc.pages.size(); pg-- > stop && !found && !failed;) {
        const page_model& page = doc.pages[pg];
        for (size_t k = page.flow.size(); k-- > 0 && !found && !failed;) {
            if (page.flow[k].kind == flow_kind::drawing) continue;
            if (page.flow[k].kind != flow_kind::paragraph) {
                failed = true;
                break;
            }
            const paragraph& para = page.paragraphs[size_t(page.flow[k].index)];
            if (para.lines.empty()) continue;
            std::vector<piece> pieces = pieces_of(para, {pg, k});
            for (size_t q = pieces.size(); q-- > 0 && !found && !failed;) {
                const piece& pc = pieces[q];
                const lead& l = pc.head;
                if (l.number > 0 && l.words == 0) continue;  // a page number
                if (l.number == 0 || l.words < kMinWords) {
                    following.push_back(pc);
                    failed = following.size() > kMaxFollowing;
                    continue;
                }
                if (!notes.empty() &&
                    (l.number != notes.back().number - 1 || l.roman != notes.back().roman)) {
                    failed = true;
                    break;
                }
                // What ends the document after its last note is no part of
                // it, and stays the document's text.
                if (notes.empty() && !following.empty()) {
                    tail = following.back();
                    has_tail = true;
                }
                if (notes.empty()) following.clear();
                end_note n;
                n.number = l.number;
                n.mark = l.mark;
                n.roman = l.roman;
                n.parts.push_back(pc);
                for (auto it = following.rbegin(); it != following.rend(); ++it) n.parts.push_back(*it);
                following.clear();
                notes.push_back(std::move(n));
                found = l.number == 1;
            }
        }
    }
    if (!found) return;
    std::reverse(notes.begin(), notes.end());
    // A list the heading names as the references is no notes, however its
    // numbers match raised citations in the body; one the heading names as
    // notes is, however few.
    const piece& head = notes.front().parts.front();
    const heading_kind heading = heading_over(doc, head);
    // Each note's number raised in the body before the notes, in order.
    const place region = head.at;
    const std::vector<reference> refs = raised_numbers(doc, region);
    // (On a page of their own, fewer notes than kMinNotes are told only
    // where the body raises nothing else a note's mark might be.)
    if (heading == heading_kind::references ||
        (heading != heading_kind::notes && int(notes.size()) < kMinNotes &&
         (!opens_page(doc, head) || refs.size() != notes.size())))
        return;
    std::vector<const reference*> matched;
    size_t from = 0;
    for (const end_note& n : notes) {
        while (from < refs.size() && (refs[from].number != n.number || refs[from].roman != n.roman)) from++;
        if (from == refs.size()) return;
        matched.push_back(&refs[from++]);
    }
    if (side_by_side(doc, notes, matched)) return;
    // Each note joins the page of its mark.
    for (size_t i = 0; i < notes.size(); i++) {
        const end_note& n = notes[i];
        const reference& r = *matched[i];
        note out;
        out.endnote = true;
        out.paragraph = r.paragraph;
        out.mark_begin = r.begin;
        out.mark_end = r.end;
        for (size_t p = 0; p < n.parts.size(); p++) {
            const piece& pc = n.parts[p];
            const page_model& page = doc.pages[pc.at.page];
            paragraph part = part_of(page.paragraphs[size_t(page.flow[pc.at.flow].index)], pc.begin, pc.end);
            if (p == 0) {
                const std::vector<glyph> text = joined_glyphs(part);
                out.mark.assign(text.begin(), text.begin() + long(n.mark));
                part = without_mark(part, n.mark);
            }
            out.text.push_back(std::move(part));
        }
        doc.pages[r.at.page].notes.push_back(std::move(out));
    }
    // Where the first note begins on its page, before the flow loses it.
    const page_model& region_page = doc.pages[region.page];
    const float notes_top =
        region_page.paragraphs[size_t(region_page.flow[region.flow].index)].lines[head.begin].box.y0;
    // The notes leave the flow: every paragraph of the region after the
    // first, and of that one its lines from the first note on, up to what
    // follows the last note.
    for (size_t pg = region.page; pg < doc.pages.size(); pg++) {
        page_model& page = doc.pages[pg];
        std::vector<flow_item>& flow = page.flow;
        std::vector<flow_item> out;
        for (size_t k = 0; k < flow.size(); k++) {
            const place here{pg, k};
            bool after = before(region, here);
            const bool tail_here = has_tail && pg == tail.at.page && k == tail.at.flow;
            const paragraph whole = tail_here ? page.paragraphs[size_t(flow[k].index)] : paragraph{};
            if (pg == region.page && k == region.flow) {
                paragraph& first = page.paragraphs[size_t(flow[k].index)];
                if (head.begin > 0)
                    first = part_of(first, 0, head.begin);  // what stands over the first note stays
                else
                    after = true;
                if (head.begin > 0 && tail_here) out.push_back(flow[k]);
            }
            if (has_tail && (tail_here || before(tail.at, here))) {
                if (tail_here && tail.begin > 0) {
                    // The paragraph the last note ends in: its lines after
                    // the note, as a paragraph of their own.
                    flow_item f = flow[k];
                    f.index = int(page.paragraphs.size());
                    page.paragraphs.push_back(part_of(whole, tail.begin, whole.lines.size()));
                    out.push_back(f);
                } else {
                    out.push_back(flow[k]);
                }
                continue;
            }
            bool page_number = false;
            if (after && flow[k].kind == flow_kind::paragraph) {
                const lead l = lead_of(joined_glyphs(page.paragraphs[size_t(flow[k].index)]));
                page_number = l.number > 0 && l.words == 0;
            }
            if (!after || flow[k].kind != flow_kind::paragraph || page_number) out.push_back(flow[k]);
        }
        flow = std::move(out);
    }
    // Pages the notes filled alone (a word processor's endnotes page) are
    // left with nothing: the output gathers its endnotes itself, and would
    // show them as blank pages.
    while (doc.pages.size() > std::max<size_t>(region.page, 1)) {
        page_model& last = doc.pages.back();
        // So is the notes' page that keeps only the rules over them: the
        // output sets its own rule over its endnotes.
        auto rule_over_notes = [&](const flow_item& f) {
            if (f.kind != flow_kind::drawing) return false;
            const rect& b = last.drawings[size_t(f.index)].box;
            return b.height() <= kMaxRuleHeight && b.width() >= kMinRuleWidth && b.y1 <= notes_top;
        };
        if (doc.pages.size() == region.page + 1 && last.notes.empty() &&
            std::all_of(last.flow.begin(), last.flow.end(), rule_over_notes))
            last.flow.clear();
        if (!last.flow.empty() || !last.notes.empty() || !last.fields.empty() || !last.hidden.empty()) break;
        doc.pages.pop_back();
    }
}

}  // namespace reader
