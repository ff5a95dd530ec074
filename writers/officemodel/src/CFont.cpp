/*
 * Builds the model's font list from the engine's font records. BuildFontList walks the records,
 * SetFontRecord turns each into a CFont with its name and charset, and the list takes over the
 * font. Each CFont owns its name block, so DisposeFontList releases the fonts before the list's
 * own storage. InitializeFont must come first, as it supplies the wrapper used for memory.
 */
#include "officemodel/CFont.h"

#include <cstring>

#include "frame/text_records.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/ModelErrors.h"

void CFont::InitializeFont(CWrapper wrapper) {
    m_reserved = nullptr;
    m_name = nullptr;
    m_charset = 0;
    m_extra1 = 4;
    m_extra2 = 0;
    m_wrapper = wrapper;
}

// The length in bytes; the block has no terminating NUL.
long CFont::GetNameLength() const { return m_name ? m_wrapper.GetPtrSize(m_name) : 0; }

// Expects a font without a name, since m_name is overwritten without a release. An empty name
// succeeds and leaves m_name and the charset as they were.
long CFont::SetFontRecord(char** name, short fontId, CTextConversions& conversions, unsigned char keepBytes) {
    char** work = nullptr;
    if (long err = m_wrapper.NewHandle(&work, 0); err != 0) return err;
    const long nameSize = m_wrapper.GetHandleSize(name);
    // The name as the model keeps it (the engine's bytes, or UTF-8), through
    // the work handle.
    auto keep = [&]() -> long {
        if (keepBytes) {
            long size = nameSize;
            if (long err = m_wrapper.SetHandleSize(work, &size); err != 0) return err;
            std::memcpy(*work, *name, static_cast<size_t>(nameSize));
        } else if (long err = conversions.ConvertToUTF8(name, work, fontId, true); err != 0) {
            return err;
        }
        const long size = m_wrapper.GetHandleSize(work);
        char* block = nullptr;
        if (long err = m_wrapper.NewPointer(&block, size); err != 0) return err;
        if (size > 0) std::memcpy(block, *work, static_cast<size_t>(size));
        m_name = block;
        return 0;
    };
    const long kept = nameSize > 0 ? keep() : 0;
    // Released before the result is checked, so a failed conversion does not leave the work handle
    // behind.
    m_wrapper.DisposeHandle(&work);
    if (kept != 0 || nameSize <= 0) return kept;

    m_charset = static_cast<uint8_t>(CCommonUtilities::FontIDToCharset(fontId) & 0xFF);
    // The symbol test reads the engine's own bytes, NUL-terminated.
    char* terminated = nullptr;
    if (long err = m_wrapper.NewPointer(&terminated, nameSize + 1); err != 0) return err;
    std::memcpy(terminated, *name, static_cast<size_t>(nameSize));
    terminated[nameSize] = '\0';
    // A symbolic name overrides the charset derived from the font id.
    if (CCommonUtilities::IsSymbolicFont(terminated) == 1) m_charset = 2;
    return m_wrapper.DisposePointer(terminated);
}

long CFont::DisposeFont() {
    long err = 0;
    if (m_reserved != nullptr) {
        err = m_wrapper.DisposePointer(m_reserved);
        if (err == 0) m_reserved = nullptr;
    }
    if (m_name != nullptr) {
        err = m_wrapper.DisposePointer(m_name);
        if (err == 0) m_name = nullptr;
    }
    return err;
}

// Stops at the first failure with the list intact. Fonts already released have null pointers, so a
// repeated call skips them.
long CFontList::DisposeFontList() {
    for (unsigned i = 0; i < m_list.Count(); ++i) {
        long err = m_list.At(i)->DisposeFont();
        if (err != 0) return err;
    }
    return m_list.FreeHandle();
}

long BuildFontList(CWrapper wrapper, c_font** fonts, CTextConversions& conversions, unsigned char keepBytes,
                   CFontList* out) {
    // Gives the caller a valid empty list even when there are no font records.
    CFontList list;
    list.InitializeFontList(wrapper);
    *out = list;
    if (fonts == nullptr || *fonts == nullptr) return 0;
    c_font* it = *fonts;
    it->setinterfacecallback(wrapper.GetCallback());
    long count = it->gethandlesize() / static_cast<long>(c_font::kRecordSize);
    if (count > INT16_MAX) return model_err::kCountOverflow;
    // Records are numbered from 1; the loop then steps with increment_rec_ptr.
    it->get_nth_record(1);
    for (long i = 0; i < count; ++i) {
        CFont font;
        font.InitializeFont(wrapper);
        long err = font.SetFontRecord(it->get_font_name(), it->get_font_id(), conversions, keepBytes);
        if (err != 0 || (err = out->AddFontToList(&font)) != 0) {
            // This font did not reach the list, so its name is released here. Fonts added earlier
            // stay in out for the caller to dispose.
            font.DisposeFont();
            return err;
        }
        it->increment_rec_ptr();
    }
    return 0;
}
