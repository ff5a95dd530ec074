#include "plugin/dragdrop.h"

#include <cstring>

#include "afs/afs.h"
#include "plugin/runtime.h"

namespace {

fa_drag_block* block_of(fa_core_handle data) { return data && *data ? &(*data)->drag : nullptr; }

// The layer hands back the core record's token, checked on every message,
// so that a message after the record went finds nothing.
fa_drag_block* block_of(const drag_io_rec* io) {
    return block_of(fa_core_from_token(static_cast<int32_t>(reinterpret_cast<intptr_t>(io->reference))));
}

// A rectangle of the drag: the file's row, as the list draws it.
void row_rect(int16_t r[4], int32_t left, int32_t top, int32_t width, int32_t height) {
    r[0] = static_cast<int16_t>(top);
    r[1] = static_cast<int16_t>(left - 1);
    r[2] = static_cast<int16_t>(top + height);
    r[3] = static_cast<int16_t>(left + width - 16);
}

bool inside(const int16_t r[4], int32_t v, int32_t h) {
    return v >= r[0] && h >= r[1] && v < r[2] && h < r[3];
}

void track(fa_drag_block& b, const drag_io_rec& io) {
    const int32_t v = io.mouse[0], h = io.mouse[1];
    if (inside(b.drop_areas[0], v, h))
        b.zone = 1;
    else if (inside(b.drop_areas[1], v, h))
        b.zone = 2;
    else
        b.zone = 0;
}

}  // namespace

void fa_install_dragmgr_init(fa_core_handle data) {
    (void)data;
    afs_api_dragmgr_init(&fa_dragmgr_interface, reinterpret_cast<void*>(intptr_t{gCoreToken}), 1);
}

int32_t fa_dragmgr_interface_init(fa_core_handle data, int32_t window, int32_t x, int32_t y) {
    fa_drag_block* b = block_of(data);
    if (!b) return 0;
    b->start[0] = static_cast<int16_t>(y);
    b->start[1] = static_cast<int16_t>(x);
    afs_fcn_install_draghandlers(window, 7);
    return 0;
}

void fa_dragmgr_interface_setrect(fa_core_handle data, int32_t left, int32_t top, int32_t width,
                                  int32_t height) {
    fa_drag_block* b = block_of(data);
    if (!b) return;
    const long size = 4 * sizeof(int16_t);
    if (!b->rectangles) {
        b->rectangles = afs_api_NewHandleClear(size);
        if (!b->rectangles) return;
    } else {
        const long n = GetHandleSize(b->rectangles);
        SetHandleSize(b->rectangles, n + size);
        if (MemError() != noErr) return;
    }
    const long n = GetHandleSize(b->rectangles) / size;
    row_rect(reinterpret_cast<int16_t*>(*b->rectangles) + 4 * (n - 1), left, top, width, height);
}

void fa_dragmgr_set_area_to_drop(fa_core_handle data, int32_t left, int32_t top, int32_t width,
                                 int32_t height, bool area_a) {
    fa_drag_block* b = block_of(data);
    if (!b) return;
    int16_t* r = b->drop_areas[area_a ? 0 : 1];
    r[0] = static_cast<int16_t>(top + 1);
    r[1] = static_cast<int16_t>(left + 1);
    r[2] = static_cast<int16_t>(top + height - 2);
    r[3] = static_cast<int16_t>(left + width - 2);
}

uint8_t fa_dragmgr_get_status(fa_core_handle data) {
    fa_drag_block* b = block_of(data);
    return b ? b->status : 0;
}

void fa_dragmgr_return_fsspec(FSSpec* spec, fa_core_handle data) {
    fa_drag_block* b = block_of(data);
    if (spec && b) *spec = b->drop_location;
}

void fa_dragmgr_interface_dispose(fa_core_handle data) {
    fa_drag_block* b = block_of(data);
    if (!b) return;
    afs_api_chkndisposehandle(&b->rectangles);
    b->status = k_drag_status_removed;
    if (b->window) afs_api_force_remove_handlers(b->window);
    b->window = 0;
}

int32_t fa_start_the_drag(fa_core_handle data, int32_t left, int32_t top, int32_t width, int32_t height) {
    fa_drag_block* b = block_of(data);
    if (!b) return 0;
    // The press that began it: at the time the window's drags were first
    // followed, at the starting point.
    afs_drag_event event{b->install_ticks, {b->start[0], b->start[1]}};
    int16_t outline[4];
    row_rect(outline, left, top, width, height);
    uint32_t options = k_drag_opt_quiet | k_drag_opt_files;
    return afs_api_dnd_process_drag_thru_dragmgr(outline, &event, b->window, &options);
}

int32_t fa_dragmgr_interface(drag_io_rec* io) {
    if (!io) return 0;
    if (io->selector == k_drag_install) {
        io->flags = k_drag_flag_install | k_drag_flag_no_mark;
        return 0;
    }
    fa_drag_block* b = block_of(io);
    if (!b) return 0;
    switch (io->selector) {
        case k_drag_track:
            track(*b, *io);
            break;
        case k_drag_content_rect: {
            // The window's content, in window coordinates.
            int32_t width = 0, height = 0;
            appcore::rt_window_size(io->window, &width, &height);
            io->content_rect[0] = io->content_rect[1] = 0;
            io->content_rect[2] = static_cast<int16_t>(height);
            io->content_rect[3] = static_cast<int16_t>(width);
            break;
        }
        case k_drag_drop:
            b->status = k_drag_status_dropped_in;
            break;
        case k_drag_trashed:
            b->status = k_drag_status_trashed;
            break;
        case k_drag_promised:
            b->status = k_drag_status_promised;
            if (io->data) std::memcpy(&b->drop_location, io->data, sizeof b->drop_location);
            break;
        case k_drag_flavor_info: {
            const long n = b->rectangles ? GetHandleSize(b->rectangles) / long(4 * sizeof(int16_t)) : 0;
            if (io->index >= 0 && io->index < n)
                std::memcpy(io->outline, reinterpret_cast<int16_t*>(*b->rectangles) + 4 * io->index,
                            sizeof io->outline);
            io->creator = 0x4B564742;    // 'KVGB'
            io->file_type = 0x3F3F3F3F;  // '????'
            io->finder_flags = 0;
            break;
        }
        case k_drag_file_count:
            io->count = b->rectangles ? int32_t(GetHandleSize(b->rectangles) / long(4 * sizeof(int16_t))) : 0;
            break;
        case k_drag_installed:
            b->window = io->window;
            b->install_ticks = appcore::rt_ticks();
            b->status = k_drag_status_installed;
            break;
        default:
            break;
    }
    return 0;
}
