// The compound-file writer: streams paged into sectors as they are written,
// then the mini stream, directory, FAT and DIFAT, then the header.
#include "compound/CompoundFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/errors.h"

namespace compound {
namespace {

// Writes named streams into one compound file through an Output. Small streams stay in memory
// until they outgrow the mini stream cutoff; then they spill into sectors, which are allocated as
// data arrives, so the chains of several streams may interleave. The sector table, the first error
// and the file's end are shared by all steps. Finish must come last: it places the streams, then
// writes mini stream, directory, FAT and DIFAT, each step taking sectors that the next must count,
// and at last fills in the header.
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kEntriesPerSector = kSectorSize / kEntrySize;
constexpr uint32_t kFatEntriesPerSector = kSectorSize / 4;
constexpr uint32_t kHeaderDifatSlots = 109;
constexpr uint32_t kDifatSlotsPerSector = kFatEntriesPerSector - 1;  // the last slot links on
constexpr uint32_t kMaxSector = 0xFFFFFFFA;                          // MAXREGSECT + 1
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;                   // version 3 sizes are 32-bit
constexpr uint8_t kBlack = 1, kRed = 0;
constexpr uint8_t kTypeUnused = 0, kTypeStream = 2, kTypeRoot = 5;

const uint8_t kZeros[4096] = {};

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Folds a to z and the Latin-1 letters 0xE0 to 0xFE to upper case by subtracting 0x20. 0xF7 is the
// division sign, not a letter, and stays. Units outside these ranges compare as they are.
char16_t Upper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    return c;
}

// One directory entry in its 128-byte layout.
void PutEntry(uint8_t* e, std::u16string_view name, uint8_t type, uint8_t colour, uint32_t left,
              uint32_t right, uint32_t child, const ClassId* clsid, uint32_t start, uint32_t size) {
    std::memset(e, 0, kEntrySize);
    // The name field has 64 bytes, so 31 units and the NUL just fit; CreateStream keeps to that
    // limit. The length field counts bytes with the NUL: "Root Entry" gives (10 + 1) * 2 = 22, an
    // unused entry 0.
    for (size_t i = 0; i < name.size(); ++i) tv::write_u16_le(e + 2 * i, name[i]);
    tv::write_u16_le(e + 64, static_cast<uint16_t>(name.empty() ? 0 : (name.size() + 1) * 2));
    e[66] = type;
    e[67] = colour;
    tv::write_u32_le(e + 68, left);
    tv::write_u32_le(e + 72, right);
    tv::write_u32_le(e + 76, child);
    if (clsid != nullptr) std::memcpy(e + 80, clsid->data(), 16);
    tv::write_u32_le(e + 116, start);
    tv::write_u32_le(e + 120, size);
}

// The directory's red-black tree over names in directory order: each
// entry's children (directory ids; the root is 0) and colour, and the id of
// the tree's top. Balanced: the levels above the last are full and black,
// the last level red unless it is full too.
struct DirectoryTree {
    std::vector<uint32_t> left, right;
    std::vector<uint8_t> colour;
    uint32_t top = kNoStream;
};

// Sorts the indices of the names, then makes the middle of each range the parent of its two
// halves. The arrays stay indexed by position in `names`, while links hold that position plus one.
// With no names the top stays kNoStream.
DirectoryTree BalancedTree(const std::vector<std::u16string_view>& names) {
    const size_t n = names.size();
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return CompareNames(names[a], names[b]) < 0; });
    DirectoryTree tree{std::vector<uint32_t>(n, kNoStream), std::vector<uint32_t>(n, kNoStream),
                       std::vector<uint8_t>(n, kBlack), kNoStream};
    std::vector<int> depth(n, 0);
    int maxDepth = 0;
    // With 5 names the top is sorted place 2, its children are places 1 and 4, and places 0 and 3
    // hang below them at depth 2.
    auto build = [&](auto& self, size_t lo, size_t hi, int d) -> uint32_t {
        if (lo >= hi) return kNoStream;
        size_t mid = (lo + hi) / 2;
        size_t k = order[mid];
        depth[k] = d;
        maxDepth = std::max(maxDepth, d);
        tree.left[k] = self(self, lo, mid, d + 1);
        tree.right[k] = self(self, mid + 1, hi, d + 1);
        return static_cast<uint32_t>(k + 1);  // directory id: the root is 0
    };
    tree.top = build(build, 0, n, 0);
    // A full tree of depth d has 2^(d+1) - 1 nodes. Three names fill depth 1 and all stay black;
    // five are short of 7, so the two at depth 2 turn red, which keeps the number of black nodes
    // equal on every path.
    const bool lastLevelFull = n == (size_t{1} << (maxDepth + 1)) - 1;
    for (size_t k = 0; k < n; ++k)
        if (depth[k] == maxDepth && !lastLevelFull) tree.colour[k] = kRed;
    return tree;
}

// The DIFAT's sectors: the FAT sectors past the header's slots, each sector
// ending in the next one's number.
std::vector<uint8_t> DifatBytes(const std::vector<uint32_t>& fatSectors,
                                const std::vector<uint32_t>& difatSectors) {
    const uint64_t fatCount = fatSectors.size(), difatCount = difatSectors.size();
    // Slots that receive no FAT sector keep 0xFF bytes, which mark them as free.
    std::vector<uint8_t> difat(difatCount * kSectorSize, 0xFF);
    for (uint64_t k = kHeaderDifatSlots; k < fatCount; ++k) {
        // The first 109 FAT sectors are named in the header. With 127 usable slots per sector, FAT
        // sector 236 has slot 127 and so opens the second DIFAT sector at place 0.
        uint64_t slot = k - kHeaderDifatSlots;
        uint64_t sector = slot / kDifatSlotsPerSector, at = slot % kDifatSlotsPerSector;
        tv::write_u32_le(difat.data() + sector * kSectorSize + 4 * at, fatSectors[k]);
    }
    for (uint64_t k = 0; k < difatCount; ++k)
        tv::write_u32_le(difat.data() + k * kSectorSize + 4 * kDifatSlotsPerSector,
                         k + 1 < difatCount ? difatSectors[k + 1] : kEndOfChain);
    return difat;
}

// The file's header (version 3, 512-byte sectors).
void PutHeader(uint8_t* h, const std::vector<uint32_t>& fatSectors, const std::vector<uint32_t>& difatSectors,
               uint32_t dirStart, const std::vector<uint32_t>& miniFatChain) {
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    const uint32_t fatCount = static_cast<uint32_t>(fatSectors.size());
    // Only fields with a value are set here, so the caller must pass a zeroed block.
    std::memcpy(h, kSignature, 8);
    tv::write_u16_le(h + 24, 0x003E);
    tv::write_u16_le(h + 26, 0x0003);
    tv::write_u16_le(h + 28, 0xFFFE);
    // Sector sizes are stored as powers of two: 2^9 = 512 here, and 2^6 = 64 for mini sectors in
    // the next field.
    tv::write_u16_le(h + 30, 9);
    tv::write_u16_le(h + 32, 6);
    tv::write_u32_le(h + 44, fatCount);
    tv::write_u32_le(h + 48, dirStart);
    tv::write_u32_le(h + 56, kMiniStreamCutoff);
    tv::write_u32_le(h + 60, miniFatChain.empty() ? kEndOfChain : miniFatChain.front());
    tv::write_u32_le(h + 64, static_cast<uint32_t>(miniFatChain.size()));
    tv::write_u32_le(h + 68, difatSectors.empty() ? kEndOfChain : difatSectors.front());
    tv::write_u32_le(h + 72, static_cast<uint32_t>(difatSectors.size()));
    for (uint32_t k = 0; k < kHeaderDifatSlots; ++k)
        tv::write_u32_le(h + 76 + 4 * k, k < fatCount ? fatSectors[k] : kFreeSect);
}

}  // namespace

// A shorter name sorts first whatever its letters; only names of equal length are compared unit by
// unit, without regard to case. This is the order the format prescribes for the directory tree, so
// lookups by other readers depend on it. CreateStream uses the same test to find duplicates.
int CompareNames(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = Upper(a[i]), y = Upper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// ---- outputs ----

long ForkOutput::WriteAt(uint64_t offset, const void* data, size_t count) {
    // The fork takes signed long positions. Comparing against LONG_MAX - count avoids a sum that
    // could overflow.
    if (offset > static_cast<uint64_t>(LONG_MAX) - count) return tv_err::kParam;
    if (mark_ != offset) {
        // mark_ is the fork's known position, which saves a seek for writes that follow each
        // other. It is made invalid before the seek, so that after a failed one the next call
        // seeks again.
        mark_ = UINT64_MAX;
        long r = cofif_oursetfileptr(static_cast<long>(offset), 1 /* from the start */, fork_);
        if (r != 0) return r;
    }
    long n = static_cast<long>(count);
    long r = cofif_ourwrite(data, &n, fork_);
    if (r != 0) return r;
    // A short write that reports no error still counts as a failure.
    if (n != static_cast<long>(count)) return tv_err::kIo;
    mark_ = offset + count;
    return 0;
}

long ForkOutput::SetLength(uint64_t length) {
    return cofif_ourseteof(fork_, static_cast<long>(length)) == 0 ? 0 : tv_err::kForkFailed;
}

long MemoryOutput::WriteAt(uint64_t offset, const void* data, size_t count) {
    // A write may start at the present end but not beyond it; WriteOut fills gaps with zeros first
    // and so meets this rule.
    if (offset > bytes_.size()) return tv_err::kParam;
    if (offset + count > bytes_.size()) bytes_.resize(offset + count);
    if (count != 0) std::memcpy(bytes_.data() + offset, data, count);
    return 0;
}

// ---- the file ----

CompoundFile::CompoundFile(Output& output, const CompoundOptions& options)
    : out_(output), options_(options) {}

// Keeps the first error for good and returns the code it was given. Later calls to CreateStream,
// Write and Finish answer the stored error, because a partly written file cannot be continued.
// Plain argument errors in CreateStream and Write bypass this and leave the file usable.
long CompoundFile::Fail(long code) {
    if (error_ == 0) error_ = code;
    return code;
}

long CompoundFile::CreateStream(std::u16string_view name, int* index) {
    if (index == nullptr || finished_) return tv_err::kParam;
    if (error_ != 0) return error_;
    if (name.empty() || name.size() > 31) return tv_err::kParam;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) return tv_err::kParam;
    for (const Stream& s : streams_)
        if (CompareNames(s.name, name) == 0) return tv_err::kParam;
    Stream s;
    s.name.assign(name);
    streams_.push_back(std::move(s));
    *index = static_cast<int>(streams_.size() - 1);
    return 0;
}

uint64_t CompoundFile::StreamSize(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= streams_.size()) return 0;
    return streams_[index].size;
}

// A sector's number is its index in fat_, so allocating means appending an entry. With chainFrom
// given, that sector's entry is changed from end of chain to the new number. kFreeSect is the
// answer when the numbers run out.
uint32_t CompoundFile::Allocate(uint32_t chainFrom, uint32_t mark) {
    if (fat_.size() >= kMaxSector) return kFreeSect;
    auto sector = static_cast<uint32_t>(fat_.size());
    fat_.push_back(mark);
    if (chainFrom != kNoStream) fat_[chainFrom] = sector;
    return sector;
}

std::vector<uint32_t> CompoundFile::AllocateChain(uint64_t sectors, uint32_t mark) {
    std::vector<uint32_t> chain;
    uint32_t prev = kNoStream;
    for (uint64_t i = 0; i < sectors; ++i) {
        // Data sectors are linked to one another; FAT and DIFAT sectors each keep their own mark
        // and are not linked through the FAT.
        uint32_t s = Allocate(mark == kEndOfChain ? prev : kNoStream, mark);
        if (s == kFreeSect) {
            // An empty chain is also the proper result for zero sectors, so callers must test
            // error_ to tell the two apart.
            Fail(tv_err::kParam);
            return {};
        }
        chain.push_back(s);
        prev = s;
    }
    return chain;
}

// Extends the stream's chain until it covers `pages` pages, including any that were skipped.
// sectors[i] holds page i, so a page is found without following the FAT.
long CompoundFile::EnsureSectors(Stream& s, uint64_t pages) {
    while (s.sectors.size() < pages) {
        uint32_t sector = Allocate(s.sectors.empty() ? kNoStream : s.sectors.back(), kEndOfChain);
        if (sector == kFreeSect) return Fail(tv_err::kParam);
        s.sectors.push_back(sector);
    }
    return 0;
}

long CompoundFile::WriteOut(uint64_t offset, const void* data, size_t count) {
    // Fills the file up to `offset` in pieces of at most 4096 zeros. Skipped sectors and the space
    // for the header thus read as zeros: from 512 to 10000 the pieces are 4096, 4096 and 1296.
    while (fileEnd_ < offset) {
        size_t gap = static_cast<size_t>(std::min<uint64_t>(offset - fileEnd_, sizeof kZeros));
        if (long r = out_.WriteAt(fileEnd_, kZeros, gap); r != 0) return Fail(r);
        fileEnd_ += gap;
    }
    if (long r = out_.WriteAt(offset, data, count); r != 0) return Fail(r);
    fileEnd_ = std::max(fileEnd_, offset + count);
    return 0;
}

long CompoundFile::FlushPage(Stream& s) {
    Page& p = s.page;
    // Only the range [lo, hi) is written. The rest of the buffer does not mirror the file, and
    // writing it would wipe out bytes flushed earlier from the same page.
    if (p.index >= 0 && p.hi > p.lo) {
        if (long r = EnsureSectors(s, static_cast<uint64_t>(p.index) + 1); r != 0) return r;
        // The header takes the first 512 bytes, so sector n starts at (n + 1) * 512; sector 3 with
        // lo 16 gives 2064.
        uint64_t offset = (uint64_t{s.sectors[p.index]} + 1) * kSectorSize + p.lo;
        if (long r = WriteOut(offset, p.bytes.data() + p.lo, p.hi - p.lo); r != 0) return r;
    }
    p.index = -1;
    p.lo = p.hi = 0;
    return 0;
}

long CompoundFile::WritePaged(Stream& s, uint64_t position, const uint8_t* data, size_t count) {
    while (count > 0) {
        uint64_t page = position / kSectorSize;
        auto off = static_cast<uint32_t>(position % kSectorSize);
        size_t take = std::min<size_t>(count, kSectorSize - off);
        // A page that is still buffered is not written directly but merged below, so the buffer
        // and the file cannot disagree.
        if (off == 0 && take == kSectorSize && s.page.index != static_cast<int64_t>(page)) {
            // Whole pages go straight out, in runs of neighbouring sectors.
            uint64_t pages = count / kSectorSize;
            if (long r = EnsureSectors(s, page + pages); r != 0) return r;
            // A buffered page inside the run holds older bytes. Left in place, a later flush would
            // put them over the new ones.
            if (s.page.index > static_cast<int64_t>(page) &&
                s.page.index < static_cast<int64_t>(page + pages)) {
                s.page.index = -1;  // wholly overwritten by these pages
                s.page.lo = s.page.hi = 0;
            }
            for (uint64_t k = 0; k < pages;) {
                // j moves past pages whose sectors are neighbours in the file, so one write covers
                // them; sectors 4, 5, 9 take two writes.
                uint64_t j = k + 1;
                while (j < pages && s.sectors[page + j] == s.sectors[page + j - 1] + 1) ++j;
                uint64_t offset = (uint64_t{s.sectors[page + k]} + 1) * kSectorSize;
                if (long r = WriteOut(offset, data + k * kSectorSize, (j - k) * kSectorSize); r != 0)
                    return r;
                k = j;
            }
            take = pages * kSectorSize;
        } else {
            Page& p = s.page;
            // The buffered range must stay free of holes. If it holds bytes 0 to 100, a write at
            // 100 joins it, but one at 200 forces a flush first; otherwise zeros for 100 to 200
            // would go out over whatever the file has there.
            bool joins = p.hi == p.lo || (off <= p.hi && off + take >= p.lo);
            if (p.index != static_cast<int64_t>(page) || !joins) {
                if (long r = FlushPage(s); r != 0) return r;
                p.index = static_cast<int64_t>(page);
                p.bytes.fill(0);
            }
            std::memcpy(p.bytes.data() + off, data, take);
            if (p.hi == p.lo) {
                p.lo = off;
                p.hi = static_cast<uint32_t>(off + take);
            } else {
                p.lo = std::min(p.lo, off);
                p.hi = std::max(p.hi, static_cast<uint32_t>(off + take));
            }
            // A run that reaches the page's end is done with the page.
            if (off + take == kSectorSize)
                if (long r = FlushPage(s); r != 0) return r;
        }
        position += take;
        data += take;
        count -= take;
    }
    return 0;
}

// Moves a stream from memory to sectors, once and for good. The swap empties head before the bytes
// are written, and they are released on return.
long CompoundFile::Spill(Stream& s) {
    s.spilled = true;
    std::vector<uint8_t> head;
    head.swap(s.head);
    return WritePaged(s, 0, head.data(), head.size());
}

long CompoundFile::Write(int index, uint64_t position, const void* data, size_t count) {
    if (finished_ || index < 0 || static_cast<size_t>(index) >= streams_.size()) return tv_err::kParam;
    if (error_ != 0) return error_;
    if (count == 0) return 0;
    // The position is tested first so that the subtraction cannot wrap.
    if (data == nullptr || position > kMaxStreamSize || count > kMaxStreamSize - position)
        return tv_err::kParam;
    Stream& s = streams_[index];
    uint64_t end = position + count;
    // A stream of exactly the cutoff size still stays in memory; PlaceStreams spills it at the
    // end. Growing head fills a gap before `position` with zeros.
    if (!s.spilled && end <= kMiniStreamCutoff) {
        if (s.head.size() < end) s.head.resize(end);
        std::memcpy(s.head.data() + position, data, count);
    } else {
        if (!s.spilled)
            if (long r = Spill(s); r != 0) return r;
        if (long r = WritePaged(s, position, static_cast<const uint8_t*>(data), count); r != 0) return r;
    }
    // Overwriting earlier bytes does not shrink the stream, and the size changes only after the
    // write succeeded.
    s.size = std::max(s.size, end);
    return 0;
}

long CompoundFile::Append(int index, const void* data, size_t count) {
    return Write(index, StreamSize(index), data, count);
}

// Writes `bytes` over the chain's sectors, joining neighbours into one write. The chain must have
// been allocated to fit the bytes.
long CompoundFile::WriteChain(const std::vector<uint32_t>& chain, const std::vector<uint8_t>& bytes) {
    for (size_t k = 0; k < chain.size();) {
        size_t j = k + 1;
        while (j < chain.size() && chain[j] == chain[j - 1] + 1) ++j;
        uint64_t from = k * kSectorSize, to = std::min<uint64_t>(j * kSectorSize, bytes.size());
        uint64_t offset = (uint64_t{chain[k]} + 1) * kSectorSize;
        if (to > from)
            if (long r = WriteOut(offset, bytes.data() + from, to - from); r != 0) return r;
        // The chain's last sector is filled out with zeros.
        uint64_t end = (uint64_t{chain[j - 1]} + 2) * kSectorSize;
        // One zero at the last byte makes WriteOut fill everything before it. For 600 bytes in
        // sectors 4 and 5, data ends at 3160 and the zero goes to 3583.
        if (fileEnd_ < end)
            if (long r = WriteOut(end - 1, kZeros, 1); r != 0) return r;
        k = j;
    }
    return 0;
}

// Streams with bytes get entries; small ones are padded or go to the mini
// stream.
long CompoundFile::PlaceStreams(Placement& placed) {
    placed.starts.assign(streams_.size(), kEndOfChain);
    placed.sizes.assign(streams_.size(), 0);
    for (size_t i = 0; i < streams_.size(); ++i) {
        Stream& s = streams_[i];
        if (s.size == 0) continue;
        placed.entries.push_back(static_cast<int>(i));
        // Streams that once spilled are larger than the cutoff and never qualify here.
        if (!s.spilled && s.size < kMiniStreamCutoff && options_.smallStreams == SmallStreams::kMiniStream) {
            // For these streams the start is a mini sector number, an index into miniFat, not a
            // sector of the file.
            placed.starts[i] = static_cast<uint32_t>(placed.miniFat.size());
            uint64_t n = CeilDiv(s.size, kMiniSectorSize);
            for (uint64_t k = 0; k < n; ++k)
                placed.miniFat.push_back(k + 1 < n ? static_cast<uint32_t>(placed.miniFat.size() + 1)
                                                   : kEndOfChain);
            // Padding to whole mini sectors lets the next stream start on a boundary. A stream of
            // 150 bytes takes 3 mini sectors of 64 bytes, 192 in all, while its entry keeps the
            // size 150.
            s.head.resize(n * kMiniSectorSize);
            placed.mini.insert(placed.mini.end(), s.head.begin(), s.head.end());
            std::vector<uint8_t>().swap(s.head);
            placed.sizes[i] = static_cast<uint32_t>(s.size);
            continue;
        }
        if (!s.spilled) {
            // Readers look for any stream below the cutoff in the mini stream. One kept in
            // ordinary sectors must therefore be padded, and its recorded size raised, to the
            // cutoff.
            if (s.size < kMiniStreamCutoff) {
                s.head.resize(kMiniStreamCutoff);
                s.size = kMiniStreamCutoff;
            }
            if (long r = Spill(s); r != 0) return r;
        }
        // The last partial page is still in the buffer and must go out before the stream's place
        // is recorded.
        if (long r = FlushPage(s); r != 0) return r;
        placed.starts[i] = s.sectors.front();
        placed.sizes[i] = static_cast<uint32_t>(s.size);
    }
    return 0;
}

// The mini stream (held by the root) and its FAT.
long CompoundFile::WriteMiniStream(const Placement& placed, std::vector<uint32_t>* miniChain,
                                   std::vector<uint32_t>* miniFatChain) {
    *miniChain = AllocateChain(CeilDiv(placed.mini.size(), kSectorSize), kEndOfChain);
    if (error_ != 0) return error_;
    if (long r = WriteChain(*miniChain, placed.mini); r != 0) return r;
    // The table is rounded up to whole sectors, with 0xFF marking unused entries as free: 130
    // entries are 520 bytes and take 1024.
    std::vector<uint8_t> miniFatBytes(CeilDiv(placed.miniFat.size() * 4, kSectorSize) * kSectorSize, 0xFF);
    for (size_t k = 0; k < placed.miniFat.size(); ++k)
        tv::write_u32_le(miniFatBytes.data() + 4 * k, placed.miniFat[k]);
    *miniFatChain = AllocateChain(miniFatBytes.size() / kSectorSize, kEndOfChain);
    if (error_ != 0) return error_;
    return WriteChain(*miniFatChain, miniFatBytes);
}

// The directory: the root, one entry per stream, a balanced red-black tree
// over the names (levels above the last all full and black; the last level
// red unless it is full too).
long CompoundFile::WriteDirectory(const Placement& placed, const std::vector<uint32_t>& miniChain,
                                  std::vector<uint32_t>* dirChain) {
    // The views point into streams_, which no longer changes once Finish has begun. Position k
    // here matches placed.entries[k] and directory id k + 1; streams without bytes have no
    // position.
    std::vector<std::u16string_view> names;
    for (int i : placed.entries) names.push_back(streams_[i].name);
    const DirectoryTree tree = BalancedTree(names);
    const size_t n = names.size();
    // The root counts as one entry and the total is rounded up to full sectors of 4: five streams
    // need 6 entries and get 8.
    size_t dirEntries = CeilDiv(n + 1, kEntriesPerSector) * kEntriesPerSector;
    std::vector<uint8_t> dir(dirEntries * kEntrySize);
    // The root's start and size describe the mini stream, and its child is the top of the name
    // tree.
    PutEntry(dir.data(), u"Root Entry", kTypeRoot, kBlack, kNoStream, kNoStream, tree.top,
             &options_.rootClass, miniChain.empty() ? kEndOfChain : miniChain.front(),
             static_cast<uint32_t>(placed.mini.size()));
    for (size_t k = 0; k < n; ++k) {
        int i = placed.entries[k];
        PutEntry(dir.data() + (k + 1) * kEntrySize, names[k], kTypeStream, tree.colour[k], tree.left[k],
                 tree.right[k], kNoStream, nullptr, placed.starts[i], placed.sizes[i]);
    }
    for (size_t k = n + 1; k < dirEntries; ++k)
        PutEntry(dir.data() + k * kEntrySize, u"", kTypeUnused, 0, kNoStream, kNoStream, kNoStream, nullptr,
                 0, 0);
    *dirChain = AllocateChain(dirEntries / kEntriesPerSector, kEndOfChain);
    if (error_ != 0) return error_;
    return WriteChain(*dirChain, dir);
}

// The FAT covers every sector, its own and the DIFAT's among them.
long CompoundFile::WriteFat(std::vector<uint32_t>* fatSectors, std::vector<uint32_t>* difatSectors) {
    uint64_t used = fat_.size(), fatCount = CeilDiv(used, kFatEntriesPerSector), difatCount = 0;
    // FAT and DIFAT sectors need FAT entries themselves, so the counts are raised until they no
    // longer change. With 127 sectors in use, one FAT sector covers them and itself; with 128 the
    // total of 129 needs two, and 130 still fits.
    for (;;) {
        uint64_t f = CeilDiv(used + fatCount + difatCount, kFatEntriesPerSector);
        uint64_t d = f > kHeaderDifatSlots ? CeilDiv(f - kHeaderDifatSlots, kDifatSlotsPerSector) : 0;
        if (f == fatCount && d == difatCount) break;
        fatCount = f;
        difatCount = d;
    }
    *fatSectors = AllocateChain(fatCount, kFatSect);
    *difatSectors = AllocateChain(difatCount, kDifSect);
    if (error_ != 0) return error_;
    std::vector<uint8_t> fat(fatCount * kSectorSize, 0xFF);
    // This must follow both allocations, since fat_ now holds the marks of the FAT and DIFAT
    // sectors too. No sector may be allocated after this point.
    for (size_t k = 0; k < fat_.size(); ++k) tv::write_u32_le(fat.data() + 4 * k, fat_[k]);
    if (long r = WriteChain(*fatSectors, fat); r != 0) return r;
    return WriteChain(*difatSectors, DifatBytes(*fatSectors, *difatSectors));
}

long CompoundFile::Finish() {
    if (finished_) return tv_err::kParam;
    // Set before any work, so a failed Finish cannot be repeated and no stream can be added or
    // written afterwards.
    finished_ = true;
    if (error_ != 0) return error_;

    Placement placed;
    std::vector<uint32_t> miniChain, miniFatChain, dirChain, fatSectors, difatSectors;
    if (long r = PlaceStreams(placed); r != 0) return r;
    if (long r = WriteMiniStream(placed, &miniChain, &miniFatChain); r != 0) return r;
    if (long r = WriteDirectory(placed, miniChain, &dirChain); r != 0) return r;
    if (long r = WriteFat(&fatSectors, &difatSectors); r != 0) return r;

    // The header, last, at the front.
    uint8_t h[kSectorSize] = {};
    // dirChain has at least one sector because the root entry is always written. The header needs
    // the final numbers of all chains and replaces the zeros kept at the front.
    PutHeader(h, fatSectors, difatSectors, dirChain.front(), miniFatChain);
    if (long r = WriteOut(0, h, sizeof h); r != 0) return r;
    if (long r = out_.SetLength(fileEnd_); r != 0) return Fail(r);
    return 0;
}

}  // namespace compound
