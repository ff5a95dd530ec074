// From the page model to the cofif document, through the document builder.
#include "reader/cofif_feed.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

#include "builder/cofif_builder.h"
#include "engine/picture_container.h"
#include "frame/document.h"
#include "mac/mac.h"
#include "mac/utf8.h"
#include "reader/layout.h"
#include "reader/reader.h"

namespace reader {

namespace {

using namespace cofif_build;

// Characters into a script's encoding through the platform's converters,
// one lookup per script and character.
class script_encoder {
  public:
    script_encoder() = default;
    ~script_encoder() {
        for (auto& [script, conv] : convs_) TECDisposeConverter(conv);
    }
    script_encoder(const script_encoder&) = delete;
    script_encoder& operator=(const script_encoder&) = delete;

    // The bytes of c in the script's encoding (one or two), or empty when
    // the script cannot carry it.
    std::string bytes(int script, char32_t c) {
        if (c < 0x80) return std::string(1, char(c));
        uint64_t key = (uint64_t(uint32_t(script)) << 32) | c;
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        std::string out;
        if (TECObjectRef conv = converter(script)) {
            std::string in;
            tv::append_utf8(in, c);
            UInt8 buf[8];
            ByteCount used = 0, made = 0;
            OSStatus st = TECConvertText(conv, reinterpret_cast<const UInt8*>(in.data()), in.size(), &used,
                                         buf, sizeof buf, &made);
            if (st == noErr && used == in.size() && made >= 1 && made <= 2)
                out.assign(reinterpret_cast<const char*>(buf), made);
        }
        cache_[key] = out;
        return out;
    }

    // Mac Roman text for record fields that hold script bytes only: what the
    // script cannot carry becomes '?'.
    std::string roman(const std::string& utf8) {
        std::string out;
        for (size_t i = 0; i < utf8.size();) {
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            char32_t cp = c;
            size_t n = 1;
            if (c >= 0xF0 && i + 3 < utf8.size()) {
                cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) |
                     (utf8[i + 3] & 0x3Fu);
                n = 4;
            } else if (c >= 0xE0 && i + 2 < utf8.size()) {
                cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
                n = 3;
            } else if (c >= 0xC0 && i + 1 < utf8.size()) {
                cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
                n = 2;
            }
            std::string b = cp < 0x20 ? std::string(" ") : bytes(0, cp);
            out += b.size() == 1 ? b : std::string("?");
            i += n;
        }
        return out;
    }

  private:
    TECObjectRef converter(int script) {
        auto it = convs_.find(script);
        if (it != convs_.end()) return it->second;
        TECObjectRef conv = nullptr;
        TextEncoding utf8 = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format);
        if (TECCreateConverter(&conv, utf8, TextEncoding(script)) != noErr) conv = nullptr;
        convs_[script] = conv;
        return conv;
    }

    std::unordered_map<int, TECObjectRef> convs_;
    std::unordered_map<uint64_t, std::string> cache_;
};

// The script a font serves, from the characters set in it and its name:
// kana make it Japanese, hangul Korean, Han characters Chinese (traditional
// or simplified by the name's hints, simplified when none).
int script_of_font(const std::string& name, size_t kana, size_t hangul, size_t han, size_t total) {
    if (total == 0 || (kana + hangul + han) * 5 < total) return 0;
    if (kana > 0) return 1;
    if (hangul > 0) return 3;
    auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
    if (has("Mincho") || has("Gothic") || has("JP") || has("Meiryo")) return 1;
    if (has("Batang") || has("Gulim") || has("Dotum") || has("KR") || has("Malgun")) return 3;
    if (has("Ming") || has("TW") || has("HK") || has("Big5") || has("TC")) return 2;
    return 25;
}

std::u16string utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) |
                 (utf8[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            n = 2;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else
            out.push_back(char16_t(cp));
        i += n;
    }
    return out;
}

long fourcc(const char (&s)[5]) {
    return long((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

short clamp_short(float v) {
    if (!std::isfinite(v)) return 0;
    return short(std::lround(std::max(-32000.0f, std::min(32000.0f, v))));
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(long y, long m, long d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long z, int out[3]) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp + (mp < 10 ? 3 : -9);
    out[0] = int(yoe + era * 400 + (m <= 2));
    out[1] = int(m);
    out[2] = int(d);
}

// PDF dates "D:YYYYMMDDHHmmSS" with an optional offset from universal time
// ("Z", "+HH'mm'", "-HH'mm'") into the six fields, in universal time; month
// 0 when absent.
void parse_date(const std::string& s, int out[6]) {
    std::string d = s.rfind("D:", 0) == 0 ? s.substr(2) : s;
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    size_t at = 0;
    int fields = 0;
    for (int i = 0; i < 6; i++) out[i] = 0;
    for (int i = 0; i < 6; i++) {
        if (at + size_t(widths[i]) > d.size()) break;
        int v = 0;
        bool ok = true;
        for (int k = 0; k < widths[i]; k++) {
            char c = d[at + size_t(k)];
            if (c < '0' || c > '9') ok = false;
            v = v * 10 + (c - '0');
        }
        if (!ok) break;
        out[i] = v;
        at += size_t(widths[i]);
        fields++;
    }
    if (out[1] < 1 || out[1] > 12) {
        out[1] = 0;
        return;
    }
    if (fields < 4 || at >= d.size() || (d[at] != '+' && d[at] != '-')) return;
    auto two = [&](size_t p) {
        return p + 1 < d.size() && d[p] >= '0' && d[p] <= '9' && d[p + 1] >= '0' && d[p + 1] <= '9'
                   ? (d[p] - '0') * 10 + (d[p + 1] - '0')
                   : -1;
    };
    int oh = two(at + 1);
    if (oh < 0 || oh > 23) return;
    size_t mp = at + 3;
    if (mp < d.size() && d[mp] == '\'') mp++;
    int om = std::max(0, two(mp));
    if (om > 59) om = 0;
    long offset = (d[at] == '-' ? -1L : 1L) * (oh * 60L + om);
    // Local time minus its offset is universal time.
    int day = out[2] >= 1 && out[2] <= 31 ? out[2] : 1;
    long minutes = days_from_civil(out[0], out[1], day) * 1440L + out[3] * 60L + out[4] - offset;
    long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    long rest = minutes - days * 1440;
    int ymd[3];
    civil_from_days(days, ymd);
    out[0] = ymd[0];
    out[1] = ymd[1];
    out[2] = ymd[2];
    out[3] = int(rest / 60);
    out[4] = int(rest % 60);
}

struct picture_files {
    std::vector<std::string> paths;
    ~picture_files() {
        // Still here on failure only: the document keeps them otherwise.
        for (const std::string& p : paths) unlink(p.c_str());
    }
};

// The columns a page's body is set in: from flow item `first` on, the
// paragraphs stand side by side in n columns of about equal width (2 or 3);
// what comes before them (a title block) runs across the page. n is 1 when
// the page does not read as columns.
struct page_columns {
    int n = 1;
    size_t first = 0;
    float gap = 0;  // the mean space between two columns
};

page_columns columns_of(const page_model& page) {
    page_columns none;
    const std::vector<flow_item>& flow = page.flow;
    // A paragraph marked side by side whose column still spans most of the
    // page (a page number under the columns) reads as across the page.
    const float across = 0.75f * (page.text_box.empty() ? page.width : page.text_box.width());
    auto in_column = [&](const flow_item& f) {
        if (f.kind != flow_kind::paragraph || size_t(f.index) >= page.paragraphs.size()) return false;
        const paragraph& p = page.paragraphs[size_t(f.index)];
        return p.in_column && (p.column.empty() ? p.box : p.column).width() < across;
    };
    size_t first = 0;
    while (first < flow.size() && !in_column(flow[first])) first++;
    if (first == flow.size()) return none;
    // The columned run ends at its last side-by-side paragraph; drawings
    // float and may stand anywhere in it, anything else breaks it.
    size_t last = first;
    for (size_t k = first; k < flow.size(); k++)
        if (in_column(flow[k])) last = k + 1;
    std::vector<rect> spans;  // the columns, merged from the paragraphs' runs
    float top = 1e9f, bottom = -1e9f;
    for (size_t k = first; k < last; k++) {
        const flow_item& f = flow[k];
        if (f.kind == flow_kind::drawing) continue;
        if (!in_column(f)) return none;
        const paragraph& p = page.paragraphs[size_t(f.index)];
        rect c = p.column.empty() ? p.box : p.column;
        if (c.empty()) return none;
        top = std::min(top, p.box.y0);
        bottom = std::max(bottom, p.box.y1);
        bool merged = false;
        for (rect& s : spans) {
            float overlap = std::min(s.x1, c.x1) - std::max(s.x0, c.x0);
            if (overlap > 0.5f * std::min(s.width(), c.width())) {
                s.x0 = std::min(s.x0, c.x0);
                s.x1 = std::max(s.x1, c.x1);
                merged = true;
                break;
            }
        }
        if (!merged) {
            spans.push_back(c);
            spans.back().y0 = p.box.y0;
            spans.back().y1 = p.box.y1;
        }
    }
    // A line or two across the page may close it (a page number): they go
    // on in the last column rather than open a section of their own. More
    // than that and the page is not simply set in columns.
    if (flow.size() - last > 2) return none;
    for (size_t k = last; k < flow.size(); k++)
        if (flow[k].kind != flow_kind::paragraph && flow[k].kind != flow_kind::drawing) return none;
    if (spans.size() < 2 || spans.size() > 3) return none;
    std::sort(spans.begin(), spans.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
    float narrow = 1e9f, wide = 0, gaps = 0;
    for (size_t i = 0; i < spans.size(); i++) {
        narrow = std::min(narrow, spans[i].width());
        wide = std::max(wide, spans[i].width());
        if (i > 0) {
            float g = spans[i].x0 - spans[i - 1].x1;
            if (g <= 0) return none;
            gaps += g;
        }
    }
    // Columns of about one width, and the columned run no mere inset: it
    // takes a good part of the page's text.
    if (narrow < 0.8f * wide) return none;
    float body = page.text_box.empty() ? bottom - top : page.text_box.height();
    if (bottom - top < 0.3f * body) return none;
    page_columns out;
    out.n = int(spans.size());
    out.first = first;
    out.gap = gaps / float(spans.size() - 1);
    return out;
}

class feeder {
  public:
    feeder(const document_model& doc, const feed_options& opt) : doc_(doc), opt_(opt), b_(opt.callback) {}

    long run(char*** out) {
        fonts();
        layout();
        summary();
        for (const page_model& page : doc_.pages) {
            long rc = this->page(page);
            if (rc) return rc;
        }
        if (opt_.text) {
            // Area types 0 (header) and 1 (footer) of the one section.
            if (!doc_.header.empty()) {
                Area& a = b_.add_header_footer(1, 0);
                for (const paragraph& p : doc_.header) text_paragraph(a, p, false, {}, {});
            }
            if (!doc_.footer.empty()) {
                Area& a = b_.add_header_footer(1, 1);
                for (const paragraph& p : doc_.footer) text_paragraph(a, p, false, {}, {});
            }
        }
        long err = 0;
        char** built = b_.build(&err);
        if (!built) return err ? err : reader_err::kNoMemory;
        // The writer that consumes the pictures deletes them with the
        // document's other temporary files.
        c_cofifdata* root = reinterpret_cast<c_cofifdata*>(*built);
        for (const std::string& path : files_.paths) {
            FSRef ref;
            if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
                root->AppendFSRef(ref);
        }
        files_.paths.clear();
        *out = built;
        return 0;
    }

  private:
    void fonts() {
        size_t n = doc_.fonts.size();
        std::vector<size_t> kana(n), hangul(n), han(n), total(n);
        auto count = [&](const paragraph& p) {
            for (const text_line& l : p.lines)
                for (const glyph& g : l.glyphs) {
                    if (g.font < 0 || size_t(g.font) >= n || g.c == U' ') continue;
                    size_t f = size_t(g.font);
                    total[f]++;
                    if (g.c >= 0x3040 && g.c <= 0x30FF)
                        kana[f]++;
                    else if ((g.c >= 0xAC00 && g.c <= 0xD7AF) || (g.c >= 0x1100 && g.c <= 0x11FF) ||
                             (g.c >= 0x3130 && g.c <= 0x318F))
                        hangul[f]++;
                    else if ((g.c >= 0x4E00 && g.c <= 0x9FFF) || (g.c >= 0x3400 && g.c <= 0x4DBF))
                        han[f]++;
                }
        };
        for (const page_model& page : doc_.pages) {
            for (const paragraph& p : page.paragraphs) count(p);
            for (const reader::table& t : page.tables)
                for (const table_cell& c : t.cells)
                    for (const paragraph& p : c.paragraphs) count(p);
        }
        // Ids in the block of the font's script (512 ids per script from
        // 0x4000; Roman fonts below it).
        std::unordered_map<int, int> next;
        font_script_.assign(n, 0);
        for (size_t i = 0; i < n; i++) {
            int script = script_of_font(doc_.fonts[i].name, kana[i], hangul[i], han[i], total[i]);
            font_script_[i] = script;
            int base = script == 0 ? 1024 : 0x4000 + (script - 1) * 512;
            int limit = script == 0 ? 0x4000 : base + 512;
            int id = std::min(base + next[script]++, limit - 1);
            std::string name = enc_.roman(font_family_name(doc_.fonts[i].name));
            if (name.empty()) name = "Times New Roman";
            b_.add_font(name, short(id));
        }
        if (n == 0) b_.add_font("Times New Roman", 1024);
    }

    void layout() {
        if (doc_.pages.empty()) return;
        const page_model& first = doc_.pages.front();
        width_ = first.width > 0 ? first.width : 612;
        height_ = first.height > 0 ? first.height : 792;
        rect all;
        for (const page_model& p : doc_.pages)
            if (!p.text_box.empty()) all.add(p.text_box);
        float top = 72, left = 72, bottom = 72, right = 72;
        if (!all.empty()) {
            top = std::max(0.0f, std::min(all.y0, height_ / 3));
            left = std::max(0.0f, std::min(all.x0, width_ / 3));
            bottom = std::max(0.0f, std::min(height_ - all.y1, height_ / 3));
            right = std::max(0.0f, std::min(width_ - all.x1, width_ / 3));
        }
        margin_left_ = left;
        margin_right_ = right;
        b_.set_page_size(width_, height_);
        b_.set_margins(top, left, bottom, right);
        cofif_print_info pi{};
        pi.left = left;
        pi.top = top;
        pi.right = right;
        pi.bottom = bottom;
        pi.height = height_;
        pi.width = width_;
        pi.first_page = 1;
        pi.last_page = int64_t(doc_.pages.size());
        b_.add_print_info(pi);
    }

    void summary() {
        const document_info& i = doc_.info;
        Summary s;
        s.title = enc_.roman(i.title);
        s.subject = enc_.roman(i.subject);
        s.author = enc_.roman(i.author);
        s.keywords = enc_.roman(i.keywords);
        s.comments = "";
        s.company = "";
        s.font_id = 1024;
        parse_date(i.created, s.created);
        parse_date(i.modified, s.saved);
        b_.set_summary(s);
    }

    RunStyle style_of(const glyph& g) {
        RunStyle st;
        st.font = g.font >= 0 && size_t(g.font) < doc_.fonts.size() ? g.font : 0;
        st.size = g.size > 0 ? std::round(g.size * 2) / 2 : 10;
        st.rgb = g.rgb & 0xFFFFFF;
        if (g.decoration == 1)
            st.face |= c_style::kUnderline;
        else if (g.decoration == 2)
            st.face |= c_style::kStrikeThrough;
        if (g.shift > 0)
            st.face |= c_style::kSuperscript;
        else if (g.shift < 0)
            st.face |= c_style::kSubscript;
        if (size_t(st.font) < doc_.fonts.size()) {
            if (doc_.fonts[size_t(st.font)].bold) st.face |= c_style::kBold;
            if (doc_.fonts[size_t(st.font)].italic) st.face |= c_style::kItalic;
        }
        return st;
    }

    static bool same(const RunStyle& a, const RunStyle& b) {
        return a.font == b.font && a.size == b.size && a.face == b.face && a.rgb == b.rgb;
    }

    // Something placed at a character of a paragraph: an annotation's
    // anchor, or a footnote's reference in place of its mark.
    struct event {
        size_t at = 0;
        const link* annotation = nullptr;
        const note* footnote = nullptr;
    };

    void place(Paragraph& para, const event& e, const RunStyle& style) {
        if (e.annotation) annotate(para, *e.annotation);
        if (e.footnote) {
            Area& text = para.add_note(0, style);
            for (const paragraph& p : e.footnote->text) text_paragraph(text, p, true, {}, {});
        }
    }

    // The glyphs as runs: script bytes where the font's script carries
    // them, the rest as Unicode text of the same style. Events (sorted by
    // index) come where their character comes; a footnote's mark glyphs
    // give way to its reference.
    void runs(Paragraph& para, const std::vector<glyph>& glyphs, const std::vector<event>& events = {}) {
        size_t i = 0, next = 0;
        auto due = [&]() { return next < events.size() && events[next].at <= i; };
        while (i < glyphs.size() || next < events.size()) {
            while (due()) {
                const event& e = events[next++];
                RunStyle st = i < glyphs.size() ? style_of(glyphs[i]) : RunStyle{};
                st.face &= ~(c_style::kSuperscript | c_style::kSubscript);
                place(para, e, st);
                if (e.footnote && e.footnote->mark_end > i) i = std::min(glyphs.size(), e.footnote->mark_end);
            }
            if (i >= glyphs.size()) {
                while (next < events.size()) place(para, events[next++], RunStyle{});
                break;
            }
            RunStyle st = style_of(glyphs[i]);
            std::string roman, other;
            auto flush_roman = [&]() {
                if (!roman.empty()) para.add_run(roman, st);
                roman.clear();
            };
            auto flush_other = [&]() {
                if (!other.empty()) para.add_text(other, st);
                other.clear();
            };
            int script = size_t(st.font) < font_script_.size() ? font_script_[size_t(st.font)] : 0;
            size_t start = i;
            for (; i < glyphs.size(); i++) {
                if (i > start && due()) break;
                if (i > start && !same(style_of(glyphs[i]), st) && glyphs[i].c != U' ') break;
                char32_t c = glyphs[i].c;
                if (c < 0x20 || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) continue;
                std::string b = enc_.bytes(script, c);
                if (!b.empty()) {
                    flush_other();
                    roman += b;
                } else {
                    flush_roman();
                    tv::append_utf8(other, c);
                }
            }
            flush_roman();
            flush_other();
        }
    }

    ParagraphStyle para_style(const paragraph& p, bool in_cell) {
        ParagraphStyle ps;
        switch (p.alignment) {
            case align::centre:
                ps.justification = c_para::kCentre;
                break;
            case align::right:
                ps.justification = c_para::kRight;
                break;
            case align::justified:
                ps.justification = c_para::kJustified;
                break;
            default:
                ps.justification = c_para::kLeft;
                break;
        }
        if (in_cell) {
            ps.left = p.left_indent;
            ps.right = 0;
        } else if (p.in_column) {
            // Columns side by side flow one after the other: indents count
            // from the paragraph's own column, not from the page.
            ps.left = p.left_indent;
            ps.right = p.alignment == align::left ? 0.0f : p.right_indent;
        } else {
            ps.left = std::max(0.0f, p.column.x0 + p.left_indent - margin_left_);
            ps.right = std::max(0.0f, (width_ - margin_right_) - (p.column.x1 - p.right_indent));
            if (p.alignment == align::left) ps.right = std::max(0.0f, (width_ - margin_right_) - p.column.x1);
        }
        // The writers take the first line's position from the same edge as
        // the left indent, not relative to it.
        ps.indent = std::max(0.0, ps.left + p.first_indent);
        ps.space_before = std::min(72.0f, p.space_before);
        float size = p.lines.empty() ? 10 : p.lines[0].size();
        if (p.line_spacing > 1.45f * size) {
            ps.line_spacing = p.line_spacing;
            ps.exact_line_spacing = true;
        }
        return ps;
    }

    void text_paragraph(Area& area, const paragraph& p, bool in_cell,
                        const std::vector<const link*>& anchored, const std::vector<const note*>& notes) {
        Paragraph& para = area.add_paragraph(para_style(p, in_cell));
        open_section(para);
        std::vector<glyph> glyphs = joined_glyphs(p);
        // Each annotation at the first character it covers (the start of
        // the paragraph when it covers none); each footnote at its mark.
        std::vector<event> events;
        for (const link* l : anchored) {
            size_t at = 0;
            for (size_t k = 0; k < glyphs.size(); k++) {
                const rect& b = glyphs[k].box;
                if (glyphs[k].c != U' ' && b.cx() >= l->box.x0 && b.cx() <= l->box.x1 &&
                    b.cy() >= l->box.y0 && b.cy() <= l->box.y1) {
                    at = k;
                    break;
                }
            }
            events.push_back({at, l, nullptr});
        }
        for (const note* n : notes)
            if (n->mark_begin < glyphs.size()) events.push_back({n->mark_begin, nullptr, n});
        std::stable_sort(events.begin(), events.end(),
                         [](const event& a, const event& b) { return a.at < b.at; });
        runs(para, glyphs, events);
    }

    void annotate(Paragraph& para, const link& l) {
        AnnotationSpec a;
        a.rect = {clamp_short(l.box.y0), clamp_short(l.box.x0), clamp_short(l.box.y1), clamp_short(l.box.x1)};
        if (l.kind == 0) {
            a.kind = 13;
            if (!l.uri.empty() && l.target_page < 0)
                a.link = utf16(l.uri);
            else
                a.link = utf16("#page=" + std::to_string(l.target_page + 1));
        } else {
            a.kind = 0;
            a.text = enc_.roman(l.contents);
            a.author = utf16(l.author);
            std::string initials;
            for (size_t k = 0; k < l.author.size(); k++)
                if ((k == 0 || l.author[k - 1] == ' ') && l.author[k] != ' ') initials.push_back(l.author[k]);
            a.initials = enc_.roman(initials);
        }
        para.add_annotation(a);
    }

    long picture_file(const picture& pic, std::string& path) {
        if (pic.bytes.empty() || opt_.picture_folder.empty()) return -1;
        char name[64];
        std::snprintf(name, sizeof name, "/picture-%zu.%s", counter_++,
                      pic.format == image_format::jpeg ? "jpg" : "png");
        path = opt_.picture_folder + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        files_.paths.push_back(path);
        bool ok = std::fwrite(pic.bytes.data(), 1, pic.bytes.size(), f) == pic.bytes.size();
        ok = std::fclose(f) == 0 && ok;
        return ok ? 0 : -1;
    }

    long page(const page_model& page) {
        Page& area = b_.add_page();
        page_no_++;
        const page_columns cols = opt_.text ? columns_of(page) : page_columns{};
        // Links and notes go with the paragraph they lie over (or the first
        // paragraph of the page when none does).
        std::vector<std::vector<const link*>> anchors(page.paragraphs.size());
        std::vector<const link*> loose;
        if (opt_.links)
            for (const link& l : page.links) {
                int best = -1;
                float best_area = 0;
                for (size_t i = 0; i < page.paragraphs.size(); i++) {
                    const rect& b = page.paragraphs[i].box;
                    float w = std::min(b.x1, l.box.x1) - std::max(b.x0, l.box.x0);
                    float h = std::min(b.y1, l.box.y1) - std::max(b.y0, l.box.y0);
                    if (w > 0 && h > 0 && w * h > best_area) {
                        best_area = w * h;
                        best = int(i);
                    }
                }
                if (best >= 0)
                    anchors[size_t(best)].push_back(&l);
                else
                    loose.push_back(&l);
            }
        std::vector<const drawing*> floating;
        bool any = false;
        for (size_t k = 0; k < page.flow.size(); k++) {
            const flow_item& f = page.flow[k];
            if (f.kind != flow_kind::drawing)
                use_columns(cols.n > 1 && k >= cols.first ? cols : page_columns{});
            switch (f.kind) {
                case flow_kind::paragraph: {
                    if (!opt_.text) break;
                    std::vector<const link*> here = anchors[size_t(f.index)];
                    if (!any) here.insert(here.end(), loose.begin(), loose.end());
                    std::vector<const note*> notes;
                    for (const note& n : page.notes)
                        if (n.paragraph == f.index) notes.push_back(&n);
                    text_paragraph(area, page.paragraphs[size_t(f.index)], false, here, notes);
                    Paragraph& last = const_cast<Paragraph&>(area.paragraphs().back());
                    for (const drawing* d : floating) graphic(last, *d);
                    floating.clear();
                    any = true;
                    break;
                }
                case flow_kind::table: {
                    if (!opt_.text) break;
                    // The writers indent a table by its anchor paragraph's
                    // first line: the table's left edge from the margin.
                    const reader::table& t = page.tables[size_t(f.index)];
                    ParagraphStyle ps;
                    ps.left = std::max(0.0f, t.box.x0 - margin_left_);
                    ps.indent = ps.left;
                    Paragraph& para = area.add_paragraph(ps);
                    open_section(para);
                    table(para, t);
                    any = true;
                    break;
                }
                case flow_kind::picture: {
                    if (!opt_.pictures) break;
                    const picture& pic = page.pictures[size_t(f.index)];
                    std::string path;
                    if (picture_file(pic, path) != 0) break;
                    FSRef ref;
                    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
                        break;
                    ParagraphStyle ps;
                    ps.left = std::max(0.0f, pic.box.x0 - margin_left_);
                    Paragraph& para = area.add_paragraph(ps);
                    open_section(para);
                    para.add_picture(ref, clamp_short(pic.box.width()), clamp_short(pic.box.height()),
                                     pic.format == image_format::jpeg ? fourcc("JPEG") : fourcc("PNGf"));
                    any = true;
                    break;
                }
                case flow_kind::drawing:
                    if (opt_.drawings) floating.push_back(&page.drawings[size_t(f.index)]);
                    break;
            }
        }
        if (!floating.empty() || area.paragraphs().empty()) {
            Paragraph& para = area.add_paragraph();
            open_section(para);
            for (const drawing* d : floating) graphic(para, *d);
        }
        return 0;
    }

    // Sections follow the body's column layout: a change of layout starts a
    // new section (its column block names the page it begins on) with a
    // section break at the head of the first paragraph set in it, so the
    // paragraph that break ends closes the section before. A document set
    // in one layout throughout keeps the one section the builder makes.
    void use_columns(const page_columns& pc) {
        std::vector<Column> want;
        const float text = std::max(1.0f, width_ - margin_left_ - margin_right_);
        if (pc.n > 1) {
            const double gap = std::max(0.0, std::round(double(pc.gap)));
            const double each = std::floor((text - gap * (pc.n - 1)) / pc.n);
            if (each < 36)  // too narrow to hold text: stay in one column
                return use_columns(page_columns{});
            for (int c = 0; c < pc.n; c++)
                want.push_back(Column{each, c > 0 ? gap : 0.0, c + 1 < pc.n ? gap : 0.0});
        } else {
            want.push_back(Column{text, 0, 0});
        }
        auto same_layout = [](const std::vector<Column>& a, const std::vector<Column>& b) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); i++)
                if (a[i].width != b[i].width || a[i].gap_before != b[i].gap_before ||
                    a[i].gap_after != b[i].gap_after)
                    return false;
            return true;
        };
        if (layout_.empty()) layout_.push_back(Column{text, 0, 0});
        if (same_layout(want, layout_)) return;
        if (!started_) {
            // Nothing written yet: the first section takes this layout.
            first_layout_ = want;
        } else {
            if (!sections_) {
                b_.add_section(1, first_layout_.empty() ? layout_ : first_layout_);
                sections_ = true;
            }
            b_.add_section(page_no_, want);
            break_due_ = true;
        }
        layout_ = want;
    }

    void open_section(Paragraph& para) {
        if (!started_ && !first_layout_.empty()) {
            b_.add_section(1, first_layout_);
            sections_ = true;
        }
        started_ = true;
        if (!break_due_) return;
        ObjectSpec brk;
        brk.code = c_object::kSectionBreak;
        para.add_object(brk);
        break_due_ = false;
    }

    void graphic(Paragraph& para, const drawing& d) {
        para.add_graphic(drawing_container(d), clamp_short(d.box.width()), clamp_short(d.box.height()),
                         clamp_short(d.box.y0), clamp_short(d.box.x0), true);
    }

    void table(Paragraph& para, const reader::table& t) {
        Table& tb = para.add_table(clamp_short(t.box.x0), clamp_short(t.box.y0));
        for (const table_cell& c : t.cells) {
            Cell& cell = tb.add_cell(clamp_short(c.box.y0), clamp_short(c.box.x0), clamp_short(c.box.y1),
                                     clamp_short(c.box.x1));
            for (const paragraph& p : c.paragraphs) text_paragraph(cell, p, true, {}, {});
        }
        // The model matches border lines to cell sides by their exact end
        // points: one line per drawn side, in the cells' own coordinates.
        std::set<std::array<short, 4>> done;
        for (const table_cell& c : t.cells) {
            short top = clamp_short(c.box.y0), left = clamp_short(c.box.x0);
            short bottom = clamp_short(c.box.y1), right = clamp_short(c.box.x1);
            struct side {
                bool horizontal;
                float pos, a, b;
                short x1, y1, x2, y2;
            } sides[4] = {
                {true, c.box.y0, c.box.x0, c.box.x1, left, top, right, top},
                {false, c.box.x0, c.box.y0, c.box.y1, left, top, left, bottom},
                {true, c.box.y1, c.box.x0, c.box.x1, left, bottom, right, bottom},
                {false, c.box.x1, c.box.y0, c.box.y1, right, top, right, bottom},
            };
            for (const side& sd : sides) {
                const segment* rule = rule_along(t, sd.horizontal, sd.pos, sd.a, sd.b);
                if (!rule || !done.insert({sd.x1, sd.y1, sd.x2, sd.y2}).second) continue;
                unsigned char w =
                    static_cast<unsigned char>(std::max(1L, std::min(12L, std::lround(rule->width))));
                tb.add_border(sd.x1, sd.y1, sd.x2, sd.y2, 1, w, rule->rgb);
            }
        }
    }

    const document_model& doc_;
    const feed_options& opt_;
    CofifBuilder b_;
    script_encoder enc_;
    std::vector<int> font_script_;
    picture_files files_;
    size_t counter_ = 0;
    // The column layout of the body so far; set sections wait for the
    // first paragraph.
    std::vector<Column> layout_, first_layout_;
    uint32_t page_no_ = 0;
    bool started_ = false, sections_ = false, break_due_ = false;
    float width_ = 612, height_ = 792, margin_left_ = 72, margin_right_ = 72;
};

void put_double(std::vector<uint8_t>& v, double d) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&d);
    v.insert(v.end(), p, p + 8);
}

void put_u16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// The bounds of a path's points (control points included); false when it
// has none or one is not finite.
bool point_bounds(const shape& s, rect& out) {
    bool any = false;
    for (const path_cmd& c : s.cmds) {
        int points = c.op == path_op::curve ? 3 : c.op == path_op::close ? 0 : 1;
        for (int k = 0; k < points; k++) {
            float x = c.p[2 * k], y = c.p[2 * k + 1];
            if (!std::isfinite(x) || !std::isfinite(y)) return false;
            out =
                any ? rect{std::min(out.x0, x), std::min(out.y0, y), std::max(out.x1, x), std::max(out.y1, y)}
                    : rect{x, y, x, y};
            any = true;
        }
    }
    return any;
}

// A single straight stroke from the top-left towards the bottom-right (or
// along an axis): a line whose bounds run from its start to its end. A
// line the other way round stays a path, which keeps its direction for
// every reader.
bool as_line(const shape& s, rect& ends) {
    if (s.fill || s.cmds.size() != 2 || s.cmds[0].op != path_op::move || s.cmds[1].op != path_op::line)
        return false;
    float x0 = s.cmds[0].p[0], y0 = s.cmds[0].p[1], x1 = s.cmds[1].p[0], y1 = s.cmds[1].p[1];
    if (x1 < x0 || (x1 == x0 && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 < y0) return false;
    ends = {x0, y0, x1, y1};
    return true;
}

// Four corners joined by sides along the axes, closed or led back to the
// start: a rectangle.
bool as_rectangle(const shape& s, const rect& bounds) {
    std::vector<std::pair<float, float>> pts;
    for (size_t i = 0; i < s.cmds.size(); i++) {
        const path_cmd& c = s.cmds[i];
        if (c.op == path_op::close && i + 1 == s.cmds.size()) break;
        if ((i == 0) != (c.op == path_op::move) || (i > 0 && c.op != path_op::line)) return false;
        pts.push_back({c.p[0], c.p[1]});
    }
    if (pts.size() == 5 && pts[4] == pts[0]) pts.pop_back();
    if (pts.size() != 4 || bounds.width() <= 0 || bounds.height() <= 0) return false;
    for (size_t i = 0; i < 4; i++) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % 4];
        bool along_x = std::fabs(a.second - b.second) < 0.01f && std::fabs(a.first - b.first) > 0;
        bool along_y = std::fabs(a.first - b.first) < 0.01f && std::fabs(a.second - b.second) > 0;
        if (!along_x && !along_y) return false;
    }
    return true;
}

nuvik::afs_pci_shape_header placed_header(uint16_t kind, const rect& bounds) {
    nuvik::afs_pci_shape_header h{};
    h.kind = kind;
    h.horizontal = nuvik::pci_place::kHorizontalOnPage;
    h.vertical = nuvik::pci_place::kVerticalOnPage;
    h.top = bounds.y0;
    h.left = bounds.x0;
    h.bottom = bounds.y1;
    h.right = bounds.x1;
    return h;
}

nuvik::pci_property wrap_property() {
    nuvik::afs_pci_wrap wrap{};
    wrap.wrap = nuvik::pci_wrap::kBehindText;
    return {nuvik::pci_tag::kWrap, 1, nuvik::pci_record_bytes(wrap)};
}

}  // namespace

std::string drawing_container(const drawing& d) {
    // The group first: its bounds place the picture; its members follow,
    // each with its own bounds, all in points on the page. Drawings lie
    // behind the text, as the page paints them.
    struct member {
        nuvik::afs_pci_shape_header header;
        std::vector<nuvik::pci_property> props;
    };
    std::vector<member> members;
    rect all;
    bool any = false;
    for (const shape& s : d.shapes) {
        rect bounds;
        if (!point_bounds(s, bounds)) continue;
        rect ends;
        uint16_t kind = nuvik::pci_kind::kFreeForm;
        if (as_line(s, ends)) {
            kind = nuvik::pci_kind::kLine;
            bounds = ends;
        } else if (as_rectangle(s, bounds) && !members.empty()) {
            // Not in the first place after the group: readers that place
            // members one by one take a rectangle there for the picture's
            // frame and leave it out.
            kind = nuvik::pci_kind::kRect;
        }
        member m{placed_header(kind, bounds), {}};
        m.header.no_fill = s.fill ? 0 : 1;
        if (kind == nuvik::pci_kind::kFreeForm) {
            // A path without width or height still needs a frame to scale.
            if (m.header.right - m.header.left < 0.05) m.header.right = m.header.left + 0.05;
            if (m.header.bottom - m.header.top < 0.05) m.header.bottom = m.header.top + 0.05;
            nuvik::pci_property vertices{nuvik::pci_tag::kVertices, 0, {}};
            nuvik::pci_property path{nuvik::pci_tag::kPath, 0, {}};
            // A fill closes its open outlines; readers that take an open
            // outline for a bare line would leave it unfilled.
            bool close_open = s.fill && !s.stroke, open = false;
            auto command = [&](path_op op) {
                put_u16(path.data, uint16_t(op));
                path.count++;
            };
            for (const path_cmd& c : s.cmds) {
                if (c.op == path_op::move && open && close_open) command(path_op::close);
                int points = c.op == path_op::curve ? 3 : c.op == path_op::close ? 0 : 1;
                for (int k = 0; k < points; k++) {
                    put_double(vertices.data, c.p[2 * k]);
                    put_double(vertices.data, c.p[2 * k + 1]);
                    vertices.count++;
                }
                command(c.op);
                open = c.op == path_op::line || c.op == path_op::curve;
            }
            if (open && close_open) command(path_op::close);
            m.props.push_back(std::move(vertices));
            m.props.push_back(std::move(path));
        }
        if (s.stroke) {
            nuvik::afs_pci_pen pen{};
            pen.width = nuvik::pci_pen_width(s.line_width);
            pen.colour = nuvik::pci_rgb(s.stroke_rgb);
            m.props.push_back({nuvik::pci_tag::kPen, 1, nuvik::pci_record_bytes(pen)});
        }
        if (s.fill) {
            nuvik::afs_pci_fill fill{};
            fill.colour = nuvik::pci_rgb(s.fill_rgb);
            m.props.push_back({nuvik::pci_tag::kFill, 1, nuvik::pci_record_bytes(fill)});
        }
        m.props.push_back(wrap_property());
        rect ordered = {
            float(std::min(m.header.left, m.header.right)), float(std::min(m.header.top, m.header.bottom)),
            float(std::max(m.header.left, m.header.right)), float(std::max(m.header.top, m.header.bottom))};
        all = any ? rect{std::min(all.x0, ordered.x0), std::min(all.y0, ordered.y0),
                         std::max(all.x1, ordered.x1), std::max(all.y1, ordered.y1)}
                  : ordered;
        any = true;
        members.push_back(std::move(m));
    }
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    if (members.empty()) return std::string(out.begin(), out.end());
    nuvik::afs_pci_shape_header group = placed_header(nuvik::pci_kind::kGroup, all);
    group.no_fill = 1;
    group.child_count = int64_t(members.size());
    nuvik::pci_append_shape(out, group, {wrap_property()});
    for (const member& m : members) nuvik::pci_append_shape(out, m.header, m.props);
    return std::string(out.begin(), out.end());
}

long build_cofif(const document_model& doc, const feed_options& options, char*** out) {
    if (!out) return reader_err::kParam;
    *out = nullptr;
    try {
        feeder f(doc, options);
        return f.run(out);
    } catch (const std::bad_alloc&) {
        return reader_err::kNoMemory;
    }
}

}  // namespace reader
