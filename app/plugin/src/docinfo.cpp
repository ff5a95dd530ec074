// Document information of a list entry, and the passwords.
#include "plugin/docinfo.h"

#include <cstring>
#include <string>

#include "afs/afs.h"
#include "mac/utf8.h"
#include "plugin/entries.h"
#include "plugin/fonts.h"
#include "plugin/preferences.h"

namespace {

// Asks the engine about a document in the list, keeps the answer in the entry's doc_info handle,
// and serves it out as text fields, font names and restriction bits. fa_document_inspector_info
// makes the enquiry and sets the description mark; the description and font getters give nothing
// without that mark, and fa_get_doc_insp_description starts the enquiry itself when it is missing.
// Passwords travel as Pascal strings, an entry's own taking precedence over the stored preference.
// The UTF-16 copies made from them are released through fa_wipe_utf16_password.
constexpr const char* k_pref_password_key = "default-document-password";

std::string from_pascal(const unsigned char* p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// Byte 0 holds the length, so out needs max + 1 bytes, 256 by default. Longer text is cut to max
// bytes.
void to_pascal(const std::string& s, unsigned char* out, size_t max = 255) {
    size_t n = s.size() < max ? s.size() : max;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, s.data(), n);
}

// The result points into a relocatable handle, so it has to be fetched again after a call that may
// resize or move that handle.
equirey_info* info_of(const fa_plug_in_info* e) {
    return e && e->doc_info ? reinterpret_cast<equirey_info*>(*e->doc_info) : nullptr;
}

// The reader of a file by its type, else by its extension; no enquiry.
long reader_of(fa_core_handle data, const FSSpec* spec) {
    fa_filters_record** list = fa_filter_list(data, k_filters_document_readers);
    unsigned char name[256];
    long index = fa_check_if_type_is_same(list, spec, name);
    // Both lookups give an index into the same reader list, with -1 for no match, so the extension
    // counts only when the type finds nothing.
    return index != -1 ? index : fa_check_if_ext_exists(list, spec, name);
}

// One text field of the record as UTF-8, run by run from each run's script.
void field_text(const equirey_text_field& f, unsigned char* out) {
    out[0] = 0;
    if (!f.text) return;
    const char* text = f.text;
    size_t len = std::strlen(text);
    struct run {
        uint16_t start, font;
    };
    std::string all;
    auto add = [&](size_t from, size_t to, uint32_t font) {
        if (to <= from) return;
        unsigned char piece[256];
        size_t n = to - from > 255 ? 255 : to - from;
        piece[0] = uint8_t(n);
        std::memcpy(piece + 1, text + from, n);
        convert_font_name_in_unicode(piece, font, false);
        // The conversion rewrites piece in place and can change its length, so the length byte is
        // read again here.
        all.append(reinterpret_cast<char*>(piece + 1), piece[0]);
    };
    Handle runs = static_cast<Handle>(f.runs);
    long count = runs ? GetHandleSize(runs) / long(sizeof(run)) : 0;
    // The smaller of the stored count and the number of runs the handle holds is used, which keeps
    // the loop from reading past the handle.
    if (count > f.run_count) count = f.run_count;
    if (count <= 1) {
        uint32_t font = count == 1 ? reinterpret_cast<const run*>(*runs)[0].font : 0;
        add(0, len, font);
    } else {
        const run* r = reinterpret_cast<const run*>(*runs);
        for (long i = 0; i < count; ++i) {
            // A run ends where the next one starts, and the last ends with the text: starts 0 and
            // 5 in a 12-byte text give 0 to 5 and 5 to 12. A start beyond the text is pulled back
            // to its length, and the empty run that results is skipped by add.
            size_t from = r[i].start < len ? r[i].start : len;
            size_t to = i + 1 < count ? (r[i + 1].start < len ? r[i + 1].start : len) : len;
            add(from, to, r[i].font);
        }
    }
    to_pascal(all, out);
}

}  // namespace

// capacity counts 16-bit units and includes the terminator: with 5, at most 4 units are copied and
// a 0 follows them.
void convertUTF8toUTF16(const unsigned char* text, uint16_t* out, long capacity) {
    if (!text || !out || capacity <= 0) return;
    std::u16string u =
        tv::utf16_from_utf8(std::string_view(reinterpret_cast<const char*>(text + 1), text[0]));
    long n = long(u.size()) < capacity - 1 ? long(u.size()) : capacity - 1;
    for (long i = 0; i < n; ++i) out[i] = u[size_t(i)];
    out[n] = 0;
    for (char16_t& c : u) c = 0;
}

void convertUTF16toUTF8(const uint16_t* units, long count, unsigned char* out) {
    if (!units || !out) return;
    std::string s;
    for (long i = 0; i < count; ++i) {
        char32_t c = units[i];
        // A high surrogate followed by a low one makes a single character, and the second unit is
        // consumed here: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        std::string one;
        tv::append_utf8(one, c);
        // Stops before a character that would not fit whole, so the limit of 254 bytes cannot
        // split a UTF-8 sequence.
        if (s.size() + one.size() > 254) break;
        s += one;
    }
    to_pascal(s, out, 254);
    fa_wipe(s);
}

uint16_t* fa_new_utf16_password(const unsigned char* password) {
    if (!password || password[0] == 0) return nullptr;
    // UTF-8 text never needs more UTF-16 units than it has bytes, so the byte length plus a
    // terminator is enough: 8 bytes give 9 units, or 18 bytes of memory.
    long capacity = long(password[0]) + 1;
    auto* p = reinterpret_cast<uint16_t*>(NewPtrClear(capacity * 2));
    if (p) convertUTF8toUTF16(password, p, capacity);
    return p;
}

void fa_wipe_utf16_password(void* slot) {
    if (!slot) return;
    uint16_t* password = nullptr;
    // Copying the pointer bytewise lets slot be the address of a pointer field of another type or
    // alignment.
    std::memcpy(&password, slot, sizeof password);
    if (!password) return;
    Ptr p = reinterpret_cast<Ptr>(password);
    if (IsPointerValid(p)) {
        // The search for the terminator is bounded by the block's own size, counted in 16-bit
        // units.
        long n = lstrlen(password, GetPtrSize(p) / 2);
        // Without volatile the compiler could drop these writes, as the memory is freed straight
        // after them.
        volatile uint16_t* u = password;
        for (long i = 0; i < n; ++i) u[i] = 0;
        DisposePtr(p);
    }
    password = nullptr;
    std::memcpy(slot, &password, sizeof password);
}

// When setting, an empty password removes the stored one. When reading, the buffer must hold 256
// bytes and comes back as an empty string if nothing is stored.
void fa_get_set_Pref_password(fa_core_handle, unsigned char* password, bool set) {
    if (!password) return;
    if (set) {
        std::string s = from_pascal(password);
        if (s.empty())
            fa_secrets().clear(k_pref_password_key);
        else
            fa_secrets().store(k_pref_password_key, s);
        fa_wipe(s);
        return;
    }
    std::string s;
    password[0] = 0;
    if (fa_secrets().lookup(k_pref_password_key, &s)) to_pascal(s, password);
    fa_wipe(s);
}

void fa_get_set_password(fa_core_handle data, int32_t* lock_type, unsigned char* password, int32_t id,
                         bool set) {
    fa_plug_in_info* e = fa_find_entry(data, id);
    if (!e || !lock_type || !password) return;
    if (set) {
        e->lock_type = uint32_t(*lock_type);
        // The whole field is cleared first, so that the tail of a longer old password does not
        // stay behind a shorter new one.
        std::memset(e->password, 0, sizeof e->password);
        std::memcpy(e->password, password, size_t(password[0]) + 1);
    } else {
        *lock_type = int32_t(e->lock_type);
        // This copies the full field and not just the used length, so the caller's buffer must be
        // at least as large as the field.
        std::memcpy(password, e->password, sizeof e->password);
    }
}

// The entry's own password wins; without one, the stored preference is used only for lock types 1
// to 3. In other cases the result is an empty string, and password itself must not be null.
void fa_entry_open_password(fa_core_handle data, const fa_plug_in_info* e, unsigned char* password) {
    password[0] = 0;
    if (!e) return;
    if (e->password[0]) {
        std::memcpy(password, e->password, size_t(e->password[0]) + 1);
    } else if (e->lock_type >= 1 && e->lock_type <= 3) {
        fa_get_set_Pref_password(data, password, false);
    }
}

void fa_document_inspector_info(fa_core_handle data, int32_t id, bool, const unsigned char* password,
                                int32_t* page_num) {
    if (page_num) *page_num = -1;
    if (!data) return;
    HLock(reinterpret_cast<Handle>(data));
    fa_plug_in_info* e = fa_find_entry(data, id, true);
    if (!e) {
        HUnlock(reinterpret_cast<Handle>(data));
        return;
    }
    long reader = reader_of(data, &e->file_spec);
    equirey_info* info = info_of(e);
    // A record that is both complete and described is answered from the entry, without calling the
    // engine.
    if (info && info->complete == 1 && info->description == 1) {
        if (page_num) *page_num = e->num_of_pages;
        HUnlock(reinterpret_cast<Handle>(data));
        return;
    }
    // An id of -1 that gets this far starts from a fresh record, while other ids reuse the one
    // they have.
    if (!e->doc_info || id == -1) {
        DisposeEnquireyHandle(reinterpret_cast<Handle>(e->doc_info));
        e->doc_info = afs_api_NewHandleClear(sizeof(equirey_info));
    }
    int32_t pages = -1;
    if (e->doc_info) {
        info = info_of(e);
        info->request = 1;
        info->description = 0;
        if (reader != -1 && load_nuvik_bundle() == 0) {
            const fa_filters_record* r =
                fa_filter_at(fa_filter_list(data, k_filters_document_readers), reader);
            long answer =
                fa_ask_engine(r, &e->file_spec, (*data)->list_references[k_filters_document_readers],
                              e->doc_info, password);
            // A partial failure or a negative answer keeps the page count at -1, the value for
            // unknown.
            if (answer != nuvik_enquiry::kReadFailedPartly && answer >= 0) pages = int32_t(answer);
        }
        // The engine was handed the doc_info handle and may have resized it, so the pointer is
        // taken afresh; the same holds after the font list is generated.
        info = info_of(e);
        if (!info->fonts_generated) {
            if (info->font_list) sort_font_list_records(static_cast<char**>(info->font_list));
            generateFontListForConversion(data, e->doc_info, false, false);
        }
        info = info_of(e);
        // Set even when there was no reader or the engine failed, so fa_get_doc_insp_description
        // does not repeat the enquiry on each call.
        info->description = 1;
    }
    e->num_of_pages = pages;
    if (page_num) *page_num = pages;
    HUnlock(reinterpret_cast<Handle>(data));
}

bool fa_get_doc_insp_description(fa_core_handle data, int32_t id, fa_doc_description* out,
                                 const unsigned char* password) {
    fa_plug_in_info* e = fa_find_entry(data, id, true);
    if (!e || !out) return false;
    if (!info_of(e) || !info_of(e)->description) {
        int32_t pages = 0;
        fa_document_inspector_info(data, id, false, password, &pages);
        // The entry is looked up again because the pointer from before the enquiry may no longer
        // be current.
        e = fa_find_entry(data, id, true);
    }
    const equirey_info* info = info_of(e);
    if (!info || !info->description) return false;
    out->pdf_version = info->pdf_version;
    out->page_width = info->page_width;
    out->page_height = info->page_height;
    out->filetype = info->file_type_flag;
    // The order here must match the order of texts in the record, since the loop below pairs them
    // by position.
    unsigned char* fields[7] = {out->producer, out->created,  out->author,     out->title,
                                out->subject,  out->keywords, out->application};
    for (int i = 0; i < 7; ++i) field_text(info->texts[i], fields[i]);
    return true;
}

bool fa_get_PDF_Appl_description(fa_core_handle data, int32_t id, unsigned char* application,
                                 const unsigned char* password) {
    fa_doc_description d;
    if (!application || !fa_get_doc_insp_description(data, id, &d, password)) return false;
    std::memcpy(application, d.application, size_t(d.application[0]) + 1);
    return true;
}

// font_count is a zero-based index into the font list. A caller can count up from 0 until false
// comes back.
bool fa_get_fontname_support(fa_core_handle data, int32_t id, unsigned char* fontname, int32_t font_count) {
    const equirey_info* info = info_of(fa_find_entry(data, id, true));
    if (!info || !info->description || !info->font_list || !fontname || font_count < 0) return false;
    Handle list = static_cast<Handle>(info->font_list);
    long n = GetHandleSize(list) / long(sizeof(Document_fontlist));
    if (font_count >= n) return false;
    const Document_fontlist& f = reinterpret_cast<const Document_fontlist*>(*list)[font_count];
    unsigned char name[256];
    if (f.unsupported == 1) {
        // An unsupported font is shown under its own name with a star, so Arial becomes Arial*
        // with length 6. The cut at 126 leaves room for the star within 127 bytes.
        size_t len = f.font_name[0] > 126 ? 126 : f.font_name[0];
        std::memcpy(name + 1, f.font_name + 1, len);
        name[len + 1] = '*';
        name[0] = uint8_t(len + 1);
        convert_font_name_in_unicode(name, f.font_number, false);
    } else {
        size_t len = f.sub_name[0] > 127 ? 127 : f.sub_name[0];
        std::memcpy(name, f.sub_name, len + 1);
        name[0] = uint8_t(len);
        convert_font_name_in_unicode(name, f.encoding, true);
    }
    std::memcpy(fontname, name, size_t(name[0]) + 1);
    return true;
}

// Bit i of the restrictions goes to flags[i], so a value of 5 sets flags 0 and 2 to 1 and the
// others to 0. Null pointers are skipped, and without a record nothing is written.
void fa_get_doc_restriction(fa_core_handle data, int32_t id, uint8_t* flags[8]) {
    const equirey_info* info = info_of(fa_find_entry(data, id, true));
    if (!info) return;
    for (int i = 0; i < 8; ++i)
        if (flags[i]) *flags[i] = (info->restrictions >> i) & 1;
}

void fa_reset_substitution_fonts(int32_t id) {
    fa_plug_in_info* e = gCoreHandle ? fa_find_entry(gCoreHandle, id) : nullptr;
    // Passes true where the inspector passes false, and works on the global core record, so it
    // does nothing before that record exists.
    if (e && e->doc_info) generateFontListForConversion(gCoreHandle, e->doc_info, true, false);
}
