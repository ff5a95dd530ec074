// One picture through the image services: decoded, shrunk to the target
// resolution where asked, tagged with its resolution and quality, encoded
// as the run's kind.
#include <algorithm>
#include <cstring>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "frame/page_pixels.h"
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

tvimage::encode_options c_pdfimage_filter::encode_options_for(const picture& pic) const {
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
    return enc;
}

long c_pdfimage_filter::write_image(const picture& pic, const FSRef& source, const FSRef& target,
                                    bool* decoded) {
    *decoded = true;
    const std::string from = path_of(source), to = path_of(target);
    if (from.empty()) {
        *decoded = false;
        return 0;
    }
    if (to.empty()) return tv_err::kFileNotFound;
    long e = tvimage::convert_file(from, file_type_, encode_options_for(pic), to);
    if (e == tv_err::kRenderFailed) {
        *decoded = false;
        return 0;
    }
    return e;
}

bool c_pdfimage_filter::is_page_request(const picture& pic) const {
    long size = 0;
    cofif_ourgethandlesize(filter_->callback, pic.handle, &size);
    if (size < long(sizeof(tv_page_request))) return false;
    return tv::read_u32_le(*pic.handle) == kPageRequestMagic;
}

long c_pdfimage_filter::write_drawn_page(const picture& pic, bool* drawn) {
    *drawn = false;
    char** pixels = nullptr;
    long e = filter_->callback(host_sel::kDrawPage, pic.handle, &pixels);
    // The name is taken whether or not the page could be drawn, so that
    // every other page keeps its number.
    const std::string name = next_filename(file_type_);
    // A damaged page, or one that needs more memory than a document may
    // take, is left out as the read leaves such pages out.
    if (e == tv_err::kUndecodable || e == tv_err::kMemoryLimit) {
        page_failure_ = e;
        return 0;
    }
    if (e != 0) return e;
    long size = 0;
    cofif_ourgethandlesize(filter_->callback, pixels, &size);
    tv_page_pixels head{};
    if (size >= long(sizeof head)) std::memcpy(&head, *pixels, sizeof head);
    const uint64_t rows = uint64_t(head.stride) * head.height;
    if (head.magic != kPagePixelsMagic || head.components != 3 || uint64_t(head.width) * 3 > head.stride ||
        head.width > uint32_t(INT32_MAX) || head.height > uint32_t(INT32_MAX) ||
        rows > uint64_t(size) - sizeof head) {
        cofif_ourdisposehandle(filter_->callback, &pixels);
        return tv_err::kRenderFailed;
    }
    auto write = [&]() -> long {
        FSRef made{};
        if (long err = create_a_new_image_file(name, &made)) return err;
        created_.push_back(made);
        const std::string to = path_of(made);
        if (to.empty()) return tv_err::kFileNotFound;
        if (long err =
                tvimage::write_rgb24(reinterpret_cast<const uint8_t*>(*pixels) + sizeof head, int(head.width),
                                     int(head.height), head.stride, file_type_, encode_options_for(pic), to))
            return err;
        *drawn = true;
        ++pages_drawn_;
        return 0;
    };
    e = write();
    // The page's pixels go before the next page is drawn.
    cofif_ourdisposehandle(filter_->callback, &pixels);
    return e;
}
