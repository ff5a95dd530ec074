// How wide a slide's reader sets a piece of text: the advances of the faces
// the reader shows for the names the model gives (the metric-compatible
// serif, sans and fixed-pitch faces, and the wider DejaVu faces), in
// thousandths of the size. A slide has no tab leaders and no way to say how
// wide a line may run; the writer lays leaders and fits kept lines by these
// widths. Estimates only: callers keep a margin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pptx_widths {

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

}  // namespace pptx_widths
