// The sprm templates and the other templates the stories are written with.
#include "frame/byte_order.h"
#include "mac/errors.h"
#include "mac/utils.h"
#include "word_internal.h"

namespace wordbin {
namespace {

size_t read_be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(tv::read_i16_be(b.data() + at)); }

// The sizes of the picture descriptor, the picture store entry and the
// drawing's patriarch, which the writer fills in place.
constexpr size_t kPictureHeadSize = 68, kStoreEntrySize = 44, kFrameSize = 48;

}  // namespace

bool SprmTemplate::load(const Bytes& t, size_t needed) {
    entries_.clear();
    constexpr size_t kHead = 9;
    if (t.size() < kHead) return false;
    const size_t count = read_be16(t, 2), index = read_be16(t, 4), width = t[6], base = read_be16(t, 7);
    if (count < needed || width < 1 || width > 2 || index + 2 * count > t.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = base + read_be16(t, index + 2 * i);
        // A spare byte, the opcode, the operand's size, the operand.
        if (at + 2 + width > t.size()) return false;
        const size_t size = t[at + 1 + width], operand = at + 2 + width;
        if (operand + size > t.size()) return false;
        entries_.push_back(
            {Bytes(t.begin() + static_cast<long>(at + 1), t.begin() + static_cast<long>(operand - 1)),
             Bytes(t.begin() + static_cast<long>(operand), t.begin() + static_cast<long>(operand + size))});
    }
    return true;
}

void SprmTemplate::put_opcode(Bytes& out, size_t i) const {
    const Bytes& code = entries_[i].opcode;
    out.insert(out.end(), code.begin(), code.end());
}

void SprmTemplate::put_stored(Bytes& out, size_t i) const {
    put_opcode(out, i);
    const Bytes& operand = entries_[i].operand;
    out.insert(out.end(), operand.begin(), operand.end());
}

void SprmTemplate::put_value(Bytes& out, size_t i, uint32_t value) const {
    put_opcode(out, i);
    for (size_t k = 0; k < entries_[i].operand.size(); ++k) put8(out, k < 4 ? value >> (8 * k) : 0);
}

long load_templates(callback_t cb, uint32_t filter_id, int resources, Templates* out) {
    struct Sprms {
        uint32_t kind;
        SprmTemplate* tmpl;
        size_t needed;
    };
    const Sprms sprms[] = {{tvmac_fcc("SpRp"), &out->paragraph, para_entry::kCount},
                           {tvmac_fcc("SpRs"), &out->character, char_entry::kCount},
                           {tvmac_fcc("SepX"), &out->section, section_entry::kCount},
                           {tvmac_fcc("SprT"), &out->row, row_entry::kCount}};
    for (const Sprms& s : sprms) {
        Bytes bytes;
        if (long rc = get_resource(&bytes, s.kind, filter_id, cb, resources)) return rc;
        if (!s.tmpl->load(bytes, s.needed)) return tv_err::kResourceNotFound;
    }
    Bytes cells;
    if (long rc = get_resource(&cells, tvmac_fcc("TbCl"), filter_id, cb, resources)) return rc;
    if (cells.size() < 8) return tv_err::kResourceNotFound;
    out->most_cells = tv::read_i64_le(cells.data());
    if (long rc = get_resource(&out->marks, tvmac_fcc("MaPc"), filter_id, cb, resources)) return rc;

    // The picture descriptor of each variant; the picture store and the
    // drawing of Word 97.
    const bool word97 = filter_id != kWord6;
    if (long rc =
            get_direct_resource(&out->picture_head, tvmac_fcc("mpct"), word97 ? 129 : 128, cb, resources))
        return rc;
    if (out->picture_head.size() != kPictureHeadSize) return tv_err::kResourceNotFound;
    if (word97) {
        if (long rc = get_resource(&out->picture_entry, tvmac_fcc("Blip"), filter_id, cb, resources))
            return rc;
        if (long rc = get_resource(&out->drawing_frame, tvmac_fcc("BIF#"), filter_id, cb, resources))
            return rc;
        if (out->picture_entry.size() != kStoreEntrySize || out->drawing_frame.size() != kFrameSize)
            return tv_err::kResourceNotFound;
    }

    // The script of text whose run names none; whether text is UTF-16.
    Bytes script, unicode;
    if (long rc = get_direct_resource(&script, tvmac_fcc("Lang"), 128, cb, resources)) return rc;
    if (long rc = get_direct_resource(&unicode, tvmac_fcc("Lang"), 129, cb, resources)) return rc;
    if (script.size() < 2 || unicode.size() < 4) return tv_err::kResourceNotFound;
    out->script = tv::read_i16_be(script.data());
    // Any byte set makes the 32-bit switch non-zero, whatever its order.
    out->unicode = word97 && (unicode[0] | unicode[1] | unicode[2] | unicode[3]) != 0;
    return 0;
}

}  // namespace wordbin
