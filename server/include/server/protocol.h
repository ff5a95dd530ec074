// Wire format of the conversion connection: the 20-byte message header, the
// message classes, the request parts, the replies and the result codes, plus
// the options record in its 176-byte wire form and its 236-byte server form.
// Every number on the wire is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mac/errors.h"
#include "mac/utils.h"

namespace tvproto {

// ---- little-endian byte access (the caller guarantees the bytes exist) ----
inline uint32_t read_u32_le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void write_u32_le(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint16_t read_u16_le(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void write_u16_le(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint64_t read_u64_le(const uint8_t* p) {
    return uint64_t(read_u32_le(p)) | uint64_t(read_u32_le(p + 4)) << 32;
}
inline void write_u64_le(uint8_t* p, uint64_t v) {
    write_u32_le(p, uint32_t(v));
    write_u32_le(p + 4, uint32_t(v >> 32));
}

// ---- the message header ----
#pragma pack(push, 1)
struct MessageType {
    uint32_t msg_class;  // 0
    int32_t msg_type;    // 4: part number, reply kind, 0 in progress
    uint32_t msg_size;   // 8: payload bytes; cancel selector; result code of reply 24
    uint32_t msg_count;  // 12: records of part and reply 16
    uint32_t msg_value;  // 16: writer choice of part 36; warnings of reply 24
};
#pragma pack(pop)
static_assert(sizeof(MessageType) == 20);
static_assert(offsetof(MessageType, msg_type) == 4);
static_assert(offsetof(MessageType, msg_size) == 8);
static_assert(offsetof(MessageType, msg_count) == 12);
static_assert(offsetof(MessageType, msg_value) == 16);

constexpr size_t k_header_size = 20;

// Header to and from its 20 wire bytes.
void encode_header(const MessageType& h, uint8_t out[k_header_size]);
MessageType decode_header(const uint8_t in[k_header_size]);

// Message classes.
constexpr uint32_t k_class_reply = 0;
constexpr uint32_t k_class_request = 1;
constexpr uint32_t k_class_cancel = 8;
// Progress classes by engine stage 2..6.
constexpr uint32_t k_class_progress_stage2 = 3;
constexpr uint32_t k_class_progress_stage3 = 13;
constexpr uint32_t k_class_progress_stage4 = 4;
constexpr uint32_t k_class_progress_stage5 = 5;
constexpr uint32_t k_class_progress_stage6 = 7;
bool is_progress_class(uint32_t msg_class);
// The progress class of an engine stage, 0 for a stage that reports nothing.
uint32_t progress_class_for_stage(unsigned long stage);

// Request parts (msg_type of a class-1 header).
enum : int32_t {
    k_part_end = -1,
    k_part_options = 1,
    k_part_source = 2,
    k_part_destination = 3,
    k_part_discard = 5,
    k_part_password = 6,
    k_part_font1 = 8,
    k_part_font2 = 9,
    k_part_font5 = 10,
    k_part_font6 = 11,
    k_part_font3 = 12,
    k_part_font4 = 13,
    k_part_font7 = 14,
    k_part_font8 = 15,
    k_part_font_list = 16,
    k_part_web_page = 17,
    k_part_writer = 36,
    k_part_sheet = 37,
};
// The pointer slot (4..11) that keeps a substitution-font part, -1 for another part.
int font_part_slot(int32_t part);

// Replies (msg_type of a class-0 header).
constexpr int32_t k_reply_skipped_pages = 7;
constexpr int32_t k_reply_font_list = 16;
constexpr int32_t k_reply_result = 24;

// Writer choices of part 36 that the server resolves itself.
constexpr uint32_t k_writer_rtf = tvmac_fcc("RTF ");
constexpr uint32_t k_writer_utf16 = tvmac_fcc("UT16");

// ---- payload limits; a larger payload refuses the request ----
constexpr uint32_t k_path_max = 1024;          // parts 2 and 3, without a NUL
constexpr uint32_t k_wire_options_size = 176;  // part 1
constexpr uint32_t k_font_record_size = 440;   // one Document_fontlist record (part 16)
constexpr uint32_t k_font_records_max = 4096;  // records of one part 16
constexpr uint32_t k_sheet_info_size = 76;     // part 37
constexpr uint32_t k_html_data_size = 92;
constexpr uint32_t k_font_name_max = 256;     // parts 8..15: length byte + 255
constexpr uint32_t k_password_max = 4096;     // part 6 bytes
constexpr uint32_t k_web_page_max = 4096;     // part 17 bytes
constexpr uint32_t k_discard_max = 1u << 20;  // part 5 bytes

// ---- result codes ----
// The shared codes of mac/errors.h under the protocol's names;
// tv_error_message words each of them.
constexpr long k_ok = 0;
// Cancel flag found, or a progress send failed.
constexpr long k_err_cancelled = tv_err::kCancelled;
// Client side: a header read gave 0 or -1.
constexpr long k_err_connection_lost = tv_err::kServerGone;
// A part or header could not be read.
constexpr long k_err_receive = tv_err::kConnectionLost;
constexpr long k_err_engine_unbound = tv_err::kEngineNotBound;
// A part too large for its buffer.
constexpr long k_err_param = tv_err::kParam;
// No part 36, or an index outside the writer list.
constexpr long k_err_no_such_writer = tv_err::kNoSuchWriter;
// The source, or the destination file in its folder.
constexpr long k_err_file_not_found = tv_err::kFileNotFound;
constexpr long k_err_server_busy = tv_err::kServerBusy;
constexpr long k_err_timed_out = tv_err::kTimedOut;
// Checked before the engine reads anything: the source is a folder, a device
// or a pipe; the source cannot be read; the destination's folder does not
// exist; the destination's folder cannot be written.
constexpr long k_err_not_a_file = tv_err::kNotAFile;
constexpr long k_err_no_permission = tv_err::kPermission;
constexpr long k_err_folder_not_found = tv_err::kFolderNotFound;
constexpr long k_err_folder_not_writable = tv_err::kWriteDenied;

// ---- the options record ----
constexpr size_t k_options_size = 236;  // server form: 116 bytes + fifteen 8-byte slots
constexpr size_t k_option_fields_size = 116;
constexpr size_t k_slot_count = 15;
constexpr size_t k_slot_offset = 116;
constexpr size_t k_wire_slot_size = 4;
constexpr size_t slot_offset(size_t slot) { return k_slot_offset + 8 * slot; }
constexpr size_t wire_slot_offset(size_t slot) { return k_slot_offset + k_wire_slot_size * slot; }
static_assert(slot_offset(14) + 8 == k_options_size);
static_assert(wire_slot_offset(14) + 4 == k_wire_options_size);

// Field offsets the server reads or writes.
namespace opt {
constexpr size_t kind = 0;
constexpr size_t word4 = 4;
constexpr size_t word8 = 8;
constexpr size_t first_page = 16;
constexpr size_t last_page = 20;
constexpr size_t compression = 28;
constexpr size_t image_type = 40;
constexpr size_t byte45 = 45;
constexpr size_t word46 = 46;
constexpr size_t warnings = 48;
constexpr size_t colour_type = 52;
constexpr size_t progress_word = 56;  // the progress reference points here
constexpr size_t cancel_selector = 60;
constexpr size_t socket = 64;
constexpr size_t res84 = 84;
constexpr size_t res86 = 86;
constexpr size_t res88 = 88;
constexpr size_t image_type92 = 92;
constexpr size_t image_type96 = 96;
constexpr size_t word104 = 104;
constexpr size_t word108 = 108;
// Pointer slots.
constexpr size_t slot_skipped_pages = 1;
constexpr size_t slot_password = 2;
constexpr size_t slot_font_list = 3;
constexpr size_t slot_first_font = 4;
constexpr size_t slot_page_data = 12;
}  // namespace opt

// Kind-word bits.
namespace kind {
constexpr uint32_t word_processing = 0x1;
constexpr uint32_t only_images = 0x10;
constexpr uint32_t page_images = 0x20;
constexpr uint32_t extract_images = 0x800;
constexpr uint32_t extract_text = 0x1000;
constexpr uint32_t flowing = 0x4000;
constexpr uint32_t retain_layout = 0x8000;
constexpr uint32_t presentation = 0x800000;
constexpr uint32_t page_to_image = 0x2000000;
constexpr uint32_t static_form = 0x4000000;
constexpr uint32_t web_page = 0x8000000;
constexpr uint32_t spreadsheet = 0x40000000;
}  // namespace kind

constexpr uint32_t k_image_png = tvmac_fcc("PNGf");
constexpr uint32_t k_colour_rgb = tvmac_fcc("RGBf");

// Options record accessors over the 236-byte server form.
inline uint32_t opt_u32(const uint8_t* rec, size_t off) { return read_u32_le(rec + off); }
inline void set_opt_u32(uint8_t* rec, size_t off, uint32_t v) { write_u32_le(rec + off, v); }
inline void* opt_slot(const uint8_t* rec, size_t slot) {
    void* p;
    std::memcpy(&p, rec + slot_offset(slot), sizeof p);
    return p;
}
inline void set_opt_slot(uint8_t* rec, size_t slot, const void* p) {
    std::memcpy(rec + slot_offset(slot), &p, sizeof p);
}

}  // namespace tvproto
