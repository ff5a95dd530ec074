// Release of the host's text-edit records and the table records that hang
// off them (the filter record's edit-records handle, byte 24).
#pragma once

#include <cstddef>

#include "frame/host_selectors.h"
#include "frame/plugin_records.h"

struct tedit_rec;     // host handle; fields at the offsets of tedit_layout
struct table_record;  // host handle; handles at 16, 24, its tedit_rec at 32

namespace tedit_layout {
constexpr size_t kFreedHandles1[] = {8, 24};
constexpr size_t kRunCountOff = 56;
constexpr size_t kRunsOff = 64;
constexpr size_t kRunEntrySize = 56;
constexpr size_t kRunHandleOff = 44;
constexpr size_t kFreedHandles2[] = {32, 48, 80};
constexpr size_t kItemCountOff = 88;
constexpr size_t kItemsOff = 96;
constexpr size_t kItemEntrySize = 24;
constexpr size_t kItemHandleOff = 0;
constexpr size_t kItemKindOff = 16;
constexpr size_t kChainOff = 112;
constexpr size_t kSize = 120;
constexpr size_t kTableHandles[] = {16, 24};
constexpr size_t kTableEditOff = 32;
constexpr size_t kTableSize = 40;
constexpr size_t kEditRecordsCount = 5;
constexpr size_t kEditRecordsFurtherOff = 70;
constexpr size_t kEditRecordsSize = 78;
}  // namespace tedit_layout

// Releases one text-edit record and everything it owns; a null record does
// nothing. The caller's variable is not cleared.
void dispose_edit_record_of_kiv(host_sel::callback_t callback, tedit_rec** record);
// Releases a table record and its edit record; returns the host's answer to
// freeing the table record's handle.
long dispose_table_handle(table_record** table, host_sel::callback_t callback);
// Releases the five edit records of the edit-records block and its further
// handle; nothing when the filter record has none.
void dispose_all_edit_recs(filter_api_interface_io_rec* filter);
