// Annotations (comments and links): the pool built from the annotation area
// and the lists handed out to pages and cells.
#pragma once

#include <cstdint>
#include <type_traits>

#include "officemodel/CText.h"
#include "officemodel/ModelLists.h"

class c_cofifdata;

// Size of the engine's annotation record.
constexpr long kAnnotationRecordSize = 204;

class CAnnotation {
  public:
    // Binds the text, clears every field but the rectangle; anchor -1.
    long InitializeAnnotation(CWrapper wrapper);
    // Frees the text and the author, initials and link-data blocks.
    long DisposeAnnotation(CWrapper wrapper);

    CText m_text;
    int16_t m_rect[4];  // top, left, bottom, right
    int64_t m_length;
    int64_t m_anchor;  // text offset of the anchor; -1 until anchored
    int64_t m_anchorCount;
    char* m_author;  // UTF-16 code units, no terminator; block size is its length
    char* m_initials;
    int64_t m_value;
    char* m_linkData;  // copy of the extra data (a link's target as UTF-16)
    int32_t m_kind;    // 13: a link
};
static_assert(std::is_trivially_copyable_v<CAnnotation>);

// The pool of annotations not yet handed out (a 32-byte block for the main text).
struct AnnotationData {
    CAnnotationList m_list;
    int64_t m_next;
};
static_assert(sizeof(AnnotationData) == 32);

// Frees a pool's records handle and the blocks of the records not handed out.
void ReleaseAnnotationPool(AnnotationData* pool);
