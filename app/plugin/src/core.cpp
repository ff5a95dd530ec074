// Start-up, the core record and shutdown; the plug-in's small system
// routines; the conversion of script text to UTF-8.
#include "plugin/core.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>

#include "afs/afs.h"
#include "mac/resources.h"
#include "mac/textencoding.h"
#include "plugin/conversion.h"
#include "plugin/dragdrop.h"
#include "plugin/entries.h"
#include "plugin/runtime.h"

// Keeps the program's global state and a handle-based core record that callers name by an integer
// token. fa_init_app loads the VInf record into gfa_vinc_info, fa_init_core_handle builds the core
// record and publishes it in gCoreHandle and gCoreToken, and fa_quit releases what hangs from it.
// The file helpers chain together: the executable's link becomes an FSSpec, the FSSpec a path, and
// the path the application's folder. Text conversion works on a caller's record, which must pass
// through init_script_to_utf8, convert_script_to_UTF8 and dispose_script_to_utf8 in that order.
fa_core_handle gCoreHandle = nullptr;
int32_t gCoreToken = 0;
int32_t gMainWindow = 0;
uint8_t gbackground = 0;
fa_vinf_record** gfa_vinc_info = nullptr;
uint8_t gfonttypeflag = 0;

namespace {

constexpr const char* k_resource_file = "Tessivarox v6.0.rsrc";

// The resource stores its numbers big-endian, so a little-endian host exchanges the bytes, 0x0102
// becoming 0x0201, while a big-endian host takes the value as it is.
uint16_t swap16(uint16_t v) {
    return std::endian::native == std::endian::big ? v : uint16_t(v >> 8 | v << 8);
}
uint32_t swap32(uint32_t v) { return std::endian::native == std::endian::big ? v : __builtin_bswap32(v); }

}  // namespace

// Each test guards the next: the handle must be valid, non-empty and large enough for the record
// before magic is read through it. A failed test gives nullptr, so callers have to check the
// result.
fa_core_handle fa_core_from_token(int32_t data) {
    auto h = static_cast<fa_core_handle>(appcore::rt_token_lookup(data));
    if (!h || !IsHandleValid(reinterpret_cast<Handle>(h)) || !*h) return nullptr;
    if (GetHandleSize(reinterpret_cast<Handle>(h)) < Size(sizeof(fa_core_record))) return nullptr;
    return (*h)->magic == k_core_magic ? h : nullptr;
}

long fa_init_app(bool debug) {
    std::string path =
        debug ? std::string(TV_APPCORE_DEBUG_RESOURCES) : fa_app_folder() + "/Resources/" + k_resource_file;
    ResFileRefNum old = CurResFile();
    // Opening a resource file makes it the current one, so the previous file is put back
    // afterwards. Once the reference number is positive, later calls skip the opening.
    if (gfappsresfilerefnum <= 0) {
        ResFileRefNum f = tvmac_OpenResFilePath(path.c_str(), fsRdPerm);
        if (f > 0) gfappsresfilerefnum = f;
        if (old > 0) UseResFile(old);
    }
    // A repeated call drops the earlier record first, so a failure further down leaves
    // gfa_vinc_info null and the version reads as 0.
    if (gfa_vinc_info) {
        DisposeHandle(reinterpret_cast<Handle>(gfa_vinc_info));
        gfa_vinc_info = nullptr;
    }
    Handle h = afs_api_GetResource(tvmac_fcc("VInf"), 128, 1);
    if (!h || GetHandleSize(h) < Size(sizeof(fa_vinf_record))) {
        // A resource that is too short still belongs to the Resource Manager, so it goes back
        // through ReleaseResource and not DisposeHandle.
        if (h) ReleaseResource(h);
        return k_fa_memory;
    }
    // Detaching makes the handle this code's own, which is what allows a later call to free it
    // with DisposeHandle.
    DetachResource(h);
    auto* v = reinterpret_cast<fa_vinf_record*>(*h);
    v->version = swap16(v->version);
    for (uint16_t& r : v->reserved) r = swap16(r);
    for (uint32_t* w :
         {&v->creator, &v->kind_readers, &v->kind_writers, &v->kind_image_readers, &v->kind_image_writers})
        *w = swap32(*w);
    gfa_vinc_info = reinterpret_cast<fa_vinf_record**>(h);
    gfonttypeflag = v->font_flag;
    return 0;
}

long fa_get_application_version() { return gfa_vinc_info ? (*gfa_vinc_info)->version : 0; }
long fa_get_font_flag() { return gfonttypeflag; }

// Returns the new record's token, or 0 on failure, when the blocks allocated so far are freed and
// gCoreHandle and gCoreToken keep their old values.
int32_t fa_init_core_handle(const unsigned char*, int32_t window) {
    gs_inits();
    gMainWindow = window;
    Handle core = afs_api_NewHandleClear(sizeof(fa_core_record));
    if (!core) return 0;
    Handle batch = afs_api_NewHandleClear(sizeof(fa_plug_in_info));
    if (!batch) {
        afs_api_DisposeHandle(core);
        return 0;
    }
    auto h = reinterpret_cast<fa_core_handle>(core);
    (*h)->batch_entry = batch;
    (*h)->magic = k_core_magic;
    int32_t token = appcore::rt_token_register(h);
    if (!token) {
        DisposeHandle(batch);
        DisposeHandle(core);
        return 0;
    }
    gCoreHandle = h;
    // Has to be set before the drag handlers go in, because fa_install_dragmgr_init passes on
    // gCoreToken and ignores its argument.
    gCoreToken = token;
    fa_install_dragmgr_init(h);
    return token;
}

void fa_quit(fa_core_handle data) {
    if (!data) return;
    fa_release_conversion(data);
    Handle h = reinterpret_cast<Handle>(data);
    // c refers straight into the relocatable block, so the block must stay put until the last use
    // of c.
    HLock(h);
    fa_core_record& c = **data;
    for (void*& ref : c.list_references) {
        // The references came from the engine and go back through its entry point. Clearing each
        // slot keeps a second call from releasing it again.
        if (ref && g_nuvik_entry) g_nuvik_entry(nuvik_sel::kReleaseList, nullptr, ref);
        ref = nullptr;
    }
    if (c.conversion_list) {
        long n = GetHandleSize(c.conversion_list) / long(sizeof(fa_plug_in_info));
        auto* e = reinterpret_cast<fa_plug_in_info*>(*c.conversion_list);
        // Disposing of the list frees only the array, so each entry's enquiry block is released
        // first and its password bytes are zeroed.
        for (long i = 0; i < n; ++i) {
            DisposeEnquireyHandle(reinterpret_cast<Handle>(e[i].doc_info));
            std::memset(e[i].password, 0, sizeof e[i].password);
        }
        DisposeHandle(c.conversion_list);
        c.conversion_list = nullptr;
    }
    HUnlock(h);
}

void fa_set_flag_during_add(fa_core_handle data, bool flag) {
    if (data) (*data)->add_flags = flag ? 1 : 0;
}

void fa_set_background_flag(bool flag) { gbackground = flag ? 1 : 0; }

// Resolves the parent folder through an empty name and appends the leaf by hand, so the item
// itself need not exist. Folder /a/b with the name c gives /a/b/c, which needs a size of at least
// 7 with the terminator. On failure path is left untouched.
bool fa_spec_path(const FSSpec* spec, char* path, size_t size) {
    if (!spec || !path || size == 0) return false;
    FSSpec folder;
    FSRef ref;
    const unsigned char none[1] = {0};
    UInt8 buf[4096];
    if (FSMakeFSSpec(spec->vRefNum, spec->parID, none, &folder) != noErr ||
        FSpMakeFSRef(&folder, &ref) != noErr || FSRefMakePath(&ref, buf, sizeof buf) != noErr)
        return false;
    std::string p(reinterpret_cast<char*>(buf));
    if (spec->name[0]) {
        // The root folder's path already ends in a slash and must not get a second one.
        if (p.empty() || p.back() != '/') p += '/';
        p.append(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
    }
    if (p.size() + 1 > size) return false;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return true;
}

bool fa_spec_from_path(const char* path, FSSpec* spec) {
    if (!path || !spec) return false;
    size_t n = std::strlen(path);
    // The length has to fit the single length byte of a Str255.
    if (n == 0 || n > 255) return false;
    Str255 full;
    full[0] = uint8_t(n);
    std::memcpy(full + 1, path, n);
    OSErr err = FSMakeFSSpec(kTvVolumeRefNum, 0, full, spec);
    // fnfErr means that only the last component is missing and the spec is still filled in, so a
    // path that is yet to be created is accepted.
    return err == noErr || err == fnfErr;
}

std::string fa_app_folder() {
    FSSpec spec;
    char path[4096];
    if (!fa_get_default_app_fsspec(&spec) || !fa_spec_path(&spec, path, sizeof path)) return {};
    std::string p(path);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

bool fa_get_default_app_fsspec(FSSpec* spec) {
    char exe[4096];
    // readlink writes no terminator, hence the byte held back here and the 0 stored below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = 0;
    return fa_spec_from_path(exe, spec);
}

// With dest_fldr false, spec becomes the user's documents folder; with true, it becomes the
// conversion folder inside it, which is also created, and the result is that of the creation.
long fa_get_default_fsspec(FSSpec* spec, bool dest_fldr) {
    FSRef docs;
    OSErr err = FSFindFolder(kUserDomain, kDocumentsFolderType, true, &docs);
    if (err != noErr) return err;
    UInt8 path[4096];
    if ((err = FSRefMakePath(&docs, path, sizeof path)) != noErr) return err;
    if (!dest_fldr) return fa_spec_from_path(reinterpret_cast<char*>(path), spec) ? 0 : long(paramErr);
    std::string child = std::string(reinterpret_cast<char*>(path)) + "/Tessivarox Conversion";
    if (!fa_spec_from_path(child.c_str(), spec)) return paramErr;
    return tvmac_CreateFolder(&docs, "Tessivarox Conversion", nullptr);
}

bool fa_check_if_file_is_same(const FSSpec* a, const FSSpec* b) {
    if (!a || !b || a->vRefNum != b->vRefNum || a->parID != b->parID || a->name[0] != b->name[0])
        return false;
    // File names compare as the file system does: byte for byte.
    return std::memcmp(a->name + 1, b->name + 1, a->name[0]) == 0;
}

bool fa_newfolderitem_spec(short vol, long dir, const unsigned char* name, FSSpec* spec) {
    if (!name || !spec) return false;
    return FSMakeFSSpec(vol, int32_t(dir), name, spec) == noErr;
}

long fa_lock_unlock_folder(const FSSpec* spec, bool lock) {
    char path[4096];
    struct stat st;
    if (!fa_spec_path(spec, path, sizeof path) || stat(path, &st) != 0) return fnfErr;
    // Locking clears the write bits of owner, group and others, but unlocking gives back only the
    // owner's: 0775 becomes 0555 and then 0755.
    mode_t mode = lock ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    return chmod(path, mode) == 0 ? 0 : long(permErr);
}

bool fa_check_if_japanese_character(const char* data, long index) {
    // The index is narrowed to SInt16 for the call, so values above 32767 are refused beforehand.
    if (!data || index < 0 || index >= long(std::strlen(data)) || index > 32767) return false;
    return CharacterByteType(data, SInt16(index), 1 /* Japanese */) == 1;
}

// kind receives a Pascal string and needs up to 23 bytes, 22 for the longest text and one for its
// length. An unknown type returns false and leaves it untouched.
bool fa_getdocumentkindstring(short, uint32_t file_type, uint32_t, unsigned char* kind) {
    static const struct {
        uint32_t type;
        const char* text;
    } kinds[] = {
        {tvmac_fcc("PDF "), "PDF document"},        {tvmac_fcc("XPS "), "XPS document"},
        {tvmac_fcc("TEXT"), "Plain text document"}, {tvmac_fcc("RTF "), "Rich Text document"},
        {tvmac_fcc("W8BN"), "Word document"},       {tvmac_fcc("XLS8"), "Excel workbook"},
        {tvmac_fcc("JPEG"), "JPEG image"},          {tvmac_fcc("PNGf"), "PNG image"},
        {tvmac_fcc("TIFF"), "TIFF image"},          {tvmac_fcc("KVTL"), "Tessivarox preferences"},
    };
    for (const auto& k : kinds)
        if (k.type == file_type && kind) {
            size_t n = std::strlen(k.text);
            kind[0] = uint8_t(n);
            std::memcpy(kind + 1, k.text, n);
            return true;
        }
    return false;
}

long init_script_to_utf8(fa_text_convert_rec* rec) {
    if (!rec) return paramErr;
    TECObjectRef conv = nullptr;
    OSStatus st = TECCreateConverter(&conv, CreateTextEncoding(rec->encoding, 0, 0),
                                     CreateTextEncoding(kTextEncodingUnicodeDefault, 0, rec->format));
    // The null left after a failure makes convert_script_to_UTF8 answer paramErr instead of
    // running without a converter.
    rec->converter = st == noErr ? conv : nullptr;
    return st;
}

void dispose_script_to_utf8(fa_text_convert_rec* rec) {
    if (rec && rec->converter) TECDisposeConverter(static_cast<TECObjectRef>(rec->converter));
    if (rec) rec->converter = nullptr;
}

long convert_script_to_UTF8(fa_text_convert_rec* rec) {
    if (!rec || !rec->converter || !rec->output || (rec->in_length > 0 && !rec->input)) return paramErr;
    // Six output bytes are reserved for each input byte, so 10 bytes in give a 60-byte handle. The
    // handle is not trimmed afterwards: out_length, not the handle's size, tells how much is
    // valid.
    long room = rec->in_length * 6;
    SetHandleSize(rec->output, room);
    if (OSErr err = MemError(); err != noErr) return err;
    rec->out_length = 0;
    long in = 0;
    auto conv = static_cast<TECObjectRef>(rec->converter);
    // A round ends either with all input read or at a byte the converter refuses, which is then
    // copied, so every round that does not leave the loop moves in forward.
    while (in < rec->in_length) {
        ByteCount read = 0, wrote = 0;
        TECConvertText(conv, reinterpret_cast<const UInt8*>(*rec->input) + in, ByteCount(rec->in_length - in),
                       &read, reinterpret_cast<UInt8*>(*rec->output) + rec->out_length,
                       ByteCount(room - rec->out_length), &wrote);
        in += long(read);
        rec->out_length += long(wrote);
        if (in < rec->in_length) {
            // A byte the converter cannot take goes through unchanged.
            if (rec->out_length >= room) break;
            (*rec->output)[rec->out_length++] = (*rec->input)[in++];
        }
    }
    return 0;
}
