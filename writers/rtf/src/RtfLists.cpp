// Lists: the document's lists collected into the writer's list records
// (every level of a list present, missing ones made up from the first), the
// list table with its levels and the list-override table whose numbers the
// paragraphs name.
#include <cstring>

#include "RtfInternal.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "wordprep/wordprep.h"

namespace rtf {
namespace {

namespace L = list_layout;
// The format number that marks a bulleted level. Such a level's text is a single character, where
// other formats hold a pattern with level placeholders.
constexpr uint8_t kBullet = 23;
// A list that is not simple gets this many level records however few its data hold. The level
// numbers 0 to 8 are also the byte values that stand for placeholders in a level's text.
constexpr int kLevels = 9;
constexpr int kLevelStep = 24;  // points between made-up levels

// Views a handle's block as an array of fixed-size records. Nothing is copied: the pointer leads
// into the block itself and is good only while that block stays where it is. A trailing partial
// record is dropped by the division, and an empty or null handle gives a null pointer with a count
// of 0.
template <class T>
const T* handle_records(host_sel::callback_t callback, char** handle, long* count, long size) {
    long bytes = 0;
    cofif_ourgethandlesize(callback, handle, &bytes);
    *count = (handle != nullptr && *handle != nullptr) ? bytes / size : 0;
    return *count > 0 ? reinterpret_cast<const T*>(*handle) : nullptr;
}

stylerecord style_of(const cofif_style_record& r) {
    stylerecord s;
    s.tbuff_index = r.text_index;
    s.style = r.face;
    s.ext_style = r.ext_face;
    s.font_id = r.font_id;
    s.font_size = r.font_size;
    // The top bit of each colour is cleared, so 0x80FF0000 becomes 0x00FF0000.
    s.foreground = r.rgb_fore & 0x7FFFFFFF;
    s.background = r.rgb_back & 0x7FFFFFFF;
    s.font_index = r.font_index;
    return s;
}

// Appends the records of the lists of `count` areas.
void append_to_list_handle(host_sel::callback_t callback, c_area* areas, long count,
                           const list_paragraph_record* labels, long label_count,
                           std::vector<ListRecord>* out) {
    for (long a = 0; a < count; ++a) {
        c_list** data = nullptr;
        areas[a].get_list_data_handle(&data);
        long size = 0;
        cofif_ourgethandlesize(callback, reinterpret_cast<char**>(data), &size);
        if (data == nullptr || *data == nullptr || size < static_cast<long>(L::kSize)) continue;
        const auto* d = reinterpret_cast<const unsigned char*>(*data);
        // The stored count only tells whether there are lists at all; how many are read follows
        // from the size of the entries block.
        if (tv::read_i64_le(d + L::kCountOff) <= 0) continue;
        long entries = 0;
        const auto* e = handle_records<unsigned char>(callback, tv::load_ptr<char**>(d + L::kEntriesOff),
                                                      &entries, L::kEntrySize);
        for (long k = 0; k < entries; ++k) {
            const unsigned char* entry = e + k * L::kEntrySize;
            ListRecord list;
            list.id = tv::read_i64_le(entry + L::kEntryIdOff);
            list.simple = entry[L::kEntrySimpleOff] != 0;
            long level_count = 0;
            const auto* lv = handle_records<unsigned char>(
                callback, tv::load_ptr<char**>(entry + L::kEntryLevelsOff), &level_count, L::kLevelSize);
            // The declared count can lower the number of levels read but not raise it past what
            // the block holds. With 9 records present, a declared 3 gives 3, while 12 or -1 leaves
            // 9.
            long declared = tv::read_i16_le(entry + L::kEntryLevelCountOff);
            if (declared >= 0 && declared < level_count) level_count = declared;
            auto level_text = [&](const unsigned char* level) {
                long n = 0;
                const auto* t =
                    handle_records<char>(callback, tv::load_ptr<char**>(level + L::kLevelTextOff), &n, 1);
                return t ? std::string(t, static_cast<size_t>(n)) : std::string();
            };
            const unsigned char* first = level_count > 0 ? lv : nullptr;
            const int levels = list.simple ? 1 : kLevels;
            // Marks the levels whose indents came from a paragraph; the pass after this loop makes
            // up the indents of the others.
            std::vector<bool> covered(kLevels, false);
            for (int k2 = 0; k2 < levels; ++k2) {
                ListLevel level;
                level.level = k2;
                const unsigned char* found = nullptr;
                // Levels are matched by their stored number, not by their position, so the records
                // may stand in any order. The first match wins.
                for (long j = 0; j < level_count && found == nullptr; ++j)
                    if (tv::read_i16_le(lv + j * L::kLevelSize + L::kLevelNumberOff) == k2)
                        found = lv + j * L::kLevelSize;
                const list_paragraph_record* label = nullptr;
                // A level that has a record needs a paragraph at that very level. A missing level
                // accepts the first paragraph of the list at any level, but borrows only its label
                // style, not its indents.
                for (long j = 0; j < label_count && label == nullptr; ++j)
                    if (labels[j].list_id == list.id && (found == nullptr || labels[j].level_no == k2))
                        label = &labels[j];
                if (found != nullptr) {
                    level.start = tv::read_i64_le(found + L::kLevelStartOff);
                    level.format = static_cast<uint8_t>(tv::read_u16_le(found + L::kLevelFormatOff));
                    level.follow = static_cast<uint8_t>(tv::read_u16_le(found + L::kLevelFollowOff));
                    level.justification = static_cast<uint8_t>(tv::read_u16_le(found + L::kLevelJustOff));
                    level.text = with_placeholder(level_text(found), level.format, k2);
                    if (label != nullptr) {
                        level.label = style_of(label->label_style);
                        level.left = fixed_points(label->level_para.left);
                        level.first = fixed_points(label->level_para.indent);
                        // A level with a record but no paragraph stays unmarked, so its indents
                        // are made up just like those of a missing level.
                        covered[static_cast<size_t>(k2)] = true;
                    }
                } else {
                    level.start = 1;
                    level.format =
                        first ? static_cast<uint8_t>(tv::read_u16_le(first + L::kLevelFormatOff)) : 0;
                    if (label != nullptr) level.label = style_of(label->label_style);
                    if (level.format == kBullet && first != nullptr) {
                        level.text = level_text(first);
                    } else {
                        // The made-up pattern numbers the level with all those above it: for level
                        // 2 the bytes are 0, '.', 1, '.', 2, where each raw byte is a placeholder
                        // for that level's number.
                        for (int p = 0; p <= k2; ++p) {
                            if (p > 0) level.text.push_back('.');
                            level.text.push_back(static_cast<char>(p));
                        }
                    }
                }
                // Levels are added in ascending order, so the index in the vector equals the level
                // number; the indent pass relies on this.
                list.levels.push_back(level);
            }
            // Indents of the levels no paragraph showed: a step further in
            // than the level above.
            if (!list.simple)
                for (int k2 = 0; k2 < kLevels; ++k2) {
                    if (covered[static_cast<size_t>(k2)]) continue;
                    ListLevel& level = list.levels[static_cast<size_t>(k2)];
                    // This must run from the top level down, since each made-up indent builds on
                    // the one above, which may itself be made up. If level 0 has left 36 and the
                    // next two are uncovered, level 1 gets left 60 and first 36, level 2 left 84
                    // and first 60.
                    int above_left = k2 > 0 ? list.levels[static_cast<size_t>(k2) - 1].left : 0;
                    level.left = above_left + kLevelStep;
                    level.first = above_left;
                }
            out->push_back(std::move(list));
        }
    }
}

}  // namespace

// Appends to the lists already in the record rather than replacing them, and must run before
// rtf_writelisttbl, which writes nothing when there are none. The areas' lists go in ahead of
// those in table cells, and that order later decides the override numbers.
void create_local_list_data(rtf_write_iorec& io, char** labels, bool areas, bool tables) {
    long label_count = 0;
    const auto* records = handle_records<list_paragraph_record>(io.callback, labels, &label_count,
                                                                sizeof(list_paragraph_record));
    if (areas && io.area_count > 0)
        append_to_list_handle(io.callback, *io.area_hndl, io.area_count, records, label_count, &io.lists);
    if (tables)
        for (long t = 0; t < io.table_count; ++t) {
            c_area** cells = nullptr;
            (*io.table_hndl)[t].get_cellareainfo(&cells);
            // The number of cells is not stored with the table here; it is worked out from the
            // size of the cell block.
            long bytes = 0;
            cofif_ourgethandlesize(io.callback, reinterpret_cast<char**>(cells), &bytes);
            if (cells != nullptr && *cells != nullptr)
                append_to_list_handle(io.callback, *cells, bytes / static_cast<long>(c_area::kRecordSize),
                                      records, label_count, &io.lists);
        }
}

void c_rtfwritefilter::rtf_writeleveldata(const ListLevel& level) {
    // A font index outside the font table falls back to a default FontInfo, whose script and
    // symbolic flag then steer the decoding of the text.
    const FontInfo font =
        (level.label.font_index >= 0 && static_cast<size_t>(level.label.font_index) < io_->fonts.size())
            ? io_->fonts[static_cast<size_t>(level.label.font_index)]
            : FontInfo{};
    put('{');
    word(786);
    word(757, level.format);
    word(726, level.justification);
    word(1019, level.follow);
    word(1030, level.start);
    std::string text;
    std::string numbers;
    // Counts the characters of the label, not the bytes written for them: a placeholder or a
    // two-byte character counts as one.
    int characters = 0;
    if (level.format == kBullet) {
        characters = 1;
        // A bullet level without text falls back to the code 0xB7.
        const auto b =
            level.text.empty() ? static_cast<unsigned char>(0xB7) : static_cast<unsigned char>(level.text[0]);
        if (font.symbolic) {
            // A symbol font's bullet is its code in the private-use block.
            append_unicode(text, 0xF000u | b);
        } else {
            std::u16string units;
            converters().decode(font.script, &b, 1, &units);
            append_unicode(text, units.empty() ? 0x2022u : units[0]);
        }
    } else {
        const auto* bytes = reinterpret_cast<const unsigned char*>(level.text.data());
        // Builds the text and the placeholder positions side by side. For the bytes 0, '.', 1, '.'
        // the count ends at 4 and the positions, counted from 1, are 1 and 3.
        for (size_t i = 0; i < level.text.size(); ++characters) {
            unsigned char c = bytes[i];
            if (c <= 8) {
                append_hex_byte(text, c);
                append_hex_byte(numbers, static_cast<unsigned char>(characters + 1));
                ++i;
            } else if (c >= 128) {
                std::u16string units;
                // A lead byte takes the next byte with it, unless it is the last byte of the text.
                size_t width = (i + 1 < level.text.size() && tvmac_IsLeadByte(c, font.script)) ? 2 : 1;
                size_t used = converters().decode(font.script, bytes + i, width, &units);
                for (char16_t u : units) append_unicode(text, u);
                // When the converter consumes nothing, one byte is skipped so that the loop still
                // ends.
                i += used > 0 ? used : 1;
            } else {
                append_ascii_escaped(text, c);
                ++i;
            }
        }
    }
    put('{');
    word(787);
    // The length goes in front of the text, which is why text and positions are gathered in
    // strings first.
    append_hex_byte(script(), static_cast<unsigned char>(characters));
    put(text);
    put(";}{");
    word(1031);
    put(numbers);
    put(";}");
    rtf_write_changed_style(level.label, rtf_if_style_is_not_default(level.label) | style_mask::kFont);
    const short id = level.label.font_id;
    word(525, (id == 0x4000 || id == 0x4200 || id == 0x4400 || id == 0x7000) ? 1 : 0);
    // A label that is not hung before its text takes its place from the
    // paragraph, which carries its own indents: readers set such a level's
    // label at the margin.
    if (level.first != level.left) {
        pararecord indents;
        indents.lm = level.left;
        indents.indent = level.first;
        rtf_write_changed_para(indents, para_mask::kLeft | para_mask::kIndent);
    }
    if (level.follow == 0) {
        word(788);
        // Points become twentieths of a point: a left indent of 36 gives a tab stop at 720.
        word(cw::kTabStop, level.left * 20L);
    }
    put(" }");
}

// Writes both tables from the collected lists and fills the id-to-number pairs in listoverrides.
// Without lists it returns before writing either table.
long c_rtfwritefilter::rtf_writelisttbl() {
    rtf_write_iorec& io = *io_;
    if (io.lists.empty()) return 0;
    put('{');
    word(cw::kDestination);
    word(785);
    for (const ListRecord& list : io.lists) {
        put('{');
        word(cw::kList);
        // Derived from the list id, so different ids give different values: id 5 gives 268435450.
        word(1044, 0x0FFFFFFF - list.id);
        if (list.simple) word(1012);
        for (const ListLevel& level : list.levels) rtf_writeleveldata(level);
        put('{');
        word(758);
        put(" ;}");
        word(563, list.id);
        put('}');
    }
    put("}{");
    word(cw::kDestination);
    word(1047);
    // Cleared first so that a second run does not leave two pairs for each list.
    io.listoverrides.clear();
    for (size_t i = 0; i < io.lists.size(); ++i) {
        put('{');
        word(1032);
        word(563, io.lists[i].id);
        word(1048, 0);
        // Override numbers count from 1 in the order of the lists, so reordering them between this
        // call and the paragraphs' use of the numbers would break the match.
        word(cw::kListOverride, static_cast<long>(i + 1));
        put('}');
        io.listoverrides.emplace_back(io.lists[i].id, static_cast<long>(i + 1));
    }
    put('}');
    return rtfw_write_text();
}

}  // namespace rtf
