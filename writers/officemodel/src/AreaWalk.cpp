/*
 * Walks an area's text one paragraph per call, turning paragraph pointers and style records into
 * entries of a paragraph list and a style list. The AreaIterators lookups give the boundaries;
 * WalkParagraph cuts the runs at them and passes the text to the scan and copy callbacks.
 * WalkState carries the place from call to call, so successive calls for one area need the same
 * state. The lookups move the cursors of the record iterators, so a record must be selected again
 * before it is read.
 */
#include "AreaWalk.h"

#include "frame/text_records.h"
#include "officemodel/CWrapper.h"

// Record numbers start at 1 in get_nth_record, hence i + 1.
long AreaIterators::StyleStart(long i) {
    if (style == nullptr || i < 0 || i >= styleCount) return textLength;
    style->get_nth_record(static_cast<unsigned>(i + 1));
    return style->gettbuffindex();
}

// An index past the text is cut to textLength, so a paragraph cannot end beyond the characters.
long AreaIterators::PointerIndex(long i) {
    if (pointers == nullptr || i < 0 || i >= pointerCount) return textLength;
    pointers->get_nth_record(static_cast<unsigned>(i + 1));
    long index = pointers->get_tbuf_index();
    return index > textLength ? textLength : index;
}

unsigned AreaIterators::PointerRecord(long i) {
    if (pointers == nullptr || i < 0 || i >= pointerCount) return 0;
    pointers->get_nth_record(static_cast<unsigned>(i + 1));
    return pointers->get_pnum();
}

long WalkParagraph(const CWrapper& wrapper, AreaIterators& it, WalkState& st, CParagraphList& paragraphs,
                   CStyleList& styles, long sourceStart, const ScanFn& scan, const CopyFn& copy) {
    // The paragraph: from the current pointer to the next.
    unsigned record = it.PointerRecord(st.pointerCurrent);
    long start = it.PointerIndex(st.pointerCurrent);
    // Text ahead of the pointer forms a paragraph of its own, ended by that same pointer. With
    // pointers at 0 and 12 and position 0, the first is passed and the paragraph is 0 to 12.
    if (start <= st.position) ++st.pointerCurrent;
    long end = it.PointerIndex(st.pointerCurrent);
    if (end < st.position) end = st.position;

    CParagraph paragraph;
    paragraph.InitializeParagraph(wrapper);
    if (it.paragraphs != nullptr && static_cast<long>(record) < it.paragraphCount) {
        it.paragraphs->get_nth_record(record + 1);
        long err = paragraph.SetParagraphRecord(it.paragraphs, static_cast<unsigned>(start),
                                                static_cast<unsigned>(end), static_cast<unsigned>(st.output),
                                                st.firstStyle);
        if (err != 0) {
            paragraph.DisposeParagraph();
            return err;
        }
        // The length stays the paragraph's own; only the recorded source start changes.
        if (sourceStart >= 0) paragraph.m_areaStart = static_cast<uint32_t>(sourceStart);
    } else {
        paragraph.m_textOffset = static_cast<uint32_t>(st.output);
        paragraph.m_areaStart = static_cast<uint32_t>(sourceStart >= 0 ? sourceStart : start);
        paragraph.m_length = static_cast<uint32_t>(end > start ? end - start : 0);
        paragraph.m_firstStyle = static_cast<int32_t>(st.firstStyle);
    }
    long err = paragraphs.AddParagraphToList(&paragraph);
    if (err != 0) {
        paragraph.DisposeParagraph();
        return err;
    }

    // The runs of the paragraph, each cut at its end.
    while (it.StyleStart(st.styleCurrent) < end && st.styleCurrent < it.styleCount) {
        long P = st.position;
        // A run starting after P gets an empty entry first, the gap before it is copied, and the
        // next pass takes the same run again, now covering P.
        bool covers = it.StyleStart(st.styleCurrent) <= P;
        long runEnd = covers ? it.StyleStart(st.styleCurrent + 1) : 0;
        if (runEnd > end) runEnd = end;

        CStyle style;
        style.InitializeStyle();
        // The StyleStart calls above may have left the cursor on another record.
        it.style->get_nth_record(static_cast<unsigned>(st.styleCurrent + 1));
        style.SetStyleRecord(it.style, static_cast<unsigned>(st.output), static_cast<unsigned>(P),
                             static_cast<unsigned>(runEnd > P ? runEnd : P));
        err = styles.AddStyleToList(&style);
        if (err != 0) return err;
        if (scan && runEnd > P) {
            err = scan(P, runEnd);
            if (err != 0) return err;
        }

        if (covers) ++st.styleCurrent;
        long next = it.StyleStart(st.styleCurrent);
        // Only a covering run gets here, and it has already been stepped over, so the loop still
        // ends.
        if (next < end && next <= P) continue;  // runs out of order: no text, next run
        long chunk = next < end ? next - P : end - P;
        if (chunk > 0) {
            if (copy) {
                err = copy(P, chunk, st.output);
                if (err != 0) return err;
            }
            st.output += chunk;
            st.position += chunk;
        }
        if (next > end) {
            --st.styleCurrent;  // this run goes on in the next paragraph
            break;
        }
        if (next == end) break;
    }
    // The next paragraph's styles begin with the next one added to the list.
    st.firstStyle = styles.GetStyleCount();
    return 0;
}
