/*
 * Converts message headers to and from their byte form and maps progress stages and font parts to
 * the numbers used for them. A header is five 32-bit words at fixed offsets, so encoding and
 * decoding must keep the same field order.
 */
#include "server/protocol.h"

namespace tvproto {

void encode_header(const MessageType& h, uint8_t out[k_header_size]) {
    write_u32_le(out + 0, h.msg_class);
    // The cast keeps the bit pattern of a negative type, so -1 travels as 0xFFFFFFFF and
    // decode_header casts it back to -1.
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

// Covers the same five classes as is_progress_class, so a new stage has to be added to both.
// Stages outside 2 to 6 give 0.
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

// Slots run from 4 to 11; -1 marks a part that is no font and must be checked before indexing.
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

}  // namespace tvproto
