// The main story from the delivered document: the main-text area run by
// run, its script bytes turned into UTF-16 through the host's converters,
// tables cell by cell, with the character, paragraph and section runs of
// every piece of text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "frame/byte_order.h"
#include "frame/text_direction.h"
#include "text/file_types.h"
#include "text/script_unicode.h"
#include "word_internal.h"
#include "wordprep/wordprep.h"

namespace wordbin {
namespace {

constexpr char16_t kParagraphMark = 0x0D, kCellMark = 0x07, kPageBreak = 0x0C, kLineBreak = 0x0B,
                   kNoteMark = 0x02;
constexpr char16_t kPictureMark = 0x01, kDrawingMark = 0x08, kCommentMark = 0x05, kColumnBreak = 0x0E;
// Field marks; the hyperlink field's type and the end's flag that the field
// has a separator.
constexpr char16_t kFieldBegin = 0x13, kFieldSeparator = 0x14, kFieldEnd = 0x15;
constexpr uint16_t kHyperlinkField = 88, kFieldHasSeparator = 0x80, kEquationField = 49, kPageField = 33,
                   kPageCountField = 26;
// The placeholder of the page's number (a running head's).
constexpr uint8_t kPageNumberObject = 1;
// Tables nested deeper than this keep their text outside any table.
constexpr int kDeepestTable = 8;
// A placed table's or frame's place: vertical to the page in bits 4-5,
// horizontal to the page in bits 6-7.
constexpr uint8_t kOnPage = 1 << 4 | 2 << 6;
// A drop cap's frame: vertical to its paragraph, horizontal to the column.
constexpr uint8_t kBesideParagraph = 2 << 4;
// The drop cap's kind in the low three bits of its operand: sunk into the
// text, the lines it sinks through above them.
constexpr uint16_t kDroppedCap = 1;
constexpr int64_t kMostDropLines = 10;

long size_of(callback_t cb, char** h) {
    long size = 0;
    cofif_ourgethandlesize(cb, h, &size);
    return size;
}
char** iterator_records(char** it) { return it && *it ? tv::load_ptr<char**>(*it) : nullptr; }
// A section number; 0 and below mean the first section.
uint32_t section_of(uint32_t section) { return static_cast<int32_t>(section) <= 0 ? 1u : section; }

// A reading set over `applied` bytes of base text (furigana): the
// reading's bytes, in the base text's script.
struct Ruby {
    std::string reading;
    long applied = 0;
};

// One area as the walk reads it: text, style runs, paragraph starts and
// records, Unicode replacements and the objects placed in it.
struct AreaText {
    const uint8_t* text = nullptr;
    long size = 0;
    const uint8_t* runs = nullptr;
    long run_count = 0;
    const uint8_t* starts = nullptr;
    long start_count = 0;
    const uint8_t* paras = nullptr;
    long para_count = 0;
    std::map<int64_t, uint16_t> unicode;
    std::map<uint32_t, const uint8_t*> objects;  // by text position
    std::map<long, Ruby> rubies;                 // by the base text's position
    std::multimap<int64_t, long> anchors;        // annotation records by position: their index
    const uint8_t* annotations = nullptr;        // the area's annotation records
    // The annotation area's text of the area's first annotation record; -1
    // when its comments are not marked where they stand.
    long first_comment = -1;
};

class StoryBuilder {
  public:
    StoryBuilder(callback_t cb, c_cofifdata* document, bool lists, bool word6, int resources,
                 const Templates& templates, Stories* all)
        : cb_(cb),
          doc_(document),
          all_(all),
          story_(&all->main),
          lists_(lists),
          word6_(word6),
          resources_(resources),
          t_(templates) {
        const Bytes& marks = templates.marks;
        // The character map: a count, the objects' placeholder bytes, the
        // characters that stand for them.
        const size_t n = marks.empty() ? 0 : marks[0];
        for (size_t k = 0; k < n && 1 + n + k < marks.size(); ++k) marks_[marks[1 + k]] = marks[1 + n + k];
    }
    ~StoryBuilder() {
        if (converters_made_) dispose_unicode_converters(cb_, converters_);
    }
    long build();

  private:
    AreaText read_area(const uint8_t* area, bool in_cell, uint32_t table_no);
    // Walks bytes [from, to) of an area; the main text passes over its notes'
    // texts (`notes`) and marks their references.
    long walk(const AreaText& a, bool in_cell, long from = 0, long to = -1, bool notes = false);
    // The steps of the walk at text position p: the comments anchored
    // there; a link that starts there (its field around the style run
    // `run`, ending by `to` at the latest); the objects.
    // A comment whose highlight covers text from here has its mark where
    // the highlight ends (`ranges`).
    struct CommentRange {
        long end;  // the text position where it ends
        const uint8_t* record;
        long text_index;
        uint32_t first;  // the CP where it begins
    };
    long mark_comments_at(const AreaText& a, long p, std::vector<CommentRange>& ranges);
    // Marks here the comments whose highlights end at text position p or
    // earlier (all of them at a paragraph's end, `all`).
    long end_comment_ranges(long p, bool all, std::vector<CommentRange>& ranges);
    long open_link_at(const AreaText& a, long p, long run, long to, const uint8_t* style);
    // The object at a position: `start` is the entry of the paragraph
    // starts that holds it; *skip is set when the byte after it (a
    // paragraph mark the object's own mark stands for) is taken with it.
    long write_object(const AreaText& a, const uint8_t* object, uint8_t byte, long start, bool in_cell,
                      bool notes, bool at_end, bool* skip);
    // Ends the paragraph of paragraph-start entry `start` with `mark`,
    // with the paragraph's properties.
    void close_paragraph(const AreaText& a, long start, bool in_cell, char16_t mark);
    // Whether the paragraph `start` sets its first letters at `p` as a drop
    // cap, and their paragraph ends there.
    bool drop_cap_ends(const AreaText& a, long start, long p, bool in_cell) const;
    void close_drop_cap(const AreaText& a, long start);
    const uint8_t* paragraph_record(const AreaText& a, long start) const;
    // The text so far, then the end of an open furigana or link field.
    long close_fields();
    // A field of the page's number or the page count, showing `shown`.
    long page_field(uint16_t type, const std::u16string& instruction, long shown);
    long write_graphic(const uint8_t* object, uint8_t byte);
    // Word 6 has no drawings: the text of a floating object's text boxes
    // stands in paragraphs framed where the page has each box, so that none
    // is lost.
    long write_box_frames(const uint8_t* object);
    // Word 6: the frames that wait for the end of the paragraph or table
    // they are anchored in, once it has ended.
    long write_waiting_frames();
    // Word 6: the frames of the floating drawings anchored in the paragraph
    // of area text from `from` on (not past `to`), ahead of its text.
    long write_frames_ahead(const AreaText& a, long from, long to);
    // Whether the story's last paragraph holds text not yet ended by a mark.
    bool paragraph_open() const {
        return story_->paras.empty() ? !story_->text.empty()
                                     : story_->paras.back().end != story_->text.size();
    }
    void write_inline_picture(const uint8_t* object, uint8_t byte);
    void write_note_reference(const AreaText& a, const uint8_t* object, uint8_t byte);
    long write_notes(const AreaText& main);
    long write_headers(c_area** areas, long count);
    void note_mark(char16_t mark = kNoteMark);
    long write_comments(c_area** areas, long count);
    // The texts of the text boxes of `shapes`, each its story's part.
    long write_text_boxes(c_area** areas, long count, ShapeDocument& shapes);
    long write_table(const uint8_t* object);
    // Whether section `index` (from 0) has columns and the section after it
    // the same paper.
    bool columns_end_on_page(size_t index) const;
    long flush();
    void append(char16_t c);
    void end_paragraph(char16_t mark, const Bytes& grpprl, bool in_cell, ParagraphList list = {});
    // The section's mark just written, when it ends a paragraph of text,
    // takes a run of its own of the font and size of the text before it.
    void settle_section_mark();
    void set_char_props(const Bytes& grpprl);
    // Hyperlink fields: the field's start, instruction and separator; its
    // end. A link's target as UTF-16 (empty for none).
    long open_link(const std::u16string& target);
    // A link's text looks as its run (`style`) does: readers underline a
    // link's text of their own accord unless its properties say otherwise.
    void link_look(Bytes& chars, const uint8_t* style) const {
        const uint32_t face = style ? tv::read_u32_le(style + c_style::kStyleOff) : 0;
        if (face & (c_style::kUnderline | c_style::kDoubleUnderline)) return;
        t_.character.put_value(chars, char_entry::kUnderline, 0);
    }
    long close_link();
    // Furigana: an EQ field from the furigana template whose instruction
    // sets the reading over the base text that follows; its end.
    long open_ruby(const Ruby& ruby);
    long close_ruby();
    std::u16string link_target(const uint8_t* annotation) const;
    // A comment mark here for annotation record `r`, whose text is the
    // annotation area's `text_index`-th.
    void mark_comment(const uint8_t* r, long text_index);
    // Numbers every area's comments in the annotation area's order: the
    // document's areas, then each table's cells.
    void number_comments(c_area** areas, long count);
    // Comment marks stand in the main text only. Marks here for the
    // comments of area `index` (once), of the headers and footers of
    // section `section` and of the text boxes they hold, and of every area
    // whose comments have no mark yet.
    long mark_area_comments(long index);
    long mark_section_comments(uint32_t section);
    long mark_remaining_comments();
    // Marks here the comments of the text box of area `area` (from 1 among
    // the text-box areas) when the main text is being written.
    long mark_box_comments(int64_t area);
    void field_mark(char16_t mark, uint16_t fld);
    // The shapes floating on the pages of the story being written: the
    // main text's, the headers', or none (other stories hold no floating
    // shapes).
    ShapeDocument* floating_shapes();
    // Floats `shape` at the place of its object: a drawing mark here, the
    // box the object gives on the page.
    void float_shape(const uint8_t* object, FloatingShape shape);
    // The story of a text box of the main text (`header` false) or the
    // headers: a box that goes on from an earlier box of its chain shows
    // that box's story, further on (its place in the chain set in `box`);
    // any other box a story of its own.
    uint32_t box_story(TextBox& box, bool header);

    callback_t cb_;
    c_cofifdata* doc_;
    Stories* all_;
    Story* story_;
    bool lists_;
    bool word6_;
    int resources_;
    const Templates& t_;
    // The section (from 0) whose text is being written: its margin is
    // where a table's cells are counted from.
    size_t section_ = 0;
    // The character that stands for an object of each placeholder byte.
    std::map<uint8_t, char16_t> marks_;
    char16_t mark_of(uint8_t placeholder) const {
        auto found = marks_.find(placeholder);
        if (found != marks_.end()) return found->second;
        // Without the map's word: the document format's own marks.
        switch (placeholder) {
            case c_object::kNoteReference:
                return kNoteMark;
            case c_object::kSectionBreak:
            case c_object::kPageBreak:
                return kPageBreak;
            default:
                return kPictureMark;
        }
    }
    // The furigana template's opening, middle and closing parts, once read.
    std::optional<std::array<std::string, 3>> ruby_parts_;
    long ruby_end_ = -1;  // where the open furigana field's base text ends, -1 none
    // Notes met in the main text, in reference order: start, length, endnote.
    struct Note {
        int64_t start, length;
        bool endnote;
    };
    std::vector<Note> notes_;
    std::vector<std::pair<int64_t, int64_t>> note_ranges_;
    // While the body is walked: its tables' cells mark notes too.
    bool in_body_ = false;
    std::map<std::string, Bytes> drawings_;  // by the container's bytes
    std::vector<long> comment_records_;      // the annotation text of each comment
    // Each area's first annotation text, and whether its comments are
    // marked; each cell area's first annotation text; the text-box areas
    // in order; each section's headers and footers and the text boxes
    // they hold (area indexes).
    c_area** areas_ = nullptr;
    long area_count_ = 0;
    std::vector<long> first_comment_;
    std::vector<bool> comments_marked_;
    std::map<const uint8_t*, long> cell_comments_;
    std::vector<long> box_areas_;
    std::map<uint32_t, std::vector<long>> section_areas_;
    unicode_iorec converters_[kConverterCount] = {};
    bool converters_made_ = false;
    // Script bytes waiting for conversion with one converter.
    std::string pending_;
    int pending_converter_ = 0;
    Bytes current_chars_;
    // The look of the paragraph's last character of text so far.
    Bytes text_chars_;
    bool page_break_before_ = false;
    bool break_after_ = false;
    // The record of the paragraph whose space before an empty paragraph
    // ahead of its table took: the paragraph's own mark does without it.
    const uint8_t* spent_before_ = nullptr;
    bool last_in_cell_ = false;  // the last paragraph ended in a table cell
    int nesting_ = 0;
    // The text-box stories of the main text and of the headers: a chained
    // box's id and its story, and each story's boxes so far.
    struct Chains {
        std::map<int64_t, uint32_t> stories;
        std::vector<uint16_t> boxes;
    };
    Chains chains_[2];
    long link_end_ = -1;  // where the open hyperlink field ends in its area, -1 none
    // Word 6: the frame of the floating table or text box being written (empty for
    // none), and whether the row end of a nested table is being written.
    Bytes frame_;
    bool row_end_ = false;
    // Word 6: the floating drawings anchored inside a paragraph or a table's
    // cell, with their stories, waiting to be written as frames.
    std::vector<std::pair<Story*, const uint8_t*>> waiting_frames_;
    // Word 6: the floating drawings written ahead of their anchors.
    std::set<const uint8_t*> framed_;
    // The page place (left, top) of the (innermost) cell being written,
    // null outside tables.
    const std::pair<int, int>* cell_ = nullptr;
    long error_ = 0;
};

AreaText StoryBuilder::read_area(const uint8_t* area, bool in_cell, uint32_t table_no) {
    AreaText a;
    char** text = tv::load_ptr<char**>(area + c_area::kTextOff);
    a.size = size_of(cb_, text);
    if (a.size > 0) a.text = reinterpret_cast<const uint8_t*>(*text);
    char** runs = iterator_records(tv::load_ptr<char**>(area + c_area::kStyleOff));
    a.run_count = size_of(cb_, runs) / static_cast<long>(c_style::kRecordSize);
    if (a.run_count > 0) a.runs = reinterpret_cast<const uint8_t*>(*runs);
    char** starts = iterator_records(tv::load_ptr<char**>(area + c_area::kPtobufOff));
    a.start_count = size_of(cb_, starts) / static_cast<long>(c_ptobuf::kRecordSize);
    if (a.start_count > 0) a.starts = reinterpret_cast<const uint8_t*>(*starts);
    char** paras = iterator_records(tv::load_ptr<char**>(area + c_area::kParaOff));
    a.para_count = size_of(cb_, paras) / static_cast<long>(c_para::kRecordSize);
    if (a.para_count > 0) a.paras = reinterpret_cast<const uint8_t*>(*paras);
    char** unicode = tv::load_ptr<char**>(area + c_area::kUnicodeOff);
    for (long i = 0, n = size_of(cb_, unicode) / 12; i < n; ++i) {
        const auto* r = reinterpret_cast<const cofif_unicode_data*>(*unicode + 12 * i);
        a.unicode[r->get_index()] = r->get_unit();
    }
    char** furigana = iterator_records(tv::load_ptr<char**>(area + c_area::kFuriganaOff));
    for (long i = 0, n = size_of(cb_, furigana) / static_cast<long>(c_furigana::kRecordSize); i < n; ++i) {
        const char* r = *furigana + i * c_furigana::kRecordSize;
        char** reading = tv::load_ptr<char**>(r + c_furigana::kTextOff);
        const long held = size_of(cb_, reading);
        const long length = std::min<long>(tv::read_i16_le(r + c_furigana::kLengthOff), held - 1);
        Ruby ruby;
        ruby.applied = static_cast<long>(tv::read_u32_le(r + c_furigana::kAppliedOff));
        // The reading's first byte is its length.
        if (length > 0) ruby.reading.assign(*reading + 1, static_cast<size_t>(length));
        if (ruby.applied > 0 && !ruby.reading.empty())
            a.rubies.emplace(static_cast<long>(tv::read_u32_le(r + c_furigana::kTextIndexOff)),
                             std::move(ruby));
    }
    char** notes = tv::load_ptr<char**>(area + c_area::kAnnotationOff);
    for (long i = 0, n = size_of(cb_, notes) / static_cast<long>(annotation_layout::kSize); i < n; ++i) {
        a.annotations = reinterpret_cast<const uint8_t*>(*notes);
        a.anchors.emplace(
            tv::read_i64_le(*notes + i * annotation_layout::kSize + annotation_layout::kPositionOff), i);
    }
    c_object** objects = nullptr;
    doc_->get_object(&objects);
    auto oh = reinterpret_cast<char**>(objects);
    const uint32_t type = tv::read_u32_le(area + c_block::kAreaTypeOff);
    for (long i = 0, n = size_of(cb_, oh) / static_cast<long>(c_object::kRecordSize); i < n; ++i) {
        const uint8_t* o = reinterpret_cast<const uint8_t*>(*oh) + i * c_object::kRecordSize;
        if (tv::read_u32_le(o + c_block::kAreaTypeOff) != type) continue;
        // A table's placeholder names the nested table itself, never the
        // table that holds the cell: it matches by the cell alone.
        const bool own_table = (tv::read_u32_le(o + c_object::kTableNoOff) == table_no) !=
                               (tv::read_i16_le(o + c_object::kTypeOff) == c_object::kTable);
        if (in_cell &&
            (std::memcmp(o + c_object::kCellNoOff, area + c_area::kCellNoOff, 8) != 0 || !own_table))
            continue;
        // Headers, footers and text boxes of each section are areas of
        // their own: an object belongs to its section's.
        if (!in_cell && type != c_area::kMainText &&
            section_of(tv::read_u32_le(o + c_block::kSectionNoOff)) !=
                section_of(tv::read_u32_le(area + c_block::kSectionNoOff)))
            continue;
        a.objects.emplace(tv::read_u32_le(o + c_object::kLocationOff), o);
    }
    return a;
}

long StoryBuilder::flush() {
    if (pending_.empty()) return 0;
    char** piece = nullptr;
    char** result = nullptr;
    long rc = cofif_ournewhandle(cb_, &piece, static_cast<long>(pending_.size()));
    if (rc == 0) rc = cofif_ournewhandle(cb_, &result, 0);
    if (rc == 0) {
        std::memcpy(*piece, pending_.data(), pending_.size());
        if (converters_[pending_converter_].mode == 1) {
            rc = script_to_unicode(cb_, reinterpret_cast<long*>(&converters_[pending_converter_]), result,
                                   piece, text_type::kWinUtf16);
            const long size = size_of(cb_, result);
            for (long i = 0; i + 1 < size; i += 2)
                append(static_cast<char16_t>(static_cast<uint8_t>((*result)[i]) |
                                             static_cast<uint8_t>((*result)[i + 1]) << 8));
        } else {
            // No converter for the script: the ASCII bytes as they are.
            for (char c : pending_)
                append(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'_');
        }
    }
    cofif_ourdisposehandle(cb_, &piece);
    cofif_ourdisposehandle(cb_, &result);
    pending_.clear();
    return rc;
}

void StoryBuilder::append(char16_t c) {
    story_->text.push_back(c);
    const uint32_t cp = static_cast<uint32_t>(story_->text.size());
    if (!story_->chars.empty() && story_->chars.back().grpprl == current_chars_)
        story_->chars.back().end = cp;
    else
        story_->chars.push_back({cp, current_chars_});
}

void StoryBuilder::end_paragraph(char16_t mark, const Bytes& grpprl, bool in_cell, ParagraphList list) {
    // In a nested table a cell ends with a paragraph mark that says so.
    // Word 6 nests no tables: there each inner row is a paragraph of the
    // outer cell, its cells set apart by tabs.
    const bool inner_cell = in_cell && nesting_ > 1 && mark == kCellMark;
    if (inner_cell && word6_ && !row_end_) {
        append(u'\t');
        return;
    }
    append(inner_cell ? kParagraphMark : mark);
    text_chars_.clear();
    last_in_cell_ = in_cell;
    Bytes sprms;
    if (in_cell) {
        t_.paragraph.put_stored(sprms, para_entry::kInTable);
        // Its table's depth, which readers match row ends by.
        if (nesting_ > 0 && !word6_) {
            t_.paragraph.put_value(sprms, para_entry::kTableDepth, static_cast<uint32_t>(nesting_));
        }
        if (inner_cell && !word6_) {
            t_.paragraph.put_stored(sprms, para_entry::kInnerCell);
        }
    }
    sprms.insert(sprms.end(), frame_.begin(), frame_.end());
    if (page_break_before_) {
        t_.paragraph.put_stored(sprms, para_entry::kPageBreakBefore);
    }
    // A page break at the end of this paragraph starts the next one on a
    // new page.
    page_break_before_ = break_after_;
    break_after_ = false;
    sprms.insert(sprms.end(), grpprl.begin(), grpprl.end());
    story_->paras.push_back(
        {static_cast<uint32_t>(story_->text.size()), 0, std::move(sprms), list.list, list.level});
}

// LibreOffice loses the look of a run that goes on to a section's mark
// when an empty paragraph alone follows in the last section (a last
// column's text came out in the default font), and lays the look of a
// mark's run of its own under its whole paragraph (one bold word at the
// end set all of it bold). Every run states its font and size, so a mark
// of those alone shows no look that the paragraph's text leaves off.
void StoryBuilder::settle_section_mark() {
    const uint32_t size = static_cast<uint32_t>(story_->text.size());
    const size_t n = story_->paras.size();
    const uint32_t from = n > 1 ? story_->paras[n - 2].end : 0;
    if (size < 2 || n == 0 || story_->paras.back().end != size || size - from < 2 || story_->chars.empty() ||
        story_->chars.back().end != size)
        return;
    // The run of the character before the mark.
    auto before = std::upper_bound(story_->chars.begin(), story_->chars.end(), size - 2,
                                   [](uint32_t cp, const CharRun& r) { return cp < r.end; });
    if (before == story_->chars.end()) return;
    std::vector<uint16_t> opcodes;
    for (size_t entry : {char_entry::kFont, char_entry::kEastAsianFont, char_entry::kOtherFont,
                         char_entry::kFontComplex, char_entry::kSize, char_entry::kSizeComplex}) {
        Bytes op;
        t_.character.put_opcode(op, entry);
        if (op.size() == 2) opcodes.push_back(tv::read_u16_le(op.data()));
    }
    Bytes look = sprms_among(before->grpprl, opcodes);
    CharRun& last = story_->chars.back();
    const uint32_t start = story_->chars.size() > 1 ? story_->chars[story_->chars.size() - 2].end : 0;
    if (start + 1 < size) {
        last.end = size - 1;
        story_->chars.push_back({size, std::move(look)});
    } else {
        last.grpprl = std::move(look);
    }
}

void StoryBuilder::field_mark(char16_t mark, uint16_t fld) {
    story_->fields.push_back({static_cast<uint32_t>(story_->text.size()), fld});
    const Bytes saved = current_chars_;
    t_.character.put_stored(current_chars_, char_entry::kSpecial);
    append(mark);
    current_chars_ = saved;
}

void StoryBuilder::mark_comment(const uint8_t* r, long text_index) {
    Comment owner;
    const long author = std::clamp<long>(tv::read_i16_le(r + annotation_layout::kAuthorLenOff), 0,
                                         annotation_layout::kAuthorMax) /
                        2;
    for (long k = 0; k < author; ++k)
        owner.author.push_back(tv::read_u16_le(r + annotation_layout::kAuthorOff + 2 * k));
    const long initials = std::clamp<long>(tv::read_i16_le(r + annotation_layout::kInitialsLenOff), 0,
                                           annotation_layout::kInitialsMax);
    for (long k = 0; k < initials && k < 9; ++k)
        owner.initials.push_back(static_cast<uint8_t>(r[annotation_layout::kInitialsOff + k]));
    all_->comment_refs.push_back(static_cast<uint32_t>(story_->text.size()));
    all_->comment_ranges.emplace_back(all_->comment_refs.back(), all_->comment_refs.back());
    all_->comment_owners.push_back(std::move(owner));
    comment_records_.push_back(text_index);
    note_mark(kCommentMark);
}

void StoryBuilder::number_comments(c_area** areas, long count) {
    areas_ = areas;
    area_count_ = count;
    first_comment_.assign(count, -1);
    comments_marked_.assign(count, false);
    auto records = [&](const uint8_t* area) {
        return size_of(cb_, tv::load_ptr<char**>(area + c_area::kAnnotationOff)) /
               static_cast<long>(annotation_layout::kSize);
    };
    long before = 0;
    for (long i = 0; i < count; ++i) {
        const uint8_t* area = reinterpret_cast<const uint8_t*>(*areas) + i * c_area::kRecordSize;
        const uint32_t type = tv::read_u32_le(area + c_block::kAreaTypeOff);
        if (type == c_area::kAnnotations || type == c_area::kTableCell) continue;
        first_comment_[i] = before;
        before += records(area);
        if (type == c_area::kTextBox) box_areas_.push_back(i);
        if (type == c_area::kHeader || type == c_area::kFooter || type == c_area::kEvenHeader ||
            type == c_area::kEvenFooter)
            section_areas_[section_of(tv::read_u32_le(area + c_block::kSectionNoOff))].push_back(i);
    }
    c_table** tables = nullptr;
    doc_->get_table(&tables);
    auto th = reinterpret_cast<char**>(tables);
    for (long t = 0, n = size_of(cb_, th) / static_cast<long>(c_table::kRecordSize); t < n; ++t) {
        char** cells = tv::load_ptr<char**>(*th + t * c_table::kRecordSize + c_table::kCellAreasOff);
        for (long c = 0, m = size_of(cb_, cells) / static_cast<long>(c_area::kRecordSize); c < m; ++c) {
            const uint8_t* area = reinterpret_cast<const uint8_t*>(*cells) + c * c_area::kRecordSize;
            cell_comments_[area] = before;
            before += records(area);
        }
    }
    // The text boxes of each header and footer go with its section (looked
    // for only when a text box has comments).
    bool box_comments = false;
    for (long i : box_areas_)
        box_comments =
            box_comments || records(reinterpret_cast<const uint8_t*>(*areas) + i * c_area::kRecordSize) > 0;
    if (!box_comments) return;
    for (auto& [section, held] : section_areas_) {
        const size_t headers = held.size();
        for (size_t h = 0; h < headers; ++h) {
            const uint8_t* area = reinterpret_cast<const uint8_t*>(*areas) + held[h] * c_area::kRecordSize;
            const AreaText a = read_area(area, false, 0);
            for (const auto& [at, object] : a.objects) {
                TextBox box;
                if (tv::read_i16_le(object + c_object::kTypeOff) == c_object::kGraphic &&
                    read_text_box(cb_, tv::load_ptr<char**>(object + c_object::kDataOff), &box) &&
                    box.area <= static_cast<int64_t>(box_areas_.size()))
                    held.push_back(box_areas_[box.area - 1]);
            }
        }
    }
}

long StoryBuilder::mark_area_comments(long index) {
    if (word6_ || index < 0 || index >= area_count_ || comments_marked_[index] || first_comment_[index] < 0)
        return 0;
    comments_marked_[index] = true;
    const uint8_t* area = reinterpret_cast<const uint8_t*>(*areas_) + index * c_area::kRecordSize;
    char** notes = tv::load_ptr<char**>(area + c_area::kAnnotationOff);
    const long n = size_of(cb_, notes) / static_cast<long>(annotation_layout::kSize);
    if (n > 0)
        if (long rc = flush()) return rc;
    for (long k = 0; k < n; ++k) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(*notes) + k * annotation_layout::kSize;
        if (tv::read_u32_le(r + annotation_layout::kKindOff) != annotation_layout::kKindLink)
            mark_comment(r, first_comment_[index] + k);
    }
    return 0;
}

long StoryBuilder::mark_section_comments(uint32_t section) {
    auto held = section_areas_.find(section);
    if (held == section_areas_.end()) return 0;
    for (long index : held->second)
        if (long rc = mark_area_comments(index)) return rc;
    return 0;
}

long StoryBuilder::mark_remaining_comments() {
    for (long i = 0; i < area_count_; ++i) {
        const uint32_t type = tv::read_u32_le(reinterpret_cast<const uint8_t*>(*areas_) +
                                              i * c_area::kRecordSize + c_block::kAreaTypeOff);
        if (type != c_area::kMainText)
            if (long rc = mark_area_comments(i)) return rc;
    }
    return 0;
}

long StoryBuilder::mark_box_comments(int64_t area) {
    if (story_ != &all_->main || area <= 0 || area > static_cast<int64_t>(box_areas_.size())) return 0;
    return mark_area_comments(box_areas_[area - 1]);
}

std::u16string StoryBuilder::link_target(const uint8_t* annotation) const {
    char** target = tv::load_ptr<char**>(annotation + annotation_layout::kExtraOff);
    std::u16string url;
    const long size = size_of(cb_, target);
    for (long i = 0; i + 1 < size; i += 2) url.push_back(tv::read_u16_le(*target + i));
    while (!url.empty() && url.back() == 0) url.pop_back();
    return url;
}

long StoryBuilder::open_link(const std::u16string& target) {
    if (long rc = flush()) return rc;
    field_mark(kFieldBegin, kFieldBegin | kHyperlinkField << 8);
    std::u16string instruction = u" HYPERLINK \"";
    for (char16_t c : target) {
        if (c == u'"' || c == u'\\') instruction.push_back(u'\\');
        if (c >= 0x20) instruction.push_back(c);
    }
    instruction += u"\" ";
    for (char16_t c : instruction) append(c);
    field_mark(kFieldSeparator, kFieldSeparator | 0xFF << 8);
    return 0;
}

long StoryBuilder::open_ruby(const Ruby& ruby) {
    if (!ruby_parts_) {
        Bytes t;
        if (long rc = get_direct_resource(&t, tvmac_fcc("furi"), 128, cb_, resources_)) return rc;
        std::array<std::string, 3> parts;
        if (t.size() >= 8) {
            size_t at = static_cast<uint16_t>(tv::read_i16_be(t.data()));
            for (int k = 0; k < 3; ++k) {
                const size_t length = static_cast<uint16_t>(tv::read_i16_be(t.data() + 2 + 2 * k));
                if (at + length > t.size()) break;
                parts[k].assign(t.begin() + static_cast<long>(at),
                                t.begin() + static_cast<long>(at + length));
                at += length;
            }
        }
        ruby_parts_ = parts;
    }
    const auto& [opening, middle, closing] = *ruby_parts_;
    // A template without its field characters gives no field.
    if (opening.empty() || opening[0] != kFieldBegin || closing.empty() || closing.back() != kFieldEnd)
        return 0;
    if (long rc = flush()) return rc;
    field_mark(kFieldBegin, kFieldBegin | kEquationField << 8);
    for (char c : opening.substr(1)) append(static_cast<unsigned char>(c));
    pending_ = ruby.reading;
    if (long rc = flush()) return rc;
    for (char c : middle) append(static_cast<unsigned char>(c));
    return 0;
}

long StoryBuilder::close_ruby() {
    ruby_end_ = -1;
    const std::string& closing = (*ruby_parts_)[2];
    if (long rc = flush()) return rc;
    for (char c : closing.substr(0, closing.size() - 1)) append(static_cast<unsigned char>(c));
    field_mark(kFieldEnd, kFieldEnd);
    return 0;
}

long StoryBuilder::close_link() {
    if (long rc = flush()) return rc;
    field_mark(kFieldEnd, kFieldEnd | kFieldHasSeparator << 8);
    link_end_ = -1;
    return 0;
}

void StoryBuilder::float_shape(const uint8_t* object, FloatingShape shape) {
    shape.cp = static_cast<uint32_t>(story_->text.size());
    shape.left = tv::read_i16_le(object + c_object::kLeftOff);
    shape.top = tv::read_i16_le(object + c_object::kTopOff);
    shape.width = tv::read_i16_le(object + c_object::kHSizeOff);
    shape.height = tv::read_i16_le(object + c_object::kVSizeOff);
    if (cell_ != nullptr) {
        shape.origin = *cell_;
    } else {
        const PageSetup page = read_page_setup(cb_, doc_, section_page(cb_, doc_, section_));
        shape.page_width = page.width;
        shape.page_height = page.height;
    }
    floating_shapes()->floating.push_back(std::move(shape));
    const Bytes saved = current_chars_;
    t_.character.put_stored(current_chars_, char_entry::kSpecial);
    append(kDrawingMark);
    current_chars_ = saved;
}

ShapeDocument* StoryBuilder::floating_shapes() {
    return story_ == &all_->main ? &all_->shapes : story_ == &all_->headers ? &all_->header_shapes : nullptr;
}

uint32_t StoryBuilder::box_story(TextBox& box, bool header) {
    Chains& chains = chains_[header ? 1 : 0];
    auto before = box.previous != 0 ? chains.stories.find(box.previous) : chains.stories.end();
    uint32_t story = 0;
    if (before != chains.stories.end() && chains.boxes[before->second - 1] < 0xFFFF) {
        story = before->second;
        box.sequence = chains.boxes[story - 1]++;
    } else {
        chains.boxes.push_back(1);
        story = static_cast<uint32_t>(chains.boxes.size());
        box.sequence = 0;
    }
    if (box.link != 0) chains.stories[box.link] = story;
    return story;
}

void StoryBuilder::note_mark(char16_t mark) {
    const Bytes saved = current_chars_;
    t_.character.put_stored(current_chars_, char_entry::kSpecial);
    t_.character.put_stored(current_chars_, char_entry::kSuperscript);
    append(mark);
    current_chars_ = saved;
}

long StoryBuilder::mark_comments_at(const AreaText& a, long p, std::vector<CommentRange>& ranges) {
    if (a.first_comment < 0 || story_ != &all_->main || word6_) return 0;
    for (auto [it, last] = a.anchors.equal_range(p); it != last; ++it) {
        const uint8_t* r = a.annotations + it->second * annotation_layout::kSize;
        if (tv::read_u32_le(r + annotation_layout::kKindOff) == annotation_layout::kKindLink) continue;
        if (long rc = flush()) return rc;
        const int64_t covered = tv::read_i64_le(r + annotation_layout::kRangeOff);
        if (covered > 0)
            ranges.push_back({p + static_cast<long>(std::min<int64_t>(covered, a.size)), r,
                              a.first_comment + it->second, static_cast<uint32_t>(story_->text.size())});
        else
            mark_comment(r, a.first_comment + it->second);
    }
    return 0;
}

long StoryBuilder::end_comment_ranges(long p, bool all, std::vector<CommentRange>& ranges) {
    for (auto it = ranges.begin(); it != ranges.end();) {
        if (!all && it->end > p) {
            ++it;
            continue;
        }
        if (long rc = flush()) return rc;
        mark_comment(it->record, it->text_index);
        all_->comment_ranges.back().first = it->first;
        it = ranges.erase(it);
    }
    return 0;
}

long StoryBuilder::open_link_at(const AreaText& a, long p, long run, long to, const uint8_t* style) {
    if (link_end_ >= 0 || ruby_end_ >= 0 || word6_) return 0;
    for (auto [it, last] = a.anchors.equal_range(p); it != last; ++it) {
        const uint8_t* r = a.annotations + it->second * annotation_layout::kSize;
        if (tv::read_u32_le(r + annotation_layout::kKindOff) != annotation_layout::kKindLink) continue;
        const std::u16string target = link_target(r);
        if (target.empty()) continue;  // a place in the document: no bookmark to name
        const long run_end =
            run + 1 < a.run_count
                ? static_cast<long>(tv::read_u32_le(a.runs + (run + 1) * c_style::kRecordSize))
                : to;
        if (long rc = open_link(target)) return rc;
        link_end_ = std::min(run_end, to);
        link_look(current_chars_, style);
        return 0;
    }
    return 0;
}

long StoryBuilder::write_graphic(const uint8_t* object, uint8_t byte) {
    if (word6_) return 0;
    // A floating text box of the main text or a header: a
    // shape whose text is a story of its text-box document.
    const bool floats = object[c_object::kFloatingOff] != 0 && floating_shapes() != nullptr;
    const bool header = story_ == &all_->headers;
    TextBox box;
    if (floats && read_text_box(cb_, tv::load_ptr<char**>(object + c_object::kDataOff), &box)) {
        FloatingShape shape{};
        shape.story = box_story(box, header);
        shape.box = box;
        float_shape(object, std::move(shape));
        // Its comments beside its anchor.
        if (long rc = mark_box_comments(box.area)) return rc;
        return 0;
    }
    // Any other floating drawing: its shapes as the page
    // draws them, when each has an OfficeArt form.
    if (floats) {
        std::vector<DrawnShape> parts;
        bool drawable = true;
        if (long rc = read_vector_shapes(cb_, tv::load_ptr<char**>(object + c_object::kDataOff),
                                         *all_->pictures, &parts, &drawable))
            return rc;
        if (drawable) {
            if (parts.empty()) return 0;  // nothing to draw
            if (story_ == &all_->main && cell_ == nullptr)
                add_cell_grounds(cb_, doc_, tv::read_u32_le(object + c_object::kLocationOff), &parts);
            // Its text boxes' texts are stories of their own.
            for (DrawnShape& part : parts)
                if (part.box.area > 0) part.story = box_story(part.box, header);
            std::vector<int64_t> held;
            for (const DrawnShape& part : parts) held.push_back(part.box.area);
            FloatingShape shape{};
            shape.parts = std::move(parts);
            float_shape(object, std::move(shape));
            for (int64_t area : held)
                if (long rc = mark_box_comments(area)) return rc;
            return 0;
        }
    }
    // Otherwise the host draws it into a picture.
    Bytes png;
    if (long rc = draw_container(cb_, tv::load_ptr<char**>(object + c_object::kDataOff), &png)) return rc;
    if (png.empty()) return 0;
    if (floats) {
        FloatingShape shape{};
        shape.png = std::move(png);
        float_shape(object, std::move(shape));
        return 0;
    }
    const int width = tv::read_i16_le(object + c_object::kHSizeOff);
    const int height = tv::read_i16_le(object + c_object::kVSizeOff);
    const Bytes saved = current_chars_;
    t_.character.put_stored(current_chars_, char_entry::kSpecial);
    t_.character.put_value(current_chars_, char_entry::kPicture, static_cast<uint32_t>(all_->data.size()));
    const Bytes picture = inline_picture(t_, png, true, width, height);
    all_->data.insert(all_->data.end(), picture.begin(), picture.end());
    append(mark_of(byte));
    current_chars_ = saved;
    return 0;
}

long StoryBuilder::write_box_frames(const uint8_t* object) {
    if (object[c_object::kFloatingOff] == 0 || floating_shapes() == nullptr) return 0;
    // A frame is a paragraph of its own. In a table's cell it would stand
    // on the page, off its row; inside running text it would split the
    // paragraph, which broke its lines and set all below lower (a
    // pleading's line numbers). A drawing in running text is written ahead
    // of its paragraph (write_frames_ahead); one in a cell, or past a break
    // in its paragraph, waits for the end of the table or paragraph and
    // stands right behind it: left out, its text was lost.
    if (cell_ != nullptr || paragraph_open()) {
        waiting_frames_.emplace_back(story_, object);
        return 0;
    }
    struct Box {
        int64_t area;
        double left, top, width;
    };
    std::vector<Box> boxes;
    char** data = tv::load_ptr<char**>(object + c_object::kDataOff);
    TextBox box;
    if (read_text_box(cb_, data, &box)) {
        boxes.push_back({box.area, static_cast<double>(tv::read_i16_le(object + c_object::kLeftOff)),
                         static_cast<double>(tv::read_i16_le(object + c_object::kTopOff)),
                         static_cast<double>(tv::read_i16_le(object + c_object::kHSizeOff))});
    } else {
        std::vector<DrawnShape> parts;
        bool drawable = true;
        if (long rc = read_vector_shapes(cb_, data, *all_->pictures, &parts, &drawable)) return rc;
        for (const DrawnShape& part : parts)
            if (part.box.area > 0)
                boxes.push_back({part.box.area, part.left, part.top, part.right - part.left});
    }
    if (boxes.empty()) return 0;
    // A page break stays with the paragraph of the anchor, on whose page
    // the frames stand.
    const bool break_before = std::exchange(page_break_before_, false);
    const Bytes saved_chars = current_chars_, saved_text_chars = text_chars_, saved_frame = frame_;
    const uint8_t* const saved_spent = std::exchange(spent_before_, nullptr);
    auto twips = [](double points) {
        return static_cast<uint32_t>(std::clamp(std::lround(points * 20), 0L, 31680L));
    };
    long rc = 0;
    for (const Box& b : boxes) {
        if (b.area <= 0 || b.area > static_cast<int64_t>(box_areas_.size())) continue;
        frame_.clear();
        const SprmTemplate& p = t_.paragraph;
        p.put_value(frame_, para_entry::kFramePlace, kOnPage);
        p.put_value(frame_, para_entry::kFrameLeft, twips(b.left));
        p.put_value(frame_, para_entry::kFrameTop, twips(b.top));
        p.put_value(frame_, para_entry::kFrameWidth, twips(b.width));
        current_chars_.clear();
        const uint8_t* area =
            reinterpret_cast<const uint8_t*>(*areas_) + box_areas_[b.area - 1] * c_area::kRecordSize;
        if ((rc = walk(read_area(area, false, 0), false)) != 0) break;
        if (paragraph_open()) end_paragraph(kParagraphMark, Bytes{}, false);
    }
    frame_ = saved_frame;
    current_chars_ = saved_chars;
    text_chars_ = saved_text_chars;
    spent_before_ = saved_spent;
    page_break_before_ = page_break_before_ || break_before;
    return rc;
}

bool StoryBuilder::columns_end_on_page(size_t index) const {
    std::vector<SectionColumn> columns;
    int32_t gap = 0;
    section_columns(cb_, doc_, index, &columns, &gap);
    if (columns.size() < 2) return false;
    const PageSetup here = read_page_setup(cb_, doc_, section_page(cb_, doc_, index));
    const PageSetup next = read_page_setup(cb_, doc_, section_page(cb_, doc_, index + 1));
    return here.width == next.width && here.height == next.height;
}

long StoryBuilder::write_frames_ahead(const AreaText& a, long from, long to) {
    long end = from;
    while (end < to && a.text[end] != '\r') ++end;
    for (auto it = a.objects.lower_bound(static_cast<uint32_t>(from));
         it != a.objects.end() && static_cast<long>(it->first) < end; ++it) {
        const uint8_t* object = it->second;
        const int16_t kind = tv::read_i16_le(object + c_object::kTypeOff);
        if (kind != a.text[it->first]) continue;
        // Past a break the drawing stands on another page or column.
        if (kind == c_object::kPageBreak || kind == c_object::kSectionBreak || kind == c_object::kColumnBreak)
            break;
        if (kind != c_object::kGraphic || !framed_.insert(object).second) continue;
        if (long rc = write_box_frames(object)) return rc;
    }
    return 0;
}

long StoryBuilder::write_waiting_frames() {
    // Not inside a frame's own text, nor before its paragraph has ended.
    if (waiting_frames_.empty() || cell_ != nullptr || !frame_.empty() || paragraph_open()) return 0;
    std::vector<const uint8_t*> due;
    auto mine = [&](const std::pair<Story*, const uint8_t*>& w) { return w.first == story_; };
    for (const auto& w : waiting_frames_)
        if (mine(w)) due.push_back(w.second);
    waiting_frames_.erase(std::remove_if(waiting_frames_.begin(), waiting_frames_.end(), mine),
                          waiting_frames_.end());
    for (const uint8_t* object : due)
        if (long rc = write_box_frames(object)) return rc;
    return 0;
}

void StoryBuilder::write_inline_picture(const uint8_t* object, uint8_t byte) {
    Bytes image;
    bool png = false;
    if (word6_ || !read_picture(object, &image, &png)) return;
    const Bytes saved = current_chars_;
    t_.character.put_value(current_chars_, char_entry::kPicture, static_cast<uint32_t>(all_->data.size()));
    t_.character.put_stored(current_chars_, char_entry::kSpecial);
    const Bytes picture = inline_picture(t_, image, png, tv::read_i16_le(object + c_object::kHSizeOff),
                                         tv::read_i16_le(object + c_object::kVSizeOff));
    all_->data.insert(all_->data.end(), picture.begin(), picture.end());
    append(mark_of(byte));
    current_chars_ = saved;
}

void StoryBuilder::write_note_reference(const AreaText& a, const uint8_t* object, uint8_t byte) {
    char** data = tv::load_ptr<char**>(object + c_object::kDataOff);
    if (size_of(cb_, data) < static_cast<long>(note_layout::kSize)) return;
    const bool endnote = !word6_ && static_cast<int8_t>((*data)[note_layout::kKindOff]) >= 2;
    (endnote ? all_->endnote_refs : all_->footnote_refs)
        .push_back(static_cast<uint32_t>(story_->text.size()));
    const Note note{tv::read_i64_le(*data + note_layout::kStartOff),
                    tv::read_i64_le(*data + note_layout::kLengthOff), endnote};
    notes_.push_back(note);
    note_mark(mark_of(byte));
    // The comments in the note's text are marked beside its
    // reference: the main text alone holds comment marks.
    if (a.first_comment >= 0 && !word6_)
        for (auto it = a.anchors.lower_bound(note.start);
             it != a.anchors.end() && it->first < note.start + std::max<int64_t>(note.length, 0); ++it) {
            const uint8_t* r = a.annotations + it->second * annotation_layout::kSize;
            if (tv::read_u32_le(r + annotation_layout::kKindOff) != annotation_layout::kKindLink)
                mark_comment(r, a.first_comment + it->second);
        }
}

long StoryBuilder::write_object(const AreaText& a, const uint8_t* object, uint8_t byte, long start,
                                bool in_cell, bool notes, bool at_end, bool* skip) {
    switch (byte) {
        case c_object::kPageBreak:
            if (at_end)
                break_after_ = true;
            else
                append(mark_of(byte));
            break;
        case c_object::kColumnBreak:
            // Only the body's sections have columns.
            if (notes && !in_cell) append(kColumnBreak);
            break;
        case c_object::kTable:
            // A table in a cell is nested in the cell's table.
            if (in_cell ? nesting_ < kDeepestTable : nesting_ == 0) {
                // It starts a paragraph of its own. What stands before it
                // ends in a paragraph of this paragraph's look, as in the
                // other writers: also the empty one a section break at the
                // paragraph's start leaves, whose exact line of a point
                // would otherwise become a line of the default font.
                // Outside a cell a table at the paragraph's start has an
                // empty one of its look over it too, as the other writers
                // set it: the reader counts that anchor's line over each
                // table, and without it the table stood a point high. It
                // keeps the space before the paragraph (a row takes none,
                // and a table opening a page stood up at the top margin);
                // the mark after the table then has no space before, which
                // would set what follows lower.
                const uint8_t* para = paragraph_record(a, start);
                const bool space_before =
                    !in_cell && para != nullptr && tv::read_i32_le(para + c_para::kSpaceBeforeOff) > 0;
                if (!in_cell || (!story_->text.empty() && story_->text.back() != kParagraphMark &&
                                 story_->text.back() != kCellMark))
                    close_paragraph(a, start, in_cell, kParagraphMark);
                if (space_before) spent_before_ = para;
                if (long rc = write_table(object)) return rc;
            }
            break;
        case c_object::kSectionBreak:
            // The section ends here: its mark stands for the
            // paragraph's own (a mark right behind is taken with it).
            if (!notes || in_cell) break;
            {
                // A page break right before a continuous section
                // break makes the section start on a new page (a
                // reader does not move a section's mark alone).
                // Columns that end at the page break end their section on
                // their page instead, where a reader balances them as the
                // page has them (a slide's two columns of a few lines
                // each); at a new page's start it fills the first to the
                // page's foot. The break then opens the next section's
                // first paragraph, on the same paper.
                int kind = static_cast<int>(tv::read_i64_le(object + c_object::kDateTimeOff));
                if (page_break_before_ && kind <= 1 && !columns_end_on_page(section_)) {
                    kind = 2;
                    page_break_before_ = false;
                }
                all_->section_breaks.push_back(kind);
                section_ = all_->section_breaks.size();
            }
            // At a paragraph's start the mark takes the place of the
            // paragraph mark before it: a paragraph of its own would
            // add this paragraph's spacing to the section before. The
            // paragraph goes on in the new section, to its own mark even
            // when it holds nothing else (an empty line that opens the
            // section, as the other writers keep it). Right behind a
            // table the mark stands in a paragraph of its own, of the
            // look of the one after the table, as the other writers set
            // it: LibreOffice started a new page at a section mark that
            // closes the paragraph under a table, also a continuous one.
            // An empty paragraph before it (a line that holds the room over
            // what opens the section) keeps its mark: LibreOffice drops an
            // empty paragraph that ends its section, and what follows rose
            // by that room (a listing's body under its photo grid). The
            // section's mark then ends a paragraph of its own, a point high.
            if (long rc = flush()) return rc;
            {
                const size_t n_paras = story_->paras.size();
                const bool empty_before =
                    !story_->text.empty() && story_->text.back() == kParagraphMark && !last_in_cell_ &&
                    n_paras > 0 && story_->paras.back().end == story_->text.size() &&
                    story_->paras.back().end - (n_paras > 1 ? story_->paras[n_paras - 2].end : 0) == 1;
                if (empty_before) {
                    Bytes point;
                    t_.paragraph.put_value(point, para_entry::kLineSpacing, static_cast<uint16_t>(-20));
                    end_paragraph(mark_of(byte), point, false);
                } else if (!story_->text.empty() && story_->text.back() == kParagraphMark && !last_in_cell_ &&
                           !story_->paras.empty() && story_->paras.back().end == story_->text.size()) {
                    const size_t size = story_->text.size();
                    if (size >= 2 && story_->text[size - 2] == kCellMark)
                        end_paragraph(mark_of(byte), Bytes(story_->paras.back().grpprl), false);
                    else
                        story_->text.back() = mark_of(byte);
                } else {
                    close_paragraph(a, start, in_cell, mark_of(byte));
                    *skip = at_end;
                }
            }
            settle_section_mark();
            all_->section_ends.push_back(static_cast<uint32_t>(story_->text.size()));
            // The next section's headers' comments at its start.
            if (long rc = mark_section_comments(static_cast<uint32_t>(all_->section_breaks.size() + 1)))
                return rc;
            break;
        case c_object::kGraphic:
            if (word6_ && framed_.count(object) != 0) break;
            if (long rc = word6_ ? write_box_frames(object) : write_graphic(object, byte)) return rc;
            break;
        case c_object::kInlinePicture:
            write_inline_picture(object, byte);
            break;
        case c_object::kNoteReference:
            if (notes || (in_cell && in_body_)) write_note_reference(a, object, byte);
            break;
        case kPageNumberObject:
            // The page-number field, which shows each page's own.
            return page_field(kPageField, u" PAGE ", 1);
        case c_object::kPageCount: {
            // The page-count field, showing the count the document had.
            long pages = 1;
            if (c_textdocument* td = doc_->textdocument()) td->get_page_font_num(&pages, nullptr);
            return page_field(kPageCountField, u" NUMPAGES ", std::max(1L, pages));
        }
        default:
            break;  // notes, pictures and drawings come in later passes
    }
    return 0;
}

const uint8_t* StoryBuilder::paragraph_record(const AreaText& a, long start) const {
    if (!a.starts) return nullptr;
    const uint32_t number = tv::read_u32_le(a.starts + start * c_ptobuf::kRecordSize + c_ptobuf::kPnumOff);
    return number < static_cast<uint32_t>(a.para_count) ? a.paras + number * c_para::kRecordSize : nullptr;
}

void StoryBuilder::close_paragraph(const AreaText& a, long start, bool in_cell, char16_t mark) {
    const uint8_t* para = paragraph_record(a, start);
    std::array<uint8_t, c_para::kRecordSize> spent{};
    if (!in_cell && spent_before_ != nullptr) {
        if (para == spent_before_) {
            std::memcpy(spent.data(), para, spent.size());
            tv::store_le<int32_t>(spent.data() + c_para::kSpaceBeforeOff, 0);
            para = spent.data();
        }
        spent_before_ = nullptr;
    }
    if (para == nullptr) return end_paragraph(mark, Bytes{}, in_cell);
    // A paragraph reads right to left when its first letter with a
    // direction does, as a bidirectional reader judges one that states
    // none; one set flush left is taken as left to right (a line of a
    // left-to-right page that opens with a word of another script), as the
    // page shows it.
    bool right_to_left = false;
    if (para[c_para::kJustOff] != c_para::kLeft) {
        const size_t from = story_->paras.empty() ? 0 : story_->paras.back().end;
        for (size_t cp = from; cp < story_->text.size(); ++cp) {
            const char16_t u = story_->text[cp];
            if (tv::right_to_left_char(u) || tv::left_to_right_char(u)) {
                right_to_left = tv::right_to_left_char(u);
                break;
            }
        }
    }
    end_paragraph(mark, paragraph_sprms(cb_, t_.paragraph, para, lists_, right_to_left), in_cell,
                  paragraph_list(para, lists_));
}

bool StoryBuilder::drop_cap_ends(const AreaText& a, long start, long p, bool in_cell) const {
    const uint8_t* para = paragraph_record(a, start);
    if (para == nullptr || in_cell || word6_ || !frame_.empty() || paragraph_list(para, lists_).list != 0)
        return false;
    const int64_t chars = tv::read_i64_le(para + c_para::kDropCapOff);
    const int64_t lines = tv::read_i64_le(para + c_para::kDropCapOff + 8);
    const long from = static_cast<long>(tv::read_u32_le(a.starts + start * c_ptobuf::kRecordSize));
    if (chars <= 0 || lines <= 0 || p != from + chars || p >= a.size || a.text[p] == '\r') return false;
    // Plain letters only: an object or a mark among them would be split off
    // its paragraph.
    for (long i = from; i < p; ++i)
        if (a.text[i] < 0x20 || a.unicode.count(i) != 0 || a.objects.count(static_cast<uint32_t>(i)) != 0)
            return false;
    return true;
}

// A drop cap is a paragraph of its own framed beside the paragraph's first
// lines, as tall as the lines it sinks through: set inline in the
// paragraph, the large letter raised its first line over the rest.
void StoryBuilder::close_drop_cap(const AreaText& a, long start) {
    const uint8_t* para = paragraph_record(a, start);
    std::array<uint8_t, c_para::kRecordSize> cap{};
    std::memcpy(cap.data(), para, cap.size());
    const int64_t lines = std::min(tv::read_i64_le(para + c_para::kDropCapOff + 8), kMostDropLines);
    if (cap[c_para::kLineSpaceFlagOff] != 0) {
        const int32_t line = tv::read_i32_le(para + c_para::kLineSpaceOff);
        const double points = (line >> 16) + (line & 0xFFFF) / 100.0;
        const double tall = std::min(points * static_cast<double>(lines), 1584.0);
        const int32_t whole = static_cast<int32_t>(tall);
        tv::store_le<int32_t>(cap.data() + c_para::kLineSpaceOff,
                              whole << 16 | static_cast<int32_t>(std::lround((tall - whole) * 100.0)));
    }
    Bytes sprms;
    const SprmTemplate& t = t_.paragraph;
    t.put_value(sprms, para_entry::kFramePlace, kBesideParagraph);
    t.put_stored(sprms, para_entry::kFrameWrap);
    t.put_value(sprms, para_entry::kDropCap, static_cast<uint32_t>(lines) << 3 | kDroppedCap);
    const Bytes own = paragraph_sprms(cb_, t, cap.data(), lists_);
    sprms.insert(sprms.end(), own.begin(), own.end());
    end_paragraph(kParagraphMark, sprms, false);
}

long StoryBuilder::page_field(uint16_t type, const std::u16string& instruction, long shown) {
    if (long rc = flush()) return rc;
    field_mark(kFieldBegin, static_cast<uint16_t>(kFieldBegin | type << 8));
    for (char16_t c : instruction) append(c);
    field_mark(kFieldSeparator, kFieldSeparator | 0xFF << 8);
    for (char c : std::to_string(shown)) append(static_cast<char16_t>(c));
    field_mark(kFieldEnd, kFieldEnd | kFieldHasSeparator << 8);
    return 0;
}

long StoryBuilder::close_fields() {
    if (long rc = flush()) return rc;
    if (ruby_end_ >= 0)
        if (long rc = close_ruby()) return rc;
    if (link_end_ >= 0)
        if (long rc = close_link()) return rc;
    return 0;
}

long StoryBuilder::walk(const AreaText& a, bool in_cell, long from, long to, bool notes) {
    long run = 0, start = 0;
    bool cell_closed = false;
    std::vector<CommentRange> ranges;  // the comments' highlights still open
    if (to < 0 || to > a.size) to = a.size;
    // The first section's headers and footers have their comments marked
    // where the main text begins.
    if (notes)
        if (long rc = mark_section_comments(1)) return rc;
    for (long p = std::max(0L, from); p < to; ++p) {
        if (notes) {
            // A note's text is written in its own story.
            bool skipped = false;
            for (const auto& [s, n] : note_ranges_)
                if (p >= s && p < s + n) {
                    p = static_cast<long>(s + n) - 1;
                    skipped = true;
                    break;
                }
            if (skipped) continue;
        }
        // Word 6: the frames of the drawings floating in a paragraph stand
        // ahead of its text, on the page where the paragraph starts: a frame
        // is a paragraph of its own, and one inside the text would split it.
        if (word6_ && !in_cell && frame_.empty() && pending_.empty() && !paragraph_open())
            if (long rc = write_frames_ahead(a, p, to)) return rc;
        // The style run and the paragraph of this byte.
        while (run + 1 < a.run_count &&
               tv::read_u32_le(a.runs + (run + 1) * c_style::kRecordSize) <= static_cast<uint32_t>(p))
            ++run;
        while (start + 1 < a.start_count &&
               tv::read_u32_le(a.starts + (start + 1) * c_ptobuf::kRecordSize) <= static_cast<uint32_t>(p))
            ++start;
        const uint8_t* style = a.runs ? a.runs + run * c_style::kRecordSize : nullptr;
        Bytes chars = style ? character_sprms(t_.character, style) : Bytes{};
        if (link_end_ >= 0 && p < link_end_) link_look(chars, style);
        const int converter =
            style ? select_converter(font_to_script(tv::read_i16_le(style + c_style::kFontIdOff)))
                  : select_converter(t_.script);
        if (chars != current_chars_ || converter != pending_converter_) {
            if (long rc = flush()) return rc;
            current_chars_ = chars;
            pending_converter_ = converter;
        }
        if (drop_cap_ends(a, start, p, in_cell)) {
            if (long rc = flush()) return rc;
            close_drop_cap(a, start);
        }
        const uint8_t byte = a.text[p];
        if (!ranges.empty())
            if (long rc = end_comment_ranges(p, byte == '\r', ranges)) return rc;
        if (long rc = mark_comments_at(a, p, ranges)) return rc;
        // A link: a hyperlink field around the style run
        // it is anchored at.
        if (ruby_end_ >= 0 && p >= ruby_end_)
            if (long rc = close_ruby()) return rc;
        if (link_end_ >= 0 && p >= link_end_)
            if (long rc = close_link()) return rc;
        // A reading over the base text from here: the furigana field around
        // it (neither it nor a link inside the other).
        auto ruby = ruby_end_ < 0 && link_end_ < 0 ? a.rubies.find(p) : a.rubies.end();
        if (ruby != a.rubies.end()) {
            if (long rc = open_ruby(ruby->second)) return rc;
            if (ruby_parts_ && !(*ruby_parts_)[0].empty()) ruby_end_ = std::min(p + ruby->second.applied, to);
        }
        if (long rc = open_link_at(a, p, run, to, style)) return rc;

        auto unicode = a.unicode.find(p);
        if (unicode != a.unicode.end()) {
            if (long rc = flush()) return rc;
            append(unicode->second);
            text_chars_ = current_chars_;
            ++p;  // the two bytes stand for one unit
            continue;
        }
        auto object = a.objects.find(static_cast<uint32_t>(p));
        if (object != a.objects.end() && tv::read_i16_le(object->second + c_object::kTypeOff) == byte) {
            if (long rc = flush()) return rc;
            bool skip = false;
            if (long rc = write_object(a, object->second, byte, start, in_cell, notes,
                                       p + 1 < to && a.text[p + 1] == '\r', &skip))
                return rc;
            if (skip) ++p;
            continue;
        }
        if (byte == '\r') {
            if (long rc = close_fields()) return rc;
            // A mark right behind a drawing's anchor takes the look of the
            // text before it, not that of the anchor's placeholder: with a
            // table behind, LibreOffice set the whole paragraph in the
            // mark's size (a form's 9-point headings came out at 12).
            if (!text_chars_.empty() && !story_->text.empty() && story_->text.back() == kDrawingMark)
                current_chars_ = text_chars_;
            const bool last = p + 1 >= to;
            close_paragraph(a, start, in_cell, in_cell && last ? kCellMark : kParagraphMark);
            cell_closed = cell_closed || (in_cell && last);
            if (!in_cell)
                if (long rc = write_waiting_frames()) return rc;
            continue;
        }
        if (byte < 0x20 && byte != '\t') {
            if (byte == '\n' || byte == kLineBreak) {
                if (long rc = flush()) return rc;
                append(kLineBreak);
            }
            continue;  // other control bytes would read as Word's own marks
        }
        pending_.push_back(static_cast<char>(byte));
        text_chars_ = current_chars_;
    }
    if (long rc = end_comment_ranges(to, true, ranges)) return rc;
    if (long rc = close_fields()) return rc;
    if (in_cell && !cell_closed) end_paragraph(kCellMark, Bytes{}, true);
    return in_cell ? 0 : write_waiting_frames();
}

long StoryBuilder::write_table(const uint8_t* object) {
    c_table** tables = nullptr;
    doc_->get_table(&tables);
    auto th = reinterpret_cast<char**>(tables);
    const uint32_t number = tv::read_u32_le(object + c_object::kTableNoOff);
    const uint8_t* table = nullptr;
    for (long i = 0, n = size_of(cb_, th) / static_cast<long>(c_table::kRecordSize); i < n && !table; ++i) {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(*th) + i * c_table::kRecordSize;
        if (tv::read_u32_le(t + c_table::kTableNoOff) == number) table = t;
    }
    if (table == nullptr) return 0;
    char** cells = iterator_records(tv::load_ptr<char**>(table + c_table::kCellInfoOff));
    char** areas = tv::load_ptr<char**>(table + c_table::kCellAreasOff);
    const long cell_count = std::min(size_of(cb_, cells) / static_cast<long>(c_cellinfo::kRecordSize),
                                     size_of(cb_, areas) / static_cast<long>(c_area::kRecordSize));
    if (cell_count <= 0) return 0;
    std::vector<RuleLine> rules;
    char** lines = iterator_records(tv::load_ptr<char**>(table + c_table::kBorderInfoOff));
    for (long i = 0, n = size_of(cb_, lines) / static_cast<long>(c_borderinfo::kRecordSize); i < n; ++i) {
        const char* l = *lines + i * c_borderinfo::kRecordSize;
        rules.push_back(
            {tv::read_i16_le(l + c_borderinfo::kStartXOff), tv::read_i16_le(l + c_borderinfo::kStartYOff),
             tv::read_i16_le(l + c_borderinfo::kEndXOff), tv::read_i16_le(l + c_borderinfo::kEndYOff),
             static_cast<uint8_t>(l[c_borderinfo::kTypeOff]),
             static_cast<uint8_t>(l[c_borderinfo::kWidthOff]),
             static_cast<uint8_t>(
                 std::min(99, static_cast<int>(static_cast<uint8_t>(l[c_borderinfo::kWidthHundredthsOff])))),
             tv::read_u32_le(l + c_borderinfo::kRgbOff)});
    }

    struct Cell {
        int16_t top, left, bottom, right;
        long index;
        uint32_t background;
        uint8_t diagonal, diagonal_width;
        uint32_t diagonal_rgb;
        uint8_t direction;  // 0 across, 1 read down, 2 read up
        uint8_t placement;  // 0 top, 1 middle, 2 bottom
    };
    std::vector<Cell> order;
    for (long i = 0; i < cell_count; ++i) {
        const char* c = *cells + i * c_cellinfo::kRecordSize;
        order.push_back(
            {tv::read_i16_le(c + c_cellinfo::kTopOff), tv::read_i16_le(c + c_cellinfo::kLeftOff),
             tv::read_i16_le(c + c_cellinfo::kBottomOff), tv::read_i16_le(c + c_cellinfo::kRightOff), i,
             tv::read_u32_le(c + c_cellinfo::kBackRgbOff), static_cast<uint8_t>(c[c_cellinfo::kDiagTypeOff]),
             static_cast<uint8_t>(c[c_cellinfo::kDiagWidthOff]), tv::read_u32_le(c + c_cellinfo::kDiagRgbOff),
             static_cast<uint8_t>(c[c_cellinfo::kVertTextOff]),
             static_cast<uint8_t>(c[c_cellinfo::kPlacementOff])});
    }
    std::stable_sort(order.begin(), order.end(), [](const Cell& a, const Cell& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });

    ++nesting_;
    const Bytes saved_chars = current_chars_;
    // Rows start at every distinct top; a cell reaching into a later row
    // stands there as a merged continuation, so that every row holds all
    // the columns it crosses.
    std::vector<int> tops;
    for (const Cell& c : order) tops.push_back(c.top);
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    // A floating table (of the main text) stands where the page has it,
    // its cells' edges counted from its own left edge; other tables' from
    // the page's margin, or in a nested table from the edge of the cell
    // that holds it.
    const bool floating = object[c_object::kFloatingOff] != 0 && nesting_ == 1 && story_ == &all_->main;
    int table_left = order.front().left, table_top = order.front().top;
    for (const Cell& c : order) table_left = std::min<int>(table_left, c.left);
    int32_t margin = floating           ? table_left * 20
                     : cell_ != nullptr ? cell_->first * 20
                                        : read_page_setup(cb_, doc_, section_page(cb_, doc_, section_)).left;
    // In the body's sections of columns, from the edge of the column that
    // holds the table (from the margin, a table in a later column stood a
    // column further right, off the page): the last column that starts at
    // or before the table, a point's leeway for rounding. A table whose
    // cells reach out over its column's edge by their padding starts in the
    // gap before it: in that gap's nearer half it is that column's.
    if (!floating && cell_ == nullptr && story_ == &all_->main) {
        std::vector<SectionColumn> columns;
        int32_t gap = 0;
        section_columns(cb_, doc_, section_, &columns, &gap);
        std::vector<column_span> spans;
        for (const SectionColumn& c : columns) spans.push_back({c.width, c.after});
        margin += static_cast<int32_t>(column_holding(spans, long(table_left) * 20 - margin, 20));
    }
    auto edge = [&](int points) {
        return static_cast<uint32_t>(std::clamp(points * 20 - margin, -31680, 31680));
    };
    // A floating table in a framed text box stands in a frame of its own;
    // the box's text after it goes on in the box's frame.
    const Bytes outer_frame = frame_;
    if (floating && word6_) {
        frame_.clear();
        int table_right = table_left;
        for (const Cell& c : order) table_right = std::max<int>(table_right, c.right);
        // Word 6 places no table: the paragraphs of a floating table stand
        // in a frame on the page instead.
        const SprmTemplate& p = t_.paragraph;
        p.put_value(frame_, para_entry::kFramePlace, kOnPage);
        p.put_value(frame_, para_entry::kFrameLeft,
                    static_cast<uint32_t>(std::clamp(table_left * 20, 0, 31680)));
        p.put_value(frame_, para_entry::kFrameTop,
                    static_cast<uint32_t>(std::clamp(table_top * 20, 0, 31680)));
        p.put_value(frame_, para_entry::kFrameWidth,
                    static_cast<uint32_t>(std::clamp((table_right - table_left) * 20, 0, 31680)));
    }
    constexpr uint16_t kVertMerge = 0x20, kVertRestart = 0x40;
    // The cell's text flow: read down it, or up it (turned column heads);
    // and where its text stands in its row (for turned text, across the
    // cell), from bit 7 on.
    constexpr uint16_t kReadDown = 0x04, kReadUp = 0x0C;
    constexpr int kPlacementShift = 7;
    // A row keeps its first cells, as many as the template allows and a
    // table definition holds.
    constexpr int64_t kDefinedCells = 63;
    const size_t most_cells = static_cast<size_t>(std::clamp<int64_t>(t_.most_cells, 1, kDefinedCells));
    for (size_t t = 0; t < tops.size(); ++t) {
        const int top = tops[t];
        const int next = t + 1 < tops.size() ? tops[t + 1] : top;
        struct Slot {
            const Cell* cell;
            bool continued;  // started in a row above
        };
        std::vector<Slot> row_cells;
        int bottom = top;
        for (const Cell& c : order) {
            if (c.top == top)
                row_cells.push_back({&c, false});
            else if (c.top < top && c.bottom > top)
                row_cells.push_back({&c, true});
            if (c.top == top)
                bottom =
                    std::max<int>(bottom, t + 1 < tops.size() ? std::min<int>(c.bottom, next) : c.bottom);
        }
        std::stable_sort(row_cells.begin(), row_cells.end(),
                         [](const Slot& a, const Slot& b) { return a.cell->left < b.cell->left; });
        if (row_cells.size() > most_cells) row_cells.resize(most_cells);
        for (const Slot& slot : row_cells) {
            if (slot.continued) {
                end_paragraph(kCellMark, Bytes{}, true);
                continue;
            }
            const uint8_t* area =
                reinterpret_cast<const uint8_t*>(*areas) + slot.cell->index * c_area::kRecordSize;
            const std::pair<int, int> corner{slot.cell->left, slot.cell->top};
            const std::pair<int, int>* outer = cell_;
            cell_ = &corner;
            AreaText cell = read_area(area, true, number);
            auto comments = cell_comments_.find(area);
            if (comments != cell_comments_.end()) cell.first_comment = comments->second;
            const long rc = walk(cell, true);
            cell_ = outer;
            if (rc != 0) return rc;
        }
        // The row's end: its cells' boundaries, merges and borders.
        Bytes def;
        put8(def, static_cast<uint32_t>(row_cells.size()));
        for (const Slot& slot : row_cells) put16(def, edge(slot.cell->left));
        put16(def, edge(row_cells.back().cell->right));
        std::vector<uint32_t> backgrounds;
        std::vector<CellSides> sides;
        for (const Slot& slot : row_cells) {
            const bool spans = slot.cell->bottom > next && t + 1 < tops.size();
            const Cell& c = *slot.cell;
            const uint16_t flow = c.direction == 1 ? kReadDown : c.direction == 2 ? kReadUp : 0;
            const uint16_t placed = c.placement <= 2 ? uint16_t(c.placement << kPlacementShift) : 0;
            put16(def, flow | placed | (slot.continued ? kVertMerge : spans ? kVertMerge | kVertRestart : 0));
            put16(def, 0);
            sides.push_back(cell_sides(rules, c.top, c.left, c.bottom, c.right));
            if (!slot.continued) {
                sides.back().diagonal = c.diagonal;
                sides.back().diagonal_width = c.diagonal_width;
                sides.back().diagonal_rgb = c.diagonal_rgb;
            }
            backgrounds.push_back(c.background);
            for (uint32_t brc : sides.back().brc) put32(def, brc);
        }
        Bytes row;
        const SprmTemplate& r = t_.row;
        r.put_stored(row, nesting_ > 1 ? row_entry::kInnerRowEnd : row_entry::kRowEnd);
        // The text uses the whole cell, as on the page.
        r.put_value(row, row_entry::kGapHalf, 0);
        if (floating) {
            // Placed on the page, the text not wrapping round it.
            r.put_value(row, row_entry::kPlace, kOnPage);
            r.put_value(row, row_entry::kLeft, static_cast<uint32_t>(std::clamp(table_left * 20, 0, 31680)));
            r.put_value(row, row_entry::kTop, static_cast<uint32_t>(std::clamp(table_top * 20, 0, 31680)));
        }
        // The row is at least as high as it is on the page.
        r.put_value(row, row_entry::kHeight,
                    static_cast<uint32_t>(std::clamp((std::max(bottom, next) - top) * 20, 0, 31680)));
        r.put_opcode(row, row_entry::kCells);
        put16(row, static_cast<uint32_t>(def.size() + 1));
        row.insert(row.end(), def.begin(), def.end());
        const Bytes colours = cell_colour_sprms(r, backgrounds, sides);
        row.insert(row.end(), colours.begin(), colours.end());
        current_chars_ = saved_chars;
        row_end_ = true;
        end_paragraph(kCellMark, word6_ && nesting_ > 1 ? Bytes{} : row, true);
        row_end_ = false;
    }
    frame_ = outer_frame;
    --nesting_;
    current_chars_ = saved_chars;
    return 0;
}

long StoryBuilder::write_notes(const AreaText& main) {
    for (bool endnotes : {false, true}) {
        story_ = endnotes ? &all_->endnotes : &all_->footnotes;
        auto& starts = endnotes ? all_->endnote_starts : all_->footnote_starts;
        for (const Note& n : notes_) {
            if (n.endnote != endnotes) continue;
            starts.push_back(static_cast<uint32_t>(story_->text.size()));
            current_chars_.clear();
            // The number and its space take the look the note's text starts
            // in: at the default size the number made the note's first line
            // taller than the source's.
            if (main.runs != nullptr && main.run_count > 0) {
                // The last run starting at or before the note's text.
                const auto at = static_cast<uint32_t>(std::max<int64_t>(n.start, 0));
                long lo = 1, hi = main.run_count - 1, run = 0;
                while (lo <= hi) {
                    const long mid = lo + (hi - lo) / 2;
                    if (tv::read_u32_le(main.runs + mid * c_style::kRecordSize) <= at) {
                        run = mid;
                        lo = mid + 1;
                    } else {
                        hi = mid - 1;
                    }
                }
                current_chars_ = character_sprms(t_.character, main.runs + run * c_style::kRecordSize);
            }
            note_mark();
            // A space after the number, as a page sets it: LibreOffice ran
            // the number into the note's first word ("1Topics").
            append(u' ');
            const int64_t from = std::clamp<int64_t>(n.start, 0, main.size);
            const int64_t to = std::clamp<int64_t>(n.start + std::max<int64_t>(n.length, 0), from, main.size);
            if (long rc = walk(main, false, static_cast<long>(from), static_cast<long>(to))) return rc;
            if (story_->text.back() != kParagraphMark) end_paragraph(kParagraphMark, Bytes{}, false);
        }
        // The story's closing mark.
        if (!story_->text.empty()) end_paragraph(kParagraphMark, Bytes{}, false);
    }
    story_ = &all_->main;
    return 0;
}

long StoryBuilder::write_headers(c_area** areas, long count) {
    story_ = &all_->headers;
    // Six separator stories (empty), then each section's six stories; an
    // empty story takes the previous section's.
    const long kinds[6] = {
        c_area::kEvenHeader, c_area::kHeader, c_area::kEvenFooter, c_area::kFooter, -1, -1};
    all_->header_starts.assign(6, 0);
    bool header_styled = false, footer_styled = false;
    const long sections = static_cast<long>(all_->section_breaks.size()) + 1;
    for (long section = 1; section <= sections; ++section)
        for (long kind : kinds) {
            section_ = static_cast<size_t>(section - 1);
            all_->header_starts.push_back(static_cast<uint32_t>(story_->text.size()));
            const long index = kind < 0 ? -1 : app_search_for_area_in_section(areas, count, kind, section);
            if (index < 0) continue;
            const uint8_t* area = reinterpret_cast<const uint8_t*>(*areas) + index * c_area::kRecordSize;
            const AreaText a = read_area(area, false, 0);
            if (a.size == 0) continue;
            current_chars_.clear();
            const size_t first = story_->paras.size();
            if (long rc = walk(a, false)) return rc;
            if (story_->text.back() != kParagraphMark) end_paragraph(kParagraphMark, Bytes{}, false);
            // The document's first header paragraph takes the header style,
            // its first footer paragraph the footer style.
            const bool footer = kind == c_area::kEvenFooter || kind == c_area::kFooter;
            bool& styled = footer ? footer_styled : header_styled;
            if (!styled && first < story_->paras.size()) {
                story_->paras[first].istd = footer ? kFooterStyle : kHeaderStyle;
                styled = true;
            }
            end_paragraph(kParagraphMark, Bytes{}, false);  // the guard
            all_->even_headers =
                all_->even_headers || kind == c_area::kEvenHeader || kind == c_area::kEvenFooter;
        }
    if (!story_->text.empty()) end_paragraph(kParagraphMark, Bytes{}, false);
    story_ = &all_->main;
    return 0;
}

long StoryBuilder::write_comments(c_area** areas, long count) {
    // The comments' texts: the annotation area holds one text per
    // annotation record, in record order (the main text's first).
    const long index = app_search_for_area(areas, count, c_area::kAnnotations);
    if (index < 0 || comment_records_.empty()) return 0;
    const AreaText a =
        read_area(reinterpret_cast<const uint8_t*>(*areas) + index * c_area::kRecordSize, false, 0);
    std::vector<int64_t> starts;
    if (a.annotations != nullptr)
        for (const auto& [at, record] : a.anchors) starts.push_back(at);
    std::sort(starts.begin(), starts.end());
    story_ = &all_->comments;
    for (long record : comment_records_) {
        all_->comment_starts.push_back(static_cast<uint32_t>(story_->text.size()));
        current_chars_.clear();
        note_mark(kCommentMark);
        if (record < static_cast<long>(starts.size())) {
            const long from = static_cast<long>(std::clamp<int64_t>(starts[record], 0, a.size));
            const long to = record + 1 < static_cast<long>(starts.size())
                                ? static_cast<long>(std::clamp<int64_t>(starts[record + 1], from, a.size))
                                : a.size;
            if (long rc = walk(a, false, from, to)) return rc;
        }
        if (story_->text.back() != kParagraphMark) end_paragraph(kParagraphMark, Bytes{}, false);
    }
    end_paragraph(kParagraphMark, Bytes{}, false);  // the story's closing mark
    story_ = &all_->main;
    return 0;
}

long StoryBuilder::write_text_boxes(c_area** areas, long count, ShapeDocument& shapes) {
    // A box names its area by its place among the text-box areas.
    std::vector<long> boxes;
    for (long i = 0; i < count; ++i)
        if (tv::read_u32_le(reinterpret_cast<const uint8_t*>(*areas) + i * c_area::kRecordSize +
                            c_block::kAreaTypeOff) == c_area::kTextBox)
            boxes.push_back(i);
    story_ = &shapes.textboxes;
    // The stories in their numbers' order (the floating shapes in turn,
    // each drawing's text boxes in its order), a chain's boxes in its order.
    struct Box {
        uint32_t story;
        const TextBox* box;
    };
    std::vector<Box> order;
    for (const FloatingShape& shape : shapes.floating) {
        if (shape.story != 0) order.push_back({shape.story, &shape.box});
        for (const DrawnShape& part : shape.parts)
            if (part.story != 0) order.push_back({part.story, &part.box});
    }
    std::stable_sort(order.begin(), order.end(), [](const Box& a, const Box& b) {
        return a.story != b.story ? a.story < b.story : a.box->sequence < b.box->sequence;
    });
    for (size_t k = 0; k < order.size(); ++k) {
        const TextBox* box = order[k].box;
        if (k == 0 || order[k - 1].story != order[k].story)
            shapes.textbox_starts.push_back(static_cast<uint32_t>(story_->text.size()));
        shapes.textbox_box_starts.push_back(static_cast<uint32_t>(story_->text.size()));
        shapes.textbox_box_stories.push_back(order[k].story - 1);
        current_chars_.clear();
        if (box->area <= static_cast<int64_t>(boxes.size())) {
            const uint8_t* area =
                reinterpret_cast<const uint8_t*>(*areas) + boxes[box->area - 1] * c_area::kRecordSize;
            if (long rc = walk(read_area(area, false, 0), false)) return rc;
        }
        // Every box's text ends with its paragraph mark.
        if (story_->text.empty() || story_->text.back() != kParagraphMark)
            end_paragraph(kParagraphMark, Bytes{}, false);
    }
    if (!story_->text.empty()) end_paragraph(kParagraphMark, Bytes{}, false);  // the story's closing mark
    story_ = &all_->main;
    return 0;
}

long StoryBuilder::build() {
    long rc = create_unicode_converters(cb_, converters_);
    converters_made_ = true;
    if (rc != 0) return rc;
    c_area** areas = nullptr;
    doc_->get_area(&areas);
    auto ah = reinterpret_cast<char**>(areas);
    const long count = size_of(cb_, ah) / static_cast<long>(c_area::kRecordSize);
    const long main = app_search_for_area(areas, count, c_area::kMainText);
    if (main >= 0) {
        number_comments(areas, count);
        AreaText a = read_area(reinterpret_cast<const uint8_t*>(*ah) + main * c_area::kRecordSize, false, 0);
        a.first_comment = first_comment_[main];
        // The notes' texts lie in the main area, also those marked in a
        // cell; they are left out of the body and written in their own
        // stories.
        c_object** objects = nullptr;
        doc_->get_object(&objects);
        auto oh = reinterpret_cast<char**>(objects);
        for (long i = 0, n = size_of(cb_, oh) / static_cast<long>(c_object::kRecordSize); i < n; ++i) {
            const uint8_t* object = reinterpret_cast<const uint8_t*>(*oh) + i * c_object::kRecordSize;
            char** data = tv::load_ptr<char**>(object + c_object::kDataOff);
            if (tv::read_i16_le(object + c_object::kTypeOff) == c_object::kNoteReference &&
                size_of(cb_, data) >= static_cast<long>(note_layout::kSize))
                note_ranges_.emplace_back(tv::read_i64_le(*data + note_layout::kStartOff),
                                          tv::read_i64_le(*data + note_layout::kLengthOff));
        }
        in_body_ = true;
        rc = walk(a, false, 0, -1, true);
        in_body_ = false;
        if (rc != 0) return rc;
        // Comments of areas that no section or anchor took.
        if ((rc = mark_remaining_comments()) != 0) return rc;
        if (story_->text.empty() || story_->text.back() != kParagraphMark)
            end_paragraph(kParagraphMark, Bytes{}, false);
        // A page break after the body's last paragraph starts nothing: the
        // notes' first paragraph must not take it.
        page_break_before_ = break_after_ = false;
        if ((rc = write_notes(a)) != 0) return rc;
        if ((rc = write_comments(areas, count)) != 0) return rc;
        if ((rc = write_text_boxes(areas, count, all_->shapes)) != 0) return rc;
    } else {
        end_paragraph(kParagraphMark, Bytes{}, false);
    }
    if ((rc = write_headers(areas, count)) != 0) return rc;
    return write_text_boxes(areas, count, all_->header_shapes);
}

}  // namespace

long build_stories(callback_t callback, c_cofifdata* document, bool lists, bool word6, int resources,
                   const Templates& templates, Stories* stories) {
    stories->pictures.emplace(callback);
    StoryBuilder builder(callback, document, lists, word6, resources, templates, stories);
    return builder.build();
}

Story combine_stories(const Stories& s) {
    Story out = s.main;
    for (const Story* part : {&s.footnotes, &s.headers, &s.comments, &s.endnotes, &s.shapes.textboxes,
                              &s.header_shapes.textboxes}) {
        const uint32_t offset = static_cast<uint32_t>(out.text.size());
        out.text += part->text;
        for (CharRun r : part->chars) {
            r.end += offset;
            out.chars.push_back(std::move(r));
        }
        for (ParaRun r : part->paras) {
            r.end += offset;
            out.paras.push_back(std::move(r));
        }
    }
    if (out.text.size() > s.main.text.size()) {
        out.text.push_back(kParagraphMark);
        out.chars.push_back({static_cast<uint32_t>(out.text.size()), {}});
        out.paras.push_back({static_cast<uint32_t>(out.text.size()), 0, {}});
    }
    return out;
}

PageSetup read_page_setup(callback_t cb, c_cofifdata* document, int64_t page_number) {
    PageSetup page;
    auto twips = [](double points) { return static_cast<int32_t>(points * 20.0 + 0.5); };
    c_print_info* info = document->get_print_info();
    char** records = info != nullptr ? info->get_records_handle() : nullptr;
    const long count =
        records != nullptr ? size_of(cb, records) / static_cast<long>(sizeof(cofif_print_info)) : 0;
    // Each record holds a range of pages (a section on other paper has its
    // own); the last that holds the page counts.
    long chosen = count > 0 ? 0 : -1;
    if (page_number >= 0)
        for (long i = 0; i < count; ++i) {
            cofif_print_info v;
            std::memcpy(&v, *records + i * static_cast<long>(sizeof v), sizeof v);
            if (v.first_page <= page_number && page_number <= v.last_page) chosen = i;
        }
    if (chosen >= 0) {
        cofif_print_info v;
        std::memcpy(&v, *records + chosen * static_cast<long>(sizeof v), sizeof v);
        if (v.width > 0 && v.height > 0) {
            page.width = twips(v.width);
            page.height = twips(v.height);
            page.left = twips(v.left);
            page.right = twips(v.right);
            page.top = twips(v.top);
            page.bottom = twips(v.bottom);
            return page;
        }
    }
    c_textdocument* td = document->textdocument();
    THPrint print = td->getprintinfo();
    if (print != nullptr && *print != nullptr) {
        const char* p = reinterpret_cast<const char*>(*print);
        const int16_t top = tv::read_i16_be(p + tprint::kPaperRectOff),
                      left = tv::read_i16_be(p + tprint::kPaperRectOff + 2),
                      bottom = tv::read_i16_be(p + tprint::kPaperRectOff + 4),
                      right = tv::read_i16_be(p + tprint::kPaperRectOff + 6);
        if (right > left && bottom > top) {
            page.width = (right - left) * 20;
            page.height = (bottom - top) * 20;
        }
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    td->getdocmargins(&top, &left, &bottom, &right);
    auto margin = [&](int m, int32_t fallback) {
        const double points = (m >> 16) + (m & 0xFFFF) / 100.0;
        return points > 0 && points * 20 < page.width / 2 ? twips(points) : fallback;
    };
    page.top = margin(top, page.top);
    page.bottom = margin(bottom, page.bottom);
    page.left = margin(left, page.left);
    page.right = margin(right, page.right);
    return page;
}

std::vector<FontEntry> read_fonts(callback_t cb, c_cofifdata* document) {
    std::vector<FontEntry> fonts;
    c_font** holder = nullptr;
    document->get_font(&holder);
    char** records = iterator_records(reinterpret_cast<char**>(holder));
    for (long i = 0, n = size_of(cb, records) / static_cast<long>(c_font::kRecordSize); i < n; ++i) {
        char** name = tv::load_ptr<char**>(*records + i * c_font::kRecordSize + c_font::kNameOff);
        FontEntry f;
        f.script = font_to_script(tv::read_i16_le(*records + i * c_font::kRecordSize + c_font::kIdOff));
        for (long k = 0, m = size_of(cb, name); k < m; ++k) {
            const uint8_t c = static_cast<uint8_t>((*name)[k]);
            if (c == 0) break;
            f.name.push_back(c < 0x80 ? static_cast<char16_t>(c) : u'_');
        }
        std::string ascii(f.name.begin(), f.name.end());
        auto has = [&](const char* word) { return ascii.find(word) != std::string::npos; };
        // The office suite's own symbol font sets its characters at their
        // Unicode places: under the symbol character set its bullets would
        // read as private-use codes no font draws.
        if (!has("OpenSymbol") && (has("Symbol") || has("Dingbat") || has("Wingding"))) {
            f.family = 5;
            f.charset = 2;
        } else if (has("Courier") || has("Mono") || has("Consol")) {
            f.family = 3;
        } else if (has("Arial") || has("Helvetica") || has("Sans") || has("Verdana") || has("Calibri")) {
            f.family = 2;
        } else {
            f.family = 1;
        }
        if (f.name.empty()) f.name = u"Times New Roman";
        fonts.push_back(std::move(f));
    }
    if (fonts.empty()) fonts.push_back(FontEntry{u"Times New Roman", 0, 1});
    return fonts;
}

}  // namespace wordbin
