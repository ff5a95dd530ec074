// The document, its sheets and their graphics lists.
#include "graffle/COmniGraffle.h"

#include <cmath>

#include "frame/byte_order.h"
#include "graffle/COmniTable.h"
#include "officemodel/CDocument.h"
#include "officemodel/CPage.h"

namespace omni {
// The identifier the application version names: ours.
const char* const kBundleIdentifier = "org.tessivarox.diagram";
}  // namespace omni

namespace {

const char* const kXmlVersion = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char* const kDoctype =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
const char* const kPlistStart = "<plist version=\"1.0\">";
const char* const kPlistEnd = "</plist>";
const char* const kGraffleId = "138.30.0.155892";

// Drops the fraction toward zero, so 612.9 becomes "612".
std::string whole(double v) { return omni::integer_text(v); }

}  // namespace

// Must come before any building step, since those read the document through m_doc. The wrapper is
// copied first because the file writer is set up with it.
long COmniGraffle::Initialize(CDocument* document, const FSRef& output) {
    m_doc = document;
    m_wrapper = document->m_wrapper;
    m_images.registry.InitializeImages();
    m_files.Initialize(m_wrapper, output);
    m_textLayer = m_graphicsLayer = m_tableLayer = false;
    return 0;
}

// Releases only the registry of shared pictures. The list of files made is kept apart from it, so
// DeleteImageFiles still works afterwards.
long COmniGraffle::Dispose() { return m_images.registry.DisposeImages(m_wrapper); }

long COmniGraffle::DeleteTemporaryImagesFiles() {
    return m_images.registry.DeleteSourcesAndDispose(m_wrapper);
}

// Removes what m_images.files lists and then empties that list, so a second call has nothing to
// delete. The picture names and the counter are left as they are.
void COmniGraffle::DeleteImageFiles() {
    for (const FSRef& file : m_images.files) FSDeleteObject(&file);
    m_images.files.clear();
}

// Takes x, y, width, height, unlike the writer's WriteBoundTag, which takes y before x and height
// before width. For 0, 0, 612.5, 792 the value is {{0,0},{612,792}}. The text is only digits and
// punctuation, so it can go in without escaping.
void COmniGraffle::WriteIntegerRect(const char* key, double x, double y, double w, double h) {
    m_writer.Key(key);
    m_writer.AppendRaw("<string>{{" + whole(x) + "," + whole(y) + "},{" + whole(w) + "," + whole(h) +
                       "}}</string>\n");
}

// Writes the list from top to bottom in one pass: fixed document keys, print margins, sheets, then
// the closing information. The steps return nothing, because the writer keeps the first failure
// and ignores later appends. Flush sends on the last part, which is under a megabyte, and returns
// that failure or 0.
long COmniGraffle::BuildOmniDocument(COmniWriter::Sink sink) {
    m_writer.SetSink(std::move(sink));
    m_writer.AppendRaw(std::string(kXmlVersion) + "\n" + kDoctype + "\n" + kPlistStart + "\n");
    m_writer.Open(omni::kDict);
    BuildOmniPreGeneralInfo();
    BuildOmniPrintInfo();
    BuildOmniSheetsInfo();
    // Has to follow the sheets, because the image names it lists are collected while the sheets
    // are written.
    BuildOmniPostGeneralInfo();
    m_writer.Close(omni::kDict);
    m_writer.AppendRaw(std::string(kPlistEnd) + "\n");
    return m_writer.Flush();
}

// These keys do not depend on the document. The YES and NO settings are written as string
// elements.
void COmniGraffle::BuildOmniPreGeneralInfo() {
    m_writer.Key("ApplicationVersion");
    m_writer.Open(omni::kArray);
    m_writer.ValueString(omni::kBundleIdentifier);
    m_writer.ValueString(kGraffleId);
    m_writer.Close(omni::kArray);
    m_writer.KeyInteger("GraphDocumentVersion", 6);
    m_writer.KeyString("GuidesLocked", "NO");
    m_writer.KeyString("GuidesVisible", "YES");
    m_writer.KeyString("LinksVisible", "NO");
    m_writer.KeyString("MagnetsVisible", "NO");
    m_writer.Key("MasterSheets");
    m_writer.Empty(omni::kArray);
    m_writer.KeyString("NotesVisible", "NO");
    m_writer.KeyString("OriginVisible", "NO");
    m_writer.KeyString("PageBreaks", "NO");
    m_writer.KeyString("ReadOnly", "NO");
}

void COmniGraffle::BuildOmniPrintInfo() {
    const CPageSetup& s = m_doc->m_pageSetup;
    // Truncates toward zero on both sides: 36.7 becomes 36 and -36.7 becomes -36.
    auto margin = [](double v) { return v < 0 ? std::ceil(v) : std::floor(v); };
    m_writer.Key("PrintInfo");
    m_writer.Open(omni::kDict);
    m_writer.KeyInteger("NSBottomMargin", margin(s.m_bottomMargin));
    m_writer.KeyInteger("NSLeftMargin", margin(s.m_leftMargin));
    m_writer.KeyInteger("NSRightMargin", margin(s.m_rightMargin));
    m_writer.KeyInteger("NSTopMargin", margin(s.m_topMargin));
    m_writer.Close(omni::kDict);
}

void COmniGraffle::BuildOmniSheetsInfo() {
    // Resetting this for each sheet would give the first picture of page two the same number, and
    // so the same file name, as the first picture of page one.
    m_images.counter = 0;  // image files are numbered across the document
    m_writer.Key("Sheets");
    m_writer.Open(omni::kArray);
    // A document without pages gives an empty Sheets array.
    const long pages = static_cast<long>(m_doc->m_pages.GetPageCount());
    for (long p = 0; p < pages; ++p) {
        m_writer.Open(omni::kDict);
        BuildOmnisheetInfo(p);
        m_writer.Close(omni::kDict);
    }
    m_writer.Close(omni::kArray);
}

// Writes the keys of one sheet into the dictionary the caller has opened; page counts from 0. The
// layer flags link its steps: the graphics list sets them, WriteLayersInfo reads them, and the
// last line clears them.
void COmniGraffle::BuildOmnisheetInfo(long page) {
    // The sheet's size: its page's print information, else the document's page.
    const PrintInformation info = omni::page_print_info(m_doc->m_pageSetup, page);
    const double w = info.m_pageWidth, h = info.m_pageHeight;
    m_writer.KeyInteger("ActiveLayerIndex", 0);
    m_writer.KeyString("AutoAdjust", "NO");
    m_writer.Key("BackgroundGraphic");
    m_writer.Open(omni::kDict);
    WriteIntegerRect("Bounds", 0, 0, w, h);
    m_writer.KeyString("Class", "SolidGraphic");
    m_writer.KeyInteger("ID", 65535);
    m_writer.Close(omni::kDict);
    m_writer.Key("CanvasOrigin");
    m_writer.AppendRaw("<string>{0,0}</string>\n");
    m_writer.Key("CanvasSize");
    m_writer.AppendRaw("<string>{" + whole(w) + "," + whole(h) + "}</string>\n");
    m_writer.KeyInteger("ColumnAlign", 1);
    m_writer.KeyReal("ColumnSpacing", 36, true);
    m_writer.KeyString("DisplayScale", "1 pt = 1 pt");

    // Must run before WriteLayersInfo, since only writing the graphics shows which layers the
    // sheet needs.
    BuildOmniGraphicsListInfo(page);

    m_writer.Key("GridInfo");
    m_writer.Empty(omni::kDict);
    m_writer.KeyInteger("HPages", 1);
    m_writer.KeyInteger("VPages", 1);
    m_writer.KeyString("KeepToScale", "NO");
    WriteLayersInfo();
    m_writer.KeyInteger("Orientation", 2);
    m_writer.KeyInteger("RowAlign", 1);
    m_writer.KeyReal("RowSpacing", 36, true);
    // Title and UniqueID count from 1, so page 0 is sheet "1".
    m_writer.KeyString("SheetTitle", std::to_string(page + 1));
    m_writer.KeyInteger("UniqueID", static_cast<double>(page + 1));
    // Without this, a layer used on one sheet would also appear on the following sheets that do
    // not use it.
    m_textLayer = m_graphicsLayer = m_tableLayer = false;
}

// The order Text, Graphics, Table follows the order in which the graphics list is written, and
// layer_index moves on only past a pass that wrote something. On a sheet with no text boxes,
// Graphics is therefore layer 0 and Table layer 1, matching their places in this array.
void COmniGraffle::WriteLayersInfo() {
    m_writer.Key("Layers");
    m_writer.Open(omni::kArray);
    auto layer = [&](const char* name) {
        m_writer.Open(omni::kDict);
        m_writer.KeyString("Name", name);
        m_writer.KeyString("Lock", "NO");
        m_writer.KeyString("Print", "YES");
        m_writer.KeyString("View", "YES");
        m_writer.Close(omni::kDict);
    };
    // Covers sheets written without separate layers as well as empty ones. ActiveLayerIndex is 0,
    // so there has to be a first layer.
    if (!m_textLayer && !m_graphicsLayer && !m_tableLayer) layer("Layer 1");
    if (m_textLayer) layer("Text");
    if (m_graphicsLayer) layer("Graphics");
    if (m_tableLayer) layer("Table");
    m_writer.Close(omni::kArray);
}

// Writes the sheet's graphics and then its tables. A page without a record gets an empty array and
// leaves the layer flags clear.
void COmniGraffle::BuildOmniGraphicsListInfo(long page) {
    m_writer.Key("GraphicsList");
    m_writer.Open(omni::kArray);
    CPage* record = m_doc->m_pages.GetIndexPage(static_cast<unsigned>(page));
    if (record != nullptr) {
        const unsigned char* options = m_doc->m_filter.GetOptionsBlock();
        // Without an options block, everything goes on one layer.
        const bool separate = options != nullptr && (tv::read_u32_le(options + omni::kWriterOptionsOff) &
                                                     omni::kSeparateLayers) != 0;
        // A new object for each sheet, so graphic IDs start again at 1 and layers at 0. The image
        // registry and counter it is given belong to the whole document.
        COmniGraphics graphics;
        graphics.InitializeGraphics(m_wrapper, &m_writer, m_files, m_doc->m_fonts, &m_images,
                                    m_doc->m_pageSetup, &m_doc->m_conversions, page);
        // Extract only text: the page's free text becomes one text box in
        // place of its graphics.
        const uint32_t word = m_doc->m_filter.GetOptions();
        // True for 0x1000 alone and false for 0x1001000, where the second bit keeps the graphics.
        const bool text_box = (word & omni::kExtractText) && !(word & omni::kExtractTextKeep);
        // Both passes write the page's graphics; each admits only what its
        // flags let through, and without separate layers one pass does.
        auto text_pass = [&] {
            if (!text_box) {
                graphics.ProcessGraphics(record->m_graphics);
                return;
            }
            // The box is the page less its margins: a width of 612 with margins of 72 on both
            // sides leaves 468.
            const PrintInformation info = omni::page_print_info(m_doc->m_pageSetup, page);
            graphics.WritePageTextBox(record->m_text,
                                      info.m_pageWidth - info.m_leftMargin - info.m_rightMargin,
                                      info.m_pageHeight - info.m_topMargin - info.m_bottomMargin);
        };
        auto graphics_pass = [&] {
            // With the single text box in use the page's shapes are left out, but pictures
            // standing in the text are still written.
            if (!text_box) graphics.ProcessGraphics(record->m_graphics);
            graphics.WriteInlinePictures(record->m_images);
        };
        // The graphics object starts with both flags on, so one pass writes text boxes and other
        // shapes together in their own order.
        if (!separate) {
            text_pass();
            graphics.WriteInlinePictures(record->m_images);
        } else {
            // A changed next_id is the sign that a pass wrote something. A pass that wrote nothing
            // uses up no layer.
            int64_t noted = graphics.next_id;
            graphics.SetTextAndGraphicsFlag(true, false);
            text_pass();
            if (graphics.next_id != noted) {
                ++graphics.layer_index;
                // Moved up to the present ID, so that the test after the graphics pass does not
                // count the text boxes again.
                noted = graphics.next_id;
                m_textLayer = true;
            }
            graphics.SetTextAndGraphicsFlag(false, true);
            graphics_pass();
            // Both flags go back on before the tables, because the drawings inside cells are
            // written through this same object and would otherwise lose their text boxes.
            graphics.SetTextAndGraphicsFlag(true, true);
            if (graphics.next_id != noted) {
                ++graphics.layer_index;
                m_graphicsLayer = true;
            }
        }
        COmniTable tables;
        tables.Init(m_wrapper, &m_writer, m_doc->m_pageSetup, m_doc->m_fonts, &m_doc->m_conversions, page,
                    separate);
        tables.ProcessTables(record->m_tables, graphics);
        // Tables are judged by their number on the page, not by the IDs used.
        if (separate && record->m_tables.GetTableCount() != 0) m_tableLayer = true;
    }
    m_writer.Close(omni::kArray);
}

void COmniGraffle::BuildOmniPostGeneralInfo() {
    const long n = static_cast<long>(m_images.names.size());
    if (n >= 1) {
        m_writer.KeyInteger("ImageCounter", static_cast<double>(n));
        m_writer.Key("ImageLinkBack");
        m_writer.Open(omni::kArray);
        // One empty dictionary for each image keeps ImageLinkBack as long as ImageList: three
        // pictures give three entries in both.
        for (long i = 0; i < n; ++i) m_writer.Empty(omni::kDict);
        m_writer.Close(omni::kArray);
        m_writer.Key("ImageList");
        m_writer.Open(omni::kArray);
        for (const std::string& name : m_images.names) m_writer.ValueString(name);
        m_writer.Close(omni::kArray);
    } else {
        // Without pictures the counter is written as 1, not 0, and both image arrays are left out.
        m_writer.KeyInteger("ImageCounter", 1);
    }
    const CPageSetup& s = m_doc->m_pageSetup;
    m_writer.Key("WindowInfo");
    m_writer.Open(omni::kDict);
    m_writer.KeyInteger("CurrentSheet", 0);
    // The window is larger than the page by fixed amounts: with m_right 612 and m_bottom 792 its
    // size is 747 by 946.
    WriteIntegerRect("Frame", 88, 101, s.m_right + 135, s.m_bottom + 154);
    m_writer.KeyString("ListView", "YES");
    m_writer.KeyString("RightSidebar", "NO");
    m_writer.KeyString("ShowRuler", "YES");
    m_writer.KeyString("Sidebar", "YES");
    m_writer.KeyInteger("OutlineWidth", 142);
    m_writer.KeyInteger("SidebarWidth", 120);
    WriteIntegerRect("VisibleRegion", s.m_left, s.m_top, s.m_right, s.m_bottom);
    m_writer.KeyReal("Zoom", 1, true);
    m_writer.Close(omni::kDict);
}
