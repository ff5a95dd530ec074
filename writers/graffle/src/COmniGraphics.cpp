// Shapes and groups of a sheet: the walk over a picture's shapes, each
// graphic's head, geometry and style.
#include "graffle/COmniGraphics.h"

#include <algorithm>
#include <cstring>

#include "frame/picture_records.h"
#include "officemodel/CShape.h"
#include "officemodel/CText.h"
#include "officemodel/CTextConversions.h"

namespace {

// Writes the shapes of one page as nested dictionaries and arrays through a shared writer.
// InitializeGraphics has to run first, because it supplies the writer, the margins that are added
// to coordinates and the folder for image files. ProcessGraphics then walks each flat shape list
// and hands single shapes to WriteShape and nested groups to WriteGroup, which calls itself for
// deeper groups. WriteShape puts out the head and geometry before the style and carries openPath
// from the one step to the other. The counter next_id runs through these methods, so graphics are
// numbered in the order they are written.
constexpr uint32_t kTagPen = 0x1002;
constexpr uint32_t kTagFill = 0x1003;

// Colour components as the format's fractions.
double fraction(uint8_t component) { return static_cast<double>(static_cast<float>(component) / 255.0f); }

}  // namespace

// A page with print information of its own gets a copy of it. Otherwise one is built from the
// sheet's setup; it starts zeroed, so fields not set here stay 0. COmniTable reads its margins
// from here too, which keeps tables and shapes aligned.
PrintInformation omni::page_print_info(const CPageSetup& setup, long page) {
    if (const PrintInformation* info = setup.GetPrintInfo(page)) return *info;
    PrintInformation made{};
    made.m_pageWidth = setup.m_width;
    made.m_pageHeight = setup.m_height;
    made.m_leftMargin = static_cast<float>(setup.m_leftMargin);
    made.m_topMargin = static_cast<float>(setup.m_topMargin);
    made.m_rightMargin = static_cast<float>(setup.m_rightMargin);
    made.m_bottomMargin = static_cast<float>(setup.m_bottomMargin);
    return made;
}

// Binds the object to one page and restarts the IDs at 1. Returns 0 or the File Manager's error.
// After an error the writer and margins are already set, but this call has not bound m_files;
// CopyImage tests m_filesBound for that case.
long COmniGraphics::InitializeGraphics(CWrapper wrapper, COmniWriter* writer, const CFileWriter& files,
                                       CFontList fonts, OmniImages* images, const CPageSetup& setup,
                                       CTextConversions* conversions, long page) {
    m_wrapper = wrapper;
    m_writer = writer;
    m_fonts = fonts;
    m_images = images;
    m_conversions = conversions;
    next_id = 1;
    layer_index = 0;
    SetTextAndGraphicsFlag(true, true);
    const PrintInformation info = omni::page_print_info(setup, page);
    m_top = info.m_topMargin;
    m_left = info.m_leftMargin;
    FSRef folder = files.FileWriterGetFolderRef();
    FSRef parent;
    FSCatalogInfo catalog;
    // Only the parent reference is wanted, hence kFSCatInfoNone. Image files go into the folder
    // that contains the writer's folder reference, not into that folder itself.
    if (OSErr e = FSGetCatalogInfo(&folder, kFSCatInfoNone, &catalog, nullptr, nullptr, &parent)) return e;
    m_files.Initialize(wrapper, parent);
    m_filesBound = true;
    return 0;
}

// Layer keys are needed only when a pass writes just one of the two sorts. (true, true) leaves
// m_separate false; (false, true), which COmniTable sets for drawings in cells, makes it true, and
// WriteHead then adds the key.
void COmniGraphics::SetTextAndGraphicsFlag(bool text, bool graphics) {
    m_text = text;
    m_graphics = graphics;
    m_separate = !(text && graphics);
}

// Text boxes follow the text flag; every other kind, pictures included, follows the graphics flag.
bool COmniGraphics::Admitted(const CShape* shape) const {
    return shape->GetKind() == shape_kind::kTextBox2 ? m_text : m_graphics;
}

// Shapes a group shape stands for below it: all of them, nested or not, so
// that the walk never meets a member twice.
static int64_t members_below(const CShape* group) {
    // When descendantCount is not positive, the group's own member count stands in for it, held at
    // 0 or more so that the walk cannot step backwards.
    return group->descendantCount > 0 ? group->descendantCount
                                      : std::max<int64_t>(0, group->header.MemberCount());
}

// Makes two passes over each flat list. The first collects the indexes of the direct shapes; the
// second walks the same places again and takes those indexes from the back. Both must skip the
// same entries (nulls, the frame, members of groups), or the turns and the collected shapes no
// longer match.
long COmniGraphics::ProcessGraphics(const CGraphics& graphics) {
    const unsigned groups = graphics.groups.GetGroupCount();
    for (unsigned g = 0; g < groups; ++g) {
        const CGroup* group = graphics.groups.GetIndexGroup(g);
        if (group == nullptr) continue;
        const CShapeList& shapes = group->shapes;
        const long count = static_cast<long>(shapes.GetShapeCount());
        // The group's direct shapes, written from the last to the first,
        // while nested groups keep their place in the walk. The picture's own
        // frame (a group at 0, a rectangle at 1) is not written.
        std::vector<long> direct;
        for (long p = 0; p < count; ++p) {
            const CShape* s = shapes.GetIndexShape(static_cast<unsigned>(p));
            if (s == nullptr) continue;
            const uint16_t kind = s->GetKind();
            if (p == 0) {
                if (kind != shape_kind::kGroup) direct.push_back(p);
            } else if (p == 1 && kind == shape_kind::kRectangle) {
            } else if (kind == shape_kind::kGroup) {
                // Steps over the members only; the loop's own ++p then passes the group itself. A
                // group at 3 with two members makes p 5, and the loop goes on at 6.
                p += members_below(s);
            } else {
                direct.push_back(p);
            }
        }
        long n = static_cast<long>(direct.size());
        for (long p = 0; p < count;) {
            CShape* s = shapes.GetIndexShape(static_cast<unsigned>(p));
            if (s == nullptr) {
                ++p;
                continue;
            }
            const uint16_t kind = s->GetKind();
            if ((p == 0 && kind == shape_kind::kGroup) || (p == 1 && kind == shape_kind::kRectangle)) {
                ++p;
                continue;
            }
            if (kind == shape_kind::kGroup) {
                // WriteGroup moves p past the whole group, so there is no ++p here.
                WriteGroup(shapes, p);
                continue;
            }
            ++p;
            // Keeps the index below from dropping under zero should this pass find more turns than
            // the first one collected.
            if (n <= 0) continue;
            // The shape at p only marks a turn; the one written comes from the back of the list.
            // With the frame at 0 and 1, a line at 2, a group at 3 with members 4 and 5, and a
            // text box at 6, the output order is 6, the group, then 2.
            WriteShape(shapes.GetIndexShape(static_cast<unsigned>(direct[--n])));
        }
    }
    return 0;
}

// On entry p is the group's own index; on return it is the first index after the group's
// descendants, or the end of the list. Members keep their list order here, unlike the direct
// shapes in ProcessGraphics.
void COmniGraphics::WriteGroup(const CShapeList& shapes, long& p) {
    const CShape* group = shapes.GetIndexShape(static_cast<unsigned>(p));
    m_writer->Open(omni::kDict);
    m_writer->KeyString("Class", "Group");
    if (m_separate) m_writer->KeyInteger("Layer", static_cast<double>(layer_index));
    // The group takes its ID before its members do: a group numbered 5 with two plain members
    // gives them 6 and 7.
    m_writer->KeyInteger("ID", static_cast<double>(next_id++));
    m_writer->Key("Graphics");
    m_writer->Open(omni::kArray);
    const long count = static_cast<long>(shapes.GetShapeCount());
    const int64_t end = p + 1 + members_below(group);
    ++p;
    // The member count is used up one per direct member. A nested group costs one count, while the
    // recursive call moves p over everything below it. The tests on count and end stop a member
    // count that is larger than the list or the group allows.
    for (int64_t m = group->header.MemberCount(); m > 0 && p < count && p < end; --m) {
        CShape* member = shapes.GetIndexShape(static_cast<unsigned>(p));
        if (member == nullptr) break;
        if (member->GetKind() == shape_kind::kGroup) {
            WriteGroup(shapes, p);
        } else {
            WriteShape(member);
            ++p;
        }
    }
    // Passes over descendants the loop did not reach, for example after a null member. Taking the
    // larger value means p never moves back, so the caller's walk always advances.
    p = std::max<long>(p, static_cast<long>(std::min<int64_t>(end, count)));
    m_writer->Close(omni::kArray);
    m_writer->Close(omni::kDict);
}

namespace {
// The kinds a graphic is written for; any other kind would leave an empty
// graphic behind, which the diagram program refuses.
bool writable(uint16_t kind) {
    switch (kind) {
        case shape_kind::kLine:
        case shape_kind::kRectangle:
        case shape_kind::kFreeForm:
        case shape_kind::kTextBox2:
        case shape_kind::kPicture:
        case shape_kind::kPicture2:
            return true;
        default:
            return false;
    }
}
}  // namespace

// A shape that fails these checks leaves no dictionary behind and uses no ID, so the tests have to
// come before Open.
void COmniGraphics::WriteShape(CShape* shape) {
    if (shape == nullptr || !Admitted(shape) || !writable(shape->GetKind())) return;
    m_writer->Open(omni::kDict);
    bool openPath = false;
    // A nonzero result leaves the style out, but the dictionary is still closed below so that the
    // nesting stays balanced.
    if (WriteShapeTypeProperties(shape, openPath) == 0) WriteShapeStyleProperties(shape, openPath);
    m_writer->Close(omni::kDict);
    // The pictures of a text box's text lie over the box.
    for (const TextPicturePlace& place : m_boxPictures)
        WritePicture(*place.image, place.top, place.left, place.bottom - place.top, place.right - place.left);
    // WriteTextBox fills this list while the box's dictionary is open. It is written only after
    // that dictionary is closed, as separate graphics, and emptied here so that the next shape
    // does not repeat it.
    m_boxPictures.clear();
}

void COmniGraphics::WriteHead(const char* cls) {
    if (m_separate) m_writer->KeyInteger("Layer", static_cast<double>(layer_index));
    m_writer->KeyInteger("ID", static_cast<double>(next_id++));
    m_writer->KeyString("Class", cls);
}

// The margins move only the origin; height and width are differences and need no shift.
void COmniGraphics::WriteBounds(const CShape* shape) {
    const auto& h = shape->header;
    m_writer->WriteBoundTag("Bounds", h.Top() + m_top, h.Left() + m_left, h.Bottom() - h.Top(),
                            h.Right() - h.Left());
}

// Writes the keys that depend on the kind and returns 0 if the style may follow. openPath is set
// only through WritePolygon, for a path without a closing verb.
long COmniGraphics::WriteShapeTypeProperties(CShape* shape, bool& openPath) {
    const uint16_t kind = shape->GetKind();
    const auto& h = shape->header;
    switch (kind) {
        case shape_kind::kLine: {
            WriteHead("LineGraphic");
            // The header holds just the box around the line, so the diagonal has to be chosen.
            // With zero margins, a box from (10,20) to (50,80) gives (10,80) to (50,20) when the
            // field tested below is 1, and (10,20) to (50,80) otherwise.
            const double x1 = h.Left() + m_left, y1 = h.Top() + m_top;
            const double x2 = h.Right() + m_left, y2 = h.Bottom() + m_top;
            m_writer->Key("Points");
            m_writer->Open(omni::kArray);
            if (h.Get<int64_t>(40) == 1) {  // rises from the lower left
                m_writer->WritePoint(x1, y2);
                m_writer->WritePoint(x2, y1);
            } else {
                m_writer->WritePoint(x1, y1);
                m_writer->WritePoint(x2, y2);
            }
            m_writer->Close(omni::kArray);
            return 0;
        }
        case shape_kind::kRectangle:
            WriteHead("ShapedGraphic");
            m_writer->KeyString("Shape", "Rectangle");
            WriteBounds(shape);
            return 0;
        case shape_kind::kFreeForm:
            WritePolygon(shape, openPath);
            return 0;
        case shape_kind::kTextBox2:
            WriteHead("ShapedGraphic");
            WriteTextBox(shape);
            return 0;
        case shape_kind::kPicture:  // a floating picture placed on the page
        case shape_kind::kPicture2: {
            int64_t number = 0;
            // The error is held back until the geometry is written. A picture whose file could not
            // be made still gets its frame and an ImageID, and the returned error then makes
            // WriteShape omit the style.
            long e = CreateImageFile(shape, number);
            WriteHead("ShapedGraphic");
            m_writer->KeyString("Shape", "Rectangle");
            WriteBounds(shape);
            m_writer->KeyInteger("ImageID", static_cast<double>(number));
            long length = 0;
            const char* rot = shape->GetPropertyData(0x1008, &length);
            // Six bytes are the least that hold a 16-bit angle at offset 4.
            if (rot != nullptr && length >= 6) {
                int16_t angle;
                std::memcpy(&angle, rot + 4, sizeof angle);
                // Negative angles are brought into the positive range, so -90 is written as 270.
                // An angle of 0 writes no key.
                double a = angle < 0 ? angle + 360.0 : angle;
                if (a != 0) m_writer->KeyReal("Rotation", a, true);
            }
            return e;
        }
        default:
            return -1;
    }
}

// Reads the pen and fill records into zeroed buffers, so a record shorter than expected yields
// zeros for its missing fields. The clamp keeps a longer one from running past the buffer.
void COmniGraphics::WriteShapeStyleProperties(const CShape* shape, bool openPath) {
    unsigned char pen[32] = {0}, fill[112] = {0};
    long penLen = 0, fillLen = 0;
    const char* penData = shape->GetPropertyData(kTagPen, &penLen);
    const char* fillData = shape->GetPropertyData(kTagFill, &fillLen);
    if (penData) std::memcpy(pen, penData, static_cast<size_t>(std::clamp<long>(penLen, 0, sizeof pen)));
    if (fillData) std::memcpy(fill, fillData, static_cast<size_t>(std::clamp<long>(fillLen, 0, sizeof fill)));
    const bool line = shape->GetKind() == shape_kind::kLine;
    auto colour = [&](const unsigned char* rgb) {
        m_writer->Key("Color");
        m_writer->Open(omni::kDict);
        m_writer->KeyFraction("r", fraction(rgb[0]));
        m_writer->KeyFraction("g", fraction(rgb[1]));
        m_writer->KeyFraction("b", fraction(rgb[2]));
        m_writer->Close(omni::kDict);
    };
    auto draws_no = [&](const char* key) {
        m_writer->Key(key);
        m_writer->Open(omni::kDict);
        m_writer->KeyString("Draws", "NO");
        m_writer->Close(omni::kDict);
    };
    m_writer->Key("Style");
    m_writer->Open(omni::kDict);
    if (penData) {
        int32_t width;
        std::memcpy(&width, pen, sizeof width);
        // The upper 16 bits are whole units and the lower 16 are hundredths: 0x00010032 gives 1 +
        // 50/100 = 1.5.
        const float w = static_cast<float>(width >> 16) + static_cast<float>(width & 0xFFFF) / 100.0f;
        m_writer->Key("stroke");
        m_writer->Open(omni::kDict);
        if (openPath) m_writer->KeyString("Bezier", "YES");
        colour(pen + 5);
        m_writer->KeyString("HeadArrow", "0");
        m_writer->KeyString("LineType", "1");
        m_writer->KeyString("TailArrow", "0");
        m_writer->KeyReal("Width", static_cast<double>(w));
        m_writer->Close(omni::kDict);
    } else if (!line) {
        // A line without a pen record gets no stroke entry at all; other shapes state outright
        // that no outline is drawn.
        draws_no("stroke");
    }
    if (!line) {
        if (!fillData) {
            draws_no("fill");
        } else {
            int16_t kind;
            std::memcpy(&kind, fill + 16, sizeof kind);
            m_writer->Key("fill");
            m_writer->Open(omni::kDict);
            if (kind == 0) {
                colour(fill + 1);
            } else {
                static const int kType[] = {0, 2, 2, 2, 2, 3};
                static const int kAngle[] = {0, 90, 0, 45, 315, 0};
                // Kinds outside 1 to 5 fall back to entry 0, which keeps both table lookups in
                // range. Kind 4, for example, gives fill type 2 at 315 degrees.
                const int k = kind >= 1 && kind <= 5 ? kind : 0;
                colour(fill + 25);
                m_writer->KeyInteger("FillType", kType[k]);
                m_writer->KeyReal("GradientAngle", kAngle[k], true);
                m_writer->KeyReal("MiddleFraction", 0, true);
                m_writer->Key("GradientColor");
                m_writer->Open(omni::kDict);
                m_writer->KeyFraction("r", fraction(fill[29]));
                m_writer->KeyFraction("g", fraction(fill[30]));
                m_writer->KeyFraction("b", fraction(fill[31]));
                m_writer->Close(omni::kDict);
            }
            m_writer->Close(omni::kDict);
        }
    }
    draws_no("shadow");
    m_writer->Close(omni::kDict);
}
