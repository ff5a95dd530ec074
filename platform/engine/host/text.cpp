// Text converters: selectors 41 to 43 (script text to UTF-16) and 60, 61,
// 73, 62 (script text to UTF-8). A converter is a host object named by a
// pointer in the caller's record and checked against a registry on use.
#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <vector>

#include "host_internal.h"

namespace host {
namespace {

// Made by make_converter and freed by drop_converter, which also disposes of `tec`. Callers hold
// it as a bare pointer, so g_live decides whether that pointer still counts.
struct converter {
    TECObjectRef tec = nullptr;
    TextEncoding from = 0;
};

std::shared_mutex g_mu;  // shared for the look-up that every conversion makes
// Holds the converters that have been made and not yet dropped. Null is never inserted, so a
// record with a null pointer fails the look-up like an unknown one.
std::unordered_set<converter*> g_live;

// Returns null for an encoding outside 0 to 0xFFFF, one that is unsupported, or a failed creation;
// text_selector answers all three with kUnsupportedEncoding. `format` alone decides between UTF-16
// and UTF-8 output.
converter* make_converter(int64_t encoding, uint32_t format) {
    if (encoding < 0 || encoding > 0xFFFF) return nullptr;
    TextEncoding from = static_cast<TextEncoding>(encoding);
    if (!tvmac_IsEncodingSupported(from)) return nullptr;
    TECObjectRef tec = nullptr;
    if (TECCreateConverter(&tec, from, CreateTextEncoding(kTextEncodingUnicodeDefault, 0, format)) != 0)
        return nullptr;
    auto* c = new converter{tec, from};
    std::lock_guard<std::shared_mutex> lock(g_mu);
    g_live.insert(c);
    return c;
}

converter* find_converter(void* p) {
    std::shared_lock<std::shared_mutex> lock(g_mu);
    auto* c = static_cast<converter*>(p);
    // The set compares the pointer's value without following it, so a stale or foreign pointer can
    // be looked up. The lock covers the look-up, not the conversion that follows.
    return g_live.count(c) ? c : nullptr;
}

void drop_converter(void* p) {
    converter* c = nullptr;
    {
        std::lock_guard<std::shared_mutex> lock(g_mu);
        auto it = g_live.find(static_cast<converter*>(p));
        if (it == g_live.end()) return;
        c = *it;
        // Erasing under the exclusive lock lets one of two drops of the same pointer find it; the
        // other returns above. Disposal then runs outside the lock and holds up no look-up.
        g_live.erase(it);
    }
    TECDisposeConverter(c->tec);
    delete c;
}

// Converts what it can; `status` receives the first failure (0, malformed
// or partial character) and `used` the input bytes taken before it.
void convert_run(converter* c, const UInt8* in, size_t n, std::vector<UInt8>* out, size_t* used,
                 long* status) {
    out->clear();
    *used = 0;
    *status = 0;
    // Sized once from the whole input, so 10 bytes get 76; the 16 keeps room for output when the
    // input is tiny. A fuller result is gathered over several turns.
    std::vector<UInt8> buf(n * 6 + 16);
    while (*used < n) {
        ByteCount in_used = 0, out_used = 0;
        OSStatus e =
            TECConvertText(c->tec, in + *used, n - *used, &in_used, buf.data(), buf.size(), &out_used);
        // Appended before the status is looked at, so that text converted ahead of a failure is
        // kept.
        out->insert(out->end(), buf.begin(), buf.begin() + out_used);
        *used += in_used;
        if (e == kTECOutputBufferFullStatus && (in_used || out_used)) continue;
        if (e == 0 || e == kTECOutputBufferFullStatus) {
            // A turn that takes no input would repeat forever, so it ends the run as malformed.
            if (in_used == 0 && *used < n) {
                *status = engine_err::kMalformedText;
                return;
            }
            continue;
        }
        *status = (e == kTECPartialCharErr) ? engine_err::kPartialCharacter : engine_err::kMalformedText;
        return;
    }
}

// Fills handle `*slot` with `bytes`, making it when the slot holds none.
long store_output(char*** slot, const std::vector<UInt8>& bytes) {
    // An existing valid handle is resized and reused. Empty output still leaves a handle, of size
    // zero.
    Handle h = *slot;
    if (!h || !IsHandleValid(h)) {
        h = NewHandleClear(static_cast<Size>(bytes.size()));
        if (!h) return engine_err::kNoMemory;
        *slot = h;
    } else {
        SetHandleSize(h, static_cast<Size>(bytes.size()));
        if (MemError() != noErr) return engine_err::kNoMemory;
    }
    // The handle is dereferenced only after sizing, since SetHandleSize may move the block.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return 0;
}

// A zero length succeeds without looking at the handle. Otherwise `*p` points into the handle's
// own block, so it must be used before that block is resized or released.
bool source_bytes(Handle h, int64_t length, const UInt8** p, size_t* n) {
    if (length < 0) return false;
    if (length == 0) {
        *p = nullptr;
        *n = 0;
        return true;
    }
    if (!h || !IsHandleValid(h) || GetHandleSize(h) < length) return false;
    *p = reinterpret_cast<const UInt8*>(*h);
    *n = static_cast<size_t>(length);
    return true;
}

const UInt8 kReplacement[3] = {0xEF, 0xBF, 0xBD};

long to_utf8(host_encode_rec* r) {
    converter* c = find_converter(r->encoder);
    if (!c) return engine_err::kParam;
    const UInt8* in = nullptr;
    size_t n = 0;
    if (!source_bytes(r->source, r->source_length, &in, &n)) return engine_err::kBadBlock;
    std::vector<UInt8> all, part;
    size_t pos = 0;
    while (pos < n) {
        size_t used = 0;
        long status = 0;
        convert_run(c, in + pos, n - pos, &part, &used, &status);
        all.insert(all.end(), part.begin(), part.end());
        pos += used;
        if (status == 0) break;
        // A byte that no character takes stands as U+FFFD.
        all.insert(all.end(), kReplacement, kReplacement + 3);
        // Skipping one byte guarantees progress. With 5 bytes and a bad one at offset 2, the first
        // run takes 2, U+FFFD stands for the third, and the next run starts at offset 3.
        ++pos;
    }
    if (long e = store_output(&r->target, all)) return e;
    r->result_length = static_cast<int64_t>(all.size());
    return 0;
}

// Unlike to_utf8, this stops at the first failure, but still stores the text before it and sets
// `consumed` to the bytes taken, then returns the failure.
long to_utf16(host_unicode_rec* r) {
    converter* c = find_converter(r->converter);
    if (!c) return engine_err::kParam;
    const UInt8* in = nullptr;
    size_t n = 0;
    if (!source_bytes(r->input, r->input_length, &in, &n)) return engine_err::kBadBlock;
    std::vector<UInt8> out;
    size_t used = 0;
    long status = 0;
    convert_run(c, in, n, &out, &used, &status);
    if (long e = store_output(&r->output, out)) return e;
    r->consumed = static_cast<int64_t>(used);
    return status;
}

}  // namespace

long text_selector(long selector, void* a, void* b) {
    if (!a) return engine_err::kParam;
    switch (selector) {
        case 41: {
            auto* r = static_cast<host_unicode_rec*>(a);
            if (r->mode != 1) return engine_err::kParam;
            converter* c = make_converter(r->script, kUnicode16BitFormat);
            if (!c) return engine_err::kUnsupportedEncoding;
            r->converter = c;
            r->consumed = 0;
            return 0;
        }
        case 42:
            return to_utf16(static_cast<host_unicode_rec*>(a));
        case 43: {
            auto* r = static_cast<host_unicode_rec*>(a);
            drop_converter(r->converter);
            r->converter = nullptr;
            // The output handle is released with the converter, whereas 62 leaves `target` alone.
            if (r->output && IsHandleValid(r->output)) DisposeHandle(r->output);
            r->output = nullptr;
            return 0;
        }
        case 60: {
            auto* r = static_cast<host_encode_rec*>(a);
            // Cleared before any check, so a failed 60 leaves a null that 61 and 73 refuse and 62
            // ignores.
            r->encoder = nullptr;
            if (r->kind != 2) return engine_err::kParam;
            converter* c = make_converter(r->encoding, kUnicodeUTF8Format);
            if (!c) return engine_err::kUnsupportedEncoding;
            r->encoder = c;
            return 0;
        }
        case 61:
        case 73:
            return to_utf8(static_cast<host_encode_rec*>(a));
        case 62: {
            auto* r = static_cast<host_encode_rec*>(a);
            drop_converter(r->encoder);
            r->encoder = nullptr;
            return 0;
        }
        default:
            return engine_err::kParam;
    }
}

}  // namespace host
