// Inline pictures: the picture file the reader made for an object, kept in
// the data stream as a picture descriptor followed by a one-shape drawing
// whose picture store holds the picture itself.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "compound/OfficeArt.h"
#include "frame/byte_order.h"
#include "mac/files.h"
#include "word_internal.h"

namespace wordbin {
namespace {

namespace art = compound::art;

constexpr uint16_t kPictureFrame = 75;  // the shape type of a picture
constexpr uint8_t kBlipJpeg = 5, kBlipPng = 6;
// These instances announce a single 16-byte id ahead of the picture, which is what picture_record
// writes.
constexpr uint16_t kJpegInstance = 0x46A, kPngInstance = 0x6E0;
constexpr size_t kPicfSize = 68, kStoreEntrySize = 44;

}  // namespace

// Two running 64-bit hashes over the bytes. Equal pictures get equal ids, and the result depends
// on nothing else, so output is repeatable. Empty data yields the two starting values.
void identify(const Bytes& data, uint8_t out[16]) {
    uint64_t a = 1469598103934665603ull, b = 1099511628211ull;
    for (uint8_t c : data) {
        a = (a ^ c) * 1099511628211ull;
        b = (b + c) * 6364136223846793005ull + 1442695040888963407ull;
    }
    tv::store_le<uint64_t>(out, a);
    tv::store_le<uint64_t>(out + 8, b);
}

Bytes picture_record(const Bytes& image, bool png, const uint8_t uid[16]) {
    art::RecordWriter blip;
    // 17 is the 16-byte id plus the one tag byte before the image; the length leaves out the
    // record's own header.
    blip.Header(png ? 0xF01E : 0xF01D, 0, png ? kPngInstance : kJpegInstance,
                static_cast<uint32_t>(17 + image.size()));
    blip.Bytes(uid, 16);
    blip.U8(0xFF);
    blip.Bytes(image.data(), image.size());
    return blip.Take();
}

// The template supplies the fields not set here, and the resize guarantees that the fixed offsets
// exist. `size` is that of the whole picture record, header included.
Bytes picture_store_entry(const Bytes& tmpl, bool png, const uint8_t uid[16], uint32_t size, uint32_t delay,
                          bool followed) {
    const uint8_t kind = png ? kBlipPng : kBlipJpeg;
    Bytes entry = tmpl;
    entry.resize(kStoreEntrySize, 0);
    // Keeps the template's low four bits and puts the picture kind above them: a low part of 2
    // gives 0x62 for PNG and 0x52 for JPEG.
    set16(entry, 0, (tv::read_u16_le(entry.data()) & 0x000F) | kind << 4);
    // The length covers the picture record only when that follows directly. A 1000-byte image
    // makes a record of 8 + 17 + 1000 = 1025 bytes, so the entry states 36 + 1025 = 1061.
    set32(entry, 4, kStoreEntrySize - 8 + (followed ? size : 0));
    entry[8] = entry[9] = kind;
    std::copy(uid, uid + 16, entry.begin() + 10);
    set32(entry, 28, size);
    set32(entry, 36, delay);
    return entry;
}

// Goes by the file's leading bytes, not by its name. On false, *png is untouched but *bytes may
// already hold the file's content.
bool read_picture(const uint8_t* object, Bytes* bytes, bool* png) {
    const auto* o = reinterpret_cast<const c_object*>(object);
    const cofif_image_object_file_information* info = o->get_image_file_info();
    if (info == nullptr) return false;
    char path[2048] = {};
    if (FSRefMakePath(&info->file, reinterpret_cast<UInt8*>(path), sizeof path) != noErr) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    if (bytes->size() > 8 && std::equal(kPng, kPng + 4, bytes->begin())) {
        *png = true;
        return true;
    }
    if (bytes->size() > 4 && (*bytes)[0] == 0xFF && (*bytes)[1] == 0xD8) {
        *png = false;
        return true;
    }
    return false;  // a kind the document format cannot hold inline
}

Bytes inline_picture(const Templates& t, const Bytes& image, bool png, int width_pt, int height_pt) {
    uint8_t uid[16];
    identify(image, uid);

    const Bytes blip = picture_record(image, png, uid);

    art::RecordWriter shape;
    const size_t container = shape.Open(art::rt::kSpContainer);
    shape.Header(art::rt::kFSP, 2, kPictureFrame, 8);
    shape.U32(0x400);
    shape.U32(0x0A00);  // it has a shape type and an anchor
    art::ShapeProperties properties;
    // Picture numbers count from 1, and the store below has a single entry.
    properties.AddBlip(art::pid::kPib, 1);
    properties.Write(shape);
    shape.Close(container);

    art::RecordWriter store;
    const Bytes entry =
        picture_store_entry(t.picture_entry, png, uid, static_cast<uint32_t>(blip.size()), 0, true);
    store.Bytes(entry.data(), entry.size());
    store.Bytes(blip.data(), blip.size());

    Bytes picf = t.picture_head;
    // Must be exactly this long, because the total counts the head as kPicfSize and the shape is
    // appended straight after it.
    picf.resize(kPicfSize, 0);
    const uint32_t total = kPicfSize + static_cast<uint32_t>(shape.bytes().size() + store.bytes().size());
    set32(picf, 0, total);
    // Points become twentieths of a point: 100 gives 2000. The upper limit gives 31680, which
    // still fits a signed 16-bit field, and the lower one keeps a zero or negative size from being
    // written.
    set16(picf, 28, static_cast<uint32_t>(std::clamp(width_pt, 1, 1584) * 20));
    set16(picf, 30, static_cast<uint32_t>(std::clamp(height_pt, 1, 1584) * 20));
    picf.insert(picf.end(), shape.bytes().begin(), shape.bytes().end());
    picf.insert(picf.end(), store.bytes().begin(), store.bytes().end());
    return picf;
}

}  // namespace wordbin
