// The writer's driver: reads the options and the document's lists, then
// writes the pages (flowing or positioned), the frame set, the annotation
// icon and the style sheet, and cleans up on every path.
#include "html/HtmlFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "HtmlWriter.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/files.h"
#include "mac/resources.h"

namespace html {
namespace {

// Returned when one of the four HTMW resources can't be loaded, which is found out before any page
// is begun.
constexpr long kMissingTagResource = 0x4000;

// Makes the writer's resource file current for the life of the object.
class resource_file_scope {
  public:
    // The current file is remembered before the switch. Zero or a negative number switches
    // nothing, and the destructor then sets the same file again.
    explicit resource_file_scope(long file) : saved_(CurResFile()) {
        if (file > 0) UseResFile(static_cast<ResFileRefNum>(file));
    }
    ~resource_file_scope() { UseResFile(saved_); }
    resource_file_scope(const resource_file_scope&) = delete;
    resource_file_scope& operator=(const resource_file_scope&) = delete;

  private:
    ResFileRefNum saved_;
};

// Both arguments travel in 64-bit slots because the first is used both ways: it carries the type
// in and the resource's handle out. A failed call gives null.
char** get_resource(host_sel::callback_t cb, uint32_t type, long id) {
    int64_t type_slot = type, id_slot = id;
    if (cb(host_sel::kGetResource, &type_slot, &id_slot) != 0) return nullptr;
    return reinterpret_cast<char**>(type_slot);
}

void release_resource(host_sel::callback_t cb, char** resource) {
    // Null is accepted, so the destructor can release resources that were never loaded.
    if (resource == nullptr) return;
    int64_t slot = reinterpret_cast<int64_t>(resource);
    cb(host_sel::kReleaseResource, &slot, nullptr);
}

}  // namespace

c_html_filterfilter::c_html_filterfilter(c_cofifdata* document)
    : doc_(document), filter_(document->get_filter_record()), cb_(document->get_call_back_function()) {}

c_html_filterfilter::~c_html_filterfilter() {
    // Closes without writing: text still collected at this point is not flushed.
    if (aux_fork_ != 0) FSCloseFork(static_cast<FSIORefNum>(aux_fork_));
    Delete_all_temp_files();
    dispose_the_encoders();
    // write() may have turned down a null filter record, so it is tested again here; 0 leaves the
    // current resource file alone.
    resource_file_scope scope(filter_ ? filter_->filter_id : 0);
    for (char**& h : htmw_) release_resource(cb_, h);
    release_resource(cb_, strings_);
    release_resource(cb_, entities_);
    release_resource(cb_, icon_);
}

// Everything up to the encoders only reads and prepares, so those checks can return at once. From
// the first html_create_file on, errors are kept in err instead, and each later step is skipped,
// so that remove_made_files and the page number for the caller are reached on every outcome.
long c_html_filterfilter::write() {
    if (filter_ == nullptr || cb_ == nullptr) return tv_err::kParam;
    options_ = static_cast<const unsigned char*>(filter_->options);
    if (options_ == nullptr) return tv_err::kParam;
    kind_ = tv::read_u32_le(options_);
    adv_ = tv::read_u32_le(options_ + 4);
    write_opts_ = tv::read_u32_le(options_ + 8);
    image_type_ = tv::read_u32_le(options_ + 40);
    // The four bytes are joined with the first one highest, whatever the machine's byte order: 1,
    // 2, 3, 4 give 0x01020304.
    utf8_ = ((uint32_t(filter_->bytes88[0]) << 24) | (uint32_t(filter_->bytes88[1]) << 16) |
             (uint32_t(filter_->bytes88[2]) << 8) | filter_->bytes88[3]) == html_opt::kUtf8Kind;
    // Retain layout wins over flowing text: the reader has then delivered
    // the pages as placed text boxes.
    retain_ = kind_ & html_opt::kRetainLayout;
    flowing_ = (kind_ & html_opt::kFlowing) && !retain_;
    area_positioned_ = retain_ && (adv_ & html_opt::kAreaPositioned);
    file_per_page_ = write_opts_ & html_opt::kFilePerPage;
    only_images_ = kind_ & html_opt::kOnlyImages;
    only_text_ = kind_ & html_opt::kOnlyText;
    pictures_ = kind_ & html_opt::kPictures;
    main_fork_ = filter_->output_fork;
    if (filter_->output_ref != nullptr) {
        std::memcpy(&output_ref_, filter_->output_ref, sizeof output_ref_);
        // Without a parent folder, create_aux_file and make_image_dir refuse with kFolderNotFound;
        // the main output does not depend on this.
        have_folder_ = tvmac_GetParentRef(&output_ref_, &folder_ref_) == noErr;
    }

    // Needs output_ref_ from just above, and must come before any link or side file is named.
    name_files();

    // The document's lists.
    doc_->get_area(&areas_);
    doc_->get_object(&objects_);
    doc_->get_table(&tables_);
    doc_->get_font(&fonts_);
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(areas_), &size);
    // Each count comes from the handle's size, so an incomplete record at the end is not counted.
    area_count_ = size / static_cast<long>(c_area::kRecordSize);
    size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(objects_), &size);
    object_count_ = size / static_cast<long>(c_object::kRecordSize);
    size = 0;
    if (fonts_ && *fonts_) font_count_ = (*fonts_)->gethandlesize() / static_cast<long>(c_font::kRecordSize);
    // -1 stands for a document without annotations; the icon is then neither loaded nor written.
    annotation_area_ = area_count_ > 0 ? app_search_for_area(areas_, area_count_, c_area::kAnnotations) : -1;

    // Pages: their number, size and margins.
    long pages = 0, font = 0;
    doc_->textdocument()->get_page_font_num(&pages, &font);
    // A document that reports no pages is still written as one.
    page_count_ = std::max<long>(1, pages);
    // A starting number of 0 in the options counts as 1.
    first_page_ = (kind_ & html_opt::kPagesFromOne) ? 1 : std::max<long>(1, tv::read_u32_le(options_ + 16));
    current_page_ = first_page_;
    // Numbers its pages from current_page_, so it follows that assignment, and the test for
    // navigation below counts its result.
    if (only_images_) get_pages_which_have_images();
    navigation_ = (write_opts_ & (html_opt::kNavigationTop | html_opt::kNavigationBottom)) &&
                  (only_images_ ? image_pages_.size() > 1 : page_count_ > 1);
    if (THPrint print = doc_->textdocument()->getprintinfo(); print != nullptr && *print != nullptr) {
        const auto* p = reinterpret_cast<const unsigned char*>(*print) + tprint::kPaperRectOff;
        const int top = tv::read_i16_be(p), left = tv::read_i16_be(p + 2), bottom = tv::read_i16_be(p + 4),
                  right = tv::read_i16_be(p + 6);
        // An empty or reversed paper rectangle is ignored and the page size stays as it was. Top
        // 0, left 0, bottom 792, right 612 gives a height of 792 and a width of 612.
        if (bottom > top && right > left) {
            page_height_ = bottom - top;
            page_width_ = right - left;
        }
    }
    int m[4] = {};
    doc_->textdocument()->getdocmargins(&m[0], &m[1], &m[2], &m[3]);
    // The margins are fixed-point numbers with 16 fraction bits, and the shift keeps the whole
    // part: 0x00480000 becomes 72.
    margin_top_ = m[0] >> 16, margin_left_ = m[1] >> 16, margin_bottom_ = m[2] >> 16,
    margin_right_ = m[3] >> 16;

    // The document title from the write data (UTF-16).
    if (void* data = tv::load_ptr<void*>(options_ + 212); data != nullptr) {
        const auto* name = tv::load_ptr<const uint16_t*>(data);
        if (name != nullptr) {
            // Reads up to the ending zero, but at most 1024 units. If the title stays empty,
            // html_write_property may fill it from the document's properties.
            size_t n = 0;
            while (n < 1024 && name[n] != 0) ++n;
            title_ = utf16_to_utf8(name, n);
        }
    }

    // Resources.
    {
        resource_file_scope scope(filter_->filter_id);
        const long ids[4] = {412, 434, 456, 478};
        for (int i = 0; i < 4; ++i) htmw_[i] = get_resource(cb_, tvmac_fcc("HTMW"), ids[i]);
        strings_ = get_resource(cb_, tvmac_fcc("STR "), 5000);
        // The entity table is fetched only when the output kind is not UTF-8; otherwise entities_
        // is not loaded here.
        if (!utf8_) entities_ = get_resource(cb_, tvmac_fcc("HAMP"), 128);
        if (annotation_area_ >= 0) icon_ = get_resource(cb_, tvmac_fcc("AIMG"), 1023);
    }
    for (char** h : htmw_)
        if (h == nullptr) return kMissingTagResource;
    if (long err = intialise_the_encoders()) return err;
    page_background_wanted_ = (kind_ & (html_opt::kFlowing | html_opt::kOnlyImages)) && options_[45] != 0;
    page_background_ = page_background_wanted_;

    long err = 0;
    output_page_ = 1;
    // With a single output file nothing is created here. With images only, the first page may have
    // no pictures and so no file of its own.
    if (file_per_page_ && page_gets_file(current_page_)) err = html_create_file(current_page_);
    if (err == 0) err = html_default_tags();
    // Flowing text and area-positioned layout both go through html_process_areas; only a retained
    // layout without area positioning takes the other way.
    if (err == 0) err = retain_ && !area_positioned_ ? html_process_retain_layout() : html_process_areas();
    // Only the last page's bar is left to write: page_break, next_page and html_process_areas deal
    // with the bars of the pages before it.
    if (err == 0 && navigation_ && (write_opts_ & html_opt::kNavigationBottom))
        err = retain_ ? bottom_bar() : write_navigation_links();
    if (err == 0) err = html_write_end_info();
    if (err == 0 && (write_opts_ & html_opt::kFrameSet)) {
        // aux_mode_ changes what html_create_file's number means and makes html_write_end_info
        // close the file, so it may be set only once the last page has been ended.
        aux_mode_ = true;
        err = html_write_frameset_file();
        if (err == 0) err = html_write_index_file();
        aux_mode_ = false;
    }
    if (err == 0 && annotation_area_ >= 0 && annotation_number_ > 0) err = html_write_annotation_file();
    // Comes after the pages, because column_classes_ and comb_classes_ fill up while the pages are
    // being written.
    if (err == 0) err = html_write_css_file();
    if (err != 0) remove_made_files();
    // The caller learns the first page written: with images only, the first
    // that has pictures.
    if (void* data = tv::load_ptr<void*>(options_ + 212); data != nullptr)
        tv::store_le<uint32_t>(static_cast<unsigned char*>(data) + 8,
                               static_cast<uint32_t>(only_images_ ? get_page(3) : first_page_));
    return err;
}

// Walks the main text byte by byte, counting page breaks. Without a main text the size stays 0 and
// the list stays empty.
void c_html_filterfilter::get_pages_which_have_images() {
    image_pages_.clear();
    const long main = area_count_ > 0 ? app_search_for_area(areas_, area_count_, c_area::kMainText) : -1;
    char** text = nullptr;
    if (main >= 0) (*areas_)[main].get_text(&text);
    long size = 0;
    cofif_ourgethandlesize(cb_, text, &size);
    long page = current_page_;
    for (long i = 0; i < size; ++i) {
        // Pages only rise, so comparing with the last entry is enough to keep each page once.
        // Starting at page 1, two pictures, two breaks and a picture give the list 1, 3.
        const unsigned char b = static_cast<unsigned char>((*text)[i]);
        // A drawing is written as a picture too, so its page counts.
        if ((b == c_object::kInlinePicture || b == c_object::kGraphic) &&
            (image_pages_.empty() || image_pages_.back() != page))
            image_pages_.push_back(page);
        else if (b == c_object::kPageBreak)
            ++page;
    }
}

// Chooses among the pages with pictures: 1 is the previous, 2 the next, 4 the last and any other
// number the first. With pages 2, 5 and 9 listed and 5 current, 1 gives 2, 2 gives 9, 3 gives 2
// and 4 gives 9.
long c_html_filterfilter::get_page(int which) const {
    if (image_pages_.empty()) return first_page_;
    const auto at = std::find(image_pages_.begin(), image_pages_.end(), current_page_);
    switch (which) {
        case 1:
            // With no listed page before the current one, the answer is that of the next case
            // instead.
            if (at != image_pages_.end() && at != image_pages_.begin()) return *(at - 1);
            [[fallthrough]];
        case 2:
            // The last listed page has no next one and answers with itself, so the result is
            // always a page that can be linked to.
            if (at != image_pages_.end()) return at + 1 != image_pages_.end() ? *(at + 1) : *at;
            // A page without pictures: the first with pictures after it.
            for (long p : image_pages_)
                if (p > current_page_) return p;
            // No listed page follows the current one: back to the first.
            return image_pages_.front();
        case 4:
            return image_pages_.back();
        default:
            return image_pages_.front();
    }
}

bool c_html_filterfilter::page_gets_file(long page) const {
    // With images only, a page without pictures has nothing to show; when
    // no page has any, the first page still gets its (empty) file.
    if (!only_images_) return true;
    if (image_pages_.empty()) return page == first_page_;
    return std::find(image_pages_.begin(), image_pages_.end(), page) != image_pages_.end();
}

void c_html_filterfilter::name_files() {
    // The engine writes the output under a hidden name beside it,
    // "." + name + ".tv-" + suffix; the files beside take the name's stem.
    std::vector<UInt8> path(4096);
    // If the path can't be had, stem_ and main_file_ are left untouched.
    if (FSRefMakePath(&output_ref_, path.data(), static_cast<UInt32>(path.size())) != noErr) return;
    std::string leaf = reinterpret_cast<const char*>(path.data());
    leaf = leaf.substr(leaf.rfind('/') + 1);
    if (leaf.size() > 1 && leaf[0] == '.') {
        // The last mark counts, since the name itself may contain the same letters. For ".My
        // Report.html.tv-7" the mark is at 15, and the 14 characters after the leading dot are
        // kept: "My Report.html".
        const size_t mark = leaf.rfind(".tv-");
        if (mark != std::string::npos && mark > 1) leaf = leaf.substr(1, mark - 1);
    }
    // Only plain characters reach the names and links made from it.
    std::string safe;
    // Works on bytes, so a letter of two UTF-8 bytes becomes two underscores. "My Report.html"
    // becomes "My_Report.html", and its stem "My_Report".
    for (char c : leaf)
        safe += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.'
                    ? c
                    : '_';
    const size_t dot = safe.rfind('.');
    std::string stem = dot != std::string::npos && dot > 0 ? safe.substr(0, dot) : safe;
    // Keeps the side files from having hidden names: ".notes" gives the stem "page.notes" and the
    // main file "page.notes.html".
    if (stem.empty() || stem[0] == '.') stem = "page" + stem;
    stem_ = stem;
    main_file_ = safe.empty() || safe[0] == '.' ? stem_ + ".html" : safe;
}

long c_html_filterfilter::html_write_header_footer(uint32_t type, long section) {
    // A page's header is its section's; a section without one keeps the
    // header of the section before it. The footer follows the header's
    // section.
    if (type == c_area::kHeader) header_section_ = section;
    long index = -1;
    // Sections count from 1. If only section 1 has a header, a page in section 3 looks in 3, then
    // 2, then 1.
    for (long s = type == c_area::kHeader ? section : header_section_; s >= 1 && index < 0; --s)
        index = app_search_for_area_in_section(areas_, area_count_, type, s);
    // No section up to this one has such an area, so the first one found in the whole document
    // serves.
    if (index < 0) index = app_search_for_area(areas_, area_count_, type);
    if (index < 0) return 0;
    area_context ctx;
    ctx.positioned_box = true;  // written whole, apart from the main text's pages
    return html_generate_script_of_area(&(*areas_)[index], ctx);
}

// Each turn of the loop writes the main text up to the next break. page_break_pending_ then tells
// a page break from a section break, and resume_position_ tells how far the text has been written.
long c_html_filterfilter::html_process_areas() {
    if (area_count_ <= 0) return 0;
    const bool headers = flowing_ && (write_opts_ & html_opt::kHeadersFooters);
    const long main = app_search_for_area(areas_, area_count_, c_area::kMainText);
    long err = html_write_page_anchor(current_page_);
    if (err == 0 && headers) err = html_write_header_footer(c_area::kHeader, section_of_page(current_page_));
    // Without a main text the page still has its anchor and, if wanted, its header.
    if (main < 0) return err;
    c_area* area = &(*areas_)[main];
    char** text = nullptr;
    area->get_text(&text);
    long text_size = 0;
    cofif_ourgethandlesize(cb_, text, &text_size);
    area_context ctx;
    long section = 0;
    while (err == 0) {
        err = open_columns(section);
        if (err == 0) err = html_generate_script_of_area(area, ctx);
        // Runs before the error is looked at, so a column block that was opened is always ended.
        // It also comes before any footer or page break, which must not fall inside the columns.
        close_columns();
        if (err != 0) break;
        if (!page_break_pending_) {
            // A section break: the text goes on in the next section's
            // columns.
            if (resume_position_ >= text_size) break;
            ++section;
            continue;
        }
        // Only paragraph ends left: the break ended the last page.
        bool more = false;
        // Looks for anything other than a paragraph end after the break. If only 0x0D bytes
        // follow, no empty page is begun for them.
        for (long i = resume_position_; i < text_size && !more; ++i) more = (*text)[i] != 0x0D;
        if (headers) err = html_write_header_footer(c_area::kFooter, header_section_);
        if (retain_) {
            // The layout kept: the next page is placed below this one.
            if (err == 0) err = next_page(more);
        } else {
            // Only when another page follows; the last page's bar is written by write().
            if (err == 0 && navigation_ && (write_opts_ & html_opt::kNavigationBottom) && more)
                err = write_navigation_links();
            if (err == 0 && more) err = page_break();
        }
        if (!more) break;
        if (err == 0 && headers)
            err = html_write_header_footer(c_area::kHeader, section_of_page(current_page_));
    }
    // The last page's footer when the text ended without a page break. After a closing page break
    // the loop has already written it.
    if (err == 0 && headers && !page_break_pending_)
        err = html_write_header_footer(c_area::kFooter, header_section_);
    return err;
}

// The result counts from 1. With sections beginning on pages 1, 3, 3 and 4, page 3 gives section 2
// and page 4 gives section 4.
long c_html_filterfilter::section_of_page(long page) const {
    // The section in force at the page's top: the last to begin on an
    // earlier page, or the first to begin on this one.
    c_vw_col_info** blocks = nullptr;
    doc_->get_vw_cols(&blocks);
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(blocks), &size);
    long section = 1, section_page = 0;
    for (long k = 0; k < size / static_cast<long>(c_vw_col_info::kBlockSize); ++k) {
        const long first = static_cast<long>((*blocks)[k].get_page_no());
        // section_page keeps a second section that begins on the same page from replacing the
        // first.
        if (first < page || (first == page && section_page != page)) section = k + 1, section_page = first;
    }
    return section;
}

// Here the section counts from 0, unlike in section_of_page. A number outside the list means no
// columns and is no error.
long c_html_filterfilter::open_columns(long section) {
    c_vw_col_info** blocks = nullptr;
    doc_->get_vw_cols(&blocks);
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(blocks), &size);
    if (section < 0 || section >= size / static_cast<long>(c_vw_col_info::kBlockSize)) return 0;
    c_vw_col_info* block = &(*blocks)[section];
    block->setinterfacecallback(cb_);
    // The record size is set before the first column's record is fetched, as the column count
    // below is reckoned with the same size.
    block->set_rec_size(c_vw_col_info::kColumnRecordSize);
    block->get_nth_record(1);
    const long columns = block->gethandlesize() / static_cast<long>(c_vw_col_info::kColumnRecordSize);
    if (columns < 2 || !flowing_) return 0;
    // The gap has 16 fraction bits too; the one after the first column serves for the whole block.
    const long gap = px(static_cast<int32_t>(block->get_after_col_gap()) >> 16);
    // The name holds all that sets one layout apart, so equal sections share a class: two columns
    // with a gap of 24 pixels are "columns2_24".
    const std::string name = "columns" + std::to_string(columns) + "_" + std::to_string(gap);
    if (std::find(column_classes_.begin(), column_classes_.end(), name) == column_classes_.end())
        column_classes_.push_back(name);
    newline();
    open(cw::kDiv);
    attr_raw(cw::kClass, name);
    close();
    columns_open_ = true;
    return 0;
}

void c_html_filterfilter::close_columns() {
    // Sections with one column opened nothing, so there is nothing to end.
    if (!columns_open_) return;
    columns_open_ = false;
    newline();
    end(cw::kDiv);
}

long c_html_filterfilter::page_break() {
    long err = flush();
    // Every page starts out wanting its background again.
    page_background_ = page_background_wanted_;
    if (file_per_page_) {
        // The old page is ended before the number moves on; that also closes its file, and the new
        // one then starts with a complete head.
        if (err == 0) err = html_write_end_info();
        ++current_page_;
        if (err == 0 && page_gets_file(current_page_)) err = html_create_file(current_page_);
        if (err == 0) err = html_default_tags();
    } else {
        // In a single file the pages are parted by an empty block, which the style sheet can
        // address by its class.
        ++current_page_;
        newline();
        open(cw::kDiv);
        attr_raw(cw::kClass, "pagebreak");
        close();
        end(cw::kDiv);
    }
    if (err == 0) err = html_write_page_anchor(current_page_);
    return err;
}

long c_html_filterfilter::next_page(bool more) {
    if (!more) return 0;
    long err = flush();
    // Must come before current_page_ changes, since the links are reckoned from it.
    if (err == 0 && navigation_ && (write_opts_ & html_opt::kNavigationBottom)) err = bottom_bar();
    if (err == 0 && file_per_page_) {
        err = html_write_end_info();
        ++current_page_;
        if (err == 0 && page_gets_file(current_page_)) err = html_create_file(current_page_);
        if (err == 0) err = html_default_tags();
    } else {
        // Nothing marks the break in a single file: positions alone put the next page below this
        // one.
        ++current_page_;
    }
    if (err == 0) err = html_write_page_anchor(current_page_);
    return err;
}

long c_html_filterfilter::bottom_bar() {
    // At the foot of the current page.
    double top = 0, left = 0;
    page_origin(&top, &left);
    div_rec rec;
    // Thirty pixels up from the page's lower edge, so the bar falls inside the page.
    rec.top = static_cast<int32_t>(px(top + page_height_) - 30);
    begin_div(rec);
    long err = write_navigation_links();
    end(cw::kDiv);
    return err;
}

long c_html_filterfilter::positioned_picture(c_object* object) {
    cofif_image_object_file_information* info = object->get_image_file_info();
    if (info == nullptr || only_text_) return 0;
    std::string name;
    // The copy comes before the block is opened, so a failure leaves no block without an end.
    if (long err = copy_picture(info->file, &name)) return err;
    short top = 0, left = 0;
    object->get_top_left(&top, &left);
    placed_div(top, left);
    long err = picture_tag(name, object->get_hsize(), object->get_vsize(), true);
    end(cw::kDiv);
    return err;
}

}  // namespace html

long html_write_filter(c_cofifdata* document) {
    if (document == nullptr) return tv_err::kParam;
    // Nothing may leave a plug-in as an exception: memory that runs out in
    // the collecting strings is the host's memory code.
    try {
        // The writer lives inside the try block, so its destructor closes the fork and releases
        // the resources before the handler returns.
        html::c_html_filterfilter writer(document);
        return writer.write();
    } catch (const std::bad_alloc&) {
        return tv_err::kNoMemory;
    }
}
