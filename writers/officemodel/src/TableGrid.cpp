#include "officemodel/TableGrid.h"

#include <utility>

#include "frame/document.h"
#include "frame/table_records.h"
#include "officemodel/CCommonUtilities.h"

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
    for (long t = 0; t < tableCount; ++t) {
        auto* table = reinterpret_cast<c_table*>(reinterpret_cast<char*>(*tables) +
                                                 t * static_cast<long>(c_table::kRecordSize));
        c_tableobject** frames = nullptr;
        table->get_table_info(&frames);
        short cells = 0;
        short rightEdge = 0;
        if (frames != nullptr && *frames != nullptr) {
            c_tableobject* frame = *frames;
            frame->setinterfacecallback(wrapper.GetCallback());
            frame->get_nth_record(1);
            cells = frame->getcells_in_table();
            tablefixframe fixed{};
            frame->gettablefixframe(&fixed);
            rightEdge = fixed.width;
        }
        c_cellinfo** cellInfo = nullptr;
        table->get_cell_info(&cellInfo);
        if (cellInfo != nullptr && *cellInfo != nullptr && cells > 0) {
            c_cellinfo* it = *cellInfo;
            it->setinterfacecallback(wrapper.GetCallback());
            it->get_nth_record(1);
            it->lockhandle();
            long available = it->gethandlesize() / (it->get_rec_size() > 0 ? it->get_rec_size() : 1);
            for (long c = 0; c < cells && c < available; ++c) {
                CheckAndAddGrid(wrapper, grid, it->getcell_left(), count);
                if (c != cells - 1) it->increment_rec_ptr();
            }
            it->unlockhandle();
        }
        CheckAndAddGrid(wrapper, grid, rightEdge, count);
    }
    wrapper.HUnlock(reinterpret_cast<char**>(tables));
    if (grid != nullptr) CCommonUtilities::SortLongHandleAscending(*grid, count);
    return 0;
}
