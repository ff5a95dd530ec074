// Release of text-edit records, their tables and the edit-records block.
// Every field read from a host block is checked against the block's size.
#include "frame/disposal.h"

#include <algorithm>
#include <vector>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/mac.h"

namespace {

using namespace tedit_layout;

// Bytes of a live handle's block, 0 otherwise.
size_t block_size(char** h) {
    Size size = tvmac_LiveHandleSize(h);
    return size > 0 && *h != nullptr ? static_cast<size_t>(size) : 0;
}

char** handle_at(char** block, size_t off) {
    if (off + 8 > block_size(block)) return nullptr;
    return tv::load_ptr<char**>(*block + off);
}

void clear_at(char** block, size_t off) {
    if (off + 8 <= block_size(block)) tv::store_ptr<char**>(*block + off, nullptr);
}

// When the field holds a handle, free it (selector 125) and clear the field.
long free_at(host_sel::callback_t cb, char** block, size_t off) {
    char** h = handle_at(block, off);
    if (h == nullptr) return 0;
    cofif_ourdisposehandle(cb, &h);
    clear_at(block, off);
    return 0;
}

long count_at(char** block, size_t off) {
    if (off + 4 > block_size(block)) return 0;
    return tv::read_i32_le(*block + off);
}

// One release walk: the records and tables it has entered, so that a record
// reached again through a cycle of tables is not entered twice, and a bound
// on nesting, so that a damaged chain cannot exhaust the stack.
struct Walk {
    static constexpr int kMaxDepth = 64;  // tables inside tables; real ones nest a few deep
    std::vector<char**> entered;
    int depth = 0;

    // False when the block was entered before or the walk is too deep.
    bool enter(char** block) {
        if (depth >= kMaxDepth || std::find(entered.begin(), entered.end(), block) != entered.end())
            return false;
        entered.push_back(block);
        return true;
    }
};

long release_table(host_sel::callback_t cb, char** table, Walk& walk);

void release_edit_record(host_sel::callback_t cb, char** rec, Walk& walk) {
    if (rec == nullptr || !walk.enter(rec)) return;
    ++walk.depth;
    if (IsHandleValid(rec)) cofif_ourhlock(cb, rec);
    for (size_t off : kFreedHandles1) free_at(cb, rec, off);

    char** runs = handle_at(rec, kRunsOff);
    long run_count = count_at(rec, kRunCountOff);
    for (long i = 0; i < run_count; ++i) {
        size_t entry = static_cast<size_t>(i) * kRunEntrySize;
        if (entry + kRunEntrySize > block_size(runs)) break;
        free_at(cb, runs, entry + kRunHandleOff);
    }
    free_at(cb, rec, kRunsOff);

    for (size_t off : kFreedHandles2) free_at(cb, rec, off);

    char** items = handle_at(rec, kItemsOff);
    long item_count = count_at(rec, kItemCountOff);
    for (long i = 0; i < item_count; ++i) {
        size_t entry = static_cast<size_t>(i) * kItemEntrySize;
        if (entry + kItemEntrySize > block_size(items)) break;
        char** item = handle_at(items, entry + kItemHandleOff);
        if (item == nullptr) continue;
        int16_t kind = tv::read_i16_le(*items + entry + kItemKindOff);
        if (kind == 2) {
            release_table(cb, item, walk);
            clear_at(items, entry + kItemHandleOff);
        } else if (kind == 4 || kind == 16) {
            free_at(cb, items, entry + kItemHandleOff);
        }
    }
    free_at(cb, rec, kItemsOff);

    if (char** chain = handle_at(rec, kChainOff)) {
        if (char** inner = handle_at(chain, 8)) {
            free_at(cb, inner, 4);
            free_at(cb, chain, 8);
        }
        free_at(cb, rec, kChainOff);
    }

    cofif_ourhunlock(cb, rec);
    char** local = rec;
    cofif_ourdisposehandle(cb, &local);
    --walk.depth;
}

long release_table(host_sel::callback_t cb, char** table, Walk& walk) {
    if (table == nullptr || !walk.enter(table)) return 0;
    release_edit_record(cb, handle_at(table, kTableEditOff), walk);
    for (size_t off : kTableHandles) free_at(cb, table, off);
    if (cb == nullptr) {  // no host to ask: free it through the platform
        if (IsHandleValid(table)) DisposeHandle(table);
        return 0;
    }
    char** local = table;
    long slot = 0;
    return cb(host_sel::kDisposeHandle, &local, &slot);
}

}  // namespace

void dispose_edit_record_of_kiv(host_sel::callback_t callback, tedit_rec** record) {
    Walk walk;
    release_edit_record(callback, reinterpret_cast<char**>(record), walk);
}

long dispose_table_handle(table_record** table, host_sel::callback_t callback) {
    Walk walk;
    return release_table(callback, reinterpret_cast<char**>(table), walk);
}

void dispose_all_edit_recs(filter_api_interface_io_rec* filter) {
    if (filter == nullptr || filter->edit_records == nullptr) return;
    host_sel::callback_t cb = filter->callback;
    char** block = static_cast<char**>(filter->edit_records);
    char** records[kEditRecordsCount] = {};
    for (size_t i = 0; i < kEditRecordsCount; ++i) records[i] = handle_at(block, i * 8);
    Walk walk;  // one walk: records that share a table are released once
    for (char** rec : records) release_edit_record(cb, rec, walk);
    free_at(cb, block, kEditRecordsFurtherOff);
}
