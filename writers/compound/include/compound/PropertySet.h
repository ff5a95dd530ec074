// OLE property sets: the SummaryInformation and DocumentSummaryInformation
// streams of the binary Office writers.
//
// Contract: a `CPropertySet` holds sections (a format id and its properties);
// a `CProperty` holds an id, a variant type and its encoded value (the bytes
// that follow the type in the stream). Values are made by the typed
// factories, so no value can be of a type the serialiser does not know.
// `WriteToStream` answers the stream's bytes: the 28-byte set header, one
// (format id, offset) pair per section, then each section (size, count, the
// (id, offset) pairs, and the values, each its u32 type and its value padded
// with zeros to a multiple of 4). Everything is in memory and owned by value;
// nothing here fails except by std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compound/CompoundFile.h"

namespace compound {

// Variant types written by the writers.
namespace vt {
constexpr uint32_t kEmpty = 0;
constexpr uint32_t kI2 = 2;
constexpr uint32_t kI4 = 3;
constexpr uint32_t kR8 = 5;
constexpr uint32_t kBool = 11;
constexpr uint32_t kLPSTR = 30;
constexpr uint32_t kLPWSTR = 31;
constexpr uint32_t kFileTime = 64;
constexpr uint32_t kBlob = 65;
constexpr uint32_t kVector = 0x1000;
}  // namespace vt

// Format ids of the two summary streams, and their stream names.
constexpr ClassId kFmtidSummaryInformation =
    MakeClassId(0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9});
constexpr ClassId kFmtidDocSummaryInformation =
    MakeClassId(0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE});
constexpr std::u16string_view kSummaryInformationName = u"\u0005SummaryInformation";
constexpr std::u16string_view kDocSummaryInformationName = u"\u0005DocumentSummaryInformation";

// The property id of the code page, and the code pages the writers declare.
constexpr uint32_t kPidCodePage = 1;
constexpr uint16_t kCodePageUtf16 = 1200;
constexpr uint16_t kCodePageUtf8 = 65001;

class CProperty {
  public:
    CProperty() = default;
    static CProperty I2(uint32_t id, uint16_t value);  // a code page is an unsigned VT_I2
    static CProperty I4(uint32_t id, int32_t value);
    static CProperty Bool(uint32_t id, bool value);
    static CProperty R8(uint32_t id, double value);
    // An 8-bit string in the set's code page; the count includes the NUL.
    static CProperty LPSTR(uint32_t id, std::string_view text);
    // A UTF-16 string; the count (in units) includes the NUL.
    static CProperty LPWSTR(uint32_t id, std::u16string_view text);
    // 100-nanosecond intervals since 1601-01-01 UTC.
    static CProperty FileTime(uint32_t id, uint64_t value);
    static CProperty Blob(uint32_t id, const std::vector<uint8_t>& bytes);

    uint32_t GetID() const { return id_; }
    uint32_t GetType() const { return type_; }
    // The encoded value, without its type and padding.
    const std::vector<uint8_t>& GetRawValue() const { return value_; }

  private:
    CProperty(uint32_t id, uint32_t type) : id_(id), type_(type) {}
    uint32_t id_ = 0;
    uint32_t type_ = vt::kEmpty;
    std::vector<uint8_t> value_;
};

class CPropertySection {
  public:
    explicit CPropertySection(const ClassId& formatId) : formatId_(formatId) {}
    const ClassId& GetFormatID() const { return formatId_; }
    // Appends the property, or replaces the one of the same id in its place.
    void Set(CProperty property);
    const CProperty* GetProperty(uint32_t id) const;
    const std::vector<CProperty>& GetList() const { return properties_; }
    uint32_t GetCount() const { return static_cast<uint32_t>(properties_.size()); }
    // The section's bytes: size, count, pairs, values.
    std::vector<uint8_t> Serialise() const;

  private:
    ClassId formatId_;
    std::vector<CProperty> properties_;
};

class CPropertySet {
  public:
    // OS kind 1 (the platform the documents are made on) in the high word.
    static constexpr uint32_t kDefaultOSVersion = 0x00010000;

    uint16_t GetByteOrder() const { return 0xFFFE; }
    uint16_t GetFormatVersion() const { return 0; }
    uint32_t GetOSVersion() const { return osVersion_; }
    void SetOSVersion(uint32_t v) { osVersion_ = v; }
    const ClassId& GetClassID() const { return classId_; }
    void SetClassID(const ClassId& id) { classId_ = id; }
    // The section of that format id, made (empty) when missing.
    CPropertySection& Section(const ClassId& formatId);
    uint32_t GetCount() const { return static_cast<uint32_t>(sections_.size()); }
    std::vector<uint8_t> WriteToStream() const;

  private:
    uint32_t osVersion_ = kDefaultOSVersion;
    ClassId classId_{};
    std::vector<CPropertySection> sections_;
};

// The SummaryInformation stream of the binary writers: code page UTF-8;
// title, subject, author and keywords (in this order in `texts`; a blank
// stands for a missing one); the author again as last author; revision "1".
std::vector<uint8_t> SummaryInformationStream(const std::u16string (&texts)[4]);

}  // namespace compound
