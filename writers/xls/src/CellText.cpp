// Tabs and capitals of a cell's text.
#include "CellText.h"

#include <algorithm>
#include <cmath>

#include "frame/text_records.h"
#include "mac/utf8.h"
#include "officemodel/CText.h"
#include "officemodel/CellValue.h"

namespace xls {
namespace {

// The paragraph that holds text byte `at`: the last one starting at or
// before it.
const CParagraph* ParagraphAt(const CText& text, uint32_t at, unsigned* index) {
    const CParagraph* found = nullptr;
    for (unsigned i = 0; i < text.m_paragraphs.GetParagraphCount(); ++i) {
        const CParagraph* p = text.m_paragraphs.GetIndexParagraph(i);
        if (p == nullptr || p->m_textOffset > at) break;
        found = p;
        *index = i;
    }
    return found;
}

// The column of a tab stop for characters of a run of `points`; -1 when
// the run has no size to count in.
long TabColumn(float position, float points) {
    const float width = points / 11.0f * 7.0f;
    if (!(width > 0)) return -1;
    const double column = std::trunc((position * 4.0f / 3.0f / width * 100.0f + 0.5f) / 100.0f);
    return static_cast<long>(std::clamp(column, 0.0, 32767.0));
}

}  // namespace

std::string SheetText(const CText& text, const std::string& plain, std::vector<size_t>* runStarts) {
    if (runStarts == nullptr || runStarts->empty()) return plain;
    std::string out;
    out.reserve(plain.size());
    std::vector<size_t> starts;
    unsigned paragraph = 0, tabIndex = 0;
    bool haveParagraph = false;
    long column = 0;
    for (size_t r = 0; r < runStarts->size(); ++r) {
        const size_t from = std::min((*runStarts)[r], plain.size());
        const size_t to =
            r + 1 < runStarts->size() ? std::min((*runStarts)[r + 1], plain.size()) : plain.size();
        starts.push_back(out.size());
        const CStyle* run = text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
        if (run == nullptr) {
            out.append(plain, from, to > from ? to - from : 0);
            continue;
        }
        // A run in another paragraph starts at its first column and stop.
        unsigned index = 0;
        const CParagraph* p = ParagraphAt(text, run->m_start, &index);
        if (!haveParagraph || index != paragraph) {
            paragraph = index;
            haveParagraph = true;
            tabIndex = 0;
            column = 0;
        }
        const bool capitals = (run->m_faceStyle & c_style::kAllCaps) != 0;
        for (size_t i = from; i < to; ++i) {
            const char c = plain[i];
            if (c == '\t' && p != nullptr && tabIndex < p->m_numTabs) {
                const TabInformation* tab = p->GetIndexTabInformation(tabIndex);
                const long target = tab == nullptr ? 1 : TabColumn(tab->m_position, run->m_fontSize);
                if (target >= 0) {
                    const long spaces = target < column ? 1 : target - column;
                    out.append(static_cast<size_t>(spaces), ' ');
                    column += spaces;
                    ++tabIndex;
                    continue;
                }
            }
            out.push_back(capitals && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            // A column is a character, not a byte of one.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
        }
    }
    *runStarts = std::move(starts);
    return out;
}

std::u16string ShownText(const CDocument* document, const CText& text, long* error) {
    std::vector<size_t> runStarts;
    const std::string plain = cell_value::PlainText(document, text, &runStarts, error);
    return tv::utf16_from_utf8(SheetText(text, plain, &runStarts));
}

}  // namespace xls
