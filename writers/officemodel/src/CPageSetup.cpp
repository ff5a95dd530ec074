/*
 * Holds the page geometry and print records, answers questions about paper and margins, and wraps
 * the host's filter record. SetPageBounds and SetMargins supply the values that SheetPaperCode,
 * SheetRightMargin and WithinText work from. The CIORec getters read from the options block of the
 * record last given to SetFilterRecord.
 */
#include "officemodel/CPageSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/byte_order.h"

void CPageSetup::SetMargins(afs_pci_float_rect margins) {
    m_topMargin = margins.top;
    m_leftMargin = margins.left;
    m_bottomMargin = margins.bottom;
    m_rightMargin = margins.right;
}

void CPageSetup::SetPageBounds(const unsigned char bounds[8]) {
    // Big-endian shorts in the order top, left, bottom, right: 0, 0, 792, 612 gives a width of 612
    // and a height of 792.
    short top = tv::read_i16_be(bounds);
    short left = tv::read_i16_be(bounds + 2);
    short bottom = tv::read_i16_be(bounds + 4);
    short right = tv::read_i16_be(bounds + 6);
    m_top = top;
    m_left = left;
    m_bottom = bottom;
    m_right = right;
    m_width = static_cast<float>(right - left);
    m_height = static_cast<float>(bottom - top);
}

long CPageSetup::Dispose(CWrapper wrapper) {
    if (m_printInfo == nullptr) return 0;
    char** h = reinterpret_cast<char**>(m_printInfo);
    long err = wrapper.DisposeHandle(&h);
    m_printInfo = nullptr;
    m_printInfoCount = 0;
    return err;
}

PrintInformation* CPageSetup::GetPrintInfo(long page) const {
    if (m_printInfo == nullptr || *m_printInfo == nullptr || m_printInfoCount <= 0) return nullptr;
    PrintInformation* found = nullptr;
    for (int64_t i = 0; i < m_printInfoCount; ++i) {
        PrintInformation* rec = *m_printInfo + i;
        // The search goes on after a match, so the last record covering the page wins: with ranges
        // 1-10 and 5-5, page 5 gets the second.
        if (rec->m_firstPage <= page && page <= rec->m_lastPage) found = rec;
    }
    return found;
}

int CPageSetup::SheetPaperCode() const {
    struct Paper {
        int code;
        double shorter, longer;  // points
    };
    constexpr Paper kPapers[] = {{1, 612, 792},      {5, 612, 1008}, {9, 595.3, 841.9}, {8, 841.9, 1190.6},
                                 {11, 419.5, 595.3}, {3, 792, 1224}, {7, 522, 756}};
    constexpr double kSlack = 3;  // points: the paper's size rounded to whole points
    // Sorting the sides makes orientation irrelevant: 792 by 612 and 612 by 792 both give code 1.
    // A size that fits no entry gives 0.
    const double shorter = std::min(m_width, m_height), longer = std::max(m_width, m_height);
    for (const Paper& p : kPapers)
        if (std::abs(shorter - p.shorter) <= kSlack && std::abs(longer - p.longer) <= kSlack) return p.code;
    return 0;
}

// The right margin is capped at the left one, with a negative left taken as 0: left 72 and right
// 90 give 72.
double CPageSetup::SheetRightMargin() const { return std::min(m_rightMargin, std::max(m_leftMargin, 0.0)); }

bool CPageSetup::WithinText(double left, double right, bool textBox) const {
    constexpr double kSlack = 2;  // points: a rule drawn on the text's edge
    // The reader widens a text box by this share of its lines' width (here
    // of the box's) and at least this many points.
    constexpr double kTextBoxRoom = 0.08 / 1.08, kTextBoxRoomMin = 4;
    const double x0 = std::min(left, right);
    double x1 = std::max(left, right);
    // A box from 100 to 208 is 108 wide and gives up 8, so it is tested as ending at 200. The
    // inner minimum keeps a box narrower than 4 points from ending before it starts.
    if (textBox) x1 -= std::min(x1 - x0, std::max(kTextBoxRoomMin, kTextBoxRoom * (x1 - x0)));
    return HasTextWidth() && x0 >= m_leftMargin - kSlack &&
           x1 <= static_cast<double>(m_width) - m_rightMargin + kSlack;
}

void CIORec::SetFilterRecord(const filter_api_interface_io_rec* record) {
    if (record == nullptr) {
        std::memset(&m_record, 0, sizeof m_record);
        return;
    }
    // The copy is shallow: the options pointer still refers to the caller's block, which must
    // outlive the getters' use.
    std::memcpy(&m_record, record, sizeof m_record);
}

unsigned char* CIORec::GetOptionsBlock() const { return static_cast<unsigned char*>(m_record.options); }

uint32_t CIORec::GetOptions() const {
    const unsigned char* o = GetOptionsBlock();
    return o ? tv::read_u32_le(o) : 0;
}

uint32_t CIORec::GetAdvancedOptions() const {
    const unsigned char* o = GetOptionsBlock();
    return o ? tv::read_u32_le(o + 4) : 0;
}

uint32_t CIORec::GetWriteOptions() const {
    const unsigned char* o = GetOptionsBlock();
    return o ? tv::read_u32_le(o + 8) : 0;
}

// Reads bytes 212 to 219, so a block that is present must hold at least 220 bytes.
uint64_t CIORec::GetWriteData() const {
    const unsigned char* o = GetOptionsBlock();
    return o ? tv::read_u64_le(o + 212) : 0;
}

short CIORec::GetFilterID() const { return static_cast<short>(m_record.filter_id & 0xFFFF); }

short CIORec::GetFileID() const { return static_cast<short>(m_record.output_fork & 0xFFFF); }
