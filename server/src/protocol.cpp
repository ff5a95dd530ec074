#include "server/protocol.h"

namespace tvproto {

void encode_header(const MessageType& h, uint8_t out[k_header_size]) {
    write_u32_le(out + 0, h.msg_class);
    write_u32_le(out + 4, uint32_t(h.msg_type));
    write_u32_le(out + 8, h.msg_size);
    write_u32_le(out + 12, h.msg_count);
    write_u32_le(out + 16, h.msg_value);
}

MessageType decode_header(const uint8_t in[k_header_size]) {
    MessageType h;
    h.msg_class = read_u32_le(in + 0);
    h.msg_type = int32_t(read_u32_le(in + 4));
    h.msg_size = read_u32_le(in + 8);
    h.msg_count = read_u32_le(in + 12);
    h.msg_value = read_u32_le(in + 16);
    return h;
}

bool is_progress_class(uint32_t c) {
    return c == k_class_progress_stage2 || c == k_class_progress_stage3 || c == k_class_progress_stage4 ||
           c == k_class_progress_stage5 || c == k_class_progress_stage6;
}

uint32_t progress_class_for_stage(unsigned long stage) {
    switch (stage) {
        case 2:
            return k_class_progress_stage2;
        case 3:
            return k_class_progress_stage3;
        case 4:
            return k_class_progress_stage4;
        case 5:
            return k_class_progress_stage5;
        case 6:
            return k_class_progress_stage6;
        default:
            return 0;
    }
}

int font_part_slot(int32_t part) {
    switch (part) {
        case k_part_font1:
            return 4;
        case k_part_font2:
            return 5;
        case k_part_font3:
            return 6;
        case k_part_font4:
            return 7;
        case k_part_font5:
            return 8;
        case k_part_font6:
            return 9;
        case k_part_font7:
            return 10;
        case k_part_font8:
            return 11;
        default:
            return -1;
    }
}

const char* result_message(long code) {
    switch (code) {
        case k_ok:
            return "converted";
        case k_err_cancelled:
            return "conversion cancelled";
        case k_err_connection_lost:
            return "connection to the conversion server lost";
        case k_err_receive:
            return "the request could not be read";
        case k_err_engine_unbound:
            return "the reading engine is not loaded";
        case k_err_param:
            return "malformed request: a part is larger than its place";
        case k_err_no_such_writer:
            return "the writer named is not in the list";
        case k_err_file_not_found:
            return "file not found";
        case k_err_server_busy:
            return "the conversion server is busy: too many conversions at once, try again later";
        case k_err_timed_out:
            return "the request or its conversion took longer than the server allows";
        case k_err_not_a_file:
            return "the source is not a regular file";
        case k_err_no_permission:
            return "the source cannot be read";
        case k_err_folder_not_found:
            return "the destination folder does not exist";
        case k_err_folder_not_writable:
            return "the destination folder cannot be written";
        default:
            return "conversion failed";
    }
}

}  // namespace tvproto
