// The page-image writer (pdfimage_filter). Unlike the document writers it is
// handed no cofif document: the engine calls it with parameter kind 1, and
// it writes the pictures the read step left in the conversion options (slot
// 0, an array of 140-byte c_object records) as image files of one kind into
// the destination's folder, named "Page N.ext" (page images) or
// "Page P - K.ext" (images only). The destination file only names that
// folder; a successful run deletes it, which tells the engine there is no
// single output file.
//
// Errors: every call answers 0 or a long code. A failed run deletes every
// file it created, so no half-written output is left. Picture handles and
// the objects handle are the writer's to release once a write has begun.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/document.h"
#include "frame/plugin_records.h"
#include "frame/table_records.h"
#include "image/encode.h"
#include "mac/files.h"

namespace pdfimage {

constexpr long kModeRefused = 0x10006;  // a write request of another mode
constexpr long kNoPictures = 0x10007;   // no picture to write
constexpr long kNoShapeCount = 0x8001;  // a picture container gave no shape count

// The sub-format list: eight 60-byte entries, no header.
constexpr long kListEntrySize = 60;
constexpr long kListEntries = 8;
constexpr long kListSize = kListEntrySize * kListEntries;

// Bit of the options' warnings word (offset 48) set when a picture could not
// be decoded and was left out.
constexpr uint32_t kWarnPicturesSkipped = 0x4;

// The command dispatcher behind plugin_main: 118 (list), 119 (write, kind 1
// only), 120 (close the list). Every other call answers 0 and does nothing.
long filter_main(plug_in_api_interface_io_rec* rec);

// Makes the 248-byte document object (host selector 122), runs read_filter
// on it and leaves its handle in the filter record's document slot; the
// caller disposes it or hands it to the engine. 8192 without a callback.
long read_filter_to_cofif(filter_api_interface_io_rec* filter);

// Mode 1: the sub-format list; 2: the pictures; 4: kModeRefused; else 0.
long read_filter(c_cofifdata* doc);

// Builds the 480-byte list into the filter record's list slot (offset 104).
long pdf_imgwrite_build_the_list(filter_api_interface_io_rec* filter);

// The list slot of the filter record.
char** list_handle(const filter_api_interface_io_rec* filter);
void set_list_handle(filter_api_interface_io_rec* filter, char** list);

}  // namespace pdfimage

// One write run: every picture of the options into its own image file.
class c_pdfimage_filter {
  public:
    // The whole run (borrowed filter record, for the call only).
    long pdf_image_write(filter_api_interface_io_rec* filter);

    // Steps of the run, public for the tests.
    long init(filter_api_interface_io_rec* filter);
    int check_for_image_objects() const;
    long img_write_start();
    // The name of the next picture ("Page 3 - 1.png"); advances the counters.
    std::string next_filename(uint32_t file_type);
    long img_write_pci_processor();

  private:
    struct picture {
        char** handle = nullptr;
        unsigned int page = 0;
        int h_res = 0, v_res = 0;  // 16.16 dots per inch
        bool container = false;
    };

    uint32_t option_word() const;
    const c_object* object_at(long i) const;
    bool get_next_object_hndl(picture* out);
    long dump_image_to_file(const picture& pic, FSRef* made);
    long create_a_new_image_file(const std::string& name, FSRef* made);
    long write_image(const picture& pic, const FSRef& source, const FSRef& target, bool* decoded);
    // The resolution, quality and scale a picture is encoded with.
    tvimage::encode_options encode_options_for(const picture& pic) const;
    // Page images the engine draws on demand: the handle holds a page
    // request, and the page's pixels are encoded straight into its file.
    // `drawn` is false for a page the engine could not draw (left out).
    bool is_page_request(const picture& pic) const;
    long write_drawn_page(const picture& pic, bool* drawn);
    long delete_file(const FSRef& ref);
    // Sets the warnings word's bit for a picture left out.
    void note_skipped();
    void delete_image_dir();
    void dispose();

    filter_api_interface_io_rec* filter_ = nullptr;
    unsigned char options_[236] = {};
    char** objects_ = nullptr;
    long object_count_ = 0;
    long object_index_ = 0;
    uint32_t file_type_ = 0;  // native four-character code
    FSRef folder_{};          // the destination's folder
    std::vector<FSRef> created_;
    std::vector<FSRef> temp_files_;  // source files to delete when the run ends
    uint32_t page_counter_ = 0;
    // Pictures already named per page: two pictures of one page never share
    // a name, whichever pages come between them.
    std::vector<std::pair<unsigned int, uint32_t>> on_page_;
    int32_t working_dpi_ = 0;
    // The current picture as the container rendering leaves it.
    picture current_{};
    FSRef rendered_{};
    std::vector<char**> released_;  // containers already released
    // Drawn pages: how many were written, and why the last one left out
    // could not be drawn (a run that could draw no page fails with it).
    long pages_drawn_ = 0;
    long page_failure_ = 0;
};
