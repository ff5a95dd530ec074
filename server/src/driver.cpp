#include "server/driver.h"

#include <cstring>

#include "mac/memory.h"
#include "server/engine.h"
#include "server/option_rework.h"
#include "server/protocol.h"
#include "server/socket_io.h"

namespace tvserver {

using namespace tvproto;

static_assert(offsetof(conversion_options, kind) == opt::kind);
static_assert(offsetof(conversion_options, adv_options) == opt::word4);
static_assert(offsetof(conversion_options, write_options) == opt::word8);
static_assert(offsetof(conversion_options, compression) == opt::compression);
static_assert(offsetof(conversion_options, warnings) == opt::warnings);
static_assert(offsetof(conversion_options, client_word) == opt::progress_word);
static_assert(offsetof(conversion_options, cancel_selector) == opt::cancel_selector);
static_assert(offsetof(conversion_options, socket) == opt::socket);
static_assert(offsetof(conversion_options, word108) == opt::word108);
static_assert(offsetof(conversion_options, slots) == k_slot_offset);
static_assert(sizeof(conversion_options) == k_options_size);

std::atomic<uint64_t> app_request_cancel[4];

std::atomic<uint64_t>* cancel_flag(uint32_t selector) {
    switch (selector) {
        case 1:
            return &app_request_cancel[0];
        case 2:
            return &app_request_cancel[1];
        case 4:
            return &app_request_cancel[2];
        case 8:
            return &app_request_cancel[3];
        default:
            return nullptr;
    }
}

long progress_callback(unsigned long stage, unsigned long, void* reference) {
    uint32_t cls = progress_class_for_stage(stage);
    if (cls == 0 || reference == nullptr) return 0;
    // The reference is offset 56 of the options record: selector at +4, socket at +8.
    const auto* ref = static_cast<const uint8_t*>(reference);
    uint32_t selector = read_u32_le(ref + (opt::cancel_selector - opt::progress_word));
    int sock = int(read_u32_le(ref + (opt::socket - opt::progress_word)));
    if (auto* flag = cancel_flag(selector); flag && flag->exchange(0) != 0) return k_err_cancelled;
    if (send_header(sock, MessageType{cls, 0, 0, 0, 0}) < 0) return k_err_cancelled;
    return 0;
}

long convert_file(FSRef* source, FSRef* destination, conversion_options* options, long writer_index) {
    nuvik_iorec_block read_rec{}, write_rec{}, dispose_rec{};
    if (!g_engine.entry) return k_err_engine_unbound;
    auto* o = reinterpret_cast<uint8_t*>(options);

    const uint32_t k0 = options->kind;
    const bool images = (k0 & (kind::only_images | kind::page_images)) != 0;
    const filter_set& writers = images ? g_engine.image_writers : g_engine.writers;
    const fa_filters_record* writer = fa_filter_at(writers.list, writer_index);
    if (!writer) return k_err_no_such_writer;
    // Finder type and creator of the destination do not exist on this platform.

    set_proper_options_for_read(o, writer->name);

    const fa_filters_record* reader = fa_filter_at(g_engine.readers.list, 0);
    read_rec.file_ref = source;
    read_rec.options = options;
    if (reader) {
        read_rec.reader_piece0 = read_u32_le(reader->piece);
        read_rec.reader_piece1 = read_u32_le(reader->piece + 4);
        read_rec.reader_creator = reader->creator;
        read_rec.reader_type = reader->file_type;
        read_rec.reader_id = reader->translator;
    }
    read_rec.progress = reinterpret_cast<void*>(&progress_callback);
    read_rec.progress_ref = o + opt::progress_word;
    long rc = g_engine.entry(nuvik_sel::kRead, &read_rec, g_engine.readers.reference);
    if (rc != 0) return rc;

    rework_options_for_write(o, k0);

    write_rec.options = options;
    write_rec.dest_ref = destination;
    write_rec.writer_piece0 = read_u32_le(writer->piece);
    write_rec.writer_piece1 = read_u32_le(writer->piece + 4);
    write_rec.writer_creator = writer->creator;
    write_rec.writer_type = writer->file_type;
    std::memcpy(write_rec.writer_further, writer->further, sizeof write_rec.writer_further);
    write_rec.writer_id = writer->translator;
    write_rec.document = read_rec.document;
    write_rec.progress = read_rec.progress;
    write_rec.progress_ref = read_rec.progress_ref;
    // No mark is stored into the read document for image output: our
    // engine's document keeps its page count at that place, and the writers
    // learn the image kind from the kind word.
    rc = g_engine.entry(nuvik_sel::kWrite, &write_rec, writers.reference);

    // The dispose record names the document at offset 8.
    std::memcpy(reinterpret_cast<uint8_t*>(&dispose_rec) + 8, &read_rec.document, sizeof(void*));
    g_engine.entry(nuvik_sel::kDispose, &dispose_rec, writers.reference);
    return rc;
}

}  // namespace tvserver
