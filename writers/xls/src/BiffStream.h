// CEStream: a growing buffer of BIFF8 records (u16 type, u16 body length,
// body), with the helpers that frame a record and patch positions later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xls {

// The most a record body may hold; longer data goes on in CONTINUE records.
constexpr size_t kMaxRecordBody = 8224;
constexpr uint16_t kContinue = 0x003C;

class CEStream {
  public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void F64(double v);
    void Bytes(const void* data, size_t count);
    void Zeros(size_t count) { bytes_.resize(bytes_.size() + count, 0); }

    // A record header with length 0; answers its position for End.
    size_t Begin(uint16_t type);
    // Sets the length of the record begun at `mark` to the bytes since.
    void End(size_t mark);
    void Record(uint16_t type, const void* body, size_t count);
    void RecordU16(uint16_t type, uint16_t value);
    // `data` as one record of `type` and as many CONTINUE records as its
    // length needs (kMaxRecordBody bytes each).
    void Continued(uint16_t type, const uint8_t* data, size_t count);

    void SetDataAt(size_t position, uint32_t value);
    void SetU16At(size_t position, uint16_t value);
    void Append(const CEStream& other) { Bytes(other.bytes_.data(), other.bytes_.size()); }
    size_t GetBytesInUse() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace xls
