// The list numbering context of list paragraphs, as the list pages keep it:
// per list and level, how many paragraphs of that level came before, and
// how far back (in characters) the level's run of paragraphs began.
#include "word_internal.h"

namespace wordbin {
namespace {

// The codes of an entry, each followed by its value.
constexpr uint8_t kLevelCode = 7, kListCode = 8, kPresentCode = 9, kCountCode = 10, kBackCode = 11;

}  // namespace

ListContext::Levels& ListContext::levels_of(uint16_t list) {
    for (auto& [id, levels] : lists_)
        if (id == list) return levels;
    Levels fresh;
    fresh.offset.fill(-1);
    fresh.base.fill(-1);
    fresh.count.fill(-1);
    lists_.emplace_back(list, fresh);
    return lists_.back().second;
}

Bytes ListContext::entry(uint32_t fc, uint16_t list, uint8_t level) {
    const size_t l = level < kLevels ? level : kLevels - 1;
    Levels& stored = levels_of(list);
    // The sums run in 64 bits; the record keeps 32.
    std::array<int64_t, kLevels> offset{}, base{}, count{};
    for (size_t i = 0; i < kLevels; ++i) {
        offset[i] = stored.offset[i];
        base[i] = stored.base[i];
        count[i] = stored.count[i];
    }
    previous_fc_ = last_fc_;
    last_fc_ = fc;
    Bytes e{0};
    if (l == 0) {
        // A top-level paragraph starts every deeper level afresh.
        offset.fill(-1);
        base.fill(-1);
        for (size_t i = 1; i < kLevels; ++i) count[i] = -1;
        ++count[0];
    } else {
        const int64_t distance = (last_fc_ - previous_fc_) / 2;
        if (offset[l] == -1) {
            base[l] = distance;
            offset[l] = 0;
        } else {
            // The deeper levels met since end here: their spans join this
            // level's.
            for (size_t i = l + 1; i < kLevels; ++i) {
                if (offset[i] == -1) continue;
                offset[l] += offset[i] + base[i];
                offset[i] = base[i] = count[i] = -1;
            }
            offset[l] += distance;
        }
        ++count[l];
        put8(e, kLevelCode);
        put8(e, static_cast<uint32_t>(l));
    }
    put8(e, kListCode);
    put16(e, list);
    put8(e, kPresentCode);
    put8(e, 1);
    if (count[l] != 0) {
        put8(e, kCountCode);
        put32(e, static_cast<uint32_t>(count[l]));
    }
    if (l > 0) {
        put8(e, kBackCode);
        put32(e, static_cast<uint32_t>(-(offset[l] + base[l])));
    }
    e[0] = static_cast<uint8_t>(e.size() - 1);
    for (size_t i = 0; i < kLevels; ++i) {
        stored.offset[i] = static_cast<int32_t>(offset[i]);
        stored.base[i] = static_cast<int32_t>(base[i]);
        stored.count[i] = static_cast<int32_t>(count[i]);
    }
    return e;
}

}  // namespace wordbin
