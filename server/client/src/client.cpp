/*
 * Client side of the conversion protocol: it finds the local server, presents its token, sends a
 * request as a series of headed parts and reads messages until the final result. The calls share
 * only the socket, so order matters: the token precedes the first header, the options part comes
 * first and the end part last. One connection carries one conversion, and a cancel travels on a
 * connection of its own.
 */
#include "client/client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/socket_io.h"

namespace tvclient {

using namespace tvproto;

// Fills out only when the read succeeds; on an error it is left untouched. An empty folder selects
// the default location.
long load_endpoint(endpoint* out, const std::string& folder) {
    server_info info;
    long rc = read_server_info(folder.empty() ? server_info_folder() : folder, &info);
    if (rc != 0) return rc;
    out->address = info.address;
    out->port = info.port;
    std::memcpy(out->token, info.token, k_token_size);
    return 0;
}

long open_connection(const endpoint& ep, int* fd, int timeout_ms) {
    *fd = -1;
    // All peers run on this machine; never connect elsewhere.
    if ((ep.address >> 24) != 127) return k_err_connection_lost;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return k_err_connection_lost;
    // Set before connect, because on Linux the send time-out also bounds the connection attempt.
    if (timeout_ms > 0) set_io_timeouts(s, timeout_ms);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ep.port);
    a.sin_addr.s_addr = htonl(ep.address);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        send_all(s, ep.token, k_token_size) != long(k_token_size)) {
        close(s);
        return k_err_connection_lost;
    }
    *fd = s;
    return 0;
}

// The header goes out even with a null payload, so size can describe data the caller sends itself,
// as the font list does, and value alone can carry the writer choice.
long send_part(int fd, int32_t part, const void* payload, uint32_t size, uint32_t count, uint32_t value) {
    MessageType h{k_class_request, part, size, count, value};
    if (send_header(fd, h) < 0) return k_err_connection_lost;
    if (payload && size && send_all(fd, payload, size) < 0) return k_err_connection_lost;
    return 0;
}

long read_header(int fd, MessageType* h) { return recv_header(fd, h) < 0 ? k_err_connection_lost : 0; }

// A short read counts as a lost connection; n of 0 succeeds without touching the socket.
long read_bytes(int fd, void* buffer, size_t n) {
    return our_recv(fd, buffer, long(n)) == long(n) ? 0 : k_err_connection_lost;
}

// The selector (1, 2, 4 or 8) travels in the size field. No reply is read, so 0 means only that
// the header was sent.
long send_cancel(const endpoint& ep, uint32_t selector) {
    int fd;
    long rc = open_connection(ep, &fd, 5000);
    if (rc != 0) return rc;
    rc = send_header(fd, MessageType{k_class_cancel, 0, selector, 0, 0}) < 0 ? k_err_connection_lost : 0;
    close(fd);
    return rc;
}

namespace {

// Length-prefixed bytes of a font name (at most 255 characters).
std::vector<uint8_t> pascal(const std::string& s) {
    size_t n = std::min<size_t>(s.size(), 255);
    std::vector<uint8_t> out(n + 1);
    out[0] = uint8_t(n);
    std::memcpy(out.data() + 1, s.data(), n);
    return out;
}

std::vector<uint8_t> utf16_le_with_zero(const std::u16string& s) {
    std::vector<uint8_t> out((s.size() + 1) * 2, 0);
    // Code units are written low byte first, and the zeroed last pair is the terminator: "A"
    // becomes 41 00 00 00.
    for (size_t i = 0; i < s.size(); ++i) write_u16_le(out.data() + 2 * i, s[i]);
    return out;
}

}  // namespace

long send_request(int fd, const request& req) {
    long rc;
    auto options = req.options;
    // Pointer slots of the wire form carry nothing.
    std::memset(options.data() + k_slot_offset, 0, k_wire_options_size - k_slot_offset);
    if ((rc = send_part(fd, k_part_options, options.data(), k_wire_options_size)) ||
        (rc = send_part(fd, k_part_source, req.source.data(), uint32_t(req.source.size()))) ||
        (rc = send_part(fd, k_part_destination, req.destination.data(), uint32_t(req.destination.size()))) ||
        (rc = send_part(fd, k_part_writer, nullptr, 0, 0, req.writer)))
        return rc;
    if (req.title) {
        auto t = utf16_le_with_zero(*req.title);
        if ((rc = send_part(fd, k_part_web_page, t.data(), uint32_t(t.size())))) return rc;
    }
    if (req.password) {
        auto p = utf16_le_with_zero(*req.password);
        if ((rc = send_part(fd, k_part_password, p.data(), uint32_t(p.size())))) return rc;
    }
    static const int32_t font_parts[8] = {k_part_font1, k_part_font2, k_part_font5, k_part_font4,
                                          k_part_font3, k_part_font6, k_part_font7, k_part_font8};
    // Each entry pairs with the part number at the same position: at i = 2, part font5 carries
    // fonts[4]. Changing one table alone would send names under the wrong part.
    static const int font_index[8] = {0, 1, 4, 3, 2, 5, 6, 7};  // the main client's order
    for (int i = 0; i < 8; ++i) {
        const std::string& f = req.fonts[size_t(font_index[i])];
        if (f.empty()) continue;
        auto p = pascal(f);
        if ((rc = send_part(fd, font_parts[i], p.data(), uint32_t(p.size())))) return rc;
    }
    if (req.font_list) {
        // A trailing partial record is dropped: 1000 bytes give 2 records, and 880 bytes are sent.
        // A present but empty list still sends its header, with count 0.
        uint32_t count = uint32_t(req.font_list->size() / k_font_record_size);
        if ((rc = send_part(fd, k_part_font_list, nullptr, k_font_record_size, count))) return rc;
        if (count && send_all(fd, req.font_list->data(), size_t(count) * k_font_record_size) < 0)
            return k_err_connection_lost;
    }
    if (req.sheet && (rc = send_part(fd, k_part_sheet, req.sheet->data(), uint32_t(req.sheet->size()))))
        return rc;
    return send_part(fd, k_part_end, nullptr, 0);
}

long read_answer(int fd, outcome* out, const std::function<bool(uint32_t)>& on_progress) {
    out->result = k_err_connection_lost;
    for (;;) {
        MessageType h;
        if (read_header(fd, &h) != 0) return out->result = k_err_connection_lost;
        if (h.msg_class != k_class_reply) {
            out->progress.push_back(h.msg_class);
            // A false answer from the callback ends the reading with the connection-lost code set
            // at the start.
            if (on_progress && !on_progress(h.msg_class)) return out->result;
            continue;
        }
        if (h.msg_type == k_reply_skipped_pages) {
            // count word then the page numbers; bounded by what a sane list holds
            if (h.msg_size < 4 || h.msg_size % 4 || h.msg_size > (1u << 24))
                return out->result = k_err_connection_lost;
            std::vector<uint8_t> b(h.msg_size);
            if (read_bytes(fd, b.data(), b.size())) return out->result = k_err_connection_lost;
            // The count is limited to the words really received: a 12-byte payload holds at most 2
            // page numbers, even if its count word says 5.
            uint32_t n = std::min<uint32_t>(read_u32_le(b.data()), h.msg_size / 4 - 1);
            out->skipped_pages.clear();
            for (uint32_t i = 0; i < n; ++i) out->skipped_pages.push_back(read_u32_le(&b[4 + 4 * i]));
        } else if (h.msg_type == k_reply_font_list) {
            // Here the size field is the length of one record, and the payload is count times
            // that; the limit is checked before the allocation.
            if (h.msg_size != k_font_record_size || h.msg_count > k_font_records_max)
                return out->result = k_err_connection_lost;
            out->font_list.assign(size_t(h.msg_count) * k_font_record_size, 0);
            if (read_bytes(fd, out->font_list.data(), out->font_list.size()))
                return out->result = k_err_connection_lost;
        } else if (h.msg_type == k_reply_result) {
            out->warnings = h.msg_value;
            // The result code occupies the size field; the cast through int32_t restores its sign,
            // so 0xFFFFECA0 becomes -4960.
            return out->result = long(int32_t(h.msg_size));
        }
    }
}

long convert(const endpoint& ep, const request& req, outcome* out, int timeout_ms,
             const std::function<bool(uint32_t)>& on_progress) {
    int fd;
    long rc = open_connection(ep, &fd, timeout_ms);
    if (rc != 0) return out->result = rc;
    // A server that refused the request early has answered before closing:
    // the answer is read even when sending the rest failed.
    send_request(fd, req);
    rc = read_answer(fd, out, on_progress);
    close(fd);
    return rc;
}

}  // namespace tvclient
