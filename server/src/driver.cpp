#include "server/driver.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "mac/memory.h"
#include "server/context.h"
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

std::atomic<uint64_t>* server_context::cancel_flag(uint32_t selector) {
    switch (selector) {
        case 1:
            return &cancel_flags[0];
        case 2:
            return &cancel_flags[1];
        case 4:
            return &cancel_flags[2];
        case 8:
            return &cancel_flags[3];
        default:
            return nullptr;
    }
}

namespace {

using clock_type = std::chrono::steady_clock;

// One conversion in the engine. Its progress callback gets only a reference
// into the options record, and the engine may call it from its poll thread
// beside the reading thread: the conversions are found by that reference.
struct conversion_job {
    server_context* ctx = nullptr;
    bool has_deadline = false;
    clock_type::time_point deadline;
    std::atomic<bool> expired{false};
    std::atomic<bool> stopped{false};  // a cancel was taken; every later point stops too
};

std::mutex g_jobs_mutex;
std::unordered_map<const void*, conversion_job*> g_jobs;

struct job_registration {
    job_registration(const void* reference, conversion_job* job) : reference_(reference) {
        std::lock_guard<std::mutex> lock(g_jobs_mutex);
        g_jobs[reference_] = job;
    }
    ~job_registration() {
        std::lock_guard<std::mutex> lock(g_jobs_mutex);
        g_jobs.erase(reference_);
    }
    job_registration(const job_registration&) = delete;
    job_registration& operator=(const job_registration&) = delete;

  private:
    const void* reference_;
};

// Whether the conversion of reference must stop now: its deadline passed, or
// (take_cancel) its cancel flag is set, which is then taken. Outside a
// conversion nothing stops.
bool must_stop(const void* reference, uint32_t selector, bool take_cancel) {
    std::lock_guard<std::mutex> lock(g_jobs_mutex);
    auto it = g_jobs.find(reference);
    if (it == g_jobs.end()) return false;
    conversion_job& job = *it->second;
    if (job.stopped.load()) return true;
    if (job.has_deadline && clock_type::now() >= job.deadline) {
        job.expired = true;
        job.stopped = true;
        return true;
    }
    if (take_cancel)
        if (auto* flag = job.ctx->cancel_flag(selector); flag && flag->exchange(0) != 0) {
            job.stopped = true;
            return true;
        }
    return false;
}

}  // namespace

long progress_callback(unsigned long stage, unsigned long, void* reference) {
    if (reference == nullptr) return 0;
    // The reference is offset 56 of the options record: selector at +4, socket at +8.
    const auto* ref = static_cast<const uint8_t*>(reference);
    uint32_t selector = read_u32_le(ref + (opt::cancel_selector - opt::progress_word));
    uint32_t cls = progress_class_for_stage(stage);
    // The deadline holds at every point; a cancel is taken at the reported
    // stages and at the engine's poll inside a page.
    if (must_stop(reference, selector, cls != 0 || stage == nuvik_stage::kPoll)) return k_err_cancelled;
    if (cls == 0) return 0;
    int sock = int(read_u32_le(ref + (opt::socket - opt::progress_word)));
    if (send_header(sock, MessageType{cls, 0, 0, 0, 0}) < 0) return k_err_cancelled;
    return 0;
}

long convert_file(server_context& ctx, FSRef* source, FSRef* destination, conversion_options* options,
                  long writer_index) {
    nuvik_iorec_block read_rec{}, write_rec{}, dispose_rec{};
    const engine_state& engine = ctx.engine;
    if (!engine.entry) return k_err_engine_unbound;
    auto* o = reinterpret_cast<uint8_t*>(options);
    conversion_job job;
    job.ctx = &ctx;
    if (ctx.settings.conversion_timeout_ms > 0) {
        job.has_deadline = true;
        job.deadline = clock_type::now() + std::chrono::milliseconds(ctx.settings.conversion_timeout_ms);
    }
    job_registration registration(o + opt::progress_word, &job);

    const uint32_t k0 = options->kind;
    const bool images = (k0 & (kind::only_images | kind::page_images)) != 0;
    const filter_set& writers = images ? engine.image_writers : engine.writers;
    const fa_filters_record* writer = fa_filter_at(writers.list, writer_index);
    if (!writer) return k_err_no_such_writer;
    // Finder type and creator of the destination do not exist on this platform.

    // The read rework clears the page-background byte, which the reader
    // must not see; the web-page writer reads the client's value.
    const uint8_t page_background = o[opt::byte45];
    set_proper_options_for_read(o, writer->name);
    // Form fields as their values in the text for the writers that make no
    // controls of them; set after the rework, whose masks are for the
    // caller's own choices.
    if (!images && conversion_kind::takes_static_form(reinterpret_cast<const char*>(writer->name + 1),
                                                      writer->name[0], options->kind))
        options->kind |= conversion_kind::kStaticForm;

    const fa_filters_record* reader = fa_filter_at(engine.readers.list, 0);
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
    long rc = engine.entry(nuvik_sel::kRead, &read_rec, engine.readers.reference);
    if (rc != 0) return job.expired ? k_err_timed_out : rc;

    rework_options_for_write(o, k0);
    o[opt::byte45] = page_background;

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
    rc = engine.entry(nuvik_sel::kWrite, &write_rec, writers.reference);

    // The dispose record names the document at offset 8.
    std::memcpy(reinterpret_cast<uint8_t*>(&dispose_rec) + 8, &read_rec.document, sizeof(void*));
    engine.entry(nuvik_sel::kDispose, &dispose_rec, writers.reference);
    return rc != 0 && job.expired ? k_err_timed_out : rc;
}

}  // namespace tvserver
