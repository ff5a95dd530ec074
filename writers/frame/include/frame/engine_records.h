// Layouts of the further records the engine delivers inside a cofif
// document and that several writers read: annotation records, list data,
// note data, text-box records and the picture-container records. Offsets are
// bytes from the start of each record; read them with frame/byte_order.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/picture_records.h"

// 204-byte annotation record (an area's annotation handle).
struct cofif_annotation_data {
    unsigned char raw[204];
};
static_assert(sizeof(cofif_annotation_data) == 204);
namespace annotation_layout {
constexpr size_t kSize = 204;
constexpr size_t kPositionOff = 0;  // 64-bit text position
// 64-bit: the characters a comment's highlight covers from its position.
constexpr size_t kRangeOff = 8;
constexpr size_t kInitialsLenOff = 16;  // signed 16-bit, bytes
constexpr size_t kInitialsOff = 18;
constexpr size_t kInitialsMax = 20;
constexpr size_t kAuthorLenOff = 38;  // signed 16-bit, bytes
constexpr size_t kAuthorOff = 40;     // UTF-16, processor byte order
constexpr size_t kAuthorMax = 108;
constexpr size_t kRectOff = 148;   // four signed 16-bit: top, left, bottom, right
constexpr size_t kPageOff = 156;   // 64-bit, 1-based
constexpr size_t kKindOff = 172;   // 32-bit; 13 is a link
constexpr size_t kValueOff = 180;  // 64-bit
constexpr size_t kExtraOff = 196;  // handle of extra data (a link's UTF-16 target)
constexpr uint32_t kKindLink = 13;
}  // namespace annotation_layout

// List data of an area: count, handle of list entries, handle of labels.
class c_list {
  public:
    unsigned char raw[24];
};
static_assert(sizeof(c_list) == 24);
namespace list_layout {
constexpr size_t kSize = 24;
constexpr size_t kCountOff = 0;    // signed 64-bit
constexpr size_t kEntriesOff = 8;  // handle of 20-byte entries
constexpr size_t kLabelsOff = 16;  // handle of 32-byte label records
constexpr size_t kEntrySize = 20;
constexpr size_t kEntryIdOff = 0;           // signed 64-bit list id
constexpr size_t kEntryLevelsOff = 8;       // handle of 26-byte level entries
constexpr size_t kEntryLevelCountOff = 16;  // signed 16-bit
constexpr size_t kEntrySimpleOff = 18;      // flag byte
constexpr size_t kLevelSize = 26;
constexpr size_t kLevelNumberOff = 0;   // signed 16-bit
constexpr size_t kLevelFormatOff = 2;   // 16-bit, low byte used; 23 bullet
constexpr size_t kLevelStartOff = 4;    // 64-bit
constexpr size_t kLevelTextOff = 12;    // handle of the level text bytes
constexpr size_t kLevelFollowOff = 20;  // 16-bit, low byte used
constexpr size_t kLevelJustOff = 22;    // 16-bit, low byte used
constexpr size_t kLabelSize = 32;       // start, length, list id, level: 64-bit each
}  // namespace list_layout

// Data of a note-reference object (type 14).
namespace note_layout {
constexpr size_t kSize = 24;
constexpr size_t kStartOff = 0;   // 64-bit start of the note text in the main text
constexpr size_t kLengthOff = 8;  // 64-bit length in bytes
constexpr size_t kValueOff = 16;  // 16-bit
constexpr size_t kKindOff = 20;   // signed 8-bit: 0 or 1 footnote, else endnote
// An endnote the page numbers in digits: the Word family counts endnotes
// i, ii, iii unless told otherwise.
constexpr int kEndnoteDigits = 3;
}  // namespace note_layout

// 128-byte text-box record (data of a text-box object, property 0x1015, and
// the floating-object block of a table cell).
namespace textbox_layout {
constexpr size_t kSize = 128;
constexpr size_t kLineColorOff = 0;   // 32-bit 0x00RRGGBB
constexpr size_t kFillColorOff = 4;   // 32-bit 0x00RRGGBB
constexpr size_t kLineDashOff = 8;    // 64-bit
constexpr size_t kLineWidthOff = 16;  // 64-bit measure
constexpr size_t kDirectionOff = 24;  // 64-bit: 0 horizontal, 1 vertical
constexpr size_t kLayeringOff = 32;   // 64-bit
constexpr size_t kPageOff = 40;       // 64-bit, from 1
constexpr size_t kInsetsOff = 80;     // four signed 16-bit: top, left, bottom, right
constexpr size_t kBoundsOff = 88;     // four signed 16-bit: top, left, bottom, right
constexpr size_t kWrapOff = 96;       // signed 16-bit
constexpr size_t kGroupOff = 98;      // 8-bit, record 0 only: not 0 for a group of boxes
constexpr size_t kChainOff = 104;     // 64-bit
constexpr size_t kNextOff = 112;      // 64-bit
constexpr size_t kPreviousOff = 120;  // 64-bit
}  // namespace textbox_layout

// Picture-container records (selector 54).
namespace pci_layout {
// afs_pict_container_ref: eight 64-bit words, zero at the start.
constexpr size_t kRefSize = 64;
constexpr size_t kRefDataOff = 8;     // container data handle (also word 4)
constexpr size_t kRefStateOff = 24;   // 1 before opening and closing
constexpr size_t kRefResultOff = 32;  // receives each answer handle
// Request block: operation, reference pointer, two zeros.
constexpr size_t kRequestSize = 32;
// Shape-count answer: unsigned 16-bit count at byte 12.
constexpr size_t kCountOff = 12;
// afs_pci_shape_header, 112 bytes.
constexpr size_t kShapeSize = 112;
constexpr size_t kNoFillOff = 1;
constexpr size_t kHPosOff = 3;
constexpr size_t kVPosOff = 4;
constexpr size_t kTagCountOff = 10;  // signed 16-bit
constexpr size_t kShadowOff = 18;
constexpr size_t kNestingOff = 20;
constexpr size_t kKindOff = 26;        // 16-bit shape kind
constexpr size_t kChildCountOff = 32;  // 64-bit
constexpr size_t kKindParamOff = 40;   // 64-bit
constexpr size_t kSubtypeOff = 48;     // 64-bit (picture type code, arrowheads)
constexpr size_t kBoundsOff = 80;      // four doubles: top, left, bottom, right
// afs_pci_property_tag, 16 bytes: id, data offset (from the end of the
// tag array), data length, element count.
constexpr size_t kTagSize = 16;
constexpr uint32_t kPoints = 0x1001, kPen = 0x1002, kFill = 0x1003, kWrap = 0x1006, kTransform = 0x1008,
                   kPictureData = 0x1009, kTextBytes = 0x1010, kTextRuns = 0x1012, kTextLink = 0x1014,
                   kTextBox = 0x1015, kImageInfo = 0x1016, kCommands = 0x1017, kPictureFile = 0x1018,
                   kBoxTextBytes = 0x1019, kBoxStyles = 0x101A, kBoxParagraphs = 0x101C, kBoxUnicode = 0x101D,
                   kFormField = 0x1026;
}  // namespace pci_layout
static_assert(pci_layout::kRefSize == sizeof(afs_pict_container_ref));
static_assert(pci_layout::kRefDataOff == offsetof(afs_pict_container_ref, picture));
static_assert(pci_layout::kRefResultOff == offsetof(afs_pict_container_ref, result));
static_assert(pci_layout::kShapeSize == sizeof(afs_pci_shape_header));
static_assert(pci_layout::kTagCountOff == offsetof(afs_pci_shape_header, tag_count));
static_assert(pci_layout::kKindOff == offsetof(afs_pci_shape_header, kind));
static_assert(pci_layout::kChildCountOff == offsetof(afs_pci_shape_header, child_count));
static_assert(pci_layout::kSubtypeOff == offsetof(afs_pci_shape_header, subtype));
static_assert(pci_layout::kBoundsOff == offsetof(afs_pci_shape_header, top));
static_assert(pci_layout::kTagSize == sizeof(afs_pci_property_tag));
