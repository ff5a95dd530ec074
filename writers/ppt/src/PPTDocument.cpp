// The document stream's records, from the document container to the user
// edit, and the "Pictures" stream.
#include "PPTDocument.h"

#include <algorithm>

namespace ppt {
namespace {

using compound::art::RecordWriter;
namespace rt = compound::art::rt;

constexpr uint16_t kBlankLayout = 16;
constexpr uint16_t kFollowMaster = 7;  // objects, scheme and background of the master
// Counts the closing zero, so a name keeps at most 31 units.
constexpr size_t kFaceNameUnits = 32;
constexpr uint8_t kTrueType = 0x04;

// The fields that differ between the slide, outline and notes views; WriteViewInfo supplies the
// rest.
struct ViewInfo {
    int32_t scale;
    int32_t originX, originY;
    uint8_t tail[4];
};

void WriteViewInfo(RecordWriter& w, const ViewInfo& v) {
    // The length is stated up front and must match what follows: 16 bytes of scales, 24 of
    // constants, 8 of origin and 4 of tail. The scale is a fraction over 100 written for both
    // axes, so 68 means 68/100.
    w.Header(rec::kViewInfoAtom, 0, 0, 52);
    for (int k = 0; k < 2; ++k) {
        w.I32(v.scale);
        w.I32(100);
    }
    for (int32_t c : {0x300BC776, 8, 0, 0x0013DA90, 0, 0}) w.I32(c);
    w.I32(v.originX);
    w.I32(v.originY);
    w.Bytes(v.tail, 4);
}

void WriteDocumentAtom(RecordWriter& w, const Presentation& p) {
    // Sizes are in units of 1/576 inch, as 4320 for 7.5 inches shows. The 40 bytes are eight
    // 4-byte fields, two 2-byte fields and four single bytes.
    w.Header(rec::kDocumentAtom, 1, 0, 40);
    w.I32(p.slideWidth);
    w.I32(p.slideHeight);
    w.I32(4320);  // notes: 7.5 by 10 inches
    w.I32(5760);
    w.I32(5);  // server zoom 5/10
    w.I32(10);
    w.U32(0);  // no notes master
    w.U32(0);  // no handout master
    w.U16(1);  // first slide number
    w.U16(0);  // on-screen show
    for (uint8_t b : {0, 0, 0, 1}) w.U8(b);
}

// The persist number leads to the object's offset through the directory that BuildStreams writes,
// while slideId is the slide's own identifier. Both must be the same ones used there.
void WriteSlidePersist(RecordWriter& w, uint32_t persist, uint32_t flags, uint32_t slideId) {
    w.Header(rec::kSlidePersist, 0, 0, 20);
    w.U32(persist);
    w.U32(flags);
    w.I32(0);
    w.U32(slideId);
    w.U32(0);
}

void WriteEnvironment(RecordWriter& w, const std::vector<FontEntity>& fonts, const Resources& r) {
    const size_t env = w.Open(rec::kEnvironment);
    // A container with a fixed length: the one atom inside is an 8-byte header and 4 bytes of
    // data.
    w.Header(rec::kKinsoku, 0xF, 2, 12);
    w.Header(rec::kKinsokuAtom, 0, 3, 4);
    w.U32(1);
    const size_t collection = w.Open(rec::kFontCollection);
    // The font's place in the vector becomes its number in the collection, so reordering the
    // vector renumbers the fonts.
    for (size_t k = 0; k < fonts.size(); ++k) WriteFontEntity(w, fonts[k], static_cast<uint16_t>(k));
    w.Close(collection);
    static const uint8_t kCF[] = {0x80, 0x00, 0x60, 0x00, 0x80, 0x00, 0x01, 0x00, 0x00, 0x00};
    static const uint8_t kPF[] = {0x00, 0x00, 0x00, 0x08, 0x2E, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
    static const uint8_t kSI[] = {0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x11, 0x04, 0x09, 0x04};
    w.Atom(rec::kTxCFStyleAtom, 0, 0, kCF, sizeof kCF);
    w.Atom(rec::kTxPFStyleAtom, 0, 0, kPF, sizeof kPF);
    w.Atom(rec::kTxSIStyleAtom, 0, 0, kSI, sizeof kSI);
    // Reads a fixed slice of the resource without checking its size; ResourcesComplete has to be
    // true beforehand.
    w.Atom(rec::kTextMasterStyleAtom, 0, static_cast<uint16_t>(kOtherText),
           r.textStyles.data() + kTextStyleFrom, kTextStyleLength);
    w.Close(env);
}

void WriteList(RecordWriter& w, const Presentation& p) {
    static const uint8_t kNormalView[] = {0xBA, 0x1D, 0x75, 0xEC, 0x00, 0xCA, 0x9A, 0x3B, 0x32, 0x4E,
                                          0xCD, 0xC9, 0x00, 0xCA, 0x9A, 0x3B, 0x01, 0x01, 0x00, 0x01};
    w.Header(rec::kNormalViewSetInfo9, 0xF, 1, 28);
    w.Atom(rec::kNormalViewSetInfo9Atom, 0, 0, kNormalView, sizeof kNormalView);
    const size_t slideView = w.Open(rec::kSlideViewInfo);
    static const uint8_t kSlideViewFlags[] = {0x00, 0x01, 0x00};
    w.Atom(rec::kSlideViewInfoAtom, 0, 0, kSlideViewFlags, sizeof kSlideViewFlags);
    WriteViewInfo(w, {68, -102, -222, {1, 0, 0, 0}});
    w.Header(rec::kGuideAtom, 0, 7, 8);
    w.U32(0);
    // The two guides cross in the middle of the slide: for a slide of 5760 by 4320 they lie at
    // 2160 down and 2880 across.
    w.U32(static_cast<uint32_t>(p.slideHeight) >> 1);
    w.Header(rec::kGuideAtom, 0, 7, 8);
    w.U32(1);
    w.U32(static_cast<uint32_t>(p.slideWidth) >> 1);
    w.Close(slideView);
    const size_t outline = w.Open(rec::kOutlineViewInfo, 1);
    WriteViewInfo(w, {33, 0, 0, {0, 1, 0x13, 0}});
    w.Close(outline);
    const size_t notes = w.Open(rec::kNotesTextViewInfo, 1);
    WriteViewInfo(w, {100, 0, 0, {0, 1, 0x13, 0}});
    w.Close(notes);
    const size_t vba = w.Open(rec::kVBAInfo, 1);
    w.Header(rec::kVBAInfoAtom, 2, 0, 12);
    w.U32(0);
    w.U32(0);
    w.U32(2);
    w.Close(vba);
}

void WriteDocumentContainer(RecordWriter& w, const Presentation& p, const std::vector<FontEntity>& fonts,
                            const Resources& r) {
    const size_t doc = w.Open(rec::kDocument);
    WriteDocumentAtom(w, p);
    WriteEnvironment(w, fonts, r);
    const size_t group = w.Open(rec::kDrawingGroup);
    const size_t dgg = w.Open(rt::kDggContainer);
    WriteDrawingGroup(w, p);
    w.Close(dgg);
    w.Close(group);
    // Instance 1 marks the list of masters; the list of slides further down has the same record
    // type.
    const size_t masters = w.Open(rec::kSlideListWithText, 1);
    WriteSlidePersist(w, kMasterPersist, 0, kMasterId);
    w.Close(masters);
    const size_t list = w.Open(rec::kList);
    WriteList(w, p);
    w.Close(list);
    const size_t slides = w.Open(rec::kSlideListWithText);
    for (size_t i = 0; i < p.slides.size(); ++i) {
        // Both numbers rise in step with the slide's index, so BuildStreams must record the
        // slides' offsets in this same order.
        WriteSlidePersist(w, kFirstSlidePersist + static_cast<uint32_t>(i), 4,
                          kFirstSlideId + static_cast<uint32_t>(i));
        // The slide's texts again, as readers of the slide list take them.
        for (const Shape& s : p.slides[i].shapes) {
            if (!s.hasText) continue;
            w.Header(rec::kTextHeaderAtom, 0, 0, 4);
            w.U32(kOtherText);
            // The length is in bytes, two for each UTF-16 unit. WriteShape writes the same
            // characters again inside the drawing.
            w.Header(rec::kTextCharsAtom, 0, 0, static_cast<uint32_t>(2 * s.text.chars.size()));
            for (char16_t c : s.text.chars) w.U16(c);
        }
    }
    w.Close(slides);
    w.Header(rec::kEndDocument, 0, 0, 0);
    w.Close(doc);
}

// Shapes [from, to) of a slide, each group in a container of its own that
// opens with the group shape and holds its members.
void WriteShapes(RecordWriter& w, const std::vector<Shape>& shapes, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const Shape& s = shapes[i];
        // WriteSlide writes the background itself, outside the group container.
        if ((s.flags & sp::kBackground) != 0) continue;
        // The patriarch is written as a plain shape because WriteSlide has already opened the
        // container it heads.
        if ((s.flags & (sp::kGroup | sp::kPatriarch)) != sp::kGroup) {
            WriteShape(w, s);
            continue;
        }
        // descendants must count the members of nested groups as well, since the recursion sees
        // only this range. A group at 2 with 3 descendants ends at 6: shapes 3 to 5 are written
        // inside, i becomes 5, and the loop goes on with 6. The limit keeps a group from reaching
        // past its parent's range.
        const size_t end = std::min(to, i + 1 + s.descendants);
        const size_t group = w.Open(rt::kSpgrContainer);
        WriteShape(w, s);
        WriteShapes(w, shapes, i + 1, end);
        w.Close(group);
        i = end - 1;
    }
}

void WriteSlide(RecordWriter& w, const Slide& slide, uint16_t drawingId, const uint8_t* scheme) {
    const size_t container = w.Open(rec::kSlide);
    if (slide.transition)
        w.Atom(rec::kSlideShowSlideInfo, 0, 0, slide.showInfo.data(),
               static_cast<uint32_t>(slide.showInfo.size()));
    w.Header(rec::kSlideAtom, 2, 0, 24);
    w.U32(kBlankLayout);
    for (int k = 0; k < 8; ++k) w.U8(0);
    w.U32(kMasterId);
    w.U32(0);  // no notes
    w.U16(kFollowMaster);
    w.U16(0);
    const size_t drawing = w.Open(rec::kDrawing);
    const size_t dg = w.Open(rt::kDgContainer);
    w.Header(rt::kFDG, 0, drawingId, 8);
    w.U32(slide.counted);
    // nextShape is the first free id, so the last one in use is one less.
    w.U32(slide.nextShape - 1);
    const size_t group = w.Open(rt::kSpgrContainer);
    WriteShapes(w, slide.shapes, 0, slide.shapes.size());
    w.Close(group);
    // The background belongs beside the shape group in the drawing container, so it is picked out
    // here after WriteShapes has skipped it.
    for (const Shape& s : slide.shapes)
        if ((s.flags & sp::kBackground) != 0) WriteShape(w, s);
    w.Close(dg);
    w.Close(drawing);
    w.Atom(rec::kColorSchemeAtom, 0, 1, scheme, kColorSchemeSize);
    w.Close(container);
}

}  // namespace

// To be checked before BuildStreams, which indexes the tables without tests of its own. Schemes
// are numbered from 0, so reaching number kSlideScheme takes kSlideScheme + 1 whole ones.
bool ResourcesComplete(const Resources& r) {
    return !r.master.empty() && r.textStyles.size() >= kTextStyleFrom + kTextStyleLength &&
           r.colorSchemes.size() >= kColorSchemeSize * (kSlideScheme + 1);
}

void WriteFontEntity(RecordWriter& w, const FontEntity& font, uint16_t index) {
    w.Header(rec::kFontEntityAtom, 0, index, 68);
    // A longer name is cut to 31 units and the rest of the field is filled with zeros, so it
    // always ends in one. 32 units of two bytes and the four flag bytes make the 68 in the header.
    const size_t n = std::min(font.name.size(), kFaceNameUnits - 1);
    for (size_t k = 0; k < kFaceNameUnits; ++k) w.U16(k < n ? font.name[k] : 0);
    w.U8(font.charset);
    w.U8(0);
    w.U8(kTrueType);
    w.U8(0);
}

void WriteShape(RecordWriter& w, const Shape& s) {
    const size_t container = w.Open(rt::kSpContainer);
    // The patriarch only heads the slide's shape tree: it has an empty rectangle and gets neither
    // properties nor anchor nor text.
    if ((s.flags & sp::kPatriarch) != 0) {
        w.Header(rt::kFSPGR, 1, 0, 16);
        for (int k = 0; k < 4; ++k) w.U32(0);
        w.Header(rt::kFSP, 2, 0, 8);
        w.U32(s.id);
        w.U32(s.flags);
        w.Close(container);
        return;
    }
    const Anchor& a = s.anchor;
    if ((s.flags & sp::kGroup) != 0) {
        // The members' coordinates are the slide's own.
        w.Header(rt::kFSPGR, 1, 0, 16);
        for (int16_t v : {a.left, a.top, a.right, a.bottom}) w.I32(v);
    }
    // The shape type travels in the header's instance field; the 8 bytes of data are only the id
    // and the flags.
    w.Header(rt::kFSP, 2, s.type, 8);
    w.U32(s.id);
    w.U32(s.flags);
    compound::art::ShapeProperties props = s.properties;
    props.Write(w);
    // A group member has a 32-bit anchor in the order left, top, right, bottom. A shape directly
    // on the slide has a 16-bit one that starts with top, then left, so the two lists cannot be
    // swapped. A background that is no child gets no anchor.
    if ((s.flags & sp::kChild) != 0) {
        w.Header(rt::kChildAnchor, 0, 0, 16);
        for (int16_t v : {a.left, a.top, a.right, a.bottom}) w.I32(v);
    } else if ((s.flags & sp::kBackground) == 0) {
        w.Header(rt::kClientAnchor, 0, 0, 8);
        w.U16(static_cast<uint16_t>(s.anchor.top));
        w.U16(static_cast<uint16_t>(s.anchor.left));
        w.U16(static_cast<uint16_t>(s.anchor.right));
        w.U16(static_cast<uint16_t>(s.anchor.bottom));
    }
    if (s.hasText) {
        const size_t box = w.Open(rt::kClientTextbox);
        w.Header(rec::kTextHeaderAtom, 0, 0, 4);
        w.U32(kOtherText);
        w.Header(rec::kTextCharsAtom, 0, 0, static_cast<uint32_t>(2 * s.text.chars.size()));
        for (char16_t c : s.text.chars) w.U16(c);
        // The size of the style runs is not known yet, so the header goes out with length 0 and is
        // patched. The length field lies 4 bytes into the 8-byte header and does not count the
        // header: from 100 to 150 the value is 42. The ruler below is done in the same way.
        const size_t styles = w.Position();
        w.Header(rec::kStyleTextPropAtom, 0, 0, 0);
        WriteStyleTextProp(w, s.text);
        w.PatchU32(styles + 4, static_cast<uint32_t>(w.Position() - styles - 8));
        if (!s.text.rulerTabs.empty()) {
            const size_t ruler = w.Position();
            w.Header(rec::kTextRulerAtom, 0, 0, 0);
            WriteTextRuler(w, s.text);
            w.PatchU32(ruler + 4, static_cast<uint32_t>(w.Position() - ruler - 8));
        }
        for (uint32_t at : s.text.slideNumbers) {
            w.Header(rec::kSlideNumberMCAtom, 0, 0, 4);
            w.U32(at);
        }
        w.Close(box);
    }
    w.Close(container);
}

void WriteDrawingGroup(RecordWriter& w, const Presentation& p) {
    // The master is drawing 1, slide i drawing i + 2; each cluster of a
    // drawing counts the ids it uses plus one.
    std::vector<std::pair<uint32_t, uint32_t>> clusters = {{1, kMasterCountedShapes + 1}};
    // Without slides the master's figures stand. Otherwise spidMax is taken from the last slide
    // and not compared, so the slides' id ranges must rise in order.
    uint32_t saved = kMasterCountedShapes, spidMax = kMasterNextShape;
    for (size_t i = 0; i < p.slides.size(); ++i) {
        const Slide& s = p.slides[i];
        saved += s.counted;
        spidMax = s.nextShape;
        for (uint32_t k = 0, n = s.Clusters(); k < n; ++k) {
            // Full clusters count kShapesPerDrawing ids and the last one the remainder. If a
            // cluster held 1024 and a slide used 1500 ids, the entries would be 1025 and 477. The
            // subtraction is unsigned, so Clusters must not return more than the ids need.
            const uint32_t used =
                std::min(kShapesPerDrawing, s.nextShape - s.firstShape - k * kShapesPerDrawing);
            clusters.emplace_back(static_cast<uint32_t>(i + 2), used + 1);
        }
    }
    const uint32_t drawings = static_cast<uint32_t>(p.slides.size() + 1);
    const uint32_t n = static_cast<uint32_t>(clusters.size());
    // Four fixed 4-byte fields, then two for each cluster.
    w.Header(rt::kFDGGBlock, 0, 0, 16 + 8 * n);
    w.U32(spidMax);
    // The format's cluster count is one more than the number of entries that follow.
    w.U32(n + 1);
    w.U32(saved);
    w.U32(drawings);
    for (const auto& [drawing, used] : clusters) {
        w.U32(drawing);
        w.U32(used);
    }
    const size_t blips = p.pictures.GetBlipCount();
    if (blips > 0) {
        const size_t store = w.Open(rt::kBStoreContainer, static_cast<uint16_t>(blips));
        // Each entry names the place of its picture in the "Pictures" stream, so the sizes added
        // here must match what BuildStreams writes there, in the same order. Sizes of 100 and 250
        // give offsets 0 and 100.
        uint32_t offset = 0;
        for (size_t i = 0; i < blips; ++i) {
            p.pictures.WriteBSE(w, i, false, offset);
            offset += p.pictures.BlipRecordSize(i);
        }
        w.Close(store);
    }
    compound::art::ShapeProperties defaults;
    namespace pid = compound::art::pid;
    defaults.Add(pid::kFillColor, 0x08000004);
    defaults.Add(pid::kFillBackColor, 0x08000000);
    defaults.Add(pid::kFillBooleans, 0x00100010);
    defaults.Add(pid::kLineColor, 0x08000001);
    defaults.Add(pid::kLineBooleans, 0x00080008);
    defaults.Add(pid::kShadowColor, 0x08000002);
    defaults.Write(w);
    w.Header(rt::kSplitMenuColors, 0, 4, 16);
    for (uint32_t c : {0x08000004u, 0x08000001u, 0x08000002u, 0x100000F7u}) w.U32(c);
}

void BuildStreams(const Presentation& p, const std::vector<FontEntity>& fonts, const Resources& r,
                  Streams& out) {
    RecordWriter w;
    // Offsets are noted just before each object is written, in persist order: document, master,
    // slides. The directory gives only the first id, so the master's must be the one after
    // kDocumentPersist and the slides' must follow on from there.
    std::vector<uint32_t> persist;
    persist.push_back(static_cast<uint32_t>(w.Position()));
    WriteDocumentContainer(w, p, fonts, r);
    persist.push_back(static_cast<uint32_t>(w.Position()));
    const size_t master = w.Open(rec::kMainMaster);
    // The resource holds the master's contents without the outer header, which Open supplies.
    w.Bytes(r.master.data(), r.master.size());
    w.Close(master);
    const uint8_t* scheme = r.colorSchemes.data() + kSlideScheme * kColorSchemeSize;
    for (size_t i = 0; i < p.slides.size(); ++i) {
        persist.push_back(static_cast<uint32_t>(w.Position()));
        // Drawing 1 is the master's, so slides start at 2, as in WriteDrawingGroup.
        WriteSlide(w, p.slides[i], static_cast<uint16_t>(i + 2), scheme);
    }
    const uint32_t n = static_cast<uint32_t>(persist.size());
    const uint32_t directory = static_cast<uint32_t>(w.Position());
    w.Header(rec::kPersistDirectoryAtom, 0, 0, 4 * (n + 1));
    // One word holds the number of offsets above bit 20 and the first persist id below it. Three
    // slides give n = 5, so the record is 4 * 6 = 24 bytes long.
    w.U32((n << 20) + kDocumentPersist);
    for (uint32_t offset : persist) w.U32(offset);
    // Must be read before the header goes out, as it is the start of the user edit record that the
    // caller needs. From there a reader finds the directory and through it the objects.
    out.currentUserOffset = static_cast<uint32_t>(w.Position());
    w.Header(rec::kUserEditAtom, 0, 0, 28);
    w.U32(kFirstSlideId);
    w.U16(0x0A9C);
    w.U8(0);
    w.U8(3);
    w.U32(0);  // no earlier edit
    w.U32(directory);
    w.U32(kDocumentPersist);
    w.U32(n + 1);  // persistIdSeed: above every persist id in use
    w.U16(1);      // last view: slides
    w.U16(0);
    out.document = w.Take();

    // A writer of its own, so that positions count from the start of the "Pictures" stream as the
    // offsets in WriteDrawingGroup do.
    RecordWriter pictures;
    for (size_t i = 0; i < p.pictures.GetBlipCount(); ++i) p.pictures.WriteBlip(pictures, i);
    out.pictures = pictures.Take();
}

}  // namespace ppt
