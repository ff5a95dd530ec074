// Folder items: the runtime's handle on a file or folder, over platform/mac's
// file references and FSSpec records.
//
// - An item keeps its path as given (made absolute); it may name nothing yet.
//   An alias (a symbolic link) is an item of its own: Item(i) and
//   GetFolderItem resolve it to its target, TrueItem(i) does not, so an alias
//   to a folder is no Directory there.
// - MacVRefNum, MacDirID and Name are the item's FSSpec record: the
//   volume, the registry id of the folder that holds the item and its name.
//   FromSpec turns them back into the item. Names are UTF-8 here; the
//   FSSpec record carries them in Mac Roman, and a name without a Mac Roman
//   form of at most 63 bytes has no FSSpec record (MacDirID 0).
// - Visible is false for names that begin with a dot, the desktop's hidden
//   files.
// - Count and Item(i)/TrueItem(i) (1-based) follow the file system's own
//   enumeration order, read afresh by Count.
// - Only the data fork exists: ResourceForkLength is 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FSSpec;
struct FSRef;

namespace gui {

class FolderItem;
using FolderItemPtr = std::shared_ptr<FolderItem>;

class FolderItem {
  public:
    explicit FolderItem(std::string path);

    // The item an FSSpec record names, or null when the platform reports
    // any error for it, including that no entry of that name exists.
    static FolderItemPtr FromSpec(int32_t vref, int32_t dir_id, const std::string& name);
    static FolderItemPtr FromSpec(const FSSpec& spec);
    // The item's FSSpec record; false when its name has none.
    bool ToSpec(FSSpec* spec) const;
    // A reference to the item (it must exist).
    bool ToRef(FSRef* ref) const;

    const std::string& AbsolutePath() const { return path_; }
    std::string Name() const;
    // The name as the file manager shows it.
    std::string DisplayName() const { return Name(); }
    bool Exists() const;
    // A folder; an alias to a folder is no folder.
    bool Directory() const;
    bool Alias() const;
    bool Visible() const;
    bool Locked() const;
    int64_t Length() const;
    int64_t ResourceForkLength() const { return 0; }
    // Seconds since 1970, 0 when the item does not exist.
    int64_t ModificationDate() const;

    int32_t MacVRefNum() const;
    int32_t MacDirID() const;

    int32_t Count();
    FolderItemPtr Item(int32_t index);
    FolderItemPtr TrueItem(int32_t index);
    FolderItemPtr Child(const std::string& name) const;
    // Null for the root of a volume.
    FolderItemPtr Parent() const;

    bool CreateAsFolder() const;
    bool Delete() const;

  private:
    void List();
    std::string path_;
    std::vector<std::string> entries_;
    bool listed_ = false;
};

// The item at a path with aliases resolved; null when the path, or an alias's
// target, does not exist.
FolderItemPtr GetFolderItem(const std::string& path);

// The user's special folders, made when missing; null when they cannot be.
namespace SpecialFolder {
FolderItemPtr Trash();
FolderItemPtr Preferences();
FolderItemPtr ApplicationSupport();
FolderItemPtr Desktop();
FolderItemPtr Documents();
FolderItemPtr Temporary();
}  // namespace SpecialFolder

// The mounted volumes: this platform has one, the root folder.
int32_t VolumeCount();
FolderItemPtr Volume(int32_t index);

}  // namespace gui
