// Paper size, margins and per-page print information of a document; the
// document's copy of the writer's filter record.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/plugin_records.h"
#include "officemodel/CWrapper.h"

// Four doubles in the order top, left, bottom, right.
struct afs_pci_float_rect {
    double top, left, bottom, right;
};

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

    float m_width = 0;
    float m_height = 0;
    double m_top = 0, m_left = 0, m_bottom = 0, m_right = 0;
    double m_topMargin = 0, m_leftMargin = 0, m_bottomMargin = 0, m_rightMargin = 0;
    PrintInformation** m_printInfo = nullptr;
    int64_t m_printInfoCount = 0;
};
static_assert(std::is_trivially_copyable_v<CPageSetup>);

// The document's byte copy of the 132-byte filter record. Option accessors
// read the 236-byte conversion options block it points to (0 without one).
class CIORec {
  public:
    void SetFilterRecord(const filter_api_interface_io_rec* record);
    uint32_t GetOptions() const;
    uint32_t GetAdvancedOptions() const;
    uint32_t GetWriteOptions() const;
    uint64_t GetWriteData() const;
    short GetFilterID() const;
    short GetFileID() const;
    // The options block itself (null when the record carries none).
    unsigned char* GetOptionsBlock() const;
    const filter_api_interface_io_rec& Record() const { return m_record; }
    long DisposeIORec() { return 0; }

  private:
    filter_api_interface_io_rec m_record{};
};
static_assert(sizeof(CIORec) == 132);

// Size of the conversion options block.
constexpr long kConversionOptionsSize = 236;
