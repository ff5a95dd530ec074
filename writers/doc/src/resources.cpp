// Templates of the plug-in's resource file: the directory 'Res#' 128 says
// which resource of each kind serves each filter id.
#include "mac/resources.h"

#include <cstring>

#include "frame/byte_order.h"
#include "word_internal.h"

namespace wordbin {
namespace {

// Makes the plug-in's resource file current while it lives.
class ResourceFileScope {
  public:
    // The current file is saved in the initializer, before the body switches away from it.
    explicit ResourceFileScope(int file) : saved_(CurResFile()) {
        UseResFile(static_cast<ResFileRefNum>(file));
    }
    // Runs on every way out of the enclosing function, so early error returns restore the host's
    // file too.
    ~ResourceFileScope() { UseResFile(saved_); }
    ResourceFileScope(const ResourceFileScope&) = delete;
    ResourceFileScope& operator=(const ResourceFileScope&) = delete;

  private:
    ResFileRefNum saved_;
};

// A resource of the current file; null and the host's code when refused.
long fetch(callback_t cb, uint32_t type, long id, char*** out) {
    *out = nullptr;
    if (cb == nullptr) return tv_err::kBadBlock;
    // The slot works both ways: it carries the type in and the handle out, hence 64 bits for a
    // 32-bit code.
    int64_t slot = type;
    int64_t id_slot = id;
    long rc = cb(host_sel::kGetResource, &slot, &id_slot);
    if (rc != 0) return rc;
    *out = reinterpret_cast<char**>(slot);
    // A call that reports success but gives no handle counts as a failure, so callers can
    // dereference after a 0.
    return *out ? 0 : tv_err::kBadBlock;
}

void release(callback_t cb, char** resource) {
    int64_t slot = reinterpret_cast<int64_t>(resource);
    int64_t unused = 0;
    cb(host_sel::kReleaseResource, &slot, &unused);
}

// Takes the caller's own copy, so it has to run before release.
long copy_out(callback_t cb, char** resource, Bytes* out) {
    long size = 0;
    cofif_ourgethandlesize(cb, resource, &size);
    out->assign(reinterpret_cast<uint8_t*>(*resource), reinterpret_cast<uint8_t*>(*resource) + size);
    return 0;
}

uint32_t read_be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The resource id the directory gives for (kind, filter id); 0 for none.
// Every read is checked against the directory's size.
long directory_lookup(const uint8_t* d, long size, uint32_t kind, uint32_t filter_id) {
    if (size < 1) return 0;
    // The first byte is read as signed, so values above 127 turn negative and are refused. The
    // test after it makes sure that all ids and counts lie inside the block. With n = 2 the ids
    // start at 1, the counts at 9 and the entries at 17, so at least 17 bytes are needed.
    const long n = static_cast<int8_t>(d[0]);
    if (n <= 0 || 1 + 8 * n > size) return 0;
    long index = -1;
    for (long i = 0; i < n && index < 0; ++i)
        if (tv::read_u32_le(d + 1 + 4 * i) == filter_id) index = i;
    if (index < 0) return 0;
    const long counts = 1 + 4 * n, kinds = counts + 4 * n;
    long before = 0;
    for (long i = 0; i < index; ++i) before += static_cast<long>(read_be32(d + counts + 4 * i));
    const long mine = static_cast<long>(read_be32(d + counts + 4 * index));
    // Gives -1 for an entry outside the block, which ends the search with 0 and keeps a wrong
    // count from reading past the end.
    auto entry = [&](long e) -> long {
        const long at = kinds + 4 * e;
        return e < 0 || at + 4 > size ? -1 : static_cast<long>(read_be32(d + at));
    };
    for (long j = 0; j < mine; ++j) {
        long k = entry(j);
        if (k < 0) return 0;
        if (static_cast<uint32_t>(k) == kind) {
            long id = entry(before + mine + j);
            return id < 0 ? 0 : id;
        }
    }
    return 0;
}

}  // namespace

// Looks up the id in the directory, then copies that resource. When the directory has no match it
// returns 0 and leaves *out as it was, so a caller cannot tell from the code alone that nothing
// was copied.
long get_resource(Bytes* out, uint32_t kind, uint32_t filter_id, callback_t cb, int resource_file) {
    // Has to come before the first fetch, which searches the current file.
    ResourceFileScope scope(resource_file);
    char** directory = nullptr;
    long rc = fetch(cb, tvmac_fcc("Res#"), 128, &directory);
    if (rc != 0) return rc;
    long size = 0;
    cofif_ourgethandlesize(cb, directory, &size);
    const long id = directory_lookup(reinterpret_cast<const uint8_t*>(*directory), size, kind, filter_id);
    if (id != 0) {
        char** resource = nullptr;
        rc = fetch(cb, kind, id, &resource);
        if (rc == 0) {
            rc = copy_out(cb, resource, out);
            release(cb, resource);
        }
    }
    // Reached whether or not the second fetch worked, so the directory is released either way; rc
    // still holds that fetch's code.
    release(cb, directory);
    return rc;
}

// For callers that already know the resource id; the directory is not read. If the fetch fails,
// *out stays unchanged.
long get_direct_resource(Bytes* out, uint32_t type, long id, callback_t cb, int resource_file) {
    ResourceFileScope scope(resource_file);
    char** resource = nullptr;
    long rc = fetch(cb, type, id, &resource);
    if (rc != 0) return rc;
    rc = copy_out(cb, resource, out);
    release(cb, resource);
    return rc;
}

}  // namespace wordbin
