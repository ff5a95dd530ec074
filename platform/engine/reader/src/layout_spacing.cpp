// Letter spacing of a line's words, from the room between their glyphs:
// each glyph's box runs the width of its advance, so letters set with no
// extra room touch, and the room between them is what the page added.
#include <algorithm>
#include <cmath>
#include <utility>

#include "reader/layout.h"

namespace reader {

namespace {

// A word's letters need this many gaps (four letters) before their room
// is read as spacing: two or three letters show kerning as much.
constexpr size_t kMinGaps = 3;
// Room under this share of the size (and under kMinSpacing points) is
// kerning or rounding, not spacing.
constexpr float kMinShare = 0.04f;
constexpr float kMinSpacing = 0.4f;
// Gaps within this of the word's typical one are steady.
constexpr float kSteady = 0.3f;
// Spacing is given in tenths of a point.
constexpr float kStep = 0.1f;

bool letter(const glyph& g) { return g.c != U' '; }

// Letters and figures of the Latin, Greek and Cyrillic scripts: what a
// word is made of (a formula's dots and commas stand apart as they are set).
bool word_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F);
}

// Letters set this far apart or more read as words of their own.
constexpr float kSeparateLetters = 0.6f;
// A pair of letters the face kerns closer ("LO", "AV") narrows the room
// between them by up to this share of the size.
constexpr float kKernShare = 0.15f;

// A spaced-out heading set wide enough that the text layer found a space
// between every two of its letters ("A N N U A L  R E P O R T", two spaces
// where the words part): its letters are words again. It takes at least
// four letters of one face and size standing alone (a pair kerned closer
// than the rest, with room of its own, stands apart too), a space of one
// steady width between each two of them, and no word of that face and size
// on the line set close (then the lone letters are an enumeration,
// "A B C D"), nor a formula's sign among them.
void join_spaced_letters(std::vector<glyph>& gs) {
    // Two letters with room of their own between them and no space (a
    // pair kerned closer than the rest, "PA") still stand apart.
    auto apart = [&](size_t a, size_t b) {
        return gs[a].font == gs[b].font && gs[a].size == gs[b].size &&
               gs[b].box.x0 - gs[a].box.x1 >= std::max(kMinSpacing, kMinShare * gs[a].size);
    };
    auto alone = [&](size_t k) {
        return letter(gs[k]) && (k == 0 || !letter(gs[k - 1]) || apart(k - 1, k)) &&
               (k + 1 == gs.size() || !letter(gs[k + 1]) || apart(k, k + 1));
    };
    // The faces and sizes the line sets words close in, found once.
    std::vector<std::pair<int, float>> close;
    for (size_t k = 0; k + 1 < gs.size(); k++)
        if (letter(gs[k]) && letter(gs[k + 1]) && !apart(k, k + 1) &&
            std::find(close.begin(), close.end(), std::make_pair(int(gs[k].font), gs[k].size)) == close.end())
            close.emplace_back(int(gs[k].font), gs[k].size);
    std::vector<glyph> out;
    size_t i = 0;
    while (i < gs.size()) {
        if (!alone(i)) {
            out.push_back(gs[i++]);
            continue;
        }
        // The run: lone letters, one or two spaces apart, or a few apart
        // with no space.
        size_t end = i + 1, unspaced = 0;
        std::vector<float> inner;
        std::vector<char> letters;  // whether a letter stands on both sides
        while (end < gs.size()) {
            size_t spaces = 0;
            while (end + spaces < gs.size() && !letter(gs[end + spaces])) spaces++;
            const size_t next = end + spaces;
            if (spaces == 0 && alone(end)) {
                unspaced++;
                end++;
                continue;
            }
            if (spaces == 0 || spaces > 2 || next >= gs.size() || !alone(next) ||
                gs[next].font != gs[i].font || gs[next].size != gs[i].size ||
                gs[next].box.x0 < gs[end - 1].box.x1)
                break;
            if (spaces == 1) {
                inner.push_back(gs[end].box.width());
                letters.push_back(word_letter(gs[end - 1].c) && word_letter(gs[next].c));
            }
            end = next + 1;
        }
        // The spaces of the typical width stand between letters; wider
        // ones part words (the text layer makes one space of the two).
        float typical = 0;
        if (inner.size() >= kMinGaps) {
            std::vector<float> sorted = inner;
            std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
            typical = sorted[sorted.size() / 2];
        }
        // One narrower by no more than kerning takes stands in a pair kerned
        // closer than the rest ("AV"): it goes with the spaces between
        // letters, and counts with the pairs set with no space at all.
        size_t between = 0, narrow = 0;
        bool spaced = typical > 0 && typical < kSeparateLetters * gs[i].size;
        for (size_t k = 0; k < inner.size(); k++) {
            const float w = inner[k];
            // (Beside a symbol, a formula's dots, the steady width holds.)
            const bool kerned = w < typical - kSteady;
            spaced = spaced && (!kerned || (letters[k] && w >= typical - kKernShare * gs[i].size));
            narrow += kerned ? 1 : 0;
            between += std::fabs(w - typical) <= kSteady ? 1 : 0;
        }
        spaced = spaced && between >= kMinGaps && 3 * between >= 2 * (inner.size() - narrow) &&
                 3 * (unspaced + narrow) <= inner.size();
        spaced = spaced && std::find(close.begin(), close.end(),
                                     std::make_pair(int(gs[i].font), gs[i].size)) == close.end();
        // Terms set apart by a formula's signs ("+ 3 = 9") keep their spaces.
        spaced = spaced && std::none_of(gs.begin() + long(i), gs.begin() + long(end),
                                        [](const glyph& g) { return formula_sign(g.c); });
        if (!spaced) {
            out.insert(out.end(), gs.begin() + long(i), gs.begin() + long(end));
            i = end;
            continue;
        }
        // Spaces between letters go; two become one, over both.
        for (size_t k = i; k < end; k++) {
            if (letter(gs[k])) {
                out.push_back(gs[k]);
            } else if (letter(gs[k + 1])) {
                if (gs[k].box.width() > typical + kSteady) out.push_back(gs[k]);
            } else {
                glyph sp = gs[k];
                sp.box.add(gs[k + 1].box);
                out.push_back(sp);
                k++;
            }
        }
        i = end;
    }
    gs.swap(out);
}

// The typical gap between the letters of gs[from, to) when they stand
// apart steadily (enough gaps, most of them near it), else nothing.
bool steady_gap(const std::vector<glyph>& gs, size_t from, size_t to, float& typical) {
    std::vector<float> gaps;
    for (size_t k = from + 1; k < to; k++) gaps.push_back(gs[k].box.x0 - gs[k - 1].box.x1);
    if (gaps.size() < kMinGaps) return false;
    std::vector<float> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    typical = sorted[sorted.size() / 2];
    size_t steady = 0;
    for (float g : gaps) steady += std::fabs(g - typical) <= kSteady ? 1 : 0;
    return 3 * steady >= 2 * gaps.size();
}

// Within this (points) a space fills the white between two letters edge
// to edge: the text layer's own, made for white it found there.
constexpr float kFills = 0.05f;
// A gap kerning or rounding widens stays within this share of the size
// of the word's typical one (a large heading's kerned pair by more than
// kSteady): a real word space is wider by the space's own advance.
constexpr float kHairShare = 0.03f;

// Spaced-out words ("KESTREL LOGISTICS") whose letter gaps lie near the
// white the text layer takes for a word's: where rounding widens one gap
// a hair, it makes a space there and splits the word ("LOGISTIC S"). Such
// a space, filling a gap no wider than the word's letters stand apart,
// goes; a word's real space is wider by the space's own advance.
void drop_spaces_in_spaced_words(std::vector<glyph>& gs) {
    const auto same_face = [&](size_t a, size_t b) {
        return gs[a].font == gs[b].font && gs[a].size == gs[b].size;
    };
    for (size_t k = 1; k + 1 < gs.size(); k++) {
        const glyph& sp = gs[k];
        if (sp.c != U' ' || !word_letter(gs[k - 1].c) || !word_letter(gs[k + 1].c) ||
            !same_face(k - 1, k + 1) || std::fabs(sp.box.x0 - gs[k - 1].box.x1) > kFills ||
            std::fabs(gs[k + 1].box.x0 - sp.box.x1) > kFills)
            continue;
        // The letters of the word on either side, as one.
        size_t from = k - 1, to = k + 2;
        while (from > 0 && letter(gs[from - 1]) && same_face(from - 1, k - 1) &&
               gs[from - 1].box.x0 <= gs[from].box.x0)
            from--;
        while (to < gs.size() && letter(gs[to]) && same_face(to, k + 1) && gs[to].box.x0 >= gs[to - 1].box.x0)
            to++;
        std::vector<glyph> word(gs.begin() + long(from), gs.begin() + long(k));
        word.insert(word.end(), gs.begin() + long(k + 1), gs.begin() + long(to));
        float typical = 0;
        const float least = std::max(kMinSpacing, kMinShare * gs[k - 1].size);
        if (!steady_gap(word, 0, word.size(), typical) || typical < least ||
            sp.box.width() > typical + std::max(kSteady, kHairShare * gs[k - 1].size))
            continue;
        gs.erase(gs.begin() + long(k));
        k--;
    }
}

}  // namespace

void mark_letter_spacing(text_line& line) {
    if (!line.horizontal) return;
    std::vector<glyph>& gs = line.glyphs;
    join_spaced_letters(gs);
    drop_spaces_in_spaced_words(gs);
    std::vector<std::pair<size_t, size_t>> words;
    size_t i = 0;
    while (i < gs.size()) {
        if (!letter(gs[i])) {
            i++;
            continue;
        }
        // One word: letters of one face and size in a row, left to right.
        size_t end = i + 1;
        while (end < gs.size() && letter(gs[end]) && gs[end].font == gs[i].font &&
               gs[end].size == gs[i].size && gs[end].box.x0 >= gs[end - 1].box.x0)
            end++;
        float typical = 0;
        const float least = std::max(kMinSpacing, kMinShare * gs[i].size);
        if (steady_gap(gs, i, end, typical) && std::fabs(typical) >= least) {
            const float spacing = std::round(typical / kStep) * kStep;
            for (size_t k = i; k < end; k++) gs[k].spacing = spacing;
        }
        words.emplace_back(i, end);
        i = end;
    }
    // A word too short to show its spacing ("OF" in a spaced-out heading)
    // takes its neighbour's where its own gaps are that spacing; a lone
    // letter, where the words on both sides share one. Left unspaced, it
    // and the white around it would set tighter than the words beside it.
    // Lone letters come last, beside short words that took theirs ("·"
    // between "TRAVEL" and "THE").
    const auto spacing_of = [&](size_t w, size_t of) {
        const size_t k = words[w].first;
        return gs[k].font == gs[of].font && gs[k].size == gs[of].size ? gs[k].spacing : 0.0f;
    };
    for (const bool lone : {false, true})
        for (size_t w = 0; w < words.size(); w++) {
            const auto [from, to] = words[w];
            if (to - from > kMinGaps || gs[from].spacing != 0 || (to - from == 1) != lone) continue;
            const float left = w > 0 ? spacing_of(w - 1, from) : 0.0f;
            const float right = w + 1 < words.size() ? spacing_of(w + 1, from) : 0.0f;
            float spacing = 0;
            if (to - from == 1) {
                spacing = left == right ? left : 0.0f;
            } else {
                for (const float s : {left, right}) {
                    bool steady = s != 0;
                    for (size_t k = from + 1; k < to && steady; k++)
                        steady = std::fabs(gs[k].box.x0 - gs[k - 1].box.x1 - s) <= kSteady;
                    if (steady) {
                        spacing = s;
                        break;
                    }
                }
            }
            for (size_t k = from; k < to; k++) gs[k].spacing = spacing;
        }
    // A space between two words of one spacing is set with it too, so the
    // spaced words stay one run.
    for (size_t k = 1; k + 1 < gs.size(); k++)
        if (!letter(gs[k]) && letter(gs[k - 1]) && gs[k - 1].spacing != 0) {
            size_t next = k + 1;
            while (next < gs.size() && !letter(gs[next])) next++;
            if (next < gs.size() && gs[next].spacing == gs[k - 1].spacing)
                for (size_t s = k; s < next; s++) gs[s].spacing = gs[k - 1].spacing;
        }
}

void seat_zero_width_marks(std::vector<glyph>& gs, std::vector<float>& origins) {
    // Some producers set a figure's decimal point (or a leader's dot) as a
    // space followed by a point of no advance, drawn in the space's room:
    // read that way the number splits ("467 .9") and the leader doubles
    // its blanks. The point takes the space's place.
    const auto mark = [](char32_t c) { return c == U'.' || c == U',' || c == U':' || c == 0xB7; };
    size_t out = 0;
    for (size_t i = 0; i < gs.size(); i++) {
        const glyph& g = gs[i];
        if (out > 0 && mark(g.c) && g.box.width() < 0.01f) {
            glyph& before = gs[out - 1];
            if (before.c == U' ' && before.box.width() > 0 && std::fabs(before.box.x1 - g.box.x0) < 0.05f) {
                const rect room = before.box;
                before = g;
                before.box.x0 = room.x0;
                before.box.x1 = room.x1;
                if (i < origins.size() && out - 1 < origins.size()) origins[out - 1] = origins[i];
                continue;
            }
        }
        if (out != i) {
            gs[out] = g;
            if (i < origins.size()) origins[out] = origins[i];
        }
        out++;
    }
    gs.resize(out);
    if (origins.size() > out) origins.resize(out);
}

void drop_unadvanced_spaces(std::vector<glyph>& gs, std::vector<float>& origins) {
    // Within this (points) the letters touch the space's start.
    constexpr float kTouch = 0.05f;
    size_t out = 0;
    for (size_t i = 0; i < gs.size(); i++) {
        // Right to left, such a space parts words listed against the page.
        if (gs[i].c == U' ' && out > 0 && i + 1 < gs.size() && letter(gs[out - 1]) && letter(gs[i + 1]) &&
            !is_right_to_left(gs[out - 1].c) && !is_right_to_left(gs[i + 1].c) &&
            std::fabs(gs[out - 1].box.x1 - gs[i].box.x0) < kTouch &&
            std::fabs(gs[i + 1].box.x0 - gs[i].box.x0) < kTouch)
            continue;
        if (out != i) {
            gs[out] = gs[i];
            if (i < origins.size()) origins[out] = origins[i];
        }
        out++;
    }
    gs.resize(out);
    if (origins.size() > out) origins.resize(out);
}

}  // namespace reader
