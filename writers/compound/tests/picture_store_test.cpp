// The picture store: blip numbers, identifiers, bitmap and metafile
// storage, and the FBSE and BLIP records as bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "compound/Assertion.h"
#include "compound/PictureStore.h"
#include "engine/host_callback.h"
#include "frame/byte_order.h"

using namespace compound::art;

namespace {

using Bytes = std::vector<uint8_t>;

// Each byte follows from its index alone (0, 1, 2, 4, 5, 7, ...), so two calls with one size give
// equal pictures. The cast wraps values past 255: index 183 gives 256, stored as 0.
Bytes Picture(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 / 5);
    return b;
}

// Fails only the deflate request and hands every other selector to the real host callback, so a
// store built on it works as usual until it tries to compress.
long RefuseDeflate(long selector, void* a, void* b) {
    return selector == host_sel::kDeflate ? tv_err::kNoMemory : tv_host_callback(selector, a, b);
}

TEST(PictureStore, BlipNumbersFollowFirstUseAndUnknownKindsTakeNone) {
    PictureStore store(tv_host_callback);
    Bytes png = Picture(100), dib = Picture(1000);
    // Starts at a number the store does not hand out here, so an Add that leaves it untouched
    // fails the next check.
    uint32_t pib = 99;
    ASSERT_EQ(store.Add(png.data(), png.size(), blip::kPNG, 10, 10, 1, &pib), 0);
    EXPECT_EQ(pib, 1u);
    // An unknown kind is not an error: Add answers 0 and gives blip number 0, so callers must read
    // 0 as "no picture".
    ASSERT_EQ(store.Add(png.data(), png.size(), 0, 10, 10, 1, &pib), 0);
    EXPECT_EQ(pib, 0u);  // an unknown kind
    ASSERT_EQ(store.Add(dib.data(), dib.size(), blip::kDIB, 10, 10, 0, &pib), 0);
    EXPECT_EQ(pib, 2u);
    EXPECT_EQ(store.GetBlipCount(), 2u);
    // A DIB loses its file header; a missing count is one reference.
    EXPECT_EQ(store.GetBlip(1).data, Bytes(dib.begin() + 14, dib.end()));
    EXPECT_EQ(store.GetBlip(1).references, 1);
    // The identifier depends on the bytes only.
    PictureStore again(tv_host_callback);
    // Same bytes, but another kind and other dimensions than in the first store; neither may enter
    // the identifier.
    ASSERT_EQ(again.Add(png.data(), png.size(), blip::kJPEG, 0, 0, 1, &pib), 0);
    EXPECT_EQ(again.GetBlip(0).uid, store.GetBlip(0).uid);
    EXPECT_NE(store.GetBlip(0).uid, store.GetBlip(1).uid);

    // Takes the 1-based blip number, while GetBlip takes a 0-based index: number 1 is GetBlip(0),
    // whose count goes from 1 to 2.
    store.AddReference(1);
    EXPECT_EQ(store.GetBlip(0).references, 2);
}

TEST(PictureStore, BitmapRecordsEmbedTheirBlip) {
    PictureStore store(tv_host_callback);
    Bytes png = Picture(40);
    uint32_t pib = 0;
    ASSERT_EQ(store.Add(png.data(), png.size(), blip::kPNG, 0, 0, 3, &pib), 0);
    RecordWriter w;
    store.WriteBStore(w);
    const Bytes& b = w.bytes();
    // Container header 8, FBSE header 8 and body 36, BLIP header 8, then 16 identifier bytes with
    // 1 tag byte, and the 40 picture bytes: 117 in all.
    ASSERT_EQ(b.size(), 8u + 8 + 36 + 8 + 17 + 40);
    EXPECT_EQ(tv::read_u16_le(b.data()), 0x001F);  // container, one picture
    EXPECT_EQ(tv::read_u16_le(b.data() + 2), 0xF001);
    const uint8_t* bse = b.data() + 8;
    // The low 4 bits of a record's first word are the version and the upper 12 the instance: 6 <<
    // 4 | 2 = 0x62.
    EXPECT_EQ(tv::read_u16_le(bse), 0x0062);  // version 2, instance 6
    // The FBSE's length counts the embedded BLIP record too: 65 = 8 (header) + 17 + 40.
    EXPECT_EQ(tv::read_u32_le(bse + 4), 36u + 65);
    EXPECT_EQ(bse[8], 6);
    EXPECT_EQ(bse[9], 6);
    EXPECT_EQ(tv::read_u16_le(bse + 26), 0x00FF);
    EXPECT_EQ(tv::read_u32_le(bse + 28), 65u);  // the BLIP record's size
    EXPECT_EQ(tv::read_u32_le(bse + 32), 3u);   // references
    // Past the FBSE's 8-byte header and its 36-byte body.
    const uint8_t* blipRec = bse + 44;
    EXPECT_EQ(tv::read_u16_le(blipRec), 0x6E00);
    EXPECT_EQ(tv::read_u16_le(blipRec + 2), 0xF01E);
    // Here the record's own header is left out, 17 + 40, whereas the size field in the FBSE above
    // includes it.
    EXPECT_EQ(tv::read_u32_le(blipRec + 4), 57u);
    EXPECT_EQ(blipRec[24], 0xFF);
    EXPECT_EQ(Bytes(blipRec + 25, blipRec + 65), png);
}

TEST(PictureStore, MetafilesAreDeflatedOrLabelledRaw) {
    Bytes pict = Picture(3000);
    for (bool deflates : {true, false}) {
        // The refused request must not fail Add: the store falls back to the uncompressed bytes
        // and still answers 0.
        PictureStore store(deflates ? tv_host_callback : RefuseDeflate);
        uint32_t pib = 0;
        ASSERT_EQ(store.Add(pict.data(), pict.size(), blip::kPICT, 72, 36, 1, &pib), 0);
        RecordWriter w;
        store.WriteBSE(w, 0, true);
        const uint8_t* bse = w.bytes().data();
        EXPECT_EQ(bse[8], blip::kWMF);  // Windows readers see a metafile
        EXPECT_EQ(bse[9], blip::kPICT);
        // Skips the FBSE (44), the BLIP header (8) and the identifier (16). Unlike a bitmap, a
        // metafile has no tag byte here; its 34-byte header follows at once, which makes the 50 in
        // the size check below.
        const uint8_t* m = bse + 44 + 8 + 16;  // the metafile header
        EXPECT_EQ(tv::read_u32_le(m), 3000u);
        EXPECT_EQ(tv::read_i32_le(m + 12), 72);          // bounds right
        EXPECT_EQ(tv::read_i32_le(m + 16), 36);          // bounds bottom
        // 12700 EMU make a point, so 72 points are 914400 EMU, one inch.
        EXPECT_EQ(tv::read_i32_le(m + 20), 72 * 12700);  // width in EMU
        const uint32_t stored = tv::read_u32_le(m + 28);
        // 0x00 marks deflated data and 0xFE raw data; a wrong label would make a reader inflate
        // raw bytes or draw compressed ones.
        EXPECT_EQ(m[32], deflates ? 0x00 : 0xFE) << deflates;  // compression
        EXPECT_EQ(m[33], 0xFE);
        EXPECT_EQ(w.bytes().size(), 44u + 8 + 50 + stored);
        Bytes back(pict.size());
        // Goes in as the room in the buffer and comes back as the length inflated, so it must be
        // set before the call.
        uLongf n = back.size();
        if (deflates) {
            ASSERT_EQ(uncompress(back.data(), &n, m + 34, stored), Z_OK);
            EXPECT_EQ(back, pict);
        } else {
            EXPECT_EQ(Bytes(m + 34, m + 34 + stored), pict);
        }
    }
}

TEST(PictureStore, AnEmptyStoreWritesNothingAndDelayedBlipsPointAway) {
    PictureStore store(tv_host_callback);
    RecordWriter w;
    store.WriteBStore(w);
    EXPECT_TRUE(w.bytes().empty());
    Bytes jpeg = Picture(10);
    uint32_t pib = 0;
    ASSERT_EQ(store.Add(jpeg.data(), jpeg.size(), blip::kJPEG, 0, 0, 1, &pib), 0);
    // Without embedding, the record ends after its 44 bytes and its length stays 36; the last
    // argument lands in the delay offset, 28 bytes into the body.
    store.WriteBSE(w, 0, false, 1234);
    ASSERT_EQ(w.bytes().size(), 44u);
    EXPECT_EQ(tv::read_u32_le(w.bytes().data() + 4), 36u);
    EXPECT_EQ(tv::read_u32_le(w.bytes().data() + 36), 1234u);
}

// Filled by the sink in the test below, which captures nothing and so needs storage outside the
// test body.
std::vector<std::string> g_reports;

// A picture code no writer stores gives no blip type and is reported as
// the check of the writer that raised it; known codes are not.
TEST(PictureStore, UnknownPictureCodesAreReported) {
    g_reports.clear();
    const compound::AssertionSink before =
        compound::SetAssertionSink([](const std::string& text) { g_reports.push_back(text); });
    EXPECT_EQ(GetBlipType(0x504E4766, false), blip::kPNG);  // 'PNGf'
    EXPECT_EQ(GetBlipType(0x54494646, true), blip::kTIFF);
    EXPECT_EQ(GetBlipType(0x54494646, false), 0);  // 'TIFF' in a workbook
    EXPECT_EQ(GetBlipType(0x47494666, true), 0);   // 'GIFf'
    // Puts the earlier sink back before the reports are compared. The checks above are EXPECTs,
    // which do not leave the test, so a failure there cannot skip this.
    compound::SetAssertionSink(before);
    EXPECT_EQ(g_reports, (std::vector<std::string>{
                             "Wrong BlipType\nFile : CSources/Excel/drawing\nLine Number :1247\n",
                             "Wrong BlipType\nFile : CSources/PowerPoint/Drawing\nLine Number :1440\n"}));
    // The path from "CSources/"; the whole within 255 bytes.
    EXPECT_EQ(compound::AssertionText("m", "/src/CSources/Excel/x", 7),
              "m\nFile : CSources/Excel/x\nLine Number :7\n");
    // The message alone fills the 255 bytes, so the file and line parts are cut off entirely.
    EXPECT_EQ(compound::AssertionText(std::string(300, 'a').c_str(), "f", 1), std::string(255, 'a'));
}

}  // namespace
