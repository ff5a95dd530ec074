// The runtime's list box: rows of cells under optional headings, over a Qt
// tree widget that only shows the runtime's state.
//
// What the application relies on, which Qt's own widget does otherwise:
// - A row holds cells past ColumnCount; they keep data and are never shown.
// - ListIndex is the first selected row, -1 for none; setting it selects that
//   row alone. Every change of the selection, by code or user, raises Change
//   once, and only when the set of selected rows really changes.
// - Cell styles (bold, italic, alignment) belong to the row position: they
//   stay where they are when texts are set or rows are sorted.
// - In a hierarchical list, expanding a row (user or code) raises ExpandRow,
//   during which AddRow and AddFolder add children under that row;
//   collapsing deletes the children and raises CollapseRow.
// - A heading click raises SortColumn; unless it answers true, the runtime
//   sorts on that column, flipping the direction on each click, and shows its
//   own sort indicator.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/runtime.h"

namespace gui {

class Listbox : public Control {
  public:
    Listbox();

    int32_t ColumnCount() const { return column_count_; }
    void SetColumnCount(int32_t n);
    // Comma-separated widths in pixels, in column order; blanks and returns
    // around the numbers are ignored, missing widths share what is left.
    const std::string& ColumnWidths() const { return column_widths_; }
    void SetColumnWidths(std::string s);
    int32_t ColumnWidth(int32_t column) const;
    bool HasHeading() const { return has_heading_; }
    void SetHasHeading(bool on);
    std::string Heading(int32_t column) const;
    void SetHeading(int32_t column, std::string text);
    // 0 one row at a time, 1 several.
    int32_t SelectionType = 0;
    bool Hierarchical = false;
    bool EnableDrag = false;
    // 0 default, 1 left, 2 centre, 3 right.
    int32_t ColumnAlignment(int32_t column) const;
    void SetColumnAlignment(int32_t column, int32_t alignment);

    // Rows. AddRow and AddFolder append (or, inside ExpandRow, add under the
    // expanding row); LastIndex is the row last added.
    void AddRow(std::string text);
    void AddRow(const std::vector<std::string>& cells);
    void AddFolder(std::string text);
    void InsertRow(int32_t row, std::string text);
    // Removing a selected row raises Change.
    void RemoveRow(int32_t row);
    // Empties the list; raises Change when a row was selected.
    void DeleteAllRows();
    int32_t ListCount() const { return static_cast<int32_t>(rows_.size()); }
    int32_t LastIndex() const { return last_index_; }

    // Cells: any column from 0, past ColumnCount too. Out-of-range rows read
    // as empty and ignore writes.
    std::string Cell(int32_t row, int32_t column) const;
    void SetCell(int32_t row, int32_t column, std::string text);
    std::string Text() const { return Cell(FirstSelected(), 0); }
    Arg RowTag(int32_t row) const;
    void SetRowTag(int32_t row, Arg tag);
    Arg CellTag(int32_t row, int32_t column) const;
    void SetCellTag(int32_t row, int32_t column, Arg tag);
    // Cell types: 0 default, 1 normal, 2 check box, 3 editable.
    int32_t CellType(int32_t row, int32_t column) const;
    void SetCellType(int32_t row, int32_t column, int32_t type);
    bool CellCheck(int32_t row, int32_t column) const;
    // Setting a check mark by code raises nothing; a user's click on a check
    // box cell raises CellAction(row, column).
    void SetCellCheck(int32_t row, int32_t column, bool on);
    bool CellBold(int32_t row, int32_t column) const;
    void SetCellBold(int32_t row, int32_t column, bool on);
    bool CellItalic(int32_t row, int32_t column) const;
    void SetCellItalic(int32_t row, int32_t column, bool on);
    int32_t CellAlignment(int32_t row, int32_t column) const;
    void SetCellAlignment(int32_t row, int32_t column, int32_t alignment);
    const QImage& RowPicture(int32_t row) const;
    void SetRowPicture(int32_t row, QImage picture);

    // Selection.
    int32_t ListIndex() const { return FirstSelected(); }
    void SetListIndex(int32_t row);
    bool Selected(int32_t row) const;
    void SetSelected(int32_t row, bool on);
    int32_t SelCount() const;

    // Hierarchy.
    int32_t RowDepth(int32_t row) const;
    bool RowIsFolder(int32_t row) const;
    bool Expanded(int32_t row) const;
    void SetExpanded(int32_t row, bool on);

    // Sorting: SortedColumn -1 means unsorted; a column's direction is 1
    // ascending, -1 descending, 0 none shown.
    int32_t SortedColumn() const { return sorted_column_; }
    void SetSortedColumn(int32_t column);
    int32_t ColumnSortDirection(int32_t column) const;
    void SetColumnSortDirection(int32_t column, int32_t direction);
    // Sorts the rows on SortedColumn as text, keeping each row's cells,
    // tags, checks, picture and selection together.
    virtual void Sort();
    // What a click on a heading does.
    virtual void HeadingClicked(int32_t column);
    // Exchanges two rows' contents; styles stay at their positions. Used by
    // subclasses that sort in their own way.
    void SwapRows(int32_t a, int32_t b);

    int32_t ScrollPosition() const;
    void SetScrollPosition(int32_t row);

    std::vector<std::string_view> Events() const override;
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  protected:
    explicit Listbox(std::string class_name);
    void Realize() override;

  private:
    struct CellData {
        std::string text;
        Arg tag;
        int32_t type = 0;
        bool check = false;
    };
    struct Style {
        bool bold = false, italic = false;
        int32_t alignment = 0;
    };
    struct Row {
        std::vector<CellData> cells;
        Arg tag;
        QImage picture;
        bool selected = false;
        int32_t depth = 0;
        bool folder = false, expanded = false;
    };
    void Init();
    int32_t FirstSelected() const;
    CellData* At(int32_t row, int32_t column, bool grow);
    const CellData* At(int32_t row, int32_t column) const;
    Style* StyleAt(int32_t row, int32_t column, bool grow);
    const Style* StyleAt(int32_t row, int32_t column) const;
    void Insert(int32_t at, Row r);
    void AddUnder(Row r);
    // Removes rows [first, first + count); answers whether one was selected.
    bool Erase(int32_t first, int32_t count);
    int32_t EndOfChildren(int32_t row) const;
    void Rebuild();
    void ShowRow(int32_t row);
    void ShowSelection();
    void ShowHeadings();
    void UserSelectionChanged();
    void UserToggled(int32_t row, int32_t column, bool on);

    std::vector<Row> rows_;
    std::vector<std::vector<Style>> styles_;  // by row position
    int32_t column_count_ = 1;
    std::string column_widths_;
    bool has_heading_ = false;
    std::vector<std::string> headings_;
    std::vector<int32_t> column_alignment_;
    std::vector<int32_t> sort_direction_;
    int32_t sorted_column_ = -1;
    int32_t last_index_ = -1;
    int32_t expanding_ = -1;
    int32_t scroll_position_ = 0;
    std::string initial_value_;
};

// The application's list that sorts itself on a heading click: SortColumn
// goes to the owner first; unless it answers true, the rows are sorted on
// that column by Type (0 text, 1 number: page counts in PagesColumn, file
// sizes through SizeKey for SizeColumn, 2 date) in the Descending direction.
// The runtime's own sort never runs. The sort is an in-place quicksort that
// yields to the runtime's threads at every step and stops when the user
// cancels, leaving the order reached.
class SortableListbox : public Listbox {
  public:
    SortableListbox();
    int32_t Type = 0;
    bool Descending = false;
    int32_t PagesColumn = 1, SizeColumn = 6;
    // The size of the file of a row, for the size sort; throwing ends that
    // part of the sort quietly.
    std::function<double(int32_t row)> SizeKey;
    // Run around every sort, also a cancelled one.
    std::function<void()> BeforeSort, AfterSort;
    void HeadingClicked(int32_t column) override;
    void SortOn(int32_t column, int32_t type, bool descending);
    static const PropertyTable& Table();
    const PropertyTable& Properties() const override { return Table(); }

  private:
    template <class Key>
    bool QuickSort(int32_t first, int32_t last, int32_t d, const Key& key);
};

}  // namespace gui
