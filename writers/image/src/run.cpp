// One write run of the page-image writer: every picture object of the
// options becomes an image file of the chosen kind in the destination's
// folder. Any failure deletes every file the run created.
#include <algorithm>
#include <cstring>

#include "engine/host_callback.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "frame/table_records.h"
#include "image/encode.h"
#include "mac/errors.h"
#include "pdfimage/pdfimage_filter.h"
#include "run_internal.h"

namespace pdfimage {

// Turns the picture records of the options into image files, one record at a time. pdf_image_write
// drives the run: init copies the options and finds the folder, img_write_start writes the files,
// and the cleanup steps follow on success and failure alike. Each picture is drawn by the host,
// rendered as a container, or converted from a source file, and the current picture is shared
// through current_ and working_dpi_. Files made are listed in created_ so that a failure can
// delete them, while sources needed until the end wait in temp_files_.
std::string page_digits(uint64_t value) { return value == 0 ? std::string() : std::to_string(value); }

}  // namespace pdfimage

using namespace pdfimage;

// The early returns release nothing, because there is no objects handle to release. Past them,
// each outcome reaches dispose, which needs the filter record that init stores.
long c_pdfimage_filter::pdf_image_write(filter_api_interface_io_rec* filter) {
    if (filter == nullptr || filter->options == nullptr) return kNoPictures;
    auto* options = static_cast<unsigned char*>(filter->options);
    if (tv::load_ptr<char**>(options + opt::kObjects) == nullptr) return kNoPictures;

    long result = init(filter);
    if (result == 0 && !check_for_image_objects()) result = kNoPictures;
    // The bytes of value68 are reversed: 0x66474E50, which is 'PNGf' read low byte first, becomes
    // 0x504E4766.
    if (result == 0) {
        // The type arrives in reading order, as in the sub-format list.
        file_type_ =
            (uint32_t(uint8_t(filter->value68)) << 24) | (uint32_t(uint8_t(filter->value68 >> 8)) << 16) |
            (uint32_t(uint8_t(filter->value68 >> 16)) << 8) | uint32_t(uint8_t(filter->value68 >> 24));
        // A kind nothing here writes fails before any file is made.
        result = tvimage::kind_status(file_type_);
    }
    if (result == 0) result = img_write_start();
    // This runs before the destination is considered, and only on failure; after a success
    // created_ is simply left alone.
    if (result != 0) delete_image_dir();
    dispose();
    // The objects are released: the options no longer name them.
    tv::store_ptr<char**>(options + opt::kObjects, nullptr);
    // A run that wrote its files removes the destination, which only named
    // their folder; a failed run leaves it to its caller.
    if (result == 0 && filter->output_ref != nullptr) FSDeleteObject(static_cast<FSRef*>(filter->output_ref));
    return result;
}

// The objects handle and its count are set before the first failing return, so that dispose can
// release the pictures even when the destination is unusable.
long c_pdfimage_filter::init(filter_api_interface_io_rec* filter) {
    filter_ = filter;
    std::memcpy(options_, filter->options, sizeof options_);
    objects_ = tv::load_ptr<char**>(options_ + opt::kObjects);
    long size = 0;
    cofif_ourgethandlesize(filter->callback, objects_, &size);
    // Whole records only: a handle of 300 bytes gives 2 records, and the last 20 bytes are
    // ignored.
    object_count_ = size / long(c_object::kRecordSize);
    object_index_ = 0;
    page_counter_ = (option_word() & opt::kPageFromOne) ? 1 : tv::read_u32_le(options_ + opt::kFirstPage);
    on_page_.clear();
    created_.clear();
    pages_drawn_ = page_failure_ = 0;
    temp_files_.clear();
    if (filter->output_ref == nullptr) return tv_err::kParam;
    FSCatalogInfo info;
    // The call's last argument receives the parent folder, which is where the pictures go.
    if (OSErr e = FSGetCatalogInfo(static_cast<const FSRef*>(filter->output_ref), kFSCatInfoVolume, &info,
                                   nullptr, nullptr, &folder_))
        return e;
    return 0;
}

uint32_t c_pdfimage_filter::option_word() const { return tv::read_u32_le(options_ + opt::kWord); }

// The address is worked out from the handle on each call, because the memory manager may move an
// unlocked block. Don't keep the pointer across a host call.
const c_object* c_pdfimage_filter::object_at(long i) const {
    return reinterpret_cast<const c_object*>(*objects_ + i * long(c_object::kRecordSize));
}

// One graphic or inline picture with a handle is enough to start the run. The type is tested only
// here; get_next_object_hndl goes by the handle alone.
int c_pdfimage_filter::check_for_image_objects() const {
    for (long i = 0; i < object_count_; ++i) {
        const c_object* o = object_at(i);
        short type = o->get_object_type();
        if ((type == c_object::kGraphic || type == c_object::kInlinePicture) &&
            o->get_object_hndl() != nullptr)
            return 1;
    }
    return 0;
}

bool c_pdfimage_filter::get_next_object_hndl(picture* out) {
    for (; object_index_ < object_count_; ++object_index_) {
        const c_object* o = object_at(object_index_);
        if (o->get_object_hndl() == nullptr) continue;
        out->handle = o->get_object_hndl();
        out->page = o->get_text_buffer_location();
        // A missing or negative resolution becomes 72 dots per inch, 4718592 in 16.16 form.
        out->h_res = o->get_h_resolution() > 0 ? o->get_h_resolution() : kDefaultResolution;
        out->v_res = o->get_v_resolution() > 0 ? o->get_v_resolution() : kDefaultResolution;
        out->container = o->get_base() != 0;
        // The return skips the loop's own increment, so without this step the same record would
        // come back forever.
        ++object_index_;
        return true;
    }
    return false;
}

// With kOnlyImages the page comes from current_, which must be set first. Pictures on pages 3, 5
// and 3 give "Page 3 - 1", "Page 5 - 1" and "Page 3 - 2", since each page keeps its own count in
// on_page_.
std::string c_pdfimage_filter::next_filename(uint32_t file_type) {
    const char* ext = tvimage::extension_of(file_type);
    std::string name = "Page ";
    uint32_t word = option_word();
    if (word & opt::kPageImages) name += page_digits(page_counter_++);
    if (word & opt::kOnlyImages) {
        unsigned int page = current_.page;
        auto it =
            std::find_if(on_page_.begin(), on_page_.end(), [&](const auto& e) { return e.first == page; });
        if (it == on_page_.end()) it = on_page_.insert(on_page_.end(), {page, 0});
        name += page_digits(page) + " - " + page_digits(++it->second);
    }
    return name + (ext ? ext : "");
}

// Writes the bytes in the handle to a file the host makes and opens, so that the converter can
// read them by path. On success the caller must delete that file.
long c_pdfimage_filter::dump_image_to_file(const picture& pic, FSRef* made) {
    host_file_block blk{};
    int64_t zero = 0;
    if (long e = filter_->callback(host_sel::kNewPictureFile, &blk, &zero)) return e;
    std::memcpy(made, blk.file_ref, sizeof *made);
    int fork = blk.fork;
    long e = cofif_oursetfileptr(0, fsFromStart, fork);
    if (e == 0) {
        long length = 0;
        cofif_ourgethandlesize(filter_->callback, pic.handle, &length);
        // The lock keeps the block in place while its address is being written from.
        cofif_ourhlock(filter_->callback, pic.handle);
        e = cofif_ourwrite(*pic.handle, &length, fork);
        cofif_ourhunlock(filter_->callback, pic.handle);
    }
    // The fork is closed after a failed write too, and the first error is the one kept.
    OSErr closed = FSCloseFork(static_cast<FSIORefNum>(fork));
    if (e == 0) e = closed;
    if (e != 0) delete_file(*made);
    return e;
}

long c_pdfimage_filter::create_a_new_image_file(const std::string& name, FSRef* made) {
    // The host takes a length-prefixed name, whose single length byte ends at 255.
    if (name.size() > 255) return tv_err::kParam;
    unsigned char pascal[256] = {0};
    pascal[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pascal + 1, name.data(), name.size());
    host_file_block blk{};
    blk.word32 = filter_->value48;
    blk.word40 = filter_->value120;
    std::memcpy(blk.folder_ref, &folder_, sizeof folder_);
    if (long e = filter_->callback(host_sel::kCreateFile, &blk, pascal)) return e;
    // The file reference is built from the folder and the name just used, one UniChar for each
    // byte.
    std::vector<UniChar> units(name.begin(), name.end());  // the names are ASCII
    return FSMakeFSRefUnicode(&folder_, units.size(), units.data(), 0, made);
}

// Callers ignore the answer, so a file that can't be deleted does not change the result of the
// run.
long c_pdfimage_filter::delete_file(const FSRef& ref) {
    host_file_block blk{};
    std::memcpy(blk.file_ref, &ref, sizeof ref);
    int64_t scratch = 0;
    return filter_->callback(host_sel::kNewPictureFile2, &blk, &scratch);
}

long c_pdfimage_filter::img_write_start() {
    long rc = 0;
    picture pic;
    while (rc == 0 && get_next_object_hndl(&pic)) {
        // The container step and next_filename read current_, not pic. The container step also
        // clears current_.handle once it has released it.
        current_ = pic;
        // Set again for each picture, because a container may replace it with a resolution taken
        // from its own images.
        working_dpi_ = int32_t(tv::read_u32_le(options_ + opt::kResolution));
        FSRef source{};
        bool delete_source = false;
        if (!pic.container && (option_word() & opt::kPageImages) && is_page_request(pic)) {
            bool drawn = false;
            rc = write_drawn_page(pic, &drawn);
            if (rc == 0 && !drawn) note_skipped();
            continue;
        }
        if (pic.container) {
            rc = img_write_pci_processor();
            if (rc != 0) break;
            source = rendered_;
        } else if (option_word() & opt::kPageImages) {
            rc = dump_image_to_file(pic, &source);
            if (rc != 0) break;
            delete_source = true;
        } else {
            long size = 0;
            cofif_ourgethandlesize(filter_->callback, pic.handle, &size);
            // The handle must hold a file reference and a 4-byte sharing count. Skipping here
            // comes before the naming, so no number is used up.
            if (size < long(sizeof(FSRef) + 4)) continue;  // names no file
            std::memcpy(&source, *pic.handle, sizeof source);
            uint32_t sharing = tv::read_u32_le(*pic.handle + sizeof(FSRef));
            if (sharing > 1)
                temp_files_.push_back(source);  // used again: deleted when the run ends
            else
                delete_source = true;
        }

        // A picture that later proves undecodable has already taken its number, so the names can
        // have gaps.
        std::string name = next_filename(file_type_);
        FSRef made{};
        rc = create_a_new_image_file(name, &made);
        if (rc == 0) {
            // Listed before anything is written into it, so that a failed copy or conversion still
            // gets the file deleted.
            created_.push_back(made);
            // A container was already rendered as the run's kind, so its file is copied as it is.
            // The source reference travels in the block's folder_ref field.
            if (pic.container) {
                host_file_block blk{};
                std::memcpy(blk.folder_ref, &source, sizeof source);
                std::memcpy(blk.file_ref, &made, sizeof made);
                int64_t zero = 0;
                rc = filter_->callback(host_sel::kCopyFile, &blk, &zero);
            } else {
                bool decoded = true;
                rc = write_image(pic, source, made, &decoded);
                if (rc == 0 && !decoded) {
                    // Left out and noted, never an empty file.
                    delete_file(made);
                    // The file just deleted is the last one listed; dropping it keeps
                    // delete_image_dir from deleting it again.
                    created_.pop_back();
                    note_skipped();
                }
            }
        }
        // The source goes even when creating or writing the picture failed.
        if (pic.container)
            FSDeleteObject(&source);
        else if (delete_source)
            delete_file(source);
    }
    // The breaks above lead here too, so shared sources and files named by container shapes are
    // deleted after a failure as well.
    for (const FSRef& ref : temp_files_) delete_file(ref);
    temp_files_.clear();
    // If two pages were requested and neither could be drawn, the run fails with the second page's
    // code; with one of them drawn it succeeds and only the warning remains.
    if (rc == 0 && pages_drawn_ == 0 && page_failure_ != 0) rc = page_failure_;
    return rc;
}

// Writes to the engine's own options, not to the copy in options_, which the engine never sees.
// The other warning bits are kept.
void c_pdfimage_filter::note_skipped() {
    auto* options = static_cast<unsigned char*>(filter_->options);
    tv::store_le<uint32_t>(options + opt::kWarnings,
                           tv::read_u32_le(options + opt::kWarnings) | kWarnPicturesSkipped);
}

// Deletes only the files this run listed; the folder and anything else in it stay.
void c_pdfimage_filter::delete_image_dir() {
    for (const FSRef& ref : created_) delete_file(ref);
    created_.clear();
}

// The picture handles go first, since they are read through the objects handle. Containers already
// released during the run are in released_ and are passed over.
void c_pdfimage_filter::dispose() {
    if (objects_ == nullptr) return;
    for (long i = 0; i < object_count_; ++i) {
        char** h = object_at(i)->get_object_hndl();
        if (h == nullptr || std::find(released_.begin(), released_.end(), h) != released_.end()) continue;
        released_.push_back(h);  // a handle named twice is released once
        cofif_ourdisposehandle(filter_->callback, &h);
    }
    cofif_ourdisposehandle(filter_->callback, &objects_);
    objects_ = nullptr;
    object_count_ = 0;
}
