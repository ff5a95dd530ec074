// The frame of every page (head with title, charset, document properties
// and the style-sheet link; body; page end), the frame set and its page
// list, page anchors, navigation bars and the annotation pop-ups.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "HtmlWriter.h"
#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "frame/document_records.h"
#include "frame/host_memory.h"
#include "frame/picture_records.h"
#include "mac/files.h"
#include "mac/utf8.h"

namespace html {
namespace {

const char kDoctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">\n";
const char kFramesetDoctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
    "\"http://www.w3.org/TR/html4/frameset.dtd\">\n";

// Names of the summary's properties as meta names, in record order.
const char* const kPropertyNames[] = {"title",    "subject",    "author",   "keywords", "comments",
                                      "template", "lastauthor", "revision", "generator"};

}  // namespace

// Has a second task besides the meta tags: supplying a missing title. A document without a summary
// is no error and gets no tags.
long c_html_filterfilter::html_write_property() {
    c_summary_info** holder = nullptr;
    doc_->get_summary(&holder);
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(holder), &size);
    if (size < static_cast<long>(c_summary_info::kSize)) return 0;
    cofif_summary_information** info = nullptr;
    (*holder)->getsummaryinfo(&info);
    long info_size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(info), &info_size);
    // All the records must be there before the first is read, so the loop needs no check of its
    // own.
    if (info_size < static_cast<long>(summary_layout::kPropertySize * summary_layout::kPropertyCount))
        return 0;
    for (size_t k = 0; k < summary_layout::kPropertyCount; ++k) {
        const unsigned char* p = reinterpret_cast<unsigned char*>(*info) + k * summary_layout::kPropertySize;
        // The stored length is held to the room a record has for text; zero or less skips the
        // property.
        const long length = std::min<long>(tv::read_i16_le(p + summary_layout::kPropLengthOff),
                                           static_cast<long>(summary_layout::kPropTextMax));
        if (length <= 0) continue;
        long font = 0;
        char** runs = tv::load_ptr<char**>(p + summary_layout::kPropRunsOff);
        long runs_size = 0;
        cofif_ourgethandlesize(cb_, runs, &runs_size);
        // The first run's font decides how the whole text is converted. Without a complete run it
        // is font 0.
        if (runs_size >= static_cast<long>(summary_layout::kRunSize)) font = tv::read_i16_le(*runs + 8);
        std::string value;
        if (long err = script_to_utf8(p + summary_layout::kPropTextOff, length, font, &value)) return err;
        // Only the first property, and only if the write data gave no title: a title from there
        // wins.
        if (k == 0 && title_.empty()) title_ = value;
        newline();
        open(cw::kMeta);
        attr_raw(cw::kName, kPropertyNames[k]);
        // The value comes from the document and goes through attr; the fixed texts of ours use
        // attr_raw.
        attr(cw::kContent, value);
        close();
    }
    return 0;
}

long c_html_filterfilter::html_default_tags() {
    const bool frameset = aux_mode_ && output_page_ == 0 && !file_per_page_;
    raw(frameset ? kFramesetDoctype : kDoctype);
    element(cw::kHtml);
    newline();
    element(cw::kHead);
    newline();
    open(cw::kMeta);
    attr_raw(cw::kHttpEquiv, "Content-Type");
    attr_raw(cw::kContent, "text/html; charset=UTF-8");
    close();
    // Must come before the title element, as it may still set title_.
    if (long err = html_write_property()) return err;
    newline();
    element(cw::kTitle);
    raw(escape_text(title_));
    end(cw::kTitle);
    newline();
    open(cw::kLink);
    attr_raw(cw::kRel, "stylesheet");
    attr_raw(cw::kType, "text/css");
    attr(cw::kHref, style_sheet());
    close();
    newline();
    if (aux_mode_) return flush();  // the frame set and page list end the head themselves
    end(cw::kHead);
    newline();
    element(cw::kBody);
    newline();
    return flush();
}

long c_html_filterfilter::html_write_end_info() {
    if (!aux_mode_) {
        newline();
        end(cw::kBody);
    }
    newline();
    end(cw::kHtml);
    newline();
    long err = flush();
    // The single main output stays open here, because the frame set and other files may still
    // follow.
    if (file_per_page_ || aux_mode_) {
        // The first error counts: a failed close is reported only if the flush succeeded.
        if (long e = close_aux_file(); e != 0 && err == 0) err = e;
    }
    return err;
}

long c_html_filterfilter::html_write_frameset_file() {
    // The right frame opens on the first page's own file, or on the main file when all pages share
    // one. With images only it is the first page that has pictures.
    const std::string second =
        file_per_page_ ? page_file_name(only_images_ ? get_page(3) : first_page_) : main_file_;
    const long saved = output_page_;
    // html_create_file does not set output_page_ in aux mode, yet html_default_tags looks at it,
    // so it is 0 for this file and put back at the end.
    output_page_ = 0;
    long err = html_create_file(0);
    if (err == 0) err = html_default_tags();
    end(cw::kHead);
    newline();
    open(cw::kFrameSet);
    attr_raw(cw::kCols, "20%,80%");
    close();
    newline();
    open(cw::kFrame);
    // The left fifth holds the page list, the rest the document.
    attr(cw::kSrc, list_file());
    attr_raw(cw::kName, "Frame1");
    attr_raw(cw::kScrolling, "auto");
    close();
    newline();
    open(cw::kFrame);
    attr(cw::kSrc, second);
    attr_raw(cw::kName, "Frame2");
    attr_raw(cw::kScrolling, "auto");
    close();
    newline();
    end(cw::kFrameSet);
    // Runs after an error too, so that the side file is closed; the earlier error is the one
    // returned.
    if (long e = html_write_end_info(); e != 0 && err == 0) err = e;
    output_page_ = saved;
    return err;
}

long c_html_filterfilter::html_write_index_file() {
    // In aux mode 1 stands for the page list, not for page 1.
    long err = html_create_file(1);
    if (err == 0) err = html_default_tags();
    end(cw::kHead);
    newline();
    element(cw::kBody);
    newline();
    open(cw::kTable);
    attr_raw(cw::kClass, "pages");
    close();
    // The text's first character belongs to links only, so it is cut off for the label, just as
    // html_write_page_anchor cuts it for the anchor's name.
    const std::string label = resource_string(str::kPageAnchor).substr(1);
    // With images only the list holds the pages that have pictures.
    std::vector<long> pages = image_pages_;
    if (!only_images_ || pages.empty()) {
        pages.clear();
        // Three pages starting from 5 are listed as 5, 6 and 7. This also serves when only images
        // are wanted but no page has any.
        for (long n = 0; n < page_count_; ++n) pages.push_back(first_page_ + n);
    }
    for (const long page : pages) {
        newline();
        element(cw::kRow);
        element(cw::kCell);
        open(cw::kAnchor);
        // Links to an anchor name the main file as well, because the list is a file of its own.
        attr(cw::kHref, file_per_page_
                            ? page_file_name(page)
                            : main_file_ + resource_string(str::kPageAnchor) + std::to_string(page));
        // Must be the name html_write_frameset_file gives the right frame, or the page would not
        // open there.
        attr_raw(718, "Frame2");
        close();
        raw(label + " " + std::to_string(page));
        end(cw::kAnchor);
        end(cw::kCell);
        end(cw::kRow);
    }
    newline();
    end(cw::kTable);
    if (long e = html_write_end_info(); e != 0 && err == 0) err = e;
    return err;
}

long c_html_filterfilter::html_write_page_anchor(long page) {
    // The block opened here stays open until after the navigation bar, so the top bar is placed
    // along with the anchor.
    if (retain_) {
        // The page's anchor stands at its top.
        double top = 0, left = 0;
        page_origin(&top, &left);
        div_rec rec;
        rec.top = static_cast<int32_t>(px(top));
        rec.left = 0;
        begin_div(rec);
    }
    // With a file for each page, links lead to the files and no anchor is needed.
    if (!file_per_page_) {
        open(cw::kAnchor);
        // Must match the links: they hold the same text with its first character, followed by the
        // same number.
        attr_raw(cw::kName, resource_string(str::kPageAnchor).substr(1) + std::to_string(page));
        close();
        end(cw::kAnchor);
    }
    long err = 0;
    if (navigation_ && (write_opts_ & html_opt::kNavigationTop)) err = write_navigation_links();
    if (retain_) end(cw::kDiv);
    newline();
    return err;
}

long c_html_filterfilter::write_navigation_links() {
    auto target = [&](long page) {
        return file_per_page_ ? page_file_name(page)
                              : resource_string(str::kPageAnchor) + std::to_string(page);
    };
    // With images only the bar goes from page to page of those that have
    // pictures.
    const long first = only_images_ ? get_page(3) : first_page_;
    // Five pages starting from 1 end at 1 + 5 - 1 = 5.
    const long last = only_images_ ? get_page(4) : first_page_ + page_count_ - 1;
    const long previous = only_images_ ? get_page(1) : current_page_ - 1;
    const long next = only_images_ ? get_page(2) : current_page_ + 1;
    // A single page has nowhere to go, so no bar is written at all.
    if (last == first) return 0;
    newline();
    open(cw::kTable);
    attr_raw(cw::kClass, "nav");
    close();
    element(cw::kRow);
    open(cw::kCell);
    // Left wins if both flags are set, and with neither the bar is centred.
    attr_raw(cw::kAlign, write_opts_ & html_opt::kNavigationLeft    ? "left"
                         : write_opts_ & html_opt::kNavigationRight ? "right"
                                                                    : "center");
    close();
    struct link {
        const char* text;
        long page;
        bool shown;
    };
    // The conditions also keep out numbers beyond the ends. On page 1 of 5, previous is 0 but only
    // Next and Last are shown; page 3 shows all four, and page 5 only First and Previous.
    const link links[] = {{"First", first, current_page_ > first},
                          {"Previous", previous, current_page_ > first},
                          {"Next", next, current_page_ < last},
                          {"Last", last, current_page_ < last}};
    for (const link& l : links) {
        if (!l.shown) continue;
        open(cw::kAnchor);
        attr(cw::kHref, target(l.page));
        close();
        raw(l.text);
        end(cw::kAnchor);
        raw(" ");
    }
    end(cw::kCell);
    end(cw::kRow);
    end(cw::kTable);
    newline();
    return 0;
}

long c_html_filterfilter::html_write_annotation_file() {
    if (long err = make_image_dir()) return err;
    // A missing icon is no error: the notes are already in the pages, and their text does not need
    // it.
    if (icon_ == nullptr) return 0;
    host_file_block block{};
    std::memcpy(block.folder_ref, &images_ref_, sizeof images_ref_);
    // The length byte 9 counts the letters of annot.jpg. html_process_annotation links to this
    // same name, so the two must change together.
    unsigned char name[10] = {9, 'a', 'n', 'n', 'o', 't', '.', 'j', 'p', 'g'};
    if (long err = cb_(host_sel::kCreateFile, &block, name)) return err;
    FSRef made;
    std::memcpy(&made, block.file_ref, sizeof made);
    FSIORefNum fork = 0;
    if (FSOpenFork(&made, 0, nullptr, fsRdWrPerm, &fork) != noErr) return tv_err::kForkFailed;
    // The icon's bytes, whole.
    auto write = [&]() -> long {
        long size = 0;
        cofif_ourgethandlesize(cb_, icon_, &size);
        if (size <= 0) return 0;
        long length = size;
        if (long err = cofif_ourwrite(*icon_, &length, fork)) return err;
        // A write that reports success but took fewer bytes is an error as well.
        return length == size ? 0 : tv_err::kIo;
    };
    const long err = write();
    FSCloseFork(fork);
    return err;
}

// The note is found by annotation_number_, not by the record passed in. That number counts from 1
// and also goes into the ids, which keeps them distinct from note to note.
long c_html_filterfilter::html_process_annotation(const unsigned char* record) {
    (void)record;
    c_area* notes = &(*areas_)[annotation_area_];
    cofif_annotation_data** h = nullptr;
    notes->get_annotation_handle(&h);
    long size = 0;
    cofif_ourgethandlesize(cb_, reinterpret_cast<char**>(h), &size);
    const long count = size / static_cast<long>(annotation_layout::kSize);
    char** text_handle = nullptr;
    notes->get_text(&text_handle);
    long text_size = 0;
    cofif_ourgethandlesize(cb_, text_handle, &text_size);
    const long k = annotation_number_ - 1;  // this anchor's annotation
    // An anchor without a matching note, or notes without text, write nothing and are no error.
    if (k < 0 || k >= count || text_size <= 0) return 0;
    const auto* records = reinterpret_cast<const unsigned char*>(*h);
    // A record begins with the 64-bit offset of its note's text, and the note runs to where the
    // next one starts. With offsets 0 and 40 and 65 bytes of text, note 1 is bytes 0 to 39 and
    // note 2 is 40 to 64.
    const long start = static_cast<long>(tv::load_le<int64_t>(records + k * annotation_layout::kSize));
    long stop = k + 1 < count
                    ? static_cast<long>(tv::load_le<int64_t>(records + (k + 1) * annotation_layout::kSize))
                    : text_size;
    // An offset beyond the text is cut back to its end; a note left empty or reversed is skipped.
    stop = std::min(stop, text_size);
    if (start < 0 || stop <= start) return 0;
    std::string body;
    {
        // The note's text as plain page text: one line per paragraph.
        const auto* bytes = reinterpret_cast<const unsigned char*>(*text_handle);
        std::string saved;
        // put_code adds to out_, so the page's text is set aside while the note is built there,
        // and put back before the note's tags are written.
        saved.swap(out_);
        const bool blank = last_blank_;
        long font = 0;
        for (long i = start; i < stop; ++i) {
            if (bytes[i] == 0x0D) {
                // A paragraph end that closes the note adds no empty line.
                if (i + 1 < stop) out_ += "<br>";
                continue;
            }
            long j = i;
            while (j < stop && bytes[j] != 0x0D) ++j;
            std::string utf8;
            if (long err = script_to_utf8(bytes + i, j - i, font, &utf8)) {
                // The page's own text must be back in place before the error is returned.
                out_.swap(saved);
                return err;
            }
            size_t n = 0;
            while (n < utf8.size()) put_code(tv::next_utf8(utf8, n));
            // The loop's step then lands on the paragraph end itself, which adds the line break on
            // the next turn.
            i = j - 1;
        }
        last_blank_ = blank;
        body.swap(out_);
        out_.swap(saved);
    }
    if (body.empty()) return 0;
    const std::string n = std::to_string(annotation_number_);
    open(cw::kIconSpan);
    // For note 3 the icon is note_icon_3 and the text note_3. The icon's script finds the text by
    // that id and shows it, and a script on the text itself hides it again.
    attr_raw(cw::kId, "note_icon_" + n);
    attr_raw(cw::kClass, "noteicon");
    attr_raw(723, "document.getElementById('note_" + n + "').style.visibility='visible'");
    close();
    open(cw::kImage);
    attr(cw::kSrc, images_folder() + "/annot.jpg");
    attr_raw(cw::kAlt, "Note " + n);
    close();
    end(cw::kIconSpan);
    open(cw::kIconSpan);
    attr_raw(cw::kId, "note_" + n);
    attr_raw(cw::kClass, "note");
    attr_raw(723, "this.style.visibility='hidden'");
    close();
    // Written raw, because the body already holds line-break tags.
    raw(body);
    end(cw::kIconSpan);
    return 0;
}

namespace {

// Form-field record (property 0x1026). Its texts are handles of UTF-16
// blocks, so that every block is checked against the host's live blocks
// before it is read (a bare master pointer could not be).
constexpr size_t kFieldNameOff = 0, kFieldValueOff = 8, kButtonKindOff = 16, kCheckedOff = 18, kItemsOff = 20,
                 kSelectedOff = 28, kFieldInfoSize = 36;
// The values run without a gap from the push button to the password field, and
// html_write_form_control checks only those two ends.
enum control_kind : uint16_t {
    kPushButton = 20,
    kRadioButton = 21,
    kCheckBox = 22,
    kTextField = 23,
    kTextArea = 24,
    kComboBox = 25,
    kListBox = 26,
    kMultipleListBox = 27,
    kPasswordField = 28
};

}  // namespace

std::string c_html_filterfilter::utf16_block(char** block) const {
    long size = 0;
    cofif_ourgethandlesize(cb_, block, &size);
    // Less than one whole unit is an empty text.
    if (size < 2) return {};
    // An odd byte at the end is left out: 7 bytes give 3 units.
    std::vector<uint16_t> units(static_cast<size_t>(size / 2));
    std::memcpy(units.data(), *block, units.size() * 2);
    return utf16_to_utf8(units.data(), units.size());
}

// A comb field's class: its run's character spacing spreads its letters
// over its cells (reckoned for a fixed-pitch face); empty for a field
// without spacing.
std::string c_html_filterfilter::comb_class(const pci_shape& shape) {
    size_t n = 0;
    const unsigned char* runs = shape.property(pci_layout::kTextRuns, &n);
    // Only the first run is looked at, and one that is missing or incomplete counts as no spacing.
    if (runs == nullptr || n < sizeof(afs_pci_shape_text_prop)) return {};
    afs_pci_shape_text_prop run;
    std::memcpy(&run, runs, sizeof run);
    // Tested before rounding, since a value that is not finite or far too large has no usable
    // whole number.
    if (!std::isfinite(run.spacing) || !std::isfinite(run.size) || run.spacing <= 0 || run.spacing > 1584 ||
        run.size < 1 || run.size > 1638)
        return {};
    // Kept as whole hundredths, so that equal fields compare equal and share a class: size 12 with
    // spacing 7.25 gives 1200 and 725, and the class "comb1200_725".
    const std::pair<long, long> key{std::lround(run.size * 100), std::lround(run.spacing * 100)};
    if (std::find(comb_classes_.begin(), comb_classes_.end(), key) == comb_classes_.end())
        comb_classes_.push_back(key);
    return "comb" + std::to_string(key.first) + "_" + std::to_string(key.second);
}

long c_html_filterfilter::html_write_form_control(const pci_shape& shape) {
    const uint16_t kind = shape.header.kind;
    // Shapes that are not form controls write nothing here.
    if (kind < kPushButton || kind > kPasswordField) return 0;
    size_t length = 0;
    const unsigned char* info = shape.property(pci_layout::kFormField, &length);
    // Every fixed offset read below lies within this size, so one check covers them all.
    if (info == nullptr || length < kFieldInfoSize) return 0;
    auto text_of = [&](size_t off) { return utf16_block(tv::load_ptr<char**>(info + off)); };
    const std::string name = text_of(kFieldNameOff), value = text_of(kFieldValueOff);
    const afs_pci_shape_header& h = shape.header;
    div_rec rec;
    double top = 0, left = 0;
    page_origin(&top, &left);
    // A shape's corners may come in either order: a left of 200 and a right of 80 give a box
    // starting at 80 and 120 wide, before scaling to pixels.
    rec.top = static_cast<int32_t>(px(top + std::min(h.top, h.bottom)));
    rec.left = static_cast<int32_t>(px(left + std::min(h.left, h.right)));
    rec.width = static_cast<int32_t>(px(std::fabs(h.right - h.left)));
    rec.height = static_cast<int32_t>(px(std::fabs(h.bottom - h.top)));
    rec.z = 2;
    size_t n = 0;
    if (const unsigned char* fill = shape.property(pci_layout::kFill, &n);
        fill && n >= sizeof(afs_pci_fill)) {
        const afs_pci_fill f = nuvik::pci_record_from<afs_pci_fill>(fill, n);
        // A white fill is left out, so the control's box gets no fill from here.
        if (nuvik::pci_rgb_value(f.colour) != 0xFFFFFF) rec.fill = nuvik::pci_rgb_value(f.colour);
    }
    if (const unsigned char* pen = shape.property(pci_layout::kPen, &n); pen && n >= sizeof(afs_pci_pen)) {
        const afs_pci_pen p = nuvik::pci_record_from<afs_pci_pen>(pen, n);
        if (p.width > 0) {
            rec.border = nuvik::pci_rgb_value(p.colour);
            // A pen that has any width gets at least one pixel; otherwise a thin one would round
            // down to no border.
            rec.border_width = std::max<int32_t>(1, static_cast<int32_t>(nuvik::pci_pen_points(p.width)));
        }
    }
    begin_div(rec);
    switch (kind) {
        case kTextArea:
            open(cw::kTextArea);
            attr(cw::kName, name);
            attr_raw(cw::kClass, "control");
            // Reckoned at 16 pixels a line and 8 a letter, with at least one of each: a box 200
            // wide and 100 high gets 25 columns and 6 rows.
            attr_num(cw::kRows, std::max<long>(1, rec.height / 16));
            attr_num(cw::kCols, std::max<long>(1, rec.width / 8));
            close();
            raw(escape_text(value));
            end(cw::kTextArea);
            break;
        case kComboBox:
        case kListBox:
        case kMultipleListBox: {
            open(cw::kSelect);
            attr(cw::kName, name);
            attr_raw(cw::kClass, "control");
            char** items = tv::load_ptr<char**>(info + kItemsOff);
            long size = 0;
            cofif_ourgethandlesize(cb_, items, &size);
            // The items are a handle of handles, 8 bytes each. Without any, the list is written
            // empty.
            const long count = size / 8;
            // The number is kept between 2 and 20: one item gives 2, seven give 7 and fifty give
            // 20. A combo box goes without it.
            if (kind != kComboBox) attr_num(506, std::max<long>(2, std::min<long>(count, 20)));
            // Has to be written before close() ends the opening tag, as with "selected" and
            // "checked" below.
            if (kind == kMultipleListBox) raw(" multiple");
            close();
            char* selected = tv::load_ptr<char*>(info + kSelectedOff);
            long chosen_size = 0;
            cofif_ourgetpointersize(cb_, selected, &chosen_size);
            for (long i = 0; i < count; ++i) {
                const std::string item = utf16_block(tv::load_ptr<char**>(*items + i * 8));
                bool chosen = false;
                // The chosen items are 64-bit indexes counting from 0, in a plain pointer block;
                // each item looks for its own index, so several can be chosen. Fewer than 8 bytes
                // left over are ignored.
                for (long k = 0; k + 8 <= chosen_size && !chosen; k += 8)
                    chosen = tv::load_le<int64_t>(selected + k) == i;
                open(cw::kOption);
                if (chosen) raw(" selected");
                close();
                raw(escape_text(item));
                end(cw::kOption);
            }
            end(cw::kSelect);
            break;
        }
        default: {
            const uint16_t button = tv::load_le<uint16_t>(info + kButtonKindOff);
            // The button kind matters only for push buttons: 1 submits, 2 resets and anything else
            // is a plain button. A text field falls through to "text".
            const char* type = kind == kPushButton      ? (button == 1   ? "submit"
                                                           : button == 2 ? "reset"
                                                                         : "button")
                               : kind == kRadioButton   ? "radio"
                               : kind == kCheckBox      ? "checkbox"
                               : kind == kPasswordField ? "password"
                                                        : "text";
            open(cw::kInput);
            attr_raw(cw::kType, type);
            attr(cw::kName, name);
            const std::string comb = kind == kTextField ? comb_class(shape) : std::string();
            // The comb class is added to the common one, not put in its place, so the field keeps
            // the look of the other controls.
            attr_raw(cw::kClass, comb.empty() ? "control" : "control " + comb);
            // A password field never shows its value.
            if (kind != kPasswordField) attr(cw::kValue, value);
            // The checked byte has a meaning only for these two kinds and is not looked at for
            // others.
            if ((kind == kRadioButton || kind == kCheckBox) && info[kCheckedOff] != 0) raw(" checked");
            close();
            break;
        }
    }
    end(cw::kDiv);
    return 0;
}

}  // namespace html
