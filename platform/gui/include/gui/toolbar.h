// The window's toolbar and its tool buttons, and the finder view: the
// application's folder tree, a list box that lists folders as rows open.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/folderitem.h"
#include "gui/listbox.h"
#include "gui/runtime.h"

namespace gui {

class Toolbar;

// One item of a toolbar. Style 0 is a push button, 1 a separator, 2 a
// button that toggles (Pushed). Items are told apart by Name.
class ToolButton {
  public:
    ToolButton() = default;
    std::string Name;
    int32_t Style = 0;
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string s);
    const std::string& HelpTag() const { return help_; }
    void SetHelpTag(std::string s);
    const QImage& Icon() const { return icon_; }
    void SetIcon(QImage picture);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Pushed() const { return pushed_; }
    void SetPushed(bool on);
    Toolbar* Owner() const { return owner_; }

  private:
    friend class Toolbar;
    void Show();
    Toolbar* owner_ = nullptr;
    int32_t index_ = -1;
    std::string caption_, help_;
    QImage icon_;
    bool enabled_ = true, pushed_ = false;
};

// Items are appended in order and addressed by their 0-based position. A
// click on an enabled item raises Action(name, position); a toggling item
// flips Pushed first. DisplayMode: 0 default, 1 icon and label, 2 icon
// only, 3 label only.
class Toolbar : public Control {
  public:
    Toolbar();
    ~Toolbar() override;
    void Append(std::shared_ptr<ToolButton> item);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    ToolButton* Item(int32_t position) const;
    ToolButton* Find(std::string_view name) const;
    int32_t DisplayMode() const { return display_mode_; }
    void SetDisplayMode(int32_t mode);
    // What a click on the item does.
    void Press(int32_t position);
    std::vector<std::string_view> Events() const override;

  private:
    friend class ToolButton;
    std::vector<std::shared_ptr<ToolButton>> items_;
    std::vector<QObject*> actions_;  // one QAction per item, owned by the widget
    int32_t display_mode_ = 0;
};

// A picture read from a file, kept for the life of the process once read;
// a file that could not be read gives a null picture and is tried again on
// the next request.
QImage LoadPicture(const std::string& path);

// The folder tree. Every row is a folder row whose cells 0, 1 and 2 are the
// folder's name, volume reference number and parent folder id (its file
// FSSpec record). Opening a row lists the folder's visible subfolders under
// it, in the file system's order, leaving out aliases and the Trash; a
// cancel (Escape, Ctrl-period) ends the listing and sets the list-abort
// flag. The instance sees ExpandRow and CollapseRow after the class, and
// Change only while a row is selected.
class FinderView : public Listbox {
  public:
    FinderView();
    // The folder of a row, or null when its cells name nothing that exists.
    FolderItemPtr FolderOf(int32_t row) const;
    // Adds the listable subfolders of `folder` under `row`.
    void ListFiles(FolderItem& folder, int32_t row);
    // Adds a volume (or any folder) as a row at the top level.
    void AddVolume(const FolderItem& volume);
    bool ListAborted = false;
    // Run around the listing of an opened row (the window's progress bar).
    std::function<void()> BeforeListing, AfterListing;

  protected:
    bool Handle(std::string_view event, const Args& args) override;

  private:
    void SetCells(int32_t row, const FolderItem& f);
};

}  // namespace gui
