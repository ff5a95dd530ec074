// Shape property mapping tables and the text box, line and picture entries.
#include "compound/ShapeBuilder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "frame/byte_order.h"
#include "frame/host_memory.h"
#include "frame/table_records.h"
#include "mac/files.h"

namespace compound::art {
namespace {
// Turns one host shape, a fixed header plus a list of tags, into a drawing property table.
// BuildShapeProperties walks the tags in their stored order. Simple tags become entries at once,
// while picture bytes, size and file are only collected and go to the PictureStore after the walk.
// The store outlives a single shape, so a file that several shapes show is read once and then
// found by its pib number. ReleasePictures disposes of the handles that the builder reads, so a
// shape has to be built before its pictures are released.
constexpr uint32_t kEmuPerPoint = 12700;

// Tags of the picture container.
constexpr uint32_t kTagPath = 0x1001, kTagPen = 0x1002, kTagFill = 0x1003, kTagWrap = 0x1006,
                   kTagTransform = 0x1008, kTagPicture = 0x1009, kTagTextBox = 0x1015, kTagImageInfo = 0x1016,
                   kTagSegments = 0x1017, kTagImageFile = 0x1018;
// Header fields.
constexpr size_t kNoFillOff = 1, kShadowOff = 18, kKindOff = 26, kParameterOff = 40, kSubtypeOff = 48,
                 kTopOff = 80, kLeftOff = 88, kBottomOff = 96, kRightOff = 104;
constexpr uint16_t kLine = 1, kPicture = 9, kPicture2 = 18, kTextBox = 17;

// A fixed-size record of a tag, zero beyond the tag's bytes.
template <size_t N>
std::array<uint8_t, N> Record(const ShapeTag& t) {
    // Zero-filled first, so a field beyond the end of a short tag reads as 0 and callers can use
    // fixed offsets below N without checking the tag's length. A longer tag is cut to N bytes.
    std::array<uint8_t, N> r{};
    if (t.data != nullptr) std::memcpy(r.data(), t.data, std::min<size_t>(N, t.length));
    return r;
}

// Packs three bytes with the first one lowest: 0x10, 0x20, 0x30 gives 0x00302010. The top byte
// stays 0, so black comes out as plain 0.
uint32_t Colour(const uint8_t* rgb) { return rgb[0] | rgb[1] << 8 | rgb[2] << 16; }

// Cuts toward zero, so 12.9 gives 12 and -12.9 gives -12. Converting NaN, infinity or a value
// outside the int32_t range is undefined in C++, so such input gives 0; the 2e9 limit lies just
// inside that range.
int32_t Trunc(double v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int32_t>(v) : 0; }

// The bytes behind a handle slot of a tag.
std::vector<uint8_t> HandleBytes(host_sel::callback_t host, const ShapeTag& t) {
    // The tag holds a pointer, not the bytes themselves, hence the minimum of 8. A missing tag, a
    // null handle and an empty block all give an empty vector.
    if (t.data == nullptr || t.length < 8) return {};
    char** handle = tv::load_ptr<char**>(t.data);
    if (handle == nullptr || *handle == nullptr) return {};
    long size = 0;
    cofif_ourgethandlesize(host, handle, &size);
    if (size <= 0) return {};
    // A copy, so the bytes stay valid after ReleasePictures has disposed of the handle.
    return std::vector<uint8_t>(*handle, *handle + size);
}

}  // namespace

uint16_t GetShapeType(uint16_t kind) {
    switch (kind) {
        case 1:
            return 20;  // line
        case 2:
            return 1;  // rectangle
        case 3:
            return 2;  // rounded rectangle
        case 4:
            return 3;  // ellipse
        case 5:
            return 19;  // arc
        case 9:
        case 18:
            return 75;  // picture frame
        case 10:
            return 136;  // plain text
        case 13:
        case 17:
            return 202;  // text box
        default:
            return 0;
    }
}

// Groups the host's border codes into five line styles. The same code also goes to GetLineDashing,
// so a code that is special in only one of the two gets the default 0 from the other: 3 is double
// and solid, 11 is simple with dashing 1.
uint32_t GetLineStyle(int16_t code) {
    switch (code) {
        case 3:
            return 1;  // double
        case 4:
        case 16:
        case 22:
            return 2;  // thick-thin
        case 5:
        case 15:
        case 21:
            return 3;  // thin-thick
        case 17:
        case 23:
            return 4;  // triple
        default:
            return 0;  // simple
    }
}

uint32_t GetLineDashing(int16_t code) {
    switch (code) {
        case 11:
            return 1;
        case 26:
            return 6;  // dashes, not drawn solid
        case 2:
            return 2;
        case 12:
            return 3;
        case 13:
            return 4;
        default:
            return 0;  // solid
    }
}

// Used for the wrap tag and for the text box record, which both write kWrapText. As a later value
// replaces an earlier one in the table, the tag that comes last decides when a shape has both.
uint32_t GetWrapStyle(uint16_t code) {
    switch (code) {
        case 0:
            return 0x00600000;
        case 1:
        case 2:
        case 4:
            return 0x00400000;
        case 3:
        case 5:
            return 0x00600020;
        case 6:
            return 0x02000000;
        default:
            return 2;
    }
}

// Reads at fixed offsets up to r + 97, so the record must be at least 98 bytes long; the caller
// passes a zero-filled copy of 128.
void SetTextboxProperties(const uint8_t* r, ShapeProperties& t, int* orientation) {
    const uint32_t fill = tv::read_u32_le(r + 4);
    const int64_t flow = tv::read_i64_le(r + 24);
    const int64_t layering = tv::read_i64_le(r + 32);
    t.Add(pid::kLTxid, 0);
    t.Add(pid::kTxdir, 0);
    // The four insets are stored as top, left, bottom, right from offset 80, so the offsets here
    // do not rise in step with the entries. They are signed whole points: 7 becomes 7 * 12700 =
    // 88900. Even 32767 * 12700 fits in 32 bits.
    t.Add(pid::kDxTextLeft,
          static_cast<uint32_t>(tv::read_i16_le(r + 82) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kDyTextTop,
          static_cast<uint32_t>(tv::read_i16_le(r + 80) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kDxTextRight,
          static_cast<uint32_t>(tv::read_i16_le(r + 86) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kDyTextBottom,
          static_cast<uint32_t>(tv::read_i16_le(r + 84) * static_cast<int32_t>(kEmuPerPoint)));
    t.Add(pid::kWrapText, GetWrapStyle(static_cast<uint16_t>(tv::read_i16_le(r + 96))));
    int o = 0;
    // Flow 2 is text flow 1 plus a half turn: rotations are 16.16 fixed-point degrees, and 0x00B4
    // is 180. The orientation handed back tells the two turned cases apart, 2 and 3, although both
    // write the same text flow. Other flow values pass through unchanged with orientation 0.
    if (flow == 2) {
        o = 2;
        t.Add(pid::kTxflTextFlow, 1);
        t.Add(pid::kRotation, 0x00B40000);
    } else if (flow == 1) {
        o = 3;
        t.Add(pid::kTxflTextFlow, 1);
    } else {
        t.Add(pid::kTxflTextFlow, static_cast<uint32_t>(flow));
    }
    if (orientation != nullptr) *orientation = o;
    t.Add(pid::kTextBooleans, 0);
    // A fill of 0 adds no entry, so a colour that a fill tag has already set is kept.
    if (fill != 0) t.Add(pid::kFillColor, fill);
    t.Add(pid::kShadowColor, 0x08000002);
    if (layering > 0)
        t.Add(pid::kGroupShapeBooleans, layering == 1 ? 0x00200020 : layering == 2 ? 0x00200000 : 0x08000002);
}

// Arrowheads act as two bits: 1 puts one at the start, 2 at the end, 3 at both. Other values add
// neither entry.
void SetLineProperties(ShapeProperties& t, int64_t arrowheads) {
    t.Add(pid::kShapePath, 4);
    if (arrowheads == 1 || arrowheads == 3) t.Add(pid::kLineStartArrowhead, 1);
    if (arrowheads == 2 || arrowheads == 3) t.Add(pid::kLineEndArrowhead, 1);
}

void SetImageProperties(ShapeProperties& t, uint32_t pib) {
    t.AddBlip(pid::kPib, pib);
    t.Add(pid::kPibFlags, 0);
}

}  // namespace compound::art

namespace compound::art {

namespace {

// The host's picture file of a 0x1018 tag (a handle of its file record)
// and the count of shapes that show it.
bool PictureFile(const ShapeTag& tag, FSRef* file, uint32_t* count) {
    // The checks run from the tag's id inwards to the record, and the outputs are written only
    // once all have passed. On false the caller's file and count keep their former values.
    if (tag.id != kTagImageFile || tag.data == nullptr || tag.length < 8) return false;
    auto** info = tv::load_ptr<cofif_image_object_file_information**>(tag.data);
    if (info == nullptr || *info == nullptr) return false;
    std::memcpy(file, &(*info)->file, sizeof *file);
    *count = (*info)->count;
    return true;
}

}  // namespace

void NotePictureFiles(const ShapeSource& shape, PictureStore& pictures) {
    FSRef file{};
    uint32_t count = 0;
    for (const ShapeTag& tag : shape.tags)
        if (PictureFile(tag, &file, &count)) pictures.NoteFile(file);
}

void ReleasePictures(const ShapeSource& shape, host_sel::callback_t host, PictureStore& pictures) {
    // The file records live in the handles disposed of below, so the store has to copy the file
    // names out first.
    NotePictureFiles(shape, pictures);
    for (const ShapeTag& tag : shape.tags) {
        if ((tag.id != kTagPicture && tag.id != kTagImageFile) || tag.data == nullptr || tag.length < 8)
            continue;
        // The slot inside the tag is cleared below, so the tag's data must be writable memory
        // despite its const type.
        auto* slot = const_cast<uint8_t*>(tag.data);
        char** handle = tv::load_ptr<char**>(slot);
        if (handle == nullptr) continue;
        cofif_ourdisposehandle(host, &handle);
        // With the slot null, a second release skips this tag, and HandleBytes and PictureFile
        // treat it as holding nothing instead of following a dead handle.
        tv::store_ptr<char**>(slot, nullptr);
    }
}

long BuildShapeProperties(const ShapeSource& shape, const ShapeVariant& variant, host_sel::callback_t host,
                          PictureStore& pictures, ShapeProperties& t, int* orientation) {
    const uint8_t* h = shape.header;
    const uint16_t kind = tv::read_u16_le(h + kKindOff);
    const bool picture = kind == kPicture || kind == kPicture2;
    const double top = tv::load_le<double>(h + kTopOff), left = tv::load_le<double>(h + kLeftOff);
    const double bottom = tv::load_le<double>(h + kBottomOff), right = tv::load_le<double>(h + kRightOff);
    if (orientation != nullptr) *orientation = 0;
    // In these boolean entries the upper half says which flags are set here and the lower half
    // gives their values. 0x00080008 turns the line on, and 0x00080000 turns it off for pictures
    // and text boxes. A text box in a presentation gets no entry at all.
    if (!(variant.presentation && kind == kTextBox))
        t.Add(pid::kLineBooleans, picture || kind == kTextBox ? 0x00080000 : 0x00080008);
    bool filled = false;
    std::vector<uint8_t> bytes;
    // A picture file of the host (listed in the store, which deletes it when
    // it is made to) and the picture's own size from its image information.
    FSRef file{};
    bool fromFile = false;
    uint16_t references = 1;
    std::array<int32_t, 2> pictureSize{};
    uint32_t knownPib = 0;
    for (const ShapeTag& tag : shape.tags) {
        switch (tag.id) {
            case kTagPath: {
                std::vector<double> xy(2 * tag.count);
                if (tag.data != nullptr && tag.length >= 16 * tag.count)
                    std::memcpy(xy.data(), tag.data, 16 * static_cast<size_t>(tag.count));
                // The extent is in twentieths of a point, the unit of the vertices below, which
                // are measured from the same top left corner. A shape 36.5 points wide gets 730.
                t.Add(pid::kGeoRight, static_cast<uint32_t>(Trunc((right - left) * 20)));
                t.Add(pid::kGeoBottom, static_cast<uint32_t>(Trunc((bottom - top) * 20)));
                t.Add(pid::kShapePath, 4);
                t.AddComplex(pid::kVertices,
                             BuildpVertices(xy.data(), tag.count, top, left, !variant.presentation));
                break;
            }
            case kTagSegments: {
                // One code for each counted segment, starting at 0, so codes that the tag's bytes
                // do not reach stay 0.
                std::vector<uint16_t> codes(tag.count);
                for (uint32_t i = 0; i < tag.count && tag.data != nullptr && 2 * (i + 1) <= tag.length; ++i)
                    codes[i] = tv::read_u16_le(tag.data + 2 * i);
                t.AddComplex(pid::kSegmentInfo,
                             BuildpSegmentInfo(codes.data(), codes.size(), !variant.presentation));
                break;
            }
            case kTagPen: {
                if (picture) break;
                auto r = Record<32>(tag);
                const int32_t width = tv::read_i32_le(r.data());
                // The upper half of the width holds whole points and the low byte hundredths.
                // 0x00010032 is 1 + 50 / 100 = 1.5 points, or 19050 units; a presentation drops
                // the fraction and gets 12700.
                const double points = variant.presentation ? static_cast<int16_t>(width >> 16)
                                                           : (width >> 16) + (width & 0xFF) / 100.0;
                t.Add(pid::kLineWidth, static_cast<uint32_t>(Trunc(points * kEmuPerPoint)));
                if (uint32_t c = Colour(r.data() + 5); c != 0) t.Add(pid::kLineColor, c);
                const int16_t style = tv::read_i16_le(r.data() + 8);
                t.Add(pid::kLineStyle, GetLineStyle(style));
                t.Add(pid::kLineDashing, GetLineDashing(style));
                break;
            }
            case kTagFill: {
                // Leaving here keeps filled false, so the closing step after the walk writes the
                // entries for no fill.
                if (picture || h[kNoFillOff] != 0) break;
                auto r = Record<112>(tag);
                filled = true;
                t.Add(pid::kFFilled, 1);
                const int16_t gradient = tv::read_i16_le(r.data() + 16);
                if (gradient == 0) {
                    t.Add(pid::kFillColor, Colour(r.data() + 1));
                } else {
                    // The angles are signed 16.16 degrees: 0xFFA6 is -90, 0xFF79 is -135 and
                    // 0xFFD3 is -45. Unlisted gradient codes keep type 7 at angle 0.
                    uint32_t type = 7, angle = 0;
                    switch (gradient) {
                        case 2:
                            angle = 0xFFA60000;
                            break;
                        case 3:
                            angle = 0xFF790000;
                            break;
                        case 4:
                            angle = 0xFFD30000;
                            break;
                        case 5:
                            type = 5;
                            angle = 0xFFD30000;
                            break;
                        case 6:
                            type = 6;
                            angle = 0xFFD30000;
                            break;
                        default:
                            break;
                    }
                    t.Add(pid::kFillType, type);
                    t.Add(pid::kFillAngle, angle);
                    t.Add(pid::kFillColor, Colour(r.data() + 25));
                    t.Add(pid::kFillBackColor, Colour(r.data() + 29));
                    t.Add(pid::kFillFocus, 100);
                    // 0x8000 is one half in 16.16, so all four edges of the inner rectangle meet
                    // in the middle of the shape and the gradient spreads from its centre.
                    if (gradient == 6)
                        for (uint16_t id :
                             {pid::kFillToLeft, pid::kFillToTop, pid::kFillToRight, pid::kFillToBottom})
                            t.Add(id, 0x8000);
                }
                t.Add(pid::kFillBooleans, 0x00100010);
                break;
            }
            case kTagWrap: {
                auto r = Record<4>(tag);
                if (r[2] == 3) t.Add(pid::kShapeBooleans, 1);
                t.Add(pid::kWrapText, GetWrapStyle(r[2]));
                break;
            }
            case kTagTransform: {
                auto r = Record<28>(tag);
                // Shifting whole degrees up by 16 gives the 16.16 form. A negative angle survives
                // the cast: -90 becomes 0xFFA60000.
                if (int16_t degrees = tv::read_i16_le(r.data() + 8); degrees != 0)
                    t.Add(pid::kRotation, static_cast<uint32_t>(degrees) << 16);
                break;
            }
            case kTagPicture:
                bytes = HandleBytes(host, tag);
                break;
            case kTagImageFile: {
                uint32_t count = 0;
                if (!PictureFile(tag, &file, &count)) break;
                references = static_cast<uint16_t>(count);
                pictures.NoteFile(file);
                char path[1024] = {};
                // Without a path, fromFile stays false, and the shape falls back on picture bytes
                // that another tag supplied, if there are any.
                if (FSRefMakePath(&file, reinterpret_cast<UInt8*>(path), sizeof path) != 0) break;
                fromFile = true;
                knownPib = pictures.Find(file);
                // A file that the store already knows is not read again; its number is used
                // directly after the walk.
                if (knownPib == 0) {
                    std::ifstream in(path, std::ios::binary);
                    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
                break;
            }
            case kTagTextBox: {
                auto r = Record<128>(tag);
                SetTextboxProperties(r.data(), t, orientation);
                break;
            }
            case kTagImageInfo: {
                auto r = Record<36>(tag);
                pictureSize = {tv::read_u16_le(r.data() + 8), tv::read_u16_le(r.data() + 10)};
                break;
            }
            default:
                break;
        }
    }
    // This reads the header at 40 + 8 = 48, the place where a picture keeps its subtype, so the
    // field's meaning depends on the kind.
    if (kind == kLine) SetLineProperties(t, tv::read_i64_le(h + kParameterOff + 8));
    // This waits until the walk is over because the image information tag may come after the
    // picture tag, and Add needs both the bytes and the size.
    if (picture) {
        uint32_t pib = knownPib;
        // A file whose reading gave no bytes still goes to Add, because fromFile is set; a picture
        // with neither bytes nor a file is skipped and gets no pib entry.
        if (pib == 0 && (!bytes.empty() || fromFile)) {
            const uint8_t type = GetBlipType(tv::read_u32_le(h + kSubtypeOff), variant.presentation);
            long err = pictures.Add(bytes.data(), bytes.size(), type, Trunc(right - left),
                                    Trunc(bottom - top), references, &pib, &pictureSize);
            // An early return leaves the table without its shadow and fill entries and not yet
            // sorted, so the caller should not use it after an error.
            if (err != 0) return err;
            // Only pictures read from files are remembered, as the file is the key by which a
            // later shape finds the number.
            if (pib != 0 && fromFile) pictures.Remember(file, pib);
        }
        // A picture of a kind the store does not take names none.
        if (pib != 0) SetImageProperties(t, pib);
    }
    if (tv::read_i16_le(h + kShadowOff) != 0) t.Add(pid::kFShadow, 1);
    // States the lack of a fill outright: 0x00100000 marks the fill flag as set here with the
    // value off, the counterpart of 0x00100010 in the fill case.
    if (!filled) {
        t.Add(pid::kFFilled, 0);
        t.Add(pid::kFillBooleans, 0x00100000);
    }
    t.Sorted();
    return 0;
}

}  // namespace compound::art
