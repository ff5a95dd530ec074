// Drawings: a picture container drawn by the host into a picture, kept
// inline like a picture or, when the drawing floats, as a picture shape of
// the document's drawing layer: its picture in the picture store, the
// shape in the main document's drawing, and its place on the page in the
// shape anchor table.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "compound/OfficeArt.h"
#include "engine/picture_container.h"
#include "frame/byte_order.h"
#include "mac/files.h"
#include "word_internal.h"
#include "wordprep/wordprep.h"

namespace wordbin {
namespace {

namespace art = compound::art;

constexpr uint16_t kPictureFrame = 75, kTextBoxType = 202;
constexpr uint32_t kFirstShape = 0x400;  // the drawing's group; shapes follow
constexpr uint32_t kCluster = 1024;      // shape ids of one cluster
constexpr int64_t kResolution = 96;      // dots per inch of a drawn picture
// Where the shape id lies in a drawing's patriarch ('BIF#').
constexpr size_t kPatriarchId = 40;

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

namespace {

// Twips of a measure in points, truncated toward zero.
uint32_t twips(double points) {
    return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(points * 20, -2e9, 2e9)));
}

// One shape container: its FSP, properties, and either its anchor in the
// group (a member) or the client records of a shape of its own.
void write_shape(art::RecordWriter& out, uint16_t type, uint32_t spid, uint32_t flags,
                 art::ShapeProperties& properties, const DrawnShape* member, uint32_t anchor,
                 uint32_t text_id) {
    const size_t shape = out.Open(art::rt::kSpContainer);
    out.Header(art::rt::kFSP, 2, type, 8);
    out.U32(spid);
    out.U32(flags);
    properties.Write(out);
    if (member != nullptr) {
        out.Header(art::rt::kChildAnchor, 0, 0, 16);
        for (double v : {member->left, member->top, member->right, member->bottom}) out.U32(twips(v));
    } else {
        out.Header(art::rt::kClientAnchor, 0, 0, 4);
        out.U32(anchor);
    }
    out.Header(art::rt::kClientData, 0, 0, 4);
    out.U32(1);
    if (text_id != 0) {
        out.Header(art::rt::kClientTextbox, 0, 0, 4);
        out.U32(text_id);
    }
    out.Close(shape);
}

constexpr uint32_t kHaveShapeType = 0x0A00, kGroupShape = 0x0201, kMember = 0x0002, kFlipV = 0x0080;

// The shape ids a drawing takes beside its own group: a drawing of several
// shapes a group and its members, any other one shape.
uint32_t shape_ids(const std::vector<FloatingShape>& shapes) {
    uint32_t used = 0;
    for (const FloatingShape& s : shapes) used += s.parts.size() > 1 ? 1 + s.parts.size() : 1;
    return used;
}

// One drawing behind its label byte (0 the main document's, 1 the
// headers'): its group at shape id `first`, then its shapes; their anchors
// (ending with `end_cp`) and the first shape of each text-box story.
void write_drawing(art::RecordWriter& out, const std::vector<FloatingShape>& shapes,
                   const std::vector<uint32_t>& pib, const Bytes& frame, uint8_t label, uint32_t first,
                   uint32_t end_cp, bool retain_layout, Bytes* anchor_table,
                   std::vector<uint32_t>* story_boxes) {
    const uint32_t count = static_cast<uint32_t>(shapes.size());
    const uint32_t used = shape_ids(shapes);
    out.U8(label);
    const size_t dg = out.Open(art::rt::kDgContainer);
    out.Header(art::rt::kFDG, 0, label + 1u, 8);
    out.U32(used + 1);
    out.U32(first + used);
    const size_t group = out.Open(art::rt::kSpgrContainer);
    // The group of the whole drawing: the template's, with its shape id.
    Bytes patriarch = frame;
    set32(patriarch, kPatriarchId, first);
    out.Bytes(patriarch.data(), patriarch.size());
    // The shape id of every text box by its text id, so that each box of a
    // chain names the next one.
    std::map<uint32_t, uint32_t> box_ids;
    uint32_t spid = first;
    for (const FloatingShape& s : shapes) {
        ++spid;
        if (s.story != 0) box_ids[s.story << 16 | s.box.sequence] = spid;
        for (const DrawnShape& member : s.parts) {
            if (s.parts.size() > 1) ++spid;
            if (member.story != 0) box_ids[member.story << 16 | member.box.sequence] = spid;
        }
    }
    std::vector<uint32_t> anchor_ids(count);
    std::vector<std::array<double, 4>> boxes(count);  // each anchor's box: left, top, right, bottom
    // A text box behind the text holds a scan's words, set invisibly for
    // search: it is drawn first, under all that the page draws (readers
    // stack the shapes in the order the drawing holds them). Each shape
    // keeps its id, counted in the order of the anchors.
    std::vector<uint32_t> first_ids(count), order;
    std::vector<bool> lone_box_behind(count);
    spid = first;
    for (uint32_t i = 0; i < count; ++i) {
        const FloatingShape& s = shapes[i];
        first_ids[i] = spid;
        spid += s.parts.size() > 1 ? 1 + static_cast<uint32_t>(s.parts.size()) : 1;
        lone_box_behind[i] = s.story != 0 ? text_box_behind_text(s.box)
                                          : s.parts.size() == 1 && s.parts.front().story != 0 &&
                                                text_box_behind_text(s.parts.front().box);
        if (lone_box_behind[i]) order.push_back(i);
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!lone_box_behind[i]) order.push_back(i);
    for (uint32_t i : order) {
        const FloatingShape& s = shapes[i];
        spid = first_ids[i];
        anchor_ids[i] = ++spid;
        boxes[i] = {static_cast<double>(s.left), static_cast<double>(s.top),
                    static_cast<double>(s.left + s.width), static_cast<double>(s.top + s.height)};
        // A text box of the drawing, alone or a member of its group.
        auto text_box = [&](const TextBox& box, uint32_t story, const DrawnShape* member, uint32_t flags) {
            art::ShapeProperties properties;
            const uint32_t text_id = story << 16 | box.sequence;
            text_box_properties(box, text_id, retain_layout, properties);
            auto next = box_ids.find(text_id + 1);
            if (next != box_ids.end()) properties.Add(art::pid::kHspNext, next->second);
            // The story's table names the first box of its chain.
            if (story_boxes->size() < story) story_boxes->resize(story, 0);
            if (box.sequence == 0) (*story_boxes)[story - 1] = spid;
            write_shape(out, kTextBoxType, spid, flags, properties, member, i, text_id);
        };
        if (s.story != 0) {
            text_box(s.box, s.story, nullptr, kHaveShapeType);
        } else if (s.parts.size() == 1) {
            DrawnShape part = s.parts.front();
            if (part.story == 0 && part.type != kPictureFrame) {
                // A drawn shape is anchored by its own box (turned with it),
                // not by the drawing's, whole points rounded up: a rule
                // drawn from corner to corner of that box ran a point
                // downhill. (A picture keeps the drawing's: its own box is
                // the image's, which can stand a fraction past what the page
                // shows of it.)
                boxes[i] = {part.left, part.top, part.right, part.bottom};
            } else if (const art::CShapeProperty* turn = part.properties.Find(art::pid::kRotation)) {
                // A turned shape's anchor turns with it.
                turn_anchor(static_cast<int32_t>(turn->value) >> 16, &boxes[i][1], &boxes[i][0], &boxes[i][3],
                            &boxes[i][2]);
            }
            if (part.story != 0) {
                text_box(part.box, part.story, nullptr, kHaveShapeType);
                continue;
            }
            write_shape(out, part.type, spid, kHaveShapeType | (part.flip_v ? kFlipV : 0), part.properties,
                        nullptr, i, 0);
        } else if (!s.parts.empty()) {
            // The group's frame is the page: its members keep their places
            // in twips.
            const size_t drawing = out.Open(art::rt::kSpgrContainer);
            const size_t head = out.Open(art::rt::kSpContainer);
            out.Header(art::rt::kFSPGR, 1, 0, 16);
            for (int v : {s.left, s.top, s.left + s.width, s.top + s.height}) out.U32(twips(v));
            out.Header(art::rt::kFSP, 2, 0, 8);
            out.U32(spid);
            out.U32(kGroupShape);
            art::ShapeProperties behind;
            behind.Add(art::pid::kGroupShapeBooleans, 0x00200020);
            behind.Write(out);
            out.Header(art::rt::kClientAnchor, 0, 0, 4);
            out.U32(i);
            out.Header(art::rt::kClientData, 0, 0, 4);
            out.U32(1);
            out.Close(head);
            for (const DrawnShape& member : s.parts) {
                ++spid;
                if (member.story != 0) {
                    text_box(member.box, member.story, &member, kHaveShapeType | kMember);
                    continue;
                }
                art::ShapeProperties properties = member.properties;
                write_shape(out, member.type, spid, kHaveShapeType | kMember | (member.flip_v ? kFlipV : 0),
                            properties, &member, 0, 0);
            }
            out.Close(drawing);
        } else {
            art::ShapeProperties properties;
            properties.AddBlip(art::pid::kPib, pib[i]);
            // Behind the text (the drawn picture has a white ground).
            properties.Add(art::pid::kGroupShapeBooleans, 0x00200020);
            write_shape(out, kPictureFrame, spid, kHaveShapeType, properties, nullptr, i, 0);
        }
    }
    out.Close(group);
    out.Close(dg);

    if (count == 0) return;
    // Anchors: each shape's mark, then its place on the page. A drawing
    // lies behind the text (a picture as its wrap says); a text box stands
    // in front of what the page draws, unless it holds words set invisibly
    // (text_box_behind_text).
    // Neither takes room from the text.
    for (const FloatingShape& s : shapes) put32(*anchor_table, s.cp);
    put32(*anchor_table, end_cp);
    for (uint32_t i = 0; i < count; ++i) {
        const FloatingShape& s = shapes[i];
        put32(*anchor_table, anchor_ids[i]);
        long edges[4];
        for (int k = 0; k < 4; ++k)
            edges[k] = static_cast<int32_t>(twips(boxes[i][k] - (k % 2 ? s.origin.second : s.origin.first)));
        // A page-filling picture stands on the page, not a hair past it.
        fit_to_page_edges(&edges[0], &edges[2], s.page_width);
        fit_to_page_edges(&edges[1], &edges[3], s.page_height);
        for (long edge : edges) put32(*anchor_table, static_cast<uint32_t>(edge));
        constexpr uint32_t kOnPage = 1u << 1 | 1u << 3, kNoWrap = 3u << 5, kBehind = 1u << 14;
        const bool text = s.story != 0 || (s.parts.size() == 1 && s.parts.front().story != 0);
        const bool behind = text ? lone_box_behind[i] : s.parts.size() != 1 || s.parts.front().behind;
        put16(*anchor_table, kOnPage | kNoWrap | (behind ? kBehind : 0));
        put32(*anchor_table, 0);
    }
}

}  // namespace

long build_drawing_layer(const std::vector<FloatingShape>& shapes,
                         const std::vector<FloatingShape>& header_shapes, uint32_t end_cp, bool retain_layout,
                         const Bytes& frame, art::PictureStore& pictures, Bytes& main,
                         DrawingLayer* out_layer) {
    DrawingLayer& layer = *out_layer;
    layer = DrawingLayer{};
    if (shapes.empty() && header_shapes.empty()) return 0;

    // Drawn pictures join the store (one entry for equal pictures).
    std::map<Bytes, uint32_t> stored;
    auto store_pictures = [&](const std::vector<FloatingShape>& list, std::vector<uint32_t>* pib) -> long {
        pib->assign(list.size(), 0);
        for (size_t i = 0; i < list.size(); ++i) {
            const FloatingShape& s = list[i];
            if (s.story != 0 || !s.parts.empty()) continue;
            auto found = stored.find(s.png);
            if (found != stored.end()) {
                (*pib)[i] = found->second;
                pictures.AddReference((*pib)[i]);
                continue;
            }
            if (long rc = pictures.Add(s.png.data(), s.png.size(), art::blip::kPNG, s.width, s.height, 1,
                                       &(*pib)[i]))
                return rc;
            stored.emplace(s.png, (*pib)[i]);
        }
        return 0;
    };
    std::vector<uint32_t> pib, header_pib;
    if (long rc = store_pictures(shapes, &pib)) return rc;
    if (long rc = store_pictures(header_shapes, &header_pib)) return rc;
    // The pictures themselves go into the main stream, where the store's
    // entries name them.
    art::RecordWriter store;
    if (pictures.GetBlipCount() > 0) {
        const size_t bstore =
            store.Open(art::rt::kBStoreContainer, static_cast<uint16_t>(pictures.GetBlipCount()));
        for (size_t i = 0; i < pictures.GetBlipCount(); ++i) {
            art::RecordWriter blip;
            pictures.WriteBlip(blip, i);
            const uint32_t delay = static_cast<uint32_t>(main.size());
            main.insert(main.end(), blip.bytes().begin(), blip.bytes().end());
            pictures.WriteBSE(store, i, false, delay);
        }
        store.Close(bstore);
    }

    // Shape ids come in clusters of 1024: the main document's drawing from
    // the second cluster on, the headers' drawing from the cluster after
    // its last; each cluster counts the ids its drawing used in it.
    const bool headers = !header_shapes.empty();
    const uint32_t ids = shape_ids(shapes) + 1, header_ids = headers ? shape_ids(header_shapes) + 1 : 0;
    const uint32_t header_first = kFirstShape + (ids + kCluster - 1) / kCluster * kCluster;
    std::vector<std::pair<uint32_t, uint32_t>> clusters;  // drawing, ids used
    for (uint32_t n = 0; n < ids; n += kCluster) clusters.push_back({1, std::min(kCluster, ids - n)});
    for (uint32_t n = 0; n < header_ids; n += kCluster)
        clusters.push_back({2, std::min(kCluster, header_ids - n)});

    art::RecordWriter out;
    const size_t dgg = out.Open(art::rt::kDggContainer);
    out.Header(art::rt::kFDGGBlock, 0, 0, static_cast<uint32_t>(16 + 8 * clusters.size()));
    out.U32((headers ? header_first + header_ids : kFirstShape + ids));  // the next shape id
    out.U32(static_cast<uint32_t>(clusters.size() + 1));
    out.U32(ids + header_ids);  // shapes saved
    out.U32(headers ? 2 : 1);   // drawings saved
    for (const auto& [drawing, used] : clusters) {
        out.U32(drawing);
        out.U32(used);
    }
    out.Bytes(store.bytes().data(), store.bytes().size());
    out.Close(dgg);
    write_drawing(out, shapes, pib, frame, 0, kFirstShape, end_cp, retain_layout, &layer.anchors,
                  &layer.text_box_ids);
    if (headers)
        write_drawing(out, header_shapes, header_pib, frame, 1, header_first, end_cp, retain_layout,
                      &layer.header_anchors, &layer.header_text_box_ids);
    layer.drawing = out.Take();
    return 0;
}

}  // namespace wordbin
