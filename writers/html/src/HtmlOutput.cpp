// Tag output: the control words of the 'HTMW' resources, the strings of
// 'STR ' 5000, the escaping of values, and the step from the collected bytes
// to the file that is current.
#include <cctype>
#include <cstring>

#include "HtmlWriter.h"
#include "frame/host_memory.h"
#include "mac/resources.h"
#include "mac/utf8.h"
#include "ooxml/XMLEscape.h"

namespace html {
namespace {

constexpr size_t kSlotSize = 40;

// The length-prefixed text in slot n mod 100 of a 40-byte-slot resource;
// empty when the resource or the slot is missing or damaged.
std::string slot_text(host_sel::callback_t cb, char** resource, long n) {
    if (resource == nullptr || *resource == nullptr) return {};
    long size = 0;
    cofif_ourgethandlesize(cb, resource, &size);
    const size_t at = static_cast<size_t>(((n % 100) + 100) % 100) * kSlotSize;
    if (static_cast<long>(at + kSlotSize) > size) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(*resource) + at;
    const size_t length = p[0] < kSlotSize ? p[0] : kSlotSize - 1;
    return std::string(reinterpret_cast<const char*>(p + 1), length);
}

}  // namespace

std::string c_html_filterfilter::control_word(long word) const {
    const long group = word / 100;
    char** resource = group == 1 || group == 2   ? htmw_[0]
                      : group == 3 || group == 4 ? htmw_[1]
                      : group == 5 || group == 6 ? htmw_[2]
                                                 : htmw_[3];
    std::string text = slot_text(cb_, resource, word);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string c_html_filterfilter::resource_string(long n) const { return slot_text(cb_, strings_, n); }

void c_html_filterfilter::open(long word) {
    out_ += '<';
    out_ += control_word(word);
}

void c_html_filterfilter::attr(long word, std::string_view value) {
    out_ += ' ';
    out_ += control_word(word);
    out_ += '"';
    out_ += escape_value(value);
    out_ += '"';
}

void c_html_filterfilter::attr_raw(long word, std::string_view value) {
    out_ += ' ';
    out_ += control_word(word);
    out_ += '"';
    out_ += value;
    out_ += '"';
}

void c_html_filterfilter::attr_num(long word, long value) { attr_raw(word, std::to_string(value)); }

void c_html_filterfilter::close() { out_ += '>'; }

void c_html_filterfilter::element(long word) {
    open(word);
    close();
}

void c_html_filterfilter::end(long word) {
    out_ += "</";
    out_ += control_word(word);
    out_ += '>';
}

void c_html_filterfilter::raw(std::string_view bytes) { out_ += bytes; }

std::string c_html_filterfilter::escape_value(std::string_view utf8) const {
    std::string escaped = xmlescape::Escape(utf8.data(), utf8.size(), xmlescape::Context::Attribute);
    if (utf8_) return escaped;
    // Plain ASCII output: every other character as a reference.
    std::string ascii;
    ascii.reserve(escaped.size());
    const auto* p = reinterpret_cast<const unsigned char*>(escaped.data());
    size_t i = 0;
    while (i < escaped.size()) {
        if (p[i] < 0x80) {
            ascii += static_cast<char>(p[i++]);
            continue;
        }
        tv::utf8_step step = tv::decode_utf8(p + i, escaped.size() - i);
        char32_t code = step.status == tv::utf8_status::ok ? step.code : 0xFFFD;
        ascii += "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
        i += step.status == tv::utf8_status::ok ? step.length : 1;
    }
    return ascii;
}

std::string c_html_filterfilter::escape_text(std::string_view utf8) const { return escape_value(utf8); }

long c_html_filterfilter::flush() {
    if (out_.empty()) return 0;
    int fork = 0;
    if (!file_per_page_ && !aux_mode_)
        fork = main_fork_;
    else
        fork = aux_fork_;
    long err = 0;
    if (fork != 0) {
        long length = static_cast<long>(out_.size());
        err = cofif_ourwrite(out_.data(), &length, fork);
        if (err == 0 && length != static_cast<long>(out_.size())) err = tv_err::kIo;
    }
    // With one file per page and no page file open the bytes go nowhere.
    out_.clear();
    return err;
}

}  // namespace html
