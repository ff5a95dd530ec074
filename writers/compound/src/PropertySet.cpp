// Property values and the property-set stream layout.
#include "compound/PropertySet.h"

#include <cstring>

#include "frame/byte_order.h"

namespace compound {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // The offset is kept rather than a pointer, since the resize may move the buffer.
    size_t at = out.size();
    out.resize(at + 4);
    tv::write_u32_le(out.data() + at, v);
}

}  // namespace

CProperty CProperty::I2(uint32_t id, uint16_t value) {
    CProperty p(id, vt::kI2);
    p.value_ = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return p;
}

CProperty CProperty::I4(uint32_t id, int32_t value) {
    CProperty p(id, vt::kI4);
    PutU32(p.value_, static_cast<uint32_t>(value));
    return p;
}

CProperty CProperty::Bool(uint32_t id, bool value) {
    CProperty p(id, vt::kBool);
    // True is stored as 0xFFFF, both bytes set, not as 1.
    p.value_ = {static_cast<uint8_t>(value ? 0xFF : 0), static_cast<uint8_t>(value ? 0xFF : 0)};
    return p;
}

CProperty CProperty::R8(uint32_t id, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Borrows the eight-byte layout of FileTime for the double's bit pattern, then corrects the
    // type.
    CProperty p = FileTime(id, bits);
    p.type_ = vt::kR8;
    return p;
}

CProperty CProperty::LPSTR(uint32_t id, std::string_view text) {
    CProperty p(id, vt::kLPSTR);
    // The count includes the terminating zero: "abc" is stored as 4, the three letters and a zero
    // byte. Padding is left to Serialise.
    PutU32(p.value_, static_cast<uint32_t>(text.size() + 1));
    p.value_.insert(p.value_.end(), text.begin(), text.end());
    p.value_.push_back(0);
    return p;
}

CProperty CProperty::LPWSTR(uint32_t id, std::u16string_view text) {
    CProperty p(id, vt::kLPWSTR);
    // Counts UTF-16 units rather than bytes, terminator included, so a two-letter text has a count
    // of 3 followed by six bytes.
    PutU32(p.value_, static_cast<uint32_t>(text.size() + 1));
    for (char16_t c : text) {
        p.value_.push_back(static_cast<uint8_t>(c));
        p.value_.push_back(static_cast<uint8_t>(c >> 8));
    }
    p.value_.push_back(0);
    p.value_.push_back(0);
    return p;
}

CProperty CProperty::FileTime(uint32_t id, uint64_t value) {
    CProperty p(id, vt::kFileTime);
    p.value_.resize(8);
    tv::write_u64_le(p.value_.data(), value);
    return p;
}

CProperty CProperty::Blob(uint32_t id, const std::vector<uint8_t>& bytes) {
    CProperty p(id, vt::kBlob);
    PutU32(p.value_, static_cast<uint32_t>(bytes.size()));
    p.value_.insert(p.value_.end(), bytes.begin(), bytes.end());
    return p;
}

void CPropertySection::Set(CProperty property) {
    // Replacing keeps the property's place, so the stream follows the order in which ids were
    // first set.
    for (CProperty& p : properties_)
        if (p.GetID() == property.GetID()) {
            p = std::move(property);
            return;
        }
    properties_.push_back(std::move(property));
}

// The pointer refers into the section's list, and a later Set may invalidate it or change what it
// shows.
const CProperty* CPropertySection::GetProperty(uint32_t id) const {
    for (const CProperty& p : properties_)
        if (p.GetID() == id) return &p;
    return nullptr;
}

std::vector<uint8_t> CPropertySection::Serialise() const {
    std::vector<uint8_t> out;
    PutU32(out, 0);  // size, patched below
    PutU32(out, GetCount());
    size_t pairs = out.size();
    // The whole id and offset table is reserved before any value is appended, so values start
    // after it. With two properties the first lies at 8 + 16 = 24.
    out.resize(pairs + 8 * properties_.size());
    for (size_t k = 0; k < properties_.size(); ++k) {
        const CProperty& p = properties_[k];
        tv::write_u32_le(out.data() + pairs + 8 * k, p.GetID());
        // Offsets count from the start of the section, which is why each section is built in a
        // buffer of its own.
        tv::write_u32_le(out.data() + pairs + 8 * k + 4, static_cast<uint32_t>(out.size()));
        PutU32(out, p.GetType());
        out.insert(out.end(), p.GetRawValue().begin(), p.GetRawValue().end());
        // Pads with zeros to a multiple of four, so 30 bytes become 32 and the next value starts
        // aligned.
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    // The size covers the eight leading bytes, the table and the padding, so it can be filled in
    // only now.
    tv::write_u32_le(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

// Finds the section or adds an empty one. The reference may become invalid when a later call adds
// another section.
CPropertySection& CPropertySet::Section(const ClassId& formatId) {
    for (CPropertySection& s : sections_)
        if (s.GetFormatID() == formatId) return s;
    sections_.emplace_back(formatId);
    return sections_.back();
}

std::vector<uint8_t> CPropertySet::WriteToStream() const {
    // A 28-byte header, then 20 bytes for each section: a 16-byte format id and a 4-byte offset.
    // With a single section its body starts at 48.
    std::vector<uint8_t> out(28 + 20 * sections_.size());
    tv::write_u16_le(out.data(), GetByteOrder());
    tv::write_u16_le(out.data() + 2, GetFormatVersion());
    tv::write_u32_le(out.data() + 4, osVersion_);
    std::memcpy(out.data() + 8, classId_.data(), 16);
    tv::write_u32_le(out.data() + 24, GetCount());
    for (size_t k = 0; k < sections_.size(); ++k) {
        // Taken afresh on each pass, because appending the previous body may have moved the
        // buffer.
        uint8_t* pair = out.data() + 28 + 20 * k;
        std::memcpy(pair, sections_[k].GetFormatID().data(), 16);
        tv::write_u32_le(pair + 16, static_cast<uint32_t>(out.size()));
        std::vector<uint8_t> body = sections_[k].Serialise();
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

std::vector<uint8_t> SummaryInformationStream(const std::u16string (&texts)[4]) {
    CPropertySet set;
    CPropertySection& s = set.Section(kFmtidSummaryInformation);
    s.Set(CProperty::I2(kPidCodePage, kCodePageUtf8));
    // The four texts take ids 2 to 5, and an empty one is written as a single space. The temporary
    // string made by the conditional lives until the statement ends, after LPWSTR has copied it.
    for (uint32_t i = 0; i < 4; ++i) s.Set(CProperty::LPWSTR(i + 2, texts[i].empty() ? u" " : texts[i]));
    s.Set(CProperty::LPWSTR(8, texts[2].empty() ? u" " : texts[2]));  // last author
    s.Set(CProperty::LPSTR(9, "1"));                                  // revision
    return set.WriteToStream();
}

}  // namespace compound
