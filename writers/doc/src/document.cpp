// The conversion: templates, the main story, the structures of the table
// stream, the FIB, and the streams into the compound file.
#include <algorithm>
#include <cmath>
#include <new>

#include "compound/CompoundFile.h"
#include "frame/byte_order.h"
#include "frame/text_direction.h"
#include "word_internal.h"
#include "wordprep/wordprep.h"

namespace wordbin {
namespace {

// The stream set of the 'Sid#' template: id and name of every stream.
struct StreamName {
    int id;
    std::u16string name;
};
std::vector<StreamName> stream_set(const Bytes& t) {
    std::vector<StreamName> out;
    if (t.size() < 2) return out;
    size_t count = static_cast<size_t>(t[0]) << 8 | t[1], at = 2;
    for (size_t i = 0; i < count && at + 2 <= t.size(); ++i) {
        const size_t length = t[at + 1];
        if (at + 2 + length > t.size()) break;
        StreamName s{t[at], {}};
        for (size_t k = 0; k < length; ++k) s.name.push_back(t[at + 2 + k]);
        out.push_back(std::move(s));
        at += 2 + length;
    }
    return out;
}

// The processing type of the first option word that places every block
// of a page at its place.
constexpr uint32_t kRetainLayout = 0x8000;

// The class ids of a Word 97 and a Word 6/95 document's root storage.
constexpr compound::ClassId kWordDocumentClass =
    compound::MakeClassId(0x00020906, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46});
constexpr compound::ClassId kWord6DocumentClass =
    compound::MakeClassId(0x00020900, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46});

// A note reference table: the CP of every mark, the end, and one
// automatic-numbering flag per note. Empty without notes.
Bytes note_references(const std::vector<uint32_t>& refs, uint32_t end) {
    Bytes b;
    if (refs.empty()) return b;
    for (uint32_t cp : refs) put32(b, cp);
    put32(b, end);
    for (size_t i = 0; i < refs.size(); ++i) put16(b, 1);
    return b;
}

// The comment reference table (the CP of every mark, the end, then one
// 30-byte record per comment: initials, the author's number, the tag of
// its highlight's bookmark or -1) and the authors' names.
void comment_tables(const Stories& s, uint32_t end, Bytes* references, Bytes* owners) {
    references->clear();
    owners->clear();
    if (s.comment_refs.empty()) return;
    std::vector<std::u16string> names;
    for (uint32_t cp : s.comment_refs) put32(*references, cp);
    put32(*references, end);
    uint32_t tag = 0;
    for (size_t i = 0; i < s.comment_owners.size(); ++i) {
        const Comment& c = s.comment_owners[i];
        auto found = std::find(names.begin(), names.end(), c.author);
        if (found == names.end()) found = names.insert(names.end(), c.author);
        put16(*references, static_cast<uint32_t>(c.initials.size()));
        for (size_t k = 0; k < 9; ++k) put16(*references, k < c.initials.size() ? c.initials[k] : 0);
        put16(*references, static_cast<uint32_t>(found - names.begin()));
        put16(*references, 0);
        put16(*references, 0);
        const bool ranged =
            i < s.comment_ranges.size() && s.comment_ranges[i].first <= s.comment_ranges[i].second;
        put32(*references, ranged ? tag++ : 0xFFFFFFFF);
    }
    for (const std::u16string& name : names) {
        put16(*owners, static_cast<uint32_t>(std::min<size_t>(name.size(), 0x7FFF)));
        for (char16_t c : name.substr(0, 0x7FFF)) put16(*owners, c);
    }
}

// The bookmarks of the comments' highlights, tagged from 0 in the order
// of their comments: their names (no text, each its tag), their firsts
// (in order, each naming its last) and their lasts (in order). A comment
// that covers nothing has an empty bookmark at its mark: readers take the
// n-th bookmark for the n-th comment. Empty without comments; `end`
// closes both position lists.
struct CommentBookmarks {
    Bytes names, firsts, lasts;
};
CommentBookmarks comment_bookmarks(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, uint32_t end) {
    CommentBookmarks b;
    std::vector<std::pair<uint32_t, uint32_t>> marked;
    for (const auto& r : ranges)
        if (r.first <= r.second) marked.push_back(r);
    if (marked.empty()) return b;
    put16(b.names, 0xFFFF);
    put16(b.names, static_cast<uint32_t>(marked.size()));
    put16(b.names, 10);
    for (uint32_t tag = 0; tag < marked.size(); ++tag) {
        put16(b.names, 0);
        put16(b.names, 0x0100);
        put32(b.names, tag);
        put32(b.names, 0xFFFFFFFF);
    }
    // The comments come in the order of their marks, each highlight behind
    // its own: the firsts are in order; the lasts are sorted.
    std::vector<size_t> by_last(marked.size());
    for (size_t i = 0; i < by_last.size(); ++i) by_last[i] = i;
    std::stable_sort(by_last.begin(), by_last.end(),
                     [&](size_t x, size_t y) { return marked[x].second < marked[y].second; });
    std::vector<size_t> place(marked.size());
    for (size_t k = 0; k < by_last.size(); ++k) place[by_last[k]] = k;
    for (const auto& r : marked) put32(b.firsts, r.first);
    put32(b.firsts, end);
    for (size_t i = 0; i < marked.size(); ++i) {
        put16(b.firsts, static_cast<uint32_t>(place[i]));
        put16(b.firsts, 0);
    }
    for (size_t k : by_last) put32(b.lasts, marked[k].second);
    put32(b.lasts, end);
    return b;
}

// A field table: the CP of every field mark, the story's end, then each
// mark's 2-byte descriptor. Empty without fields.
Bytes field_table(const std::vector<std::pair<uint32_t, uint16_t>>& marks, uint32_t end) {
    Bytes b;
    if (marks.empty()) return b;
    for (const auto& mark : marks) put32(b, mark.first);
    put32(b, end);
    for (const auto& mark : marks) put16(b, mark.second);
    return b;
}

// The starts of a subdocument's stories, then the end of the last one (the
// story's closing mark) and the story's length. Empty without stories.
Bytes story_starts(const std::vector<uint32_t>& starts, uint32_t length) {
    Bytes b;
    if (starts.empty() || length == 0) return b;
    for (uint32_t cp : starts) put32(b, cp);
    put32(b, length - 1);
    put32(b, length);
    return b;
}

}  // namespace

// The columns of section `index` (0-based): each column's width and the
// space after it, and the gap between the first two, in twips.
void section_columns(callback_t cb, c_cofifdata* document, size_t index, std::vector<SectionColumn>* columns,
                     int32_t* gap) {
    columns->assign(1, SectionColumn{});
    *gap = 720;
    c_vw_col_info** blocks = nullptr;
    document->get_vw_cols(&blocks);
    auto h = reinterpret_cast<char**>(blocks);
    long size = 0;
    cofif_ourgethandlesize(cb, h, &size);
    if (static_cast<long>((index + 1) * c_vw_col_info::kBlockSize) > size) return;
    char** records =
        tv::load_ptr<char**>(*h + index * c_vw_col_info::kBlockSize + c_interface_handler_class::kRecordsOff);
    long held = 0;
    cofif_ourgethandlesize(cb, records, &held);
    const long count = held / static_cast<long>(c_vw_col_info::kColumnRecordSize);
    if (count > 1 && count <= 44) {
        // Whole points, in the high 16 bits; no page is wider than 22 inches.
        auto twips = [&](long column, size_t off) {
            const int32_t points =
                tv::read_i32_le(*records + column * c_vw_col_info::kColumnRecordSize + off) >> 16;
            return std::clamp(points, 0, 1584) * 20;
        };
        columns->clear();
        for (long j = 0; j < count; ++j)
            columns->push_back({twips(j, c_vw_col_info::kWidthOff), twips(j, c_vw_col_info::kAfterGapOff)});
        // The space between the first two columns: the gap after the
        // first, which the gap before the second repeats.
        const int32_t between =
            (*columns)[0].after > 0 ? (*columns)[0].after : twips(1, c_vw_col_info::kBeforeGapOff);
        if (between > 0) *gap = between;
        // A column that names no space after it has the one before the next.
        for (long j = 0; j + 1 < count; ++j)
            if ((*columns)[j].after == 0) (*columns)[j].after = twips(j + 1, c_vw_col_info::kBeforeGapOff);
    }
}

namespace {

// The kind of section start for a break's kind.
int section_start(int kind) {
    switch (kind) {
        case 2:
            return 2;  // new page
        case 3:
            return 4;  // odd page
        case 4:
            return 3;  // even page
        default:
            return 0;  // continuous
    }
}

// The list labels cut out of the document for the time of the write: the
// document gets list ids of its own, a saved copy, and its labels cut; at
// the end (whatever happened) the saved copy is put back.
class ListPreparation {
  public:
    ListPreparation(callback_t cb, c_cofifdata* document) : cb_(cb), document_(document) {}
    ~ListPreparation() {
        if (prepared_) restore_original_cofif_data(cb_, &backup_, document_);
        dispose_saved_cofif_object(cb_, &backup_);
        dispose_list_paragraph_records(cb_, &labels_);
    }
    ListPreparation(const ListPreparation&) = delete;
    ListPreparation& operator=(const ListPreparation&) = delete;

    // 0 also when the document has no lists (nothing is done then).
    long prepare() {
        c_area** areas = nullptr;
        document_->get_area(&areas);
        c_table** tables = nullptr;
        document_->get_table(&tables);
        const bool in_areas = cofif_areas_have_lists(cb_, areas),
                   in_cells = cofif_tables_have_lists(cb_, tables);
        if (!in_areas && !in_cells) return 0;
        long rc = assign_unique_listid_for_each_list_in_cofif(cb_, document_, in_areas, in_cells);
        if (rc == 0) rc = duplicate_cofif_data(cb_, document_, &backup_);
        if (rc != 0) return rc;
        prepared_ = true;
        if ((rc = cofif_ournewhandle(cb_, &labels_, 0)) != 0) return rc;
        return butcher_cofif_data(cb_, document_, labels_, in_areas, in_cells, kParagraphGivesIndents);
    }
    bool prepared() const { return prepared_; }
    char** labels() const { return labels_; }

  private:
    callback_t cb_;
    c_cofifdata* document_;
    c_cofifdata backup_{};
    char** labels_ = nullptr;
    bool prepared_ = false;
};

// Progress: the host hears of the conversion once per four pages at each
// of the driver's milestones; a non-zero answer stops the conversion.
long report_progress(callback_t cb, long units) {
    for (long i = 0; i < units; ++i) {
        int64_t what = 7;
        unsigned char block[28] = {};
        if (long rc = cb(host_sel::kPageWritten, &what, block)) return rc;
    }
    return 0;
}

// The templates of the conversion.
struct Resources {
    Bytes streams, fib, dop, stsh, signatures, fixed_font, pieces;
    Templates templates;
};

long load_resources(callback_t cb, uint32_t filter_id, int resources, Resources* out) {
    const std::pair<uint32_t, Bytes*> kinds[] = {
        {tvmac_fcc("Sid#"), &out->streams},    {tvmac_fcc("Fib#"), &out->fib},
        {tvmac_fcc("DoC#"), &out->dop},        {tvmac_fcc("StSh"), &out->stsh},
        {tvmac_fcc("FsGn"), &out->signatures}, {tvmac_fcc("FonT"), &out->fixed_font}};
    for (const auto& [kind, bytes] : kinds)
        if (long rc = get_resource(bytes, kind, filter_id, cb, resources)) return rc;
    if (long rc = load_templates(cb, filter_id, resources, &out->templates)) return rc;
    if (filter_id == kWord6) return 0;
    return get_direct_resource(&out->pieces, tvmac_fcc("Ptl#"), 129, cb, resources);
}

// Where section `section`'s header and footer stand: at their areas'
// frames (a header at the frame's top, a footer at its bottom).
void set_running_distances(callback_t cb, c_cofifdata* document, long section, PageSetup* page) {
    c_area** areas = nullptr;
    document->get_area(&areas);
    if (areas == nullptr || *areas == nullptr) return;
    long size = 0;
    cofif_ourgethandlesize(cb, reinterpret_cast<char**>(areas), &size);
    const long count = size / static_cast<long>(c_area::kRecordSize);
    const ::running_distances at = app_running_distances(areas, count, section, page->height / 20.0);
    if (at.header > 0) page->header = static_cast<int32_t>(std::lround(at.header * 20));
    if (at.footer > 0) page->footer = static_cast<int32_t>(std::lround(at.footer * 20));
}

// Whether most paragraphs of the text from `from` to `to` (CPs) that hold
// a letter open with a letter written right to left: such a section of
// columns fills its right column first, as its page reads.
bool reads_right_to_left(const Story& main, uint32_t from, uint32_t to) {
    long balance = 0;
    uint32_t start = 0;
    for (const ParaRun& p : main.paras) {
        const uint32_t begin = start,
                       end = std::min<uint32_t>(p.end, static_cast<uint32_t>(main.text.size()));
        start = p.end;
        if (end <= from || begin >= to) continue;
        for (uint32_t cp = std::max(begin, from); cp < end && cp < to; ++cp) {
            const char16_t u = main.text[cp];
            if (tv::right_to_left_char(u) || tv::left_to_right_char(u)) {
                balance += tv::right_to_left_char(u) ? 1 : -1;
                break;
            }
        }
    }
    return balance > 0;
}

// The sections of the main text: each on its own paper, with its columns
// and the kind of its start. One on other paper than the section before
// starts a page (a reader keeps a continuous section on the paper it
// continues).
void add_sections(callback_t cb, c_cofifdata* document, const Stories& stories, const SprmTemplate& sprms,
                  Story* story) {
    std::vector<uint32_t> ends = stories.section_ends;
    if (ends.empty() || ends.back() < stories.main.text.size())
        ends.push_back(static_cast<uint32_t>(stories.main.text.size()));
    PageSetup before;
    for (size_t k = 0; k < ends.size(); ++k) {
        std::vector<SectionColumn> columns;
        int32_t gap = 720;
        section_columns(cb, document, k, &columns, &gap);
        PageSetup page = read_page_setup(cb, document, section_page(cb, document, k));
        set_running_distances(cb, document, static_cast<long>(k + 1), &page);
        int start = k == 0 ? 2 : section_start(stories.section_breaks[k - 1]);
        if (k > 0 && (page.width != before.width || page.height != before.height)) start = 2;
        before = page;
        const bool right_to_left =
            columns.size() > 1 && reads_right_to_left(stories.main, k == 0 ? 0 : ends[k - 1], ends[k]);
        story->sections.push_back({ends[k], section_sprms(sprms, page, columns, gap, start, right_to_left)});
    }
}

// Word 6 keeps the same properties in its own sprms.
void to_word6_sprms(Story* story) {
    for (CharRun& r : story->chars) r.grpprl = to_word6(r.grpprl);
    for (ParaRun& r : story->paras) r.grpprl = to_word6(r.grpprl, kLargestParagraphSprms);
    for (SectionRun& r : story->sections) r.grpprl = to_word6(r.grpprl);
}

// The lengths of the stories in characters.
struct StoryLengths {
    uint32_t text, footnotes, headers, comments, endnotes, text_boxes, header_text_boxes;
    explicit StoryLengths(const Stories& s)
        : text(length(s.main)),
          footnotes(length(s.footnotes)),
          headers(length(s.headers)),
          comments(length(s.comments)),
          endnotes(length(s.endnotes)),
          text_boxes(length(s.shapes.textboxes)),
          header_text_boxes(length(s.header_shapes.textboxes)) {}
    // The CP after every story.
    uint32_t total() const {
        return text + footnotes + headers + comments + endnotes + text_boxes + header_text_boxes + 1;
    }

  private:
    static uint32_t length(const Story& s) { return static_cast<uint32_t>(s.text.size()); }
};

// The structures the FIB points at, one after the other: in the table
// stream, or for Word 6 behind the rest of the main stream (`base`).
class TableStream {
  public:
    TableStream(Fib& fib, uint32_t base) : fib_(fib), base_(base) {}
    // A structure under FIB field `id` (its fc; its length at id + 1);
    // nothing for an empty one.
    void put(int id, const Bytes& bytes) {
        if (bytes.empty()) return;
        fib_.set_number(id, base_ + static_cast<uint32_t>(bytes_.size()));
        fib_.set_number(id + 1, static_cast<uint32_t>(bytes.size()));
        append(bytes);
    }
    // Bytes no field counts.
    void append(const Bytes& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    Bytes& bytes() { return bytes_; }

  private:
    Fib& fib_;
    uint32_t base_;
    Bytes bytes_;
};

// The notes, headers, comments and fields of every story.
void put_story_tables(const Stories& stories, const StoryLengths& n, TableStream& table) {
    table.put(fib_id::kPlcffndRef, note_references(stories.footnote_refs, n.text));
    table.put(fib_id::kPlcffndTxt, story_starts(stories.footnote_starts, n.footnotes));
    table.put(fib_id::kPlcfendRef, note_references(stories.endnote_refs, n.text));
    table.put(fib_id::kPlcfendTxt, story_starts(stories.endnote_starts, n.endnotes));
    if (n.headers > 0) table.put(fib_id::kPlcfHdd, story_starts(stories.header_starts, n.headers));
    Bytes comment_refs, comment_owners;
    comment_tables(stories, n.text, &comment_refs, &comment_owners);
    table.put(fib_id::kPlcfandRef, comment_refs);
    table.put(fib_id::kPlcfandTxt, story_starts(stories.comment_starts, n.comments));
    table.put(fib_id::kGrpXstAtnOwners, comment_owners);
    const CommentBookmarks bookmarks = comment_bookmarks(stories.comment_ranges, n.text + 2);
    table.put(fib_id::kSttbfAtnBkmk, bookmarks.names);
    table.put(fib_id::kPlcfAtnBkf, bookmarks.firsts);
    table.put(fib_id::kPlcfAtnBkl, bookmarks.lasts);
    // Each story's fields in a table of its own.
    table.put(fib_id::kPlcfFldMom, field_table(stories.main.fields, n.text));
    table.put(fib_id::kPlcfFldHdr, field_table(stories.headers.fields, n.headers));
    table.put(fib_id::kPlcfFldFtn, field_table(stories.footnotes.fields, n.footnotes));
    table.put(fib_id::kPlcfFldAtn, field_table(stories.comments.fields, n.comments));
    table.put(fib_id::kPlcfFldEdn, field_table(stories.endnotes.fields, n.endnotes));
}

// The drawings of the main text and the headers, their anchors and their
// text boxes' tables; the pictures go to the main stream.
long put_drawings(Stories& stories, const StoryLengths& n, const Bytes& frame, Bytes& main,
                  TableStream& table) {
    if (stories.shapes.floating.empty() && stories.header_shapes.floating.empty()) return 0;
    // Shape anchors end with the CP after every story.
    const uint32_t total = n.total();
    DrawingLayer layer;
    if (long rc = build_drawing_layer(stories.shapes.floating, stories.header_shapes.floating, total,
                                      stories.retain_layout, frame, *stories.pictures, main, &layer))
        return rc;
    // Each text-box document: its stories' table, each box's part of its
    // story, its fields.
    auto text_boxes = [&](const ShapeDocument& shapes, const std::vector<uint32_t>& shape_ids, uint32_t ccp,
                          int story_table, int break_table, int fields) {
        table.put(story_table, text_box_story_table(shapes.textbox_starts, shape_ids,
                                                    shapes.textbox_box_stories, ccp, total));
        table.put(break_table,
                  text_box_break_table(shapes.textbox_box_starts, shapes.textbox_box_stories, ccp));
        table.put(fields, field_table(shapes.textboxes.fields, ccp));
    };
    text_boxes(stories.shapes, layer.text_box_ids, n.text_boxes, fib_id::kPlcftxbxTxt, fib_id::kPlcfTxbxBkd,
               fib_id::kPlcfFldTxbx);
    text_boxes(stories.header_shapes, layer.header_text_box_ids, n.header_text_boxes, fib_id::kPlcfHdrtxbxTxt,
               fib_id::kPlcfTxbxHdrBkd, fib_id::kPlcfFldHdrTxbx);
    table.put(fib_id::kDggInfo, layer.drawing);
    table.put(fib_id::kPlcSpaMom, layer.anchors);
    table.put(fib_id::kPlcSpaHdr, layer.header_anchors);
    return 0;
}

// The style sheet, with the header and footer styles when the document
// has headers or footers.
long put_style_sheet(callback_t cb, int resources, bool word6, const Stories& stories, const Bytes& stsh,
                     Fib& fib, TableStream& table) {
    Bytes header_style, footer_style;
    if (!stories.headers.text.empty()) {
        const long id = word6 ? 128 : 129;
        if (long rc = get_direct_resource(&header_style, tvmac_fcc("HdR#"), id, cb, resources)) return rc;
        if (long rc = get_direct_resource(&footer_style, tvmac_fcc("FtR#"), id, cb, resources)) return rc;
    }
    table.put(fib_id::kStshfOrig, style_sheet(stsh, header_style, footer_style));
    fib.set_number(fib_id::kStshf, static_cast<uint32_t>(fib.get_value(fib_id::kStshfOrig)));
    fib.set_number(fib_id::kStshf + 1, static_cast<uint32_t>(fib.get_value(fib_id::kStshfOrig + 1)));
    return 0;
}

// The FIB's counts: the text's place, the stories' lengths, the disk
// pages, the main stream's size.
void set_fib_counts(const StoryLengths& n, const DiskPages& pages, uint32_t fc_text, uint32_t fc_mac,
                    bool has_pictures, size_t main_size, Fib& fib) {
    fib.set_number(fib_id::kFcMin, fc_text);
    fib.set_number(fib_id::kFcMac, fc_mac);
    // The flag word (a 2-byte field: bits 16 to 31 of its slot) tells that
    // the file holds pictures.
    if (has_pictures) fib.set_value(fib_id::kFlags, fib.get_value(fib_id::kFlags) | 0x80000);
    fib.set_number(fib_id::kCcpText, n.text);
    fib.set_number(fib_id::kCcpFtn, n.footnotes);
    fib.set_number(fib_id::kCcpHdd, n.headers);
    fib.set_number(fib_id::kCcpAtn, n.comments);
    fib.set_number(fib_id::kCcpEdn, n.endnotes);
    fib.set_number(fib_id::kCcpTxbx, n.text_boxes);
    fib.set_number(fib_id::kCcpHdrTxbx, n.header_text_boxes);
    fib.set_number(fib_id::kPnChpFirst, pages.first_chp_page);
    fib.set_number(fib_id::kCpnBteChp, pages.chp_pages);
    fib.set_number(fib_id::kPnPapFirst, pages.first_pap_page);
    fib.set_number(fib_id::kCpnBtePap, pages.pap_pages);
    fib.set_number(fib_id::kCpnBteLvc, pages.lvc_pages);
    fib.set_number(fib_id::kCbMac, static_cast<uint32_t>(main_size));
    fib.fill_unused_fcs_in_fib();
}

// The streams of the stream set into the compound file in the output fork.
struct StreamBytes {
    const Bytes *main, *table, *data, *summary, *doc_summary;
};
long write_streams(c_cofifdata* document, const Bytes& stream_set_template, bool word6,
                   const StreamBytes& in) {
    compound::ForkOutput out(document->get_filerefnum());
    compound::CompoundOptions options;
    options.rootClass = word6 ? kWord6DocumentClass : kWordDocumentClass;
    compound::CompoundFile file(out, options);
    for (const StreamName& s : stream_set(stream_set_template)) {
        const Bytes* bytes = s.id == kMainStream         ? in.main
                             : s.id == kTableStream      ? in.table
                             : s.id == kDataStream       ? in.data
                             : s.id == kSummaryStream    ? in.summary
                             : s.id == kDocSummaryStream ? in.doc_summary
                                                         : nullptr;
        if (bytes == nullptr || bytes->empty()) continue;
        int index = 0;
        if (long rc = file.CreateStream(s.name, &index)) return rc;
        if (long rc = file.Write(index, 0, bytes->data(), bytes->size())) return rc;
    }
    return file.Finish();
}

long write_document(c_cofifdata* document) {
    callback_t cb = document->get_call_back_function();
    filter_api_interface_io_rec* filter = document->get_filter_record();
    if (cb == nullptr || filter == nullptr) return tv_err::kParam;
    const uint32_t filter_id = static_cast<uint32_t>(filter->filter_id);
    const int resources = filter->res_file;
    const bool word6 = filter_id == kWord6;

    Resources r;
    if (long rc = load_resources(cb, filter_id, resources, &r)) return rc;
    Fib fib;
    if (long rc = fib.init(r.fib)) return rc;

    // Word 97 generates list labels from its list tables.
    std::vector<FontEntry> fonts = read_fonts(cb, document);
    ListPreparation preparation(cb, document);
    ListTables lists;
    if (!word6) {
        if (long rc = preparation.prepare()) return rc;
        if (preparation.prepared())
            if (long rc = lists.collect(cb, document, preparation.labels(), fonts, r.templates)) return rc;
    }

    // The page-break count answers -1 for a document of notes and no page
    // break: no progress then.
    const long units = std::max(0L, document->get_no_of_page_breaks()) / 4;
    if (long rc = report_progress(cb, units)) return rc;
    Stories stories;
    const auto* option_words = static_cast<const unsigned char*>(filter->options);
    stories.retain_layout = option_words != nullptr && (tv::read_u32_le(option_words) & kRetainLayout) != 0;
    if (long rc = build_stories(cb, document, !lists.empty(), word6, resources, r.templates, &stories))
        return rc;
    if (long rc = report_progress(cb, units)) return rc;
    Story story = combine_stories(stories);
    add_sections(cb, document, stories, r.templates.section, &story);
    std::string word6_text;
    if (word6) {
        word6_text = to_word6_text(&story, &fonts);
        to_word6_sprms(&story);
    }

    // The main stream: the FIB's room, the text (UTF-16, or 8-bit for Word
    // 6 and Word 97 text whose template says so), the disk pages, the
    // section properties.
    const uint32_t fc_text = static_cast<uint32_t>((fib.size() + 1) & ~size_t{1});
    Bytes main(fc_text, 0);
    const bool eight_bit = word6 || !r.templates.unicode;
    if (eight_bit) {
        const std::string text = word6 ? word6_text : to_windows_latin1(story.text);
        main.insert(main.end(), text.begin(), text.end());
    } else {
        for (char16_t c : story.text) put16(main, c);
    }
    const uint32_t fc_mac = static_cast<uint32_t>(main.size());
    const bool has_pictures = !stories.data.empty();
    const DiskPages pages = write_disk_pages(story, fc_text, word6, main, &stories.data, eight_bit);
    const Bytes sections = section_table(story, main);

    if (main.size() % 2) main.push_back(0);
    TableStream table(fib, word6 ? static_cast<uint32_t>(main.size()) : 0);
    if (long rc = put_style_sheet(cb, resources, word6, stories, r.stsh, fib, table)) return rc;
    const StoryLengths lengths(stories);
    put_story_tables(stories, lengths, table);
    table.put(fib_id::kPlcfBteChpx, pages.plcf_bte_chpx);
    table.put(fib_id::kPlcfBtePapx, pages.plcf_bte_papx);
    table.put(fib_id::kPlcfBteLvc, pages.plcf_bte_lvc);
    table.put(fib_id::kSttbfFfn, font_table(fonts, word6, r.signatures, r.fixed_font));
    table.put(fib_id::kPlcfSed, sections);
    // Even-page headers and footers show only on facing pages.
    if (stories.even_headers && !r.dop.empty()) r.dop[0] = 0x21;
    table.put(fib_id::kDop, r.dop);
    if (!lists.empty()) {
        // The LVLs follow the LSTFs without being counted in their length.
        table.put(fib_id::kPlfLst, lists.plcf_lst());
        table.append(lists.levels());
        table.put(fib_id::kPlfLfo, lists.plf_lfo());
        table.put(fib_id::kSttbListNames, lists.list_names());
    }
    if (long rc = put_drawings(stories, lengths, r.templates.drawing_frame, main, table)) return rc;
    if (!word6) {
        // The template's one piece holds the text where the file
        // information block ends.
        const Bytes clx = piece_table(r.pieces, static_cast<uint32_t>(story.text.size()), eight_bit);
        if (clx.empty() || tv::read_u32_le(clx.data() + 15) != (eight_bit ? compressed_fc(fc_text) : fc_text))
            return tv_err::kResourceNotFound;
        table.put(fib_id::kClx, clx);
    }
    if (word6) {
        main.insert(main.end(), table.bytes().begin(), table.bytes().end());
        table.bytes().clear();
    }

    set_fib_counts(lengths, pages, fc_text, fc_mac, has_pictures, main.size(), fib);
    const Bytes image = fib.image();
    std::copy(image.begin(), image.end(), main.begin());

    Bytes summary, doc_summary;
    if (!word6)
        if (long rc = summary_streams(cb, document, stories.main.text, &summary, &doc_summary)) return rc;
    if (long rc = report_progress(cb, units)) return rc;
    return write_streams(document, r.streams, word6,
                         {&main, &table.bytes(), &stories.data, &summary, &doc_summary});
}

}  // namespace

int64_t section_page(callback_t cb, c_cofifdata* document, size_t index) {
    c_vw_col_info** blocks = nullptr;
    document->get_vw_cols(&blocks);
    auto h = reinterpret_cast<char**>(blocks);
    long size = 0;
    cofif_ourgethandlesize(cb, h, &size);
    if (static_cast<long>((index + 1) * c_vw_col_info::kBlockSize) > size) return -1;
    return tv::read_u32_le(*h + index * c_vw_col_info::kBlockSize + c_vw_col_info::kPageNoOff);
}

long write_word_document(c_cofifdata* document) {
    try {
        return write_document(document);
    } catch (const std::bad_alloc&) {
        return kWriterMemory;
    }
}

}  // namespace wordbin
