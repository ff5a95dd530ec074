// The slide part: opening, shapes, pictures of the text, tables, transition.
#include "pptx/PPTSlide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PPTMarkup.h"
#include "officemodel/CBookmark.h"
#include "officemodel/CPage.h"
#include "officemodel/CShape.h"
#include "officemodel/TextPictures.h"
#include "ooxml/PackageParts.h"
#include "pptx/PPTTable.h"

namespace {
constexpr long kSlideLayoutRelationship = 12;

// Both tables are indexed by the direction word, which SlideTransition limits to 0 to 7, so each
// must keep eight entries.
const char* const kCoverPull[] = {"l", "r", "u", "d", "lu", "ld", "ru", "rd"};
// Push and wipe know only the four sides, so the diagonal directions fall back to one: 4 and 5
// give r, 6 and 7 give l.
const char* const kPushWipe[] = {"r", "l", "u", "d", "r", "r", "l", "l"};

const char* Pick(uint32_t option, const char* zero, const char* one) { return option == 0 ? zero : one; }
}  // namespace

// Comes before InitializeSlideRelation and AddDataToSlide, since it sets the count they number on
// from back to 0. The page is kept as a pointer and must outlive the slide's writing; it may be
// null, which leaves out transition, text pictures and tables.
void CPPTSlide::InitializeSlide(CWrapper wrapper, CGraphics graphics, long layout, CPage* page) {
    m_wrapper = wrapper;
    m_graphics = graphics;
    m_layout = layout;
    m_page = page;
    relationshipCounter = 0;
}

long CPPTSlide::InitializeSlideRelation(int relsFile) {
    std::string target = "../slideLayouts/slideLayout" + std::to_string(m_layout) + ".xml";
    long err = package_parts::AddRelationship(m_wrapper, relsFile, relationshipCounter + 1,
                                              kSlideLayoutRelationship, target.c_str());
    // The count moves only once the relationship is written, so a failure leaves the number free.
    // On a fresh slide the layout takes 1, and pictures and links go on from 2.
    if (err == 0) ++relationshipCounter;
    return err;
}

std::string CPPTSlide::SlideTransition() const {
    if (m_page == nullptr || m_page->m_transition == nullptr) return {};
    const uint32_t* v = m_page->m_transition->m_values;
    float seconds = 0;
    // The engine keeps the advance time in the fifth word of its record.
    std::memcpy(&seconds, &v[4], sizeof seconds);
    // Rounds up to whole seconds: 2.3 becomes 3 and is written as 3000. Negative and non-finite
    // times become 0, which the next line raises to 1 second.
    int64_t advance = std::isfinite(seconds) ? static_cast<int64_t>(std::ceil(std::max(0.0f, seconds))) : 0;
    if (advance == 0) advance = 1;
    // The schema counts advance times in milliseconds.
    std::string xml = "<p:transition spd=\"slow\"" +
                      pptx::Attr("advTm", std::min<int64_t>(advance * 1000, 2147483647)) + ">";
    const int32_t effect = static_cast<int32_t>(v[0]);
    // A direction above 7 would read past the tables, so it counts as 0.
    const uint32_t first = v[1], second = v[2], direction = v[3] < 8 ? v[3] : 0;
    switch (effect) {
        case 0:
            // Split is the one effect that reads two options: `second` picks the orientation,
            // `first` the direction in or out.
            xml += std::string("<p:split") + pptx::Attr("orient", Pick(second, "horz", "vert")) +
                   pptx::Attr("dir", Pick(first, "in", "out")) + "/>";
            break;
        case 1:
            xml += std::string("<p:blinds") + pptx::Attr("dir", Pick(first, "horz", "vert")) + "/>";
            break;
        case 2:
            xml += std::string("<p:zoom") + pptx::Attr("dir", Pick(second, "in", "out")) + "/>";
            break;
        case 3:
            xml += std::string("<p:wipe") + pptx::Attr("dir", kPushWipe[direction]) + "/>";
            break;
        case 4:
        case 5:
            xml += "<p:dissolve/>";
            break;
        case 7:
            xml += std::string("<p:comb") + pptx::Attr("dir", Pick(first, "horz", "vert")) + "/>";
            break;
        case 8:
            xml += std::string("<p:push") + pptx::Attr("dir", kPushWipe[direction]) + "/>";
            break;
        case 9:
            xml += std::string("<p:cover") + pptx::Attr("dir", kCoverPull[direction]) + "/>";
            break;
        case 10:
            xml += std::string("<p:pull") + pptx::Attr("dir", kCoverPull[direction]) + "/>";
            break;
        case 11:
            xml += "<p:fade/>";
            break;
        // Codes without a case, such as 6 or a negative one, still give a valid transition.
        default:
            xml += "<p:random/>";
            break;
    }
    return xml + "</p:transition>";
}

// Pictures standing in the page's text, each at its place in the text.
long CPPTSlide::WriteTextPictures(CPPTGraphics& graphics, afs_pci_float_rect margins) {
    // Needs a page, which AddDataToSlide checks before the call. WritePicture flushes each picture
    // to the slide file at once, so after a failure the earlier ones are already written.
    for (const TextPicturePlace& place : PlaceTextPictures(*m_page, margins.top, margins.left)) {
        long err = graphics.WritePicture(place.image->m_info, static_cast<long>(place.image->m_imageType),
                                         place.top, place.left, place.bottom, place.right);
        if (err != 0) return err;
    }
    return 0;
}

long CPPTSlide::AddDataToSlide(CFileWriter files, int slideFile, int relsFile, afs_pci_float_rect margins,
                               PPTMedia media, CFontList fonts, CTextConversions conversions) {
    CPPTGraphics graphics;
    CXMLWriter writer;
    writer.Initialize(m_wrapper);
    std::string head = std::string(pptx::kDeclaration) + "<p:sld" + pptx::kNamespaces +
                       "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                       "</p:nvGrpSpPr><p:grpSpPr>" +
                       graphics.Transformation(nullptr) + "</p:grpSpPr>";
    long err = pptx::Put(writer, head);
    // The graphics and the tables write to the same fork through writers of their own, so the
    // opening must be in the file before them; left waiting here, it would land behind their
    // shapes.
    if (err == 0) err = pptx::Flush(writer, slideFile);
    if (err != 0) {
        writer.Dispose();
        return err;
    }
    // The graphics get the address of the slide's counter, so numbers they give to pictures and
    // links follow those already used in the relationships file.
    graphics.InitializeGraphics(m_wrapper, files, slideFile, relsFile, margins, &relationshipCounter, media,
                                fonts, conversions);
    graphics.SetScale(m_scale);
    graphics.SetSlideNumber(m_number);
    graphics.SetOrigin(m_originX, m_originY);
    // Drawings and pictures lie behind the text, as the page paints them;
    // text that the page's pictures hide lies behind them.
    err = graphics.ProcessGraphics(m_graphics, CPPTGraphics::Layer::TextBehind);
    if (err == 0) err = graphics.ProcessGraphics(m_graphics, CPPTGraphics::Layer::Drawings);
    if (err == 0 && m_page != nullptr) err = WriteTextPictures(graphics, margins);
    if (err == 0) err = graphics.ProcessGraphics(m_graphics, CPPTGraphics::Layer::TextBoxes);
    if (err == 0 && m_page != nullptr) {
        CPPTTable tables;
        // Tables are written last and so stand in front of the other shapes. They borrow the
        // graphics for shape ids, link relationships and the drawings in their cells.
        tables.Init(m_wrapper, slideFile, margins, fonts, conversions);
        tables.SetScale(m_scale);
        tables.SetSlideNumber(m_number);
        tables.SetOrigin(m_originX, m_originY);
        err = tables.ProcessTables(m_page->m_tables, graphics);
        tables.Dispose();
    }
    // The closing tags are written only when everything before them succeeded; after an error the
    // part stays incomplete and the caller gets the code.
    if (err == 0) err = pptx::Put(writer, "</p:spTree></p:cSld>" + SlideTransition() + "</p:sld>");
    if (err == 0) err = pptx::Flush(writer, slideFile);
    writer.Dispose();
    long disposed = graphics.DisposeGraphics();
    // Disposal runs after a failure too, but its own code counts only when nothing failed earlier,
    // so the first error is the one reported.
    return err != 0 ? err : disposed;
}
