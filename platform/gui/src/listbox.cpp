// The list box: the runtime's rows, shown in a QTreeWidget that is rebuilt
// from them with its signals blocked; only user actions lead back in.
#include "gui/listbox.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "gui/dragitem.h"
#include "gui/thread.h"
#include "internal.h"

namespace gui {

using detail::Kept;
using detail::kRowRole;
using detail::Member;
using detail::Plus;
using detail::Prop;
using K = PropKind;
using detail::Q;

namespace {

// 2 centres and 3 aligns right; other values, 0 among them, align left.
Qt::Alignment QtAlign(int32_t a) {
    switch (a) {
        case 2:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case 3:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A row dragged by the user: DragRow decides, with the drag item to fill;
// false (or no handler) starts no drag and the press stays a selection.
class RowDragFilter : public QObject {
  public:
    // Compared with the viewport kept here: while the tree is destroyed its
    // viewport still has events, and the tree is no tree any more.
    RowDragFilter(QTreeWidget* t, Listbox* l)
        : QObject(t->viewport()), t_(t), viewport_(t->viewport()), l_(l) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const auto type = e->type();
        if (watched != viewport_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
                                     type != QEvent::MouseButtonRelease))
            return QObject::eventFilter(watched, e);
        auto* m = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            QTreeWidgetItem* it = t_->itemAt(m->position().toPoint());
            // A press below the last row finds no item and stores -1, which keeps the moves that
            // follow from starting a drag.
            row_ = it ? it->data(0, kRowRole).toInt() : -1;
            press_ = m->position().toPoint();
        } else if (e->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton) && row_ >= 0 &&
                   l_->EnableDrag &&
                   (m->position().toPoint() - press_).manhattanLength() >=
                       QApplication::startDragDistance()) {
            // The row is cleared before the handler runs, so moves that arrive during DragRow or
            // the drag cannot start a second one. After a refusal, later moves of the same press
            // go to the tree as usual.
            const int32_t row = std::exchange(row_, -1);
            auto item = std::make_shared<DragItem>();
            if (l_->Raise("DragRow", {item, row})) DragItem::Perform(*item);
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            row_ = -1;
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    QTreeWidget* t_;
    QObject* viewport_;
    Listbox* l_;
    int32_t row_ = -1;
    QPoint press_;
};

}  // namespace

Listbox::Listbox() : Listbox("Listbox") {}

// The widget is created here as a QTreeWidget, and the static_casts of Widget() throughout the
// class rely on that.
Listbox::Listbox(std::string class_name) : Control(std::move(class_name), new QTreeWidget) { Init(); }

void Listbox::Init() {
    auto* t = static_cast<QTreeWidget*>(Widget());
    t->setRootIsDecorated(false);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->header()->setSectionsClickable(true);
    t->header()->setSortIndicatorShown(false);
    // Each of these comes only from the user: the runtime blocks the widget's
    // signals whenever it shows its own state.
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, [this] { UserSelectionChanged(); });
    // Opening, closing and double clicks may rebuild or empty the rows, so
    // they run once Qt has finished with the item that was clicked.
    auto later = [t](std::function<void()> f) {
        // The tree is the context of the queued call, so Qt drops the call if the tree is
        // destroyed before it runs.
        QMetaObject::invokeMethod(t, std::move(f), Qt::QueuedConnection);
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, [this, later](QTreeWidgetItem* it) {
        // The row number is taken now and the item pointer is not kept: a Rebuild before the
        // queued call would delete the item. SetExpanded checks the number against the rows again.
        const int row = it->data(0, kRowRole).toInt();
        later([this, row] { SetExpanded(row, true); });
    });
    QObject::connect(t, &QTreeWidget::itemCollapsed, [this, later](QTreeWidgetItem* it) {
        const int row = it->data(0, kRowRole).toInt();
        later([this, row] { SetExpanded(row, false); });
    });
    QObject::connect(t, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* it, int column) {
        // itemChanged also reports changes that have nothing to do with a check box. The flag
        // filters out rows without one, and UserToggled ignores a state that the cell already has.
        if (it->flags() & Qt::ItemIsUserCheckable)
            UserToggled(it->data(0, kRowRole).toInt(), column, it->checkState(column) == Qt::Checked);
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked,
                     [this, later](QTreeWidgetItem*, int) { later([this] { Raise("DoubleClick"); }); });
    QObject::connect(t->header(), &QHeaderView::sectionClicked,
                     [this](int column) { HeadingClicked(column); });
    t->setDragEnabled(false);
    t->viewport()->installEventFilter(new RowDragFilter(t, this));
}

// ---- columns and headings ----

void Listbox::SetColumnCount(int32_t n) {
    // At least one column remains. Cells beyond the count stay in the rows and show again when the
    // count grows.
    column_count_ = std::clamp(n, 1, 256);
    Rebuild();
}

void Listbox::SetColumnWidths(std::string s) {
    column_widths_ = std::move(s);
    ShowHeadings();
}

// Reads the comma-separated widths and answers in pixels. With "100,,50", a list 300 wide and four
// columns, columns 0 and 2 get 100 and 50, and columns 1 and 3 share the other 150 at 75 each.
int32_t Listbox::ColumnWidth(int32_t column) const {
    if (column < 0 || column >= column_count_) return 0;
    std::vector<int32_t> given;
    std::string item;
    for (size_t i = 0; i <= column_widths_.size(); ++i) {
        // A comma is supplied past the end of the text so that the last entry is stored by the
        // same branch as the others.
        const char ch = i < column_widths_.size() ? column_widths_[i] : ',';
        if (ch == ',') {
            // -1 marks an entry without digits, which is different from a given width of 0: the
            // first shares the free space, the second hides the column's content.
            given.push_back(item.empty() ? -1 : std::max(0, std::atoi(item.c_str())));
            item.clear();
        } else if (ch >= '0' && ch <= '9') {
            // Characters other than digits and commas are passed over, so spaces around a number
            // do no harm.
            item += ch;
        }
    }
    if (column < static_cast<int32_t>(given.size()) && given[column] >= 0) return given[column];
    // Columns without a width share what the given ones leave.
    int32_t used = 0, open = 0;
    for (int32_t c = 0; c < column_count_; ++c) {
        if (c < static_cast<int32_t>(given.size()) && given[c] >= 0)
            used += given[c];
        else
            ++open;
    }
    // The division drops any remainder, and given widths larger than the list leave 0 for the open
    // columns.
    return open ? std::max(0, (Width() - used) / open) : 0;
}

void Listbox::SetHasHeading(bool on) {
    has_heading_ = on;
    ShowHeadings();
}

std::string Listbox::Heading(int32_t column) const {
    return column >= 0 && column < static_cast<int32_t>(headings_.size()) ? headings_[column] : std::string();
}

void Listbox::SetHeading(int32_t column, std::string text) {
    if (column < 0 || column >= 256) return;
    // Headings may be set before the column count is raised; the vector grows to fit, and
    // ShowHeadings shows the ones within the count.
    if (column >= static_cast<int32_t>(headings_.size())) headings_.resize(column + 1);
    headings_[column] = std::move(text);
    ShowHeadings();
}

int32_t Listbox::ColumnAlignment(int32_t column) const {
    return column >= 0 && column < static_cast<int32_t>(column_alignment_.size()) ? column_alignment_[column]
                                                                                  : 0;
}

void Listbox::SetColumnAlignment(int32_t column, int32_t alignment) {
    if (column < 0 || column >= 256) return;
    if (column >= static_cast<int32_t>(column_alignment_.size())) column_alignment_.resize(column + 1);
    column_alignment_[column] = alignment;
    Rebuild();
}

// ---- rows ----

void Listbox::Insert(int32_t at, Row r) {
    // The caller must pass a position from 0 to ListCount(); it is not checked here. rows_ and
    // styles_ grow together, since StyleAt checks a row against ListCount() and then indexes
    // styles_ with it.
    rows_.insert(rows_.begin() + at, std::move(r));
    styles_.emplace_back();  // styles stay by position: the new last position
    last_index_ = at;
    Rebuild();
}

// Gives the position just past a row's descendants, which are the deeper rows that follow it
// directly. With depths 0, 1, 2, 1, 0, row 0 gives 4, row 1 gives 3 and row 3 gives 4. A row
// without children gives row + 1.
int32_t Listbox::EndOfChildren(int32_t row) const {
    int32_t end = row + 1;
    while (end < ListCount() && rows_[end].depth > rows_[row].depth) ++end;
    return end;
}

// While an ExpandRow handler runs, expanding_ holds the row being opened, and new rows go in after
// its last descendant, so they keep the order in which they were added. At other times they go to
// the end of the list.
void Listbox::AddUnder(Row r) {
    if (expanding_ >= 0 && expanding_ < ListCount()) {
        r.depth = rows_[expanding_].depth + 1;
        Insert(EndOfChildren(expanding_), std::move(r));
    } else {
        Insert(ListCount(), std::move(r));
    }
}

void Listbox::AddRow(std::string text) {
    Row r;
    r.cells.push_back({std::move(text), {}, 0, false});
    AddUnder(std::move(r));
}

void Listbox::AddRow(const std::vector<std::string>& cells) {
    Row r;
    for (auto& c : cells) r.cells.push_back({c, {}, 0, false});
    AddUnder(std::move(r));
}

void Listbox::AddFolder(std::string text) {
    Row r;
    r.cells.push_back({std::move(text), {}, 0, false});
    r.folder = true;
    AddUnder(std::move(r));
}

void Listbox::InsertRow(int32_t row, std::string text) {
    Row r;
    r.cells.push_back({std::move(text), {}, 0, false});
    // A position out of range is moved to the nearest end: -3 inserts at the top, and a number
    // past the end appends.
    const int32_t at = std::clamp(row, 0, ListCount());
    // Taking the depth of the row it pushes down makes the new row its sibling. Another depth here
    // could cut that row off from its parent.
    if (at < ListCount()) r.depth = rows_[at].depth;
    Insert(at, std::move(r));
}

// Removes the rows and tells whether one of them was selected. It neither redraws nor raises
// Change, so callers do both afterwards, when the rows are consistent again. The range must lie
// within the list.
bool Listbox::Erase(int32_t first, int32_t count) {
    bool had_selected = false;
    for (int32_t i = first; i < first + count; ++i) had_selected |= rows_[i].selected;
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    // Styles belong to positions, so they are cut from the end: after row 0 of three is removed,
    // the row that moves up takes on the style of position 0.
    styles_.resize(rows_.size());
    if (last_index_ >= ListCount()) last_index_ = ListCount() - 1;
    return had_selected;
}

void Listbox::RemoveRow(int32_t row) {
    if (row < 0 || row >= ListCount()) return;
    // A row goes with its children.
    const bool changed = Erase(row, EndOfChildren(row) - row);
    Rebuild();
    // Raised after the rebuild, so that the handler finds the rows and the widget already in step.
    if (changed) Raise("Change");
}

void Listbox::DeleteAllRows() {
    const bool changed = Erase(0, ListCount());
    // Erase would already leave -1 for an empty list, but a list that was empty before keeps the
    // same answer through this line too.
    last_index_ = -1;
    Rebuild();
    if (changed) Raise("Change");
}

// ---- cells ----

Listbox::CellData* Listbox::At(int32_t row, int32_t column, bool grow) {
    if (row < 0 || row >= ListCount() || column < 0 || column >= 1024) return nullptr;
    auto& cells = rows_[row].cells;
    if (column >= static_cast<int32_t>(cells.size())) {
        if (!grow) return nullptr;
        // Setters grow the row up to the column they write, while getters pass grow as false, so
        // that reading a cell never adds one. The pointer returned is good until the row's cells
        // next grow or the row goes.
        cells.resize(column + 1);
    }
    return &cells[column];
}

const Listbox::CellData* Listbox::At(int32_t row, int32_t column) const {
    return const_cast<Listbox*>(this)->At(row, column, false);
}

// The same lookup as At, but in styles_, which runs parallel to rows_ by position. It relies on
// Insert and Erase keeping the two the same length.
Listbox::Style* Listbox::StyleAt(int32_t row, int32_t column, bool grow) {
    if (row < 0 || row >= ListCount() || column < 0 || column >= 1024) return nullptr;
    auto& s = styles_[row];
    if (column >= static_cast<int32_t>(s.size())) {
        if (!grow) return nullptr;
        s.resize(column + 1);
    }
    return &s[column];
}

const Listbox::Style* Listbox::StyleAt(int32_t row, int32_t column) const {
    return const_cast<Listbox*>(this)->StyleAt(row, column, false);
}

std::string Listbox::Cell(int32_t row, int32_t column) const {
    const CellData* c = At(row, column);
    return c ? c->text : std::string();
}

void Listbox::SetCell(int32_t row, int32_t column, std::string text) {
    // A row out of range gives null and the call does nothing. A column past the count is stored
    // but not shown until the count includes it.
    if (CellData* c = At(row, column, true)) {
        c->text = std::move(text);
        ShowRow(row);
    }
}

Arg Listbox::RowTag(int32_t row) const { return row >= 0 && row < ListCount() ? rows_[row].tag : Arg{}; }

void Listbox::SetRowTag(int32_t row, Arg tag) {
    // Tags are not displayed, so nothing is redrawn here or in SetCellTag.
    if (row >= 0 && row < ListCount()) rows_[row].tag = std::move(tag);
}

Arg Listbox::CellTag(int32_t row, int32_t column) const {
    const CellData* c = At(row, column);
    return c ? c->tag : Arg{};
}

void Listbox::SetCellTag(int32_t row, int32_t column, Arg tag) {
    if (CellData* c = At(row, column, true)) c->tag = std::move(tag);
}

int32_t Listbox::CellType(int32_t row, int32_t column) const {
    const CellData* c = At(row, column);
    return c ? c->type : 0;
}

void Listbox::SetCellType(int32_t row, int32_t column, int32_t type) {
    if (CellData* c = At(row, column, true)) {
        c->type = type;
        ShowRow(row);
    }
}

bool Listbox::CellCheck(int32_t row, int32_t column) const {
    const CellData* c = At(row, column);
    return c && c->check;
}

void Listbox::SetCellCheck(int32_t row, int32_t column, bool on) {
    if (CellData* c = At(row, column, true)) {
        c->check = on;
        ShowRow(row);
    }
}

bool Listbox::CellBold(int32_t row, int32_t column) const {
    const Style* s = StyleAt(row, column);
    return s && s->bold;
}

void Listbox::SetCellBold(int32_t row, int32_t column, bool on) {
    if (Style* s = StyleAt(row, column, true)) {
        s->bold = on;
        ShowRow(row);
    }
}

bool Listbox::CellItalic(int32_t row, int32_t column) const {
    const Style* s = StyleAt(row, column);
    return s && s->italic;
}

void Listbox::SetCellItalic(int32_t row, int32_t column, bool on) {
    if (Style* s = StyleAt(row, column, true)) {
        s->italic = on;
        ShowRow(row);
    }
}

int32_t Listbox::CellAlignment(int32_t row, int32_t column) const {
    const Style* s = StyleAt(row, column);
    return s ? s->alignment : 0;
}

void Listbox::SetCellAlignment(int32_t row, int32_t column, int32_t alignment) {
    if (Style* s = StyleAt(row, column, true)) {
        s->alignment = alignment;
        ShowRow(row);
    }
}

const QImage& Listbox::RowPicture(int32_t row) const {
    // The function returns a reference, so a bad row needs an image that outlives the call.
    static const QImage none;
    return row >= 0 && row < ListCount() ? rows_[row].picture : none;
}

void Listbox::SetRowPicture(int32_t row, QImage picture) {
    if (row < 0 || row >= ListCount()) return;
    rows_[row].picture = std::move(picture);
    ShowRow(row);
}

// ---- selection ----

int32_t Listbox::FirstSelected() const {
    for (int32_t i = 0; i < ListCount(); ++i)
        if (rows_[i].selected) return i;
    return -1;
}

// Selects one row and clears the others; -1 clears them all. Change is raised once, and not at all
// when the selection is already as asked.
void Listbox::SetListIndex(int32_t row) {
    if (row < -1 || row >= ListCount()) return;
    bool changed = false;
    for (int32_t i = 0; i < ListCount(); ++i) {
        const bool want = i == row;
        changed |= rows_[i].selected != want;
        rows_[i].selected = want;
    }
    if (!changed) return;
    ShowSelection();
    Raise("Change");
}

bool Listbox::Selected(int32_t row) const { return row >= 0 && row < ListCount() && rows_[row].selected; }

void Listbox::SetSelected(int32_t row, bool on) {
    if (row < 0 || row >= ListCount() || rows_[row].selected == on) return;
    // A single-selection list keeps one row at most.
    if (on && SelectionType == 0) {
        // SetListIndex clears the row selected before and raises the one Change for both.
        SetListIndex(row);
        return;
    }
    rows_[row].selected = on;
    ShowSelection();
    Raise("Change");
}

int32_t Listbox::SelCount() const {
    return static_cast<int32_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; }));
}

// Copies the widget's selection into the rows after a user action. However many rows a click or a
// range selection flips, the handler gets a single Change.
void Listbox::UserSelectionChanged() {
    auto* t = static_cast<QTreeWidget*>(Widget());
    bool changed = false;
    for (QTreeWidgetItemIterator it(t); *it; ++it) {
        const int row = (*it)->data(0, kRowRole).toInt();
        if (row < 0 || row >= ListCount()) continue;
        const bool on = (*it)->isSelected();
        changed |= rows_[row].selected != on;
        rows_[row].selected = on;
    }
    if (changed) Raise("Change");
}

void Listbox::UserToggled(int32_t row, int32_t column, bool on) {
    CellData* c = At(row, column, true);
    // Setting the state first and raising afterwards lets the CellAction handler read the new
    // value with CellCheck. An unchanged state raises nothing.
    if (!c || c->check == on) return;
    c->check = on;
    Raise("CellAction", {row, column});
}

// ---- hierarchy ----

int32_t Listbox::RowDepth(int32_t row) const { return row >= 0 && row < ListCount() ? rows_[row].depth : 0; }

bool Listbox::RowIsFolder(int32_t row) const { return row >= 0 && row < ListCount() && rows_[row].folder; }

bool Listbox::Expanded(int32_t row) const { return row >= 0 && row < ListCount() && rows_[row].expanded; }

// Opening a folder row has the handler fill in its children, and closing deletes them, so children
// and what they hold do not survive a close: the next ExpandRow must list them again.
void Listbox::SetExpanded(int32_t row, bool on) {
    if (!Hierarchical || row < 0 || row >= ListCount() || !rows_[row].folder || rows_[row].expanded == on) {
        Rebuild();  // a user's click on a row that cannot change shows it as it is
        return;
    }
    rows_[row].expanded = on;
    if (on) {
        // The handler lists the children; AddRow and AddFolder put them here.
        const int32_t outer = expanding_;
        // The previous value is kept because a handler may open one of the new rows in turn; once
        // that inner call ends, rows are added under the outer folder again.
        expanding_ = row;
        // Shows the row as open before the handler runs. The tree's signals are blocked in
        // Rebuild, so this does not queue another expansion.
        Rebuild();
        Raise("ExpandRow", {row});
        expanding_ = outer;
        Rebuild();
    } else {
        // The row itself stays. For row 2 whose descendants end at 5, this removes 5 - 2 - 1 = 2
        // rows, starting at row 3.
        const bool lost_selection = Erase(row + 1, EndOfChildren(row) - row - 1);
        Rebuild();
        Raise("CollapseRow", {row});
        if (lost_selection) Raise("Change");
    }
}

// ---- sorting ----

void Listbox::SetSortedColumn(int32_t column) { sorted_column_ = column < 0 ? -1 : column; }

int32_t Listbox::ColumnSortDirection(int32_t column) const {
    return column >= 0 && column < static_cast<int32_t>(sort_direction_.size()) ? sort_direction_[column] : 0;
}

void Listbox::SetColumnSortDirection(int32_t column, int32_t direction) {
    if (column < 0 || column >= 256) return;
    if (column >= static_cast<int32_t>(sort_direction_.size())) sort_direction_.resize(column + 1);
    // Any value becomes -1, 0 or 1, where 0 means no arrow. The arrow is shown just for the sorted
    // column.
    sort_direction_[column] = std::clamp(direction, -1, 1);
    ShowHeadings();
}

// Exchanges what the two rows hold, selection included, and leaves the styles with their
// positions. No Change is raised, although the selected row may now have another number. Equal
// rows return at once, which QuickSort meets when its indexes come together.
void Listbox::SwapRows(int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= ListCount() || b >= ListCount() || a == b) return;
    std::swap(rows_[a].cells, rows_[b].cells);
    std::swap(rows_[a].tag, rows_[b].tag);
    std::swap(rows_[a].picture, rows_[b].picture);
    std::swap(rows_[a].selected, rows_[b].selected);
    ShowRow(a);
    ShowRow(b);
    ShowSelection();
}

void Listbox::Sort() {
    if (sorted_column_ < 0 || ListCount() < 2) return;
    // Top-level rows only move with their children; a hierarchical list
    // sorts its rows when none is open.
    for (const Row& r : rows_)
        if (r.depth > 0) return;
    const int32_t column = sorted_column_;
    const bool descending = ColumnSortDirection(column) < 0;
    // Styles belong to the positions: sort the row contents alone.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        auto text = [&](const Row& r) {
            return column < static_cast<int32_t>(r.cells.size()) ? Q(r.cells[column].text) : QString();
        };
        const int c = QString::compare(text(a), text(b), Qt::CaseInsensitive);
        // Both directions compare strictly, as the sort requires, so rows with equal text keep
        // their order even when descending. A row without this column sorts as empty text.
        return descending ? c > 0 : c < 0;
    });
    Rebuild();
}

void Listbox::HeadingClicked(int32_t column) {
    if (column < 0 || column >= column_count_) return;
    if (Raise("SortColumn", {column})) {
        ShowHeadings();  // the handler sorted, or refused; Qt's indicator stays ours
        return;
    }
    // Clicking the sorted column again turns its direction around.
    const int32_t dir = sorted_column_ == column && ColumnSortDirection(column) > 0 ? -1 : 1;
    // The other columns forget their directions, so returning to one of them later starts
    // ascending.
    for (auto& d : sort_direction_) d = 0;
    sorted_column_ = column;
    SetColumnSortDirection(column, dir);
    Sort();
}

int32_t Listbox::ScrollPosition() const { return scroll_position_; }

void Listbox::SetScrollPosition(int32_t row) {
    // The inner max keeps the upper bound at 0 for an empty list; clamp needs a lower bound that
    // is no greater than the upper.
    scroll_position_ = std::clamp(row, 0, std::max(0, ListCount() - 1));
    auto* t = static_cast<QTreeWidget*>(Widget());
    if (scroll_position_ < t->topLevelItemCount())
        t->scrollToItem(t->topLevelItem(scroll_position_), QAbstractItemView::PositionAtTop);
}

// ---- showing ----

void Listbox::ShowHeadings() {
    auto* t = static_cast<QTreeWidget*>(Widget());
    QSignalBlocker block(t);
    // The header is an object of its own, so blocking the tree's signals does not block the
    // header's.
    QSignalBlocker block_header(t->header());
    t->setHeaderHidden(!has_heading_);
    QStringList labels;
    for (int32_t c = 0; c < column_count_; ++c) labels << Q(Heading(c));
    t->setHeaderLabels(labels);
    // Widths are worked out afresh on each call, since columns without a width of their own depend
    // on the current width of the list.
    for (int32_t c = 0; c < column_count_; ++c) t->setColumnWidth(c, ColumnWidth(c));
    const int32_t dir = sorted_column_ >= 0 ? ColumnSortDirection(sorted_column_) : 0;
    t->header()->setSortIndicatorShown(dir != 0);
    if (dir != 0)
        t->header()->setSortIndicator(sorted_column_, dir > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Brings one row's item up to date from rows_ and styles_. The item is found by its stored row
// number, because its place in the tree depends on the hierarchy. A row that has no item yet is
// left for Rebuild.
void Listbox::ShowRow(int32_t row) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    QTreeWidgetItem* it = nullptr;
    for (QTreeWidgetItemIterator i(t); *i; ++i)
        if ((*i)->data(0, kRowRole).toInt() == row) {
            it = *i;
            break;
        }
    if (!it) return;
    // Without this, setCheckState below would emit itemChanged and come back as if the user had
    // toggled the cell.
    QSignalBlocker block(t);
    const Row& r = rows_[row];
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int32_t c = 0; c < column_count_; ++c) {
        const CellData* cell = At(row, c);
        it->setText(c, cell ? Q(cell->text) : QString());
        if (cell && cell->type == 2) {
            // Flags belong to the whole item, not to a column, so one check box cell makes the row
            // checkable; setCheckState then gives this column its box.
            flags |= Qt::ItemIsUserCheckable;
            it->setCheckState(c, cell->check ? Qt::Checked : Qt::Unchecked);
        }
        const Style* s = StyleAt(row, c);
        QFont f = t->font();
        f.setBold(s && s->bold);
        f.setItalic(s && s->italic);
        it->setFont(c, f);
        // An alignment of 0 on the cell means that it has none of its own, and the column's
        // applies.
        const int32_t align = s && s->alignment ? s->alignment : ColumnAlignment(c);
        it->setTextAlignment(c, QtAlign(align));
    }
    it->setFlags(flags);
    it->setIcon(0, r.picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(r.picture)));
    it->setChildIndicatorPolicy(r.folder ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void Listbox::ShowSelection() {
    auto* t = static_cast<QTreeWidget*>(Widget());
    // Otherwise itemSelectionChanged would fire partway through and UserSelectionChanged would
    // copy a half-shown selection back into the rows.
    QSignalBlocker block(t);
    for (QTreeWidgetItemIterator i(t); *i; ++i) {
        const int row = (*i)->data(0, kRowRole).toInt();
        (*i)->setSelected(row >= 0 && row < ListCount() && rows_[row].selected);
    }
}

// Throws away the tree's items and makes them again from rows_. Pointers to items held from before
// are dead afterwards, so the rest of the class refers to rows by number.
void Listbox::Rebuild() {
    auto* t = static_cast<QTreeWidget*>(Widget());
    QSignalBlocker block(t);
    t->setSelectionMode(SelectionType == 1 ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
    t->setRootIsDecorated(Hierarchical);
    t->setColumnCount(column_count_);
    t->clear();
    std::vector<QTreeWidgetItem*> parents;  // by depth
    for (int32_t i = 0; i < ListCount(); ++i) {
        // A row can be at most one level below the row before it: depth 3 directly after depth 0
        // is shown as a child. The depth stored in the row is not altered.
        const int32_t depth = std::min<int32_t>(rows_[i].depth, static_cast<int32_t>(parents.size()));
        // Cuts the chain back to this row's ancestors. With depths 0, 1, 1, 0, the second row of
        // depth 1 finds row 0 at the back again, and the last row finds an empty chain and goes to
        // the top level.
        parents.resize(depth);
        auto* it = depth == 0 ? new QTreeWidgetItem(t) : new QTreeWidgetItem(parents.back());
        it->setData(0, kRowRole, i);
        parents.push_back(it);
    }
    // A second pass, since ShowRow looks for the item by the row number stored in the first.
    for (int32_t i = 0; i < ListCount(); ++i) ShowRow(i);
    for (QTreeWidgetItemIterator i(t); *i; ++i) {
        const int row = (*i)->data(0, kRowRole).toInt();
        (*i)->setExpanded(rows_[row].expanded);
    }
    ShowSelection();
    ShowHeadings();
}

// ---- events and properties ----

void Listbox::Realize() {
    // With a heading the lines are the headings; without, they are rows.
    auto lines = detail::SplitItems(initial_value_);
    // Cleared once read, so a second Realize does not add the same rows again.
    initial_value_.clear();
    if (has_heading_) {
        for (size_t c = 0; c < lines.size(); ++c) SetHeading(static_cast<int32_t>(c), lines[c]);
    } else {
        for (auto& l : lines) AddRow(l);
    }
}

std::vector<std::string_view> Listbox::Events() const {
    return Plus(Control::Events(), {"Change", "DoubleClick", "ExpandRow", "CollapseRow", "SortColumn",
                                    "CellAction", "DragRow", "KeyDown"});
}

const PropertyTable& Listbox::Table() {
    // The lambda below captures the definition by value, so it keeps a copy of the base class's
    // Width functions.
    const PropertyDef& width = *Control::Table().Find("Width");
    // The other list entries choose looks that the stand-in leaves to Qt.
    static const PropertyTable table(
        &Control::Table(),
        {
            detail::Access("ColumnCount", &Listbox::SetColumnCount, &Listbox::ColumnCount),
            detail::Access("ColumnWidths", &Listbox::SetColumnWidths, &Listbox::ColumnWidths),
            detail::Access("HasHeading", &Listbox::SetHasHeading, &Listbox::HasHeading),
            // Read once the whole list is applied: HasHeading may come after it.
            Prop<Listbox>(
                "InitialValue", K::String,
                [](Listbox& l, const PropValue& v) { l.initial_value_ = std::get<std::string>(v); }),
            Member("SelectionType", &Listbox::SelectionType, &Listbox::Rebuild),
            Member("Hierarchical", &Listbox::Hierarchical, &Listbox::Rebuild),
            Member("EnableDrag", &Listbox::EnableDrag),
            // Headings follow the list's width.
            Prop<Listbox>(
                "Width", K::Integer,
                [width](Listbox& l, const PropValue& v) {
                    // The base setter goes first: ColumnWidth reads the list's width, and the
                    // headings would otherwise be laid out for the old one.
                    width.set(l, v);
                    l.ShowHeadings();
                },
                [](const Listbox& l) { return l.Width(); }),
            Kept("HeadingIndex", K::Integer),
            Kept("EnableDragReorder", K::Boolean),
            Kept("RequiresSelection", K::Boolean),
            Kept("ColumnsResizable", K::Boolean),
            Kept("AutoHideScrollbars", K::Boolean),
            Prop<Listbox>(
                "ScrollbarHorizontal", K::Boolean,
                [](Listbox& l, const PropValue& v) {
                    // True lets the scroll bar appear when the content needs it and does not force
                    // it to show. The widget's policy is itself the stored value, which the getter
                    // reads back.
                    static_cast<QTreeWidget*>(l.Widget())
                        ->setHorizontalScrollBarPolicy(std::get<bool>(v) ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
                },
                [](const Listbox& l) {
                    return static_cast<QTreeWidget*>(l.Widget())->horizontalScrollBarPolicy() !=
                           Qt::ScrollBarAlwaysOff;
                }),
            Prop<Listbox>(
                "ScrollBarVertical", K::Boolean,
                [](Listbox& l, const PropValue& v) {
                    static_cast<QTreeWidget*>(l.Widget())
                        ->setVerticalScrollBarPolicy(std::get<bool>(v) ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
                },
                [](const Listbox& l) {
                    return static_cast<QTreeWidget*>(l.Widget())->verticalScrollBarPolicy() !=
                           Qt::ScrollBarAlwaysOff;
                }),
            Kept("Border", K::Boolean),
            Kept("GridLinesHorizontal", K::Integer),
            Kept("GridLinesVertical", K::Integer),
            Kept("DefaultRowHeight", K::Integer),
            Kept("_ScrollWidth", K::Integer),
            Kept("_ScrollOffset", K::Integer),
        });
    return table;
}

}  // namespace gui

// ---- SortableListbox ----

namespace gui {

SortableListbox::SortableListbox() : Listbox("SortableListbox") {}

void SortableListbox::HeadingClicked(int32_t column) {
    if (column < 0 || column >= ColumnCount()) return;
    // A handler that returns true has dealt with the click. Otherwise the list is sorted by its
    // Type and Descending properties, and a repeated click does not turn the direction around as
    // in Listbox.
    if (!Raise("SortColumn", {column})) SortOn(column, Type, Descending);
}

// Rows first..last, d +1 ascending or -1 descending; answers true when the
// user cancelled. Both comparisons are strict, as the sort's users expect.
template <class Key>
bool SortableListbox::QuickSort(int32_t first, int32_t last, int32_t d, const Key& key) {
    // For a descending sort the two indexes swap ends and d turns the steps and index comparisons
    // around, so one loop serves both directions: smaller keys gather where i starts, at the
    // bottom of the list.
    int32_t i = d > 0 ? first : last, j = d > 0 ? last : first;
    const int32_t i0 = i, j0 = j;
    // The middle is rounded up: rows 0 to 3 take row 2. The key is copied, since the pivot's row
    // may be moved by the swaps that follow.
    const auto pivot = key(static_cast<int32_t>(std::ceil((i + j) / 2.0)));
    App* app = App::Current();
    // For the keys 3, 1, 2 ascending the pivot is 1. j moves from row 2 to row 1, rows 0 and 1 are
    // swapped to give 1, 3, 2, and the indexes pass each other at i = 1, j = 0. The left part has
    // one row and needs no work; the right part, rows 1 and 2, is sorted by the second call.
    while (d * j >= d * i) {
        while (key(i) < pivot) {
            i += d;
            Thread::Yield();
        }
        while (pivot < key(j)) {
            j -= d;
            Thread::Yield();
        }
        if (d * i <= d * j) {
            SwapRows(i, j);
            i += d;
            j -= d;
        }
        // Cancelling leaves the rows as the swaps so far have put them. No row is lost, since rows
        // change only in pairs.
        if (app && app->UserCancelled()) return true;
        Thread::Yield();
    }
    // min and max restore the first-to-last order that the parameters expect, because i0 and j0
    // are reversed in a descending sort. A cancel in this part skips the other.
    if (d * i0 < d * j && QuickSort(std::min(i0, j), std::max(i0, j), d, key)) return true;
    if (d * i < d * j0) return QuickSort(std::min(i, j0), std::max(i, j0), d, key);
    return false;
}

// Chooses a key by type: 0 compares text without regard to case, 1 numbers in the pages or size
// column, 2 dates. Other combinations leave the rows as they are. BeforeSort and AfterSort run
// even for an empty list or a cancelled sort, so work begun in one can be ended in the other.
void SortableListbox::SortOn(int32_t column, int32_t type, bool descending) {
    if (BeforeSort) BeforeSort();
    const int32_t d = descending ? -1 : 1, last = ListCount() - 1;
    if (last >= 0) {
        if (type == 0) {
            QuickSort(0, last, d, [&](int32_t r) { return detail::Q(Cell(r, column)).toCaseFolded(); });
        } else if (type == 1 && column == PagesColumn) {
            // A text that is no number counts as 0.
            QuickSort(0, last, d, [&](int32_t r) { return detail::Q(Cell(r, column)).trimmed().toDouble(); });
        } else if (type == 1 && column == SizeColumn && SizeKey) {
            try {
                QuickSort(0, last, d, [&](int32_t r) { return SizeKey(r); });
            } catch (...) {
                // A row whose file cannot be had ends the sort where it is.
            }
        } else if (type == 2) {
            // A text that is no date counts as now.
            QuickSort(0, last, d, [&](int32_t r) {
                const QString t = detail::Q(Cell(r, column));
                QDateTime when = QDateTime::fromString(t, Qt::ISODate);
                // ISO dates are tried first, then the short format of the user's locale, so the
                // same text may sort differently under another locale.
                if (!when.isValid()) when = QLocale().toDateTime(t, QLocale::ShortFormat);
                if (!when.isValid()) when = QDateTime::currentDateTime();
                return static_cast<double>(when.toSecsSinceEpoch());
            });
        }
    }
    if (AfterSort) AfterSort();
}

const PropertyTable& SortableListbox::Table() {
    static const PropertyTable table(&Listbox::Table(),
                                     {detail::Member("Type", &SortableListbox::Type),
                                      detail::Member("Descending", &SortableListbox::Descending)});
    return table;
}

}  // namespace gui
