// A conversion inside the application's process, in the steps the
// application calls one after another: open for reading, read, open for
// writing, write (or dispose), and the page preview.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "image/encode.h"
#include "plugin/conversion.h"
#include "plugin/engine_answer.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"
#include "plugin/progress.h"

// Drives one conversion through a shared core record: opening picks a filter and stores its codes
// in the conversion area, and the next step rebuilds an engine request from that area. Reading
// leaves a document in the record, which writing or the preview consumes. Opening for writing
// replaces the reader's codes with the writer's, so it must come after the read and before the
// write. The options and the destination belong to the record until the write, the preview or a
// release frees them. The skipped-page text and the warnings are globals that outlive the options.
char skip_page_sring[k_skip_page_text_size];
uint32_t g_warnings = 0;

namespace {

constexpr uint32_t k_type_text = tvmac_fcc("TEXT");
constexpr uint32_t k_type_jpeg = tvmac_fcc("JPEG");
constexpr const char* k_preview_name = "tmpImg.jpg";

// Locks the core record for the life of a step.
struct core_lock {
    Handle h;
    // The steps keep plain references into the block, which hold only while it cannot move. HLock
    // does not count nested locks, so an inner core_lock would unlock the block while the outer
    // one is still in use.
    explicit core_lock(fa_core_handle data) : h(reinterpret_cast<Handle>(data)) { HLock(h); }
    ~core_lock() { HUnlock(h); }
};

fa_plug_in_info* entry_of(fa_core_handle data, int32_t id, bool batch) {
    if (batch) return fa_batch_entry(data);
    // An unknown id falls back to the first entry, so the result is null only if that lookup fails
    // too.
    fa_plug_in_info* e = fa_find_entry(data, id);
    return e ? e : fa_entry_at(data, 0);
}

bool graphics(uint32_t object_type) { return object_type == k_object_gr; }

void store_filter(fa_core_record& c, const fa_filters_record& r) {
    // Clearing the whole area also wipes the kDocument flag; a caller that still needs the flag
    // must save it first.
    clear_string(c.conversion_area, sizeof c.conversion_area);
    c.conversion_area[fa_area::kCreator] = r.creator;
    c.conversion_area[fa_area::kFileType] = r.file_type;
    std::memcpy(&c.conversion_area[fa_area::kFurther], r.further, 8);
    std::memcpy(&c.conversion_area[fa_area::kPiece], r.piece, 8);
    // The id is widened with its sign, so -2 is stored as 0xFFFFFFFE and reads back as -2 through
    // the signed casts in the read and write steps.
    c.conversion_area[fa_area::kTranslator] = uint32_t(int32_t(r.translator));
}

// The engine's read progress. The poll comes from another thread: it only
// says whether the user asked to stop.
long read_progress(unsigned long stage, unsigned long, void*) {
    appcore::progress_record& p = appcore::progress();
    // The poll returns before the event handler is reached, so the other thread touches only the
    // cancel flag. The remaining stages return the handler's answer to the engine.
    if (stage == nuvik_stage::kPoll) return p.cancel_flag.load() ? appcore::k_user_cancelled : 0;
    return appcore::fa_handle_barber_pole_event(nullptr, nullptr, nullptr);
}

void fill_writer(nuvik_iorec_block& rec, const fa_filters_record& w) {
    std::memcpy(&rec.writer_piece0, w.piece, 4);
    std::memcpy(&rec.writer_piece1, w.piece + 4, 4);
    rec.writer_creator = w.creator;
    rec.writer_type = w.file_type;
    std::memcpy(rec.writer_further, w.further, sizeof rec.writer_further);
    rec.writer_id = w.translator;
}

// The dispose record names the document at byte 8.
void dispose_document(fa_core_record& c) {
    // The pointer is cleared afterwards, so a second call does nothing with the engine. Callers
    // hold the lock, since c points into the core block.
    if (c.document && g_nuvik_entry) {
        nuvik_iorec_block rec{};
        std::memcpy(reinterpret_cast<uint8_t*>(&rec) + 8, &c.document, sizeof c.document);
        g_nuvik_entry(nuvik_sel::kDispose, &rec, c.current_reference);
    }
    c.document = nullptr;
    c.conversion_area[fa_area::kDocument] = 0;
}

void free_conversion(fa_core_record& c) {
    // Both pointers are set to null after freeing, because the write step tests them to tell
    // whether a conversion is still open.
    fa_dispose_conversion_options(c.options);
    c.options = nullptr;
    if (c.destination) DisposePtr(reinterpret_cast<Ptr>(c.destination));
    c.destination = nullptr;
}

std::string preferences_folder() {
    FSSpec folder{};
    char path[1024];
    // Failure comes back as an empty string, which draw_preview treats as no preview.
    if (getAppPreferencesFolderSpec(&folder) != 0 || !fa_spec_path(&folder, path, sizeof path)) return {};
    return path;
}

// The page picture of a page-image read, drawn by the image writer into a
// private folder and made the JPEG preview file. Answers the file's size, 0
// when no picture came out.
long draw_preview(fa_core_record& c, const std::string& folder, FSSpec* file_spec) {
    const fa_filters_record* writer =
        fa_filter_at(reinterpret_cast<fa_filters_record**>(c.filters[k_filters_image_writers]), 0);
    if (!writer || folder.empty()) return 0;
    // The work folder lies inside the target folder, so the later rename stays on one file system
    // and can replace the old preview in one step. mkdtemp writes the real name over the X
    // characters in the string itself.
    std::string work = folder + "/.preview-XXXXXX";
    if (!mkdtemp(work.data())) return 0;
    long size = 0;
    const std::string dest = work + "/page";
    FSRef ref{};
    // An empty file is created and closed first because FSPathMakeRef needs an existing item to
    // refer to.
    if (FILE* f = std::fopen(dest.c_str(), "wb");
        f && std::fclose(f) == 0 &&
        FSPathMakeRef(reinterpret_cast<const UInt8*>(dest.c_str()), &ref, nullptr) == noErr) {
        nuvik_iorec_block rec{};
        rec.dest_ref = &ref;
        rec.options = c.options;
        rec.document = c.document;
        fill_writer(rec, *writer);
        // The engine gets the image writers' own reference here, not current_reference, which may
        // still be the reader's from the opening step.
        if (g_nuvik_entry(nuvik_sel::kWrite, &rec, c.list_references[k_filters_image_writers]) == 0) {
            std::string target = folder + "/" + k_preview_name;
            if (DIR* d = opendir(work.c_str())) {
                while (dirent* e = readdir(d)) {
                    std::string name = e->d_name, from = work + "/" + name;
                    struct stat st;
                    if (name == "." || name == ".." || stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                        continue;
                    // The first page drawn is the preview, in whatever kind
                    // the image writer drew it; the file is replaced whole,
                    // never overwritten in place.
                    const std::string part = work + "/preview.jpg";
                    // Once size is set, the remaining files are only deleted. The second stat
                    // overwrites st, so the size recorded is that of the JPEG, not of the drawn
                    // page.
                    if (size == 0 && tvimage::convert_file(from, k_type_jpeg, {}, part) == 0 &&
                        stat(part.c_str(), &st) == 0 && rename(part.c_str(), target.c_str()) == 0 &&
                        fa_spec_from_path(target.c_str(), file_spec))
                        size = long(st.st_size);
                    unlink(from.c_str());
                }
                closedir(d);
            }
        }
    }
    // This also removes the placeholder when the write failed and the loop never ran; rmdir
    // succeeds only on an empty folder.
    unlink(dest.c_str());
    rmdir(work.c_str());
    return size;
}

}  // namespace

void fa_skip_pages_text(const uint32_t* pages, size_t count) {
    clear_string(skip_page_sring, sizeof skip_page_sring);
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        std::string number = (i ? "," : "") + std::to_string(pages[i]);
        // The test uses >= so that at least one byte of the cleared buffer stays after the text.
        // With a 16-byte buffer, 15 characters would fit and 16 would not. A number that does not
        // fit is dropped whole, along with those after it.
        if (text.size() + number.size() >= sizeof skip_page_sring) break;
        text += number;
    }
    std::memcpy(skip_page_sring, text.data(), text.size());
}

long fa_open_before_read(fa_core_handle data, int32_t id, bool* same, FSSpec* source_spec, bool batch) {
    *same = false;
    if (!data) return paramErr;
    core_lock lock(data);
    fa_core_record& c = **data;
    fa_plug_in_info* e = entry_of(data, id, batch);
    if (!e) return paramErr;
    *source_spec = e->file_spec;
    c.source = e->file_spec;
    const bool gr = graphics(e->source_object_type);
    const short reader_type = gr ? k_filters_graphics_readers : k_filters_document_readers;
    auto* readers = reinterpret_cast<fa_filters_record**>(c.filters[reader_type]);
    auto* writers = reinterpret_cast<fa_filters_record**>(
        c.filters[gr ? k_filters_image_writers : k_filters_document_writers]);
    // fa_read_file passes this reference to the engine, so this step has to run before it.
    c.current_reference = c.list_references[reader_type];
    const fa_filters_record* reader = fa_filter_at(readers, e->source_filter_index);
    if (!reader) return k_fa_no_engine;
    store_filter(c, *reader);
    conversion_options* o = nullptr;
    if (long rc = batch ? fa_build_conversion_options(data, e, true, &o) : fa_create_file_options(data, id);
        rc != 0)
        return rc;
    // The old options are freed only after the new ones were built, so a failed build leaves the
    // record with its previous options.
    if (batch) {
        fa_dispose_conversion_options(c.options);
        c.options = o;
    }
    // The writer may be null here: the static form step is then skipped and same stays false.
    // Otherwise same needs equal file types other than TEXT and equal first four bytes of further;
    // the last four are not compared.
    const fa_filters_record* writer = fa_filter_at(writers, e->dest_filter_index);
    // Writers that make no controls of form fields are given their values
    // in the text, as the conversion server gives them.
    if (writer && !gr && !(c.options->kind & (conversion_kind::kOnlyImages | conversion_kind::kPageImages)) &&
        conversion_kind::takes_static_form(reinterpret_cast<const char*>(writer->name + 1), writer->name[0],
                                           c.options->kind))
        c.options->kind |= conversion_kind::kStaticForm;
    *same = writer && reader->file_type != k_type_text && reader->file_type == writer->file_type &&
            std::memcmp(reader->further, writer->further, 4) == 0;
    return 0;
}

long fa_read_file(fa_core_handle data, bool full_to_retain) {
    if (!data || !(*data)->options || !g_nuvik_entry) return paramErr;
    g_warnings = 0;
    core_lock lock(data);
    fa_core_record& c = **data;
    conversion_options* o = c.options;
    const fa_conversion_info* settings = fa_cvif(data);
    if (settings && settings->skip_pages) o->kind |= conversion_kind::kSkipPages;
    // Flowing layout is swapped for retained layout, and the listed option bits are dropped with
    // it. Without kFlowing the options stay as they are.
    if (full_to_retain && (o->kind & conversion_kind::kFlowing)) {
        o->kind |= conversion_kind::kRetainLayout;
        o->kind &= ~(conversion_kind::kFlowing | 0x4u | 0x8u | 0x40000u | 0x2u);
    }
    o->warnings = 0;
    // Saved after the changes above, so the skip and layout choices last into the write, while
    // whatever the engine changes in these two words during the read is undone below.
    const uint32_t saved_kind = o->kind, saved_adv = o->adv_options;
    // A read left behind by an abandoned conversion goes first.
    dispose_document(c);

    FSRef source{};
    if (OSErr err = FSpMakeFSRef(&c.source, &source); err != noErr) return err;
    nuvik_iorec_block rec{};
    rec.file_ref = &source;
    // Eight bytes are copied starting at a field named for the first piece, so this depends on the
    // layout of the record behind it.
    std::memcpy(&rec.reader_piece0, &c.conversion_area[fa_area::kPiece], 8);
    rec.options = o;
    rec.reader_creator = c.conversion_area[fa_area::kCreator];
    rec.reader_type = c.conversion_area[fa_area::kFileType];
    rec.reader_id = int32_t(c.conversion_area[fa_area::kTranslator]);
    rec.progress = reinterpret_cast<void*>(&read_progress);
    long rc = g_nuvik_entry(nuvik_sel::kRead, &rec, c.current_reference);
    // The document is kept even when rc reports an error, so that a later dispose can release what
    // the engine handed back.
    c.document = rec.document;
    c.conversion_area[fa_area::kDocument] = rec.document ? 1 : 0;
    // Copied out now because the write step frees the options.
    g_warnings = o->warnings;

    // Cleared on every read that gets this far, so a read without skipped pages does not show the
    // previous list.
    clear_string(skip_page_sring, sizeof skip_page_sring);
    if (Ptr list = static_cast<Ptr>(o->slots[conversion_slot::kSkippedPages])) {
        // The block is a 32-bit count followed by the page numbers. A 16-byte block holds at most
        // 3 numbers, so a count of 10 is cut to 3; a block under 4 bytes counts as empty.
        long bytes = IsPointerValid(list) ? GetPtrSize(list) : 0;
        uint32_t count = 0;
        if (bytes >= 4) std::memcpy(&count, list, 4);
        // Never more numbers than the block holds.
        if (count > uint32_t((bytes - 4) / 4)) count = bytes >= 4 ? uint32_t((bytes - 4) / 4) : 0;
        fa_skip_pages_text(reinterpret_cast<const uint32_t*>(list + 4), count);
        DisposePtr(list);
        // The list is freed here, so the slot must not keep pointing at it while the options live
        // on.
        o->slots[conversion_slot::kSkippedPages] = nullptr;
    }
    o->kind = saved_kind;
    o->adv_options = saved_adv;
    return rc;
}

long fa_open_before_write(fa_core_handle data, const FSSpec* dest_spec, int32_t id, bool batch) {
    if (!data || !dest_spec) return paramErr;
    core_lock lock(data);
    fa_core_record& c = **data;
    fa_plug_in_info* e = entry_of(data, id, batch);
    if (!e) return paramErr;
    const bool gr = graphics(e->object_type);
    const short type = gr ? k_filters_image_writers : k_filters_document_writers;
    const fa_filters_record* writer =
        fa_filter_at(reinterpret_cast<fa_filters_record**>(c.filters[type]), e->dest_filter_index);
    if (!writer) return k_fa_no_engine;
    c.current_reference = c.list_references[type];
    c.graphics_output = gr ? 1 : 0;
    // store_filter wipes the area, so the flag set by the read is carried across it.
    const uint32_t had_document = c.conversion_area[fa_area::kDocument];
    store_filter(c, *writer);
    // Files have no type or creator here: there is nothing to set on the
    // destination.
    c.conversion_area[fa_area::kDocument] = had_document;
    // A destination left from an earlier opening is freed first, so the record owns at most one.
    if (c.destination) DisposePtr(reinterpret_cast<Ptr>(c.destination));
    c.destination = reinterpret_cast<FSRef*>(NewPtrClear(sizeof(FSRef)));
    if (!c.destination) return k_fa_memory;
    if (OSErr err = FSpMakeFSRef(dest_spec, c.destination); err != noErr) return err;
    c.second = *dest_spec;
    return 0;
}

long fa_write_file(fa_core_handle data) {
    if (!data || !(*data)->options || !(*data)->destination || !g_nuvik_entry) return paramErr;
    long rc;
    {
        // The inner block ends the lock before fa_dispose_data_during_convert takes its own.
        core_lock lock(data);
        fa_core_record& c = **data;
        set_options_for_presentation_write(c.options);
        // The writer is rebuilt from the conversion area, so its codes are those stored by the
        // last opening step.
        fa_filters_record w{};
        w.creator = c.conversion_area[fa_area::kCreator];
        w.file_type = c.conversion_area[fa_area::kFileType];
        std::memcpy(w.further, &c.conversion_area[fa_area::kFurther], 8);
        std::memcpy(w.piece, &c.conversion_area[fa_area::kPiece], 8);
        w.translator = int16_t(c.conversion_area[fa_area::kTranslator]);
        nuvik_iorec_block rec{};
        rec.dest_ref = c.destination;
        rec.options = c.options;
        rec.document = c.document;
        fill_writer(rec, w);
        // No mark goes into the read document for image output: our
        // engine's document keeps its page count at that place, and the
        // writers learn the image kind from the option word.
        rc = g_nuvik_entry(nuvik_sel::kWrite, &rec, c.current_reference);
        // Freed whether or not the write worked, so a second write without new opening steps
        // returns paramErr.
        free_conversion(c);
    }
    rc = fa_write_answer(rc);
    // On failure the document stays in the record until the next read, the preview, a release or a
    // direct dispose frees it.
    if (rc != 0) return rc;
    fa_dispose_data_during_convert(data);
    return 0;
}

void fa_dispose_data_during_convert(fa_core_handle data) {
    if (!data) return;
    core_lock lock(data);
    dispose_document(**data);
}

long fa_preview_code(fa_core_handle data, long* size, FSSpec* file_spec) {
    *size = 0;
    if (!data) return 0;
    {
        core_lock lock(data);
        fa_core_record& c = **data;
        // A picture is drawn only for a page-image read that left something in the picture slot;
        // in other cases the size stays 0.
        if (c.options && c.document && (c.options->kind & conversion_kind::kPageImages) &&
            c.options->slots[conversion_slot::kPictures])
            *size = draw_preview(c, preferences_folder(), file_spec);
    }
    gfonttypeflag = 0;
    // The preview ends the conversion whether or not a picture came out: document, options and
    // destination are released, so a write afterwards needs the opening steps again.
    fa_dispose_data_during_convert(data);
    core_lock lock(data);
    free_conversion(**data);
    return *size;
}

// Ends a conversion at whatever step it stopped, and copes with a record that holds no document or
// destination.
void fa_release_conversion(fa_core_handle data) {
    if (!data) return;
    fa_dispose_data_during_convert(data);
    core_lock lock(data);
    free_conversion(**data);
}
