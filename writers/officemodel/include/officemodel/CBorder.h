// Ruling lines of a table.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/RecordList.h"

class c_borderinfo;

// A ruling line's kinds (CBorder::m_type) that the writers tell apart.
namespace border_line {
constexpr uint32_t kDouble = 3;  // two thin lines, as under a total
constexpr uint32_t kNone = 6;
}  // namespace border_line

class CBorder {
  public:
    long DisposeBorderInformation() { return 0; }
    void SetBorderRect(short startY, short startX, short endY, short endX) {
        m_startY = startY;
        m_startX = startX;
        m_endY = endY;
        m_endX = endX;
    }
    // Fills every field from the border record the iterator selects.
    void SetBorderRecord(c_borderinfo* border);
    int GetBorderWidth() const { return m_width; }

    int16_t m_startY = 0;
    int16_t m_startX = 0;
    int16_t m_endY = 0;
    int16_t m_endX = 0;
    uint32_t m_lineColor = 0;  // 0x00RRGGBB
    uint32_t m_colorType = 0;
    uint32_t m_type = 0;            // 0 to 255; 6 no line
    int16_t m_width = 0;            // 0 to 255
    int16_t m_widthHundredths = 0;  // 0 to 99, beyond the whole points
};
static_assert(std::is_trivially_copyable_v<CBorder>);

namespace border_line {
enum Weight { kThin, kMedium, kThick, kDoubled };
// A drawn line's weight as the page shows it: a double rule doubled
// whatever its width, any other by its width.
inline Weight WeightOf(const CBorder& line) {
    if (line.m_type == kDouble) return kDoubled;
    const int hundredths = line.m_width * 100 + line.m_widthHundredths;
    return hundredths >= 250 ? kThick : hundredths >= 150 ? kMedium : kThin;
}
}  // namespace border_line

class CBorderList {
  public:
    void InitializeBorderList(CWrapper wrapper) { m_list.Initialize(wrapper); }
    long AddBorderToList(CBorder* border) { return m_list.Append(border); }
    CBorder* GetIndexBorder(unsigned i) const { return m_list.At(i); }
    unsigned GetBorderCount() const { return m_list.Count(); }
    // Appends `count` borders read from the iterator.
    long SetBorderInformation(c_borderinfo** borders, long count);
    // 1 when all `count` borders have the same colour, type and width.
    static int CheckEqualBorderAttributes(c_borderinfo* borders, long count);
    long DisposeBorderList() { return m_list.FreeHandle(); }

  private:
    TRecordList<CBorder> m_list;
};
