// The parts of the text records that read cofif runs and paragraph properties.
#include "frame/text_records.h"
#include "officemodel/CText.h"

void CStyle::SetStyleRecord(c_style* run, unsigned start, unsigned from, unsigned to) {
    m_start = start;
    // Both bounds are unsigned, so a reversed span such as from 9, to 4 would wrap to a huge
    // length; it becomes an empty run instead.
    m_length = to > from ? to - from : 0;
    m_faceStyle = run->getstyle();
    m_extStyle = run->get_ext_style();
    m_color = static_cast<uint32_t>(run->getcolor());
    m_rgbForeground = run->get_rgb_foregnd_color();
    m_rgbBackground = BackgroundOf(run->get_rgb_backgnd_color());
    // The size is fixed point, with the whole part in the high 16 bits: 0x000C0000 gives 12.0 and
    // 0x000C8000 gives 12 + 32768/65535, just over 12.5.
    uint32_t size = static_cast<uint32_t>(run->getfontsize());
    // The low half is a fraction of 65535, not 65536.
    m_fontSize = static_cast<float>(size >> 16) + static_cast<float>(size & 0xFFFF) / 65535.0f;
    m_charSpacing = run->get_character_spacing();
    m_annotIndex = static_cast<int32_t>(run->get_AnnotIndex());
    m_annotType = static_cast<int32_t>(run->get_AnnotType());
    m_colorType = static_cast<int32_t>(run->get_ColorType());
    m_fontId = run->getfontid();
    m_fontIndex = run->getfontindex();
    m_hScaling = run->getcharscaling();
}

namespace {
// Keeps the signed whole part of a 16.16 measure and drops the fraction. The shift rounds down, so
// 0xFFFE8000 (-1.5) gives -2, not -1.
float Whole(int measure) { return static_cast<float>(static_cast<int16_t>(measure >> 16)); }
}  // namespace

long CParagraph::SetParagraphRecord(c_para* props, unsigned start, unsigned end, unsigned offset,
                                    long first) {
    m_textOffset = offset;
    // Unsigned and not clamped as a style's length is, so end must not be below start.
    m_length = end - start;
    m_areaStart = start;
    m_firstStyle = static_cast<int32_t>(first);
    m_leftMargin = Whole(props->get_lm());
    m_rightMargin = Whole(props->get_rm());
    m_indent = Whole(props->get_indent());
    m_spaceAfter = Whole(props->get_ipspace());
    m_spaceBefore = Whole(props->get_bipspace());
    m_lineSpacingInLines = Whole(props->get_lspacing_inlines());
    int lineSpacing = props->get_lnspace();
    // Line spacing is the one measure here that keeps its low half; the others go through Whole
    // alone.
    m_lineSpacing = Whole(lineSpacing) + GetFractionPart(lineSpacing & 0xFFFF);
    m_charSpacing = props->get_cspace();
    m_numTabs = props->get_num_of_tabs();
    m_justification = props->get_justification();
    m_lineSpacingMode = props->get_lnspace_flag();
    DropCap dropCap = props->get_DropCap();
    m_dropCapChars = dropCap.chars;
    m_dropCapLines = dropCap.lines;

    int** tabs = props->get_tabinfo();
    // An error from the tabs returns at once, with the plain fields above already set and the
    // border not yet read.
    if (m_numTabs > 0 && tabs != nullptr) {
        long err = ProcessTabInformation(tabs);
        if (err != 0) return err;
    }
    paraborderinfo* border = props->get_borderinfo();
    // A paragraph that already holds a border keeps it, so filling the same record again does not
    // replace it.
    if (border != nullptr && m_border == nullptr) return SetBorderInfo(reinterpret_cast<const char*>(border));
    return 0;
}
