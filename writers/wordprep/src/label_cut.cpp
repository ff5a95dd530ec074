// Cutting the list labels out of the areas' text.
//
// Each label is cut in two phases: first every block the cut needs is
// requested (the shorter text, the new style runs, the shorter Unicode list,
// a copy of a tab table, room for a new list paragraph record); only when
// all were granted is anything changed. So a refused request leaves the
// label, and everything pointing behind it, as it was.
//
// Positions move by where they are, not by which record they belong to:
// anything at the label's start or before stays, anything inside the label
// goes to its start, anything behind it moves back by the label's length.
#include <cstring>
#include <vector>

#include "blocks.h"
#include "wordprep/wordprep.h"

namespace wordprep {
namespace {

// Byte offsets inside one label record of list_layout::kLabelSize bytes; all four fields are read
// as signed 64-bit little-endian values.
constexpr size_t kLabelStartOff = 0, kLabelLengthOff = 8, kLabelIdOff = 16, kLabelLevelOff = 24;
// The size of a level record in the `labels` handle, not of a label in an area's list data, which
// is list_layout::kLabelSize.
constexpr size_t kRecordSize = sizeof(list_paragraph_record);
constexpr size_t kLevelTabsOff = offsetof(list_paragraph_record, level_para) + c_para::kTabsOff;

// A half-open byte range [start, start + length) of an area's text. Length 0 means nothing to cut.
struct Cut {
    int64_t start = 0;
    int64_t length = 0;
};

// The part of a label that lies in a text of `size` bytes; an empty cut
// when there is nothing to cut.
Cut label_cut(const unsigned char* label, long size) {
    Cut c{tv::read_i64_le(label + kLabelStartOff), tv::read_i64_le(label + kLabelLengthOff)};
    // A negative or late start and an empty length all give the same empty cut, so callers need to
    // test only the length.
    if (c.start < 0 || c.length <= 0 || c.start >= size) return Cut{};
    // Comparing with size - start avoids adding two stored values that could overflow. With size
    // 10, start 8 and length 5 the cut is trimmed to 2 bytes.
    if (c.length > size - c.start) c.length = size - c.start;
    return c;
}

// Finds the record of a list id and level by linear search; the two keys are the first two 64-bit
// fields of the record. Answers an index, which stays valid when the handle grows, or -1 when
// there is none.
long find_level_record(callback_t cb, char** labels, int64_t list_id, int64_t level) {
    long n = record_count(cb, labels, kRecordSize);
    for (long i = 0; i < n; ++i) {
        const unsigned char* r = bytes_of(labels) + i * kRecordSize;
        if (tv::read_i64_le(r) == list_id && tv::read_i64_le(r + 8) == level) return i;
    }
    return -1;
}

// The label's character format: the nine fields a level keeps of a run.
void take_label_style(unsigned char* to, const unsigned char* run) {
    // The widths differ by group: these six fields take 4 bytes each, the colour 8, the font id
    // and font index 2 each. Other bytes of the target are left as they are.
    for (size_t off : {c_style::kTextIndexOff, c_style::kStyleOff, c_style::kExtStyleOff,
                       c_style::kRgbForeOff, c_style::kRgbBackOff, c_style::kFontSizeOff})
        std::memcpy(to + off, run + off, 4);
    std::memcpy(to + c_style::kColorOff, run + c_style::kColorOff, 8);
    std::memcpy(to + c_style::kFontIdOff, run + c_style::kFontIdOff, 2);
    std::memcpy(to + c_style::kFontIndexOff, run + c_style::kFontIndexOff, 2);
}

// Shifts the 32-bit positions at `off` of every record of a records handle.
void shift_u32(callback_t cb, char** records, size_t record_size, size_t off, Cut c) {
    // A position is widened to 64 bits for the shift and stored back in 32. It still fits, since a
    // shift never raises a position and never takes it below zero.
    long n = record_count(cb, records, record_size);
    for (long i = 0; i < n; ++i) {
        unsigned char* p = bytes_of(records) + i * record_size + off;
        tv::store_le<uint32_t>(p, static_cast<uint32_t>(shifted(tv::read_u32_le(p), c.start, c.length)));
    }
}
// `from` leaves the first records alone; the cutter uses it to move only the labels behind the one
// it has just cut.
void shift_i64(callback_t cb, char** records, size_t record_size, size_t off, Cut c, long from = 0) {
    long n = record_count(cb, records, record_size);
    for (long i = from; i < n; ++i) {
        unsigned char* p = bytes_of(records) + i * record_size + off;
        tv::store_le<int64_t>(p, shifted(tv::read_i64_le(p), c.start, c.length));
    }
}

// Cuts the labels of one area, the record `index` of `areas`. It keeps the caller's handles
// without owning them. With a null `labels` handle the text is still cut, but no level is recorded
// and no indents are taken.
class LabelCutter {
  public:
    LabelCutter(callback_t cb, char** areas, long index, c_object** objects, char** labels, long table_no,
                unsigned char in_table, unsigned char indents)
        : cb_(cb),
          areas_(areas),
          index_(index),
          objects_(reinterpret_cast<char**>(objects)),
          levels_(labels),
          table_no_(table_no),
          in_table_(in_table),
          indents_(indents) {}

    // Cuts label number `label_index`. Answers 0 when done or when there was nothing to cut, else
    // the host's code. Call it with rising indexes: each cut corrects the starts of later labels
    // only.
    long cut(long label_index);

  private:
    unsigned char* area() const { return bytes_of(areas_) + index_ * c_area::kRecordSize; }
    // Needs an area whose list data is present and at least list_layout::kSize bytes long;
    // butcher_c_area checks this before it builds a cutter.
    char** list_labels() const {
        return slot(bytes_of(slot(area(), c_area::kListOff)), list_layout::kLabelsOff);
    }
    bool object_concerned(const unsigned char* object) const;

    callback_t cb_;
    char** areas_;
    long index_;
    char** objects_;
    char** levels_;
    long table_no_;
    unsigned char in_table_;
    unsigned char indents_;
};

bool LabelCutter::object_concerned(const unsigned char* o) const {
    // Outside tables an object belongs to the area when both have the same area type.
    if (in_table_ == 0)
        return tv::read_u32_le(o + c_block::kAreaTypeOff) == tv::read_u32_le(area() + c_block::kAreaTypeOff);
    // In a table both the 8 cell bytes and the table number must agree; the cell bytes alone would
    // also match an equally numbered cell of another table.
    return std::memcmp(o + c_object::kCellNoOff, area() + c_area::kCellNoOff, 8) == 0 &&
           static_cast<long>(tv::read_u32_le(o + c_object::kTableNoOff)) == table_no_;
}

long LabelCutter::cut(long j) {
    const unsigned char* label = bytes_of(list_labels()) + j * list_layout::kLabelSize;
    char** text = slot(area(), c_area::kTextOff);
    const long text_size = handle_size(cb_, text);
    const Cut c = label_cut(label, text_size);
    // Leaves before any request, so an empty label creates no level record either.
    if (c.length == 0) return 0;
    const int64_t list_id = tv::read_i64_le(label + kLabelIdOff);
    const int64_t level = tv::read_i64_le(label + kLabelLevelOff);

    // Style runs after the cut: runs starting inside the label go, except the
    // last of them when no run starts right behind the label (its format
    // then goes on behind the label).
    char** run_it = slot(area(), c_area::kStyleOff);
    // Null when the area has no style iterator; the run count is then 0 and the later run steps
    // are skipped.
    char** runs = iterator_records(run_it);
    const long run_count = record_count(cb_, runs, c_style::kRecordSize);
    std::vector<long> kept;
    long label_run = -1;  // the run whose format the label has
    bool run_behind = false;
    long last_inside = -1;
    for (long r = 0; r < run_count; ++r) {
        int64_t start = tv::read_u32_le(*runs + r * c_style::kRecordSize);
        // The last run starting at or before the label wins, which relies on runs standing in
        // rising order.
        if (start <= c.start) label_run = r;
        if (start == c.start + c.length) run_behind = true;
        if (start >= c.start && start < c.start + c.length) last_inside = r;
    }
    // Example: runs at 0, 5, 8 and 12 with a label at 5 of length 4. No run starts at 9, so the
    // run at 8 is kept and the one at 5 goes; after the shift the runs stand at 0, 5 and 8. Had a
    // run started at 9, both inside runs would go and that run would move to 5.
    for (long r = 0; r < run_count; ++r) {
        int64_t start = tv::read_u32_le(*runs + r * c_style::kRecordSize);
        bool inside = start >= c.start && start < c.start + c.length;
        if (!inside || (r == last_inside && !run_behind)) kept.push_back(r);
    }

    // The paragraph whose indents a new level takes.
    char** starts = iterator_records(slot(area(), c_area::kPtobufOff));
    long para_no = 0;
    for (long p = 0, n = record_count(cb_, starts, c_ptobuf::kRecordSize); p < n; ++p) {
        const unsigned char* s = bytes_of(starts) + p * c_ptobuf::kRecordSize;
        // Compares positions of the uncut text, so this search has to come before the paragraph
        // starts are shifted below.
        if (tv::read_u32_le(s + c_ptobuf::kTextIndexOff) == c.start) {
            para_no = tv::read_u32_le(s + c_ptobuf::kPnumOff);
            break;
        }
    }
    char** paras = iterator_records(slot(area(), c_area::kParaOff));
    // A paragraph number beyond the records gives null, and then no indents are taken.
    unsigned char* para = para_no < record_count(cb_, paras, c_para::kRecordSize)
                              ? bytes_of(paras) + para_no * c_para::kRecordSize
                              : nullptr;
    // The level records are shared by all areas of a run and found by list id and level alone, so
    // two lists with the same id in different areas would share a record.
    long level_record = levels_ ? find_level_record(cb_, levels_, list_id, level) : -1;
    const bool new_level = levels_ != nullptr && level_record < 0;
    // Indents are taken for a new level, or for a known one that has none yet. A level first met
    // without a usable paragraph keeps para_taken at 0, so a later label of it can still supply
    // them.
    const bool takes_indents =
        levels_ != nullptr && para != nullptr &&
        (new_level ||
         bytes_of(levels_)[level_record * kRecordSize + offsetof(list_paragraph_record, para_taken)] == 0);

    char** unicode = slot(area(), c_area::kUnicodeOff);
    const long unicode_count = record_count(cb_, unicode, cofif_unicode_data::kRecordSize);
    // The count of replacements outside the label decides between three outcomes: all kept leaves
    // the old handle in place, some kept needs a new handle, none kept leaves the slot null.
    long unicode_kept = 0;
    for (long u = 0; u < unicode_count; ++u) {
        int64_t at = tv::read_i64_le(*unicode + u * cofif_unicode_data::kRecordSize);
        if (at < c.start || at >= c.start + c.length) ++unicode_kept;
    }

    // Requests.
    char** new_text = nullptr;
    char** new_runs = nullptr;
    char** new_unicode = nullptr;
    char** tab_copy = nullptr;
    // Used on every exit after this point. A local is set to null as soon as a slot owns its
    // handle; without that, this would free a block the area or level still uses.
    auto give_back = [&](long rc) {
        free_handle(cb_, new_text);
        free_handle(cb_, new_runs);
        free_handle(cb_, new_unicode);
        free_handle(cb_, tab_copy);
        return rc;
    };
    if (long rc = new_handle(cb_, text_size - c.length, &new_text); rc != 0) return give_back(rc);
    if (runs != nullptr) {
        const long size = static_cast<long>(kept.size() * c_style::kRecordSize);
        if (long rc = new_handle(cb_, size, &new_runs); rc != 0) return give_back(rc);
    }
    // With nothing kept no block is requested; new_unicode stays null and is stored as such later.
    if (unicode_kept < unicode_count && unicode_kept > 0) {
        const long size = unicode_kept * static_cast<long>(cofif_unicode_data::kRecordSize);
        if (long rc = new_handle(cb_, size, &new_unicode); rc != 0) return give_back(rc);
    }
    char** para_tabs = para ? slot(para, c_para::kTabsOff) : nullptr;
    // The level gets its own copy of the tab table because the paragraph keeps the original; one
    // handle in both records would have two owners.
    if (takes_indents && para_tabs != nullptr) {
        if (long rc = copy_handle(cb_, para_tabs, &tab_copy); rc != 0) return give_back(rc);
    }
    // This request comes last because give_back cannot undo it: the level handle grows in place,
    // and an added record that was never filled would remain after a later refusal.
    if (new_level) {
        long size = (record_count(cb_, levels_, kRecordSize) + 1) * static_cast<long>(kRecordSize);
        if (long rc = cofif_oursethandlesize(cb_, levels_, &size); rc != 0) return give_back(rc);
    }

    // Changes. The text without the label.
    std::memcpy(*new_text, *text, static_cast<size_t>(c.start));
    // For "1.", a tab and "Item" with a cut at 0 of length 3, the first copy moves 0 bytes and
    // this one the 4 bytes of "Item".
    std::memcpy(*new_text + c.start, *text + c.start + c.length,
                static_cast<size_t>(text_size - c.start - c.length));
    free_handle(cb_, text);
    set_slot(area(), c_area::kTextOff, new_text);
    new_text = nullptr;

    // A new level's record, with the label's format.
    if (new_level) {
        // The handle has already grown, so the last record is the new one. It must be filled
        // before the old runs are freed below, since the label's format is read from them.
        level_record = record_count(cb_, levels_, kRecordSize) - 1;
        unsigned char* r = bytes_of(levels_) + level_record * kRecordSize;
        // Clearing makes para_taken 0 and the tab slot null until a paragraph supplies them.
        std::memset(r, 0, kRecordSize);
        tv::store_le<int64_t>(r, list_id);
        tv::store_le<int64_t>(r + 8, level);
        // Without a run at or before the label the format stays all zero.
        if (label_run >= 0)
            take_label_style(r + offsetof(list_paragraph_record, label_style),
                             bytes_of(runs) + label_run * c_style::kRecordSize);
    }

    if (runs != nullptr) {
        for (size_t k = 0; k < kept.size(); ++k) {
            unsigned char* to = bytes_of(new_runs) + k * c_style::kRecordSize;
            std::memcpy(to, *runs + kept[k] * c_style::kRecordSize, c_style::kRecordSize);
        }
        // Only the new copy is shifted. A kept run from inside the label lands on the label's
        // start and so formats the text that follows it.
        shift_u32(cb_, new_runs, c_style::kRecordSize, c_style::kTextIndexOff, c);
        free_handle(cb_, runs);
        // The iterator block stays; only its records handle is exchanged.
        set_slot(bytes_of(run_it), c_interface_handler_class::kRecordsOff, new_runs);
        new_runs = nullptr;
    }

    // The first paragraph of a level hands over its indents.
    if (takes_indents) {
        unsigned char* r = bytes_of(levels_) + level_record * kRecordSize;
        unsigned char* to = r + offsetof(list_paragraph_record, level_para);
        // Marks the level as supplied, so that later paragraphs of it neither overwrite these
        // indents nor lose their own here.
        r[offsetof(list_paragraph_record, para_taken)] = 1;
        std::memcpy(to + c_para::kLeftOff, para + c_para::kLeftOff, 4);
        std::memcpy(to + c_para::kIndentOff, para + c_para::kIndentOff, 4);
        std::memcpy(to + c_para::kTabCountOff, para + c_para::kTabCountOff, 2);
        // The paragraph keeps its tab stops in either case: readers that
        // take no stops from a level lost those of its text (a form's
        // answer columns, an agenda's dotted leaders) on the level's first
        // paragraph.
        if (indents_ == kParagraphGivesIndents) {
            // Done only after the copies above, which would otherwise hand zeros to the level.
            tv::store_le<int32_t>(para + c_para::kLeftOff, 0);
            tv::store_le<int32_t>(para + c_para::kIndentOff, 0);
        }
        // The level record owns the copy from here on; for a paragraph without tab stops this
        // stores null.
        set_slot(to, c_para::kTabsOff, tab_copy);
        tab_copy = nullptr;
    }

    shift_u32(cb_, starts, c_ptobuf::kRecordSize, c_ptobuf::kTextIndexOff, c);
    shift_u32(cb_, iterator_records(slot(area(), c_area::kFuriganaOff)), c_furigana::kRecordSize,
              c_furigana::kTextIndexOff, c);
    // Objects are held for the whole document, so those of other areas must be passed over: their
    // locations count in another text.
    for (long o = 0, n = record_count(cb_, objects_, c_object::kRecordSize); o < n; ++o) {
        unsigned char* object = bytes_of(objects_) + o * c_object::kRecordSize;
        if (!object_concerned(object)) continue;
        uint32_t at = tv::read_u32_le(object + c_object::kLocationOff);
        tv::store_le<uint32_t>(object + c_object::kLocationOff,
                               static_cast<uint32_t>(shifted(at, c.start, c.length)));
    }
    // Label j keeps its own start and length. With labels at 0 and 10, each 3 long, cutting the
    // first moves the second to 7, where it stands in the shortened text.
    shift_i64(cb_, list_labels(), list_layout::kLabelSize, kLabelStartOff, c, j + 1);

    // Unicode replacements of the label's own characters go with it.
    if (unicode_kept < unicode_count) {
        // Filters by the old positions, so it has to run before the shift below.
        long k = 0;
        for (long u = 0; u < unicode_count; ++u) {
            const unsigned char* rec = bytes_of(unicode) + u * cofif_unicode_data::kRecordSize;
            int64_t at = tv::read_i64_le(rec);
            if (at >= c.start && at < c.start + c.length) continue;
            std::memcpy(*new_unicode + k++ * cofif_unicode_data::kRecordSize, rec,
                        cofif_unicode_data::kRecordSize);
        }
        free_handle(cb_, unicode);
        set_slot(area(), c_area::kUnicodeOff, new_unicode);
        new_unicode = nullptr;
    }
    // The slot is read again because the handle in `unicode` may have been freed just above.
    shift_i64(cb_, slot(area(), c_area::kUnicodeOff), cofif_unicode_data::kRecordSize, 0, c);
    // Annotations are never dropped: one inside the label moves to the label's start.
    shift_i64(cb_, slot(area(), c_area::kAnnotationOff), annotation_layout::kSize,
              annotation_layout::kPositionOff, c);
    return give_back(0);
}

// The overlap of [s, s + n) with [from, to).
int64_t overlap(int64_t s, int64_t n, int64_t from, int64_t to) {
    // Ranges that only touch or lie apart give 0, as does an empty cut.
    int64_t a = s > from ? s : from;
    int64_t b = s + n < to ? s + n : to;
    return b > a ? b - a : 0;
}

}  // namespace
}  // namespace wordprep

using namespace wordprep;

// Corrects the start and length of each note's text for all labels of the main text at once. It
// must run once, before the first label is cut, because it compares the notes with the labels'
// uncut positions.
long adjust_start_of_footnotetext(host_sel::callback_t cb, c_area** areas, long index, c_list** list,
                                  c_object** objects) {
    auto area_handle = reinterpret_cast<char**>(areas);
    auto object_handle = reinterpret_cast<char**>(objects);
    auto data = reinterpret_cast<char**>(list);
    // A bad index or missing list data counts as nothing to do, not as an error.
    if (index < 0 || index >= record_count(cb, area_handle, c_area::kRecordSize) || data == nullptr ||
        handle_size(cb, data) < static_cast<long>(list_layout::kSize))
        return 0;
    const unsigned char* area = bytes_of(area_handle) + index * c_area::kRecordSize;
    // Every note's text lies in the main text, also where its mark stands
    // in a cell: only the main text's labels move it.
    if (tv::read_u32_le(area + c_block::kAreaTypeOff) != c_area::kMainText) return 0;
    const long text_size = handle_size(cb, slot(area, c_area::kTextOff));
    char** labels = slot(bytes_of(data), list_layout::kLabelsOff);
    const long label_count = record_count(cb, labels, list_layout::kLabelSize);

    for (long o = 0, n = record_count(cb, object_handle, c_object::kRecordSize); o < n; ++o) {
        const unsigned char* object = bytes_of(object_handle) + o * c_object::kRecordSize;
        if (tv::read_i16_le(object + c_object::kTypeOff) != c_object::kNoteReference) continue;
        char** note = slot(object, c_object::kDataOff);
        // Skips a note reference whose data block is missing or too short for the fields read
        // next.
        if (handle_size(cb, note) < static_cast<long>(note_layout::kSize)) continue;
        const int64_t start = tv::read_i64_le(*note + note_layout::kStartOff);
        const int64_t length = tv::read_i64_le(*note + note_layout::kLengthOff);
        // Bytes cut in front of the note move its start; bytes cut within it shorten it. Labels at
        // 0 (length 3) and 10 (length 2) with a note at 10 of length 20 give 3 and 2, so the note
        // becomes start 7, length 18. A label across the note's start is split between both sums.
        int64_t before = 0, inside = 0;
        for (long l = 0; l < label_count; ++l) {
            Cut c = label_cut(bytes_of(labels) + l * list_layout::kLabelSize, text_size);
            before += overlap(c.start, c.length, INT64_MIN, start);
            inside += overlap(c.start, c.length, start, start + length);
        }
        tv::store_le<int64_t>(*note + note_layout::kStartOff, start - before);
        tv::store_le<int64_t>(*note + note_layout::kLengthOff, length - inside);
    }
    return 0;
}

// Cuts all labels of up to `count` areas, in order, and stops at the first code other than 0.
// Labels cut before that stay cut.
long butcher_c_area(host_sel::callback_t cb, c_area** areas, long count, c_object** objects, char** labels,
                    long table_no, unsigned char in_table, unsigned char indents) {
    auto h = reinterpret_cast<char**>(areas);
    long n = record_count(cb, h, c_area::kRecordSize);
    // A count above the records held is lowered to them.
    if (count < n) n = count;
    for (long i = 0; i < n; ++i) {
        char** data = slot(bytes_of(h) + i * c_area::kRecordSize, c_area::kListOff);
        if (data == nullptr || handle_size(cb, data) < static_cast<long>(list_layout::kSize) ||
            tv::read_i64_le(*data + list_layout::kCountOff) <= 0)
            continue;
        // Comes before the cutter, which shortens the text and moves the label starts this step
        // measures by.
        if (objects != nullptr) {
            long rc = adjust_start_of_footnotetext(cb, areas, i, reinterpret_cast<c_list**>(data), objects);
            if (rc != 0) return rc;
        }
        LabelCutter cutter(cb, h, i, objects, labels, table_no, in_table, indents);
        // Can be counted once, as cutting removes text but no label records.
        long label_count =
            record_count(cb, slot(bytes_of(data), list_layout::kLabelsOff), list_layout::kLabelSize);
        for (long j = 0; j < label_count; ++j) {
            long rc = cutter.cut(j);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// Runs the cut over the document's areas, its table cells or both, as the two flags ask. Both
// passes add to the same `labels` handle, so a level recorded in the areas is found again in the
// cells.
long butcher_cofif_data(host_sel::callback_t cb, c_cofifdata* document, char** labels, unsigned char do_areas,
                        unsigned char do_tables, unsigned char indents) {
    c_object** objects = nullptr;
    document->get_object(&objects);
    if (do_areas) {
        c_area** areas = nullptr;
        document->get_area(&areas);
        // Table number 0 and in_table 0 make objects match by area type.
        long rc =
            butcher_c_area(cb, areas, record_count(cb, reinterpret_cast<char**>(areas), c_area::kRecordSize),
                           objects, labels, 0, 0, indents);
        if (rc != 0) return rc;
    }
    if (do_tables) {
        c_table** tables = nullptr;
        document->get_table(&tables);
        auto h = reinterpret_cast<char**>(tables);
        for (long t = 0, n = record_count(cb, h, c_table::kRecordSize); t < n; ++t) {
            const unsigned char* table = bytes_of(h) + t * c_table::kRecordSize;
            // A table's cells are held as area records too, so the same routine serves them.
            char** cells = slot(table, c_table::kCellAreasOff);
            // Passes the table's stored number rather than the index t, because objects refer to
            // their table by that number.
            long rc = butcher_c_area(cb, reinterpret_cast<c_area**>(cells),
                                     record_count(cb, cells, c_area::kRecordSize), objects, labels,
                                     tv::read_u32_le(table + c_table::kTableNoOff), 1, indents);
            if (rc != 0) return rc;
        }
    }
    return 0;
}
