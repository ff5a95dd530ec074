// The records of one area as the area script reads them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RtfInternal.h"

namespace rtf {

// A ruby: its text (the furigana text from its second byte) over the base
// text from `index` on for `applied` bytes.
struct Ruby {
    long index = 0;
    long applied = 0;
    std::string text;
};

// Borrowed views of an area's records, valid while the document is not
// changed.
class AreaRecords {
  public:
    AreaRecords(rtf_write_iorec& io, c_area* area);

    c_area* area() const { return area_; }
    const unsigned char* text() const { return text_; }
    long length() const { return length_; }
    const std::vector<stylerecord>& runs() const { return runs_; }
    // Paragraph starts: text index and paragraph-record number; the last
    // one marks the end of the text.
    const std::vector<std::pair<uint32_t, uint32_t>>& starts() const { return starts_; }
    const std::map<long, uint16_t>& unicode() const { return unicode_; }
    // The paragraph record with the number (from 0); false without one.
    bool para_record(uint32_t pnum, pararecord* out);
    // The object whose placeholder stands at the text index, or null.
    c_object* object_at(long pos) const;
    // The ruby whose base text starts at the text index, or null.
    const Ruby* ruby_at(long pos) const;
    // The annotation records anchored at the text index, in record order.
    std::vector<const unsigned char*> annotations_at(long pos) const;

  private:
    c_area* area_;
    const unsigned char* text_ = nullptr;
    long length_ = 0;
    std::vector<stylerecord> runs_;
    std::vector<std::pair<uint32_t, uint32_t>> starts_;
    c_para* paras_ = nullptr;
    long para_count_ = 0;
    std::map<long, uint16_t> unicode_;
    std::vector<const unsigned char*> annotations_;
    std::map<long, c_object*> objects_;
    std::vector<Ruby> rubies_;
};

}  // namespace rtf
