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

constexpr uint16_t kPictureFrame = 75, kTextBoxType = 202;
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

DrawingLayer build_drawing_layer(const std::vector<FloatingShape>& shapes, uint32_t end_cp,
                                 bool retain_layout, Bytes& main) {
    DrawingLayer layer;
    if (shapes.empty()) return layer;
    const uint32_t count = static_cast<uint32_t>(shapes.size());

    // The pictures themselves go into the main stream, where the store's
    // entries name them.
    // One store entry per distinct picture; each picture shape names its
    // entry (a text box none).
    art::RecordWriter store;
    std::vector<uint32_t> pib(count, 0);
    std::map<Bytes, uint32_t> stored;
    for (uint32_t i = 0; i < count; ++i) {
        if (shapes[i].story != 0) continue;
        auto found = stored.find(shapes[i].png);
        pib[i] = found != stored.end() ? found->second : static_cast<uint32_t>(stored.size() + 1);
        if (found != stored.end()) continue;
        stored.emplace(shapes[i].png, pib[i]);
    }
    if (!stored.empty()) {
        const size_t bstore = store.Open(art::rt::kBStoreContainer, static_cast<uint16_t>(stored.size()));
        for (uint32_t i = 0; i < count; ++i) {
            const FloatingShape& p = shapes[i];
            if (p.story != 0 || std::find(pib.begin(), pib.begin() + i, pib[i]) != pib.begin() + i)
                continue;  // a text box, or stored already
            uint8_t uid[16];
            identify(p.png, uid);
            const Bytes blip = picture_record(p.png, true, uid);
            const uint32_t delay = static_cast<uint32_t>(main.size());
            main.insert(main.end(), blip.begin(), blip.end());
            const Bytes entry =
                picture_store_entry(true, uid, static_cast<uint32_t>(blip.size()), delay, false);
            store.Bytes(entry.data(), entry.size());
        }
        store.Close(bstore);
    }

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
        const FloatingShape& s = shapes[i];
        const uint32_t spid = kFirstShape + 1 + i;
        const uint32_t text_id = s.story << 16;
        const size_t shape = out.Open(art::rt::kSpContainer);
        out.Header(art::rt::kFSP, 2, s.story != 0 ? kTextBoxType : kPictureFrame, 8);
        out.U32(spid);
        out.U32(0x0A00);  // it has a shape type and an anchor
        art::ShapeProperties properties;
        if (s.story != 0) {
            text_box_properties(s.box, text_id, retain_layout, properties);
            layer.text_box_ids.push_back(spid);
        } else {
            properties.AddBlip(art::pid::kPib, pib[i]);
            // Behind the text (the drawn picture has a white ground).
            properties.Add(art::pid::kGroupShapeBooleans, 0x00200020);
        }
        properties.Write(out);
        out.Header(art::rt::kClientAnchor, 0, 0, 4);
        out.U32(i);  // its anchor
        out.Header(art::rt::kClientData, 0, 0, 4);
        out.U32(1);
        if (s.story != 0) {
            out.Header(art::rt::kClientTextbox, 0, 0, 4);
            out.U32(text_id);
        }
        out.Close(shape);
    }
    out.Close(group);
    out.Close(dg);
    layer.drawing = out.Take();

    // Anchors: each shape's mark, then its place on the page. A picture
    // lies behind the text; a text box stands in front of what the page
    // draws. Neither takes room from the text.
    for (const FloatingShape& s : shapes) put32(layer.anchors, s.cp);
    put32(layer.anchors, end_cp);
    for (uint32_t i = 0; i < count; ++i) {
        const FloatingShape& s = shapes[i];
        put32(layer.anchors, kFirstShape + 1 + i);
        put32(layer.anchors, static_cast<uint32_t>(s.left * 20));
        put32(layer.anchors, static_cast<uint32_t>(s.top * 20));
        put32(layer.anchors, static_cast<uint32_t>((s.left + s.width) * 20));
        put32(layer.anchors, static_cast<uint32_t>((s.top + s.height) * 20));
        constexpr uint32_t kOnPage = 1u << 1 | 1u << 3, kNoWrap = 3u << 5, kBehind = 1u << 14;
        put16(layer.anchors, kOnPage | kNoWrap | (s.story != 0 ? 0 : kBehind));
        put32(layer.anchors, 0);
    }
    return layer;
}

}  // namespace wordbin
