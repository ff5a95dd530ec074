// Cutting the notes' region at the end of the main text into one note per
// reference mark.
#include <cstring>
#include <vector>

#include "AreaWalk.h"
#include "frame/byte_order.h"
#include "frame/document.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFootnote.h"
#include "officemodel/CommonObject.h"

namespace {
constexpr long kNoteRecordMin = 21;

c_object* ObjectAt(const CWrapper& w, c_object** objects, uint64_t index) {
    long count =
        w.GetHandleSize(reinterpret_cast<char**>(objects)) / static_cast<long>(c_object::kRecordSize);
    if (index >= static_cast<uint64_t>(count)) return nullptr;
    return reinterpret_cast<c_object*>(reinterpret_cast<char*>(*objects) +
                                       static_cast<long>(index) * static_cast<long>(c_object::kRecordSize));
}

// The note record of an object: start (64), length (64), kind at byte 20.
const unsigned char* NoteRecord(const CWrapper& w, c_object** objects, uint64_t index) {
    c_object* object = ObjectAt(w, objects, index);
    if (object == nullptr) return nullptr;
    char** data = object->get_object_hndl();
    if (data == nullptr || *data == nullptr || w.GetHandleSize(data) < kNoteRecordMin) return nullptr;
    return reinterpret_cast<const unsigned char*>(*data);
}

ObjectCodeIndex ReferenceAt(ObjectCodeIndex** refs, long i) {
    ObjectCodeIndex r;
    std::memcpy(&r, reinterpret_cast<char*>(*refs) + i * static_cast<long>(sizeof(ObjectCodeIndex)),
                sizeof r);
    return r;
}

// Walks a note's paragraphs and style runs from `cursor` for `length`
// characters; the cursor follows the walk.
long WalkNote(const CWrapper& w, AreaIterators& it, WalkState& st, long& cursor, long length,
              CParagraphList& paragraphs, CStyleList& styles) {
    st.position = cursor;
    st.output = 0;
    st.firstStyle = 0;
    while (st.output < length && st.pointerCurrent < it.pointerCount) {
        long beforePointer = st.pointerCurrent, beforePosition = st.position;
        const long err = WalkParagraph(w, it, st, paragraphs, styles, -1, nullptr, nullptr);
        cursor = st.position;
        if (err != 0) return err;
        if (st.pointerCurrent == beforePointer && st.position == beforePosition) break;
    }
    return 0;
}

// A note's text: `copy` holds its characters [start, start + length) of the
// area; its paragraphs and style runs are walked from `cursor`, and the
// Unicode records inside the note are kept. `text` (initialised) owns what
// was built, whether or not this ends well.
long ReadNoteText(const CWrapper& w, AreaIterators& it, WalkState& st, long& cursor, char** copy, long start,
                  long length, cofif_unicode_data** unicode, long unicodeCount, CText& text) {
    CStyleList styles;
    styles.InitializeStyleList(w);
    CParagraphList paragraphs;
    paragraphs.InitializeParagraphList(w);
    const long walked = WalkNote(w, it, st, cursor, length, paragraphs, styles);
    text.m_styles = styles;
    text.m_paragraphs = paragraphs;
    if (walked != 0) return walked;
    if (long err = text.SetTextHandle(copy); err != 0) return err;
    for (long u = 0; u < unicodeCount; ++u) {
        UnicodeEntry e;
        std::memcpy(&e, reinterpret_cast<char*>(*unicode) + u * 12, sizeof e);
        if (e.m_position > start && e.m_position < start + length) {
            e.m_position -= start;
            if (long err = text.AddUnicodeSymbol(&e); err != 0) return err;
        }
    }
    return 0;
}
}  // namespace

const unsigned char* CDocument::SearchFootnote(long start, c_object** objects, ObjectCodeIndex** references,
                                               long* found) {
    if (objects == nullptr || *objects == nullptr || references == nullptr || *references == nullptr)
        return nullptr;
    long n = m_wrapper.GetHandleSize(reinterpret_cast<char**>(references)) /
             static_cast<long>(sizeof(ObjectCodeIndex));
    for (long i = 0; i < n; ++i) {
        const unsigned char* note = NoteRecord(m_wrapper, objects, ReferenceAt(references, i).m_objectIndex);
        if (note != nullptr && tv::read_i64_le(note) == start) {
            if (found != nullptr) *found = i;
            return note;
        }
    }
    return nullptr;
}

long CDocument::ProcessFootnoteEndnoteData(char** areaText, c_style* styles, c_para* paragraphs,
                                           c_ptobuf* pointers, c_object** objects,
                                           ObjectCodeIndex** references, cofif_unicode_data** unicode) {
    const CWrapper& w = m_wrapper;
    if (references == nullptr || *references == nullptr || areaText == nullptr || *areaText == nullptr ||
        pointers == nullptr)
        return 0;
    long n =
        w.GetHandleSize(reinterpret_cast<char**>(references)) / static_cast<long>(sizeof(ObjectCodeIndex));
    if (n == 0) return 0;
    long unicodeCount = unicode && *unicode ? w.GetHandleSize(reinterpret_cast<char**>(unicode)) / 12 : 0;

    AreaIterators it;
    it.style = styles;
    it.styleCount = styles ? styles->gethandlesize() / 72 : 0;
    it.pointers = pointers;
    it.pointerCount = pointers->gethandlesize() / 16;
    it.paragraphs = paragraphs;
    it.paragraphCount = paragraphs ? paragraphs->gethandlesize() / 100 : 0;
    it.text = areaText;
    it.textLength = w.GetHandleSize(areaText);
    WalkState st;
    st.styleCurrent = styles ? styles->get_index() : 0;
    st.pointerCurrent = pointers->get_index();
    long cursor = it.PointerIndex(st.pointerCurrent);

    // The texts follow one another in the order their marks were laid out,
    // those marked in cells last; the notes are listed in the references'
    // order, the order the writers meet the marks in.
    std::vector<CFootnote> read(static_cast<size_t>(n));
    std::vector<char> filled(static_cast<size_t>(n), 0);
    auto release = [&](long err) {
        for (size_t j = 0; j < read.size(); ++j)
            if (filled[j]) read[j].DisposeFootnote();
        return err;
    };
    for (long k = 0; k < n; ++k) {
        long j = -1;
        const unsigned char* note = SearchFootnote(cursor, objects, references, &j);
        if (note == nullptr || filled[static_cast<size_t>(j)])
            continue;  // nothing is filed; the cursor stays
        long start = static_cast<long>(tv::read_i64_le(note));
        long length = static_cast<long>(tv::read_i64_le(note + 8));
        short kind = tv::read_i8(note + 20);
        if (start < 0 || start > it.textLength) continue;
        if (length < 0) length = 0;
        if (start + length > it.textLength) length = it.textLength - start;

        char** copy = nullptr;
        if (long err = w.NewHandle(&copy, length); err != 0) return err;
        if (length > 0) std::memcpy(*copy, *areaText + start, static_cast<size_t>(length));
        CText text;
        text.InitializeText(w);
        const long walked = ReadNoteText(w, it, st, cursor, copy, start, length, unicode, unicodeCount, text);
        CFootnote footnote;
        footnote.InitializeFootnote(w);
        ObjectCodeIndex ref = ReferenceAt(references, j);
        footnote.SetFootnoteRecord(text, static_cast<long>(ref.m_page), static_cast<long>(ref.m_textOffset),
                                   kind);
        if (c_object* mark = ObjectAt(w, objects, ref.m_objectIndex);
            mark != nullptr && mark->get_area_type() == c_area::kTableCell) {
            mark->get_cell_no(&footnote.m_cell);
            footnote.m_inCell = 1;
        }
        // The copy goes either way; a failed note takes what it holds with it.
        w.DisposeHandle(&copy);
        if (walked != 0) {
            footnote.DisposeFootnote();
            return release(walked);
        }
        read[static_cast<size_t>(j)] = footnote;
        filled[static_cast<size_t>(j)] = 1;
    }
    for (size_t j = 0; j < read.size(); ++j) {
        if (!filled[j]) continue;
        if (long err = m_notes.AddFootnoteToList(&read[j]); err != 0) return release(err);
        filled[j] = 0;  // the list owns it now
    }
    return 0;
}
