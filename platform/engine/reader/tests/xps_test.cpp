// XPS packages as print-to-XPS drivers write them: pages of Glyphs lines
// addressing embedded faces by glyph index, fonts kept as obfuscated
// .odttf parts, the package's core properties beside the pages. The
// packages are made here with the system Python's zipfile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kSerifBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
// The name of an obfuscated font part: its GUID is the key.
const char kOdttf[] = "Resources/Fonts/4F1A2B3C-5D6E-7F80-9192-A3B4C5D6E7F8.odttf";

// A part of the package: its text, or a file copied in (font parts named
// .odttf are obfuscated with their GUID, as drivers keep them).
struct part {
    std::string name, text, file;
};

const char kFixedRepresentation[] = "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation";
const char kCoreProperties[] =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

std::string relationships(const std::vector<std::pair<std::string, std::string>>& rels) {
    std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    for (const auto& [type, target] : rels)
        s += "<Relationship Type=\"" + type + "\" Target=\"" + target + "\" Id=\"R" + std::to_string(id++) +
             "\"/>";
    return s + "</Relationships>";
}

// The parts of a package of these pages (each a FixedPage's inner XML, on
// a Letter page) under Documents/1, as a driver lays them out.
std::vector<part> package(const std::vector<std::string>& pages) {
    std::vector<part> parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"fdseq\" "
         "ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
         "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
         "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
         "<Default Extension=\"odttf\" ContentType=\"application/vnd.ms-package.obfuscated-opentype\"/>"
         "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>",
         ""},
        {"_rels/.rels", relationships({{kFixedRepresentation, "/FixedDocumentSequence.fdseq"}}), ""},
        {"FixedDocumentSequence.fdseq",
         "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
         "<DocumentReference Source=\"Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>",
         ""}};
    std::string doc = "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
    for (size_t i = 0; i < pages.size(); i++) {
        const std::string n = std::to_string(i + 1);
        doc += "<PageContent Source=\"Pages/" + n + ".fpage\"/>";
        parts.push_back({"Documents/1/Pages/" + n + ".fpage",
                         "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" "
                         "Height=\"1056\" xml:lang=\"en-US\">" +
                             pages[i] + "</FixedPage>",
                         ""});
    }
    parts.push_back({"Documents/1/FixedDocument.fdoc", doc + "</FixedDocument>", ""});
    return parts;
}

// Writes the package; false where it could not be made.
bool write_xps(const testkit::TempDir& tmp, const fs::path& xps, const std::vector<part>& parts) {
    static const char kScript[] = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
for line in open(sys.argv[2], encoding='utf-8').read().splitlines():
    name, path = line.split('\t')
    data = bytearray(open(path, 'rb').read())
    if name.endswith('.odttf'):
        guid = name.rsplit('/', 1)[-1].split('.')[0].replace('-', '')
        key = bytes(int(guid[i * 2:i * 2 + 2], 16) for i in range(16))
        for i in range(32):
            data[i] ^= key[15 - i % 16]
    z.writestr(name, bytes(data))
z.close()
)PY";
    std::string manifest;
    int n = 0;
    for (const part& p : parts) {
        const fs::path file =
            p.file.empty() ? tmp.write("part" + std::to_string(n++), p.text) : fs::path(p.file);
        manifest += p.name + "\t" + file.string() + "\n";
    }
    const fs::path script = tmp.write("make_xps.py", kScript), list = tmp.write("parts.txt", manifest);
    return testkit::run("/usr/bin/python3 " + testkit::quote(script.string()) + " " +
                        testkit::quote(xps.string()) + " " + testkit::quote(list.string()))
               .ok() &&
           fs::exists(xps);
}

// `parts` as the package `name` in `tmp`, read whole into `doc`.
void read_package(const testkit::TempDir& tmp, const std::string& name, const std::vector<part>& parts,
                  reader::document_model& doc) {
    const fs::path xps = tmp / name;
    ASSERT_TRUE(write_xps(tmp, xps, parts));
    std::string msg;
    ASSERT_EQ(reader::read_document(xps.string(), {}, doc, &msg), 0) << msg;
}

// A Glyphs line in the font part, its glyphs given by index and advance
// as a driver writes them, with the text beside them ("": none, as some
// drivers leave it).
std::string glyphs(const std::string& font, int y, const std::string& indices, const std::string& text,
                   double x = 96) {
    return "<Glyphs Fill=\"#FF000000\" FontUri=\"/Documents/1/" + font +
           "\" FontRenderingEmSize=\"16\" StyleSimulations=\"None\" OriginX=\"" + std::to_string(x) +
           "\" OriginY=\"" + std::to_string(y) + "\" Indices=\"" + indices + "\"" +
           (text.empty() ? "" : " UnicodeString=\"" + text + "\"") + "/>";
}

// "Hello" in DejaVu Sans.
const char kHello[] = "43,75.2;72,61.52;79,27.78;79,27.78;82,61.18";

// The faces a driver embeds keep the names a PDF of the same page gives
// them: MuPDF names an XPS font by its face's family and style ("DejaVu
// Sans Book"), which is no family an office program knows, and the text
// came out in Arial, squeezed to its old widths.
TEST(XpsTest, EmbeddedFacesKeepTheirFamilies) {
    if (!fs::exists(kSans) || !fs::exists(kSerifBold)) GTEST_SKIP() << "no DejaVu faces to embed";
    testkit::TempDir tmp("tvxps");
    // "Hello" and "Bold" by their glyph numbers in these two faces; the
    // second line's characters come from its face's character map.
    const std::string page =
        glyphs(kOdttf, 120, kHello, "Hello") +
        glyphs("Resources/Fonts/DejaVuSerif-Bold.ttf", 160, "37,84.52;82,66.7;79,37.99;71,69.92", "");
    std::vector<part> parts = package({page});
    parts.push_back({"Documents/1/" + std::string(kOdttf), "", kSans});
    parts.push_back({"Documents/1/Resources/Fonts/DejaVuSerif-Bold.ttf", "", kSerifBold});
    reader::document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_package(tmp, "fonts.xps", parts, doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string text = reader::page_text(doc.pages[0]);
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    EXPECT_NE(text.find("Bold"), std::string::npos) << text;
    std::set<std::string> families;
    for (const reader::font_info& f : doc.fonts) {
        families.insert(reader::font_family_name(f.name));
        if (f.name == "DejaVuSerif-Bold") {
            EXPECT_TRUE(f.bold);
        }
    }
    EXPECT_EQ(families, (std::set<std::string>{"DejaVu Sans", "DejaVu Serif"}));
}

// A driver sets a ligature on one glyph and maps the letters it stands
// for to it as a cluster of the line's text ("(3:1)" before the glyph):
// MuPDF kept only the cluster's last letter, and "office" read "oice".
TEST(XpsTest, LigaturesKeepAllTheirLetters) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "no DejaVu face to embed";
    testkit::TempDir tmp("tvxps");
    // "office flows staff" in DejaVu Sans with its ffi, fl, st and ff
    // ligatures.
    const char kIndices[] =
        "82,61.18;(3:1)5044,96.68;70,54.98;72,61.52;3,31.79;(2:1)5043,62.99;82,61.18;90,81.79;86,52.1;3,31."
        "79;"
        "(2:1)5047,86.08;68,61.28;(2:1)5041,68.9";
    std::vector<part> parts = package({glyphs(kOdttf, 120, kIndices, "office flows staff")});
    parts.push_back({"Documents/1/" + std::string(kOdttf), "", kSans});
    reader::document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_package(tmp, "ligatures.xps", parts, doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string text = reader::page_text(doc.pages[0]);
    EXPECT_NE(text.find("office flows staff"), std::string::npos) << text;
}

// A driver draws a letter by two glyphs (an accent set on its letter)
// and maps the letter to both as a cluster ("(1:2)"), or draws the accent
// by a run of its own over its letter, giving it the letter too: MuPDF
// gave each glyph the letter, and "café" read "cafée"; a right-to-left
// line's lam-alef ligature lost its lam. Each cluster's letters now come
// once; a letter repeating beside itself, in its run or the next, stays.
TEST(XpsTest, LettersDrawnBySeveralGlyphsComeOnce) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "no DejaVu face to embed";
    // DejaVu Sans: "Caf", e (72), combining acute (690), spacing acute
    // (118, set a little right of its letter's origin, over its middle),
    // " au lait"; the runs' places on a 16-unit em.
    const std::string caf = "38,69.82;68,61.28;73,35.21", e = "72,61.52";
    const std::string lait = "3,31.79;68,61.28;88,63.38;3,31.79;79,27.78;68,61.28;76,27.78;87,39.21";
    const double at_e = 96 + 166.31 * 0.16, at_acute = at_e + 2, after_e = at_e + 9.84;
    auto right_to_left = [](std::string line) {
        return line.insert(line.find(" OriginX"), " BidiLevel=\"1\"");
    };
    const struct {
        const char* name;
        std::string page;
        const char* text;
    } cases[] = {
        {"an accent in the letter's cluster",
         glyphs(kOdttf, 120, caf + ";(1:2)" + e + ";690,0;" + lait, "Caf\xC3\xA9 au lait"),
         "Caf\xC3\xA9 au lait"},
        {"two letters on two glyphs as one cluster",
         glyphs(kOdttf, 120, "(2:2)73,35.21;76,27.78;" + lait, "fi au lait"), "fi au lait"},
        {"the accent's own run after its letter's",
         glyphs(kOdttf, 120, caf + ";" + e, "Caf\xC3\xA9") +
             glyphs(kOdttf, 120, "118,0", "\xC3\xA9", at_acute) +
             glyphs(kOdttf, 120, lait, " au lait", after_e),
         "Caf\xC3\xA9 au lait"},
        {"the accent's own run before its letter's",
         glyphs(kOdttf, 120, caf, "Caf") + glyphs(kOdttf, 120, "118,0", "\xC3\xA9", at_acute) +
             glyphs(kOdttf, 120, e, "\xC3\xA9", at_e) + glyphs(kOdttf, 120, lait, " au lait", after_e),
         "Caf\xC3\xA9 au lait"},
        {"a right-to-left ligature (lam with alef)",
         right_to_left(glyphs(kOdttf, 120, "5293,83.79;(2:1)5366,59.67;5339,61.91",
                              "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 400)),
         "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
        {"a letter again beside itself, in the next run",
         glyphs(kOdttf, 120, kHello, "Hello") + glyphs(kOdttf, 120, "82,61.18", "o", 96 + 253.46 * 0.16),
         "Helloo"},
    };
    for (const auto& c : cases) {
        testkit::TempDir tmp("tvxps");
        std::vector<part> parts = package({c.page});
        parts.push_back({"Documents/1/" + std::string(kOdttf), "", kSans});
        reader::document_model doc;
        ASSERT_NO_FATAL_FAILURE(read_package(tmp, "clusters.xps", parts, doc)) << c.name;
        ASSERT_EQ(doc.pages.size(), 1u) << c.name;
        const std::string text = reader::page_text(doc.pages[0]);
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
}

// A package whose font parts are missing still gives its text (from its
// elements' characters), but MuPDF draws the glyph numbers in its Times,
// other letters of other widths, and the words came apart ("Sum m ary of
// th e q uarter"). The glyphs now stand in the face of MuPDF's whose
// widths come nearest the element's advances, each as wide as the page
// sets it.
TEST(XpsTest, LinesOfMissingFontsKeepTheirWordsAndWidths) {
    // "Summary of the quarter" in Liberation Sans, Serif and Mono, whose
    // faces are left out of the package.
    const struct {
        const char* face;
        const char* indices;
        const char* family;
    } cases[] = {
        {"sans",
         "54,66.7;88,55.62;80,83.3;80,83.3;68,55.62;85,33.3;92,50;3,27.78;82,55.62;73,27.78;3,27.78;87,27.78;"
         "75,"
         "55.62;72,55.62;3,27.78;84,55.62;88,55.62;68,55.62;85,33.3;87,27.78;72,55.62;85,33.3",
         "Arial"},
        {"serif",
         "54,55.62;88,50;80,77.78;80,77.78;68,44.38;85,33.3;92,50;3,25;82,50;73,33.3;3,25;87,27.78;75,50;72,"
         "44.38;"
         "3,25;84,50;88,50;68,44.38;85,33.3;87,27.78;72,44.38;85,33.3",
         "Times New Roman"},
        {"mono",
         "54,60.01;88,60.01;80,60.01;80,60.01;68,60.01;85,60.01;92,60.01;3,60.01;82,60.01;73,60.01;3,60.01;"
         "87,60."
         "01;75,60.01;72,60.01;3,60.01;84,60.01;88,60.01;68,60.01;85,60.01;87,60.01;72,60.01;85,60.01",
         "Courier New"},
    };
    std::string page;
    int y = 120;
    for (const auto& c : cases) {
        page += glyphs("Resources/Fonts/0C1D2E3F-4A5B-6C7D-8E9F-A0B1C2D3E4F" + std::to_string(y) + ".odttf",
                       y, c.indices, "Summary of the quarter");
        y += 60;
    }
    testkit::TempDir tmp("tvxps");
    reader::document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_package(tmp, "lost.xps", package({page}), doc));
    ASSERT_EQ(doc.pages.size(), 1u);
    std::vector<const reader::text_line*> lines;
    for (const reader::paragraph& p : doc.pages[0].paragraphs)
        for (const reader::text_line& l : p.lines) lines.push_back(&l);
    ASSERT_EQ(lines.size(), 3u) << reader::page_text(doc.pages[0]);
    for (size_t i = 0; i < 3; i++) {
        const auto& c = cases[i];
        const reader::text_line& l = *lines[i];
        EXPECT_EQ(l.text(), U"Summary of the quarter") << c.face;
        std::vector<float> advances;
        for (const char* s = strchr(c.indices, ','); s; s = strchr(s + 1, ','))
            advances.push_back(std::strtof(s + 1, nullptr));
        ASSERT_EQ(l.glyphs.size(), advances.size()) << c.face;
        // 16 units an em: 12 points.
        for (size_t g = 0; g < l.glyphs.size(); g++)
            if (l.glyphs[g].c != U' ') {
                EXPECT_NEAR(l.glyphs[g].box.width(), advances[g] / 100 * 12, 0.25)
                    << c.face << " glyph " << g;
            }
        // The family the converted document names for it.
        ASSERT_LT(size_t(l.glyphs[0].font), doc.fonts.size());
        const reader::font_info& f = doc.fonts[size_t(l.glyphs[0].font)];
        reader::font_flags flags;
        flags.mono = f.mono;
        flags.serif = f.serif;
        EXPECT_EQ(reader::office_font_family(f.name, flags, [](const std::string&) { return false; }),
                  c.family)
            << c.face << ": " << f.name;
    }
}

// The package's core properties (where its relationships say, else
// docProps/core.xml) give the document's title, author, subject, keywords
// and dates, which the converted document carries; MuPDF reads none of
// them. A package without them, or with damaged ones, reads as before.
TEST(XpsTest, CorePropertiesBecomeTheDocumentsProperties) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "no DejaVu face to embed";
    const std::string core =
        "<coreProperties xmlns=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
        "<dc:title>Jahresbericht \xC3\x9C"
        "bersicht</dc:title><dc:creator>Anna Berg</dc:creator><dc:subject>Zahlen</dc:subject>"
        "<keywords>report, 2026</keywords><dcterms:created>2026-03-31T10:20:30Z</dcterms:created>"
        "<dcterms:modified>2026-04-01T08:05+02:00</dcterms:modified></coreProperties>";
    const struct {
        const char* name;
        const char* part;  // where the properties are kept; "" none
        const char* rel;   // the relationship's target; "" none
        bool damaged;      // the part is cut short
        bool read;         // the properties come through
    } cases[] = {
        {"the usual part, named", "docProps/core.xml", "/docProps/core.xml", false, true},
        {"the usual part, not named", "docProps/core.xml", "", false, true},
        {"a part of another name", "meta/props1.xml", "/meta/props1.xml", false, true},
        {"none", "", "", false, false},
        {"named and missing", "", "/docProps/core.xml", false, false},
        {"damaged", "docProps/core.xml", "/docProps/core.xml", true, false},
    };
    for (const auto& c : cases) {
        testkit::TempDir tmp("tvxps");
        std::vector<part> parts = package({glyphs(kOdttf, 120, kHello, "Hello")});
        parts.push_back({"Documents/1/" + std::string(kOdttf), "", kSans});
        std::vector<std::pair<std::string, std::string>> rels = {
            {kFixedRepresentation, "/FixedDocumentSequence.fdseq"}};
        if (*c.rel) rels.push_back({kCoreProperties, c.rel});
        parts[1].text = relationships(rels);
        if (*c.part) parts.push_back({c.part, c.damaged ? core.substr(0, 150) : core, ""});
        const fs::path xps = tmp / "props.xps";
        ASSERT_TRUE(write_xps(tmp, xps, parts)) << c.name;

        reader::document_model doc;
        std::string msg;
        ASSERT_EQ(reader::read_document(xps.string(), {}, doc, &msg), 0) << c.name << ": " << msg;
        ASSERT_EQ(doc.pages.size(), 1u) << c.name;
        if (!c.read) {
            EXPECT_EQ(doc.info.title, "") << c.name;
            EXPECT_EQ(doc.info.created, "") << c.name;
            continue;
        }
        EXPECT_EQ(doc.info.title,
                  "Jahresbericht \xC3\x9C"
                  "bersicht")
            << c.name;
        EXPECT_EQ(doc.info.author, "Anna Berg") << c.name;
        EXPECT_EQ(doc.info.subject, "Zahlen") << c.name;
        EXPECT_EQ(doc.info.keywords, "report, 2026") << c.name;
        // In the form a PDF gives its dates, which the writers read.
        EXPECT_EQ(doc.info.created, "D:20260331102030Z") << c.name;
        EXPECT_EQ(doc.info.modified, "D:202604010805+02'00'") << c.name;
    }
}

// A word processor's XPS names its headings and points its outline and
// its links at them ("#Results"); MuPDF finds only their page, and every
// bookmark of a page stood at the page's top. Each now stands where its
// element does: a line of glyphs at its em box's top, through the
// transforms of the canvases around it, a path at its first point.
TEST(XpsTest, OutlineAndLinksGoWhereTheirElementsStand) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "no DejaVu face to embed";
    testkit::TempDir tmp("tvxps");
    auto named = [](const std::string& line, const char* name) {
        return line.substr(0, line.size() - 2) + " Name=\"" + name + "\"/>";
    };
    // Page 1: "Hello" at the top, a link to "Deep" below it. Page 2: a
    // line at 120, "Deep" at 400 inside a canvas moved down by 200 (600
    // units, 450 points: its em box's top at 438), and a named rule at 900
    // (675 points).
    const std::string page1 = glyphs(kOdttf, 120, kHello, "Hello") +
                              "<Path Data=\"M 96,300 L 400,300 400,320 96,320 Z\" Fill=\"#FF0000FF\" "
                              "FixedPage.NavigateUri=\"../FixedDocument.fdoc#Deep\"/>";
    const std::string page2 = glyphs(kOdttf, 120, kHello, "Hello") +
                              "<Canvas RenderTransform=\"1,0,0,1,0,200\">" +
                              named(glyphs(kOdttf, 400, kHello, "Hello"), "Deep") + "</Canvas>" +
                              "<Path Name=\"Rule\" Data=\"F 1 M 96,900 L 700,900\" Stroke=\"#FF000000\" "
                              "StrokeThickness=\"1\"/>";
    std::vector<part> parts = package({page1, page2});
    parts.push_back({"Documents/1/" + std::string(kOdttf), "", kSans});
    for (part& p : parts)
        if (p.name == "Documents/1/FixedDocument.fdoc")
            p.text =
                "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
                "<PageContent Source=\"Pages/1.fpage\"/><PageContent Source=\"Pages/2.fpage\">"
                "<PageContent.LinkTargets><LinkTarget Name=\"Deep\"/><LinkTarget Name=\"Rule\"/>"
                "</PageContent.LinkTargets></PageContent></FixedDocument>";
    parts.push_back({"Documents/1/_rels/FixedDocument.fdoc.rels",
                     relationships({{"http://schemas.microsoft.com/xps/2005/06/documentstructure",
                                     "Structure/DocStructure.struct"}}),
                     ""});
    parts.push_back(
        {"Documents/1/Structure/DocStructure.struct",
         "<DocumentStructure xmlns=\"http://schemas.microsoft.com/xps/2005/06/documentstructure\">"
         "<DocumentStructure.Outline><DocumentOutline xml:lang=\"en-US\">"
         "<OutlineEntry OutlineLevel=\"1\" OutlineTarget=\"../FixedDocument.fdoc#Deep\" "
         "Description=\"Deep\"/>"
         "<OutlineEntry OutlineLevel=\"2\" OutlineTarget=\"../FixedDocument.fdoc#Rule\" "
         "Description=\"Rule\"/>"
         "</DocumentOutline></DocumentStructure.Outline></DocumentStructure>",
         ""});
    reader::document_model doc;
    ASSERT_NO_FATAL_FAILURE(read_package(tmp, "outline.xps", parts, doc));
    ASSERT_EQ(doc.pages.size(), 2u);
    ASSERT_EQ(doc.outline.size(), 2u);
    EXPECT_EQ(doc.outline[0].page, 1);
    EXPECT_NEAR(doc.outline[0].y, 438, 1);
    EXPECT_EQ(doc.outline[1].page, 1);
    EXPECT_NEAR(doc.outline[1].y, 675, 1);
    ASSERT_EQ(doc.pages[0].links.size(), 1u);
    EXPECT_EQ(doc.pages[0].links[0].target_page, 1);
    EXPECT_NEAR(doc.pages[0].links[0].target_y, 438, 1);
}

// A damaged package is refused with a reason, and the converter writes
// nothing; a page that is missing or cannot be parsed costs that page
// only. A zip of no fixed pages at all (a word-processing package named
// .xps) is no XPS document, where it was called damaged beyond repair.
TEST(XpsTest, DamagedPackagesAreRefusedOrLoseOnlyTheirBadPages) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "no DejaVu face to embed";
    const std::string page = glyphs(kOdttf, 120, kHello, "Hello");
    enum { keep, drop, cut, office };
    const struct {
        const char* name;
        const char* part;  // the part dropped or cut short; "" none
        int how;
        size_t zip_bytes;  // the package cut to this length; 0 whole
        int pages_read;    // -1: refused
    } cases[] = {
        {"cut short", "", keep, 900, -1},
        {"no package relationships", "_rels/.rels", drop, 0, -1},
        {"no document sequence", "FixedDocumentSequence.fdseq", drop, 0, -1},
        {"no fixed document", "Documents/1/FixedDocument.fdoc", drop, 0, -1},
        {"every page missing", "Documents/1/Pages/", drop, 0, -1},
        {"a page missing", "Documents/1/Pages/2.fpage", drop, 0, 1},
        {"a page not XML", "Documents/1/Pages/2.fpage", cut, 0, 1},
        {"the font missing", "Documents/1/Resources/", drop, 0, 2},
        {"a word-processing package", "", office, 0, -1},
    };
    for (const auto& c : cases) {
        testkit::TempDir tmp("tvxps");
        std::vector<part> parts = package({page, page}), kept;
        parts.push_back({"Documents/1/" + std::string(kOdttf), "", kSans});
        if (c.how == office)
            parts = {parts[0],
                     {"_rels/.rels",
                      relationships({{"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                      "officeDocument",
                                      "word/document.xml"}}),
                      ""},
                     {"word/document.xml", "<w:document/>", ""}};
        for (part& p : parts) {
            const bool hit = *c.part && p.name.rfind(c.part, 0) == 0;
            if (hit && c.how == drop) continue;
            if (hit && c.how == cut) p.text = p.text.substr(0, 60);
            kept.push_back(p);
        }
        const fs::path xps = tmp / "bad.xps", docx = tmp / "bad.docx";
        ASSERT_TRUE(write_xps(tmp, xps, kept)) << c.name;
        if (c.zip_bytes) fs::resize_file(xps, c.zip_bytes);

        reader::document_model doc;
        std::string msg;
        const long rc = reader::read_document(xps.string(), {}, doc, &msg);
        const testkit::CommandResult cli = testkit::run(
            testkit::quote((testkit::bin_dir() / "tessivarox-cli").string()) + " " +
                testkit::quote(xps.string()) + " " + testkit::quote(docx.string()) + " --format docx",
            true);
        if (c.pages_read < 0) {
            EXPECT_NE(rc, 0) << c.name;
            EXPECT_FALSE(msg.empty()) << c.name;
            EXPECT_NE(cli.status, 0) << c.name;
            EXPECT_NE(cli.output.find("bad.xps"), std::string::npos) << c.name << ": " << cli.output;
            EXPECT_FALSE(fs::exists(docx)) << c.name;
            if (c.how == office) {
                EXPECT_EQ(msg, "not a PDF or XPS document") << c.name;
            }
            continue;
        }
        EXPECT_EQ(rc, 0) << c.name << ": " << msg;
        EXPECT_EQ(doc.pages.size(), size_t(c.pages_read)) << c.name;
        if (c.pages_read == 1) {
            EXPECT_EQ(doc.skipped_pages, std::vector<int>{2}) << c.name;
        }
        EXPECT_EQ(cli.status, 0) << c.name << ": " << cli.output;
        EXPECT_TRUE(fs::exists(docx)) << c.name;
    }
}

}  // namespace
