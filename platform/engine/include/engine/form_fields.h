// Form controls in picture containers. The reader keeps a control's
// form-field record (property 0x1026) in the container in a stored form
// that holds its texts; each delivery of the shape (selector 54) hands the
// writer the 36-byte record whose texts are new blocks of its own, which
// the writer releases after use.
//
// Stored form, little-endian: the 36-byte record with its block fields
// zero, then the name and the value (each a u32 count of UTF-16 units and
// the units), the entries (a u32 count, then each as the name is), and the
// chosen entries (a u32 count, then each a 64-bit index from 0). It is
// always longer than the delivered record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/picture_records.h"

namespace nuvik {

constexpr uint32_t kFormFieldTag = 0x1026;

namespace pci_form_kind = ::pci_form_kind;
using ::pci_is_form_kind;

// What a control holds, as the reader gives it.
struct pci_form_field {
    std::u16string name, value;
    std::vector<std::u16string> items;
    std::vector<int64_t> selected;
    int16_t button_kind = 0;  // 1 submit, 2 reset, 0 a plain button
    bool checked = false;
};

inline std::vector<uint8_t> pci_store_form_field(const pci_form_field& f) {
    afs_pci_intractiveform_info rec{};
    rec.button_kind = f.button_kind;
    rec.checked = f.checked ? 1 : 0;
    std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(&rec),
                             reinterpret_cast<const uint8_t*>(&rec) + sizeof rec);
    auto u32 = [&](uint32_t v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + 4);
    };
    auto text = [&](const std::u16string& s) {
        u32(uint32_t(s.size()));
        const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
        out.insert(out.end(), p, p + s.size() * 2);
    };
    text(f.name);
    text(f.value);
    u32(uint32_t(f.items.size()));
    for (const std::u16string& item : f.items) text(item);
    u32(uint32_t(f.selected.size()));
    for (int64_t i : f.selected) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&i);
        out.insert(out.end(), p, p + 8);
    }
    return out;
}

// The stored form back; false when the bytes are not a whole stored record
// (every count is checked against what is left).
inline bool pci_load_form_field(const uint8_t* data, size_t len, pci_form_field& f) {
    if (!data || len <= sizeof(afs_pci_intractiveform_info)) return false;
    afs_pci_intractiveform_info rec;
    std::memcpy(&rec, data, sizeof rec);
    f = pci_form_field{};
    f.button_kind = rec.button_kind;
    f.checked = rec.checked == 1;
    size_t at = sizeof rec;
    auto u32 = [&](uint32_t& v) {
        if (len - at < 4) return false;
        std::memcpy(&v, data + at, 4);
        at += 4;
        return true;
    };
    auto text = [&](std::u16string& s) {
        uint32_t n = 0;
        if (!u32(n) || (len - at) / 2 < n) return false;
        s.resize(n);
        if (n) std::memcpy(&s[0], data + at, size_t(n) * 2);
        at += size_t(n) * 2;
        return true;
    };
    uint32_t n = 0;
    if (!text(f.name) || !text(f.value) || !u32(n) || n > (len - at) / 4) return false;
    f.items.resize(n);
    for (std::u16string& item : f.items)
        if (!text(item)) return false;
    if (!u32(n) || n > (len - at) / 8) return false;
    f.selected.resize(n);
    for (int64_t& i : f.selected) {
        std::memcpy(&i, data + at, 8);
        at += 8;
    }
    return at == len;
}

}  // namespace nuvik
