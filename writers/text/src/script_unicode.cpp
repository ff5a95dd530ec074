// Script text to Unicode through the host's converters, run by run, with the
// area's Unicode replacement records merged in.
#include "text/script_unicode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/font_script.h"
#include "mac/mac.h"
#include "text/file_types.h"
#include "text/text_common.h"

using namespace text_common;

namespace {

// Script codes in converter order.
constexpr short kScripts[kConverterCount] = {1, 0, 2, 25, 3, 6, 7, 29, 5, 4, smThai};

constexpr long kSelCreateUtf16 = 41;
constexpr long kSelToUtf16 = 42;
constexpr long kSelDisposeUtf16 = 43;
constexpr long kSelCreateUtf8 = 60;
constexpr long kSelToUtf8 = 73;
constexpr long kSelDisposeUtf8 = 62;
// The two answers after which script_to_unicode writes low lines and carries on. It gives up the
// rest of the piece on any other nonzero answer.
constexpr long kMalformed = -8739;
constexpr long kPartial = -8753;

// Sends a converter record to the host. A null callback becomes an error code here, so callers
// need no check of their own.
long call(host_sel::callback_t callback, long selector, void* record) {
    if (callback == nullptr) return tv_err::kBadBlock;
    int64_t zero = 0;
    return callback(selector, record, &zero);
}

// Writes the code units of the Unicode data. UTF-16 units go out
// little-endian; for UTF-8 one platform converter lives for the whole text,
// and a surrogate pair split over two records is joined before conversion.
class unit_writer {
  public:
    unit_writer(host_sel::callback_t callback, char** result, bool utf8)
        : callback_(callback), result_(result), utf8_(utf8) {}
    // The destructor disposes the converter, so a copy would dispose the same one twice.
    unit_writer(const unit_writer&) = delete;
    unit_writer& operator=(const unit_writer&) = delete;
    ~unit_writer() { TECDisposeConverter(tec_); }

    // The first failure to append, 0 when none.
    long error() const { return error_; }

    void put(uint16_t unit) {
        if (!utf8_) {
            // The low byte goes first: 0x20AC is stored as AC 20. Surrogates need no pairing here,
            // since two units written in turn already form the pair.
            unsigned char b[2] = {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)};
            note(append_bytes(callback_, result_, b, 2));
            return;
        }
        // A high surrogate waits for the next unit. D83D followed by DE00 is converted as one pair
        // to F0 9F 98 80. If something else follows, the waiting unit is written first, so the
        // order of the text is kept, and the new unit is then handled by itself.
        if (pending_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                uint16_t pair[2] = {pending_, unit};
                pending_ = 0;
                convert(pair, 2);
                return;
            }
            flush();
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pending_ = unit;
            return;
        }
        convert(&unit, 1);
    }

    // A high surrogate with no partner goes out on its own.
    void flush() {
        if (pending_ == 0) return;
        uint16_t unit = pending_;
        pending_ = 0;
        convert(&unit, 1);
    }

  private:
    void convert(const uint16_t* units, int n) {
        // The converter is made at the first unit that needs it. A failure is remembered and not
        // tried again; each later call then writes the replacement character.
        if (tec_ == nullptr && !tec_failed_) {
            TextEncoding from = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat);
            TextEncoding to = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format);
            tec_failed_ = TECCreateConverter(&tec_, from, to) != 0;
        }
        // `n` is 1 or 2, so four bytes hold the input.
        UInt8 in[4];
        for (int i = 0; i < n; ++i) {  // host order is little-endian here
            in[2 * i] = static_cast<UInt8>(units[i]);
            in[2 * i + 1] = static_cast<UInt8>(units[i] >> 8);
        }
        UInt8 out[12];
        ByteCount used = 0, produced = 0;
        OSStatus e = tec_failed_ ? -1 : TECConvertText(tec_, in, 2 * n, &used, out, sizeof out, &produced);
        if (e != 0 || produced == 0) {
            // A unit no converter takes (a lone surrogate) stands as U+FFFD.
            static const UInt8 kReplacement[3] = {0xEF, 0xBF, 0xBD};
            note(append_bytes(callback_, result_, kReplacement, 3));
            return;
        }
        note(append_bytes(callback_, result_, out, static_cast<long>(produced)));
    }

    void note(long err) {
        // Later failures do not hide the first one, and a success does not clear it.
        if (error_ == 0) error_ = err;
    }

    host_sel::callback_t callback_;
    char** result_;
    bool utf8_;
    TECObjectRef tec_ = nullptr;
    bool tec_failed_ = false;
    uint16_t pending_ = 0;
    long error_ = 0;
};

// Appends the whole of a host output block (at most `limit` bytes when
// that is not negative); 0 or the code of the failed growth.
long append_handle(host_sel::callback_t callback, char** result, char** block, long limit) {
    // The UTF-8 path passes the host's output length as the limit, the UTF-16 path passes -1 and
    // takes the whole block.
    long n = handle_size(callback, block);
    if (limit >= 0) n = std::min(n, limit);
    return n > 0 ? append_bytes(callback, result, *block, n) : 0;
}

}  // namespace

short select_converter(short script) {
    // The position in kScripts is also the index of the record in the converter arrays: script 0
    // gives 1 and script 25 gives 3. A script not in the table shares converter 0, which is the
    // one for script 1.
    for (int i = 0; i < kConverterCount; ++i)
        if (kScripts[i] == script) return static_cast<short>(i);
    return 0;
}

// The frame's script of the id, with the scripts this writer has no
// converter for folded into the nearest one it has.
short font_to_script(short font_id) {
    const short script = Emulated_FontToScript(font_id);
    // Thai is tested before the ranges, which would otherwise fold it into 25. Of the other codes,
    // 8 to 25 become 25, 26 to 29 become 29, and higher ones become 0.
    if (script <= 7 || script == smThai) return script;
    if (script <= 25) return 25;
    if (script <= 29) return 29;
    return 0;
}

short getscript(long script) {
    if ((script >= 1 && script <= 7) || script == 25 || script == 29) return static_cast<short>(script);
    return 0;
}

long create_unicode_converters(host_sel::callback_t callback, unicode_iorec* converters) {
    for (int i = 0; i < kConverterCount; ++i) {
        unicode_iorec& r = converters[i];
        // Clearing the record first means the host sees no leftover handles or lengths.
        std::memset(&r, 0, sizeof r);
        r.mode = 1;
        r.script = kScripts[i];
        long err = call(callback, kSelCreateUtf16, &r);
        // A script the platform cannot convert must not fail every
        // document: its converter stays unmade (mode 0) and its runs come
        // out as low lines.
        if (err == tv_err::kUnsupportedEncoding)
            r.mode = 0;
        else if (err)
            return err;
    }
    // Any input block a record holds after creation is released here; later `input` points to a
    // piece owned by the caller.
    for (int i = 0; i < kConverterCount; ++i) cofif_ourdisposehandle(callback, &converters[i].input);
    return 0;
}

long create_macutf8_converters(host_sel::callback_t callback, utf_iorec* converters) {
    for (int i = 0; i < kConverterCount; ++i) {
        utf_iorec& r = converters[i];
        std::memset(&r, 0, sizeof r);
        r.kind = 2;
        r.script = kScripts[i];
        long err = call(callback, kSelCreateUtf8, &r);
        if (err == tv_err::kUnsupportedEncoding)
            r.kind = 0;  // unmade, as above
        else if (err)
            return err;
    }
    for (int i = 0; i < kConverterCount; ++i) {
        converters[i].input = nullptr;
        // Each converter gets an empty output block that is used again for every piece and
        // released in dispose_macutf8_converters.
        if (long err = cofif_ournewhandle(callback, &converters[i].output, 0)) return err;
    }
    return 0;
}

void dispose_unicode_converters(host_sel::callback_t callback, unicode_iorec* converters) {
    for (int i = 0; i < kConverterCount; ++i) {
        // `input` is cleared because the record does not own the piece it was last given, and the
        // host should not find it at disposal.
        converters[i].input = nullptr;
        call(callback, kSelDisposeUtf16, &converters[i]);
    }
}

void dispose_macutf8_converters(host_sel::callback_t callback, utf_iorec* converters) {
    for (int i = 0; i < kConverterCount; ++i) {
        cofif_ourdisposehandle(callback, &converters[i].output);
        converters[i].input = nullptr;
        call(callback, kSelDisposeUtf8, &converters[i]);
    }
}

long script_to_unicode(host_sel::callback_t callback, long* converter, char** result, char** piece,
                       unsigned int file_type) {
    auto* rec = reinterpret_cast<unicode_iorec*>(converter);
    const long total = handle_size(callback, piece);
    long taken = 0;
    char** input = piece;
    char** rest = nullptr;
    long code = 0;
    // `taken` counts bytes of the original piece that are dealt with. Each pass converts what is
    // left and, after a bad byte, copies the remainder into a new block and tries again from
    // there.
    while (taken < total) {
        const long remaining = total - taken;
        rec->input = input;
        rec->input_length = remaining;
        rec->consumed = 0;
        long r = call(callback, kSelToUtf16, rec);
        if (r == 0) {
            // Success covers all the remaining input, so the loop ends even if the output could
            // not be appended.
            if (long err = append_handle(callback, result, rec->output, -1)) code = err;
            break;
        }
        if (r != kMalformed && r != kPartial) {
            // Nothing says how far such a converter got: drop the rest.
            code = r;
            break;
        }
        // The host's count is limited to the input it was given, since it is used below as an
        // offset and a length.
        long consumed = static_cast<long>(std::clamp<int64_t>(rec->consumed, 0, remaining));
        long err = consumed > 0 ? append_handle(callback, result, rec->output, -1) : 0;
        long skip = 1;
        // A malformed character is stepped over whole: two bytes when its first byte is not a
        // single-byte character in this script. For a cut character the step is one byte.
        if (r == kMalformed && consumed < remaining &&
            CharacterByteType(*input + consumed, 0, getscript(rec->script)) != smSingleByte)
            skip = 2;
        skip = std::min(skip, remaining - consumed);
        static const unsigned char kLowLine[4] = {0x5F, 0x00, 0x5F, 0x00};
        // One UTF-16 low line is written per skipped byte. If 2 of 5 bytes were converted and a
        // single byte is bad, the output gains 5F 00 and `taken` becomes 3. At least one byte is
        // counted even when the host consumed everything, so the loop cannot stand still.
        if (err == 0) err = append_bytes(callback, result, kLowLine, 2 * std::max(skip, 1L));
        if (err != 0 && code == 0) code = err;
        taken += consumed + std::max(skip, 1L);
        if (taken >= total) break;
        char** next = nullptr;
        err = cofif_ournewhandle(callback, &next, total - taken);
        if (err != 0 || next == nullptr) {
            if (code == 0) code = err ? err : tv_err::kBadBlock;
            break;
        }
        // The remainder is copied from the original piece, where `taken` is valid. The previous
        // remainder is released only now, after its last use as input.
        std::memcpy(*next, *piece + taken, static_cast<size_t>(total - taken));
        cofif_ourdisposehandle(callback, &rest);
        rest = next;
        input = rest;
    }
    // The record outlives this call, so it must not keep a pointer to the piece or to the
    // remainder released next.
    rec->input = nullptr;
    rec->input_length = 0;
    cofif_ourdisposehandle(callback, &rest);
    return code;
}

long convert_to_unicode(host_sel::callback_t callback, char** text, unsigned int file_type, c_style** styles,
                        c_area* area) {
    if (text == nullptr) return tv_err::kBadBlock;
    const bool utf16 = text_type::is_utf16(file_type);
    long style_count = 0;
    c_style* runs = bind_iterator(callback, styles, c_style::kRecordSize, &style_count);
    if (runs) {
        cofif_ourhlock(callback, reinterpret_cast<char**>(styles));
        runs->lockhandle();
    }
    auto unlock = [&] {
        if (runs) {
            runs->unlockhandle();
            cofif_ourhunlock(callback, reinterpret_cast<char**>(styles));
        }
    };
    cofif_unicode_data** udata = nullptr;
    if (area) area->get_unicodedata_handle(&udata);
    const long unit_count = record_count(callback, udata, cofif_unicode_data::kRecordSize);

    char** result = nullptr;
    if (long err = cofif_ournewhandle(callback, &result, 0)) {
        unlock();
        return err;
    }

    // The zeroed arrays matter when creation stops early: disposal walks every record, including
    // those never reached.
    unicode_iorec u16[kConverterCount] = {};
    utf_iorec u8[kConverterCount] = {};
    long made = utf16 ? create_unicode_converters(callback, u16) : create_macutf8_converters(callback, u8);

    // The first piece that did not make it into the result; the others still
    // go in, in text order.
    long failure = 0;
    auto note = [&](long err) {
        if (failure == 0) failure = err;
    };
    if (made == 0) {
        const int64_t length = handle_size(callback, text);
        // Units and converted pieces are appended to the same `result`, so the order of the calls
        // is the order of the text.
        unit_writer units(callback, result, !utf16);
        auto convert_piece = [&](int64_t from, int64_t count, int converter) {
            // A run end beyond the text is cut back to its length, and a piece starting beyond it
            // is ignored.
            if (from >= length || count <= 0) return;
            count = std::min(count, length - from);
            char** piece = nullptr;
            long err = cofif_ournewhandle(callback, &piece, static_cast<long>(count));
            if (err != 0 || piece == nullptr) {
                note(err ? err : tv_err::kBadBlock);
                return;
            }
            std::memcpy(*piece, *text + from, static_cast<size_t>(count));
            // A high surrogate still waiting belongs before this piece and must be written first.
            units.flush();
            if (utf16 ? u16[converter].mode != 1 : u8[converter].kind != 2) {
                // No converter for this script: one low line per byte.
                std::string low;
                // The length is given because the UTF-16 low line contains a zero byte, which
                // would otherwise end the string. Such a piece counts as converted, not as a
                // failure.
                for (int64_t i = 0; i < count; ++i) utf16 ? low.append("_\0", 2) : low.append(1, '_');
                note(append_bytes(callback, result, low.data(), static_cast<long>(low.size())));
            } else if (utf16) {
                note(script_to_unicode(callback, reinterpret_cast<long*>(&u16[converter]), result, piece,
                                       file_type));
            } else {
                utf_iorec& r = u8[converter];
                r.input = piece;
                r.input_length = count;
                // Reset so that a count from the previous piece cannot be taken for this one; the
                // count limits how much of the reused output block is appended.
                r.output_length = 0;
                long converted = call(callback, kSelToUtf8, &r);
                if (converted == 0)
                    converted = append_handle(callback, result, r.output,
                                              static_cast<long>(std::max<int64_t>(0, r.output_length)));
                note(converted);
                r.input = nullptr;
            }
            cofif_ourdisposehandle(callback, &piece);
        };

        int64_t source = 0;
        long next_unit = 0;
        // A run ends where the next record starts, so the last record only marks an end and its
        // own font is not used.
        for (long k = 0; k + 1 < style_count; ++k) {
            runs->get_nth_record(static_cast<unsigned int>(k + 1));
            // The iterator has one current record, so the font must be read before moving on to
            // the next record for the end.
            const int converter = select_converter(font_to_script(runs->getfontid()));
            runs->get_nth_record(static_cast<unsigned int>(k + 2));
            const int64_t end = runs->gettbuffindex();
            // Merges the run with the Unicode records, which are taken in list order and must
            // therefore be sorted by index. For a run from 0 to 10 with a record at 4, bytes 0 to
            // 3 are converted, the unit is written, and bytes 6 to 9 follow.
            for (;;) {
                // Each pass either ends the run or takes one record, so the
                // loop always ends.
                bool cut = false;
                int64_t at = 0;
                if (next_unit < unit_count) {
                    at = (*udata)[next_unit].get_index();
                    cut = at < end;
                }
                const int64_t piece_end = cut ? at : end;
                if (piece_end - source > 0) {
                    convert_piece(source, piece_end - source, converter);
                    source = piece_end;
                }
                if (!cut) break;
                units.put((*udata)[next_unit].get_unit());
                ++next_unit;
                // A record stands for two bytes of script text, which are skipped. This can carry
                // `source` past the end of the run, and the next run then begins after them.
                source += 2;
            }
        }
        // The text may end with a high surrogate waiting. It has to be written before the error is
        // read, as writing it can fail too.
        units.flush();
        note(units.error());
    }

    if (utf16)
        dispose_unicode_converters(callback, u16);
    else
        dispose_macutf8_converters(callback, u8);

    long err = made;
    // Without converters the script bytes are removed, so they cannot be mistaken for Unicode
    // text.
    if (made != 0) {
        long zero = 0;
        cofif_oursethandlesize(callback, text, &zero);
    } else {
        long size = handle_size(callback, result);
        // Everything in `result` is little-endian up to here, low lines included, so one swap over
        // the whole block gives big-endian: AC 20 becomes 20 AC.
        if (file_type == text_type::kMacUtf16)
            for (long i = 0; i + 1 < size; i += 2) std::swap((*result)[i], (*result)[i + 1]);
        err = cofif_oursethandlesize(callback, text, &size);
        if (err == 0 && size > 0) std::memcpy(*text, *result, static_cast<size_t>(size));
        // A failed piece is reported only once the rest is stored in `text`; a failure to resize
        // `text` takes precedence.
        if (err == 0) err = failure;
    }
    cofif_ourdisposehandle(callback, &result);
    unlock();
    return err;
}
