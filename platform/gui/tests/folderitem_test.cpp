// Folder items: what the file list, the folder tree and the drop loop read
// of them.
#include "gui/folderitem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "mac/files.h"
#include "testkit/files.h"

namespace fs = std::filesystem;
using gui::FolderItem;
using gui::FolderItemPtr;

namespace {

// Builds a small folder tree on disk and checks what FolderItem reports of it. The fixture makes
// six entries: a folder, a hidden folder, two files, a link to the folder and a link to nothing.
// The tests read them by index, turn them into volume, folder id and name and back again, climb
// their parents, and create and delete entries. Each test gets a tree of its own, so deleting in
// one does not disturb the next.
class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        // Paths are compared as text with resolved ones, so the root must hold no link itself.
        root_ = fs::canonical(dir_.path()).string();
        fs::create_directory(root_ + "/sub");
        fs::create_directory(root_ + "/.hidden");
        dir_.write("a.pdf", "12345");
        dir_.write("\xC3\xA9t\xC3\xA9.pdf", "x");  // "été.pdf"
        fs::create_directory_symlink(root_ + "/sub", root_ + "/link-to-sub");
        // The target is never created, which gives an entry that exists but cannot be resolved.
        fs::create_symlink(root_ + "/gone", root_ + "/dangling");
    }
    std::string root_;
    testkit::TempDir dir_{"tvgui-folder"};
};

TEST_F(Folder, EntriesKeepAliasesUnlessResolved) {
    FolderItem folder(root_);
    ASSERT_TRUE(folder.Directory());
    // Hidden entries and the dangling link count too.
    ASSERT_EQ(folder.Count(), 6);
    std::set<std::string> names, dirs, visible;
    for (int32_t i = 1; i <= folder.Count(); ++i) {
        // Indexes run from 1 to Count. TrueItem gives the entry itself, while Item below follows
        // an alias.
        FolderItemPtr e = folder.TrueItem(i);
        ASSERT_NE(e, nullptr);
        names.insert(e->Name());
        if (e->Directory()) dirs.insert(e->Name());
        if (e->Visible()) visible.insert(e->Name());
        // Item resolves an alias to its target; a dangling one gives nothing.
        FolderItemPtr resolved = folder.Item(i);
        if (e->Name() == "dangling") {
            EXPECT_EQ(resolved, nullptr);
        }
        if (e->Name() == "link-to-sub") {
            EXPECT_TRUE(e->Alias());
            ASSERT_NE(resolved, nullptr);
            EXPECT_TRUE(resolved->Directory());
            EXPECT_EQ(resolved->AbsolutePath(), root_ + "/sub");
        }
    }
    // An alias to a folder is no folder until resolved; dot names are hidden.
    EXPECT_EQ(dirs, (std::set<std::string>{"sub", ".hidden"}));
    EXPECT_EQ(visible.count(".hidden"), 0u);
    // Of the six only ".hidden" is left out; the dangling link counts as visible.
    EXPECT_EQ(visible.size(), 5u);
    EXPECT_EQ(names.count("\xC3\xA9t\xC3\xA9.pdf"), 1u);
    // 0 and 7 lie just outside the range of 1 to 6, and both give null.
    EXPECT_EQ(folder.TrueItem(0), nullptr);
    EXPECT_EQ(folder.TrueItem(7), nullptr);
    // Looking up a path resolves aliases as Item does, so a dangling one gives null here too.
    EXPECT_EQ(gui::GetFolderItem(root_ + "/dangling"), nullptr);
    EXPECT_EQ(gui::GetFolderItem(root_ + "/link-to-sub")->AbsolutePath(), root_ + "/sub");
}

TEST_F(Folder, FSSpecsTurnBackIntoTheItemWithNonAsciiNames) {
    for (const std::string name : {"a.pdf", "sub", "\xC3\xA9t\xC3\xA9.pdf", "link-to-sub"}) {
        SCOPED_TRACE(name);
        FolderItem item(root_ + "/" + name);
        EXPECT_EQ(item.MacVRefNum(), kTvVolumeRefNum);
        // The id of the folder that holds the item, as the tree's cell keeps it.
        EXPECT_EQ(item.MacDirID(), FolderItem(root_).Child("x")->MacDirID());
        // Volume, folder id and leaf name are enough to find the item again. For "link-to-sub" the
        // result is the link itself, as its path must equal the one it started from.
        FolderItemPtr back = FolderItem::FromSpec(item.MacVRefNum(), item.MacDirID(), item.Name());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->AbsolutePath(), item.AbsolutePath());
    }
    // This is the id of the folder that holds a.pdf, that is root_, so the failing calls below
    // differ from a good one in one part each.
    const int32_t dir = FolderItem(root_ + "/a.pdf").MacDirID();
    // No entry of that name, a name that is no leaf, another volume: nothing.
    EXPECT_EQ(FolderItem::FromSpec(kTvVolumeRefNum, dir, "missing"), nullptr);
    EXPECT_EQ(FolderItem::FromSpec(kTvVolumeRefNum, dir, ".."), nullptr);
    EXPECT_EQ(FolderItem::FromSpec(kTvVolumeRefNum, dir, "sub/x"), nullptr);
    EXPECT_EQ(FolderItem::FromSpec(-1, dir, "a.pdf"), nullptr);
    // A name without a Mac Roman form has no FSSpec record.
    FolderItem wide(root_ + "/\xE4\xB8\xAD.pdf");
    EXPECT_EQ(wide.MacDirID(), 0);
}

TEST_F(Folder, ParentsEndAtTheOneVolume) {
    ASSERT_EQ(gui::VolumeCount(), 1);
    FolderItemPtr volume = gui::Volume(0);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->Parent(), nullptr);
    EXPECT_TRUE(volume->Visible());
    // The volume has no parent, yet its own three values must lead back to "/".
    FolderItemPtr again = FolderItem::FromSpec(volume->MacVRefNum(), volume->MacDirID(), volume->Name());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->AbsolutePath(), "/");
    int levels = 0;
    // The climb ends because the volume's parent is null. With a root of "/tmp/x" the folder "sub"
    // has the parents "/tmp/x", "/tmp" and "/": two slashes plus one.
    for (FolderItemPtr p = FolderItem(root_ + "/sub").Parent(); p; p = p->Parent()) ++levels;
    EXPECT_EQ(levels, std::count(root_.begin(), root_.end(), '/') + 1);
    EXPECT_EQ(gui::Volume(1), nullptr);
}

TEST_F(Folder, ForkLengthsAndChanges) {
    FolderItem file(root_ + "/a.pdf");
    EXPECT_EQ(file.Length(), 5);
    EXPECT_EQ(file.ResourceForkLength(), 0);
    EXPECT_GT(file.ModificationDate(), 0);
    // Child gives an item for a name that does not exist yet, which is how something new is
    // created. The same object then sees the folder appear, so it does not keep its first answer.
    FolderItemPtr made = FolderItem(root_).Child("made");
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->Exists());
    EXPECT_TRUE(made->CreateAsFolder());
    EXPECT_TRUE(made->Directory());
    // Creating a folder that is already there reports failure.
    EXPECT_FALSE(made->CreateAsFolder());
    EXPECT_TRUE(made->Delete());
    // Deleting an alias takes the alias, never its target.
    EXPECT_TRUE(FolderItem(root_ + "/link-to-sub").Delete());
    EXPECT_TRUE(FolderItem(root_ + "/sub").Directory());
    // Child takes a single name, so a path with a slash gives null.
    EXPECT_EQ(FolderItem(root_).Child("a/b"), nullptr);
}

TEST(SpecialFolders, FollowTheDesktopsFolders) {
    testkit::TempDir home("tvgui-home");
    // Sends the trash into a temporary folder, so the test does not touch the user's own.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    FolderItemPtr trash = gui::SpecialFolder::Trash();
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->Name(), "Trash");
    // Nothing in the test makes this folder, so asking for the trash has to create it.
    EXPECT_TRUE(trash->Directory());
    FolderItemPtr temp = gui::SpecialFolder::Temporary();
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->AbsolutePath(), fs::canonical(tvmac_temp_folder()).string());
    // The environment belongs to the whole process, and later tests would otherwise see this
    // folder.
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
