// The drawing group and the comment drawings of the sheets.
#include "ExcelDrawing.h"

#include <algorithm>
#include <utility>

#include "compound/OfficeArt.h"
#include "compound/ShapeBuilder.h"

namespace xls {
namespace {

using compound::art::RecordWriter;
namespace rt = compound::art::rt;

constexpr uint16_t kMsoDrawingGroup = 0x00EB, kMsoDrawing = 0x00EC, kObj = 0x005D, kTxo = 0x01B6,
                   kNote = 0x001C;
constexpr uint32_t kSpidsPerDrawing = 1024;
constexpr uint16_t kTextBox = 202;
constexpr uint32_t kPatriarchFlags = 0x5, kShapeFlags = 0xA00;
constexpr uint16_t kNoteObject = 25, kPictureObject = 8, kGroupObject = 0;
constexpr uint16_t kBoldFont = 1;
constexpr size_t kMaxTextPerContinue = 8222;
constexpr uint32_t kCommentFill = 0x00A1FFFF;  // pale yellow, red in the low byte
// The anchor of a comment box: from the next column, three columns wide and
// five rows high.
constexpr uint16_t kBoxColumns = 3, kBoxRows = 5;

// The OBJ body of comment `id`: ftCmo, ftNts, ftEnd.
void NoteObject(CEStream& out, uint16_t id) {
    static const uint8_t kNtsGuid[16] = {0x6D, 0x9D, 0x24, 0x92, 0x1E, 0xD9, 0x4D, 0x4F,
                                         0xAF, 0xFB, 0x42, 0xA7, 0x5F, 0xF5, 0xBA, 0xE7};
    size_t mark = out.Begin(kObj);
    out.U16(0x0015);
    out.U16(0x0012);
    out.U16(kNoteObject);
    out.U16(id);
    out.U16(0x6011);  // locked, printed, automatic fill and line
    out.U32(id);
    out.Zeros(8);
    out.U16(0x000D);
    out.U16(0x0016);
    out.Bytes(kNtsGuid, sizeof kNtsGuid);
    out.U16(0);
    out.U32(16);
    out.U32(0);  // ftEnd
    out.End(mark);
}

// The OBJ body of shape `id`: ftCmo, for a group ftGmo, for a picture ftCf
// and ftPioGrbit, ftEnd.
void ShapeObject(CEStream& out, const PlannedShape& shape, uint16_t id) {
    size_t mark = out.Begin(kObj);
    out.U16(0x0015);
    out.U16(0x0012);
    out.U16(shape.group ? kGroupObject : shape.objectType);
    out.U16(id);
    out.U16(0x6011);
    out.Zeros(12);
    if (shape.group) {
        static const uint8_t kGroupParts[6] = {0x06, 0x00, 0x02, 0x00, 0x00, 0x00};
        out.Bytes(kGroupParts, sizeof kGroupParts);
    } else if (shape.objectType == kPictureObject) {
        static const uint8_t kPictureParts[12] = {0x07, 0x00, 0x02, 0x00, 0xFF, 0xFF,
                                                  0x08, 0x00, 0x02, 0x00, 0x01, 0x00};
        out.Bytes(kPictureParts, sizeof kPictureParts);
    }
    out.U32(0);  // ftEnd
    out.End(mark);
}

// TXO and the CONTINUE records of the text (16-bit) and of the runs.
void TextObject(CEStream& out, const PlannedNote& note) {
    const size_t cch = std::min<size_t>(note.text.size(), 0xFFFF);
    std::vector<std::pair<uint16_t, uint16_t>> runs;
    if (cch > 0) {
        if (note.prefix > 0) runs.emplace_back(0, kBoldFont);
        if (note.prefix < cch) runs.emplace_back(note.prefix, 0);
        runs.emplace_back(static_cast<uint16_t>(cch), 0);  // the terminating run
    }
    size_t mark = out.Begin(kTxo);
    out.U16(0x0212);  // left, top, text locked
    out.U16(0);
    out.Zeros(6);
    out.U16(static_cast<uint16_t>(cch));
    out.U16(static_cast<uint16_t>(8 * runs.size()));
    out.U32(0);
    out.End(mark);
    if (cch == 0) return;
    for (size_t at = 0; at < cch;) {
        size_t n = std::min(cch - at, kMaxTextPerContinue / 2);
        size_t c = out.Begin(kContinue);
        out.U8(0x01);
        for (size_t k = at; k < at + n; ++k) out.U16(note.text[k]);
        out.End(c);
        at += n;
    }
    size_t c = out.Begin(kContinue);
    for (const auto& run : runs) {
        out.U16(run.first);
        out.U16(run.second);
        out.U32(0);
    }
    out.End(c);
}

// A client anchor: the cells the shape spans, then its client data.
void Anchor(RecordWriter& w, const std::array<uint16_t, 8>& a) {
    w.Header(rt::kClientAnchor, 0, 0, 18);
    w.U16(3);  // keeps its size and place when cells move
    for (uint16_t v : a) w.U16(v);
    w.Header(rt::kClientData, 0, 0, 0);
}

void Rectangle(RecordWriter& w, const std::array<int32_t, 4>& r) {
    for (int32_t v : r) w.I32(v);
}

// The first `count` shapes of the sheet, from shape id `firstSpid` on; a
// group's container holds the group's own shape, then its members. `ends`
// takes where each shape's records end (before a text box record).
void ShapeRecords(RecordWriter& w, const std::vector<PlannedShape>& shapes, size_t count, uint32_t firstSpid,
                  std::vector<size_t>& ends) {
    // Each open group with the index past its last member.
    std::vector<std::pair<size_t, size_t>> groups;
    auto closeGroups = [&](size_t k) {
        while (!groups.empty() && groups.back().second <= k) {
            w.Close(groups.back().first);
            groups.pop_back();
        }
    };
    for (size_t k = 0; k < count; ++k) {
        closeGroups(k);
        PlannedShape shape = shapes[k];  // a copy: writing the properties sorts them
        if (shape.group) {
            const size_t end = std::min<size_t>(k + 1 + shape.descendants, count);
            groups.emplace_back(w.Open(rt::kSpgrContainer), end);
        }
        size_t sp = w.Open(rt::kSpContainer);
        if (shape.group) {
            w.Header(rt::kFSPGR, 1, 0, 16);
            Rectangle(w, shape.rect);
        }
        w.Header(rt::kFSP, 2, shape.type, 8);
        w.U32(firstSpid + static_cast<uint32_t>(k));
        w.U32(shape.flags);
        shape.properties.Write(w);
        if (shape.child) {
            w.Header(rt::kChildAnchor, 0, 0, 16);
            Rectangle(w, shape.rect);
            w.Header(rt::kClientData, 0, 0, 0);
        } else {
            Anchor(w, shape.anchor);
        }
        ends.push_back(w.Position());
        if (shape.textBox) w.Header(rt::kClientTextbox, 0, 0, 0);
        w.Close(sp);
    }
    closeGroups(count);
}

// The first `count` comments' text boxes, from shape id `firstSpid` on:
// pale yellow, where the comment was placed or beside its cell.
void NoteRecords(RecordWriter& w, const std::vector<PlannedNote>& notes, size_t count, uint32_t firstSpid,
                 std::vector<size_t>& ends) {
    for (size_t k = 0; k < count; ++k) {
        const PlannedNote& note = notes[k];
        size_t sp = w.Open(rt::kSpContainer);
        w.Header(rt::kFSP, 2, kTextBox, 8);
        w.U32(firstSpid + static_cast<uint32_t>(k));
        w.U32(kShapeFlags);
        uint8_t box[128] = {};
        box[4] = static_cast<uint8_t>(kCommentFill);
        box[5] = static_cast<uint8_t>(kCommentFill >> 8);
        box[6] = static_cast<uint8_t>(kCommentFill >> 16);
        compound::art::ShapeProperties props;
        compound::art::SetTextboxProperties(box, props, nullptr);
        props.Write(w);
        if (note.placed) {
            Anchor(w, note.anchor);
        } else {
            const uint16_t left =
                static_cast<uint16_t>(std::min<uint32_t>(note.column + 1u, 255u - kBoxColumns));
            const uint16_t top = static_cast<uint16_t>(std::min<uint32_t>(note.row, 65535u - kBoxRows));
            Anchor(w, {left, 0, top, 0, static_cast<uint16_t>(left + kBoxColumns), 0,
                       static_cast<uint16_t>(top + kBoxRows), 0});
        }
        ends.push_back(w.Position());
        w.Header(rt::kClientTextbox, 0, 0, 0);
        w.Close(sp);
    }
}

// The NOTE record of each comment: its cell, hidden until the cell is
// pointed at, and its shape.
void CellNotes(CEStream& out, const std::vector<PlannedNote>& notes, size_t count, size_t firstObject) {
    for (size_t k = 0; k < count; ++k) {
        size_t mark = out.Begin(kNote);
        out.U16(static_cast<uint16_t>(notes[k].row));
        out.U16(notes[k].column);
        out.U16(0);  // hidden until the cell is pointed at
        out.U16(static_cast<uint16_t>(firstObject + k));
        out.U16(8);
        out.U8(0);
        out.Bytes("Vorlanex", 8);
        out.U8(0);
        out.End(mark);
    }
}

// The OfficeArt bytes cut into MSODRAWING records, each shape's followed by
// its OBJ (and a text box's by its TXO), each comment's by its OBJ and TXO.
void DrawingRecords(CEStream& out, const std::vector<uint8_t>& art, const std::vector<size_t>& ends,
                    const std::vector<PlannedShape>& shapes, size_t shapeCount,
                    const std::vector<PlannedNote>& notes, size_t count) {
    size_t from = 0;
    for (size_t k = 0; k < shapeCount; ++k) {
        out.Continued(kMsoDrawing, art.data() + from, ends[k] - from);
        ShapeObject(out, shapes[k], static_cast<uint16_t>(k + 1));
        from = ends[k];
        if (shapes[k].textBox) {
            out.Record(kMsoDrawing, art.data() + from, 8);
            TextObject(out, shapes[k].text);
            from += 8;
        }
    }
    for (size_t k = 0; k < count; ++k) {
        const size_t end = ends[shapeCount + k];
        out.Continued(kMsoDrawing, art.data() + from, end - from);
        NoteObject(out, static_cast<uint16_t>(shapeCount + k + 1));
        out.Record(kMsoDrawing, art.data() + end, 8);
        TextObject(out, notes[k]);
        from = end + 8;
    }
    if (from < art.size()) out.Continued(kMsoDrawing, art.data() + from, art.size() - from);
}

}  // namespace

CEDrawing::CEDrawing(const std::vector<const SheetArt*>& sheets, const std::vector<uint8_t>& pictures)
    : sheets_(sheets), pictures_(pictures) {
    for (size_t i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i] == nullptr || sheets_[i]->empty()) continue;
        const uint32_t id = static_cast<uint32_t>(drawings_.size() + 1);
        // One cluster of shape ids per drawing; shapes beyond one cluster
        // are not drawn.
        const size_t wanted = sheets_[i]->shapes.size() + sheets_[i]->notes.size() + 1;
        const uint32_t shapes = static_cast<uint32_t>(std::min<size_t>(wanted, kSpidsPerDrawing - 1));
        drawings_.push_back({i, id, id * kSpidsPerDrawing, shapes});
    }
}

void CEDrawing::WriteDrawingGroup(CEStream& out) const {
    if (drawings_.empty()) return;
    RecordWriter w;
    size_t dgg = w.Open(rt::kDggContainer);
    uint32_t saved = 0;
    for (const Drawing& d : drawings_) saved += d.shapes;
    const Drawing& last = drawings_.back();
    w.Header(rt::kFDGGBlock, 0, 0, static_cast<uint32_t>(16 + 8 * drawings_.size()));
    w.U32(last.firstSpid + last.shapes);  // spidMax
    w.U32(static_cast<uint32_t>(drawings_.size() + 1));
    w.U32(saved);
    w.U32(static_cast<uint32_t>(drawings_.size()));
    for (const Drawing& d : drawings_) {
        w.U32(d.id);
        w.U32(d.shapes + 1);
    }
    w.Bytes(pictures_.data(), pictures_.size());
    compound::art::ShapeProperties defaults;
    defaults.Add(compound::art::pid::kTextBooleans, 0x00080008);
    defaults.Add(compound::art::pid::kFillColor, 0x08000041);
    defaults.Add(compound::art::pid::kLineColor, 0x08000040);
    defaults.Write(w);
    w.Header(rt::kSplitMenuColors, 0, 4, 16);
    for (uint32_t c : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) w.U32(c);
    w.Close(dgg);
    out.Continued(kMsoDrawingGroup, w.bytes().data(), w.bytes().size());
}

void CEDrawing::WriteSheetDrawing(CEStream& out, size_t i) const {
    auto it =
        std::find_if(drawings_.begin(), drawings_.end(), [i](const Drawing& d) { return d.sheet == i; });
    if (it == drawings_.end()) return;
    const Drawing& d = *it;
    const std::vector<PlannedShape>& shapes = sheets_[i]->shapes;
    const std::vector<PlannedNote>& notes = sheets_[i]->notes;
    const size_t drawn = d.shapes - 1;
    const size_t shapeCount = std::min(drawn, shapes.size());
    const size_t count = drawn - shapeCount;  // comments

    // The OfficeArt bytes, with where each shape's records end (a comment's
    // before its text box record, which goes into a record of its own).
    RecordWriter w;
    std::vector<size_t> ends;
    size_t dg = w.Open(rt::kDgContainer);
    w.Header(rt::kFDG, 0, static_cast<uint16_t>(d.id), 8);
    w.U32(d.shapes);
    w.U32(d.firstSpid + d.shapes - 1);
    size_t spgr = w.Open(rt::kSpgrContainer);
    size_t patriarch = w.Open(rt::kSpContainer);
    w.Header(rt::kFSPGR, 1, 0, 16);
    for (int k = 0; k < 4; ++k) w.U32(0);
    w.Header(rt::kFSP, 2, 0, 8);
    w.U32(d.firstSpid);
    w.U32(kPatriarchFlags);
    w.Close(patriarch);
    ShapeRecords(w, shapes, shapeCount, d.firstSpid + 1, ends);
    NoteRecords(w, notes, count, d.firstSpid + 1 + static_cast<uint32_t>(shapeCount), ends);
    w.Close(spgr);
    w.Close(dg);
    DrawingRecords(out, w.bytes(), ends, shapes, shapeCount, notes, count);
    CellNotes(out, notes, count, shapeCount + 1);
}

}  // namespace xls
