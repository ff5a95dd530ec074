// Thai text as its fonts draw it, read back as it was written: the shifted
// marks and descender-less letters that a shaper picks from a font's
// private-use codes, and the vowel sara am, which is drawn as two glyphs.
#include <algorithm>
#include <iterator>
#include <utility>

#include "reader/layout.h"

namespace reader {
namespace {

// Private-use codes of Thai fonts' positional forms (U+F700 on, the usual
// codes, and U+F884 on, an older maker's), each as the character it draws.
constexpr char32_t kFormsA = 0xF700;
constexpr char32_t kFormsOfA[] = {0x0E10, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
                                  0x0E4C, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E0D, 0x0E31, 0x0E4D,
                                  0x0E47, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E38, 0x0E39, 0x0E3A};
constexpr char32_t kFormsB = 0xF884;
constexpr char32_t kFormsOfB[] = {0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E47, 0x0E48, 0x0E48, 0x0E48,
                                  0x0E49, 0x0E49, 0x0E49, 0x0E4A, 0x0E4A, 0x0E4A, 0x0E4B, 0x0E4B, 0x0E4B,
                                  0x0E4C, 0x0E4C, 0x0E4C, 0x0E4D, 0x0E0D, 0x0E38, 0x0E39, 0x0E3A, 0x0E10};

constexpr char32_t kNikhahit = 0x0E4D, kSaraAa = 0x0E32, kSaraAm = 0x0E33;

bool is_thai(char32_t c) { return c >= 0x0E01 && c <= 0x0E5B; }
bool is_tone_mark(char32_t c) { return c >= 0x0E48 && c <= 0x0E4B; }
// Sara u, sara uu and phinthu, under the letter.
bool is_below_vowel(char32_t c) { return c >= 0x0E38 && c <= 0x0E3A; }

char32_t thai_form(char32_t c) {
    if (c >= kFormsA && c < kFormsA + std::size(kFormsOfA)) return kFormsOfA[c - kFormsA];
    if (c >= kFormsB && c < kFormsB + std::size(kFormsOfB)) return kFormsOfB[c - kFormsB];
    return 0;
}

}  // namespace

void thai_letters(text_line& line) {
    // The private codes mean Thai only beside Thai letters.
    std::vector<glyph>& g = line.glyphs;
    if (std::none_of(g.begin(), g.end(), [](const glyph& x) { return is_thai(x.c); })) return;
    for (glyph& x : g)
        if (char32_t c = thai_form(x.c)) x.c = c;
    // A shaper splits sara am into nikhahit and sara aa and sets the
    // nikhahit before the tone marks over the same letter: the marks come
    // back before the vowel, and the two halves are one character again.
    size_t out = 0;
    for (size_t i = 0; i < g.size(); i++) {
        if (g[i].c == kNikhahit) {
            size_t j = i + 1;
            while (j < g.size() && is_tone_mark(g[j].c)) j++;
            if (j < g.size() && g[j].c == kSaraAa) {
                for (size_t k = i + 1; k < j; k++) g[out++] = g[k];
                g[out] = g[j];
                g[out++].c = kSaraAm;
                i = j;
                continue;
            }
        }
        g[out++] = g[i];
    }
    g.resize(out);
    // A font may draw a tone mark before the vowel under the same letter;
    // written, the vowel comes first, or the word is not found when
    // searched for.
    for (size_t i = 0; i + 1 < g.size(); i++)
        if (is_tone_mark(g[i].c) && is_below_vowel(g[i + 1].c)) std::swap(g[i], g[i + 1]);
}

}  // namespace reader
