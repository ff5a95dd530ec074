// The FIB as numbered fields from its template, and its image.
#include "frame/byte_order.h"
#include "word_internal.h"

namespace wordbin {
namespace {

// Reads big-endian, which is the order of the template's header, offsets and counts; the field
// values themselves are read little-endian in init.
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// Fill rules for the fcs no structure set, in order: target and the fields
// whose values add up to its new value.
struct FillRule {
    int target;
    int a, b;  // b = 0: value a alone
};
// Order matters, because a filled target feeds later rules: 32 becomes 28 + 29, then 34 becomes 32
// + 33, and so on up to 54.
std::vector<FillRule> fill_rules() {
    std::vector<FillRule> r{{32, 28, 29}};
    for (int t = 34; t <= 54; t += 2) r.push_back({t, t - 2, t - 1});
    r.push_back({56, 42, 0});
    for (int t = 58; t <= 62; t += 2) r.push_back({t, t - 2, t - 1});
    for (int t = 64; t <= 88; t += 2) r.push_back({t, 60, 61});
    for (FillRule f : {FillRule{90, 76, 77},
                       {92, 90, 91},
                       {94, 76, 77},
                       {100, 36, 0},
                       {102, 76, 0},
                       {111, 76, 0},
                       {117, 111, 112},
                       {119, 117, 118},
                       {121, 76, 77},
                       {123, 121, 122},
                       {125, 32, 0},
                       {127, 32, 0},
                       {129, 123, 0},
                       {135, 129, 0}})
        r.push_back(f);
    return r;
}

}  // namespace

// Header: table offset at byte 0, highest field number n at 4, FIB size at 8. The table holds n +
// 1 slots of 8 bytes, so n = 2 needs 24 bytes from the table's start. A refused template leaves
// the slots as they were.
long Fib::init(const Bytes& t) {
    if (t.size() < 10) return tv_err::kParam;
    const size_t table = be32(t.data());
    const size_t n = be16(t.data() + 4);
    size_ = be16(t.data() + 8);
    if (table + 8 * (n + 1) > t.size() || size_ == 0) return tv_err::kParam;
    slots_.assign(n + 1, Slot{});
    for (size_t i = 0; i <= n; ++i) {
        const uint8_t* s = t.data() + table + 8 * i;
        Slot& slot = slots_[i];
        slot.offset = static_cast<uint16_t>(be16(s));
        slot.width = s[2];
        slot.stream = static_cast<int8_t>(s[3]);
        slot.value = tv::read_i32_le(s + 4);
        // A field must lie inside the FIB; one that does not is not written.
        if (slot.offset + slot.width > size_) slot.width = 0;
    }
    set_value(fib_id::kFcMin, static_cast<int32_t>(size_));
    return 0;
}

int32_t Fib::get_value(int id) const {
    return id >= 0 && static_cast<size_t>(id) < slots_.size() ? slots_[id].value : 0;
}

// Fields 1 to 4 keep what the template gave them; writes to them are dropped silently, as are ids
// out of range.
void Fib::set_value(int id, int32_t value) {
    if (id < 0 || (id >= 1 && id <= 4) || static_cast<size_t>(id) >= slots_.size()) return;
    slots_[id].value = value;
}

// Narrow fields keep their number in the high bytes of the 32-bit value: 5 in a 2-byte field is
// stored as 0x00050000, and image() then writes v[2] = 5 and v[3] = 0. get_value returns the
// shifted form.
void Fib::set_number(int id, uint32_t value) {
    if (id < 0 || static_cast<size_t>(id) >= slots_.size()) return;
    const int shift = slots_[id].width == 2 ? 16 : slots_[id].width == 1 ? 24 : 0;
    set_value(id, static_cast<int32_t>(value << shift));
}

int Fib::get_stream_id(int id) const {
    return id >= 0 && static_cast<size_t>(id) < slots_.size() ? slots_[id].stream : 0;
}

// Zero counts as unset, so run this after the real structures have set their fields; a later
// set_value would not move the targets derived from it.
void Fib::fill_unused_fcs_in_fib() {
    for (const FillRule& r : fill_rules())
        if (get_value(r.target) == 0) set_value(r.target, get_value(r.a) + (r.b ? get_value(r.b) : 0));
}

Bytes Fib::image() const {
    Bytes out(size_, 0);
    // Slot 0 is not written, and bytes no slot covers stay zero.
    for (size_t i = 1; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        uint8_t v[4];
        tv::store_le<int32_t>(v, s.value);
        switch (s.width) {
            case 4:
                for (int k = 0; k < 4; ++k) out[s.offset + k] = v[k];
                break;
            case 2:
                out[s.offset] = v[2];
                out[s.offset + 1] = v[3];
                break;
            case 1:
                out[s.offset] = v[3];
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace wordbin
