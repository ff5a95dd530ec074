// The application preferences file: reading, defaults and writing.
#include "plugin/preferences.h"

#include <cstring>
#include <string>

#include "afs/afs.h"
#include "mac/resources.h"
#include "plugin/docinfo.h"
#include "plugin/fonts.h"

namespace {

// Gives typed access to a handle's block, or null when the handle is missing, invalid or shorter
// than T. A longer block is accepted. The pointer leads into the block itself, so it must not be
// kept once the handle has been disposed of or replaced.
template <class T>
T* record(char** h) {
    if (!h || !IsHandleValid(h) || GetHandleSize(h) < Size(sizeof(T))) return nullptr;
    return reinterpret_cast<T*>(*h);
}

// Ties a resource type to its exact size and to the core record's member that owns it, so that one
// loop can read the records and another install them.
struct slot {
    ResType type;
    Size size;
    char** fa_core_record::*field;
};
constexpr ResType fcc(const char (&s)[5]) { return tvmac_fcc(s); }
// The position in this table and the next is also the index into got: 0 to 2 here, 3 to 5 there.
// Both passes in fa_read_in_preferences must walk the tables in the same order, or a record would
// land in the wrong member.
const slot k_read_first[] = {
    {fcc("FNMG"), sizeof(fa_fnmg_record), &fa_core_record::fnmg},
    {fcc("OTHR"), sizeof(fa_othr_record), &fa_core_record::othr},
    {fcc("NPRE"), sizeof(fa_npre_record), &fa_core_record::npre},
};
const slot k_read_then[] = {
    {fcc("FDER"), sizeof(fa_fder_record), &fa_core_record::fder},
    {fcc("PRVD"), sizeof(fa_prvd_record), &fa_core_record::prvd},
    {fcc("CVIF"), sizeof(fa_conversion_info), &fa_core_record::cvif},
};

// Takes the handle by reference and clears it, so disposing of the same variable twice does no
// harm and null is accepted.
void dispose(Handle& h) {
    if (h) DisposeHandle(h);
    h = nullptr;
}

// Replaces only the name and leaves the volume and folder as they are. The length is capped by max
// and by the 63 characters an FSSpec name can hold: a name of 70 with max 64 is cut to 63. A null
// name gives length 0.
void name_spec(FSSpec* spec, const unsigned char* name, size_t max) {
    size_t n = name ? name[0] : 0;
    if (n > max) n = max;
    if (n > 63) n = 63;
    spec->name[0] = uint8_t(n);
    if (n) std::memcpy(spec->name + 1, name + 1, n);
}

// Writes text as a Pascal string, cut to fit: a field of 256 bytes takes 255 characters after the
// length byte. The capacity must lie between 1 and 256 for the length to fit its byte.
void pstr(unsigned char* field, size_t capacity, const char* text) {
    size_t n = std::strlen(text);
    if (n > capacity - 1) n = capacity - 1;
    field[0] = uint8_t(n);
    std::memcpy(field + 1, text, n);
}

}  // namespace

// These six accessors are the checked way to a record. Each gives null for a missing core handle
// and for a record that is absent or too short, so callers must test the result.
fa_fnmg_record* fa_fnmg(fa_core_handle d) { return d ? record<fa_fnmg_record>((*d)->fnmg) : nullptr; }
fa_fder_record* fa_fder(fa_core_handle d) { return d ? record<fa_fder_record>((*d)->fder) : nullptr; }
fa_othr_record* fa_othr(fa_core_handle d) { return d ? record<fa_othr_record>((*d)->othr) : nullptr; }
fa_npre_record* fa_npre(fa_core_handle d) { return d ? record<fa_npre_record>((*d)->npre) : nullptr; }
fa_prvd_record* fa_prvd(fa_core_handle d) { return d ? record<fa_prvd_record>((*d)->prvd) : nullptr; }
fa_conversion_info* fa_cvif(fa_core_handle d) { return d ? record<fa_conversion_info>((*d)->cvif) : nullptr; }

// Reads all six records into got before touching the core record, then installs either all of them
// or none. After a failure the preferences in memory are the same as before.
long fa_read_in_preferences(fa_core_handle data, const FSSpec* spec) {
    if (!data || !spec) return paramErr;
    // Opening a resource file makes it the current one, so the previous file is remembered and put
    // back on each way out from here.
    ResFileRefNum old = CurResFile();
    ResFileRefNum file = FSpOpenResFile(spec, fsRdWrPerm);
    if (file == -1) {
        long err = ResError();
        if (old > 0) UseResFile(old);
        // If the Resource Manager gives no error of its own, fnfErr stands in, so a failed open is
        // never returned as 0.
        return err ? err : long(fnfErr);
    }
    long rc = 0;
    Handle got[6] = {};
    int k = 0;
    for (const slot& s : k_read_first) {
        short id = 128;
        Handle h = nullptr;
        afs_api_readpreference(file, s.type, &id, &h);
        got[k++] = h;
        // The size must match exactly, so a longer record is refused too, although record() would
        // accept it. Length 0 passes here and is caught by the check after both loops.
        if (!h || (GetHandleSize(h) != 0 && GetHandleSize(h) != s.size)) rc = k_fa_bad_preferences;
    }
    for (const slot& s : k_read_then) {
        if (rc != 0) break;
        short id = 128;
        Handle h = nullptr;
        rc = afs_api_readpreference(file, s.type, &id, &h);
        got[k++] = h;
        // A missing handle or a wrong size replaces the read's own code with k_fa_bad_preferences,
        // the code that makes rb_fa_read_in_preferences fall back to the defaults. Other codes
        // stay as they are if the handle itself looks right.
        if (rc == -192 || !h || (GetHandleSize(h) != 0 && GetHandleSize(h) != s.size))
            rc = k_fa_bad_preferences;
    }
    // A record of length 0 is as damaged as a short one: it is not installed.
    for (Handle h : got)
        if (rc == 0 && h && GetHandleSize(h) == 0) rc = k_fa_bad_preferences;
    if (rc == 0) {
        fa_core_record& c = **data;
        int i = 0;
        for (const slot& s : k_read_first) {
            // The old record is released before its member takes over the new handle. From then on
            // the core record owns it.
            dispose(c.*s.field);
            c.*s.field = got[i++];
        }
        for (const slot& s : k_read_then) {
            dispose(c.*s.field);
            c.*s.field = got[i++];
        }
        // No password is ever taken from a file.
        std::memset(fa_cvif(data)->password, 0, sizeof fa_cvif(data)->password);
    } else {
        // Entries that were never read are still null, and dispose passes over them.
        for (Handle& h : got) dispose(h);
    }
    CloseResFile(file);
    if (old > 0) UseResFile(old);
    return rc;
}

// Builds a complete set of defaults beside the current one and swaps it in only when every
// allocation has succeeded, so running out of memory leaves the old preferences intact.
long fa_use_default_preferences(fa_core_handle data, const unsigned char* logname) {
    if (!data) return paramErr;
    FSSpec app;
    if (!fa_get_default_app_fsspec(&app)) return 0;
    // The order here must agree with the casts of h[0] to h[5] and with the fields array further
    // down. It is not the order of the read tables, where FDER comes fourth.
    const Size sizes[6] = {sizeof(fa_fnmg_record), sizeof(fa_fder_record), sizeof(fa_othr_record),
                           sizeof(fa_npre_record), sizeof(fa_prvd_record), sizeof(fa_conversion_info)};
    Handle h[6] = {};
    for (int i = 0; i < 6; ++i) {
        // The blocks come cleared, so every field not assigned below defaults to 0.
        h[i] = afs_api_NewHandleClear(sizes[i]);
        if (!h[i]) {
            for (Handle& x : h) dispose(x);
            return k_fa_memory;
        }
    }
    auto* fnmg = reinterpret_cast<fa_fnmg_record*>(*h[0]);
    auto* fder = reinterpret_cast<fa_fder_record*>(*h[1]);
    auto* othr = reinterpret_cast<fa_othr_record*>(*h[2]);
    auto* npre = reinterpret_cast<fa_npre_record*>(*h[3]);
    auto* prvd = reinterpret_cast<fa_prvd_record*>(*h[4]);
    auto* cvif = reinterpret_cast<fa_conversion_info*>(*h[5]);

    // The log file defaults to the application's own folder: the application's spec is copied and
    // only its name is replaced by logname.
    othr->log_file = app;
    name_spec(&othr->log_file, logname, 64);
    // The system's font, and its Japanese one.
    std::string system_font = fa_system_family("sans-serif", nullptr);
    std::string japanese_font = fa_system_family("sans-serif", "ja");
    pstr(othr->font1, sizeof othr->font1, system_font.c_str());
    pstr(othr->font2, sizeof othr->font2, japanese_font.c_str());
    othr->font_size2 = othr->font_size3 = 12;
    othr->show_status = 1;
    othr->update_log = 1;
    othr->add_after_preview = 1;
    othr->show_pdf_conv_tip = 1;

    fnmg->naming1 = fnmg->naming2 = fnmg->use_utf = 1;

    fa_get_default_fsspec(&fder->source, false);
    fa_get_default_fsspec(&fder->destination, true);  // made when missing; an existing one is fine
    // Copies the destination, so it has to follow the call that fills it in.
    fder->third = fder->destination;
    fder->add_recursively = fder->add_recursively_drop = fder->add_recur_folder = 1;

    prvd->native_prev = 1;
    prvd->num = 1;
    npre->panes = 4;

    cvif->conv_kind = 1;
    cvif->text = cvif->table = cvif->graphics = cvif->docinfo = cvif->annot = cvif->page_break = 1;
    cvif->all_pages = 1;
    cvif->skip_pages = 1;
    cvif->img_resolution = 1;
    cvif->resolutionSupported = 1;
    cvif->maintain_resolution = 1;
    cvif->app_open_flag = 1;
    cvif->adv_opt = 46;
    cvif->write_options = 0x180000;
    cvif->image_type = tvmac_fcc("PNGf");
    cvif->start_page = cvif->end_page = 1;
    cvif->processing_type = 1;
    cvif->page_image_dpi = cvif->only_images_dpi = 72;
    cvif->year = 2000;
    cvif->presentation_resolution = 96;
    cvif->tfl_options = 3;
    cvif->word_resolution = 72;
    cvif->ios_option = 15;

    fa_core_record& c = **data;
    char** fa_core_record::*fields[6] = {&fa_core_record::fnmg, &fa_core_record::fder, &fa_core_record::othr,
                                         &fa_core_record::npre, &fa_core_record::prvd, &fa_core_record::cvif};
    for (int i = 0; i < 6; ++i) {
        dispose(c.*fields[i]);
        c.*fields[i] = h[i];
    }
    // These two calls work through data, so they must come after the loop that installs the new
    // records.
    SetDefaultFontsForConversions(data);
    fa_create_addin_preferences(&app, fa_cvif(data));
    // Going back to the defaults also discards both sets of rules and the bookmarks, not just the
    // six records.
    for (Handle& r : c.saved_rules) dispose(r);
    for (Handle& r : c.rules) dispose(r);
    dispose(c.bookmarks);
    return 0;
}

long fa_write_out_preferences(fa_core_handle data, const FSSpec* spec, bool) {
    if (!data || !spec) return paramErr;
    ResFileRefNum old = CurResFile();
    // The outcome is not checked, because a file that already exists is no obstacle. The open that
    // follows decides whether writing can go on.
    FSpCreateResFile(spec, tvmac_fcc("KVPD"), tvmac_fcc("KVTL"), 0);
    ResFileRefNum file = FSpOpenResFile(spec, fsRdWrPerm);
    if (file == -1) {
        long err = ResError();
        if (old > 0) UseResFile(old);
        return err ? err : long(ioErr);
    }
    char path[4096];
    if (fa_spec_path(spec, path, sizeof path)) afs_note_file_path(file, path);
    fa_core_record& c = **data;
    // Covers more than fa_read_in_preferences takes back: the DCCR, IMCR, BOMK and VLOC resources
    // are written here but not read there.
    struct item {
        ResType type;
        Handle h;
    } items[] = {{fcc("DCCR"), c.saved_rules[0]}, {fcc("IMCR"), c.saved_rules[1]},
                 {fcc("FNMG"), c.fnmg},           {fcc("FDER"), c.fder},
                 {fcc("BOMK"), c.bookmarks},      {fcc("OTHR"), c.othr},
                 {fcc("NPRE"), c.npre},           {fcc("VLOC"), c.translators_spec},
                 {fcc("PRVD"), c.prvd},           {fcc("CVIF"), c.cvif}};
    long rc = 0;
    for (const item& it : items) {
        // An absent record is passed over without an error. After the first failure the remaining
        // items are skipped and that code is kept.
        if (!it.h || rc != 0) continue;
        short id = 128;
        if (it.type == fcc("CVIF")) {
            // The password never reaches the file.
            Handle copy = it.h;
            // HandToHand replaces its argument with a handle to a duplicate, so the wipe below
            // affects only the copy and the record in memory keeps its password.
            if (HandToHand(&copy) != noErr || !copy) {
                rc = k_fa_memory;
                continue;
            }
            std::memset(reinterpret_cast<fa_conversion_info*>(*copy)->password, 0, 256);
            rc = afs_api_writepreference(file, it.type, &id, copy);
            DisposeHandle(copy);
        } else {
            rc = afs_api_writepreference(file, it.type, &id, it.h);
        }
    }
    // Takes back the path noted after opening, while the reference number still belongs to this
    // file.
    afs_note_file_path(file, nullptr);
    CloseResFile(file);
    // Closing writes out pending changes, so a failure can first show up here. An earlier error
    // takes precedence.
    if (rc == 0 && ResError() != noErr) rc = ResError();
    if (old > 0) UseResFile(old);
    return rc;
}

// Folds the record into one option mask. With the values set by fa_use_default_preferences the
// result is 0x37604F: 0xF for kind, text, graphics and table, 0x40 for all pages, 0x6000 for
// processing and skip, 0x70000 for page break, docinfo and annot, and 0x300000 for the two
// resolution bits.
uint32_t fa_get_conversion_settings(const fa_conversion_info& d) {
    uint32_t o = 0, k = d.conv_kind;
    bool document_kind = k & (0x1 | 0x800000 | 0x8000000 | 0x40000000);
    // Indexed by processing_type - 1, so type 3 adds 0x1000. A type outside 1 to 6 adds no bit.
    static const uint32_t processing[] = {0x4000, 0x8000, 0x1000, 0x800, 0x2000000, 0x4000000};
    if (document_kind && d.processing_type >= 1 && d.processing_type <= 6)
        o |= processing[d.processing_type - 1];
    if (document_kind && d.maintain_resolution) o |= 0x200000;
    if (k & 1) o |= 1;
    if (d.text) o |= 2;
    if (d.table) o |= 8;
    if (d.graphics) o |= 4;
    // Only one of these bits is passed on: a kind of 48 has both, and 32 wins.
    if (k & 32)
        o |= 32;
    else if (k & 16)
        o |= 16;
    o |= d.all_pages ? 64 : 128;
    if (d.skip_pages) o |= 0x2000;
    if (d.page_break) o |= 0x10000;
    if (d.annot) o |= 0x40000;
    if (d.docinfo) o |= 0x20000;
    if (d.copressionSupported) o |= 0x400000;
    if (d.resolutionSupported) o |= 0x100000;
    if (d.antialiasing) o |= 0x80000;
    if (d.img_resolution && (k & 16)) o |= 0x200000;
    if (k & 0x8000000) o |= 0x8000000;
    if (k & 0x800000) o |= 0x800000 | (d.maintain_resolution ? 0x200000 : 0);
    if (d.maintain_loc) o |= 0x1000000;
    if (k & 0x40000000) o |= 0x40000000;
    return o;
}

// With the default record this gives 2222: 128 for processing 0, 46 from adv_opt and 0x800 because
// scale_to_fit is off. Exactly one of 0x800 and 0x1000 is added each time.
uint32_t fa_get_advance_conversion_settings(const fa_conversion_info& d) {
    uint32_t a = 0;
    if (d.only_img_hi_resolution && d.only_img_low_resolution)
        a = 1536;
    else if (d.only_img_low_resolution)
        a = 1024;
    else if (d.only_img_hi_resolution)
        a = 512;
    if (d.only_img_processing == 0) a |= 128;
    if (d.only_img_processing == 1) a |= 256;
    a |= d.adv_opt;
    a |= d.scale_to_fit ? 0x1000 : 0x800;
    return a;
}

// add_nav is stored as a number (4, 8 or 12), while align_nav picks a single bit (32, 64 or 128).
// With write_options 0x180000, add_nav 3 and align_nav 2 give 0x18004C. Values outside 1 to 3 add
// nothing.
uint32_t fa_get_write_filter_options(const fa_conversion_info& d) {
    uint32_t w = d.write_options;
    if (d.add_nav >= 1 && d.add_nav <= 3) w |= uint32_t(d.add_nav) * 4;
    if (d.align_nav >= 1 && d.align_nav <= 3) w |= 32u << (d.align_nav - 1);
    return w;
}

// Tests the kinds in a fixed order and the first match wins, so a kind of 0x21 returns
// document_index. The result is -1 without a conversion record or a known kind. object_type may be
// null; otherwise it is set even then, and changes to 0x4752 only for kinds 32 and 16.
long fa_get_destination_type(fa_core_handle data, uint32_t* object_type) {
    if (object_type) *object_type = 0x5750;
    const fa_conversion_info* d = fa_cvif(data);
    if (!d) return -1;
    if (d->conv_kind & 1) return d->document_index;
    if (d->conv_kind & 0x800000) return d->presentation_index;
    if (d->conv_kind & 0x8000000) return d->web_page_index;
    if (d->conv_kind & 0x40000000) return d->spreadsheet_index;
    if (d->conv_kind & 32) {
        if (object_type) *object_type = 0x4752;
        return d->page_image_index;
    }
    if (d->conv_kind & 16) {
        if (object_type) *object_type = 0x4752;
        return d->only_images_index;
    }
    return -1;
}
