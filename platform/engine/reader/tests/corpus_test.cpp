// Every corpus document reads (or fails with a clear code), and the words
// we deliver are the words pdftotext finds in the same file.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "reader/layout.h"
#include "reader/reader.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

std::string password_for(const fs::path& p) {
    return p.filename().string().rfind("005-", 0) == 0 ? "openpassword" : "";
}

std::string all_text(const reader::document_model& doc) {
    // The running header and footer are delivered once, in their areas.
    reader::page_model heads;
    for (const auto* list : {&doc.header, &doc.footer})
        for (const auto& p : *list) {
            heads.flow.push_back({reader::flow_kind::paragraph, int(heads.paragraphs.size()), 0});
            heads.paragraphs.push_back(p);
        }
    std::string s = reader::page_text(heads);
    for (const auto& p : doc.pages) s += reader::page_text(p);
    return s;
}

// Files whose map hangs a word on a glyph of another word as well as on its
// own: pdftotext reads the word twice, the text holds each of the line's
// words once a page.
const std::string kHabibi = "\xd8\xad\xd9\x8e\xd8\xa8\xd9\x8a\xd8\xa8\xd9\x8a";  // in Arabic
const std::map<std::string, std::vector<std::string>> kTwiceInReference = {
    {"015-arabic_habibi.pdf", {"habibi", kHabibi}},
    {"015-arabic_habibi-oneline-cmap.pdf", {"habibi", kHabibi}},
    {"015-arabic_habibi-rotated.pdf", {"habibi", kHabibi}},
};

size_t count_of(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) n++;
    return n;
}

TEST(CorpusTest, EveryDocumentReadsAndKeepsPdftotextWords) {
    int files = 0;
    double ref_words = 0, found_words = 0;
    for (const char* sub : {"samples", "tables"}) {
        for (const auto& e : fs::directory_iterator(testkit::corpus() / sub)) {
            if (e.path().extension() != ".pdf") continue;
            SCOPED_TRACE(e.path().filename().string());
            reader::read_request req;
            req.password = password_for(e.path());
            reader::document_model doc;
            std::string msg;
            long rc = reader::read_document(e.path().string(), req, doc, &msg);
            if (fs::file_size(e.path()) == 0) {
                EXPECT_NE(rc, 0);
                EXPECT_FALSE(msg.empty());
                continue;
            }
            ASSERT_EQ(rc, 0) << msg;
            EXPECT_TRUE(doc.skipped_pages.empty());
            files++;
            const testkit::WordRecall measured = testkit::word_recall(e.path(), all_text(doc), req.password);
            ASSERT_TRUE(measured.measured) << measured.report;
            const double recall = measured.recall, n = measured.words;
            ref_words += n;
            found_words += n * recall;
            if (auto twice = kTwiceInReference.find(e.path().filename().string());
                twice != kTwiceInReference.end()) {
                for (const std::string& word : twice->second)
                    EXPECT_EQ(count_of(all_text(doc), word), doc.pages.size()) << word;
                continue;
            }
            // Single documents may lose a word or two (right-to-left text);
            // a large loss on one file is a fault of its own.
            EXPECT_GE(recall, n < 30 ? 0.5 : 0.95);
        }
    }
    EXPECT_GT(files, 40);
    double recall = ref_words > 0 ? found_words / ref_words : 1;
    std::printf("corpus word recall against pdftotext: %.4f over %.0f words\n", recall, ref_words);
    EXPECT_GE(recall, 0.97);
}

std::map<std::string, int> words_of(const std::string& text) {
    std::map<std::string, int> words;
    std::string w;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80))
            w += c;
        else if (!w.empty()) {
            words[w]++;
            w.clear();
        }
    }
    return words;
}

// The forms: field values without an appearance of their own (012) are
// read, each once; text a widget's appearance draws over the page's own
// (010's button) is read once. Word for word what pdftotext finds.
TEST(CorpusTest, FormFilesReadEveryWordOnce) {
    testkit::TempDir tmp("tvreader");
    for (const char* name :
         {"012-libreoffice-form_libreoffice-form.pdf", "010-pdflatex-forms_pdflatex-forms.pdf"}) {
        SCOPED_TRACE(name);
        fs::path pdf = testkit::corpus() / "samples" / name, ref = tmp.path() / "ref.txt";
        reader::document_model doc;
        ASSERT_EQ(reader::read_document(pdf.string(), {}, doc), 0);
        testkit::run("pdftotext -q '" + pdf.string() + "' '" + ref.string() + "'");
        std::ifstream in(ref);
        std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(words_of(all_text(doc)), words_of(expected));
    }
}

// Forms whose pages draw a frame around each field: with the fields as
// controls, the frames stay drawings around them (where the controls
// stand), never a table of empty cells in the flow away from them.
TEST(CorpusTest, FieldFramesMakeNoTable) {
    for (const char* name : {"samples/012-libreoffice-form_libreoffice-form.pdf", "real/bug1883609.pdf"}) {
        SCOPED_TRACE(name);
        reader::read_request req;
        req.fields = true;
        reader::document_model doc;
        ASSERT_EQ(reader::read_document((testkit::corpus() / name).string(), req, doc), 0);
        ASSERT_EQ(doc.pages.size(), 1u);
        const reader::page_model& page = doc.pages[0];
        ASSERT_FALSE(page.fields.empty());
        EXPECT_TRUE(page.tables.empty()) << page.tables.size() << " tables";
        EXPECT_FALSE(page.drawings.empty());
    }
}

// A check box or radio button comes with its own box: the page's outline of
// it in the same place (012 draws a square or a circle around each) is left
// out, so that one frame shows.
TEST(CorpusTest, BoxFieldsKeepNoDrawnOutline) {
    reader::read_request req;
    req.fields = true;
    reader::document_model doc;
    ASSERT_EQ(
        reader::read_document(
            (testkit::corpus() / "samples/012-libreoffice-form_libreoffice-form.pdf").string(), req, doc),
        0);
    ASSERT_EQ(doc.pages.size(), 1u);
    const reader::page_model& page = doc.pages[0];
    auto outlined = [&](const reader::rect& b) {
        for (const reader::drawing& d : page.drawings)
            for (const reader::shape& s : d.shapes)
                if (std::fabs(s.box.x0 - b.x0) <= 2.5f && std::fabs(s.box.y0 - b.y0) <= 2.5f &&
                    std::fabs(s.box.x1 - b.x1) <= 2.5f && std::fabs(s.box.y1 - b.y1) <= 2.5f)
                    return true;
        return false;
    };
    int boxes = 0;
    for (const reader::form_field& f : page.fields) {
        SCOPED_TRACE(f.name);
        if (f.kind == 21 || f.kind == 22) {
            boxes++;
            EXPECT_FALSE(outlined(f.box));
        }
    }
    EXPECT_EQ(boxes, 4);
}

// The two-column file reads column after column: the left column ends
// before the right one begins, and the page number comes last.
TEST(CorpusTest, TwoColumnFileReadsInColumnOrder) {
    reader::document_model doc;
    ASSERT_EQ(
        reader::read_document(
            (testkit::corpus() / "samples" / "026-latex-multicolumn_multicolumn.pdf").string(), {}, doc),
        0);
    ASSERT_FALSE(doc.pages.empty());
    std::string text = reader::page_text(doc.pages[0]);
    const char* marks[] = {"Two-Column Document",        "Abstract",           "This is a sample document",
                           "Lorem ipsum dolor sit amet", "dignissim rutrum",   "Nam dui ligula",
                           "pellentesque ante",          "Quisque ullamcorper"};
    size_t at = 0;
    for (const char* m : marks) {
        size_t found = text.find(m, at);
        ASSERT_NE(found, std::string::npos) << "\"" << m << "\" missing or out of order";
        at = found;
    }
    // The paragraph that runs from the foot of the left column on to the
    // head of the right one is one paragraph.
    EXPECT_NE(text.find("Donec nonummy pellentesque ante."), std::string::npos);
}

// An exam page: rows of numbered choices at tab stops read as one line
// each, the choices in order (not as columns of items run together), and
// a formula's drawn signs inside a line do not cut its paragraph.
TEST(CorpusTest, ChoiceRowsReadAsLines) {
    reader::document_model doc;
    ASSERT_EQ(reader::read_document((testkit::corpus() / "real" / "issue13211.pdf").string(), {}, doc), 0);
    ASSERT_FALSE(doc.pages.empty());
    const std::string text = reader::page_text(doc.pages[0]);
    auto line_of = [&](const std::string& start) {
        size_t at = text.find(start);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string rows[][3] = {{"1. cos 30", "\t2. cos 72", "\t3. cos 102"},
                                   {"4. cos 144", "\t5. cos 174", ""},
                                   {"1. 49 ", "\t2. 56 ", "\t5. 98 "}};
    for (const auto& row : rows) {
        const std::string line = line_of(row[0]);
        ASSERT_FALSE(line.empty()) << row[0];
        for (const std::string& part : row) EXPECT_NE(line.find(part), std::string::npos) << line;
    }
    // The question's first line goes on past the bars of |u . v|.
    const std::string first = line_of("\xE0\xB9\x80\xE0\xB8\xA7\xE0\xB8\x81");  // its first word
    EXPECT_NE(first.find("\xE0\xB8\x81\xE0\xB8\xB1\xE0\xB8\x9A 2"), std::string::npos) << first;
}

// Three short columns with notes at their feet over a full-width table:
// column after column, then the table's caption; the middle column is
// set against its own edges (its lines make one paragraph), and the
// space above a column's notes is the gap over them, not the distance
// from the column's head.
TEST(CorpusTest, ThreeColumnsOverATableReadInColumnOrder) {
    reader::document_model doc;
    ASSERT_EQ(reader::read_document((testkit::corpus() / "tables" / "us-001.pdf").string(), {}, doc), 0);
    ASSERT_FALSE(doc.pages.empty());
    const reader::page_model& page = doc.pages[0];
    std::string text = reader::page_text(page);
    const char* marks[] = {"quarters had a disability",
                           "would likely be larger",
                           "HIGHLIGHTS",
                           "303.9 million in the civilian",
                           "had a severe disability (Table 1)",
                           "Table 1.",
                           "Prevalence of Disability for Selected Age Groups"};
    size_t at = 0;
    for (const char* m : marks) {
        size_t found = text.find(m, at);
        ASSERT_NE(found, std::string::npos) << "\"" << m << "\" missing or out of order";
        at = found;
    }
    EXPECT_NE(text.find("303.9 million in the civilian noninstitutionalized population had a disability"),
              std::string::npos);
    // The list item at the first column's foot goes on at the head of the
    // second and the third: one paragraph.
    bool second_column = false;
    for (const reader::flow_item& f : page.flow) {
        if (f.kind != reader::flow_kind::paragraph) continue;
        const reader::paragraph& p = page.paragraphs[size_t(f.index)];
        EXPECT_LT(p.space_before, 30.0f) << f.index;
        std::string t;
        for (const reader::glyph& g : reader::joined_glyphs(p)) t.push_back(g.c < 128 ? char(g.c) : '?');
        if (t.find("Approximately 56.7 million people (18.7 percent) of the 303.9 million") !=
            std::string::npos)
            second_column = t.find("had a severe disability (Table 1)") != std::string::npos;
    }
    EXPECT_TRUE(second_column);
    // The notes at the feet of the columns are the page's footnotes.
    EXPECT_EQ(page.notes.size(), 3u);
    // On the third page, three columns under a table, with notes at the
    // feet of the first two: the text runs on from column to column past
    // the notes.
    ASSERT_GE(doc.pages.size(), 3u);
    std::string third = reader::page_text(doc.pages[2]);
    EXPECT_NE(third.find("included, the disability rates for older age groups"), std::string::npos);
    EXPECT_NE(third.find("for males and females, and for different"), std::string::npos);
    EXPECT_EQ(doc.pages[2].notes.size(), 4u);
    // On the second page, two columns of bullets under the figure that
    // spans them, in the left one of the page's columns: they stand side by
    // side, the left one's text first, and the page keeps its two columns.
    const reader::page_model& second = doc.pages[1];
    const reader::table* bullets = nullptr;
    for (const reader::table& t : second.tables)
        if (t.borders.empty() && t.cols() == 2) bullets = &t;
    ASSERT_NE(bullets, nullptr);
    ASSERT_EQ(bullets->cells.size(), 2u);
    auto cell_text = [](const reader::table_cell& c) {
        std::string out;
        for (const reader::paragraph& p : c.paragraphs)
            for (const reader::glyph& g : reader::joined_glyphs(p))
                out.push_back(g.c < 128 ? char(g.c) : '?');
        return out;
    };
    EXPECT_NE(cell_text(bullets->cells[0]).find("Four in 10 individuals"), std::string::npos);
    EXPECT_NE(cell_text(bullets->cells[1]).find("At 10.8 percent"), std::string::npos);
    EXPECT_EQ(reader::columns_of(second).n, 2);
}

struct bad_case {
    const char* name;
    std::string bytes;
    long code;
};

// Bad input gets a code and a message, never a crash or a half model.
TEST(CorpusTest, BadInputFailsWithACode) {
    testkit::TempDir tmp("tvreader");
    std::ifstream in(testkit::corpus() / "samples" / "004-pdflatex-4-pages_pdflatex-4-pages.pdf",
                     std::ios::binary);
    std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(pdf.size(), 1000u);
    const bad_case cases[] = {
        {"empty.pdf", "", reader_err::kNotThisReader},
        {"text.pdf", "hello, this is not a PDF at all\n", reader_err::kNotThisReader},
        {"header-only.pdf", "%PDF-1.4\n", reader_err::kUndecodable},
        {"garbage.pdf", "%PDF-1.4\n" + std::string(4000, '\x07'), reader_err::kUndecodable},
    };
    for (const bad_case& c : cases) {
        fs::path p = tmp.path() / c.name;
        std::ofstream(p, std::ios::binary) << c.bytes;
        reader::document_model doc;
        std::string msg;
        EXPECT_EQ(reader::read_document(p.string(), {}, doc, &msg), c.code) << c.name;
        EXPECT_FALSE(msg.empty()) << c.name;
        EXPECT_TRUE(doc.pages.empty()) << c.name;
    }
    // A truncated file either reads what survives or fails with a code.
    for (size_t cut : {pdf.size() / 3, pdf.size() / 2, pdf.size() - 100}) {
        fs::path p = tmp.path() / "cut.pdf";
        std::ofstream(p, std::ios::binary) << pdf.substr(0, cut);
        reader::document_model doc;
        long rc = reader::read_document(p.string(), {}, doc);
        if (rc == 0)
            EXPECT_FALSE(doc.pages.empty());
        else
            EXPECT_TRUE(doc.pages.empty());
    }
    reader::document_model doc;
    EXPECT_EQ(reader::read_document((tmp.path() / "absent.pdf").string(), {}, doc),
              reader_err::kFileNotFound);
}

TEST(CorpusTest, PasswordIsNeededAndChecked) {
    fs::path p =
        testkit::corpus() / "samples" / "005-libreoffice-writer-password_libreoffice-writer-password.pdf";
    struct {
        const char* password;
        long code;
    } cases[] = {{"", reader_err::kPasswordMissing},
                 {"wrong", reader_err::kPasswordWrong},
                 {"openpassword", 0},
                 {"permissionpassword", 0}};
    for (const auto& c : cases) {
        reader::read_request req;
        req.password = c.password;
        reader::document_model doc;
        EXPECT_EQ(reader::read_document(p.string(), req, doc), c.code) << c.password;
    }
    reader::document_info info;
    std::vector<reader::font_info> fonts;
    EXPECT_EQ(reader::read_document_info(p.string(), "", info, fonts), reader_err::kPasswordMissing);
    ASSERT_EQ(reader::read_document_info(p.string(), "openpassword", info, fonts), 0);
    EXPECT_TRUE(info.encrypted);
    EXPECT_EQ(info.page_count, 1);
}

TEST(CorpusTest, DocumentInformationComesFromTheFile) {
    reader::document_info info;
    std::vector<reader::font_info> fonts;
    ASSERT_EQ(
        reader::read_document_info(
            (testkit::corpus() / "samples" / "024-annotations_annotated_pdf.pdf").string(), "", info, fonts),
        0);
    EXPECT_EQ(info.title, "Annotated PDF");
    EXPECT_EQ(info.creator, "created by Martin Thoma");
    EXPECT_EQ(info.producer, "produced by FPDF2");
    EXPECT_NEAR(info.version, 1.6, 0.01);
    EXPECT_NEAR(info.page_width, 595.3, 0.5);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].name, "Helvetica");
    EXPECT_TRUE(fonts[0].missing);  // a standard font, not embedded
}

TEST(CorpusTest, PageRangeAndProgressWithCancel) {
    fs::path p = testkit::corpus() / "samples" / "004-pdflatex-4-pages_pdflatex-4-pages.pdf";
    reader::read_request req;
    req.first_page = 2;
    req.last_page = 3;
    std::vector<int> seen;
    req.progress = [&](int page) {
        seen.push_back(page);
        return true;
    };
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(p.string(), req, doc), 0);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].number, 1);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));

    req.first_page = 5;
    req.last_page = 6;
    EXPECT_EQ(reader::read_document(p.string(), req, doc), reader_err::kPageRange);

    req.first_page = 1;
    req.last_page = 0;
    req.progress = [](int page) { return page < 2; };
    EXPECT_EQ(reader::read_document(p.string(), req, doc), reader_err::kCancelled);
    EXPECT_TRUE(doc.pages.empty());
}

TEST(CorpusTest, LinksAnnotationsAndPictures) {
    reader::document_model doc;
    ASSERT_EQ(reader::read_document(
                  (testkit::corpus() / "samples" / "024-annotations_annotated_pdf.pdf").string(), {}, doc),
              0);
    ASSERT_EQ(doc.pages.size(), 1u);
    bool note = false;
    for (const auto& l : doc.pages[0].links)
        note |= l.kind == 1 && l.contents == "This is a text annotation.";
    EXPECT_TRUE(note);

    ASSERT_EQ(reader::read_document(
                  (testkit::corpus() / "samples" / "016-libre-office-link_libre-office-link.pdf").string(),
                  {}, doc),
              0);
    bool uri = false;
    for (const auto& l : doc.pages[0].links) uri |= l.kind == 0 && l.uri.rfind("http", 0) == 0;
    EXPECT_TRUE(uri);

    ASSERT_EQ(
        reader::read_document(
            (testkit::corpus() / "samples" / "003-pdflatex-image_pdflatex-image.pdf").string(), {}, doc),
        0);
    ASSERT_FALSE(doc.pages[0].pictures.empty());
    const auto& pic = doc.pages[0].pictures[0];
    EXPECT_GT(pic.pixel_width, 0);
    ASSERT_GT(pic.bytes.size(), 8u);
    bool png = pic.bytes[1] == 'P' && pic.bytes[2] == 'N' && pic.bytes[3] == 'G';
    bool jpeg = pic.bytes[0] == 0xFF && pic.bytes[1] == 0xD8;
    EXPECT_TRUE(png || jpeg);
}

}  // namespace

namespace {

// The server reads several documents at once: each read has its own
// context, and the results match a read on its own.
TEST(CorpusTest, ConcurrentReadsAgree) {
    const char* files[] = {"004-pdflatex-4-pages_pdflatex-4-pages.pdf",
                           "026-latex-multicolumn_multicolumn.pdf",
                           "011-google-doc-document_google-doc-document.pdf", "021-pdfa_crazyones-pdfa.pdf"};
    std::vector<std::string> alone, together(4);
    for (const char* f : files) {
        reader::document_model doc;
        ASSERT_EQ(reader::read_document((testkit::corpus() / "samples" / f).string(), {}, doc), 0);
        alone.push_back(reader::dump_model(doc));
    }
    std::vector<std::thread> threads;
    for (int round = 0; round < 2; round++) {
        threads.clear();
        for (size_t i = 0; i < 4; i++)
            threads.emplace_back([&, i]() {
                reader::document_model doc;
                if (reader::read_document((testkit::corpus() / "samples" / files[i]).string(), {}, doc) == 0)
                    together[i] = reader::dump_model(doc);
            });
        for (auto& t : threads) t.join();
        for (size_t i = 0; i < 4; i++) EXPECT_EQ(together[i], alone[i]) << files[i];
    }
}

}  // namespace

namespace {

// An XPS document (made here: a page with one line of text and one rule)
// reads like a PDF.
TEST(CorpusTest, XpsDocumentReads) {
    testkit::TempDir tmp("tvreader");
    fs::path xps = tmp.path() / "page.xps";
    std::string script = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="utf-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="fdseq" ContentType="application/vnd.ms-package.xps-fixeddocumentsequence+xml"/><Default Extension="fdoc" ContentType="application/vnd.ms-package.xps-fixeddocument+xml"/><Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/><Default Extension="ttf" ContentType="application/vnd.ms-opentype"/></Types>')
z.writestr('_rels/.rels', '<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Type="http://schemas.microsoft.com/xps/2005/06/fixedrepresentation" Target="/doc.fdseq" Id="R0"/></Relationships>')
z.writestr('doc.fdseq', '<FixedDocumentSequence xmlns="http://schemas.microsoft.com/xps/2005/06"><DocumentReference Source="/doc.fdoc"/></FixedDocumentSequence>')
z.writestr('doc.fdoc', '<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06"><PageContent Source="/p1.fpage"/></FixedDocument>')
z.writestr('p1.fpage', '<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="816" Height="1056" xml:lang="en-US"><Glyphs FontUri="/font.ttf" FontRenderingEmSize="16" OriginX="96" OriginY="120" UnicodeString="Hello from an XPS page" Fill="#FF000000"/><Path Data="M 96,140 L 500,140" Stroke="#FF000000" StrokeThickness="1"/></FixedPage>')
z.write(sys.argv[2], 'font.ttf')
z.close()
)PY";
    fs::path py = tmp.path() / "make_xps.py";
    std::ofstream(py) << script;
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu font to embed";
    testkit::run("/usr/bin/python3 '" + py.string() + "' '" + xps.string() + "' " + font);
    ASSERT_TRUE(fs::exists(xps));
    reader::document_model doc;
    std::string msg;
    ASSERT_EQ(reader::read_document(xps.string(), {}, doc, &msg), 0) << msg;
    EXPECT_TRUE(doc.info.is_xps);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_NEAR(doc.pages[0].width, 612, 0.5);  // 816 units of 1/96 inch
    EXPECT_NE(reader::page_text(doc.pages[0]).find("Hello from an XPS page"), std::string::npos);
    ASSERT_EQ(doc.pages[0].drawings.size(), 1u);
    EXPECT_LT(doc.pages[0].drawings[0].box.height(), 2.0f);  // a rule of 0.75 point
}

}  // namespace
