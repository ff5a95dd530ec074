/*
 * Runs the file calls on real files in a temporary folder and compares their answers with what is
 * on disk. For the fixture's tests, SetUp makes a folder named after the test, and the helpers
 * create files and open forks in it. Contents are mostly checked through read_path, which uses a
 * plain stream, so a fault in the fork calls cannot hide itself. Steps within a test build on each
 * other: marks, sizes and deletions carry over, so their order matters. The temporary folder and
 * the folder lookup are tested without the fixture.
 */
#include "mac/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_path(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Failure gives an empty string, which differs from any path a test expects.
std::string ref_path(const FSRef& ref) {
    UInt8 buf[4096];
    if (FSRefMakePath(&ref, buf, sizeof buf) != noErr) return "";
    return reinterpret_cast<char*>(buf);
}

// A fresh folder inside the private temporary folder per test.
class Files : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on dir_ and
    // dir_path_. The path is read back from the reference, so it has the spelling that later
    // comparisons will get.
    void SetUp() override {
        const char* tmp = tvmac_temp_folder();
        ASSERT_NE(tmp, nullptr);
        FSRef root;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(tmp), &root, nullptr), noErr);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(tvmac_CreateFolder(&root, name.c_str(), &dir_), noErr);
        dir_path_ = ref_path(dir_);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The stream is
    // a temporary, so the content is flushed and closed before the reference is returned.
    FSRef file(const char* name, const std::string& content) {
        FSRef r;
        EXPECT_EQ(tvmac_CreateFile(&dir_, name, &r), noErr);
        std::ofstream(ref_path(r), std::ios::binary) << content;
        return r;
    }
    // Asks for the data fork by the name the library reports. The caller closes the fork.
    FSIORefNum open(const FSRef& r, SInt8 perm) {
        FSIORefNum fork = 0;
        HFSUniStr255 data;
        FSGetDataForkName(&data);
        EXPECT_EQ(FSOpenFork(&r, data.length, data.unicode, perm, &fork), noErr);
        EXPECT_GT(fork, 0);
        return fork;
    }
    FSRef dir_;
    std::string dir_path_;
};

TEST(TempFolder, IsPrivate) {
    const char* tmp = tvmac_temp_folder();
    ASSERT_NE(tmp, nullptr);
    // Compares pointers, not text: a second call must hand out the same string.
    EXPECT_EQ(tmp, tvmac_temp_folder());
    struct stat st;
    ASSERT_EQ(stat(tmp, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The owner has full access, group and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Files, RegistryGivesOneIdPerItem) {
    FSRef a = file("a.txt", "x");
    FSRef again, other_spelling, b = file("b.txt", "y");
    std::string p = dir_path_ + "/a.txt";
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &again, nullptr), noErr);
    // Leaves the folder and comes back by its own name: for a folder /t/X this is
    // "/t/X/./../X//a.txt", another spelling of the same file.
    std::string odd = dir_path_ + "/./../" + std::string(strrchr(dir_path_.c_str(), '/') + 1) + "//a.txt";
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(odd.c_str()), &other_spelling, nullptr), noErr);
    // Byte equality is stricter than FSCompareFSRefs: asking twice for one item must give
    // identical references.
    EXPECT_EQ(memcmp(&a, &again, sizeof a), 0);
    EXPECT_EQ(FSCompareFSRefs(&a, &other_spelling), noErr);
    EXPECT_EQ(FSCompareFSRefs(&a, &b), errFSRefsDifferent);
    EXPECT_EQ(ref_path(a), p);

    FSRef zero{}, missing;
    EXPECT_EQ(FSCompareFSRefs(&a, &zero), paramErr);
    UInt8 small[4];
    EXPECT_EQ(FSRefMakePath(&a, small, sizeof small), pathTooLongErr);
    std::string gone = dir_path_ + "/none";
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(gone.c_str()), &missing, nullptr), fnfErr);

    FSRef parent;
    ASSERT_EQ(tvmac_GetParentRef(&a, &parent), noErr);
    EXPECT_EQ(FSCompareFSRefs(&parent, &dir_), noErr);
    FSRef child;
    // A child name may not lead out of its folder.
    EXPECT_EQ(tvmac_MakeChildRef(&dir_, "../escape", &child), bdNamErr);
    // The clash is reported even when no reference is asked for.
    EXPECT_EQ(tvmac_CreateFile(&dir_, "a.txt", nullptr), dupFNErr);
}

TEST_F(Files, UnicodeNamesCatalogAndSpecs) {
    const UniChar name[] = {'r', 0x00E9, 's', '/', '1'};  // "rés/1": '/' is ':' on disk
    FSRef made, found;
    FSSpec spec;
    ASSERT_EQ(FSCreateFileUnicode(&dir_, 5, name, kFSCatInfoNone, nullptr, &made, &spec), noErr);
    EXPECT_EQ(ref_path(made), dir_path_ + "/r\xC3\xA9s:1");
    ASSERT_EQ(FSMakeFSRefUnicode(&dir_, 5, name, 0, &found), noErr);
    EXPECT_EQ(FSCompareFSRefs(&made, &found), noErr);
    EXPECT_EQ(FSCreateFileUnicode(&dir_, 5, name, kFSCatInfoNone, nullptr, nullptr, nullptr), dupFNErr);
    // The FSSpec names the file in Mac Roman, inside its folder.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "r\x8Es:1");
    FSRef from_spec;
    ASSERT_EQ(FSpMakeFSRef(&spec, &from_spec), noErr);
    EXPECT_EQ(FSCompareFSRefs(&made, &from_spec), noErr);
    FSSpec not_yet;
    // The name does not exist yet, but the spec is filled in all the same, so a caller can go on
    // to create the file from it. The leading \x03 is the length byte.
    EXPECT_EQ(FSMakeFSSpec(0, spec.parID, reinterpret_cast<const unsigned char*>("\x03new"), &not_yet),
              fnfErr);
    EXPECT_EQ(SInt32(not_yet.parID), SInt32(spec.parID));  // copies: the field is not 4-byte aligned

    FSCatalogInfo info;
    HFSUniStr255 out;
    FSRef parent;
    ASSERT_EQ(FSGetCatalogInfo(&made, kFSCatInfoNodeFlags | kFSCatInfoVolume | kFSCatInfoDataSizes, &info,
                               &out, nullptr, &parent),
              noErr);
    EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(info.volume, kTvVolumeRefNum);
    EXPECT_EQ(info.dataLogicalSize, 0u);
    // The length is asserted first, as the comparison covers five units. The colon on disk must
    // have turned back into a slash.
    ASSERT_EQ(out.length, 5);
    EXPECT_EQ(memcmp(out.unicode, name, sizeof name), 0);
    EXPECT_EQ(FSCompareFSRefs(&parent, &dir_), noErr);
    ASSERT_EQ(
        FSGetCatalogInfo(&dir_, kFSCatInfoNodeFlags | kFSCatInfoValence, &info, nullptr, nullptr, nullptr),
        noErr);
    EXPECT_NE(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    // One entry: neither the refused duplicate nor the spec for "new" has left a file behind.
    EXPECT_EQ(info.valence, 1u);
}

TEST_F(Files, ForkPositioningModes) {
    FSRef r = file("f", "0123456789");
    FSIORefNum fork = open(r, fsRdPerm);
    char buf[16] = {};
    ByteCount got = 0;
    struct Step {
        UInt16 mode;
        SInt64 offset;
        ByteCount count;
        OSErr err;
        const char* bytes;
        SInt64 mark_after;
    };
    // The mark passes from row to row, so the rows cannot be reordered. After the second it stands
    // at 7; the third goes back 4, reads "34" from 3 and leaves it at 5. The short read starts at
    // 7, gets the last three of ten bytes and still delivers them along with the error.
    const Step steps[] = {
        {fsFromStart, 2, 3, noErr, "234", 5},
        {fsAtMark, 99, 2, noErr, "56", 7},  // offset ignored at the mark
        {fsFromMark, -4, 2, noErr, "34", 5},
        {fsFromLEOF, -1, 1, noErr, "9", 10},
        {fsFromLEOF, -3, 10, eofErr, "789", 10},  // short read
        {fsFromStart, -1, 1, posErr, "", 10},     // before the start: mark kept
        {fsFromStart, 20, 1, eofErr, "", 10},     // past the end: mark at the end
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "mode " << s.mode << " offset " << s.offset);
        memset(buf, 0, sizeof buf);
        EXPECT_EQ(FSReadFork(fork, s.mode, s.offset, s.count, buf, &got), s.err);
        EXPECT_EQ(std::string(buf, got), s.bytes);
        // Starts at -1, so a call that sets nothing is noticed.
        SInt64 mark = -1;
        FSGetForkPosition(fork, &mark);
        EXPECT_EQ(mark, s.mark_after);
    }
    EXPECT_EQ(FSWriteFork(fork, fsAtMark, 0, 1, "x", nullptr), wrPermErr);
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, 0), wrPermErr);
    // Positioning past the end stops at the end.
    EXPECT_EQ(FSSetForkPosition(fork, fsFromStart, 50), eofErr);
    SInt64 mark = 0;
    FSGetForkPosition(fork, &mark);
    EXPECT_EQ(mark, 10);
    // The mark stands at 10, so -11 would land at -1. Unlike a position past the end, this is
    // refused.
    EXPECT_EQ(FSSetForkPosition(fork, fsFromMark, -11), posErr);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    // A closed number is dead for closing and for reading.
    EXPECT_EQ(FSCloseFork(fork), rfNumErr);
    EXPECT_EQ(FSReadFork(fork, fsAtMark, 0, 1, buf, &got), rfNumErr);
}

TEST_F(Files, ForkWriteAndSetSize) {
    FSRef r = file("w", "");
    // Counted relative to the start, since forks left open elsewhere would spoil a fixed number.
    long open_before = tvmac_open_fork_count();
    FSIORefNum fork = open(r, fsRdWrPerm);
    ByteCount put = 0;
    ASSERT_EQ(FSWriteFork(fork, fsAtMark, 0, 5, "hello", &put), noErr);
    EXPECT_EQ(put, 5u);
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 8, 2, "!!", nullptr), noErr);  // leaves a hole of zeros
    SInt64 size = 0;
    ASSERT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 10);
    // The length is given because of the zeros in the middle. The fork is still open, so the
    // writes must reach the file without a close.
    EXPECT_EQ(read_path(dir_path_ + "/w"), std::string("hello\0\0\0!!", 10));
    ASSERT_EQ(FSSetForkSize(fork, fsFromStart, 4), noErr);  // the mark (10) follows the end
    SInt64 mark = 0;
    FSGetForkPosition(fork, &mark);
    EXPECT_EQ(mark, 4);
    // Relative to the end: 4 + 2 gives 6, and the added bytes read as zeros, not as the old text.
    ASSERT_EQ(FSSetForkSize(fork, fsFromLEOF, 2), noErr);
    FSGetForkSize(fork, &size);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(read_path(dir_path_ + "/w"), std::string("hell\0\0", 6));
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, -1), posErr);
    FSRef back;
    ASSERT_EQ(tvmac_ForkGetRef(fork, &back), noErr);
    EXPECT_EQ(FSCompareFSRefs(&back, &r), noErr);
    FSCloseFork(fork);
    EXPECT_EQ(tvmac_open_fork_count(), open_before);

    FSRef missing;
    // A reference can be made for a file that does not exist; opening it is what fails.
    ASSERT_EQ(tvmac_MakeChildRef(&dir_, "missing", &missing), noErr);
    FSIORefNum none = 0;
    EXPECT_EQ(FSOpenFork(&missing, 0, nullptr, fsRdPerm, &none), fnfErr);
    const UniChar rsrc[] = {'R', 'E', 'S'};
    EXPECT_EQ(FSOpenFork(&r, 3, rsrc, fsRdPerm, &none), errFSForkNotFound);
}

TEST_F(Files, ExchangeAndDelete) {
    FSRef a = file("package.docx", "new contents");
    FSRef b = file("output.docx", "old");
    // The contents change places while the references keep their names: a still stands for
    // package.docx, which now holds "old".
    ASSERT_EQ(FSExchangeObjects(&a, &b), noErr);
    EXPECT_EQ(read_path(dir_path_ + "/output.docx"), "new contents");
    EXPECT_EQ(read_path(dir_path_ + "/package.docx"), "old");
    EXPECT_EQ(FSExchangeObjects(&a, &dir_), notAFileErr);
    ASSERT_EQ(FSDeleteObject(&a), noErr);
    EXPECT_FALSE(tvmac_RefExists(&a));
    EXPECT_EQ(FSDeleteObject(&a), fnfErr);
    EXPECT_EQ(FSDeleteObject(&dir_), fBsyErr);  // still holds output.docx
    // With its last file gone, the folder that was just refused can be deleted.
    ASSERT_EQ(FSDeleteObject(&b), noErr);
    EXPECT_EQ(FSDeleteObject(&dir_), noErr);
}

TEST(FindFolder, FollowsTheEnvironment) {
    const char* tmp = tvmac_temp_folder();
    std::string config = std::string(tmp) + "/config";
    // Set for the whole process, so it is removed again at the end of the test.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    FSRef ref;
    // Without the create flag a missing folder is an error; the next call, with the flag, makes
    // it.
    EXPECT_EQ(FSFindFolder(kUserDomain, kPreferencesFolderType, false, &ref), fnfErr);
    ASSERT_EQ(FSFindFolder(kUserDomain, kPreferencesFolderType, true, &ref), noErr);
    EXPECT_EQ(ref_path(ref), config);
    ASSERT_EQ(FSFindFolder(kUserDomain, kTemporaryFolderType, false, &ref), noErr);
    EXPECT_EQ(ref_path(ref), tmp);
    // The create flag does not help with an unknown folder type.
    EXPECT_EQ(FSFindFolder(kUserDomain, 0x7A7A7A7AU, true, &ref), fnfErr);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
