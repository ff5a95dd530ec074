// One picture through the image services: decoded, shrunk to the target
// resolution where asked, tagged with its resolution and quality, encoded
// as the run's kind.
#include <algorithm>

#include "frame/byte_order.h"
#include "image/encode.h"
#include "mac/errors.h"
#include "pdfimage/pdfimage_filter.h"
#include "run_internal.h"

using namespace pdfimage;

namespace {

std::string path_of(const FSRef& ref) {
    UInt8 buf[4096];
    if (FSRefMakePath(&ref, buf, sizeof buf) != noErr) return {};
    return reinterpret_cast<const char*>(buf);
}

}  // namespace

long c_pdfimage_filter::write_image(const picture& pic, const FSRef& source, const FSRef& target,
                                    bool* decoded) {
    *decoded = true;
    const std::string from = path_of(source), to = path_of(target);
    if (from.empty()) {
        *decoded = false;
        return 0;
    }
    if (to.empty()) return tv_err::kFileNotFound;
    const uint32_t word = option_word();
    const uint32_t word2 = tv::read_u32_le(options_ + opt::kWord2);
    const int32_t target_dpi = working_dpi_;
    tvimage::encode_options enc;
    // The picture's own resolution, unless the options ask for another: a
    // file tagged with a resolution it was not made at shows at the wrong size.
    int32_t dpi = std::max(whole_dpi(pic.h_res), whole_dpi(pic.v_res));
    if ((word & opt::kOnlyImages) && (word & opt::kResolutionControl)) {
        bool may_shrink = !(word & opt::kNoScaleDown) && !(word2 & (opt::kHighest | opt::kLowest));
        if (may_shrink && target_dpi > 0 && dpi > target_dpi) {
            enc.scale = float(target_dpi) / float(dpi);
            dpi = target_dpi;
        }
    }
    if ((word & opt::kPageImages) && (word & opt::kResolutionControl) && target_dpi > 0) dpi = target_dpi;
    if (word & opt::kCompressionGiven) {
        // The options give a compression in percent, the encoder a quality.
        long compression = tv::read_u32_le(options_ + opt::kCompression);
        enc.quality = int(std::clamp(100L - compression, 1L, 100L));
    }
    enc.dpi = dpi > 0 ? dpi : 72;
    long e = tvimage::convert_file(from, file_type_, enc, to);
    if (e == tv_err::kRenderFailed) {
        *decoded = false;
        return 0;
    }
    return e;
}
