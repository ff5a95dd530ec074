// Text boxes: a floating drawing that is one text box whose text is a
// text-box area of the document. The shape goes into the main document's
// drawing with its text-box properties; its text is a story of the
// text-box document, tied to the shape by the text-box story tables.
#include <algorithm>
#include <cstring>

#include "compound/OfficeArt.h"
#include "frame/byte_order.h"
#include "frame/engine_records.h"
#include "frame/picture_records.h"
#include "officemodel/CCommonUtilities.h"
#include "word_internal.h"

namespace wordbin {
namespace {

namespace art = compound::art;
namespace P = pci_layout;

constexpr uint16_t kTextBoxKind = 17, kTextFrameKind = 13;
constexpr uint32_t kEmuPerPoint = 12700;
constexpr uint32_t kNoFill = 0x00100000, kNoLine = 0x00080000;

// A 0x00RRGGBB colour as OfficeArt keeps it (0x00BBGGRR).
uint32_t office_colour(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

}  // namespace

bool text_box_of(const uint8_t* shape, long size, TextBox* out) {
    if (size < static_cast<long>(P::kShapeSize)) return false;
    afs_pci_shape_header header;
    std::memcpy(&header, shape, sizeof header);
    if (header.Kind() != kTextBoxKind && header.Kind() != kTextFrameKind) return false;
    const long tags = header.PropertyCount();
    const long data = static_cast<long>(P::kShapeSize) + tags * static_cast<long>(P::kTagSize);
    if (tags < 0 || data > size) return false;
    bool linked = false;
    for (long t = 0; t < tags; ++t) {
        afs_pci_property_tag tag;
        std::memcpy(&tag, shape + P::kShapeSize + t * P::kTagSize, sizeof tag);
        if (static_cast<long>(tag.offset) + static_cast<long>(tag.length) > size - data) continue;
        const uint8_t* d = shape + data + tag.offset;
        if (tag.id == P::kTextLink && tag.length >= 8) {
            out->area = tv::read_i64_le(d);
            linked = out->area > 0;
        } else if (tag.id == P::kTextBox) {
            std::memcpy(out->record.data(), d, std::min<size_t>(tag.length, out->record.size()));
            out->has_record = tag.length >= textbox_layout::kSize;
            if (out->has_record) {
                out->link = tv::read_i64_le(d + textbox_layout::kChainOff);
                out->previous = tv::read_i64_le(d + textbox_layout::kPreviousOff);
            }
        }
    }
    return linked;
}

bool read_text_box(callback_t cb, char** container, TextBox* box) {
    *box = TextBox{};
    if (container == nullptr || *container == nullptr) return false;
    afs_pict_container_ref ref{};
    ref.picture = container;
    ref.result = container;
    if (CCommonUtilities::InitPCI(cb, &ref) != 0) return false;
    bool found = false;
    if (CCommonUtilities::GetShapeCount(cb, &ref) == 1) {
        ref.result = nullptr;
        if (CCommonUtilities::PCIGetNextShape(cb, &ref) == 0 && ref.result != nullptr) {
            char** shape = ref.result;
            ref.result = nullptr;
            long size = 0;
            cofif_ourgethandlesize(cb, shape, &size);
            found = text_box_of(reinterpret_cast<const uint8_t*>(*shape), size, box);
            CCommonUtilities::ReleasePictureFile(cb, shape);
            cofif_ourdisposehandle(cb, &shape);
        }
    }
    CCommonUtilities::TerminatePCI(cb, &ref);
    return found;
}

bool text_box_behind_text(const TextBox& box) {
    constexpr int16_t kBehindTextWrap = 3;
    return box.has_record && tv::read_i16_le(box.record.data() + textbox_layout::kWrapOff) == kBehindTextWrap;
}

void text_box_properties(const TextBox& box, uint32_t text_id, bool retain_layout, art::ShapeProperties& t) {
    // A box without its record: a white box with a white line 1 pt wide.
    std::array<uint8_t, 128> record = box.record;
    if (!box.has_record) {
        record.fill(0);
        tv::store_le<uint32_t>(record.data() + textbox_layout::kLineColorOff, 0xFFFFFF);
        tv::store_le<uint32_t>(record.data() + textbox_layout::kFillColorOff, 0xFFFFFF);
        tv::store_le<int64_t>(record.data() + textbox_layout::kLineWidthOff, int64_t{1} << 16);
    }
    const uint8_t* r = record.data();
    const uint32_t line = tv::read_u32_le(r + textbox_layout::kLineColorOff);
    const uint32_t fill = tv::read_u32_le(r + textbox_layout::kFillColorOff);
    const int32_t dashing = tv::read_i32_le(r + textbox_layout::kLineDashOff);
    const int32_t width = tv::read_i32_le(r + textbox_layout::kLineWidthOff) >> 16;
    const int32_t flow = tv::read_i32_le(r + textbox_layout::kDirectionOff);
    const int32_t style = tv::read_i32_le(r + textbox_layout::kLayeringOff);
    auto inset = [&](int k) {
        return static_cast<uint32_t>(tv::read_i16_le(r + textbox_layout::kInsetsOff + 2 * k) *
                                     static_cast<int32_t>(kEmuPerPoint));
    };
    // Text running down (1) or up (2) the box's side: a box turned a
    // quarter, its text level in it. Set as a turned flow of text instead,
    // LibreOffice stood the box too high by its height less its width. The
    // anchor keeps the box as the page shows it; the insets of its turned
    // sides follow the turn.
    const uint32_t turn = flow == 1 ? 90 : flow == 2 ? 270 : 0;
    const int side = turn == 90 ? 3 : turn == 270 ? 1 : 0;  // the record's inset of the text's top
    if (turn != 0) t.Add(art::pid::kRotation, turn << 16);
    t.Add(art::pid::kLTxid, text_id);
    t.Add(art::pid::kDxTextLeft, inset((side + 1) % 4));
    t.Add(art::pid::kDyTextTop, inset(side));
    t.Add(art::pid::kDxTextRight, inset((side + 3) % 4));
    t.Add(art::pid::kDyTextBottom, inset((side + 2) % 4));
    if (turn == 0 && flow > 0) t.Add(art::pid::kTxflTextFlow, static_cast<uint32_t>(flow));
    // Placed text shows what the page draws behind it: no fill, no line.
    // A record's fill of 0 (or 0x80FFFFFF) is the reader's "no fill", not
    // black.
    if (retain_layout || fill == 0 || fill == 0x80FFFFFF)
        t.Add(art::pid::kFillBooleans, kNoFill);
    else
        t.Add(art::pid::kFillColor, office_colour(fill));
    // A record's line colour 0 means no line: left out, the reader would
    // draw its default black line. White (the reader's mark for text set
    // apart in a box of its own) is no line either, as the other writers
    // take it: drawn, it framed a masthead's white title on its dark band.
    if (line == 0 || (box.has_record && (line & 0xFFFFFF) == 0xFFFFFF) || retain_layout)
        t.Add(art::pid::kLineBooleans, kNoLine);
    else
        t.Add(art::pid::kLineColor, office_colour(line & 0xFFFFFF));
    if (width > 0) t.Add(art::pid::kLineWidth, static_cast<uint32_t>(width) * kEmuPerPoint);
    if (dashing > 0) t.Add(art::pid::kLineDashing, static_cast<uint32_t>(dashing));
    if (style == 1 || style == 2 || text_box_behind_text(box))
        t.Add(art::pid::kGroupShapeBooleans, style == 2 ? 0x00200000 : 0x00200020);
}

Bytes text_box_story_table(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& shape_ids,
                           const std::vector<uint32_t>& box_stories, uint32_t ccp_txbx, uint32_t total) {
    Bytes b;
    const size_t k = std::min(starts.size(), shape_ids.size());
    if (k == 0 || ccp_txbx == 0) return b;
    for (size_t i = 0; i < k; ++i) put32(b, starts[i]);
    put32(b, ccp_txbx - 1);
    put32(b, total);
    for (size_t i = 0; i < k; ++i) {
        const auto boxes = std::count(box_stories.begin(), box_stories.end(), static_cast<uint32_t>(i));
        put32(b, static_cast<uint32_t>(std::max<std::ptrdiff_t>(boxes, 1)));  // the boxes of its chain
        put32(b, 0);
        put16(b, 0);           // not reusable
        put32(b, 0xFFFFFFFF);  // no next box
        put32(b, shape_ids[i]);
        put32(b, 0);
    }
    // The closing entry: free for reuse.
    put32(b, 0xFFFFFFFF);
    for (int i = 0; i < 4; ++i) put32(b, 0);
    put16(b, 0);
    return b;
}

Bytes text_box_break_table(const std::vector<uint32_t>& box_starts, const std::vector<uint32_t>& box_stories,
                           uint32_t ccp_txbx) {
    Bytes b;
    const size_t k = std::min(box_starts.size(), box_stories.size());
    if (k == 0 || ccp_txbx == 0) return b;
    for (size_t i = 0; i < k; ++i) put32(b, box_starts[i]);
    put32(b, ccp_txbx - 1);
    put32(b, ccp_txbx + 2);
    for (size_t i = 0; i < k; ++i) {
        put16(b, box_stories[i]);
        put16(b, 0);
        put16(b, 0);
    }
    put16(b, 0xFFFF);
    put16(b, 0);
    put16(b, 0);
    return b;
}

}  // namespace wordbin
