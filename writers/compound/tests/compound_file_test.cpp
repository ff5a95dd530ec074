// The compound-file writer, read back by olefile in strict mode: stream
// bytes and sizes, padding or the mini stream for small streams, FAT chains
// over many sectors, the DIFAT, the directory tree, and the error rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compound/CompoundFile.h"
#include "frame/byte_order.h"
#include "mac/errors.h"
#include "testkit/testkit.h"

using compound::CompoundFile;
using compound::CompoundOptions;
using compound::MemoryOutput;
using compound::SmallStreams;

namespace {

// Writes streams through CompoundFile into memory and has an outside Python checker read the
// result, so the writer is not judged by its own reading code. Each stream is filled from a seeded
// pattern, and the checker gets name, size, seed and declared size on its command line to work out
// the expected bytes. The layout cases write whole streams and compare the checker's first line.
// The other tests cover interleaved writes, refused calls, failing outputs and name order without
// going through that table.
uint8_t Pattern(uint64_t k, int seed) { return static_cast<uint8_t>(k * 131 + seed * 17 + (k >> 9)); }

// The pattern depends on the position in the stream, so a piece starting at from equals the same
// range cut from the whole. Its k >> 9 term matters: 512 * 131 is a multiple of 256, so without it
// every 512-byte sector of a stream would be alike and swapped sectors would go unnoticed.
std::vector<uint8_t> Bytes(uint64_t from, uint64_t count, int seed) {
    std::vector<uint8_t> b(count);
    for (uint64_t k = 0; k < count; ++k) b[k] = Pattern(from + k, seed);
    return b;
}

struct StreamSpec {
    std::u16string name;
    uint64_t size;
};

std::string Ascii(const std::u16string& s) {
    std::string a;
    // The control character 5 that starts some stream names is spelled out as the four characters
    // \x05 to keep it off the command line. The other names here are plain ASCII, so narrowing
    // them loses nothing.
    for (char16_t c : s) a += c == 5 ? std::string("\\x05") : std::string(1, static_cast<char>(c));
    return a;
}

// Runs the checker over the file; answers its output, failing the test on
// any problem it reports.
std::string Check(const std::vector<uint8_t>& file, const std::vector<StreamSpec>& specs, bool pad,
                  const std::string& extra = "") {
    testkit::TempDir dir("compound");
    auto path = dir.write("out.cfb", std::string(file.begin(), file.end()));
    std::string cmd =
        "/usr/bin/python3 " + testkit::quote(TVCOMPOUND_CHECKER) + " " + testkit::quote(path.string());
    for (size_t i = 0; i < specs.size(); ++i) {
        // Empty streams are not passed to the checker, but i still counts them, so the seeds stay
        // in step with those used in WriteWhole.
        if (specs[i].size == 0) continue;
        // With padding, the directory declares the padded length: a Workbook of 100 bytes is
        // passed as Workbook:100:0:4096. From 4096 bytes upwards both sizes are equal.
        uint64_t declared = pad && specs[i].size < 4096 ? 4096 : specs[i].size;
        cmd += " " + testkit::quote(Ascii(specs[i].name) + ":" + std::to_string(specs[i].size) + ":" +
                                    std::to_string(i) + ":" + std::to_string(declared));
    }
    cmd += extra;
    auto r = testkit::run(cmd, true);
    EXPECT_TRUE(r.ok()) << r.output;
    return r.output;
}

// Writes every stream whole, one after the other.
std::vector<uint8_t> WriteWhole(const std::vector<StreamSpec>& specs, SmallStreams mode) {
    MemoryOutput out;
    CompoundFile file(out, CompoundOptions{{}, mode});
    for (size_t i = 0; i < specs.size(); ++i) {
        int index = -1;
        EXPECT_EQ(file.CreateStream(specs[i].name, &index), 0);
        auto b = Bytes(0, specs[i].size, static_cast<int>(i));
        EXPECT_EQ(file.Append(index, b.data(), b.size()), 0);
        // The size is that of the appended data: a stream of 100 bytes reports 100 here even in
        // the mode that pads it to 4096.
        EXPECT_EQ(file.StreamSize(index), specs[i].size);
    }
    EXPECT_EQ(file.Finish(), 0);
    return out.bytes();
}

struct LayoutCase {
    const char* what;
    std::vector<StreamSpec> streams;
    SmallStreams mode;
    const char* layout;  // the checker's first line
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, ReadsBackInOlefile) {
    const LayoutCase& c = GetParam();
    auto file = WriteWhole(c.streams, c.mode);
    // A compound file consists of whole sectors, the header taking up the first 512 bytes.
    EXPECT_EQ(file.size() % 512, 0u);
    std::string out = Check(file, c.streams, c.mode == SmallStreams::kPadToCutoff);
    EXPECT_EQ(out.substr(0, out.find('\n')), c.layout) << c.what;
}

// A FAT entry takes 4 bytes, so one 512-byte sector holds 128.
constexpr uint64_t kSectorsPerFat = 128;

// The expected counts can be worked out by hand. Eleven streams and the root make 12 directory
// entries, four to a sector, thus three sectors; the six streams below 4096 bytes take 15 mini
// sectors, 15 * 64 = 960. In the last case 236 * 128 = 30208 data sectors, 8 for the padded
// stream, 1 directory, 2 DIFAT and 238 FAT sectors make 30457, which 237 FAT sectors (30336
// entries) could not cover.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(
        LayoutCase{"small streams padded to 4096, an empty one left out",
                   {{u"Workbook", 100}, {u"Empty", 0}, {u"\u0005SummaryInformation", 3000}},
                   SmallStreams::kPadToCutoff,
                   "fat=1 difat=0 minifat=0 ministream=0"},
        LayoutCase{"mini stream around the sector and cutoff edges",
                   {{u"A", 1}, {u"B", 63}, {u"C", 64}, {u"D", 65}, {u"E", 4095}, {u"F", 4096}, {u"G", 4097}},
                   SmallStreams::kMiniStream,
                   // 1 + 1 + 1 + 2 + 64 mini sectors = 69 * 64 bytes.
                   "fat=1 difat=0 minifat=1 ministream=4416"},
        LayoutCase{"eleven streams: the directory spans three sectors",
                   {{u"One", 5000},
                    {u"Two", 10},
                    {u"Three", 7000},
                    {u"Four", 4},
                    {u"Five", 9000},
                    {u"Six", 600},
                    {u"Seven", 4096},
                    {u"Eight", 1},
                    {u"Nine", 20000},
                    {u"Ten", 3},
                    {u"Eleven", 12}},
                   SmallStreams::kMiniStream,
                   "fat=1 difat=0 minifat=1 ministream=960"},
        // 109 FAT sectors cover 13952 sectors: no DIFAT yet.
        LayoutCase{"exactly 109 FAT sectors",
                   {{u"Big", (109 * kSectorsPerFat - 109 - 1 - 1) * 512}},
                   SmallStreams::kPadToCutoff,
                   "fat=109 difat=0 minifat=0 ministream=0"},
        LayoutCase{"110 FAT sectors need one DIFAT sector",
                   {{u"Big", (109 * kSectorsPerFat) * 512}},
                   SmallStreams::kPadToCutoff,
                   "fat=110 difat=1 minifat=0 ministream=0"},
        // 236 FAT sectors: 109 in the header, 127 fill the first DIFAT sector.
        LayoutCase{"236 FAT sectors fill one DIFAT sector exactly",
                   {{u"Big", (236 * kSectorsPerFat - 236 - 1 - 1) * 512}},
                   SmallStreams::kPadToCutoff,
                   "fat=236 difat=1 minifat=0 ministream=0"},
        LayoutCase{"over 236 FAT sectors need a second DIFAT sector",
                   {{u"Big", (236 * kSectorsPerFat) * 512}, {u"\u0005SummaryInformation", 200}},
                   SmallStreams::kPadToCutoff,
                   "fat=238 difat=2 minifat=0 ministream=0"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The document writer's pattern: streams written page by page and
// interleaved, a jump forward past unwritten pages, and the head of a stream
// rewritten at the end.
TEST(CompoundFile, InterleavedPagedWritesAndRewrites) {
    MemoryOutput out;
    CompoundFile file(out, CompoundOptions{});
    int word = -1, table = -1, data = -1;
    ASSERT_EQ(file.CreateStream(u"WordDocument", &word), 0);
    ASSERT_EQ(file.CreateStream(u"1Table", &table), 0);
    ASSERT_EQ(file.CreateStream(u"Data", &data), 0);
    const uint64_t kWord = 9000, kTable = 6000;
    auto wordBytes = Bytes(0, kWord, 0), tableBytes = Bytes(0, kTable, 1);
    // The head is left blank, then the body goes in small uneven pieces.
    for (uint64_t at = 700, t = 0; at < kWord || t < kTable; at += 37, t += 53) {
        if (at < kWord) {
            // Neither 37 nor 53 divides 512, so pieces regularly straddle a sector boundary. The
            // last ones are cut short: 12 bytes at 8988 here and 11 bytes at 5989 in the table
            // stream, which ends long before this one.
            ASSERT_EQ(file.Write(word, at, wordBytes.data() + at, std::min<uint64_t>(37, kWord - at)), 0);
        }
        if (t < kTable) {
            ASSERT_EQ(file.Write(table, t, tableBytes.data() + t, std::min<uint64_t>(53, kTable - t)), 0);
        }
    }
    // These 700 bytes reach past the first 512-byte sector into the second, so going back touches
    // one sector never written before and one already partly filled.
    ASSERT_EQ(file.Write(word, 0, wordBytes.data(), 700), 0);  // the head, last
    // A stream written past a gap: bytes never written read as zero.
    std::vector<uint8_t> tail = Bytes(5000, 100, 2);
    // The write ends at 5100, which becomes the stream's size although only 100 bytes were given.
    // The pattern is taken from position 5000 on to match its place in the stream.
    ASSERT_EQ(file.Write(data, 5000, tail.data(), tail.size()), 0);
    // The check that follows passes no specs and spells out its arguments instead, because the
    // data stream needs a fifth field saying where its pattern starts.
    ASSERT_EQ(file.Finish(), 0);

    // Data: zeros up to 5000, then the pattern.
    Check(out.bytes(), {}, false, " WordDocument:9000:0:9000 1Table:6000:1:6000 Data:5100:2:5100:5000");
}

TEST(CompoundFile, RefusesBadNamesAndLateCalls) {
    MemoryOutput out;
    CompoundFile file(out, CompoundOptions{});
    int index = -1;
    struct {
        std::u16string name;
        long code;
    } cases[] = {
        {u"", tv_err::kParam},         {u"a/b", tv_err::kParam},
        {u"a:b", tv_err::kParam},      {u"a!b", tv_err::kParam},
        {u"a\\b", tv_err::kParam},     {std::u16string(32, u'x'), tv_err::kParam},
        {std::u16string(31, u'x'), 0}, {u"Workbook", 0},
        {u"WORKBOOK", tv_err::kParam},  // names are compared without case
    };
    // The order of the cases matters: the last name is refused only because Workbook was created
    // just before it. The length limit is 31 characters, as a directory entry has room for 32
    // including the closing zero.
    for (const auto& c : cases) EXPECT_EQ(file.CreateStream(c.name, &index), c.code) << Ascii(c.name);
    EXPECT_EQ(file.Write(99, 0, "x", 1), tv_err::kParam);
    EXPECT_EQ(file.Write(index, 0xFFFFFFFFull, "x", 1), tv_err::kParam);  // past 4 GiB
    // Finish ends the file's life: appending, creating a stream and even a second Finish are
    // refused afterwards.
    EXPECT_EQ(file.Finish(), 0);
    EXPECT_EQ(file.Append(index, "x", 1), tv_err::kParam);
    EXPECT_EQ(file.CreateStream(u"Late", &index), tv_err::kParam);
    EXPECT_EQ(file.Finish(), tv_err::kParam);
}

// An output that fails at its n-th write.
class FailingOutput final : public compound::Output {
  public:
    explicit FailingOutput(int failAt) : failAt_(failAt) {}
    long WriteAt(uint64_t offset, const void* data, size_t count) override {
        // Writes count from 1, and only the one numbered failAt fails; later ones succeed again.
        // An error reported after that must therefore have been remembered by the CompoundFile.
        if (++writes_ == failAt_) return tv_err::kIo;
        return inner_.WriteAt(offset, data, count);
    }
    // Public so that the test can tell whether the failing write was reached at all.
    int writes_ = 0;

  private:
    int failAt_;
    MemoryOutput inner_;
};

TEST(CompoundFile, AWriteFailureIsReturnedAndSticks) {
    // Moves the failure one write further each round, so every write of the run gets its turn,
    // until a round finishes before reaching failAt.
    for (int failAt = 1; failAt < 40; ++failAt) {
        FailingOutput out(failAt);
        CompoundFile file(out, CompoundOptions{});
        int index = -1;
        ASSERT_EQ(file.CreateStream(u"S", &index), 0);
        auto b = Bytes(0, 20000, 0);
        long first = 0;
        for (size_t at = 0; at < b.size() && first == 0; at += 1000)
            first = file.Append(index, b.data() + at, 1000);
        long finish = file.Finish();
        if (out.writes_ < failAt) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(finish, 0);
            break;  // every write succeeded: later cases fail nothing
        }
        // The failing write may happen during an Append or only in Finish, so the first error from
        // either one counts.
        EXPECT_EQ(first != 0 ? first : finish, tv_err::kIo) << failAt;
        // Finish has to report the failure even when an Append has already returned it.
        EXPECT_EQ(finish, tv_err::kIo) << failAt;
    }
}

// Length decides before the letters do: Zz comes before aaa, and the 8 characters of the second
// name pair's left side come before 9, whatever they are. Only names of equal length are compared
// by character, with case ignored.
TEST(CompoundFile, NamesOrderShorterFirstThenWithoutCase) {
    EXPECT_LT(compound::CompareNames(u"Zz", u"aaa"), 0);
    EXPECT_EQ(compound::CompareNames(u"abc", u"ABC"), 0);
    EXPECT_LT(compound::CompareNames(u"\u0005Summary", u"PowerPoin"), 0);
    EXPECT_GT(compound::CompareNames(u"b", u"A"), 0);
}

}  // namespace
