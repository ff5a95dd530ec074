// The conversion list's drag state and the drag layer's client: the drop
// areas of the main window, the files of a drag out and what happened to
// the last drag (the status byte of the core record's drag block).
#pragma once

#include <cstdint>

#include "afs/drag.h"
#include "plugin/core.h"

enum : uint8_t {
    k_drag_status_removed = 1,
    k_drag_status_promised = 2,
    k_drag_status_installed = 3,
    k_drag_status_trashed = 4,
    k_drag_status_dropped_in = 5,
};

void fa_install_dragmgr_init(fa_core_handle data);
int32_t fa_dragmgr_interface_init(fa_core_handle data, int32_t window, int32_t x, int32_t y);
void fa_dragmgr_interface_setrect(fa_core_handle data, int32_t left, int32_t top, int32_t width,
                                  int32_t height);
void fa_dragmgr_set_area_to_drop(fa_core_handle data, int32_t left, int32_t top, int32_t width,
                                 int32_t height, bool area_a);
uint8_t fa_dragmgr_get_status(fa_core_handle data);
void fa_dragmgr_return_fsspec(FSSpec* spec, fa_core_handle data);
void fa_dragmgr_interface_dispose(fa_core_handle data);
// The client routine; always 0.
int32_t fa_dragmgr_interface(drag_io_rec* io);
// Drags the files of the rows appended with fa_dragmgr_interface_setrect out
// of the window, from the row at this rectangle: 0 (also when no drag
// started) or 16384 when the drag layer failed.
int32_t fa_start_the_drag(fa_core_handle data, int32_t left, int32_t top, int32_t width, int32_t height);
