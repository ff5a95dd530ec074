// Drawings: a picture container drawn by the host into a picture, kept
// inline like a picture or, when the drawing floats, as a picture shape of
// the document's drawing layer: its picture in the picture store, the
// shape in the main document's drawing, and its place on the page in the
// shape anchor table.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "compound/OfficeArt.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "mac/files.h"
#include "word_internal.h"

namespace wordbin {
namespace {

namespace art = compound::art;

constexpr uint16_t kPictureFrame = 75;
constexpr uint32_t kFirstShape = 0x400;  // the drawing's group; shapes follow
constexpr int64_t kResolution = 96;      // dots per inch of a drawn picture

}  // namespace

long draw_container(callback_t cb, char** container, Bytes* png) {
    png->clear();
    if (container == nullptr) return 0;
    afs_pict_container_ref ref{};
    ref.picture = container;
    nuvik::pci_render_request request{};
    request.ref = &ref;
    request.file_type = tvmac_fcc("PNGf");
    request.resolution = kResolution;
    long rc = cb(host_sel::kRenderShapes, &request, nullptr);
    if (rc != 0) return rc;
    char** result = ref.result;
    long size = 0;
    cofif_ourgethandlesize(cb, result, &size);
    if (size >= static_cast<long>(sizeof(FSRef))) {
        FSRef drawn;
        std::memcpy(&drawn, *result, sizeof drawn);
        char path[2048] = {};
        if (FSRefMakePath(&drawn, reinterpret_cast<UInt8*>(path), sizeof path) == noErr) {
            std::ifstream in(path, std::ios::binary);
            png->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        FSDeleteObject(&drawn);  // the host's temporary drawing
    }
    cofif_ourdisposehandle(cb, &result);
    return 0;
}

DrawingLayer build_drawing_layer(const std::vector<FloatingPicture>& pictures, uint32_t end_cp, Bytes& main) {
    DrawingLayer layer;
    if (pictures.empty()) return layer;
    const uint32_t count = static_cast<uint32_t>(pictures.size());

    // The pictures themselves go into the main stream, where the store's
    // entries name them.
    // One store entry per distinct picture; each shape names its entry.
    art::RecordWriter store;
    std::vector<uint32_t> pib(count);
    std::map<Bytes, uint32_t> stored;
    for (uint32_t i = 0; i < count; ++i) {
        auto found = stored.find(pictures[i].png);
        pib[i] = found != stored.end() ? found->second : static_cast<uint32_t>(stored.size() + 1);
        if (found == stored.end()) stored.emplace(pictures[i].png, pib[i]);
    }
    const size_t bstore = store.Open(art::rt::kBStoreContainer, static_cast<uint16_t>(stored.size()));
    for (uint32_t i = 0; i < count; ++i) {
        const FloatingPicture& p = pictures[i];
        if (std::find(pib.begin(), pib.begin() + i, pib[i]) != pib.begin() + i) continue;  // stored already
        uint8_t uid[16];
        identify(p.png, uid);
        const Bytes blip = picture_record(p.png, true, uid);
        const uint32_t delay = static_cast<uint32_t>(main.size());
        main.insert(main.end(), blip.begin(), blip.end());
        const Bytes entry = picture_store_entry(true, uid, static_cast<uint32_t>(blip.size()), delay, false);
        store.Bytes(entry.data(), entry.size());
    }
    store.Close(bstore);

    art::RecordWriter out;
    const size_t dgg = out.Open(art::rt::kDggContainer);
    out.Header(art::rt::kFDGGBlock, 0, 0, 24);
    out.U32(kFirstShape + count + 1);  // the next shape id
    out.U32(2);                        // one id cluster
    out.U32(count + 1);                // shapes saved
    out.U32(1);                        // drawings saved
    out.U32(1);                        // the cluster's drawing
    out.U32(count + 1);
    out.Bytes(store.bytes().data(), store.bytes().size());
    out.Close(dgg);

    out.U8(0);  // the main document's drawing
    const size_t dg = out.Open(art::rt::kDgContainer);
    out.Header(art::rt::kFDG, 0, 1, 8);
    out.U32(count + 1);
    out.U32(kFirstShape + count);
    const size_t group = out.Open(art::rt::kSpgrContainer);
    const size_t patriarch = out.Open(art::rt::kSpContainer);
    out.Header(art::rt::kFSPGR, 1, 0, 16);
    for (int k = 0; k < 4; ++k) out.U32(0);
    out.Header(art::rt::kFSP, 2, 0, 8);
    out.U32(kFirstShape);
    out.U32(0x005);  // the group of the whole drawing
    out.Close(patriarch);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t shape = out.Open(art::rt::kSpContainer);
        out.Header(art::rt::kFSP, 2, kPictureFrame, 8);
        out.U32(kFirstShape + 1 + i);
        out.U32(0x0A00);  // it has a shape type and an anchor
        art::ShapeProperties properties;
        properties.AddBlip(art::pid::kPib, pib[i]);
        // Behind the text (the drawn picture has a white ground).
        properties.Add(art::pid::kGroupShapeBooleans, 0x00200020);
        properties.Write(out);
        out.Close(shape);
    }
    out.Close(group);
    out.Close(dg);
    layer.drawing = out.Take();

    // Anchors: each picture's mark, then its place on the page, behind the
    // text and taking no room from it.
    for (const FloatingPicture& p : pictures) put32(layer.anchors, p.cp);
    put32(layer.anchors, end_cp);
    for (uint32_t i = 0; i < count; ++i) {
        const FloatingPicture& p = pictures[i];
        put32(layer.anchors, kFirstShape + 1 + i);
        put32(layer.anchors, static_cast<uint32_t>(p.left * 20));
        put32(layer.anchors, static_cast<uint32_t>(p.top * 20));
        put32(layer.anchors, static_cast<uint32_t>((p.left + p.width) * 20));
        put32(layer.anchors, static_cast<uint32_t>((p.top + p.height) * 20));
        put16(layer.anchors, 1u << 1 | 1u << 3 | 3u << 5 | 1u << 14);  // page, page, no wrap, behind
        put32(layer.anchors, 0);
    }
    return layer;
}

}  // namespace wordbin
