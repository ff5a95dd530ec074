// The document's copy of the writer's filter record.
#pragma once

#include <cstdint>

#include "frame/plugin_records.h"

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
