// Folder items over platform/mac's references and FSSpec records.
#include "gui/folderitem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "mac/files.h"

namespace gui {
namespace {

// Makes the path absolute and resolves "." and ".." by text alone, so the item need not exist and
// links are not followed: "/a/../b/" becomes "/b/" and then "/b". If that fails, the path is taken
// as given.
std::string Normal(const std::string& path) {
    std::error_code ec;
    std::string s = std::filesystem::absolute(std::filesystem::path(path), ec).lexically_normal().string();
    if (ec) s = path;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The root already ends in a slash, so joining it the usual way would give "//name".
std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

FolderItemPtr FromRef(const FSRef& ref) {
    UInt8 path[4096];
    if (FSRefMakePath(&ref, path, sizeof path) != noErr) return nullptr;
    return std::make_shared<FolderItem>(reinterpret_cast<const char*>(path));
}

// The true argument asks for the folder to be created when the user does not have it yet.
FolderItemPtr Special(OSType type) {
    FSRef ref;
    if (FSFindFolder(kUserDomain, type, true, &ref) != noErr) return nullptr;
    return FromRef(ref);
}

}  // namespace

FolderItem::FolderItem(std::string path) : path_(Normal(path)) {}

FolderItemPtr FolderItem::FromSpec(const FSSpec& spec) {
    char path[4096];
    if (tvmac_FSSpecMakePath(&spec, path, sizeof path) != noErr) return nullptr;
    struct stat st;
    // lstat looks at the item itself, so a link whose target is gone still gives an item, while a
    // record that names nothing gives null.
    if (lstat(path, &st) != 0) return nullptr;
    return std::make_shared<FolderItem>(path);
}

FolderItemPtr FolderItem::FromSpec(int32_t vref, int32_t dir_id, const std::string& name) {
    if (vref != kTvVolumeRefNum || name.empty() || name == "." || name == ".." ||
        (name != "/" && name.find('/') != std::string::npos))
        return nullptr;
    // The name comes as UTF-8 text (a list cell); the record holds it in Mac
    // Roman, which platform/mac makes for a leaf of the root.
    FSSpec named{}, spec{};
    // This record is made just for its converted name. An error such as "not found" does not
    // matter here, since the leaf need not exist in the root; the real parent goes in below.
    if (tvmac_PathMakeFSSpec(("/" + name).c_str(), &named) == bdNamErr) return nullptr;
    spec.vRefNum = static_cast<FSVolumeRefNum>(vref);
    spec.parID = dir_id;
    std::memcpy(spec.name, named.name, sizeof spec.name);
    return FromSpec(spec);
}

bool FolderItem::ToSpec(FSSpec* spec) const {
    const OSErr e = tvmac_PathMakeFSSpec(path_.c_str(), spec);
    // fnfErr still leaves a record with the parent and the name, so an item that is yet to be
    // created can be described too.
    return e == noErr || e == fnfErr;
}

bool FolderItem::ToRef(FSRef* ref) const {
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path_.c_str()), ref, nullptr) == noErr;
}

std::string FolderItem::Name() const {
    if (path_ == "/") return "/";
    // The stored path has no trailing slash, so "/a/b" gives "b".
    return path_.substr(path_.rfind('/') + 1);
}

bool FolderItem::Exists() const {
    struct stat st;
    return lstat(path_.c_str(), &st) == 0;
}

// A link to a folder answers false here, because lstat does not follow it; Alias answers true for
// it.
bool FolderItem::Directory() const {
    struct stat st;
    return lstat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderItem::Alias() const {
    struct stat st;
    return lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FolderItem::Visible() const { return path_ == "/" || Name()[0] != '.'; }

// A missing item does not count as locked, though access would fail for it as well.
bool FolderItem::Locked() const { return Exists() && access(path_.c_str(), W_OK) != 0; }

int64_t FolderItem::Length() const {
    struct stat st;
    // Unlike the other queries this one follows links, so an alias reports the size of its target
    // file. Folders and missing items give 0.
    return stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

int64_t FolderItem::ModificationDate() const {
    struct stat st;
    return lstat(path_.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

int32_t FolderItem::MacVRefNum() const { return kTvVolumeRefNum; }

int32_t FolderItem::MacDirID() const {
    FSSpec spec;
    return ToSpec(&spec) ? spec.parID : 0;
}

void FolderItem::List() {
    entries_.clear();
    // Set before the folder is opened, so one that cannot be read counts as listed and empty.
    // Names stay in the order readdir gives them.
    listed_ = true;
    DIR* d = opendir(path_.c_str());
    if (!d) return;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            entries_.emplace_back(e->d_name);
    closedir(d);
}

// Reads the folder afresh on each call, while TrueItem reuses the last listing; a loop from 1 to
// Count therefore keeps stable indexes.
int32_t FolderItem::Count() {
    List();
    return static_cast<int32_t>(entries_.size());
}

FolderItemPtr FolderItem::TrueItem(int32_t index) {
    if (!listed_) List();
    if (index < 1 || index > static_cast<int32_t>(entries_.size())) return nullptr;
    return std::make_shared<FolderItem>(Join(path_, entries_[index - 1]));
}

// Going through a reference resolves an alias to its target; TrueItem gives the alias itself.
FolderItemPtr FolderItem::Item(int32_t index) {
    FolderItemPtr item = TrueItem(index);
    return item ? GetFolderItem(item->AbsolutePath()) : nullptr;
}

FolderItemPtr FolderItem::Child(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return nullptr;
    return std::make_shared<FolderItem>(Join(path_, name));
}

FolderItemPtr FolderItem::Parent() const {
    if (path_ == "/") return nullptr;
    const size_t slash = path_.rfind('/');
    // "/a" has its slash at 0 and gives "/", where the substring would be empty; "/a/b" gives
    // "/a".
    return std::make_shared<FolderItem>(slash == 0 ? "/" : path_.substr(0, slash));
}

bool FolderItem::CreateAsFolder() const {
    FSRef parent;
    FolderItemPtr p = Parent();
    // The parent must exist already, since a reference is made to it; missing folders further up
    // are not created.
    return p && p->ToRef(&parent) && tvmac_CreateFolder(&parent, Name().c_str(), nullptr) == noErr;
}

bool FolderItem::Delete() const {
    // An alias goes itself; a reference would name its target.
    struct stat st;
    if (lstat(path_.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return unlink(path_.c_str()) == 0;
    FSRef ref;
    return ToRef(&ref) && FSDeleteObject(&ref) == noErr;
}

FolderItemPtr GetFolderItem(const std::string& path) {
    FSRef ref;
    if (path.empty() || FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return nullptr;
    return FromRef(ref);
}

namespace SpecialFolder {
FolderItemPtr Trash() { return Special(kTrashFolderType); }
FolderItemPtr Preferences() { return Special(kPreferencesFolderType); }
FolderItemPtr ApplicationSupport() { return Special(kApplicationSupportFolderType); }
FolderItemPtr Desktop() { return Special(kDesktopFolderType); }
FolderItemPtr Documents() { return Special(kDocumentsFolderType); }
FolderItemPtr Temporary() { return Special(kTemporaryFolderType); }
}  // namespace SpecialFolder

int32_t VolumeCount() { return 1; }

// Volumes count from 0, unlike the entries of a folder, which count from 1.
FolderItemPtr Volume(int32_t index) { return index == 0 ? std::make_shared<FolderItem>("/") : nullptr; }

}  // namespace gui
