// Paper size, margins and per-page print information of a document.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/plugin_records.h"
#include "officemodel/CIORec.h"
#include "officemodel/CWrapper.h"
#include "officemodel/FloatRect.h"

// Print information of a page range (40 bytes).
#pragma pack(push, 4)
struct PrintInformation {
    float m_pageHeight;
    float m_pageWidth;
    float m_leftMargin;
    float m_topMargin;
    float m_rightMargin;
    float m_bottomMargin;
    int64_t m_firstPage;
    int64_t m_lastPage;
};
#pragma pack(pop)
static_assert(sizeof(PrintInformation) == 40);

class CPageSetup {
  public:
    CPageSetup() = default;

    void SetMargins(afs_pci_float_rect margins);
    // `bounds` holds four big-endian signed 16-bit values: top, left, bottom, right.
    void SetPageBounds(const unsigned char bounds[8]);
    // Frees the print-information handle; 0 when there is none.
    long Dispose(CWrapper wrapper);
    // The last record (in handle order) whose range covers `page`, or null.
    PrintInformation* GetPrintInfo(long page) const;
    // The spreadsheet formats' code of the paper (1 Letter, 9 A4, ...), or
    // 0 for a size they do not name: a reader then prints on its default.
    int SheetPaperCode() const;
    // The right margin a sheet prints with: where the page's text stopped,
    // no edge of the sheet's cells, so no more room than on the left; a
    // reader setting the columns a little wider (LibreOffice) still has
    // them on the page.
    double SheetRightMargin() const;
    // Whether a drawing from page x `left` to `right` stands between the
    // margins, where the text stopped (a rule on the text's edge counts).
    // A text box (`textBox`) counts to where its lines end: the reader sets
    // it a little wider than its lines, room for a face wider than the
    // source's, and past them it shows nothing; a heading flush with the
    // right margin prints on the page as it stood.
    bool WithinText(double left, double right, bool textBox = false) const;
    // Whether the margins leave the text any width.
    bool HasTextWidth() const { return static_cast<double>(m_width) - m_rightMargin > m_leftMargin; }

    float m_width = 0;
    float m_height = 0;
    double m_top = 0, m_left = 0, m_bottom = 0, m_right = 0;
    double m_topMargin = 0, m_leftMargin = 0, m_bottomMargin = 0, m_rightMargin = 0;
    PrintInformation** m_printInfo = nullptr;
    int64_t m_printInfoCount = 0;
};
static_assert(std::is_trivially_copyable_v<CPageSetup>);

// Size of the conversion options block.
constexpr long kConversionOptionsSize = 236;
