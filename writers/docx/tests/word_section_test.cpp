// The section writer: page setup and the comment attributes.
#include <gtest/gtest.h>

#include <string>

#include "docx/WordSection.h"
#include "officemodel/CAnnotation.h"
#include "officemodel/CPageSetup.h"
#include "text_fixture.h"

namespace docx_text_test {
namespace {

// Paper wider than high is said to be landscape.
TEST(WordSectionWriter, PageSizeAndMarginsFromThePrintRecordOrThePaper) {
    Document d;
    CWrapper w = d.doc.m_wrapper;
    char** records = nullptr;
    ASSERT_EQ(w.NewHandle(&records, static_cast<long>(sizeof(PrintInformation))), 0);
    // The handle's block is filled in place as a single record, matching the count of 1 set below.
    auto* print = reinterpret_cast<PrintInformation*>(*records);
    *print = PrintInformation{800, 2000, 72.5f, 36, 18, 0, 2, 3};
    d.doc.m_pageSetup.m_printInfo = reinterpret_cast<PrintInformation**>(records);
    d.doc.m_pageSetup.m_printInfoCount = 1;
    // Points become twentieths of a point: 800 gives 16000, 72.5 gives 1450 and 18 gives 360. A
    // width of 2000 would give 40000 but is held to 31680. Page 2 is expected to use the record's
    // sizes; page 1 gets 12240 by 15840, higher than wide, and so has no orientation.
    const struct {
        long page;
        std::string expected;
    } cases[] = {
        {2,
         "<w:pgSz w:w=\"31680\" w:h=\"16000\" w:orient=\"landscape\"/><w:pgMar w:top=\"720\" w:left=\"1450\" "
         "w:right=\"360\" "
         "w:bottom=\"0\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"},
        {1,
         "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:left=\"1450\" w:right=\"1450\" "
         "w:bottom=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"},
    };
    for (const auto& c : cases) {
        // A new writer for each case, so the text compared holds one page setup only.
        Writer out;
        CWordSection section;
        section.Initialize(&out.xml, &d.doc, nullptr, 0, 0, nullptr, nullptr);
        ASSERT_EQ(section.WritePageSetup(nullptr, c.page), 0);
        EXPECT_EQ(out.Text(), c.expected) << c.page;
    }
}

TEST(WordSectionWriter, CommentsAlwaysNameAnAuthor) {
    Document d;
    CWrapper w = d.doc.m_wrapper;
    // A missing author is still written, as an empty attribute, while missing initials leave
    // theirs out. The ids 0, 1 and 2 follow the order in which the annotations are added.
    const struct {
        const char16_t* author;
        const char* initials;
        std::string expected;
    } cases[] = {
        {u"Ann", "AB", "<w:comment w:id=\"0\" w:author=\"Ann\" w:initials=\"AB\">"},
        {nullptr, "AB", "<w:comment w:id=\"1\" w:author=\"\" w:initials=\"AB\">"},
        {nullptr, nullptr, "<w:comment w:id=\"2\" w:author=\"\">"},
    };
    Package package;
    Writer body;
    CWordSection section;
    // One section takes all three annotations; a new one per case would not show the ids counting
    // up or the part being shared.
    section.Initialize(&body.xml, &d.doc, &package.files, package.contentTypes.fork,
                       package.relationships.fork, &package.counter, &package.common);
    for (const auto& c : cases) {
        CAnnotation a;
        a.InitializeAnnotation(w);
        if (c.author) a.m_author = Block(w, Utf16(c.author));
        if (c.initials) a.m_initials = Block(w, c.initials);
        BuildText(a.m_text, {Plain("text\r")});
        EXPECT_EQ(section.AddAnnotationPart(&a), 0);
        a.DisposeAnnotation(w);
    }
    // The section closes its files before the package is closed, and only then are the written
    // parts read back.
    EXPECT_EQ(section.CloseFiles(), 0);
    package.Close();
    const std::string comments = package.Read("word/comments.xml");
    for (const auto& c : cases) EXPECT_NE(comments.find(c.expected), std::string::npos) << comments;
    EXPECT_EQ(SchemaErrors(comments), "");
    // One part, one relationship, one content type.
    const std::string rels = package.Read("word/_rels/document.xml.rels");
    // The first and last places found must coincide; a second relationship to the part would set
    // them apart.
    EXPECT_EQ(rels.find("comments.xml"), rels.rfind("comments.xml"));
    // Three comments advance the counter once, because they share one part.
    EXPECT_EQ(package.counter, 1);
}

}  // namespace
}  // namespace docx_text_test
