// CompoundFile: the one compound-file (structured storage, version 3,
// 512-byte sectors) writer of the binary Office writers.
//
// Contract:
// - Streams live in the root storage. A writer creates its streams, then
//   writes bytes into any of them at any position, in any order and
//   interleaved (a paged stream: the document writer writes as it converts
//   and goes back to rewrite a stream's head); `Finish` then writes the mini
//   stream, the directory, the FAT and, for large files, the DIFAT, and last
//   the header at offset 0.
// - Memory stays bounded: a stream's first 4096 bytes are held in memory
//   until it grows past them (so that a small stream can still go to the mini
//   stream), then one 512-byte page per stream is buffered and every other
//   sector is written to the output as soon as it is full.
// - Small streams (under 4096 bytes) are padded with zeros to 4096 bytes and
//   declared so (`kPadToCutoff`, what the binary writers' readers expect of
//   them), or stored in the mini stream at their own size (`kMiniStream`).
//   A stream that never received a byte gets no directory entry.
// - The directory tree is a balanced red-black tree over the stream names,
//   whatever names and however many streams a writer makes.
// - The output is borrowed until `Finish` returns; nothing is ever written
//   beyond the end of what was already written (gaps are written as zeros
//   first), so a fork that refuses positions past its end serves as output.
// - Every call answers 0 or an error: tv_err::kParam for a bad name, a
//   duplicate name, an unknown stream, a stream over 4 GiB or a call after
//   `Finish`; the output's own code for a failed write. A failed write is
//   sticky: every later call answers it again, and `Finish` writes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compound {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;

// Special sector numbers of the FAT and the chains.
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// A class id (or format id) as its 16 bytes in file order.
using ClassId = std::array<uint8_t, 16>;

// The 16 bytes of {d1-d2-d3-d4} in file order (the first three fields
// little-endian).
constexpr ClassId MakeClassId(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4) {
    return ClassId{static_cast<uint8_t>(d1),
                   static_cast<uint8_t>(d1 >> 8),
                   static_cast<uint8_t>(d1 >> 16),
                   static_cast<uint8_t>(d1 >> 24),
                   static_cast<uint8_t>(d2),
                   static_cast<uint8_t>(d2 >> 8),
                   static_cast<uint8_t>(d3),
                   static_cast<uint8_t>(d3 >> 8),
                   d4[0],
                   d4[1],
                   d4[2],
                   d4[3],
                   d4[4],
                   d4[5],
                   d4[6],
                   d4[7]};
}

// Where the file's bytes go. `WriteAt` never receives an offset beyond the
// end of the bytes written so far; it answers 0 or an error code.
class Output {
  public:
    virtual ~Output() = default;
    virtual long WriteAt(uint64_t offset, const void* data, size_t count) = 0;
    // Called once by a successful `Finish` with the file's length.
    virtual long SetLength(uint64_t /*length*/) { return 0; }
};

// An open data fork of the host (the writer's output fork): positions with
// the frame's file-pointer service and writes with its write service.
class ForkOutput final : public Output {
  public:
    explicit ForkOutput(int fork) : fork_(fork) {}
    long WriteAt(uint64_t offset, const void* data, size_t count) override;
    // Cuts the fork at the file's end (an output that held a longer file).
    long SetLength(uint64_t length) override;

  private:
    int fork_;
    uint64_t mark_ = UINT64_MAX;  // the fork's position after our last write
};

// The file in memory (tests, and writers that need the bytes themselves).
class MemoryOutput final : public Output {
  public:
    long WriteAt(uint64_t offset, const void* data, size_t count) override;
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

enum class SmallStreams : uint8_t { kPadToCutoff, kMiniStream };

struct CompoundOptions {
    ClassId rootClass{};  // the root storage's class id (the kind of document)
    SmallStreams smallStreams = SmallStreams::kPadToCutoff;
};

class CompoundFile {
  public:
    // `output` is borrowed until Finish returns (or the object goes).
    CompoundFile(Output& output, const CompoundOptions& options);
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // A new empty stream of the root storage; *index receives its number
    // (0, 1, ... in creation order). The name: 1 to 31 UTF-16 units, none of
    // '/', '\', ':', '!', not equal to another stream's name (compared
    // without case). kParam otherwise, and nothing is created.
    long CreateStream(std::u16string_view name, int* index);
    // Puts `count` bytes at `position` of stream `index`; the stream's size
    // becomes at least position + count (bytes never written read as zero).
    long Write(int index, uint64_t position, const void* data, size_t count);
    // Write at the stream's end.
    long Append(int index, const void* data, size_t count);
    // The stream's size (the highest position written), 0 for an unknown one.
    uint64_t StreamSize(int index) const;
    // Writes what remains and the file's tables; once. After it (whatever its
    // answer) the object takes no more calls.
    long Finish();

  private:
    struct Page {
        int64_t index = -1;       // the stream page held, -1 none
        uint32_t lo = 0, hi = 0;  // the bytes of the page to write: [lo, hi)
        std::array<uint8_t, kSectorSize> bytes{};
    };
    struct Stream {
        std::u16string name;
        uint64_t size = 0;
        bool spilled = false;           // its bytes live in sectors, not in `head`
        std::vector<uint8_t> head;      // all its bytes while it is small
        std::vector<uint32_t> sectors;  // its sectors in stream order
        Page page;
    };

    // Where Finish puts each stream: the streams with bytes (by number),
    // each stream's first sector (or mini sector) and size, and the mini
    // stream's bytes and FAT.
    struct Placement {
        std::vector<int> entries;
        std::vector<uint32_t> starts, sizes;
        std::vector<uint8_t> mini;
        std::vector<uint32_t> miniFat;
    };

    // The steps of Finish, in order.
    long PlaceStreams(Placement& placed);
    long WriteMiniStream(const Placement& placed, std::vector<uint32_t>* miniChain,
                         std::vector<uint32_t>* miniFatChain);
    long WriteDirectory(const Placement& placed, const std::vector<uint32_t>& miniChain,
                        std::vector<uint32_t>* dirChain);
    long WriteFat(std::vector<uint32_t>* fatSectors, std::vector<uint32_t>* difatSectors);

    long Fail(long code);
    uint32_t Allocate(uint32_t chainFrom, uint32_t mark);
    long EnsureSectors(Stream& s, uint64_t pages);
    long WriteOut(uint64_t offset, const void* data, size_t count);
    long WritePaged(Stream& s, uint64_t position, const uint8_t* data, size_t count);
    long FlushPage(Stream& s);
    long Spill(Stream& s);
    long WriteChain(const std::vector<uint32_t>& chain, const std::vector<uint8_t>& bytes);
    std::vector<uint32_t> AllocateChain(uint64_t sectors, uint32_t mark);

    Output& out_;
    CompoundOptions options_;
    std::vector<Stream> streams_;
    std::vector<uint32_t> fat_;  // one entry per allocated sector
    uint64_t fileEnd_ = 0;       // bytes of the output written so far
    long error_ = 0;
    bool finished_ = false;
};

// Compares two names the way the directory orders them: shorter first, then
// by upper-cased code units. Negative, 0 or positive.
int CompareNames(std::u16string_view a, std::u16string_view b);

}  // namespace compound
