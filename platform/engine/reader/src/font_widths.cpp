// How much wider the delivered families draw a document's text than its
// own fonts did, so that a substitute of other widths can be narrowed to
// the page's.
#include <algorithm>
#include <cmath>
#include <map>

#include "reader/layout.h"

namespace reader {

namespace {

// Narrowing below this (percent) reads badly; a family that much wider is better
// left to wrap.
constexpr double kNarrowest = 70;
// Widening stops here (percent).
constexpr double kWidest = 125;
// A run's scaling, its font's fit times its glyphs' own, stays within what
// the output formats hold (percent).
constexpr double kRunNarrowest = 1;
constexpr double kRunWidest = 600;
// Widths within this share of the page's need nothing.
constexpr float kTolerance = 0.015f;
// Fewer glyphs than this say too little about a font's widths.
constexpr size_t kEnoughGlyphs = 20;

// Pair kerning: a pair further off its advances than this (ems) is a
// gap or an overlap; one within this stands at its advances; one kerned
// moves at least this.
constexpr float kWidestKern = 0.25f;
constexpr double kQuietKern = 0.004, kLeastKern = 0.01;
// A font's text is kerned where this share of its pairs stand at their
// advances and at least this share (and this many) are kerned alike
// wherever they stand, of no fewer pairs than this.
constexpr double kQuietShare = 0.7, kKernedShare = 0.003, kLeastKerned = 4, kEnoughPairs = 30;

using width_sums = font_width_sums::value_type;

// A glyph's width on the page is the step from its origin to the next
// glyph's: its own box may come from the font program's widths, while the
// page sets it by the document's own (and its character spacing). Spaces
// count too: a family's word spaces differ from the page's as much as its
// letters do. Where the paragraph is justified its spaces stretch (or
// shrink), and the output's cannot shrink below the family's own: each
// space there counts as the narrowest of its paragraph. The last glyph of
// a line tells nothing.
void measure(const std::vector<text_line>& lines, bool justified, std::vector<width_sums>& sums) {
    // A mark of no width (a Thai vowel over its consonant, a cluster's
    // further letters on its first glyph) rides on the glyph before it,
    // however far into that glyph it is set: that glyph's step runs on to
    // the next glyph of some width, and the mark tells nothing itself.
    // (A Latin ligature's further letters keep their own steps.)
    auto riding = [](const glyph& g) { return g.c >= 0x0300 && g.box.x1 - g.box.x0 <= 0.01f * g.size; };
    auto step = [&](const std::vector<glyph>& gs, size_t i) {
        size_t next = i + 1;
        while (next + 1 < gs.size() && riding(gs[next])) next++;
        if (riding(gs[i]) || riding(gs[next])) return 0.0f;
        const float w = gs[next].box.x0 - gs[i].box.x0;
        // Wider than that: a gap the page left, not a character's width.
        return w > 0 && w <= (gs[i].c == U' ' ? 1.0f : 3.0f) * gs[i].size ? w / gs[i].size : 0.0f;
    };
    float narrowest = 1e9f;
    if (justified)
        for (const text_line& l : lines)
            for (size_t i = 0; i + 1 < l.glyphs.size(); i++)
                if (l.glyphs[i].c == U' ' && l.glyphs[i].size > 0 && step(l.glyphs, i) > 0)
                    narrowest = std::min(narrowest, step(l.glyphs, i));
    for (const text_line& l : lines) {
        if (!l.horizontal || l.rotation != 0) continue;
        const std::vector<glyph>& gs = l.glyphs;
        for (size_t i = 0; i + 1 < gs.size(); i++) {
            const glyph& g = gs[i];
            // Small capitals stand for small letters set a size larger: their
            // steps tell nothing of the font's widths at that size.
            if (g.font < 0 || size_t(g.font) >= sums.size() || g.size <= 0 || g.c < U' ' || g.small_caps)
                continue;
            // The run carries a glyph's own horizontal scaling and its
            // letter spacing; the family's fit is measured without them.
            float w = step(gs, i);
            if (w > 0) w = (w - g.spacing / g.size) / (g.scale > 0 ? g.scale : 1);
            if (w <= 0) continue;
            if (g.c == U' ' && justified) w = narrowest;
            auto& s = sums[size_t(g.font)][g.c];
            s.first += w;
            s.second++;
        }
    }
}

}  // namespace

void measure_widths(const std::vector<paragraph>& ps, font_width_sums& sums) {
    for (const paragraph& p : ps) measure(p.lines, p.alignment == align::justified, sums);
}

uint16_t run_scaling(uint16_t font_scaling, float glyph_scale) {
    const double base = font_scaling ? font_scaling / 10000.0 : 1.0;
    const double percent = std::floor(base * (glyph_scale > 0 ? glyph_scale : 1) * 100 + 1e-3);
    const double clamped = std::min(kRunWidest, std::max(kRunNarrowest, percent));
    return clamped == 100 ? 0 : uint16_t(clamped * 100);
}

std::vector<uint16_t> font_scalings(const document_model& doc, const std::vector<std::string>& families,
                                    const std::vector<bool>& european, const advances_fn& advances) {
    if (!advances || families.size() < doc.fonts.size()) return std::vector<uint16_t>(doc.fonts.size(), 0);
    font_width_sums sums(doc.fonts.size());
    for (const page_model& page : doc.pages) {
        measure_widths(page.paragraphs, sums);
        for (const table& t : page.tables)
            for (const table_cell& c : t.cells) measure_widths(c.paragraphs, sums);
        for (const note& nt : page.notes) measure_widths(nt.text, sums);
    }
    measure_widths(doc.header, sums);
    measure_widths(doc.footer, sums);
    return font_scalings(sums, doc.fonts, families, european, advances);
}

void tally_kerning(const std::vector<paragraph>& ps, font_kerning_tallies& tallies) {
    const auto letter = [](char32_t c) { return c > U' ' && c < 0x0530; };
    for (const paragraph& p : ps)
        for (const text_line& l : p.lines) {
            if (!l.horizontal || l.rotation != 0 || l.fixed_pitch) continue;
            const std::vector<glyph>& gs = l.glyphs;
            for (size_t i = 0; i + 1 < gs.size(); i++) {
                const glyph &a = gs[i], &b = gs[i + 1];
                if (a.font < 0 || size_t(a.font) >= tallies.size() || a.size <= 0 || !letter(a.c) ||
                    !letter(b.c) || b.font != a.font || b.size != a.size || b.spacing != a.spacing ||
                    a.small_caps || b.small_caps)
                    continue;
                const float scale = a.scale > 0 ? a.scale : 1;
                const float off = (b.box.x0 - a.box.x1 - a.spacing) / a.size / scale;
                // Farther off than a kern: a gap or an overlap of the page's.
                if (std::fabs(off) > kWidestKern) continue;
                std::array<double, 3>& s = tallies[size_t(a.font)].pairs[{a.c, b.c}];
                s[0] += off;
                s[1] += double(off) * off;
                s[2] += 1;
            }
        }
}

namespace {

// A font's pairs weighed against its letters' own steps: where the page's
// widths of a letter differ from its font's (a subset's program of other
// widths), every pair it leads is off alike, while a kern moves one pair
// and not the next. Each pair counts from the step its first letter takes
// before most letters (the median of its pairs). Answers the pairs, those
// at that step, those kerned alike wherever they stand, and the kerns'
// sum (ems).
struct kerning_census {
    double pairs = 0, quiet = 0, steady = 0, kerns = 0;
};

kerning_census count_kerns(const kerning_tally& t) {
    kerning_census c;
    auto it = t.pairs.begin();
    std::vector<std::pair<double, double>> means;  // a letter's pairs: mean, count
    while (it != t.pairs.end()) {
        const char32_t first = it->first.first;
        auto end = it;
        means.clear();
        for (; end != t.pairs.end() && end->first.first == first; ++end)
            means.push_back({end->second[0] / end->second[2], end->second[2]});
        std::vector<std::pair<double, double>> sorted = means;
        std::sort(sorted.begin(), sorted.end());
        double total = 0, half = 0, base = 0;
        for (const auto& m : sorted) total += m.second;
        for (const auto& m : sorted)
            if ((half += m.second) * 2 >= total) {
                base = m.first;
                break;
            }
        for (; it != end; ++it) {
            const std::array<double, 3>& s = it->second;
            const double mean = s[0] / s[2];
            const double spread = std::sqrt(std::max(0.0, s[1] / s[2] - mean * mean));
            const double kern = mean - base;
            c.pairs += s[2];
            if (std::fabs(kern) <= kQuietKern && spread <= kQuietKern) c.quiet += s[2];
            if (s[2] >= 2 && std::fabs(kern) >= kLeastKern && spread <= kQuietKern) {
                c.steady += s[2];
                c.kerns += kern * s[2];
            }
        }
    }
    return c;
}

}  // namespace

std::vector<bool> kerned_fonts(const font_kerning_tallies& tallies, size_t n) {
    // -1 unknown, 0 set at the advances, 1 kerned.
    std::vector<int> verdict(n, -1);
    size_t kerned = 0, plain = 0;
    for (size_t f = 0; f < n && f < tallies.size(); f++) {
        const kerning_census c = count_kerns(tallies[f]);
        if (c.pairs < kEnoughPairs) continue;
        // Kerning closes pairs up far more than it opens them: pairs
        // steadily wider than their advances are the page's own rounding
        // of a face of other widths.
        verdict[f] = c.quiet >= kQuietShare * c.pairs &&
                     c.steady >= std::max(kLeastKerned, kKernedShare * c.pairs) && c.kerns < 0;
        (verdict[f] ? kerned : plain)++;
    }
    std::vector<bool> out(n, false);
    for (size_t f = 0; f < n; f++) out[f] = verdict[f] < 0 ? kerned > plain : verdict[f] == 1;
    return out;
}

std::vector<uint16_t> font_scalings(const font_width_sums& sums, const std::vector<font_info>& fonts,
                                    const std::vector<std::string>& families,
                                    const std::vector<bool>& european, const advances_fn& advances,
                                    const std::vector<bool>& kerned, const font_kerning_tallies& kerning) {
    const size_t n = fonts.size();
    std::vector<uint16_t> out(n, 0);
    if (!advances || families.size() < n) return out;
    for (size_t f = 0; f < n && f < sums.size(); f++) {
        // Another script's shaping joins and reorders characters, so its
        // widths are known less well: such text is narrowed where it must
        // be, never widened.
        const bool other_script = f < european.size() && !european[f];
        std::u32string chars;
        size_t glyphs = 0;
        for (const auto& s : sums[f]) {
            chars.push_back(s.first);
            glyphs += s.second.second;
        }
        if (glyphs < kEnoughGlyphs) continue;
        const std::vector<float> em = advances(families[f], fonts[f].bold, fonts[f].italic, chars);
        if (em.size() != chars.size()) continue;
        double page_w = 0, family_w = 0;
        size_t used = 0;
        size_t i = 0;
        for (const auto& s : sums[f]) {
            if (em[i] > 0) {
                page_w += s.second.first;
                family_w += double(em[i]) * double(s.second.second);
                used += s.second.second;
            }
            i++;
        }
        // The output kerns a kerned font's pairs as the page did: the
        // family's advances are measured against the page's less its kerns.
        if (f < kerned.size() && kerned[f] && f < kerning.size()) page_w -= count_kerns(kerning[f]).kerns;
        if (used < kEnoughGlyphs || page_w <= 0 || family_w <= 0) continue;
        const double ratio = page_w / family_w;
        if (std::fabs(ratio - 1) <= kTolerance || (other_script && ratio > 1)) continue;
        const double percent = std::min(kWidest, std::max(kNarrowest, std::floor(ratio * 100)));
        out[f] = uint16_t(percent * 100);
    }
    return out;
}

}  // namespace reader

namespace reader {

namespace {

// A line may run this much past its room (points): the output rounds its
// indents to twentieths of a point, and a line that defines its column's
// edge is exactly as wide as its room.
constexpr float kLineSlack = -0.05f;
// The output program sets a line this share wider than the sum of its
// glyphs' advances (it rounds them at its layout's resolution): a line
// that fills its room to within that breaks a word early there.
constexpr float kOutputGrowth = 0.002f;

// A line may break after a hyphen between letters, as after a space.
bool hyphen_break(const std::vector<glyph>& gs, size_t i) {
    return gs[i].c == U'-' && i > 0 && i + 1 < gs.size() && gs[i - 1].c != U' ' && gs[i + 1].c != U' ';
}

// Thai sets no spaces between its words, and the output breaks its lines
// between words as its dictionary finds them: a line may break before a
// consonant or a vowel written before one that follows another Thai letter
// (not such a vowel, which opens the syllable).
bool thai_break(const std::vector<glyph>& gs, size_t i) {
    auto thai = [](char32_t c) { return c >= 0x0E01 && c <= 0x0E5B; };
    auto leading = [](char32_t c) { return c >= 0x0E40 && c <= 0x0E44; };
    if (i + 1 >= gs.size() || !thai(gs[i].c) || leading(gs[i].c)) return false;
    const char32_t next = gs[i + 1].c;
    return (next >= 0x0E01 && next <= 0x0E2E) || leading(next);
}

}  // namespace

size_t wrapped_lines(const std::vector<glyph>& gs, const std::vector<float>& widths, float first,
                     float rest) {
    if (widths.size() != gs.size()) return 0;
    size_t lines = 1;
    float room = first * (1 - kOutputGrowth) - kLineSlack;
    float used = 0;      // the line's pieces so far
    float trailing = 0;  // the spaces after them
    float pending = 0;   // the piece being read
    for (size_t i = 0; i < gs.size(); i++) {
        if (gs[i].c == U' ') {
            if (pending > 0) {
                used += trailing + pending;
                trailing = 0;
                pending = 0;
            }
            trailing += widths[i];
            continue;
        }
        pending += widths[i];
        if (used > 0 && used + trailing + pending > room) {
            // The piece starts the next line; the spaces before it hang
            // past the line's edge.
            lines++;
            room = rest * (1 - kOutputGrowth) - kLineSlack;
            used = 0;
            trailing = 0;
        }
        // A piece longer than a whole line breaks where it must.
        while (used == 0 && room > 0 && trailing + pending > room) {
            lines++;
            pending -= room - trailing;
            trailing = 0;
            room = rest * (1 - kOutputGrowth) - kLineSlack;
        }
        if (hyphen_break(gs, i) || thai_break(gs, i)) {
            used += trailing + pending;
            trailing = 0;
            pending = 0;
        }
    }
    return lines;
}

float fitting_factor(size_t lines, float narrowest, const std::function<size_t(float)>& lines_at) {
    const size_t natural = lines_at(1);
    if (natural <= lines) return 1;
    size_t fewest = natural;
    float best = 1;
    for (int percent = 99; percent >= int(std::ceil(narrowest * 100 - 1e-3)); percent--) {
        const float f = float(percent) / 100;
        const size_t n = lines_at(f);
        if (n < fewest) {
            fewest = n;
            best = f;
        }
        if (n <= lines) break;
    }
    return best;
}

}  // namespace reader
