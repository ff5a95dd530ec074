/*
 * Turns the host's column blocks into a section list. BuildSectionList makes one CSection for each
 * block, reads its columns one after another and appends the section. No blocks at all give an
 * empty list and success.
 */
#include <cstdint>

#include "frame/iterator.h"
#include "officemodel/CSection.h"

namespace {
// Keeps the upper 16 bits as a signed number and drops the fraction: 0x00488000, which is 72.5,
// gives 72.
float WholePoints(int32_t measure) { return static_cast<float>(static_cast<int16_t>(measure >> 16)); }
}  // namespace

long BuildSectionList(CWrapper wrapper, c_vw_col_info** blocks, CSectionList* out) {
    out->InitializeSectionList(wrapper);
    if (blocks == nullptr || *blocks == nullptr) return 0;
    long blockCount = wrapper.GetHandleSize(reinterpret_cast<char**>(blocks)) /
                      static_cast<long>(c_vw_col_info::kBlockSize);
    if (blockCount > INT16_MAX) return model_err::kCountOverflow;
    for (long b = 0; b < blockCount; ++b) {
        auto* block = reinterpret_cast<c_vw_col_info*>(reinterpret_cast<char*>(*blocks) +
                                                       b * static_cast<long>(c_vw_col_info::kBlockSize));
        block->setinterfacecallback(wrapper.GetCallback());
        // Goes to the first column record; the getters below read the current one.
        block->get_nth_record(1);
        long columns = block->gethandlesize() / static_cast<long>(c_vw_col_info::kColumnRecordSize);
        CSection section;
        section.InitializeSection(wrapper);
        section.m_pageNumber = block->get_page_no();
        for (long c = 0; c < columns; ++c) {
            CColumnInformation column;
            column.InitializeColumnInformation();
            column.SetColumnInformation(WholePoints(block->get_column_width()),
                                        WholePoints(block->get_before_col_gap()),
                                        WholePoints(block->get_after_col_gap()));
            long err = section.AddColumnInfoToSection(&column);
            if (err != 0) {
                // The section is not in the list yet, so its columns must be freed here. Sections
                // added earlier stay in out for the caller to dispose.
                section.DisposeSection();
                return err;
            }
            // Must follow the three getters, or a column would be skipped.
            block->increment_rec_ptr();
        }
        long err = out->AddSectionToList(&section);
        if (err != 0) {
            section.DisposeSection();
            return err;
        }
    }
    return 0;
}
