// BIFF8 record framing.
#include "BiffStream.h"

#include <algorithm>
#include <cstring>

#include "frame/byte_order.h"

namespace xls {

// Appends BIFF8 records to a buffer in memory, low byte first. A record whose length is known goes
// out in one call; otherwise Begin writes a header with length 0 and End, given Begin's mark,
// fills the length in once the body is written.
void CEStream::U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void CEStream::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void CEStream::F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
}

void CEStream::Bytes(const void* data, size_t count) {
    if (count == 0) return;
    const auto* b = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), b, b + count);
}

size_t CEStream::Begin(uint16_t type) {
    size_t mark = bytes_.size();
    U16(type);
    U16(0);
    return mark;
}

// The 4 header bytes do not count: with mark 10 and 20 bytes in the buffer, 6 is stored at 12.
// Nothing is split here, so long bodies belong in Continued.
void CEStream::End(size_t mark) { SetU16At(mark + 2, static_cast<uint16_t>(bytes_.size() - mark - 4)); }

void CEStream::Record(uint16_t type, const void* body, size_t count) {
    U16(type);
    U16(static_cast<uint16_t>(count));
    Bytes(body, count);
}

void CEStream::RecordU16(uint16_t type, uint16_t value) {
    U16(type);
    U16(2);
    U16(value);
}

void CEStream::Continued(uint16_t type, const uint8_t* data, size_t count) {
    size_t at = 0;
    // The test comes last so that empty data still gives one record. 10000 bytes give a record of
    // 8224 and a CONTINUE of 1776.
    do {
        size_t n = std::min(count - at, kMaxRecordBody);
        Record(at == 0 ? type : kContinue, data + at, n);
        at += n;
    } while (at < count);
}

void CEStream::SetDataAt(size_t position, uint32_t value) {
    tv::write_u32_le(bytes_.data() + position, value);
}
void CEStream::SetU16At(size_t position, uint16_t value) {
    tv::write_u16_le(bytes_.data() + position, value);
}

}  // namespace xls
