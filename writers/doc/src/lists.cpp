// List tables: one list (LSTF with its LVLs) and one list override (LFO) per
// document-wide list id, built from the cofif list data and the level
// records the label cutting collected; list paragraphs then name their LFO.
#include <algorithm>
#include <cstring>

#include "frame/byte_order.h"
#include "text/file_types.h"
#include "text/script_unicode.h"
#include "word_internal.h"
#include "wordprep/wordprep.h"

namespace wordbin {
namespace {

using namespace list_layout;
constexpr uint8_t kBullet = 23;
constexpr int kLevels = 9;

// The size starts at 0, so a call that sets nothing makes the loops over the handle run zero
// times.
long size_of(callback_t cb, char** h) {
    long size = 0;
    cofif_ourgethandlesize(cb, h, &size);
    return size;
}

// The list data of an area, or null.
char** list_data(callback_t cb, const uint8_t* area) {
    // The size test has to come first: the count is read through the handle only once the block is
    // known to hold the whole header.
    char** data = tv::load_ptr<char**>(area + c_area::kListOff);
    if (size_of(cb, data) < static_cast<long>(kSize) || tv::read_i64_le(*data + kCountOff) <= 0)
        return nullptr;
    return data;
}

// Calls `visit(area)` for every document area and every table cell area.
template <class Visit>
void each_area(callback_t cb, c_cofifdata* document, Visit visit) {
    // Areas come before table cells, and this order decides the numbering, since collect numbers
    // lists as it meets them. The handle is dereferenced again for each record, so no block
    // pointer is carried across a visit; the record count is taken once, before the first visit.
    c_area** areas = nullptr;
    document->get_area(&areas);
    auto ah = reinterpret_cast<char**>(areas);
    for (long i = 0, n = size_of(cb, ah) / static_cast<long>(c_area::kRecordSize); i < n; ++i)
        visit(reinterpret_cast<uint8_t*>(*ah) + i * c_area::kRecordSize);
    c_table** tables = nullptr;
    document->get_table(&tables);
    auto th = reinterpret_cast<char**>(tables);
    for (long t = 0, n = size_of(cb, th) / static_cast<long>(c_table::kRecordSize); t < n; ++t) {
        char** cells = tv::load_ptr<char**>(*th + t * c_table::kRecordSize + c_table::kCellAreasOff);
        for (long i = 0, m = size_of(cb, cells) / static_cast<long>(c_area::kRecordSize); i < m; ++i)
            visit(reinterpret_cast<uint8_t*>(*cells) + i * c_area::kRecordSize);
    }
}

// One list entry of the cofif with its levels.
struct Level {
    // The level's own zero-based number. collect matches levels by it and not by their position in
    // the vector.
    int16_t number;
    uint8_t format;
    int64_t start;
    // Raw bytes in the label font's encoding, where values below 9 stand for level numbers;
    // convert turns them into UTF-16.
    std::string text;
    uint8_t follow;
    uint8_t alignment;
};
struct ListEntry {
    int64_t id;
    bool simple;
    std::vector<Level> levels;
};

// Trusts neither count alone: the number of levels is the smaller of what the handle holds and
// what the entry states, with a negative statement taken as 0 and nine as the ceiling. An entry
// stating 12 with room for 10 yields 9. Texts are copied, so the result does not depend on the
// handles afterwards.
ListEntry read_entry(callback_t cb, const uint8_t* e) {
    ListEntry entry{tv::read_i64_le(e + kEntryIdOff), e[kEntrySimpleOff] != 0, {}};
    char** levels = tv::load_ptr<char**>(e + kEntryLevelsOff);
    const long held = size_of(cb, levels) / static_cast<long>(kLevelSize);
    const long count = std::min<long>(held, std::max<int16_t>(0, tv::read_i16_le(e + kEntryLevelCountOff)));
    for (long v = 0; v < count && v < kLevels; ++v) {
        const uint8_t* l = reinterpret_cast<uint8_t*>(*levels) + v * kLevelSize;
        Level level{tv::read_i16_le(l + kLevelNumberOff),
                    l[kLevelFormatOff],
                    tv::read_i64_le(l + kLevelStartOff),
                    {},
                    l[kLevelFollowOff],
                    static_cast<uint8_t>(l[kLevelJustOff] & 3)};
        char** text = tv::load_ptr<char**>(l + kLevelTextOff);
        // An empty text is skipped, so its handle is not dereferenced.
        if (long n = size_of(cb, text)) level.text.assign(*text, static_cast<size_t>(n));
        entry.levels.push_back(std::move(level));
    }
    return entry;
}

// A level's label look: its own properties, and none of the others set
// off. Readers lay the paragraph mark's look under a label's, and the
// mark takes the look of the paragraph's last run: a clause ending in
// struck or inserted text (a redline's) numbered in red, struck through
// or underlined.
Bytes label_sprms(const SprmTemplate& t, const cofif_style_record& label) {
    using namespace char_entry;
    const auto* run = reinterpret_cast<const uint8_t*>(&label);
    Bytes b = character_sprms(t, run);
    const uint32_t face = tv::read_u32_le(run + c_style::kStyleOff);
    if (!(face & c_style::kBold)) t.put_value(b, kBold, 0);
    if (!(face & c_style::kItalic)) t.put_value(b, kItalic, 0);
    if (!(face & c_style::kStrikeThrough)) t.put_value(b, kStrike, 0);
    // One property covers both kinds of underline, so it is cleared only when neither bit is set.
    if (!(face & (c_style::kUnderline | c_style::kDoubleUnderline))) t.put_value(b, kUnderline, 0);
    // Only the low 24 bits hold the colour. A black label states its colour outright, since
    // leaving it out would let the paragraph mark's colour show through.
    if ((tv::read_u32_le(run + c_style::kRgbForeOff) & 0xFFFFFF) == 0) {
        t.put_value(b, kColourIndex, 1);  // black
        t.put_value(b, kColour, 0);
    }
    return b;
}

}  // namespace

// Works in two passes over the areas. The first gives each distinct list id a place in ids_ and
// appends its records to the tables; the second replaces the ids in the paragraphs by those
// places. It changes the document in place, so it is meant to run once: a second run would look up
// the new numbers as if they were source ids. The table getters below depend on its results.
long ListTables::collect(callback_t cb, c_cofifdata* document, char** labels,
                         const std::vector<FontEntry>& fonts, const Templates& templates) {
    unicode_iorec converters[kConverterCount] = {};
    // A failure is not returned at once: the first pass still runs, with bullets in place of high
    // bytes, and rc is returned after the converters are disposed.
    long rc = create_unicode_converters(cb, converters);
    // The level records the cutting collected, by (list, level).
    std::vector<list_paragraph_record> records;
    for (long i = 0, n = size_of(cb, labels) / static_cast<long>(sizeof(list_paragraph_record)); i < n; ++i) {
        list_paragraph_record r;
        std::memcpy(&r, *labels + i * sizeof r, sizeof r);
        records.push_back(r);
    }
    // A negative level matches any level of the list; the first match wins. The pointers returned
    // stay valid because records no longer grows.
    auto record_of = [&](int64_t id, int level) -> const list_paragraph_record* {
        for (const list_paragraph_record& r : records)
            if (r.list_id == id && (level < 0 || r.level_no == level)) return &r;
        return nullptr;
    };
    // Turns label bytes into UTF-16 units. Bytes below 9 are level placeholders and pass
    // unchanged, because the search for number positions further down relies on finding them.
    auto convert = [&](const std::string& bytes, int16_t font_id, int16_t font_index) {
        std::u16string units;
        const bool symbol = font_index >= 0 && static_cast<size_t>(font_index) < fonts.size() &&
                            fonts[static_cast<size_t>(font_index)].charset == 2;
        const int converter = select_converter(font_to_script(font_id));
        for (char c : bytes) {
            // char may be signed; without the cast 0xA5 could be negative and pass for a
            // placeholder.
            const uint8_t b = static_cast<uint8_t>(c);
            if (b < kLevels) {
                units.push_back(b);
            } else if (symbol) {
                // Symbol fonts are addressed in the private use range: 0xA5 becomes 0xF0A5.
                units.push_back(static_cast<char16_t>(0xF000 | b));
            } else if (b < 0x80 || rc != 0 || converters[converter].mode != 1) {
                // ASCII needs no converter; a high byte without a usable one becomes a bullet.
                units.push_back(b < 0x80 ? b : u'\x2022');
            } else {
                // Both start null so that the disposal below gets a defined value even when the
                // second allocation was not tried.
                char** piece = nullptr;
                char** result = nullptr;
                if (cofif_ournewhandle(cb, &piece, 1) == 0 && cofif_ournewhandle(cb, &result, 0) == 0) {
                    **piece = c;
                    script_to_unicode(cb, reinterpret_cast<long*>(&converters[converter]), result, piece,
                                      text_type::kWinUtf16);
                    // Only the first unit of the result is kept, and a result shorter than one
                    // unit adds nothing.
                    if (size_of(cb, result) >= 2) units.push_back(tv::read_u16_le(*result));
                }
                cofif_ourdisposehandle(cb, &piece);
                cofif_ourdisposehandle(cb, &result);
            }
        }
        return units;
    };

    each_area(cb, document, [&](const uint8_t* area) {
        char** data = list_data(cb, area);
        if (data == nullptr) return;
        char** entries = tv::load_ptr<char**>(*data + kEntriesOff);
        const long count = std::min<long>(tv::read_i64_le(*data + kCountOff),
                                          size_of(cb, entries) / static_cast<long>(kEntrySize));
        for (long e = 0; e < count; ++e) {
            const ListEntry entry = read_entry(cb, reinterpret_cast<uint8_t*>(*entries) + e * kEntrySize);
            // The same list can turn up in several areas. Only its first appearance is written; a
            // second record would break the match between a list's number and its place in the
            // tables.
            if (std::find(ids_.begin(), ids_.end(), entry.id) != ids_.end()) continue;
            ids_.push_back(entry.id);
            // Numbers run from 1 because the id has already been pushed. The third list gets 3,
            // and 0x0FFFFFFC as its second value.
            const int32_t lsid = static_cast<int32_t>(ids_.size());
            // LSTF.
            put32(lstf_, static_cast<uint32_t>(lsid));
            put32(lstf_, static_cast<uint32_t>(0x0FFFFFFF - lsid));
            // Nine values are written whatever the number of levels, as the record has a fixed
            // size. A non-simple list with three levels gives three zeros and six times 0x0FFF.
            for (int l = 0; l < kLevels; ++l)
                put16(lstf_, l < static_cast<int>(entry.levels.size()) ? 0u : entry.simple ? 0u : 0x0FFFu);
            // Decided by the first level alone, and a simple list does not get this flag even when
            // it is bulleted.
            const bool hybrid = !entry.simple && !entry.levels.empty() && entry.levels[0].format == kBullet;
            put8(lstf_, entry.simple ? 1u : hybrid ? 0x10u : 0u);
            put8(lstf_, 0);
            // LFO and its data (no level overrides).
            put32(lfo_, static_cast<uint32_t>(lsid));
            put32(lfo_, 0);
            put32(lfo_, 0);
            put32(lfo_, 0);

            // LVLs.
            const int levels = entry.simple ? 1 : kLevels;
            // Starts again for each list; it carries the left edge from one level to the next.
            int32_t previous_left = 0;
            for (int l = 0; l < levels; ++l) {
                // There is no early exit, so with duplicate numbers the last level wins.
                const Level* defined = nullptr;
                for (const Level& v : entry.levels)
                    if (v.number == l) defined = &v;
                // The conditional makes a temporary copy, kept alive by the reference. A list
                // without levels is treated as a bullet list.
                const Level& first =
                    entry.levels.empty() ? Level{0, kBullet, 1, "\xA5", 0, 0} : entry.levels[0];
                const list_paragraph_record* rec = record_of(entry.id, l);
                // The label's look may be borrowed from another level of the list, but the
                // paragraph layout below comes only from a record of this very level.
                const list_paragraph_record* any = rec ? rec : record_of(entry.id, -1);
                const uint8_t format = defined ? defined->format : first.format;
                std::u16string text;
                const int16_t font_id = any ? any->label_style.font_id : 0;
                const int16_t font_index = any ? any->label_style.font_index : -1;
                if (defined) {
                    text = convert(with_placeholder(defined->text, format, l), font_id, font_index);
                } else if (format == kBullet) {
                    text = convert(first.text, font_id, font_index);
                } else {
                    // An undefined numbered level shows the whole path: level 2 gives the units 0
                    // . 1 . 2, which a reader shows in the manner of 1.1.1.
                    for (int k = 0; k <= l; ++k) {
                        if (k) text.push_back(u'.');
                        text.push_back(static_cast<char16_t>(k));
                    }
                }
                Bytes chpx = any ? label_sprms(templates.character, any->label_style) : Bytes{};
                Bytes papx;
                // Fixed point with 16 fraction bits: each level without a record sits 24 further
                // in than the one before. With no records at all the left edges are 24, 48, 72 and
                // the indents 0, 24, 48. A recorded left edge becomes the base for the next level.
                int32_t left = previous_left + (24 << 16);
                if (rec) {
                    papx = paragraph_sprms(cb, templates.paragraph,
                                           reinterpret_cast<const uint8_t*>(&rec->level_para), false);
                    left = rec->level_para.left;
                } else if (!entry.simple) {
                    cofif_para_record p{};
                    p.left = left;
                    p.indent = previous_left;
                    papx =
                        paragraph_sprms(cb, templates.paragraph, reinterpret_cast<const uint8_t*>(&p), false);
                }
                previous_left = left;

                Bytes lvl;
                put32(lvl, static_cast<uint32_t>(defined ? defined->start : 1));
                put8(lvl, format);
                put8(lvl, defined ? defined->alignment : 0);
                uint8_t numbers[kLevels] = {};
                // Notes the one-based position of each placeholder; unused places stay 0. The text
                // 0 . 1 . 2 gives 1, 3, 5.
                for (size_t k = 0, found = 0; k < text.size() && found < kLevels; ++k)
                    if (text[k] < kLevels) numbers[found++] = static_cast<uint8_t>(k + 1);
                lvl.insert(lvl.end(), numbers, numbers + kLevels);
                put8(lvl, defined ? defined->follow : 0);
                put32(lvl, 0);
                put32(lvl, 0);
                // The lengths are single bytes, so the properties are cut to 255 bytes here and
                // again where they are copied. Both cuts must agree, or a reader would look for
                // the text in the wrong place.
                put8(lvl, static_cast<uint32_t>(std::min<size_t>(chpx.size(), 255)));
                put8(lvl, static_cast<uint32_t>(std::min<size_t>(papx.size(), 255)));
                put8(lvl, 0);
                put8(lvl, static_cast<uint32_t>(l));
                lvl.insert(lvl.end(), papx.begin(),
                           papx.begin() + std::min<long>(static_cast<long>(papx.size()), 255));
                lvl.insert(lvl.end(), chpx.begin(),
                           chpx.begin() + std::min<long>(static_cast<long>(chpx.size()), 255));
                // The length counts UTF-16 units, not bytes.
                put16(lvl, static_cast<uint32_t>(text.size()));
                for (char16_t u : text) put16(lvl, u);
                // The levels are kept apart from the LSTFs but in the same list order, one for a
                // simple list and nine for others. That order and the simple flag tell which list
                // a level belongs to.
                lvl_.insert(lvl_.end(), lvl.begin(), lvl.end());
            }
        }
    });
    dispose_unicode_converters(cb, converters);
    // On failure the paragraphs still carry their source ids, though the tables have been filled.
    if (rc != 0) return rc;

    // Every list paragraph names its list by the list's number (from 1).
    each_area(cb, document, [&](const uint8_t* area) {
        // Two handles deep: the area points to a block whose first pointer leads to the paragraph
        // records.
        char** paras = tv::load_ptr<char**>(area + c_area::kParaOff);
        char** records_h = paras && *paras ? tv::load_ptr<char**>(*paras) : nullptr;
        for (long p = 0, n = size_of(cb, records_h) / static_cast<long>(c_para::kRecordSize); p < n; ++p) {
            uint8_t* para = reinterpret_cast<uint8_t*>(*records_h) + p * c_para::kRecordSize;
            const int64_t id = tv::read_i64_le(para + c_para::kListIdOff);
            // 0 and -1 are left as they are and not looked up.
            if (id == 0 || id == -1) continue;
            auto found = std::find(ids_.begin(), ids_.end(), id);
            // With ids_ holding 500 and 42, a paragraph of list 42 gets 2. An id that no list
            // table defined becomes -1, so the paragraph does not point at a missing LFO.
            tv::store_le<int64_t>(para + c_para::kListIdOff,
                                  found == ids_.end() ? -1 : static_cast<int64_t>(found - ids_.begin()) + 1);
        }
    });
    return 0;
}

// Holds the count and the LSTFs only; the levels are not included. The count is 16 bits here but
// 32 in plf_lfo.
Bytes ListTables::plcf_lst() const {
    Bytes b;
    put16(b, static_cast<uint32_t>(ids_.size()));
    b.insert(b.end(), lstf_.begin(), lstf_.end());
    return b;
}

Bytes ListTables::plf_lfo() const {
    Bytes b;
    put32(b, static_cast<uint32_t>(ids_.size()));
    b.insert(b.end(), lfo_.begin(), lfo_.end());
    // Each LFO needs its own data entry even without overrides, and here that is just these four
    // bytes.
    for (size_t i = 0; i < ids_.size(); ++i) put32(b, 0xFFFFFFFF);
    return b;
}

// Gives every list an empty name, a zero length each, so the entries match the count: three lists
// make 12 bytes.
Bytes ListTables::list_names() const {
    Bytes b;
    put16(b, 0xFFFF);
    put16(b, static_cast<uint32_t>(ids_.size()));
    put16(b, 0);
    for (size_t i = 0; i < ids_.size(); ++i) put16(b, 0);
    return b;
}

}  // namespace wordbin
