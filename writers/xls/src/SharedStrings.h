// The shared string table: every text cell's string, in cell order, as SST
// and CONTINUE records, and the EXTSST index over them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "BiffStream.h"

namespace xls {

// A cell text: its UTF-16 units and, for rich text, its formatting runs
// (first unit, FONT index).
struct RichString {
    std::u16string units;
    std::vector<std::pair<uint16_t, uint16_t>> runs;
};

class SharedStrings {
  public:
    static constexpr size_t kMaxUnits = 32767;
    // The table index of the string, appended (equal texts are not merged:
    // the count is the number of text cells).
    uint32_t Add(RichString text);
    uint32_t GetCount() const { return static_cast<uint32_t>(strings_.size()); }
    // SST (with CONTINUE records) and EXTSST; nothing for an empty table.
    // A string's header is never split from its first unit, units never
    // split in two, and a record that goes on with units starts with the
    // high-byte flag. The output's size is taken as the stream position.
    void Write(CEStream& out) const;

  private:
    std::vector<RichString> strings_;
};

}  // namespace xls
