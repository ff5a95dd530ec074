// Character and paragraph formatting: the writer's copies of a style run
// and a paragraph record, the masks of what differs from the defaults, and
// the control words of each property. Colour and font numbers.
#include <cmath>
#include <cstring>
#include <utility>

#include "RtfInternal.h"

namespace rtf {
namespace {

// Style bits in the order their words are written, each with its word.
struct StyleBit {
    uint32_t bit;
    long word;
};
constexpr StyleBit kStyleBits[] = {
    {0x1, cw::kPlain},         {0x2, cw::kBold},
    {0x4, cw::kItalic},        {0x4000, cw::kAllCaps},
    {0x8000, cw::kSmallCaps},  {0x800, cw::kStrike},
    {0x10, cw::kOutline},      {0x20, cw::kShadow},
    {0x8, cw::kUnderline},     {0x100, cw::kDoubleUnderline},
    {0x200, cw::kSuperscript}, {0x400, cw::kSubscript},
};
// The word of an underline drawn in another line than a solid one, by its
// kind; a kind this writer does not know stays solid.
long underline_word(uint32_t ext_style) {
    switch (c_style::underline_line(ext_style)) {
        case c_style::kUnderlineDotted:
            return cw::kUnderlineDotted;
        case c_style::kUnderlineDashed:
            return cw::kUnderlineDashed;
        case c_style::kUnderlineLongDashed:
            return cw::kUnderlineLongDashed;
        case c_style::kUnderlineDotDash:
            return cw::kUnderlineDotDash;
        case c_style::kUnderlineDotDotDash:
            return cw::kUnderlineDotDotDash;
        case c_style::kUnderlineWavy:
            return cw::kUnderlineWavy;
        default:
            return cw::kUnderline;
    }
}

constexpr uint32_t kCharBorder = 0x1000, kCondensed = 0x40, kExpanded = 0x80, kLinkTarget = 0x200000;

// Points of a 16.16 size: the whole points plus the fraction of 65535.
double points_of(int size) {
    return static_cast<double>(static_cast<uint32_t>(size) >> 16) + (size & 0xFFFF) / 65535.0;
}

long half_points(int size) { return static_cast<long>(points_of(size) * 2); }

}  // namespace

void rtf_get_style_record(c_style* styles, stylerecord* out) {
    *out = stylerecord{};
    if (styles->get_record() == nullptr) return;
    out->tbuff_index = styles->gettbuffindex();
    out->style = styles->getstyle();
    out->ext_style = styles->get_ext_style();
    out->font_id = styles->getfontid();
    out->font_size = styles->getfontsize();
    out->foreground = styles->get_rgb_foregnd_color() & 0x7FFFFFFF;
    out->background = styles->get_rgb_backgnd_color() & 0x7FFFFFFF;
    out->font_index = styles->getfontindex();
    out->scaling = static_cast<uint16_t>(styles->getcharscaling() / 100);
    out->annot_index = styles->get_AnnotIndex();
    out->char_spacing = styles->get_character_spacing();
}

void rtf_get_para_record(c_para* paras, pararecord* out) {
    *out = pararecord{};
    if (paras->get_record() == nullptr) return;
    out->lm = fixed_points(paras->get_lm());
    out->rm = fixed_points(paras->get_rm());
    out->indent = fixed_points(paras->get_indent());
    out->lnspace_twips = fixed_twips(paras->get_lnspace());
    out->ipspace = fixed_points(paras->get_ipspace());
    out->bipspace = fixed_points(paras->get_bipspace());
    out->listid = paras->get_listid();
    out->levelno = paras->get_levelno();
    out->cspace = paras->get_cspace();
    out->justification = paras->get_justification();
    out->lnspace_flag = paras->get_lnspace_flag();
    out->lspacing_inlines = paras->get_lspacing_inlines();
    int** tabs = paras->get_tabinfo();
    unsigned n = paras->get_num_of_tabs();
    if (tabs != nullptr && *tabs != nullptr && n > 0) {
        long size = 0;
        cofif_ourgethandlesize(paras->get_callback(), reinterpret_cast<char**>(tabs), &size);
        unsigned fit = static_cast<unsigned>(size / 4);
        if (n > fit) n = fit;
        out->tabs.assign(*tabs, *tabs + n);
    }
    out->borders = paras->get_borders();
    const DropCap cap = paras->get_DropCap();
    out->drop_chars = cap.chars;
    out->drop_lines = cap.lines;
}

stylerecord shown_as_stated(const stylerecord& s) {
    if ((s.style & (c_style::kSuperscript | c_style::kSubscript)) == 0) return s;
    stylerecord stated = s;
    const double size = c_style::stated_size(points_of(s.font_size), true);
    const double whole = std::floor(size);
    stated.font_size = static_cast<int>(static_cast<uint32_t>(whole) << 16 |
                                        static_cast<uint32_t>(std::lround((size - whole) * 65535.0)));
    return stated;
}

long rtf_if_style_is_not_default(const stylerecord& s) {
    long mask = 0;
    if (s.style != 1) mask |= style_mask::kStyle;
    if (s.font_size != 12) mask |= style_mask::kSize;
    if (s.foreground != 0) mask |= style_mask::kForeground;
    if (s.background != 0xFFFFFF) mask |= style_mask::kBackground;
    if (s.scaling != 0 && s.scaling != 100) mask |= style_mask::kScaling;
    return mask;
}

long rtf_if_para_is_not_default(const pararecord& p) {
    long mask = 0;
    if (p.lm != 0) mask |= para_mask::kLeft | para_mask::kIndent;
    if (p.rm != 0) mask |= para_mask::kRight;
    if (p.indent != 0) mask |= para_mask::kIndent;
    if (p.lspacing_inlines != 16) mask |= para_mask::kLineSpacing;
    if (p.ipspace != 0) mask |= para_mask::kAfter;
    if (p.bipspace != 0) mask |= para_mask::kBefore;
    if (p.cspace != 0) mask |= para_mask::kCharSpace;
    if (!p.tabs.empty()) mask |= para_mask::kTabs;
    if (p.justification != c_para::kLeft) mask |= para_mask::kJustification;
    if (p.listid != 0 && p.listid != -1) mask |= para_mask::kList;
    if (p.levelno != -1) mask |= para_mask::kLevel;
    if (!p.borders.empty()) mask |= para_mask::kBorders;
    return mask;
}

long get_rgb_index(const rtf_write_iorec& io, uint32_t rgb) {
    rgb &= 0x7FFFFFFF;
    for (size_t i = 0; i < io.colors.size(); ++i)
        if (io.colors[i] == rgb) return static_cast<long>(i);
    return static_cast<long>(io.colors.size());
}

void rtf_validate_and_build_list(rtf_write_iorec& io, uint32_t rgb) {
    rgb &= 0x7FFFFFFF;
    for (uint32_t c : io.colors)
        if (c == rgb) return;
    io.colors.push_back(rgb);
}

bool IsSymbolicFont(std::string_view name) {
    // The office suite's own symbol font sets its characters at their
    // Unicode places (a bullet at U+2022), and its text comes as such.
    if (name.find("OpenSymbol") != std::string_view::npos) return false;
    for (const char* s : {"Symbol", "Wingding", "Monotype", "Webding", "Dingbat"})
        if (name.find(s) != std::string_view::npos) return true;
    return false;
}

long convert_fontid_to_charset(long id) {
    if (id < 0x4000) return 77;
    if (id < 0x4200) return 128;
    if (id < 0x4400) return 136;
    if (id < 0x4600) return 129;
    if (id < 0x4800) return 178;
    if (id < 0x4A00) return 177;
    if (id < 0x4C00) return 161;
    if (id < 0x4E00) return 89;
    if (id < 0x6800) return 0;
    if (id < 0x6A00) return 222;
    if (id < 0x7000) return 0;
    if (id < 0x7200) return 134;
    if (id < 0x7800) return 0;
    if (id < 0x7900) return 238;
    if (id < 0x79FF) return 88;
    if (id == 0x79FF) return 186;
    if (id < 0x7C00) return 163;
    if (id < 0x7E00) return 178;
    if (id < 0x8000) return 0;
    return 256;
}

void c_rtfwritefilter::write_plain() {
    word(cw::kPlain);
    word(cw::kKerning, 0);
}

void c_rtfwritefilter::rtf_write_changed_style(const stylerecord& s, long mask) {
    const bool kerned = (s.ext_style & c_style::kExtKerned) != 0;
    if ((mask & style_mask::kStyle) && (s.style & kLinkTarget)) {
        // The target of internal links and contents entries: an empty
        // bookmark named after its number.
        for (long id : {cw::kBookmarkStart, cw::kBookmarkEnd}) {
            put('{');
            word(cw::kDestination);
            word(id);
            put(" _R");
            number(s.annot_index);
            put('}');
        }
    }
    if (mask & style_mask::kStyle) {
        for (const StyleBit& b : kStyleBits)
            if (s.style & b.bit) word(b.word == cw::kUnderline ? underline_word(s.ext_style) : b.word);
        if (s.style & kCharBorder) {
            word(cw::kCharBorder);
            word(751);
            word(cw::kBorderWidth, 10);
        }
        if (s.style & kCondensed) word(cw::kSpacing, -8);
        if (s.style & kExpanded) word(cw::kSpacing, 8);
        if ((s.style & 0x1) && !kerned) word(cw::kKerning, 0);
    }
    // Kerned from 1 point up, as the page set the run.
    if (kerned && (mask & style_mask::kFont)) word(cw::kKerning, 2);
    if (mask & style_mask::kScaling) word(cw::kCharScale, s.scaling);
    if (mask & style_mask::kFont) word(cw::kFont, s.font_index);
    if (mask & style_mask::kSize) word(cw::kFontSize, half_points(s.font_size));
    if (mask & style_mask::kForeground) word(cw::kForeground, get_rgb_index(*io_, s.foreground));
    if (mask & style_mask::kBackground) {
        // No pattern: the run's ground is the background colour alone.
        word(cw::kCharShading, 0);
        word(cw::kBackground, get_rgb_index(*io_, s.background));
    }
}

void c_rtfwritefilter::rtf_write_complex_script(const stylerecord& s) {
    // Readers take a complex script's font, size and face from the words
    // between these two, Word's order for a run read left to right.
    word(cw::kRtlRun);
    word(cw::kAssocFont, s.font_index);
    word(cw::kAssocSize, half_points(s.font_size));
    if (s.style & 0x2) word(cw::kAssocBold);
    if (s.style & 0x4) word(cw::kAssocItalic);
    word(cw::kLtrRun);
}

void c_rtfwritefilter::resume_paragraph(const pararecord& p, bool spent_before) {
    word(cw::kPard);
    if (io_->in_table && io_->area_type == c_area::kTableCell) word(cw::kInTable);
    write_paragraph_look(p, spent_before);
}

void c_rtfwritefilter::write_paragraph_look(const pararecord& p, bool spent_before) {
    // Right to left, the indents are read from the paragraph's start, the
    // right, so the page's left and right swap; its first line starts at
    // the right, where no first indent is measured.
    pararecord shown = p;
    if (p.right_to_left) {
        std::swap(shown.lm, shown.rm);
        shown.indent = shown.lm;
    }
    long mask = rtf_if_para_is_not_default(shown);
    if (spent_before) mask &= ~para_mask::kBefore;
    if (mask != 0) rtf_write_changed_para(shown, mask);
    if (p.right_to_left) put("\\rtlpar");
}

void c_rtfwritefilter::rtf_write_changed_para(const pararecord& p, long mask) {
    const bool list_mode = io_->has_lists && (mask & para_mask::kList);
    if (mask & para_mask::kLeft) word(cw::kLeftIndent, p.lm * 20L);
    if (mask & para_mask::kRight) word(cw::kRightIndent, p.rm * 20L);
    if ((mask & para_mask::kIndent) && p.indent != p.lm) word(cw::kFirstIndent, (p.indent - p.lm) * 20L);
    if (mask & para_mask::kLineSpacing) {
        long height = 0;
        bool multiple = false;
        if (p.lspacing_inlines != 0) {
            float lines = static_cast<float>(p.lspacing_inlines >> 16) * 12.0f +
                          static_cast<float>(p.lspacing_inlines & 0xFFFF) / 100.0f * 12.0f;
            height = static_cast<long>(lines) * 20;
            multiple = true;
        } else {
            height = p.lnspace_twips;
            if (p.lnspace_flag) height = -height;
            // An exact height (negative) stays exact: LibreOffice reads the
            // multiple marker beside it as a proportion of a line, and cells
            // set at 14 points grew to 117 % of a line.
            multiple =
                height > 0 && (io_->area_type == c_area::kTableCell || io_->area_type == c_area::kTextBox);
        }
        if (height != 0) word(cw::kLineSpacing, height);
        if (multiple && height != 0) word(cw::kLineMultiple, 1);
    }
    if (mask & para_mask::kAfter) word(cw::kSpaceAfter, p.ipspace * 20L);
    if (mask & para_mask::kBefore) word(cw::kSpaceBefore, p.bipspace * 20L);
    if (mask & para_mask::kJustification) {
        switch (p.justification) {
            case c_para::kLeft:
                word(cw::kLeft);
                break;
            case c_para::kCentre:
                word(cw::kCentre);
                break;
            case c_para::kRight:
                word(cw::kRight);
                break;
            case c_para::kDistributed:
                word(cw::kDistribute);
                break;
            default:
                word(cw::kJustify);
        }
    }
    if (mask & para_mask::kBorders) {
        for (const paraborderinfo& b : p.borders) {
            switch (b.side) {
                case 1:
                    word(cw::kBorderTop);
                    break;
                case 4:
                    word(cw::kBorderBottom);
                    break;
                case 2:
                    word(cw::kBorderLeft);
                    break;
                case 8:
                    word(cw::kBorderRight);
                    break;
                default:
                    continue;  // a side word must lead the border's words
            }
            word(cw::kBorderLine);
            word(cw::kBorderWidth, b.width * 20L);
            word(cw::kBorderColour, get_rgb_index(*io_, b.rgb));
            word(cw::kBorderSpace, b.spacing * 20L);
        }
    }
    if (mask & para_mask::kTabs) {
        for (int32_t tab : p.tabs) {
            // In a list the label's tab goes to where the text starts (the
            // list tab below); the stops past it are the text's own.
            if (list_mode && (tab >> 16) <= p.lm) continue;
            int kind = tab & 0x0F;
            int leader = (tab >> 4) & 0x03;
            if (leader == 1) word(cw::kLeaderHyphen);
            if (leader == 2) word(cw::kLeaderDots);
            if (leader == 3) word(cw::kLeaderThick);
            // Kinds the table does not know stand as left stops.
            if (kind == 5) word(cw::kTabKind5);
            if (kind == c_para::kTabCentre) word(cw::kTabCentre);
            if (kind == c_para::kTabRight) word(cw::kTabRight);
            if (kind == c_para::kTabDecimal) word(cw::kTabDecimal);
            word(cw::kTabStop, static_cast<long>(tab >> 16) * 20);
        }
    }
    if (io_->has_lists && (mask & para_mask::kList)) {
        long number = 0;
        for (const auto& [id, n] : io_->listoverrides)
            if (id == p.listid) {
                number = n;
                break;
            }
        word(cw::kListOverride, number);
    }
    if (io_->has_lists && (mask & para_mask::kLevel)) word(cw::kListLevel, p.levelno);
    if (list_mode && (mask & para_mask::kTabs)) {
        word(788);
        word(cw::kTabStop, p.lm * 20L);
    }
}

}  // namespace rtf
