// Form fields on a made-up page: the values a viewer would show are read as
// text at their widgets, once; what is not shown stays out; damaged fields
// cost only themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reader/reader.h"
#include "testkit/pdf.h"

namespace {

// A one-page PDF with a correct cross-reference table; `widgets` are the
// bodies of the page's widget annotations (objects 10 on), `rotate` the
// page's rotation.
std::string make_form(const std::vector<std::string>& widgets, int rotate) {
    std::vector<std::string> objs(10 + widgets.size());
    std::string refs;
    for (size_t i = 0; i < widgets.size(); i++) {
        objs[10 + i] = "<< /Type /Annot /Subtype /Widget /P 3 0 R " + widgets[i] + " >>";
        refs += std::to_string(10 + i) + " 0 R ";
    }
    objs[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + refs +
              "] /DR << /Font << /Helv 5 0 R >> >> /DA (/Helv 0 Tf 0 g) /NeedAppearances true >> >>";
    objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objs[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
              " /Resources << /Font << /Helv 5 0 R >> >> /Contents 4 0 R /Annots [" + refs + "] >>";
    std::string content = "BT /Helv 12 Tf 72 720 Td (Application form) Tj ET";
    objs[4] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    objs[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    std::string ap = "BT /Helv 10 Tf 2 6 Td (Erin) Tj ET";
    objs[6] =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 150 20] /Resources << /Font << /Helv 5 0 R >> >> "
        "/Length " +
        std::to_string(ap.size()) + " >>\nstream\n" + ap + "\nendstream";
    std::string empty_ap = "/Tx BMC EMC";
    objs[7] = "<< /Type /XObject /Subtype /Form /BBox [0 0 150 20] /Length " +
              std::to_string(empty_ap.size()) + " >>\nstream\n" + empty_ap + "\nendstream";
    objs[8] = "<< /T (group) /FT /Tx /V (Inherited) /DA (/Helv 10 Tf 0 g) >>";
    objs[9] = "null";

    return testkit::pdf_from_objects(objs);
}

// Reads a one-page form, its fields as controls or as the text of their
// values.
::testing::AssertionResult read_form(const std::string& pdf, bool as_controls, reader::document_model& doc) {
    reader::read_request req;
    req.fields = as_controls;
    std::string msg;
    if (reader::read_document_memory(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), "pdf",
                                     req, doc, &msg) != 0)
        return ::testing::AssertionFailure() << msg;
    if (doc.pages.size() != 1) return ::testing::AssertionFailure() << doc.pages.size() << " pages";
    return ::testing::AssertionSuccess();
}

size_t count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) n++;
    return n;
}

// Widgets with an appearance that holds no text (/AP 7 0 R), as a form
// filler leaves them: what they show is up to the reader.
const std::vector<std::string> kWidgets = {
    // Shown: a text field, a multi-line one, a combo box, a list box, a
    // kid that takes its type and value from its parent field.
    "/FT /Tx /Rect [72 650 272 670] /T (name) /V (Carol Smith) /AP << /N 7 0 R >> /DA (/Helv 9 Tf 0 0 1 rg)",
    "/FT /Tx /Ff 4096 /Rect [72 560 272 620] /T (notes) /V (first line\\nsecond line) /AP << /N 7 0 R >>",
    "/FT /Ch /Ff 131072 /Rect [300 650 450 670] /T (pick) /V (Dana) /Opt [(Dana) (Olga)] /AP << /N 7 0 R >>",
    "/FT /Ch /Rect [300 480 450 540] /T (list) /V [(Uno) (Tres)] /Opt [(Uno) (Dos) (Tres)] /AP << /N 7 0 R "
    ">>",
    "/Rect [72 300 272 320] /Parent 8 0 R /AP << /N 7 0 R >>",
    // Not shown: passwords (with an appearance and without), a hidden
    // field, a check box.
    "/FT /Tx /Ff 8192 /Rect [72 500 272 520] /T (pw) /V (secretword) /AP << /N 7 0 R >>",
    "/FT /Tx /Ff 8192 /Rect [72 220 272 240] /T (pw2) /V (secretword) /DA (/Helv 10 Tf 0 g)",
    "/FT /Tx /F 2 /Rect [72 460 272 480] /T (hid) /V (Hiddenvalue) /AP << /N 7 0 R >>",
    "/FT /Btn /Rect [72 420 84 432] /T (tick) /V /Yes /AS /Yes",
    // Drawn by their own appearance (one of the file, one MuPDF makes for
    // a widget without any): read once, from the page.
    "/FT /Tx /Rect [300 560 450 580] /T (who) /V (Erin) /AP << /N 6 0 R >> /DA (/Helv 10 Tf 0 g)",
    "/FT /Tx /Rect [300 600 450 620] /T (city) /V (Zurich) /DA (/Helv 10 Tf 0 g)",
    // Damaged: no rectangle, odd values, broken appearance strings.
    "/FT /Tx /T (bad1) /V (Norect) /AP << /N 7 0 R >> /DA (Tf Tf /)",
    "/FT /Tx /Rect [72 380 272 400] /T (bad2) /V 42 /AP << /N 7 0 R >> /DA (/Nofont x Tf 1 2 3 4 5 6 7 k)",
    "/FT /Ch /Rect [72 340 272 360] /T (bad3) /V [1 /N (Vic)] /Opt 5 /AP << /N 7 0 R >> /DA ()",
    "/FT /Tx /Rect [72 260 272 280] /T (bad4) /V (Size) /AP << /N 7 0 R >> /DA (/Helv 1e30 Tf)",
};

TEST(FormFields, ShownValuesAreReadOnceAtTheirWidgets) {
    for (int rotate : {0, 90}) {
        SCOPED_TRACE(rotate);
        std::string pdf = make_form(kWidgets, rotate);
        reader::document_model doc;
        ASSERT_TRUE(read_form(pdf, false, doc));
        std::string text = reader::page_text(doc.pages[0]);
        for (const char* once : {"Application form", "Carol Smith", "first line", "second line", "Dana",
                                 "Uno", "Tres", "Zurich", "Erin", "Inherited"})
            EXPECT_EQ(count(text, once), 1u) << once << " in:\n" << text;
        for (const char* never : {"Olga", "Dos", "secretword", "Hiddenvalue", "Yes"})
            EXPECT_EQ(count(text, never), 0u) << never << " in:\n" << text;

        // The field's own font size and colour, and the font its
        // appearance names.
        bool seen = false;
        for (const auto& para : doc.pages[0].paragraphs)
            for (const auto& line : para.lines)
                if (!line.glyphs.empty() && line.glyphs[0].c == U'C') {
                    seen = true;
                    EXPECT_FLOAT_EQ(line.glyphs[0].size, 9.0f);
                    EXPECT_EQ(line.glyphs[0].rgb, 0x0000FFu);
                    ASSERT_LT(size_t(line.glyphs[0].font), doc.fonts.size());
                    EXPECT_EQ(doc.fonts[size_t(line.glyphs[0].font)].name, "Helvetica");
                    EXPECT_EQ(line.horizontal, rotate == 0);
                }
        EXPECT_TRUE(seen);
    }
}

// A comb field read as the text of its value: its letters one word, each
// in the middle of its cell, spaced to the next one (whether the field's
// appearance drew them, one line each, or the reader sets them itself).
TEST(FormFields, CombFieldLettersStandInTheirCellsAsOneWord) {
    const char* comb =
        "/FT /Tx /Ff 16777216 /MaxLen 6 /Rect [72 340 192 360] /T (code) /V (AB12) /DA (/Helv 10 Tf 0 g)";
    for (const char* appearance : {"", " /AP << /N 7 0 R >>"}) {
        SCOPED_TRACE(appearance);
        reader::document_model doc;
        ASSERT_TRUE(read_form(make_form({std::string(comb) + appearance}, 0), false, doc));
        const reader::text_line* code = nullptr;
        for (const auto& para : doc.pages[0].paragraphs)
            for (const auto& line : para.lines)
                if (line.glyphs.size() >= 2 && line.glyphs[0].c == U'A' && line.glyphs[1].c == U'B')
                    code = &line;
        ASSERT_NE(code, nullptr) << reader::page_text(doc.pages[0]);
        ASSERT_EQ(code->glyphs.size(), 4u) << reader::page_text(doc.pages[0]);
        const std::u32string letters = U"AB12";
        for (size_t k = 0; k < 4; k++) {
            SCOPED_TRACE(k);
            const reader::glyph& g = code->glyphs[k];
            EXPECT_EQ(g.c, letters[k]);
            // The letter's own width, its box less its spacing: its middle
            // in the middle of cell k (cells of 20 points).
            const float middle = g.box.x0 + (g.box.x1 - g.box.x0 - g.spacing) / 2;
            EXPECT_NEAR(middle, 72 + 20 * float(k) + 10, 0.6f);
            if (k + 1 < 4) {
                EXPECT_GT(g.spacing, 5.0f);
                EXPECT_NEAR(g.box.x1, code->glyphs[k + 1].box.x0, 0.01f);
            }
        }
    }
}

// Asked for as controls, the fields come with their kinds and values, the
// text of their appearances stays out of the page, and a password's value
// never leaves the document.
TEST(FormFields, ControlsCarryKindsAndValuesInsteadOfText) {
    std::vector<std::string> widgets = kWidgets;
    widgets.push_back(
        "/FT /Btn /Ff 65536 /Rect [300 420 380 440] /T (send) /MK << /CA (Send it) >> "
        "/A << /S /SubmitForm >>");
    widgets.push_back(
        "/FT /Btn /Ff 32768 /Rect [100 420 112 432] /T (size) /V /Off /AS /Off "
        "/AP << /N << /Big 7 0 R /Off 7 0 R >> >>");
    widgets.push_back(
        "/FT /Ch /Ff 2097152 /Rect [300 380 450 400] /T (many) /V [(B) (C)] /Opt [(A) (B) (C)]");
    // Comb fields: one letter to each of MaxLen cells (a multi-line field
    // or one without MaxLen has none).
    widgets.push_back(
        "/FT /Tx /Ff 29360128 /MaxLen 6 /Rect [72 340 192 360] /T (code) /V (AB12) /DA (/Cour 10 Tf 0 g)");
    widgets.push_back("/FT /Tx /Ff 16777216 /Rect [72 300 192 320] /T (nolen) /V (AB12)");
    std::string pdf = make_form(widgets, 0);
    reader::document_model doc;
    ASSERT_TRUE(read_form(pdf, true, doc));
    const std::string text = reader::page_text(doc.pages[0]);
    EXPECT_EQ(count(text, "Application form"), 1u);
    for (const char* never : {"Carol Smith", "Erin", "Zurich", "secretword", "Send it"})
        EXPECT_EQ(count(text, never), 0u) << never << " in:\n" << text;

    struct expected {
        const char* name;
        int kind;
        const char* value;
        bool checked;
        std::vector<std::string> items;
        std::vector<int> selected;
        const char* face;  // of its text, the form's default's unless its own; none for a box
    };
    const std::vector<expected> table = {
        {"name", 23, "Carol Smith", false, {}, {}, "Helvetica"},
        {"notes", 24, "first line\nsecond line", false, {}, {}, "Helvetica"},
        {"pick", 25, "Dana", false, {"Dana", "Olga"}, {0}, "Helvetica"},
        {"list", 26, "Uno", false, {"Uno", "Dos", "Tres"}, {0, 2}, "Helvetica"},
        {"group", 23, "Inherited", false, {}, {}, "Helvetica"},
        {"pw", 28, "", false, {}, {}, "Helvetica"},
        {"pw2", 28, "", false, {}, {}, "Helvetica"},
        {"tick", 22, "Yes", true, {}, {}, nullptr},
        {"who", 23, "Erin", false, {}, {}, "Helvetica"},
        {"send", 20, "", false, {}, {}, "Helvetica"},
        {"size", 21, "Big", false, {}, {}, nullptr},
        {"many", 27, "B", false, {"A", "B", "C"}, {1, 2}, "Helvetica"},
        {"code", 23, "AB12", false, {}, {}, "Courier"},
        {"nolen", 23, "AB12", false, {}, {}, "Helvetica"},
    };
    const std::vector<reader::form_field>& fields = doc.pages[0].fields;
    for (const expected& e : table) {
        SCOPED_TRACE(e.name);
        const reader::form_field* f = nullptr;
        for (const reader::form_field& g : fields)
            if (g.name == e.name) f = &g;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, e.kind);
        EXPECT_EQ(f->value, e.value);
        EXPECT_EQ(f->checked, e.checked);
        EXPECT_EQ(f->items, e.items);
        EXPECT_EQ(f->selected, e.selected);
        EXPECT_FALSE(f->box.empty());
        EXPECT_EQ(f->comb, std::string(e.name) == "code" ? 6 : 0);
        // A field names the face of its text among the document's fonts
        // (a comb field's letters are spaced by its widths).
        if (e.face != nullptr) {
            ASSERT_GE(f->font, 0);
            ASSERT_LT(size_t(f->font), doc.fonts.size());
            EXPECT_EQ(doc.fonts[size_t(f->font)].name, e.face);
        } else {
            EXPECT_EQ(f->font, -1);
        }
    }
    for (const reader::form_field& f : fields) {
        EXPECT_NE(f.name, "hid") << "a hidden field is no control";
        if (f.name == "send") {
            EXPECT_EQ(f.caption, "Send it");
            EXPECT_EQ(f.button, 1);
        }
        if (f.name == "name") {
            EXPECT_FLOAT_EQ(f.size, 9.0f);
            EXPECT_EQ(f.rgb, 0x0000FFu);
        }
    }
}

// Fields whose parent links go astray: a field that is its own parent (as
// one writer leaves its comb fields), a kid that names another field's
// widget as parent, two fields that are each other's parent. Each is read
// with its own value, nothing hangs, and no value is taken from a widget
// that is no parent.
TEST(FormFields, ParentLoopsKeepTheirFields) {
    const std::vector<std::string> widgets = {
        // Object 10: its own parent; no /DA or /Q of its own, so a lookup
        // that follows the loop finds no end.
        "/FT /Tx /Ff 16777216 /MaxLen 40 /Rect [20 650 580 670] /T (0) /V <FEFF042104230412041E0420041E0412> "
        "/Parent 10 0 R /AP << /N 7 0 R >>",
        "/FT /Tx /Rect [20 620 580 640] /T (1) /Parent 10 0 R /AP << /N 7 0 R >>",
        "/FT /Tx /Rect [20 590 280 610] /T (a) /V (Westward) /Parent 13 0 R /Kids [13 0 R] /AP << /N 7 0 R "
        ">>",
        "/FT /Tx /Rect [300 590 580 610] /T (b) /Parent 12 0 R /Kids [12 0 R] /AP << /N 7 0 R >>",
    };
    const std::string pdf = make_form(widgets, 0);
    for (bool as_controls : {false, true}) {
        SCOPED_TRACE(as_controls);
        reader::document_model doc;
        ASSERT_TRUE(read_form(pdf, as_controls, doc));
        const std::string text = reader::page_text(doc.pages[0]);
        if (!as_controls) {
            EXPECT_EQ(count(text, "СУВОРОВ"), 1u) << text;
            EXPECT_EQ(count(text, "Westward"), 2u) << text;  // b inherits it from a
            continue;
        }
        EXPECT_EQ(count(text, "СУВОРОВ"), 0u) << text;
        std::vector<std::string> values;
        for (const reader::form_field& f : doc.pages[0].fields) {
            EXPECT_EQ(f.kind, 23) << f.name;
            values.push_back(f.value);
        }
        EXPECT_EQ(values, (std::vector<std::string>{"СУВОРОВ", "", "Westward", "Westward"}));
    }
}

// A form set as a grid: each label over its own text field, two or three
// fields side by side on a row, a field across the page between them. Each
// row of labels reads as one line, the rows in the page's order, so the
// labels stay over their fields: read as a left column and a right one,
// the right one's labels came after the left one's, under the fields of
// other rows.
TEST(FormFields, LabelsOverFieldsSideBySideReadRowByRow) {
    struct field {
        float x0, x1;
        const char* label;
    };
    const std::vector<std::vector<field>> rows = {
        {{50, 290, "First name"}, {312, 562, "Last name"}},
        {{50, 290, "Email address"}, {312, 562, "Mobile phone"}},
        {{50, 562, "Street address"}},
        {{50, 290, "Town"}, {312, 422, "Postcode"}, {442, 562, "Membership number"}},
    };
    std::string content = "BT /F1 16 Tf 50 740 Td (Membership renewal) Tj ET\n";
    std::vector<std::string> objs = {"", "", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string refs;
    for (size_t r = 0; r < rows.size(); r++) {
        const int base = 700 - 44 * int(r);
        for (const field& f : rows[r]) {
            content += "BT /F1 9.5 Tf " + std::to_string(int(f.x0)) + " " + std::to_string(base) + " Td (" +
                       f.label + ") Tj ET\n";
            refs += std::to_string(objs.size()) + " 0 R ";
            objs.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (f" +
                           std::to_string(objs.size()) + ") /V (Answer) /DA (/F1 10 Tf 0 g) /Rect [" +
                           std::to_string(int(f.x0)) + " " + std::to_string(base - 20) + " " +
                           std::to_string(int(f.x1)) + " " + std::to_string(base - 3) + "] >>");
        }
    }
    content +=
        "BT /F1 9.5 Tf 50 480 Td (Please return the form to the club office by the end of August.) Tj ET\n";
    objs[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + refs + "] >> >>";
    objs[3] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R /Annots [" +
        refs + "] >>";
    objs[4] = testkit::pdf_stream("", content);
    reader::document_model doc;
    ASSERT_TRUE(read_form(testkit::pdf_from_objects(objs), true, doc));
    ASSERT_EQ(doc.pages[0].fields.size(), 8u);
    const std::string text = reader::page_text(doc.pages[0]);
    size_t at = 0;
    for (const char* row : {"First name\tLast name", "Email address\tMobile phone", "Street address",
                            "Town\tPostcode\tMembership number", "Please return"}) {
        const size_t found = text.find(row, at);
        ASSERT_NE(found, std::string::npos) << row << "\n" << text;
        at = found;
    }
}

// A form drawn in a ruled table whose check box the page draws itself over
// a white ground, its widget's appearance empty (as office programs export
// them). Read as the static form, the box stays over its ground, whether
// the ground keeps within the box's cell or runs out past the table's side
// (a lone "Latin" box was painted under such a ground, and so lost).
TEST(FormFields, StaticFormKeepsDrawnCheckBoxesOverTheirGrounds) {
    struct ground_case {
        const char* name;
        int right;  // the ground's right side; the table ends at 372
    } cases[] = {{"within its cell", 360}, {"past the table's side", 420}};
    for (const ground_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = "1 1 1 rg 296 641 " + std::to_string(c.right - 296) +
                              " 18 re f\n1 w 0 0 0 RG 300 644 11 11 re S\n"
                              "BT /F1 10 Tf 78 686 Td (Given name:) Tj 100 0 Td (Carol) Tj ET\n"
                              "BT /F1 10 Tf 78 666 Td (Family name:) Tj 100 0 Td (Smith) Tj ET\n"
                              "BT /F1 10 Tf 78 646 Td (Deutsch) Tj 238 0 Td (Latin) Tj ET\n0.5 w\n";
        for (int y : {700, 680, 660, 640})
            content += "72 " + std::to_string(y) + " m 372 " + std::to_string(y) + " l S\n";
        for (int x : {72, 172, 372})
            content += std::to_string(x) + " 640 m " + std::to_string(x) + " 700 l S\n";
        const std::vector<std::string> objs = {
            "",
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
            "/Contents 4 0 R /Annots [6 0 R] >>",
            testkit::pdf_stream("", content),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn /T (latin) /V /Off /AS /Off "
            "/Rect [300 644 311 655] /AP << /N << /Off 7 0 R >> >> >>",
            testkit::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 11 11]", "/Tx BMC EMC"),
        };
        reader::document_model doc;
        ASSERT_TRUE(read_form(testkit::pdf_from_objects(objs), false, doc));
        const reader::page_model& page = doc.pages[0];
        ASSERT_EQ(page.tables.size(), 1u);
        // Where the drawing that holds the box paints it and its ground.
        int ground = -1, box = -1;
        for (const reader::drawing& d : page.drawings) {
            int g = -1, k = -1;
            for (size_t i = 0; i < d.shapes.size(); i++) {
                const reader::shape& s = d.shapes[i];
                if (s.stroke && !s.fill && std::fabs(s.box.width() - 11) < 2 &&
                    std::fabs(s.box.height() - 11) < 2)
                    k = int(i);
                else if (s.fill && std::fabs(s.box.x1 - float(c.right)) < 1)
                    g = int(i);
            }
            if (k >= 0) ground = g, box = k;
        }
        ASSERT_GE(box, 0) << "the check box is not drawn";
        ASSERT_GE(ground, 0) << "the box is drawn apart from its ground";
        EXPECT_LT(ground, box) << "the ground is painted over the check box";
    }
}

}  // namespace
