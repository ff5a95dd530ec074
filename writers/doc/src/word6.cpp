// The Word 6/95 variant: its one-byte sprm codes for the Word 97 sprms the
// generators make, and its 8-bit text.
#include <algorithm>
#include <array>
#include <map>

#include "frame/byte_order.h"
#include "mac/textencoding.h"
#include "word_internal.h"

namespace wordbin {
namespace {

// Word 97 sprm -> Word 6 sprm (0: the older format has no such property).
const std::map<uint16_t, uint8_t>& sprm_codes() {
    static const std::map<uint16_t, uint8_t> codes{// Characters.
                                                   {0x0835, 85},
                                                   {0x0836, 86},
                                                   {0x0837, 87},
                                                   {0x0838, 88},
                                                   {0x0839, 89},
                                                   {0x083A, 90},
                                                   {0x083B, 91},
                                                   {0x2A3E, 94},
                                                   {0x2A48, 104},
                                                   {0x4A43, 99},
                                                   {0x4A4F, 93},
                                                   {0x2A42, 98},
                                                   {0x8840, 96},
                                                   {0x0855, 117},
                                                   {0x4A50, 0},
                                                   {0x4A51, 0},
                                                   {0x6870, 0},
                                                   {0x2A0C, 0},
                                                   {0x4866, 0},
                                                   {0xCA71, 0},
                                                   {0x4852, 0},
                                                   {0x6A03, 0},
                                                   // Paragraphs.
                                                   {0x2403, 5},
                                                   {0x840E, 16},
                                                   {0x840F, 17},
                                                   {0x8411, 19},
                                                   {0x6412, 20},
                                                   {0xA413, 21},
                                                   {0xA414, 22},
                                                   {0xC60D, 15},
                                                   {0x2416, 24},
                                                   {0x2417, 25},
                                                   {0x2407, 9},
                                                   {0x261B, 29},
                                                   {0x8418, 26},
                                                   {0x8419, 27},
                                                   {0x841A, 28},
                                                   {0x260A, 0},
                                                   {0x460B, 0},
                                                   // Tables.
                                                   {0x9602, 184},
                                                   {0x9407, 189},
                                                   {0xD608, 190},
                                                   // Sections.
                                                   {0x3009, 142},
                                                   {0x500B, 144},
                                                   {0x900C, 145},
                                                   {0x3005, 138},
                                                   {0x301D, 162},
                                                   {0xF203, 136},
                                                   {0xF204, 137},
                                                   {0xB01F, 164},
                                                   {0xB020, 165},
                                                   {0xB021, 166},
                                                   {0xB022, 167},
                                                   {0x9023, 168},
                                                   {0x9024, 169},
                                                   {0xB017, 156},
                                                   {0xB018, 157}};
    return codes;
}

// The operand's length of a Word 97 sprm at `p` (within `left` bytes); -1
// when it does not fit.
long operand_length(uint16_t sprm, const uint8_t* p, size_t left) {
    switch (sprm >> 13) {
        case 0:
        case 1:
            return 1;
        case 2:
        case 4:
        case 5:
            return 2;
        case 3:
            return 4;
        case 7:
            return 3;
        default:
            if (sprm == 0xD608) return left >= 2 ? 2 + static_cast<long>(tv::read_u16_le(p)) - 1 : -1;
            return left >= 1 ? 1 + p[0] : -1;
    }
}

// A table definition's operand in Word 6's form: its cells' descriptors
// are 10 bytes (flags and four two-byte borders).
Bytes table_definition(const uint8_t* p, long length) {
    Bytes out;
    if (length < 3) return out;
    const size_t cells = p[2];
    const size_t centres = 2 * (cells + 1);
    if (3 + centres + 20 * cells > static_cast<size_t>(length)) return out;
    Bytes body(p + 2, p + 3 + centres);
    for (size_t c = 0; c < cells; ++c) {
        const uint8_t* tc = p + 3 + centres + 20 * c;
        put16(body, tv::read_u16_le(tc));
        for (int side = 0; side < 4; ++side) put16(body, tv::read_u32_le(tc + 4 + 4 * side) ? 0x0009 : 0);
    }
    put16(out, static_cast<uint32_t>(body.size() + 1));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One converted sprm: its Word 6 bytes, and whether it is a table
// definition (the last to go, and only its cell borders first).
struct Word6Sprm {
    Bytes bytes;
    bool definition;
};

// Keeps the first `keep` cell descriptors of a Word 6 table definition
// (its code, 16-bit operand length, cell count, edges, descriptors).
void keep_descriptors(Bytes& definition, size_t keep) {
    if (definition.size() < 4) return;
    const size_t cells = definition[3];
    const size_t fixed = 4 + 2 * (cells + 1);
    if (definition.size() < fixed + 10 * keep) return;
    definition.resize(fixed + 10 * keep);
    set16(definition, 1, static_cast<uint32_t>(definition.size() - 3 + 1));
}

// Word 6's border sprm for cells [first, last): the sides of `mask` (top,
// left, bottom, right: bits 0 to 3) get `brc`.
constexpr uint8_t kWord6SetBorder = 193;

// The borders of the descriptors [from, to) of a Word 6 table definition
// (whose descriptors start at `fixed`) as border sprms: one for each run of
// neighbours whose sides have the same border, per border they have.
Bytes border_sprms(const Bytes& definition, size_t fixed, size_t from, size_t to) {
    Bytes out;
    auto side = [&](size_t cell, int k) {
        return tv::read_u16_le(definition.data() + fixed + 10 * cell + 2 + 2 * k);
    };
    for (size_t first = from; first < to;) {
        size_t last = first + 1;
        while (last < to && [&] {
            for (int k = 0; k < 4; ++k)
                if (side(last, k) != side(first, k)) return false;
            return true;
        }())
            ++last;
        uint8_t done = 0;
        for (int k = 0; k < 4; ++k) {
            const uint16_t brc = side(first, k);
            if (brc == 0 || (done & 1 << k)) continue;
            uint8_t mask = 0;
            for (int j = k; j < 4; ++j)
                if (side(first, j) == brc) mask |= static_cast<uint8_t>(1 << j);
            done |= mask;
            out.insert(out.end(),
                       {kWord6SetBorder, static_cast<uint8_t>(first), static_cast<uint8_t>(last), mask});
            put16(out, brc);
        }
        first = last;
    }
    return out;
}

// The single-byte Windows code pages Word 6 text can be in, each with the
// character set a font entry names it by; Windows Latin-1 first.
class CodePages {
  public:
    static constexpr size_t kCount = 9;
    static uint8_t charset(size_t page) { return kPages[page].charset; }
    CodePages() = default;
    CodePages(const CodePages&) = delete;
    CodePages& operator=(const CodePages&) = delete;
    ~CodePages() {
        for (TECObjectRef c : converters_)
            if (c != nullptr) TECDisposeConverter(c);
    }
    // The character's byte in the page, or -1 where the page lacks it.
    int byte(size_t page, char16_t c) {
        if (c < 0x80) return c;
        auto known = bytes_.find({page, c});
        if (known != bytes_.end()) return known->second;
        if (!tried_[page]) {
            tried_[page] = true;
            const TextEncoding unicode =
                CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat);
            if (TECCreateConverter(&converters_[page], unicode,
                                   CreateTextEncoding(kPages[page].encoding, 0, 0)) != noErr)
                converters_[page] = nullptr;
        }
        int result = -1;
        if (converters_[page] != nullptr) {
            uint8_t unit[2];
            tv::store_le<uint16_t>(unit, c);
            UInt8 out = 0;
            ByteCount read = 0, written = 0;
            if (TECConvertText(converters_[page], unit, 2, &read, &out, 1, &written) == noErr && written == 1)
                result = out;
        }
        bytes_.emplace(std::make_pair(page, c), result);
        return result;
    }

  private:
    struct Page {
        TextEncoding encoding;
        uint8_t charset;
    };
    static constexpr Page kPages[kCount] = {
        {kTextEncodingWindowsLatin1, 0},      {kTextEncodingWindowsLatin2, 238},
        {kTextEncodingWindowsCyrillic, 204},  {kTextEncodingWindowsGreek, 161},
        {kTextEncodingWindowsLatin5, 162},    {kTextEncodingWindowsHebrew, 177},
        {kTextEncodingWindowsArabic, 178},    {kTextEncodingWindowsBaltic, 186},
        {kTextEncodingWindowsVietnamese, 163}};
    std::array<TECObjectRef, kCount> converters_{};
    std::array<bool, kCount> tried_{};
    std::map<std::pair<size_t, char16_t>, int> bytes_;
};

constexpr uint16_t kSprmFont = 0x4A4F;
constexpr uint8_t kSymbolSet = 2;

// A symbol font's characters stand at U+F000 plus their code.
bool is_symbol_code(char16_t c) { return c >= 0xF020 && c <= 0xF0FF; }

// Where a Word 97 group holds the sprm, or SIZE_MAX.
size_t sprm_offset(const Bytes& grpprl, uint16_t sprm) {
    size_t at = 0;
    while (at + 2 <= grpprl.size()) {
        const uint16_t code = tv::read_u16_le(grpprl.data() + at);
        const long length = operand_length(code, grpprl.data() + at + 2, grpprl.size() - at - 2);
        if (length < 0) return SIZE_MAX;
        if (code == sprm) return at;
        at += 2 + static_cast<size_t>(length);
    }
    return SIZE_MAX;
}

}  // namespace

Bytes to_word6(const Bytes& grpprl, size_t limit) {
    std::vector<Word6Sprm> sprms;
    size_t total = 0;
    size_t at = 0;
    while (at + 2 <= grpprl.size()) {
        const uint16_t sprm = tv::read_u16_le(grpprl.data() + at);
        const long length = operand_length(sprm, grpprl.data() + at + 2, grpprl.size() - at - 2);
        if (length < 0 || at + 2 + static_cast<size_t>(length) > grpprl.size()) break;
        const uint8_t* operand = grpprl.data() + at + 2;
        auto code = sprm_codes().find(sprm);
        if (code != sprm_codes().end() && code->second != 0) {
            Word6Sprm s{{code->second}, sprm == 0xD608};
            if (s.definition) {
                const Bytes definition = table_definition(operand, length);
                s.bytes.insert(s.bytes.end(), definition.begin(), definition.end());
            } else {
                s.bytes.insert(s.bytes.end(), operand, operand + length);
            }
            if (s.bytes.size() > 1) {
                total += s.bytes.size();
                sprms.push_back(std::move(s));
            }
        }
        at += 2 + static_cast<size_t>(length);
    }
    // Word 6 keeps a paragraph's properties in its page only. Too many (a
    // wide table's row): its last cells' descriptors give way to border
    // sprms that set the same borders for runs of alike cells; if still too
    // many, those go first, then the other properties, the last first, each
    // whole; the table's cell edges and the paragraph's place in the table
    // stay.
    Bytes borders;  // the borders of the cells whose descriptors go
    for (Word6Sprm& s : sprms) {
        if (total <= limit) break;
        if (!s.definition || s.bytes.size() < 4) continue;
        const size_t fixed = 4 + 2 * (s.bytes[3] + size_t{1});
        const size_t held = (s.bytes.size() - fixed) / 10;
        // The fewest descriptors dropped for the definition and the
        // borders that stand for them to fit.
        const size_t others = total - s.bytes.size();
        size_t keep = held;
        while (keep > 0 && others + fixed + 10 * keep + borders.size() > limit)
            borders = border_sprms(s.bytes, fixed, --keep, held);
        total = others;
        keep_descriptors(s.bytes, keep);
        total += s.bytes.size();
        if (!borders.empty()) break;
    }
    if (!borders.empty()) {
        // Right behind the definition, whose cells they set; the first to
        // go if still too many.
        sprms.push_back({borders, false});
        total += borders.size();
    }
    constexpr uint8_t kInTable = 24, kRowEnd = 25;
    for (size_t k = sprms.size(); k-- > 0 && total > limit;) {
        const uint8_t code = sprms[k].bytes[0];
        if (sprms[k].definition || code == kInTable || code == kRowEnd) continue;
        total -= sprms[k].bytes.size();
        sprms.erase(sprms.begin() + static_cast<long>(k));
    }
    Bytes out;
    for (const Word6Sprm& s : sprms) {
        if (out.size() + s.bytes.size() > limit) break;  // never part of one
        out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    }
    return out;
}

bool has_sprm(const Bytes& grpprl, uint16_t sprm) { return sprm_offset(grpprl, sprm) != SIZE_MAX; }

Bytes sprms_among(const Bytes& grpprl, const std::vector<uint16_t>& opcodes) {
    Bytes out;
    size_t at = 0;
    while (at + 2 <= grpprl.size()) {
        const uint16_t sprm = tv::read_u16_le(grpprl.data() + at);
        const long length = operand_length(sprm, grpprl.data() + at + 2, grpprl.size() - at - 2);
        if (length < 0 || at + 2 + static_cast<size_t>(length) > grpprl.size()) break;
        if (std::find(opcodes.begin(), opcodes.end(), sprm) != opcodes.end())
            out.insert(out.end(), grpprl.begin() + static_cast<long>(at),
                       grpprl.begin() + static_cast<long>(at + 2 + static_cast<size_t>(length)));
        at += 2 + static_cast<size_t>(length);
    }
    return out;
}

Bytes whole_sprms(const Bytes& grpprl, size_t limit) {
    size_t at = 0;
    while (at + 2 <= grpprl.size()) {
        const long length = operand_length(tv::read_u16_le(grpprl.data() + at), grpprl.data() + at + 2,
                                           grpprl.size() - at - 2);
        if (length < 0 || at + 2 + static_cast<size_t>(length) > std::min(limit, grpprl.size())) break;
        at += 2 + static_cast<size_t>(length);
    }
    return Bytes(grpprl.begin(), grpprl.begin() + static_cast<long>(at));
}

std::string to_windows_latin1(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    CodePages pages;
    for (char16_t c : text) {
        const int byte = pages.byte(0, c);
        out.push_back(static_cast<char>(byte < 0 ? '?' : byte));
    }
    return out;
}

std::string to_word6_text(Story* story, std::vector<FontEntry>* fonts) {
    const std::u16string& text = story->text;
    std::string out(text.size(), '?');
    CodePages pages;
    std::map<std::pair<uint16_t, uint8_t>, uint16_t> variants;  // (font, set) -> its entry
    std::vector<CharRun> runs;
    runs.reserve(story->chars.size());
    uint32_t from = 0;
    for (const CharRun& run : story->chars) {
        const uint32_t to = std::min<uint32_t>(run.end, static_cast<uint32_t>(text.size()));
        if (to <= from) {
            runs.push_back(run);
            continue;
        }
        size_t at = sprm_offset(run.grpprl, kSprmFont);
        if (at != SIZE_MAX && at + 4 > run.grpprl.size()) at = SIZE_MAX;
        const uint16_t font = at != SIZE_MAX ? tv::read_u16_le(run.grpprl.data() + at + 2) : 0;
        const bool symbol = font < fonts->size() && (*fonts)[font].charset == kSymbolSet;
        const bool recharset = font < fonts->size() && (*fonts)[font].charset == 0;
        auto held = [&](size_t page, char16_t c) {
            if (symbol && is_symbol_code(c)) return static_cast<int>(c & 0xFF);
            return pages.byte(page, c);
        };
        // The run in pieces, each in one page: a character its piece's page
        // lacks starts a piece in the page that holds the most characters
        // from there on (Latin-1 first among equals).
        size_t page = 0;
        for (uint32_t k = from; k < to;) {
            uint32_t end = k;
            while (end < to && held(page, text[end]) >= 0) ++end;
            if (end == k && recharset) {
                size_t longest = 0;
                for (size_t p = 0; p < CodePages::kCount; ++p) {
                    uint32_t e = k;
                    while (e < to && held(p, text[e]) >= 0) ++e;
                    if (e - k > longest) longest = e - k, page = p;
                }
                end = k + static_cast<uint32_t>(longest);
            }
            if (end == k) ++end;  // held by no page: "?"
            for (uint32_t i = k; i < end; ++i) {
                const int byte = held(page, text[i]);
                if (byte >= 0) out[i] = static_cast<char>(byte);
            }
            CharRun piece{end, run.grpprl};
            const uint8_t set = CodePages::charset(page);
            if (set != 0 && recharset) {
                auto v = variants.find({font, set});
                if (v == variants.end()) {
                    FontEntry copy = (*fonts)[font];
                    copy.charset = set;
                    fonts->push_back(copy);
                    v = variants.emplace(std::make_pair(font, set), static_cast<uint16_t>(fonts->size() - 1))
                            .first;
                }
                if (at != SIZE_MAX) {
                    set16(piece.grpprl, at + 2, v->second);
                } else {
                    put16(piece.grpprl, kSprmFont);
                    put16(piece.grpprl, v->second);
                }
            }
            if (!runs.empty() && runs.back().grpprl == piece.grpprl && runs.back().end == k)
                runs.back().end = end;
            else
                runs.push_back(std::move(piece));
            k = end;
        }
        runs.back().end = run.end;
        from = to;
    }
    for (uint32_t k = from; k < text.size(); ++k) {
        const int byte = pages.byte(0, text[k]);
        if (byte >= 0) out[k] = static_cast<char>(byte);
    }
    story->chars = std::move(runs);
    return out;
}

}  // namespace wordbin
