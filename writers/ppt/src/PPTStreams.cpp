// "Current User" and the document summary of a presentation.
#include "PPTStreams.h"

#include "compound/OfficeArt.h"
#include "compound/PropertySet.h"

namespace ppt {
namespace {
constexpr uint16_t kCurrentUserAtom = 0x0FF6;
constexpr uint32_t kCurrentUserSize = 0x14;
constexpr uint32_t kNotEncrypted = 0xE391C05F;
constexpr uint16_t kFileVersion = 1012;
constexpr uint8_t kMajorVersion = 3, kMinorVersion = 0;
constexpr uint16_t kReleaseLow = 8, kReleaseHigh = 0;
// The user name's length field is 16 bits wide.
constexpr size_t kMaxUserName = 255;
}  // namespace

std::vector<uint8_t> CurrentUserStream(const std::string& user, uint32_t offset) {
    const std::string name = user.substr(0, kMaxUserName);
    const uint32_t n = static_cast<uint32_t>(name.size());
    compound::art::RecordWriter w;
    w.Header(kCurrentUserAtom, 0, 0, 24 + n);
    w.U32(kCurrentUserSize);
    w.U32(kNotEncrypted);
    w.U32(offset);
    w.U16(static_cast<uint16_t>(n));
    w.U16(kFileVersion);
    w.U8(kMajorVersion);
    w.U8(kMinorVersion);
    w.U16(0);
    w.Bytes(name.data(), n);
    w.U16(kReleaseLow);
    w.U16(kReleaseHigh);
    // The UTF-16 name of an 8-bit name: each byte widened.
    for (unsigned char c : name) w.U16(c);
    return w.Take();
}

std::vector<uint8_t> DocSummaryInformationStream(const std::string& company) {
    using compound::CProperty;
    compound::CPropertySet set;
    compound::CPropertySection& s = set.Section(compound::kFmtidDocSummaryInformation);
    s.Set(CProperty::I2(compound::kPidCodePage, compound::kCodePageUtf8));
    // "Fit to screen", as the presentation format is named in UTF-8.
    s.Set(CProperty::LPSTR(
        3, "\xE7\x94\xBB\xE9\x9D\xA2\xE3\x81\xAB\xE5\x90\x88\xE3\x82\x8F\xE3\x81\x9B\xE3\x82\x8B"));
    s.Set(CProperty::LPSTR(15, company));
    for (uint32_t id : {4u, 6u, 7u, 8u, 9u, 10u}) s.Set(CProperty::I4(id, 0));
    s.Set(CProperty::Bool(11, false));
    s.Set(CProperty::Bool(16, false));
    return set.WriteToStream();
}

}  // namespace ppt
