// A picture's file record, fetched through the engine's picture container:
// each fetch hands out a handle of its own, which the model's shape owns
// until a writer takes it, and which goes however the shape ends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/cofif.h"
#include "mac/memory.h"
#include "officemodel/CShape.h"

namespace {

constexpr uint32_t kPicturesOnly = 0x800, kSelectShapes = 0x1000, kSpreadsheet = 0x40000000;

// A container holding a group with a picture and a rectangle; the picture's
// file record stands in the container (as the reader keeps it) or, with
// `maker`, names that handle of the container's maker.
Handle PictureContainer(Handle maker) {
    std::vector<uint8_t> record(sizeof(FSRef) + 4, 0);
    record[sizeof(FSRef)] = 1;  // shown once
    if (maker != nullptr) {
        record.assign(sizeof maker, 0);
        std::memcpy(record.data(), &maker, sizeof maker);
    }
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    nuvik::afs_pci_shape_header group = nuvik::pci_shape(nuvik::pci_kind::kGroup, 0, 0, 50, 50);
    group.child_count = 2;
    nuvik::pci_append_shape(data, group, {});
    nuvik::afs_pci_shape_header picture = nuvik::pci_shape(nuvik::pci_kind::kPicture, 0, 0, 20, 20);
    nuvik::pci_append_shape(data, picture, {{nuvik::pci_tag::kPictureFile, 1, record}});
    nuvik::pci_append_shape(data, nuvik::pci_shape(nuvik::pci_kind::kRect, 30, 30, 50, 50), {});
    Handle h = nullptr;
    PtrToHand(data.data(), &h, static_cast<long>(data.size()));
    return h;
}

// Reads the container's picture into `graphics` with option word 0 `word0`.
long Read(CGraphics& graphics, Handle container, uint32_t word0) {
    unsigned char options[236] = {};
    std::memcpy(options, &word0, 4);
    unsigned char objectBytes[c_object::kRecordSize] = {};
    std::memcpy(objectBytes + c_object::kDataOff, &container, sizeof container);
    return graphics.ProcessGraphics(nullptr, reinterpret_cast<c_object*>(objectBytes), options);
}

// The kept picture shape, or null.
CShape* PictureShape(CGraphics& graphics) {
    CGroup* group = graphics.groups.GetIndexGroup(0);
    for (unsigned i = 0; group != nullptr && i < group->shapes.GetShapeCount(); ++i)
        if (group->shapes.GetIndexShape(i)->GetKind() == shape_kind::kPicture)
            return group->shapes.GetIndexShape(i);
    return nullptr;
}

// A writer's way with the record: read it once, release it, clear the value.
void TakeRecord(CShape& shape) {
    long length = 0;
    char* slot = shape.GetPropertyData(shape_prop::kPictureFile, &length);
    ASSERT_EQ(length, 8);
    char** record = nullptr;
    std::memcpy(&record, slot, sizeof record);
    ASSERT_TRUE(IsHandleValid(record));
    EXPECT_EQ(GetHandleSize(record), Size(sizeof(FSRef) + 4));
    shape.wrapper.DisposeHandle(&record);
    std::memset(slot, 0, sizeof record);
}

TEST(PictureFileRecord, EveryFetchedRecordGoesWhoeverEndsTheShape) {
    struct Case {
        const char* what;
        uint32_t word0;
        bool maker;  // the record names a handle of the container's maker
        bool taken;  // a writer takes the record before the model goes
        bool kept;   // the model keeps the picture
    } cases[] = {
        {"no writer shows the picture", 0, false, false, true},
        {"a writer shows it", 0, false, true, true},
        {"pictures only, shown", kPicturesOnly, false, true, true},
        {"a spreadsheet keeps no shape", kSelectShapes | kSpreadsheet, false, false, false},
        {"the maker's record, not shown", 0, true, false, true},
        {"the maker's record, shown", 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle maker = nullptr;
        if (c.maker) {
            maker = NewHandleClear(sizeof(FSRef) + 4);
            ASSERT_NE(maker, nullptr);
        }
        Handle container = PictureContainer(maker);
        const long before = tvmac_live_block_count();
        for (int reading = 0; reading < 2; ++reading) {  // each reading fetches its own record
            CGraphics graphics;
            graphics.InitializeGraphics(CWrapper(tv_host_callback));
            ASSERT_EQ(Read(graphics, container, c.word0), 0);
            CShape* picture = PictureShape(graphics);
            ASSERT_EQ(picture != nullptr, c.kept);
            if (c.taken) TakeRecord(*picture);
            EXPECT_EQ(graphics.DisposeGraphics(), 0);
            EXPECT_EQ(tvmac_live_block_count(), before) << "reading " << reading;
        }
        // The maker's own record is still the maker's.
        if (maker != nullptr) {
            EXPECT_TRUE(IsHandleValid(maker));
            DisposeHandle(maker);
        }
        DisposeHandle(container);
    }
}

}  // namespace
