// The conversion server's client in the plug-in: the request is sent and
// the replies read by a worker thread while the calling thread waits,
// delivering the window's events, until the worker is done or the user
// cancels.
#include "plugin/server_client.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "client/client.h"
#include "plugin/conversion.h"
#include "plugin/docinfo.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/progress.h"
#include "plugin/runtime.h"
#include "plugin/toolbar_item.h"

namespace {

constexpr uint32_t k_spreadsheet = conversion_kind::kSpreadsheet;
constexpr long k_no_server = -1;
constexpr const char* k_server_program = "tessivarox-server";

std::mutex g_mu;
int g_worker_fd = -1;                   // the worker's connection, for a cancel to end its read
std::atomic<bool> g_converting{false};  // a conversion is under way
std::atomic<bool> g_cancel_sent{false};
fa_server_starter g_starter;
pid_t g_server_pid = 0;

using appcore::progress;

bool has_prefix(const unsigned char* name, const char* prefix) { return fa_name_has_prefix(name, prefix); }

void set_worker_fd(int fd) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_worker_fd = fd;
}

// Ends a read the worker is blocked in.
void end_worker_read() {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_worker_fd >= 0) shutdown(g_worker_fd, SHUT_RDWR);
}

// One cancel message per conversion: the server keeps a cancel that finds
// no conversion for the next one.
void send_server_cancel() {
    if (g_cancel_sent.exchange(true)) return;
    tvclient::endpoint ep;
    if (tvclient::load_endpoint(&ep) == 0) tvclient::send_cancel(ep, 1);
}

// A length-prefixed UTF-8 text as at most capacity-1 UTF-16 units and a 0.
void to_utf16(const unsigned char* text, size_t max_bytes, uint16_t* out, long capacity) {
    unsigned char p[256] = {0};
    p[0] = uint8_t(text[0] < max_bytes ? text[0] : max_bytes);
    std::memcpy(p + 1, text + 1, p[0]);
    convertUTF8toUTF16(p, out, capacity);
}

bool server_alive() {
    return g_server_pid > 0 && waitpid(g_server_pid, nullptr, WNOHANG) == 0 && kill(g_server_pid, 0) == 0;
}

// The server program beside the application, started in a session of its
// own so that it outlives the application's terminal; it writes its
// information file when it listens. Waits at most 2 seconds for it to
// answer.
void launch_server() {
    const std::string program = fa_app_folder() + "/" + k_server_program;
    if (access(program.c_str(), X_OK) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return;
    g_server_pid = pid;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        tvclient::endpoint ep;
        int fd;
        if (tvclient::load_endpoint(&ep) == 0 && tvclient::open_connection(ep, &fd, 1000) == 0) {
            close(fd);
            return;
        }
        if (!server_alive()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The request of the conversion as the server reads it.
long make_request(const tparam& p, tvclient::request* req) {
    const conversion_options* o = p.conv_options;
    std::memcpy(req->options.data(), o, tvproto::k_option_fields_size);
    char path[tvproto::k_path_max + 1];
    if (!fa_spec_path(&p.source_spec, path, sizeof path)) return fnfErr;
    req->source = path;
    if (!fa_spec_path(&p.dest_spec, path, sizeof path)) return fnfErr;
    req->destination = path;
    req->writer = uint32_t(p.dest_index);
    if (auto* pw = static_cast<const uint16_t*>(o->slots[conversion_slot::kPassword])) {
        req->password.emplace();
        for (long i = 0; i < long(tvproto::k_password_max / 2) && pw[i]; ++i) req->password->push_back(pw[i]);
    }
    for (int i = 0; i < 8; ++i)
        if (auto* f = static_cast<const unsigned char*>(o->slots[conversion_slot::kSubstFontFirst + i]))
            req->fonts[size_t(i)].assign(reinterpret_cast<const char*>(f + 1), f[0]);
    if (Handle fonts = static_cast<Handle>(o->slots[conversion_slot::kFontList])) {
        size_t n = size_t(GetHandleSize(fonts)) / sizeof(Document_fontlist);
        if (n > tvproto::k_font_records_max) n = tvproto::k_font_records_max;
        req->font_list.emplace(*fonts, *fonts + n * sizeof(Document_fontlist));
    }
    if (p.send_formula) {
        req->sheet.emplace();
        std::memcpy(req->sheet->data(), &p.formula_block, sizeof p.formula_block);
    }
    return 0;
}

// The font list the server sends back: each record over the one it stands
// for, never past the list.
void take_font_list(const tparam& p, const std::vector<uint8_t>& records) {
    Handle fonts = static_cast<Handle>(p.conv_options->slots[conversion_slot::kFontList]);
    if (!fonts || records.empty()) return;
    size_t n = std::min(size_t(GetHandleSize(fonts)), records.size()) / sizeof(Document_fontlist);
    std::memcpy(*fonts, records.data(), n * sizeof(Document_fontlist));
}

}  // namespace

void fa_set_server_starter(fa_server_starter starter) { g_starter = std::move(starter); }
pid_t fa_launched_server() { return server_alive() ? g_server_pid : 0; }

void killAndLaunchServer(bool keep_running) {
    if (g_starter) {
        g_starter();
        return;
    }
    // Only a server this process started is ended: another user's or
    // another session's program is none of the plug-in's business.
    if (server_alive()) {
        if (keep_running) return;
        kill(g_server_pid, SIGTERM);
        waitpid(g_server_pid, nullptr, 0);
        g_server_pid = 0;
    }
    launch_server();
}

long connect_to_server(int* fd) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        tvclient::endpoint ep;
        if (tvclient::load_endpoint(&ep) == 0 && tvclient::open_connection(ep, fd) == 0) return 0;
        if (attempt == 0) killAndLaunchServer(false);
    }
    *fd = -1;
    return k_no_server;
}

long ConverFileThread(tparam* p) {
    std::atomic<uint8_t>& cancel = progress().cancel_flag;
    int fd = -1;
    long result = 0;
    tvclient::outcome out;
    tvclient::request req;
    if (connect_to_server(&fd) != 0) {
        result = k_no_server;
    } else if ((result = make_request(*p, &req)) == 0) {
        set_worker_fd(fd);
        // A cancel that came while connecting ends the read at once.
        if (cancel.load()) shutdown(fd, SHUT_RDWR);
        const bool sent = tvclient::send_request(fd, req) == 0;
        // A server that refused the request early has answered before
        // closing: its answer is read even when sending failed.
        result = tvclient::read_answer(fd, &out, [&](uint32_t) { return cancel.load() == 0; });
        if (!sent && result == tvproto::k_err_connection_lost) result = k_no_server;
        if (cancel.load()) result = k_fa_cancelled;
        set_worker_fd(-1);
        fa_skip_pages_text(out.skipped_pages.data(), out.skipped_pages.size());
        take_font_list(*p, out.font_list);
        g_warnings = out.warnings;
    }
    if (fd >= 0) close(fd);
    p->result = result;
    // The waiting thread sees the result and ends the window's loop itself:
    // windows are the GUI thread's alone.
    return result;
}

long fa_convert_file_using_server(fa_core_handle data, const FSSpec* dest, int32_t id, std::string* log,
                                  bool want_log, bool batch) {
    clear_string(skip_page_sring, sizeof skip_page_sring);
    if (log) log->clear();
    if (!data || !dest) return 0;
    fa_plug_in_info* e = batch ? fa_batch_entry(data) : fa_find_entry(data, id);
    if (!e) return 0;
    fa_core_record& c = **data;
    // The options the open-for-reading step left; made here when it was
    // not called.
    if (!c.options) {
        c.source = e->file_spec;
        if (long rc = batch ? fa_build_conversion_options(data, e, true, &c.options)
                            : fa_create_file_options(data, id))
            return rc;
    }
    conversion_options* o = c.options;
    tparam p{};
    p.source_spec = c.source;
    p.dest_spec = *dest;
    p.conv_options = o;
    p.dest_index = e->dest_filter_index;
    o->cancel_selector = 1;
    o->client_word = uint32_t(id);
    if (appcore::fb_isIOSon()) {
        o->kind &= ~0x200000u;
        o->adv_options |= 0x800000u;
        o->image_type = tvmac_fcc("PNGf");
        o->resolution = 72;
    }
    const fa_conversion_info* settings = fa_cvif(data);
    if (settings) {
        if (settings->skip_pages) o->kind |= conversion_kind::kSkipPages;
        if (o->kind & k_spreadsheet) {
            constexpr uint32_t bits = 0x80000 | 0x100000 | 0x200000;
            o->write_options = (o->write_options & ~bits) | (settings->write_options & bits);
            p.send_formula = true;
            p.formula_block.year = settings->year;
            if (settings->cust_curr[0]) to_utf16(settings->cust_curr, 3, p.formula_block.currency, 4);
            to_utf16(e->sheet_name, 255, p.formula_block.sheet_name, 32);
        }
    }
    if (fa_othr(data)) o->adv_options &= ~0x100000u;
    if (e->source_object_type != k_object_gr) {
        unsigned char name[256] = {0};
        fa_retrieve_application_name(data, k_filters_document_writers, e->dest_filter_index, name);
        o->adv_options |= 0x1;
        if (name[0]) {
            if (has_prefix(name, "Microsoft PPT 2007") || has_prefix(name, "Microsoft Word 2007") ||
                has_prefix(name, "Microsoft Excel 2007"))
                o->word12 |= 0x1;
            if (has_prefix(name, "Appleworks")) o->adv_options &= ~0x1u;
            if (has_prefix(name, "Rich") || has_prefix(name, "Microsoft Word")) o->word104 |= 0x10;
            fa_set_proper_options(o, name);
            o->word104 |= batch ? (settings ? settings->more_adv_opt : 0) : e->more_adv_options;
            fa_set_new_options(settings, o);
        }
        if (settings && (o->adv_options & 0x4) && !(e->tfl_options & 0x8) && (settings->tfl_options & 0x1))
            reset_tfl_fonts(static_cast<char**>(o->slots[conversion_slot::kFontList]));
    }

    long result;
    appcore::progress_record& pr = progress();
    if (pr.error == k_fa_cancelled) {
        result = k_fa_cancelled;
    } else {
        // The request to stop is cleared before the worker starts, so that
        // a cancel while it connects is not lost.
        pr.cancel_flag = 0;
        g_cancel_sent = false;
        g_converting = true;
        pr.event_loop_on = 1;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            ConverFileThread(&p);
            done = true;
        });
        while (!done.load() && pr.event_loop_on.load()) {
            appcore::rt_process_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pr.cancel_flag.load() && !done.load()) {
            send_server_cancel();
            end_worker_read();
        }
        worker.join();
        appcore::fa_end_progress_loop();
        g_converting = false;
        result = pr.cancel_flag.load() ? k_fa_cancelled : p.result;
        if (result == 0 && e->doc_info) UpdateTypeFaceDatabase(e->doc_info, e->adv_options, e->tfl_options);
    }
    if (result == 0 && want_log && log)
        *log = get_substituted_font_list_for_log(static_cast<char**>(o->slots[conversion_slot::kFontList]));
    fa_dispose_conversion_options(o);
    c.options = nullptr;
    return result;
}

void fa_cancel_conversion() {
    // Outside a conversion there is nothing to cancel, and a cancel message
    // then would stop the next conversion.
    if (!g_converting.load()) return;
    progress().cancel_flag = 1;
    send_server_cancel();
    end_worker_read();
    appcore::fa_end_progress_loop();
}

void fa_set_proper_options(conversion_options* options, const unsigned char* name) {
    uint32_t o = options->kind, a = options->adv_options;
    const bool slide_tables =
        conversion_kind::takes_slide_tables(reinterpret_cast<const char*>(name + 1), name[0], o);
    a |= 0x1;
    if (o & conversion_kind::kRetainLayout) {
        if (!(o & k_spreadsheet)) o &= ~0x40000u;
        if (!(o & (conversion_kind::kWebPage | k_spreadsheet))) {
            o &= ~0x8u;
            o |= 0x4;
        }
        o |= 0x2;
        if (has_prefix(name, "Microsoft Word") || has_prefix(name, "Rich Text") || slide_tables) o |= 0x8;
    }
    const bool text_only = (o & conversion_kind::kExtractText) && (o & conversion_kind::kWordProcessing);
    if (text_only) o &= ~(0x2u | 0x8u | 0x4u | 0x20000u);
    if (o & (conversion_kind::kExtractImages | conversion_kind::kPageImages | conversion_kind::kOnlyImages)) {
        o &= ~(0x2u | 0x40000u | 0x8u | 0x4u | 0x10000u);
        if (!(o & conversion_kind::kWebPage)) o &= ~0x20000u;
    }
    // The old-system resolution bit is never needed here.
    if (text_only) o &= ~(0x200000u | 0x100000u);
    options->kind = o;
    options->adv_options = a;
}

void fa_set_new_options(const fa_conversion_info* settings, conversion_options* options) {
    if (!settings) return;
    options->adv_options |=
        settings->adv_opt & (0x800000u | 0x1000000u | 0x8000000u | 0x10000000u | 0x20000000u);
    if (settings->more_adv_opt & 0x1) options->adv_options |= 0x40000;
}

std::string get_substituted_font_list_for_log(char** font_list) {
    std::string log;
    if (!font_list || !IsHandleValid(font_list)) return log;
    long n = GetHandleSize(font_list) / long(sizeof(Document_fontlist));
    auto line = [&](const unsigned char* field, const char* tail, long font_number) {
        unsigned char p[256] = {0};
        size_t len = field[0] < 127 ? field[0] : 127;
        std::memcpy(p + 1, field + 1, len);
        size_t t = std::strlen(tail);
        std::memcpy(p + 1 + len, tail, t);
        p[0] = uint8_t(len + t);
        convert_font_name_in_unicode(p, font_number, false);
        log.append(reinterpret_cast<const char*>(p + 1), p[0]);
    };
    for (long i = 0; i < n; ++i) {
        const auto& f = reinterpret_cast<const Document_fontlist*>(*font_list)[i];
        if (!f.unsupported) continue;
        line(f.font_name, " - ", long(f.font_number));
        long number = long(f.font_number);
        switch (f.language) {
            case k_lang_english:
            case k_lang_symbol:
                number = 20;
                break;
            case k_lang_japanese:
                number = 0x4000;
                break;
            case k_lang_korean:
                number = 0x4400;
                break;
            case k_lang_simp_chinese:
                number = 0x7000;
                break;
            case k_lang_trad_chinese:
                number = 0x4200;
                break;
            default:
                break;
        }
        line(f.sub_name, "\n", number);
    }
    return log;
}
