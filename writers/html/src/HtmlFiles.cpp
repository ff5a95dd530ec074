// Files beside the output: page files, the frame set and page list, the
// style sheet, the images folder and its picture files. Every name is one
// of ours (fixed texts and numbers); the host makes the files in the
// output's folder.
#include <algorithm>
#include <cstring>

#include "HtmlWriter.h"
#include "engine/host_callback.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/files.h"

namespace html {
namespace {

// A length-prefixed copy of a short name of ours.
std::vector<unsigned char> pascal(const std::string& name) {
    std::vector<unsigned char> p(name.size() + 1);
    // One byte holds the length, so a name must stay within 255 bytes. A name of 12 bytes gives a
    // vector of 13, the first being 12.
    p[0] = static_cast<unsigned char>(name.size());
    std::memcpy(p.data() + 1, name.data(), name.size());
    return p;
}

// The extension of picture files of a kind (see picture_kind).
const char* picture_extension(uint32_t kind) {
    // picture_kind yields one of four kinds, so the default stands for JPEG here.
    switch (kind) {
        case tvmac_fcc("BMPf"):
            return ".BMP";
        case tvmac_fcc("PICT"):
            return ".PCT";
        case tvmac_fcc("PNGf"):
            return ".PNG";
        default:
            return ".JPEG";
    }
}

}  // namespace

long c_html_filterfilter::create_aux_file(const std::string& name) {
    // aux_fork_ has room for one fork, so the file before is flushed and closed first; if its last
    // text can't be written, no new file is begun.
    if (long err = close_aux_file()) return err;
    if (!have_folder_) return tv_err::kFolderNotFound;
    host_file_block block{};
    std::memcpy(block.folder_ref, &folder_ref_, sizeof folder_ref_);
    std::vector<unsigned char> p = pascal(name);
    if (long err = cb_(host_sel::kCreateFile, &block, p.data())) return err;
    FSRef made;
    std::memcpy(&made, block.file_ref, sizeof made);
    // Listed before the fork is opened, so that a file whose fork fails to open is still deleted
    // by remove_made_files.
    made_files_.push_back(made);
    FSIORefNum fork = 0;
    if (FSOpenFork(&made, 0, nullptr, fsRdWrPerm, &fork) != noErr) return tv_err::kForkFailed;
    aux_fork_ = fork;
    return 0;
}

// The fork is closed even when the flush fails, and the flush's error is what the caller gets.
// With no side file open this is just a flush.
long c_html_filterfilter::close_aux_file() {
    long err = flush();
    if (aux_fork_ != 0) {
        FSCloseFork(static_cast<FSIORefNum>(aux_fork_));
        aux_fork_ = 0;
    }
    return err;
}

// Links and files both take their names from here, so a page's link matches its file. With the
// stem "report", page 3 is "report_", the prefix, "3" and the suffix.
std::string c_html_filterfilter::page_file_name(long page) const {
    return stem_ + "_" + resource_string(str::kPagePrefix) + std::to_string(page) +
           resource_string(str::kPageSuffix);
}

long c_html_filterfilter::html_create_file(long page) {
    // In aux mode the number is no page: 0 asks for the frame set and anything else for the page
    // list, and output_page_ stays as the caller set it.
    if (aux_mode_) return create_aux_file(page == 0 ? frameset_file() : list_file());
    output_page_ = page;
    return create_aux_file(page_file_name(page));
}

long c_html_filterfilter::make_image_dir() {
    if (images_made_) return 0;
    if (!have_folder_) return tv_err::kFolderNotFound;
    host_file_block block{};
    std::memcpy(block.folder_ref, &folder_ref_, sizeof folder_ref_);
    std::vector<unsigned char> p = pascal(images_folder());
    // This selector takes the name as a handle in the block, not as an argument. The handle is
    // ours and is disposed of whether or not the call succeeds.
    char** name = nullptr;
    if (long err = cofif_ournewhandle(cb_, &name, static_cast<long>(p.size()))) return err;
    std::memcpy(*name, p.data(), p.size());
    block.name = name;
    uint8_t made = 0;
    long err = cb_(host_sel::kSelector44, &block, &made);
    cofif_ourdisposehandle(cb_, &name);
    if (err != 0) return err;
    // images_ref_ may be used only while images_made_ is true, so the two are set together, after
    // the host has succeeded.
    std::memcpy(&images_ref_, block.file_ref, sizeof images_ref_);
    images_made_ = true;
    return 0;
}

void c_html_filterfilter::html_delete_image_dir() {
    if (!images_made_) return;
    host_file_block block{};
    std::memcpy(block.folder_ref, &images_ref_, sizeof images_ref_);
    cb_(host_sel::kNewPictureFile2, &block, nullptr);
    images_made_ = false;
}

void c_html_filterfilter::remove_made_files() {
    // The open fork is closed before its file is deleted, and text still collected is then dropped
    // so that no later flush writes it.
    close_aux_file();
    out_.clear();
    for (const FSRef& ref : made_files_) FSDeleteObject(&ref);
    made_files_.clear();
    html_delete_image_dir();
}

uint32_t c_html_filterfilter::picture_kind() const {
    switch (image_type_) {
        case tvmac_fcc("BMPf"):
        case tvmac_fcc("PICT"):
        case tvmac_fcc("PNGf"):
            return image_type_;
        case tvmac_fcc("WMFf"):
            // Nothing here writes metafiles: such pictures are PNG files
            // named so, not PNG bytes under a metafile's name.
            return tvmac_fcc("PNGf");
        default:
            return tvmac_fcc("JPEG");
    }
}

void c_html_filterfilter::Delete_all_temp_files() {
    // The host's list: a pointer block of handles, each beginning with the
    // reference of a picture file that the host drew from.
    long size = 0;
    cofif_ourgetpointersize(cb_, temp_list_, &size);
    // The smaller of the stated count and what the block can hold, at 8 bytes an entry: a count of
    // 5 with a block of 24 bytes gives 3.
    const long count = std::min<long>(temp_count_, size / 8);
    for (long i = 0; i < count; ++i) {
        char** entry = tv::load_ptr<char**>(temp_list_ + 8 * i);
        long entry_size = 0;
        cofif_ourgethandlesize(cb_, entry, &entry_size);
        // A handle too short for a reference is not read, but it is still disposed of below.
        if (entry_size >= static_cast<long>(sizeof(FSRef))) {
            FSRef ref;
            std::memcpy(&ref, *entry, sizeof ref);
            FSDeleteObject(&ref);
        }
        cofif_ourdisposehandle(cb_, &entry);
    }
    if (temp_list_ != nullptr) cofif_ourdisposepointer(cb_, temp_list_);
    temp_list_ = nullptr;
    // With the count at zero a second call finds no entries to delete.
    temp_count_ = 0;
}

long c_html_filterfilter::copy_picture(const FSRef& source, std::string* name) {
    const char* extension = picture_extension(picture_kind());
    // A source already copied gets its earlier file's name again, so a picture used on ten pages
    // is written once.
    for (const picture_file& p : pictures_written_) {
        if (FSCompareFSRefs(&p.source, &source) == noErr) {
            *name = images_folder() + "/" + resource_string(str::kImagePrefix) + std::to_string(p.number) +
                    extension;
            return 0;
        }
    }
    if (long err = make_image_dir()) return err;
    const long number = ++picture_counter_;
    const std::string leaf = resource_string(str::kImagePrefix) + std::to_string(number) + extension;
    host_file_block block{};
    std::memcpy(block.folder_ref, &images_ref_, sizeof images_ref_);
    std::vector<unsigned char> p = pascal(leaf);
    if (long err = cb_(host_sel::kCreateFile, &block, p.data())) return err;
    // The block still names the new file in file_ref from the call above; folder_ref is now reused
    // to carry the source.
    std::memcpy(block.folder_ref, &source, sizeof source);
    uint32_t kinds[2] = {tvmac_fcc("MOSS"), tvmac_fcc("jpeg")};
    if (long err = cb_(host_sel::kCopyFile, &block, kinds)) return err;
    // Recorded only after the copy succeeds, so a later use never links to a file that was not
    // filled.
    pictures_written_.push_back(picture_file{source, number});
    *name = images_folder() + "/" + leaf;
    return 0;
}

}  // namespace html
