// The shapes that need more than a rectangle: paths (a Bezier outline in
// unit coordinates when closed, points and control offsets when open), text
// boxes (their text as RTF) and pictures (an image file beside the document).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graffle/COmniGraphics.h"
#include "graffle/COmniText.h"
#include "mac/utils.h"
#include "officemodel/CImages.h"
#include "officemodel/CShape.h"
#include "officemodel/CText.h"

namespace {

// Writes the parts of a graphic that need data beyond its frame: path outlines, text boxes with
// their text, and pictures with the image files they refer to. Each kind reads a tagged property
// record of the shape, checks or clamps its length and copies it into local storage before use.
// Pictures reach CopyImage by two routes, from shapes through CreateImageFile and from text or
// page flow through WritePicture. CopyImage hands out the image numbers from the shared m_images,
// whose registry lets a file used several times be copied once. WriteTextBox leaves the pictures
// of its text in m_boxPictures for WriteShape to write afterwards.
constexpr uint32_t kTagPoints = 0x1001;
constexpr uint32_t kTagVerbs = 0x1017;
constexpr uint32_t kTagTextBox = 0x1015;
constexpr uint32_t kTagPictureFile = 0x1018;
constexpr long kTextBoxRecord = 128;
constexpr size_t kDirectionOff = 24;

struct point {
    double x, y;
};

// An unlisted type gives an empty result, which CopyImage takes as the sign to look at the source
// file's own name.
const char* extension_for(uint32_t type) {
    struct entry {
        uint32_t type;
        const char* ext;
    };
    static const entry kTable[] = {{tvmac_fcc("EMFf"), ".emf"},  {tvmac_fcc("GIFf"), ".gif"},
                                   {tvmac_fcc("TIFF"), ".tif"},  {tvmac_fcc("WMFf"), ".wmf"},
                                   {tvmac_fcc("PNGf"), ".png"},  {tvmac_fcc("JPEG"), ".jpeg"},
                                   {tvmac_fcc("PICT"), ".pict"}, {tvmac_fcc("BMPf"), ".bmp"}};
    for (const entry& e : kTable)
        if (e.type == type) return e.ext;
    return "";
}

}  // namespace

// Verbs say how many points to consume: 0 and 1 take one, 2 takes three, and others take none. A
// closed path becomes a shape with unit points inside its bounds; an open one becomes a line
// graphic with page coordinates.
void COmniGraphics::WritePolygon(const CShape* shape, bool& openPath) {
    const afs_pci_property_tag* verbTag = shape->GetTagByName(kTagVerbs);
    const afs_pci_property_tag* pointTag = shape->GetTagByName(kTagPoints);
    if (verbTag == nullptr || pointTag == nullptr) return;
    const char* verbData = shape->GetPropertyData(*verbTag);
    const char* pointData = shape->GetPropertyData(*pointTag);
    if (verbData == nullptr || pointData == nullptr) return;
    // The stated count is limited by the bytes present, two per verb, so the copy below never
    // reads past the record.
    const long verbs = std::min<long>(verbTag->count, verbTag->length / 2);
    // A point is two doubles, 16 bytes. Leftover bytes are dropped: a length of 40 gives 2 points.
    const long points = pointTag->length / static_cast<long>(sizeof(point));
    std::vector<uint16_t> v(static_cast<size_t>(std::max<long>(0, verbs)));
    std::vector<point> pt(static_cast<size_t>(std::max<long>(0, points)));
    if (!v.empty()) std::memcpy(v.data(), verbData, v.size() * 2);
    if (!pt.empty()) std::memcpy(pt.data(), pointData, pt.size() * sizeof(point));
    // Verbs may ask for more points than the record holds; such an index yields (0,0) instead of
    // reading outside the vector.
    auto at = [&](long i) { return i >= 0 && i < points ? pt[static_cast<size_t>(i)] : point{0, 0}; };
    // One verb 3 anywhere makes the whole path count as closed.
    const bool closed = std::find(v.begin(), v.end(), 3) != v.end();
    const auto& h = shape->header;
    if (closed) {
        WriteHead("ShapedGraphic");
        m_writer->KeyString("Shape", "Bezier");
        WriteBounds(shape);
        const double w = h.Right() - h.Left(), ht = h.Bottom() - h.Top();
        // Maps a point to -0.5 to 0.5 across the frame. With left 100 and width 200, x = 150 gives
        // 50/200 - 0.5 = -0.25. A frame without width or height gives 0 on that axis instead of
        // dividing by zero. Margins are absent because the bounds already carry them.
        auto unit = [&](long i) {
            const point p = at(i);
            m_writer->WritePoint(w != 0 ? (p.x - h.Left()) / w - 0.5 : 0,
                                 ht != 0 ? (p.y - h.Top()) / ht - 0.5 : 0);
        };
        m_writer->Key("ShapeData");
        m_writer->Open(omni::kDict);
        m_writer->Key("UnitPoints");
        m_writer->Open(omni::kArray);
        long i = 0;
        for (uint16_t verb : v) {
            if (verb == 0) {
                unit(i++);
            } else if (verb == 1) {
                // A straight piece repeats its end point so that it fills the same three places as
                // a curve. Verbs 0, 1, 2, 3 read 1 + 1 + 3 points and write 1 + 3 + 3.
                for (int k = 0; k < 3; ++k) unit(i);
                ++i;
            } else if (verb == 2) {
                unit(i);
                unit(i + 1);
                unit(i + 2);
                i += 3;
            }
        }
        m_writer->Close(omni::kArray);
        m_writer->Close(omni::kDict);
        return;
    }
    WriteHead("LineGraphic");
    // False for the last verb and before a verb 4. A point where this is false gets no outgoing
    // control offset.
    auto follows = [&](size_t k) { return k + 1 < v.size() && v[k + 1] != 4; };
    m_writer->Key("ControlPoints");
    m_writer->Open(omni::kArray);
    long i = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        if (v[k] == 0) {
            m_writer->WritePoint(0, 0);
            ++i;
        } else if (v[k] == 1) {
            m_writer->WritePoint(0, 0);
            if (follows(k)) m_writer->WritePoint(0, 0);
            ++i;
        } else if (v[k] == 2) {
            // Control points are offsets from the curve's end point. With the second control at
            // (30,10) and the end at (40,20), the incoming offset is (-10,-10) and the outgoing
            // one is its mirror, (10,10).
            const double dx = at(i + 2).x - at(i + 1).x, dy = at(i + 2).y - at(i + 1).y;
            m_writer->WritePoint(-dx, -dy);
            if (follows(k)) m_writer->WritePoint(dx, dy);
            i += 3;
        }
    }
    m_writer->Close(omni::kArray);
    m_writer->Key("Points");
    m_writer->Open(omni::kArray);
    // The point index starts over, as the same verbs are now read for their end points; a curve
    // contributes the third of its three.
    i = 0;
    for (uint16_t verb : v) {
        if (verb == 0 || verb == 1) {
            // Margins are added here but not to the control points above, which are relative.
            m_writer->WritePoint(at(i).x + m_left, at(i).y + m_top);
            ++i;
        } else if (verb == 2) {
            m_writer->WritePoint(at(i + 2).x + m_left, at(i + 2).y + m_top);
            i += 3;
        }
    }
    m_writer->Close(omni::kArray);
    // Tells WriteShapeStyleProperties to mark the stroke as Bezier.
    openPath = true;
}

// Writes the box's frame, its text and the rotation for vertical text. The record starts zeroed,
// so a missing or short one gives direction 0, which means no turn.
void COmniGraphics::WriteTextBox(CShape* shape) {
    const auto& h = shape->header;
    unsigned char record[kTextBoxRecord] = {0};
    long length = 0;
    if (const char* data = shape->GetPropertyData(kTagTextBox, &length))
        std::memcpy(record, data, static_cast<size_t>(std::clamp<long>(length, 0, kTextBoxRecord)));
    int64_t direction;
    std::memcpy(&direction, record + kDirectionOff, sizeof direction);
    double x = h.Left() + m_left, y = h.Top() + m_top;
    double w = h.Right() - h.Left(), ht = h.Bottom() - h.Top();
    // Width and height swap while the centre stays put. A box at (0,0), 100 wide and 40 high,
    // moves to x = 30, y = -30 and becomes 40 wide and 100 high; its centre is (50,20) before and
    // after. TextRotation at the end turns it back into place.
    if (direction == 1 || direction == 2) {
        // Vertical text: the box turned a quarter about its centre.
        x += (w - ht) / 2;
        y += (ht - w) / 2;
        const double old = w;
        w = ht;
        ht = static_cast<double>(static_cast<float>(old));
    }
    m_writer->KeyString("Shape", "Rectangle");
    m_writer->WriteBoundTag("Bounds", y, x, ht, w);
    m_writer->Key("Text");
    m_writer->Open(omni::kDict);
    m_writer->Key("Text");
    CText text;
    if (shape->TakeTextBoxText(&text)) {
        COmniText rtf;
        rtf.InitializeText(m_wrapper, text, m_writer, m_fonts, m_conversions);
        // When the text cannot be converted, a string is still written so that the open Text key
        // has a value.
        if (rtf.ProcessText() != 0) m_writer->ValueString("");
        // Placed by the box's own text, held inside the box.
        m_boxPictures = PlaceTextPictures(text, shape->GetTextBoxPictures(), y, x);
        for (TextPicturePlace& place : m_boxPictures) {
            const double h = place.bottom - place.top, wd = place.right - place.left;
            // Pulls the picture up or left until it fits. With y = 100, a box height of 50 and a
            // picture height of 20, a top of 140 becomes 130. A picture taller than the box starts
            // at the box's top edge, because the outer max wins.
            place.top = std::max(y, std::min(place.top, y + ht - h));
            place.left = std::max(x, std::min(place.left, x + w - wd));
            place.bottom = place.top + h;
            place.right = place.left + wd;
        }
        // The text taken from the shape is released here, after both the conversion and the
        // picture placement have used it.
        text.DisposeText();
    } else {
        m_writer->ValueString("");
    }
    m_writer->KeyInteger("Align", 0);
    m_writer->KeyInteger("Pad", 0);
    m_writer->KeyInteger("VerticalPad", 0);
    m_writer->Close(omni::kDict);
    m_writer->KeyInteger("TextPlacement", 0);
    if (direction == 1) m_writer->KeyReal("TextRotation", 90, true);
    if (direction == 2) m_writer->KeyReal("TextRotation", 270, true);
}

// The property holds a handle, not the file reference itself. The handle's block begins with an
// FSRef, which a 32-bit use count may follow; without it the picture counts as unshared. On the
// early failures number stays 0.
long COmniGraphics::CreateImageFile(const CShape* shape, int64_t& number) {
    number = 0;
    long length = 0;
    const char* slot = shape->GetPropertyData(kTagPictureFile, &length);
    if (slot == nullptr || length < 8) return -1;
    char** info = nullptr;
    std::memcpy(&info, slot, sizeof info);
    if (info == nullptr || m_wrapper.GetHandleSize(info) < static_cast<long>(sizeof(FSRef))) return -1;
    FSRef source;
    std::memcpy(&source, *info, sizeof source);
    uint32_t references = 0;
    if (m_wrapper.GetHandleSize(info) >= static_cast<long>(sizeof(FSRef) + 4))
        std::memcpy(&references, *info + sizeof(FSRef), sizeof references);
    return CopyImage(source, references > 1, static_cast<uint32_t>(shape->header.subtype), number);
}

// Gives the picture a number and copies its file beside the document. Returns 0 on success,
// otherwise an error, and number may already be set in that case.
long COmniGraphics::CopyImage(const FSRef& from, bool shared, uint32_t type, int64_t& number) {
    // A shared file that was registered earlier returns its old number, with no new name and no
    // second copy.
    if (shared && m_images->registry.SearchMultiReference(from, number)) return 0;
    // The number and name are taken before the copy is tried, so a failed copy does not free them
    // for the next picture.
    number = m_images->counter++;
    std::string ext = extension_for(type);
    if (ext.empty()) {
        // No type given: the source file's own extension.
        UInt8 path[1024];
        if (FSRefMakePath(&from, path, sizeof path) == noErr) {
            std::string p = reinterpret_cast<const char*>(path);
            // The last dot counts only if no slash follows it, since it would otherwise belong to
            // a folder name. At most five characters are accepted, dot included: ".jpeg" passes
            // and ".backup" does not.
            size_t dot = p.rfind('.');
            if (dot != std::string::npos && p.find('/', dot) == std::string::npos && p.size() - dot <= 5)
                ext = p.substr(dot);
        }
    }
    const std::string name = "image" + std::to_string(number) + ext;
    m_images->names.push_back(name);
    if (!m_filesBound) return -1;
    const std::string leaf = " " + name;
    FSRefInfo source{};
    source.file = from;
    FSRefInfo target{};
    if (type == tvmac_fcc("PICT")) {
        if (long e = m_files.CreateFile(&target, 1, leaf.c_str())) return e;
        m_images->files.push_back(target.file);
        return m_files.CopyPictFile(&source, &target);
    }
    if (long e = m_files.CreateFile(&target, 0, leaf.c_str())) return e;
    // Recorded as soon as the file exists, before its contents are copied, so the list also holds
    // a file whose copy then fails.
    m_images->files.push_back(target.file);
    if (long e = m_files.CopyFile(&source, &target)) return e;
    // Reached only after a successful copy, so a later search cannot find a number whose file was
    // never filled.
    ++m_images->registry.imageCount;
    m_images->registry.AddBlipFile(m_wrapper, &source.file, number, shared ? 1 : 0);
    return 0;
}

// Puts a page's running text into one borderless box at the top left of the text area. The text is
// only borrowed: unlike WriteTextBox, this does not dispose of it.
void COmniGraphics::WritePageTextBox(const CText& text, double width, double height) {
    if (!m_text) return;
    m_writer->Open(omni::kDict);
    WriteHead("ShapedGraphic");
    m_writer->KeyString("Shape", "Rectangle");
    m_writer->WriteBoundTag("Bounds", m_top, m_left, height, width);
    m_writer->Key("Text");
    m_writer->Open(omni::kDict);
    m_writer->Key("Text");
    COmniText rtf;
    rtf.InitializeText(m_wrapper, text, m_writer, m_fonts, m_conversions);
    if (rtf.ProcessText() != 0) m_writer->ValueString("");
    m_writer->KeyInteger("Align", 0);
    m_writer->KeyInteger("Pad", 0);
    m_writer->KeyInteger("VerticalPad", 0);
    m_writer->Close(omni::kDict);
    m_writer->KeyInteger("TextPlacement", 0);
    m_writer->Key("Style");
    m_writer->Open(omni::kDict);
    for (const char* key : {"stroke", "fill", "shadow"}) {
        m_writer->Key(key);
        m_writer->Open(omni::kDict);
        m_writer->KeyString("Draws", "NO");
        m_writer->Close(omni::kDict);
    }
    m_writer->Close(omni::kDict);
    m_writer->Close(omni::kDict);
}

void COmniGraphics::WriteInlinePictures(const CImagesList& pictures) {
    // The reading that keeps the layout leaves pictures in the text's flow,
    // without a place of their own: they stand one under another from the
    // top left of the text area.
    double y = m_top;
    for (unsigned i = 0; i < pictures.GetImagesCount(); ++i) {
        const CImages* pic = pictures.GetIndexImages(i);
        if (pic == nullptr || !m_graphics) continue;
        const double w = static_cast<double>(pic->m_width), h = static_cast<double>(pic->m_height);
        WritePicture(*pic, y, m_left, h, w);
        // Only a written picture moves the next one down. Heights of 100 and 50 put the tops at
        // m_top and m_top + 100, and a third at m_top + 150.
        y += h;
    }
}

// Does not consult the text and graphics flags; WriteInlinePictures tests them before calling, and
// pictures of a text box come along with their admitted box.
void COmniGraphics::WritePicture(const CImages& pic, double top, double left, double height, double width) {
    FSRef from;
    std::memcpy(&from, pic.m_info.m_fileRef, sizeof from);
    int64_t number = 0;
    // Type 0 means none is known, so the extension is sought in the source file's path.
    long e = CopyImage(from, pic.m_info.m_value > 1, 0, number);
    m_writer->Open(omni::kDict);
    WriteHead("ShapedGraphic");
    m_writer->KeyString("Shape", "Rectangle");
    m_writer->WriteBoundTag("Bounds", top, left, height, width);
    m_writer->KeyInteger("ImageID", static_cast<double>(number));
    // As with picture shapes, a failed copy leaves the frame and ImageID but no style.
    if (e == 0) {
        m_writer->Key("Style");
        m_writer->Open(omni::kDict);
        for (const char* key : {"stroke", "fill", "shadow"}) {
            m_writer->Key(key);
            m_writer->Open(omni::kDict);
            m_writer->KeyString("Draws", "NO");
            m_writer->Close(omni::kDict);
        }
        m_writer->Close(omni::kDict);
    }
    m_writer->Close(omni::kDict);
}
