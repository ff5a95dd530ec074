// The toolbar, its tool buttons, pictures read from files, and the finder
// view.
#include "gui/toolbar.h"

#include <QAction>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolBar>
#include <map>
#include <mutex>

#include "gui/thread.h"
#include "internal.h"

namespace gui {

using detail::Plus;
using detail::Q;

// ---- pictures ----

QImage LoadPicture(const std::string& path) {
    // The lock is held through the lookup and the file read, so two threads asking for one path
    // read it once. Entries are not dropped, so a path that has loaded keeps giving its first
    // picture even if the file changes later.
    static std::mutex lock;
    static std::map<std::string, QImage> cache;
    std::lock_guard<std::mutex> hold(lock);
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    QImage picture(Q(path));
    // A file that could not be read is tried again next time.
    if (!picture.isNull()) cache.emplace(path, picture);
    return picture;
}

// ---- tool buttons ----

void ToolButton::Show() {
    // Without a toolbar there is no action to update. The setters still store their values, and
    // Append shows them later.
    if (!owner_ || index_ < 0) return;
    auto* a = static_cast<QAction*>(owner_->actions_[index_]);
    const QSignalBlocker block(a);
    a->setText(Q(caption_));
    // A button without help text shows its caption as the tip.
    a->setToolTip(Q(help_.empty() ? caption_ : help_));
    a->setIcon(icon_.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon_)));
    a->setEnabled(enabled_);
    // Only style 2 stays down, so pushed_ has a visible effect only there. Checkable comes first
    // because a checked state needs a checkable action.
    a->setCheckable(Style == 2);
    a->setChecked(pushed_);
}

void ToolButton::SetCaption(std::string s) {
    caption_ = std::move(s);
    Show();
}

void ToolButton::SetHelpTag(std::string s) {
    help_ = std::move(s);
    Show();
}

void ToolButton::SetIcon(QImage picture) {
    icon_ = std::move(picture);
    Show();
}

void ToolButton::SetEnabled(bool on) {
    enabled_ = on;
    Show();
}

void ToolButton::SetPushed(bool on) {
    pushed_ = on;
    Show();
}

// ---- toolbar ----

Toolbar::Toolbar() : Control("Toolbar", new QToolBar) {}

Toolbar::~Toolbar() {
    // Buttons are shared and can outlive the toolbar. Clearing owner_ makes a later Show return at
    // once instead of reaching into the destroyed actions_, and lets the button be appended
    // elsewhere.
    for (auto& item : items_) item->owner_ = nullptr;
}

void Toolbar::Append(std::shared_ptr<ToolButton> item) {
    // A button sits in one toolbar at a time, so appending it a second time does nothing.
    if (!item || item->owner_) return;
    auto* bar = static_cast<QToolBar*>(Widget());
    QAction* a = item->Style == 1 ? bar->addSeparator() : bar->addAction(QString());
    // Separators take a position too, so one index serves both actions_ and items_, and the click
    // handler below can keep it by value.
    const int32_t position = Count();
    item->owner_ = this;
    item->index_ = position;
    // Only a user's click triggers an action; the runtime's own changes are
    // made with its signals blocked.
    QObject::connect(a, &QAction::triggered, [this, position] { Press(position); });
    actions_.push_back(a);
    items_.push_back(std::move(item));
    items_.back()->Show();
}

ToolButton* Toolbar::Item(int32_t position) const {
    return position >= 0 && position < Count() ? items_[position].get() : nullptr;
}

// With duplicate names the first button appended wins.
ToolButton* Toolbar::Find(std::string_view name) const {
    for (const auto& item : items_)
        if (item->Name == name) return item.get();
    return nullptr;
}

void Toolbar::SetDisplayMode(int32_t mode) {
    // The mode is stored as given, even when out of range: 5 is kept as 5 but drawn with entry 0.
    display_mode_ = mode;
    static const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonFollowStyle, Qt::ToolButtonTextUnderIcon,
                                                 Qt::ToolButtonIconOnly, Qt::ToolButtonTextOnly};
    static_cast<QToolBar*>(Widget())->setToolButtonStyle(styles[mode >= 0 && mode <= 3 ? mode : 0]);
}

void Toolbar::Press(int32_t position) {
    ToolButton* item = Item(position);
    if (!item || !item->Enabled() || item->Style == 1) return;
    // Qt has already flipped the action when it reports the click. Flipping pushed_ here brings
    // the button's own state level with it, before the Action handler runs.
    if (item->Style == 2) item->SetPushed(!item->Pushed());
    Raise("Action", {item->Name, position});
}

std::vector<std::string_view> Toolbar::Events() const { return Plus(Control::Events(), {"Action"}); }

// ---- finder view ----

FinderView::FinderView() : Listbox("FinderView") { Hierarchical = true; }

// Columns 1 and 2 hold the numbers from which, with the name in column 0, FolderOf finds the
// folder again.
void FinderView::SetCells(int32_t row, const FolderItem& f) {
    SetCell(row, 1, std::to_string(f.MacVRefNum()));
    SetCell(row, 2, std::to_string(f.MacDirID()));
}

FolderItemPtr FinderView::FolderOf(int32_t row) const {
    if (row < 0 || row >= ListCount()) return nullptr;
    try {
        return FolderItem::FromSpec(std::stoi(Cell(row, 1)), std::stoi(Cell(row, 2)), Cell(row, 0));
    } catch (const std::exception&) {
        return nullptr;  // cells that are no numbers name nothing
    }
}

void FinderView::AddVolume(const FolderItem& volume) {
    AddFolder(volume.Name());
    SetCells(ListCount() - 1, volume);
}

void FinderView::ListFiles(FolderItem& folder, int32_t row) {
    if (!folder.Directory()) return;
    ListAborted = false;
    int32_t k = 1;
    for (int32_t i = 1; i <= folder.Count(); ++i) {
        FolderItemPtr entry = folder.TrueItem(i);
        if (entry && entry->Directory() && entry->Visible()) {
            FolderItemPtr trash = SpecialFolder::Trash();
            if (!trash || entry->Name() != trash->Name()) {
                AddFolder(entry->Name());
                // k moves on only for a folder that is listed, so skipped entries leave no gap:
                // under row 4, a folder, a file and a folder fill rows 5 and 6.
                SetCells(row + k, *entry);
                ++k;
            }
        }
        if (App::Current() && App::Current()->UserCancelled()) {
            // Rows added before the cancel stay in the list; the flag tells that they are not the
            // whole folder.
            ListAborted = true;
            break;
        }
        // Within a Thread this returns to the GUI stack, and a kill unwinds the listing from here.
        // On the GUI stack it resumes the threads that are ready.
        Thread::Yield();
    }
}

bool FinderView::Handle(std::string_view event, const Args& args) {
    if (event == "ExpandRow" && !args.empty()) {
        const int32_t row = std::get<int32_t>(args[0]);
        if (BeforeListing) BeforeListing();
        // The child rows are added before the event is passed on, so an ExpandRow handler finds
        // them in place.
        if (FolderItemPtr folder = FolderOf(row); folder && folder->Directory()) ListFiles(*folder, row);
        if (AfterListing) AfterListing();
        return Control::Handle(event, args);
    }
    // A Change that leaves nothing selected is not passed on.
    if (event == "Change") return SelCount() != 0 && Control::Handle(event, args);
    return Control::Handle(event, args);
}

}  // namespace gui
