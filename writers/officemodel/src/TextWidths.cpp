// Advances of the faces a slide's reader shows, for printable ASCII; other
// characters take a typical width of their script.
#include "officemodel/TextWidths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "officemodel/CText.h"

namespace text_widths {
namespace {
// Printable ASCII from the blank (32) to the tilde (126), thousandths of
// the size: the serif and sans faces, roman and bold.
constexpr int16_t kSerif[95] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444, 921, 722, 667, 667, 722, 611,
    556, 722, 722, 333, 389, 722, 611, 889, 722, 722, 556, 722, 667, 556, 611, 722, 722, 944, 722,
    722, 611, 333, 278, 333, 469, 500, 333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500,
    278, 778, 500, 500, 500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541};
constexpr int16_t kSerifBold[95] = {
    250, 333, 555, 500, 500, 1000, 833, 278, 333, 333, 500, 570, 250, 333, 250, 278, 500, 500,  500,
    500, 500, 500, 500, 500, 500,  500, 333, 333, 570, 570, 570, 500, 930, 722, 667, 722, 722,  667,
    611, 778, 778, 389, 500, 778,  667, 944, 722, 778, 611, 778, 722, 556, 667, 722, 722, 1000, 722,
    722, 667, 333, 278, 333, 581,  500, 333, 500, 556, 444, 556, 444, 333, 500, 556, 278, 333,  556,
    278, 833, 556, 500, 556, 556,  444, 389, 333, 556, 500, 722, 500, 500, 444, 394, 220, 394,  520};
constexpr int16_t kSans[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
constexpr int16_t kSansBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};
constexpr int kFixedPitch = 600;

bool Contains(const std::string& haystack, const char* needle) {
    return haystack.find(needle) != std::string::npos;
}

bool Wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}
// Marks set over or under the letter before them, taking no width.
bool Mark(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x591 && c <= 0x5C7) || (c >= 0x610 && c <= 0x61A) ||
           (c >= 0x64B && c <= 0x65F) || c == 0x670 || (c >= 0x6D6 && c <= 0x6ED) || c == 0xE31 ||
           (c >= 0xE34 && c <= 0xE3A) || (c >= 0xE47 && c <= 0xE4E) || c == 0xEB1 ||
           (c >= 0xEB4 && c <= 0xEBC) || (c >= 0xEC8 && c <= 0xECD) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           c == 0xFEFF;
}
}  // namespace

bool Measurable(char32_t c) {
    // Scripts whose letters join into clusters of a width of their own.
    return !((c >= 0x900 && c <= 0xDFF) || (c >= 0xF00 && c <= 0x109F) || (c >= 0x1780 && c <= 0x18AF) ||
             (c >= 0xA800 && c <= 0xABFF) || c == 0xFFFD);
}

Face FaceOf(std::string_view fontName, bool bold) {
    std::string name(fontName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Face face;
    face.bold = bold;
    if (Contains(name, "mono") || Contains(name, "courier") || Contains(name, "consol")) {
        face.family = 2;
    } else if (Contains(name, "sans") && !Contains(name, "serif")) {
        face.family = 1;
    } else if (Contains(name, "arial") || Contains(name, "helvet") || Contains(name, "verdana") ||
               Contains(name, "tahoma") || Contains(name, "calibri") || Contains(name, "segoe") ||
               Contains(name, "gothic") || Contains(name, "futura") || Contains(name, "frutiger") ||
               Contains(name, "myriad") || Contains(name, "univers")) {
        face.family = 1;
    }
    // The DejaVu faces set the same text wider than the metric-compatible
    // faces of their family.
    if (Contains(name, "dejavu") && face.family != 2)
        face.growth = face.family == 1 ? (bold ? 1.21f : 1.12f) : (bold ? 1.31f : 1.24f);
    return face;
}

int Advance(const Face& face, char32_t c) {
    if (face.family == 2) return Wide(c) ? 2 * kFixedPitch : kFixedPitch;
    int width = 0;
    if (c >= 32 && c <= 126) {
        const int16_t* table =
            face.family == 1 ? (face.bold ? kSansBold : kSans) : (face.bold ? kSerifBold : kSerif);
        width = table[c - 32];
    } else if (c == 0xA0) {
        width = face.family == 1 ? 278 : 250;
    } else if (Wide(c)) {
        width = 1000;
    } else if (Mark(c)) {
        width = 0;
    } else {
        width = face.family == 1 ? 600 : 560;
    }
    return static_cast<int>(width * face.growth + 0.5f);
}

char32_t NextCharacter(std::string_view text, size_t& at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b == '&') {
        const size_t end = text.find(';', at);
        if (end != std::string_view::npos && end - at <= 10) {
            const std::string_view ref = text.substr(at + 1, end - at - 1);
            at = end + 1;
            if (ref.size() > 1 && ref[0] == '#') {
                const bool hex = ref[1] == 'x' || ref[1] == 'X';
                char32_t v = 0;
                for (size_t i = hex ? 2 : 1; i < ref.size(); ++i) {
                    const char d = ref[i];
                    const int digit = d >= '0' && d <= '9'          ? d - '0'
                                      : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                      : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                    : -1;
                    if (digit < 0 || v > 0x10FFFF) return 0xFFFD;
                    v = v * (hex ? 16 : 10) + static_cast<char32_t>(digit);
                }
                return v;
            }
            if (ref == "amp") return U'&';
            if (ref == "lt") return U'<';
            if (ref == "gt") return U'>';
            if (ref == "quot") return U'"';
            if (ref == "apos") return U'\'';
            return 0xFFFD;
        }
    }
    return NextPlainCharacter(text, at);
}

char32_t NextPlainCharacter(std::string_view text, size_t& at) {
    const auto b = static_cast<unsigned char>(text[at]);
    ++at;
    if (b < 0x80) return b;
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || at + static_cast<size_t>(more) > text.size()) return 0xFFFD;
    char32_t v = b & (0x3F >> more);
    for (int i = 0; i < more; ++i) v = (v << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return v;
}

double Width(const Face& face, std::string_view escaped, double size) {
    long sum = 0;
    for (size_t at = 0; at < escaped.size();) sum += Advance(face, NextCharacter(escaped, at));
    return sum * size / 1000.0;
}

double LayLine(const CParagraph& p, Span* const* spans, size_t count, bool escaped, double fit,
               bool leaders) {
    struct Stop {
        double at;
        uint16_t alignment, leader;
    };
    constexpr long kMaxTabs = 32;
    std::vector<Stop> stops;
    const long n = std::min<long>(p.m_numTabs, kMaxTabs);
    for (long t = 0; t < n; ++t)
        if (const TabInformation* tab = p.GetIndexTabInformation(t))
            stops.push_back({tab->m_position - p.m_leftMargin, tab->m_alignment, tab->m_leader});
    std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.at < b.at; });
    // A tab beyond the last stop goes to the next default stop.
    constexpr double kDefaultStop = 72;
    auto next = [escaped](std::string_view text, size_t& at) {
        return escaped ? NextCharacter(text, at) : NextPlainCharacter(text, at);
    };
    auto advance = [fit](const Span& span, char32_t c) {
        return Advance(span.face, c) * span.size * fit / 1000.0;
    };
    // The width of the text after a tab, up to the next tab or line end.
    auto following = [&](size_t from, size_t at) {
        double width = 0;
        for (size_t j = from; j < count; ++j, at = 0)
            for (size_t k = at; k < spans[j]->text.size();) {
                const char32_t c = next(spans[j]->text, k);
                if (c == U'\t' || c == U'\n') return width;
                width += advance(*spans[j], c);
            }
        return width;
    };
    double x = p.m_indent - p.m_leftMargin, widest = 0;
    // A hanging first line's first tab goes to the left margin, where the
    // office programs set a label's text; the label is measured by the
    // estimate, which may set a sign it does not know a little past it.
    bool label_tab = p.m_indent < p.m_leftMargin;
    constexpr double kLabelSlack = 0.5;  // em of the label's size
    for (size_t i = 0; i < count; ++i) {
        Span& span = *spans[i];
        for (size_t at = 0; at < span.text.size();) {
            const size_t here = at;
            const char32_t c = next(span.text, at);
            if (c == U'\n') {
                widest = std::max(widest, x);
                x = 0;
                label_tab = false;
                continue;
            }
            if (c != U'\t') {
                x += advance(span, c);
                continue;
            }
            if (label_tab) {
                label_tab = false;
                if (x < kLabelSlack * span.size * fit) {
                    x = 0;
                    continue;
                }
            }
            const Stop* stop = nullptr;
            for (const Stop& s : stops)
                if (s.at > x + 0.5) {
                    stop = &s;
                    break;
                }
            if (stop == nullptr) {
                x = (std::floor(x / kDefaultStop) + 1) * kDefaultStop;
                continue;
            }
            // Left stops take the text after them; right, centred and
            // decimal stops end it (or centre it) there.
            const bool left = stop->alignment != 7 && stop->alignment != 8 && stop->alignment != 9;
            const double after = left ? 0 : following(i, at);
            const double start = left                   ? stop->at
                                 : stop->alignment == 7 ? stop->at - after / 2
                                                        : stop->at - after;
            if (leaders && stop->leader != 0 && start > x) {
                // Dots with a blank after each, or a rule of hyphens or
                // underscores; some room is kept, as the widths are
                // estimates: the leader stops short of the text rather
                // than push it past the stop.
                const char* unit = stop->leader == 1 ? "-" : stop->leader == 3 ? "_" : ". ";
                const bool spaced = unit[1] == ' ';
                constexpr double kRoom = 0.03;
                const double unitWidth = Width(span.face, unit, span.size * fit);
                const double blank = spaced ? 0 : advance(span, U' ');
                const double room = (start - x) * (1 - kRoom) - unitWidth - blank;
                const long units = unitWidth > 0 ? static_cast<long>(std::floor(room / unitWidth)) : 0;
                if (units >= 2) {
                    // A left stop's leader comes before its tab, so that
                    // the tab still reaches the stop; a stop that ends its
                    // text takes the leader into what it ends.
                    std::string fill = left ? " " : "";
                    for (long k = 0; k < units; ++k) fill += unit;
                    if (left) {
                        if (fill.back() == ' ') fill.pop_back();
                        span.text.insert(here, fill);
                    } else {
                        if (fill.back() != ' ') fill += ' ';
                        span.text.insert(at, fill);
                    }
                    at += fill.size();
                }
            }
            x = std::max(x, start);
        }
    }
    return std::max(widest, x);
}

bool HasLeader(const CParagraph& p) {
    constexpr long kMaxTabs = 32;
    for (long t = 0; t < std::min<long>(p.m_numTabs, kMaxTabs); ++t)
        if (const TabInformation* tab = p.GetIndexTabInformation(t); tab != nullptr && tab->m_leader != 0)
            return true;
    return false;
}

}  // namespace text_widths
