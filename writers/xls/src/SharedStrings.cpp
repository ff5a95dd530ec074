// SST, CONTINUE and EXTSST records.
#include "SharedStrings.h"

#include <algorithm>

namespace xls {
namespace {
constexpr uint16_t kSST = 0x00FC;
constexpr uint16_t kExtSST = 0x00FF;
}  // namespace

// The returned index is the string's place in insertion order, which is also its place in the
// written table. Text past kMaxUnits is cut, and runs starting at or after the cut go too, since
// they would point past the last unit.
uint32_t SharedStrings::Add(RichString text) {
    if (text.units.size() > kMaxUnits) {
        text.units.resize(kMaxUnits);
        while (!text.runs.empty() && text.runs.back().first >= kMaxUnits) text.runs.pop_back();
    }
    // Fewer than two runs count as plain text, which takes a 3-byte header instead of 5.
    if (text.runs.size() < 2) text.runs.clear();
    strings_.push_back(std::move(text));
    return static_cast<uint32_t>(strings_.size() - 1);
}

void SharedStrings::Write(CEStream& out) const {
    if (strings_.empty()) return;
    const uint32_t n = GetCount();
    // Keeps the index to at most 128 buckets: 1001 strings give 8 per bucket and 126 buckets, 2000
    // give 16 and 125.
    const uint32_t dsst = std::max<uint32_t>(8, n / 128 + 1);
    struct Bucket {
        uint32_t position;
        uint16_t offset;
    };
    std::vector<Bucket> buckets;

    size_t record = out.Begin(kSST);
    out.U32(n);  // every text cell refers to a string of its own
    out.U32(n);
    auto used = [&] { return out.GetBytesInUse() - record - 4; };
    auto room = [&] { return kMaxRecordBody - used(); };
    auto next = [&] {
        out.End(record);
        record = out.Begin(kContinue);
    };
    for (uint32_t i = 0; i < n; ++i) {
        const RichString& s = strings_[i];
        const bool rich = !s.runs.empty();
        const size_t header = rich ? 5 : 3;
        if (room() < header + (s.units.empty() ? 0 : 2)) next();
        // Taken after any record break, so both numbers point at the string's real start. The
        // offset includes the 4-byte record header, which used() leaves out.
        if (i % dsst == 0)
            buckets.push_back({static_cast<uint32_t>(out.GetBytesInUse()),
                               static_cast<uint16_t>(out.GetBytesInUse() - record)});
        out.U16(static_cast<uint16_t>(s.units.size()));
        out.U8(rich ? 0x09 : 0x01);
        if (rich) out.U16(static_cast<uint16_t>(s.runs.size()));
        for (size_t k = 0; k < s.units.size();) {
            if (room() < 2) {
                next();
                out.U8(0x01);  // the units go on 16-bit
            }
            // An odd byte of room stays unused: 5 bytes take 2 units, and the next pass opens a
            // new record.
            size_t take = std::min(s.units.size() - k, room() / 2);
            for (size_t j = 0; j < take; ++j) out.U16(s.units[k + j]);
            k += take;
        }
        for (const auto& run : s.runs) {
            // A run is never split, and a record that goes on with runs gets no flag byte.
            if (room() < 4) next();
            out.U16(run.first);
            out.U16(run.second);
        }
    }
    out.End(record);

    size_t ext = out.Begin(kExtSST);
    out.U16(static_cast<uint16_t>(dsst));
    for (const Bucket& b : buckets) {
        out.U32(b.position);
        out.U16(b.offset);
        out.U16(0);
    }
    out.End(ext);
}

}  // namespace xls
