// Turns a plain description into a delivered cofif document made of
// platform host blocks. Every block made is recorded, so a failed build
// releases all of them.
#include "builder/cofif_builder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/chunk_deflater.h"
#include "engine/packed_container.h"
#include "engine/picture_container.h"
#include "engine/thread_deflater.h"
#include "frame/byte_order.h"
#include "mac/mac.h"
#include "mac/utf8.h"

namespace cofif_build {

// ---- description ------------------------------------------------------------

Paragraph& Area::add_paragraph(const ParagraphStyle& style) {
    // The area keeps its paragraphs in a deque, so the reference handed back stays good while
    // later paragraphs are appended. It ends when seal_pages swaps a laid-out text box's
    // paragraphs away.
    paragraphs_.emplace_back(this);
    paragraphs_.back().set_style(style);
    return paragraphs_.back();
}

Paragraph& Paragraph::set_style(const ParagraphStyle& style) {
    style_ = style;
    return *this;
}

// Joins the paragraph to a list and gives it its visible label. The ids are those add_list
// returns, counted from 1; make_area and attach_list take 0 or less as no list. The label is an
// ordinary text piece with a flag, so lay_out writes it into the text like any run and also
// records where it stands.
Paragraph& Paragraph::set_list(long list_id, long level, std::string_view label,
                               const RunStyle& label_style) {
    style_.list_id = list_id;
    style_.level = level;
    Piece p{};
    p.kind = Piece::kText;
    p.bytes = std::string(label);
    p.style = label_style;
    p.label = true;
    // Any earlier label goes first, so calling this twice leaves one label, the latest. The
    // ordinary runs keep their order.
    pieces_.erase(std::remove_if(pieces_.begin(), pieces_.end(), [](const Piece& x) { return x.label; }),
                  pieces_.end());
    // After a section or column break that opens the paragraph: the label
    // starts the paragraph's text in the new section, not the old one's end.
    auto at = pieces_.begin();
    while (at != pieces_.end() && at->kind == Piece::kObject &&
           (at->object.code == c_object::kSectionBreak || at->object.code == c_object::kColumnBreak))
        ++at;
    // Runs added before this call come after the label, because it goes to the front (past leading
    // breaks) rather than to the end.
    pieces_.insert(at, std::move(p));
    return *this;
}

// The bytes are kept as given, with no decoding: this is for text already in the font's own
// encoding, while add_text takes UTF-8. An empty run places no text, but lay_out takes its style
// for the paragraph mark when the paragraph has nothing else.
Paragraph& Paragraph::add_run(std::string_view bytes, const RunStyle& style) {
    Piece p{};
    p.kind = Piece::kText;
    p.bytes = std::string(bytes);
    p.style = style;
    pieces_.push_back(std::move(p));
    return *this;
}

Paragraph& Paragraph::add_run(std::string_view bytes, int font, double size, uint32_t face, uint32_t rgb) {
    RunStyle s;
    s.font = font;
    s.size = size;
    s.face = face;
    s.rgb = rgb;
    return add_run(bytes, s);
}

// Splits UTF-8 into the two forms the document keeps: ASCII goes straight into the byte text, and
// anything else becomes UTF-16 units in a side list, each holding its place with two underscores.
// Offsets in that list count from the start of this piece; lay_out shifts them to the start of the
// area.
Paragraph& Paragraph::add_text(std::string_view utf8, const RunStyle& style) {
    Piece p{};
    p.kind = Piece::kText;
    p.style = style;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = tv::next_utf8(utf8, i);
        if (cp < 0x80) {
            p.bytes.push_back(static_cast<char>(cp));
            continue;
        }
        // The offset is taken before the underscores are appended, so it names the first of the
        // two bytes standing for the unit. The text "a" followed by U+1F600 gives the five bytes
        // "a____" with units at offsets 1 and 3.
        auto unit = [&](uint16_t u) {
            p.unicode.emplace_back(p.bytes.size(), u);
            p.bytes += "__";
        };
        // Code points past the 16-bit range take a surrogate pair, so four placeholder bytes. For
        // U+1F600 the remainder is 0xF600: its high bits 0x3D give 0xD83D, and its low ten bits
        // 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            unit(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            unit(static_cast<uint16_t>(cp));
        }
    }
    pieces_.push_back(std::move(p));
    return *this;
}

// The object's code doubles as its one-byte placeholder in the text, so it must fit in a char.
// That byte gives the object a position there, which lay_out records as it appends the byte.
Paragraph& Paragraph::add_object(ObjectSpec spec, const RunStyle& style) {
    Piece p{};
    p.kind = Piece::kObject;
    p.bytes = std::string(1, static_cast<char>(spec.code));
    p.object = std::move(spec);
    p.style = style;
    pieces_.push_back(std::move(p));
    return *this;
}

Table& Paragraph::add_table(short left, short top, const RunStyle& style) {
    Piece p{};
    p.kind = Piece::kTable;
    p.bytes = std::string(1, static_cast<char>(c_object::kTable));
    p.object.code = c_object::kTable;
    p.style = style;
    // The table sits behind a shared pointer, so the reference returned stays good when pieces_
    // grows, and lay_out can queue the same table in its list of pending ones without copying the
    // cells.
    p.table = std::make_shared<Table>();
    p.table->left_ = left;
    p.table->top_ = top;
    pieces_.push_back(std::move(p));
    return *pieces_.back().table;
}

// A picture is passed by file reference, not by content: the object's data are the raw bytes of
// the FSRef followed by share_count as four little-endian bytes, and file_flag marks the data as
// such.
Paragraph& Paragraph::add_picture(const FSRef& file, short width, short height, long type_code,
                                  uint32_t share_count, const RunStyle& style) {
    ObjectSpec spec;
    spec.code = c_object::kInlinePicture;
    spec.hsize = width;
    spec.vsize = height;
    spec.file_flag = 1;
    spec.dest_image_type = type_code;
    spec.data.assign(reinterpret_cast<const char*>(&file), sizeof(FSRef));
    unsigned char count[4];
    tv::write_u32_le(count, share_count);
    spec.data.append(reinterpret_cast<const char*>(count), 4);
    return add_object(std::move(spec), style);
}

// A non-zero packed_size says the container is already deflated with zlib and will inflate to
// exactly that many bytes; build fails if it does not. With 0 the container is taken as it is and
// may be deflated later when its page is sealed.
Paragraph& Paragraph::add_graphic(std::string container, short width, short height, short top, short left,
                                  bool floating, const RunStyle& style, uint64_t packed_size) {
    ObjectSpec spec;
    spec.code = c_object::kGraphic;
    spec.hsize = width;
    spec.vsize = height;
    spec.top = top;
    spec.left = left;
    spec.floating = floating;
    spec.data = std::move(container);
    // Without data there is nothing to inflate, so a size given with an empty container is
    // dropped.
    spec.packed_size = spec.data.empty() ? 0 : packed_size;
    return add_object(std::move(spec), style);
}

// The reference mark goes into this paragraph's text, while the note's own text is filled in
// through the area returned. The area is shared with the assembler, which lays it out after the
// main text and then writes its start and length into the mark's object.
Area& Paragraph::add_note(int kind, const RunStyle& style) {
    Piece p{};
    p.kind = Piece::kNote;
    p.bytes = std::string(1, static_cast<char>(c_object::kNoteReference));
    p.object.code = c_object::kNoteReference;
    p.style = style;
    p.note = std::make_shared<Area>();
    p.note_kind = kind;
    pieces_.push_back(std::move(p));
    return *pieces_.back().note;
}

// An annotation takes no byte in the text. It marks the position between the pieces around it, so
// the order of the add calls decides where it is anchored.
Paragraph& Paragraph::add_annotation(const AnnotationSpec& spec) {
    Piece p{};
    p.kind = Piece::kAnnotation;
    p.annotation = spec;
    pieces_.push_back(std::move(p));
    return *this;
}

Cell& Table::add_cell(short top, short left, short bottom, short right) {
    cells_.emplace_back();
    cells_.back().rect = Rect{top, left, bottom, right};
    return cells_.back();
}

Table& Table::add_border(short x1, short y1, short x2, short y2, unsigned char type, unsigned char width,
                         uint32_t rgb, unsigned char hundredths) {
    borders_.push_back(Border{x1, y1, x2, y2, type, width, rgb, hundredths});
    return *this;
}

// Draws the outline of each cell the table has at the time of the call, so cells added later get
// none. Sides run left to right and top to bottom, so that an edge shared by two cells has the
// same end points from either side.
Table& Table::add_cell_borders(unsigned char type, unsigned char width, uint32_t rgb) {
    for (const Cell& c : cells_) {
        const Rect& r = c.rect;
        Border sides[4] = {{r.left, r.top, r.right, r.top, type, width, rgb},
                           {r.left, r.top, r.left, r.bottom, type, width, rgb},
                           {r.left, r.bottom, r.right, r.bottom, type, width, rgb},
                           {r.right, r.top, r.right, r.bottom, type, width, rgb}};
        for (const Border& b : sides) {
            // An edge already present is left alone, whether it came from a neighbour or from
            // add_border with another type or colour. With cells spanning 0 to 100 and 100 to 200
            // on one row, the line at x = 100 is added once. Edges that merely overlap, with
            // different end points, count as different.
            bool known = std::any_of(borders_.begin(), borders_.end(), [&](const Border& o) {
                return o.x1 == b.x1 && o.y1 == b.y1 && o.x2 == b.x2 && o.y2 == b.y2;
            });
            if (!known) borders_.push_back(b);
        }
    }
    return *this;
}

CofifBuilder::CofifBuilder(host_sel::callback_t callback) : callback_(callback) {}
CofifBuilder::~CofifBuilder() = default;

// Returns the index to put in RunStyle::font, counted from 0 in call order; write_style turns it
// into font_id. A name added twice gives two entries.
int CofifBuilder::add_font(std::string_view name, short font_id) {
    fonts_.emplace_back(std::string(name), font_id);
    return static_cast<int>(fonts_.size()) - 1;
}

// The newest page is the one still being filled: seal_pages lays out and drops the pages before
// it. A reference to a page must therefore not be used once a later page exists and seal_pages has
// run.
Page& CofifBuilder::add_page() {
    pages_.emplace_back();
    return pages_.back();
}

Area& CofifBuilder::add_header_footer(uint32_t section, uint32_t area_type, const Rect& frame) {
    headers_.push_back(HeaderFooter{section, area_type, frame, Area{}});
    return headers_.back().area;
}

void CofifBuilder::add_section(uint32_t first_page, std::vector<Column> columns) {
    sections_.push_back(Section{first_page, std::move(columns)});
}

void CofifBuilder::set_page_size(double width, double height) {
    width_ = width;
    height_ = height;
}

// Kept in the order top, left, bottom, right. The margin records in build are filled in another
// order, so they pick these by index.
void CofifBuilder::set_margins(double top, double left, double bottom, double right) {
    margins_[0] = top;
    margins_[1] = left;
    margins_[2] = bottom;
    margins_[3] = right;
}

void CofifBuilder::add_print_info(const cofif_print_info& info) { print_info_.push_back(info); }

// The section goes into a list parallel to text_boxes_, index for index. A box must be complete
// before seal_pages runs: one that holds only text and annotations is laid out there and its
// paragraphs let go, so later additions would not reach the document.
Area& CofifBuilder::add_text_box(uint32_t section) {
    text_boxes_.emplace_back();
    box_sections_.push_back(section);
    return text_boxes_.back();
}

void CofifBuilder::add_page_transition(int64_t page, const cofif_transition_info& info) {
    transitions_.emplace_back(page, info);
}

void CofifBuilder::add_bookmark(std::u16string heading, int64_t level, int64_t page) {
    bookmarks_.push_back(Bookmark{std::move(heading), level, page});
}

// Returns the list's id counted from 1, since 0 means no list: the first list is 1 and stands at
// lists_[0]. The same number goes into the paragraph records and the list entries.
long CofifBuilder::add_list(std::vector<ListLevel> levels, bool simple) {
    lists_.push_back(List{std::move(levels), simple});
    return static_cast<long>(lists_.size());
}

void CofifBuilder::set_summary(const Summary& summary) { summary_ = std::make_unique<Summary>(summary); }

// ---- assembly -----------------------------------------------------------

namespace {

// A measure: whole points in the high 16 bits, a fraction of `scale` below.
int32_t measure(double points, double scale) {
    // Floor rather than truncation keeps the fraction positive for negative measures. With a scale
    // of 100, 12.75 gives 12 and 75 (0x000C004B), and -1.5 gives -2 and 50 (0xFFFE0032). A scale
    // of 0 drops the fraction, so 12.75 becomes 0x000C0000.
    double whole = std::floor(points);
    long frac = std::lround((points - whole) * scale);
    // The fraction has to stay in the low 16 bits; a larger one would be mixed into the whole
    // points by the OR below. A fraction that rounds up to the full scale is not carried: 11.999
    // at a scale of 100 is 11 and 100.
    if (frac > 65535) frac = 65535;
    // The whole part is shifted as unsigned, because its sign bits are to fall off the top: -18
    // becomes 0xFFEE0000.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(whole)) << 16 |
                                static_cast<uint32_t>(frac));
}

// Font sizes use nearly the full 16 bits for the fraction: 10.5 points give 10 and 32768, since
// half of 65535 rounds up.
int32_t font_size_measure(double points) { return measure(points, 65535.0); }
int32_t hundredths_measure(double points) { return measure(points, 100.0); }

// The runs of an area: where each starts and its style. A long document
// repeats a few dozen styles over hundreds of thousands of runs, so each
// distinct style is kept once and the runs name it.
class StyleRuns {
  public:
    // Runs must be added in text order. A run lasts until the next one starts, so a run has no
    // length of its own.
    void add(uint32_t index, const RunStyle& style) { runs_.push_back({index, id_of(style)}); }
    size_t size() const { return runs_.size(); }
    bool empty() const { return runs_.empty(); }
    uint32_t index(size_t i) const { return runs_[i].index; }
    const RunStyle& style(size_t i) const { return distinct_[runs_[i].style]; }
    // Needs at least one run; close_area tests empty() before it asks.
    const RunStyle& back() const { return distinct_[runs_.back().style]; }
    // Swapping with empty containers gives the memory back at once, which clear() would not do.
    // Nothing can be read from the runs afterwards.
    void release() {
        std::vector<Run>().swap(runs_);
        std::vector<RunStyle>().swap(distinct_);
        std::unordered_map<Key, uint32_t, KeyHash>().swap(ids_);
    }

  private:
    struct Run {
        uint32_t index;
        uint32_t style;  // into distinct_
    };
    // A style's fields bit for bit: styles that write the same record are
    // one (0 and -0, or two NaNs, are told apart as their bytes are).
    using Key = std::array<uint64_t, 11>;
    // Widens the fields into eleven 64-bit words so that styles can be compared and hashed as one
    // array. A field added to RunStyle and written by write_style must be added here too, or two
    // styles differing in that field alone would be merged.
    static Key key_of(const RunStyle& r) {
        uint64_t size = 0;
        uint32_t spacing = 0;
        // The floating-point fields are copied bit by bit. Comparing them as numbers would make 0
        // equal to -0 and a NaN unequal to itself, so a NaN style would be stored anew for each
        // run.
        std::memcpy(&size, &r.size, sizeof r.size);
        std::memcpy(&spacing, &r.char_spacing, sizeof r.char_spacing);
        return {uint64_t(int64_t(r.font)),
                size,
                r.face,
                r.rgb,
                r.background,
                spacing,
                r.scaling,
                r.ext_face,
                r.colour_type,
                uint64_t(r.annot_type),
                uint64_t(r.annot_index)};
    }
    uint32_t id_of(const RunStyle& r) {
        Key k = key_of(r);
        // Most runs take the style of the run before.
        if (!runs_.empty() && key_of(distinct_[runs_.back().style]) == k) return runs_.back().style;
        // A new key is given the next free place in distinct_, and the style is pushed there just
        // after, so that a map value and its index in distinct_ stay in step. A key already known
        // keeps its first index.
        auto [it, added] = ids_.try_emplace(k, static_cast<uint32_t>(distinct_.size()));
        if (added) distinct_.push_back(r);
        return it->second;
    }
    // Looked up for every run not in the style of the one before: hashed
    // (a tree of these keys was a quarter of sealing the pages).
    struct KeyHash {
        // Each word is mixed into the running value, so the order of the words counts: two styles
        // with the same numbers in different fields hash apart as a rule. A collision costs time
        // but merges nothing, as the map still compares whole keys.
        size_t operator()(const Key& k) const {
            uint64_t h = 0x9E3779B97F4A7C15ull;
            for (uint64_t w : k) {
                h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
                h *= 0xBF58476D1CE4E5B9ull;
            }
            return size_t(h ^ (h >> 31));
        }
    };
    std::vector<Run> runs_;
    std::vector<RunStyle> distinct_;
    std::unordered_map<Key, uint32_t, KeyHash> ids_;
};

// Where a paragraph starts in its area's text, in bytes, with a copy of its style. The copy lets
// the description go before the records are written, as happens with sealed pages.
struct ParaRec {
    uint32_t start;
    ParagraphStyle style;
};

// An object placed in some area's text. Its index in Assembler::objects, plus one, becomes its
// block number, so the list is appended to and never reordered.
struct ObjectRec {
    ObjectSpec spec;
    uint32_t position;
    uint32_t area_type;
    uint32_t section;
    Rect cell{0, 0, 0, 0};
    uint32_t table_no = 0;  // table placeholders: their table; in cells: the cell's table
    std::shared_ptr<Area> note;
    int note_kind = 0;
    // Non-zero: spec.data holds the data deflated, and this is their size.
    uint64_t packed_size = 0;
};

// An annotation's place in the text that anchors it: the byte offset there and the page number
// lay_out was given.
struct AnchorRec {
    AnnotationSpec spec;
    uint32_t position;
    int64_t page;
};

// The text of one area while it is laid out.
struct AreaText {
    uint32_t type = c_area::kMainText;
    uint32_t section = 1;
    Rect cell{0, 0, 0, 0};
    long table_no = 0;
    std::string text;
    StyleRuns styles;
    std::vector<ParaRec> paragraphs;
    // Offset of each two-byte placeholder in text, with the UTF-16 unit that belongs there.
    std::vector<std::pair<int64_t, uint16_t>> unicode;
    std::vector<AnchorRec> anchors;
    std::vector<size_t> objects;                 // indexes into the document's object list
    std::vector<std::array<int64_t, 4>> labels;  // start, length, list id, level
    // The lists its labels and paragraphs name, in id order; set by
    // make_area, which lets the paragraphs go.
    std::vector<int64_t> list_ids;
};

// A table met during layout. Its number is its index in Assembler::tables plus one and is also
// written in the object marking its place, so a table must keep its index from the moment it is
// queued.
struct PendingTable {
    std::shared_ptr<Table> table;  // null once `record` holds the table made
    uint32_t number;
    uint32_t area_type;
    uint32_t section;
    std::string record;  // the 76-byte table record, its cells' areas made
};

// Allocates the document's blocks and turns areas into records. It owns each handle and pointer it
// makes until keep() is called or the handles are taken; otherwise its destructor disposes of
// them. The first failure is remembered and later allocations return null at once, so a caller can
// make several blocks and test them together.
class Assembler {
  public:
    Assembler(host_sel::callback_t cb, const std::vector<std::pair<std::string, short>>& fonts)
        : cb_(cb), fonts_(fonts) {}
    ~Assembler() {
        if (!keep_) release_all();
    }

    long error() const { return error_; }
    void keep() { keep_ = true; }

    // ---- blocks ----
    char** handle(size_t size) {
        // After one failure nothing more is allocated, and the first error code is the one
        // reported.
        if (error_) return nullptr;
        char** h = NewHandleClear(static_cast<Size>(size));
        if (h == nullptr) {
            fail();
            return nullptr;
        }
        handles_.push_back(h);
        return h;
    }
    // The handle is exactly as large as the bytes given, and the block sizes carry the counts of
    // texts and names. A size of 0 still makes a handle, so an empty text differs from a failed
    // one, which gives null.
    char** handle_with(const void* bytes, size_t size) {
        char** h = handle(size);
        if (h && size && *h) std::memcpy(*h, bytes, size);
        return h;
    }
    char* pointer(size_t size) {
        if (error_) return nullptr;
        char* p = NewPtrClear(static_cast<Size>(size));
        if (p == nullptr) {
            fail();
            return nullptr;
        }
        pointers_.push_back(p);
        return p;
    }
    // An iterator object (36 bytes) in a handle, over `count` records.
    char** iterator(size_t record_size, const std::string& records, size_t count) {
        char** it = handle(c_iterator_object::kObjectSize);
        // `records` must hold at least record_size * count bytes. If one of the two handles cannot
        // be made, the other is still on the list and goes when the assembler does.
        char** recs = handle_with(records.data(), record_size * count);
        if (!it || !recs) return nullptr;
        init_header(reinterpret_cast<unsigned char*>(*it), recs, record_size);
        return it;
    }
    // The same with the records written in place by `fill(records)`.
    template <class Fill>
    char** iterator(size_t record_size, size_t count, Fill fill) {
        char** it = handle(c_iterator_object::kObjectSize);
        char** recs = handle(record_size * count);
        if (!it || !recs) return nullptr;
        // The block comes cleared, so `fill` needs to write just the fields that differ from zero.
        // It is not called for zero records.
        if (count && *recs) fill(reinterpret_cast<unsigned char*>(*recs));
        init_header(reinterpret_cast<unsigned char*>(*it), recs, record_size);
        return it;
    }
    // Points an iterator at its records and sets it before the first one. The records handle may
    // be null, as for the two summary holders, which use no records of this kind.
    void init_header(unsigned char* p, char** records, size_t record_size) {
        tv::store_ptr(p + c_interface_handler_class::kRecordsOff, records);
        tv::store_le<int64_t>(p + c_interface_handler_class::kRecSizeOff, static_cast<int64_t>(record_size));
        tv::store_ptr(p + c_interface_handler_class::kCallbackOff, cb_);
        tv::store_le<uint32_t>(p + c_interface_handler_class::kIndexOff, 0);
    }

    // Inflates data deflated whole into `out`, which takes exactly `size`.
    bool unpack(const std::string& packed, char* out, size_t size) {
        uLongf got = static_cast<uLongf>(size);
        // zlib sets `got` to the bytes really written. Data that inflate to more than `size` fail
        // in uncompress, and data that inflate to less fail the second test, so the block is
        // either filled exactly or the build stops.
        if (uncompress(reinterpret_cast<Bytef*>(out), &got, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())) != Z_OK ||
            got != size) {
            error_ = tv_err::kBadBlock;
            return false;
        }
        return true;
    }

    // ---- laying out areas ----
    // With `take_objects`, the area goes once laid out: its objects' data
    // (a drawing's container, megabytes for a map) are moved, not copied.
    void lay_out(const Area& area, AreaText& at, const Page* page_end, int64_t page_no,
                 bool take_objects = false);
    void close_area(AreaText& at);
    bool make_area(AreaText& at, unsigned char* rec, uint32_t block_no);
    void write_style(const StyleRuns& runs, size_t i, unsigned char* record) const;

    std::vector<ObjectRec> objects;
    // Both grow while areas are laid out, since a cell may hold a table and a note may hold
    // objects. A reference or iterator into either list does not outlast a call to lay_out.
    std::vector<PendingTable> tables;
    std::vector<std::pair<std::shared_ptr<Area>, size_t>> notes;  // note text, object index

  private:
    void fail() {
        // MemError can report no error although the allocation gave null. A code other than 0 is
        // set even then, because error_ is also the flag that stops further allocations.
        OSErr e = MemError();
        error_ = e != noErr ? e : tv_err::kBadBlock;
    }
    void release_all() {
        release(handles_);
        for (char* p : pointers_) DisposePtr(p);
        pointers_.clear();
    }

  public:
    // The handles made so far, which the caller then owns (see release).
    std::vector<char**> take_handles() { return std::exchange(handles_, {}); }
    // Takes handles made by another assembler: kept or released with its own.
    void adopt(std::vector<char**>& handles) {
        // The source list is emptied, so each handle has a single owner and is disposed of once.
        handles_.insert(handles_.end(), handles.begin(), handles.end());
        handles.clear();
    }
    static void release(std::vector<char**>& handles) {
        for (char** h : handles) DisposeHandle(h);
        handles.clear();
    }

  private:
    host_sel::callback_t cb_;
    // A reference to the builder's own list, so the builder must outlive the assembler and no font
    // may be added meanwhile by reallocation-sensitive callers holding entries from it.
    const std::vector<std::pair<std::string, short>>& fonts_;
    std::vector<char**> handles_;
    std::vector<char*> pointers_;
    long error_ = 0;
    // Set when the finished document goes to the caller; the destructor then disposes of nothing.
    bool keep_ = false;
};

// Appends the area to `at`, paragraph by paragraph, each ended by a carriage return. Style runs,
// objects, labels, units and anchors are recorded at the current end of the text before their
// bytes are appended, so each offset names the first byte it covers. page_end is just tested for
// null: non-null asks for the closing page break.
void Assembler::lay_out(const Area& area, AreaText& at, const Page* page_end, int64_t page_no,
                        bool take_objects) {
    auto push_style = [&](const RunStyle& s) { at.styles.add(static_cast<uint32_t>(at.text.size()), s); };
    auto push_object = [&](const Paragraph::Piece& piece, uint32_t table_no, bool take = false) {
        ObjectRec o;
        // The source is const, yet its data are moved out: taking the objects is allowed only when
        // the caller drops the area next, as seal_pages does with a page. The pieces keep their
        // placeholder byte but no longer their data.
        if (take)
            o.spec = std::move(const_cast<ObjectSpec&>(piece.object));
        else
            o.spec = piece.object;
        o.position = static_cast<uint32_t>(at.text.size());
        o.area_type = at.type;
        o.section = at.section;
        if (at.type == c_area::kTableCell) o.cell = at.cell;
        // Inside a cell the object carries the number of the cell's table; elsewhere it carries
        // the number passed in, which is 0 for plain objects.
        o.table_no = at.type == c_area::kTableCell ? static_cast<uint32_t>(at.table_no) : table_no;
        // A table's own placeholder names the table it stands for, even when it stands in a cell
        // of another table.
        if (piece.kind == Paragraph::Piece::kTable) o.table_no = table_no;
        o.note = piece.note;
        o.note_kind = piece.note_kind;
        o.packed_size = o.spec.packed_size;  // deflated by the caller already
        objects.push_back(std::move(o));
        at.objects.push_back(objects.size() - 1);
        // Queues the note's text with the index of its mark. The text is laid out later by build,
        // so that it does not fall into the middle of the text being written here.
        if (piece.note) notes.emplace_back(piece.note, objects.size() - 1);
    };

    const auto& paragraphs = area.paragraphs();
    size_t count = paragraphs.size();
    // A page without paragraphs still gets one pass with a default style, as its page break needs
    // a paragraph to stand in. Any other area without paragraphs adds nothing and stays empty.
    for (size_t i = 0; i < count || (page_end && count == 0 && i == 0); ++i) {
        at.paragraphs.push_back(ParaRec{static_cast<uint32_t>(at.text.size()),
                                        i < count ? paragraphs[i].style() : ParagraphStyle{}});
        // Tells whether the paragraph has placed any byte. An empty run or an annotation leaves it
        // false, and the style in `last` then becomes the run for the paragraph mark.
        bool any_run = false;
        RunStyle last{};
        if (i < count) {
            for (const Paragraph::Piece& piece : paragraphs[i].pieces()) {
                switch (piece.kind) {
                    case Paragraph::Piece::kAnnotation:
                        at.anchors.push_back(
                            AnchorRec{piece.annotation, static_cast<uint32_t>(at.text.size()), page_no});
                        continue;
                    case Paragraph::Piece::kText:
                        // An empty run styles an empty paragraph's mark.
                        if (piece.bytes.empty()) {
                            if (!any_run) last = piece.style;
                            continue;
                        }
                        push_style(piece.style);
                        // The label's record takes the offset and length the label has in this
                        // area, with the list and level the paragraph has now. An empty label is
                        // passed over above and leaves no record.
                        if (piece.label)
                            at.labels.push_back({static_cast<int64_t>(at.text.size()),
                                                 static_cast<int64_t>(piece.bytes.size()),
                                                 paragraphs[i].style().list_id, paragraphs[i].style().level});
                        // Offsets within the piece become offsets within the area: a unit at 3 in
                        // a piece that starts at byte 10 is recorded at 13.
                        for (const auto& [off, unit] : piece.unicode)
                            at.unicode.emplace_back(static_cast<int64_t>(at.text.size() + off), unit);
                        at.text += piece.bytes;
                        break;
                    case Paragraph::Piece::kObject:
                    case Paragraph::Piece::kNote:
                        push_style(piece.style);
                        push_object(piece, 0, take_objects);
                        at.text += piece.bytes;
                        break;
                    case Paragraph::Piece::kTable: {
                        push_style(piece.style);
                        // Numbers count from 1 in the order in which tables are met, and 0 is left
                        // to mean no table.
                        uint32_t number = static_cast<uint32_t>(tables.size()) + 1;
                        tables.push_back(PendingTable{piece.table, number, at.type, at.section, {}});
                        ObjectSpec spec = piece.object;
                        spec.floating = piece.table->floating();
                        // A floating table's object stands at the table's
                        // place, as large as its cells reach.
                        if (spec.floating) {
                            const Table& t = *piece.table;
                            // Starting from the table's own corner gives a table without cells a
                            // size of 0. With a left edge of 72 and cells reaching 300, the object
                            // is 228 wide.
                            short right = t.left(), bottom = t.top();
                            for (const Cell& c : t.cells()) {
                                right = std::max(right, c.rect.right);
                                bottom = std::max(bottom, c.rect.bottom);
                            }
                            spec.left = t.left();
                            spec.top = t.top();
                            spec.hsize = static_cast<short>(right - t.left());
                            spec.vsize = static_cast<short>(bottom - t.top());
                        }
                        // The piece itself is const and may be shared with a description still in
                        // use, so the computed place and size go into a copy.
                        Paragraph::Piece copy = piece;
                        copy.object = spec;
                        push_object(copy, number);
                        at.text += piece.bytes;
                        break;
                    }
                }
                any_run = true;
                last = piece.style;
            }
        }
        // Each paragraph starts at least one run. Without it the mark of an empty paragraph would
        // take the style of the paragraph before.
        if (!any_run) push_style(last);
        // Every page ends with a page break before its last carriage return.
        if (page_end && i + 1 >= count) {
            // Only the last paragraph of a page gets the break: a page of "ab" and "cd" becomes
            // "ab", return, "cd", break, return. The break starts no run of its own and takes the
            // style in force.
            Paragraph::Piece brk{};
            brk.kind = Paragraph::Piece::kObject;
            brk.object.code = c_object::kPageBreak;
            brk.bytes = std::string(1, static_cast<char>(c_object::kPageBreak));
            push_object(brk, 0);
            at.text += brk.bytes;
        }
        at.text.push_back('\r');
    }
}

// Ends an area after its last lay_out. It adds a closing run at the end of the text, in the last
// style used, and makes sure of one paragraph record, so that even an empty area has a style and a
// paragraph. Text laid out after this would stand behind the closing run, which is why the main
// text is closed as late as possible.
void Assembler::close_area(AreaText& at) {
    RunStyle last = at.styles.empty() ? RunStyle{} : at.styles.back();
    at.styles.add(static_cast<uint32_t>(at.text.size()), last);
    if (at.paragraphs.empty()) at.paragraphs.push_back(ParaRec{0, ParagraphStyle{}});
}

// One 72-byte style record: run i of `runs`.
void Assembler::write_style(const StyleRuns& runs, size_t i, unsigned char* s) const {
    const RunStyle& st = runs.style(i);
    // A run whose font index is not in the list is written with font id 0, but its index is still
    // stored as it was.
    short font_id = 0;
    if (st.font >= 0 && static_cast<size_t>(st.font) < fonts_.size()) font_id = fonts_[st.font].second;
    tv::store_le<uint32_t>(s + c_style::kTextIndexOff, runs.index(i));
    tv::store_le<uint32_t>(s + c_style::kStyleOff, st.face);
    // The text colour goes into two slots, the older wide one and the rgb one, and both must be
    // changed together.
    tv::store_le<int64_t>(s + c_style::kColorOff, st.rgb);
    tv::store_le<int16_t>(s + c_style::kFontIdOff, font_id);
    tv::store_le<int32_t>(s + c_style::kFontSizeOff, font_size_measure(st.size));
    tv::store_le<uint32_t>(s + c_style::kRgbForeOff, st.rgb);
    tv::store_le<uint32_t>(s + c_style::kRgbBackOff, st.background);
    tv::store_le<int16_t>(s + c_style::kFontIndexOff, static_cast<int16_t>(st.font));
    tv::store_le<uint16_t>(s + c_style::kScalingOff, st.scaling);
    tv::store_le<float>(s + c_style::kCharSpacingOff, st.char_spacing);
    tv::store_le<uint32_t>(s + c_style::kExtStyleOff, st.ext_face);
    tv::store_le<uint32_t>(s + c_style::kColorTypeOff, st.colour_type);
    tv::store_le<int64_t>(s + c_style::kAnnotTypeOff, st.annot_type);
    tv::store_le<int64_t>(s + c_style::kAnnotIndexOff, st.annot_index);
}

// Fills one 200-byte area record from its laid-out text.
bool Assembler::make_area(AreaText& at, unsigned char* rec, uint32_t block_no) {
    // The closing paragraph start marks the end of the text.
    size_t paragraph_count = at.paragraphs.size();
    bool empty = at.text.empty();

    // The style records are written straight into their block: a long
    // document's runs are its largest records.
    const size_t style_count = at.styles.size();
    // The style, start and paragraph records are matched by position, so the order of the runs in
    // `at` is the order in the block.
    char** style_it = iterator(c_style::kRecordSize, style_count, [&](unsigned char* records) {
        for (size_t i = 0; i < style_count; ++i)
            write_style(at.styles, i, records + i * c_style::kRecordSize);
    });
    // The runs are freed before the null test, as they are of no more use whether or not the block
    // was made.
    at.styles.release();
    if (!style_it) return false;

    // Paragraph starts: one per paragraph, then the closing one; an empty
    // area has only the closing one.
    size_t starts = empty ? 1 : paragraph_count + 1;
    // For the text "ab", return, "cd", return there are two paragraphs and three starts: 0, 3 and
    // 6. Readers can take a paragraph's length as the difference to the next start, with no
    // special case for the last one.
    std::string ptobuf(starts * c_ptobuf::kRecordSize, '\0');
    for (size_t i = 0; i + 1 < starts; ++i) {
        unsigned char* p = reinterpret_cast<unsigned char*>(ptobuf.data()) + i * c_ptobuf::kRecordSize;
        tv::store_le<uint32_t>(p + c_ptobuf::kTextIndexOff, at.paragraphs[i].start);
        tv::store_le<uint32_t>(p + c_ptobuf::kPnumOff, static_cast<uint32_t>(i));
    }
    // The closing start holds the size of the text and leaves its paragraph number at 0. In an
    // empty area this is the single record, at 0.
    tv::store_le<uint32_t>(
        reinterpret_cast<unsigned char*>(ptobuf.data()) + (starts - 1) * c_ptobuf::kRecordSize,
        static_cast<uint32_t>(at.text.size()));

    // One record per paragraph, in the order of the starts, whose number field is the index into
    // these.
    std::string paras(paragraph_count * c_para::kRecordSize, '\0');
    std::vector<char**> tab_handles(paragraph_count, nullptr);
    for (size_t i = 0; i < paragraph_count; ++i) {
        unsigned char* p = reinterpret_cast<unsigned char*>(paras.data()) + i * c_para::kRecordSize;
        const ParagraphStyle& ps = at.paragraphs[i].style;
        // A scale of 0 keeps whole points only: an indent of 17.5 is stored as 17, and one of
        // -17.5 as -18. Line spacing alone keeps hundredths.
        tv::store_le<int32_t>(p + c_para::kLeftOff, measure(ps.left, 0));
        tv::store_le<int32_t>(p + c_para::kRightOff, measure(ps.right, 0));
        tv::store_le<int32_t>(p + c_para::kIndentOff, measure(ps.indent, 0));
        tv::store_le<int32_t>(p + c_para::kLineSpaceOff, hundredths_measure(ps.line_spacing));
        tv::store_le<int32_t>(p + c_para::kSpaceAfterOff, measure(ps.space_after, 0));
        tv::store_le<int32_t>(p + c_para::kSpaceBeforeOff, measure(ps.space_before, 0));
        // Tab stops go into a handle of their own, four bytes each. A paragraph without tabs keeps
        // a null pointer and a count of 0 from the cleared buffer.
        if (!ps.tabs.empty()) {
            std::string tabs(ps.tabs.size() * 4, '\0');
            for (size_t t = 0; t < ps.tabs.size(); ++t)
                tv::store_le<int32_t>(tabs.data() + t * 4, ps.tabs[t]);
            char** h = handle_with(tabs.data(), tabs.size());
            if (!h) return false;
            tv::store_ptr(p + c_para::kTabsOff, h);
            tv::store_le<uint16_t>(p + c_para::kTabCountOff, static_cast<uint16_t>(ps.tabs.size()));
        }
        tv::store_le<int64_t>(p + c_para::kListIdOff, ps.list_id);
        tv::store_le<int64_t>(p + c_para::kLevelOff, ps.level);
        p[c_para::kJustOff] = ps.justification;
        p[c_para::kLineSpaceFlagOff] = ps.exact_line_spacing ? 1 : 0;
        tv::store_le<int64_t>(p + c_para::kDropCapOff, ps.drop_cap_chars);
        tv::store_le<int64_t>(p + c_para::kDropCapOff + 8, ps.drop_cap_lines);
        if (!ps.borders.empty()) {
            // A pointer block: the writers count its entries by its size.
            char* b = pointer(ps.borders.size() * sizeof(paraborderinfo));
            if (!b) return false;
            for (size_t k = 0; k < ps.borders.size(); ++k) {
                unsigned char* e = reinterpret_cast<unsigned char*>(b) + k * sizeof(paraborderinfo);
                tv::store_le<uint32_t>(e, ps.borders[k].rgb);
                tv::store_le<int16_t>(e + 4, ps.borders[k].side);
                e[6] = ps.borders[k].spacing;
                e[7] = ps.borders[k].width;
            }
            tv::store_ptr(p + c_para::kBorderOff, b);
        }
    }

    // Each part goes once its block holds it, so that a long document's
    // text is not held twice at the end (the anchors are still looked at).
    char** ptobuf_it = iterator(c_ptobuf::kRecordSize, ptobuf, starts);
    std::string().swap(ptobuf);
    char** para_it = iterator(c_para::kRecordSize, paras, paragraph_count);
    std::string().swap(paras);
    // The offsets written above were taken from the text's size, so the text may be let go from
    // here on but not earlier.
    char** text = handle_with(at.text.data(), at.text.size());
    std::string().swap(at.text);
    if (!style_it || !ptobuf_it || !para_it || !text) return false;

    char** unicode = nullptr;
    if (!at.unicode.empty()) {
        // One record per placeholder, in text order, since pieces were appended in that order. An
        // area of plain bytes has a null pointer here instead of an empty block.
        std::string u(at.unicode.size() * cofif_unicode_data::kRecordSize, '\0');
        for (size_t i = 0; i < at.unicode.size(); ++i) {
            auto* r = reinterpret_cast<cofif_unicode_data*>(u.data() + i * cofif_unicode_data::kRecordSize);
            r->set_index(at.unicode[i].first);
            r->set_unit(at.unicode[i].second);
        }
        unicode = handle_with(u.data(), u.size());
        if (!unicode) return false;
        std::vector<std::pair<int64_t, uint16_t>>().swap(at.unicode);
    }

    // The area record is filled after its blocks exist, so a failed return above leaves it
    // untouched. Those blocks are on the assembler's list and are released with it.
    tv::store_le<uint32_t>(rec + c_block::kBlockNoOff, block_no);
    tv::store_le<uint32_t>(rec + c_block::kSectionNoOff, at.section);
    tv::store_le<uint32_t>(rec + c_block::kAreaTypeOff, at.type);
    tv::store_ptr(rec + c_area::kStyleOff, style_it);
    tv::store_ptr(rec + c_area::kPtobufOff, ptobuf_it);
    tv::store_ptr(rec + c_area::kParaOff, para_it);
    tv::store_ptr(rec + c_area::kTextOff, text);
    tv::store_ptr(rec + c_area::kUnicodeOff, unicode);
    auto* area = reinterpret_cast<c_area*>(rec);
    area->set_cell_no(&at.cell);
    area->set_table_no(at.table_no);
    // The paragraphs are in their records now; only the lists they name
    // are still asked.
    at.list_ids.clear();
    // Labels and paragraphs can name the same list, and many paragraphs do, so the ids are
    // gathered first and made unique after sorting: labels naming 3 and paragraphs naming 1 and 3
    // give 1 and 3. attach_list reads the result, and so must run after make_area.
    for (const auto& label : at.labels) at.list_ids.push_back(label[2]);
    for (const ParaRec& p : at.paragraphs)
        if (p.style.list_id > 0) at.list_ids.push_back(p.style.list_id);
    std::sort(at.list_ids.begin(), at.list_ids.end());
    at.list_ids.erase(std::unique(at.list_ids.begin(), at.list_ids.end()), at.list_ids.end());
    std::vector<ParaRec>().swap(at.paragraphs);
    return true;
}

// Fills one 204-byte annotation record.
bool fill_annotation(Assembler& a, unsigned char* r, const AnnotationSpec& spec, int64_t position,
                     int64_t page) {
    using namespace annotation_layout;
    tv::store_le<int64_t>(r + kPositionOff, position);
    tv::store_le<int64_t>(r + kRangeOff, spec.range);
    // Initials and author have fixed room in the record. What does not fit is cut off, and the
    // stored length is that of the cut text.
    size_t initials = std::min(spec.initials.size(), kInitialsMax);
    tv::store_le<int16_t>(r + kInitialsLenOff, static_cast<int16_t>(initials));
    std::memcpy(r + kInitialsOff, spec.initials.data(), initials);
    // The limit is in bytes while the author is in 16-bit units, so the count is halved again to
    // keep whole units. A name of three units is stored with a length of 6.
    size_t author = std::min(spec.author.size() * 2, kAuthorMax) / 2;
    tv::store_le<int16_t>(r + kAuthorLenOff, static_cast<int16_t>(author * 2));
    for (size_t i = 0; i < author; ++i) tv::store_le<uint16_t>(r + kAuthorOff + 2 * i, spec.author[i]);
    tv::store_le<int16_t>(r + kRectOff, spec.rect.top);
    tv::store_le<int16_t>(r + kRectOff + 2, spec.rect.left);
    tv::store_le<int16_t>(r + kRectOff + 4, spec.rect.bottom);
    tv::store_le<int16_t>(r + kRectOff + 6, spec.rect.right);
    tv::store_le<int64_t>(r + kPageOff, page);
    tv::store_le<uint32_t>(r + kKindOff, spec.kind);
    // The link's units go into their own handle. Without a link the slot keeps the null it has in
    // a cleared record, so callers must pass zeroed records.
    if (!spec.link.empty()) {
        std::string bytes(spec.link.size() * 2, '\0');
        for (size_t i = 0; i < spec.link.size(); ++i)
            tv::store_le<uint16_t>(bytes.data() + 2 * i, spec.link[i]);
        char** h = a.handle_with(bytes.data(), bytes.size());
        if (!h) return false;
        tv::store_ptr(r + kExtraOff, h);
    }
    return true;
}

// Print records are big-endian, unlike the little-endian records made elsewhere here. The order is
// top, left, bottom, right.
void write_rect_be(unsigned char* p, short top, short left, short bottom, short right) {
    tv::write_u16_be(p, static_cast<uint16_t>(top));
    tv::write_u16_be(p + 2, static_cast<uint16_t>(left));
    tv::write_u16_be(p + 4, static_cast<uint16_t>(bottom));
    tv::write_u16_be(p + 6, static_cast<uint16_t>(right));
}

// One property_struct: length, text, one run over the whole text.
bool fill_property(Assembler& a, unsigned char* p, const std::string& text, short font_id, short font_index) {
    using namespace summary_layout;
    // The text stands inside the fixed-size record, so anything past kPropTextMax is cut, and the
    // length written is the length kept.
    size_t n = std::min(text.size(), kPropTextMax);
    tv::store_le<int16_t>(p + kPropLengthOff, static_cast<int16_t>(n));
    std::memcpy(p + kPropTextOff, text.data(), n);
    if (n == 0) return true;
    // The run's leading bytes stay 0, so it starts at the first character and applies the
    // document's chosen font to all of the text. An empty property needs no run and keeps a null
    // pointer.
    unsigned char run[kRunSize] = {};
    tv::store_le<int16_t>(run + 8, font_id);
    tv::store_le<int16_t>(run + 10, font_index);
    char** h = a.handle_with(run, sizeof run);
    if (!h) return false;
    tv::store_ptr(p + kPropRunsOff, h);
    return true;
}

void fill_date(unsigned char* p, const int d[6]) {
    // tm_sec, tm_min, tm_hour, tm_mday, tm_mon (1-12), tm_year (full),
    // tm_wday (the day of the month, as the readers take it).
    int32_t tm[9] = {d[5], d[4], d[3], d[2], d[1], d[0], d[2], 0, 0};
    for (int i = 0; i < 9; ++i) tv::store_le<int32_t>(p + 4 * i, tm[i]);
}

// Fills one 76-byte table record and makes its cells' areas, laid out in
// `cell_areas`; `finish_cell(area, record)` adds what a cell's area record
// holds beyond its text (list data, anchors). Fails as make_area does.
template <class FinishCell>
bool make_table(Assembler& a, const PendingTable& pt, std::vector<AreaText>& cell_areas, unsigned char* rec,
                FinishCell finish_cell) {
    // Needs the description, so it must not be called for a table whose record was already made.
    // cell_areas must hold one closed area per cell, in the order of the table's cells.
    const Table& table = *pt.table;
    short width = 0, height = 0;
    for (const Cell& c : table.cells()) {
        // The furthest right and bottom edges of the cells, counted from 0 and not from the
        // table's own corner.
        width = std::max(width, c.rect.right);
        height = std::max(height, c.rect.bottom);
    }
    std::string frame(c_tableobject::kRecordSize, '\0');
    auto* fp = reinterpret_cast<unsigned char*>(frame.data());
    tv::store_le<int16_t>(fp + 0, table.left());
    tv::store_le<int16_t>(fp + 2, table.top());
    tv::store_le<int16_t>(fp + 4, width);
    tv::store_le<int16_t>(fp + 6, height);
    tv::store_le<int16_t>(fp + c_tableobject::kCellsOff, static_cast<int16_t>(table.cells().size()));
    tv::store_le<int16_t>(fp + c_tableobject::kBordersOff, static_cast<int16_t>(table.borders().size()));

    std::string cells(table.cells().size() * c_cellinfo::kRecordSize, '\0');
    // Cell records, cell areas and the cells of the description share one order, and a cell's
    // index is what ties its frame to its text.
    for (size_t c = 0; c < table.cells().size(); ++c) {
        const Cell& cell = table.cells()[c];
        auto* cp = reinterpret_cast<unsigned char*>(cells.data()) + c * c_cellinfo::kRecordSize;
        tv::store_le<uint32_t>(cp + c_cellinfo::kBackColorOff, cell.background_rgb);
        tv::store_le<int16_t>(cp + c_cellinfo::kLeftOff, cell.rect.left);
        tv::store_le<int16_t>(cp + c_cellinfo::kRightOff, cell.rect.right);
        tv::store_le<int16_t>(cp + c_cellinfo::kTopOff, cell.rect.top);
        tv::store_le<int16_t>(cp + c_cellinfo::kBottomOff, cell.rect.bottom);
        tv::store_le<int16_t>(cp + c_cellinfo::kFlagsOff, cell.flags);
        tv::store_le<int64_t>(cp + c_cellinfo::kHintOff, cell.header_footer_hint);
        cp[c_cellinfo::kPlacementOff] = cell.placement;
        cp[c_cellinfo::kVertTextOff] = cell.vertical;
        tv::store_le<uint32_t>(cp + c_cellinfo::kBackRgbOff, cell.background_rgb);
    }
    std::string borders(table.borders().size() * c_borderinfo::kRecordSize, '\0');
    for (size_t b = 0; b < table.borders().size(); ++b) {
        const Border& br = table.borders()[b];
        auto* bp = reinterpret_cast<unsigned char*>(borders.data()) + b * c_borderinfo::kRecordSize;
        tv::store_le<uint32_t>(bp + c_borderinfo::kColorOff, br.rgb);
        tv::store_le<uint32_t>(bp + c_borderinfo::kRgbOff, br.rgb);
        tv::store_le<int16_t>(bp + c_borderinfo::kStartXOff, br.x1);
        tv::store_le<int16_t>(bp + c_borderinfo::kStartYOff, br.y1);
        tv::store_le<int16_t>(bp + c_borderinfo::kEndXOff, br.x2);
        tv::store_le<int16_t>(bp + c_borderinfo::kEndYOff, br.y2);
        bp[c_borderinfo::kTypeOff] = br.type;
        bp[c_borderinfo::kWidthOff] = br.width;
        bp[c_borderinfo::kWidthHundredthsOff] = br.hundredths;
    }
    // All four are asked for before any is tested. A failure in one makes the later ones null as
    // well, and what was made goes with the assembler.
    char** frame_it = a.iterator(c_tableobject::kRecordSize, frame, 1);
    char** cell_it = a.iterator(c_cellinfo::kRecordSize, cells, table.cells().size());
    char** border_it = a.iterator(c_borderinfo::kRecordSize, borders, table.borders().size());
    char** cell_area_handle = a.handle(table.cells().size() * c_area::kRecordSize);
    if (!frame_it || !cell_it || !border_it || !cell_area_handle) return false;
    for (size_t c = 0; c < cell_areas.size(); ++c) {
        unsigned char* arec = reinterpret_cast<unsigned char*>(*cell_area_handle) + c * c_area::kRecordSize;
        // make_area comes first because finish_cell reads the list ids it gathers. Block numbers
        // of cells start again from 1 in each table.
        if (!a.make_area(cell_areas[c], arec, static_cast<uint32_t>(c + 1)) ||
            !finish_cell(cell_areas[c], arec))
            return false;
    }
    // The record itself is written last, when all its cells are made, so a table that fails leaves
    // it as it was.
    tv::store_le<uint32_t>(rec + c_block::kBlockNoOff, pt.number);
    tv::store_le<uint32_t>(rec + c_block::kSectionNoOff, pt.section);
    tv::store_le<uint32_t>(rec + c_block::kAreaTypeOff, pt.area_type);
    tv::store_ptr(rec + c_table::kTableInfoOff, frame_it);
    tv::store_ptr(rec + c_table::kCellInfoOff, cell_it);
    tv::store_ptr(rec + c_table::kBorderInfoOff, border_it);
    tv::store_ptr(rec + c_table::kCellAreasOff, cell_area_handle);
    tv::store_le<uint32_t>(rec + c_table::kTableNoOff, pt.number);
    return true;
}

}  // namespace

// The main text of the pages sealed so far, with the objects, tables and
// notes they placed (what the assembler's layout holds).
struct CofifBuilder::Impl {
    // Left open between seals: later pages are appended to it, and build closes it after the
    // notes.
    AreaText main;
    std::vector<ObjectRec> objects;
    std::vector<PendingTable> tables;
    std::vector<std::pair<std::shared_ptr<Area>, size_t>> notes;
    // Per text box so far: its text laid out (null for one that places
    // objects, laid out with the document's other areas).
    std::vector<std::unique_ptr<AreaText>> boxes;
    // The blocks of the tables made so far (PendingTable::record), which
    // the build's document takes.
    std::vector<char**> handles;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // If the builder goes away without a build, the tables made early are released here. build
    // empties this list through adopt, so nothing is then left to release.
    ~Impl() { Assembler::release(handles); }
    // The drawings' containers of a long document are most of what its
    // sealed pages hold, and they deflate to a fifth or less: they wait
    // deflated, and are delivered so (nuvik::pci_packed_header) for the
    // host's picture calls to inflate in their handles as a writer reaches
    // them. Other data are inflated straight into their handles at the
    // build. zlib, which the reading engine maps anyway, rather than a
    // library of its own that only packing loads.
    static constexpr size_t kWorthPacking = 512;
    static std::string& data_of(ObjectRec& o) { return o.spec.data; }
    static bool worth_packing(ObjectRec& o) {
        const size_t n = data_of(o).size();
        // Data already deflated are left alone. The lower bound also guarantees the four bytes
        // that pack reads as a magic number, and the upper one keeps sizes within 32 bits.
        return o.packed_size == 0 && n >= kWorthPacking && n <= UINT32_MAX;
    }
    static void pack(ObjectRec& o, unsigned threads) {
        if (worth_packing(o)) pack(data_of(o), o.packed_size, threads);
    }
    static void pack(std::string& data, uint64_t& packed_size, unsigned threads) {
        constexpr size_t kInChunks = 256u << 10;
        // Two ways to leave packed data. A container with the picture magic gets a header that
        // holds its size, and packed_size stays 0, so build copies it as it is. Other data get no
        // header and a non-zero packed_size, so build inflates them.
        uint32_t magic = 0;
        std::memcpy(&magic, data.data(), sizeof magic);
        const size_t head = magic == nuvik::kPciMagic ? sizeof(nuvik::pci_packed_header) : 0;
        std::string packed;
        if (data.size() >= kInChunks) {
            // A map's container (megabytes) on as many threads as read the
            // pages once they are read.
            if (!nuvik::chunk_deflater::deflate(reinterpret_cast<const unsigned char*>(data.data()),
                                                data.size(), 1, threads, head, &packed) ||
                packed.size() - head >= data.size() - data.size() / 4)
                return;
        } else {
            // Deflated into a buffer left uncleared (only the pages
            // written are touched), then copied at its size.
            uLongf n = compressBound(static_cast<uLong>(data.size()));
            const auto buffer = std::make_unique_for_overwrite<Bytef[]>(n);
            if (nuvik::thread_deflater::compress(buffer.get(), &n,
                                                 reinterpret_cast<const Bytef*>(data.data()),
                                                 static_cast<uLong>(data.size()), 1) != Z_OK ||
                n >= data.size() - data.size() / 4)
                return;
            packed.reserve(head + n);
            packed.append(head, '\0');
            packed.append(reinterpret_cast<const char*>(buffer.get()), n);
        }
        // The room for the header was left at the front when the data were packed, so it can be
        // written in place.
        if (head) {
            const nuvik::pci_packed_header ph{nuvik::kPciPackedMagic, 0, data.size()};
            std::memcpy(packed.data(), &ph, sizeof ph);
        } else {
            packed_size = data.size();
        }
        // The object changes in this last step alone. Each return above it leaves both the data
        // and packed_size as they were.
        data.swap(packed);
    }

    // A sealed page's objects deflated on a thread of their own while the
    // feed makes the next page, rather than on the feed's thread after each
    // page (a held document's maps: a sixth of the feed). One page's batch
    // at a time: the next seal takes it back before it hands on its own, so
    // no more is held unpacked than one page's while the feed goes on.
    class Packer {
      public:
        struct Job {
            size_t index;  // in the sealed objects
            std::string data;
            uint64_t packed_size;
        };
        explicit Packer(unsigned threads) : threads_(threads) {}
        Packer(const Packer&) = delete;
        Packer& operator=(const Packer&) = delete;
        // A batch still in work is finished before the thread ends, because run looks at stop_
        // again only when it is no longer busy. Its result is dropped along with jobs_, so finish
        // must come first if the data are wanted.
        ~Packer() {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            wake_.notify_all();
            if (thread_.joinable()) thread_.join();
        }
        // Hands a batch on; false (the batch left with the caller) when no
        // thread could be started.
        bool start(std::vector<Job>& jobs) {
            // The thread is started with the first batch and kept for later ones. When it cannot
            // be started, the jobs have not been swapped yet and the caller still holds their
            // data.
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    return false;
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The previous batch must have been taken back by finish, which leaves jobs_
                // empty. Otherwise the swap would hand old data to the caller and pull the list
                // from under the thread.
                jobs_.swap(jobs);
                busy_ = true;
            }
            wake_.notify_all();
            return true;
        }
        // Waits for the batch handed on, and puts each object's data back.
        void finish(std::vector<ObjectRec>& objects) {
            // Returns at once when no batch was handed on. Until this has run, the objects in the
            // batch hold no data, so it must come before anything reads or moves the object list.
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return !busy_; });
            for (Job& j : jobs_) put_back(objects, j);
            jobs_.clear();
        }

        static void put_back(std::vector<ObjectRec>& objects, Job& j) {
            data_of(objects[j.index]) = std::move(j.data);
            objects[j.index].packed_size = j.packed_size;
        }

      private:
        void run() {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return stop_ || busy_; });
                if (!busy_) return;
                // The jobs are worked on without the lock, so that start's caller is not held up.
                // This is sound because start and finish do not touch jobs_ while busy_ is set.
                lock.unlock();
                // A job that fails (memory) keeps its data as it was.
                for (Job& j : jobs_) {
                    try {
                        pack(j.data, j.packed_size, threads_);
                    } catch (const std::bad_alloc&) {
                    }
                }
                lock.lock();
                // Cleared under the lock after the last job, so that finish, once awake, sees the
                // packed data complete.
                busy_ = false;
                done_.notify_all();
            }
        }

        const unsigned threads_;
        std::mutex mutex_;
        std::condition_variable wake_, done_;
        std::vector<Job> jobs_;
        bool busy_ = false, stop_ = false;
        std::thread thread_;
    };
    std::unique_ptr<Packer> packer;  // held documents on several threads

    // Makes the records of a sealed page's table whose cells hold nothing
    // but text in no list and anchor nothing (what the build would make of
    // it, in the same numbers), and lets its description go: a long
    // document's tables are otherwise held twice, as description and
    // records, at the build's end. Other tables wait for the build.
    static void make_plain(Assembler& a, PendingTable& pt, std::vector<char**>& handles) {
        // One paragraph in a list, or one piece other than unlabelled text, leaves the whole table
        // to the build. Text alone also means that the layout below appends no table, object or
        // note, so `pt`, which refers into the assembler's list, stays valid.
        for (const Cell& cell : pt.table->cells())
            for (const Paragraph& p : cell.paragraphs()) {
                if (p.style().list_id > 0) return;
                for (const Paragraph::Piece& piece : p.pieces())
                    if (piece.kind != Paragraph::Piece::kText || piece.label) return;
            }
        std::vector<AreaText> cells;
        cells.reserve(pt.table->cells().size());
        for (const Cell& cell : pt.table->cells()) {
            AreaText& at = cells.emplace_back();
            at.type = c_area::kTableCell;
            at.section = pt.section;
            at.cell = cell.rect;
            at.table_no = pt.number;
            // Section, cell frame and table number are set as build sets them for other tables, so
            // it makes no difference to the record when it is made.
            a.lay_out(cell, at, nullptr, 1);
            a.close_area(at);
        }
        std::string record(c_table::kRecordSize, '\0');
        auto no_more = [](AreaText&, unsigned char*) { return true; };
        // When a block cannot be made, the table keeps its description and no record, and build
        // will make it again. The blocks made so far stay with the assembler and go with it.
        if (!make_table(a, pt, cells, reinterpret_cast<unsigned char*>(record.data()), no_more)) return;
        // Layout makes no handles and earlier tables' handles have been taken, so those on the
        // assembler's list here belong to this table.
        std::vector<char**> made = a.take_handles();
        handles.insert(handles.end(), made.begin(), made.end());
        pt.record = std::move(record);
        // An empty pointer is the sign that `record` is to be used, so it is reset after the
        // record is in place.
        pt.table.reset();
    }

    // Lends the lists to an assembler so that layout goes on appending where it stopped, and the
    // indexes and table numbers continue across seals. take_back must follow, or the sealed
    // objects would go with the assembler.
    void lend(Assembler& a) {
        a.objects = std::move(objects);
        a.tables = std::move(tables);
        a.notes = std::move(notes);
    }
    void take_back(Assembler& a) {
        objects = std::move(a.objects);
        tables = std::move(a.tables);
        notes = std::move(a.notes);
    }
};

namespace {
// Whether laying the area out places nothing but text (no object, table or
// note, which take numbers in the document's order of areas).
bool only_text(const Area& area) {
    // Annotations pass, as they take no number and no byte. An area without paragraphs passes too.
    for (const Paragraph& p : area.paragraphs())
        for (const Paragraph::Piece& piece : p.pieces())
            if (piece.kind != Paragraph::Piece::kText && piece.kind != Paragraph::Piece::kAnnotation)
                return false;
    return true;
}
}  // namespace

void CofifBuilder::seal_pages() {
    // Lays out what is complete so that its description can be let go. The last page stays, as it
    // may still be filled; so there is work only with two pages or more, or with text boxes added
    // since the last seal.
    if (pages_.size() < 2 && text_boxes_.size() == (sealed_ ? sealed_->boxes.size() : 0)) return;
    if (!sealed_) sealed_ = std::make_unique<Impl>();
    // The batch in work refers to objects by index, and its data must be back in place before the
    // list is lent to the assembler below.
    if (sealed_->packer) sealed_->packer->finish(sealed_->objects);
    Assembler a(callback_, fonts_);
    sealed_->lend(a);
    std::vector<Impl::Packer::Job> jobs;
    while (pages_.size() > 1) {
        const size_t first = a.objects.size();
        const size_t first_table = a.tables.size();
        // Pages are numbered from 1 across all seals, by the count that build also starts from.
        // Objects are moved rather than copied because the page is dropped next.
        a.lay_out(pages_.front(), sealed_->main, &pages_.front(), static_cast<int64_t>(++sealed_pages_),
                  true);
        pages_.pop_front();
        for (size_t i = first; i < a.objects.size(); ++i) {
            ObjectRec& o = a.objects[i];
            // With one thread the packing is done here. With more, the data move into a batch and
            // the object stays empty until the packer gives them back; `i` remains right because
            // objects are only appended.
            if (packing_threads_ < 2)
                Impl::pack(o, packing_threads_);
            else if (Impl::worth_packing(o))
                jobs.push_back({i, std::move(Impl::data_of(o)), o.packed_size});
        }
        // Stops at the first failed allocation. The error is not reported from here, and the
        // tables left over keep their descriptions for build to make.
        for (size_t t = first_table; t < a.tables.size() && a.error() == 0; ++t)
            Impl::make_plain(a, a.tables[t], sealed_->handles);
    }
    // A positioned page's text is all in text boxes: their descriptions
    // (a few hundred bytes a run) would otherwise wait for the build.
    for (size_t k = sealed_->boxes.size(); k < text_boxes_.size(); ++k) {
        std::unique_ptr<AreaText> box;
        if (only_text(text_boxes_[k])) {
            box = std::make_unique<AreaText>();
            box->type = c_area::kTextBox;
            box->section = box_sections_[k];
            a.lay_out(text_boxes_[k], *box, nullptr, 1);
            a.close_area(*box);
            std::deque<Paragraph>().swap(text_boxes_[k].paragraphs_);
        }
        // A null entry is stored for a box with objects, so that this list and text_boxes_ keep
        // the same indexes. It also marks the box as looked at, so the next seal starts after it.
        sealed_->boxes.push_back(std::move(box));
    }
    // Must come before the batch is handed on or put back, as both refer to positions in the
    // sealed list.
    sealed_->take_back(a);
    if (jobs.empty()) return;
    if (!sealed_->packer) sealed_->packer = std::make_unique<Impl::Packer>(packing_threads_);
    // Without a thread the batch is still here: it is packed on this thread and put back at once.
    if (!sealed_->packer->start(jobs)) {
        for (Impl::Packer::Job& j : jobs) {
            Impl::pack(j.data, j.packed_size, packing_threads_);
            Impl::Packer::put_back(sealed_->objects, j);
        }
    }
}

char** CofifBuilder::build(long* error) {
    // Owns each block from here on, so any early return below releases what was made, the tables
    // made while sealing included.
    Assembler a(callback_, fonts_);
    auto done = [&](char** doc) {
        // A null document without a recorded error still reports a code, so the caller never sees
        // 0 together with null.
        if (error) *error = doc ? 0 : (a.error() ? a.error() : tv_err::kBadBlock);
        if (doc) a.keep();
        return doc;
    };
    // The pages sealed earlier count too. This total is the page given to annotations in notes and
    // the page count in the root.
    const size_t page_count = sealed_pages_ + pages_.size();

    // Main text: the pages, then the notes' texts.
    std::vector<AreaText> areas;
    areas.emplace_back();
    std::vector<std::unique_ptr<AreaText>> sealed_boxes;
    if (sealed_) {
        if (sealed_->packer) {
            // Waits for the last batch, so that the sealed objects have their data again, and then
            // ends the thread.
            sealed_->packer->finish(sealed_->objects);
            sealed_->packer.reset();
        }
        areas.back() = std::move(sealed_->main);
        sealed_boxes = std::move(sealed_->boxes);
        // The handles have to change owner before the sealed state is destroyed below, since its
        // destructor would dispose of those still on its list.
        a.adopt(sealed_->handles);
        sealed_->lend(a);
        sealed_.reset();
    }
    // The notes placed so far, from `laid` on, laid out after the main text.
    size_t laid = 0;
    auto lay_out_notes = [&] {
        // Taken anew in each call, because `areas` grows between the two calls and may have moved
        // its elements.
        AreaText& main = areas.front();
        // The bound is read on each turn, so a note placed within another note's text is laid out
        // in the same pass. `laid` is kept outside, so the second call goes on where the first
        // stopped.
        for (; laid < a.notes.size(); ++laid) {
            uint32_t start = static_cast<uint32_t>(main.text.size());
            a.lay_out(*a.notes[laid].first, main, nullptr, static_cast<int64_t>(page_count));
            // The length includes the closing carriage return: a note of 8 characters added when
            // the main text has 500 bytes gets start 500 and length 9.
            uint32_t length = static_cast<uint32_t>(main.text.size()) - start;
            std::string data(note_layout::kSize, '\0');
            tv::store_le<int64_t>(data.data() + note_layout::kStartOff, start);
            tv::store_le<int64_t>(data.data() + note_layout::kLengthOff, length);
            const size_t object = a.notes[laid].second;
            data[note_layout::kKindOff] =
                static_cast<char>(object < a.objects.size() ? a.objects[object].note_kind : 0);
            a.objects[object].spec.data = data;
            // The data just written are plain bytes. A packed size left over would make the object
            // step try to inflate them.
            a.objects[object].packed_size = 0;
        }
    };
    {
        AreaText& main = areas.back();
        // These are the pages not sealed, usually the last one. Their text follows the sealed
        // text, and their numbers go on from the sealed count. The objects are copied, as the
        // description stays with the builder.
        for (size_t p = 0; p < pages_.size(); ++p)
            a.lay_out(pages_[p], main, &pages_[p], static_cast<int64_t>(sealed_pages_ + p + 1));
        lay_out_notes();
    }
    for (const HeaderFooter& hf : headers_) {
        areas.emplace_back();
        // The caller's type and frame are used as given. An annotation in a header is recorded for
        // page 1.
        areas.back().type = hf.type;
        areas.back().section = hf.section;
        areas.back().cell = hf.frame;
        a.lay_out(hf.area, areas.back(), nullptr, 1);
        a.close_area(areas.back());
    }

    for (size_t k = 0; k < text_boxes_.size(); ++k) {
        areas.emplace_back();
        // A box sealed earlier is already closed and is taken over as it is. A null entry or an
        // index past the list means that the box is laid out here.
        if (k < sealed_boxes.size() && sealed_boxes[k]) {
            areas.back() = std::move(*sealed_boxes[k]);
            sealed_boxes[k].reset();
            continue;
        }
        areas.back().type = c_area::kTextBox;
        areas.back().section = box_sections_[k];
        a.lay_out(text_boxes_[k], areas.back(), nullptr, 1);
        a.close_area(areas.back());
    }

    // Tables, in placeholder order; cells may add further tables.
    std::vector<std::vector<AreaText>> cell_areas;
    for (size_t t = 0; t < a.tables.size(); ++t) {
        // A copy, because laying out the cells can append to a.tables and move its elements. The
        // loop's bound is read each time, so tables found inside cells get their turn too.
        PendingTable pt = a.tables[t];
        // Added for tables already made as well, so that cell_areas[t] always belongs to
        // a.tables[t].
        cell_areas.emplace_back();
        if (!pt.table) continue;  // made when its page was sealed
        for (const Cell& cell : pt.table->cells()) {
            AreaText at;
            at.type = c_area::kTableCell;
            at.section = pt.section;
            at.cell = cell.rect;
            at.table_no = pt.number;
            a.lay_out(cell, at, nullptr, 1);
            a.close_area(at);
            cell_areas[t].push_back(std::move(at));
        }
    }
    // A note whose mark stands in a cell has its text after the others:
    // cells are laid out last.
    lay_out_notes();
    a.close_area(areas.front());

    // Annotation texts: one area of type 8 when any area anchors one.
    AreaText notes_area;
    notes_area.type = c_area::kAnnotations;
    std::vector<std::pair<AnchorRec, int64_t>> pool;  // anchor, start in the annotation area
    auto collect = [&](AreaText& at) {
        for (const AnchorRec& anchor : at.anchors) {
            // Each annotation's text is a paragraph of the common area. Its start there is kept
            // beside the anchor, as the annotation is recorded twice: with its place in the
            // anchoring text, and with its place here.
            int64_t start = static_cast<int64_t>(notes_area.text.size());
            RunStyle marker;
            marker.font = anchor.spec.font;
            notes_area.styles.add(static_cast<uint32_t>(start), marker);
            notes_area.styles.add(static_cast<uint32_t>(start), marker);
            notes_area.paragraphs.push_back(ParaRec{static_cast<uint32_t>(start), ParagraphStyle{}});
            notes_area.text += anchor.spec.text;
            notes_area.text.push_back('\r');
            pool.emplace_back(anchor, start);
        }
    };
    // Body areas come first, then the cells in table order. This order sets the order of the
    // annotation records. Tables made while sealing anchor nothing and add no entry.
    for (AreaText& at : areas) collect(at);
    for (auto& cells : cell_areas)
        for (AreaText& at : cells) collect(at);
    bool have_annotations = !pool.empty();
    if (have_annotations) a.close_area(notes_area);

    // Area records.
    size_t area_count = areas.size() + (have_annotations ? 1 : 0);
    // The block holds the main text, the headers and footers, the text boxes and then the
    // annotation area if there is one. The areas of cells are not here but in their tables'
    // records.
    char** area_handle = a.handle(area_count * c_area::kRecordSize);
    if (!area_handle) return done(nullptr);
    // List data of an area that uses lists: the lists it names, under
    // their document-wide ids, and its own label records. Only those: a copy
    // of every list in every such area grew with lists times areas, and the
    // writers, which make ids unique across areas, kept each copy apart.
    auto attach_list = [&](const AreaText& at, unsigned char* rec) -> bool {
        std::vector<size_t> named;
        for (int64_t id : at.list_ids)
            if (id > 0 && static_cast<size_t>(id) <= lists_.size())
                named.push_back(static_cast<size_t>(id - 1));
        if (named.empty()) return true;
        using namespace list_layout;
        char** data = a.handle(kSize);
        char** entries = a.handle(named.size() * kEntrySize);
        std::string label_bytes(at.labels.size() * kLabelSize, '\0');
        // Each label record is the four numbers lay_out gathered: start, length, list id and
        // level, eight bytes each.
        for (size_t i = 0; i < at.labels.size(); ++i)
            for (size_t f = 0; f < 4; ++f)
                tv::store_le<int64_t>(label_bytes.data() + i * kLabelSize + 8 * f, at.labels[i][f]);
        char** labels = a.handle_with(label_bytes.data(), label_bytes.size());
        if (!data || !entries || !labels) return false;
        for (size_t k = 0; k < named.size(); ++k) {
            const size_t l = named[k];
            const List& list = lists_[l];
            char** levels = a.handle(list.levels.size() * kLevelSize);
            if (!levels) return false;
            for (size_t v = 0; v < list.levels.size(); ++v) {
                const ListLevel& lv = list.levels[v];
                char** text = a.handle_with(lv.text.data(), lv.text.size());
                if (!text) return false;
                unsigned char* e = reinterpret_cast<unsigned char*>(*levels) + v * kLevelSize;
                tv::store_le<int16_t>(e + kLevelNumberOff, static_cast<int16_t>(v));
                tv::store_le<uint16_t>(e + kLevelFormatOff, lv.format);
                tv::store_le<int64_t>(e + kLevelStartOff, lv.start);
                tv::store_ptr(e + kLevelTextOff, text);
                tv::store_le<uint16_t>(e + kLevelFollowOff, lv.follow);
                tv::store_le<uint16_t>(e + kLevelJustOff, lv.justification);
            }
            unsigned char* e = reinterpret_cast<unsigned char*>(*entries) + k * kEntrySize;
            // The entry carries the document-wide id, not its position in this area: an area that
            // uses lists 1 and 3 has two entries with the ids 1 and 3.
            tv::store_le<int64_t>(e + kEntryIdOff, static_cast<int64_t>(l + 1));
            tv::store_ptr(e + kEntryLevelsOff, levels);
            tv::store_le<int16_t>(e + kEntryLevelCountOff, static_cast<int16_t>(list.levels.size()));
            e[kEntrySimpleOff] = list.simple ? 1 : 0;
        }
        tv::store_le<int64_t>(*data + kCountOff, static_cast<int64_t>(named.size()));
        tv::store_ptr(*data + kEntriesOff, entries);
        tv::store_ptr(*data + kLabelsOff, labels);
        tv::store_ptr(rec + c_area::kListOff, data);
        return true;
    };
    auto anchors_handle = [&](const AreaText& at) -> char** {
        // Null means both no anchors and a failure, so callers test the anchors for emptiness
        // before they call.
        if (at.anchors.empty()) return nullptr;
        std::string recs(at.anchors.size() * annotation_layout::kSize, '\0');
        char** h = a.handle_with(recs.data(), recs.size());
        if (!h) return nullptr;
        for (size_t i = 0; i < at.anchors.size(); ++i)
            if (!fill_annotation(a, reinterpret_cast<unsigned char*>(*h) + i * annotation_layout::kSize,
                                 at.anchors[i].spec, at.anchors[i].position, at.anchors[i].page))
                return nullptr;
        return h;
    };
    for (size_t i = 0; i < areas.size(); ++i) {
        unsigned char* rec = reinterpret_cast<unsigned char*>(*area_handle) + i * c_area::kRecordSize;
        // The order matters: attach_list needs the ids that make_area gathers. The anchors survive
        // make_area and can still be read after it.
        if (!a.make_area(areas[i], rec, static_cast<uint32_t>(i + 1)) || !attach_list(areas[i], rec))
            return done(nullptr);
        if (!areas[i].anchors.empty()) {
            char** h = anchors_handle(areas[i]);
            if (!h) return done(nullptr);
            tv::store_ptr(rec + c_area::kAnnotationOff, h);
        }
    }
    if (have_annotations) {
        unsigned char* rec =
            reinterpret_cast<unsigned char*>(*area_handle) + areas.size() * c_area::kRecordSize;
        // This area comes last, so its block number is one past the other areas. Its text is made
        // of annotation paragraphs, so no list data are attached.
        if (!a.make_area(notes_area, rec, static_cast<uint32_t>(areas.size() + 1))) return done(nullptr);
        std::string recs(pool.size() * annotation_layout::kSize, '\0');
        char** h = a.handle_with(recs.data(), recs.size());
        if (!h) return done(nullptr);
        for (size_t i = 0; i < pool.size(); ++i)
            if (!fill_annotation(a, reinterpret_cast<unsigned char*>(*h) + i * annotation_layout::kSize,
                                 pool[i].first.spec, pool[i].second, pool[i].first.page))
                return done(nullptr);
        tv::store_ptr(rec + c_area::kAnnotationOff, h);
    }

    // Table records.
    char** table_handle = nullptr;
    if (!a.tables.empty()) {
        table_handle = a.handle(a.tables.size() * c_table::kRecordSize);
        if (!table_handle) return done(nullptr);
        for (size_t t = 0; t < a.tables.size(); ++t) {
            const PendingTable& pt = a.tables[t];
            unsigned char* rec = reinterpret_cast<unsigned char*>(*table_handle) + t * c_table::kRecordSize;
            if (!pt.table) {
                // Holds pointers to blocks made during sealing, which adopt has handed to this
                // assembler.
                std::memcpy(rec, pt.record.data(), c_table::kRecordSize);
                continue;
            }
            // Adds to a cell's area what the areas of the body get in the loop above: its list
            // data and its anchors.
            auto finish_cell = [&](AreaText& at, unsigned char* arec) {
                if (!attach_list(at, arec)) return false;
                if (at.anchors.empty()) return true;
                char** h = anchors_handle(at);
                if (!h) return false;
                tv::store_ptr(arec + c_area::kAnnotationOff, h);
                return true;
            };
            if (!make_table(a, pt, cell_areas[t], rec, finish_cell)) return done(nullptr);
        }
    }

    // Object records.
    char** object_handle = nullptr;
    if (!a.objects.empty()) {
        object_handle = a.handle(a.objects.size() * c_object::kRecordSize);
        if (!object_handle) return done(nullptr);
        for (size_t i = 0; i < a.objects.size(); ++i) {
            const ObjectRec& o = a.objects[i];
            auto* obj = reinterpret_cast<c_object*>(*object_handle + i * c_object::kRecordSize);
            // Block numbers count from 1 in the order the objects were placed, which is the index
            // a note was queued with plus one.
            obj->set_block_no(static_cast<uint32_t>(i + 1));
            obj->set_section_no(o.section);
            obj->set_area_type(o.area_type);
            // 0 for an object in body text, the table's own number for a table's placeholder, and
            // the enclosing table's number for other objects in a cell.
            obj->set_table_no(o.table_no);
            obj->set_text_buffer_location(o.position);
            obj->set_object_type(o.spec.code);
            obj->set_hsize(o.spec.hsize);
            obj->set_vsize(o.spec.vsize);
            obj->set_top_left(o.spec.top, o.spec.left);
            obj->set_base(o.spec.floating ? 1 : 0);
            obj->set_h_resolution(o.spec.h_resolution);
            obj->set_v_resolution(o.spec.v_resolution);
            obj->set_FSSpec_flag(o.spec.file_flag);
            obj->set_dest_image_type(o.spec.dest_image_type);
            obj->setdatetimeflags(o.spec.date_time_flags);
            obj->setpictbit(o.spec.pict_bit);
            obj->setpictheight(o.spec.pict_height);
            obj->setpictwidth(o.spec.pict_width);
            obj->set_cell_no(&o.cell);
            if (!o.spec.data.empty()) {
                // Packed data are inflated straight into a handle of their full size. A picture
                // container with a packed header has a packed size of 0 here and is copied still
                // deflated.
                char** data = o.packed_size ? a.handle(o.packed_size)
                                            : a.handle_with(o.spec.data.data(), o.spec.data.size());
                if (!data) return done(nullptr);
                if (o.packed_size && !a.unpack(o.spec.data, *data, o.packed_size)) return done(nullptr);
                // The record block may not move while it is written: it is
                // a fresh handle, but re-take the address to be safe.
                obj = reinterpret_cast<c_object*>(*object_handle + i * c_object::kRecordSize);
                obj->set_object_hndl(data);
                std::string().swap(a.objects[i].spec.data);  // the handle holds it now
            }
        }
    }

    // Fonts.
    std::string font_recs(fonts_.size() * c_font::kRecordSize, '\0');
    std::vector<char**> names;
    for (size_t f = 0; f < fonts_.size(); ++f) {
        // The name has no terminator; the handle's size is its length.
        char** name = a.handle_with(fonts_[f].first.data(), fonts_[f].first.size());
        if (!name) return done(nullptr);
        auto* fp = reinterpret_cast<unsigned char*>(font_recs.data()) + f * c_font::kRecordSize;
        tv::store_ptr(fp + c_font::kNameOff, name);
        tv::store_le<int16_t>(fp + c_font::kIdOff, fonts_[f].second);
    }
    char** font_it = a.iterator(c_font::kRecordSize, font_recs, fonts_.size());
    if (!font_it) return done(nullptr);

    // Column blocks, one per section.
    std::vector<Section> sections = sections_;
    // Without sections the document is one section from page 1, with a single column as wide as
    // the page less its left and right margins: 612 points with margins of 72 give 468.
    if (sections.empty()) sections.push_back(Section{1, {Column{width_ - margins_[1] - margins_[3], 0, 0}}});
    char** columns_handle = a.handle(sections.size() * c_vw_col_info::kBlockSize);
    if (!columns_handle) return done(nullptr);
    for (size_t s = 0; s < sections.size(); ++s) {
        std::string cols(sections[s].columns.size() * c_vw_col_info::kColumnRecordSize, '\0');
        for (size_t c = 0; c < sections[s].columns.size(); ++c) {
            auto* cp = reinterpret_cast<unsigned char*>(cols.data()) + c * c_vw_col_info::kColumnRecordSize;
            tv::store_le<int32_t>(cp + c_vw_col_info::kWidthOff, measure(sections[s].columns[c].width, 0));
            tv::store_le<int32_t>(cp + c_vw_col_info::kBeforeGapOff,
                                  measure(sections[s].columns[c].gap_before, 0));
            tv::store_le<int32_t>(cp + c_vw_col_info::kAfterGapOff,
                                  measure(sections[s].columns[c].gap_after, 0));
        }
        char** recs = a.handle_with(cols.data(), cols.size());
        if (!recs) return done(nullptr);
        unsigned char* block =
            reinterpret_cast<unsigned char*>(*columns_handle) + s * c_vw_col_info::kBlockSize;
        a.init_header(block, recs, c_vw_col_info::kColumnRecordSize);
        // Sections are numbered from 1 in the order they were added, the same numbers that areas
        // and objects carry.
        tv::store_le<uint32_t>(block + c_block::kSectionNoOff, static_cast<uint32_t>(s + 1));
        tv::store_le<uint32_t>(block + c_vw_col_info::kPageNoOff, sections[s].first_page);
    }

    // Page setup: the print record and the margins.
    char** print = a.handle(tprint::kSize);
    if (!print) return done(nullptr);
    {
        auto* pp = reinterpret_cast<unsigned char*>(*print);
        tv::write_u16_be(pp + tprint::kVersionOff, 3);
        tv::write_u16_be(pp + tprint::kVResOff, 72);
        tv::write_u16_be(pp + tprint::kHResOff, 72);
        // The rectangles take whole points at 72 to the inch, so a page 595.28 wide is stored as
        // 595. Page and paper are given the same size, with no unprintable edge.
        short h = static_cast<short>(std::lround(height_)), w = static_cast<short>(std::lround(width_));
        write_rect_be(pp + tprint::kPageRectOff, 0, 0, h, w);
        write_rect_be(pp + tprint::kPaperRectOff, 0, 0, h, w);
    }

    c_print_info* print_info = nullptr;
    if (!print_info_.empty()) {
        char* block = a.pointer(c_iterator_object::kObjectSize);
        std::string recs(print_info_.size() * sizeof(cofif_print_info), '\0');
        std::memcpy(recs.data(), print_info_.data(), recs.size());
        char** rh = a.handle_with(recs.data(), recs.size());
        if (!block || !rh) return done(nullptr);
        // The header's record size has to agree with the structures copied into the block, since
        // the iterator steps through them by it.
        a.init_header(reinterpret_cast<unsigned char*>(block), rh, c_print_info::kRecordSize);
        print_info = reinterpret_cast<c_print_info*>(block);
    }

    // Slide transitions: records in call order, each page naming its own.
    c_presentation* presentation = nullptr;
    if (!transitions_.empty()) {
        char* block = a.pointer(c_presentation::kSize);
        char* pages = a.pointer(c_iterator_object::kObjectSize);
        char* infos = a.pointer(c_iterator_object::kObjectSize);
        std::string page_recs(transitions_.size() * sizeof(cofif_page_transition), '\0');
        std::string info_recs(transitions_.size() * sizeof(cofif_transition_info), '\0');
        for (size_t i = 0; i < transitions_.size(); ++i) {
            // The second number points to the transition record made in the same turn, counted
            // from 1. Transitions for pages 4 and 7 give the pairs (4, 1) and (7, 2).
            cofif_page_transition pt{transitions_[i].first, static_cast<int64_t>(i + 1)};
            std::memcpy(page_recs.data() + i * sizeof pt, &pt, sizeof pt);
            std::memcpy(info_recs.data() + i * sizeof(cofif_transition_info), &transitions_[i].second,
                        sizeof(cofif_transition_info));
        }
        char** ph = a.handle_with(page_recs.data(), page_recs.size());
        char** ih = a.handle_with(info_recs.data(), info_recs.size());
        // Tested together before any is used. Both record lists hang from the presentation block,
        // so it is of no use without all of them.
        if (!block || !pages || !infos || !ph || !ih) return done(nullptr);
        a.init_header(reinterpret_cast<unsigned char*>(pages), ph, c_page_transition::kRecordSize);
        a.init_header(reinterpret_cast<unsigned char*>(infos), ih, c_transition_info::kRecordSize);
        presentation = reinterpret_cast<c_presentation*>(block);
        presentation->SetPageTransition(reinterpret_cast<c_page_transition*>(pages));
        presentation->SetTransitionInfo(reinterpret_cast<c_transition_info*>(infos));
    }

    // Table of contents: the bookmarks and the contents' own text document.
    c_table_of_contents* contents = nullptr;
    if (!bookmarks_.empty()) {
        char* block = a.pointer(c_table_of_contents::kSize);
        char* marks = a.pointer(c_iterator_object::kObjectSize);
        char* text_doc = a.pointer(c_textdocument::kSize);
        char** recs = a.handle(bookmarks_.size() * sizeof(cofif_bookmark_data));
        char** toc_print = a.handle(tprint::kSize);
        if (!block || !marks || !text_doc || !recs || !toc_print) return done(nullptr);
        for (size_t i = 0; i < bookmarks_.size(); ++i) {
            // The heading is stored as little-endian 16-bit units without a terminator, in a
            // handle twice as large as its count of units.
            std::string name(bookmarks_[i].heading.size() * 2, '\0');
            for (size_t c = 0; c < bookmarks_[i].heading.size(); ++c)
                tv::store_le<uint16_t>(name.data() + 2 * c, bookmarks_[i].heading[c]);
            char** nh = a.handle_with(name.data(), name.size());
            if (!nh) return done(nullptr);
            cofif_bookmark_data d{static_cast<int64_t>(i + 1), nh, bookmarks_[i].level,
                                  static_cast<int64_t>(i),     0,  bookmarks_[i].page};
            std::memcpy(*recs + i * sizeof d, &d, sizeof d);
        }
        a.init_header(reinterpret_cast<unsigned char*>(marks), recs, c_bookmark::kRecordSize);
        // The contents' text document gets its own copy of the print record, so the two documents
        // do not share one block. The main record must therefore be filled before this point.
        std::memcpy(*toc_print, *print, tprint::kSize);
        auto* td = reinterpret_cast<c_textdocument*>(text_doc);
        // The margins are passed as top, bottom, left, right, while margins_ holds them as top,
        // left, bottom, right; hence the indexes 0, 2, 1, 3.
        docmargins tm{hundredths_measure(margins_[0]), hundredths_measure(margins_[2]),
                      hundredths_measure(margins_[1]), hundredths_measure(margins_[3])};
        td->setdocmargins(&tm);
        td->setprintinfo(reinterpret_cast<THPrint>(toc_print));
        contents = reinterpret_cast<c_table_of_contents*>(block);
        contents->Init();
        contents->SetBookmark(reinterpret_cast<c_bookmark*>(marks));
        contents->SetTextDocument(td);
    }

    // Summary and document summary.
    char** summary_holder = nullptr;
    char** doc_summary_holder = nullptr;
    if (summary_) {
        using namespace summary_layout;
        const Summary& s = *summary_;
        char** rec = a.handle(kSize);
        summary_holder = a.handle(c_summary_info::kSize);
        if (!rec || !summary_holder) return done(nullptr);
        // The order fixes the place of each property in the record, as the k-th text goes to k
        // times the property size.
        const std::string* texts[5] = {&s.title, &s.subject, &s.author, &s.keywords, &s.comments};
        for (size_t k = 0; k < 5; ++k)
            if (!fill_property(a, reinterpret_cast<unsigned char*>(*rec) + k * kPropertySize, *texts[k],
                               s.font_id, s.font_index))
                return done(nullptr);
        fill_date(reinterpret_cast<unsigned char*>(*rec) + kDateOff[0], s.created);
        fill_date(reinterpret_cast<unsigned char*>(*rec) + kDateOff[1], s.saved);
        // The holder is an iterator in form only: its header has no records and a record size of
        // 0, and the summary record hangs from a field of its own.
        a.init_header(reinterpret_cast<unsigned char*>(*summary_holder), nullptr, 0);
        tv::store_ptr(reinterpret_cast<unsigned char*>(*summary_holder) + c_summary_info::kRecordOff, rec);

        char** drec = a.handle(kDocSize);
        doc_summary_holder = a.handle(c_doc_summary_info::kSize);
        if (!drec || !doc_summary_holder) return done(nullptr);
        const std::string* dtexts[3] = {&s.category, &s.manager, &s.company};
        for (size_t k = 0; k < 3; ++k)
            if (!fill_property(a, reinterpret_cast<unsigned char*>(*drec) + k * kPropertySize, *dtexts[k],
                               s.font_id, s.font_index))
                return done(nullptr);
        a.init_header(reinterpret_cast<unsigned char*>(*doc_summary_holder), nullptr, 0);
        tv::store_ptr(reinterpret_cast<unsigned char*>(*doc_summary_holder) + c_doc_summary_info::kRecordOff,
                      drec);
    }

    // The root.
    char** doc_handle = a.handle(c_cofifdata::kSize);
    if (!doc_handle) return done(nullptr);
    auto* doc = reinterpret_cast<c_cofifdata*>(*doc_handle);
    doc->set_call_back_function(callback_);
    docmargins m{hundredths_measure(margins_[0]), hundredths_measure(margins_[2]),
                 hundredths_measure(margins_[1]), hundredths_measure(margins_[3])};
    c_textdocument* td = doc->textdocument();
    td->setdocmargins(&m);
    td->setprintinfo(reinterpret_cast<THPrint>(print));
    // The count of fonts matches the font iterator made above, duplicates included, since runs
    // refer to fonts by index.
    td->set_page_font_num(static_cast<long>(page_count), static_cast<long>(fonts_.size()));
    td->setfilterreturnflags(return_flags_);
    auto font_h = reinterpret_cast<c_font**>(font_it);
    auto object_h = reinterpret_cast<c_object**>(object_handle);
    auto table_h = reinterpret_cast<c_table**>(table_handle);
    auto area_h = reinterpret_cast<c_area**>(area_handle);
    auto cols_h = reinterpret_cast<c_vw_col_info**>(columns_handle);
    auto sum_h = reinterpret_cast<c_summary_info**>(summary_holder);
    auto dsum_h = reinterpret_cast<c_doc_summary_info**>(doc_summary_holder);
    // The setters take the address of each handle. Objects, tables and summaries that the document
    // does not have are passed as null handles.
    doc->set_cofifdata_font(&font_h);
    doc->set_cofifdata_object(&object_h);
    doc->set_cofifdata_table(&table_h);
    doc->set_cofifdata_area(&area_h);
    doc->set_cofifdata_vw_cols(&cols_h);
    doc->set_cofifdata_summary(&sum_h);
    doc->set_cofifdata_docsummary(&dsum_h);
    doc->set_print_info(print_info);
    doc->set_presentation(presentation);
    doc->set_table_of_contents(contents);
    doc->set_filter_type(filter_type_);
    // Success tells the assembler to keep its blocks, so they now belong to the caller, who gets
    // them through this one handle.
    return done(doc_handle);
}

}  // namespace cofif_build
