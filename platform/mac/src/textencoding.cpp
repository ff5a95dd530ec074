// Text encodings: converters that work one character at a time, so that a
// failure can be placed exactly (the callers skip the bad character and go
// on). 8-bit Mac encodings use tables of our own; the others go through
// iconv; the Unicode forms are coded here.
#include "mac/textencoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"

namespace {

#include "encoding_tables.inc"
#include "mac/utf8.h"

// Selects the branch that Side::decode() and Side::encode() take. Iconv is the only kind that
// needs a descriptor opened and closed; the other four are handled without one.
enum class Kind { Table, Iconv, Utf16, Utf8, Utf32 };

// Describes one encoding completely enough to build a Side from it. Which fields matter depends on
// kind: table for Table, iconv_name and mac_japanese for Iconv, big_endian for Utf16 and Utf32.
struct Codec {
    Kind kind = Kind::Table;
    const uint16_t* table = nullptr;
    const char* iconv_name = nullptr;
    bool big_endian = false;    // UTF-16 and UTF-32 forms
    bool mac_japanese = false;  // single bytes the Mac form adds to CP932
};

// Assembles the value from its least significant byte upwards; for big-endian input that byte is
// the last one, hence the mirrored index. The bytes 12 34 read as big-endian give 0x34 first, then
// 0x12 << 8, so 0x1234. The caller must have checked that width bytes are present.
uint32_t read_unit(const UInt8* p, int width, bool be) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint32_t(p[be ? width - 1 - i : i]) << (8 * i);
    return v;
}

// Mirror image of read_unit(). Returns the width so that callers can add it straight to their
// running length.
size_t write_unit(UInt8* p, uint32_t v, int width, bool be) {
    for (int i = 0; i < width; ++i) p[be ? width - 1 - i : i] = UInt8(v >> (8 * i));
    return size_t(width);
}

// Bytes of the Mac Japanese encoding that Shift-JIS (CP932) lacks.
uint32_t mac_japanese_single(UInt8 b) {
    // The result 0 means "not one of the extra bytes", which is unambiguous because none of the
    // five maps to U+0000.
    switch (b) {
        case 0x80:
            return 0x005C;
        case 0xA0:
            return 0x00A0;
        case 0xFD:
            return 0x00A9;
        case 0xFE:
            return 0x2122;
        case 0xFF:
            return 0x2026;
        default:
            return 0;
    }
}

// A null result means that iconv has no part in this encoding. A name returned here may still be
// unknown to the installed iconv; that shows up later, when Side::ok() is false. Mac and DOS
// Japanese share the name CP932, and codec_for() keeps them apart with the mac_japanese flag.
const char* iconv_name_for(UInt32 base) {
    switch (base) {
        case kTextEncodingMacJapanese:
            return "CP932";
        case kTextEncodingMacChineseTrad:
            return "CP950";
        case kTextEncodingMacKorean:
            return "EUC-KR";
        case kTextEncodingMacCyrillic:
            return "MAC-CYRILLIC";
        case kTextEncodingMacThai:
            return "TIS-620";
        case kTextEncodingMacChineseSimp:
            return "GB2312";
        case kTextEncodingMacUkrainian:
            return "MAC-UK";
        case kTextEncodingISOLatin1:
            return "ISO-8859-1";
        case 0x202:
            return "ISO-8859-2";
        case 0x203:
            return "ISO-8859-3";
        case 0x204:
            return "ISO-8859-4";
        case 0x205:
            return "ISO-8859-5";
        case 0x206:
            return "ISO-8859-6";
        case 0x207:
            return "ISO-8859-7";
        case 0x208:
            return "ISO-8859-8";
        case 0x209:
            return "ISO-8859-9";
        case 0x20F:
            return "ISO-8859-15";
        case kTextEncodingDOSLatinUS:
            return "CP437";
        case kTextEncodingDOSJapanese:
            return "CP932";
        case kTextEncodingDOSChineseSimplif:
            return "CP936";
        case kTextEncodingDOSKorean:
            return "CP949";
        case kTextEncodingDOSChineseTrad:
            return "CP950";
        case kTextEncodingWindowsLatin1:
            return "CP1252";
        case kTextEncodingWindowsLatin2:
            return "CP1250";
        case kTextEncodingWindowsCyrillic:
            return "CP1251";
        case kTextEncodingWindowsGreek:
            return "CP1253";
        case kTextEncodingWindowsLatin5:
            return "CP1254";
        case kTextEncodingWindowsHebrew:
            return "CP1255";
        case kTextEncodingWindowsArabic:
            return "CP1256";
        case kTextEncodingWindowsBaltic:
            return "CP1257";
        case kTextEncodingWindowsVietnamese:
            return "CP1258";
        case kTextEncodingUS_ASCII:
            return "ASCII";
        case kTextEncodingGB_2312_80:
            return "GB2312";
        case kTextEncodingGBK_95:
            return "GBK";
        case kTextEncodingEUC_JP:
            return "EUC-JP";
        case kTextEncodingEUC_CN:
            return "GB2312";
        case kTextEncodingEUC_KR:
            return "EUC-KR";
        case kTextEncodingShiftJIS:
            return "SHIFT_JIS";
        case kTextEncodingKOI8_R:
            return "KOI8-R";
        case kTextEncodingBig5:
            return "BIG5";
        default:
            return nullptr;
    }
}

// Fills in the codec for an encoding, or returns false and leaves it untouched. It sets just the
// fields that differ from the defaults, so the caller must pass a fresh Codec: a big_endian left
// over from earlier use would not be cleared. The variant part of the encoding plays no role in
// the choice.
bool codec_for(TextEncoding encoding, Codec* codec) {
    UInt32 base = GetTextEncodingBase(encoding);
    // Bases in this range are settled entirely by the format, and each path of the switch returns,
    // so they never reach the table or iconv look-ups. The 16-bit and 32-bit formats that name no
    // byte order are treated as little-endian.
    if (base >= 0x100 && base <= 0x1FF) {
        switch (GetTextEncodingFormat(encoding)) {
            case kUnicode16BitFormat:
            case kUnicodeUTF16LEFormat:
                codec->kind = Kind::Utf16;
                return true;
            case kUnicodeUTF16BEFormat:
                codec->kind = Kind::Utf16, codec->big_endian = true;
                return true;
            case kUnicodeUTF8Format:
                codec->kind = Kind::Utf8;
                return true;
            case kUnicode32BitFormat:
            case kUnicodeUTF32LEFormat:
                codec->kind = Kind::Utf32;
                return true;
            case kUnicodeUTF32BEFormat:
                codec->kind = Kind::Utf32, codec->big_endian = true;
                return true;
            default:
                return false;
        }
    }
    // Tables are searched before iconv, so a base that appears in both is converted by its table.
    for (const auto& t : k_byte_tables) {
        if (t.base == base) {
            codec->kind = Kind::Table;
            codec->table = t.table;
            return true;
        }
    }
    if (const char* name = iconv_name_for(base)) {
        codec->kind = Kind::Iconv;
        codec->iconv_name = name;
        codec->mac_japanese = base == kTextEncodingMacJapanese;
        return true;
    }
    return false;
}

// Outcome of one character. Partial means that the input stops in the middle of a character and
// more bytes could complete it, while Malformed means that more bytes would not help. Full is the
// encoder's report that the bytes do not fit the room given.
enum class Step { Ok, Malformed, Partial, Full };

// Upper limit on the input shown to iconv in a single decode() call.
constexpr size_t kMaxCharBytes = 8;

// Reverse of a byte table, built once per table.
struct ReverseTable {
    std::vector<std::pair<uint16_t, uint8_t>> pairs;  // sorted by unit
};

// All reverse tables, built once on first use; afterwards a look-up takes no
// lock (conversions run on many threads at once).
const ReverseTable& reverse_of(const uint16_t* table) {
    // A function-local static is initialised exactly once even if several threads arrive together.
    // The vector is never freed, so the references handed out stay valid until the process ends.
    static const auto* all = [] {
        auto* built = new std::vector<std::pair<const uint16_t*, ReverseTable>>;
        for (const auto& t : k_byte_tables) {
            ReverseTable r;
            // Bytes are added in ascending order, and the stable sort below compares units only,
            // so among equal units the lowest byte stays in front. The duplicates remain in the
            // list; encode() finds the first of them.
            for (int b = 0; b < 256; ++b)
                // The replacement character of a script without a published
                // mapping names no byte of its own.
                if (t.table[b] != 0xFFFF && t.table[b] != 0xFFFD)
                    r.pairs.emplace_back(t.table[b], uint8_t(b));
            // Keep the lowest byte for a unit that two bytes share.
            std::stable_sort(r.pairs.begin(), r.pairs.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            built->emplace_back(t.table, std::move(r));
        }
        return built;
    }();
    // Tables are matched by address, not by content. A pointer that is not in k_byte_tables gets
    // the empty table, with which every encode() ends as Malformed.
    for (const auto& e : *all)
        if (e.first == table) return e.second;
    static const ReverseTable none;
    return none;
}

// One side of a converter: reads or writes characters as code points.
class Side {
  public:
    // The internal side of each iconv descriptor is UTF-32LE: naming the byte order fixes the
    // layout whatever the host and keeps a byte order mark out of the data. If iconv_open() fails,
    // cd_ holds the same -1 it started with, so callers have to ask ok() before converting.
    Side(const Codec& codec, bool decoding) : codec_(codec) {
        if (codec_.kind == Kind::Iconv)
            cd_ = decoding ? iconv_open("UTF-32LE", codec_.iconv_name)
                           : iconv_open(codec_.iconv_name, "UTF-32LE");
    }
    ~Side() {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }
    // The destructor closes cd_, so a copy would close the same descriptor twice.
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;
    bool ok() const { return codec_.kind != Kind::Iconv || cd_ != iconv_t(-1); }

    // Reads one character (one to a few code points) from in[0..len).
    Step decode(const UInt8* in, size_t len, uint32_t* cps, int* ncp, size_t* used) {
        *ncp = 0;
        *used = 0;
        // len must be at least 1, since the table and Mac Japanese branches read in[0] unchecked;
        // the loop condition in run() guarantees it. On any result but Ok, *ncp and *used stay 0.
        switch (codec_.kind) {
            case Kind::Table: {
                uint16_t u = codec_.table[in[0]];
                // 0xFFFF in a table marks a byte that has no character.
                if (u == 0xFFFF) return Step::Malformed;
                cps[(*ncp)++] = u;
                *used = 1;
                return Step::Ok;
            }
            case Kind::Utf16: {
                if (len < 2) return Step::Partial;
                uint32_t u = read_unit(in, 2, codec_.big_endian);
                // A low surrogate cannot come first. A high one needs a low one after it, and if
                // the input ends between them the result is Partial, not Malformed, so that the
                // caller can supply the rest.
                if (u >= 0xDC00 && u <= 0xDFFF) return Step::Malformed;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (len < 4) return Step::Partial;
                    uint32_t lo = read_unit(in + 2, 2, codec_.big_endian);
                    if (lo < 0xDC00 || lo > 0xDFFF) return Step::Malformed;
                    // Each surrogate carries ten bits. For D83D DE00 this is 0x10000 + (0x3D <<
                    // 10) + 0x200 = 0x1F600.
                    cps[(*ncp)++] = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    *used = 4;
                    return Step::Ok;
                }
                cps[(*ncp)++] = u;
                *used = 2;
                return Step::Ok;
            }
            case Kind::Utf32: {
                if (len < 4) return Step::Partial;
                uint32_t u = read_unit(in, 4, codec_.big_endian);
                // encode() writes UTF-16 and UTF-32 without a range check of its own, so
                // surrogates and values above 0x10FFFF have to be stopped here.
                if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return Step::Malformed;
                cps[(*ncp)++] = u;
                *used = 4;
                return Step::Ok;
            }
            case Kind::Utf8: {
                const tv::utf8_step step = tv::decode_utf8(in, len);
                if (step.status == tv::utf8_status::truncated) return Step::Partial;
                if (step.status == tv::utf8_status::malformed) return Step::Malformed;
                cps[(*ncp)++] = step.code;
                *used = step.length;
                return Step::Ok;
            }
            case Kind::Iconv: {
                // Tested on the first byte of a character only. A second byte of 0x80, as in 83
                // 80, is not affected, because iconv consumes it together with its lead byte.
                if (codec_.mac_japanese && mac_japanese_single(in[0])) {
                    cps[(*ncp)++] = mac_japanese_single(in[0]);
                    *used = 1;
                    return Step::Ok;
                }
                // Puts the descriptor back into its initial state, so that nothing left by an
                // earlier character, or by a failed one, influences this one.
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                // No character of these encodings is longer than four bytes; giving
                // iconv only a few keeps it from converting ahead into its own buffers.
                size_t chunk = len < kMaxCharBytes ? len : kMaxCharBytes;
                // Room for one code point first, so that exactly one character is read.
                for (size_t room : {size_t(4), size_t(16)}) {
                    // iconv takes a non-const pointer to its input but only reads through it; the
                    // cast does not lead to writes into the caller's buffer.
                    char* src = reinterpret_cast<char*>(const_cast<UInt8*>(in));
                    size_t src_left = chunk;
                    char buf[16];
                    char* dst = buf;
                    size_t dst_left = room;
                    size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
                    int err = rc == size_t(-1) ? errno : 0;
                    size_t produced = room - dst_left;
                    size_t consumed = chunk - src_left;
                    // This has to be tested before the error, because a successful read normally
                    // ends with one. With the CP932 bytes 82 A0 82 A2 and room for 4 bytes, iconv
                    // writes U+3042 and then stops with E2BIG at the second character; consumed is
                    // 2 and produced is 4, which is exactly the one character wanted.
                    if (consumed > 0 && produced > 0) {
                        for (size_t i = 0; i + 4 <= produced && *ncp < 4; i += 4)
                            cps[(*ncp)++] = uint32_t(UInt8(buf[i])) | (uint32_t(UInt8(buf[i + 1])) << 8) |
                                            (uint32_t(UInt8(buf[i + 2])) << 16) |
                                            (uint32_t(UInt8(buf[i + 3])) << 24);
                        *used = consumed;
                        return Step::Ok;
                    }
                    // Nothing was converted, so the error concerns the first character itself:
                    // EILSEQ is an invalid sequence and EINVAL an incomplete one. E2BIG means that
                    // this one character needs more than a single code point, and the second pass
                    // offers room for four, the number that the caller's cps array holds.
                    if (err == EILSEQ) return Step::Malformed;
                    if (err == EINVAL) return Step::Partial;
                    if (err != E2BIG) return Step::Malformed;
                    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                }
                return Step::Malformed;
            }
        }
        return Step::Malformed;
    }

    // Writes one code point; Malformed when the target has no such character.
    Step encode(uint32_t cp, UInt8* out, size_t room, size_t* written) {
        *written = 0;
        // The character is built here first and copied at the end, so out is untouched unless the
        // result is Ok.
        UInt8 buf[16];
        size_t n = 0;
        switch (codec_.kind) {
            case Kind::Table: {
                const auto& pairs = reverse_of(codec_.table).pairs;
                // Searching for the unit paired with byte 0 lands on the first entry for that
                // unit, hence on its lowest byte. Code points above 0xFFFF are clamped for the
                // search, since plain truncation would turn 0x10041 into 0x0041, and are then
                // rejected below.
                auto it = std::lower_bound(pairs.begin(), pairs.end(),
                                           std::make_pair(uint16_t(cp > 0xFFFF ? 0xFFFF : cp), uint8_t(0)));
                if (cp > 0xFFFF || it == pairs.end() || it->first != cp) return Step::Malformed;
                buf[n++] = it->second;
                break;
            }
            case Kind::Utf16:
                // Reverses the arithmetic of decode(): for 0x1F600, v is 0xF600, v >> 10 is 0x3D
                // and v & 0x3FF is 0x200, giving D83D DE00.
                if (cp >= 0x10000) {
                    uint32_t v = cp - 0x10000;
                    n += write_unit(buf, 0xD800 + (v >> 10), 2, codec_.big_endian);
                    n += write_unit(buf + n, 0xDC00 + (v & 0x3FF), 2, codec_.big_endian);
                } else {
                    n += write_unit(buf, cp, 2, codec_.big_endian);
                }
                break;
            case Kind::Utf32:
                n += write_unit(buf, cp, 4, codec_.big_endian);
                break;
            case Kind::Utf8: {
                // At most four bytes: short enough to stay in the string's own buffer.
                std::string units;
                tv::append_utf8(units, char32_t(cp));
                memcpy(buf, units.data(), units.size());
                n = units.size();
                break;
            }
            case Kind::Iconv: {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                // Laid out by hand in the UTF-32LE order that the descriptor was opened with, so
                // the byte order of the host does not matter.
                UInt8 in[4] = {UInt8(cp), UInt8(cp >> 8), UInt8(cp >> 16), UInt8(cp >> 24)};
                char* src = reinterpret_cast<char*>(in);
                size_t src_left = 4;
                char* dst = reinterpret_cast<char*>(buf);
                size_t dst_left = sizeof buf;
                if (iconv(cd_, &src, &src_left, &dst, &dst_left) == size_t(-1) || src_left != 0)
                    return Step::Malformed;
                // Flush any shift state back to the initial one.
                iconv(cd_, nullptr, nullptr, &dst, &dst_left);
                // dst_left has been reduced by both the character and the reset sequence, so n
                // covers the two together. Each character thus leaves the output in its initial
                // shift state.
                n = sizeof buf - dst_left;
                break;
            }
        }
        if (n > room) return Step::Full;
        memcpy(out, buf, n);
        *written = n;
        return Step::Ok;
    }

  private:
    Codec codec_;
    // The value -1 is what iconv_open() returns on failure, so one test covers both "never opened"
    // and "could not be opened".
    iconv_t cd_ = iconv_t(-1);
};

}  // namespace

// The object behind a TECObjectRef: input turns bytes into code points, output turns those into
// the target's bytes. An iconv descriptor carries state, so a converter that holds one must not be
// used by two threads at once.
struct OpaqueTECObjectRef {
    OpaqueTECObjectRef(const Codec& in, const Codec& out) : input(in, true), output(out, false) {}
    Side input;
    Side output;
};

// Like the converter above, but the output is fixed to little-endian UTF-16, the default byte
// order of Codec.
struct OpaqueTextToUnicodeInfo {
    explicit OpaqueTextToUnicodeInfo(const Codec& in) : input(in, true), output(Codec{Kind::Utf16}, false) {}
    Side input;
    Side output;
};

namespace {

// Both counts are in bytes and cover whole converted characters only, whatever the status says.
struct RunResult {
    OSStatus status = noErr;
    size_t read = 0;
    size_t written = 0;
    bool used_fallbacks = false;
};

// Converts until the input ends, the output is full or a character fails.
RunResult run(Side& in_side, Side& out_side, const UInt8* in, size_t in_len, UInt8* out, size_t out_len,
              bool fallbacks) {
    // read and written move together, and only after a character has been both decoded and stored.
    // On any early stop they therefore mark the exact place to resume or to skip from. With
    // little-endian UTF-16 input 41 00 42 00 43, the result is read = 4 and kTECPartialCharErr;
    // the last byte has to be passed in again with its other half.
    RunResult r;
    while (r.read < in_len) {
        uint32_t cps[4];
        int ncp = 0;
        size_t used = 0;
        Step s = in_side.decode(in + r.read, in_len - r.read, cps, &ncp, &used);
        // An incomplete character at the end is reported even when fallbacks are allowed; it is
        // not replaced.
        if (s == Step::Partial) {
            r.status = kTECPartialCharErr;
            break;
        }
        if (s == Step::Malformed) {
            if (!fallbacks) {
                r.status = kTextMalformedInputErr;
                break;
            }
            cps[0] = 0xFFFD;
            ncp = 1;
            // decode() reports 0 bytes used on failure, so without a step of its own the loop
            // would never get past this position.
            used = 1;
            r.used_fallbacks = true;
        }
        // Large enough for the worst case: at most 4 code points of at most 16 bytes each, the
        // size of the buffer in encode().
        UInt8 buf[64];
        size_t n = 0;
        bool failed = false;
        for (int i = 0; i < ncp && !failed; ++i) {
            size_t w = 0;
            Step e = out_side.encode(cps[i], buf + n, sizeof buf - n, &w);
            if (e != Step::Ok && fallbacks) {
                e = out_side.encode('?', buf + n, sizeof buf - n, &w);
                r.used_fallbacks = true;
            }
            if (e != Step::Ok) failed = true;
            n += w;
        }
        if (failed) {
            r.status = kTextMalformedInputErr;
            break;
        }
        // A character is never split across calls. With 3 bytes of room and UTF-16 output for
        // "AB", A is stored and B, needing 2 bytes where 1 is left, stops the loop with written =
        // 2. Since written never exceeds out_len, the subtraction cannot wrap.
        if (n > out_len - r.written) {
            r.status = kTECOutputBufferFullStatus;
            break;
        }
        memcpy(out + r.written, buf, n);
        r.written += n;
        r.read += used;
    }
    return r;
}

}  // namespace

namespace tvmac {

// Returns false at the first byte that cannot be converted and then leaves *out as it was.
bool macroman_to_utf8(const unsigned char* bytes, size_t length, std::string* out) {
    Codec roman, utf8{Kind::Utf8};
    // The result is not examined, so k_byte_tables must keep its entry for Mac Roman:
    // iconv_name_for() has none to fall back on.
    codec_for(kTextEncodingMacRoman, &roman);
    Side in(roman, true), to(utf8, false);
    // A table yields one 16-bit unit per byte, and such a code point takes at most 3 bytes in
    // UTF-8, so the output cannot run out of room.
    std::string s(length * 3, '\0');
    RunResult r = run(in, to, bytes, length, reinterpret_cast<UInt8*>(s.data()), s.size(), false);
    if (r.status != noErr) return false;
    s.resize(r.written);
    *out = s;
    return true;
}

// Strict in the same way as macroman_to_utf8(): a character that Mac Roman lacks makes the whole
// call fail, with *out unchanged.
bool utf8_to_macroman(const std::string& text, std::string* out) {
    Codec roman, utf8{Kind::Utf8};
    codec_for(kTextEncodingMacRoman, &roman);
    Side in(utf8, true), to(roman, false);
    // Each character takes at least one byte in UTF-8 and exactly one in Mac Roman, so the length
    // of the input is always enough.
    std::string s(text.size(), '\0');
    RunResult r = run(in, to, reinterpret_cast<const UInt8*>(text.data()), text.size(),
                      reinterpret_cast<UInt8*>(s.data()), s.size(), false);
    if (r.status != noErr) return false;
    s.resize(r.written);
    *out = s;
    return true;
}

}  // namespace tvmac

extern "C" {

TextEncoding CreateTextEncoding(UInt32 encodingBase, UInt32 encodingVariant, UInt32 encodingFormat) {
    // The base takes bits 0 to 15, the variant bits 16 to 25 and the format bits 26 to 31. Base
    // 0x100 with format 2 gives 0x08000100. Values too large for their field lose their upper bits
    // instead of spilling into the next one.
    return (encodingBase & 0xFFFF) | ((encodingVariant & 0x3FF) << 16) | ((encodingFormat & 0x3F) << 26);
}

UInt32 GetTextEncodingBase(TextEncoding encoding) { return encoding & 0xFFFF; }
UInt32 GetTextEncodingVariant(TextEncoding encoding) { return (encoding >> 16) & 0x3FF; }
UInt32 GetTextEncodingFormat(TextEncoding encoding) { return (encoding >> 26) & 0x3F; }

Boolean tvmac_IsEncodingSupported(TextEncoding encoding) {
    Codec c;
    if (!codec_for(encoding, &c)) return false;
    if (c.kind != Kind::Iconv) return true;
    // Whether an iconv name works depends on the installed library, so a descriptor is really
    // opened here; the destructor of probe closes it again.
    Side probe(c, true);
    return probe.ok();
}

OSStatus TECCreateConverter(TECObjectRef* newEncodingConverter, TextEncoding inputEncoding,
                            TextEncoding outputEncoding) {
    if (!newEncodingConverter) return paramErr;
    *newEncodingConverter = nullptr;
    Codec in, out;
    if (!codec_for(inputEncoding, &in) || !codec_for(outputEncoding, &out))
        return kTextUnsupportedEncodingErr;
    auto* conv = new (std::nothrow) OpaqueTECObjectRef(in, out);
    if (!conv) return memFullErr;
    // Construction itself does not report a failed iconv_open(), so both sides are checked before
    // the caller gets the object. On every failure past the null check the caller's handle stays
    // null.
    if (!conv->input.ok() || !conv->output.ok()) {
        delete conv;
        return kTextUnsupportedEncodingErr;
    }
    *newEncodingConverter = conv;
    return noErr;
}

OSStatus TECConvertText(TECObjectRef encodingConverter, const UInt8* inputBuffer, ByteCount inputBufferLength,
                        ByteCount* actualInputLength, UInt8* outputBuffer, ByteCount outputBufferLength,
                        ByteCount* actualOutputLength) {
    // The counts are cleared before the arguments are checked, so they are defined even when
    // paramErr is returned.
    if (actualInputLength) *actualInputLength = 0;
    if (actualOutputLength) *actualOutputLength = 0;
    if (!encodingConverter || (!inputBuffer && inputBufferLength) || (!outputBuffer && outputBufferLength))
        return paramErr;
    RunResult r = run(encodingConverter->input, encodingConverter->output, inputBuffer, inputBufferLength,
                      outputBuffer, outputBufferLength, false);
    // Stored whatever the status is, because after an error or a full buffer the caller needs them
    // to know where to continue.
    if (actualInputLength) *actualInputLength = r.read;
    if (actualOutputLength) *actualOutputLength = r.written;
    return r.status;
}

// There is never anything to flush: encode() returns to the initial shift state after each
// character, and run() leaves an incomplete one with the caller instead of storing it.
OSStatus TECFlushText(TECObjectRef encodingConverter, UInt8*, ByteCount, ByteCount* actualOutputLength) {
    if (actualOutputLength) *actualOutputLength = 0;
    return encodingConverter ? noErr : paramErr;
}

OSStatus TECDisposeConverter(TECObjectRef encodingConverter) {
    delete encodingConverter;
    return noErr;
}

OSStatus CreateTextToUnicodeInfo(ConstUnicodeMappingPtr iUnicodeMapping,
                                 TextToUnicodeInfo* oTextToUnicodeInfo) {
    if (!iUnicodeMapping || !oTextToUnicodeInfo) return paramErr;
    *oTextToUnicodeInfo = nullptr;
    // The Unicode side is always UTF-16 here.
    Codec u;
    // The mapping's Unicode side is only checked, not passed on. OpaqueTextToUnicodeInfo writes
    // little-endian UTF-16 in any case, so a mapping that asks for another form has to be refused
    // here.
    if (!codec_for(iUnicodeMapping->unicodeEncoding, &u) || u.kind != Kind::Utf16 || u.big_endian)
        return kTextUnsupportedEncodingErr;
    return CreateTextToUnicodeInfoByEncoding(iUnicodeMapping->otherEncoding, oTextToUnicodeInfo);
}

OSStatus CreateTextToUnicodeInfoByEncoding(TextEncoding iEncoding, TextToUnicodeInfo* oTextToUnicodeInfo) {
    if (!oTextToUnicodeInfo) return paramErr;
    *oTextToUnicodeInfo = nullptr;
    Codec in;
    if (!codec_for(iEncoding, &in)) return kTextUnsupportedEncodingErr;
    auto* info = new (std::nothrow) OpaqueTextToUnicodeInfo(in);
    if (!info) return memFullErr;
    // Only the input needs checking, as the UTF-16 output side has no descriptor that could fail
    // to open.
    if (!info->input.ok()) {
        delete info;
        return kTextUnsupportedEncodingErr;
    }
    *oTextToUnicodeInfo = info;
    return noErr;
}

OSStatus DisposeTextToUnicodeInfo(TextToUnicodeInfo* ioTextToUnicodeInfo) {
    if (!ioTextToUnicodeInfo) return paramErr;
    // Deleting a null pointer does nothing and the handle is cleared afterwards, so disposing of
    // the same variable twice is harmless.
    delete *ioTextToUnicodeInfo;
    *ioTextToUnicodeInfo = nullptr;
    return noErr;
}

OSStatus ConvertFromTextToUnicode(TextToUnicodeInfo iTextToUnicodeInfo, ByteCount iSourceLen,
                                  const void* iSourceStr, UInt32 iControlFlags, ItemCount iOffsetCount,
                                  const ByteOffset*, ItemCount* oOffsetCount, ByteOffset*,
                                  ByteCount iOutputBufLen, ByteCount* oSourceRead, ByteCount* oUnicodeLen,
                                  UniChar* oUnicodeStr) {
    if (oSourceRead) *oSourceRead = 0;
    if (oUnicodeLen) *oUnicodeLen = 0;
    if (oOffsetCount) *oOffsetCount = 0;
    // Offset mapping is not offered: a call that passes offsets is refused, and *oOffsetCount is
    // always 0.
    if (!iTextToUnicodeInfo || (!iSourceStr && iSourceLen) || (!oUnicodeStr && iOutputBufLen) || iOffsetCount)
        return paramErr;
    bool fallbacks = iControlFlags & kUnicodeUseFallbacksMask;
    // Whole units only.
    RunResult r =
        run(iTextToUnicodeInfo->input, iTextToUnicodeInfo->output, static_cast<const UInt8*>(iSourceStr),
            iSourceLen, reinterpret_cast<UInt8*>(oUnicodeStr), iOutputBufLen & ~ByteCount(1), fallbacks);
    // Both lengths are in bytes, so *oUnicodeLen is twice the number of UniChars written. An odd
    // buffer size of 5 counts as 4.
    if (oSourceRead) *oSourceRead = r.read;
    if (oUnicodeLen) *oUnicodeLen = r.written;
    // The notice about fallbacks is given only when the whole input was converted; any other
    // status takes precedence over it.
    if (r.status == noErr && r.used_fallbacks) return kTECUsedFallbacksStatus;
    return r.status;
}

// Tells from the value alone whether a byte can begin a two-byte character. Second bytes may fall
// into the same ranges, so the answer is meaningful only at a character boundary.
Boolean tvmac_IsLeadByte(UInt8 b, ScriptCode script) {
    switch (script) {
        case smJapanese:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case smTradChinese:
            return b >= 0x81 && b <= 0xFE;
        case smKorean:
            return b >= 0xA1 && b <= 0xFE;
        case smSimpChinese:
            return b >= 0xA1 && b <= 0xFE;
        default:
            return false;
    }
}

// textBuf must start at a character boundary and be readable up to and including textOffset. The
// cost grows with the offset, since each call walks from the start.
SInt16 CharacterByteType(const void* textBuf, SInt16 textOffset, ScriptCode script) {
    if (!textBuf || textOffset < 0) return smSingleByte;
    const auto* text = static_cast<const UInt8*>(textBuf);
    // Walk whole characters up to the offset, so that a second byte is seen
    // as such even when its value could also begin a character.
    SInt32 i = 0;
    while (i < textOffset) i += tvmac_IsLeadByte(text[i], script) ? 2 : 1;
    // The walk stepped over the offset, so that byte belongs to the character before it. For the
    // Japanese bytes 81 81 41, offset 1 gives i = 2 and smLastByte, although 0x81 could also be a
    // lead byte; offset 2 is met exactly and gives smSingleByte.
    if (i > textOffset) return smLastByte;
    return tvmac_IsLeadByte(text[textOffset], script) ? smFirstByte : smSingleByte;
}

}  // extern "C"
