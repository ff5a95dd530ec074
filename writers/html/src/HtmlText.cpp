// Text mapping: the area's 8-bit script text, run by run, into page text.
// Script bytes go through the host's UTF-8 encoders (one per script, made
// at the start) or, for single-byte Roman text in ASCII output, through the
// entity table 'HAMP' 128; the area's Unicode substitutions become their
// characters; "&", "<" and ">" become entities; a blank after a blank
// becomes a no-break space. In ASCII output (the default) every other
// character is a numeric reference; in UTF-8 output it is written as UTF-8.
#include <cstring>

#include "HtmlWriter.h"
#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "mac/utf8.h"
#include "text/script_unicode.h"

namespace html {
namespace {

constexpr long kNoEncoder = tv_err::kUnsupportedEncoding;

// Encoder slot and script value of a font number.
void encoder_slot(long font, long* slot, long* script) {
    if (font == 8) {
        *slot = *script = 33;
    } else if (font < 0x4000 || font >= 0x8000) {
        *slot = *script = 0;
    } else {
        const long s = (font - 0x4000) / 0x200 + 1;
        *slot = s;
        *script = (s == 8 || s == 32) ? 0 : s;
    }
}

}  // namespace

long c_html_filterfilter::intialise_the_encoders() {
    // Encoders are made on first use per script; the work blocks now.
    if (long err = cofif_ournewhandle(cb_, &enc_source_, 0)) return err;
    return cofif_ournewhandle(cb_, &enc_result_, 0);
}

void c_html_filterfilter::dispose_the_encoders() {
    for (encoder& e : encoders_) {
        if (e.converter == nullptr) continue;
        utf_iorec rec{};
        rec.converter = e.converter;
        rec.kind = 2;
        cb_(host_sel::kDisposeEncoder, &rec, nullptr);
        e.converter = nullptr;
    }
    cofif_ourdisposehandle(cb_, &enc_source_);
    cofif_ourdisposehandle(cb_, &enc_result_);
}

long c_html_filterfilter::script_to_utf8(const unsigned char* text, long length, long font_id,
                                         std::string* out) {
    out->clear();
    if (length <= 0) return 0;
    long slot = 0, script = 0;
    encoder_slot(font_id, &slot, &script);
    encoder& e = encoders_[slot];
    if (e.converter == nullptr && !e.tried) {
        e.tried = true;
        utf_iorec rec{};
        rec.kind = 2;
        rec.script = script;
        long err = cb_(host_sel::kCreateEncoder, &rec, nullptr);
        if (err == 0)
            e.converter = rec.converter;
        else if (err != kNoEncoder)
            return err;
    }
    if (e.converter == nullptr && slot != 0) return script_to_utf8(text, length, 0, out);
    if (e.converter == nullptr || enc_source_ == nullptr) {
        // No encoder for the script: the text stands as "_" marks.
        out->assign(static_cast<size_t>(length), '_');
        return 0;
    }
    long size = length;
    if (long err = cofif_oursethandlesize(cb_, enc_source_, &size)) return err;
    std::memcpy(*enc_source_, text, static_cast<size_t>(length));
    utf_iorec rec{};
    rec.converter = e.converter;
    rec.kind = 2;
    rec.script = script;
    rec.input_length = length;
    rec.input = enc_source_;
    rec.output = enc_result_;
    if (long err = cb_(host_sel::kConvertText, &rec, nullptr)) return err;
    enc_result_ = rec.output;
    long produced = 0;
    cofif_ourgethandlesize(cb_, enc_result_, &produced);
    if (rec.output_length >= 0 && rec.output_length < produced)
        produced = static_cast<long>(rec.output_length);
    if (produced > 0) out->assign(*enc_result_, static_cast<size_t>(produced));
    return 0;
}

void c_html_filterfilter::put_blank() {
    open_pending_span();
    if (last_blank_)
        out_ += utf8_ ? "\xC2\xA0" : "&#160;";
    else
        out_ += ' ';
    last_blank_ = true;
}

void c_html_filterfilter::put_code(char32_t c) {
    if (c == U' ') {
        put_blank();
        return;
    }
    if (c == U'\n') {
        // A line the source ended inside its paragraph ends here too.
        open_pending_span();
        out_ += "<br>";
        last_blank_ = false;
        return;
    }
    if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
    open_pending_span();
    last_blank_ = false;
    switch (c) {
        case U'&':
            out_ += "&amp;";
            return;
        case U'<':
            out_ += "&lt;";
            return;
        case U'>':
            out_ += "&gt;";
            return;
        default:
            break;
    }
    if (c < 0x80)
        out_ += static_cast<char>(c);
    else if (utf8_)
        tv::append_utf8(out_, c);
    else
        out_ += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
}

long c_html_filterfilter::html_write_text(const unsigned char* text, long length, long position) {
    // The symbol font's codes are no Roman text: its encoder reads them.
    constexpr long kSymbolFontId = 8;
    const bool roman = current_font_ < 0x4000 && current_font_ != kSymbolFontId;
    long i = 0;
    while (i < length) {
        // Substitution records behind the text are passed over.
        while (unicode_next_ && unicode_next_ < unicode_end_ &&
               tv::load_le<int64_t>(unicode_next_) < position + i)
            unicode_next_ += cofif_unicode_data::kRecordSize;
        const bool substituted = unicode_next_ && unicode_next_ < unicode_end_ && text[i] == '_' &&
                                 tv::load_le<int64_t>(unicode_next_) == position + i;
        if (substituted) {
            char32_t unit = static_cast<uint16_t>(tv::read_i16_be(unicode_next_ + 8));
            unicode_next_ += cofif_unicode_data::kRecordSize;
            long step = 2;
            // A surrogate pair stands as two records.
            if (unit >= 0xD800 && unit <= 0xDBFF && unicode_next_ < unicode_end_ &&
                tv::load_le<int64_t>(unicode_next_) == position + i + 2) {
                const char32_t low = static_cast<uint16_t>(tv::read_i16_be(unicode_next_ + 8));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    unicode_next_ += cofif_unicode_data::kRecordSize;
                    step = 4;
                }
            }
            put_code(unit);
            i += step;
            continue;
        }
        // A piece of script text up to the next substitution.
        long j = i + 1;
        const int64_t next =
            unicode_next_ && unicode_next_ < unicode_end_ ? tv::load_le<int64_t>(unicode_next_) : INT64_MAX;
        while (j < length && position + j < next) ++j;
        if (roman && !utf8_ && entities_ != nullptr) {
            long table = 0;
            cofif_ourgethandlesize(cb_, entities_, &table);
            for (long k = i; k < j; ++k) {
                const unsigned char b = text[k];
                if (b < 0x80) {
                    put_code(b);
                    continue;
                }
                const long at = (b - 0x80) * 16;
                if (at + 16 > table) continue;
                open_pending_span();
                const auto* slot = reinterpret_cast<const unsigned char*>(*entities_) + at;
                const size_t n = slot[0] < 16 ? slot[0] : 15;
                out_.append(reinterpret_cast<const char*>(slot + 1), n);
                last_blank_ = false;
            }
        } else {
            std::string utf8;
            if (long err = script_to_utf8(text + i, j - i, current_font_, &utf8)) return err;
            size_t k = 0;
            while (k < utf8.size()) put_code(tv::next_utf8(utf8, k));
        }
        i = j;
    }
    return 0;
}

std::string c_html_filterfilter::utf16_to_utf8(const uint16_t* units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            continue;  // a lone surrogate cannot be converted
        }
        tv::append_utf8(out, c);
    }
    return out;
}

std::string c_html_filterfilter::safe_link(std::string_view utf8) {
    size_t b = 0, e = utf8.size();
    while (b < e && static_cast<unsigned char>(utf8[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(utf8[e - 1]) <= 0x20) --e;
    std::string link(utf8.substr(b, e - b));
    for (char c : link)
        if (static_cast<unsigned char>(c) < 0x20) return {};
    // The scheme, when the text starts with one: letters, digits, "+", "-"
    // and "." before the first ":".
    size_t colon = link.find(':');
    bool scheme = colon != std::string::npos && colon > 0;
    for (size_t i = 0; scheme && i < colon; ++i) {
        const char c = link[i];
        scheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                 c == '-' || c == '.';
    }
    if (!scheme) return link.empty() || link[0] == '/' || link[0] == '\\' ? std::string() : link;
    std::string name = link.substr(0, colon);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* allowed : {"http", "https", "ftp", "mailto", "news", "tel"})
        if (name == allowed) return link;
    return {};
}

}  // namespace html

namespace html {

bool map_hiansi(void* state, unsigned char* text, long length, unsigned int font_number) {
    // No script keeps a byte table of its own here: the host's text stays as
    // it is.
    (void)state, (void)text, (void)length, (void)font_number;
    return false;
}

long map_unicode(void* state, void* out, unsigned int length, unsigned int area, unsigned int position) {
    auto* writer = static_cast<c_html_filterfilter*>(state);
    if (writer == nullptr || out == nullptr || length < 2 || writer->areas_ == nullptr ||
        static_cast<long>(area) >= writer->area_count_)
        return 0;
    cofif_unicode_data** list = nullptr;
    (*writer->areas_)[area].get_unicodedata_handle(&list);
    long size = 0;
    cofif_ourgethandlesize(writer->cb_, reinterpret_cast<char**>(list), &size);
    const long records = size / static_cast<long>(cofif_unicode_data::kRecordSize);
    // The units of the placeholders from `position` on, in the processor's
    // order, while `length` bytes of `out` hold one more whole unit.
    long given = 0;
    int64_t at = position;
    for (long k = 0; k < records && 2 * static_cast<unsigned long>(given) + 2 <= length; ++k) {
        const cofif_unicode_data& r = (*list)[k];
        if (r.get_index() != at) continue;
        const uint16_t unit = r.get_unit();
        std::memcpy(static_cast<unsigned char*>(out) + 2 * given, &unit, 2);
        ++given;
        at += 2;
    }
    return given;
}

}  // namespace html
