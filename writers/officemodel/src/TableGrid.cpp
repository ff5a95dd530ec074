#include "officemodel/TableGrid.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "frame/document.h"
#include "frame/table_records.h"
#include "officemodel/CCommonUtilities.h"

namespace {
// Whether two tables' column edges (ascending, as many in each) are one set
// of columns a few points apart: each edge lies nearer its own counterpart
// than half the narrowest column beside either.
bool SameColumns(const std::vector<long>& a, const std::vector<long>& b) {
    if (a.size() != b.size() || a.size() < 2) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        long room = std::numeric_limits<long>::max();
        for (const std::vector<long>* e : {&a, &b}) {
            if (i > 0) room = std::min(room, (*e)[i] - (*e)[i - 1]);
            if (i + 1 < e->size()) room = std::min(room, (*e)[i + 1] - (*e)[i]);
        }
        if (2 * std::labs(a[i] - b[i]) >= room) return false;
    }
    return true;
}

short Moved(const std::map<long, long>& to, short value) {
    const auto at = to.find(value);
    return at == to.end() ? value : static_cast<short>(at->second);
}

// Moves a table's cell edges, vertical rules and right edge onto another
// table's columns, so that the shared grid holds only those.
void MoveOntoColumns(const CWrapper& wrapper, c_table* table, c_tableobject* frame,
                     const std::map<long, long>& to) {
    if (frame != nullptr) {
        tablefixframe fixed{};
        frame->gettablefixframe(&fixed);
        fixed.h = Moved(to, fixed.h);
        fixed.width = Moved(to, fixed.width);
        frame->settablefixframe(&fixed);
    }
    c_cellinfo** cellInfo = nullptr;
    table->get_cell_info(&cellInfo);
    if (cellInfo != nullptr && *cellInfo != nullptr) {
        c_cellinfo* it = *cellInfo;
        it->setinterfacecallback(wrapper.GetCallback());
        it->lockhandle();
        const long records = it->gethandlesize() / std::max<long>(it->get_rec_size(), 1);
        for (long c = 0; c < records; ++c) {
            it->get_nth_record(static_cast<unsigned>(c + 1));
            it->setcell_left(Moved(to, it->getcell_left()));
            it->setcell_right(Moved(to, it->getcell_right()));
        }
        it->unlockhandle();
    }
    c_borderinfo** borderInfo = nullptr;
    table->get_border_info(&borderInfo);
    if (borderInfo != nullptr && *borderInfo != nullptr) {
        c_borderinfo* it = *borderInfo;
        it->setinterfacecallback(wrapper.GetCallback());
        const long records = it->gethandlesize() / std::max<long>(it->get_rec_size(), 1);
        for (long b = 0; b < records; ++b) {
            it->get_nth_record(static_cast<unsigned>(b + 1));
            it->setborder_stpt_xvalue(Moved(to, it->getborder_stpt_xvalue()));
            it->setborder_endpt_xvalue(Moved(to, it->getborder_endpt_xvalue()));
        }
    }
}
}  // namespace

long CheckAndAddGrid(CWrapper wrapper, long**& grid, long value, long& count) {
    if (grid != nullptr) {
        for (long i = 0; i < count; ++i)
            if ((*grid)[i] == value) return 0;
    }
    long err;
    if (grid == nullptr) {
        char** h = nullptr;
        err = wrapper.NewHandle(&h, static_cast<long>(sizeof(long)));
        if (err != 0) return err;
        grid = reinterpret_cast<long**>(h);
        count = 0;
    } else {
        long size = (count + 1) * static_cast<long>(sizeof(long));
        err = wrapper.SetHandleSize(reinterpret_cast<char**>(grid), &size);
        if (err != 0) return err;
    }
    (*grid)[count] = value;
    ++count;
    return 0;
}

void CCommonUtilities::SortLongHandleAscending(long* values, long count) {
    if (values == nullptr || count < 2) return;
    for (long i = 0; i < count - 1; ++i)
        for (long j = i + 1; j < count; ++j)
            if (values[j] < values[i]) std::swap(values[i], values[j]);
}

long SetTableGridValues(CWrapper wrapper, c_cofifdata* cofif, long**& grid) {
    c_table** tables = nullptr;
    cofif->get_table(&tables);
    if (tables == nullptr || *tables == nullptr) return 0;
    long tableCount =
        wrapper.GetHandleSize(reinterpret_cast<char**>(tables)) / static_cast<long>(c_table::kRecordSize);
    // An existing grid is refilled from its first value on.
    long count = 0;
    if (grid != nullptr) {
        long size = 0;
        if (wrapper.SetHandleSize(reinterpret_cast<char**>(grid), &size) != 0) return 0;
    }
    wrapper.HLock(reinterpret_cast<char**>(tables));
    // The columns of the table before and its top.
    std::vector<long> before;
    long beforeTop = 0;
    for (long t = 0; t < tableCount; ++t) {
        auto* table = reinterpret_cast<c_table*>(reinterpret_cast<char*>(*tables) +
                                                 t * static_cast<long>(c_table::kRecordSize));
        c_tableobject** frames = nullptr;
        table->get_table_info(&frames);
        short cells = 0;
        short rightEdge = 0;
        short top = 0;
        if (frames != nullptr && *frames != nullptr) {
            c_tableobject* frame = *frames;
            frame->setinterfacecallback(wrapper.GetCallback());
            frame->get_nth_record(1);
            cells = frame->getcells_in_table();
            tablefixframe fixed{};
            frame->gettablefixframe(&fixed);
            rightEdge = fixed.width;
            top = fixed.v;
        }
        c_cellinfo** cellInfo = nullptr;
        table->get_cell_info(&cellInfo);
        std::vector<long> edges;
        if (cellInfo != nullptr && *cellInfo != nullptr && cells > 0) {
            c_cellinfo* it = *cellInfo;
            it->setinterfacecallback(wrapper.GetCallback());
            it->get_nth_record(1);
            it->lockhandle();
            long available = it->gethandlesize() / (it->get_rec_size() > 0 ? it->get_rec_size() : 1);
            for (long c = 0; c < cells && c < available; ++c) {
                edges.push_back(it->getcell_left());
                if (c != cells - 1) it->increment_rec_ptr();
            }
            it->unlockhandle();
        }
        edges.push_back(rightEdge);
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        // A table continued from the page before (a sheet's page without its
        // head row, whose columns fall midway in the white between its
        // figures) stands where that one stood on its page, with its columns
        // a few points off: it takes that table's columns, else the grid
        // holds both sets and each kind of figure lands in two columns.
        if (!before.empty() && before != edges && std::labs(top - beforeTop) <= 1 &&
            SameColumns(before, edges)) {
            std::map<long, long> to;
            for (size_t i = 0; i < edges.size(); ++i) to[edges[i]] = before[i];
            MoveOntoColumns(wrapper, table, frames != nullptr ? *frames : nullptr, to);
            edges = before;
        }
        for (long edge : edges) CheckAndAddGrid(wrapper, grid, edge, count);
        before = edges;
        beforeTop = top;
    }
    wrapper.HUnlock(reinterpret_cast<char**>(tables));
    if (grid != nullptr) CCommonUtilities::SortLongHandleAscending(*grid, count);
    return 0;
}
