// Resources, the picture container, the contents reader and linked text boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/cofif_builder.h"
#include "frame/document_records.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CImages.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "testkit/testkit.h"

namespace {
constexpr long kType = 0x54455354;  // 'TEST'

class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override { start_ = testkit::live_blocks(); }
    void TearDown() override { EXPECT_EQ(testkit::live_blocks(), start_); }
    CWrapper w_{testkit::host::callback};
    long start_ = 0;
};

// Covers a found resource, an unknown id and a null destination; after each load the current
// resource file must be the one set before it.
TEST_F(ServicesTest, ResourceIsCopiedIntoTheCallersHandleAndReleased) {
    testkit::TempDir dir("officemodel-res");
    std::string path = (dir / "r.rsrc").string();
    ASSERT_EQ(tvmac_CreateResFilePath(path.c_str()), 0);
    ResFileRefNum saved = CurResFile();
    ResFileRefNum file = tvmac_OpenResFilePath(path.c_str(), 3);
    ASSERT_GE(file, 0);
    // AddResource writes to the current resource file, so the new file is made current first and
    // the saved one is restored afterwards.
    UseResFile(file);
    Handle data = NewHandle(300);
    // The bytes wrap at 256, so byte 299 holds 43, which the check on the copy's last byte relies
    // on.
    for (int i = 0; i < 300; ++i) (*data)[i] = static_cast<char>(i);
    // From here the block belongs to the resource file, so the test does not dispose it; closing
    // the file releases it.
    AddResource(data, kType, 128, nullptr);
    UpdateResFile(file);
    UseResFile(saved);
    ResFileRefNum before = CurResFile();

    char** dest = nullptr;
    // The destination starts at 10 bytes, so the load has to resize it to the resource's 300.
    ASSERT_EQ(w_.NewHandle(&dest, 10), 0);
    ASSERT_EQ(CCommonUtilities::LoadUnLoadResource(w_, kType, 128, file, dest), 0);
    ASSERT_EQ(w_.GetHandleSize(dest), 300);
    EXPECT_EQ(static_cast<unsigned char>((*dest)[299]), 299 % 256);
    EXPECT_EQ(CurResFile(), before);
    EXPECT_NE(CCommonUtilities::LoadUnLoadResource(w_, kType, 999, file, dest), 0);
    EXPECT_EQ(CurResFile(), before);
    // A copy that fails still gives the resource back and restores the file.
    long live = testkit::live_blocks();
    EXPECT_NE(CCommonUtilities::LoadUnLoadResource(w_, kType, 128, file, nullptr), 0);
    EXPECT_EQ(testkit::live_blocks(), live);
    EXPECT_EQ(CurResFile(), before);
    // Here a null last argument is accepted with answer 0, unlike the null destination just above.
    ASSERT_EQ(CCommonUtilities::BuildMainMaster(w_, kType, 128, file, nullptr), 0);
    w_.DisposeHandle(&dest);
    CloseResFile(file);
}

long g_lastOp = 0;
// Notes which container operation was asked for and reports success without writing a result, so
// the caller finds whatever the result slot already held.
long NoResultHost(long selector, void* a, void*) {
    if (selector == host_sel::kPictureContainer) g_lastOp = *static_cast<int64_t*>(a);
    return 0;
}

TEST_F(ServicesTest, ShapeCountWithoutResultIsMinusOne) {
    unsigned char ref[64];
    // The non-zero fill shows which bytes InitPCI sets itself: byte 0 becomes 0 and byte 24
    // becomes 1. The result slot at 32 is then cleared by hand.
    std::memset(ref, 0xEE, sizeof ref);
    std::memset(ref + 32, 0, 8);  // no result handle
    ASSERT_EQ(CCommonUtilities::InitPCI(NoResultHost, ref), 0);
    EXPECT_EQ(g_lastOp, 1);
    EXPECT_EQ(ref[0], 0);
    EXPECT_EQ(ref[24], 1);
    // The host reported success, yet a null result handle has no count to read, so the answer is
    // -1 and not 0.
    EXPECT_EQ(CCommonUtilities::GetShapeCount(NoResultHost, ref), -1);
    EXPECT_EQ(g_lastOp, 9);
    ASSERT_EQ(CCommonUtilities::TerminatePCI(NoResultHost, ref), 0);
    EXPECT_EQ(g_lastOp, 3);
}

// Refuses each container operation; other selectors get a plain 0 with nothing done.
long RefusingHost(long selector, void*, void*) {
    return selector == host_sel::kPictureContainer ? tv_err::kBadBlock : 0;
}

// The graphics reader puts the picture in the result slot before the count
// is asked for: a refused count must neither read it as the count nor
// release it.
TEST_F(ServicesTest, RefusedShapeCountLeavesThePictureAlone) {
    char** picture = nullptr;
    // The block is 16 bytes with 5 stored at byte 12, so a count wrongly read from it would not
    // come out as -1.
    ASSERT_EQ(w_.NewHandle(&picture, 16), 0);
    (*picture)[12] = 5;
    unsigned char ref[64] = {};
    std::memcpy(ref + 8, &picture, sizeof picture);
    // The same handle stands at 8 and in the result slot at 32, as it would once a picture has
    // been fetched.
    std::memcpy(ref + 32, &picture, sizeof picture);
    long live = testkit::live_blocks();
    EXPECT_EQ(CCommonUtilities::GetShapeCount(RefusingHost, ref), -1);
    EXPECT_EQ(testkit::live_blocks(), live);
    EXPECT_EQ(w_.GetHandleSize(picture), 16);
    char** slot = nullptr;
    std::memcpy(&slot, ref + 32, sizeof slot);
    // The slot is emptied before the host is asked, so a stale handle cannot pass for an answer;
    // the block itself stays alive and the test disposes it.
    EXPECT_EQ(slot, nullptr);
    w_.DisposeHandle(&picture);
}

TEST_F(ServicesTest, TableOfContentsTakesBookmarksStylesAndItsOwnPageSetup) {
    c_table_of_contents* toc = c_table_of_contents::Create(testkit::host::callback);
    ASSERT_NE(toc, nullptr);
    toc->Init();
    c_bookmark* marks = c_bookmark::Create(testkit::host::callback);
    ASSERT_NE(marks, nullptr);
    marks->setinterfacecallback(testkit::host::callback);
    ASSERT_EQ(marks->init(48, 2), 0);
    char** name = nullptr;
    // Three bytes with no terminator, which is why the check further down gives the length itself.
    ASSERT_EQ(w_.NewHandle(&name, 3), 0);
    std::memcpy(*name, "Cap", 3);
    // Records are selected counting from 1 here, while GetIndexBookmark on the document's side
    // counts from 0.
    marks->get_nth_record(1);
    marks->SetBookmark(cofif_bookmark_data{5, name, 0, 0, 0, 9});
    marks->get_nth_record(2);
    marks->SetBookmark(cofif_bookmark_data{6, nullptr, 0, 1, 0, 10});
    toc->SetBookmark(marks);

    CDocument doc;
    doc.m_wrapper = w_;
    ASSERT_EQ(doc.ProcessTableOfContents(toc), 0);
    ASSERT_EQ(doc.m_contents.m_bookmarks.GetBookmarkCount(), 2u);
    CBookmark* first = doc.m_contents.m_bookmarks.GetIndexBookmark(0);
    EXPECT_EQ(std::string(first->m_name, 3), "Cap");
    // The values cross over: the first field of the source record, 5, arrives as m_value2 and the
    // last, 9, as m_value1.
    EXPECT_EQ(first->m_value2, 5u);
    EXPECT_EQ(first->m_value1, 9u);
    EXPECT_EQ(doc.m_contents.m_bookmarks.GetIndexBookmark(1)->m_name, nullptr);
    EXPECT_EQ(doc.m_contents.m_bookmarks.GetIndexBookmark(1)->m_entry, 1u);
    // Without a text document the contents' page setup stays zero.
    EXPECT_EQ(doc.m_contents.m_pageSetup.m_width, 0.0f);
    EXPECT_EQ(doc.DisposeDocument(), 0);
    // The test does not dispose the name block itself; the live count in TearDown requires that
    // disposing the document and deleting the contents object leave nothing.
    toc->Delete(testkit::host::callback);
}

// A text-box shape whose properties are the link data and the four text handles.
char** Handle(const CWrapper& w, const void* bytes, long size) {
    char** h = nullptr;
    EXPECT_EQ(w.NewHandle(&h, size), 0);
    if (size > 0) std::memcpy(*h, bytes, static_cast<size_t>(size));
    return h;
}

// The link data is 128 bytes with the box's own id at 104, the next at 112 and the previous at
// 120; 0 means no neighbour. One style and one paragraph each span the whole text, so after a
// merge their positions show where each box's text landed.
CShape MakeBox(const CWrapper& w, int64_t own, int64_t next, int64_t previous, const std::string& text) {
    unsigned char link[128] = {};
    std::memcpy(link + 104, &own, 8);
    std::memcpy(link + 112, &next, 8);
    std::memcpy(link + 120, &previous, 8);
    CStyle style;
    style.InitializeStyle();
    style.m_length = static_cast<uint32_t>(text.size());
    CParagraph para;
    para.InitializeParagraph(w);
    para.m_length = static_cast<uint32_t>(text.size());
    char** values[4] = {Handle(w, text.data(), static_cast<long>(text.size())),
                        Handle(w, &style, sizeof style), Handle(w, &para, sizeof para),
                        Handle(w, nullptr, 0)};
    std::string data(reinterpret_cast<char*>(link), sizeof link);
    afs_pci_property_tag tags[5] = {{0x1015, 0, 128, 0}};
    uint32_t ids[4] = {0x1019, 0x101A, 0x101C, 0x101D};
    // Each handle's eight bytes follow the link data, so the four tags get offsets 128, 136, 144
    // and 152.
    for (int i = 0; i < 4; ++i) {
        tags[i + 1] = {ids[i], static_cast<uint32_t>(data.size()), 8, 1};  // 1: a block the model owns
        data.append(reinterpret_cast<char*>(&values[i]), 8);
    }
    afs_pci_shape_header header{};
    header.SetKind(shape_kind::kTextBox2);
    header.SetPropertyCount(5);
    CShape shape;
    shape.InitializeShape(w);
    shape.SetShapeData(header, Handle(w, data.data(), static_cast<long>(data.size())),
                       reinterpret_cast<afs_pci_property_tag**>(Handle(w, tags, sizeof tags)));
    shape.ownsTextBox = 1;  // the model made these text blocks
    return shape;
}

TEST_F(ServicesTest, ChainedTextBoxesGatherIntoTheFirst) {
    CDocument doc;
    doc.m_wrapper = w_;
    doc.m_pages.InitializePageList(w_);
    // Page 1: the chain start and its second box; page 2: the third box and a stray one.
    struct Spec {
        unsigned page;
        int64_t own, next, previous;
        const char* text;
    } specs[] = {{0, 1, 2, 0, "one "}, {0, 2, 3, 1, "two "}, {1, 3, 0, 2, "three"}, {1, 9, 42, 0, "alone"}};
    for (unsigned p = 0; p < 2; ++p) {
        CPage page;
        page.InitializePage(w_);
        CGroup group;
        group.InitializeGroup(w_);
        for (const Spec& s : specs) {
            if (s.page != p) continue;
            CShape shape = MakeBox(w_, s.own, s.next, s.previous, s.text);
            // The local shape is not disposed: the list's copy carries the same handles, and
            // disposing the document frees them.
            ASSERT_EQ(group.shapes.AddShapeToList(&shape), 0);
        }
        ASSERT_EQ(page.m_graphics.groups.AddGroupToList(&group), 0);
        ASSERT_EQ(doc.m_pages.AddPageToList(&page), 0);
    }
    doc.m_totalPages = 2;
    ASSERT_EQ(doc.MergeLinkedTextboxesContent(), 0);

    auto box = [&](unsigned page, unsigned index) {
        return doc.m_pages.GetIndexPage(page)->m_graphics.groups.GetIndexGroup(0)->shapes.GetIndexShape(
            index);
    };
    long length = 0;
    // The property's value is itself a handle, so the slot is read as one and then followed to the
    // text.
    char** text = *reinterpret_cast<char***>(box(0, 0)->GetPropertyData(0x1019, &length));
    EXPECT_EQ(std::string(*text, static_cast<size_t>(w_.GetHandleSize(text))), "one two three");
    CStyle** styles = *reinterpret_cast<CStyle***>(box(0, 0)->GetPropertyData(0x101A, &length));
    ASSERT_EQ(w_.GetHandleSize(reinterpret_cast<char**>(styles)), 3 * static_cast<long>(sizeof(CStyle)));
    // The third box's style starts after "one " and "two ", at 4 + 4 = 8.
    EXPECT_EQ((*styles)[2].m_start, 8u);
    CParagraph** paras = *reinterpret_cast<CParagraph***>(box(0, 0)->GetPropertyData(0x101C, &length));
    EXPECT_EQ((*paras)[1].m_textOffset, 4u);
    // Each box brought one style, so the third paragraph's first style moves from index 0 to 2.
    EXPECT_EQ((*paras)[2].m_firstStyle, 2);
    // Boxes whose text moved into the first lose their text properties, so the text is not kept
    // twice.
    EXPECT_EQ(box(0, 1)->GetPropertyData(0x1019, &length), nullptr);
    EXPECT_EQ(box(1, 0)->GetPropertyData(0x101A, &length), nullptr);
    EXPECT_NE(box(1, 1)->GetPropertyData(0x1019, &length), nullptr);  // its next names no box
    EXPECT_EQ(doc.DisposeDocument(), 0);
}
// A picture file whose write fails is deleted, and the caller's description
// stays as it was.
FSRef g_pictureFile{};
// Lets the test host create the picture file, then copies the file's reference from byte 128 of
// the block and closes the fork whose number stands at byte 212. The creation still reports
// success, so the failure first shows at the write.
long ClosingPictureHost(long selector, void* a, void* b) {
    long answer = testkit::host::callback(selector, a, b);
    if (selector == host_sel::kNewPictureFile && answer == 0) {
        auto* block = static_cast<unsigned char*>(a);
        std::memcpy(&g_pictureFile, block + 128, sizeof g_pictureFile);
        int32_t fork = 0;
        std::memcpy(&fork, block + 212, sizeof fork);
        FSCloseFork(static_cast<FSIORefNum>(fork));  // the write that follows fails
    }
    return answer;
}

TEST_F(ServicesTest, PictureFileWhoseWriteFailsIsDeleted) {
    CWrapper w(ClosingPictureHost);
    char** data = nullptr;
    ASSERT_EQ(w.NewHandle(&data, 64), 0);
    unsigned char raw[c_object::kRecordSize] = {};
    auto* object = reinterpret_cast<c_object*>(raw);
    object->set_object_hndl(data);
    ImageFileInformation info;
    // A known fill, so a description written in spite of the failure would show in its first byte.
    std::memset(&info, 0x5A, sizeof info);
    CImages::ProcessInlinePICTObject(&info, object, w);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&info)[0], 0x5A);
    char path[1024] = {};
    // The path is asked for after the call, so this must still answer for a file that is gone;
    // turning the path back into a reference then has to fail.
    ASSERT_EQ(FSRefMakePath(&g_pictureFile, reinterpret_cast<UInt8*>(path), sizeof path), 0);
    FSRef probe;
    EXPECT_NE(FSPathMakeRef(reinterpret_cast<UInt8*>(path), &probe, nullptr), 0) << path << " left behind";
    // The picture data stays the test's own; the object merely pointed at it.
    w.DisposeHandle(&data);
}

}  // namespace
