#include "server/request.h"

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/records.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "server/context.h"
#include "server/driver.h"
#include "server/engine.h"
#include "server/socket_io.h"

namespace tvserver {

using namespace tvproto;

namespace {

const int k_font_slots[] = {4, 5, 8, 7, 6, 10, 11, 9};
// A skipped-pages count beyond this is not believed.
constexpr uint32_t k_max_skipped_pages = 1u << 20;

struct request_state {
    server_context* ctx = nullptr;
    int sock = -1;
    uint8_t* options = nullptr;  // 236 bytes, a pointer block of ours
    char source[k_path_max + 1] = {};
    char destination[k_path_max + 1] = {};
    long writer_index = -1;
    uint8_t html_data[k_html_data_size] = {};
    uint8_t sheet_info[k_sheet_info_size] = {};
    Ptr page_title = nullptr;  // part 17
    uint32_t font_count = 0;
    long result = 0;
    const char* failed_path = nullptr;  // the path a check refused, for the log
    // Every part must have arrived by then: a client that trickles its
    // request byte by byte gives up its task place here.
    std::chrono::steady_clock::time_point deadline;
    bool timed_out = false;
};

// Receives n bytes by the request's deadline; n, -1 or k_recv_deadline_passed.
long receive_by_deadline(request_state& rq, void* buffer, long n) {
    long r = recv_until(rq.sock, buffer, n, rq.deadline);
    if (r == k_recv_deadline_passed) rq.timed_out = true;
    return r;
}

void free_slot(uint8_t* o, size_t slot) {
    if (Ptr p = static_cast<Ptr>(opt_slot(o, slot))) DisposePtr(p);
    set_opt_slot(o, slot, nullptr);
}

// Receives n bytes into the buffer; the result is the count or -1.
long receive(request_state& rq, void* buffer, uint32_t n) {
    return rq.result = receive_by_deadline(rq, buffer, long(n));
}

// Reads and drops n payload bytes.
long discard(request_state& rq, uint32_t n) {
    uint8_t chunk[4096];
    while (n > 0) {
        uint32_t k = n < sizeof chunk ? n : uint32_t(sizeof chunk);
        if (receive_by_deadline(rq, chunk, long(k)) != long(k)) return rq.result = -1;
        n -= k;
    }
    return rq.result = 0;
}

// A zero-filled pointer block for a part; when none can be had the payload is
// consumed so the next header is read from the right place.
Ptr receive_into_new_block(request_state& rq, size_t capacity, uint32_t n) {
    Ptr p = NewPtrClear(Size(capacity));
    if (!p) {
        discard(rq, n);
        return nullptr;
    }
    receive(rq, p, n);  // a partly received block is kept and freed with the request
    return p;
}

// True when the part's payload is larger than its place; such a request is refused.
bool oversized(const MessageType& h) {
    switch (h.msg_type) {
        case k_part_options:
            return h.msg_size > k_wire_options_size;
        case k_part_source:
        case k_part_destination:
            return h.msg_size > k_path_max;
        case k_part_discard:
            return h.msg_size > k_discard_max;
        case k_part_password:
            return h.msg_size > k_password_max;
        case k_part_font_list:
            return h.msg_size != k_font_record_size || h.msg_count > k_font_records_max;
        case k_part_web_page:
            return h.msg_size > k_web_page_max;
        case k_part_sheet:
            return h.msg_size > k_sheet_info_size;
        default:
            return font_part_slot(h.msg_type) >= 0 && h.msg_size > k_font_name_max;
    }
}

void receive_part(request_state& rq, const MessageType& h) {
    uint8_t* o = rq.options;
    switch (h.msg_type) {
        case k_part_options: {
            // Buffers stored by earlier parts would be lost when the slots are
            // cleared; free them first.
            dispose_slot_buffers(o);
            rq.font_count = 0;
            uint8_t wire[k_wire_options_size] = {};
            receive(rq, wire, h.msg_size);
            std::memcpy(o, wire, h.msg_size);
            // The client's 4-byte pointers never reach the engine.
            std::memset(o + k_slot_offset, 0, k_options_size - k_slot_offset);
            break;
        }
        case k_part_source:
            receive(rq, rq.source, h.msg_size);
            break;
        case k_part_destination:
            receive(rq, rq.destination, h.msg_size);
            break;
        case k_part_discard:
            discard(rq, h.msg_size);
            break;
        case k_part_password:
            free_slot(o, opt::slot_password);
            // Twice the size, so zero units always follow the password.
            set_opt_slot(o, opt::slot_password,
                         receive_into_new_block(rq, 2 * size_t(h.msg_size) + 2, h.msg_size));
            break;
        case k_part_font_list: {
            Handle old = static_cast<Handle>(opt_slot(o, opt::slot_font_list));
            if (old) DisposeHandle(old);
            set_opt_slot(o, opt::slot_font_list, nullptr);
            rq.font_count = 0;
            size_t bytes = size_t(h.msg_count) * k_font_record_size;
            Handle fl = NewHandleClear(Size(bytes));
            if (!fl) {
                discard(rq, uint32_t(bytes));
                break;
            }
            set_opt_slot(o, opt::slot_font_list, fl);
            rq.font_count = h.msg_count;
            rq.result = 0;
            for (uint32_t i = 0; i < h.msg_count; ++i)
                if (receive(rq, *fl + size_t(i) * k_font_record_size, k_font_record_size) < 0) break;
            break;
        }
        case k_part_web_page:
            if (rq.page_title) DisposePtr(rq.page_title);
            // Room for a zero UTF-16 unit after the title at an even offset.
            rq.page_title = receive_into_new_block(rq, (size_t(h.msg_size) + 1) / 2 * 2 + 2, h.msg_size);
            std::memcpy(rq.html_data, &rq.page_title, sizeof(void*));
            break;
        case k_part_writer:
            if (h.msg_value == k_writer_rtf)
                rq.writer_index = rq.ctx->engine.rtf_index;
            else if (h.msg_value == k_writer_utf16)
                rq.writer_index = rq.ctx->engine.utf16_index;
            else
                rq.writer_index = long(h.msg_value);
            break;
        case k_part_sheet:
            receive(rq, rq.sheet_info, h.msg_size);
            break;
        default:
            if (int slot = font_part_slot(h.msg_type); slot >= 0) {
                free_slot(o, size_t(slot));
                // A whole length-prefixed name always fits, whatever its length byte says.
                set_opt_slot(o, size_t(slot), receive_into_new_block(rq, k_font_name_max, h.msg_size));
            }
            break;
    }
}

OSStatus path_to_ref(const char* path, FSRef* ref) {
    if (!*path) return fnfErr;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path), ref, nullptr);
}

void run_conversion(request_state& rq) {
    uint8_t* o = rq.options;
    set_opt_u32(o, opt::socket, uint32_t(rq.sock));
    set_opt_u32(o, opt::warnings, 0);
    uint32_t k = opt_u32(o, opt::kind);
    if (k & kind::web_page) set_opt_slot(o, opt::slot_page_data, rq.html_data);
    if (k & kind::spreadsheet) set_opt_slot(o, opt::slot_page_data, rq.sheet_info);

    FSRef source, destination;
    // Checked before the read: a pipe or a device would hold the engine in
    // its first read, and an unwritable destination would be found only
    // after the whole read.
    long err = tvmac_CheckReadableFile(rq.source);
    if (err == k_ok) err = path_to_ref(rq.source, &source);
    if (err != k_ok) {
        rq.failed_path = rq.source;
    } else {
        err = tvmac_CheckFolderTakesFiles(rq.destination, nullptr, 0);
        if (err == k_ok) err = path_to_ref(rq.destination, &destination);
        if (err != k_ok) rq.failed_path = rq.destination;
    }
    if (err != k_ok) {
        rq.result = err;
        return;
    }
    rq.result = convert_file(*rq.ctx, &source, &destination, reinterpret_cast<conversion_options*>(o),
                             rq.writer_index);
}

void send_replies(request_state& rq) {
    uint8_t* o = rq.options;
    // The engine hands the skipped-pages list over in slot 1 and keeps no
    // reference to it: it is freed with the request's buffers. A count that
    // its block cannot hold is not believed.
    auto* skipped = static_cast<const uint8_t*>(opt_slot(o, opt::slot_skipped_pages));
    if (skipped && rq.result == 0) {
        uint32_t n = read_u32_le(skipped);
        Ptr block = reinterpret_cast<Ptr>(const_cast<uint8_t*>(skipped));
        bool sound = n <= k_max_skipped_pages &&
                     (!IsPointerValid(block) || GetPtrSize(block) >= Size(4 * (size_t(n) + 1)));
        static const uint8_t none[4] = {};
        uint32_t bytes = sound ? 4 * (n + 1) : 4;
        if (send_header(rq.sock, MessageType{k_class_reply, k_reply_skipped_pages, bytes, 0, 0}) < 0)
            rq.result = -1;
        else
            send_all(rq.sock, sound ? skipped : none, bytes);
    }
    Handle fonts = static_cast<Handle>(opt_slot(o, opt::slot_font_list));
    if (rq.font_count != 0 && rq.result == 0 && fonts && *fonts) {
        // The engine may have resized the handle; send only whole records that are there.
        uint32_t have = uint32_t(GetHandleSize(fonts) / Size(k_font_record_size));
        uint32_t count = rq.font_count < have ? rq.font_count : have;
        send_header(rq.sock, MessageType{k_class_reply, k_reply_font_list, k_font_record_size, count, 0});
        uint8_t record[k_font_record_size];
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(record, *fonts + size_t(i) * k_font_record_size, sizeof record);
            if (send_all(rq.sock, record, sizeof record) < 0) break;
        }
    }
    send_header(rq.sock, MessageType{k_class_reply, k_reply_result, uint32_t(int32_t(rq.result)), 0,
                                     opt_u32(o, opt::warnings)});
}

void log_result(const request_state& rq) {
    if (rq.result == 0) return;
    // Paths are the user's own; the password is never written anywhere.
    if (rq.failed_path)
        std::fprintf(stderr, "tessivarox-server: request for \"%s\": %ld (%s): \"%s\"\n", rq.source,
                     rq.result, tv_error_message(rq.result), rq.failed_path);
    else
        std::fprintf(stderr, "tessivarox-server: request for \"%s\": %ld (%s)\n", rq.source, rq.result,
                     tv_error_message(rq.result));
}

}  // namespace

void dispose_slot_buffers(uint8_t* o) {
    if (!o) return;
    if (Handle fl = static_cast<Handle>(opt_slot(o, opt::slot_font_list))) DisposeHandle(fl);
    set_opt_slot(o, opt::slot_font_list, nullptr);
    free_slot(o, opt::slot_password);
    free_slot(o, opt::slot_skipped_pages);
    for (int slot : k_font_slots) free_slot(o, size_t(slot));
}

void close_connection(int sock, int drain_ms) {
    shutdown(sock, SHUT_WR);
    // One deadline for the whole drain: a peer that trickles bytes cannot
    // hold the task longer than that.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(drain_ms);
    uint8_t sink[4096];
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) break;
        if (recv(sock, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
    }
    close(sock);
}

void ConvertFile(server_context& ctx, int sock, MessageType* header) {
    request_state rq;
    rq.ctx = &ctx;
    rq.sock = sock;
    rq.options = reinterpret_cast<uint8_t*>(NewPtrClear(Size(k_options_size)));
    const int request_ms =
        ctx.settings.request_timeout_ms > 0 ? ctx.settings.request_timeout_ms : ctx.settings.io_timeout_ms;
    rq.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request_ms);
    ctx.cancel_flags[0].store(0);
    if (!rq.options) {
        close(rq.sock);
        return;
    }

    for (;;) {
        if (header->msg_type == k_part_end) {
            ctx.converting.fetch_add(1);
            run_conversion(rq);
            // A large document leaves the allocator's arenas full of free
            // pages; once the last conversion is done they go back to the
            // system (while others run, the pages are still wanted).
            if (ctx.converting.fetch_sub(1) == 1) malloc_trim(0);
            break;
        }
        if (oversized(*header)) {
            // The stream can no longer be trusted: answer at once and stop reading.
            rq.result = k_err_param;
            break;
        }
        receive_part(rq, *header);
        const long got =
            rq.timed_out ? k_recv_deadline_passed : recv_header_until(rq.sock, header, rq.deadline);
        if (got < 0) {
            rq.result = got == k_recv_deadline_passed ? k_err_timed_out : -1;
            break;
        }
    }
    send_replies(rq);
    log_result(rq);

    dispose_slot_buffers(rq.options);
    DisposePtr(reinterpret_cast<Ptr>(rq.options));
    if (rq.page_title) DisposePtr(rq.page_title);
    close_connection(rq.sock, ctx.settings.drain_ms);
}

void ProcessClientRequest(client_thread_data* data) {
    ConvertFile(*data->context, data->socket, &data->first_header);
    delete data;
}

}  // namespace tvserver
