// How wide a slide's reader sets a piece of text: the advances of the faces
// the reader shows for the names the model gives (the metric-compatible
// serif, sans and fixed-pitch faces, and the wider DejaVu faces), in
// thousandths of the size. A slide has no tab leaders and no way to say how
// wide a line may run; the presentation writers lay leaders and fit kept
// lines by these widths. Estimates only: callers keep a margin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CParagraph;

namespace text_widths {

// The face family a font name stands for, with its bold weight.
struct Face {
    uint8_t family = 0;  // 0 serif, 1 sans, 2 fixed pitch
    bool bold = false;
    float growth = 1;  // wider faces of the family
};
Face FaceOf(std::string_view fontName, bool bold);

// Whether the advance of the character says how wide it is set: not in the
// scripts whose letters join into clusters of their own width.
bool Measurable(char32_t c);

// The advance of one character, thousandths of the size.
int Advance(const Face& face, char32_t c);

// The width (points) of escaped UTF-8 run text as the writers compose it
// (character references count as their character) at `size` points.
double Width(const Face& face, std::string_view escaped, double size);

// The next character of escaped UTF-8 text from `at`, which moves past it:
// a character reference as its character, ill-formed bytes as U+FFFD.
char32_t NextCharacter(std::string_view escaped, size_t& at);
// The same for plain UTF-8 text, where an ampersand is itself.
char32_t NextPlainCharacter(std::string_view text, size_t& at);

// One run of a paragraph as the slide shows it: its UTF-8 text (escaped
// for markup, or plain), and the face and size (points) it is set in.
struct Span {
    std::string text;
    Face face;
    double size = 0;
};

// Lays the spans of paragraph `p` on their lines as a reader would, the
// paragraph's tab stops included, every size `fit` times its own, and
// answers the widest line (points from the left margin). With `leaders`,
// the span of every tab that reaches a stop with a leader is filled with
// the leader's characters, a little short of the stop: a slide's tab stops
// have no leader of their own. A right, centred or decimal stop takes the
// leader just before the text it ends, which stays at the stop; a left
// stop takes it before its tab.
double LayLine(const CParagraph& p, Span* const* spans, size_t count, bool escaped, double fit, bool leaders);

// Whether one of the paragraph's tab stops has a leader.
bool HasLeader(const CParagraph& p);

}  // namespace text_widths
