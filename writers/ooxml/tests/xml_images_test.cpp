/*
 * Tests the registry that gives pictures their media numbers and finds shared ones again. The
 * fixture makes thirty file references, and Use plays the part of a format writer: look up, raise
 * the count, then register. Numbers start at 1 while positions start at 0, so picture n is read
 * back at n - 1. After each test the count of live host blocks must be what it was before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/files.h"
#include "ooxml/XMLImages.h"
#include "testkit/testkit.h"

namespace {

class XMLImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testkit::host::reset();
        // Taken before the registry can allocate, so that TearDown can compare against it.
        m_live = testkit::live_blocks();
        images.InitializeImages();
        const char* temp = tvmac_temp_folder();
        ASSERT_NE(temp, nullptr);
        for (int i = 0; i < 30; ++i) {
            FSRef ref;
            std::string path = std::string(temp) + "/picture" + std::to_string(i);
            ASSERT_EQ(tvmac_PathMakeRefAny(path.c_str(), &ref), noErr);
            sources.push_back(ref);
        }
    }
    void TearDown() override {
        // A test may end with allocations still set to fail, so the host is reset before the
        // registry is disposed.
        testkit::host::reset();
        images.DisposeImages(wrapper);
        EXPECT_EQ(testkit::live_blocks(), m_live);
    }
    // What a format writer does for one picture: the media number it uses.
    int64_t Use(int source, bool shared) {
        int64_t number = 0;
        if (shared && images.SearchMultiReference(sources[source], number)) return number;
        // The count goes up first, because AddBlipFile refuses a number above imageCount and
        // returns 0.
        ++images.imageCount;
        EXPECT_EQ(images.AddBlipFile(wrapper, &sources[source], images.imageCount, shared ? 1 : 0), 1);
        return images.imageCount;
    }

    CWrapper wrapper{testkit::host::callback};
    CXMLImages images;
    std::vector<FSRef> sources;
    long m_live = 0;
};

TEST_F(XMLImagesTest, SharedPicturesAreWrittenOnce) {
    EXPECT_EQ(Use(0, true), 1);
    XMLImageRecord* first = images.GetIndexTemporaryImage(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(FSCompareFSRefs(&first->source, &sources[0]), noErr);
    EXPECT_EQ(Use(0, true), 1);
    EXPECT_EQ(Use(0, true), 1);
    EXPECT_EQ(images.imageCount, 1);
    // Not shared: never found, written again each time.
    EXPECT_EQ(Use(1, false), 2);
    EXPECT_EQ(Use(1, false), 3);
    // The two unshared uses of this source did not enter the shared index, so the lookup misses
    // and a fourth picture is registered.
    EXPECT_EQ(Use(1, true), 4);
    EXPECT_EQ(images.GetIndexTemporaryImage(4), nullptr);  // position == count
    EXPECT_NE(images.GetIndexTemporaryImage(3), nullptr);
}

TEST_F(XMLImagesTest, SharedIndexGrowsByTwentyFive) {
    // Twenty-five entries just fill the first block; the next one makes it grow to 50.
    for (int i = 0; i < 25; ++i) Use(i, true);
    EXPECT_EQ(images.sharedCapacity, 25);
    Use(25, true);
    EXPECT_EQ(images.sharedCapacity, 50);
    EXPECT_EQ(images.sharedCount, 26);
    int64_t number = 0;
    EXPECT_EQ(images.SearchMultiReference(sources[25], number), 1);
    EXPECT_EQ(number, 26);
    EXPECT_EQ(images.SearchMultiReference(sources[29], number), 0);
}

TEST_F(XMLImagesTest, PicturesPast65535AreReachable) {
    // Jumping straight to 65537 leaves 65536 unused records before the new one. Its position,
    // 65536, would wrap to 0 in a 16-bit index and find the wrong record.
    images.imageCount = 65537;
    ASSERT_EQ(images.AddBlipFile(wrapper, &sources[2], 65537, 0), 1);
    XMLImageRecord* last = images.GetIndexTemporaryImage(65536);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->number, 65537);
    EXPECT_EQ(FSCompareFSRefs(&last->source, &sources[2]), noErr);
    EXPECT_EQ(images.GetIndexTemporaryImage(0)->number, 0);  // a gap holds no file
    EXPECT_EQ(images.GetIndexTemporaryImage(-1), nullptr);
    EXPECT_EQ(images.GetIndexTemporaryImage(65537), nullptr);
}

TEST_F(XMLImagesTest, EmptyAndFailingRegistry) {
    // A value no lookup would give, to show that a miss leaves the caller's number alone.
    int64_t number = -7;
    EXPECT_EQ(images.SearchMultiReference(sources[0], number), 0);
    EXPECT_EQ(number, -7);
    EXPECT_EQ(images.GetIndexTemporaryImage(0), nullptr);
    EXPECT_EQ(images.AddBlipFile(wrapper, &sources[0], 1, 1), 0);  // count not raised
    // The next allocation fails, so AddBlipFile must return 0 and leave no record to be found.
    testkit::host::fail_after(0);
    images.imageCount = 1;
    EXPECT_EQ(images.AddBlipFile(wrapper, &sources[0], 1, 1), 0);
    EXPECT_EQ(images.GetIndexTemporaryImage(0), nullptr);
    testkit::host::reset();
    // TearDown disposes the registry once more, so a second call on an emptied registry has to
    // work too.
    EXPECT_EQ(images.DisposeImages(wrapper), 0);
    EXPECT_EQ(images.imageCount, 0);
    EXPECT_EQ(images.sharedCapacity, 0);
}

}  // namespace
