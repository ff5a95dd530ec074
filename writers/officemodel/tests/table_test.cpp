// Tables and cells built from delivered documents: row bands, grids, spans,
// vertical merges, borders, margins, number formats and disposal.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "mac/memory.h"
#include "officemodel/CCell.h"
#include "officemodel/CCellNumberFormat.h"
#include "officemodel/CTable.h"
#include "testkit/testkit.h"

namespace {

using cofif_build::CofifBuilder;

// Edges in the order add_cell takes them, vertical before horizontal: {0, 50, 20, 100} is a cell
// 20 high that runs from x 50 to x 100.
struct CellSpec {
    short top, left, bottom, right;
};
// End points of a border line, with x before y, the reverse of CellSpec. {0, 20, 50, 20, 1} runs
// along y 20 from x 0 to x 50 with width 1; hundredths holds the part of the width below one unit.
struct BorderSpec {
    short x1, y1, x2, y2;
    unsigned char width;
    unsigned char hundredths = 0;
};

// A document holding one table, and the table list built from it.
class TableFixture : public ::testing::Test {
  protected:
    void SetUp() override { start_ = tvmac_live_block_count(); }
    // The block count is compared last, so a test that makes host blocks of its own must release
    // them before its body ends. Both disposals must also return 0 when a test has already done
    // them itself.
    void TearDown() override {
        EXPECT_EQ(list_.DisposeTableList(), 0);
        EXPECT_EQ(cofif_dispose_document(document_), 0);
        EXPECT_EQ(tvmac_live_block_count(), start_) << "a host block outlived the table";
    }

    // Builds the document and reads its first table placeholder.
    long Read(const std::vector<CellSpec>& cells, const std::vector<BorderSpec>& borders = {},
              uint32_t word0 = 0, uint32_t word2 = 0, long** sharedGrid = nullptr) {
        // The document and the list stay in the fixture, because the tests look into both
        // afterwards. A second Read in one test needs both disposed of first, since document_ is
        // overwritten and list_ is initialised anew.
        CofifBuilder b(tv_host_callback);
        b.add_font("Helvetica", 0);
        auto& table = b.add_page().add_paragraph().add_table();
        table.set_floating(floating_);
        for (const CellSpec& c : cells) table.add_cell(c.top, c.left, c.bottom, c.right);
        for (const BorderSpec& x : borders)
            table.add_border(x.x1, x.y1, x.x2, x.y2, 1, x.width, 0, x.hundredths);
        long err = 0;
        document_ = b.build(&err);
        EXPECT_EQ(err, 0);
        cofif_ = reinterpret_cast<c_cofifdata*>(*document_);
        cofif_->get_object(&objects_);
        long index = -1;
        // The number of records is derived from the size of the block and bounds the search, which
        // ends at the first table placeholder because index is then no longer negative.
        long count =
            GetHandleSize(reinterpret_cast<Handle>(objects_)) / static_cast<long>(c_object::kRecordSize);
        for (long i = 0; i < count && index < 0; ++i)
            if (Object(i)->get_object_type() == c_object::kTable) index = i;
        EXPECT_GE(index, 0);
        // word0 fills bytes 0 to 3 and word2 bytes 8 to 11, in the machine's own byte order; the
        // other option bytes stay zero.
        std::memcpy(options_, &word0, 4);
        std::memcpy(options_ + 8, &word2, 4);
        list_.InitializeTableList(CWrapper(tv_host_callback));
        list_.SetSharedGrid(sharedGrid);
        return list_.ProcessTableFromCofif(cofif_, objects_, index, options_,
                                           Object(index)->get_text_buffer_location(), nullptr, &counter_);
    }
    // Records lie kRecordSize bytes apart, so the step is counted in bytes and not by the size of
    // c_object. The handle is dereferenced anew on each call; do not keep the result across
    // anything that can move or free the block.
    c_object* Object(long i) {
        return reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects_) + i * c_object::kRecordSize);
    }
    CTable* Table() { return list_.GetIndexTable(0); }
    CCellInformation Info(unsigned i) { return Table()->cells.GetIndexCell(i)->info; }
    std::vector<int16_t> Heights() {
        std::vector<int16_t> h;
        for (int i = 0; i < Table()->numberOfRows; ++i) h.push_back((*Table()->rows)[i].height);
        return h;
    }
    // These are grid lines, not columns: a table of two columns gives three values, such as 0, 50,
    // 100.
    std::vector<long> Grid() {
        std::vector<long> g;
        for (long i = 0; i < Table()->GridCount(); ++i) g.push_back(Table()->GridValue(i));
        return g;
    }
    // (top, left, row, merge state) of every cell in list order.
    std::vector<std::vector<int64_t>> Layout() {
        std::vector<std::vector<int64_t>> v;
        for (unsigned i = 0; i < Table()->cells.GetNumOfCells(); ++i) {
            CCellInformation c = Info(i);
            v.push_back({c.top, c.left, c.row, c.verticalMerge});
        }
        return v;
    }

    bool floating_ = false;  // whether the table Read builds floats
    long start_ = 0;
    char** document_ = nullptr;
    c_cofifdata* cofif_ = nullptr;
    c_object** objects_ = nullptr;
    unsigned char options_[236] = {};
    unsigned counter_ = 164;
    CTableList list_;
};

// The horizontal edges 0, 20 and 40 make two bands of height 20, and the vertical edges 0, 50 and
// 100 make two columns. Rows and columns count from 1, so the cell at left 50 is in column 2.
TEST_F(TableFixture, RowBandsAndSortedCells) {
    ASSERT_EQ(Read({{0, 0, 20, 50}, {0, 50, 20, 100}, {20, 0, 40, 50}, {20, 50, 40, 100}}), 0);
    ASSERT_EQ(list_.GetTableCount(), 1u);
    EXPECT_EQ(Heights(), (std::vector<int16_t>{20, 20}));
    EXPECT_EQ(Layout(), (std::vector<std::vector<int64_t>>{
                            {0, 0, 1, 0}, {0, 50, 1, 0}, {20, 0, 2, 0}, {20, 50, 2, 0}}));
    EXPECT_EQ(Grid(), (std::vector<long>{0, 50, 100}));
    EXPECT_EQ(Table()->numberOfColumns, 2);
    EXPECT_EQ(Table()->numberOfRows, 2);
    EXPECT_EQ(Table()->properties.numberOfCells, 4);
    EXPECT_EQ(Table()->cellGraphics, 1);
    EXPECT_EQ(Info(1).column, 2);
    EXPECT_EQ(Info(1).columnsSpannedCopy, 1);
}

// Heights are measured from 0 and not from the first cell: the empty band from 0 to 100 becomes
// row 1, which moves the cells at top 100 to row 2 and those at top 120 to row 3.
TEST_F(TableFixture, SpaceAboveTheFirstRowIsARow) {
    ASSERT_EQ(Read({{100, 0, 120, 50}, {100, 50, 120, 100}, {120, 0, 140, 50}, {120, 50, 140, 100}}), 0);
    EXPECT_EQ(Heights(), (std::vector<int16_t>{100, 20, 20}));
    EXPECT_EQ(Info(0).row, 2);
    EXPECT_EQ(Info(3).row, 3);
}

TEST_F(TableFixture, VerticalMergesGetContinuationCells) {
    // A spans two bands, D three.
    ASSERT_EQ(
        Read({{0, 0, 40, 50}, {0, 50, 20, 100}, {0, 100, 60, 150}, {20, 50, 40, 100}, {40, 0, 60, 100}}), 0);
    // A merged cell starts with state 1, and each further band it covers gets an extra cell: 2 in
    // between, 4 in the last band. D gives 1, 2, 4 and A, with two bands, 1, 4. The extra cells
    // keep the top and left of their origin but have row 0, and they stand in their band in order
    // of left edge. Five delivered cells thus become eight.
    EXPECT_EQ(Layout(), (std::vector<std::vector<int64_t>>{{0, 0, 1, 1},
                                                           {0, 50, 1, 0},
                                                           {0, 100, 1, 1},
                                                           {0, 0, 0, 4},
                                                           {20, 50, 2, 0},
                                                           {0, 100, 0, 2},
                                                           {40, 0, 3, 0},
                                                           {0, 100, 0, 4}}));
    EXPECT_EQ(Info(0).rowsSpanned, 2);
    EXPECT_EQ(Info(2).rowsSpanned, 3);
    // Index 3 continues A in the second band. It has no text and spans nothing itself, yet
    // columnsSpannedCopy is still 1, so the two span fields cannot stand in for each other.
    CCell* continuation = Table()->cells.GetIndexCell(3);
    EXPECT_TRUE(continuation->content.text.IsNil());
    EXPECT_EQ(continuation->info.rowsSpanned, 0);
    EXPECT_EQ(continuation->info.columnsSpanned, 0);
    EXPECT_EQ(continuation->info.columnsSpannedCopy, 1);
    // This cell runs from 0 to 100 and crosses the line at 50, hence two columns.
    EXPECT_EQ(Info(6).columnsSpanned, 2);
}

TEST_F(TableFixture, OwnGridColumnsAndSpans) {
    // The grid comes out as the left edges 0, 10 and 20 plus the outer edge 30. The last cell ends
    // at 25, which is neither, and that adds no line.
    ASSERT_EQ(Read({{0, 0, 20, 10}, {0, 10, 20, 30}, {20, 0, 40, 20}, {20, 20, 40, 30}, {40, 10, 60, 25}}),
              0);
    EXPECT_EQ(Grid(), (std::vector<long>{0, 10, 20, 30}));
    EXPECT_EQ(Table()->numberOfColumns, 3);
    // The cell from 10 to 30 starts on the second line and covers 10-20 and 20-30, so it has
    // column 2 and span 2. The last cell, whose right edge of 25 matches no line, is expected to
    // have span 3.
    struct {
        unsigned cell;
        int64_t column, span;
    } expect[] = {{1, 2, 2}, {2, 1, 2}, {3, 3, 1}, {4, 2, 3}};
    for (auto e : expect) {
        SCOPED_TRACE(e.cell);
        EXPECT_EQ(Info(e.cell).column, e.column);
        EXPECT_EQ(Info(e.cell).columnsSpanned, e.span);
    }
}

// With this option word and a grid handed in, the lines come from that grid and not from the
// cells. The table ends at 100, so 150 and 200 are dropped and three lines, or two columns,
// remain.
TEST_F(TableFixture, SharedGridIsCutAtTheTableEdge) {
    CWrapper w(tv_host_callback);
    char** h = nullptr;
    ASSERT_EQ(w.NewHandle(&h, 5 * sizeof(long)), 0);
    long values[5] = {0, 50, 100, 150, 200};
    std::memcpy(*h, values, sizeof(values));
    ASSERT_EQ(Read({{0, 0, 20, 50}, {0, 50, 20, 100}}, {}, 0x40000000, 0, reinterpret_cast<long**>(h)), 0);
    EXPECT_EQ(Grid(), (std::vector<long>{0, 50, 100}));
    EXPECT_EQ(Table()->numberOfColumns, 2);
    EXPECT_EQ(w.GetHandleSize(h), static_cast<long>(sizeof(values))) << "the page's grid is only read";
    // The grid belongs to the test. It is freed here, before TearDown disposes of the list, so the
    // list must neither free it nor read it while being disposed of.
    w.DisposeHandle(&h);
}

// No shared line lies at the table's right edge of 100. The line at 60 is kept, 200 is beyond the
// table, and 100 itself closes the grid, so the single cell covers 0-60 and 60-100.
TEST_F(TableFixture, SharedGridWithoutTheEdgeEndsAtTheEdge) {
    CWrapper w(tv_host_callback);
    char** h = nullptr;
    ASSERT_EQ(w.NewHandle(&h, 3 * sizeof(long)), 0);
    long values[3] = {0, 60, 200};
    std::memcpy(*h, values, sizeof(values));
    ASSERT_EQ(Read({{0, 0, 20, 100}}, {}, 0x40000000, 0, reinterpret_cast<long**>(h)), 0);
    EXPECT_EQ(Grid(), (std::vector<long>{0, 60, 100}));
    EXPECT_EQ(Info(0).columnsSpanned, 2);
    w.DisposeHandle(&h);
}

// The option word is the same as for a shared grid, but the handle is null; the lines must then
// come from the cells' own edges.
TEST_F(TableFixture, SpreadsheetModeWithoutCommonGridBuildsItsOwn) {
    ASSERT_EQ(Read({{0, 0, 20, 50}, {0, 50, 20, 80}}, {}, 0x40000000), 0);
    EXPECT_EQ(Grid(), (std::vector<long>{0, 50, 80}));
}

// A table with no cells is not an error. It has one row of height 0 and a column count of -1, so
// code that sizes or loops by the column count must allow for a negative value.
TEST_F(TableFixture, TableWithoutCells) {
    ASSERT_EQ(Read({}), 0);
    EXPECT_EQ(Table()->equalBorders, 0) << "no border lines";
    EXPECT_EQ(Heights(), (std::vector<int16_t>{0}));
    EXPECT_EQ(Table()->cells.GetNumOfCells(), 0u);
    EXPECT_EQ(Table()->numberOfColumns, -1);
}

TEST_F(TableFixture, BordersMatchExactly) {
    // Cell 0 lies below the line, cell 1 above it (rows: 10 comes before -10).
    ASSERT_EQ(Read({{10, 0, 30, 50}, {-10, 0, 10, 50}}, {{0, 10, 50, 10, 2},
                                                         {0, 10, 50, 10, 3},
                                                         {0, 10, 49, 10, 4},
                                                         {50, 10, 0, 10, 5},
                                                         {0, -10, 0, 10, 6}}),
              0);
    // Only a line with exactly the end points of an edge counts. The line of width 4 stops at 49
    // and that of width 5 runs from right to left, so neither is used. The line at y 10 serves two
    // cells, as the top of the lower and the bottom of the upper; the edges without a line keep
    // width 0.
    CCellInformation lower = Info(0), upper = Info(1);
    ASSERT_EQ(upper.top, -10);
    EXPECT_EQ(lower.topBorder.m_width, 2) << "the first of two equal lines";
    EXPECT_EQ(upper.bottomBorder.m_width, 2);
    EXPECT_EQ(upper.leftBorder.m_width, 6);
    EXPECT_EQ(upper.topBorder.m_width, 0);
    EXPECT_EQ(lower.bottomBorder.m_width, 0);
    EXPECT_EQ(lower.rightBorder.m_width, 0);
    EXPECT_EQ(Table()->equalBorders, 0);
}

// Whole units and hundredths stay in separate fields: 0 and 30 make a width of 0.30, 1 and 50 make
// 1.50. A whole width of 0 therefore does not mean that there is no border.
TEST_F(TableFixture, BorderWidthsKeepTheirHundredths) {
    ASSERT_EQ(Read({{0, 0, 20, 50}}, {{0, 0, 50, 0, 0, 30}, {0, 20, 50, 20, 1, 50}}), 0);
    const CCellInformation cell = Info(0);
    EXPECT_EQ(cell.topBorder.m_width, 0);
    EXPECT_EQ(cell.topBorder.m_widthHundredths, 30);
    EXPECT_EQ(cell.bottomBorder.m_width, 1);
    EXPECT_EQ(cell.bottomBorder.m_widthHundredths, 50);
    EXPECT_EQ(Table()->equalBorders, 0) << "the widths differ in hundredths";
}

TEST_F(TableFixture, EqualBordersAndMarginsAndFloatingData) {
    ASSERT_EQ(Read({{0, 0, 20, 50}}, {{0, 0, 50, 0, 1}, {0, 20, 50, 20, 1}}), 0);
    EXPECT_EQ(Table()->equalBorders, 1);
    // Margins: 16.16 values with the fraction divided by 65535.
    c_table** tables = nullptr;
    cofif_->get_table(&tables);
    c_cellinfo** cells = nullptr;
    (*tables)->get_cell_info(&cells);
    (*cells)->get_nth_record(1);
    (*cells)->set_internal_margins(FixedRect{0x00010000, 0x00008000, 0x00020000, 0});
    // SetCellInformation is called directly on the changed record, with an empty border list, so
    // that the margins can be checked without reading the table again. The rectangle's order is
    // left, top, right, bottom. The half, 0x8000, becomes 32768 / 65535, slightly more than 0.5,
    // and the comparison is fine enough to tell the two apart.
    CCellInformation info{};
    CBorderList none;
    none.InitializeBorderList(CWrapper(tv_host_callback));
    info.SetCellInformation(*cells, nullptr, -1, none);
    EXPECT_DOUBLE_EQ(info.marginLeft, 1.0);
    EXPECT_DOUBLE_EQ(info.marginTop, 32768.0 / 65535.0);
    EXPECT_DOUBLE_EQ(info.marginRight, 2.0);
    EXPECT_DOUBLE_EQ(info.marginBottom, 0.0);
}

// A floating table that carries no box of its own is drawn by its cells
// alone: its box's line has no colour (black would frame it).
TEST_F(TableFixture, FloatingTableWithoutABoxHasNoLine) {
    // This must come before Read, which passes the flag to the builder.
    floating_ = true;
    ASSERT_EQ(Read({{10, 10, 30, 60}}, {{10, 10, 60, 10, 1}}), 0);
    uint32_t line = 0;
    // The line value is the first four bytes of floatingData; copying them avoids any demand on
    // their alignment.
    std::memcpy(&line, Info(0).floatingData, sizeof line);
    EXPECT_EQ(line, 0x80FFFFFFu);
}

// Counts in the table frame that the records do not back are not trusted.
TEST_F(TableFixture, AnnouncedCountsBeyondTheRecords) {
    // One count is far too high and one is negative. The table has two cell records, so 30000 must
    // yield two cells and -5 none, and neither may make the processing fail.
    const short counts[] = {30000, -5};
    for (short announced : counts) {
        SCOPED_TRACE(announced);
        // This first pass with correct counts serves to build the document. Its list is thrown
        // away, the counts in the frame record are changed in place, and the same document is
        // processed a second time.
        Read({{0, 0, 20, 50}, {0, 50, 20, 100}}, {{0, 0, 100, 0, 1}});
        EXPECT_EQ(list_.DisposeTableList(), 0);
        c_table** tables = nullptr;
        cofif_->get_table(&tables);
        c_tableobject** frame = nullptr;
        (*tables)->get_table_info(&frame);
        (*frame)->get_nth_record(1);
        (*frame)->setcells_in_table(announced);
        (*frame)->setborders_in_table(announced);
        // The search has no upper bound; it relies on Read having found a table placeholder in
        // this document.
        long index = 0;
        while (Object(index)->get_object_type() != c_object::kTable) ++index;
        list_.InitializeTableList(CWrapper(tv_host_callback));
        ASSERT_EQ(list_.ProcessTableFromCofif(cofif_, objects_, index, options_, 0, nullptr, &counter_), 0);
        EXPECT_EQ(Table()->cells.GetNumOfCells(), announced > 0 ? 2u : 0u);
        EXPECT_EQ(list_.DisposeTableList(), 0);
        EXPECT_EQ(cofif_dispose_document(document_), 0);
        // The next round builds a new document, and after the last round TearDown must not dispose
        // of this one again.
        document_ = nullptr;
    }
}

// The document has only a text run and the objects handle is null. The result is success with a
// nil list, so a caller has to test IsNil and cannot go by the error code alone.
TEST_F(TableFixture, PlaceholderWithoutTableGivesNothing) {
    CofifBuilder b(tv_host_callback);
    b.add_page().add_paragraph().add_run("x", 0, 12);
    document_ = b.build();
    cofif_ = reinterpret_cast<c_cofifdata*>(*document_);
    list_.InitializeTableList(CWrapper(tv_host_callback));
    EXPECT_EQ(list_.ProcessTableFromCofif(cofif_, nullptr, 0, options_, 0, nullptr, &counter_), 0);
    EXPECT_TRUE(list_.IsNil());
}

TEST_F(TableFixture, FailedAllocationDropsTheTable) {
    // Read runs on the ordinary host, so the document is complete and only the table list meets
    // refusals later.
    Read({{0, 0, 20, 50}});
    ASSERT_EQ(list_.DisposeTableList(), 0);
    // The table list through a host that refuses after a few blocks.
    long index = -1;
    for (long i = 0; index < 0; ++i)
        if (Object(i)->get_object_type() == c_object::kTable) index = i;
    // Each budget lets one more allocation through, so the refusal strikes at a different step of
    // the construction. A larger budget may be enough for success, which is why the nil check
    // applies only to errors, while the block count must balance either way.
    for (long budget = 0; budget < 8; ++budget) {
        CTableList list;
        list.InitializeTableList(CWrapper(testkit::host::callback));
        long before = testkit::live_blocks();
        testkit::host::fail_after(budget);
        long err = list.ProcessTableFromCofif(cofif_, objects_, index, options_, 0, nullptr, &counter_);
        testkit::host::reset();
        if (err != 0) {
            EXPECT_TRUE(list.IsNil());
        }
        EXPECT_EQ(list.DisposeTableList(), 0);
        EXPECT_EQ(testkit::live_blocks(), before);
    }
}

// A cell list made by hand (no document).
class CellListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ = testkit::live_blocks();
        list_.InitializeCellList(CWrapper(testkit::host::callback));
    }
    void TearDown() override {
        EXPECT_EQ(list_.DisposeCellList(), 0);
        EXPECT_EQ(testkit::live_blocks(), start_);
    }
    // A cell whose text has the given paragraphs (none: no text at all).
    void Add(int64_t key, std::vector<std::string> paragraphs = {}) {
        // The hint serves as a tag that survives sorting: ten times the key plus the position at
        // insertion, so a third cell with key 1 gets 12. An ASSERT that fails in here ends only
        // this helper, not the test that called it.
        CWrapper w(testkit::host::callback);
        CCell cell;
        cell.InitializeCell(w);
        cell.info.sortKey = key;
        cell.headerFooterHint = key * 10 + static_cast<int64_t>(list_.GetNumOfCells());
        if (!paragraphs.empty()) {
            std::string all;
            // Each paragraph gets a space and a return, so "1,234" takes 7 characters. The
            // paragraph lengths below add the same 2; together they must cover the text exactly.
            for (const std::string& p : paragraphs) all += p + " \r";
            char** h = nullptr;
            ASSERT_EQ(w.NewHandle(&h, static_cast<long>(all.size())), 0);
            std::memcpy(*h, all.data(), all.size());
            ASSERT_EQ(cell.content.text.SetTextHandle(h), 0);
            // The text has its own copy by now, so the test's handle can go.
            w.DisposeHandle(&h);
            for (const std::string& p : paragraphs) {
                CParagraph para;
                para.InitializeParagraph(w);
                para.m_length = static_cast<uint32_t>(p.size() + 2);
                ASSERT_EQ(cell.content.text.m_paragraphs.AddParagraphToList(&para), 0);
            }
        }
        // The local cell is not disposed of, because the list takes over the blocks it holds and
        // frees them in DisposeCellList.
        ASSERT_EQ(list_.AddCellToList(&cell), 0);
    }
    long start_ = 0;
    CCellList list_;
};

TEST_F(CellListTest, SortIsBySortKeyAndNotStable) {
    Add(2);
    Add(2);
    Add(1);
    list_.SortCells();
    std::vector<int64_t> order;
    for (unsigned i = 0; i < 3; ++i) order.push_back(list_.GetIndexCell(i)->headerFooterHint);
    // The tags go in as 20, 21, 12. Exchanging the first cell with the last gives 12, 21, 20, so
    // the two cells with key 2 end up reversed, where a stable sort would keep 20 before 21.
    EXPECT_EQ(order, (std::vector<int64_t>{12, 21, 20}));
}

TEST_F(CellListTest, NestedTablesGoWithTheirCell) {
    CWrapper w(testkit::host::callback);
    Add(0, {"outer"});
    // A cell holding a one-table list, as area processing leaves it.
    char* block = nullptr;
    // The nested list must live in a host block, since disposing of the cell that holds it has to
    // release that block too; hence the placement new instead of a local object.
    ASSERT_EQ(w.NewPointer(&block, sizeof(CTableList)), 0);
    CTableList* nested = new (block) CTableList();
    nested->InitializeTableList(w);
    CTable inner;
    ASSERT_EQ(inner.InitializeTable(w), 0);
    CCell innerCell;
    innerCell.InitializeCell(w);
    ASSERT_EQ(inner.cells.AddCellToList(&innerCell), 0);
    ASSERT_EQ(nested->AddTableToList(&inner), 0);
    // Ownership passes to the cell here. The test must not dispose of nested, inner or innerCell
    // itself, or their blocks would be freed twice.
    list_.GetIndexCell(0)->content.tables = nested;
    EXPECT_EQ(list_.GetIndexCell(0)->GetCellAreaInformation().GetCellTableList()->GetTableCount(), 1u);
    // TearDown checks that disposing of the cells releases all of it.
}

TEST_F(CellListTest, NumberFormatRecordsPerCell) {
    Add(0, {"1,234"});
    Add(1, {"12", "34"});
    Add(2);
    unsigned char options[236] = {};
    unsigned counter = 164;
    // One paragraph with a number gets a recognised format. Two paragraphs still get a record, but
    // with kind -1, and a cell without text gets no record at all, so readers must handle both a
    // null pointer and -1.
    EXPECT_EQ(list_.PrepareNumberFormat(options, &counter), 0);
    CCellNumberFormat* one = list_.GetIndexCell(0)->GetNumberFormat();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->formatKind, 2);
    EXPECT_EQ(one->formatId, 3);
    CCellNumberFormat* two = list_.GetIndexCell(1)->GetNumberFormat();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->formatKind, -1);
    EXPECT_EQ(list_.GetIndexCell(2)->GetNumberFormat(), nullptr);
}

// A column's slashed dates share one order, which a day past 12 settles.
TEST_F(CellListTest, ColumnOfSlashedDatesSharesOneOrder) {
    struct Expect {
        int kind;
        int64_t month, day;
    };
    // Read alone, 01/03/2024 is month 1, day 3. With 13/03/2024 in the same column it becomes
    // month 3, day 1. If 03/13/2024 is there as well, the order stays month first and 13/03/2024
    // is no date, kind -1. Column 0 is off the grid, so its cells do not influence one another.
    struct ColumnCase {
        const char* name;
        std::vector<std::pair<int64_t, std::string>> cells;  // column, text
        std::vector<Expect> expected;
    } cases[] = {
        {"a day past 12 turns the column day first",
         {{1, "01/03/2024"}, {1, "13/03/2024"}, {1, "Opening"}},
         {{5, 3, 1}, {5, 3, 13}, {-1, 0, 0}}},
        {"two-digit years too", {{2, "02/03/24"}, {2, "25/12/24"}}, {{5, 3, 2}, {5, 12, 25}}},
        {"a month-first date keeps it month first",
         {{1, "01/03/2024"}, {1, "03/13/2024"}},
         {{5, 1, 3}, {5, 3, 13}}},
        {"both ways: the column stays as read",
         {{1, "01/03/2024"}, {1, "13/03/2024"}, {1, "03/13/2024"}},
         {{5, 1, 3}, {-1, 0, 0}, {5, 3, 13}}},
        {"another column is not swayed", {{1, "13/03/2024"}, {2, "01/03/2024"}}, {{5, 3, 13}, {5, 1, 3}}},
        {"cells off the grid are left alone",
         {{0, "13/03/2024"}, {0, "01/03/2024"}},
         {{-1, 0, 0}, {5, 1, 3}}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [column, text] : c.cells) {
            Add(static_cast<int64_t>(list_.GetNumOfCells()), {text});
            // Add knows nothing of columns, so the column is set on the cell just added, before
            // the formats are prepared.
            list_.GetIndexCell(list_.GetNumOfCells() - 1)->info.column = column;
        }
        unsigned char options[236] = {};
        unsigned counter = 164;
        EXPECT_EQ(list_.PrepareNumberFormat(options, &counter), 0);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(c.cells[i].second);
            const CCellNumberFormat* f = list_.GetIndexCell(static_cast<unsigned>(i))->GetNumberFormat();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->formatKind, c.expected[i].kind);
            // Month and day are compared only for kind 5; the zeros in the other rows of the table
            // are fillers.
            if (c.expected[i].kind != 5) continue;
            EXPECT_EQ(f->dateMonth, c.expected[i].month);
            EXPECT_EQ(f->dateDay, c.expected[i].day);
        }
        // Each case needs an empty list, or cells of the previous one would join its columns and
        // shift the indexes.
        EXPECT_EQ(list_.DisposeCellList(), 0);
        list_.InitializeCellList(CWrapper(testkit::host::callback));
    }
}

TEST_F(CellListTest, RefusedRecordLeavesTheCellWithout) {
    Add(0, {"5"});
    unsigned char options[236] = {};
    unsigned counter = 164;
    // The budget is set after Add, whose own allocations must succeed; the very next one is
    // refused. The error has to reach the caller, and the cell must keep a null format pointer.
    testkit::host::fail_after(0);
    EXPECT_NE(list_.PrepareNumberFormat(options, &counter), 0);
    testkit::host::reset();
    EXPECT_EQ(list_.GetIndexCell(0)->GetNumberFormat(), nullptr);
}

}  // namespace
