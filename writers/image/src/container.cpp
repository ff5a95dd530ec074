// A picture container (a picture object whose base flag is set): its shapes
// are walked through the host's picture-container service to learn the
// resolutions of the images in it, and the host renders the whole container
// into one image file of the run's kind, which the run then copies.
#include <algorithm>
#include <cstring>

#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/errors.h"
#include "officemodel/CCommonUtilities.h"
#include "pdfimage/pdfimage_filter.h"
#include "run_internal.h"

using namespace pdfimage;

namespace {

constexpr uint16_t kImageShape = 18;
constexpr uint32_t kTagResolution = 0x1016;  // two 16.16 values
constexpr uint32_t kTagImageFile = 0x1018;   // handle of the image file's information

struct image_shape {
    int32_t h_res = 0, v_res = 0;
};

// Reads one shape record; an image shape gives its resolutions and the file
// its image came from. False when the record is not an image shape.
bool read_image_shape(const char* data, long size, image_shape* out, FSRef* file, bool* has_file) {
    *has_file = false;
    if (size < long(sizeof(afs_pci_shape_header))) return false;
    afs_pci_shape_header hd;
    std::memcpy(&hd, data, sizeof hd);
    if (hd.Kind() != kImageShape) return false;
    long tags = std::max<long>(0, hd.PropertyCount());
    const long tags_end = long(sizeof hd) + tags * long(sizeof(afs_pci_property_tag));
    if (tags_end > size) return true;  // tags cut short: an image of unknown resolution
    for (long i = 0; i < tags; ++i) {
        afs_pci_property_tag tag;
        std::memcpy(&tag, data + sizeof hd + i * sizeof tag, sizeof tag);
        const long at = tags_end + long(tag.offset);
        if (at < tags_end || at + long(tag.length) > size) continue;
        if (tag.id == kTagResolution && tag.length >= 8) {
            out->h_res = tv::read_i32_le(data + at);
            out->v_res = tv::read_i32_le(data + at + 4);
        } else if (tag.id == kTagImageFile && tag.length >= 8) {
            char** info = tv::load_ptr<char**>(data + at);
            if (info && IsHandleValid(info) && GetHandleSize(info) >= Size(sizeof(FSRef))) {
                std::memcpy(file, *info, sizeof *file);
                *has_file = true;
            }
        }
    }
    return true;
}

}  // namespace

long c_pdfimage_filter::img_write_pci_processor() {
    host_sel::callback_t cb = filter_->callback;
    const uint32_t word = option_word();
    const uint32_t word2 = tv::read_u32_le(options_ + opt::kWord2);
    afs_pict_container_ref ref{};
    ref.picture = current_.handle;
    ref.result = current_.handle;
    if (long e = CCommonUtilities::InitPCI(cb, &ref)) return e;
    ref.picture = current_.handle;
    // The count is taken only from an answer that succeeded.
    long count = CCommonUtilities::GetShapeCount(cb, &ref);
    if (count < 0) return kNoShapeCount;
    std::vector<image_shape> images;
    // The first shape is the container's own frame.
    if (CCommonUtilities::PCIGetNextShape(cb, &ref) == 0 && ref.result) {
        char** first = ref.result;
        CCommonUtilities::ReleasePictureFile(cb, first);
        cofif_ourdisposehandle(cb, &first);
    }
    ref.result = nullptr;
    for (long i = 1; i < count; ++i) {
        if (CCommonUtilities::PCIGetNextShape(cb, &ref) != 0 || ref.result == nullptr) {
            ref.result = nullptr;
            continue;
        }
        char** shape = ref.result;
        ref.result = nullptr;
        long size = 0;
        cofif_ourgethandlesize(cb, shape, &size);
        image_shape img;
        FSRef file{};
        bool has_file = false;
        cofif_ourhlock(cb, shape);
        bool is_image = read_image_shape(*shape, size, &img, &file, &has_file);
        cofif_ourhunlock(cb, shape);
        CCommonUtilities::ReleasePictureFile(cb, shape);
        cofif_ourdisposehandle(cb, &shape);
        if (!is_image) continue;
        images.push_back(img);
        if (has_file) temp_files_.push_back(file);  // deleted when the run ends
    }

    // The resolution the whole container is rendered at.
    if ((word & opt::kResolutionControl) && !images.empty() && (word2 & (opt::kHighest | opt::kLowest))) {
        auto best = [](const image_shape& s) { return std::max(whole_dpi(s.h_res), whole_dpi(s.v_res)); };
        int32_t chosen = best(images.front());
        for (const image_shape& s : images)
            chosen = (word2 & opt::kHighest) ? std::max(chosen, best(s)) : std::min(chosen, best(s));
        working_dpi_ = chosen;
    }

    ref.result = current_.handle;
    if (long e = CCommonUtilities::InitPCI(cb, &ref)) return e;
    ref.picture = current_.handle;
    if (long e = CCommonUtilities::PCIGetNextShape(cb, &ref)) return e;
    if (ref.result && ref.result != current_.handle) {
        char** first = ref.result;
        CCommonUtilities::ReleasePictureFile(cb, first);
        cofif_ourdisposehandle(cb, &first);
    }
    ref.result = nullptr;

    FSCatalogInfo info{};
    if (OSErr e = FSGetCatalogInfo(static_cast<const FSRef*>(filter_->output_ref), kFSCatInfoVolume, &info,
                                   nullptr, nullptr, nullptr))
        return e;
    nuvik::pci_render_request req{};
    req.ref = &ref;
    req.file_type = int64_t(file_type_);
    req.shape_count = count;
    req.filter_record = filter_;
    req.volume = info.volume;
    req.compression =
        (word & opt::kCompressionGiven) ? int64_t(tv::read_u32_le(options_ + opt::kCompression)) : 0;
    req.resolution = working_dpi_;
    int64_t own = std::max(whole_dpi(current_.h_res), whole_dpi(current_.v_res));
    long e = cb(host_sel::kRenderShapes, &req, &own);
    if (e != 0 || ref.result == nullptr) return e != 0 ? e : tv_err::kRenderFailed;
    char** answer = ref.result;
    long size = 0;
    cofif_ourgethandlesize(cb, answer, &size);
    if (size >= long(sizeof(FSRef))) std::memcpy(&rendered_, *answer, sizeof rendered_);
    cofif_ourdisposehandle(cb, &answer);
    if (size < long(sizeof(FSRef))) return tv_err::kRenderFailed;
    // The container is drawn: its handle goes now, and not again at the end.
    char** picture = current_.handle;
    released_.push_back(picture);
    cofif_ourdisposehandle(cb, &picture);
    current_.handle = nullptr;
    return 0;
}
