// Indic text as its fonts draw it, read back as it was written: a vowel
// sign a shaper draws to the left of its consonant (Devanagari's short i,
// Bengali's i, e and ai, the left half of a two-part vowel) comes after
// the consonant or conjunct it belongs to.
#include <algorithm>
#include <iterator>

#include "reader/layout.h"

namespace reader {
namespace {

// The scripts from Devanagari to Malayalam lay out their blocks alike: a
// consonant, the nukta and the virama stand at the same offset in each.
constexpr char32_t kFirstBlock = 0x0900, kPastBlocks = 0x0D80, kBlockSize = 0x80;
constexpr char32_t kNukta = 0x3C, kVirama = 0x4D;
constexpr char32_t kZwnj = 0x200C, kZwj = 0x200D;
// No wider than this (points), a character rides on another's glyph.
constexpr float kCarried = 0.01f;

bool in_blocks(char32_t c) { return c >= kFirstBlock && c < kPastBlocks; }
char32_t block_of(char32_t c) { return c - c % kBlockSize; }

bool is_consonant(char32_t c) {
    if (!in_blocks(c)) return false;
    const char32_t at = c % kBlockSize;
    // Bengali's Assamese ra and wa stand after its digits.
    return (at >= 0x15 && at <= 0x39) || (at >= 0x58 && at <= 0x5F) || c == 0x09F0 || c == 0x09F1;
}

bool is_prebase(char32_t c) {
    switch (c) {
        case 0x093F:
        case 0x094E:  // Devanagari i, prishthamatra e
        case 0x09BF:
        case 0x09C7:
        case 0x09C8:  // Bengali i, e, ai
        case 0x0A3F:  // Gurmukhi i
        case 0x0ABF:  // Gujarati i
        case 0x0B47:  // Oriya e
        case 0x0BC6:
        case 0x0BC7:
        case 0x0BC8:  // Tamil e, ee, ai
        case 0x0D46:
        case 0x0D47:
        case 0x0D48:  // Malayalam e, ee, ai
            return true;
        default:
            return false;
    }
}

// A two-part vowel: its left half and its right half, drawn on both sides
// of the consonant, as one character (the character itself for a right
// half the producer's map already gave as the whole vowel).
char32_t two_part(char32_t left, char32_t right) {
    static const char32_t kParts[][3] = {
        {0x09C7, 0x09BE, 0x09CB}, {0x09C7, 0x09D7, 0x09CC}, {0x0B47, 0x0B3E, 0x0B4B},
        {0x0B47, 0x0B56, 0x0B48}, {0x0B47, 0x0B57, 0x0B4C}, {0x0BC6, 0x0BBE, 0x0BCA},
        {0x0BC7, 0x0BBE, 0x0BCB}, {0x0BC6, 0x0BD7, 0x0BCC}, {0x0D46, 0x0D3E, 0x0D4A},
        {0x0D47, 0x0D3E, 0x0D4B}, {0x0D46, 0x0D57, 0x0D4C},
    };
    for (const auto& p : kParts)
        if (p[0] == left && (p[1] == right || p[2] == right)) return p[2];
    return 0;
}

// The end of the consonant cluster that starts at `at` in the sign's
// block: a consonant with its nukta, and each consonant a virama joins to
// it; `at` itself when no consonant starts there.
size_t cluster_end(const std::vector<glyph>& g, size_t at, char32_t block) {
    auto consonant = [&](size_t i) {
        return i < g.size() && is_consonant(g[i].c) && block_of(g[i].c) == block;
    };
    if (!consonant(at)) return at;
    size_t end = at + 1;
    for (;;) {
        if (end < g.size() && g[end].c == block + kNukta) end++;
        size_t next = end;
        if (next >= g.size() || g[next].c != block + kVirama) break;
        next++;
        if (next < g.size() && (g[next].c == kZwj || g[next].c == kZwnj)) next++;
        if (!consonant(next)) break;
        end = next + 1;
    }
    return end;
}

}  // namespace

void indic_letters(text_line& line) {
    std::vector<glyph>& g = line.glyphs;
    if (std::none_of(g.begin(), g.end(), [](const glyph& x) { return is_prebase(x.c); })) return;
    // Whether the line is in drawn order. Written, a vowel sign follows a
    // consonant; drawn, a left-hand sign comes before one, at a word's
    // start or after another syllable's vowel. A sign after a consonant
    // and before none is written order; one after a consonant and before
    // another could be either, and tells nothing.
    int drawn = 0, written = 0;
    for (size_t i = 0; i < g.size(); i++) {
        if (!is_prebase(g[i].c)) continue;
        const char32_t block = block_of(g[i].c);
        const bool after_consonant = i > 0 && block_of(g[i - 1].c) == block &&
                                     (is_consonant(g[i - 1].c) || g[i - 1].c == block + kNukta);
        const bool before_consonant = cluster_end(g, i + 1, block) > i + 1;
        if (before_consonant && !after_consonant)
            drawn++;
        else if (after_consonant && !before_consonant)
            written++;
    }
    if (drawn <= written) return;
    for (size_t i = 0; i < g.size(); i++) {
        if (!is_prebase(g[i].c)) continue;
        const size_t end = cluster_end(g, i + 1, block_of(g[i].c));
        if (end == i + 1) continue;
        const glyph sign = g[i];
        if (end < g.size() && (g[end].c == sign.c || two_part(sign.c, g[end].c) == g[end].c) &&
            g[end].box.width() <= kCarried) {
            // The producer's map gave the vowel with its consonant too: it
            // rides on the consonant's glyph, with no room of its own (the
            // next syllable's sign drawn after the consonant has some).
            g.erase(g.begin() + std::ptrdiff_t(i));
            i = end - 1;
        } else if (end < g.size() && two_part(sign.c, g[end].c)) {
            g[end].c = two_part(sign.c, g[end].c);
            g[end].box.add(sign.box);
            g.erase(g.begin() + std::ptrdiff_t(i));
            i = end - 1;
        } else {
            std::rotate(g.begin() + std::ptrdiff_t(i), g.begin() + std::ptrdiff_t(i) + 1,
                        g.begin() + std::ptrdiff_t(end));
            i = end - 1;
        }
    }
}

}  // namespace reader
