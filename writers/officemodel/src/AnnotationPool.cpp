// Filling the annotation pool from the annotation area, and handing its
// annotations out to the areas that anchor them.
#include <cstring>
#include <vector>

#include "AnnotationRecord.h"
#include "AreaWalk.h"
#include "frame/document.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CCommonUtilities.h"

namespace {
// Identifies the area whose text and records fill the pool. Both ProcessAnnotationData and the
// page-wise MakeAnnotationList look it up with section 0, so their record indexes refer to the
// same list.
constexpr long kAnnotationArea = 8;

// Works from the handle's current block, so the result must not be kept across a call that may
// move or resize that handle. The index is not checked; callers keep it below the record count.
// With 204-byte records, record 2 starts at byte 408.
const unsigned char* RecordAt(char** records, long i) {
    return reinterpret_cast<unsigned char*>(*records) + i * kAnnotationRecordSize;
}

// Walks the paragraphs and style runs of the area's text from `start` for
// `length` characters, when the area has them.
long WalkAnnotationText(const CWrapper& w, AreaIterators& it, WalkState& st, long start, long length,
                        CParagraphList& paragraphs, CStyleList& styles) {
    // Without runs or pointers the annotation still gets its characters, with empty style and
    // paragraph lists.
    if (it.style == nullptr || it.pointers == nullptr) return 0;
    // Position and output start afresh for this annotation, but the style and pointer indexes
    // carry on from the previous one: the caller passes one WalkState through the whole area.
    st.position = start;
    st.output = 0;
    st.firstStyle = 0;
    while (st.output < length) {
        long beforePointer = st.pointerCurrent, beforePosition = st.position;
        // Neither a scan nor a copy function is passed, because ReadAnnotationText copies the
        // characters itself in one piece.
        if (long err = WalkParagraph(w, it, st, paragraphs, styles, start, nullptr, nullptr); err != 0)
            return err;
        // Pointers that stop short of the text end the walk.
        if (st.pointerCurrent == beforePointer && st.position == beforePosition) break;
        if (st.pointerCurrent >= it.pointerCount) break;
    }
    return 0;
}

// The annotation's text: the area's characters [start, start + length)
// with their paragraphs, style runs and the Unicode records before `limit`.
// What `a` holds when this fails goes with its disposal.
long ReadAnnotationText(const CWrapper& w, AreaIterators& it, WalkState& st, cofif_unicode_data** unicode,
                        long unicodeCount, long start, long length, long limit, CAnnotation& a) {
    CStyleList styles;
    styles.InitializeStyleList(w);
    CParagraphList paragraphs;
    paragraphs.InitializeParagraphList(w);
    const long walked = WalkAnnotationText(w, it, st, start, length, paragraphs, styles);
    // The annotation owns what the walk built, whether or not it ended well.
    a.m_text.m_styles = styles;
    a.m_text.m_paragraphs = paragraphs;
    if (walked != 0) return walked;
    // This handle is temporary. It is disposed of whatever SetTextHandle answers, so the error is
    // kept in `set` until after the disposal.
    char** copy = nullptr;
    if (long err = w.NewHandle(&copy, length); err != 0) return err;
    if (length > 0) std::memcpy(*copy, *it.text + start, static_cast<size_t>(length));
    const long set = a.m_text.SetTextHandle(copy);
    w.DisposeHandle(&copy);
    if (set != 0) return set;
    for (long u = 0; u < unicodeCount; ++u) {
        UnicodeEntry e;
        // The record is copied out before it is rebased, so the area's own Unicode data keeps its
        // positions.
        std::memcpy(&e, reinterpret_cast<char*>(*unicode) + u * 12, sizeof e);
        // Both bounds are exclusive, and the position becomes relative to the annotation. With
        // start 10 and limit 20, a record at 15 is stored at 5.
        if (e.m_position > start && e.m_position < limit) {
            e.m_position -= start;
            if (long err = a.m_text.AddUnicodeSymbol(&e); err != 0) return err;
        }
    }
    return 0;
}
}  // namespace

// Appends one annotation per record of the annotation area, in record order; the page-wise
// MakeAnnotationList relies on that order. A document without the area or without records succeeds
// and leaves the list as it was. On a failure the annotations already added stay in the list for
// its owner to dispose of.
long CAnnotationList::ProcessAnnotationData(c_cofifdata* cofif, const void* options) {
    const CWrapper& w = m_list.Wrapper();
    c_area** areas = nullptr;
    cofif->get_area(&areas);
    long index = CCommonUtilities::IdentifyCArea(w, areas, kAnnotationArea, 0);
    if (index < 0) return 0;
    c_area* area = reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) +
                                             index * static_cast<long>(c_area::kRecordSize));
    cofif_annotation_data** recordsHandle = nullptr;
    area->get_annotation_handle(&recordsHandle);
    char** records = reinterpret_cast<char**>(recordsHandle);
    if (records == nullptr || *records == nullptr) return 0;
    // The division drops an incomplete record at the end of the handle.
    long n = w.GetHandleSize(records) / kAnnotationRecordSize;
    cofif_unicode_data** unicode = nullptr;
    area->get_unicodedata_handle(&unicode);
    long unicodeCount = unicode && *unicode ? w.GetHandleSize(reinterpret_cast<char**>(unicode)) / 12 : 0;

    c_style** styleHandle = nullptr;
    c_ptobuf** pointerHandle = nullptr;
    c_para** paraHandle = nullptr;
    char** text = nullptr;
    CCommonUtilities::GetAllRecordsFromArea(area, &styleHandle, &pointerHandle, &paraHandle, &text);
    AreaIterators it;
    it.styleCount = PrepareIterator(w, styleHandle, 72, &it.style);
    it.pointerCount = PrepareIterator(w, pointerHandle, 16, &it.pointers);
    it.paragraphCount = PrepareIterator(w, paraHandle, 100, &it.paragraphs);
    it.text = text;
    it.textLength = text ? w.GetHandleSize(text) : 0;

    const auto* o = static_cast<const unsigned char*>(options);
    uint32_t word = o ? tv::read_u32_le(o) : 0;
    // Decides whether a style run and the record's counted characters are left out. Null options
    // give true, and 0x20 at offset 24 gives false. Otherwise a first word with 0x8000 gives false
    // unless 0x40000000 is set too: 0x8000 gives false, 0x40008000 gives true, and a word without
    // 0x8000 gives true.
    bool skip = !(o && tv::read_u32_le(o + 24) == 0x20);
    if (skip && (word & 0x8000)) skip = (word & 0x40000000) != 0;

    // Declared outside the loop so that each annotation's walk goes on with the runs and pointers
    // after those of the one before.
    WalkState st;
    for (long k = 0; k < n; ++k) {
        const unsigned char* rec = RecordAt(records, k);
        long start = static_cast<long>(annotation_record::Position(rec));
        if (skip) ++st.styleCurrent;
        long length;
        // The last record has no successor, so its text runs to the end of the area's text and its
        // count is not taken off. Otherwise the next record's position is the end: positions 0 and
        // 30 with a count of 5 give 30, or 25 when `skip` holds.
        if (k == n - 1) {
            length = it.textLength - start;
        } else {
            length = static_cast<long>(annotation_record::Position(RecordAt(records, k + 1))) - start;
            if (skip) length -= static_cast<long>(annotation_record::Count(rec));
        }
        // These three steps keep the range inside the text, which the memcpy in ReadAnnotationText
        // depends on. In a text of 100 characters, start 90 with length 30 is cut to 10. A start
        // that is negative or past the end becomes 100, and its length ends up 0.
        if (start < 0 || start > it.textLength) start = it.textLength;
        if (length < 0) length = 0;
        if (start + length > it.textLength) length = it.textLength - start;

        CAnnotation a;
        std::memset(a.m_rect, 0, sizeof a.m_rect);
        a.InitializeAnnotation(w);
        // Unicode records are bounded by the next annotation's position, not by start plus length,
        // so shortening the length for `skip` does not move this limit.
        long limit = k == n - 1 ? it.textLength
                                : static_cast<long>(annotation_record::Position(RecordAt(records, k + 1)));
        if (long err = ReadAnnotationText(w, it, st, unicode, unicodeCount, start, length, limit, a);
            err != 0) {
            a.DisposeAnnotation(w);
            return err;
        }
        // The anchor -1 stands until the annotation is handed out: the position-wise
        // MakeAnnotationList overwrites it, while the page-wise one leaves it.
        if (long err = annotation_record::FillFromRecord(w, rec, length, -1, a); err != 0) {
            a.DisposeAnnotation(w);
            return err;
        }
        // Once added, the list holds the annotation's handles, so `a` must not be disposed of
        // here. On failure it is still the sole owner.
        if (long err = AddAnnotationToList(&a); err != 0) {
            a.DisposeAnnotation(w);
            return err;
        }
    }
    return 0;
}

// Hands out pool annotations for the anchor records that lie before `position`. The caller keeps
// `consumed` between calls and the pool keeps m_next, so each call resumes where the last one
// stopped. The anchors must be in ascending position, because the first one at or past `position`
// ends the loop.
long CCommonUtilities::MakeAnnotationList(CWrapper w, long areaType, unsigned int pageStart,
                                          cofif_annotation_data** anchors, CAnnotationList& target,
                                          AnnotationData* pool, unsigned int position, long& consumed) {
    if (anchors == nullptr || *anchors == nullptr || pool == nullptr) return 0;
    char** records = reinterpret_cast<char**>(anchors);
    long n = w.GetHandleSize(records) / kAnnotationRecordSize;
    while (consumed < n) {
        const unsigned char* rec = RecordAt(records, consumed);
        uint32_t x = static_cast<uint32_t>(annotation_record::Position(rec));
        // The end is exclusive: an anchor exactly at `position` waits for the next call.
        if (x >= position) break;
        CAnnotation* source = pool->m_list.GetIndexAnnotation(pool->m_next);
        if (source == nullptr) {
            ++consumed;  // an exhausted pool passes the anchor over
            continue;
        }
        CAnnotation a = *source;
        // In area type 2 the anchor becomes relative to the page: position 1250 on a page starting
        // at 1200 gives 50. Other areas keep the area position.
        a.m_anchor = areaType == 2 ? static_cast<uint32_t>(x - pageStart) : x;
        a.m_anchorCount = annotation_record::Count(rec);
        a.m_value = annotation_record::Value(rec);
        a.m_kind = annotation_record::Kind(rec);
        char* link = nullptr;
        char* poolLink = a.m_linkData;
        // When the anchor record has no link data, or copying it fails, the annotation keeps the
        // link it had in the pool.
        if (annotation_record::CopyLinkData(w, rec, &link) == 0 && link != nullptr) a.m_linkData = link;
        long err = target.AddAnnotationToList(&a);
        if (err != 0) {
            // Only the fresh link copy is released here; the remaining data of `a` is shared with
            // the pool's entry.
            if (link != nullptr) w.DisposePointer(link);
            return err;
        }
        // The fresh copy replaces the pool's own, which nothing else holds.
        if (link != nullptr && poolLink != nullptr) w.DisposePointer(poolLink);
        ++pool->m_next;
        ++consumed;
    }
    return 0;
}

// Hands out the pool annotations whose records name `page`, read from the annotation area and not
// from the anchors, whose parameter is unused. The loop stops at the first record of another page,
// so pages must be asked for in record order. With records on pages 1, 1 and 2, a call for page 1
// hands out two and a call for page 2 the third.
long CCommonUtilities::MakeAnnotationList(CWrapper w, c_cofifdata* cofif, unsigned int page,
                                          CAnnotationList& target, AnnotationData* pool, long& consumed,
                                          cofif_annotation_data**) {
    if (pool == nullptr || cofif == nullptr) return 0;
    c_area** areas = nullptr;
    cofif->get_area(&areas);
    long index = IdentifyCArea(w, areas, kAnnotationArea, 0);
    if (index < 0) return 0;
    c_area* area = reinterpret_cast<c_area*>(reinterpret_cast<char*>(*areas) +
                                             index * static_cast<long>(c_area::kRecordSize));
    cofif_annotation_data** recordsHandle = nullptr;
    area->get_annotation_handle(&recordsHandle);
    char** records = reinterpret_cast<char**>(recordsHandle);
    if (records == nullptr || *records == nullptr) return 0;
    long n = w.GetHandleSize(records) / kAnnotationRecordSize;
    long poolCount = pool->m_list.GetAnnotationCount();
    // `consumed` indexes the records and m_next the pool. Both advance together below, which keeps
    // each record paired with the annotation made from it.
    while (consumed < poolCount && consumed < n) {
        CAnnotation* source = pool->m_list.GetIndexAnnotation(pool->m_next);
        if (source == nullptr) break;
        const unsigned char* rec = RecordAt(records, consumed);
        if (annotation_record::Page(rec) != static_cast<int64_t>(page)) break;
        CAnnotation a = *source;
        a.m_value = annotation_record::Value(rec);
        a.m_kind = annotation_record::Kind(rec);
        long err = target.AddAnnotationToList(&a);
        if (err != 0) return err;
        ++pool->m_next;
        ++consumed;
    }
    return 0;
}
