// Document information and passwords.
//
// The enquiry record is the engine's `equirey_info` (engine/records.h). The
// default document password is never written to a file: it is remembered in
// the desktop's secret store when one runs, else for the session only; the
// preferences record keeps its password field zeroed. An entry keeps no
// copy of it either: a protected entry without a password of its own is
// opened with the default password when it is needed.
#pragma once

#include <cstdint>
#include <string>

#include "engine/records.h"
#include "plugin/core.h"

// --- the secret store --------------------------------------------------------
// Where the default password lives. The default store keeps it in memory
// for the session; tests and the desktop build set another.
struct fa_secret_store {
    virtual ~fa_secret_store() = default;
    virtual bool store(const std::string& key, const std::string& secret) = 0;
    virtual bool lookup(const std::string& key, std::string* secret) = 0;
    virtual void clear(const std::string& key) = 0;
};
// The store in use (never null). Setting null goes back to the default:
// the desktop keyring when it answers, else the session's memory.
fa_secret_store& fa_secrets();
void fa_set_secret_store(fa_secret_store* store);
// The desktop keyring through libsecret; null when no keyring answers.
fa_secret_store* fa_keyring_store();
// Overwrites a string's bytes before it goes.
void fa_wipe(std::string& s);

// --- passwords ---------------------------------------------------------------
// The default password, length-prefixed UTF-8 (at most 255 bytes).
void fa_get_set_Pref_password(fa_core_handle data, unsigned char* password, bool set);
// The entry's lock type and password (256-byte field).
void fa_get_set_password(fa_core_handle data, int32_t* lock_type, unsigned char* password, int32_t id,
                         bool set);
// The password to open an entry's document with: its own, else the default
// for a protected document. Empty otherwise.
void fa_entry_open_password(fa_core_handle data, const struct fa_plug_in_info* entry,
                            unsigned char* password);

// A new UTF-16 copy of a length-prefixed UTF-8 password (a pointer block,
// NUL-terminated), null for an empty one; fa_wipe_utf16_password zeroes and
// frees the one a pointer slot holds (a field of a packed record, so
// possibly unaligned) and clears the slot.
uint16_t* fa_new_utf16_password(const unsigned char* password);
void fa_wipe_utf16_password(void* slot);

// Length-prefixed UTF-8 to at most capacity UTF-16 units (the last a 0).
void convertUTF8toUTF16(const unsigned char* text, uint16_t* out, long capacity);
// UTF-16 units to a length-prefixed UTF-8 string of at most 254 bytes.
void convertUTF16toUTF8(const uint16_t* units, long count, unsigned char* out);

// --- the inspector -----------------------------------------------------------
void fa_document_inspector_info(fa_core_handle data, int32_t id, bool substitute,
                                const unsigned char* password, int32_t* page_num);
struct fa_doc_description {
    unsigned char producer[256], created[256], author[256], title[256], subject[256], keywords[256],
        application[256];
    double pdf_version = 0, page_width = 0, page_height = 0;
    uint8_t filetype = 0;
};
bool fa_get_doc_insp_description(fa_core_handle data, int32_t id, fa_doc_description* out,
                                 const unsigned char* password);
bool fa_get_PDF_Appl_description(fa_core_handle data, int32_t id, unsigned char* application,
                                 const unsigned char* password);
bool fa_get_fontname_support(fa_core_handle data, int32_t id, unsigned char* fontname, int32_t font_count);
// printing, assembly, accessibility, extraction, commenting, forms, signing, templates.
void fa_get_doc_restriction(fa_core_handle data, int32_t id, uint8_t* flags[8]);
void fa_reset_substitution_fonts(int32_t id);
