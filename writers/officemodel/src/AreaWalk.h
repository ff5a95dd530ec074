// The paragraph walk shared by the area processing, the notes reader and the
// annotation pool: one paragraph pointer at a time, style runs cut at the
// paragraph's end, text copied (or only counted) chunk by chunk.
#pragma once

#include <cstdint>
#include <functional>

#include "officemodel/CText.h"

class c_style;
class c_ptobuf;
class c_para;
class CWrapper;

struct AreaIterators {
    c_style* style = nullptr;
    long styleCount = 0;
    c_ptobuf* pointers = nullptr;
    long pointerCount = 0;
    c_para* paragraphs = nullptr;
    long paragraphCount = 0;
    char** text = nullptr;  // the area's characters
    long textLength = 0;

    // Start of style record i (0-based); the text's end beyond the last.
    long StyleStart(long i);
    // Text index of paragraph pointer i; the text's end beyond the last.
    long PointerIndex(long i);
    unsigned PointerRecord(long i);
};

struct WalkState {
    long position = 0;      // P: index in the area text
    long output = 0;        // L: characters of the produced text
    long firstStyle = 0;    // F
    long styleCurrent = 0;  // current style record, 0-based
    long pointerCurrent = 0;
};

// Scans area characters [from, to) for placeholders; 0 or an error.
using ScanFn = std::function<long(long from, long to)>;
// Appends `count` area characters from `from` to the output at `at`.
using CopyFn = std::function<long(long from, long count, long at)>;

// One paragraph: its record, its runs and its text. `sourceStart` >= 0
// replaces the paragraph's start in its record. 0 or the first error.
long WalkParagraph(const CWrapper& wrapper, AreaIterators& it, WalkState& st, CParagraphList& paragraphs,
                   CStyleList& styles, long sourceStart, const ScanFn& scan, const CopyFn& copy);

// Prepares an iterator held in `handle`: binds the callback, selects the
// first record, sets the record size; the record count (0 without handle).
template <class It>
long PrepareIterator(const CWrapper& wrapper, It** handle, long recordSize, It** out) {
    *out = nullptr;
    if (handle == nullptr || *handle == nullptr) return 0;
    wrapper.HLock(reinterpret_cast<char**>(handle));
    It* it = *handle;
    it->setinterfacecallback(wrapper.GetCallback());
    it->get_nth_record(1);
    it->set_rec_size(recordSize);
    *out = it;
    return it->gethandlesize() / recordSize;
}
