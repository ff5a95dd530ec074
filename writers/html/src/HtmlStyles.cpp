// Paragraph and character formats: collected while the text is written,
// each distinct one a class whose rule goes into the style sheet at the end.
// The page never carries formatting inline.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "HtmlWriter.h"
#include "frame/host_memory.h"
#include "officemodel/CCommonUtilities.h"

namespace html {
namespace {

// Points: the most letter spacing taken from a record.
constexpr float kMostSpacing = 1584;

// Whole points of a 16.16 measure (the high half, unsigned).
int32_t whole(int value) { return static_cast<int32_t>(static_cast<uint32_t>(value) >> 16); }

// A font name from the document as a CSS string: letters, digits and a few
// plain marks stay, everything else is a CSS escape.
std::string css_string(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
            c == '-' || c == '_' || c == '.' || c >= 0x80) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\%X ", c);
            out += hex;
        }
    }
    out += '"';
    return out;
}

// The generic family a browser falls back on when it lacks the face: by
// the words of the face's name.
const char* generic_family(const std::string& name) {
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    for (const char* mono : {"Courier", "Mono", "Consol", "Typewriter"})
        if (has(mono)) return "monospace";
    if (has("Sans")) return "sans-serif";
    for (const char* serif : {"Times", "Serif", "Roman", "Georgia", "Garamond", "Cambria", "Palatino", "Book",
                              "Mincho", "Song", "Ming", "Batang", "Minion", "Century", "Baskerville"})
        if (has(serif)) return "serif";
    return "sans-serif";
}

}  // namespace

std::string hex6(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}

pararecord c_html_filterfilter::html_get_para_record(c_para* para) {
    pararecord p;
    p.left = whole(para->get_lm());
    p.right = whole(para->get_rm());
    p.indent = whole(para->get_indent());
    p.linespace = whole(para->get_lnspace());
    p.after = whole(para->get_ipspace());
    p.before = whole(para->get_bipspace());
    p.lines = para->get_lspacing_inlines();
    p.just = para->get_justification();
    for (const paraborderinfo& e : para->get_borders()) {
        if (e.side != 1 && e.side != 4) continue;
        const std::string side = e.side == 1 ? "top" : "bottom";
        p.borders += "; border-" + side + ":" + std::to_string(std::max<int>(1, e.width)) + "pt solid #" +
                     hex6(e.rgb) + "; padding-" + side + ":" + std::to_string(e.spacing) + "pt";
    }
    return p;
}

stylerecord c_html_filterfilter::html_get_style_record(c_style* style) {
    stylerecord s;
    s.style = style->getstyle();
    s.colour = style->get_rgb_foregnd_color() & 0x7FFFFFFF;
    if (s.colour & 0xFF000000) s.colour = 0;
    // A run's shading (a highlight, an inline code word's ground) flows
    // with its words.
    const uint32_t back = style->get_rgb_backgnd_color();
    if (back != 0x80FFFFFFu && (back & 0xFFFFFFu) != 0xFFFFFFu) s.back = back & 0xFFFFFF;
    s.size = style->getfontsize();
    s.font_id = style->getfontid();
    s.font_index = style->getfontindex();
    s.annot_index = style->get_AnnotIndex();
    // Letter spacing as the page set it, in hundredths of a point (a
    // record's wild value gives none).
    const float spacing = style->get_character_spacing();
    if (std::isfinite(spacing) && std::fabs(spacing) <= kMostSpacing)
        s.spacing = static_cast<float>(std::round(spacing * 100.0f) / 100.0f);
    return s;
}

long c_html_filterfilter::para_index(const pararecord& p) {
    for (size_t i = 0; i < paras_.size(); ++i)
        if (paras_[i] == p) return static_cast<long>(i);
    paras_.push_back(p);
    return static_cast<long>(paras_.size() - 1);
}

long c_html_filterfilter::style_index(const stylerecord& s) {
    for (size_t i = 0; i < styles_.size(); ++i)
        if (styles_[i].same_format(s)) return static_cast<long>(i);
    styles_.push_back(s);
    return static_cast<long>(styles_.size() - 1);
}

void c_html_filterfilter::html_write_para_for_stylesheet(long index) {
    newline();
    open(cw::kParagraph);
    attr_raw(cw::kClass, resource_string(str::kParaStyle) + std::to_string(index + 1));
    close();
    last_blank_ = true;  // a blank at the start of a paragraph is kept
}

void c_html_filterfilter::html_write_style_for_stylesheet(long index, const stylerecord& s) {
    current_font_ = s.font_id;  // the run's script comes from its font
    // The span opens with the run's first character, so that a run without
    // text leaves no empty element.
    span_pending_ = true;
    pending_index_ = index;
    pending_style_ = s;
}

void c_html_filterfilter::open_pending_span() {
    if (!span_pending_) return;
    span_pending_ = false;
    span_open_ = true;
    open(cw::kSpan);
    attr_raw(cw::kClass, resource_string(str::kFontStyle) + std::to_string(pending_index_ + 1));
    close();
    if (pending_style_.style & c_style::kSuperscript) element(cw::kSup);
    if (pending_style_.style & c_style::kSubscript) element(cw::kSub);
}

void c_html_filterfilter::close_for_style_changes(const stylerecord& s) {
    span_pending_ = false;
    if (!span_open_) return;
    span_open_ = false;
    if (s.style & c_style::kSuperscript) end(cw::kSup);
    if (s.style & c_style::kSubscript) end(cw::kSub);
    end(cw::kSpan);
}

std::string c_html_filterfilter::html_get_fontname(long index) {
    if (fonts_ == nullptr || font_count_ <= 0) return {};
    if (index < 0 || index >= font_count_) index = 0;
    c_font* font = *fonts_;
    font->setinterfacecallback(cb_);
    font->set_rec_size(c_font::kRecordSize);
    font->get_nth_record(static_cast<unsigned>(index + 1));
    const long id = font->get_font_id();
    current_font_ = id;
    char** name = font->get_font_name();
    long size = 0;
    cofif_ourgethandlesize(cb_, name, &size);
    if (size <= 0 || size > 255) return {};
    std::string utf8;
    // A name is in its script's letters; the symbol face's is in Roman ones,
    // not in its codes.
    constexpr long kSymbolFontId = 8;
    if (script_to_utf8(reinterpret_cast<const unsigned char*>(*name), size, id == kSymbolFontId ? 0 : id,
                       &utf8) != 0)
        return {};
    return utf8;
}

long c_html_filterfilter::html_write_css_file() {
    long err = create_aux_file(style_sheet());
    const bool was_aux = aux_mode_;
    aux_mode_ = true;
    // The page and the writer's own classes.
    if (retain_ && !area_positioned_) {
        raw("body{margin:0; background-color:#FFFFFF}\n");
    } else {
        // Each side on its own: LibreOffice's HTML import reads the
        // four-value shorthand into a page so narrow that a table's columns
        // shrink to a letter each.
        raw("body{background-color:#FFFFFF; margin-top:" + std::to_string(px(margin_top_)) +
            "px; margin-right:0; margin-bottom:0; margin-left:" + std::to_string(px(margin_left_)) +
            "px; width:" +
            std::to_string(std::max<long>(100, px(page_width_ - margin_left_ - margin_right_))) + "px}\n");
    }
    raw("p{margin-top:0; margin-bottom:0}\n"
        "table.plain{border-collapse:collapse; table-layout:fixed}\n"
        "table.ruled{border-collapse:collapse; table-layout:fixed; border-style:solid; border-width:1px}\n"
        "table.ruled td{border-style:solid; border-width:1px}\n"
        "table.nav{width:100%}\n"
        "div.pagebreak{height:0; margin-top:12pt; margin-bottom:12pt; border-top:1px solid #C0C0C0}\n"
        "span.noteicon{cursor:pointer}\n"
        "div.columnbreak{height:0; break-after:column}\n"
        "span.pagebackground{position:absolute; z-index:-1}\n"
        "img.right{float:right}\n"
        "span.tabright{float:right}\n"
        ".control{width:100%; height:100%; box-sizing:border-box}\n"
        "span.note{visibility:hidden; position:absolute; width:200px; height:100px; overflow:auto; "
        "background-color:#FAF305; border:1px solid #000000; z-index:10}\n");
    for (long width : tab_classes_)
        raw("span.tab" + std::to_string(width) + "{display:inline-block; min-width:" + std::to_string(width) +
            "pt}\n");
    // A comb field's letters, one to a cell: a fixed-pitch face spaced a
    // cell apart, the first in the middle of its cell.
    for (const auto& [size, spacing] : comb_classes_) {
        char rule[160];
        std::snprintf(rule, sizeof rule,
                      "input.comb%ld_%ld{font-family:monospace; font-size:%gpt; letter-spacing:%gpt; "
                      "padding:0 0 0 %gpt}\n",
                      size, spacing, size / 100.0, spacing / 100.0, spacing / 200.0);
        raw(rule);
    }
    for (long indent : indent_classes_)
        raw("table.indent" + std::to_string(indent) + "{margin-left:" + std::to_string(indent) + "pt}\n");
    for (const std::string& name : column_classes_) {
        const size_t at = name.find('_');
        raw("div." + name + "{column-count:" + name.substr(7, at - 7) +
            "; column-gap:" + name.substr(at + 1) + "px}\n");
    }
    for (size_t i = 0; i < paras_.size(); ++i) {
        const pararecord& p = paras_[i];
        std::string rule = "." + resource_string(str::kParaStyle) + std::to_string(i + 1) + "{text-align:";
        rule += p.just == c_para::kCentre || p.just == c_para::kDistributed ? "center"
                : p.just == c_para::kRight                                  ? "right"
                : p.just == c_para::kJustified                              ? "justify"
                                                                            : "left";
        rule += "; margin-top:" + std::to_string(p.before) + "pt";
        rule += "; margin-bottom:" + std::to_string(p.after) + "pt";
        if (p.left != 0) rule += "; margin-left:" + std::to_string(p.left) + "pt";
        if (p.right != 0)
            rule += "; margin-right:" + std::to_string(p.right > 6 ? p.right - 6 : p.right) + "pt";
        long height = p.linespace;
        if (p.lines != 0) {
            const float lines =
                static_cast<float>(p.lines >> 16) + static_cast<float>(p.lines & 0xFFFF) / 100.0f;
            height = static_cast<long>(lines * 12.0f);
        }
        if (height != 0) rule += "; line-height:" + std::to_string(height) + "pt";
        if (p.indent != p.left) rule += "; text-indent:" + std::to_string(p.indent - p.left) + "pt";
        rule += p.borders;
        rule += "}\n";
        raw(rule);
    }
    for (size_t i = 0; i < styles_.size(); ++i) {
        const stylerecord& s = styles_[i];
        std::string rule = "." + resource_string(str::kFontStyle) + std::to_string(i + 1) + "{font-family:";
        const std::string name = html_get_fontname(s.font_index);
        const bool symbol = CCommonUtilities::IsSymbolicFont(name.c_str()) != 0;
        if (!name.empty() && !symbol) rule += css_string(name) + ", ";
        rule += generic_family(name);
        if (s.colour != 0) rule += "; color:#" + hex6(s.colour);
        if (s.back != 0xFFFFFFFFu) rule += "; background-color:#" + hex6(s.back);
        if (s.style & c_style::kBold) rule += "; font-weight:bold";
        if (s.style & c_style::kItalic) rule += "; font-style:italic";
        if (s.style & c_style::kStrikeThrough) rule += "; text-decoration:line-through";
        if (s.style & c_style::kUnderline) rule += "; text-decoration:underline";
        if (s.size != 0) {
            const double points =
                static_cast<double>(static_cast<uint32_t>(s.size) >> 16) + (s.size & 0xFFFF) / 65535.0;
            char text[32];
            std::snprintf(text, sizeof text, "; font-size:%gpt", std::round(points * 100.0) / 100.0);
            rule += text;
        }
        if (s.spacing != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "; letter-spacing:%gpt", static_cast<double>(s.spacing));
            rule += text;
        }
        rule += "}\n";
        raw(rule);
    }
    if (long e = html_write_div_rec_in_stylesheet(); e != 0 && err == 0) err = e;
    if (long e = close_aux_file(); e != 0 && err == 0) err = e;
    aux_mode_ = was_aux;
    return err;
}

}  // namespace html
