// What a drag carries: one or more items, each with a folder item, text or
// raw data of a four-character type. A drop from the desktop arrives as
// `text/uri-list` (one item per file) and `text/plain`; raw data travels as
// `application/x-tvgui-TYPE`.
//
// DropObject receives the drag item (positioned on its first item) and the
// drop action; NextItem moves on and answers false past the last item.
// DragRow receives an empty item to fill; answering true starts the drag,
// which the drag performer carries out (Qt's drag by default; tests put a
// recorder in its place).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/folderitem.h"

class QMimeData;

namespace gui {

class DragItem {
  public:
    DragItem();

    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    // Starts a new item and makes it current (the first item exists already).
    void AddItem();
    bool NextItem();
    // Makes the first item current again.
    void FirstItem() { current_ = 0; }

    FolderItemPtr FolderItem() const { return items_[current_].folder; }
    void SetFolderItem(FolderItemPtr f) { items_[current_].folder = std::move(f); }
    bool FolderItemAvailable() const { return items_[current_].folder != nullptr; }
    const std::string& Text() const { return items_[current_].text; }
    void SetText(std::string s) { items_[current_].text = std::move(s); }
    bool TextAvailable() const { return !items_[current_].text.empty(); }
    std::string RawData(const std::string& type) const;
    void SetRawData(const std::string& type, std::string bytes) {
        items_[current_].raw[type] = std::move(bytes);
    }
    bool RawDataAvailable(const std::string& type) const { return items_[current_].raw.count(type) != 0; }

    // Where the drop landed, control-relative (window-relative for a window).
    int32_t DropLeft = 0, DropTop = 0;
    // For a drag this program started: the folder the drop went into, when
    // the receiver tells (a performer that knows it); empty otherwise. The
    // desktop's own drag does not tell where an outside drop went.
    std::string DropFolder;

    // Between the runtime and Qt's clipboard format.
    static std::shared_ptr<DragItem> FromMime(const QMimeData& mime);
    std::unique_ptr<QMimeData> ToMime() const;

    // Who carries out a drag that DragRow started: answers the drop action
    // (0 when nothing was dropped) and may set DropFolder. The default runs
    // Qt's drag.
    using Performer = std::function<int32_t(DragItem&)>;
    static void SetPerformer(Performer p);
    static int32_t Perform(DragItem& item);

  private:
    struct Entry {
        FolderItemPtr folder;
        std::string text;
        std::map<std::string, std::string> raw;
    };
    std::vector<Entry> items_;
    size_t current_ = 0;
};

using DragItemPtr = std::shared_ptr<DragItem>;

}  // namespace gui
