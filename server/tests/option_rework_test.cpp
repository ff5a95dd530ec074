/*
 * Checks the two steps that rework a client's option record around a conversion: one before the
 * read, which adjusts the kind and option words to the writer's name, and one before the write,
 * which gets the client's first kind word and takes back part of that change. Each case builds a
 * zeroed record, runs the steps on it in place and reads the words back at their offsets. The
 * write cases run the read step first, because the write step works on what that step leaves.
 * Expected words are often spelled as bits joined with |, to show which were kept and which were
 * added.
 */
#include "server/option_rework.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "server/protocol.h"

using namespace tvproto;
using tvserver::rework_options_for_write;
using tvserver::set_proper_options_for_read;

namespace {

// Starts from zero bytes, so a case sets just the words it is about: r goes to word4 and w8 to
// word8.
std::array<uint8_t, k_options_size> record(uint32_t kind, uint32_t r = 0, uint32_t w8 = 0) {
    std::array<uint8_t, k_options_size> o{};
    set_opt_u32(o.data(), opt::kind, kind);
    set_opt_u32(o.data(), opt::word4, r);
    set_opt_u32(o.data(), opt::word8, w8);
    return o;
}

// Makes a name with its length in the first byte, as the read step takes it: "PNG" becomes 3, P,
// N, G and then zeros. The 64 bytes leave room for 63 characters, and the copy does not check the
// length, so a new case must keep to that.
std::array<uint8_t, 64> pascal(const std::string& s) {
    std::array<uint8_t, 64> p{};
    p[0] = uint8_t(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

// The first three numbers go into the record and the last three are expected after the read step,
// with want_x for word104. The text names the case when a check fails.
struct read_case {
    const char* what;
    uint32_t kind, r, w8;
    const char* writer;
    uint32_t want_kind, want_r, want_x;
};

class ReadRework : public ::testing::TestWithParam<read_case> {};

TEST_P(ReadRework, KindAndOptionWords) {
    const read_case& c = GetParam();
    auto o = record(c.kind, c.r, c.w8);
    auto name = pascal(c.writer);
    set_proper_options_for_read(o.data(), name.data());
    EXPECT_EQ(opt_u32(o.data(), opt::kind), c.want_kind) << c.what;
    EXPECT_EQ(opt_u32(o.data(), opt::word4), c.want_r) << c.what;
    EXPECT_EQ(opt_u32(o.data(), opt::word104), c.want_x) << c.what;
}

// The cases come in near pairs, so that one input changes between neighbours. For instance,
// 0x808008 gives 0x81800F for PPT 2007 but 0x818007 for PPT 97: the same request with another
// writer name loses 0x8. A presentation sent as 0x804000 comes out as 0x818007, with 0x4000
// replaced by 0x8000. The old bits 0x780 of word4 are dropped for word processing but kept when
// only images are asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRework,
    ::testing::Values(
        read_case{"word processing alone", 0x1, 0x780, 0, "Microsoft Word 2007", 0x1, 0x16001, 0x40},
        read_case{"word processing, retain layout", 0x8001, 0, 0, "Microsoft Word 2007",
                  0x8001 | 0x2 | 0x4 | 0x8, 0x16001, 0},
        read_case{"retain layout to PPT 97 keeps 0x8 clear", 0x8001, 0, 0, "Microsoft PPT 97",
                  0x8001 | 0x2 | 0x4, 0x16001, 0},
        read_case{"rich text in flowing text", 0x4001, 0, 0, "Rich Text", 0x4001, 0x16001, 0x40},
        // The Word binary writers read set-apart text in the flow, a chart's
        // labels in boxes over it (0x80); a plain-text writer all in the flow.
        read_case{"word binary, static form", 0x4004001, 0, 0, "Microsoft Word 97/98-2003/2004", 0x4004001,
                  0x16001, 0x80},
        read_case{"plain text, static form", 0x4004001, 0, 0, "Plain Text - Unix", 0x4004001, 0x16001, 0},
        read_case{"word binary, retain layout", 0x4008001, 0, 0, "Microsoft Word 97/98-2003/2004",
                  0x4008001 | 0x2 | 0x4 | 0x8, 0x16001, 0},
        read_case{"word 6, static form", 0x4004001, 0, 0, "Microsoft Word 6.0/95", 0x4004001, 0x16001, 0x80},
        read_case{"presentation in flowing text reads in retain layout", 0x804000, 0, 0, "Microsoft PPT 97",
                  0x800000 | 0x10001 | 0x8000 | 0x4 | 0x2, 0x16001, 0},
        // The package deck writer makes slide tables: the tables asked for
        // are read for it, not for the binary one nor when not asked for.
        read_case{"presentation in retain layout to PPT 2007 keeps tables", 0x808008, 0, 0,
                  "Microsoft PPT 2007", 0x818000 | 0x8 | 0x4 | 0x2 | 0x1, 0x16001, 0},
        read_case{"presentation in retain layout to PPT 97 has no tables", 0x808008, 0, 0, "Microsoft PPT 97",
                  0x818000 | 0x4 | 0x2 | 0x1, 0x16001, 0},
        read_case{"presentation in retain layout without tables asked for", 0x808000, 0, 0,
                  "Microsoft PPT 2007", 0x818000 | 0x4 | 0x2 | 0x1, 0x16001, 0},
        read_case{"diagram writer marks", 0x800000, 0, 0, "OmniGraffle 5", 0x810001, 0x80016001, 0x10},
        read_case{"only images", 0x10, 0x780, 0, "PNG", 0x10, 0x12001 | 0x780, 0},
        read_case{"word processing, text only", 0x100E | 0x1, 0x2, 0, "Plain Text", 0x1001, 0x16001, 0},
        read_case{"spreadsheet, option word 8 bit 0x400", 0x40000000, 0, 0x400, "Microsoft Excel 97",
                  0x40018008 | 0x2, 0x36001, 0},
        // Static form is held aside from the masks, which would drop the
        // tables and annotations as for a page-image kind.
        read_case{"word processing, static form", 0x4000001, 0, 0, "Rich Text", 0x4000001, 0x16001, 0x40},
        read_case{"spreadsheet, static form", 0x44000000, 0, 0x400, "Microsoft Excel 97", 0x44018008 | 0x2,
                  0x36001, 0},
        read_case{"web page in flowing text", 0x8004000, 0, 0, "HTML", 0x8004000 | 0x8 | 0x10000, 0x16001,
                  0}));

TEST(ReadRework, FixedFieldsAndImageType) {
    auto o = record(0x10 | 0x100000);
    // An odd value on purpose: finding 77 in word108 afterwards shows it was copied from the
    // compression field.
    set_opt_u32(o.data(), opt::compression, 77);
    set_opt_u32(o.data(), opt::image_type, tvmac_fcc("JPEG"));
    o[opt::byte45] = 9;
    // No writer name is given; the step has to work without one.
    set_proper_options_for_read(o.data(), nullptr);
    EXPECT_EQ(opt_u32(o.data(), opt::word108), 77u);
    EXPECT_EQ(read_u16_le(o.data() + opt::res84), 72);
    EXPECT_EQ(read_u16_le(o.data() + opt::res86), 300);
    EXPECT_EQ(read_u16_le(o.data() + opt::res88), 72);
    EXPECT_EQ(o[opt::byte45], 0);
    // The client's JPEG must be gone from the first field, and the other two, which started at
    // zero, get the same type.
    for (size_t off : {opt::image_type, opt::image_type92, opt::image_type96})
        EXPECT_EQ(opt_u32(o.data(), off), k_image_png);
    EXPECT_EQ(opt_u32(o.data(), opt::colour_type), k_colour_rgb);
    EXPECT_EQ(opt_u32(o.data(), opt::kind), 0x10u | 0x100000 | 0x200000);

    // The write rework drops 0x200000 again when the client had not set it.
    rework_options_for_write(o.data(), 0x10 | 0x100000);
    EXPECT_EQ(opt_u32(o.data(), opt::kind), 0x10u | 0x100000);
}

struct write_case {
    const char* what;
    uint32_t k0, w8;
    uint32_t want_kind, want_w8;
};

class WriteRework : public ::testing::TestWithParam<write_case> {};

TEST_P(WriteRework, RestoresAndClears) {
    const write_case& c = GetParam();
    auto o = record(c.k0, 0, c.w8);
    // The write step gets both the reworked record and the client's first kind, k0, which it needs
    // to tell the bits the read step added from the client's own.
    set_proper_options_for_read(o.data(), nullptr);
    rework_options_for_write(o.data(), c.k0);
    EXPECT_EQ(opt_u32(o.data(), opt::kind), c.want_kind) << c.what;
    EXPECT_EQ(opt_u32(o.data(), opt::word8), c.want_w8) << c.what;
}

// In the first case 0x180400E goes in and 0x804000 comes out, so the text-flow bit is back and
// 0x1000000 and 0xE are gone. Of 0x3E0001 in word8, a spreadsheet with images keeps 0x200000,
// while one with text loses just 0x40000 and 0x1. Word processing shows the opposite rule: the 0xE
// added for the read stays.
INSTANTIATE_TEST_SUITE_P(Cases, WriteRework,
                         ::testing::Values(
                             // Presentation in flowing text writes with 0x4000 again.
                             write_case{"presentation flowing", 0x804000 | 0x100000E, 0, 0x804000, 0},
                             write_case{"presentation text only", 0x801000 | 0x300000, 0, 0x801000, 0},
                             write_case{"spreadsheet images", 0x40000800, 0x3E0001, 0x40000800, 0x200000},
                             write_case{"spreadsheet text", 0x40001000, 0x3E0001, 0x40001000, 0x3A0000},
                             // Other kinds keep the read rework.
                             write_case{"word processing", 0x8001, 0, 0x800F, 0}));

}  // namespace
