// The output layer: control words by id from the 'RTFR' resources, text
// assembly and writing to the output fork.
#include <cstring>

#include "RtfInternal.h"
#include "mac/resources.h"

namespace rtf {
namespace {

// Each resource is a run of 40-byte entries: a length byte, then up to 39 bytes of text. Bytes 35
// and 36 of the first entry also carry the id that numbering starts from.
constexpr size_t kEntrySize = 40;
constexpr size_t kBaseOff = 35;  // of entry 0: the first id, big-endian 16 bits
// Exclusive bound: valid ids run from 0 to 1099.
constexpr long kMaxId = 1100;
// Above this the assembled text goes to the fork before more is added.
constexpr size_t kFlushSize = 64 * 1024;

// Shape-property names: written as stored, without a backslash.
constexpr long kPropertyNames[] = {312,  344,  345,  530,  568,  573,  574,  730,  738,  743,  744,  760,
                                   761,  768,  769,  772,  790,  791,  792,  793,  794,  795,  796,  800,
                                   801,  802,  803,  807,  808,  809,  1013, 1015, 1016, 1017, 1020, 1021,
                                   1022, 1029, 1033, 1034, 1038, 1039, 1042, 1045, 1046};
constexpr long kRubyHead = 1049;

// Makes the plug-in's resource file current for a scope.
class UseResources {
  public:
    // The current file has to be read before UseResFile replaces it, or there would be nothing to
    // restore.
    explicit UseResources(int refnum) : saved_(CurResFile()) {
        UseResFile(static_cast<ResFileRefNum>(refnum));
    }
    ~UseResources() { UseResFile(saved_); }
    // A copy would restore the saved file a second time, at the end of its own scope.
    UseResources(const UseResources&) = delete;
    UseResources& operator=(const UseResources&) = delete;

  private:
    ResFileRefNum saved_;
};

}  // namespace

bool is_property_name(long id) {
    for (long n : kPropertyNames)
        if (n == id) return true;
    return false;
}

// Picks by the hundreds of the id: 530 gives 456, while ids under 100 and from 1000 up fall to
// 476.
long rtfr_resource_of(long id) {
    switch (id / 100) {
        case 1:
        case 2:
            return 412;
        case 3:
        case 4:
            return 434;
        case 5:
        case 6:
            return 456;
        case 7:
        case 8:
        case 9:
            return 466;
        default:
            return 476;
    }
}

// Rebuilds the whole table, so an error part way leaves it partly filled. An empty resource is
// refused like one of broken size.
long ControlWords::parse(const std::string (&resources)[5]) {
    words_.assign(kMaxId, std::string());
    for (const std::string& r : resources) {
        if (r.size() < kEntrySize || r.size() % kEntrySize != 0) return tv_err::kParam;
        const auto* b = reinterpret_cast<const unsigned char*>(r.data());
        // The cast keeps the sign, so a base of 0x8000 or more turns negative and fails the range
        // check below. Bytes 02 09 give 521, making entry 3 id 524.
        long base = static_cast<int16_t>((b[kBaseOff] << 8) | b[kBaseOff + 1]);
        for (size_t k = 0; k * kEntrySize < r.size(); ++k) {
            long id = base + static_cast<long>(k);
            if (id < 0 || id >= kMaxId) return tv_err::kParam;
            const unsigned char* e = b + k * kEntrySize;
            size_t len = e[0];
            // An empty entry keeps whatever an earlier resource stored under that id; a filled one
            // replaces it.
            if (len == 0) continue;
            if (len > kEntrySize - 1) return tv_err::kParam;
            std::string text(reinterpret_cast<const char*>(e + 1), len);
            if (id == kRubyHead)
                text.insert(text.begin(), ' ');
            else if (!is_property_name(id))
                text.insert(text.begin(), '\\');
            words_[static_cast<size_t>(id)] = std::move(text);
        }
    }
    return 0;
}

// The words already held stay untouched when fetching fails, because parse runs only after all
// five resources are read.
long ControlWords::load(host_sel::callback_t callback, int res_refnum) {
    if (callback == nullptr) return tv_err::kBadBlock;
    std::string bytes[5];
    long err = 0;
    {
        UseResources use(res_refnum);
        for (int i = 0; i < 5 && err == 0; ++i) {
            // The callback takes the type in this slot and hands the handle back in it, so it is
            // set afresh on each pass.
            int64_t slot = kRtfrType;
            int64_t id = kRtfrIds[i];
            err = callback(host_sel::kGetResource, &slot, &id);
            if (err != 0) break;
            char** handle = reinterpret_cast<char**>(slot);
            long size = 0;
            cofif_ourgethandlesize(callback, handle, &size);
            // The bytes are copied out before the release below. A null or empty handle leaves the
            // string empty, which parse then rejects.
            if (handle != nullptr && *handle != nullptr && size > 0) bytes[i].assign(*handle, size_t(size));
            int64_t release = slot;
            callback(host_sel::kReleaseResource, &release, &id);
        }
    }
    if (err != 0) return err;
    return parse(bytes);
}

// An unknown id, or any id before loading, yields an empty string, so callers append nothing.
const std::string& ControlWords::word(long id) const {
    static const std::string kNone;
    if (id < 0 || static_cast<size_t>(id) >= words_.size()) return kNone;
    return words_[static_cast<size_t>(id)];
}

void c_rtfwritefilter::word(long id) { script_.append(words_.word(id)); }

// No delimiter follows the number; a caller about to add plain text must put a space first.
void c_rtfwritefilter::word(long id, long value) {
    script_.append(words_.word(id));
    number(value);
}

void c_rtfwritefilter::number(long value) {
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic also covers the lowest long, which has no positive
    // counterpart.
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come out lowest first and are appended in reverse; running at least once makes zero
    // print as 0.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) script_.push_back('-');
    while (n > 0) script_.push_back(digits[--n]);
}

// The text is dropped even when the write fails, so it can't be retried. A short write counts as
// an I/O error.
long c_rtfwritefilter::rtfw_write_text() {
    if (script_.empty()) return 0;
    long count = static_cast<long>(script_.size());
    long err = cofif_ourwrite(script_.data(), &count, io_->out_refnum);
    if (err == 0 && count != static_cast<long>(script_.size())) err = tv_err::kIo;
    script_.clear();
    return err;
}

long c_rtfwritefilter::flush_if_large() {
    // Text set aside to be written later is not the output's yet.
    if (holding_) return 0;
    return script_.size() >= kFlushSize ? rtfw_write_text() : 0;
}

}  // namespace rtf
