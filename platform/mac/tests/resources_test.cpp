/*
 * Exercises the resource file calls by building small files in a scratch folder, opening them by
 * path and looking their resources up again. The fixture gives each test a folder of its own and
 * can run tvrescomp as a separate program; tests that need no compiled sources make their files
 * with tvmac_CreateResFilePath and AddResource. Changes are checked by closing the file and
 * reading it back. The current file and the search chain belong to a thread while reference
 * numbers and loaded handles are shared, so several tests use a second thread and join it before
 * comparing results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mac/mac.h"
#include "testkit/testkit.h"

namespace {

// The stream is a temporary destroyed at the end of the statement, which flushes and closes the
// file, so a later open sees the bytes. An existing file is truncated first, which lets the
// damaged-file test reuse one path.
void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, so the caller has to check the size.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Copies by the handle's size, not up to a zero byte, so data such as 00 01 02 compares whole. The
// handle is dereferenced, so callers check it for null first.
std::string contents(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

class Resources : public testkit::LeakCheck {
  protected:
    void SetUp() override {
        base_ = std::string(tvmac_temp_folder()) + "/" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // mkdir fails when the folder already exists, so a test does not start on files left by an
        // earlier run. A failed assertion here also keeps the test body from running.
        ASSERT_EQ(mkdir(base_.c_str(), 0700), 0);
        testkit::LeakCheck::SetUp();
    }
    // Runs the compiler through the shell, hence the quoting, and returns its status. Its messages
    // are dropped because refused sources are expected to print one.
    int compile(const std::string& src, const std::string& out) {
        return testkit::run(testkit::quote(TVRESCOMP_PATH) + " -o " + testkit::quote(out) + " " +
                            testkit::quote(src) + " 2>/dev/null")
            .status;
    }
    std::string base_;
};

// Sends one folder through the compiler and back, with one source for each way of making data:
// copied as is, decoded from hex, and produced by a script. README.md has to be skipped by its
// prefix, since as a resource name it would be an error.
TEST_F(Resources, CompiledFolderRoundTrip) {
    std::string src = base_ + "/resources";
    ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
    write(src + "/STYL_4000.xml", "<styles/>\n");
    // %20 decodes to a space, so the type is 'BIN ', and the id is negative. The comment line and
    // white space drop out, leaving the two bytes DE AD.
    write(src + "/BIN%20_-2.hex", "# two bytes\nDE ad\n");
    // %23 is '#', so the type is GEN#. The output 00 01 02 begins with a zero byte, which would
    // expose a copy that stops at zero.
    write(src + "/GEN%23_7.py", "import sys\nsys.stdout.buffer.write(bytes(range(3)))\n");
    write(src + "/README.md", "not a resource");
    std::string out = base_ + "/w.rsrc";
    ASSERT_EQ(compile(src, out), 0);

    ResFileRefNum ref = tvmac_OpenResFilePath(out.c_str(), fsRdPerm);
    ASSERT_GT(ref, 0) << ResError();
    EXPECT_EQ(CurResFile(), ref);
    Handle styl = Get1Resource(tvmac_fcc("STYL"), 4000);
    ASSERT_NE(styl, nullptr);
    EXPECT_EQ(contents(styl), "<styles/>\n");
    EXPECT_EQ(Get1Resource(tvmac_fcc("STYL"), 4000), styl);  // loaded once
    Handle bin = Get1Resource(tvmac_fcc("BIN "), -2);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(contents(bin), "\xDE\xAD");
    Handle gen = Get1Resource(tvmac_fcc("GEN#"), 7);
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(contents(gen), std::string("\0\1\2", 3));
    EXPECT_EQ(Count1Resources(tvmac_fcc("STYL")), 1);
    EXPECT_EQ(Get1Resource(tvmac_fcc("STYL"), 4001), nullptr);
    EXPECT_EQ(ResError(), resNotFound);

    ResID id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(bin, &id, &type, name);
    EXPECT_EQ(id, -2);
    EXPECT_EQ(type, tvmac_fcc("BIN "));
    // The compiler adds each resource with an empty Pascal string as its name, so the length byte
    // is 0.
    EXPECT_EQ(name[0], 0);
    EXPECT_NE(HGetState(bin) & (1 << kHandleIsResourceBit), 0);
    // bin was fetched once, so one release frees it. styl was fetched twice and never released,
    // yet closing the file below frees it all the same.
    ReleaseResource(bin);
    EXPECT_FALSE(IsHandleValid(bin));
    CloseResFile(ref);  // disposes the resources still loaded
    EXPECT_FALSE(IsHandleValid(styl));
    EXPECT_EQ(CurResFile(), 0);
}

TEST_F(Resources, CompilerRefusesBadSources) {
    // The first four names fail in parse_name, before any output exists: STY_4000.xml takes 'STY_'
    // as its type and then finds '4' where the underscore should be. The last two pass that stage
    // and fail while data is produced, when the .tmp file is already there and has to be removed.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"STY_4000.xml", "x"},    // type of three characters
        {"STYL_40x.xml", "x"},    // id not a number
        {"STYL_99999.xml", "x"},  // id out of range
        {"STYL_1", "x"},          // no extension
        {"HEXS_1.hex", "ABC"},    // odd hex digits
        {"GENS_1.py", "raise SystemExit(3)\n"},
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i].first);
        // One folder for each case, so the bad file is the only source the compiler sees.
        std::string src = base_ + "/bad" + std::to_string(i);
        ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
        write(src + "/" + bad[i].first, bad[i].second);
        std::string out = src + ".rsrc";
        EXPECT_NE(compile(src, out), 0);
        EXPECT_FALSE(exists(out));
        EXPECT_FALSE(exists(out + ".tmp"));
    }
}

// Opens two files on one thread, so that the upper one lies above the lower in the chain.
// Get1Resource looks in the current file alone, while GetResource goes on to the files below it.
// The second half edits the upper file and reads both back from disk.
TEST_F(Resources, ChainCurrentFileAndWrites) {
    std::string lower = base_ + "/lower.rsrc", upper = base_ + "/upper.rsrc";
    ASSERT_EQ(tvmac_CreateResFilePath(lower.c_str()), noErr);
    ASSERT_EQ(tvmac_CreateResFilePath(upper.c_str()), noErr);
    EXPECT_EQ(tvmac_CreateResFilePath(upper.c_str()), dupFNErr);

    ResFileRefNum a = tvmac_OpenResFilePath(lower.c_str(), fsRdWrPerm);
    ASSERT_GT(a, 0);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand("low", &h, 3), noErr);
    // The name is a Pascal string, a length byte of 4 and then the letters; the hex escape ends at
    // 'n', which is no hex digit. Once added, the handle belongs to the file and the test does not
    // dispose of it.
    AddResource(h, tvmac_fcc("TEXT"), 128, reinterpret_cast<const unsigned char*>("\x04name"));
    ASSERT_EQ(ResError(), noErr);
    ResFileRefNum b = tvmac_OpenResFilePath(upper.c_str(), fsRdWrPerm);
    ASSERT_GT(b, 0);
    EXPECT_EQ(CurResFile(), b);
    EXPECT_EQ(Get1Resource(tvmac_fcc("TEXT"), 128), nullptr);  // not in the current file
    EXPECT_EQ(GetResource(tvmac_fcc("TEXT"), 128), h);         // found lower in the chain
    UseResFile(a);
    EXPECT_EQ(Get1Resource(tvmac_fcc("TEXT"), 128), h);
    // AddResource takes no file argument and adds to the current file, so b has to be current
    // again before the additions below.
    UseResFile(b);

    // Change, add, remove, then read the files back.
    Handle up = nullptr;
    ASSERT_EQ(PtrToHand("one", &up, 3), noErr);
    AddResource(up, tvmac_fcc("TEXT"), 1, nullptr);
    // The handle grows from 3 to 7 bytes after it was added; ChangedResource marks it so that the
    // new contents are written.
    ASSERT_EQ(PtrAndHand("+two", up, 4), noErr);
    ChangedResource(up);
    Handle gone = nullptr;
    ASSERT_EQ(PtrToHand("x", &gone, 1), noErr);
    AddResource(gone, tvmac_fcc("TEXT"), 2, nullptr);
    // Removal hands the handle back to the caller, which must then dispose of it. It also leaves
    // one TEXT resource in the file, the count expected after reopening.
    RemoveResource(gone);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_FALSE(HGetState(gone) & (1 << kHandleIsResourceBit));
    DisposeHandle(gone);  // a plain handle again
    UpdateResFile(b);
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(b);
    EXPECT_EQ(CurResFile(), a);
    CloseResFile(a);

    ResFileRefNum again = tvmac_OpenResFilePath(upper.c_str(), fsRdPerm);
    ASSERT_GT(again, 0);
    EXPECT_EQ(Count1Resources(tvmac_fcc("TEXT")), 1);
    // Indexes start at 1, not 0.
    Handle first = Get1IndResource(tvmac_fcc("TEXT"), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(contents(first), "one+two");
    // A file opened for reading refuses changes.
    Handle extra = nullptr;
    ASSERT_EQ(PtrToHand("z", &extra, 1), noErr);
    AddResource(extra, tvmac_fcc("TEXT"), 3, nullptr);
    EXPECT_EQ(ResError(), addResFailed);
    // A refused AddResource leaves the handle with the caller.
    DisposeHandle(extra);
    CloseResFile(again);

    ResFileRefNum low = tvmac_OpenResFilePath(lower.c_str(), fsRdPerm);
    Handle named = Get1Resource(tvmac_fcc("TEXT"), 128);
    ASSERT_NE(named, nullptr);
    Str255 name;
    // Null is passed for the id and type, which are not wanted here. No UpdateResFile was called
    // for the lower file, so the name and data read back were written by its CloseResFile.
    GetResInfo(named, nullptr, nullptr, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "name");
    EXPECT_EQ(contents(named), "low");
    CloseResFile(low);
}

// Reference numbers are valid across threads, so the second thread can choose b although this one
// opened it; only the choice of current file is private to a thread.
TEST_F(Resources, CurrentFileIsPerThread) {
    std::string one = base_ + "/one.rsrc", two = base_ + "/two.rsrc";
    ASSERT_EQ(tvmac_CreateResFilePath(one.c_str()), noErr);
    ASSERT_EQ(tvmac_CreateResFilePath(two.c_str()), noErr);
    ResFileRefNum a = tvmac_OpenResFilePath(one.c_str(), fsRdPerm);
    ResFileRefNum b = tvmac_OpenResFilePath(two.c_str(), fsRdPerm);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    UseResFile(a);
    // Starting values differ from the expected ones, so a thread that set nothing would fail the
    // checks. Plain variables are enough because they are read after the join.
    ResFileRefNum seen = -1, chosen = 0;
    std::thread other([&] {
        seen = CurResFile();  // this thread opened none: no current file
        UseResFile(b);
        chosen = CurResFile();
    });
    other.join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(chosen, b);
    EXPECT_EQ(CurResFile(), a);  // not moved by the other thread
    // Opening again counts: the file stays open until the last close.
    EXPECT_EQ(tvmac_OpenResFilePath(one.c_str(), fsRdPerm), a);
    // The file has been opened twice by now: after this close it can still be chosen, and after
    // the next one UseResFile reports resFNotFound.
    CloseResFile(a);
    UseResFile(a);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(a);
    UseResFile(a);
    EXPECT_EQ(ResError(), resFNotFound);
    CloseResFile(b);
}

// Two conversions at once with one writer: both get its file's resource as
// one handle; the first to release it leaves it loaded for the other (it
// was freed under the other's reading), and the last release frees it.
TEST_F(Resources, AResourceTwoThreadsHoldStaysUntilBothReleaseIt) {
    std::string src = base_ + "/resources";
    ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
    write(src + "/TEST_128.hex", "68 65 6C 6C 6F\n");
    std::string out = base_ + "/w.rsrc";
    ASSERT_EQ(compile(src, out), 0);
    ResFileRefNum ref = tvmac_OpenResFilePath(out.c_str(), fsRdPerm);
    ASSERT_GT(ref, 0) << ResError();
    Handle mine = Get1Resource(tvmac_fcc("TEST"), 128);
    ASSERT_NE(mine, nullptr);
    Handle theirs = nullptr;
    bool valid_after_their_release = false;
    std::thread other([&] {
        ResFileRefNum again = tvmac_OpenResFilePath(out.c_str(), fsRdPerm);
        theirs = Get1Resource(tvmac_fcc("TEST"), 128);
        ReleaseResource(theirs);
        // Checked before this thread closes its file, so the result shows the effect of the
        // release alone.
        valid_after_their_release = IsHandleValid(theirs);
        CloseResFile(again);
    });
    other.join();
    EXPECT_EQ(theirs, mine);
    EXPECT_TRUE(valid_after_their_release);
    ASSERT_TRUE(IsHandleValid(mine));
    EXPECT_EQ(contents(mine), "hello");
    ReleaseResource(mine);
    EXPECT_FALSE(IsHandleValid(mine));
    CloseResFile(ref);
}

// Two conversions at once, each with its writer's file: neither finds the
// other's resources, whether it asks through the chain or has none chosen.
TEST_F(Resources, ChainsArePerThread) {
    std::string one = base_ + "/writer-one.rsrc", two = base_ + "/writer-two.rsrc";
    // Both files hold one resource with id 128, so only the type, 'ONE ' or 'TWO ', shows which
    // file a lookup reached.
    for (const std::string* path : {&one, &two}) {
        ASSERT_EQ(tvmac_CreateResFilePath(path->c_str()), noErr);
        ResFileRefNum f = tvmac_OpenResFilePath(path->c_str(), fsRdWrPerm);
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand(path->c_str(), &h, long(path->size())), noErr);
        AddResource(h, path == &one ? tvmac_fcc("ONE ") : tvmac_fcc("TWO "), 128, nullptr);
        CloseResFile(f);
    }
    // Atomic because both threads count into it; the one assertion is made after they have been
    // joined.
    std::atomic<int> wrong{0};
    auto convert = [&](const std::string& mine, ResType own, ResType other) {
        for (int i = 0; i < 200; ++i) {
            ResFileRefNum f = tvmac_OpenResFilePath(mine.c_str(), fsRdPerm);
            if (GetResource(own, 128) == nullptr || GetResource(other, 128) != nullptr) ++wrong;
            CloseResFile(f);
            // Nothing opened on this thread now: nothing to search.
            if (CurResFile() != 0 || GetResource(other, 128) != nullptr) ++wrong;
        }
    };
    // The thread keeps its own copy of the path, but the copied lambda still refers to wrong, so
    // both threads must be joined before that goes out of scope.
    std::thread first(convert, one, tvmac_fcc("ONE "), tvmac_fcc("TWO "));
    std::thread second(convert, two, tvmac_fcc("TWO "), tvmac_fcc("ONE "));
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);

    // A call's own chain: its file alone, and the caller's chain afterwards.
    ResFileRefNum a = tvmac_OpenResFilePath(one.c_str(), fsRdPerm);
    ResFileRefNum b = tvmac_OpenResFilePath(two.c_str(), fsRdPerm);
    // b was opened last and is current, yet it is out of reach while the chain holds a alone. The
    // returned mark is what tvmac_EndResChain needs to bring the earlier chain back.
    SInt32 mark = tvmac_BeginResChain(a);
    EXPECT_EQ(CurResFile(), a);
    EXPECT_EQ(GetResource(tvmac_fcc("TWO "), 128), nullptr);
    EXPECT_NE(GetResource(tvmac_fcc("ONE "), 128), nullptr);
    tvmac_EndResChain(mark);
    EXPECT_EQ(CurResFile(), b);
    EXPECT_NE(GetResource(tvmac_fcc("ONE "), 128), nullptr);  // below b in this thread's chain
    CloseResFile(b);
    CloseResFile(a);
}

// Every damaged map is refused, and nothing is read outside the file.
TEST_F(Resources, DamagedFilesAreRefused) {
    std::string path = base_ + "/good.rsrc";
    ASSERT_EQ(tvmac_CreateResFilePath(path.c_str()), noErr);
    ResFileRefNum ref = tvmac_OpenResFilePath(path.c_str(), fsRdWrPerm);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand("data", &h, 4), noErr);
    AddResource(h, tvmac_fcc("DATA"), 1, nullptr);
    CloseResFile(ref);
    const std::string good = read(path);
    // A 16-byte header, one 16-byte table entry, a name length byte and four data bytes make 37.
    // The offsets patched below depend on this layout.
    ASSERT_EQ(good.size(), 16u + 16u + 1u + 4u);

    // Works on a copy, so good stays intact for the next case. The value is stored high byte
    // first: 20 becomes 00 00 00 14.
    auto put32 = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The count 0x10000000 times 16 bytes is 2^32, which wraps to 0 in 32 bits, so that case
    // catches a table check done in 32-bit arithmetic. Offset 20 falls inside the table, which
    // covers bytes 16 to 31. A name length of FF claims 255 bytes in a file of 37.
    const Case cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() - 1)},
        {"bad magic", "XVRS" + good.substr(4)},
        {"bad version", put32(good, 4, 2)},
        {"count past the end", put32(put32(good, 8, 0x10000000), 12, uint32_t(good.size()))},
        {"size field differs", put32(good, 12, 999)},
        {"offset inside the table", put32(good, 16 + 8, 20)},
        {"offset past the end", put32(good, 16 + 8, 0xFFFFFFF0)},
        {"length past the end", put32(good, 16 + 12, 0xFFFFFFFF)},
        {"name past the end", good.substr(0, 32) + "\xFF" + good.substr(33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(path, c.bytes);
        EXPECT_EQ(tvmac_OpenResFilePath(path.c_str(), fsRdPerm), -1);
        EXPECT_EQ(ResError(), mapReadErr);
    }
    // A file that is not there also returns -1; only the error code tells it from a damaged one.
    std::string missing = base_ + "/missing.rsrc";
    EXPECT_EQ(tvmac_OpenResFilePath(missing.c_str(), fsRdPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);
}

}  // namespace
