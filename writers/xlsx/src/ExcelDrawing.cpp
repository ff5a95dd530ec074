// Text boxes of a worksheet's drawing.
#include "xlsx/ExcelDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ExcelParts.h"
#include "frame/engine_records.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CShape.h"
#include "officemodel/CText.h"
#include "ooxml/DrawingShapes.h"
#include "ooxml/MediaFiles.h"
#include "ooxml/RunText.h"
#include "ooxml/XMLEscape.h"

namespace {

constexpr unsigned kTextBoxRecord = 0x1015;
constexpr unsigned kPictureFile = 0x1018;
constexpr int16_t kLastWrappingKind = 6;
constexpr unsigned char kReturn = 13;
constexpr uint8_t kRomanCharset = 77;  // the character set of the model's Roman fonts
constexpr long kDrawingContentType = 16;
constexpr long kDrawingRelationship = 33;
constexpr size_t kFlushSize = 1 << 20;  // bytes of anchors held before they go to the part
constexpr uint32_t kBold = 0x2, kItalic = 0x4, kUnderline = 0x8, kDoubleUnderline = 0x100,
                   kSuperscript = 0x200, kSubscript = 0x400, kStrike = 0x800;

using drawing_shapes::Attr;
using drawing_shapes::Emu;

using drawing_shapes::NameWord;

// A run's size in hundredths of a point, as the schema takes it (at most
// 4000 points).
int64_t SizeOf(const CStyle* run) {
    return std::min<int64_t>(static_cast<int64_t>(static_cast<float>(run->m_fontSize) * 100.0f), 400000);
}

}  // namespace

bool CExcelDrawing::IsPicture(const CShape* shape) {
    return shape != nullptr &&
           (shape->GetKind() == shape_kind::kPicture || shape->GetKind() == shape_kind::kPicture2);
}

bool CExcelDrawing::IsTextBox(const CShape* shape) {
    return shape != nullptr &&
           (shape->GetKind() == shape_kind::kTextBox || shape->GetKind() == shape_kind::kTextBox2);
}

void CExcelDrawing::Initialize(CDocument* document, CFileWriter* package, int contentTypesFork,
                               CXMLImages* images, long* drawingCount) {
    m_drawingCount = drawingCount;
    m_fork = 0;
    m_anchorCount = 0;
    m_images = images;
    m_pictureRelationships.clear();
    m_related.clear();
    m_document = document;
    m_package = package;
    m_host = document->m_wrapper;
    m_contentTypesFork = contentTypesFork;
    m_shapeId = 0;
    m_anchors.clear();
}

std::string CExcelDrawing::Face(const CFont* font) const {
    std::string face = "typeface=\"" +
                       xmlescape::Escape(font->m_name, static_cast<size_t>(m_host.GetPtrSize(font->m_name)),
                                         xmlescape::Context::Attribute) +
                       "\"";
    // A Roman face's character set is what readers assume; symbol and Asian
    // faces keep theirs, which picks a stand-in face.
    if (font->m_charset != kRomanCharset) face += Attr("charset", static_cast<int8_t>(font->m_charset));
    return face;
}

const CFont* CExcelDrawing::FontOf(const CStyle* run) const {
    const CFont* font = run->m_fontIndex >= 0 ? m_document->m_fonts.GetIndexFont(run->m_fontIndex) : nullptr;
    return font != nullptr && font->m_name != nullptr ? font : nullptr;
}

std::string CExcelDrawing::RunProperties(const void* record, const char* element, bool otherScripts,
                                         bool faces, const BoxFace& box) const {
    const auto* run = static_cast<const CStyle*>(record);
    // No language: the source's is unknown, and the reader's own serves
    // better than a guessed one on every run.
    std::string xml = std::string("<a:") + element;
    if (run == nullptr) return xml + "/>";
    const int64_t hundredths = SizeOf(run);
    if (hundredths >= 100 && hundredths != box.size) xml += Attr("sz", hundredths);
    const uint32_t style = run->m_faceStyle;
    if (style & kBold) xml += " b=\"1\"";
    if (style & kItalic) xml += " i=\"1\"";
    if (style & kStrike) xml += " strike=\"sngStrike\"";
    if (style & kUnderline)
        xml += " u=\"sng\"";
    else if (style & kDoubleUnderline)
        xml += " u=\"dbl\"";
    if (style & kSubscript)
        xml += " baseline=\"-25000\"";
    else if (style & kSuperscript)
        xml += " baseline=\"30000\"";
    if (!faces) return xml + "/>";
    std::string children;
    // Black is the text colour of a box that names none.
    if ((run->m_rgbForeground & 0xFFFFFF) != 0)
        children += "<a:solidFill>" + drawing_shapes::ColorElement(run->m_rgbForeground) + "</a:solidFill>";
    if (const CFont* font = FontOf(run); hundredths >= 100 && font != nullptr) {
        const std::string face = Face(font);
        // Text of Latin letters is drawn in the Latin face alone; the other
        // two faces, on every run, made most of a text-heavy drawing.
        if (face != box.face) children += "<a:latin " + face + "/>";
        if (otherScripts) children += "<a:ea " + face + "/><a:cs " + face + "/>";
    }
    if (children.empty()) return xml + "/>";
    return xml + ">" + children + "</a:" + element + ">";
}

long CExcelDrawing::TextBody(CShape* shape, CText& text, std::string& xml) {
    unsigned char box[textbox_layout::kSize] = {};
    long length = 0;
    if (const char* record = shape->GetPropertyData(kTextBoxRecord, &length))
        std::memcpy(box, record,
                    std::min<size_t>(sizeof box, static_cast<size_t>(std::max<long>(length, 0))));
    int16_t insets[4];
    std::memcpy(insets, box + textbox_layout::kInsetsOff, sizeof insets);
    int16_t wrap = 0;
    std::memcpy(&wrap, box + textbox_layout::kWrapOff, sizeof wrap);
    int64_t direction = 0;
    std::memcpy(&direction, box + textbox_layout::kDirectionOff, sizeof direction);
    xml += "<xdr:txBody><a:bodyPr" + Attr("tIns", Emu(insets[0])) + Attr("bIns", Emu(insets[2])) +
           Attr("lIns", Emu(insets[1])) + Attr("rIns", Emu(insets[3]));
    // Text set top to bottom: turned a quarter right, or (any other
    // direction) a quarter left.
    if (direction != 0) xml += direction == 1 ? " vert=\"vert\"" : " vert=\"vert270\"";
    // Lines the source ended inside their paragraphs end where it ended
    // them: the box does not wrap them again.
    if (run_text::HasLineFeed(&text))
        xml += " wrap=\"none\"";
    else if (wrap >= 0 && wrap <= kLastWrappingKind)
        xml += " wrap=\"square\"";
    xml += "/>";
    // The size and Latin face of the box's first run go once into its list
    // style, which its runs take unless they name their own: boxes of many
    // runs in one face said it on every run.
    const unsigned paragraphs = text.m_paragraphs.GetParagraphCount();
    const unsigned runCount = text.m_styles.GetStyleCount();
    BoxFace boxFace;
    const CStyle* first = runCount > 0 ? text.m_styles.GetIndexStyle(0) : nullptr;
    const CFont* firstFont = first != nullptr ? FontOf(first) : nullptr;
    if (firstFont != nullptr && SizeOf(first) >= 100) {
        boxFace = {SizeOf(first), Face(firstFont)};
        xml += "<a:lstStyle><a:lvl1pPr><a:defRPr" + Attr("sz", boxFace.size) + "><a:latin " + boxFace.face +
               "/></a:defRPr></a:lvl1pPr></a:lstStyle>";
    } else {
        xml += "<a:lstStyle/>";
    }
    for (unsigned p = 0; p < paragraphs; ++p) {
        const CParagraph* paragraph = text.m_paragraphs.GetIndexParagraph(p);
        if (paragraph == nullptr) continue;
        std::string runs;
        // Neighbouring runs that look the same are written as one: the
        // model splits text where a drawing cannot show the difference.
        std::string openProperties, openText;
        auto closeRun = [&]() {
            if (!openText.empty()) run_text::AppendDrawingRuns(openText, openProperties, runs);
            openText.clear();
        };
        const CStyle* last = nullptr;
        bool lastOther = false;
        long remaining = static_cast<long>(paragraph->m_length);
        for (long r = paragraph->m_firstStyle; remaining > 0 && r >= 0 && static_cast<unsigned>(r) < runCount;
             ++r) {
            const CStyle* run = text.m_styles.GetIndexStyle(static_cast<unsigned>(r));
            if (run == nullptr) break;
            remaining -= std::max<long>(1, static_cast<long>(run->m_length));
            last = run;
            long n = 0;
            const char* bytes = run_text::RunBytes(&text, run, &n);
            if (bytes == nullptr) continue;
            // The paragraph's end (and a blank before it) is no text of the run.
            if (n > 0 && static_cast<unsigned char>(bytes[n - 1]) == kReturn) {
                --n;
                if (n > 0 && bytes[n - 1] == ' ') --n;
            }
            std::string out;
            if (long err = run_text::ToXML(m_host, m_document->m_conversions, &m_document->m_fonts, &text,
                                           run, n, out);
                err != 0)
                return err;
            if (out.empty()) continue;
            // UTF-8 lead bytes from 0xD6 start the characters from U+0580 on.
            lastOther = std::any_of(out.begin(), out.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0xD6; });
            std::string properties = RunProperties(run, "rPr", lastOther, true, boxFace);
            if (properties != openProperties) {
                closeRun();
                openProperties = std::move(properties);
            }
            openText += out;
        }
        closeRun();
        xml += "<a:p>";
        const char* align = drawing_shapes::ParagraphAlignment(paragraph->m_justification);
        // Vertical text keeps East Asian characters upright.
        if (align != nullptr || direction != 0)
            xml += std::string("<a:pPr") + (align != nullptr ? std::string(" algn=\"") + align + "\"" : "") +
                   (direction != 0 ? "><a:defRPr kumimoji=\"1\" lang=\"en-US\"/></a:pPr>" : "/>");
        // The paragraph's end takes the size of its last run, which sets the
        // height of its line; its colour and face show nothing.
        xml += runs + RunProperties(last, "endParaRPr", lastOther, false, boxFace) + "</a:p>";
    }
    if (paragraphs == 0) xml += "<a:p></a:p>";
    xml += "</xdr:txBody>";
    return 0;
}

namespace {
// Where the shape's frame stands on the page, in points.
struct Box {
    double left, top, width, height;
};
Box BoxOf(const CShape* shape) {
    return {std::min(shape->header.Left(), shape->header.Right()),
            std::min(shape->header.Top(), shape->header.Bottom()),
            std::fabs(shape->header.Right() - shape->header.Left()),
            std::fabs(shape->header.Bottom() - shape->header.Top())};
}
std::string Extent(const Box& box) { return Attr("cx", Emu(box.width)) + Attr("cy", Emu(box.height)); }
// A place on the sheet in whole EMU (toward zero). Frame offsets are 64-bit
// coordinates in DrawingML, and a sheet holding every page runs past the
// 32-bit range after about two hundred pages; held in the schema's range.
int64_t SheetEmu(double points) {
    constexpr double kLimit = 27273042316900.0;
    const double emu = points * drawing_shapes::kEmuPerPoint;
    if (!std::isfinite(emu)) return 0;
    return static_cast<int64_t>(std::clamp(emu, -kLimit, kLimit));
}
bool IsFlippedLine(const CShape* shape) {
    return shape->GetKind() == shape_kind::kLine && shape->header.kind_parameter == 1;
}
}  // namespace

std::string CExcelDrawing::From(const CShape* shape, const ExcelSheetGeometry& geometry) {
    const Box box = BoxOf(shape);
    int64_t column = 0, row = 0;
    double columnOffset = 0, rowOffset = 0;
    geometry.Column(box.left, &column, &columnOffset);
    geometry.Row(box.top, &row, &rowOffset);
    std::string xml = "<xdr:oneCellAnchor><xdr:from><xdr:col>";
    xml += std::to_string(column);
    xml += "</xdr:col><xdr:colOff>";
    xml += std::to_string(Emu(columnOffset));
    xml += "</xdr:colOff><xdr:row>";
    xml += std::to_string(row);
    xml += "</xdr:row><xdr:rowOff>";
    xml += std::to_string(Emu(rowOffset));
    xml += "</xdr:rowOff></xdr:from><xdr:ext";
    xml += Extent(box);
    return xml + "/>";
}

std::string CExcelDrawing::Frame(const CShape* shape, const ExcelSheetGeometry& geometry) {
    const Box box = BoxOf(shape);
    const int64_t turn = drawing_shapes::Turn(shape);
    return "<a:xfrm" + (turn != 0 ? Attr("rot", turn) : std::string()) + "><a:off" +
           Attr("x", SheetEmu(geometry.SheetX(box.left))) + Attr("y", SheetEmu(geometry.SheetY(box.top))) +
           "/><a:ext" + Extent(box) + "/></a:xfrm>";
}

long CExcelDrawing::PictureElement(CShape* shape, const std::string& frame, std::string* out) {
    // The picture's file record: read once, then released.
    long length = 0;
    char* slot = shape->GetPropertyData(kPictureFile, &length);
    char** record = nullptr;
    if (slot != nullptr && length >= static_cast<long>(sizeof record))
        std::memcpy(&record, slot, sizeof record);
    ImageFileInformation file{};
    if (record == nullptr || m_host.GetHandleSize(record) < static_cast<long>(sizeof file)) return 0;
    std::memcpy(&file, *record, sizeof file);
    m_host.DisposeHandle(&record);
    std::memset(slot, 0, sizeof record);
    if (m_images == nullptr) return 0;
    const long type = static_cast<long>(shape->header.subtype);
    int64_t media = 0;
    bool shared = false;
    long err = media_files::CopyIntoPackage(m_host, *m_package, *m_images, m_contentTypesFork, file, type,
                                            ":xl:media", "/xl/media", &media, &shared);
    if (err != 0) return err;
    // Each drawing relates the media files it shows, once each.
    long relationship = 0;
    for (const auto& [number, id] : m_related)
        if (number == media) relationship = id;
    if (relationship == 0) {
        relationship = static_cast<long>(m_related.size()) + 1;
        m_related.emplace_back(media, relationship);
        m_pictureRelationships +=
            "<Relationship Id=\"rId" + std::to_string(relationship) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "image\" Target=\"../media/image" +
            std::to_string(media) + media_files::Extension(type) + "\"/>";
    }
    const std::string id = std::to_string(++m_shapeId);
    *out =
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + id + "\" name=\"Image " + id +
        "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></xdr:cNvPicPr>"
        "</xdr:nvPicPr><xdr:blipFill><a:blip xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\" r:embed=\"rId" +
        std::to_string(relationship) + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>" +
        frame + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
    return 0;
}

long CExcelDrawing::TextBoxElement(CShape* shape, const std::string& frame, std::string* out) {
    CText text;
    text.InitializeText(m_host);
    if (!shape->TakeTextBoxText(&text)) return 0;
    std::string xml;
    const std::string id = std::to_string(++m_shapeId);
    xml += "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"" + id + "\" name=\"TextBox " + id +
           "\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr>" + frame +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></xdr:spPr>";
    long err = TextBody(shape, text, xml);
    const long disposed = text.DisposeText();
    if (err == 0) err = disposed;
    if (err != 0) return err;
    *out = xml + "</xdr:sp>";
    return 0;
}

void CExcelDrawing::ShapeElement(const CShape* shape, std::string frame, std::string* out) {
    if (!drawing_shapes::IsDrawable(shape)) return;
    const std::string geometryXml = drawing_shapes::Geometry(shape, 1.0);
    if (geometryXml.empty()) return;  // a free form whose path cannot be read
    // A line drawn upwards from its left end is the box's other diagonal.
    if (IsFlippedLine(shape) && !frame.empty()) frame.insert(std::strlen("<a:xfrm"), " flipV=\"1\"");
    const std::string id = std::to_string(++m_shapeId);
    *out = "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"" + id + "\" name=\"" + NameWord(shape->GetKind()) + " " +
           id + "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + frame + geometryXml +
           drawing_shapes::Fill(shape) + drawing_shapes::Line(shape, 1.0) + "</xdr:spPr></xdr:sp>";
}

long CExcelDrawing::GroupElement(CShape* shape, const ExcelGroupMembers& groups,
                                 const ExcelSheetGeometry& geometry, std::string* out) {
    const auto found = groups.find(shape);
    if (found == groups.end()) return 0;
    const std::string id = std::to_string(++m_shapeId);
    std::string members;
    for (CShape* member : found->second) {
        std::string xml;
        if (long err = Element(member, groups, geometry, true, &xml); err != 0) return err;
        members += xml;
    }
    if (members.empty()) return 0;  // a group with nothing to draw
    const std::string frame = Frame(shape, geometry);
    // The child frame is the frame: members stand at their sheet places.
    const size_t off = frame.find("<a:off"), ext = frame.find("<a:ext"), end = frame.find("</a:xfrm>");
    const std::string childFrame = frame.substr(0, end) + "<a:chOff" + frame.substr(off + 6, ext - off - 6) +
                                   "<a:chExt" + frame.substr(ext + 6, end - ext - 6) + "</a:xfrm>";
    *out = "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"" + id + "\" name=\"Group " + id +
           "\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr>" + childFrame + "</xdr:grpSpPr>" + members +
           "</xdr:grpSp>";
    return 0;
}

long CExcelDrawing::Element(CShape* shape, const ExcelGroupMembers& groups,
                            const ExcelSheetGeometry& geometry, bool member, std::string* xml) {
    xml->clear();
    if (shape->GetKind() == shape_kind::kGroup) return GroupElement(shape, groups, geometry, xml);
    // A shape of its own stands where its anchor puts it, which readers take
    // over any frame; a group's members stand by their frames, and a line
    // flipped or a turned shape says so in its frame.
    std::string frame;
    if (member || IsFlippedLine(shape) || drawing_shapes::Turn(shape) != 0) frame = Frame(shape, geometry);
    if (IsPicture(shape)) return PictureElement(shape, frame, xml);
    if (IsTextBox(shape)) return TextBoxElement(shape, frame, xml);
    ShapeElement(shape, frame, xml);
    return 0;
}

long CExcelDrawing::Add(CShape* shape, const ExcelGroupMembers& groups, const ExcelSheetGeometry& geometry) {
    std::string element;
    if (long err = Element(shape, groups, geometry, false, &element); err != 0) return err;
    if (element.empty()) return 0;
    return Append(From(shape, geometry) + element + "<xdr:clientData/></xdr:oneCellAnchor>");
}

long CExcelDrawing::Append(const std::string& anchor) {
    m_anchors += anchor;
    ++m_anchorCount;
    // A drawing of many pages goes to its part as it grows rather than
    // staying whole in memory.
    return m_anchors.size() >= kFlushSize ? Flush() : 0;
}

long CExcelDrawing::Flush() {
    if (m_anchors.empty()) return 0;
    if (m_fork == 0) {
        m_number = ++*m_drawingCount;
        FSRefInfo part{};
        const std::string name = ":xl:drawings:drawing" + std::to_string(m_number) + ".xml";
        if (long err = m_package->CreateFile(&part, 1, name.c_str()); err != 0) return err;
        m_fork = part.fork;
        const std::string head =
            std::string(xlsx_parts::kDeclaration) +
            "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
            "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";
        if (long err = xlsx_parts::WriteText(*m_package, m_fork, head.c_str()); err != 0) return err;
    }
    const long err = xlsx_parts::WriteText(*m_package, m_fork, m_anchors.c_str());
    m_anchors.clear();
    return err;
}

void CExcelDrawing::CloseFile() {
    if (m_fork != 0) m_package->CloseFileHandle(m_fork);
    m_fork = 0;
}

long CExcelDrawing::EndPart() {
    // The part is closed whatever the writing gave.
    long err = Flush();
    if (err == 0) err = xlsx_parts::WriteText(*m_package, m_fork, "</xdr:wsDr>");
    const long closed = m_package->CloseFileHandle(m_fork);
    m_fork = 0;
    return err != 0 ? err : closed;
}

long CExcelDrawing::WritePictureRelationships(const std::string& number) {
    if (m_pictureRelationships.empty()) return 0;
    const std::string rels =
        std::string(xlsx_parts::kRelationshipsStart) + m_pictureRelationships + xlsx_parts::kRelationshipsEnd;
    m_pictureRelationships.clear();
    m_related.clear();
    FSRefInfo part{};
    if (long err =
            m_package->CreateFile(&part, 1, (":xl:drawings:_rels:drawing" + number + ".xml.rels").c_str());
        err != 0)
        return err;
    const long err = xlsx_parts::WriteText(*m_package, part.fork, rels.c_str());
    const long closed = m_package->CloseFileHandle(part.fork);
    return err != 0 ? err : closed;
}

long CExcelDrawing::Finish(std::vector<std::pair<long, std::string>>* relationships, std::string* element) {
    element->clear();
    if (m_anchorCount == 0) return 0;
    if (long err = EndPart(); err != 0) return err;
    const std::string n = std::to_string(m_number);
    if (long err = xlsx_parts::AddOverride(
            m_host, m_contentTypesFork, ("/xl/drawings/drawing" + n + ".xml").c_str(), kDrawingContentType);
        err != 0)
        return err;
    if (long err = WritePictureRelationships(n); err != 0) return err;
    relationships->emplace_back(kDrawingRelationship, "../drawings/drawing" + n + ".xml");
    *element = "<drawing r:id=\"rId" + std::to_string(relationships->size()) + "\"/>";
    return 0;
}
