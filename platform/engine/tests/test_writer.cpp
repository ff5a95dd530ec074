// A writer plug-in for the engine's tests: it writes the delivered text and
// one line per host service family ("name code") into its output, calling
// every service through the real host callback it was handed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/cofif.h"
#include "test_writer_modes.h"

namespace {

void line(std::string& out, const char* name, long code) {
    out += std::string(name) + " " + std::to_string(code) + "\n";
}

// Allocates 32 bytes through selector 122, resizes to 64 through 124 and reads the size back
// through 129. A successful resize that reports any other size gives -1. Once the allocation
// succeeds, the handle goes to selector 125 whatever the later calls answered.
long memory(host_sel::callback_t cb) {
    char** h = nullptr;
    int64_t size = 32;
    if (long e = cb(122, &h, &size)) return e;
    size = 64;
    long r = cb(124, &h, &size);
    int64_t got = 0;
    if (!r) r = cb(129, &h, &got);
    if (!r && got != 64) r = -1;
    cb(125, &h, nullptr);
    return r;
}

long resources(host_sel::callback_t cb) {
    int64_t id = 128, type = 0x54455354;  // 'TEST'
    if (long e = cb(132, &id, &type)) return e;
    // The call uses `id` both ways: 128 goes in as the resource number, and a handle comes back in
    // the same eight bytes. The release below therefore passes `id` as it now stands, not the
    // original number.
    Handle res = reinterpret_cast<Handle>(id);
    long r = (GetHandleSize(res) == 5 && std::memcmp(*res, "hello", 5) == 0) ? 0 : -2;
    cb(130, &id, &type);
    return r;
}

// Runs one encoder session: 60 opens it, 61 converts the source handle, 62 closes it. Three bytes
// in must give three bytes out, else -3.
long encoders(host_sel::callback_t cb) {
    host_encode_rec r{};
    r.kind = 2;
    if (long e = cb(60, &r, nullptr)) return e;
    int64_t size = 3;
    cb(122, &r.source, &size);
    std::memcpy(*r.source, "abc", 3);
    r.source_length = 3;
    long e = cb(61, &r, nullptr);
    if (!e && r.result_length != 3) e = -3;
    cb(125, &r.source, nullptr);
    // The record starts zeroed, so `target` stays null unless the host put a handle there.
    if (r.target) cb(125, &r.target, nullptr);
    cb(62, &r, nullptr);
    return e;
}

long deflate_and_digest(host_sel::callback_t cb) {
    std::vector<unsigned char> src(1000, 'a'), dst(2000);
    int64_t dst_len = 2000;
    host_deflate_b p{dst.data(), &dst_len, src.data(), 1000};
    int64_t zero = 0;
    if (long e = cb(67, &p, &zero)) return e;
    uint8_t digest[16];
    host_digest_rec d{src.data(), digest, 1000};
    // The digest covers the 1000 source bytes, not the deflated ones. Only the return codes are
    // tested here; neither result is compared with expected bytes.
    return cb(89, &d, &zero);
}

long package(host_sel::callback_t cb, FSRef* output) {
    FSRef work = *output;
    if (long e = cb(87, &work, nullptr)) return e;
    FSRef file = work;
    if (long e = cb(76, &work, const_cast<char*>("word"))) return e;
    if (long e = cb(75, &file, const_cast<char*>("[Content_Types].xml"))) return e;
    UInt8 path[1024];
    FSRefMakePath(&work, path, sizeof path);
    std::string archive = std::string(reinterpret_cast<char*>(path)) + ".zip";
    host_zip_rec z{reinterpret_cast<char*>(path), archive.c_str(), 0, 0, {0, 0, 0}};
    int64_t zero = 0;
    // Packing and folder cleanup both run before either code is returned, and a packing error
    // takes precedence over one from selector 88.
    long e = cb(86, &z, &zero);
    std::remove(archive.c_str());
    long d = cb(88, &work, &zero);
    return e ? e : d;
}

// Builds a container holding one 10 by 10 rectangle, walks to its first shape, then renders it at
// 72 as PNG. Each step runs only while `e` is zero, but `h` is released at the end either way,
// since `ref.picture` points at it throughout.
long pictures(host_sel::callback_t cb) {
    std::vector<uint8_t> data;
    nuvik::pci_begin(data);
    nuvik::afs_pci_shape_header rect{};
    rect.kind = nuvik::pci_kind::kRect;
    rect.bottom = 10;
    rect.right = 10;
    nuvik::pci_append_shape(data, rect, {});
    char** h = nullptr;
    int64_t size = static_cast<int64_t>(data.size());
    if (long e = cb(122, &h, &size)) return e;
    std::memcpy(*h, data.data(), data.size());
    nuvik::afs_pict_container_ref ref{};
    ref.picture = h;
    nuvik::pci_request req{nuvik::kPciStart, &ref, 0, 0};
    long e = cb(54, &req, nullptr);
    req.operation = nuvik::kPciNextShape;
    if (!e) e = cb(54, &req, nullptr);
    // The shape's handle must go before rendering, which reuses `ref.result` for its own answer.
    if (!e) cb(125, &ref.result, nullptr);
    nuvik::pci_render_request render{};
    render.ref = &ref;
    render.file_type = 0x504E4766;  // 'PNGf'
    render.resolution = 72;
    int64_t own = 72;
    if (!e) e = cb(85, &render, &own);
    if (!e) {
        host_file_block del{};
        // The rendered result begins with an 80-byte file reference. It is copied out before the
        // handle is released, so selector 38 can act on the file.
        std::memcpy(del.file_ref, *ref.result, 80);
        cb(38, &del, nullptr);
        cb(125, &ref.result, nullptr);
    }
    cb(125, &h, nullptr);
    return e;
}

// Builds the output as the package writers do: a working folder, packed
// straight into the output file. On `fail`, the writer stops after the
// packing and leaves the working folder for the engine to remove.
long package_output(host_sel::callback_t cb, FSRef* output, bool fail) {
    FSRef work = *output;
    if (long e = cb(87, &work, nullptr)) return e;
    // Selector 75 takes the parent folder in this reference and leaves the new file in it, so a
    // copy is passed and `work` still names the folder for packing.
    FSRef file = work;
    if (long e = cb(75, &file, const_cast<char*>("[Content_Types].xml"))) return e;
    FSIORefNum fork = 0;
    if (OSErr e = FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &fork)) return e;
    ByteCount n = 0;
    FSWriteFork(fork, fsAtMark, 0, 8, "<Types/>", &n);
    FSCloseFork(fork);
    UInt8 path[1024], archive[1024];
    FSRefMakePath(&work, path, sizeof path);
    FSRefMakePath(output, archive, sizeof archive);
    host_zip_rec z{reinterpret_cast<char*>(path), reinterpret_cast<char*>(archive), 0, 0, {0, 0, 0}};
    int64_t zero = 0;
    if (long e = cb(86, &z, &zero)) return e;
    if (fail) return test_writer_mode::kFailure;
    return cb(88, &work, &zero);
}

}  // namespace

// The package modes return early, without a text report. Otherwise the report is gathered in
// memory and written in one call; null options count as the normal mode.
long c_cofifdata::write_filter() {
    host_sel::callback_t cb = get_call_back_function();
    filter_api_interface_io_rec* filter = get_filter_record();
    std::string g_out;
    const auto* options = static_cast<const conversion_options*>(filter->options);
    const uint32_t mode = options ? options->word112 : test_writer_mode::kNormal;
    if (mode == test_writer_mode::kPackage || mode == test_writer_mode::kPackageFails)
        return package_output(cb, static_cast<FSRef*>(filter->output_ref),
                              mode == test_writer_mode::kPackageFails);
    c_area** areas = nullptr;
    get_area(&areas);
    if (areas && *areas) {
        char** text = nullptr;
        (*areas)[0].get_text(&text);
        // The length comes from the handle's size, so the text needs no terminating zero.
        if (text && IsHandleValid(text)) g_out += "text " + std::string(*text, GetHandleSize(text)) + "\n";
    }
    // Service codes are recorded, not returned, so one failure does not stop the later checks: a
    // wrong size in `memory` shows as "memory -1".
    line(g_out, "memory", memory(cb));
    line(g_out, "resources", resources(cb));
    line(g_out, "encoders", encoders(cb));
    line(g_out, "deflate", deflate_and_digest(cb));
    line(g_out, "package", package(cb, static_cast<FSRef*>(filter->output_ref)));
    line(g_out, "pictures", pictures(cb));
    int64_t seven = 7;
    unsigned char zeros[28] = {0};
    long page = cb(78, &seven, zeros);
    line(g_out, "page", page);
    ByteCount n = 0;
    OSErr w = FSWriteFork(get_filerefnum(), fsAtMark, 0, g_out.size(), g_out.data(), &n);
    if (w != noErr) return w;
    // Mode 1 fails only after the report has been written, so the caller gets -4242 with output
    // already present. In normal mode the code of selector 78 becomes the filter's own result.
    return mode == test_writer_mode::kFailMidway ? test_writer_mode::kFailure : page;
}
