// Helpers of the cofif feed that stand apart from the feeder itself: text
// into script bytes and record strings, PDF dates, small record values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "mac/mac.h"
#include "reader/layout.h"

namespace reader {
namespace feed {

// Characters into a script's encoding through the platform's converters,
// one lookup per script and character.
class script_encoder {
  public:
    script_encoder() = default;
    ~script_encoder();
    script_encoder(const script_encoder&) = delete;
    script_encoder& operator=(const script_encoder&) = delete;

    // The bytes of c in the script's encoding (one or two), or empty when
    // the script cannot carry it.
    std::string bytes(int script, char32_t c);

    // Mac Roman text for record fields that hold script bytes only: what the
    // script cannot carry becomes '?'.
    std::string roman(const std::string& utf8);

  private:
    TECObjectRef converter(int script);

    std::unordered_map<int, TECObjectRef> convs_;
    std::unordered_map<uint64_t, std::string> cache_;
};

// How many characters of each script a font sets (spaces not counted).
struct script_counts {
    size_t kana = 0, hangul = 0, han = 0, thai = 0, total = 0;
};

// The script a font serves, from the characters set in it and its name:
// kana make it Japanese, hangul Korean, Han characters Chinese (traditional
// or simplified by the name's hints, simplified when none); a font of Thai
// text is Thai.
int script_of_font(const std::string& name, const script_counts& n);

// The family a font of `script` is delivered as: its own where the system
// has it, else the face the system sets that script's text in (a family
// the system lacks would be drawn in a face without the script's letters,
// or in whatever the output program falls back on).
std::string script_family(const std::string& family, int script, const font_flags& flags);

// Tab stops as the records hold them (below the position): alignment kind
// in bits 0 to 3 (6 left, 8 right), leader kind in bits 4 to 7 (2 dots).
constexpr int32_t kLeftTab = 6;
constexpr int32_t kRightTab = 8;
constexpr int32_t kRightDotTab = 8 | (2 << 4);

// UTF-8 as UTF-16 code units (for the records that hold Unicode strings).
std::u16string utf16(const std::string& utf8);

// PDF dates "D:YYYYMMDDHHmmSS" with an optional offset from universal time
// ("Z", "+HH'mm'", "-HH'mm'") into the six fields, in universal time; month
// 0 when absent.
void parse_date(const std::string& s, int out[6]);

inline short clamp_short(float v) {
    if (!std::isfinite(v)) return 0;
    return short(std::lround(std::max(-32000.0f, std::min(32000.0f, v))));
}

// Points, and line heights, a paragraph's own column may stand in from
// the output's column before it keeps that place by an indent.
constexpr float kOwnPlaceLeast = 6.0f;
constexpr float kOwnPlaceEm = 0.5f;

}  // namespace feed
}  // namespace reader
