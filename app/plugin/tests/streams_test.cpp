// Streams and flavors: the registry, the walk over a mask and the driver.
#include "afs/streams.h"

#include <gtest/gtest.h>

#include "mac/utils.h"

namespace {

// The four-character codes must match the registered flavors exactly, including the trailing space
// in the first one.
const uint32_t k_hfs = tvmac_fcc("hfs ");
const uint32_t k_fssp = tvmac_fcc("fssP");

// The stream and flavor tables outlive a single test, so they are reset on both sides and every
// test starts counting flavor bits from 1.
struct StreamsTest : ::testing::Test {
    void SetUp() override { afs_streams_reset(); }
    void TearDown() override { afs_streams_reset(); }
};

TEST_F(StreamsTest, FlavorBitsFollowTheTableAndTheListWalkStopsOneShort) {
    ASSERT_EQ(afs_api_add_flavor(k_hfs, dfh_hfs_constructor), 0);
    EXPECT_EQ(afs_fcn_allflavorspresent(), 1u);
    EXPECT_EQ(afs_fcn_flavor_code(k_hfs), 1u);
    // A flavor that is not registered has code 0, which no registered flavor uses here.
    EXPECT_EQ(afs_fcn_flavor_code(k_fssp), 0u);
    uint32_t code = 0;
    EXPECT_EQ(afs_api_get_os_flavor_from_list(&code, 1), 0);
    EXPECT_EQ(code, k_hfs);
    ASSERT_EQ(afs_api_add_flavor(k_fssp, dfh_hfs_constructor), 0);
    // Each registration takes the next bit, so the second flavor is 2 and the mask of both is 1 |
    // 2 = 3.
    EXPECT_EQ(afs_fcn_flavor_code(k_fssp), 2u);
    EXPECT_EQ(afs_fcn_allflavorspresent(), 3u);
    EXPECT_EQ(afs_api_get_os_flavor_from_list(&code, 1), 0);
    EXPECT_EQ(code, k_hfs);
    stm_flavor_iterator it{};
    // Mask 2 leaves out the first flavor, so the walk goes straight to the second and the next
    // call returns 0 to end it.
    EXPECT_EQ(get_next_flavor(2, &it, &code), 2u);
    EXPECT_EQ(code, k_fssp);
    EXPECT_EQ(get_next_flavor(2, &it, &code), 0u);
}

TEST_F(StreamsTest, StreamsOfTheCallerNeedBothRoutinesAndUnknownNumbersAreRefused) {
    EXPECT_EQ(afs_api_add_stream(5, nullptr, nullptr), k_stm_no_routines);
    // The add that reports missing routines still leaves stream 5 in the table, which is why
    // deleting it below succeeds once.
    EXPECT_EQ(afs_stream_count(), 1);
    EXPECT_EQ(afs_api_installstreamparmblock(9, nullptr), k_stm_no_stream);
    EXPECT_EQ(afs_api_add_stream(2, nullptr, nullptr), 0);
    EXPECT_EQ(afs_api_deletestream(5), 0);
    EXPECT_EQ(afs_api_deletestream(5), k_stm_no_stream);
    EXPECT_EQ(afs_stream_count(), 1);
}

// A drop-like stream: its constructor drops what the item does not carry,
// its reader fills the parameter block.
struct drop {
    int constructed = 0, destructed = 0, read = 0, written = 0;
    uint32_t state = 1;
};
// The callbacks count through this pointer, so it must be set before the driver runs.
drop* g_drop = nullptr;
long construct(void*, uint32_t* mask, uint8_t direction) {
    ++g_drop->constructed;
    // On direction 0 a mask of 3 becomes 3 & ~2 = 1. Writing has to arrive with another direction,
    // since both flavors are written below.
    if (direction == 0) *mask &= ~afs_fcn_flavor_code(k_fssp);
    return 0;
}
long destruct(void*, uint8_t) {
    ++g_drop->destructed;
    return 0;
}
long reader(Handle, uint32_t flavor, void* parm, long* size) {
    ++g_drop->read;
    // The parameter block is the drop installed with the stream, so a state of 2 shows that the
    // reader got both that block and the hfs flavor.
    if (flavor == k_hfs) static_cast<drop*>(parm)->state = 2;
    *size = 0;
    return 0;
}
long writer(Handle, uint32_t, void*) {
    ++g_drop->written;
    return 0;
}

TEST_F(StreamsTest, TheDriverReadsTheFirstCarriedFlavorAndWritesEveryOne) {
    drop d;
    g_drop = &d;
    afs_api_add_flavor(k_hfs, dfh_hfs_constructor);
    afs_api_add_flavor(k_fssp, dfh_hfs_constructor);
    ASSERT_EQ(afs_api_add_stream(2, nullptr, nullptr), 0);
    ASSERT_EQ(afs_api_installstreamhandlers(2, construct, destruct, reader, writer, nullptr, nullptr), 0);
    ASSERT_EQ(afs_api_installstreamparmblock(2, &d), 0);
    EXPECT_EQ(afs_api_read_flavor_from_stream(2, 3, nullptr), 0);
    EXPECT_EQ(d.state, 2u);
    EXPECT_EQ(d.read, 1);
    EXPECT_EQ(afs_api_write_flavor_to_stream(2, 3, nullptr), 0);
    EXPECT_EQ(d.written, 2);
    EXPECT_EQ(afs_api_write_flavor_to_stream(2, 0, nullptr), k_stm_no_flavor);
    EXPECT_EQ(d.written, 2);
    // The write with an empty mask calls no writer but still runs the constructor and destructor,
    // so three driver calls give three of each.
    EXPECT_EQ(d.constructed, 3);
    EXPECT_EQ(d.destructed, 3);
    // The drop is local to this test, so the pointer is cleared before the object goes away.
    g_drop = nullptr;
}

}  // namespace
