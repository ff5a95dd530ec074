// Plug-in binding: a plug-in's methods are found by their exact declaration
// texts and called with the runtime's records.
#include "gui/plugin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gui/dragitem.h"
#include "gui/runtime.h"
#include "gui/testing/driver.h"

namespace gui {
namespace {

// The tests of this suite share one host and one loaded plug-in, so what a test changes in either
// is still there for the next. A test that sets something on the host has to take it back before
// it ends.
class GuiPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        host_ = new PluginHost;
        // The result is only stored here and is checked by the first test, so a failed load shows
        // up there as a failed expectation.
        load_result_ = host_->Load(TVGUI_TEST_PLUGIN);
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    static PluginHost* host_;
    static long load_result_;
};
PluginHost* GuiPlugin::host_ = nullptr;
long GuiPlugin::load_result_ = 0;

TEST_F(GuiPlugin, LoadsAnnouncesVersionNineAndRegistersWhatParses) {
    EXPECT_EQ(load_result_, 0);
    EXPECT_EQ(host_->AnnouncedVersion(), 9);
    // The eight are the methods which the tests below bind: fa_add, fa_shout, fa_get_set_name,
    // fa_scale, fa_sum_block, fa_missing_service, fa_sibling and fa_ask_go_on.
    EXPECT_EQ(host_->MethodCount(), 8u);
    ASSERT_EQ(host_->Rejected().size(), 1u);
    // The comma between the two parameters is missing, so the text does not parse; it is kept word
    // for word and not counted as a method.
    EXPECT_EQ(host_->Rejected()[0], "fa_broken(a as Integer b as Integer) as Integer");
    // A host of its own, so that the failed load leaves the shared one as it is.
    PluginHost other;
    EXPECT_EQ(other.Load("/nonexistent/plugin.so"), kErrPluginLoad);
}

TEST_F(GuiPlugin, BindsByExactTextOnly) {
    using Add = int32_t(int32_t, int32_t);
    // An assertion, because the next line calls through the pointer and a null one would crash the
    // whole test program.
    ASSERT_NE(host_->Bind<Add>("fa_add(a as Integer, b as Integer) as Integer"), nullptr);
    EXPECT_EQ(host_->Bind<Add>("fa_add(a as Integer, b as Integer) as Integer")(2, 40), 42);
    // Binding compares the text itself, not its meaning: ParseDeclaration() reads type words in
    // any case, yet "integer" for "Integer" finds no method here.
    const char* near_misses[] = {
        "fa_add(a as Integer,b as Integer) as Integer",    // one blank less
        "fa_add(a as Integer,  b as Integer) as Integer",  // one blank more
        "fa_add(a as integer, b as Integer) as Integer",   // another case in a type word
        "fa_add(a as Integer, b as Integer) as Integer ",  // a trailing blank
        "FA_add(a as Integer, b as Integer) as Integer",
    };
    for (const char* text : near_misses) EXPECT_EQ(host_->Bind<Add>(text), nullptr) << text;
    // The right text with the wrong C++ signature binds to nothing either.
    EXPECT_EQ((host_->Bind<int32_t(int32_t*, int32_t)>("fa_add(a as Integer, b as Integer) as Integer")),
              nullptr);
    // The result type counts as well as the parameters: void does not fit a method declared as
    // Integer.
    EXPECT_EQ((host_->Bind<void(int32_t, int32_t)>("fa_add(a as Integer, b as Integer) as Integer")),
              nullptr);
}

TEST_F(GuiPlugin, StringsGoInAndComeOut) {
    auto* shout = host_->Bind<tvgui_string*(tvgui_string*)>("fa_shout(s as string) as String");
    ASSERT_NE(shout, nullptr);
    EXPECT_EQ(PluginHost::Text(shout(host_->NewString("pdf to doc"))), "PDF TO DOC");
    // At most 255 bytes cross the boundary.
    EXPECT_EQ(PluginHost::Text(shout(host_->NewString(std::string(300, 'a')))), std::string(255, 'A'));

    // A ByRef String crosses as a pointer to the string pointer, so the plug-in can put another
    // string in its place; a Boolean crosses as one byte. The two blanks before "set" belong to
    // the declared text and must stay.
    auto* name = host_->Bind<void(int32_t, tvgui_string**, uint8_t)>(
        "fa_get_set_name(data as Integer,ByRef name as String,  set as Boolean)");
    ASSERT_NE(name, nullptr);
    tvgui_string* s = nullptr;
    // With set at 0 the method writes the stored name to s. With set at 1 it takes the name from s
    // and adds the number given as data: "set" and 7 are read back as "set7".
    name(0, &s, 0);
    EXPECT_EQ(PluginHost::Text(s), "initial");
    s = host_->NewString("set");
    name(7, &s, 1);
    name(0, &s, 0);
    EXPECT_EQ(PluginHost::Text(s), "set7");
}

TEST_F(GuiPlugin, ByRefDoubleBooleanAndMemoryBlocks) {
    auto* scale = host_->Bind<void(double*, int32_t, uint8_t*)>(
        "fa_scale(ByRef value as double, factor as Integer, ByRef done as Boolean)");
    ASSERT_NE(scale, nullptr);
    double v = 1.5;
    uint8_t done = 0;
    scale(&v, 4, &done);
    // 1.5 * 4 is exactly 6.0 in binary floating point, so plain equality will do.
    EXPECT_EQ(v, 6.0);
    EXPECT_EQ(done, 1);

    auto* sum = host_->Bind<uint32_t(tvgui_memory_block*, int32_t)>(
        "fa_sum_block(block as MemoryBlock, count as integer) as Uint32");
    ASSERT_NE(sum, nullptr);
    tvgui_memory_block* b = host_->NewMemoryBlock(4);
    std::memcpy(b->bytes.data(), "\x01\x02\x03\xFF", 4);
    // The bytes are added as unsigned values: 1 + 2 + 3 + 255 = 261. Read as signed, 0xFF would
    // count as -1 and the sum would be 5.
    EXPECT_EQ(sum(b, 4), 261u);

    auto* missing = host_->Bind<int32_t()>("fa_missing_service() as Integer");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing(), 0);
}

TEST_F(GuiPlugin, FolderItemsCrossAsFSSpecs) {
    auto* sibling = host_->Bind<tvgui_folder_item*(tvgui_folder_item*, tvgui_string*)>(
        "fa_sibling(item as FolderItem, name as String) as FolderItem");
    ASSERT_NE(sibling, nullptr);
    // The result keeps the item's folder and takes the new name, so /tmp/a.pdf with b.docx gives
    // /tmp/b.docx.
    tvgui_folder_item* out = sibling(host_->NewFolderItem("/tmp/a.pdf"), host_->NewString("b.docx"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->path, "/tmp/b.docx");
    // An item that cannot become an FSSpec: the neutral result.
    EXPECT_EQ(sibling(host_->NewFolderItem("/no/such/folder/x"), host_->NewString("y")), nullptr);
    // Names outside ASCII cross in Mac Roman: the plug-in's 0x8E is "é".
    out = sibling(host_->NewFolderItem("/tmp/\xC3\xA9.pdf"), host_->NewString("\x8E.docx"));
    ASSERT_NE(out, nullptr);
    // The byte 0x8E comes back as the two UTF-8 bytes C3 A9, since paths on the runtime's side are
    // UTF-8.
    EXPECT_EQ(out->path, "/tmp/\xC3\xA9.docx");
    // A name without a Mac Roman form is refused, never turned into another file.
    EXPECT_EQ(sibling(host_->NewFolderItem("/tmp/\xE4\xB8\xAD.pdf"), host_->NewString("y")), nullptr);
}

TEST_F(GuiPlugin, AlertsShowTheRuntimesDialogWhichTheDriverAnswers) {
    testing::TestApp();
    auto* ask = host_->Bind<int32_t(int32_t)>("fa_ask_go_on(kind as Integer) as Integer");
    ASSERT_NE(ask, nullptr);
    testing::Driver d;
    struct Case {
        const char* press;
        int32_t answer;
    };
    // The answer is the place of the pressed button in the alert's list, counted from 1: Replace
    // comes first and gives 1, Cancel second and gives 2.
    for (const Case& c : {Case{"Cancel", 2}, Case{"Replace", 1}, Case{"", 0}}) {
        AlertShown seen{};
        // The answer has to be waiting before ask() is called, because ask() returns only with a
        // result. The driver fills seen with what the alert showed, and a fresh seen for each case
        // keeps old values out of the checks.
        d.AnswerNextAlert(c.press, &seen);
        EXPECT_EQ(ask(1), c.answer) << c.press;
        EXPECT_EQ(seen.kind, 1);
        EXPECT_EQ(seen.text, "The file exists already.");
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Replace", "Cancel"}));
    }
    // Headless, with no script waiting, nobody can answer: 0 at once.
    EXPECT_EQ(ask(0), 0);
    // A host's own handler comes first.
    host_->SetAlertHandler([](int32_t, const std::string&, const std::vector<std::string>&) { return 2; });
    EXPECT_EQ(ask(2), 2);
    // The host is shared by the suite, so the handler must not stay behind to answer another
    // test's alerts.
    host_->SetAlertHandler(nullptr);
}

// A drag of promised files out of a window, carried out by a recorder: each
// file an item of its promise record; the folder the receiver names.
TEST(GuiPluginServices, FileDragsCarryPromisesAndTellWhereTheyWent) {
    testing::TestApp();
    Window w((testing::TestApp(), "W"));
    w.Show();
    using start_fn = int32_t (*)(int32_t, const uint8_t(*)[14], int32_t, char*, int32_t);
    // Resolve() is given no signature, so nothing checks these casts: each function type must
    // match its service exactly.
    auto* start = reinterpret_cast<start_fn>(PluginHost::Resolve(TVGUI_SERVICE_START_FILE_DRAG));
    auto* still_down = reinterpret_cast<uint8_t (*)()>(PluginHost::Resolve(TVGUI_SERVICE_MOUSE_STILL_DOWN));
    ASSERT_TRUE(start && still_down && PluginHost::Resolve(TVGUI_SERVICE_MOUSE_POSITION));
    EXPECT_EQ(still_down(), 0);
    // Each record is 14 bytes long. Its first four hold the type code, which the recorder reads
    // back, and the rest are set to zero.
    uint8_t promises[2][14] = {{'T', 'E', 'X', 'T'}, {'P', 'D', 'F', ' '}};
    std::vector<std::string> seen;
    // The first item is already the current one when the performer is called, so the loop reads
    // before it moves on; testing NextItem() first would skip TEXT. The 1 returned here becomes
    // the result of start().
    DragItem::SetPerformer([&](DragItem& item) {
        do seen.push_back(item.RawData("phfs").substr(0, 4));
        while (item.NextItem());
        item.DropFolder = "/some/folder";
        return 1;
    });
    char where[64] = "x";
    EXPECT_EQ(start(w.Handle(), promises, 2, where, sizeof where), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"TEXT", "PDF "}));
    EXPECT_STREQ(where, "/some/folder");
    // A place too small for the folder's name gets none; an unknown window no drag.
    EXPECT_EQ(start(w.Handle(), promises, 2, where, 5), 1);
    // The folder's name needs 13 bytes with its closing zero and only 5 are offered. The drag
    // still counts as done and returns 1, but the buffer gets an empty string, not a cut-off path.
    EXPECT_STREQ(where, "");
    seen.clear();
    EXPECT_EQ(start(0, promises, 2, where, sizeof where), 0);
    EXPECT_TRUE(seen.empty());
    // The performer is set for the class and holds a reference to the local seen, so it must be
    // removed before this test returns.
    DragItem::SetPerformer(nullptr);
}

TEST(GuiPluginDeclaration, ReadsTypesWithoutRegardToCase) {
    struct Case {
        const char* text;
        bool ok;
        size_t params;
        PluginType result;
    };
    // For a rejected text the last two columns are fillers and are not compared. A MemoryBlock may
    // be a parameter but not a result, and a comma must be followed by another parameter.
    const Case cases[] = {
        {"f()", true, 0, PluginType::None},
        {"f(a as Uint32) as uint32", true, 1, PluginType::UInt32},
        {"f(ByRef x as MemoryBlock, o as Object)", true, 2, PluginType::None},
        {"f(a as Integer,) as Integer", false, 0, PluginType::None},
        {"f(a Integer)", false, 0, PluginType::None},
        {"f(a as Float)", false, 0, PluginType::None},
        {"f() as", false, 0, PluginType::None},
        {"f() as MemoryBlock", false, 0, PluginType::None},
        {"two words()", false, 0, PluginType::None},
        {"f(a as Integer", false, 0, PluginType::None},
    };
    for (const Case& c : cases) {
        auto sig = ParseDeclaration(c.text);
        ASSERT_EQ(sig.has_value(), c.ok) << c.text;
        // A rejected text has no signature to look into, and reading through the empty optional
        // would be undefined.
        if (!sig) continue;
        EXPECT_EQ(sig->params.size(), c.params) << c.text;
        EXPECT_EQ(sig->result, c.result) << c.text;
    }
}

}  // namespace
}  // namespace gui
